// The dump format is what the conformance verdict rests on: a decoding slip would make the failure
// report point at the wrong pixels, and a lax decoder would read past a truncated file.
#include <gtest/gtest.h>

#include "tests/conformance/dump_format.h"

namespace qel::conformance {
namespace {

DumpFile Sample(uint32_t bpp, int32_t height) {
  DumpFile d;
  d.width = 3;
  d.height = height;
  d.bit_count = bpp;
  d.stride = 4 * ((3 * bpp + 31) / 32);
  d.colors = bpp <= 8 ? std::vector<uint32_t>(size_t{1} << bpp, 0) : std::vector<uint32_t>{};
  d.log = "Rectangle=1\n";
  d.bits.assign(static_cast<size_t>(d.stride) * 2, 0);
  return d;
}

TEST(DumpFormat, RoundTripsEveryField) {
  DumpFile d = Sample(16, -2);
  d.masks[0] = 0xF800;
  d.masks[1] = 0x07E0;
  d.masks[2] = 0x001F;
  d.bits[3] = 0x7E;
  DumpFile back;
  ASSERT_TRUE(DecodeDump(EncodeDump(d), &back));
  EXPECT_EQ(back.width, 3u);
  EXPECT_EQ(back.height, -2);
  EXPECT_EQ(back.masks[1], 0x07E0u);
  EXPECT_EQ(back.log, d.log);
  EXPECT_EQ(back.bits, d.bits);
}

TEST(DumpFormat, RejectsTruncatedPaddedAndOversizedFiles) {
  const std::vector<uint8_t> good = EncodeDump(Sample(8, 2));
  DumpFile out;
  for (size_t cut : {size_t{0}, size_t{10}, size_t{43}, good.size() - 1}) {
    SCOPED_TRACE(cut);
    EXPECT_FALSE(DecodeDump(std::vector<uint8_t>(good.begin(), good.begin() + static_cast<ptrdiff_t>(cut)), &out));
  }
  std::vector<uint8_t> longer = good;
  longer.push_back(0);
  EXPECT_FALSE(DecodeDump(longer, &out));
  std::vector<uint8_t> huge_table = good;
  huge_table[32] = 0xFF;  // color_count
  huge_table[33] = 0xFF;
  EXPECT_FALSE(DecodeDump(huge_table, &out));
  DumpFile short_bits = Sample(24, 2);
  short_bits.bits.resize(5);  // fewer bytes than stride * rows
  EXPECT_FALSE(DecodeDump(EncodeDump(short_bits), &out));
}

TEST(DumpFormat, PixelsAreAddressedTopRowFirstInBothOrientations) {
  struct Case {
    uint32_t bpp;
    int32_t height;
    size_t byte;   // the byte set to mark pixel (x, y)
    uint8_t value;
    uint32_t x, y, expected;
  };
  const Case cases[] = {
      {1, 2, 0, 0x40, 1, 1, 1},          // bottom-up: stored row 0 is the bottom row, MSB first
      {1, -2, 0, 0x40, 1, 0, 1},         // top-down: stored row 0 is the top row
      {4, 2, 4, 0x0A, 1, 0, 0xA},        // low nibble is the odd pixel
      {24, -2, 3, 0x11, 1, 0, 0x11},     // blue byte first
      {32, 2, 12 + 7, 0x80, 1, 0, 0x80000000u},  // the fourth byte is kept in the value
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bpp);
    DumpFile d = Sample(c.bpp, c.height);
    d.bits[c.byte] = c.value;
    EXPECT_EQ(DumpPixelValue(d, c.x, c.y), c.expected);
    EXPECT_EQ(DumpPixelValue(d, 7, 0), 0u);  // outside: 0, never a read past the row
  }
}

TEST(DumpFormat, RgbUsesTheTableOrTheMasks) {
  DumpFile pal = Sample(8, 1);
  pal.colors[2] = 0x123456;
  pal.bits[0] = 2;
  EXPECT_EQ(DumpPixelRgb(pal, 0, 0), 0x123456u);
  DumpFile rgb565 = Sample(16, 1);
  rgb565.masks[0] = 0xF800;
  rgb565.masks[1] = 0x07E0;
  rgb565.masks[2] = 0x001F;
  rgb565.bits[0] = 0x1F;  // pure blue
  EXPECT_EQ(DumpPixelRgb(rgb565, 0, 0), 0x0000FFu);
  DumpFile rgb555 = Sample(16, 1);  // no masks: 5-5-5
  rgb555.bits[1] = 0x7C;
  EXPECT_EQ(DumpPixelRgb(rgb555, 0, 0), 0xFF0000u);
}

}  // namespace
}  // namespace qel::conformance
