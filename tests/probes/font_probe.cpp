// Prints how the platform resolves LOGFONT face names: for each request, the face GetTextFaceW
// reports and the GetTextMetricsW figures, one tab-separated line each, in a fixed order so two
// runs (Wine with the pinned fonts, our gdi) can be diffed line by line.
//   font_probe faces [FACES.TSV]  face resolution table (default); with the face table, also
//                        every face it lists (DEFAULT_CHARSET), so each row is seen on both sides
//   font_probe families  every family EnumFontFamiliesExW lists, with its type and charsets
//   font_probe raster    raster faces over sizes, styles and precisions, and the stock fonts
//   font_probe pixels    a hash and grey-level count of one line of text per quality setting
//   font_probe metrics   outline faces over lfHeight -100..100: cell metrics, the printable ASCII
//                        widths and the extent of the whole run
//   font_probe stretched the same under lfWidth and GM_ADVANCED world transforms
// Draws into a memory DC only; every object it makes is deleted before it moves on.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "qel_gdi_api.h"

namespace {

// Named here because the linux api header spells only the ones the plug-in needs.
struct Named {
  int value;
  const char* name;
};
const Named kCharsetNames[] = {
    {0, "ANSI"},       {1, "DEFAULT"},     {2, "SYMBOL"},  {77, "MAC"},      {128, "SHIFTJIS"},
    {129, "HANGUL"},   {130, "JOHAB"},     {134, "GB2312"}, {136, "CHINESEBIG5"}, {161, "GREEK"},
    {162, "TURKISH"},  {163, "VIETNAMESE"}, {177, "HEBREW"}, {178, "ARABIC"},  {186, "BALTIC"},
    {204, "RUSSIAN"},  {222, "THAI"},      {238, "EASTEUROPE"}, {255, "OEM"},
};
const Named kPitchNames[] = {{0, "DEFAULT_PITCH"}, {1, "FIXED_PITCH"}, {2, "VARIABLE_PITCH"}};
const Named kFamilyNames[] = {{0x00, "FF_DONTCARE"}, {0x10, "FF_ROMAN"}, {0x20, "FF_SWISS"},
                              {0x30, "FF_MODERN"},   {0x40, "FF_SCRIPT"}, {0x50, "FF_DECORATIVE"}};

const char* NameOf(const Named* names, size_t count, int value) {
  for (size_t i = 0; i < count; ++i) {
    if (names[i].value == value) return names[i].name;
  }
  return "?";
}
const char* CharsetName(int value) {
  return NameOf(kCharsetNames, sizeof kCharsetNames / sizeof kCharsetNames[0], value);
}

std::string Utf8(const WCHAR* text, size_t size) {
  std::string out;
  for (size_t i = 0; i < size && text[i] != 0; ++i) {
    uint32_t c = text[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < size && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
    }
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (c >> 18));
      out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

// The faces the corpus asks for most, the faces fonts-wine brings, aliases the platform keeps,
// and names nobody has.
const char16_t* const kFaces[] = {
    u"Arial", u"System", u"Times New Roman", u"Symbol", u"Tahoma", u"Calibri", u"Segoe UI",
    u"Courier New", u"Microsoft YaHei UI", u"MS UI Gothic", u"PMingLiU", u"MT Extra", u"Times",
    u"Fences", u"Carlito", u"Geneva", u"", u"Verdana", u"Helvetica", u"WingDings",
    u"ＭＳ ゴシック", u"MS Sans Serif", u"宋体", u"Modern", u"Webdings", u"Small Fonts", u"Courier",
    u"Cambria", u"Cambria Math", u"Liberation Sans", u"Liberation Serif", u"Liberation Mono",
    u"Caladea", u"DejaVu Sans", u"Droid Sans Fallback", u"Marlett", u"Fixedsys", u"MS Shell Dlg",
    u"MS Shell Dlg 2", u"Helv", u"Tms Rmn", u"MS Serif", u"Arial Cyr", u"Arial CE", u"arial",
    u"ARIAL", u"Arial ", u"Liberation Serif;Times New Roman", u"Noto Sans CJK JP",
    u"No Such Face At All",
};
// Faces whose answer may hang on the charset asked for.
const char16_t* const kCharsetFaces[] = {u"Arial", u"", u"No Such Face At All", u"Times New Roman",
                                         u"Courier New", u"Symbol", u"MS UI Gothic", u"Tahoma",
                                         u"System", u"MS Sans Serif", u"Courier", u"Fixedsys"};

// Faces with the charset the corpus's fonts ask for them in most (scripts/corpus-faces.py), where
// that is not DEFAULT or ANSI, and the rarer corpus faces the list above leaves out.
struct CorpusRequest {
  const char16_t* face;
  BYTE charset;
};
const CorpusRequest kCorpusRequests[] = {
    {u"Arial", 177},          {u"System", 136},       {u"Times New Roman", 204},
    {u"Symbol", 2},           {u"Calibri", 204},      {u"MS UI Gothic", 128},
    {u"PMingLiU", 136},       {u"MT Extra", 2},       {u"WingDings", 2},
    {u"ＭＳ Ｐゴシック", 128}, {u"宋体", 134},          {u"MT Symbol", 2},
    {u"Wingdings 2", 2},      {u"Modern", 255},       {u"Webdings", 2},
    {u"David", 177},          {u"Adobe 明體 Std L", 136}, {u"Helvetica", 238},
    {u"Segoe UI Light", 0},   {u"Palatino", 0},       {u"Verdana Bold", 1},
    {u"Microsoft Sans Serif", 0}, {u"Georgia", 0},    {u"Century Gothic", 0},
    {u"OpenSymbol", 0},       {u"Euclid Symbol", 1},  {u"HGPひげ文字", 128},
    {u"MS Gothic", 128},      {u"Arial Cyr", 204},    {u"新細明體", 136},
    {u"標楷體", 136},          {u"隶书", 134},          {u"맑은 고딕", 0},
};

struct Request {
  const char16_t* face;
  BYTE charset;
  BYTE pitch_family;
  LONG height;
  LONG weight;
};

void CopyFace(const char16_t* face, WCHAR* out) {
  size_t i = 0;
  for (; face[i] != 0 && i + 1 < LF_FACESIZE; ++i) out[i] = static_cast<WCHAR>(face[i]);
  out[i] = 0;
}

void PrintResolution(HDC dc, const Request& r) {
  LOGFONTW lf{};
  lf.lfHeight = r.height;
  lf.lfWeight = r.weight;
  lf.lfCharSet = r.charset;
  lf.lfPitchAndFamily = r.pitch_family;
  CopyFace(r.face, lf.lfFaceName);
  WCHAR face_w[LF_FACESIZE] = {};
  std::u16string asked(r.face);
  std::string line = "\"" + Utf8(reinterpret_cast<const WCHAR*>(asked.c_str()), asked.size()) + "\"";
  char buffer[256];
  std::snprintf(buffer, sizeof buffer, "\t%s\t%s|%s\t%ld\t%ld", CharsetName(r.charset),
                NameOf(kPitchNames, 3, r.pitch_family & 0x0F),
                NameOf(kFamilyNames, 6, r.pitch_family & 0xF0), static_cast<long>(r.height),
                static_cast<long>(r.weight));
  line += buffer;
  HFONT font = CreateFontIndirectW(&lf);
  if (font == nullptr) {
    std::printf("%s\tCreateFontIndirectW failed\n", line.c_str());
    return;
  }
  HGDIOBJ old = SelectObject(dc, font);
  TEXTMETRICW tm{};
  int face_length = GetTextFaceW(dc, LF_FACESIZE, face_w);
  BOOL have_metrics = GetTextMetricsW(dc, &tm);
  SelectObject(dc, old);
  DeleteObject(font);
  if (face_length <= 0 || !have_metrics) {
    std::printf("%s\tno face (%d) or metrics (%d)\n", line.c_str(), face_length,
                static_cast<int>(have_metrics));
    return;
  }
  std::snprintf(buffer, sizeof buffer,
                "\th=%ld a=%ld d=%ld il=%ld el=%ld ave=%ld max=%ld w=%ld pf=0x%02X cs=%s",
                static_cast<long>(tm.tmHeight), static_cast<long>(tm.tmAscent),
                static_cast<long>(tm.tmDescent), static_cast<long>(tm.tmInternalLeading),
                static_cast<long>(tm.tmExternalLeading), static_cast<long>(tm.tmAveCharWidth),
                static_cast<long>(tm.tmMaxCharWidth), static_cast<long>(tm.tmWeight),
                tm.tmPitchAndFamily, CharsetName(tm.tmCharSet));
  std::printf("%s\t-> \"%s\"%s\n", line.c_str(), Utf8(face_w, LF_FACESIZE).c_str(), buffer);
}

// The face column of data/fonts/faces.tsv as UTF-16. The file is our own, so a malformed UTF-8
// sequence only has to end inside the line; a face longer than a LOGFONT's is cut by CopyFace.
std::vector<std::u16string> TableFaces(const char* path) {
  std::vector<std::u16string> faces;
  FILE* file = std::fopen(path, "rb");
  if (file == nullptr) {
    std::fprintf(stderr, "font_probe: cannot read %s\n", path);
    return faces;
  }
  char line[512];
  while (std::fgets(line, sizeof line, file) != nullptr) {
    std::string text(line);
    text = text.substr(0, text.find('#'));
    const size_t tab = text.find('\t');
    if (tab == std::string::npos || tab == 0) continue;
    std::u16string face;
    for (size_t i = 0; i < tab;) {
      const auto lead = static_cast<unsigned char>(text[i]);
      const size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
      uint32_t code = length == 1 ? lead : length == 2 ? lead & 0x1Fu : length == 3 ? lead & 0x0Fu : lead & 0x07u;
      for (size_t k = 1; k < length && i + k < tab; ++k) code = (code << 6) | (text[i + k] & 0x3F);
      i += length;
      if (code >= 0x10000) {
        face.push_back(static_cast<char16_t>(0xD800 + ((code - 0x10000) >> 10)));
        face.push_back(static_cast<char16_t>(0xDC00 + ((code - 0x10000) & 0x3FF)));
      } else {
        face.push_back(static_cast<char16_t>(code));
      }
    }
    faces.push_back(face);
  }
  std::fclose(file);
  return faces;
}

void Faces(HDC dc, const char* table) {
  std::printf("# face\tcharset\tpitch|family\tlfHeight\tlfWeight\t-> GetTextFaceW\tGetTextMetricsW\n");
  for (const char16_t* face : kFaces) PrintResolution(dc, {face, 1, 0, -16, 400});
  for (const char16_t* face : kFaces) PrintResolution(dc, {face, 0, 0, -16, 400});
  for (const char16_t* face : {u"Arial", u"Times New Roman", u"Courier New", u"Calibri", u"Tahoma",
                               u"Symbol", u"System", u"MS Sans Serif", u"Courier", u"Small Fonts",
                               u"MS UI Gothic", u""}) {
    for (LONG height : {-8, -11, -13, 12, 20, -32, 0}) PrintResolution(dc, {face, 1, 0, height, 400});
    PrintResolution(dc, {face, 1, 0, -16, 700});
  }
  // Raster faces come in a few strikes grown by whole multiples: sizes either side of each step.
  for (const char16_t* face : {u"System", u"MS Sans Serif", u"Courier", u"Small Fonts", u"Fixedsys"}) {
    for (LONG height : {-1, -15, -16, -25, -26, -31, -40, -41, -57, -100, 15, 16, 19, 28, 29, 36, 44, 55, 100}) {
      PrintResolution(dc, {face, 1, 0, height, 400});
    }
    PrintResolution(dc, {face, 1, 0, -16, 600});
  }
  for (const char16_t* face : kCharsetFaces) {
    for (const Named& cs : kCharsetNames) {
      PrintResolution(dc, {face, static_cast<BYTE>(cs.value), 0, -16, 400});
    }
  }
  for (const CorpusRequest& r : kCorpusRequests) PrintResolution(dc, {r.face, r.charset, 0, -16, 400});
  if (table != nullptr) {
    for (const std::u16string& face : TableFaces(table)) PrintResolution(dc, {face.c_str(), 1, 0, -16, 400});
  }
  for (const char16_t* face : {u"", u"No Such Face At All", u"Segoe UI"}) {
    for (const Named& pitch : kPitchNames) {
      for (const Named& family : kFamilyNames) {
        for (BYTE charset : {BYTE{0}, BYTE{1}}) {
          PrintResolution(dc, {face, charset, static_cast<BYTE>(pitch.value | family.value), -16, 400});
        }
      }
    }
  }
}

// The platform's raster faces over a sweep of sizes, styles and precisions: every metric, the
// character range, and the advances of 0x20..0xFF as one line, so the strike picked and its scaling
// show. With stock fonts and a glyph dump of a few characters.
void PrintRaster(HDC dc, const LOGFONTW& lf, const char* label) {
  HFONT font = CreateFontIndirectW(&lf);
  if (font == nullptr) {
    std::printf("%s\tCreateFontIndirectW failed\n", label);
    return;
  }
  HGDIOBJ old = SelectObject(dc, font);
  TEXTMETRICW tm{};
  WCHAR face_w[LF_FACESIZE] = {};
  GetTextFaceW(dc, LF_FACESIZE, face_w);
  GetTextMetricsW(dc, &tm);
  std::string widths;
  INT w[224] = {};
  GetCharWidth32W(dc, 0x20, 0xFF, w);
  for (int i = 0; i < 224; ++i) widths += (i ? "," : "") + std::to_string(w[i]);
  SIZE ext{};
  GetTextExtentPoint32W(dc, reinterpret_cast<const WCHAR*>(u"Hello World"), 11, &ext);
  ABC abc{};
  BOOL have_abc = GetCharABCWidthsW(dc, 'A', 'A', &abc);
  std::printf("%s\t\"%s\"\th=%ld a=%ld d=%ld il=%ld el=%ld ave=%ld max=%ld w=%ld ov=%ld asp=%ld/%ld "
              "first=%d last=%d def=%d brk=%d it=%d ul=%d so=%d pf=0x%02X cs=%d ext=%ldx%ld abc=%d:%d/%u/%d\twidths=%s\n",
              label, Utf8(face_w, LF_FACESIZE).c_str(), static_cast<long>(tm.tmHeight), static_cast<long>(tm.tmAscent),
              static_cast<long>(tm.tmDescent), static_cast<long>(tm.tmInternalLeading),
              static_cast<long>(tm.tmExternalLeading), static_cast<long>(tm.tmAveCharWidth),
              static_cast<long>(tm.tmMaxCharWidth), static_cast<long>(tm.tmWeight), static_cast<long>(tm.tmOverhang),
              static_cast<long>(tm.tmDigitizedAspectX), static_cast<long>(tm.tmDigitizedAspectY), tm.tmFirstChar,
              tm.tmLastChar, tm.tmDefaultChar, tm.tmBreakChar, tm.tmItalic, tm.tmUnderlined, tm.tmStruckOut,
              tm.tmPitchAndFamily, tm.tmCharSet, static_cast<long>(ext.cx), static_cast<long>(ext.cy),
              static_cast<int>(have_abc), static_cast<int>(abc.abcA), abc.abcB, static_cast<int>(abc.abcC),
              widths.c_str());
  SelectObject(dc, old);
  DeleteObject(font);
}

void Raster(HDC dc) {
  const char16_t* const faces[] = {u"System", u"MS Sans Serif", u"Courier", u"Small Fonts", u"Fixedsys", u"Helv"};
  for (const char16_t* face : faces) {
    std::string name(face, face + std::char_traits<char16_t>::length(face));
    for (LONG h = -70; h <= 70; ++h) {
      LOGFONTW lf{};
      lf.lfHeight = h;
      lf.lfWeight = 400;
      lf.lfCharSet = 1;
      CopyFace(face, lf.lfFaceName);
      char label[128];
      std::snprintf(label, sizeof label, "%s\th=%ld", name.c_str(), static_cast<long>(h));
      PrintRaster(dc, lf, label);
    }
    struct Variant {
      const char* name;
      LONG height, width, weight;
      BYTE italic, underline, out_precis, pitch;
    };
    const Variant variants[] = {
        {"bold", -13, 0, 700, 0, 0, 0, 0},       {"bold600", -13, 0, 600, 0, 0, 0, 0},
        {"thin", -13, 0, 100, 0, 0, 0, 0},       {"italic", -13, 0, 400, 1, 0, 0, 0},
        {"bolditalic", -13, 0, 700, 1, 0, 0, 0}, {"underline", -13, 0, 400, 0, 1, 0, 0},
        {"tt_only", -13, 0, 400, 0, 0, 7, 0},    {"tt_precis", -13, 0, 400, 0, 0, 4, 0},
        {"outline", -13, 0, 400, 0, 0, 8, 0},    {"raster_precis", -13, 0, 400, 0, 0, 6, 0},
        {"device_precis", -13, 0, 400, 0, 0, 5, 0}, {"ps_only", -13, 0, 400, 0, 0, 10, 0},
        {"fixed", -13, 0, 400, 0, 0, 0, 1},      {"variable", -13, 0, 400, 0, 0, 0, 2},
        {"width3", -13, 3, 400, 0, 0, 0, 0},     {"width10", -13, 10, 400, 0, 0, 0, 0},
        {"width14", -13, 14, 400, 0, 0, 0, 0},   {"width20", -13, 20, 400, 0, 0, 0, 0},
        {"width30", -32, 30, 400, 0, 0, 0, 0},
    };
    for (const Variant& v : variants) {
      LOGFONTW lf{};
      lf.lfHeight = v.height;
      lf.lfWidth = v.width;
      lf.lfWeight = v.weight;
      lf.lfItalic = v.italic;
      lf.lfUnderline = v.underline;
      lf.lfOutPrecision = v.out_precis;
      lf.lfPitchAndFamily = v.pitch;
      lf.lfCharSet = 1;
      CopyFace(face, lf.lfFaceName);
      char label[128];
      std::snprintf(label, sizeof label, "%s\t%s", name.c_str(), v.name);
      PrintRaster(dc, lf, label);
    }
  }
  const Named stock[] = {{10, "OEM_FIXED_FONT"}, {11, "ANSI_FIXED_FONT"}, {12, "ANSI_VAR_FONT"},
                         {13, "SYSTEM_FONT"},    {14, "DEVICE_DEFAULT_FONT"}, {16, "SYSTEM_FIXED_FONT"},
                         {17, "DEFAULT_GUI_FONT"}};
  for (const Named& s : stock) {
    LOGFONTW lf{};
    GetObjectW(GetStockObject(s.value), sizeof lf, &lf);
    char label[256];
    std::snprintf(label, sizeof label, "stock %s\tlf=%ld/%ld/%ld/%d/%d/\"%s\"", s.name, static_cast<long>(lf.lfHeight),
                  static_cast<long>(lf.lfWidth), static_cast<long>(lf.lfWeight), lf.lfCharSet, lf.lfPitchAndFamily,
                  Utf8(lf.lfFaceName, LF_FACESIZE).c_str());
    PrintRaster(dc, lf, label);
  }
}

#ifdef _WIN32
int CALLBACK ListFamily(const LOGFONTW* lf, const TEXTMETRICW*, DWORD type, LPARAM out) {
  auto* lines = reinterpret_cast<std::set<std::string>*>(out);
  const char* kind = (type & TRUETYPE_FONTTYPE) ? "truetype" : (type & RASTER_FONTTYPE) ? "raster" : "other";
  lines->insert("\"" + Utf8(lf->lfFaceName, LF_FACESIZE) + "\"\t" + kind + "\t" + CharsetName(lf->lfCharSet));
  return 1;
}

void Families(HDC dc) {
  std::set<std::string> lines;
  LOGFONTW lf{};
  lf.lfCharSet = DEFAULT_CHARSET;
  EnumFontFamiliesExW(dc, &lf, ListFamily, reinterpret_cast<LPARAM>(&lines), 0);
  for (const std::string& line : lines) std::printf("%s\n", line.c_str());
}
#endif

uint64_t Fnv1a(const uint8_t* bytes, size_t size) {
  uint64_t hash = 1469598103934665603ull;
  for (size_t i = 0; i < size; ++i) hash = (hash ^ bytes[i]) * 1099511628211ull;
  return hash;
}

// One line of black text on white per quality: the hash shows whether two font configurations
// draw alike, the level count whether glyphs are smoothed.
void Pixels(HDC dc) {
  constexpr int kWidth = 480, kHeight = 48;
  BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof bi.bmiHeader;
  bi.bmiHeader.biWidth = kWidth;
  bi.bmiHeader.biHeight = -kHeight;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (bitmap == nullptr) {
    std::printf("CreateDIBSection failed\n");
    return;
  }
  HGDIOBJ old_bitmap = SelectObject(dc, bitmap);
  const Named kQualities[] = {{0, "DEFAULT_QUALITY"}, {1, "DRAFT_QUALITY"}, {2, "PROOF_QUALITY"},
                              {3, "NONANTIALIASED_QUALITY"}, {4, "ANTIALIASED_QUALITY"},
                              {5, "CLEARTYPE_QUALITY"}, {6, "CLEARTYPE_NATURAL_QUALITY"}};
  for (const char16_t* face : {u"Arial", u"Times New Roman", u"Tahoma", u"MS Sans Serif"}) {
    for (LONG height : {-11, -16, -24, -40}) {
      for (const Named& quality : kQualities) {
        LOGFONTW lf{};
        lf.lfHeight = height;
        lf.lfWeight = 400;
        lf.lfCharSet = 1;
        lf.lfQuality = static_cast<BYTE>(quality.value);
        CopyFace(face, lf.lfFaceName);
        HFONT font = CreateFontIndirectW(&lf);
        if (font == nullptr) continue;
        HGDIOBJ old_font = SelectObject(dc, font);
        std::memset(bits, 0xFF, size_t{kWidth} * kHeight * 4);
        SetTextColor(dc, RGB(0, 0, 0));
        SetBkMode(dc, TRANSPARENT);
        static const WCHAR kText[] = {'H', 'a', 'm', 'b', 'u', 'r', 'g', 'e', 'f', 'o', 'n', 't', 's',
                                      ' ', 'W', 'i', 'l', '1', '0', 'x', 'y', 'Q'};
        ExtTextOutW(dc, 2, 2, 0, nullptr, kText, sizeof kText / sizeof kText[0], nullptr);
        GdiFlush();
        std::set<uint32_t> levels;
        const auto* pixels = static_cast<const uint8_t*>(bits);
        bool coloured = false;
        for (int i = 0; i < kWidth * kHeight; ++i) {
          const uint8_t* p = pixels + i * 4;
          levels.insert(p[0] | (p[1] << 8) | (p[2] << 16));
          if (p[0] != p[1] || p[1] != p[2]) coloured = true;
        }
        std::string asked(face, face + std::char_traits<char16_t>::length(face));
        std::printf("\"%s\"\t%ld\t%s\tlevels=%zu%s\thash=%016llx\n", asked.c_str(),
                    static_cast<long>(height), quality.name, levels.size(),
                    coloured ? " coloured" : "",
                    static_cast<unsigned long long>(Fnv1a(pixels, size_t{kWidth} * kHeight * 4)));
        SelectObject(dc, old_font);
        DeleteObject(font);
      }
    }
  }
  SelectObject(dc, old_bitmap);
  DeleteObject(bitmap);
}

// Cell metrics and advances of the outline faces over many sizes, plain and through a world
// transform (GM_ADVANCED) and lfWidth, so size rounding and hinted advances can be compared.
void PrintMetrics(HDC dc, const std::vector<const char16_t*>& faces, const std::vector<LONG>& heights,
                  LONG width, const char* label);

void Metrics(HDC dc) {
  std::vector<LONG> heights;
  for (LONG h = 6; h <= 100; h += (h < 40 ? 1 : 3)) {
    heights.push_back(-h);
    heights.push_back(h);
  }
  PrintMetrics(dc, {u"Arial", u"Times New Roman", u"Courier New", u"Calibri", u"Cambria", u"Tahoma", u"Symbol",
                    u"MS UI Gothic"},
               heights, 0, "");
}

void Stretched(HDC dc) {
  const std::vector<LONG> heights = {-9, -12, -16, -20, -33, 20};
  struct Transform {
    const char* name;
    XFORM xform;
  };
  const Transform kTransforms[] = {{"identity", {1, 0, 0, 1, 0, 0}},   {"x2", {2, 0, 0, 1, 0, 0}},
                                   {"y2", {1, 0, 0, 2, 0, 0}},         {"rot45", {0.70710678f, 0.70710678f, -0.70710678f, 0.70710678f, 0, 0}},
                                   {"rot90", {0, 1, -1, 0, 0, 0}},     {"shear", {1, 0, 0.5f, 1, 0, 0}},
                                   {"x1_5", {1.5f, 0, 0, 1.5f, 0, 0}}};
  for (LONG width : {0L, 4L, 7L, 10L, 15L, 30L}) {
    for (const Transform& t : kTransforms) {
      if (width != 0 && std::strcmp(t.name, "identity") != 0) continue;
      SetGraphicsMode(dc, GM_ADVANCED);
      SetWorldTransform(dc, &t.xform);
      char label[64];
      std::snprintf(label, sizeof label, "w%ld %s", static_cast<long>(width), t.name);
      PrintMetrics(dc, {u"Arial", u"Times New Roman", u"Tahoma"}, heights, width, label);
      XFORM one{1, 0, 0, 1, 0, 0};
      SetWorldTransform(dc, &one);
      SetGraphicsMode(dc, GM_COMPATIBLE);
    }
  }
}

void PrintMetrics(HDC dc, const std::vector<const char16_t*>& faces, const std::vector<LONG>& heights,
                  LONG width, const char* label) {
  WCHAR ascii[95];
  for (int i = 0; i < 95; ++i) ascii[i] = static_cast<WCHAR>(32 + i);
  for (const char16_t* face : faces) {
    for (LONG height : heights) {
      LOGFONTW lf{};
      lf.lfHeight = height;
      lf.lfWidth = width;
      lf.lfWeight = 400;
      lf.lfCharSet = 1;
      CopyFace(face, lf.lfFaceName);
      HFONT font = CreateFontIndirectW(&lf);
      if (font == nullptr) continue;
      HGDIOBJ old_font = SelectObject(dc, font);
      TEXTMETRICW tm{};
      GetTextMetricsW(dc, &tm);
      INT widths[95] = {};
      GetCharWidth32W(dc, 32, 126, widths);
      SIZE run{};
      GetTextExtentPoint32W(dc, ascii, 95, &run);
      std::string asked(face, face + std::char_traits<char16_t>::length(face));
      std::printf("\"%s%s%s\"\t%ld\th=%ld a=%ld d=%ld il=%ld el=%ld ave=%ld max=%ld\trun=%ld\tw=", asked.c_str(), *label ? " " : "", label,
                  static_cast<long>(height), static_cast<long>(tm.tmHeight), static_cast<long>(tm.tmAscent),
                  static_cast<long>(tm.tmDescent), static_cast<long>(tm.tmInternalLeading),
                  static_cast<long>(tm.tmExternalLeading), static_cast<long>(tm.tmAveCharWidth),
                  static_cast<long>(tm.tmMaxCharWidth), static_cast<long>(run.cx));
      for (int i = 0; i < 95; ++i) std::printf("%s%d", i ? "," : "", widths[i]);
      std::printf("\n");
      SelectObject(dc, old_font);
      DeleteObject(font);
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  const char* what = argc > 1 ? argv[1] : "faces";
  HDC dc = CreateCompatibleDC(nullptr);
  if (dc == nullptr) {
    std::fprintf(stderr, "font_probe: no memory DC\n");
    return 1;
  }
  int rc = 0;
  if (std::strcmp(what, "faces") == 0) {
    Faces(dc, argc > 2 ? argv[2] : nullptr);
#ifdef _WIN32
  } else if (std::strcmp(what, "families") == 0) {
    Families(dc);
#endif
  } else if (std::strcmp(what, "raster") == 0) {
    Raster(dc);
  } else if (std::strcmp(what, "pixels") == 0) {
    Pixels(dc);
  } else if (std::strcmp(what, "metrics") == 0) {
    Metrics(dc);
  } else if (std::strcmp(what, "stretched") == 0) {
    Stretched(dc);
  } else {
    std::fprintf(stderr, "usage: font_probe [faces [FACES.TSV]|families|raster|pixels|metrics|stretched]\n");
    rc = 2;
  }
  DeleteDC(dc);
  return rc;
}
