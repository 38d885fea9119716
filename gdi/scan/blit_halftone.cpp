// The HALFTONE stretch as the platform does it: bilinear sampling of the source colours, with its own
// way of clipping the source rectangle. Reads only source pixels inside the clipped source rectangle.
#include <algorithm>
#include <cmath>
#include <memory>
#include <new>

#include "blit_internal.h"
#include "dib_format.h"
#include "rop3.h"

namespace qel::gdi {

namespace {

int64_t FloorDiv(int64_t n, int64_t d) {
  const int64_t q = n / d;
  return (n % d != 0 && ((n < 0) != (d < 0))) ? q - 1 : q;
}
// One axis of a halftone stretch once clipping has settled it: destination [d_lo, d_hi) samples the
// source [s_lo, s_lo + s_count), mirrored or not.
struct HalftoneAxis {
  int32_t d_lo = 0, d_hi = 0;
  int32_t s_lo = 0, s_count = 0;
  bool mirror = false;
};

// Clipping the source to the bitmap re-scales the stretch instead of keeping the original ratio: the
// destination is cut to floor(...) - 1 on the left and floor(...) + 1 on the right of the mapped
// source; a destination cut by visibility maps back through the original ratio the same way.
// Mirrored and cut by the bitmap at once, the platform reads outside the cut; that is not copied.
bool ClipHalftoneAxis(int32_t sx, int32_t sw, int32_t extent, int32_t dx, int32_t dw, int32_t vis_lo,
                      int32_t vis_hi, HalftoneAxis* out) {
  const int64_t sabs = sw < 0 ? -static_cast<int64_t>(sw) : sw;
  const int64_t dabs = dw < 0 ? -static_cast<int64_t>(dw) : dw;
  const int64_t sl = sw < 0 ? static_cast<int64_t>(sx) + sw + 1 : sx;
  const int64_t dl = dw < 0 ? static_cast<int64_t>(dx) + dw + 1 : dx;
  const bool mirror = (sw < 0) != (dw < 0);
  auto reflect = [&](int64_t x) { return mirror ? 2 * dl + dabs - x : x; };
  const int64_t vl = std::max<int64_t>(sl, 0), vr = std::min<int64_t>(sl + sabs, extent);
  if (vl >= vr) return false;
  int64_t l = dl, r = dl + dabs;
  if (vl > sl) l = dl + FloorDiv((vl - sl) * dabs, sabs) - 1;
  if (vr < sl + sabs) r = dl + FloorDiv((vr - sl) * dabs, sabs) + 1;
  l = std::max<int64_t>(l, dl);
  r = std::min<int64_t>(r, dl + dabs);
  if (l >= r) return false;
  const int64_t vis_l = std::max<int64_t>(l, vis_lo), vis_r = std::min<int64_t>(r, vis_hi);
  if (vis_l >= vis_r) return false;
  // Mapping the visible part back to the source does follow a mirror: a cut on the destination's
  // left is then a cut on the source's right (the bitmap cut above does not, as the platform has it).
  const int64_t frame_l = mirror ? reflect(vis_r) : vis_l, frame_r = mirror ? reflect(vis_l) : vis_r;
  const bool cut_l = mirror ? vis_r < r : vis_l > l, cut_r = mirror ? vis_l > l : vis_r < r;
  int64_t s_lo = vl, s_hi = vr;
  if (cut_l) s_lo = std::max<int64_t>(vl, sl + FloorDiv((frame_l - dl) * sabs, dabs) - 1);
  if (cut_r) s_hi = std::min<int64_t>(vr, sl + FloorDiv((frame_r - dl) * sabs, dabs) + 1);
  if (s_lo >= s_hi) return false;
  out->d_lo = static_cast<int32_t>(vis_l);
  out->d_hi = static_cast<int32_t>(vis_r);
  out->s_lo = static_cast<int32_t>(s_lo);
  out->s_count = static_cast<int32_t>(s_hi - s_lo);
  out->mirror = mirror;
  return true;
}

// Across, the sample position is j * step, where step is the float nearest to src/dst, kept as an
// exact binary fraction (the platform's extended-precision product). Down, the platform instead adds
// step to a float position row by row, each sum rounded to a float: the rows sit where those rounded
// sums do, which decides the ties the exact position would leave to chance. (Measured with
// blit_probe under Wine: across exact for every probed stretch; down 6282 of 1.4 million probed
// channels were off by one with the product, 454 with the float sum.) A mirrored stretch down fits
// neither (5400 to 7400 of 0.9 million off by one); it keeps the product, which the playback
// scenarios match.
struct Sample {
  int32_t i0 = 0, i1 = 0;   // the two source offsets (within the clipped source)
  uint64_t frac = 0;        // fraction numerator of 2^shift
  int shift = 0;
};

// Splits mant * j / 2^shift (mant below 2^24) into the two source offsets and the fraction.
void SplitPosition(uint64_t mant, uint64_t j, int shift, int32_t src_count, Sample* out) {
  const unsigned __int128 pos = static_cast<unsigned __int128>(mant) * j;
  const unsigned __int128 whole = shift >= 0 ? (pos >> shift) : (pos << -shift);
  const unsigned __int128 low_mask = shift > 0 ? (static_cast<unsigned __int128>(1) << shift) - 1 : 0;
  if (whole >= static_cast<unsigned __int128>(src_count - 1)) {
    out->i0 = out->i1 = src_count - 1;
    out->frac = 0;
    out->shift = 0;
    return;
  }
  out->i0 = static_cast<int32_t>(whole);
  out->i1 = out->i0 + 1;
  out->frac = static_cast<uint64_t>(pos & low_mask);
  out->shift = shift > 0 ? shift : 0;
}

float StepOf(int32_t src_count, int32_t dst_count) {
  return static_cast<float>(src_count) / static_cast<float>(dst_count);
}

void SampleAxis(int32_t src_count, int32_t dst_count, int32_t j, Sample* out) {
  out->i0 = out->i1 = std::min(j, src_count - 1);
  out->frac = 0;
  out->shift = 0;
  if (src_count == dst_count) return;
  int exp = 0;
  const float m = std::frexp(StepOf(src_count, dst_count), &exp);  // step = m * 2^exp, m in [0.5, 1)
  const uint64_t mant = static_cast<uint64_t>(std::ldexp(m, 24));    // exact: 24-bit mantissa
  SplitPosition(mant, static_cast<uint64_t>(j), 24 - exp, src_count, out);
}

// The rows down a stretch, one after the other (the position is a running float sum).
class RowWalk {
 public:
  RowWalk(int32_t src_count, int32_t dst_count, bool mirror)
      : src_count_(src_count), dst_count_(dst_count), same_(src_count == dst_count), mirror_(mirror),
        step_(StepOf(src_count, dst_count)) {}
  // The sample for the next row (row 0 first).
  void Next(Sample* out) {
    if (mirror_) {
      SampleAxis(src_count_, dst_count_, row_++, out);
      return;
    }
    if (same_) {
      out->i0 = out->i1 = std::min(row_, src_count_ - 1);
      out->frac = 0;
      out->shift = 0;
    } else if (pos_ == 0.0f) {
      out->i0 = out->i1 = 0;
      out->frac = 0;
      out->shift = 0;
    } else {
      int exp = 0;
      const float m = std::frexp(pos_, &exp);
      SplitPosition(static_cast<uint64_t>(std::ldexp(m, 24)), 1, 24 - exp, src_count_, out);
    }
    // volatile keeps every sum rounded to a float whatever the compiler's evaluation precision.
    volatile float next = pos_ + step_;
    pos_ = next;
    ++row_;
  }

 private:
  int32_t src_count_, dst_count_;
  bool same_, mirror_;
  float step_;
  float pos_ = 0.0f;
  int32_t row_ = 0;
};

// a + (b - a) * frac / 2^shift, rounded half up.
int32_t Lerp(int32_t a, int32_t b, const Sample& s) {
  if (s.frac == 0 || a == b) return a;
  const __int128 one = static_cast<__int128>(1) << s.shift;
  const __int128 v = static_cast<__int128>(a) * one + static_cast<__int128>(b - a) * s.frac + one / 2;
  // Floor division by a power of two: the arithmetic shift (a 128-bit divide costs far more).
  return static_cast<int32_t>(v >> s.shift);
}

}  // namespace

BlitFail HalftoneBlit(const BlitTarget& dst, BlitRect dst_rect, const BlitSource& src, BlitRect src_rect,
                      const BrushFill* brush, uint8_t rop_index, const BlitColors& colors) {
  const RECT vis = VisibleBounds(dst);
  HalftoneAxis ax, ay;
  if (!ClipHalftoneAxis(src_rect.x, src_rect.width, src.surface->width, dst_rect.x, dst_rect.width,
                        vis.left, vis.right, &ax) ||
      !ClipHalftoneAxis(src_rect.y, src_rect.height, src.surface->height, dst_rect.y, dst_rect.height,
                        vis.top, vis.bottom, &ay)) {
    return BlitFail::kNone;
  }
  const int32_t dn_x = ax.d_hi - ax.d_lo, dn_y = ay.d_hi - ay.d_lo;
  const size_t width = static_cast<size_t>(dn_x);
  std::unique_ptr<Sample[]> xs(new (std::nothrow) Sample[width]);
  std::unique_ptr<uint32_t[]> line(new (std::nothrow) uint32_t[width]);
  std::unique_ptr<uint8_t[]> valid(new (std::nothrow) uint8_t[width]);
  if (!xs || !line || !valid) return BlitFail::kNoMemory;
  for (int32_t j = 0; j < dn_x; ++j) SampleAxis(ax.s_count, dn_x, j, &xs[static_cast<size_t>(j)]);

  // Mirroring samples the mirrored source forwards (it is not the mirror of the forward result).
  auto source_x = [&](int32_t i) { return ax.s_lo + (ax.mirror ? ax.s_count - 1 - i : i); };
  auto source_y = [&](int32_t i) { return ay.s_lo + (ay.mirror ? ay.s_count - 1 - i : i); };

  PixelConverter convert(*src.surface, src.kind, *dst.surface, dst.kind, colors);
  ColorToPixelMemo nearest(*dst.surface);
  const bool uses_pattern = Rop3UsesPattern(rop_index);
  const DibSurface& s = *src.surface;
  // Codes reading pattern and source see the brush shifted by twice the drawn area's corner.
  BrushFill shifted_storage{};
  const BrushFill* shifted = uses_pattern ? ShiftedBrush(brush, ax.d_lo, ay.d_lo, &shifted_storage) : brush;
  // The source's colours as the destination shows them, two source rows at a time: neighbouring
  // destination rows mostly sample the same two rows, and each source pixel feeds several blends.
  // Kept only while the source rows are not much wider than the destination span.
  const DibSurface& d = *dst.surface;
  auto shown = [&](const uint8_t* row, int32_t x) {
    return PixelToColor(d, convert.Convert(ReadRowPixel(row, s.bit_count, x)));
  };
  const size_t row_len = static_cast<size_t>(ax.s_count);
  const bool by_rows = row_len <= 4 * width;
  std::unique_ptr<COLORREF[]> kept(by_rows ? new (std::nothrow) COLORREF[2 * row_len] : nullptr);
  int32_t kept_y[2] = {-1, -1};
  auto row_colors = [&](int32_t ys, int32_t keep) -> const COLORREF* {
    for (int k = 0; k < 2; ++k) {
      if (kept_y[k] == ys) return kept.get() + k * row_len;
    }
    const int k = kept_y[0] == keep ? 1 : 0;
    COLORREF* out = kept.get() + k * row_len;
    const uint8_t* row = s.top_row + static_cast<ptrdiff_t>(ys) * s.row_step;
    for (int32_t i = 0; i < ax.s_count; ++i) out[i] = shown(row, source_x(i));
    kept_y[k] = ys;
    return out;
  };
  RowWalk rows(ay.s_count, dn_y, ay.mirror);
  for (int32_t j = 0; j < dn_y; ++j) {
    Sample sy;
    rows.Next(&sy);
    const int32_t y0 = source_y(sy.i0), y1 = source_y(sy.i1);
    const COLORREF* k0 = kept ? row_colors(y0, -1) : nullptr;
    const COLORREF* k1 = kept ? row_colors(y1, y0) : nullptr;
    const uint8_t* row0 = s.top_row + static_cast<ptrdiff_t>(y0) * s.row_step;
    const uint8_t* row1 = s.top_row + static_cast<ptrdiff_t>(y1) * s.row_step;
    const uint8_t* cov0 =
        src.coverage != nullptr ? src.coverage + static_cast<ptrdiff_t>(y0) * src.coverage_step : nullptr;
    for (size_t i = 0; i < width; ++i) {
      const Sample& sx = xs[i];
      const int32_t x0 = source_x(sx.i0), x1 = source_x(sx.i1);
      valid[i] = 0;
      if (cov0 != nullptr && cov0[x0] == 0) continue;
      // The source is first converted to destination pixels; their colours are what gets blended.
      const COLORREF c00 = k0 != nullptr ? k0[sx.i0] : shown(row0, x0);
      const COLORREF c01 = k0 != nullptr ? k0[sx.i1] : shown(row0, x1);
      const COLORREF c10 = k1 != nullptr ? k1[sx.i0] : shown(row1, x0);
      const COLORREF c11 = k1 != nullptr ? k1[sx.i1] : shown(row1, x1);
      uint32_t out = 0;
      // Each row is blended and rounded first, then the two rows.
      for (int shift = 0; shift < 24; shift += 8) {
        const int32_t top = Lerp((c00 >> shift) & 0xFF, (c01 >> shift) & 0xFF, sx);
        const int32_t bottom = Lerp((c10 >> shift) & 0xFF, (c11 >> shift) & 0xFF, sx);
        out |= static_cast<uint32_t>(Lerp(top, bottom, sy) & 0xFF) << shift;
      }
      // The blend itself then takes the nearest colour exactly (no 5-bit lookup).
      line[i] = nearest(out);
      valid[i] = 1;
    }
    const int32_t y = ay.d_lo + j;
    ForEachSpan(dst, y, ax.d_lo, ax.d_hi, [&](int32_t a, int32_t b) {
      WriteSpan(*dst.surface, y, a, b, rop_index, brush, uses_pattern, line.get(), valid.get(), ax.d_lo,
                shifted);
    });
  }
  return BlitFail::kNone;
}

}  // namespace qel::gdi
