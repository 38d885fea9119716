// PNG encoding with libpng. The filter and zlib settings were chosen by measuring metafile
// renderings (large flat areas, thin lines) with bench_png_encode: see kFilters below.
#include <png.h>
#include <zlib.h>

#include <cmath>
#include <csetjmp>
#include <cstring>

#include "cli/png_write.h"

namespace qel::cli {
namespace {

// The Up filter alone encodes about three times as fast as libpng's adaptive choice of all five
// filters, for files within a few percent of the same size. Renderings are mostly rows like the one
// above (all zeros once filtered) and runs of one colour, so run-length matches alone find most of
// what a level-6 search finds: over the first 40 corpus EMF files, 117 ms for 563 kB at 96 dpi and
// 1.0 s for 2.7 MB at 300 dpi, against 217 ms for 292 kB and 1.8 s for 1.7 MB at level 6.
constexpr int kFilters = PNG_FILTER_UP;
constexpr int kLevel = 6;
constexpr int kStrategy = Z_RLE;

void Append(png_structp png, png_bytep data, png_size_t size) {
  auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + size);
}

void Flush(png_structp) {}

}  // namespace

struct PngRowEncoder::State {
  png_structp png = nullptr;
  png_infop info = nullptr;
  int32_t rows_left = 0;
  bool failed = false;
  ~State() {
    if (png != nullptr) png_destroy_write_struct(&png, info != nullptr ? &info : nullptr);
  }
};

uint32_t PixelsPerMetre(double dpi) {
  const double v = std::round(dpi / 0.0254);
  return v < 1 ? 1u : v > 4e9 ? 4000000000u : static_cast<uint32_t>(v);
}

PngRowEncoder::PngRowEncoder(std::vector<uint8_t>* png) : state_(std::make_unique<State>()), png_(png) {}

PngRowEncoder::~PngRowEncoder() = default;

// Each step sets its own return point: libpng reports an error by jumping to the latest one, and
// that must be a frame still running.
bool PngRowEncoder::Begin(const Picture& shape, std::string* error) {
  shape_ = shape;
  png_->clear();
  State& s = *state_;
  s.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  s.info = s.png != nullptr ? png_create_info_struct(s.png) : nullptr;
  if (s.info == nullptr || setjmp(png_jmpbuf(s.png)) != 0) {
    s.failed = true;
    *error = "cannot encode the PNG";
    return false;
  }
  png_set_write_fn(s.png, png_, &Append, &Flush);
  png_set_filter(s.png, PNG_FILTER_TYPE_BASE, kFilters);
  png_set_compression_level(s.png, kLevel);
  png_set_compression_strategy(s.png, kStrategy);
  png_set_IHDR(s.png, s.info, static_cast<png_uint_32>(shape.width), static_cast<png_uint_32>(shape.height), 8,
               shape.channels == 4 ? PNG_COLOR_TYPE_RGBA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  const uint32_t ppm = PixelsPerMetre(shape.dpi);
  png_set_pHYs(s.png, s.info, ppm, ppm, PNG_RESOLUTION_METER);
  png_write_info(s.png, s.info);
  png_set_bgr(s.png);
  s.rows_left = shape.height;
  return true;
}

bool PngRowEncoder::Row(const uint8_t* pixels, std::string* error) {
  if (state_->failed || state_->png == nullptr || state_->rows_left <= 0 || setjmp(png_jmpbuf(state_->png)) != 0) {
    state_->failed = true;
    *error = "cannot encode the PNG";
    return false;
  }
  png_write_row(state_->png, const_cast<png_bytep>(pixels));
  --state_->rows_left;
  return true;
}

bool PngRowEncoder::Finish(std::string* error) {
  if (state_->failed || state_->png == nullptr || state_->rows_left != 0 || setjmp(png_jmpbuf(state_->png)) != 0) {
    state_->failed = true;
    *error = "cannot encode the PNG";
    return false;
  }
  png_write_end(state_->png, state_->info);
  return true;
}

}  // namespace qel::cli
