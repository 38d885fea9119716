// Text scenarios: ExtTextOutW with a few fonts, alignments, background modes and escapements. Glyph
// shapes come from whichever fonts each side has, so these show how far the text room is from Wine's
// output rather than expecting a match from the start.
#include <string>

#include "tests/conformance/scenario.h"

namespace qel::conformance {

namespace {

constexpr COLORREF kBlue = RGB(30, 60, 200);
constexpr COLORREF kOrange = RGB(250, 150, 10);
// LOGFONT byte values as the platform defines them (DEFAULT_CHARSET, NONANTIALIASED_QUALITY);
// spelled out because the linux api header does not carry those names yet.
constexpr BYTE kDefaultCharset = 1;
constexpr BYTE kNonAntialiasedQuality = 3;

struct TextCase {
  const char* name;
  const char* face;
  LONG height;     // LOGFONT height: negative = character height in pixels
  LONG weight;
  LONG escapement; // tenths of a degree
  UINT align;
  int bk_mode;
  UINT options;    // ETO_*
  int x, y;
};

LOGFONTW Font(const TextCase& c) {
  LOGFONTW f{};
  f.lfHeight = c.height;
  f.lfWeight = c.weight;
  f.lfEscapement = c.escapement;
  f.lfOrientation = c.escapement;
  f.lfCharSet = kDefaultCharset;
  f.lfQuality = kNonAntialiasedQuality;  // antialiasing would make every edge pixel a judgement call
  for (size_t i = 0; c.face[i] != 0 && i < 31; ++i) f.lfFaceName[i] = static_cast<WCHAR>(c.face[i]);
  return f;
}

}  // namespace

void AddTextScenarios(std::vector<Scenario>& out) {
  static const TextCase kCases[] = {
      {"text_default_font", "", 0, 0, 0, TA_LEFT | TA_TOP, TRANSPARENT, 0, 2, 2},
      {"text_arial_12", "Arial", -12, 400, 0, TA_LEFT | TA_TOP, TRANSPARENT, 0, 2, 2},
      {"text_times_bold_14", "Times New Roman", -14, 700, 0, TA_LEFT | TA_TOP, TRANSPARENT, 0, 2, 2},
      {"text_courier_opaque", "Courier New", -11, 400, 0, TA_LEFT | TA_TOP, OPAQUE, 0, 2, 2},
      {"text_baseline_center", "Arial", -12, 400, 0, TA_CENTER | TA_BASELINE, TRANSPARENT, 0, 40, 16},
      {"text_right_bottom", "Arial", -12, 400, 0, TA_RIGHT | TA_BOTTOM, TRANSPARENT, 0, 78, 22},
      {"text_rotated_90", "Arial", -12, 400, 900, TA_LEFT | TA_TOP, TRANSPARENT, 0, 2, 22},
      {"text_eto_opaque_clipped", "Arial", -12, 400, 0, TA_LEFT | TA_TOP, TRANSPARENT,
       ETO_OPAQUE | ETO_CLIPPED, 2, 2},
  };
  for (const TextCase& c : kCases) {
    Scenario s;
    s.name = c.name;
    s.canvas = Rgb24(80, 24);
    s.draw = [c](HDC dc, Log& log) {
      const LOGFONTW lf = Font(c);
      HFONT font = CreateFontIndirectW(&lf);
      log.Add("font", font != nullptr);
      HGDIOBJ old = SelectObject(dc, font);
      SetTextColor(dc, kBlue);
      SetBkColor(dc, kOrange);
      SetBkMode(dc, c.bk_mode);
      SetTextAlign(dc, c.align);
      static const char kText[] = "Wg1|Ag";
      WCHAR text[8] = {};
      for (size_t i = 0; kText[i] != 0; ++i) text[i] = static_cast<WCHAR>(kText[i]);
      const RECT clip{4, 4, 30, 14};
      log.Add("ExtTextOutW", ExtTextOutW(dc, c.x, c.y, c.options, c.options ? &clip : nullptr, text, 6, nullptr));
      SelectObject(dc, old);
      DeleteObject(font);
    };
    out.push_back(std::move(s));
  }
}

}  // namespace qel::conformance
