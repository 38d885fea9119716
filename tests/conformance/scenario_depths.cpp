// One fixed drawing on every DIB format (depth, orientation, masks, colour-table kind), each also
// read back through GetDIBits at every depth: colour matching and format conversion in one place.
#include <string>

#include "tests/conformance/scenario.h"

namespace qel::conformance {

namespace {

// Colours picked to sit between palette entries, including exact ties between cube and grey ramp.
void DrawShapes(HDC dc, Log& log) {
  HPEN pen = CreatePen(PS_SOLID, 1, RGB(128, 128, 128));
  HBRUSH red = CreateSolidBrush(RGB(200, 30, 40));
  HBRUSH blue = CreateSolidBrush(RGB(10, 120, 250));
  HBRUSH mid = CreateSolidBrush(RGB(127, 127, 127));
  HBRUSH hatch = CreateHatchBrush(HS_BDIAGONAL, RGB(0, 200, 100));
  HGDIOBJ old_pen = SelectObject(dc, pen);
  HGDIOBJ old_brush = SelectObject(dc, red);
  log.Add("Rectangle", Rectangle(dc, 1, 1, 14, 10));
  SelectObject(dc, blue);
  log.Add("Ellipse", Ellipse(dc, 10, 4, 29, 17));
  SelectObject(dc, mid);
  static const POINT kTri[] = {{3, 29}, {15, 13}, {21, 29}};
  log.Add("Polygon", Polygon(dc, kTri, 3));
  SelectObject(dc, hatch);
  SetBkColor(dc, RGB(255, 255, 0));
  log.Add("Rectangle", Rectangle(dc, 20, 18, 31, 30));
  SelectObject(dc, old_brush);
  SelectObject(dc, old_pen);
  MoveToEx(dc, 0, 31, nullptr);
  LineTo(dc, 31, 0);
  for (int i = 0; i < 8; ++i) {
    SetPixelV(dc, 24 + i, 1, RGB(i * 36, 255 - i * 36, (i * 90) & 0xFF));
  }
  DeleteObject(hatch);
  DeleteObject(mid);
  DeleteObject(blue);
  DeleteObject(red);
  DeleteObject(pen);
}

void Add(std::vector<Scenario>& out, std::string name, Canvas canvas, bool conversions) {
  Scenario s;
  s.name = std::move(name);
  s.canvas = std::move(canvas);
  s.draw = DrawShapes;
  s.conversions = conversions;
  out.push_back(std::move(s));
}

}  // namespace

void AddDepthScenarios(std::vector<Scenario>& out) {
  struct Format {
    const char* name;
    Canvas canvas;
  };
  Canvas bf32 = Rgb32(32, 32);
  bf32.compression = BI_BITFIELDS;
  bf32.masks[0] = 0x00FF0000;
  bf32.masks[1] = 0x0000FF00;
  bf32.masks[2] = 0x000000FF;
  Canvas odd32 = Rgb32(32, 32);
  odd32.compression = BI_BITFIELDS;
  odd32.masks[0] = 0x000003FF;  // 10-10-10, blue on top
  odd32.masks[1] = 0x000FFC00;
  odd32.masks[2] = 0x3FF00000;
  Canvas two1 = Mono1(32, 32);
  two1.colors = {0x0000FF, 0xFFFF00};  // a mono DIB whose colours are not black and white
  const Format kFormats[] = {
      {"m1", Mono1(32, 32)},     {"c1", two1},          {"v4", Vga4(32, 32)},
      {"g8", Grey8(32, 32)},     {"cube8", Cube8(32, 32)}, {"x555", Rgb555(32, 32)},
      {"r565", Rgb565(32, 32)},  {"rgb24", Rgb24(32, 32)}, {"rgb32", Rgb32(32, 32)},
      {"bf32", bf32},            {"bf1010", odd32},
  };
  for (const Format& f : kFormats) {
    for (bool top_down : {false, true}) {
      Canvas c = f.canvas;
      c.top_down = top_down;
      Add(out, std::string("depth_") + f.name + (top_down ? "_td" : "_bu"), c, true);
    }
  }
  // Odd widths show row padding and partial bytes at 1 and 4 bpp.
  Canvas narrow1 = Mono1(13, 7);
  Add(out, "depth_m1_w13", narrow1, true);
  Canvas narrow4 = Vga4(13, 7);
  Add(out, "depth_v4_w13", narrow4, true);
  Canvas narrow24 = Rgb24(13, 7);
  Add(out, "depth_rgb24_w13", narrow24, true);
  // A colour table of palette indexes resolves through the DC's (default) palette.
  Canvas pal8 = Cube8(32, 32);
  pal8.pal_colors = true;
  pal8.colors.clear();
  for (uint32_t i = 0; i < 256; ++i) pal8.colors.push_back(i % 20);
  Add(out, "depth_palcolors8", pal8, true);
  Canvas pal4 = Vga4(32, 32);
  pal4.pal_colors = true;
  pal4.colors.clear();
  for (uint32_t i = 0; i < 16; ++i) pal4.colors.push_back(19 - i);
  Add(out, "depth_palcolors4", pal4, true);
  Add(out, "depth_pluginmask_white", PluginMask8(32, 32, Background::kPaintWhite), true);
  Add(out, "depth_pluginmask_black", PluginMask8(32, 32, Background::kPaintBlack), true);
  // A short table: the missing entries must come out as something definite.
  Canvas short8 = Grey8(32, 32);
  short8.colors.resize(16);
  Add(out, "depth_g8_short_table", short8, true);
}

}  // namespace qel::conformance
