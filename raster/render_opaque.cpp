// RenderOpaque and PlayMetafile. Every DC and object made here is gone before the call returns;
// objects are deselected (by selecting back what they displaced) before they are deleted.
#include "raster/capture_dib.h"
#include "raster/render.h"

namespace qel {

int32_t PlayMetafile(HDC dc, HENHMETAFILE metafile, const RECT* rect) {
  ENHMETAHEADER header;
  qelMemZero(&header, sizeof(header));
  header.nSize = sizeof(header);
  if (GetEnhMetaFileHeader(metafile, sizeof(header), &header) == 0) return 0;
  // Every play starts from the state the caller set up. The platform may leave some of the
  // metafile's state behind (Wine keeps its background mode, brush origin and current position),
  // and the mask's second pass would then draw differently from its first, marking covered
  // pixels as uncovered.
  const int saved = SaveDC(dc);
  const int32_t played = PlayEnhMetaFile(dc, metafile, rect);
  if (saved != 0) RestoreDC(dc, saved);
  return played;
}

HeapHandle RenderOpaque(HENHMETAFILE metafile, const RECT* rect, COLORREF background) {
  if (metafile == nullptr) return 0;
  HDC screen = GetWindowDC(nullptr);
  if (screen == nullptr) return 0;
  const int32_t width = rect->right - rect->left;
  const int32_t height = rect->bottom - rect->top;

  HDC memory = CreateCompatibleDC(screen);
  if (memory == nullptr) {
    ReleaseDC(nullptr, screen);
    return 0;
  }

  BITMAPINFO info;
  qelMemZero(&info, sizeof(info));
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 24;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HBITMAP canvas = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (canvas == nullptr) {
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    return 0;
  }
  HGDIOBJ displaced_bitmap = SelectObject(memory, canvas);

  HBRUSH brush = CreateSolidBrush(background);
  HPEN pen = CreatePen(PS_SOLID, 1, background);
  HeapHandle result = 0;
  if (brush != nullptr && pen != nullptr) {
    HGDIOBJ displaced_brush = SelectObject(memory, brush);
    HGDIOBJ displaced_pen = SelectObject(memory, pen);
    // The 1-pixel pen paints the right and bottom edges the interior leaves out.
    Rectangle(memory, 0, 0, width, height);
    SelectObject(memory, displaced_brush);
    SelectObject(memory, displaced_pen);

    PlayMetafile(memory, metafile, rect);
    result = CaptureDib(memory, canvas, nullptr, DIB_RGB_COLORS);
  }

  SelectObject(memory, displaced_bitmap);
  DeleteObject(canvas);
  if (brush != nullptr) DeleteObject(brush);
  if (pen != nullptr) DeleteObject(pen);
  DeleteDC(memory);
  ReleaseDC(nullptr, screen);
  return result;
}

}  // namespace qel
