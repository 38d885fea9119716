// WMF scenarios: Windows metafiles built with WmfWriter, converted by SetWinMetaFileBits (as the
// plug-in converts them) and played into the canvas. The plug-in comparison decodes the same files,
// with a placeable header where the scenario names one.
#include <array>
#include <initializer_list>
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

// A META_CREATEREGION payload of (top, bottom, left, right) rectangles, one scan each.
test::Bytes RegionRecord(std::initializer_list<std::array<int16_t, 4>> scans) {
  test::ByteSink body;
  for (const auto& r : scans) {
    body.U16(2);
    for (int16_t v : r) body.U16(static_cast<uint16_t>(v));
    body.U16(2);
  }
  test::ByteSink s;
  s.U16(0);
  s.U16(6);
  s.U32(0);
  s.U16(static_cast<uint16_t>(22 + body.bytes().size()));
  s.U16(static_cast<uint16_t>(scans.size()));
  s.U16(2);
  for (int i = 0; i < 4; ++i) s.U16(0);  // the stored box is not used
  s.Append(body.bytes());
  return s.bytes();
}

// META_CREATEFONTINDIRECT of an aliased face (the glyphs' own edges are not what these scenarios
// look at) and META_EXTTEXTOUT with an optional width array, as 16-bit words.
void AliasedFont(test::WmfWriter& w, int16_t height, const char* face) {
  test::ByteSink p;
  for (int16_t v : {height, int16_t{0}, int16_t{0}, int16_t{0}, int16_t{400}}) p.U16(static_cast<uint16_t>(v));
  for (uint8_t v : {0, 0, 0, 0, 0, 0, NONANTIALIASED_QUALITY, 0}) p.U8(v);
  for (size_t i = 0; face[i] != 0; ++i) p.U8(static_cast<uint8_t>(face[i]));
  p.U8(0);
  w.RecordBytes(0x02FB, p.bytes());
}

void ExtTextOut(test::WmfWriter& w, int16_t x, int16_t y, uint16_t options, const std::string& text,
                std::initializer_list<int16_t> dx) {
  test::ByteSink p;
  for (uint16_t v : {static_cast<uint16_t>(y), static_cast<uint16_t>(x), static_cast<uint16_t>(text.size()), options}) {
    p.U16(v);
  }
  for (char ch : text) p.U8(static_cast<uint8_t>(ch));
  if (text.size() % 2 != 0) p.U8(0);
  for (int16_t d : dx) p.U16(static_cast<uint16_t>(d));
  w.RecordBytes(0x0A32, p.bytes());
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
  // Scaled extents: the conversion bounds them as a DC does (truncating) but playback rounds, so the
  // shapes after each scale land a pixel or more from where the bounds put them.
  Add(out, "wmf_scale_extents", c,
      [](test::WmfWriter& w) {
        w.SetMapMode(MM_ANISOTROPIC).SetWindowOrg(0, 0).SetWindowExt(40, 30).SetViewportExt(7, 5);
        w.CreateBrushIndirect(BS_SOLID, kRed, 0).SelectObject(0);
        w.Record(0x0412, {2, 1, 2, 1});  // SCALEVIEWPORTEXT 1/2, 1/2: 3.5 x 2.5
        w.Rectangle(0, 0, 30, 20);
        w.CreateBrushIndirect(BS_SOLID, kBlue, 0).SelectObject(1);
        w.Record(0x0410, {3, 2, 4, 3});  // SCALEWINDOWEXT 3/4, 2/3: 30 x 20
        w.Rectangle(10, 5, 40, 30);
        w.Record(0x0412, {1000, 1, 3, 7});  // 7/3 and a height that comes out 0
        w.CreateBrushIndirect(BS_SOLID, kGreen, 0).SelectObject(2);
        w.Ellipse(2, 2, 14, 12);
      },
      std::nullopt, Box(40, 30, 96));
  // Shapes whose conversion is the platform's record for record but whose playback differs (reduced
  // from corpus WMFs): ellipses under a shrinking playback transform, with and without a pen (the
  // box's device corners drawn directly match), and a 5 px wide pen round a polygon with a sharp
  // concave spike (the same device points drawn directly differ as well).
  for (const uint16_t style : {uint16_t{PS_NULL}, uint16_t{PS_SOLID}}) {
    Add(out, style == PS_NULL ? "wmf_ellipses_shrunk_nullpen" : "wmf_ellipses_shrunk", c,
        [style](test::WmfWriter& w) {
          w.SetMapMode(MM_ANISOTROPIC).SetWindowOrg(0, 0).SetWindowExt(400, 300);
          w.CreatePenIndirect(style, 0, RGB(0, 0, 0)).CreateBrushIndirect(BS_SOLID, kBlue, 0);
          w.SelectObject(0).SelectObject(1);
          w.Ellipse(13, 17, 158, 143).Ellipse(169, 26, 305, 161).Ellipse(37, 157, 212, 291).Ellipse(221, 171, 389, 288);
          w.SetPixel(0, 0, kGreen).SetPixel(399, 299, kGreen);  // the bounds: the whole window
        },
        std::nullopt, Box(400, 300, 960));
  }
  Add(out, "wmf_polygon_wide_pen_spike", Rgb24(80, 130),
      [](test::WmfWriter& w) {
        w.SetMapMode(MM_ANISOTROPIC).SetWindowOrg(0, 0).SetWindowExt(800, 1300);
        w.CreatePenIndirect(PS_SOLID, 50, RGB(179, 38, 0)).CreateBrushIndirect(BS_SOLID, RGB(224, 125, 46), 0);
        w.SelectObject(0).SelectObject(1);
        const POINTS spike[] = {{530, 1230}, {530, 1150}, {550, 1070}, {560, 1010}, {580, 960}, {600, 920},
                                {620, 890},  {630, 860},  {640, 830},  {650, 790},  {660, 740}, {660, 680},
                                {670, 600},  {680, 500},  {690, 390},  {690, 250},  {690, 100}, {680, 300},
                                {660, 440},  {630, 530},  {610, 580},  {580, 620},  {550, 650}, {530, 700},
                                {530, 770},  {510, 830},  {460, 880},  {400, 930},  {330, 980}, {250, 1030},
                                {190, 1090}, {150, 1150}, {130, 1230}};
        w.Polygon(spike);
        w.SetPixel(0, 0, kGreen).SetPixel(799, 1299, kGreen);
      },
      std::nullopt, Box(800, 1300, 960));
  // Records the conversion writes its own way: blits without a bitmap, odd pen styles, absolute
  // RestoreDC levels, regions as clip and region fills.
  Add(out, "wmf_blits_without_bitmap", c,
      [](test::WmfWriter& w) {
        w.SetMapMode(MM_ANISOTROPIC).SetWindowOrg(0, 0).SetWindowExt(40, 30);
        w.CreateBrushIndirect(BS_HATCHED, kBlue, HS_DIAGCROSS).SelectObject(0);
        w.Record(0x0940, {0x0021, 0x00F0, 0, 0, 0, 20, 30, 5, 7});          // DIBBITBLT: PATCOPY
        w.Record(0x0B41, {0x0049, 0x005A, 0, 0, 0, 0, 0, 25, 35, 2, 2});    // DIBSTRETCHBLT: nothing
      },
      std::nullopt, Box(40, 30, 96));
  Add(out, "wmf_pen_styles", c,
      [](test::WmfWriter& w) {
        w.SetMapMode(MM_ANISOTROPIC).SetWindowOrg(0, 0).SetWindowExt(40, 30);
        const uint16_t styles[] = {PS_DASH, 0x2200, PS_USERSTYLE, PS_NULL | 0x0100, PS_DOT};
        for (int i = 0; i < 5; ++i) {
          w.CreatePenIndirect(styles[i], 1, i % 2 ? kRed : kBlue).SelectObject(static_cast<uint16_t>(i));
          w.MoveTo(2, static_cast<int16_t>(3 + 5 * i)).LineTo(38, static_cast<int16_t>(4 + 5 * i));
        }
      },
      std::nullopt, Box(40, 30, 96));
  Add(out, "wmf_restoredc_levels", c,
      [](test::WmfWriter& w) {
        w.SetMapMode(MM_ANISOTROPIC).SetWindowOrg(0, 0).SetWindowExt(40, 30);
        w.CreateBrushIndirect(BS_SOLID, kGreen, 0).SelectObject(0);
        w.SaveDC().SetWindowOrg(-10, -5).SaveDC().SetWindowExt(20, 15).SaveDC();
        w.Rectangle(0, 0, 8, 8);
        w.RestoreDC(2);  // back to the second save: origin moved, extent 40 x 30
        w.Rectangle(0, 0, 8, 8);
        w.RestoreDC(5).RestoreDC(0);  // nothing saved that deep: no effect
        w.Rectangle(20, 10, 26, 16);
        w.RestoreDC(1);
        w.Ellipse(28, 18, 38, 28);
      },
      std::nullopt, Box(40, 30, 96));
  Add(out, "wmf_region_clip", c,
      [](test::WmfWriter& w) {
        w.SetMapMode(MM_ANISOTROPIC).SetWindowOrg(0, 0).SetWindowExt(400, 300);
        w.RecordBytes(0x06FF, RegionRecord({{2, 14, 3, 25}, {14, 26, 3, 12}, {14, 26, 18, 36}}));
        w.CreateBrushIndirect(BS_SOLID, kRed, 0).SelectObject(1).OverrideObjectCount(3);
        w.SelectObject(0);  // the region, in device pixels, becomes the clip
        w.Rectangle(0, 0, 400, 300);
        w.Record(0x012C, {0});  // SELECTCLIPREGION: the clip goes
        w.CreateBrushIndirect(BS_SOLID, kBlue, 0).SelectObject(2);
        w.Ellipse(250, 150, 390, 290);
      },
      std::nullopt, Box(400, 300, 960));
  Add(out, "wmf_region_fills", c,
      [](test::WmfWriter& w) {
        w.SetMapMode(MM_ANISOTROPIC).SetWindowOrg(0, 0).SetWindowExt(40, 30);
        w.RecordBytes(0x06FF, RegionRecord({{2, 12, 2, 18}, {12, 20, 2, 8}}));
        w.RecordBytes(0x06FF, RegionRecord({{16, 28, 22, 38}}));
        w.CreateBrushIndirect(BS_SOLID, kOrange, 0).CreateBrushIndirect(BS_HATCHED, kBlue, HS_CROSS);
        w.OverrideObjectCount(4);
        w.Record(0x0228, {2, 0});        // FILLREGION: brush, region
        w.Record(0x0429, {2, 3, 3, 1});  // FRAMEREGION: height, width, brush, region
        w.SelectObject(3).Record(0x012B, {0});  // PAINTREGION with the selected brush
        w.Record(0x012A, {1});                  // INVERTREGION
      },
      std::nullopt, Box(40, 30, 96));
  // Text alone sizes the converted frame: a baseline text on a 768/704 page, whose height the
  // recording DC measures through its single-precision scale, and widths one more than the record's
  // bytes, which the conversion replaces by the font's.
  Add(out, "wmf_text_frame_from_bounds", c,
      [](test::WmfWriter& w) {
        w.SetMapMode(MM_ANISOTROPIC).SetWindowOrg(0, 0).SetWindowExt(3008, 704);
        w.SetBkMode(TRANSPARENT);
        AliasedFont(w, -384, "Times New Roman");
        w.SelectObject(0).OverrideObjectCount(1);
        w.Record(0x012E, {TA_BASELINE});
        ExtTextOut(w, 100, 512, 0, "x", {});
        ExtTextOut(w, 700, 512, 0, "hi", {256, 256, 600});
      },
      std::nullopt, std::nullopt);
  // ETO_PDY pairs are not taken either: the converted record keeps the flag with one font width per
  // character, and playback reads those as (x, y) pairs.
  Add(out, "wmf_text_pdy_widths", c,
      [](test::WmfWriter& w) {
        w.SetMapMode(MM_ANISOTROPIC).SetWindowOrg(0, 0).SetWindowExt(3008, 704);
        w.SetBkMode(TRANSPARENT);
        AliasedFont(w, -384, "Times New Roman");
        w.SelectObject(0).OverrideObjectCount(1);
        w.Record(0x012E, {TA_BASELINE});
        ExtTextOut(w, 100, 512, ETO_PDY, "hi", {256, 256, 600, 256});
      },
      std::nullopt, std::nullopt);
  {
    // A writer that counted the placeable header in mtSize: the file ends 11 words early by its header.
    Scenario s;
    s.name = "wmf_mtsize_counts_placeable";
    s.canvas = c;
    s.wmf = [](std::optional<Placeable> p) {
      test::WmfWriter w;
      Shapes(w);
      test::Bytes bytes = w.Finish(p);
      const size_t header = p ? 22 : 0;
      const uint32_t words = static_cast<uint32_t>((bytes.size() - header) / 2 + (p ? 11 : 0));
      for (int i = 0; i < 4; ++i) bytes[header + 6 + i] = static_cast<uint8_t>(words >> (8 * i));
      return bytes;
    };
    s.placeable = Box(400, 300, 1440);
    out.push_back(std::move(s));
  }
}

}  // namespace qel::conformance
