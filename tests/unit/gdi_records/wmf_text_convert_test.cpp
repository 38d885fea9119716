// WMF text through SetWinMetaFileBits, against what the platform's conversion wrote for the same
// records (measured under Wine with the hermetic fonts): one EXTTEXTOUTW per text record, widths
// from the font in logical units, bounds in logical units, the string in UTF-16.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "qel_gdi_api.h"
#include "qel_gdi_host.h"
#include "tests/support/emf_writer.h"

namespace {

using qel::test::Bytes;
using qel::test::WmfWriter;

// Builds record parameters as little-endian 16-bit words. The methods return the object itself so
// that a whole record can be chained in one expression.
struct Words {
  std::vector<uint8_t> b;
  // Keeps only the low 16 bits, so a negative value goes out in two's complement: -12 becomes the
  // bytes F4 FF.
  Words& U16(int v) {
    b.push_back(static_cast<uint8_t>(v));
    b.push_back(static_cast<uint8_t>(v >> 8));
    return *this;
  }
  // The padding looks at the whole buffer, not at the string. It rounds the string up to a word
  // because everything written before it is already an even number of bytes.
  Words& Text(const std::string& s) {
    b.insert(b.end(), s.begin(), s.end());
    if (b.size() % 2 != 0) b.push_back(0);
    return *this;
  }
};

// Creates the font and selects it by index 0, so it must be the first object created in the file.
// The charset is the fourth of the eight single bytes that follow the five words. The face and its
// terminator are not padded here; "Arial" gives 24 bytes and "Times New Roman" 34, both even.
void Font(WmfWriter& w, int height, uint8_t charset = 1, const char* face = "Arial", int width = 0) {
  Words p;
  p.U16(height).U16(width).U16(0).U16(0).U16(400);
  for (uint8_t v : {0, 0, 0, static_cast<int>(charset), 0, 0, 3, 0}) p.b.push_back(v);
  p.b.insert(p.b.end(), face, face + std::strlen(face));
  p.b.push_back(0);
  w.RecordBytes(0x02FB, p.b);
  w.SelectObject(0);
}

// The coordinates come after the string, y before x. The count is the unpadded length, so an odd
// string has one more byte in the record than its count says.
void TextOut(WmfWriter& w, int x, int y, const std::string& s) {
  w.RecordBytes(0x0521, Words().U16(static_cast<int>(s.size())).Text(s).U16(y).U16(x).b);
}

// Here the position and count come before the string. The rectangle is written only with
// ETO_OPAQUE or ETO_CLIPPED, and r is ignored otherwise. The dx words go last and are not checked
// against the string's length, which lets a test write too few or too many.
void ExtTextOut(WmfWriter& w, int x, int y, int options, RECT r, const std::string& s, std::vector<int> dx) {
  Words p;
  p.U16(y).U16(x).U16(static_cast<int>(s.size())).U16(options);
  if (options & (ETO_OPAQUE | ETO_CLIPPED)) p.U16(r.left).U16(r.top).U16(r.right).U16(r.bottom);
  p.Text(s);
  for (int d : dx) p.U16(d);
  w.RecordBytes(0x0A32, p.b);
}

// The first EXTTEXTOUTW of a converted file, decoded.
struct TextRecord {
  // Stays false both when the conversion returns no metafile and when the metafile holds no
  // EXTTEXTOUTW, so tests assert it before they read the other fields.
  bool found = false;
  int32_t bounds[4] = {};
  uint32_t mode = 0, count = 0, options = 0, off_string = 0, off_dx = 0, size = 0;
  int32_t x = 0, y = 0;
  std::u16string text;
  std::vector<int32_t> dx;
  int32_t header_bounds[4] = {};
};

class WmfTextConvert : public ::testing::Test {
 protected:
  void SetUp() override {
    // Sets the screen metrics before a DC is asked for. TearDown resets them, and it runs even
    // when the test is skipped below.
    qel::gdi::SetScreenMetrics(qel::gdi::ScreenMetrics{});
    // Widths and bounds come from the font's metrics; without any font there is nothing to compare.
    HDC dc = GetDC(nullptr);
    TEXTMETRICW tm{};
    const bool have_fonts = GetTextMetricsW(dc, &tm) != FALSE && tm.tmHeight > 0;
    ReleaseDC(nullptr, dc);
    if (!have_fonts) GTEST_SKIP() << "no font can be realised on this machine";
  }
  void TearDown() override { qel::gdi::ResetScreenMetrics(); }

  // Copies the bytes because a record field in a byte vector cannot be read through an int32_t
  // pointer without breaking aliasing rules. The caller must make sure that four bytes exist at
  // the offset.
  static int32_t I32(const std::vector<uint8_t>& b, size_t at) {
    int32_t v = 0;
    std::memcpy(&v, &b[at], 4);
    return v;
  }
  static TextRecord Convert(WmfWriter& w) {
    const Bytes wmf = w.OverrideObjectCount(2).Finish();
    TextRecord t;
    HENHMETAFILE emf = SetWinMetaFileBits(static_cast<UINT>(wmf.size()), wmf.data(), nullptr, nullptr);
    if (emf == nullptr) return t;
    // The first call, with no buffer, only returns the size. The second fills the vector, after
    // which the handle can be deleted.
    std::vector<uint8_t> b(GetEnhMetaFileBits(emf, 0, nullptr));
    GetEnhMetaFileBits(emf, static_cast<UINT>(b.size()), b.data());
    DeleteEnhMetaFile(emf);
    for (int i = 0; i < 4; ++i) t.header_bounds[i] = I32(b, 8 + 4 * i);
    // Each record starts with its type and its size in bytes, and the size leads to the next
    // record. The continue below still takes this step.
    for (size_t off = 0; off + 8 <= b.size(); off += static_cast<uint32_t>(I32(b, off + 4))) {
      // A size below 8 cannot cover the type and size fields themselves, and a size of zero would
      // keep the loop on the same record for ever.
      if (I32(b, off + 4) < 8) break;
      if (I32(b, off) != EMR_EXTTEXTOUTW) continue;
      t.found = true;
      t.size = static_cast<uint32_t>(I32(b, off + 4));
      for (int i = 0; i < 4; ++i) t.bounds[i] = I32(b, off + 8 + 4 * i);
      t.mode = static_cast<uint32_t>(I32(b, off + 24));
      t.x = I32(b, off + 36);
      t.y = I32(b, off + 40);
      t.count = static_cast<uint32_t>(I32(b, off + 44));
      t.off_string = static_cast<uint32_t>(I32(b, off + 48));
      t.options = static_cast<uint32_t>(I32(b, off + 52));
      t.off_dx = static_cast<uint32_t>(I32(b, off + 72));
      // Both offsets count from the start of the record, not of the file. The string has one
      // 16-bit unit per character, low byte first, and the widths one 32-bit value per character.
      // With a count of zero neither offset is followed.
      for (uint32_t i = 0; i < t.count; ++i) {
        t.text.push_back(static_cast<char16_t>(b[off + t.off_string + 2 * i] | (b[off + t.off_string + 2 * i + 1] << 8)));
        t.dx.push_back(I32(b, off + t.off_dx + 4 * i));
      }
      break;
    }
    return t;
  }
};

// The edges are left, top, right, bottom, and want must hold all four because w is indexed without
// a check. EXPECT rather than ASSERT lets one run report each wrong edge.
void ExpectRect(const int32_t (&got)[4], std::initializer_list<int32_t> want) {
  const std::vector<int32_t> w(want);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(got[i], w[i]) << "edge " << i;
}

TEST_F(WmfTextConvert, TextOutBecomesExtTextOutWWithFontWidthsAndBounds) {
  WmfWriter w;
  Font(w, -12);
  TextOut(w, 10, 20, "Hello");
  const TextRecord t = Convert(w);
  ASSERT_TRUE(t.found);
  EXPECT_EQ(t.mode, static_cast<uint32_t>(GM_COMPATIBLE));
  EXPECT_EQ(t.x, 10);
  EXPECT_EQ(t.y, 20);
  EXPECT_EQ(t.text, u"Hello");
  // The fixed part of the record is 76 bytes and the string follows it. Five characters take 10
  // bytes, ending at 86, and the widths start at the next multiple of four, 88.
  EXPECT_EQ(t.off_string, 76u);
  EXPECT_EQ(t.off_dx, 88u);
  EXPECT_EQ(t.dx, (std::vector<int32_t>{9, 7, 3, 3, 7}));
  // The widths add up to 29, and the right edge lies one unit past them: 10 + 29 + 1 = 40.
  ExpectRect(t.bounds, {10, 20, 40, 35});
  ExpectRect(t.header_bounds, {10, 20, 40, 35});
}

TEST_F(WmfTextConvert, BoundsFollowTheAlignment) {
  struct Case {
    const char* name;
    uint16_t align;
    // An initializer_list does not own its values. They live as long as the cases array, so a Case
    // must not be kept beyond it.
    std::initializer_list<int32_t> bounds;
  } cases[] = {
      {"left top", TA_LEFT | TA_TOP, {100, 100, 130, 115}},
      {"center top", TA_CENTER | TA_TOP, {85, 100, 115, 115}},
      {"right top", TA_RIGHT | TA_TOP, {70, 100, 100, 115}},
      {"left baseline", TA_LEFT | TA_BASELINE, {100, 85, 130, 104}},
      {"center baseline", TA_CENTER | TA_BASELINE, {85, 85, 115, 104}},
      {"right bottom", TA_RIGHT | TA_BOTTOM, {70, 85, 100, 100}},
      {"updatecp uses the given point", TA_UPDATECP, {100, 100, 130, 115}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WmfWriter w;
    Font(w, -12);
    // The alignment has to be set before the text record that uses it. For TA_UPDATECP no current
    // position is recorded, so bounds at 100,100 show that the record's own point was used.
    w.Record(0x012E, {c.align});
    TextOut(w, 100, 100, "Hello");
    const TextRecord t = Convert(w);
    ASSERT_TRUE(t.found);
    ExpectRect(t.bounds, c.bounds);
  }
}

// One device unit is ten logical units here. The widths add up to 290, so the right edge is 100 +
// 290 + 1 = 391. The record's bounds stay logical while the header's are in device units, where
// 391 and 341 become 39 and 34.
TEST_F(WmfTextConvert, AMappedPageWritesLogicalWidthsAndBounds) {
  WmfWriter w;
  w.SetMapMode(MM_ANISOTROPIC).SetWindowExt(1000, 1000).SetViewportExt(100, 100);
  Font(w, -120);
  TextOut(w, 100, 200, "Hello");
  const TextRecord t = Convert(w);
  ASSERT_TRUE(t.found);
  EXPECT_EQ(t.dx, (std::vector<int32_t>{90, 70, 30, 30, 70}));
  ExpectRect(t.bounds, {100, 200, 391, 341});
  ExpectRect(t.header_bounds, {10, 20, 39, 34});
}

TEST_F(WmfTextConvert, AFontWidthOnAWindowOnlyPageWidensTheText) {
  WmfWriter w;
  w.SetWindowOrg(0, 0).SetWindowExt(169, 75);
  Font(w, -33, 1, "Arial", 15);
  w.Record(0x012E, {TA_BASELINE});
  TextOut(w, 27, 48, "100 deg");
  const TextRecord t = Convert(w);
  ASSERT_TRUE(t.found);
  ASSERT_FALSE(t.dx.empty());
  EXPECT_EQ(t.dx[0], 24);
  ExpectRect(t.bounds, {27, 10, 184, 56});
  // With no viewport extent set, the expected values fit a scale of 1024/169 across and 768/75
  // down: 27 becomes 164, 184 becomes 1115, 10 becomes 102 and 56 becomes 573.
  ExpectRect(t.header_bounds, {164, 102, 1115, 573});
}

// The recording DC keeps its transform in single precision: the font's height in logical units, and
// with it a baseline text's top and bottom, come from the float scale (measured: at 768/704 the
// exact scale gives 424 and 83, the platform 423 and 82).
TEST_F(WmfTextConvert, BaselineBoundsFollowTheSinglePrecisionScale) {
  // The baseline is at 512. In the first case the top is 512 - 423 - 1 = 88 and the bottom 512 +
  // 82 + 1 = 595; the exact scale would give 87 and 596.
  struct Case {
    int window_y, height;
    std::initializer_list<int32_t> bounds;
  } cases[] = {
      {704, -384, {100, 88, 715, 595}},
      {1344, -666, {100, -226, 659, 656}},
      {3000, -300, {100, 183, 213, 575}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.window_y);
    WmfWriter w;
    w.SetMapMode(MM_ANISOTROPIC).SetWindowExt(3008, c.window_y);
    Font(w, c.height, 1, "Times New Roman");
    w.Record(0x012E, {TA_BASELINE});
    TextOut(w, 100, 512, "x");
    const TextRecord t = Convert(w);
    ASSERT_TRUE(t.found);
    ExpectRect(t.bounds, c.bounds);
  }
}

// A Dx array is read only when it ends the record exactly; with fewer or more words (ETO_PDY pairs
// among them) the font's own widths are written.
TEST_F(WmfTextConvert, RecordWidthsCountOnlyWhenTheyFillTheRecord) {
  struct Case {
    const char* name;
    int options;
    std::vector<int> dx;
    std::vector<int32_t> written;
  } cases[] = {
      {"none", 0, {}, {10, 6}},
      {"one short", 0, {100}, {10, 6}},
      {"one per byte", 0, {100, 101}, {100, 101}},
      {"one over", 0, {100, 101, 102}, {10, 6}},
      {"ETO_PDY pairs", ETO_PDY, {100, 101, 102, 103}, {10, 6}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WmfWriter w;
    Font(w, -20, 1, "Times New Roman");
    // "hi" has an even length, so no padding byte comes between the string and the widths, and two
    // words fill the record exactly.
    ExtTextOut(w, 10, 20, c.options, RECT{}, "hi", c.dx);
    const TextRecord t = Convert(w);
    ASSERT_TRUE(t.found);
    // The option bits are carried over even when the widths are not: the ETO_PDY case keeps its
    // flag and still gets the font's widths.
    EXPECT_EQ(t.options, static_cast<uint32_t>(c.options));
    EXPECT_EQ(t.dx, c.written);
  }
}

// An empty string has no height, but below a baseline the font's descent still counts.
TEST_F(WmfTextConvert, AnEmptyStringKeepsTheDescentBelowABaseline) {
  struct Case {
    uint16_t align;
    std::initializer_list<int32_t> bounds;
  } cases[] = {
      {TA_TOP, {529, 440, 530, 441}},
      {TA_BASELINE, {529, 439, 530, 450}},
      {TA_BOTTOM, {529, 439, 530, 440}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.align);
    WmfWriter w;
    Font(w, -43);
    w.Record(0x012E, {c.align});
    TextOut(w, 529, 440, "");
    const TextRecord t = Convert(w);
    ASSERT_TRUE(t.found);
    EXPECT_EQ(t.count, 0u);
    ExpectRect(t.bounds, c.bounds);
  }
}

// Character extra is added to each width and the justification only to the space. The space is 3 +
// 3 + 10 = 16, and the total of 54 puts the right edge at 10 + 54 + 1 = 65. In the second block
// the record's widths replace the font's, and the bounds follow their sum of 60.
TEST_F(WmfTextConvert, ExtrasAndWidthsFoldIntoTheWrittenWidths) {
  {
    SCOPED_TRACE("character extra and justification");
    WmfWriter w;
    Font(w, -12);
    w.Record(0x0108, {3});     // SETTEXTCHAREXTRA
    w.Record(0x020A, {1, 10}); // SETTEXTJUSTIFICATION: one break, 10 units
    TextOut(w, 10, 20, "He lo");
    const TextRecord t = Convert(w);
    ASSERT_TRUE(t.found);
    EXPECT_EQ(t.dx, (std::vector<int32_t>{12, 10, 16, 6, 10}));
    ExpectRect(t.bounds, {10, 20, 65, 35});
  }
  {
    SCOPED_TRACE("the record's own widths");
    WmfWriter w;
    Font(w, -12);
    ExtTextOut(w, 10, 20, 0, RECT{}, "Hello", {10, 11, 12, 13, 14});
    const TextRecord t = Convert(w);
    ASSERT_TRUE(t.found);
    EXPECT_EQ(t.dx, (std::vector<int32_t>{10, 11, 12, 13, 14}));
    ExpectRect(t.bounds, {10, 20, 71, 35});
  }
}

TEST_F(WmfTextConvert, OpaqueRectangleWithoutTextAndCharsetText) {
  {
    SCOPED_TRACE("ETO_OPAQUE, no characters");
    WmfWriter w;
    ExtTextOut(w, 10, 20, ETO_OPAQUE, RECT{5, 15, 40, 30}, "", {});
    const TextRecord t = Convert(w);
    ASSERT_TRUE(t.found);
    // Without characters the record is just its fixed part, so the widths offset equals the
    // record's size and points at its end.
    EXPECT_EQ(t.size, 76u);
    EXPECT_EQ(t.options, static_cast<uint32_t>(ETO_OPAQUE));
    EXPECT_EQ(t.off_dx, 76u);
    ExpectRect(t.bounds, {10, 20, 11, 21});  // the rectangle is not in the bounds
  }
  {
    SCOPED_TRACE("RUSSIAN_CHARSET bytes");
    WmfWriter w;
    Font(w, -12, 204);
    TextOut(w, 10, 20, "\xC0\xC1");
    const TextRecord t = Convert(w);
    ASSERT_TRUE(t.found);
    // The bytes are read through the charset of the selected font, here 204, which makes C0 and C1
    // Cyrillic letters. The widths are counted per UTF-16 unit.
    EXPECT_EQ(t.text, u"\u0410\u0411");
    EXPECT_EQ(t.dx.size(), 2u);
  }
}

// Each case claims more than its record holds: a count of 40 or 9 over two bytes of text, a count
// of -2, stored as FFFE, or an option that needs a rectangle where the record ends.
TEST_F(WmfTextConvert, MalformedTextRecordsWriteNothing) {
  struct Case {
    const char* name;
    std::vector<uint8_t> params;
    uint16_t function;
  } cases[] = {
      {"TEXTOUT count past the record", Words().U16(40).Text("ab").U16(0).U16(0).b, 0x0521},
      {"TEXTOUT negative count", Words().U16(-2).Text("ab").U16(0).U16(0).b, 0x0521},
      {"EXTTEXTOUT without its rectangle", Words().U16(0).U16(0).U16(2).U16(ETO_OPAQUE).b, 0x0A32},
      {"EXTTEXTOUT string past the record", Words().U16(0).U16(0).U16(9).U16(0).Text("ab").b, 0x0A32},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WmfWriter w;
    w.RecordBytes(c.function, c.params);
    // Passes whether the bad record is dropped or the whole conversion fails, since Convert leaves
    // found false in both cases.
    EXPECT_FALSE(Convert(w).found);
  }
}

}  // namespace
