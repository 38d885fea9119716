// A host that loads the module, decodes text and unloads it, again and again: each unload must give
// back what the cycle cached (realised outline and raster fonts, their glyphs, the font library),
// and the next load must draw the same text from empty caches. Under LeakSanitizer the check below
// names what an unload left behind; elsewhere the cycles still prove that reloading draws alike.
#include <gtest/gtest.h>

#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#define QELEMF_TEST_LSAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#include <sanitizer/lsan_interface.h>
#define QELEMF_TEST_LSAN 1
#endif
#endif

#include "host/qel_host.h"
#include "tests/unit/metafile/memory_stream.h"
#include "tests/unit/metafile/temp_file.h"
#include "tests/unit/metafile/test_pictures.h"
#include "tests/unit/plugin/module_loader.h"

namespace qel::test {
namespace {

constexpr uint32_t kTransparent = 1;

// White all over, then black lines in an outline face, a raster face, and a face no font has.
std::vector<uint8_t> TextEmf() {
  EmfWriter emf = MillimetreEmf(RECTL{0, 0, 10000, 5000});
  emf.CreateBrush(1, kBsSolid, 0xFFFFFF, 0).Select(1).SelectStock(kNullPenStock);
  emf.Rectangle(-1000, -1000, 10000, 10000);
  emf.SetBkMode(kTransparent).SetTextColor(0x000000);
  const char* faces[] = {"Arial", "MS Sans Serif", "No Such Face At All"};
  for (uint32_t i = 0; i < 3; ++i) {
    EmfWriter::Font font;
    font.height = -8;
    font.face = faces[i];
    emf.ExtCreateFontIndirectW(2 + i, font).Select(2 + i);
    emf.ExtTextOutW(5, 5 + 15 * static_cast<int32_t>(i), 0, RECTL{0, 0, -1, -1}, "Hamburgefonstiv", {});
  }
  return emf.Finish();
}

// The decoded rows of bytes through the module at path; empty when it fails to load or decode.
std::vector<uint8_t> DecodeThroughModule(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
  LoadedModule module(path);
  if (!module.ok()) {
    ADD_FAILURE() << path.string() << ": " << module.error();
    return {};
  }
  auto get_plug_struct = reinterpret_cast<GetPlugStructFn>(module.Find("GetPlugStruct"));
  if (get_plug_struct == nullptr) {
    ADD_FAILURE() << "no GetPlugStruct";
    return {};
  }
  TempFile file(bytes, ".emf", "reload");
  MemoryStream stream(bytes);
  stream.name = file.name();
  PlugStruct* record = get_plug_struct(stream.get(), 0, 0);
  if (record == nullptr) {
    ADD_FAILURE() << "the text picture did not decode";
    return {};
  }
  ImageInfo info{};
  info.size = sizeof(info);
  record->GetImageInfo(record, &info);
  std::vector<uint8_t> rows;
  if (info.bits_per_pixel == 24 && info.width > 0 && info.height > 0) {
    rows.resize(static_cast<size_t>(info.width) * 3 * static_cast<size_t>(info.height));
    uint8_t* first = rows.data();
    if (record->ReadRows(record, info.height, &first, info.width * 3) != info.height) rows.clear();
  }
  record->ClosePlug(record);
  EXPECT_FALSE(rows.empty()) << "bits per pixel " << info.bits_per_pixel;
  return rows;
}

TEST(ModuleReload, EachUnloadGivesBackTheFontsAndTheNextLoadDrawsTheSameText) {
  const std::filesystem::path path = ProgramFolder() / QELEMF_MODULE_NAME;
  const std::vector<uint8_t> bytes = TextEmf();
  std::vector<uint8_t> first;
  for (int cycle = 0; cycle < 3; ++cycle) {
    SCOPED_TRACE(testing::Message() << "cycle " << cycle);
    std::vector<uint8_t> rows = DecodeThroughModule(path, bytes);
    ASSERT_FALSE(rows.empty());
    size_t inked = 0;
    for (uint8_t byte : rows) inked += byte < 128 ? 1 : 0;
    EXPECT_GT(inked, 0u) << "no text drawn";
    if (cycle == 0) {
      first = rows;
    } else {
      EXPECT_TRUE(rows == first) << "a reload draws the text differently";
    }
    ASSERT_FALSE(LoadedModule::StillLoaded(path)) << "the module stays mapped after its last unload, so "
                                                     "nothing it cached is ever given back";
#ifdef QELEMF_TEST_LSAN
    EXPECT_EQ(__lsan_do_recoverable_leak_check(), 0) << "the unload left blocks behind (listed above)";
#endif
  }
}

}  // namespace
}  // namespace qel::test
