// Direct-GDI scenarios for curve geometry: seeded random Arcs, Chords and Pies (rays through frame
// vertices included, where the platform's tie rule shows) and random Beziers, flattened in logical
// space by PolyBezier and on the device inside paths.
#include <cstdint>
#include <string>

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
