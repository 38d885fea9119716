// GradientFill's pixels: rectangles shaded along one axis and Gouraud-shaded triangles, colours in
// 16 bits per channel (alpha included) as TRIVERTEX carries them. Device coordinates; state-free.
#pragma once

#include <cstdint>

#include "blit.h"
#include "surface.h"

namespace qel::gdi {

struct GradientVertex {
  int64_t x, y;        // device pixels
  uint32_t c[4];       // red, green, blue, alpha: 0..0xFFFF
};

// A rectangle between two vertices (any order), shaded left to right or top to bottom.
void GradientRect(const BlitTarget& dst, const GradientVertex& a, const GradientVertex& b, bool vertical);
// A triangle, row by row between its edges, each pixel the three colours weighted by sub-area.
void GradientTriangle(const BlitTarget& dst, const GradientVertex& a, const GradientVertex& b,
                      const GradientVertex& c);

}  // namespace qel::gdi
