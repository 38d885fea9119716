// qelemf end to end: exit codes and one-line messages for files it cannot convert, the descriptor
// it reports, and PNG files that are RGB or RGBA with the top row of the picture first.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "tests/unit/cli/png_reader.h"
#include "tests/unit/cli/run_process.h"
#include "tests/unit/metafile/temp_file.h"
#include "tests/unit/metafile/test_pictures.h"

namespace qel::test {
namespace {

// Runs the command line program as a child process and judges it from outside, by exit code,
// captured output and the PNG files it leaves. Metafiles are built in memory, handed over through
// temporary files, and the resulting pictures are read back as pixels. The HostTest fixture starts
// the program and deletes the registered outputs when a test ends, whether or not it passed.
// Colours are COLORREF values with red in the low byte, so 0xFF0000 is blue.
constexpr COLORREF kBlue = 0xFF0000;
// An EMF frame is given in hundredths of a millimetre, so 10000 is 100 mm.
const RECTL kFrame{0, 0, 10000, 5000};  // 100 x 50 mm

// Red over the top half, blue over the bottom half: every pixel painted.
std::vector<uint8_t> TwoBandEmf() {
  // The rectangles reach 10 units past the frame on its outer sides, so rounding at the border
  // cannot leave an edge pixel unpainted. They meet at 25, half of the 50 mm height.
  EmfWriter emf = MillimetreEmf(kFrame);
  // The default black pen would outline the bands and put a third colour into the picture.
  emf.SelectStock(kNullPenStock);
  emf.CreateBrush(1, kBsSolid, kRed, 0).Select(1).Rectangle(-10, -10, 110, 25);
  emf.CreateBrush(2, kBsSolid, kBlue, 0).Select(2).Rectangle(-10, 25, 110, 60);
  return emf.Finish();
}

// Red over the top 20 mm only; the rest stays uncovered.
std::vector<uint8_t> TopBandEmf() {
  // Painting stops at 20 of 50 mm, so the picture needs an alpha channel to show what was left
  // uncovered.
  EmfWriter emf = MillimetreEmf(kFrame);
  emf.SelectStock(kNullPenStock).CreateBrush(1, kBsSolid, kRed, 0).Select(1).Rectangle(-10, -10, 110, 20);
  return emf.Finish();
}

// u8string yields char8_t text, which does not convert to std::string. Copying the bytes keeps the
// path in UTF-8 whatever the system's code page.
std::string Utf8(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

class HostTest : public testing::Test {
 protected:
  // Uses EXPECT because a fatal assertion cannot stand in a function that returns a value. After a
  // failed start the caller still gets a result, and its own checks run on it.
  ProcessResult Run(const std::vector<std::string>& arguments) {
    const std::filesystem::path host = TestProgramFolder() / QELEMF_HOST_NAME;
    ProcessResult result = RunProgram(host, arguments);
    EXPECT_TRUE(result.started) << "cannot start " << Utf8(host);
    return result;
  }

  // The name is registered before the program runs, so the file is removed even if an assertion
  // ends the test early.
  std::filesystem::path OutputPath(const std::string& stem) {
    outputs_.push_back(UniqueTempPath(stem, ".png"));
    return outputs_.back();
  }

  ~HostTest() override {
    // With an error code, remove does not throw on failure, which would be fatal in a destructor.
    // An output that was never written is no error either.
    std::error_code ignored;
    for (const auto& path : outputs_) std::filesystem::remove(path, ignored);
  }

  // One line, naming the file, with the reason after it.
  static void ExpectOneLineFailure(const ProcessResult& result, const std::string& file, const std::string& reason) {
    EXPECT_EQ(result.exit_code, 1);
    // Exactly one newline also proves that nothing else was printed, such as a second message for
    // the same file.
    EXPECT_EQ(std::count(result.output.begin(), result.output.end(), '\n'), 1) << result.output;
    // rfind with position 0 can match only at the start, so this tests a prefix. A shortened
    // reason passes too: "not a metafile" accepts "not a metafile the plug-in can decode".
    EXPECT_EQ(result.output.rfind("qelemf: " + file + ": " + reason, 0), 0u) << result.output;
  }

  std::vector<std::filesystem::path> outputs_;
};

TEST_F(HostTest, ReportsAMissingFileInOneLine) {
  const std::string missing = Utf8(std::filesystem::temp_directory_path() / "qelemf-no-such-file.emf");
  const std::filesystem::path out = OutputPath("missing");
  const ProcessResult result = Run({"-o", Utf8(out), missing});
  ExpectOneLineFailure(result, missing, "cannot open the file");
  // A failed run must not leave an empty or partial picture behind.
  EXPECT_FALSE(std::filesystem::exists(out));
}

TEST_F(HostTest, ReportsAFileThatIsNoMetafileInOneLine) {
  // 200 bytes are more than a full 108-byte EMF header, so the content and not the length makes
  // this file unfit.
  TempFile text(std::vector<uint8_t>(200, 'x'), ".emf", "text");
  ASSERT_TRUE(text.ok());
  const std::filesystem::path out = OutputPath("text");
  const ProcessResult result = Run({"-o", Utf8(out), text.utf8()});
  ExpectOneLineFailure(result, text.utf8(), "not a metafile the plug-in can decode");
  EXPECT_FALSE(std::filesystem::exists(out));
}

TEST_F(HostTest, ReportsAModuleThatCannotBeLoadedInOneLine) {
  // The input is a valid metafile, so the module is the one thing that can fail, and the message
  // must name the module instead of the input.
  TempFile emf(TwoBandEmf(), ".emf", "plugin");
  const std::string bad = Utf8(std::filesystem::temp_directory_path() / "qelemf-no-such-module.fll");
  const ProcessResult result = Run({"--plugin", bad, emf.utf8()});
  ExpectOneLineFailure(result, bad, "cannot load the module");
}

TEST_F(HostTest, RefusesAModuleThatIsNotThePlugIn) {
  // Another module of the build that loads but exports no entry points: the platform library.
  const std::filesystem::path other = TestProgramFolder() / QELEMF_PLTFM_NAME;
  TempFile emf(TwoBandEmf(), ".emf", "plugin");
  const ProcessResult result = Run({"--plugin", Utf8(other), emf.utf8()});
  ExpectOneLineFailure(result, Utf8(other), "the module does not export GetPlugInfo and GetPlugStruct");
}

TEST_F(HostTest, ExplainsItsUsageWithoutInputs) {
  const ProcessResult result = Run({});
  // Wrong usage exits with 2, which keeps it apart from the 1 of a failed conversion.
  EXPECT_EQ(result.exit_code, 2);
  EXPECT_EQ(result.output.rfind("usage: qelemf", 0), 0u) << result.output;
}

TEST_F(HostTest, ReportsThePlugInsDescriptor) {
  const ProcessResult result = Run({"--plugin-info"});
  EXPECT_EQ(result.exit_code, 0);
  // The newlines on both sides force a match of the whole line: "size: 1080" would otherwise also
  // be found in "size: 10800". The module line comes first and has no newline before it, so it is
  // checked as a prefix below.
  for (const char* line : {"\nsize: 1080\n", "\nkind: 13\n", "\nfields: 1 0 1 0 0 1 1 1\n",
                           "\ndescription: EMF WMF(*.EMF;*.WMF)\n", "\nfilter: *.EMF;*.WMF\n"}) {
    EXPECT_NE(result.output.find(line), std::string::npos) << "missing " << line << " in\n" << result.output;
  }
  EXPECT_EQ(result.output.rfind("module: ", 0), 0u) << result.output;
}

TEST_F(HostTest, WritesACoveringDrawingAsRgbWithTheTopRowFirst) {
  TempFile emf(TwoBandEmf(), ".emf", "bands");
  const std::filesystem::path out = OutputPath("bands");
  const ProcessResult result = Run({"--check-leaks", "-o", Utf8(out), emf.utf8()});
  ASSERT_EQ(result.exit_code, 0) << result.output;
  // Success is silent, even with the leak check switched on.
  EXPECT_EQ(result.output, "");
  const PngImage png = ReadPng(out);
  ASSERT_TRUE(png.ok);
  EXPECT_EQ(png.color_type, 2) << "RGB";
  EXPECT_EQ(png.bit_depth, 8);
  EXPECT_EQ(png.channels, 3);
  // The pixel size follows from the frame and the screen metrics, so it is computed on the running
  // machine and not written down as a constant.
  const RECT size = ExpectedScreenRect(kFrame, ReadScreenMetrics());
  EXPECT_EQ(png.width, size.right);
  EXPECT_EQ(png.height, size.bottom);
  // The first, middle and last columns are sampled in the outermost rows. A picture written bottom
  // row first would show blue on top.
  for (int32_t x : {0, png.width / 2, png.width - 1}) {
    SCOPED_TRACE(x);
    const uint8_t* top = png.At(x, 0);
    const uint8_t* bottom = png.At(x, png.height - 1);
    EXPECT_EQ((std::vector<uint8_t>{top[0], top[1], top[2]}), (std::vector<uint8_t>{255, 0, 0})) << "red on top";
    EXPECT_EQ((std::vector<uint8_t>{bottom[0], bottom[1], bottom[2]}), (std::vector<uint8_t>{0, 0, 255}))
        << "blue at the bottom";
  }
}

TEST_F(HostTest, WritesAPartlyCoveringDrawingAsRgbaWithTheTopRowFirst) {
  TempFile emf(TopBandEmf(), ".emf", "band");
  const std::filesystem::path out = OutputPath("band");
  const ProcessResult result = Run({"--check-leaks", "-o", Utf8(out), emf.utf8()});
  ASSERT_EQ(result.exit_code, 0) << result.output;
  const PngImage png = ReadPng(out);
  ASSERT_TRUE(png.ok);
  EXPECT_EQ(png.color_type, 6) << "RGBA";
  EXPECT_EQ(png.channels, 4);
  const uint8_t* top = png.At(0, 0);
  EXPECT_EQ((std::vector<uint8_t>{top[0], top[1], top[2], top[3]}), (std::vector<uint8_t>{255, 0, 0, 255}));
  const uint8_t* bottom = png.At(png.width - 1, png.height - 1);
  // Bottom right lies below the painted 20 mm, so its alpha must be 0.
  EXPECT_EQ(bottom[3], 0) << "the uncovered bottom is transparent";
  // Starting at 3 in steps of 4 visits the alpha bytes. Values between 0 and 255 are refused, also
  // along the edge of the band.
  for (size_t i = 3; i < png.pixels.size(); i += 4) ASSERT_TRUE(png.pixels[i] == 0 || png.pixels[i] == 255);
}

TEST_F(HostTest, WritesAWmfAtItsPlaceableSize) {
  if (!PlatformConvertsWmf()) GTEST_SKIP() << kNoWmfConversion;
  // At 576 units per inch, 576 x 288 units are 1 x 0.5 inch, which gives 96 x 48 pixels at 96 dpi.
  TempFile wmf(RedWmf(PlaceableBox(0, 0, 576, 288, 576)), ".wmf", "wmf");
  const std::filesystem::path out = OutputPath("wmf");
  const ProcessResult result = Run({"--check-leaks", "-o", Utf8(out), wmf.utf8()});
  ASSERT_EQ(result.exit_code, 0) << result.output;
  const PngImage png = ReadPng(out);
  ASSERT_TRUE(png.ok);
  EXPECT_EQ(png.width, 96);
  EXPECT_EQ(png.height, 48);
  EXPECT_EQ(png.color_type, 2);
}

TEST_F(HostTest, ConvertsTheGoodFilesOfABatchAndFailsForTheBadOne) {
  TempFile good(TwoBandEmf(), ".emf", "batch");
  TempFile bad(std::vector<uint8_t>(64, 'x'), ".emf", "batch");
  const std::filesystem::path folder = std::filesystem::temp_directory_path();
  // The bad file goes first, so the good one is converted only if the batch continues after a
  // failure.
  const ProcessResult result = Run({"--out-dir", Utf8(folder), bad.utf8(), good.utf8()});
  // The output takes the input's file name with its extension replaced. It is registered by hand
  // because OutputPath did not choose the name.
  std::filesystem::path written = folder / good.path().filename();
  written.replace_extension(".png");
  outputs_.push_back(written);
  // A single line of output means the good file added no message, while the exit code still
  // reports the failure.
  ExpectOneLineFailure(result, bad.utf8(), "not a metafile");
  EXPECT_TRUE(ReadPng(written).ok);
}

TEST_F(HostTest, HelpAndVersionExitZero) {
  const ProcessResult help = Run({"--help"});
  EXPECT_EQ(help.exit_code, 0);
  EXPECT_NE(help.output.find("--dpi N"), std::string::npos) << help.output;
  const ProcessResult version = Run({"--version"});
  EXPECT_EQ(version.exit_code, 0);
  EXPECT_EQ(version.output.rfind("qelemf ", 0), 0u) << version.output;
}

// A placeable WMF is resized through its header on every system; an EMF through the screen, which
// only the linux layer lets a host change.
TEST_F(HostTest, DrawsAtTheAskedResolution) {
  if (!PlatformConvertsWmf()) GTEST_SKIP() << kNoWmfConversion;
  TempFile wmf(RedWmf(PlaceableBox(0, 0, 576, 288, 576)), ".wmf", "dpi");
  const std::filesystem::path out = OutputPath("dpi");
  // The same box as in the placeable size test, at twice 96 dpi: one inch becomes 192 pixels and
  // half an inch 96.
  ProcessResult result = Run({"-d", "192", "-o", Utf8(out), wmf.utf8()});
  ASSERT_EQ(result.exit_code, 0) << result.output;
  PngImage png = ReadPng(out);
  EXPECT_EQ(png.width, 192);
  EXPECT_EQ(png.height, 96);

  TempFile emf(TwoBandEmf(), ".emf", "dpi");
  // Writes to the same path as the WMF run, so the picture read back below must have replaced the
  // earlier one.
  result = Run({"-d", "192", "-o", Utf8(out), emf.utf8()});
#if defined(_WIN32)
  ExpectOneLineFailure(result, emf.utf8(), "this system's screen decides the resolution of an EMF");
#else
  ASSERT_EQ(result.exit_code, 0) << result.output;
  png = ReadPng(out);
  // Twice the pixels over the same millimetres: the frame is sized anew, not the picture doubled.
  ScreenMetrics doubled = ReadScreenMetrics();
  // Only the pixel counts are doubled. The millimetres stay, which is what makes this twice the
  // resolution.
  doubled.horz_res *= 2;
  doubled.vert_res *= 2;
  const RECT size = ExpectedScreenRect(kFrame, doubled);
  EXPECT_EQ(png.width, size.right);
  EXPECT_EQ(png.height, size.bottom);
#endif
}

// A frame wider than the screen's millimetres grows by more than a pixel per screen pixel, so not
// every width is one some screen gives: the host takes the nearest instead of refusing.
TEST_F(HostTest, AWidthNoScreenGivesExactlyComesOutNearest) {
  const RECTL wide{0, 0, 33241, 20140};  // 332 x 201 mm, as charts exported from Office often are
  TempFile emf(CoveringEmf(wide), ".emf", "near");
  const std::filesystem::path out = OutputPath("near");
  const ProcessResult result = Run({"-w", "600", "-o", Utf8(out), emf.utf8()});
#if defined(_WIN32)
  ExpectOneLineFailure(result, emf.utf8(), "this system's screen decides the resolution of an EMF");
#else
  ASSERT_EQ(result.exit_code, 0) << result.output;
  const PngImage png = ReadPng(out);
  EXPECT_LE(std::abs(png.width - 600), 1);
  // The height follows the frame's proportions: 600 x 20140 / 33241 is about 363.5, hence 364. One
  // pixel either way is allowed because the nearest reachable size is accepted.
  EXPECT_LE(std::abs(png.height - 364), 1);
#endif
}

// An EMF whose first comment carries an EMF+ header record: dual when its flags say so.
std::vector<uint8_t> EmfPlusEmf(bool dual) {
  EmfWriter emf = MillimetreEmf(kFrame);
  // Bit 0 of the record flags marks a dual file, one whose plain EMF records can draw the picture
  // on their own.
  const uint16_t flags = dual ? 1 : 0;
  // "EMF+", then EmfPlusHeader: type 0x4001, flags, size 28, data size 16, version, plus flags, dpi.
  std::vector<uint8_t> data = {'E', 'M', 'F', '+', 0x01, 0x40, static_cast<uint8_t>(flags), 0, 28, 0, 0, 0, 16, 0, 0, 0,
                               0x02, 0x10, 0xC0, 0xDB, 0, 0, 0, 0, 96, 0, 0, 0, 96, 0, 0, 0};
  // 32 bytes in all: the 4-byte signature and a 28-byte record, whose data size of 16 leaves out
  // its own 12-byte header.
  emf.Comment(data);
  // The plain drawing is the same in both variants, so they differ in the flag alone.
  emf.SelectStock(kNullPenStock).CreateBrush(1, kBsSolid, kRed, 0).Select(1).Rectangle(-10, -10, 110, 60);
  return emf.Finish();
}

TEST_F(HostTest, InfoTellsTheKindOfEachFile) {
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    const char* extension;
    const char* kind;
  };
  // The closing quote is part of the expected text: "EMF" with its quote does not match inside
  // "EMF+ dual", nor "WMF" inside "WMF placeable".
  const Case cases[] = {
      {"emf", TwoBandEmf(), ".emf", "\"kind\":\"EMF\""},
      {"dual", EmfPlusEmf(true), ".emf", "\"kind\":\"EMF+ dual\""},
      {"only", EmfPlusEmf(false), ".emf", "\"kind\":\"EMF+ only\""},
      {"placeable", RedWmf(PlaceableBox(0, 0, 576, 288, 576)), ".wmf", "\"kind\":\"WMF placeable\""},
      {"plain", RedWmf(), ".wmf", "\"kind\":\"WMF\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFile file(c.bytes, c.extension, "info");
    const ProcessResult result = Run({"--info", file.utf8()});
    EXPECT_NE(result.output.find(c.kind), std::string::npos) << result.output;
    // One file must give exactly one line.
    EXPECT_EQ(std::count(result.output.begin(), result.output.end(), '\n'), 1) << result.output;
  }
}

}  // namespace
}  // namespace qel::test
