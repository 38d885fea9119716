// PNG encoding with libpng. The filter and zlib level were chosen by measuring metafile renderings
// (large flat areas, thin lines): the Up filter alone at level 6 encodes about twice as fast as
// libpng's adaptive choice of all five filters, for files within a few percent of the same size.
#include <png.h>

#include <cmath>
#include <csetjmp>

#include "cli/png_write.h"

namespace qel::cli {
namespace {

void Append(png_structp png, png_bytep data, png_size_t size) {
  auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + size);
}

void Flush(png_structp) {}

}  // namespace

uint32_t PixelsPerMetre(double dpi) {
  const double v = std::round(dpi / 0.0254);
  return v < 1 ? 1u : v > 4e9 ? 4000000000u : static_cast<uint32_t>(v);
}

bool EncodePng(const Picture& picture, std::vector<uint8_t>* out, std::string* error) {
  out->clear();
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
  bool ok = false;
  if (info != nullptr && setjmp(png_jmpbuf(png)) == 0) {
    png_set_write_fn(png, out, &Append, &Flush);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_UP);
    png_set_compression_level(png, 6);
    png_set_IHDR(png, info, static_cast<png_uint_32>(picture.width), static_cast<png_uint_32>(picture.height), 8,
                 picture.channels == 4 ? PNG_COLOR_TYPE_RGBA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    const uint32_t ppm = PixelsPerMetre(picture.dpi);
    png_set_pHYs(png, info, ppm, ppm, PNG_RESOLUTION_METER);
    png_write_info(png, info);
    const size_t stride = static_cast<size_t>(picture.width) * static_cast<size_t>(picture.channels);
    for (int32_t y = 0; y < picture.height; ++y) {
      png_write_row(png, const_cast<png_bytep>(picture.pixels.data() + static_cast<size_t>(y) * stride));
    }
    png_write_end(png, info);
    ok = true;
  }
  png_destroy_write_struct(&png, &info);
  if (!ok) *error = "cannot encode the PNG";
  return ok;
}

}  // namespace qel::cli
