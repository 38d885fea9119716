// The one way gdi/records reads file bytes: a bounded little-endian cursor over a span it never owns.
// Every read checks the bytes left first and leaves the output untouched when they are not there.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace qel::gdi {

class ByteReader {
 public:
  ByteReader() = default;
  ByteReader(const uint8_t* data, size_t size) : data_(data), size_(data ? size : 0) {}

  size_t offset() const { return offset_; }
  size_t size() const { return size_; }
  size_t remaining() const { return size_ - offset_; }
  const uint8_t* data() const { return data_; }

  bool U8(uint8_t* out) {
    if (remaining() < 1) return false;
    *out = data_[offset_++];
    return true;
  }
  bool U16(uint16_t* out) {
    if (remaining() < 2) return false;
    *out = static_cast<uint16_t>(data_[offset_] | (data_[offset_ + 1] << 8));
    offset_ += 2;
    return true;
  }
  bool U32(uint32_t* out) {
    if (remaining() < 4) return false;
    const uint8_t* p = data_ + offset_;
    *out = static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
    offset_ += 4;
    return true;
  }
  bool I16(int16_t* out) {
    uint16_t v = 0;
    if (!U16(&v)) return false;
    *out = static_cast<int16_t>(v);
    return true;
  }
  bool I32(int32_t* out) {
    uint32_t v = 0;
    if (!U32(&v)) return false;
    *out = static_cast<int32_t>(v);
    return true;
  }
  bool F32(float* out) {
    uint32_t v = 0;
    if (!U32(&v)) return false;
    std::memcpy(out, &v, sizeof v);
    return true;
  }
  bool Skip(size_t n) {
    if (remaining() < n) return false;
    offset_ += n;
    return true;
  }
  bool Seek(size_t offset) {
    if (offset > size_) return false;
    offset_ = offset;
    return true;
  }
  // A sub-span [offset, offset + n) of the whole span, refused when any of it lies outside.
  bool Span(size_t offset, size_t n, const uint8_t** out) const {
    if (offset > size_ || n > size_ - offset) return false;
    *out = data_ + offset;
    return true;
  }

 private:
  const uint8_t* data_ = nullptr;
  size_t size_ = 0;
  size_t offset_ = 0;
};

}  // namespace qel::gdi
