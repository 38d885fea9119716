// Cubic Bezier flattening by repeated halving in sixteenths of a pixel. Every rounding below is the
// platform's as measured under Wine (GetPath after FlattenPath on 7352 random and near-flat curves,
// all point for point): change none without probing again.
#include "bezier.h"

#include <cstdint>
#include <cstdlib>
#include <utility>

namespace qel::gdi {
namespace {

constexpr int kFractionBits = 4;
constexpr int64_t kTolerance = int64_t{1} << kFractionBits;  // one pixel

struct Curve {
  int64_t x[4];
  int64_t y[4];
};

// Halving rounds each midpoint up at .5 with the division truncating toward zero, so negative
// coordinates round differently from positive ones.
int64_t Mid(int64_t a, int64_t b) { return (a + b + 1) / 2; }

// Back to pixels: half up, flooring (negative halves go up too).
LONG ToPixel(int64_t v) { return static_cast<LONG>((v + kTolerance / 2) >> kFractionBits); }

int64_t PixelsOf(int64_t v) { return (v + kTolerance / 2) >> kFractionBits; }

// Flat when both control points lie, along the chord's major axis, within the chord (the start
// end excluded when the chord runs backwards) and, across it, within a pixel of a line from the
// start whose slope is truncated to sixteenths per whole pixel of travel. The truncations make the
// test lean on the curve's start, which is why a curve and its reverse flatten differently.
bool IsFlat(const Curve& c) {
  int64_t major[4], minor[4];
  for (int i = 0; i < 4; ++i) {
    major[i] = c.x[i];
    minor[i] = c.y[i];
  }
  if (std::llabs(c.y[3] - c.y[0]) > std::llabs(c.x[3] - c.x[0])) std::swap(major, minor);
  const int64_t d_major = major[3] - major[0], d_minor = minor[3] - minor[0];
  for (int i = 1; i <= 2; ++i) {
    const bool inside = d_major >= 0 ? major[0] <= major[i] && major[i] <= major[3]
                                     : major[3] <= major[i] && major[i] < major[0];
    if (!inside) return false;
  }
  const int64_t travel = PixelsOf(d_major);
  if (travel == 0) return true;
  const int64_t slope = d_minor / travel;
  for (int i = 1; i <= 2; ++i) {
    const int64_t off = minor[i] - minor[0] - PixelsOf(major[i] - major[0]) * slope;
    if (std::llabs(off) > kTolerance) return false;
  }
  return true;
}

void Halve(const Curve& c, Curve* left, Curve* right) {
  auto axis = [](const int64_t* p, int64_t* l, int64_t* r) {
    const int64_t m01 = Mid(p[0], p[1]), m12 = Mid(p[1], p[2]), m23 = Mid(p[2], p[3]);
    const int64_t m012 = Mid(m01, m12), m123 = Mid(m12, m23), m = Mid(m012, m123);
    l[0] = p[0], l[1] = m01, l[2] = m012, l[3] = m;
    r[0] = m, r[1] = m123, r[2] = m23, r[3] = p[3];
  };
  axis(c.x, left->x, right->x);
  axis(c.y, left->y, right->y);
}

void Flatten(const Curve& c, int depth, std::vector<POINT>* out) {
  if (depth >= kBezierMaxDepth || IsFlat(c)) {
    out->push_back({ToPixel(c.x[3]), ToPixel(c.y[3])});
    return;
  }
  Curve left, right;
  Halve(c, &left, &right);
  Flatten(left, depth + 1, out);
  Flatten(right, depth + 1, out);
}

}  // namespace

void FlattenBezier(POINT start, POINT c1, POINT c2, POINT end, std::vector<POINT>* out) {
  const POINT p[4] = {start, c1, c2, end};
  Curve c;
  for (int i = 0; i < 4; ++i) {
    c.x[i] = int64_t{p[i].x} * kTolerance;
    c.y[i] = int64_t{p[i].y} * kTolerance;
  }
  Flatten(c, 0, out);
}

}  // namespace qel::gdi
