// CaptureDib: the one way rendered pixels leave GDI. The block is sized once, from the header, and
// refused before anything is allocated when that size does not fit 32 bits.
#include "raster/capture_dib.h"

#include "common/bytes.h"

namespace qel {

void InitDibHeader(BITMAPINFOHEADER* header, int32_t width, int32_t height, int32_t bits) {
  header->biSize = kDibHeaderBytes;
  header->biWidth = width;
  header->biHeight = height;
  header->biPlanes = 1;
  uint16_t depth = 24;
  if (bits <= 1) {
    depth = 1;
  } else if (bits <= 4) {
    depth = 4;
  } else if (bits <= 8) {
    depth = 8;
  } else if (bits == 16) {
    depth = 16;
  }
  header->biBitCount = depth;
  header->biSizeImage = DibStride(width, depth) * static_cast<uint32_t>(height);
}

uint16_t DibColorCount(const void* header) {
  const auto* bytes = static_cast<const uint8_t*>(header);
  const uint32_t size = LoadU32(bytes);
  uint16_t depth = 0;
  if (size == kDibHeaderBytes) {
    depth = LoadU16(bytes + 14);
    const uint32_t used = LoadU32(bytes + 32);
    // Not capped at 2^depth: the count is what the header says.
    if (depth <= 8 && used != 0) return static_cast<uint16_t>(used);
  } else {
    depth = LoadU16(bytes + 10);  // BITMAPCOREHEADER bcBitCount
  }
  switch (depth) {
    case 1: return 2;
    case 4: return 16;
    case 8: return 256;
    default: return 0;
  }
}

uint16_t DibPaletteBytes(const void* header) {
  const uint32_t entry = LoadU32(header) == kDibHeaderBytes ? 4 : 3;
  return static_cast<uint16_t>(DibColorCount(header) * entry);
}

int32_t PelsPerMeterFromDpi(int32_t dpi) { return WrapAdd32(WrapMul32(dpi, 10000), 127) / 254; }

HeapHandle CaptureDib(HDC dc, HBITMAP bitmap, HPALETTE palette, uint32_t usage) {
  if (bitmap == nullptr) return 0;
  BITMAP bm{};
  if (GetObjectA(bitmap, sizeof(bm), &bm) == 0) return 0;

  BITMAPINFOHEADER header;
  qelMemSet(&header, 0, sizeof(header));
  InitDibHeader(&header, bm.bmWidth, bm.bmHeight, static_cast<int32_t>(bm.bmPlanes) * bm.bmBitsPixel);
  const uint32_t table_bytes = DibPaletteBytes(&header);

  // Only positive sizes whose whole block fits 32 bits are captured; anything else is refused here,
  // before the header's wrapping biSizeImage could size a block too small for GetDIBits.
  uint32_t block_bytes = 0;
  if (bm.bmWidth <= 0 || bm.bmHeight <= 0) return 0;
  const uint64_t stride = ((static_cast<uint64_t>(bm.bmWidth) * header.biBitCount + 31) >> 3) & ~3ull;
  if (!CheckedMulAdd32(stride, static_cast<uint64_t>(bm.bmHeight),
                       kDibHeaderBytes + table_bytes + kDibTrailingBytes, &block_bytes)) {
    return 0;
  }

  const HeapHandle handle = qelHeapAlloc(0, block_bytes, 0);
  if (handle == 0) return 0;
  auto* block = static_cast<uint8_t*>(qelHeapLock(0, handle, 0));
  if (block == nullptr) {
    qelHeapFree(0, handle);
    return 0;
  }
  qelMemZero(block, kDibHeaderBytes + table_bytes);
  qelMemCopy(block, &header, kDibHeaderBytes);

  HPALETTE chosen = palette != nullptr ? palette : static_cast<HPALETTE>(GetStockObject(DEFAULT_PALETTE));
  HPALETTE previous = nullptr;
  if (chosen != nullptr) {
    previous = SelectPalette(dc, chosen, FALSE);
    RealizePalette(dc);
  }

  HeapHandle result = 0;
  auto* info = reinterpret_cast<BITMAPINFO*>(block);
  if (GetDIBits(dc, bitmap, 0, static_cast<UINT>(bm.bmHeight), block + kDibHeaderBytes + table_bytes,
                info, usage) == 0) {
    qelHeapUnlock(0, handle, 0);
    qelHeapFree(0, handle);
  } else {
    auto* captured = reinterpret_cast<BITMAPINFOHEADER*>(block);
    captured->biClrUsed = DibColorCount(block);
    const int32_t pels = PelsPerMeterFromDpi(GetDeviceCaps(dc, LOGPIXELSX));
    captured->biXPelsPerMeter = pels;
    captured->biYPelsPerMeter = pels;
    qelHeapUnlock(0, handle, 1);
    result = handle;
  }

  if (previous != nullptr) SelectPalette(dc, previous, FALSE);
  return result;
}

}  // namespace qel
