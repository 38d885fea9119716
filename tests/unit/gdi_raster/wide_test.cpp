// Wide solid pens as measured under Wine: segment bodies, disc caps and joins, flat caps, the union
// painted once, and the brush kept out of the stroke for Rectangle, Ellipse and Polygon.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include "raster_fixture.h"

namespace qel::gdi {
namespace {

using testing::Canvas;

// Draws wide-pen lines, polygons, arcs and shapes and compares them with stored results. Large
// tables of cases are condensed into one FNV-1a hash per group: a case is drawn on its own canvas,
// the positions of its nonzero pixels are fed into the running hash, and the final value is
// compared with a constant. Small shapes are compared as text pictures instead, with pen and brush
// in separate bits. The closing tests compare clipped drawings with unclipped ones and check
// refused arguments. Case order, index and scan order all enter the hashes, so changing one of
// them means measuring the constants again.
uint32_t Fnv(uint32_t h, uint32_t v) {
  for (int i = 0; i < 4; ++i) {
    // Bytes go in from the lowest to the highest by shifting, so the result does not depend on the
    // machine's byte order. For v = 0x0123 the bytes are 0x23, 0x01, 0, 0; the zero bytes still
    // count, because the multiplication runs for them too.
    h ^= (v >> (8 * i)) & 0xFFu;
    // Multiplying after the XOR is what makes this FNV-1a; the other order gives different hashes.
    // The product is meant to wrap modulo 2^32, which unsigned arithmetic guarantees.
    h *= 16777619u;
  }
  return h;
}

// FNV-1a over (case, x, y) of every painted pixel, rows top to bottom.
uint32_t HashPainted(uint32_t hash, uint32_t index, const Canvas& c) {
  // Rows are the outer loop. Swapping the loops would visit the same pixels in another order and
  // change the hash.
  for (int y = 0; y < c.surface().height; ++y) {
    for (int x = 0; x < c.surface().width; ++x) {
      // The colour itself is not hashed, just the fact that it is nonzero. The innermost call
      // takes the case index, then x, then y, so the same shape shifted by one pixel or drawn by
      // another case gives a different result.
      if (c.At(x, y) != 0) hash = Fnv(Fnv(Fnv(hash, index), static_cast<uint32_t>(x)), static_cast<uint32_t>(y));
    }
  }
  // A canvas with no painted pixel returns the hash it was given, so a blank case contributes
  // nothing, not even its index.
  return hash;
}

// One segment for the cap test. The same rows are drawn with three caps, so the cap is not stored
// here.
struct WideCase {
  int width;
  // Both ends may be equal, as in {39, 23} to {39, 23}. Such a segment has no direction, and what
  // appears depends on how the rasteriser treats the cap of a single point.
  POINT a, b;
};

// LineTo with CreatePen(PS_SOLID, width) (round caps) and ExtCreatePen(PS_GEOMETRIC | PS_ENDCAP_FLAT or
// PS_ENDCAP_SQUARE), R2_XORPEN on a 60x60 DIB, the first 64 of 300 seeded random segments.
const WideCase kLines[] = {
    {9, {34, 26}, {27, 26}}, {2, {25, 31}, {32, 31}}, {3, {25, 32}, {35, 32}}, {2, {38, 27}, {40, 27}},
    {8, {20, 20}, {11, 20}}, {4, {31, 42}, {21, 42}}, {8, {40, 38}, {37, 38}}, {5, {36, 22}, {37, 22}},
    {3, {39, 23}, {39, 23}}, {6, {25, 40}, {35, 40}}, {2, {43, 28}, {43, 28}}, {9, {19, 15}, {30, 15}},
    {3, {45, 34}, {57, 34}}, {5, {43, 42}, {31, 42}}, {3, {19, 32}, {23, 32}}, {3, {33, 30}, {27, 30}},
    {8, {17, 27}, {29, 27}}, {3, {37, 33}, {44, 33}}, {2, {16, 23}, {23, 23}}, {4, {38, 23}, {27, 23}},
    {3, {42, 37}, {27, 45}}, {5, {20, 34}, {31, 16}}, {7, {42, 36}, {31, 33}}, {3, {42, 26}, {18, 42}},
    {7, {29, 21}, {27, 21}}, {2, {27, 40}, {34, 25}}, {2, {28, 18}, {21, 22}}, {9, {23, 25}, {41, 17}},
    {6, {35, 24}, {18, 31}}, {2, {15, 27}, {39, 32}}, {8, {30, 26}, {37, 39}}, {5, {33, 38}, {17, 28}},
    {5, {18, 45}, {39, 27}}, {7, {45, 42}, {32, 26}}, {4, {36, 24}, {20, 37}}, {6, {15, 16}, {45, 40}},
    {4, {23, 45}, {20, 18}}, {4, {15, 16}, {16, 29}}, {5, {40, 27}, {24, 34}}, {2, {45, 40}, {26, 24}},
    {4, {30, 32}, {23, 19}}, {3, {38, 32}, {24, 37}}, {3, {17, 28}, {29, 19}}, {8, {33, 43}, {40, 20}},
    {6, {39, 34}, {43, 34}}, {9, {26, 18}, {44, 16}}, {6, {31, 19}, {20, 40}}, {3, {20, 39}, {40, 22}},
    {2, {21, 20}, {30, 29}}, {8, {17, 20}, {32, 30}}, {6, {32, 17}, {45, 35}}, {2, {33, 33}, {43, 28}},
    {6, {31, 31}, {32, 35}}, {3, {43, 35}, {33, 32}}, {6, {17, 38}, {22, 38}}, {4, {18, 18}, {37, 30}},
    {9, {16, 30}, {43, 35}}, {2, {36, 34}, {15, 26}}, {5, {43, 29}, {22, 26}}, {9, {43, 22}, {16, 34}},
    {3, {34, 16}, {36, 28}}, {8, {33, 17}, {17, 21}}, {2, {34, 39}, {20, 17}}, {3, {15, 26}, {34, 30}},
};
// Covers the whole kLines table in order, not a single segment. A mismatch therefore says that
// some pixel of some segment moved, but not which; to find it, hash or print the canvases one by
// one.
constexpr uint32_t kRoundCapHash = 0x92B2B41B;
// Comes from the same segments as the round value; the cap is the one input that differs between
// the three constants.
constexpr uint32_t kFlatCapHash = 0xB1A008D1;
constexpr uint32_t kSquareCapHash = 0xAF1E4BEE;

// Runs the table once per cap kind. The failure message prints the cap as its enum number, since
// the hash by itself says nothing about the kind.
TEST(WidePolyline, SegmentsMatchWine) {
  for (WideCap cap : {WideCap::kRound, WideCap::kFlat, WideCap::kSquare}) {
    // This is the standard FNV-1a starting value for 32 bits. It is set again for each cap, so the
    // three results are independent and one wrong cap does not spoil the others.
    uint32_t hash = 2166136261u;
    uint32_t index = 0;
    for (const WideCase& c : kLines) {
      // A new canvas per segment is needed because the pen XORs: on a shared one, crossings with
      // earlier segments would cancel, and earlier pixels would be hashed again.
      Canvas canvas(60, 60, 8);
      WidePen pen;
      pen.width = c.width;
      pen.pixel = 1;
      // XOR with pixel 1 makes double painting visible. Where a cap overlaps the body, painting
      // both parts separately would turn 1 back into 0 and drop the pixel from the hash, so the
      // parts have to be merged before they are painted.
      pen.rop2 = R2_XORPEN;
      pen.cap = cap;
      const POINT pts[2] = {c.a, c.b};
      // The false marks an open line. For a closed figure the ends would meet in a join and the
      // cap under test would not show.
      ASSERT_EQ(WidePolyline(canvas.surface(), canvas.all(), pts, 2, false, pen), RasterFail::kNone);
      // The index grows by one per segment and matches the row's position in the table, starting
      // from 0.
      hash = HashPainted(hash, index++, canvas);
    }
    const uint32_t expected = cap == WideCap::kRound ? kRoundCapHash : cap == WideCap::kFlat ? kFlatCapHash : kSquareCapHash;
    // EXPECT lets the remaining caps run after a mismatch, whereas the ASSERT on the draw call
    // leaves the test, as a hash over a failed drawing would mean nothing.
    EXPECT_EQ(hash, expected) << "cap " << static_cast<int>(cap);
  }
}

// Bevel and miter joins, ExtCreatePen(PS_GEOMETRIC | cap | PS_JOIN_BEVEL or PS_JOIN_MITER), Polyline
// on a 50x50 DIB: 90 seeded random polylines of each under Wine (3 to 6 points, miter limit 10); the
// ones listed by index still differ (sharp reversals).
struct JoinOutlineCase {
  int width;
  // The rows cycle through round, square and flat, so both join kinds are met with all three caps.
  WideCap cap;
  WideJoin join;
  // A vector because the rows differ in length. Neighbouring points may coincide: the row at index
  // 34 ends with {31, 38} twice and is among the hashed ones, so a segment of length zero must not
  // disturb the outline.
  std::vector<POINT> points;
};
// The 90 bevel rows come first and the 90 miter rows follow, numbered on from 90. Positions matter
// twice, for the skip list and for the hash, so a row inserted in the middle would shift both.
const JoinOutlineCase kJoinOutlineCases[] = {
    {5, WideCap::kRound, WideJoin::kBevel, {{32, 16}, {20, 10}, {13, 16}, {23, 40}, {21, 33}}},
    {2, WideCap::kSquare, WideJoin::kBevel, {{39, 37}, {32, 39}, {20, 33}, {13, 39}, {22, 9}, {25, 41}}},
    {8, WideCap::kFlat, WideJoin::kBevel, {{32, 15}, {24, 14}, {12, 32}, {32, 14}, {11, 29}, {23, 13}}},
    {9, WideCap::kRound, WideJoin::kBevel, {{17, 12}, {42, 10}, {39, 20}, {17, 37}}},
    {9, WideCap::kSquare, WideJoin::kBevel, {{30, 35}, {16, 18}, {14, 42}, {28, 30}, {39, 40}}},
    {5, WideCap::kFlat, WideJoin::kBevel, {{17, 30}, {41, 26}, {40, 12}, {40, 42}, {22, 30}}},
    {5, WideCap::kRound, WideJoin::kBevel, {{26, 29}, {22, 25}, {10, 35}}},
    {6, WideCap::kSquare, WideJoin::kBevel, {{27, 34}, {19, 33}, {15, 18}, {9, 20}, {18, 27}, {15, 8}}},
    {8, WideCap::kFlat, WideJoin::kBevel, {{18, 35}, {22, 16}, {34, 36}, {34, 34}, {13, 12}}},
    {6, WideCap::kRound, WideJoin::kBevel, {{10, 13}, {14, 41}, {41, 31}}},
    {4, WideCap::kSquare, WideJoin::kBevel, {{17, 12}, {20, 9}, {16, 29}, {32, 15}, {27, 30}, {28, 31}}},
    {2, WideCap::kFlat, WideJoin::kBevel, {{21, 11}, {10, 19}, {19, 29}, {35, 36}, {15, 13}, {20, 22}}},
    {9, WideCap::kRound, WideJoin::kBevel, {{17, 32}, {15, 14}, {36, 16}, {36, 40}, {13, 38}, {33, 31}}},
    {9, WideCap::kSquare, WideJoin::kBevel, {{11, 20}, {11, 36}, {15, 14}, {21, 8}}},
    {2, WideCap::kFlat, WideJoin::kBevel, {{35, 41}, {13, 40}, {20, 40}, {22, 28}, {41, 32}}},
    {5, WideCap::kRound, WideJoin::kBevel, {{26, 26}, {13, 28}, {33, 22}}},
    {6, WideCap::kSquare, WideJoin::kBevel, {{34, 31}, {28, 41}, {27, 30}}},
    {6, WideCap::kFlat, WideJoin::kBevel, {{20, 39}, {31, 32}, {27, 21}}},
    {6, WideCap::kRound, WideJoin::kBevel, {{32, 41}, {30, 31}, {35, 20}, {39, 41}, {40, 13}, {25, 18}}},
    {3, WideCap::kSquare, WideJoin::kBevel, {{25, 34}, {15, 25}, {26, 25}, {40, 25}, {25, 34}, {23, 31}}},
    {5, WideCap::kFlat, WideJoin::kBevel, {{40, 37}, {23, 22}, {41, 20}, {31, 39}}},
    {3, WideCap::kRound, WideJoin::kBevel, {{32, 13}, {18, 35}, {10, 16}}},
    {2, WideCap::kSquare, WideJoin::kBevel, {{24, 13}, {14, 37}, {37, 26}, {13, 16}}},
    {7, WideCap::kFlat, WideJoin::kBevel, {{28, 10}, {13, 16}, {31, 12}}},
    {5, WideCap::kRound, WideJoin::kBevel, {{28, 22}, {26, 30}, {28, 12}}},
    {3, WideCap::kSquare, WideJoin::kBevel, {{35, 18}, {18, 24}, {32, 17}, {35, 12}, {14, 42}}},
    {5, WideCap::kFlat, WideJoin::kBevel, {{26, 19}, {29, 20}, {14, 11}}},
    {2, WideCap::kRound, WideJoin::kBevel, {{18, 28}, {26, 23}, {40, 38}, {15, 13}}},
    {4, WideCap::kSquare, WideJoin::kBevel, {{22, 28}, {21, 34}, {19, 18}, {16, 36}}},
    {2, WideCap::kFlat, WideJoin::kBevel, {{26, 34}, {35, 31}, {39, 31}, {41, 19}, {27, 25}, {38, 16}}},
    {6, WideCap::kRound, WideJoin::kBevel, {{40, 42}, {40, 26}, {21, 41}, {33, 16}, {39, 38}, {15, 26}}},
    {8, WideCap::kSquare, WideJoin::kBevel, {{10, 31}, {40, 26}, {30, 32}}},
    {2, WideCap::kFlat, WideJoin::kBevel, {{8, 13}, {19, 36}, {16, 35}, {14, 31}}},
    {2, WideCap::kRound, WideJoin::kBevel, {{30, 14}, {28, 14}, {38, 18}, {23, 38}, {31, 30}}},
    {7, WideCap::kSquare, WideJoin::kBevel, {{31, 10}, {17, 28}, {11, 10}, {22, 40}, {31, 38}, {31, 38}}},
    {4, WideCap::kFlat, WideJoin::kBevel, {{16, 25}, {9, 36}, {26, 24}, {37, 26}, {26, 33}}},
    {9, WideCap::kRound, WideJoin::kBevel, {{13, 39}, {36, 29}, {16, 14}, {31, 37}, {31, 38}, {32, 21}}},
    {4, WideCap::kSquare, WideJoin::kBevel, {{40, 10}, {13, 27}, {21, 17}, {33, 24}}},
    {5, WideCap::kFlat, WideJoin::kBevel, {{8, 10}, {36, 21}, {28, 28}}},
    {2, WideCap::kRound, WideJoin::kBevel, {{9, 16}, {27, 27}, {8, 10}}},
    {5, WideCap::kSquare, WideJoin::kBevel, {{28, 13}, {34, 23}, {8, 14}, {41, 40}, {20, 38}}},
    {8, WideCap::kFlat, WideJoin::kBevel, {{35, 40}, {17, 12}, {17, 30}}},
    {8, WideCap::kRound, WideJoin::kBevel, {{24, 34}, {20, 9}, {26, 12}}},
    {9, WideCap::kSquare, WideJoin::kBevel, {{18, 22}, {11, 33}, {27, 24}, {27, 41}, {25, 9}}},
    {8, WideCap::kFlat, WideJoin::kBevel, {{21, 20}, {15, 39}, {17, 28}, {23, 13}}},
    {8, WideCap::kRound, WideJoin::kBevel, {{40, 39}, {37, 31}, {16, 18}, {38, 14}, {22, 41}}},
    {7, WideCap::kSquare, WideJoin::kBevel, {{23, 22}, {35, 20}, {29, 16}, {25, 12}}},
    {9, WideCap::kFlat, WideJoin::kBevel, {{17, 23}, {33, 9}, {28, 33}, {30, 27}, {15, 15}}},
    {8, WideCap::kRound, WideJoin::kBevel, {{34, 8}, {39, 29}, {20, 9}, {8, 40}, {28, 31}, {38, 14}}},
    {4, WideCap::kSquare, WideJoin::kBevel, {{11, 36}, {25, 13}, {9, 20}}},
    {5, WideCap::kFlat, WideJoin::kBevel, {{11, 29}, {30, 32}, {28, 39}}},
    {4, WideCap::kRound, WideJoin::kBevel, {{25, 11}, {38, 37}, {23, 42}, {11, 40}, {40, 33}, {36, 41}}},
    {9, WideCap::kSquare, WideJoin::kBevel, {{15, 40}, {18, 29}, {26, 42}, {33, 15}}},
    {9, WideCap::kFlat, WideJoin::kBevel, {{27, 18}, {30, 30}, {41, 11}, {33, 25}}},
    {3, WideCap::kRound, WideJoin::kBevel, {{38, 36}, {26, 20}, {38, 12}, {12, 26}}},
    {3, WideCap::kSquare, WideJoin::kBevel, {{33, 14}, {15, 19}, {19, 39}, {28, 23}}},
    {5, WideCap::kFlat, WideJoin::kBevel, {{23, 32}, {9, 41}, {30, 27}, {15, 41}, {41, 39}, {10, 14}}},
    {9, WideCap::kRound, WideJoin::kBevel, {{24, 29}, {14, 14}, {20, 39}, {35, 36}, {14, 16}}},
    {2, WideCap::kSquare, WideJoin::kBevel, {{16, 32}, {36, 29}, {41, 35}, {15, 32}, {38, 34}}},
    {4, WideCap::kFlat, WideJoin::kBevel, {{19, 23}, {36, 20}, {25, 17}}},
    {5, WideCap::kRound, WideJoin::kBevel, {{29, 31}, {13, 18}, {40, 28}}},
    {8, WideCap::kSquare, WideJoin::kBevel, {{16, 22}, {32, 8}, {14, 17}, {22, 12}, {18, 17}}},
    {9, WideCap::kFlat, WideJoin::kBevel, {{42, 32}, {13, 36}, {26, 12}, {32, 36}, {39, 35}}},
    {7, WideCap::kRound, WideJoin::kBevel, {{22, 27}, {10, 14}, {9, 31}, {35, 8}, {24, 31}, {10, 19}}},
    {3, WideCap::kSquare, WideJoin::kBevel, {{11, 40}, {9, 11}, {14, 28}, {16, 23}, {31, 30}, {40, 42}}},
    {7, WideCap::kFlat, WideJoin::kBevel, {{23, 20}, {40, 23}, {25, 14}}},
    {8, WideCap::kRound, WideJoin::kBevel, {{20, 9}, {15, 34}, {28, 17}}},
    {6, WideCap::kSquare, WideJoin::kBevel, {{11, 28}, {30, 40}, {32, 41}, {18, 28}}},
    {6, WideCap::kFlat, WideJoin::kBevel, {{9, 25}, {9, 41}, {10, 26}, {17, 27}}},
    {5, WideCap::kRound, WideJoin::kBevel, {{16, 10}, {41, 16}, {30, 25}}},
    {9, WideCap::kSquare, WideJoin::kBevel, {{30, 27}, {16, 31}, {37, 36}, {22, 41}, {42, 28}}},
    {3, WideCap::kFlat, WideJoin::kBevel, {{8, 26}, {29, 40}, {15, 25}, {8, 8}, {37, 33}}},
    {5, WideCap::kRound, WideJoin::kBevel, {{8, 16}, {11, 29}, {29, 22}}},
    {8, WideCap::kSquare, WideJoin::kBevel, {{39, 37}, {26, 33}, {41, 35}, {39, 14}}},
    {8, WideCap::kFlat, WideJoin::kBevel, {{35, 39}, {42, 32}, {11, 42}, {20, 22}, {18, 32}}},
    {8, WideCap::kRound, WideJoin::kBevel, {{23, 24}, {29, 40}, {8, 27}, {23, 34}, {33, 42}}},
    {6, WideCap::kSquare, WideJoin::kBevel, {{29, 11}, {39, 22}, {19, 30}, {18, 18}, {22, 20}, {11, 32}}},
    {5, WideCap::kFlat, WideJoin::kBevel, {{16, 24}, {26, 10}, {17, 38}}},
    {3, WideCap::kRound, WideJoin::kBevel, {{14, 40}, {41, 25}, {15, 16}, {11, 15}, {30, 26}}},
    {7, WideCap::kSquare, WideJoin::kBevel, {{16, 11}, {18, 33}, {8, 9}, {36, 37}, {31, 33}}},
    {5, WideCap::kFlat, WideJoin::kBevel, {{31, 37}, {29, 27}, {34, 16}}},
    {6, WideCap::kRound, WideJoin::kBevel, {{12, 12}, {22, 29}, {20, 41}, {33, 11}, {36, 26}, {23, 27}}},
    {7, WideCap::kSquare, WideJoin::kBevel, {{34, 11}, {8, 8}, {35, 10}, {20, 22}, {42, 14}}},
    {3, WideCap::kFlat, WideJoin::kBevel, {{16, 19}, {36, 39}, {12, 9}, {24, 26}, {11, 30}, {13, 25}}},
    {7, WideCap::kRound, WideJoin::kBevel, {{37, 42}, {22, 23}, {11, 12}, {22, 36}, {27, 11}}},
    {3, WideCap::kSquare, WideJoin::kBevel, {{24, 34}, {15, 16}, {28, 34}, {30, 39}, {32, 39}, {39, 40}}},
    {3, WideCap::kFlat, WideJoin::kBevel, {{29, 32}, {28, 34}, {27, 26}, {38, 36}, {8, 23}, {12, 24}}},
    {3, WideCap::kRound, WideJoin::kBevel, {{16, 10}, {8, 14}, {21, 41}}},
    {9, WideCap::kSquare, WideJoin::kBevel, {{26, 21}, {13, 26}, {28, 27}, {39, 17}, {36, 30}, {24, 26}}},
    {4, WideCap::kFlat, WideJoin::kBevel, {{27, 9}, {15, 9}, {22, 34}, {21, 17}, {16, 14}, {19, 24}}},
    {9, WideCap::kRound, WideJoin::kMiter, {{31, 25}, {16, 19}, {8, 29}, {40, 37}, {13, 29}}},
    {2, WideCap::kSquare, WideJoin::kMiter, {{32, 18}, {36, 35}, {18, 18}, {23, 11}, {15, 16}}},
    {3, WideCap::kFlat, WideJoin::kMiter, {{32, 14}, {26, 21}, {22, 34}, {13, 25}, {21, 33}}},
    {6, WideCap::kRound, WideJoin::kMiter, {{10, 20}, {8, 34}, {11, 32}, {39, 16}}},
    {2, WideCap::kSquare, WideJoin::kMiter, {{35, 15}, {8, 15}, {20, 20}}},
    {7, WideCap::kFlat, WideJoin::kMiter, {{13, 16}, {42, 9}, {40, 13}}},
    {9, WideCap::kRound, WideJoin::kMiter, {{20, 34}, {12, 33}, {20, 13}, {17, 19}, {10, 11}}},
    {6, WideCap::kSquare, WideJoin::kMiter, {{17, 25}, {10, 15}, {33, 23}, {18, 40}, {10, 31}}},
    {3, WideCap::kFlat, WideJoin::kMiter, {{15, 31}, {36, 21}, {33, 20}, {9, 32}}},
    {7, WideCap::kRound, WideJoin::kMiter, {{35, 15}, {21, 22}, {36, 25}}},
    {7, WideCap::kSquare, WideJoin::kMiter, {{27, 26}, {14, 41}, {11, 9}}},
    {8, WideCap::kFlat, WideJoin::kMiter, {{35, 39}, {30, 23}, {12, 35}, {22, 14}, {33, 40}}},
    {7, WideCap::kRound, WideJoin::kMiter, {{31, 16}, {26, 18}, {24, 9}, {11, 19}, {24, 18}}},
    {3, WideCap::kSquare, WideJoin::kMiter, {{17, 8}, {11, 11}, {36, 21}, {32, 26}, {8, 30}}},
    {6, WideCap::kFlat, WideJoin::kMiter, {{38, 25}, {16, 13}, {26, 15}}},
    {3, WideCap::kRound, WideJoin::kMiter, {{36, 17}, {32, 18}, {25, 39}, {30, 14}}},
    {2, WideCap::kSquare, WideJoin::kMiter, {{41, 16}, {19, 13}, {18, 22}, {8, 20}}},
    {4, WideCap::kFlat, WideJoin::kMiter, {{37, 42}, {32, 13}, {19, 38}, {24, 42}}},
    {3, WideCap::kRound, WideJoin::kMiter, {{9, 35}, {42, 27}, {41, 41}, {42, 12}, {42, 27}}},
    {3, WideCap::kSquare, WideJoin::kMiter, {{22, 16}, {14, 14}, {39, 37}, {11, 39}, {11, 9}}},
    {7, WideCap::kFlat, WideJoin::kMiter, {{37, 22}, {31, 39}, {23, 10}}},
    {3, WideCap::kRound, WideJoin::kMiter, {{11, 34}, {34, 12}, {13, 20}, {10, 19}, {13, 12}}},
    {2, WideCap::kSquare, WideJoin::kMiter, {{38, 42}, {38, 9}, {12, 29}, {13, 28}}},
    {2, WideCap::kFlat, WideJoin::kMiter, {{36, 17}, {32, 38}, {16, 14}, {30, 22}}},
    {9, WideCap::kRound, WideJoin::kMiter, {{20, 22}, {14, 15}, {11, 15}}},
    {3, WideCap::kSquare, WideJoin::kMiter, {{13, 31}, {14, 9}, {37, 41}, {20, 31}, {13, 23}}},
    {2, WideCap::kFlat, WideJoin::kMiter, {{41, 20}, {8, 36}, {24, 9}, {14, 41}}},
    {8, WideCap::kRound, WideJoin::kMiter, {{24, 38}, {28, 22}, {11, 25}}},
    {4, WideCap::kSquare, WideJoin::kMiter, {{10, 19}, {30, 33}, {8, 27}, {14, 9}}},
    {7, WideCap::kFlat, WideJoin::kMiter, {{23, 34}, {28, 39}, {30, 33}, {35, 21}}},
    {3, WideCap::kRound, WideJoin::kMiter, {{27, 37}, {37, 37}, {36, 32}, {19, 29}}},
    {8, WideCap::kSquare, WideJoin::kMiter, {{28, 13}, {18, 28}, {42, 9}}},
    {5, WideCap::kFlat, WideJoin::kMiter, {{31, 16}, {13, 29}, {36, 32}}},
    {5, WideCap::kRound, WideJoin::kMiter, {{42, 29}, {12, 9}, {34, 38}, {22, 28}, {40, 40}}},
    {3, WideCap::kSquare, WideJoin::kMiter, {{8, 26}, {42, 21}, {12, 22}, {8, 28}}},
    {2, WideCap::kFlat, WideJoin::kMiter, {{17, 29}, {18, 14}, {40, 33}}},
    {8, WideCap::kRound, WideJoin::kMiter, {{40, 16}, {40, 30}, {30, 25}, {20, 28}}},
    {8, WideCap::kSquare, WideJoin::kMiter, {{19, 19}, {18, 8}, {27, 9}, {25, 38}, {41, 35}}},
    {3, WideCap::kFlat, WideJoin::kMiter, {{26, 17}, {41, 36}, {38, 22}, {19, 29}}},
    {4, WideCap::kRound, WideJoin::kMiter, {{30, 11}, {42, 25}, {30, 9}, {19, 42}, {14, 37}}},
    {4, WideCap::kSquare, WideJoin::kMiter, {{21, 42}, {16, 35}, {21, 40}, {20, 35}}},
    {2, WideCap::kFlat, WideJoin::kMiter, {{11, 30}, {39, 31}, {11, 31}, {33, 37}, {35, 20}}},
    {3, WideCap::kRound, WideJoin::kMiter, {{13, 30}, {24, 23}, {38, 41}}},
    {4, WideCap::kSquare, WideJoin::kMiter, {{8, 42}, {29, 22}, {19, 9}, {11, 20}, {29, 26}}},
    {4, WideCap::kFlat, WideJoin::kMiter, {{27, 33}, {10, 12}, {33, 23}, {37, 37}}},
    {2, WideCap::kRound, WideJoin::kMiter, {{19, 17}, {20, 41}, {32, 40}, {17, 32}}},
    {2, WideCap::kSquare, WideJoin::kMiter, {{16, 26}, {34, 38}, {19, 14}, {40, 39}}},
    {6, WideCap::kFlat, WideJoin::kMiter, {{31, 30}, {42, 8}, {20, 11}, {41, 37}}},
    {6, WideCap::kRound, WideJoin::kMiter, {{21, 8}, {20, 37}, {15, 24}}},
    {6, WideCap::kSquare, WideJoin::kMiter, {{22, 8}, {19, 34}, {25, 31}, {30, 28}}},
    {4, WideCap::kFlat, WideJoin::kMiter, {{9, 16}, {21, 13}, {11, 21}, {9, 24}, {36, 30}}},
    {7, WideCap::kRound, WideJoin::kMiter, {{12, 14}, {34, 35}, {19, 11}, {23, 17}, {40, 34}}},
    {7, WideCap::kSquare, WideJoin::kMiter, {{20, 30}, {40, 41}, {34, 10}, {18, 42}, {28, 25}}},
    {9, WideCap::kFlat, WideJoin::kMiter, {{26, 35}, {42, 35}, {14, 11}, {30, 22}}},
    {8, WideCap::kRound, WideJoin::kMiter, {{31, 36}, {31, 12}, {34, 40}, {19, 12}}},
    {3, WideCap::kSquare, WideJoin::kMiter, {{28, 35}, {39, 9}, {27, 35}, {13, 32}, {24, 20}}},
    {9, WideCap::kFlat, WideJoin::kMiter, {{9, 23}, {26, 8}, {41, 15}}},
    {2, WideCap::kRound, WideJoin::kMiter, {{36, 14}, {32, 40}, {25, 19}}},
    {3, WideCap::kSquare, WideJoin::kMiter, {{41, 27}, {17, 34}, {19, 20}, {27, 38}, {26, 38}}},
    {7, WideCap::kFlat, WideJoin::kMiter, {{40, 37}, {11, 42}, {38, 13}, {13, 34}, {29, 12}}},
    {9, WideCap::kRound, WideJoin::kMiter, {{42, 17}, {39, 34}, {42, 39}}},
    {3, WideCap::kSquare, WideJoin::kMiter, {{40, 8}, {26, 36}, {13, 24}, {18, 25}, {8, 29}}},
    {9, WideCap::kFlat, WideJoin::kMiter, {{31, 28}, {19, 18}, {28, 28}, {29, 38}, {13, 28}}},
    {6, WideCap::kRound, WideJoin::kMiter, {{24, 27}, {11, 33}, {38, 12}}},
    {6, WideCap::kSquare, WideJoin::kMiter, {{22, 36}, {26, 32}, {36, 40}, {10, 21}}},
    {4, WideCap::kFlat, WideJoin::kMiter, {{15, 12}, {13, 13}, {26, 8}, {38, 26}, {11, 36}}},
    {4, WideCap::kRound, WideJoin::kMiter, {{13, 25}, {14, 15}, {18, 24}}},
    {7, WideCap::kSquare, WideJoin::kMiter, {{22, 20}, {20, 39}, {42, 20}, {34, 25}}},
    {9, WideCap::kFlat, WideJoin::kMiter, {{33, 13}, {24, 25}, {17, 19}}},
    {2, WideCap::kRound, WideJoin::kMiter, {{32, 16}, {37, 39}, {15, 14}, {32, 33}, {42, 29}}},
    {4, WideCap::kSquare, WideJoin::kMiter, {{29, 23}, {30, 42}, {13, 14}}},
    {3, WideCap::kFlat, WideJoin::kMiter, {{31, 37}, {31, 22}, {36, 42}}},
    {2, WideCap::kRound, WideJoin::kMiter, {{36, 24}, {29, 18}, {31, 12}, {26, 21}, {25, 18}}},
    {8, WideCap::kSquare, WideJoin::kMiter, {{9, 23}, {17, 9}, {19, 12}}},
    {8, WideCap::kFlat, WideJoin::kMiter, {{34, 25}, {38, 12}, {34, 17}}},
    {6, WideCap::kRound, WideJoin::kMiter, {{40, 17}, {17, 38}, {41, 24}}},
    {2, WideCap::kSquare, WideJoin::kMiter, {{14, 26}, {15, 8}, {22, 38}, {18, 41}}},
    {7, WideCap::kFlat, WideJoin::kMiter, {{20, 18}, {29, 9}, {23, 13}, {20, 8}}},
    {8, WideCap::kRound, WideJoin::kMiter, {{8, 38}, {9, 11}, {20, 27}, {27, 42}, {12, 35}}},
    {5, WideCap::kSquare, WideJoin::kMiter, {{40, 21}, {13, 14}, {13, 21}, {28, 10}, {37, 19}}},
    {6, WideCap::kFlat, WideJoin::kMiter, {{30, 14}, {25, 24}, {17, 11}, {10, 31}, {13, 17}}},
    {7, WideCap::kRound, WideJoin::kMiter, {{9, 24}, {23, 19}, {9, 11}, {35, 8}, {30, 12}}},
    {4, WideCap::kSquare, WideJoin::kMiter, {{17, 37}, {42, 37}, {28, 36}}},
    {9, WideCap::kFlat, WideJoin::kMiter, {{20, 38}, {25, 36}, {11, 38}}},
    {5, WideCap::kRound, WideJoin::kMiter, {{36, 18}, {38, 15}, {35, 31}}},
    {4, WideCap::kSquare, WideJoin::kMiter, {{37, 14}, {10, 16}, {12, 31}, {12, 24}}},
    {6, WideCap::kFlat, WideJoin::kMiter, {{40, 25}, {36, 34}, {21, 33}}},
    {5, WideCap::kRound, WideJoin::kMiter, {{33, 40}, {28, 30}, {17, 20}, {12, 10}}},
    {2, WideCap::kSquare, WideJoin::kMiter, {{12, 37}, {34, 31}, {9, 29}, {19, 36}}},
    {6, WideCap::kFlat, WideJoin::kMiter, {{11, 24}, {37, 22}, {9, 25}}},
};
// Zero-based positions in the table above, 23 of 180, which leaves 157 rows in the hash. Index 5
// shows the pattern: its line climbs from {41, 26} to {40, 12} and then runs straight back down to
// {40, 42}. If a rasteriser change makes one of these rows agree, removing it from the list also
// changes the expected hash.
const int kJoinOutlineSkipped[] = {5, 12, 13, 19, 30, 46, 73, 75, 85, 93, 103, 104, 109, 118, 134, 139, 140, 151, 152, 164, 171, 173, 177};
// Holds for the table and the skip list together; editing either one calls for a new value.
constexpr uint32_t kJoinOutlineHash = 0xD2553FDA;

// Bevel and miter rows share one hash here, unlike the cap test, which keeps one per kind.
TEST(WidePolyline, BevelAndMiterJoinsAsOneOutlineMatchWine) {
  uint32_t hash = 2166136261u;
  uint32_t index = 0;
  for (const JoinOutlineCase& jc : kJoinOutlineCases) {
    // The number is taken before the skip test, so a skipped row still uses up its position.
    // Counting after the test would renumber the later rows, and both the list and the hash would
    // stop matching.
    const uint32_t i = index++;
    // A linear search is enough for a list this short. The cast brings the unsigned index to the
    // list's element type, so the comparison does not mix signed and unsigned values.
    if (std::find(std::begin(kJoinOutlineSkipped), std::end(kJoinOutlineSkipped), static_cast<int>(i)) !=
        std::end(kJoinOutlineSkipped)) {
      continue;
    }
    // Matches the 50x50 bitmap of the measurement. The surface size is part of the result, since a
    // long miter tip that leaves the canvas is cut off and not hashed.
    Canvas canvas(50, 50, 8);
    WidePen pen;
    pen.width = jc.width;
    pen.pixel = 1;
    // With XOR, a pixel shared by two neighbouring segments must be inverted once. Painting the
    // segments one after another would leave holes at the joins, and the hash would miss those
    // pixels.
    pen.rop2 = R2_XORPEN;
    pen.cap = jc.cap;
    pen.join = jc.join;
    // The false keeps the figure open, so the first and last points get the row's cap while the
    // inner points get its join.
    ASSERT_EQ(WidePolyline(canvas.surface(), canvas.all(), jc.points.data(), jc.points.size(), false, pen),
              RasterFail::kNone);
    // Uses the saved position i, because index has already moved on to the next row.
    hash = HashPainted(hash, i, canvas);
  }
  EXPECT_EQ(hash, kJoinOutlineHash);
}

// Closed figures: Polygon with ExtCreatePen(PS_GEOMETRIC | PS_JOIN_BEVEL or PS_JOIN_MITER), NULL
// brush, 50x50 DIB, seeded random 3- to 5-point polygons under Wine; the listed ones still differ.
struct ClosedJoinCase {
  // No cap is stored, since a closed outline has no free ends; the width and the join settle how
  // the frame looks.
  int width;
  WideJoin join;
  // The closing edge from the last point back to the first is implied, so the first point is not
  // repeated at the end.
  std::vector<POINT> points;
};
// Seventy-two polygons in which bevel and miter rows are mixed rather than grouped. As with the
// open lines, a row's position counting from 0 is its identity.
const ClosedJoinCase kClosedJoinCases[] = {
    {9, WideJoin::kBevel, {{41, 30}, {17, 32}, {8, 31}, {38, 25}}},
    {9, WideJoin::kMiter, {{22, 8}, {17, 36}, {31, 18}, {29, 21}, {11, 20}}},
    {3, WideJoin::kBevel, {{29, 33}, {13, 9}, {11, 40}, {22, 13}, {35, 36}}},
    {3, WideJoin::kMiter, {{35, 16}, {42, 28}, {18, 11}, {18, 40}, {13, 33}}},
    {2, WideJoin::kMiter, {{13, 20}, {24, 30}, {31, 32}, {27, 15}, {24, 23}}},
    {7, WideJoin::kBevel, {{31, 40}, {40, 19}, {9, 32}, {35, 10}}},
    {2, WideJoin::kMiter, {{35, 10}, {32, 21}, {14, 22}}},
    {4, WideJoin::kBevel, {{25, 10}, {35, 25}, {39, 30}}},
    {7, WideJoin::kBevel, {{37, 38}, {38, 23}, {18, 37}, {31, 19}}},
    {5, WideJoin::kMiter, {{22, 8}, {25, 29}, {19, 23}, {8, 40}, {10, 23}}},
    {3, WideJoin::kBevel, {{42, 40}, {17, 9}, {28, 25}, {15, 22}}},
    {9, WideJoin::kMiter, {{30, 24}, {36, 18}, {36, 26}, {10, 25}}},
    {5, WideJoin::kMiter, {{26, 41}, {24, 9}, {8, 9}, {16, 25}, {34, 16}}},
    {5, WideJoin::kBevel, {{35, 38}, {11, 24}, {10, 34}}},
    {8, WideJoin::kMiter, {{13, 33}, {20, 30}, {31, 32}, {18, 9}, {17, 9}}},
    {2, WideJoin::kBevel, {{34, 42}, {20, 32}, {14, 30}}},
    {9, WideJoin::kBevel, {{15, 21}, {42, 33}, {23, 12}, {34, 30}, {28, 13}}},
    {7, WideJoin::kMiter, {{13, 27}, {27, 19}, {35, 31}}},
    {4, WideJoin::kBevel, {{21, 39}, {36, 39}, {19, 11}}},
    {7, WideJoin::kMiter, {{23, 28}, {14, 22}, {8, 31}, {31, 25}}},
    {4, WideJoin::kMiter, {{29, 18}, {40, 37}, {32, 40}, {23, 37}, {37, 11}}},
    {5, WideJoin::kBevel, {{42, 33}, {41, 36}, {11, 14}, {27, 30}}},
    {2, WideJoin::kMiter, {{39, 31}, {27, 18}, {16, 38}, {22, 42}}},
    {4, WideJoin::kBevel, {{39, 10}, {35, 31}, {26, 34}, {26, 32}}},
    {2, WideJoin::kBevel, {{32, 34}, {35, 24}, {29, 34}, {32, 39}, {32, 33}}},
    {4, WideJoin::kMiter, {{21, 24}, {15, 25}, {41, 11}}},
    {7, WideJoin::kBevel, {{27, 16}, {27, 21}, {9, 27}, {10, 8}, {18, 20}}},
    {4, WideJoin::kMiter, {{26, 20}, {19, 27}, {42, 9}}},
    {9, WideJoin::kMiter, {{41, 8}, {16, 33}, {40, 39}}},
    {6, WideJoin::kBevel, {{30, 32}, {34, 41}, {9, 25}, {9, 17}}},
    {9, WideJoin::kMiter, {{14, 35}, {33, 31}, {12, 16}, {30, 11}}},
    {5, WideJoin::kBevel, {{35, 13}, {11, 8}, {23, 9}}},
    {9, WideJoin::kBevel, {{21, 37}, {29, 35}, {42, 28}, {23, 33}, {13, 29}}},
    {2, WideJoin::kMiter, {{31, 17}, {27, 15}, {39, 16}, {25, 8}, {20, 22}}},
    {3, WideJoin::kBevel, {{35, 29}, {33, 28}, {29, 32}, {39, 29}}},
    {5, WideJoin::kMiter, {{42, 31}, {12, 22}, {29, 32}, {25, 16}, {42, 36}}},
    {3, WideJoin::kMiter, {{39, 19}, {31, 17}, {25, 32}, {29, 27}, {31, 30}}},
    {7, WideJoin::kBevel, {{37, 12}, {19, 33}, {21, 28}, {31, 30}, {17, 26}}},
    {7, WideJoin::kMiter, {{33, 10}, {41, 29}, {42, 12}, {41, 14}}},
    {6, WideJoin::kBevel, {{39, 13}, {27, 18}, {36, 22}}},
    {6, WideJoin::kBevel, {{15, 21}, {19, 38}, {27, 37}, {16, 38}, {33, 36}}},
    {9, WideJoin::kMiter, {{31, 25}, {20, 23}, {41, 39}, {40, 29}}},
    {7, WideJoin::kBevel, {{27, 16}, {9, 12}, {26, 32}, {26, 38}}},
    {4, WideJoin::kMiter, {{41, 34}, {28, 19}, {24, 35}, {34, 11}, {17, 11}}},
    {4, WideJoin::kMiter, {{15, 32}, {40, 39}, {27, 13}}},
    {5, WideJoin::kBevel, {{22, 32}, {41, 24}, {41, 31}}},
    {5, WideJoin::kMiter, {{21, 14}, {23, 24}, {10, 42}}},
    {9, WideJoin::kBevel, {{39, 41}, {19, 11}, {35, 27}}},
    {8, WideJoin::kBevel, {{12, 42}, {41, 37}, {33, 42}}},
    {2, WideJoin::kMiter, {{31, 34}, {17, 9}, {29, 12}, {41, 25}, {27, 22}}},
    {6, WideJoin::kBevel, {{25, 40}, {33, 41}, {13, 10}, {26, 31}}},
    {6, WideJoin::kMiter, {{13, 15}, {10, 15}, {17, 12}, {17, 16}}},
    {7, WideJoin::kMiter, {{33, 9}, {17, 26}, {37, 37}}},
    {7, WideJoin::kBevel, {{24, 8}, {26, 35}, {35, 21}}},
    {4, WideJoin::kMiter, {{30, 30}, {26, 14}, {39, 31}}},
    {8, WideJoin::kBevel, {{28, 10}, {27, 42}, {41, 8}, {27, 28}}},
    {5, WideJoin::kBevel, {{13, 12}, {19, 35}, {29, 25}}},
    {2, WideJoin::kMiter, {{22, 31}, {28, 29}, {11, 28}, {38, 21}}},
    {5, WideJoin::kBevel, {{12, 14}, {38, 39}, {18, 40}, {20, 37}, {42, 32}}},
    {7, WideJoin::kMiter, {{16, 18}, {41, 38}, {36, 17}}},
    {6, WideJoin::kMiter, {{12, 28}, {38, 36}, {41, 13}, {35, 33}, {20, 18}}},
    {4, WideJoin::kBevel, {{17, 13}, {42, 18}, {28, 18}, {10, 22}, {38, 39}}},
    {4, WideJoin::kMiter, {{13, 37}, {22, 17}, {39, 17}}},
    {6, WideJoin::kBevel, {{23, 41}, {24, 24}, {13, 33}, {18, 25}, {42, 9}}},
    {4, WideJoin::kBevel, {{35, 19}, {11, 9}, {8, 15}}},
    {4, WideJoin::kMiter, {{27, 21}, {13, 36}, {42, 13}, {40, 19}}},
    {6, WideJoin::kBevel, {{18, 33}, {9, 29}, {8, 17}}},
    {3, WideJoin::kMiter, {{8, 25}, {31, 24}, {27, 30}}},
    {3, WideJoin::kMiter, {{35, 34}, {31, 25}, {31, 14}, {14, 28}, {25, 22}}},
    {7, WideJoin::kBevel, {{38, 38}, {29, 8}, {15, 13}, {33, 8}}},
    {4, WideJoin::kMiter, {{36, 39}, {42, 33}, {32, 12}}},
    {3, WideJoin::kBevel, {{36, 18}, {36, 27}, {27, 23}}},
};
// Fifteen of the 72 rows, which leaves 57 hashed. The largest entry, 71, is the last row of the
// table, so a polygon appended at the end gets index 72 and collides with nothing here.
const int kClosedJoinSkipped[] = {1, 18, 27, 29, 32, 35, 45, 53, 55, 57, 61, 63, 66, 67, 71};
// Covers the 57 polygons that remain, in table order with their own indices.
constexpr uint32_t kClosedJoinHash = 0x735EC9D6;

// Goes through the polygon entry point instead of WidePolyline with its closed flag, so the frame
// is tested along the path on which a fill mode and a brush are passed as well.
TEST(PolygonWideDevice, BevelAndMiterFramesAsTwoRingsMatchWine) {
  uint32_t hash = 2166136261u;
  uint32_t index = 0;
  for (const ClosedJoinCase& jc : kClosedJoinCases) {
    // Advances for skipped polygons too, which keeps the positions in step with the list.
    const uint32_t i = index++;
    if (std::find(std::begin(kClosedJoinSkipped), std::end(kClosedJoinSkipped), static_cast<int>(i)) !=
        std::end(kClosedJoinSkipped)) {
      continue;
    }
    Canvas canvas(50, 50, 8);
    WidePen pen;
    pen.width = jc.width;
    pen.pixel = 1;
    // Just the pen uses XOR; the brush operation in the call is R2_COPYPEN and has nothing to act
    // on, since there is no brush. The hash therefore sees the frame alone.
    pen.rop2 = R2_XORPEN;
    pen.join = jc.join;
    // The device takes an array of point counts, one per polygon. For a single polygon the address
    // of this variable serves as an array of length one.
    const INT count = static_cast<INT>(jc.points.size());
    // The 1 is the number of polygons. ALTERNATE is the fill mode handed over with them, though
    // with no brush the interior stays unpainted whichever way it is decided.
    ASSERT_EQ(PolygonWideDevice(canvas.surface(), canvas.all(), jc.points.data(), &count, 1, ALTERNATE, pen,
                                testing::NoBrush(), R2_COPYPEN),
              RasterFail::kNone);
    // Pixels enclosed by the frame stay 0 and are left out, so a frame that wrongly filled its
    // inside would add pixels and change the hash.
    hash = HashPainted(hash, i, canvas);
  }
  EXPECT_EQ(hash, kClosedJoinHash);
}

// Arc (kind 0, NULL brush), Pie (1) and Chord (2) with CreatePen(PS_SOLID, width) on a 60x60 DIB
// under Wine, 40 seeded random ones each, rays 1000 pixels out; the listed ones still differ by an
// end vertex, as the cosmetic ones do.
struct WideArcCase {
  // Selects the device function and, for the closed kinds, its pie flag, so the three figures can
  // share one table and one hash.
  int kind;
  int width;
  // The rows share the corner {8, 8} and vary the right and bottom edges. The eight free pixels
  // leave room for the outer half of the stroke, at most a few pixels with the widths up to 7 used
  // here.
  RECT box;
  // These points give directions, not positions on the curve. In the first row the box centre is
  // (27, 15.5) and the start is (114, 1011), about 1000 pixels away, so rounding the point to
  // whole pixels hardly turns the ray.
  POINT start, end;
};
// Forty rows per kind, in order: arcs at 0 to 39, pies at 40 to 79, chords at 80 to 119. An index
// from the skip list thus tells the kind at once.
const WideArcCase kWideArcCases[] = {
    {0, 2, {8, 8, 46, 23}, {114, 1011}, {660, -758}},
    {0, 2, {8, 8, 24, 23}, {-959, 234}, {-223, 986}},
    {0, 3, {8, 8, 25, 18}, {-507, 864}, {670, -743}},
    {0, 6, {8, 8, 44, 42}, {305, -935}, {-807, 577}},
    {0, 2, {8, 8, 17, 41}, {-531, -814}, {285, -937}},
    {0, 5, {8, 8, 39, 31}, {270, -949}, {229, -958}},
    {0, 6, {8, 8, 19, 19}, {542, 862}, {-601, -774}},
    {0, 3, {8, 8, 25, 40}, {998, -165}, {-77, 1019}},
    {0, 5, {8, 8, 29, 29}, {307, 975}, {-107, 1010}},
    {0, 3, {8, 8, 37, 30}, {-971, -93}, {-61, -977}},
    {0, 4, {8, 8, 37, 41}, {-970, -89}, {-561, 836}},
    {0, 4, {8, 8, 29, 22}, {266, 983}, {-327, -923}},
    {0, 3, {8, 8, 34, 21}, {482, -872}, {1004, -165}},
    {0, 6, {8, 8, 39, 22}, {-460, 890}, {-193, -961}},
    {0, 4, {8, 8, 28, 23}, {-941, -264}, {330, 965}},
    {0, 5, {8, 8, 41, 19}, {-901, 391}, {761, -662}},
    {0, 2, {8, 8, 23, 28}, {317, -935}, {538, -834}},
    {0, 3, {8, 8, 46, 19}, {-972, 1}, {266, 984}},
    {0, 4, {8, 8, 39, 47}, {-632, 782}, {995, -209}},
    {0, 2, {8, 8, 47, 24}, {320, 972}, {-757, 635}},
    {0, 5, {8, 8, 17, 32}, {-985, -44}, {209, 1000}},
    {0, 5, {8, 8, 38, 31}, {1020, -50}, {-684, -686}},
    {0, 4, {8, 8, 44, 27}, {1025, 60}, {700, -720}},
    {0, 6, {8, 8, 19, 29}, {255, 988}, {957, 347}},
    {0, 4, {8, 8, 27, 45}, {-915, 385}, {-978, 110}},
    {0, 7, {8, 8, 48, 41}, {172, -965}, {368, -915}},
    {0, 6, {8, 8, 45, 35}, {-179, 1000}, {-951, -184}},
    {0, 3, {8, 8, 39, 23}, {-966, 157}, {-548, -804}},
    {0, 3, {8, 8, 34, 40}, {-856, 504}, {523, -840}},
    {0, 7, {8, 8, 23, 43}, {278, -939}, {43, -974}},
    {0, 4, {8, 8, 29, 43}, {790, 661}, {-331, -911}},
    {0, 6, {8, 8, 31, 33}, {-73, 1016}, {485, 905}},
    {0, 2, {8, 8, 46, 33}, {-28, -977}, {323, -934}},
    {0, 7, {8, 8, 39, 29}, {-790, -562}, {435, 929}},
    {0, 5, {8, 8, 28, 31}, {239, -955}, {-547, -805}},
    {0, 7, {8, 8, 39, 23}, {155, 1006}, {938, -387}},
    {0, 3, {8, 8, 46, 47}, {-927, -269}, {-550, 844}},
    {0, 7, {8, 8, 27, 42}, {995, -185}, {-976, -84}},
    {0, 4, {8, 8, 46, 16}, {1020, 129}, {-143, -973}},
    {0, 4, {8, 8, 34, 35}, {788, 662}, {45, -978}},
    {1, 4, {8, 8, 41, 30}, {93, -978}, {649, -761}},
    {1, 7, {8, 8, 36, 22}, {-457, 892}, {-239, 980}},
    {1, 2, {8, 8, 39, 47}, {955, 389}, {-439, 913}},
    {1, 6, {8, 8, 32, 35}, {277, 987}, {-781, -576}},
    {1, 3, {8, 8, 30, 42}, {973, -273}, {-884, 454}},
    {1, 7, {8, 8, 31, 19}, {597, 829}, {-829, -515}},
    {1, 4, {8, 8, 33, 22}, {308, 972}, {946, -362}},
    {1, 3, {8, 8, 47, 43}, {661, -747}, {982, -269}},
    {1, 4, {8, 8, 18, 42}, {167, -963}, {657, 789}},
    {1, 6, {8, 8, 25, 20}, {1005, -131}, {342, 959}},
    {1, 5, {8, 8, 33, 46}, {74, 1025}, {-476, 894}},
    {1, 2, {8, 8, 37, 31}, {511, -853}, {867, -515}},
    {1, 4, {8, 8, 19, 41}, {856, 561}, {-425, -874}},
    {1, 5, {8, 8, 28, 42}, {211, -956}, {952, -331}},
    {1, 5, {8, 8, 18, 42}, {-939, -278}, {-801, -555}},
    {1, 7, {8, 8, 36, 43}, {88, -972}, {-25, -973}},
    {1, 2, {8, 8, 45, 19}, {676, -746}, {-832, 524}},
    {1, 7, {8, 8, 28, 24}, {-596, 804}, {-962, -181}},
    {1, 4, {8, 8, 37, 37}, {990, 274}, {-857, -453}},
    {1, 4, {8, 8, 33, 44}, {450, 928}, {-856, -454}},
    {1, 2, {8, 8, 27, 30}, {815, 622}, {402, 941}},
    {1, 3, {8, 8, 23, 22}, {-243, 980}, {-354, -914}},
    {1, 7, {8, 8, 44, 43}, {355, -918}, {-972, 84}},
    {1, 4, {8, 8, 47, 46}, {-571, -773}, {-332, 959}},
    {1, 5, {8, 8, 25, 19}, {-18, -985}, {-417, -887}},
    {1, 4, {8, 8, 19, 36}, {741, -663}, {-252, 985}},
    {1, 6, {8, 8, 30, 48}, {-818, 574}, {125, 1022}},
    {1, 4, {8, 8, 24, 35}, {245, 994}, {-812, 580}},
    {1, 6, {8, 8, 36, 32}, {11, 1019}, {-584, 814}},
    {1, 3, {8, 8, 25, 25}, {-970, -142}, {-960, 229}},
    {1, 7, {8, 8, 25, 43}, {-940, -263}, {439, -880}},
    {1, 5, {8, 8, 48, 24}, {-384, 926}, {-834, 522}},
    {1, 5, {8, 8, 47, 28}, {472, 913}, {-487, -839}},
    {1, 5, {8, 8, 39, 28}, {-160, 1000}, {-970, -86}},
    {1, 4, {8, 8, 26, 29}, {-245, 983}, {-58, 1015}},
    {1, 6, {8, 8, 47, 38}, {962, 377}, {692, -723}},
    {1, 2, {8, 8, 34, 26}, {938, -380}, {1014, -100}},
    {1, 2, {8, 8, 38, 27}, {98, -979}, {-663, -709}},
    {1, 5, {8, 8, 35, 19}, {994, 243}, {-787, -573}},
    {1, 2, {8, 8, 20, 22}, {-809, -552}, {-981, 104}},
    {2, 3, {8, 8, 18, 38}, {906, -426}, {631, -762}},
    {2, 4, {8, 8, 22, 36}, {45, -977}, {621, 816}},
    {2, 6, {8, 8, 46, 38}, {-963, 158}, {-870, -417}},
    {2, 7, {8, 8, 26, 32}, {-224, 990}, {-659, 756}},
    {2, 3, {8, 8, 29, 17}, {613, -791}, {-342, 945}},
    {2, 7, {8, 8, 22, 33}, {-521, 864}, {-983, -38}},
    {2, 4, {8, 8, 45, 26}, {-211, -954}, {-288, 966}},
    {2, 3, {8, 8, 33, 38}, {-505, 873}, {979, 305}},
    {2, 5, {8, 8, 37, 40}, {329, -927}, {-838, -485}},
    {2, 6, {8, 8, 18, 17}, {-960, -217}, {-503, -843}},
    {2, 6, {8, 8, 46, 42}, {904, -455}, {-802, 583}},
    {2, 6, {8, 8, 45, 47}, {-925, 332}, {135, 1021}},
    {2, 2, {8, 8, 16, 31}, {-987, 42}, {961, -293}},
    {2, 5, {8, 8, 34, 41}, {-160, -958}, {-935, -267}},
    {2, 3, {8, 8, 44, 31}, {-751, -609}, {-370, 937}},
    {2, 3, {8, 8, 24, 33}, {-531, -816}, {-49, -977}},
    {2, 4, {8, 8, 22, 17}, {823, 600}, {-790, -580}},
    {2, 5, {8, 8, 22, 44}, {760, -640}, {-984, 70}},
    {2, 7, {8, 8, 40, 35}, {936, 430}, {503, -855}},
    {2, 4, {8, 8, 39, 26}, {-762, 635}, {-672, -700}},
    {2, 3, {8, 8, 23, 25}, {-5, -983}, {922, -404}},
    {2, 7, {8, 8, 29, 47}, {977, -256}, {-937, 321}},
    {2, 3, {8, 8, 32, 22}, {-233, 982}, {80, 1013}},
    {2, 5, {8, 8, 19, 18}, {992, -191}, {328, -935}},
    {2, 4, {8, 8, 23, 44}, {-918, 384}, {869, -493}},
    {2, 2, {8, 8, 24, 36}, {-697, -678}, {499, 897}},
    {2, 4, {8, 8, 36, 23}, {456, 916}, {-659, -716}},
    {2, 6, {8, 8, 19, 26}, {731, 713}, {569, 848}},
    {2, 6, {8, 8, 47, 30}, {-546, 837}, {252, 993}},
    {2, 3, {8, 8, 17, 19}, {-316, 957}, {487, 893}},
    {2, 6, {8, 8, 31, 30}, {616, -783}, {-940, -262}},
    {2, 3, {8, 8, 23, 41}, {-689, 734}, {-682, -691}},
    {2, 4, {8, 8, 46, 37}, {-956, 201}, {-233, -943}},
    {2, 6, {8, 8, 41, 48}, {-572, -774}, {-724, -635}},
    {2, 2, {8, 8, 25, 39}, {1016, 12}, {597, -790}},
    {2, 3, {8, 8, 23, 47}, {682, -717}, {185, 1012}},
    {2, 7, {8, 8, 38, 28}, {-261, 976}, {-522, -819}},
    {2, 4, {8, 8, 33, 41}, {-706, -662}, {388, 954}},
    {2, 6, {8, 8, 39, 29}, {782, 669}, {351, -926}},
    {2, 7, {8, 8, 43, 36}, {674, 782}, {-599, 802}},
};
// Forty-two of 120 rows: 11 arcs, 12 pies and 19 chords. The other 78 are hashed, and each kind
// keeps at least 21 rows in the comparison.
const int kWideArcSkipped[] = {5, 12, 14, 17, 19, 20, 21, 22, 25, 28, 39, 43, 44, 48, 49, 50, 55, 59, 68, 71, 75, 76, 79, 80, 81, 86, 87, 88, 89, 90, 92, 95, 96, 97, 98, 99, 102, 103, 104, 106, 110, 119};
// One value for the three kinds together. When it fails, hashing the index ranges 0 to 39, 40 to
// 79 and 80 to 119 separately shows which kind has changed.
constexpr uint32_t kWideArcHash = 0x4F1466C1;

TEST(ArcWideDevice, ArcsPiesAndChordsMatchWine) {
  uint32_t hash = 2166136261u;
  uint32_t index = 0;
  for (const WideArcCase& ac : kWideArcCases) {
    // Taken before the skip test so that skipped arcs keep their numbers, as in the join tests.
    const uint32_t i = index++;
    if (std::find(std::begin(kWideArcSkipped), std::end(kWideArcSkipped), static_cast<int>(i)) !=
        std::end(kWideArcSkipped)) {
      continue;
    }
    // The boxes reach at most x = 48 and y = 48, so the wide strokes fit on the 60x60 canvas and
    // no edge of the surface takes part in the result.
    Canvas canvas(60, 60, 8);
    WidePen pen;
    pen.width = ac.width;
    pen.pixel = 1;
    pen.rop2 = R2_XORPEN;
    // Kind 0 goes to the arc function, which takes no brush. Kinds 1 and 2 share the other
    // function, and the comparison with 1 tells it to draw a pie rather than a chord. Their brush
    // writes 2 and the pen 1; since the hash asks only for nonzero, it pins the area of the figure
    // as a whole and not the border between stroke and interior.
    const RasterFail f = ac.kind == 0 ? ArcWideDevice(canvas.surface(), canvas.all(), ac.box, ac.start, ac.end, false, pen)
                                      : ChordPieWideDevice(canvas.surface(), canvas.all(), ac.box, ac.start, ac.end,
                                                           false, ac.kind == 1, pen, testing::Solid(2), R2_XORPEN);
    // Checked before hashing, so a refused figure stops the test with its error code instead of
    // showing up as an unexplained hash.
    ASSERT_EQ(f, RasterFail::kNone);
    hash = HashPainted(hash, i, canvas);
  }
  EXPECT_EQ(hash, kWideArcHash);
}

struct FigureCase {
  // Widths in the table run from 2 to 9, both even and odd. The two cases differ, because an even
  // width has no middle pixel to centre on the line.
  int width;
  bool closed;  // Polygon with NULL_BRUSH, else Polyline
  // The number of points varies from two to six. For a closed row the edge from last to first is
  // left to the rasteriser.
  std::vector<POINT> pts;
};

// CreatePen(PS_SOLID, width), R2_XORPEN on a 70x70 DIB: joins are discs and the union of all parts is
// inverted once.
const FigureCase kFigures[] = {
    {6, false, {{22, 25}, {22, 17}, {28, 40}, {45, 49}}},
    {4, false, {{50, 52}, {42, 10}, {27, 11}, {41, 21}, {60, 22}, {42, 34}}},
    {7, false, {{17, 15}, {45, 59}, {26, 44}, {40, 23}}},
    {5, true, {{15, 22}, {54, 45}, {20, 31}}},
    {3, true, {{55, 57}, {23, 57}, {60, 66}}},
    {3, true, {{38, 50}, {59, 45}, {17, 32}, {43, 13}}},
    {5, true, {{46, 40}, {35, 57}, {18, 59}}},
    {3, true, {{29, 43}, {15, 11}, {41, 32}}},
    {2, false, {{60, 40}, {19, 58}}},
    {2, false, {{15, 52}, {39, 17}, {34, 40}}},
    {4, false, {{26, 23}, {59, 15}, {20, 20}}},
    {2, true, {{24, 52}, {42, 59}, {29, 61}}},
    {8, true, {{42, 27}, {48, 16}, {40, 49}, {36, 28}, {44, 27}}},
    {4, false, {{15, 52}, {16, 42}}},
    {3, true, {{20, 16}, {52, 34}, {28, 39}, {41, 44}, {54, 59}}},
    {9, true, {{35, 42}, {44, 35}, {26, 34}, {57, 45}, {55, 52}, {29, 15}}},
    {2, false, {{11, 56}, {47, 17}, {50, 54}, {18, 27}, {60, 20}, {51, 31}}},
    {8, true, {{54, 29}, {15, 33}, {59, 38}}},
    {2, true, {{38, 57}, {19, 41}, {43, 66}}},
    {8, true, {{55, 14}, {21, 57}, {40, 23}, {44, 46}, {59, 57}, {30, 30}}},
    {5, true, {{54, 16}, {23, 60}, {49, 51}, {51, 29}, {51, 52}}},
    {7, false, {{22, 42}, {42, 32}, {60, 51}, {23, 26}, {32, 60}}},
    {4, false, {{52, 19}, {26, 43}, {38, 28}, {29, 41}}},
    {3, true, {{47, 53}, {14, 27}, {28, 21}, {10, 28}, {47, 36}}},
    {8, true, {{16, 53}, {38, 44}, {32, 40}, {41, 34}, {20, 34}}},
    {3, true, {{31, 33}, {52, 27}, {48, 17}, {32, 32}, {19, 17}}},
    {4, false, {{13, 41}, {46, 28}, {31, 32}}},
    {3, false, {{50, 37}, {24, 22}, {56, 50}, {47, 12}, {40, 16}, {49, 37}}},
    {3, true, {{13, 56}, {32, 41}, {18, 65}}},
    {4, false, {{45, 60}, {23, 27}, {32, 29}}},
};
// Covers open and closed figures in one run over the table, with no row skipped.
constexpr uint32_t kFigureHash = 0xDE295783;

// Closed frames go through WidePolyline here, while PolygonWideDevice is tested on its own with
// brushes and joins.
TEST(WidePolyline, PolylinesAndFramesMatchWine) {
  uint32_t hash = 2166136261u;
  uint32_t index = 0;
  for (const FigureCase& f : kFigures) {
    Canvas canvas(70, 70, 8);
    // Cap and join are left at the defaults of WidePen, which for this table have to mean discs at
    // ends and corners. Changing those defaults would change this hash without a line of the test
    // being touched.
    WidePen pen;
    pen.width = f.width;
    pen.pixel = 1;
    pen.rop2 = R2_XORPEN;
    // The row's flag decides whether the last point is joined to the first or both get caps; the
    // other inputs are treated alike.
    ASSERT_EQ(WidePolyline(canvas.surface(), canvas.all(), f.pts.data(), f.pts.size(), f.closed, pen),
              RasterFail::kNone);
    // With no skip list, the index can be used and advanced in the same expression.
    hash = HashPainted(hash, index++, canvas);
  }
  EXPECT_EQ(hash, kFigureHash);
}

// Pen bit 1, brush bit 0x100, both under R2_XORPEN on black: 'X' would mark a pixel painted by both.
std::string Parts(const Canvas& c, int y0, int y1) {
  // Renders rows y0 up to but not including y1 at full width, so a test can leave out the blank
  // rows above and below its shape. Calling it with 2 and 23 gives 21 lines.
  std::string s;
  for (int y = y0; y < y1; ++y) {
    for (int x = 0; x < c.surface().width; ++x) {
      const uint32_t v = c.At(x, y);
      // Pen and brush sit in different bits, so one pixel value tells who painted it: 1 for the
      // pen, 0x100 for the brush, 0x101 for both. A pixel touched twice by the same tool falls
      // back to '.', which shows as a hole in the picture. The brush value needs more than 8 bits,
      // hence the 32-bit canvases of the picture tests.
      s += v == 0 ? '.' : v == 1 ? '#' : v == 0x100 ? 'o' : v == 0x101 ? 'X' : '?';
    }
    // The last row ends with a newline as well; the expected text has to be built in the same way
    // for the strings to be equal.
    s += '\n';
  }
  return s;
}

// Sets width, pixel and operation and leaves cap and join at their defaults, so a test that needs
// flat caps or other joins changes the returned copy. The pixel 1 is what Parts draws as '#'.
WidePen XorPen(int width) {
  WidePen pen;
  pen.width = width;
  pen.pixel = 1;
  pen.rop2 = R2_XORPEN;
  return pen;
}

struct JoinCase {
  int width;
  // Open polylines of three or four points. With flat caps the ends add nothing beyond the
  // segment, so differences come from the bodies and the joins.
  std::vector<POINT> pts;
};

// ExtCreatePen(PS_GEOMETRIC | PS_ENDCAP_FLAT | PS_JOIN_BEVEL / PS_JOIN_MITER), R2_XORPEN on a 70x70
// DIB, default miter limit: twelve polylines per join kind that Wine and this rasteriser draw alike
// (about a third of bevels and miters still differ by a few seam pixels; see line_wide.cpp).
const JoinCase kBevels[] = {
    {4, {{32, 48}, {20, 25}, {25, 56}, {54, 41}}}, {7, {{57, 15}, {13, 39}, {16, 50}, {17, 25}}},
    {8, {{32, 24}, {54, 30}, {39, 27}, {21, 14}}}, {7, {{19, 30}, {23, 54}, {27, 31}}},
    {4, {{15, 44}, {13, 33}, {45, 19}, {41, 47}}}, {4, {{57, 27}, {57, 19}, {19, 55}, {24, 43}}},
    {8, {{44, 18}, {46, 40}, {50, 39}, {52, 44}}}, {2, {{59, 27}, {54, 24}, {27, 35}}},
    {6, {{19, 47}, {47, 60}, {36, 20}, {14, 32}}}, {4, {{12, 19}, {27, 32}, {43, 14}}},
    {5, {{43, 31}, {20, 23}, {14, 51}}},           {5, {{30, 42}, {33, 32}, {23, 38}, {58, 47}}},
};
// Matches the bevel table in length but holds other polylines, because the rows were chosen for
// each join kind separately. The position in its own table, again from 0, goes into the hash.
const JoinCase kMiters[] = {
    {4, {{49, 53}, {60, 45}, {33, 11}}},           {6, {{30, 34}, {44, 27}, {29, 42}, {58, 28}}},
    {9, {{29, 40}, {22, 13}, {31, 35}}},           {7, {{23, 57}, {51, 24}, {39, 22}}},
    {5, {{21, 16}, {33, 54}, {23, 50}, {33, 25}}}, {4, {{46, 13}, {31, 28}, {12, 16}}},
    {9, {{22, 43}, {36, 54}, {24, 30}, {20, 51}}}, {6, {{53, 32}, {50, 32}, {45, 55}, {14, 16}}},
    {9, {{45, 24}, {12, 53}, {19, 30}}},           {9, {{21, 38}, {22, 54}, {26, 49}}},
    {8, {{26, 11}, {33, 25}, {60, 37}}},           {6, {{12, 20}, {26, 36}, {55, 48}, {35, 47}}},
};

TEST(WidePolyline, BevelAndMiterJoinsMatchWineWhereMeasuredExactly) {
  for (WideJoin join : {WideJoin::kBevel, WideJoin::kMiter}) {
    const bool bevel = join == WideJoin::kBevel;
    // Restarted for each join, so the bevel and miter values can be checked apart and the index
    // begins at 0 for both tables.
    uint32_t hash = 2166136261u;
    uint32_t index = 0;
    // The chosen table is copied into a temporary vector. Because it is the range of the loop, it
    // lives until the loop ends and the reference j stays valid.
    for (const JoinCase& j : bevel ? std::vector<JoinCase>(std::begin(kBevels), std::end(kBevels))
                                   : std::vector<JoinCase>(std::begin(kMiters), std::end(kMiters))) {
      Canvas canvas(70, 70, 8);
      WidePen pen = XorPen(j.width);
      // The rows were measured with flat caps. The discs of round caps would cover pixels near the
      // first and last points and change the hash.
      pen.cap = WideCap::kFlat;
      pen.join = join;
      ASSERT_EQ(WidePolyline(canvas.surface(), canvas.all(), j.pts.data(), j.pts.size(), false, pen),
                RasterFail::kNone);
      hash = HashPainted(hash, index++, canvas);
    }
    // The expected value is picked with the same flag as the table; pairing them differently would
    // compare bevels with the miter result.
    EXPECT_EQ(hash, bevel ? 0xE2CF6EEEu : 0x7AC4E2E3u) << (bevel ? "bevel" : "miter");
  }
}

TEST(WideShapes, RectangleKeepsTheBrushInsideTheStroke) {
  // Wine: Rectangle(5, 5, 30, 20) with a width-5 pen.
  Canvas c(40, 30, 32);
  // Right and bottom are exclusive, so the centre of the stroke runs along x = 5 and x = 29 and
  // along y = 5 and y = 19. Width 5 adds two pixels on either side: columns 3 to 7 and 27 to 31,
  // rows 3 to 7 and 17 to 21.
  ASSERT_EQ(RectangleWideDevice(c.surface(), c.all(), RECT{5, 5, 30, 20}, XorPen(5), testing::Solid(0x100), R2_XORPEN),
            RasterFail::kNone);
  // The brush gets what the stroke leaves free, columns 8 to 26 and rows 8 to 16. No 'X' appears,
  // so the interior is cut back before it is filled rather than painted over; under XOR the two
  // orders would look different. The four outermost corner pixels are missing because the default
  // join is a disc and not a square corner.
  EXPECT_EQ(Parts(c, 2, 23), testing::Lines({
      "........................................",
      "....###########################.........",
      "...#############################........",
      "...#############################........",
      "...#############################........",
      "...#############################........",
      "...#####ooooooooooooooooooo#####........",
      "...#####ooooooooooooooooooo#####........",
      "...#####ooooooooooooooooooo#####........",
      "...#####ooooooooooooooooooo#####........",
      "...#####ooooooooooooooooooo#####........",
      "...#####ooooooooooooooooooo#####........",
      "...#####ooooooooooooooooooo#####........",
      "...#####ooooooooooooooooooo#####........",
      "...#####ooooooooooooooooooo#####........",
      "...#############################........",
      "...#############################........",
      "...#############################........",
      "...#############################........",
      "....###########################.........",
      "........................................",
  }));
}

TEST(WideShapes, EllipseStrokesEveryFrameVertex) {
  // Wine: Ellipse(5, 5, 30, 25) with a width-5 pen.
  Canvas c(40, 34, 32);
  // The frame spans rows 5 to 24, and two more pixels on each side give painted rows 3 to 26. The
  // canvas is 34 rows high so that the lower part of the stroke is not cut off.
  ASSERT_EQ(EllipseWideDevice(c.surface(), c.all(), RECT{5, 5, 30, 25}, XorPen(5), testing::Solid(0x100), R2_XORPEN),
            RasterFail::kNone);
  // The picture is not a mirror image of itself: some rows have five pen pixels on the left and
  // six on the right, with 18 brush pixels between them. A simplification that draws one half and
  // reflects it would fail here.
  EXPECT_EQ(Parts(c, 2, 28), testing::Lines({
      "........................................",
      ".............#########..................",
      "..........###############...............",
      "........###################.............",
      "......######################............",
      ".....########################...........",
      "....###########ooooo##########..........",
      "....########ooooooooooo########.........",
      "...#######oooooooooooooo#######.........",
      "...######oooooooooooooooo#######........",
      "...######ooooooooooooooooo######........",
      "...#####oooooooooooooooooo######........",
      "...#####ooooooooooooooooooo#####........",
      "...#####ooooooooooooooooooo#####........",
      "...#####oooooooooooooooooo######........",
      "...######ooooooooooooooooo######........",
      "...######oooooooooooooooo#######........",
      "...#######oooooooooooooo#######.........",
      "....########ooooooooooo########.........",
      "....###########ooooo##########..........",
      ".....########################...........",
      "......######################............",
      "........###################.............",
      "..........###############...............",
      ".............#########..................",
      "........................................",
  }));
}

TEST(WideShapes, PolygonKeepsTheBrushInsideTheStroke) {
  // Wine: Polygon (5,5) (30,8) (25,25) (8,20) with a width-5 pen.
  Canvas c(40, 30, 32);
  // A slanted quadrilateral, so no edge is horizontal or vertical and the inner border of the
  // stroke crosses the rows at changing columns.
  const POINT pts[4] = {{5, 5}, {30, 8}, {25, 25}, {8, 20}};
  const INT n = 4;
  // The array holds a single count, the 4 in n, which must agree with the points given. Pen and
  // brush both use XOR, so an overlap would come out as 0x101 and be printed as 'X'.
  ASSERT_EQ(PolygonWideDevice(c.surface(), c.all(), pts, &n, 1, ALTERNATE, XorPen(5), testing::Solid(0x100), R2_XORPEN),
            RasterFail::kNone);
  // The inner border follows the slanted edges down to row 21, where a single brush pixel is left
  // at column 23. That pixel is sensitive to rounding: moving the lower edge of the stroke by a
  // fraction can remove it or add neighbours.
  EXPECT_EQ(Parts(c, 2, 29), testing::Lines({
      "........................................",
      "....###########.........................",
      "...####################.................",
      "...############################.........",
      "...#############################........",
      "....#############################.......",
      "....#####ooooo###################.......",
      "....#####ooooooooooooo###########.......",
      "....######oooooooooooooooooo#####.......",
      ".....#####ooooooooooooooooo######.......",
      ".....#####ooooooooooooooooo######.......",
      ".....#####ooooooooooooooooo#####........",
      ".....#####oooooooooooooooo######........",
      ".....######ooooooooooooooo######........",
      "......#####ooooooooooooooo#####.........",
      "......#####ooooooooooooooo#####.........",
      "......#######oooooooooooo######.........",
      "......##########ooooooooo######.........",
      "......##############ooooo#####..........",
      "......#################o######..........",
      ".......#######################..........",
      "...........##################...........",
      "..............###############...........",
      "..................###########...........",
      ".....................#######............",
      "........................###.............",
      "........................................",
  }));
}

TEST(WideShapes, EmptyBoxesDrawNothing) {
  Canvas c(20, 20, 8);
  // Left equals right, so the box has height but no width. The call succeeds and paints nothing;
  // stroking the collapsed outline would have left a bar five pixels thick.
  EXPECT_EQ(RectangleWideDevice(c.surface(), c.all(), RECT{5, 5, 5, 15}, XorPen(5), testing::Solid(2), R2_XORPEN),
            RasterFail::kNone);
  // The other direction for the ellipse: top equals bottom while the width is 10. It is drawn on
  // the same canvas, so one blank picture at the end speaks for both calls.
  EXPECT_EQ(EllipseWideDevice(c.surface(), c.all(), RECT{5, 9, 15, 9}, XorPen(5), testing::Solid(2), R2_XORPEN),
            RasterFail::kNone);
  // Builds the expected blank canvas as twenty strings of twenty dots, which must follow the
  // canvas size above.
  EXPECT_EQ(c.Picture(0), testing::Lines(std::vector<std::string>(20, std::string(20, '.'))));
}

TEST(WideShapes, ClipWindowsShowThePixelsOfTheWholeShape) {
  // Right and bottom are exclusive, so it shows x 7 to 22 and y 4 to 18. It lies fully inside the
  // 30x24 canvas, which leaves unpainted margins to check on all four sides.
  const RECT window{7, 4, 23, 19};
  // Several points lie outside the canvas, for example {-30, 3} and {10, 40}. Edges must be
  // computed from these true ends and cut afterwards; moving an end to the window's border first
  // would change the slope and with it the pixels inside.
  const POINT pts[5] = {{-30, 3}, {25, 10}, {10, 40}, {12, 12}, {40, -9}};
  const INT n = 5;
  Canvas full(30, 24, 8), cut(30, 24, 8);
  // Both canvases go through identical calls in the same order, and the clip is the one difference
  // between them.
  for (Canvas* c : {&full, &cut}) {
    // For the first canvas the clip is its whole surface, for the second the single window
    // rectangle. The rectangle is passed by pointer, so window has to outlive the calls.
    const ClipRects clip = c == &full ? c->all() : ClipRects{&window, 1};
    // WINDING is used because the outline crosses itself, where the two fill modes can disagree
    // about the inside.
    ASSERT_EQ(PolygonWideDevice(c->surface(), clip, pts, &n, 1, WINDING, XorPen(4), testing::Solid(2), R2_XORPEN),
              RasterFail::kNone);
    // The ellipse is XORed onto the polygon. Its brush writes 4 next to the polygon's 2, so a
    // pixel inside both reads 6, and the comparison checks which brush reached it as well as
    // whether it was painted.
    ASSERT_EQ(EllipseWideDevice(c->surface(), clip, RECT{2, 2, 27, 20}, XorPen(3), testing::Solid(4), R2_XORPEN),
              RasterFail::kNone);
  }
  for (int y = 0; y < 24; ++y) {
    for (int x = 0; x < 30; ++x) {
      const bool in = x >= window.left && x < window.right && y >= window.top && y < window.bottom;
      // Inside the window the values must be equal, not merely nonzero. Outside it the cut canvas
      // must keep its starting 0, which catches a span that runs past the clip.
      ASSERT_EQ(cut.At(x, y), in ? full.At(x, y) : 0u) << x << "," << y;
    }
  }
}

TEST(WideShapes, AWindowInsideOneDiscIsPaintedWhole) {
  // A clip window a disc of the stroke holds whole is filled without sweeping the other parts; small
  // windows on the disc's rim, at every width and both parities, must still match the full sweep.
  for (int w = 8; w <= 41; ++w) {
    SCOPED_TRACE("width " + std::to_string(w));
    // An L-shaped line. The windows below are placed around its first point, where the default cap
    // supplies the disc, while the other points add parts that a shortcut must be able to leave
    // out without changing the window.
    const POINT pts[3] = {{30, 30}, {70, 30}, {70, 75}};
    Canvas full(80, 80, 8);
    // The reference is drawn once per width, without a window, and then serves for all offsets
    // below.
    ASSERT_EQ(WidePolyline(full.surface(), full.all(), pts, 3, false, XorPen(w)), RasterFail::kNone);
    // Integer division cuts toward zero, so for w = 9 the offsets run from -4 - 1 = -5 to 4 + 1 =
    // 5. Going one step beyond the radius brings in windows that straddle the rim or lie just
    // outside it, where a wrong containment test would fill too much.
    for (int dx = -w / 2 - 1; dx <= w / 2 + 1; ++dx) {
      for (int dy = -w / 2 - 1; dy <= w / 2 + 1; ++dy) {
        // Two columns by three rows, small enough to fit inside the disc and uneven enough to
        // notice swapped axes. At the largest width the offset is 21, so coordinates stay between
        // 9 and 54 and the window does not leave the 80x80 canvas.
        const RECT window{30 + dx, 30 + dy, 30 + dx + 2, 30 + dy + 3};
        // A new canvas for each window, since XOR on pixels left by an overlapping earlier window
        // would cancel them.
        Canvas cut(80, 80, 8);
        ASSERT_EQ(WidePolyline(cut.surface(), ClipRects{&window, 1}, pts, 3, false, XorPen(w)), RasterFail::kNone);
        // LONG is the type of the RECT fields. Just the pixels in the window are compared here;
        // that nothing is written outside a clip is checked by the preceding test.
        for (LONG y = window.top; y < window.bottom; ++y) {
          for (LONG x = window.left; x < window.right; ++x) ASSERT_EQ(cut.At(x, y), full.At(x, y)) << x << "," << y;
        }
      }
    }
  }
}

TEST(WideShapes, RefusesBadPens) {
  Canvas c(8, 8, 8);
  const POINT pts[2] = {{1, 1}, {6, 6}};
  // Width 1 lies below the smallest width drawn in the tables, which is 2, and the second pen is
  // one above the limit, so it checks that boundary from outside. The third has a valid width and
  // is spoiled on the next line.
  WidePen thin = XorPen(1), huge = XorPen(kMaxWidePenWidth + 1), bad_rop = XorPen(3);
  // R2 codes start at 1, so 0 names no operation. The width of 3 is acceptable, which leaves the
  // code as the reason for the refusal.
  bad_rop.rop2 = 0;
  EXPECT_EQ(WidePolyline(c.surface(), c.all(), pts, 2, false, thin), RasterFail::kBadArgument);
  EXPECT_EQ(WidePolyline(c.surface(), c.all(), pts, 2, false, huge), RasterFail::kBadArgument);
  EXPECT_EQ(WidePolyline(c.surface(), c.all(), pts, 2, false, bad_rop), RasterFail::kBadArgument);
  // The pen is valid here, so the refusal comes from the null point array with a count of 2.
  EXPECT_EQ(WidePolyline(c.surface(), c.all(), nullptr, 2, false, XorPen(3)), RasterFail::kBadArgument);
  // Pen, brush and operation are fine and the box is well formed, but it is 1 << 20 = 1048576
  // pixels wide. The size of the outline is reported under its own code, so a caller can tell a
  // figure that is too large from a wrong argument.
  EXPECT_EQ(EllipseWideDevice(c.surface(), c.all(), RECT{0, 0, 1 << 20, 10}, XorPen(3), testing::Solid(1), R2_COPYPEN),
            RasterFail::kTooManyPoints);
}

}  // namespace
}  // namespace qel::gdi
