// Host-only controls of the linux GDI layer: what the virtual screen reports. The plug-in never
// includes this; a host that embeds the layer calls it, a host that only loads the plug-in sets
// QELEMF_SCREEN for the whole process, or qelHostSetThreadScreen (qelPltfm) for one thread.
#pragma once

#include <cstdint>

namespace qel::gdi {

// The virtual screen behind GetWindowDC(NULL). The defaults are what Wine's display driver reports
// without a real display: 1024 x 768 pixels, 271 x 203 mm, 96 dpi, 32 bits per pixel.
struct ScreenMetrics {
  int32_t width_px = 1024;
  int32_t height_px = 768;
  int32_t width_mm = 271;
  int32_t height_mm = 203;
  int32_t dpi = 96;  // LOGPIXELSX and LOGPIXELSY
};

// Replaces the metrics used by every screen DC taken from now on; false (and no change) when a value
// is not positive or the size exceeds the bitmap limits. Overrides QELEMF_SCREEN.
bool SetScreenMetrics(const ScreenMetrics& metrics) noexcept;

// The metrics a screen DC taken now would report: the calling thread's qelHostSetThreadScreen first.
// Without SetScreenMetrics they come from the
// environment variable QELEMF_SCREEN="WIDTHxHEIGHT@DPI" (e.g. "1920x1080@144"), read each time a
// screen DC is taken; the millimetre size then follows from the pixels and the dpi (rounded, as
// the platform derives it). A malformed value is ignored and the defaults apply.
ScreenMetrics CurrentScreenMetrics() noexcept;

// Forgets SetScreenMetrics, going back to QELEMF_SCREEN or the defaults (tests use it).
void ResetScreenMetrics() noexcept;

}  // namespace qel::gdi
