// The GDI objects behind handles: pens, brushes, palettes, fonts, bitmaps and regions, plus the base
// every handle-table entry derives from. Plain data: creation rules live in the api files, pixels in
// gdi/scan. Nothing here may outlive the handle table's shared ownership.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "qel_gdi_api.h"
#include "region.h"
#include "surface.h"

namespace qel::gdi {

// Base of every handle-table entry. type is the platform's OBJ_* value, fixed at creation.
// select_count and delete_pending are guarded by the handle table's lock: an object still selected
// into a DC survives DeleteObject (which reports success) and dies when the last DC lets go of it,
// as the platform does.
class GdiObject {
 public:
  explicit GdiObject(DWORD object_type) : type(object_type) {}
  virtual ~GdiObject() = default;
  GdiObject(const GdiObject&) = delete;
  GdiObject& operator=(const GdiObject&) = delete;

  const DWORD type;
  bool stock = false;
  HGDIOBJ handle = nullptr;
  uint32_t select_count = 0;
  bool delete_pending = false;
};

class Pen : public GdiObject {
 public:
  explicit Pen(DWORD object_type = OBJ_PEN) : GdiObject(object_type) {}
  bool extended = false;           // made by ExtCreatePen: GetObject answers with EXTLOGPEN
  DWORD style = PS_SOLID;          // full style word (type, end cap, join, dash style)
  DWORD width = 0;                 // logical width; 0 and 1 are cosmetic-thin
  COLORREF color = 0;
  UINT brush_style = BS_SOLID;     // extended pens only
  ULONG_PTR brush_hatch = 0;
  std::vector<DWORD> user_style;   // PS_USERSTYLE entries
  bool dc_pen = false;             // the DC_PEN stock object: colour comes from the DC

  DWORD DashStyle() const { return style & PS_STYLE_MASK; }
  bool IsGeometric() const { return (style & PS_TYPE_MASK) == PS_GEOMETRIC; }
};

class Bitmap;

class Brush : public GdiObject {
 public:
  Brush() : GdiObject(OBJ_BRUSH) {}
  UINT style = BS_SOLID;
  COLORREF color = 0;
  ULONG_PTR hatch = 0;             // hatch style, or what GetObject reports for pattern brushes
  // BS_PATTERN and BS_DIBPATTERN(PT): a private copy of the pattern, taken at creation so the source
  // bitmap or packed DIB may be freed at once.
  std::shared_ptr<Bitmap> pattern;
  UINT dib_usage = DIB_RGB_COLORS;
  std::vector<WORD> pal_indices;   // DIB_PAL_COLORS patterns resolve against the DC's palette on use
  bool dc_brush = false;           // the DC_BRUSH stock object
};

class Palette : public GdiObject {
 public:
  Palette() : GdiObject(OBJ_PAL) {}
  std::vector<PALETTEENTRY> entries;
};

class Font : public GdiObject {
 public:
  Font() : GdiObject(OBJ_FONT) {}
  LOGFONTW logfont{};
};

class RegionObject : public GdiObject {
 public:
  RegionObject() : GdiObject(OBJ_REGION) {}
  Region region;
};

class Dc;

// A bitmap's pixels as one DIB in memory, whatever made it. Device bitmaps (CreateBitmap,
// CreateCompatibleBitmap) are stored top-down with DWORD rows like any DIB but report the platform's
// WORD-aligned bmWidthBytes; DIB sections keep the orientation and header they were made with.
class Bitmap : public GdiObject {
 public:
  Bitmap() : GdiObject(OBJ_BITMAP) {}
  ~Bitmap() override;

  int32_t width = 0, height = 0;   // pixels, both positive
  uint16_t bit_count = 1;
  bool is_dib = false;             // a DIB section
  bool top_down = true;            // row 0 in memory is the top row
  uint8_t* bits = nullptr;         // owned, zero-filled at creation, stride * height bytes
  size_t stride = 0;               // bytes per stored row (DWORD-aligned)
  uint32_t red_mask = 0, green_mask = 0, blue_mask = 0;
  DWORD compression = BI_RGB;      // what GetObject reports (BI_BITFIELDS for 16-bit sections)
  std::vector<RGBQUAD> colors;     // colour table for <= 8 bpp (mono device bitmaps: black, white)
  BITMAPINFOHEADER header{};       // DIB sections: the reported header (positive height, size image)
  Dc* selected_into = nullptr;     // guarded by the handle table lock

  DibSurface Surface();
};

// Row bytes of a device bitmap as the platform reports them (WORD-aligned).
inline size_t DeviceBitmapWidthBytes(int32_t width, uint16_t bit_count) {
  return ((static_cast<size_t>(width) * bit_count + 15) / 16) * 2;
}

}  // namespace qel::gdi
