// Case-insensitive lookup over the generated rows of data/fonts/faces.tsv. The rows are trusted
// build data (the generator rejects malformed ones); the query comes from a file and is only read.
// No allocation and no static state: a lookup is a scan of a few dozen short rows, and a font is
// looked up once per realisation, which its caller caches.
#include "face_table.h"

#include <cstdint>

namespace qel::gdi::text {

extern const FaceTableRow kFaceTableRows[];
extern const size_t kFaceTableRowCount;

namespace {

// One-to-one uppercase-to-lowercase folding of the letters face names are written in: ASCII,
// Latin-1, Greek, Cyrillic and fullwidth Latin (the Japanese faces spell "ＭＳ" with those).
char32_t FoldCase(char32_t c) {
  if ((c >= U'A' && c <= U'Z') || (c >= 0x00C0 && c <= 0x00DE && c != 0x00D7) ||
      (c >= 0x0391 && c <= 0x03AB && c != 0x03A2) || (c >= 0x0410 && c <= 0x042F) ||
      (c >= 0xFF21 && c <= 0xFF3A)) {
    return c + 0x20;
  }
  if (c >= 0x0400 && c <= 0x040F) return c + 0x50;
  return c;
}

// Next code point of well-formed UTF-8 (the rows come from our own file); advances *i.
char32_t NextUtf8(std::string_view s, size_t* i) {
  auto lead = static_cast<unsigned char>(s[*i]);
  size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
  char32_t code = length == 1   ? lead
                  : length == 2 ? lead & 0x1Fu
                  : length == 3 ? lead & 0x0Fu
                                : lead & 0x07u;
  for (size_t k = 1; k < length && *i + k < s.size(); ++k) {
    code = (code << 6) | (static_cast<unsigned char>(s[*i + k]) & 0x3Fu);
  }
  *i += length;
  return code;
}

// Next code point of a face name; a lone surrogate stands for itself, so it matches nothing.
char32_t NextUtf16(std::u16string_view s, size_t* i) {
  char32_t c = s[(*i)++];
  if (c >= 0xD800 && c <= 0xDBFF && *i < s.size() && s[*i] >= 0xDC00 && s[*i] <= 0xDFFF) {
    c = 0x10000 + ((c - 0xD800) << 10) + (s[(*i)++] - 0xDC00);
  }
  return c;
}

bool SameFace(std::u16string_view face, std::string_view row) {
  size_t i = 0, j = 0;
  while (i < face.size() && j < row.size()) {
    if (FoldCase(NextUtf16(face, &i)) != FoldCase(NextUtf8(row, &j))) return false;
  }
  return i == face.size() && j == row.size();
}

}  // namespace

std::span<const FaceTableRow> FaceTableRows() noexcept { return {kFaceTableRows, kFaceTableRowCount}; }

std::string_view LookupFaceReplacement(std::u16string_view face) noexcept {
  face = face.substr(0, face.find(u'\0'));
  if (face.empty()) return {};
  for (const FaceTableRow& row : FaceTableRows()) {
    if (SameFace(face, row.face)) return row.family;
  }
  return {};
}

}  // namespace qel::gdi::text
