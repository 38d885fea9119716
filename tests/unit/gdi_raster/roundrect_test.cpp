// RoundRect as measured under Wine: frames (cosmetic and wide), null-pen fills, and the thin-corner
// fall-back to Rectangle, over 60 seeded random boxes and corner sizes (corners may exceed the box).
#include <gtest/gtest.h>

#include <set>

#include "raster_fixture.h"

namespace qel::gdi {
namespace {

using testing::Canvas;

struct RoundCase {
  int w, h, corner_w, corner_h;
};

// RoundRect(5, 5, 5 + w, 5 + h, corner_w, corner_h) on a 60x60 DIB.
const RoundCase kRoundRects[] = {
    {16, 38, 34, 8}, {24, 39, 30, 40}, {38, 5, 38, 0}, {31, 17, 35, 14}, {13, 31, 34, 35}, {31, 26, 40, 9},
    {15, 41, 9, 33}, {25, 1, 42, 49}, {5, 11, 48, 37}, {3, 20, 49, 1}, {18, 31, 38, 46}, {25, 28, 25, 46},
    {37, 29, 8, 23}, {7, 3, 8, 31}, {14, 17, 43, 27}, {41, 20, 26, 32}, {25, 37, 22, 34}, {38, 27, 37, 14},
    {22, 44, 1, 17}, {39, 43, 44, 10}, {45, 21, 34, 36}, {37, 7, 45, 41}, {14, 41, 36, 17}, {19, 8, 4, 30},
    {41, 31, 5, 22}, {5, 27, 9, 1}, {19, 28, 49, 26}, {8, 3, 38, 39}, {3, 25, 45, 37}, {22, 36, 17, 32},
    {16, 3, 19, 0}, {5, 7, 38, 34}, {3, 13, 26, 18}, {40, 17, 9, 44}, {3, 22, 20, 23}, {9, 25, 24, 29},
    {34, 25, 41, 38}, {44, 36, 6, 39}, {33, 18, 27, 40}, {16, 20, 27, 16}, {34, 20, 35, 21}, {1, 27, 37, 20},
    {2, 25, 39, 37}, {41, 9, 3, 40}, {41, 22, 29, 22}, {44, 23, 38, 45}, {18, 32, 1, 37}, {4, 44, 1, 23},
    {17, 41, 29, 19}, {38, 39, 20, 11}, {24, 12, 20, 48}, {24, 39, 16, 19}, {25, 7, 49, 1}, {37, 44, 47, 8},
    {20, 33, 14, 41}, {18, 16, 20, 11}, {44, 28, 41, 44}, {7, 7, 38, 20}, {22, 44, 14, 28}, {11, 6, 21, 47},
};

// Boxes whose narrow corner ellipses end short of the box: there Wine's fill paints stray spans in the
// rows the frame does not reach (a defect, not reproduced), so fills skip them.
const std::set<int> kStraySpanCases = {23, 28, 32, 34, 37, 43};

// FNV-1a over (case, x, y) of the painted pixels, box-relative, rows top to bottom.
constexpr uint32_t kFrameHash = 0xCF9FF755;      // black cosmetic pen, NULL_BRUSH
constexpr uint32_t kFillHash = 0x90035C86;       // NULL_PEN, black brush
constexpr uint32_t kWideFrameHash = 0xF2BD0016;  // CreatePen(PS_SOLID, 4), NULL_BRUSH

uint32_t Fnv(uint32_t h, uint32_t v) {
  for (int i = 0; i < 4; ++i) {
    h ^= (v >> (8 * i)) & 0xFFu;
    h *= 16777619u;
  }
  return h;
}

enum class Kind { kFrame, kFill, kWideFrame };

uint32_t HashAll(Kind kind) {
  uint32_t hash = 2166136261u;
  for (int i = 0; i < static_cast<int>(std::size(kRoundRects)); ++i) {
    if (kind == Kind::kFill && kStraySpanCases.count(i)) continue;
    const RoundCase& rc = kRoundRects[i];
    Canvas c(60, 60, 8);
    const RECT box{5, 5, 5 + rc.w, 5 + rc.h};
    const CosmeticPen pen = testing::Pen(1);
    WidePen wide;
    wide.width = 4;
    wide.pixel = 1;
    wide.rop2 = R2_COPYPEN;
    RasterFail f = RasterFail::kNone;
    switch (kind) {
      case Kind::kFrame:
        f = RoundRectDevice(c.surface(), c.all(), box, rc.corner_w, rc.corner_h, &pen, testing::NoBrush(), R2_COPYPEN);
        break;
      case Kind::kFill:
        f = RoundRectDevice(c.surface(), c.all(), box, rc.corner_w, rc.corner_h, nullptr, testing::Solid(1), R2_COPYPEN);
        break;
      case Kind::kWideFrame:
        f = RoundRectWideDevice(c.surface(), c.all(), box, rc.corner_w, rc.corner_h, wide, testing::NoBrush(),
                                R2_COPYPEN);
        break;
    }
    EXPECT_EQ(f, RasterFail::kNone) << i;
    for (int y = 0; y < 60; ++y) {
      for (int x = 0; x < 60; ++x) {
        if (c.At(x, y) != 0) {
          hash = Fnv(Fnv(Fnv(hash, static_cast<uint32_t>(i)), static_cast<uint32_t>(x - 5)), static_cast<uint32_t>(y - 5));
        }
      }
    }
  }
  return hash;
}

TEST(RoundRectDevice, FramesMatchWine) { EXPECT_EQ(HashAll(Kind::kFrame), kFrameHash); }
TEST(RoundRectDevice, NullPenFillsMatchWine) { EXPECT_EQ(HashAll(Kind::kFill), kFillHash); }
TEST(RoundRectDevice, WideFramesMatchWine) { EXPECT_EQ(HashAll(Kind::kWideFrame), kWideFrameHash); }

TEST(RoundRectDevice, BrushRunsUnderTheFrame) {
  // As for Ellipse, the brush owns the frame's pixels too and the frame is painted over it: under
  // R2_XORPEN every frame pixel carries both bits.
  Canvas c(30, 20, 32);
  const CosmeticPen pen = testing::Pen(0x000001, PS_SOLID, R2_XORPEN);
  ASSERT_EQ(RoundRectDevice(c.surface(), c.all(), RECT{2, 2, 27, 17}, 9, 7, &pen, testing::Solid(0x000100),
                            R2_XORPEN),
            RasterFail::kNone);
  bool any_frame = false;
  for (int y = 0; y < 20; ++y) {
    for (int x = 0; x < 30; ++x) {
      const uint32_t v = c.At(x, y);
      EXPECT_NE(v, 0x000001u) << x << "," << y;  // never frame without brush
      any_frame |= v == 0x000101u;
    }
  }
  EXPECT_TRUE(any_frame);
}

}  // namespace
}  // namespace qel::gdi
