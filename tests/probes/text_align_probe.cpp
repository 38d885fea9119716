// Prints where TA_TOP, TA_BASELINE and TA_BOTTOM text lands under scaling and mirroring mappings:
// for a grid of faces, heights, window / viewport extents and graphics modes, one TextOutW of "H|"
// is drawn into a DIB section and the top and bottom ink rows are printed, one line per case, so
// the win32 build under Wine and the linux build can be diffed line by line.
#include <cstdint>
#include <cstdio>
#include <vector>

#include "qel_gdi_api.h"

namespace {

constexpr int kCanvasW = 160, kCanvasH = 400;

void Run(HDC dc, const uint8_t* bits, const wchar_t* face, int height, int wy, int vy, int mode, UINT align) {
  PatBlt(dc, 0, 0, kCanvasW, kCanvasH, WHITENESS);
  SetGraphicsMode(dc, mode);
  SetMapMode(dc, MM_ANISOTROPIC);
  SetWindowExtEx(dc, 1, wy < 0 ? -wy : wy, nullptr);
  SetViewportExtEx(dc, 1, vy, nullptr);
  SetViewportOrgEx(dc, 0, vy < 0 ? 330 : 0, nullptr);
  HFONT font = nullptr;
  if (face != nullptr) {
    LOGFONTW lf{};
    lf.lfHeight = height;
    lf.lfQuality = NONANTIALIASED_QUALITY;
    for (int i = 0; face[i] != 0 && i < 31; ++i) lf.lfFaceName[i] = face[i];
    font = CreateFontIndirectW(&lf);
  }
  HGDIOBJ old = SelectObject(dc, font != nullptr ? static_cast<HGDIOBJ>(font) : GetStockObject(SYSTEM_FONT));
  SetTextAlign(dc, align);
  SetTextColor(dc, RGB(0, 0, 0));
  SetBkMode(dc, TRANSPARENT);
  const int ly = vy < 0 ? 100 * (wy < 0 ? -wy : wy) / -vy : 100 * (wy < 0 ? -wy : wy) / vy;
  static const WCHAR kText[] = {L'H', L'|', 0};
  TextOutW(dc, 10, ly, kText, 2);
  GdiFlush();
  SelectObject(dc, old);
  if (font != nullptr) DeleteObject(font);
  SetMapMode(dc, MM_TEXT);
  SetViewportOrgEx(dc, 0, 0, nullptr);
  SetGraphicsMode(dc, GM_ADVANCED);
  ModifyWorldTransform(dc, nullptr, MWT_IDENTITY);
  SetGraphicsMode(dc, GM_COMPATIBLE);
  const size_t stride = (kCanvasW * 3 + 3) & ~3u;
  int top = -1, bottom = -1;
  for (int y = 0; y < kCanvasH; ++y) {
    const uint8_t* row = bits + y * stride;
    for (int x = 0; x < kCanvasW * 3; ++x) {
      if (row[x] != 0xFF) {
        if (top < 0) top = y;
        bottom = y;
        break;
      }
    }
  }
  char name[32] = {0};
  for (int i = 0; face != nullptr && face[i] != 0 && i < 31; ++i) name[i] = static_cast<char>(face[i]);
  std::printf("%s h=%d w=%d v=%d mode=%d align=%u | top %d bottom %d\n", face != nullptr ? name : "System", height,
              wy, vy, mode, align, top, bottom);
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
  static const wchar_t* const kFaces[] = {nullptr, L"Arial", L"Times New Roman", L"Liberation Mono", L"Courier New"};
  static const int kHeights[] = {-8, -12, -18, -20, -25, -33};
  // Window / viewport y extents: scales 0.5 to 3, negative viewport extents flip y.
  static const int kExt[][2] = {{1, 1}, {2, 1}, {4, 3}, {2, 3}, {1, 2}, {2, 5}, {1, 3}, {3, 7}, {5, 4},
                                {2, -3}, {1, -2}, {1, -1}, {3, -7}, {2, -1}};
  static const UINT kAlign[] = {TA_TOP, TA_BASELINE, TA_BOTTOM};
  for (const wchar_t* face : kFaces)
    for (int h : kHeights) {
      if (face == nullptr && h != -8) continue;
      for (const auto& e : kExt)
        for (int mode = 1; mode <= 2; ++mode)
          for (UINT a : kAlign) Run(dc, static_cast<const uint8_t*>(bits), face, h, e[0], e[1], mode, a);
    }
  SelectObject(dc, old);
  DeleteObject(bmp);
  DeleteDC(dc);
  return 0;
}
