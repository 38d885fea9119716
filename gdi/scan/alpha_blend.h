// AlphaBlend's pixels: a source rectangle stretched (nearest pixel) over a destination rectangle and
// composited over it, per pixel, with the platform's rounding. State-free like the blits.
#pragma once

#include <cstdint>

#include "blit.h"
#include "surface.h"

namespace qel::gdi {

struct AlphaBlendOp {
  uint8_t constant_alpha = 255;  // SourceConstantAlpha
  bool per_pixel = false;        // AC_SRC_ALPHA: the source's own alpha (premultiplied) counts too
  StretchMode stretch = StretchMode::kColorOnColor;  // the destination DC's, for unequal sizes
};

// One destination pixel value blended from a 0xAARRGGBB source over a 0xAARRGGBB destination.
uint32_t BlendArgb(uint32_t src, uint32_t dst, const AlphaBlendOp& op);

// Rectangles in device pixels with positive extents, the source one inside src. Only the clip's
// rectangles are drawn. Destination pixels of any depth: palettised ones take the nearest colour.
BlitFail AlphaBlendPixels(const BlitTarget& dst, BlitRect dst_rect, const DibSurface& src, BlitRect src_rect,
                          const AlphaBlendOp& op);

// TransparentBlt: the source stretched as COLORONCOLOR does, then copied except where its colour is
// transparent (0x00BBGGRR, compared after the source's own colour lookup).
BlitFail TransparentPixels(const BlitTarget& dst, BlitRect dst_rect, const DibSurface& src, BlitRect src_rect,
                           COLORREF transparent);

}  // namespace qel::gdi
