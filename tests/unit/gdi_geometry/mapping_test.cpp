// Mapping modes and device rounding, against values read from the platform (Wine, 1024 x 768 px,
// 271 x 203 mm screen).
#include <gtest/gtest.h>

#include "mapping.h"
#include "transform.h"

namespace qel::gdi {
namespace {

// Checks how logical coordinates become device pixels: the extents each mapping mode sets up, the
// matrix made from them, its composition with a world transform, and the final rounding. A
// PageMapping gets its mode first and its extents after that, because the mode decides whether
// extents are taken, ignored or shrunk. ToMatrix then turns the extents into a scale, and
// TransformRounded applies the matrix and rounds once at the end. The expected numbers hold only
// for this screen, whose pixels are not quite square: 271/1024 mm wide and 203/768 mm high.
const DeviceMetrics kScreen{1024, 768, 271, 203};

// Halves go up, not away from zero, as floor(v + 0.5) does: -2.5 gives -2 and -166.5 gives -166.
// Values out of range clamp to plus or minus (2^27 - 1), since converting 1e300 straight to a LONG
// would be undefined.
TEST(DeviceRounding, HalvesRoundUp) {
  struct Case {
    double v;
    LONG want;
  } cases[] = {{0.5, 1}, {-0.5, 0}, {1.5, 2}, {-2.5, -2}, {0.49, 0}, {-0.51, -1}, {166.5, 167},
               {-166.5, -166}, {1e300, (1 << 27) - 1}, {-1e300, -((1 << 27) - 1)}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.v);
    EXPECT_EQ(RoundToDevice(c.v), c.want);
  }
}

// The window extent is the screen size in the mode's unit, rounded to nearest. For MM_LOENGLISH,
// 271 mm / 25.4 * 100 = 1066.9 gives 1067; for MM_TWIPS, 271 / 25.4 * 1440 = 15363.8 gives 15364.
TEST(PageMapping, MetricModesTakeTheDeviceSize) {
  struct Case {
    int mode;
    SIZE window;
  } cases[] = {{MM_LOMETRIC, {2710, 2030}}, {MM_HIMETRIC, {27100, 20300}}, {MM_LOENGLISH, {1067, 799}},
               {MM_HIENGLISH, {10669, 7992}}, {MM_TWIPS, {15364, 11509}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    PageMapping p;
    ASSERT_TRUE(p.SetMapMode(c.mode, kScreen));
    EXPECT_EQ(p.window_ext.cx, c.window.cx);
    EXPECT_EQ(p.window_ext.cy, c.window.cy);
    EXPECT_EQ(p.viewport_ext.cx, 1024);
    // Negative because y grows upwards in the metric modes while device rows grow downwards.
    EXPECT_EQ(p.viewport_ext.cy, -768);
  }
}

// The scales are 1024/2710 = 0.3779 in x and -768/2030 = -0.3783 in y, so (1001, 1003) becomes
// (378.24, -379.46) and rounds to (378, -379).
TEST(PageMapping, LometricPointsRoundAsThePlatform) {
  PageMapping p;
  p.SetMapMode(MM_LOMETRIC, kScreen);
  const Matrix m = p.ToMatrix();
  struct Case {
    POINT in, want;
  } cases[] = {{{1, 1}, {0, 0}}, {{2, 3}, {1, -1}}, {{5, 7}, {2, -3}}, {{-5, -7}, {-2, 3}},
               {{11, 13}, {4, -5}}, {{1001, 1003}, {378, -379}}, {{333, -333}, {126, 126}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in.x);
    const POINT d = TransformRounded(m, c.in.x, c.in.y);
    EXPECT_EQ(d.x, c.want.x);
    EXPECT_EQ(d.y, c.want.y);
  }
}

// The scale is -1/2 on both axes, so odd inputs land exactly on a half: 1 gives -0.5 and then 0,
// while -1 gives 0.5 and then 1. Rounding away from zero would give -1 for the first.
TEST(PageMapping, AnisotropicHalfScaleRoundsHalvesUp) {
  PageMapping p;
  p.SetMapMode(MM_ANISOTROPIC, kScreen);
  ASSERT_TRUE(p.SetWindowExt(2, 2, kScreen));
  ASSERT_TRUE(p.SetViewportExt(-1, -1, kScreen));
  const Matrix m = p.ToMatrix();
  struct Case {
    POINT in, want;
  } cases[] = {{{1, 1}, {0, 0}}, {{-1, -1}, {1, 1}}, {{2, 3}, {-1, -1}}, {{-5, -7}, {3, 4}},
               {{333, -333}, {-166, 167}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in.x);
    const POINT d = TransformRounded(m, c.in.x, c.in.y);
    EXPECT_EQ(d.x, c.want.x);
    EXPECT_EQ(d.y, c.want.y);
  }
}

TEST(PageMapping, ZeroExtentIsRefusedAndFixedModesIgnoreExtents) {
  PageMapping p;
  EXPECT_TRUE(p.SetWindowExt(5, 5, kScreen));  // MM_TEXT: accepted, no effect
  EXPECT_EQ(p.window_ext.cx, 1);
  p.SetMapMode(MM_ANISOTROPIC, kScreen);
  EXPECT_FALSE(p.SetWindowExt(0, 5, kScreen));
  EXPECT_FALSE(p.SetViewportExt(5, 0, kScreen));
  // 9 is one past MM_ANISOTROPIC, the highest mode. A refused mode must leave the current one in
  // place.
  EXPECT_FALSE(p.SetMapMode(9, kScreen));
  EXPECT_EQ(p.map_mode, MM_ANISOTROPIC);
}

// Entering MM_ANISOTROPIC resets nothing: the twips window and the flipped viewport stay until new
// extents are set.
TEST(PageMapping, AnisotropicKeepsExtentsOfThePreviousMode) {
  PageMapping p;
  p.SetMapMode(MM_TWIPS, kScreen);
  p.SetMapMode(MM_ANISOTROPIC, kScreen);
  EXPECT_EQ(p.window_ext.cx, 15364);
  EXPECT_EQ(p.viewport_ext.cy, -768);
}

// Isotropic: the longer axis shrinks, measured with the device's own aspect (271/1024 vs 203/768).
TEST(PageMapping, IsotropicShrinksTheLongerViewportAxis) {
  struct Case {
    SIZE window, viewport, want;
  } cases[] = {
      {{1000, 1000}, {1000, 2000}, {1000, 1001}},
      {{1000, 1000}, {2000, 1000}, {999, 1000}},
      {{100000, 100000}, {100000, 200000}, {100000, 100123}},
      {{100, 100}, {50, -30}, {30, -30}},
      {{7, 3}, {10, 10}, {10, 4}},
      {{10, 10}, {-7, 5}, {-5, 5}},
      {{3, 2}, {1, 1}, {1, 1}},
      {{1, 1000000}, {5, 5}, {1, 5}},  // never below one unit
      {{2710, 2030}, {1024, -768}, {1024, -768}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.viewport.cx);
    PageMapping p;
    p.SetMapMode(MM_ISOTROPIC, kScreen);
    // The window extent goes in first, because the shrink made when the viewport is set measures
    // the viewport against it.
    p.SetWindowExt(c.window.cx, c.window.cy, kScreen);
    p.SetViewportExt(c.viewport.cx, c.viewport.cy, kScreen);
    EXPECT_EQ(p.viewport_ext.cx, c.want.cx);
    EXPECT_EQ(p.viewport_ext.cy, c.want.cy);
  }
}

// The shrink runs on rounded extents; moving an origin runs it once more, and that can shrink the
// other axis (probed: 40x13, then 39x13 once any origin is set, and stable after that).
TEST(PageMapping, IsotropicShrinkRunsAgainWhenAnOriginMoves) {
  PageMapping p;
  p.SetMapMode(MM_ISOTROPIC, kScreen);
  p.SetWindowExt(300, 100, kScreen);
  p.SetViewportExt(40, 30, kScreen);
  EXPECT_EQ(p.viewport_ext.cx, 40);
  EXPECT_EQ(p.viewport_ext.cy, 13);
  p.OriginChanged(kScreen);
  EXPECT_EQ(p.viewport_ext.cx, 39);
  EXPECT_EQ(p.viewport_ext.cy, 13);
  p.OriginChanged(kScreen);
  EXPECT_EQ(p.viewport_ext.cx, 39);
  // The same extents in MM_ANISOTROPIC stay as set, since only the isotropic mode shrinks when an
  // origin moves.
  PageMapping a;
  a.SetMapMode(MM_ANISOTROPIC, kScreen);
  a.SetWindowExt(300, 100, kScreen);
  a.SetViewportExt(40, 30, kScreen);
  a.OriginChanged(kScreen);
  EXPECT_EQ(a.viewport_ext.cx, 40);
}

TEST(PageMapping, EnteringIsotropicStartsFromLometricAndReselectingKeeps) {
  PageMapping p;
  p.SetMapMode(MM_ISOTROPIC, kScreen);
  EXPECT_EQ(p.window_ext.cx, 2710);
  p.SetWindowExt(27100, 20300, kScreen);
  // Selecting the mode that is already active must not reload the 2710 x 2030 defaults over the
  // caller's extents.
  p.SetMapMode(MM_ISOTROPIC, kScreen);
  EXPECT_EQ(p.window_ext.cx, 27100);
}

// What ScaleViewportExtEx makes of a DC's extent (truncated) and what metafile playback makes of the
// same record (rounded half away from zero); both give 1 for an axis that comes out 0 (probed).
TEST(PageMapping, ScaleTruncatesOnADcAndRoundsInPlayback) {
  using R = PageMapping::Rounding;
  struct Case {
    LONG ext;
    int num, denom;
    LONG truncated, nearest;
  } cases[] = {{1024, 5760, 5768, 1022, 1023}, {768, 246, 254, 743, 744}, {7, 1, 2, 3, 4},  {7, -1, 2, -3, -4},
               {-7, 1, -2, 3, 4},              {10, 5, 4, 12, 13},          {-7, 3, 2, -10, -11}, {1024, 1, 10000, 1, 1},
               {-1024, 1, 10000, 1, 1},         {-1024, 1, 1000, -1, -1}};
  for (const Case& c : cases) {
    for (const R rounding : {R::kTruncate, R::kNearest}) {
      SCOPED_TRACE(::testing::Message() << c.ext << " * " << c.num << " / " << c.denom
                                        << (rounding == R::kNearest ? " rounded" : " truncated"));
      const LONG want = rounding == R::kNearest ? c.nearest : c.truncated;
      PageMapping p;
      p.SetMapMode(MM_ANISOTROPIC, kScreen);
      p.SetWindowExt(c.ext, 100, kScreen);
      // The tested extent sits on x in the window and on y in the viewport, so one pass covers
      // both axes. The other axis is scaled by 1/1 and must stay 100.
      p.SetViewportExt(100, c.ext, kScreen);
      ASSERT_TRUE(p.ScaleWindowExt(c.num, c.denom, 1, 1, kScreen, rounding));
      ASSERT_TRUE(p.ScaleViewportExt(1, 1, c.num, c.denom, kScreen, rounding));
      EXPECT_EQ(p.window_ext.cx, want);
      EXPECT_EQ(p.window_ext.cy, 100);
      EXPECT_EQ(p.viewport_ext.cx, 100);
      EXPECT_EQ(p.viewport_ext.cy, want);
    }
  }
  PageMapping p;
  p.SetMapMode(MM_ANISOTROPIC, kScreen);
  p.SetWindowExt(10, 10, kScreen);
  // A zero numerator or denominator on one axis refuses the call, and the x extent keeps its
  // value.
  EXPECT_FALSE(p.ScaleWindowExt(0, 2, 5, 4, kScreen));
  EXPECT_FALSE(p.ScaleWindowExt(1, 0, 5, 4, kScreen, R::kNearest));
  EXPECT_EQ(p.window_ext.cx, 10);
}

// Points are row vectors, so Multiply(first, second) applies its left argument first. With b
// first, its offset (5, 6) goes through a: 5 * 2 + 10 = 20 and 6 * 3 + 20 = 38. Swapping the
// arguments gives (-15, 16).
TEST(Transform, MultiplyOrderMatchesModifyWorldTransform) {
  const Matrix a{2, 0, 0, 3, 10, 20}, b{0, 1, -1, 0, 5, 6};
  const Matrix left = Multiply(b, a);  // MWT_LEFTMULTIPLY: b first
  EXPECT_EQ(left.m12, 3);
  EXPECT_EQ(left.m21, -2);
  EXPECT_EQ(left.dx, 20);
  EXPECT_EQ(left.dy, 38);
  const Matrix right = Multiply(a, b);
  EXPECT_EQ(right.m12, 2);
  EXPECT_EQ(right.m21, -3);
  EXPECT_EQ(right.dx, -15);
  EXPECT_EQ(right.dy, 16);
}

TEST(Transform, InvertRefusesSingularAndRoundTrips) {
  Matrix inv;
  // The determinant is 1 * 4 - 2 * 2 = 0, so there is no inverse.
  EXPECT_FALSE(Invert(Matrix{1, 2, 2, 4, 0, 0}, &inv));
  const Matrix m{0.3, 0.4, -0.4, 0.3, 10.25, 0.75};
  ASSERT_TRUE(Invert(m, &inv));
  const Matrix id = Multiply(m, inv);
  EXPECT_NEAR(id.m11, 1, 1e-12);
  EXPECT_NEAR(id.dx, 0, 1e-12);
}

TEST(Transform, FractionalWorldOffsetsRoundAfterComposition) {
  // World +0.5 in x under a 3 -> 2 anisotropic page: (-1, -1) lands on (0, -1), (1001, 1003) on (668, 669).
  PageMapping p;
  p.SetMapMode(MM_ANISOTROPIC, kScreen);
  p.SetWindowExt(3, 3, kScreen);
  p.SetViewportExt(2, 2, kScreen);
  // The world matrix comes first, so its 0.5 is scaled by the page: (-1 + 0.5) * 2/3 = -0.33 gives
  // 0, where -1 without the offset would give -0.67 and then -1.
  const Matrix m = Multiply(Matrix{1, 0, 0, 1, 0.5, 0}, p.ToMatrix());
  POINT d = TransformRounded(m, -1, -1);
  EXPECT_EQ(d.x, 0);
  EXPECT_EQ(d.y, -1);
  d = TransformRounded(m, 1001, 1003);
  EXPECT_EQ(d.x, 668);
  EXPECT_EQ(d.y, 669);
  const XFORM rot{0.3f, 0.4f, -0.4f, 0.3f, 10.25f, 0.75f};
  // x = 0.3 * 5 - 0.4 * 7 + 10.25 = 8.95 and y = 0.4 * 5 + 0.3 * 7 + 0.75 = 4.85, which pins down
  // which off-diagonal element feeds which axis.
  d = TransformRounded(FromXform(rot), 5, 7);
  EXPECT_EQ(d.x, 9);
  EXPECT_EQ(d.y, 5);
}

}  // namespace
}  // namespace qel::gdi
