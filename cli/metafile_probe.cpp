// Kind, header and record census of a metafile, read the way the published formats lay them out.
#include "cli/metafile_probe.h"

#include <cstdio>

namespace qel::cli {
namespace {

constexpr uint32_t kEmrHeader = 1;
constexpr uint32_t kEmrEof = 14;
constexpr uint32_t kEmrComment = 70;
constexpr uint32_t kEmfSignature = 0x464D4520;  // " EMF"
// Both signatures are written as U32 reads them, lowest byte first: the file holds 45 4D 46 2B,
// which is "EMF+" in reading order.
constexpr uint32_t kEmfPlusIdentifier = 0x2B464D45;  // "EMF+"
constexpr uint32_t kPlaceableKey = 0x9AC6CDD7;
constexpr uint16_t kEmfPlusHeaderType = 0x4001;
constexpr uint16_t kEmfPlusDualFlag = 0x0001;
// A census is for reading, not for hanging on: past this many records the walk stops and says so.
constexpr uint64_t kMaxCensusRecords = uint64_t{1} << 24;

// Assembles the value byte by byte, so it works at odd addresses and gives the same result on any
// host byte order. No reader here checks the length; callers do that first.
uint16_t U16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
uint32_t U32(const uint8_t* p) {
  // Each byte is widened to unsigned before the shift. Left as int, a top byte of 0x80 or more
  // shifted by 24 would not fit the sign bit's range.
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}
int32_t S32(const uint8_t* p) { return static_cast<int32_t>(U32(p)); }
int16_t S16(const uint8_t* p) { return static_cast<int16_t>(U16(p)); }

Box ReadBox32(const uint8_t* p) { return {S32(p), S32(p + 4), S32(p + 8), S32(p + 12)}; }

// The index is the record type, so entry 14 must be EOF and entry 70 GDICOMMENT, matching the
// constants above. A null entry keeps the place of a number without a name; removing one would
// shift all later names.
constexpr const char* kEmfNames[] = {
    nullptr, "HEADER", "POLYBEZIER", "POLYGON", "POLYLINE", "POLYBEZIERTO", "POLYLINETO", "POLYPOLYLINE",
    "POLYPOLYGON", "SETWINDOWEXTEX", "SETWINDOWORGEX", "SETVIEWPORTEXTEX", "SETVIEWPORTORGEX",
    "SETBRUSHORGEX", "EOF", "SETPIXELV", "SETMAPPERFLAGS", "SETMAPMODE", "SETBKMODE", "SETPOLYFILLMODE",
    "SETROP2", "SETSTRETCHBLTMODE", "SETTEXTALIGN", "SETCOLORADJUSTMENT", "SETTEXTCOLOR", "SETBKCOLOR",
    "OFFSETCLIPRGN", "MOVETOEX", "SETMETARGN", "EXCLUDECLIPRECT", "INTERSECTCLIPRECT", "SCALEVIEWPORTEXTEX",
    "SCALEWINDOWEXTEX", "SAVEDC", "RESTOREDC", "SETWORLDTRANSFORM", "MODIFYWORLDTRANSFORM", "SELECTOBJECT",
    "CREATEPEN", "CREATEBRUSHINDIRECT", "DELETEOBJECT", "ANGLEARC", "ELLIPSE", "RECTANGLE", "ROUNDRECT",
    "ARC", "CHORD", "PIE", "SELECTPALETTE", "CREATEPALETTE", "SETPALETTEENTRIES", "RESIZEPALETTE",
    "REALIZEPALETTE", "EXTFLOODFILL", "LINETO", "ARCTO", "POLYDRAW", "SETARCDIRECTION", "SETMITERLIMIT",
    "BEGINPATH", "ENDPATH", "CLOSEFIGURE", "FILLPATH", "STROKEANDFILLPATH", "STROKEPATH", "FLATTENPATH",
    "WIDENPATH", "SELECTCLIPPATH", "ABORTPATH", nullptr, "GDICOMMENT", "FILLRGN", "FRAMERGN", "INVERTRGN",
    "PAINTRGN", "EXTSELECTCLIPRGN", "BITBLT", "STRETCHBLT", "MASKBLT", "PLGBLT", "SETDIBITSTODEVICE",
    "STRETCHDIBITS", "EXTCREATEFONTINDIRECTW", "EXTTEXTOUTA", "EXTTEXTOUTW", "POLYBEZIER16", "POLYGON16",
    "POLYLINE16", "POLYBEZIERTO16", "POLYLINETO16", "POLYPOLYLINE16", "POLYPOLYGON16", "POLYDRAW16",
    "CREATEMONOBRUSH", "CREATEDIBPATTERNBRUSHPT", "EXTCREATEPEN", "POLYTEXTOUTA", "POLYTEXTOUTW",
    "SETICMMODE", "CREATECOLORSPACE", "SETCOLORSPACE", "DELETECOLORSPACE", "GLSRECORD", "GLSBOUNDEDRECORD",
    "PIXELFORMAT", "DRAWESCAPE", "EXTESCAPE", nullptr, "SMALLTEXTOUT", "FORCEUFIMAPPING", "NAMEDESCAPE",
    "COLORCORRECTPALETTE", "SETICMPROFILEA", "SETICMPROFILEW", "ALPHABLEND", "SETLAYOUT", "TRANSPARENTBLT",
    nullptr, "GRADIENTFILL", "SETLINKEDUFIS", "SETTEXTJUSTIFICATION", "COLORMATCHTOTARGETW",
    "CREATECOLORSPACEW"};

// Indexed by type minus 0x4001, so order matters here too: type 0x4008 gives index 7, "Object".
constexpr const char* kEmfPlusNames[] = {
    "Header", "EndOfFile", "Comment", "GetDC", "MultiFormatStart", "MultiFormatSection", "MultiFormatEnd",
    "Object", "Clear", "FillRects", "DrawRects", "FillPolygon", "DrawLines", "FillEllipse", "DrawEllipse",
    "FillPie", "DrawPie", "DrawArc", "FillRegion", "FillPath", "DrawPath", "FillClosedCurve",
    "DrawClosedCurve", "DrawCurve", "DrawBeziers", "DrawImage", "DrawImagePoints", "DrawString",
    "SetRenderingOrigin", "SetAntiAliasMode", "SetTextRenderingHint", "SetTextContrast",
    "SetInterpolationMode", "SetPixelOffsetMode", "SetCompositingMode", "SetCompositingQuality", "Save",
    "Restore", "BeginContainer", "BeginContainerNoParams", "EndContainer", "SetWorldTransform",
    "ResetWorldTransform", "MultiplyWorldTransform", "TranslateWorldTransform", "ScaleWorldTransform",
    "RotateWorldTransform", "SetPageTransform", "ResetClip", "SetClipRect", "SetClipPath", "SetClipRegion",
    "OffsetClip", "DrawDriverString", "StrokeFillPath", "SerializableObject", "SetTSGraphics", "SetTSClip"};

struct WmfName {
  uint16_t function;
  const char* name;
};
// Function numbers are too scattered for an index, so each entry carries its own and WmfRecordName
// searches the table from the start.
constexpr WmfName kWmfNames[] = {
    {0x0000, "EOF"}, {0x001E, "SAVEDC"}, {0x0035, "REALIZEPALETTE"}, {0x0037, "SETPALENTRIES"},
    {0x00F7, "CREATEPALETTE"}, {0x0102, "SETBKMODE"}, {0x0103, "SETMAPMODE"}, {0x0104, "SETROP2"},
    {0x0105, "SETRELABS"}, {0x0106, "SETPOLYFILLMODE"}, {0x0107, "SETSTRETCHBLTMODE"},
    {0x0108, "SETTEXTCHAREXTRA"}, {0x0127, "RESTOREDC"}, {0x012A, "INVERTREGION"}, {0x012B, "PAINTREGION"},
    {0x012C, "SELECTCLIPREGION"}, {0x012D, "SELECTOBJECT"}, {0x012E, "SETTEXTALIGN"},
    {0x0139, "RESIZEPALETTE"}, {0x0142, "DIBCREATEPATTERNBRUSH"}, {0x014C, "SETLAYOUT"},
    {0x01F0, "DELETEOBJECT"}, {0x01F9, "CREATEPATTERNBRUSH"}, {0x0201, "SETBKCOLOR"},
    {0x0209, "SETTEXTCOLOR"}, {0x020A, "SETTEXTJUSTIFICATION"}, {0x020B, "SETWINDOWORG"},
    {0x020C, "SETWINDOWEXT"}, {0x020D, "SETVIEWPORTORG"}, {0x020E, "SETVIEWPORTEXT"},
    {0x020F, "OFFSETWINDOWORG"}, {0x0211, "OFFSETVIEWPORTORG"}, {0x0213, "LINETO"}, {0x0214, "MOVETO"},
    {0x0220, "OFFSETCLIPRGN"}, {0x0228, "FILLREGION"}, {0x0231, "SETMAPPERFLAGS"},
    {0x0234, "SELECTPALETTE"}, {0x02FA, "CREATEPENINDIRECT"}, {0x02FB, "CREATEFONTINDIRECT"},
    {0x02FC, "CREATEBRUSHINDIRECT"}, {0x0324, "POLYGON"}, {0x0325, "POLYLINE"}, {0x0410, "SCALEWINDOWEXT"},
    {0x0412, "SCALEVIEWPORTEXT"}, {0x0415, "EXCLUDECLIPRECT"}, {0x0416, "INTERSECTCLIPRECT"},
    {0x0418, "ELLIPSE"}, {0x0419, "FLOODFILL"}, {0x041B, "RECTANGLE"}, {0x041F, "SETPIXEL"},
    {0x0429, "FRAMEREGION"}, {0x0436, "ANIMATEPALETTE"}, {0x0521, "TEXTOUT"}, {0x0538, "POLYPOLYGON"},
    {0x0548, "EXTFLOODFILL"}, {0x061C, "ROUNDRECT"}, {0x061D, "PATBLT"}, {0x0626, "ESCAPE"},
    {0x06FF, "CREATEREGION"}, {0x0817, "ARC"}, {0x081A, "PIE"}, {0x0830, "CHORD"}, {0x0922, "BITBLT"},
    {0x0940, "DIBBITBLT"}, {0x0A32, "EXTTEXTOUT"}, {0x0B23, "STRETCHBLT"}, {0x0B41, "DIBSTRETCHBLT"},
    {0x0D33, "SETDIBTODEV"}, {0x0F43, "STRETCHDIB"}};

std::string Hex(uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%04X", value);
  return text;
}

// Always returns a usable name: 0x0213 gives META_LINETO, and a number missing from the table,
// such as 0x7777, gives META_0x7777.
std::string WmfRecordName(uint16_t function) {
  for (const WmfName& n : kWmfNames) {
    if (n.function == function) return std::string("META_") + n.name;
  }
  return "META_" + Hex(function);
}

std::string EmfPlusRecordName(uint16_t type) {
  // The subtraction wraps for types below 0x4001, which is why the type itself is tested beside
  // the index.
  const uint32_t index = type - uint32_t{0x4001};
  if (type >= 0x4001 && index < sizeof kEmfPlusNames / sizeof kEmfPlusNames[0]) {
    return std::string("EmfPlus") + kEmfPlusNames[index];
  }
  return "EmfPlus_" + Hex(type);
}

// The EMF+ records inside one comment's data; returns false when the data is not EMF+.
bool CountEmfPlus(const uint8_t* data, size_t size, MetafileProbe* probe, bool* dual, bool* saw_header) {
  // The data must start with the identifier; other comments return false and leave the probe
  // alone. Once it matches the result is true, even if a record after it turns out to be damaged.
  if (size < 4 || U32(data) != kEmfPlusIdentifier) return false;
  size_t at = 4;
  while (size - at >= 12) {
    const uint16_t type = U16(data + at);
    const uint16_t flags = U16(data + at + 2);
    const uint32_t record_size = U32(data + at + 4);
    // A size below 12 can't hold the record's own header, and a size of 0 would keep the loop in
    // place for ever. Since each accepted size fits in what is left, at never passes size and the
    // unsigned subtraction can't wrap.
    if (record_size < 12 || record_size > size - at || record_size % 4 != 0) {
      if (probe->damage.empty()) probe->damage = "an EMF+ record does not fit its comment";
      break;
    }
    // The caller passes the same two flags for each comment of the file, so the first EMF+ header
    // found decides whether the file is dual; later headers are counted but change nothing.
    if (type == kEmfPlusHeaderType && !*saw_header) {
      *saw_header = true;
      *dual = (flags & kEmfPlusDualFlag) != 0;
    }
    // EMF+ records enter the table by name but not record_count, so the table's counts can add up
    // to more than that number.
    probe->records[EmfPlusRecordName(type)] += 1;
    at += record_size;
  }
  return true;
}

// Expects at least 88 bytes, which ProbeMetafile has checked, since the bounds and frame are read
// before anything else is tested.
void ProbeEmf(const uint8_t* data, size_t size, MetafileProbe* probe) {
  const uint32_t header_size = U32(data + 4);
  probe->bounds = ReadBox32(data + 8);
  probe->frame = ReadBox32(data + 24);
  // With a header size that can't be right there is no way to find the next record, so the walk is
  // not started. The file still counts as plain EMF and keeps the boxes read above.
  if (header_size < 88 || header_size > size) {
    probe->damage = "the header's size does not fit the file";
    probe->kind = MetafileKind::kEmf;
    return;
  }
  bool has_plus = false;
  bool dual = false;
  bool saw_plus_header = false;
  // The walk starts at the header itself, which is a record like the others, so it is included in
  // record_count.
  size_t at = 0;
  while (size - at >= 8) {
    const uint32_t type = U32(data + at);
    const uint32_t record_size = U32(data + at + 4);
    if (record_size < 8 || record_size > size - at || record_size % 4 != 0) {
      probe->damage = "record " + std::to_string(probe->record_count) + " does not fit the file";
      break;
    }
    // The count goes up before the test, so a walk that is cut off reports 16777217, one more than
    // the limit of 16777216, and that last record is not in the table.
    if (++probe->record_count > kMaxCensusRecords) {
      probe->damage = "more records than a census walks";
      break;
    }
    const std::string name = EmfRecordName(type);
    // Types without a name are listed by number, for example EMR_69.
    probe->records[name.empty() ? "EMR_" + std::to_string(type) : name] += 1;
    if (type == kEmrComment && record_size >= 12) {
      const uint32_t data_size = U32(data + at + 8);
      // A comment has 12 bytes before its data: type, size and data length. The length comes from
      // the file, so it is compared with what the record really holds before the data is read.
      if (data_size <= record_size - 12 &&
          CountEmfPlus(data + at + 12, data_size, probe, &dual, &saw_plus_header)) {
        has_plus = true;
      }
    }
    at += record_size;
    // The end record is counted first; bytes after it are ignored.
    if (type == kEmrEof) break;
  }
  // Any EMF+ comment makes the file EMF+, and the flag in its first header then chooses between
  // dual and EMF+ only. Comments without a header record leave dual false, which gives EMF+ only.
  probe->kind = !has_plus ? MetafileKind::kEmf : dual ? MetafileKind::kEmfPlusDual : MetafileKind::kEmfPlusOnly;
}

// start is where the standard WMF header begins: 0, or 22 after a placeable header. It must not
// exceed size, or the first subtraction would wrap.
void ProbeWmf(const uint8_t* data, size_t size, size_t start, MetafileProbe* probe) {
  if (size - start < 18) return;
  const uint16_t type = U16(data + start);
  const uint16_t header_words = U16(data + start + 2);
  // A header of another type or length returns without setting the kind, so whatever the caller
  // built the probe with stands.
  if ((type != 1 && type != 2) || header_words != 9) return;
  probe->kind = start == 22 ? MetafileKind::kWmfPlaceable : MetafileKind::kWmf;
  size_t at = start + 18;
  while (size - at >= 6) {
    // WMF sizes count 16-bit words. Doubling in 64 bits matters: 0x80000003 words would wrap to 6
    // bytes in 32 bits and pass the test below.
    const uint64_t record_bytes = uint64_t{U32(data + at)} * 2;
    const uint16_t function = U16(data + at + 4);
    if (record_bytes < 6 || record_bytes > size - at) {
      probe->damage = "record " + std::to_string(probe->record_count) + " does not fit the file";
      break;
    }
    if (++probe->record_count > kMaxCensusRecords) {
      probe->damage = "more records than a census walks";
      break;
    }
    probe->records[WmfRecordName(function)] += 1;
    at += static_cast<size_t>(record_bytes);
    // Function 0 is the end record, which has just been counted as META_EOF; anything behind it is
    // not walked.
    if (function == 0) break;
  }
}

}  // namespace

const char* KindName(MetafileKind kind) {
  // With no default case, a compiler can warn when a new kind is added without a name here. The
  // strings appear as "kind" in the --info output.
  switch (kind) {
    case MetafileKind::kEmf: return "EMF";
    case MetafileKind::kEmfPlusDual: return "EMF+ dual";
    case MetafileKind::kEmfPlusOnly: return "EMF+ only";
    case MetafileKind::kWmfPlaceable: return "WMF placeable";
    case MetafileKind::kWmf: return "WMF";
    case MetafileKind::kUnknown: break;
  }
  return "unknown";
}

std::string EmfRecordName(uint32_t type) {
  if (type < sizeof kEmfNames / sizeof kEmfNames[0] && kEmfNames[type] != nullptr) {
    return std::string("EMR_") + kEmfNames[type];
  }
  // An empty string tells the caller that the type has no name; ProbeEmf then forms one from the
  // number.
  return {};
}

MetafileProbe ProbeMetafile(const uint8_t* data, size_t size) {
  MetafileProbe probe;
  // Two marks are needed for EMF because the first value is just 1. A plain WMF starting 01 00 09
  // 00 reads as 0x00090001, so it does not match and reaches the last branch. The size test comes
  // first and covers each read in the condition.
  if (size >= 88 && U32(data) == kEmrHeader && U32(data + 40) == kEmfSignature) {
    ProbeEmf(data, size, &probe);
  } else if (size >= 22 && U32(data) == kPlaceableKey) {
    // The placeable header holds 16-bit signed corners, so a left edge of FF FF is read as -1 and
    // not 65535.
    probe.bounds = {S16(data + 6), S16(data + 8), S16(data + 10), S16(data + 12)};
    probe.units_per_inch = U16(data + 14);
    ProbeWmf(data, size, 22, &probe);
  } else if (size >= 18) {
    ProbeWmf(data, size, 0, &probe);
  }
  return probe;
}

}  // namespace qel::cli
