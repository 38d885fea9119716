// RenderMask and BuildMask: the drawing over white and over black into one 8-bit grey canvas; a byte
// that differs between the two shows the background, so the drawing leaves that pixel uncovered.
#include "raster/capture_dib.h"
#include "raster/render.h"

#include "common/bytes.h"

namespace qel {
namespace {

// BITMAPINFO of the grey canvas: header, 256 grey entries, and 4 spare bytes never written.
constexpr uint32_t kScratchBytes = 1068;
// Added to the mask's size behind its rows; BuildMask leaves these bytes unwritten.
constexpr uint32_t kMaskTrailingBytes = 4;
constexpr uint8_t kCovered = 255;
constexpr uint8_t kUncovered = 0;

// Brush and pen of one colour, used as a pair so that the rectangle's outline and interior come
// out alike.
struct Tools {
  HBRUSH brush;
  HPEN pen;
};

// Fills the canvas with one colour, plays the metafile over it and captures the result.
HeapHandle RenderOver(HDC memory, HBITMAP canvas, Tools fill, int32_t width, int32_t height,
                      HENHMETAFILE metafile, const RECT* rect) {
  // The displaced tools go back before the metafile plays, so both passes start with the same
  // brush and pen and differ only in the background.
  HGDIOBJ displaced_brush = SelectObject(memory, fill.brush);
  HGDIOBJ displaced_pen = SelectObject(memory, fill.pen);
  Rectangle(memory, 0, 0, width, height);
  SelectObject(memory, displaced_brush);
  SelectObject(memory, displaced_pen);
  PlayMetafile(memory, metafile, rect);
  // The capture is a separate copy of the pixels, which lets the next pass paint over the same
  // canvas.
  return CaptureDib(memory, canvas, nullptr, DIB_PAL_COLORS);
}

}  // namespace

// Plays the metafile twice into one canvas, over white and then over black, and passes the two
// captures to BuildMask. A null metafile is refused, but rect is read without a test and must be
// valid.
HeapHandle RenderMask(HENHMETAFILE metafile, const RECT* rect) {
  if (metafile == nullptr) return 0;
  HDC screen = GetWindowDC(nullptr);
  if (screen == nullptr) return 0;
  const int32_t width = rect->right - rect->left;
  const int32_t height = rect->bottom - rect->top;

  HDC memory = CreateCompatibleDC(screen);
  const HeapHandle scratch = memory != nullptr ? qelHeapAlloc(0, kScratchBytes, 0) : 0;
  // Whichever of the three steps failed, the pointer ends up null, so one branch cleans up by
  // testing what was actually made.
  auto* scratch_bytes = scratch != 0 ? static_cast<uint8_t*>(qelHeapLock(0, scratch, 0)) : nullptr;
  if (scratch_bytes == nullptr) {
    if (scratch != 0) qelHeapFree(0, scratch);
    if (memory != nullptr) DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    return 0;
  }
  qelMemSet(scratch_bytes, 0, sizeof(BITMAPINFOHEADER) + sizeof(RGBQUAD));
  auto* info = reinterpret_cast<BITMAPINFO*>(scratch_bytes);
  info->bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info->bmiHeader.biWidth = width;
  info->bmiHeader.biHeight = height;
  info->bmiHeader.biPlanes = 1;
  info->bmiHeader.biBitCount = 8;
  info->bmiHeader.biCompression = BI_RGB;
  auto* grey = reinterpret_cast<uint32_t*>(scratch_bytes + sizeof(BITMAPINFOHEADER));
  // Repeats i in the three low bytes and leaves the top byte zero: i = 128 gives 0x00808080.
  for (uint32_t i = 0; i < 256; ++i) grey[i] = i | (i << 8) | (i << 16);

  void* bits = nullptr;
  // DIB_PAL_COLORS: the grey ramp is read as indices into the DC's palette, as the capture reads it.
  HBITMAP canvas = CreateDIBSection(screen, info, DIB_PAL_COLORS, &bits, nullptr, 0);
  if (canvas == nullptr) {
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    qelHeapUnlock(0, scratch, 0);
    qelHeapFree(0, scratch);
    return 0;
  }
  HGDIOBJ displaced_bitmap = SelectObject(memory, canvas);

  Tools black{};
  Tools white{};
  black.brush = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
  white.brush = CreateSolidBrush(kWhite);
  black.pen = static_cast<HPEN>(GetStockObject(BLACK_PEN));
  white.pen = CreatePen(PS_SOLID, 1, kWhite);
  HeapHandle over_white = 0;
  HeapHandle over_black = 0;
  // If a tool is missing, both captures stay 0 and control still runs through the whole cleanup
  // below.
  if (white.brush != nullptr && white.pen != nullptr && black.brush != nullptr && black.pen != nullptr) {
    over_white = RenderOver(memory, canvas, white, width, height, metafile, rect);
    over_black = RenderOver(memory, canvas, black, width, height, metafile, rect);
  }

  // GDI will not delete a bitmap that is still selected into a DC, so the old one goes back first.
  // The captures no longer depend on the canvas, which can therefore go before they are compared.
  SelectObject(memory, displaced_bitmap);
  DeleteObject(canvas);
  DeleteDC(memory);
  ReleaseDC(nullptr, screen);
  // Only the white tools were created here; the black ones are stock objects and are not ours to
  // delete.
  if (white.brush != nullptr) DeleteObject(white.brush);
  if (white.pen != nullptr) DeleteObject(white.pen);

  // BuildMask only locks and unlocks the captures. They remain owned here and are freed whether or
  // not a mask came back.
  const HeapHandle mask = over_white != 0 && over_black != 0 ? BuildMask(over_white, over_black) : 0;
  if (over_white != 0) qelHeapFree(0, over_white);
  if (over_black != 0) qelHeapFree(0, over_black);
  qelHeapUnlock(0, scratch, 0);
  qelHeapFree(0, scratch);
  return mask;
}

// Where the drawing paints a pixel, both captures hold the same byte, say 64 and 64, and the mask
// gets 255. Where it paints nothing, the white and black backgrounds show through, the bytes
// differ and the mask gets 0.
HeapHandle BuildMask(HeapHandle over_white, HeapHandle over_black) {
  auto* white = static_cast<uint8_t*>(qelHeapLock(0, over_white, 0));
  auto* black = static_cast<uint8_t*>(qelHeapLock(0, over_black, 0));
  // Unlocks only what was locked and frees nothing, so every exit can call it, including the one
  // where a single lock failed.
  auto release_captures = [&](uint32_t flag) {
    if (white != nullptr) qelHeapUnlock(0, over_white, flag);
    if (black != nullptr) qelHeapUnlock(0, over_black, flag);
  };
  if (white == nullptr || black == nullptr) {
    release_captures(0);
    return 0;
  }
  const auto* white_header = reinterpret_cast<const BITMAPINFOHEADER*>(white);
  const auto* black_header = reinterpret_cast<const BITMAPINFOHEADER*>(black);
  const int32_t rows = white_header->biHeight;
  const int32_t width = white_header->biWidth;
  // Both captures come from one 8-bit canvas; anything else would read past one of them.
  if (rows < 0 || width < 0 || black_header->biWidth != width || black_header->biHeight != rows ||
      white_header->biBitCount != 8 || black_header->biBitCount != 8 ||
      white_header->biSize != kDibHeaderBytes || black_header->biSize != kDibHeaderBytes) {
    release_captures(0);
    return 0;
  }
  // A width of 5 gives (40 + 31) >> 3 = 8, already a multiple of 4, so 3 padding bytes follow each
  // row.
  const uint32_t stride = DibStride(width, 8);
  uint32_t mask_bytes = 0;
  // With stride 8 and 3 rows the block is 24 + 40 + 4 = 68 bytes; a size beyond 32 bits is refused
  // before allocating.
  if (!CheckedMulAdd32(stride, static_cast<uint32_t>(rows), kDibHeaderBytes + kMaskTrailingBytes,
                       &mask_bytes)) {
    release_captures(0);
    return 0;
  }

  const HeapHandle mask = qelHeapAlloc(0, mask_bytes, 0);
  if (mask == 0) {
    release_captures(0);
    return 0;
  }
  auto* out = static_cast<uint8_t*>(qelHeapLock(0, mask, 0));
  if (out == nullptr) {
    qelHeapFree(0, mask);
    release_captures(0);
    return 0;
  }
  // The header is taken over unchanged, but the mask has no colour table: its rows start right at
  // byte 40.
  qelMemCopy(out, white, kDibHeaderBytes);

  // The captures do carry the 1024-byte table, so their rows start at byte 1064.
  const uint8_t* a = white + white_header->biSize + kGreyTableBytes;
  const uint8_t* b = black + black_header->biSize + kGreyTableBytes;
  uint8_t* o = out + kDibHeaderBytes;
  // One run over stride x rows bytes: the row-end padding takes part exactly like pixel bytes.
  const size_t total = static_cast<size_t>(stride) * static_cast<uint32_t>(rows);
  // Starts true, so a canvas with no rows or no width yields no mask.
  bool all_equal = true;
  for (size_t i = 0; i < total; ++i) {
    const bool same = a[i] == b[i];
    o[i] = same ? kCovered : kUncovered;
    all_equal = all_equal && same;
  }

  if (!all_equal) {
    release_captures(1);
    qelHeapUnlock(0, mask, 1);
    return mask;
  }
  release_captures(0);
  qelHeapUnlock(0, mask, 0);
  qelHeapFree(0, mask);
  return 0;
}

}  // namespace qel
