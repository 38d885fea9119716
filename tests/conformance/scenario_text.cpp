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

// The same kind of text as a recording program leaves it: font record, alignment, EXTTEXTOUTW.
void AddEmfText(std::vector<Scenario>& out, const std::string& name, const test::EmfWriter::Font& font,
                uint32_t align, uint32_t options, bool with_dx) {
  Scenario s;
  s.name = name;
  s.canvas = Rgb24(80, 24);
  s.emf = [font, align, options, with_dx] {
    // 80 x 24 pixels of the default reference device (1024 px per 271 mm), in 0.01 mm.
    test::EmfWriter w(RECTL{0, 0, 80 * 27100 / 1024, 24 * 20300 / 768}, RECTL{0, 0, 79, 23});
    w.SetTextColor(kBlue).SetBkColor(kOrange).SetBkMode(options & ETO_OPAQUE ? OPAQUE : TRANSPARENT);
    w.ExtCreateFontIndirectW(1, font).Select(1).SetTextAlign(align);
    static const int32_t kDx[] = {11, 9, 7, 4, 9, 8};
    w.ExtTextOutW(3, 3, options, RECTL{4, 4, 30, 14}, "Wg1|Ag",
                  with_dx ? std::span<const int32_t>(kDx) : std::span<const int32_t>());
    w.SelectStock(SYSTEM_FONT);
    w.Delete(1);
    return w.Finish();
  };
  out.push_back(std::move(s));
}

}  // namespace

void AddTextScenarios(std::vector<Scenario>& out) {
  test::EmfWriter::Font arial;
  arial.height = -12;
  arial.face = "Arial";
  AddEmfText(out, "emf_text_arial_dx", arial, TA_LEFT | TA_TOP, 0, true);
  AddEmfText(out, "emf_text_arial_nodx", arial, TA_LEFT | TA_TOP, 0, false);
  AddEmfText(out, "emf_text_opaque_clipped", arial, TA_LEFT | TA_TOP, ETO_OPAQUE | ETO_CLIPPED, true);
  test::EmfWriter::Font rotated = arial;
  rotated.escapement = rotated.orientation = 900;
  AddEmfText(out, "emf_text_rotated", rotated, TA_LEFT | TA_TOP, 0, true);
  test::EmfWriter::Font bold;
  bold.height = -14;
  bold.weight = 700;
  bold.face = "Times New Roman";
  AddEmfText(out, "emf_text_times_bold_baseline", bold, TA_BASELINE | TA_LEFT, 0, true);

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
