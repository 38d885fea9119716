// UTF-8 to UTF-16 for file names; refuses malformed input rather than guessing.
#pragma once

#include <cstdint>
#include <string>

namespace qel::cli {

// Each pass decodes one sequence, from the length bits of its lead byte to one or two UTF-16
// units. On false, out still holds the units decoded before the bad sequence, so use it only after
// true.
inline bool Utf8ToUtf16(const std::string& in, std::u16string* out) {
  out->clear();
  for (size_t i = 0; i < in.size();) {
    const auto c = static_cast<unsigned char>(in[i]);
    uint32_t code = 0;
    size_t extra = 0;
    if (c < 0x80) {
      code = c;
    } else if ((c & 0xE0) == 0xC0) {
      code = c & 0x1F;
      extra = 1;
    } else if ((c & 0xF0) == 0xE0) {
      code = c & 0x0F;
      extra = 2;
    } else if ((c & 0xF8) == 0xF0) {
      code = c & 0x07;
      extra = 3;
    } else {
      return false;
    }
    // i is below in.size() here, so the subtraction cannot wrap; a sequence cut short by the end
    // of the string is refused before its missing bytes are read.
    if (extra > in.size() - i - 1) return false;
    for (size_t k = 1; k <= extra; ++k) {
      const auto d = static_cast<unsigned char>(in[i + k]);
      if ((d & 0xC0) != 0x80) return false;
      code = (code << 6) | (d & 0x3F);
    }
    i += extra + 1;
    if (code >= 0x110000 || (code >= 0xD800 && code <= 0xDFFF)) return false;
    if (code >= 0x10000) {
      // U+1F600 leaves 0xF600 here, which gives the pair 0xD83D 0xDE00.
      code -= 0x10000;
      out->push_back(static_cast<char16_t>(0xD800 + (code >> 10)));
      out->push_back(static_cast<char16_t>(0xDC00 + (code & 0x3FF)));
    } else {
      out->push_back(static_cast<char16_t>(code));
    }
  }
  return true;
}

}  // namespace qel::cli
