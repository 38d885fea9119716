// Every minimised fuzz finding in tests/crashers/, replayed: "calls-*" files as GDI call programs,
// the rest as metafiles played into 24- and 8-bit DIB sections (and the depth their option byte
// names) and decoded by the plug-in by name and by stream. Each must finish and leave nothing alive.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fuzz/fuzz_inputs.h"

namespace qel::fuzz {
namespace {

// Turns a directory of saved inputs into one parameterised test per file. CrasherNames lists the
// files when the tests are registered, and TestName makes each name fit for gtest. The test body
// reads its file, takes the last byte as the option and the rest as the input, then runs either
// the GDI call program or the metafile and plug-in replays. Each run sits between two
// CurrentLiveCounts snapshots that ExpectSame compares.
std::vector<std::string> CrasherNames() {
  std::vector<std::string> names;
  // With an error code the iterator does not throw on a missing directory; it starts at the end
  // and the list stays empty.
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(QELEMF_CRASHERS_DIR, error)) {
    const std::string ext = entry.path().extension().string();
    if (entry.is_regular_file() && (ext == ".emf" || ext == ".wmf" || ext == ".bin")) {
      names.push_back(entry.path().filename().string());
    }
  }
  // Directory order is unspecified, so sorting keeps the test order the same from run to run.
  std::sort(names.begin(), names.end());
  return names;
}

std::vector<uint8_t> ReadCrasher(const std::string& name) {
  std::ifstream in(std::filesystem::path(QELEMF_CRASHERS_DIR) / name, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string TestName(const testing::TestParamInfo<std::string>& info) {
  std::string name = info.param;
  // gtest takes letters, digits and underscores here, so "calls-1.bin" becomes "calls_1_bin".
  // Names must stay unique after this: two files that differ just in punctuation would collide.
  std::replace_if(name.begin(), name.end(), [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); }, '_');
  return name;
}

// EXPECT rather than ASSERT, so one leak does not hide the other two counts.
void ExpectSame(const LiveCounts& before, const LiveCounts& after, const char* what) {
  SCOPED_TRACE(what);
  EXPECT_EQ(after.gdi_handles, before.gdi_handles) << "GDI objects left alive";
  EXPECT_EQ(after.heap_blocks, before.heap_blocks) << "platform heap blocks left allocated";
  EXPECT_EQ(after.heap_locks, before.heap_locks) << "platform heap locks left held";
}

class Crasher : public testing::TestWithParam<std::string> {
 protected:
  static void SetUpTestSuite() { WarmUp(); }
};

TEST_P(Crasher, ReplaysWithoutFaultOrLeftovers) {
  const std::vector<uint8_t> file = ReadCrasher(GetParam());
  // Must stop the test here: back() on an empty vector is undefined, and size() - 1 would wrap.
  ASSERT_FALSE(file.empty()) << "unreadable or empty crasher";
  const uint8_t option = file.back();
  const size_t size = file.size() - 1;

  if (GetParam().rfind("calls-", 0) == 0) {
    // The option's depth, then the same surface size at 24 and at 8 bits.
    const uint8_t same_size = static_cast<uint8_t>(option - option % 6);
    // Option 22 gives 22 % 6 = 4, so same_size is 18 and the runs use 22, 22 and 20.
    for (const uint8_t o : {option, static_cast<uint8_t>(same_size + 4), static_cast<uint8_t>(same_size + 2)}) {
      SCOPED_TRACE("option " + std::to_string(o));
      const LiveCounts before = CurrentLiveCounts();
      RunGdiCalls(file.data(), size, o);
      ExpectSame(before, CurrentLiveCounts(), "gdi calls");
    }
    return;
  }

  PlayOptions at24;
  at24.bit_count = 24;
  PlayOptions at8 = at24;
  at8.bit_count = 8;
  for (const PlayOptions& play : {PlayOptionsFromByte(option), at24, at8}) {
    SCOPED_TRACE("play at " + std::to_string(play.bit_count) + " bits");
    const LiveCounts before = CurrentLiveCounts();
    PlayEmfBytes(file.data(), size, play);
    ExpectSame(before, CurrentLiveCounts(), "PlayEnhMetaFile");
  }
  // The two variants keep the option byte's other settings and differ in offer_name alone.
  PlugOptions by_name = PlugOptionsFromByte(option);
  by_name.offer_name = true;
  PlugOptions by_stream = by_name;
  by_stream.offer_name = false;
  for (const PlugOptions& plug : {PlugOptionsFromByte(option), by_name, by_stream}) {
    SCOPED_TRACE(plug.offer_name ? "plug-in, named file" : "plug-in, stream only");
    const LiveCounts before = CurrentLiveCounts();
    RunPlugin(file.data(), size, plug);
    ExpectSame(before, CurrentLiveCounts(), "GetPlugStruct");
  }
}

// Without this, gtest reports a failure when the directory yields no files.
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(Crasher);
INSTANTIATE_TEST_SUITE_P(Files, Crasher, testing::ValuesIn(CrasherNames()), TestName);

}  // namespace
}  // namespace qel::fuzz
