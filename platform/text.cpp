// qelStrToCStr: wide file names to the 8-bit form the system opens files with.
// Never writes more than 260 bytes, and never yields a shortened or altered name: text that does
// not convert exactly and completely becomes the empty string, which opens nothing.
#include <cstddef>

#include "platform/trace.h"

#if defined(_WIN32)
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#endif

namespace {

constexpr size_t kNameBytes = kQelMaxPath;

#if defined(_WIN32)

bool ToSystemText(char* destination, const QelWideChar* wide) {
  size_t units = 0;
  while (units < kQelMaxPath && wide[units] != 0) ++units;
  if (units == kQelMaxPath) return false;  // no terminator within the field
  if (units == 0) {
    destination[0] = '\0';
    return true;
  }
  BOOL used_default = FALSE;
  const int written = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS,
                                          reinterpret_cast<const wchar_t*>(wide),
                                          static_cast<int>(units), destination,
                                          static_cast<int>(kNameBytes - 1), nullptr, &used_default);
  if (written <= 0 || used_default) return false;
  destination[written] = '\0';
  return true;
}

#else

// UTF-16 to UTF-8; unpaired surrogates have no exact form and refuse the whole name.
bool ToSystemText(char* destination, const QelWideChar* wide) {
  size_t out = 0;
  auto put = [&](uint32_t byte) {
    if (out + 1 >= kNameBytes) return false;  // keep room for the terminator
    destination[out++] = static_cast<char>(byte);
    return true;
  };
  for (size_t i = 0; i < kQelMaxPath; ++i) {
    uint32_t code = wide[i];
    if (code == 0) {
      destination[out] = '\0';
      return true;
    }
    if (code >= 0xD800 && code <= 0xDBFF) {
      if (i + 1 >= kQelMaxPath) return false;
      const uint32_t low = wide[i + 1];
      if (low < 0xDC00 || low > 0xDFFF) return false;
      code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
      ++i;
    } else if (code >= 0xDC00 && code <= 0xDFFF) {
      return false;
    }
    bool ok = true;
    if (code < 0x80) {
      ok = put(code);
    } else if (code < 0x800) {
      ok = put(0xC0 | (code >> 6)) && put(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
      ok = put(0xE0 | (code >> 12)) && put(0x80 | ((code >> 6) & 0x3F)) && put(0x80 | (code & 0x3F));
    } else {
      ok = put(0xF0 | (code >> 18)) && put(0x80 | ((code >> 12) & 0x3F)) &&
           put(0x80 | ((code >> 6) & 0x3F)) && put(0x80 | (code & 0x3F));
    }
    if (!ok) return false;
  }
  return false;  // no terminator within the field
}

#endif

}  // namespace

extern "C" QEL_PLTFM_API char* QEL_CDECL qelStrToCStr(char* destination, const QelWideChar* wide) {
  qel::pltfm::RecordCall(kQelStrToCStr, 0, 0, true);
  if (destination == nullptr) return nullptr;
  if (wide == nullptr || !ToSystemText(destination, wide)) destination[0] = '\0';
  return destination;
}
