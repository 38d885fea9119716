// Capture of a selected bitmap into a PackedDib block, and the header arithmetic behind it.
#pragma once

#include <cstdint>

#include "host/qel_host.h"
#include "qel_gdi_api.h"

namespace qel {

// Bytes of a BITMAPINFOHEADER; also where the rows of a 24-bit PackedDib begin.
inline constexpr uint32_t kDibHeaderBytes = 40;
// 8-bit captures carry 256 RGBQUAD (or index) entries between header and rows.
inline constexpr uint32_t kGreyTableBytes = 1024;
// Every PackedDib ends with this many bytes that are allocated and never written.
inline constexpr uint32_t kDibTrailingBytes = 10;

// Row length of a DIB: the row's bits rounded up to whole 32-bit words, in wrapping 32-bit arithmetic.
inline uint32_t DibStride(int32_t width, uint32_t depth) {
  return ((static_cast<uint32_t>(width) * depth + 31) >> 3) & ~3u;
}

void InitDibHeader(BITMAPINFOHEADER* header, int32_t width, int32_t height, int32_t bits);
uint16_t DibColorCount(const void* header);
uint16_t DibPaletteBytes(const void* header);

// Pixels per metre from dots per inch, rounded to nearest as the capture records it.
int32_t PelsPerMeterFromDpi(int32_t dpi);

// Copies the bitmap selected into dc into a new unlocked PackedDib; 0 on any failure.
HeapHandle CaptureDib(HDC dc, HBITMAP bitmap, HPALETTE palette, uint32_t usage);

}  // namespace qel
