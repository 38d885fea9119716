// Test canvases for the raster room: a DibSurface of any depth in guarded memory (an off-by-one row
// write faults where it happens), ASCII pictures of its pixels, and small brush/pen builders.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "raster.h"
#include "surface.h"
#include "tests/support/guarded_buffer.h"

namespace qel::gdi::testing {

class Canvas {
 public:
  // Every pixel starts as `background`. bottom_up stores rows as a bottom-up DIB does.
  Canvas(int32_t w, int32_t h, uint16_t bit_count, uint32_t background = 0, bool bottom_up = false);

  const DibSurface& surface() const { return surface_; }
  // The whole surface as one clip rectangle.
  ClipRects all() const { return ClipRects{&full_, 1}; }

  uint32_t At(int32_t x, int32_t y) const;
  void Set(int32_t x, int32_t y, uint32_t v);
  void Fill(uint32_t v);

  // One line per row: '.' for `background`, '#' for anything else.
  std::string Picture(uint32_t background) const;
  // Rows of the picture, for tables that compare only part of a canvas.
  std::vector<std::string> Rows(uint32_t background) const;
  // One line per row, pixel value v drawn as legend[v] ('?' past the legend's end).
  std::string Legend(const char* legend) const;

 private:
  test::GuardedBuffer buffer_;
  DibSurface surface_{};
  RECT full_{};
  RGBQUAD colors_[256] = {};
};

BrushFill Solid(uint32_t pixel);
BrushFill NoBrush();
CosmeticPen Pen(uint32_t pixel, uint32_t style = PS_SOLID, int rop2 = R2_COPYPEN);

// Joins lines with '\n' (each line ends with one), to write expected pictures as arrays.
std::string Lines(const std::vector<std::string>& rows);

}  // namespace qel::gdi::testing
