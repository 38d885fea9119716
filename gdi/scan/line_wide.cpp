// Wide solid geometric pens (width > 1) as the platform draws them: each segment a parallelogram, each
// round cap or join a disc of the pen's width, the union painted once per pixel. Device pixels only;
// allocates its part lists nothrow and bounded by the point limit.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <new>

#include "ellipse.h"
#include "qel_gdi_limits.h"
#include "raster.h"
#include "raster_polygon.h"
#include "span.h"

namespace qel::gdi {
namespace {

using Wide = __int128;

template <class T>
class Scratch {
 public:
  explicit Scratch(size_t n) : data_(n ? new (std::nothrow) T[n] : nullptr), size_(n) {}
  ~Scratch() { delete[] data_; }
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;
  bool ok() const { return size_ == 0 || data_ != nullptr; }
  T& operator[](size_t i) { return data_[i]; }
  T* data() { return data_; }

 private:
  T* data_;
  size_t size_;
};

using Interval = RowSpan;

// Half the pen on each side of the segment, in whole pixels. Wine rounds the perpendicular offset
// w/2 * (-dy, dx) / |d| to the nearest integer when it points left (x <= 0) and away from zero in
// both components when it points right (x > 0): 300 random segments and a 5-degree sweep at widths 2
// to 9 match pixel for pixel with these corners and the polygon rule.
int64_t RoundNearest(double v) { return static_cast<int64_t>(std::floor(v + 0.5)); }
int64_t RoundAway(double v) { return static_cast<int64_t>(v > 0 ? std::ceil(v) : std::floor(v)); }

void SideOffset(double ox, double oy, int64_t* vx, int64_t* vy) {
  if (ox > 0) {
    *vx = RoundAway(ox);
    *vy = RoundAway(oy);
  } else {
    *vx = RoundNearest(ox);
    *vy = RoundNearest(oy);
  }
}

// A square cap's stretch, half the pen along the segment: away from zero in both components when it
// points down (y > 0), else to the nearest integer with halves towards zero (Wine: a 10-degree sweep
// at widths 4 to 7 and 80 random segments at widths 2 to 9 match pixel for pixel).
void CapOffset(double vx, double vy, int64_t* ox, int64_t* oy) {
  auto half_to_zero = [](double v) { return static_cast<int64_t>(v >= 0 ? std::ceil(v - 0.5) : std::floor(v + 0.5)); };
  if (vy > 0) {
    *ox = RoundAway(vx);
    *oy = RoundAway(vy);
  } else {
    *ox = half_to_zero(vx);
    *oy = half_to_zero(vy);
  }
}

// One part of the stroke: a segment's parallelogram or a disc, and the rows it covers.
struct Part {
  bool disc;
  int64_t y0, y1;        // rows [y0, y1)
  int64_t cx, cy;        // disc: box top-left
  int64_t px[4], py[4];  // parallelogram corners
};

// The crossing interval(s) of a convex quad on row y under the polygon rule; at most one span.
bool QuadRow(const Part& q, int64_t y, Interval* out) {
  int64_t xs[4];
  int n = 0;
  for (int i = 0; i < 4; ++i) {
    int64_t x0 = q.px[i], y0 = q.py[i], x1 = q.px[(i + 1) % 4], y1 = q.py[(i + 1) % 4];
    if (y0 == y1) continue;
    if (y0 > y1) {
      std::swap(x0, x1);
      std::swap(y0, y1);
    }
    if (y < y0 || y >= y1) continue;
    const Wide num = Wide{x1 - x0} * (y - y0);
    const Wide den = y1 - y0;
    Wide c = num / den;
    if (num % den != 0 && num > 0) ++c;
    xs[n++] = x0 + static_cast<int64_t>(c);
  }
  if (n < 2) return false;
  out->from = *std::min_element(xs, xs + n);
  out->to = *std::max_element(xs, xs + n);
  return out->from < out->to;
}

// The stroke of one figure, swept row by row: parts sorted by their first row, an active list, and
// each row's spans merged so that the union is painted once (overlaps never meet the ROP2 twice).
class WideStroke {
 public:
  // figures: counts[k] points each, taken in order; total is their sum (already bounded).
  // Parts wholly outside visible are dropped: spans are clipped to it anyway, so none of their
  // pixels could show, and a huge stroke over a small canvas costs only what it shows.
  RasterFail Init(const POINT* all_points, const INT* counts, size_t figures, size_t total, bool closed,
                  const WidePen& pen, const RECT& visible) {
    w_ = pen.width;
    visible_ = visible;
    thin_disc_ = w_ <= 2;
    if (visible.left >= visible.right || visible.top >= visible.bottom) return RasterFail::kNone;
    if (OneDiscCovers(all_points, counts, figures, closed, pen)) {
      covers_all_ = true;
      return RasterFail::kNone;
    }
    parts_ = new (std::nothrow) Part[3 * total + 1];
    if (parts_ == nullptr) return RasterFail::kNoMemory;
    const POINT* points = all_points;
    if (figures == 1 && !closed && pen.join != WideJoin::kRound && total >= 3 && 6 * total <= kMaxPointsPerCall) {
      if (const RasterFail f = AddJoinedOutline(points, total, pen); f != RasterFail::kNone) return f;
    } else if (closed && pen.join != WideJoin::kRound && 6 * total + 8 <= kMaxPointsPerCall &&
               2 * figures <= kMaxFiguresPerCall) {
      if (const RasterFail f = AddClosedOutlines(points, counts, figures, total, pen); f != RasterFail::kNone) {
        return f;
      }
    } else {
      for (size_t k = 0; k < figures; ++k) {
        const size_t count = static_cast<size_t>(counts[k]);
        AddFigure(points, count, closed, pen);
        points += count;
      }
    }
    // The disc's outline only once a visible disc needs it (a dashed pen strokes piece by piece).
    const bool any_disc = std::any_of(parts_, parts_ + count_, [](const Part& p) { return p.disc; });
    if (any_disc && !thin_disc_ &&
        !disc_.Compute(w_, w_, RECT{0, 0, static_cast<LONG>(w_), static_cast<LONG>(w_)}, false,
                       kMaxSteppedVisibleExtent)) {
      return RasterFail::kNoMemory;
    }
    // The sweep starts on the first visible row and takes in every part begun above it at once, so
    // only the parts that begin lower need their order (a pen far wider than the canvas starts
    // nearly all of them above it).
    const int64_t top = visible_.top;
    Part* later = std::partition(parts_, parts_ + count_, [top](const Part& p) { return p.y0 <= top; });
    std::sort(later, parts_ + count_, [](const Part& a, const Part& b) { return a.y0 < b.y0; });
    active_ = new (std::nothrow) Part*[count_ + 1];
    spans_ = new (std::nothrow) Interval[count_ + outline_points_ + 1];
    if (active_ == nullptr || spans_ == nullptr) return RasterFail::kNoMemory;
    return RasterFail::kNone;
  }

  // True when the disc of one vertex holds every visible pixel: the stroke is then the whole visible
  // rectangle whatever else it covers, and none of its other parts need building. A file's pen may be
  // a million pixels wide over a canvas of a few dozen, with a vertex per pixel of an ellipse's frame.
  // Conservative: the pixel centres of the visible corners lie two pixels inside the disc's circle,
  // further than the stepped disc's outline ever strays from it.
  bool OneDiscCovers(const POINT* points, const INT* counts, size_t figures, bool closed, const WidePen& pen) const {
    if (thin_disc_ || w_ < 8) return false;
    const Wide reach = w_ - 4;
    const Wide reach2 = reach * reach;
    auto covers = [&](POINT v) {
      // Doubled coordinates: the disc's centre is (x - w/2 + w/2.0, ...), a pixel's centre x + 0.5.
      const Wide cx2 = 2 * (int64_t{v.x} - w_ / 2) + w_, cy2 = 2 * (int64_t{v.y} - w_ / 2) + w_;
      const int64_t xs[2] = {visible_.left, int64_t{visible_.right} - 1};
      const int64_t ys[2] = {visible_.top, int64_t{visible_.bottom} - 1};
      for (const int64_t x : xs) {
        for (const int64_t y : ys) {
          const Wide dx = Wide{2 * x + 1} - cx2, dy = Wide{2 * y + 1} - cy2;
          if (dx * dx + dy * dy > reach2) return false;
        }
      }
      return true;
    };
    const POINT* fig = points;
    for (size_t k = 0; k < figures; ++k) {
      const size_t count = static_cast<size_t>(counts[k]);
      for (size_t i = 0; i < count; ++i) {
        // Which vertices carry a disc, as AddFigure and AddJoinedOutline place them.
        const bool end = !closed && (i == 0 || i + 1 == count);
        const bool disc = end ? pen.cap == WideCap::kRound : pen.join == WideJoin::kRound;
        if (disc && covers(fig[i])) return true;
      }
      fig += count;
    }
    return false;
  }

  // An open polyline with bevel or miter joins is one outline, filled WINDING: every segment's left
  // corners in order (with miter tips between them), then the right ones back. Wine: 81 of 90 random
  // bevel and 69 of 90 miter polylines match this (49 and 55 as a union of per-segment parts); the
  // rest are sharp reversals. Caps are added as for round joins.
  RasterFail AddJoinedOutline(const POINT* points, size_t count, const WidePen& pen) {
    size_t first = 0, last = count - 1;
    auto same = [](POINT a, POINT b) { return a.x == b.x && a.y == b.y; };
    while (first < last && same(points[first], points[first + 1])) ++first;
    while (last > first && same(points[last], points[last - 1])) --last;
    if (first == last) return RasterFail::kNone;
    Scratch<POINT> left(3 * count), right(3 * count);
    rn_ = 0;
    if (!left.ok() || !right.ok()) return RasterFail::kNoMemory;
    size_t n = 0;
    for (size_t i = first; i < last; ++i) {
      POINT a = points[i], b = points[i + 1];
      if (same(a, b)) continue;
      const double dx = static_cast<double>(b.x) - a.x, dy = static_cast<double>(b.y) - a.y;
      const double len = std::sqrt(dx * dx + dy * dy);
      int64_t px, py, mx, my;
      Offsets(a, b, &px, &py, &mx, &my);
      int64_t ax = a.x, ay = a.y, bx = b.x, by = b.y;
      if (pen.cap == WideCap::kSquare) {
        const double ex = dx / len * static_cast<double>(w_) / 2, ey = dy / len * static_cast<double>(w_) / 2;
        int64_t tx, ty;
        if (i == first) {
          CapOffset(-ex, -ey, &tx, &ty);
          ax += tx;
          ay += ty;
        }
        if (i + 1 == last) {
          CapOffset(ex, ey, &tx, &ty);
          bx += tx;
          by += ty;
        }
      }
      if (pen.join == WideJoin::kMiter && n >= 2) {
        // Miter: the outer side runs through the point where its two edges meet (rounded to the
        // nearest pixel) unless that lies beyond miter_limit half widths from the vertex.
        const POINT u = prev_a_, v = a;
        const double d1x = static_cast<double>(v.x) - u.x, d1y = static_cast<double>(v.y) - u.y;
        const double cross = d1x * dy - d1y * dx;
        if (cross != 0) {
          const bool on_left = cross < 0;
          const POINT c1 = on_left ? left[n - 1] : right[rn_ - 1];
          const POINT c2 = on_left ? POINT{Clamp(ax + px), Clamp(ay + py)} : POINT{Clamp(ax + mx), Clamp(ay + my)};
          const double t = ((c2.x - c1.x) * dy - (c2.y - c1.y) * dx) / cross;
          const double tx = c1.x + d1x * t, ty = c1.y + d1y * t;
          const double reach = std::hypot(tx - v.x, ty - v.y);
          if (reach <= pen.miter_limit * static_cast<double>(w_) / 2) {
            const POINT tip{Clamp(static_cast<int64_t>(std::floor(tx + 0.5))),
                            Clamp(static_cast<int64_t>(std::floor(ty + 0.5)))};
            if (on_left) {
              left[n++] = tip;
            } else {
              right[rn_++] = tip;
            }
          }
        }
      }
      left[n] = POINT{Clamp(ax + px), Clamp(ay + py)};
      left[n + 1] = POINT{Clamp(bx + px), Clamp(by + py)};
      n += 2;
      right[rn_] = POINT{Clamp(ax + mx), Clamp(ay + my)};
      right[rn_ + 1] = POINT{Clamp(bx + mx), Clamp(by + my)};
      rn_ += 2;
      prev_a_ = a;
    }
    outline_points_ = n + rn_;
    Scratch<POINT> ring(outline_points_);
    if (!ring.ok()) return RasterFail::kNoMemory;
    for (size_t k = 0; k < n; ++k) ring[k] = left[k];
    for (size_t k = 0; k < rn_; ++k) ring[n + k] = right[rn_ - 1 - k];
    const INT ring_count = static_cast<INT>(outline_points_);
    if (const RasterFail f = outline_.Init(ring.data(), &ring_count, 1, WINDING); f != RasterFail::kNone) return f;
    has_outline_ = !outline_.empty();
    if (pen.cap == WideCap::kRound) {
      AddDisc(points[first]);
      AddDisc(points[last]);
    }
    return RasterFail::kNone;
  }

  // Closed figures with bevel or miter joins: each figure's left corners form one ring and its right
  // corners, reversed, another, all filled WINDING at once, so the band between them is the stroke.
  RasterFail AddClosedOutlines(const POINT* points, const INT* counts, size_t figures, size_t total,
                               const WidePen& pen) {
    Scratch<POINT> rings(6 * total + 8);
    Scratch<INT> ring_counts(2 * figures + 1);
    Scratch<POINT> right(3 * total + 4);
    if (!rings.ok() || !ring_counts.ok() || !right.ok()) return RasterFail::kNoMemory;
    size_t used = 0, ring_n = 0;
    const POINT* fig = points;
    for (size_t k = 0; k < figures; ++k) {
      const size_t count = static_cast<size_t>(counts[k]);
      const POINT* pts = fig;
      fig += count;
      // Segments that move, in order; a closed figure wraps from its last point to its first.
      size_t segs = 0;
      for (size_t i = 0; i < count; ++i) {
        const POINT a = pts[i], b = pts[(i + 1) % count];
        if (a.x != b.x || a.y != b.y) ++segs;
      }
      if (segs < 2) {
        // Nothing to join: fall back to the parts of a single segment (or a point).
        AddFigure(pts, count, true, pen);
        continue;
      }
      const size_t left_start = used;
      size_t rn = 0;
      POINT prev_a{0, 0}, prev_b{0, 0};
      bool have_prev = false;
      // Find the last moving segment so the first join can see it.
      for (size_t i = count; i-- > 0;) {
        const POINT a = pts[i], b = pts[(i + 1) % count];
        if (a.x != b.x || a.y != b.y) {
          prev_a = a;
          prev_b = b;
          have_prev = true;
          break;
        }
      }
      for (size_t i = 0; i < count; ++i) {
        const POINT a = pts[i], b = pts[(i + 1) % count];
        if (a.x == b.x && a.y == b.y) continue;
        const double dx = static_cast<double>(b.x) - a.x, dy = static_cast<double>(b.y) - a.y;
        int64_t px, py, mx, my;
        Offsets(a, b, &px, &py, &mx, &my);
        if (pen.join == WideJoin::kMiter && have_prev) {
          int64_t qpx, qpy, qmx, qmy;
          Offsets(prev_a, prev_b, &qpx, &qpy, &qmx, &qmy);
          const double d1x = static_cast<double>(prev_b.x) - prev_a.x, d1y = static_cast<double>(prev_b.y) - prev_a.y;
          const double cross = d1x * dy - d1y * dx;
          if (cross != 0) {
            const bool on_left = cross < 0;
            const POINT c1 = on_left ? POINT{Clamp(a.x + qpx), Clamp(a.y + qpy)} : POINT{Clamp(a.x + qmx), Clamp(a.y + qmy)};
            const POINT c2 = on_left ? POINT{Clamp(a.x + px), Clamp(a.y + py)} : POINT{Clamp(a.x + mx), Clamp(a.y + my)};
            const double t = ((c2.x - c1.x) * dy - (c2.y - c1.y) * dx) / cross;
            const double tx = c1.x + d1x * t, ty = c1.y + d1y * t;
            const double reach = std::hypot(tx - a.x, ty - a.y);
            if (reach <= pen.miter_limit * static_cast<double>(w_) / 2) {
              const POINT tip{Clamp(static_cast<int64_t>(std::floor(tx + 0.5))),
                              Clamp(static_cast<int64_t>(std::floor(ty + 0.5)))};
              if (on_left) {
                rings[used++] = tip;
              } else {
                right[rn++] = tip;
              }
            }
          }
        }
        rings[used++] = POINT{Clamp(a.x + px), Clamp(a.y + py)};
        rings[used++] = POINT{Clamp(b.x + px), Clamp(b.y + py)};
        right[rn++] = POINT{Clamp(a.x + mx), Clamp(a.y + my)};
        right[rn++] = POINT{Clamp(b.x + mx), Clamp(b.y + my)};
        prev_a = a;
        prev_b = b;
        have_prev = true;
      }
      ring_counts[ring_n++] = static_cast<INT>(used - left_start);
      for (size_t j = 0; j < rn; ++j) rings[used++] = right[rn - 1 - j];
      ring_counts[ring_n++] = static_cast<INT>(rn);
    }
    if (ring_n == 0) return RasterFail::kNone;
    outline_points_ = used;
    if (const RasterFail f = outline_.Init(rings.data(), ring_counts.data(), ring_n, WINDING); f != RasterFail::kNone) {
      return f;
    }
    has_outline_ = !outline_.empty();
    return RasterFail::kNone;
  }

  static LONG Clamp(int64_t v) { return static_cast<LONG>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

  void AddFigure(const POINT* points, size_t count, bool closed, const WidePen& pen) {
    if (count == 0) return;
    const size_t segments = closed ? count : count - 1;
    for (size_t i = 0; i < segments; ++i) {
      const POINT a = points[i], b = points[(i + 1) % count];
      const double dx = static_cast<double>(b.x) - a.x, dy = static_cast<double>(b.y) - a.y;
      if (dx == 0 && dy == 0) continue;
      const double len = std::sqrt(dx * dx + dy * dy);
      const double ox = -dy / len * static_cast<double>(w_) / 2, oy = dx / len * static_cast<double>(w_) / 2;
      int64_t px, py, mx, my;
      SideOffset(ox, oy, &px, &py);
      SideOffset(-ox, -oy, &mx, &my);
      int64_t ax = a.x, ay = a.y, bx = b.x, by = b.y;
      if (pen.cap == WideCap::kSquare && !closed) {
        // Square caps stretch the first and last segments by half the pen along their direction.
        const double ex = dx / len * static_cast<double>(w_) / 2, ey = dy / len * static_cast<double>(w_) / 2;
        int64_t tx, ty;
        if (i == 0) {
          CapOffset(-ex, -ey, &tx, &ty);
          ax += tx;
          ay += ty;
        }
        if (i + 1 == segments) {
          CapOffset(ex, ey, &tx, &ty);
          bx += tx;
          by += ty;
        }
      }
      Part& p = parts_[count_++];
      p.disc = false;
      const int64_t xs[4] = {ax + px, bx + px, bx + mx, ax + mx};
      const int64_t ys[4] = {ay + py, by + py, by + my, ay + my};
      for (int k = 0; k < 4; ++k) {
        p.px[k] = xs[k];
        p.py[k] = ys[k];
      }
      p.y0 = *std::min_element(ys, ys + 4);
      p.y1 = *std::max_element(ys, ys + 4);
      DropIfHidden(*std::min_element(xs, xs + 4), *std::max_element(xs, xs + 4));
    }
    for (size_t i = 0; i < count; ++i) {
      // Round caps put a disc on both ends; flat and square caps nothing (Wine's flat caps keep only
      // the joins; square ones are the end segments stretched).
      const bool end = !closed && (i == 0 || i == count - 1);
      if (end) {
        if (pen.cap == WideCap::kRound) AddDisc(points[i]);
        continue;
      }
      if (pen.join == WideJoin::kRound) {
        AddDisc(points[i]);
        continue;
      }
      AddCornerJoin(points, count, i, pen);
    }
  }

  void AddDisc(POINT at) {
    Part& p = parts_[count_++];
    p.disc = true;
    p.cx = int64_t{at.x} - w_ / 2;
    p.cy = int64_t{at.y} - w_ / 2;
    p.y0 = p.cy;
    p.y1 = p.cy + w_;
    DropIfHidden(p.cx, p.cx + w_);
  }

  // The part just added, spanning columns [x0, x1] and its rows, goes if it cannot reach visible_.
  void DropIfHidden(int64_t x0, int64_t x1) {
    const Part& p = parts_[count_ - 1];
    if (p.y1 <= visible_.top || p.y0 >= visible_.bottom || x1 < visible_.left || x0 >= visible_.right) --count_;
  }

  void AddPolygonPart(const int64_t (&xs)[4], const int64_t (&ys)[4]) {
    Part& p = parts_[count_++];
    p.disc = false;
    for (int k = 0; k < 4; ++k) {
      p.px[k] = xs[k];
      p.py[k] = ys[k];
    }
    p.y0 = *std::min_element(ys, ys + 4);
    p.y1 = *std::max_element(ys, ys + 4);
    DropIfHidden(*std::min_element(xs, xs + 4), *std::max_element(xs, xs + 4));
  }

  // Only for figures too large for the outlines (AddJoinedOutline, AddClosedOutlines). Bevel: the
  // triangle between the vertex and the two segments' corners on each side. Miter: the corner quad
  // out to where the two outer edges meet, unless that lies beyond miter_limit half widths, then a
  // bevel. As separate parts this misses Wine's outline by a few seam pixels in a third of cases.
  void AddCornerJoin(const POINT* points, size_t count, size_t i, const WidePen& pen) {
    const POINT v = points[i];
    auto same = [&v](POINT q) { return q.x == v.x && q.y == v.y; };
    size_t back = 1, ahead = 1;
    while (back < count && same(points[(i + count - back) % count])) ++back;
    while (ahead < count && same(points[(i + ahead) % count])) ++ahead;
    if (back >= count || ahead >= count) return;
    const POINT u = points[(i + count - back) % count], x = points[(i + ahead) % count];
    int64_t p1x, p1y, m1x, m1y, p2x, p2y, m2x, m2y;
    Offsets(u, v, &p1x, &p1y, &m1x, &m1y);
    Offsets(v, x, &p2x, &p2y, &m2x, &m2y);
    const double d1x = static_cast<double>(v.x) - u.x, d1y = static_cast<double>(v.y) - u.y;
    const double d2x = static_cast<double>(x.x) - v.x, d2y = static_cast<double>(x.y) - v.y;
    const int64_t sides[2][4] = {{p1x, p1y, p2x, p2y}, {m1x, m1y, m2x, m2y}};
    for (const auto& sd : sides) {
      const int64_t c1x = v.x + sd[0], c1y = v.y + sd[1], c2x = v.x + sd[2], c2y = v.y + sd[3];
      int64_t tipx = c1x, tipy = c1y;
      bool mitred = false;
      if (pen.join == WideJoin::kMiter) {
        const double den = d1x * d2y - d1y * d2x;
        if (den != 0) {
          const double t = ((c2x - c1x) * d2y - (c2y - c1y) * d2x) / den;
          const double mx = c1x + d1x * t, my = c1y + d1y * t;
          const double reach = std::hypot(mx - v.x, my - v.y);
          if (reach <= pen.miter_limit * static_cast<double>(w_) / 2 && std::isfinite(reach)) {
            tipx = static_cast<int64_t>(std::floor(mx + 0.5));
            tipy = static_cast<int64_t>(std::floor(my + 0.5));
            mitred = true;
          }
        }
      }
      const int64_t xs[4] = {v.x, c1x, mitred ? tipx : c1x, c2x};
      const int64_t ys[4] = {v.y, c1y, mitred ? tipy : c1y, c2y};
      AddPolygonPart(xs, ys);
    }
  }

  void Offsets(POINT a, POINT b, int64_t* px, int64_t* py, int64_t* mx, int64_t* my) const {
    const double dx = static_cast<double>(b.x) - a.x, dy = static_cast<double>(b.y) - a.y;
    const double len = std::sqrt(dx * dx + dy * dy);
    const double ox = -dy / len * static_cast<double>(w_) / 2, oy = dx / len * static_cast<double>(w_) / 2;
    SideOffset(ox, oy, px, py);
    SideOffset(-ox, -oy, mx, my);
  }

  ~WideStroke() {
    delete[] parts_;
    delete[] active_;
    delete[] spans_;
  }

  bool empty() const { return count_ == 0 && !has_outline_ && !covers_all_; }
  int64_t first_row() const {
    if (covers_all_) return visible_.top;
    if (count_ == 0) return has_outline_ ? outline_.first_row() : 0;
    return has_outline_ ? std::min(parts_[0].y0, outline_.first_row()) : parts_[0].y0;
  }
  int64_t end_row() const {
    if (covers_all_) return visible_.bottom;
    int64_t e = first_row();
    for (size_t i = 0; i < count_; ++i) e = std::max(e, parts_[i].y1);
    return has_outline_ ? std::max(e, outline_.end_row()) : e;
  }

  // Merged, sorted spans of row y within the visible columns; rows must be asked for in increasing
  // order.
  size_t Row(int64_t y, const Interval** out) {
    if (covers_all_) {
      full_row_ = Interval{visible_.left, visible_.right};
      *out = &full_row_;
      return 1;
    }
    while (next_ < count_ && parts_[next_].y0 <= y) {
      Part* p = &parts_[next_++];
      if (p->y1 > y) active_[active_count_++] = p;
    }
    // Only the visible columns are kept: a pen far wider than the canvas covers each row many
    // times over, and once one span covers them all the others cannot change a pixel.
    const int64_t vl = visible_.left, vr = visible_.right;
    size_t n = 0;
    auto keep = [&](Interval iv) {
      iv.from = std::max(iv.from, vl);
      iv.to = std::min(iv.to, vr);
      if (iv.from >= iv.to) return false;
      if (iv.from == vl && iv.to == vr) {
        spans_[0] = iv;
        n = 1;
        return true;
      }
      spans_[n++] = iv;
      return false;
    };
    // Finished parts leave the list when they are next looked at; the order of the list is free
    // (spans are sorted below), so a part that covered the row goes first for the next one.
    for (size_t i = 0; i < active_count_;) {
      const Part& p = *active_[i];
      if (p.y1 <= y) {
        active_[i] = active_[--active_count_];
        continue;
      }
      Interval iv{};
      bool crosses = true;
      if (p.disc) {
        if (thin_disc_) {
          iv = Interval{p.cx, p.cx + w_};
        } else {
          const EllipseRow row = disc_.Row(y - p.cy);
          crosses = row.present;
          iv = Interval{p.cx + row.outer, p.cx + w_ - row.outer};
        }
      } else {
        crosses = QuadRow(p, y, &iv);
      }
      if (crosses && keep(iv)) {
        std::swap(active_[0], active_[i]);
        *out = spans_;
        return 1;
      }
      ++i;
    }
    if (has_outline_ && y >= outline_.first_row() && y < outline_.end_row()) {
      const RowSpan* row = nullptr;
      const size_t m = outline_.Row(y, &row);
      for (size_t i = 0; i < m; ++i) {
        if (keep(row[i])) {
          *out = spans_;
          return 1;
        }
      }
    }
    std::sort(spans_, spans_ + n, [](const Interval& a, const Interval& b) { return a.from < b.from; });
    size_t merged = 0;
    for (size_t i = 0; i < n; ++i) {
      if (merged > 0 && spans_[i].from <= spans_[merged - 1].to) {
        spans_[merged - 1].to = std::max(spans_[merged - 1].to, spans_[i].to);
      } else {
        spans_[merged++] = spans_[i];
      }
    }
    *out = spans_;
    return merged;
  }

 private:
  int64_t w_ = 0;
  RECT visible_{0, 0, 0, 0};
  bool thin_disc_ = false;
  EllipseOutline disc_;
  Part* parts_ = nullptr;
  size_t count_ = 0;
  Part** active_ = nullptr;
  Interval* spans_ = nullptr;
  PolygonSpans outline_;
  POINT prev_a_{0, 0};
  size_t rn_ = 0;
  bool has_outline_ = false;
  bool covers_all_ = false;
  Interval full_row_{};
  size_t outline_points_ = 0;
  size_t active_count_ = 0, next_ = 0;
};

void PaintSpans(SpanPainter& painter, const RECT& vb, int64_t y, const Interval* spans, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    const int64_t l = std::max<int64_t>(spans[i].from, vb.left), r = std::min<int64_t>(spans[i].to, vb.right);
    if (l < r) painter.Span(static_cast<int32_t>(y), static_cast<int32_t>(l), static_cast<int32_t>(r));
  }
}

RasterFail CheckWidePen(const WidePen& pen) {
  if (!IsValidRop2(pen.rop2) || pen.width < 2 || pen.width > kMaxWidePenWidth) return RasterFail::kBadArgument;
  return RasterFail::kNone;
}

// Strokes the figures and, when a brush is given, first paints fill_row's spans of each row less the
// stroke. fill_row(y, &spans) returns how many spans row y has.
template <class FillRow>
RasterFail StrokeAndFill(const DibSurface& surface, const ClipRects& clip, const POINT* points, const INT* counts,
                         size_t figures, size_t total, bool closed, const WidePen& pen, const BrushFill* brush,
                         int brush_rop2, int64_t fill_top, int64_t fill_bottom, FillRow fill_row) {
  const ClipBands bands(surface, clip);
  const BrushFill solid{BrushFill::Kind::kSolid, pen.pixel, nullptr, nullptr, 0, 0, 0, 0};
  SpanPainter stroke_painter(surface, bands, pen.ink ? *pen.ink : solid, pen.rop2);
  const BrushFill none{BrushFill::Kind::kNull, 0, nullptr, nullptr, 0, 0, 0, 0};
  SpanPainter fill_painter(surface, bands, brush ? *brush : none, brush_rop2);
  if (!stroke_painter.active() && !fill_painter.active()) return RasterFail::kNone;
  WideStroke stroke;
  if (const RasterFail f = stroke.Init(points, counts, figures, total, closed, pen, bands.bounds()); f != RasterFail::kNone) {
    return f;
  }
  const RECT& vb = bands.bounds();
  const int64_t top = stroke.empty() ? fill_top : std::min(stroke.first_row(), fill_top);
  const int64_t bottom = stroke.empty() ? fill_bottom : std::max(stroke.end_row(), fill_bottom);
  const int64_t y_end = std::min<int64_t>(bottom, vb.bottom);
  // The sweep may start at the first visible row: parts that began above are picked up there.
  for (int64_t y = std::max<int64_t>(top, vb.top); y < y_end; ++y) {
    const Interval* spans = nullptr;
    const size_t n = stroke.empty() ? 0 : stroke.Row(y, &spans);
    if (fill_painter.active() && y >= fill_top && y < fill_bottom) {
      const Interval* fills = nullptr;
      const size_t fn = fill_row(y, &fills);
      // The brush owns what the stroke leaves of its spans (Wine: no pixel gets both under XOR).
      size_t i = 0;
      for (size_t k = 0; k < fn; ++k) {
        int64_t x = fills[k].from;
        const int64_t end = fills[k].to;
        while (i < n && spans[i].to <= x) ++i;
        for (size_t j = i; j < n && x < end && spans[j].from < end; ++j) {
          if (spans[j].from > x) {
            const Interval piece{x, spans[j].from};
            PaintSpans(fill_painter, vb, y, &piece, 1);
          }
          x = std::max(x, spans[j].to);
        }
        if (x < end) {
          const Interval piece{x, end};
          PaintSpans(fill_painter, vb, y, &piece, 1);
        }
      }
    }
    if (stroke_painter.active()) PaintSpans(stroke_painter, vb, y, spans, n);
  }
  return RasterFail::kNone;
}

}  // namespace

RasterFail WidePolyline(const DibSurface& surface, const ClipRects& clip, const POINT* points, size_t count,
                        bool closed, const WidePen& pen) {
  if (count == 0) return RasterFail::kNone;
  if (points == nullptr) return RasterFail::kBadArgument;
  if (count > kMaxPointsPerCall) return RasterFail::kTooManyPoints;
  if (const RasterFail f = CheckWidePen(pen); f != RasterFail::kNone) return f;
  const INT one = static_cast<INT>(count);
  return StrokeAndFill(surface, clip, points, &one, 1, count, closed, pen, nullptr, R2_COPYPEN, 0, 0,
                       [](int64_t, const Interval**) { return size_t{0}; });
}

RasterFail RectangleWideDevice(const DibSurface& surface, const ClipRects& clip, const RECT& rect,
                               const WidePen& pen, const BrushFill& brush, int brush_rop2) {
  if (const RasterFail f = CheckWidePen(pen); f != RasterFail::kNone) return f;
  if (!IsValidRop2(brush_rop2)) return RasterFail::kBadArgument;
  const int64_t l = std::min(rect.left, rect.right), r = std::max(rect.left, rect.right);
  const int64_t t = std::min(rect.top, rect.bottom), b = std::max(rect.top, rect.bottom);
  // An empty box draws nothing at all, frame included (Wine, width 5 and 7).
  if (l == r || t == b) return RasterFail::kNone;
  const LONG lx = static_cast<LONG>(l), ty = static_cast<LONG>(t);
  const LONG rx = static_cast<LONG>(r - 1), by = static_cast<LONG>(b - 1);
  const POINT corners[4] = {{rx, ty}, {lx, ty}, {lx, by}, {rx, by}};
  // The brush keeps to the inside of the stroke: [l + w - w/2, r - 1 - w/2) each way (Wine, w 4 and 5).
  const int64_t w = pen.width, in_lo = w - w / 2, in_hi = 1 + w / 2;
  const int64_t fl = l + in_lo, fr = r - in_hi, ft = t + in_lo, fb = b - in_hi;
  const INT four = 4;
  const Interval inside{fl, fr};
  return StrokeAndFill(surface, clip, corners, &four, 1, 4, true, pen, &brush, brush_rop2, ft, fb,
                       [&inside](int64_t, const Interval** out) {
                         *out = &inside;
                         return inside.from < inside.to ? size_t{1} : size_t{0};
                       });
}

RasterFail EllipseWideDevice(const DibSurface& surface, const ClipRects& clip, const RECT& rect,
                             const WidePen& pen, const BrushFill& brush, int brush_rop2) {
  if (const RasterFail f = CheckWidePen(pen); f != RasterFail::kNone) return f;
  if (!IsValidRop2(brush_rop2)) return RasterFail::kBadArgument;
  const int64_t l = std::min(rect.left, rect.right), r = std::max(rect.left, rect.right);
  const int64_t t = std::min(rect.top, rect.bottom), b = std::max(rect.top, rect.bottom);
  const int64_t w = r - l, h = b - t;
  if (w == 0 || h == 0) return RasterFail::kNone;
  if (w <= 2 || h <= 2) return RectangleWideDevice(surface, clip, rect, pen, brush, brush_rop2);
  if (w + h > kMaxWideEllipseExtent) return RasterFail::kTooManyPoints;
  // The stroke is the wide pen run through every vertex of the one-pixel frame, in its drawing order
  // (Wine, 25x20 at width 5: the ring and the brush inside match pixel for pixel).
  EllipseOutline outline;
  if (!outline.Compute(w, h, RECT{0, 0, static_cast<LONG>(w), static_cast<LONG>(h)})) return RasterFail::kNoMemory;
  const int64_t n = outline.quadrant_steps();
  const size_t max_vertices = static_cast<size_t>(4 * n);
  Scratch<POINT> vertices(max_vertices);
  if (!vertices.ok()) return RasterFail::kNoMemory;
  const EllipseStep* steps = outline.frame_steps();
  const size_t step_count = outline.frame_step_count();
  size_t vc = 0;
  for (int arc = 0; arc < 4; ++arc) {
    const bool reversed = (arc & 1) != 0;
    const bool mirror_x = arc == 0 || arc == 3, mirror_y = arc == 0 || arc == 1;
    for (size_t m = 0; m < step_count; ++m) {
      const EllipseStep& st = steps[reversed ? step_count - 1 - m : m];
      const POINT v{static_cast<LONG>(l + (mirror_x ? w - 1 - st.x : st.x)),
                    static_cast<LONG>(t + (mirror_y ? h - 1 - st.y : st.y))};
      if (vc > 0 && vertices[vc - 1].x == v.x && vertices[vc - 1].y == v.y) continue;
      vertices[vc++] = v;
    }
  }
  while (vc > 1 && vertices[vc - 1].x == vertices[0].x && vertices[vc - 1].y == vertices[0].y) --vc;
  const INT figure = static_cast<INT>(vc);
  Interval row_span{};
  return StrokeAndFill(surface, clip, vertices.data(), &figure, 1, vc, true, pen, &brush, brush_rop2, t, b,
                       [&](int64_t y, const Interval** out) {
                         const EllipseRow row = outline.Row(y - t);
                         if (!row.present) return size_t{0};
                         row_span = Interval{l + row.outer, l + w - row.outer};
                         *out = &row_span;
                         return size_t{1};
                       });
}

}  // namespace qel::gdi

namespace qel::gdi {

RasterFail PolygonWideDevice(const DibSurface& surface, const ClipRects& clip, const POINT* points,
                             const INT* counts, size_t polygon_count, int fill_mode, const WidePen& pen,
                             const BrushFill& brush, int brush_rop2) {
  if (polygon_count == 0) return RasterFail::kNone;
  if (const RasterFail f = CheckWidePen(pen); f != RasterFail::kNone) return f;
  if (!IsValidRop2(brush_rop2)) return RasterFail::kBadArgument;
  PolygonSpans interior;
  if (const RasterFail f = interior.Init(points, counts, polygon_count, fill_mode); f != RasterFail::kNone) {
    return f;
  }
  size_t total = 0;
  for (size_t k = 0; k < polygon_count; ++k) total += static_cast<size_t>(counts[k]);
  // Every figure closes on itself; the strokes of all figures form one union (Wine: the brush never
  // lands under the frame, so pen and brush bits never meet under XOR).
  return StrokeAndFill(surface, clip, points, counts, polygon_count, total, true, pen, &brush, brush_rop2,
                       interior.first_row(), interior.empty() ? interior.first_row() : interior.end_row(),
                       [&interior](int64_t y, const Interval** out) { return interior.Row(y, out); });
}

}  // namespace qel::gdi

namespace qel::gdi {

RasterFail RoundRectWideDevice(const DibSurface& surface, const ClipRects& clip, const RECT& rect, int32_t corner_width,
                               int32_t corner_height, const WidePen& pen, const BrushFill& brush, int brush_rop2) {
  if (const RasterFail f = CheckWidePen(pen); f != RasterFail::kNone) return f;
  if (!IsValidRop2(brush_rop2)) return RasterFail::kBadArgument;
  const int64_t l = std::min(rect.left, rect.right), r = std::max(rect.left, rect.right);
  const int64_t t = std::min(rect.top, rect.bottom), b = std::max(rect.top, rect.bottom);
  const int64_t w = r - l, h = b - t;
  const int64_t cw = std::min<int64_t>(std::abs(int64_t{corner_width}), w);
  const int64_t ch = std::min<int64_t>(std::abs(int64_t{corner_height}), h);
  if (cw < 3 || ch < 3) return RectangleWideDevice(surface, clip, rect, pen, brush, brush_rop2);
  if (cw + ch > kMaxRoundCornerExtent) return RasterFail::kTooManyPoints;
  EllipseOutline corner;
  if (!corner.Compute(cw, ch, RECT{0, 0, static_cast<LONG>(cw), static_cast<LONG>(ch)})) return RasterFail::kNoMemory;
  const size_t capacity = static_cast<size_t>(4 * corner.quadrant_steps()) + 1;
  Scratch<POINT> vertices(capacity);
  if (!vertices.ok()) return RasterFail::kNoMemory;
  const size_t vc = RoundRectVertices(corner, w, h, cw, ch, vertices.data(), capacity, l, t);
  if (vc == 0) return RasterFail::kNone;
  // As Ellipse with a wide pen: the pen runs through every frame vertex, the brush takes the rest.
  const INT figure = static_cast<INT>(vc);
  Interval row_span{};
  return StrokeAndFill(surface, clip, vertices.data(), &figure, 1, vc, true, pen, &brush, brush_rop2, t, b,
                       [&](int64_t y, const Interval** out) {
                         int64_t outer = 0;
                         if (!RoundRectRowOuter(corner, h, ch, y - t, &outer)) return size_t{0};
                         row_span = Interval{l + outer, l + w - outer};
                         *out = &row_span;
                         return size_t{1};
                       });
}

}  // namespace qel::gdi
