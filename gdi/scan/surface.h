// Device-space pixel memory shared by the scan and objects rooms: a DIB's rows, its format and colour
// table, clip rectangles and a realised brush. Knows no DCs, mapping modes or paths, and never allocates.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "qel_gdi_api.h"

namespace qel::gdi {

// One DIB's pixel memory, described in device orientation: row y = 0 is the top visible row whatever
// the DIB's own storage order, so bottom-up DIBs simply have a negative row_step. Rows are the DIB's
// own rows (DWORD-padded in memory); nothing here reads or writes outside width x height.
struct DibSurface {
  uint8_t* top_row;            // address of the TOP visible row (device y = 0)
  ptrdiff_t row_step;          // bytes from device row y to y+1 (negative for bottom-up DIBs)
  int32_t width, height;       // pixels
  uint16_t bit_count;          // 1, 4, 8, 16, 24, 32
  uint32_t red_mask, green_mask, blue_mask;  // 16/32: the masks in force (BI_RGB defaults 555 / 888)
  const RGBQUAD* colors;       // colour table for <= 8 bpp
  uint32_t color_count;
};

struct ClipRects { const RECT* rects; size_t count; };  // device space, disjoint, y-x sorted (bands)

struct BrushFill {             // a brush realised for one surface
  enum class Kind : uint8_t { kNull, kSolid, kPattern };
  Kind kind;
  uint32_t solid;              // destination pixel value (kSolid)
  const uint32_t* pattern;     // pattern_width*pattern_height destination pixel values, row 0 on top
  const uint8_t* opaque;       // nullptr: all opaque; else 0 marks a pixel not to paint (hatch gaps in
                               //   TRANSPARENT background mode)
  int32_t pattern_width, pattern_height;
  int32_t origin_x, origin_y;  // device brush origin
};

// The masks a BI_RGB DIB of 16 or 32 bits implies; 24 bpp is stored B, G, R and uses the 888 masks.
inline constexpr uint32_t kRed555 = 0x7C00, kGreen555 = 0x03E0, kBlue555 = 0x001F;
inline constexpr uint32_t kRed565 = 0xF800, kGreen565 = 0x07E0, kBlue565 = 0x001F;
inline constexpr uint32_t kRed888 = 0xFF0000, kGreen888 = 0x00FF00, kBlue888 = 0x0000FF;

// COLORREF with this top byte names a colour-table index directly (DIBINDEX); <= 8 bpp only.
inline constexpr uint32_t kDibIndexTag = 0x10FF0000;

// Bytes in one stored row: rows are padded to a whole DWORD. 0 when the width is absurd.
size_t DibRowBytes(int32_t width, uint16_t bit_count);

// Maps an RGB colour (top byte ignored, except the DIBINDEX tag) to this surface's pixel value;
// palettised surfaces take the nearest table entry. PALETTEINDEX/PALETTERGB are the caller's to resolve.
uint32_t ColorToPixel(const DibSurface&, COLORREF);
// The RGB a pixel value stands for; indices past the colour table give black.
COLORREF PixelToColor(const DibSurface&, uint32_t pixel);
// Unchecked: the caller has clipped (x, y) to the surface.
uint32_t ReadPixel(const DibSurface&, int32_t x, int32_t y);
void WritePixel(const DibSurface&, int32_t x, int32_t y, uint32_t pixel);

// Pens and brushes on a 1-bpp surface (DIB or mono bitmap) follow the background colour rather than the
// nearest entry, so a hatch or dash never vanishes; other depths give ColorToPixel.
uint32_t ColorToPenPixel(const DibSurface&, COLORREF color, COLORREF bk_color);

// A solid brush realised on a monochrome device bitmap: the colour's grey level as an 8x8 ordered
// dither, row 0 on top, anchored at the brush origin; 1 is white. (1-bpp DIBs are not dithered.)
void DitherMonoBrush(COLORREF color, uint32_t pattern[64]);

// Index of the table entry nearest to colour (the rule palettised surfaces use); 0 for an empty table.
uint32_t NearestColorIndex(const RGBQUAD* colors, uint32_t count, COLORREF color);

// ColorToPixel for one surface, remembered colour by colour: loops that map many pixels onto one
// palettised surface (blends, conversions between formats) search its table once per distinct colour.
// The surface's colour table must not change while the memo lives. Direct-colour surfaces need no
// search and go straight through.
class ColorToPixelMemo {
 public:
  explicit ColorToPixelMemo(const DibSurface& surface) : surface_(surface) {}
  uint32_t operator()(COLORREF color) {
    if (surface_.bit_count > 8) return ColorToPixel(surface_, color);
    return Lookup(color);
  }

 private:
  static constexpr uint32_t kSlotBits = 12;
  uint32_t Lookup(COLORREF color);
  uint32_t Search(COLORREF color) const;

  // The table's distinct colours in index order, each at its lowest index: duplicates can never win
  // (the lowest index wins a tie), and a palette realised into 256 entries has few distinct ones.
  struct Distinct {
    uint32_t count = 0;
    uint8_t red[256], green[256], blue[256];
    uint16_t index[256];
  };

  const DibSurface& surface_;
  // (colour << 32) | (pixel << 1) | 1 per slot, 0 when empty; allocated on first use.
  std::unique_ptr<uint64_t[]> slots_;
  std::unique_ptr<Distinct> distinct_;
};

}  // namespace qel::gdi
