// The host's PNG files: 8-bit RGB or RGBA, top row first, with pHYs for the density drawn at.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "cli/render.h"

namespace qel::cli {

// Pixels per metre for a density in dots per inch, as pHYs stores it.
uint32_t PixelsPerMetre(double dpi);

// How rows are filtered before deflate: one filter for every row, or each row's smallest sum of
// absolute bytes over the five (the usual adaptive heuristic).
enum class PngFilter : uint8_t { kNone, kSub, kUp, kAverage, kPaeth, kAdaptive };

// The encoder's knobs, kept apart so that bench_png_encode measures exactly what qelemf writes.
// threads > 1 deflates bands of band_bytes filtered bytes at once, each on a thread of its own.
struct PngSettings {
  PngFilter filter;
  int level;     // zlib 1..9
  int strategy;  // Z_DEFAULT_STRATEGY, Z_FILTERED, Z_RLE
  unsigned threads = 1;
  size_t band_bytes;
  static PngSettings Chosen(unsigned threads);
};

// Encodes a rendering as its rows arrive (blue-green-red order, as RowSink hands them over) into
// png; Finish completes the file once every row is in.
class PngRowEncoder final : public RowSink {
 public:
  explicit PngRowEncoder(std::vector<uint8_t>* png, unsigned threads = 1);
  PngRowEncoder(std::vector<uint8_t>* png, const PngSettings& settings);
  ~PngRowEncoder();
  PngRowEncoder(const PngRowEncoder&) = delete;
  PngRowEncoder& operator=(const PngRowEncoder&) = delete;

  bool Begin(const Picture& shape, std::string* error) override;
  bool Row(const uint8_t* pixels, std::string* error) override;
  bool Finish(std::string* error);
  const Picture& shape() const { return shape_; }

 private:
  struct State;
  std::unique_ptr<State> state_;
  std::vector<uint8_t>* png_;
  Picture shape_;
};

}  // namespace qel::cli
