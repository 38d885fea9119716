// Ellipse outlines and interiors with the platform's pixel ownership: the frame stepping, the thin-box
// rule and which rows the brush owns. Only the rows inside the clip are kept; never throws.
#include "ellipse.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <new>

#include "dib_format.h"
#include "line.h"
#include "raster.h"
#include "span.h"

namespace qel::gdi {
namespace {

using Wide = __int128;
}  // namespace

EllipseOutline::~EllipseOutline() {
  delete[] rows_;
  delete[] frame_;
}

void EllipseOutline::Record(int64_t lower_row, int64_t x) {
  if (lower_row < lo_ || lower_row >= hi_) return;
  EllipseRow& r = rows_[lower_row - lo_];
  if (!r.present) {
    r.present = true;
    r.outer = x;
  }
  r.inner = x;
}

void EllipseOutline::Keep(int64_t k, int64_t x, int64_t y) {
  const int64_t mx = w_ - 1 - x, my = h_ - 1 - y;
  const bool x_in = (x >= visible_.left && x < visible_.right) || (mx >= visible_.left && mx < visible_.right);
  const bool y_in = (y >= visible_.top && y < visible_.bottom) || (my >= visible_.top && my < visible_.bottom);
  if (!x_in || !y_in || frame_count_ == frame_capacity_) return;
  frame_[frame_count_++] = EllipseStep{k, x, y};
}

bool EllipseOutline::Compute(int64_t w, int64_t h, const RECT& visible, bool with_frame, int64_t step_limit) {
  delete[] rows_;
  delete[] frame_;
  rows_ = nullptr;
  frame_ = nullptr;
  frame_count_ = frame_capacity_ = 0;
  w_ = w;
  h_ = h;
  lo_ = hi_ = 0;
  steps_ = 0;
  apex_shared_ = false;
  stepped_ = true;
  visible_ = RECT{std::max<LONG>(visible.left, 0), std::max<LONG>(visible.top, 0),
                  static_cast<LONG>(std::min<int64_t>(visible.right, w)),
                  static_cast<LONG>(std::min<int64_t>(visible.bottom, h))};
  const int64_t y_from = visible_.top, y_to = visible_.bottom;
  if (w < 3 || h < 3 || y_from >= y_to || visible_.left >= visible_.right) return true;
  // Rows are symmetric about the centre; keep the lower-half index max(y, h - 1 - y) of each.
  auto lower = [h](int64_t y) { return std::max(y, h - 1 - y); };
  const int64_t centre = (h - 1) / 2;
  int64_t lo = std::min(lower(y_from), lower(y_to - 1));
  for (int64_t c : {centre, centre + 1}) {
    if (c >= y_from && c < y_to) lo = std::min(lo, lower(c));
  }
  const int64_t hi = std::max(lower(y_from), lower(y_to - 1)) + 1;
  lo_ = lo;
  hi_ = hi;
  if (w + h > step_limit) {
    // Far beyond any visible detail: rows come straight from the curve when asked for (CurveRow), so
    // the cost is per row painted, not per row of the box.
    stepped_ = false;
    return true;
  }
  rows_ = new (std::nothrow) EllipseRow[static_cast<size_t>(hi - lo)];
  if (rows_ == nullptr) return false;

  // A monotone walk has at most width + height pixels inside a rectangle, once per mirror.
  const int64_t vis_w = visible_.right - visible_.left, vis_h = visible_.bottom - visible_.top;
  if (with_frame) {
    frame_capacity_ = static_cast<size_t>(std::min<int64_t>(4 * (vis_w + vis_h), 4 * (w + h)) + 8);
    frame_ = new (std::nothrow) EllipseStep[frame_capacity_];
    if (frame_ == nullptr) {
      frame_capacity_ = 0;
      return false;
    }
  }

  // Wine's frame matches, pixel for pixel on every box from 3x3 to 33x33 (and its dash phase on 46
  // more), the error-stepping walk below on the inclusive box [0, w-1] x [0, h-1]: start at the
  // middle row(s), step y outwards and x inwards by the sign of the doubled error, stop when the two
  // sides cross. It has no tip fix-up, so narrow ellipses end short of the box (3x8 spans rows 1..6).
  const Wide a = w - 1, b = h - 1;
  const Wide b_odd = b & 1;
  Wide dx = 4 * (1 - a) * b * b;
  Wide dy = 4 * (b_odd + 1) * a * a;
  Wide err = dx + dy + b_odd * a * a;
  const Wide a8 = 8 * a * a, b8 = 8 * b * b;
  int64_t x0 = 0, x1 = w - 1;
  int64_t y0 = static_cast<int64_t>((b + 1) / 2);
  const int64_t max_steps = w + h + 4;
  int64_t k = 0;
  for (; k < max_steps && x0 <= x1; ++k) {
    Record(y0, x0);
    Keep(k, x0, y0);
    apex_shared_ = x0 == x1;
    const Wide e2 = 2 * err;
    bool stepped = false;
    if (e2 <= dy) {
      ++y0;
      dy += a8;
      err += dy;
      stepped = true;
    }
    if (e2 >= dx || !stepped) {
      ++x0;
      --x1;
      dx += b8;
      err += dx;
    }
  }
  steps_ = k;
  return true;
}

EllipseRow EllipseOutline::Row(int64_t y) const {
  if (y < 0 || y >= h_) return EllipseRow{};
  const int64_t ly = std::max(y, h_ - 1 - y);
  if (ly < lo_ || ly >= hi_) return EllipseRow{};
  return stepped_ ? rows_[ly - lo_] : CurveRow(ly);
}

// The pixel nearest the curve opens each row, and a run reaches towards the apex until it meets the
// next row's first pixel.
EllipseRow EllipseOutline::CurveRow(int64_t lower_row) const {
  const double a = static_cast<double>(w_ - 1) / 2, b = static_cast<double>(h_ - 1) / 2;
  auto outer_at = [&](int64_t y) {
    const double dy = (static_cast<double>(y) - b) / b;
    const double t = std::max(0.0, 1.0 - dy * dy);
    return static_cast<int64_t>(std::floor(a - a * std::sqrt(t) + 0.5));
  };
  EllipseRow r;
  r.present = true;
  r.outer = outer_at(lower_row);
  const int64_t next_outer = lower_row + 1 < h_ ? outer_at(lower_row + 1) : (w_ - 1) / 2 + 1;
  r.inner = std::max(r.outer, next_outer - 1);
  return r;
}

namespace {

struct Box {
  int64_t l, t, r, b;
};

Box Normalise(const RECT& rect) {
  return Box{std::min<int64_t>(rect.left, rect.right), std::min<int64_t>(rect.top, rect.bottom),
             std::max<int64_t>(rect.left, rect.right), std::max<int64_t>(rect.top, rect.bottom)};
}

int32_t Clamp32(int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

// Which parts EllipseDevice paints.
enum Parts : uint8_t { kFill = 1, kFrame = 2 };

RasterFail PaintEllipse(const DibSurface& surface, const ClipRects& clip, const RECT& rect,
                        const CosmeticPen* pen, const BrushFill& brush, int brush_rop2, uint8_t parts) {
  const bool framed = pen != nullptr && (pen->style & PS_STYLE_MASK) != PS_NULL;
  if (framed && !IsValidRop2(pen->rop2)) return RasterFail::kBadArgument;
  if ((parts & kFill) && !IsValidRop2(brush_rop2)) return RasterFail::kBadArgument;
  const Box box = Normalise(rect);
  const int64_t w = box.r - box.l, h = box.b - box.t;
  if (w == 0 || h == 0) return RasterFail::kNone;
  if (w <= 2 || h <= 2) {
    // Boxes two pixels thin or less are drawn as Rectangle draws them (Wine: 2x6 frames a full 2x6
    // block, 1x1 paints nothing, and without a pen 2x2 fills only its top-left pixel).
    const BrushFill none{BrushFill::Kind::kNull, 0, nullptr, nullptr, 0, 0, 0, 0};
    const CosmeticPen* frame_pen = (parts & kFrame) ? pen : nullptr;
    if (!(parts & kFill) && frame_pen == nullptr) return RasterFail::kNone;
    return RectangleDevice(surface, clip, rect, frame_pen, (parts & kFill) ? brush : none,
                           IsValidRop2(brush_rop2) ? brush_rop2 : R2_COPYPEN);
  }

  const ClipBands bands(surface, clip);
  if (bands.empty()) return RasterFail::kNone;
  const RECT& vb = bands.bounds();
  const RECT visible{Clamp32(vb.left - box.l), Clamp32(vb.top - box.t), Clamp32(vb.right - box.l),
                     Clamp32(vb.bottom - box.t)};
  const int64_t y_begin = std::max<int64_t>(box.t, vb.top), y_end = std::min<int64_t>(box.b, vb.bottom);
  if (y_begin >= y_end) return RasterFail::kNone;
  EllipseOutline outline;
  if (!outline.Compute(w, h, visible, true, kMaxSteppedVisibleExtent)) return RasterFail::kNoMemory;

  if (parts & kFill) {
    SpanPainter fill(surface, bands, brush, brush_rop2);
    if (fill.active()) {
      for (int64_t y = y_begin; y < y_end; ++y) {
        const EllipseRow row = outline.Row(y - box.t);
        if (!row.present) continue;
        // The brush owns the frame's pixels too, pen or not, and the frame is painted over it
        // (Wine: under R2_XORPEN pen and brush bits both land on every frame pixel).
        fill.Span(static_cast<int32_t>(y), Clamp32(box.l + row.outer), Clamp32(box.l + w - row.outer));
      }
    }
  }
  if (!(parts & kFrame) || !framed) return RasterFail::kNone;
  DashPattern dash;
  if (!dash.Init(*pen)) return RasterFail::kBadArgument;
  if (!outline.stepped()) {
    // Too large to step: solid runs per row, style ignored.
    const BrushFill ink{BrushFill::Kind::kSolid, pen->pixel, nullptr, nullptr, 0, 0, 0, 0};
    SpanPainter frame(surface, bands, ink, pen->rop2);
    for (int64_t y = y_begin; y < y_end && frame.active(); ++y) {
      const EllipseRow row = outline.Row(y - box.t);
      if (!row.present) continue;
      const int32_t yy = static_cast<int32_t>(y);
      if (row.inner + 1 >= w - 1 - row.inner) {
        frame.Span(yy, Clamp32(box.l + row.outer), Clamp32(box.l + w - row.outer));
      } else {
        frame.Span(yy, Clamp32(box.l + row.outer), Clamp32(box.l + row.inner + 1));
        frame.Span(yy, Clamp32(box.l + w - 1 - row.inner), Clamp32(box.l + w - row.outer));
      }
    }
    return RasterFail::kNone;
  }

  // Walk the closed figure in drawing order (see EllipseOutline), so that dashes, background gaps and
  // pixels the figure visits twice come out as the platform's.
  const PixelPainter painter(surface, pen->pixel, pen->bk_pixel, pen->rop2, pen->ink);
  const bool opaque_gaps = pen->bk_mode == OPAQUE && !dash.solid();
  const int64_t n = outline.quadrant_steps();
  const EllipseStep* steps = outline.frame_steps();
  const size_t count = outline.frame_step_count();
  // Vertex j is dropped when vertex j + 1 is the same pixel: the ends of arcs 0 and 2 when the sides
  // share their apex pixel, the ends of arcs 1 and 3 when the quadrants share the middle row.
  const bool apex = outline.apex_shared(), middle = outline.odd_height();
  for (int arc = 0; arc < 4; ++arc) {
    const bool reversed = (arc & 1) != 0;
    const bool mirror_x = arc == 0 || arc == 3;
    const bool mirror_y = arc == 0 || arc == 1;
    for (size_t m = 0; m < count; ++m) {
      const EllipseStep& st = steps[reversed ? count - 1 - m : m];
      const int64_t in_arc = reversed ? n - 1 - st.k : st.k;
      if (in_arc == n - 1 && (reversed ? middle : apex)) continue;
      // Dash position: vertices before this one, less the dropped ones among them.
      int64_t pos = arc * n + in_arc;
      if (apex) pos -= (arc >= 1) + (arc >= 3);
      if (middle) pos -= (arc >= 2);
      const int64_t px = box.l + (mirror_x ? w - 1 - st.x : st.x);
      const int64_t py = box.t + (mirror_y ? h - 1 - st.y : st.y);
      if (px < vb.left || px >= vb.right || py < vb.top || py >= vb.bottom) continue;
      const bool on = dash.solid() || DashPattern::Cursor(dash, static_cast<uint64_t>(pos)).on();
      if (!on && !opaque_gaps) continue;
      const int32_t x = static_cast<int32_t>(px), y = static_cast<int32_t>(py);
      for (size_t i = bands.FirstBelow(y); i < bands.count(); ++i) {
        const RECT r = bands.Rect(i);
        if (r.top > y) break;
        if (x >= r.left && x < r.right && y >= r.top && y < r.bottom) {
          painter.Plot(x, y, !on);
          break;
        }
      }
    }
  }
  return RasterFail::kNone;
}

}  // namespace

bool RoundRectRowOuter(const EllipseOutline& corner, int64_t h, int64_t corner_h, int64_t ry, int64_t* outer) {
  const int64_t upper_rows = (corner_h + 1) / 2, lower_start = h - corner_h / 2;
  *outer = 0;
  if (ry >= upper_rows && ry < lower_start) return true;
  const EllipseRow row = corner.Row(ry < upper_rows ? ry : ry - (h - corner_h));
  if (!row.present) return false;
  *outer = row.outer;
  return true;
}

size_t RoundRectVertices(const EllipseOutline& corner, int64_t w, int64_t h, int64_t corner_w, int64_t corner_h,
                         POINT* out, size_t capacity, int64_t origin_x, int64_t origin_y) {
  const int64_t shift_x = w - corner_w, shift_y = h - corner_h;
  const EllipseStep* steps = corner.frame_steps();
  const size_t count = corner.frame_step_count();
  size_t n = 0;
  for (int arc = 0; arc < 4; ++arc) {
    const bool reversed = (arc & 1) != 0;
    const bool right = arc == 0 || arc == 3, upper = arc == 0 || arc == 1;
    for (size_t m = 0; m < count; ++m) {
      const EllipseStep& st = steps[reversed ? count - 1 - m : m];
      const int64_t x = right ? shift_x + corner_w - 1 - st.x : st.x;
      const int64_t y = upper ? corner_h - 1 - st.y : shift_y + st.y;
      const POINT v{static_cast<LONG>(origin_x + x), static_cast<LONG>(origin_y + y)};
      if (n > 0 && out[n - 1].x == v.x && out[n - 1].y == v.y) continue;
      if (n == capacity) return 0;
      out[n++] = v;
    }
  }
  while (n > 1 && out[n - 1].x == out[0].x && out[n - 1].y == out[0].y) --n;
  return n;
}

RasterFail RoundRectDevice(const DibSurface& surface, const ClipRects& clip, const RECT& rect, int32_t corner_width,
                           int32_t corner_height, const CosmeticPen* pen, const BrushFill& brush, int brush_rop2) {
  if (!IsValidRop2(brush_rop2)) return RasterFail::kBadArgument;
  const bool framed = pen != nullptr && (pen->style & PS_STYLE_MASK) != PS_NULL;
  if (framed && !IsValidRop2(pen->rop2)) return RasterFail::kBadArgument;
  const Box box = Normalise(rect);
  const int64_t w = box.r - box.l, h = box.b - box.t;
  // The corner ellipse never exceeds the box (Wine: 49 random RoundRects match with the corner
  // clamped to it); corners thinner than 3 pixels leave a plain Rectangle.
  const int64_t cw = std::min<int64_t>(std::abs(int64_t{corner_width}), w);
  const int64_t ch = std::min<int64_t>(std::abs(int64_t{corner_height}), h);
  if (cw < 3 || ch < 3) return RectangleDevice(surface, clip, rect, pen, brush, brush_rop2);
  if (cw + ch > kMaxRoundCornerExtent) return RasterFail::kTooManyPoints;
  EllipseOutline corner;
  if (!corner.Compute(cw, ch, RECT{0, 0, static_cast<LONG>(cw), static_cast<LONG>(ch)})) return RasterFail::kNoMemory;
  const ClipBands bands(surface, clip);
  if (bands.empty()) return RasterFail::kNone;
  {
    // The brush owns each row from the frame's first pixel to its last (frame included), as Ellipse.
    SpanPainter fill(surface, bands, brush, brush_rop2);
    const RECT& vb = bands.bounds();
    for (int64_t y = std::max<int64_t>(box.t, vb.top); fill.active() && y < std::min<int64_t>(box.b, vb.bottom); ++y) {
      int64_t outer = 0;
      if (!RoundRectRowOuter(corner, h, ch, y - box.t, &outer)) continue;
      fill.Span(static_cast<int32_t>(y), Clamp32(box.l + outer), Clamp32(box.l + w - outer));
    }
  }
  if (!framed) return RasterFail::kNone;
  const size_t capacity = static_cast<size_t>(4 * corner.quadrant_steps()) + 1;
  POINT* vertices = new (std::nothrow) POINT[capacity];
  if (vertices == nullptr) return RasterFail::kNoMemory;
  const size_t n = RoundRectVertices(corner, w, h, cw, ch, vertices, capacity, box.l, box.t);
  // One closed figure through the corner arcs; the straight sides are its segments between arcs.
  const INT count = static_cast<INT>(n);
  const RasterFail f = n ? FramePolygon(surface, clip, vertices, &count, 1, *pen, nullptr) : RasterFail::kNone;
  delete[] vertices;
  return f;
}

namespace {

// Angles of frame vertices and rays, compared exactly in half pixels. Wine measures each vertex from
// the centre of its own quadrant: boxes of even width (height) put the right and left (lower and
// upper) halves' centres half a pixel either side of the box's middle, so that mirrored vertices sit
// at mirrored angles; rays start from the integer centre of the box. 1000 random arcs and 14400 swept
// rays match this vertex for vertex, ties included: a ray through a vertex starts there in the upper
// half of the turn and one vertex later in the lower half.
struct HalfVector {
  int64_t x, y;
};

int TurnHalf(const HalfVector& v) { return v.y > 0 || (v.y == 0 && v.x > 0) ? 0 : 1; }

// Negative when a comes before b going round from angle 0, zero when they point the same way.
int CompareAngles(const HalfVector& a, const HalfVector& b) {
  const int ha = TurnHalf(a), hb = TurnHalf(b);
  if (ha != hb) return ha < hb ? -1 : 1;
  const Wide cross = Wide{a.x} * b.y - Wide{a.y} * b.x;
  return cross > 0 ? -1 : cross < 0 ? 1 : 0;
}

HalfVector VertexVector(const Box& box, POINT v, bool clockwise) {
  const int64_t w = box.r - box.l, h = box.b - box.t;
  const int64_t mid_x = box.l + box.r - 1, mid_y = box.t + box.b - 1;
  const int64_t x2 = 2 * int64_t{v.x}, y2 = 2 * int64_t{v.y};
  const int64_t cx = x2 > mid_x ? mid_x + (1 - (w & 1)) : x2 < mid_x ? mid_x - (1 - (w & 1)) : mid_x;
  const int64_t cy = y2 < mid_y ? mid_y - (1 - (h & 1)) : y2 > mid_y ? mid_y + (1 - (h & 1)) : mid_y;
  return HalfVector{x2 - cx, clockwise ? y2 - cy : cy - y2};
}

size_t FirstAtOrPast(const Box& box, const POINT* loop, size_t n, POINT ray_point, bool clockwise, bool end_ray,
                     bool* at_zero = nullptr, bool* wrapped = nullptr) {
  const int64_t cx = (box.l + box.r) >> 1, cy = (box.t + box.b) >> 1;
  HalfVector ray{2 * (ray_point.x - cx), 2 * (clockwise ? ray_point.y - cy : cy - ray_point.y)};
  if (ray.x == 0 && ray.y == 0) ray.x = 1;
  if (at_zero != nullptr) *at_zero = ray.y == 0 && ray.x > 0;
  // An end ray along angle 0 meets the middle-row vertex the walk begins on (odd heights) at the
  // end of the turn.
  const bool odd_height = ((box.b - box.t) & 1) != 0;
  const bool past_only = ray.y < 0 || (end_ray && odd_height && ray.y == 0 && ray.x > 0);
  HalfVector previous{0, 0};
  for (size_t i = 0; i < n; ++i) {
    const HalfVector v = VertexVector(box, loop[i], clockwise);
    // The walk starts near angle 0; once it wraps past a full turn every ray has been passed.
    if (i > 0 && CompareAngles(v, previous) < 0) {
      if (wrapped != nullptr) *wrapped = true;
      return i;
    }
    const int c = CompareAngles(v, ray);
    if (c > 0 || (c == 0 && !past_only)) return i;
    previous = v;
  }
  if (wrapped != nullptr) *wrapped = true;
  return 0;
}

// The part of rect's Ellipse frame an Arc, Chord or Pie draws, as a run of frame vertices, plus a
// Pie's apex. Empty run (count 0) when nothing is drawn.
class ArcRun {
 public:
  ~ArcRun() { delete[] run_; }
  RasterFail Compute(const RECT& rect, POINT start, POINT end, bool clockwise) {
    const Box box = Normalise(rect);
    const int64_t w = box.r - box.l, h = box.b - box.t;
    if (w < 3 || h < 3) return RasterFail::kNone;
    if (w + h > kMaxRoundCornerExtent) return RasterFail::kTooManyPoints;
    EllipseOutline outline;
    if (!outline.Compute(w, h, RECT{0, 0, static_cast<LONG>(w), static_cast<LONG>(h)})) return RasterFail::kNoMemory;
    const size_t capacity = static_cast<size_t>(4 * outline.quadrant_steps()) + 1;
    POINT* loop = new (std::nothrow) POINT[capacity + 1];
    if (loop == nullptr) return RasterFail::kNoMemory;
    const size_t n = RoundRectVertices(outline, w, h, w, h, loop, capacity, box.l, box.t);
    // A Pie's apex is the centre of the box as given, halves dropped (Wine: 5,5,25,21 -> 15,13).
    apex_ = POINT{static_cast<LONG>((box.l + box.r) >> 1), static_cast<LONG>((box.t + box.b) >> 1)};
    RasterFail result = RasterFail::kNone;
    if (n > 1) {
      // Wine draws an arc as a run of Ellipse's own frame (1000 random arcs: every pixel lies on it),
      // from the first frame vertex at or past the start ray to two before the first one at or past
      // the end ray. A clockwise arc is the same rule on the mirrored turn: the frame walked backwards
      // and every angle measured the other way round.
      if (clockwise) {
        std::reverse(loop, loop + n);
        // The mirrored turn begins on the middle-row vertex at angle 0 too (odd heights), which the
        // reversal moved to the end.
        const HalfVector last = VertexVector(box, loop[n - 1], true);
        if ((h & 1) != 0 && last.y == 0 && last.x > 0) std::rotate(loop, loop + n - 1, loop + n);
      }
      bool start_at_zero = false, end_at_zero = false;
      const size_t s = FirstAtOrPast(box, loop, n, start, clockwise, false, &start_at_zero, &start_wrapped_);
      const size_t e = FirstAtOrPast(box, loop, n, end, clockwise, true, &end_at_zero);
      // Rays that select the same vertex leave out only the last frame pixel; neighbouring ones give
      // nothing.
      first_ = loop[s];
      has_first_ = true;
      const size_t steps = (e + n - s) % n;
      // Both rays along angle 0, through the middle-row vertex the walk begins on (odd heights),
      // close the whole frame; any other pair selecting one vertex, one point for both included,
      // leaves out the vertex before the start (Wine: 12600 arcs on 5x5 to 14x13 boxes, rays through
      // and beside the middle rows and columns, both directions).
      const bool closes = start_at_zero && end_at_zero && (h & 1) != 0;
      const size_t painted = closes ? n : steps > 1 ? steps - 1 : steps == 1 ? 0 : n - 1;
      if (painted > 0) {
        run_ = new (std::nothrow) POINT[painted + 2];
        if (run_ == nullptr) {
          result = RasterFail::kNoMemory;
        } else {
          for (size_t k = 0; k <= painted; ++k) run_[k] = loop[(s + k) % n];
          count_ = painted + 1;
        }
      }
    }
    delete[] loop;
    return result;
  }
  // Room for one more vertex after the run (a Pie's centre).
  POINT* run() { return run_; }
  size_t count() const { return count_; }
  POINT apex() const { return apex_; }
  // The frame vertex at or past the start ray, even when the run paints nothing.
  bool has_first() const { return has_first_; }
  // The start ray lies past the last vertex of the turn, so the run starts over at the first.
  bool start_wrapped() const { return start_wrapped_; }
  POINT first() const { return first_; }

 private:
  POINT* run_ = nullptr;
  size_t count_ = 0;
  POINT apex_{0, 0};
  POINT first_{0, 0};
  bool has_first_ = false;
  bool start_wrapped_ = false;
};

}  // namespace

RasterFail ArcDevice(const DibSurface& surface, const ClipRects& clip, const RECT& rect, POINT start, POINT end,
                     bool clockwise, const CosmeticPen& pen) {
  if (!IsValidRop2(pen.rop2)) return RasterFail::kBadArgument;
  ArcRun arc;
  if (const RasterFail f = arc.Compute(rect, start, end, clockwise); f != RasterFail::kNone) return f;
  if (arc.count() == 0) return RasterFail::kNone;
  return CosmeticPolyline(surface, clip, arc.run(), arc.count(), pen, nullptr);
}

RasterFail ArcWideDevice(const DibSurface& surface, const ClipRects& clip, const RECT& rect, POINT start, POINT end,
                         bool clockwise, const WidePen& pen) {
  ArcRun arc;
  if (const RasterFail f = arc.Compute(rect, start, end, clockwise); f != RasterFail::kNone) return f;
  if (arc.count() == 0) {
    // Rays on neighbouring vertices still leave the pen's dot on the first one (Wine).
    if (!arc.has_first()) return RasterFail::kNone;
    const POINT dot[2] = {arc.first(), arc.first()};
    return WidePolyline(surface, clip, dot, 2, false, pen);
  }
  // The wide pen runs through the whole run, its last vertex included (a cosmetic Arc leaves it out).
  return WidePolyline(surface, clip, arc.run(), arc.count(), false, pen);
}

RasterFail ArcToDevice(const DibSurface& surface, const ClipRects& clip, const RECT& rect, POINT start, POINT end,
                       bool clockwise, POINT from, const CosmeticPen* thin, const WidePen* wide) {
  if (thin != nullptr && !IsValidRop2(thin->rop2)) return RasterFail::kBadArgument;
  ArcRun arc;
  if (const RasterFail f = arc.Compute(rect, start, end, clockwise); f != RasterFail::kNone) return f;
  if (!arc.has_first()) return RasterFail::kNone;
  // An arc that paints nothing still ends the line on its first vertex (Wine, wide pens).
  const size_t n = std::max<size_t>(arc.count(), 1) + 1;
  POINT* figure = new (std::nothrow) POINT[n];
  if (figure == nullptr) return RasterFail::kNoMemory;
  figure[0] = from;
  if (arc.count() == 0) figure[1] = arc.first();
  for (size_t i = 1; i <= arc.count(); ++i) figure[i] = arc.run()[i - 1];
  const RasterFail f = wide != nullptr ? WidePolyline(surface, clip, figure, n, false, *wide)
                       : thin != nullptr ? CosmeticPolyline(surface, clip, figure, n, *thin, nullptr)
                                         : RasterFail::kNone;
  delete[] figure;
  return f;
}

RasterFail ChordPieWideDevice(const DibSurface& surface, const ClipRects& clip, const RECT& rect, POINT start,
                              POINT end, bool clockwise, bool pie, const WidePen& pen, const BrushFill& brush,
                              int brush_rop2) {
  const Box box = Normalise(rect);
  // Boxes too thin for a frame walk still get the pen's stroke round them (Wine paints a blob where a
  // wide PS_INSIDEFRAME Pie shrinks below three pixels; Ellipse's is close, not exact).
  if (box.r - box.l < 3 || box.b - box.t < 3) return EllipseWideDevice(surface, clip, rect, pen, brush, brush_rop2);
  ArcRun arc;
  if (const RasterFail f = arc.Compute(rect, start, end, clockwise); f != RasterFail::kNone) return f;
  if (arc.count() == 0) {
    // Rays on neighbouring vertices still stroke the figure through the first one (Wine: a wide Pie
    // leaves the pen's blob from that vertex to the centre, a Chord its dot), except a Chord whose
    // start ray lies past every vertex of the turn.
    if (!arc.has_first() || (!pie && arc.start_wrapped())) return RasterFail::kNone;
    const POINT figure[2] = {arc.first(), pie ? arc.apex() : arc.first()};
    const INT count = 2;
    return PolygonWideDevice(surface, clip, figure, &count, 1, ALTERNATE, pen, brush, brush_rop2);
  }
  size_t n = arc.count();
  POINT* figure = arc.run();
  if (pie) figure[n++] = arc.apex();
  // As Polygon with a wide pen: the figure stroked closed, the brush inside it less the stroke.
  const INT count = static_cast<INT>(n);
  return PolygonWideDevice(surface, clip, figure, &count, 1, ALTERNATE, pen, brush, brush_rop2);
}

RasterFail ChordPieDevice(const DibSurface& surface, const ClipRects& clip, const RECT& rect, POINT start, POINT end,
                          bool clockwise, bool pie, const CosmeticPen* pen, const BrushFill& brush, int brush_rop2) {
  if (!IsValidRop2(brush_rop2)) return RasterFail::kBadArgument;
  const bool framed = pen != nullptr && (pen->style & PS_STYLE_MASK) != PS_NULL;
  if (framed && !IsValidRop2(pen->rop2)) return RasterFail::kBadArgument;
  ArcRun arc;
  if (const RasterFail f = arc.Compute(rect, start, end, clockwise); f != RasterFail::kNone) return f;
  if (arc.count() == 0) {
    // Rays on neighbouring vertices leave a Pie its ray from the first one to the centre, framed as
    // a closed figure of those two points (Wine, 5x5 to 14x13 boxes); a Chord draws nothing.
    if (!pie || !framed || !arc.has_first()) return RasterFail::kNone;
    const POINT ray[2] = {arc.first(), arc.apex()};
    const INT two = 2;
    return FramePolygon(surface, clip, ray, &two, 1, *pen, nullptr);
  }
  size_t n = arc.count();
  POINT* figure = arc.run();
  if (pie) {
    figure[n++] = arc.apex();
  }
  const INT count = static_cast<INT>(n);
  // Wine: the brush is the polygon through the figure's vertices (its right and bottom edges left
  // out), and the frame is drawn over it as one closed figure; under XOR the arc pixels carry both.
  // The figure closes on the last vertex Arc would reach, painted here: 60 random pies match Wine
  // exactly in 41 frames and 44 fills, the rest one vertex off at an end or one row off on a ray.
  if (const RasterFail f = FillPolygon(surface, clip, figure, &count, 1, ALTERNATE, brush, brush_rop2);
      f != RasterFail::kNone) {
    return f;
  }
  if (!framed) return RasterFail::kNone;
  return FramePolygon(surface, clip, figure, &count, 1, *pen, nullptr);
}

RasterFail EllipseDevice(const DibSurface& surface, const ClipRects& clip, const RECT& rect,
                         const CosmeticPen* pen, const BrushFill& brush, int brush_rop2, RectBrushReach reach) {
  const Box box = Normalise(rect);
  if (reach == RectBrushReach::kAdvanced && box.r > box.l && box.b > box.t &&
      (box.r - box.l <= 2 || box.b - box.t <= 2)) {
    const RECT grown{Clamp32(box.l), Clamp32(box.t), Clamp32(box.r + 1), Clamp32(box.b + 1)};
    return RectangleDevice(surface, clip, grown, pen, brush, brush_rop2, RectBrushReach::kAdvanced);
  }
  return PaintEllipse(surface, clip, rect, pen, brush, brush_rop2, kFill | kFrame);
}

RasterFail FillEllipse(const DibSurface& surface, const ClipRects& clip, const RECT& rect,
                       const BrushFill& brush, int rop2) {
  return PaintEllipse(surface, clip, rect, nullptr, brush, rop2, kFill);
}

RasterFail FrameEllipse(const DibSurface& surface, const ClipRects& clip, const RECT& rect,
                        const CosmeticPen& pen) {
  const BrushFill none{BrushFill::Kind::kNull, 0, nullptr, nullptr, 0, 0, 0, 0};
  return PaintEllipse(surface, clip, rect, &pen, none, R2_COPYPEN, kFrame);
}

}  // namespace qel::gdi
