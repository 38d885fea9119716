// Prints what StretchDIBits draws into a 24-bit DIB section, so the win32 build under Wine and the
// linux build can be diffed line by line.
//   blit_probe down SH DH    one 256-wide source of SH rows stretched to DH rows under HALFTONE,
//                            across unchanged; column c holds 0 / c in red, c / 0 in green and
//                            255 / 255 - c in blue on alternate rows, so each output row shows the
//                            weight its two source rows got.
//   blit_probe across SW DW  the same turned: SW columns to DW, rows unchanged.
//                            (a last argument of b, B, m, c: source bottom-up, canvas bottom-up, destination mirrored,
//                            destination starting 7 pixels off the canvas)
//   blit_probe random N [SEED [MODE]]  N seeded random stretches (depths, sizes, offsets; COLORONCOLOR
//                            and HALFTONE, or only stretch mode MODE): one line per case with its
//                            parameters and a hash of every destination row (case DUMP, a sixth
//                            argument, prints its pixels instead).
//   blit_probe palettised    BitBlt, MaskBlt and TransparentBlt from 24 bits onto 16 greys.
//   blit_probe gradient      GradientFill onto 16 greys (how the platform dithers).
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "qel_gdi_api.h"

namespace {

constexpr int kCanvasW = 300, kCanvasH = 300;

struct Canvas {
  HDC dc = nullptr;
  HBITMAP bmp = nullptr;
  HGDIOBJ old = nullptr;
  uint8_t* bits = nullptr;
  size_t stride = 0;
  int stride_sign = 1;
  uint8_t* Row(int y) const { return bits + static_cast<ptrdiff_t>(y) * static_cast<ptrdiff_t>(stride) * stride_sign; }
};

bool g_canvas_bottom_up = false, g_source_bottom_up = false, g_mirror = false, g_cut = false;

bool MakeCanvas(Canvas* c) {
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = kCanvasW;
  info.bmiHeader.biHeight = g_canvas_bottom_up ? kCanvasH : -kCanvasH;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 24;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  c->dc = CreateCompatibleDC(nullptr);
  c->bmp = CreateDIBSection(c->dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (c->dc == nullptr || c->bmp == nullptr || bits == nullptr) return false;
  c->old = SelectObject(c->dc, c->bmp);
  c->bits = static_cast<uint8_t*>(bits);
  c->stride = (kCanvasW * 3 + 3) & ~size_t{3};
  if (g_canvas_bottom_up) {
    // Rows addressed from the top as everywhere else.
    c->bits += (kCanvasH - 1) * c->stride;
    c->stride_sign = -1;
  }
  return true;
}

void FreeCanvas(Canvas* c) {
  if (c->dc != nullptr && c->old != nullptr) SelectObject(c->dc, c->old);
  if (c->bmp != nullptr) DeleteObject(c->bmp);
  if (c->dc != nullptr) DeleteDC(c->dc);
}

void Clear(const Canvas& c) {
  for (int y = 0; y < kCanvasH; ++y) std::memset(c.Row(y), 0x5A, c.stride);
}

// A bottom-up 24-bit source of w x h, pixel (x, y) from fn(x, y, &r, &g, &b).
template <class Fn>
std::vector<uint8_t> Source24(int w, int h, BITMAPINFO* info, Fn&& fn) {
  std::memset(info, 0, sizeof *info);
  info->bmiHeader.biSize = sizeof info->bmiHeader;
  info->bmiHeader.biWidth = w;
  info->bmiHeader.biHeight = g_source_bottom_up ? h : -h;
  info->bmiHeader.biPlanes = 1;
  info->bmiHeader.biBitCount = 24;
  info->bmiHeader.biCompression = BI_RGB;
  const size_t stride = (static_cast<size_t>(w) * 3 + 3) & ~size_t{3};
  std::vector<uint8_t> bits(stride * static_cast<size_t>(h));
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint8_t r = 0, g = 0, b = 0;
      fn(x, y, &r, &g, &b);
      const size_t row = static_cast<size_t>(g_source_bottom_up ? h - 1 - y : y);
      uint8_t* p = bits.data() + row * stride + static_cast<size_t>(x) * 3;
      p[0] = b;
      p[1] = g;
      p[2] = r;
    }
  return bits;
}

void Weights(bool down, int s, int d) {
  Canvas c;
  if (!MakeCanvas(&c)) return;
  BITMAPINFO info;
  const int sw = down ? 256 : s, sh = down ? s : 256;
  const std::vector<uint8_t> src = Source24(sw, sh, &info, [&](int x, int y, uint8_t* r, uint8_t* g, uint8_t* b) {
    const int k = down ? x : y;
    const bool odd = ((down ? y : x) & 1) != 0;
    *r = static_cast<uint8_t>(odd ? k : 0);
    *g = static_cast<uint8_t>(odd ? 0 : k);
    *b = static_cast<uint8_t>(odd ? 255 - k : 255);
  });
  Clear(c);
  SetStretchBltMode(c.dc, HALFTONE);
  const int dw = down ? 256 : d, dh = down ? d : 256;
  if (g_mirror) {
    StretchDIBits(c.dc, down ? 0 : dw - 1, down ? dh - 1 : 0, down ? dw : -dw, down ? -dh : dh, 0, 0, sw, sh,
                  src.data(), &info, DIB_RGB_COLORS, SRCCOPY);
  } else {
    // Cut: the destination starts 7 pixels above (left of) the canvas.
    const int cut = g_cut ? -7 : 0;
    StretchDIBits(c.dc, down ? 0 : cut, down ? cut : 0, dw, dh, 0, 0, sw, sh, src.data(), &info, DIB_RGB_COLORS,
                  SRCCOPY);
  }
  GdiFlush();
  for (int j = 0; j < d && j < kCanvasH; ++j) {
    std::printf("%s %d->%d j=%d", down ? "down" : "across", s, d, j);
    for (int ch = 2; ch >= 0; --ch) {
      std::printf(" %c", "bgr"[ch]);
      for (int k = 0; k < 256; ++k) {
        const int x = down ? k : j, y = down ? j : k;
        std::printf("%02x", c.Row(y)[static_cast<size_t>(x) * 3 + ch]);
      }
    }
    std::printf("\n");
  }
  FreeCanvas(&c);
}

uint32_t g_seed = 12345;
uint32_t Rand() {
  g_seed = g_seed * 1103515245u + 12345u;
  return (g_seed >> 8) & 0xFFFFFF;
}
int Range(int lo, int hi) { return lo + static_cast<int>(Rand() % static_cast<uint32_t>(hi - lo + 1)); }

void Random(int count, int only_mode, int dump) {
  Canvas c;
  if (!MakeCanvas(&c)) return;
  for (int n = 0; n < count; ++n) {
    int mode = Range(0, 3) == 0 ? COLORONCOLOR : HALFTONE;
    if (only_mode != 0) mode = only_mode;
    static const int kDepths[] = {1, 4, 8, 24, 32};
    const int depth = kDepths[Range(0, 4)];
    const int w = Range(1, 60), h = Range(1, 60);
    struct {
      BITMAPINFOHEADER h;
      RGBQUAD colors[256];
    } info{};
    info.h.biSize = sizeof info.h;
    info.h.biWidth = w;
    info.h.biHeight = Range(0, 1) != 0 ? h : -h;
    info.h.biPlanes = 1;
    info.h.biBitCount = static_cast<WORD>(depth);
    info.h.biCompression = BI_RGB;
    const int ncolors = depth <= 8 ? 1 << depth : 0;
    for (int i = 0; i < ncolors; ++i) {
      const uint32_t v = Rand();
      info.colors[i].rgbRed = static_cast<uint8_t>(v);
      info.colors[i].rgbGreen = static_cast<uint8_t>(v >> 8);
      info.colors[i].rgbBlue = static_cast<uint8_t>(v >> 16);
    }
    const size_t stride = ((static_cast<size_t>(w) * static_cast<size_t>(depth) + 31) / 32) * 4;
    std::vector<uint8_t> bits(stride * static_cast<size_t>(h));
    for (auto& b : bits) b = static_cast<uint8_t>(Rand());
    const int sx = Range(0, w - 1) / 3, sy = Range(0, h - 1) / 3;
    const int sw = Range(1, w - sx), sh = Range(1, h - sy);
    int dw = Range(1, 3) == 1 ? sw : Range(1, 150), dh = Range(1, 3) == 1 ? sh : Range(1, 150);
    const int dx = Range(0, 40), dy = Range(0, 40);
    Clear(c);
    SetStretchBltMode(c.dc, mode);
    StretchDIBits(c.dc, dx, dy, dw, dh, sx, sy, sw, sh, bits.data(), reinterpret_cast<BITMAPINFO*>(&info),
                  DIB_RGB_COLORS, SRCCOPY);
    GdiFlush();
    std::printf("case %d mode %d depth %d src %dx%d%s rect %d,%d %dx%d -> %d,%d %dx%d |", n, mode, depth, w, h,
                info.h.biHeight < 0 ? " top-down" : "", sx, sy, sw, sh, dx, dy, dw, dh);
    for (int y = dy; y < dy + dh && y < kCanvasH; ++y) {
      if (n == dump) {
        std::printf("\nrow %d", y);
        for (int x = dx; x < dx + dw && x < kCanvasW; ++x) {
          const uint8_t* p = c.Row(y) + static_cast<size_t>(x) * 3;
          std::printf(" %02x%02x%02x", p[2], p[1], p[0]);
        }
        continue;
      }
      uint32_t hash = 2166136261u;
      const uint8_t* row = c.Row(y);
      for (size_t i = 0; i < c.stride; ++i) hash = (hash ^ row[i]) * 16777619u;
      std::printf(" %08x", hash);
    }
    std::printf("\n");
  }
  FreeCanvas(&c);
}

// An 8-bpp canvas of 16 greys (entry i = 17 * i, the rest black) under BitBlt, MaskBlt with a mask of
// ones and TransparentBlt from a 24-bit source of 64 greys and 64 tints: one line of indices each.
void Palettised() {
  struct {
    BITMAPINFOHEADER h;
    RGBQUAD colors[256];
  } info{};
  info.h.biSize = sizeof info.h;
  info.h.biWidth = 64;
  info.h.biHeight = -8;
  info.h.biPlanes = 1;
  info.h.biBitCount = 8;
  info.h.biCompression = BI_RGB;
  for (int i = 0; i < 16; ++i) {
    info.colors[i].rgbRed = info.colors[i].rgbGreen = info.colors[i].rgbBlue = static_cast<BYTE>(17 * i);
  }
  void* bits = nullptr;
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP canvas = CreateDIBSection(dc, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS, &bits, nullptr, 0);
  if (dc == nullptr || canvas == nullptr || bits == nullptr) return;
  HGDIOBJ old = SelectObject(dc, canvas);
  BITMAPINFO sinfo;
  const std::vector<uint8_t> src = Source24(64, 2, &sinfo, [](int x, int y, uint8_t* r, uint8_t* g, uint8_t* b) {
    const int v = 4 * x;
    *r = static_cast<uint8_t>(v);
    *g = static_cast<uint8_t>(y == 0 ? v : (v + 40) % 256);
    *b = static_cast<uint8_t>(y == 0 ? v : 255 - v);
  });
  HDC sdc = CreateCompatibleDC(dc);
  void* sbits = nullptr;
  HBITMAP sbm = CreateDIBSection(sdc, &sinfo, DIB_RGB_COLORS, &sbits, nullptr, 0);
  if (sdc == nullptr || sbm == nullptr || sbits == nullptr) return;
  std::memcpy(sbits, src.data(), src.size());
  HGDIOBJ sold = SelectObject(sdc, sbm);
  WORD ones[8 * 2];
  for (WORD& w : ones) w = 0xFFFF;
  HBITMAP mask = CreateBitmap(64, 2, 1, 1, ones);
  auto* px = static_cast<uint8_t*>(bits);
  const size_t stride = 64;
  std::memset(px, 3, stride * 8);  // index 3: grey 51, what transparent pixels keep
  BitBlt(dc, 0, 0, 64, 2, sdc, 0, 0, SRCCOPY);
  MaskBlt(dc, 0, 2, 64, 2, sdc, 0, 0, mask, 0, 0, MAKEROP4(SRCCOPY, SRCCOPY));
  TransparentBlt(dc, 0, 4, 64, 2, sdc, 0, 0, 64, 2, RGB(20, 20, 20));
  TransparentBlt(dc, 0, 6, 64, 2, sdc, 0, 0, 64, 2, RGB(100, 140, 155));
  GdiFlush();
  static const char* const kNames[] = {"bitblt", "maskblt", "transparentblt-grey20", "transparentblt-tint"};
  for (int y = 0; y < 8; ++y) {
    std::printf("%s row %d:", kNames[y / 2], y % 2);
    for (int x = 0; x < 64; ++x) std::printf(" %d", px[static_cast<size_t>(y) * stride + static_cast<size_t>(x)]);
    std::printf("\n");
  }
  SelectObject(sdc, sold);
  DeleteObject(sbm);
  DeleteDC(sdc);
  DeleteObject(mask);
  SelectObject(dc, old);
  DeleteObject(canvas);
  DeleteDC(dc);
}

// GradientFill across 64 x 16 pixels of an 8-bpp canvas of 16 greys, black to white, then a grey
// ramp 0x4000..0x8000 in green only: the indices each pixel gets, one line per row.
void GradientOnGreys() {
  struct {
    BITMAPINFOHEADER h;
    RGBQUAD colors[256];
  } info{};
  info.h.biSize = sizeof info.h;
  info.h.biWidth = 64;
  info.h.biHeight = -32;
  info.h.biPlanes = 1;
  info.h.biBitCount = 8;
  info.h.biCompression = BI_RGB;
  for (int i = 0; i < 16; ++i) {
    info.colors[i].rgbRed = info.colors[i].rgbGreen = info.colors[i].rgbBlue = static_cast<BYTE>(17 * i);
  }
  void* bits = nullptr;
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP canvas = CreateDIBSection(dc, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS, &bits, nullptr, 0);
  if (dc == nullptr || canvas == nullptr || bits == nullptr) return;
  HGDIOBJ old = SelectObject(dc, canvas);
  TRIVERTEX v[4] = {{0, 0, 0, 0, 0, 0}, {64, 16, 0xFF00, 0xFF00, 0xFF00, 0},
                    {0, 16, 0x4000, 0x4000, 0x4000, 0}, {64, 32, 0x8000, 0x8000, 0x8000, 0}};
  GRADIENT_RECT r[2] = {{0, 1}, {2, 3}};
  GradientFill(dc, v, 4, r, 2, GRADIENT_FILL_RECT_H);
  GdiFlush();
  const auto* px = static_cast<const uint8_t*>(bits);
  for (int y = 0; y < 32; ++y) {
    std::printf("gradient row %2d:", y);
    for (int x = 0; x < 64; ++x) std::printf(" %x", px[static_cast<size_t>(y) * 64 + static_cast<size_t>(x)]);
    std::printf("\n");
  }
  SelectObject(dc, old);
  DeleteObject(canvas);
  DeleteDC(dc);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 4 && (std::strcmp(argv[1], "down") == 0 || std::strcmp(argv[1], "across") == 0)) {
    const int s = std::atoi(argv[2]), d = std::atoi(argv[3]);
    // A fourth argument of b, B, m, c: source bottom-up, canvas bottom-up, destination mirrored,
    // destination cut by the canvas edge.
    if (argc >= 5) {
      g_source_bottom_up = std::strchr(argv[4], 'b') != nullptr;
      g_canvas_bottom_up = std::strchr(argv[4], 'B') != nullptr;
      g_mirror = std::strchr(argv[4], 'm') != nullptr;
      g_cut = std::strchr(argv[4], 'c') != nullptr;
    }
    if (s < 1 || s > 4096 || d < 1 || d > kCanvasH) return 2;
    Weights(argv[1][0] == 'd', s, d);
    return 0;
  }
  if (argc >= 3 && std::strcmp(argv[1], "random") == 0) {
    const int n = std::atoi(argv[2]);
    if (n < 1 || n > 100000) return 2;
    if (argc >= 4) g_seed = static_cast<uint32_t>(std::strtoul(argv[3], nullptr, 10));
    const int mode = argc >= 5 ? std::atoi(argv[4]) : 0;
    if (mode < 0 || mode > HALFTONE) return 2;
    Random(n, mode, argc >= 6 ? std::atoi(argv[5]) : -1);
    return 0;
  }
  if (argc >= 2 && std::strcmp(argv[1], "gradient") == 0) {
    GradientOnGreys();
    return 0;
  }
  if (argc >= 2 && std::strcmp(argv[1], "palettised") == 0) {
    Palettised();
    return 0;
  }
  std::fprintf(stderr, "usage: blit_probe down SH DH [b|B|m] | across SW DW [b|B|m] | random N [SEED [MODE [DUMP]]] | palettised | gradient\n");
  return 2;
}
