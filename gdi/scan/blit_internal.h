// Pieces the blit files share: the per-axis source mapping, the source-to-destination pixel
// converter and pattern sampling. Internal to gdi/scan; nothing here is part of the contract.
#pragma once

#include <cstdint>
#include <memory>

#include "blit.h"

namespace qel::gdi {

inline constexpr int32_t kNoSource = INT32_MIN;

// The source coordinates feeding one destination coordinate, in walk order; first == kNoSource
// when none of them lies inside the source bitmap.
struct AxisEntry {
  int32_t first, last;
};

// One axis of a stretch: for every visible destination coordinate, its group of source coordinates.
class AxisMap {
 public:
  // (sx, sw) and (dx, dw) as BlitRect gives them; vis_lo..vis_hi the visible destination range.
  // False only when the table cannot be allocated.
  bool Build(int32_t sx, int32_t sw, int32_t src_extent, int32_t dx, int32_t dw, int32_t vis_lo,
             int32_t vis_hi, bool keep_last_on_single = false);
  bool empty() const { return hi_ <= lo_; }
  int32_t lo() const { return lo_; }
  int32_t hi() const { return hi_; }
  int32_t step() const { return step_; }
  const AxisEntry& at(int32_t d) const { return entries_[static_cast<size_t>(d - lo_)]; }
  // The source range [lo, hi) any entry reads; false when no entry has a source.
  bool SourceBounds(int32_t* lo, int32_t* hi) const;

 private:
  int32_t lo_ = 0, hi_ = 0, step_ = 1;
  std::unique_ptr<AxisEntry[]> entries_;
};

// Source pixel value -> destination pixel value, with the platform's rules between depths.
class PixelConverter {
 public:
  PixelConverter(const DibSurface& src, SurfaceKind src_kind, const DibSurface& dst, SurfaceKind dst_kind,
                 const BlitColors& colors);
  uint32_t Convert(uint32_t pixel);
  bool identity() const { return mode_ == Mode::kIdentity; }
  // The colour a source pixel shows (a mono device bitmap's through the text/background colours).
  COLORREF SourceColor(uint32_t pixel) const;
  // Where a colour lands in the destination (a mono device bitmap's through the source background).
  uint32_t ColorToDestination(COLORREF color) const;

 private:
  enum class Mode : uint8_t { kIdentity, kTable, kCached };
  static constexpr uint32_t kCacheSize = 1024;
  uint32_t Slow(uint32_t pixel) const;

  const DibSurface& src_;
  const DibSurface& dst_;
  SurfaceKind src_kind_, dst_kind_;
  BlitColors colors_;
  Mode mode_ = Mode::kIdentity;
  bool quantize_ = false;
  uint32_t table_[256] = {};
  bool table_filled_[256] = {};
  mutable ColorToPixelMemo nearest_;
  uint32_t cache_key_[kCacheSize] = {};
  uint32_t cache_value_[kCacheSize] = {};
  bool cache_valid_[kCacheSize] = {};
};

// The brush pixel at device (x, y); false where the brush paints nothing (null brush, hatch gap).
bool PatternAt(const BrushFill* brush, int32_t x, int32_t y, uint32_t* p);

// The rows and columns any drawing may touch: the surface, narrowed to the clip's bounding box.
RECT VisibleBounds(const BlitTarget& dst);
bool SurfaceOk(const DibSurface* s);

// Calls fn(x0, x1) for every visible span of row y inside [xlo, xhi).
template <class Fn>
void ForEachSpan(const BlitTarget& dst, int32_t y, int32_t xlo, int32_t xhi, Fn&& fn) {
  if (dst.clip == nullptr) {
    if (xlo < xhi) fn(xlo, xhi);
    return;
  }
  // Bands are sorted and their bottoms never decrease, so the rectangles ending at or above y are a
  // prefix: skip it by bisection rather than walking every rectangle above the row.
  size_t lo = 0, hi = dst.clip->count;
  while (lo < hi) {
    const size_t mid = lo + (hi - lo) / 2;
    if (dst.clip->rects[mid].bottom <= y) lo = mid + 1; else hi = mid;
  }
  for (size_t i = lo; i < dst.clip->count; ++i) {
    const RECT& r = dst.clip->rects[i];
    if (r.top > y) break;  // bands are sorted by top
    if (y >= r.bottom) continue;
    const int32_t a = r.left > xlo ? r.left : xlo;
    const int32_t b = r.right < xhi ? r.right : xhi;
    if (a < b) fn(a, b);
  }
}

// Writes one destination span: pattern, converted source (src_line indexed from line_x0; valid
// marks pixels that have a source; both may be null) and destination through the ROP. shifted is
// the brush as codes that read pattern and source see it (Rop3Phase); null means brush.
void WriteSpan(const DibSurface& d, int32_t y, int32_t x0, int32_t x1, uint8_t rop,
               const BrushFill* brush, bool uses_pattern, const uint32_t* src_line,
               const uint8_t* valid, int32_t line_x0, const BrushFill* shifted = nullptr);

// The brush a pattern-and-source code reads in its shifted phase, for a blit whose drawn area
// starts at (left, top): the origin moves by twice that corner. Solid and null brushes are returned
// as they are (their phase changes nothing).
const BrushFill* ShiftedBrush(const BrushFill* brush, int32_t left, int32_t top, BrushFill* storage);

// The HALFTONE stretch (bilinear, with its own clipping rules); rop_index uses the source.
BlitFail HalftoneBlit(const BlitTarget& dst, BlitRect dst_rect, const BlitSource& src, BlitRect src_rect,
                      const BrushFill* brush, uint8_t rop_index, const BlitColors& colors);

}  // namespace qel::gdi
