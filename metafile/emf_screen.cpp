// The metafile screen: one bounded walk over the header, the record chain and, inside each record,
// every count, offset, size and object index that a player would follow. It never writes to the
// bytes, never reads outside them, and holds its platform block only for the length of one call.
#include "metafile/emf_screen.h"

#include "common/bytes.h"
#include "host/qel_host.h"

namespace qel {
namespace {

// Every refusal starts here: one place to break on, whatever the reason.
ScreenFail Failed(ScreenFail fail) { return fail; }

// Bounded little-endian access to one span. Offsets and lengths are taken in 64 bits, where
// offset + count * unit of 32-bit fields (units up to 16 bytes) cannot wrap.
class ByteReader {
 public:
  ByteReader(const uint8_t* bytes, uint32_t size) : bytes_(bytes), size_(size) {}

  uint32_t size() const { return size_; }
  bool Holds(uint64_t offset, uint64_t length) const {
    return offset <= size_ && length <= size_ - offset;
  }
  bool U16(uint64_t offset, uint16_t* out) const {
    if (!Holds(offset, 2)) return false;
    *out = LoadU16(bytes_ + offset);
    return true;
  }
  bool U32(uint64_t offset, uint32_t* out) const {
    if (!Holds(offset, 4)) return false;
    *out = LoadU32(bytes_ + offset);
    return true;
  }
  bool I32(uint64_t offset, int32_t* out) const {
    if (!Holds(offset, 4)) return false;
    *out = LoadI32(bytes_ + offset);
    return true;
  }
  // The caller has checked Holds(offset, length).
  ByteReader Sub(uint32_t offset, uint32_t length) const { return ByteReader(bytes_ + offset, length); }

 private:
  const uint8_t* bytes_;
  uint32_t size_;
};

// Releases in reverse order of declaration, on every path out of the scope.
template <typename Release>
class ScopeExit {
 public:
  explicit ScopeExit(Release release) : release_(release) {}
  ~ScopeExit() { release_(); }
  ScopeExit(const ScopeExit&) = delete;
  ScopeExit& operator=(const ScopeExit&) = delete;

 private:
  Release release_;
};

// Record types that not every target's headers name.
constexpr uint32_t kEmrDrawEscape = 105;
constexpr uint32_t kEmrExtEscape = 106;
constexpr uint32_t kEmrSmallTextOut = 108;
constexpr uint32_t kEmrForceUfiMapping = 109;
constexpr uint32_t kEmrNamedEscape = 110;
constexpr uint32_t kEmrSetLinkedUfis = 119;
constexpr uint32_t kEmrSetTextJustification = 120;

constexpr uint32_t kRecordHeaderBytes = 8;
constexpr uint32_t kHeaderBaseBytes = 88;       // the header without its two extensions
constexpr uint32_t kHeaderPixelFormatBytes = 100;  // ... with cbPixelFormat, offPixelFormat, bOpenGL
constexpr uint32_t kStockObjectFlag = 0x80000000u;
// Highest stock object number records refer to: DC_PEN is 19, and spoolers select colour space 20.
constexpr uint32_t kLastStockObject = 20;
constexpr uint32_t kNoRectOption = 0x0100;      // ETO_NO_RECT: SMALLTEXTOUT carries no rectangle
constexpr uint32_t kSmallCharsOption = 0x0200;  // ETO_SMALL_CHARS: SMALLTEXTOUT carries 8-bit text
constexpr uint32_t kRegionHeaderBytes = 32;
constexpr uint32_t kRegionRectBytes = 16;
constexpr uint32_t kEmrTextBytes = 40;
constexpr uint32_t kInfoHeaderBytes = 40;         // BITMAPINFOHEADER
constexpr uint32_t kFloatExponentMask = 0x7F800000u;  // all ones: infinity or NaN
constexpr uint32_t kGradientTriangle = 2;  // GRADIENT_FILL_TRIANGLE: three vertex indexes a shape
constexpr uint32_t kDibPalIndices = 2;     // DIB_PAL_INDICES: the bits index the palette directly

// Smallest record of each type that holds its fixed fields; what follows them is checked by type.
// Types nobody plays (and unknown ones) need only the type and size.
uint32_t FixedBytes(uint32_t type) {
  switch (type) {
    case EMR_HEADER: return kHeaderBaseBytes;
    case EMR_POLYBEZIER: case EMR_POLYGON: case EMR_POLYLINE: case EMR_POLYBEZIERTO:
    case EMR_POLYLINETO: case EMR_POLYDRAW:
    case EMR_POLYBEZIER16: case EMR_POLYGON16: case EMR_POLYLINE16: case EMR_POLYBEZIERTO16:
    case EMR_POLYLINETO16: case EMR_POLYDRAW16:
      return 28;
    case EMR_POLYPOLYLINE: case EMR_POLYPOLYGON: case EMR_POLYPOLYLINE16: case EMR_POLYPOLYGON16:
      return 32;
    case EMR_SETWINDOWEXTEX: case EMR_SETWINDOWORGEX: case EMR_SETVIEWPORTEXTEX:
    case EMR_SETVIEWPORTORGEX: case EMR_SETBRUSHORGEX: case EMR_OFFSETCLIPRGN: case EMR_MOVETOEX:
    case EMR_LINETO: case EMR_RESIZEPALETTE: case kEmrForceUfiMapping: case kEmrSetTextJustification:
    case EMR_EXTSELECTCLIPRGN: case kEmrDrawEscape: case kEmrExtEscape:
      return 16;
    case EMR_EOF: case EMR_SETPIXELV: return 20;
    case EMR_SETMAPPERFLAGS: case EMR_SETMAPMODE: case EMR_SETBKMODE: case EMR_SETPOLYFILLMODE:
    case EMR_SETROP2: case EMR_SETSTRETCHBLTMODE: case EMR_SETTEXTALIGN: case EMR_SETTEXTCOLOR:
    case EMR_SETBKCOLOR: case EMR_RESTOREDC: case EMR_SELECTOBJECT: case EMR_DELETEOBJECT:
    case EMR_SELECTPALETTE: case EMR_SETARCDIRECTION: case EMR_SETMITERLIMIT: case EMR_SELECTCLIPPATH:
    case EMR_GDICOMMENT: case EMR_SETICMMODE: case EMR_SETCOLORSPACE: case EMR_DELETECOLORSPACE:
    case EMR_GLSRECORD: case EMR_SETLAYOUT: case kEmrSetLinkedUfis:
      return 12;
    case EMR_SETCOLORADJUSTMENT: return 32;
    case EMR_EXCLUDECLIPRECT: case EMR_INTERSECTCLIPRECT: case EMR_SCALEVIEWPORTEXTEX:
    case EMR_SCALEWINDOWEXTEX: case EMR_CREATEBRUSHINDIRECT: case EMR_ELLIPSE: case EMR_RECTANGLE:
    case EMR_EXTFLOODFILL: case EMR_FILLPATH: case EMR_STROKEANDFILLPATH: case EMR_STROKEPATH:
    case EMR_COLORCORRECTPALETTE: case EMR_COLORMATCHTOTARGETW:
      return 24;
    case EMR_SETWORLDTRANSFORM: return 32;
    case EMR_MODIFYWORLDTRANSFORM: return 36;
    case EMR_CREATEPEN: case EMR_ANGLEARC: case EMR_INVERTRGN: case EMR_PAINTRGN:
    case EMR_GLSBOUNDEDRECORD:
      return 28;
    case EMR_ROUNDRECT: case EMR_FILLRGN: case EMR_CREATEMONOBRUSH:
    case EMR_CREATEDIBPATTERNBRUSHPT:
      return 32;
    case EMR_ARC: case EMR_CHORD: case EMR_PIE: case EMR_ARCTO: case EMR_FRAMERGN: case EMR_POLYTEXTOUTA:
    case EMR_POLYTEXTOUTW:
      return 40;
    case EMR_CREATEPALETTE: return 16;
    case EMR_SETPALETTEENTRIES: case kEmrNamedEscape: case EMR_SETICMPROFILEA:
    case EMR_SETICMPROFILEW:
      return 20;
    case kEmrSmallTextOut: case EMR_GRADIENTFILL: return 36;
    case EMR_PIXELFORMAT: return 48;
    case EMR_EXTCREATEPEN: return 52;
    case EMR_EXTTEXTOUTA: case EMR_EXTTEXTOUTW: case EMR_SETDIBITSTODEVICE: return 76;
    case EMR_STRETCHDIBITS: return 80;
    case EMR_BITBLT: return 100;
    case EMR_EXTCREATEFONTINDIRECTW: return 104;  // index + a LOGFONTW
    case EMR_STRETCHBLT: case EMR_ALPHABLEND: case EMR_TRANSPARENTBLT: return 108;
    case EMR_MASKBLT: return 128;
    case EMR_PLGBLT: return 140;
    case EMR_CREATECOLORSPACE: return 340;   // index + a LOGCOLORSPACEA
    case EMR_CREATECOLORSPACEW: return 608;  // index + a LOGCOLORSPACEW + flags + data size
    default: return kRecordHeaderBytes;
  }
}

// Reads of fixed fields cannot fail once FixedBytes has been checked; these keep the walk terse.
uint32_t Field(const ByteReader& rec, uint32_t offset) {
  uint32_t value = 0;
  rec.U32(offset, &value);
  return value;
}

struct Context {
  uint32_t handles = 0;  // nHandles of the header: the size of the player's object table
};

// How a record uses its object index in the player's table. The table is the last 4 * nHandles
// bytes of one heap block, and the player checks no index against it.
enum class Slot : uint8_t {
  kCreate,  // writes the slot
  kDelete,  // reads the slot, deletes what it holds and clears it
  kRead,    // reads the slot and hands the value on as a handle, which GDI then validates
};

// Writes must stay inside the table. A read may touch the one slot past it: those 4 bytes are the
// heap's own, right after the block, and the platform's own WMF conversion selects palettes there.
// A stock reference (flag + number) needs no slot, yet every record but SELECTOBJECT and
// SELECTPALETTE looks its bare number up in the table all the same (the flag drops out of the
// 32-bit slot arithmetic); capping the number keeps such a read within a few dozen bytes.
ScreenFail CheckHandle(const Context& context, uint32_t index, Slot slot) {
  const bool stock = (index & kStockObjectFlag) != 0;
  const uint32_t number = index & ~kStockObjectFlag;
  switch (slot) {
    case Slot::kCreate:
      if (stock || index >= context.handles) return Failed(ScreenFail::kBadHandle);
      return ScreenFail::kNone;
    case Slot::kDelete:
      if (number >= context.handles) return Failed(ScreenFail::kBadHandle);
      return ScreenFail::kNone;
    case Slot::kRead:
      if (stock ? number > kLastStockObject : index > context.handles) return Failed(ScreenFail::kBadHandle);
      return ScreenFail::kNone;
  }
  return Failed(ScreenFail::kBadHandle);
}

// count items of unit bytes at offset, all inside the record.
ScreenFail CheckArray(const ByteReader& rec, uint64_t offset, uint32_t count, uint32_t unit) {
  if (!rec.Holds(offset, uint64_t{count} * unit)) return Failed(ScreenFail::kBadCount);
  return ScreenFail::kNone;
}

// POLYGON, POLYLINE, POLYBEZIER(TO), POLYLINETO and POLYDRAW: a count, then the points
// (and for POLYDRAW one type byte per point).
ScreenFail CheckPoints(const ByteReader& rec, uint32_t point_bytes, uint32_t type_bytes) {
  return CheckArray(rec, 28, Field(rec, 24), point_bytes + type_bytes);
}

// POLYPOLYLINE and POLYPOLYGON: polygon count, total points, one count per polygon, the points.
// The player walks the points polygon by polygon, so the counts may not add up to more than there are.
ScreenFail CheckPolyPoints(const ByteReader& rec, uint32_t point_bytes) {
  const uint32_t polygons = Field(rec, 24);
  const uint32_t points = Field(rec, 28);
  const uint64_t points_at = 32 + uint64_t{polygons} * 4;
  if (!rec.Holds(32, uint64_t{polygons} * 4)) return Failed(ScreenFail::kBadCount);
  if (!rec.Holds(points_at, uint64_t{points} * point_bytes)) return Failed(ScreenFail::kBadCount);
  uint64_t sum = 0;  // at most 2^30 counts of 2^32: no wrap in 64 bits
  for (uint32_t i = 0; i < polygons; ++i) sum += Field(rec, 32 + i * 4);
  if (sum > points) return Failed(ScreenFail::kBadCount);
  return ScreenFail::kNone;
}

// One EMRTEXT at `at`: the string and the spacing array it points to, inside the record.
ScreenFail CheckEmrText(const ByteReader& rec, const ByteReader& reach, uint32_t at, uint32_t char_bytes) {
  if (!rec.Holds(at, kEmrTextBytes)) return Failed(ScreenFail::kShortRecord);
  const uint32_t chars = Field(rec, at + 8);
  const uint32_t string_at = Field(rec, at + 12);
  const uint32_t options = Field(rec, at + 16);
  const uint32_t dx_at = Field(rec, at + 36);
  if (chars == 0) return ScreenFail::kNone;
  if (!rec.Holds(string_at, uint64_t{chars} * char_bytes)) return Failed(ScreenFail::kBadText);
  if (!rec.Holds(dx_at, uint64_t{chars} * 4)) return Failed(ScreenFail::kBadText);
  // With ETO_PDY the player reads an x and a y advance per character, but the platform's own WMF
  // conversion writes PDY records holding one advance per character: the y half may run on into
  // the following records, never past the metafile.
  if ((options & ETO_PDY) != 0 && !reach.Holds(dx_at, uint64_t{chars} * 8)) return Failed(ScreenFail::kBadText);
  return ScreenFail::kNone;
}

ScreenFail CheckPolyText(const ByteReader& rec, const ByteReader& reach, uint32_t char_bytes) {
  const uint32_t strings = Field(rec, 36);
  if (!rec.Holds(40, uint64_t{strings} * kEmrTextBytes)) return Failed(ScreenFail::kBadCount);
  for (uint32_t i = 0; i < strings; ++i) {
    const ScreenFail fail = CheckEmrText(rec, reach, 40 + i * kEmrTextBytes, char_bytes);
    if (fail != ScreenFail::kNone) return fail;
  }
  return ScreenFail::kNone;
}

ScreenFail CheckSmallText(const ByteReader& rec) {
  const uint32_t chars = Field(rec, 16);
  const uint32_t options = Field(rec, 20);
  const uint32_t text_at = (options & kNoRectOption) != 0 ? 36 : 52;
  const uint32_t char_bytes = (options & kSmallCharsOption) != 0 ? 1 : 2;
  if (!rec.Holds(text_at, uint64_t{chars} * char_bytes)) return Failed(ScreenFail::kBadText);
  return ScreenFail::kNone;
}

// Region data: its byte count at size_at, the RGNDATA at data_at, and its rectangles inside both.
ScreenFail CheckRegion(const ByteReader& rec, uint32_t size_at, uint32_t data_at, bool empty_allowed) {
  const uint32_t region_bytes = Field(rec, size_at);
  if (region_bytes == 0 && empty_allowed) return ScreenFail::kNone;
  if (!rec.Holds(data_at, region_bytes) || region_bytes < kRegionHeaderBytes) {
    return Failed(ScreenFail::kBadRegion);
  }
  const ByteReader region = rec.Sub(data_at, region_bytes);
  const uint32_t header_bytes = Field(region, 0);
  const uint32_t rects = Field(region, 8);
  const uint32_t rects_at = header_bytes > kRegionHeaderBytes ? header_bytes : kRegionHeaderBytes;
  if (!region.Holds(rects_at, uint64_t{rects} * kRegionRectBytes)) return Failed(ScreenFail::kBadRegion);
  return ScreenFail::kNone;
}

// Where a record keeps one embedded device-independent bitmap: offsets of its five fields.
struct DibFields {
  uint32_t usage_at;
  uint32_t info_offset_at;  // offBmi: the BITMAPINFO inside the record
  uint32_t info_bytes_at;   // cbBmi
  uint32_t bits_offset_at;  // offBits
  uint32_t bits_bytes_at;   // cbBits
};

enum class DibNeed : uint8_t {
  kRequired,
  kOptional,
  // Absent when cbBmi is 0, yet the player reads a header at offBmi all the same (the blits with
  // a source: BITBLT, STRETCHBLT, MASKBLT, PLGBLT).
  kOptionalHeaderRead,
};

// The bitmap's header and pixel bits inside the record, its colour table inside the metafile;
// rows is how many rows of bits the record must carry (0: as many as the bitmap is high).
// reach spans from the record's first byte to the metafile's last.
ScreenFail CheckDib(const ByteReader& rec, const ByteReader& reach, const DibFields& at, DibNeed need,
                    uint32_t rows) {
  const uint32_t usage = Field(rec, at.usage_at);
  const uint32_t info_at = Field(rec, at.info_offset_at);
  const uint32_t info_bytes = Field(rec, at.info_bytes_at);
  const uint32_t bits_at = Field(rec, at.bits_offset_at);
  const uint32_t bits_bytes = Field(rec, at.bits_bytes_at);
  if (info_bytes == 0) {
    if (need == DibNeed::kRequired) return Failed(ScreenFail::kBadDib);
    if (need == DibNeed::kOptionalHeaderRead && info_at != 0 && !reach.Holds(info_at, kInfoHeaderBytes)) {
      return Failed(ScreenFail::kBadDib);
    }
    return ScreenFail::kNone;
  }
  if (!rec.Holds(info_at, info_bytes) || !rec.Holds(bits_at, bits_bytes)) {
    return Failed(ScreenFail::kBadDib);
  }
  const ByteReader info = rec.Sub(info_at, info_bytes);

  uint32_t header_bytes = 0;
  if (!info.U32(0, &header_bytes)) return Failed(ScreenFail::kBadDib);
  int64_t width = 0;
  int64_t height = 0;
  uint16_t bit_count = 0;
  uint32_t compression = BI_RGB;
  uint32_t image_bytes = 0;
  uint32_t colors_used = 0;
  // Palette indexes are 16 bits each; DIB_PAL_INDICES bitmaps have no table.
  uint32_t entry_bytes = usage == DIB_PAL_COLORS ? 2 : usage == kDibPalIndices ? 0 : 4;
  if (header_bytes == 12) {  // BITMAPCOREHEADER: 16-bit sizes, 3-byte colours
    uint16_t core_width = 0;
    uint16_t core_height = 0;
    if (!info.U16(4, &core_width) || !info.U16(6, &core_height) || !info.U16(10, &bit_count)) {
      return Failed(ScreenFail::kBadDib);
    }
    width = core_width;
    height = core_height;
    if (usage == DIB_RGB_COLORS) entry_bytes = 3;
  } else {
    int32_t info_width = 0;
    int32_t info_height = 0;
    if (header_bytes < 40 || !info.Holds(0, header_bytes)) return Failed(ScreenFail::kBadDib);
    info.I32(4, &info_width);
    info.I32(8, &info_height);
    info.U16(14, &bit_count);
    info.U32(16, &compression);
    info.U32(20, &image_bytes);
    info.U32(32, &colors_used);
    width = info_width;
    height = info_height;
  }
  if (width < 0) return Failed(ScreenFail::kBadDib);

  // Colour table: indexed depths have one, capped at what the depth can address; a plain
  // BITMAPINFOHEADER with bit fields has its three masks in its place. Some writers size cbBmi by
  // the colours they use rather than by biClrUsed, so the player may read the table on into the
  // following records: garbage colours, but bytes it holds. Past the metafile's end they are not.
  uint64_t table_bytes = 0;
  if (bit_count >= 1 && bit_count <= 8) {
    const uint32_t addressable = uint32_t{1} << bit_count;
    const uint32_t entries = colors_used == 0 || colors_used > addressable ? addressable : colors_used;
    table_bytes = uint64_t{entries} * entry_bytes;
  }
  if (header_bytes == 40 && compression == BI_BITFIELDS) table_bytes += 12;
  if (!reach.Holds(uint64_t{info_at} + header_bytes, table_bytes)) return Failed(ScreenFail::kBadDib);

  switch (compression) {
    case BI_RGB:
    case BI_BITFIELDS: {
      if (bit_count != 1 && bit_count != 4 && bit_count != 8 && bit_count != 16 && bit_count != 24 &&
          bit_count != 32) {
        return Failed(ScreenFail::kBadDib);
      }
      // Rows are padded to 32 bits; width < 2^31 and depth <= 32 keep the stride below 2^34.
      const uint64_t stride = (static_cast<uint64_t>(width) * bit_count + 31) / 32 * 4;
      const uint64_t bitmap_rows = static_cast<uint64_t>(height < 0 ? -height : height);
      const uint64_t needed_rows = rows != 0 ? rows : bitmap_rows;
      if (needed_rows != 0 && stride > bits_bytes / needed_rows) return Failed(ScreenFail::kBadDib);
      return ScreenFail::kNone;
    }
    case BI_RLE8:
    case BI_RLE4:
    case BI_JPEG:
    case BI_PNG:
      // The decoder runs over biSizeImage bytes of the stream.
      if (image_bytes > bits_bytes) return Failed(ScreenFail::kBadDib);
      return ScreenFail::kNone;
    default:
      return Failed(ScreenFail::kBadDib);
  }
}

constexpr DibFields kBltSource{80, 84, 88, 92, 96};  // BITBLT, STRETCHBLT, MASKBLT, ALPHABLEND, TRANSPARENTBLT
constexpr DibFields kMaskBltMask{108, 112, 116, 120, 124};
constexpr DibFields kPlgBltSource{92, 96, 100, 104, 108};
constexpr DibFields kPlgBltMask{120, 124, 128, 132, 136};
constexpr DibFields kDibitsSource{64, 48, 52, 56, 60};  // SETDIBITSTODEVICE, STRETCHDIBITS
constexpr DibFields kBrushDib{12, 16, 20, 24, 28};      // CREATEMONOBRUSH, CREATEDIBPATTERNBRUSHPT
constexpr DibFields kPenDib{40, 12, 16, 20, 24};  // EXTCREATEPEN: a pattern pen's colour is its usage

ScreenFail CheckExtCreatePen(const ByteReader& rec, const ByteReader& reach, const Context& context) {
  ScreenFail fail = CheckHandle(context, Field(rec, 8), Slot::kCreate);
  if (fail != ScreenFail::kNone) return fail;
  fail = CheckArray(rec, 52, Field(rec, 48), 4);  // the dash pattern
  if (fail != ScreenFail::kNone) return fail;
  const uint32_t brush_style = Field(rec, 36);
  const bool patterned = brush_style == BS_DIBPATTERN || brush_style == BS_DIBPATTERNPT;
  return CheckDib(rec, reach, kPenDib, patterned ? DibNeed::kRequired : DibNeed::kOptional, 0);
}

ScreenFail CheckGradientFill(const ByteReader& rec) {
  const uint32_t vertices = Field(rec, 24);
  const uint32_t shapes = Field(rec, 28);
  const uint32_t mode = Field(rec, 32);
  constexpr uint32_t kVertexBytes = 16;
  const uint32_t indexes = mode == kGradientTriangle ? 3 : 2;
  const uint64_t shapes_at = 36 + uint64_t{vertices} * kVertexBytes;
  if (!rec.Holds(36, uint64_t{vertices} * kVertexBytes)) return Failed(ScreenFail::kBadCount);
  if (!rec.Holds(shapes_at, uint64_t{shapes} * indexes * 4)) return Failed(ScreenFail::kBadCount);
  for (uint64_t i = 0; i < uint64_t{shapes} * indexes; ++i) {
    uint32_t index = 0;
    rec.U32(shapes_at + i * 4, &index);
    if (index >= vertices) return Failed(ScreenFail::kBadCount);
  }
  return ScreenFail::kNone;
}

// The variable part of one record whose fixed fields are known to be present.
ScreenFail CheckFields(uint32_t type, const ByteReader& rec, const ByteReader& reach,
                       const Context& context) {
  switch (type) {
    case EMR_POLYBEZIER: case EMR_POLYGON: case EMR_POLYLINE: case EMR_POLYBEZIERTO:
    case EMR_POLYLINETO:
      return CheckPoints(rec, 8, 0);
    case EMR_POLYBEZIER16: case EMR_POLYGON16: case EMR_POLYLINE16: case EMR_POLYBEZIERTO16:
    case EMR_POLYLINETO16:
      return CheckPoints(rec, 4, 0);
    case EMR_POLYDRAW: return CheckPoints(rec, 8, 1);
    case EMR_POLYDRAW16: return CheckPoints(rec, 4, 1);
    case EMR_POLYPOLYLINE: case EMR_POLYPOLYGON: return CheckPolyPoints(rec, 8);
    case EMR_POLYPOLYLINE16: case EMR_POLYPOLYGON16: return CheckPolyPoints(rec, 4);

    case EMR_EXTTEXTOUTA: return CheckEmrText(rec, reach, 36, 1);
    case EMR_EXTTEXTOUTW: return CheckEmrText(rec, reach, 36, 2);
    case EMR_POLYTEXTOUTA: return CheckPolyText(rec, reach, 1);
    case EMR_POLYTEXTOUTW: return CheckPolyText(rec, reach, 2);
    case kEmrSmallTextOut: return CheckSmallText(rec);

    case EMR_EXTSELECTCLIPRGN: return CheckRegion(rec, 8, 16, true);
    case EMR_INVERTRGN: case EMR_PAINTRGN: return CheckRegion(rec, 24, 28, false);
    case EMR_FILLRGN: case EMR_FRAMERGN: {
      const ScreenFail fail = CheckHandle(context, Field(rec, 28), Slot::kRead);
      if (fail != ScreenFail::kNone) return fail;
      return CheckRegion(rec, 24, type == EMR_FILLRGN ? 32 : 40, false);
    }

    case EMR_BITBLT: case EMR_STRETCHBLT:
      return CheckDib(rec, reach, kBltSource, DibNeed::kOptionalHeaderRead, 0);
    case EMR_ALPHABLEND: case EMR_TRANSPARENTBLT:
      return CheckDib(rec, reach, kBltSource, DibNeed::kOptional, 0);
    case EMR_MASKBLT: {
      const ScreenFail fail = CheckDib(rec, reach, kBltSource, DibNeed::kOptionalHeaderRead, 0);
      if (fail != ScreenFail::kNone) return fail;
      return CheckDib(rec, reach, kMaskBltMask, DibNeed::kOptionalHeaderRead, 0);
    }
    case EMR_PLGBLT: {
      const ScreenFail fail = CheckDib(rec, reach, kPlgBltSource, DibNeed::kOptionalHeaderRead, 0);
      if (fail != ScreenFail::kNone) return fail;
      return CheckDib(rec, reach, kPlgBltMask, DibNeed::kOptionalHeaderRead, 0);
    }
    case EMR_RESTOREDC:
      // The player faults on exactly this level (its negation is itself).
      if (Field(rec, 8) == 0x80000000u) return Failed(ScreenFail::kBadValue);
      return ScreenFail::kNone;
    case EMR_SETWORLDTRANSFORM: case EMR_MODIFYWORLDTRANSFORM:
      // NaN or infinity in the world transform makes the player fault when it draws text.
      for (uint32_t at = 8; at < 32; at += 4) {
        if ((Field(rec, at) & kFloatExponentMask) == kFloatExponentMask) return Failed(ScreenFail::kBadValue);
      }
      return ScreenFail::kNone;
    case EMR_SETDIBITSTODEVICE:
      // The bits hold cScans rows, not the whole bitmap.
      if (Field(rec, 72) == 0) return ScreenFail::kNone;
      return CheckDib(rec, reach, kDibitsSource, DibNeed::kRequired, Field(rec, 72));
    case EMR_STRETCHDIBITS: return CheckDib(rec, reach, kDibitsSource, DibNeed::kRequired, 0);
    case EMR_CREATEMONOBRUSH: case EMR_CREATEDIBPATTERNBRUSHPT: {
      const ScreenFail fail = CheckHandle(context, Field(rec, 8), Slot::kCreate);
      if (fail != ScreenFail::kNone) return fail;
      return CheckDib(rec, reach, kBrushDib, DibNeed::kRequired, 0);
    }
    case EMR_EXTCREATEPEN: return CheckExtCreatePen(rec, reach, context);

    case EMR_SELECTOBJECT: case EMR_SELECTPALETTE: case EMR_SETCOLORSPACE: case EMR_RESIZEPALETTE:
    case EMR_COLORCORRECTPALETTE:
      return CheckHandle(context, Field(rec, 8), Slot::kRead);
    case EMR_DELETEOBJECT: case EMR_DELETECOLORSPACE:
      return CheckHandle(context, Field(rec, 8), Slot::kDelete);
    case EMR_CREATEPEN: case EMR_CREATEBRUSHINDIRECT: case EMR_EXTCREATEFONTINDIRECTW:
    case EMR_CREATECOLORSPACE:
      return CheckHandle(context, Field(rec, 8), Slot::kCreate);
    case EMR_CREATECOLORSPACEW: {
      const ScreenFail fail = CheckHandle(context, Field(rec, 8), Slot::kCreate);
      if (fail != ScreenFail::kNone) return fail;
      return CheckArray(rec, 608, Field(rec, 604), 1);
    }
    case EMR_CREATEPALETTE: {
      const ScreenFail fail = CheckHandle(context, Field(rec, 8), Slot::kCreate);
      if (fail != ScreenFail::kNone) return fail;
      uint16_t entries = 0;
      rec.U16(14, &entries);
      return CheckArray(rec, 16, entries, 4);
    }
    case EMR_SETPALETTEENTRIES: {
      const ScreenFail fail = CheckHandle(context, Field(rec, 8), Slot::kRead);
      if (fail != ScreenFail::kNone) return fail;
      return CheckArray(rec, 20, Field(rec, 16), 4);
    }

    case EMR_GDICOMMENT: return CheckArray(rec, 12, Field(rec, 8), 1);
    case EMR_GLSRECORD: return CheckArray(rec, 12, Field(rec, 8), 1);
    case EMR_GLSBOUNDEDRECORD: return CheckArray(rec, 28, Field(rec, 24), 1);
    case kEmrDrawEscape: case kEmrExtEscape: return CheckArray(rec, 16, Field(rec, 12), 1);
    case kEmrNamedEscape: case EMR_SETICMPROFILEA: case EMR_SETICMPROFILEW:
      // Two byte counts (driver name and data, or profile name and data) back to back.
      if (!rec.Holds(20, uint64_t{Field(rec, 12)} + Field(rec, 16))) return Failed(ScreenFail::kBadCount);
      return ScreenFail::kNone;
    case EMR_COLORMATCHTOTARGETW:
      if (!rec.Holds(24, uint64_t{Field(rec, 16)} + Field(rec, 20))) return Failed(ScreenFail::kBadCount);
      return ScreenFail::kNone;
    case kEmrSetLinkedUfis: return CheckArray(rec, 12, Field(rec, 8), 8);
    case EMR_GRADIENTFILL: return CheckGradientFill(rec);
    case EMR_EOF:  // the palette, when there is one
      if (Field(rec, 8) == 0) return ScreenFail::kNone;
      return CheckArray(rec, Field(rec, 12), Field(rec, 8), 4);
    default: return ScreenFail::kNone;
  }
}

// The header record: what the player trusts before the first record is played.
ScreenFail CheckHeader(const ByteReader& file, Context* context, uint32_t* chain_bytes) {
  uint32_t type = 0;
  uint32_t header_bytes = 0;
  if (!file.U32(0, &type) || !file.U32(4, &header_bytes)) return Failed(ScreenFail::kBadHeader);
  if (type != EMR_HEADER || header_bytes < kHeaderBaseBytes || header_bytes % 4 != 0 ||
      !file.Holds(0, header_bytes)) {
    return Failed(ScreenFail::kBadHeader);
  }
  const ByteReader header = file.Sub(0, header_bytes);
  uint32_t signature = 0;
  uint32_t total_bytes = 0;
  uint16_t handles = 0;
  uint32_t description_chars = 0;
  uint32_t description_at = 0;
  header.U32(40, &signature);
  header.U32(48, &total_bytes);
  header.U16(56, &handles);
  header.U32(60, &description_chars);
  header.U32(64, &description_at);
  if (signature != ENHMETA_SIGNATURE) return Failed(ScreenFail::kBadHeader);
  if (total_bytes < header_bytes || total_bytes > file.size()) return Failed(ScreenFail::kBadHeader);
  const ByteReader metafile = file.Sub(0, total_bytes);
  // The description is UTF-16 text of description_chars units.
  if (description_chars != 0 && !metafile.Holds(description_at, uint64_t{description_chars} * 2)) {
    return Failed(ScreenFail::kBadHeader);
  }
  // Writers that put the description right after the base header have no pixel-format fields:
  // those bytes are text.
  const bool description_first = description_chars != 0 && description_at < kHeaderPixelFormatBytes;
  if (header_bytes >= kHeaderPixelFormatBytes && !description_first) {
    const uint32_t pixel_format_bytes = Field(header, 88);
    const uint32_t pixel_format_at = Field(header, 92);
    if (pixel_format_bytes != 0 && !metafile.Holds(pixel_format_at, pixel_format_bytes)) {
      return Failed(ScreenFail::kBadHeader);
    }
  }
  context->handles = handles;
  *chain_bytes = total_bytes;
  return ScreenFail::kNone;
}

}  // namespace

ScreenResult ScreenEmfBytes(const uint8_t* bytes, uint32_t size) noexcept {
  if (bytes == nullptr) return {Failed(ScreenFail::kBadHeader), 0, 0};
  const ByteReader file(bytes, size);
  Context context;
  uint32_t chain_bytes = 0;
  const ScreenFail header_fail = CheckHeader(file, &context, &chain_bytes);
  if (header_fail != ScreenFail::kNone) return {header_fail, 0, EMR_HEADER};

  uint32_t offset = Field(file, 4);
  while (offset < chain_bytes) {
    uint32_t type = 0;
    uint32_t record_bytes = 0;
    if (!file.Holds(offset, kRecordHeaderBytes) || chain_bytes - offset < kRecordHeaderBytes) {
      return {Failed(ScreenFail::kBadRecordSize), offset, 0};
    }
    file.U32(offset, &type);
    file.U32(offset + 4, &record_bytes);
    if (record_bytes < kRecordHeaderBytes || record_bytes % 4 != 0 ||
        record_bytes > chain_bytes - offset) {
      return {Failed(ScreenFail::kBadRecordSize), offset, type};
    }
    const ByteReader rec = file.Sub(offset, record_bytes);
    if (record_bytes < FixedBytes(type)) return {Failed(ScreenFail::kShortRecord), offset, type};
    const ScreenFail fail = CheckFields(type, rec, file.Sub(offset, chain_bytes - offset), context);
    if (fail != ScreenFail::kNone) return {fail, offset, type};
    // No stop at EMR_EOF: the player goes on to nBytes, and so does the screen.
    offset += record_bytes;
  }
  return {};
}

ScreenResult ScreenMetafileBits(HENHMETAFILE metafile, uint32_t max_bytes) noexcept {
  const UINT size = GetEnhMetaFileBits(metafile, 0, nullptr);
  if (size == 0) return {Failed(ScreenFail::kBadHeader), 0, 0};
  if (size > max_bytes) return {Failed(ScreenFail::kTooLarge), 0, 0};
  const HeapHandle block = qelHeapAlloc(0, size, 0);
  if (block == 0) return {Failed(ScreenFail::kNoMemory), 0, 0};
  const ScopeExit free_block([block] { qelHeapFree(0, block); });
  auto* bytes = static_cast<uint8_t*>(qelHeapLock(0, block, 0));
  if (bytes == nullptr) return {Failed(ScreenFail::kNoMemory), 0, 0};
  const ScopeExit unlock_block([block] { qelHeapUnlock(0, block, 0); });
  if (GetEnhMetaFileBits(metafile, size, bytes) != size) return {Failed(ScreenFail::kBadHeader), 0, 0};
  return ScreenEmfBytes(bytes, size);
}

bool ScreenMetafile(HENHMETAFILE metafile) noexcept {
  return ScreenMetafileBits(metafile, kMaxScreenedBytes).fail == ScreenFail::kNone;
}

}  // namespace qel
