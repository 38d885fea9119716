// The PolyPolygon edge table and its row sweep. Exact integer crossings (128-bit where int32 end points
// could overflow 64 bits); tables bounded by the point limit and allocated nothrow.
#include "raster_polygon.h"

#include <algorithm>
#include <new>

#include "qel_gdi_limits.h"

namespace qel::gdi {
namespace {

using Wide = __int128;

bool InsideAfter(int32_t winding, int fill_mode) {
  return fill_mode == ALTERNATE ? (winding & 1) != 0 : winding != 0;
}

}  // namespace

// One non-horizontal edge, oriented downwards, covering rows [y_top, y_bottom). Its crossing on row y
// is x_top + ceil((x_bottom - x_top) * (y - y_top) / (y_bottom - y_top)), kept incrementally as q and
// rem (rem = q * dy - num, 0 <= rem < dy).
struct PolygonSpans::Edge {
  int64_t y_top, y_bottom;
  int64_t x_top;
  int64_t dx, dy;
  int32_t winding;  // +1 drawn downwards, -1 upwards
  int64_t q, rem;
  int64_t step_q, step_r;

  void StartAt(int64_t y) {
    const Wide num = Wide{dx} * (y - y_top);
    Wide qq = num / dy;
    if (num % dy != 0 && num > 0) ++qq;
    q = static_cast<int64_t>(qq);
    rem = static_cast<int64_t>(qq * dy - num);
    step_q = dx / dy;
    if (dx % dy != 0 && dx < 0) --step_q;
    step_r = dx - step_q * dy;
  }
  int64_t X() const { return x_top + q; }
  void Step() {
    q += step_q;
    rem -= step_r;
    if (rem < 0) {
      rem += dy;
      ++q;
    }
  }
};

PolygonSpans::~PolygonSpans() {
  delete[] edges_;
  delete[] active_;
  delete[] spans_;
}

RasterFail PolygonSpans::Init(const POINT* points, const INT* counts, size_t polygon_count, int fill_mode) {
  if (polygon_count == 0) return RasterFail::kNone;
  if (points == nullptr || counts == nullptr) return RasterFail::kBadArgument;
  if (fill_mode != ALTERNATE && fill_mode != WINDING) return RasterFail::kBadArgument;
  if (polygon_count > kMaxFiguresPerCall) return RasterFail::kTooManyPoints;
  size_t total = 0;
  for (size_t k = 0; k < polygon_count; ++k) {
    if (counts[k] < 0) return RasterFail::kBadArgument;
    total += static_cast<size_t>(counts[k]);
    if (total > kMaxPointsPerCall) return RasterFail::kTooManyPoints;
  }
  fill_mode_ = fill_mode;
  if (total == 0) return RasterFail::kNone;
  edges_ = new (std::nothrow) Edge[total];
  active_ = new (std::nothrow) Edge*[total];
  spans_ = new (std::nothrow) RowSpan[total / 2 + 1];
  if (edges_ == nullptr || active_ == nullptr || spans_ == nullptr) return RasterFail::kNoMemory;
  const POINT* figure = points;
  for (size_t k = 0; k < polygon_count; ++k) {
    const size_t n = static_cast<size_t>(counts[k]);
    for (size_t i = 0; i < n; ++i) {
      const POINT a = figure[i];
      const POINT b = figure[(i + 1) % n];
      // Horizontal edges add no crossing: a row on them is inside only through its other edges.
      if (a.y == b.y) continue;
      Edge& e = edges_[edge_count_++];
      const bool down = a.y < b.y;
      const POINT& top = down ? a : b;
      const POINT& bottom = down ? b : a;
      e.y_top = top.y;
      e.y_bottom = bottom.y;
      e.x_top = top.x;
      e.dx = int64_t{bottom.x} - top.x;
      e.dy = int64_t{bottom.y} - top.y;
      e.winding = down ? 1 : -1;
    }
    figure += n;
  }
  if (edge_count_ == 0) return RasterFail::kNone;
  std::sort(edges_, edges_ + edge_count_, [](const Edge& a, const Edge& b) { return a.y_top < b.y_top; });
  y_min_ = edges_[0].y_top;
  y_max_ = edges_[0].y_bottom;
  for (size_t i = 0; i < edge_count_; ++i) y_max_ = std::max(y_max_, edges_[i].y_bottom);
  return RasterFail::kNone;
}

size_t PolygonSpans::Row(int64_t y, const RowSpan** out) {
  *out = spans_;
  if (edge_count_ == 0) return 0;
  if (started_ && y != next_row_) {
    for (size_t i = 0; i < active_count_; ++i) active_[i]->StartAt(y);
  }
  started_ = true;
  next_row_ = y + 1;
  size_t kept = 0;
  for (size_t i = 0; i < active_count_; ++i) {
    if (active_[i]->y_bottom > y) active_[kept++] = active_[i];
  }
  active_count_ = kept;
  while (next_ < edge_count_ && edges_[next_].y_top <= y) {
    Edge& e = edges_[next_++];
    if (e.y_bottom <= y) continue;
    e.StartAt(y);
    active_[active_count_++] = &e;
  }
  // Crossings move little from row to row, so insertion sort stays near linear.
  for (size_t i = 1; i < active_count_; ++i) {
    Edge* e = active_[i];
    const int64_t x = e->X();
    size_t j = i;
    while (j > 0 && active_[j - 1]->X() > x) {
      active_[j] = active_[j - 1];
      --j;
    }
    active_[j] = e;
  }
  // Wine probes (300 random polygons, both modes): a pixel is inside when its top-left corner (x, y)
  // is; an edge owns rows [y_top, y_bottom), and a span runs from ceil(left crossing) to ceil(right
  // crossing) exclusive, so right and bottom edges stay unpainted exactly as for rectangles.
  size_t n = 0;
  int32_t winding = 0;
  int64_t span_start = 0;
  bool in_span = false;
  for (size_t i = 0; i < active_count_; ++i) {
    winding += active_[i]->winding;
    const bool inside = InsideAfter(winding, fill_mode_);
    const int64_t x = active_[i]->X();
    if (inside && !in_span) {
      span_start = x;
      in_span = true;
    } else if (!inside && in_span) {
      if (x > span_start) spans_[n++] = RowSpan{span_start, x};
      in_span = false;
    }
  }
  // The next row is usually y + 1, one step further down each edge.
  for (size_t i = 0; i < active_count_; ++i) active_[i]->Step();
  return n;
}

}  // namespace qel::gdi
