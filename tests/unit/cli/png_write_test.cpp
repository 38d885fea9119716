// qelemf's PNG encoder read back by libpng: every filter, both pixel sizes, and bands deflated on
// several threads joined into one stream must give back exactly the rows that went in.
#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#include <cstdint>
#include <random>
#include <vector>

#include "cli/png_write.h"

namespace qel::cli {
namespace {

// Rows a rendering might give: runs of a few colours, some rows repeating the one above, noise.
std::vector<uint8_t> Rows(int32_t width, int32_t height, int channels, uint32_t seed) {
  std::mt19937 random(seed);
  std::vector<uint8_t> bgr(static_cast<size_t>(width) * channels * height);
  const size_t stride = static_cast<size_t>(width) * channels;
  for (int32_t y = 0; y < height; ++y) {
    uint8_t* row = bgr.data() + y * stride;
    if (y > 0 && random() % 3 == 0) {
      std::copy(row - stride, row, row);
      continue;
    }
    for (size_t i = 0; i < stride;) {
      const uint8_t px[4] = {static_cast<uint8_t>(random()), static_cast<uint8_t>(random()),
                             static_cast<uint8_t>(random()), static_cast<uint8_t>(random() % 2 ? 255 : random())};
      for (size_t run = 1 + random() % 40; run > 0 && i < stride; --run, i += channels) {
        std::copy(px, px + channels, row + i);
      }
    }
  }
  return bgr;
}

struct Case {
  const char* name;
  PngFilter filter;
  int channels;
  int32_t width;
  int32_t height;
  size_t band_bytes;
  unsigned threads;
};

TEST(PngRowEncoder, RowsReadBackExactlyUnderEveryFilterBandAndThreadCount) {
  const PngSettings chosen = PngSettings::Chosen(1);
  const Case cases[] = {
      {"chosen, one band", chosen.filter, 3, 97, 31, chosen.band_bytes, 1},
      {"chosen, opacity, bands on threads", chosen.filter, 4, 300, 200, chosen.band_bytes, 4},
      {"none, small bands", PngFilter::kNone, 3, 97, 31, 1000, 3},
      {"sub", PngFilter::kSub, 3, 97, 31, 1000, 3},
      {"up", PngFilter::kUp, 4, 97, 31, 1000, 3},
      {"average", PngFilter::kAverage, 3, 97, 31, 1000, 3},
      {"paeth", PngFilter::kPaeth, 4, 97, 31, 1000, 3},
      {"adaptive", PngFilter::kAdaptive, 3, 97, 31, 1000, 3},
      {"a band per row", PngFilter::kUp, 3, 5, 40, 1, 8},
      {"one pixel", PngFilter::kPaeth, 4, 1, 1, 1000, 2},
      {"one column", PngFilter::kSub, 3, 1, 50, 16, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PngSettings settings = chosen;
    settings.filter = c.filter;
    settings.band_bytes = c.band_bytes;
    settings.threads = c.threads;
    const std::vector<uint8_t> bgr = Rows(c.width, c.height, c.channels, static_cast<uint32_t>(c.width * 7 + c.height));
    Picture shape;
    shape.width = c.width;
    shape.height = c.height;
    shape.channels = c.channels;
    std::vector<uint8_t> png;
    PngRowEncoder encoder(&png, settings);
    std::string error;
    ASSERT_TRUE(encoder.Begin(shape, &error)) << error;
    const size_t stride = static_cast<size_t>(c.width) * c.channels;
    for (int32_t y = 0; y < c.height; ++y) ASSERT_TRUE(encoder.Row(bgr.data() + y * stride, &error)) << error;
    ASSERT_TRUE(encoder.Finish(&error)) << error;

    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    ASSERT_NE(png_image_begin_read_from_memory(&image, png.data(), png.size()), 0) << image.message;
    EXPECT_EQ(image.width, static_cast<png_uint_32>(c.width));
    EXPECT_EQ(image.height, static_cast<png_uint_32>(c.height));
    image.format = c.channels == 4 ? PNG_FORMAT_BGRA : PNG_FORMAT_BGR;
    std::vector<uint8_t> back(PNG_IMAGE_SIZE(image));
    ASSERT_NE(png_image_finish_read(&image, nullptr, back.data(), 0, nullptr), 0) << image.message;
    EXPECT_EQ(image.warning_or_error, 0) << image.message;
    EXPECT_TRUE(back == bgr);
  }
}

TEST(PngRowEncoder, RefusesRowsBeyondTheHeightAndAnEarlyFinish) {
  Picture shape;
  shape.width = 4;
  shape.height = 2;
  shape.channels = 3;
  const uint8_t row[12] = {};
  std::string error;
  std::vector<uint8_t> png;
  PngRowEncoder early(&png, PngSettings::Chosen(2));
  ASSERT_TRUE(early.Begin(shape, &error));
  ASSERT_TRUE(early.Row(row, &error));
  EXPECT_FALSE(early.Finish(&error));
  PngRowEncoder extra(&png, PngSettings::Chosen(2));
  ASSERT_TRUE(extra.Begin(shape, &error));
  ASSERT_TRUE(extra.Row(row, &error));
  ASSERT_TRUE(extra.Row(row, &error));
  EXPECT_FALSE(extra.Row(row, &error));
}

}  // namespace
}  // namespace qel::cli
