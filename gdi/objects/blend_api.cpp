// AlphaBlend and GradientFill. AlphaBlend maps both rectangles through their DCs' transforms, the
// source a selected bitmap; the pixels are gdi/scan/alpha_blend's and gdi/scan/gradient's.
#include "alpha_blend.h"
#include "dc.h"
#include "gradient.h"
#include "transform.h"

#include <vector>

using namespace qel::gdi;

namespace {

// Both entry points check their arguments, turn logical coordinates into device pixels and pass a
// BlitTarget to the pixel routines. The target holds the addresses of the destination surface and
// of a view of the clip rectangles, all locals, so they must live until the pixel call returns. A
// destination DC without a surface counts as success with nothing drawn. The rectangle helper
// keeps the sign of its extents, which is how AlphaBlend notices a mirroring transform: it refuses
// one on the source and folds it on the destination.
BlitRect DeviceRectOf(const Dc& dc, int x, int y, int w, int h) {
  const Matrix m = dc.WorldToDevice();
  const POINT a = TransformRounded(m, x, y);
  const POINT b = TransformRounded(m, static_cast<LONG>(int64_t{x} + w), static_cast<LONG>(int64_t{y} + h));
  // Differences are taken in 64 bits and stay signed: with x scaled by -1, x 10 and w 5 give
  // corners -10 and -15, so the width is -5.
  return {a.x, a.y, static_cast<int32_t>(int64_t{b.x} - a.x), static_cast<int32_t>(int64_t{b.y} - a.y)};
}

}  // namespace

BOOL WINAPI AlphaBlend(HDC dst, int x, int y, int width, int height, HDC src, int src_x, int src_y,
                       int src_width, int src_height, BLENDFUNCTION blend) noexcept {
  auto ddc = GetDc(dst);
  auto sdc = GetDc(src);
  if (!ddc || !sdc || blend.BlendOp != AC_SRC_OVER) return FALSE;
  if (width < 0 || height < 0 || src_width < 0 || src_height < 0) return FALSE;
  DibSurface ss{};
  if (!sdc->Surface(&ss)) return FALSE;
  const bool per_pixel = (blend.AlphaFormat & AC_SRC_ALPHA) != 0;
  // Per-pixel alpha needs a source that has alpha: 32 bits (probed: a 24-bit source fails).
  if (per_pixel && ss.bit_count != 32) return FALSE;
  const BlitRect s = DeviceRectOf(*sdc, src_x, src_y, src_width, src_height);
  // The source must lie wholly inside its bitmap and may not be mirrored. A rectangle at 90 with
  // width 20 fails on a bitmap 100 wide, as 110 > 100.
  if (s.x < 0 || s.y < 0 || s.width < 0 || s.height < 0 || int64_t{s.x} + s.width > ss.width ||
      int64_t{s.y} + s.height > ss.height) {
    return FALSE;
  }
  DibSurface ds{};
  if (!ddc->Surface(&ds)) return TRUE;
  BlitRect d = DeviceRectOf(*ddc, x, y, width, height);
  // A mirroring transform turns the rectangle over; it is drawn unmirrored over the same pixels.
  if (d.width < 0) {
    // Position moves before the sign flips: x 50 with width -20 becomes x 30 with width 20.
    d.x += d.width;
    d.width = -d.width;
  }
  if (d.height < 0) {
    d.y += d.height;
    d.height = -d.height;
  }
  // Tested after the source bounds, so an empty blend from outside the source bitmap still fails.
  if (d.width == 0 || d.height == 0 || s.width == 0 || s.height == 0) return TRUE;
  const Region clip = ddc->EffectiveClip();
  const std::vector<RECT>& rects = clip.Rects();
  const ClipRects view{rects.data(), rects.size()};
  BlitTarget target;
  target.surface = &ds;
  target.clip = &view;
  AlphaBlendOp op;
  op.constant_alpha = blend.SourceConstantAlpha;
  op.per_pixel = per_pixel;
  op.stretch = StretchMode::kColorOnColor;
  return AlphaBlendPixels(target, d, ss, s, op) == BlitFail::kNone ? TRUE : FALSE;
}

// GradientFill: vertices in logical units, each mesh element's indices checked against the vertex
// count.
BOOL WINAPI GradientFill(HDC hdc, const TRIVERTEX* vertices, ULONG vertex_count, const void* mesh,
                         ULONG mesh_count, ULONG mode) noexcept {
  auto dc = GetDc(hdc);
  if (!dc || !vertices || !mesh || mode > GRADIENT_FILL_TRIANGLE) return FALSE;
  DibSurface ds{};
  if (!dc->Surface(&ds)) return TRUE;
  const Region clip = dc->EffectiveClip();
  const std::vector<RECT>& rects = clip.Rects();
  const ClipRects view{rects.data(), rects.size()};
  BlitTarget target;
  target.surface = &ds;
  target.clip = &view;
  const Matrix m = dc->WorldToDevice();
  // Reads the vertex array without a check of its own; call it only with an index already compared
  // with vertex_count.
  auto vertex = [&](ULONG i) {
    const POINT p = TransformRounded(m, vertices[i].x, vertices[i].y);
    return GradientVertex{p.x, p.y, {vertices[i].Red, vertices[i].Green, vertices[i].Blue, vertices[i].Alpha}};
  };
  // Every index is checked first: one bad element and nothing is drawn (probed).
  for (ULONG i = 0; i < mesh_count; ++i) {
    if (mode == GRADIENT_FILL_TRIANGLE) {
      const GRADIENT_TRIANGLE& t = static_cast<const GRADIENT_TRIANGLE*>(mesh)[i];
      if (t.Vertex1 >= vertex_count || t.Vertex2 >= vertex_count || t.Vertex3 >= vertex_count) return FALSE;
    } else {
      const GRADIENT_RECT& r = static_cast<const GRADIENT_RECT*>(mesh)[i];
      if (r.UpperLeft >= vertex_count || r.LowerRight >= vertex_count) return FALSE;
    }
  }
  for (ULONG i = 0; i < mesh_count; ++i) {
    if (mode == GRADIENT_FILL_TRIANGLE) {
      const GRADIENT_TRIANGLE& t = static_cast<const GRADIENT_TRIANGLE*>(mesh)[i];
      // The indices are read from the caller's array a second time here, so they are compared
      // again before vertex() uses them.
      if (t.Vertex1 >= vertex_count || t.Vertex2 >= vertex_count || t.Vertex3 >= vertex_count) return FALSE;
      GradientTriangle(target, vertex(t.Vertex1), vertex(t.Vertex2), vertex(t.Vertex3));
    } else {
      const GRADIENT_RECT& r = static_cast<const GRADIENT_RECT*>(mesh)[i];
      if (r.UpperLeft >= vertex_count || r.LowerRight >= vertex_count) return FALSE;
      GradientRect(target, vertex(r.UpperLeft), vertex(r.LowerRight), mode == GRADIENT_FILL_RECT_V);
    }
  }
  return TRUE;
}
