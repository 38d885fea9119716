// Scanline flood fill with an explicit stack of seeds (no recursion): each seed grows into a whole
// run on its row, and the rows above and below are scanned for new seeds. A visited map of one byte
// per pixel of the allowed area's bounding box keeps every pixel to a single visit.
#include "flood_fill.h"

#include <algorithm>

namespace qel::gdi {

FloodFail FloodSpans(const DibSurface& s, const ClipRects& allowed, int32_t x, int32_t y, uint32_t pixel,
                     bool surface_fill, size_t max_spans, std::vector<RECT>* spans) {
  spans->clear();
  // The box the fill may use: the allowed rectangles' bounds, within the surface.
  int64_t left = s.width, top = s.height, right = 0, bottom = 0;
  for (size_t i = 0; i < allowed.count; ++i) {
    const RECT& r = allowed.rects[i];
    left = std::min<int64_t>(left, std::max<LONG>(r.left, 0));
    top = std::min<int64_t>(top, std::max<LONG>(r.top, 0));
    right = std::max<int64_t>(right, std::min<LONG>(r.right, s.width));
    bottom = std::max<int64_t>(bottom, std::min<LONG>(r.bottom, s.height));
  }
  if (left >= right || top >= bottom || x < left || x >= right || y < top || y >= bottom) return FloodFail::kNothing;
  const size_t w = static_cast<size_t>(right - left), h = static_cast<size_t>(bottom - top);
  std::vector<uint8_t> state(w * h, 0);  // 0 unknown, 1 fillable, 2 not fillable or done
  auto inside = [&](int32_t px, int32_t py) {
    for (size_t i = 0; i < allowed.count; ++i) {
      const RECT& r = allowed.rects[i];
      if (px >= r.left && px < r.right && py >= r.top && py < r.bottom) return true;
    }
    return false;
  };
  auto fillable = [&](int32_t px, int32_t py) {
    uint8_t& st = state[static_cast<size_t>(py - top) * w + static_cast<size_t>(px - left)];
    if (st == 0) {
      const uint32_t v = ReadPixel(s, px, py);
      st = (inside(px, py) && (surface_fill ? v == pixel : v != pixel)) ? 1 : 2;
    }
    return st == 1;
  };
  if (!fillable(x, y)) return FloodFail::kNothing;
  std::vector<POINT> seeds{{x, y}};
  while (!seeds.empty()) {
    const POINT seed = seeds.back();
    seeds.pop_back();
    if (!fillable(seed.x, seed.y)) continue;
    int32_t a = seed.x, b = seed.x;
    while (a > left && fillable(a - 1, seed.y)) --a;
    while (b + 1 < right && fillable(b + 1, seed.y)) ++b;
    for (int32_t px = a; px <= b; ++px) state[static_cast<size_t>(seed.y - top) * w + static_cast<size_t>(px - left)] = 2;
    if (spans->size() >= max_spans) return FloodFail::kTooLarge;
    spans->push_back({a, seed.y, b + 1, seed.y + 1});
    for (const int32_t ny : {seed.y - 1, seed.y + 1}) {
      if (ny < top || ny >= bottom) continue;
      bool in_run = false;
      for (int32_t px = a; px <= b; ++px) {
        const bool f = fillable(px, ny);
        if (f && !in_run) seeds.push_back({px, ny});
        in_run = f;
      }
    }
  }
  return FloodFail::kNone;
}

}  // namespace qel::gdi
