// Writes pixel buffers as PNG or PPM so a failing pixel test leaves something a person can look at.
// Host-independent (no zlib, no GDI): stored deflate blocks only; never used by the plug-in.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qel::test {

// Top row first, tightly packed 0xAARRGGBB per pixel (alpha ignored unless with_alpha).
struct RgbImage {
  int32_t width = 0;
  int32_t height = 0;
  std::vector<uint32_t> argb;
};

// Encodes as an 8-bit RGB (or RGBA) PNG; empty on sizes that do not fit.
std::vector<uint8_t> EncodePng(const RgbImage& image, bool with_alpha = false);
bool WritePng(const std::string& path, const RgbImage& image, bool with_alpha = false);
bool WritePpm(const std::string& path, const RgbImage& image);

// Red where a and b differ, a dimmed grey copy of a elsewhere; sizes must agree.
RgbImage DiffImage(const RgbImage& a, const RgbImage& b);

// Scales every pixel to a block of factor x factor, so a 32x32 canvas is readable.
RgbImage Magnify(const RgbImage& image, int32_t factor);

}  // namespace qel::test
