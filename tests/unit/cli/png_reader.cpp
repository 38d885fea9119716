// The PNG header read by hand (its colour type says RGB or RGBA), the pixels decoded by stb_image.
#include "tests/unit/cli/png_reader.h"

#include <fstream>
#include <iterator>

#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_NO_STDIO
#include <stb_image.h>

namespace qel::test {

PngImage ReadPng(const std::filesystem::path& path) {
  PngImage image;
  std::ifstream in(path, std::ios::binary);
  const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  // Signature, then the IHDR chunk: length 13, "IHDR", width, height, depth, colour type.
  if (bytes.size() < 33 || !std::equal(kSignature, kSignature + 8, bytes.begin())) return image;
  if (bytes[12] != 'I' || bytes[13] != 'H' || bytes[14] != 'D' || bytes[15] != 'R') return image;
  image.bit_depth = bytes[24];
  image.color_type = bytes[25];
  int width = 0;
  int height = 0;
  int channels = 0;
  stbi_uc* pixels = stbi_load_from_memory(bytes.data(), static_cast<int>(bytes.size()), &width, &height, &channels, 0);
  if (pixels == nullptr) return image;
  image.width = width;
  image.height = height;
  image.channels = channels;
  image.pixels.assign(pixels, pixels + static_cast<size_t>(width) * static_cast<size_t>(height) *
                                           static_cast<size_t>(channels));
  stbi_image_free(pixels);
  image.ok = true;
  return image;
}

}  // namespace qel::test
