// Little-endian field access and the named integer conversions the plug-in's arithmetic relies on.
// Header-only; never touches memory outside the span it is given.
#pragma once

#include <cstdint>
#include <cstring>
#include <limits>

namespace qel {

inline uint16_t LoadU16(const void* bytes) {
  const auto* p = static_cast<const uint8_t*>(bytes);
  return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

inline uint32_t LoadU32(const void* bytes) {
  const auto* p = static_cast<const uint8_t*>(bytes);
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

inline int16_t LoadI16(const void* bytes) { return static_cast<int16_t>(LoadU16(bytes)); }
inline int32_t LoadI32(const void* bytes) { return static_cast<int32_t>(LoadU32(bytes)); }

inline void StoreU16(void* bytes, uint16_t value) {
  auto* p = static_cast<uint8_t*>(bytes);
  p[0] = static_cast<uint8_t>(value);
  p[1] = static_cast<uint8_t>(value >> 8);
}

inline void StoreU32(void* bytes, uint32_t value) {
  auto* p = static_cast<uint8_t*>(bytes);
  p[0] = static_cast<uint8_t>(value);
  p[1] = static_cast<uint8_t>(value >> 8);
  p[2] = static_cast<uint8_t>(value >> 16);
  p[3] = static_cast<uint8_t>(value >> 24);
}

inline void StoreI32(void* bytes, int32_t value) { StoreU32(bytes, static_cast<uint32_t>(value)); }

// Two's-complement 32-bit arithmetic where the interface defines it so (strides, cursors).
inline int32_t WrapAdd32(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}
inline int32_t WrapMul32(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b));
}
inline int32_t WrapNeg32(int32_t a) { return static_cast<int32_t>(0u - static_cast<uint32_t>(a)); }

// Truncation toward zero as the x86 conversion does it: values outside the 32-bit range, and NaN,
// give 0x80000000 (the "integer indefinite"), never undefined behaviour.
inline int32_t TruncToInt32(double value) {
  if (!(value > -2147483649.0 && value < 2147483648.0)) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(value);
}

// a * b + c in 64 bits, refused when it does not fit 32 bits.
inline bool CheckedMulAdd32(uint64_t a, uint64_t b, uint64_t c, uint32_t* out) {
  if (a != 0 && b > (UINT64_MAX - c) / a) return false;
  const uint64_t value = a * b + c;
  if (value > UINT32_MAX) return false;
  *out = static_cast<uint32_t>(value);
  return true;
}

}  // namespace qel
