// Polygon interiors: the scanline filler against a slow per-pixel reference on seeded random shapes,
// and shapes measured under Wine.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "raster_fixture.h"

namespace qel::gdi {
namespace {

using testing::Canvas;
using testing::Lines;

// The rule as Wine shows it, one pixel at a time: (x, y) is inside when the point (x, y) itself is,
// counting the edges that own row y (top inclusive, bottom exclusive) and cross it at or left of x.
bool ReferenceInside(const std::vector<POINT>& pts, const std::vector<INT>& counts, int mode, int64_t x,
                     int64_t y) {
  // Signed count of the edges crossed at or left of x. For a rectangle from x = 2 to 8 drawn
  // clockwise on screen, the left edge runs up and adds -1 from x = 2 on, and the right edge
  // cancels it from x = 8 on. Columns 2 to 7 are inside, so the left border is owned and the right
  // one is not.
  int winding = 0;
  size_t base = 0;
  for (INT n : counts) {
    for (INT i = 0; i < n; ++i) {
      // The modulo joins a figure's last vertex to its own first one; base keeps the index inside
      // that figure's part of the shared array.
      POINT a = pts[base + i], b = pts[base + (i + 1) % n];
      if (a.y == b.y) continue;
      int dir = 1;
      // The cross-multiplied test below needs by > ay, or its inequality would turn round. dir
      // keeps the edge's original direction, which WINDING depends on.
      if (a.y > b.y) {
        std::swap(a, b);
        dir = -1;
      }
      // Where one edge ends and the next continues downward from the same vertex, the half-open
      // range gives that row to the lower edge alone, so the vertex is not counted twice.
      if (y < a.y || y >= b.y) continue;
      // crossing <= x  <=>  (bx - ax)(y - ay) <= (x - ax)(by - ay), with by > ay
      if ((int64_t{b.x} - a.x) * (y - a.y) <= (x - a.x) * (int64_t{b.y} - a.y)) winding += dir;
    }
    base += static_cast<size_t>(n);
  }
  // Each crossing changes winding by one in either direction, so its low bit is the parity of the
  // crossings, negative totals included.
  return mode == ALTERNATE ? (winding & 1) != 0 : winding != 0;
}

bool InClip(const std::vector<RECT>& clip, int x, int y) {
  for (const RECT& r : clip) {
    if (x >= r.left && x < r.right && y >= r.top && y < r.bottom) return true;
  }
  return false;
}

TEST(FillPolygon, MatchesTheReferenceOnRandomShapes) {
  std::mt19937 rng(2024);
  // Between rows 10 and 29 the clip leaves columns 30 to 33 and both side margins uncovered, so a
  // span crossing those rows has to be split and trimmed.
  const std::vector<RECT> clip = {{0, 0, 64, 10}, {5, 10, 30, 30}, {34, 10, 60, 30}, {0, 30, 64, 48}};
  for (int trial = 0; trial < 600; ++trial) {
    const int figures = 1 + static_cast<int>(rng() % 3);
    std::vector<INT> counts;
    std::vector<POINT> pts;
    // Every few trials the shapes reach far outside, so clipped rows and columns are exercised.
    const int spread = (trial % 5 == 0) ? 4000 : 100;
    for (int f = 0; f < figures; ++f) {
      const INT n = 3 + static_cast<INT>(rng() % 10);
      counts.push_back(n);
      // With the small spread x runs from -18 to 81 and y from -26 to 73, a little beyond the
      // canvas on each side. The cast to LONG comes first so that the subtraction can go negative.
      for (INT i = 0; i < n; ++i) {
        pts.push_back(POINT{static_cast<LONG>(rng() % spread) - spread / 2 + 32,
                            static_cast<LONG>(rng() % spread) - spread / 2 + 24});
      }
    }
    // Mode, depth and spread repeat every 2, 3 and 5 trials, so any 30 trials in a row cover each
    // combination, and 600 trials go through them 20 times.
    const int mode = (trial & 1) ? WINDING : ALTERNATE;
    const uint16_t bits = static_cast<uint16_t>((trial % 3 == 0) ? 1 : (trial % 3 == 1) ? 8 : 32);
    Canvas c(64, 48, bits);
    // XOR shows a pixel painted twice as unpainted.
    ASSERT_EQ(FillPolygon(c.surface(), ClipRects{clip.data(), clip.size()}, pts.data(), counts.data(),
                          counts.size(), mode, testing::Solid(1), R2_XORPEN),
              RasterFail::kNone);
    SCOPED_TRACE(::testing::Message() << "trial " << trial);
    for (int y = 0; y < 48; ++y) {
      for (int x = 0; x < 64; ++x) {
        const bool want = InClip(clip, x, y) && ReferenceInside(pts, counts, mode, x, y);
        ASSERT_EQ(c.At(x, y), want ? 1u : 0u) << "pixel " << x << "," << y;
      }
    }
  }
}

struct WineShape {
  const char* name;
  std::vector<POINT> pts;
  int mode;
  std::vector<std::string> picture;
};

// Polygon with a NULL pen under Wine.
const WineShape kWineShapes[] = {
    {"RectangleOwnsNeitherRightNorBottom", {{2, 2}, {8, 2}, {8, 7}, {2, 7}}, ALTERNATE,
     {"..........", "..........", "..######..", "..######..", "..######..", "..######..", "..######..",
      "..........", ".........."}},
    {"Triangle", {{10, 1}, {22, 4}, {12, 12}}, ALTERNATE,
     {"........................", "........................", "...........###..........",
      "...........#######......", "...........###########..", "...........##########...",
      "...........#########....", "............#######.....", "............#####.......",
      "............####........", "............###.........", "............##..........",
      "........................", "........................"}},
    {"BowTieAlternate", {{12, 0}, {23, 13}, {12, 13}, {23, 0}}, ALTERNATE,
     {"............###########.", ".............##########.", "..............########..",
      "...............######...", "................####....", ".................##.....",
      "........................", "........................", ".................##.....",
      "................####....", "...............######...", "..............########..",
      ".............##########.", "........................"}},
    {"PentagramWinding", {{2, 1}, {20, 12}, {11, 0}, {2, 12}, {21, 5}}, WINDING,
     {"........................", "...........#............", "....###...###...........",
      "......########..........", ".......##########.......", "........#############...",
      ".......############.....", "......###########.......", ".....########.###.......",
      ".....######.....##......", "....####.........##.....", "...##..............#....",
      "........................", "........................"}},
};

// Rows can be empty inside a shape. On row 6 of the bow tie the two slanted edges cross at about x
// = 17.08 and 17.92; no whole x lies between them, so nothing is painted. On row 5 they cross at
// 16.23 and 18.77, which gives columns 17 and 18.
TEST(FillPolygon, OwnsThePixelsWineOwns) {
  for (const WineShape& s : kWineShapes) {
    SCOPED_TRACE(s.name);
    const int w = static_cast<int>(s.picture[0].size()), h = static_cast<int>(s.picture.size());
    Canvas c(w, h, 32, 0xFFFFFF);
    const INT n = static_cast<INT>(s.pts.size());
    ASSERT_EQ(FillPolygon(c.surface(), c.all(), s.pts.data(), &n, 1, s.mode, testing::Solid(0), R2_COPYPEN),
              RasterFail::kNone);
    EXPECT_EQ(c.Picture(0xFFFFFF), Lines(s.picture));
  }
}

TEST(FillPolygon, WindingFillsWhatAlternateLeavesOpen) {
  // Two nested squares drawn the same way round: ALTERNATE leaves the hole, WINDING fills it.
  const POINT pts[8] = {{0, 0}, {8, 0}, {8, 8}, {0, 8}, {2, 2}, {6, 2}, {6, 6}, {2, 6}};
  const INT counts[2] = {4, 4};
  Canvas alt(8, 8, 8), wind(8, 8, 8);
  ASSERT_EQ(FillPolygon(alt.surface(), alt.all(), pts, counts, 2, ALTERNATE, testing::Solid(1), R2_COPYPEN),
            RasterFail::kNone);
  ASSERT_EQ(FillPolygon(wind.surface(), wind.all(), pts, counts, 2, WINDING, testing::Solid(1), R2_COPYPEN),
            RasterFail::kNone);
  // (3,3) lies right of two left edges that both run upward, so its winding is -2: even, hence
  // open for ALTERNATE, but non-zero for WINDING. (1,1) has passed only the outer edge and is
  // inside under both rules.
  EXPECT_EQ(alt.At(3, 3), 0u);
  EXPECT_EQ(wind.At(3, 3), 1u);
  EXPECT_EQ(alt.At(1, 1), 1u);
}

TEST(FillPolygon, DegenerateShapesPaintNothing) {
  const std::vector<std::vector<POINT>> shapes = {
      {{3, 3}, {3, 3}, {3, 3}},          // one point
      {{1, 1}, {5, 5}, {9, 9}},          // collinear
      {{1, 4}, {9, 4}, {5, 4}},          // horizontal only
      {{2, 1}, {2, 7}, {2, 3}},          // vertical only
  };
  // In the collinear and vertical shapes each row they span is crossed twice at the same x, so the
  // span between the crossings is empty. Rounding the two edges differently would let a pixel
  // through.
  for (const auto& s : shapes) {
    Canvas c(10, 10, 8);
    const INT n = static_cast<INT>(s.size());
    ASSERT_EQ(FillPolygon(c.surface(), c.all(), s.data(), &n, 1, ALTERNATE, testing::Solid(1), R2_COPYPEN),
              RasterFail::kNone);
    EXPECT_EQ(c.Picture(0), Lines(std::vector<std::string>(10, "..........")));
  }
}

TEST(FillPolygon, HugeCoordinatesAreSafe) {
  Canvas c(16, 16, 4);
  // The left edge lies at INT32_MIN, and on rows 0 to 15 the right edge is still within about 30
  // of INT32_MAX, so the whole canvas is inside. Coordinate differences reach 2^32 - 1 and their
  // products need far more than 32 bits.
  const POINT pts[3] = {{INT32_MIN, INT32_MIN}, {INT32_MAX, 0}, {INT32_MIN, INT32_MAX}};
  const INT n = 3;
  ASSERT_EQ(FillPolygon(c.surface(), c.all(), pts, &n, 1, WINDING, testing::Solid(3), R2_COPYPEN),
            RasterFail::kNone);
  EXPECT_EQ(c.At(0, 0), 3u);
  EXPECT_EQ(c.At(15, 15), 3u);
}

TEST(FillPolygon, RefusesBadCountsModesAndSizes) {
  Canvas c(4, 4, 8);
  const POINT pts[3] = {{0, 0}, {3, 0}, {0, 3}};
  const INT three = 3, negative = -1;
  // The arrays behind the two oversized calls hold just three points and one count, so both limits
  // have to be checked before the data they describe is read.
  const INT too_many = static_cast<INT>(kMaxPointsPerCall) + 1;
  const BrushFill b = testing::Solid(1);
  EXPECT_EQ(FillPolygon(c.surface(), c.all(), pts, &negative, 1, ALTERNATE, b, R2_COPYPEN), RasterFail::kBadArgument);
  EXPECT_EQ(FillPolygon(c.surface(), c.all(), pts, &three, 1, 3, b, R2_COPYPEN), RasterFail::kBadArgument);
  EXPECT_EQ(FillPolygon(c.surface(), c.all(), nullptr, &three, 1, ALTERNATE, b, R2_COPYPEN), RasterFail::kBadArgument);
  EXPECT_EQ(FillPolygon(c.surface(), c.all(), pts, &too_many, 1, ALTERNATE, b, R2_COPYPEN), RasterFail::kTooManyPoints);
  EXPECT_EQ(FillPolygon(c.surface(), c.all(), pts, &three, kMaxFiguresPerCall + 1, ALTERNATE, b, R2_COPYPEN),
            RasterFail::kTooManyPoints);
  EXPECT_EQ(c.Picture(0), Lines({"....", "....", "....", "...."}));
}

}  // namespace
}  // namespace qel::gdi
