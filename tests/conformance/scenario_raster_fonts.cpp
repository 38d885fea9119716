// Raster font scenarios: text in the platform's .fon faces (System, MS Sans Serif, Courier, Small
// Fonts, Fixedsys) at their strikes and whole multiples of them, with the styles the platform
// simulates, alignments, opaque cells, escapements, page scales and world transforms, on 24-bit and
// 8-bit canvases. Raster glyphs are never smoothed, so every pixel is expected to match. (Scaled
// raster text with NONANTIALIASED_QUALITY draws differently on every Wine run, so the scaled cases
// keep the default quality.)
#include <string>
#include <vector>

#include "tests/conformance/scenario.h"

namespace qel::conformance {

namespace {

constexpr COLORREF kInk = RGB(20, 40, 160);
constexpr COLORREF kCell = RGB(240, 200, 40);
constexpr BYTE kDefaultCharset = 1;

struct RasterCase {
  const char* name;
  const char* face;  // nullptr: the DC's own font (the stock System font)
  LONG height;
  LONG width = 0;
  LONG weight = 400;
  BYTE italic = 0, underline = 0, strikeout = 0;
  LONG escapement = 0;
  UINT align = TA_TOP | TA_LEFT;
  int bk_mode = TRANSPARENT;
  int x = 2, y = 2;
};

// Every character the strikes hold in a line or two of text, plus some they do not (U+0100, U+4E00).
const char16_t kLine[] = u"Hamburgefonts W1|0 xyQ @#$%&";
const char16_t kExtra[] = u"\u00e9\u00fc\u00df\u20ac\u2122 \u0100\u4e00~";

void DrawCase(HDC dc, Log& log, const RasterCase& c, const char16_t* text) {
  HFONT font = nullptr;
  HGDIOBJ old = nullptr;
  if (c.face != nullptr) {
    LOGFONTW lf{};
    lf.lfHeight = c.height;
    lf.lfWidth = c.width;
    lf.lfWeight = c.weight;
    lf.lfItalic = c.italic;
    lf.lfUnderline = c.underline;
    lf.lfStrikeOut = c.strikeout;
    lf.lfEscapement = lf.lfOrientation = c.escapement;
    lf.lfCharSet = kDefaultCharset;
    for (size_t i = 0; c.face[i] != 0 && i + 1 < LF_FACESIZE; ++i) lf.lfFaceName[i] = static_cast<WCHAR>(c.face[i]);
    font = CreateFontIndirectW(&lf);
    old = SelectObject(dc, font);
  }
  SetTextColor(dc, kInk);
  SetBkColor(dc, kCell);
  SetBkMode(dc, c.bk_mode);
  SetTextAlign(dc, c.align);
  int count = 0;
  while (text[count] != 0) ++count;
  log.Add("ExtTextOutW", ExtTextOutW(dc, c.x, c.y, 0, nullptr, reinterpret_cast<const WCHAR*>(text), count, nullptr));
  SIZE size{};
  GetTextExtentPoint32W(dc, reinterpret_cast<const WCHAR*>(text), count, &size);
  log.Add("cx", size.cx);
  log.Add("cy", size.cy);
  if (font != nullptr) {
    SelectObject(dc, old);
    DeleteObject(font);
  }
}

void Add(std::vector<Scenario>& out, const std::string& name, const Canvas& canvas, const RasterCase& c,
         const char16_t* text, int page_window = 0, int page_viewport = 0, const XFORM* world = nullptr) {
  Scenario s;
  s.name = name;
  s.canvas = canvas;
  XFORM xf = world ? *world : XFORM{1, 0, 0, 1, 0, 0};
  const bool advanced = world != nullptr;
  s.draw = [c, text, page_window, page_viewport, xf, advanced](HDC dc, Log& log) {
    if (advanced) {
      SetGraphicsMode(dc, GM_ADVANCED);
      log.Add("SetWorldTransform", SetWorldTransform(dc, &xf));
    } else if (page_window != 0) {
      SetMapMode(dc, MM_ANISOTROPIC);
      SetWindowExtEx(dc, page_window, page_window, nullptr);
      SetViewportExtEx(dc, page_viewport, page_viewport, nullptr);
    }
    DrawCase(dc, log, c, text);
  };
  out.push_back(std::move(s));
}

}  // namespace

void AddRasterFontScenarios(std::vector<Scenario>& out) {
  static const RasterCase kCases[] = {
      {"stock_system", nullptr, 0},
      {"system_m16", "System", -16},
      {"system_m32", "System", -32},
      {"system_48", "System", 48},
      {"mssans_m8", "MS Sans Serif", -8},
      {"mssans_m13", "MS Sans Serif", -13},
      {"mssans_m16", "MS Sans Serif", -16},
      {"mssans_m32", "MS Sans Serif", -32},
      {"courier_m12", "Courier", -12},
      {"courier_m26", "Courier", -26},
      {"smallfonts_m9", "Small Fonts", -9},
      {"fixedsys_m12", "Fixedsys", -12},
      {"helv_m11", "Helv", -11},
      {"mssans_bold", "MS Sans Serif", -11, 0, 700},
      {"courier_bold_m26", "Courier", -26, 0, 700},
      {"mssans_italic", "MS Sans Serif", -11, 0, 400, 1},
      {"mssans_italic_m16", "MS Sans Serif", -16, 0, 400, 1},
      {"system_italic", "System", -16, 0, 700, 1},
      {"courier_italic_m26", "Courier", -26, 0, 400, 1},
      {"smallfonts_bold_italic", "Small Fonts", -9, 0, 700, 1},
      {"system_underline_strikeout", "System", -16, 0, 700, 0, 1, 1},
      {"mssans_underline_m32", "MS Sans Serif", -32, 0, 400, 0, 1, 0},
      {"mssans_opaque", "MS Sans Serif", -13, 0, 400, 0, 0, 0, 0, TA_TOP | TA_LEFT, OPAQUE},
      {"system_baseline_right", "System", -16, 0, 700, 0, 0, 0, 0, TA_BASELINE | TA_RIGHT, TRANSPARENT, 230, 30},
      {"system_bottom_center", "System", -16, 0, 700, 0, 0, 0, 0, TA_BOTTOM | TA_CENTER, TRANSPARENT, 120, 40},
      {"mssans_width_stretch", "MS Sans Serif", -13, 10},
      {"system_escapement_900", "System", -16, 0, 700, 0, 0, 0, 900, TA_TOP | TA_LEFT, TRANSPARENT, 20, 200},
      {"mssans_escapement_450", "MS Sans Serif", -13, 0, 400, 0, 0, 0, 450, TA_TOP | TA_LEFT, TRANSPARENT, 20, 150},
  };
  for (const RasterCase& c : kCases) {
    Add(out, std::string("raster_") + c.name, Rgb24(240, c.escapement ? 220 : 56), c, kLine);
  }
  // The 8-bit canvas and characters outside the strikes' range.
  Add(out, "raster_system_grey8", Grey8(240, 24), RasterCase{"", "System", -16}, kLine);
  Add(out, "raster_mssans_cube8", Cube8(240, 24), RasterCase{"", "MS Sans Serif", -13, 0, 700}, kLine);
  Add(out, "raster_mssans_extra_chars", Rgb24(160, 24), RasterCase{"", "MS Sans Serif", -13}, kExtra);
  Add(out, "raster_system_extra_chars_cube8", Cube8(160, 24), RasterCase{"", "System", -16}, kExtra);
  // Page scales size the strike from the device height; world transforms under GM_ADVANCED.
  Add(out, "raster_system_page_x2", Rgb24(240, 56), RasterCase{"", "System", -16, 0, 700, 0, 0, 0, 0,
      TA_TOP | TA_LEFT, TRANSPARENT, 1, 1}, kLine, 10, 20);
  Add(out, "raster_mssans_page_0_7", Rgb24(240, 40), RasterCase{"", "MS Sans Serif", -20, 0, 400, 0, 0, 0, 0,
      TA_TOP | TA_LEFT, TRANSPARENT, 2, 2}, kLine, 10, 7);
  // The stock font (lfWidth 7) under shrinking and growing page scales: the width asked scales too.
  Add(out, "raster_stock_page_0_97", Rgb24(240, 24), RasterCase{"", nullptr, 0}, kLine, 100, 97);
  Add(out, "raster_stock_page_0_6", Rgb24(240, 24), RasterCase{"", nullptr, 0}, kLine, 10, 6);
  Add(out, "raster_stock_page_1_5", Rgb24(240, 40), RasterCase{"", nullptr, 0}, kLine, 10, 15);
  Add(out, "raster_system_w7_page_1_3", Rgb24(240, 40), RasterCase{"", "System", 16, 7, 700}, kLine, 10, 13);
  // lfWidth is mapped by the vertical scale, as the height; with lfHeight 0 it is ignored.
  static const XFORM kWide{2, 0, 0, 1, 0, 0};
  Add(out, "raster_mssans_w10_world_wide", Rgb24(240, 40), RasterCase{"", "MS Sans Serif", -13, 10, 400, 0, 0, 0, 0,
      TA_TOP | TA_LEFT, TRANSPARENT, 1, 1}, kLine, 0, 0, &kWide);
  Add(out, "raster_mssans_h0_w10", Rgb24(240, 24), RasterCase{"", "MS Sans Serif", 0, 10}, kLine);
  static const XFORM kScale2{2, 0, 0, 2, 0, 0};
  static const XFORM kTurn90{0, 1, -1, 0, 0, 0};
  Add(out, "raster_system_world_x2", Rgb24(240, 56), RasterCase{"", "System", -16, 0, 700, 0, 0, 0, 0,
      TA_TOP | TA_LEFT, TRANSPARENT, 1, 1}, kLine, 0, 0, &kScale2);
  Add(out, "raster_mssans_world_90", Rgb24(60, 240), RasterCase{"", "MS Sans Serif", -13, 0, 400, 0, 0, 0, 0,
      TA_TOP | TA_LEFT, TRANSPARENT, 10, -50}, kLine, 0, 0, &kTurn90);
}

}  // namespace qel::conformance
