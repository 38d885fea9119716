// ExtFloodFill, TransparentBlt and MaskBlt. The fill's area and the transparent copy are gdi/scan's;
// painting with the brush and the two raster operations of MaskBlt go through PatBlt and BitBlt under
// a temporary device-space clip, so brushes, ROPs and clipping act as they do there.
#include <algorithm>
#include <climits>
#include <memory>
#include <vector>

#include "alpha_blend.h"
#include "dc.h"
#include "flood_fill.h"
#include "handle_table.h"
#include "qel_gdi_limits.h"
#include "transform.h"

using namespace qel::gdi;

namespace {

// Runs f with the DC clipped (in addition to its own clip) to region, device space; the DC's state
// is back as it was afterwards.
template <class F>
BOOL WithDeviceClip(HDC hdc, Region region, F f) {
  auto o = std::make_shared<RegionObject>();
  o->region = std::move(region);
  HRGN rgn = static_cast<HRGN>(HandleTable::Instance().Insert(o));
  if (!rgn) return FALSE;
  BOOL ok = FALSE;
  if (SaveDC(hdc) != 0) {
    if (ExtSelectClipRgn(hdc, rgn, RGN_AND) != ERROR) ok = f();
    RestoreDC(hdc, -1);
  }
  HandleTable::Instance().Remove(rgn);
  return ok;
}

BlitRect DeviceRectOf(const Dc& dc, int x, int y, int w, int h) {
  const Matrix m = dc.WorldToDevice();
  const POINT a = TransformRounded(m, x, y);
  const POINT b = TransformRounded(m, static_cast<LONG>(int64_t{x} + w), static_cast<LONG>(int64_t{y} + h));
  return {a.x, a.y, static_cast<int32_t>(int64_t{b.x} - a.x), static_cast<int32_t>(int64_t{b.y} - a.y)};
}

}  // namespace

BOOL WINAPI ExtFloodFill(HDC hdc, int x, int y, COLORREF color, UINT type) noexcept {
  auto dc = GetDc(hdc);
  if (!dc || (type != FLOODFILLBORDER && type != FLOODFILLSURFACE)) return FALSE;
  DibSurface s{};
  if (!dc->Surface(&s)) return FALSE;
  const POINT start = dc->ToDevice(x, y);
  const Region clip = dc->EffectiveClip();
  const std::vector<RECT>& rects = clip.Rects();
  std::vector<RECT> spans;
  const FloodFail f = FloodSpans(s, ClipRects{rects.data(), rects.size()}, start.x, start.y,
                                 ColorToPixel(s, color & 0x00FFFFFF), type == FLOODFILLSURFACE, kMaxRegionRects, &spans);
  if (f != FloodFail::kNone) return FALSE;
  Region area;
  if (!Region::FromRects(spans.data(), spans.size(), &area)) return FALSE;
  const RECT box = area.Bounds();
  // The brush over the area's box, in device units: logical coordinates are made device ones first.
  return WithDeviceClip(hdc, std::move(area), [&] {
    SetGraphicsMode(hdc, GM_ADVANCED);
    ModifyWorldTransform(hdc, nullptr, MWT_IDENTITY);
    SetMapMode(hdc, MM_TEXT);
    SetWindowOrgEx(hdc, 0, 0, nullptr);
    SetViewportOrgEx(hdc, 0, 0, nullptr);
    return PatBlt(hdc, box.left, box.top, box.right - box.left, box.bottom - box.top, PATCOPY);
  });
}

BOOL WINAPI TransparentBlt(HDC dst, int x, int y, int width, int height, HDC src, int src_x, int src_y,
                           int src_width, int src_height, UINT transparent) noexcept {
  auto ddc = GetDc(dst);
  auto sdc = GetDc(src);
  if (!ddc || !sdc || width <= 0 || height <= 0 || src_width <= 0 || src_height <= 0) return FALSE;
  DibSurface ss{};
  if (!sdc->Surface(&ss)) return FALSE;
  // A source rectangle reaching past the bitmap is accepted; what lies outside reads as black
  // (probed).
  const BlitRect s = DeviceRectOf(*sdc, src_x, src_y, src_width, src_height);
  if (s.width <= 0 || s.height <= 0) return FALSE;
  DibSurface ds{};
  if (!ddc->Surface(&ds)) return TRUE;
  BlitRect d = DeviceRectOf(*ddc, x, y, width, height);
  if (d.width < 0) d.x += d.width, d.width = -d.width;
  if (d.height < 0) d.y += d.height, d.height = -d.height;
  if (d.width == 0 || d.height == 0) return TRUE;
  const Region clip = ddc->EffectiveClip();
  const std::vector<RECT>& rects = clip.Rects();
  const ClipRects view{rects.data(), rects.size()};
  BlitTarget target;
  target.surface = &ds;
  target.clip = &view;
  return TransparentPixels(target, d, ss, s, transparent) == BlitFail::kNone ? TRUE : FALSE;
}

BOOL WINAPI MaskBlt(HDC dst, int x, int y, int width, int height, HDC src, int src_x, int src_y, HBITMAP mask,
                    int mask_x, int mask_y, DWORD rop) noexcept {
  // MAKEROP4: the foreground ternary code in the low bytes, the background one's index in the top.
  const DWORD fore = rop & 0x00FFFFFF, back = (rop >> 8) & 0x00FF0000;
  if (mask == nullptr) return BitBlt(dst, x, y, width, height, src, src_x, src_y, fore);
  auto ddc = GetDc(dst);
  auto bitmap = GetBitmap(mask);
  if (!ddc || !bitmap || bitmap->bit_count != 1 || width <= 0 || height <= 0 || width > kMaxBitmapDimension ||
      height > kMaxBitmapDimension) {
    return FALSE;
  }
  // The mask's 1 pixels take the foreground code, its 0 pixels the background one, pixel for pixel
  // from the destination's device origin.
  const POINT origin = ddc->ToDevice(x, y);
  if (int64_t{origin.x} + width > INT32_MAX || int64_t{origin.y} + height > INT32_MAX) return FALSE;
  const DibSurface m = bitmap->Surface();
  const int64_t row_bits = bitmap->is_dib ? int64_t{(bitmap->width + 31) / 32} * 32 : int64_t{(bitmap->width + 15) / 16} * 16;
  std::vector<RECT> ones;
  for (int j = 0; j < height; ++j) {
    int run = -1;
    for (int i = 0; i <= width; ++i) {
      // A mask too small still blits (probed): a pixel past the row's end is read where the
      // platform's memory has it, in the next stored row; past the last row, or in row padding, 0.
      const int64_t index = (int64_t{mask_y} + j) * row_bits + mask_x + i;
      const int64_t row = index >= 0 ? index / row_bits : -1, column = index >= 0 ? index % row_bits : 0;
      const bool on = i < width && row >= 0 && row < m.height && column < m.width &&
                      ReadPixel(m, static_cast<int32_t>(column), static_cast<int32_t>(row)) != 0;
      if (on && run < 0) run = i;
      if (!on && run >= 0) {
        if (ones.size() >= kMaxRegionRects) return FALSE;
        ones.push_back({origin.x + run, origin.y + j, origin.x + i, origin.y + j + 1});
        run = -1;
      }
    }
  }
  Region fg, whole = Region::FromRect(origin.x, origin.y, origin.x + width, origin.y + height), bg;
  if (!Region::FromRects(ones.data(), ones.size(), &fg) || !bg.Combine(whole, fg, RGN_DIFF)) return FALSE;
  // Patterns start at the destination's corner, as if drawn on a bitmap of the blit's own size.
  auto blit = [&](DWORD code) {
    SetBrushOrgEx(dst, origin.x, origin.y, nullptr);
    return BitBlt(dst, x, y, width, height, src, src_x, src_y, code);
  };
  const BOOL a = WithDeviceClip(dst, std::move(fg), [&] { return blit(fore); });
  const BOOL b = WithDeviceClip(dst, std::move(bg), [&] { return blit(back); });
  return a && b ? TRUE : FALSE;
}

// PlgBlt: the source rectangle mapped onto the parallelogram by a world transform, then a SRCCOPY
// stretch under it, as the platform does it (probed: only the transformed corners count, so a
// rotated parallelogram comes out as the axis-aligned stretch between them). A mask is not taken.
BOOL WINAPI PlgBlt(HDC dst, const POINT* points, HDC src, int src_x, int src_y, int width, int height, HBITMAP mask,
                   int, int) noexcept {
  if (!GetDc(dst) || !points || width == 0 || height == 0 || mask != nullptr) return FALSE;
  const double w = width, h = height;
  const XFORM map{static_cast<FLOAT>((points[1].x - points[0].x) / w), static_cast<FLOAT>((points[1].y - points[0].y) / w),
                  static_cast<FLOAT>((points[2].x - points[0].x) / h), static_cast<FLOAT>((points[2].y - points[0].y) / h),
                  static_cast<FLOAT>(points[0].x), static_cast<FLOAT>(points[0].y)};
  if (SaveDC(dst) == 0) return FALSE;
  BOOL ok = FALSE;
  if (SetGraphicsMode(dst, GM_ADVANCED) != 0 && ModifyWorldTransform(dst, &map, MWT_LEFTMULTIPLY)) {
    ok = StretchBlt(dst, 0, 0, width, height, src, src_x, src_y, width, height, SRCCOPY);
  }
  RestoreDC(dst, -1);
  return ok;
}
