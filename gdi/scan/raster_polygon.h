// Row-by-row spans of a PolyPolygon interior under the platform's sampling rule, shared by the
// polygon filler and the wide-pen strokes that must leave the frame to the pen. No pixels here.
#pragma once

#include <cstddef>
#include <cstdint>

#include "raster.h"

namespace qel::gdi {

struct RowSpan {
  int64_t from, to;  // [from, to)
};

// A pixel (x, y) is inside when the point (x, y) is: each edge owns rows [top, bottom), and a span runs
// from ceil(left crossing) to ceil(right crossing), exclusive (see raster.cpp for the measurements).
class PolygonSpans {
 public:
  PolygonSpans() = default;
  ~PolygonSpans();
  PolygonSpans(const PolygonSpans&) = delete;
  PolygonSpans& operator=(const PolygonSpans&) = delete;

  // Checks counts and fill mode against the limits, then builds the edge table.
  RasterFail Init(const POINT* points, const INT* counts, size_t polygon_count, int fill_mode);

  bool empty() const { return edge_count_ == 0; }
  int64_t first_row() const { return y_min_; }
  int64_t end_row() const { return y_max_; }

  // The inside spans of row y, left to right, merged; rows must come in increasing order (one after
  // another is cheapest).
  size_t Row(int64_t y, const RowSpan** out);

 private:
  struct Edge;
  Edge* edges_ = nullptr;
  Edge** active_ = nullptr;
  RowSpan* spans_ = nullptr;
  size_t edge_count_ = 0, active_count_ = 0, next_ = 0;
  int fill_mode_ = ALTERNATE;
  bool started_ = false;
  int64_t next_row_ = 0;
  int64_t y_min_ = 0, y_max_ = 0;
};

}  // namespace qel::gdi
