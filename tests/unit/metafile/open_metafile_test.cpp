// OpenMetafile and FrameEdgeToPixels: EMF by name first, the stream only for a WMF, and the frame
// sized edge by edge at the screen's resolution.
#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "metafile/metafile.h"
#include "tests/unit/metafile/memory_stream.h"
#include "tests/unit/metafile/temp_file.h"
#include "tests/unit/metafile/test_pictures.h"
#include "tests/unit/platform/pltfm_hooks.h"

namespace qel::test {
namespace {

using Strings = std::vector<std::string>;

// ---- FrameEdgeToPixels --------------------------------------------------------------------------

struct EdgeCase {
  // Printed by SCOPED_TRACE, so a failing row of the table names itself.
  const char* what;
  // One edge of a metafile frame, in the hundredths of a millimetre that rclFrame uses.
  int32_t hundredths_mm;
  float resolution_px;
  float size_mm;
  // The exact value is hundredths_mm * resolution_px / (size_mm * 100), cut toward zero; the row
  // names quote that quotient before the cut.
  int32_t pixels;
};

// Worked row: 3124 * 800 / (250 * 100) is 99.968, so 99 and not 100. 16777217 is 2^24 + 1, the
// first whole number a float cannot hold, so that row fails if the product is computed in float.
// The last row's quotient is about 2.2e10, and INT_MIN is the answer expected for a value outside
// 32 bits.
const EdgeCase kEdgeCases[] = {
    {"-1.6 truncates toward zero", -50, 800, 250, -1},
    {"30.4 truncates down", 950, 800, 250, 30},
    {"zero", 0, 800, 250, 0},
    {"the default screen: 37.78", 1000, 1024, 271, 37},
    {"negative on the default screen", -1000, 1024, 271, -37},
    {"exact quotient", 25000, 800, 250, 800},
    {"just below a whole pixel", 3124, 800, 250, 99},
    {"a frame beyond float precision keeps its last unit", 16777217, 100, 1, 16777217},
    {"a quotient beyond 32 bits is no plausible size", INT_MAX, 1024, 1, INT_MIN},
};

TEST(FrameEdgeToPixels, MultipliesFirstAndTruncatesTowardZero) {
  for (const EdgeCase& c : kEdgeCases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(FrameEdgeToPixels(c.hundredths_mm, c.resolution_px, c.size_mm), c.pixels);
  }
}

// The edges are -1.6 and 30.4, cut to -1 and 30, which lie 31 apart. Cutting the width in one step
// gives 1000 * 800 / 25000 = 32, so the two ways of sizing are told apart by one pixel.
TEST(FrameEdgeToPixels, EdgesTruncateOneByOneSoTheWidthCanGainAPixel) {
  const int32_t left = FrameEdgeToPixels(-50, 800, 250);
  const int32_t right = FrameEdgeToPixels(950, 800, 250);
  EXPECT_EQ(right - left, 31) << "a truncated width of 1000 hundredths would give 32";
}

// ---- OpenMetafile -------------------------------------------------------------------------------

struct Opened {
  // Owns the handle: the destructor deletes it on every way out of a test, including a failed
  // ASSERT or a skip. A copy would delete the same handle twice, which is why Open fills an Opened
  // in place through a pointer.
  HENHMETAFILE metafile = nullptr;
  // A rectangle no successful open in these tests expects, so a failed open that wrote to it shows
  // up.
  RECT rect{-7, -7, -7, -7};
  ~Opened() {
    if (metafile != nullptr) DeleteEnhMetaFile(metafile);
  }
};

void Open(MemoryStream& stream, Opened* opened) { opened->metafile = OpenMetafile(stream.get(), &opened->rect); }

void ExpectRect(const RECT& actual, const RECT& expected) {
  EXPECT_EQ(actual.left, expected.left);
  EXPECT_EQ(actual.top, expected.top);
  EXPECT_EQ(actual.right, expected.right);
  EXPECT_EQ(actual.bottom, expected.bottom);
}

// Sixty-four equal bytes that are neither an EMF header nor a WMF header.
std::vector<uint8_t> Garbage() { return std::vector<uint8_t>(64, 0x5A); }

// The name is left at nullopt, so the stream's GetFileName returns 0. The stream does hold a
// usable WMF, which proves that the missing name alone ends the attempt: the call log must show no
// seek and no read.
TEST(OpenMetafile, GivesUpWhenTheHostHasNoName) {
  const HeapBalance before;
  MemoryStream stream(RedWmf());
  Opened opened;
  Open(stream, &opened);
  EXPECT_EQ(opened.metafile, nullptr);
  EXPECT_EQ(stream.calls(), (Strings{"name"})) << "without a name even a WMF stream is left alone";
  ExpectRect(opened.rect, RECT{-7, -7, -7, -7});
  EXPECT_HEAP_BALANCED(before);
}

TEST(OpenMetafile, OpensAnEmfByNameWithoutReadingTheStream) {
  // 100 x 50 mm. The WMF in the stream would give 96 x 48 pixels instead, so the final rectangle
  // tells which source was used.
  const RECTL frame{0, 0, 10000, 5000};
  TempFile file(CoveringEmf(frame), ".emf");
  ASSERT_TRUE(file.ok());
  // The stream holds a WMF of another size: it must not matter.
  MemoryStream stream(RedWmf(PlaceableBox(0, 0, 576, 288, 576)));
  stream.name = file.name();
  // A position other than 0 makes a stray rewind visible, as seeking back to the start would
  // change it.
  stream.position = 5;
  const HeapBalance before;
  Opened opened;
  Open(stream, &opened);
  ASSERT_NE(opened.metafile, nullptr);
  EXPECT_EQ(stream.calls(), (Strings{"name"}));
  EXPECT_EQ(stream.position, 5u);
  ExpectRect(opened.rect, ExpectedScreenRect(frame, ReadScreenMetrics()));
  EXPECT_HEAP_BALANCED(before);
}

// The stream is empty here, so the picture can only come from the named file.
TEST(OpenMetafile, SizesEachEdgeOfAnEmfFrameOnItsOwn) {
  // On the default 1024 px / 271 mm screen: left -1.89 -> -1, right 35.9 -> 35, a width of 36
  // where the truncated frame width (37.8) would give 37.
  const RECTL frame{-50, -50, 950, 950};
  TempFile file(CoveringEmf(frame), ".emf");
  ASSERT_TRUE(file.ok());
  MemoryStream stream;
  stream.name = file.name();
  Opened opened;
  Open(stream, &opened);
  ASSERT_NE(opened.metafile, nullptr);
  const ScreenMetrics screen = ReadScreenMetrics();
  ExpectRect(opened.rect, ExpectedScreenRect(frame, screen));
  // The wrong answer on purpose: the whole frame width of 1000 hundredths converted and truncated
  // once.
  const int32_t whole_width = static_cast<int32_t>(1000.0 * screen.horz_res / (screen.horz_size * 100.0));
  // Only checked for the default screen, because on others both ways can agree: with 800 px over
  // 200 mm the edges are exactly -2 and 38, and the width is 40 either way.
  if (screen.horz_res == 1024 && screen.horz_size == 271) {
    EXPECT_NE(opened.rect.right, whole_width);
  }
}

// The name leads to no file, so the stream is used. 576 units at 576 per inch are one inch, or 96
// pixels, and 288 units give 48, whatever the screen's metrics are.
TEST(OpenMetafile, TakesAPlaceableSizeWithoutConsultingTheFrame) {
  const HeapBalance before;
  MemoryStream stream(RedWmf(PlaceableBox(0, 0, 576, 288, 576)));
  stream.name = u"no such file.emf";
  {
    // The inner scope deletes the metafile before the heap is compared with its state at the start
    // of the test.
    Opened opened;
    Open(stream, &opened);
    if (opened.metafile == nullptr && !PlatformConvertsWmf()) GTEST_SKIP() << kNoWmfConversion;
    ASSERT_NE(opened.metafile, nullptr);
    ExpectRect(opened.rect, RECT{0, 0, 96, 48});
    EXPECT_EQ(stream.position, 0u);
  }
  EXPECT_HEAP_BALANCED(before);
}

// Both files must end up with the same size: one has no placeable header, the other has one that
// SizeFromPlaceableHeader refuses because of its 0 units per inch. The expected frame comes from
// the platform's own conversion of the plain file, so no platform's numbers are written down here.
TEST(OpenMetafile, SizesAWmfWithoutUsablePlaceableSizeFromItsConvertedFrame) {
  const std::vector<uint8_t> plain = RedWmf();
  const std::optional<RECTL> frame = ConvertedWmfFrame(plain);
  if (!frame) GTEST_SKIP() << kNoWmfConversion;
  const RECT expected = ExpectedScreenRect(*frame, ReadScreenMetrics());
  struct Case {
    const char* what;
    std::vector<uint8_t> file;
  } cases[] = {
      {"no placeable header", plain},
      {"placeable header with 0 units per inch", RedWmf(PlaceableBox(0, 0, 576, 288, 0))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MemoryStream stream(c.file);
    stream.name = u"";
    Opened opened;
    Open(stream, &opened);
    ASSERT_NE(opened.metafile, nullptr);
    ExpectRect(opened.rect, expected);
  }
}

// The bytes are bad both in the named file and in the stream, so neither way in can succeed, and
// the caller's rectangle must stay as it was.
TEST(OpenMetafile, RefusesAFileThatIsNeitherAnEmfNorAWmf) {
  const HeapBalance before;
  TempFile file(Garbage(), ".emf");
  MemoryStream stream(Garbage());
  stream.name = file.name();
  Opened opened;
  Open(stream, &opened);
  EXPECT_EQ(opened.metafile, nullptr);
  ExpectRect(opened.rect, RECT{-7, -7, -7, -7});
  EXPECT_HEAP_BALANCED(before);
}

TEST(OpenMetafile, ReadsTheStreamWhenTheNamedFileDoesNotExist) {
  MemoryStream stream(RedWmf(PlaceableBox(0, 0, 1440, 720, 1440)));
  stream.name = (std::filesystem::temp_directory_path() / "qelemf no such file.emf").u16string();
  Opened opened;
  Open(stream, &opened);
  // Checked before the skip, so that the fall back to the stream is tested even where the platform
  // converts no WMF.
  EXPECT_GE(stream.CountOf("read("), 3u);
  if (opened.metafile == nullptr && !PlatformConvertsWmf()) GTEST_SKIP() << kNoWmfConversion;
  ASSERT_NE(opened.metafile, nullptr);
  ExpectRect(opened.rect, RECT{0, 0, 96, 48});
}

// A name whose 8-bit form needs more than 260 bytes must open nothing by name. The trap: the
// name minus its last letter is a real EMF (in both ways a shortening could cut the letter), so a
// shortened name would open it, while the stream itself holds no metafile.
TEST(OpenMetafile, NeverOpensAShortenedFormOfAnOverlongName) {
  // Only a path; the folder is created further down, once the test knows it will not be skipped.
  const std::filesystem::path folder = UniqueTempPath("long", "");
  const std::u16string folder_name = folder.u16string();
  const size_t wanted = 258;  // bytes of the trap's name; the whole name is 260 bytes and a zero
  const std::u16string leaf_name = u"/x.emf";
  // Also keeps the subtraction below from wrapping: a folder name of at most 249 letters leaves a
  // pad of at least 2.
  ASSERT_LT(folder_name.size() + 2 + leaf_name.size(), wanted) << "temporary folder too deep for this test";
  // Fills the name up to exactly 258: for a folder name of 40 letters the pad is 258 - 40 - 1 - 6
  // = 211.
  const std::u16string pad(wanted - folder_name.size() - 1 - leaf_name.size(), u'p');
  const std::u16string trap_name = folder_name + u"/" + pad + leaf_name;
  ASSERT_EQ(trap_name.size(), wanted);
  // In UTF-8 the last letter takes two bytes, C3 A9, so the name needs 258 + 2 bytes and a
  // terminating zero, 261 in all.
  const std::u16string long_name = trap_name + u"\u00E9";
  char eight_bit[kQelMaxPath];
  std::vector<QelWideChar> wide(long_name.begin(), long_name.end());
  wide.push_back(0);
  // An empty result is how the conversion reports a name that does not fit. Where the letter takes
  // a single byte the name fits, and there is nothing to test.
  if (qelStrToCStr(eight_bit, wide.data())[0] != '\0') {
    GTEST_SKIP() << "this system's 8-bit form of a 259-letter name fits 260 bytes: nothing to shorten";
  }

  std::error_code error;
  std::filesystem::create_directories(std::filesystem::path(folder_name + u"/" + pad), error);
  ASSERT_FALSE(error) << error.message();
  {
    // The traps live in an inner scope so that their files are gone before the folder is removed.
    TempFile trap(std::filesystem::path(trap_name), CoveringEmf());
    ASSERT_TRUE(trap.ok());
    // C3 is the first of the letter's two bytes: this is what a cut at 259 bytes would leave,
    // while the first trap is what remains when the whole letter is dropped.
    std::string cut = trap.utf8() + "\xC3";  // the name cut inside its last letter
    TempFile cut_trap(std::filesystem::path(cut), CoveringEmf());
    MemoryStream stream(Garbage());
    stream.name = long_name;
    Opened opened;
    Open(stream, &opened);
    EXPECT_EQ(opened.metafile, nullptr) << "a shortened name was opened";
  }
  std::filesystem::remove_all(folder, error);
}

}  // namespace
}  // namespace qel::test
