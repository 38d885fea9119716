// BitBlt/StretchBlt/PatBlt between DibSurfaces: axis mapping, source conversion, stretch modes and the
// ROP3 write. Device space only; every pixel address is bounded by the surfaces and the clip first.
#include "blit.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

#include "blit_internal.h"
#include "dib_format.h"
#include "rop3.h"
#include "span.h"

namespace qel::gdi {

namespace {

int64_t FloorDiv(int64_t n, int64_t d) {
  const int64_t q = n / d;
  return (n % d != 0 && ((n < 0) != (d < 0))) ? q - 1 : q;
}
int64_t CeilDiv(int64_t n, int64_t d) { return -FloorDiv(-n, d); }

bool ExtentOk(int32_t v) { return v != 0 && v > -kMaxBlitExtent && v < kMaxBlitExtent; }

// The device range a rectangle's axis covers: [x, x + w) or, mirrored, [x + w + 1, x + 1).
void CoveredRange(int32_t x, int32_t w, int64_t* lo, int64_t* hi) {
  if (w > 0) {
    *lo = x;
    *hi = static_cast<int64_t>(x) + w;
  } else {
    *lo = static_cast<int64_t>(x) + w + 1;
    *hi = static_cast<int64_t>(x) + 1;
  }
}

}  // namespace

bool AxisMap::Build(int32_t sx, int32_t sw, int32_t src_extent, int32_t dx, int32_t dw, int32_t vis_lo,
                    int32_t vis_hi, bool keep_last_on_single) {
  int64_t lo = 0, hi = 0;
  CoveredRange(dx, dw, &lo, &hi);
  const int64_t rect_lo = lo, rect_hi = hi;
  lo = std::max<int64_t>(lo, vis_lo);
  hi = std::min<int64_t>(hi, vis_hi);
  lo_ = static_cast<int32_t>(lo);
  hi_ = static_cast<int32_t>(std::max(lo, hi));
  entries_.reset();
  if (hi_ <= lo_) return true;
  entries_.reset(new (std::nothrow) AxisEntry[static_cast<size_t>(hi_ - lo_)]);
  if (!entries_) return false;

  const int64_t sabs = sw < 0 ? -static_cast<int64_t>(sw) : sw;
  const int64_t dabs = dw < 0 ? -static_cast<int64_t>(dw) : dw;
  const int64_t sdir = sw < 0 ? -1 : 1;
  step_ = static_cast<int32_t>(sdir);

  // Mirrored on this axis with the source sticking out of the bitmap: the platform keeps the walk
  // but moves the picture by the cut source mapped to the destination, rounded down on the side the
  // destination walk starts from and up on the other (so the result is not the true mirror).
  int64_t shift = 0;
  if ((sw < 0) != (dw < 0)) {
    int64_t slo = 0, shi = 0;
    CoveredRange(sx, sw, &slo, &shi);
    const int64_t cut_lo = std::max<int64_t>(0, -slo);
    const int64_t cut_hi = std::max<int64_t>(0, shi - src_extent);
    if (dw < 0) {
      shift = FloorDiv(cut_lo * dabs, sabs) - CeilDiv(cut_hi * dabs, sabs);
    } else {
      shift = CeilDiv(cut_lo * dabs, sabs) - FloorDiv(cut_hi * dabs, sabs);
    }
  }

  // Positions count along each rectangle's own direction, so mirroring is a reversal of the walk.
  for (int32_t d = lo_; d < hi_; ++d) {
    AxisEntry& e = entries_[static_cast<size_t>(d - lo_)];
    e.first = e.last = kNoSource;
    const int64_t from = d - shift;
    if (from < rect_lo || from >= rect_hi) continue;
    const int64_t i = dw > 0 ? from - static_cast<int64_t>(dx) : static_cast<int64_t>(dx) - from;
    int64_t klo = 0, khi = 0;
    if (dabs >= sabs) {
      // Growing (or 1:1): destination position i samples the source at its centre, rounding down
      // exactly on a boundary: floor(((2i + 1) * sw - 1) / (2 * dw)).
      klo = khi = ((2 * i + 1) * sabs - 1) / (2 * dabs);
    } else {
      // Shrinking: source position k lands on floor(((2k + 1) * dw - 1) / (2 * sw)); the group is
      // every k that lands on i (COLORONCOLOR keeps the last one in walk order).
      klo = std::max<int64_t>(0, CeilDiv(2 * sabs * i + 1 - dabs, 2 * dabs));
      khi = std::min<int64_t>(sabs - 1, CeilDiv(2 * sabs * (i + 1) + 1 - dabs, 2 * dabs) - 1);
      // Shrinking a bitmap onto a single unmirrored pixel leaves out the last source pixel.
      if (dabs == 1 && sw > 0 && dw > 0 && !keep_last_on_single) khi = sabs - 2;
    }
    // Source pixels outside the bitmap drop out of the group; a group left empty draws nothing.
    int64_t kin_lo = 0, kin_hi = 0;
    if (sdir > 0) {
      kin_lo = std::max<int64_t>(klo, -static_cast<int64_t>(sx));
      kin_hi = std::min<int64_t>(khi, static_cast<int64_t>(src_extent) - 1 - sx);
    } else {
      kin_lo = std::max<int64_t>(klo, static_cast<int64_t>(sx) - src_extent + 1);
      kin_hi = std::min<int64_t>(khi, sx);
    }
    if (kin_lo > kin_hi) continue;
    e.first = static_cast<int32_t>(sx + kin_lo * sdir);
    e.last = static_cast<int32_t>(sx + kin_hi * sdir);
  }
  return true;
}

bool AxisMap::SourceBounds(int32_t* lo, int32_t* hi) const {
  bool any = false;
  int32_t a = 0, b = 0;
  for (int32_t d = lo_; d < hi_; ++d) {
    const AxisEntry& e = entries_[static_cast<size_t>(d - lo_)];
    if (e.first == kNoSource) continue;
    const int32_t mn = std::min(e.first, e.last), mx = std::max(e.first, e.last);
    if (!any) {
      a = mn;
      b = mx;
      any = true;
    } else {
      a = std::min(a, mn);
      b = std::max(b, mx);
    }
  }
  *lo = a;
  *hi = b + 1;
  return any;
}

// ---- colour conversion ---------------------------------------------------------------------------

namespace {

bool SameColorTable(const DibSurface& a, const DibSurface& b) {
  const uint32_t n = 1u << a.bit_count;
  for (uint32_t i = 0; i < n; ++i) {
    const RGBQUAD qa = (a.colors != nullptr && i < a.color_count) ? a.colors[i] : RGBQUAD{};
    const RGBQUAD qb = (b.colors != nullptr && i < b.color_count) ? b.colors[i] : RGBQUAD{};
    if (qa.rgbRed != qb.rgbRed || qa.rgbGreen != qb.rgbGreen || qa.rgbBlue != qb.rgbBlue) return false;
  }
  return true;
}

bool SameFormat(const DibSurface& a, SurfaceKind ak, const DibSurface& b, SurfaceKind bk) {
  if (a.bit_count != b.bit_count) return false;
  if (a.bit_count <= 8) {
    if (ak != bk) return false;
    return ak == SurfaceKind::kMonoDevice || SameColorTable(a, b);
  }
  if (a.bit_count == 24) return true;
  return a.red_mask == b.red_mask && a.green_mask == b.green_mask && a.blue_mask == b.blue_mask;
}

}  // namespace

PixelConverter::PixelConverter(const DibSurface& src, SurfaceKind src_kind, const DibSurface& dst,
                               SurfaceKind dst_kind, const BlitColors& colors)
    : src_(src), dst_(dst), src_kind_(src_kind), dst_kind_(dst_kind), colors_(colors), nearest_(dst) {
  if (SameFormat(src, src_kind, dst, dst_kind)) {
    mode_ = Mode::kIdentity;
    return;
  }
  if (src.bit_count <= 8) {
    // Filled as pixels turn up: most blits use a few of the entries, and each costs a table search.
    mode_ = Mode::kTable;
    return;
  }
  // Direct colours reach an 8-bpp colour table through a 32x32x32 lookup: each channel's top five bits,
  // centred in their cell, pick the nearest entry (SetPixel-style exact search is not used here).
  quantize_ = dst.bit_count == 8;
  mode_ = Mode::kCached;
}

COLORREF PixelConverter::SourceColor(uint32_t pixel) const {
  // A mono device bitmap's pixels stand for the destination DC's text (0) and background (1).
  if (src_kind_ == SurfaceKind::kMonoDevice && src_.bit_count == 1) {
    return (pixel & 1u) ? (colors_.dst_bk & 0x00FFFFFFu) : (colors_.dst_text & 0x00FFFFFFu);
  }
  return PixelToColor(src_, pixel);
}

uint32_t PixelConverter::Slow(uint32_t pixel) const {
  // A 1-bpp DIB into a mono device bitmap: the entry nearest the source background becomes 1 and
  // the other 0, whatever the two colours are (as pens pick between two entries).
  if (dst_kind_ == SurfaceKind::kMonoDevice && dst_.bit_count == 1 && src_.bit_count == 1 &&
      src_kind_ == SurfaceKind::kDib) {
    return pixel == NearestColorIndex(src_.colors, 2, colors_.src_bk & 0x00FFFFFFu) ? 1u : 0u;
  }
  return ColorToDestination(SourceColor(pixel));
}

uint32_t PixelConverter::ColorToDestination(COLORREF color) const {
  // Into a mono device bitmap: the source DC's background colour gives 1, everything else 0
  // (1-bpp DIBs instead take the nearest of their two colours).
  if (dst_kind_ == SurfaceKind::kMonoDevice && dst_.bit_count == 1) {
    return color == (colors_.src_bk & 0x00FFFFFFu) ? 1u : 0u;
  }
  if (quantize_) color = (color & 0x00F8F8F8u) | 0x00040404u;
  return nearest_(color);
}

uint32_t PixelConverter::Convert(uint32_t pixel) {
  switch (mode_) {
    case Mode::kIdentity: return pixel;
    case Mode::kTable: {
      const uint32_t i = pixel & 0xFFu;
      if (!table_filled_[i]) {
        table_[i] = Slow(i);
        table_filled_[i] = true;
      }
      return table_[i];
    }
    case Mode::kCached: {
      const uint32_t slot = (pixel ^ (pixel >> 11) ^ (pixel >> 19)) & (kCacheSize - 1);
      if (cache_valid_[slot] && cache_key_[slot] == pixel) return cache_value_[slot];
      const uint32_t v = Slow(pixel);
      cache_valid_[slot] = true;
      cache_key_[slot] = pixel;
      cache_value_[slot] = v;
      return v;
    }
  }
  return pixel;
}

// ---- pattern -------------------------------------------------------------------------------------

bool PatternAt(const BrushFill* brush, int32_t x, int32_t y, uint32_t* p) {
  if (brush == nullptr || brush->kind == BrushFill::Kind::kNull) return false;
  if (brush->kind == BrushFill::Kind::kSolid) {
    *p = brush->solid;
    return true;
  }
  if (brush->pattern == nullptr || brush->pattern_width <= 0 || brush->pattern_height <= 0) return false;
  const int64_t w = brush->pattern_width, h = brush->pattern_height;
  int64_t px = (static_cast<int64_t>(x) - brush->origin_x) % w;
  int64_t py = (static_cast<int64_t>(y) - brush->origin_y) % h;
  if (px < 0) px += w;
  if (py < 0) py += h;
  const size_t index = static_cast<size_t>(py * w + px);
  if (brush->opaque != nullptr && brush->opaque[index] == 0) return false;
  *p = brush->pattern[index];
  return true;
}

// ---- clip walking --------------------------------------------------------------------------------

RECT VisibleBounds(const BlitTarget& dst) {
  RECT v{0, 0, dst.surface->width, dst.surface->height};
  if (dst.clip != nullptr) {
    RECT box{0, 0, 0, 0};
    bool any = false;
    for (size_t i = 0; i < dst.clip->count; ++i) {
      const RECT& r = dst.clip->rects[i];
      if (r.left >= r.right || r.top >= r.bottom) continue;
      if (!any) {
        box = r;
        any = true;
      } else {
        box.left = std::min(box.left, r.left);
        box.top = std::min(box.top, r.top);
        box.right = std::max(box.right, r.right);
        box.bottom = std::max(box.bottom, r.bottom);
      }
    }
    if (!any) return RECT{0, 0, 0, 0};
    v.left = std::max(v.left, box.left);
    v.top = std::max(v.top, box.top);
    v.right = std::min(v.right, box.right);
    v.bottom = std::min(v.bottom, box.bottom);
  }
  if (v.right < v.left) v.right = v.left;
  if (v.bottom < v.top) v.bottom = v.top;
  return v;
}

bool SurfaceOk(const DibSurface* s) {
  if (s == nullptr || s->top_row == nullptr || s->width < 0 || s->height < 0) return false;
  switch (s->bit_count) {
    case 1: case 4: case 8: case 16: case 24: case 32: return true;
    default: return false;
  }
}

void WriteSpan(const DibSurface& d, int32_t y, int32_t x0, int32_t x1, uint8_t rop,
               const BrushFill* brush, bool uses_pattern, const uint32_t* src_line,
               const uint8_t* valid, int32_t line_x0, const BrushFill* shifted) {
  uint8_t* row = d.top_row + static_cast<ptrdiff_t>(y) * d.row_step;
  const uint32_t mask = PixelMaskFor(d.bit_count);
  const bool uses_dst = Rop3UsesDestination(rop);
  const PatternPhase phase = (uses_pattern && src_line != nullptr && shifted != nullptr && shifted != brush)
                                 ? Rop3Phase(rop)
                                 : PatternPhase::kAligned;
  if (x0 >= x1) return;
  // Codes whose result is one value for the whole span (no source, no destination, a solid brush or
  // none read) are row fills; a plain source copy is a row of stores.
  if (src_line == nullptr && !uses_dst &&
      (!uses_pattern || (brush != nullptr && brush->kind == BrushFill::Kind::kSolid))) {
    const uint32_t p = uses_pattern ? brush->solid : 0;
    FillRow(row, d.bit_count, x0, x1, Rop3(rop, p, 0, 0) & mask);
    return;
  }
  if (src_line != nullptr && rop == 0xCC) {
    const uint32_t* from = src_line + (x0 - line_x0);
    const uint8_t* ok = valid != nullptr ? valid + (x0 - line_x0) : nullptr;
    const int32_t n = x1 - x0;
    if (d.bit_count == 8) {
      for (int32_t i = 0; i < n; ++i) if (ok == nullptr || ok[i]) row[x0 + i] = static_cast<uint8_t>(from[i]);
      return;
    }
    for (int32_t i = 0; i < n; ++i) {
      if (ok == nullptr || ok[i]) WriteRowPixel(row, d.bit_count, x0 + i, from[i] & mask);
    }
    return;
  }
  for (int32_t x = x0; x < x1; ++x) {
    uint32_t s = 0;
    if (src_line != nullptr) {
      const size_t at = static_cast<size_t>(x - line_x0);
      if (valid != nullptr && !valid[at]) continue;
      s = src_line[at];
    }
    uint32_t p = 0, q = 0;
    if (uses_pattern) {
      if (phase != PatternPhase::kShifted && !PatternAt(brush, x, y, &p)) continue;
      if (phase != PatternPhase::kAligned && !PatternAt(shifted, x, y, &q)) continue;
    }
    const uint32_t dv = uses_dst ? ReadRowPixel(row, d.bit_count, x) : 0;
    uint32_t v = 0;
    switch (phase) {
      case PatternPhase::kAligned: v = Rop3(rop, p, s, dv); break;
      case PatternPhase::kShifted: v = Rop3(rop, q, s, dv); break;
      case PatternPhase::kBoth: v = Rop3TwoPhase(rop, p, q, s, dv); break;
    }
    WriteRowPixel(row, d.bit_count, x, v & mask);
  }
}

const BrushFill* ShiftedBrush(const BrushFill* brush, int32_t left, int32_t top, BrushFill* storage) {
  if (brush == nullptr || brush->kind != BrushFill::Kind::kPattern) return brush;
  *storage = *brush;
  // Wrapping is harmless: only the origin modulo the pattern size matters.
  storage->origin_x = static_cast<int32_t>(static_cast<uint32_t>(brush->origin_x) + 2u * static_cast<uint32_t>(left));
  storage->origin_y = static_cast<int32_t>(static_cast<uint32_t>(brush->origin_y) + 2u * static_cast<uint32_t>(top));
  return storage;
}


// ---- PatBlt --------------------------------------------------------------------------------------

BlitFail PatBlit(const BlitTarget& dst, BlitRect rect, const BrushFill* brush, uint32_t rop) {
  if (!SurfaceOk(dst.surface)) return BlitFail::kBadArgument;
  const uint8_t index = Rop3Index(rop);
  if (Rop3UsesSource(index)) return BlitFail::kNeedsSource;
  if (!ExtentOk(rect.width) || !ExtentOk(rect.height)) return BlitFail::kNone;
  const bool uses_pattern = Rop3UsesPattern(index);
  // Without a brush to paint, pattern operations paint nothing.
  if (uses_pattern && (brush == nullptr || brush->kind == BrushFill::Kind::kNull)) return BlitFail::kNone;
  const RECT vis = VisibleBounds(dst);
  int64_t xlo = 0, xhi = 0, ylo = 0, yhi = 0;
  CoveredRange(rect.x, rect.width, &xlo, &xhi);
  CoveredRange(rect.y, rect.height, &ylo, &yhi);
  const int32_t x0 = static_cast<int32_t>(std::max<int64_t>(xlo, vis.left));
  const int32_t x1 = static_cast<int32_t>(std::min<int64_t>(xhi, vis.right));
  const int32_t y0 = static_cast<int32_t>(std::max<int64_t>(ylo, vis.top));
  const int32_t y1 = static_cast<int32_t>(std::min<int64_t>(yhi, vis.bottom));
  for (int32_t y = y0; y < y1; ++y) {
    ForEachSpan(dst, y, x0, x1, [&](int32_t a, int32_t b) {
      WriteSpan(*dst.surface, y, a, b, index, brush, uses_pattern, nullptr, nullptr, 0);
    });
  }
  return BlitFail::kNone;
}

// ---- StretchBlt ----------------------------------------------------------------------------------

namespace {

// A private copy of the source rows a blit reads when source and destination share memory, so the
// blit reads the picture as it was before it started writing.
struct SourceSnapshot {
  std::unique_ptr<uint8_t[]> bytes;
  DibSurface surface{};
  int32_t y_offset = 0;  // snapshot row = source row - y_offset
};

bool MemoryOverlaps(const DibSurface& a, const DibSurface& b) {
  auto range = [](const DibSurface& s, const uint8_t** lo, const uint8_t** hi) {
    const ptrdiff_t last = static_cast<ptrdiff_t>(s.height > 0 ? s.height - 1 : 0) * s.row_step;
    const uint8_t* first = s.top_row;
    const uint8_t* end = s.top_row + last;
    *lo = std::min(first, end);
    *hi = std::max(first, end) + DibRowBytes(s.width, s.bit_count);
  };
  const uint8_t *alo, *ahi, *blo, *bhi;
  range(a, &alo, &ahi);
  range(b, &blo, &bhi);
  return alo < bhi && blo < ahi;
}

bool TakeSnapshot(const DibSurface& src, int32_t row_lo, int32_t row_hi, SourceSnapshot* out) {
  const size_t row_bytes = DibRowBytes(src.width, src.bit_count);
  const size_t rows = static_cast<size_t>(row_hi - row_lo);
  if (row_bytes == 0 || rows == 0) return false;
  out->bytes.reset(new (std::nothrow) uint8_t[row_bytes * rows]);
  if (!out->bytes) return false;
  for (size_t r = 0; r < rows; ++r) {
    std::memcpy(out->bytes.get() + r * row_bytes,
                src.top_row + static_cast<ptrdiff_t>(row_lo + static_cast<int32_t>(r)) * src.row_step,
                row_bytes);
  }
  out->surface = src;
  out->surface.top_row = out->bytes.get();
  out->surface.row_step = static_cast<ptrdiff_t>(row_bytes);
  out->surface.height = static_cast<int32_t>(rows);
  out->y_offset = row_lo;
  return true;
}

}  // namespace

BlitFail StretchBlit(const BlitTarget& dst, BlitRect dst_rect, const BlitSource& src, BlitRect src_rect,
                     const BrushFill* brush, uint32_t rop, StretchMode mode, const BlitColors& colors) {
  const uint8_t index = Rop3Index(rop);
  if (!Rop3UsesSource(index)) return PatBlit(dst, dst_rect, brush, rop);
  if (!SurfaceOk(dst.surface)) return BlitFail::kBadArgument;
  if (!SurfaceOk(src.surface)) return BlitFail::kNeedsSource;
  if (!ExtentOk(dst_rect.width) || !ExtentOk(dst_rect.height) || !ExtentOk(src_rect.width) ||
      !ExtentOk(src_rect.height)) {
    return BlitFail::kNone;
  }
  const bool uses_pattern = Rop3UsesPattern(index);
  if (uses_pattern && (brush == nullptr || brush->kind == BrushFill::Kind::kNull)) return BlitFail::kNone;

  // HALFTONE takes its own path for anything but a plain copy: a mirror at equal size goes through
  // colours too (losing bits the masks do not cover).
  const bool plain = dst_rect.width == src_rect.width && dst_rect.height == src_rect.height;
  if (!plain && mode == StretchMode::kHalftone) {
    return HalftoneBlit(dst, dst_rect, src, src_rect, brush, index, colors);
  }

  const RECT vis = VisibleBounds(dst);
  AxisMap xmap, ymap;
  if (!xmap.Build(src_rect.x, src_rect.width, src.surface->width, dst_rect.x, dst_rect.width, vis.left,
                  vis.right, src.packed) ||
      !ymap.Build(src_rect.y, src_rect.height, src.surface->height, dst_rect.y, dst_rect.height, vis.top,
                  vis.bottom, src.packed)) {
    return BlitFail::kNoMemory;
  }
  if (xmap.empty() || ymap.empty()) return BlitFail::kNone;

  const DibSurface* source = src.surface;
  int32_t y_offset = 0;
  SourceSnapshot snapshot;
  if (MemoryOverlaps(*src.surface, *dst.surface)) {
    int32_t rlo = 0, rhi = 0;
    if (!ymap.SourceBounds(&rlo, &rhi)) return BlitFail::kNone;
    if (!TakeSnapshot(*src.surface, rlo, rhi, &snapshot)) return BlitFail::kNoMemory;
    source = &snapshot.surface;
    y_offset = snapshot.y_offset;
  }

  PixelConverter convert(*source, src.kind, *dst.surface, dst.kind, colors);

  // A plain same-format copy of whole bytes is a row move; everything else goes pixel by pixel.
  if (index == Rop3Index(0x00CC0020u) && convert.identity() && src.coverage == nullptr &&
      dst_rect.width == src_rect.width && dst_rect.height == src_rect.height && dst_rect.width > 0 &&
      dst_rect.height > 0 && dst.surface->bit_count >= 8) {
    const size_t bpp = dst.surface->bit_count / 8u;
    const int64_t shift_x = static_cast<int64_t>(src_rect.x) - dst_rect.x;
    const int32_t x_lo = static_cast<int32_t>(std::max<int64_t>(xmap.lo(), -shift_x));
    const int32_t x_hi = static_cast<int32_t>(std::min<int64_t>(xmap.hi(), source->width - shift_x));
    for (int32_t y = ymap.lo(); y < ymap.hi(); ++y) {
      const AxisEntry& ye = ymap.at(y);
      if (ye.first == kNoSource) continue;
      const uint8_t* srow = source->top_row + static_cast<ptrdiff_t>(ye.first - y_offset) * source->row_step;
      uint8_t* drow = dst.surface->top_row + static_cast<ptrdiff_t>(y) * dst.surface->row_step;
      ForEachSpan(dst, y, x_lo, x_hi, [&](int32_t a, int32_t b) {
        std::memmove(drow + static_cast<size_t>(a) * bpp, srow + static_cast<size_t>(a + shift_x) * bpp,
                     static_cast<size_t>(b - a) * bpp);
      });
    }
    return BlitFail::kNone;
  }

  const size_t line_len = static_cast<size_t>(xmap.hi() - xmap.lo());
  std::unique_ptr<uint32_t[]> line(new (std::nothrow) uint32_t[line_len]);
  std::unique_ptr<uint8_t[]> valid(new (std::nothrow) uint8_t[line_len]);
  if (!line || !valid) return BlitFail::kNoMemory;

  // Shrinking combines the group in destination pixel values: AND keeps black on white, OR white on
  // black; COLORONCOLOR (and HALFTONE at equal size) keeps the last column but the first row of
  // each group in walk order.
  const bool combine_and = mode == StretchMode::kBlackOnWhite;
  const bool combine_or = mode == StretchMode::kWhiteOnBlack;
  const bool combine = combine_and || combine_or;

  // The shifted pattern phase counts from the top of the rows drawn (every clip counts). Across, an
  // unstretched blit counts from the destination's left less the source's (no clip moves it; a
  // source starting left of the bitmap gives the left of the columns drawn, as it should), a
  // stretched one from the left of the columns drawn.
  BrushFill shifted_storage{};
  const BrushFill* shifted = brush;
  if (uses_pattern) {
    int32_t left = xmap.lo(), top = ymap.lo();
    while (left < xmap.hi() && xmap.at(left).first == kNoSource) ++left;
    while (top < ymap.hi() && ymap.at(top).first == kNoSource) ++top;
    if (plain) {
      int64_t dlo = 0, dhi = 0, slo = 0, shi = 0;
      CoveredRange(dst_rect.x, dst_rect.width, &dlo, &dhi);
      CoveredRange(src_rect.x, src_rect.width, &slo, &shi);
      left = static_cast<int32_t>(dlo - slo);
    }
    shifted = ShiftedBrush(brush, left, top, &shifted_storage);
  }

  int32_t cached_first = kNoSource, cached_last = kNoSource;
  bool cached = false;
  const int32_t xlo = xmap.lo();
  for (int32_t y = ymap.lo(); y < ymap.hi(); ++y) {
    const AxisEntry& ye = ymap.at(y);
    if (ye.first == kNoSource) continue;
    if (!cached || ye.first != cached_first || ye.last != cached_last) {
      const int32_t ystep = ymap.step();
      const int32_t r_begin = ye.first;
      const int32_t r_end = combine ? ye.last : ye.first;
      if (!combine) {
        // One source pixel per destination pixel: the last column of its group, on the group's first row.
        const uint8_t* srow = source->top_row + static_cast<ptrdiff_t>(r_begin - y_offset) * source->row_step;
        const uint8_t* crow =
            src.coverage != nullptr ? src.coverage + static_cast<ptrdiff_t>(r_begin) * src.coverage_step : nullptr;
        const uint16_t bits = source->bit_count;
        for (size_t i = 0; i < line_len; ++i) {
          const AxisEntry& xe = xmap.at(xlo + static_cast<int32_t>(i));
          const bool ok = xe.first != kNoSource && (crow == nullptr || crow[xe.last] != 0);
          valid[i] = ok ? 1 : 0;
          if (ok) line[i] = convert.Convert(ReadRowPixel(srow, bits, xe.last));
        }
        cached = true;
        cached_first = ye.first;
        cached_last = ye.last;
      }
      for (size_t i = 0; i < line_len && combine; ++i) {
        const AxisEntry& xe = xmap.at(xlo + static_cast<int32_t>(i));
        valid[i] = 0;
        if (xe.first == kNoSource) continue;
        const int32_t xstep = xmap.step();
        const int32_t c_begin = combine ? xe.first : xe.last;
        uint32_t acc = combine_and ? ~0u : 0u;
        bool any = false;
        for (int32_t r = r_begin;; r += ystep) {
          const uint8_t* srow = source->top_row + static_cast<ptrdiff_t>(r - y_offset) * source->row_step;
          const uint8_t* crow = src.coverage != nullptr
                                    ? src.coverage + static_cast<ptrdiff_t>(r) * src.coverage_step
                                    : nullptr;
          for (int32_t c = c_begin;; c += xstep) {
            if (crow == nullptr || crow[c] != 0) {
              const uint32_t v = convert.Convert(ReadRowPixel(srow, source->bit_count, c));
              if (combine_and) acc &= v;
              else if (combine_or) acc |= v;
              else acc = v;
              any = true;
            }
            if (c == xe.last) break;
          }
          if (r == r_end) break;
        }
        if (!any) continue;
        line[i] = acc;
        valid[i] = 1;
      }
      cached = true;
      cached_first = ye.first;
      cached_last = ye.last;
    }
    ForEachSpan(dst, y, xmap.lo(), xmap.hi(), [&](int32_t a, int32_t b) {
      WriteSpan(*dst.surface, y, a, b, index, brush, uses_pattern, line.get(), valid.get(), xlo, shifted);
    });
  }
  return BlitFail::kNone;
}

// ---- format conversion ---------------------------------------------------------------------------

BlitFail ConvertPixels(const DibSurface& dst, SurfaceKind dst_kind, int32_t dx, int32_t dy,
                       const DibSurface& src, SurfaceKind src_kind, int32_t sx, int32_t sy,
                       int32_t width, int32_t height, const BlitColors& colors) {
  if (!SurfaceOk(&dst) || !SurfaceOk(&src)) return BlitFail::kBadArgument;
  if (width <= 0 || height <= 0) return BlitFail::kNone;
  BlitTarget target{&dst, dst_kind, nullptr};
  BlitSource source{&src, src_kind, nullptr, 0};
  return StretchBlit(target, BlitRect{dx, dy, width, height}, source, BlitRect{sx, sy, width, height},
                     nullptr, 0x00CC0020u, StretchMode::kColorOnColor, colors);
}

}  // namespace qel::gdi
