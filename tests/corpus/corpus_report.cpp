// corpus_report: decodes every file of the given folders through the plug-in's code (linked in, not
// loaded), prints one line per file with a hash of the delivered rows, and the records the graphics
// layer skipped. The same program on both targets, so two listings can be compared line by line.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "host/qel_host.h"
#include "tests/support/file_source_stream.h"
#include "plugin/plug.h"
#include "tests/corpus/png_dump.h"
#include "tests/corpus/record_stats.h"

namespace {

uint64_t Fnv1a(uint64_t hash, const uint8_t* bytes, size_t size) {
  for (size_t i = 0; i < size; ++i) hash = (hash ^ bytes[i]) * 0x100000001b3ull;
  return hash;
}

// "ok WxHxBPP hash" or "fail"; ASCII file names only reach the plug-in unchanged, as in the corpus.
// With png_path set the delivered image is written there too, so two targets' pictures can be set
// side by side.
std::string Decode(const std::string& path, const std::string& png_path) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return "fail";
  PlugStruct* record = nullptr;
  {
    qel::test::FileSourceStream stream(file, std::u16string(path.begin(), path.end()));
    record = GetPlugStruct(stream.stream(), 0, 0);
  }
  std::fclose(file);
  if (record == nullptr) return "fail";
  ImageInfo image{};
  image.size = sizeof(image);
  record->GetImageInfo(record, &image);
  const int channels = image.bits_per_pixel / 8;
  const size_t row_bytes = static_cast<size_t>(std::max(image.width, 0)) * channels;
  std::vector<uint8_t> row(row_bytes);
  std::vector<uint8_t> pixels;
  if (!png_path.empty()) pixels.resize(row_bytes * static_cast<size_t>(std::max(image.height, 0)));
  uint64_t hash = 0xcbf29ce484222325ull;
  for (int32_t y = 0; y < image.height; ++y) {
    uint8_t* destination = row.data();
    record->ReadRows(record, 1, &destination, 0);
    hash = Fnv1a(hash, row.data(), row.size());
    // Rows arrive bottom row first.
    if (!pixels.empty()) std::copy(row.begin(), row.end(), pixels.end() - static_cast<ptrdiff_t>(row_bytes * (y + 1)));
  }
  record->ClosePlug(record);
  if (!pixels.empty() && !qel::test::WriteBgrPng(png_path, image.width, image.height, channels, &pixels)) {
    std::fprintf(stderr, "corpus_report: cannot write %s\n", png_path.c_str());
  }
  char text[96];
  std::snprintf(text, sizeof(text), "ok %dx%dx%d %016llx", image.width, image.height, image.bits_per_pixel,
                static_cast<unsigned long long>(hash));
  return text;
}

// File names (one per line, '#' comments) that this run lists as skipped instead of decoding.
std::set<std::string> ReadSkipList(const char* path) {
  std::set<std::string> names;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) {
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
    if (!line.empty() && line[0] != '#') names.insert(line);
  }
  return names;
}

}  // namespace

// usage: corpus_report [--skip LIST] [--png DIR] FOLDER_OR_FILE...
// --png DIR writes each decoded image as DIR/NAME.png (DIR made if missing).
int main(int argc, char** argv) {
  std::vector<std::string> files;
  std::set<std::string> skipped;
  std::string png_folder;
  for (int i = 1; i < argc; ++i) {
    if (std::string(argv[i]) == "--skip" && i + 1 < argc) {
      skipped = ReadSkipList(argv[++i]);
      continue;
    }
    if (std::string(argv[i]) == "--png" && i + 1 < argc) {
      png_folder = argv[++i];
      std::error_code error;
      std::filesystem::create_directories(png_folder, error);
      continue;
    }
    std::error_code error;
    if (std::filesystem::is_directory(argv[i], error)) {
      for (const auto& entry : std::filesystem::directory_iterator(argv[i], error)) {
        if (entry.is_regular_file()) files.push_back(entry.path().generic_string());
      }
    } else {
      files.emplace_back(argv[i]);
    }
  }
  std::sort(files.begin(), files.end());
  qel::test::ResetRecordStats();
  size_t decoded = 0;
  for (const std::string& file : files) {
    const bool skip = skipped.count(std::filesystem::path(file).filename().string()) != 0;
    const std::string name = std::filesystem::path(file).filename().string();
    const std::string png = png_folder.empty() ? std::string() : png_folder + "/" + name + ".png";
    const std::string result = skip ? "skipped" : Decode(file, png);
    decoded += result.rfind("ok", 0) == 0 ? 1 : 0;
    std::printf("%s\t%s\n", std::filesystem::path(file).filename().string().c_str(), result.c_str());
    std::fflush(stdout);
  }
  std::printf("# %zu files, %zu decoded\n", files.size(), decoded);
  qel::test::PrintRecordStats(stdout);
  return 0;
}
