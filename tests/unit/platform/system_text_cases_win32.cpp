// win32 opens files by their ANSI names. Wine's default prefix uses code page 1252; on any other
// code page only the cases that hold everywhere are run.
#include <windows.h>

#include "tests/unit/platform/system_text_cases.h"

namespace qel::test {

std::vector<EightBitCase> SystemEightBitCases() {
  if (GetACP() != 1252) return {};
  std::u16string long_name;
  for (int i = 0; i < 259; ++i) long_name += u"\u00E9";
  return {
      {"latin letter", u"caf\u00E9.emf", "caf\xE9.emf"},
      {"euro sign", u"\u20AC.wmf", "\x80.wmf"},
      {"letter outside the code page", u"\u4E2D.wmf", ""},
      {"letter with only a best-fit form", u"\u0100.emf", ""},
      {"surrogate pair", u"\U0001F600.emf", ""},
      {"259 latin letters", long_name, std::string(259, '\xE9')},
  };
}

}  // namespace qel::test
