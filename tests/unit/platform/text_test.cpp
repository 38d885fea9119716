// qelStrToCStr: the 8-bit name a file is opened under. Either the exact name, or "" (which opens
// nothing); never a shortened or altered name, and never a byte beyond the 260-byte field.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "host/qel_host.h"
#include "tests/unit/platform/system_text_cases.h"

namespace qel::test {
namespace {

constexpr size_t kField = kQelMaxPath;
constexpr size_t kGuard = 64;
constexpr char kUnwritten = '\xEE';

struct Converted {
  std::string text;
  bool returned_destination = false;
  bool guard_intact = false;
  bool terminated = false;
};

// Converts through a 260-byte field that sits in front of guard bytes the call must not touch.
Converted Convert(const std::u16string& wide_text) {
  std::vector<QelWideChar> wide(kQelMaxPath + 8, 0);
  for (size_t i = 0; i < wide_text.size() && i < wide.size(); ++i) wide[i] = wide_text[i];
  std::vector<char> out(kField + kGuard, kUnwritten);
  Converted result;
  result.returned_destination = qelStrToCStr(out.data(), wide.data()) == out.data();
  result.terminated = std::memchr(out.data(), 0, kField) != nullptr;
  if (result.terminated) result.text = out.data();
  result.guard_intact = true;
  for (size_t i = kField; i < out.size(); ++i) result.guard_intact = result.guard_intact && out[i] == kUnwritten;
  return result;
}

std::string Hex(const std::string& bytes) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string text;
  for (unsigned char c : bytes) {
    text += kDigits[c >> 4];
    text += kDigits[c & 15];
    text += ' ';
  }
  return text.size() > 90 ? text.substr(0, 90) + "... (" + std::to_string(bytes.size()) + " bytes)" : text;
}

void ExpectConverts(const EightBitCase& c) {
  SCOPED_TRACE(c.what);
  const Converted result = Convert(c.wide);
  EXPECT_TRUE(result.returned_destination);
  EXPECT_TRUE(result.guard_intact) << "wrote beyond the 260-byte field";
  ASSERT_TRUE(result.terminated) << "no terminating zero within the field";
  EXPECT_EQ(Hex(result.text), Hex(c.eight_bit));
}

std::u16string Repeat(char16_t unit, size_t n) { return std::u16string(n, unit); }

// The same answer on every system: plain ASCII, and UTF-16 that is not text at all.
const EightBitCase kEverywhere[] = {
    {"empty name", u"", ""},
    {"ascii path", u"C:\\pictures\\plan.emf", "C:\\pictures\\plan.emf"},
    {"slashes and dots", u"/tmp/a.b/c..wmf", "/tmp/a.b/c..wmf"},
    {"259 ascii letters fill the field", Repeat(u'n', 259), std::string(259, 'n')},
    {"lone high surrogate", u"a\xD800" u"b.emf", ""},
    {"lone low surrogate", u"a\xDC00" u"b.emf", ""},
    {"high surrogate at the end", u"plan.emf\xD83D", ""},
    {"surrogates in the wrong order", u"\xDE00\xD83D.emf", ""},
    {"two high surrogates", u"\xD83D\xD83D\xDE00.emf", ""},
};

TEST(QelStrToCStr, GivesTheSameNameOnEverySystemForAsciiAndRefusesBrokenUtf16) {
  for (const EightBitCase& c : kEverywhere) ExpectConverts(c);
}

TEST(QelStrToCStr, GivesThisSystemsExactEightBitFormOrNothing) {
  const std::vector<EightBitCase> cases = SystemEightBitCases();
  if (cases.empty()) GTEST_SKIP() << "no expectations for this system's code page";
  for (const EightBitCase& c : cases) ExpectConverts(c);
}

TEST(QelStrToCStr, RefusesAWideNameWithoutATerminatorInItsField) {
  std::vector<QelWideChar> wide(kQelMaxPath + 8, u'x');  // zero only far beyond the field
  wide.back() = 0;
  std::vector<char> out(kField + kGuard, kUnwritten);
  EXPECT_EQ(qelStrToCStr(out.data(), wide.data()), out.data());
  EXPECT_EQ(out[0], '\0');
  for (size_t i = kField; i < out.size(); ++i) ASSERT_EQ(out[i], kUnwritten) << "byte " << i;
}

TEST(QelStrToCStr, OverwritesWhateverTheFieldHeldBefore) {
  std::vector<char> out(kField, 'z');
  const QelWideChar wide[] = {u'a', 0};
  ASSERT_EQ(qelStrToCStr(out.data(), wide), out.data());
  EXPECT_STREQ(out.data(), "a");
}

}  // namespace
}  // namespace qel::test
