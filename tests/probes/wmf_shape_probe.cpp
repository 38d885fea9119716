// Prints the enhanced metafile SetWinMetaFileBits makes of a WMF file, one record a line (type,
// size, then its parameters as signed 32-bit numbers), so that the win32 build under Wine and the
// linux build can be diffed line by line. A placeable header is skipped, as the plug-in does.
//
// usage: wmf_shape_probe FILE.wmf [MAP_MODE X_EXT Y_EXT]   (the last three: a METAFILEPICT)
//        wmf_shape_probe --save OUT.emf FILE.wmf            the converted bytes, for reducing
//        wmf_shape_probe --play W H FILE.emf OUT.raw...     each played onto a white W x H 24-bit
//                                                           DIB (bottom-up rows), as the plug-in plays
//        wmf_shape_probe --polygon W H PEN BRUSH MODE OUT.raw X,Y...   one Polygon in pixels, a
//                                                           CreatePen pen (COLOR or COLOR:WIDTH) and a
//                                                           solid brush (0xBBGGRR; -1 null), graphics
//                                                           mode 1 or 2
//        wmf_shape_probe --ellipse W H PEN BRUSH MODE OUT.raw L,T R,B   likewise one Ellipse
//        wmf_shape_probe --scale-ext                        what ScaleViewportExtEx / ScaleWindowExtEx
//                                                           make of a grid of extents and fractions
//        wmf_shape_probe --points W H FILE.emf               (win32) where playback puts the points
//                                                           of each 16-bit poly record and each box
//                                                           shape's corners, in pixels
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "qel_gdi_api.h"

namespace {

// Copies through memcpy because a record field in the byte vector need not be aligned for int32_t.
// The four bytes are taken in host order, which matches the file's low-byte-first fields on a
// little-endian machine. The caller must make sure offset + 4 does not pass the end of b.
int32_t At(const std::vector<uint8_t>& b, size_t offset) {
  int32_t v = 0;
  std::memcpy(&v, &b[offset], 4);
  return v;
}

// A file that cannot be opened and a file with nothing in it both come back as an empty vector.
// main reports either one as unreadable.
std::vector<uint8_t> ReadFile(const char* name) {
  std::vector<uint8_t> bytes;
  std::FILE* f = std::fopen(name, "rb");
  if (f == nullptr) return bytes;
  uint8_t chunk[65536];
  for (size_t n; (n = std::fread(chunk, 1, sizeof chunk, f)) > 0;) bytes.insert(bytes.end(), chunk, chunk + n);
  std::fclose(f);
  return bytes;
}

// fclose stands first in the return expression so that the file is closed even after a short
// write. Its result counts too, because buffered data may fail to reach the disk only at that
// point.
bool WriteFile(const char* name, const void* data, size_t size) {
  std::FILE* f = std::fopen(name, "wb");
  if (f == nullptr) return false;
  const bool ok = std::fwrite(data, 1, size, f) == size;
  return std::fclose(f) == 0 && ok;
}

// Returns 0 or 1, so that main can OR the results of several files into one exit code.
int Play(const char* emf_name, int width, int height, const char* out_name) {
  const std::vector<uint8_t> bytes = ReadFile(emf_name);
  HENHMETAFILE emf = SetEnhMetaFileBits(static_cast<UINT>(bytes.size()), bytes.data());
  if (emf == nullptr || width <= 0 || height <= 0) return 1;
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = width;
  // A positive height asks for a bottom-up DIB, so the raw file starts with the lowest row of the
  // picture.
  info.bmiHeader.biHeight = height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 24;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HBITMAP canvas = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ old = SelectObject(dc, canvas);
  // A new DIB section starts zeroed, which is black in 24-bit RGB. Without this fill, pixels the
  // metafile leaves alone would look like black drawing.
  PatBlt(dc, 0, 0, width, height, WHITENESS);
  const RECT rect{0, 0, width, height};
  PlayEnhMetaFile(dc, emf, &rect);
  // GDI may batch drawing calls. The flush makes them land in the DIB memory before the code reads
  // it directly through bits.
  GdiFlush();
  // DIB rows are padded to four bytes. A width of 5 needs 15 bytes, and (15 + 3) & ~3 gives a
  // stride of 16.
  const size_t stride = (static_cast<size_t>(width) * 3 + 3) & ~size_t{3};
  const bool ok = WriteFile(out_name, bits, stride * static_cast<size_t>(height));
  // The old bitmap goes back in first, because a bitmap should not be deleted while a DC has it
  // selected. The file has to be written before this point, since bits belongs to the canvas and
  // goes with it.
  SelectObject(dc, old);
  DeleteObject(canvas);
  DeleteDC(dc);
  ReleaseDC(nullptr, screen);
  DeleteEnhMetaFile(emf);
  return ok ? 0 : 1;
}

// Returns 0 on success, 1 when the output cannot be written and 2 when a coordinate is not of the
// form X,Y. The coordinates are parsed before the first GDI object is made, so the early return
// has nothing to release.
int DrawShape(bool ellipse, int width, int height, const char* pen_spec, long brush_color, int mode,
              const char* out_name, int count, char** coords) {
  std::vector<POINT> points;
  for (int i = 0; i < count; ++i) {
    long x = 0, y = 0;
    if (std::sscanf(coords[i], "%ld,%ld", &x, &y) != 2) return 2;
    points.push_back(POINT{static_cast<LONG>(x), static_cast<LONG>(y)});
  }
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 24;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HBITMAP canvas = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ old = SelectObject(dc, canvas);
  PatBlt(dc, 0, 0, width, height, WHITENESS);
  // The mode changes the pixels of box shapes: GM_COMPATIBLE (1) leaves out the right and bottom
  // edges of the box, while GM_ADVANCED (2) includes them.
  SetGraphicsMode(dc, mode);
  char* rest = nullptr;
  // Base 0 accepts decimal and 0x forms, and parsing stops at the colon. "0x0000FF:3" gives a red
  // pen of width 3; with no colon the width is 0, which GDI draws one pixel wide.
  const long pen_color = std::strtol(pen_spec, &rest, 0);
  const int pen_width = *rest == ':' ? std::atoi(rest + 1) : 0;
  // A negative colour leaves the handle null, which later stands for the stock null object.
  // Cleanup tests the same handle, so stock objects are not passed to DeleteObject.
  HPEN pen = pen_color < 0 ? nullptr : CreatePen(PS_SOLID, pen_width, static_cast<COLORREF>(pen_color));
  HBRUSH brush = brush_color < 0 ? nullptr : CreateSolidBrush(static_cast<COLORREF>(brush_color));
  HGDIOBJ old_pen = SelectObject(dc, pen != nullptr ? static_cast<HGDIOBJ>(pen) : GetStockObject(NULL_PEN));
  HGDIOBJ old_brush = SelectObject(dc, brush != nullptr ? static_cast<HGDIOBJ>(brush) : GetStockObject(NULL_BRUSH));
  if (ellipse && points.size() == 2) {
    Ellipse(dc, points[0].x, points[0].y, points[1].x, points[1].y);
  } else {
    Polygon(dc, points.data(), static_cast<int>(points.size()));
  }
  GdiFlush();
  const size_t stride = (static_cast<size_t>(width) * 3 + 3) & ~size_t{3};
  const bool ok = WriteFile(out_name, bits, stride * static_cast<size_t>(height));
  // The previous pen and brush are selected again before ours are deleted, since GDI objects must
  // not be destroyed while a DC still uses them.
  SelectObject(dc, old_pen);
  SelectObject(dc, old_brush);
  if (pen != nullptr) DeleteObject(pen);
  if (brush != nullptr) DeleteObject(brush);
  SelectObject(dc, old);
  DeleteObject(canvas);
  DeleteDC(dc);
  ReleaseDC(nullptr, screen);
  return ok ? 0 : 1;
}

// Runs each extent against each fraction, once on the viewport and once on the window, and prints
// what GDI stored. Inexact products show the rounding: 7 by 3/2 is 10.5, and the printed integer
// tells which way it went.
int ScaleExtents() {
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  const int extents[] = {1024, 768, -1024, 1, 3, 5, 7, -7, 1000};
  const int fractions[][2] = {{5760, 5768}, {246, 254}, {1, 2}, {3, 2}, {-1, 2}, {1, -2}, {-3, 2},
                              {5, 4}, {7, 4}, {2, 3}, {1, 3}, {1, 1000}, {1, 10000}};
  for (int ext : extents) {
    for (const auto& f : fractions) {
      SIZE v{}, w{};
      // Extents can be set freely in this mode, whereas MM_TEXT ignores the calls. Both extents
      // are set anew for each fraction, so one scaling does not build on the one before.
      SetMapMode(dc, MM_ANISOTROPIC);
      SetWindowExtEx(dc, 100, 100, nullptr);
      SetViewportExtEx(dc, ext, ext, nullptr);
      const BOOL vok = ScaleViewportExtEx(dc, f[0], f[1], f[0], f[1], nullptr);
      GetViewportExtEx(dc, &v);
      // The viewport returns to 100 here so that the window is scaled against a fixed partner, as
      // the viewport was above.
      SetViewportExtEx(dc, 100, 100, nullptr);
      SetWindowExtEx(dc, ext, ext, nullptr);
      const BOOL wok = ScaleWindowExtEx(dc, f[0], f[1], f[0], f[1], nullptr);
      GetWindowExtEx(dc, &w);
      std::printf("ext %d x %d/%d: viewport %d %ld window %d %ld\n", ext, f[0], f[1], vok, static_cast<long>(v.cx),
                  wok, static_cast<long>(w.cx));
      SetMapMode(dc, MM_TEXT);
    }
  }
  DeleteDC(dc);
  ReleaseDC(nullptr, screen);
  return 0;
}

#ifdef _WIN32
// Plays the record before looking at it, so that records which change the mapping or select
// objects have already acted on dc when a later shape is converted. Returning 1 keeps the
// enumeration going; 0 would stop it.
int CALLBACK PrintPoints(HDC dc, HANDLETABLE* table, const ENHMETARECORD* record, int handles, LPARAM) {
  PlayEnhMetaFileRecord(dc, table, record, static_cast<UINT>(handles));
  const DWORD type = record->iType;
  const bool box = type == EMR_ELLIPSE || type == EMR_RECTANGLE || type == EMR_ROUNDRECT || type == EMR_ARC ||
                   type == EMR_PIE || type == EMR_CHORD;
  if (type != EMR_POLYGON16 && type != EMR_POLYLINE16 && type != EMR_POLYBEZIER16 && !box) return 1;
  XFORM x{};
  GetWorldTransform(dc, &x);
  SIZE we{}, ve{};
  POINT wo{}, vo{};
  GetWindowExtEx(dc, &we);
  GetViewportExtEx(dc, &ve);
  GetWindowOrgEx(dc, &wo);
  GetViewportOrgEx(dc, &vo);
  // The matrix is printed with %a, which shows the exact bits of each float, so a difference that
  // decimal rounding would hide still appears in a diff.
  std::printf("world %a %a %a %a %a %a mode %d window %ld,%ld %ld,%ld viewport %ld,%ld %ld,%ld\n", x.eM11, x.eM12,
              x.eM21, x.eM22, x.eDx, x.eDy, GetMapMode(dc), static_cast<long>(wo.x), static_cast<long>(wo.y),
              static_cast<long>(we.cx), static_cast<long>(we.cy), static_cast<long>(vo.x), static_cast<long>(vo.y),
              static_cast<long>(ve.cx), static_cast<long>(ve.cy));
  std::printf("t%lu:", static_cast<unsigned long>(type));
  if (box) {
    // The box's corners (and an arc's two points): the parameters after the record's header.
    const DWORD count = type == EMR_ELLIPSE || type == EMR_RECTANGLE ? 2 : type == EMR_ROUNDRECT ? 2 : 4;
    // A round rectangle's third pair is its corner size and not a position, so just two pairs are
    // converted. An arc, chord or pie has two corners followed by its start and end points, which
    // makes four.
    const LONG* v = reinterpret_cast<const LONG*>(record->dParm);
    for (DWORD i = 0; i < count; ++i) {
      POINT p{v[2 * i], v[2 * i + 1]};
      LPtoDP(dc, &p, 1);
      std::printf(" %ld,%ld", static_cast<long>(p.x), static_cast<long>(p.y));
    }
    std::printf("\n");
    return 1;
  }
  // The 16-bit polygon, polyline and Bezier records share one layout of bounds, count and points,
  // so a single cast serves the three types let through above.
  const auto* poly = reinterpret_cast<const EMRPOLYLINE16*>(record);
  for (DWORD i = 0; i < poly->cpts; ++i) {
    POINT p{poly->apts[i].x, poly->apts[i].y};
    LPtoDP(dc, &p, 1);
    std::printf(" %ld,%ld", static_cast<long>(p.x), static_cast<long>(p.y));
  }
  std::printf("\n");
  return 1;
}

int Points(const char* emf_name, int width, int height) {
  const std::vector<uint8_t> bytes = ReadFile(emf_name);
  HENHMETAFILE emf = SetEnhMetaFileBits(static_cast<UINT>(bytes.size()), bytes.data());
  if (emf == nullptr) return 1;
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  // A new memory DC holds a 1 x 1 monochrome bitmap. This one gives playback a colour surface of
  // the requested size.
  HBITMAP canvas = CreateCompatibleBitmap(screen, width, height);
  HGDIOBJ old = SelectObject(dc, canvas);
  const RECT rect{0, 0, width, height};
  EnumEnhMetaFile(dc, emf, PrintPoints, nullptr, &rect);
  SelectObject(dc, old);
  DeleteObject(canvas);
  DeleteDC(dc);
  ReleaseDC(nullptr, screen);
  DeleteEnhMetaFile(emf);
  return 0;
}
#endif

}  // namespace

int main(int argc, char** argv) {
  // An even argc means that the arguments after W and H form input/output pairs. With argc 8,
  // argv[4] is played into argv[5] and argv[6] into argv[7]. A failed pair does not stop the later
  // ones.
  if (argc >= 6 && argc % 2 == 0 && std::strcmp(argv[1], "--play") == 0) {
    int failed = 0;
    for (int i = 4; i + 1 < argc; i += 2) failed |= Play(argv[i], std::atoi(argv[2]), std::atoi(argv[3]), argv[i + 1]);
    return failed;
  }
  if (argc == 2 && std::strcmp(argv[1], "--scale-ext") == 0) return ScaleExtents();
  if (argc >= 9 && (std::strcmp(argv[1], "--polygon") == 0 || std::strcmp(argv[1], "--ellipse") == 0)) {
    return DrawShape(std::strcmp(argv[1], "--ellipse") == 0, std::atoi(argv[2]), std::atoi(argv[3]), argv[4],
                       std::strtol(argv[5], nullptr, 0), std::atoi(argv[6]), argv[7], argc - 8, argv + 8);
  }
#ifdef _WIN32
  if (argc == 5 && std::strcmp(argv[1], "--points") == 0) return Points(argv[4], std::atoi(argv[2]), std::atoi(argv[3]));
#endif
  const char* save = nullptr;
  if (argc >= 3 && std::strcmp(argv[1], "--save") == 0) {
    save = argv[2];
    // Shifting by two puts FILE.wmf at argv[1], so the code below reads its arguments the same way
    // with or without --save.
    argv += 2;
    argc -= 2;
  }
  if (argc != 2 && argc != 5) {
    std::fprintf(stderr, "usage: wmf_shape_probe FILE.wmf [MAP_MODE X_EXT Y_EXT]\n");
    return 2;
  }
  std::vector<uint8_t> wmf = ReadFile(argv[1]);
  if (wmf.empty()) {
    std::fprintf(stderr, "cannot read %s\n", argv[1]);
    return 1;
  }
  size_t start = 0;
  if (wmf.size() >= 22 && wmf[0] == 0xD7 && wmf[1] == 0xCD && wmf[2] == 0xC6 && wmf[3] == 0x9A) start = 22;
  METAFILEPICT picture{};
  if (argc == 5) {
    picture.mm = std::atoi(argv[2]);
    picture.xExt = std::atoi(argv[3]);
    picture.yExt = std::atoi(argv[4]);
  }
  HENHMETAFILE emf = SetWinMetaFileBits(static_cast<UINT>(wmf.size() - start), wmf.data() + start, nullptr,
                                        argc == 5 ? &picture : nullptr);
  if (emf == nullptr) {
    // A refusal is a result to compare and not a failure of the probe, hence the exit code 0.
    std::printf("refused\n");
    return 0;
  }
  std::vector<uint8_t> bytes(GetEnhMetaFileBits(emf, 0, nullptr));
  GetEnhMetaFileBits(emf, static_cast<UINT>(bytes.size()), bytes.data());
  DeleteEnhMetaFile(emf);
  if (save != nullptr) return WriteFile(save, bytes.data(), bytes.size()) ? 0 : 1;
  // At least 8 bytes must remain for a record's type and size to be read.
  for (size_t off = 0, index = 0; off + 8 <= bytes.size(); ++index) {
    const uint32_t type = static_cast<uint32_t>(At(bytes, off));
    const uint32_t size = static_cast<uint32_t>(At(bytes, off + 4));
    // A size below 8 would not cover the record's own header, and 0 would keep the loop on the
    // same offset for ever. A size past the remaining bytes would send At beyond the buffer.
    if (size < 8 || size % 4 != 0 || size > bytes.size() - off) {
      std::printf("bad record at %zu\n", off);
      break;
    }
    std::printf("%zu t%u s%u:", index, type, size);
    // The header's description and the tail past its fixed fields are device details, not the picture.
    const size_t shown = type == 1 ? std::min<size_t>(size, 88) : size;
    for (size_t p = 8; p + 4 <= shown; p += 4) std::printf(" %d", At(bytes, off + p));
    std::printf("\n");
    off += size;
    // Type 14 is the end-of-file record, so bytes after it are not taken for records.
    if (type == 14) break;
  }
  return 0;
}
