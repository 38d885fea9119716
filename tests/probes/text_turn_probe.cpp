// Prints where turned text puts its glyphs: for a grid of escapements, GM_ADVANCED world turns,
// faces, heights and qualities, each glyph of a run is found in the drawn run (the run of k + 1
// glyphs against the run of k, matched with that glyph drawn alone at the reference point), and
// the offsets of the aligned runs and the opaque cell are printed, one line per case, so the win32
// build under Wine and the linux build can be diffed line by line.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "qel_gdi_api.h"

namespace {

constexpr int kW = 320, kH = 320;
constexpr int kRefX = 160, kRefY = 160;

struct Case {
  const wchar_t* face;
  int height;
  int escapement;
  BYTE quality;
  double world_degrees;  // GM_ADVANCED turn; NaN: GM_COMPATIBLE
  double world_sx = 1, world_sy = 1;
  const wchar_t* text;
  int map_w = 1, map_v = 1;  // MM_ANISOTROPIC window / viewport extents (a negative window flips x, viewport y)
  int ref_offset = 0;        // logical reference point past the mapping's fixed point
};

struct Canvas {
  HDC dc = nullptr;
  uint8_t* bits = nullptr;
  size_t stride = 0;
  std::vector<uint8_t> Snapshot() const { return std::vector<uint8_t>(bits, bits + stride * kH); }
};

void Setup(const Canvas& c, const Case& k, UINT align, int bk_mode) {
  PatBlt(c.dc, 0, 0, kW, kH, WHITENESS);
  if (!std::isnan(k.world_degrees)) {
    SetGraphicsMode(c.dc, GM_ADVANCED);
    const double r = k.world_degrees * 3.14159265358979323846 / 180;
    // Turns about the reference point, counter-clockwise on the screen for positive angles.
    XFORM x{};
    x.eM11 = static_cast<FLOAT>(std::cos(r) * k.world_sx);
    x.eM12 = static_cast<FLOAT>(-std::sin(r) * k.world_sx);
    x.eM21 = static_cast<FLOAT>(std::sin(r) * k.world_sy);
    x.eM22 = static_cast<FLOAT>(std::cos(r) * k.world_sy);
    x.eDx = static_cast<FLOAT>(kRefX - (kRefX * x.eM11 + kRefY * x.eM21));
    x.eDy = static_cast<FLOAT>(kRefY - (kRefX * x.eM12 + kRefY * x.eM22));
    SetWorldTransform(c.dc, &x);
  }
  if (k.map_w != k.map_v) {
    // Scales about the reference point, so the run stays on the canvas.
    SetMapMode(c.dc, MM_ANISOTROPIC);
    SetWindowExtEx(c.dc, k.map_w, k.map_w < 0 ? -k.map_w : k.map_w, nullptr);  // negative flips x
    SetViewportExtEx(c.dc, k.map_v < 0 ? -k.map_v : k.map_v, k.map_v, nullptr);
    SetWindowOrgEx(c.dc, kRefX, kRefY, nullptr);
    SetViewportOrgEx(c.dc, kRefX, kRefY, nullptr);
  }
  SetTextAlign(c.dc, align);
  SetBkMode(c.dc, bk_mode);
  SetBkColor(c.dc, RGB(255, 0, 0));
  SetTextColor(c.dc, RGB(0, 0, 0));
}

void Reset(const Canvas& c) {
  SetMapMode(c.dc, MM_TEXT);
  SetWindowOrgEx(c.dc, 0, 0, nullptr);
  SetViewportOrgEx(c.dc, 0, 0, nullptr);
  SetGraphicsMode(c.dc, GM_ADVANCED);
  ModifyWorldTransform(c.dc, nullptr, MWT_IDENTITY);
  SetGraphicsMode(c.dc, GM_COMPATIBLE);
}

std::vector<uint8_t> Draw(const Canvas& c, const Case& k, HFONT font, const wchar_t* text, int n, UINT align,
                          int bk_mode = TRANSPARENT) {
  Setup(c, k, align, bk_mode);
  HGDIOBJ old = SelectObject(c.dc, font);
  std::vector<WCHAR> w(text, text + n);
  ExtTextOutW(c.dc, kRefX + k.ref_offset, kRefY + k.ref_offset, 0, nullptr, w.data(), static_cast<UINT>(n), nullptr);
  GdiFlush();
  SelectObject(c.dc, old);
  Reset(c);
  return c.Snapshot();
}

bool Ink(const std::vector<uint8_t>& img, size_t stride, int x, int y) {
  if (x < 0 || y < 0 || x >= kW || y >= kH) return false;
  const uint8_t* p = img.data() + static_cast<size_t>(y) * stride + 3 * static_cast<size_t>(x);
  return p[0] != 0xFF || p[1] != 0xFF || p[2] != 0xFF;
}

struct Box {
  int l = kW, t = kH, r = -1, b = -1;
  bool empty() const { return r < l; }
};

template <class F>
Box BoxOf(F&& pred) {
  Box b;
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x)
      if (pred(x, y)) b = {std::min(b.l, x), std::min(b.t, y), std::max(b.r, x), std::max(b.b, y)};
  return b;
}

// Mismatching pixels of after against before with glyph (drawn at the reference) moved by (tx, ty)
// on top: ink is compared, not levels.
int Mismatch(const std::vector<uint8_t>& before, const std::vector<uint8_t>& after, const std::vector<uint8_t>& glyph,
             size_t stride, int tx, int ty, const Box& area) {
  int bad = 0;
  for (int y = area.t; y <= area.b; ++y)
    for (int x = area.l; x <= area.r; ++x) {
      const bool want = Ink(before, stride, x, y) || Ink(glyph, stride, x - tx, y - ty);
      if (want != Ink(after, stride, x, y)) ++bad;
    }
  return bad;
}

void Run(const Canvas& c, const Case& k) {
  LOGFONTW lf{};
  lf.lfHeight = k.height;
  lf.lfEscapement = lf.lfOrientation = k.escapement;
  lf.lfQuality = k.quality;
  for (int i = 0; k.face[i] != 0 && i < 31; ++i) lf.lfFaceName[i] = k.face[i];
  HFONT font = CreateFontIndirectW(&lf);
  const int n = static_cast<int>(std::wcslen(k.text));
  char text[64] = {0};
  for (int i = 0; i < n && i < 63; ++i) text[i] = static_cast<char>(k.text[i]);
  char face[32] = {0};
  for (int i = 0; k.face[i] != 0 && i < 31; ++i) face[i] = static_cast<char>(k.face[i]);
  std::printf("%s h=%d esc=%d q=%d world=%g sx=%g sy=%g map=%d/%d+%d \"%s\" |", face, k.height, k.escapement,
              k.quality, std::isnan(k.world_degrees) ? -1.0 : k.world_degrees, k.world_sx, k.world_sy, k.map_v,
              k.map_w, k.ref_offset, text);
  // Pen position of each glyph: where the glyph drawn alone fits the new ink of the longer run.
  std::vector<uint8_t> before = Draw(c, k, font, k.text, 0, TA_BASELINE);
  for (int i = 0; i < n; ++i) {
    const std::vector<uint8_t> glyph = Draw(c, k, font, k.text + i, 1, TA_BASELINE);
    const std::vector<uint8_t> after = Draw(c, k, font, k.text, i + 1, TA_BASELINE);
    const Box added = BoxOf([&](int x, int y) { return Ink(after, c.stride, x, y) && !Ink(before, c.stride, x, y); });
    const Box alone = BoxOf([&](int x, int y) { return Ink(glyph, c.stride, x, y); });
    if (added.empty() || alone.empty()) {
      std::printf(" -");
      before = after;
      continue;
    }
    // Start from the boxes' corners and search nearby for the best fit.
    const int gx = added.l - alone.l, gy = added.t - alone.t;
    const Box area = BoxOf([&](int x, int y) { return Ink(after, c.stride, x, y) || Ink(before, c.stride, x, y); });
    int best = -1, bx = 0, by = 0;
    for (int dy = -3; dy <= 3; ++dy)
      for (int dx = -3; dx <= 3; ++dx) {
        const int m = Mismatch(before, after, glyph, c.stride, gx + dx, gy + dy, area);
        if (best < 0 || m < best) best = m, bx = gx + dx, by = gy + dy;
      }
    std::printf(" %d,%d", bx, by);
    if (best != 0) std::printf("(%d)", best);
    before = after;
  }
  // Whole-run offsets of the other alignments from TA_LEFT | TA_BASELINE, by the ink boxes.
  const std::vector<uint8_t> base = Draw(c, k, font, k.text, n, TA_BASELINE);
  const Box b0 = BoxOf([&](int x, int y) { return Ink(base, c.stride, x, y); });
  std::printf(" | ink %d,%d-%d,%d |", b0.l, b0.t, b0.r, b0.b);
  static const UINT kAlign[] = {TA_TOP, TA_BOTTOM, TA_RIGHT | TA_BASELINE, TA_CENTER | TA_BASELINE,
                                TA_RIGHT | TA_TOP, TA_CENTER | TA_BOTTOM};
  for (UINT a : kAlign) {
    const std::vector<uint8_t> img = Draw(c, k, font, k.text, n, a);
    const Box b = BoxOf([&](int x, int y) { return Ink(img, c.stride, x, y); });
    int same = 0;
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x)
        if (Ink(img, c.stride, x, y) != Ink(base, c.stride, x - (b.l - b0.l), y - (b.t - b0.t))) ++same;
    std::printf(" a%u:%d,%d", a, b.l - b0.l, b.t - b0.t);
    if (same != 0) std::printf("(%d)", same);
  }
  // The opaque cell: pure background pixels' box and count.
  const std::vector<uint8_t> opaque = Draw(c, k, font, k.text, n, TA_BASELINE, OPAQUE);
  int cell = 0;
  const Box cb = BoxOf([&](int x, int y) {
    const uint8_t* p = opaque.data() + static_cast<size_t>(y) * c.stride + 3 * static_cast<size_t>(x);
    const bool red = p[0] == 0 && p[1] == 0 && p[2] == 0xFF;
    cell += red ? 1 : 0;
    return red;
  });
  std::printf(" | cell %d,%d-%d,%d n=%d", cb.l, cb.t, cb.r, cb.b, cell);
  {
    Setup(c, k, TA_BASELINE, TRANSPARENT);
    HGDIOBJ old = SelectObject(c.dc, font);
    SIZE sz{};
    const std::vector<WCHAR> w(k.text, k.text + n);
    GetTextExtentPoint32W(c.dc, w.data(), n, &sz);
    TEXTMETRICW tm{};
    GetTextMetricsW(c.dc, &tm);
    std::printf(" | ext %ld,%ld tm %ld/%ld w", static_cast<long>(sz.cx), static_cast<long>(sz.cy),
                static_cast<long>(tm.tmAscent), static_cast<long>(tm.tmDescent));
    for (int i = 0; i < n; ++i) {
      INT cw = 0;
      GetCharWidth32W(c.dc, w[i], w[i], &cw);
      std::printf(" %d", cw);
    }
#ifdef _WIN32
    std::printf(" | inc");
    for (int i = 0; i < n; ++i) {
      GLYPHMETRICS gm{};
      const MAT2 id{{0, 1}, {0, 0}, {0, 0}, {0, 1}};
      GetGlyphOutlineW(c.dc, w[i], GGO_METRICS, &gm, 0, nullptr, &id);
      std::printf(" %d,%d@%ld,%ld", gm.gmCellIncX, gm.gmCellIncY, static_cast<long>(gm.gmptGlyphOrigin.x),
                  static_cast<long>(gm.gmptGlyphOrigin.y));
    }
#endif
    SelectObject(c.dc, old);
    Reset(c);
  }
  std::printf("\n");
  DeleteObject(font);
}

}  // namespace

int main(int argc, char** argv) {
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = kW;
  info.bmiHeader.biHeight = -kH;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 24;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  Canvas c;
  c.dc = CreateCompatibleDC(nullptr);
  HBITMAP bmp = CreateDIBSection(c.dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (c.dc == nullptr || bmp == nullptr || bits == nullptr) return 1;
  c.bits = static_cast<uint8_t*>(bits);
  c.stride = (kW * 3 + 3) & ~3u;
  HGDIOBJ old = SelectObject(c.dc, bmp);
  const bool quick = argc > 1 && std::strcmp(argv[1], "quick") == 0;
  static const wchar_t* const kFaces[] = {L"Arial", L"Times New Roman", L"Liberation Mono"};
  static const int kHeights[] = {-13, -16, -24, -33};
  static const int kEsc[] = {0, 150, 300, 450, 600, 900, 1350, 2250, 2700, 3150, 3300};
  static const BYTE kQuality[] = {NONANTIALIASED_QUALITY, DEFAULT_QUALITY};
  static const wchar_t* const kTexts[] = {L"Wg1|Ag", L"HHiiHmm."};
  const double none = std::nan("");
  if (argc > 1 && std::strcmp(argv[1], "upright90") == 0) {
    // Text running up the page at the small sizes of axis labels.
    for (int h : {-12, -13, -14})
      for (int e : {900, 2700})
        for (const auto& m : {std::pair{1, 1}, std::pair{10, -7}})
          Run(c, Case{L"Arial", h, e, PROOF_QUALITY, none, 1, 1, L"Valeur Coordonn", m.first, m.second, 0});
    SelectObject(c.dc, old);
    DeleteObject(bmp);
    DeleteDC(c.dc);
    return 0;
  }
  if (argc > 1 && std::strcmp(argv[1], "offsets") == 0) {
    // GM_ADVANCED turns whose reference point lands between device pixels.
    for (int h : {-12, -13, -16, -24})
      for (double wd : {30.0, -30.0, 45.0, 315.0})
        for (int off : {0, 1, 2, 3}) {
          Case k{L"Arial", h, 0, NONANTIALIASED_QUALITY, wd, 1, 1, kTexts[0]};
          k.ref_offset = off;
          Run(c, k);
        }
    SelectObject(c.dc, old);
    DeleteObject(bmp);
    DeleteDC(c.dc);
    return 0;
  }
  if (argc > 1 && std::strcmp(argv[1], "flips") == 0) {
    for (const auto& m : {std::pair{10, 7}, std::pair{-10, 7}, std::pair{10, -7}, std::pair{-10, -7}})
      for (int e : {0, 300, 450, 900, 1350, 3150})
        Run(c, Case{L"Arial", -24, e, NONANTIALIASED_QUALITY, none, 1, 1, kTexts[0], m.first, m.second, 0});
    SelectObject(c.dc, old);
    DeleteObject(bmp);
    DeleteDC(c.dc);
    return 0;
  }
  if (argc > 1 && std::strcmp(argv[1], "maps") == 0) {
    // Turned text over many page scales (viewport / window extents).
    static const int kMaps[][2] = {{2, 3}, {3, 2}, {7, 10}, {1, 2}, {2, 1}, {1, 3}, {3, 10}, {5, 4}, {4, 5}, {9, 20}, {-2, 3}, {-7, 10}, {7, -10}, {-7, -10}};
    for (int h : kHeights)
      for (const wchar_t* t : kTexts)
        for (const auto& m : kMaps)
          for (int e : {300, 450, 900, 1350, 3150})
            for (int off : {0, 1})
              Run(c, Case{L"Arial", h, e, NONANTIALIASED_QUALITY, none, 1, 1, t, m[1], m[0], off});
    SelectObject(c.dc, old);
    DeleteObject(bmp);
    DeleteDC(c.dc);
    return 0;
  }
  for (const wchar_t* face : kFaces)
    for (int h : kHeights)
      for (BYTE q : kQuality)
        for (const wchar_t* t : kTexts) {
          if (quick && (face != kFaces[0] || t != kTexts[0] || h != -24)) continue;
          for (int e : kEsc) Run(c, Case{face, h, e, q, none, 1, 1, t});
          for (double wd : {30.0, 45.0, 90.0, -30.0, 315.0}) Run(c, Case{face, h, 0, q, wd, 1, 1, t});
          Run(c, Case{face, h, 0, q, 0.0, 2, 2, t});
          Run(c, Case{face, h, 0, q, 0.0, 1, 2, t});
          Run(c, Case{face, h, 0, q, 30.0, 2, 1, t});
          Run(c, Case{face, h, 300, q, 30.0, 1, 1, t});
          // Playback-like scales under an escapement.
          for (const auto& m : {std::pair{3, 2}, std::pair{2, 3}, std::pair{10, 7}, std::pair{3, -4}})
            for (int e : {0, 300, 450, 900, 1350, 3150})
              for (int off : {0, 1}) Run(c, Case{face, h, e, q, none, 1, 1, t, m.first, m.second, off});
        }
  SelectObject(c.dc, old);
  DeleteObject(bmp);
  DeleteDC(c.dc);
  return 0;
}
