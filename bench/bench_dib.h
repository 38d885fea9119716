// DIB sections and memory DCs for the benchmarks: one canvas per run, released when it goes.
// Benchmarks only; nothing here checks pixels.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "qel_gdi_api.h"

namespace qel::bench {

// BITMAPINFO with room for a 256-entry table (grey ramp for 8 bits, none otherwise).
inline std::vector<uint8_t> DibInfo(int32_t width, int32_t height, uint16_t bits) {
  std::vector<uint8_t> bytes(sizeof(BITMAPINFOHEADER) + 256 * sizeof(RGBQUAD), 0);
  auto* header = reinterpret_cast<BITMAPINFOHEADER*>(bytes.data());
  header->biSize = sizeof(BITMAPINFOHEADER);
  header->biWidth = width;
  header->biHeight = height;
  header->biPlanes = 1;
  header->biBitCount = bits;
  header->biCompression = BI_RGB;
  if (bits <= 8) {
    const uint32_t count = 1u << bits;
    header->biClrUsed = count;
    auto* table = reinterpret_cast<uint32_t*>(bytes.data() + sizeof(BITMAPINFOHEADER));
    for (uint32_t i = 0; i < count; ++i) {
      const uint32_t g = i * 255 / (count - 1);
      table[i] = g | (g << 8) | (g << 16);
    }
  }
  return bytes;
}

// A memory DC with a DIB section of the given size and depth selected into it.
class Canvas {
 public:
  Canvas(int32_t width, int32_t height, uint16_t bits, uint32_t usage = DIB_RGB_COLORS)
      : width_(width), height_(height) {
    HDC screen = GetDC(nullptr);
    dc_ = CreateCompatibleDC(screen);
    const std::vector<uint8_t> info = DibInfo(width, height, bits);
    bitmap_ = CreateDIBSection(screen, reinterpret_cast<const BITMAPINFO*>(info.data()), usage, &bits_,
                               nullptr, 0);
    ReleaseDC(nullptr, screen);
    if (dc_ != nullptr && bitmap_ != nullptr) displaced_ = SelectObject(dc_, bitmap_);
  }
  ~Canvas() {
    if (displaced_ != nullptr) SelectObject(dc_, displaced_);
    if (bitmap_ != nullptr) DeleteObject(bitmap_);
    if (dc_ != nullptr) DeleteDC(dc_);
  }
  Canvas(const Canvas&) = delete;
  Canvas& operator=(const Canvas&) = delete;

  bool ok() const { return displaced_ != nullptr && bits_ != nullptr; }
  HDC dc() const { return dc_; }
  HBITMAP bitmap() const { return bitmap_; }
  void* bits() const { return bits_; }
  int32_t width() const { return width_; }
  int32_t height() const { return height_; }

 private:
  int32_t width_;
  int32_t height_;
  HDC dc_ = nullptr;
  HBITMAP bitmap_ = nullptr;
  HGDIOBJ displaced_ = nullptr;
  void* bits_ = nullptr;
};

}  // namespace qel::bench
