// Pixel packing and colour mapping for every DIB depth, checked against values read back from Wine.
#include <gtest/gtest.h>

#include "dib_fixture.h"
#include "dib_format.h"
#include "surface.h"

namespace qel::gdi {
namespace {

using test::DibFormat;
using test::Quad;
using test::TestDib;

// Checks how colours become pixel values and back on TestDib surfaces of different formats, mostly
// from tables of inputs and expected results. For formats with channel masks the conversion is bit
// packing; for palettised ones ColorToPixel searches the colour table, and ColorToPenPixel handles
// 1-bpp pens by comparing the colour with the background. Further tests look at raw bytes to fix
// row order and the order of pixels within a byte, and at the 8x8 pattern DitherMonoBrush
// produces.
struct FormatCase {
  const char* name;
  DibFormat format;
  COLORREF color;     // ColorToPixel input
  uint32_t pixel;     // what the platform stores for it
  uint32_t raw;       // PixelToColor input
  COLORREF read_back; // what GetPixel returns for it
};

// Pairs measured with SetPixel/GetPixel on DIB sections of each format.
const FormatCase kFormats[] = {
    {"555", {16}, RGB(255, 255, 255), 0x7FFF, 0x5555, RGB(0xAD, 0x52, 0xAD)},
    {"555 low", {16}, RGB(7, 8, 9), 0x0021, 0x8410, RGB(0x08, 0x00, 0x84)},
    {"555 mid", {16}, RGB(0x80, 0x40, 0xC8), 0x4119, 0x5678, RGB(0xAD, 0x9C, 0xC6)},
    {"565", {16, 0xF800, 0x07E0, 0x001F}, RGB(0x80, 0x40, 0xC8), 0x8219, 0x0421, RGB(0x00, 0x86, 0x08)},
    {"565 wide green", {16, 0xF800, 0x07E0, 0x001F}, RGB(255, 255, 255), 0xFFFF, 0x5555, RGB(0x52, 0xAA, 0xAD)},
    {"444", {16, 0x0F00, 0x00F0, 0x000F}, RGB(255, 255, 255), 0x0FFF, 0x5678, RGB(0x66, 0x77, 0x88)},
    {"333 repeats once", {16, 0x0007, 0x0038, 0x01C0}, RGB(255, 255, 255), 0x01FF, 0xFFFF, RGB(0xFC, 0xFC, 0xFC)},
    {"333 mixed", {16, 0x0007, 0x0038, 0x01C0}, RGB(0x80, 0x40, 0xC8), 0x0194, 0x0021, RGB(0x24, 0x90, 0x00)},
    {"1-2-13 bits", {16, 0x0001, 0x0006, 0xFFF8}, RGB(255, 255, 255), 0xFF07, 0xFFFF, RGB(0xC0, 0xF0, 0xFF)},
    {"101010", {32, 0x3FF00000, 0x000FFC00, 0x000003FF}, RGB(255, 255, 255), 0x3FCFF3FC, 0x12345678, RGB(0x48, 0x45, 0x9E)},
    {"888", {32}, RGB(1, 2, 3), 0x010203, 0x12345678, RGB(0x34, 0x56, 0x78)},
    {"888 swapped", {32, 0x000000FF, 0x0000FF00, 0x00FF0000}, RGB(1, 2, 3), 0x030201, 0x00800000, RGB(0, 0, 0x80)},
    {"888 high", {32, 0xFF000000, 0x00FF0000, 0x0000FF00}, RGB(1, 2, 3), 0x01020300, 0x00800000, RGB(0, 0x80, 0)},
    {"24", {24}, RGB(0x80, 0x40, 0xC8), 0x8040C8, 0x345678, RGB(0x34, 0x56, 0x78)},
};

TEST(PixelFormat, ColorsPackAndWidenAsThePlatformDoes) {
  for (const FormatCase& c : kFormats) {
    SCOPED_TRACE(c.name);
    TestDib dib(3, 2, c.format);
    // Packing keeps the top bits of each channel. For 555, RGB(0x80, 0x40, 0xC8) becomes 16, 8 and
    // 25, and 16 << 10 | 8 << 5 | 25 is 0x4119. A channel wider than 8 bits gets zeros below: 255
    // in 10 bits is 0x3FC.
    EXPECT_EQ(ColorToPixel(dib.surface(), c.color), c.pixel);
    // Widening repeats a channel's bits once below themselves and no further. Five bits 10101
    // become 10101101 = 0xAD, but three bits 111 give 11111100 = 0xFC and a single 1 bit gives
    // 0xC0, not 0xFF. The raw value is cut to the pixel size first, so one number can serve
    // several depths.
    EXPECT_EQ(PixelToColor(dib.surface(), c.raw & PixelMaskFor(c.format.bit_count)), c.read_back);
  }
}

TEST(PixelFormat, EveryDepthRoundTripsThroughMemory) {
  const DibFormat formats[] = {{1}, {4}, {8}, {16}, {16, 0xF800, 0x07E0, 0x001F}, {24}, {32}};
  for (const DibFormat& f : formats) {
    for (bool top_down : {true, false}) {
      SCOPED_TRACE(testing::Message() << f.bit_count << " bpp, top_down " << top_down);
      TestDib dib(13, 3, f, top_down);  // odd width: partial last byte for 1 and 4 bpp
      const uint32_t mask = PixelMaskFor(f.bit_count);
      for (int32_t y = 0; y < 3; ++y) {
        // The unsigned multiply wraps and scatters the bits, and the xor with y makes rows differ.
        // The mask keeps the value within the depth, because At can only return what fits in a
        // pixel.
        for (int32_t x = 0; x < 13; ++x) dib.Set(x, y, (static_cast<uint32_t>(x * 0x9E3779B1u) ^ y) & mask);
      }
      // Reading starts only after all pixels are written, so a Set that damages a neighbour or
      // another row shows up here. Checking each pixel right after writing it would miss that.
      for (int32_t y = 0; y < 3; ++y) {
        for (int32_t x = 0; x < 13; ++x) EXPECT_EQ(dib.At(x, y), (static_cast<uint32_t>(x * 0x9E3779B1u) ^ y) & mask);
      }
    }
  }
}

TEST(PixelFormat, BottomUpRowZeroIsTheLastRowInMemory) {
  TestDib dib(4, 3, DibFormat{8}, /*top_down=*/false);
  dib.Set(1, 0, 0x5A);
  // Rows are 4 bytes apart and row 0 is stored last of three, so pixel (1, 0) is byte 2 * 4 + 1 =
  // 9.
  EXPECT_EQ(dib.bytes()[2 * 4 + 1], 0x5A);
}

TEST(PixelFormat, SubBytePixelsKeepTheirNeighbours) {
  TestDib one(8, 1, DibFormat{1});
  one.Set(3, 0, 1);
  one.Set(0, 0, 1);
  // The leftmost pixel is the highest bit: x = 3 sets 0x10 and x = 0 sets 0x80. The later write
  // must keep the earlier bit, which gives 0x90.
  EXPECT_EQ(one.bytes()[0], 0x90);
  TestDib four(3, 1, DibFormat{4});
  four.Set(1, 0, 0xA);
  four.Set(2, 0, 0x5);
  // An even x uses the high nibble and an odd x the low one, so pixel 1 ends up in the low half of
  // byte 0 and pixel 2 in the high half of byte 1.
  EXPECT_EQ(four.bytes()[0], 0x0A);
  EXPECT_EQ(four.bytes()[1], 0x50);
}

struct NearestCase {
  const char* name;
  std::vector<RGBQUAD> table;  // padded with black to 256 like a DIB section's
  COLORREF color;
  uint32_t index;
};

// In the second case the squared distances from (100, 100, 100) are 108, 100 and 98, so entry 2
// wins; plain sums of 18, 10 and 14 would pick entry 1. In the tie case both distances are 127² +
// 128². In the last one the padding at index 2 is only 1 away, against 6 and 13 for the given
// entries.
TEST(NearestColor, SquaredDistanceLowestIndexWinsTies) {
  const NearestCase cases[] = {
      {"exact match beats a nearer duplicate later", {Quad(39, 4, 167), Quad(28, 101, 214), Quad(28, 101, 214)}, RGB(28, 101, 214), 1},
      {"squared distance, not the sum", {Quad(106, 106, 106), Quad(110, 100, 100), Quad(107, 107, 100)}, RGB(100, 100, 100), 2},
      {"tie goes to the lower index", {Quad(255, 0, 0), Quad(0, 0, 255)}, RGB(128, 0, 128), 0},
      {"padding black can win", {Quad(1, 0, 2), Quad(3, 1, 2)}, RGB(0, 1, 0), 2},
  };
  for (const NearestCase& c : cases) {
    SCOPED_TRACE(c.name);
    TestDib dib(1, 1, DibFormat{8}, true, c.table);
    EXPECT_EQ(ColorToPixel(dib.surface(), c.color), c.index);
  }
}

TEST(NearestColor, DibIndexNamesAnEntryAndOutOfRangeGivesZero) {
  TestDib four(1, 1, DibFormat{4});
  TestDib eight(1, 1, DibFormat{8});
  EXPECT_EQ(ColorToPixel(four.surface(), 0x10FF0005), 5u);
  // Index 0x13 is past the 16 entries of a 4-bpp table and gives 0. It is not cut to four bits,
  // which would give 3; likewise 0x105 at 8 bpp gives 0 and not 5.
  EXPECT_EQ(ColorToPixel(four.surface(), 0x10FF0013), 0u);
  EXPECT_EQ(ColorToPixel(eight.surface(), 0x10FF0013), 0x13u);
  EXPECT_EQ(ColorToPixel(eight.surface(), 0x10FF0105), 0u);
  EXPECT_EQ(ColorToPixel(eight.surface(), 0x10FE0005), 5u);  // any top byte 0x10
}

TEST(NearestColor, IndexPastTheTableReadsBlack) {
  std::vector<RGBQUAD> t = {Quad(10, 20, 30)};
  TestDib dib(1, 1, DibFormat{8}, true, t);
  // The pixel value comes from the bits and may exceed the table, so the lookup has to check the
  // index against the table size instead of reading past its end.
  EXPECT_EQ(PixelToColor(dib.surface(), 200), RGB(0, 0, 0));
  EXPECT_EQ(PixelToColor(dib.surface(), 0), RGB(10, 20, 30));
}

// c0 and c1 are the whole colour table of the 1-bpp surface, and pixel is the index expected for
// color when the background is bk.
struct PenCase {
  const char* name;
  RGBQUAD c0, c1;
  COLORREF bk, color;
  uint32_t pixel;
};

// With a red background and greys 10 and 20, red is nearer to entry 1 (56025 against 60225), so
// the background takes 1 and black gets 0. In the red/blue table white is equally far from both,
// so as background it takes entry 0, and black then gets 1.
TEST(MonoPen, BackgroundTakesItsNearestEntryEverythingElseTheOther) {
  // Pens and brushes on 1-bpp DIBs, measured with several tables and background colours.
  const PenCase cases[] = {
      {"grey on white bk", Quad(0, 0, 0), Quad(255, 255, 255), RGB(255, 255, 255), RGB(128, 128, 128), 0},
      {"grey on black bk", Quad(0, 0, 0), Quad(255, 255, 255), RGB(0, 0, 0), RGB(128, 128, 128), 1},
      {"grey is the bk", Quad(0, 0, 0), Quad(255, 255, 255), RGB(128, 128, 128), RGB(128, 128, 128), 1},
      {"exact entry wins", Quad(0, 0, 0), Quad(255, 255, 255), RGB(128, 128, 128), RGB(0, 0, 0), 0},
      {"red/blue: white bk -> red", Quad(255, 0, 0), Quad(0, 0, 255), RGB(255, 255, 255), RGB(255, 255, 255), 0},
      {"red/blue: black not bk -> blue", Quad(255, 0, 0), Quad(0, 0, 255), RGB(255, 255, 255), RGB(0, 0, 0), 1},
      {"dark greys, red bk", Quad(10, 10, 10), Quad(20, 20, 20), RGB(255, 0, 0), RGB(0, 0, 0), 0},
      {"dark greys, red is bk", Quad(10, 10, 10), Quad(20, 20, 20), RGB(255, 0, 0), RGB(255, 0, 0), 1},
  };
  for (const PenCase& c : cases) {
    SCOPED_TRACE(c.name);
    TestDib dib(1, 1, DibFormat{1}, true, {c.c0, c.c1});
    EXPECT_EQ(ColorToPenPixel(dib.surface(), c.color, c.bk), c.pixel);
  }
}

// ColorToPixel takes no background and goes by distance alone: 128 is 127 away from white and 128
// from black, while 127 is the other way round. On a white background the pen mapping gives 0 for
// the same 128 grey.
TEST(MonoPen, SetPixelStyleMappingStaysNearest) {
  TestDib dib(1, 1, DibFormat{1}, true, {Quad(0, 0, 0), Quad(255, 255, 255)});
  EXPECT_EQ(ColorToPixel(dib.surface(), RGB(128, 128, 128)), 1u);
  EXPECT_EQ(ColorToPixel(dib.surface(), RGB(127, 127, 127)), 0u);
}

// Adds the cells up, which equals the number of pixels set only while each cell is 0 or 1. The
// pattern is stored row by row, with row y starting at y * 8.
int CountOn(const uint32_t (&p)[64]) {
  int n = 0;
  for (uint32_t v : p) n += static_cast<int>(v);
  return n;
}

TEST(MonoDither, GreyLevelSetsThatManyPixelsOfTheOrderedMatrix) {
  uint32_t p[64];
  DitherMonoBrush(RGB(4, 4, 4), p);
  EXPECT_EQ(CountOn(p), 1);
  EXPECT_EQ(p[7 * 8 + 0], 1u);  // the first threshold sits bottom-left
  DitherMonoBrush(RGB(128, 128, 128), p);
  for (int x = 0; x < 8; ++x) EXPECT_EQ(p[x], (x & 1) ? 1u : 0u) << x;  // row 0 = 0x55
  // The channels weigh differently: full red, green and blue set 19, 38 and 7 pixels, which
  // together make the 64 of white.
  const struct { COLORREF c; int on; } counts[] = {
      {RGB(0, 0, 0), 0}, {RGB(255, 255, 255), 64}, {RGB(250, 250, 250), 63}, {RGB(255, 0, 0), 19},
      {RGB(0, 255, 0), 38}, {RGB(0, 0, 255), 7}, {RGB(100, 150, 200), 35}, {RGB(18, 18, 18), 5}};
  for (const auto& c : counts) {
    DitherMonoBrush(c.c, p);
    EXPECT_EQ(CountOn(p), c.on) << std::hex << c.c;
  }
}

}  // namespace
}  // namespace qel::gdi
