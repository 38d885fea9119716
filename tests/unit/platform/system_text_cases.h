// Names whose 8-bit form depends on the system: UTF-8 on linux, the ANSI code page on win32. CMake
// picks the one source file that knows this system's answer; the tests that use it are shared.
#pragma once

#include <string>
#include <vector>

namespace qel::test {

struct EightBitCase {
  const char* what;
  std::u16string wide;
  std::string eight_bit;  // "" where the system has no exact form that fits 260 bytes
};

// Cases whose expected 8-bit form holds on this system only.
std::vector<EightBitCase> SystemEightBitCases();

}  // namespace qel::test
