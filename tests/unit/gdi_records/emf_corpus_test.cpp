// Every real-world file in the shared corpus goes through the validator and the player without a
// crash, a hang or a leaked handle; good files open unless they claim more bytes than they hold.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "emf_file.h"
#include "emf_stats.h"
#include "qel_gdi_api.h"

namespace {

namespace fs = std::filesystem;

std::vector<fs::path> FilesIn(const fs::path& dir) {
  std::vector<fs::path> files;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(dir, ec)) {
    if (entry.is_regular_file()) files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());
  return files;
}

std::vector<uint8_t> ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  std::vector<uint8_t> bytes(static_cast<size_t>(std::max<std::streamoff>(0, in.tellg())));
  in.seekg(0);
  in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return bytes;
}

uint32_t Le32(const std::vector<uint8_t>& b, size_t offset) {
  if (b.size() < offset + 4) return 0;
  return uint32_t{b[offset]} | uint32_t{b[offset + 1]} << 8 | uint32_t{b[offset + 2]} << 16 |
         uint32_t{b[offset + 3]} << 24;
}

// Plays into a small 24-bit DIB: enough to run every record's checks and drawing paths.
void PlayIntoCanvas(HENHMETAFILE emf) {
  HDC dc = CreateCompatibleDC(nullptr);
  ASSERT_NE(dc, nullptr);
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = 64;
  info.bmiHeader.biHeight = 48;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 24;
  void* bits = nullptr;
  HBITMAP canvas = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  ASSERT_NE(canvas, nullptr);
  HGDIOBJ old = SelectObject(dc, canvas);
  const int saves_before = SaveDC(dc);
  RestoreDC(dc, -1);
  const RECT rect{0, 0, 64, 48};
  PlayEnhMetaFile(dc, emf, &rect);
  // Playback leaves the DC's save stack where it found it.
  EXPECT_EQ(SaveDC(dc), saves_before);
  RestoreDC(dc, -1);
  SelectObject(dc, old);
  DeleteObject(canvas);
  DeleteDC(dc);
}

TEST(EmfCorpus, EveryFileValidatesAndPlaysWithoutHarm) {
  const fs::path root = QELEMF_CORPUS_DIR;
  if (!fs::is_directory(root / "emf")) GTEST_SKIP() << "corpus not found at " << root;
  size_t opened = 0, refused = 0;
  for (const char* folder : {"emf", "bad"}) {
    for (const fs::path& path : FilesIn(root / folder)) {
      SCOPED_TRACE(path.string());
      const std::vector<uint8_t> bytes = ReadAll(path);
      qel::gdi::EmfFile file;
      const auto fail = qel::gdi::ValidateEmf(bytes.data(), bytes.size(), &file);
      HENHMETAFILE emf = GetEnhMetaFileA(path.c_str());
      EXPECT_EQ(emf != nullptr, fail == qel::gdi::EmfFail::kNone);
      if (std::string(folder) == "emf") {
        // Good files open, except one whose nBytes exceeds its length, which the platform refuses.
        const bool claims_more = Le32(bytes, 48) > bytes.size();
        EXPECT_EQ(emf != nullptr, !claims_more);
      }
      if (emf == nullptr) {
        ++refused;
        continue;
      }
      ++opened;
      qel::gdi::ResetEmfSkipStats();
      PlayIntoCanvas(emf);
      EXPECT_TRUE(DeleteEnhMetaFile(emf));
    }
  }
  EXPECT_GT(opened, 0u);
  RecordProperty("opened", static_cast<int>(opened));
  RecordProperty("refused", static_cast<int>(refused));
}

TEST(EmfCorpus, EveryWmfConvertsAndPlaysWithoutHarm) {
  const fs::path root = QELEMF_CORPUS_DIR;
  if (!fs::is_directory(root / "wmf")) GTEST_SKIP() << "corpus not found at " << root;
  size_t converted = 0;
  for (const char* folder : {"wmf", "bad"}) {
    for (const fs::path& path : FilesIn(root / folder)) {
      if (path.extension() != ".wmf") continue;
      SCOPED_TRACE(path.string());
      std::vector<uint8_t> bytes = ReadAll(path);
      // The plug-in hands over mtSize words without the placeable header.
      if (Le32(bytes, 0) == 0x9AC6CDD7u && bytes.size() >= 22) bytes.erase(bytes.begin(), bytes.begin() + 22);
      if (bytes.size() < 18) continue;
      const uint64_t declared = uint64_t{Le32(bytes, 6)} * 2;
      if (declared < bytes.size()) bytes.resize(static_cast<size_t>(declared));
      HENHMETAFILE emf = SetWinMetaFileBits(static_cast<UINT>(bytes.size()), bytes.data(), nullptr, nullptr);
      // Version 3 headers of 9 words convert; the platform refuses the rest.
      const uint32_t kind = Le32(bytes, 0), version = Le32(bytes, 4) & 0xFFFF;
      const bool convertible = ((kind & 0xFFFF) == 1 || (kind & 0xFFFF) == 2) && (kind >> 16) == 9 &&
                               version == 0x300 && bytes.size() % 2 == 0;
      if (std::string(folder) == "wmf") {
        EXPECT_EQ(emf != nullptr, convertible);
      }
      if (emf == nullptr) continue;
      ++converted;
      PlayIntoCanvas(emf);
      EXPECT_TRUE(DeleteEnhMetaFile(emf));
    }
  }
  EXPECT_GT(converted, 0u);
}

}  // namespace
