// DC state through the public API: defaults, refused values, SaveDC/RestoreDC numbering, mapping
// and world transforms, clipping and the virtual screen. Expected values were read from Wine.
#include <gtest/gtest.h>

#include <cstdlib>

#include "qel_gdi_api.h"
#include "qel_gdi_host.h"

namespace {

// Exercises device-context state through the public GDI calls, comparing return values, values
// read back and mapped coordinates. Cases built on the fixture each get a fresh memory DC that is
// deleted afterwards, so attribute changes need no undoing, but pens, bitmaps and regions a case
// creates are its own to deselect and delete. The screen cases open a window DC instead and depend
// on process-wide state, the QELEMF_SCREEN variable and the host-set metrics, so they reset these
// before expecting particular numbers. The last case needs no DC and covers rectangle arithmetic
// and MulDiv rounding.
class DcTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dc_ = CreateCompatibleDC(nullptr);
    // A fatal failure in SetUp makes GoogleTest skip the test body, so no case runs on a null DC.
    ASSERT_NE(dc_, nullptr);
  }
  void TearDown() override { DeleteDC(dc_); }
  HDC dc_ = nullptr;
};

TEST_F(DcTest, NewMemoryDcHasThePlatformDefaults) {
  EXPECT_EQ(GetObjectType(dc_), static_cast<DWORD>(OBJ_MEMDC));
  EXPECT_EQ(GetROP2(dc_), R2_COPYPEN);
  EXPECT_EQ(GetBkMode(dc_), OPAQUE);
  EXPECT_EQ(GetBkColor(dc_), RGB(255, 255, 255));
  EXPECT_EQ(GetTextColor(dc_), RGB(0, 0, 0));
  EXPECT_EQ(GetTextAlign(dc_), 0u);
  EXPECT_EQ(GetPolyFillMode(dc_), ALTERNATE);
  EXPECT_EQ(GetStretchBltMode(dc_), BLACKONWHITE);
  EXPECT_EQ(GetGraphicsMode(dc_), GM_COMPATIBLE);
  EXPECT_EQ(GetArcDirection(dc_), AD_COUNTERCLOCKWISE);
  EXPECT_EQ(GetMapMode(dc_), MM_TEXT);
  FLOAT miter = 0;
  ASSERT_TRUE(GetMiterLimit(dc_, &miter));
  EXPECT_EQ(miter, 10.0f);
  EXPECT_EQ(GetCurrentObject(dc_, OBJ_PEN), GetStockObject(BLACK_PEN));
  EXPECT_EQ(GetCurrentObject(dc_, OBJ_BRUSH), GetStockObject(WHITE_BRUSH));
  EXPECT_EQ(GetCurrentObject(dc_, OBJ_PAL), GetStockObject(DEFAULT_PALETTE));
  EXPECT_EQ(GetCurrentObject(dc_, OBJ_FONT), GetStockObject(SYSTEM_FONT));
  BITMAP bm{};
  ASSERT_EQ(GetObjectA(GetCurrentObject(dc_, OBJ_BITMAP), sizeof bm, &bm), static_cast<int>(sizeof bm));
  EXPECT_EQ(bm.bmWidth, 1);
  EXPECT_EQ(bm.bmHeight, 1);
  EXPECT_EQ(bm.bmBitsPixel, 1);
  // Rows of a device-dependent bitmap are padded to 16 bits, so a single 1-bit pixel still takes 2
  // bytes.
  EXPECT_EQ(bm.bmWidthBytes, 2);
  EXPECT_EQ(bm.bmBits, nullptr);
}

TEST_F(DcTest, OutOfRangeAttributesAreRefusedAndKeepTheOldValue) {
  EXPECT_EQ(SetROP2(dc_, 0), 0);
  EXPECT_EQ(SetROP2(dc_, 17), 0);
  EXPECT_EQ(SetBkMode(dc_, 3), 0);
  EXPECT_EQ(SetPolyFillMode(dc_, 3), 0);
  EXPECT_EQ(SetStretchBltMode(dc_, 0), 0);
  EXPECT_EQ(SetStretchBltMode(dc_, 5), 0);
  EXPECT_EQ(SetArcDirection(dc_, 3), 0);
  EXPECT_EQ(SetGraphicsMode(dc_, 3), 0);
  EXPECT_EQ(SetMapMode(dc_, 0), 0);
  EXPECT_EQ(SetMapMode(dc_, 9), 0);
  EXPECT_EQ(GetROP2(dc_), R2_COPYPEN);
  EXPECT_EQ(GetStretchBltMode(dc_), BLACKONWHITE);
  EXPECT_EQ(GetMapMode(dc_), MM_TEXT);
  // A setter that succeeds returns the previous value, where a refused one returned 0 above.
  EXPECT_EQ(SetROP2(dc_, R2_XORPEN), R2_COPYPEN);
  // Colours are stored as given, flags included.
  SetTextColor(dc_, 0xFF123456);
  EXPECT_EQ(GetTextColor(dc_), 0xFF123456u);
}

TEST_F(DcTest, SaveDcNumbersLevelsAndRestoreAcceptsAbsoluteOrRelative) {
  EXPECT_EQ(SaveDC(dc_), 1);
  EXPECT_EQ(SaveDC(dc_), 2);
  EXPECT_EQ(SaveDC(dc_), 3);
  // A negative argument counts back from the newest save: -1 undoes level 3 only, so the next
  // SaveDC hands out 3 again.
  EXPECT_TRUE(RestoreDC(dc_, -1));
  EXPECT_EQ(SaveDC(dc_), 3);
  EXPECT_FALSE(RestoreDC(dc_, 5));
  // A positive argument names a level and removes it with those above it. Depth falls to 2, so
  // naming 3 again fails until another SaveDC recreates it.
  EXPECT_TRUE(RestoreDC(dc_, 3));
  EXPECT_FALSE(RestoreDC(dc_, 3));
  EXPECT_EQ(SaveDC(dc_), 3);
  // Three levels exist here, so -3 reaches the first and empties the stack; numbering then
  // restarts at 1.
  EXPECT_TRUE(RestoreDC(dc_, -3));
  EXPECT_EQ(SaveDC(dc_), 1);
  EXPECT_FALSE(RestoreDC(dc_, -5));
  EXPECT_FALSE(RestoreDC(dc_, 0));
  EXPECT_TRUE(RestoreDC(dc_, 1));
  EXPECT_FALSE(RestoreDC(dc_, -1));
}

TEST_F(DcTest, RestoreBringsBackStateAndSelections) {
  HPEN pen = CreatePen(PS_SOLID, 1, RGB(9, 9, 9));
  SetROP2(dc_, R2_XORPEN);
  SelectObject(dc_, pen);
  SaveDC(dc_);
  SetROP2(dc_, R2_BLACK);
  SetMapMode(dc_, MM_LOMETRIC);
  IntersectClipRect(dc_, 0, 0, 1, 1);
  SelectObject(dc_, GetStockObject(WHITE_PEN));
  ASSERT_TRUE(RestoreDC(dc_, -1));
  EXPECT_EQ(GetROP2(dc_), R2_XORPEN);
  EXPECT_EQ(GetMapMode(dc_), MM_TEXT);
  EXPECT_EQ(GetCurrentObject(dc_, OBJ_PEN), pen);
  HRGN rgn = CreateRectRgn(0, 0, 0, 0);
  // GetClipRgn needs an existing region to fill and returns 0 when the DC has no clip, so the clip
  // added after SaveDC is gone.
  EXPECT_EQ(GetClipRgn(dc_, rgn), 0);
  DeleteObject(rgn);
  // The restore selected the pen again, so it has to be swapped out before it is deleted.
  SelectObject(dc_, GetStockObject(BLACK_PEN));
  DeleteObject(pen);
}

TEST_F(DcTest, SaveDepthIsBounded) {
  int last = 0;
  for (int i = 0; i < 5000; ++i) {
    const int r = SaveDC(dc_);
    if (r == 0) break;
    last = r;
  }
  EXPECT_GT(last, 16);
  EXPECT_LT(last, 5000);
  // Restoring level 1 drops the whole stack in one call, however deep the loop got.
  EXPECT_TRUE(RestoreDC(dc_, 1));
}

TEST_F(DcTest, LogicalToDeviceFollowsMappingAndWorld) {
  // The mapping mode comes first because MM_TEXT ignores extent changes. Each axis then maps as
  // (logical - 1) * 3 / 2 + 5, for example (333 - 1) * 1.5 + 5 = 503 and (-333 - 1) * 1.5 + 5 =
  // -496.
  SetMapMode(dc_, MM_ANISOTROPIC);
  SetWindowExtEx(dc_, 2, 2, nullptr);
  SetViewportExtEx(dc_, 3, 3, nullptr);
  SetWindowOrgEx(dc_, 1, 1, nullptr);
  SetViewportOrgEx(dc_, 5, 5, nullptr);
  POINT pts[] = {{0, 0}, {-1, -1}, {333, -333}, {1001, 1003}};
  ASSERT_TRUE(LPtoDP(dc_, pts, 4));
  EXPECT_EQ(pts[0].x, 4);   // -1.5 + 5 = 3.5 -> 4
  EXPECT_EQ(pts[1].x, 2);   // -3 + 5
  EXPECT_EQ(pts[2].x, 503);
  EXPECT_EQ(pts[2].y, -496);
  EXPECT_EQ(pts[3].y, 1508);

  XFORM x{2, 0, 0, 2, 0, 0};
  EXPECT_FALSE(SetWorldTransform(dc_, &x));  // GM_COMPATIBLE refuses
  EXPECT_EQ(SetGraphicsMode(dc_, GM_ADVANCED), GM_COMPATIBLE);
  // The determinant is 1 * 4 - 2 * 2 = 0, so this matrix has no inverse and is refused even in
  // GM_ADVANCED.
  XFORM singular{1, 2, 2, 4, 0, 0};
  EXPECT_FALSE(SetWorldTransform(dc_, &singular));
  ASSERT_TRUE(SetWorldTransform(dc_, &x));
  // Back to compatible keeps the transform in force.
  EXPECT_EQ(SetGraphicsMode(dc_, GM_COMPATIBLE), GM_ADVANCED);
  XFORM got{};
  GetWorldTransform(dc_, &got);
  EXPECT_EQ(got.eM11, 2.0f);
  // MWT_IDENTITY does not use the matrix, so null is accepted, and the reset works although the DC
  // is back in GM_COMPATIBLE.
  EXPECT_TRUE(ModifyWorldTransform(dc_, nullptr, MWT_IDENTITY));
  GetWorldTransform(dc_, &got);
  EXPECT_EQ(got.eM11, 1.0f);
  EXPECT_FALSE(ModifyWorldTransform(dc_, &x, 0));
}

TEST_F(DcTest, ClipRegionIsDeviceSpaceAndReportsItsOwnComplexity) {
  HBITMAP bmp = CreateCompatibleBitmap(dc_, 4, 4);  // monochrome: the DC holds the 1x1 stock bitmap
  HGDIOBJ old = SelectObject(dc_, bmp);
  RECT box{};
  HRGN rgn = CreateRectRgn(0, 0, 0, 0);
  EXPECT_EQ(GetClipRgn(dc_, rgn), 0);
  EXPECT_EQ(GetClipBox(dc_, &box), SIMPLEREGION);
  EXPECT_EQ(box.right, 4);
  EXPECT_EQ(IntersectClipRect(dc_, 2, 3, 10, 20), SIMPLEREGION);
  // The stored region runs to 10, but GetClipBox also limits it to the 4x4 bitmap, hence a right
  // edge of 4.
  GetClipBox(dc_, &box);
  EXPECT_EQ(box.left, 2);
  EXPECT_EQ(box.right, 4);
  // The hole lies outside the bitmap, yet the stored region becomes complex.
  EXPECT_EQ(ExcludeClipRect(dc_, 4, 4, 6, 6), COMPLEXREGION);
  // Reversed corners are put in order, so this acts as 3,3,8,8. The hole at 4 to 6 lies inside it,
  // which keeps the region complex with a box from 3 to 8.
  EXPECT_EQ(IntersectClipRect(dc_, 8, 8, 3, 3), COMPLEXREGION);
  ASSERT_EQ(GetClipRgn(dc_, rgn), 1);
  GetRgnBox(rgn, &box);
  EXPECT_EQ(box.left, 3);
  EXPECT_EQ(box.right, 8);
  EXPECT_EQ(SelectClipRgn(dc_, nullptr), SIMPLEREGION);
  // Excluding with no clip starts from the bitmap's area.
  EXPECT_EQ(ExcludeClipRect(dc_, 0, 0, 5, 5), NULLREGION);
  SelectClipRgn(dc_, nullptr);
  SetMapMode(dc_, MM_ANISOTROPIC);
  SetWindowExtEx(dc_, 2, 2, nullptr);
  SetViewportExtEx(dc_, 1, 1, nullptr);
  IntersectClipRect(dc_, 1, 1, 5, 5);
  GetClipRgn(dc_, rgn);
  GetRgnBox(rgn, &box);
  EXPECT_EQ(box.left, 1);   // 0.5 -> 1
  EXPECT_EQ(box.right, 3);  // 2.5 -> 3
  // GetClipBox answers in logical units: device edges 1 and 3 go back through the 2:1
  // window-to-viewport ratio as 2 and 6.
  GetClipBox(dc_, &box);
  EXPECT_EQ(box.left, 2);
  EXPECT_EQ(box.right, 6);
  SelectObject(dc_, old);
  DeleteObject(bmp);
  DeleteObject(rgn);
}

TEST(ScreenDc, ReportsWineDisplayMetricsAndDiesOnRelease) {
  // Host-set metrics and the variable outlive a single test, so both are cleared before defaults
  // are expected.
  qel::gdi::ResetScreenMetrics();
  unsetenv("QELEMF_SCREEN");
  HDC s = GetWindowDC(nullptr);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(GetObjectType(s), static_cast<DWORD>(OBJ_DC));
  // The millimetre sizes agree with pixels and dpi: 1024 * 25.4 / 96 = 270.93 gives 271, and 768 *
  // 25.4 / 96 = 203.2 gives 203.
  struct Case {
    int index, want;
  } cases[] = {{HORZRES, 1024}, {VERTRES, 768}, {HORZSIZE, 271}, {VERTSIZE, 203}, {LOGPIXELSX, 96},
               {LOGPIXELSY, 96}, {BITSPIXEL, 32}, {PLANES, 1}, {NUMCOLORS, -1}, {SIZEPALETTE, 0},
               {TECHNOLOGY, DT_RASDISPLAY}, {RASTERCAPS, 48793}, {NUMRESERVED, 20}, {COLORRES, 24}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.index);
    EXPECT_EQ(GetDeviceCaps(s, c.index), c.want);
  }
  EXPECT_EQ(GetWindowDC(reinterpret_cast<HWND>(1)), nullptr);
  EXPECT_EQ(ReleaseDC(nullptr, s), 1);
  // Using the handle after release is deliberate: a dead DC reports 0 instead of the 1024 seen
  // above.
  EXPECT_EQ(GetDeviceCaps(s, HORZRES), 0);
}

TEST(ScreenDc, EnvironmentAndHostCallChangeTheMetrics) {
  qel::gdi::ResetScreenMetrics();
  setenv("QELEMF_SCREEN", "1920x1080@144", 1);
  HDC s = GetWindowDC(nullptr);
  EXPECT_EQ(GetDeviceCaps(s, HORZRES), 1920);
  EXPECT_EQ(GetDeviceCaps(s, LOGPIXELSY), 144);
  EXPECT_EQ(GetDeviceCaps(s, HORZSIZE), 339);  // 1920 * 25.4 / 144 = 338.67
  ReleaseDC(nullptr, s);
  setenv("QELEMF_SCREEN", "1920x1080", 1);  // malformed: defaults
  s = GetWindowDC(nullptr);
  EXPECT_EQ(GetDeviceCaps(s, HORZRES), 1024);
  ReleaseDC(nullptr, s);
  qel::gdi::ScreenMetrics m;
  m.width_px = 800;
  m.height_px = 600;
  m.width_mm = 200;
  m.height_mm = 150;
  m.dpi = 120;
  ASSERT_TRUE(qel::gdi::SetScreenMetrics(m));
  m.dpi = 0;
  // A zero dpi is refused as a whole, and the 800-pixel width read below shows the earlier metrics
  // stay in force.
  EXPECT_FALSE(qel::gdi::SetScreenMetrics(m));
  s = GetWindowDC(nullptr);
  EXPECT_EQ(GetDeviceCaps(s, HORZRES), 800);
  // The millimetres are reported as the host gave them; deriving them from 600 pixels at 120 dpi
  // would give 127.
  EXPECT_EQ(GetDeviceCaps(s, VERTSIZE), 150);
  EXPECT_EQ(GetDeviceCaps(s, LOGPIXELSX), 120);
  ReleaseDC(nullptr, s);
  qel::gdi::ResetScreenMetrics();
  unsetenv("QELEMF_SCREEN");
}

TEST(UserRect, HelpersFollowThePlatform) {
  RECT r;
  SetRect(&r, 1, 2, 3, 4);
  OffsetRect(&r, 10, -2);
  EXPECT_EQ(r.left, 11);
  EXPECT_EQ(r.top, 0);
  RECT a{0, 0, 5, 5}, b{5, 0, 9, 5}, out;
  EXPECT_FALSE(IntersectRect(&out, &a, &b));  // touching is not overlapping
  // The rectangle starts uninitialised, so this passes only because IntersectRect writes an empty
  // result on a miss.
  EXPECT_TRUE(IsRectEmpty(&out));
  b = {3, 3, 9, 9};
  EXPECT_TRUE(IntersectRect(&out, &a, &b));
  EXPECT_EQ(out.left, 3);
  EXPECT_EQ(out.right, 5);
  // Halves round away from zero: 1.5 becomes 2 and -1.5 becomes -2.
  EXPECT_EQ(MulDiv(3, 1, 2), 2);
  EXPECT_EQ(MulDiv(-3, 1, 2), -2);
  // MulDiv returns -1 both for a zero divisor and for a result that does not fit in 32 bits, as in
  // the next check.
  EXPECT_EQ(MulDiv(1, 1, 0), -1);
  EXPECT_EQ(MulDiv(0x7FFFFFFF, 2, 1), -1);
}

}  // namespace
