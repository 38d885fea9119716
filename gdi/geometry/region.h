// A device-space region as a banded list of rectangles, and the set operations GDI offers on it.
// Knows nothing of pixels or DCs; every operation either succeeds or leaves the region unchanged.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "qel_gdi_api.h"

namespace qel::gdi {

// Invariant: rects_ is y-x sorted in bands. A band is a run of rectangles with equal top and bottom;
// inside a band rectangles are disjoint, non-touching and sorted by left. Bands do not overlap, and
// two vertically adjacent bands never have identical spans (they would have been merged). Every
// rectangle is non-empty (left < right, top < bottom). bounds_ is their union box, or all zeros.
//
//   +-----+   +--+    band 1: two spans
//   +-----+---+--+    band 2: one span (touching spans merge)
//   +------------+
class Region {
 public:
  Region() = default;
  // A rectangle region; the corners are ordered first, as CreateRectRgn does. Empty if either side is 0.
  static Region FromRect(LONG left, LONG top, LONG right, LONG bottom);
  static Region FromRect(const RECT& rect) {
    return FromRect(rect.left, rect.top, rect.right, rect.bottom);
  }
  // Builds from arbitrary (possibly overlapping, unordered) rectangles; false if a limit was hit.
  static bool FromRects(const RECT* rects, size_t count, Region* out);

  bool IsEmpty() const { return rects_.empty(); }
  const RECT& Bounds() const { return bounds_; }
  const std::vector<RECT>& Rects() const { return rects_; }
  // NULLREGION, SIMPLEREGION or COMPLEXREGION.
  int Complexity() const;

  // this = a <mode> b, mode one of RGN_AND, RGN_OR, RGN_XOR, RGN_DIFF, RGN_COPY (a only).
  // a or b may be *this. False, with *this unchanged, on a bad mode or when the result would exceed
  // kMaxRegionRects.
  bool Combine(const Region& a, const Region& b, int mode);
  bool IntersectRect(const RECT& rect);
  bool SubtractRect(const RECT& rect);

  // Moves every rectangle; coordinates saturate at the device coordinate limit.
  void Offset(LONG dx, LONG dy);

  bool Contains(LONG x, LONG y) const;
  bool Intersects(const RECT& rect) const;
  bool operator==(const Region& other) const;

 private:
  void RecomputeBounds();

  std::vector<RECT> rects_;
  RECT bounds_{0, 0, 0, 0};
};

inline bool SameRect(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

}  // namespace qel::gdi
