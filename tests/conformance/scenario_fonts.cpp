// Font mapping and metrics scenarios: which face a LOGFONT gets and what GetTextMetricsW,
// GetTextExtentExPointW, GetCharWidth32W and GetCharABCWidthsW report for it, under page scales
// and world transforms (logged values only); then glyph coverage: short runs drawn with each
// quality, depth, size, style and transform, so the smoothing choice, the grey levels, the blend
// and the glyph shapes are compared pixel for pixel.
#include <cstdio>
#include <string>
#include <vector>

#include "tests/conformance/scenario.h"

namespace qel::conformance {

namespace {

struct FontCase {
  const char* face;
  LONG height;
  LONG width = 0;
  LONG weight = 400;
  BYTE italic = 0;
  BYTE charset = DEFAULT_CHARSET;
  BYTE pitch_and_family = 0;
  LONG escapement = 0;
};

// Page scale (viewport / window) or, with advanced set, a world transform.
struct Mapping {
  const char* name;
  int window = 1, viewport = 1;        // MM_ANISOTROPIC extents, both axes alike
  int window_y = 0, viewport_y = 0;    // when set, the y axis' own extents
  bool advanced = false;
  XFORM world{1, 0, 0, 1, 0, 0};
};

void LogMetrics(HDC dc, Log& log) {
  TEXTMETRICW tm{};
  log.Add("GetTextMetricsW", GetTextMetricsW(dc, &tm));
  log.Add("tmHeight", tm.tmHeight);
  log.Add("tmAscent", tm.tmAscent);
  log.Add("tmDescent", tm.tmDescent);
  log.Add("tmInternalLeading", tm.tmInternalLeading);
  log.Add("tmExternalLeading", tm.tmExternalLeading);
  log.Add("tmAveCharWidth", tm.tmAveCharWidth);
  log.Add("tmMaxCharWidth", tm.tmMaxCharWidth);
  log.Add("tmWeight", tm.tmWeight);
  log.Add("tmFirstChar", tm.tmFirstChar);
  log.Add("tmLastChar", tm.tmLastChar);
  log.Add("tmDefaultChar", tm.tmDefaultChar);
  log.Add("tmBreakChar", tm.tmBreakChar);
  log.Add("tmItalic", tm.tmItalic);
  log.Add("tmPitchAndFamily", tm.tmPitchAndFamily);
  log.Add("tmCharSet", tm.tmCharSet);
  WCHAR face[LF_FACESIZE] = {};
  const int face_length = GetTextFaceW(dc, LF_FACESIZE, face);
  log.Add("GetTextFaceW", face_length);
  for (int i = 0; i < face_length && i < LF_FACESIZE; ++i) log.Add("face", face[i]);
  static const WCHAR kText[] = {'W', 'g', '1', '|', 'A', 'g', 'i', ' ', 'm'};
  constexpr int kCount = static_cast<int>(sizeof(kText) / sizeof(kText[0]));
  SIZE size{};
  INT fit = -1;
  INT dx[kCount] = {};
  log.Add("GetTextExtentExPointW", GetTextExtentExPointW(dc, kText, kCount, 40, &fit, dx, &size));
  log.Add("cx", size.cx);
  log.Add("cy", size.cy);
  log.Add("fit", fit);
  for (int i = 0; i < kCount; ++i) log.Add("dx", dx[i]);
  log.Add("GetTextExtentPoint32W", GetTextExtentPoint32W(dc, kText, kCount, &size));
  log.Add("cx", size.cx);
  for (WCHAR c : kText) {
    INT w = 0;
    GetCharWidth32W(dc, c, c, &w);
    log.Add("width", w);
    ABC abc{};
    GetCharABCWidthsW(dc, c, c, &abc);
    log.Add("abcA", abc.abcA);
    log.Add("abcB", abc.abcB);
    log.Add("abcC", abc.abcC);
  }
}

void AddFontScenario(std::vector<Scenario>& out, const std::string& name, const FontCase& c, const Mapping& m) {
  Scenario s;
  s.name = name;
  s.canvas = Rgb24(1, 1);
  s.draw = [c, m](HDC dc, Log& log) {
    if (m.advanced) {
      SetGraphicsMode(dc, GM_ADVANCED);
      log.Add("SetWorldTransform", SetWorldTransform(dc, &m.world));
    } else if (m.window != 1 || m.viewport != 1 || m.window_y != 0) {
      SetMapMode(dc, MM_ANISOTROPIC);
      SetWindowExtEx(dc, m.window, m.window_y ? m.window_y : m.window, nullptr);
      SetViewportExtEx(dc, m.viewport, m.viewport_y ? m.viewport_y : m.viewport, nullptr);
    }
    LOGFONTW lf{};
    lf.lfHeight = c.height;
    lf.lfWidth = c.width;
    lf.lfWeight = c.weight;
    lf.lfItalic = c.italic;
    lf.lfCharSet = c.charset;
    lf.lfPitchAndFamily = c.pitch_and_family;
    lf.lfEscapement = lf.lfOrientation = c.escapement;
    for (size_t i = 0; c.face[i] != 0 && i < LF_FACESIZE - 1; ++i) lf.lfFaceName[i] = static_cast<WCHAR>(c.face[i]);
    HFONT font = CreateFontIndirectW(&lf);
    HGDIOBJ old = SelectObject(dc, font);
    LogMetrics(dc, log);
    SelectObject(dc, old);
    DeleteObject(font);
  };
  out.push_back(std::move(s));
}

struct GlyphCase {
  const char* name;
  Canvas canvas;
  FontCase font;
  BYTE quality;
  COLORREF text, background;
  bool advanced = false;
  XFORM world{1, 0, 0, 1, 0, 0};
  int window = 1, viewport = 1;  // MM_ANISOTROPIC extents, both axes alike
  const char16_t* run = nullptr;  // drawn instead of the usual characters
};

void AddGlyphScenario(std::vector<Scenario>& out, const GlyphCase& c) {
  Scenario s;
  s.name = std::string("font_glyphs_") + c.name;
  s.canvas = c.canvas;
  s.draw = [c](HDC dc, Log& log) {
    HBRUSH brush = CreateSolidBrush(c.background);
    HGDIOBJ old_brush = SelectObject(dc, brush);
    PatBlt(dc, 0, 0, c.canvas.width, c.canvas.height, PATCOPY);
    SelectObject(dc, old_brush);
    DeleteObject(brush);
    if (c.advanced) {
      SetGraphicsMode(dc, GM_ADVANCED);
      SetWorldTransform(dc, &c.world);
    }
    if (c.window != 1 || c.viewport != 1) {
      SetMapMode(dc, MM_ANISOTROPIC);
      SetWindowExtEx(dc, c.window, c.window, nullptr);
      SetViewportExtEx(dc, c.viewport, c.viewport, nullptr);
    }
    LOGFONTW lf{};
    lf.lfHeight = c.font.height;
    lf.lfWidth = c.font.width;
    lf.lfWeight = c.font.weight;
    lf.lfItalic = c.font.italic;
    lf.lfCharSet = c.font.charset;
    lf.lfQuality = c.quality;
    lf.lfEscapement = lf.lfOrientation = c.font.escapement;
    for (size_t i = 0; c.font.face[i] != 0 && i < LF_FACESIZE - 1; ++i) lf.lfFaceName[i] = static_cast<WCHAR>(c.font.face[i]);
    HFONT font = CreateFontIndirectW(&lf);
    HGDIOBJ old = SelectObject(dc, font);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, c.text);
    SetTextAlign(dc, TA_BASELINE | TA_LEFT);
    std::vector<WCHAR> text = {'@', 'g', 'W', 'e', '&'};
    if (c.run) text.assign(c.run, c.run + std::char_traits<char16_t>::length(c.run));
    int y = c.font.escapement || c.advanced ? c.canvas.height / 2 : c.canvas.height * 3 / 4;
    int x = c.font.escapement == 1800 ? c.canvas.width - 4 : (c.font.escapement || c.advanced ? c.canvas.width / 2 - 8 : 2);
    if (c.font.height < -1000) x = -500, y = 1000;  // the canvas sees a stretch of the '@' ring
    if (c.window != 1 || c.viewport != 1) x = MulDiv(x, c.window, c.viewport), y = MulDiv(y, c.window, c.viewport);
    log.Add("ExtTextOutW", ExtTextOutW(dc, x, y, 0, nullptr, text.data(), static_cast<UINT>(text.size()), nullptr));
    SelectObject(dc, old);
    DeleteObject(font);
  };
  out.push_back(std::move(s));
}

}  // namespace

void AddFontScenarios(std::vector<Scenario>& out) {
  // Glyph coverage: smoothing by depth and quality, grey levels and their blend, sizes either side
  // of the face's gasp ranges, styles and turned or mirrored transforms.
  const COLORREF kInk = RGB(30, 60, 200), kPaper = RGB(250, 240, 180);
  const GlyphCase kGlyphs[] = {
      {"grey24_default", Rgb24(96, 40), {"Arial", -28}, DEFAULT_QUALITY, kInk, kPaper},
      {"grey24_white_on_black", Rgb24(96, 40), {"Arial", -28}, ANTIALIASED_QUALITY, RGB(255, 255, 255), RGB(0, 0, 0)},
      {"grey24_colour_on_colour", Rgb24(96, 40), {"Times New Roman", -30}, CLEARTYPE_QUALITY, RGB(200, 40, 90), RGB(20, 160, 120)},
      {"grey32_proof", Rgb32(96, 40), {"Courier New", -26}, PROOF_QUALITY, kInk, kPaper},
      {"grey565_draft", Rgb565(96, 40), {"Arial", -28}, DRAFT_QUALITY, kInk, kPaper},
      {"grey555", Rgb555(96, 40), {"DejaVu Sans", -22}, DEFAULT_QUALITY, kInk, kPaper},
      {"aliased24_nonantialiased", Rgb24(96, 40), {"Arial", -28}, NONANTIALIASED_QUALITY, kInk, kPaper},
      {"aliased8_antialiased", Grey8(96, 40), {"Arial", -28}, ANTIALIASED_QUALITY, RGB(0, 0, 0), RGB(255, 255, 255)},
      {"aliased4", Vga4(96, 40), {"Arial", -28}, DEFAULT_QUALITY, RGB(0, 0, 0), RGB(255, 255, 255)},
      {"aliased1", Mono1(96, 40), {"Arial", -28}, DEFAULT_QUALITY, RGB(0, 0, 0), RGB(255, 255, 255)},
      {"gasp_small_8", Rgb24(64, 20), {"Arial", -8}, DEFAULT_QUALITY, kInk, kPaper},
      {"aliased_small_7", Rgb24(48, 16), {"Arial", -7}, NONANTIALIASED_QUALITY, kInk, kPaper},
      {"aliased_small_9", Rgb24(56, 18), {"Arial", -9}, NONANTIALIASED_QUALITY, kInk, kPaper},
      {"aliased_small_times_9", Rgb24(56, 18), {"Times New Roman", -9}, NONANTIALIASED_QUALITY, kInk, kPaper},
      {"aliased_small_segoe_7", Rgb24(48, 16), {"Segoe UI", -7}, DEFAULT_QUALITY, kInk, kPaper},
      {"gasp_aliased_13", Rgb24(64, 24), {"Arial", -13}, ANTIALIASED_QUALITY, kInk, kPaper},
      {"gasp_grey_18", Rgb24(80, 28), {"Arial", -18}, ANTIALIASED_QUALITY, kInk, kPaper},
      {"cell_height_24", Rgb24(96, 36), {"Arial", 24}, DEFAULT_QUALITY, kInk, kPaper},
      {"bold", Rgb24(112, 40), {"Arial", -28, 0, FW_BOLD}, DEFAULT_QUALITY, kInk, kPaper},
      {"italic", Rgb24(112, 40), {"Times New Roman", -28, 0, FW_NORMAL, 1}, DEFAULT_QUALITY, kInk, kPaper},
      {"synthetic_bold_italic", Rgb24(128, 40), {"Tahoma", -26, 0, FW_BOLD, 1}, DEFAULT_QUALITY, kInk, kPaper},
      {"wide", Rgb24(160, 40), {"Arial", -28, 24}, DEFAULT_QUALITY, kInk, kPaper},
      {"escapement_900", Rgb24(64, 96), {"Arial", -24, 0, FW_NORMAL, 0, DEFAULT_CHARSET, 0, 900}, DEFAULT_QUALITY, kInk, kPaper},
      {"escapement_1800", Rgb24(112, 48), {"Arial", -24, 0, FW_NORMAL, 0, DEFAULT_CHARSET, 0, 1800}, DEFAULT_QUALITY, kInk, kPaper},
      {"escapement_300", Rgb24(112, 80), {"Arial", -24, 0, FW_NORMAL, 0, DEFAULT_CHARSET, 0, 300}, DEFAULT_QUALITY, kInk, kPaper},
      {"world_mirror_x", Rgb24(112, 48), {"Arial", -24}, DEFAULT_QUALITY, kInk, kPaper, true, {-1, 0, 0, 1, 100, 0}},
      {"world_mirror_y", Rgb24(112, 48), {"Arial", -24}, DEFAULT_QUALITY, kInk, kPaper, true, {1, 0, 0, -1, 0, 48}},
      {"huge_grey", Rgb24(64, 64), {"Arial", -6000}, DEFAULT_QUALITY, kInk, kPaper},
      {"huge_aliased", Rgb24(64, 64), {"Arial", -6000}, NONANTIALIASED_QUALITY, kInk, kPaper},
      {"world_shear", Rgb24(112, 48), {"Arial", -24}, DEFAULT_QUALITY, kInk, kPaper, true, {1, 0, 0.5f, 1, 0, 0}},
      {"world_stretch", Rgb24(160, 48), {"Arial", -24}, DEFAULT_QUALITY, kInk, kPaper, true, {2, 0, 0, 1, -40, 0}},
      {"world_rotate_30", Rgb24(112, 96), {"Arial", -24}, DEFAULT_QUALITY, kInk, kPaper, true,
       {0.8660254f, 0.5f, -0.5f, 0.8660254f, 0, 0}},
      // Tahoma's bitmap strikes (8 to 16 pixels per em, aliased by its gasp table there).
      {"tahoma_strike_10", Rgb24(64, 20), {"Tahoma", -10}, DEFAULT_QUALITY, kInk, kPaper},
      {"tahoma_strike_bold_13", Rgb24(80, 24), {"Tahoma", -13, 0, FW_BOLD}, ANTIALIASED_QUALITY, kInk, kPaper},
      {"tahoma_strike_cell_12", Rgb24(64, 24), {"Tahoma", 12}, NONANTIALIASED_QUALITY, kInk, kPaper},
      // Uneven world scales: hinted and smoothed at the logical size, then stretched.
      {"world_uneven_small_tahoma", Rgb24(32, 24), {"Tahoma", -27}, DEFAULT_QUALITY, kInk, kPaper, true,
       {0.3374f, 0, 0, 0.3388f, 4, 14}, 1, 1, u"W"},
      {"world_uneven_tall_tahoma", Rgb24(80, 40), {"Tahoma", -12}, DEFAULT_QUALITY, kInk, kPaper, true,
       {1, 0, 0, 1.5f, 0, 0}},
      {"world_uneven_arial", Rgb24(80, 40), {"Arial", -15}, DEFAULT_QUALITY, kInk, kPaper, true,
       {1.3333f, 0, 0, 1.333f, 0, 0}},
      // Leaned faces without an italic file are grey whatever their gasp says, and an emboldened one
      // grows before it leans.
      {"synthetic_italic_small_tahoma", Rgb24(72, 24), {"Tahoma", -13, 0, FW_NORMAL, 1}, ANTIALIASED_QUALITY, kInk, kPaper},
      {"synthetic_bold_italic_symbol", Rgb24(112, 32), {"Symbol", -20, 0, FW_BOLD, 1}, ANTIALIASED_QUALITY, kInk, kPaper},
      // Emboldened faces without a bold file: a pixel more advance at any size.
      {"synthetic_bold_symbol_48", Rgb24(200, 64), {"Symbol", -48, 0, FW_BOLD}, NONANTIALIASED_QUALITY, kInk, kPaper},
      // Glyphs reaching past the cell (cedilla, bar, accent over an ascender) are cut at it.
      {"cell_cut_grey_20", Rgb24(64, 32), {"Arial", -20}, DEFAULT_QUALITY, kInk, kPaper, false,
       {1, 0, 0, 1, 0, 0}, 1, 1, u"\u00C7|\u0125\u00E7"},
      {"cell_cut_aliased_tahoma_6", Rgb24(40, 16), {"Tahoma", -6}, NONANTIALIASED_QUALITY, kInk, kPaper, false,
       {1, 0, 0, 1, 0, 0}, 1, 1, u"Q|g"},
      // Turned, they are cut in their own frame.
      {"cell_cut_turned_1800", Rgb24(64, 40), {"Arial", -13, 0, FW_NORMAL, 0, DEFAULT_CHARSET, 0, 1800},
       NONANTIALIASED_QUALITY, kInk, kPaper, false, {1, 0, 0, 1, 0, 0}, 1, 1, u"\u00C7|\u0125"},
      {"cell_cut_turned_300", Rgb24(64, 48), {"Courier New", -9, 0, FW_NORMAL, 0, DEFAULT_CHARSET, 0, 300},
       NONANTIALIASED_QUALITY, kInk, kPaper, false, {1, 0, 0, 1, 0, 0}, 1, 1, u"\u00C7|\u0125"},
      // Large grey glyphs: edges the hinting puts on whole pixels (Times New Roman's W) cover as
      // the platform's do; slanted and curved ones (Arial's O, Symbol's Omega) differ by a level
      // where the coverage sits on a level's boundary.
      {"large_grey_straight_300", Rgb24(300, 280), {"Times New Roman", -300}, DEFAULT_QUALITY, kInk, kPaper, false,
       {1, 0, 0, 1, 0, 0}, 1, 1, u"W"},
      {"large_grey_curved_200", Rgb24(160, 210), {"Arial", -200}, DEFAULT_QUALITY, kInk, kPaper, false,
       {1, 0, 0, 1, 0, 0}, 1, 1, u"O"},
      {"large_grey_symbol_240", Rgb24(200, 240), {"Symbol", -240}, ANTIALIASED_QUALITY, kInk, kPaper, false,
       {1, 0, 0, 1, 0, 0}, 1, 1, u"W"},
  };
  for (const GlyphCase& c : kGlyphs) AddGlyphScenario(out, c);

  // lfWidth: narrowed and widened faces, and the width mapped as the height is (a 2540/96 page
  // and a world stretch along x).
  const GlyphCase kWidths[] = {
      {"width_narrow_sans", Rgb24(64, 40), {"Liberation Sans", -28, 4}, NONANTIALIASED_QUALITY, kInk, kPaper},
      {"width_wide_serif", Rgb24(200, 40), {"Liberation Serif", -28, 30}, DEFAULT_QUALITY, kInk, kPaper},
      {"width_wide_mono", Rgb24(200, 40), {"Liberation Mono", -28, 25}, NONANTIALIASED_QUALITY, kInk, kPaper},
      {"width_carlito", Rgb24(160, 40), {"Carlito", -28, 20}, DEFAULT_QUALITY, kInk, kPaper},
      {"width_page_2540", Rgb24(64, 24), {"Arial", -342, 152}, NONANTIALIASED_QUALITY, kInk, kPaper, false,
       {1, 0, 0, 1, 0, 0}, 2540, 96},
      {"width_page_2540_wide", Rgb24(200, 24), {"Arial", -342, 600}, DEFAULT_QUALITY, kInk, kPaper, false,
       {1, 0, 0, 1, 0, 0}, 2540, 96},
      {"width_world_stretch", Rgb24(200, 48), {"Arial", -24, 20}, DEFAULT_QUALITY, kInk, kPaper, true,
       {2, 0, 0, 1, -40, 0}},
  };
  for (const GlyphCase& c : kWidths) AddGlyphScenario(out, c);

  // Faces and fallbacks at one size.
  static const FontCase kFaces[] = {
      {"Arial", -20},          {"Times New Roman", -20}, {"Courier New", -20},  {"Liberation Sans", -20},
      {"DejaVu Sans", -20},    {"Tahoma", -20},          {"Symbol", -20},       {"MS Sans Serif", -20},
      {"System", -20},         {"", -20},                {"NoSuchFace", -20},
      {"NoSuchFace", -20, 0, 400, 0, DEFAULT_CHARSET, FF_ROMAN},
      {"NoSuchFace", -20, 0, 400, 0, DEFAULT_CHARSET, FF_MODERN},
      {"NoSuchFace", -20, 0, 400, 0, DEFAULT_CHARSET, FIXED_PITCH},
      {"NoSuchFace", -20, 0, 400, 0, DEFAULT_CHARSET, FF_SCRIPT},
      {"Arial", -20, 0, 400, 0, SHIFTJIS_CHARSET},   {"Arial", -20, 0, 400, 0, RUSSIAN_CHARSET},
      {"Arial", -20, 0, 400, 0, ARABIC_CHARSET},     {"Arial", -20, 0, 400, 0, GREEK_CHARSET},
      {"Arial", -20, 0, 400, 0, SYMBOL_CHARSET},     {"Arial", -20, 0, 400, 0, THAI_CHARSET},
      {"NoSuchFace", -20, 0, 400, 0, HANGUL_CHARSET},
  };
  for (const FontCase& c : kFaces) {
    char name[96];
    std::snprintf(name, sizeof name, "font_face_%s_cs%d_pf%d", c.face[0] ? c.face : "empty", c.charset,
                  c.pitch_and_family);
    for (char* p = name; *p; ++p) {
      if (*p == ' ') *p = '_';
    }
    AddFontScenario(out, name, c, Mapping{"identity"});
  }
  // Heights, widths, weights and styles of one face.
  static const FontCase kSizes[] = {
      {"Arial", -12}, {"Arial", 12}, {"Arial", -13}, {"Arial", 16}, {"Arial", 0}, {"Arial", -37},
      {"Arial", 100}, {"Arial", -1}, {"Arial", 3}, {"Arial", -5000}, {"Arial", 40000}, {"Arial", -65535},
      {"Arial", -65536}, {"Arial", -20, 5}, {"Arial", -20, 13}, {"Arial", -20, 24}, {"Arial", -20, -12},
      {"Arial", -20, 0, 700}, {"Arial", -20, 0, 550}, {"Arial", -20, 0, 600}, {"Arial", -20, 0, 400, 1},
      {"Arial", -20, 0, 700, 1}, {"Times New Roman", -20, 0, 700, 1}, {"DejaVu Sans", -9},
      {"Arial", -20, 0, 400, 0, DEFAULT_CHARSET, 0, 900}, {"Arial", -20, 0, 400, 0, DEFAULT_CHARSET, 0, 450},
      // Cell heights whose em falls just past a half pixel, and font units landing on exact halves.
      {"Arial", 14}, {"Arial", 33}, {"Courier New", 21}, {"Tahoma", 20}, {"Cambria", 13}, {"Cambria", -10},
      // Emboldened faces: advances a pixel wider at every size, black boxes as wide as the outline.
      {"Symbol", -72, 0, 700}, {"MS UI Gothic", -36, 0, 700}, {"Marlett", -16, 0, 700}, {"Symbol", -20, 0, 700, 1},
  };
  for (const FontCase& c : kSizes) {
    char name[96];
    std::snprintf(name, sizeof name, "font_size_%s_h%ld_w%ld_wt%ld_i%d_e%ld", c.face, static_cast<long>(c.height),
                  static_cast<long>(c.width), static_cast<long>(c.weight), c.italic, static_cast<long>(c.escapement));
    for (char* p = name; *p; ++p) {
      if (*p == ' ' || *p == '-') *p = *p == ' ' ? '_' : 'm';
    }
    AddFontScenario(out, name, c, Mapping{"identity"});
  }
  // Page scales and world transforms.
  static const Mapping kMappings[] = {
      {"third", 1000, 333},
      {"triple", 1000, 3000},
      {"seven_tenths", 7, 10},
      {"flipped", 1000, 333, -1000, 333},
      {"wide", 10, 20, 10, 10},
      {"tall", 10, 10, 10, 20},
      {"world_x3", 1, 1, 0, 0, true, {3, 0, 0, 3, 0, 0}},
      {"world_wide", 1, 1, 0, 0, true, {2, 0, 0, 1, 0, 0}},
      {"world_half_x", 1, 1, 0, 0, true, {0.5f, 0, 0, 1, 0, 0}},  // cell widths rounded in the device
      {"world_45", 1, 1, 0, 0, true, {0.70710677f, 0.70710677f, -0.70710677f, 0.70710677f, 0, 0}},
      {"world_90", 1, 1, 0, 0, true, {0, 1, -1, 0, 0, 0}},
      {"world_mirror_y", 1, 1, 0, 0, true, {1, 0, 0, -1, 0, 0}},
      {"world_shear", 1, 1, 0, 0, true, {1, 0, 0.5f, 1, 0, 0}},
      {"world_x10000", 1, 1, 0, 0, true, {10000, 0, 0, 10000, 0, 0}},
      {"page_2540", 2540, 96},  // every height here is below a device pixel: the default cell
  };
  static const FontCase kScaled[] = {{"Arial", -20}, {"Arial", 20}, {"Arial", -7}, {"Arial", -60},
                                     {"Arial", -20, 30},  {"Liberation Serif", -20, 7}, {"Carlito", -60, 90},
                                     {"Arial", 0, 10}};  // lfHeight 0: a device cell, lfWidth ignored
  for (const Mapping& m : kMappings) {
    for (const FontCase& c : kScaled) {
      char name[96];
      if (c.width != 0) {
        std::snprintf(name, sizeof name, "font_map_%s_h%ld_w%ld_%s", m.name, static_cast<long>(c.height),
                      static_cast<long>(c.width), c.face);
      } else {
        std::snprintf(name, sizeof name, "font_map_%s_h%ld", m.name, static_cast<long>(c.height));
      }
      for (char* p = name; *p; ++p) {
        if (*p == '-' || *p == ' ') *p = *p == ' ' ? '_' : 'm';
      }
      AddFontScenario(out, name, c, m);
    }
  }
}

}  // namespace qel::conformance
