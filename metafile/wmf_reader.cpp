// ReadWindowsMetafile and SizeFromPlaceableHeader. Only bytes the stream really delivered ever reach
// the conversion; the placeable header is never part of what is converted.
#include "common/bytes.h"
#include "metafile/metafile.h"

namespace qel {
namespace {

constexpr uint16_t kMemoryMetafile = 1;
constexpr uint16_t kDiskMetafile = 2;

bool ReadExactly(SourceStream* stream, void* destination, uint32_t count) {
  return stream->Read(stream, destination, count) == count;
}

// Pixels of one bounding-box extent; both truncations are intended.
int32_t PixelsFromUnits(int32_t extent, uint16_t units_per_inch) {
  const int32_t tenths_mm = extent * 254 / static_cast<int32_t>(units_per_inch);
  return TruncToInt32(static_cast<double>(tenths_mm) * kPixelsPerTenthMm);
}

}  // namespace

HENHMETAFILE ReadWindowsMetafile(SourceStream* stream, uint8_t placeable[kPlaceableBytes]) {
  if (stream->Read == nullptr || stream->Seek == nullptr) return nullptr;
  uint8_t key[4] = {};
  stream->Seek(stream, 0, kSeekFromStart);
  if (!ReadExactly(stream, key, sizeof(key))) return nullptr;

  uint32_t start = 0;
  if (LoadU32(key) == kPlaceableKey) {
    stream->Seek(stream, 0, kSeekFromStart);
    if (!ReadExactly(stream, placeable, kPlaceableBytes)) return nullptr;
    start = kPlaceableBytes;
  } else {
    qelMemZero(placeable, kPlaceableBytes);
  }

  uint8_t header[kMetaHeaderBytes] = {};
  stream->Seek(stream, static_cast<int32_t>(start), kSeekFromStart);
  if (!ReadExactly(stream, header, sizeof(header))) return nullptr;
  const uint16_t type = LoadU16(header);
  if (type != kMemoryMetafile && type != kDiskMetafile) return nullptr;

  // mtSize counts 16-bit words; a count whose byte size wraps 32 bits describes no real file.
  const uint32_t words = LoadU32(header + 6);
  if (words > UINT32_MAX / 2) return nullptr;
  const uint32_t size = words * 2;

  const HeapHandle handle = qelHeapAlloc(0, size, 0);
  if (handle == 0) return nullptr;
  void* block = qelHeapLock(0, handle, 0);
  if (block == nullptr) {
    qelHeapFree(0, handle);
    return nullptr;
  }
  stream->Seek(stream, static_cast<int32_t>(start), kSeekFromStart);
  const bool complete = ReadExactly(stream, block, size);
  stream->Seek(stream, 0, kSeekFromStart);
  HENHMETAFILE metafile =
      complete ? SetWinMetaFileBits(size, static_cast<const BYTE*>(block), nullptr, nullptr) : nullptr;
  qelHeapUnlock(0, handle, 0);
  qelHeapFree(0, handle);
  return metafile;
}

int32_t SizeFromPlaceableHeader(RECT* rect, const uint8_t placeable[kPlaceableBytes]) {
  rect->left = 0;
  rect->top = 0;
  const uint16_t units_per_inch = LoadU16(placeable + 14);
  if (units_per_inch == 0) return 0;
  const int32_t left = LoadI16(placeable + 6);
  const int32_t top = LoadI16(placeable + 8);
  const int32_t right = LoadI16(placeable + 10);
  const int32_t bottom = LoadI16(placeable + 12);
  rect->right = PixelsFromUnits(right - left, units_per_inch);
  rect->bottom = PixelsFromUnits(bottom - top, units_per_inch);
  return 1;
}

}  // namespace qel
