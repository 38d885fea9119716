// Reading a caller's BITMAPINFO (or BITMAPCOREINFO) into one checked description: size, orientation,
// format, masks and a resolved colour table. Used by DIB sections, DIB pattern brushes, GetDIBits,
// SetDIBits and the DIB blits. Never reads pixels and never allocates pixel memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "dib_packed.h"
#include "gdi_object.h"

namespace qel::gdi {

struct DibInfo {
  uint32_t header_size = 0;     // 12 (core) or >= 40
  int32_t width = 0;
  int32_t height = 0;           // absolute
  bool top_down = false;
  uint16_t bit_count = 0;
  DWORD compression = BI_RGB;
  uint32_t red_mask = 0, green_mask = 0, blue_mask = 0;
  uint32_t table_entries = 0;   // entries the header declares (and that follow it in memory)
  size_t table_bytes = 0;       // bytes of colour table / masks after the header
  std::vector<RGBQUAD> colors;  // resolved, 2^bit_count entries for <= 8 bpp (missing ones black)
  size_t stride = 0;            // bytes per row (uncompressed formats)
  size_t image_bytes = 0;       // stride * height, or biSizeImage for RLE
  const BITMAPINFOHEADER* info_header = nullptr;  // null for core headers
};

enum class DibFail : uint8_t { kNone, kNull, kBadHeader, kBadFormat, kTooLarge };

// usage: DIB_RGB_COLORS, or DIB_PAL_COLORS with palette giving the entries (see PalColorsModulus).
// allow_rle accepts BI_RLE4/BI_RLE8 (blits and SetDIBits, not DIB sections).
DibFail ParseDibInfo(const BITMAPINFO* info, UINT usage, const Palette* palette, bool allow_rle,
                     DibInfo* out);

// DIB_PAL_COLORS indices pick palette entry (index mod this): the smaller of the palette's size and the
// entries the header declares (probed: a 4-bit table under the 20-entry default palette wraps at 16,
// an 8-entry table at 8, a full 8-bit one at 20).
uint32_t PalColorsModulus(const Palette& palette, const DibInfo& info);

// The caller's BITMAPINFO as the scan room's packed description, for blit sources and SetDIBits. The
// header carries no length, so the bytes read are those it declares (header, masks, table), after
// ParseDibInfo has accepted it. RLE is allowed.
bool ParsePackedSource(const BITMAPINFO* info, UINT usage, const Palette* palette, DibInfo* d,
                       PackedDib* out);
// Bytes of pixel data a packed source holds: rows stored rows, or biSizeImage for an RLE stream (the
// decoder never reads past it). 0 when absurd.
size_t PackedSourceBytes(const PackedDib& dib, uint64_t rows);

// The default masks of BI_RGB DIBs.
void DefaultMasks(uint16_t bit_count, uint32_t* r, uint32_t* g, uint32_t* b);

// The DibSurface of pixel memory laid out as info says (uncompressed only).
DibSurface DescribeDib(const DibInfo& info, uint8_t* bits);

// Allocates a zeroed bitmap of the given format (no handle yet); null on limits or no memory.
std::shared_ptr<Bitmap> AllocateBitmap(int32_t width, int32_t height, uint16_t bit_count);

}  // namespace qel::gdi
