// PNG encoding on win32 with stb's encoder, which takes a whole picture and writes no pHYs: the
// rows are gathered (red-green-blue) and the chunk goes in after IHDR.
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STBI_WRITE_NO_STDIO
#include <stb_image_write.h>

#include <cmath>
#include <cstring>

#include "cli/png_write.h"

namespace qel::cli {
namespace {

// Adds each piece stb hands over to the end of the vector passed as context, so the pieces join in
// the order they come.
void Append(void* context, void* data, int size) {
  auto* out = static_cast<std::vector<uint8_t>*>(context);
  const auto* bytes = static_cast<const uint8_t*>(data);
  out->insert(out->end(), bytes, bytes + size);
}

// CRC-32 worked out bit by bit without a table; just the 13 bytes of pHYs type and data pass
// through it. The mask 0 - (crc & 1) is all ones when the low bit is set, which applies the
// polynomial without a branch.
uint32_t Crc(const uint8_t* data, size_t size) {
  uint32_t crc = 0xFFFFFFFFu;
  for (size_t i = 0; i < size; ++i) {
    crc ^= data[i];
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return crc ^ 0xFFFFFFFFu;
}

// PNG integers are stored highest byte first: 9 becomes 0, 0, 0, 9.
void Put32(std::vector<uint8_t>* out, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out->push_back(static_cast<uint8_t>(v >> shift));
}

}  // namespace

// The gathered picture, and how many bytes of its pixels the rows so far have filled.
struct PngRowEncoder::State {
  Picture picture;
  size_t filled = 0;
};

// 96 dpi gives 3779.53, stored as 3780. The result is held between 1 and 4000000000, so the cast
// fits.
uint32_t PixelsPerMetre(double dpi) {
  const double v = std::round(dpi / 0.0254);
  return v < 1 ? 1u : v > 4e9 ? 4000000000u : static_cast<uint32_t>(v);
}

// stb has no knobs to turn: the settings are taken and left alone.
PngSettings PngSettings::Chosen(unsigned threads) {
  PngSettings s{};
  s.filter = PngFilter::kAdaptive;
  s.level = 8;
  s.threads = threads;
  return s;
}

PngRowEncoder::PngRowEncoder(std::vector<uint8_t>* png, unsigned) : state_(std::make_unique<State>()), png_(png) {}

PngRowEncoder::PngRowEncoder(std::vector<uint8_t>* png, const PngSettings&)
    : state_(std::make_unique<State>()), png_(png) {}

PngRowEncoder::~PngRowEncoder() = default;

// Only sets up the buffer; the caller's vector is left as it is until Finish.
bool PngRowEncoder::Begin(const Picture& shape, std::string*) {
  shape_ = shape;
  state_->picture = shape;
  state_->picture.pixels.assign(static_cast<size_t>(shape.width) * static_cast<size_t>(shape.channels) *
                                    static_cast<size_t>(shape.height),
                                0);
  state_->filled = 0;
  return true;
}

bool PngRowEncoder::Row(const uint8_t* pixels, std::string* error) {
  Picture& p = state_->picture;
  const size_t stride = static_cast<size_t>(p.width) * static_cast<size_t>(p.channels);
  // A row beyond the announced height is refused before anything is copied.
  if (state_->filled + stride > p.pixels.size()) {
    *error = "cannot encode the PNG";
    return false;
  }
  uint8_t* out = p.pixels.data() + state_->filled;
  std::memcpy(out, pixels, stride);
  // Swaps blue and red in place; a fourth byte, the opacity, keeps its position.
  for (size_t i = 0; i < stride; i += static_cast<size_t>(p.channels)) std::swap(out[i], out[i + 2]);
  state_->filled += stride;
  return true;
}

bool PngRowEncoder::Finish(std::string* error) {
  const Picture& picture = state_->picture;
  std::vector<uint8_t>* out = png_;
  out->clear();
  std::vector<uint8_t> plain;
  // A picture with rows missing is refused, and the 33-byte minimum is what makes the split below
  // valid.
  if (state_->filled != picture.pixels.size() ||
      stbi_write_png_to_func(&Append, &plain, picture.width, picture.height, picture.channels,
                             picture.pixels.data(), picture.width * picture.channels) == 0 ||
      plain.size() < 33) {
    *error = "cannot encode the PNG";
    return false;
  }
  // Signature (8) and IHDR (25) first, then pHYs: length, type, two densities, unit, CRC.
  out->assign(plain.begin(), plain.begin() + 33);
  // Type and data are built together because the CRC covers both, but not the length written
  // before them.
  std::vector<uint8_t> chunk = {'p', 'H', 'Y', 's'};
  const uint32_t ppm = PixelsPerMetre(picture.dpi);
  Put32(&chunk, ppm);
  Put32(&chunk, ppm);
  chunk.push_back(1);
  Put32(out, 9);
  out->insert(out->end(), chunk.begin(), chunk.end());
  Put32(out, Crc(chunk.data(), chunk.size()));
  // The remainder, with the pixel data, follows: pHYs has to stand before the first IDAT.
  out->insert(out->end(), plain.begin() + 33, plain.end());
  return true;
}

}  // namespace qel::cli
