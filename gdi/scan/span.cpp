// Span and pixel writers for 1, 4, 8, 16, 24 and 32 bpp, with clip lookup by band. The only code in the
// raster room that writes pixel memory; it never trusts a coordinate it has not cut to the surface.
#include "span.h"

#include <algorithm>
#include <cstring>

#include "dib_format.h"

namespace qel::gdi {
namespace {

// Disjoint inputs give right < left or bottom < top rather than a normalised empty rectangle, so
// callers need a test that accepts inverted edges.
RECT Intersect(const RECT& a, const RECT& b) {
  RECT r;
  r.left = std::max(a.left, b.left);
  r.top = std::max(a.top, b.top);
  r.right = std::min(a.right, b.right);
  r.bottom = std::min(a.bottom, b.bottom);
  return r;
}

bool IsEmpty(const RECT& r) { return r.left >= r.right || r.top >= r.bottom; }

// Floor modulo for pattern lookup: device coordinates left of the brush origin wrap like the rest.
int32_t WrapIndex(int64_t v, int32_t period) {
  // C++ division truncates toward zero, so the remainder takes the sign of v: -3 with period 8
  // gives -3, and adding the period makes it 5. The period must be positive.
  int64_t m = v % period;
  if (m < 0) m += period;
  return static_cast<int32_t>(m);
}

// 8 bpp counts as packed here because one pixel per byte fits the same whole-byte path; its
// lead-in and tail loops then never run.
bool IsPackedDepth(uint16_t bits) { return bits == 1 || bits == 4 || bits == 8; }

// A per-pixel op widened to a whole byte, for sub-byte depths: the same value in every slot.
uint8_t ReplicateToByte(uint32_t v, uint16_t bits) {
  uint32_t b = v & PixelMaskFor(bits);
  // Each pass doubles the filled width: the 4-bit value 0xA becomes 0xAA in one step, and the
  // 1-bit value 1 grows through 0x03 and 0x0F to 0xFF. At 8 bits the loop does not run.
  for (uint16_t n = bits; n < 8; n *= 2) b |= b << n;
  return static_cast<uint8_t>(b);
}

}  // namespace

// Only the pointer to the rectangles is kept, so the caller's array must outlive this object. The
// bounding box may cover gaps between rectangles, which is why spans still have to be cut to each
// rectangle after passing it.
ClipBands::ClipBands(const DibSurface& surface, const ClipRects& clip) : clip_(clip) {
  surface_ = RECT{0, 0, std::max(surface.width, 0), std::max(surface.height, 0)};
  if (clip_.rects == nullptr) clip_.count = 0;
  bounds_ = RECT{0, 0, 0, 0};
  bool any = false;
  for (size_t i = 0; i < clip_.count; ++i) {
    const RECT r = Intersect(clip_.rects[i], surface_);
    if (IsEmpty(r)) continue;
    // The first visible rectangle replaces the zero box; merging with it would stretch the bounds
    // to the origin.
    if (!any) {
      bounds_ = r;
      any = true;
    } else {
      bounds_.left = std::min(bounds_.left, r.left);
      bounds_.top = std::min(bounds_.top, r.top);
      bounds_.right = std::max(bounds_.right, r.right);
      bounds_.bottom = std::max(bounds_.bottom, r.bottom);
    }
  }
}

size_t ClipBands::FirstBelow(int32_t y) const {
  // Bottoms never decrease in band order, so the first bottom > y splits the list.
  size_t lo = 0, hi = clip_.count;
  while (lo < hi) {
    const size_t mid = lo + (hi - lo) / 2;
    // Bottom is exclusive, so a rectangle ending at y does not cover row y: bottoms 10, 10, 20
    // with y = 10 give index 2. If no bottom exceeds y the result is the count, and the caller's
    // loop does not start.
    if (clip_.rects[mid].bottom <= y) lo = mid + 1; else hi = mid;
  }
  return lo;
}

RECT ClipBands::Rect(size_t i) const { return Intersect(clip_.rects[i], surface_); }

// Below 8 bpp the run splits into single pixels up to a byte boundary, whole bytes, and leftover
// pixels. At 1 bpp, [5, 30) writes pixels 5 to 7 singly, sets two bytes for 8 to 23, then writes
// 24 to 29 singly, so neighbours sharing an edge byte keep their bits.
void FillRow(uint8_t* row, uint16_t bits, int32_t x0, int32_t x1, uint32_t pixel) {
  if (x0 >= x1) return;
  if (bits < 8) {
    const int32_t per_byte = 8 / bits;
    int32_t x = x0;
    for (; x < x1 && (x % per_byte) != 0; ++x) WriteRowPixel(row, bits, x, pixel);
    const int32_t body_end = x + ((x1 - x) / per_byte) * per_byte;
    if (body_end > x) {
      std::memset(row + x / per_byte, ReplicateToByte(pixel, bits), static_cast<size_t>((body_end - x) / per_byte));
      x = body_end;
    }
    for (; x < x1; ++x) WriteRowPixel(row, bits, x, pixel);
    return;
  }
  if (bits == 8) {
    std::memset(row + x0, static_cast<int>(pixel & 0xFFu), static_cast<size_t>(x1 - x0));
    return;
  }
  // One pixel, then the filled part copied onto what follows it, doubling each time.
  const size_t bytes = bits / 8u;
  uint8_t* p = row + static_cast<size_t>(x0) * bytes;
  const size_t total = static_cast<size_t>(x1 - x0) * bytes;
  // The pointer already stands at x0, hence pixel index 0.
  WriteRowPixel(p, bits, 0, pixel);
  size_t done = bytes;
  while (done < total) {
    // Copying at most what is already filled keeps source and target from overlapping, as memcpy
    // requires. Five 24-bpp pixels fill 3, 6, 12, then 15 bytes; each copy starts on a pixel
    // boundary, so the byte order within pixels holds.
    const size_t n = std::min(done, total - done);
    std::memcpy(p + done, p, n);
    done += n;
  }
}

// Requires x0 <= x1: the direct-colour path turns the difference into an unsigned count, which a
// reversed run would make huge.
void PaintSolidRun(const DibSurface& s, uint8_t* row, int32_t x0, int32_t x1, Rop2Op op) {
  const uint16_t bits = s.bit_count;
  if (IsPackedDepth(bits)) {
    const int32_t per_byte = 8 / bits;
    int32_t x = x0;
    for (; x < x1 && (x % per_byte) != 0; ++x) WriteRowPixel(row, bits, x, op.Apply(ReadRowPixel(row, bits, x)));
    const int32_t body_end = x + ((x1 - x) / per_byte) * per_byte;
    if (body_end > x) {
      uint8_t* p = row + x / per_byte;
      const size_t n = static_cast<size_t>((body_end - x) / per_byte);
      const uint8_t and8 = ReplicateToByte(op.and_mask, bits);
      const uint8_t xor8 = ReplicateToByte(op.xor_mask, bits);
      // With no destination bits kept, the bytes can be set without reading them.
      if (and8 == 0) {
        std::memset(p, xor8, n);
      } else {
        for (size_t i = 0; i < n; ++i) p[i] = static_cast<uint8_t>((p[i] & and8) ^ xor8);
      }
      x = body_end;
    }
    for (; x < x1; ++x) WriteRowPixel(row, bits, x, op.Apply(ReadRowPixel(row, bits, x)));
    return;
  }
  const uint32_t mask = PixelMaskFor(bits);
  if (op.IsStore()) {
    FillRow(row, bits, x0, x1, op.xor_mask & mask);
    return;
  }
  // The op is bitwise, so the row's bytes can take it byte by byte, each with its own slot's masks.
  const size_t bytes = bits / 8u;
  uint8_t and_bytes[4], xor_bytes[4];
  for (size_t i = 0; i < bytes; ++i) {
    // Byte i of a pixel holds bits 8i to 8i + 7, lowest first; at 24 bpp only three bytes are
    // used, so the masks' top byte is never applied.
    and_bytes[i] = static_cast<uint8_t>((op.and_mask & op.pixel_mask) >> (8 * i));
    xor_bytes[i] = static_cast<uint8_t>((op.xor_mask & op.pixel_mask) >> (8 * i));
  }
  uint8_t* p = row + static_cast<size_t>(x0) * bytes;
  const size_t n = static_cast<size_t>(x1 - x0);
  for (size_t k = 0; k < n; ++k, p += bytes) {
    for (size_t i = 0; i < bytes; ++i) p[i] = static_cast<uint8_t>((p[i] & and_bytes[i]) ^ xor_bytes[i]);
  }
}

// The surface and clip are held by reference and the brush's pattern and opaque arrays by pointer,
// so all must outlive the painter. Each early return leaves active_ false, which turns Span into a
// no-op.
SpanPainter::SpanPainter(const DibSurface& surface, const ClipBands& clip, const BrushFill& brush,
                         int rop2)
    : surface_(surface), clip_(clip), brush_(brush), rop2_(rop2) {
  pixel_mask_ = PixelMaskFor(surface.bit_count);
  if (!IsValidRop2(rop2) || clip.empty()) return;
  switch (brush.kind) {
    case BrushFill::Kind::kNull: return;
    case BrushFill::Kind::kSolid:
      solid_op_ = MakeRop2(rop2, brush.solid, pixel_mask_);
      // A solid pen can make other codes do nothing too: R2_XORPEN with pixel 0 keeps every
      // destination bit. A pattern has no single pen value, so only R2_NOP is ruled out for it.
      if (solid_op_.IsNop()) return;
      break;
    case BrushFill::Kind::kPattern:
      if (brush.pattern == nullptr || brush.pattern_width <= 0 || brush.pattern_height <= 0) return;
      if (rop2 == R2_NOP) return;
      break;
  }
  active_ = true;
}

void SpanPainter::Span(int32_t y, int32_t x0, int32_t x1) {
  if (!active_) return;
  const RECT& b = clip_.bounds();
  // Passing this test also puts y inside the surface, which Run relies on when it computes the row
  // address.
  if (y < b.top || y >= b.bottom) return;
  x0 = std::max<int32_t>(x0, b.left);
  x1 = std::min<int32_t>(x1, b.right);
  if (x0 >= x1) return;
  for (size_t i = clip_.FirstBelow(y); i < clip_.count(); ++i) {
    const RECT r = clip_.Rect(i);
    // Band order means later rectangles start no higher, so none of them can reach row y.
    if (r.top > y) break;
    if (r.top == r.bottom) continue;
    if (r.right <= x0) continue;
    // Within a band rectangles run left to right, and later bands lie below y, so nothing further
    // can meet the span.
    if (r.left >= x1) break;
    Run(y, std::max<int32_t>(x0, r.left), std::min<int32_t>(x1, r.right));
  }
}

void SpanPainter::Run(int32_t y, int32_t x0, int32_t x1) {
  uint8_t* row = surface_.top_row + static_cast<ptrdiff_t>(y) * surface_.row_step;
  if (brush_.kind == BrushFill::Kind::kSolid) {
    PaintSolidRun(surface_, row, x0, x1, solid_op_);
    return;
  }
  const int32_t pw = brush_.pattern_width;
  // The subtraction is done in 64 bits because a far-off brush origin could overflow 32.
  const int32_t py = WrapIndex(static_cast<int64_t>(y) - brush_.origin_y, brush_.pattern_height);
  const size_t row_base = static_cast<size_t>(py) * static_cast<size_t>(pw);
  const uint32_t* pattern_row = brush_.pattern + row_base;
  const uint8_t* opaque_row = brush_.opaque ? brush_.opaque + row_base : nullptr;
  int32_t px = WrapIndex(static_cast<int64_t>(x0) - brush_.origin_x, pw);
  const uint16_t bits = surface_.bit_count;
  for (int32_t x = x0; x < x1; ++x) {
    if (opaque_row == nullptr || opaque_row[px] != 0) {
      // The pen value changes from pixel to pixel, so the masks are rebuilt for each one.
      const Rop2Op op = MakeRop2(rop2_, pattern_row[px], pixel_mask_);
      WriteRowPixel(row, bits, x, op.Apply(ReadRowPixel(row, bits, x)));
    }
    // The pattern column advances over unpainted gaps as well, keeping it in step with x.
    if (++px == pw) px = 0;
  }
}

// Unlike SpanPainter this does not check rop2, so it must already be 1 to 16. An ink that is not a
// usable pattern leaves ink_ null, and Plot then falls back to pen_pixel.
PixelPainter::PixelPainter(const DibSurface& surface, uint32_t pen_pixel, uint32_t bk_pixel, int rop2,
                           const BrushFill* ink)
    : surface_(surface), rop2_(rop2) {
  pixel_mask_ = PixelMaskFor(surface.bit_count);
  pen_op_ = MakeRop2(rop2, pen_pixel, pixel_mask_);
  bk_op_ = MakeRop2(rop2, bk_pixel, pixel_mask_);
  if (ink != nullptr && ink->kind == BrushFill::Kind::kPattern && ink->pattern != nullptr && ink->pattern_width > 0 &&
      ink->pattern_height > 0) {
    ink_ = ink;
  }
}

void PixelPainter::WriteInk(uint8_t* row, int32_t x, int32_t y) const {
  const BrushFill& b = *ink_;
  // Row times width plus column, both wrapped: in an 8x8 pattern with origin (0, 0), x = -1 and y
  // = 9 give 1 * 8 + 7 = 15.
  const size_t at = static_cast<size_t>(WrapIndex(static_cast<int64_t>(y) - b.origin_y, b.pattern_height)) *
                        static_cast<size_t>(b.pattern_width) +
                    static_cast<size_t>(WrapIndex(static_cast<int64_t>(x) - b.origin_x, b.pattern_width));
  // A gap leaves the destination as it was; the background pixel is not painted in its place.
  if (b.opaque != nullptr && b.opaque[at] == 0) return;
  Write(row, x, MakeRop2(rop2_, b.pattern[at], pixel_mask_));
}

void PixelPainter::Write(uint8_t* row, int32_t x, Rop2Op op) const {
  const uint16_t bits = surface_.bit_count;
  WriteRowPixel(row, bits, x, op.Apply(ReadRowPixel(row, bits, x)));
}

}  // namespace qel::gdi
