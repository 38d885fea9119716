// Device-space shape primitives: rectangles, polygons, ellipses, cosmetic lines and single pixels,
// painted into a DibSurface through ClipRects with a ROP2. Never sees handles, DC state, mapping modes
// or paths: callers hand over device pixels already rounded the way GDI rounds them.
#pragma once

#include <cstddef>
#include <cstdint>

#include "qel_gdi_limits.h"
#include "surface.h"

namespace qel::gdi {

// Why a primitive drew nothing; the objects room collapses it to the API's FALSE.
enum class RasterFail : uint8_t {
  kNone,
  kBadArgument,    // null array with a non-zero count, unknown fill mode / ROP2 / pen style
  kTooManyPoints,  // over kMaxPointsPerCall or kMaxFiguresPerCall
  kNoMemory,
};

// Caller-controlled counts stop at kMaxPointsPerCall / kMaxFiguresPerCall / kMaxPenStyleEntries
// (qel_gdi_limits.h). Every primitive paints only inside clip intersected with the surface; clip must be
// banded as regions are, and an empty clip paints nothing.

// A pen as the line rasteriser sees it: one destination pixel value plus a style.
struct CosmeticPen {
  uint32_t pixel = 0;        // pen colour already mapped to the surface (ColorToPixel)
  uint32_t style = 0;        // PS_SOLID, PS_DASH, PS_DOT, PS_DASHDOT, PS_DASHDOTDOT, PS_NULL,
                             //   PS_ALTERNATE, PS_USERSTYLE (the PS_STYLE_MASK bits only)
  const uint32_t* user_style = nullptr;  // PS_USERSTYLE entries as given to ExtCreatePen, "on" first;
                                         //   each unit is 3 pixels (Wine: {2,3,4,1} draws 6,9,12,3)
  size_t user_style_count = 0;
  uint32_t user_style_unit = 3;  // pixels per PS_USERSTYLE entry: 1 for a one-pixel geometric pen's
                                 //   pattern, already in pixels
  int rop2 = 0;              // R2_BLACK .. R2_WHITE (1..16)
  int bk_mode = 0;           // OPAQUE (2) paints style gaps with bk_pixel; TRANSPARENT (1) skips them.
                             //   ExtCreatePen pens never fill gaps under Wine: pass TRANSPARENT.
  uint32_t bk_pixel = 0;
  const BrushFill* ink = nullptr;  // a hatched geometric pen's pattern, tiled from the brush origin
};

// Where a styled line is inside its dash pattern. It carries from one segment of a polyline to the
// next; Wine restarts it at every LineTo / Polyline call and every PolyPolygon figure, so callers
// normally pass nullptr (or a fresh state) per call.
struct DashState {
  uint32_t position = 0;     // pixels advanced into the pattern, modulo its length
};

// Fill every rectangle (left/top inclusive, right/bottom exclusive) with the brush.
// Empty or inverted rectangles paint nothing; callers normalise first when the API requires it.
RasterFail FillRects(const DibSurface& surface, const ClipRects& clip, const RECT* rects, size_t count,
                     const BrushFill& brush, int rop2);

// PolyPolygon interior: polygon_count sub-polygons, counts[i] vertices each, taken in order from
// points. fill_mode is ALTERNATE (1) or WINDING (2). Sub-polygons are closed implicitly.
RasterFail FillPolygon(const DibSurface& surface, const ClipRects& clip, const POINT* points,
                       const INT* counts, size_t polygon_count, int fill_mode, const BrushFill& brush,
                       int rop2);

// Closed cosmetic outline of each sub-polygon (the frame Polygon/PolyPolygon draws after the fill);
// every figure starts at dash->position (0 without a state), as Wine restarts each figure.
RasterFail FramePolygon(const DibSurface& surface, const ClipRects& clip, const POINT* points,
                        const INT* counts, size_t polygon_count, const CosmeticPen& pen,
                        DashState* dash);

// Open cosmetic polyline through count points; the last point's pixel is not painted.
// dash may be null (pattern restarts at 0 and the end state is dropped).
RasterFail CosmeticPolyline(const DibSurface& surface, const ClipRects& clip, const POINT* points,
                            size_t count, const CosmeticPen& pen, DashState* dash);

// A wide solid geometric pen (CreatePen(PS_SOLID, width > 1), or ExtCreatePen PS_GEOMETRIC with
// any caps and joins): width in device pixels, pen colour as a pixel, the DC's ROP2.
enum class WideCap : uint8_t { kRound, kFlat, kSquare };
enum class WideJoin : uint8_t { kRound, kBevel, kMiter };
struct WidePen {
  int32_t width = 2;
  uint32_t pixel = 0;
  int rop2 = 0;
  WideCap cap = WideCap::kRound;
  WideJoin join = WideJoin::kRound;
  double miter_limit = 10.0;   // the DC's SetMiterLimit value (miter length over pen width)
  // The stroke's paint when it is not the solid pixel (a hatched geometric pen), tiled from the
  // brush origin as a brush is; owned by the caller.
  const BrushFill* ink = nullptr;
};

// Stroke through count points (closed: back to the first) with a wide pen: segment parallelograms,
// discs on joins (and on the ends for round caps), the union painted once. Round joins and round /
// flat / square caps are exact; open bevel and miter polylines are one outline (81 and 76 of 90
// measured exact, sharp reversals differ), closed figures two rings (66 of 90 polygons and rectangles).
RasterFail WidePolyline(const DibSurface& surface, const ClipRects& clip, const POINT* points, size_t count,
                        bool closed, const WidePen& pen);

// Rectangle and Ellipse framed with a wide pen (rect as received). The brush paints only what the
// stroke leaves inside; Ellipse strokes every vertex of its one-pixel frame. Boxes with
// width + height over kMaxWideEllipseExtent are refused (kTooManyPoints).
RasterFail RectangleWideDevice(const DibSurface& surface, const ClipRects& clip, const RECT& rect,
                               const WidePen& pen, const BrushFill& brush, int brush_rop2);
// Polygon / PolyPolygon with a wide pen: interior as FillPolygon less the stroke, every figure closed.
RasterFail PolygonWideDevice(const DibSurface& surface, const ClipRects& clip, const POINT* points,
                             const INT* counts, size_t polygon_count, int fill_mode, const WidePen& pen,
                             const BrushFill& brush, int brush_rop2);
RasterFail RoundRectWideDevice(const DibSurface& surface, const ClipRects& clip, const RECT& rect, int32_t corner_width,
                               int32_t corner_height, const WidePen& pen, const BrushFill& brush, int brush_rop2);
RasterFail EllipseWideDevice(const DibSurface& surface, const ClipRects& clip, const RECT& rect,
                             const WidePen& pen, const BrushFill& brush, int brush_rop2);

// How a Rectangle's brush meets its cosmetic frame. kCompatible: the brush stays strictly inside the
// frame. kAdvanced (GM_ADVANCED, rect already grown by one to include its right and bottom edges): the
// brush paints the box less its last row and column, so it lies under the top and left frame sides
// (Wine: under R2_XORPEN those pixels carry pen and brush, the right and bottom sides only the pen).
enum class RectBrushReach : uint8_t { kCompatible, kAdvanced };

// GDI Rectangle in device coordinates: frame with a cosmetic pen (pen == nullptr or PS_NULL: no
// frame) and interior with the brush. rect is as the caller received it (may be inverted or empty);
// the pixel ownership rules of the platform are applied here.
RasterFail RectangleDevice(const DibSurface& surface, const ClipRects& clip, const RECT& rect,
                           const CosmeticPen* pen, const BrushFill& brush, int brush_rop2,
                           RectBrushReach reach = RectBrushReach::kCompatible);

// GDI Ellipse in device coordinates, bounding box as the caller received it. pen == nullptr or
// PS_NULL: interior only. reach kAdvanced (GM_ADVANCED): boxes two pixels thin or less draw as
// GM_ADVANCED's Rectangle of the same box (Wine: Ellipse(10,10,11,11) frames 10..11 x 10..11 with the
// brush under (10,10)); wider boxes are the same in both modes.
RasterFail EllipseDevice(const DibSurface& surface, const ClipRects& clip, const RECT& rect,
                         const CosmeticPen* pen, const BrushFill& brush, int brush_rop2,
                         RectBrushReach reach = RectBrushReach::kCompatible);

// The two halves of EllipseDevice, for callers that need them apart (e.g. a hollow brush).
RasterFail FillEllipse(const DibSurface& surface, const ClipRects& clip, const RECT& rect,
                       const BrushFill& brush, int rop2);
RasterFail FrameEllipse(const DibSurface& surface, const ClipRects& clip, const RECT& rect,
                        const CosmeticPen& pen);

// GDI RoundRect in device coordinates: corner ellipse corner_width x corner_height (clamped to the
// box), frame as one closed cosmetic figure through the corner arcs, brush from the frame's first to
// last pixel of each row. Corners under 3 pixels draw a Rectangle.
RasterFail RoundRectDevice(const DibSurface& surface, const ClipRects& clip, const RECT& rect, int32_t corner_width,
                           int32_t corner_height, const CosmeticPen* pen, const BrushFill& brush, int brush_rop2);

// GDI Arc in device coordinates, cosmetic pen: a run of the Ellipse frame of rect between the rays
// from its centre through start and end (counter-clockwise unless clockwise; a clockwise arc is the
// same rule on the mirrored turn). Close to Wine, not exact: the start vertex matches, the end can be
// one vertex off for rays through nearby points. Boxes thinner than 3 pixels draw nothing.
RasterFail ArcDevice(const DibSurface& surface, const ClipRects& clip, const RECT& rect, POINT start, POINT end,
                     bool clockwise, const CosmeticPen& pen);

// GDI Chord (pie false) and Pie (pie true) in device coordinates: the Arc run of rect's frame between
// the rays, closed by a chord (Chord) or through the centre of the box (Pie); the brush fills that
// figure as a polygon and the cosmetic frame goes over it. Close to Wine, not exact (as Arc).
RasterFail ChordPieDevice(const DibSurface& surface, const ClipRects& clip, const RECT& rect, POINT start,
                          POINT end, bool clockwise, bool pie, const CosmeticPen* pen, const BrushFill& brush,
                          int brush_rop2);

// Arc, Chord and Pie with a wide pen: the same run of frame vertices as the cosmetic ones, stroked as
// a wide polyline (Arc) or a wide closed polygon with its brush (Chord, Pie). Close to Wine as the
// cosmetic ones are (40 random each: 29 arcs, 28 pies, 21 chords exact; the rest an end vertex off).
RasterFail ArcWideDevice(const DibSurface& surface, const ClipRects& clip, const RECT& rect, POINT start, POINT end,
                         bool clockwise, const WidePen& pen);
// ArcTo: one stroke from the current position `from` through the Arc run (cosmetic pen == thin,
// otherwise wide), so the line meets the arc at its first frame vertex.
RasterFail ArcToDevice(const DibSurface& surface, const ClipRects& clip, const RECT& rect, POINT start, POINT end,
                       bool clockwise, POINT from, const CosmeticPen* thin, const WidePen* wide);
RasterFail ChordPieWideDevice(const DibSurface& surface, const ClipRects& clip, const RECT& rect, POINT start,
                              POINT end, bool clockwise, bool pie, const WidePen& pen, const BrushFill& brush,
                              int brush_rop2);

// One pixel combined with the DC's ROP2 (Wine applies it to SetPixel: R2_NOT on 0x123456 gives
// 0xFFEDCBA9); outside the clip it is a no-op and returns false. The overload without rop2 copies.
bool SetPixelDevice(const DibSurface& surface, const ClipRects& clip, int32_t x, int32_t y,
                    uint32_t pixel, int rop2);
bool SetPixelDevice(const DibSurface& surface, const ClipRects& clip, int32_t x, int32_t y,
                    uint32_t pixel);

}  // namespace qel::gdi
