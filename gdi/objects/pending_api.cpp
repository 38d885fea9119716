// Entry points whose full behaviour is still to come (curves, paths, masked and alpha blits).
// Each is safe: it validates its DC, keeps the state GDI would change, and reports failure where it
// cannot yet draw, so a player skips the record instead of drawing something wrong.
#include <vector>

#include "bezier.h"
#include "dc.h"
#include "handle_table.h"
#include "qel_gdi_limits.h"

using namespace qel::gdi;

namespace {

// Outside a path the platform flattens in logical coordinates and draws the chords as a Polyline
// (probed under an anisotropic scale: device-space flattening matched 0 of 200 curves there).
bool BezierPoints(POINT start, const POINT* points, DWORD count, std::vector<POINT>* out) {
  if (!points || count == 0 || count % 3 != 0) return false;
  out->push_back(start);
  for (DWORD i = 0; i < count; i += 3) {
    if (out->size() + kBezierMaxChords > kMaxPointsPerCall) return false;
    FlattenBezier(out->back(), points[i], points[i + 1], points[i + 2], out);
  }
  return true;
}

// Inside a path bracket the curve joins the path, flattened on the device.
bool RecordBeziers(Dc& dc, const POINT* points, DWORD count) {
  for (DWORD i = 0; i + 2 < count; i += 3)
    if (!PathBezierTo(dc, dc.ToDevice(points[i].x, points[i].y), dc.ToDevice(points[i + 1].x, points[i + 1].y),
                      dc.ToDevice(points[i + 2].x, points[i + 2].y)))
      return false;
  return true;
}

}  // namespace

BOOL WINAPI PolyBezier(HDC hdc, const POINT* points, DWORD count) noexcept {
  if (!points || count < 4 || (count - 1) % 3 != 0 || !GetDc(hdc)) return FALSE;
  if (auto dc = GetDc(hdc); PathRecording(*dc)) {
    if (!PathMoveTo(*dc, dc->ToDevice(points[0].x, points[0].y))) return FALSE;
    return RecordBeziers(*dc, points + 1, count - 1) ? TRUE : FALSE;
  }
  std::vector<POINT> flat;
  if (!BezierPoints(points[0], points + 1, count - 1, &flat)) return FALSE;
  return Polyline(hdc, flat.data(), static_cast<int>(flat.size()));
}

BOOL WINAPI PolyBezierTo(HDC hdc, const POINT* points, DWORD count) noexcept {
  auto dc = GetDc(hdc);
  if (!dc) return FALSE;
  if (PathRecording(*dc)) {
    if (!points || count == 0 || count % 3 != 0) return FALSE;
    const bool ok = RecordBeziers(*dc, points, count);
    dc->state.current_position = points[count - 1];
    return ok ? TRUE : FALSE;
  }
  std::vector<POINT> flat;
  if (!BezierPoints(dc->state.current_position, points, count, &flat)) return FALSE;
  const BOOL ok = Polyline(hdc, flat.data(), static_cast<int>(flat.size()));
  dc->state.current_position = points[count - 1];
  return ok;
}

// Curves join a path already flattened, so a closed path is flat as it stands; without one the call
// fails, as the platform's does.
BOOL WINAPI FlattenPath(HDC hdc) noexcept {
  auto dc = GetDc(hdc);
  return dc && dc->state.path.ready ? TRUE : FALSE;
}
BOOL WINAPI WidenPath(HDC) noexcept { return FALSE; }
int WINAPI GetPath(HDC, LPPOINT, LPBYTE, int) noexcept { return -1; }
HRGN WINAPI PathToRegion(HDC) noexcept { return nullptr; }

