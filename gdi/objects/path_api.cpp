// Paths: the BeginPath/EndPath bracket, recording what drawing calls add (in device pixels, Beziers
// flattened), and FillPath, StrokePath, StrokeAndFillPath and SelectClipPath. Pixels are the raster
// room's (polygon fill, cosmetic and wide strokes); this file never writes one itself, except into
// the scratch mask SelectClipPath reads back as a region.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "bezier.h"
#include "dc.h"
#include "qel_gdi_limits.h"
#include "raster.h"

namespace qel::gdi {
namespace {

bool Room(const DcPath& path, size_t more) { return path.point_count + more <= kMaxPathPoints; }

PathFigure* OpenFigure(DcPath& path) {
  if (path.figures.empty() || path.figures.back().closed) return nullptr;
  return &path.figures.back();
}

}  // namespace

bool PathMoveTo(Dc& dc, POINT device) {
  DcPath& path = dc.state.path;
  if (!Room(path, 1)) return false;
  PathFigure* open = OpenFigure(path);
  // A lone MoveTo replaces the start of a figure that has no segment yet.
  if (open && open->points.size() == 1) {
    open->points[0] = device;
    return true;
  }
  path.figures.push_back({{device}, false});
  ++path.point_count;
  return true;
}

bool PathLineTo(Dc& dc, POINT device) {
  DcPath& path = dc.state.path;
  if (!Room(path, 2)) return false;
  if (!OpenFigure(path)) {
    // After CloseFigure or at the start, the line begins at the current position (or where the
    // closed figure began, which is where the current position is).
    const POINT cp = dc.ToDevice(dc.state.current_position.x, dc.state.current_position.y);
    path.figures.push_back({{cp}, false});
    ++path.point_count;
  }
  path.figures.back().points.push_back(device);
  ++path.point_count;
  return true;
}

bool PathAddFigure(Dc& dc, const POINT* device, size_t count, bool closed) {
  DcPath& path = dc.state.path;
  if (count == 0) return true;
  if (!Room(path, count)) return false;
  path.figures.push_back({std::vector<POINT>(device, device + count), closed});
  path.point_count += count;
  return true;
}

bool PathBezierTo(Dc& dc, POINT c1, POINT c2, POINT end) {
  DcPath& path = dc.state.path;
  if (!Room(path, 1 + kBezierMaxChords)) return false;
  if (!OpenFigure(path)) {
    const POINT cp = dc.ToDevice(dc.state.current_position.x, dc.state.current_position.y);
    path.figures.push_back({{cp}, false});
    ++path.point_count;
  }
  std::vector<POINT>& pts = path.figures.back().points;
  const size_t before = pts.size();
  // In a path the curve is flattened on the device, from the figure's last device point.
  FlattenBezier(pts.back(), c1, c2, end, &pts);
  path.point_count += pts.size() - before;
  return true;
}

}  // namespace qel::gdi

using namespace qel::gdi;

namespace {

// The ready path as polygon points and counts; figures of fewer than two points are left out.
void PolygonsOf(const DcPath& path, std::vector<POINT>* points, std::vector<INT>* counts) {
  for (const PathFigure& f : path.figures) {
    if (f.points.size() < 2) continue;
    points->insert(points->end(), f.points.begin(), f.points.end());
    counts->push_back(static_cast<INT>(f.points.size()));
  }
}

// Takes the ready path off the DC (every use consumes it) and says whether there was one.
bool TakePath(Dc& dc, DcPath* out) {
  if (!dc.state.path.ready) return false;
  *out = std::move(dc.state.path);
  dc.state.path = DcPath();
  return true;
}

}  // namespace

BOOL WINAPI BeginPath(HDC hdc) noexcept {
  auto dc = GetDc(hdc);
  if (!dc) return FALSE;
  dc->state.path = DcPath();
  dc->state.path.open = true;
  return TRUE;
}

BOOL WINAPI EndPath(HDC hdc) noexcept {
  auto dc = GetDc(hdc);
  if (!dc || !dc->state.path.open) return FALSE;
  dc->state.path.open = false;
  dc->state.path.ready = true;
  return TRUE;
}

BOOL WINAPI AbortPath(HDC hdc) noexcept {
  auto dc = GetDc(hdc);
  if (!dc) return FALSE;
  dc->state.path = DcPath();
  return TRUE;
}

BOOL WINAPI CloseFigure(HDC hdc) noexcept {
  auto dc = GetDc(hdc);
  if (!dc || !dc->state.path.open) return FALSE;
  auto& figures = dc->state.path.figures;
  if (!figures.empty()) figures.back().closed = true;
  return TRUE;
}

// FillPath, StrokePath and StrokeAndFillPath draw through the ordinary entry points' device-space
// helpers, so brushes, pens, ROP2 and clipping behave as for Polygon and Polyline.
namespace qel::gdi {
BOOL FillDevicePolygons(HDC hdc, const POINT* points, const INT* counts, size_t figures);
BOOL StrokeDeviceFigures(HDC hdc, const std::vector<PathFigure>& figures, bool close_all);
}  // namespace qel::gdi

namespace {

BOOL UsePath(HDC hdc, bool fill, bool stroke) {
  auto dc = GetDc(hdc);
  if (!dc) return FALSE;
  DcPath path;
  if (!TakePath(*dc, &path)) return FALSE;
  if (fill) {
    std::vector<POINT> points;
    std::vector<INT> counts;
    PolygonsOf(path, &points, &counts);
    if (!counts.empty()) FillDevicePolygons(hdc, points.data(), counts.data(), counts.size());
  }
  if (stroke) StrokeDeviceFigures(hdc, path.figures, fill);
  return TRUE;
}

}  // namespace

BOOL WINAPI FillPath(HDC hdc) noexcept { return UsePath(hdc, true, false); }
BOOL WINAPI StrokePath(HDC hdc) noexcept { return UsePath(hdc, false, true); }
BOOL WINAPI StrokeAndFillPath(HDC hdc) noexcept { return UsePath(hdc, true, true); }

// The path's interior becomes a region the way FillPath would paint it: the polygon is rasterised
// into a scratch mask over the drawable area and read back as rectangles, row by row.
BOOL WINAPI SelectClipPath(HDC hdc, int mode) noexcept {
  auto dc = GetDc(hdc);
  if (!dc || mode < RGN_AND || mode > RGN_COPY) return FALSE;
  DcPath path;
  if (!TakePath(*dc, &path)) return FALSE;
  std::vector<POINT> points;
  std::vector<INT> counts;
  PolygonsOf(path, &points, &counts);
  // A path without a single segment (an empty bracket, a lone MoveTo) selects nothing: the call
  // fails and the clip stays as it was, in every mode (probed).
  if (counts.empty()) return FALSE;
  const RECT bounds = dc->DeviceBounds();
  int32_t w = bounds.right - bounds.left, h = bounds.bottom - bounds.top;
  // The scratch mask covers only the figures' box (a pixel wider each way) within the device: a small
  // clip path on a large page then costs its own size, not the page's. Whole-pixel offsets move the
  // rasterised shape and nothing else.
  int32_t left = 0, top = 0;
  if (!points.empty() && w > 0 && h > 0) {
    int64_t x_lo = INT64_MAX, y_lo = INT64_MAX, x_hi = INT64_MIN, y_hi = INT64_MIN;
    for (const POINT& p : points) {
      x_lo = std::min<int64_t>(x_lo, p.x), x_hi = std::max<int64_t>(x_hi, p.x);
      y_lo = std::min<int64_t>(y_lo, p.y), y_hi = std::max<int64_t>(y_hi, p.y);
    }
    left = static_cast<int32_t>(std::clamp<int64_t>(x_lo - 1, 0, w));
    top = static_cast<int32_t>(std::clamp<int64_t>(y_lo - 1, 0, h));
    w = static_cast<int32_t>(std::clamp<int64_t>(x_hi + 2, 0, w)) - left;
    h = static_cast<int32_t>(std::clamp<int64_t>(y_hi + 2, 0, h)) - top;
    for (POINT& p : points) p.x -= left, p.y -= top;
  }
  Region shape;
  if (!counts.empty() && w > 0 && h > 0) {
    const size_t cells = static_cast<size_t>(w) * static_cast<size_t>(h);
    if (cells > kMaxBitmapBytes) return FALSE;
    std::unique_ptr<uint8_t[]> mask(new (std::nothrow) uint8_t[cells]);
    if (!mask) return FALSE;
    std::memset(mask.get(), 0, cells);
    static const RGBQUAD kTwo[2] = {{0, 0, 0, 0}, {255, 255, 255, 0}};
    DibSurface s{};
    s.top_row = mask.get();
    s.row_step = w;
    s.width = w;
    s.height = h;
    s.bit_count = 8;
    s.colors = kTwo;
    s.color_count = 2;
    const RECT whole{0, 0, w, h};
    const ClipRects all{&whole, 1};
    BrushFill ink{};
    ink.kind = BrushFill::Kind::kSolid;
    ink.solid = 1;
    FillPolygon(s, all, points.data(), counts.data(), counts.size(), dc->state.poly_fill_mode, ink, R2_COPYPEN);
    std::vector<RECT> rects;
    for (int32_t y = 0; y < h; ++y) {
      const uint8_t* row = mask.get() + static_cast<size_t>(y) * static_cast<size_t>(w);
      for (int32_t x = 0; x < w;) {
        if (!row[x]) {
          ++x;
          continue;
        }
        const int32_t start = x;
        while (x < w && row[x]) ++x;
        if (rects.size() >= kMaxRegionRects) return FALSE;
        rects.push_back({left + start, top + y, left + x, top + y + 1});
      }
    }
    if (!Region::FromRects(rects.data(), rects.size(), &shape)) return FALSE;
  }
  if (mode == RGN_COPY) {
    dc->state.clip = std::move(shape);
    dc->state.has_clip = true;
    return TRUE;
  }
  if (!dc->state.has_clip) {
    dc->state.clip = Region::FromRect(dc->DeviceBounds());
    dc->state.has_clip = true;
  }
  Region& clip = dc->state.clip;
  return clip.Combine(clip, shape, mode) ? TRUE : FALSE;
}
