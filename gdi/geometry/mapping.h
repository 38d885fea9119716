// The page transform of a DC: mapping mode, window and viewport origins and extents, and the way
// GDI adjusts them (fixed metric modes, isotropic shrinking). Knows no pixels and no DC object.
#pragma once

#include <cstdint>

#include "qel_gdi_api.h"
#include "transform.h"

namespace qel::gdi {

// What a device reports about itself; the metric modes and isotropic mode derive from it.
struct DeviceMetrics {
  int32_t horz_res = 1024, vert_res = 768;     // pixels
  int32_t horz_size = 271, vert_size = 203;    // millimetres
};

// Logical -> page -> device: device = (logical - window_org) * viewport_ext / window_ext + viewport_org.
struct PageMapping {
  int map_mode = MM_TEXT;
  POINT window_org{0, 0};
  POINT viewport_org{0, 0};
  SIZE window_ext{1, 1};
  SIZE viewport_ext{1, 1};

  // False for an unknown mode (nothing changes). A metric mode and MM_ISOTROPIC (from any other mode)
  // take the extents of the device's size; MM_ANISOTROPIC keeps the extents in force.
  bool SetMapMode(int mode, const DeviceMetrics& device);
  // False for a zero extent. Ignored (true, unchanged) in the fixed modes. MM_ISOTROPIC then shrinks
  // one viewport extent so a logical unit is equally long on both axes.
  bool SetWindowExt(LONG cx, LONG cy, const DeviceMetrics& device);
  bool SetViewportExt(LONG cx, LONG cy, const DeviceMetrics& device);
  // ext = ext * num / denom; false (unchanged) for a zero factor. A DC truncates (probed: 10 * 5 / 4
  // gives 12) but metafile playback rounds half away from zero (1024 * 5760 / 5768 gives 1023, 7 * -1 / 2
  // gives -4). Either way an axis that comes out 0 becomes 1, whatever the signs (probed).
  enum class Rounding { kTruncate, kNearest };
  bool ScaleWindowExt(int xnum, int xdenom, int ynum, int ydenom, const DeviceMetrics& device,
                      Rounding rounding = Rounding::kTruncate);
  bool ScaleViewportExt(int xnum, int xdenom, int ynum, int ydenom, const DeviceMetrics& device,
                        Rounding rounding = Rounding::kTruncate);

  // Setting or offsetting either origin runs the isotropic shrink once more on the rounded extents,
  // which can shrink the other axis now (probed: window 300x100, viewport 40x30 reads 40x13, and
  // 39x13 after SetWindowOrgEx(0, 0)).
  void OriginChanged(const DeviceMetrics& device);

  Matrix ToMatrix() const;

 private:
  void FixIsotropic(const DeviceMetrics& device);
};

}  // namespace qel::gdi
