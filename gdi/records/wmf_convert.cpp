// SetWinMetaFileBits: converts a Windows metafile into an enhanced one the way the platform does, by
// replaying the WMF's records as the EMF records a recording DC would write: an anisotropic page the
// size of the reference device, objects written when first selected, device-pixel bounds of what is
// drawn, and the frame derived from those bounds. Reads the WMF only through ByteReader; never draws.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "byte_reader.h"
#include "emf_file.h"
#include "emf_limits.h"
#include "mapping.h"
#include "font.h"
#include "qel_gdi_limits.h"
#include "transform.h"

namespace qel::gdi {
namespace {

// WMF function numbers (the low byte identifies the record; the high byte counts parameters).
enum : uint16_t {
  kMetaEof = 0x0000,
  kMetaSaveDc = 0x001E,
  kMetaRealizePalette = 0x0035,
  kMetaCreatePalette = 0x00F7,
  kMetaSetBkMode = 0x0102,
  kMetaSetMapMode = 0x0103,
  kMetaSetRop2 = 0x0104,
  kMetaSetPolyFillMode = 0x0106,
  kMetaSetStretchBltMode = 0x0107,
  kMetaRestoreDc = 0x0127,
  kMetaSelectObject = 0x012D,
  kMetaSetTextAlign = 0x012E,
  kMetaDibCreatePatternBrush = 0x0142,
  kMetaDeleteObject = 0x01F0,
  kMetaCreatePatternBrush = 0x01F9,
  kMetaSetBkColor = 0x0201,
  kMetaSetTextColor = 0x0209,
  kMetaSetWindowOrg = 0x020B,
  kMetaSetWindowExt = 0x020C,
  kMetaSetViewportOrg = 0x020D,
  kMetaSetViewportExt = 0x020E,
  kMetaOffsetWindowOrg = 0x020F,
  kMetaOffsetViewportOrg = 0x0211,
  kMetaLineTo = 0x0213,
  kMetaMoveTo = 0x0214,
  kMetaSelectPalette = 0x0234,
  kMetaCreatePenIndirect = 0x02FA,
  kMetaCreateFontIndirect = 0x02FB,
  kMetaCreateBrushIndirect = 0x02FC,
  kMetaPolygon = 0x0324,
  kMetaPolyline = 0x0325,
  kMetaScaleWindowExt = 0x0410,
  kMetaScaleViewportExt = 0x0412,
  kMetaExcludeClipRect = 0x0415,
  kMetaIntersectClipRect = 0x0416,
  kMetaEllipse = 0x0418,
  kMetaRectangle = 0x041B,
  kMetaSetPixel = 0x041F,
  kMetaPolyPolygon = 0x0538,
  kMetaPatBlt = 0x061D,
  kMetaRoundRect = 0x061C,
  kMetaArc = 0x0817,
  kMetaPie = 0x081A,
  kMetaChord = 0x0830,
  kMetaSetMapperFlags = 0x0231,
  kMetaSetTextJustification = 0x020A,
  kMetaOffsetClipRgn = 0x0220,
  kMetaExtFloodFill = 0x0548,
  kMetaFloodFill = 0x0419,
  kMetaCreateRegion = 0x06FF,
  kMetaSelectClipRegion = 0x012C,
  kMetaInvertRegion = 0x012A,
  kMetaPaintRegion = 0x012B,
  kMetaFillRegion = 0x0228,
  kMetaFrameRegion = 0x0429,
  kMetaDibBitBlt = 0x0940,
  kMetaDibStretchBlt = 0x0B41,
  kMetaStretchDib = 0x0F43,
  kMetaSetTextCharExtra = 0x0108,
  kMetaTextOut = 0x0521,
  kMetaExtTextOut = 0x0A32,
};

constexpr uint32_t kStockFlag = 0x80000000u;
constexpr uint16_t kMetaHeaderWords = 9;
constexpr uint16_t kMetaVersion = 0x0300;  // probed: 0x0100 and 0x0200 are refused
constexpr uint32_t kMetaHeaderBytes = 18;

// Little-endian output with size patching; the one place the converter turns numbers into bytes.
class Sink {
 public:
  void U32(uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(v >> (8 * i)));
  }
  void I32(int32_t v) { U32(static_cast<uint32_t>(v)); }
  void Bytes(const uint8_t* p, size_t n) { bytes.insert(bytes.end(), p, p + n); }
  void Pad4() {
    while (bytes.size() % 4 != 0) bytes.push_back(0);
  }
  void Patch(size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<uint8_t>(v >> (8 * i));
  }
  std::vector<uint8_t> bytes;
};

struct WmfObject {
  enum class Kind : uint8_t { kNone, kPen, kBrush, kPalette, kFont, kStock, kRegion, kOther };
  Kind kind = Kind::kNone;
  uint32_t emf_type = 0;              // the EMF record that creates it
  std::vector<uint8_t> params;        // that record's parameters after the object index; a region's RGNDATA
  uint32_t emf_index = 0;             // 0 until first selected (written lazily, as recording does)
  uint32_t stock = 0;                 // kStock: the stock object the creation returned
  uint32_t fill_index = 0;            // a brush's copy written for region fills, never deleted
  LOGFONTW logfont{};                 // kFont: what text is measured with once it is selected
};

// What the text records depend on, saved and restored with the page by SaveDC / RestoreDC.
struct WmfTextState {
  LOGFONTW font{};
  bool have_font = false;             // false: the DC's default, the stock system font
  uint16_t align = TA_LEFT | TA_TOP;
  int32_t char_extra = 0;
  int32_t break_extra = 0, break_count = 0;
};

class Converter {
 public:
  Converter(const DeviceMetrics& device, const METAFILEPICT* picture) : device_(device) {
    extent_px_ = {device.horz_res, device.vert_res};
    if (picture != nullptr) {
      map_mode_ = static_cast<int>(picture->mm);
      // A positive picture size in 0.01 mm becomes both extents, rounded to pixels, and in the
      // scalable modes the frame as given; otherwise the frame follows the bounds (probed).
      if (picture->xExt > 0 && picture->yExt > 0 && device.horz_size > 0 && device.vert_size > 0) {
        extent_px_ = {static_cast<LONG>(std::floor(picture->xExt * static_cast<double>(device.horz_res) /
                                                       (device.horz_size * 100.0) + 0.5)),
                      static_cast<LONG>(std::floor(picture->yExt * static_cast<double>(device.vert_res) /
                                                       (device.vert_size * 100.0) + 0.5))};
        picture_frame_ = RECT{0, 0, picture->xExt, picture->yExt};
        has_picture_frame_ = map_mode_ == MM_ISOTROPIC || map_mode_ == MM_ANISOTROPIC;
      }
    }
  }

  bool Run(const uint8_t* bytes, size_t size, std::vector<uint8_t>* emf);

 private:
  void Begin(uint32_t type, size_t* start) {
    *start = body_.bytes.size();
    body_.U32(type);
    body_.U32(0);
  }
  void End(size_t start) {
    body_.Pad4();
    body_.Patch(start + 4, static_cast<uint32_t>(body_.bytes.size() - start));
    ++records_;
  }
  void Emit(uint32_t type, std::initializer_list<uint32_t> params) {
    size_t start = 0;
    Begin(type, &start);
    for (uint32_t p : params) body_.U32(p);
    End(start);
  }
  void Bound(LONG x, LONG y) {
    const POINT p = TransformRounded(page_.ToMatrix(), x, y);
    if (!have_bounds_) {
      bounds_ = {p.x, p.y, p.x, p.y};
      have_bounds_ = true;
      return;
    }
    bounds_.left = std::min(bounds_.left, p.x);
    bounds_.top = std::min(bounds_.top, p.y);
    bounds_.right = std::max(bounds_.right, p.x);
    bounds_.bottom = std::max(bounds_.bottom, p.y);
  }
  // A box as recording stores it: normalised, right and bottom made inclusive (probed: Rectangle
  // (10, 10, 20, 20) is written as 10, 10, 19, 19 and its bounds end at 19).
  RECT InclusiveBox(int32_t l, int32_t t, int32_t r, int32_t b) {
    RECT box{std::min(l, r), std::min(t, b), std::max(l, r) - 1, std::max(t, b) - 1};
    Bound(box.left, box.top);
    Bound(box.right, box.bottom);
    Bound(box.left, box.bottom);
    Bound(box.right, box.top);
    return box;
  }

  // The box as written (normalised, right and bottom inclusive) without adding it to the bounds.
  static RECT Normalised(int32_t l, int32_t t, int32_t r, int32_t b) {
    return RECT{std::min(l, r), std::min(t, b), std::max(l, r) - 1, std::max(t, b) - 1};
  }
  void ArcBounds(RECT box, POINT start, POINT end, bool pie);
  void Record(uint16_t function, ByteReader& in);
  void CreateObject(WmfObject object);
  void Select(uint16_t slot);
  void RegionRecord(uint16_t function, ByteReader& in);
  void RestoreDc(int16_t level);
  uint32_t WrittenBrush(uint16_t slot);
  void DeleteSlot(uint16_t slot);
  uint32_t TakeEmfIndex();
  void EmitPoly(uint32_t type, const std::vector<POINTS>& points);
  void EmitPatBlt(int32_t x, int32_t y, int32_t w, int32_t h, uint32_t rop);
  void EmitStretchDib(int32_t x, int32_t y, int32_t cx, int32_t cy, int32_t xs, int32_t ys, int32_t cxs,
                      int32_t cys, uint32_t usage, uint32_t rop, const uint8_t* dib, size_t dib_bytes);
  void Finish(std::vector<uint8_t>* emf);
  void TextRecord(uint16_t function, ByteReader& in);
  void EmitText(int32_t x, int32_t y, uint16_t options, const RECT* rect, const uint8_t* bytes, size_t count,
                ByteReader* dx);

  DeviceMetrics device_;
  WmfTextState text_;
  std::vector<WmfTextState> saved_text_;
  int map_mode_ = MM_ANISOTROPIC;
  SIZE extent_px_{0, 0};
  RECT picture_frame_{0, 0, 0, 0};
  bool has_picture_frame_ = false;
  PageMapping page_;
  std::vector<PageMapping> saved_;  // one per SaveDC still open
  std::vector<WmfObject> objects_;
  uint32_t table_slots_ = 0;
  std::vector<bool> emf_used_{false};  // index 0 is never handed out
  uint32_t max_emf_index_ = 0;
  Sink body_;
  uint32_t records_ = 0;
  RECT bounds_{0, 0, -1, -1};
  bool have_bounds_ = false;
  POINT position_{0, 0};
};

uint32_t Converter::TakeEmfIndex() {
  for (uint32_t i = 1; i < emf_used_.size(); ++i) {
    if (!emf_used_[i]) {
      emf_used_[i] = true;
      return i;
    }
  }
  if (emf_used_.size() >= kMaxEmfObjects) return 0;
  emf_used_.push_back(true);
  max_emf_index_ = std::max<uint32_t>(max_emf_index_, static_cast<uint32_t>(emf_used_.size() - 1));
  return static_cast<uint32_t>(emf_used_.size() - 1);
}

void Converter::CreateObject(WmfObject object) {
  // A new object takes the lowest free slot of the WMF's own table, which has the header's mtNoObjects
  // slots: a creation that finds none free is dropped (measured).
  for (WmfObject& slot : objects_) {
    if (slot.kind == WmfObject::Kind::kNone) {
      slot = std::move(object);
      return;
    }
  }
  if (objects_.size() < table_slots_) objects_.push_back(std::move(object));
}

void Converter::Select(uint16_t slot) {
  if (slot >= objects_.size()) return;
  WmfObject& o = objects_[slot];
  if (o.kind == WmfObject::Kind::kRegion) {
    // Selecting a region makes a copy of it the clip region (measured: no object is written).
    size_t start = 0;
    Begin(EMR_EXTSELECTCLIPRGN, &start);
    body_.U32(static_cast<uint32_t>(o.params.size()));
    body_.U32(RGN_COPY);
    body_.Bytes(o.params.data(), o.params.size());
    End(start);
    return;
  }
  if (o.kind != WmfObject::Kind::kPen && o.kind != WmfObject::Kind::kBrush && o.kind != WmfObject::Kind::kFont &&
      o.kind != WmfObject::Kind::kPalette && o.kind != WmfObject::Kind::kStock) {
    return;
  }
  if (o.kind == WmfObject::Kind::kStock) {
    Emit(EMR_SELECTOBJECT, {kStockFlag | o.stock});
    return;
  }
  if (o.kind == WmfObject::Kind::kPalette) return;  // SelectObject takes no palette (measured)
  if (o.kind == WmfObject::Kind::kFont) {
    text_.font = o.logfont;
    text_.have_font = true;
  }
  if (o.emf_index == 0 && o.fill_index != 0) o.emf_index = o.fill_index;
  if (o.emf_index == 0) {
    o.emf_index = TakeEmfIndex();
    if (o.emf_index == 0) return;
    size_t start = 0;
    Begin(o.emf_type, &start);
    body_.U32(o.emf_index);
    body_.Bytes(o.params.data(), o.params.size());
    End(start);
  }
  Emit(EMR_SELECTOBJECT, {o.emf_index});
}

void Converter::DeleteSlot(uint16_t slot) {
  if (slot >= objects_.size()) return;
  WmfObject& o = objects_[slot];
  // Only objects that were ever written get a delete record, and a brush's copy for region fills
  // none: its index stays taken (measured).
  if (o.emf_index != 0 && o.emf_index != o.fill_index) {
    Emit(EMR_DELETEOBJECT, {o.emf_index});
    emf_used_[o.emf_index] = false;
  }
  o = WmfObject{};
}

// The EMF index a region fill names its brush by. The platform writes a copy of the brush under an
// index of its own the first time a fill uses it, even when the brush is selected, without selecting
// or ever deleting it; a later selection of a brush not yet selected takes that copy (measured).
// 0 when the slot holds no brush.
uint32_t Converter::WrittenBrush(uint16_t slot) {
  if (slot >= objects_.size()) return 0;
  WmfObject& o = objects_[slot];
  if (o.kind == WmfObject::Kind::kStock) return o.stock == NULL_BRUSH ? kStockFlag | NULL_BRUSH : 0;
  if (o.kind != WmfObject::Kind::kBrush) return 0;
  if (o.fill_index == 0) {
    o.fill_index = TakeEmfIndex();
    if (o.fill_index == 0) return 0;
    size_t start = 0;
    Begin(o.emf_type, &start);
    body_.U32(o.fill_index);
    body_.Bytes(o.params.data(), o.params.size());
    End(start);
  }
  return o.fill_index;
}

// RestoreDC as recording takes it: a level counted from the first save becomes the relative one, and a
// level with no saved state behind it (0, or beyond the depth either way) writes nothing (measured).
void Converter::RestoreDc(int16_t level) {
  const int64_t depth = static_cast<int64_t>(saved_.size());
  const int64_t relative = level > 0 ? int64_t{level} - depth - 1 : int64_t{level};
  if (relative >= 0 || -relative > depth) return;
  page_ = saved_[static_cast<size_t>(depth + relative)];
  text_ = saved_text_[static_cast<size_t>(depth + relative)];
  saved_.resize(static_cast<size_t>(depth + relative));
  saved_text_.resize(saved_.size());
  Emit(EMR_RESTOREDC, {static_cast<uint32_t>(static_cast<int32_t>(relative))});
}

// A WMF region object as the platform's playback builds it: the union of its scans' rectangles, each
// normalised, as RGNDATA (measured: the stored bounding box is ignored, touching bands merge, overlaps
// and empty scans vanish). False when the scans do not fit the record or the region cannot be made.
bool WmfRegionData(ByteReader& in, std::vector<uint8_t>* data) {
  uint16_t scans = 0;
  if (!in.Skip(10) || !in.U16(&scans) || !in.Skip(10)) return false;  // chain, type, count, size; max scan, box
  std::vector<RECT> rects;
  for (uint16_t i = 0; i < scans; ++i) {
    uint16_t count = 0, count_after = 0;
    int16_t top = 0, bottom = 0;
    if (!in.U16(&count) || count % 2 != 0 || !in.I16(&top) || !in.I16(&bottom)) return false;
    if (in.remaining() / 4 < count / 2u) return false;
    for (uint16_t k = 0; k < count / 2; ++k) {
      int16_t left = 0, right = 0;
      in.I16(&left);
      in.I16(&right);
      if (rects.size() >= kMaxRegionRects) return false;
      rects.push_back(RECT{std::min(left, right), std::min(top, bottom), std::max(left, right), std::max(top, bottom)});
    }
    if (!in.U16(&count_after)) return false;
  }
  std::vector<uint8_t> request(sizeof(RGNDATAHEADER) + rects.size() * sizeof(RECT));
  const RGNDATAHEADER header{sizeof(RGNDATAHEADER), RDH_RECTANGLES, static_cast<DWORD>(rects.size()),
                             static_cast<DWORD>(rects.size() * sizeof(RECT)), RECT{0, 0, 0, 0}};
  std::memcpy(request.data(), &header, sizeof header);
  if (!rects.empty()) std::memcpy(request.data() + sizeof header, rects.data(), rects.size() * sizeof(RECT));
  HRGN region = ExtCreateRegion(nullptr, static_cast<DWORD>(request.size()),
                                reinterpret_cast<const RGNDATA*>(request.data()));
  if (region == nullptr) return false;
  const DWORD bytes = GetRegionData(region, 0, nullptr);
  data->assign(bytes, 0);
  const bool ok = bytes >= sizeof(RGNDATAHEADER) &&
                  GetRegionData(region, bytes, reinterpret_cast<RGNDATA*>(data->data())) == bytes;
  DeleteObject(region);
  return ok;
}

// The region drawing records: the region as it was created and its bounds (its box, inclusive) in
// logical units, a region fill's brush by its EMF index, and a frame's stroke as width then height.
// Parameters are stored last argument first; a slot of the wrong kind writes nothing (measured).
void Converter::RegionRecord(uint16_t function, ByteReader& in) {
  uint16_t region_slot = 0, brush_slot = 0;
  int16_t width = 0, height = 0;
  if (function == kMetaFrameRegion && (!in.I16(&height) || !in.I16(&width))) return;
  if ((function == kMetaFillRegion || function == kMetaFrameRegion) && !in.U16(&brush_slot)) return;
  if (!in.U16(&region_slot) || region_slot >= objects_.size()) return;
  const WmfObject& region = objects_[region_slot];
  if (region.kind != WmfObject::Kind::kRegion) return;
  uint32_t brush = 0;
  if (function == kMetaFillRegion || function == kMetaFrameRegion) {
    brush = WrittenBrush(brush_slot);
    if (brush == 0) return;
  }
  RGNDATAHEADER header;
  std::memcpy(&header, region.params.data(), sizeof header);
  const RECT box = InclusiveBox(header.rcBound.left, header.rcBound.top, header.rcBound.right, header.rcBound.bottom);
  const uint32_t type = function == kMetaFillRegion    ? EMR_FILLRGN
                        : function == kMetaFrameRegion ? EMR_FRAMERGN
                        : function == kMetaInvertRegion ? EMR_INVERTRGN
                                                        : EMR_PAINTRGN;
  size_t start = 0;
  Begin(type, &start);
  for (LONG v : {box.left, box.top, box.right, box.bottom}) body_.I32(v);
  body_.U32(static_cast<uint32_t>(region.params.size()));
  if (type == EMR_FILLRGN || type == EMR_FRAMERGN) body_.U32(brush);
  if (type == EMR_FRAMERGN) {
    body_.I32(width);
    body_.I32(height);
  }
  body_.Bytes(region.params.data(), region.params.size());
  End(start);
}

// Only the drawn part of the ellipse is bounded (measured): the end points on the ellipse along the
// directions of the given points, kept inside the inclusive box and truncated in logical units; the
// axis extremes of the inclusive box that the counterclockwise sweep passes (no sweep when the angles
// agree); a pie's centre. Agrees with the platform on 40 of 60 random arcs, chords and pies; the
// others come out a logical unit larger or smaller at an end point here.
void Converter::ArcBounds(RECT box, POINT start, POINT end, bool pie) {
  const RECT n = Normalised(box.left, box.top, box.right, box.bottom);
  const double cx = (static_cast<double>(n.left) + n.right + 1) / 2.0;
  const double cy = (static_cast<double>(n.top) + n.bottom + 1) / 2.0;
  const double rx = (static_cast<double>(n.right) + 1 - n.left) / 2.0;
  const double ry = (static_cast<double>(n.bottom) + 1 - n.top) / 2.0;
  constexpr double kPi = 3.14159265358979323846;
  auto angle = [&](POINT p) { return std::atan2(-(p.y - cy), p.x - cx); };
  auto point_at = [&](double a) {
    const double x = std::clamp(cx + rx * std::cos(a), static_cast<double>(n.left), static_cast<double>(n.right));
    const double y = std::clamp(cy - ry * std::sin(a), static_cast<double>(n.top), static_cast<double>(n.bottom));
    Bound(static_cast<LONG>(x), static_cast<LONG>(y));
  };
  const double a0 = angle(start);
  double a1 = angle(end);
  point_at(a0);
  point_at(a1);
  while (a1 < a0) a1 += 2 * kPi;
  const LONG mid_x = static_cast<LONG>(cx), mid_y = static_cast<LONG>(cy);
  const POINT extremes[4] = {{n.right, mid_y}, {mid_x, n.top}, {n.left, mid_y}, {mid_x, n.bottom}};
  for (int k = 0; k < 8; ++k) {
    const double e = k * kPi / 2;
    if (e >= a0 - 1e-12 && e <= a1 + 1e-12) Bound(extremes[k % 4].x, extremes[k % 4].y);
    const double below = e - 2 * kPi;
    if (below >= a0 - 1e-12 && below <= a1 + 1e-12) Bound(extremes[k % 4].x, extremes[k % 4].y);
  }
  if (pie) Bound(mid_x, mid_y);
}

void Converter::EmitPoly(uint32_t type, const std::vector<POINTS>& points) {
  size_t start = 0;
  Begin(type, &start);
  RECT box{0, 0, 0, 0};
  for (size_t i = 0; i < points.size(); ++i) {
    const POINTS& p = points[i];
    if (i == 0) box = {p.x, p.y, p.x, p.y};
    box = {std::min<LONG>(box.left, p.x), std::min<LONG>(box.top, p.y), std::max<LONG>(box.right, p.x),
           std::max<LONG>(box.bottom, p.y)};
    Bound(p.x, p.y);
  }
  body_.I32(box.left);
  body_.I32(box.top);
  body_.I32(box.right);
  body_.I32(box.bottom);
  body_.U32(static_cast<uint32_t>(points.size()));
  for (const POINTS& p : points) {
    body_.U32(static_cast<uint16_t>(p.x) | (static_cast<uint32_t>(static_cast<uint16_t>(p.y)) << 16));
  }
  End(start);
}

// Bytes of a packed DIB's header and colour table (or masks): where its bits start. 0 when the header
// is unusable or claims more than the DIB holds.
size_t PackedDibInfoBytes(const uint8_t* dib, size_t dib_bytes, uint32_t usage) {
  ByteReader in(dib, dib_bytes);
  uint32_t header_size = 0, clr_used = 0, compression = 0;
  uint16_t bit_count = 0;
  if (!in.U32(&header_size) || header_size < 12 || header_size > dib_bytes) return 0;
  size_t table = 0;
  if (header_size == 12) {
    if (!in.Seek(10) || !in.U16(&bit_count)) return 0;
    if (bit_count <= 8) table = (size_t{1} << bit_count) * (usage == DIB_PAL_COLORS ? 2 : 3);
  } else {
    if (!in.Seek(14) || !in.U16(&bit_count) || !in.U32(&compression) || !in.Seek(32) || !in.U32(&clr_used)) {
      return 0;
    }
    const uint32_t full = bit_count <= 8 ? 1u << bit_count : 0;
    const uint32_t entries = bit_count <= 8 ? (clr_used != 0 ? std::min(clr_used, full) : full)
                                            : std::min<uint32_t>(clr_used, 256);
    table = size_t{entries} * (usage == DIB_PAL_COLORS ? 2 : 4);
    if (compression == BI_BITFIELDS && header_size == 40) table += 12;
  }
  const size_t info_bytes = header_size + table;
  return info_bytes > dib_bytes ? 0 : info_bytes;
}

// EMR_CREATEDIBPATTERNBRUSHPT's parameters after the brush index for a packed DIB, as the platform
// writes the brush it made from it (measured at 1, 4, 8, 24 and 32 bits, both colour usages): an
// uncompressed DIB with a 40-byte header gets the whole colour table of its depth (the entries it
// has, then zeros), biClrUsed 0, biSizeImage its rows' bytes, and four unused bytes before the
// header; any other DIB is written as it came. False when the DIB is unusable.
bool PatternBrushParams(const uint8_t* dib, size_t dib_bytes, uint32_t usage, std::vector<uint8_t>* params) {
  const size_t info_bytes = PackedDibInfoBytes(dib, dib_bytes, usage);
  if (info_bytes == 0) return false;
  constexpr uint32_t kFixed = 32;  // type, size, index and the five fields below
  const size_t entry = usage == DIB_PAL_COLORS ? 2 : 4;
  ByteReader in(dib, dib_bytes);
  uint32_t header_size = 0, compression = 0;
  int32_t width = 0, height = 0;
  uint16_t bit_count = 0;
  in.U32(&header_size);
  in.I32(&width);
  in.I32(&height);
  const bool read = in.Seek(14) && in.U16(&bit_count) && in.U32(&compression);
  const uint64_t stride = ((uint64_t{width > 0 ? static_cast<uint32_t>(width) : 0u} * bit_count + 31) / 32) * 4;
  const uint64_t rows = height < 0 ? 0 - static_cast<int64_t>(height) : height;
  const uint64_t bits = stride * rows;
  Sink p;
  p.U32(usage);
  if (read && header_size == 40 && compression == BI_RGB && bits != 0 && bits <= dib_bytes - info_bytes) {
    const size_t table = bit_count <= 8 ? (size_t{1} << bit_count) * entry : 0;
    const uint32_t cb_bmi = static_cast<uint32_t>(40 + table);
    p.U32(kFixed + 4);
    p.U32(cb_bmi);
    p.U32(kFixed + 4 + cb_bmi);
    p.U32(static_cast<uint32_t>(bits));
    p.U32(0);
    const size_t at = p.bytes.size();
    p.Bytes(dib, 40);
    p.Patch(at + 20, static_cast<uint32_t>(bits));  // biSizeImage
    p.Patch(at + 32, 0);                            // biClrUsed
    const size_t kept = std::min(table, info_bytes - 40);
    p.Bytes(dib + 40, kept);
    p.bytes.resize(p.bytes.size() + (table - kept), 0);
    p.Bytes(dib + info_bytes, static_cast<size_t>(bits));
  } else {
    const uint32_t cb_bmi = static_cast<uint32_t>(info_bytes);
    const uint32_t padded = (cb_bmi + 3) & ~3u;
    p.U32(kFixed);
    p.U32(cb_bmi);
    p.U32(kFixed + padded);
    p.U32(static_cast<uint32_t>(dib_bytes - info_bytes));
    p.Bytes(dib, info_bytes);
    p.Pad4();
    p.Bytes(dib + info_bytes, dib_bytes - info_bytes);
  }
  *params = std::move(p.bytes);
  return true;
}

void Converter::EmitPatBlt(int32_t x, int32_t y, int32_t w, int32_t h, uint32_t rop) {
  const RECT box{x, y, x + w - 1, y + h - 1};
  Bound(box.left, box.top);
  Bound(box.right, box.bottom);
  size_t start = 0;
  Begin(EMR_BITBLT, &start);
  for (int32_t v : {static_cast<int32_t>(box.left), static_cast<int32_t>(box.top), static_cast<int32_t>(box.right),
                    static_cast<int32_t>(box.bottom), x, y, w, h}) {
    body_.I32(v);
  }
  body_.U32(rop);
  body_.U32(0);  // source origin
  body_.U32(0);
  for (float f : {1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f}) {
    uint32_t bits = 0;
    std::memcpy(&bits, &f, sizeof bits);
    body_.U32(bits);
  }
  for (int i = 0; i < 6; ++i) body_.U32(0);  // no source bitmap
  End(start);
}

void Converter::EmitStretchDib(int32_t x, int32_t y, int32_t cx, int32_t cy, int32_t xs, int32_t ys,
                               int32_t cxs, int32_t cys, uint32_t usage, uint32_t rop,
                               const uint8_t* dib, size_t dib_bytes) {
  // Without a bitmap the record is a pattern blit.
  if (dib_bytes < 12) {
    EmitPatBlt(x, y, cx, cy, rop);
    return;
  }
  const size_t info_bytes = PackedDibInfoBytes(dib, dib_bytes, usage);
  if (info_bytes == 0) return;
  ByteReader in(dib, dib_bytes);
  uint32_t header_size = 0, clr_used = 0, compression = 0, size_image = 0;
  int32_t width = 0, height = 0;
  uint16_t bit_count = 0;
  in.U32(&header_size);
  size_t recorded_info = info_bytes;
  size_t bits_bytes = dib_bytes - info_bytes;
  if (header_size >= 40 && in.I32(&width) && in.I32(&height) && in.Seek(14) && in.U16(&bit_count) &&
      in.U32(&compression) && in.U32(&size_image) && in.Seek(32) && in.U32(&clr_used)) {
    // The platform's conversion writes the table as biClrUsed entries only (none when it is 0) and
    // the bits as stride x height, read from behind the real table (measured for 1, 4, 16, 24 bpp
    // and all three DIB records).
    recorded_info = header_size + size_t{clr_used} * (usage == DIB_PAL_COLORS ? 2 : 4);
    if (compression == BI_BITFIELDS && header_size == 40) recorded_info += 12;
    if (recorded_info > dib_bytes) return;
    if (compression == BI_RGB || compression == BI_BITFIELDS) {
      const uint64_t stride = ((uint64_t{width > 0 ? static_cast<uint32_t>(width) : 0u} * bit_count + 31) / 32) * 4;
      const uint64_t rows = height < 0 ? 0 - static_cast<int64_t>(height) : height;
      bits_bytes = static_cast<size_t>(std::min<uint64_t>(stride * rows, dib_bytes - info_bytes));
    } else {
      bits_bytes = std::min<size_t>(size_image, dib_bytes - info_bytes);
    }
  }
  size_t start = 0;
  Begin(EMR_STRETCHDIBITS, &start);
  RECT box{x, y, x + cx - 1, y + cy - 1};
  Bound(box.left, box.top);
  Bound(box.right, box.bottom);
  Bound(box.left, box.bottom);
  Bound(box.right, box.top);
  constexpr uint32_t kFixed = 80;
  const uint32_t cb_bmi = static_cast<uint32_t>(recorded_info);
  const uint32_t padded = (cb_bmi + 3) & ~3u;
  for (int32_t v : {static_cast<int32_t>(box.left), static_cast<int32_t>(box.top), static_cast<int32_t>(box.right),
                    static_cast<int32_t>(box.bottom), x, y, xs, ys, cxs, cys}) {
    body_.I32(v);
  }
  body_.U32(kFixed);
  body_.U32(cb_bmi);
  body_.U32(kFixed + padded);
  body_.U32(static_cast<uint32_t>(bits_bytes));
  body_.U32(usage);
  body_.U32(rop);
  body_.I32(cx);
  body_.I32(cy);
  body_.Bytes(dib, recorded_info);
  body_.Pad4();
  body_.Bytes(dib + info_bytes, bits_bytes);
  End(start);
}

void Converter::Record(uint16_t function, ByteReader& in) {
  int16_t a = 0, b = 0, c = 0, d = 0;
  uint16_t u = 0;
  uint32_t color = 0;
  // Parameters are stored last argument first.
  auto xy = [&](int16_t* x, int16_t* y) { return in.I16(y) && in.I16(x); };
  switch (function) {
    case kMetaSetBkMode: if (in.U16(&u)) Emit(EMR_SETBKMODE, {u}); return;
    case kMetaSetMapMode:
      if (in.U16(&u)) {
        page_.SetMapMode(u, device_);
        Emit(EMR_SETMAPMODE, {u});
      }
      return;
    case kMetaSetRop2: if (in.U16(&u)) Emit(EMR_SETROP2, {u}); return;
    case kMetaSetPolyFillMode: if (in.U16(&u)) Emit(EMR_SETPOLYFILLMODE, {u}); return;
    case kMetaSetStretchBltMode:
      // Only the four modes there are get written (measured).
      if (in.U16(&u) && u >= BLACKONWHITE && u <= HALFTONE) Emit(EMR_SETSTRETCHBLTMODE, {u});
      return;
    case kMetaSetTextAlign:
      if (in.U16(&u)) {
        text_.align = u;
        Emit(EMR_SETTEXTALIGN, {u});
      }
      return;
    case kMetaSetBkColor: if (in.U32(&color)) Emit(EMR_SETBKCOLOR, {color}); return;
    case kMetaSetTextColor: if (in.U32(&color)) Emit(EMR_SETTEXTCOLOR, {color}); return;
    case kMetaSetWindowOrg:
      if (xy(&a, &b)) {
        page_.window_org = {a, b};
        Emit(EMR_SETWINDOWORGEX, {static_cast<uint32_t>(a), static_cast<uint32_t>(b)});
      }
      return;
    case kMetaSetViewportOrg:
      if (xy(&a, &b)) {
        page_.viewport_org = {a, b};
        Emit(EMR_SETVIEWPORTORGEX, {static_cast<uint32_t>(a), static_cast<uint32_t>(b)});
      }
      return;
    case kMetaSetWindowExt:
      if (xy(&a, &b)) {
        page_.SetWindowExt(a, b, device_);
        Emit(EMR_SETWINDOWEXTEX, {static_cast<uint32_t>(a), static_cast<uint32_t>(b)});
      }
      return;
    case kMetaSetViewportExt:
      if (xy(&a, &b)) {
        page_.SetViewportExt(a, b, device_);
        Emit(EMR_SETVIEWPORTEXTEX, {static_cast<uint32_t>(a), static_cast<uint32_t>(b)});
      }
      return;
    case kMetaOffsetWindowOrg:
    case kMetaOffsetViewportOrg:
      if (xy(&a, &b)) {
        POINT& org = function == kMetaOffsetWindowOrg ? page_.window_org : page_.viewport_org;
        org = {org.x + a, org.y + b};
        Emit(function == kMetaOffsetWindowOrg ? EMR_SETWINDOWORGEX : EMR_SETVIEWPORTORGEX,
             {static_cast<uint32_t>(org.x), static_cast<uint32_t>(org.y)});
      }
      return;
    case kMetaScaleWindowExt:
    case kMetaScaleViewportExt:
      // ydenom, ynum, xdenom, xnum
      if (in.I16(&d) && in.I16(&c) && in.I16(&b) && in.I16(&a)) {
        if (function == kMetaScaleWindowExt) {
          page_.ScaleWindowExt(a, b, c, d, device_);
        } else {
          page_.ScaleViewportExt(a, b, c, d, device_);
        }
        Emit(function == kMetaScaleWindowExt ? EMR_SCALEWINDOWEXTEX : EMR_SCALEVIEWPORTEXTEX,
             {static_cast<uint32_t>(a), static_cast<uint32_t>(b), static_cast<uint32_t>(c),
              static_cast<uint32_t>(d)});
      }
      return;
    case kMetaSaveDc:
      saved_.push_back(page_);
      saved_text_.push_back(text_);
      Emit(EMR_SAVEDC, {});
      return;
    case kMetaRestoreDc:
      if (in.I16(&a)) RestoreDc(a);
      return;
    case kMetaSelectClipRegion:
      // Whatever the slot holds, the clip is reset (measured: a region, a brush, an empty slot).
      Emit(EMR_EXTSELECTCLIPRGN, {0, RGN_COPY});
      return;
    case kMetaFillRegion:
    case kMetaFrameRegion:
    case kMetaInvertRegion:
    case kMetaPaintRegion:
      RegionRecord(function, in);
      return;
    case kMetaMoveTo:
      if (xy(&a, &b)) {
        position_ = {a, b};
        Emit(EMR_MOVETOEX, {static_cast<uint32_t>(a), static_cast<uint32_t>(b)});
      }
      return;
    case kMetaLineTo:
      if (xy(&a, &b)) {
        Bound(position_.x, position_.y);
        Bound(a, b);
        position_ = {a, b};
        Emit(EMR_LINETO, {static_cast<uint32_t>(a), static_cast<uint32_t>(b)});
      }
      return;
    case kMetaRectangle:
    case kMetaEllipse:
    case kMetaIntersectClipRect:
    case kMetaExcludeClipRect:
      if (in.I16(&d) && in.I16(&c) && in.I16(&b) && in.I16(&a)) {
        if (function == kMetaIntersectClipRect || function == kMetaExcludeClipRect) {
          // Clipping changes no bounds (probed).
          Emit(function == kMetaIntersectClipRect ? EMR_INTERSECTCLIPRECT : EMR_EXCLUDECLIPRECT,
               {static_cast<uint32_t>(a), static_cast<uint32_t>(b), static_cast<uint32_t>(c),
                static_cast<uint32_t>(d)});
          return;
        }
        const RECT box = InclusiveBox(a, b, c, d);
        Emit(function == kMetaRectangle ? EMR_RECTANGLE : EMR_ELLIPSE,
             {static_cast<uint32_t>(box.left), static_cast<uint32_t>(box.top),
              static_cast<uint32_t>(box.right), static_cast<uint32_t>(box.bottom)});
      }
      return;
    case kMetaRoundRect: {
      int16_t h = 0, w = 0;
      if (in.I16(&h) && in.I16(&w) && in.I16(&d) && in.I16(&c) && in.I16(&b) && in.I16(&a)) {
        const RECT box = InclusiveBox(a, b, c, d);
        Emit(EMR_ROUNDRECT, {static_cast<uint32_t>(box.left), static_cast<uint32_t>(box.top),
                             static_cast<uint32_t>(box.right), static_cast<uint32_t>(box.bottom),
                             static_cast<uint32_t>(w), static_cast<uint32_t>(h)});
      }
      return;
    }
    case kMetaArc:
    case kMetaPie:
    case kMetaChord: {
      int16_t ye = 0, xe = 0, ys = 0, xs = 0;
      if (in.I16(&ye) && in.I16(&xe) && in.I16(&ys) && in.I16(&xs) && in.I16(&d) && in.I16(&c) &&
          in.I16(&b) && in.I16(&a)) {
        const RECT box = Normalised(a, b, c, d);
        ArcBounds(RECT{a, b, c, d}, POINT{xs, ys}, POINT{xe, ye}, function == kMetaPie);
        const uint32_t type = function == kMetaArc ? EMR_ARC : function == kMetaPie ? EMR_PIE : EMR_CHORD;
        Emit(type, {static_cast<uint32_t>(box.left), static_cast<uint32_t>(box.top),
                    static_cast<uint32_t>(box.right), static_cast<uint32_t>(box.bottom),
                    static_cast<uint32_t>(xs), static_cast<uint32_t>(ys), static_cast<uint32_t>(xe),
                    static_cast<uint32_t>(ye)});
      }
      return;
    }
    case kMetaSetMapperFlags:
      if (in.U32(&color)) Emit(EMR_SETMAPPERFLAGS, {color});
      return;
    case kMetaSetTextJustification:
      // break count, then break extra; the EMF record holds them the other way round
      if (in.I16(&a) && in.I16(&b)) {
        text_.break_extra = b;
        text_.break_count = a;
        Emit(EMR_SETTEXTJUSTIFICATION, {static_cast<uint32_t>(b), static_cast<uint32_t>(a)});
      }
      return;
    case kMetaOffsetClipRgn:
      if (xy(&a, &b)) Emit(EMR_OFFSETCLIPRGN, {static_cast<uint32_t>(a), static_cast<uint32_t>(b)});
      return;
    case kMetaExtFloodFill:
    case kMetaFloodFill: {
      uint16_t mode = FLOODFILLBORDER;
      if (function == kMetaExtFloodFill && !in.U16(&mode)) return;
      if (in.U32(&color) && xy(&a, &b)) {
        Emit(EMR_EXTFLOODFILL, {static_cast<uint32_t>(a), static_cast<uint32_t>(b), color, mode});
      }
      return;
    }
    case kMetaSetPixel:
      if (in.U32(&color) && xy(&a, &b)) {
        Bound(a, b);
        Emit(EMR_SETPIXELV, {static_cast<uint32_t>(a), static_cast<uint32_t>(b), color});
      }
      return;
    case kMetaPolygon:
    case kMetaPolyline: {
      // An empty point list writes nothing (probed).
      if (!in.I16(&a) || a <= 0 || in.remaining() / 4 < static_cast<size_t>(a)) return;
      std::vector<POINTS> points(static_cast<size_t>(a));
      for (POINTS& p : points) {
        in.I16(&p.x);
        in.I16(&p.y);
      }
      EmitPoly(function == kMetaPolygon ? EMR_POLYGON16 : EMR_POLYLINE16, points);
      return;
    }
    case kMetaPolyPolygon: {
      uint16_t polys = 0;
      if (!in.U16(&polys) || polys == 0 || in.remaining() / 2 < polys) return;
      std::vector<uint16_t> counts(polys);
      uint64_t total = 0;
      for (uint16_t& n : counts) {
        in.U16(&n);
        total += n;
      }
      if (total > kMaxPointsPerCall || in.remaining() / 4 < total) return;
      std::vector<POINTS> points(static_cast<size_t>(total));
      for (POINTS& p : points) {
        in.I16(&p.x);
        in.I16(&p.y);
      }
      size_t start = 0;
      Begin(EMR_POLYPOLYGON16, &start);
      RECT box{0, 0, 0, 0};
      for (size_t i = 0; i < points.size(); ++i) {
        const POINTS& p = points[i];
        if (i == 0) box = {p.x, p.y, p.x, p.y};
        box = {std::min<LONG>(box.left, p.x), std::min<LONG>(box.top, p.y),
               std::max<LONG>(box.right, p.x), std::max<LONG>(box.bottom, p.y)};
        Bound(p.x, p.y);
      }
      for (LONG v : {box.left, box.top, box.right, box.bottom}) body_.I32(v);
      body_.U32(polys);
      body_.U32(static_cast<uint32_t>(total));
      for (uint16_t n : counts) body_.U32(n);
      for (const POINTS& p : points) {
        body_.U32(static_cast<uint16_t>(p.x) | (static_cast<uint32_t>(static_cast<uint16_t>(p.y)) << 16));
      }
      End(start);
      return;
    }
    case kMetaPatBlt: {
      uint32_t rop = 0;
      if (!in.U32(&rop) || !in.I16(&d) || !in.I16(&c) || !xy(&a, &b)) return;
      EmitPatBlt(a, b, c, d, rop);
      return;
    }
    case kMetaStretchDib: {
      // Without a bitmap behind its 22 bytes of parameters nothing is drawn or bounded (measured).
      if (in.size() <= 22) return;
      uint32_t rop = 0;
      uint16_t usage = 0;
      int16_t src_h = 0, src_w = 0, ys = 0, xs = 0, h = 0, w = 0, y = 0, x = 0;
      if (!in.U32(&rop) || !in.U16(&usage) || !in.I16(&src_h) || !in.I16(&src_w) || !in.I16(&ys) ||
          !in.I16(&xs) || !in.I16(&h) || !in.I16(&w) || !in.I16(&y) || !in.I16(&x)) {
        return;
      }
      EmitStretchDib(x, y, w, h, xs, ys, src_w, src_h, usage, rop, in.data() + in.offset(), in.remaining());
      return;
    }
    case kMetaDibStretchBlt:
    case kMetaDibBitBlt: {
      uint32_t rop = 0;
      int16_t src_h = 0, src_w = 0, ys = 0, xs = 0, h = 0, w = 0, y = 0, x = 0;
      if (!in.U32(&rop)) return;
      if (function == kMetaDibStretchBlt) {
        if (!in.I16(&src_h) || !in.I16(&src_w)) return;
      }
      if (!in.I16(&ys) || !in.I16(&xs)) return;
      // The form without a bitmap (as many words as the function's high byte says, plus the 3 of the
      // record's header) holds one reserved word more: DIBBITBLT's is a pattern blit, DIBSTRETCHBLT's
      // draws nothing (measured).
      const bool no_bitmap = in.size() == static_cast<size_t>(function >> 8) * 2;
      if (no_bitmap && (function == kMetaDibStretchBlt || !in.Skip(2))) return;
      if (!in.I16(&h) || !in.I16(&w) || !in.I16(&y) || !in.I16(&x)) return;
      if (no_bitmap) {
        EmitPatBlt(x, y, w, h, rop);
        return;
      }
      if (function == kMetaDibBitBlt) {
        src_w = w;
        src_h = h;
      }
      EmitStretchDib(x, y, w, h, xs, ys, src_w, src_h, DIB_RGB_COLORS, rop, in.data() + in.offset(),
                     in.remaining());
      return;
    }
    case kMetaCreatePenIndirect: {
      uint16_t style = 0;
      int16_t width = 0, unused = 0;
      if (!in.U16(&style) || !in.I16(&width) || !in.I16(&unused) || !in.U32(&color)) return;
      WmfObject o;
      // The pen as created keeps a style of PS_SOLID to PS_INSIDEFRAME with nothing else set, and any
      // other style becomes PS_SOLID; the width is taken without its sign (measured).
      if (style > PS_INSIDEFRAME) style = PS_SOLID;
      width = static_cast<int16_t>(width < 0 ? -width : width);
      // A null pen is the stock NULL_PEN (creation hands back the stock object), written as such.
      if (style == PS_NULL) {
        o.kind = WmfObject::Kind::kStock;
        o.stock = NULL_PEN;
        CreateObject(std::move(o));
        return;
      }
      o.kind = WmfObject::Kind::kPen;
      o.emf_type = EMR_CREATEPEN;
      Sink p;
      p.U32(style);
      p.I32(width);
      p.U32(0);
      p.U32(color);
      o.params = std::move(p.bytes);
      CreateObject(std::move(o));
      return;
    }
    case kMetaCreateBrushIndirect: {
      uint16_t style = 0, hatch = 0;
      if (!in.U16(&style) || !in.U32(&color) || !in.U16(&hatch)) return;
      WmfObject o;
      if (style == BS_NULL) {  // likewise the stock NULL_BRUSH
        o.kind = WmfObject::Kind::kStock;
        o.stock = NULL_BRUSH;
        CreateObject(std::move(o));
        return;
      }
      o.kind = WmfObject::Kind::kBrush;
      o.emf_type = EMR_CREATEBRUSHINDIRECT;
      Sink p;
      p.U32(style);
      p.U32(color);
      p.U32(style == BS_HATCHED ? hatch : 0u);  // the brush as created keeps no stray hatch (measured)
      o.params = std::move(p.bytes);
      CreateObject(std::move(o));
      return;
    }
    case kMetaDibCreatePatternBrush: {
      uint16_t style = 0, usage = 0;
      WmfObject o;
      o.kind = WmfObject::Kind::kOther;
      if (in.U16(&style) && in.U16(&usage) && in.remaining() >= 40) {
        const uint8_t* dib = in.data() + in.offset();
        const size_t dib_bytes = in.remaining();
        if (PatternBrushParams(dib, dib_bytes, usage, &o.params)) {
          o.kind = WmfObject::Kind::kBrush;
          o.emf_type = EMR_CREATEDIBPATTERNBRUSHPT;
        }
      }
      CreateObject(std::move(o));
      return;
    }
    case kMetaCreatePalette: {
      uint16_t version = 0, count = 0;
      WmfObject o;
      o.kind = WmfObject::Kind::kOther;
      if (in.U16(&version) && in.U16(&count) && in.remaining() / 4 >= count) {
        o.kind = WmfObject::Kind::kPalette;
        o.emf_type = EMR_CREATEPALETTE;
        Sink p;
        p.U32(version | (static_cast<uint32_t>(count) << 16));
        p.Bytes(in.data() + in.offset(), size_t{count} * 4);
        o.params = std::move(p.bytes);
      }
      CreateObject(std::move(o));
      return;
    }
    case kMetaCreateFontIndirect: {
      // LOGFONT with 16-bit sizes and an 8-bit face name, written when selected as the wide form
      // the recording uses (a 320-byte font block; what follows LOGFONTW is left zero here).
      int16_t height = 0, width = 0, escapement = 0, orientation = 0, weight = 0;
      uint8_t flags[8] = {};
      WmfObject o;
      o.kind = WmfObject::Kind::kOther;
      if (in.I16(&height) && in.I16(&width) && in.I16(&escapement) && in.I16(&orientation) && in.I16(&weight) &&
          in.U8(&flags[0]) && in.U8(&flags[1]) && in.U8(&flags[2]) && in.U8(&flags[3]) && in.U8(&flags[4]) &&
          in.U8(&flags[5]) && in.U8(&flags[6]) && in.U8(&flags[7])) {
        o.kind = WmfObject::Kind::kFont;
        o.emf_type = EMR_EXTCREATEFONTINDIRECTW;
        Sink p;
        for (int32_t v : {static_cast<int32_t>(height), static_cast<int32_t>(width), static_cast<int32_t>(escapement),
                          static_cast<int32_t>(orientation), static_cast<int32_t>(weight)}) {
          p.I32(v);
        }
        p.Bytes(flags, sizeof flags);
        LOGFONTW& lf = o.logfont;
        lf.lfHeight = height;
        lf.lfWidth = width;
        lf.lfEscapement = escapement;
        lf.lfOrientation = orientation;
        lf.lfWeight = weight;
        lf.lfItalic = flags[0];
        lf.lfUnderline = flags[1];
        lf.lfStrikeOut = flags[2];
        lf.lfCharSet = flags[3];
        lf.lfOutPrecision = flags[4];
        lf.lfClipPrecision = flags[5];
        lf.lfQuality = flags[6];
        lf.lfPitchAndFamily = flags[7];
        bool ended = false;
        for (int i = 0; i < LF_FACESIZE; ++i) {
          uint8_t ch = 0;
          if (!ended && !in.U8(&ch)) ch = 0;
          if (ch == 0) ended = true;
          p.bytes.push_back(ended ? 0 : ch);  // 8-bit names widen as Latin-1
          p.bytes.push_back(0);
          lf.lfFaceName[i] = ended || i == LF_FACESIZE - 1 ? 0 : ch;
        }
        p.bytes.resize(320, 0);
        o.params = std::move(p.bytes);
      }
      CreateObject(std::move(o));
      return;
    }
    case kMetaCreateRegion: {
      WmfObject o;
      o.kind = WmfRegionData(in, &o.params) ? WmfObject::Kind::kRegion : WmfObject::Kind::kOther;
      CreateObject(std::move(o));
      return;
    }
    case kMetaCreatePatternBrush: {
      // Occupies a slot like any object and is not written.
      WmfObject o;
      o.kind = WmfObject::Kind::kOther;
      CreateObject(std::move(o));
      return;
    }
    case kMetaSelectObject:
      if (in.U16(&u)) Select(u);
      return;
    case kMetaSelectPalette:
      // The platform's recording names the palette by the lowest free index without writing it or
      // keeping the index (measured: the next pen takes the same index), whatever the slot holds,
      // even nothing: playback selects nothing and PALETTEINDEX colours come from the default palette.
      if (in.U16(&u)) {
        uint32_t free_index = 1;
        while (free_index < emf_used_.size() && emf_used_[free_index]) ++free_index;
        Emit(EMR_SELECTPALETTE, {free_index});
      }
      return;
    case kMetaDeleteObject:
      if (in.U16(&u)) DeleteSlot(u);
      return;
    case kMetaRealizePalette:  // not written by the platform's recording (measured)
      return;
    case kMetaSetTextCharExtra:
    case kMetaTextOut:
    case kMetaExtTextOut:
      TextRecord(function, in);
      return;
    default:
      // Escapes (comments among them) write nothing, as recording drops them (probed); the
      // remaining drawing records are not converted yet.
      return;
  }
}

// Text records. SETTEXTCHAREXTRA writes nothing: the extra goes into each text's widths (probed).
void Converter::TextRecord(uint16_t function, ByteReader& in) {
  int16_t x = 0, y = 0, count = 0;
  uint16_t options = 0;
  switch (function) {
    case kMetaSetTextCharExtra:
      if (in.I16(&count)) text_.char_extra = count;
      return;
    case kMetaTextOut: {
      // count, the string padded to a word, y, x
      const uint8_t* bytes = nullptr;
      if (!in.I16(&count) || count < 0) return;
      const size_t padded = (static_cast<size_t>(count) + 1) & ~size_t{1};
      if (!in.Span(in.offset(), static_cast<size_t>(count), &bytes) || !in.Seek(in.offset() + std::min(padded, in.remaining())) ||
          !in.I16(&y) || !in.I16(&x)) {
        return;
      }
      EmitText(x, y, 0, nullptr, bytes, static_cast<size_t>(count), nullptr);
      return;
    }
    case kMetaExtTextOut: {
      // y, x, count, options, the rectangle when clipped or opaque, the string padded to a word,
      // then one width per byte. The widths count only when the record ends right after them
      // (measured: 'hi' with 3 to 6 widths, ETO_PDY pairs among them, is measured by the font as
      // if it had none).
      int16_t r[4] = {};
      const uint8_t* bytes = nullptr;
      if (!in.I16(&y) || !in.I16(&x) || !in.I16(&count) || count < 0 || !in.U16(&options)) return;
      const bool has_rect = (options & (ETO_OPAQUE | ETO_CLIPPED)) != 0;
      if (has_rect && !(in.I16(&r[0]) && in.I16(&r[1]) && in.I16(&r[2]) && in.I16(&r[3]))) return;
      if (!in.Span(in.offset(), static_cast<size_t>(count), &bytes)) return;
      const size_t padded = (static_cast<size_t>(count) + 1) & ~size_t{1};
      in.Seek(in.offset() + std::min(padded, in.remaining()));
      const RECT rect{r[0], r[1], r[2], r[3]};
      ByteReader dx(in.data() + in.offset(), in.remaining());
      const bool with_dx = count > 0 && in.remaining() == size_t{2} * static_cast<size_t>(count);
      EmitText(x, y, options, has_rect ? &rect : nullptr, bytes, static_cast<size_t>(count), with_dx ? &dx : nullptr);
      return;
    }
    default:
      return;
  }
}

// Text as the platform's conversion writes it (probed): one EXTTEXTOUTW in GM_COMPATIBLE with the
// page's scales, the string in UTF-16, widths always present (the font's advances in logical units
// with the character extra and justification folded in, unless the WMF had its own), and bounds in
// logical units from the widths and the font's height: one unit past the text on every side the
// alignment leaves free, the baseline case reaching a height above and the descent below.
void Converter::EmitText(int32_t x, int32_t y, uint16_t options, const RECT* rect, const uint8_t* bytes,
                         size_t count, ByteReader* dx) {
  const Matrix page = page_.ToMatrix();
  text::FontRequest request;
  if (text_.have_font) {
    request.logfont = text_.font;
  } else if (GetObjectW(GetStockObject(SYSTEM_FONT), sizeof request.logfont, &request.logfont) == 0) {
    return;
  }
  // The recording DC holds its transform in single precision, and the font's size and its
  // device-to-logical factors follow from that (measured: a 768/704 scale puts a 462-pixel height at
  // 423 logical units, not the 424 the exact scale gives).
  const Matrix held = FromXform(ToXform(page));
  request.device = Matrix{held.m11, 0, 0, held.m22, 0, 0};
  std::shared_ptr<const text::RealizedFont> font = text::RealizeFont(request);
  if (!font) return;  // without metrics there is nothing to size the text with
  const TEXTMETRICW& tm = font->Metrics();
  // The bytes are read in the code page of the character set the font came out with (measured: a
  // SYMBOL_CHARSET request that finds a symbol face writes U+F0xx, one that falls back writes the
  // ANSI characters).
  std::u16string wide;
  std::vector<uint32_t> first_byte;
  if (!text::CodePageToUtf16(text::CodePageOfCharset(tm.tmCharSet), reinterpret_cast<const char*>(bytes), count,
                             &wide, &first_byte)) {
    return;
  }
  std::vector<int32_t> widths(wide.size(), 0);
  int32_t break_index = 0;
  for (size_t i = 0; i < wide.size(); ++i) {
    if (dx != nullptr) {
      // One width per byte: a character of two bytes moves by both.
      const size_t to = i + 1 < wide.size() ? first_byte[i + 1] : count;
      for (size_t b = first_byte[i]; b < to; ++b) {
        int16_t w = 0;
        if (dx->I16(&w)) widths[i] += w;
      }
      continue;
    }
    // Each character's own logical width, as GetCharWidth32W gives it (measured: widths 9, 7, 3, 3, 7
    // at a 0.3 scale are written 30, 23, 10, 10, 23, not a rounded running sum).
    int32_t w = font->Advance(font->GlyphIndex(wide[i])).logical + text_.char_extra;
    if (text_.break_count > 0 && wide[i] == tm.tmBreakChar) {
      w += text_.break_extra / text_.break_count + (break_index < text_.break_extra % text_.break_count ? 1 : 0);
      ++break_index;
    }
    widths[i] = w;
  }
  int64_t total = 0;
  for (int32_t w : widths) total += w;
  const int32_t width = static_cast<int32_t>(std::clamp<int64_t>(total, -(int64_t{1} << 30), int64_t{1} << 30));
  const double per_device_y = font->LogicalPerDeviceY();
  const int32_t height = wide.empty() ? 0 : static_cast<int32_t>(std::floor(tm.tmHeight * per_device_y + 0.5));
  // An empty string has no height but keeps the font's descent below a baseline (measured: an empty
  // TEXTOUT in a 43-unit font at TA_BASELINE is bounded from y - 1 to y + 10).
  const int32_t descent = static_cast<int32_t>(std::floor(tm.tmDescent * per_device_y + 0.5));
  RECT box{x, y, x + width + 1, y + height + 1};
  switch (text_.align & TA_CENTER) {
    case TA_RIGHT: box.left = x - width - 1; box.right = x; break;
    case TA_CENTER: box.left = x - width / 2 - 1; box.right = x + width / 2 + 1; break;
    default: break;
  }
  switch (text_.align & TA_BASELINE) {
    case TA_BOTTOM: box.top = y - height - 1; box.bottom = y; break;
    case TA_BASELINE: box.top = y - height - 1; box.bottom = y + descent + 1; break;
    default: break;
  }
  Bound(box.left, box.top);
  Bound(box.right, box.bottom);
  Bound(box.left, box.bottom);
  Bound(box.right, box.top);

  const uint32_t chars = static_cast<uint32_t>(wide.size());
  constexpr uint32_t kTextOffset = 76;  // header, bounds, mode, scales and the EMRTEXT block
  const uint32_t string_bytes = (chars * 2 + 3) & ~3u;
  size_t start = 0;
  Begin(EMR_EXTTEXTOUTW, &start);
  for (LONG v : {box.left, box.top, box.right, box.bottom}) body_.I32(v);
  body_.U32(GM_COMPATIBLE);
  const double mm_x = device_.horz_res > 0 ? 100.0 * device_.horz_size / device_.horz_res : 0;
  const double mm_y = device_.vert_res > 0 ? 100.0 * device_.vert_size / device_.vert_res : 0;
  for (float f : {static_cast<float>(mm_x * page.m11), static_cast<float>(mm_y * page.m22)}) {
    uint32_t bits = 0;
    std::memcpy(&bits, &f, sizeof bits);
    body_.U32(bits);
  }
  body_.I32(x);
  body_.I32(y);
  body_.U32(chars);
  body_.U32(kTextOffset);
  body_.U32(options);
  const RECT r = rect ? *rect : RECT{0, 0, 0, 0};
  for (LONG v : {r.left, r.top, r.right, r.bottom}) body_.I32(v);
  body_.U32(kTextOffset + string_bytes);
  for (char16_t c : wide) {
    body_.bytes.push_back(static_cast<uint8_t>(c));
    body_.bytes.push_back(static_cast<uint8_t>(c >> 8));
  }
  body_.Pad4();
  for (int32_t w : widths) body_.I32(w);
  End(start);
}

void Converter::Finish(std::vector<uint8_t>* emf) {
  // What playback leaves behind when it ends: the stock pen, brush and palette back in, the clip
  // reset, then every object still alive deleted (in slot order) and the saves left open restored.
  Emit(EMR_SELECTOBJECT, {kStockFlag | BLACK_PEN});
  Emit(EMR_SELECTOBJECT, {kStockFlag | WHITE_BRUSH});
  Emit(EMR_SELECTPALETTE, {kStockFlag | DEFAULT_PALETTE});
  Emit(EMR_EXTSELECTCLIPRGN, {0, RGN_COPY});
  for (WmfObject& o : objects_) {
    if (o.emf_index != 0 && o.emf_index != o.fill_index) Emit(EMR_DELETEOBJECT, {o.emf_index});
  }
  // Saves left open are restored last (measured).
  if (!saved_.empty()) Emit(EMR_RESTOREDC, {static_cast<uint32_t>(-static_cast<int32_t>(std::min<size_t>(saved_.size(), INT32_MAX)))});
  Emit(EMR_EOF, {0, 16, 20});

  // The frame is the bounds in 0.01 mm, each edge truncated toward zero (probed: -1 px -> -26).
  auto frame = [](LONG px, int32_t mm, int32_t res) {
    return static_cast<LONG>(static_cast<int64_t>(px) * mm * 100 / (res == 0 ? 1 : res));
  };
  Sink h;
  h.U32(EMR_HEADER);
  h.U32(108);
  for (LONG v : {bounds_.left, bounds_.top, bounds_.right, bounds_.bottom}) h.I32(v);
  if (has_picture_frame_) {
    for (LONG v : {picture_frame_.left, picture_frame_.top, picture_frame_.right, picture_frame_.bottom}) h.I32(v);
  } else {
    h.I32(frame(bounds_.left, device_.horz_size, device_.horz_res));
    h.I32(frame(bounds_.top, device_.vert_size, device_.vert_res));
    h.I32(frame(bounds_.right, device_.horz_size, device_.horz_res));
    h.I32(frame(bounds_.bottom, device_.vert_size, device_.vert_res));
  }
  h.U32(ENHMETA_SIGNATURE);
  h.U32(0x00010000);
  h.U32(static_cast<uint32_t>(108 + body_.bytes.size()));
  h.U32(records_ + 1);
  h.U32(max_emf_index_ + 1);  // nHandles, with sReserved 0
  h.U32(0);                   // no description
  h.U32(0);
  h.U32(0);                   // no palette entries
  h.I32(device_.horz_res);
  h.I32(device_.vert_res);
  h.I32(device_.horz_size);
  h.I32(device_.vert_size);
  h.U32(0);  // no pixel format
  h.U32(0);
  h.U32(0);  // not OpenGL
  h.I32(device_.horz_size * 1000);
  h.I32(device_.vert_size * 1000);
  emf->swap(h.bytes);
  emf->insert(emf->end(), body_.bytes.begin(), body_.bytes.end());
}

bool Converter::Run(const uint8_t* bytes, size_t size, std::vector<uint8_t>* emf) {
  ByteReader in(bytes, size);
  uint16_t type = 0, header_words = 0, version = 0, objects = 0;
  uint32_t total_words = 0;
  if (!in.U16(&type) || !in.U16(&header_words) || !in.U16(&version) || !in.U32(&total_words) ||
      !in.U16(&objects)) {
    return false;
  }
  // A memory metafile with the 9-word header of version 3 only (probed: type 3, a header of 8 words
  // and versions 1 and 2 are refused); mtSize and a missing EOF are not held against it.
  if ((type != 1 && type != 2) || header_words != kMetaHeaderWords || version != kMetaVersion) return false;
  table_slots_ = objects;
  objects_.reserve(std::min<uint32_t>(objects, 1024));
  // The recording DC starts anisotropic with window and viewport both the device's size (the WMF
  // itself rides along in a GDI comment on the platform; playback ignores it, so it is left out).
  // MM_TEXT, the recording DC's own mode, writes no record.
  if (map_mode_ != MM_TEXT) {
    page_.SetMapMode(map_mode_, device_);
    Emit(EMR_SETMAPMODE, {static_cast<uint32_t>(map_mode_)});
  }
  page_.SetViewportExt(extent_px_.cx, extent_px_.cy, device_);
  Emit(EMR_SETVIEWPORTEXTEX, {static_cast<uint32_t>(extent_px_.cx), static_cast<uint32_t>(extent_px_.cy)});
  page_.SetWindowExt(extent_px_.cx, extent_px_.cy, device_);
  Emit(EMR_SETWINDOWEXTEX, {static_cast<uint32_t>(extent_px_.cx), static_cast<uint32_t>(extent_px_.cy)});
  size_t offset = kMetaHeaderBytes;
  while (offset + 6 <= size) {
    ByteReader rec(bytes + offset, size - offset);
    uint32_t words = 0;
    uint16_t function = 0;
    rec.U32(&words);
    rec.U16(&function);
    // A record of fewer than 3 words, or one past the bytes, ends the walk.
    if (words < 3 || words > (size - offset) / 2) break;
    if (function == kMetaEof) break;
    ByteReader params(bytes + offset + 6, size_t{words} * 2 - 6);
    Record(function, params);
    offset += size_t{words} * 2;
  }
  Finish(emf);
  return true;
}

// A WMF made from an enhanced metafile carries the original in MFCOMMENT escapes ("WMFC" chunks), and
// the platform hands back that original instead of converting (measured under Wine):
// - the chunks are the first records, as many in a row as the first one's record count says (records
//   after them do not matter; anything between them, or a first record of another kind, and the WMF
//   is converted);
// - each chunk adds its bytes and says how many of the first one's total remain after them; the total
//   must come out exact (a short one leaves the platform's copy partly unwritten, so it is converted
//   here);
// - the 16-bit words of the whole WMF sum to zero (the first chunk's checksum sees to that);
// - neither the comment's type nor its version is looked at.
// Empty when any of this fails; the caller still converts when the original does not load.
std::vector<uint8_t> EmbeddedEnhancedMetafile(const uint8_t* bytes, size_t size) {
  constexpr uint16_t kMetaEscape = 0x0626;
  constexpr uint16_t kMfComment = 15;
  constexpr uint32_t kWmfcIdentifier = 0x43464D57;  // "WMFC"
  std::vector<uint8_t> emf;
  uint32_t chunks = 1, total = 0;
  size_t offset = kMetaHeaderBytes;
  for (uint32_t chunk = 0; chunk < chunks; ++chunk) {
    ByteReader rec(bytes + offset, size - offset);
    uint32_t words = 0;
    uint16_t function = 0;
    if (!rec.U32(&words) || !rec.U16(&function) || words < 3 || words > (size - offset) / 2) return {};
    ByteReader in(bytes + offset + 6, size_t{words} * 2 - 6);
    offset += size_t{words} * 2;
    uint16_t escape = 0, count = 0, checksum = 0;
    uint32_t id = 0, type = 0, version = 0, flags = 0, record_count = 0, current = 0, remaining = 0, declared = 0;
    if (function != kMetaEscape || !in.U16(&escape) || escape != kMfComment || !in.U16(&count) || !in.U32(&id) ||
        id != kWmfcIdentifier || !in.U32(&type) || !in.U32(&version) || !in.U16(&checksum) || !in.U32(&flags) ||
        !in.U32(&record_count) || !in.U32(&current) || !in.U32(&remaining) || !in.U32(&declared) ||
        current > in.remaining()) {
      return {};
    }
    if (chunk == 0) {
      // The original lies inside the WMF, so a total beyond it (or beyond any EMF taken) cannot be met.
      if (record_count == 0 || declared == 0 || declared > size || declared > kMaxEmfFileBytes) return {};
      chunks = record_count;
      total = declared;
    }
    if (declared != total || current > total - emf.size() || remaining != total - emf.size() - current) return {};
    emf.insert(emf.end(), in.data() + in.offset(), in.data() + in.offset() + current);
  }
  if (emf.size() != total) return {};
  uint16_t sum = 0;
  for (size_t i = 0; i + 1 < size; i += 2) sum = static_cast<uint16_t>(sum + (bytes[i] | (bytes[i + 1] << 8)));
  if (sum != 0) return {};
  return emf;
}

}  // namespace
}  // namespace qel::gdi

using namespace qel::gdi;

// Converts as the platform does: the reference device is the screen (or reference when given),
// mapped 1:1 until the metafile sets its own window unless a picture description sizes it.
HENHMETAFILE WINAPI SetWinMetaFileBits(UINT size, const BYTE* bytes, HDC reference,
                                       const METAFILEPICT* picture) noexcept {
  // An odd byte count is refused (probed: the same WMF converts at 13800 bytes, not at 13801).
  if (bytes == nullptr || size < kMetaHeaderBytes || size % 2 != 0 || size > kMaxEmfFileBytes / 2) {
    Failed(EmfFail::kBadArgument);
    return nullptr;
  }
  if (size >= kMetaHeaderBytes) {
    const std::vector<uint8_t> embedded = EmbeddedEnhancedMetafile(bytes, size);
    if (!embedded.empty()) {
      HENHMETAFILE original = SetEnhMetaFileBits(static_cast<UINT>(embedded.size()), embedded.data());
      if (original != nullptr) return original;
    }
  }
  HDC dc = reference != nullptr ? reference : GetDC(nullptr);
  DeviceMetrics device;
  device.horz_res = GetDeviceCaps(dc, HORZRES);
  device.vert_res = GetDeviceCaps(dc, VERTRES);
  device.horz_size = GetDeviceCaps(dc, HORZSIZE);
  device.vert_size = GetDeviceCaps(dc, VERTSIZE);
  if (reference == nullptr) ReleaseDC(nullptr, dc);
  if (device.horz_res <= 0 || device.vert_res <= 0) {
    Failed(EmfFail::kBadArgument);
    return nullptr;
  }
  std::vector<uint8_t> emf;
  Converter converter(device, picture);
  if (!converter.Run(bytes, size, &emf)) {
    Failed(EmfFail::kBadHeader);
    return nullptr;
  }
  return SetEnhMetaFileBits(static_cast<UINT>(emf.size()), emf.data());
}
