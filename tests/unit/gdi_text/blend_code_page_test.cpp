// The grey blend and the code page converter: pure functions, checked against values read back
// from the platform.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "font.h"
#include "glyph_blend.h"

namespace qel::gdi::text {
namespace {

// Covers one colour channel. The level runs from 0, which leaves the destination, to 16, which
// gives the text colour.
struct BlendCase {
  uint8_t text, dst, level, expected;
};

// Pixels drawn under Wine at 24 bpp (text colour, destination, coverage level, result).
constexpr BlendCase kBlendCases[] = {
    {255, 0, 2, 104},   {255, 0, 15, 248},  {0, 255, 2, 240},   {0, 255, 15, 77},  {255, 0, 1, 0},
    {0, 255, 1, 255},   {100, 0, 8, 74},    {0, 100, 2, 94},    {85, 165, 11, 133}, {0, 170, 10, 111},
    {255, 225, 16, 255}, {70, 60, 7, 67},   {215, 135, 11, 203}, {185, 105, 14, 181}, {90, 165, 3, 158},
    {225, 70, 14, 216}, {0, 215, 5, 182},   {200, 5, 6, 132},   {128, 128, 9, 128}, {30, 200, 0, 200},
};

// The blend is not linear and depends on direction: at level 2 white on black already reaches 104,
// while black on white only falls from 255 to 240. Level 1 changes nothing in either of those
// pairs.
TEST(BlendCoverage, MatchesThePlatformsPixels) {
  for (const BlendCase& c : kBlendCases) {
    SCOPED_TRACE(testing::Message() << "text " << int(c.text) << " dst " << int(c.dst) << " level " << int(c.level));
    EXPECT_EQ(BlendCoverage(c.text, c.dst, c.level), c.expected);
  }
}

// The steps of 3 and 5 both divide 255, so the sweep includes the two extremes of each colour
// while trying only part of the pairs. The result is held as an int to compare with the int loop
// values.
TEST(BlendCoverage, StaysBetweenDestinationAndTextForEveryInput) {
  for (int t = 0; t < 256; t += 3) {
    for (int d = 0; d < 256; d += 5) {
      for (int k = 0; k <= 16; ++k) {
        const int v = BlendCoverage(static_cast<uint8_t>(t), static_cast<uint8_t>(d), static_cast<uint8_t>(k));
        ASSERT_GE(v, std::min(t, d)) << t << " " << d << " " << k;
        ASSERT_LE(v, std::max(t, d)) << t << " " << d << " " << k;
      }
    }
  }
}

TEST(CodePage, CharsetsMapToThePlatformsCodePages) {
  const struct {
    BYTE charset;
    UINT code_page;
  } kCases[] = {{ANSI_CHARSET, 1252},     {DEFAULT_CHARSET, 1252},  {SYMBOL_CHARSET, kCodePageSymbol},
                {SHIFTJIS_CHARSET, 932},  {HANGUL_CHARSET, 949},    {GB2312_CHARSET, 936},
                {CHINESEBIG5_CHARSET, 950}, {GREEK_CHARSET, 1253},  {TURKISH_CHARSET, 1254},
                {VIETNAMESE_CHARSET, 1258}, {HEBREW_CHARSET, 1255}, {ARABIC_CHARSET, 1256},
                {BALTIC_CHARSET, 1257},   {RUSSIAN_CHARSET, 1251},  {THAI_CHARSET, 874},
                {EASTEUROPE_CHARSET, 1250}, {JOHAB_CHARSET, 1361},  {77, 10000}, {99, 1252}};
  // The last entry, 99, is none of the named charsets and gets 1252, the same as ANSI_CHARSET.
  for (const auto& c : kCases) {
    SCOPED_TRACE(int(c.charset));
    EXPECT_EQ(CodePageOfCharset(c.charset), c.code_page);
  }
}

struct ConvertCase {
  const char* name;
  UINT code_page;
  std::string bytes;
  std::u16string expected;
  // One entry per UTF-16 unit, giving the index of the byte where its character starts. In "a", 82
  // A0, "b" the kana takes bytes 1 and 2, so the list is 0, 1, 3.
  std::vector<uint32_t> unit_to_byte;
};

// The kana literal is split before "b" because a hex escape would otherwise take the b as another
// digit. Symbol bytes are added to F000, so 41 becomes F041. A lead byte with nothing after it
// still succeeds and yields one unit, U+30FB, at its own offset.
TEST(CodePage, ConvertsSingleAndDoubleByteTextKeepingByteOffsets) {
  const ConvertCase kCases[] = {
      {"cp1252 euro and ascii", 1252, "A\x80z", u"A\u20ACz", {0, 1, 2}},
      {"cp1251 cyrillic", 1251, "\xCF\xF0\xE8", u"\u041F\u0440\u0438", {0, 1, 2}},
      {"cp1253 greek", 1253, "\xE1\xE2", u"\u03B1\u03B2", {0, 1}},
      {"cp932 kana between ascii", 932, "a\x82\xA0" "b", u"a\u3042b", {0, 1, 3}},
      {"cp936 hanzi", 936, "\xD6\xD0", u"\u4E2D", {0}},
      {"symbol bytes go to the private use copy", kCodePageSymbol, "\x41\xF0", u"\uF041\uF0F0", {0, 1}},
      {"cp932 lead byte at the end", 932, "a\x82", u"a\u30FB", {0, 1}},
  };
  for (const ConvertCase& c : kCases) {
    SCOPED_TRACE(c.name);
    std::u16string out;
    std::vector<uint32_t> offsets;
    ASSERT_TRUE(CodePageToUtf16(c.code_page, c.bytes.data(), c.bytes.size(), &out, &offsets));
    EXPECT_EQ(out, c.expected);
    EXPECT_EQ(offsets, c.unit_to_byte);
  }
}

TEST(CodePage, UnknownCodePageFailsWithoutOutput) {
  // Starts with old content so that a call which fails without clearing the output is caught. The
  // offsets argument is left out here.
  std::u16string out = u"stale";
  EXPECT_FALSE(CodePageToUtf16(12345, "abc", 3, &out));
  EXPECT_TRUE(out.empty());
}

}  // namespace
}  // namespace qel::gdi::text
