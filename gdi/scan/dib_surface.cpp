// Pixel access and colour mapping for every DIB format a surface can have. Per-pixel and unchecked:
// callers clip first; hot loops in the blitter use their own row walkers instead of these.
#include "surface.h"

#include <bit>

#include "dib_format.h"

namespace qel::gdi {

size_t DibRowBytes(int32_t width, uint16_t bit_count) {
  if (width < 0 || width > kMaxDibDimension) return 0;
  const uint64_t bits = static_cast<uint64_t>(width) * bit_count;
  return static_cast<size_t>(((bits + 31) / 32) * 4);
}

uint32_t NearestColorIndex(const RGBQUAD* colors, uint32_t count, COLORREF color) {
  if (colors == nullptr || count == 0) return 0;
  const int r = GetRValue(color), g = GetGValue(color), b = GetBValue(color);
  uint32_t best = 0;
  uint32_t best_distance = UINT32_MAX;
  for (uint32_t i = 0; i < count; ++i) {
    const int dr = colors[i].rgbRed - r, dg = colors[i].rgbGreen - g, db = colors[i].rgbBlue - b;
    const uint32_t distance = static_cast<uint32_t>(dr * dr + dg * dg + db * db);
    if (distance == 0) return i;
    // Strictly smaller: among equal distances the lowest index wins.
    if (distance < best_distance) {
      best_distance = distance;
      best = i;
    }
  }
  return best;
}

uint32_t ColorToPixel(const DibSurface& s, COLORREF color) {
  if (s.bit_count <= 8) {
    if ((color & 0xFFFF0000u) == kDibIndexTag) {
      return (color & 0xFFFFu) & ((1u << s.bit_count) - 1u);
    }
    return NearestColorIndex(s.colors, s.color_count, color & 0x00FFFFFFu);
  }
  if (s.bit_count == 24) return RgbToBgr(color);
  const ChannelLayout layout = ChannelLayout::FromSurface(s);
  return layout.Pack(GetRValue(color), GetGValue(color), GetBValue(color));
}

COLORREF PixelToColor(const DibSurface& s, uint32_t pixel) {
  if (s.bit_count <= 8) {
    if (s.colors == nullptr || pixel >= s.color_count) return 0;
    const RGBQUAD& q = s.colors[pixel];
    return RGB(q.rgbRed, q.rgbGreen, q.rgbBlue);
  }
  if (s.bit_count == 24) return RgbToBgr(pixel);
  const ChannelLayout layout = ChannelLayout::FromSurface(s);
  return layout.Unpack(pixel);
}

uint32_t ReadPixel(const DibSurface& s, int32_t x, int32_t y) {
  const uint8_t* row = s.top_row + static_cast<ptrdiff_t>(y) * s.row_step;
  return ReadRowPixel(row, s.bit_count, x);
}

void WritePixel(const DibSurface& s, int32_t x, int32_t y, uint32_t pixel) {
  uint8_t* row = s.top_row + static_cast<ptrdiff_t>(y) * s.row_step;
  WriteRowPixel(row, s.bit_count, x, pixel);
}

}  // namespace qel::gdi
