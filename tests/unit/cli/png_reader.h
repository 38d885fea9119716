// Reads back the PNG files the host writes, to check their form and their pixels. Tests only.
#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

namespace qel::test {

struct PngImage {
  bool ok = false;
  int32_t width = 0;
  int32_t height = 0;
  uint8_t bit_depth = 0;
  uint8_t color_type = 0;  // from the header: 2 RGB, 6 RGBA
  int channels = 0;        // as decoded, without conversion
  std::vector<uint8_t> pixels;  // top row first, channels bytes per pixel

  const uint8_t* At(int32_t x, int32_t y) const {
    return pixels.data() + (static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) *
                               static_cast<size_t>(channels);
  }
};

PngImage ReadPng(const std::filesystem::path& path);

}  // namespace qel::test
