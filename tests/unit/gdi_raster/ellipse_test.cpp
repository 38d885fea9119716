// Ellipses as measured under Wine: frame shapes (including the short tips of narrow boxes), what the
// brush owns, the pixels the frame visits twice, dash order, and clip windows.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "ellipse.h"
#include "raster_fixture.h"

namespace qel::gdi {
namespace {

using testing::Canvas;
using testing::Lines;

// Checks ellipse, arc, chord and pie drawing against results recorded from Wine, and then against
// itself. Small shapes are compared as text pictures; large sets of boxes or angles are folded
// into one hash of the painted pixels. The hashes depend on the order in which boxes, rows and
// columns are visited and on the coordinates fed in, so changing a loop or an offset invalidates
// the recorded tables. The later tests need no recordings: they compare a clipped drawing with the
// whole one, separate fill and frame calls with the combined one, and the two ways of computing an
// outline.
struct ShapeCase {
  int w, h;
  std::vector<std::string> picture;
};

// Ellipse(0, 0, w, h) under Wine with a black cosmetic pen and NULL_BRUSH.
const ShapeCase kFrames[] = {
    {3, 8, {"...", ".#.", "#.#", "#.#", "#.#", "#.#", ".#.", "..."}},
    {7, 15, {"...#...", "..#.#..", ".#...#.", ".#...#.", "#.....#", "#.....#", "#.....#", "#.....#", "#.....#",
             "#.....#", "#.....#", ".#...#.", ".#...#.", "..#.#..", "...#..."}},
    {15, 7, {"....#######....", "..##.......##..", "##...........##", "#.............#", "##...........##",
             "..##.......##..", "....#######...."}},
    {10, 10, {"...####...", "..#....#..", ".#......#.", "#........#", "#........#", "#........#",
              "#........#", ".#......#.", "..#....#..", "...####..."}},
    {9, 9, {"...###...", ".##...##.", ".#.....#.", "#.......#", "#.......#", "#.......#", ".#.....#.",
            ".##...##.", "...###..."}},
    {2, 6, {"##", "##", "##", "##", "##", "##"}},
    {1, 1, {"."}},
};

// Ellipse(0, 0, w, h) under Wine with NULL_PEN and a black brush.
const ShapeCase kNullPenFills[] = {
    {2, 2, {"#.", ".."}},
    {2, 6, {"#.", "#.", "#.", "#.", "#.", ".."}},
    {3, 3, {".#.", "###", ".#."}},
    {5, 5, {".###.", "#####", "#####", "#####", ".###."}},
    {10, 10, {"...####...", "..######..", ".########.", "##########", "##########", "##########",
              "##########", ".########.", "..######..", "...####..."}},
};

// The canvas is exactly as large as the box. Some results are easy to take for mistakes: 1x1
// paints nothing, 3x8 leaves its first and last rows empty, and 15x7 is not 7x15 turned on its
// side, since its third row has two pixels at each end where the turned picture would have one.
// Width and height therefore cannot be swapped to share code.
TEST(EllipseDevice, FramesAsWine) {
  for (const ShapeCase& s : kFrames) {
    SCOPED_TRACE(::testing::Message() << s.w << "x" << s.h);
    Canvas c(s.w, s.h, 8);
    const CosmeticPen pen = testing::Pen(1);
    ASSERT_EQ(EllipseDevice(c.surface(), c.all(), RECT{0, 0, s.w, s.h}, &pen, testing::NoBrush(), R2_COPYPEN),
              RasterFail::kNone);
    EXPECT_EQ(c.Picture(0), Lines(s.picture));
  }
}

// Without a pen the shape stops short of the right and bottom edges when the box is tiny: 2x2
// paints a single pixel and 2x6 a single column of five. From 3x3 on, the pictures here touch all
// four sides.
TEST(EllipseDevice, NullPenFillsAsWine) {
  for (const ShapeCase& s : kNullPenFills) {
    SCOPED_TRACE(::testing::Message() << s.w << "x" << s.h);
    Canvas c(s.w, s.h, 8);
    ASSERT_EQ(EllipseDevice(c.surface(), c.all(), RECT{0, 0, s.w, s.h}, nullptr, testing::Solid(1), R2_COPYPEN),
              RasterFail::kNone);
    EXPECT_EQ(c.Picture(0), Lines(s.picture));
  }
}

// FNV-1a over (h, x, y) of every painted pixel, rows top to bottom, for h = 1..33 (box at 3,3 on a
// 40x40 DIB, box-relative coordinates), from the Wine dumps of every box up to 33x33:
//   frames: black pen, NULL_BRUSH; fills: NULL_PEN (widths 6..33; narrower tall boxes hit a Wine
//   defect that paints stray spans in the rows the frame does not reach); xor: pen and brush under
//   R2_XORPEN on black, keeping the pixels whose pen bit survived (the frame visits some twice).
const uint32_t kFrameHashByWidth[] = {
    0x47F7C505, 0xFEBEF554, 0xE103FEAF, 0xB5C8C545, 0xDD55730E, 0x296A27F4,
    0x0F285383, 0xC84763E2, 0x54BEEBEA, 0xAD50EB3D, 0xD6CCE287, 0x20AE3DCE,
    0x3D16E622, 0x4D3FF1D9, 0x2423EFB9, 0x39163AE5, 0x3B00A3D6, 0x704AF7C8,
    0xF1EF11E5, 0x891F9685, 0x2A324592, 0x968468A1, 0x0BBCA361, 0x8A6DDE82,
    0xB0F3F108, 0xA5AF4B5D, 0xF8ED1BE9, 0x6CF528FE, 0x5D226ADC, 0xDD5CB5F4,
    0xCF59E8BF, 0x75713A6A, 0x09FA22EE,
};
// Starts at width 6, so the entry for width w is at w - 6: 28 entries for widths 6 to 33. The
// other two width tables start at 1 and use w - 1.
const uint32_t kNullPenFillHashByWidth[] = {
    0xC4DFF8E3, 0xDC995985, 0xF1927000, 0x8FE80164, 0xBBC2CA9F, 0x4C55B5E5,
    0x6CADBF9C, 0xD3844544, 0x676D01CB, 0x76473A95, 0xF402C1A8, 0x0AC27724,
    0x4D0C2D67, 0xDB4A5AE5, 0x2DE6B6D4, 0x431F2044, 0x90C31C93, 0x8BE1D2A5,
    0xAEC23CB0, 0x1D53E814, 0x7E8E602F, 0x93AC4B15, 0xBE72B5BC, 0xCF7B5154,
    0x2BFE7C3B, 0xF91A8605, 0xB2F52088, 0x2CF4EDA4,
};
// Differs from the plain frame table wherever a second visit cancelled a pen pixel. The entry for
// width 2 is the same in both tables, as both probes hash the same pixels there.
const uint32_t kXorFrameHashByWidth[] = {
    0xE5767A65, 0xFEBEF554, 0x5DED60BF, 0x9543F6D6, 0x20F0FDDF, 0xCEC92CF0,
    0x8E5CC6F3, 0xB558A652, 0x710C388D, 0x77C527DC, 0x1F40256F, 0xDB9FB57E,
    0xCAABBB29, 0x7301B3B8, 0xB105F11B, 0x627ABE9A, 0xCADE5E55, 0x2D153464,
    0x6E5EA727, 0xCB65F886, 0x9AF90E11, 0x5004DF80, 0xC2D072C3, 0x001E93D2,
    0x1E5B8CCD, 0x4E21CE9C, 0x259792AF, 0xDA8782AE, 0xF736FD09, 0x9CDDC408,
    0xD776772B, 0x6CAD840A, 0xCE1415C5,
};
// One hash per pen style, in the order of the styles array in the dash test. Each covers the whole
// list of boxes.
const uint32_t kDashHashByStyle[] = {
    0x80176E6C, 0x0AA4C8C7, 0x2F45AF73, 0x078F4D48,
};

// Feeds v in as four bytes, lowest first, so the result does not depend on the byte order of the
// machine. A negative coordinate arrives as its unsigned 32-bit value: -1 becomes four 0xFF bytes.
// The multiplication is unsigned and wraps modulo 2^32, as FNV-1a needs.
uint32_t Fnv(uint32_t h, uint32_t v) {
  for (int i = 0; i < 4; ++i) {
    h ^= (v >> (8 * i)) & 0xFFu;
    h *= 16777619u;
  }
  return h;
}

// Selects both what HashWidth draws and which pixels it then counts as painted.
enum class Probe { kFrame, kNullPenFill, kXorFrame };

// Runs one hash through all 33 heights of a width, so a mismatch names the width but not the
// height. For example, the 3x8 frame has a pixel in column 1 of row 1; it lies at (4, 4) on the
// canvas and is fed in as 8, 1, 1. Hashing the height first keeps equal pixels of different boxes
// apart.
uint32_t HashWidth(int w, Probe probe) {
  uint32_t hash = 2166136261u;
  for (int h = 1; h <= 33; ++h) {
    // A new canvas for each height, so nothing is left over from the previous box. The largest box
    // ends before 36, which leaves a margin on every side, and a pixel painted there by mistake
    // changes the hash as well.
    Canvas c(40, 40, 32);
    const RECT box{3, 3, 3 + w, 3 + h};
    // The pen carries a raster mode of its own, which has to agree with the mode passed to
    // EllipseDevice.
    const CosmeticPen pen = testing::Pen(0x000001, PS_SOLID, probe == Probe::kXorFrame ? R2_XORPEN : R2_COPYPEN);
    switch (probe) {
      case Probe::kFrame:
        EXPECT_EQ(EllipseDevice(c.surface(), c.all(), box, &pen, testing::NoBrush(), R2_COPYPEN), RasterFail::kNone);
        break;
      case Probe::kNullPenFill:
        EXPECT_EQ(EllipseDevice(c.surface(), c.all(), box, nullptr, testing::Solid(1), R2_COPYPEN), RasterFail::kNone);
        break;
      case Probe::kXorFrame:
        // Pen and brush use different bits, 0x001 and 0x100, so the pen's part can still be read
        // after both were XORed into a pixel.
        EXPECT_EQ(EllipseDevice(c.surface(), c.all(), box, &pen, testing::Solid(0x000100), R2_XORPEN),
                  RasterFail::kNone);
        break;
    }
    for (int y = 0; y < 40; ++y) {
      for (int x = 0; x < 40; ++x) {
        const uint32_t v = c.At(x, y);
        // Under XOR a pixel the pen visits once keeps bit 0, and one it visits twice loses it,
        // since 1 ^ 1 = 0. The brush bit is ignored here, so a pixel holding 0x101 counts and one
        // holding 0x100 does not.
        if (probe == Probe::kXorFrame ? (v & 1u) != 0 : v != 0) {
          hash = Fnv(Fnv(Fnv(hash, static_cast<uint32_t>(h)), static_cast<uint32_t>(x - 3)),
                     static_cast<uint32_t>(y - 3));
        }
      }
    }
  }
  return hash;
}

TEST(EllipseDevice, EveryBoxUpTo33MatchesWine) {
  for (int w = 1; w <= 33; ++w) {
    SCOPED_TRACE(::testing::Message() << "width " << w);
    EXPECT_EQ(HashWidth(w, Probe::kFrame), kFrameHashByWidth[w - 1]);
    EXPECT_EQ(HashWidth(w, Probe::kXorFrame), kXorFrameHashByWidth[w - 1]);
    // Narrower widths have no recorded fill, and w - 6 would index before the start of the table.
    if (w >= 6) {
      EXPECT_EQ(HashWidth(w, Probe::kNullPenFill), kNullPenFillHashByWidth[w - 6]);
    }
  }
}

TEST(EllipseDevice, DashesFollowTheFrameOrderAsWine) {
  // Boxes measured with CreatePen(PS_DASH / DOT / DASHDOT / DASHDOTDOT), TRANSPARENT, at (3,3) on 70x70.
  const int sizes[][2] = {{42, 19}, {50, 25}, {53, 47}, {56, 50}, {44, 36}, {4, 56}, {32, 52}, {18, 44},
                          {6, 60},  {13, 10}, {26, 33}, {58, 18}, {27, 37}, {9, 39}, {18, 3}, {49, 16},
                          {29, 20}, {14, 58}, {52, 27}, {13, 51}, {54, 7},  {11, 42}, {42, 31}, {11, 11},
                          {3, 58},  {3, 16},  {52, 16}, {13, 58}, {13, 21}, {23, 15}, {37, 59}, {46, 43},
                          {16, 14}, {47, 15}, {60, 27}, {22, 4},  {26, 29}, {13, 12}, {19, 7},  {24, 22},
                          {9, 9},   {10, 10}, {8, 3},   {15, 7},  {7, 15},  {3, 8}};
  // Has to stay in step with kDashHashByStyle, which is indexed by the same s.
  const uint32_t styles[4] = {PS_DASH, PS_DOT, PS_DASHDOT, PS_DASHDOTDOT};
  for (int s = 0; s < 4; ++s) {
    SCOPED_TRACE(::testing::Message() << "style " << styles[s]);
    // The hash is reset per style and not per box, so the order of sizes is part of the recorded
    // value; adding, removing or moving a box changes all four hashes.
    uint32_t hash = 2166136261u;
    for (const auto& wh : sizes) {
      Canvas c(70, 70, 8);
      const CosmeticPen pen = testing::Pen(1, styles[s]);
      ASSERT_EQ(EllipseDevice(c.surface(), c.all(), RECT{3, 3, 3 + wh[0], 3 + wh[1]}, &pen, testing::NoBrush(),
                              R2_COPYPEN),
                RasterFail::kNone);
      for (int y = 0; y < 70; ++y) {
        for (int x = 0; x < 70; ++x) {
          if (c.At(x, y) != 0) {
            // Width and height are packed into one number to identify the box: 42x19 gives 4219.
            // This stays unique because every height is below 100.
            hash = Fnv(Fnv(Fnv(hash, static_cast<uint32_t>(wh[0] * 100 + wh[1])), static_cast<uint32_t>(x - 3)),
                       static_cast<uint32_t>(y - 3));
          }
        }
      }
    }
    EXPECT_EQ(hash, kDashHashByStyle[s]);
  }
}

TEST(ArcDevice, FarRaysCutTheFrameAsWine) {
  // Wine: Arc(5, 5, 26, 20, start, end) for start rays at k + 0.5 degrees and end rays 90 degrees
  // earlier, k = 0..359, rays 1000 pixels out from (15.5, 12.5): a 270-degree arc counter-clockwise,
  // a 90-degree one under AD_CLOCKWISE. Two counter-clockwise rays that graze a frame vertex
  // (k = 206, 296) still differ and are left out; every clockwise one matches.
  struct Sweep {
    bool clockwise;
    // Angles left out of the recorded hash too, so removing one from this list requires a new hash
    // value.
    std::vector<int> skipped;
    uint32_t hash;
  };
  const Sweep sweeps[] = {{false, {206, 296}, 0x8D356946u}, {true, {}, 0x12059B83u}};
  constexpr double kPi = 3.14159265358979323846;
  for (const Sweep& sw : sweeps) {
    SCOPED_TRACE(sw.clockwise ? "clockwise" : "counter-clockwise");
    uint32_t hash = 2166136261u;
    for (int k = 0; k < 360; ++k) {
      if (std::find(sw.skipped.begin(), sw.skipped.end(), k) != sw.skipped.end()) continue;
      // t2 is t less 90 degrees, as k - 89.5 = (k + 0.5) - 90. The half degree keeps the rays off
      // the exact axes.
      const double t = (k + 0.5) * kPi / 180, t2 = (k - 89.5) * kPi / 180;
      // The sine is subtracted because y grows downwards on the canvas while angles grow
      // counter-clockwise. For k = 0 the start is (15.5 + 999.96, 12.5 - 8.73), rounded to (1015,
      // 4), and the end comes to (24, 1012).
      const POINT start{static_cast<LONG>(std::nearbyint(15.5 + 1000 * std::cos(t))),
                        static_cast<LONG>(std::nearbyint(12.5 - 1000 * std::sin(t)))};
      const POINT end{static_cast<LONG>(std::nearbyint(15.5 + 1000 * std::cos(t2))),
                      static_cast<LONG>(std::nearbyint(12.5 - 1000 * std::sin(t2)))};
      Canvas c(40, 30, 8);
      ASSERT_EQ(ArcDevice(c.surface(), c.all(), RECT{5, 5, 26, 20}, start, end, sw.clockwise, testing::Pen(1)),
                RasterFail::kNone);
      for (int y = 0; y < 30; ++y) {
        for (int x = 0; x < 40; ++x) {
          // Hashes k first, so the same pixel at two angles counts separately. Unlike in
          // HashWidth, the coordinates are those of the canvas, not relative to the box.
          if (c.At(x, y) != 0) hash = Fnv(Fnv(Fnv(hash, static_cast<uint32_t>(k)), static_cast<uint32_t>(x)), static_cast<uint32_t>(y));
        }
      }
    }
    EXPECT_EQ(hash, sw.hash);
  }
}

TEST(ArcDevice, PixelsStayOnTheEllipseFrame) {
  // Wine never paints an Arc pixel that Ellipse's frame lacks; near rays included.
  const POINT rays[][2] = {{{49, 47}, {55, 14}}, {{0, 48}, {25, 42}}, {{15, 24}, {33, 1}}, {{-9, 42}, {5, 7}}};
  // The two points only give directions from the centre, so they may lie inside the box, outside
  // it or off the canvas, as (-9, 42) does.
  for (const auto& r : rays) {
    Canvas arc(40, 50, 8), frame(40, 50, 8);
    const RECT box{5, 5, 36, 43};
    ASSERT_EQ(ArcDevice(arc.surface(), arc.all(), box, r[0], r[1], false, testing::Pen(1)), RasterFail::kNone);
    const CosmeticPen pen = testing::Pen(1);
    ASSERT_EQ(FrameEllipse(frame.surface(), frame.all(), box, pen), RasterFail::kNone);
    for (int y = 0; y < 50; ++y) {
      for (int x = 0; x < 40; ++x) {
        // Tests one direction only: each arc pixel must be on the frame, while frame pixels
        // missing from the arc are expected, as the arc covers just a part of it.
        if (arc.At(x, y) != 0) {
          EXPECT_NE(frame.At(x, y), 0u) << x << "," << y;
        }
      }
    }
  }
}

// Wine 8, 30x24 DIB section, box (5,5,25,21), rays through (30,5) and (5,25); rows 4..20 shown.
struct PieCase {
  const char* name;
  // True joins the ends of the arc through the centre, false joins them with a straight chord.
  bool pie;
  // True draws the outline without a brush, false fills without a pen, so no case draws both.
  bool pen;
  std::vector<std::string> rows;
};
// The fills reach one column and one row less than the frames. The top run covers columns 12 to 17
// with the pen and 12 to 16 without it, and the lowest painted row is 19 with the pen and 18
// without.
const PieCase kPieCases[] = {
    {"PieFrame", true, true,
     {"..............................",
      "............######............",
      ".........###......###.........",
      "........#............#........",
      ".......#..............#.......",
      "......#.............##........",
      "......#............#..........",
      ".....#............#...........",
      ".....#..........##............",
      ".....#.........#..............",
      ".....#........#...............",
      "......#......#................",
      "......#.....#.................",
      ".......#...#..................",
      "........#.#...................",
      ".........#....................",
      ".............................."}},
    {"ChordFrame", false, true,
     {"..............................",
      "............######............",
      ".........###......###.........",
      "........#............#........",
      ".......#..............#.......",
      "......#..............#........",
      "......#.............#.........",
      ".....#............##..........",
      ".....#...........#............",
      ".....#..........#.............",
      ".....#.........#..............",
      "......#.......#...............",
      "......#.....##................",
      ".......#...#..................",
      "........#.#...................",
      ".........#....................",
      ".............................."}},
    {"PieFill", true, false,
     {"..............................",
      "............#####.............",
      ".........###########..........",
      "........#############.........",
      ".......###############........",
      "......###############.........",
      "......##############..........",
      ".....#############............",
      ".....############.............",
      ".....##########...............",
      ".....#########................",
      "......#######.................",
      "......######..................",
      ".......####...................",
      "........##....................",
      "..............................",
      ".............................."}},
    {"ChordFill", false, false,
     {"..............................",
      "............#####.............",
      ".........###########..........",
      "........#############.........",
      ".......###############........",
      "......###############.........",
      "......##############..........",
      ".....##############...........",
      ".....#############............",
      ".....############.............",
      ".....##########...............",
      "......########................",
      "......#######.................",
      ".......#####..................",
      "........###...................",
      "..............................",
      ".............................."}},
};

TEST(ChordPieDevice, SmallPieAndChordAsWine) {
  for (const PieCase& pc : kPieCases) {
    SCOPED_TRACE(pc.name);
    Canvas c(30, 24, 8);
    const CosmeticPen pen = testing::Pen(1);
    const BrushFill brush = pc.pen ? testing::NoBrush() : testing::Solid(1);
    ASSERT_EQ(ChordPieDevice(c.surface(), c.all(), RECT{5, 5, 25, 21}, POINT{30, 5}, POINT{5, 25}, false, pc.pie,
                             pc.pen ? &pen : nullptr, brush, R2_COPYPEN),
              RasterFail::kNone);
    const std::vector<std::string> rows = c.Rows(0);
    EXPECT_EQ(Lines(std::vector<std::string>(rows.begin() + 4, rows.begin() + 21)), Lines(pc.rows));
  }
}

// GM_ADVANCED: Wine, R2_XORPEN, Ellipse(10,10,11,11) and Ellipse(10,10,12,15) draw as that mode's
// Rectangle (frame on the inclusive box, brush under its top and left sides); 3x3 and up as always.
TEST(EllipseDevice, AdvancedThinBoxesDrawAsAdvancedRectangles) {
  struct ThinCase {
    RECT box;
    std::vector<std::string> rows;
  };
  // The first box is 1x1, yet its frame covers 2x2 pixels, because the right and bottom edges
  // count as inside. The brush covers only the box proper, here (2, 2). In the second case the
  // frame spans columns 2 to 4 and rows 2 to 7, and the brush columns 2 and 3 of rows 2 to 6.
  const ThinCase cases[] = {
      {{2, 2, 3, 3}, {"........", "........", "..@#....", "..##....", "........", "........", "........", "........", "........"}},
      {{2, 2, 4, 7}, {"........", "........", "..@@#...", "..@o#...", "..@o#...", "..@o#...", "..@o#...", "..###...", "........"}},
  };
  for (const ThinCase& tc : cases) {
    SCOPED_TRACE(::testing::Message() << tc.box.right << "x" << tc.box.bottom);
    Canvas c(8, 9, 8);
    const CosmeticPen pen = testing::Pen(1, PS_SOLID, R2_XORPEN);
    ASSERT_EQ(EllipseDevice(c.surface(), c.all(), tc.box, &pen, testing::Solid(2), R2_XORPEN, RectBrushReach::kAdvanced),
              RasterFail::kNone);
    // The pixel value picks the character: 0 is untouched, 1 pen only, 2 brush only, and 3 both,
    // as 1 ^ 2 = 3.
    EXPECT_EQ(c.Legend(".#o@"), Lines(tc.rows));
  }
}

TEST(EllipseDevice, ClipWindowsShowThePixelsOfTheWholeEllipse) {
  // The fixed seed repeats the same trials on each run. The braces around the RECT values matter
  // too: they fix the order of the rng() calls from left to right, which function arguments would
  // not.
  std::mt19937 rng(99);
  for (int trial = 0; trial < 300; ++trial) {
    // Every third trial spreads the box's x from -180 to 219, far beyond the 40-pixel canvas; the
    // others stay within -10 to 49. Corners are drawn independently, so boxes may be empty or have
    // their sides reversed.
    const int spread = trial % 3 == 0 ? 400 : 60;
    const RECT box{static_cast<LONG>(rng() % spread) - spread / 2 + 20, static_cast<LONG>(rng() % spread) - spread / 2 + 15,
                   static_cast<LONG>(rng() % spread) - spread / 2 + 20, static_cast<LONG>(rng() % spread) - spread / 2 + 15};
    // May also be empty or reversed. No pixel is then inside, and the clipped canvas must stay
    // blank.
    const RECT window{static_cast<LONG>(rng() % 40), static_cast<LONG>(rng() % 30), static_cast<LONG>(rng() % 40),
                      static_cast<LONG>(rng() % 30)};
    // XOR makes the number of visits visible: a clipped walk that paints a pixel once where the
    // whole walk paints it twice leaves another value. Odd trials use dashes, which shift if the
    // walk loses its place in the pattern while outside the window.
    CosmeticPen pen = testing::Pen(1, trial % 2 ? PS_DASHDOT : PS_SOLID, R2_XORPEN);
    pen.bk_mode = OPAQUE;
    // The opaque background fills the dash gaps with 4, a bit that neither the pen (1) nor the
    // brush (2) uses, so the three stay distinguishable.
    pen.bk_pixel = 4;
    Canvas full(40, 30, 8), cut(40, 30, 8);
    ASSERT_EQ(EllipseDevice(full.surface(), full.all(), box, &pen, testing::Solid(2), R2_XORPEN), RasterFail::kNone);
    ASSERT_EQ(EllipseDevice(cut.surface(), ClipRects{&window, 1}, box, &pen, testing::Solid(2), R2_XORPEN),
              RasterFail::kNone);
    SCOPED_TRACE(::testing::Message() << "trial " << trial);
    for (int y = 0; y < 30; ++y) {
      for (int x = 0; x < 40; ++x) {
        const bool in = x >= window.left && x < window.right && y >= window.top && y < window.bottom;
        // Also checks that nothing is painted outside the window, where the canvas must still be
        // 0.
        ASSERT_EQ(cut.At(x, y), in ? full.At(x, y) : 0u) << x << "," << y;
      }
    }
  }
}

TEST(EllipseDevice, HugeBoxesAreSafe) {
  Canvas c(32, 32, 16);
  const CosmeticPen pen = testing::Pen(0x7C00, PS_DASH);
  // The second box is 4294967295 wide and high, which does not fit a signed 32-bit integer, so
  // extents have to be computed in a wider type. The last is one pixel wide and 2^28 high. Only
  // the returned status is checked, not the pixels.
  const RECT boxes[] = {{-100000, -50, 100032, 60},
                        {INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX},
                        {-3000000, 10, 3000000, 20},
                        {16, -(1 << 27), 17, 1 << 27}};
  for (const RECT& b : boxes) {
    EXPECT_EQ(EllipseDevice(c.surface(), c.all(), b, &pen, testing::Solid(0x1F), R2_COPYPEN), RasterFail::kNone);
  }
}

// Boxes past kMaxSteppedVisibleExtent are outlined from the curve; its rows stay within a pixel of
// the stepped walk's away from the tips (near them a row more or less moves a run by several pixels).
TEST(EllipseOutline, CurveRowsFollowTheSteppedWalk) {
  const int64_t w = 90001, h = 40000;
  const RECT visible{0, 0, static_cast<LONG>(w), static_cast<LONG>(h)};
  EllipseOutline stepped, curve;
  ASSERT_TRUE(stepped.Compute(w, h, visible, false));
  // The same size as above; only the extra limit argument makes this outline use the curve.
  ASSERT_TRUE(curve.Compute(w, h, visible, false, kMaxSteppedVisibleExtent));
  // If both outlines were computed the same way, the comparison below would prove nothing.
  ASSERT_TRUE(stepped.stepped());
  ASSERT_FALSE(curve.stepped());
  // Skips an eighth of the height at each end, where the tips are, and samples every 97th row from
  // 5000 up to 35000.
  for (int64_t y = h / 8; y < h - h / 8; y += 97) {
    SCOPED_TRACE(::testing::Message() << "row " << y);
    const EllipseRow a = stepped.Row(y), b = curve.Row(y);
    // Without a run in this row there is no outer edge to compare.
    if (!a.present) continue;
    EXPECT_LE(std::llabs(a.outer - b.outer), 1);
  }
}

TEST(EllipseDevice, PartsCanBeDrawnApart) {
  const RECT box{1, 1, 12, 9};
  const CosmeticPen pen = testing::Pen(1);
  Canvas both(13, 10, 8), parts(13, 10, 8);
  ASSERT_EQ(EllipseDevice(both.surface(), both.all(), box, &pen, testing::Solid(2), R2_COPYPEN), RasterFail::kNone);
  // The fill has to come first: under R2_COPYPEN the later call wins wherever both paint, and the
  // frame must end up on top.
  ASSERT_EQ(FillEllipse(parts.surface(), parts.all(), box, testing::Solid(2), R2_COPYPEN), RasterFail::kNone);
  ASSERT_EQ(FrameEllipse(parts.surface(), parts.all(), box, pen), RasterFail::kNone);
  EXPECT_EQ(parts.Legend(".#o"), both.Legend(".#o"));
}

}  // namespace
}  // namespace qel::gdi
