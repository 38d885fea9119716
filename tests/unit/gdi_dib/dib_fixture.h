// Test DIBs in guarded memory: one page after the last row and one before the first fault on touch.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "surface.h"
#include "tests/support/guarded_buffer.h"

namespace qel::gdi::test {

struct DibFormat {
  uint16_t bit_count = 32;
  uint32_t red = 0, green = 0, blue = 0;  // 0: the BI_RGB default for the depth
};

class TestDib {
 public:
  TestDib(int32_t width, int32_t height, DibFormat format, bool top_down = true,
          std::vector<RGBQUAD> colors = {});
  const DibSurface& surface() const { return surface_; }
  DibSurface& surface() { return surface_; }
  uint32_t At(int32_t x, int32_t y) const { return ReadPixel(surface_, x, y); }
  void Set(int32_t x, int32_t y, uint32_t v) { WritePixel(surface_, x, y, v); }
  void Fill(uint32_t v);
  // Row y as hex pixel values separated by spaces, for readable failures.
  std::string Row(int32_t y) const;
  uint8_t* bytes() { return memory_->data(); }
  size_t size() const { return memory_->size(); }

 private:
  std::unique_ptr<qel::test::GuardedBuffer> memory_;
  std::vector<RGBQUAD> colors_;
  DibSurface surface_{};
};

// 2^bit_count grey levels (index i -> i * 255 / (n - 1)).
std::vector<RGBQUAD> GreyTable(uint16_t bit_count);
RGBQUAD Quad(uint8_t r, uint8_t g, uint8_t b);

}  // namespace qel::gdi::test
