// Packed DIB headers and the StretchDIBits / SetDIBitsToDevice cores: which rows of the bits land
// where, scan ranges, and RLE skipped pixels, as Wine draws them.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "dib_fixture.h"
#include "dib_packed.h"

namespace qel::gdi {
namespace {

using test::DibFormat;
using test::TestDib;

// Builds bitmap headers byte by byte, has ParsePackedDib turn them into a PackedDib, and draws
// that with its bits onto a TestDib through StretchDibBits or SetDibBitsToDevice. InfoHeader
// supplies headers whose colour i is blue i, and destinations use the same colours from BlueTable,
// so a source index reaches the destination unchanged. Expected pictures can then be written as
// hex strings that name the stored row and column of each pixel. Tests that care about untouched
// pixels fill the destination with 0xEE first, a value the source bits do not contain.
constexpr uint32_t kSrcCopy = 0x00CC0020;

// Writes the low 16 bits of x in little-endian order and drops the rest. Put32 relies on that when
// it passes a full 32-bit value for its lower half. The vector must already reach at + 2, since
// nothing here grows it.
void Put16(std::vector<uint8_t>& v, size_t at, uint32_t x) {
  v[at] = static_cast<uint8_t>(x);
  v[at + 1] = static_cast<uint8_t>(x >> 8);
}
void Put32(std::vector<uint8_t>& v, size_t at, uint32_t x) {
  Put16(v, at, x);
  Put16(v, at + 2, x >> 16);
}

// A BITMAPINFOHEADER plus table; table entry i is blue = i unless given.
std::vector<uint8_t> InfoHeader(int32_t w, int32_t h, uint16_t bpp, uint32_t comp = BI_RGB, uint32_t clr_used = 0,
                                uint32_t size_image = 0) {
  // A clr_used of 0 means the full table, so 8 bpp gives 256 entries. Above 8 bpp no table is
  // emitted even when clr_used is set, so a test that wants one there must enlarge the buffer
  // itself.
  const uint32_t n = bpp <= 8 ? (clr_used ? clr_used : (1u << bpp)) : 0;
  // BI_BITFIELDS gets 12 extra bytes for three DWORD masks. They stay zero until the caller fills
  // them in at offset 40.
  std::vector<uint8_t> v(40 + n * 4 + (comp == BI_BITFIELDS ? 12 : 0), 0);
  Put32(v, 0, 40);
  Put32(v, 4, static_cast<uint32_t>(w));
  // A negative height keeps its two's complement form, so -3 is stored as 0xFFFFFFFD and marks a
  // top-down picture.
  Put32(v, 8, static_cast<uint32_t>(h));
  Put16(v, 12, 1);
  Put16(v, 14, bpp);
  Put32(v, 16, comp);
  Put32(v, 20, size_image);
  Put32(v, 32, clr_used);
  // Blue is the first byte of an RGBQUAD; green, red and the reserved byte stay zero.
  for (uint32_t i = 0; i < n; ++i) v[40 + i * 4] = static_cast<uint8_t>(i);
  return v;
}

TEST(PackedDib, InfoHeaderTableAndDefaults) {
  PackedDib d;
  // Height -3 must come back as height 3 plus the top_down flag. Four used colours take 16 bytes
  // of table, yet the parsed table still has 256 entries.
  auto info = InfoHeader(4, -3, 8, BI_RGB, 4);
  ASSERT_EQ(ParsePackedDib(info.data(), info.size(), DIB_RGB_COLORS, nullptr, 0, &d), PackedDibFail::kNone);
  EXPECT_TRUE(d.top_down);
  EXPECT_EQ(d.height, 3);
  EXPECT_EQ(d.color_count, 256u);           // the depth's full table
  EXPECT_EQ(d.colors[3].rgbBlue, 3);
  EXPECT_EQ(d.colors[4].rgbBlue, 0);        // past biClrUsed: black
  EXPECT_EQ(d.info_bytes, 40u + 16u);
  EXPECT_EQ(d.stride, 4u);
  auto rgb16 = InfoHeader(3, 2, 16);
  ASSERT_EQ(ParsePackedDib(rgb16.data(), rgb16.size(), DIB_RGB_COLORS, nullptr, 0, &d), PackedDibFail::kNone);
  EXPECT_EQ(d.red_mask, kRed555);
  // Three 16-bit pixels take 6 bytes, and rows are padded to a multiple of 4, hence 8.
  EXPECT_EQ(d.stride, 8u);
  // A 24-bpp DIB may carry an optional table; the bits start after it.
  auto rgb24 = InfoHeader(3, 2, 24, BI_RGB, 2);
  // The header says two colours but InfoHeader wrote no table at this depth, so room for two
  // 4-byte entries is added by hand. The parser must count them: 40 + 8 = 48.
  rgb24.resize(40 + 8);
  ASSERT_EQ(ParsePackedDib(rgb24.data(), rgb24.size(), DIB_RGB_COLORS, nullptr, 0, &d), PackedDibFail::kNone);
  EXPECT_EQ(d.info_bytes, 48u);
}

TEST(PackedDib, CoreHeaderUsesThreeByteEntries) {
  // A 12-byte core header followed by two 3-byte entries. Width, height, planes and depth are
  // 16-bit fields here, at offsets 4, 6, 8 and 10.
  std::vector<uint8_t> v(12 + 2 * 3, 0);
  Put32(v, 0, 12);
  Put16(v, 4, 9);
  Put16(v, 6, 2);
  Put16(v, 8, 1);
  Put16(v, 10, 1);
  // Entry 1 starts at 12 + 3 = 15, so its blue is byte 15 and its red byte 17. Reading 4-byte
  // entries instead would pick up the wrong bytes.
  v[12 + 3] = 0x10;  // entry 1: blue
  v[12 + 5] = 0x30;  // entry 1: red
  PackedDib d;
  ASSERT_EQ(ParsePackedDib(v.data(), v.size(), DIB_RGB_COLORS, nullptr, 0, &d), PackedDibFail::kNone);
  EXPECT_EQ(d.width, 9);
  EXPECT_FALSE(d.top_down);
  EXPECT_EQ(d.colors[1].rgbBlue, 0x10);
  EXPECT_EQ(d.colors[1].rgbRed, 0x30);
  EXPECT_EQ(d.info_bytes, 18u);
}

TEST(PackedDib, BitfieldsAndPaletteIndices) {
  auto bf = InfoHeader(2, 2, 16, BI_BITFIELDS);
  // The masks follow the 40-byte header directly and count as part of the info, so the bits would
  // start at 40 + 12 = 52.
  Put32(bf, 40, 0xF800);
  Put32(bf, 44, 0x07E0);
  Put32(bf, 48, 0x001F);
  PackedDib d;
  ASSERT_EQ(ParsePackedDib(bf.data(), bf.size(), DIB_RGB_COLORS, nullptr, 0, &d), PackedDibFail::kNone);
  EXPECT_EQ(d.green_mask, 0x07E0u);
  EXPECT_EQ(d.info_bytes, 52u);
  // DIB_PAL_COLORS: WORD indices into the DC palette, taken modulo its size.
  std::vector<uint8_t> pal(40 + 2 * 2, 0);
  // Only the header is copied. The two RGBQUADs InfoHeader appends are replaced by two WORD
  // indices, which makes the block 44 bytes instead of 48.
  std::memcpy(pal.data(), InfoHeader(2, 2, 1).data(), 40);
  Put16(pal, 40, 1);
  // Index 22 wraps to 22 % 20 = 2, the green entry. PALETTEENTRY starts with red and RGBQUAD with
  // blue, so the checks on rgbRed and rgbGreen also catch a plain byte copy.
  Put16(pal, 42, 22);
  const PALETTEENTRY entries[20] = {{0, 0, 0, 0}, {0x80, 0, 0, 0}, {0, 0x80, 0, 0}};
  ASSERT_EQ(ParsePackedDib(pal.data(), pal.size(), DIB_PAL_COLORS, entries, 20, &d), PackedDibFail::kNone);
  EXPECT_EQ(d.colors[0].rgbRed, 0x80);
  EXPECT_EQ(d.colors[1].rgbGreen, 0x80);
  // Palette indices mean nothing without a palette, so this is refused as bad usage although the
  // header itself is well formed.
  EXPECT_EQ(ParsePackedDib(pal.data(), pal.size(), DIB_PAL_COLORS, nullptr, 0, &d), PackedDibFail::kBadUsage);
}

// Each case breaks one property and expects the reason that belongs to it. The 20 zero bytes are
// long enough to hold a size field, but that field reads 0, so the answer is a bad header and not
// a truncated one.
TEST(PackedDib, MalformedHeadersAreRefusedWithAReason) {
  PackedDib d;
  const struct {
    const char* name;
    std::vector<uint8_t> info;
    PackedDibFail fail;
  } cases[] = {
      {"no header", {1, 2}, PackedDibFail::kTruncated},
      {"odd size", std::vector<uint8_t>(20, 0), PackedDibFail::kBadHeader},
      {"zero width", InfoHeader(0, 2, 8), PackedDibFail::kBadHeader},
      {"zero height", InfoHeader(2, 0, 8), PackedDibFail::kBadHeader},
      {"depth 7", InfoHeader(2, 2, 7), PackedDibFail::kBadFormat},
      {"rle8 at 4 bpp", InfoHeader(2, 2, 4, BI_RLE8, 0, 10), PackedDibFail::kBadFormat},
      {"top-down rle", InfoHeader(2, -2, 8, BI_RLE8, 0, 10), PackedDibFail::kBadFormat},
      {"rle without size", InfoHeader(2, 2, 8, BI_RLE8, 0, 0), PackedDibFail::kBadFormat},
      {"bitfields at 24 bpp", InfoHeader(2, 2, 24, BI_BITFIELDS), PackedDibFail::kBadFormat},
      {"jpeg", InfoHeader(2, 2, 24, 4), PackedDibFail::kBadFormat},
      {"too wide", InfoHeader(1 << 25, 1, 1), PackedDibFail::kTooLarge},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ParsePackedDib(c.info.data(), c.info.size(), DIB_RGB_COLORS, nullptr, 0, &d), c.fail);
  }
  auto cut = InfoHeader(2, 2, 8);
  // The header promises 256 entries and one is cut off, leaving 1060 of the 1064 bytes needed.
  cut.resize(40 + 255 * 4);
  EXPECT_EQ(ParsePackedDib(cut.data(), cut.size(), DIB_RGB_COLORS, nullptr, 0, &d), PackedDibFail::kTruncated);
}

// A 4x4 (or 4xN) 8-bpp DIB whose stored row r, column c holds 16 * r + c.
struct Picture {
  PackedDib dib;
  std::vector<uint8_t> bits;
  Picture(int32_t rows, bool top_down) {
    auto info = InfoHeader(4, top_down ? -rows : rows, 8);
    ParsePackedDib(info.data(), info.size(), DIB_RGB_COLORS, nullptr, 0, &dib);
    // Four 8-bpp pixels already fill a 4-byte stride, so rows follow each other without padding.
    // Row 2, column 1 holds 0x21, so its hex digits name its place.
    for (int32_t r = 0; r < rows; ++r) for (int c = 0; c < 4; ++c) bits.push_back(static_cast<uint8_t>(16 * r + c));
  }
};

// The colours InfoHeader gives: blue = index, so an 8-bpp destination with it copies indices.
std::vector<RGBQUAD> BlueTable() {
  std::vector<RGBQUAD> t(256);
  for (int i = 0; i < 256; ++i) t[static_cast<size_t>(i)] = RGBQUAD{static_cast<uint8_t>(i), 0, 0, 0};
  return t;
}

// Joins the rows from y = 0 on with " | ", so an expected string reads like the picture from top
// to bottom when the destination is top-down.
std::string Rows(const TestDib& d, int32_t rows) {
  std::string s;
  for (int32_t y = 0; y < rows; ++y) s += (y ? " | " : "") + d.Row(y);
  return s;
}

// For a top-down source, y still counts from the bottom: the first stored row used is 4 - y -
// height. With y = 1 and height 2 that is row 1, giving "11 12 | 21 22". The case starting at (0,
// 0) does not follow this: the formula gives row 1, but drawing starts at row 0.
TEST(StretchDibBits, SourceRowsCountFromTheBottomForBothOrientations) {
  struct {
    bool top_down;
    BlitRect src;
    const char* rows;
  } cases[] = {
      {false, {1, 0, 2, 2}, "11 12 | 1 2"},
      {true, {1, 1, 2, 2}, "11 12 | 21 22"},
      {true, {1, 0, 2, 2}, "21 22 | 31 32"},
      {true, {0, 2, 4, 1}, "10 11 12 13"},
      {true, {0, 0, 4, 3}, "0 1 2 3 | 10 11 12 13 | 20 21 22 23"},  // unstretched from (0, 0): top rows
      {false, {0, 0, 4, 3}, "20 21 22 23 | 10 11 12 13 | 0 1 2 3"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.top_down << " " << c.src.x << "," << c.src.y << "," << c.src.width << "," << c.src.height);
    Picture p(4, c.top_down);
    // The destination has exactly the size of the source rectangle, so no row or column is dropped
    // or doubled and the strings show row selection alone.
    TestDib dst(c.src.width, c.src.height, DibFormat{8}, true, BlueTable());
    BlitTarget t{&dst.surface(), SurfaceKind::kDib, nullptr};
    ASSERT_EQ(StretchDibBits(t, BlitRect{0, 0, c.src.width, c.src.height}, p.dib, p.bits.data(), p.bits.size(), c.src,
                             nullptr, kSrcCopy, StretchMode::kColorOnColor, BlitColors{}),
              BlitFail::kNone);
    EXPECT_EQ(Rows(dst, c.src.height), c.rows);
  }
}

TEST(StretchDibBits, ShrinkingOntoOnePixelKeepsTheLastColumn) {
  Picture p(4, false);
  TestDib dst(1, 1, DibFormat{8}, true, BlueTable());
  BlitTarget t{&dst.surface(), SurfaceKind::kDib, nullptr};
  StretchDibBits(t, BlitRect{0, 0, 1, 1}, p.dib, p.bits.data(), p.bits.size(), BlitRect{0, 0, 4, 1}, nullptr, kSrcCopy,
                 StretchMode::kColorOnColor, BlitColors{});
  // Source y = 0 of a bottom-up picture is stored row 0, which holds 0 1 2 3, so the value 3 is
  // also the column number.
  EXPECT_EQ(dst.At(0, 0), 3u);  // a StretchBlt from a bitmap would take column 2
}

TEST(StretchDibBits, ShortBitsAndNegativeSourceHeightsDrawNothing) {
  Picture p(4, false);
  TestDib dst(4, 4, DibFormat{8}, true, BlueTable());
  dst.Fill(0xEE);
  BlitTarget t{&dst.surface(), SurfaceKind::kDib, nullptr};
  // The 4x4 picture needs 16 bytes and 15 are offered. The call must fail before it draws
  // anything, which the 0xEE fill makes visible.
  EXPECT_EQ(StretchDibBits(t, BlitRect{0, 0, 4, 4}, p.dib, p.bits.data(), p.bits.size() - 1, BlitRect{0, 0, 4, 4},
                           nullptr, kSrcCopy, StretchMode::kColorOnColor, BlitColors{}),
            BlitFail::kBadArgument);
  EXPECT_EQ(StretchDibBits(t, BlitRect{0, 0, 4, 4}, p.dib, p.bits.data(), p.bits.size(), BlitRect{0, 0, 4, -4},
                           nullptr, kSrcCopy, StretchMode::kColorOnColor, BlitColors{}),
            BlitFail::kBadArgument);
  EXPECT_EQ(dst.Row(0), "ee ee ee ee");
}

// The first row in the bits is scan number start, not scan 0. In the first case it is scan 1,
// which lands one row above the bottom, on destination row 2, and the next scan lands on row 1.
TEST(SetDibBitsToDevice, BitsHoldTheScansFromStartScan) {
  struct {
    bool top_down;
    // The cases are initialised by position, and x_src comes after the size: {false, 1, 4, 4, 0,
    // 1, 2} means y_src 1, size 4x4, x_src 0, start 1, 2 scans.
    int32_t y_src, width, height, x_src;
    uint32_t start, scans;
    const char* rows;
    uint32_t set;
  } cases[] = {
      {false, 0, 4, 4, 0, 1, 2, "ee ee ee ee | 10 11 12 13 | 0 1 2 3 | ee ee ee ee", 2},
      {false, 1, 4, 4, 0, 1, 2, "ee ee ee ee | ee ee ee ee | 10 11 12 13 | 0 1 2 3", 2},
      {false, 0, 4, 4, 0, 0, 10, "30 31 32 33 | 20 21 22 23 | 10 11 12 13 | 0 1 2 3", 4},
      {true, 0, 4, 4, 0, 1, 2, "ee ee ee ee | 0 1 2 3 | 10 11 12 13 | ee ee ee ee", 2},
      {true, 1, 2, 2, 1, 1, 3, "11 12 ee ee | 21 22 ee ee | ee ee ee ee | ee ee ee ee", 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.top_down << " y_src " << c.y_src << " start " << c.start << " scans " << c.scans);
    Picture p(4, c.top_down);
    TestDib dst(4, 4, DibFormat{8}, true, BlueTable());
    dst.Fill(0xEE);
    BlitTarget t{&dst.surface(), SurfaceKind::kDib, nullptr};
    uint32_t set = 0;
    ASSERT_EQ(SetDibBitsToDevice(t, 0, 0, c.width, c.height, c.x_src, c.y_src, c.start, c.scans, p.dib,
                                 p.bits.data(), p.bits.size(), BlitColors{}, &set),
              BlitFail::kNone);
    EXPECT_EQ(Rows(dst, 4), c.rows);
    // The count is of scans taken from the bits, not of rows painted: the last case reports 3
    // while only two rows change. Asking for 10 scans of a 4-row picture reports 4.
    EXPECT_EQ(set, c.set);
  }
}

TEST(StretchDibBits, RleSkipsLeaveTheDestinationOnlyWhenUnstretched) {
  // Two pixels of 0x11, a delta of 2 right and 1 up, two pixels of 0x22, then end of bitmap. The
  // second run therefore starts at x = 4 in the row above the first.
  const uint8_t stream[] = {2, 0x11, 0, 2, 2, 1, 2, 0x22, 0, 1};
  auto info = InfoHeader(6, 2, 8, BI_RLE8, 0, sizeof stream);
  PackedDib d;
  ASSERT_EQ(ParsePackedDib(info.data(), info.size(), DIB_RGB_COLORS, nullptr, 0, &d), PackedDibFail::kNone);
  TestDib dst(6, 2, DibFormat{8}, true, BlueTable());
  dst.Fill(0xEE);
  BlitTarget t{&dst.surface(), SurfaceKind::kDib, nullptr};
  StretchDibBits(t, BlitRect{0, 0, 6, 2}, d, stream, sizeof stream, BlitRect{0, 0, 6, 2}, nullptr, kSrcCopy,
                 StretchMode::kColorOnColor, BlitColors{});
  EXPECT_EQ(Rows(dst, 2), "ee ee ee ee 22 22 | 11 11 ee ee ee ee");
  // Twice the width makes this a real stretch, so every source pixel covers two columns. The
  // skipped pixels now arrive as index 0 and overwrite the 0xEE that the unstretched draw left
  // alone.
  TestDib wide(12, 2, DibFormat{8}, true, BlueTable());
  wide.Fill(0xEE);
  BlitTarget tw{&wide.surface(), SurfaceKind::kDib, nullptr};
  StretchDibBits(tw, BlitRect{0, 0, 12, 2}, d, stream, sizeof stream, BlitRect{0, 0, 6, 2}, nullptr, kSrcCopy,
                 StretchMode::kColorOnColor, BlitColors{});
  EXPECT_EQ(Rows(wide, 2), "0 0 0 0 0 0 0 0 22 22 22 22 | 11 11 11 11 0 0 0 0 0 0 0 0");
}

}  // namespace
}  // namespace qel::gdi
