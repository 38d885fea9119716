// PolyDraw: built from the entry points that draw lines and Beziers, so paths, pens and clipping
// behave as they do for those; it moves the current position where the platform leaves it. (ArcTo
// and AngleArc live with Arc in draw_api.cpp: they share its frame run.)
#include <vector>

#include "dc.h"
#include "qel_gdi_limits.h"

using namespace qel::gdi;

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
