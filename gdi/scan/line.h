// Cosmetic (one pixel wide) line stepping and pen styles, shared by the polyline, polygon-frame,
// rectangle-frame and ellipse-frame code. Device pixels only; never allocates.
#pragma once

#include <cstddef>
#include <cstdint>

#include "raster.h"
#include "span.h"

namespace qel::gdi {

// A pen style as alternating on/off runs in pixels, "on" first. A solid style has no runs.
class DashPattern {
 public:
  // False for an unknown style or an unusable PS_USERSTYLE list (too long, all zero, null).
  bool Init(const CosmeticPen& pen);

  bool solid() const { return run_count_ == 0; }
  bool null() const { return null_; }
  uint64_t period() const { return period_; }

  // Walks the pattern pixel by pixel from a position.
  class Cursor {
   public:
    Cursor(const DashPattern& p, uint64_t position);
    bool on() const { return (run_ & 1u) == 0; }
    void Next() {
      if (--left_ == 0) Advance();
    }

   private:
    void Advance();
    const DashPattern& p_;
    size_t run_ = 0;
    uint64_t left_ = 0;
  };

 private:
  // Odd user lists repeat with on and off swapped, so they are stored twice.
  static constexpr size_t kMaxRuns = 2 * 16;
  uint64_t runs_[kMaxRuns] = {};
  size_t run_count_ = 0;
  uint64_t period_ = 0;
  bool null_ = false;
};

// Draws one segment from a to b, excluding b, clipped; position is the pattern position of a's
// pixel on entry and of the pixel after the last on return.
void DrawCosmeticSegment(const ClipBands& clip, const PixelPainter& painter, const DashPattern& dash,
                         bool opaque_gaps, POINT a, POINT b, uint64_t* position);

// The n pixels a segment covers, in drawing order, for tests and for callers that need them.
// Pixel i of the segment from a to b (0 <= i < steps).
struct SegmentGeometry {
  int64_t steps;          // max(|dx|, |dy|)
  bool x_major;
  POINT start;
  int64_t major_step;     // +1 or -1
  int64_t minor_delta;    // signed dy (x-major) or dx (y-major)

  static SegmentGeometry Of(POINT a, POINT b);
  POINT PixelAt(int64_t i) const;
};

}  // namespace qel::gdi
