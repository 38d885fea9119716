// ScreenEmfBytes on metafiles built in code: one malformed field per row, next to the well-formed
// records the screen must let through.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "common/bytes.h"
#include "metafile/emf_screen.h"
#include "tests/unit/emf_screen/emf_screen_cases.h"

namespace qel::test {
namespace {

// One row of a table test. The metafile is built by a function, so it is made inside RunCases
// under the row's trace rather than while the table is being set up.
struct Case {
  const char* what;
  std::function<Bytes()> build;
  ScreenFail fail;
  uint32_t type = 0;  // record type the refusal must name; 0: not checked
};

// Turns the result into text so that a mismatch prints as words, not as enum numbers. The switch
// has no default, which lets a compiler warn when a new ScreenFail value has no name here; "?" is
// reached only by a value outside the list.
const char* Name(ScreenFail fail) {
  switch (fail) {
    case ScreenFail::kNone: return "none";
    case ScreenFail::kNoMemory: return "no memory";
    case ScreenFail::kTooLarge: return "too large";
    case ScreenFail::kBadHeader: return "bad header";
    case ScreenFail::kBadRecordSize: return "bad record size";
    case ScreenFail::kShortRecord: return "short record";
    case ScreenFail::kBadCount: return "bad count";
    case ScreenFail::kBadText: return "bad text";
    case ScreenFail::kBadDib: return "bad dib";
    case ScreenFail::kBadRegion: return "bad region";
    case ScreenFail::kBadHandle: return "bad handle";
    case ScreenFail::kBadValue: return "bad value";
  }
  return "?";
}

// Builds each row's metafile, screens it and compares the reason, plus the record type where the
// row gives one. The checks are EXPECTs, so one failing row does not hide the rows after it.
void RunCases(std::span<const Case> cases) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Held in a local because the screen gets only a pointer and a length; the bytes must outlive
    // the call.
    const Bytes bytes = c.build();
    const ScreenResult result = ScreenEmfBytes(bytes.data(), static_cast<uint32_t>(bytes.size()));
    EXPECT_STREQ(Name(result.fail), Name(c.fail));
    if (c.type != 0) {
      EXPECT_EQ(result.record_type, c.type);
    }
  }
}

// Overwrites four bytes in place and never grows the buffer, so offset + 4 must not exceed its
// size. Callers that append resize first.
void Put(Bytes& bytes, size_t offset, uint32_t value) { StoreU32(bytes.data() + offset, value); }

// A metafile with one header field replaced (absolute offset).
Bytes HeaderWith(size_t offset, uint32_t value) {
  // One plain record follows the header, so the replaced field is the only thing that can decide
  // the outcome.
  Bytes bytes = Emf([](EmfWriter& w) { w.SetMapMode(MM_TEXT); });
  Put(bytes, offset, value);
  return bytes;
}

// Values of the gradient mode field: a rectangle names two vertices by index, a triangle three.
constexpr uint32_t kGradientRectH = 0;
constexpr uint32_t kGradientTriangle = 2;

// Three points take 12 bytes in the 16-bit records and 24 in the 32-bit ones, which the patched
// counts below rely on.
std::vector<POINTL> Triangle() { return {{0, 0}, {10, 0}, {0, 10}}; }

// ---- Header and record chain ---------------------------------------------------------------------

TEST(ScreenEmfBytes, ChecksTheHeaderAgainstTheBytesPresent) {
  // Offsets here are absolute in the file: type 0, header size 4, signature 40, nBytes 48,
  // description length and offset 60 and 64, pixel-format size and offset 88 and 92. Rows with a
  // good description keep it inside the file, and it may even overlap the header.
  const Case cases[] = {
      {"a file shorter than a header",
       [] {
         Bytes b = Emf([](EmfWriter&) {});
         // Cut after the nBytes field, so that field is still present while the header as a whole
         // is not.
         b.resize(60);
         return b;
       },
       ScreenFail::kBadHeader},
      {"a first record that is no header", [] { return HeaderWith(0, EMR_POLYGON); }, ScreenFail::kBadHeader},
      {"a header of 84 bytes", [] { return HeaderWith(4, 84); }, ScreenFail::kBadHeader},
      {"no signature", [] { return HeaderWith(40, 0x12345678); }, ScreenFail::kBadHeader},
      {"nBytes beyond the bytes present",
       [] {
         Bytes b = Emf([](EmfWriter&) {});
         // Claims four bytes more than the buffer holds; trusting nBytes would send the walk past
         // the end.
         Put(b, 48, static_cast<uint32_t>(b.size() + 4));
         return b;
       },
       ScreenFail::kBadHeader},
      {"nBytes within the header", [] { return HeaderWith(48, 80); }, ScreenFail::kBadHeader},
      {"a description past the end",
       [] {
         Bytes b = HeaderWith(60, 4);
         // The length counts 16-bit characters: 4 of them take 8 bytes, and from size - 4 they end
         // 4 bytes past the file. Counting bytes instead would let this row through.
         Put(b, 64, static_cast<uint32_t>(b.size() - 4));
         return b;
       },
       ScreenFail::kBadHeader},
      {"a pixel format past the end",
       [] {
         Bytes b = HeaderWith(88, 40);
         // 40 bytes starting 20 before the end run 20 bytes past it.
         Put(b, 92, static_cast<uint32_t>(b.size() - 20));
         return b;
       },
       ScreenFail::kBadHeader},
      {"a description inside the header", [] {
         Bytes b = HeaderWith(60, 4);
         // Four characters at offset 100 end at 108. An offset below the end of the header is
         // accepted as long as the text stays within the file.
         Put(b, 64, 100);
         return b;
       },
       ScreenFail::kNone},
      {"a description over the pixel-format fields is text, not an offset", [] {
         Bytes b = HeaderWith(60, 10);
         // Ten characters from offset 88 cover bytes 88 to 107, the place where the pixel-format
         // size and offset would be.
         Put(b, 64, 88);
         // Read as a pixel format, these two words would mean 6619238 bytes at offset 6750312, far
         // outside the file. The row passes only if the screen sees that the description occupies
         // those fields.
         Put(b, 88, 0x00650066);  // "fe"
         Put(b, 92, 0x00670068);  // "hg"
         return b;
       },
       ScreenFail::kNone},
  };
  RunCases(cases);
}

TEST(ScreenEmfBytes, WalksEveryRecordUpToNBytes) {
  // The patch pairs given to Emf count from the start of the first record after the header, so {4,
  // x} replaces that record's size. A size must be at least 8, a multiple of 4, and end within
  // nBytes. A size of 4 could not even cover the type and size fields, and 14 would misalign the
  // records after it.
  const Case cases[] = {
      {"a record size below 8", [] { return Emf([](EmfWriter& w) { w.SetMapMode(MM_TEXT); }, {{4, 4}}); },
       ScreenFail::kBadRecordSize},
      {"a record size that is no multiple of 4",
       [] { return Emf([](EmfWriter& w) { w.SetMapMode(MM_TEXT); }, {{4, 14}}); }, ScreenFail::kBadRecordSize},
      {"a record running past nBytes",
       [] { return Emf([](EmfWriter& w) { w.SetMapMode(MM_TEXT); }, {{4, 0x1000}}); }, ScreenFail::kBadRecordSize},
      {"bytes left over that hold no record",
       [] {
         Bytes b = Emf([](EmfWriter&) {});
         // Four zero bytes are too few for a type and a size. nBytes has to be raised with them,
         // or they would count as trailing data and be ignored.
         b.resize(b.size() + 4, 0);
         Put(b, 48, static_cast<uint32_t>(b.size()));
         return b;
       },
       ScreenFail::kBadRecordSize},
      {"a malformed record after EMR_EOF, which the player still plays",
       [] {
         return Emf([](EmfWriter& w) {
           // A complete end record: no palette entries, their offset 16, and its own size of 20
           // repeated as the last field.
           Words(w, EMR_EOF, {0, 16, 20});
           // Claims 1000 points and carries one. The walk has to go on past EMR_EOF to find it.
           Words(w, EMR_POLYGON16, {0, 0, 10, 10, 1000, 0});
         });
       },
       ScreenFail::kBadCount, EMR_POLYGON16},
      {"bytes after nBytes are not looked at",
       [] {
         Bytes b = Emf([](EmfWriter&) {});
         // The appended words look like a POLYGON16 of size 4, which would be refused as a bad
         // record size if it were walked. nBytes is left alone, so the walk ends before them.
         for (uint32_t v : {uint32_t{EMR_POLYGON16}, 4u, 0xFFFFFFFFu}) {
           b.resize(b.size() + 4);
           Put(b, b.size() - 4, v);
         }
         return b;
       },
       ScreenFail::kNone},
  };
  RunCases(cases);
}

TEST(ScreenEmfBytes, RefusesRecordsTooSmallForTheirFixedFields) {
  // Words writes type and size ahead of the listed values, so one value makes a record of 12
  // bytes. Each short row stops before the last fixed field of its type, and the reason must be
  // the short record, not a count or offset read from beyond it. An unknown type has no fixed
  // fields and needs only its 8 bytes.
  const Case cases[] = {
      {"EXTTEXTOUTA of 12 bytes", [] { return Emf([](EmfWriter& w) { Words(w, EMR_EXTTEXTOUTA, {0x80000008}); }); },
       ScreenFail::kShortRecord, EMR_EXTTEXTOUTA},
      {"STRETCHDIBITS of 48 bytes",
       [] { return Emf([](EmfWriter& w) { Words(w, EMR_STRETCHDIBITS, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}); }); },
       ScreenFail::kShortRecord, EMR_STRETCHDIBITS},
      {"EXTCREATEFONTINDIRECTW without a whole LOGFONTW",
       [] {
         return Emf([](EmfWriter& w) {
           // A LOGFONTW takes 92 bytes after the object index; the values here run out before its
           // face name does.
           Words(w, EMR_EXTCREATEFONTINDIRECTW, {1, 0, 0, 0, 0, 400, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
         });
       },
       ScreenFail::kShortRecord, EMR_EXTCREATEFONTINDIRECTW},
      {"POLYPOLYGON16 without its total", [] { return Emf([](EmfWriter& w) { Words(w, EMR_POLYPOLYGON16, {0, 0, 1, 1, 0}); }); },
       ScreenFail::kShortRecord, EMR_POLYPOLYGON16},
      {"a type nobody plays needs only type and size", [] { return Emf([](EmfWriter& w) { Words(w, 200, {}); }); },
       ScreenFail::kNone},
  };
  RunCases(cases);
}

// ---- Points ----------------------------------------------------------------------------------------

TEST(ScreenEmfBytes, KeepsPointCountsInsideTheRecord) {
  // Static, so the lambdas below can use it without capturing it.
  static const std::vector<std::vector<POINTL>> kTwoTriangles = {Triangle(), Triangle()};
  // The point count lies at 24. In the poly-poly records 24 holds the number of polygons, 28 the
  // total of points, and the single counts start at 32. Patching the first count to 4 makes 4 + 3
  // = 7 against a total of 6. Counts of 0xFFFFFFFF and 7 add up to 6 once 32 bits wrap, and
  // 0x40000000 counts of 4 bytes wrap to 0, so sums and products need 64 bits. The POLYDRAW row is
  // 44 bytes long, 28 fixed and 16 of points, which leaves nothing for its two type bytes.
  const Case cases[] = {
      {"POLYLINE16 well formed", [] { return Emf([](EmfWriter& w) { w.Polyline16(Triangle()); }); }, ScreenFail::kNone},
      {"POLYLINE16 claiming 0x95000005 points",
       [] { return Emf([](EmfWriter& w) { w.Polyline16(Triangle()); }, {{24, 0x95000005}}); },
       ScreenFail::kBadCount, EMR_POLYLINE16},
      {"POLYGON claiming one point more than it holds",
       [] { return Emf([](EmfWriter& w) { w.Polygon(Triangle()); }, {{24, 4}}); }, ScreenFail::kBadCount, EMR_POLYGON},
      {"POLYDRAW without its type bytes",
       [] { return Emf([](EmfWriter& w) { Words(w, EMR_POLYDRAW, {0, 0, 9, 9, 2, 0, 0, 9, 9}); }); },
       ScreenFail::kBadCount, EMR_POLYDRAW},
      {"POLYDRAW16 with its type bytes",
       [] {
         return Emf([](EmfWriter& w) {
           // Three 4-byte points, then one type byte per point, padded to a whole word: 28 + 12 +
           // 4 = 44 bytes.
           Words(w, EMR_POLYDRAW16, {0, 0, 9, 9, 3, 0, 0x00090009, 0x00000009, PT_MOVETO | (PT_LINETO << 8) | (PT_LINETO << 16)});
         });
       },
       ScreenFail::kNone},
      {"POLYPOLYGON16 well formed", [] { return Emf([](EmfWriter& w) { w.PolyPolygon16(kTwoTriangles); }); },
       ScreenFail::kNone},
      {"POLYPOLYGON16 with more polygon counts than the record holds",
       [] { return Emf([](EmfWriter& w) { w.PolyPolygon16(kTwoTriangles); }, {{24, 0x40000000}}); },
       ScreenFail::kBadCount, EMR_POLYPOLYGON16},
      {"POLYPOLYGON16 counts adding up past the total",
       [] { return Emf([](EmfWriter& w) { w.PolyPolygon16(kTwoTriangles); }, {{32, 4}}); },
       ScreenFail::kBadCount, EMR_POLYPOLYGON16},
      {"POLYPOLYLINE16 counts adding up to the total only in 32 bits",
       [] { return Emf([](EmfWriter& w) { w.PolyPolyline16(kTwoTriangles); }, {{32, 0xFFFFFFFF}, {36, 7}}); },
       ScreenFail::kBadCount, EMR_POLYPOLYLINE16},
      {"POLYPOLYGON with a total past the record",
       [] { return Emf([](EmfWriter& w) { w.PolyPolygon(kTwoTriangles); }, {{28, 100}}); },
       ScreenFail::kBadCount, EMR_POLYPOLYGON},
  };
  RunCases(cases);
}

// ---- Text ----------------------------------------------------------------------------------------------

TEST(ScreenEmfBytes, KeepsStringsAndAdvancesInsideTheRecord) {
  // In EXTTEXTOUT the character count lies at 44, the string offset at 48, the options at 52 and
  // the advances' offset at 72. Advances moved to 88 end at 88 + 3 * 4 = 100, past the record.
  // POLYTEXTOUTW has its string count at 36 and 40-byte entries from 40, each with its string
  // offset 12 bytes in. A SMALLTEXTOUT written without bounds has its text where the 16-byte
  // rectangle would be; clearing the options makes the rectangle expected again, and the text no
  // longer fits.
  const Case cases[] = {
      {"EXTTEXTOUTW well formed", [] { return Emf([](EmfWriter& w) { ExtTextOut(w, EMR_EXTTEXTOUTW, 3); }); },
       ScreenFail::kNone},
      {"EXTTEXTOUTA well formed", [] { return Emf([](EmfWriter& w) { ExtTextOut(w, EMR_EXTTEXTOUTA, 5); }); },
       ScreenFail::kNone},
      {"EXTTEXTOUTW with x and y advances", [] { return Emf([](EmfWriter& w) { ExtTextOut(w, EMR_EXTTEXTOUTW, 3, ETO_PDY); }); },
       ScreenFail::kNone},
      {"EXTTEXTOUTW of no characters points nowhere",
       [] { return Emf([](EmfWriter& w) { ExtTextOut(w, EMR_EXTTEXTOUTW, 0); }, {{48, 0xFFFFFFFF}, {72, 0xFFFFFFFF}}); },
       ScreenFail::kNone},
      {"EXTTEXTOUTW string at 0xAE00004C",
       [] { return Emf([](EmfWriter& w) { ExtTextOut(w, EMR_EXTTEXTOUTW, 3); }, {{48, 0xAE00004C}}); },
       ScreenFail::kBadText, EMR_EXTTEXTOUTW},
      {"EXTTEXTOUTW string running past the record",
       [] { return Emf([](EmfWriter& w) { ExtTextOut(w, EMR_EXTTEXTOUTW, 3); }, {{44, 1000}}); },
       ScreenFail::kBadText, EMR_EXTTEXTOUTW},
      {"EXTTEXTOUTW advances running past the record",
       [] { return Emf([](EmfWriter& w) { ExtTextOut(w, EMR_EXTTEXTOUTW, 3); }, {{72, 88}}); },
       ScreenFail::kBadText, EMR_EXTTEXTOUTW},
      {"EXTTEXTOUTW with ETO_PDY and one advance per character, the y half in the next record",
       [] {
         return Emf([](EmfWriter& w) {
           // Eight characters are written with one advance each, 32 bytes. The patch then sets
           // ETO_PDY, which doubles the advances read to 64 bytes.
           ExtTextOut(w, EMR_EXTTEXTOUTW, 8);
           // Gives the extra 32 bytes something to fall on: advances may run into later records,
           // but not past the metafile. The next row leaves this record out and is refused.
           w.Comment(std::vector<uint8_t>(4, 0));
         }, {{52, ETO_PDY}});
       },
       ScreenFail::kNone},
      {"EXTTEXTOUTW with ETO_PDY and one advance per character at the metafile's end",
       [] { return Emf([](EmfWriter& w) { ExtTextOut(w, EMR_EXTTEXTOUTW, 8); }, {{52, ETO_PDY}}); },
       ScreenFail::kBadText, EMR_EXTTEXTOUTW},
      {"POLYTEXTOUTW well formed", [] { return Emf([](EmfWriter& w) { PolyTextOutW(w, 2); }); }, ScreenFail::kNone},
      {"POLYTEXTOUTW with more strings than the record holds",
       [] { return Emf([](EmfWriter& w) { PolyTextOutW(w, 2); }, {{36, 3}}); }, ScreenFail::kBadCount,
       EMR_POLYTEXTOUTW},
      {"POLYTEXTOUTW whose second string lies outside",
       [] { return Emf([](EmfWriter& w) { PolyTextOutW(w, 2); }, {{40 + 40 + 12, 0xFFFF0000}}); },
       ScreenFail::kBadText, EMR_POLYTEXTOUTW},
      {"SMALLTEXTOUT with bounds", [] { return Emf([](EmfWriter& w) { SmallTextOut(w, 3, 0); }); }, ScreenFail::kNone},
      {"SMALLTEXTOUT of 8-bit characters without bounds",
       [] { return Emf([](EmfWriter& w) { SmallTextOut(w, 5, 0x0300); }); }, ScreenFail::kNone},
      {"SMALLTEXTOUT text running past the record",
       [] { return Emf([](EmfWriter& w) { SmallTextOut(w, 3, 0); }, {{16, 100}}); }, ScreenFail::kBadText,
       kEmrSmallTextOut},
      {"SMALLTEXTOUT that drops ETO_NO_RECT has no room for its text",
       [] { return Emf([](EmfWriter& w) { SmallTextOut(w, 4, 0x0100); }, {{20, 0}}); }, ScreenFail::kBadText,
       kEmrSmallTextOut},
  };
  RunCases(cases);
}

// ---- Regions --------------------------------------------------------------------------------------------

TEST(ScreenEmfBytes, KeepsRegionDataInsideTheRecord) {
  // The value 48 in each of these records is the size of the region data: a 32-byte header and one
  // 16-byte rectangle. The words before it differ by type, so the same header field sits at a
  // different offset in each record.
  const auto clip = [](EmfWriter& w) { RegionRecord(w, EMR_EXTSELECTCLIPRGN, {48, RGN_COPY}); };
  const auto fill = [](EmfWriter& w) { RegionRecord(w, EMR_FILLRGN, {0, 0, 50, 50, 48, 1}); };
  const auto frame = [](EmfWriter& w) { RegionRecord(w, EMR_FRAMERGN, {0, 0, 50, 50, 48, 1, 1, 1}); };
  const auto invert = [](EmfWriter& w) { RegionRecord(w, EMR_INVERTRGN, {0, 0, 50, 50, 48}); };
  const auto paint = [](EmfWriter& w) { RegionRecord(w, EMR_PAINTRGN, {0, 0, 50, 50, 48}); };
  // The rectangle count lies 8 bytes into the region data: at 24 for the clip record, 48 for
  // FRAMERGN and 36 for PAINTRGN. Two rectangles need 32 + 2 * 16 = 64 bytes where 48 are given.
  // 0x10000000 rectangles of 16 bytes make exactly 2^32, which is 0 in 32 bits, so only a wider
  // product exposes that count. The rows capture the builders by reference, which holds because
  // RunCases runs them before this test returns.
  const Case cases[] = {
      {"EXTSELECTCLIPRGN well formed", [&] { return Emf(clip); }, ScreenFail::kNone},
      {"EXTSELECTCLIPRGN without data resets the clip",
       [] { return Emf([](EmfWriter& w) { Words(w, EMR_EXTSELECTCLIPRGN, {0, RGN_COPY}); }); }, ScreenFail::kNone},
      {"EXTSELECTCLIPRGN data past the record", [&] { return Emf(clip, {{8, 64}}); }, ScreenFail::kBadRegion,
       EMR_EXTSELECTCLIPRGN},
      {"EXTSELECTCLIPRGN data smaller than its header", [&] { return Emf(clip, {{8, 16}}); },
       ScreenFail::kBadRegion, EMR_EXTSELECTCLIPRGN},
      {"EXTSELECTCLIPRGN with more rectangles than data", [&] { return Emf(clip, {{24, 2}}); },
       ScreenFail::kBadRegion, EMR_EXTSELECTCLIPRGN},
      {"FILLRGN well formed", [&] { return Emf(fill); }, ScreenFail::kNone},
      {"FILLRGN data smaller than its header", [&] { return Emf(fill, {{24, 16}}); }, ScreenFail::kBadRegion,
       EMR_FILLRGN},
      {"FRAMERGN well formed", [&] { return Emf(frame); }, ScreenFail::kNone},
      {"FRAMERGN with more rectangles than data", [&] { return Emf(frame, {{48, 3}}); }, ScreenFail::kBadRegion,
       EMR_FRAMERGN},
      {"INVERTRGN well formed", [&] { return Emf(invert); }, ScreenFail::kNone},
      {"INVERTRGN data past the record", [&] { return Emf(invert, {{24, 52}}); }, ScreenFail::kBadRegion,
       EMR_INVERTRGN},
      {"PAINTRGN well formed", [&] { return Emf(paint); }, ScreenFail::kNone},
      {"PAINTRGN rectangle count that wraps 32 bits", [&] { return Emf(paint, {{36, 0x10000000}}); },
       ScreenFail::kBadRegion, EMR_PAINTRGN},
      {"PAINTRGN header claiming more than 32 bytes", [&] { return Emf(paint, {{28, 48}}); },
       ScreenFail::kBadRegion, EMR_PAINTRGN},
  };
  RunCases(cases);
}

// ---- Bitmaps ---------------------------------------------------------------------------------------------

const PackedDibParts& Dib24() {  // 4 x 3, 12-byte rows, 36 bytes of bits
  // Static because the slot lists hold a pointer to the bitmap, and the builders run later than
  // the tables that name them.
  static const PackedDibParts dib = ZeroDib(4, 3, 24);
  return dib;
}
const PackedDibParts& Dib32() {  // 2 x 2, 16 bytes of bits
  static const PackedDibParts dib = ZeroDib(2, 2, 32);
  return dib;
}
const PackedDibParts& Dib1() {  // 8 x 8, two colours, 32 bytes of bits
  // One byte of pixels per row, padded to 4, times 8 rows gives the 32 bytes.
  static const PackedDibParts dib = ZeroDib(8, 8, 1);
  return dib;
}
// 8 bits per pixel with biClrUsed 0 but only four colours: the table the player reads is 1024 bytes.
const PackedDibParts& ShortTableDib8() {
  // The four colours take 16 bytes. With biClrUsed 0 an 8-bit bitmap means 256 entries of 4 bytes,
  // so the table read is 1008 bytes longer than the one stored.
  static const PackedDibParts dib = [] {
    DibDesc desc;
    desc.width = 4;
    desc.height = 2;
    desc.bit_count = 8;
    desc.colors = {0, 0xFFFFFF, 0xFF, 0xFF00};
    desc.bits.assign(8, 1);
    return PackDib(desc);
  }();
  return dib;
}
const PackedDibParts& Rle8Dib() {
  static const PackedDibParts dib = [] {
    DibDesc desc;
    // The stream is 4 bytes while the plain rows would take 8, so a compressed bitmap has to be
    // measured by its stated image size and not by width and height.
    desc.width = 4;
    desc.height = 2;
    desc.bit_count = 8;
    desc.compression = BI_RLE8;
    desc.colors.assign(256, 0);
    desc.bits = {4, 1, 0, 1};  // four pixels of colour 1, end of bitmap
    return PackDib(desc);
  }();
  return dib;
}
const PackedDibParts& CoreDib24() {  // BITMAPCOREHEADER, 2 x 2
  static const PackedDibParts dib = [] {
    ByteSink info;
    // The 12-byte header has 16-bit width, height, planes and bit count, so none of its fields lie
    // where the longer header has them.
    info.U32(12);
    info.U16(2);
    info.U16(2);
    info.U16(1);
    info.U16(24);
    // Two pixels of 3 bytes make 6, padded to 8 per row, so two rows take 16 bytes.
    return PackedDibParts{info.bytes(), Bytes(16, 0)};
  }();
  return dib;
}
// 4 x 2 at 8 bits: a table of 256 palette indexes, or none at all.
const PackedDibParts& PalColorsDib8() {
  static const PackedDibParts dib = [] {
    DibDesc desc;
    desc.width = 4;
    desc.height = 2;
    desc.bit_count = 8;
    // Table entries are 16-bit palette indexes here: 512 bytes for 256 entries instead of 1024.
    desc.pal_colors = true;
    desc.colors.assign(256, 0);
    desc.bits.assign(8, 0);
    return PackDib(desc);
  }();
  return dib;
}
const PackedDibParts& NoTableDib8() {
  static const PackedDibParts dib = [] {
    DibDesc desc;
    desc.width = 4;
    desc.height = 2;
    desc.bit_count = 8;
    // Colours are left empty, so the pixels follow the header at once. Whether that is well formed
    // depends on the usage field of the record it is put in.
    desc.bits.assign(8, 0);
    return PackDib(desc);
  }();
  return dib;
}

// The BITMAPINFO follows the 100 fixed bytes, which is why the rows below patch the height at 100
// + 8.
void BitBlt24(EmfWriter& w) { DibRecord(w, EMR_BITBLT, 100, {{kBltSlots, &Dib24()}}); }
void StretchDibits(EmfWriter& w, const PackedDibParts& dib) { DibRecord(w, EMR_STRETCHDIBITS, 80, {{kDibitsSlots, &dib}}); }
void StretchDibits24(EmfWriter& w) { StretchDibits(w, Dib24()); }
constexpr uint32_t kInfo80 = 80;  // where DibRecord puts the BITMAPINFO of an 80-byte record

TEST(ScreenEmfBytes, KeepsEmbeddedBitmapsInsideTheRecord) {
  // In the BITBLT family the bitmap's header offset lies at 84, its bits at 92 and their size at
  // 96; MASKBLT has its mask header offset at 112. The 4 x 3 bitmap needs 36 bytes, so 35 are
  // refused, and so is a height of 4, which needs 48. BITBLT and MASKBLT have their header offsets
  // checked even with no bitmap present, while ALPHABLEND does not. A width of 0x7FFFFFFF with a
  // height of 0x80000000 needs about 1.4e19 bytes, beyond a signed 64-bit number.
  const Case cases[] = {
      {"BITBLT well formed", [] { return Emf(BitBlt24); }, ScreenFail::kNone},
      {"BITBLT without a bitmap", [] { return Emf([](EmfWriter& w) { DibRecord(w, EMR_BITBLT, 100, {}); }); },
       ScreenFail::kNone},
      {"BITBLT header outside the record", [] { return Emf(BitBlt24, {{84, 0x10000}}); }, ScreenFail::kBadDib,
       EMR_BITBLT},
      {"BITBLT without a bitmap still has its header read at offBmi",
       [] { return Emf([](EmfWriter& w) { DibRecord(w, EMR_BITBLT, 100, {}); }, {{84, 0x2C000000}}); },
       ScreenFail::kBadDib, EMR_BITBLT},
      {"MASKBLT without a mask still has the mask header read",
       [] {
         return Emf([](EmfWriter& w) { DibRecord(w, EMR_MASKBLT, 128, {{kBltSlots, &Dib24()}}); }, {{112, 0x2C000000}});
       },
       ScreenFail::kBadDib, EMR_MASKBLT},
      {"ALPHABLEND without a bitmap ignores its offsets",
       [] { return Emf([](EmfWriter& w) { DibRecord(w, EMR_ALPHABLEND, 108, {}); }, {{84, 0x2C000000}}); },
       ScreenFail::kNone},
      {"BITBLT bits one byte short of the rows", [] { return Emf(BitBlt24, {{96, 35}}); }, ScreenFail::kBadDib,
       EMR_BITBLT},
      {"BITBLT bitmap taller than its bits", [] { return Emf(BitBlt24, {{100 + 8, 4}}); }, ScreenFail::kBadDib,
       EMR_BITBLT},
      {"STRETCHBLT bits past the record",
       [] { return Emf([](EmfWriter& w) { DibRecord(w, EMR_STRETCHBLT, 108, {{kBltSlots, &Dib24()}}); }, {{96, 1000}}); },
       ScreenFail::kBadDib, EMR_STRETCHBLT},
      {"MASKBLT well formed",
       [] {
         return Emf([](EmfWriter& w) {
           DibRecord(w, EMR_MASKBLT, 128, {{kBltSlots, &Dib24()}, {kMaskBltMaskSlots, &Dib1()}});
         });
       },
       ScreenFail::kNone},
      {"MASKBLT mask header outside the record",
       [] {
         return Emf([](EmfWriter& w) {
           DibRecord(w, EMR_MASKBLT, 128, {{kBltSlots, &Dib24()}, {kMaskBltMaskSlots, &Dib1()}});
         }, {{112, 0xFFFFFFF0}});
       },
       ScreenFail::kBadDib, EMR_MASKBLT},
      {"PLGBLT mask bits short",
       [] {
         return Emf([](EmfWriter& w) {
           DibRecord(w, EMR_PLGBLT, 140, {{kPlgBltSlots, &Dib24()}, {kPlgBltMaskSlots, &Dib1()}});
         }, {{136, 31}});
       },
       ScreenFail::kBadDib, EMR_PLGBLT},
      {"SETDIBITSTODEVICE carrying fewer rows than the bitmap",
       [] {
         return Emf([](EmfWriter& w) {
           // The field at 72 is the number of scan lines carried and 60 the size of the bits: two
           // rows of 12 bytes are 24. The bits are measured by the lines carried, not by the
           // bitmap's height of 3.
           DibRecord(w, EMR_SETDIBITSTODEVICE, 76, {{kDibitsSlots, &Dib24()}}, {{72, 2}, {60, 24}});
         });
       },
       ScreenFail::kNone},
      {"SETDIBITSTODEVICE with more scan lines than bits",
       [] {
         // Four lines of 12 bytes need 48, and the bitmap has 36.
         return Emf([](EmfWriter& w) { DibRecord(w, EMR_SETDIBITSTODEVICE, 76, {{kDibitsSlots, &Dib24()}}, {{72, 4}}); });
       },
       ScreenFail::kBadDib, EMR_SETDIBITSTODEVICE},
      {"STRETCHDIBITS well formed", [] { return Emf(StretchDibits24); }, ScreenFail::kNone},
      {"STRETCHDIBITS with a core header", [] { return Emf([](EmfWriter& w) { StretchDibits(w, CoreDib24()); }); },
       ScreenFail::kNone},
      {"STRETCHDIBITS without a bitmap", [] { return Emf([](EmfWriter& w) { DibRecord(w, EMR_STRETCHDIBITS, 80, {}); }); },
       ScreenFail::kBadDib, EMR_STRETCHDIBITS},
      {"STRETCHDIBITS header of 20 bytes", [] { return Emf(StretchDibits24, {{kInfo80, 20}}); }, ScreenFail::kBadDib,
       EMR_STRETCHDIBITS},
      {"STRETCHDIBITS header larger than cbBmi", [] { return Emf(StretchDibits24, {{kInfo80, 124}}); },
       ScreenFail::kBadDib, EMR_STRETCHDIBITS},
      {"STRETCHDIBITS at 7 bits per pixel", [] { return Emf(StretchDibits24, {{kInfo80 + 12, 1 | (7u << 16)}}); },
       ScreenFail::kBadDib, EMR_STRETCHDIBITS},
      {"STRETCHDIBITS of negative width", [] { return Emf(StretchDibits24, {{kInfo80 + 4, 0xFFFFFFFC}}); },
       ScreenFail::kBadDib, EMR_STRETCHDIBITS},
      {"STRETCHDIBITS whose rows times height overflow 64 bits",
       [] { return Emf(StretchDibits24, {{kInfo80 + 4, 0x7FFFFFFF}, {kInfo80 + 8, 0x80000000}}); },
       ScreenFail::kBadDib, EMR_STRETCHDIBITS},
      {"STRETCHDIBITS of an unknown compression", [] { return Emf(StretchDibits24, {{kInfo80 + 16, 9}}); },
       ScreenFail::kBadDib, EMR_STRETCHDIBITS},
      {"STRETCHDIBITS RLE8 well formed", [] { return Emf([](EmfWriter& w) { StretchDibits(w, Rle8Dib()); }); },
       ScreenFail::kNone},
      {"STRETCHDIBITS RLE8 stream longer than its bits",
       [] { return Emf([](EmfWriter& w) { StretchDibits(w, Rle8Dib()); }, {{kInfo80 + 20, 100}}); },
       ScreenFail::kBadDib, EMR_STRETCHDIBITS},
      {"STRETCHDIBITS colour table running on into the following records",
       [] {
         return Emf([](EmfWriter& w) {
           StretchDibits(w, ShortTableDib8());
           // Covers the 1008 bytes by which the colour table overruns its own entries. The next
           // row omits this record, and the same bitmap is refused.
           w.Comment(std::vector<uint8_t>(1100, 0));
         });
       },
       ScreenFail::kNone},
      {"STRETCHDIBITS colour table running past the metafile",
       [] { return Emf([](EmfWriter& w) { StretchDibits(w, ShortTableDib8()); }); }, ScreenFail::kBadDib,
       EMR_STRETCHDIBITS},
      {"ALPHABLEND bits short",
       [] { return Emf([](EmfWriter& w) { DibRecord(w, EMR_ALPHABLEND, 108, {{kBltSlots, &Dib32()}}); }, {{96, 12}}); },
       ScreenFail::kBadDib, EMR_ALPHABLEND},
      {"TRANSPARENTBLT bits outside the record",
       [] {
         return Emf([](EmfWriter& w) { DibRecord(w, EMR_TRANSPARENTBLT, 108, {{kBltSlots, &Dib32()}}); },
                    {{92, 0xFFFFFFFF}});
       },
       ScreenFail::kBadDib, EMR_TRANSPARENTBLT},
      {"CREATEDIBPATTERNBRUSHPT bits short",
       [] {
         return Emf([](EmfWriter& w) {
           // Field 8 is the object slot. It must be a valid one, or the record would be open to
           // refusal for its handle instead of its bitmap.
           DibRecord(w, EMR_CREATEDIBPATTERNBRUSHPT, 32, {{kBrushSlots, &Dib1()}}, {{8, 1}});
         }, {{28, 28}});
       },
       ScreenFail::kBadDib, EMR_CREATEDIBPATTERNBRUSHPT},
      {"CREATEMONOBRUSH header outside the record",
       [] {
         return Emf([](EmfWriter& w) { DibRecord(w, EMR_CREATEMONOBRUSH, 32, {{kBrushSlots, &Dib1()}}, {{8, 1}}); },
                    {{16, 0x7FFFFFFF}});
       },
       ScreenFail::kBadDib, EMR_CREATEMONOBRUSH},
      {"CREATEDIBPATTERNBRUSHPT with DIB_PAL_COLORS has 16-bit table entries",
       [] {
         return Emf([](EmfWriter& w) {
           // Field 12 says how the table is coded. Sized as 4-byte colours, this table would seem
           // to need 1024 bytes and overrun the file.
           DibRecord(w, EMR_CREATEDIBPATTERNBRUSHPT, 32, {{kBrushSlots, &PalColorsDib8()}}, {{8, 1}, {12, DIB_PAL_COLORS}});
         });
       },
       ScreenFail::kNone},
      {"CREATEDIBPATTERNBRUSHPT with DIB_PAL_INDICES has no table",
       [] {
         return Emf([](EmfWriter& w) {
           // Usage 2 means that the pixels are palette indexes themselves, so an 8-bit bitmap
           // without a table is complete.
           DibRecord(w, EMR_CREATEDIBPATTERNBRUSHPT, 32, {{kBrushSlots, &NoTableDib8()}}, {{8, 1}, {12, 2}});
         });
       },
       ScreenFail::kNone},
      {"CREATEDIBPATTERNBRUSHPT with DIB_RGB_COLORS and no table",
       [] {
         return Emf([](EmfWriter& w) {
           // The same bitmap as in the row above, but this usage calls for 256 colours of 4 bytes,
           // and the metafile ends before 1024 bytes are up.
           DibRecord(w, EMR_CREATEDIBPATTERNBRUSHPT, 32, {{kBrushSlots, &NoTableDib8()}}, {{8, 1}, {12, DIB_RGB_COLORS}});
         });
       },
       ScreenFail::kBadDib, EMR_CREATEDIBPATTERNBRUSHPT},
      {"EXTCREATEPEN with a pattern bitmap",
       [] {
         return Emf([](EmfWriter& w) {
           // Field 36 is the brush style inside the pen description; the pattern style is what
           // makes the pen depend on a bitmap.
           DibRecord(w, EMR_EXTCREATEPEN, 52, {{kPenSlots, &Dib1()}}, {{8, 1}, {36, BS_DIBPATTERNPT}});
         });
       },
       ScreenFail::kNone},
      {"EXTCREATEPEN pattern pen without its bitmap",
       [] { return Emf([](EmfWriter& w) { DibRecord(w, EMR_EXTCREATEPEN, 52, {}, {{8, 1}, {36, BS_DIBPATTERNPT}}); }); },
       ScreenFail::kBadDib, EMR_EXTCREATEPEN},
  };
  RunCases(cases);
}

// ---- Objects, palettes and the remaining counts ------------------------------------------------------------

TEST(ScreenEmfBytes, KeepsObjectIndexesInsideTheHandleTable) {
  // The slot numbers below are chosen around a table of four: 3 is the last slot, 4 lies just past
  // it and 5 is two past.
  static_assert(kCaseHandles == 4);
  // Writing and reading have different limits. Creating or deleting writes to the slot, so index 4
  // is refused; selecting only reads, so 4 passes and 5 does not. For deletion the stock bit does
  // not exempt an index: 0x80000002 stands for slot 2 and passes, 0x80000004 for slot 4 and is
  // refused. Selecting a stock object depends on its number being one that exists.
  const Case cases[] = {
      {"CREATEPEN into the last slot", [] { return Emf([](EmfWriter& w) { w.CreatePen(3, PS_SOLID, 1, 0); }); },
       ScreenFail::kNone},
      {"CREATEPEN into slot 0x89000001",
       [] { return Emf([](EmfWriter& w) { w.CreatePen(0x89000001, PS_SOLID, 1, 0); }); }, ScreenFail::kBadHandle,
       EMR_CREATEPEN},
      {"CREATEPEN into the slot just past the table",
       [] { return Emf([](EmfWriter& w) { w.CreatePen(4, PS_SOLID, 1, 0); }); }, ScreenFail::kBadHandle, EMR_CREATEPEN},
      {"CREATEBRUSHINDIRECT into a stock slot",
       [] { return Emf([](EmfWriter& w) { Words(w, EMR_CREATEBRUSHINDIRECT, {0x80000001, BS_SOLID, 0, 0}); }); },
       ScreenFail::kBadHandle, EMR_CREATEBRUSHINDIRECT},
      {"EXTCREATEPEN into a slot past the table",
       [] { return Emf([](EmfWriter& w) { w.ExtCreatePen(9, PS_SOLID, 1, BS_SOLID, 0, 0); }); },
       ScreenFail::kBadHandle, EMR_EXTCREATEPEN},
      {"SELECTOBJECT of a stock object", [] { return Emf([](EmfWriter& w) { w.SelectStock(NULL_PEN); }); },
       ScreenFail::kNone},
      {"SELECTOBJECT of the slot just past the table only reads the heap's next bytes",
       [] { return Emf([](EmfWriter& w) { w.Select(4); }); }, ScreenFail::kNone},
      {"SELECTOBJECT of a slot two past the table", [] { return Emf([](EmfWriter& w) { w.Select(5); }); },
       ScreenFail::kBadHandle, EMR_SELECTOBJECT},
      {"SELECTOBJECT of a stock number no stock object has",
       [] { return Emf([](EmfWriter& w) { w.Select(0x80000015); }); }, ScreenFail::kBadHandle, EMR_SELECTOBJECT},
      {"DELETEOBJECT of a stock object whose number is a slot of the table",
       [] { return Emf([](EmfWriter& w) { w.Delete(0x80000002); }); }, ScreenFail::kNone},
      {"DELETEOBJECT of a stock object whose number lies past the table",
       [] { return Emf([](EmfWriter& w) { w.Delete(0x80000004); }); }, ScreenFail::kBadHandle, EMR_DELETEOBJECT},
      {"DELETEOBJECT of the slot just past the table, which it clears",
       [] { return Emf([](EmfWriter& w) { w.Delete(4); }); }, ScreenFail::kBadHandle, EMR_DELETEOBJECT},
      {"FILLRGN with a stock brush",
       [] { return Emf([](EmfWriter& w) { RegionRecord(w, EMR_FILLRGN, {0, 0, 50, 50, 48, 0x80000002}); }); },
       ScreenFail::kNone},
      {"FILLRGN with a brush two past the table",
       [] { return Emf([](EmfWriter& w) { RegionRecord(w, EMR_FILLRGN, {0, 0, 50, 50, 48, 5}); }); },
       ScreenFail::kBadHandle, EMR_FILLRGN},
      {"SETCOLORSPACE of the stock colour space",
       [] { return Emf([](EmfWriter& w) { Words(w, EMR_SETCOLORSPACE, {0x80000014}); }); }, ScreenFail::kNone},
      {"SETPALETTEENTRIES of a palette well past the table",
       [] { return Emf([](EmfWriter& w) { Words(w, EMR_SETPALETTEENTRIES, {7, 0, 1, 0}); }); },
       ScreenFail::kBadHandle, EMR_SETPALETTEENTRIES},
      {"every object index checks against the header's count",
       [] {
         return Emf([](EmfWriter& w) {
           // With a count of 1, slot 1 is already past the table, though it would be fine with the
           // usual four. A limit fixed in the screen would miss this.
           w.OverrideHandleCount(1);
           w.CreatePen(1, PS_SOLID, 1, 0);
         });
       },
       ScreenFail::kBadHandle, EMR_CREATEPEN},
  };
  RunCases(cases);
}

TEST(ScreenEmfBytes, RefusesValuesThePlayerCannotTake) {
  constexpr uint32_t kOne = 0x3F800000;  // 1.0f
  // Makes a builder for either transform record, with only the third matrix value, m21, varying.
  // Both lambdas capture by value because they run after this call has returned.
  const auto transform = [](uint32_t type, uint32_t m21) {
    return [type, m21] {
      return Emf([type, m21](EmfWriter& w) {
        if (type == EMR_SETWORLDTRANSFORM) {
          Words(w, type, {kOne, 0, m21, kOne, 0, 0});
        } else {
          // This record has one more word than SETWORLDTRANSFORM: the mode that says how the
          // matrix is combined.
          Words(w, type, {kOne, 0, m21, kOne, 0, 0, MWT_LEFTMULTIPLY});
        }
      });
    };
  };
  // INT_MIN has no positive counterpart in 32 bits, so a level count cannot be had by negating it.
  // For the floats, an exponent of all ones marks infinity or NaN: 0x7F7FFFFF is the last finite
  // value and 0x7F800000, the next pattern, is infinity.
  const Case cases[] = {
      {"RESTOREDC one level up", [] { return Emf([](EmfWriter& w) { w.SaveDC().RestoreDC(-1); }); }, ScreenFail::kNone},
      {"RESTOREDC to INT_MIN levels up",
       [] { return Emf([](EmfWriter& w) { w.SaveDC().RestoreDC(INT32_MIN); }); }, ScreenFail::kBadValue,
       EMR_RESTOREDC},
      {"SETWORLDTRANSFORM with the largest finite shear", transform(EMR_SETWORLDTRANSFORM, 0x7F7FFFFF),
       ScreenFail::kNone},
      {"SETWORLDTRANSFORM with a NaN shear", transform(EMR_SETWORLDTRANSFORM, 0xFFFFFFFE), ScreenFail::kBadValue,
       EMR_SETWORLDTRANSFORM},
      {"MODIFYWORLDTRANSFORM with an infinite shear", transform(EMR_MODIFYWORLDTRANSFORM, 0x7F800000),
       ScreenFail::kBadValue, EMR_MODIFYWORLDTRANSFORM},
  };
  RunCases(cases);
}

TEST(ScreenEmfBytes, KeepsEntriesAndPayloadsInsideTheRecord) {
  // Makes a builder for a gradient of two vertices and one shape; the rows vary the mode and the
  // vertex indexes. Captured by value, since the builder outlives the call.
  const auto gradient = [](uint32_t mode, std::vector<uint32_t> shape) {
    return [mode, shape] {
      return Emf([mode, shape](EmfWriter& w) {
        // Bounds, 2 vertices, 1 shape and the mode, then two vertices of 16 bytes each: x, y and
        // four 16-bit colour parts.
        std::vector<uint32_t> words = {0, 0, 9, 9, 2, 1, mode, 0, 0, 0, 0, 9, 9, 0xFF00, 0xFF00};
        // The indexes come last. Only 0 and 1 name a vertex, and a shape short of an index ends
        // the record too early.
        words.insert(words.end(), shape.begin(), shape.end());
        w.Record(EMR_GRADIENTFILL, words);
      });
    };
  };
  // A palette's entry count is the upper half of its second word: 0x00020300 has 2 entries, as
  // many as follow, while 0x00030300 claims 3. The EXTESCAPE row announces 8 bytes of data and has
  // one word of 4. The EOF row claims two 4-byte palette entries at offset 16 of a 20-byte record,
  // where only 4 bytes are left.
  const Case cases[] = {
      {"CREATEPALETTE well formed",
       [] { return Emf([](EmfWriter& w) { Words(w, EMR_CREATEPALETTE, {1, 0x00020300, 0xFF, 0xFF00}); }); },
       ScreenFail::kNone},
      {"CREATEPALETTE with more entries than the record holds",
       [] { return Emf([](EmfWriter& w) { Words(w, EMR_CREATEPALETTE, {1, 0x00030300, 0xFF, 0xFF00}); }); },
       ScreenFail::kBadCount, EMR_CREATEPALETTE},
      {"SETPALETTEENTRIES with more entries than the record holds",
       [] { return Emf([](EmfWriter& w) { Words(w, EMR_SETPALETTEENTRIES, {1, 0, 2, 0}); }); }, ScreenFail::kBadCount,
       EMR_SETPALETTEENTRIES},
      {"GDICOMMENT well formed", [] { return Emf([](EmfWriter& w) { w.Comment(std::vector<uint8_t>(5, 7)); }); },
       ScreenFail::kNone},
      {"GDICOMMENT data past the record",
       [] { return Emf([](EmfWriter& w) { w.Comment(std::vector<uint8_t>(8, 7)); }, {{8, 9}}); },
       ScreenFail::kBadCount, EMR_GDICOMMENT},
      {"EXTESCAPE data past the record",
       [] { return Emf([](EmfWriter& w) { Words(w, kEmrExtEscape, {0x1000, 8, 0}); }); }, ScreenFail::kBadCount,
       kEmrExtEscape},
      {"EXTCREATEPEN dashes past the record",
       [] {
         const uint32_t dashes[] = {3, 1};
         // Two dashes are written, then the count at 48 is raised to 3, so the last one would be
         // read from past the record. The array is captured by reference, which works because Emf
         // calls the lambda before it returns.
         return Emf([&](EmfWriter& w) { w.ExtCreatePen(1, PS_USERSTYLE, 1, BS_SOLID, 0, 0, dashes); }, {{48, 3}});
       },
       ScreenFail::kBadCount, EMR_EXTCREATEPEN},
      {"GRADIENTFILL rectangle well formed", gradient(kGradientRectH, {0, 1}), ScreenFail::kNone},
      {"GRADIENTFILL vertex index past the vertices", gradient(kGradientRectH, {0, 2}), ScreenFail::kBadCount,
       EMR_GRADIENTFILL},
      {"GRADIENTFILL triangle without its third index", gradient(kGradientTriangle, {0, 1}),
       ScreenFail::kBadCount, EMR_GRADIENTFILL},
      {"EOF palette past the record", [] { return Emf([](EmfWriter& w) { Words(w, EMR_EOF, {2, 16, 20}); }); },
       ScreenFail::kBadCount, EMR_EOF},
  };
  RunCases(cases);
}

}  // namespace
}  // namespace qel::test
