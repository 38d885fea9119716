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
