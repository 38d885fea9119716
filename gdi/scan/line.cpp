// Cosmetic lines as the platform draws them: per-segment stepping, pen styles, background gaps, and the
// polyline / polygon-frame entry points. Works in 64/128-bit arithmetic so that any int32 end points
// are safe; only pixels inside a clip rectangle are ever visited.
#include "line.h"

#include <algorithm>
#include <iterator>

#include "qel_gdi_limits.h"

namespace qel::gdi {
namespace {

using Wide = __int128;

Wide CeilDiv(Wide num, Wide den) {  // den > 0
  Wide q = num / den;
  if (num % den != 0 && num > 0) ++q;
  return q;
}

int64_t FloorDiv(int64_t num, int64_t den) {  // den > 0
  int64_t q = num / den;
  if (num % den != 0 && num < 0) --q;
  return q;
}

// Minor-axis offset of pixel i: round(i * d / n) with exact halves going to the smaller coordinate.
// Wine probes: ties go towards -infinity on the minor axis in all eight octants, so a line and its
// reverse share every pixel but the ends.
int64_t MinorOffset(const SegmentGeometry& g, int64_t i) {
  const Wide n = g.steps;
  return static_cast<int64_t>(CeilDiv(Wide{2} * i * g.minor_delta - n, Wide{2} * n));
}

// Smallest i in [lo, hi) for which pred(i) holds, pred being false then true along i; hi if none.
template <class Pred>
int64_t FirstTrue(int64_t lo, int64_t hi, Pred pred) {
  while (lo < hi) {
    const int64_t mid = lo + (hi - lo) / 2;
    if (pred(mid)) hi = mid; else lo = mid + 1;
  }
  return lo;
}

// Standard styles in pixels, measured on Wine with one-pixel pens.
constexpr uint64_t kDash[] = {18, 6};
constexpr uint64_t kDot[] = {3, 3};
constexpr uint64_t kDashDot[] = {9, 6, 3, 6};
constexpr uint64_t kDashDotDot[] = {9, 3, 3, 3, 3, 3};
constexpr uint64_t kAlternate[] = {1, 1};

}  // namespace

bool DashPattern::Init(const CosmeticPen& pen) {
  run_count_ = 0;
  period_ = 0;
  null_ = false;
  const uint64_t* src = nullptr;
  size_t n = 0;
  switch (pen.style & PS_STYLE_MASK) {
    case PS_SOLID:
    case PS_INSIDEFRAME: return true;
    case PS_NULL: null_ = true; return true;
    case PS_DASH: src = kDash; n = std::size(kDash); break;
    case PS_DOT: src = kDot; n = std::size(kDot); break;
    case PS_DASHDOT: src = kDashDot; n = std::size(kDashDot); break;
    case PS_DASHDOTDOT: src = kDashDotDot; n = std::size(kDashDotDot); break;
    case PS_ALTERNATE: src = kAlternate; n = std::size(kAlternate); break;
    case PS_USERSTYLE: {
      if (pen.user_style == nullptr || pen.user_style_count == 0 ||
          pen.user_style_count > kMaxPenStyleEntries) {
        return false;
      }
      n = pen.user_style_count;
      // Odd lists repeat with on and off swapped (Wine: {1,2,3} draws 3 on 6 off 9 on 3 off 6 on 9 off).
      const size_t copies = (n % 2 == 1) ? 2 : 1;
      for (size_t c = 0; c < copies; ++c) {
        for (size_t i = 0; i < n; ++i) runs_[run_count_++] = uint64_t{pen.user_style[i]} * pen.user_style_unit;
      }
      break;
    }
    default: return false;
  }
  if (src != nullptr) {
    for (size_t i = 0; i < n; ++i) runs_[run_count_++] = src[i];
  }
  for (size_t i = 0; i < run_count_; ++i) period_ += runs_[i];
  // Zero-length entries take no pixels (Wine 8 asserts on them; nothing here may).
  if (period_ == 0) return false;
  return true;
}

DashPattern::Cursor::Cursor(const DashPattern& p, uint64_t position) : p_(p) {
  if (p.run_count_ == 0) {
    left_ = ~uint64_t{0};
    return;
  }
  uint64_t pos = position % p.period_;
  run_ = 0;
  while (pos >= p.runs_[run_]) {
    pos -= p.runs_[run_];
    ++run_;
  }
  left_ = p.runs_[run_] - pos;
}

void DashPattern::Cursor::Advance() {
  if (p_.run_count_ == 0) {
    left_ = ~uint64_t{0};
    return;
  }
  do {
    if (++run_ == p_.run_count_) run_ = 0;
  } while (p_.runs_[run_] == 0);
  left_ = p_.runs_[run_];
}

SegmentGeometry SegmentGeometry::Of(POINT a, POINT b) {
  SegmentGeometry g;
  const int64_t dx = int64_t{b.x} - a.x;
  const int64_t dy = int64_t{b.y} - a.y;
  const int64_t adx = dx < 0 ? -dx : dx;
  const int64_t ady = dy < 0 ? -dy : dy;
  g.start = a;
  // Exact diagonals need no minor rounding, so either axis may lead.
  g.x_major = adx >= ady;
  g.steps = g.x_major ? adx : ady;
  g.major_step = (g.x_major ? dx : dy) < 0 ? -1 : 1;
  g.minor_delta = g.x_major ? dy : dx;
  return g;
}

POINT SegmentGeometry::PixelAt(int64_t i) const {
  const int64_t major = (x_major ? start.x : start.y) + i * major_step;
  const int64_t minor = (x_major ? start.y : start.x) + MinorOffset(*this, i);
  POINT p;
  p.x = static_cast<LONG>(x_major ? major : minor);
  p.y = static_cast<LONG>(x_major ? minor : major);
  return p;
}

void DrawCosmeticSegment(const ClipBands& clip, const PixelPainter& painter, const DashPattern& dash,
                         bool opaque_gaps, POINT a, POINT b, uint64_t* position) {
  const SegmentGeometry g = SegmentGeometry::Of(a, b);
  const uint64_t pos0 = *position;
  // The last pixel belongs to the next segment: a segment of n steps paints n pixels.
  *position = pos0 + static_cast<uint64_t>(g.steps);
  if (g.steps == 0 || clip.empty()) return;

  const int64_t start_major = g.x_major ? a.x : a.y;
  const int64_t start_minor = g.x_major ? a.y : a.x;
  const int64_t n = g.steps;
  const int64_t y_lo = std::min<int64_t>(a.y, b.y);
  const int64_t y_hi = std::max<int64_t>(a.y, b.y);
  const RECT& bounds = clip.bounds();
  if (y_hi < bounds.top || y_lo >= bounds.bottom) return;
  const int64_t two_n = 2 * n;
  // Minor offset increments by step_q or step_q + 1 per pixel; see MinorOffset for the start.
  const int64_t step_q = FloorDiv(2 * g.minor_delta, two_n);
  const int64_t step_r = 2 * g.minor_delta - step_q * two_n;

  size_t first = clip.FirstBelow(static_cast<int32_t>(std::max<int64_t>(y_lo, bounds.top)));
  for (size_t ri = first; ri < clip.count(); ++ri) {
    const RECT r = clip.Rect(ri);
    if (r.top > y_hi) break;
    if (r.left >= r.right || r.top >= r.bottom) continue;
    const int64_t maj_lo = g.x_major ? r.left : r.top;
    const int64_t maj_hi = g.x_major ? r.right : r.bottom;
    const int64_t min_lo = g.x_major ? r.top : r.left;
    const int64_t min_hi = g.x_major ? r.bottom : r.right;
    int64_t i0, i1;
    if (g.major_step > 0) {
      i0 = maj_lo - start_major;
      i1 = maj_hi - start_major;
    } else {
      i0 = start_major - maj_hi + 1;
      i1 = start_major - maj_lo + 1;
    }
    i0 = std::max<int64_t>(i0, 0);
    i1 = std::min<int64_t>(i1, n);
    if (i0 >= i1) continue;
    auto minor_at = [&](int64_t i) { return start_minor + MinorOffset(g, i); };
    int64_t j0, j1;
    if (g.minor_delta >= 0) {
      j0 = FirstTrue(i0, i1, [&](int64_t i) { return minor_at(i) >= min_lo; });
      j1 = FirstTrue(j0, i1, [&](int64_t i) { return minor_at(i) >= min_hi; });
    } else {
      j0 = FirstTrue(i0, i1, [&](int64_t i) { return minor_at(i) < min_hi; });
      j1 = FirstTrue(j0, i1, [&](int64_t i) { return minor_at(i) < min_lo; });
    }
    if (j0 >= j1) continue;

    // Incremental walk: q = ceil(num / 2n) with num = 2*i*d - n, rem = q*2n - num in [0, 2n).
    const Wide num0 = Wide{2} * j0 * g.minor_delta - n;
    int64_t q = static_cast<int64_t>(CeilDiv(num0, two_n));
    int64_t rem = static_cast<int64_t>(Wide{q} * two_n - num0);
    int64_t major = start_major + j0 * g.major_step;
    DashPattern::Cursor cursor(dash, pos0 + static_cast<uint64_t>(j0));
    for (int64_t i = j0; i < j1; ++i) {
      const bool on = cursor.on();
      if (on || opaque_gaps) {
        const int64_t minor = start_minor + q;
        const int32_t x = static_cast<int32_t>(g.x_major ? major : minor);
        const int32_t y = static_cast<int32_t>(g.x_major ? minor : major);
        painter.Plot(x, y, !on);
      }
      cursor.Next();
      major += g.major_step;
      q += step_q;
      rem -= step_r;
      if (rem < 0) {
        rem += two_n;
        ++q;
      }
    }
  }
}

namespace {

RasterFail CheckPen(const CosmeticPen& pen, DashPattern* dash) {
  if (!IsValidRop2(pen.rop2)) return RasterFail::kBadArgument;
  if (!dash->Init(pen)) return RasterFail::kBadArgument;
  return RasterFail::kNone;
}

}  // namespace

RasterFail CosmeticPolyline(const DibSurface& surface, const ClipRects& clip, const POINT* points,
                            size_t count, const CosmeticPen& pen, DashState* dash) {
  if (count == 0) return RasterFail::kNone;
  if (points == nullptr) return RasterFail::kBadArgument;
  if (count > kMaxPointsPerCall) return RasterFail::kTooManyPoints;
  DashPattern pattern;
  if (const RasterFail f = CheckPen(pen, &pattern); f != RasterFail::kNone) return f;
  if (pattern.null()) return RasterFail::kNone;
  const ClipBands bands(surface, clip);
  const PixelPainter painter(surface, pen.pixel, pen.bk_pixel, pen.rop2, pen.ink);
  const bool opaque = pen.bk_mode == OPAQUE && !pattern.solid();
  uint64_t position = dash ? dash->position : 0;
  for (size_t i = 1; i < count; ++i) {
    DrawCosmeticSegment(bands, painter, pattern, opaque, points[i - 1], points[i], &position);
  }
  if (dash != nullptr) {
    dash->position = pattern.solid() ? 0 : static_cast<uint32_t>(position % pattern.period());
  }
  return RasterFail::kNone;
}

RasterFail FramePolygon(const DibSurface& surface, const ClipRects& clip, const POINT* points,
                        const INT* counts, size_t polygon_count, const CosmeticPen& pen,
                        DashState* dash) {
  if (polygon_count == 0) return RasterFail::kNone;
  if (points == nullptr || counts == nullptr) return RasterFail::kBadArgument;
  if (polygon_count > kMaxFiguresPerCall) return RasterFail::kTooManyPoints;
  size_t total = 0;
  for (size_t k = 0; k < polygon_count; ++k) {
    if (counts[k] < 0) return RasterFail::kBadArgument;
    total += static_cast<size_t>(counts[k]);
    if (total > kMaxPointsPerCall) return RasterFail::kTooManyPoints;
  }
  DashPattern pattern;
  if (const RasterFail f = CheckPen(pen, &pattern); f != RasterFail::kNone) return f;
  if (pattern.null()) return RasterFail::kNone;
  const ClipBands bands(surface, clip);
  const PixelPainter painter(surface, pen.pixel, pen.bk_pixel, pen.rop2, pen.ink);
  const bool opaque = pen.bk_mode == OPAQUE && !pattern.solid();
  const uint64_t start = dash ? dash->position : 0;
  uint64_t position = start;
  const POINT* figure = points;
  for (size_t k = 0; k < polygon_count; ++k) {
    const size_t n = static_cast<size_t>(counts[k]);
    // Each figure restarts the style (Wine: PolyPolygon's second outline starts with a dash).
    position = start;
    for (size_t i = 0; i < n; ++i) {
      DrawCosmeticSegment(bands, painter, pattern, opaque, figure[i], figure[(i + 1) % n], &position);
    }
    figure += n;
  }
  if (dash != nullptr) {
    dash->position = pattern.solid() ? 0 : static_cast<uint32_t>(position % pattern.period());
  }
  return RasterFail::kNone;
}

}  // namespace qel::gdi
