// Prints the pixels text leaves on a DIB, with the metrics the font reports, so two runs (Wine with
// the pinned fonts, our gdi) can be diffed case by case:
//   glyph_probe weights   faces over weights and sizes: which file draws a weight, when it is
//                         emboldened and by how much, how the advances and metrics grow
//   glyph_probe quality   every lfQuality over depths: grey, aliased or subpixel, and the levels
//   glyph_probe small     Tahoma, Arial and Times New Roman at small sizes, qualities and weights:
//                         embedded bitmaps, gasp ranges and the hinting at those sizes
//   glyph_probe cell      glyphs reaching past the ascent or descent
//   glyph_probe scaled    heights under page scales and world transforms: gasp and strikes
//   glyph_probe axes      Tahoma under a grid of x and y world scales: the size it smooths at
//   glyph_probe large [EM..] single grey glyphs of Arial, Times New Roman and Symbol at large ems, on
//                         a canvas of their own size: how the coverage of big outlines is taken
// Each case is one line (label, metrics, widths, a hash of the pixels) followed by the pixels as
// rows of hex ink levels (255 minus the green channel of black text on white; three values a
// pixel where the channels differ). A DIB of its own per case; everything made is deleted.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "qel_gdi_api.h"

namespace {

struct Case {
  const char16_t* face;
  LONG height;
  LONG weight;
  BYTE quality;
  WORD bits;  // 32, 24, 16 (565) or 8 (grey palette)
  BYTE italic;
  const char* text;
  LONG escapement = 0;  // drawn about the canvas centre when set
  int window = 1, viewport = 1;  // logical to device scale, both axes alike
  bool world = false;            // the scale as a GM_ADVANCED world transform, not a page
  float world_x = 0, world_y = 0;  // when set, a GM_ADVANCED scale of each axis of its own
};

void CopyFace(const char16_t* face, WCHAR* out) {
  size_t i = 0;
  for (; face[i] != 0 && i + 1 < LF_FACESIZE; ++i) out[i] = static_cast<WCHAR>(face[i]);
  out[i] = 0;
}

std::string Narrow(const char16_t* s) {
  std::string out;
  for (; *s; ++s) out += *s < 0x80 ? static_cast<char>(*s) : '?';
  return out;
}

struct Dib {
  HBITMAP bitmap = nullptr;
  void* bits = nullptr;
  int stride = 0;
};

Dib MakeDib(HDC dc, int width, int height, WORD bit_count) {
  struct {
    BITMAPINFOHEADER header;
    DWORD colors[256];
  } info{};
  info.header.biSize = sizeof(BITMAPINFOHEADER);
  info.header.biWidth = width;
  info.header.biHeight = -height;
  info.header.biPlanes = 1;
  info.header.biBitCount = bit_count;
  info.header.biCompression = BI_RGB;
  if (bit_count == 16) {
    info.header.biCompression = BI_BITFIELDS;
    info.colors[0] = 0xF800, info.colors[1] = 0x07E0, info.colors[2] = 0x001F;
  } else if (bit_count == 8) {
    for (DWORD i = 0; i < 256; ++i) info.colors[i] = i * 0x010101u;
    info.header.biClrUsed = 256;
  }
  Dib dib;
  dib.bitmap = CreateDIBSection(dc, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS, &dib.bits, nullptr, 0);
  dib.stride = ((width * bit_count + 31) / 32) * 4;
  return dib;
}

void Pixel(const Dib& dib, WORD bits, int x, int y, int* r, int* g, int* b) {
  const auto* row = static_cast<const uint8_t*>(dib.bits) + static_cast<ptrdiff_t>(y) * dib.stride;
  if (bits == 32 || bits == 24) {
    const uint8_t* p = row + x * (bits / 8);
    *b = p[0], *g = p[1], *r = p[2];
  } else if (bits == 16) {
    const unsigned v = row[x * 2] | (row[x * 2 + 1] << 8);
    *r = ((v >> 11) & 31) * 255 / 31, *g = ((v >> 5) & 63) * 255 / 63, *b = (v & 31) * 255 / 31;
  } else {
    *r = *g = *b = row[x];
  }
}

void RunCase(HDC dc, const Case& c) {
  LOGFONTW lf{};
  lf.lfHeight = c.height;
  lf.lfWeight = c.weight;
  lf.lfItalic = c.italic;
  lf.lfQuality = c.quality;
  lf.lfEscapement = lf.lfOrientation = c.escapement;
  lf.lfCharSet = DEFAULT_CHARSET;
  CopyFace(c.face, lf.lfFaceName);
  char label[160];
  std::snprintf(label, sizeof label, "%s h%ld w%ld q%d b%d%s e%ld s%d/%d%s x%g/%g \"%s\"", Narrow(c.face).c_str(),
                static_cast<long>(c.height), static_cast<long>(c.weight), c.quality, c.bits,
                c.italic ? " italic" : "", static_cast<long>(c.escapement), c.viewport, c.window,
                c.world ? "w" : "", c.world_x, c.world_y, c.text);
  HFONT font = CreateFontIndirectW(&lf);
  if (font == nullptr) {
    std::printf("%s\tno font\n", label);
    return;
  }
  std::vector<WCHAR> text;
  for (const char* p = c.text; *p;) {  // UTF-8 of the BMP: our own literals only
    const auto lead = static_cast<unsigned char>(*p);
    const int length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : 3;
    unsigned code = length == 1 ? lead : length == 2 ? lead & 0x1Fu : lead & 0x0Fu;
    for (int k = 1; k < length && p[k]; ++k) code = (code << 6) | (static_cast<unsigned char>(p[k]) & 0x3Fu);
    for (int k = 0; k < length && *p; ++k) ++p;
    text.push_back(static_cast<WCHAR>(code));
  }
  const int count = static_cast<int>(text.size());
  HGDIOBJ old_font = SelectObject(dc, font);
  const bool scaled = c.window != c.viewport || c.world_x != 0;
  if (c.world_x != 0) {
    SetGraphicsMode(dc, GM_ADVANCED);
    const XFORM xf{c.world_x, 0, 0, c.world_y, 0, 0};
    SetWorldTransform(dc, &xf);
  } else if (scaled && c.world) {
    SetGraphicsMode(dc, GM_ADVANCED);
    const float f = static_cast<float>(c.viewport) / static_cast<float>(c.window);
    const XFORM xf{f, 0, 0, f, 0, 0};
    SetWorldTransform(dc, &xf);
  } else if (scaled) {
    SetMapMode(dc, MM_ANISOTROPIC);
    SetWindowExtEx(dc, c.window, c.window, nullptr);
    SetViewportExtEx(dc, c.viewport, c.viewport, nullptr);
  }
  const double factor = c.world_x != 0 ? std::max(c.world_x, c.world_y) : static_cast<double>(c.viewport) / c.window;
  auto to_device = [&](LONG v) { return static_cast<int>(v * factor + 0.5); };
  auto to_logical = [&](int v) { return static_cast<int>(v / factor + 0.5); };
  TEXTMETRICW tm{};
  GetTextMetricsW(dc, &tm);
  SIZE extent{};
  GetTextExtentPoint32W(dc, text.data(), count, &extent);
  std::string widths;
  for (WCHAR ch : text) {
    INT w = 0;
    GetCharWidth32W(dc, ch, ch, &w);
    ABC abc{};
    GetCharABCWidthsW(dc, ch, ch, &abc);
    widths += std::to_string(w) + "(" + std::to_string(abc.abcA) + "/" + std::to_string(abc.abcB) + "/" +
              std::to_string(abc.abcC) + ") ";
  }
  WCHAR face_w[LF_FACESIZE] = {};
  GetTextFaceW(dc, LF_FACESIZE, face_w);
  std::string face_name;
  for (int i = 0; i < LF_FACESIZE && face_w[i]; ++i) face_name += face_w[i] < 0x80 ? static_cast<char>(face_w[i]) : '?';

  const int margin = to_device(tm.tmHeight) / 2 + 2;
  int width = to_device(extent.cx) + 2 * margin;
  int height = to_device(tm.tmHeight) + 4;
  if (c.escapement != 0) width = height = 2 * (to_device(extent.cx) + margin);
  if (c.world_x != 0) {  // a canvas of its own size, whatever the measured extent
    width = static_cast<int>(4 * std::labs(c.height) * factor) + 8;
    height = static_cast<int>(1.6 * std::labs(c.height) * factor) + 8;
  }
  if (width > 480) width = 480;
  if (height > 160) height = 160;
  if (width < 1) width = 1;
  if (height < 1) height = 1;
  Dib dib = MakeDib(dc, width, height, c.bits);
  if (dib.bitmap == nullptr || dib.bits == nullptr) {
    std::printf("%s\tno DIB\n", label);
    SelectObject(dc, old_font);
    DeleteObject(font);
    return;
  }
  HGDIOBJ old_bitmap = SelectObject(dc, dib.bitmap);
  PatBlt(dc, 0, 0, to_logical(width) + 1, to_logical(height) + 1, WHITENESS);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, RGB(0, 0, 0));
  SetTextAlign(dc, TA_TOP | TA_LEFT);
  if (c.escapement != 0) {
    ExtTextOutW(dc, to_logical(width / 2), to_logical(height / 2), 0, nullptr, text.data(), count, nullptr);
  } else {
    ExtTextOutW(dc, to_logical(margin), to_logical(2), 0, nullptr, text.data(), count, nullptr);
  }
  GdiFlush();
  if (scaled) {
    const XFORM one{1, 0, 0, 1, 0, 0};
    SetWorldTransform(dc, &one);
    SetGraphicsMode(dc, GM_COMPATIBLE);
    SetMapMode(dc, MM_TEXT);
  }

  uint32_t hash = 2166136261u;
  bool colour = false;
  int ink_left = width, ink_right = -1;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      int r, g, b;
      Pixel(dib, c.bits, x, y, &r, &g, &b);
      for (int v : {r, g, b}) hash = (hash ^ static_cast<uint32_t>(v)) * 16777619u;
      if (r != g || b != g) colour = true;
      if (r != 255 || g != 255 || b != 255) {
        if (x < ink_left) ink_left = x;
        if (x > ink_right) ink_right = x;
      }
    }
  }
  std::printf("%s\t-> %s wt=%ld h=%ld a=%ld ave=%ld max=%ld ov=%ld ext=%ld\t%s\tink=%d..%d hash=%08x%s\n", label,
              face_name.c_str(), static_cast<long>(tm.tmWeight), static_cast<long>(tm.tmHeight),
              static_cast<long>(tm.tmAscent), static_cast<long>(tm.tmAveCharWidth),
              static_cast<long>(tm.tmMaxCharWidth), static_cast<long>(tm.tmOverhang), static_cast<long>(extent.cx),
              widths.c_str(), ink_left - margin, ink_right - margin, hash, colour ? " colour" : "");
  for (int y = 0; y < height && ink_right >= 0; ++y) {
    char number[16];
    std::snprintf(number, sizeof number, "  %3d/%d ", y, height);
    std::string row = number;
    bool any = false;
    for (int x = ink_left; x <= ink_right; ++x) {
      int r, g, b;
      Pixel(dib, c.bits, x, y, &r, &g, &b);
      char cell[12];
      if (colour) {
        std::snprintf(cell, sizeof cell, "%02x%02x%02x ", 255 - r, 255 - g, 255 - b);
      } else if (g == 255) {
        std::snprintf(cell, sizeof cell, "..");
      } else {
        std::snprintf(cell, sizeof cell, "%02x", 255 - g);
      }
      if (g != 255 || r != 255 || b != 255) any = true;
      row += cell;
    }
    if (any) std::printf("%s\n", row.c_str());
  }
  SelectObject(dc, old_bitmap);
  DeleteObject(dib.bitmap);
  SelectObject(dc, old_font);
  DeleteObject(font);
}

void Weights(HDC dc) {
  const char16_t* const faces[] = {u"Arial", u"Times New Roman", u"Courier New", u"Calibri", u"Tahoma",
                                   u"Symbol", u"Segoe UI", u"MS UI Gothic", u"DejaVu Sans", u"Marlett",
                                   u"Wingdings"};
  for (const char16_t* face : faces) {
    for (LONG weight : {100L, 400L, 500L, 550L, 551L, 600L, 700L, 800L, 900L}) {
      RunCase(dc, {face, -16, weight, NONANTIALIASED_QUALITY, 32, 0, "AgW1"});
    }
    for (LONG height : {-8L, -10L, -11L, -12L, -13L, -15L, -20L, -24L, -28L, -36L, -48L, -60L, -72L, -96L, -120L, 30L}) {
      RunCase(dc, {face, height, 400, NONANTIALIASED_QUALITY, 32, 0, "AgW1"});
      RunCase(dc, {face, height, 700, NONANTIALIASED_QUALITY, 32, 0, "AgW1"});
      RunCase(dc, {face, height, 700, ANTIALIASED_QUALITY, 32, 0, "AgW1"});
    }
    RunCase(dc, {face, -20, 700, ANTIALIASED_QUALITY, 32, 1, "AgW1"});
  }
}

void Quality(HDC dc) {
  for (const char16_t* face : {u"Arial", u"Times New Roman", u"Tahoma"}) {
    for (LONG height : {-11L, -13L, -16L, -20L, -28L}) {
      for (BYTE quality = 0; quality <= 6; ++quality) {
        for (WORD bits : {WORD{32}, WORD{24}, WORD{16}, WORD{8}}) {
          RunCase(dc, {face, height, 400, quality, bits, 0, "Wg&e"});
        }
      }
      RunCase(dc, {face, height, 700, CLEARTYPE_QUALITY, 32, 0, "Wg&e"});
    }
  }
}

void Small(HDC dc) {
  for (const char16_t* face : {u"Tahoma", u"Arial", u"Times New Roman", u"MS Shell Dlg"}) {
    for (LONG height : {-6L, -7L, -8L, -9L, -10L, -11L, -12L, -13L, -14L, -15L, -16L, -17L, -18L, -20L,
                        8L, 10L, 11L, 12L, 13L, 14L, 16L, 18L, 19L, 20L}) {
      for (BYTE quality : {BYTE{0}, BYTE{3}, BYTE{4}, BYTE{5}}) {
        RunCase(dc, {face, height, 400, quality, 32, 0, "Quick Wg1|"});
      }
      RunCase(dc, {face, height, 700, 0, 32, 0, "Quick Wg1|"});
    }
  }
}

// Glyphs reaching past the cell (cedillas, ogoneks, accented ascenders, bars): whether the
// platform cuts what falls outside the ascent and descent.
void Cell(HDC dc) {
  for (const char16_t* face : {u"Arial", u"Times New Roman", u"Tahoma", u"Courier New", u"Symbol"}) {
    for (LONG height : {-6L, -9L, -13L, -20L, -27L, -40L, 30L}) {
      for (BYTE quality : {BYTE{3}, BYTE{4}}) {
        RunCase(dc, {face, height, 400, quality, 32, 0, "Ç|ĥ"});
        RunCase(dc, {face, height, 400, quality, 32, 0, "çĺ¸Ą"});
      }
      RunCase(dc, {face, height, 700, 4, 32, 0, "Ç|ĥ"});
      RunCase(dc, {face, height, 400, 4, 32, 1, "Ç|ĥ"});
      for (LONG escapement : {900L, 1800L, 300L}) RunCase(dc, {face, height, 400, 3, 32, 0, "Ç|ĥ", escapement});
    }
  }
}

// Heights scaled by a page or a world transform: which size the smoothing (gasp) and the bitmap
// strikes go by, the logical or the device one.
void Scaled(HDC dc) {
  struct Scale {
    int window, viewport;
  };
  for (const char16_t* face : {u"Tahoma", u"Arial", u"Times New Roman"}) {
    for (LONG height : {-27L, -24L, -40L, -12L, -9L, 30L}) {
      for (const Scale& sc : {Scale{3, 1}, Scale{2, 1}, Scale{5, 2}, Scale{4, 3}, Scale{1, 2}, Scale{3, 4}}) {
        for (bool world : {false, true}) {
          RunCase(dc, {face, height, 400, DEFAULT_QUALITY, 32, 0, "Quick Wg1|", 0, sc.window, sc.viewport, world});
        }
        RunCase(dc, {face, height, 700, ANTIALIASED_QUALITY, 32, 0, "Quick Wg1|", 0, sc.window, sc.viewport, false});
      }
      struct Axes {
        float x, y;
      };
      for (const Axes& a : {Axes{0.3375f, 0.3389f}, Axes{0.34f, 0.33f}, Axes{1.0f, 0.98f}, Axes{1.02f, 1.0f},
                            Axes{1.5f, 1.0f}, Axes{1.0f, 1.5f}}) {
        RunCase(dc, {face, height, 400, DEFAULT_QUALITY, 32, 0, "Quick Wg1|", 0, 1, 1, false, a.x, a.y});
      }
    }
  }
}

// Tahoma -20 (grey above 16 pixels per em, aliased from 9 to 16) under a grid of axis scales: which
// size a stretched transform smooths at.
void Axes(HDC dc) {
  const float scales[] = {0.3f, 0.5f, 0.7f, 0.8f, 0.85f, 0.9f, 1.0f, 1.2f, 1.5f, 2.0f};
  for (float x : scales) {
    for (float y : scales) RunCase(dc, {u"Tahoma", -20, 400, DEFAULT_QUALITY, 32, 0, "Wg", 0, 1, 1, false, x, y});
  }
  // Nearly even stretches, as a frame played into a rectangle of another aspect gives.
  struct Pair {
    float x, y;
  };
  const Pair pairs[] = {{1.3001f, 1.3016f}, {1.3016f, 1.3001f}, {1.3f, 1.31f}, {1.3f, 1.35f}, {1.3f, 1.4f},
                        {0.3375f, 0.3389f}, {0.3389f, 0.3375f}, {0.75f, 0.76f}, {0.75f, 0.8f}, {1.5f, 1.51f},
                        {2.0f, 2.01f}, {1.0f, 1.01f}, {1.01f, 1.0f}};
  for (const Pair& p : pairs) {
    for (const char16_t* face : {u"Liberation Mono", u"Arial", u"Tahoma"}) {
      for (LONG height : {-12L, -27L}) {
        RunCase(dc, {face, height, 400, DEFAULT_QUALITY, 32, 0, "Wg|A", 0, 1, 1, false, p.x, p.y});
      }
    }
  }
}


// One glyph at a large em, on a 24 bpp canvas sized to it: a label line, then each inked row as
// "y x0 hex..." (255 minus green of black text on white), so two runs diff pixel by pixel.
void RunLarge(HDC dc, const char16_t* face, LONG em, BYTE quality, WCHAR ch) {
  LOGFONTW lf{};
  lf.lfHeight = -em;
  lf.lfWeight = FW_NORMAL;
  lf.lfQuality = quality;
  lf.lfCharSet = DEFAULT_CHARSET;
  CopyFace(face, lf.lfFaceName);
  HFONT font = CreateFontIndirectW(&lf);
  if (font == nullptr) return;
  HGDIOBJ old_font = SelectObject(dc, font);
  const int size = static_cast<int>(em * 3 / 2) + 16;
  Dib dib = MakeDib(dc, size, size, 24);
  if (dib.bitmap != nullptr && dib.bits != nullptr) {
    HGDIOBJ old_bitmap = SelectObject(dc, dib.bitmap);
    PatBlt(dc, 0, 0, size, size, WHITENESS);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, RGB(0, 0, 0));
    SetTextAlign(dc, TA_BASELINE | TA_LEFT);
    ExtTextOutW(dc, em / 4 + 4, em * 11 / 10 + 4, 0, nullptr, &ch, 1, nullptr);
    GdiFlush();
    std::printf("LARGE %s em%ld q%d ch%u size%d\n", Narrow(face).c_str(), static_cast<long>(em), quality,
                static_cast<unsigned>(ch), size);
    std::string row;
    for (int y = 0; y < size; ++y) {
      int x0 = -1, x1 = -1;
      for (int x = 0; x < size; ++x) {
        int r, g, b;
        Pixel(dib, 24, x, y, &r, &g, &b);
        if (g != 255) {
          if (x0 < 0) x0 = x;
          x1 = x;
        }
      }
      if (x0 < 0) continue;
      row.assign(std::to_string(y) + " " + std::to_string(x0) + " ");
      for (int x = x0; x <= x1; ++x) {
        int r, g, b;
        Pixel(dib, 24, x, y, &r, &g, &b);
        char cell[4];
        std::snprintf(cell, sizeof cell, "%02x", 255 - g);
        row += cell;
      }
      std::printf("%s\n", row.c_str());
    }
    SelectObject(dc, old_bitmap);
    DeleteObject(dib.bitmap);
  }
  SelectObject(dc, old_font);
  DeleteObject(font);
}

void Large(HDC dc, int argc, char** argv) {
  std::vector<LONG> ems;
  for (int i = 2; i < argc; ++i) ems.push_back(std::atol(argv[i]));
  if (ems.empty()) ems = {20, 40, 60, 100, 150, 200, 300, 500};
  for (LONG em : ems) {
    for (const char16_t* face : {u"Arial", u"Times New Roman", u"Symbol"}) {
      for (const char16_t* p = u"aWg&O8"; *p; ++p) RunLarge(dc, face, em, DEFAULT_QUALITY, static_cast<WCHAR>(*p));
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  const char* what = argc > 1 ? argv[1] : "weights";
  HDC dc = CreateCompatibleDC(nullptr);
  if (dc == nullptr) {
    std::fprintf(stderr, "glyph_probe: no memory DC\n");
    return 1;
  }
  int rc = 0;
  if (std::strcmp(what, "weights") == 0) {
    Weights(dc);
  } else if (std::strcmp(what, "quality") == 0) {
    Quality(dc);
  } else if (std::strcmp(what, "small") == 0) {
    Small(dc);
  } else if (std::strcmp(what, "cell") == 0) {
    Cell(dc);
  } else if (std::strcmp(what, "scaled") == 0) {
    Scaled(dc);
  } else if (std::strcmp(what, "axes") == 0) {
    Axes(dc);
  } else if (std::strcmp(what, "large") == 0) {
    Large(dc, argc, argv);
  } else {
    std::fprintf(stderr, "usage: glyph_probe [weights|quality|small|cell|scaled|axes|large [EM..]]\n");
    rc = 2;
  }
  DeleteDC(dc);
  return rc;
}
