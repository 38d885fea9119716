// RLE4/RLE8 decoding. Every read is checked against the stream size, every write against the
// picture; a row is only kept once the stream finishes it (end of line, a delta to another row or
// the end marker), which is how the platform treats a stream cut off mid-row.
#include "rle.h"

#include <cstring>
#include <memory>
#include <new>

namespace qel::gdi {

namespace {

class RleReader {
 public:
  RleReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  bool Byte(uint8_t* out) {
    if (pos_ >= size_) return false;
    *out = data_[pos_++];
    return true;
  }
  bool Skip(size_t n) {
    if (n > size_ - pos_) return false;
    pos_ += n;
    return true;
  }
  bool Has(size_t n) const { return n <= size_ - pos_; }
  const uint8_t* Here() const { return data_ + pos_; }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t pos_ = 0;
};

// The row being decoded: pixels land here first and reach the picture when the row is finished.
class PendingRow {
 public:
  PendingRow(int32_t width, uint8_t* pixels, uint8_t* coverage, int32_t height)
      : width_(width), height_(height), pixels_(pixels), coverage_(coverage) {}
  void Put(int64_t x, uint8_t index) {
    // Runs past the row end are dropped, never wrapped onto the next row.
    if (x < 0 || x >= width_ || y_ >= height_) return;
    uint8_t* p = pixels_ + static_cast<size_t>(y_) * static_cast<size_t>(width_) + static_cast<size_t>(x);
    // The cell is written at once but only marked covered on commit; an unfinished row never shows.
    pending_ = true;
    p[0] = index;
    marks_.Set(static_cast<size_t>(x));
  }
  void Commit() {
    if (y_ < height_ && pending_) {
      uint8_t* c = coverage_ + static_cast<size_t>(y_) * static_cast<size_t>(width_);
      marks_.CopyTo(c, static_cast<size_t>(width_));
    }
    marks_.Clear();
    pending_ = false;
  }
  void NextRows(int64_t n) {
    Commit();
    y_ = (y_ + n > height_) ? height_ : static_cast<int32_t>(y_ + n);
  }
  bool Done() const { return y_ >= height_; }
  bool Init() { return marks_.Init(static_cast<size_t>(width_)); }

 private:
  // Which cells of the pending row were painted (bit per cell).
  class Marks {
   public:
    bool Init(size_t n) {
      bytes_ = (n + 7) / 8;
      bits_.reset(new (std::nothrow) uint8_t[bytes_ + 1]);
      if (!bits_) return false;
      std::memset(bits_.get(), 0, bytes_ + 1);
      return true;
    }
    void Set(size_t i) { bits_[i >> 3] = static_cast<uint8_t>(bits_[i >> 3] | (1u << (i & 7))); }
    void CopyTo(uint8_t* c, size_t n) const {
      for (size_t i = 0; i < n; ++i) {
        if (bits_[i >> 3] & (1u << (i & 7))) c[i] = 1;
      }
    }
    void Clear() { std::memset(bits_.get(), 0, bytes_ + 1); }

   private:
    std::unique_ptr<uint8_t[]> bits_;
    size_t bytes_ = 0;
  };

  int32_t width_, height_;
  int32_t y_ = 0;
  uint8_t* pixels_;
  uint8_t* coverage_;
  bool pending_ = false;
  Marks marks_;
};

}  // namespace

RleFail DecodeRle(const uint8_t* data, size_t size, bool rle4, int32_t width, int32_t height,
                  uint8_t* pixels, uint8_t* coverage) {
  if (data == nullptr || width <= 0 || height <= 0) return RleFail::kTruncated;
  RleReader in(data, size);
  PendingRow row(width, pixels, coverage, height);
  if (!row.Init()) return RleFail::kTruncated;
  int64_t x = 0;
  for (;;) {
    uint8_t count = 0, value = 0;
    if (!in.Byte(&count) || !in.Byte(&value)) return RleFail::kTruncated;
    if (count > 0) {
      // Encoded run: RLE4 alternates the two nibbles, high first.
      for (uint32_t i = 0; i < count; ++i, ++x) {
        const uint8_t index = rle4 ? static_cast<uint8_t>((i & 1) ? (value & 0x0F) : (value >> 4)) : value;
        row.Put(x, index);
      }
      continue;
    }
    switch (value) {
      case 0:  // end of line
        row.NextRows(1);
        x = 0;
        break;
      case 1:  // end of picture
        row.Commit();
        return RleFail::kNone;
      case 2: {  // delta: move right and up without painting
        uint8_t dx = 0, dy = 0;
        if (!in.Byte(&dx) || !in.Byte(&dy)) return RleFail::kTruncated;
        if (dy > 0) row.NextRows(dy);
        x += dx;
        break;
      }
      default: {  // absolute run of `value` pixels, padded to a 16-bit boundary
        const uint32_t n = value;
        const size_t bytes = rle4 ? (n + 1) / 2 : n;
        const size_t padded = (bytes + 1) & ~static_cast<size_t>(1);
        if (!in.Has(bytes)) return RleFail::kTruncated;
        const uint8_t* p = in.Here();
        for (uint32_t i = 0; i < n; ++i, ++x) {
          const uint8_t packed = p[rle4 ? (i >> 1) : i];
          const uint8_t index = rle4 ? static_cast<uint8_t>((i & 1) ? (packed & 0x0F) : (packed >> 4)) : packed;
          row.Put(x, index);
        }
        in.Skip(bytes);
        // A missing pad byte is caught by the next read like any missing end marker.
        if (padded > bytes && !in.Skip(1)) return RleFail::kTruncated;
        break;
      }
    }
    if (row.Done()) return RleFail::kNone;
  }
}

}  // namespace qel::gdi
