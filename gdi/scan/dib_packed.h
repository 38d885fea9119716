// A caller's packed DIB (BITMAPINFOHEADER or BITMAPCOREHEADER, masks, colour table) read from raw
// bytes into one checked description, and its pixels viewed (or RLE-decoded) as a blit source.
// Reads bytes only through a bounded reader; never trusts a size the bytes declare.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "blit.h"
#include "surface.h"

namespace qel::gdi {

enum class PackedDibFail : uint8_t { kNone, kTruncated, kBadHeader, kBadFormat, kTooLarge, kBadUsage };

struct PackedDib {
  uint32_t header_size = 0;      // 12 (core) or >= 40
  int32_t width = 0;
  int32_t height = 0;            // absolute
  bool top_down = false;
  uint16_t bit_count = 0;
  uint32_t compression = BI_RGB;  // BI_RGB, BI_RLE8, BI_RLE4 or BI_BITFIELDS
  uint32_t red_mask = 0, green_mask = 0, blue_mask = 0;
  uint32_t size_image = 0;       // biSizeImage: the RLE stream length
  RGBQUAD colors[256] = {};      // <= 8 bpp: 2^bit_count entries, those the header leaves out black
  uint32_t color_count = 0;
  size_t info_bytes = 0;         // header + masks + table: where the bits start in a packed DIB
  size_t stride = 0;             // bytes per uncompressed row
};

// usage DIB_RGB_COLORS, or DIB_PAL_COLORS with the DC's palette (an index picks entry index modulo
// palette_count). Masks of BI_RGB 16/32-bpp DIBs are the 555/888 defaults.
PackedDibFail ParsePackedDib(const uint8_t* info, size_t info_size, uint32_t usage,
                             const PALETTEENTRY* palette, uint32_t palette_count, PackedDib* out);

// The pixels of a packed DIB as a blit source in device orientation. Uncompressed bits are viewed in
// place (rows rows of them; a short buffer is refused); RLE streams are decoded into owned memory.
class DibImage {
 public:
  // rows: how many stored rows the bits hold (SetDIBitsToDevice's scan count; the height otherwise).
  // A top-down DIB whose buffer is short keeps the rows that are there; bottom-up needs them all.
  PackedDibFail Open(const PackedDib& dib, const uint8_t* bits, size_t bits_size, int32_t rows);
  BlitSource Source() const {
    return BlitSource{&surface_, SurfaceKind::kDib, coverage_top_, coverage_step_, /*packed=*/true};
  }
  const DibSurface& surface() const { return surface_; }

 private:
  DibSurface surface_{};
  std::unique_ptr<uint8_t[]> decoded_;
  std::unique_ptr<uint8_t[]> coverage_;
  const uint8_t* coverage_top_ = nullptr;
  ptrdiff_t coverage_step_ = 0;
};

// StretchDIBits core. The source rectangle is in DIB coordinates: y counts from the bottom of the
// picture for bottom-up and top-down DIBs alike. A negative source height draws nothing.
BlitFail StretchDibBits(const BlitTarget& dst, BlitRect dst_rect, const PackedDib& dib,
                        const uint8_t* bits, size_t bits_size, BlitRect src_rect, const BrushFill* brush,
                        uint32_t rop, StretchMode mode, const BlitColors& colors);

// SetDIBitsToDevice core: the bits hold scans [start_scan, start_scan + scans) of the DIB (clamped to
// its height); *scans_set receives how many that is.
BlitFail SetDibBitsToDevice(const BlitTarget& dst, int32_t x_dst, int32_t y_dst, int32_t width,
                            int32_t height, int32_t x_src, int32_t y_src, uint32_t start_scan,
                            uint32_t scans, const PackedDib& dib, const uint8_t* bits, size_t bits_size,
                            const BlitColors& colors, uint32_t* scans_set);

}  // namespace qel::gdi
