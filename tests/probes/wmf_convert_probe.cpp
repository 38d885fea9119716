// Writes the enhanced metafile SetWinMetaFileBits makes of each WMF given (a placeable header is
// skipped, no picture description, the screen as reference, as the plug-in converts), so the
// platform's conversion under Wine and ours can be compared record by record.
//
// usage: wmf_convert_probe OUT_DIR FILE...   (OUT_DIR/NAME.emf per file; "NAME fail" when refused)
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "qel_gdi_api.h"

namespace {

bool ReadFile(const char* path, std::vector<uint8_t>* bytes) {
  std::FILE* f = std::fopen(path, "rb");
  if (f == nullptr) return false;
  uint8_t buffer[65536];
  for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) bytes->insert(bytes->end(), buffer, buffer + n);
  std::fclose(f);
  return true;
}

std::string BaseName(const std::string& path) {
  const size_t slash = path.find_last_of("/\\");
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  const size_t dot = name.rfind('.');
  return dot == std::string::npos ? name : name.substr(0, dot);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: wmf_convert_probe OUT_DIR FILE...\n");
    return 2;
  }
  for (int i = 2; i < argc; ++i) {
    std::vector<uint8_t> bytes;
    const std::string name = BaseName(argv[i]);
    if (!ReadFile(argv[i], &bytes)) {
      std::printf("%s unreadable\n", name.c_str());
      continue;
    }
    size_t start = 0;
    if (bytes.size() >= 22 && bytes[0] == 0xD7 && bytes[1] == 0xCD && bytes[2] == 0xC6 && bytes[3] == 0x9A) start = 22;
    size_t size = bytes.size() - start;
    // mtSize as the plug-in takes it: the words it names, or the whole records the file holds.
    if (size >= 10) {
      const uint32_t words = bytes[start + 6] | bytes[start + 7] << 8 | bytes[start + 8] << 16 |
                             static_cast<uint32_t>(bytes[start + 9]) << 24;
      if (words <= size / 2) size = size_t{words} * 2;
    }
    size &= ~size_t{1};
    HENHMETAFILE emf = SetWinMetaFileBits(static_cast<UINT>(size), bytes.data() + start, nullptr, nullptr);
    if (emf == nullptr) {
      std::printf("%s fail\n", name.c_str());
      continue;
    }
    const UINT n = GetEnhMetaFileBits(emf, 0, nullptr);
    std::vector<uint8_t> out(n);
    GetEnhMetaFileBits(emf, n, out.data());
    DeleteEnhMetaFile(emf);
    const std::string path = std::string(argv[1]) + "/" + name + ".emf";
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr || std::fwrite(out.data(), 1, out.size(), f) != out.size()) {
      std::printf("%s unwritable\n", name.c_str());
    } else {
      std::printf("%s ok %u\n", name.c_str(), n);
    }
    if (f != nullptr) std::fclose(f);
  }
  return 0;
}
