// Bezier flattening against point lists read back from the platform (Wine: FlattenPath + GetPath
// after MoveTo + PolyBezierTo on an untransformed DC).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bezier.h"

namespace qel::gdi {
namespace {

// Flattens cubic Beziers into chords and compares the chord ends, point for point, with lists
// recorded from the platform. Text turns a point list into one string, so a mismatch prints both
// whole lists, and POINT has no operator== for EXPECT_EQ to use on the vectors. The table test
// seeds its output with the curve's start, since FlattenBezier appends only the points after it.
// The second test feeds extreme coordinates and checks the chord limit and the end point.
std::string Text(const std::vector<POINT>& points) {
  std::string s;
  for (const POINT& p : points) s += std::to_string(p.x) + "," + std::to_string(p.y) + " ";
  return s;
}

// The result depends on the curve's direction, so some cases come in pairs: the bulge near the
// start gives 9 points and its mirror image only 5. Swapping the ends before flattening, or
// dropping repeated points such as the run of (908, 700), would change the lists.
TEST(FlattenBezier, ChordEndsAreThePlatformsPointForPoint) {
  struct Case {
    const char* why;
    POINT p[4];
    std::vector<POINT> want;  // start included
  } cases[] = {
      {"a bulge near the start splits deeper than the same bulge near the end",
       {{0, 0}, {333, 8}, {667, 0}, {1000, 0}},
       {{0, 0}, {63, 1}, {125, 2}, {250, 3}, {500, 3}, {625, 2}, {750, 1}, {875, 0}, {1000, 0}}},
      {"the mirrored bulge", {{0, 0}, {333, 0}, {667, 8}, {1000, 0}},
       {{0, 0}, {250, 1}, {375, 2}, {500, 3}, {1000, 0}}},
      {"control points within a pixel of the chord: one chord", {{0, 0}, {333, 1}, {667, 0}, {1000, 0}},
       {{0, 0}, {1000, 0}}},
      {"a cusp, forwards", {{14, 32}, {36, 3}, {7, 36}, {30, 6}},
       {{14, 32}, {23, 20}, {23, 19}, {22, 19}, {21, 20}, {21, 19}, {30, 6}}},
      {"the same cusp reversed is not the reversed list", {{30, 6}, {7, 36}, {36, 3}, {14, 32}},
       {{30, 6}, {21, 19}, {21, 20}, {22, 19}, {23, 19}, {23, 20}, {14, 32}}},
      {"negative coordinates halve toward zero", {{-40, -13}, {-7, 25}, {60, -30}, {-3, -50}},
       {{-40, -13}, {-37, -9}, {-33, -7}, {-26, -3}, {-19, 0}, {-11, 0}, {3, -2}, {15, -10}, {19, -14},
        {22, -19}, {23, -24}, {23, -30}, {20, -36}, {18, -38}, {15, -41}, {7, -46}, {-3, -50}}},
      {"a control point beyond the end halves down to the depth limit there",
       {{901, 707}, {902, 706}, {910, 699}, {908, 700}},
       {{901, 707}, {906, 703}, {908, 701}, {908, 700}, {908, 700}, {908, 700}, {908, 700}, {908, 700},
        {908, 700}, {908, 700}}},
      {"a closed curve whose controls stay on the end's column is one chord",
       {{2, 2}, {2, 4}, {2, 5}, {2, 2}}, {{2, 2}, {2, 2}}},
      {"a loop through its own start", {{0, 0}, {100, 100}, {-100, 100}, {0, 0}},
       {{0, 0}, {9, 9}, {15, 18}, {21, 26}, {25, 33}, {29, 46}, {28, 56}, {24, 65}, {18, 70}, {9, 74},
        {0, 75}, {-9, 74}, {-17, 70}, {-21, 68}, {-24, 65}, {-28, 56}, {-28, 46}, {-24, 33}, {-15, 18},
        {0, 0}}},
      {"halves shorter than half a pixel along the chord stop", {{-17, -15}, {-9, 13}, {-14, 14}, {-13, 2}},
       {{-17, -15}, {-13, 1}, {-12, 9}, {-13, 8}, {-13, 2}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    std::vector<POINT> got{c.p[0]};
    FlattenBezier(c.p[0], c.p[1], c.p[2], c.p[3], &got);
    EXPECT_EQ(Text(got), Text(c.want));
  }
}

TEST(FlattenBezier, NeverYieldsMoreThanTheDepthAllows) {
  // Far-flung control points at the device limit: the halving stops at its depth, in 64 bits.
  constexpr LONG kFar = (1 << 27) - 1;
  std::vector<POINT> got;
  // Coordinate differences reach 2 * (2^27 - 1) = 268435454, so a product of two of them does not
  // fit in 32 bits.
  FlattenBezier({-kFar, -kFar}, {kFar, -kFar}, {-kFar, kFar}, {kFar, kFar}, &got);
  // The list started empty, so its size is the number of chords, without the extra start point of
  // the table test.
  EXPECT_LE(got.size(), kBezierMaxChords);
  ASSERT_FALSE(got.empty());
  EXPECT_EQ(got.back().x, kFar);
  EXPECT_EQ(got.back().y, kFar);
}

}  // namespace
}  // namespace qel::gdi
