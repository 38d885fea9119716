// pixel_diff: compares the PNGs two corpus_report --png runs wrote, one line per picture: how many
// pixels differ, their bounding box, the largest channel difference, how many differ by at most 8
// (dithering and rounding) and how many only in opacity. --show DIR writes each differing picture
// with its differing pixels in red over a faded copy of the first picture.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/corpus/png_dump.h"

#define STB_IMAGE_IMPLEMENTATION
#include "stb_image.h"

namespace {

struct Image {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgba;
};

bool Load(const std::string& path, Image* image) {
  int channels = 0;
  uint8_t* data = stbi_load(path.c_str(), &image->width, &image->height, &channels, 4);
  if (data == nullptr) return false;
  image->rgba.assign(data, data + static_cast<size_t>(image->width) * image->height * 4);
  stbi_image_free(data);
  return true;
}

void Compare(const std::string& name, const Image& a, const Image& b, const std::string& show_folder) {
  if (a.width != b.width || a.height != b.height) {
    std::printf("%s\tsize %dx%d %dx%d\n", name.c_str(), a.width, a.height, b.width, b.height);
    return;
  }
  long count = 0, small = 0, alpha_only = 0;
  int max_delta = 0, x0 = a.width, y0 = a.height, x1 = -1, y1 = -1;
  std::vector<uint8_t> shown;
  if (!show_folder.empty()) shown.resize(a.rgba.size() / 4 * 3);
  for (int y = 0; y < a.height; ++y) {
    for (int x = 0; x < a.width; ++x) {
      const size_t at = (static_cast<size_t>(y) * a.width + x) * 4;
      int delta = 0, colour_delta = 0;
      for (int c = 0; c < 4; ++c) {
        const int d = std::abs(a.rgba[at + c] - b.rgba[at + c]);
        delta = std::max(delta, d);
        if (c < 3) colour_delta = std::max(colour_delta, d);
      }
      const size_t out = at / 4 * 3;
      if (delta == 0) {
        if (!shown.empty()) {
          for (int c = 0; c < 3; ++c) shown[out + c] = static_cast<uint8_t>(160 + a.rgba[at + c] * 95 / 255);
        }
        continue;
      }
      ++count;
      small += delta <= 8 ? 1 : 0;
      alpha_only += colour_delta == 0 ? 1 : 0;
      max_delta = std::max(max_delta, delta);
      x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
      if (!shown.empty()) shown[out] = 255, shown[out + 1] = 0, shown[out + 2] = 0;
    }
  }
  if (count == 0) {
    std::printf("%s\tsame %dx%d\n", name.c_str(), a.width, a.height);
    return;
  }
  std::printf("%s\tdiffer %ld\tbox %d,%d,%d,%d\tmax %d\tsmall %ld\talpha_only %ld\tof %dx%d\n", name.c_str(), count,
              x0, y0, x1 + 1, y1 + 1, max_delta, small, alpha_only, a.width, a.height);
  if (!shown.empty()) {
    // The helper writes BGR; the shown copy is RGB, so turn it round first.
    for (size_t i = 0; i + 2 < shown.size(); i += 3) std::swap(shown[i], shown[i + 2]);
    qel::test::WriteBgrPng(show_folder + "/" + name, a.width, a.height, 3, &shown);
  }
}

}  // namespace

// usage: pixel_diff [--show DIR] PNG_FOLDER_A PNG_FOLDER_B
int main(int argc, char** argv) {
  std::string show_folder;
  std::vector<std::string> folders;
  for (int i = 1; i < argc; ++i) {
    if (std::string(argv[i]) == "--show" && i + 1 < argc) {
      show_folder = argv[++i];
      std::error_code error;
      std::filesystem::create_directories(show_folder, error);
    } else {
      folders.emplace_back(argv[i]);
    }
  }
  if (folders.size() != 2) {
    std::fprintf(stderr, "usage: pixel_diff [--show DIR] PNG_FOLDER_A PNG_FOLDER_B\n");
    return 2;
  }
  std::vector<std::string> names;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(folders[0], error)) {
    if (entry.path().extension() == ".png") names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  for (const std::string& name : names) {
    Image a, b;
    if (!Load(folders[0] + "/" + name, &a)) {
      std::printf("%s\tunreadable-a\n", name.c_str());
    } else if (!Load(folders[1] + "/" + name, &b)) {
      std::printf("%s\tmissing-b\n", name.c_str());
    } else {
      Compare(name, a, b, show_folder);
    }
  }
  return 0;
}
