// SetWinMetaFileBits without a picture description, against what the platform's conversion wrote for
// the same WMFs: which inputs convert, the header's bounds and frame, and the records written.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "emf_file.h"
#include "qel_gdi_api.h"
#include "qel_gdi_host.h"
#include "tests/support/emf_writer.h"

namespace {

using qel::test::Bytes;
using qel::test::DibDesc;
using qel::test::WmfWriter;

// Each test builds a WMF in memory, sends it through Convert and reads the resulting EMF by byte
// offset with At or as a list of record types with Types. An empty vector from Convert stands for
// a refused input.
class WmfConvert : public ::testing::Test {
 protected:
  // The expected numbers depend on these metrics. Pixel 59 becomes 59 * 27100 / 1024 = 1561
  // hundredths of a millimetre across, and pixel 39 becomes 39 * 20300 / 768 = 1030 down, both
  // truncated.
  void SetUp() override { qel::gdi::SetScreenMetrics(qel::gdi::ScreenMetrics{}); }  // 1024x768, 271x203 mm
  void TearDown() override { qel::gdi::ResetScreenMetrics(); }

  static std::vector<uint8_t> Convert(const Bytes& wmf) {
    HENHMETAFILE emf = SetWinMetaFileBits(static_cast<UINT>(wmf.size()), wmf.data(), nullptr, nullptr);
    if (emf == nullptr) return {};
    std::vector<uint8_t> bytes(GetEnhMetaFileBits(emf, 0, nullptr));
    GetEnhMetaFileBits(emf, static_cast<UINT>(bytes.size()), bytes.data());
    DeleteEnhMetaFile(emf);
    return bytes;
  }
  static int32_t At(const std::vector<uint8_t>& b, size_t offset) {
    int32_t v = 0;
    std::memcpy(&v, &b[offset], 4);
    return v;
  }
  static std::vector<uint32_t> Types(const std::vector<uint8_t>& b) {
    std::vector<uint32_t> types;
    // Records start behind the 108-byte header, and each gives its own length in its second dword,
    // which is the step to the next. The bound of eight bytes keeps that length readable.
    for (size_t off = 108; off + 8 <= b.size(); off += static_cast<uint32_t>(At(b, off + 4))) {
      types.push_back(static_cast<uint32_t>(At(b, off)));
      // A length under 8 cannot even cover type and size, and 0 would keep the loop in place for
      // good. The type is pushed first, so such a record still shows in the comparison.
      if (At(b, off + 4) < 8) break;
    }
    return types;
  }
};

void P16(Bytes& b, size_t offset, uint16_t v) { std::memcpy(&b[offset], &v, 2); }

TEST_F(WmfConvert, RefusesWhatThePlatformRefuses) {
  // One convertible WMF serves as the base and each case changes a single header word of a fresh
  // copy, so a refusal can only come from that word.
  const Bytes good = WmfWriter().Rectangle(1, 1, 3, 3).Finish();
  struct Case {
    const char* name;
    size_t offset;
    uint16_t value;
  } cases[] = {{"type 3", 0, 3}, {"header of 8 words", 2, 8}, {"version 0x100", 4, 0x100},
               {"version 0x200", 4, 0x200}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes b = good;
    P16(b, c.offset, c.value);
    EXPECT_TRUE(Convert(b).empty());
  }
  Bytes short_file = good;
  short_file.resize(17);
  EXPECT_TRUE(Convert(short_file).empty());
  EXPECT_EQ(SetWinMetaFileBits(100, nullptr, nullptr, nullptr), nullptr);
  // mtSize is not checked and a missing EOF is fine; a zero-sized record ends the walk.
  Bytes wrong_size = good;
  P16(wrong_size, 6, 1000);
  EXPECT_FALSE(Convert(wrong_size).empty());
  Bytes no_eof = good;
  no_eof.resize(no_eof.size() - 6);
  EXPECT_FALSE(Convert(no_eof).empty());
}

// The bounds are inclusive device pixels and the frame is the same box in hundredths of a
// millimetre. A plain function pointer is enough for build because the lambdas capture nothing,
// and the WMF is made only when the test calls it.
struct BoundsCase {
  const char* name;
  Bytes (*build)();
  RECTL bounds, frame;
};

// The right and bottom edges of a box lose one unit, then edges are mapped and rounded to the
// nearest pixel; the frame is computed from those pixels and truncated towards zero. In the first
// row x = 10 gives 10 * 1024 / 100 = 102.4, so 102, the right edge 59 gives 604.16, so 604, and
// the frame's right is 604 * 27100 / 1024 = 15984.
const BoundsCase kBounds[] = {
    {"window 100 x 50, rectangle",
     [] { return WmfWriter().SetWindowOrg(0, 0).SetWindowExt(100, 50).Rectangle(10, 10, 60, 40).Finish(); },
     {102, 154, 604, 599}, {2699, 4070, 15984, 15832}},
    {"no window: device units", [] { return WmfWriter().Rectangle(10, 10, 60, 40).Finish(); },
     {10, 10, 59, 39}, {264, 264, 1561, 1030}},
    {"window origin and map mode, ellipse",
     [] {
       return WmfWriter().SetWindowOrg(-20, 30).SetWindowExt(2000, 1000).SetMapMode(MM_ANISOTROPIC)
           .Ellipse(0, 0, 100, 100).Finish();
     },
     {10, -23, 61, 53}, {264, -607, 1614, 1400}},
    {"lines ignore the pen width",
     [] {
       return WmfWriter().SetWindowExt(100, 100).CreatePenIndirect(PS_SOLID, 5, 0).SelectObject(0)
           .MoveTo(10, 10).LineTo(20, 20).Finish();
     },
     {102, 77, 205, 154}, {2699, 2035, 5425, 4070}},
    {"a single pixel, clipping ignored",
     [] {
       return WmfWriter().SetWindowExt(100, 100).IntersectClipRect(0, 0, 1, 1).SetPixel(3, 4, 0).Finish();
     },
     {31, 31, 31, 31}, {820, 819, 820, 819}},
    {"viewport and pattern blit",
     [] {
       // Half of each coordinate plus the viewport origin: left is 1 * 0.5 + 5 = 5.5, rounded up
       // to 6, and bottom is 41 * 0.5 + 6 = 26.5, rounded up to 27.
       return WmfWriter().SetWindowExt(100, 100).SetViewportOrg(5, 6).SetViewportExt(50, 50)
           .PatBlt(1, 2, 30, 40, PATCOPY).Finish();
     },
     {6, 7, 20, 27}, {158, 185, 529, 713}},
    {"stretched DIB",
     [] {
       DibDesc d;
       d.width = 2;
       d.height = 2;
       d.bit_count = 24;
       d.bits.assign(16, 0x80);
       return WmfWriter().SetWindowExt(100, 100)
           .StretchDib(0, 0, 20, 20, 0, 0, 2, 2, DIB_RGB_COLORS, SRCCOPY, qel::test::PackDib(d)).Finish();
     },
     {0, 0, 195, 146}, {0, 0, 5160, 3859}},
    {"negative extents",
     [] { return WmfWriter().SetWindowExt(-100, 100).SetViewportExt(50, -30).Rectangle(10, 10, 20, 20).Finish(); },
     {-9, -6, -5, -3}, {-238, -158, -132, -79}},
    // The recording DC scales extents as a DC does: truncating, an axis that comes out 0 becoming 1.
    {"scaled viewport truncates",
     [] {
       // Function 0x0412 scales the viewport extent, its words being y divisor, y factor, x
       // divisor, x factor. The extent 7 x 5 halves to 3 x 2, so the ellipse's right edge is 38 *
       // 3 / 40 = 2.85, pixel 3.
       return WmfWriter().SetMapMode(MM_ANISOTROPIC).SetWindowExt(40, 30).SetViewportExt(7, 5)
           .Record(0x0412, {2, 1, 2, 1}).Rectangle(2, 3, 30, 20).Ellipse(10, 10, 39, 29).Finish();
     },
     {0, 0, 3, 2}, {0, 0, 79, 52}},
    {"viewport scaled to nothing is one unit wide",
     [] {
       return WmfWriter().SetMapMode(MM_ANISOTROPIC).SetWindowExt(40, 30).SetViewportExt(7, 5)
           .Record(0x0412, {1, 1, 10000, 1}).Rectangle(2, 3, 30, 20).Ellipse(10, 10, 39, 29).Finish();
     },
     {0, 1, 1, 5}, {0, 26, 26, 132}},
    {"metric mode", [] { return WmfWriter().SetMapMode(MM_LOMETRIC).Rectangle(0, 0, 100, -100).Finish(); },
     {0, 0, 37, 38}, {0, 0, 979, 1004}},
    {"nothing drawn", [] { return WmfWriter().Finish(); }, {0, 0, -1, -1}, {0, 0, -26, -26}},
    // Arcs bound the drawn part: end points on the ellipse and the extremes the sweep passes.
    {"arc from 45 to 135 degrees",
     [] { return WmfWriter().Record(0x0817, {0, 0, 0, 100, 100, 100, 0, 0}).Finish(); },
     {14, 0, 85, 14}, {370, 0, 2249, 370}},
    {"pie from 45 to 135 degrees adds the centre",
     [] { return WmfWriter().Record(0x081A, {0, 0, 0, 100, 100, 100, 0, 0}).Finish(); },
     {14, 0, 85, 50}, {370, 0, 2249, 1321}},
};

TEST_F(WmfConvert, BoundsAndFrameMatchThePlatform) {
  for (const BoundsCase& c : kBounds) {
    SCOPED_TRACE(c.name);
    const std::vector<uint8_t> emf = Convert(c.build());
    ASSERT_GE(emf.size(), 108u);
    EXPECT_EQ(At(emf, 8), c.bounds.left);
    EXPECT_EQ(At(emf, 12), c.bounds.top);
    EXPECT_EQ(At(emf, 16), c.bounds.right);
    EXPECT_EQ(At(emf, 20), c.bounds.bottom);
    EXPECT_EQ(At(emf, 24), c.frame.left);
    EXPECT_EQ(At(emf, 28), c.frame.top);
    EXPECT_EQ(At(emf, 32), c.frame.right);
    EXPECT_EQ(At(emf, 36), c.frame.bottom);
  }
}

// A creation in the WMF only fills a slot; the EMF record follows at the first selection. Deleting
// slot 0 frees both the slot and EMF index 1, and the dashed pen takes both again.
TEST_F(WmfConvert, ObjectsAreWrittenWhenFirstSelectedAndDeletedAtTheEnd) {
  const Bytes wmf = WmfWriter()
                        .SetWindowExt(100, 100)
                        .CreatePenIndirect(PS_SOLID, 2, RGB(255, 0, 0))
                        .CreateBrushIndirect(BS_SOLID, RGB(0, 255, 0), 0)
                        .SelectObject(0)
                        .SelectObject(1)
                        .DeleteObject(0)
                        .CreatePenIndirect(PS_DASH, 1, 0)
                        .SelectObject(0)
                        .MoveTo(1, 2)
                        .LineTo(30, 40)
                        .Finish();
  const std::vector<uint8_t> emf = Convert(wmf);
  // The first three records set up the recording DC's mapping, the fourth is the WMF's own window
  // extent. The two object selections behind EMR_LINETO put stock objects back before the
  // remaining objects are deleted.
  const std::vector<uint32_t> want = {EMR_SETMAPMODE, EMR_SETVIEWPORTEXTEX, EMR_SETWINDOWEXTEX,
                                      EMR_SETWINDOWEXTEX, EMR_CREATEPEN, EMR_SELECTOBJECT,
                                      EMR_CREATEBRUSHINDIRECT, EMR_SELECTOBJECT, EMR_DELETEOBJECT,
                                      EMR_CREATEPEN, EMR_SELECTOBJECT, EMR_MOVETOEX, EMR_LINETO,
                                      EMR_SELECTOBJECT, EMR_SELECTOBJECT, EMR_SELECTPALETTE,
                                      EMR_EXTSELECTCLIPRGN, EMR_DELETEOBJECT, EMR_DELETEOBJECT, EMR_EOF};
  EXPECT_EQ(Types(emf), want);
  // The count is 16 bits wide, so the reserved upper half is masked off. It includes index 0,
  // which stands for the metafile itself; a third index in use would make it 4.
  EXPECT_EQ(At(emf, 56) & 0xFFFF, 3);  // nHandles: indexes 1 and 2 were used
}

// Neither the deleted first brush nor the second one leaves a record, since no selection made the
// conversion write them. Slot 5 is empty, and selecting it writes nothing either.
TEST_F(WmfConvert, UnselectedObjectsAreNeverWritten) {
  const Bytes wmf = WmfWriter()
                        .SetWindowExt(100, 100)
                        .CreateBrushIndirect(BS_SOLID, 0, 0)
                        .CreateBrushIndirect(BS_SOLID, 1, 0)
                        .DeleteObject(0)
                        .CreateBrushIndirect(BS_SOLID, 2, 0)  // takes the freed slot 0
                        .SelectObject(5)
                        .SelectObject(0)
                        .Finish();
  const std::vector<uint8_t> emf = Convert(wmf);
  const std::vector<uint32_t> want = {EMR_SETMAPMODE, EMR_SETVIEWPORTEXTEX, EMR_SETWINDOWEXTEX,
                                      EMR_SETWINDOWEXTEX, EMR_CREATEBRUSHINDIRECT, EMR_SELECTOBJECT,
                                      EMR_SELECTOBJECT, EMR_SELECTOBJECT, EMR_SELECTPALETTE,
                                      EMR_EXTSELECTCLIPRGN, EMR_DELETEOBJECT, EMR_EOF};
  ASSERT_EQ(Types(emf), want);
  // The brush written is the third one (colour 2), under EMF index 1.
  const size_t brush = 108 + 12 + 16 + 16 + 16;
  EXPECT_EQ(At(emf, brush + 8), 1);
  EXPECT_EQ(At(emf, brush + 16), 2);
}

// The corners are sorted first, then the larger edges lose one unit: (0, 0, 100, -100) becomes
// left 0, top -100, right 99, bottom -1.
TEST_F(WmfConvert, RectanglesAreStoredInclusive) {
  const std::vector<uint8_t> emf = Convert(WmfWriter().SetMapMode(MM_LOMETRIC).Rectangle(0, 0, 100, -100).Finish());
  const size_t rect = 108 + 12 + 16 + 16 + 12;
  ASSERT_EQ(At(emf, rect), EMR_RECTANGLE);
  EXPECT_EQ(At(emf, rect + 8), 0);
  EXPECT_EQ(At(emf, rect + 12), -100);
  EXPECT_EQ(At(emf, rect + 16), 99);
  EXPECT_EQ(At(emf, rect + 20), -1);
}

}  // namespace

namespace {

// The number of table entries written follows biClrUsed, not the depth: 4 bpp with 16 used gives
// 40 + 16 * 4 = 104, with 0 used only the bare 40-byte header. The bits are whole padded rows, so
// 11 pixels at 4 bpp take 8 bytes and 9 rows take 72.
TEST_F(WmfConvert, DibRecordsKeepOnlyBiClrUsedTableEntries) {
  struct Row {
    uint16_t bit_count;
    uint32_t colors_used;
    int32_t cb_bmi, cb_bits;  // as the platform writes them for an 11 x 9 DIB
  } rows[] = {{1, 0, 40, 36}, {1, 2, 48, 36}, {1, 16, 104, 36}, {4, 0, 40, 72}, {4, 16, 104, 72}, {24, 0, 40, 324}};
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << row.bit_count << " bpp, biClrUsed " << row.colors_used);
    DibDesc d;
    d.width = 11;
    d.height = 9;
    d.bit_count = row.bit_count;
    d.colors_used = row.colors_used;
    const uint32_t entries = row.bit_count <= 8 ? (row.colors_used ? row.colors_used : 1u << row.bit_count) : 0;
    for (uint32_t i = 0; i < entries; ++i) d.colors.push_back(0x102030u * i);
    d.bits.resize(qel::test::DibStride(11, row.bit_count) * 9);
    const std::vector<uint8_t> emf = Convert(
        WmfWriter().StretchDib(5, 5, 110, 80, 1, 1, 9, 7, DIB_RGB_COLORS, SRCCOPY, qel::test::PackDib(d)).Finish());
    const size_t rec = 108 + 12 + 16 + 16;
    ASSERT_EQ(At(emf, rec), EMR_STRETCHDIBITS);
    EXPECT_EQ(At(emf, rec + 52), row.cb_bmi);
    EXPECT_EQ(At(emf, rec + 60), row.cb_bits);
  }
}

}  // namespace

namespace {

// A WMF that carries an EMF in one "WMFC" comment, its checksum set so the WMF's words sum to zero.
Bytes WmfCarrying(const Bytes& emf, bool good_checksum) {
  qel::test::ByteSink c;
  for (uint8_t ch : {'W', 'M', 'F', 'C'}) c.U8(ch);
  c.U32(1);           // an EMF comment
  c.U32(0x00010000);  // version
  c.U16(0);           // checksum, patched below
  c.U32(0);           // flags
  c.U32(1);           // one chunk
  c.U32(static_cast<uint32_t>(emf.size()));
  c.U32(0);           // nothing remaining
  c.U32(static_cast<uint32_t>(emf.size()));
  c.Append(emf);
  Bytes wmf = WmfWriter().Escape(15, c.bytes()).Rectangle(1, 1, 3, 3).Finish();
  size_t at = 0;
  while (std::memcmp(&wmf[at], "WMFC", 4) != 0) ++at;
  uint16_t sum = 0;
  // The checksum field is still 0 here, so its final value is just the negated sum modulo 65536: a
  // sum of 0x1234 asks for 0xEDCC, while 0xEDCD leaves the total at 1.
  for (size_t i = 0; i + 1 < wmf.size(); i += 2) sum = static_cast<uint16_t>(sum + (wmf[i] | (wmf[i + 1] << 8)));
  const uint16_t checksum = static_cast<uint16_t>(0u - sum + (good_checksum ? 0 : 1));
  P16(wmf, at + 12, checksum);
  return wmf;
}

TEST_F(WmfConvert, AnEmbeddedEnhancedMetafileComesBackWhenItsChecksumHolds) {
  const Bytes emf = qel::test::EmfWriter(RECTL{0, 0, 30000, 22500}).Rectangle(0, 0, 5, 5).Finish();
  const std::vector<uint8_t> original = Convert(WmfCarrying(emf, true));
  ASSERT_EQ(original.size(), emf.size());
  EXPECT_EQ(std::memcmp(original.data(), emf.data(), emf.size()), 0);
  const std::vector<uint8_t> converted = Convert(WmfCarrying(emf, false));
  ASSERT_GE(converted.size(), 108u);
  EXPECT_EQ(At(converted, 32), 52);  // the frame of the converted records, not 30000
}

}  // namespace

namespace {

// With a positive size, the anisotropic picture sets the viewport, and its size becomes the frame:
// 2000 is 2000 * 1024 / 27100 = 75.6 pixels for 100 units, so the right edge 9 falls on pixel 7.
// MM_TEXT ignores the size, and the anisotropic row with negative sizes maps to the whole screen,
// 9 * 10.24 = 92.
TEST_F(WmfConvert, APictureDescriptionSizesTheScalableModes) {
  struct Row {
    LONG mm, x, y;
    RECTL bounds, frame;
  } rows[] = {
      {MM_ANISOTROPIC, 2000, 1000, {0, 0, 7, 3}, {0, 0, 2000, 1000}},
      {MM_ISOTROPIC, 2000, 1000, {0, 0, 2, 2}, {0, 0, 2000, 1000}},
      {MM_ANISOTROPIC, 1234, 567, {0, 0, 4, 2}, {0, 0, 1234, 567}},
      {MM_TEXT, 2000, 1000, {0, 0, 9, 9}, {0, 0, 238, 237}},
      {MM_ANISOTROPIC, -2000, -1000, {0, 0, 92, 69}, {0, 0, 2434, 1823}},
      {MM_ISOTROPIC, -2000, 1000, {0, 0, 69, 69}, {0, 0, 1826, 1823}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << "mode " << row.mm << " " << row.x << " x " << row.y);
    const Bytes wmf = WmfWriter().SetWindowExt(100, 100).Rectangle(0, 0, 10, 10).Finish();
    const METAFILEPICT picture{row.mm, row.x, row.y, nullptr};
    HENHMETAFILE emf = SetWinMetaFileBits(static_cast<UINT>(wmf.size()), wmf.data(), nullptr, &picture);
    ASSERT_NE(emf, nullptr);
    ENHMETAHEADER h{};
    GetEnhMetaFileHeader(emf, sizeof h, &h);
    EXPECT_EQ(h.rclBounds.right, row.bounds.right);
    EXPECT_EQ(h.rclBounds.bottom, row.bounds.bottom);
    EXPECT_EQ(h.rclFrame.right, row.frame.right);
    EXPECT_EQ(h.rclFrame.bottom, row.frame.bottom);
    DeleteEnhMetaFile(emf);
  }
}

}  // namespace
