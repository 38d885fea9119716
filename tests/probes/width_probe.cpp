// Prints the widths the platform gives a font asked with a width (lfWidth) or drawn through a
// stretching mapping: for each face, height, width and mapping one tab-separated line with the cell
// widths and, for every printable ASCII character, GetCharWidth32W and GetCharABCWidthsW. Both
// targets build it, so the lines of a Wine run and of our gdi can be diffed.
//   width_probe [abc|raster] [MAPPING]   (one mapping a process gives lines that do not depend on
//                                         what was realised before them)
// Works on a memory DC only; every object it makes is deleted before it moves on.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "qel_gdi_api.h"

namespace {

struct Mapping {
  const char* name;
  int window_x = 1, window_y = 1, viewport_x = 1, viewport_y = 1;  // MM_ANISOTROPIC when not all 1
  bool advanced = false;
  XFORM world{1, 0, 0, 1, 0, 0};
};

const Mapping kMappings[] = {
    {"identity"},
    {"page_wide", 10, 10, 20, 10},
    {"page_tall", 10, 10, 10, 20},
    {"page_third", 1000, 1000, 333, 333},
    {"page_2540", 2540, 2540, 96, 96},
    {"world_wide", 1, 1, 1, 1, true, {2, 0, 0, 1, 0, 0}},
    {"world_x3", 1, 1, 1, 1, true, {3, 0, 0, 3, 0, 0}},
    {"world_mirror_y", 1, 1, 1, 1, true, {1, 0, 0, -1, 0, 0}},
    {"world_tall", 1, 1, 1, 1, true, {1, 0, 0, 2, 0, 0}},
    {"world_45", 1, 1, 1, 1, true, {0.70710677f, 0.70710677f, -0.70710677f, 0.70710677f, 0, 0}},
    {"world_shear", 1, 1, 1, 1, true, {1, 0, 0.5f, 1, 0, 0}},
    {"world_wide_page_third", 1000, 1000, 333, 333, true, {2, 0, 0, 1, 0, 0}},
    {"world_2_3", 1, 1, 1, 1, true, {2, 0, 0, 3, 0, 0}},
    {"world_3_2", 1, 1, 1, 1, true, {3, 0, 0, 2, 0, 0}},
    {"world_half_x", 1, 1, 1, 1, true, {0.5f, 0, 0, 1, 0, 0}},
    {"world_90_wide", 1, 1, 1, 1, true, {0, 2, -1, 0, 0, 0}},
    {"world_30_x2", 1, 1, 1, 1, true, {1.7320508f, 1, -0.5f, 0.8660254f, 0, 0}},
};

void Select(HDC dc, const Mapping& m) {
  if (m.advanced) {
    SetGraphicsMode(dc, GM_ADVANCED);
    SetWorldTransform(dc, &m.world);
  }
  if (m.window_x != 1 || m.window_y != 1 || m.viewport_x != 1 || m.viewport_y != 1) {
    SetMapMode(dc, MM_ANISOTROPIC);
    SetWindowExtEx(dc, m.window_x, m.window_y, nullptr);
    SetViewportExtEx(dc, m.viewport_x, m.viewport_y, nullptr);
  }
}

void Reset(HDC dc) {
  SetMapMode(dc, MM_TEXT);
  XFORM one{1, 0, 0, 1, 0, 0};
  SetGraphicsMode(dc, GM_ADVANCED);
  SetWorldTransform(dc, &one);
  SetGraphicsMode(dc, GM_COMPATIBLE);
}

void PrintFont(HDC dc, const char* face, LONG height, LONG width, const Mapping& m) {
  Select(dc, m);
  LOGFONTW lf{};
  lf.lfHeight = height;
  lf.lfWidth = width;
  lf.lfWeight = FW_NORMAL;
  lf.lfCharSet = DEFAULT_CHARSET;
  for (size_t i = 0; face[i] != 0 && i + 1 < LF_FACESIZE; ++i) lf.lfFaceName[i] = static_cast<WCHAR>(face[i]);
  HFONT font = CreateFontIndirectW(&lf);
  if (font == nullptr) {
    Reset(dc);
    return;
  }
  HGDIOBJ old = SelectObject(dc, font);
  TEXTMETRICW tm{};
  GetTextMetricsW(dc, &tm);
  std::printf("%s\t%ld\t%ld\t%s\tave=%ld max=%ld\t", face, static_cast<long>(height), static_cast<long>(width), m.name,
              static_cast<long>(tm.tmAveCharWidth), static_cast<long>(tm.tmMaxCharWidth));
  WCHAR text[95];
  for (int i = 0; i < 95; ++i) text[i] = static_cast<WCHAR>(32 + i);
  for (int i = 0; i < 95; ++i) {
    INT w = 0;
    ABC abc{};
    GetCharWidth32W(dc, text[i], text[i], &w);
    GetCharABCWidthsW(dc, text[i], text[i], &abc);
    std::printf("%s%c:%d/%d/%u/%d", i ? " " : "", static_cast<char>(32 + i), w, abc.abcA, abc.abcB, abc.abcC);
  }
  SIZE run{};
  GetTextExtentPoint32W(dc, text, 95, &run);
  std::printf("\trun=%ld\n", static_cast<long>(run.cx));
  SelectObject(dc, old);
  DeleteObject(font);
  Reset(dc);
}

// One mapping a run when the command line names one: the platform keeps realisations by LOGFONT
// and not by every part of the transform, so a font asked again under another mapping in the same
// process can come back as the first mapping realised it.
const char* g_mapping = nullptr;

bool Wanted(const Mapping& m) { return !g_mapping || std::strcmp(m.name, g_mapping) == 0; }

void Outline(HDC dc) {
  const char* const faces[] = {"Arial", "Times New Roman", "Liberation Serif", "Carlito", "Tahoma", "Courier New"};
  const LONG heights[] = {-9, -12, -16, -20, -28, -33, -60, 20, 0};
  const LONG widths[] = {0, 3, 5, 7, 10, 13, 20, 24, 30, 90};
  for (const char* face : faces) {
    for (LONG h : heights) {
      for (LONG w : widths) {
        for (const Mapping& m : kMappings) {
          if (Wanted(m)) PrintFont(dc, face, h, w, m);
        }
      }
    }
  }
}

void Raster(HDC dc) {
  const char* const faces[] = {"MS Sans Serif", "System", "Courier", "Small Fonts"};
  const LONG heights[] = {-8, -13, 16, -24, 0};
  const LONG widths[] = {0, 3, 5, 7, 10, 13};
  for (const char* face : faces) {
    for (LONG h : heights) {
      for (LONG w : widths) {
        for (const Mapping& m : kMappings) {
          if (Wanted(m)) PrintFont(dc, face, h, w, m);
        }
      }
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  const char* what = argc > 1 ? argv[1] : "abc";
  if (argc > 2) g_mapping = argv[2];
  HDC dc = CreateCompatibleDC(nullptr);
  if (dc == nullptr) {
    std::fprintf(stderr, "width_probe: no memory DC\n");
    return 1;
  }
  int rc = 0;
  if (std::strcmp(what, "abc") == 0) {
    Outline(dc);
  } else if (std::strcmp(what, "raster") == 0) {
    Raster(dc);
  } else {
    std::fprintf(stderr, "usage: width_probe [abc|raster] [MAPPING]\n");
    rc = 2;
  }
  DeleteDC(dc);
  return rc;
}
