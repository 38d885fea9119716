// linux opens files by their UTF-8 names: each UTF-16 name has exactly one 8-bit form, which may
// outgrow the 260-byte field although the name fits its 260 units.
#include "tests/unit/platform/system_text_cases.h"

namespace qel::test {

std::vector<EightBitCase> SystemEightBitCases() {
  const std::u16string e_acute = u"\u00E9";
  const std::u16string han = u"\u4E2D";
  auto repeat = [](const std::u16string& unit, int n) {
    std::u16string text;
    for (int i = 0; i < n; ++i) text += unit;
    return text;
  };
  auto repeat8 = [](const std::string& unit, int n) {
    std::string text;
    for (int i = 0; i < n; ++i) text += unit;
    return text;
  };
  return {
      {"two-byte letter", u"caf\u00E9.emf", "caf\xC3\xA9.emf"},
      {"three-byte letter", u"\u4E2D.wmf", "\xE4\xB8\xAD.wmf"},
      {"surrogate pair", u"\U0001F600.emf", "\xF0\x9F\x98\x80.emf"},
      {"259 bytes exactly", repeat(e_acute, 129) + u"a", repeat8("\xC3\xA9", 129) + "a"},
      {"260 bytes leave no room for the zero", repeat(e_acute, 130), ""},
      {"258 bytes of han and one letter", repeat(han, 86) + u"a", repeat8("\xE4\xB8\xAD", 86) + "a"},
      {"261 bytes of han", repeat(han, 87), ""},
  };
}

}  // namespace qel::test
