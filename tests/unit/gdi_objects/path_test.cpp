// Paths: what the bracket records, that recording draws nothing, how FillPath / StrokePath /
// StrokeAndFillPath / SelectClipPath use and consume the path. The same file passes under Wine.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "qel_gdi_api.h"

namespace {

// A white top-down 32-bit canvas in a memory DC with a red brush and a blue pen selected.
class PathCanvas : public ::testing::Test {
 protected:
  static constexpr int kW = 40, kH = 30;
  void SetUp() override {
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bi.bmiHeader.biWidth = kW;
    bi.bmiHeader.biHeight = -kH;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    dc_ = CreateCompatibleDC(nullptr);
    bmp_ = CreateDIBSection(dc_, &bi, DIB_RGB_COLORS, reinterpret_cast<void**>(&bits_), nullptr, 0);
    ASSERT_NE(bmp_, nullptr);
    old_bmp_ = SelectObject(dc_, bmp_);
    brush_ = CreateSolidBrush(RGB(255, 0, 0));
    pen_ = CreatePen(PS_SOLID, 1, RGB(0, 0, 255));
    old_brush_ = SelectObject(dc_, brush_);
    old_pen_ = SelectObject(dc_, pen_);
    Clear();
  }
  void TearDown() override {
    SelectObject(dc_, old_pen_);
    SelectObject(dc_, old_brush_);
    SelectObject(dc_, old_bmp_);
    DeleteObject(pen_);
    DeleteObject(brush_);
    DeleteObject(bmp_);
    DeleteDC(dc_);
  }
  void Clear() { std::memset(bits_, 0xFF, sizeof(uint32_t) * kW * kH); }
  uint32_t At(int x, int y) const { return bits_[y * kW + x] & 0xFFFFFF; }
  std::vector<uint32_t> Pixels() const { return std::vector<uint32_t>(bits_, bits_ + kW * kH); }
  int Count(uint32_t colour) const {
    int n = 0;
    for (int i = 0; i < kW * kH; ++i) n += (bits_[i] & 0xFFFFFF) == colour;
    return n;
  }

  HDC dc_ = nullptr;
  HBITMAP bmp_ = nullptr;
  uint32_t* bits_ = nullptr;
  HBRUSH brush_ = nullptr;
  HPEN pen_ = nullptr;
  HGDIOBJ old_bmp_ = nullptr, old_brush_ = nullptr, old_pen_ = nullptr;
};

constexpr uint32_t kRedPixel = 0xFF0000, kBluePixel = 0x0000FF;

TEST_F(PathCanvas, RecordingDrawsNothingAndFillPathPaintsThePolygonInterior) {
  const POINT tri[3] = {{3, 3}, {35, 6}, {15, 27}};
  ASSERT_TRUE(BeginPath(dc_));
  MoveToEx(dc_, tri[0].x, tri[0].y, nullptr);
  LineTo(dc_, tri[1].x, tri[1].y);
  LineTo(dc_, tri[2].x, tri[2].y);
  EXPECT_EQ(Count(0xFFFFFF), kW * kH);  // nothing drawn while recording
  ASSERT_TRUE(EndPath(dc_));
  ASSERT_TRUE(FillPath(dc_));
  const std::vector<uint32_t> filled = Pixels();
  EXPECT_GT(Count(kRedPixel), 100);
  EXPECT_EQ(Count(kBluePixel), 0);  // FillPath uses no pen

  // The same interior as Polygon with a NULL pen.
  Clear();
  SelectObject(dc_, GetStockObject(NULL_PEN));
  Polygon(dc_, tri, 3);
  EXPECT_EQ(Pixels(), filled);
  SelectObject(dc_, pen_);
}

TEST_F(PathCanvas, UsingThePathConsumesItAndNeedsEndPath) {
  EXPECT_FALSE(FillPath(dc_));
  EXPECT_FALSE(CloseFigure(dc_));
  ASSERT_TRUE(BeginPath(dc_));
  const POINT line[3] = {{2, 2}, {30, 2}, {30, 20}};
  Polyline(dc_, line, 3);
  EXPECT_FALSE(StrokePath(dc_));  // still open
  ASSERT_TRUE(EndPath(dc_));
  ASSERT_TRUE(StrokePath(dc_));
  EXPECT_EQ(At(10, 2), kBluePixel);
  EXPECT_EQ(At(30, 10), kBluePixel);
  EXPECT_EQ(At(20, 10), 0xFFFFFFu);  // an open figure is not closed by StrokePath
  EXPECT_FALSE(StrokePath(dc_));     // consumed
  ASSERT_TRUE(BeginPath(dc_));
  Polyline(dc_, line, 3);
  ASSERT_TRUE(AbortPath(dc_));
  EXPECT_FALSE(FillPath(dc_));
}

TEST_F(PathCanvas, WindingFillOfARectangleAndAnEllipseCoversTheirOverlap) {
  SetPolyFillMode(dc_, WINDING);
  SelectObject(dc_, GetStockObject(NULL_PEN));
  ASSERT_TRUE(BeginPath(dc_));
  Rectangle(dc_, 2, 2, 30, 25);
  Ellipse(dc_, 10, 6, 38, 28);
  ASSERT_TRUE(EndPath(dc_));
  ASSERT_TRUE(FillPath(dc_));
  EXPECT_EQ(At(22, 15), kRedPixel);  // inside both: the figures turn the same way
  SetPolyFillMode(dc_, ALTERNATE);
  Clear();
  ASSERT_TRUE(BeginPath(dc_));
  Rectangle(dc_, 2, 2, 30, 25);
  Ellipse(dc_, 10, 6, 38, 28);
  ASSERT_TRUE(EndPath(dc_));
  ASSERT_TRUE(FillPath(dc_));
  EXPECT_EQ(At(22, 15), 0xFFFFFFu);  // ALTERNATE leaves the overlap
  EXPECT_EQ(At(5, 5), kRedPixel);
  SelectObject(dc_, pen_);
}

TEST_F(PathCanvas, SelectClipPathLimitsLaterDrawingToTheInterior) {
  ASSERT_TRUE(BeginPath(dc_));
  Rectangle(dc_, 10, 8, 20, 18);
  ASSERT_TRUE(EndPath(dc_));
  ASSERT_TRUE(SelectClipPath(dc_, RGN_COPY));
  PatBlt(dc_, 0, 0, kW, kH, BLACKNESS);
  EXPECT_EQ(At(15, 12), 0u);
  EXPECT_EQ(At(5, 5), 0xFFFFFFu);
  EXPECT_EQ(At(25, 12), 0xFFFFFFu);
  SelectClipRgn(dc_, nullptr);
}

}  // namespace
