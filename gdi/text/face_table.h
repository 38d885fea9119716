// The face table: which family of the pinned font set draws a LOGFONT face name, the same rows
// that scripts/wine-fonts.sh gives Wine as replacements (both come from data/fonts/faces.tsv).
// Knows no fontconfig: it only names families; finding and loading them is the mapper's job.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>

namespace qel::gdi::text {

struct FaceTableRow {
  std::string_view face;    // UTF-8, as listed
  std::string_view family;  // UTF-8, a fontconfig family name
};

// The family (UTF-8, static storage) listed for face, or empty when the face is not listed and the
// platform's fallback by charset and pitch applies. face is a LOGFONT's lfFaceName: it ends at
// its first NUL or at the view's end, and matches case-insensitively, as the platform's face
// comparison does (ASCII, Latin-1, Greek, Cyrillic and fullwidth Latin letters).
std::string_view LookupFaceReplacement(std::u16string_view face) noexcept;

// Every row, in the file's order.
std::span<const FaceTableRow> FaceTableRows() noexcept;

}  // namespace qel::gdi::text
