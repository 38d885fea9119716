// Guarded canvases and builders for the raster tests; reads and writes pixels through the dib_format
// row helpers so that the rasteriser under test is never used to check itself.
#include "raster_fixture.h"

#include "dib_format.h"

namespace qel::gdi::testing {

// surface_ points into buffer_ and colors_, and all() hands out a pointer to full_, so a surface
// or clip taken from a Canvas must not outlive it.
Canvas::Canvas(int32_t w, int32_t h, uint16_t bit_count, uint32_t background, bool bottom_up)
    : buffer_(DibRowBytes(w, bit_count) * static_cast<size_t>(h)) {
  const ptrdiff_t stride = static_cast<ptrdiff_t>(DibRowBytes(w, bit_count));
  for (int i = 0; i < 256; ++i) {
    colors_[i].rgbRed = colors_[i].rgbGreen = colors_[i].rgbBlue = static_cast<BYTE>(i);
  }
  uint8_t* base = buffer_.data();
  // Bottom-up storage puts the top row last in memory and walks backwards: with h = 3 and a stride
  // of 8, rows 0, 1 and 2 start at bytes 16, 8 and 0. Code that adds row_step works for both
  // layouts.
  surface_.top_row = bottom_up ? base + stride * (h - 1) : base;
  surface_.row_step = bottom_up ? -stride : stride;
  surface_.width = w;
  surface_.height = h;
  surface_.bit_count = bit_count;
  surface_.red_mask = bit_count == 16 ? kRed555 : kRed888;
  surface_.green_mask = bit_count == 16 ? kGreen555 : kGreen888;
  surface_.blue_mask = bit_count == 16 ? kBlue555 : kBlue888;
  surface_.colors = colors_;
  surface_.color_count = bit_count <= 8 ? (1u << bit_count) : 0;
  full_ = RECT{0, 0, w, h};
  // Has to come last, because Set() relies on the row pointer, step, size and depth assigned
  // above.
  Fill(background);
}

uint32_t Canvas::At(int32_t x, int32_t y) const {
  return ReadRowPixel(surface_.top_row + surface_.row_step * y, surface_.bit_count, x);
}

// The value is masked for the depth first, so At() may return less than what was passed in.
// Coordinates are not checked here.
void Canvas::Set(int32_t x, int32_t y, uint32_t v) {
  WriteRowPixel(surface_.top_row + surface_.row_step * y, surface_.bit_count, x,
                v & PixelMaskFor(surface_.bit_count));
}

void Canvas::Fill(uint32_t v) {
  for (int32_t y = 0; y < surface_.height; ++y) {
    for (int32_t x = 0; x < surface_.width; ++x) Set(x, y, v);
  }
}

std::vector<std::string> Canvas::Rows(uint32_t background) const {
  std::vector<std::string> rows;
  for (int32_t y = 0; y < surface_.height; ++y) {
    std::string row;
    for (int32_t x = 0; x < surface_.width; ++x) row += At(x, y) == background ? '.' : '#';
    rows.push_back(row);
  }
  return rows;
}

std::string Canvas::Picture(uint32_t background) const { return Lines(Rows(background)); }

std::string Canvas::Legend(const char* legend) const {
  const std::string key(legend);
  std::string s;
  for (int32_t y = 0; y < surface_.height; ++y) {
    for (int32_t x = 0; x < surface_.width; ++x) {
      const uint32_t v = At(x, y);
      s += v < key.size() ? key[v] : '?';
    }
    s += '\n';
  }
  return s;
}

BrushFill Solid(uint32_t pixel) {
  BrushFill b{};
  b.kind = BrushFill::Kind::kSolid;
  b.solid = pixel;
  return b;
}

BrushFill NoBrush() {
  BrushFill b{};
  b.kind = BrushFill::Kind::kNull;
  return b;
}

// The transparent mode leaves gaps unpainted unless a test changes it. The user style array is not
// set here, so a PS_USERSTYLE pen needs it filled in by the caller.
CosmeticPen Pen(uint32_t pixel, uint32_t style, int rop2) {
  CosmeticPen p;
  p.pixel = pixel;
  p.style = style;
  p.rop2 = rop2;
  p.bk_mode = TRANSPARENT;
  return p;
}

std::string Lines(const std::vector<std::string>& rows) {
  std::string s;
  for (const std::string& r : rows) s += r + "\n";
  return s;
}

}  // namespace qel::gdi::testing
