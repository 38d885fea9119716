// AlphaBlend: both rectangles through their DCs' transforms, the source a selected bitmap, the
// compositing in gdi/scan/alpha_blend.
#include "alpha_blend.h"
#include "dc.h"
#include "transform.h"

using namespace qel::gdi;

namespace {

BlitRect DeviceRectOf(const Dc& dc, int x, int y, int w, int h) {
  const Matrix m = dc.WorldToDevice();
  const POINT a = TransformRounded(m, x, y);
  const POINT b = TransformRounded(m, static_cast<LONG>(int64_t{x} + w), static_cast<LONG>(int64_t{y} + h));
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
  if (s.x < 0 || s.y < 0 || s.width < 0 || s.height < 0 || int64_t{s.x} + s.width > ss.width ||
      int64_t{s.y} + s.height > ss.height) {
    return FALSE;
  }
  DibSurface ds{};
  if (!ddc->Surface(&ds)) return TRUE;
  BlitRect d = DeviceRectOf(*ddc, x, y, width, height);
  // A mirroring transform turns the rectangle over; it is drawn unmirrored over the same pixels.
  if (d.width < 0) {
    d.x += d.width;
    d.width = -d.width;
  }
  if (d.height < 0) {
    d.y += d.height;
    d.height = -d.height;
  }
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
