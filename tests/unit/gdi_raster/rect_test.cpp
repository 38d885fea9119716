// Rectangle ownership as measured under Wine: frame and interior, NULL pen, inverted and thin boxes,
// and the frame's drawing order (seen through R2_NOT and dotted pens).
#include <gtest/gtest.h>

#include <vector>

#include "raster_fixture.h"

namespace qel::gdi {
namespace {

using testing::Canvas;
using testing::Lines;

// Checks rectangle drawing pixel by pixel against pictures typed in as text. Each table row
// carries the call's inputs and the expected canvas; one loop turns the row into a pen, a brush
// and a RECT, draws on a fresh canvas and compares the letters. The tests after the loop cover
// what a table row cannot express: the advanced brush reach, a clip band compared with an
// unclipped drawing, and single pixels set through a clip. Canvases start at one known value, so
// an untouched pixel can be told from a painted one.
struct RectCase {
  const char* name;
  // False hands the device a null pen pointer. That differs from true with PS_NULL, where a real
  // pen object with the null style is passed; the NullPen and PsNullActsAsNoPen rows expect the
  // same picture from both routes.
  bool pen;
  uint32_t style;
  bool brush;
  // Goes to the pen and to the brush argument alike, so a row cannot mix two raster operations.
  int rop2;
  // Right and bottom are exclusive: {2, 2, 8, 7} with a pen paints columns 2 to 7 and rows 2 to 6.
  // Without a pen the box loses one more column and row, leaving columns 2 to 6 and rows 2 to 5.
  RECT rect;
  std::vector<std::string> picture;  // '.' untouched, '#' pen, 'o' brush, '?' inverted by R2_NOT
};

// Wine 8, Rectangle into a 13x10 DIB section, black pen, red brush (TRANSPARENT background).
const RectCase kRectCases[] = {
    {"PenAndBrush", true, PS_SOLID, true, R2_COPYPEN, {2, 2, 8, 7},
     {".............", ".............", "..######.....", "..#oooo#.....", "..#oooo#.....", "..#oooo#.....",
      "..######.....", ".............", ".............", "............."}},
    {"Inverted", true, PS_SOLID, true, R2_COPYPEN, {8, 7, 2, 2},
     {".............", ".............", "..######.....", "..#oooo#.....", "..#oooo#.....", "..#oooo#.....",
      "..######.....", ".............", ".............", "............."}},
    {"OnePixelWide", true, PS_SOLID, true, R2_COPYPEN, {2, 2, 3, 7},
     {".............", ".............", "..#..........", "..#..........", "..#..........", "..#..........",
      "..#..........", ".............", ".............", "............."}},
    {"TwoPixelsWide", true, PS_SOLID, true, R2_COPYPEN, {2, 2, 4, 7},
     {".............", ".............", "..##.........", "..##.........", "..##.........", "..##.........",
      "..##.........", ".............", ".............", "............."}},
    {"ZeroWide", true, PS_SOLID, true, R2_COPYPEN, {2, 2, 2, 7},
     {".............", ".............", ".............", ".............", ".............", ".............",
      ".............", ".............", ".............", "............."}},
    {"NullPen", false, PS_SOLID, true, R2_COPYPEN, {2, 2, 8, 7},
     {".............", ".............", "..ooooo......", "..ooooo......", "..ooooo......", "..ooooo......",
      ".............", ".............", ".............", "............."}},
    {"NullPenInverted", false, PS_SOLID, true, R2_COPYPEN, {8, 7, 2, 2},
     {".............", ".............", "..ooooo......", "..ooooo......", "..ooooo......", "..ooooo......",
      ".............", ".............", ".............", "............."}},
    {"NullPenOneWide", false, PS_SOLID, true, R2_COPYPEN, {2, 2, 3, 7},
     {".............", ".............", ".............", ".............", ".............", ".............",
      ".............", ".............", ".............", "............."}},
    {"NullPenTwoWide", false, PS_SOLID, true, R2_COPYPEN, {2, 2, 4, 7},
     {".............", ".............", "..o..........", "..o..........", "..o..........", "..o..........",
      ".............", ".............", ".............", "............."}},
    {"PsNullActsAsNoPen", true, PS_NULL, true, R2_COPYPEN, {2, 2, 8, 7},
     {".............", ".............", "..ooooo......", "..ooooo......", "..ooooo......", "..ooooo......",
      ".............", ".............", ".............", "............."}},
    // The one-pixel-wide frame runs down and back up, so R2_NOT leaves only its ends inverted.
    {"NotFrameOneWide", true, PS_SOLID, false, R2_NOT, {2, 2, 3, 7},
     {".............", ".............", "..?..........", ".............", ".............", ".............",
      "..?..........", ".............", ".............", "............."}},
    {"NotFrameOneHigh", true, PS_SOLID, false, R2_NOT, {2, 2, 8, 3},
     {".............", ".............", "..?....?.....", ".............", ".............", ".............",
      ".............", ".............", ".............", "............."}},
    // Frame and interior never overlap.
    {"NotWhole", true, PS_SOLID, true, R2_NOT, {2, 2, 8, 7},
     {".............", ".............", "..??????.....", "..??????.....", "..??????.....", "..??????.....",
      "..??????.....", ".............", ".............", "............."}},
    // The frame starts at the top-right corner and runs left first.
    {"DottedFrameStartsTopRight", true, PS_DOT, false, R2_COPYPEN, {1, 1, 12, 9},
     {".............", "...###...###.", ".............", ".#.........#.", ".#.........#.", ".#.........#.",
      ".............", ".............", "..###...###..", "............."}},
};

// The name is put in the trace because the cases share one test body and a failing picture alone
// would not tell which row it came from.
TEST(RectangleDevice, OwnsThePixelsWineOwns) {
  for (const RectCase& rc : kRectCases) {
    SCOPED_TRACE(rc.name);
    // The size has to agree with the pictures, which are ten strings of 13 characters. At 8 bits,
    // R2_NOT turns the starting 0 into 0xFF, a value outside the legend, which is why those rows
    // show '?'.
    Canvas c(13, 10, 8);
    // Built even for rows without a pen; the call below then passes nullptr and this object goes
    // unused.
    const CosmeticPen pen = testing::Pen(1, rc.style, rc.rop2);
    const BrushFill brush = rc.brush ? testing::Solid(2) : testing::NoBrush();
    ASSERT_EQ(RectangleDevice(c.surface(), c.all(), rc.rect, rc.pen ? &pen : nullptr, brush, rc.rop2),
              RasterFail::kNone);
    EXPECT_EQ(c.Legend(".#o"), Lines(rc.picture));
  }
}

// GM_ADVANCED: Wine, Rectangle(2,2,12,10) under R2_XORPEN on white shows pen ^ brush on the top row
// and left column and the pen alone on the right and bottom; here the box as grown, (2,2,8,7).
TEST(RectangleDevice, AdvancedBrushLiesUnderTheTopAndLeftFrame) {
  Canvas c(13, 10, 8);
  const CosmeticPen pen = testing::Pen(1, PS_SOLID, R2_XORPEN);
  // Pen 1 and brush 2 occupy different bits, so under R2_XORPEN a pixel reached by both reads 1 ^
  // 2 = 3, the fourth legend letter '@'. A copying operation would hide the overlap.
  ASSERT_EQ(RectangleDevice(c.surface(), c.all(), RECT{2, 2, 8, 7}, &pen, testing::Solid(2), R2_XORPEN,
                            RectBrushReach::kAdvanced),
            RasterFail::kNone);
  // The '@' and 'o' pixels together span columns 2 to 6 and rows 2 to 5, the same area a null pen
  // leaves to the brush. Column 7 and row 6 carry the pen alone.
  EXPECT_EQ(c.Legend(".#o@"),
            Lines({".............", ".............", "..@@@@@#.....", "..@oooo#.....", "..@oooo#.....",
                   "..@oooo#.....", "..######.....", ".............", ".............", "............."}));
}

TEST(RectangleDevice, ClipCutsFrameAndInteriorAlike) {
  Canvas full(13, 10, 8), cut(13, 10, 8);
  // Leaves the 13x10 surface on the left and at the bottom. Inside the band that leaves the right
  // frame edge at x = 9 and the interior at x = 0 to 8.
  const RECT r{-3, 1, 10, 20};
  const RECT band{0, 2, 13, 6};
  const CosmeticPen pen = testing::Pen(1);
  ASSERT_EQ(RectangleDevice(full.surface(), full.all(), r, &pen, testing::Solid(2), R2_COPYPEN), RasterFail::kNone);
  ASSERT_EQ(RectangleDevice(cut.surface(), ClipRects{&band, 1}, r, &pen, testing::Solid(2), R2_COPYPEN),
            RasterFail::kNone);
  for (int y = 0; y < 10; ++y) {
    for (int x = 0; x < 13; ++x) {
      // Outside rows 2 to 5 the cut canvas must still hold its starting 0, even where the full one
      // is painted.
      EXPECT_EQ(cut.At(x, y), (y >= 2 && y < 6) ? full.At(x, y) : 0u) << x << "," << y;
    }
  }
}

TEST(SetPixelDevice, CombinesWithTheRop2InsideTheClipOnly) {
  Canvas c(4, 1, 32, 0x123456);
  // One column narrower than the surface, so x = 3 is a real pixel that the clip alone excludes.
  const RECT clip{0, 0, 3, 1};
  EXPECT_TRUE(SetPixelDevice(c.surface(), ClipRects{&clip, 1}, 0, 0, 0xFF0000, R2_NOT));
  EXPECT_TRUE(SetPixelDevice(c.surface(), ClipRects{&clip, 1}, 1, 0, 0xFF0000, R2_XORPEN));
  // With no rop2 argument the colour replaces the pixel, as the 0xFF0000 expected below shows.
  EXPECT_TRUE(SetPixelDevice(c.surface(), ClipRects{&clip, 1}, 2, 0, 0xFF0000));
  EXPECT_FALSE(SetPixelDevice(c.surface(), ClipRects{&clip, 1}, 3, 0, 0xFF0000));
  // Here x lies outside both clip and surface; the result is the same false as for a clipped
  // pixel.
  EXPECT_FALSE(SetPixelDevice(c.surface(), ClipRects{&clip, 1}, -1, 0, 0xFF0000));
  // Wine: R2_NOT on 0x123456 gives 0xFFEDCBA9, R2_XORPEN with red 0xED3456.
  EXPECT_EQ(c.At(0, 0), 0xFFEDCBA9u);
  // 0x12 ^ 0xFF = 0xED in the top colour byte; the other two bytes are XORed with zero and stay
  // 0x3456.
  EXPECT_EQ(c.At(1, 0), 0xED3456u);
  EXPECT_EQ(c.At(2, 0), 0xFF0000u);
  EXPECT_EQ(c.At(3, 0), 0x123456u);
}

}  // namespace
}  // namespace qel::gdi
