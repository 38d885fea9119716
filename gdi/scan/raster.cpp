// Rectangles, polygon interiors and single pixels in device space, with the platform's pixel
// ownership. Allocates only through PolygonSpans (bounded, nothrow); never throws.
#include "raster.h"

#include <algorithm>

#include "dib_format.h"
#include "line.h"
#include "qel_gdi_limits.h"
#include "raster_polygon.h"
#include "span.h"

namespace qel::gdi {
namespace {

int32_t ClampToInt32(int64_t v) {
  return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

RasterFail PaintRect(SpanPainter& painter, const ClipBands& bands, int64_t l, int64_t t, int64_t r,
                     int64_t b) {
  const RECT& bb = bands.bounds();
  const int64_t y0 = std::max<int64_t>(t, bb.top);
  const int64_t y1 = std::min<int64_t>(b, bb.bottom);
  if (l >= r) return RasterFail::kNone;
  for (int64_t y = y0; y < y1; ++y) {
    painter.Span(static_cast<int32_t>(y), ClampToInt32(l), ClampToInt32(r));
  }
  return RasterFail::kNone;
}

}  // namespace

RasterFail FillRects(const DibSurface& surface, const ClipRects& clip, const RECT* rects, size_t count,
                     const BrushFill& brush, int rop2) {
  if (count == 0) return RasterFail::kNone;
  if (rects == nullptr) return RasterFail::kBadArgument;
  if (!IsValidRop2(rop2)) return RasterFail::kBadArgument;
  const ClipBands bands(surface, clip);
  SpanPainter painter(surface, bands, brush, rop2);
  if (!painter.active()) return RasterFail::kNone;
  for (size_t i = 0; i < count; ++i) {
    const RECT& r = rects[i];
    PaintRect(painter, bands, r.left, r.top, r.right, r.bottom);
  }
  return RasterFail::kNone;
}

RasterFail RectangleDevice(const DibSurface& surface, const ClipRects& clip, const RECT& rect,
                           const CosmeticPen* pen, const BrushFill& brush, int brush_rop2,
                           RectBrushReach reach) {
  if (!IsValidRop2(brush_rop2)) return RasterFail::kBadArgument;
  // Inverted rectangles draw as their normalised selves (Wine: Rectangle(8,7,2,2) == (2,2,8,7)).
  const int64_t l = std::min(rect.left, rect.right), r = std::max(rect.left, rect.right);
  const int64_t t = std::min(rect.top, rect.bottom), b = std::max(rect.top, rect.bottom);
  const bool framed = pen != nullptr && (pen->style & PS_STYLE_MASK) != PS_NULL;
  const ClipBands bands(surface, clip);
  {
    SpanPainter painter(surface, bands, brush, brush_rop2);
    if (painter.active()) {
      if (framed && reach == RectBrushReach::kAdvanced) {
        // The brush fills the box as a polygon would; the frame then goes over its top and left rows.
        PaintRect(painter, bands, l, t, r - 1, b - 1);
      } else if (framed) {
        // With a pen the brush owns only what lies strictly inside the frame.
        PaintRect(painter, bands, l + 1, t + 1, r - 1, b - 1);
      } else {
        // Without a pen the right column and bottom row stay unpainted (Wine: (2,2,8,7) fills 2..6 x 2..5).
        PaintRect(painter, bands, l, t, r - 1, b - 1);
      }
    }
  }
  if (!framed || l == r || t == b) return RasterFail::kNone;
  // The frame is one closed figure starting at the top-right corner and running left first (Wine:
  // PS_DOT phase and the double-painted sides of a one-pixel-wide rectangle under R2_NOT show it).
  const LONG lx = static_cast<LONG>(l), ty = static_cast<LONG>(t);
  const LONG rx = static_cast<LONG>(r - 1), by = static_cast<LONG>(b - 1);
  const POINT corners[4] = {{rx, ty}, {lx, ty}, {lx, by}, {rx, by}};
  const INT count = 4;
  return FramePolygon(surface, clip, corners, &count, 1, *pen, nullptr);
}

bool SetPixelDevice(const DibSurface& surface, const ClipRects& clip, int32_t x, int32_t y,
                    uint32_t pixel, int rop2) {
  if (x < 0 || y < 0 || x >= surface.width || y >= surface.height) return false;
  if (!IsValidRop2(rop2)) return false;
  const ClipBands bands(surface, clip);
  for (size_t i = bands.FirstBelow(y); i < bands.count(); ++i) {
    const RECT r = bands.Rect(i);
    if (r.top > y) break;
    if (x >= r.left && x < r.right && y >= r.top && y < r.bottom) {
      const PixelPainter painter(surface, pixel, pixel, rop2);
      painter.Plot(x, y, false);
      return true;
    }
  }
  return false;
}

bool SetPixelDevice(const DibSurface& surface, const ClipRects& clip, int32_t x, int32_t y,
                    uint32_t pixel) {
  return SetPixelDevice(surface, clip, x, y, pixel, R2_COPYPEN);
}

RasterFail FillPolygon(const DibSurface& surface, const ClipRects& clip, const POINT* points,
                       const INT* counts, size_t polygon_count, int fill_mode, const BrushFill& brush,
                       int rop2) {
  if (polygon_count == 0) return RasterFail::kNone;
  if (!IsValidRop2(rop2)) return RasterFail::kBadArgument;
  PolygonSpans spans;
  if (const RasterFail f = spans.Init(points, counts, polygon_count, fill_mode); f != RasterFail::kNone) return f;
  const ClipBands bands(surface, clip);
  SpanPainter painter(surface, bands, brush, rop2);
  if (!painter.active() || spans.empty()) return RasterFail::kNone;
  const RECT& bb = bands.bounds();
  const int64_t y_end = std::min<int64_t>(spans.end_row(), bb.bottom);
  for (int64_t y = std::max<int64_t>(spans.first_row(), bb.top); y < y_end; ++y) {
    const RowSpan* row = nullptr;
    const size_t n = spans.Row(y, &row);
    for (size_t i = 0; i < n; ++i) {
      painter.Span(static_cast<int32_t>(y), ClampToInt32(row[i].from), ClampToInt32(row[i].to));
    }
  }
  return RasterFail::kNone;
}

}  // namespace qel::gdi
