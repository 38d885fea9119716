// Prints where played EMF text in OPAQUE mode puts its background cell and its glyphs: for a grid of
// faces, heights, playback scales and vertical alignments one EXTTEXTOUTW is played into a DIB
// section, drawn once transparent (the glyphs' ink rows) and once opaque (the cell's rows), one line
// per case, so the win32 build under Wine and the linux build can be diffed line by line. The win32
// build also prints the text metrics and world transform the player had when the text record ran.
#include <cstdint>
#include <cstdio>
#include <vector>

#include "qel_gdi_api.h"
#include "tests/support/emf_writer.h"

namespace {
namespace test = qel::test;

constexpr int kCanvasW = 400, kCanvasH = 200;
constexpr COLORREF kBack = RGB(255, 0, 0);

struct Case {
  const char* face;
  int height, weight;
  int permille;
  uint32_t align;
  int ref_y;
  bool flip = false;  // y axis flipped by the record's own mapping
};

#ifdef _WIN32
XFORM g_seen{};
TEXTMETRICW g_tm{};
int CALLBACK Spy(HDC hdc, HANDLETABLE* table, const ENHMETARECORD* record, int handles, LPARAM) {
  if (record->iType == EMR_EXTTEXTOUTW) {
    GetWorldTransform(hdc, &g_seen);
    GetTextMetricsW(hdc, &g_tm);
  }
  return PlayEnhMetaFileRecord(hdc, table, record, static_cast<UINT>(handles));
}
#endif

test::Bytes Build(const Case& c, int bk_mode) {
  const RECTL frame{13, 6, 13 + 60 * 27100 / 1024, 6 + 40 * 20300 / 768};
  test::EmfWriter e(frame, RECTL{0, 0, 0, 0});
  test::EmfWriter::Font font;
  font.height = c.height;
  font.weight = c.weight;
  font.face = c.face;
  font.quality = NONANTIALIASED_QUALITY;
  if (c.flip) e.SetMapMode(MM_ANISOTROPIC).SetWindowExt(1, -1).SetViewportExt(1, 1).SetWindowOrg(0, 40);
  e.SetTextColor(RGB(0, 0, 0)).SetBkColor(kBack).SetBkMode(static_cast<uint32_t>(bk_mode));
  e.ExtCreateFontIndirectW(1, font).Select(1).SetTextAlign(c.align);
  e.ExtTextOutW(2, c.flip ? 40 - c.ref_y : c.ref_y, 0, RECTL{0, 0, -1, -1}, "Wg|", {});
  e.SelectStock(SYSTEM_FONT);
  e.Delete(1);
  return e.Finish();
}

struct Rows {
  int top = -1, bottom = -1;
};

template <class F>
Rows RowsOf(const uint8_t* bits, F&& pred) {
  const size_t stride = (kCanvasW * 3 + 3) & ~3u;
  Rows r;
  for (int y = 0; y < kCanvasH; ++y)
    for (int x = 0; x < kCanvasW; ++x)
      if (pred(bits + y * stride + 3 * x)) {
        if (r.top < 0) r.top = y;
        r.bottom = y;
      }
  return r;
}

void Play(HDC dc, const Case& c, int bk_mode) {
  const test::Bytes bytes = Build(c, bk_mode);
  PatBlt(dc, 0, 0, kCanvasW, kCanvasH, WHITENESS);
  HENHMETAFILE emf = SetEnhMetaFileBits(static_cast<UINT>(bytes.size()), bytes.data());
  const int w = (60 * c.permille + 500) / 1000, h = (40 * c.permille + 500) / 1000;
  const RECT rect{1, 1, 1 + w, 1 + h};
#ifdef _WIN32
  EnumEnhMetaFile(dc, emf, Spy, nullptr, &rect);
#else
  PlayEnhMetaFile(dc, emf, &rect);
#endif
  DeleteEnhMetaFile(emf);
  GdiFlush();
}

void Run(HDC dc, const uint8_t* bits, const Case& c) {
  Play(dc, c, TRANSPARENT);
  const Rows ink = RowsOf(bits, [](const uint8_t* p) { return p[0] != 0xFF || p[1] != 0xFF || p[2] != 0xFF; });
  Play(dc, c, OPAQUE);
  const Rows cell = RowsOf(bits, [](const uint8_t* p) { return p[0] == 0 && p[1] == 0 && p[2] == 0xFF; });
  std::printf("%s%s h=%d w=%d s=%d a=%u y=%d | ink %d-%d | cell %d-%d", c.face, c.flip ? "/flip" : "", c.height, c.weight, c.permille,
              c.align, c.ref_y, ink.top, ink.bottom, cell.top, cell.bottom);
#ifdef _WIN32
  std::printf(" | tm %ld/%ld/%ld xf %.7g %.7g %.7g", static_cast<long>(g_tm.tmAscent),
              static_cast<long>(g_tm.tmDescent), static_cast<long>(g_tm.tmHeight), g_seen.eM22, g_seen.eDy,
              g_seen.eM11);
#endif
  std::printf("\n");
}

}  // namespace

int main() {
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = kCanvasW;
  info.bmiHeader.biHeight = -kCanvasH;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 24;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP bmp = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (dc == nullptr || bmp == nullptr || bits == nullptr) return 1;
  HGDIOBJ old = SelectObject(dc, bmp);
  static const struct {
    const char* face;
    int weight;
  } kFaces[] = {{"Arial", 400}, {"Carlito", 700}, {"Times New Roman", 400}, {"Liberation Mono", 400}};
  static const int kHeights[] = {-10, -12, -13, -16, -20};
  static const int kScales[] = {500, 750, 1000, 1295, 1300, 1500, 2000, 2700, 3300};
  static const uint32_t kAligns[] = {TA_TOP, TA_BASELINE, TA_BOTTOM};
  for (const auto& f : kFaces)
    for (int h : kHeights)
      for (int s : kScales)
        for (uint32_t a : kAligns)
          for (int y : {3, 4, 12})
            for (bool flip : {false, true}) {
              const int ref_y = a == TA_BOTTOM ? y + 20 : a == TA_BASELINE ? y + 16 : y;
              Run(dc, static_cast<const uint8_t*>(bits), Case{f.face, h, f.weight, s, a, ref_y, flip});
            }
  SelectObject(dc, old);
  DeleteObject(bmp);
  DeleteDC(dc);
  return 0;
}
