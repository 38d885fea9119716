// The DIB and drawing entry points whose rules were measured under Wine: DIB_PAL_COLORS wrapping,
// GetDIBits result tables and palette indices, SetDIBitsToDevice counts, RLE sources, pen widths
// under transforms, PS_INSIDEFRAME boxes and float rounding of the composed transform.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "qel_gdi_api.h"

namespace {

struct Info {
  BITMAPINFOHEADER h{};
  RGBQUAD colors[256]{};
};

Info Header(LONG w, LONG h, WORD bpp, DWORD compression = BI_RGB) {
  Info i;
  i.h.biSize = sizeof(BITMAPINFOHEADER);
  i.h.biWidth = w;
  i.h.biHeight = h;
  i.h.biPlanes = 1;
  i.h.biBitCount = bpp;
  i.h.biCompression = compression;
  return i;
}

COLORREF Rgb(const RGBQUAD& q) { return RGB(q.rgbRed, q.rgbGreen, q.rgbBlue); }

// A white top-down 24-bit canvas selected into a memory DC.
class Canvas {
 public:
  Canvas(int w, int h) : w_(w), h_(h) {
    Info i = Header(w, -h, 24);
    dc_ = CreateCompatibleDC(nullptr);
    bmp_ = CreateDIBSection(dc_, reinterpret_cast<BITMAPINFO*>(&i), DIB_RGB_COLORS, &bits_, nullptr, 0);
    old_ = SelectObject(dc_, bmp_);
    std::memset(bits_, 0xFF, Stride() * static_cast<size_t>(h));
  }
  ~Canvas() {
    SelectObject(dc_, old_);
    DeleteObject(bmp_);
    DeleteDC(dc_);
  }
  Canvas(const Canvas&) = delete;
  Canvas& operator=(const Canvas&) = delete;

  HDC dc() const { return dc_; }
  COLORREF At(int x, int y) const {
    const auto* p = static_cast<const uint8_t*>(bits_) + Stride() * static_cast<size_t>(y) + x * 3;
    return RGB(p[2], p[1], p[0]);
  }
  // Bounding box of the black pixels, and the most of them in one column.
  RECT InkBox() const {
    RECT r{w_, h_, -1, -1};
    for (int y = 0; y < h_; ++y)
      for (int x = 0; x < w_; ++x)
        if (At(x, y) == 0) r = {std::min<LONG>(r.left, x), std::min<LONG>(r.top, y), std::max<LONG>(r.right, x),
                                std::max<LONG>(r.bottom, y)};
    return r;
  }
  int TallestInkColumn() const {
    int best = 0;
    for (int x = 0; x < w_; ++x) {
      int n = 0;
      for (int y = 0; y < h_; ++y) n += At(x, y) == 0;
      best = std::max(best, n);
    }
    return best;
  }

 private:
  size_t Stride() const { return (static_cast<size_t>(w_) * 3 + 3) & ~size_t{3}; }
  int w_, h_;
  HDC dc_ = nullptr;
  HBITMAP bmp_ = nullptr;
  HGDIOBJ old_ = nullptr;
  void* bits_ = nullptr;
};

HPALETTE RampPalette(int entries) {
  std::vector<uint8_t> bytes(sizeof(LOGPALETTE) + sizeof(PALETTEENTRY) * static_cast<size_t>(entries));
  auto* lp = reinterpret_cast<LOGPALETTE*>(bytes.data());
  lp->palVersion = 0x300;
  lp->palNumEntries = static_cast<WORD>(entries);
  for (int i = 0; i < entries; ++i) lp->palPalEntry[i] = {static_cast<BYTE>(i), 100, 200, 0};
  return CreatePalette(lp);
}

TEST(PalColors, IndexWrapsAtTheSmallerOfPaletteAndTable) {
  struct Case {
    WORD bpp;
    DWORD clr_used;
    int palette;  // 0: the default palette, else a ramp with red = entry
    WORD index;
    COLORREF expected;
  };
  // Probed: a 4-bit table under the 20-entry default palette wraps at 16, an 8-entry table at 8,
  // a full 8-bit table at 20; a custom palette wraps at its own size when that is smaller.
  const Case kCases[] = {
      {4, 0, 0, 19, RGB(128, 128, 0)},  {4, 0, 0, 16, RGB(0, 0, 0)},     {8, 8, 0, 25, RGB(128, 0, 0)},
      {8, 0, 0, 257, RGB(255, 0, 255)}, {8, 8, 40, 300, RGB(4, 100, 200)}, {8, 0, 8, 13, RGB(5, 100, 200)},
      {1, 0, 0, 3, RGB(128, 0, 0)},     {4, 8, 40, 35, RGB(3, 100, 200)},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.bpp << " bpp, " << c.clr_used << " used, palette " << c.palette
                                    << ", index " << c.index);
    HDC dc = CreateCompatibleDC(nullptr);
    HPALETTE pal = c.palette ? RampPalette(c.palette) : nullptr;
    HGDIOBJ old_pal = pal ? SelectPalette(dc, pal, FALSE) : nullptr;
    Info i = Header(4, 4, c.bpp);
    i.h.biClrUsed = c.clr_used;
    reinterpret_cast<WORD*>(i.colors)[1] = c.index;
    void* bits = nullptr;
    HBITMAP d = CreateDIBSection(dc, reinterpret_cast<BITMAPINFO*>(&i), DIB_PAL_COLORS, &bits, nullptr, 0);
    ASSERT_NE(d, nullptr);
    HGDIOBJ old = SelectObject(dc, d);
    RGBQUAD table[2]{};
    ASSERT_EQ(GetDIBColorTable(dc, 0, 2, table), 2u);
    EXPECT_EQ(Rgb(table[1]), c.expected);
    SelectObject(dc, old);
    if (pal) SelectPalette(dc, static_cast<HPALETTE>(old_pal), FALSE);
    DeleteObject(d);
    if (pal) DeleteObject(pal);
    DeleteDC(dc);
  }
}

class GetDibitsResult : public ::testing::Test {
 protected:
  void SetUp() override {
    dc_ = CreateCompatibleDC(nullptr);
    Info i = Header(16, 1, 8);
    for (int k = 0; k < 256; ++k) i.colors[k] = {static_cast<BYTE>(k / 2), static_cast<BYTE>(255 - k), static_cast<BYTE>(k), 0};
    i.colors[5] = {0, 0, 255, 0};       // red
    i.colors[6] = {192, 192, 192, 0};
    void* bits = nullptr;
    src_ = CreateDIBSection(dc_, reinterpret_cast<BITMAPINFO*>(&i), DIB_RGB_COLORS, &bits, nullptr, 0);
    ASSERT_NE(src_, nullptr);
    for (int k = 0; k < 16; ++k) static_cast<uint8_t*>(bits)[k] = static_cast<uint8_t>(k);
  }
  void TearDown() override {
    DeleteObject(src_);
    DeleteDC(dc_);
  }
  HDC dc_ = nullptr;
  HBITMAP src_ = nullptr;
};

TEST_F(GetDibitsResult, PalColorsGiveNearestIndicesOfTheDcPalette) {
  // Even from an 8-bit section: red comes back as 13 and silver as 7 (default-palette entries), and
  // the table is the index sequence.
  Info q = Header(16, 1, 8);
  uint8_t out[16] = {};
  ASSERT_EQ(GetDIBits(dc_, src_, 0, 1, out, reinterpret_cast<BITMAPINFO*>(&q), DIB_PAL_COLORS), 1);
  EXPECT_EQ(out[5], 13);
  EXPECT_EQ(out[6], 7);
  EXPECT_EQ(out[0], 14);  // pure green
  const auto* words = reinterpret_cast<const WORD*>(q.colors);
  EXPECT_EQ(words[0], 0);
  EXPECT_EQ(words[200], 200);

  HPALETTE pal = RampPalette(8);
  HGDIOBJ old = SelectPalette(dc_, pal, FALSE);
  ASSERT_EQ(GetDIBits(dc_, src_, 0, 1, out, reinterpret_cast<BITMAPINFO*>(&q), DIB_PAL_COLORS), 1);
  // The eight ramp entries, then black for the rest of the table: red is nearest to that black.
  EXPECT_EQ(out[6], 7);
  EXPECT_EQ(out[5], 8);
  SelectPalette(dc_, static_cast<HPALETTE>(old), FALSE);
  DeleteObject(pal);
}

TEST_F(GetDibitsResult, PalColorsMapEveryRowOfAWiderSectionLikeItsLoneIndices) {
  // The indices 0..15 alone, then the same table's indices scattered over padded rows of both row
  // orders: each pixel comes back as its index did alone, and every row's padding as zero.
  Info q16 = Header(16, 1, 8);
  uint8_t alone[16] = {};
  ASSERT_EQ(GetDIBits(dc_, src_, 0, 1, alone, reinterpret_cast<BITMAPINFO*>(&q16), DIB_PAL_COLORS), 1);
  Info i = Header(13, 3, 8);
  for (int k = 0; k < 256; ++k) i.colors[k] = {static_cast<BYTE>(k / 2), static_cast<BYTE>(255 - k), static_cast<BYTE>(k), 0};
  i.colors[5] = {0, 0, 255, 0};
  i.colors[6] = {192, 192, 192, 0};
  void* bits = nullptr;
  HBITMAP wide = CreateDIBSection(dc_, reinterpret_cast<BITMAPINFO*>(&i), DIB_RGB_COLORS, &bits, nullptr, 0);
  ASSERT_NE(wide, nullptr);
  auto index_at = [](int x, int stored_row) { return static_cast<uint8_t>((x * 7 + stored_row * 5) % 16); };
  for (int r = 0; r < 3; ++r)
    for (int x = 0; x < 13; ++x) static_cast<uint8_t*>(bits)[r * 16 + x] = index_at(x, r);
  for (const LONG height : {3, -3}) {
    SCOPED_TRACE(height);
    Info q = Header(13, height, 8);
    uint8_t out[48];
    std::memset(out, 0xAA, sizeof out);
    ASSERT_EQ(GetDIBits(dc_, wide, 0, 3, out, reinterpret_cast<BITMAPINFO*>(&q), DIB_PAL_COLORS), 3);
    for (int r = 0; r < 3; ++r) {
      const int stored = height > 0 ? r : 2 - r;  // a top-down result starts with the top row
      for (int x = 0; x < 13; ++x) ASSERT_EQ(out[r * 16 + x], alone[index_at(x, stored)]) << x << "," << r;
      for (int x = 13; x < 16; ++x) ASSERT_EQ(out[r * 16 + x], 0) << "padding of row " << r;
    }
  }
  DeleteObject(wide);
}

TEST_F(GetDibitsResult, OtherDepthsGetTheVgaAndCubeTables) {
  struct Case {
    WORD bpp;
    int entry;
    COLORREF expected;
  };
  const Case kCases[] = {{4, 7, RGB(128, 128, 128)}, {4, 8, RGB(192, 192, 192)}, {4, 9, RGB(255, 0, 0)},
                         {8, 9, RGB(166, 202, 240)}, {8, 10, RGB(64, 32, 0)},    {8, 245, RGB(160, 192, 192)},
                         {8, 246, RGB(255, 251, 240)}};
  Info src24 = Header(16, 1, 24);
  void* bits = nullptr;
  HBITMAP s = CreateDIBSection(dc_, reinterpret_cast<BITMAPINFO*>(&src24), DIB_RGB_COLORS, &bits, nullptr, 0);
  ASSERT_NE(s, nullptr);
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.bpp << " bpp entry " << c.entry);
    Info q = Header(16, 1, c.bpp);
    uint8_t out[16] = {};
    ASSERT_EQ(GetDIBits(dc_, s, 0, 1, out, reinterpret_cast<BITMAPINFO*>(&q), DIB_RGB_COLORS), 1);
    EXPECT_EQ(Rgb(q.colors[c.entry]), c.expected);
  }
  DeleteObject(s);
}

TEST_F(GetDibitsResult, OneBitRowsComeBackWithClearTails) {
  Info src = Header(13, 1, 24);
  void* bits = nullptr;
  HBITMAP s = CreateDIBSection(dc_, reinterpret_cast<BITMAPINFO*>(&src), DIB_RGB_COLORS, &bits, nullptr, 0);
  ASSERT_NE(s, nullptr);
  std::memset(bits, 0xFF, 40);  // white, and its row padding too
  Info q = Header(13, 1, 1);
  uint8_t out[4];
  std::memset(out, 0xAA, sizeof out);
  ASSERT_EQ(GetDIBits(dc_, s, 0, 1, out, reinterpret_cast<BITMAPINFO*>(&q), DIB_RGB_COLORS), 1);
  EXPECT_EQ(out[0], 0xFF);
  EXPECT_EQ(out[1], 0xF8);  // pixels 8..12 white, bits past the width clear
  EXPECT_EQ(out[2], 0);
  EXPECT_EQ(out[3], 0);
  DeleteObject(s);
}

TEST(SetDibitsToDevice, CountsTheStoredScansTheSourceRectangleMeets) {
  struct Case {
    bool top_down;
    int y_src, cy;
    UINT start, lines;
    int expected;
  };
  // Probed on an 11x9 32-bit source drawn at (1,1), 9 wide.
  const Case kCases[] = {
      {false, 1, 7, 0, 9, 8}, {false, 0, 3, 2, 9, 1}, {false, 5, 3, 0, 5, 0}, {false, 5, 3, 2, 5, 5},
      {false, 1, 3, 0, 5, 4}, {false, 0, 12, 2, 9, 7}, {true, 1, 7, 0, 9, 9},  {true, 0, 12, 2, 9, 9},
      {true, 5, 3, 0, 5, 0},  {true, 5, 3, 2, 5, 5},   {true, 5, 3, 2, 3, 0},
  };
  std::vector<uint8_t> src(11 * 9 * 4, 0x80);
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << (c.top_down ? "top-down" : "bottom-up") << " ySrc " << c.y_src << " cy "
                                    << c.cy << " start " << c.start << " lines " << c.lines);
    Canvas canvas(20, 20);
    Info i = Header(11, c.top_down ? -9 : 9, 32);
    EXPECT_EQ(SetDIBitsToDevice(canvas.dc(), 1, 1, 9, static_cast<DWORD>(c.cy), 1, c.y_src, c.start, c.lines,
                                src.data(), reinterpret_cast<BITMAPINFO*>(&i), DIB_RGB_COLORS),
              c.expected);
  }
}

TEST(RleSources, StretchDibitsAndSetDibitsDecodeWithinTheDeclaredSize) {
  // 4x2 RLE8: bottom row 4 x index 1, end of line, top row 2 x index 2, end of bitmap.
  const uint8_t stream[] = {4, 1, 0, 0, 2, 2, 0, 1};
  Info i = Header(4, 2, 8, BI_RLE8);
  i.h.biSizeImage = sizeof stream;
  i.h.biClrUsed = 3;
  i.colors[1] = {0, 0, 255, 0};
  i.colors[2] = {0, 255, 0, 0};
  {
    Canvas canvas(6, 4);
    EXPECT_EQ(StretchDIBits(canvas.dc(), 0, 0, 4, 2, 0, 0, 4, 2, stream, reinterpret_cast<BITMAPINFO*>(&i),
                            DIB_RGB_COLORS, SRCCOPY),
              2);
    EXPECT_EQ(canvas.At(0, 1), RGB(255, 0, 0));
    EXPECT_EQ(canvas.At(1, 0), RGB(0, 255, 0));
    EXPECT_EQ(canvas.At(3, 0), RGB(255, 255, 255));  // skipped by the stream: left alone
  }
  {
    // A declared size that cuts the stream after the bottom row: the top row is never read.
    Info cut = i;
    cut.h.biSizeImage = 4;
    Canvas canvas(6, 4);
    StretchDIBits(canvas.dc(), 0, 0, 4, 2, 0, 0, 4, 2, stream, reinterpret_cast<BITMAPINFO*>(&cut),
                  DIB_RGB_COLORS, SRCCOPY);
    EXPECT_EQ(canvas.At(0, 1), RGB(255, 0, 0));
    EXPECT_NE(canvas.At(1, 0), RGB(0, 255, 0));
  }
  Info dst = Header(4, 2, 24);
  void* bits = nullptr;
  HBITMAP b = CreateDIBSection(nullptr, reinterpret_cast<BITMAPINFO*>(&dst), DIB_RGB_COLORS, &bits, nullptr, 0);
  ASSERT_NE(b, nullptr);
  HDC dc = CreateCompatibleDC(nullptr);
  EXPECT_EQ(SetDIBits(dc, b, 0, 2, stream, reinterpret_cast<BITMAPINFO*>(&i), DIB_RGB_COLORS), 2);
  const auto* p = static_cast<const uint8_t*>(bits);  // bottom-up: row 0 is the bottom
  EXPECT_EQ(p[2], 255);
  EXPECT_EQ(p[12 + 1], 255);
  DeleteDC(dc);
  DeleteObject(b);
}

TEST(Pens, WidthIsTheTruncatedDistanceOfTheRoundedDevicePoints) {
  struct Case {
    XFORM xf;
    DWORD width;
    int thickness;
  };
  // Probed: a horizontal line's thickness; the transform's offset is (40, 40).
  const Case kCases[] = {
      {{1.5f, 0, 0, 1.5f, 40, 40}, 1, 2},  {{1.4f, 0, 0, 1.4f, 40, 40}, 1, 1},  {{1.4f, 0, 0, 1.4f, 40, 40}, 3, 4},
      {{-1.5f, 0, 0, 1.5f, 40, 40}, 1, 1}, {{-1.5f, 0, 0, 1.5f, 40, 40}, 3, 4}, {{2, 0, 0.5f, 1, 40, 40}, 3, 6},
      {{1, 0, 0.5f, 2, 40, 40}, 3, 3},     {{1.25f, 0, 0, 1.25f, 40, 40}, 2, 3},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << "xf " << c.xf.eM11 << "," << c.xf.eM12 << "," << c.xf.eM21 << ","
                                    << c.xf.eM22 << " width " << c.width);
    Canvas canvas(80, 80);
    SetGraphicsMode(canvas.dc(), GM_ADVANCED);
    ASSERT_TRUE(SetWorldTransform(canvas.dc(), &c.xf));
    HPEN pen = CreatePen(PS_SOLID, static_cast<int>(c.width), RGB(0, 0, 0));
    HGDIOBJ old = SelectObject(canvas.dc(), pen);
    MoveToEx(canvas.dc(), -10, 0, nullptr);
    LineTo(canvas.dc(), 10, 0);
    EXPECT_EQ(canvas.TallestInkColumn(), c.thickness);
    SelectObject(canvas.dc(), old);
    DeleteObject(pen);
  }
}

TEST(Pens, GeometricStylesDashInPenWidths) {
  struct Case {
    DWORD style;
    int width;
    const char* row;  // x 0..39 of the line's middle row, drawn from x 5
  };
  // Probed: stock styles count in pen widths (dash 3 on 1 off, dot 1/1); round caps stroke each dash
  // one width shorter and cap it; user styles count in logical units.
  const Case kCases[] = {
      {PS_DASH | PS_ENDCAP_FLAT, 4, ".....############....############....###"},
      {PS_DOT | PS_ENDCAP_FLAT, 4, ".....####....####....####....####....###"},
      {PS_DASHDOT | PS_ENDCAP_FLAT, 3, ".....#########...###...#########...###.."},
      {PS_DASH | PS_ENDCAP_ROUND, 4, "...############....############....#####"},
      {PS_USERSTYLE | PS_ENDCAP_FLAT, 4, ".....##########......##########......###"},
  };
  const DWORD user[] = {10, 6};
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << "style " << std::hex << c.style << std::dec << " width " << c.width);
    Canvas canvas(60, 20);
    LOGBRUSH lb{BS_SOLID, RGB(0, 0, 0), 0};
    const bool custom = (c.style & PS_STYLE_MASK) == PS_USERSTYLE;
    HPEN pen = ExtCreatePen(PS_GEOMETRIC | c.style, static_cast<DWORD>(c.width), &lb, custom ? 2 : 0,
                            custom ? user : nullptr);
    ASSERT_NE(pen, nullptr);
    HGDIOBJ old = SelectObject(canvas.dc(), pen);
    MoveToEx(canvas.dc(), 5, 10, nullptr);
    LineTo(canvas.dc(), 55, 10);
    std::string row;
    for (int x = 0; x < 40; ++x) row += canvas.At(x, 10) == 0 ? '#' : '.';
    EXPECT_EQ(row, c.row);
    SelectObject(canvas.dc(), old);
    DeleteObject(pen);
  }
}

TEST(Pens, InsideFrameBoxes) {
  struct Case {
    bool ellipse;
    int graphics_mode;
    int width;
    RECT ink;
  };
  // Probed with Rectangle / Ellipse (5, 5, 30, 20) and a NULL brush.
  const Case kCases[] = {
      {false, GM_COMPATIBLE, 2, {5, 5, 29, 19}}, {false, GM_COMPATIBLE, 5, {5, 5, 29, 19}},
      {false, GM_COMPATIBLE, 8, {5, 5, 29, 19}}, {false, GM_ADVANCED, 2, {4, 4, 30, 20}},
      {false, GM_ADVANCED, 5, {3, 3, 32, 22}},   {true, GM_COMPATIBLE, 6, {5, 5, 29, 19}},
      {true, GM_ADVANCED, 3, {5, 5, 29, 19}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << (c.ellipse ? "Ellipse" : "Rectangle") << " mode " << c.graphics_mode
                                    << " width " << c.width);
    Canvas canvas(60, 50);
    SetGraphicsMode(canvas.dc(), c.graphics_mode);
    HPEN pen = CreatePen(PS_INSIDEFRAME, c.width, RGB(0, 0, 0));
    HGDIOBJ old_pen = SelectObject(canvas.dc(), pen);
    HGDIOBJ old_brush = SelectObject(canvas.dc(), GetStockObject(NULL_BRUSH));
    if (c.ellipse) Ellipse(canvas.dc(), 5, 5, 30, 20); else Rectangle(canvas.dc(), 5, 5, 30, 20);
    const RECT ink = canvas.InkBox();
    EXPECT_EQ(ink.left, c.ink.left);
    EXPECT_EQ(ink.top, c.ink.top);
    EXPECT_EQ(ink.right, c.ink.right);
    EXPECT_EQ(ink.bottom, c.ink.bottom);
    SelectObject(canvas.dc(), old_brush);
    SelectObject(canvas.dc(), old_pen);
    DeleteObject(pen);
  }
}

// The pixels of a 24-bit canvas after one shape in GM_ADVANCED with a black pen and red brush.
template <class Draw>
std::vector<COLORREF> AdvancedShape(Draw draw) {
  Canvas canvas(30, 24);
  SetGraphicsMode(canvas.dc(), GM_ADVANCED);
  HPEN pen = CreatePen(PS_SOLID, 1, RGB(0, 0, 0));
  HBRUSH brush = CreateSolidBrush(RGB(255, 0, 0));
  HGDIOBJ old_pen = SelectObject(canvas.dc(), pen);
  HGDIOBJ old_brush = SelectObject(canvas.dc(), brush);
  draw(canvas.dc());
  std::vector<COLORREF> pixels;
  for (int y = 0; y < 24; ++y)
    for (int x = 0; x < 30; ++x) pixels.push_back(canvas.At(x, y));
  SelectObject(canvas.dc(), old_brush);
  SelectObject(canvas.dc(), old_pen);
  DeleteObject(brush);
  DeleteObject(pen);
  return pixels;
}

TEST(AdvancedMode, SmallEllipsesAndRoundRectsFollowTheMeasuredRules) {
  // One pixel across: the box grows by one (a 2x2 pen block for a 1x1 box).
  const std::vector<COLORREF> one = AdvancedShape([](HDC dc) { Ellipse(dc, 6, 6, 7, 7); });
  int black = 0;
  for (COLORREF c : one) black += c == 0;
  EXPECT_EQ(black, 4);
  // Two pixels across: the mode's Rectangle on the same box; RoundRect too, and for small corners.
  struct Box {
    int l, t, r, b;
  };
  const Box kBoxes[] = {{5, 5, 7, 20}, {20, 7, 5, 5}, {6, 6, 8, 8}};
  for (const Box& b : kBoxes) {
    SCOPED_TRACE(testing::Message() << b.l << "," << b.t << "," << b.r << "," << b.b);
    const auto rect = AdvancedShape([&](HDC dc) { Rectangle(dc, b.l, b.t, b.r, b.b); });
    EXPECT_EQ(AdvancedShape([&](HDC dc) { Ellipse(dc, b.l, b.t, b.r, b.b); }), rect);
    EXPECT_EQ(AdvancedShape([&](HDC dc) { RoundRect(dc, b.l, b.t, b.r, b.b, 4, 4); }), rect);
  }
  const auto wide = AdvancedShape([](HDC dc) { Rectangle(dc, 5, 5, 20, 15); });
  EXPECT_EQ(AdvancedShape([](HDC dc) { RoundRect(dc, 5, 5, 20, 15, 2, 2); }), wide);
  EXPECT_NE(AdvancedShape([](HDC dc) { RoundRect(dc, 5, 5, 20, 15, 6, 6); }), wide);
}

// An Ellipse's curve under a fractional world transform follows its logical size mapped as a vector,
// not the rounded device box: the same device box drawn from another logical box can differ.
TEST(AdvancedMode, FractionalEllipsesCurveAsTheirMappedSize) {
  struct Case {
    XFORM xf;
    int l, t, r, b;
    const char* rows;  // Wine's, null pen and black brush: "y:first-last" per inked row
  };
  const Case kCases[] = {
      // Device box 18,13-37,23 with a 19 x 9 curve: the end columns are two pixels tall.
      {{1.19739997f, 0, 0, 0.453599989f, 5.72399998f, 9.85900021f}, 10, 8, 26, 28,
       "13:23-31 14:21-33 15:19-35 16:18-36 17:18-36 18:18-36 19:18-36 20:19-35 21:21-33 22:23-31"},
      // Device box 17,26-23,49 with a 5 x 23 curve: the end rows are two pixels wide.
      {{0.326299995f, 0, 0, 1.18719995f, 14.7679996f, 12.5209999f}, 7, 11, 24, 31,
       "26:19-20 27:18-21 28:18-21 29:18-21 30:18-21 31:17-22 32:17-22 33:17-22 34:17-22 35:17-22 36:17-22 "
       "37:17-22 38:17-22 39:17-22 40:17-22 41:17-22 42:17-22 43:17-22 44:18-21 45:18-21 46:18-21 47:18-21 "
       "48:19-20"},
      // Two logical boxes onto the same device box 20,29-41,80: 34 units wide map to a 20-pixel curve
      // from 16, the full 21 from 0.
      {{0.607900023f, 0, 0, 1.04750001f, 10.5080004f, 12.4870005f}, 16, 16, 50, 64,
       "29:28-32 30:27-33 31:26-34 32:25-35 33:24-36 34:24-36 35:23-37 36:23-37 37:23-37 38:22-38 39:22-38 "
       "40:22-38 41:21-39 42:21-39 43:21-39 44:21-39 45:21-39 46:21-39 47:20-40 48:20-40 49:20-40 50:20-40 "
       "51:20-40 52:20-40 53:20-40 54:20-40 55:20-40 56:20-40 57:20-40 58:20-40 59:20-40 60:20-40 61:20-40 "
       "62:21-39 63:21-39 64:21-39 65:21-39 66:21-39 67:21-39 68:22-38 69:22-38 70:22-38 71:23-37 72:23-37 "
       "73:23-37 74:24-36 75:24-36 76:25-35 77:26-34 78:27-33 79:28-32"},
      {{0.607900023f, 0, 0, 1.04750001f, 20.2339993f, 29.2469997f}, 0, 0, 34, 48, nullptr},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.l << "," << c.t << "," << c.r << "," << c.b << " offset " << c.xf.eDx);
    Canvas canvas(120, 120);
    SetGraphicsMode(canvas.dc(), GM_ADVANCED);
    ASSERT_TRUE(SetWorldTransform(canvas.dc(), &c.xf));
    SelectObject(canvas.dc(), GetStockObject(NULL_PEN));
    SelectObject(canvas.dc(), GetStockObject(BLACK_BRUSH));
    ASSERT_TRUE(Ellipse(canvas.dc(), c.l, c.t, c.r, c.b));
    std::string rows;
    for (int y = 0; y < 120; ++y) {
      int first = -1, last = -1;
      for (int x = 0; x < 120; ++x)
        if (canvas.At(x, y) == 0) {
          if (first < 0) first = x;
          last = x;
        }
      if (first < 0) continue;
      if (!rows.empty()) rows += ' ';
      rows += std::to_string(y) + ':' + std::to_string(first) + '-' + std::to_string(last);
    }
    if (c.rows != nullptr) {
      EXPECT_EQ(rows, c.rows);
    } else {
      // Wine: the plain 21-pixel curve, one pixel narrower on the top row than the 20-pixel one.
      EXPECT_EQ(rows.substr(0, rows.find(' ')), "29:29-31");
    }
  }
}

TEST(Mapping, ComposedTransformRoundsWithFloatCoefficients) {
  struct Case {
    int mode;
    SIZE window, viewport;
    POINT viewport_org;
    LONG logical;
    POINT device;
  };
  // Probed: 0.3f is a little above 0.3, so the half-pixel cases fall away from the origin.
  const Case kCases[] = {
      {MM_ANISOTROPIC, {10, 10}, {3, 3}, {0, 0}, 5, {2, 2}},
      {MM_ANISOTROPIC, {10, 10}, {3, 3}, {0, 0}, -5, {-2, -2}},
      {MM_ANISOTROPIC, {10, 10}, {-3, -3}, {0, 0}, 5, {-2, -2}},
      {MM_ISOTROPIC, {100, 100}, {40, -30}, {0, 30}, 5, {2, 28}},
      {MM_ANISOTROPIC, {80, 60}, {40, 30}, {0, 0}, -5, {-2, -2}},
  };
  HDC dc = CreateCompatibleDC(nullptr);
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << "mode " << c.mode << " logical " << c.logical);
    SetMapMode(dc, c.mode);
    SetWindowExtEx(dc, c.window.cx, c.window.cy, nullptr);
    SetViewportExtEx(dc, c.viewport.cx, c.viewport.cy, nullptr);
    SetViewportOrgEx(dc, c.viewport_org.x, c.viewport_org.y, nullptr);
    POINT p{c.logical, c.logical};
    ASSERT_TRUE(LPtoDP(dc, &p, 1));
    EXPECT_EQ(p.x, c.device.x);
    EXPECT_EQ(p.y, c.device.y);
    SetMapMode(dc, MM_TEXT);
    SetViewportOrgEx(dc, 0, 0, nullptr);
  }
  DeleteDC(dc);
}

TEST(SetPixel, OutsideTheSurfaceReportsTheColourItWouldHaveSet) {
  Canvas canvas(4, 4);
  EXPECT_EQ(SetPixel(canvas.dc(), 4, 0, RGB(220, 20, 60)), RGB(220, 20, 60));
  EXPECT_EQ(SetPixel(canvas.dc(), -1, 0, RGB(220, 20, 60)), RGB(220, 20, 60));
  EXPECT_EQ(GetPixel(canvas.dc(), 4, 0), CLR_INVALID);
}

}  // namespace
