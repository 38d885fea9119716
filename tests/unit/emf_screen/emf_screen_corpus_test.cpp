// The screen over the real-world corpus: the good EMFs get through, and the corrupted files that
// made the platform fault during playback are stopped at the record that did it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "metafile/emf_screen.h"
#include "qel_gdi_api.h"

namespace qel::test {
namespace {

namespace fs = std::filesystem;

const fs::path kCorpus = QELEMF_CORPUS_DIR;

std::vector<uint8_t> ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::vector<fs::path> GoodEmfs() {
  std::vector<fs::path> files;
  std::error_code error;
  for (const fs::directory_entry& entry : fs::directory_iterator(kCorpus / "emf", error)) {
    if (entry.is_regular_file()) files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());
  return files;
}

ScreenResult ScreenFile(const fs::path& path) {
  const std::vector<uint8_t> bytes = ReadFile(path);
  return ScreenEmfBytes(bytes.data(), static_cast<uint32_t>(bytes.size()));
}

// Good files the screen refuses all the same, each for a reason of its own making.
struct Exception {
  const char* file;
  ScreenFail fail;
  const char* why;
};
const Exception kExceptions[] = {
    {"hbe-libreoffice-fdo48916.emf", ScreenFail::kBadHandle,
     "nHandles 5, yet it creates and selects object 5: the player writes one slot past its table"},
    {"hbe-libreoffice-37281-reduced.emf", ScreenFail::kBadHeader,
     "nBytes 137168 in a file of 5776 bytes (cut short); the platform will not open it either"},
};

ScreenFail Expected(const fs::path& path) {
  for (const Exception& e : kExceptions) {
    if (path.filename() == e.file) return e.fail;
  }
  return ScreenFail::kNone;
}

TEST(EmfScreenCorpus, PassesEveryGoodFile) {
  const std::vector<fs::path> files = GoodEmfs();
  if (files.empty()) GTEST_SKIP() << "no corpus at " << kCorpus.string();
  for (const fs::path& path : files) {
    SCOPED_TRACE(path.filename().string());
    const ScreenResult result = ScreenFile(path);
    EXPECT_EQ(static_cast<int>(result.fail), static_cast<int>(Expected(path)))
        << "record type " << result.record_type << " at offset " << result.record_offset;
  }
}

TEST(EmfScreenCorpus, PassesEveryGoodFileThePlatformOpens) {
  const std::vector<fs::path> files = GoodEmfs();
  if (files.empty()) GTEST_SKIP() << "no corpus at " << kCorpus.string();
  int opened = 0;
  for (const fs::path& path : files) {
    SCOPED_TRACE(path.filename().string());
    const HENHMETAFILE metafile = GetEnhMetaFileA(path.string().c_str());
    if (metafile == nullptr) continue;
    ++opened;
    EXPECT_EQ(static_cast<int>(ScreenMetafileBits(metafile, kMaxScreenedBytes).fail),
              static_cast<int>(Expected(path)));
    DeleteEnhMetaFile(metafile);
  }
  RecordProperty("opened", opened);
}

// The corrupted files that faulted inside the platform's playback, and what gave each away.
struct Crasher {
  const char* file;
  ScreenFail fail;
  uint32_t record_offset;
  uint32_t record_type;
};
const Crasher kCrashers[] = {
    // EXTTEXTOUTW whose offString is 0xAE00004C instead of 0x4C.
    {"e2s-bad-corrupted-2014-12-02-215358.emf", ScreenFail::kBadText, 0xB788, EMR_EXTTEXTOUTW},
    // POLYLINE16 of 48 bytes claiming 0x95000005 points.
    {"e2s-bad-corrupted-2014-12-02-215425.emf", ScreenFail::kBadCount, 0x66C, EMR_POLYLINE16},
    // A 12-byte SELECTOBJECT whose type became EXTTEXTOUTA: the player reads its text fields beyond.
    {"e2s-bad-corrupted-2014-12-09-002112.emf", ScreenFail::kShortRecord, 0xE01EC, EMR_EXTTEXTOUTA},
    // CREATEPEN into object slot 0x89000001 of a 1024-slot table.
    {"e2s-bad-corrupted-2014-12-13-133727.emf", ScreenFail::kBadHandle, 0x1A458, EMR_CREATEPEN},
};

TEST(EmfScreenCorpus, StopsEachFileThatCrashedThePlatformAtItsRecord) {
  if (!fs::is_directory(kCorpus / "bad")) GTEST_SKIP() << "no corpus at " << kCorpus.string();
  for (const Crasher& c : kCrashers) {
    SCOPED_TRACE(c.file);
    const fs::path path = kCorpus / "bad" / c.file;
    const ScreenResult result = ScreenFile(path);
    EXPECT_EQ(static_cast<int>(result.fail), static_cast<int>(c.fail));
    EXPECT_EQ(result.record_offset, c.record_offset);
    EXPECT_EQ(result.record_type, c.record_type);
    // Where the platform opens the file, the bytes it hands out are refused just the same.
    const HENHMETAFILE metafile = GetEnhMetaFileA(path.string().c_str());
    if (metafile != nullptr) {
      EXPECT_FALSE(ScreenMetafile(metafile));
      DeleteEnhMetaFile(metafile);
    }
  }
}

}  // namespace
}  // namespace qel::test
