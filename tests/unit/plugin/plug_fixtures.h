// Decoder records for the plug-in tests: decoded from test drawings, or made by hand around pixel
// and mask blocks whose every byte is known. Tests only; they close what they open.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "host/qel_host.h"
#include "plugin/plug.h"
#include "tests/support/guarded_buffer.h"
#include "tests/unit/metafile/memory_stream.h"
#include "tests/unit/metafile/temp_file.h"

namespace qel::test {

// Closes the record it holds when it goes.
class RecordCloser {
 public:
  explicit RecordCloser(PlugStruct* record = nullptr) : record_(record) {}
  ~RecordCloser() { Close(); }
  RecordCloser(const RecordCloser&) = delete;
  RecordCloser& operator=(const RecordCloser&) = delete;
  PlugStruct* get() const { return record_; }
  PlugStruct* operator->() const { return record_; }
  void Close() {
    if (record_ != nullptr) record_->ClosePlug(record_);
    record_ = nullptr;
  }

 private:
  PlugStruct* record_;
};

// GetPlugStruct(mode 0) of a stream that names a temporary file holding the bytes, as a host
// offers a file it opened; the file only lives for the decode.
inline PlugStruct* DecodeFile(const std::vector<uint8_t>& bytes, const std::string& suffix,
                              MemoryStream* stream = nullptr) {
  TempFile file(bytes, suffix, "decode");
  MemoryStream local(bytes);
  MemoryStream& used = stream != nullptr ? *stream : local;
  if (stream != nullptr && stream->data.empty()) stream->data = bytes;
  used.name = file.name();
  return GetPlugStruct(used.get(), 0, 0);
}

// A WMF offered through the stream only (its name opens nothing), as after a failed EMF open.
inline PlugStruct* DecodeWmfStream(const std::vector<uint8_t>& bytes) {
  MemoryStream stream(bytes);
  stream.name = u"";
  return GetPlugStruct(stream.get(), 0, 0);
}

// Everything the host learns from a record, read in the host's order.
struct DeliveredImage {
  int32_t info_result = 0;
  ImageInfo info{};
  FormatInfo format{};
  int32_t bytes_per_pixel = 0;
  std::vector<uint8_t> rows;  // stored order (bottom row first), width x bytes_per_pixel each
  int32_t read_result = 0;
};

inline DeliveredImage Deliver(PlugStruct* record) {
  DeliveredImage image;
  image.info.size = sizeof(ImageInfo);
  image.info_result = record->GetImageInfo(record, &image.info);
  record->GetFormatInfo(record, &image.format);
  image.bytes_per_pixel = image.info.bits_per_pixel / 8;
  const int32_t row_bytes = image.info.width * image.bytes_per_pixel;
  if (image.info.width <= 0 || image.info.height <= 0) return image;
  image.rows.assign(static_cast<size_t>(row_bytes) * static_cast<size_t>(image.info.height), 0xEE);
  uint8_t* first = image.rows.data();
  image.read_result = record->ReadRows(record, image.info.height, &first, row_bytes);
  return image;
}

// A record made by GetPlugStruct without decoding, then given blocks of known bytes: pixel
// (x, stored row r) = blue r, green x, red 0xC0 | x; opacity (x, r) = r * 16 + x + 1.
// Heap storage is released by ClosePlug; guarded storage sits right before an inaccessible page,
// so a row read past the last one faults at once.
class HandMadeRecord {
 public:
  enum class Storage { kHeap, kGuarded };

  HandMadeRecord(int32_t width, int32_t height, bool with_mask, Storage storage = Storage::kHeap)
      : storage_(storage), width_(width), height_(height) {
    record_ = GetPlugStruct(nullptr, 1, 0);
    if (record_ == nullptr) return;
    pixel_stride_ = (3 * width + 3) & ~3;
    mask_stride_ = (width + 3) & ~3;
    uint8_t* pixels = Block(40u + static_cast<uint32_t>(pixel_stride_ * height), &record_->pixel_handle,
                            &pixel_memory_);
    WriteHeader(pixels, 24, static_cast<uint32_t>(pixel_stride_ * height));
    for (int32_t r = 0; r < height; ++r) {
      uint8_t* row = pixels + 40 + r * pixel_stride_;
      std::memset(row, 0x99, static_cast<size_t>(pixel_stride_));
      for (int32_t x = 0; x < width; ++x) {
        row[3 * x] = static_cast<uint8_t>(r);
        row[3 * x + 1] = static_cast<uint8_t>(x);
        row[3 * x + 2] = static_cast<uint8_t>(0xC0 | x);
      }
    }
    record_->pixel_pointer = pixels;
    if (!with_mask) return;
    uint8_t* mask = Block(40u + static_cast<uint32_t>(mask_stride_ * height), &record_->mask_handle, &mask_memory_);
    WriteHeader(mask, 8, static_cast<uint32_t>(mask_stride_ * height));
    for (int32_t r = 0; r < height; ++r) {
      uint8_t* row = mask + 40 + r * mask_stride_;
      std::memset(row, 0x77, static_cast<size_t>(mask_stride_));
      for (int32_t x = 0; x < width; ++x) row[x] = Opacity(x, r);
    }
    record_->mask_pointer = mask;
  }
  ~HandMadeRecord() {
    if (record_ == nullptr) return;
    if (storage_ == Storage::kGuarded) {
      record_->pixel_handle = 0;
      record_->pixel_pointer = nullptr;
      record_->mask_handle = 0;
      record_->mask_pointer = nullptr;
    }
    record_->ClosePlug(record_);
  }
  HandMadeRecord(const HandMadeRecord&) = delete;
  HandMadeRecord& operator=(const HandMadeRecord&) = delete;

  PlugStruct* get() const { return record_; }
  bool ok() const { return record_ != nullptr && record_->pixel_pointer != nullptr; }

  static uint8_t Opacity(int32_t x, int32_t r) { return static_cast<uint8_t>(r * 16 + x + 1); }
  // The delivered bytes of pixel x of stored row r.
  static std::vector<uint8_t> Pixel(int32_t x, int32_t r, bool with_mask) {
    std::vector<uint8_t> bytes{static_cast<uint8_t>(r), static_cast<uint8_t>(x), static_cast<uint8_t>(0xC0 | x)};
    if (with_mask) bytes.push_back(Opacity(x, r));
    return bytes;
  }

 private:
  uint8_t* Block(uint32_t size, HeapHandle* handle, std::unique_ptr<GuardedBuffer>* memory) {
    if (storage_ == Storage::kGuarded) {
      *memory = std::make_unique<GuardedBuffer>(size);
      *handle = kNeverIssued;  // the record must look decoded; ClosePlug is kept away from it
      return (*memory)->data();
    }
    *handle = qelHeapAlloc(0, size + 10, 0);
    return static_cast<uint8_t*>(qelHeapLock(0, *handle, 0));
  }

  void WriteHeader(uint8_t* block, uint16_t bit_count, uint32_t image_bytes) const {
    std::memset(block, 0, 40);
    const uint32_t fields[] = {40, static_cast<uint32_t>(width_), static_cast<uint32_t>(height_)};
    std::memcpy(block, fields, sizeof(fields));
    const uint16_t planes_bits[] = {1, bit_count};
    std::memcpy(block + 12, planes_bits, sizeof(planes_bits));
    std::memcpy(block + 20, &image_bytes, sizeof(image_bytes));
  }

  // A handle qelPltfm never hands out (its slot part is 0).
  static constexpr HeapHandle kNeverIssued = 0xFFF00000u;

  Storage storage_;
  int32_t width_;
  int32_t height_;
  int32_t pixel_stride_ = 0;
  int32_t mask_stride_ = 0;
  PlugStruct* record_ = nullptr;
  std::unique_ptr<GuardedBuffer> pixel_memory_;
  std::unique_ptr<GuardedBuffer> mask_memory_;
};

}  // namespace qel::test
