// Checks the test record writers and image output that other tests build their inputs with: a wrong
// size or offset here would make every metafile test lie. Reads results back byte by byte.
#include <gtest/gtest.h>

#include <cstring>

#include "tests/support/emf_writer.h"
#include "tests/support/guarded_buffer.h"
#include "tests/support/image_file.h"

namespace qel::test {
namespace {

// Builds metafiles, packed DIBs and PNGs in memory and checks them by reading fields at literal
// byte offsets, so an expectation rests on the file layout and not on the writer's own structures.
// The small readers assemble integers from single bytes, little-endian for metafiles and
// big-endian for PNG, and go through at(), which throws on a read past the end. A record's
// position comes from NextRecordOffset, taken before the record is written, or from walking the
// finished bytes by their size fields. The last tests exercise the image helpers and the guarded
// buffer.
uint32_t U32At(const Bytes& b, size_t at) {
  return static_cast<uint32_t>(b.at(at)) | static_cast<uint32_t>(b.at(at + 1)) << 8 |
         static_cast<uint32_t>(b.at(at + 2)) << 16 | static_cast<uint32_t>(b.at(at + 3)) << 24;
}
// Both bytes are promoted to int before the shift, so the result is narrowed back: FE FF reads as
// 0xFFFE.
uint16_t U16At(const Bytes& b, size_t at) {
  return static_cast<uint16_t>(b.at(at) | b.at(at + 1) << 8);
}
// PNG stores integers with the high byte first: 00 00 00 02 is 2 here, where U32At would give
// 0x02000000.
uint32_t Be32At(const Bytes& b, size_t at) {
  return static_cast<uint32_t>(b.at(at)) << 24 | static_cast<uint32_t>(b.at(at + 1)) << 16 |
         static_cast<uint32_t>(b.at(at + 2)) << 8 | static_cast<uint32_t>(b.at(at + 3));
}

// The two lists run in parallel: types[i] belongs to the record at offsets[i]. After a bad size
// they still hold the records before it, so check sizes_ok before relying on them.
struct Walk {
  std::vector<uint32_t> types;
  std::vector<size_t> offsets;
  bool sizes_ok = true;  // every size a multiple of 4 and inside the file
};

// Hops from record to record by the size stored four bytes into each one, never consulting the
// counts in the file header. That lets it check those counts independently.
Walk WalkRecords(const Bytes& b) {
  Walk w;
  size_t at = 0;
  while (at + 8 <= b.size()) {
    const uint32_t size = U32At(b, at + 4);
    // The lower bound also catches a size of 0, which would keep the loop at the same offset
    // forever.
    if (size < 8 || size % 4 != 0 || at + size > b.size()) {
      w.sizes_ok = false;
      break;
    }
    w.types.push_back(U32At(b, at));
    w.offsets.push_back(at);
    at += size;
  }
  // A tail of 1 to 7 bytes ends the loop without a break, so it is caught here.
  if (at != b.size()) w.sizes_ok = false;
  return w;
}

// Object index 3 is used with nothing at 1 or 2, which tells the highest index apart from the
// number of objects. The five-byte payload needs padding: 8 + 5 = 13 becomes 16.
EmfWriter Sample() {
  EmfWriter w(RECTL{0, 0, 1000, 800});
  w.CreatePen(3, PS_SOLID, 1, RGB(1, 2, 3)).Select(3).Rectangle(1, 2, 30, 40);
  const uint8_t odd[] = {1, 2, 3, 4, 5};
  w.RecordBytes(200, odd);
  return w;
}

TEST(EmfWriter, FinishFixesCountsAndEndsWithEof) {
  const Bytes b = Sample().Finish();
  const Walk w = WalkRecords(b);
  // Fatal, because the checks below take the last record's offset from the walk.
  ASSERT_TRUE(w.sizes_ok);
  EXPECT_EQ(U32At(b, 48), b.size());                    // nBytes
  EXPECT_EQ(U32At(b, 52), w.types.size());              // nRecords counts header and EOF
  // Slot 0 is reserved for the metafile itself, so index 3 needs four slots.
  EXPECT_EQ(U16At(b, 56), 4);                           // nHandles = highest index + 1
  EXPECT_EQ(U32At(b, 40), 0x464D4520u);                 // signature
  ASSERT_FALSE(w.types.empty());
  EXPECT_EQ(w.types.front(), 1u);
  EXPECT_EQ(w.types.back(), 14u);
  // The EOF record repeats its own size in its last four bytes: with 20 bytes in all, that field
  // sits at offset 16.
  EXPECT_EQ(U32At(b, w.offsets.back() + 16), 20u);      // nSizeLast
}

TEST(EmfWriter, HeaderSizesAndDeviceFields) {
  struct Case {
    EmfWriter::HeaderSize size;
    uint32_t bytes;
  };
  for (const Case& c : {Case{EmfWriter::HeaderSize::k88, 88}, Case{EmfWriter::HeaderSize::k100, 100},
                        Case{EmfWriter::HeaderSize::k108, 108}}) {
    SCOPED_TRACE(c.bytes);
    EmfWriter w(RECTL{0, 0, 10, 10}, RECTL{0, 0, 1, 1}, SIZEL{640, 480}, SIZEL{200, 150});
    w.SetHeaderSize(c.size);
    const Bytes b = w.Finish();
    EXPECT_EQ(U32At(b, 4), c.bytes);
    // Device pixels occupy offsets 72 and 76 and millimetres 80 and 84, so this and the next check
    // read the width of one pair and the height of the other.
    EXPECT_EQ(U32At(b, 72), 640u);
    EXPECT_EQ(U32At(b, 84), 150u);
    EXPECT_EQ(U32At(b, c.bytes), 14u);  // EOF right after the header
    if (c.bytes == 108) {
      // The micrometre size exists only in the longest header: 200 mm times 1000.
      EXPECT_EQ(U32At(b, 100), 200000u);  // micrometres
    }
  }
}

TEST(EmfWriter, KnobsOverrideAfterFixups) {
  EmfWriter w = Sample();
  // The overrides contradict the real content on purpose. They must survive Finish, which
  // otherwise fills in these fields itself.
  w.OverrideRecordCount(99).OverrideByteCount(7).OverrideHandleCount(1).OmitEof();
  w.PatchU32(8, 0xDEADBEEF);
  const Bytes b = w.Finish();
  EXPECT_EQ(U32At(b, 52), 99u);
  EXPECT_EQ(U32At(b, 48), 7u);
  EXPECT_EQ(U16At(b, 56), 1);
  EXPECT_EQ(U32At(b, 8), 0xDEADBEEFu);
  // The walk still succeeds although the header now claims 7 bytes, since it follows the record
  // sizes alone.
  const Walk walk = WalkRecords(b);
  ASSERT_TRUE(walk.sizes_ok);
  EXPECT_NE(walk.types.back(), 14u);
}

TEST(EmfWriter, RecordBytesPadsToFourAndStockSelectsCarryTheFlag) {
  EmfWriter w(RECTL{0, 0, 1, 1});
  const size_t at = w.NextRecordOffset();
  const uint8_t payload[] = {9, 8, 7};
  w.RecordBytes(70, payload).SelectStock(NULL_BRUSH);
  const Bytes b = w.Finish();
  // Eight bytes of type and size plus three of payload make 11, padded to 12. The byte at offset
  // 11 is the zero filler, and the stock selection starts at 12.
  EXPECT_EQ(U32At(b, at + 4), 12u);
  EXPECT_EQ(b[at + 8], 9);
  EXPECT_EQ(b[at + 11], 0);
  EXPECT_EQ(U32At(b, at + 12 + 8), 0x80000000u | NULL_BRUSH);
  // The single slot counted is the reserved slot 0.
  EXPECT_EQ(U16At(b, 56), 1);  // stock objects take no slot
}

TEST(EmfWriter, Poly16TruncatesToSixteenBits) {
  EmfWriter w(RECTL{0, 0, 1, 1});
  const size_t at = w.NextRecordOffset();
  const POINTL pts[] = {{70000, -2}, {3, 4}};
  w.Polygon16(pts);
  const Bytes b = w.Finish();
  EXPECT_EQ(U32At(b, at), 86u);
  EXPECT_EQ(U32At(b, at + 24), 2u);
  // 70000 is 0x11170, so 0x1170 remains. The point array starts at 28, after type, size, 16 bytes
  // of bounds and the count.
  EXPECT_EQ(U16At(b, at + 28), static_cast<uint16_t>(70000 & 0xFFFF));
  EXPECT_EQ(U16At(b, at + 30), 0xFFFE);
  EXPECT_EQ(U32At(b, at + 4), 36u);  // 28 fixed + 8 point bytes
}

TEST(EmfWriter, DibRecordsPointAtTheirHeaderAndBits) {
  DibDesc d;
  d.width = 3;
  d.height = 2;
  d.bit_count = 8;
  d.colors = {0x112233, 0x445566};
  // Three 8-bit pixels round up to a 4-byte row, and two rows make 8 bytes. The info block is 40
  // header bytes plus two 4-byte colours, hence 48.
  d.bits.assign(8, 0x5A);
  const PackedDibParts dib = PackDib(d);
  ASSERT_EQ(dib.info.size(), 48u);
  // off_bmi_field locates four consecutive fields: header offset, header size, bits offset, bits
  // size. fixed is the record length before the DIB, so the header must begin exactly there.
  struct Case {
    const char* name;
    uint32_t off_bmi_field, fixed;
    std::function<void(EmfWriter&)> write;
  };
  const Case cases[] = {
      {"StretchDIBits", 48, 80, [&](EmfWriter& w) { w.StretchDIBits(0, 0, 3, 2, 0, 0, 3, 2, dib, 0, SRCCOPY); }},
      {"SetDIBitsToDevice", 48, 76, [&](EmfWriter& w) { w.SetDIBitsToDevice(0, 0, 0, 0, 3, 2, 0, 2, dib, 0); }},
      {"BitBlt", 84, 100, [&](EmfWriter& w) { w.BitBlt(0, 0, 3, 2, SRCCOPY, 0, 0, &dib); }},
      {"StretchBlt", 84, 108, [&](EmfWriter& w) { w.StretchBlt(0, 0, 3, 2, SRCCOPY, 0, 0, 3, 2, &dib); }},
      {"CreateDIBPatternBrushPt", 16, 32, [&](EmfWriter& w) { w.CreateDibPatternBrush(1, 0, dib); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EmfWriter w(RECTL{0, 0, 1, 1});
    const size_t at = w.NextRecordOffset();
    c.write(w);
    const Bytes b = w.Finish();
    // These offsets count from the start of the record, so at is added again when the data itself
    // is read.
    const uint32_t off_bmi = U32At(b, at + c.off_bmi_field);
    const uint32_t cb_bmi = U32At(b, at + c.off_bmi_field + 4);
    const uint32_t off_bits = U32At(b, at + c.off_bmi_field + 8);
    const uint32_t cb_bits = U32At(b, at + c.off_bmi_field + 12);
    EXPECT_EQ(off_bmi, c.fixed);
    EXPECT_EQ(cb_bmi, 48u);
    EXPECT_EQ(off_bits, c.fixed + 48);
    EXPECT_EQ(cb_bits, 8u);
    EXPECT_EQ(U32At(b, at + off_bmi), 40u);
    EXPECT_EQ(U32At(b, at + off_bmi + 40), 0x112233u);
    EXPECT_EQ(b[at + off_bits], 0x5A);
    // The total is fixed + 48 + 8, so the StretchDIBits record is 80 + 56 = 136 bytes.
    EXPECT_EQ(U32At(b, at + 4), c.fixed + 56);
  }
}

TEST(EmfWriter, TextRecordsPlaceStringAndSpacingWhereTheirOffsetsSay) {
  EmfWriter w(RECTL{0, 0, 1, 1});
  const size_t font_at = w.NextRecordOffset();
  EmfWriter::Font f;
  f.height = -12;
  f.face = "Arial";
  w.ExtCreateFontIndirectW(2, f);
  const size_t text_at = w.NextRecordOffset();
  const int32_t dx[] = {5, 6, 7};
  w.ExtTextOutW(3, 4, 0, RECTL{0, 0, 9, 9}, "abc", dx);
  const Bytes b = w.Finish();
  EXPECT_EQ(U32At(b, font_at + 4), 104u);  // type, size, ihFont and a 92-byte LOGFONTW
  EXPECT_EQ(U32At(b, font_at + 12), static_cast<uint32_t>(-12));
  EXPECT_EQ(U16At(b, font_at + 40), 'A');   // lfFaceName follows the 28 fixed bytes
  // The text fields start at offset 36 with the reference point, which puts the character count at
  // 44, the string offset at 48 and the spacing offset at 72.
  const uint32_t n = U32At(b, text_at + 44);
  const uint32_t off_string = U32At(b, text_at + 48);
  const uint32_t off_dx = U32At(b, text_at + 72);
  EXPECT_EQ(n, 3u);
  EXPECT_EQ(U16At(b, text_at + off_string + 2), 'b');
  EXPECT_EQ(off_dx, off_string + 8);         // 6 string bytes padded to 8
  EXPECT_EQ(U32At(b, text_at + off_dx + 8), 7u);
  // Three 4-byte spacings end the record, with nothing after them.
  EXPECT_EQ(U32At(b, text_at + 4), off_dx + 12);
  EXPECT_EQ(U16At(b, 56), 3);
}

TEST(PackDib, BitfieldsMasksPrecedeTheTableAndPalColorsAreWords) {
  DibDesc d;
  d.width = 1;
  d.height = 1;
  d.bit_count = 16;
  d.compression = BI_BITFIELDS;
  d.masks[0] = 0xF800;
  d.masks[1] = 0x07E0;
  d.masks[2] = 0x001F;
  const PackedDibParts bf = PackDib(d);
  // Three 4-byte masks follow the 40-byte header, at offsets 40, 44 and 48.
  ASSERT_EQ(bf.info.size(), 52u);
  EXPECT_EQ(U32At(bf.info, 40), 0xF800u);
  EXPECT_EQ(U32At(bf.info, 48), 0x001Fu);

  DibDesc p;
  p.width = 1;
  p.height = 1;
  p.bit_count = 4;
  p.pal_colors = true;
  p.colors = {3, 19, 7};
  const PackedDibParts pal = PackDib(p);
  // 40 + 3 x 2 = 46 bytes, rounded up to 48. The second index is the word at 42.
  ASSERT_EQ(pal.info.size(), 48u);  // 3 words, padded to 4
  EXPECT_EQ(U16At(pal.info, 42), 19);
  EXPECT_EQ(DibStride(13, 1), 4u);
  // 11 x 24 = 264 bits are 33 bytes, rounded up to 36.
  EXPECT_EQ(DibStride(11, 24), 36u);
}

TEST(WmfWriter, HeaderCountsAndPlaceableChecksum) {
  WmfWriter w;
  w.CreatePenIndirect(PS_SOLID, 1, 0).CreateBrushIndirect(BS_SOLID, 0, 0).Rectangle(1, 2, 3, 4);
  const Bytes plain = w.Finish();
  EXPECT_EQ(U16At(plain, 0), 1);
  EXPECT_EQ(U16At(plain, 2), 9);
  EXPECT_EQ(U32At(plain, 6) * 2, plain.size());  // mtSize in words
  EXPECT_EQ(U16At(plain, 10), 2);                // objects created
  // Size (4 bytes), function (2) and a 10-byte pen make 16 bytes. Sizes in a WMF count 16-bit
  // words.
  EXPECT_EQ(U32At(plain, 12), 8u);               // the pen record is the largest (8 words)
  EXPECT_EQ(U32At(plain, plain.size() - 6), 3u);
  EXPECT_EQ(U16At(plain, plain.size() - 2), 0);
  // Rectangle stores bottom, right, top, left.
  const size_t rect_at = plain.size() - 6 - 14;
  // The function number follows the 4-byte record size, and parameters start at offset 6. The
  // 14-byte rectangle record lies right before the 6-byte end record.
  EXPECT_EQ(U16At(plain, rect_at + 4), 0x041B);
  EXPECT_EQ(U16At(plain, rect_at + 6), 4);
  EXPECT_EQ(U16At(plain, rect_at + 12), 1);

  WmfWriter::Placeable p;
  p.right = 400;
  p.bottom = 300;
  // Finish runs a second time on the same writer. The memcmp below requires an identical body, so
  // the first call must leave nothing behind.
  const Bytes placed = w.Finish(p);
  ASSERT_EQ(placed.size(), plain.size() + 22);
  uint16_t sum = 0;
  // The checksum is the XOR of the first ten words and is stored as the eleventh, at offset 20.
  for (size_t i = 0; i < 20; i += 2) sum = static_cast<uint16_t>(sum ^ U16At(placed, i));
  EXPECT_EQ(U16At(placed, 20), sum);
  EXPECT_EQ(U32At(placed, 0), 0x9AC6CDD7u);
  EXPECT_EQ(0, std::memcmp(placed.data() + 22, plain.data(), plain.size()));
}

TEST(ImageFile, PngChunksCarryValidCrcsAndTheRawRows) {
  RgbImage img{2, 2, {0xFF102030, 0xFF405060, 0xFF708090, 0xFFA0B0C0}};
  const std::vector<uint8_t> png = EncodePng(img);
  ASSERT_GT(png.size(), 8u);
  EXPECT_EQ(png[1], 'P');
  EXPECT_EQ(Be32At(png, 16), 2u);  // IHDR width
  size_t at = 8;
  bool saw_idat = false;
  while (at + 12 <= png.size()) {
    const uint32_t len = Be32At(png, at);
    // Fatal, because the CRC loop indexes png without a bounds check.
    ASSERT_LE(at + 12 + len, png.size());
    // CRC over type and data, recomputed bit by bit.
    uint32_t crc = 0xFFFFFFFFu;
    for (size_t i = at + 4; i < at + 8 + len; ++i) {
      crc ^= png[i];
      for (int k = 0; k < 8; ++k) crc = (crc & 1) ? 0xEDB88320u ^ (crc >> 1) : crc >> 1;
    }
    EXPECT_EQ(~crc, Be32At(png, at + 8 + len));
    if (std::memcmp(&png[at + 4], "IDAT", 4) == 0) {
      saw_idat = true;
      // zlib header, one stored block of 2 rows x (filter byte + 6 bytes).
      EXPECT_EQ(png[at + 8 + 2], 1);
      EXPECT_EQ(png[at + 8 + 3], 14);
      // Two bytes of zlib header and five of block header come before the first row, so its filter
      // byte is at 7.
      EXPECT_EQ(png[at + 8 + 7], 0);     // filter of row 0
      EXPECT_EQ(png[at + 8 + 8], 0x10);  // R of pixel 0
      // Seven bytes further starts row 1, and six more reach the blue of its last pixel.
      EXPECT_EQ(png[at + 8 + 7 + 7 + 6], 0xC0);
    }
    at += 12 + len;
  }
  EXPECT_TRUE(saw_idat);
  EXPECT_EQ(at, png.size());
  // A 3 x 3 image without pixels must be refused, not read past its end.
  EXPECT_TRUE(EncodePng(RgbImage{3, 3, {}}).empty());
}

TEST(ImageFile, DiffMarksOnlyDifferingPixels) {
  RgbImage a{2, 1, {0xFF000000, 0xFFFFFFFF}};
  // The second pixel differs by one in blue alone, so the smallest difference must already turn
  // red.
  RgbImage b{2, 1, {0xFF000000, 0xFFFFFFFE}};
  const RgbImage d = DiffImage(a, b);
  EXPECT_NE(d.argb[0], 0xFFFF0000u);
  EXPECT_EQ(d.argb[1], 0xFFFF0000u);
  EXPECT_EQ(Magnify(a, 3).argb.size(), 18u);
}

TEST(GuardedBuffer, EndsAtAPageBoundary) {
  GuardedBuffer buf(1000);
  ASSERT_TRUE(buf.ok());
  std::memset(buf.data(), 0x7E, buf.size());
  // 1000 bytes do not fill a page, so this holds only if the data is pushed against the end of its
  // last page.
  EXPECT_EQ(reinterpret_cast<uintptr_t>(buf.data() + buf.size()) % 4096, 0u);
}

#if !defined(_WIN32)
TEST(GuardedBufferDeathTest, WritePastTheEndFaults) {
  GuardedBuffer buf(100);
  ASSERT_TRUE(buf.ok());
  // volatile keeps the compiler from dropping a store whose value is never read.
  volatile uint8_t* end = buf.data() + buf.size();
  EXPECT_DEATH(*end = 1, "");
}
#endif

}  // namespace
}  // namespace qel::test
