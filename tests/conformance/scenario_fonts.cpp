// Font mapping and metrics scenarios: which face a LOGFONT gets and what GetTextMetricsW,
// GetTextExtentExPointW, GetCharWidth32W and GetCharABCWidthsW report for it, under page scales
// and world transforms. Only logged values are compared; nothing is drawn.
#include <cstdio>
#include <string>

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

}  // namespace

void AddFontScenarios(std::vector<Scenario>& out) {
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
      {"world_45", 1, 1, 0, 0, true, {0.70710677f, 0.70710677f, -0.70710677f, 0.70710677f, 0, 0}},
      {"world_90", 1, 1, 0, 0, true, {0, 1, -1, 0, 0, 0}},
      {"world_mirror_y", 1, 1, 0, 0, true, {1, 0, 0, -1, 0, 0}},
      {"world_shear", 1, 1, 0, 0, true, {1, 0, 0.5f, 1, 0, 0}},
      {"world_x10000", 1, 1, 0, 0, true, {10000, 0, 0, 10000, 0, 0}},
  };
  static const FontCase kScaled[] = {{"Arial", -20}, {"Arial", 20}, {"Arial", -7}, {"Arial", -60}};
  for (const Mapping& m : kMappings) {
    for (const FontCase& c : kScaled) {
      char name[96];
      std::snprintf(name, sizeof name, "font_map_%s_h%ld", m.name, static_cast<long>(c.height));
      for (char* p = name; *p; ++p) {
        if (*p == '-') *p = 'm';
      }
      AddFontScenario(out, name, c, m);
    }
  }
}

}  // namespace qel::conformance
