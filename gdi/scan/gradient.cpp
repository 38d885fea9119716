// Gradient shading. Along a rectangle each channel is (c_low * (hi - p) + c_high * (p - lo)) /
// (hi - lo) in 16 bits, floored, then its top byte (measured under Wine over 290-pixel runs in both
// directions, rising and falling channels: every pixel). 24- and 32-bit destinations take the
// bytes as they are, alpha included at 32 bits; other depths take the nearest colour.
#include "gradient.h"

#include <algorithm>
#include <climits>

namespace qel::gdi {
namespace {

bool Direct888(const DibSurface& s) {
  return (s.bit_count == 24 || s.bit_count == 32) && s.red_mask == kRed888 && s.green_mask == kGreen888 &&
         s.blue_mask == kBlue888;
}

// c[] holds 16-bit red, green, blue, alpha.
void Put(const DibSurface& d, int32_t x, int32_t y, const uint32_t c[4]) {
  const uint32_t r = c[0] >> 8, g = c[1] >> 8, b = c[2] >> 8, a = c[3] >> 8;
  if (Direct888(d)) {
    const uint32_t v = b | g << 8 | r << 16;
    WritePixel(d, x, y, d.bit_count == 32 ? v | a << 24 : v);
  } else {
    WritePixel(d, x, y, ColorToPixel(d, RGB(r, g, b)));
  }
}

template <class Visit>
void ForClipped(const BlitTarget& dst, int64_t left, int64_t top, int64_t right, int64_t bottom, Visit visit) {
  const DibSurface& d = *dst.surface;
  const RECT whole{0, 0, d.width, d.height};
  const ClipRects all{&whole, 1};
  const ClipRects& clip = dst.clip ? *dst.clip : all;
  for (size_t i = 0; i < clip.count; ++i) {
    const RECT& c = clip.rects[i];
    const int64_t l = std::max<int64_t>({left, c.left, 0}), r = std::min<int64_t>({right, c.right, d.width});
    const int64_t t = std::max<int64_t>({top, c.top, 0}), b = std::min<int64_t>({bottom, c.bottom, d.height});
    for (int64_t y = t; y < b; ++y) {
      for (int64_t x = l; x < r; ++x) visit(static_cast<int32_t>(x), static_cast<int32_t>(y));
    }
  }
}

}  // namespace

void GradientRect(const BlitTarget& dst, const GradientVertex& a, const GradientVertex& b, bool vertical) {
  if (dst.surface == nullptr) return;
  const GradientVertex& lo = (vertical ? a.y <= b.y : a.x <= b.x) ? a : b;
  const GradientVertex& hi = &lo == &a ? b : a;
  const int64_t left = std::min(a.x, b.x), right = std::max(a.x, b.x);
  const int64_t top = std::min(a.y, b.y), bottom = std::max(a.y, b.y);
  const int64_t p0 = vertical ? top : left, p1 = vertical ? bottom : right;
  if (p1 <= p0) return;
  const int64_t span = p1 - p0;
  ForClipped(dst, left, top, right, bottom, [&](int32_t x, int32_t y) {
    const int64_t p = vertical ? y : x;
    uint32_t c[4];
    for (int k = 0; k < 4; ++k) {
      const int64_t v = (int64_t{lo.c[k]} * (p1 - p) + int64_t{hi.c[k]} * (p - p0)) / span;
      c[k] = static_cast<uint32_t>(std::clamp<int64_t>(v, 0, 0xFFFF));
    }
    Put(*dst.surface, x, y, c);
  });
}

void GradientTriangle(const BlitTarget& dst, const GradientVertex& a, const GradientVertex& b,
                      const GradientVertex& c) {
  if (dst.surface == nullptr) return;
  const GradientVertex* v[3] = {&a, &b, &c};
  // Twice the signed area; the weights below are the sub-areas at each pixel's own coordinates
  // (not its centre), as the platform weighs them.
  const int64_t area = (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
  if (area == 0) return;
  const DibSurface& d = *dst.surface;
  const int64_t top = std::max<int64_t>(std::min({a.y, b.y, c.y}), 0);
  const int64_t bottom = std::min<int64_t>(std::max({a.y, b.y, c.y}), d.height);
  for (int64_t y = top; y < bottom; ++y) {
    // Each row takes the edges that span it half-open (upper end in, lower end out) and the pixels
    // from the left crossing (in) to the right one (out): measured exact on three triangles.
    int64_t lo = INT64_MAX, hi = INT64_MIN;
    int crossings = 0;
    for (int i = 0; i < 3; ++i) {
      const GradientVertex& p = *v[i];
      const GradientVertex& q = *v[(i + 1) % 3];
      if (p.y == q.y || y < std::min(p.y, q.y) || y >= std::max(p.y, q.y)) continue;
      // x = p.x + (y - p.y) * (q.x - p.x) / (q.y - p.y); its ceiling, exactly.
      int64_t num = (y - p.y) * (q.x - p.x), den = q.y - p.y;
      if (den < 0) num = -num, den = -den;
      const int64_t ceil_x = p.x + (num >= 0 ? (num + den - 1) / den : -((-num) / den));
      lo = std::min(lo, ceil_x);
      hi = std::max(hi, ceil_x);
      ++crossings;
    }
    if (crossings < 2) continue;
    ForClipped(dst, lo, y, hi, y + 1, [&](int32_t x, int32_t yy) {
      const int64_t w[3] = {(b.x - x) * (c.y - yy) - (b.y - yy) * (c.x - x),
                            (c.x - x) * (a.y - yy) - (c.y - yy) * (a.x - x),
                            (a.x - x) * (b.y - yy) - (a.y - yy) * (b.x - x)};
      uint32_t col[4];
      for (int k = 0; k < 4; ++k) {
        __int128 s = 0;
        for (int i = 0; i < 3; ++i) s += static_cast<__int128>(v[i]->c[k]) * w[i];
        __int128 q = s / area;
        if ((s % area != 0) && ((s < 0) != (area < 0))) q -= 1;  // floor
        col[k] = static_cast<uint32_t>(q < 0 ? 0 : q > 0xFFFF ? 0xFFFF : static_cast<int64_t>(q));
      }
      Put(d, x, yy, col);
    });
  }
}

}  // namespace qel::gdi
