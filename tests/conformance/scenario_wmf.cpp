// WMF scenarios: Windows metafiles built with WmfWriter, converted by SetWinMetaFileBits (as the
// plug-in converts them) and played into the canvas. The plug-in comparison decodes the same files,
// with a placeable header where the scenario names one.
#include <string>

#include "tests/conformance/scenario.h"

namespace qel::conformance {

namespace {

constexpr COLORREF kRed = RGB(220, 20, 60);
constexpr COLORREF kBlue = RGB(30, 60, 200);
constexpr COLORREF kGreen = RGB(20, 160, 40);
constexpr COLORREF kOrange = RGB(250, 150, 10);

using Placeable = test::WmfWriter::Placeable;
using WmfBody = std::function<void(test::WmfWriter&)>;

void Add(std::vector<Scenario>& out, std::string name, Canvas canvas, WmfBody body,
         std::optional<METAFILEPICT> picture, std::optional<Placeable> placeable) {
  Scenario s;
  s.name = std::move(name);
  s.canvas = std::move(canvas);
  s.wmf = [body](std::optional<Placeable> p) {
    test::WmfWriter w;
    body(w);
    return w.Finish(p);
  };
  s.wmf_picture = picture;
  s.placeable = placeable;
  out.push_back(std::move(s));
}

// The standard picture in a 400 x 300 window.
void Shapes(test::WmfWriter& w) {
  w.SetMapMode(MM_ANISOTROPIC).SetWindowOrg(0, 0).SetWindowExt(400, 300);
  w.CreatePenIndirect(PS_SOLID, 1, kBlue);   // object 0
  w.CreateBrushIndirect(BS_SOLID, kRed, 0);  // object 1
  w.SelectObject(0).SelectObject(1);
  w.Rectangle(20, 20, 210, 160);
  w.CreateBrushIndirect(BS_HATCHED, kGreen, HS_DIAGCROSS);  // object 2 reuses no slot: 1 is live
  w.SelectObject(2).DeleteObject(1);
  w.Ellipse(180, 60, 390, 290);
  w.CreateBrushIndirect(BS_SOLID, kOrange, 0);  // takes the freed slot 1
  w.SelectObject(1);
  const POINTS tri[] = {{30, 290}, {120, 170}, {200, 290}};
  w.Polygon(tri);
  w.MoveTo(0, 299).LineTo(399, 0);
  const POINTS line[] = {{220, 180}, {380, 280}, {240, 290}};
  w.Polyline(line);
  w.SetPixel(5, 5, kGreen);
}

METAFILEPICT Picture(LONG mode, LONG x, LONG y) {
  METAFILEPICT p{};
  p.mm = mode;
  p.xExt = x;
  p.yExt = y;
  p.hMF = nullptr;
  return p;
}

Placeable Box(int16_t right, int16_t bottom, uint16_t inch) {
  Placeable p;
  p.right = right;
  p.bottom = bottom;
  p.units_per_inch = inch;
  return p;
}

}  // namespace

void AddWmfScenarios(std::vector<Scenario>& out) {
  const Canvas c = Rgb24(40, 30);
  Add(out, "wmf_shapes_nullpict", c, Shapes, std::nullopt, Box(400, 300, 1440));
  // 40 x 30 pixels of the default screen in 0.01 mm, the way a host describes the picture.
  Add(out, "wmf_shapes_pict_aniso", c, Shapes, Picture(MM_ANISOTROPIC, 1058, 793), Box(400, 300, 576));
  Add(out, "wmf_shapes_pict_iso", c, Shapes, Picture(MM_ISOTROPIC, 1058, 1058), std::nullopt);
  Add(out, "wmf_shapes_grey8", Grey8(40, 30), Shapes, std::nullopt, std::nullopt);
  Add(out, "wmf_clip", c,
      [](test::WmfWriter& w) {
        w.SetMapMode(MM_ANISOTROPIC).SetWindowOrg(0, 0).SetWindowExt(400, 300);
        w.IntersectClipRect(30, 20, 350, 260).ExcludeClipRect(100, 100, 200, 180);
        w.SaveDC().IntersectClipRect(0, 0, 200, 300);
        w.CreateBrushIndirect(BS_SOLID, kRed, 0).SelectObject(0);
        w.Rectangle(0, 0, 400, 300);
        w.RestoreDC(-1);
        w.CreateBrushIndirect(BS_SOLID, kBlue, 0).SelectObject(1).DeleteObject(0);
        w.Ellipse(150, 50, 390, 290);
      },
      std::nullopt, Box(400, 300, 1440));
  Add(out, "wmf_mm_text", c,
      [](test::WmfWriter& w) {
        // No window extent at all: the converter must still size the picture somehow.
        w.CreatePenIndirect(PS_DASH, 1, kBlue).SelectObject(0);
        w.CreateBrushIndirect(BS_HATCHED, kRed, HS_CROSS).SelectObject(1);
        w.SetBkMode(TRANSPARENT);
        w.Rectangle(2, 2, 30, 25);
        w.MoveTo(0, 29).LineTo(39, 0);
      },
      std::nullopt, Box(40, 30, 96));
  Add(out, "wmf_polypolygon_rop2", c,
      [](test::WmfWriter& w) {
        w.SetMapMode(MM_ANISOTROPIC).SetWindowOrg(0, 0).SetWindowExt(80, 60);
        w.SetPolyFillMode(WINDING).SetRop2(R2_XORPEN);
        w.CreateBrushIndirect(BS_SOLID, kGreen, 0).SelectObject(0);
        const std::vector<std::vector<POINTS>> polys = {{{4, 4}, {40, 4}, {40, 40}, {4, 40}},
                                                        {{16, 16}, {76, 16}, {76, 56}, {16, 56}}};
        w.PolyPolygon(polys);
      },
      std::nullopt, Box(80, 60, 192));
  Add(out, "wmf_patblt_bkmode", c,
      [](test::WmfWriter& w) {
        w.SetMapMode(MM_ANISOTROPIC).SetWindowOrg(0, 0).SetWindowExt(40, 30);
        w.SetBkColor(kOrange).SetBkMode(OPAQUE);
        w.CreateBrushIndirect(BS_HATCHED, kBlue, HS_BDIAGONAL).SelectObject(0);
        w.PatBlt(2, 2, 30, 20, PATCOPY);
        w.PatBlt(10, 10, 28, 18, PATINVERT);
      },
      std::nullopt, Box(40, 30, 96));
  // Wine's SetWinMetaFileBits corrupts its heap on an 8-bit DIB whose biClrUsed is 0 (the implied
  // 256 entries) and the win32 run crashes there; the same table with biClrUsed = 256 converts.
  for (uint32_t used : {0u, 256u}) {
    Add(out, used ? "wmf_stretchdib8_clrused256" : "wmf_stretchdib8", c,
        [used](test::WmfWriter& w) {
          w.SetMapMode(MM_ANISOTROPIC).SetWindowOrg(0, 0).SetWindowExt(120, 90);
          test::DibDesc d = SourceDib(8, 11, 9);
          d.colors_used = used;
          w.StretchDib(5, 5, 110, 80, 0, 0, 11, 9, DIB_RGB_COLORS, SRCCOPY, test::PackDib(d));
        },
        std::nullopt, Box(120, 90, 576));
  }
  Add(out, "wmf_stretchdib4_srcinvert", Rgb24(40, 30, Background::kPattern),
      [](test::WmfWriter& w) {
        w.SetMapMode(MM_ANISOTROPIC).SetWindowOrg(0, 0).SetWindowExt(120, 90);
        w.StretchDib(5, 5, 110, 80, 1, 1, 9, 7, DIB_RGB_COLORS, SRCINVERT,
                     test::PackDib(SourceDib(4, 11, 9)));
      },
      std::nullopt, Box(120, 90, 576));
  Add(out, "wmf_viewport", c,
      [](test::WmfWriter& w) {
        w.SetMapMode(MM_ANISOTROPIC).SetWindowOrg(-10, -10).SetWindowExt(200, 150);
        w.SetViewportOrg(3, 2).SetViewportExt(40, -30);
        w.CreateBrushIndirect(BS_SOLID, kRed, 0).SelectObject(0);
        w.Rectangle(0, 0, 100, 80);
        w.Ellipse(60, 40, 180, 130);
      },
      std::nullopt, Box(200, 150, 720));
}

}  // namespace qel::conformance
