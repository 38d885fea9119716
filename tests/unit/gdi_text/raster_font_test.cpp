// Raster fonts at the sizes, widths and transforms a metafile can ask for: every realisation stays a
// raster font with sane, unoverflowed metrics and advances, and its glyphs stay the strike's own
// small bitmaps. (What the platform draws is compared pixel by pixel in the conformance scenarios;
// what it reports, by the face resolution probe.) Skips without the pinned raster fonts.
#include <gtest/gtest.h>

#include <fontconfig/fontconfig.h>

#include <cstdint>
#include <cmath>
#include <limits>

#include "font.h"
#include "qel_gdi_limits.h"

namespace qel::gdi::text {
namespace {

// Fills FontRequest values by hand and passes them straight to RealizeFont, without a device
// context, then checks the font through its metrics, glyph index, advance and bitmap calls. Both
// tests first ask fontconfig for the family in Windows FNT format, since an outline font of the
// same name would not exercise the raster path, and skip when it is not listed. One test walks a
// table of extreme sizes and transforms; the other looks up characters inside and outside the
// strike's code page.
bool HaveRasterFamily(const char* family) {
  FcPattern* p = FcNameParse(reinterpret_cast<const FcChar8*>(family));
  FcPatternAddString(p, FC_FONTFORMAT, reinterpret_cast<const FcChar8*>("Windows FNT"));
  FcObjectSet* os = FcObjectSetBuild(FC_FAMILY, nullptr);
  FcFontSet* set = FcFontList(nullptr, p, os);
  const bool found = set && set->nfont > 0;
  if (set) FcFontSetDestroy(set);
  FcObjectSetDestroy(os);
  FcPatternDestroy(p);
  return found;
}

struct ExtremeCase {
  const char* what;
  const char16_t* face;
  LONG height;
  LONG width;
  Matrix device;
  bool advanced;
};

TEST(RasterFont, ExtremeRequestsStayBoundedRasterFonts) {
  if (!HaveRasterFamily("System") || !HaveRasterFamily("MS Sans Serif")) {
    GTEST_SKIP() << "fontconfig lists no raster System / MS Sans Serif (fonts-wine's .fon files)";
  }
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // The negative extremes stop at INT32_MIN + 1, whose negation, 2147483647, still fits a LONG;
  // INT32_MIN itself has no positive counterpart.
  const ExtremeCase cases[] = {
      {"most negative height", u"System", INT32_MIN + 1, 0, Matrix{}, false},
      {"largest height", u"MS Sans Serif", INT32_MAX, 0, Matrix{}, false},
      {"largest width", u"MS Sans Serif", -13, INT32_MAX, Matrix{}, false},
      {"most negative width", u"System", -16, INT32_MIN + 1, Matrix{}, false},
      {"huge page scale", u"System", -16, 16, Matrix{1e9, 0, 0, 1e9, 0, 0}, false},
      {"zero scale", u"MS Sans Serif", -16, 0, Matrix{0, 0, 0, 0, 0, 0}, false},
      {"infinite scale", u"System", -16, 10, Matrix{inf, 0, 0, inf, 0, 0}, false},
      {"NaN transform", u"System", -16, 0, Matrix{nan, nan, nan, nan, 0, 0}, true},
      {"huge world transform", u"MS Sans Serif", -16, 0, Matrix{0, 1e12, -1e12, 0, 0, 0}, true},
  };
  for (const ExtremeCase& c : cases) {
    SCOPED_TRACE(c.what);
    FontRequest r;
    r.logfont.lfHeight = c.height;
    r.logfont.lfWidth = c.width;
    r.logfont.lfWeight = FW_BOLD;
    r.logfont.lfCharSet = DEFAULT_CHARSET;
    // Copies no terminator and checks no bound, so it relies on lfFaceName starting out zeroed and
    // on short names: "MS Sans Serif" takes 13 of the LF_FACESIZE (32) units.
    for (size_t i = 0; c.face[i] != 0; ++i) r.logfont.lfFaceName[i] = c.face[i];
    r.device = c.device;
    r.advanced = c.advanced;
    const auto font = RealizeFont(r);
    ASSERT_NE(font, nullptr);
    const TEXTMETRICW& tm = font->Metrics();
    EXPECT_EQ(tm.tmPitchAndFamily & (TMPF_TRUETYPE | TMPF_VECTOR), 0) << "not the raster face";
    EXPECT_GT(tm.tmHeight, 0);
    EXPECT_EQ(tm.tmHeight, tm.tmAscent + tm.tmDescent);
    EXPECT_GT(tm.tmAveCharWidth, 0);
    // One pixel of slack for rounding: an average of 8 passes with a maximum of 7, but not with 6.
    EXPECT_GE(tm.tmMaxCharWidth, tm.tmAveCharWidth - 1);
    const uint16_t w = font->GlyphIndex(u'W');
    EXPECT_GT(font->Advance(w).device, 0);
    const auto glyph = font->Glyph(w);
    ASSERT_NE(glyph, nullptr);
    EXPECT_FALSE(glyph->oversize);
    EXPECT_LE(glyph->width, 64) << "raster glyphs keep the strike's pixels";
    // One coverage byte per pixel, with no padding at the row ends.
    EXPECT_EQ(glyph->coverage.size(), static_cast<size_t>(glyph->width) * glyph->height);
    // Three pixels wide and four high, just above the baseline because y grows downwards. The
    // checks below are upper limits, so a smaller or empty part passes too.
    const RECT box{0, -4, 3, 0};
    const GlyphBitmap part = font->GlyphInBox(w, box);
    EXPECT_LE(part.width, 3);
    EXPECT_LE(part.height, 4);
  }
}

TEST(RasterFont, CharactersOutsideTheStrikeDrawTheDefaultCharacter) {
  if (!HaveRasterFamily("MS Sans Serif")) GTEST_SKIP() << "fontconfig lists no raster MS Sans Serif";
  FontRequest r;
  r.logfont.lfHeight = -13;
  r.logfont.lfCharSet = DEFAULT_CHARSET;
  const char16_t face[] = u"MS Sans Serif";
  for (size_t i = 0; face[i] != 0; ++i) r.logfont.lfFaceName[i] = face[i];
  const auto font = RealizeFont(r);
  ASSERT_NE(font, nullptr);
  // Starts true so that the false below proves the lookup wrote it; the euro lookup then has to
  // turn it back to true.
  bool has = true;
  const uint16_t missing = font->GlyphIndex(U'\u4e00', &has);
  EXPECT_FALSE(has);
  const uint16_t euro = font->GlyphIndex(U'\u20ac', &has);
  EXPECT_TRUE(has) << "U+20AC is byte 0x80 of the strike's code page";
  EXPECT_EQ(euro, 0x80);
  const auto fallback = font->Glyph(missing);
  // A raster glyph index is the character's byte in the code page, as the euro's 0x80 shows, so
  // tmDefaultChar serves directly as an index.
  const auto default_char = font->Glyph(font->Metrics().tmDefaultChar);
  EXPECT_EQ(fallback->coverage, default_char->coverage);
  EXPECT_EQ(font->Advance(missing).device, font->Advance(font->Metrics().tmDefaultChar).device);
}

}  // namespace
}  // namespace qel::gdi::text
