// Cosmetic lines: end-point ownership and tie rounding as measured under Wine, clipping against a slow
// per-pixel reference, pen styles, background gaps and dash continuity.
#include <gtest/gtest.h>

#include <random>
#include <set>
#include <sstream>
#include <utility>
#include <vector>

#include "line.h"
#include "raster_fixture.h"

namespace qel::gdi {
namespace {

using testing::Canvas;
using testing::Lines;
using testing::Pen;

using PixelSet = std::set<std::pair<int, int>>;

// Collects each pixel that differs from `background`, with (dx, dy) subtracted so the result can
// be relative to a line's start. A pixel painted in the background value goes unseen, so a test
// has to draw in another value.
PixelSet Painted(const Canvas& c, uint32_t background, int dx = 0, int dy = 0) {
  PixelSet s;
  for (int y = 0; y < c.surface().height; ++y) {
    for (int x = 0; x < c.surface().width; ++x) {
      if (c.At(x, y) != background) s.insert({x - dx, y - dy});
    }
  }
  return s;
}

// Reads "x,y" pairs until extraction fails; the comma lands in a char and is not checked. The
// result is a set, so the order of pairs in a table entry does not matter, and a comparison cannot
// show a pixel painted twice.
PixelSet Parse(const char* text) {
  PixelSet s;
  std::istringstream in(text);
  int x, y;
  char comma;
  while (in >> x >> comma >> y) s.insert({x, y});
  return s;
}

struct EndCase {
  int dx, dy;
  const char* pixels;  // relative to the start point
};

// LineTo from (0,0) to (dx,dy) under Wine: the start pixel is painted, the end pixel is not, and
// exact halves on the minor axis go to the smaller coordinate in all eight octants.
const EndCase kEndCases[] = {
    {0, 0, ""},
    {5, 0, "0,0 1,0 2,0 3,0 4,0"},
    {-5, 0, "0,0 -1,0 -2,0 -3,0 -4,0"},
    {0, 5, "0,0 0,1 0,2 0,3 0,4"},
    {0, -5, "0,0 0,-1 0,-2 0,-3 0,-4"},
    {4, 4, "0,0 1,1 2,2 3,3"},
    {-4, -4, "0,0 -1,-1 -2,-2 -3,-3"},
    {4, -4, "0,0 1,-1 2,-2 3,-3"},
    {-4, 4, "0,0 -1,1 -2,2 -3,3"},
    {4, 2, "0,0 1,0 2,1 3,1"},
    {-4, 2, "0,0 -1,0 -2,1 -3,1"},
    {4, -2, "0,0 1,-1 2,-1 3,-2"},
    {-4, -2, "0,0 -1,-1 -2,-1 -3,-2"},
    {2, 4, "0,0 0,1 1,2 1,3"},
    {-2, 4, "0,0 -1,1 -1,2 -2,3"},
    {2, -4, "0,0 0,-1 1,-2 1,-3"},
    {-2, -4, "0,0 -1,-1 -1,-2 -2,-3"},
    {6, 3, "0,0 1,0 2,1 3,1 4,2 5,2"},
    {-6, -3, "0,0 -1,-1 -2,-1 -3,-2 -4,-2 -5,-3"},
    {3, -6, "0,0 0,-1 1,-2 1,-3 2,-4 2,-5"},
    {-3, 6, "0,0 -1,1 -1,2 -2,3 -2,4 -3,5"},
    {5, 2, "0,0 1,0 2,1 3,1 4,2"},
    {7, 3, "0,0 1,0 2,1 3,1 4,2 5,2 6,3"},
    {-7, -3, "0,0 -1,0 -2,-1 -3,-1 -4,-2 -5,-2 -6,-3"},
    {2, 7, "0,0 0,1 1,2 1,3 1,4 1,5 2,6"},
    {12, -5, "0,0 1,0 2,-1 3,-1 4,-2 5,-2 6,-3 7,-3 8,-3 9,-4 10,-4 11,-5"},
    {-11, 12, "0,0 -1,1 -2,2 -3,3 -4,4 -5,5 -6,6 -6,7 -7,8 -8,9 -9,10 -10,11"},
};

TEST(CosmeticLine, OwnsItsStartAndRoundsTiesAsWine) {
  for (const EndCase& e : kEndCases) {
    SCOPED_TRACE(::testing::Message() << "to " << e.dx << "," << e.dy);
    Canvas c(40, 40, 32, 0xFFFFFF);
    const POINT pts[2] = {{20, 20}, {20 + e.dx, 20 + e.dy}};
    ASSERT_EQ(CosmeticPolyline(c.surface(), c.all(), pts, 2, Pen(0), nullptr), RasterFail::kNone);
    EXPECT_EQ(Painted(c, 0xFFFFFF, 20, 20), Parse(e.pixels));
  }
}

// The obvious version: every pixel of the segment, in order, then keep those the clip shows.
PixelSet ReferenceSegment(POINT a, POINT b, const std::vector<RECT>& clip, int w, int h) {
  PixelSet s;
  const int64_t dx = int64_t{b.x} - a.x, dy = int64_t{b.y} - a.y;
  // The number of pixels on the segment, end point left out. Coincident end points give n = 0,
  // which skips the loop and with it the division by 2n.
  const int64_t n = std::max(dx < 0 ? -dx : dx, dy < 0 ? -dy : dy);
  // With equal distances either axis would do, since the minor offset is then exactly i or -i.
  const bool x_major = (dx < 0 ? -dx : dx) >= (dy < 0 ? -dy : dy);
  for (int64_t i = 0; i < n; ++i) {
    const int64_t d = x_major ? dy : dx;
    // Nearest pixel to a + i/n (b - a) on the minor axis; halves go down: -floor((n - 2 i d) / 2n).
    const int64_t num = n - 2 * i * d, den = 2 * n;
    // C++ division truncates toward zero, so a negative inexact quotient needs one more step down.
    // From (0,0) to (4,2), den is 8: i = 2 gives num -4, quotient 0, floor -1 and minor 1. At i =
    // 3, -8 / 8 is exact and must stay -1.
    int64_t fl = num / den;
    if (num % den != 0 && num < 0) --fl;
    const int64_t minor = -fl;
    const int64_t major_step = ((x_major ? dx : dy) < 0) ? -i : i;
    const int64_t x = x_major ? a.x + major_step : a.x + minor;
    const int64_t y = x_major ? a.y + minor : a.y + major_step;
    // Tested apart from the clip because clip rectangles may reach past the canvas, and Painted()
    // can never report a pixel out there.
    if (x < 0 || y < 0 || x >= w || y >= h) continue;
    for (const RECT& r : clip) {
      if (x >= r.left && x < r.right && y >= r.top && y < r.bottom) s.insert({static_cast<int>(x), static_cast<int>(y)});
    }
  }
  return s;
}

// Clipping must not change which pixels a line picks. Restarting the rounding at a clip edge could
// shift the rest of the line by one on the minor axis; comparing whole sets catches missing and
// extra pixels alike.
TEST(CosmeticLine, ClippedLinesKeepTheUnclippedPixels) {
  std::mt19937 rng(11);
  // A banded clip: two rectangles in one band, one wider band below, one band past the surface.
  const std::vector<RECT> clip = {{3, 2, 20, 15}, {25, 2, 50, 15}, {0, 20, 70, 41}, {10, 44, 90, 90}};
  for (int trial = 0; trial < 400; ++trial) {
    // Every fourth trial draws coordinates from -2970 to 3029, so end points can lie far outside
    // the 64x48 canvas; the others use -60 to 119, where more lines cross the clip's edges and
    // gaps.
    const int spread = (trial % 4 == 0) ? 3000 : 90;
    const POINT a{static_cast<LONG>(rng() % (2 * spread)) - spread + 30,
                  static_cast<LONG>(rng() % (2 * spread)) - spread + 30};
    const POINT b{static_cast<LONG>(rng() % (2 * spread)) - spread + 30,
                  static_cast<LONG>(rng() % (2 * spread)) - spread + 30};
    Canvas c(64, 48, 8);
    const POINT pts[2] = {a, b};
    ASSERT_EQ(CosmeticPolyline(c.surface(), ClipRects{clip.data(), clip.size()}, pts, 2, Pen(1), nullptr),
              RasterFail::kNone);
    SCOPED_TRACE(::testing::Message() << a.x << "," << a.y << " -> " << b.x << "," << b.y);
    ASSERT_EQ(Painted(c, 0), ReferenceSegment(a, b, clip, 64, 48));
  }
}

// The first segment spans 2^32 - 1 on both axes, more than a signed 32-bit difference can hold.
// ReferenceSegment() is no help here, as it would loop once for each of those pixels.
TEST(CosmeticLine, ExtremeEndPointsAreSafe) {
  Canvas c(16, 16, 1);
  const POINT pts[] = {{INT32_MIN, INT32_MIN}, {INT32_MAX, INT32_MAX}, {INT32_MIN, INT32_MAX}, {5, 5},
                       {INT32_MAX, -7}};
  ASSERT_EQ(CosmeticPolyline(c.surface(), c.all(), pts, 5, Pen(1), nullptr), RasterFail::kNone);
  // The diagonal through the whole plane crosses the canvas's main diagonal.
  EXPECT_EQ(c.At(7, 7), 1u);
}

struct StyleCase {
  const char* name;
  uint32_t style;
  std::vector<uint32_t> user;
  const char* first_pixels;  // a horizontal line from x = 0, '#' pen, '.' gap
};

// Horizontal LineTo under Wine with one-pixel pens (ExtCreatePen for the user styles).
const StyleCase kStyles[] = {
    {"Dash", PS_DASH, {}, "##################......##################......####"},
    {"Dot", PS_DOT, {}, "###...###...###...###...###...###...###...###...###."},
    {"DashDot", PS_DASHDOT, {}, "#########......###......#########......###......####"},
    {"DashDotDot", PS_DASHDOTDOT, {}, "#########...###...###...#########...###...###...####"},
    {"Alternate", PS_ALTERNATE, {}, "#.#.#.#.#.#.#.#.#.#.#.#.#.#.#.#.#.#.#.#.#.#.#.#.#.#."},
    {"UserEven", PS_USERSTYLE, {2, 3, 4, 1}, "######.........############...######.........#######"},
    {"UserOdd", PS_USERSTYLE, {1, 2, 3}, "###......#########...######.........###......#######"},
    {"UserOne", PS_USERSTYLE, {3}, "#########.........#########.........#########......."},
};

// User runs come out at three pixels per unit: {2, 3, 4, 1} draws 6 on, 9 off, 12 on, 3 off. An
// odd-length list swaps dashes and gaps on its second pass, so {1, 2, 3} repeats after 36 pixels,
// not 18.
TEST(CosmeticLine, StylesRunAsWineDrawsThem) {
  for (const StyleCase& s : kStyles) {
    SCOPED_TRACE(s.name);
    // The line ends at x = n, which is excluded, so columns 0 to n - 1 are exactly the ones the
    // picture describes.
    const int n = static_cast<int>(std::string(s.first_pixels).size());
    Canvas c(n, 1, 8);
    CosmeticPen pen = Pen(1, s.style);
    pen.user_style = s.user.data();
    pen.user_style_count = s.user.size();
    const POINT pts[2] = {{0, 0}, {n, 0}};
    ASSERT_EQ(CosmeticPolyline(c.surface(), c.all(), pts, 2, pen, nullptr), RasterFail::kNone);
    EXPECT_EQ(c.Picture(0), std::string(s.first_pixels) + "\n");
  }
}

TEST(CosmeticLine, StyleCountsPixelsAlongTheMajorAxis) {
  // Wine, PS_DOT from (0,0) to (12,12) and from (2,0) to (17,8): three pixels on, three off, per step.
  Canvas c(18, 12, 8);
  // Neither call passes a dash state, so both lines begin with a dot. The flat line has 15 steps,
  // and steps 6 to 8 form its second dot at (8,3), (9,4) and (10,4).
  const POINT diag[2] = {{0, 0}, {12, 12}};
  const POINT flat[2] = {{2, 0}, {17, 8}};
  ASSERT_EQ(CosmeticPolyline(c.surface(), c.all(), diag, 2, Pen(1, PS_DOT), nullptr), RasterFail::kNone);
  ASSERT_EQ(CosmeticPolyline(c.surface(), c.all(), flat, 2, Pen(1, PS_DOT), nullptr), RasterFail::kNone);
  EXPECT_EQ(c.Picture(0), Lines({
                              "#.#...............",
                              ".#.##.............",
                              "..#...............",
                              "........#.........",
                              ".........##.......",
                              "..................",
                              "......#.......#...",
                              ".......#.......##.",
                              "........#.........",
                              "..................",
                              "..................",
                              "..................",
                          }));
}

TEST(CosmeticLine, DashesCarryAcrossThePolylineButRestartPerCall) {
  // Wine: Polyline (0,0)-(10,0)-(10,10)-(0,20) with PS_DASH keeps counting at each corner; the same
  // path drawn as separate LineTo calls restarts each segment, so its corners stay solid.
  Canvas c(32, 20, 8);
  // The corners fall at positions 10 and 20 of a 24-pixel period, 18 on and 6 off. The gap,
  // positions 18 to 23, therefore starts at (10,8), turns the corner and ends at (7,13); (6,14)
  // opens the next dash.
  const POINT path[4] = {{0, 0}, {10, 0}, {10, 10}, {0, 20}};
  ASSERT_EQ(CosmeticPolyline(c.surface(), c.all(), path, 4, Pen(1, PS_DASH), nullptr), RasterFail::kNone);
  // The same path moved right by 20. Each segment has 10 pixels, fewer than the 18 of a dash, so
  // restarting leaves all three solid.
  const POINT steps[4] = {{20, 0}, {30, 0}, {30, 10}, {20, 20}};
  for (int i = 0; i < 3; ++i) {
    ASSERT_EQ(CosmeticPolyline(c.surface(), c.all(), &steps[i], 2, Pen(1, PS_DASH), nullptr), RasterFail::kNone);
  }
  EXPECT_EQ(c.Picture(0), Lines({
                              "###########.........###########.",
                              "..........#...................#.",
                              "..........#...................#.",
                              "..........#...................#.",
                              "..........#...................#.",
                              "..........#...................#.",
                              "..........#...................#.",
                              "..........#...................#.",
                              "..............................#.",
                              "..............................#.",
                              "..............................#.",
                              ".............................#..",
                              "............................#...",
                              "...........................#....",
                              "......#...................#.....",
                              ".....#...................#......",
                              "....#...................#.......",
                              "...#...................#........",
                              "..#...................#.........",
                              ".#...................#..........",
                          }));
}

TEST(CosmeticLine, DashStateRoundTripsBetweenCalls) {
  Canvas a(30, 1, 8), b(30, 1, 8);
  const POINT whole[2] = {{0, 0}, {30, 0}};
  const POINT first[2] = {{0, 0}, {10, 0}};
  const POINT rest[2] = {{10, 0}, {30, 0}};
  ASSERT_EQ(CosmeticPolyline(a.surface(), a.all(), whole, 2, Pen(1, PS_DASH), nullptr), RasterFail::kNone);
  DashState dash;
  // This call neither paints nor counts its end point (10,0), so the next one resumes there at
  // position 10. Counting it would shift the remaining dashes by one pixel.
  ASSERT_EQ(CosmeticPolyline(b.surface(), b.all(), first, 2, Pen(1, PS_DASH), &dash), RasterFail::kNone);
  EXPECT_EQ(dash.position, 10u);
  ASSERT_EQ(CosmeticPolyline(b.surface(), b.all(), rest, 2, Pen(1, PS_DASH), &dash), RasterFail::kNone);
  EXPECT_EQ(a.Picture(0), b.Picture(0));
  // The saved position stays within the pattern's period: 10 + 20 = 30 becomes 6.
  EXPECT_EQ(dash.position, 30u % 24u);
}

TEST(CosmeticLine, OpaqueBackgroundFillsGapsThroughTheRop2) {
  // Wine: CreatePen(PS_DASH) red over white with an OPAQUE green background and R2_XORPEN.
  Canvas c(30, 1, 32, 0xFFFFFF);
  CosmeticPen pen = Pen(0xFF0000, PS_DASH, R2_XORPEN);
  pen.bk_mode = OPAQUE;
  pen.bk_pixel = 0x00FF00;
  const POINT pts[2] = {{0, 0}, {30, 0}};
  ASSERT_EQ(CosmeticPolyline(c.surface(), c.all(), pts, 2, pen, nullptr), RasterFail::kNone);
  // Both colours are XORed with the white canvas: the pen gives 0x00FFFF and the background
  // 0xFF00FF. A background copied straight into the gaps would read 0x00FF00. Thirty columns cover
  // one full period and the start of the next dash.
  for (int x = 0; x < 30; ++x) {
    const bool dash = (x % 24) < 18;
    EXPECT_EQ(c.At(x, 0), dash ? 0x00FFFFu : 0xFF00FFu) << x;
  }
}

TEST(CosmeticLine, SolidPensIgnoreTheBackgroundMode) {
  Canvas c(8, 1, 8);
  CosmeticPen pen = Pen(1);
  pen.bk_mode = OPAQUE;
  // Differs from both the pen's 1 and the canvas's 0, so a stray background pixel would show.
  pen.bk_pixel = 2;
  const POINT pts[2] = {{0, 0}, {8, 0}};
  ASSERT_EQ(CosmeticPolyline(c.surface(), c.all(), pts, 2, pen, nullptr), RasterFail::kNone);
  for (int x = 0; x < 8; ++x) EXPECT_EQ(c.At(x, 0), 1u);
}

TEST(CosmeticLine, NullPenAndDegenerateInputDrawNothing) {
  Canvas c(8, 8, 8);
  // Three separate reasons to draw nothing, none of them an error. The full path holds a real
  // segment, so only PS_NULL stops it; a single point makes no segment; and with two equal points
  // the start is also the excluded end.
  const POINT pts[3] = {{1, 1}, {1, 1}, {6, 6}};
  ASSERT_EQ(CosmeticPolyline(c.surface(), c.all(), pts, 3, Pen(1, PS_NULL), nullptr), RasterFail::kNone);
  ASSERT_EQ(CosmeticPolyline(c.surface(), c.all(), pts, 1, Pen(1), nullptr), RasterFail::kNone);
  ASSERT_EQ(CosmeticPolyline(c.surface(), c.all(), pts, 2, Pen(1), nullptr), RasterFail::kNone);
  EXPECT_EQ(Painted(c, 0), PixelSet{});
}

TEST(CosmeticLine, RefusesWhatItCannotDraw) {
  Canvas c(4, 4, 8);
  const POINT pts[2] = {{0, 0}, {3, 3}};
  EXPECT_EQ(CosmeticPolyline(c.surface(), c.all(), nullptr, 2, Pen(1), nullptr), RasterFail::kBadArgument);
  // pts holds only two points, so the count has to be refused before any point past them is read.
  EXPECT_EQ(CosmeticPolyline(c.surface(), c.all(), pts, kMaxPointsPerCall + 1, Pen(1), nullptr),
            RasterFail::kTooManyPoints);
  EXPECT_EQ(CosmeticPolyline(c.surface(), c.all(), pts, 2, Pen(1, PS_SOLID, 0), nullptr), RasterFail::kBadArgument);
  EXPECT_EQ(CosmeticPolyline(c.surface(), c.all(), pts, 2, Pen(1, 12), nullptr), RasterFail::kBadArgument);
  CosmeticPen user = Pen(1, PS_USERSTYLE);
  EXPECT_EQ(CosmeticPolyline(c.surface(), c.all(), pts, 2, user, nullptr), RasterFail::kBadArgument);
  // Runs that are all zero add up to a period of zero, leaving the dash position nothing to
  // advance through.
  const uint32_t zeros[2] = {0, 0};
  user.user_style = zeros;
  user.user_style_count = 2;
  EXPECT_EQ(CosmeticPolyline(c.surface(), c.all(), pts, 2, user, nullptr), RasterFail::kBadArgument);
  const uint32_t many[17] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
  user.user_style = many;
  user.user_style_count = 17;
  EXPECT_EQ(CosmeticPolyline(c.surface(), c.all(), pts, 2, user, nullptr), RasterFail::kBadArgument);
  // The refused calls share one canvas, so this single check shows that none of them painted
  // before failing.
  EXPECT_EQ(Painted(c, 0), PixelSet{});
}

TEST(PolygonFrame, EachFigureRestartsTheStyle) {
  // Wine: PolyPolygon frames with PS_DOT; the second figure starts with a dot although the first
  // one's 16 pixels end mid-gap.
  Canvas c(30, 11, 8);
  // The first figure has 7 + 2 + 7 pixels, its last edge closing back to (1,6). Sixteen is
  // position 4 of the 6-pixel dot period, so a carried style would leave (20,6) and (21,6) blank.
  const POINT pts[6] = {{1, 6}, {8, 6}, {8, 8}, {20, 6}, {30, 6}, {30, 9}};
  const INT counts[2] = {3, 3};
  ASSERT_EQ(FramePolygon(c.surface(), c.all(), pts, counts, 2, Pen(1, PS_DOT), nullptr), RasterFail::kNone);
  const std::vector<std::string> rows = c.Rows(0);
  EXPECT_EQ(rows[6], ".###...##...........###...###.");
  EXPECT_EQ(rows[7], "...###..#..............###....");
  EXPECT_EQ(rows[8], "..............................");
  // Pixels off the canvas still use up the style. The edge at x = 30 lies outside the 30 columns
  // but takes positions 10 to 12, and (30,9) takes 13, which puts (29,9) at 14, inside a dot.
  EXPECT_EQ(rows[9], ".............................#");
}

}  // namespace
}  // namespace qel::gdi
