// Font file choice. The order is the platform's as probed under Wine with the pinned font set: a
// face the face table lists draws with the family it names; a face fontconfig has under its own
// name draws with itself; anything else falls back by character set (CJK, Thai and Arabic to Droid
// Sans Fallback, symbol to Marlett) and then by pitch and family (roman to the serif,
// fixed or modern to the mono, the rest to the sans). A chosen face that lacks the requested
// character set's code page falls back the same way.
#include "font_face.h"

#include "font_config.h"
#include "font_teardown.h"

#include <fontconfig/fontconfig.h>
#include FT_TRUETYPE_TABLES_H

#include <mutex>
#include <string_view>

#if __has_include("face_table.h")
#include "face_table.h"
#define QEL_TEXT_HAVE_FACE_TABLE 1
#endif

namespace qel::gdi::text {
namespace {

std::mutex g_ft_mutex;          // guards g_ft_library's face creation and destruction
FT_Library g_ft_library = nullptr;
size_t g_open_faces = 0;        // guarded by g_ft_mutex; the library outlives every face

std::string Utf8Of(const WCHAR* units, size_t max_units) {
  std::string out;
  for (size_t i = 0; i < max_units && units[i] != 0; ++i) {
    uint32_t cp = units[i];
    if (cp >= 0xD800 && cp < 0xDC00 && i + 1 < max_units && units[i + 1] >= 0xDC00 && units[i + 1] < 0xE000) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (units[i + 1] - 0xDC00);
      ++i;
    }
    if (cp < 0x80) {
      out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
  }
  return out;
}

bool SameFamily(const char* a, const std::string& b) {
  return FcStrCmpIgnoreCase(reinterpret_cast<const FcChar8*>(a), reinterpret_cast<const FcChar8*>(b.c_str())) == 0;
}

// fontconfig's best file for family at the requested weight and slant. With exact, only a file of
// that very family counts (fontconfig otherwise substitutes freely).
bool MatchFamily(const std::string& family, bool bold, bool italic, bool exact, FaceChoice* out) {
  FcPattern* pattern = FcPatternCreate();
  if (!pattern) return false;
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
  FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
  FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  FcPattern* match = FcFontMatch(nullptr, pattern, &result);
  FcPatternDestroy(pattern);
  if (!match) return false;
  bool ok = false;
  FcChar8* file = nullptr;
  FcChar8* name = nullptr;
  if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch &&
      FcPatternGetString(match, FC_FAMILY, 0, &name) == FcResultMatch) {
    bool family_ok = !exact;
    for (int i = 0; exact && !family_ok; ++i) {
      FcChar8* alias = nullptr;
      if (FcPatternGetString(match, FC_FAMILY, i, &alias) != FcResultMatch) break;
      family_ok = SameFamily(reinterpret_cast<const char*>(alias), family);
    }
    if (family_ok) {
      int index = 0, weight = FC_WEIGHT_REGULAR, slant = FC_SLANT_ROMAN;
      FcPatternGetInteger(match, FC_INDEX, 0, &index);
      FcPatternGetInteger(match, FC_WEIGHT, 0, &weight);
      FcPatternGetInteger(match, FC_SLANT, 0, &slant);
      out->path = reinterpret_cast<const char*>(file);
      out->index = index;
      out->family = reinterpret_cast<const char*>(name);
      out->synthetic_bold = bold && weight < FC_WEIGHT_DEMIBOLD;
      out->synthetic_italic = italic && slant == FC_SLANT_ROMAN;
      ok = true;
    }
  }
  FcPatternDestroy(match);
  return ok;
}

bool IsFarEastOrThai(BYTE charset) {
  switch (charset) {
    case SHIFTJIS_CHARSET:
    case HANGUL_CHARSET:
    case JOHAB_CHARSET:
    case GB2312_CHARSET:
    case CHINESEBIG5_CHARSET:
    case THAI_CHARSET: return true;
    default: return false;
  }
}

// The family the platform falls back to when the face is unknown or lacks the character set.
const char* FallbackFamily(BYTE charset, BYTE pitch_and_family) {
  if (IsFarEastOrThai(charset) || charset == ARABIC_CHARSET) return "Droid Sans Fallback";
  if (charset == SYMBOL_CHARSET) return "Marlett";
  if ((pitch_and_family & 0x03) == FIXED_PITCH || (pitch_and_family & 0xF0) == FF_MODERN) return "Liberation Mono";
  if ((pitch_and_family & 0xF0) == FF_ROMAN) return "Liberation Serif";
  return "Liberation Sans";
}

bool ChosenSupports(const FaceChoice& c, BYTE charset) {
  FT_Face face = OpenFace(c.path, c.index);
  if (!face) return false;
  bool ok = FaceSupportsCharset(face, charset);
  if (charset == ANSI_CHARSET) {
    // An ANSI request never gets a face whose characters all sit in the private-use copy
    // (Marlett, Wingdings, Webdings), as the platform measures; Symbol itself also maps text.
    const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
    ok = !(os2 && os2->version != 0xFFFF && os2->usFirstCharIndex >= 0xF000);
  }
  CloseFace(face);
  return ok;
}

}  // namespace

FT_Face OpenFace(const std::string& path, int index) {
  std::lock_guard<std::mutex> lock(g_ft_mutex);
  if (!g_ft_library && FT_Init_FreeType(&g_ft_library) != 0) {
    g_ft_library = nullptr;
    return nullptr;
  }
  FT_Face face = nullptr;
  if (FT_New_Face(g_ft_library, path.c_str(), index, &face) != 0) return nullptr;
  ++g_open_faces;
  return face;
}

void CloseFace(FT_Face face) {
  if (!face) return;
  std::lock_guard<std::mutex> lock(g_ft_mutex);
  FT_Done_Face(face);
  --g_open_faces;
}

bool ReleaseFreeType() noexcept {
  std::lock_guard<std::mutex> lock(g_ft_mutex);
  if (g_open_faces != 0) return false;
  if (g_ft_library) FT_Done_FreeType(g_ft_library);
  g_ft_library = nullptr;  // the next OpenFace makes a new one
  return true;
}

bool FaceSupportsCharset(FT_Face face, BYTE charset) {
  const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
  if (!os2 || os2->version == 0xFFFF) return charset == ANSI_CHARSET || charset == DEFAULT_CHARSET;
  int bit = -1;
  switch (charset) {
    case ANSI_CHARSET: bit = 0; break;
    case EASTEUROPE_CHARSET: bit = 1; break;
    case RUSSIAN_CHARSET: bit = 2; break;
    case GREEK_CHARSET: bit = 3; break;
    case TURKISH_CHARSET: bit = 4; break;
    case HEBREW_CHARSET: bit = 5; break;
    case ARABIC_CHARSET: bit = 6; break;
    case BALTIC_CHARSET: bit = 7; break;
    case VIETNAMESE_CHARSET: bit = 8; break;
    case THAI_CHARSET: bit = 16; break;
    case SHIFTJIS_CHARSET: bit = 17; break;
    case GB2312_CHARSET: bit = 18; break;
    case HANGUL_CHARSET: bit = 19; break;
    case CHINESEBIG5_CHARSET: bit = 20; break;
    case JOHAB_CHARSET: bit = 21; break;
    case SYMBOL_CHARSET: bit = 31; break;
    default: return true;  // DEFAULT, OEM, MAC: any face will do
  }
  return (os2->ulCodePageRange1 >> bit) & 1u;
}

bool ChooseFace(const LOGFONTW& lf, FaceChoice* out) {
  static const bool fc_ready = InitFontConfig();
  if (!fc_ready) return false;
  const bool bold = lf.lfWeight > 550;
  const bool italic = lf.lfItalic != 0;
  const std::string face = Utf8Of(lf.lfFaceName, LF_FACESIZE);
  std::string family = face;
  std::string reported;
#ifdef QEL_TEXT_HAVE_FACE_TABLE
  {
    std::u16string_view view(reinterpret_cast<const char16_t*>(lf.lfFaceName), LF_FACESIZE);
    const std::string_view replacement = LookupFaceReplacement(view);
    if (!replacement.empty()) {
      family.assign(replacement);
      // The platform names a replaced face by the table's spelling of it.
      for (const FaceTableRow& row : FaceTableRows()) {
        if (row.family == replacement && FcStrCmpIgnoreCase(reinterpret_cast<const FcChar8*>(std::string(row.face).c_str()),
                                                            reinterpret_cast<const FcChar8*>(face.c_str())) == 0) {
          reported.assign(row.face);
          break;
        }
      }
    }
  }
#endif
  // DEFAULT, OEM and MAC requests never send a known face elsewhere; a SYMBOL request on a face
  // without symbol encoding goes to the first symbol face (Marlett), as the platform does.
  const bool needs_charset = lf.lfCharSet != DEFAULT_CHARSET && lf.lfCharSet != OEM_CHARSET &&
                             lf.lfCharSet != MAC_CHARSET;
  if (!family.empty() && MatchFamily(family, bold, italic, true, out) &&
      (!needs_charset || ChosenSupports(*out, lf.lfCharSet))) {
    out->reported = reported.empty() ? out->family : reported;
    return true;
  }
  const std::string fallback = FallbackFamily(lf.lfCharSet, lf.lfPitchAndFamily);
  if (!MatchFamily(fallback, bold, italic, true, out) && !MatchFamily(fallback, bold, italic, false, out)) return false;
  out->reported = out->family;
  return true;
}

}  // namespace qel::gdi::text
