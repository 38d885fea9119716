// Banded region operations: results are compared as rectangle lists, so banding and merging count.
#include <gtest/gtest.h>

#include <vector>

#include "region.h"

namespace qel::gdi {
namespace {

// Builds regions from rectangles, combines them, and compares the outcome with an exact list of
// rectangles. The list is ordered by band from top to bottom and from left to right within a band,
// and the rectangles of one band share top and bottom. Two regions covering the same pixels
// therefore have to give the same list, which is what ExpectRects relies on. R only lets a braced
// list be passed as a vector.
std::vector<RECT> R(std::initializer_list<RECT> rects) { return rects; }

void ExpectRects(const Region& r, const std::vector<RECT>& want) {
  // The sizes must match before the loop indexes both lists. A failure here leaves only this
  // helper, and the calling test goes on.
  ASSERT_EQ(r.Rects().size(), want.size());
  for (size_t i = 0; i < want.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_TRUE(SameRect(r.Rects()[i], want[i]))
        << r.Rects()[i].left << "," << r.Rects()[i].top << "," << r.Rects()[i].right << ","
        << r.Rects()[i].bottom;
  }
}

TEST(Region, FromRectOrdersCornersAndDropsEmpty) {
  ExpectRects(Region::FromRect(10, 20, 0, 5), R({{0, 5, 10, 20}}));
  EXPECT_TRUE(Region::FromRect(3, 3, 3, 9).IsEmpty());
  EXPECT_EQ(Region::FromRect(3, 3, 3, 9).Complexity(), NULLREGION);
}

TEST(Region, UnionMergesTouchingSpansAndEqualBands) {
  Region r;
  ASSERT_TRUE(r.Combine(Region::FromRect(0, 0, 5, 5), Region::FromRect(5, 0, 9, 5), RGN_OR));
  ExpectRects(r, R({{0, 0, 9, 5}}));
  // The region is both operand and destination, so Combine must not overwrite its input while
  // still reading it. The new band has the same span, 0 to 9, as the one above and joins it.
  ASSERT_TRUE(r.Combine(r, Region::FromRect(0, 5, 9, 8), RGN_OR));
  ExpectRects(r, R({{0, 0, 9, 8}}));
  EXPECT_EQ(r.Complexity(), SIMPLEREGION);
}

TEST(Region, DifferenceCutsAHoleIntoThreeBands) {
  Region r = Region::FromRect(0, 0, 10, 10);
  ASSERT_TRUE(r.SubtractRect({4, 4, 6, 6}));
  ExpectRects(r, R({{0, 0, 10, 4}, {0, 4, 4, 6}, {6, 4, 10, 6}, {0, 6, 10, 10}}));
  EXPECT_EQ(r.Complexity(), COMPLEXREGION);
  EXPECT_FALSE(r.Contains(5, 5));
  EXPECT_TRUE(r.Contains(3, 5));
  EXPECT_FALSE(r.Contains(10, 0));  // right edge is outside
  const RECT b = r.Bounds();
  EXPECT_TRUE(SameRect(b, {0, 0, 10, 10}));
}

// The squares overlap in (2, 2)-(4, 4), so edges at y = 2 and y = 4 cut the union into three
// bands. RGN_XOR leaves two spans in the middle one, and RGN_COPY ignores the second operand.
TEST(Region, BooleanModesTable) {
  const Region a = Region::FromRect(0, 0, 4, 4);
  const Region b = Region::FromRect(2, 2, 6, 6);
  struct Case {
    int mode;
    std::vector<RECT> want;
  } cases[] = {
      {RGN_AND, {{2, 2, 4, 4}}},
      {RGN_OR, {{0, 0, 4, 2}, {0, 2, 6, 4}, {2, 4, 6, 6}}},
      {RGN_XOR, {{0, 0, 4, 2}, {0, 2, 2, 4}, {4, 2, 6, 4}, {2, 4, 6, 6}}},
      {RGN_DIFF, {{0, 0, 4, 2}, {0, 2, 2, 4}}},
      {RGN_COPY, {{0, 0, 4, 4}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    Region r;
    ASSERT_TRUE(r.Combine(a, b, c.mode));
    ExpectRects(r, c.want);
  }
}

TEST(Region, BadModeLeavesRegionUnchanged) {
  Region r = Region::FromRect(0, 0, 1, 1);
  // Valid modes run from RGN_AND (1) to RGN_COPY (5); 0 and 6 are the nearest values outside.
  EXPECT_FALSE(r.Combine(r, r, 0));
  EXPECT_FALSE(r.Combine(r, r, 6));
  ExpectRects(r, R({{0, 0, 1, 1}}));
}

TEST(Region, FromRectsUnitesOverlappingInput) {
  // The third rectangle repeats the first and the fourth has no width, so neither may add anything
  // to the result.
  const RECT in[] = {{0, 0, 5, 5}, {3, 3, 8, 8}, {0, 0, 5, 5}, {1, 1, 1, 9}};
  Region r;
  ASSERT_TRUE(Region::FromRects(in, 4, &r));
  ExpectRects(r, R({{0, 0, 5, 3}, {0, 3, 8, 5}, {3, 5, 8, 8}}));
}

TEST(Region, OffsetSaturatesAtTheDeviceLimit) {
  Region r = Region::FromRect(0, 0, 10, 10);
  r.Offset(5, -5);
  ExpectRects(r, R({{5, -5, 15, 5}}));
  // 5 + 0x7FFFFFFF does not fit a LONG, so the edges have to clamp instead of wrapping to negative
  // values.
  r.Offset(0x7FFFFFFF, 0);
  EXPECT_TRUE(r.IsEmpty());  // both edges land on the limit
}

TEST(Region, IntersectsChecksOverlapNotTouching) {
  const Region r = Region::FromRect(0, 0, 4, 4);
  EXPECT_TRUE(r.Intersects({3, 3, 9, 9}));
  // Right edges are exclusive, so the two share the line x = 4 but no pixel.
  EXPECT_FALSE(r.Intersects({4, 0, 9, 4}));
  EXPECT_TRUE(r.Intersects({9, 9, 3, 3}));  // corners in any order
}

}  // namespace
}  // namespace qel::gdi
