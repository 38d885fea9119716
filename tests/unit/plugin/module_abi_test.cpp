// The built module as a host sees it: it loads, exports exactly its two entry points (at ordinals
// 1 and 2 where the system has ordinals), and decodes through them end to end.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "host/qel_host.h"
#include "tests/unit/metafile/memory_stream.h"
#include "tests/unit/metafile/temp_file.h"
#include "tests/unit/metafile/test_pictures.h"
#include "tests/unit/platform/pltfm_hooks.h"
#include "tests/unit/plugin/module_loader.h"

namespace qel::test {
namespace {

// Loads the module from the test program's own folder, resolves its two entry points by name and
// drives them as a host would. A failed assertion in SetUp keeps the test body from running, so
// the bodies use both pointers unchecked. Decode turns picture bytes into a record, the tests call
// through the record's function pointers, and ClosePlug ends its life. That call must come before
// the heap comparison, since a record may hold blocks until then.
class ModuleTest : public testing::Test {
 protected:
  ModuleTest() : module_(ProgramFolder() / QELEMF_MODULE_NAME) {}

  void SetUp() override {
    ASSERT_TRUE(module_.ok()) << (ProgramFolder() / QELEMF_MODULE_NAME).string() << ": " << module_.error();
    get_plug_info_ = reinterpret_cast<GetPlugInfoFn>(module_.Find("GetPlugInfo"));
    get_plug_struct_ = reinterpret_cast<GetPlugStructFn>(module_.Find("GetPlugStruct"));
    ASSERT_NE(get_plug_info_, nullptr);
    ASSERT_NE(get_plug_struct_, nullptr);
  }

  // Decodes a file the way the command-line host offers it: by name, with the bytes behind the stream.
  PlugStruct* Decode(const std::vector<uint8_t>& bytes) {
    // The file object and the stream are destroyed on return while the tests go on using the
    // record, so whatever it needs later must be taken during the call.
    TempFile file(bytes, ".emf", "module");
    MemoryStream stream(bytes);
    stream.name = file.name();
    return get_plug_struct_(stream.get(), 0, 0);
  }

  LoadedModule module_;
  GetPlugInfoFn get_plug_info_ = nullptr;
  GetPlugStructFn get_plug_struct_ = nullptr;
};

TEST_F(ModuleTest, ExportsExactlyGetPlugInfoAndGetPlugStruct) {
  std::vector<std::string> names = module_.ExportedNames();
  // Sorting makes the comparison independent of the order in which the export table lists the
  // names.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"GetPlugInfo", "GetPlugStruct"}));
  // An export that has only an ordinal is missing from the name list; the count catches it where
  // ordinals exist.
  if (const std::optional<unsigned> count = module_.OrdinalCount()) {
    EXPECT_EQ(*count, 2u) << "no export without a name either";
  }
}

TEST_F(ModuleTest, ExportsGetPlugInfoAtOrdinalOneAndGetPlugStructAtTwo) {
  const std::optional<void*> first = module_.FindOrdinal(1);
  // An empty optional means the system has no ordinals; a null pointer inside it means the lookup
  // failed, which the comparison below reports.
  if (!first) GTEST_SKIP() << "this system's modules have no export ordinals";
  EXPECT_EQ(*first, reinterpret_cast<void*>(get_plug_info_));
  EXPECT_EQ(module_.FindOrdinal(2).value_or(nullptr), reinterpret_cast<void*>(get_plug_struct_));
}

TEST_F(ModuleTest, DescribesItselfThroughItsExport) {
  PlugInfo info{};
  info.size = sizeof(info);
  EXPECT_EQ(get_plug_info_(&info), 1);
  EXPECT_EQ(info.size, 1080);
  EXPECT_EQ(info.kind, 13);
}

TEST_F(ModuleTest, DecodesACoveringEmfIntoTwentyFourBitRows) {
  const HeapBalance before;
  PlugStruct* record = Decode(CoveringEmf({0, 0, 2000, 1000}));
  ASSERT_NE(record, nullptr);
  ImageInfo info{};
  info.size = sizeof(info);
  EXPECT_EQ(record->GetImageInfo(record, &info), 1);
  EXPECT_EQ(info.bits_per_pixel, 24);
  // Both sizes must be positive before the casts below, where a negative number would become a
  // huge one.
  ASSERT_GT(info.width, 0);
  ASSERT_GT(info.height, 0);
  // Rows are packed without padding: a width of 5 takes 15 bytes, and the same stride goes to
  // ReadRows.
  std::vector<uint8_t> rows(static_cast<size_t>(info.width) * 3 * static_cast<size_t>(info.height));
  uint8_t* first = rows.data();
  EXPECT_EQ(record->ReadRows(record, info.height, &first, info.width * 3), info.height);
  for (size_t i = 0; i < rows.size(); i += 3) ASSERT_EQ(rows[i + 2], 0xFF) << "pixel byte " << i;
  EXPECT_EQ(record->UnsupportedOp(record), -60);
  record->ClosePlug(record);
  EXPECT_HEAP_BALANCED(before);
}

TEST_F(ModuleTest, DecodesAPartlyCoveringEmfIntoThirtyTwoBitRows) {
  const HeapBalance before;
  PlugStruct* record = Decode(LeftHalfEmf());
  ASSERT_NE(record, nullptr);
  ImageInfo info{};
  info.size = sizeof(info);
  record->GetImageInfo(record, &info);
  FormatInfo format{};
  record->GetFormatInfo(record, &format);
  EXPECT_EQ(info.bits_per_pixel, 32);
  EXPECT_EQ(format.has_mask, 1);
  std::vector<uint8_t> rows(static_cast<size_t>(info.width) * 4 * static_cast<size_t>(info.height));
  uint8_t* first = rows.data();
  record->ReadRows(record, info.height, &first, info.width * 4);
  size_t covered = 0;
  size_t uncovered = 0;
  // The opacity is the last of four bytes, at 3, 7, 11 and so on. Only 0 and 255 are allowed, and
  // both must occur, so a uniform mask fails.
  for (size_t i = 3; i < rows.size(); i += 4) {
    ASSERT_TRUE(rows[i] == 0 || rows[i] == 255) << "opacity byte " << i;
    (rows[i] == 255 ? covered : uncovered) += 1;
  }
  EXPECT_GT(covered, 0u);
  EXPECT_GT(uncovered, 0u);
  record->ClosePlug(record);
  EXPECT_HEAP_BALANCED(before);
}

}  // namespace
}  // namespace qel::test
