// PlayEnhMetaFile and the record-by-record player. Every record's fields are read through ByteReader
// inside the record's own bytes; a record too short for what it declares is not played (and counted),
// and playback goes on with the next one, as the platform goes on. Draws only through the public API.
#include "emf_player.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "byte_reader.h"
#include "dc.h"
#include "dib_info.h"
#include "emf_limits.h"
#include "emf_stats_internal.h"
#include "image_decode.h"
#include "qel_gdi_limits.h"
#include "text_out.h"

namespace qel::gdi {
namespace {

// The platform's hidden stock object behind index 20: the 1x1 monochrome bitmap. Selecting it into a
// memory DC sends all further drawing there (probed: nothing of the rest reaches the canvas).
constexpr uint32_t kStockDefaultBitmap = 20;

struct Xf {
  double m11, m12, m21, m22, dx, dy;
};

Xf FromFloat(const XFORM& x) { return {x.eM11, x.eM12, x.eM21, x.eM22, x.eDx, x.eDy}; }
XFORM ToFloat(const Xf& m) {
  return {static_cast<FLOAT>(m.m11), static_cast<FLOAT>(m.m12), static_cast<FLOAT>(m.m21),
          static_cast<FLOAT>(m.m22), static_cast<FLOAT>(m.dx),  static_cast<FLOAT>(m.dy)};
}
// a applied first, then b.
Xf Then(const Xf& a, const Xf& b) {
  return {a.m11 * b.m11 + a.m12 * b.m21, a.m11 * b.m12 + a.m12 * b.m22,
          a.m21 * b.m11 + a.m22 * b.m21, a.m21 * b.m12 + a.m22 * b.m22,
          a.dx * b.m11 + a.dy * b.m21 + b.dx, a.dx * b.m12 + a.dy * b.m22 + b.dy};
}
// Float operands, double products, float result: how every composition of the player rounds.
XFORM Combine(const XFORM& first, const XFORM& then) {
  return ToFloat(Then(FromFloat(first), FromFloat(then)));
}

XFORM PageXform(const PageMapping& page) {
  const double sx = static_cast<double>(page.viewport_ext.cx) / page.window_ext.cx;
  const double sy = static_cast<double>(page.viewport_ext.cy) / page.window_ext.cy;
  return ToFloat({sx, 0, 0, sy, page.viewport_org.x - page.window_org.x * sx,
                  page.viewport_org.y - page.window_org.y * sy});
}

bool Finite(const XFORM& x) {
  return std::isfinite(x.eM11) && std::isfinite(x.eM12) && std::isfinite(x.eM21) &&
         std::isfinite(x.eM22) && std::isfinite(x.eDx) && std::isfinite(x.eDy);
}

bool ReadPoint(ByteReader& in, POINT* p) { return in.I32(&p->x) && in.I32(&p->y); }
bool ReadRect(ByteReader& in, RECT* r) {
  return in.I32(&r->left) && in.I32(&r->top) && in.I32(&r->right) && in.I32(&r->bottom);
}
bool ReadXform(ByteReader& in, XFORM* x) {
  return in.F32(&x->eM11) && in.F32(&x->eM12) && in.F32(&x->eM21) && in.F32(&x->eM22) &&
         in.F32(&x->eDx) && in.F32(&x->eDy);
}

// count points of 32-bit or 16-bit coordinates, refused unless all of them are in the record.
bool ReadPoints(ByteReader& in, uint32_t count, bool small, std::vector<POINT>* out) {
  const size_t each = small ? 4 : 8;
  if (count > kMaxPointsPerCall || in.remaining() / each < count) return false;
  out->resize(count);
  for (POINT& p : *out) {
    if (small) {
      int16_t x = 0, y = 0;
      if (!in.I16(&x) || !in.I16(&y)) return false;
      p = {x, y};
    } else if (!ReadPoint(in, &p)) {
      return false;
    }
  }
  return true;
}

// A DIB embedded in a record: header and table copied to aligned memory, bits in place (or copied
// when the record sits at an unaligned offset). Checked: both parts lie inside the record, the header
// parses, the table fits the header part, and the bits cover the rows the record's call reads.
struct RecordDib {
  std::vector<uint32_t> info_words;
  std::vector<uint32_t> bits_words;
  const BITMAPINFO* info = nullptr;
  const uint8_t* bits = nullptr;
  DibInfo parsed;
};

// offsets are from the record's start (type and size included), as the record states them.
bool ExtractDib(const EmfRecord& r, uint32_t off_bmi, uint32_t cb_bmi, uint32_t off_bits,
                uint32_t cb_bits, UINT usage, uint64_t rows_needed_or_zero, RecordDib* out) {
  const uint8_t* record = r.params - 8;
  ByteReader whole(record, r.size);
  const uint8_t* bmi = nullptr;
  const uint8_t* bits = nullptr;
  if (cb_bmi < sizeof(BITMAPCOREHEADER) || !whole.Span(off_bmi, cb_bmi, &bmi)) return false;
  if (!whole.Span(off_bits, cb_bits, &bits)) return false;
  // The parser reads up to a 4 KiB header and a 256-entry table from what it is given; the copy is
  // zero-padded that far so that nothing it reads lies outside it, and the sizes are checked after.
  constexpr size_t kParserReach = 4096 + 256 * sizeof(RGBQUAD) + 16;
  // The colour table is read from wherever the header points, even past cbBmi: the platform's own
  // conversion writes tables short (cbBmi 40 for a 4-bpp DIB) and its player then takes the colours
  // from the bytes that follow. Here that reach stops at the record's end.
  const size_t reach = r.size - off_bmi;
  const size_t copied = std::min<size_t>(reach, size_t{cb_bmi} + kParserReach);
  out->info_words.assign((copied + kParserReach) / 4 + 1, 0);
  std::memcpy(out->info_words.data(), bmi, copied);
  out->info = reinterpret_cast<const BITMAPINFO*>(out->info_words.data());
  // DIB_PAL_INDICES (2) has no table at all; the header is read as if it had RGB colours.
  constexpr UINT kDibPalIndices = 2;
  const bool no_table = usage == kDibPalIndices;
  if (ParseDibInfo(out->info, no_table ? DIB_RGB_COLORS : usage, nullptr, true, &out->parsed) != DibFail::kNone) {
    return false;
  }
  if (uint64_t{out->parsed.header_size} > cb_bmi ||
      uint64_t{out->parsed.header_size} + (no_table ? 0 : out->parsed.table_bytes) > reach) {
    return false;
  }
  const bool rle = out->parsed.compression == BI_RLE8 || out->parsed.compression == BI_RLE4;
  if (rle && out->parsed.info_header != nullptr) {
    // A run-length stream is decoded within biSizeImage; bound it by the bytes really present.
    auto* header = reinterpret_cast<BITMAPINFOHEADER*>(out->info_words.data());
    if (header->biSizeImage == 0 || header->biSizeImage > cb_bits) header->biSizeImage = cb_bits;
    out->parsed.image_bytes = header->biSizeImage;
  }
  uint64_t need = out->parsed.image_bytes;
  if (rows_needed_or_zero != 0 && !rle) {
    need = uint64_t{out->parsed.stride} * rows_needed_or_zero;
  }
  if (need > cb_bits) return false;
  if (reinterpret_cast<uintptr_t>(bits) % 4 != 0) {
    out->bits_words.assign(cb_bits / 4 + 1, 0);
    std::memcpy(out->bits_words.data(), bits, cb_bits);
    bits = reinterpret_cast<const uint8_t*>(out->bits_words.data());
  }
  out->bits = bits;
  return true;
}

// A packed DIB (header, table, bits contiguous) as brush creation takes it.
// A table that runs past cbBmi is then read from the start of the bits, as the platform reads it.
void PackDib(const RecordDib& dib, uint32_t cb_bmi, uint32_t cb_bits, std::vector<uint32_t>* out) {
  const size_t total = size_t{cb_bmi} + cb_bits;
  out->assign(total / 4 + 2, 0);
  auto* bytes = reinterpret_cast<uint8_t*>(out->data());
  std::memcpy(bytes, dib.info, cb_bmi);
  std::memcpy(bytes + cb_bmi, dib.bits, cb_bits);
}

// Region data inside a record (RGNDATAHEADER, then nCount rectangles), copied to aligned memory and
// made into a region through xform (nullptr: as it stands). Null when the data is malformed.
HRGN RegionFromRecord(ByteReader& in, uint32_t cb, const XFORM* xform) {
  if (cb < sizeof(RGNDATAHEADER) || cb > in.remaining()) return nullptr;
  std::vector<uint32_t> words(cb / 4 + 1, 0);
  std::memcpy(words.data(), in.data() + in.offset(), cb);
  const auto* data = reinterpret_cast<const RGNDATA*>(words.data());
  if (data->rdh.dwSize != sizeof(RGNDATAHEADER) ||
      data->rdh.nCount > (cb - sizeof(RGNDATAHEADER)) / sizeof(RECT)) {
    return nullptr;
  }
  return ExtCreateRegion(xform, cb, data);
}

// A bitmap record whose DIB is a PNG or JPEG stream (BI_PNG, BI_JPEG: written for printers). The
// platform's screen and memory DCs draw nothing for it; here the stream is decoded and drawn as the
// 32-bit DIB it stands for, rows in the header's order. False when the record holds no such DIB;
// otherwise true, with the pixels and their header filled, or the record counted as malformed and
// the pixels left empty.
bool EmbeddedImage(const EmfRecord& r, uint32_t off_bmi, uint32_t cb_bmi, uint32_t off_bits, uint32_t cb_bits,
                   std::vector<uint32_t>* pixels, BITMAPINFOHEADER* header) {
  ByteReader whole(r.params - 8, r.size);
  const uint8_t* bmi = nullptr;
  if (cb_bmi < sizeof(BITMAPINFOHEADER) || !whole.Span(off_bmi, sizeof(BITMAPINFOHEADER), &bmi)) return false;
  ByteReader h(bmi, sizeof(BITMAPINFOHEADER));
  uint32_t size = 0, compression = 0, size_image = 0;
  int32_t width = 0, height = 0;
  h.U32(&size);
  h.I32(&width);
  h.I32(&height);
  h.Skip(4);
  h.U32(&compression);
  h.U32(&size_image);
  if (size < sizeof(BITMAPINFOHEADER) || (compression != BI_PNG && compression != BI_JPEG)) return false;
  pixels->clear();
  const uint8_t* bits = nullptr;
  const uint32_t stream = size_image != 0 && size_image < cb_bits ? size_image : cb_bits;
  DecodedImage image;
  if (!whole.Span(off_bits, stream, &bits) ||
      (compression == BI_PNG ? DecodePng(bits, stream, &image) : DecodeJpeg(bits, stream, &image)) !=
          ImageDecodeFail::kNone) {
    CountBadRecord();
    return true;
  }
  // A bottom-up header keeps its meaning for the source rectangle: the rows are stored bottom-up.
  const bool bottom_up = height > 0;
  if (bottom_up) {
    const size_t w = static_cast<size_t>(image.width);
    for (size_t top = 0, bottom = static_cast<size_t>(image.height) - 1; top < bottom; ++top, --bottom) {
      std::swap_ranges(image.pixels.begin() + static_cast<ptrdiff_t>(top * w),
                       image.pixels.begin() + static_cast<ptrdiff_t>((top + 1) * w),
                       image.pixels.begin() + static_cast<ptrdiff_t>(bottom * w));
    }
  }
  *header = BITMAPINFOHEADER{};
  header->biSize = sizeof(BITMAPINFOHEADER);
  header->biWidth = image.width;
  header->biHeight = bottom_up ? image.height : -image.height;
  header->biPlanes = 1;
  header->biBitCount = 32;
  header->biCompression = BI_RGB;
  *pixels = std::move(image.pixels);
  return true;
}

}  // namespace

bool FrameTransform(const ENHMETAHEADER& h, const RECT& rect, const XFORM& dc_transform, XFORM* out,
                    bool* singular) {
  *singular = false;
  const RECTL& f = h.rclFrame;
  const double frame_w = static_cast<double>(f.right) - f.left;
  const double frame_h = static_cast<double>(f.bottom) - f.top;
  // An empty frame maps nothing: the records play in the DC's own coordinates (probed).
  if (frame_w == 0 || frame_h == 0) {
    *out = dc_transform;
    return false;
  }
  // Frame and rectangle are both exclusive of right and bottom; szlMicrometers is never used.
  const double mm_x = h.szlMillimeters.cx, mm_y = h.szlMillimeters.cy;
  const double dev_x = h.szlDevice.cx, dev_y = h.szlDevice.cy;
  const double xs = (static_cast<double>(rect.right) - rect.left) * 100.0 * mm_x / (frame_w * dev_x);
  const double ys = (static_cast<double>(rect.bottom) - rect.top) * 100.0 * mm_y / (frame_h * dev_y);
  // Double throughout, float at the end: bit for bit with the platform on 1590 of 1600 measured
  // edges; the rest are offsets that cancel to within 1e-14 of zero, where it rounds differently.
  const XFORM map = ToFloat({xs, 0, 0, ys, rect.left - xs * (f.left * dev_x / (100.0 * mm_x)),
                             rect.top - ys * (f.top * dev_y / (100.0 * mm_y))});
  // A collapsed axis makes the transform singular; the platform's SetWorldTransform refuses it and
  // playback runs under the identity, the DC's own transform dropped too (probed).
  if (xs == 0 || ys == 0) {
    *singular = true;
    *out = XFORM{1, 0, 0, 1, 0, 0};
    return true;
  }
  *out = Combine(map, dc_transform);
  return true;
}

XFORM ComposePlayback(const EmfMappingState& state, const XFORM& base) {
  // (world x page) first, then the base: the other association differs in the last bit (measured).
  return Combine(Combine(state.world, PageXform(state.page)), base);
}

EmfPlayer::~EmfPlayer() {
  if (begun_) End();
}

bool EmfPlayer::Begin(const RECT& rect) {
  XFORM world{};
  SIZE wext{}, vext{};
  POINT worg{}, vorg{};
  if (!GetWorldTransform(hdc_, &world) || !GetWindowExtEx(hdc_, &wext) ||
      !GetViewportExtEx(hdc_, &vext) || !GetWindowOrgEx(hdc_, &worg) || !GetViewportOrgEx(hdc_, &vorg)) {
    return false;
  }
  PageMapping caller_page;
  caller_page.window_ext = wext;
  caller_page.viewport_ext = vext;
  caller_page.window_org = worg;
  caller_page.viewport_org = vorg;
  const XFORM dc_transform = Combine(world, PageXform(caller_page));

  bool singular = false;
  FrameTransform(file_.header, rect, dc_transform, &base_, &singular);
  // A reference device of zero pixels gives NaN everywhere; nothing the records draw can land.
  if (!Finite(base_)) return false;

  outer_level_ = SaveDC(hdc_);
  if (outer_level_ == 0) return false;
  begun_ = true;
  // The metric and isotropic modes of the records measure the DC played into, not the reference
  // device (measured: MM_HIMETRIC in a file made for a 10205 px / 216 mm printer scales by the
  // screen's 1024 / 27100 when played on a memory DC); only the frame mapping uses the reference.
  reference_.horz_res = GetDeviceCaps(hdc_, HORZRES);
  reference_.vert_res = GetDeviceCaps(hdc_, VERTRES);
  reference_.horz_size = GetDeviceCaps(hdc_, HORZSIZE);
  reference_.vert_size = GetDeviceCaps(hdc_, VERTSIZE);

  // Everything the metafile says about mapping ends up in the world transform of an MM_TEXT DC.
  SetGraphicsMode(hdc_, GM_ADVANCED);
  SetMapMode(hdc_, MM_TEXT);
  SetWindowOrgEx(hdc_, 0, 0, nullptr);
  SetViewportOrgEx(hdc_, 0, 0, nullptr);
  ModifyWorldTransform(hdc_, nullptr, MWT_IDENTITY);
  // The state a metafile's excess RestoreDC falls back to: advanced mode with no transform yet
  // (measured: after such a restore boxes are drawn inclusive, unscaled and unclipped).
  inner_level_ = SaveDC(hdc_);
  if (!singular) ApplyMapping();
  objects_.assign(file_.ObjectTableSize(), nullptr);
  return true;
}

void EmfPlayer::End() {
  if (!begun_) return;
  begun_ = false;
  // The platform restores the DC but leaves the current position where the metafile moved it, in
  // the logical units it was set in (probed: MoveToEx(3, 4) in the file reads back as 3, 4 after).
  // The background mode and the brush origin stay as the records left them too (measured: every
  // other attribute is back, and a second playback on the same DC starts from them).
  POINT cp{}, brush_origin{};
  const bool have_cp = GetCurrentPositionEx(hdc_, &cp) != FALSE;
  const bool have_origin = GetBrushOrgEx(hdc_, &brush_origin) != FALSE;
  const int bk_mode = GetBkMode(hdc_);
  // So does the meta region, while the clip inside it is back to the caller's (measured: a second
  // play on the same DC is confined to the meta region the first one set).
  HRGN meta = CreateRectRgn(0, 0, 0, 0);
  const bool have_meta = meta != nullptr && GetMetaRgn(hdc_, meta) == 1;
  RestoreDC(hdc_, outer_level_);
  if (have_meta) {
    HRGN clip = CreateRectRgn(0, 0, 0, 0);
    const bool had_clip = clip != nullptr && GetClipRgn(hdc_, clip) == 1;
    SelectClipRgn(hdc_, meta);
    SetMetaRgn(hdc_);
    SelectClipRgn(hdc_, had_clip ? clip : nullptr);
    if (clip != nullptr) DeleteObject(clip);
  }
  if (meta != nullptr) DeleteObject(meta);
  if (have_cp) MoveToEx(hdc_, cp.x, cp.y, nullptr);
  if (have_origin) SetBrushOrgEx(hdc_, brush_origin.x, brush_origin.y, nullptr);
  if (bk_mode != 0) SetBkMode(hdc_, bk_mode);
  for (HGDIOBJ& object : objects_) {
    if (object != nullptr) DeleteObject(object);
    object = nullptr;
  }
}

void EmfPlayer::ApplyMapping() {
  const XFORM x = ComposePlayback(state_, base_);
  SetWorldTransform(hdc_, &x);
}

void EmfPlayer::StoreObject(uint32_t index, HGDIOBJ object) {
  // Index 0 is an ordinary slot (probed: create at 0, select 0 draws with it); beyond the table the
  // object is dropped, where the platform would write past its own table.
  if (index >= objects_.size()) {
    if (object != nullptr) DeleteObject(object);
    CountBadRecord();
    return;
  }
  // Re-creating an index replaces the entry; an object still selected keeps drawing until deselected
  // (DeleteObject of a selected object is deferred), as the platform behaves.
  if (objects_[index] != nullptr) DeleteObject(objects_[index]);
  objects_[index] = object;
}

HGDIOBJ EmfPlayer::ObjectAt(uint32_t index) const {
  if (index & ENHMETA_STOCK_OBJECT) {
    const uint32_t stock = index & ~static_cast<uint32_t>(ENHMETA_STOCK_OBJECT);
    if (stock <= STOCK_LAST) return GetStockObject(static_cast<int>(stock));
    if (stock == kStockDefaultBitmap) {
      auto bitmap = StockBitmap();
      return bitmap ? bitmap->handle : nullptr;
    }
    return nullptr;
  }
  return index < objects_.size() ? objects_[index] : nullptr;
}

void EmfPlayer::SaveLevel() {
  if (SaveDC(hdc_) == 0) return;
  saved_.push_back(state_);
}

void EmfPlayer::RestoreLevel(int32_t level) {
  const int64_t depth = outer_level_ + static_cast<int64_t>(saved_.size());
  int64_t pops = 0;
  if (level < 0) {
    pops = -static_cast<int64_t>(level);
  } else if (level > 0) {
    pops = depth - level + 1;  // an absolute level, counted as the DC counts them
  }
  // RestoreDC(0) and levels not yet saved fail and change nothing.
  if (pops <= 0 || pops > depth) return;
  if (pops <= static_cast<int64_t>(saved_.size())) {
    RestoreDC(hdc_, -static_cast<int>(pops));
    state_ = saved_[saved_.size() - static_cast<size_t>(pops)];
    saved_.resize(saved_.size() - static_cast<size_t>(pops));
    return;
  }
  // Restoring past the metafile's own saves: the platform pops the state playback began with
  // (probed); the caller's older levels are kept here. Levels count as the platform's, whose single
  // playback save is outer_level_.
  if (inner_level_ != 0) RestoreDC(hdc_, inner_level_);
  inner_level_ = SaveDC(hdc_);
  saved_.clear();
  state_ = EmfMappingState{};
}

void EmfPlayer::Play(const EmfRecord& r) {
  if (!begun_) return;
  switch (r.type) {
    case EMR_HEADER:
    case EMR_EOF:  // playback goes on past an EOF in mid-file (probed); the chain ends at nBytes
      return;
    case EMR_GDICOMMENT:  // private data and EMF+ alike: the EMF records around them are the picture
      return;
    default:
      break;
  }
  if (PlayObjectRecord(r) || PlayStateRecord(r) || PlayShapeRecord(r) || PlayBitmapRecord(r) ||
      PlayRegionRecord(r) || PlayBlendRecord(r) || PlayIgnoredRecord(r)) {
    return;
  }
  CountSkippedRecord(r.type);
}

// ---- objects -------------------------------------------------------------------------------------

bool EmfPlayer::PlayObjectRecord(const EmfRecord& r) {
  ByteReader in(r.params, r.param_bytes);
  uint32_t index = 0;
  switch (r.type) {
    case EMR_CREATEPEN: {
      LOGPEN pen{};
      int32_t unused_y = 0;
      if (!in.U32(&index) || !in.U32(&pen.lopnStyle) || !in.I32(&pen.lopnWidth.x) || !in.I32(&unused_y) ||
          !in.U32(&pen.lopnColor)) {
        CountBadRecord();
        return true;
      }
      StoreObject(index, CreatePenIndirect(&pen));
      return true;
    }
    case EMR_EXTCREATEPEN: {
      uint32_t off_bmi = 0, cb_bmi = 0, off_bits = 0, cb_bits = 0;
      uint32_t style = 0, width = 0, brush_style = 0, color = 0, hatch = 0, entries = 0;
      if (!in.U32(&index) || !in.U32(&off_bmi) || !in.U32(&cb_bmi) || !in.U32(&off_bits) ||
          !in.U32(&cb_bits) || !in.U32(&style) || !in.U32(&width) || !in.U32(&brush_style) ||
          !in.U32(&color) || !in.U32(&hatch) || !in.U32(&entries) ||
          entries > in.remaining() / 4 || entries > kMaxPenStyleEntries) {
        CountBadRecord();
        return true;
      }
      std::vector<DWORD> dashes(entries);
      for (DWORD& d : dashes) in.U32(&d);
      // Pens of a pattern brush (a DIB in the record, whatever the style says) are not made: the
      // platform's player fails them and the pen selected before goes on drawing (probed).
      if (brush_style == BS_PATTERN || brush_style == BS_DIBPATTERN || brush_style == BS_DIBPATTERNPT ||
          brush_style == BS_DIBPATTERN8X8 || brush_style == BS_PATTERN8X8) {
        StoreObject(index, nullptr);
        return true;
      }
      LOGBRUSH brush{brush_style, color, hatch};
      StoreObject(index, ExtCreatePen(style, width, &brush, entries, entries ? dashes.data() : nullptr));
      return true;
    }
    case EMR_CREATEBRUSHINDIRECT: {
      uint32_t style = 0, color = 0, hatch = 0;
      if (!in.U32(&index) || !in.U32(&style) || !in.U32(&color) || !in.U32(&hatch)) {
        CountBadRecord();
        return true;
      }
      // Only self-contained styles: a pattern's pointer or handle cannot travel in a file.
      if (style != BS_SOLID && style != BS_NULL && style != BS_HATCHED) {
        CountBadRecord();
        return true;
      }
      // Hatch styles from 12 (HS_API_MAX) up make no brush here (probed), where CreateHatchBrush
      // keeps them.
      constexpr uint32_t kHatchLimit = 12;
      if (style == BS_HATCHED && hatch >= kHatchLimit) {
        StoreObject(index, nullptr);
        return true;
      }
      const LOGBRUSH brush{style, color, hatch};
      StoreObject(index, CreateBrushIndirect(&brush));
      return true;
    }
    case EMR_CREATEDIBPATTERNBRUSHPT:
    case EMR_CREATEMONOBRUSH: {
      uint32_t usage = 0, off_bmi = 0, cb_bmi = 0, off_bits = 0, cb_bits = 0;
      RecordDib dib;
      if (!in.U32(&index) || !in.U32(&usage) || !in.U32(&off_bmi) || !in.U32(&cb_bmi) ||
          !in.U32(&off_bits) || !in.U32(&cb_bits) ||
          !ExtractDib(r, off_bmi, cb_bmi, off_bits, cb_bits, usage, 0, &dib)) {
        CountBadRecord();
        return true;
      }
      // With DIB_PAL_INDICES (no table; how the platform records a brush of a 1-bpp bitmap) it is a
      // monochrome pattern: 0 bits take the text colour and 1 bits the background colour when used.
      constexpr uint32_t kDibPalIndices = 2;
      if (r.type == EMR_CREATEMONOBRUSH && usage == kDibPalIndices && dib.parsed.bit_count == 1 &&
          dib.parsed.compression == BI_RGB) {
        const int32_t w = dib.parsed.width, h = dib.parsed.height;
        const size_t row_bytes = (static_cast<size_t>(w) + 7) / 8;
        const size_t stride = ((static_cast<size_t>(w) + 15) / 16) * 2;  // device bitmap rows
        std::vector<uint8_t> rows(stride * static_cast<size_t>(h), 0);
        for (int32_t y = 0; y < h; ++y) {
          const int32_t from = dib.parsed.top_down ? y : h - 1 - y;
          std::memcpy(&rows[stride * static_cast<size_t>(y)], dib.bits + dib.parsed.stride * static_cast<size_t>(from),
                      row_bytes);
        }
        HBITMAP mono = CreateBitmap(w, h, 1, 1, rows.data());
        HBRUSH brush = mono ? CreatePatternBrush(mono) : nullptr;
        if (mono) DeleteObject(mono);
        StoreObject(index, brush);
        return true;
      }
      // Otherwise a monochrome brush keeps its DIB's two colours: the platform plays it as a DIB
      // pattern brush, not as a mono bitmap taking the text and background colours (measured).
      std::vector<uint32_t> packed;
      PackDib(dib, cb_bmi, cb_bits, &packed);
      StoreObject(index, CreateDIBPatternBrushPt(packed.data(), usage));
      return true;
    }
    case EMR_CREATEPALETTE: {
      uint16_t version = 0, count = 0;
      if (!in.U32(&index) || !in.U16(&version) || !in.U16(&count) || in.remaining() / 4 < count) {
        CountBadRecord();
        return true;
      }
      std::vector<uint32_t> words(2 + count, 0);
      auto* palette = reinterpret_cast<LOGPALETTE*>(words.data());
      palette->palVersion = version;
      palette->palNumEntries = count;
      for (uint16_t i = 0; i < count; ++i) {
        PALETTEENTRY& e = palette->palPalEntry[i];
        in.U8(&e.peRed);
        in.U8(&e.peGreen);
        in.U8(&e.peBlue);
        in.U8(&e.peFlags);
      }
      StoreObject(index, CreatePalette(palette));
      return true;
    }
    case EMR_EXTCREATEFONTINDIRECTW: {
      LOGFONTW font{};
      if (!in.U32(&index) || !in.I32(&font.lfHeight) || !in.I32(&font.lfWidth) ||
          !in.I32(&font.lfEscapement) || !in.I32(&font.lfOrientation) || !in.I32(&font.lfWeight) ||
          !in.U8(&font.lfItalic) || !in.U8(&font.lfUnderline) || !in.U8(&font.lfStrikeOut) ||
          !in.U8(&font.lfCharSet) || !in.U8(&font.lfOutPrecision) || !in.U8(&font.lfClipPrecision) ||
          !in.U8(&font.lfQuality) || !in.U8(&font.lfPitchAndFamily)) {
        CountBadRecord();
        return true;
      }
      for (WCHAR& c : font.lfFaceName) {
        if (!in.U16(&c)) break;
      }
      font.lfFaceName[LF_FACESIZE - 1] = 0;
      StoreObject(index, CreateFontIndirectW(&font));
      return true;
    }
    case EMR_SELECTOBJECT: {
      if (!in.U32(&index)) {
        CountBadRecord();
        return true;
      }
      // Unknown, never created or deleted entries select nothing and change nothing (probed).
      HGDIOBJ object = ObjectAt(index);
      if (object != nullptr) SelectObject(hdc_, object);
      return true;
    }
    case EMR_DELETEOBJECT: {
      if (!in.U32(&index)) {
        CountBadRecord();
        return true;
      }
      // The platform looks the index up in its table with the stock flag ignored (a "stock" index
      // deletes the table entry of the same number); a selected object lives on until deselected.
      const uint32_t slot = index & ~static_cast<uint32_t>(ENHMETA_STOCK_OBJECT);
      if (slot < objects_.size() && objects_[slot]) {
        DeleteObject(objects_[slot]);
        objects_[slot] = nullptr;
      }
      return true;
    }
    case EMR_SELECTPALETTE: {
      if (!in.U32(&index)) {
        CountBadRecord();
        return true;
      }
      // Palettes come from the table even for a stock index (same rule as DELETEOBJECT); only a
      // palette there is selected.
      const uint32_t slot = index & ~static_cast<uint32_t>(ENHMETA_STOCK_OBJECT);
      HGDIOBJ object = slot < objects_.size() ? objects_[slot] : nullptr;
      if (object != nullptr && GetObjectType(object) == OBJ_PAL) {
        SelectPalette(hdc_, static_cast<HPALETTE>(object), TRUE);
      }
      return true;
    }
    case EMR_REALIZEPALETTE:
      RealizePalette(hdc_);
      return true;
    case EMR_SETPALETTEENTRIES:
    case EMR_RESIZEPALETTE: {
      // ihPal, then iStart, cEntries and the entries, or the new size. The palette comes from the
      // table as SELECTPALETTE finds it.
      uint32_t start = 0, count = 0;
      if (!in.U32(&index) || (r.type == EMR_SETPALETTEENTRIES && !in.U32(&start)) || !in.U32(&count) ||
          count > kMaxPaletteEntries ||
          (r.type == EMR_SETPALETTEENTRIES && in.remaining() / sizeof(PALETTEENTRY) < count)) {
        CountBadRecord();
        return true;
      }
      const uint32_t slot = index & ~static_cast<uint32_t>(ENHMETA_STOCK_OBJECT);
      HGDIOBJ object = slot < objects_.size() ? objects_[slot] : nullptr;
      if (object == nullptr || GetObjectType(object) != OBJ_PAL) return true;
      auto* palette = static_cast<HPALETTE>(object);
      if (r.type == EMR_RESIZEPALETTE) {
        ResizePalette(palette, count);
        return true;
      }
      std::vector<PALETTEENTRY> entries(count);
      for (PALETTEENTRY& e : entries) {
        in.U8(&e.peRed);
        in.U8(&e.peGreen);
        in.U8(&e.peBlue);
        in.U8(&e.peFlags);
      }
      SetPaletteEntries(palette, start, count, entries.data());
      return true;
    }
    default:
      return false;
  }
}

// ---- DC state ------------------------------------------------------------------------------------

bool EmfPlayer::PlayStateRecord(const EmfRecord& r) {
  ByteReader in(r.params, r.param_bytes);
  uint32_t u = 0;
  int32_t a = 0, b = 0, c = 0, d = 0;
  auto one = [&](auto apply) {
    if (!in.U32(&u)) {
      CountBadRecord();
    } else {
      apply(u);
    }
    return true;
  };
  auto two = [&](auto apply) {
    if (!in.I32(&a) || !in.I32(&b)) {
      CountBadRecord();
    } else {
      apply(a, b);
    }
    return true;
  };
  auto four = [&](auto apply) {
    if (!in.I32(&a) || !in.I32(&b) || !in.I32(&c) || !in.I32(&d)) {
      CountBadRecord();
    } else {
      apply(a, b, c, d);
    }
    return true;
  };
  switch (r.type) {
    case EMR_SETMAPMODE:
      return one([&](uint32_t v) {
        if (state_.page.SetMapMode(static_cast<int>(v), reference_)) ApplyMapping();
      });
    case EMR_SETWINDOWEXTEX:
      return two([&](int32_t x, int32_t y) {
        if (state_.page.SetWindowExt(x, y, reference_)) ApplyMapping();
      });
    case EMR_SETVIEWPORTEXTEX:
      return two([&](int32_t x, int32_t y) {
        if (state_.page.SetViewportExt(x, y, reference_)) ApplyMapping();
      });
    case EMR_SETWINDOWORGEX:
      return two([&](int32_t x, int32_t y) {
        state_.page.window_org = {x, y};
        ApplyMapping();
      });
    case EMR_SETVIEWPORTORGEX:
      return two([&](int32_t x, int32_t y) {
        state_.page.viewport_org = {x, y};
        ApplyMapping();
      });
    // Playback scales the extents rounding to nearest where a DC truncates (probed: a WMF's
    // ScaleViewportExt(5760, 5768) on a 1024 px viewport plays at 1023 px).
    case EMR_SCALEWINDOWEXTEX:
      return four([&](int32_t xn, int32_t xd, int32_t yn, int32_t yd) {
        if (state_.page.ScaleWindowExt(xn, xd, yn, yd, reference_, PageMapping::Rounding::kNearest)) {
          ApplyMapping();
        }
      });
    case EMR_SCALEVIEWPORTEXTEX:
      return four([&](int32_t xn, int32_t xd, int32_t yn, int32_t yd) {
        if (state_.page.ScaleViewportExt(xn, xd, yn, yd, reference_, PageMapping::Rounding::kNearest)) {
          ApplyMapping();
        }
      });
    case EMR_SETWORLDTRANSFORM: {
      XFORM x{};
      if (!ReadXform(in, &x)) {
        CountBadRecord();
        return true;
      }
      state_.world = x;
      ApplyMapping();
      return true;
    }
    case EMR_MODIFYWORLDTRANSFORM: {
      XFORM x{};
      if (!ReadXform(in, &x) || !in.U32(&u)) {
        CountBadRecord();
        return true;
      }
      switch (u) {
        case MWT_IDENTITY:
          state_.world = XFORM{1, 0, 0, 1, 0, 0};
          ApplyMapping();
          break;
        case MWT_LEFTMULTIPLY:
          // The platform multiplies the DC's composite transform in place rather than recomposing;
          // the last bit differs from a recomposition (measured on random transforms).
          state_.world = Combine(x, state_.world);
          ModifyWorldTransform(hdc_, &x, MWT_LEFTMULTIPLY);
          break;
        case MWT_RIGHTMULTIPLY:
          state_.world = Combine(state_.world, x);
          ApplyMapping();
          break;
        default:
          break;
      }
      return true;
    }
    case EMR_SETBKMODE:
      return one([&](uint32_t v) { SetBkMode(hdc_, static_cast<int>(v)); });
    case EMR_SETBKCOLOR:
      return one([&](uint32_t v) { SetBkColor(hdc_, v); });
    case EMR_SETTEXTCOLOR:
      return one([&](uint32_t v) { SetTextColor(hdc_, v); });
    case EMR_SETTEXTALIGN:
      return one([&](uint32_t v) { SetTextAlign(hdc_, v); });
    case EMR_SETPOLYFILLMODE:
      return one([&](uint32_t v) { SetPolyFillMode(hdc_, static_cast<int>(v)); });
    case EMR_SETSTRETCHBLTMODE:
      return one([&](uint32_t v) { SetStretchBltMode(hdc_, static_cast<int>(v)); });
    case EMR_SETROP2:
      return one([&](uint32_t v) { SetROP2(hdc_, static_cast<int>(v)); });
    case EMR_SETARCDIRECTION:
      return one([&](uint32_t v) { SetArcDirection(hdc_, static_cast<int>(v)); });
    case EMR_SETMITERLIMIT: {
      float limit = 0;
      if (!in.F32(&limit)) {
        CountBadRecord();
        return true;
      }
      SetMiterLimit(hdc_, limit, nullptr);
      return true;
    }
    case EMR_SETBRUSHORGEX:
      return two([&](int32_t x, int32_t y) { SetBrushOrgEx(hdc_, x, y, nullptr); });
    case EMR_MOVETOEX:
      return two([&](int32_t x, int32_t y) { MoveToEx(hdc_, x, y, nullptr); });
    case EMR_SAVEDC:
      SaveLevel();
      return true;
    case EMR_RESTOREDC:
      if (!in.I32(&a)) {
        CountBadRecord();
        return true;
      }
      RestoreLevel(a);
      return true;
    case EMR_EXTSELECTCLIPRGN: {
      uint32_t cb = 0, mode = 0;
      if (!in.U32(&cb) || !in.U32(&mode) || cb > in.remaining()) {
        CountBadRecord();
        return true;
      }
      // No region data: RGN_COPY drops every clip, the caller's too (probed).
      if (cb == 0) {
        ExtSelectClipRgn(hdc_, nullptr, static_cast<int>(mode));
        return true;
      }
      // The region is in the reference device's pixels: the frame mapping alone takes it to the DC
      // (probed: (2,2)-(8,6) clips to (4,4)-(16,12) at scale 2), and it replaces the caller's clip.
      HRGN region = RegionFromRecord(in, cb, &base_);
      if (region == nullptr) {
        CountBadRecord();
        return true;
      }
      ExtSelectClipRgn(hdc_, region, static_cast<int>(mode));
      DeleteObject(region);
      return true;
    }
    case EMR_OFFSETCLIPRGN:
      return two([&](int32_t x, int32_t y) { OffsetClipRgn(hdc_, x, y); });
    case EMR_SETMETARGN:
      // The clip in force becomes the meta region, which later clips can only narrow.
      SetMetaRgn(hdc_);
      return true;
    case EMR_SETICMMODE:
      return one([&](uint32_t v) { SetICMMode(hdc_, static_cast<int>(v)); });
    case EMR_SETLAYOUT:
      return one([&](uint32_t v) { SetLayout(hdc_, v); });
    case EMR_SETMAPPERFLAGS:
      return one([&](uint32_t v) { SetMapperFlags(hdc_, v); });
    case EMR_SETTEXTJUSTIFICATION:
      return two([&](int32_t extra, int32_t count) { SetTextJustification(hdc_, extra, count); });
    case EMR_INTERSECTCLIPRECT:
      return four([&](int32_t l, int32_t t, int32_t rr, int32_t bb) { IntersectClipRect(hdc_, l, t, rr, bb); });
    case EMR_EXCLUDECLIPRECT:
      return four([&](int32_t l, int32_t t, int32_t rr, int32_t bb) { ExcludeClipRect(hdc_, l, t, rr, bb); });
    default:
      return false;
  }
}

// ---- shapes --------------------------------------------------------------------------------------

bool EmfPlayer::PlayShapeRecord(const EmfRecord& r) {
  ByteReader in(r.params, r.param_bytes);
  RECT rc{};
  POINT p{};
  std::vector<POINT> points;
  switch (r.type) {
    case EMR_RECTANGLE:
    case EMR_ELLIPSE:
      if (!ReadRect(in, &rc)) {
        CountBadRecord();
        return true;
      }
      if (r.type == EMR_RECTANGLE) {
        Rectangle(hdc_, rc.left, rc.top, rc.right, rc.bottom);
      } else {
        Ellipse(hdc_, rc.left, rc.top, rc.right, rc.bottom);
      }
      return true;
    case EMR_LINETO:
      if (!ReadPoint(in, &p)) {
        CountBadRecord();
        return true;
      }
      LineTo(hdc_, p.x, p.y);
      return true;
    case EMR_SETPIXELV: {
      uint32_t color = 0;
      if (!ReadPoint(in, &p) || !in.U32(&color)) {
        CountBadRecord();
        return true;
      }
      SetPixelV(hdc_, p.x, p.y, color);
      return true;
    }
    case EMR_POLYGON:
    case EMR_POLYLINE:
    case EMR_POLYLINETO:
    case EMR_POLYBEZIER:
    case EMR_POLYBEZIERTO:
    case EMR_POLYGON16:
    case EMR_POLYLINE16:
    case EMR_POLYLINETO16:
    case EMR_POLYBEZIER16:
    case EMR_POLYBEZIERTO16: {
      const bool small = r.type >= EMR_POLYBEZIER16;
      uint32_t count = 0;
      if (!ReadRect(in, &rc) || !in.U32(&count) || !ReadPoints(in, count, small, &points)) {
        CountBadRecord();
        return true;
      }
      const POINT* pts = points.data();
      const int n = static_cast<int>(count);
      switch (small ? r.type - (EMR_POLYBEZIER16 - EMR_POLYBEZIER) : r.type) {
        case EMR_POLYGON: Polygon(hdc_, pts, n); break;
        case EMR_POLYLINE: Polyline(hdc_, pts, n); break;
        case EMR_POLYLINETO: PolylineTo(hdc_, pts, count); break;
        case EMR_POLYBEZIER: PolyBezier(hdc_, pts, count); break;
        case EMR_POLYBEZIERTO: PolyBezierTo(hdc_, pts, count); break;
        default: break;
      }
      return true;
    }
    case EMR_POLYPOLYGON:
    case EMR_POLYPOLYLINE:
    case EMR_POLYPOLYGON16:
    case EMR_POLYPOLYLINE16: {
      const bool small = r.type == EMR_POLYPOLYGON16 || r.type == EMR_POLYPOLYLINE16;
      uint32_t figures = 0, total = 0;
      if (!ReadRect(in, &rc) || !in.U32(&figures) || !in.U32(&total) || figures > kMaxFiguresPerCall ||
          in.remaining() / 4 < figures) {
        CountBadRecord();
        return true;
      }
      std::vector<DWORD> counts(figures);
      uint64_t sum = 0;
      for (DWORD& n : counts) {
        in.U32(&n);
        sum += n;
      }
      if (!ReadPoints(in, total, small, &points)) {
        CountBadRecord();
        return true;
      }
      // Figures that claim more points than the record lists: the platform draws them anyway, the
      // missing points being whatever its memory holds. Here the figures are cut back to the points
      // present and a figure left without two points is dropped, so the complete ones still draw.
      if (sum > total) {
        uint64_t left = total;
        std::vector<DWORD> kept;
        for (DWORD n : counts) {
          const DWORD have = static_cast<DWORD>(std::min<uint64_t>(n, left));
          left -= have;
          if (have >= 2) kept.push_back(have);
        }
        counts.swap(kept);
        figures = static_cast<uint32_t>(counts.size());
        if (figures == 0) return true;
      }
      if (r.type == EMR_POLYPOLYGON || r.type == EMR_POLYPOLYGON16) {
        std::vector<INT> int_counts(counts.begin(), counts.end());
        PolyPolygon(hdc_, points.data(), int_counts.data(), static_cast<int>(figures));
      } else {
        PolyPolyline(hdc_, points.data(), counts.data(), figures);
      }
      return true;
    }
    case EMR_ROUNDRECT: {
      SIZE corner{};
      if (!ReadRect(in, &rc) || !in.I32(&corner.cx) || !in.I32(&corner.cy)) {
        CountBadRecord();
        return true;
      }
      if (!RoundRect(hdc_, rc.left, rc.top, rc.right, rc.bottom, corner.cx, corner.cy)) CountSkippedRecord(r.type);
      return true;
    }
    case EMR_ARC:
    case EMR_ARCTO:
    case EMR_CHORD:
    case EMR_PIE: {
      POINT start{}, end{};
      if (!ReadRect(in, &rc) || !ReadPoint(in, &start) || !ReadPoint(in, &end)) {
        CountBadRecord();
        return true;
      }
      BOOL ok = FALSE;
      if (r.type == EMR_ARC) ok = Arc(hdc_, rc.left, rc.top, rc.right, rc.bottom, start.x, start.y, end.x, end.y);
      if (r.type == EMR_ARCTO) ok = ArcTo(hdc_, rc.left, rc.top, rc.right, rc.bottom, start.x, start.y, end.x, end.y);
      if (r.type == EMR_CHORD) ok = Chord(hdc_, rc.left, rc.top, rc.right, rc.bottom, start.x, start.y, end.x, end.y);
      if (r.type == EMR_PIE) ok = Pie(hdc_, rc.left, rc.top, rc.right, rc.bottom, start.x, start.y, end.x, end.y);
      if (!ok) CountSkippedRecord(r.type);
      return true;
    }
    case EMR_ANGLEARC: {
      uint32_t radius = 0;
      float start_angle = 0, sweep = 0;
      if (!ReadPoint(in, &p) || !in.U32(&radius) || !in.F32(&start_angle) || !in.F32(&sweep)) {
        CountBadRecord();
        return true;
      }
      if (!AngleArc(hdc_, p.x, p.y, radius, start_angle, sweep)) CountSkippedRecord(r.type);
      return true;
    }
    case EMR_POLYDRAW:
    case EMR_POLYDRAW16: {
      uint32_t count = 0;
      if (!ReadRect(in, &rc) || !in.U32(&count) || !ReadPoints(in, count, r.type == EMR_POLYDRAW16, &points) ||
          in.remaining() < count) {
        CountBadRecord();
        return true;
      }
      std::vector<BYTE> types(count);
      for (BYTE& t : types) in.U8(&t);
      if (!PolyDraw(hdc_, points.data(), types.data(), static_cast<int>(count))) CountSkippedRecord(r.type);
      return true;
    }
    case EMR_EXTFLOODFILL: {
      uint32_t color = 0, mode = 0;
      if (!ReadPoint(in, &p) || !in.U32(&color) || !in.U32(&mode)) {
        CountBadRecord();
        return true;
      }
      if (!ExtFloodFill(hdc_, p.x, p.y, color, mode)) CountSkippedRecord(r.type);
      return true;
    }
    // Paths. The bracket and the painting calls fail only where the platform's fail too (no path
    // ready, none open), and then neither draws: such records are played, not skipped. Flattening
    // and widening are still missing here and counted.
    case EMR_BEGINPATH:
      BeginPath(hdc_);
      return true;
    case EMR_ENDPATH:
      EndPath(hdc_);
      return true;
    case EMR_CLOSEFIGURE:
      CloseFigure(hdc_);
      return true;
    case EMR_ABORTPATH:
      AbortPath(hdc_);
      return true;
    case EMR_FLATTENPATH:
      if (!FlattenPath(hdc_)) CountSkippedRecord(r.type);
      return true;
    case EMR_WIDENPATH:
      if (!WidenPath(hdc_)) CountSkippedRecord(r.type);
      return true;
    case EMR_FILLPATH:
      FillPath(hdc_);
      return true;
    case EMR_STROKEPATH:
      StrokePath(hdc_);
      return true;
    case EMR_STROKEANDFILLPATH:
      StrokeAndFillPath(hdc_);
      return true;
    case EMR_SELECTCLIPPATH: {
      uint32_t mode = 0;
      if (!in.U32(&mode)) {
        CountBadRecord();
        return true;
      }
      SelectClipPath(hdc_, static_cast<int>(mode));
      return true;
    }
    case EMR_EXTTEXTOUTW:
    case EMR_EXTTEXTOUTA:
    case EMR_POLYTEXTOUTW:
    case EMR_POLYTEXTOUTA:
      return PlayTextRecord(r);
    case EMR_SMALLTEXTOUT:
      return PlaySmallTextRecord(r);
    default:
      return false;
  }
}

bool EmfPlayer::PlayTextRecord(const EmfRecord& r) {
  // EXTTEXTOUT and POLYTEXTOUT: rclBounds, iGraphicsMode, exScale, eyScale, then one text block (or
  // a count of them). The scales restate the recording's mapping and are not used in playback
  // (measured: changing them changes no pixel); the record's graphics mode decides how glyphs follow
  // the mapping.
  ByteReader in(r.params, r.param_bytes);
  RECT bounds{};
  uint32_t graphics_mode = 0, strings = 1;
  float ex = 0, ey = 0;
  if (!ReadRect(in, &bounds) || !in.U32(&graphics_mode) || !in.F32(&ex) || !in.F32(&ey)) {
    CountBadRecord();
    return true;
  }
  const bool wide = r.type == EMR_EXTTEXTOUTW || r.type == EMR_POLYTEXTOUTW;
  const bool poly = r.type == EMR_POLYTEXTOUTA || r.type == EMR_POLYTEXTOUTW;
  if (poly && (!in.U32(&strings) || in.remaining() / kEmrTextBytes < strings)) {
    CountBadRecord();
    return true;
  }
  for (uint32_t i = 0; i < strings; ++i) {
    if (!PlayEmrText(r, in, wide, graphics_mode != GM_ADVANCED, poly)) return true;
  }
  return true;
}

// One EMRTEXT block at the reader's position: reference point, character count, string offset,
// options, clip / opaque rectangle, widths offset (offsets from the record's start). A block that
// points outside the record counts the record as bad and ends it. EXTTEXTOUT takes a zero widths
// offset as "no widths"; POLYTEXTOUT reads them from there like any offset (measured: the first
// advance is then the record type).
bool EmfPlayer::PlayEmrText(const EmfRecord& r, ByteReader& in, bool wide, bool compatible, bool widths_always) {
  RECT box{};
  POINT origin{};
  uint32_t count = 0, off_string = 0, options = 0, off_dx = 0;
  if (!ReadPoint(in, &origin) || !in.U32(&count) || !in.U32(&off_string) || !in.U32(&options) ||
      !ReadRect(in, &box) || !in.U32(&off_dx)) {
    CountBadRecord();
    return false;
  }
  ByteReader whole(r.params - 8, r.size);
  const uint8_t* text = nullptr;
  const uint8_t* dx = nullptr;
  const size_t unit = wide ? 2 : 1;
  // ETO_PDY widths come in (x, y) pairs. The platform's WMF conversion keeps the flag but writes one
  // width per character, and its player still reads pairs: the record then holds the pairs of the
  // first half of the string. Those are read as they stand; the pairs past the record's end are
  // taken as zero rather than read from whatever follows it.
  const bool pairs = (options & ETO_PDY) != 0;
  const size_t per_char = pairs ? 8 : 4;
  const bool has_widths = (off_dx != 0 || widths_always) && count != 0;
  size_t width_bytes = size_t{count} * per_char;
  if (has_widths && pairs && !whole.Span(off_dx, width_bytes, &dx) && whole.Span(off_dx, size_t{count} * 4, &dx)) {
    width_bytes = (r.size - off_dx) / 4 * 4;
  }
  if (count > kMaxTextCharsPerCall || !whole.Span(off_string, size_t{count} * unit, &text) ||
      (has_widths && !whole.Span(off_dx, width_bytes, &dx))) {
    CountBadRecord();
    return false;
  }
  std::vector<INT> widths(dx ? count * (per_char / 4) : 0);
  ByteReader d(dx, dx ? width_bytes : 0);
  for (INT& w : widths) {
    int32_t v = 0;
    d.I32(&v);
    w = v;
  }
  auto dc = GetDc(hdc_);
  if (!dc) return false;
  const RECT* rect = (options & (ETO_OPAQUE | ETO_CLIPPED)) ? &box : nullptr;
  const INT* widths_or_null = dx ? widths.data() : nullptr;
  bool ok = false;
  if (wide) {
    std::vector<char16_t> chars(count);
    ByteReader t(text, size_t{count} * 2);
    for (char16_t& c : chars) {
      uint16_t v = 0;
      t.U16(&v);
      c = v;
    }
    ok = text::DrawText(*dc, origin.x, origin.y, options, rect, chars.data(), count, widths_or_null, compatible);
  } else {
    ok = text::DrawTextBytes(*dc, origin.x, origin.y, options, rect, reinterpret_cast<const char*>(text), count,
                             widths_or_null, compatible);
  }
  if (!ok) CountSkippedRecord(r.type);
  return true;
}

// SMALLTEXTOUT: x, y, cChars, fuOptions, iGraphicsMode, exScale, eyScale, the clip / opaque rectangle
// unless ETO_NO_RECT, then the characters: 16-bit, or with ETO_SMALL_CHARS the low bytes of 16-bit
// code units. No widths: the font's advances lay it out.
bool EmfPlayer::PlaySmallTextRecord(const EmfRecord& r) {
  constexpr uint32_t kEtoNoRect = 0x0100;
  constexpr uint32_t kEtoSmallChars = 0x0200;
  ByteReader in(r.params, r.param_bytes);
  POINT origin{};
  uint32_t count = 0, options = 0, graphics_mode = 0;
  float ex = 0, ey = 0;
  RECT box{};
  if (!ReadPoint(in, &origin) || !in.U32(&count) || !in.U32(&options) || !in.U32(&graphics_mode) ||
      !in.F32(&ex) || !in.F32(&ey) || (!(options & kEtoNoRect) && !ReadRect(in, &box))) {
    CountBadRecord();
    return true;
  }
  const size_t unit = (options & kEtoSmallChars) ? 1 : 2;
  if (count > kMaxTextCharsPerCall || in.remaining() / unit < count) {
    CountBadRecord();
    return true;
  }
  std::vector<char16_t> chars(count);
  for (char16_t& c : chars) {
    uint8_t lo = 0, hi = 0;
    in.U8(&lo);
    if (unit == 2) in.U8(&hi);
    c = static_cast<char16_t>(lo | (hi << 8));
  }
  auto dc = GetDc(hdc_);
  if (!dc) return true;
  const bool has_rect = !(options & kEtoNoRect) && (options & (ETO_OPAQUE | ETO_CLIPPED));
  const UINT draw_options = options & ~(kEtoNoRect | kEtoSmallChars);
  if (!text::DrawText(*dc, origin.x, origin.y, draw_options, has_rect ? &box : nullptr, chars.data(), count,
                      nullptr, graphics_mode != GM_ADVANCED)) {
    CountSkippedRecord(r.type);
  }
  return true;
}

// ---- bitmaps -------------------------------------------------------------------------------------

bool EmfPlayer::PlayBitmapRecord(const EmfRecord& r) {
  ByteReader in(r.params, r.param_bytes);
  RECT bounds{};
  switch (r.type) {
    case EMR_BITBLT:
    case EMR_STRETCHBLT: {
      int32_t x = 0, y = 0, cx = 0, cy = 0, x_src = 0, y_src = 0, cx_src = 0, cy_src = 0;
      uint32_t rop = 0, bk_src = 0, usage = 0, off_bmi = 0, cb_bmi = 0, off_bits = 0, cb_bits = 0;
      XFORM xform_src{};
      if (!ReadRect(in, &bounds) || !in.I32(&x) || !in.I32(&y) || !in.I32(&cx) || !in.I32(&cy) ||
          !in.U32(&rop) || !in.I32(&x_src) || !in.I32(&y_src) || !ReadXform(in, &xform_src) ||
          !in.U32(&bk_src) || !in.U32(&usage) || !in.U32(&off_bmi) || !in.U32(&cb_bmi) ||
          !in.U32(&off_bits) || !in.U32(&cb_bits)) {
        CountBadRecord();
        return true;
      }
      if (r.type == EMR_STRETCHBLT && (!in.I32(&cx_src) || !in.I32(&cy_src))) {
        CountBadRecord();
        return true;
      }
      // A blit without a source bitmap is a pattern blit.
      if (cb_bmi == 0) {
        PatBlt(hdc_, x, y, cx, cy, rop);
        return true;
      }
      RecordDib dib;
      if (!ExtractDib(r, off_bmi, cb_bmi, off_bits, cb_bits, usage, 0, &dib)) {
        CountBadRecord();
        return true;
      }
      HDC source = CreateCompatibleDC(hdc_);
      if (source == nullptr) return true;
      HBITMAP bitmap = CreateDIBitmap(hdc_, &dib.info->bmiHeader, CBM_INIT, dib.bits, dib.info, usage);
      if (bitmap != nullptr) {
        HGDIOBJ old = SelectObject(source, bitmap);
        SetBkColor(source, bk_src);
        const XFORM identity{1, 0, 0, 1, 0, 0};
        if (std::memcmp(&xform_src, &identity, sizeof identity) != 0 &&
            SetGraphicsMode(source, GM_ADVANCED) != 0) {
          SetWorldTransform(source, &xform_src);
        }
        if (r.type == EMR_BITBLT) {
          BitBlt(hdc_, x, y, cx, cy, source, x_src, y_src, rop);
        } else {
          StretchBlt(hdc_, x, y, cx, cy, source, x_src, y_src, cx_src, cy_src, rop);
        }
        SelectObject(source, old);
        DeleteObject(bitmap);
      }
      DeleteDC(source);
      return true;
    }
    case EMR_ALPHABLEND:
    case EMR_TRANSPARENTBLT: {
      // The stretch-blit layout, with the blend function or the transparent colour where the raster
      // operation would be. The source keeps its own format (alpha included) in a DIB section.
      int32_t x = 0, y = 0, cx = 0, cy = 0, x_src = 0, y_src = 0, cx_src = 0, cy_src = 0;
      uint32_t op = 0, bk_src = 0, usage = 0, off_bmi = 0, cb_bmi = 0, off_bits = 0, cb_bits = 0;
      XFORM xform_src{};
      RecordDib dib;
      if (!ReadRect(in, &bounds) || !in.I32(&x) || !in.I32(&y) || !in.I32(&cx) || !in.I32(&cy) ||
          !in.U32(&op) || !in.I32(&x_src) || !in.I32(&y_src) || !ReadXform(in, &xform_src) ||
          !in.U32(&bk_src) || !in.U32(&usage) || !in.U32(&off_bmi) || !in.U32(&cb_bmi) ||
          !in.U32(&off_bits) || !in.U32(&cb_bits) || !in.I32(&cx_src) || !in.I32(&cy_src) || cb_bmi == 0 ||
          !ExtractDib(r, off_bmi, cb_bmi, off_bits, cb_bits, usage, 0, &dib) ||
          dib.parsed.compression == BI_RLE8 || dib.parsed.compression == BI_RLE4) {
        CountBadRecord();
        return true;
      }
      bool drawn = false;
      HDC source = CreateCompatibleDC(hdc_);
      void* pixels = nullptr;
      HBITMAP bitmap = source ? CreateDIBSection(hdc_, dib.info, usage, &pixels, nullptr, 0) : nullptr;
      if (bitmap != nullptr && pixels != nullptr) {
        std::memcpy(pixels, dib.bits, dib.parsed.image_bytes);
        HGDIOBJ old = SelectObject(source, bitmap);
        if (r.type == EMR_ALPHABLEND) {
          BLENDFUNCTION blend{static_cast<BYTE>(op), static_cast<BYTE>(op >> 8), static_cast<BYTE>(op >> 16),
                              static_cast<BYTE>(op >> 24)};
          drawn = AlphaBlend(hdc_, x, y, cx, cy, source, x_src, y_src, cx_src, cy_src, blend) != FALSE;
        } else {
          drawn = TransparentBlt(hdc_, x, y, cx, cy, source, x_src, y_src, cx_src, cy_src, op) != FALSE;
        }
        SelectObject(source, old);
      }
      if (bitmap != nullptr) DeleteObject(bitmap);
      if (source != nullptr) DeleteDC(source);
      if (!drawn) CountSkippedRecord(r.type);
      return true;
    }
    case EMR_STRETCHDIBITS: {
      int32_t x = 0, y = 0, x_src = 0, y_src = 0, cx_src = 0, cy_src = 0, cx = 0, cy = 0;
      uint32_t off_bmi = 0, cb_bmi = 0, off_bits = 0, cb_bits = 0, usage = 0, rop = 0;
      if (!ReadRect(in, &bounds) || !in.I32(&x) || !in.I32(&y) || !in.I32(&x_src) || !in.I32(&y_src) ||
          !in.I32(&cx_src) || !in.I32(&cy_src) || !in.U32(&off_bmi) || !in.U32(&cb_bmi) ||
          !in.U32(&off_bits) || !in.U32(&cb_bits) || !in.U32(&usage) || !in.U32(&rop) ||
          !in.I32(&cx) || !in.I32(&cy)) {
        CountBadRecord();
        return true;
      }
      if (cb_bmi == 0) {
        PatBlt(hdc_, x, y, cx, cy, rop);
        return true;
      }
      std::vector<uint32_t> decoded;
      BITMAPINFOHEADER decoded_header{};
      if (EmbeddedImage(r, off_bmi, cb_bmi, off_bits, cb_bits, &decoded, &decoded_header)) {
        if (!decoded.empty()) {
          StretchDIBits(hdc_, x, y, cx, cy, x_src, y_src, cx_src, cy_src, decoded.data(),
                        reinterpret_cast<const BITMAPINFO*>(&decoded_header), DIB_RGB_COLORS, rop);
        }
        return true;
      }
      RecordDib dib;
      if (!ExtractDib(r, off_bmi, cb_bmi, off_bits, cb_bits, usage, 0, &dib)) {
        CountBadRecord();
        return true;
      }
      StretchDIBits(hdc_, x, y, cx, cy, x_src, y_src, cx_src, cy_src, dib.bits, dib.info, usage, rop);
      return true;
    }
    case EMR_SETDIBITSTODEVICE: {
      int32_t x = 0, y = 0, x_src = 0, y_src = 0, cx_src = 0, cy_src = 0;
      uint32_t off_bmi = 0, cb_bmi = 0, off_bits = 0, cb_bits = 0, usage = 0, start = 0, scans = 0;
      if (!ReadRect(in, &bounds) || !in.I32(&x) || !in.I32(&y) || !in.I32(&x_src) || !in.I32(&y_src) ||
          !in.I32(&cx_src) || !in.I32(&cy_src) || !in.U32(&off_bmi) || !in.U32(&cb_bmi) ||
          !in.U32(&off_bits) || !in.U32(&cb_bits) || !in.U32(&usage) || !in.U32(&start) ||
          !in.U32(&scans)) {
        CountBadRecord();
        return true;
      }
      std::vector<uint32_t> decoded;
      BITMAPINFOHEADER decoded_header{};
      if (EmbeddedImage(r, off_bmi, cb_bmi, off_bits, cb_bits, &decoded, &decoded_header)) {
        // The stream holds the whole picture whatever scan lines the record names.
        if (!decoded.empty()) {
          const auto lines = static_cast<UINT>(decoded.size() / static_cast<size_t>(decoded_header.biWidth));
          SetDIBitsToDevice(hdc_, x, y, static_cast<DWORD>(cx_src), static_cast<DWORD>(cy_src), x_src, y_src, 0,
                            lines, decoded.data(), reinterpret_cast<const BITMAPINFO*>(&decoded_header),
                            DIB_RGB_COLORS);
        }
        return true;
      }
      RecordDib dib;
      // The bits hold only the scan lines the record names.
      if (!ExtractDib(r, off_bmi, cb_bmi, off_bits, cb_bits, usage, 1, &dib)) {
        CountBadRecord();
        return true;
      }
      const uint64_t lines = std::min<uint64_t>(scans, dib.parsed.height > static_cast<int32_t>(start)
                                                           ? static_cast<uint64_t>(dib.parsed.height) - start
                                                           : 0);
      if (uint64_t{dib.parsed.stride} * lines > cb_bits) {
        CountBadRecord();
        return true;
      }
      SetDIBitsToDevice(hdc_, x, y, static_cast<DWORD>(cx_src), static_cast<DWORD>(cy_src), x_src, y_src,
                        start, scans, dib.bits, dib.info, usage);
      return true;
    }
    default:
      return false;
  }
}

// ---- regions -------------------------------------------------------------------------------------

bool EmfPlayer::PlayRegionRecord(const EmfRecord& r) {
  if (r.type != EMR_FILLRGN && r.type != EMR_FRAMERGN && r.type != EMR_INVERTRGN && r.type != EMR_PAINTRGN) {
    return false;
  }
  // rclBounds, cbRgnData, then the brush index (fill, frame), the stroke size (frame), the data. The
  // region is in logical units: the painting call maps it as it maps any shape.
  ByteReader in(r.params, r.param_bytes);
  RECT bounds{};
  uint32_t cb = 0, brush_index = 0;
  SIZE stroke{};
  const bool has_brush = r.type == EMR_FILLRGN || r.type == EMR_FRAMERGN;
  if (!ReadRect(in, &bounds) || !in.U32(&cb) || (has_brush && !in.U32(&brush_index)) ||
      (r.type == EMR_FRAMERGN && (!in.I32(&stroke.cx) || !in.I32(&stroke.cy)))) {
    CountBadRecord();
    return true;
  }
  HRGN region = RegionFromRecord(in, cb, nullptr);
  if (region == nullptr) {
    CountBadRecord();
    return true;
  }
  // The brush comes from the table with the stock flag ignored (probed: a stock BLACK_BRUSH index
  // paints nothing); an index naming no brush paints nothing, as the platform's call fails.
  const uint32_t slot = brush_index & ~static_cast<uint32_t>(ENHMETA_STOCK_OBJECT);
  HGDIOBJ brush = has_brush && slot < objects_.size() ? objects_[slot] : nullptr;
  if (has_brush && brush != nullptr && GetObjectType(brush) == OBJ_BRUSH) {
    if (r.type == EMR_FILLRGN) {
      FillRgn(hdc_, region, static_cast<HBRUSH>(brush));
    } else {
      FrameRgn(hdc_, region, static_cast<HBRUSH>(brush), stroke.cx, stroke.cy);
    }
  } else if (r.type == EMR_INVERTRGN) {
    InvertRgn(hdc_, region);
  } else if (r.type == EMR_PAINTRGN) {
    PaintRgn(hdc_, region);
  }
  DeleteObject(region);
  return true;
}

// ---- gradients and masked blits ------------------------------------------------------------------

bool EmfPlayer::PlayBlendRecord(const EmfRecord& r) {
  ByteReader in(r.params, r.param_bytes);
  RECT bounds{};
  switch (r.type) {
    case EMR_PLGBLT: {
      // The parallelogram's three points, the source rectangle, then the bit-blit source fields and
      // the mask's (a masked PLGBLT is counted as skipped).
      POINT corners[3]{};
      int32_t x_src = 0, y_src = 0, cx_src = 0, cy_src = 0, x_mask = 0, y_mask = 0;
      uint32_t bk_src = 0, usage = 0, off_bmi = 0, cb_bmi = 0, off_bits = 0, cb_bits = 0;
      uint32_t usage_mask = 0, off_bmi_mask = 0, cb_bmi_mask = 0, off_bits_mask = 0, cb_bits_mask = 0;
      XFORM xform_src{};
      if (!ReadRect(in, &bounds) || !ReadPoint(in, &corners[0]) || !ReadPoint(in, &corners[1]) ||
          !ReadPoint(in, &corners[2]) || !in.I32(&x_src) || !in.I32(&y_src) || !in.I32(&cx_src) ||
          !in.I32(&cy_src) || !ReadXform(in, &xform_src) || !in.U32(&bk_src) || !in.U32(&usage) ||
          !in.U32(&off_bmi) || !in.U32(&cb_bmi) || !in.U32(&off_bits) || !in.U32(&cb_bits) || !in.I32(&x_mask) ||
          !in.I32(&y_mask) || !in.U32(&usage_mask) || !in.U32(&off_bmi_mask) || !in.U32(&cb_bmi_mask) ||
          !in.U32(&off_bits_mask) || !in.U32(&cb_bits_mask)) {
        CountBadRecord();
        return true;
      }
      RecordDib dib;
      if (cb_bmi == 0 || !ExtractDib(r, off_bmi, cb_bmi, off_bits, cb_bits, usage, 0, &dib)) {
        CountBadRecord();
        return true;
      }
      if (cb_bmi_mask != 0) {
        CountSkippedRecord(r.type);
        return true;
      }
      HDC source = CreateCompatibleDC(hdc_);
      HBITMAP bitmap = source ? CreateDIBitmap(hdc_, &dib.info->bmiHeader, CBM_INIT, dib.bits, dib.info, usage) : nullptr;
      if (bitmap != nullptr) {
        HGDIOBJ old = SelectObject(source, bitmap);
        SetBkColor(source, bk_src);
        PlgBlt(hdc_, corners, source, x_src, y_src, cx_src, cy_src, nullptr, 0, 0);
        SelectObject(source, old);
        DeleteObject(bitmap);
      }
      if (source != nullptr) DeleteDC(source);
      return true;
    }
    case EMR_MASKBLT: {
      // The bit-blit layout, then the mask's origin, usage and DIB.
      int32_t x = 0, y = 0, cx = 0, cy = 0, x_src = 0, y_src = 0, x_mask = 0, y_mask = 0;
      uint32_t rop = 0, bk_src = 0, usage = 0, off_bmi = 0, cb_bmi = 0, off_bits = 0, cb_bits = 0;
      uint32_t usage_mask = 0, off_bmi_mask = 0, cb_bmi_mask = 0, off_bits_mask = 0, cb_bits_mask = 0;
      XFORM xform_src{};
      if (!ReadRect(in, &bounds) || !in.I32(&x) || !in.I32(&y) || !in.I32(&cx) || !in.I32(&cy) ||
          !in.U32(&rop) || !in.I32(&x_src) || !in.I32(&y_src) || !ReadXform(in, &xform_src) ||
          !in.U32(&bk_src) || !in.U32(&usage) || !in.U32(&off_bmi) || !in.U32(&cb_bmi) ||
          !in.U32(&off_bits) || !in.U32(&cb_bits) || !in.I32(&x_mask) || !in.I32(&y_mask) ||
          !in.U32(&usage_mask) || !in.U32(&off_bmi_mask) || !in.U32(&cb_bmi_mask) ||
          !in.U32(&off_bits_mask) || !in.U32(&cb_bits_mask)) {
        CountBadRecord();
        return true;
      }
      RecordDib dib, mask_dib;
      if ((cb_bmi != 0 && !ExtractDib(r, off_bmi, cb_bmi, off_bits, cb_bits, usage, 0, &dib)) ||
          (cb_bmi_mask != 0 &&
           (!ExtractDib(r, off_bmi_mask, cb_bmi_mask, off_bits_mask, cb_bits_mask, usage_mask, 0, &mask_dib) ||
            mask_dib.parsed.bit_count != 1 || mask_dib.parsed.compression != BI_RGB))) {
        CountBadRecord();
        return true;
      }
      HDC source = cb_bmi != 0 ? CreateCompatibleDC(hdc_) : nullptr;
      HBITMAP bitmap = source ? CreateDIBitmap(hdc_, &dib.info->bmiHeader, CBM_INIT, dib.bits, dib.info, usage) : nullptr;
      HGDIOBJ old = bitmap ? SelectObject(source, bitmap) : nullptr;
      if (source) SetBkColor(source, bk_src);
      void* mask_bits = nullptr;
      HBITMAP mask = cb_bmi_mask != 0 ? CreateDIBSection(hdc_, mask_dib.info, DIB_RGB_COLORS, &mask_bits, nullptr, 0)
                                      : nullptr;
      if (mask && mask_bits) std::memcpy(mask_bits, mask_dib.bits, mask_dib.parsed.image_bytes);
      if (cb_bmi == 0 || bitmap) MaskBlt(hdc_, x, y, cx, cy, source, x_src, y_src, mask, x_mask, y_mask, rop);
      if (mask) DeleteObject(mask);
      if (old) SelectObject(source, old);
      if (bitmap) DeleteObject(bitmap);
      if (source) DeleteDC(source);
      return true;
    }
    case EMR_GRADIENTFILL: {
      // rclBounds, nVer, nTri, ulMode, the vertices (16 bytes each), then nTri rectangles (8 bytes)
      // or triangles (12 bytes).
      uint32_t vertices = 0, elements = 0, mode = 0;
      if (!ReadRect(in, &bounds) || !in.U32(&vertices) || !in.U32(&elements) || !in.U32(&mode) ||
          mode > GRADIENT_FILL_TRIANGLE || vertices > kMaxPointsPerCall || elements > kMaxPointsPerCall ||
          in.remaining() / sizeof(TRIVERTEX) < vertices) {
        CountBadRecord();
        return true;
      }
      const size_t each = mode == GRADIENT_FILL_TRIANGLE ? sizeof(GRADIENT_TRIANGLE) : sizeof(GRADIENT_RECT);
      if ((in.remaining() - size_t{vertices} * sizeof(TRIVERTEX)) / each < elements) {
        CountBadRecord();
        return true;
      }
      std::vector<TRIVERTEX> v(vertices);
      for (TRIVERTEX& t : v) {
        in.I32(&t.x);
        in.I32(&t.y);
        in.U16(&t.Red);
        in.U16(&t.Green);
        in.U16(&t.Blue);
        in.U16(&t.Alpha);
      }
      std::vector<ULONG> mesh(size_t{elements} * (each / 4));
      for (ULONG& index : mesh) in.U32(&index);
      GradientFill(hdc_, v.data(), vertices, mesh.data(), elements, mode);
      return true;
    }
    default:
      return false;
  }
}

// ---- records the platform accepts and ignores ----------------------------------------------------

bool EmfPlayer::PlayIgnoredRecord(const EmfRecord& r) {
  switch (r.type) {
    case EMR_CREATECOLORSPACE: {
      // The ANSI record takes its slot: the object there is gone and the index selects nothing
      // afterwards (probed). Colour spaces themselves change no pixel of a DIB canvas.
      uint32_t index = 0;
      ByteReader in(r.params, r.param_bytes);
      if (!in.U32(&index)) {
        CountBadRecord();
        return true;
      }
      StoreObject(index, nullptr);
      return true;
    }
    // The wide record leaves its slot alone (probed: the pen there still selects and draws), and a
    // colour space deleted or selected by index changes nothing.
    case EMR_CREATECOLORSPACEW:
    case EMR_SETCOLORSPACE:
    case EMR_DELETECOLORSPACE:
    case EMR_COLORCORRECTPALETTE:
    case EMR_SETICMPROFILEA:
    case EMR_SETICMPROFILEW:
    case EMR_COLORMATCHTOTARGETW:
    case EMR_SETCOLORADJUSTMENT:  // used by HALFTONE stretches of the platform's printers only
    // Escapes, OpenGL records and the pixel format reach only a printer driver or an OpenGL context;
    // font-linking hints only choose fonts for text the records name by face anyway (probed: the
    // drawing around each of them is the same with and without it).
    case EMR_EXTESCAPE:
    case EMR_NAMEDESCAPE:
    case EMR_DRAWESCAPE:
    case EMR_GLSRECORD:
    case EMR_GLSBOUNDEDRECORD:
    case EMR_PIXELFORMAT:
    case EMR_SETLINKEDUFIS:
    case EMR_FORCEUFIMAPPING:
      return true;
    default:
      return false;
  }
}

}  // namespace qel::gdi

using namespace qel::gdi;

BOOL WINAPI PlayEnhMetaFile(HDC hdc, HENHMETAFILE emf, const RECT* rect) noexcept {
  auto file = LookupEmf(emf);
  if (!file || rect == nullptr) {
    Failed(file ? EmfFail::kBadArgument : EmfFail::kBadHandle);
    return FALSE;
  }
  // The platform reports success for a DC it cannot draw on (probed with a null DC): every record
  // simply fails. Nothing is played then.
  EmfPlayer player(hdc, *file);
  if (!player.Begin(*rect)) return TRUE;
  RecordCursor cursor(file->bytes.get(), file->chain_end);
  EmfRecord record;
  while (cursor.Next(&record)) player.Play(record);
  player.End();
  return TRUE;
}
