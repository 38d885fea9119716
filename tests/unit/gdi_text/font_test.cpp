// Font realisation through the public entry points and the RealizedFont interface: the faces the
// mapper picks, metrics with the platform's rounding (values read from Wine with the pinned fonts),
// the smoothing decision, glyph coverage and its cache under many threads, and the bounds on huge
// sizes. Every case needs the pinned fonts and skips with a message without them.
#include <gtest/gtest.h>

#include <fontconfig/fontconfig.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "dc.h"
#include "font.h"
#include "qel_gdi_limits.h"

namespace qel::gdi::text {
namespace {

// True when fontconfig has a file of exactly this family.
bool HaveFamily(const char* family) {
  FcPattern* p = FcNameParse(reinterpret_cast<const FcChar8*>(family));
  FcObjectSet* os = FcObjectSetBuild(FC_FAMILY, nullptr);
  FcFontSet* set = FcFontList(nullptr, p, os);
  const bool found = set && set->nfont > 0;
  if (set) FcFontSetDestroy(set);
  FcObjectSetDestroy(os);
  FcPatternDestroy(p);
  return found;
}

#define REQUIRE_FAMILY(family) \
  if (!HaveFamily(family)) GTEST_SKIP() << "fontconfig finds no '" family "' (install the fonts group of scripts/install-deps.sh)"

LOGFONTW Logfont(const char16_t* face, LONG height, LONG weight = FW_NORMAL) {
  LOGFONTW lf{};
  lf.lfHeight = height;
  lf.lfWeight = weight;
  lf.lfCharSet = DEFAULT_CHARSET;
  for (size_t i = 0; face[i] && i + 1 < LF_FACESIZE; ++i) lf.lfFaceName[i] = face[i];
  return lf;
}

// A memory DC on a small DIB of the given depth, with a font of its own selected.
class TextDc {
 public:
  explicit TextDc(const LOGFONTW& lf, uint16_t bit_count = 24) {
    dc_ = CreateCompatibleDC(nullptr);
    struct {
      BITMAPINFOHEADER h;
      RGBQUAD colors[256];
    } info{};
    info.h.biSize = sizeof(BITMAPINFOHEADER);
    info.h.biWidth = 16;
    info.h.biHeight = 16;
    info.h.biPlanes = 1;
    info.h.biBitCount = bit_count;
    void* bits = nullptr;
    bitmap_ = CreateDIBSection(dc_, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS, &bits, nullptr, 0);
    old_bitmap_ = SelectObject(dc_, bitmap_);
    font_ = CreateFontIndirectW(&lf);
    old_font_ = SelectObject(dc_, font_);
  }
  ~TextDc() {
    SelectObject(dc_, old_font_);
    SelectObject(dc_, old_bitmap_);
    DeleteObject(font_);
    DeleteObject(bitmap_);
    DeleteDC(dc_);
  }
  HDC hdc() const { return dc_; }
  std::shared_ptr<const RealizedFont> Realized() const { return RealizeFont(*GetDc(dc_)); }

 private:
  HDC dc_;
  HBITMAP bitmap_;
  HFONT font_;
  HGDIOBJ old_bitmap_, old_font_;
};

std::u16string FaceOf(HDC dc) {
  WCHAR name[LF_FACESIZE] = {};
  const int n = GetTextFaceW(dc, LF_FACESIZE, name);
  return n > 0 ? std::u16string(reinterpret_cast<const char16_t*>(name)) : std::u16string();
}

TEST(FontMapping, FacesResolveAsThePlatformResolvesThem) {
  REQUIRE_FAMILY("Liberation Sans");
  REQUIRE_FAMILY("Liberation Serif");
  REQUIRE_FAMILY("Liberation Mono");
  const struct {
    const char* name;
    LOGFONTW lf;
    std::u16string face;
  } kCases[] = {
      {"replaced face keeps its name", Logfont(u"Arial", -20), u"Arial"},
      {"face table matches any case", Logfont(u"ARIAL", -20), u"Arial"},
      {"unknown face, no family", Logfont(u"NoSuchFace", -20), u"Liberation Sans"},
      {"empty face", Logfont(u"", -20), u"Liberation Sans"},
      [] {
        auto c = decltype(kCases[0]){"unknown roman", Logfont(u"NoSuchFace", -20), u"Liberation Serif"};
        c.lf.lfPitchAndFamily = FF_ROMAN;
        return c;
      }(),
      [] {
        auto c = decltype(kCases[0]){"unknown fixed pitch", Logfont(u"NoSuchFace", -20), u"Liberation Mono"};
        c.lf.lfPitchAndFamily = FIXED_PITCH;
        return c;
      }(),
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    TextDc dc(c.lf);
    EXPECT_EQ(FaceOf(dc.hdc()), c.face);
  }
}

struct MetricCase {
  LONG height;
  int window, viewport;  // MM_ANISOTROPIC extents; 1, 1 for MM_TEXT
  LONG tm_height, ascent, descent, internal, external, average;
};

// Liberation Sans (drawn for Arial) under Wine: each figure scaled and rounded on its own, sizes
// truncated to whole pixels, device figures converted back by the page scale.
constexpr MetricCase kMetricCases[] = {
    {-12, 1, 1, 14, 11, 3, 1, 0, 7},    {12, 1, 1, 12, 10, 2, 1, 0, 6},   {-13, 1, 1, 15, 12, 3, 2, 0, 8},
    {16, 1, 1, 16, 13, 3, 2, 0, 8},     {0, 1, 1, 16, 13, 3, 2, 0, 8},    {-20, 1, 1, 22, 18, 4, 2, 1, 12},
    {-37, 1, 1, 41, 33, 8, 4, 1, 21},   {100, 1, 1, 100, 81, 19, 10, 3, 52}, {-1, 1, 1, 1, 1, 0, 0, 0, 1},
    {-65536, 1, 1, 1, 1, 0, 0, 0, 1},   {-20, 1000, 333, 18, 15, 3, 3, 0, 9}, {-60, 1000, 333, 63, 51, 12, 6, 3, 33},
    {-20, 1000, 3000, 22, 18, 4, 2, 1, 12}, {20, 1000, 333, 18, 15, 3, 3, 0, 9},
};

TEST(FontMetrics, RoundLikeThePlatform) {
  REQUIRE_FAMILY("Liberation Sans");
  for (const MetricCase& c : kMetricCases) {
    SCOPED_TRACE(testing::Message() << "height " << c.height << " scale " << c.viewport << "/" << c.window);
    TextDc dc(Logfont(u"Arial", c.height));
    if (c.window != 1 || c.viewport != 1) {
      SetMapMode(dc.hdc(), MM_ANISOTROPIC);
      SetWindowExtEx(dc.hdc(), c.window, c.window, nullptr);
      SetViewportExtEx(dc.hdc(), c.viewport, c.viewport, nullptr);
    }
    TEXTMETRICW tm{};
    ASSERT_TRUE(GetTextMetricsW(dc.hdc(), &tm));
    EXPECT_EQ(tm.tmHeight, c.tm_height);
    EXPECT_EQ(tm.tmAscent, c.ascent);
    EXPECT_EQ(tm.tmDescent, c.descent);
    EXPECT_EQ(tm.tmInternalLeading, c.internal);
    EXPECT_EQ(tm.tmExternalLeading, c.external);
    EXPECT_EQ(tm.tmAveCharWidth, c.average);
  }
}

struct FaceMetricCase {
  const char16_t* face;
  const char* family;
  LONG height;
  LONG tm_height, ascent, descent, internal, average, maximum;
  LONG ascii_run;  // GetTextExtentPoint32W of the printable ASCII, space to tilde
};

// Wine's figures (font_probe metrics). A positive height takes the largest whole em whose rounded
// cell fits it; every figure is the font units through a 16.16 pixels-per-unit factor, rounded.
constexpr FaceMetricCase kFaceMetricCases[] = {
    {u"Arial", "Liberation Sans", 14, 14, 11, 3, 1, 7, 22, 606},
    {u"Arial", "Liberation Sans", 24, 23, 19, 4, 2, 12, 39, 1064},
    {u"Arial", "Liberation Sans", 33, 32, 26, 6, 3, 17, 54, 1452},
    {u"Courier New", "Liberation Mono", 21, 20, 15, 5, 2, 11, 22, 1045},
    {u"Calibri", "Carlito", 30, 29, 23, 6, 5, 12, 39, 1077},
    {u"Cambria", "Caladea", 6, 5, 4, 1, 1, 2, 6, 186},
    {u"Cambria", "Caladea", -10, 12, 10, 2, 3, 5, 15, 470},
    {u"Cambria", "Caladea", 13, 12, 10, 2, 3, 5, 15, 470},
    {u"Cambria", "Caladea", -30, 38, 31, 7, 9, 15, 45, 1398},
    {u"Tahoma", "Tahoma", 20, 19, 16, 3, 3, 10, 23, 842},
    {u"Symbol", "Symbol", 8, 7, 6, 1, 1, 4, 7, 343},
};

TEST(FontMetrics, CellHeightsAndHalvesRoundLikeThePlatform) {
  WCHAR ascii[95];
  for (int i = 0; i < 95; ++i) ascii[i] = static_cast<WCHAR>(32 + i);
  for (const FaceMetricCase& c : kFaceMetricCases) {
    SCOPED_TRACE(testing::Message() << c.family << " height " << c.height);
    if (!HaveFamily(c.family)) GTEST_SKIP() << "fontconfig finds no '" << c.family << "' (install the fonts group of scripts/install-deps.sh)";
    TextDc dc(Logfont(c.face, c.height));
    TEXTMETRICW tm{};
    ASSERT_TRUE(GetTextMetricsW(dc.hdc(), &tm));
    EXPECT_EQ(tm.tmHeight, c.tm_height);
    EXPECT_EQ(tm.tmAscent, c.ascent);
    EXPECT_EQ(tm.tmDescent, c.descent);
    EXPECT_EQ(tm.tmInternalLeading, c.internal);
    EXPECT_EQ(tm.tmAveCharWidth, c.average);
    EXPECT_EQ(tm.tmMaxCharWidth, c.maximum);
    SIZE run{};
    ASSERT_TRUE(GetTextExtentPoint32W(dc.hdc(), ascii, 95, &run));
    EXPECT_EQ(run.cx, c.ascii_run);
  }
}

// Wine's figures (font_probe stretched) under a GM_ADVANCED world transform: the cell widths stay
// the em's own whichever axis the transform stretches.
TEST(FontMetrics, CellWidthsUnderAStretchingWorldTransform) {
  REQUIRE_FAMILY("Liberation Sans");
  struct Case {
    XFORM xform;
    LONG height, tm_height, ascent, average, maximum;
  };
  const Case kCases[] = {
      {{2, 0, 0, 1, 0, 0}, -12, 14, 11, 7, 22},
      {{2, 0, 0, 1, 0, 0}, -20, 22, 18, 12, 37},
      {{1, 0, 0, 2, 0, 0}, -20, 22, 18, 12, 37},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << "height " << c.height << " x " << c.xform.eM11 << " y " << c.xform.eM22);
    TextDc dc(Logfont(u"Arial", c.height));
    ASSERT_EQ(SetGraphicsMode(dc.hdc(), GM_ADVANCED), GM_COMPATIBLE);
    ASSERT_TRUE(SetWorldTransform(dc.hdc(), &c.xform));
    TEXTMETRICW tm{};
    ASSERT_TRUE(GetTextMetricsW(dc.hdc(), &tm));
    EXPECT_EQ(tm.tmHeight, c.tm_height);
    EXPECT_EQ(tm.tmAscent, c.ascent);
    EXPECT_EQ(tm.tmAveCharWidth, c.average);
    EXPECT_EQ(tm.tmMaxCharWidth, c.maximum);
  }
}

// Wine's figures (a GetTextMetricsW probe, one mapping per process) under a GM_ADVANCED world
// transform that turns or scales unevenly: the cell's heights are rounded at the glyphs' em, taken
// to the device by the vertical scale and rounded again before they come back to logical units.
TEST(FontMetrics, CellHeightsUnderATurningOrUnevenWorldTransform) {
  REQUIRE_FAMILY("Liberation Sans");
  struct Case {
    double degrees, sx, sy;
    LONG height, tm_height, ascent, descent, internal;
  };
  const Case kCases[] = {
      {30, 1, 1, -12, 10, 9, 3, 1},    {45, 1, 1, -12, 7, 6, 1, 1},      {60, 1, 1, -40, 11, 9, 2, 2},
      {30, 1, 1, -100, 84, 68, 16, 9}, {0, 0.667, 0.333, -20, 21, 18, 3, 3}, {0, 2, 2, -18, 21, 17, 4, 2},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << "height " << c.height << " turn " << c.degrees << " scale " << c.sx << " x "
                                    << c.sy);
    TextDc dc(Logfont(u"Arial", c.height));
    const double r = c.degrees * 3.14159265358979323846 / 180;
    const XFORM xform{static_cast<FLOAT>(c.sx * std::cos(r)), static_cast<FLOAT>(c.sx * std::sin(r)),
                      static_cast<FLOAT>(-c.sy * std::sin(r)), static_cast<FLOAT>(c.sy * std::cos(r)), 0, 0};
    ASSERT_EQ(SetGraphicsMode(dc.hdc(), GM_ADVANCED), GM_COMPATIBLE);
    ASSERT_TRUE(SetWorldTransform(dc.hdc(), &xform));
    TEXTMETRICW tm{};
    ASSERT_TRUE(GetTextMetricsW(dc.hdc(), &tm));
    EXPECT_EQ(tm.tmHeight, c.tm_height);
    EXPECT_EQ(tm.tmAscent, c.ascent);
    EXPECT_EQ(tm.tmDescent, c.descent);
    EXPECT_EQ(tm.tmInternalLeading, c.internal);
  }
}

// An uneven float world scale stretches the advances and rounds them up, but a product that is
// whole in exact arithmetic ('W': 57 hinted pixels times 2/3) stays whole (Wine: dx 38, not 39).
TEST(FontMetrics, AdvancesUnderAnUnevenFloatScaleRoundUpToTheDevice) {
  REQUIRE_FAMILY("Liberation Sans");
  TextDc dc(Logfont(u"Arial", -60));
  ASSERT_EQ(SetGraphicsMode(dc.hdc(), GM_ADVANCED), GM_COMPATIBLE);
  const XFORM thirds{0.6666667f, 0, 0, 0.3333333f, 0, 0};
  ASSERT_TRUE(SetWorldTransform(dc.hdc(), &thirds));
  static const WCHAR kText[] = {'W', 'g', '1', '|', 'A', 'g', 'i', ' ', 'm'};
  INT fit = -1, dx[9] = {};
  SIZE size{};
  ASSERT_TRUE(GetTextExtentExPointW(dc.hdc(), kText, 9, 40, &fit, dx, &size));
  EXPECT_EQ(size.cx, 296);
  const INT kDx[9] = {38, 60, 82, 93, 120, 142, 151, 163, 197};
  for (int i = 0; i < 9; ++i) EXPECT_EQ(dx[i], kDx[i]) << i;
}

TEST(FontMetrics, WidthsAndExtentsOfARun) {
  REQUIRE_FAMILY("Liberation Sans");
  TextDc dc(Logfont(u"Arial", -20));
  static const WCHAR kText[] = {'W', 'g', '1', '|', 'A', 'g'};
  SIZE size{};
  ASSERT_TRUE(GetTextExtentPoint32W(dc.hdc(), kText, 6, &size));
  EXPECT_EQ(size.cx, 70);
  EXPECT_EQ(size.cy, 22);
  INT fit = -1, dx[6] = {};
  ASSERT_TRUE(GetTextExtentExPointW(dc.hdc(), kText, 6, 30, &fit, dx, &size));
  EXPECT_EQ(fit, 2);
  const INT kDx[6] = {19, 30, 41, 46, 59, 70};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(dx[i], kDx[i]) << i;
  INT w = 0;
  ASSERT_TRUE(GetCharWidth32W(dc.hdc(), 'W', 'W', &w));
  EXPECT_EQ(w, 19);
  ABC abc{};
  ASSERT_TRUE(GetCharABCWidthsW(dc.hdc(), 'g', 'g', &abc));
  EXPECT_EQ(abc.abcA, 0);
  EXPECT_EQ(abc.abcB, 10u);
  EXPECT_EQ(abc.abcC, 1);
  ASSERT_TRUE(GetCharABCWidthsW(dc.hdc(), ' ', ' ', &abc));  // a blank glyph is one pixel wide
  EXPECT_EQ(abc.abcB, 1u);
}

TEST(FontMetrics, BadArgumentsFailAsThePlatformFails) {
  REQUIRE_FAMILY("Liberation Sans");
  TextDc dc(Logfont(u"Arial", -20));
  TEXTMETRICW tm{};
  EXPECT_FALSE(GetTextMetricsW(nullptr, &tm));
  EXPECT_FALSE(GetTextMetricsW(dc.hdc(), nullptr));
  INT w[2];
  EXPECT_FALSE(GetCharWidth32W(dc.hdc(), 'b', 'a', w));
  EXPECT_FALSE(GetCharWidth32W(dc.hdc(), 'a', 'b', nullptr));
  SIZE size{};
  static const WCHAR kA[] = {'a'};
  EXPECT_FALSE(GetTextExtentPoint32W(dc.hdc(), kA, -1, &size));
  EXPECT_FALSE(GetTextExtentPoint32W(dc.hdc(), nullptr, 1, &size));
  EXPECT_EQ(GetGlyphIndicesW(dc.hdc(), nullptr, 1, nullptr, 0), GDI_ERROR);
  static const WCHAR kMissing[] = {0xE123};
  WORD index = 0;
  EXPECT_EQ(GetGlyphIndicesW(dc.hdc(), kMissing, 1, &index, GGI_MARK_NONEXISTING_GLYPHS), 1u);
  EXPECT_EQ(index, 0xFFFF);
  EXPECT_EQ(GetTextFaceW(nullptr, LF_FACESIZE, nullptr), 0);
}

struct SmoothingCase {
  uint16_t bit_count;
  BYTE quality;
  LONG height;
  Smoothing expected;
};

// Probed under Wine by drawing white on black and counting the distinct values.
constexpr SmoothingCase kSmoothingCases[] = {
    {24, DEFAULT_QUALITY, -20, Smoothing::kGrey},         {32, ANTIALIASED_QUALITY, -20, Smoothing::kGrey},
    {24, CLEARTYPE_QUALITY, -20, Smoothing::kGrey},       {24, NONANTIALIASED_QUALITY, -20, Smoothing::kAliased},
    {16, DEFAULT_QUALITY, -40, Smoothing::kGrey},         {8, ANTIALIASED_QUALITY, -20, Smoothing::kAliased},
    {4, DEFAULT_QUALITY, -40, Smoothing::kAliased},       {1, DEFAULT_QUALITY, -40, Smoothing::kAliased},
    {24, ANTIALIASED_QUALITY, -12, Smoothing::kAliased},  // the face's gasp table: no grey at 9..17 px
    {24, ANTIALIASED_QUALITY, -17, Smoothing::kAliased},  {24, DEFAULT_QUALITY, -18, Smoothing::kGrey},
    {24, DEFAULT_QUALITY, -8, Smoothing::kGrey},          {24, DEFAULT_QUALITY, 19, Smoothing::kAliased},
    {24, DEFAULT_QUALITY, 20, Smoothing::kGrey},
};

TEST(GlyphCoverage, SmoothingFollowsDepthQualityAndTheFacesGasp) {
  REQUIRE_FAMILY("Liberation Sans");
  for (const SmoothingCase& c : kSmoothingCases) {
    SCOPED_TRACE(testing::Message() << c.bit_count << " bpp, quality " << int(c.quality) << ", height " << c.height);
    FontRequest r;
    r.logfont = Logfont(u"Arial", c.height);
    r.logfont.lfQuality = c.quality;
    r.bit_count = c.bit_count;
    auto font = RealizeFont(r);
    ASSERT_TRUE(font);
    EXPECT_EQ(font->smoothing(), c.expected);
    auto g = font->Glyph(font->GlyphIndex(U'@'));
    ASSERT_FALSE(g->coverage.empty());
    const uint8_t max_level = c.expected == Smoothing::kGrey ? 16 : 1;
    EXPECT_EQ(g->max_level, max_level);
    for (uint8_t v : g->coverage) ASSERT_LE(v, max_level);
  }
}

TEST(GlyphCoverage, GreyGlyphMatchesThePlatformsLevels) {
  REQUIRE_FAMILY("Liberation Sans");
  FontRequest r;
  r.logfont = Logfont(u"Arial", -20);
  auto font = RealizeFont(r);
  ASSERT_TRUE(font);
  auto g = font->Glyph(font->GlyphIndex(U'g'));
  // GetGlyphOutlineW(GGO_GRAY4_BITMAP) under Wine: 10 x 15 from (0, -11), first and last rows.
  ASSERT_EQ(g->width, 10);
  ASSERT_EQ(g->height, 15);
  EXPECT_EQ(g->left, 0);
  EXPECT_EQ(g->top, -11);
  const uint8_t kFirstRow[10] = {0, 0, 4, 13, 16, 15, 9, 0, 15, 13};
  for (int x = 0; x < 10; ++x) EXPECT_EQ(g->coverage[x], kFirstRow[x]) << x;
  EXPECT_EQ(font->Advance(font->GlyphIndex(U'g')).device, 11);
}

TEST(GlyphCoverage, EscapementTurnsGlyphsAndAdvances) {
  REQUIRE_FAMILY("Liberation Sans");
  FontRequest r;
  r.logfont = Logfont(u"Arial", -20);
  r.logfont.lfEscapement = r.logfont.lfOrientation = 900;
  auto font = RealizeFont(r);
  ASSERT_TRUE(font);
  double x = 0, y = 0;
  font->BaselineDirection(&x, &y);
  EXPECT_NEAR(x, 0, 1e-9);
  EXPECT_NEAR(y, -1, 1e-9);  // upwards on a y-down device
  const GlyphAdvance a = font->Advance(font->GlyphIndex(U'g'));
  EXPECT_NEAR(a.device_x, 0, 1e-9);
  EXPECT_NEAR(a.device_y, -11, 1e-9);
  auto g = font->Glyph(font->GlyphIndex(U'g'));
  EXPECT_EQ(g->width, 15);  // the upright 10 x 15 box turned
  EXPECT_EQ(g->height, 10);
}

TEST(GlyphCoverage, HugeSizesNeverAllocateTheWholeGlyph) {
  REQUIRE_FAMILY("Liberation Sans");
  FontRequest r;
  r.logfont = Logfont(u"Arial", -65535);  // the largest size the platform still honours
  auto font = RealizeFont(r);
  ASSERT_TRUE(font);
  auto g = font->Glyph(font->GlyphIndex(U'W'));
  EXPECT_TRUE(g->oversize);
  EXPECT_TRUE(g->coverage.empty());
  EXPECT_GT(static_cast<int64_t>(g->width) * g->height, static_cast<int64_t>(kMaxGlyphBitmapBytes));
  // The visible corner of the glyph renders on its own.
  const RECT box{g->left, g->top, g->left + 64, g->top + 64};
  GlyphBitmap part = font->GlyphInBox(font->GlyphIndex(U'W'), box);
  EXPECT_FALSE(part.oversize);
  EXPECT_LE(part.coverage.size(), size_t{64 * 64});
  // A world transform scaling by 10^8 collapses to the one-pixel font.
  FontRequest scaled;
  scaled.logfont = Logfont(u"Arial", -20);
  scaled.advanced = true;
  scaled.device = Matrix{1e8, 0, 0, 1e8, 0, 0};
  auto tiny = RealizeFont(scaled);
  ASSERT_TRUE(tiny);
  EXPECT_EQ(tiny->Metrics().tmHeight, 1);
}

TEST(GlyphCache, ManyThreadsGetTheSameGlyphs) {
  REQUIRE_FAMILY("Liberation Sans");
  FontRequest r;
  r.logfont = Logfont(u"Arial", -24);
  auto reference = RealizeFont(r);
  ASSERT_TRUE(reference);
  std::vector<std::vector<uint8_t>> expected;
  for (char32_t c = U'!'; c < U'~'; ++c) expected.push_back(reference->Glyph(reference->GlyphIndex(c))->coverage);
  std::atomic<int> mismatches{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&, t] {
      for (int round = 0; round < 20; ++round) {
        FontRequest mine = r;
        // Half the threads share the reference realisation; the others share, per round, a size
        // nobody has drawn yet, so their misses race each other.
        if (t % 2) mine.logfont.lfHeight = -30 - round;
        auto font = RealizeFont(mine);
        if (!font) {
          ++mismatches;
          return;
        }
        for (char32_t c = U'!'; c < U'~'; ++c) {
          auto g = font->Glyph(font->GlyphIndex(c));
          if (t % 2 == 0 && g->coverage != expected[c - U'!']) ++mismatches;
          font->Advance(font->GlyphIndex(c));
        }
      }
    });
  }
  for (auto& th : threads) th.join();
  EXPECT_EQ(mismatches.load(), 0);
}

}  // namespace
}  // namespace qel::gdi::text
