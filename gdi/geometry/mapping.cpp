// Mapping-mode rules as the platform applies them (extents per mode, isotropic adjustment).
#include "mapping.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <optional>

namespace qel::gdi {
namespace {

bool IsFixedMode(int mode) { return mode >= MM_TEXT && mode <= MM_TWIPS; }

// A reference size comes from a metafile header and may be absurd: extents saturate at the LONG
// range, and a zero one becomes a single unit so the page transform never divides by zero.
LONG ClampExtent(int64_t v) {
  if (v > INT32_MAX) return INT32_MAX;
  if (v < -INT32_MAX) return -INT32_MAX;
  return v == 0 ? 1 : static_cast<LONG>(v);
}

// Half away from zero, as the kernel's MulDiv rounds.
LONG RoundedMulDiv(int64_t a, int64_t b, int64_t c) {
  const int64_t p = a * b;
  const bool negative = (p < 0) != (c < 0);
  const int64_t q = (std::llabs(p) + std::llabs(c) / 2) / std::llabs(c);
  return ClampExtent(negative ? -q : q);
}

// One scaled extent; std::nullopt when it does not fit a LONG.
std::optional<LONG> ScaledExtent(LONG ext, int num, int denom, PageMapping::Rounding rounding) {
  int64_t scaled = int64_t{ext} * num;
  if (rounding == PageMapping::Rounding::kNearest) {
    // Half away from zero, in whole numbers: |ext * num| + |denom| / 2, divided, the sign put back.
    const bool negative = (scaled < 0) != (denom < 0);
    const int64_t magnitude = (std::llabs(scaled) + std::llabs(int64_t{denom}) / 2) / std::llabs(int64_t{denom});
    scaled = negative ? -magnitude : magnitude;
  } else {
    scaled /= denom;
  }
  if (scaled == 0) return LONG{1};
  if (scaled != static_cast<LONG>(scaled)) return std::nullopt;
  return static_cast<LONG>(scaled);
}

SIZE Scaled(const DeviceMetrics& d, int64_t factor) {
  return {ClampExtent(d.horz_size * factor), ClampExtent(d.vert_size * factor)};
}

}  // namespace

bool PageMapping::SetMapMode(int mode, const DeviceMetrics& d) {
  if (mode < MM_MIN || mode > MM_MAX) return false;
  const int previous = map_mode;
  map_mode = mode;
  // Window extents of the metric modes are the device size in the mode's unit, rounded: 271 mm gives
  // 2710 (0.1 mm), 27100 (0.01 mm), 1067 (0.01 in), 10669 (0.001 in), 15364 (twips).
  switch (mode) {
    case MM_TEXT:
      window_ext = {1, 1};
      viewport_ext = {1, 1};
      return true;
    case MM_LOMETRIC:
      window_ext = Scaled(d, 10);
      break;
    case MM_HIMETRIC:
      window_ext = Scaled(d, 100);
      break;
    case MM_LOENGLISH:
      window_ext = {RoundedMulDiv(d.horz_size, 1000, 254), RoundedMulDiv(d.vert_size, 1000, 254)};
      break;
    case MM_HIENGLISH:
      window_ext = {RoundedMulDiv(d.horz_size, 10000, 254), RoundedMulDiv(d.vert_size, 10000, 254)};
      break;
    case MM_TWIPS:
      window_ext = {RoundedMulDiv(d.horz_size, 14400, 254), RoundedMulDiv(d.vert_size, 14400, 254)};
      break;
    case MM_ISOTROPIC:
      // Entering isotropic mode starts from the MM_LOMETRIC extents; re-selecting it keeps what is set.
      if (previous == MM_ISOTROPIC) return true;
      window_ext = Scaled(d, 10);
      break;
    case MM_ANISOTROPIC:
      return true;
  }
  viewport_ext = {ClampExtent(d.horz_res), ClampExtent(-int64_t{d.vert_res})};
  return true;
}

bool PageMapping::SetWindowExt(LONG cx, LONG cy, const DeviceMetrics& d) {
  if (IsFixedMode(map_mode)) return true;
  if (cx == 0 || cy == 0) return false;
  window_ext = {cx, cy};
  if (map_mode == MM_ISOTROPIC) FixIsotropic(d);
  return true;
}

bool PageMapping::SetViewportExt(LONG cx, LONG cy, const DeviceMetrics& d) {
  if (IsFixedMode(map_mode)) return true;
  if (cx == 0 || cy == 0) return false;
  viewport_ext = {cx, cy};
  if (map_mode == MM_ISOTROPIC) FixIsotropic(d);
  return true;
}

bool PageMapping::ScaleWindowExt(int xnum, int xdenom, int ynum, int ydenom, const DeviceMetrics& d,
                                 Rounding rounding) {
  if (IsFixedMode(map_mode)) return true;
  if (xnum == 0 || xdenom == 0 || ynum == 0 || ydenom == 0) return false;
  const std::optional<LONG> cx = ScaledExtent(window_ext.cx, xnum, xdenom, rounding);
  const std::optional<LONG> cy = ScaledExtent(window_ext.cy, ynum, ydenom, rounding);
  if (!cx || !cy) return false;
  return SetWindowExt(*cx, *cy, d);
}

bool PageMapping::ScaleViewportExt(int xnum, int xdenom, int ynum, int ydenom, const DeviceMetrics& d,
                                   Rounding rounding) {
  if (IsFixedMode(map_mode)) return true;
  if (xnum == 0 || xdenom == 0 || ynum == 0 || ydenom == 0) return false;
  const std::optional<LONG> cx = ScaledExtent(viewport_ext.cx, xnum, xdenom, rounding);
  const std::optional<LONG> cy = ScaledExtent(viewport_ext.cy, ynum, ydenom, rounding);
  if (!cx || !cy) return false;
  return SetViewportExt(*cx, *cy, d);
}

void PageMapping::OriginChanged(const DeviceMetrics& d) {
  if (map_mode == MM_ISOTROPIC) FixIsotropic(d);
}

// One logical unit must span the same millimetres on both axes, measured with the device's own
// pixel size (271 mm / 1024 px is not 203 mm / 768 px, so w 1000x1000, v 1000x2000 gives v 1000x1001).
// The longer axis shrinks, rounding half up, keeping its sign, never below one unit.
void PageMapping::FixIsotropic(const DeviceMetrics& d) {
  if (d.horz_res <= 0 || d.vert_res <= 0 || d.horz_size <= 0 || d.vert_size <= 0) return;
  const __int128 vx = std::llabs(viewport_ext.cx), vy = std::llabs(viewport_ext.cy);
  const __int128 wx = std::llabs(window_ext.cx), wy = std::llabs(window_ext.cy);
  // xdim = vx*hs/(hr*wx), ydim = vy*vs/(vr*wy), compared exactly in integers.
  const __int128 x_side = vx * d.horz_size * d.vert_res * wy;
  const __int128 y_side = vy * d.vert_size * d.horz_res * wx;
  if (x_side == y_side) return;
  const double xdim = static_cast<double>(vx) * d.horz_size / (static_cast<double>(d.horz_res) * wx);
  const double ydim = static_cast<double>(vy) * d.vert_size / (static_cast<double>(d.vert_res) * wy);
  if (x_side > y_side) {
    const LONG sign = viewport_ext.cx < 0 ? -1 : 1;
    LONG v = static_cast<LONG>(std::floor(static_cast<double>(vx) * ydim / xdim + 0.5));
    viewport_ext.cx = sign * (v == 0 ? 1 : v);
  } else {
    const LONG sign = viewport_ext.cy < 0 ? -1 : 1;
    LONG v = static_cast<LONG>(std::floor(static_cast<double>(vy) * xdim / ydim + 0.5));
    viewport_ext.cy = sign * (v == 0 ? 1 : v);
  }
}

Matrix PageMapping::ToMatrix() const {
  Matrix m;
  const double sx = static_cast<double>(viewport_ext.cx) / window_ext.cx;
  const double sy = static_cast<double>(viewport_ext.cy) / window_ext.cy;
  m.m11 = sx;
  m.m22 = sy;
  m.dx = viewport_org.x - window_org.x * sx;
  m.dy = viewport_org.y - window_org.y * sy;
  return m;
}

}  // namespace qel::gdi
