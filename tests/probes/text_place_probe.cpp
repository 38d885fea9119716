// Prints where played EMF text puts its glyphs: for a grid of frames, playback rectangles, mappings
// and width arrays, one EXTTEXTOUTW of vertical bars is played into a DIB section and the left
// column of every ink run (and the top ink row) is printed, one line per case, so the win32 build
// under Wine and the linux build can be diffed line by line. The win32 build also prints the world
// transform the player had set when the text record ran (EnumEnhMetaFile), which the layout models
// are computed from.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "qel_gdi_api.h"
#include "tests/support/emf_writer.h"

namespace {
namespace test = qel::test;

constexpr int kCanvasW = 720, kCanvasH = 260;

struct Case {
  int frame_left = 0, frame_top = 0;  // 0.01 mm
  double scale_x = 1, scale_y = 1;
  int rect_left = 0, rect_top = 0;
  int ref_x = 0, ref_y = 0;  // logical
  int mode = 1;              // record graphics mode
  int flip = 0;              // 0 none, 1 y flipped, 2 x flipped (MM_ANISOTROPIC window extent)
  int height = -20;
  bool pdy = false;  // dashes moved by (x, y) width pairs instead of bars by widths
};

#ifdef _WIN32
XFORM g_seen{};
int CALLBACK Spy(HDC hdc, HANDLETABLE* table, const ENHMETARECORD* record, int handles, LPARAM) {
  if (record->iType == EMR_EXTTEXTOUTW) GetWorldTransform(hdc, &g_seen);
  return PlayEnhMetaFileRecord(hdc, table, record, static_cast<UINT>(handles));
}
#endif

test::Bytes Build(const Case& c, RECTL* frame_out) {
  // 200 x 100 reference pixels of the default reference device (1024 px per 271 mm).
  const RECTL frame{c.frame_left, c.frame_top, c.frame_left + 200 * 27100 / 1024, c.frame_top + 100 * 20300 / 768};
  *frame_out = frame;
  test::EmfWriter w(frame, RECTL{0, 0, 0, 0});
  if (c.flip != 0) {
    w.SetMapMode(MM_ANISOTROPIC);
    const int fx = c.frame_left * 1024 / 27100, fy = c.frame_top * 768 / 20300;
    if (c.flip == 1) {
      w.SetWindowExt(1, -1).SetViewportExt(1, 1).SetWindowOrg(0, 2 * fy + 100);
    } else {
      w.SetWindowExt(-1, 1).SetViewportExt(1, 1).SetWindowOrg(2 * fx + 200, 0);
    }
  }
  test::EmfWriter::Font font;
  font.height = c.height;
  font.face = "Liberation Mono";
  font.quality = NONANTIALIASED_QUALITY;
  w.SetTextColor(RGB(0, 0, 0)).SetBkMode(TRANSPARENT);
  w.ExtCreateFontIndirectW(1, font).Select(1).SetTextAlign(TA_LEFT | TA_BASELINE);
  static const int32_t kDx[] = {9, 10, 11, 7, 13, 10, 9, 12, 8, 11, 10, 14};
  static const int32_t kPairs[] = {13, 3, 13, 5, 13, -4, 13, 7, 13, 2, 13, -6, 13, 9, 13, -5};
  if (c.pdy) {
    w.ExtTextOutW(c.ref_x, c.ref_y, ETO_PDY, RECTL{0, 0, 0, 0}, "--------", std::span<const int32_t>(kPairs),
                  static_cast<uint32_t>(c.mode));
  } else {
    w.ExtTextOutW(c.ref_x, c.ref_y, 0, RECTL{0, 0, 0, 0}, "||||||||||||", std::span<const int32_t>(kDx),
                  static_cast<uint32_t>(c.mode));
  }
  w.SelectStock(SYSTEM_FONT);
  w.Delete(1);
  return w.Finish();
}

void Run(HDC dc, const uint8_t* bits, const Case& c) {
  RECTL frame{};
  const test::Bytes bytes = Build(c, &frame);
  PatBlt(dc, 0, 0, kCanvasW, kCanvasH, WHITENESS);
  HENHMETAFILE emf = SetEnhMetaFileBits(static_cast<UINT>(bytes.size()), bytes.data());
  const int w = static_cast<int>(200 * c.scale_x + 0.5), h = static_cast<int>(100 * c.scale_y + 0.5);
  const RECT rect{c.rect_left, c.rect_top, c.rect_left + w, c.rect_top + h};
#ifdef _WIN32
  g_seen = XFORM{};
  EnumEnhMetaFile(dc, emf, Spy, nullptr, &rect);
#else
  PlayEnhMetaFile(dc, emf, &rect);
#endif
  DeleteEnhMetaFile(emf);
  GdiFlush();
  const size_t stride = (kCanvasW * 3 + 3) & ~3u;
  std::vector<bool> ink(kCanvasW, false);
  int top = -1;
  for (int y = 0; y < kCanvasH; ++y) {
    const uint8_t* row = bits + y * stride;
    for (int x = 0; x < kCanvasW; ++x) {
      if (row[3 * x] != 0xFF || row[3 * x + 1] != 0xFF || row[3 * x + 2] != 0xFF) {
        ink[x] = true;
        if (top < 0) top = y;
      }
    }
  }
  if (c.pdy) {
    // The top ink row of every run of inked columns: one dash each.
    std::printf("pdy fl=%d sx=%g rl=%d ry=%d mode=%d flip=%d |", c.frame_left, c.scale_x, c.rect_left, c.ref_y,
                c.mode, c.flip);
    for (int x = 0; x < kCanvasW;) {
      if (!ink[x]) {
        ++x;
        continue;
      }
      int end = x, row = -1;
      while (end < kCanvasW && ink[end]) ++end;
      for (int y = 0; y < kCanvasH && row < 0; ++y) {
        for (int i = x; i < end; ++i) {
          const uint8_t* p = bits + y * stride + 3 * i;
          if (p[0] != 0xFF || p[1] != 0xFF || p[2] != 0xFF) row = y;
        }
      }
      std::printf(" %d:%d", x, row);
      x = end;
    }
#ifdef _WIN32
    std::printf(" | xf %.9g %.9g %.9g %.9g", g_seen.eM11, g_seen.eM22, g_seen.eDx, g_seen.eDy);
#endif
    std::printf("\n");
    return;
  }
  std::printf("case fl=%d ft=%d sx=%g sy=%g rl=%d rt=%d rx=%d ry=%d mode=%d flip=%d h=%d |", c.frame_left,
              c.frame_top, c.scale_x, c.scale_y, c.rect_left, c.rect_top, c.ref_x, c.ref_y, c.mode, c.flip,
              c.height);
  for (int x = 0; x < kCanvasW; ++x) {
    if (ink[x] && (x == 0 || !ink[x - 1])) std::printf(" %d", x);
  }
  std::printf(" | top %d", top);
#ifdef _WIN32
  std::printf(" | xf %.9g %.9g %.9g %.9g", g_seen.eM11, g_seen.eM22, g_seen.eDx, g_seen.eDy);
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
  static const int kFrameLeft[] = {0, 13, 50, 100, 271, 1000, 2717};
  static const double kScale[] = {0.5, 0.75, 0.9, 0.995, 1, 1.3, 1.5, 2, 2.7, 3};
  static const int kRectLeft[] = {0, 3};
  static const int kRefOffset[] = {0, 5, 17};
  static const int kHeight[] = {-20, -12};
  for (int height : kHeight)
  for (int mode = 1; mode <= 2; ++mode) {
    for (int flip = 0; flip <= 2; ++flip) {
      for (int fl : kFrameLeft) {
        for (double s : kScale) {
          for (int rl : kRectLeft) {
            for (int ro : kRefOffset) {
              Case c;
              c.frame_left = fl;
              c.frame_top = fl / 2;
              c.scale_x = s;
              c.scale_y = s;
              c.rect_left = rl;
              c.rect_top = rl;
              c.mode = mode;
              c.height = height;
              c.flip = flip;
              c.ref_x = fl * 1024 / 27100 + ro;
              c.ref_y = c.frame_top * 768 / 20300 + 60;
              if (flip == 2) c.ref_x = fl * 1024 / 27100 + 200 - 150 - ro;
              if (flip == 1) c.ref_y = c.frame_top * 768 / 20300 + 40;
              Run(dc, static_cast<const uint8_t*>(bits), c);
            }
          }
        }
      }
    }
  }
  for (int mode = 1; mode <= 2; ++mode) {
    for (int flip = 0; flip <= 1; ++flip) {
      for (int fl : kFrameLeft) {
        for (double s : kScale) {
          for (int rl : kRectLeft) {
            Case c;
            c.pdy = true;
            c.frame_left = fl;
            c.frame_top = fl / 2 + 7;
            c.scale_x = s;
            c.scale_y = s;
            c.rect_left = rl;
            c.rect_top = rl;
            c.mode = mode;
            c.flip = flip;
            c.ref_x = fl * 1024 / 27100 + 3;
            c.ref_y = c.frame_top * 768 / 20300 + 50;
            Run(dc, static_cast<const uint8_t*>(bits), c);
          }
        }
      }
    }
  }
  SelectObject(dc, old);
  DeleteObject(bmp);
  DeleteDC(dc);
  return 0;
}
