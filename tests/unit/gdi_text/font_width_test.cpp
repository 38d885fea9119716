// lfWidth through the public entry points: the width is logical and maps as the height does,
// truncated to whole pixels, and the stretch scales the natural (hinted) advances. Values read
// from Wine with the pinned fonts. Every case needs those fonts and skips with a message without them.
#include <gtest/gtest.h>

#include <fontconfig/fontconfig.h>

#include "qel_gdi_api.h"

namespace qel::gdi::text {
namespace {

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

struct Mapping {
  int window_x, window_y, viewport_x, viewport_y;  // MM_ANISOTROPIC extents; all 1 for MM_TEXT
  bool advanced;                                   // GM_ADVANCED with a world stretch along x
  float world_x;
};

struct WidthCase {
  const char16_t* face;
  LONG height, width;
  Mapping map;
  LONG average, widest;
  INT widths[4];  // GetCharWidth32W of a, W, i, M
};

// Under a 2540/96 page a width that truncates to no device pixel keeps the natural width (w 20);
// the page's x scale does not take part in GM_COMPATIBLE (2000/1000 along x), its y scale does.
constexpr WidthCase kCases[] = {
    {u"Arial", -20, 3, {1, 1, 1, 1, false, 1}, 3, 9, {3, 5, 1, 5}},
    {u"Arial", -20, 152, {1, 1, 1, 1, false, 1}, 152, 469, {140, 241, 51, 216}},
    {u"Arial", -20, -152, {1, 1, 1, 1, false, 1}, 152, 469, {140, 241, 51, 216}},
    {u"Arial", -20, 400, {1, 1, 1, 1, false, 1}, 400, 1233, {367, 634, 134, 567}},
    {u"Liberation Serif", -20, 30, {1, 1, 1, 1, false, 1}, 30, 98, {25, 52, 17, 50}},
    {u"Liberation Mono", -20, 30, {1, 1, 1, 1, false, 1}, 30, 60, {30, 30, 30, 30}},
    {u"Carlito", -20, 20, {1, 1, 1, 1, false, 1}, 20, 66, {20, 36, 10, 34}},
    {u"Arial", -342, 20, {2540, 2540, 96, 96, false, 1}, 185, 582, {185, 291, 79, 265}},
    {u"Arial", -342, 152, {2540, 2540, 96, 96, false, 1}, 132, 423, {132, 212, 79, 212}},
    {u"Arial", -342, 152, {2540, 2540, 96, 96, true, 1}, 132, 423, {132, 212, 79, 212}},
    {u"Carlito", -342, 400, {2540, 2540, 96, 96, false, 1}, 397, 1323, {397, 741, 212, 661}},
    {u"Arial", -20, 152, {1000, 1000, 2000, 1000, false, 1}, 76, 235, {70, 121, 26, 108}},
    {u"Arial", -20, 152, {1000, 1000, 1000, 500, false, 1}, 76, 228, {76, 114, 26, 102}},
    {u"Liberation Serif", -20, 152, {1000, 1000, 3000, 2000, false, 1}, 101, 336, {83, 175, 51, 166}},
    {u"Arial", -20, 30, {1, 1, 1, 1, true, 2}, 30, 93, {28, 48, 10, 43}},
};

TEST(FontWidth, MapsAndStretchesAsThePlatformDoes) {
  for (const char* family : {"Liberation Sans", "Liberation Serif", "Liberation Mono", "Carlito"}) {
    if (!HaveFamily(family)) GTEST_SKIP() << "fontconfig finds no '" << family << "' (install the fonts group of scripts/install-deps.sh)";
  }
  HDC dc = CreateCompatibleDC(nullptr);
  ASSERT_NE(dc, nullptr);
  for (const WidthCase& c : kCases) {
    SCOPED_TRACE(testing::Message() << "height " << c.height << " width " << c.width << " window " << c.map.window_x
                                    << "x" << c.map.window_y << " viewport " << c.map.viewport_x << "x"
                                    << c.map.viewport_y << (c.map.advanced ? " advanced" : ""));
    SetGraphicsMode(dc, GM_ADVANCED);
    ModifyWorldTransform(dc, nullptr, MWT_IDENTITY);
    if (c.map.advanced) {
      const XFORM world{c.map.world_x, 0, 0, 1, 0, 0};
      ASSERT_TRUE(SetWorldTransform(dc, &world));
    } else {
      SetGraphicsMode(dc, GM_COMPATIBLE);
    }
    SetMapMode(dc, c.map.window_x == 1 ? MM_TEXT : MM_ANISOTROPIC);
    if (c.map.window_x != 1) {
      SetWindowExtEx(dc, c.map.window_x, c.map.window_y, nullptr);
      SetViewportExtEx(dc, c.map.viewport_x, c.map.viewport_y, nullptr);
    }
    LOGFONTW lf{};
    lf.lfHeight = c.height;
    lf.lfWidth = c.width;
    lf.lfWeight = FW_NORMAL;
    for (size_t i = 0; c.face[i] && i + 1 < LF_FACESIZE; ++i) lf.lfFaceName[i] = c.face[i];
    HFONT font = CreateFontIndirectW(&lf);
    HGDIOBJ old = SelectObject(dc, font);
    TEXTMETRICW tm{};
    EXPECT_TRUE(GetTextMetricsW(dc, &tm));
    EXPECT_EQ(tm.tmAveCharWidth, c.average);
    EXPECT_EQ(tm.tmMaxCharWidth, c.widest);
    const WCHAR chars[4] = {'a', 'W', 'i', 'M'};
    for (int i = 0; i < 4; ++i) {
      INT w = -1;
      EXPECT_TRUE(GetCharWidth32W(dc, chars[i], chars[i], &w));
      EXPECT_EQ(w, c.widths[i]) << static_cast<char>(chars[i]);
    }
    SelectObject(dc, old);
    DeleteObject(font);
  }
  DeleteDC(dc);
}

}  // namespace
}  // namespace qel::gdi::text
