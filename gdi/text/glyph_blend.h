// How a grey glyph's coverage mixes the text colour into a destination channel, as the platform
// does it (probed under Wine on 24 and 32 bpp DIBs: exact over every 5th text/background value and
// all 17 levels). Pure arithmetic on 8-bit channels; knows no surfaces.
#pragma once

#include <cstdint>

namespace qel::gdi::text {

// Coverage levels 0..16 (what GlyphBitmap holds when smoothed). The platform brightens each level
// with a gamma-like ramp before mixing; level 1 leaves the destination untouched, so a glyph's
// faintest fringe never shows.
inline constexpr uint8_t kGreyMaxLevel = 16;
inline constexpr uint8_t kGreyRamp[17] = {0,   77,  104, 124, 140, 154, 167, 178, 189,
                                          199, 208, 217, 225, 233, 240, 248, 255};

// The channel value after drawing text channel `text` at `level` over `dst`. The ramp gives the
// result over black and over white; any other destination is interpolated between those two
// bounds on its side of the text value, each step truncating.
inline uint8_t BlendCoverage(uint8_t text, uint8_t dst, uint8_t level) {
  if (level < 2) return dst;
  if (level >= kGreyMaxLevel || dst == text) return level >= kGreyMaxLevel ? text : dst;
  const uint32_t t = text;
  if (dst > text) {
    const uint32_t over_white = t + (255 - t) * kGreyRamp[kGreyMaxLevel - level] / 255;
    return static_cast<uint8_t>(t + (dst - t) * (over_white - t) / (255 - t));
  }
  const uint32_t over_black = t * kGreyRamp[level] / 255;
  return static_cast<uint8_t>(t - (t - dst) * (t - over_black) / t);
}

}  // namespace qel::gdi::text
