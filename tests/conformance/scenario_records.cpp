// Records the player used to pass over, and records the platform accepts without drawing: meta
// regions, region painting, pens and brushes of every style a file can ask for, alpha blending,
// gradients, and the colour-management and escape records. Each file is played into the 24-bit
// canvas and into the plug-in's 8-bit DIB_PAL_COLORS mask canvas, where the mask passes draw.
#include <cstring>
#include <string>
#include <vector>

#include "tests/conformance/scenario.h"

namespace qel::conformance {

namespace {

// Not every header names these record types.
constexpr uint32_t kEmrDrawEscape = 105, kEmrExtEscape = 106, kEmrForceUfiMapping = 109,
                   kEmrNamedEscape = 110, kEmrSetLinkedUfis = 119;

// Drawing code below hard-codes coordinates for this 48 by 32 canvas, for example cells of 8
// pixels six to a row, so a change of size means revisiting each scenario.
constexpr int32_t kW = 48;
constexpr int32_t kH = 32;

constexpr COLORREF kRed = RGB(220, 20, 60);
constexpr COLORREF kBlue = RGB(30, 60, 200);
constexpr COLORREF kGreen = RGB(20, 160, 40);
constexpr COLORREF kOrange = RGB(250, 150, 10);

// One logical unit is one pixel: a 1000 px / 100 mm reference device and a frame to match.
test::EmfWriter Writer(int32_t w = kW, int32_t h = kH) {
  // Frame units are hundredths of a millimetre. At 1000 px per 100 mm a pixel is 0.1 mm, or 10
  // units, so 48 pixels give a frame width of 480. The bounds rectangle counts its last pixel as
  // inside, hence w - 1 and h - 1.
  return test::EmfWriter(RECTL{0, 0, 10 * w, 10 * h}, RECTL{0, 0, w - 1, h - 1}, SIZEL{1000, 1000},
                         SIZEL{100, 100});
}

using Body = std::function<void(test::EmfWriter&)>;

// The file on the 24-bit canvas and on both mask passes.
void AddPlayed(std::vector<Scenario>& out, const std::string& name, const Body& body,
               Background bg = Background::kOnes) {
  // The body is captured by value because the scenarios keep this callable after AddPlayed has
  // returned. Each call starts a fresh writer, so the colour and mask scenarios play the same
  // records.
  auto bytes = [body] {
    test::EmfWriter w = Writer();
    body(w);
    return w.Finish();
  };
  Scenario rgb;
  rgb.name = "rec_" + name;
  rgb.canvas = Rgb24(kW, kH, bg);
  rgb.emf = bytes;
  out.push_back(rgb);
  Scenario mask;
  mask.name = "rec_" + name + "_mask";
  // The mask canvas starts from kZero whatever bg was passed; bg affects the colour canvas alone.
  mask.canvas = PluginMask8(kW, kH, Background::kZero);
  mask.emf = bytes;
  mask.mask_pair = true;
  out.push_back(mask);
}

// Registers GDI calls made straight on a DC, without a metafile between, so that results can be
// logged too. The same callable serves both canvases, so it must restore the DC's selected objects
// and must not rely on state left by an earlier run.
void AddDirect(std::vector<Scenario>& out, const std::string& name, std::function<void(HDC, Log&)> draw,
               Background bg = Background::kOnes) {
  Scenario rgb;
  rgb.name = "rec_" + name;
  rgb.canvas = Rgb24(kW, kH, bg);
  rgb.draw = draw;
  out.push_back(rgb);
  Scenario mask;
  mask.name = "rec_" + name + "_g8";
  // As with played files, bg does not reach the 8-bit canvas, which starts from kPaintWhite here.
  mask.canvas = PluginMask8(kW, kH, Background::kPaintWhite);
  mask.draw = std::move(draw);
  out.push_back(std::move(mask));
}

// Region data as the region records carry it: RGNDATAHEADER then the rectangles.
std::vector<uint32_t> RegionWords(const std::vector<RECTL>& rects) {
  // The bound is seeded from the first rectangle, so the list must not be empty.
  RECTL bound{rects[0]};
  for (const RECTL& r : rects) {
    bound.left = std::min(bound.left, r.left);
    bound.top = std::min(bound.top, r.top);
    bound.right = std::max(bound.right, r.right);
    bound.bottom = std::max(bound.bottom, r.bottom);
  }
  // Eight header words: header size in bytes, type 1 for rectangles, count, data size at 16 bytes
  // each, and the bound. For {2, 2, 12, 10} and {2, 10, 20, 14} that is 32, 1, 2, 32 and the bound
  // 2, 2, 20, 14, with eight more words of rectangles after it.
  std::vector<uint32_t> words = {32, 1, static_cast<uint32_t>(rects.size()),
                                 static_cast<uint32_t>(rects.size() * 16),
                                 static_cast<uint32_t>(bound.left), static_cast<uint32_t>(bound.top),
                                 static_cast<uint32_t>(bound.right), static_cast<uint32_t>(bound.bottom)};
  for (const RECTL& r : rects) {
    for (int32_t v : {r.left, r.top, r.right, r.bottom}) words.push_back(static_cast<uint32_t>(v));
  }
  return words;
}

// EMR_FILLRGN (71), EMR_FRAMERGN (72), EMR_INVERTRGN (73), EMR_PAINTRGN (74).
void RegionRecord(test::EmfWriter& w, uint32_t type, const std::vector<RECTL>& rects, uint32_t brush = 0,
                  SIZEL stroke = {0, 0}) {
  const std::vector<uint32_t> data = RegionWords(rects);
  // The fifth word is the region data size in bytes, header included: two rectangles make 16
  // words, so 64. The bounds are simply made larger than the canvas.
  std::vector<uint32_t> p = {0, 0, 0xFFFF, 0xFFFF, static_cast<uint32_t>(data.size() * 4)};
  // The record types differ in what stands between the size and the region data: fill has a brush
  // index, frame has a brush index and a stroke size, invert and paint have neither. For those two
  // the brush and stroke arguments are ignored.
  if (type == EMR_FILLRGN || type == EMR_FRAMERGN) p.push_back(brush);
  if (type == EMR_FRAMERGN) {
    p.push_back(static_cast<uint32_t>(stroke.cx));
    p.push_back(static_cast<uint32_t>(stroke.cy));
  }
  p.insert(p.end(), data.begin(), data.end());
  w.Record(type, p);
}

void AddMetaRegions(std::vector<Scenario>& out) {
  // The meta region is the clip in force when it is set; later clips narrow it, never widen it, and
  // offsets, saves and region copies act on the clip alone.
  AddPlayed(out, "metargn_clip", [](test::EmfWriter& w) {
    w.CreateBrush(1, BS_SOLID, kRed, 0).CreateBrush(2, BS_SOLID, kBlue, 0);
    w.CreateBrush(3, BS_SOLID, kGreen, 0).CreateBrush(4, BS_HATCHED, kOrange, HS_DIAGCROSS);
    w.SelectStock(NULL_PEN);
    // The bars below are drawn without a pen, which makes a rectangle one pixel narrower and
    // shorter than its coordinates say. A right edge of 49 is therefore needed to reach column 47.
    // The meta region is now columns 3 to 39 and rows 2 to 27.
    w.IntersectClipRect(3, 2, 40, 28).SetMetaRgn();
    w.Select(1).Rectangle(0, 0, 49, 6);
    // This clip starts at column 20 and the meta region ends before 40, so the blue bar should
    // cover columns 20 to 39.
    w.IntersectClipRect(20, 0, 48, 32).Select(2).Rectangle(0, 6, 49, 12);
    // The offset moves the clip's left edge from 20 to 8 while the meta region stays put, so green
    // spans columns 8 to 35. SaveDC and RestoreDC bracket it so that the shift does not leak into
    // later bars.
    w.SaveDC().OffsetClipRgn(-12, 0).Select(3).Rectangle(0, 12, 49, 16).RestoreDC(-1);
    // The copy replaces the clip, yet the meta region still cuts both pieces: columns 0 to 9
    // shrink to 3 to 9, and 30 to 47 shrink to 30 to 39.
    w.ExtSelectClipRgn(RGN_COPY, std::vector<RECTL>{{0, 16, 10, 24}, {30, 16, 48, 24}});
    w.Select(4).Rectangle(0, 16, 49, 20);
    w.ExtSelectClipRgn(RGN_COPY, {}).Select(1).Rectangle(0, 20, 49, 22);
    // A second SetMetaRgn intersects with the first, leaving columns 3 to 29. The offset comes
    // after the clip has been folded into the meta region, so it must not shift the blue bar; if
    // it moved the meta region, the bar would start at column 8.
    w.IntersectClipRect(0, 0, 30, 32).SetMetaRgn().OffsetClipRgn(5, 0);
    w.Select(2).Rectangle(0, 22, 49, 26);
    // The exclusion should cut a gap at columns 8 to 11 inside the meta region. The bar is also
    // cut at row 28, where the first meta region ended.
    w.ExcludeClipRect(8, 0, 12, 32).Select(3).Rectangle(0, 26, 49, 32);
  });
  // SaveDC keeps the meta region and RestoreDC brings the saved one back.
  AddPlayed(out, "metargn_save", [](test::EmfWriter& w) {
    w.CreateBrush(1, BS_SOLID, kRed, 0).CreateBrush(2, BS_SOLID, kBlue, 0).SelectStock(NULL_PEN);
    // The save has to come before SetMetaRgn, because the meta region cannot be widened again
    // except by restoring a state from before it was set.
    w.SaveDC().IntersectClipRect(5, 5, 25, 25).SetMetaRgn();
    w.Select(1).Rectangle(0, 0, 49, 33);
    // Both blue bars lie wholly outside the 5 to 25 square, one to its right and one below it. If
    // the meta region outlived RestoreDC, neither would appear.
    w.RestoreDC(-1).Select(2).Rectangle(30, 0, 49, 33).Rectangle(0, 26, 49, 33);
  });
}

void AddRegionRecords(std::vector<Scenario>& out) {
  const Body regions = [](test::EmfWriter& w) {
    w.CreateBrush(1, BS_SOLID, kRed, 0).CreateBrush(2, BS_HATCHED, kBlue, HS_CROSS);
    // Green stays selected throughout while the fill and frame records name slots 1 and 2, so a
    // player that used the selected brush in place of the named one would show green there.
    w.CreateBrush(3, BS_SOLID, kGreen, 0).Select(3);
    // The two rectangles have different widths and touch at row 10, giving a stepped region whose
    // bounding box is larger than its area. Filling the box would show at columns 12 to 19 above
    // the step.
    RegionRecord(w, EMR_FILLRGN, {{2, 2, 12, 10}, {2, 10, 20, 14}}, 1);
    RegionRecord(w, EMR_FRAMERGN, {{24, 2, 40, 14}}, 2, {2, 3});
    // PAINTRGN names no brush, so this square takes the selected green one.
    RegionRecord(w, EMR_PAINTRGN, {{2, 18, 14, 30}});
    // This overlaps the green square at columns 8 to 13 and rows 18 to 23, so the inversion covers
    // both painted pixels and untouched background.
    RegionRecord(w, EMR_INVERTRGN, {{8, 16, 30, 24}});
    // Logical units: the world transform scales them.
    w.SetWorldTransform(XFORM{0.5f, 0, 0, 1.5f, 30, 10});
    // With x' = 0.5x + 30 and y' = 1.5y + 10, this rectangle lands on columns 30 to 40 and rows 16
    // to 28.
    RegionRecord(w, EMR_FILLRGN, {{0, 4, 20, 12}}, 2);
    RegionRecord(w, EMR_FRAMERGN, {{20, 4, 34, 13}}, 1, {1, 1});
    // A stock brush index and an unknown one.
    RegionRecord(w, EMR_FILLRGN, {{2, 0, 6, 3}}, ENHMETA_STOCK_OBJECT | BLACK_BRUSH);
    // Slot 9 is never created in this file, so the record names a brush the player cannot find.
    RegionRecord(w, EMR_FILLRGN, {{8, 0, 12, 3}}, 9);
  };
  AddPlayed(out, "regions", regions, Background::kPattern);
}

// The arguments of one ExtCreatePen call, shared by the record and the direct scenario. The dashes
// hold the user-style lengths and stay empty for other styles; one user-style case leaves them
// empty on purpose to form an incomplete request.
struct PenCase {
  uint32_t style, width, brush_style;
  COLORREF color;
  uint32_t hatch;
  std::vector<uint32_t> dashes;
};

// The table mixes combinations the platform accepts with ones it does not, such as a cosmetic pen
// of width 2 or with a hatched brush, and PS_ALTERNATE on a geometric pen's counterpart style. It
// is a function-local static, so references to it remain valid when the scenario callables run
// later.
const std::vector<PenCase>& PenCases() {
  static const std::vector<PenCase> cases = {
      {PS_COSMETIC | PS_NULL, 1, BS_SOLID, kRed, 0, {}},
      {PS_COSMETIC | PS_NULL, 1, BS_NULL, kRed, 0, {}},
      {PS_GEOMETRIC | PS_NULL, 3, BS_SOLID, kRed, 0, {}},
      {PS_GEOMETRIC | PS_NULL, 0, BS_NULL, 0, 0, {}},
      {PS_COSMETIC | PS_SOLID, 1, BS_NULL, kRed, 0, {}},
      {PS_COSMETIC | PS_SOLID, 1, BS_HATCHED, kRed, HS_CROSS, {}},
      {PS_GEOMETRIC | PS_SOLID, 3, BS_HATCHED, kBlue, HS_CROSS, {}},
      {PS_GEOMETRIC | PS_SOLID, 4, BS_NULL, kBlue, 0, {}},
      {PS_COSMETIC | PS_USERSTYLE, 1, BS_SOLID, kBlue, 0, {2, 1}},
      {PS_GEOMETRIC | PS_USERSTYLE | PS_ENDCAP_FLAT, 2, BS_SOLID, kGreen, 0, {3, 2}},
      {PS_COSMETIC | PS_ALTERNATE, 1, BS_SOLID, kGreen, 0, {}},
      {PS_GEOMETRIC | PS_DASH, 1, BS_SOLID, kGreen, 0, {}},
      {PS_COSMETIC | PS_INSIDEFRAME, 1, BS_SOLID, kOrange, 0, {}},
      {PS_COSMETIC | PS_SOLID, 2, BS_SOLID, kOrange, 0, {}},
      {PS_GEOMETRIC | PS_INSIDEFRAME, 3, BS_SOLID, kOrange, 0, {}},
      {PS_COSMETIC | PS_USERSTYLE, 1, BS_SOLID, kRed, 0, {}},
  };
  return cases;
}

// One cell per pen: a rectangle with a grey brush over what the previous pen left selected (a
// solid black pen), so a pen that falls back shows as black.
void AddPens(std::vector<Scenario>& out) {
  AddPlayed(out, "extpens", [](test::EmfWriter& w) {
    w.CreateBrush(1, BS_SOLID, RGB(200, 200, 200), 0).Select(1);
    const auto& cases = PenCases();
    // Cells are 8 by 10 pixels, six to a row, so case 15 sits at x = 25, y = 21. Three rows fit
    // the canvas height, which leaves room for 18 cases before cells fall off the bottom.
    for (size_t i = 0; i < cases.size(); ++i) {
      const PenCase& c = cases[i];
      // The black pen must be selected before each attempt. Otherwise a pen that cannot be made
      // would be drawn with whatever was selected earlier, and the failure would not stand out.
      w.SelectStock(BLACK_PEN);
      w.ExtCreatePen(2, c.style, c.width, c.brush_style, c.color, c.hatch, c.dashes).Select(2);
      const int32_t x = 1 + static_cast<int32_t>(i % 6) * 8, y = 1 + static_cast<int32_t>(i / 6) * 10;
      w.Rectangle(x, y, x + 7, y + 9);
      // The pen is deselected before its slot is deleted, since a selected object should not be
      // deleted, and slot 2 is reused by the next case.
      w.SelectStock(BLACK_PEN).Delete(2);
    }
  });
  AddDirect(out, "extpens_direct", [](HDC dc, Log& log) {
    HBRUSH grey = CreateSolidBrush(RGB(200, 200, 200));
    HGDIOBJ old_brush = SelectObject(dc, grey);
    const auto& cases = PenCases();
    for (size_t i = 0; i < cases.size(); ++i) {
      const PenCase& c = cases[i];
      const LOGBRUSH lb{c.brush_style, c.color, c.hatch};
      // A null style array has to go with a count of zero. The cast is needed because uint32_t and
      // DWORD can be distinct types of the same width.
      HPEN pen = ExtCreatePen(c.style, c.width, &lb, static_cast<DWORD>(c.dashes.size()),
                              c.dashes.empty() ? nullptr : reinterpret_cast<const DWORD*>(c.dashes.data()));
      log.Add("created", pen != nullptr);
      // On failure the black stock pen is selected explicitly, matching the fallback of the record
      // version so that the two pictures can be compared cell by cell.
      HGDIOBJ old = SelectObject(dc, pen ? static_cast<HGDIOBJ>(pen) : GetStockObject(BLACK_PEN));
      const int x = 1 + static_cast<int>(i % 6) * 8, y = 1 + static_cast<int>(i / 6) * 10;
      Rectangle(dc, x, y, x + 7, y + 9);
      // The old pen goes back before the delete, because GDI objects must not be deleted while
      // selected into a DC.
      SelectObject(dc, old);
      if (pen) DeleteObject(pen);
    }
    SelectObject(dc, old_brush);
    DeleteObject(grey);
  });
}

// The three LOGBRUSH fields as a brush record carries them. For hatched brushes the hatch member
// is the pattern number; the table also gives numbers beyond HS_DIAGCROSS and a style value of 99.
struct BrushCase {
  uint32_t style;
  COLORREF color;
  uint32_t hatch;
};

// Brush records of every style; a record whose brush cannot be made leaves the green brush selected.
void AddBrushes(std::vector<Scenario>& out) {
  // Static storage lets the lambda below use the table without capturing it, and keeps it alive
  // until the scenario runs. Among the colours are palette references, including a hatched brush
  // whose colour, 0x01000002, has the form of PALETTEINDEX(2).
  static const BrushCase kCases[] = {
      {BS_SOLID, kRed, 0},          {BS_NULL, kRed, 0},           {BS_HATCHED, kBlue, HS_BDIAGONAL},
      {BS_HATCHED, kBlue, 6},       {BS_HATCHED, kBlue, 99},      {BS_PATTERN, kRed, 0},
      {BS_INDEXED, kRed, 0},        {BS_DIBPATTERNPT, 0, 0},      {BS_DIBPATTERN, 0, 0},
      {BS_SOLID, PALETTEINDEX(3), 0}, {BS_SOLID, PALETTERGB(10, 200, 100), 0}, {BS_HATCHED, 0x01000002, HS_CROSS},
      {BS_HATCHED, kBlue, 11},      {BS_HATCHED, kBlue, 12},      {BS_HATCHED, kBlue, 13},      {99, kRed, 0},
  };
  AddPlayed(out, "brushes", [](test::EmfWriter& w) {
    w.CreateBrush(1, BS_SOLID, kGreen, 0).SelectStock(BLACK_PEN);
    int i = 0;
    for (const BrushCase& c : kCases) {
      // Green is selected before each creation so that a failed brush shows up as a green cell and
      // not as the previous case's brush.
      w.Select(1).CreateBrush(2, c.style, c.color, c.hatch).Select(2);
      const int32_t x = 1 + (i % 6) * 8, y = 1 + (i / 6) * 10;
      w.Rectangle(x, y, x + 7, y + 9);
      // Green goes back in before the delete, so slot 2 is free of any selection when the next
      // record reuses it.
      w.Select(1).Delete(2);
      ++i;
    }
  });
}

// EMR_CREATEMONOBRUSH and EMR_CREATEDIBPATTERNBRUSHPT with each colour usage.
void AddPatternBrushes(std::vector<Scenario>& out) {
  AddPlayed(out, "pattern_brushes", [](test::EmfWriter& w) {
    test::DibDesc mono = SourceDib(1, 8, 8);
    test::DibDesc pal = SourceDib(4, 8, 8);
    // With DIB_PAL_COLORS the colour table holds palette indexes, not colours. The loop below
    // stores 0, 1, 2, 0, 1, 2 and so on for the 16 pixel values, so the brush draws on the first
    // three palette entries alone.
    pal.pal_colors = true;
    pal.colors.clear();
    for (uint32_t k = 0; k < 16; ++k) pal.colors.push_back(k % 3);
    // Text and background colours are set before the brushes are used, because a monochrome
    // pattern brush takes its two colours from the DC.
    w.SetTextColor(kRed).SetBkColor(kBlue).SelectStock(NULL_PEN);
    // Slots 1 and 2 carry the same bitmap, so any difference between the first two squares comes
    // from the record type.
    w.CreateMonoBrush(1, DIB_RGB_COLORS, test::PackDib(mono)).Select(1).Rectangle(1, 1, 16, 16);
    w.CreateDibPatternBrush(2, DIB_RGB_COLORS, test::PackDib(mono)).Select(2).Rectangle(16, 1, 32, 16);
    w.CreateDibPatternBrush(3, DIB_PAL_COLORS, test::PackDib(pal)).Select(3).Rectangle(32, 1, 48, 16);
    // The same palette-indexed DIB is used once before this palette is selected and once after.
    // From here indexes 0, 1 and 2 mean orange, green and red, and index 3 means blue.
    w.CreatePalette(4, std::vector<COLORREF>{kOrange, kGreen, kRed, kBlue}).SelectPalette(4).RealizePalette();
    w.CreateDibPatternBrush(5, DIB_PAL_COLORS, test::PackDib(pal)).Select(5).Rectangle(1, 16, 16, 32);
    w.CreateBrush(6, BS_SOLID, PALETTEINDEX(1), 0).Select(6).Rectangle(16, 16, 32, 32);
    w.CreateBrush(7, BS_SOLID, PALETTERGB(10, 200, 100), 0).Select(7).Rectangle(32, 16, 48, 24);
    w.CreatePen(8, PS_SOLID, 1, PALETTEINDEX(3)).Select(8).MoveTo(32, 28).LineTo(47, 28);
    // The palette has four entries, so index 2 is red while index 40 lies past the end.
    w.SetPixelV(33, 30, PALETTEINDEX(2)).SetPixelV(35, 30, PALETTEINDEX(40));
  });
}

// Records the platform takes without drawing. A colour space made in a slot: does it displace the
// pen that was there?
void AddIgnored(std::vector<Scenario>& out) {
  AddPlayed(out, "ignored", [](test::EmfWriter& w) {
    w.CreatePen(1, PS_SOLID, 1, kRed).CreatePen(2, PS_SOLID, 1, kBlue).CreateBrush(3, BS_SOLID, kGreen, 0);
    w.Select(1).Select(3).Rectangle(1, 1, 8, 8);
    // EMR_CREATECOLORSPACEW: ihCS, LOGCOLORSPACEW (588 bytes), dwFlags, cbData.
    std::vector<uint32_t> cs(2 + 147 + 2, 0);
    // Slot 1 is where the selected red pen lives, which makes the colour space compete with it for
    // the index.
    cs[0] = 1;
    cs[1] = 0x50534F43;  // 'PSOC'
    cs[2] = 0x400;
    cs[3] = 588;
    w.Record(EMR_CREATECOLORSPACEW, cs);
    // Blue is selected first so that choosing slot 1 has a visible effect: a red outline means the
    // slot still gives the pen, a blue one means the selection did nothing.
    w.Select(2).Select(1).Rectangle(9, 1, 16, 8);
    // EMR_CREATECOLORSPACE (ANSI, 328-byte LOGCOLORSPACEA) over the brush slot.
    std::vector<uint32_t> csa(1 + 82, 0);
    csa[0] = 3;
    csa[1] = 0x50534F43;
    csa[2] = 0x400;
    csa[3] = 328;
    w.Record(EMR_CREATECOLORSPACE, csa);
    // The same probe for the brush: white is selected first, so a white box would show that slot 3
    // no longer yields the green brush.
    w.SelectStock(WHITE_BRUSH).Select(3).Rectangle(17, 1, 24, 8);
    w.Record(EMR_SETCOLORSPACE, {1});
    w.Record(EMR_DELETECOLORSPACE, {1});
    w.Select(1).Rectangle(25, 1, 32, 8);
    w.Record(EMR_SETICMMODE, {2});  // ICM_ON
    // The second word is the byte count of the data after it, here 8 for two words. Counts in
    // these hand-built records have to match their payload, or a player could reject the record
    // for its size rather than its type.
    w.Record(kEmrExtEscape, {0x1007, 8, 0x01020304, 0x05060708});
    w.Record(kEmrNamedEscape, {0x1007, 4, 4, 0x00610062, 0x01020304});
    w.Record(kEmrSetLinkedUfis, {1, 0x12345678, 0x9, 0, 0});
    w.Record(kEmrForceUfiMapping, {0x12345678, 0x9});
    w.Record(EMR_COLORCORRECTPALETTE, {0, 0, 1, 0});
    w.Record(EMR_GLSRECORD, {4, 0xDEADBEEF});
    w.Record(EMR_GLSBOUNDEDRECORD, {0, 0, 10, 10, 4, 0xDEADBEEF});
    w.Record(EMR_SETICMPROFILEW, {0, 4, 0, 0x00610062, 0x00000063});
    w.Record(EMR_SETICMPROFILEA, {0, 4, 0, 0x00636261});
    w.Record(EMR_COLORMATCHTOTARGETW, {1, 0, 0, 0});
    std::vector<uint32_t> pfd(10, 0);
    // The first word packs two 16-bit fields: the structure size of 40 bytes, equal to the ten
    // words, and version 1 in the upper half.
    pfd[0] = 40 | (1u << 16);
    w.Record(EMR_PIXELFORMAT, pfd);
    w.Record(kEmrDrawEscape, {0x1007, 0});
    // Drawn after the whole run of records, still with the earlier pen and brush, so that a record
    // that disturbed the DC state or made the player stop would be visible here.
    w.Rectangle(33, 1, 40, 8).Select(2).Rectangle(41, 1, 47, 8);
    w.SetBkColor(kOrange).Record(EMR_SETCOLORADJUSTMENT, {24, 0, 1, 0, 10000, 10000, 10000, 0, 10000, 0, 0});
    // The hatch gaps are filled with the background colour set just before, so this box shows
    // whether SetBkColor still took effect.
    w.CreateBrush(4, BS_HATCHED, kBlue, HS_CROSS).Select(4).Rectangle(1, 10, 47, 20);
    w.Record(EMR_SETLAYOUT, {0}).Rectangle(1, 22, 20, 30).MoveTo(2, 31).LineTo(30, 31);
  });
  AddPlayed(out, "setlayout_rtl", [](test::EmfWriter& w) {
    w.CreateBrush(1, BS_HATCHED, kBlue, HS_CROSS).Select(1);
    // The rectangle and the line both sit left of centre, so a mirrored layout would move them
    // visibly to the right.
    w.Record(EMR_SETLAYOUT, {1}).Rectangle(1, 2, 20, 30).MoveTo(2, 31).LineTo(30, 31);  // LAYOUT_RTL
  });
}

// AlphaBlend from a 32-bit source: constant alpha, per-pixel alpha (premultiplied and not), both at
// once, stretched and mirrored requests, and the calls the platform refuses.
test::DibDesc AlphaSource(int32_t w, int32_t h) {
  // Builds a top-down 32-bit image, hence the negative height. Rows need no padding at four bytes
  // per pixel. The width must be at least 2, because the alpha ramp divides by w - 1.
  test::DibDesc d;
  d.width = w;
  d.height = -h;
  d.bit_count = 32;
  d.bits.resize(static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
  // A fixed seed makes each call return identical pixels, so the played and direct scenarios blend
  // the same source. The multiplication below wraps modulo 2^32, which is well defined for
  // unsigned values.
  uint32_t seed = 7;
  for (int32_t y = 0; y < h; ++y) {
    for (int32_t x = 0; x < w; ++x) {
      seed = seed * 1103515245u + 12345u;
      // Alpha rises from 0 at the left edge to 255 at the right. For a width of 48, column 24 gets
      // 24 * 255 / 47 = 130.
      const uint32_t a = (x * 255 / (w - 1)) & 0xFF;
      uint8_t* p = &d.bits[(static_cast<size_t>(y) * w + x) * 4];
      const uint32_t r = (seed >> 8) & 0xFF, g = (seed >> 16) & 0xFF, b = (y * 37 + x * 5) & 0xFF;
      const bool premultiply = y % 4 != 3;  // one row in four carries colours above its alpha
      // Bytes are stored blue, green, red, alpha. For example, at x = 24, y = 2 blue is 2 * 37 +
      // 24 * 5 = 194, stored as 194 * 130 / 255 = 98. Rows 3, 7, 11 and so on keep the full value.
      p[0] = static_cast<uint8_t>(premultiply ? b * a / 255 : b);
      p[1] = static_cast<uint8_t>(premultiply ? g * a / 255 : g);
      p[2] = static_cast<uint8_t>(premultiply ? r * a / 255 : r);
      p[3] = static_cast<uint8_t>(a);
    }
  }
  return d;
}

// One AlphaBlend call: the destination rectangle comes first, then the source rectangle. The
// constant alpha applies to the whole image, and format chooses whether the source's own alpha
// counts as well.
struct BlendCase {
  const char* name;
  uint8_t constant, format;
  int32_t x, y, cx, cy, sx, sy, scx, scy;
};

// All cases read the same 48 by 32 source. In "outside" the source columns run from 40 to 60, past
// its right edge; "mirror" asks for a negative destination width; "zero" has a constant alpha of
// 0, so the source should contribute nothing.
const BlendCase kBlends[] = {
    {"pixel", 255, AC_SRC_ALPHA, 0, 0, 48, 32, 0, 0, 48, 32},
    {"constant", 100, 0, 0, 0, 48, 32, 0, 0, 48, 32},
    {"both", 160, AC_SRC_ALPHA, 2, 3, 40, 24, 4, 2, 40, 24},
    {"stretch", 255, AC_SRC_ALPHA, 1, 1, 46, 30, 3, 4, 20, 12},
    {"shrink", 200, AC_SRC_ALPHA, 4, 4, 17, 11, 0, 0, 48, 32},
    {"outside", 255, AC_SRC_ALPHA, 0, 0, 20, 20, 40, 0, 20, 20},
    {"mirror", 255, AC_SRC_ALPHA, 40, 2, -30, 20, 0, 0, 30, 20},
    {"zero", 0, AC_SRC_ALPHA, 0, 0, 48, 32, 0, 0, 48, 32},
};

void AddAlphaBlends(std::vector<Scenario>& out) {
  for (const BlendCase& c : kBlends) {
    AddPlayed(out, std::string("alphablend_") + c.name, [c](test::EmfWriter& w) {
      w.AlphaBlend(c.x, c.y, c.cx, c.cy, c.sx, c.sy, c.scx, c.scy, c.constant, c.format,
                   test::PackDib(AlphaSource(48, 32)));
    }, Background::kPattern);
    AddDirect(out, std::string("alphablend_direct_") + c.name, [c](HDC dc, Log& log) {
      const test::PackedDibParts dib = test::PackDib(AlphaSource(48, 32));
      HDC src = CreateCompatibleDC(dc);
      void* bits = nullptr;
      HBITMAP bm = CreateDIBSection(src, reinterpret_cast<const BITMAPINFO*>(dib.info.data()), DIB_RGB_COLORS,
                                    &bits, nullptr, 0);
      // The section was created from the same header the packed bits were made with, so the rows
      // have the same layout and can be copied in one block.
      if (bm && bits) std::memcpy(bits, dib.bits.data(), dib.bits.size());
      HGDIOBJ old = SelectObject(src, bm);
      const BLENDFUNCTION bf{AC_SRC_OVER, 0, c.constant, c.format};
      log.Add("AlphaBlend", AlphaBlend(dc, c.x, c.y, c.cx, c.cy, src, c.sx, c.sy, c.scx, c.scy, bf));
      // The bitmap has to leave the memory DC before it is deleted, and the DC goes last.
      SelectObject(src, old);
      DeleteObject(bm);
      DeleteDC(src);
    }, Background::kPattern);
  }
  // A 24-bit source: constant alpha works, per-pixel alpha is refused.
  AddPlayed(out, "alphablend_rgb24", [](test::EmfWriter& w) {
    const test::PackedDibParts dib = test::PackDib(SourceDib(24, 20, 14));
    w.AlphaBlend(2, 2, 20, 14, 0, 0, 20, 14, 128, 0, dib);
    w.AlphaBlend(24, 2, 20, 14, 0, 0, 20, 14, 255, AC_SRC_ALPHA, dib);
    // The transform maps the 20 by 14 destination to columns 2 to 32 and rows 18 to 28.5, below
    // the two untransformed attempts.
    w.SetWorldTransform(XFORM{1.5f, 0, 0, 0.75f, 2, 18}).AlphaBlend(0, 0, 20, 14, 0, 0, 20, 14, 90, 0, dib);
  }, Background::kPattern);
}


// GradientFill, direct and as EMR_GRADIENTFILL: rectangles each way (vertices in either order),
// triangles of both windings, and a mesh whose last element names a vertex that does not exist.
struct GradientCase {
  // One GradientFill call. Each colour channel of a vertex is 16 bits wide, so full intensity is
  // near 0xFF00 and not 255.
  const char* name;
  ULONG mode;
  std::vector<TRIVERTEX> vertices;
  std::vector<ULONG> mesh;  // two or three indices per element
};

const std::vector<GradientCase>& GradientCases() {
  // In the rectangle cases the second element runs backwards on one or both axes: rect_h goes from
  // x = 40 to x = 6, and rect_v from (44, 28) to (24, 3). The bad-index case has three vertices,
  // yet its second triangle asks for vertex 7.
  static const std::vector<GradientCase> cases = {
      {"rect_h", GRADIENT_FILL_RECT_H,
       {{2, 2, 0xFF00, 0x1000, 0x0000, 0}, {46, 14, 0x0000, 0xE000, 0xFFFF, 0xFF00},
        {40, 16, 0x8000, 0x8000, 0x2000, 0}, {6, 30, 0x1234, 0xFFFF, 0xABCD, 0}},
       {0, 1, 2, 3}},
      {"rect_v", GRADIENT_FILL_RECT_V,
       {{2, 2, 0xFF00, 0x1000, 0x0000, 0}, {20, 30, 0x0000, 0xE000, 0xFFFF, 0xFF00},
        {44, 28, 0x8000, 0x8000, 0x2000, 0}, {24, 3, 0x1234, 0xFFFF, 0xABCD, 0}},
       {0, 1, 2, 3}},
      {"triangles", GRADIENT_FILL_TRIANGLE,
       {{1, 1, 0xFF00, 0, 0, 0}, {30, 4, 0, 0xFF00, 0, 0}, {8, 30, 0, 0, 0xFF00, 0},
        {47, 2, 0xFFFF, 0xFFFF, 0, 0}, {44, 31, 0x2000, 0x9000, 0xF000, 0}, {26, 20, 0x7000, 0x1000, 0x4000, 0}},
       {0, 1, 2, 3, 4, 5}},
      {"triangle_bad_index", GRADIENT_FILL_TRIANGLE,
       {{1, 1, 0xFF00, 0, 0, 0}, {30, 4, 0, 0xFF00, 0, 0}, {8, 30, 0, 0, 0xFF00, 0}},
       {0, 1, 2, 0, 1, 7}},
  };
  return cases;
}

void AddGradients(std::vector<Scenario>& out) {
  for (const GradientCase& c : GradientCases()) {
    // The element count is derived from the index list: four indexes make two rectangles, six make
    // two triangles. A list that is not a multiple of this would silently lose its tail.
    const ULONG per = c.mode == GRADIENT_FILL_TRIANGLE ? 3 : 2;
    AddDirect(out, std::string("gradient_direct_") + c.name, [c, per](HDC dc, Log& log) {
      // GradientFill takes non-const pointers, which is the reason for the casts on captured data.
      log.Add("GradientFill", GradientFill(dc, const_cast<TRIVERTEX*>(c.vertices.data()),
                                           static_cast<ULONG>(c.vertices.size()),
                                           const_cast<ULONG*>(c.mesh.data()),
                                           static_cast<ULONG>(c.mesh.size() / per), c.mode));
    }, Background::kPattern);
    AddPlayed(out, std::string("gradient_") + c.name, [c, per](test::EmfWriter& w) {
      std::vector<uint32_t> p = {0, 0, 47, 31, static_cast<uint32_t>(c.vertices.size()),
                                 static_cast<uint32_t>(c.mesh.size() / per), c.mode};
      for (const TRIVERTEX& v : c.vertices) {
        p.push_back(static_cast<uint32_t>(v.x));
        p.push_back(static_cast<uint32_t>(v.y));
        // Two 16-bit channels share a word with the first in the low half, which gives the
        // TRIVERTEX byte order on a little-endian layout. Red 0xFF00 with green 0x1000 becomes
        // 0x1000FF00.
        p.push_back(static_cast<uint32_t>(v.Red) | static_cast<uint32_t>(v.Green) << 16);
        p.push_back(static_cast<uint32_t>(v.Blue) | static_cast<uint32_t>(v.Alpha) << 16);
      }
      for (ULONG m : c.mesh) p.push_back(m);
      // The same payload is recorded twice. The second time it is halved and moved by (24, 16), so
      // vertex (2, 2) lands on (25, 17) and the copy covers the lower right quarter.
      w.Record(EMR_GRADIENTFILL, p);
      // Scaled by the world transform.
      w.SetWorldTransform(XFORM{0.5f, 0, 0, 0.5f, 24, 16}).Record(EMR_GRADIENTFILL, p);
    }, Background::kPattern);
  }
}

// A PNG made here without a library (stored deflate blocks), so that both targets carry the same
// bytes: width x height RGB, each pixel its own colour.
std::vector<uint8_t> StoredPng(uint32_t width, uint32_t height) {
  // Bitwise CRC-32 as PNG uses it, starting from all ones and complemented at the end. The inner
  // expression 0 - (c & 1) is all ones when the low bit is set and zero otherwise, so the
  // polynomial is applied without a branch.
  auto crc32 = [](const uint8_t* p, size_t n) {
    uint32_t c = 0xFFFFFFFFu;
    for (size_t i = 0; i < n; ++i) {
      c ^= p[i];
      for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
    }
    return ~c;
  };
  std::vector<uint8_t> raw;
  for (uint32_t y = 0; y < height; ++y) {
    raw.push_back(0);  // filter: none
    for (uint32_t x = 0; x < width; ++x) {
      // At the 4 by 3 size used below, the channels stay in range, with maxima of 190, 200 and
      // 150. Much larger images would wrap in the 8-bit casts and could repeat colours.
      raw.push_back(static_cast<uint8_t>(40 + 50 * x));
      raw.push_back(static_cast<uint8_t>(200 - 40 * y));
      raw.push_back(static_cast<uint8_t>(30 * (x + y)));
    }
  }
  // Adler-32 over the uncompressed bytes, which ends the zlib stream. The sum a starts at 1, and
  // both sums are kept modulo 65521.
  uint32_t a = 1, b = 0;
  for (uint8_t v : raw) {
    a = (a + v) % 65521;
    b = (b + a) % 65521;
  }
  // Two zlib header bytes, a final stored block marker, then the length and its complement, low
  // byte first. For 4 by 3 the data is 3 * (1 + 12) = 39 bytes, giving 27 00 D8 FF in hex. The
  // length has 16 bits and there is one block, so raw must stay below 65536 bytes.
  std::vector<uint8_t> z = {0x78, 0x01, 0x01, static_cast<uint8_t>(raw.size()), static_cast<uint8_t>(raw.size() >> 8),
                            static_cast<uint8_t>(~raw.size()), static_cast<uint8_t>(~raw.size() >> 8)};
  z.insert(z.end(), raw.begin(), raw.end());
  const uint32_t adler = b << 16 | a;
  // Unlike the block length above, the checksum is written high byte first.
  for (int shift = 24; shift >= 0; shift -= 8) z.push_back(static_cast<uint8_t>(adler >> shift));
  std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  auto chunk = [&](const char* type, const std::vector<uint8_t>& data) {
    const uint32_t n = static_cast<uint32_t>(data.size());
    for (int shift = 24; shift >= 0; shift -= 8) png.push_back(static_cast<uint8_t>(n >> shift));
    // Marked after the length has been written, because a chunk's CRC covers its type and data but
    // not its length.
    const size_t start = png.size();
    png.insert(png.end(), type, type + 4);
    png.insert(png.end(), data.begin(), data.end());
    const uint32_t c = crc32(&png[start], png.size() - start);
    for (int shift = 24; shift >= 0; shift -= 8) png.push_back(static_cast<uint8_t>(c >> shift));
  };
  std::vector<uint8_t> ihdr;
  for (uint32_t v : {width, height})
    for (int shift = 24; shift >= 0; shift -= 8) ihdr.push_back(static_cast<uint8_t>(v >> shift));
  // The fixed tail of the 13-byte header: bit depth 8, colour type 2, then zeros for compression,
  // filter and interlace.
  ihdr.insert(ihdr.end(), {8, 2, 0, 0, 0});  // 8-bit RGB
  chunk("IHDR", ihdr);
  chunk("IDAT", z);
  chunk("IEND", {});
  return png;
}

// EMR_STRETCHDIBITS of a BI_PNG DIB: written for printers; the platform's DCs draw nothing, linux
// decodes and draws it (intended).
void AddEmbeddedPng(std::vector<Scenario>& out) {
  AddPlayed(out, "stretchdibits_png", [](test::EmfWriter& w) {
    const std::vector<uint8_t> png = StoredPng(4, 3);
    // Offsets count from the start of the record: 8 bytes of type and size plus 18 fixed words of
    // 4 bytes make 80. The 40-byte header follows, so the PNG starts at 120.
    const uint32_t off_bmi = 80, cb_bmi = 40, off_bits = off_bmi + cb_bmi;
    const uint32_t cb_bits = static_cast<uint32_t>(png.size());
    // The first 18 words are the fixed part, and the last ten are the bitmap header. Its word 1
    // means one plane and a bit count of 0, since a PNG carries its own depth; the compression and
    // image size come next.
    std::vector<uint32_t> p = {0, 0, 47, 31, 4, 3, 0, 0, 4, 3, off_bmi, cb_bmi, off_bits, cb_bits,
                               DIB_RGB_COLORS, SRCCOPY, 36, 24, 40, 4, 3, 1, BI_PNG, cb_bits, 0, 0, 0, 0};
    std::vector<uint8_t> bytes(p.size() * 4);
    std::memcpy(bytes.data(), p.data(), bytes.size());
    bytes.insert(bytes.end(), png.begin(), png.end());
    w.RecordBytes(EMR_STRETCHDIBITS, bytes);
  });
}

// Angles in a record are raw IEEE floats inside a word array. Copying the bytes avoids both a
// numeric conversion and an aliasing problem: 30.0f becomes 0x41F00000.
uint32_t FloatBits(float f) {
  uint32_t u = 0;
  std::memcpy(&u, &f, sizeof u);
  return u;
}

// ArcTo, AngleArc and PolyDraw, direct and as records, with a thin pen in both arc directions.
void AddCurves(std::vector<Scenario>& out) {
  AddDirect(out, "curves_direct", [](HDC dc, Log& log) {
    HPEN pen = CreatePen(PS_SOLID, 1, kBlue);
    HGDIOBJ old = SelectObject(dc, pen);
    // ArcTo first draws a line from the current position to the start of the arc, so the position
    // has to be known beforehand.
    MoveToEx(dc, 1, 1, nullptr);
    log.Add("ArcTo", ArcTo(dc, 4, 2, 22, 14, 22, 2, 4, 14));
    // The position is read after each step because these calls move it, and a wrong end point
    // would show in the next figure that continues from there.
    POINT p{};
    GetCurrentPositionEx(dc, &p);
    log.Add("cp.x", p.x);
    log.Add("cp.y", p.y);
    SetArcDirection(dc, AD_CLOCKWISE);
    log.Add("ArcTo2", ArcTo(dc, 26, 2, 46, 15, 46, 8, 36, 2));
    GetCurrentPositionEx(dc, &p);
    log.Add("cp2.x", p.x);
    log.Add("cp2.y", p.y);
    MoveToEx(dc, 2, 30, nullptr);
    log.Add("AngleArc", AngleArc(dc, 10, 22, 7, 30.0f, 200.0f));
    // Nothing moves the position in between, so a line joins the end of the first arc to the start
    // of this one. The negative sweep runs clockwise.
    log.Add("AngleArcNeg", AngleArc(dc, 24, 22, 6, 90.0f, -135.0f));
    GetCurrentPositionEx(dc, &p);
    log.Add("cp3.x", p.x);
    log.Add("cp3.y", p.y);
    const POINT pts[] = {{32, 18}, {44, 18}, {44, 30}, {40, 20}, {36, 30}, {32, 26}, {33, 29}, {46, 31}};
    // The types pair up with the points: a closed triangle, then one Bezier taking three points
    // and ending at (32, 26), then a separate line from (33, 29) to (46, 31).
    const BYTE types[] = {PT_MOVETO, PT_LINETO, PT_LINETO | PT_CLOSEFIGURE, PT_BEZIERTO, PT_BEZIERTO,
                          PT_BEZIERTO, PT_MOVETO, PT_LINETO};
    log.Add("PolyDraw", PolyDraw(dc, pts, types, 8));
    GetCurrentPositionEx(dc, &p);
    log.Add("cp4.x", p.x);
    log.Add("cp4.y", p.y);
    // Bezier points must come in groups of three, so two of them followed by a line make an
    // invalid sequence.
    const BYTE bad[] = {PT_MOVETO, PT_BEZIERTO, PT_BEZIERTO, PT_LINETO};
    log.Add("PolyDrawBad", PolyDraw(dc, pts, bad, 4));
    SelectObject(dc, old);
    DeleteObject(pen);
  });
  AddPlayed(out, "curves", [](test::EmfWriter& w) {
    w.CreatePen(1, PS_SOLID, 1, kBlue).Select(1).MoveTo(1, 1);
    w.Record(EMR_ARCTO, {4, 2, 22, 14, 22, 2, 4, 14});
    w.SetArcDirection(AD_CLOCKWISE).Record(EMR_ARCTO, {26, 2, 46, 15, 46, 8, 36, 2});
    w.MoveTo(2, 30).Record(EMR_ANGLEARC, {10, 22, 7, FloatBits(30.0f), FloatBits(200.0f)});
    w.Record(EMR_ANGLEARC, {24, 22, 6, FloatBits(90.0f), FloatBits(-135.0f)});
    // A played file cannot log the current position, so this line makes it visible by starting
    // where the last arc ended.
    w.LineTo(30, 31);
    // EMR_POLYDRAW: bounds, count, points, then the type bytes padded to 4.
    w.Record(EMR_POLYDRAW, {0, 0, 47, 31, 6, 32, 18, 44, 18, 44, 30, 40, 20, 36, 30, 32, 26,
                            PT_MOVETO | PT_LINETO << 8 | (PT_LINETO | PT_CLOSEFIGURE) << 16 | PT_BEZIERTO << 24,
                            PT_BEZIERTO | PT_BEZIERTO << 8});
    // The 16-bit form packs each point into one word with x in the low half: (46, 31) is 46 | 31
    // << 16. Three type bytes fill the final word, and its top byte stays zero as padding.
    w.Record(EMR_POLYDRAW16, {0, 0, 47, 31, 3, 33 | 29u << 16, 46 | 31u << 16, 20 | 10u << 16,
                              PT_MOVETO | PT_LINETO << 8 | PT_LINETO << 16});
  });
}

// Palette records: entries changed and the palette resized after it was selected; PALETTEINDEX
// colours then follow the new entries.
void AddPaletteRecords(std::vector<Scenario>& out) {
  AddPlayed(out, "palette_entries", [](test::EmfWriter& w) {
    w.CreatePalette(1, std::vector<COLORREF>{kOrange, kGreen, kRed, kBlue}).SelectPalette(1).RealizePalette();
    w.SelectStock(NULL_PEN);
    // Drawn before the entry changes, so this square keeps the original green of index 1 for
    // comparison with the next one.
    w.CreateBrush(2, BS_SOLID, PALETTEINDEX(1), 0).Select(2).Rectangle(1, 1, 16, 16);
    // The words are palette slot, first entry, count and the entries. Red sits in the low byte, so
    // 0x00102030 is red 0x30, green 0x20, blue 0x10.
    w.Record(EMR_SETPALETTEENTRIES, {1, 1, 2, 0x00102030, 0x00C0B0A0});  // entries 1 and 2
    w.CreateBrush(3, BS_SOLID, PALETTEINDEX(1), 0).Select(3).Rectangle(16, 1, 32, 16);
    w.CreateBrush(4, BS_SOLID, PALETTEINDEX(2), 0).Select(4).Rectangle(32, 1, 48, 16);
    // With two entries left, index 3, which was blue, is now past the end. The next resize to six
    // creates entries that nothing has filled in, and index 5 is one of them.
    w.Record(EMR_RESIZEPALETTE, {1, 2});
    w.CreateBrush(5, BS_SOLID, PALETTEINDEX(3), 0).Select(5).Rectangle(1, 16, 16, 32);
    w.Record(EMR_RESIZEPALETTE, {1, 6});
    w.CreateBrush(6, BS_SOLID, PALETTEINDEX(5), 0).Select(6).Rectangle(16, 16, 32, 32);
    w.SetPixelV(40, 20, PALETTEINDEX(0)).SetPixelV(42, 20, PALETTERGB(200, 10, 10));
    w.Record(EMR_SETPALETTEENTRIES, {9, 0, 1, 0x00FFFFFF});  // no palette there
  });
}

// ExtFloodFill both ways over shapes, TransparentBlt (stretched, one colour keyed out) and MaskBlt
// (two raster operations chosen by a monochrome mask).
void AddFillsAndMasks(std::vector<Scenario>& out) {
  AddDirect(out, "floodfill", [](HDC dc, Log& log) {
    HPEN pen = CreatePen(PS_SOLID, 1, kBlue);
    HBRUSH hollow = static_cast<HBRUSH>(GetStockObject(NULL_BRUSH));
    HGDIOBJ old_pen = SelectObject(dc, pen);
    // A hollow brush leaves the insides of the two overlapping outlines untouched, so the floods
    // start on background pixels.
    HGDIOBJ old_brush = SelectObject(dc, hollow);
    Ellipse(dc, 2, 2, 24, 20);
    Rectangle(dc, 20, 6, 40, 28);
    HBRUSH red = CreateSolidBrush(kRed);
    SelectObject(dc, red);
    log.Add("border", ExtFloodFill(dc, 12, 10, kBlue, FLOODFILLBORDER));
    HBRUSH hatch = CreateHatchBrush(HS_DIAGCROSS, kGreen);
    SelectObject(dc, hatch);
    // A surface fill spreads over pixels of the given colour, so the start point has to have that
    // colour. The next call names one the pixel does not have, which tests the refusal.
    log.Add("surface", ExtFloodFill(dc, 30, 20, RGB(255, 255, 255), FLOODFILLSURFACE));
    log.Add("surface_wrong", ExtFloodFill(dc, 30, 20, RGB(1, 2, 3), FLOODFILLSURFACE));
    // The start point lies on the rectangle's left edge at x = 20, so it already has the border
    // colour. The call after it starts at x = 60, beyond the canvas.
    log.Add("border_on_border", ExtFloodFill(dc, 20, 10, kBlue, FLOODFILLBORDER));
    log.Add("outside", ExtFloodFill(dc, 60, 10, kBlue, FLOODFILLBORDER));
    SelectObject(dc, old_pen);
    SelectObject(dc, old_brush);
    DeleteObject(pen);
    DeleteObject(red);
    DeleteObject(hatch);
  });
  AddDirect(out, "transparentblt_direct", [](HDC dc, Log& log) {
    const test::PackedDibParts dib = test::PackDib(SourceDib(24, 20, 14));
    HDC src = CreateCompatibleDC(dc);
    void* bits = nullptr;
    HBITMAP bm = CreateDIBSection(src, reinterpret_cast<const BITMAPINFO*>(dib.info.data()), DIB_RGB_COLORS, &bits,
                                  nullptr, 0);
    if (bm && bits) std::memcpy(bits, dib.bits.data(), dib.bits.size());
    HGDIOBJ old = SelectObject(src, bm);
    // The key is read from the source itself, so it is certain to occur there whatever the test
    // image contains.
    const COLORREF key = GetPixel(src, 3, 3);
    log.Add("TransparentBlt", TransparentBlt(dc, 1, 1, 20, 14, src, 0, 0, 20, 14, key));
    log.Add("stretched", TransparentBlt(dc, 22, 2, 25, 28, src, 2, 1, 12, 10, GetPixel(src, 5, 5)));
    // The source rectangle covers columns 15 to 24 and rows 10 to 19 of a 20 by 14 image, so it
    // runs past both the right and bottom edges.
    log.Add("outside", TransparentBlt(dc, 0, 16, 10, 10, src, 15, 10, 10, 10, key));
    SelectObject(src, old);
    DeleteObject(bm);
    DeleteDC(src);
  }, Background::kPattern);
  AddDirect(out, "maskblt", [](HDC dc, Log& log) {
    const test::PackedDibParts dib = test::PackDib(SourceDib(24, 20, 14));
    HDC src = CreateCompatibleDC(dc);
    void* bits = nullptr;
    HBITMAP bm = CreateDIBSection(src, reinterpret_cast<const BITMAPINFO*>(dib.info.data()), DIB_RGB_COLORS, &bits,
                                  nullptr, 0);
    if (bm && bits) std::memcpy(bits, dib.bits.data(), dib.bits.size());
    HGDIOBJ old = SelectObject(src, bm);
    WORD rows[14];
    // Four-pixel stripes that shift by one per row: 0xF0F0, 0x7878, 0x3C3C, 0x1E1E, then again.
    // Both bytes of each word are equal, so the byte order within the word does not affect the
    // mask.
    for (int i = 0; i < 14; ++i) rows[i] = static_cast<WORD>(0xF0F0u >> (i % 4));
    HBITMAP mask = CreateBitmap(16, 14, 1, 1, rows);
    HBRUSH brush = CreateHatchBrush(HS_CROSS, kOrange);
    HGDIOBJ old_brush = SelectObject(dc, brush);
    // The first operation applies where the mask bit is 1 and the second where it is 0, so this
    // copies the source on the stripes and paints the hatch between them.
    log.Add("MaskBlt", MaskBlt(dc, 2, 2, 16, 14, src, 0, 0, mask, 0, 0, MAKEROP4(SRCCOPY, PATCOPY)));
    log.Add("nomask", MaskBlt(dc, 24, 2, 16, 14, src, 2, 0, nullptr, 0, 0, MAKEROP4(SRCINVERT, PATCOPY)));
    log.Add("dstinvert", MaskBlt(dc, 10, 17, 16, 14, src, 0, 0, mask, 0, 0, MAKEROP4(DSTINVERT, SRCAND)));
    // Starting at mask column 4 leaves 12 of its 16 columns for a 16-pixel blit, so the mask
    // cannot cover the request.
    log.Add("too_small", MaskBlt(dc, 30, 17, 16, 14, src, 0, 0, mask, 4, 0, MAKEROP4(SRCCOPY, PATCOPY)));
    SelectObject(dc, old_brush);
    DeleteObject(brush);
    DeleteObject(mask);
    SelectObject(src, old);
    DeleteObject(bm);
    DeleteDC(src);
  }, Background::kPattern);
  AddPlayed(out, "transparentblt", [](test::EmfWriter& w) {
    const test::PackedDibParts dib = test::PackDib(SourceDib(24, 20, 14));
    // The offset must be taken before the record is written, since it is then used to patch that
    // record's type in place. This works because the two blit records share a layout, with the key
    // colour where StretchBlt holds its raster operation.
    const size_t at = w.NextRecordOffset();
    w.StretchBlt(3, 3, 40, 26, 0x00FFFFFF & 0x1020A0u, 0, 0, 20, 14, &dib);
    w.PatchU32(at, EMR_TRANSPARENTBLT);
  }, Background::kPattern);
}

// Wide pens whose brush is a pattern: EXTCREATEPEN carrying a DIB with BS_PATTERN, BS_DIBPATTERN and
// BS_DIBPATTERNPT, and a hatched one, each stroking one line.
void AddPatternPens(std::vector<Scenario>& out) {
  AddPlayed(out, "pattern_pens", [](test::EmfWriter& w) {
    const test::PackedDibParts dib = test::PackDib(SourceDib(1, 8, 8));
    const uint32_t styles[] = {BS_PATTERN, BS_DIBPATTERN, BS_DIBPATTERNPT, BS_HATCHED};
    w.CreatePen(1, PS_SOLID, 1, kGreen).Select(1);
    int i = 0;
    for (uint32_t bs : styles) {
      // The DIB starts after 8 bytes of type and size plus 11 fixed words, 8 + 44 = 52, and its
      // bits follow the header directly. Adding a word to the fixed part means changing this
      // offset.
      const uint32_t off_bmi = 52, cb_bmi = static_cast<uint32_t>(dib.info.size());
      const uint32_t off_bits = off_bmi + cb_bmi, cb_bits = static_cast<uint32_t>(dib.bits.size());
      const bool has_dib = bs != BS_HATCHED;
      // For the DIB styles the colour word carries the colour-table usage instead of a colour. The
      // hatched pen has no DIB, so its four offset and size words are zero and the colour and
      // hatch words have their usual meaning.
      std::vector<uint32_t> p = {2, has_dib ? off_bmi : 0, has_dib ? cb_bmi : 0, has_dib ? off_bits : 0,
                                 has_dib ? cb_bits : 0, PS_GEOMETRIC | PS_ENDCAP_FLAT, 5, bs,
                                 has_dib ? DIB_RGB_COLORS : kBlue, has_dib ? 0u : HS_DIAGCROSS, 0};
      std::vector<uint8_t> bytes(p.size() * 4);
      std::memcpy(bytes.data(), p.data(), bytes.size());
      if (has_dib) {
        bytes.insert(bytes.end(), dib.info.begin(), dib.info.end());
        bytes.insert(bytes.end(), dib.bits.begin(), dib.bits.end());
      }
      w.RecordBytes(EMR_EXTCREATEPEN, bytes).Select(2);
      // Lines are 7 pixels apart, at y = 4, 11, 18 and 25, so strokes 5 pixels wide do not touch.
      w.MoveTo(2, 4 + 7 * i).LineTo(44, 4 + 7 * i);
      // Returning to the thin green pen frees slot 2 for deletion, and a wide pen that could not
      // be made then shows as a thin green line.
      w.Select(1).Delete(2);
      ++i;
    }
  });
}

// PlgBlt onto an axis-aligned parallelogram, a mirrored one and a rotated one.
void AddPlgBlts(std::vector<Scenario>& out) {
  AddDirect(out, "plgblt", [](HDC dc, Log& log) {
    const test::PackedDibParts dib = test::PackDib(SourceDib(24, 8, 6));
    HDC src = CreateCompatibleDC(dc);
    void* bits = nullptr;
    HBITMAP bm = CreateDIBSection(src, reinterpret_cast<const BITMAPINFO*>(dib.info.data()), DIB_RGB_COLORS, &bits,
                                  nullptr, 0);
    if (bm && bits) std::memcpy(bits, dib.bits.data(), dib.bits.size());
    HGDIOBJ old = SelectObject(src, bm);
    // The three points are where the source's upper left, upper right and lower left corners go;
    // the fourth follows from them. Here 8 by 6 source pixels grow to 16 by 12.
    const POINT plain[3] = {{1, 1}, {17, 1}, {1, 13}};
    // The source's top edge runs down the canvas from (32, 1) to (32, 17) and its left edge runs
    // leftwards, which makes a quarter turn.
    const POINT turned[3] = {{32, 1}, {32, 17}, {20, 1}};
    // The fourth corner is (44 + 20 - 24, 24 + 30 - 20) = (40, 34), below the 32-row canvas, so
    // the sheared image is also clipped.
    const POINT sheared[3] = {{24, 20}, {44, 24}, {20, 30}};
    log.Add("plain", PlgBlt(dc, plain, src, 0, 0, 8, 6, nullptr, 0, 0));
    log.Add("turned", PlgBlt(dc, turned, src, 1, 1, 6, 4, nullptr, 0, 0));
    log.Add("sheared", PlgBlt(dc, sheared, src, 0, 0, 8, 6, nullptr, 0, 0));
    SelectObject(src, old);
    DeleteObject(bm);
    DeleteDC(src);
  }, Background::kPattern);
}

}  // namespace

// Appends to whatever out already holds. The helpers store callables, so no file is built and
// nothing is drawn until a scenario is run.
void AddRecordScenarios(std::vector<Scenario>& out) {
  AddMetaRegions(out);
  AddRegionRecords(out);
  AddPens(out);
  AddBrushes(out);
  AddPatternBrushes(out);
  AddIgnored(out);
  AddAlphaBlends(out);
  AddGradients(out);
  AddEmbeddedPng(out);
  AddCurves(out);
  AddPaletteRecords(out);
  AddFillsAndMasks(out);
  AddPatternPens(out);
  AddPlgBlts(out);
}

}  // namespace qel::conformance
