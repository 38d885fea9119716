// Row-level pixel packing for the DIB formats, shared by the pixel accessors and the blitter.
// Header-only and unchecked: callers pass rows and x positions they have already bounded.
#pragma once

#include <bit>
#include <cstdint>

#include "qel_gdi_limits.h"
#include "surface.h"

namespace qel::gdi {


// COLORREF (0x00BBGGRR) <-> 24/32-bpp pixel (0x00RRGGBB): the same swap both ways.
constexpr uint32_t RgbToBgr(uint32_t v) {
  return ((v & 0xFFu) << 16) | (v & 0xFF00u) | ((v >> 16) & 0xFFu);
}

// One colour channel of a 16/32-bpp pixel: where its mask starts and how many bits it spans.
struct Channel {
  uint32_t mask = 0;
  uint8_t shift = 0;
  uint8_t bits = 0;

  static Channel FromMask(uint32_t m) {
    Channel c;
    c.mask = m;
    if (m == 0) return c;
    c.shift = static_cast<uint8_t>(std::countr_zero(m));
    c.bits = static_cast<uint8_t>(32 - std::countl_zero(m) - c.shift);
    return c;
  }
  uint32_t Pack(uint32_t v8) const {
    if (bits == 0) return 0;
    const uint32_t field = bits >= 8 ? (v8 << (bits - 8)) : (v8 >> (8 - bits));
    return (field << shift) & mask;
  }
  uint32_t Unpack(uint32_t pixel) const {
    if (bits == 0) return 0;
    const uint32_t field = (pixel & mask) >> shift;
    if (bits >= 8) return (field >> (bits - 8)) & 0xFFu;
    // Narrow fields are widened by repeating their top bits once (not to fill): 3 bits 111 -> 0xFC.
    const uint32_t high = field << (8 - bits);
    const int second = 8 - 2 * bits;
    const uint32_t low = second >= 0 ? (field << second) : (field >> -second);
    return (high | low) & 0xFFu;
  }
};

struct ChannelLayout {
  Channel red, green, blue;

  static ChannelLayout FromSurface(const DibSurface& s) {
    return {Channel::FromMask(s.red_mask), Channel::FromMask(s.green_mask),
            Channel::FromMask(s.blue_mask)};
  }
  uint32_t Pack(uint32_t r, uint32_t g, uint32_t b) const {
    return red.Pack(r) | green.Pack(g) | blue.Pack(b);
  }
  COLORREF Unpack(uint32_t pixel) const {
    return RGB(red.Unpack(pixel), green.Unpack(pixel), blue.Unpack(pixel));
  }
};

inline uint32_t ReadRowPixel(const uint8_t* row, uint16_t bit_count, int32_t x) {
  switch (bit_count) {
    case 1: return (row[x >> 3] >> (7 - (x & 7))) & 1u;
    case 4: return (x & 1) ? (row[x >> 1] & 0x0Fu) : (row[x >> 1] >> 4);
    case 8: return row[x];
    case 16: {
      const uint8_t* p = row + static_cast<ptrdiff_t>(x) * 2;
      return p[0] | (static_cast<uint32_t>(p[1]) << 8);
    }
    case 24: {
      const uint8_t* p = row + static_cast<ptrdiff_t>(x) * 3;
      return p[0] | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16);
    }
    case 32: {
      const uint8_t* p = row + static_cast<ptrdiff_t>(x) * 4;
      return p[0] | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
             (static_cast<uint32_t>(p[3]) << 24);
    }
    default: return 0;
  }
}

inline void WriteRowPixel(uint8_t* row, uint16_t bit_count, int32_t x, uint32_t pixel) {
  switch (bit_count) {
    case 1: {
      const uint8_t bit = static_cast<uint8_t>(0x80u >> (x & 7));
      uint8_t& b = row[x >> 3];
      b = static_cast<uint8_t>((pixel & 1u) ? (b | bit) : (b & ~bit));
      return;
    }
    case 4: {
      uint8_t& b = row[x >> 1];
      b = (x & 1) ? static_cast<uint8_t>((b & 0xF0u) | (pixel & 0x0Fu))
                  : static_cast<uint8_t>((b & 0x0Fu) | ((pixel & 0x0Fu) << 4));
      return;
    }
    case 8: row[x] = static_cast<uint8_t>(pixel); return;
    case 16: {
      uint8_t* p = row + static_cast<ptrdiff_t>(x) * 2;
      p[0] = static_cast<uint8_t>(pixel);
      p[1] = static_cast<uint8_t>(pixel >> 8);
      return;
    }
    case 24: {
      uint8_t* p = row + static_cast<ptrdiff_t>(x) * 3;
      p[0] = static_cast<uint8_t>(pixel);
      p[1] = static_cast<uint8_t>(pixel >> 8);
      p[2] = static_cast<uint8_t>(pixel >> 16);
      return;
    }
    case 32: {
      uint8_t* p = row + static_cast<ptrdiff_t>(x) * 4;
      p[0] = static_cast<uint8_t>(pixel);
      p[1] = static_cast<uint8_t>(pixel >> 8);
      p[2] = static_cast<uint8_t>(pixel >> 16);
      p[3] = static_cast<uint8_t>(pixel >> 24);
      return;
    }
    default: return;
  }
}

// Keeps only the bits a pixel of this depth can hold.
constexpr uint32_t PixelMaskFor(uint16_t bit_count) {
  return bit_count >= 32 ? 0xFFFFFFFFu : ((1u << bit_count) - 1u);
}

}  // namespace qel::gdi
