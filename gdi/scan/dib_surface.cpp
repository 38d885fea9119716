// Pixel access and colour mapping for every DIB format a surface can have. Per-pixel and unchecked:
// callers clip first; hot loops in the blitter use their own row walkers instead of these.
#include "surface.h"

#include <algorithm>
#include <bit>
#include <new>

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

uint32_t ColorToPixelMemo::Search(COLORREF color) const {
  // ColorToPixel's rule for palettised surfaces, over the distinct colours only.
  if ((color >> 24) == (kDibIndexTag >> 24) || surface_.colors == nullptr || surface_.color_count == 0 ||
      !distinct_) {
    return ColorToPixel(surface_, color);
  }
  const Distinct& d = *distinct_;
  const int r = GetRValue(color), g = GetGValue(color), b = GetBValue(color);
  uint32_t best = 0;
  uint32_t best_distance = UINT32_MAX;
  for (uint32_t i = 0; i < d.count; ++i) {
    const int dr = d.red[i] - r, dg = d.green[i] - g, db = d.blue[i] - b;
    const uint32_t distance = static_cast<uint32_t>(dr * dr + dg * dg + db * db);
    if (distance < best_distance) {
      best_distance = distance;
      best = d.index[i];
      if (distance == 0) break;
    }
  }
  return best;
}

uint32_t ColorToPixelMemo::Lookup(COLORREF color) {
  if (!slots_) {
    slots_.reset(new (std::nothrow) uint64_t[size_t{1} << kSlotBits]());
    if (!slots_) return ColorToPixel(surface_, color);
    const uint32_t n = surface_.colors != nullptr ? std::min<uint32_t>(surface_.color_count, 256) : 0;
    if (n == surface_.color_count && n > 0) distinct_.reset(new (std::nothrow) Distinct);
    if (distinct_) {
      // First occurrences through a small open-addressed set of RGB values.
      uint32_t seen[512];
      for (uint32_t& v : seen) v = UINT32_MAX;
      Distinct& d = *distinct_;
      for (uint32_t i = 0; i < n; ++i) {
        const RGBQUAD& q = surface_.colors[i];
        const uint32_t rgb = q.rgbRed | (q.rgbGreen << 8) | (static_cast<uint32_t>(q.rgbBlue) << 16);
        uint32_t h = (rgb * 0x9E3779B1u) >> 23;
        while (seen[h] != UINT32_MAX && seen[h] != rgb) h = (h + 1) & 511;
        if (seen[h] == rgb) continue;
        seen[h] = rgb;
        d.red[d.count] = q.rgbRed;
        d.green[d.count] = q.rgbGreen;
        d.blue[d.count] = q.rgbBlue;
        d.index[d.count] = static_cast<uint16_t>(i);
        ++d.count;
      }
    }
  }
  const uint32_t slot = (color * 0x9E3779B1u) >> (32 - kSlotBits);
  const uint64_t entry = slots_[slot];
  if ((entry & 1) != 0 && static_cast<uint32_t>(entry >> 32) == color) {
    return static_cast<uint32_t>(entry & 0xFFFFFFFFu) >> 1;
  }
  const uint32_t pixel = Search(color);
  slots_[slot] = (uint64_t{color} << 32) | (uint64_t{pixel} << 1) | 1;
  return pixel;
}

uint32_t ColorToPixel(const DibSurface& s, COLORREF color) {
  if (s.bit_count <= 8) {
    // Any top byte 0x10 is DIBINDEX; an index the table cannot hold paints index 0.
    if ((color >> 24) == (kDibIndexTag >> 24)) {
      const uint32_t index = color & 0xFFFFu;
      return index < (1u << s.bit_count) ? index : 0;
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

uint32_t ColorToPenPixel(const DibSurface& s, COLORREF color, COLORREF bk_color) {
  if (s.bit_count != 1 || s.colors == nullptr || s.color_count < 2 ||
      (color >> 24) == (kDibIndexTag >> 24)) {
    return ColorToPixel(s, color);
  }
  const COLORREF rgb = color & 0x00FFFFFFu;
  for (uint32_t i = 0; i < 2; ++i) {
    if (RGB(s.colors[i].rgbRed, s.colors[i].rgbGreen, s.colors[i].rgbBlue) == rgb) return i;
  }
  // The background colour takes its nearest entry and every other colour the opposite one.
  const uint32_t bk_pixel = NearestColorIndex(s.colors, 2, bk_color & 0x00FFFFFFu);
  return rgb == (bk_color & 0x00FFFFFFu) ? bk_pixel : bk_pixel ^ 1u;
}

void DitherMonoBrush(COLORREF color, uint32_t pattern[64]) {
  // Threshold per pixel of an 8x8 ordered dither (4 * rank + 2), measured on the platform.
  static constexpr uint8_t kThreshold[64] = {
      254, 126, 222, 94,  246, 118, 214, 86,  62,  190, 30,  158, 54,  182, 22,  150,
      206, 78,  238, 110, 198, 70,  230, 102, 14,  142, 46,  174, 6,   134, 38,  166,
      242, 114, 210, 82,  250, 122, 218, 90,  50,  178, 18,  146, 58,  186, 26,  154,
      194, 66,  226, 98,  202, 74,  234, 106, 2,   130, 34,  162, 10,  138, 42,  170};
  // Grey level weights 30/59/11 truncated: each single-channel ramp lands on the measured steps.
  const uint32_t grey = (GetRValue(color) * 30u + GetGValue(color) * 59u + GetBValue(color) * 11u) / 100u;
  for (int i = 0; i < 64; ++i) pattern[i] = grey >= kThreshold[i] ? 1u : 0u;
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
