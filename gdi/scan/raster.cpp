// Rectangles, polygon interiors and single pixels in device space, with the platform's pixel
// ownership. Allocates only the polygon edge table (bounded, nothrow); never throws.
#include "raster.h"

#include <algorithm>
#include <new>

#include "dib_format.h"
#include "line.h"
#include "qel_gdi_limits.h"
#include "span.h"

namespace qel::gdi {
namespace {

using Wide = __int128;

// Fixed-size scratch array that reports allocation failure instead of throwing.
template <class T>
class ScratchArray {
 public:
  explicit ScratchArray(size_t n) : data_(n ? new (std::nothrow) T[n] : nullptr), size_(n) {}
  ~ScratchArray() { delete[] data_; }
  ScratchArray(const ScratchArray&) = delete;
  ScratchArray& operator=(const ScratchArray&) = delete;
  bool ok() const { return size_ == 0 || data_ != nullptr; }
  T& operator[](size_t i) { return data_[i]; }
  T* begin() { return data_; }
  T* end() { return data_ + size_; }

 private:
  T* data_;
  size_t size_;
};

int32_t ClampToInt32(int64_t v) {
  return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

// One non-horizontal polygon edge, oriented downwards, covering rows [y_top, y_bottom).
// Its crossing on row y is x_top + ceil((x_bottom - x_top) * (y - y_top) / (y_bottom - y_top)),
// kept incrementally as q and rem (rem = q * dy - num, 0 <= rem < dy).
struct PolyEdge {
  int64_t y_top, y_bottom;
  int64_t x_top;
  int64_t dx, dy;
  int32_t winding;  // +1 drawn downwards, -1 upwards
  int64_t q, rem;
  int64_t step_q, step_r;

  void StartAt(int64_t y) {
    const Wide num = Wide{dx} * (y - y_top);
    Wide qq = num / dy;
    if (num % dy != 0 && num > 0) ++qq;
    q = static_cast<int64_t>(qq);
    rem = static_cast<int64_t>(qq * dy - num);
    step_q = dx / dy;
    if (dx % dy != 0 && dx < 0) --step_q;
    step_r = dx - step_q * dy;
  }
  int64_t X() const { return x_top + q; }
  void Step() {
    q += step_q;
    rem -= step_r;
    if (rem < 0) {
      rem += dy;
      ++q;
    }
  }
};

bool InsideAfter(int32_t winding, int fill_mode) {
  return fill_mode == ALTERNATE ? (winding & 1) != 0 : winding != 0;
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
                           const CosmeticPen* pen, const BrushFill& brush, int brush_rop2) {
  if (!IsValidRop2(brush_rop2)) return RasterFail::kBadArgument;
  // Inverted rectangles draw as their normalised selves (Wine: Rectangle(8,7,2,2) == (2,2,8,7)).
  const int64_t l = std::min(rect.left, rect.right), r = std::max(rect.left, rect.right);
  const int64_t t = std::min(rect.top, rect.bottom), b = std::max(rect.top, rect.bottom);
  const bool framed = pen != nullptr && (pen->style & PS_STYLE_MASK) != PS_NULL;
  const ClipBands bands(surface, clip);
  {
    SpanPainter painter(surface, bands, brush, brush_rop2);
    if (painter.active()) {
      if (framed) {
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
  if (points == nullptr || counts == nullptr) return RasterFail::kBadArgument;
  if (fill_mode != ALTERNATE && fill_mode != WINDING) return RasterFail::kBadArgument;
  if (!IsValidRop2(rop2)) return RasterFail::kBadArgument;
  if (polygon_count > kMaxFiguresPerCall) return RasterFail::kTooManyPoints;
  size_t total = 0;
  for (size_t k = 0; k < polygon_count; ++k) {
    if (counts[k] < 0) return RasterFail::kBadArgument;
    total += static_cast<size_t>(counts[k]);
    if (total > kMaxPointsPerCall) return RasterFail::kTooManyPoints;
  }
  const ClipBands bands(surface, clip);
  SpanPainter painter(surface, bands, brush, rop2);
  if (!painter.active() || total == 0) return RasterFail::kNone;

  ScratchArray<PolyEdge> edges(total);
  if (!edges.ok()) return RasterFail::kNoMemory;
  size_t edge_count = 0;
  const POINT* figure = points;
  for (size_t k = 0; k < polygon_count; ++k) {
    const size_t n = static_cast<size_t>(counts[k]);
    for (size_t i = 0; i < n; ++i) {
      const POINT a = figure[i];
      const POINT b = figure[(i + 1) % n];
      // Horizontal edges add no crossing: a row on them is inside only through its other edges.
      if (a.y == b.y) continue;
      PolyEdge& e = edges[edge_count++];
      const bool down = a.y < b.y;
      const POINT& top = down ? a : b;
      const POINT& bottom = down ? b : a;
      e.y_top = top.y;
      e.y_bottom = bottom.y;
      e.x_top = top.x;
      e.dx = int64_t{bottom.x} - top.x;
      e.dy = int64_t{bottom.y} - top.y;
      e.winding = down ? 1 : -1;
    }
    figure += n;
  }
  if (edge_count == 0) return RasterFail::kNone;
  std::sort(edges.begin(), edges.begin() + edge_count,
            [](const PolyEdge& a, const PolyEdge& b) { return a.y_top < b.y_top; });

  int64_t y_min = edges[0].y_top, y_max = edges[0].y_bottom;
  for (size_t i = 0; i < edge_count; ++i) y_max = std::max(y_max, edges[i].y_bottom);
  const RECT& bb = bands.bounds();
  const int64_t y_begin = std::max<int64_t>(y_min, bb.top);
  const int64_t y_end = std::min<int64_t>(y_max, bb.bottom);
  if (y_begin >= y_end) return RasterFail::kNone;

  ScratchArray<PolyEdge*> active(edge_count);
  if (!active.ok()) return RasterFail::kNoMemory;
  size_t active_count = 0;
  size_t next = 0;
  // Wine probes (300 random polygons, both modes): a pixel is inside when its top-left corner (x, y) is;
  // an edge owns rows [y_top, y_bottom), and a span runs from ceil(left crossing) to ceil(right crossing)
  // exclusive, so right and bottom edges stay unpainted exactly as for rectangles.
  for (int64_t y = y_begin; y < y_end; ++y) {
    size_t kept = 0;
    for (size_t i = 0; i < active_count; ++i) {
      if (active[i]->y_bottom > y) active[kept++] = active[i];
    }
    active_count = kept;
    while (next < edge_count && edges[next].y_top <= y) {
      PolyEdge& e = edges[next++];
      if (e.y_bottom <= y) continue;
      e.StartAt(y);
      active[active_count++] = &e;
    }
    // Crossings move little from row to row, so insertion sort stays near linear.
    for (size_t i = 1; i < active_count; ++i) {
      PolyEdge* e = active[i];
      const int64_t x = e->X();
      size_t j = i;
      while (j > 0 && active[j - 1]->X() > x) {
        active[j] = active[j - 1];
        --j;
      }
      active[j] = e;
    }
    int32_t winding = 0;
    int64_t span_start = 0;
    bool in_span = false;
    for (size_t i = 0; i < active_count; ++i) {
      winding += active[i]->winding;
      const bool inside = InsideAfter(winding, fill_mode);
      const int64_t x = active[i]->X();
      if (inside && !in_span) {
        span_start = x;
        in_span = true;
      } else if (!inside && in_span) {
        if (x > span_start) {
          painter.Span(static_cast<int32_t>(y), ClampToInt32(span_start), ClampToInt32(x));
        }
        in_span = false;
      }
    }
    for (size_t i = 0; i < active_count; ++i) active[i]->Step();
  }
  return RasterFail::kNone;
}

}  // namespace qel::gdi
