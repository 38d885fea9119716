// Span writers at every depth, clipping by bands, and brush patterns, through FillRects.
#include <gtest/gtest.h>

#include <climits>
#include <vector>

#include "raster_fixture.h"

namespace qel::gdi {
namespace {

using testing::Canvas;

// Drives FillRects over small canvases and reads the pixels back. A parameterised suite repeats
// the solid-run and overreach tests for several pixel depths and row orders, since packed depths
// share bytes between neighbouring pixels. The remaining tests use fixed canvases to cover clip
// bands, the anchoring and masking of brush patterns, calls that must change nothing, and
// arguments that must be refused.
struct DepthCase {
  uint16_t bits;
  bool bottom_up;
};

class SpanDepth : public ::testing::TestWithParam<DepthCase> {};

TEST_P(SpanDepth, SolidRunsCoverExactlyTheirPixels) {
  const DepthCase d = GetParam();
  // At 1 bit a pixel can hold just 0 or 1, while 0x5 fits in the four bits of the next depth and
  // mixes set and clear bits.
  const uint32_t ink = d.bits == 1 ? 1 : 0x5;
  // Every start and end offset inside two bytes, so packed depths hit each partial-byte case.
  for (int32_t x0 = 0; x0 < 17; ++x0) {
    // Starting at x0 includes the empty run, which must paint nothing. The longest run is 18
    // pixels and the furthest end is 16 + 18 = 34, still inside the 40 columns.
    for (int32_t x1 = x0; x1 < x0 + 19; ++x1) {
      Canvas c(40, 3, d.bits, 0, d.bottom_up);
      // The middle of three rows, so that spill into the row before or after would be seen.
      const RECT r{x0, 1, x1, 2};
      ASSERT_EQ(FillRects(c.surface(), c.all(), &r, 1, testing::Solid(ink), R2_COPYPEN), RasterFail::kNone);
      for (int32_t y = 0; y < 3; ++y) {
        for (int32_t x = 0; x < 40; ++x) {
          const bool in = y == 1 && x >= x0 && x < x1;
          ASSERT_EQ(c.At(x, y), in ? ink : 0u) << "span " << x0 << ".." << x1 << " pixel " << x << "," << y;
        }
      }
    }
  }
}

TEST_P(SpanDepth, RectanglesReachingPastEveryEdgeStayOnTheSurface) {
  const DepthCase d = GetParam();
  // The canvas's memory ends at a guard page; a write past a row or the last row faults here.
  Canvas c(13, 7, d.bits, 0, d.bottom_up);
  // The first box is wider than an int32_t can express, so its edges must be cut to the surface
  // before a width is taken from them. The second covers x 0 to 2 and y 0 to 1 of the surface, the
  // third x 10 to 12 and y 5 to 6.
  const RECT rects[] = {{INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX}, {-5, -5, 3, 2}, {10, 5, 100, 100}};
  // XOR with 1 records coverage as parity: one pass gives 1, two passes give 0 again.
  ASSERT_EQ(FillRects(c.surface(), c.all(), rects, 3, testing::Solid(1), R2_XORPEN), RasterFail::kNone);
  EXPECT_EQ(c.At(0, 0), 0u);   // covered twice
  EXPECT_EQ(c.At(5, 3), 1u);   // covered once
  EXPECT_EQ(c.At(12, 6), 0u);  // covered twice
}

INSTANTIATE_TEST_SUITE_P(AllDepths, SpanDepth,
                         ::testing::Values(DepthCase{1, false}, DepthCase{4, false}, DepthCase{8, false},
                                           DepthCase{16, false}, DepthCase{24, false}, DepthCase{32, false},
                                           DepthCase{1, true}, DepthCase{4, true}, DepthCase{24, true}),
                         [](const auto& param_info) {
                           // The row order is part of the name because 1, 4 and 24 bits occur in
                           // both orders and test names within a suite must be unique.
                           return std::to_string(param_info.param.bits) + (param_info.param.bottom_up ? "BottomUp" : "TopDown");
                         });

TEST(SpanClip, PaintsOnlyInsideTheBands) {
  Canvas c(12, 8, 8);
  // Two bands: rows 1..3 with two rectangles, rows 5..6 with one reaching past the surface.
  const RECT bands[] = {{1, 1, 3, 3}, {6, 1, 9, 3}, {-4, 5, 30, 7}};
  const RECT big{0, 0, 12, 8};
  // Right edges are exclusive, so the band from 6 to 9 shows columns 6, 7 and 8.
  ASSERT_EQ(FillRects(c.surface(), ClipRects{bands, 3}, &big, 1, testing::Solid(9), R2_COPYPEN),
            RasterFail::kNone);
  EXPECT_EQ(c.Picture(0), testing::Lines({
                              "............",
                              ".##...###...",
                              ".##...###...",
                              "............",
                              "............",
                              "############",
                              "############",
                              "............",
                          }));
}

TEST(SpanClip, EmptyClipPaintsNothing) {
  Canvas c(4, 4, 32);
  const RECT r{0, 0, 4, 4};
  // A clip of zero rectangles means that nothing is visible, not that clipping is off, and the
  // call still succeeds.
  ASSERT_EQ(FillRects(c.surface(), ClipRects{nullptr, 0}, &r, 1, testing::Solid(7), R2_COPYPEN),
            RasterFail::kNone);
  EXPECT_EQ(c.Picture(0), testing::Lines({"....", "....", "....", "...."}));
}

TEST(SpanBrush, PatternIsAnchoredAtTheBrushOrigin) {
  // 0xEE does not occur in the pattern, so a pixel the brush missed would stand out.
  Canvas c(7, 4, 8, 0xEE);
  const uint32_t pattern[6] = {1, 2, 3,
                               4, 5, 6};
  // Value initialisation leaves the opaque pointer null, and with no mask the whole pattern is
  // painted.
  BrushFill b{};
  b.kind = BrushFill::Kind::kPattern;
  b.pattern = pattern;
  b.pattern_width = 3;
  b.pattern_height = 2;
  b.origin_x = 1;   // pattern column 0 lands on x = 1, 4, 7, ... and on x = -2
  b.origin_y = -1;  // pattern row 0 lands on y = -1, 1, 3
  const RECT r{0, 0, 7, 4};
  ASSERT_EQ(FillRects(c.surface(), c.all(), &r, 1, b, R2_COPYPEN), RasterFail::kNone);
  // At (0, 0) the pattern column is 0 - 1 = -1, which wraps to 2, and the row is 0 + 1 = 1, giving
  // the 6. C++'s % yields -1 there, so the wrap has to handle negative values.
  const uint32_t expected[4][7] = {{6, 4, 5, 6, 4, 5, 6},
                                   {3, 1, 2, 3, 1, 2, 3},
                                   {6, 4, 5, 6, 4, 5, 6},
                                   {3, 1, 2, 3, 1, 2, 3}};
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 7; ++x) EXPECT_EQ(c.At(x, y), expected[y][x]) << x << "," << y;
  }
}

TEST(SpanBrush, TransparentPatternPixelsKeepTheDestination) {
  Canvas c(4, 1, 32, 0x777777);
  const uint32_t pattern[2] = {0x111111, 0x222222};
  // One entry per pattern pixel; zero leaves the destination alone.
  const uint8_t opaque[2] = {1, 0};
  BrushFill b{};
  b.kind = BrushFill::Kind::kPattern;
  b.pattern = pattern;
  b.opaque = opaque;
  b.pattern_width = 2;
  b.pattern_height = 1;
  const RECT r{0, 0, 4, 1};
  ASSERT_EQ(FillRects(c.surface(), c.all(), &r, 1, b, R2_XORPEN), RasterFail::kNone);
  EXPECT_EQ(c.At(0, 0), 0x777777u ^ 0x111111u);
  // The masked pixel is skipped, not combined: XOR with 0x222222 would have given 0x555555.
  EXPECT_EQ(c.At(1, 0), 0x777777u);
  EXPECT_EQ(c.At(2, 0), 0x777777u ^ 0x111111u);
  EXPECT_EQ(c.At(3, 0), 0x777777u);
}

TEST(SpanBrush, NullBrushAndNopChangeNothing) {
  Canvas c(4, 2, 24, 0x123456);
  const RECT r{0, 0, 4, 2};
  ASSERT_EQ(FillRects(c.surface(), c.all(), &r, 1, testing::NoBrush(), R2_COPYPEN), RasterFail::kNone);
  // Pixel 0 would turn the canvas black under R2_COPYPEN, so an unchanged canvas shows that R2_NOP
  // was honoured.
  ASSERT_EQ(FillRects(c.surface(), c.all(), &r, 1, testing::Solid(0), R2_NOP), RasterFail::kNone);
  EXPECT_EQ(c.Picture(0x123456), testing::Lines({"....", "...."}));
}

TEST(SpanBrush, UnknownRop2IsRefused) {
  Canvas c(2, 2, 8);
  const RECT r{0, 0, 2, 2};
  // Valid codes run from 1 to 16; 0 and 17 are the nearest values on either side.
  EXPECT_EQ(FillRects(c.surface(), c.all(), &r, 1, testing::Solid(1), 0), RasterFail::kBadArgument);
  EXPECT_EQ(FillRects(c.surface(), c.all(), &r, 1, testing::Solid(1), 17), RasterFail::kBadArgument);
  // A null rectangle array is refused when the count says there is one to read.
  EXPECT_EQ(FillRects(c.surface(), c.all(), nullptr, 1, testing::Solid(1), R2_COPYPEN), RasterFail::kBadArgument);
}

}  // namespace
}  // namespace qel::gdi
