// ArcTo, AngleArc and PolyDraw: built from the entry points that draw lines, arcs and Beziers, so
// paths, pens and clipping behave as they do for those. Each moves the current position where the
// platform leaves it.
#include <cmath>
#include <vector>

#include "dc.h"
#include "qel_gdi_limits.h"

using namespace qel::gdi;

namespace {

// Where the ray from the box's centre through (x, y) meets the ellipse inscribed in the box; the
// centre itself when the point is the centre or the box is flat.
POINT OnEllipse(int left, int top, int right, int bottom, int x, int y) {
  const double cx = (static_cast<double>(left) + right) / 2, cy = (static_cast<double>(top) + bottom) / 2;
  const double a = std::fabs(static_cast<double>(right) - left) / 2, b = std::fabs(static_cast<double>(bottom) - top) / 2;
  const double dx = x - cx, dy = y - cy;
  if (a == 0 || b == 0 || (dx == 0 && dy == 0)) return {static_cast<LONG>(std::lround(cx)), static_cast<LONG>(std::lround(cy))};
  const double k = 1 / std::sqrt((dx / a) * (dx / a) + (dy / b) * (dy / b));
  return {static_cast<LONG>(std::lround(cx + dx * k)), static_cast<LONG>(std::lround(cy + dy * k))};
}

bool FitsInt(double v) { return std::isfinite(v) && std::fabs(v) < 1.0e9; }

}  // namespace

BOOL WINAPI ArcTo(HDC hdc, int left, int top, int right, int bottom, int x_start, int y_start, int x_end,
                  int y_end) noexcept {
  if (!GetDc(hdc)) return FALSE;
  // A line from the current position to the arc's start, the arc, and the position at its end.
  const POINT from = OnEllipse(left, top, right, bottom, x_start, y_start);
  const POINT to = OnEllipse(left, top, right, bottom, x_end, y_end);
  if (!LineTo(hdc, from.x, from.y)) return FALSE;
  const BOOL ok = Arc(hdc, left, top, right, bottom, x_start, y_start, x_end, y_end);
  MoveToEx(hdc, to.x, to.y, nullptr);
  return ok;
}

BOOL WINAPI AngleArc(HDC hdc, int x, int y, DWORD radius, FLOAT start_angle, FLOAT sweep_angle) noexcept {
  if (!GetDc(hdc) || radius > static_cast<DWORD>(INT32_MAX / 2) || !std::isfinite(start_angle) ||
      !std::isfinite(sweep_angle)) {
    return FALSE;
  }
  const double r = radius, pi = 3.14159265358979323846;
  const double a0 = start_angle * pi / 180, a1 = (static_cast<double>(start_angle) + sweep_angle) * pi / 180;
  const double sx = x + r * std::cos(a0), sy = y - r * std::sin(a0);
  const double ex = x + r * std::cos(a1), ey = y - r * std::sin(a1);
  const int64_t l = int64_t{x} - radius, t = int64_t{y} - radius, rr = int64_t{x} + radius, bb = int64_t{y} + radius;
  if (!FitsInt(sx) || !FitsInt(sy) || !FitsInt(ex) || !FitsInt(ey) || l < INT32_MIN || t < INT32_MIN ||
      rr > INT32_MAX || bb > INT32_MAX) {
    return FALSE;
  }
  const POINT from{static_cast<LONG>(std::lround(sx)), static_cast<LONG>(std::lround(sy))};
  const POINT to{static_cast<LONG>(std::lround(ex)), static_cast<LONG>(std::lround(ey))};
  if (!LineTo(hdc, from.x, from.y)) return FALSE;
  BOOL ok = TRUE;
  if (radius > 0 && sweep_angle != 0) {
    // Positive sweeps run counterclockwise whatever the DC's arc direction; a full turn or more is
    // the whole circle (start and end on one point close it).
    const int old = SetArcDirection(hdc, sweep_angle > 0 ? AD_COUNTERCLOCKWISE : AD_CLOCKWISE);
    const bool full = std::fabs(sweep_angle) >= 360;
    ok = Arc(hdc, static_cast<int>(l), static_cast<int>(t), static_cast<int>(rr), static_cast<int>(bb), from.x, from.y,
             full ? from.x : to.x, full ? from.y : to.y);
    SetArcDirection(hdc, old);
  }
  MoveToEx(hdc, to.x, to.y, nullptr);
  return ok;
}

BOOL WINAPI PolyDraw(HDC hdc, const POINT* points, const BYTE* types, int count) noexcept {
  auto dc = GetDc(hdc);
  if (!dc || count < 0 || (count > 0 && (!points || !types)) || static_cast<size_t>(count) > kMaxPointsPerCall) {
    return FALSE;
  }
  // The whole array is checked first: an unknown type or a Bezier without its three points draws
  // nothing.
  for (int i = 0; i < count; ++i) {
    const BYTE kind = types[i] & static_cast<BYTE>(~PT_CLOSEFIGURE);
    if (kind == PT_BEZIERTO) {
      if (i + 2 >= count || (types[i + 1] & ~PT_CLOSEFIGURE) != PT_BEZIERTO ||
          (types[i + 2] & ~PT_CLOSEFIGURE) != PT_BEZIERTO) {
        return FALSE;
      }
      i += 2;
    } else if (kind != PT_LINETO && types[i] != PT_MOVETO) {
      return FALSE;
    }
  }
  const bool in_path = PathRecording(*dc);
  POINT figure_start = dc->state.current_position;
  auto close = [&] {
    if (in_path) {
      CloseFigure(hdc);
    } else {
      LineTo(hdc, figure_start.x, figure_start.y);
    }
    MoveToEx(hdc, figure_start.x, figure_start.y, nullptr);
  };
  for (int i = 0; i < count; ++i) {
    const BYTE kind = types[i] & static_cast<BYTE>(~PT_CLOSEFIGURE);
    if (types[i] == PT_MOVETO) {
      MoveToEx(hdc, points[i].x, points[i].y, nullptr);
      figure_start = points[i];
    } else if (kind == PT_LINETO) {
      LineTo(hdc, points[i].x, points[i].y);
      if (types[i] & PT_CLOSEFIGURE) close();
    } else {
      PolyBezierTo(hdc, points + i, 3);
      i += 2;
      if (types[i] & PT_CLOSEFIGURE) close();
    }
  }
  return TRUE;
}
