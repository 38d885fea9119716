#include "face_table.h"
#include "font_config.h"

#include <fontconfig/fontconfig.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <string_view>

namespace qel::gdi::text {
namespace {

struct LookupCase {
  const char* what;
  std::u16string_view face;
  std::string_view family;  // empty: not listed
};

// Faces come from LOGFONTs in files: any case, a NUL-padded 32-unit array, or nothing at all.
const LookupCase kLookups[] = {
    {"as listed", u"Arial", "Liberation Sans"},
    {"upper case", u"TIMES NEW ROMAN", "Liberation Serif"},
    {"lower case", u"courier new", "Liberation Mono"},
    {"mixed case of a mixed-case row", u"WingDings", "Wingdings"},
    {"ends at its NUL", std::u16string_view(u"Calibri\0Arial", 13), "Carlito"},
    {"NUL padding of a whole lfFaceName", std::u16string_view(u"Cambria\0\0\0\0", 11), "Caladea"},
    {"fullwidth letters fold", u"ｍｓ ゴシック", "Droid Sans Fallback"},
    {"CJK as listed", u"宋体", "Droid Sans Fallback"},
    {"a prefix of a row is another face", u"Aria", ""},
    {"a row is a prefix of the face", u"Arial Black", ""},
    {"trailing space is part of the name", u"Arial ", ""},
    {"not listed", u"Segoe UI", ""},
    {"empty", u"", ""},
    {"only NUL", std::u16string_view(u"\0Arial", 6), ""},
    {"lone high surrogate at the end", u"Arial\xD800", ""},
    {"lone low surrogate", u"\xDC00", ""},
};

TEST(FaceTable, Lookup) {
  for (const LookupCase& c : kLookups) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(LookupFaceReplacement(c.face), c.family);
  }
}

// A family the table names but the pinned set lacks would make fontconfig substitute another one
// silently, on linux only (Wine would fall back its own way). Runs under the tests' fonts.conf.
TEST(FaceTable, EveryFamilyIsInThePinnedFontSet) {
  const char* conf = std::getenv("FONTCONFIG_FILE");
  if (conf == nullptr || *conf == '\0') GTEST_SKIP() << "FONTCONFIG_FILE is not set (run under ctest)";
  FcConfig* config = FcInitLoadConfigAndFonts();
  ASSERT_NE(config, nullptr);
  ASSERT_FALSE(FaceTableRows().empty());
  for (const FaceTableRow& row : FaceTableRows()) {
    const std::string family(row.family);
    SCOPED_TRACE(std::string(row.face) + " -> " + family);
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, FC_FILE, nullptr);
    FcFontSet* fonts = FcFontList(config, pattern, objects);
    EXPECT_TRUE(fonts != nullptr && fonts->nfont > 0) << "no font of this family";
    if (fonts != nullptr) FcFontSetDestroy(fonts);
    FcObjectSetDestroy(objects);
    FcPatternDestroy(pattern);
  }
  FcConfigDestroy(config);
}

// An installed plug-in has no FONTCONFIG_FILE: it must still match in the pinned set, which holds
// faces (Tahoma, the raster System) that the system configuration does not index.
TEST(FontConfig, InstalledCopyWhenFontconfigFileIsUnset) {
  unsetenv("FONTCONFIG_FILE");
  setenv("XDG_CACHE_HOME", QELEMF_TEST_FONT_CACHE, 1);
  ASSERT_TRUE(InitFontConfig(QELEMF_INSTALLED_FONTS_CONF_FOR_TEST));
  for (const char* family : {"Tahoma", "System", "Liberation Sans"}) {
    SCOPED_TRACE(family);
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family));
    FcObjectSet* objects = FcObjectSetBuild(FC_FILE, nullptr);
    FcFontSet* fonts = FcFontList(nullptr, pattern, objects);
    EXPECT_TRUE(fonts != nullptr && fonts->nfont > 0);
    if (fonts != nullptr) FcFontSetDestroy(fonts);
    FcObjectSetDestroy(objects);
    FcPatternDestroy(pattern);
  }
  // And nothing outside it, although this machine may have it installed.
  FcPattern* pattern = FcPatternCreate();
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>("Noto Sans CJK JP"));
  FcObjectSet* objects = FcObjectSetBuild(FC_FILE, nullptr);
  FcFontSet* fonts = FcFontList(nullptr, pattern, objects);
  EXPECT_TRUE(fonts == nullptr || fonts->nfont == 0);
  if (fonts != nullptr) FcFontSetDestroy(fonts);
  FcObjectSetDestroy(objects);
  FcPatternDestroy(pattern);
}

}  // namespace
}  // namespace qel::gdi::text
