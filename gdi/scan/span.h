// Horizontal spans and single pixels painted with a brush or pen pixel and a ROP2, clipped to the
// surface and to ClipRects. Every shape rasteriser ends here; nothing above this file touches rows.
// Never writes outside width x height, whatever the coordinates.
#pragma once

#include <cstddef>
#include <cstdint>

#include "rop2.h"
#include "surface.h"

namespace qel::gdi {

// The visible part of a surface: ClipRects intersected with the surface bounds.
// ClipRects must be banded as regions are (disjoint, sorted by top then left, every rectangle of a
// band sharing top and bottom); lookups rely on that order. An empty list shows nothing.
class ClipBands {
 public:
  ClipBands(const DibSurface& surface, const ClipRects& clip);

  bool empty() const { return bounds_.left >= bounds_.right || bounds_.top >= bounds_.bottom; }
  // Bounding box of the visible pixels; rasterisers skip rows and columns outside it.
  const RECT& bounds() const { return bounds_; }

  // Index of the first rectangle whose bottom lies below row y (rectangles before it end above y).
  size_t FirstBelow(int32_t y) const;
  size_t count() const { return clip_.count; }
  // Rectangle i cut to the surface (may come out empty).
  RECT Rect(size_t i) const;

 private:
  ClipRects clip_;
  RECT surface_;
  RECT bounds_;
};

// Paints spans with one brush and ROP2.
class SpanPainter {
 public:
  SpanPainter(const DibSurface& surface, const ClipBands& clip, const BrushFill& brush, int rop2);

  // False when nothing can change: null brush, R2_NOP, unknown ROP2 or nothing visible.
  bool active() const { return active_; }
  // [x0, x1) on device row y; any part outside the clip is dropped.
  void Span(int32_t y, int32_t x0, int32_t x1);

 private:
  void Run(int32_t y, int32_t x0, int32_t x1);

  const DibSurface& surface_;
  const ClipBands& clip_;
  BrushFill brush_;
  int rop2_;
  uint32_t pixel_mask_;
  Rop2Op solid_op_;
  bool active_ = false;
};

// Paints single pixels in one of two values (a pen and its background) with a ROP2, for lines.
// The caller feeds pixels already known to lie inside one clip rectangle.
class PixelPainter {
 public:
  // ink, when given, paints the pen's pixels from its pattern instead of pen_pixel (a hatched
  // geometric pen one pixel wide); it must outlive the painter.
  PixelPainter(const DibSurface& surface, uint32_t pen_pixel, uint32_t bk_pixel, int rop2,
               const BrushFill* ink = nullptr);

  void Plot(int32_t x, int32_t y, bool background) const {
    uint8_t* row = surface_.top_row + static_cast<ptrdiff_t>(y) * surface_.row_step;
    if (ink_ != nullptr && !background) {
      WriteInk(row, x, y);
      return;
    }
    Write(row, x, background ? bk_op_ : pen_op_);
  }

 private:
  void Write(uint8_t* row, int32_t x, Rop2Op op) const;
  void WriteInk(uint8_t* row, int32_t x, int32_t y) const;

  const DibSurface& surface_;
  Rop2Op pen_op_;
  Rop2Op bk_op_;
  const BrushFill* ink_ = nullptr;
  int rop2_ = 0;
  uint32_t pixel_mask_ = 0;
};

// Solid runs of one depth, shared with the ellipse and rectangle code: [x0, x1) of one row, inside the
// surface, op already made for the surface's pixel mask.
void PaintSolidRun(const DibSurface& surface, uint8_t* row, int32_t x0, int32_t x1, Rop2Op op);

// Stores pixel over [x0, x1) of one row at any depth, as whole bytes wherever the row allows; the
// caller has cut the run to the surface and masked pixel to the depth.
void FillRow(uint8_t* row, uint16_t bit_count, int32_t x0, int32_t x1, uint32_t pixel);

}  // namespace qel::gdi
