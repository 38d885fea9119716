// Guarded test DIBs: the surface's rows fill the buffer exactly, so any write past the last byte of
// the last row (or before the first) faults.
#include "dib_fixture.h"

#include <cstdio>
#include <cstring>

namespace qel::gdi::test {

// Builds the DIBs that the blit tests draw on. The constructor sizes a guarded buffer to the exact
// row bytes, then describes it in a DibSurface with either channel masks or a colour table. Quad
// takes red, green, blue and stores them in RGBQUAD's blue-first order; GreyTable uses it for the
// default table.
RGBQUAD Quad(uint8_t r, uint8_t g, uint8_t b) { return RGBQUAD{b, g, r, 0}; }

std::vector<RGBQUAD> GreyTable(uint16_t bit_count) {
  const uint32_t n = 1u << bit_count;
  std::vector<RGBQUAD> t(n);
  for (uint32_t i = 0; i < n; ++i) {
    // Spreads the levels evenly from 0 to 255: at 4 bits, index 1 is 17. The n > 1 test avoids
    // dividing by zero for a depth of 0.
    const uint8_t v = static_cast<uint8_t>(n > 1 ? i * 255 / (n - 1) : 0);
    t[i] = Quad(v, v, v);
  }
  return t;
}

TestDib::TestDib(int32_t width, int32_t height, DibFormat format, bool top_down, std::vector<RGBQUAD> colors)
    : colors_(std::move(colors)) {
  const size_t stride = DibRowBytes(width, format.bit_count);
  memory_ = std::make_unique<qel::test::GuardedBuffer>(stride * static_cast<size_t>(height));
  std::memset(memory_->data(), 0, memory_->size());
  surface_.width = width;
  surface_.height = height;
  surface_.bit_count = format.bit_count;
  if (top_down) {
    surface_.top_row = memory_->data();
    surface_.row_step = static_cast<ptrdiff_t>(stride);
  } else {
    // In a bottom-up DIB the top row is last in memory, so rows step backwards. A 4 x 4 surface at
    // 8 bpp starts at byte 12 with a step of -4.
    surface_.top_row = memory_->data() + stride * static_cast<size_t>(height - 1);
    surface_.row_step = -static_cast<ptrdiff_t>(stride);
  }
  if (format.bit_count == 16) {
    // A zero red mask selects the defaults for all three channels, whatever green and blue hold.
    surface_.red_mask = format.red ? format.red : kRed555;
    surface_.green_mask = format.red ? format.green : kGreen555;
    surface_.blue_mask = format.red ? format.blue : kBlue555;
  } else if (format.bit_count >= 24) {
    surface_.red_mask = format.red ? format.red : kRed888;
    surface_.green_mask = format.red ? format.green : kGreen888;
    surface_.blue_mask = format.red ? format.blue : kBlue888;
  }
  if (format.bit_count <= 8) {
    if (colors_.empty()) colors_ = GreyTable(format.bit_count);
    // Pads a short table with black so that each possible index has an entry. This must come
    // before data() is taken, since resizing can move the storage.
    colors_.resize(1u << format.bit_count, RGBQUAD{});
    surface_.colors = colors_.data();
    surface_.color_count = static_cast<uint32_t>(colors_.size());
  }
}

void TestDib::Fill(uint32_t v) {
  for (int32_t y = 0; y < surface_.height; ++y) {
    for (int32_t x = 0; x < surface_.width; ++x) Set(x, y, v);
  }
}

std::string TestDib::Row(int32_t y) const {
  std::string s;
  char buf[16];
  for (int32_t x = 0; x < surface_.width; ++x) {
    std::snprintf(buf, sizeof buf, "%s%x", x ? " " : "", At(x, y));
    s += buf;
  }
  return s;
}

}  // namespace qel::gdi::test
