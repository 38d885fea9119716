// USER rectangle helpers and the kernel's MulDiv: plain arithmetic with the platform's edge rules.
#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "qel_gdi_api.h"

namespace {
// Rectangle arithmetic on half-open RECTs, where right and bottom lie just outside. Moving and
// inflating add in 64 bits and pass the sum through Wrap, which keeps the low 32 bits, so
// 2147483647 + 1 becomes -2147483648 instead of overflowing a signed int. Intersection and union
// rely on Empty to set degenerate inputs apart.
LONG Wrap(int64_t v) { return static_cast<LONG>(static_cast<uint32_t>(static_cast<uint64_t>(v))); }
// An inverted rectangle counts as empty, just like one of zero width or height.
bool Empty(const RECT& r) { return r.left >= r.right || r.top >= r.bottom; }
}  // namespace

BOOL WINAPI OffsetRect(LPRECT rect, int dx, int dy) noexcept {
  if (!rect) return FALSE;
  rect->left = Wrap(int64_t{rect->left} + dx);
  rect->right = Wrap(int64_t{rect->right} + dx);
  rect->top = Wrap(int64_t{rect->top} + dy);
  rect->bottom = Wrap(int64_t{rect->bottom} + dy);
  return TRUE;
}

BOOL WINAPI SetRect(LPRECT rect, int left, int top, int right, int bottom) noexcept {
  if (!rect) return FALSE;
  *rect = {left, top, right, bottom};
  return TRUE;
}

BOOL WINAPI SetRectEmpty(LPRECT rect) noexcept {
  if (!rect) return FALSE;
  *rect = {0, 0, 0, 0};
  return TRUE;
}

BOOL WINAPI CopyRect(LPRECT dst, const RECT* src) noexcept {
  if (!dst || !src) return FALSE;
  *dst = *src;
  return TRUE;
}

BOOL WINAPI IsRectEmpty(const RECT* rect) noexcept { return !rect || Empty(*rect); }

BOOL WINAPI EqualRect(const RECT* a, const RECT* b) noexcept {
  if (!a || !b) return FALSE;
  return a->left == b->left && a->top == b->top && a->right == b->right && a->bottom == b->bottom;
}

BOOL WINAPI IntersectRect(LPRECT dst, const RECT* a, const RECT* b) noexcept {
  if (!dst || !a || !b) return FALSE;
  // Rectangles that only share an edge do not intersect: 0 to 10 and 10 to 20 have no pixel in
  // common.
  if (Empty(*a) || Empty(*b) || a->left >= b->right || b->left >= a->right || a->top >= b->bottom ||
      b->top >= a->bottom) {
    *dst = {0, 0, 0, 0};
    return FALSE;
  }
  *dst = {std::max(a->left, b->left), std::max(a->top, b->top), std::min(a->right, b->right),
          std::min(a->bottom, b->bottom)};
  return TRUE;
}

BOOL WINAPI UnionRect(LPRECT dst, const RECT* a, const RECT* b) noexcept {
  if (!dst || !a || !b) return FALSE;
  // An empty input adds nothing, wherever its coordinates lie; the other rectangle is copied as it
  // is.
  if (Empty(*a)) {
    if (Empty(*b)) {
      *dst = {0, 0, 0, 0};
      return FALSE;
    }
    *dst = *b;
    return TRUE;
  }
  if (Empty(*b)) {
    *dst = *a;
    return TRUE;
  }
  *dst = {std::min(a->left, b->left), std::min(a->top, b->top), std::max(a->right, b->right),
          std::max(a->bottom, b->bottom)};
  return TRUE;
}

BOOL WINAPI InflateRect(LPRECT rect, int dx, int dy) noexcept {
  if (!rect) return FALSE;
  // Negative amounts shrink and may cross the edges: 0 to 4 inflated by -3 becomes 3 to 1, which
  // Empty then treats as empty.
  rect->left = Wrap(int64_t{rect->left} - dx);
  rect->right = Wrap(int64_t{rect->right} + dx);
  rect->top = Wrap(int64_t{rect->top} - dy);
  rect->bottom = Wrap(int64_t{rect->bottom} + dy);
  return TRUE;
}

BOOL WINAPI PtInRect(const RECT* rect, POINT p) noexcept {
  if (!rect) return FALSE;
  return p.x >= rect->left && p.x < rect->right && p.y >= rect->top && p.y < rect->bottom;
}

// Rounds half away from zero; -1 when the denominator is 0 or the result leaves 32 bits.
int WINAPI MulDiv(int number, int numerator, int denominator) noexcept {
  if (denominator == 0) return -1;
  const int64_t p = int64_t{number} * numerator;
  const bool negative = (p < 0) != (denominator < 0);
  // Adding half the divisor to the magnitudes rounds before the sign returns: 7 * 1 / 2 gives (7 +
  // 1) / 2 = 4, and -7 gives -4.
  const int64_t q = (std::llabs(p) + std::llabs(int64_t{denominator}) / 2) / std::llabs(int64_t{denominator});
  const int64_t r = negative ? -q : q;
  // A true quotient of -1 returns the same value as a failure, so callers cannot tell them apart.
  if (r > INT32_MAX || r < INT32_MIN) return -1;
  return static_cast<int>(r);
}
