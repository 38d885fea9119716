// The decode at creation and the data operations over the decoded blocks. The data operations
// neither allocate nor lock, and never read outside the pixel and mask blocks.
#include <cstring>

#include "common/bytes.h"
#include "metafile/metafile.h"
#include "plugin/plug.h"
#include "raster/capture_dib.h"
#include "raster/render.h"

namespace qel {
namespace {

constexpr uint32_t kShortStreamBytes = 10;  // streams this short hold no metafile

struct DibGeometry {
  uint32_t header_bytes;
  int32_t width;
  int32_t height;
  uint16_t bit_count;
};

// Offsets 0, 4, 8 and 14 are biSize, biWidth, biHeight and biBitCount of the BITMAPINFOHEADER that
// starts the block.
DibGeometry ReadGeometry(const uint8_t* block) {
  return DibGeometry{LoadU32(block), LoadI32(block + 4), LoadI32(block + 8), LoadU16(block + 14)};
}

}  // namespace

// Reads the first four bytes of buffer, so it must run before the record is copied over them.
uint32_t OutRecordCopyLength(const void* buffer, int32_t own_size) {
  const int32_t caller_size = LoadI32(buffer);
  const int32_t n = caller_size < own_size ? caller_size : own_size;
  return n > 0 ? static_cast<uint32_t>(n) : 0;
}

// On success the blocks go to the record still locked, because GetImageInfo and ReadRows use the
// stored pointers without locking. On failure the handles obtained here are freed and the record
// is left untouched.
int32_t DecodeSource(SourceStream* source, PlugStruct* record) {
  if (source->Seek == nullptr) return 0;
  // Taken unsigned: a "negative" length is a large one and passes.
  const uint32_t length = source->Seek(source, 0, kSeekFromEnd);
  if (length <= kShortStreamBytes) return 0;

  HeapHandle mask = 0;
  const HeapHandle pixel = LoadMetafileImage(source, kWhite, &mask);
  if (pixel == 0) {
    if (mask != 0) qelHeapFree(0, mask);
    return 0;
  }
  auto* pixels = static_cast<uint8_t*>(qelHeapLock(0, pixel, 0));
  uint8_t* mask_bytes = nullptr;
  if (pixels != nullptr && mask != 0) mask_bytes = static_cast<uint8_t*>(qelHeapLock(0, mask, 0));
  // A block that cannot be locked cannot serve the host: give up the whole image.
  if (pixels == nullptr || (mask != 0 && mask_bytes == nullptr)) {
    // Only the pixel block can hold a lock here: the mask is not tried when pixels is null, and
    // otherwise its own lock has failed.
    if (pixels != nullptr) qelHeapUnlock(0, pixel, 0);
    qelHeapFree(0, pixel);
    if (mask != 0) qelHeapFree(0, mask);
    return 0;
  }
  record->pixel_handle = pixel;
  record->pixel_pointer = pixels;
  if (mask != 0) {
    record->mask_handle = mask;
    record->mask_pointer = mask_bytes;
  }
  return 1;
}

// The caller owns the returned block and the one in mask. The early returns do not write mask, so
// it must be 0 on entry, as in DecodeSource.
HeapHandle LoadMetafileImage(SourceStream* source, COLORREF background, HeapHandle* mask) {
  if (source->GetFileName == nullptr) return 0;
  RECT rect{};
  HENHMETAFILE metafile = OpenMetafile(source, &rect);
  if (metafile == nullptr) return 0;
  // Moves the frame to the origin: left 10, top 20, right 110, bottom 70 becomes 0, 0, 100, 50.
  OffsetRect(&rect, WrapNeg32(rect.left), WrapNeg32(rect.top));
  const HeapHandle pixel = RenderOpaque(metafile, &rect, background);
  // Without pixels the decode fails whatever the mask holds; a frame too large for the opaque canvas
  // would otherwise still cost two full playbacks into the 8-bit one.
  *mask = pixel != 0 ? RenderMask(metafile, &rect) : 0;
  DeleteEnhMetaFile(metafile);
  return pixel;
}

// Must run before GetFormatInfo and ReadRows: it stores the size, bit depth and strides they work
// from, and puts the row cursor back to 0. This happens even when info is null.
int32_t QEL_CDECL GetImageInfo(PlugStruct* record, void* info) noexcept {
  // A record made without decoding has no image to describe.
  if (record == nullptr || record->pixel_pointer == nullptr) return 0;
  const DibGeometry dib = ReadGeometry(record->pixel_pointer);
  ImageInfo& image = record->image_info;
  image.size = kImageInfoBytes;
  image.width = dib.width;
  image.height = dib.height;
  image.bits_per_pixel = record->mask_handle != 0 ? 32 : 24;
  image.field_20 = 2;
  image.field_8 = 1;
  image.field_28 = 1;
  record->source_bit_depth = dib.bit_count;
  record->row_cursor = 0;
  // DIB rows are padded to 4 bytes: 24 bits at width 5 give 15, plus 3 is 18, masked to 16. The
  // mask has one byte per pixel, so its stride is 8 there.
  record->pixel_stride =
      WrapAdd32(WrapMul32(static_cast<int32_t>(record->source_bit_depth >> 3), dib.width), 3) & ~3;
  if (record->mask_handle != 0) record->mask_stride = WrapAdd32(dib.width, 3) & ~3;
  if (info != nullptr) {
    const uint32_t n = OutRecordCopyLength(info, kImageInfoBytes);
    if (n != 0) qelMemCopy(info, &image, n);
  }
  return 1;
}

int32_t QEL_CDECL GetFormatInfo(PlugStruct* record, void* format) noexcept {
  if (record == nullptr || format == nullptr) return 0;
  auto* out = static_cast<uint8_t*>(format);
  const int32_t width = record->image_info.width;
  // Rounded up to whole bytes without row padding: 24 bits at width 5 give 120, plus 7 is 127,
  // shifted down to 15, where pixel_stride is 16.
  const int32_t row_bytes =
      WrapAdd32(WrapMul32(static_cast<int32_t>(record->source_bit_depth), width), 7) >> 3;
  StoreI32(out + offsetof(FormatInfo, size), kFormatInfoBytes);
  StoreI32(out + offsetof(FormatInfo, field_4), 1);
  StoreI32(out + offsetof(FormatInfo, field_8), 1);
  StoreI32(out + offsetof(FormatInfo, has_mask), record->mask_handle != 0 ? 1 : 0);
  StoreI32(out + offsetof(FormatInfo, field_1052), 0);
  StoreI32(out + offsetof(FormatInfo, field_1056), 0);
  StoreI32(out + offsetof(FormatInfo, width), width);
  StoreI32(out + offsetof(FormatInfo, height), record->image_info.height);
  StoreI32(out + offsetof(FormatInfo, row_bytes), row_bytes);
  StoreI32(out + offsetof(FormatInfo, field_1072), 2);
  StoreI32(out + offsetof(FormatInfo, field_1076), 1);
  StoreI32(out + offsetof(FormatInfo, field_1080), 255);
  StoreU16(out + offsetof(FormatInfo, field_1084), 0);
  return 1;
}

int32_t QEL_CDECL GetFormatInfo2(PlugStruct* record, void* format) noexcept {
  return GetFormatInfo(record, format);
}

// Once the record has pixels, returns count and moves the cursor by it even if nothing was copied,
// so a call with a null destination skips rows. With a mask each output pixel takes 4 bytes,
// otherwise 3.
int32_t QEL_CDECL ReadRows(PlugStruct* record, int32_t count, uint8_t** destination,
                           int32_t row_distance) noexcept {
  if (record == nullptr || record->pixel_pointer == nullptr) return 0;
  const int32_t first = record->row_cursor;
  const int32_t width = record->image_info.width;
  const int32_t height = record->image_info.height;
  if (count > 0 && width > 0 && destination != nullptr && *destination != nullptr) {
    uint8_t* const base = *destination;
    // The block's first field is the header length, so adding it lands right behind the header.
    const uint8_t* pixels = record->pixel_pointer + LoadU32(record->pixel_pointer);
    const uint8_t* mask =
        record->mask_pointer != nullptr ? record->mask_pointer + LoadU32(record->mask_pointer) : nullptr;
    for (int32_t i = 0; i < count; ++i) {
      // Rows outside the picture are not in the blocks: they are skipped, never read.
      const int64_t row = static_cast<int64_t>(first) + i;
      if (row < 0 || row >= height) continue;
      // Placed by i, not by row, so a skipped row leaves its gap untouched. A negative
      // row_distance fills the buffer upwards from base.
      uint8_t* out = base + static_cast<intptr_t>(i) * row_distance;
      const uint8_t* in = pixels + static_cast<size_t>(row) * static_cast<uint32_t>(record->pixel_stride);
      if (mask == nullptr) {
        std::memcpy(out, in, static_cast<size_t>(width) * 3);
        continue;
      }
      const uint8_t* opacity = mask + static_cast<size_t>(row) * static_cast<uint32_t>(record->mask_stride);
      for (int32_t x = 0; x < width; ++x) {
        out[0] = in[0];
        out[1] = in[1];
        out[2] = in[2];
        out[3] = opacity[x];
        out += 4;
        in += 3;
      }
    }
  }
  record->row_cursor = WrapAdd32(first, count);
  return count;
}

}  // namespace qel
