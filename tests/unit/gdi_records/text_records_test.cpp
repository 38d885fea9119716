// The EMF text records from strangers' files: every count and offset of EXTTEXTOUT, POLYTEXTOUT and
// SMALLTEXTOUT is checked against the record before anything is read, a malformed record is counted
// as bad and drawing goes on, and what needs no glyphs (the opaque rectangle) is painted.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "emf_stats.h"
#include "qel_gdi_api.h"
#include "qel_gdi_host.h"
#include "tests/support/emf_writer.h"

namespace {

using qel::test::Bytes;
using qel::test::EmfWriter;

constexpr COLORREF kOrange = RGB(250, 150, 10);

struct Payload {
  std::vector<uint8_t> b;
  Payload& U32(uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
    return *this;
  }
};

// An EXTTEXTOUTW body: bounds, mode, scales, then one EMRTEXT and `tail` bytes of string / widths.
Payload ExtTextOut(uint32_t count, uint32_t off_string, uint32_t options, uint32_t off_dx, size_t tail) {
  Payload p;
  p.U32(0).U32(0).U32(39).U32(39).U32(GM_COMPATIBLE).U32(0).U32(0);
  p.U32(2).U32(2).U32(count).U32(off_string).U32(options).U32(1).U32(1).U32(30).U32(20).U32(off_dx);
  p.b.resize(p.b.size() + tail, 0);
  return p;
}

class TextRecords : public ::testing::Test {
 protected:
  void SetUp() override {
    dc_ = CreateCompatibleDC(nullptr);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = 40;
    info.bmiHeader.biHeight = -40;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    bitmap_ = CreateDIBSection(dc_, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    bits_ = static_cast<uint32_t*>(bits);
    old_ = SelectObject(dc_, bitmap_);
    std::memset(bits_, 0xFF, 40 * 40 * 4);
  }
  void TearDown() override {
    SelectObject(dc_, old_);
    DeleteObject(bitmap_);
    DeleteDC(dc_);
  }

  // Plays the records after a background colour; returns the bad-record count.
  uint32_t PlayRecords(const std::vector<std::pair<uint32_t, Payload>>& records) {
    EmfWriter w(RECTL{0, 0, 400, 400}, RECTL{0, 0, 39, 39}, SIZEL{1000, 1000}, SIZEL{100, 100});
    w.SetBkColor(kOrange);
    for (const auto& [type, payload] : records) w.RecordBytes(type, payload.b);
    const Bytes bytes = w.Finish();
    HENHMETAFILE emf = SetEnhMetaFileBits(static_cast<UINT>(bytes.size()), bytes.data());
    EXPECT_NE(emf, nullptr);
    qel::gdi::ResetEmfSkipStats();
    const RECT rect{0, 0, 40, 40};
    PlayEnhMetaFile(dc_, emf, &rect);
    DeleteEnhMetaFile(emf);
    return qel::gdi::ReadEmfSkipStats().bad_records;
  }
  uint32_t At(int x, int y) const { return bits_[y * 40 + x] & 0xFFFFFF; }

  HDC dc_ = nullptr;
  HBITMAP bitmap_ = nullptr;
  HGDIOBJ old_ = nullptr;
  uint32_t* bits_ = nullptr;
};

TEST_F(TextRecords, OffsetsAndCountsOutsideTheRecordAreBad) {
  constexpr uint32_t kFixed = 76;  // where the string of a one-block record starts
  struct Case {
    const char* name;
    uint32_t type;
    Payload payload;
    uint32_t bad;
  } cases[] = {
      {"string inside", EMR_EXTTEXTOUTW, ExtTextOut(2, kFixed, 0, kFixed + 4, 12), 0},
      {"string past the end", EMR_EXTTEXTOUTW, ExtTextOut(2, kFixed + 8, 0, 0, 8), 1},
      {"string offset wraps", EMR_EXTTEXTOUTW, ExtTextOut(2, 0xFFFFFFFC, 0, 0, 8), 1},
      {"count too large", EMR_EXTTEXTOUTW, ExtTextOut(0x7FFFFFFF, kFixed, 0, 0, 8), 1},
      {"widths past the end", EMR_EXTTEXTOUTW, ExtTextOut(2, kFixed, 0, kFixed + 4, 8), 1},
      // The WMF conversion writes one width per character under ETO_PDY: the pairs inside play.
      {"ETO_PDY one width per character", EMR_EXTTEXTOUTW, ExtTextOut(2, kFixed, ETO_PDY, kFixed + 4, 12), 0},
      {"ETO_PDY widths past the end", EMR_EXTTEXTOUTW, ExtTextOut(2, kFixed, ETO_PDY, kFixed + 4, 8), 1},
      {"ETO_PDY pairs inside", EMR_EXTTEXTOUTW, ExtTextOut(2, kFixed, ETO_PDY, kFixed + 4, 20), 0},
      {"A string inside", EMR_EXTTEXTOUTA, ExtTextOut(3, kFixed, 0, 0, 4), 0},
      {"A string past the end", EMR_EXTTEXTOUTA, ExtTextOut(5, kFixed, 0, 0, 4), 1},
      {"truncated block", EMR_EXTTEXTOUTW, [] {
         Payload p = ExtTextOut(0, kFixed, 0, 0, 0);
         p.b.resize(p.b.size() - 8);
         return p;
       }(), 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(PlayRecords({{c.type, c.payload}}), c.bad);
  }
}

TEST_F(TextRecords, PolyTextOutChecksEveryBlock) {
  auto poly = [](uint32_t strings, uint32_t second_offset) {
    Payload p;
    p.U32(0).U32(0).U32(39).U32(39).U32(GM_COMPATIBLE).U32(0).U32(0).U32(strings);
    const uint32_t strings_at = 8 + 32 + 2 * 40;
    p.U32(2).U32(2).U32(1).U32(strings_at).U32(0).U32(0).U32(0).U32(0).U32(0).U32(0);
    p.U32(2).U32(20).U32(1).U32(second_offset).U32(0).U32(0).U32(0).U32(0).U32(0).U32(0);
    p.U32('A' | ('B' << 16));
    return p;
  };
  EXPECT_EQ(PlayRecords({{EMR_POLYTEXTOUTW, poly(2, 8 + 32 + 2 * 40 + 2)}}), 0u);
  EXPECT_EQ(PlayRecords({{EMR_POLYTEXTOUTW, poly(2, 4096)}}), 1u);
  EXPECT_EQ(PlayRecords({{EMR_POLYTEXTOUTW, poly(3, 8 + 32 + 2 * 40)}}), 1u);          // a block missing
  EXPECT_EQ(PlayRecords({{EMR_POLYTEXTOUTW, poly(0x40000000, 8 + 32 + 2 * 40)}}), 1u);  // count absurd
}

TEST_F(TextRecords, SmallTextOutLayouts) {
  constexpr uint32_t kNoRect = 0x0100, kSmallChars = 0x0200;
  auto small = [](uint32_t count, uint32_t options, size_t text_bytes) {
    Payload p;
    p.U32(2).U32(2).U32(count).U32(options).U32(GM_COMPATIBLE).U32(0).U32(0);
    if (!(options & kNoRect)) p.U32(1).U32(1).U32(30).U32(20);
    p.b.resize(p.b.size() + text_bytes, 'a');
    return p;
  };
  EXPECT_EQ(PlayRecords({{EMR_SMALLTEXTOUT, small(4, kNoRect | kSmallChars, 4)}}), 0u);
  EXPECT_EQ(PlayRecords({{EMR_SMALLTEXTOUT, small(4, kNoRect, 8)}}), 0u);
  EXPECT_EQ(PlayRecords({{EMR_SMALLTEXTOUT, small(4, kNoRect, 4)}}), 1u);       // 16-bit chars cut short
  EXPECT_EQ(PlayRecords({{EMR_SMALLTEXTOUT, small(4, 0, 8)}}), 0u);             // with its rectangle
  EXPECT_EQ(PlayRecords({{EMR_SMALLTEXTOUT, small(0x7FFFFFFF, kSmallChars, 4)}}), 1u);
  // The rectangle is there unless ETO_NO_RECT: with ETO_OPAQUE it is painted.
  EXPECT_EQ(PlayRecords({{EMR_SMALLTEXTOUT, small(0, ETO_OPAQUE, 0)}}), 0u);
  EXPECT_EQ(At(5, 5), static_cast<uint32_t>(RGB(10, 150, 250)));  // BGR in the DIB
}

TEST_F(TextRecords, OpaqueRectangleIsPaintedWithoutCharacters) {
  EXPECT_EQ(PlayRecords({{EMR_EXTTEXTOUTW, ExtTextOut(0, 76, ETO_OPAQUE, 0, 0)}}), 0u);
  EXPECT_EQ(At(1, 1), static_cast<uint32_t>(RGB(10, 150, 250)));
  EXPECT_EQ(At(29, 19), static_cast<uint32_t>(RGB(10, 150, 250)));
  EXPECT_EQ(At(30, 20), 0xFFFFFFu);  // right and bottom edges are exclusive
}

}  // namespace
