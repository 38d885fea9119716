// The pixel outline of a GDI ellipse as the platform steps it: per-row extents for the interior and
// the ordered frame vertices for the pen. Pure integer geometry in box-relative coordinates; no pixels
// are touched here.
#pragma once

#include <cstddef>
#include <cstdint>

#include "surface.h"

namespace qel::gdi {

// The frame pixels of one row of a w x h ellipse box (box-relative): the left run is [outer, inner]
// inclusive, the right run its mirror [w - 1 - inner, w - 1 - outer]. Rows the frame never reaches
// (the tips of narrow ellipses) have present == false.
struct EllipseRow {
  bool present = false;
  int64_t outer = 0;
  int64_t inner = 0;
};

// One step k of the quadrant walk, in the lower-left quadrant (x <= centre, y >= centre); the other
// three quadrants are its mirrors (w - 1 - x, h - 1 - y).
struct EllipseStep {
  int64_t k;
  int64_t x, y;
};

// The stepped walk costs one iteration per quadrant pixel whatever part of the box is visible: 4M
// keeps one outline near 10 ms. Callers that can draw from the continuous curve pass
// kMaxSteppedVisibleExtent instead, so a file of huge ellipses cannot spend minutes stepping them.
inline constexpr int64_t kMaxSteppedEllipseExtent = int64_t{1} << 22;
inline constexpr int64_t kMaxSteppedVisibleExtent = int64_t{1} << 16;

// Outline of a box at least 3 x 3 (thinner boxes are drawn as rectangles), computed for what a clip
// window can show.
//
// The frame is one closed figure through 4n vertices (n = quadrant_steps()), each the next pixel of
// the walk, starting on the right side just above the middle and running counter-clockwise:
//   upper-right (k = 0..n-1), upper-left (k = n-1..0), lower-left (k = 0..n-1), lower-right (n-1..0).
// Every vertex paints its own pixel unless the next vertex is the same pixel (the quadrants meet on the
// middle row when h is odd and on the apex column when the two sides' last steps coincide).
class EllipseOutline {
 public:
  EllipseOutline() = default;
  ~EllipseOutline();
  EllipseOutline(const EllipseOutline&) = delete;
  EllipseOutline& operator=(const EllipseOutline&) = delete;

  // visible: the box-relative rectangle whose pixels may be painted; with_frame false keeps only the
  // rows (for fills). Boxes with w + h over step_limit are not stepped (see stepped()). False when out
  // of memory.
  bool Compute(int64_t w, int64_t h, const RECT& visible, bool with_frame = true,
               int64_t step_limit = kMaxSteppedEllipseExtent);

  EllipseRow Row(int64_t y) const;

  // False for boxes too large to step; they keep per-row runs only and their frame is drawn solid
  // from those runs.
  bool stepped() const { return stepped_; }
  int64_t quadrant_steps() const { return steps_; }
  bool odd_height() const { return (h_ & 1) != 0; }
  bool apex_shared() const { return apex_shared_; }
  // Walk steps with at least one mirror inside the visible rectangle, in k order.
  const EllipseStep* frame_steps() const { return frame_; }
  size_t frame_step_count() const { return frame_count_; }

 private:
  void Record(int64_t lower_row, int64_t x);
  EllipseRow CurveRow(int64_t lower_row) const;
  void Keep(int64_t k, int64_t x, int64_t y);

  int64_t w_ = 0, h_ = 0;
  int64_t lo_ = 0, hi_ = 0;   // lower-half rows kept: [lo_, hi_)
  EllipseRow* rows_ = nullptr;
  RECT visible_{0, 0, 0, 0};
  bool stepped_ = true;
  int64_t steps_ = 0;
  bool apex_shared_ = false;
  EllipseStep* frame_ = nullptr;
  size_t frame_count_ = 0, frame_capacity_ = 0;
};

// The frame vertices of a RoundRect (or, with corner == box, an Ellipse) in drawing order: the
// quadrant walk of a corner_w x corner_h ellipse, its right arcs moved right by w - corner_w and its
// lower arcs down by h - corner_h, consecutive duplicates removed. Box-relative; the caller adds the
// box's top-left. Returns the vertex count written (at most 4 * quadrant steps), 0 on failure.
// First frame pixel of box row ry of that RoundRect (box-relative); false for rows its frame misses.
bool RoundRectRowOuter(const EllipseOutline& corner, int64_t h, int64_t corner_h, int64_t ry, int64_t* outer);

size_t RoundRectVertices(const EllipseOutline& corner, int64_t w, int64_t h, int64_t corner_w, int64_t corner_h,
                         POINT* out, size_t capacity, int64_t origin_x, int64_t origin_y);

}  // namespace qel::gdi
