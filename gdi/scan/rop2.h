// The sixteen binary raster operations (R2_*) on destination pixel values. Knows nothing of colours:
// palettised surfaces combine indices, direct surfaces combine the raw pixel word.
#pragma once

#include <cstdint>

namespace qel::gdi {

// Every ROP2 is "dst = (dst & and_mask) ^ xor_mask" once the pen pixel is fixed, which keeps the
// per-pixel work of a span to one AND and one XOR whatever the code.
struct Rop2Op {
  uint32_t and_mask = 0;
  uint32_t xor_mask = 0;
  uint32_t pixel_mask = ~0u;  // the depth's bits; Apply keeps nothing else

  constexpr uint32_t Apply(uint32_t dst) const { return ((dst & and_mask) ^ xor_mask) & pixel_mask; }
  // True when the result ignores the destination, so a span can be stored without reading it.
  constexpr bool IsStore() const { return (and_mask & pixel_mask) == 0; }
  constexpr bool IsNop() const { return (and_mask & pixel_mask) == pixel_mask && (xor_mask & pixel_mask) == 0; }
};

constexpr bool IsValidRop2(int rop2) { return rop2 >= 1 && rop2 <= 16; }

// rop2 - 1 is the truth table: bit (2 * pen_bit + dst_bit) gives the result bit.
// The operation covers all bits of pixel_mask: under Wine R2_NOT on a 32-bpp DIB flips the top byte
// too, and R2_WHITE stores 0xFFFFFFFF (16 bpp: 0xFFFF, top bit included).
constexpr Rop2Op MakeRop2(int rop2, uint32_t pen, uint32_t pixel_mask) {
  const uint32_t t = static_cast<uint32_t>(rop2 - 1) & 15u;
  const uint32_t p = pen & pixel_mask;
  const uint32_t np = ~pen & pixel_mask;
  const uint32_t on_dst0 = ((t & 1u) ? np : 0u) | ((t & 4u) ? p : 0u);
  const uint32_t on_dst1 = ((t & 2u) ? np : 0u) | ((t & 8u) ? p : 0u);
  Rop2Op op;
  op.and_mask = on_dst0 ^ on_dst1;
  op.xor_mask = on_dst0;
  op.pixel_mask = pixel_mask;
  return op;
}

}  // namespace qel::gdi
