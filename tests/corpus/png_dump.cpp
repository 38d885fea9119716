#include "tests/corpus/png_dump.h"

#include <utility>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#include "stb_image_write.h"

namespace qel::test {

bool WriteBgrPng(const std::string& path, int width, int height, int channels, std::vector<uint8_t>* pixels) {
  if (width <= 0 || height <= 0 || (channels != 3 && channels != 4)) return false;
  for (size_t i = 0; i + 2 < pixels->size(); i += static_cast<size_t>(channels)) {
    std::swap((*pixels)[i], (*pixels)[i + 2]);
  }
  return stbi_write_png(path.c_str(), width, height, channels, pixels->data(), width * channels) != 0;
}

}  // namespace qel::test
