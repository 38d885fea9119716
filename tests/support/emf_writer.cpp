// Record layouts of EMF and WMF as tests write them; byte order and padding live here only.
// Never calls GDI and never rejects anything: a test that wants a broken file gets one.
#include "tests/support/emf_writer.h"

#include <algorithm>
#include <cstring>

namespace qel::test {

namespace {

// Record type numbers as the file format assigns them; kept here so this file needs no GDI header
// beyond the structure types.
enum : uint32_t {
  kEmrHeader = 1,
  kEmrPolyBezier16 = 85,
  kEmrPolyBezierTo16 = 88,
  kEmrOffsetClipRgn = 26,
  kEmrSetMetaRgn = 28,
  kEmrArc = 45,
  kEmrChord = 46,
  kEmrPie = 47,
  kEmrSelectPalette = 48,
  kEmrCreatePalette = 49,
  kEmrRealizePalette = 52,
  kEmrSetArcDirection = 57,
  kEmrSetMiterLimit = 58,
  kEmrBeginPath = 59,
  kEmrEndPath = 60,
  kEmrCloseFigure = 61,
  kEmrFillPath = 62,
  kEmrStrokeAndFillPath = 63,
  kEmrStrokePath = 64,
  kEmrSelectClipPath = 67,
  kEmrAbortPath = 68,
  kEmrExtSelectClipRgn = 75,
  kEmrPolygon = 3,
  kEmrPolyline = 4,
  kEmrPolyPolygon = 8,
  kEmrSetWindowExtEx = 9,
  kEmrSetWindowOrgEx = 10,
  kEmrSetViewportExtEx = 11,
  kEmrSetViewportOrgEx = 12,
  kEmrSetBrushOrgEx = 13,
  kEmrEof = 14,
  kEmrSetPixelV = 15,
  kEmrSetMapMode = 17,
  kEmrSetBkMode = 18,
  kEmrSetPolyFillMode = 19,
  kEmrSetRop2 = 20,
  kEmrSetStretchBltMode = 21,
  kEmrSetTextColor = 24,
  kEmrSetBkColor = 25,
  kEmrMoveToEx = 27,
  kEmrExcludeClipRect = 29,
  kEmrIntersectClipRect = 30,
  kEmrSaveDc = 33,
  kEmrRestoreDc = 34,
  kEmrSetWorldTransform = 35,
  kEmrModifyWorldTransform = 36,
  kEmrSelectObject = 37,
  kEmrCreatePen = 38,
  kEmrCreateBrushIndirect = 39,
  kEmrDeleteObject = 40,
  kEmrEllipse = 42,
  kEmrRectangle = 43,
  kEmrRoundRect = 44,
  kEmrLineTo = 54,
  kEmrGdiComment = 70,
  kEmrBitBlt = 76,
  kEmrStretchBlt = 77,
  kEmrAlphaBlend = 114,
  kEmrSetTextAlign = 22,
  kEmrExtCreateFontIndirectW = 82,
  kEmrExtTextOutW = 84,
  kEmrSetDiBitsToDevice = 80,
  kEmrStretchDiBits = 81,
  kEmrPolygon16 = 86,
  kEmrPolyline16 = 87,
  kEmrPolylineTo16 = 89,
  kEmrPolyPolyline16 = 90,
  kEmrPolyPolygon16 = 91,
  kEmrCreateMonoBrush = 93,
  kEmrCreateDibPatternBrushPt = 94,
  kEmrExtCreatePen = 95,
};

// Set in an object index to name a stock object instead of an entry of the metafile's handle
// table.
constexpr uint32_t kStockFlag = 0x80000000u;
constexpr uint32_t kEmfSignature = 0x464D4520u;  // " EMF"

void PutRect(ByteSink& s, int32_t l, int32_t t, int32_t r, int32_t b) {
  s.I32(l);
  s.I32(t);
  s.I32(r);
  s.I32(b);
}

void PutXform(ByteSink& s, const XFORM& xf) {
  s.F32(xf.eM11);
  s.F32(xf.eM12);
  s.F32(xf.eM21);
  s.F32(xf.eM22);
  s.F32(xf.eDx);
  s.F32(xf.eDy);
}

// Bounds that a point list covers; records carry them but players ignore them.
RECTL BoundsOf(std::span<const POINTL> pts) {
  // An inverted rectangle stands for "no area", since bounds here include their right and bottom
  // edges; {0, 0, 0, 0} would cover one pixel.
  if (pts.empty()) return {0, 0, -1, -1};
  // Seeded from the first point and not from zero, so the origin does not creep into the box. The
  // points (5, 7) and (9, 3) give {5, 3, 9, 7}.
  RECTL r{pts[0].x, pts[0].y, pts[0].x, pts[0].y};
  for (const POINTL& p : pts) {
    r.left = std::min(r.left, p.x);
    r.top = std::min(r.top, p.y);
    r.right = std::max(r.right, p.x);
    r.bottom = std::max(r.bottom, p.y);
  }
  return r;
}

}  // namespace

// Low byte first whatever the host's byte order is: 0x1234 becomes 34 12. The wider writers build
// on this one, so the order is decided here.
void ByteSink::U16(uint16_t v) {
  U8(static_cast<uint8_t>(v));
  U8(static_cast<uint8_t>(v >> 8));
}

void ByteSink::U32(uint32_t v) {
  U16(static_cast<uint16_t>(v));
  U16(static_cast<uint16_t>(v >> 16));
}

// Stores the float's bit pattern and not a converted number; memcpy gets at the bits without
// breaking the aliasing rules.
void ByteSink::F32(float v) {
  uint32_t bits = 0;
  std::memcpy(&bits, &v, sizeof bits);
  U32(bits);
}

// Aligns to the start of the sink, not to the start of a record. The two agree as long as each
// record begins on a multiple of four, which End sees to by padding the record before it.
void ByteSink::PadTo4() {
  while (bytes_.size() % 4 != 0) U8(0);
}

// Overwrites in place, and grows the sink with zeros when the offset lies past the end. Bytes
// beyond the patched pair keep their values.
void ByteSink::PatchU16(size_t offset, uint16_t v) {
  if (bytes_.size() < offset + 2) bytes_.resize(offset + 2);
  bytes_[offset] = static_cast<uint8_t>(v);
  bytes_[offset + 1] = static_cast<uint8_t>(v >> 8);
}

void ByteSink::PatchU32(size_t offset, uint32_t v) {
  PatchU16(offset, static_cast<uint16_t>(v));
  PatchU16(offset + 2, static_cast<uint16_t>(v >> 16));
}

// Bytes in one DIB row, with the bits rounded up to whole 32-bit units. Width 5 at 24 bits is 120
// bits, (120 + 31) / 32 is 4 units, so 16 bytes. A negative width counts as 0, and the product is
// formed in 64 bits so that a large width does not wrap in the multiplication.
uint32_t DibStride(int32_t width, uint16_t bit_count) {
  const uint64_t w = width < 0 ? 0 : static_cast<uint64_t>(width);
  return static_cast<uint32_t>(((w * bit_count + 31) / 32) * 4);
}

// Builds the header, masks and colour table as one block and keeps the pixel bits apart from it,
// because the records that embed a DIB store a separate offset and size for each. The pixel bits
// are not checked against the width, height or depth.
PackedDibParts PackDib(const DibDesc& d) {
  ByteSink s;
  s.U32(40);
  s.I32(d.width);
  s.I32(d.height);
  s.U16(1);
  s.U16(d.bit_count);
  s.U32(d.compression);
  // Run-length data (1 is RLE8, 2 is RLE4) has a size that cannot be worked out from the
  // dimensions, so it must be stated. The other formats may leave the field 0.
  s.U32(d.compression == 1 || d.compression == 2 ? static_cast<uint32_t>(d.bits.size()) : 0);
  s.I32(0);
  s.I32(0);
  // Written as the test gives it and not taken from colors.size(), so the header and the table
  // that follows can be made to disagree.
  s.U32(d.colors_used);
  s.U32(0);
  // With BI_BITFIELDS (3) the channel masks sit between the 40-byte header and any colour table.
  if (d.compression == 3) {
    for (uint32_t m : d.masks) s.U32(m);
  }
  for (uint32_t c : d.colors) {
    // With palette colours the table holds 16-bit indices into the current logical palette instead
    // of 32-bit colour entries.
    if (d.pal_colors) {
      s.U16(static_cast<uint16_t>(c));
    } else {
      s.U32(c & 0x00FFFFFFu);
    }
  }
  // An odd number of 16-bit entries would end off a four-byte boundary: 40 + 3 * 2 is 46, padded
  // to 48. Users of the block take its size to place the bits straight after it.
  s.PadTo4();
  return PackedDibParts{std::move(s.bytes()), d.bits};
}

// ---- EmfWriter ---------------------------------------------------------------------------------

EmfWriter::EmfWriter(RECTL frame_hundredths_mm, RECTL bounds_px, SIZEL device_px, SIZEL device_mm)
    : frame_(frame_hundredths_mm), bounds_(bounds_px), device_px_(device_px), device_mm_(device_mm) {}

// Opens a record: hands its offset back through start and writes a zero where the size belongs.
// The caller appends the parameters and must then pass the same start to End, with no other record
// begun in between.
EmfWriter& EmfWriter::Begin(uint32_t type, size_t* start) {
  *start = body_.size();
  body_.U32(type);
  body_.U32(0);
  return *this;
}

// Closes the record opened at start. The padding comes before the size is patched, so the size
// includes it: a comment with 5 data bytes takes 8 + 4 + 5 = 17 bytes and is recorded as 20.
EmfWriter& EmfWriter::End(size_t start) {
  body_.PadTo4();
  body_.PatchU32(start + 4, static_cast<uint32_t>(body_.size() - start));
  ++records_;
  return *this;
}

// Keeps the highest table index seen, from which Finish derives the header's handle count. A stock
// index has its top bit set and would swamp the maximum, so it is left out.
void EmfWriter::NoteHandle(uint32_t ih) {
  if ((ih & kStockFlag) == 0) max_handle_ = std::max(max_handle_, ih);
}

// Suits records made wholly of 32-bit values. Signed parameters arrive cast to uint32_t, which
// keeps their bits: -1 is stored as 0xFFFFFFFF and reads back as -1.
EmfWriter& EmfWriter::Record(uint32_t type, std::span<const uint32_t> params) {
  size_t start = 0;
  Begin(type, &start);
  for (uint32_t p : params) body_.U32(p);
  return End(start);
}

// Takes the payload as raw bytes after the type and size, for records that have no method of their
// own or that are malformed on purpose. A handle inside the payload is not seen by NoteHandle.
EmfWriter& EmfWriter::RecordBytes(uint32_t type, std::span<const uint8_t> payload) {
  size_t start = 0;
  Begin(type, &start);
  body_.Append(payload);
  return End(start);
}

// Stock index 5, for instance, is written as 0x80000005.
EmfWriter& EmfWriter::SelectStock(uint32_t stock_index) {
  return Record(kEmrSelectObject, {kStockFlag | stock_index});
}

EmfWriter& EmfWriter::CreatePen(uint32_t ih, uint32_t style, int32_t width, COLORREF color) {
  NoteHandle(ih);
  // The pen's width is a POINT in the record. Its y part carries no meaning and is the zero after
  // the width.
  return Record(kEmrCreatePen, {ih, style, static_cast<uint32_t>(width), 0u, color});
}

// Writes the fixed fields and then one 32-bit length per dash. The four zeros after the handle are
// the offsets and sizes of a brush bitmap, which this writer leaves out.
EmfWriter& EmfWriter::ExtCreatePen(uint32_t ih, uint32_t style, uint32_t width,
                                   uint32_t brush_style, COLORREF color, uint32_t hatch,
                                   std::span<const uint32_t> dashes) {
  NoteHandle(ih);
  size_t start = 0;
  Begin(kEmrExtCreatePen, &start);
  body_.U32(ih);
  body_.U32(0);  // no DIB
  body_.U32(0);
  body_.U32(0);
  body_.U32(0);
  body_.U32(style);
  body_.U32(width);
  body_.U32(brush_style);
  body_.U32(color);
  body_.U32(hatch);
  // The dash count comes straight from the span, so it agrees with the entries that follow. The
  // style is not checked against it: dashes are written even when the style does not ask for them.
  body_.U32(static_cast<uint32_t>(dashes.size()));
  for (uint32_t d : dashes) body_.U32(d);
  return End(start);
}

EmfWriter& EmfWriter::CreateBrush(uint32_t ih, uint32_t style, COLORREF color, uint32_t hatch) {
  NoteHandle(ih);
  return Record(kEmrCreateBrushIndirect, {ih, style, color, hatch});
}

// Common body of the two bitmap brushes, whose records differ just in their type number.
EmfWriter& EmfWriter::BrushWithDib(uint32_t type, uint32_t ih, uint32_t usage,
                                   const PackedDibParts& dib) {
  NoteHandle(ih);
  size_t start = 0;
  Begin(type, &start);
  // Type, size and the six fields below are eight 32-bit values, 32 bytes. Offsets count from the
  // start of the record, so a 48-byte info block puts the bits at 32 + 48 = 80.
  const uint32_t fixed = 32;
  const uint32_t off_bmi = fixed;
  const uint32_t off_bits = off_bmi + static_cast<uint32_t>(dib.info.size());
  body_.U32(ih);
  body_.U32(usage);
  body_.U32(off_bmi);
  body_.U32(static_cast<uint32_t>(dib.info.size()));
  body_.U32(off_bits);
  body_.U32(static_cast<uint32_t>(dib.bits.size()));
  body_.Append(dib.info);
  body_.Append(dib.bits);
  return End(start);
}

EmfWriter& EmfWriter::CreateDibPatternBrush(uint32_t ih, uint32_t usage,
                                            const PackedDibParts& dib) {
  return BrushWithDib(kEmrCreateDibPatternBrushPt, ih, usage, dib);
}

EmfWriter& EmfWriter::CreateMonoBrush(uint32_t ih, uint32_t usage, const PackedDibParts& dib) {
  return BrushWithDib(kEmrCreateMonoBrush, ih, usage, dib);
}

// Writes the index as given and does not report it to NoteHandle. A test can therefore select an
// object that was not created without raising the handle count in the header.
EmfWriter& EmfWriter::Select(uint32_t ih) { return Record(kEmrSelectObject, {ih}); }
EmfWriter& EmfWriter::Delete(uint32_t ih) { return Record(kEmrDeleteObject, {ih}); }

// The corners are stored in the order given, without sorting, so a reversed rectangle reaches the
// player reversed.
EmfWriter& EmfWriter::Rectangle(int32_t l, int32_t t, int32_t r, int32_t b) {
  size_t start = 0;
  Begin(kEmrRectangle, &start);
  PutRect(body_, l, t, r, b);
  return End(start);
}

EmfWriter& EmfWriter::Ellipse(int32_t l, int32_t t, int32_t r, int32_t b) {
  size_t start = 0;
  Begin(kEmrEllipse, &start);
  PutRect(body_, l, t, r, b);
  return End(start);
}

// w and h are the full width and height of the ellipse that rounds the corners, not its radii.
EmfWriter& EmfWriter::RoundRect(int32_t l, int32_t t, int32_t r, int32_t b, int32_t w, int32_t h) {
  size_t start = 0;
  Begin(kEmrRoundRect, &start);
  PutRect(body_, l, t, r, b);
  body_.I32(w);
  body_.I32(h);
  return End(start);
}

// Shared by the records made of bounds, a point count and 32-bit points. An empty list is allowed
// and writes the inverted bounds with a count of 0.
EmfWriter& EmfWriter::Poly32(uint32_t type, std::span<const POINTL> pts) {
  size_t start = 0;
  Begin(type, &start);
  const RECTL b = BoundsOf(pts);
  PutRect(body_, b.left, b.top, b.right, b.bottom);
  body_.U32(static_cast<uint32_t>(pts.size()));
  for (const POINTL& p : pts) {
    body_.I32(p.x);
    body_.I32(p.y);
  }
  return End(start);
}

// Same shape as Poly32 with 16-bit points. Coordinates should lie in -32768..32767: 40000 would be
// stored as -25536, while the bounds, computed before the cut, keep 40000.
EmfWriter& EmfWriter::Poly16(uint32_t type, std::span<const POINTL> pts) {
  size_t start = 0;
  Begin(type, &start);
  const RECTL b = BoundsOf(pts);
  PutRect(body_, b.left, b.top, b.right, b.bottom);
  body_.U32(static_cast<uint32_t>(pts.size()));
  for (const POINTL& p : pts) {
    body_.I16(static_cast<int16_t>(p.x));
    body_.I16(static_cast<int16_t>(p.y));
  }
  return End(start);
}

// Joins the polygons into one list, which supplies both the bounds and the total. A triangle and a
// square are written as 2 polygons, 7 points, the counts 3 and 4, and then the seven points
// without separators.
EmfWriter& EmfWriter::PolyPoly32(uint32_t type, std::span<const std::vector<POINTL>> polys) {
  size_t start = 0;
  Begin(type, &start);
  std::vector<POINTL> all;
  for (const auto& p : polys) all.insert(all.end(), p.begin(), p.end());
  const RECTL b = BoundsOf(all);
  PutRect(body_, b.left, b.top, b.right, b.bottom);
  body_.U32(static_cast<uint32_t>(polys.size()));
  body_.U32(static_cast<uint32_t>(all.size()));
  for (const auto& p : polys) body_.U32(static_cast<uint32_t>(p.size()));
  for (const POINTL& p : all) {
    body_.I32(p.x);
    body_.I32(p.y);
  }
  return End(start);
}

// Differs from PolyPoly32 in the point size alone: the polygon counts stay 32-bit, and the points
// are cut to 16 bits as in Poly16.
EmfWriter& EmfWriter::PolyPoly16(uint32_t type, std::span<const std::vector<POINTL>> polys) {
  size_t start = 0;
  Begin(type, &start);
  std::vector<POINTL> all;
  for (const auto& p : polys) all.insert(all.end(), p.begin(), p.end());
  const RECTL b = BoundsOf(all);
  PutRect(body_, b.left, b.top, b.right, b.bottom);
  body_.U32(static_cast<uint32_t>(polys.size()));
  body_.U32(static_cast<uint32_t>(all.size()));
  for (const auto& p : polys) body_.U32(static_cast<uint32_t>(p.size()));
  for (const POINTL& p : all) {
    body_.I16(static_cast<int16_t>(p.x));
    body_.I16(static_cast<int16_t>(p.y));
  }
  return End(start);
}

EmfWriter& EmfWriter::Polygon(std::span<const POINTL> pts) { return Poly32(kEmrPolygon, pts); }
EmfWriter& EmfWriter::Polyline(std::span<const POINTL> pts) { return Poly32(kEmrPolyline, pts); }
EmfWriter& EmfWriter::Polygon16(std::span<const POINTL> pts) { return Poly16(kEmrPolygon16, pts); }
EmfWriter& EmfWriter::Polyline16(std::span<const POINTL> pts) {
  return Poly16(kEmrPolyline16, pts);
}
EmfWriter& EmfWriter::PolylineTo16(std::span<const POINTL> pts) {
  return Poly16(kEmrPolylineTo16, pts);
}
EmfWriter& EmfWriter::PolyPolygon(std::span<const std::vector<POINTL>> polys) {
  return PolyPoly32(kEmrPolyPolygon, polys);
}
EmfWriter& EmfWriter::PolyPolygon16(std::span<const std::vector<POINTL>> polys) {
  return PolyPoly16(kEmrPolyPolygon16, polys);
}
EmfWriter& EmfWriter::PolyPolyline16(std::span<const std::vector<POINTL>> polys) {
  return PolyPoly16(kEmrPolyPolyline16, polys);
}

EmfWriter& EmfWriter::MoveTo(int32_t x, int32_t y) {
  return Record(kEmrMoveToEx, {static_cast<uint32_t>(x), static_cast<uint32_t>(y)});
}
EmfWriter& EmfWriter::LineTo(int32_t x, int32_t y) {
  return Record(kEmrLineTo, {static_cast<uint32_t>(x), static_cast<uint32_t>(y)});
}
EmfWriter& EmfWriter::SetPixelV(int32_t x, int32_t y, COLORREF color) {
  return Record(kEmrSetPixelV, {static_cast<uint32_t>(x), static_cast<uint32_t>(y), color});
}

EmfWriter& EmfWriter::SetMapMode(uint32_t mode) { return Record(kEmrSetMapMode, {mode}); }
EmfWriter& EmfWriter::SetWindowExt(int32_t cx, int32_t cy) {
  return Record(kEmrSetWindowExtEx, {static_cast<uint32_t>(cx), static_cast<uint32_t>(cy)});
}
EmfWriter& EmfWriter::SetWindowOrg(int32_t x, int32_t y) {
  return Record(kEmrSetWindowOrgEx, {static_cast<uint32_t>(x), static_cast<uint32_t>(y)});
}
EmfWriter& EmfWriter::SetViewportExt(int32_t cx, int32_t cy) {
  return Record(kEmrSetViewportExtEx, {static_cast<uint32_t>(cx), static_cast<uint32_t>(cy)});
}
EmfWriter& EmfWriter::SetViewportOrg(int32_t x, int32_t y) {
  return Record(kEmrSetViewportOrgEx, {static_cast<uint32_t>(x), static_cast<uint32_t>(y)});
}
EmfWriter& EmfWriter::SetBrushOrg(int32_t x, int32_t y) {
  return Record(kEmrSetBrushOrgEx, {static_cast<uint32_t>(x), static_cast<uint32_t>(y)});
}
EmfWriter& EmfWriter::SetBkMode(uint32_t mode) { return Record(kEmrSetBkMode, {mode}); }
EmfWriter& EmfWriter::SetBkColor(COLORREF color) { return Record(kEmrSetBkColor, {color}); }
EmfWriter& EmfWriter::SetTextColor(COLORREF color) { return Record(kEmrSetTextColor, {color}); }
EmfWriter& EmfWriter::SetRop2(uint32_t rop2) { return Record(kEmrSetRop2, {rop2}); }
EmfWriter& EmfWriter::SetPolyFillMode(uint32_t mode) {
  return Record(kEmrSetPolyFillMode, {mode});
}
EmfWriter& EmfWriter::SetStretchBltMode(uint32_t mode) {
  return Record(kEmrSetStretchBltMode, {mode});
}

// A matrix is six floats, so it goes through Begin and End; Record would need its parameters as
// integers.
EmfWriter& EmfWriter::SetWorldTransform(const XFORM& xf) {
  size_t start = 0;
  Begin(kEmrSetWorldTransform, &start);
  PutXform(body_, xf);
  return End(start);
}

EmfWriter& EmfWriter::ModifyWorldTransform(const XFORM& xf, uint32_t mode) {
  size_t start = 0;
  Begin(kEmrModifyWorldTransform, &start);
  PutXform(body_, xf);
  // The mode follows the matrix and says how a player combines it with the current transform:
  // reset to identity, multiply from the left or multiply from the right.
  body_.U32(mode);
  return End(start);
}

// With no parameters the record is just its type and size, 8 bytes.
EmfWriter& EmfWriter::SaveDC() { return Record(kEmrSaveDc, std::span<const uint32_t>{}); }
// A negative value counts back from the newest saved state, so -1 undoes the last SaveDC.
EmfWriter& EmfWriter::RestoreDC(int32_t relative) {
  return Record(kEmrRestoreDc, {static_cast<uint32_t>(relative)});
}

EmfWriter& EmfWriter::IntersectClipRect(int32_t l, int32_t t, int32_t r, int32_t b) {
  size_t start = 0;
  Begin(kEmrIntersectClipRect, &start);
  PutRect(body_, l, t, r, b);
  return End(start);
}

EmfWriter& EmfWriter::ExcludeClipRect(int32_t l, int32_t t, int32_t r, int32_t b) {
  size_t start = 0;
  Begin(kEmrExcludeClipRect, &start);
  PutRect(body_, l, t, r, b);
  return End(start);
}

EmfWriter& EmfWriter::Comment(std::span<const uint8_t> data) {
  size_t start = 0;
  Begin(kEmrGdiComment, &start);
  // The length excludes padding, which is how a reader tells the data from the zeros End may add:
  // 5 bytes are announced as 5 although the record grows to 20.
  body_.U32(static_cast<uint32_t>(data.size()));
  body_.Append(data);
  return End(start);
}

// An empty list writes a region size of 0 and no region data. With RGN_COPY as the mode this makes
// a player drop the current clip region.
EmfWriter& EmfWriter::ExtSelectClipRgn(uint32_t mode, std::span<const RECTL> rects) {
  size_t start = 0;
  Begin(kEmrExtSelectClipRgn, &start);
  // A region takes a 32-byte header and 16 bytes for each rectangle, so two rectangles make 64.
  const uint32_t rgn_bytes = 32 + 16 * static_cast<uint32_t>(rects.size());
  body_.U32(rects.empty() ? 0 : rgn_bytes);
  body_.U32(mode);
  if (!rects.empty()) {
    // The header needs one box around all the rectangles. It starts from the first of them, which
    // the emptiness test above guarantees to exist.
    RECTL b = rects[0];
    for (const RECTL& r : rects) {
      b.left = std::min(b.left, r.left);
      b.top = std::min(b.top, r.top);
      b.right = std::max(b.right, r.right);
      b.bottom = std::max(b.bottom, r.bottom);
    }
    body_.U32(32);  // RGNDATAHEADER
    body_.U32(1);   // RDH_RECTANGLES
    body_.U32(static_cast<uint32_t>(rects.size()));
    // Counts the rectangles' bytes alone, without the 32-byte header that rgn_bytes includes.
    body_.U32(16 * static_cast<uint32_t>(rects.size()));
    PutRect(body_, b.left, b.top, b.right, b.bottom);
    for (const RECTL& r : rects) PutRect(body_, r.left, r.top, r.right, r.bottom);
  }
  return End(start);
}

EmfWriter& EmfWriter::OffsetClipRgn(int32_t dx, int32_t dy) {
  return Record(kEmrOffsetClipRgn, {static_cast<uint32_t>(dx), static_cast<uint32_t>(dy)});
}
EmfWriter& EmfWriter::SetMetaRgn() { return Record(kEmrSetMetaRgn, std::span<const uint32_t>{}); }
EmfWriter& EmfWriter::BeginPath() { return Record(kEmrBeginPath, std::span<const uint32_t>{}); }
EmfWriter& EmfWriter::EndPath() { return Record(kEmrEndPath, std::span<const uint32_t>{}); }
EmfWriter& EmfWriter::CloseFigure() { return Record(kEmrCloseFigure, std::span<const uint32_t>{}); }
EmfWriter& EmfWriter::AbortPath() { return Record(kEmrAbortPath, std::span<const uint32_t>{}); }
// Path painters carry bounds that players ignore.
EmfWriter& EmfWriter::FillPath() { return Record(kEmrFillPath, {0u, 0u, ~0u, ~0u}); }
// ~0u reads back as -1, so these are the same inverted, empty bounds that BoundsOf gives for no
// points.
EmfWriter& EmfWriter::StrokePath() { return Record(kEmrStrokePath, {0u, 0u, ~0u, ~0u}); }
EmfWriter& EmfWriter::StrokeAndFillPath() {
  return Record(kEmrStrokeAndFillPath, {0u, 0u, ~0u, ~0u});
}
EmfWriter& EmfWriter::SelectClipPath(uint32_t mode) { return Record(kEmrSelectClipPath, {mode}); }
EmfWriter& EmfWriter::PolyBezier16(std::span<const POINTL> pts) {
  return Poly16(kEmrPolyBezier16, pts);
}
EmfWriter& EmfWriter::PolyBezierTo16(std::span<const POINTL> pts) {
  return Poly16(kEmrPolyBezierTo16, pts);
}

namespace {
// Arc, chord and pie records share this body: the box of the full ellipse, then two points. The
// points set the directions in which the curve starts and ends and need not lie on it.
void PutArc(ByteSink& s, RECTL box, POINTL start, POINTL end) {
  PutRect(s, box.left, box.top, box.right, box.bottom);
  s.I32(start.x);
  s.I32(start.y);
  s.I32(end.x);
  s.I32(end.y);
}
}  // namespace

EmfWriter& EmfWriter::Arc(RECTL box, POINTL start, POINTL end) {
  size_t at = 0;
  Begin(kEmrArc, &at);
  PutArc(body_, box, start, end);
  return End(at);
}
EmfWriter& EmfWriter::Chord(RECTL box, POINTL start, POINTL end) {
  size_t at = 0;
  Begin(kEmrChord, &at);
  PutArc(body_, box, start, end);
  return End(at);
}
EmfWriter& EmfWriter::Pie(RECTL box, POINTL start, POINTL end) {
  size_t at = 0;
  Begin(kEmrPie, &at);
  PutArc(body_, box, start, end);
  return End(at);
}
EmfWriter& EmfWriter::SetArcDirection(uint32_t direction) {
  return Record(kEmrSetArcDirection, {direction});
}
EmfWriter& EmfWriter::SetMiterLimit(uint32_t limit) { return Record(kEmrSetMiterLimit, {limit}); }

// Writes the handle and a plain LOGFONTW of 92 bytes: five 32-bit numbers, eight single bytes and
// 32 name units. With type, size and handle the record comes to 104 bytes, and the longer extended
// font fields are not written.
EmfWriter& EmfWriter::ExtCreateFontIndirectW(uint32_t ih, const Font& f) {
  NoteHandle(ih);
  size_t start = 0;
  Begin(kEmrExtCreateFontIndirectW, &start);
  body_.U32(ih);
  body_.I32(f.height);
  body_.I32(f.width);
  body_.I32(f.escapement);
  body_.I32(f.orientation);
  body_.I32(f.weight);
  // The order follows LOGFONTW. Eight single bytes fill two 32-bit units, so the face name starts
  // aligned without padding.
  for (uint8_t b : {f.italic, f.underline, f.strike_out, f.charset, f.out_precision, f.clip_precision,
                    f.quality, f.pitch_and_family}) {
    body_.U8(b);
  }
  size_t i = 0;
  // Stops at 31 characters so that at least one of the 32 units is left as terminator. Each char
  // is widened on its own, going through uint8_t so that values above 127 are not sign-extended;
  // "Arial" gives 5 units and 27 zeros.
  for (; i < 31 && f.face[i] != 0; ++i) body_.U16(static_cast<uint8_t>(f.face[i]));
  for (; i < 32; ++i) body_.U16(0);
  return End(start);
}

EmfWriter& EmfWriter::SetTextAlign(uint32_t align) { return Record(kEmrSetTextAlign, {align}); }

// Lays the record out as fixed fields, string, padding and then the optional advances. The text
// must end in a zero, and each char becomes one UTF-16 unit, so multi-byte text is not decoded.
EmfWriter& EmfWriter::ExtTextOutW(int32_t x, int32_t y, uint32_t options, RECTL rect, const char* text,
                                  std::span<const int32_t> dx, uint32_t graphics_mode) {
  size_t start = 0;
  Begin(kEmrExtTextOutW, &start);
  // Type and size 8, bounds 16, graphics mode 4, two scales 8, and the text block 40 make 76. The
  // string follows directly, so this is also its offset.
  constexpr uint32_t kFixed = 76;
  uint32_t chars = 0;
  while (text[chars] != 0) ++chars;
  // Must round just as the PadTo4 after the string does, or the advance offset would miss its
  // data. Three characters take 6 bytes, rounded to 8, so the advances start at 76 + 8 = 84.
  const uint32_t string_bytes = (chars * 2 + 3) / 4 * 4;
  PutRect(body_, rect.left, rect.top, rect.right, rect.bottom);  // bounds: unused by players
  body_.U32(graphics_mode);
  body_.F32(0);
  body_.F32(0);
  body_.I32(x);
  body_.I32(y);
  body_.U32(chars);
  body_.U32(kFixed);
  body_.U32(options);
  PutRect(body_, rect.left, rect.top, rect.right, rect.bottom);
  // An offset of 0 means there are no advances. Otherwise the caller should give one entry per
  // character, because the record has no separate count for them.
  body_.U32(dx.empty() ? 0 : kFixed + string_bytes);
  for (uint32_t i = 0; i < chars; ++i) body_.U16(static_cast<uint8_t>(text[i]));
  body_.PadTo4();
  for (int32_t d : dx) body_.I32(d);
  return End(start);
}

// The body after the handle is a LOGPALETTE: the version word 0x0300, a 16-bit entry count and the
// entries.
EmfWriter& EmfWriter::CreatePalette(uint32_t ih, std::span<const COLORREF> entries) {
  NoteHandle(ih);
  size_t start = 0;
  Begin(kEmrCreatePalette, &start);
  body_.U32(ih);
  body_.U16(0x0300);
  body_.U16(static_cast<uint16_t>(entries.size()));
  // A COLORREF already holds red in its low byte, then green and blue, which is the byte order of
  // a palette entry. The mask clears the flags byte.
  for (COLORREF c : entries) body_.U32(c & 0x00FFFFFFu);  // peRed, peGreen, peBlue, peFlags = 0
  return End(start);
}
EmfWriter& EmfWriter::SelectPalette(uint32_t ih) { return Record(kEmrSelectPalette, {ih}); }
EmfWriter& EmfWriter::RealizePalette() {
  return Record(kEmrRealizePalette, std::span<const uint32_t>{});
}

// dib may be null for raster operations that need no source, such as a pattern fill. The offsets
// and sizes are then all 0 and the record ends after its fixed fields.
EmfWriter& EmfWriter::BitBlt(int32_t x, int32_t y, int32_t cx, int32_t cy, uint32_t rop,
                             int32_t x_src, int32_t y_src, const PackedDibParts* dib,
                             uint32_t usage, COLORREF bk_src) {
  size_t start = 0;
  Begin(kEmrBitBlt, &start);
  // 8 for type and size, 16 bounds, 16 destination, 4 raster operation, 8 source origin, 24
  // transform, 4 background colour, 4 usage and 16 for the offsets and sizes: 100 bytes.
  constexpr uint32_t kFixed = 100;
  const uint32_t cb_bmi = dib ? static_cast<uint32_t>(dib->info.size()) : 0;
  const uint32_t cb_bits = dib ? static_cast<uint32_t>(dib->bits.size()) : 0;
  // Bounds include their last pixel, hence the - 1: x = 10 with cx = 5 covers 10 to 14.
  PutRect(body_, x, y, x + cx - 1, y + cy - 1);
  body_.I32(x);
  body_.I32(y);
  body_.I32(cx);
  body_.I32(cy);
  body_.U32(rop);
  body_.I32(x_src);
  body_.I32(y_src);
  // The transform of the source DC; the identity leaves x_src and y_src as plain bitmap
  // coordinates.
  PutXform(body_, XFORM{1, 0, 0, 1, 0, 0});
  body_.U32(bk_src);
  body_.U32(usage);
  body_.U32(dib ? kFixed : 0);
  body_.U32(cb_bmi);
  body_.U32(dib ? kFixed + cb_bmi : 0);
  body_.U32(cb_bits);
  if (dib) {
    body_.Append(dib->info);
    body_.Append(dib->bits);
  }
  return End(start);
}

// Repeats the BitBlt layout field for field and adds the source size at its end, which is why the
// fixed part is 108 bytes and not 100. AlphaBlend relies on this order, so a change here changes
// its records too.
EmfWriter& EmfWriter::StretchBlt(int32_t x, int32_t y, int32_t cx, int32_t cy, uint32_t rop,
                                 int32_t x_src, int32_t y_src, int32_t cx_src, int32_t cy_src,
                                 const PackedDibParts* dib, uint32_t usage, COLORREF bk_src) {
  size_t start = 0;
  Begin(kEmrStretchBlt, &start);
  constexpr uint32_t kFixed = 108;
  const uint32_t cb_bmi = dib ? static_cast<uint32_t>(dib->info.size()) : 0;
  const uint32_t cb_bits = dib ? static_cast<uint32_t>(dib->bits.size()) : 0;
  PutRect(body_, x, y, x + cx - 1, y + cy - 1);
  body_.I32(x);
  body_.I32(y);
  body_.I32(cx);
  body_.I32(cy);
  body_.U32(rop);
  body_.I32(x_src);
  body_.I32(y_src);
  PutXform(body_, XFORM{1, 0, 0, 1, 0, 0});
  body_.U32(bk_src);
  body_.U32(usage);
  body_.U32(dib ? kFixed : 0);
  body_.U32(cb_bmi);
  body_.U32(dib ? kFixed + cb_bmi : 0);
  body_.U32(cb_bits);
  // The source size comes after the offsets and sizes, away from the source origin.
  body_.I32(cx_src);
  body_.I32(cy_src);
  if (dib) {
    body_.Append(dib->info);
    body_.Append(dib->bits);
  }
  return End(start);
}

// Reuses StretchBlt, since the two records have the same fields: the blend function takes the
// place of the raster operation, and the type is corrected afterwards.
EmfWriter& EmfWriter::AlphaBlend(int32_t x, int32_t y, int32_t cx, int32_t cy, int32_t x_src,
                                 int32_t y_src, int32_t cx_src, int32_t cy_src,
                                 uint8_t constant_alpha, uint8_t alpha_format,
                                 const PackedDibParts& dib) {
  // Taken before StretchBlt appends anything, so it is the offset of the new record's type field.
  const size_t start = body_.size();
  // BlendOp AC_SRC_OVER (0), BlendFlags 0, SourceConstantAlpha, AlphaFormat, low byte first.
  const uint32_t blend = static_cast<uint32_t>(constant_alpha) << 16 |
                         static_cast<uint32_t>(alpha_format) << 24;
  // An alpha of 128 with format 1 makes blend 0x01800000, stored as the bytes 00 00 80 01. The
  // usage and background colour take their declared defaults.
  StretchBlt(x, y, cx, cy, blend, x_src, y_src, cx_src, cy_src, &dib);
  // Only the type changes. StretchBlt has already set the size and counted the record, so End must
  // not run again.
  body_.PatchU32(start, kEmrAlphaBlend);
  return *this;
}

// The field order differs from StretchBlt: the source rectangle precedes the bitmap offsets, and
// the destination size comes last, after the raster operation. The bitmap is a reference, so this
// record always carries one.
EmfWriter& EmfWriter::StretchDIBits(int32_t x, int32_t y, int32_t cx, int32_t cy, int32_t x_src,
                                    int32_t y_src, int32_t cx_src, int32_t cy_src,
                                    const PackedDibParts& dib, uint32_t usage, uint32_t rop) {
  size_t start = 0;
  Begin(kEmrStretchDiBits, &start);
  // 8 for type and size, 16 bounds, 24 for six coordinates, 16 for the offsets and sizes, and 16
  // for usage, raster operation and destination size make 80.
  constexpr uint32_t kFixed = 80;
  const uint32_t cb_bmi = static_cast<uint32_t>(dib.info.size());
  PutRect(body_, x, y, x + cx - 1, y + cy - 1);
  body_.I32(x);
  body_.I32(y);
  body_.I32(x_src);
  body_.I32(y_src);
  body_.I32(cx_src);
  body_.I32(cy_src);
  body_.U32(kFixed);
  body_.U32(cb_bmi);
  body_.U32(kFixed + cb_bmi);
  body_.U32(static_cast<uint32_t>(dib.bits.size()));
  body_.U32(usage);
  body_.U32(rop);
  body_.I32(cx);
  body_.I32(cy);
  body_.Append(dib.info);
  body_.Append(dib.bits);
  return End(start);
}

// start_scan and scans say which rows of the image the bits hold. They are written as given and
// not compared with the bitmap's height or the number of bytes.
EmfWriter& EmfWriter::SetDIBitsToDevice(int32_t x, int32_t y, int32_t x_src, int32_t y_src,
                                        int32_t cx_src, int32_t cy_src, uint32_t start_scan,
                                        uint32_t scans, const PackedDibParts& dib,
                                        uint32_t usage) {
  size_t start = 0;
  Begin(kEmrSetDiBitsToDevice, &start);
  constexpr uint32_t kFixed = 76;
  const uint32_t cb_bmi = static_cast<uint32_t>(dib.info.size());
  // This operation does not scale, so the source size is also the size on the destination.
  PutRect(body_, x, y, x + cx_src - 1, y + cy_src - 1);
  body_.I32(x);
  body_.I32(y);
  body_.I32(x_src);
  body_.I32(y_src);
  body_.I32(cx_src);
  body_.I32(cy_src);
  body_.U32(kFixed);
  body_.U32(cb_bmi);
  body_.U32(kFixed + cb_bmi);
  body_.U32(static_cast<uint32_t>(dib.bits.size()));
  body_.U32(usage);
  body_.U32(start_scan);
  body_.U32(scans);
  body_.Append(dib.info);
  body_.Append(dib.bits);
  return End(start);
}

// Stores the change for Finish instead of applying it now, because the header does not exist yet.
// Offsets count from the start of the finished file, and the bytes are copied, so the caller's
// buffer may go away.
EmfWriter& EmfWriter::Patch(size_t offset, std::span<const uint8_t> bytes) {
  patches_.push_back(PatchAt{offset, Bytes(bytes.begin(), bytes.end())});
  return *this;
}

EmfWriter& EmfWriter::PatchU32(size_t offset, uint32_t v) {
  const uint8_t b[4] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8),
                        static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 24)};
  return Patch(offset, b);
}

// File offset at which the next record will start. Taken just before a record is added, it lets a
// test aim a patch: this value + 4 is that record's size field.
size_t EmfWriter::NextRecordOffset() const {
  return static_cast<size_t>(header_size_) + body_.size();
}

// Puts the file together in a fixed order: header with zero counts, records, end record, true
// counts, then the patches. The totals depend on what comes after the header, so they are filled
// in at the end.
Bytes EmfWriter::Finish() {
  ByteSink out;
  const uint32_t header_size = static_cast<uint32_t>(header_size_);
  out.U32(kEmrHeader);
  out.U32(header_size);
  PutRect(out, bounds_.left, bounds_.top, bounds_.right, bounds_.bottom);
  PutRect(out, frame_.left, frame_.top, frame_.right, frame_.bottom);
  out.U32(kEmfSignature);
  out.U32(0x00010000u);
  out.U32(0);  // nBytes, patched below
  out.U32(0);  // nRecords
  out.U16(0);  // nHandles
  out.U16(0);
  out.U32(0);  // no description
  out.U32(0);
  out.U32(0);  // no palette
  out.I32(device_px_.cx);
  out.I32(device_px_.cy);
  out.I32(device_mm_.cx);
  out.I32(device_mm_.cy);
  // The base header is 88 bytes. Sizes from 100 add the three pixel format and OpenGL fields, and
  // sizes from 108 add the device size in micrometres.
  if (header_size >= 100) {
    out.U32(0);  // no pixel format
    out.U32(0);
    out.U32(0);  // not OpenGL
  }
  if (header_size >= 108) {
    // Millimetres to micrometres: 320 mm is written as 320000.
    out.I32(device_mm_.cx * 1000);
    out.I32(device_mm_.cy * 1000);
  }
  out.Append(body_.bytes());
  // records_ counts what End closed, and the header is a record as well.
  uint32_t records = records_ + 1;
  // The end record is 20 bytes: no palette entries, a palette offset of 16, and its own size
  // repeated as the last field. A test can leave it out to get a file that just stops.
  if (!omit_eof_) {
    out.U32(kEmrEof);
    out.U32(20);
    out.U32(0);
    out.U32(16);
    out.U32(20);
    ++records;
  }
  // Offsets 48, 52 and 56 are the byte, record and handle counts in the header. An override
  // replaces the computed value, which lets a test claim a wrong total over intact records.
  out.PatchU32(48, byte_count_override_.value_or(static_cast<uint32_t>(out.size())));
  out.PatchU32(52, record_count_override_.value_or(records));
  // Slot 0 of the handle table is reserved for the metafile itself, so the count is the highest
  // index plus one: handles up to 3 give 4, and a file without objects gives 1.
  out.PatchU16(56, handle_count_override_.value_or(static_cast<uint16_t>(max_handle_ + 1)));
  Bytes bytes = std::move(out.bytes());
  // Patches come last so that they can alter the computed counts too. They run in the order they
  // were added, so a later one wins where two overlap, and one that reaches past the end lengthens
  // the file with zeros.
  for (const PatchAt& p : patches_) {
    if (bytes.size() < p.offset + p.bytes.size()) bytes.resize(p.offset + p.bytes.size());
    std::copy(p.bytes.begin(), p.bytes.end(), bytes.begin() + static_cast<ptrdiff_t>(p.offset));
  }
  return bytes;
}

// ---- WmfWriter ---------------------------------------------------------------------------------

namespace {

enum : uint16_t {
  kMetaEof = 0x0000,
  kMetaSaveDc = 0x001E,
  kMetaSetBkMode = 0x0102,
  kMetaSetMapMode = 0x0103,
  kMetaSetRop2 = 0x0104,
  kMetaSetPolyFillMode = 0x0106,
  kMetaRestoreDc = 0x0127,
  kMetaSelectObject = 0x012D,
  kMetaDeleteObject = 0x01F0,
  kMetaSetBkColor = 0x0201,
  kMetaSetWindowOrg = 0x020B,
  kMetaSetWindowExt = 0x020C,
  kMetaSetViewportOrg = 0x020D,
  kMetaSetViewportExt = 0x020E,
  kMetaLineTo = 0x0213,
  kMetaMoveTo = 0x0214,
  kMetaCreatePenIndirect = 0x02FA,
  kMetaCreateBrushIndirect = 0x02FC,
  kMetaPolygon = 0x0324,
  kMetaPolyline = 0x0325,
  kMetaExcludeClipRect = 0x0415,
  kMetaIntersectClipRect = 0x0416,
  kMetaEllipse = 0x0418,
  kMetaRectangle = 0x041B,
  kMetaSetPixel = 0x041F,
  kMetaPolyPolygon = 0x0538,
  kMetaPatBlt = 0x061D,
  kMetaEscape = 0x0626,
  kMetaStretchDib = 0x0F43,
};

// Keeps the bits of a signed coordinate while making it an unsigned parameter word: -1 becomes
// 0xFFFF.
uint16_t W(int16_t v) { return static_cast<uint16_t>(v); }
// With Hi, splits a 32-bit colour or raster operation into two parameter words, stored low word
// first.
uint16_t Lo(uint32_t v) { return static_cast<uint16_t>(v); }
uint16_t Hi(uint32_t v) { return static_cast<uint16_t>(v >> 16); }

}  // namespace

// WMF sizes count 16-bit words and include the record's own header, two words of size and one of
// function. A record with one parameter is therefore 4 words long. The longest record is
// remembered for the file header.
WmfWriter& WmfWriter::Record(uint16_t function, std::span<const uint16_t> params) {
  const uint32_t words = 3 + static_cast<uint32_t>(params.size());
  body_.U32(words);
  body_.U16(function);
  for (uint16_t p : params) body_.U16(p);
  max_record_words_ = std::max(max_record_words_, words);
  return *this;
}

// Packs bytes into words low byte first, so they come out of the sink in their original order. An
// odd length gets a zero as its last byte: 1, 2, 3 becomes 0x0201, 0x0003.
WmfWriter& WmfWriter::RecordBytes(uint16_t function, std::span<const uint8_t> payload) {
  std::vector<uint16_t> words((payload.size() + 1) / 2, 0);
  for (size_t i = 0; i < payload.size(); ++i) {
    words[i / 2] = static_cast<uint16_t>(words[i / 2] | (payload[i] << (8 * (i % 2))));
  }
  return Record(function, words);
}

// WMF stores the parameters of a call in reverse, so y goes before x. The other coordinate records
// here follow the same rule, except for point arrays.
WmfWriter& WmfWriter::SetWindowOrg(int16_t x, int16_t y) {
  return Record(kMetaSetWindowOrg, {W(y), W(x)});
}
WmfWriter& WmfWriter::SetWindowExt(int16_t cx, int16_t cy) {
  return Record(kMetaSetWindowExt, {W(cy), W(cx)});
}
WmfWriter& WmfWriter::SetViewportOrg(int16_t x, int16_t y) {
  return Record(kMetaSetViewportOrg, {W(y), W(x)});
}
WmfWriter& WmfWriter::SetViewportExt(int16_t cx, int16_t cy) {
  return Record(kMetaSetViewportExt, {W(cy), W(cx)});
}
WmfWriter& WmfWriter::SetMapMode(uint16_t mode) { return Record(kMetaSetMapMode, {mode}); }
WmfWriter& WmfWriter::SetBkMode(uint16_t mode) { return Record(kMetaSetBkMode, {mode, 0}); }
WmfWriter& WmfWriter::SetBkColor(COLORREF color) {
  return Record(kMetaSetBkColor, {Lo(color), Hi(color)});
}
WmfWriter& WmfWriter::SetRop2(uint16_t rop2) { return Record(kMetaSetRop2, {rop2, 0}); }
WmfWriter& WmfWriter::SetPolyFillMode(uint16_t mode) {
  return Record(kMetaSetPolyFillMode, {mode, 0});
}

// Adds one to the object count written in the header. DeleteObject does not take it back, so the
// count is the number of objects created and not the number alive at once.
WmfWriter& WmfWriter::CreatePenIndirect(uint16_t style, int16_t width, COLORREF color) {
  ++objects_;
  // The width is a pair of words here, and the zero after it is the unused y part.
  return Record(kMetaCreatePenIndirect, {style, W(width), 0, Lo(color), Hi(color)});
}

WmfWriter& WmfWriter::CreateBrushIndirect(uint16_t style, COLORREF color, uint16_t hatch) {
  ++objects_;
  return Record(kMetaCreateBrushIndirect, {style, Lo(color), Hi(color), hatch});
}

// Creation records carry no index in WMF: a player puts each new object in the lowest free slot.
// The caller must work out the slot, counting from 0 and reusing those freed by DeleteObject.
WmfWriter& WmfWriter::SelectObject(uint16_t index) { return Record(kMetaSelectObject, {index}); }
WmfWriter& WmfWriter::DeleteObject(uint16_t index) { return Record(kMetaDeleteObject, {index}); }

// The reversed order of the arguments gives bottom, right, top, left.
WmfWriter& WmfWriter::Rectangle(int16_t l, int16_t t, int16_t r, int16_t b) {
  return Record(kMetaRectangle, {W(b), W(r), W(t), W(l)});
}
WmfWriter& WmfWriter::Ellipse(int16_t l, int16_t t, int16_t r, int16_t b) {
  return Record(kMetaEllipse, {W(b), W(r), W(t), W(l)});
}

// The points are an array and not separate arguments, so each one keeps x before y. The count in
// front is 16 bits wide.
WmfWriter& WmfWriter::Polygon(std::span<const POINTS> pts) {
  std::vector<uint16_t> p{static_cast<uint16_t>(pts.size())};
  for (const POINTS& q : pts) {
    p.push_back(W(q.x));
    p.push_back(W(q.y));
  }
  return Record(kMetaPolygon, p);
}

WmfWriter& WmfWriter::Polyline(std::span<const POINTS> pts) {
  std::vector<uint16_t> p{static_cast<uint16_t>(pts.size())};
  for (const POINTS& q : pts) {
    p.push_back(W(q.x));
    p.push_back(W(q.y));
  }
  return Record(kMetaPolyline, p);
}

// Writes the number of polygons, the size of each, then all points in a row. A triangle and a
// square give 2, 3, 4 and 14 coordinate words, 17 parameters in a record of 20 words.
WmfWriter& WmfWriter::PolyPolygon(std::span<const std::vector<POINTS>> polys) {
  std::vector<uint16_t> p{static_cast<uint16_t>(polys.size())};
  for (const auto& poly : polys) p.push_back(static_cast<uint16_t>(poly.size()));
  for (const auto& poly : polys) {
    for (const POINTS& q : poly) {
      p.push_back(W(q.x));
      p.push_back(W(q.y));
    }
  }
  return Record(kMetaPolyPolygon, p);
}

WmfWriter& WmfWriter::MoveTo(int16_t x, int16_t y) { return Record(kMetaMoveTo, {W(y), W(x)}); }
WmfWriter& WmfWriter::LineTo(int16_t x, int16_t y) { return Record(kMetaLineTo, {W(y), W(x)}); }
// The colour was the last argument of the call, so it comes first here, followed by y and x.
WmfWriter& WmfWriter::SetPixel(int16_t x, int16_t y, COLORREF color) {
  return Record(kMetaSetPixel, {Lo(color), Hi(color), W(y), W(x)});
}
WmfWriter& WmfWriter::SaveDC() { return Record(kMetaSaveDc, std::span<const uint16_t>{}); }
WmfWriter& WmfWriter::RestoreDC(int16_t relative) {
  return Record(kMetaRestoreDc, {W(relative)});
}
WmfWriter& WmfWriter::IntersectClipRect(int16_t l, int16_t t, int16_t r, int16_t b) {
  return Record(kMetaIntersectClipRect, {W(b), W(r), W(t), W(l)});
}
WmfWriter& WmfWriter::ExcludeClipRect(int16_t l, int16_t t, int16_t r, int16_t b) {
  return Record(kMetaExcludeClipRect, {W(b), W(r), W(t), W(l)});
}
WmfWriter& WmfWriter::PatBlt(int16_t x, int16_t y, int16_t cx, int16_t cy, uint32_t rop) {
  return Record(kMetaPatBlt, {Lo(rop), Hi(rop), W(cy), W(cx), W(y), W(x)});
}

// Builds the parameters as bytes because the bitmap follows them directly. The raster operation,
// usage and eight reversed coordinates take 22 bytes; RecordBytes then evens out an odd bitmap
// length.
WmfWriter& WmfWriter::StretchDib(int16_t x, int16_t y, int16_t cx, int16_t cy, int16_t x_src,
                                 int16_t y_src, int16_t cx_src, int16_t cy_src, uint16_t usage,
                                 uint32_t rop, const PackedDibParts& dib) {
  ByteSink s;
  s.U32(rop);
  s.U16(usage);
  s.I16(cy_src);
  s.I16(cx_src);
  s.I16(y_src);
  s.I16(x_src);
  s.I16(cy);
  s.I16(cx);
  s.I16(y);
  s.I16(x);
  s.Append(dib.info);
  s.Append(dib.bits);
  return RecordBytes(kMetaStretchDib, s.bytes());
}

WmfWriter& WmfWriter::Escape(uint16_t function, std::span<const uint8_t> data) {
  ByteSink s;
  s.U16(function);
  // The byte count is the real length, without the byte RecordBytes may add to complete a word. It
  // is 16 bits wide, so data should stay below 65536 bytes.
  s.U16(static_cast<uint16_t>(data.size()));
  s.Append(data);
  return RecordBytes(kMetaEscape, s.bytes());
}

// Writes the optional placeable header, the 18-byte file header, the records and the end record.
// The sizes are known beforehand from body_, so the fields need no patching as in the EMF writer.
Bytes WmfWriter::Finish(std::optional<Placeable> placeable) {
  ByteSink out;
  if (placeable) {
    const Placeable& p = *placeable;
    out.U32(p.key);
    out.U16(0);
    out.I16(p.left);
    out.I16(p.top);
    out.I16(p.right);
    out.I16(p.bottom);
    out.U16(p.units_per_inch);
    out.U32(0);
    // The checksum is the XOR of the ten words before it. Indexing from 0 works because out holds
    // just those 20 bytes so far, so this must stay ahead of the file header.
    uint16_t sum = 0;
    for (size_t i = 0; i < 20; i += 2) {
      sum = static_cast<uint16_t>(sum ^ (out.bytes()[i] | (out.bytes()[i + 1] << 8)));
    }
    // The checksum brings the placeable header to 22 bytes, the length the probes skip.
    out.U16(p.checksum_override.value_or(sum));
  }
  // The file size is also in words, and it leaves out the placeable header. One 4-word record
  // gives 4 + 3 for the end record, and with the 9 header words the file says 16.
  const uint32_t body_words =
      static_cast<uint32_t>(body_.size() / 2) + (omit_eof_ ? 0u : 3u);
  out.U16(type_);
  out.U16(9);
  out.U16(0x0300);
  out.U32(size_override_.value_or(9 + body_words));
  out.U16(objects_override_.value_or(objects_));
  // The end record is not fed into this maximum. Its 3 words cannot exceed any record added
  // through Record, which is at least that long.
  out.U32(max_record_words_);
  out.U16(0);
  out.Append(body_.bytes());
  if (!omit_eof_) {
    // The end record has no parameters: a size of 3 words and function 0.
    out.U32(3);
    out.U16(kMetaEof);
  }
  return std::move(out.bytes());
}

}  // namespace qel::test
