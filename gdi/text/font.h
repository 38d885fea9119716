// The text room's interface: a DC's selected font realised for that DC's mapping, transform and
// destination depth, with its metrics, glyph indices, advances, glyph coverage and line geometry.
// Knows no text layout (that is text_out*.cpp) and never touches a DC's pixels.
//
// Device space throughout is the DC's pixel grid, x right and y down. A glyph's bitmap and advance
// are already turned by the escapement (GM_COMPATIBLE) or the whole world-to-device transform
// (GM_ADVANCED), so a caller only adds them to a device pen position.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "qel_gdi_api.h"
#include "transform.h"

namespace qel::gdi {
class Dc;
}

namespace qel::gdi::text {

// How coverage is produced. The platform smooths only where the destination can show greys.
enum class Smoothing : uint8_t {
  kAliased,  // coverage values are 0 or 1
  kGrey,     // coverage values run 0..GlyphBitmap::max_level
};

// Everything a realisation depends on; two equal requests share one RealizedFont.
struct FontRequest {
  LOGFONTW logfont{};
  // Linear part of the logical-to-device transform (dx, dy are ignored). Under GM_COMPATIBLE only the
  // magnitudes of m11 and m22 size the font; under GM_ADVANCED the whole 2x2 shapes the glyphs.
  Matrix device;
  bool advanced = false;      // the DC's graphics mode is GM_ADVANCED
  uint16_t bit_count = 24;    // destination depth in bits per pixel (1, 4, 8, 16, 24, 32)
};

// One glyph's coverage in device pixels. Rows run top-down, one byte per pixel, width bytes a row.
// (left, top) is the device offset of pixel (0, 0)'s top-left corner from the pen position (the
// glyph origin on the baseline); top is negative for pixels above the baseline.
struct GlyphBitmap {
  int32_t left = 0;
  int32_t top = 0;
  int32_t width = 0;
  int32_t height = 0;
  uint8_t max_level = 1;          // full coverage; 1 when aliased
  std::vector<uint8_t> coverage;  // width * height values in 0..max_level; empty for a blank glyph
  // The glyph's full bitmap would pass kMaxGlyphCacheBytes: left/top/width/height still give its
  // extent, coverage is empty, and RealizedFont::GlyphInBox renders the part a caller can show.
  bool oversize = false;
};

// A glyph's advance. The device vector is exact (the transform applied to the hinted advance); the
// integers are the platform's rounded figures that layout without a Dx array adds up.
struct GlyphAdvance {
  double device_x = 0, device_y = 0;  // device advance vector
  int32_t device = 0;                 // rounded advance along the baseline, device pixels, as drawn
  int32_t logical = 0;                // measured in logical units (what GetCharWidth32W reports)
  // Rounded advance along the baseline as the platform measures it, device pixels: what
  // GetTextExtentPoint32W sums, logical is taken from and the WMF conversion's widths use. device is
  // the advance ExtTextOut without Dx steps by; the two differ by a pixel for some glyphs where the
  // font draws aliased (the aliased glyph keeps its own hinted advance).
  int32_t measured = 0;
  // The drawn advance turned into device space and rounded up in whole pixels on each axis, x to
  // the right and y upwards (y here counts down the screen): what a turning GM_ADVANCED transform
  // steps the pen by.
  int32_t step_x = 0, step_y = 0;
};

// Underline or strikeout bar: its top edge measured down from the baseline (negative = above), and
// its thickness, both in device pixels along the text's own up-down axis (turned with the glyphs).
struct LineGeometry {
  int32_t offset = 0;
  int32_t thickness = 1;
};

class RealizedFont {
 public:
  virtual ~RealizedFont() = default;

  // GetTextMetricsW's answer in device units (the API layer converts to logical).
  virtual const TEXTMETRICW& Metrics() const = 0;
  // The face the mapper chose, as GetTextFaceW reports it.
  virtual const std::u16string& FaceName() const = 0;
  virtual Smoothing smoothing() const = 0;
  // Baseline direction in device space as a unit vector (1, 0 for upright text), and the matching
  // "down" direction (0, 1 upright; mirrored transforms flip it).
  virtual void BaselineDirection(double* x, double* y) const = 0;
  virtual void DownDirection(double* x, double* y) const = 0;

  // UTF-16 code unit (or, above the BMP, code point) to glyph index; 0 for none (the font's default
  // glyph is then drawn). has_glyph tells a real 0 from a missing one.
  virtual uint16_t GlyphIndex(char32_t code_point, bool* has_glyph = nullptr) const = 0;
  virtual GlyphAdvance Advance(uint16_t glyph) const = 0;
  // Shared, cached coverage; never null (a blank glyph has an empty bitmap). Thread-safe.
  virtual std::shared_ptr<const GlyphBitmap> Glyph(uint16_t glyph) const = 0;
  // ABC widths of a glyph in logical units, as GetCharABCWidthsW reports them.
  virtual ABC AbcWidths(uint16_t glyph) const = 0;
  // The part of a glyph's coverage inside box (device pixels relative to the pen position, like
  // GlyphBitmap::left/top), rendered now and not cached; for oversize glyphs. An empty result when
  // the box misses the glyph or itself passes kMaxGlyphBitmapBytes.
  virtual GlyphBitmap GlyphInBox(uint16_t glyph, const RECT& box) const = 0;
  // Device-to-logical factors for horizontal and vertical extents (GetTextMetricsW, GetCharWidth32W
  // and GetTextExtentPoint32W multiply device figures by these and round half up).
  virtual double LogicalPerDeviceX() const = 0;
  virtual double LogicalPerDeviceY() const = 0;

  virtual LineGeometry Underline() const = 0;
  virtual LineGeometry Strikeout() const = 0;
};

// Realises the font selected into dc for its current mapping, transform and surface depth. Null only
// when no font at all can be found on the system (fontconfig finds nothing), so callers fail the call.
std::shared_ptr<const RealizedFont> RealizeFont(const Dc& dc);
std::shared_ptr<const RealizedFont> RealizeFont(const FontRequest& request);
// The request RealizeFont(dc) makes.
FontRequest RequestFor(const Dc& dc);

// The ANSI code page the platform uses for a LOGFONT character set (1252 for ANSI_CHARSET, 932 for
// SHIFTJIS_CHARSET, ...). DEFAULT_CHARSET and unknown values give the system's code page, 1252.
// SYMBOL_CHARSET gives CP_SYMBOL (42): bytes map to U+F000 + byte.
inline constexpr UINT kCodePageSymbol = 42;
UINT CodePageOfCharset(BYTE charset);

// Converts bytes in code_page to UTF-16 as the platform's MultiByteToWideChar does. When
// unit_to_byte is given it receives, for each UTF-16 unit, the index of the byte that began its
// character (so a Dx array indexed by bytes can be read per character). Invalid sequences become
// U+FFFD / the code page's default, never a failure; false only for an unusable code page.
bool CodePageToUtf16(UINT code_page, const char* bytes, size_t size, std::u16string* out,
                     std::vector<uint32_t>* unit_to_byte = nullptr);

}  // namespace qel::gdi::text
