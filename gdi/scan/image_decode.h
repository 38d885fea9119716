// PNG and JPEG streams as printers take them inside DIB records (BI_PNG, BI_JPEG), decoded to 32-bit
// BGRA rows. Bounded by kMaxDecodedImageDimension / kMaxDecodedImagePixels before any pixel memory is
// taken; a bad stream fails cleanly with everything the decoder held released.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace qel::gdi {

struct DecodedImage {
  int32_t width = 0, height = 0;
  std::vector<uint32_t> pixels;  // width * height, row 0 on top, 0xAARRGGBB (alpha 0xFF for JPEG)
};

enum class ImageDecodeFail : uint8_t { kNone, kBadData, kTooLarge, kNoMemory };

ImageDecodeFail DecodePng(const uint8_t* data, size_t size, DecodedImage* out);
ImageDecodeFail DecodeJpeg(const uint8_t* data, size_t size, DecodedImage* out);

}  // namespace qel::gdi
