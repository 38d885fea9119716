// Bitmaps and DIB sections: accepted formats, GetObject forms, colour tables (DIB_PAL_COLORS
// resolves modulo the palette), size limits, and GetDIBits row order. Values as Wine reports them.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "qel_gdi_api.h"

namespace {

// Creates bitmaps and DIB sections through the GDI API and reads them back with GetObject,
// GetDIBColorTable and GetDIBits. Info lays a header directly before room for 256 colours, so its
// address can be passed as a BITMAPINFO; the same room also holds the three masks of BI_BITFIELDS
// or the WORD indices of DIB_PAL_COLORS. Header fills an Info and Dib turns it into a section,
// after which a test may change pixels or select the bitmap into a memory DC. A bitmap or palette
// is selected out again before it is deleted.
struct Info {
  BITMAPINFOHEADER h{};
  RGBQUAD colors[256]{};
};

// A negative height asks for a top-down bitmap. biClrUsed stays 0, which for 8 bits and below
// means a full colour table.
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

// Callers that don't need the pixels may omit bits; the address then goes to a local, so
// CreateDIBSection still gets a place to write it. The DC matters for DIB_PAL_COLORS, where its
// palette supplies the colours.
HBITMAP Dib(const Info& i, void** bits = nullptr, UINT usage = DIB_RGB_COLORS, HDC dc = nullptr) {
  void* b = nullptr;
  return CreateDIBSection(dc, reinterpret_cast<const BITMAPINFO*>(&i), usage, bits ? bits : &b, nullptr, 0);
}

TEST(DibSection, GetObjectGivesBitmapOrDibSectionByBufferSize) {
  void* bits = nullptr;
  HBITMAP d = Dib(Header(5, -3, 24), &bits);
  ASSERT_NE(d, nullptr);
  ASSERT_NE(bits, nullptr);
  BITMAP bm{};
  // Without a buffer the call gives the size of a BITMAP, even for a section, which can also fill
  // the larger DIBSECTION. A buffer too small for a BITMAP gives 0.
  EXPECT_EQ(GetObjectA(d, 0, nullptr), static_cast<int>(sizeof(BITMAP)));
  EXPECT_EQ(GetObjectA(d, 10, &bm), 0);
  ASSERT_EQ(GetObjectA(d, sizeof bm, &bm), static_cast<int>(sizeof bm));
  // 5 pixels of 3 bytes make 15, padded to a multiple of 4. Three such rows give the 48 bytes of
  // biSizeImage.
  EXPECT_EQ(bm.bmWidthBytes, 16);
  EXPECT_EQ(bm.bmHeight, 3);
  EXPECT_EQ(bm.bmBits, bits);
  DIBSECTION ds{};
  ASSERT_EQ(GetObjectA(d, sizeof ds, &ds), static_cast<int>(sizeof ds));
  EXPECT_EQ(ds.dsBmih.biHeight, 3);  // reported positive even for a top-down section
  EXPECT_EQ(ds.dsBmih.biSizeImage, 48u);
  EXPECT_EQ(ds.dsBmih.biCompression, static_cast<DWORD>(BI_RGB));
  DeleteObject(d);
}

// Rows are 5 pixels wide and padded to 4 bytes, so 16 bits give 10 and then 12 bytes. A 16-bit
// BI_RGB section is reported as BI_BITFIELDS with the 5-5-5 masks it implies, while a 32-bit one
// stays BI_RGB. Masks are refused at 24 bits, and RLE is refused for a section.
TEST(DibSection, FormatsTable) {
  struct Case {
    WORD bpp;
    DWORD compression;
    DWORD masks[3];
    bool ok;
    DWORD reported_compression;
    DWORD reported_masks[3];
    LONG width_bytes;
  } cases[] = {
      {1, BI_RGB, {}, true, BI_RGB, {}, 4},
      {4, BI_RGB, {}, true, BI_RGB, {}, 4},
      {8, BI_RGB, {}, true, BI_RGB, {}, 8},
      {16, BI_RGB, {}, true, BI_BITFIELDS, {0x7C00, 0x3E0, 0x1F}, 12},
      {16, BI_BITFIELDS, {0xF800, 0x7E0, 0x1F}, true, BI_BITFIELDS, {0xF800, 0x7E0, 0x1F}, 12},
      {24, BI_RGB, {}, true, BI_RGB, {}, 16},
      {24, BI_BITFIELDS, {0xFF, 0xFF00, 0xFF0000}, false, 0, {}, 0},
      {32, BI_RGB, {}, true, BI_RGB, {}, 20},
      {32, BI_BITFIELDS, {0xFF, 0xFF00, 0xFF0000}, true, BI_BITFIELDS, {0xFF, 0xFF00, 0xFF0000}, 20},
      {7, BI_RGB, {}, false, 0, {}, 0},
      {8, BI_RLE8, {}, false, 0, {}, 0},
  };
  for (const Case& c : cases) {
    // One number that differs for each row: 16 bits with BI_BITFIELDS (3) shows as 163.
    SCOPED_TRACE(c.bpp * 10 + c.compression);
    Info i = Header(5, 3, c.bpp, c.compression);
    // BI_BITFIELDS expects its masks right after the header, where the colour table would
    // otherwise begin.
    std::memcpy(i.colors, c.masks, sizeof c.masks);
    HBITMAP d = Dib(i);
    ASSERT_EQ(d != nullptr, c.ok);
    if (!d) continue;
    DIBSECTION ds{};
    GetObjectA(d, sizeof ds, &ds);
    EXPECT_EQ(ds.dsBmih.biCompression, c.reported_compression);
    EXPECT_EQ(ds.dsBitfields[0], c.reported_masks[0]);
    EXPECT_EQ(ds.dsBitfields[2], c.reported_masks[2]);
    EXPECT_EQ(ds.dsBm.bmWidthBytes, c.width_bytes);
    DeleteObject(d);
  }
}

TEST(DibSection, BadHeadersAndHugeSizesAreRefusedBeforeAllocation) {
  EXPECT_EQ(Dib(Header(0, 3, 8)), nullptr);
  EXPECT_EQ(Dib(Header(-5, 3, 8)), nullptr);
  EXPECT_EQ(Dib(Header(5, 0, 8)), nullptr);
  EXPECT_EQ(Dib(Header(0x7FFFFFFF, 0x7FFFFFFF, 32)), nullptr);
  // 60000 * 60000 * 4 is 14.4 billion bytes; in 32 bits that would wrap to about 1.5 billion and
  // look like a size that could be allocated.
  EXPECT_EQ(Dib(Header(60000, 60000, 32)), nullptr);
  // Usage 2 is neither DIB_RGB_COLORS (0) nor DIB_PAL_COLORS (1).
  EXPECT_EQ(Dib(Header(5, 3, 8), nullptr, 2), nullptr);
  Info bad = Header(5, 3, 8);
  bad.h.biSize = 20;
  EXPECT_EQ(Dib(bad), nullptr);
  EXPECT_EQ(CreateDIBSection(nullptr, nullptr, DIB_RGB_COLORS, nullptr, nullptr, 0), nullptr);
}

TEST(DibSection, ColourTableReportsFullSizeAndZerosTheRest) {
  Info i = Header(5, 3, 8);
  i.h.biClrUsed = 3;
  i.h.biClrImportant = 2;
  i.h.biXPelsPerMeter = 1234;
  // Each entry is filled in the order blue, green, red. Entry 3 holds red 3 and green 252, so the
  // zeros read back below show that only the first biClrUsed = 3 entries were taken.
  for (int k = 0; k < 256; ++k) i.colors[k] = {static_cast<BYTE>(k / 2), static_cast<BYTE>(255 - k), static_cast<BYTE>(k), 0};
  HBITMAP d = Dib(i);
  ASSERT_NE(d, nullptr);
  DIBSECTION ds{};
  GetObjectA(d, sizeof ds, &ds);
  EXPECT_EQ(ds.dsBmih.biClrUsed, 256u);
  EXPECT_EQ(ds.dsBmih.biClrImportant, 2u);
  EXPECT_EQ(ds.dsBmih.biXPelsPerMeter, 1234);
  HDC dc = CreateCompatibleDC(nullptr);
  // GetDIBColorTable reads the table of the bitmap selected into the DC, so the section has to be
  // selected first.
  HGDIOBJ old = SelectObject(dc, d);
  RGBQUAD table[256];
  ASSERT_EQ(GetDIBColorTable(dc, 0, 256, table), 256u);
  EXPECT_EQ(table[2].rgbRed, 2);
  EXPECT_EQ(table[3].rgbRed, 0);
  EXPECT_EQ(table[3].rgbGreen, 0);
  SelectObject(dc, old);
  DeleteDC(dc);
  DeleteObject(d);
}

TEST(DibSection, PalColorsIndexTheDcPaletteModuloItsSize) {
  HDC dc = CreateCompatibleDC(nullptr);
  // Same layout as a LOGPALETTE, which declares only one entry, but with room for four.
  struct {
    WORD version, count;
    PALETTEENTRY e[4];
  } lp = {0x300, 4, {{10, 20, 30, 0}, {40, 50, 60, 0}, {70, 80, 90, 0}, {100, 110, 120, 0}}};
  HPALETTE pal = CreatePalette(reinterpret_cast<LOGPALETTE*>(&lp));
  Info i = Header(4, 4, 8);
  // With DIB_PAL_COLORS the table is an array of 16-bit palette indices, not RGBQUADs.
  auto* idx = reinterpret_cast<WORD*>(i.colors);
  for (int k = 0; k < 256; ++k) idx[k] = static_cast<WORD>(k);
  // Entry 5 breaks the identity mapping with an index far past either palette: 1000 % 20 = 0 and
  // 1000 % 4 = 0.
  idx[5] = 1000;
  struct Expect {
    int entry;
    BYTE red;
  };
  auto check = [&](const Expect* e, size_t n) {
    // The indices are resolved against the palette selected in dc at this moment. The table is
    // read back through a separate DC, so it shows the colours stored in the section.
    HBITMAP d = Dib(i, nullptr, DIB_PAL_COLORS, dc);
    ASSERT_NE(d, nullptr);
    HDC probe = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(probe, d);
    RGBQUAD table[256];
    ASSERT_EQ(GetDIBColorTable(probe, 0, 256, table), 256u);
    for (size_t k = 0; k < n; ++k) {
      SCOPED_TRACE(e[k].entry);
      EXPECT_EQ(table[e[k].entry].rgbRed, e[k].red);
    }
    SelectObject(probe, old);
    DeleteDC(probe);
    DeleteObject(d);
  };
  // Default palette (20 entries): index 21 wraps to entry 1, 1000 to entry 0.
  const Expect with_default[] = {{1, 128}, {5, 0}, {13, 255}, {21, 128}};
  check(with_default, 4);
  HPALETTE old = SelectPalette(dc, pal, FALSE);
  // With four entries, index 4 wraps to 0 (red 10) and 6 to 2 (red 70).
  const Expect with_custom[] = {{0, 10}, {3, 100}, {4, 10}, {5, 10}, {6, 70}};
  check(with_custom, 5);
  SelectPalette(dc, old, FALSE);
  DeleteObject(pal);
  DeleteDC(dc);
}

TEST(DeviceBitmap, CreateBitmapRules) {
  BITMAP bm{};
  HBITMAP a = CreateBitmap(-13, 2, 1, 1, nullptr);  // negative counts as magnitude
  ASSERT_NE(a, nullptr);
  GetObjectA(a, sizeof bm, &bm);
  EXPECT_EQ(bm.bmWidth, 13);
  EXPECT_EQ(bm.bmWidthBytes, 2);  // WORD-aligned rows
  DeleteObject(a);
  // 13 pixels of 4 bits are 52 bits, so 7 bytes, padded to 8.
  HBITMAP b = CreateBitmap(13, 2, 1, 3, nullptr);  // 3 bits become 4
  GetObjectA(b, sizeof bm, &bm);
  EXPECT_EQ(bm.bmBitsPixel, 4);
  EXPECT_EQ(bm.bmWidthBytes, 8);
  DeleteObject(b);
  HBITMAP c = CreateBitmap(13, 2, 1, 24, nullptr);
  GetObjectA(c, sizeof bm, &bm);
  EXPECT_EQ(bm.bmWidthBytes, 40);
  DIBSECTION ds{};
  // A bitmap made by CreateBitmap has no DIB part, so even a buffer large enough for a DIBSECTION
  // gets only a BITMAP.
  EXPECT_EQ(GetObjectA(c, sizeof ds, &ds), static_cast<int>(sizeof(BITMAP)));
  DeleteObject(c);
  EXPECT_EQ(CreateBitmap(13, 2, 2, 4, nullptr), nullptr);
  EXPECT_EQ(CreateBitmap(13, 2, 1, 33, nullptr), nullptr);
  EXPECT_EQ(CreateBitmap(100000, 100000, 1, 32, nullptr), nullptr);
  HDC dc = CreateCompatibleDC(nullptr);
  // A new memory DC holds the stock 1x1 monochrome bitmap. Asking for a bitmap with a zero
  // dimension returns that same handle, so it is not deleted here.
  HGDIOBJ stock = GetCurrentObject(dc, OBJ_BITMAP);
  EXPECT_EQ(CreateBitmap(0, 0, 1, 1, nullptr), stock);
  EXPECT_EQ(CreateCompatibleBitmap(dc, 0, 5), stock);
  EXPECT_EQ(CreateCompatibleBitmap(nullptr, 5, 5), nullptr);
  DeleteDC(dc);
}

TEST(DeviceBitmap, CompatibleBitmapFollowsTheDc) {
  HDC screen = GetWindowDC(nullptr);
  HDC mem = CreateCompatibleDC(screen);
  BITMAP bm{};
  HBITMAP mono = CreateCompatibleBitmap(mem, 5, 5);  // memory DC with its 1x1 mono bitmap
  GetObjectA(mono, sizeof bm, &bm);
  EXPECT_EQ(bm.bmBitsPixel, 1);
  HBITMAP colour = CreateCompatibleBitmap(screen, 7, 3);
  GetObjectA(colour, sizeof bm, &bm);
  EXPECT_EQ(bm.bmBitsPixel, 32);
  EXPECT_EQ(bm.bmWidthBytes, 28);
  EXPECT_EQ(bm.bmBits, nullptr);
  HGDIOBJ old = SelectObject(mem, colour);
  // The memory DC now holds a 32-bit bitmap, so the same call that gave 1 bit per pixel before
  // gives 32.
  HBITMAP again = CreateCompatibleBitmap(mem, 2, 2);
  GetObjectA(again, sizeof bm, &bm);
  EXPECT_EQ(bm.bmBitsPixel, 32);
  SelectObject(mem, old);
  for (HBITMAP b : {mono, colour, again}) DeleteObject(b);
  DeleteDC(mem);
  ReleaseDC(nullptr, screen);
}

// Gives each test a bottom-up 5 x 3 section of 24 bits with 16-byte rows, where each byte holds
// its own offset. A value in the output thus names the source byte: row n starts with 16 * n. The
// padding bytes 15, 31 and 47 are not zero, so a plain memory copy would be noticed.
class GetDibitsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    screen_ = GetWindowDC(nullptr);
    src_ = Dib(Header(5, 3, 24), &bits_);
    ASSERT_NE(src_, nullptr);
    auto* p = static_cast<uint8_t*>(bits_);
    for (int k = 0; k < 48; ++k) p[k] = static_cast<uint8_t>(k);
  }
  void TearDown() override {
    DeleteObject(src_);
    ReleaseDC(nullptr, screen_);
  }
  HDC screen_ = nullptr;
  HBITMAP src_ = nullptr;
  void* bits_ = nullptr;
};

TEST_F(GetDibitsTest, QueryFillsTheHeaderAndReturnsTheHeight) {
  Info q{};
  q.h.biSize = sizeof(BITMAPINFOHEADER);
  // A null buffer with biBitCount 0 asks only for the bitmap's description, so the header is
  // filled and no pixels are copied.
  EXPECT_EQ(GetDIBits(screen_, src_, 0, 0, nullptr, reinterpret_cast<BITMAPINFO*>(&q), DIB_RGB_COLORS), 3);
  EXPECT_EQ(q.h.biWidth, 5);
  EXPECT_EQ(q.h.biHeight, 3);
  EXPECT_EQ(q.h.biBitCount, 24);
  EXPECT_EQ(q.h.biSizeImage, 48u);
}

TEST_F(GetDibitsTest, CopiesRowsWithZeroPaddingInEitherOrder) {
  Info q = Header(5, 3, 24);
  uint8_t out[64];
  std::memset(out, 0xEE, sizeof out);
  ASSERT_EQ(GetDIBits(screen_, src_, 0, 3, out, reinterpret_cast<BITMAPINFO*>(&q), DIB_RGB_COLORS), 3);
  EXPECT_EQ(out[0], 0);
  EXPECT_EQ(out[14], 14);
  EXPECT_EQ(out[15], 0);   // padding
  EXPECT_EQ(out[47], 0);
  EXPECT_EQ(out[48], 0xEE);
  EXPECT_EQ(q.h.biSizeImage, 48u);

  std::memset(out, 0xEE, sizeof out);
  // Five rows are asked for from row 1, but only two are left. Row 1 lands at the start of the
  // buffer, and the bytes after the second row stay 0xEE.
  EXPECT_EQ(GetDIBits(screen_, src_, 1, 5, out, reinterpret_cast<BITMAPINFO*>(&q), DIB_RGB_COLORS), 2);
  EXPECT_EQ(out[0], 16);
  EXPECT_EQ(out[16], 32);
  EXPECT_EQ(out[32], 0xEE);

  // A negative height asks for top-down output, so the last source row (32) comes first and row 0
  // ends up at offset 32.
  q.h.biHeight = -3;
  std::memset(out, 0xEE, sizeof out);
  EXPECT_EQ(GetDIBits(screen_, src_, 0, 3, out, reinterpret_cast<BITMAPINFO*>(&q), DIB_RGB_COLORS), 3);
  EXPECT_EQ(out[0], 32);
  EXPECT_EQ(out[32], 0);
}

TEST_F(GetDibitsTest, EightBitCaptureOfAnEightBitSectionKeepsItsTable) {
  Info i = Header(4, 2, 8);
  i.h.biClrUsed = 2;
  i.colors[0] = {1, 2, 3, 0};
  i.colors[1] = {4, 5, 6, 0};
  void* bits = nullptr;
  HBITMAP s8 = Dib(i, &bits);
  ASSERT_NE(s8, nullptr);
  // Marks the second pixel of the first stored row, so the copy can be told from a buffer of
  // zeros.
  static_cast<uint8_t*>(bits)[1] = 1;
  Info q = Header(4, 2, 8);
  uint8_t out[8] = {};
  ASSERT_EQ(GetDIBits(screen_, s8, 0, 2, out, reinterpret_cast<BITMAPINFO*>(&q), DIB_RGB_COLORS), 2);
  EXPECT_EQ(out[1], 1);
  // The caller's Info receives the section's table along with the pixels; the entries past the two
  // supplied are zero.
  EXPECT_EQ(q.colors[1].rgbBlue, 4);
  EXPECT_EQ(q.colors[2].rgbBlue, 0);
  DeleteObject(s8);
}

TEST_F(GetDibitsTest, RefusesBadArguments) {
  Info q = Header(5, 3, 24);
  uint8_t out[64];
  EXPECT_EQ(GetDIBits(nullptr, src_, 0, 3, out, reinterpret_cast<BITMAPINFO*>(&q), DIB_RGB_COLORS), 0);
  EXPECT_EQ(GetDIBits(screen_, nullptr, 0, 3, out, reinterpret_cast<BITMAPINFO*>(&q), DIB_RGB_COLORS), 0);
  EXPECT_EQ(GetDIBits(screen_, src_, 0, 3, out, nullptr, DIB_RGB_COLORS), 0);
  // A first row past the bitmap copies nothing, yet the platform reports 1.
  std::memset(out, 0xEE, sizeof out);
  // Rows count from 0, so 3 is the first one past a bitmap of height 3.
  EXPECT_EQ(GetDIBits(screen_, src_, 3, 3, out, reinterpret_cast<BITMAPINFO*>(&q), DIB_RGB_COLORS), 1);
  EXPECT_EQ(out[0], 0xEE);
  q.h.biBitCount = 7;
  EXPECT_EQ(GetDIBits(screen_, src_, 0, 3, out, reinterpret_cast<BITMAPINFO*>(&q), DIB_RGB_COLORS), 0);
}

}  // namespace
