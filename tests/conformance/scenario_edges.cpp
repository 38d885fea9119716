// Direct-GDI scenarios for curve geometry: seeded random Arcs, Chords and Pies (rays through frame
// vertices included, where the platform's tie rule shows) and random Beziers, flattened in logical
// space by PolyBezier and on the device inside paths.
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>

#include "tests/conformance/scenario.h"

namespace qel::conformance {

namespace {

constexpr int32_t kW = 160, kH = 120;

// A fixed generator, so both targets draw the same figures.
class Seeded {
 public:
  explicit Seeded(uint32_t seed) : state_(seed) {}
  int32_t Below(int32_t n) {
    state_ = state_ * 1103515245u + 12345u;
    return static_cast<int32_t>((state_ >> 8) % static_cast<uint32_t>(n));
  }

 private:
  uint32_t state_;
};

void Add(std::vector<Scenario>& out, std::string name, std::function<void(HDC, Log&)> draw) {
  Scenario s;
  s.name = std::move(name);
  s.canvas = Rgb24(kW, kH);
  s.draw = std::move(draw);
  out.push_back(std::move(s));
}

// One-pixel pens ending open lines: a fan of segments in every direction, drawn by LineTo, Polyline,
// PolyBezier and StrokePath in the four quarters of the canvas under XOR (a pixel painted twice
// shows). Geometric pens end slanted lines on their last pixel, CreatePen pens never do.
enum class ThinPen : uint8_t { kCosmetic, kGeometric, kHatched, kDashed, kHalfScaled };

void ThinEnds(HDC dc, Log& log, ThinPen kind) {
  const LOGBRUSH solid{BS_SOLID, RGB(200, 30, 60), 0};
  const LOGBRUSH hatch{BS_HATCHED, RGB(20, 90, 200), HS_CROSS};
  HPEN pen = nullptr;
  switch (kind) {
    case ThinPen::kCosmetic: pen = CreatePen(PS_SOLID, 1, RGB(200, 30, 60)); break;
    case ThinPen::kGeometric: pen = ExtCreatePen(PS_GEOMETRIC | PS_SOLID | PS_ENDCAP_FLAT, 1, &solid, 0, nullptr); break;
    case ThinPen::kHatched: pen = ExtCreatePen(PS_GEOMETRIC | PS_SOLID, 1, &hatch, 0, nullptr); break;
    case ThinPen::kDashed: pen = ExtCreatePen(PS_GEOMETRIC | PS_DASH, 1, &solid, 0, nullptr); break;
    case ThinPen::kHalfScaled: pen = ExtCreatePen(PS_GEOMETRIC | PS_SOLID, 2, &solid, 0, nullptr); break;
  }
  if (kind == ThinPen::kHalfScaled) {
    SetMapMode(dc, MM_ANISOTROPIC);
    SetWindowExtEx(dc, 2, 2, nullptr);
    SetViewportExtEx(dc, 1, 1, nullptr);
  }
  const int scale = kind == ThinPen::kHalfScaled ? 2 : 1;
  HGDIOBJ old = SelectObject(dc, pen);
  SetROP2(dc, R2_XORPEN);
  static const POINT kEnds[] = {{25, 0},  {25, 1},  {24, 9},  {17, 17}, {9, 24},  {1, 25},  {0, 25},  {-8, 23},
                                {-17, 16}, {-25, 2}, {-25, 0}, {-23, -9}, {-15, -18}, {-2, -25}, {3, -22}, {19, -14}};
  for (int method = 0; method < 4; ++method) {
    const int cx = (method % 2 == 0 ? 40 : 120) * scale, cy = (method < 2 ? 30 : 90) * scale;
    for (const POINT& e : kEnds) {
      const POINT a{cx, cy}, b{cx + e.x * scale, cy + e.y * scale};
      BOOL ok = FALSE;
      switch (method) {
        case 0:
          MoveToEx(dc, a.x, a.y, nullptr);
          ok = LineTo(dc, b.x, b.y);
          break;
        case 1: {
          const POINT pts[2] = {a, b};
          ok = Polyline(dc, pts, 2);
          break;
        }
        case 2: {
          const POINT pts[4] = {a, {a.x + e.x * scale / 3, a.y}, {b.x, b.y - e.y * scale / 3}, b};
          ok = PolyBezier(dc, pts, 4);
          break;
        }
        default:
          BeginPath(dc);
          MoveToEx(dc, a.x, a.y, nullptr);
          LineTo(dc, (a.x + b.x) / 2, a.y);
          LineTo(dc, b.x, b.y);
          EndPath(dc);
          ok = StrokePath(dc);
          break;
      }
      log.Add("ok", ok);
    }
  }
  SelectObject(dc, old);
  DeleteObject(pen);
}

enum class ArcKind : uint8_t { kArc, kChord, kPie };

// Each figure alone in its own colour, so one vertex off shows as a few pixels of that colour.
void RandomArcs(HDC dc, Log& log, ArcKind kind, int direction, uint32_t seed, int pen_width = 1,
                int pen_style = PS_SOLID) {
  Seeded r(seed);
  SetArcDirection(dc, direction);
  for (int i = 0; i < 24; ++i) {
    const int32_t l = r.Below(kW - 20), t = r.Below(kH - 20);
    const int32_t w = 3 + r.Below(60), h = 3 + r.Below(50);
    // Rays through points near the box hit frame vertices exactly now and then.
    const int32_t sx = l - 10 + r.Below(w + 20), sy = t - 10 + r.Below(h + 20);
    const int32_t ex = l - 10 + r.Below(w + 20), ey = t - 10 + r.Below(h + 20);
    HPEN pen = CreatePen(pen_style, pen_width + (pen_width > 1 ? r.Below(4) : 0), RGB(40 * (i % 6), 255 - 10 * i, 90 + 7 * i));
    HBRUSH brush = CreateSolidBrush(RGB(250, 150 + 4 * i, 10));
    HGDIOBJ old_pen = SelectObject(dc, pen);
    HGDIOBJ old_brush = SelectObject(dc, brush);
    BOOL ok = FALSE;
    switch (kind) {
      case ArcKind::kArc: ok = Arc(dc, l, t, l + w, t + h, sx, sy, ex, ey); break;
      case ArcKind::kChord: ok = Chord(dc, l, t, l + w, t + h, sx, sy, ex, ey); break;
      case ArcKind::kPie: ok = Pie(dc, l, t, l + w, t + h, sx, sy, ex, ey); break;
    }
    log.Add("ok", ok);
    SelectObject(dc, old_brush);
    SelectObject(dc, old_pen);
    DeleteObject(brush);
    DeleteObject(pen);
  }
}

void RandomBeziers(HDC dc, Log& log, bool in_path, uint32_t seed) {
  Seeded r(seed);
  for (int i = 0; i < 12; ++i) {
    POINT p[7];
    // Some control points fall off the canvas, below zero included, and beyond the ends.
    for (POINT& q : p) q = POINT{r.Below(kW + 60) - 30, r.Below(kH + 40) - 20};
    HPEN pen = CreatePen(PS_SOLID, 1, RGB(20 * i, 60, 255 - 20 * i));
    HGDIOBJ old_pen = SelectObject(dc, pen);
    if (in_path) {
      BeginPath(dc);
      MoveToEx(dc, p[0].x, p[0].y, nullptr);
      log.Add("ok", PolyBezierTo(dc, p + 1, 6));
      EndPath(dc);
      log.Add("stroke", StrokePath(dc));
    } else {
      log.Add("ok", PolyBezier(dc, p, 7));
    }
    SelectObject(dc, old_pen);
    DeleteObject(pen);
  }
}

// Logical coordinates shrunk onto the canvas by a fractional scale: PolyBezier flattens before the
// mapping, a path after it.
void Scaled(HDC dc) {
  SetMapMode(dc, MM_ANISOTROPIC);
  SetWindowExtEx(dc, 30, 40, nullptr);
  SetViewportExtEx(dc, 23, 29, nullptr);
}

// ArcTo and AngleArc from a moving current position; the position each leaves is logged.
void ArcTos(HDC dc, Log& log, int pen_width, uint32_t seed) {
  Seeded r(seed);
  HPEN pen = CreatePen(PS_SOLID, pen_width, RGB(30, 60, 200));
  HGDIOBJ old_pen = SelectObject(dc, pen);
  MoveToEx(dc, 5, 5, nullptr);
  for (int i = 0; i < 10; ++i) {
    const int32_t l = r.Below(kW - 30), t = r.Below(kH - 30), w = 3 + r.Below(50), h = 3 + r.Below(40);
    SetArcDirection(dc, i % 3 ? AD_COUNTERCLOCKWISE : AD_CLOCKWISE);
    log.Add("arcto", ArcTo(dc, l, t, l + w, t + h, r.Below(kW), r.Below(kH), r.Below(kW), r.Below(kH)));
    POINT cp{};
    GetCurrentPositionEx(dc, &cp);
    log.Add("x", cp.x);
    log.Add("y", cp.y);
  }
  for (int i = 0; i < 6; ++i) {
    const float start = static_cast<float>(r.Below(720)) - 360, sweep = static_cast<float>(r.Below(900)) - 450;
    log.Add("anglearc", AngleArc(dc, 20 + r.Below(kW - 40), 20 + r.Below(kH - 40), 3 + r.Below(30), start, sweep));
    POINT cp{};
    GetCurrentPositionEx(dc, &cp);
    log.Add("x", cp.x);
    log.Add("y", cp.y);
  }
  SelectObject(dc, old_pen);
  DeleteObject(pen);
}

// Geometric pens of hatched and user-styled brushes on lines, a polyline, a rectangle and an ellipse
// over a grey ground, each case in its own band.
struct GeometricPenCase {
  const char* name;
  DWORD style;
  DWORD width;
  UINT hatch;  // BS_HATCHED with this hatch when below 99, else BS_SOLID
  std::vector<DWORD> dashes;
  int bk_mode;
};

void GeometricPens(HDC dc, Log& log, const GeometricPenCase& c) {
  HBRUSH ground = CreateSolidBrush(RGB(180, 180, 180));
  HGDIOBJ old_ground = SelectObject(dc, ground);
  PatBlt(dc, 0, 0, kW, kH, PATCOPY);
  SelectObject(dc, old_ground);
  DeleteObject(ground);
  SetBkMode(dc, c.bk_mode);
  SetBkColor(dc, RGB(250, 220, 40));
  const LOGBRUSH lb{static_cast<UINT>(c.hatch < 99 ? BS_HATCHED : BS_SOLID), RGB(20, 40, 200), c.hatch < 99 ? c.hatch : 0};
  HPEN pen = ExtCreatePen(PS_GEOMETRIC | c.style, c.width, &lb, static_cast<DWORD>(c.dashes.size()),
                          c.dashes.empty() ? nullptr : c.dashes.data());
  log.Add("created", pen != nullptr);
  if (!pen) return;
  HBRUSH fill = CreateSolidBrush(RGB(240, 240, 240));
  HGDIOBJ old_pen = SelectObject(dc, pen);
  HGDIOBJ old_brush = SelectObject(dc, fill);
  MoveToEx(dc, 4, 6, nullptr);
  LineTo(dc, 150, 6);
  MoveToEx(dc, 150, 14, nullptr);
  LineTo(dc, 4, 14);
  MoveToEx(dc, 6, 22, nullptr);
  LineTo(dc, 6, 110);
  MoveToEx(dc, 14, 110, nullptr);
  LineTo(dc, 40, 24);
  const POINT zig[] = {{50, 24}, {90, 30}, {60, 44}, {110, 50}, {150, 24}};
  Polyline(dc, zig, 5);
  Rectangle(dc, 50, 60, 97, 110);
  Ellipse(dc, 104, 60, 152, 112);
  SelectObject(dc, old_brush);
  SelectObject(dc, old_pen);
  DeleteObject(fill);
  DeleteObject(pen);
}

// Large ellipses (hundreds of pixels across, most of each off the canvas) framed by a pen of
// width pen_width, each in its own colour.
void LargeEllipses(HDC dc, Log& log, int pen_width, uint32_t seed) {
  Seeded r(seed);
  for (int i = 0; i < 6; ++i) {
    const int32_t w = 60 + r.Below(600), h = 60 + r.Below(600);
    const int32_t l = -w + 40 + r.Below(kW + w - 80), t = -h + 30 + r.Below(kH + h - 60);
    HPEN pen = CreatePen(PS_SOLID, pen_width, RGB(40 * i, 200 - 30 * i, 90 + 25 * i));
    HGDIOBJ old_pen = SelectObject(dc, pen);
    HGDIOBJ old_brush = SelectObject(dc, GetStockObject(NULL_BRUSH));
    log.Add("ok", Ellipse(dc, l, t, l + w, t + h));
    SelectObject(dc, old_brush);
    SelectObject(dc, old_pen);
    DeleteObject(pen);
  }
}

// The WMF shapes' ellipse as the plug-in plays it: a 400 x 300 window on 1020 x 764 pixels, by the
// mapping mode or by a world transform, looked at through the canvas near its top.
void ScaledEllipse(HDC dc, Log& log, bool world, int pen_width) {
  if (world) {
    SetGraphicsMode(dc, GM_ADVANCED);
    const XFORM x{1020.0f / 400, 0, 0, 764.0f / 300, -560, -140};
    log.Add("xform", SetWorldTransform(dc, &x));
  } else {
    SetMapMode(dc, MM_ANISOTROPIC);
    SetWindowExtEx(dc, 400, 300, nullptr);
    SetViewportExtEx(dc, 1020, 764, nullptr);
    SetViewportOrgEx(dc, -560, -140, nullptr);
  }
  HPEN pen = CreatePen(PS_SOLID, pen_width, RGB(30, 60, 200));
  HBRUSH brush = CreateHatchBrush(HS_DIAGCROSS, RGB(20, 160, 40));
  HGDIOBJ old_pen = SelectObject(dc, pen);
  HGDIOBJ old_brush = SelectObject(dc, brush);
  log.Add("ok", Ellipse(dc, 180, 60, 390, 290));
  SelectObject(dc, old_brush);
  SelectObject(dc, old_pen);
  DeleteObject(brush);
  DeleteObject(pen);
}

// Arcs whose rays run exactly through frame vertices on the middle rows and columns, or beside
// them, and pairs of rays along one direction: small boxes of both height parities in a grid of
// 20-pixel cells, each arc in its own colour.
void ArcRayTies(HDC dc, Log& log, int direction, ArcKind kind, int pen_width) {
  SetArcDirection(dc, direction);
  static const SIZE kBoxes[] = {{5, 5}, {6, 5}, {7, 7}, {8, 6}, {9, 9}, {12, 11}};
  for (int cell = 0; cell < 48; ++cell) {
    const SIZE box = kBoxes[cell % 6];
    const int pair = cell / 6;
    const int l = 3 + (cell % 8) * 20, t = 3 + (cell / 8) * 20, r = l + box.cx, b = t + box.cy;
    const int cx = (l + r) >> 1, cy = (t + b) >> 1;
    // Start and end points: far along the middle row and column, one row off it, and inside the box.
    const POINT rays[][2] = {{{r + 5, cy}, {r + 5, cy}}, {{l - 5, cy - 1}, {l - 5, cy - 1}},
                             {{r + 5, cy}, {r, cy}},     {{l - 5, cy + 1}, {r + 5, cy}},
                             {{r + 5, cy}, {l - 5, cy}}, {{cx, t - 5}, {r - 1, cy}},
                             {{r - 1, cy}, {cx + 1, b + 5}}, {{cx - 1, t - 5}, {cx, b + 5}}};
    const POINT* ray = rays[pair];
    HPEN pen = CreatePen(PS_SOLID, pen_width, RGB(30 * (cell % 8), 250 - 5 * cell, 60 + 4 * cell));
    HGDIOBJ old = SelectObject(dc, pen);
    HGDIOBJ old_brush = SelectObject(dc, GetStockObject(NULL_BRUSH));
    BOOL ok = FALSE;
    switch (kind) {
      case ArcKind::kArc: ok = Arc(dc, l, t, r, b, ray[0].x, ray[0].y, ray[1].x, ray[1].y); break;
      case ArcKind::kChord: ok = Chord(dc, l, t, r, b, ray[0].x, ray[0].y, ray[1].x, ray[1].y); break;
      case ArcKind::kPie: ok = Pie(dc, l, t, r, b, ray[0].x, ray[0].y, ray[1].x, ray[1].y); break;
    }
    log.Add("ok", ok);
    SelectObject(dc, old_brush);
    SelectObject(dc, old);
    DeleteObject(pen);
  }
}

// Closed axis-aligned frames with a user-styled geometric pen whose last dash runs on through the
// start vertex: Polygon, Rectangle and a closed path, frames of several perimeters.
void ClosedUserDashes(HDC dc, Log& log) {
  const LOGBRUSH solid{BS_SOLID, RGB(20, 160, 40), 0};
  const DWORD style[2] = {9, 5};
  HPEN pen = ExtCreatePen(PS_GEOMETRIC | PS_USERSTYLE | PS_ENDCAP_FLAT | PS_JOIN_MITER, 2, &solid, 2, style);
  HGDIOBJ old = SelectObject(dc, pen);
  HGDIOBJ old_brush = SelectObject(dc, GetStockObject(NULL_BRUSH));
  for (int k = 0; k < 4; ++k) {
    const int l = 5 + 38 * k, t = 5, r = l + 25 + 3 * k, b = t + 30 + k;
    const POINT frame[4] = {{l, t}, {r, t}, {r, b}, {l, b}};
    log.Add("polygon", Polygon(dc, frame, 4));
    log.Add("rectangle", Rectangle(dc, l, t + 45, r, b + 45));
    BeginPath(dc);
    MoveToEx(dc, l, t + 75, nullptr);
    LineTo(dc, r, t + 75);
    LineTo(dc, r, t + 110);
    LineTo(dc, l, t + 110);
    CloseFigure(dc);
    EndPath(dc);
    log.Add("path", StrokePath(dc));
  }
  SelectObject(dc, old_brush);
  SelectObject(dc, old);
  DeleteObject(pen);
}

// Filled ellipses under seeded fractional world scales and offsets, one at a time in its own colour
// over a cleared canvas region, so that a shape the transformed box draws differently from the
// rounded box shows per ellipse.
void FractionalEllipses(HDC dc, Log& log, uint32_t seed, bool framed) {
  Seeded r(seed);
  SetGraphicsMode(dc, GM_ADVANCED);
  for (int i = 0; i < 12; ++i) {
    const float sx = 0.3f + static_cast<float>(r.Below(10000)) / 10000, sy = 0.3f + static_cast<float>(r.Below(10000)) / 10000;
    const float ox = static_cast<float>((i % 4) * 40) + static_cast<float>(r.Below(1000)) / 1000;
    const float oy = static_cast<float>((i / 4) * 40) + static_cast<float>(r.Below(1000)) / 1000;
    const int32_t w = 10 + r.Below(25), h = 10 + r.Below(25);
    const XFORM x{sx, 0, 0, sy, ox, oy};
    log.Add("xform", SetWorldTransform(dc, &x));
    HPEN pen = framed ? CreatePen(PS_SOLID, 1, RGB(30, 20 * i, 200)) : static_cast<HPEN>(GetStockObject(NULL_PEN));
    HBRUSH brush = CreateSolidBrush(RGB(250, 120 + 10 * i, 10));
    HGDIOBJ old_pen = SelectObject(dc, pen);
    HGDIOBJ old_brush = SelectObject(dc, brush);
    log.Add("ok", Ellipse(dc, 2, 2, 2 + w, 2 + h));
    SelectObject(dc, old_brush);
    SelectObject(dc, old_pen);
    DeleteObject(brush);
    if (framed) DeleteObject(pen);
  }
}

// Mirrored blits whose source rectangle runs past the bitmap on one or two sides.
struct CutBlitCase {
  const char* name;
  int x, y, cx, cy;      // destination
  int sx, sy, scx, scy;  // source, partly outside the 19 x 13 bitmap
  bool dib;              // StretchDIBits from the packed bits instead of StretchBlt from a DC
};

void CutBlit(HDC dc, Log& log, const CutBlitCase& c) {
  const test::PackedDibParts dib = test::PackDib(SourceDib(24, 19, 13));
  const auto* info = reinterpret_cast<const BITMAPINFO*>(dib.info.data());
  SetStretchBltMode(dc, COLORONCOLOR);
  if (c.dib) {
    log.Add("StretchDIBits", StretchDIBits(dc, c.x, c.y, c.cx, c.cy, c.sx, c.sy, c.scx, c.scy, dib.bits.data(), info,
                                           DIB_RGB_COLORS, SRCCOPY));
    return;
  }
  HDC src = CreateCompatibleDC(dc);
  void* bits = nullptr;
  HBITMAP bm = CreateDIBSection(src, info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (bm && bits) std::memcpy(bits, dib.bits.data(), dib.bits.size());
  HGDIOBJ old = SelectObject(src, bm);
  log.Add("StretchBlt", StretchBlt(dc, c.x, c.y, c.cx, c.cy, src, c.sx, c.sy, c.scx, c.scy, SRCCOPY));
  SelectObject(src, old);
  DeleteObject(bm);
  DeleteDC(src);
}

}  // namespace

void AddEdgeScenarios(std::vector<Scenario>& out) {
  for (int dir : {AD_COUNTERCLOCKWISE, AD_CLOCKWISE}) {
    const std::string suffix = dir == AD_CLOCKWISE ? "_cw" : "_ccw";
    Add(out, "edges_arcs_random" + suffix, [dir](HDC dc, Log& log) { RandomArcs(dc, log, ArcKind::kArc, dir, 11); });
    Add(out, "edges_chords_random" + suffix,
        [dir](HDC dc, Log& log) { RandomArcs(dc, log, ArcKind::kChord, dir, 12); });
    Add(out, "edges_pies_random" + suffix, [dir](HDC dc, Log& log) { RandomArcs(dc, log, ArcKind::kPie, dir, 13); });
  }
  for (int dir : {AD_COUNTERCLOCKWISE, AD_CLOCKWISE}) {
    const std::string suffix = dir == AD_CLOCKWISE ? "_cw" : "_ccw";
    Add(out, "edges_arcs_wide" + suffix, [dir](HDC dc, Log& log) { RandomArcs(dc, log, ArcKind::kArc, dir, 31, 3); });
    Add(out, "edges_chords_wide" + suffix,
        [dir](HDC dc, Log& log) { RandomArcs(dc, log, ArcKind::kChord, dir, 32, 3); });
    Add(out, "edges_pies_wide" + suffix, [dir](HDC dc, Log& log) { RandomArcs(dc, log, ArcKind::kPie, dir, 33, 3); });
    Add(out, "edges_pies_insideframe" + suffix,
        [dir](HDC dc, Log& log) { RandomArcs(dc, log, ArcKind::kPie, dir, 34, 4, PS_INSIDEFRAME); });
  }
  static const GeometricPenCase kPens[] = {
      {"hatch_cross_w5", PS_SOLID | PS_ENDCAP_FLAT, 5, HS_CROSS, {}, TRANSPARENT},
      {"hatch_diag_w4_opaque", PS_SOLID, 4, HS_DIAGCROSS, {}, OPAQUE},
      {"hatch_bdiag_w2_square", PS_SOLID | PS_ENDCAP_SQUARE | PS_JOIN_MITER, 2, HS_BDIAGONAL, {}, OPAQUE},
      {"hatch_horizontal_w7_bevel", PS_SOLID | PS_JOIN_BEVEL, 7, HS_HORIZONTAL, {}, TRANSPARENT},
      {"hatch_vertical_w1", PS_SOLID, 1, HS_VERTICAL, {}, OPAQUE},
      {"hatch_fdiag_dash_w3", PS_DASH | PS_ENDCAP_FLAT, 3, HS_FDIAGONAL, {}, OPAQUE},
      {"user_3_2_w2", PS_USERSTYLE | PS_ENDCAP_FLAT, 2, 99, {3, 2}, OPAQUE},
      {"user_5_3_1_3_w3", PS_USERSTYLE | PS_ENDCAP_FLAT, 3, 99, {5, 3, 1, 3}, TRANSPARENT},
      {"user_4_4_w4_round", PS_USERSTYLE, 4, 99, {4, 4}, OPAQUE},
      {"user_7_2_3_w2_square", PS_USERSTYLE | PS_ENDCAP_SQUARE, 2, 99, {7, 2, 3}, OPAQUE},
      {"user_hatch_6_3_w5", PS_USERSTYLE | PS_ENDCAP_FLAT, 5, HS_CROSS, {6, 3}, OPAQUE},
  };
  for (const GeometricPenCase& c : kPens)
    Add(out, std::string("edges_geometric_") + c.name, [&c](HDC dc, Log& log) { GeometricPens(dc, log, c); });
  static const std::pair<const char*, ThinPen> kThin[] = {{"cosmetic", ThinPen::kCosmetic},
                                                          {"geometric", ThinPen::kGeometric},
                                                          {"hatched", ThinPen::kHatched},
                                                          {"dashed", ThinPen::kDashed},
                                                          {"half_scaled", ThinPen::kHalfScaled}};
  for (const auto& [name, kind] : kThin)
    Add(out, std::string("edges_thin_ends_") + name, [kind](HDC dc, Log& log) { ThinEnds(dc, log, kind); });
  for (int width : {1, 2, 3, 5})
    for (uint32_t seed : {51u, 52u, 53u})
      Add(out, "edges_ellipse_large_w" + std::to_string(width) + "_" + std::to_string(seed),
          [width, seed](HDC dc, Log& log) { LargeEllipses(dc, log, width, seed); });
  Add(out, "edges_geometric_user_closed_frames", [](HDC dc, Log& log) { ClosedUserDashes(dc, log); });
  static const struct {
    const char* name;
    ArcKind kind;
    int width;
  } kTies[] = {{"arcs", ArcKind::kArc, 1}, {"pies", ArcKind::kPie, 1}, {"chords_wide", ArcKind::kChord, 3}};
  for (const auto& tie : kTies)
    for (int dir : {AD_COUNTERCLOCKWISE, AD_CLOCKWISE})
      Add(out, std::string("edges_") + tie.name + "_ray_ties" + (dir == AD_CLOCKWISE ? "_cw" : "_ccw"),
          [&tie, dir](HDC dc, Log& log) { ArcRayTies(dc, log, dir, tie.kind, tie.width); });
  for (uint32_t seed : {61u, 62u})
    for (bool framed : {false, true})
      Add(out, "edges_ellipse_fractional_" + std::string(framed ? "framed_" : "filled_") + std::to_string(seed),
          [seed, framed](HDC dc, Log& log) { FractionalEllipses(dc, log, seed, framed); });
  for (int width : {0, 1, 2})
    for (bool world : {false, true})
      Add(out, std::string("edges_ellipse_scaled_") + (world ? "world" : "mapping") + "_w" + std::to_string(width),
          [world, width](HDC dc, Log& log) { ScaledEllipse(dc, log, world, width); });
  static const CutBlitCase kCutBlits[] = {
      {"blt_mirror_x_left", 100, 10, -60, 40, -5, 2, 15, 8, false},
      {"blt_mirror_x_right", 100, 10, -60, 40, 10, 2, 15, 8, false},
      {"blt_mirror_y_top", 10, 90, 50, -70, 2, -4, 12, 10, false},
      {"blt_mirror_y_bottom", 10, 90, 50, -70, 2, 8, 12, 10, false},
      {"blt_mirror_xy_corner", 140, 110, -120, -90, -6, -3, 30, 20, false},
      {"blt_src_mirror_cut", 10, 10, 90, 60, 22, 15, -16, -11, false},
      {"blt_both_mirror_cut", 130, 100, -100, -80, 16, -2, -20, 9, false},
      {"blt_mirror_shrink_cut", 60, 5, -30, 20, -8, -8, 35, 28, false},
      {"dib_mirror_x_left", 100, 10, -60, 40, -5, 2, 15, 8, true},
      {"dib_mirror_x_right", 100, 10, -60, 40, 10, 2, 15, 8, true},
      {"dib_mirror_y_top", 10, 90, 50, -70, 2, -4, 12, 10, true},
      {"dib_mirror_y_bottom", 10, 90, 50, -70, 2, 8, 12, 10, true},
      {"dib_mirror_xy_corner", 140, 110, -120, -90, -6, -3, 30, 20, true},
      {"dib_src_mirror_cut", 10, 10, 90, 60, 22, 15, -16, -11, true},
      {"dib_both_mirror_cut", 130, 100, -100, -80, 16, -2, -20, 9, true},
      {"dib_mirror_shrink_cut", 60, 5, -30, 20, -8, -8, 35, 28, true},
      {"dib_src_mirror_inside", 10, 10, 90, 60, 17, 12, -15, -10, true},
      {"dib_src_flip_y_inside", 10, 10, 90, 60, 2, 12, 15, -10, true},
      {"dib_src_flip_y_cut_top", 10, 10, 90, 60, 2, 15, 15, -11, true},
      {"dib_src_flip_y_cut_bottom", 10, 10, 90, 60, 2, 5, 15, -8, true},
      {"dib_src_flip_y_cut_right", 10, 10, 90, 60, 10, 12, 15, -10, true},
      {"dib_src_flip_y_from_zero", 10, 10, 90, 60, 2, 0, 15, -10, true},
      {"dib_src_flip_y_whole", 10, 10, 38, 26, 0, 13, 19, -13, true},
  };
  for (const CutBlitCase& c : kCutBlits)
    Add(out, std::string("edges_cut_") + c.name, [&c](HDC dc, Log& log) { CutBlit(dc, log, c); });
  Add(out, "edges_arcto_thin", [](HDC dc, Log& log) { ArcTos(dc, log, 1, 41); });
  Add(out, "edges_arcto_wide", [](HDC dc, Log& log) { ArcTos(dc, log, 5, 42); });
  Add(out, "edges_bezier_random", [](HDC dc, Log& log) { RandomBeziers(dc, log, false, 21); });
  Add(out, "edges_bezier_random_path", [](HDC dc, Log& log) { RandomBeziers(dc, log, true, 22); });
  Add(out, "edges_bezier_scaled", [](HDC dc, Log& log) {
    Scaled(dc);
    RandomBeziers(dc, log, false, 23);
  });
  Add(out, "edges_bezier_scaled_path", [](HDC dc, Log& log) {
    Scaled(dc);
    RandomBeziers(dc, log, true, 24);
  });
}

}  // namespace qel::conformance
