// SetWinMetaFileBits record by record for the WMF records whose conversion the platform does its own
// way: regions and region fills, clip resets, RestoreDC levels, pen styles, blits without a bitmap,
// DIB pattern brushes, the object table's size and the enhanced metafile a WMF may carry. Every
// expected record is what the platform's conversion wrote for the same WMF under Wine.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "qel_gdi_api.h"
#include "qel_gdi_host.h"
#include "tests/support/emf_writer.h"

namespace {

using qel::test::ByteSink;
using qel::test::Bytes;
using qel::test::WmfWriter;

struct Rec {
  uint32_t type;
  std::vector<int32_t> params;
  bool operator==(const Rec&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Rec& r) {
  out << r.type << ":";
  for (int32_t p : r.params) out << " " << p;
  return out;
}

// The top bit marks an object index in a record as a stock object; OR-ing in BLACK_PEN or NULL_PEN
// names which one.
constexpr int32_t kStock = static_cast<int32_t>(0x80000000u);

// A test builds a WMF, usually behind Window(), sends it through Convert and compares Body, the
// records its own records became, or Tail, the deletes and restores at the end, with a list
// written by hand. Both return an empty list when their marker record is absent, the same as for a
// WMF that wrote nothing.
class WmfRecords : public ::testing::Test {
 protected:
  void SetUp() override { qel::gdi::SetScreenMetrics(qel::gdi::ScreenMetrics{}); }  // 1024x768, 271x203 mm
  void TearDown() override { qel::gdi::ResetScreenMetrics(); }

  static Bytes Convert(const Bytes& wmf) {
    HENHMETAFILE emf = SetWinMetaFileBits(static_cast<UINT>(wmf.size()), wmf.data(), nullptr, nullptr);
    if (emf == nullptr) return {};
    Bytes bytes(GetEnhMetaFileBits(emf, 0, nullptr));
    GetEnhMetaFileBits(emf, static_cast<UINT>(bytes.size()), bytes.data());
    DeleteEnhMetaFile(emf);
    return bytes;
  }
  static int32_t At(const Bytes& b, size_t offset) {
    int32_t v = 0;
    std::memcpy(&v, &b[offset], 4);
    return v;
  }
  // Every record after the header, each with its first `limit` parameters.
  static std::vector<Rec> All(const Bytes& emf, size_t limit = 24) {
    // Steps from record to record by the length in the second dword. An expected record with more
    // than `limit` parameters cannot match, so tests with region or table data raise it, and those
    // that care only for the first few lower it.
    std::vector<Rec> out;
    for (size_t off = 108; off + 8 <= emf.size();) {
      const uint32_t size = static_cast<uint32_t>(At(emf, off + 4));
      Rec r{static_cast<uint32_t>(At(emf, off)), {}};
      for (size_t k = 8; k + 4 <= size && r.params.size() < limit; k += 4) r.params.push_back(At(emf, off + k));
      out.push_back(r);
      if (size < 8) break;
      off += size;
    }
    return out;
  }
  // The records the WMF's own records became: behind the recording DC's mapping and the WMF's window
  // extent of 100 x 100, before what the end of playback writes (stock objects back, clip reset).
  static std::vector<Rec> Body(const Bytes& emf, size_t limit = 24) {
    // The four skipped records are map mode, viewport extent and window extent of the recording
    // DC, then the extent from Window(); a WMF without that extent would lose the first of its own
    // records here. The end is the first selection of the stock black pen.
    std::vector<Rec> all = All(emf, limit);
    const auto end = std::find(all.begin(), all.end(), Rec{EMR_SELECTOBJECT, {kStock | BLACK_PEN}});
    if (all.size() < 4 || end == all.end()) return {};
    return std::vector<Rec>(all.begin() + 4, end);
  }
  // What comes after the clip reset at the end: deletes and restores.
  static std::vector<Rec> Tail(const Bytes& emf) {
    // Takes the first record that resets the clip, so it suits only WMFs that do not reset the
    // clip themselves. The last record, EMR_EOF, is left out.
    std::vector<Rec> all = All(emf);
    const auto reset = std::find(all.begin(), all.end(), Rec{EMR_EXTSELECTCLIPRGN, {0, RGN_COPY}});
    if (all.empty() || reset == all.end()) return {};
    return std::vector<Rec>(reset + 1, all.end() - 1);
  }
};

WmfWriter Window() {
  WmfWriter w;
  w.SetWindowExt(100, 100);
  return w;
}

uint16_t W(int v) { return static_cast<uint16_t>(v); }

// ---- RestoreDC --------------------------------------------------------------------------------------

TEST_F(WmfRecords, RestoreDcLevelsAreWrittenRelativeAndOpenSavesAreRestoredLast) {
  // A positive level n at depth d is written as -(d - n + 1): level 1 of 3 gives -3, level 3 of 3
  // gives -1. A level of 0 or one that reaches past the saves writes nothing. What is still open
  // at the end goes back in a single record, so 3 saves and one pop leave -2.
  struct Case {
    const char* what;
    int saves;
    std::vector<int16_t> levels;
    std::vector<int32_t> written, at_end;
  } cases[] = {
      {"level 1 of 3 pops all three", 3, {1}, {-3}, {}},
      {"level 3 of 3 pops one", 3, {3}, {-1}, {-2}},
      {"level beyond the depth", 3, {4}, {}, {-3}},
      {"level 0", 2, {0}, {}, {-2}},
      {"relative, all of them", 2, {-2}, {-2}, {}},
      {"relative, more than saved", 2, {-3}, {}, {-2}},
      {"nothing saved", 0, {-1}, {}, {}},
      {"absolute, then relative", 3, {2, -1}, {-2, -1}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WmfWriter w = Window();
    for (int i = 0; i < c.saves; ++i) w.SaveDC();
    for (int16_t level : c.levels) w.RestoreDC(level);
    const Bytes emf = Convert(w.Finish());
    std::vector<Rec> want(static_cast<size_t>(c.saves), Rec{EMR_SAVEDC, {}});
    for (int32_t v : c.written) want.push_back({EMR_RESTOREDC, {v}});
    EXPECT_EQ(Body(emf), want);
    std::vector<Rec> tail;
    for (int32_t v : c.at_end) tail.push_back({EMR_RESTOREDC, {v}});
    EXPECT_EQ(Tail(emf), tail);
  }
}

// ---- Pens ------------------------------------------------------------------------------------------

TEST_F(WmfRecords, PensKeepOnlyTheBasicStylesAndAnUnsignedWidth) {
  // A style survives only if the whole word is one of the basic styles; extra bits make it
  // PS_SOLID, even with PS_NULL in the low part. The width loses its sign, so -10 is written as
  // 10.
  struct Case {
    uint16_t style;
    int16_t width;
    int32_t written_style, written_width;
  } cases[] = {
      {PS_DASH, 3, PS_DASH, 3},          {PS_INSIDEFRAME, 3, PS_INSIDEFRAME, 3},
      {PS_USERSTYLE, 3, PS_SOLID, 3},    {PS_ALTERNATE, 3, PS_SOLID, 3},
      {0x2200, 1, PS_SOLID, 1},          {0x0101, 3, PS_SOLID, 3},
      {PS_NULL | 0x0100, 3, PS_SOLID, 3},  // not a null pen any more
      {PS_SOLID, -10, PS_SOLID, 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "style " << c.style << " width " << c.width);
    const Bytes emf = Convert(Window().CreatePenIndirect(c.style, c.width, 0xFF).SelectObject(0).Finish());
    EXPECT_EQ(Body(emf), (std::vector<Rec>{{EMR_CREATEPEN, {1, c.written_style, c.written_width, 0, 0xFF}},
                                           {EMR_SELECTOBJECT, {1}}}));
  }
  // A real null pen needs no object of its own: the stock NULL_PEN is selected and no creation is
  // written.
  const Bytes null_pen = Convert(Window().CreatePenIndirect(PS_NULL, 3, 0xFF).SelectObject(0).Finish());
  EXPECT_EQ(Body(null_pen), (std::vector<Rec>{{EMR_SELECTOBJECT, {kStock | NULL_PEN}}}));
}

// ---- The object table ------------------------------------------------------------------------------

TEST_F(WmfRecords, ACreationWithNoFreeSlotAmongMtNoObjectsIsDropped) {
  // The count in the WMF header limits the slots. With 1, the second brush finds slot 0 taken and
  // is dropped, so selecting slot 1 hits nothing and writes nothing; with 0 both brushes go the
  // same way.
  for (uint16_t slots : {0, 1, 2}) {
    SCOPED_TRACE(slots);
    WmfWriter w = Window();
    w.CreateBrushIndirect(BS_SOLID, 0x11, 0).CreateBrushIndirect(BS_SOLID, 0x22, 0);
    w.SelectObject(0).SelectObject(1).OverrideObjectCount(slots);
    std::vector<Rec> want;
    if (slots >= 1) want.insert(want.end(), {{EMR_CREATEBRUSHINDIRECT, {1, 0, 0x11, 0}}, {EMR_SELECTOBJECT, {1}}});
    if (slots >= 2) want.insert(want.end(), {{EMR_CREATEBRUSHINDIRECT, {2, 0, 0x22, 0}}, {EMR_SELECTOBJECT, {2}}});
    EXPECT_EQ(Body(Convert(w.Finish())), want);
  }
}

// ---- Blits without a bitmap ------------------------------------------------------------------------

TEST_F(WmfRecords, BlitRecordsWithoutABitmap) {
  // rop, then the source origin (and extent), a reserved word, and the destination: last argument first.
  const Bytes dib_bit_blt = Window().Record(0x0940, {0x0029, 0x00AA, 0, 0, 0, 20, 30, 5, 7}).Finish();
  // The bounds are inclusive, 7 + 30 - 1 = 36 and 5 + 20 - 1 = 24, and the two raster operation
  // words join with the low one first. The limit of 9 leaves out the source fields, which do not
  // matter to an operation that uses no source.
  EXPECT_EQ(Body(Convert(dib_bit_blt), 9),
            (std::vector<Rec>{{EMR_BITBLT, {7, 5, 36, 24, 7, 5, 30, 20, 0x00AA0029}}}));
  const Bytes dib_stretch_blt = Window().Record(0x0B41, {0x0029, 0x00AA, 0, 0, 0, 0, 0, 20, 30, 5, 7}).Finish();
  EXPECT_TRUE(Body(Convert(dib_stretch_blt)).empty());
  const Bytes stretch_dib = Window().Record(0x0F43, {0x0020, 0x00CC, 0, 0, 0, 0, 0, 20, 30, 5, 7}).Finish();
  EXPECT_TRUE(Body(Convert(stretch_dib)).empty());
}

// ---- DIB pattern brushes ---------------------------------------------------------------------------

TEST_F(WmfRecords, DibPatternBrushesGetTheWholeTableOfTheirDepth) {
  // cb_bmi is the 40-byte header plus the full table of the depth, whatever biClrUsed says: 4 bpp
  // with 3 used gives 40 + 16 * 4 = 104. Palette indexes take 2 bytes each, so the last row has 40
  // + 16 * 2 = 72. The bits are 8 padded rows, at 1 bpp 4 bytes each, 32 in all.
  struct Case {
    uint16_t bit_count;
    uint32_t colors_used;
    bool pal_colors;
    int32_t cb_bmi, cb_bits;
  } cases[] = {{1, 0, false, 48, 32},   {1, 1, false, 48, 32},  {4, 3, false, 104, 32}, {8, 16, false, 1064, 64},
               {24, 0, false, 40, 192}, {4, 0, true, 72, 32}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.bit_count << " bpp, biClrUsed " << c.colors_used);
    qel::test::DibDesc d;
    d.width = 8;
    d.height = 8;
    d.bit_count = c.bit_count;
    d.colors_used = c.colors_used;
    d.pal_colors = c.pal_colors;
    const uint32_t entries = c.bit_count <= 8 ? (c.colors_used ? c.colors_used : 1u << c.bit_count) : 0;
    // Counting colours from i + 1 keeps the first entry from being zero, which would look like the
    // padding.
    for (uint32_t i = 0; i < entries; ++i) d.colors.push_back(c.pal_colors ? i : 0x102030u * (i + 1));
    d.bits.assign(qel::test::DibStride(8, c.bit_count) * 8, 0x5A);
    const qel::test::PackedDibParts dib = qel::test::PackDib(d);
    ByteSink payload;
    payload.U16(BS_DIBPATTERN);
    payload.U16(c.pal_colors ? DIB_PAL_COLORS : DIB_RGB_COLORS);
    payload.Append(dib.info);
    payload.Append(dib.bits);
    WmfWriter w = Window();
    // The raw record goes into slot 0, and the header's object count is set by hand to allow that
    // one slot.
    w.RecordBytes(0x0142, payload.bytes()).OverrideObjectCount(1).SelectObject(0);
    const Bytes emf = Convert(w.Finish());
    // An 8 bpp brush has 256 table dwords, so 200 parameters cover only part of it, and the
    // comparison loop below stops where the parameters end.
    const std::vector<Rec> body = Body(emf, 200);
    ASSERT_EQ(body.size(), 2u);
    const std::vector<int32_t>& p = body[0].params;
    ASSERT_EQ(body[0].type, static_cast<uint32_t>(EMR_CREATEDIBPATTERNBRUSHPT));
    EXPECT_EQ(p[1], c.pal_colors ? DIB_PAL_COLORS : DIB_RGB_COLORS);
    // Type and size take 8 bytes and the six fixed fields 24, which ends at 32; with the gap the
    // header starts at 36. That gap is p[6], so the DIB header begins at p[7] and its table, ten
    // dwords on, at p[17].
    EXPECT_EQ(p[2], 36) << "the header stands four bytes behind the fixed fields";
    EXPECT_EQ(p[3], c.cb_bmi);
    EXPECT_EQ(p[4], 36 + c.cb_bmi);
    EXPECT_EQ(p[5], c.cb_bits);
    EXPECT_EQ(p[6 + 1 + 5], c.cb_bits) << "biSizeImage";
    EXPECT_EQ(p[6 + 1 + 8], 0) << "biClrUsed";
    // The entries the DIB has, then zeros up to the depth's table.
    const size_t table_dwords = static_cast<size_t>(c.cb_bmi - 40) / 4;
    const size_t entry = c.pal_colors ? 2 : 4;
    std::vector<uint8_t> table(table_dwords * 4, 0);
    // For 4 bpp with 3 used, 12 of the 64 table bytes come from the DIB and 52 stay zero.
    const size_t kept = std::min(table.size(), size_t{entries} * entry);
    if (kept != 0) std::memcpy(table.data(), dib.info.data() + 40, kept);
    for (size_t k = 0; k < table_dwords && 17 + k < p.size(); ++k) {
      int32_t v = 0;
      std::memcpy(&v, &table[k * 4], 4);
      EXPECT_EQ(p[17 + k], v) << "table dword " << k;
    }
  }
}

// ---- Regions -----------------------------------------------------------------------------------------

struct Scan {
  int16_t top, bottom;
  std::vector<std::pair<int16_t, int16_t>> runs;
};

// A META_CREATEREGION record's payload: the object header, then scans of (left, right) runs.
Bytes RegionObject(const std::vector<Scan>& scans, RECT stored_box) {
  ByteSink s;
  // The scans are serialised first, since the header in front needs their total size and the
  // largest count. stored_box is written as given, so a test can make it disagree with the scans.
  ByteSink body;
  int16_t max_scan = 0;
  for (const Scan& scan : scans) {
    const uint16_t count = static_cast<uint16_t>(scan.runs.size() * 2);
    max_scan = std::max<int16_t>(max_scan, static_cast<int16_t>(count));
    body.U16(count);
    body.U16(W(scan.top));
    body.U16(W(scan.bottom));
    for (auto [left, right] : scan.runs) {
      body.U16(W(left));
      body.U16(W(right));
    }
    body.U16(count);
  }
  s.U16(0);  // next in chain
  s.U16(6);  // object type
  s.U32(0);  // object count
  // 22 is the size of the header itself. kThreeRects adds 12 bytes for its first scan and 16 for
  // the second, so the field then holds 50.
  s.U16(static_cast<uint16_t>(22 + body.bytes().size()));
  s.U16(static_cast<uint16_t>(scans.size()));
  s.U16(W(max_scan));
  for (LONG v : {stored_box.left, stored_box.top, stored_box.right, stored_box.bottom}) s.U16(W(v));
  s.Append(body.bytes());
  return s.bytes();
}

// The second scan has two runs with a gap from 20 to 25, so it gives two rectangles and the region
// has three.
const std::vector<Scan> kThreeRects = {{10, 20, {{10, 30}}}, {20, 40, {{10, 20}, {25, 50}}}};
// RGNDATA of kThreeRects: header (size, type, count, bytes, box), then the rectangles.
const std::vector<int32_t> kThreeRectsData = {32, 1, 3, 48, 10, 10, 50, 40, 10, 10, 30, 20,
                                              10, 20, 20, 40, 25, 20, 50, 40};

std::vector<int32_t> Join(std::vector<int32_t> a, const std::vector<int32_t>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// The result is a normalised region, not a copy of the scans: bands come sorted by y and then x.
// In the overlap row, y 10 to 20 has only the first run, 20 to 30 the union from 10 to 50, and 30
// to 40 only the second.
TEST_F(WmfRecords, ARegionIsTheUnionOfItsScansAndSelectingItMakesItTheClip) {
  struct Case {
    const char* what;
    std::vector<Scan> scans;
    RECT stored_box;
    std::vector<int32_t> data;
  } cases[] = {
      {"three rectangles", kThreeRects, {10, 10, 50, 40}, kThreeRectsData},
      {"touching bands merge", {{10, 20, {{10, 30}}}, {20, 40, {{10, 30}}}}, {10, 10, 30, 40},
       {32, 1, 1, 16, 10, 10, 30, 40, 10, 10, 30, 40}},
      {"the stored box is ignored", {{10, 20, {{10, 30}}}}, {0, 0, 99, 99}, {32, 1, 1, 16, 10, 10, 30, 20, 10, 10, 30, 20}},
      {"overlaps are split into bands", {{10, 30, {{10, 30}}}, {20, 40, {{20, 50}}}}, {10, 10, 50, 40},
       {32, 1, 3, 48, 10, 10, 50, 40, 10, 10, 30, 20, 10, 20, 50, 30, 20, 30, 50, 40}},
      {"scans in any order", {{20, 40, {{25, 50}, {10, 20}}}, {10, 20, {{10, 30}}}}, {10, 10, 50, 40}, kThreeRectsData},
      {"inverted runs are normalised", {{20, 10, {{30, 10}}}}, {10, 10, 30, 20},
       {32, 1, 1, 16, 10, 10, 30, 20, 10, 10, 30, 20}},
      {"no scans", {}, {0, 0, 0, 0}, {32, 1, 0, 0, 0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WmfWriter w = Window();
    w.RecordBytes(0x06FF, RegionObject(c.scans, c.stored_box)).OverrideObjectCount(1).SelectObject(0);
    w.Record(0x012C, {0});  // SELECTCLIPREGION resets the clip whatever the slot holds
    // This byte count covers the RGNDATA header and the rectangles: 20 dwords, 80 bytes, for three
    // rectangles, whereas the 48 inside the data counts the rectangles alone.
    const int32_t bytes = static_cast<int32_t>(c.data.size() * 4);
    EXPECT_EQ(Body(Convert(w.Finish()), 64), (std::vector<Rec>{{EMR_EXTSELECTCLIPRGN, Join({bytes, RGN_COPY}, c.data)},
                                                               {EMR_EXTSELECTCLIPRGN, {0, RGN_COPY}}}));
  }
}

TEST_F(WmfRecords, RegionDrawingRecords) {
  const Bytes region = RegionObject(kThreeRects, {10, 10, 50, 40});
  const std::vector<int32_t> box = {10, 10, 49, 39};  // the region's box, inclusive, in logical units
  const Rec brush{EMR_CREATEBRUSHINDIRECT, {1, 0, 0xFF, 0}};
  struct Case {
    const char* what;
    uint16_t function;
    std::vector<uint16_t> params;  // last argument first
    std::vector<Rec> want;
  } cases[] = {
      {"fill: brush, region", 0x0228, {1, 0}, {brush, {EMR_FILLRGN, Join(Join(box, {80, 1}), kThreeRectsData)}}},
      {"frame: height, width, brush, region", 0x0429, {2, 3, 1, 0},
       {brush, {EMR_FRAMERGN, Join(Join(box, {80, 1, 3, 2}), kThreeRectsData)}}},
      {"invert", 0x012A, {0}, {{EMR_INVERTRGN, Join(Join(box, {80}), kThreeRectsData)}}},
      {"paint", 0x012B, {0}, {{EMR_PAINTRGN, Join(Join(box, {80}), kThreeRectsData)}}},
      {"fill with the slots swapped writes nothing", 0x0228, {0, 1}, {}},
      {"frame with the slots swapped writes nothing", 0x0429, {2, 3, 0, 1}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WmfWriter w = Window();
    // The region takes slot 0 and the brush slot 1. Nothing selects the brush, so it is the fill
    // or frame record itself that makes the conversion write it, under EMF index 1.
    w.RecordBytes(0x06FF, region).CreateBrushIndirect(BS_SOLID, 0xFF, 0).OverrideObjectCount(2);
    w.Record(c.function, c.params);
    const Bytes emf = Convert(w.Finish());
    // EMR_FRAMERGN has 8 fields before its 20 dwords of region data, 28 in all, more than the
    // default limit would keep.
    EXPECT_EQ(Body(emf, 64), c.want);
    if (!c.want.empty()) {
      EXPECT_EQ(At(emf, 8), 102);  // the box mapped to device pixels bounds the picture
      EXPECT_EQ(At(emf, 20), 300);
    }
    EXPECT_TRUE(Tail(emf).empty()) << "the brush a fill wrote is never deleted";
  }
}

TEST_F(WmfRecords, AFillWritesItsOwnCopyOfTheBrushThatALaterSelectionTakes) {
  const Bytes region = RegionObject(kThreeRects, {10, 10, 50, 40});
  {
    SCOPED_TRACE("selected, then filled: two copies, the selected one deleted");
    WmfWriter w = Window();
    w.RecordBytes(0x06FF, region).CreateBrushIndirect(BS_SOLID, 0xFF, 0).OverrideObjectCount(2);
    // The selection writes the brush as index 1, and the fill writes it again as index 2 instead
    // of using the first. Only the selected copy is deleted at the end.
    w.SelectObject(1).Record(0x0228, {1, 0});
    const Bytes emf = Convert(w.Finish());
    const std::vector<Rec> body = Body(emf, 6);
    ASSERT_EQ(body.size(), 4u);
    EXPECT_EQ(body[0], (Rec{EMR_CREATEBRUSHINDIRECT, {1, 0, 0xFF, 0}}));
    EXPECT_EQ(body[2], (Rec{EMR_CREATEBRUSHINDIRECT, {2, 0, 0xFF, 0}}));
    EXPECT_EQ(body[3].params[5], 2);
    EXPECT_EQ(Tail(emf), (std::vector<Rec>{{EMR_DELETEOBJECT, {1}}}));
  }
  {
    SCOPED_TRACE("filled, then selected: one copy, never deleted");
    WmfWriter w = Window();
    w.RecordBytes(0x06FF, region).CreateBrushIndirect(BS_SOLID, 0xFF, 0).OverrideObjectCount(2);
    w.Record(0x0228, {1, 0}).SelectObject(1);
    const Bytes emf = Convert(w.Finish());
    const std::vector<Rec> body = Body(emf, 6);
    ASSERT_EQ(body.size(), 3u);
    EXPECT_EQ(body[2], (Rec{EMR_SELECTOBJECT, {1}}));
    EXPECT_TRUE(Tail(emf).empty());
  }
  {
    SCOPED_TRACE("filled, then deleted: its index stays taken");
    WmfWriter w = Window();
    w.RecordBytes(0x06FF, region).CreateBrushIndirect(BS_SOLID, 0xFF, 0).OverrideObjectCount(2);
    // Deleting frees the WMF slot, so the next brush lands in slot 1 again, but it writes no
    // record and EMF index 1 stays occupied; the new brush therefore gets 2.
    w.Record(0x0228, {1, 0}).DeleteObject(1).CreateBrushIndirect(BS_SOLID, 0xFF, 0).SelectObject(1);
    const std::vector<Rec> body = Body(Convert(w.Finish()), 6);
    ASSERT_EQ(body.size(), 4u);
    EXPECT_EQ(body[2], (Rec{EMR_CREATEBRUSHINDIRECT, {2, 0, 0xFF, 0}}));
  }
}

// ---- Small state records and palettes --------------------------------------------------------------

TEST_F(WmfRecords, OnlyTheFourStretchModesAreWritten) {
  // 0x104 has a valid mode in its low byte and is still dropped, so it is the whole word that
  // counts.
  for (uint16_t mode : {0, 1, 2, 3, 4, 5, 0x104, 0xFFFF}) {
    SCOPED_TRACE(mode);
    const std::vector<Rec> body = Body(Convert(Window().Record(0x0107, {mode}).Finish()));
    if (mode >= BLACKONWHITE && mode <= HALFTONE) {
      EXPECT_EQ(body, (std::vector<Rec>{{EMR_SETSTRETCHBLTMODE, {mode}}}));
    } else {
      EXPECT_TRUE(body.empty());
    }
  }
}

// SELECTPALETTE names the lowest free index whatever its slot holds, and writes no object;
// SELECTOBJECT takes no palette.
TEST_F(WmfRecords, PalettesAreSelectedByTheLowestFreeIndexOnly) {
  ByteSink palette;
  palette.U16(0x300);
  palette.U16(1);
  palette.U32(0x0000FF);
  {
    SCOPED_TRACE("a palette, selected both ways");
    WmfWriter w = Window();
    // Selecting slot 0 as an ordinary object writes nothing, and the palette record names index 1
    // although no creation record has filled it.
    w.RecordBytes(0x00F7, palette.bytes()).OverrideObjectCount(1).SelectObject(0).Record(0x0234, {0});
    EXPECT_EQ(Body(Convert(w.Finish())), (std::vector<Rec>{{EMR_SELECTPALETTE, {1}}}));
  }
  {
    SCOPED_TRACE("a pen, then an empty slot");
    WmfWriter w = Window();
    // The pen holds index 1, so 2 is the lowest free one. Both palette records give 2, for the
    // slot with the pen and for the empty slot 3, because naming an index does not take it.
    w.CreatePenIndirect(PS_SOLID, 1, 0xFF).SelectObject(0).Record(0x0234, {0}).Record(0x0234, {3});
    EXPECT_EQ(Body(Convert(w.Finish())), (std::vector<Rec>{{EMR_CREATEPEN, {1, 0, 1, 0, 0xFF}},
                                                           {EMR_SELECTOBJECT, {1}},
                                                           {EMR_SELECTPALETTE, {2}},
                                                           {EMR_SELECTPALETTE, {2}}}));
  }
}

// Arcs whose end points the platform keeps inside the box, inclusive (header bounds in pixels).
TEST_F(WmfRecords, ArcEndPointsStayInsideTheInclusiveBox) {
  // In the first row the box runs from x 17 to 52 and y -17 to -1, so the last units inside are 51
  // and -2. The bottom bound is -2 * 768 / 100 = -15.36, pixel -15, where the exclusive edge -1
  // would give -8.
  struct Case {
    std::vector<uint16_t> words;  // end y, end x, start y, start x, bottom, right, top, left
    int32_t left, top, right, bottom;
  } cases[] = {
      {{77, 81, W(-8), W(-21), W(-1), 52, W(-17), 17}, 174, -61, 430, -15},
      {{W(-9), 8, 29, 67, 52, 50, 6, 25}, 297, 46, 502, 223},
      {{59, 91, 7, 89, 21, 0, W(-19), W(-12)}, -123, -146, -10, 154},
      {{91, 101, 18, 99, 29, W(-14), W(-20), W(-18)}, -184, -154, -154, 215},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "box " << static_cast<int16_t>(c.words[7]) << ", "
                                    << static_cast<int16_t>(c.words[6]));
    const Bytes emf = Convert(Window().Record(0x0817, c.words).Finish());
    EXPECT_EQ((std::vector<int32_t>{At(emf, 8), At(emf, 12), At(emf, 16), At(emf, 20)}),
              (std::vector<int32_t>{c.left, c.top, c.right, c.bottom}));
  }
}

// ---- An enhanced metafile carried in the WMF -------------------------------------------------------

// Chunks of an EMF as MFCOMMENT escapes: each names the record count, its bytes, what remains and the
// total; the knobs break one field at a time.
struct Carry {
  std::vector<size_t> splits;          // chunk sizes
  uint32_t count_override = 0;         // 0: the number of chunks
  int32_t total_delta = 0;
  std::optional<uint32_t> remaining;   // of every chunk
  uint32_t type = 1, version = 0x00010000;
  bool first = true;                   // the chunks open the WMF; else a rectangle comes first
  bool between = false;                // a rectangle between the first and second chunk
  bool checksum = true;                // the WMF's words sum to zero
  bool extra_chunk = false;            // a whole third chunk follows the others
};

Bytes ChunkPayload(const Bytes& emf, size_t from, size_t size, uint32_t count, const Carry& c) {
  ByteSink s;
  for (uint8_t ch : {'W', 'M', 'F', 'C'}) s.U8(ch);
  s.U32(c.type);
  s.U32(c.version);
  s.U16(0);  // checksum, patched once the file is whole
  s.U32(0);  // flags
  s.U32(count);
  s.U32(static_cast<uint32_t>(size));
  // With no override, the value is what follows this chunk: chunks of 60 and n - 60 bytes state n
  // - 60 and 0.
  s.U32(c.remaining.value_or(static_cast<uint32_t>(emf.size() - from - size)));
  // The sum is made in 64 bits so that a negative delta lowers the size before the cast.
  s.U32(static_cast<uint32_t>(static_cast<int64_t>(emf.size()) + c.total_delta));
  s.Append(Bytes(emf.begin() + static_cast<ptrdiff_t>(from), emf.begin() + static_cast<ptrdiff_t>(from + size)));
  ByteSink escape;
  escape.U16(15);  // MFCOMMENT
  // The escape's length is a 16-bit count, so a chunk plus its 34-byte header must stay under
  // 65536.
  escape.U16(static_cast<uint16_t>(s.bytes().size()));
  escape.Append(s.bytes());
  return escape.bytes();
}

Bytes WmfCarrying(const Bytes& emf, const Carry& c) {
  WmfWriter w;
  if (!c.first) w.Rectangle(50, 50, 60, 60);
  const uint32_t count = c.count_override ? c.count_override : static_cast<uint32_t>(c.splits.size());
  size_t from = 0;
  for (size_t i = 0; i < c.splits.size(); ++i) {
    w.RecordBytes(0x0626, ChunkPayload(emf, from, c.splits[i], count, c));
    from += c.splits[i];
    if (i == 0 && c.between) w.Rectangle(50, 50, 60, 60);
  }
  // It covers the whole EMF and states a count of 1, so it does not fit the count and remaining
  // bytes of the chunks before it.
  if (c.extra_chunk) w.RecordBytes(0x0626, ChunkPayload(emf, 0, emf.size(), 1, Carry{}));
  // These records identify a conversion: the right edge 39 maps to pixel 399, and 399 * 27100 /
  // 1024 = 10559. The rectangles added elsewhere come before the window extent and end at pixel
  // 59, so they do not change that value.
  w.SetWindowExt(100, 100).Rectangle(10, 10, 40, 30);
  Bytes wmf = w.Finish();
  size_t at = 0;
  while (std::memcmp(&wmf[at], "WMFC", 4) != 0) ++at;
  // Only the first chunk's checksum field is filled in. The sum covers the entire file, so one
  // field can balance it however many chunks there are; the others stay 0.
  uint16_t sum = 0;
  for (size_t i = 0; i + 1 < wmf.size(); i += 2) sum = static_cast<uint16_t>(sum + (wmf[i] | (wmf[i + 1] << 8)));
  const uint16_t checksum = static_cast<uint16_t>(0u - sum + (c.checksum ? 0 : 1));
  std::memcpy(&wmf[at + 12], &checksum, 2);
  return wmf;
}

TEST_F(WmfRecords, AnEmbeddedEnhancedMetafileComesBackOnlyUnderThePlatformsConditions) {
  const Bytes emf = qel::test::EmfWriter(RECTL{0, 0, 30000, 22500}).Rectangle(1, 1, 5, 5).Finish();
  const size_t n = emf.size();
  struct Case {
    const char* what;
    Carry carry;
    bool embedded;
  } cases[] = {
      {"one chunk", {{n}}, true},
      {"two chunks", {{60, n - 60}}, true},
      {"type and version are not looked at", {.splits = {n}, .type = 2, .version = 0x20000}, true},
      {"records after the chunks do not matter", {.splits = {60, n - 60}, .extra_chunk = true}, true},
      {"checksum off", {.splits = {n}, .checksum = false}, false},
      {"not the first record", {.splits = {n}, .first = false}, false},
      {"a record between the chunks", {.splits = {60, n - 60}, .between = true}, false},
      {"a chunk missing", {.splits = {60}}, false},
      {"more chunks counted than there are", {.splits = {60, n - 60}, .count_override = 3}, false},
      {"fewer chunks counted: the total is not met", {.splits = {60, n - 60}, .count_override = 1}, false},
      {"remaining bytes wrong", {.splits = {n}, .remaining = 5u}, false},
      {"total too large", {.splits = {n}, .total_delta = 8}, false},
      {"total too small", {.splits = {n}, .total_delta = -8}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Bytes got = Convert(WmfCarrying(emf, c.carry));
    ASSERT_GE(got.size(), 108u);
    if (c.embedded) {
      EXPECT_EQ(got, emf);
    } else {
      EXPECT_EQ(At(got, 32), 10559) << "the frame of the converted records";
    }
  }
  Bytes not_emf = emf;
  // The damage is done before the carrier is built, so the checksum still holds and the conversion
  // falls back only because the original does not load.
  not_emf[40] ^= 0xFF;  // the signature
  EXPECT_EQ(At(Convert(WmfCarrying(not_emf, {{n}})), 32), 10559) << "an original that does not load is converted";
}

}  // namespace
