// AlphaBlend compositing. The rounding is the platform's, measured on 4096 random pixels in each of
// five modes, every pixel alike: constant alpha rounds (s * ca + d * (255 - ca)) / 255 per channel,
// alpha included; source alpha first scales all four source channels by ca / 255 (rounded), then
// adds the destination scaled by (255 - alpha) / 255 (rounded). A source whose colours exceed its
// alpha (not premultiplied) overflows a channel into a ninth bit, which the platform ORs into the
// channel above when it packs the pixel; so does this.
#include "alpha_blend.h"

#include <algorithm>
#include <vector>

#include "qel_gdi_limits.h"

namespace qel::gdi {
namespace {

// x / 255 rounded to nearest, exact for 0 <= x <= 65535 + 255.
inline uint32_t Div255(uint32_t x) {
  x += 128;
  return (x + (x >> 8)) >> 8;
}

uint32_t SourceArgb(const DibSurface& s, int32_t x, int32_t y) {
  const uint32_t v = ReadPixel(s, x, y);
  if (s.bit_count == 32 && s.red_mask == kRed888 && s.green_mask == kGreen888 && s.blue_mask == kBlue888) {
    return v;
  }
  const COLORREF c = PixelToColor(s, v);
  return (c & 0xFF) << 16 | (c & 0xFF00) | ((c >> 16) & 0xFF);
}

bool Direct888(const DibSurface& s) {
  return (s.bit_count == 24 || s.bit_count == 32) && s.red_mask == kRed888 && s.green_mask == kGreen888 &&
         s.blue_mask == kBlue888;
}

}  // namespace

uint32_t BlendArgb(uint32_t src, uint32_t dst, const AlphaBlendOp& op) {
  const uint32_t ca = op.constant_alpha;
  if (!op.per_pixel) {
    uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
      const uint32_t s = (src >> shift) & 0xFF, d = (dst >> shift) & 0xFF;
      out |= Div255(s * ca + d * (255 - ca)) << shift;
    }
    return out;
  }
  uint32_t scaled[4];
  for (int i = 0; i < 4; ++i) scaled[i] = Div255(((src >> (8 * i)) & 0xFF) * ca);
  const uint32_t keep = 255 - scaled[3];
  uint32_t out = 0;
  for (int i = 0; i < 4; ++i) {
    const uint32_t d = (dst >> (8 * i)) & 0xFF;
    out |= (scaled[i] + Div255(d * keep)) << (8 * i);  // up to 510: bit 8 lands in the next channel
  }
  return out;
}

BlitFail AlphaBlendPixels(const BlitTarget& dst, BlitRect dst_rect, const DibSurface& src, BlitRect src_rect,
                          const AlphaBlendOp& op) {
  if (dst.surface == nullptr || dst_rect.width <= 0 || dst_rect.height <= 0 || src_rect.width <= 0 ||
      src_rect.height <= 0 || dst_rect.width > kMaxBlitExtent || dst_rect.height > kMaxBlitExtent ||
      src_rect.width > kMaxBlitExtent || src_rect.height > kMaxBlitExtent) {
    return BlitFail::kBadArgument;
  }
  if (src_rect.x < 0 || src_rect.y < 0 || int64_t{src_rect.x} + src_rect.width > src.width ||
      int64_t{src_rect.y} + src_rect.height > src.height) {
    return BlitFail::kBadArgument;
  }
  // Unequal sizes: the source is first stretched to the destination's size as StretchBlt would
  // (same stretch mode, measured), then blended pixel for pixel. Only the part of the destination
  // inside the surface is made.
  std::vector<uint32_t> stretched;
  if (src_rect.width != dst_rect.width || src_rect.height != dst_rect.height) {
    const DibSurface& d = *dst.surface;
    const int64_t left = std::max<int64_t>(dst_rect.x, 0), top = std::max<int64_t>(dst_rect.y, 0);
    const int64_t right = std::min<int64_t>(int64_t{dst_rect.x} + dst_rect.width, d.width);
    const int64_t bottom = std::min<int64_t>(int64_t{dst_rect.y} + dst_rect.height, d.height);
    if (left >= right || top >= bottom) return BlitFail::kNone;
    const int32_t w = static_cast<int32_t>(right - left), h = static_cast<int32_t>(bottom - top);
    if (uint64_t{static_cast<uint32_t>(w)} * static_cast<uint32_t>(h) * 4 > kMaxBitmapBytes) return BlitFail::kTooLarge;
    stretched.assign(static_cast<size_t>(w) * static_cast<size_t>(h), 0);
    const DibSurface temp{reinterpret_cast<uint8_t*>(stretched.data()), static_cast<ptrdiff_t>(w) * 4, w, h, 32,
                          kRed888, kGreen888, kBlue888, nullptr, 0};
    BlitTarget t;
    t.surface = &temp;
    BlitSource bs;
    bs.surface = &src;
    const BlitRect placed{static_cast<int32_t>(dst_rect.x - left), static_cast<int32_t>(dst_rect.y - top),
                          dst_rect.width, dst_rect.height};
    const BlitFail f = StretchBlit(t, placed, bs, src_rect, nullptr, SRCCOPY, op.stretch, BlitColors{});
    if (f != BlitFail::kNone) return f;
    return AlphaBlendPixels(dst, {static_cast<int32_t>(left), static_cast<int32_t>(top), w, h}, temp, {0, 0, w, h}, op);
  }
  const DibSurface& d = *dst.surface;
  const RECT whole{0, 0, d.width, d.height};
  const ClipRects all{&whole, 1};
  const ClipRects& clip = dst.clip ? *dst.clip : all;
  const int64_t x0 = dst_rect.x, y0 = dst_rect.y;
  const int64_t x1 = x0 + dst_rect.width, y1 = y0 + dst_rect.height;
  const bool direct = Direct888(d);
  std::vector<uint32_t> rows;
  for (size_t i = 0; i < clip.count; ++i) {
    const RECT& c = clip.rects[i];
    const int64_t left = std::max<int64_t>({x0, c.left, 0}), right = std::min<int64_t>({x1, c.right, d.width});
    const int64_t top = std::max<int64_t>({y0, c.top, 0}), bottom = std::min<int64_t>({y1, c.bottom, d.height});
    if (left >= right || top >= bottom) continue;
    if (direct) {
      for (int64_t y = top; y < bottom; ++y) {
        const int32_t sy = static_cast<int32_t>(src_rect.y + (y - y0)), dy = static_cast<int32_t>(y);
        for (int64_t x = left; x < right; ++x) {
          const int32_t sx = static_cast<int32_t>(src_rect.x + (x - x0)), dx = static_cast<int32_t>(x);
          const uint32_t old = ReadPixel(d, dx, dy);
          const uint32_t blended = BlendArgb(SourceArgb(src, sx, sy), d.bit_count == 32 ? old : old & 0xFFFFFF, op);
          WritePixel(d, dx, dy, d.bit_count == 32 ? blended : blended & 0xFFFFFF);
        }
      }
      continue;
    }
    // Other depths blend a 32-bit copy of the rectangle, converted there and back as a blit
    // converts (the platform's nearest colours for palettised destinations, measured).
    const int32_t w = static_cast<int32_t>(right - left), h = static_cast<int32_t>(bottom - top);
    rows.assign(static_cast<size_t>(w) * static_cast<size_t>(h), 0);
    const DibSurface temp{reinterpret_cast<uint8_t*>(rows.data()), static_cast<ptrdiff_t>(w) * 4, w, h, 32,
                          kRed888, kGreen888, kBlue888, nullptr, 0};
    const int32_t l = static_cast<int32_t>(left), t = static_cast<int32_t>(top);
    BlitFail f = ConvertPixels(temp, SurfaceKind::kDib, 0, 0, d, dst.kind, l, t, w, h, BlitColors{});
    if (f != BlitFail::kNone) return f;
    // Only pixels whose colour changes are written back: a palette may hold one colour twice, and
    // an untouched pixel keeps its own index (measured on the plug-in's mask canvas).
    for (int32_t y = 0; y < h; ++y) {
      const int32_t sy = static_cast<int32_t>(src_rect.y + (t + y - y0));
      int32_t run = -1;
      for (int32_t x = 0; x <= w; ++x) {
        bool changed = false;
        if (x < w) {
          const int32_t sx = static_cast<int32_t>(src_rect.x + (l + x - x0));
          uint32_t& px = rows[static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)];
          const uint32_t before = px & 0xFFFFFF;
          px = BlendArgb(SourceArgb(src, sx, sy), before, op);
          changed = (px & 0xFFFFFF) != before;
        }
        if (changed && run < 0) run = x;
        if (!changed && run >= 0) {
          f = ConvertPixels(d, dst.kind, l + run, t + y, temp, SurfaceKind::kDib, run, y, x - run, 1, BlitColors{});
          if (f != BlitFail::kNone) return f;
          run = -1;
        }
      }
    }
  }
  return BlitFail::kNone;
}

BlitFail TransparentPixels(const BlitTarget& dst, BlitRect dst_rect, const DibSurface& src, BlitRect src_rect,
                           COLORREF transparent) {
  if (dst.surface == nullptr || dst_rect.width <= 0 || dst_rect.height <= 0 || src_rect.width <= 0 ||
      src_rect.height <= 0 || dst_rect.width > kMaxBlitExtent || dst_rect.height > kMaxBlitExtent) {
    return BlitFail::kBadArgument;
  }
  const DibSurface& d = *dst.surface;
  const int64_t left = std::max<int64_t>(dst_rect.x, 0), top = std::max<int64_t>(dst_rect.y, 0);
  const int64_t right = std::min<int64_t>(int64_t{dst_rect.x} + dst_rect.width, d.width);
  const int64_t bottom = std::min<int64_t>(int64_t{dst_rect.y} + dst_rect.height, d.height);
  if (left >= right || top >= bottom) return BlitFail::kNone;
  const int32_t w = static_cast<int32_t>(right - left), h = static_cast<int32_t>(bottom - top);
  if (uint64_t{static_cast<uint32_t>(w)} * static_cast<uint32_t>(h) * 4 > kMaxBitmapBytes) return BlitFail::kTooLarge;
  // The source at the destination's size, in 32 bits, so colours compare as RGB.
  std::vector<uint32_t> stretched(static_cast<size_t>(w) * static_cast<size_t>(h), 0);
  const DibSurface temp{reinterpret_cast<uint8_t*>(stretched.data()), static_cast<ptrdiff_t>(w) * 4, w, h, 32,
                        kRed888, kGreen888, kBlue888, nullptr, 0};
  BlitTarget t;
  t.surface = &temp;
  BlitSource bs;
  bs.surface = &src;
  const BlitRect placed{static_cast<int32_t>(dst_rect.x - left), static_cast<int32_t>(dst_rect.y - top),
                        dst_rect.width, dst_rect.height};
  BlitFail f = StretchBlit(t, placed, bs, src_rect, nullptr, SRCCOPY, StretchMode::kColorOnColor, BlitColors{});
  if (f != BlitFail::kNone) return f;
  const uint32_t key = (transparent & 0xFF) << 16 | (transparent & 0xFF00) | ((transparent >> 16) & 0xFF);
  const RECT whole{0, 0, d.width, d.height};
  const ClipRects all{&whole, 1};
  const ClipRects& clip = dst.clip ? *dst.clip : all;
  for (size_t i = 0; i < clip.count; ++i) {
    const RECT& c = clip.rects[i];
    const int64_t l = std::max<int64_t>(left, c.left), r = std::min<int64_t>(right, c.right);
    const int64_t tp = std::max<int64_t>(top, c.top), b = std::min<int64_t>(bottom, c.bottom);
    for (int64_t y = tp; y < b; ++y) {
      int64_t run = -1;
      for (int64_t x = l; x <= r; ++x) {
        const bool keep = x < r && (stretched[static_cast<size_t>(y - top) * static_cast<size_t>(w) +
                                              static_cast<size_t>(x - left)] & 0xFFFFFF) != key;
        if (keep && run < 0) run = x;
        if (!keep && run >= 0) {
          f = ConvertPixels(d, dst.kind, static_cast<int32_t>(run), static_cast<int32_t>(y), temp, SurfaceKind::kDib,
                            static_cast<int32_t>(run - left), static_cast<int32_t>(y - top),
                            static_cast<int32_t>(x - run), 1, BlitColors{});
          if (f != BlitFail::kNone) return f;
          run = -1;
        }
      }
    }
  }
  return BlitFail::kNone;
}

}  // namespace qel::gdi
