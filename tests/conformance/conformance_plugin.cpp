// conformance_plugin: feeds every metafile scenario of the table (EMF and WMF, the latter with a
// placeable header where the scenario names one) through the plug-in's own decode, as a host would, and dumps the rows it delivers.
// Same source on both targets; conformance_compare judges the two folders. Writes the metafile it
// decodes beside the dump, since the plug-in opens EMFs by file name.
//
// usage: conformance_plugin <out_dir> [--only <name>] [--resume-after <name>] [--files <dir>]
// --files decodes every .emf/.wmf of a folder (the real-world corpus, say) instead of the table, for a
// by-hand comparison with images; dumps are named file_<name>.
#include <algorithm>
#include <cstdio>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "host/qel_host.h"
#include "tests/support/file_source_stream.h"
#include "plugin/plug.h"
#include "tests/conformance/dump_format.h"
#include "tests/conformance/isolate.h"
#include "tests/conformance/scenario.h"

namespace qel::conformance {

namespace {

struct MetafileCase {
  std::string name;
  test::Bytes bytes;
};

std::vector<MetafileCase> Cases() {
  std::vector<MetafileCase> cases;
  for (const Scenario& s : AllScenarios()) {
    if (s.emf) cases.push_back({"plugin_" + s.name, s.emf()});
    if (s.wmf) cases.push_back({"plugin_" + s.name, s.wmf(s.placeable)});
  }
  return cases;
}

// Folder files in name order; their bytes are read when decoded, and only those of a usable size.
std::vector<std::string> FolderFiles(const std::string& dir) {
  std::vector<std::string> files;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(dir, ec)) {
    std::string ext = entry.path().extension().string();
    for (char& ch : ext) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    if (entry.is_regular_file(ec) && (ext == ".emf" || ext == ".wmf")) files.push_back(entry.path().string());
  }
  std::sort(files.begin(), files.end());
  return files;
}

bool Decode(const MetafileCase& c, const std::string& out_dir, const std::string& given_path = {}) {
  const bool is_wmf = c.bytes.size() >= 4 && c.bytes[0] != 1;
  const std::string path =
      given_path.empty() ? JoinPath(out_dir, c.name + (is_wmf ? ".wmf" : ".emf")) : given_path;
  if (given_path.empty() && !WriteWholeFile(path, c.bytes)) return false;
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return false;
  PlugStruct* record = nullptr;
  {
    test::FileSourceStream stream(file, std::u16string(path.begin(), path.end()));
    record = GetPlugStruct(stream.stream(), 0, 0);
  }
  std::fclose(file);
  DumpFile d;
  if (record == nullptr) {
    d.log = "GetPlugStruct=0\n";
    return WriteWholeFile(JoinPath(out_dir, c.name + ".qcd"), EncodeDump(d));
  }
  ImageInfo image{};
  image.size = sizeof(image);
  record->GetImageInfo(record, &image);
  const int32_t width = std::clamp(image.width, 0, 4096);
  const int32_t height = std::clamp(image.height, 0, 4096);
  const uint32_t bpp = image.bits_per_pixel == 32 ? 32 : 24;
  const uint32_t stride = test::DibStride(width, static_cast<uint16_t>(bpp));
  d.width = static_cast<uint32_t>(width);
  d.height = height;  // delivered bottom row first
  d.bit_count = bpp;
  d.stride = stride;
  d.log = "width=" + std::to_string(image.width) + "\nheight=" + std::to_string(image.height) +
          "\nbpp=" + std::to_string(image.bits_per_pixel) + "\n";
  d.bits.assign(static_cast<size_t>(stride) * static_cast<size_t>(height), 0);
  for (int32_t y = 0; y < height; ++y) {
    uint8_t* destination = d.bits.data() + static_cast<size_t>(y) * stride;
    record->ReadRows(record, 1, &destination, 0);
  }
  record->ClosePlug(record);
  return WriteWholeFile(JoinPath(out_dir, c.name + ".qcd"), EncodeDump(d));
}

int Main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s <out_dir> [--only <name>]\n", argv[0]);
    return 2;
  }
  const std::string out_dir = argv[1];
  std::string only;
  std::string resume_after;
  std::string folder;
  for (int i = 2; i + 1 < argc; ++i) {
    if (std::strcmp(argv[i], "--only") == 0) only = argv[i + 1];
    if (std::strcmp(argv[i], "--resume-after") == 0) resume_after = argv[i + 1];
    if (std::strcmp(argv[i], "--files") == 0) folder = argv[i + 1];
  }
  int ran = 0, failed = 0;
  if (!folder.empty()) {
    bool skipping_files = !resume_after.empty();
    for (const std::string& file : FolderFiles(folder)) {
      const std::string name = "file_" + std::filesystem::path(file).stem().string();
      if (skipping_files) {
        skipping_files = name != resume_after;
        continue;
      }
      if (!only.empty() && name != only) continue;
      ++ran;
      // Only the name matters to Decode here: the plug-in reads the file itself.
      const MetafileCase c{name, {}};
      if (!RunIsolated(name, out_dir, [&] { return Decode(c, out_dir, file); })) ++failed;
    }
    std::printf("conformance_plugin: %d files, %d could not run\n", ran, failed);
    return 0;
  }
  bool skipping = !resume_after.empty();
  for (const MetafileCase& c : Cases()) {
    if (skipping) {
      skipping = c.name != resume_after;
      continue;
    }
    if (!only.empty() && c.name != only) continue;
    ++ran;
    if (!RunIsolated(c.name, out_dir, [&] { return Decode(c, out_dir); })) ++failed;
  }
  std::printf("conformance_plugin: %d metafiles, %d could not run\n", ran, failed);
  return 0;
}

}  // namespace

}  // namespace qel::conformance

int main(int argc, char** argv) { return qel::conformance::Main(argc, argv); }
