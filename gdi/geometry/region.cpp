// Banded region set operations: one sweep over the y break points of both operands, merging the x
// spans of each band with the boolean rule of the operation. Never touches pixels.
#include "region.h"

#include <algorithm>

#include "qel_gdi_limits.h"

namespace qel::gdi {
namespace {

// Builds and edits banded rectangle lists, with Combine at the centre: FromRects, IntersectRect
// and SubtractRect go through it. For each strip between two break points, SpansAt fetches the
// spans of both operands, MergeSpans joins them, and Combine either stretches the last band or
// appends a new one. The cursors into the operands only move forward, so strips must be visited in
// increasing y. Contains and Intersects rely on the resulting order to stop early.
struct Span {
  LONG left, right;
};

// The spans of region rects in the band that covers y (rects are banded), or none.
void SpansAt(const std::vector<RECT>& rects, size_t* cursor, LONG y, std::vector<Span>* out) {
  out->clear();
  size_t i = *cursor;
  while (i < rects.size() && rects[i].bottom <= y) ++i;
  *cursor = i;
  // The band found ends below y but may also start below it; then y lies in a gap and the operand
  // has no spans here.
  if (i == rects.size() || rects[i].top > y) return;
  const LONG top = rects[i].top;
  for (; i < rects.size() && rects[i].top == top; ++i) out->push_back({rects[i].left, rects[i].right});
}

// RGN_COPY is handled by Combine before any merging, so the default is not reached from there.
bool Apply(int mode, bool in_a, bool in_b) {
  switch (mode) {
    case RGN_AND: return in_a && in_b;
    case RGN_OR: return in_a || in_b;
    case RGN_XOR: return in_a != in_b;
    case RGN_DIFF: return in_a && !in_b;
    default: return in_a;
  }
}

// Merges two sorted disjoint span lists under the boolean rule.
void MergeSpans(const std::vector<Span>& a, const std::vector<Span>& b, int mode,
                std::vector<Span>* out) {
  out->clear();
  std::vector<LONG> xs;
  xs.reserve(2 * (a.size() + b.size()));
  for (const Span& s : a) { xs.push_back(s.left); xs.push_back(s.right); }
  for (const Span& s : b) { xs.push_back(s.left); xs.push_back(s.right); }
  // Between two neighbouring break points neither operand changes, so testing x0 decides the whole
  // piece. Spans 0-10 and 5-15 give 0, 5, 10, 15; RGN_XOR keeps 0-5 and 10-15.
  std::sort(xs.begin(), xs.end());
  xs.erase(std::unique(xs.begin(), xs.end()), xs.end());
  size_t ia = 0, ib = 0;
  for (size_t k = 0; k + 1 < xs.size(); ++k) {
    const LONG x0 = xs[k], x1 = xs[k + 1];
    while (ia < a.size() && a[ia].right <= x0) ++ia;
    while (ib < b.size() && b[ib].right <= x0) ++ib;
    const bool in_a = ia < a.size() && a[ia].left <= x0;
    const bool in_b = ib < b.size() && b[ib].left <= x0;
    if (!Apply(mode, in_a, in_b)) continue;
    // Pieces that touch are joined, so RGN_OR of 0-10 and 5-15 yields one span 0-15 and spans in a
    // band never touch.
    if (!out->empty() && out->back().right == x0) {
      out->back().right = x1;
    } else {
      out->push_back({x0, x1});
    }
  }
}

// Takes 64 bits so the caller's sum cannot overflow before it is clamped.
LONG Saturate(int64_t v) {
  return static_cast<LONG>(std::clamp<int64_t>(v, -kMaxDeviceCoordinate, kMaxDeviceCoordinate));
}

}  // namespace

Region Region::FromRect(LONG left, LONG top, LONG right, LONG bottom) {
  Region r;
  if (left > right) std::swap(left, right);
  if (top > bottom) std::swap(top, bottom);
  // After ordering, a zero side gives the empty region with zero bounds, never a degenerate
  // rectangle.
  if (left == right || top == bottom) return r;
  r.rects_.push_back({left, top, right, bottom});
  r.bounds_ = r.rects_[0];
  return r;
}

bool Region::FromRects(const RECT* rects, size_t count, Region* out) {
  if (count > kMaxRegionRects) return false;
  // Sort by top so that each union mostly appends; a divide-and-conquer union keeps it near n log n.
  std::vector<Region> parts;
  parts.reserve(count);
  for (size_t i = 0; i < count; ++i) {
    Region one = FromRect(rects[i]);
    if (!one.IsEmpty()) parts.push_back(std::move(one));
  }
  if (parts.empty()) {
    *out = Region();
    return true;
  }
  // Unites neighbours in rounds, carrying an odd last part over: 5 parts become 3, then 2, then 1.
  // Any intermediate union above the limit fails the whole call, and *out is still untouched then.
  while (parts.size() > 1) {
    std::vector<Region> next;
    next.reserve((parts.size() + 1) / 2);
    for (size_t i = 0; i + 1 < parts.size(); i += 2) {
      Region merged;
      if (!merged.Combine(parts[i], parts[i + 1], RGN_OR)) return false;
      next.push_back(std::move(merged));
    }
    if (parts.size() % 2) next.push_back(std::move(parts.back()));
    parts = std::move(next);
  }
  *out = std::move(parts[0]);
  return true;
}

int Region::Complexity() const {
  if (rects_.empty()) return NULLREGION;
  return rects_.size() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

bool Region::Combine(const Region& a, const Region& b, int mode) {
  if (mode < RGN_AND || mode > RGN_COPY) return false;
  if (mode == RGN_COPY) {
    if (this != &a) *this = a;
    return true;
  }
  // Every top and bottom of both operands becomes a break point, so no band starts or ends inside
  // a strip and a lookup at y0 holds down to y1.
  std::vector<LONG> ys;
  ys.reserve(2 * (a.rects_.size() + b.rects_.size()));
  for (const RECT& r : a.rects_) { ys.push_back(r.top); ys.push_back(r.bottom); }
  for (const RECT& r : b.rects_) { ys.push_back(r.top); ys.push_back(r.bottom); }
  std::sort(ys.begin(), ys.end());
  ys.erase(std::unique(ys.begin(), ys.end()), ys.end());

  // The result grows in a local list because a or b may be *this; rects_ must stay readable until
  // the sweep ends, and a failure leaves it as it was.
  std::vector<RECT> result;
  std::vector<Span> sa, sb, merged, previous;
  size_t ca = 0, cb = 0;
  size_t previous_start = 0;  // index in result where the previous band starts
  LONG previous_bottom = 0;
  bool have_previous = false;
  for (size_t k = 0; k + 1 < ys.size(); ++k) {
    const LONG y0 = ys[k], y1 = ys[k + 1];
    SpansAt(a.rects_, &ca, y0, &sa);
    SpansAt(b.rects_, &cb, y0, &sb);
    MergeSpans(sa, sb, mode, &merged);
    if (merged.empty()) {
      have_previous = false;
      continue;
    }
    // Equal spans directly below the previous band extend it, so two stacked rectangles of the
    // same width, 0-10 and 10-20 in y, become one of 0-20. Without this, equal areas could have
    // different lists and operator== would tell them apart.
    const bool same = have_previous && previous_bottom == y0 && merged.size() == previous.size() &&
                      std::equal(merged.begin(), merged.end(), previous.begin(),
                                 [](const Span& p, const Span& q) {
                                   return p.left == q.left && p.right == q.right;
                                 });
    if (same) {
      for (size_t i = previous_start; i < result.size(); ++i) result[i].bottom = y1;
    } else {
      if (result.size() + merged.size() > kMaxRegionRects) return false;
      previous_start = result.size();
      for (const Span& s : merged) result.push_back({s.left, y0, s.right, y1});
      previous = merged;
    }
    previous_bottom = y1;
    have_previous = true;
  }
  rects_ = std::move(result);
  RecomputeBounds();
  return true;
}

// A rect with a zero side turns into an empty region: intersecting then empties this region, while
// SubtractRect leaves its area alone.
bool Region::IntersectRect(const RECT& rect) {
  return Combine(*this, FromRect(rect), RGN_AND);
}

bool Region::SubtractRect(const RECT& rect) {
  return Combine(*this, FromRect(rect), RGN_DIFF);
}

void Region::Offset(LONG dx, LONG dy) {
  for (RECT& r : rects_) {
    r.left = Saturate(int64_t{r.left} + dx);
    r.right = Saturate(int64_t{r.right} + dx);
    r.top = Saturate(int64_t{r.top} + dy);
    r.bottom = Saturate(int64_t{r.bottom} + dy);
  }
  // Saturation can collapse rectangles at the edge of device space; drop those and re-band.
  const bool collapsed = std::any_of(rects_.begin(), rects_.end(), [](const RECT& r) {
    return r.left >= r.right || r.top >= r.bottom;
  });
  // Moving a rectangle 0-10 right by the full limit puts both sides on the limit. Dropping it can
  // leave neighbouring bands with the same spans, so the rest is united afresh.
  if (collapsed) {
    std::vector<RECT> kept;
    for (const RECT& r : rects_)
      if (r.left < r.right && r.top < r.bottom) kept.push_back(r);
    Region rebuilt;
    if (FromRects(kept.data(), kept.size(), &rebuilt)) {
      *this = std::move(rebuilt);
      return;
    }
  }
  RecomputeBounds();
}

// Comparing lists is enough to compare areas because the banded form is unique for an area.
bool Region::operator==(const Region& other) const {
  return std::equal(rects_.begin(), rects_.end(), other.rects_.begin(), other.rects_.end(), SameRect);
}

bool Region::Contains(LONG x, LONG y) const {
  for (const RECT& r : rects_) {
    // Tops never decrease along the list, so no later rectangle can reach y. Right and bottom
    // edges are exclusive.
    if (r.top > y) break;
    if (y < r.bottom && x >= r.left && x < r.right) return true;
  }
  return false;
}

bool Region::Intersects(const RECT& rect) const {
  RECT q = rect;
  if (q.left > q.right) std::swap(q.left, q.right);
  if (q.top > q.bottom) std::swap(q.top, q.bottom);
  for (const RECT& r : rects_) {
    if (r.top >= q.bottom) break;
    if (r.bottom > q.top && r.left < q.right && r.right > q.left) return true;
  }
  return false;
}

void Region::RecomputeBounds() {
  if (rects_.empty()) {
    bounds_ = {0, 0, 0, 0};
    return;
  }
  // Band order gives top and bottom from the first and last rectangle, but any band may be the
  // widest, so left and right need the scan.
  bounds_ = {rects_.front().left, rects_.front().top, rects_.front().right, rects_.back().bottom};
  for (const RECT& r : rects_) {
    bounds_.left = std::min(bounds_.left, r.left);
    bounds_.right = std::max(bounds_.right, r.right);
  }
}

}  // namespace qel::gdi
