// Code page to UTF-16 for the A-records and WMF text: which code page a LOGFONT character set means,
// and the conversion itself through glibc's iconv. Never allocates more than the output needs.
#include <iconv.h>

#include <cerrno>
#include <cstring>

#include "font.h"

namespace qel::gdi::text {
namespace {

// The iconv name of each code page the platform's character sets use.
const char* IconvName(UINT code_page) {
  switch (code_page) {
    case 874: return "CP874";
    case 932: return "CP932";
    case 936: return "CP936";
    case 949: return "CP949";
    case 950: return "CP950";
    case 1250: return "CP1250";
    case 1251: return "CP1251";
    case 1252: return "CP1252";
    case 1253: return "CP1253";
    case 1254: return "CP1254";
    case 1255: return "CP1255";
    case 1256: return "CP1256";
    case 1257: return "CP1257";
    case 1258: return "CP1258";
    case 1361: return "JOHAB";
    case 437: return "CP437";
    case 10000: return "MACINTOSH";
    default: return nullptr;
  }
}

bool IsLeadByte(UINT code_page, unsigned char b) {
  switch (code_page) {
    case 932: return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
    case 936:
    case 949:
    case 950: return b >= 0x81 && b <= 0xFE;
    case 1361: return (b >= 0x84 && b <= 0xD3) || (b >= 0xD8 && b <= 0xDE) || (b >= 0xE0 && b <= 0xF9);
    default: return false;
  }
}

// One character (one or two bytes) through iconv; false when iconv rejects it.
bool ConvertOne(iconv_t cd, const char* in, size_t in_size, std::u16string* out) {
  char16_t units[4];
  char* src = const_cast<char*>(in);
  size_t src_left = in_size;
  char* dst = reinterpret_cast<char*>(units);
  size_t dst_left = sizeof(units);
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  if (iconv(cd, &src, &src_left, &dst, &dst_left) == static_cast<size_t>(-1) || src_left != 0) return false;
  const size_t n = (sizeof(units) - dst_left) / sizeof(char16_t);
  out->append(units, n);
  return n > 0;
}

}  // namespace

UINT CodePageOfCharset(BYTE charset) {
  switch (charset) {
    case SYMBOL_CHARSET: return kCodePageSymbol;
    case SHIFTJIS_CHARSET: return 932;
    case HANGUL_CHARSET: return 949;
    case JOHAB_CHARSET: return 1361;
    case GB2312_CHARSET: return 936;
    case CHINESEBIG5_CHARSET: return 950;
    case GREEK_CHARSET: return 1253;
    case TURKISH_CHARSET: return 1254;
    case VIETNAMESE_CHARSET: return 1258;
    case HEBREW_CHARSET: return 1255;
    case ARABIC_CHARSET: return 1256;
    case BALTIC_CHARSET: return 1257;
    case RUSSIAN_CHARSET: return 1251;
    case THAI_CHARSET: return 874;
    case EASTEUROPE_CHARSET: return 1250;
    case MAC_CHARSET: return 10000;
    case OEM_CHARSET: return 437;
    default: return 1252;
  }
}

bool CodePageToUtf16(UINT code_page, const char* bytes, size_t size, std::u16string* out,
                     std::vector<uint32_t>* unit_to_byte) {
  out->clear();
  if (unit_to_byte) unit_to_byte->clear();
  if (size > UINT32_MAX) return false;
  if (code_page == kCodePageSymbol) {
    out->reserve(size);
    for (size_t i = 0; i < size; ++i) {
      out->push_back(static_cast<char16_t>(0xF000 + static_cast<unsigned char>(bytes[i])));
      if (unit_to_byte) unit_to_byte->push_back(static_cast<uint32_t>(i));
    }
    return true;
  }
  const char* name = IconvName(code_page);
  if (!name) return false;
  iconv_t cd = iconv_open("UTF-16LE", name);
  if (cd == reinterpret_cast<iconv_t>(-1)) return false;
  out->reserve(size);
  for (size_t i = 0; i < size;) {
    const unsigned char b = static_cast<unsigned char>(bytes[i]);
    const size_t before = out->size();
    size_t used = 1;
    if (b < 0x80) {
      out->push_back(static_cast<char16_t>(b));
    } else if (IsLeadByte(code_page, b) && i + 1 < size && ConvertOne(cd, bytes + i, 2, out)) {
      used = 2;
    } else if (!ConvertOne(cd, bytes + i, 1, out)) {
      // Bytes a code page leaves undefined come through as the Private Use / control value the
      // platform's tables give them for single-byte pages, and as the default character otherwise.
      out->push_back(IsLeadByte(code_page, b) ? u'\u30FB' : static_cast<char16_t>(b));
    }
    if (unit_to_byte) {
      for (size_t k = before; k < out->size(); ++k) unit_to_byte->push_back(static_cast<uint32_t>(i));
    }
    i += used;
  }
  iconv_close(cd);
  return true;
}

}  // namespace qel::gdi::text
