// ReadWindowsMetafile and SizeFromPlaceableHeader. Only bytes the stream really delivered ever reach
// the conversion; the placeable header is never part of what is converted. A file whose mtSize claims
// more than the stream holds (writers often count the placeable header in it) is converted from the
// whole records that did arrive.
#include <algorithm>

#include "common/bytes.h"
#include "metafile/metafile.h"

namespace qel {
namespace {

constexpr uint16_t kMemoryMetafile = 1;
constexpr uint16_t kDiskMetafile = 2;
constexpr uint16_t kMetaEofFunction = 0;

bool ReadExactly(SourceStream* stream, void* destination, uint32_t count) {
  return stream->Read(stream, destination, count) == count;
}

// Bytes of the METAHEADER and of the whole records after it within the first `delivered` bytes: the
// walk stops behind META_EOF, before a record that is not all there, and at a record of fewer than
// three words (which the conversion would not step over either). 0 when no whole record arrived.
uint32_t WholeRecordBytes(const uint8_t* block, uint32_t delivered) {
  constexpr uint32_t kRecordHeaderBytes = 6;
  uint32_t end = kMetaHeaderBytes;
  while (delivered - end >= kRecordHeaderBytes) {
    const uint32_t words = LoadU32(block + end);
    const uint16_t function = LoadU16(block + end + 4);
    if (words < 3 || words > (delivered - end) / 2) break;
    end += words * 2;
    if (function == kMetaEofFunction) break;
  }
  return end == kMetaHeaderBytes ? 0 : end;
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

  // mtSize counts 16-bit words; a count beyond the largest metafile taken describes no picture we
  // could convert, and asking for it would only tie up the heap.
  const uint32_t words = LoadU32(header + 6);
  if (words > kMaxWmfBytes / 2) return nullptr;
  const uint32_t size = words * 2;

  const HeapHandle handle = qelHeapAlloc(0, size, 0);
  if (handle == 0) return nullptr;
  void* block = qelHeapLock(0, handle, 0);
  if (block == nullptr) {
    qelHeapFree(0, handle);
    return nullptr;
  }
  stream->Seek(stream, static_cast<int32_t>(start), kSeekFromStart);
  const uint32_t delivered = std::min(stream->Read(stream, block, size), size);
  stream->Seek(stream, 0, kSeekFromStart);
  // A short file is converted as the metafile of the whole records it holds, its mtSize made to say
  // so: nothing the stream did not deliver is ever looked at, by us or by the conversion.
  uint32_t converted = size;
  if (delivered < size) {
    converted = delivered < kMetaHeaderBytes ? 0 : WholeRecordBytes(static_cast<const uint8_t*>(block), delivered);
    if (converted != 0) StoreU32(static_cast<uint8_t*>(block) + 6, converted / 2);
  }
  HENHMETAFILE metafile =
      converted != 0 ? SetWinMetaFileBits(converted, static_cast<const BYTE*>(block), nullptr, nullptr) : nullptr;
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
