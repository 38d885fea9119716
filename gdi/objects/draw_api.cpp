// Drawing entry points: each converts logical coordinates to device pixels with the platform's
// rounding, realises the DC's pen and brush for the target surface, limits the work to the clip, and
// hands the device-space job to gdi/scan. Nothing here touches a pixel directly.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "blit.h"
#include "dc.h"
#include "dib_info.h"
#include "dib_packed.h"
#include "handle_table.h"
#include "qel_gdi_limits.h"
#include "raster.h"

using namespace qel::gdi;

namespace {

// Everything one drawing call needs, gathered once.
struct Target {
  std::shared_ptr<Dc> dc;
  DibSurface surface{};
  Region clip;
  std::vector<RECT> clip_rects;
  ClipRects clip_view{nullptr, 0};
  bool mono_device = false;
};

// False when there is nothing to draw on (the screen DC, a bad handle); callers then report success
// for a valid DC, as drawing on the screen succeeds without visible pixels here.
bool Gather(HDC hdc, Target* t) {
  t->dc = GetDc(hdc);
  if (!t->dc) return false;
  if (!t->dc->Surface(&t->surface)) return false;
  t->clip = t->dc->EffectiveClip();
  t->clip_rects = t->clip.Rects();
  t->clip_view = {t->clip_rects.data(), t->clip_rects.size()};
  t->mono_device = t->dc->state.bitmap && !t->dc->state.bitmap->is_dib && t->dc->state.bitmap->bit_count == 1;
  return true;
}

// PALETTEINDEX takes the DC palette's entry (out-of-range indices give entry 0); PALETTERGB and plain
// colours keep their RGB; DIBINDEX passes through for the surface to resolve.
COLORREF Resolve(const Dc& dc, COLORREF c) {
  const uint32_t tag = c >> 24;
  if ((c & 0xFFFF0000u) == kDibIndexTag) return c;
  if (tag == 0x01) {
    if (!dc.state.palette || dc.state.palette->entries.empty()) return 0;
    const auto& e = dc.state.palette->entries;
    const size_t i = (c & 0xFFFF) < e.size() ? (c & 0xFFFF) : 0;
    return RGB(e[i].peRed, e[i].peGreen, e[i].peBlue);
  }
  return c & 0x00FFFFFFu;
}

bool HatchBit(ULONG_PTR hatch, int x, int y) {
  switch (hatch) {
    case HS_HORIZONTAL: return y == 3;
    case HS_VERTICAL: return x == 4;
    case HS_FDIAGONAL: return x == y;
    case HS_BDIAGONAL: return x == 7 - y;
    case HS_CROSS: return y == 3 || x == 4;
    case HS_DIAGCROSS: return x == y || x == 7 - y;
    default: return true;  // indices past HS_DIAGCROSS paint solid (probed with 6)
  }
}

// A brush realised for one surface; owns the pattern memory BrushFill points at.
struct RealBrush {
  BrushFill fill{};
  std::vector<uint32_t> pattern;
  std::vector<uint8_t> opaque;
};

void Realise(const Target& t, const Brush* brush, RealBrush* out) {
  const Dc& dc = *t.dc;
  BrushFill& f = out->fill;
  f.origin_x = dc.state.brush_origin.x;
  f.origin_y = dc.state.brush_origin.y;
  if (!brush || brush->style == BS_NULL) {
    f.kind = BrushFill::Kind::kNull;
    return;
  }
  const COLORREF bk = Resolve(dc, dc.state.bk_color);
  if (brush->style == BS_SOLID) {
    const COLORREF color = Resolve(dc, brush->dc_brush ? dc.state.dc_brush_color : brush->color);
    if (t.mono_device && (color & 0xFFFF0000u) != kDibIndexTag) {
      out->pattern.assign(64, 0);
      DitherMonoBrush(color, out->pattern.data());
      f.kind = BrushFill::Kind::kPattern;
      f.pattern = out->pattern.data();
      f.pattern_width = f.pattern_height = 8;
      return;
    }
    f.kind = BrushFill::Kind::kSolid;
    f.solid = ColorToPenPixel(t.surface, color, bk);
    return;
  }
  if (brush->style == BS_HATCHED) {
    const uint32_t fg = ColorToPenPixel(t.surface, Resolve(dc, brush->color), bk);
    const uint32_t bg = ColorToPixel(t.surface, bk);
    out->pattern.resize(64);
    if (dc.state.bk_mode == TRANSPARENT) out->opaque.resize(64);
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 8; ++x) {
        const bool on = HatchBit(brush->hatch, x, y);
        out->pattern[y * 8 + x] = on ? fg : bg;
        if (!out->opaque.empty()) out->opaque[y * 8 + x] = on ? 1 : 0;
      }
    f.kind = BrushFill::Kind::kPattern;
    f.pattern = out->pattern.data();
    f.opaque = out->opaque.empty() ? nullptr : out->opaque.data();
    f.pattern_width = f.pattern_height = 8;
    return;
  }
  if (brush->pattern) {
    Bitmap& p = *brush->pattern;
    DibSurface src = p.Surface();
    std::vector<RGBQUAD> resolved;
    if (brush->dib_usage == DIB_PAL_COLORS && !brush->pal_indices.empty() && dc.state.palette &&
        !dc.state.palette->entries.empty()) {
      const auto& e = dc.state.palette->entries;
      resolved = p.colors;
      for (size_t i = 0; i < brush->pal_indices.size() && i < resolved.size(); ++i) {
        const PALETTEENTRY& pe = e[brush->pal_indices[i] % std::min(e.size(), brush->pal_indices.size())];
        resolved[i] = {pe.peBlue, pe.peGreen, pe.peRed, 0};
      }
      src.colors = resolved.data();
      src.color_count = static_cast<uint32_t>(resolved.size());
    }
    // A monochrome device pattern takes the DC's text colour for 0 and background colour for 1.
    const bool mono = !p.is_dib && p.bit_count == 1 && brush->style == BS_PATTERN;
    const uint32_t text_pixel = ColorToPixel(t.surface, Resolve(dc, dc.state.text_color));
    const uint32_t bk_pixel = ColorToPixel(t.surface, bk);
    out->pattern.resize(static_cast<size_t>(p.width) * static_cast<size_t>(p.height));
    for (int32_t y = 0; y < p.height; ++y)
      for (int32_t x = 0; x < p.width; ++x) {
        const uint32_t v = ReadPixel(src, x, y);
        out->pattern[static_cast<size_t>(y) * p.width + x] =
            mono ? (v ? bk_pixel : text_pixel) : ColorToPixel(t.surface, PixelToColor(src, v));
      }
    f.kind = BrushFill::Kind::kPattern;
    f.pattern = out->pattern.data();
    f.pattern_width = p.width;
    f.pattern_height = p.height;
    return;
  }
  f.kind = BrushFill::Kind::kNull;
}

// The pen as the rasteriser sees it, plus its device width (> 1 means a wide pen).
struct RealPen {
  CosmeticPen pen{};
  std::vector<uint32_t> user_style;
  bool null = true;
  int32_t device_width = 1;
  bool inside_frame = false;
  WideCap cap = WideCap::kRound;
  COLORREF color = 0;

  WideJoin join = WideJoin::kRound;
  double miter_limit = 10.0;
  // Geometric styled pens: on/off lengths in device pixels, "on" first; empty for solid pens.
  std::vector<double> dashes;

  // A one-pixel geometric pen without dashes ends an open line on its last pixel when that line is
  // slanted (probed: LineTo, Polyline, PolyBezier and StrokePath, solid and hatched; horizontal and
  // vertical lines and every CreatePen pen stop short of it, PS_DASH keeps to its pattern).
  bool paints_slanted_end = false;

  // A geometric pen of a hatched brush strokes with the hatch, its gaps as a hatched brush's.
  bool hatched = false;
  RealBrush hatch;

  WidePen Wide(int rop2) const {
    return WidePen{device_width, pen.pixel, rop2, cap, join, miter_limit, hatched ? &hatch.fill : nullptr};
  }
};

// A geometric pen's dash pattern in device pixels (probed with flat caps): the stock styles count in
// pen widths (PS_DASH 3 on 1 off, PS_DOT 1/1, PS_DASHDOT 3,1,1,1, PS_DASHDOTDOT 3,1,1,1,1,1), user
// style entries in device pixels whatever the mapping (gdi-raster measured {32,16} at a 1/3 page
// scale drawing 32 on, 16 off). Nothing for solid pens or an all-zero pattern.
void GeometricDashes(const Pen& pen, int32_t device_width, std::vector<double>* out) {
  static constexpr double kDash[] = {3, 1}, kDot[] = {1, 1}, kDashDot[] = {3, 1, 1, 1},
                          kDashDotDot[] = {3, 1, 1, 1, 1, 1};
  const double w = device_width;
  auto stock = [&](const double* units, size_t n) {
    for (size_t i = 0; i < n; ++i) out->push_back(units[i] * w);
  };
  switch (pen.DashStyle()) {
    case PS_DASH: stock(kDash, 2); break;
    case PS_DOT: stock(kDot, 2); break;
    case PS_DASHDOT: stock(kDashDot, 4); break;
    case PS_DASHDOTDOT: stock(kDashDotDot, 6); break;
    case PS_USERSTYLE: {
      double total = 0;
      for (DWORD e : pen.user_style) {
        out->push_back(e);
        total += e;
      }
      if (total < 1) out->clear();  // nothing to walk: draw solid
      break;
    }
    default: break;
  }
}

void Realise(const Target& t, const Pen* pen, RealPen* out) {
  const Dc& dc = *t.dc;
  // A geometric pen of a hollow brush draws nothing, as PS_NULL does (probed).
  if (!pen || pen->DashStyle() == PS_NULL || (pen->extended && pen->brush_style == BS_NULL)) return;
  out->null = false;
  const COLORREF bk = Resolve(dc, dc.state.bk_color);
  out->color = Resolve(dc, pen->dc_pen ? dc.state.dc_pen_color : pen->color);
  CosmeticPen& c = out->pen;
  c.pixel = ColorToPenPixel(t.surface, out->color, bk);
  DWORD style = pen->DashStyle();
  if (style == PS_INSIDEFRAME) {
    style = PS_SOLID;
    out->inside_frame = true;
  }
  c.style = style;
  if (style == PS_USERSTYLE) {
    out->user_style.assign(pen->user_style.begin(), pen->user_style.end());
    c.user_style = out->user_style.data();
    c.user_style_count = out->user_style.size();
  }
  c.rop2 = dc.state.rop2;
  // ExtCreatePen pens never paint style gaps with the background colour (probed); CreatePen pens do.
  c.bk_mode = pen->extended ? TRANSPARENT : dc.state.bk_mode;
  c.bk_pixel = ColorToPixel(t.surface, bk);
  // A pen's width is logical, width 1 included: the distance between the device points of logical
  // (0, 0) and (width, 0), each rounded, truncated (probed: width 1 at scale 1.5 draws 2 px but at
  // scale -1.5 or rotated 45 degrees stays thin; width 3 at x scale 2, y scale 1 draws 6 px on both
  // axes). Width 0 and cosmetic pens stay thin. The points are those of the mapping the pen was
  // sized with, which may have had other origins than the one drawing now.
  const bool cosmetic = pen->extended && !pen->IsGeometric();
  if (!cosmetic && pen->width >= 1) {
    const Matrix& m = dc.pen_mapping;
    const LONG logical = static_cast<LONG>(std::min<DWORD>(pen->width, INT32_MAX));
    const POINT o = TransformRounded(m, 0, 0), e = TransformRounded(m, logical, 0);
    const double w = std::hypot(static_cast<double>(e.x) - o.x, static_cast<double>(e.y) - o.y);
    out->device_width = w >= 2 ? static_cast<int32_t>(std::min(w, 1.0e6)) : 1;
    if (out->device_width > 1) c.style = PS_SOLID;  // a widened dash draws solid (probed)
  }
  // Caps and joins come only from ExtCreatePen geometric pens.
  if (pen->extended && pen->IsGeometric()) {
    const DWORD cap = pen->style & PS_ENDCAP_MASK;
    out->cap = cap == PS_ENDCAP_FLAT ? WideCap::kFlat : cap == PS_ENDCAP_SQUARE ? WideCap::kSquare : WideCap::kRound;
    const DWORD join = pen->style & PS_JOIN_MASK;
    out->join = join == PS_JOIN_BEVEL ? WideJoin::kBevel : join == PS_JOIN_MITER ? WideJoin::kMiter : WideJoin::kRound;
  }
  out->miter_limit = dc.state.miter_limit;
  if (pen->extended && pen->IsGeometric() && pen->brush_style == BS_HATCHED) {
    Brush brush;
    brush.style = BS_HATCHED;
    brush.color = pen->color;
    brush.hatch = pen->brush_hatch;
    Realise(t, &brush, &out->hatch);
    out->hatched = true;
    c.ink = &out->hatch.fill;
  }
  if (pen->extended && pen->IsGeometric()) {
    GeometricDashes(*pen, out->device_width, &out->dashes);
    // Round and square caps with a stock style: each dash strokes a segment one pen width shorter
    // from its start and the caps cover the rest (probed: PS_DASH width 4 from x 5 covers x 3..14,
    // 19..30, ...; the last dash is cut at the line's end only where that shorter segment passes it).
    // User styles keep their lengths and the caps add to them.
    if (out->device_width > 1 && out->cap != WideCap::kFlat && pen->DashStyle() != PS_USERSTYLE)
      for (size_t i = 0; i + 1 < out->dashes.size(); i += 2) {
        const double on = std::max(out->dashes[i] - out->device_width, 0.0);
        out->dashes[i + 1] += out->dashes[i] - on;
        out->dashes[i] = on;
      }
    out->paints_slanted_end = out->device_width <= 1 && out->dashes.empty();
    if (out->device_width <= 1 && !out->dashes.empty()) {
      // A one-pixel geometric pen steps its pattern pixel by pixel along the major axis, as a
      // cosmetic style does, in its own units (probed: PS_DASH 3 on 1 off, PS_DOT 1 on 1 off on
      // diagonals and slopes alike).
      out->user_style.clear();
      for (const double d : out->dashes) out->user_style.push_back(static_cast<uint32_t>(std::lround(d)));
      c.style = PS_USERSTYLE;
      c.user_style = out->user_style.data();
      c.user_style_count = out->user_style.size();
      c.user_style_unit = 1;
      out->dashes.clear();
    }
  }
}

bool ToDevicePoints(const Dc& dc, const POINT* pts, size_t n, std::vector<POINT>* out) {
  if (n > kMaxPointsPerCall) return false;
  const Matrix m = dc.WorldToDevice();
  out->resize(n);
  for (size_t i = 0; i < n; ++i) (*out)[i] = TransformRounded(m, pts[i].x, pts[i].y);
  return true;
}

struct PathPoint {
  double x, y;
};

// Draws one "on" stretch of a dashed geometric stroke as an open wide (or thin) polyline.
// A stretch of no length is a dot: the caps alone. A dash whose box, grown by the pen, misses the
// clip is skipped: a file controls both the pattern and the width, and every dash costs a stroke.
void DrawDash(const Target& t, const RealPen& pen, std::vector<PathPoint> piece) {
  if (piece.empty() || t.clip.IsEmpty()) return;
  if (piece.size() == 1) piece.push_back(piece[0]);
  double l = piece[0].x, r = piece[0].x, tp = piece[0].y, b = piece[0].y;
  for (const PathPoint& p : piece) l = std::min(l, p.x), r = std::max(r, p.x), tp = std::min(tp, p.y), b = std::max(b, p.y);
  const double reach = pen.device_width + 2.0;
  const RECT& area = t.clip.Bounds();
  if (r + reach < area.left || l - reach > area.right || b + reach < area.top || tp - reach > area.bottom) return;
  std::vector<POINT> dev;
  dev.reserve(piece.size());
  for (const PathPoint& p : piece) dev.push_back({RoundToDevice(p.x), RoundToDevice(p.y)});
  if (pen.device_width > 1) {
    WidePolyline(t.surface, t.clip_view, dev.data(), dev.size(), false, pen.Wide(t.dc->state.rop2));
  } else {
    CosmeticPen solid = pen.pen;
    solid.style = PS_SOLID;
    CosmeticPolyline(t.surface, t.clip_view, dev.data(), dev.size(), solid, nullptr);
  }
}

// Walks the polyline through the dash pattern (restarting at its first point, carried across its
// vertices) and draws every "on" stretch.
void DashedStroke(const Target& t, const std::vector<POINT>& pts, const RealPen& pen, bool closed) {
  const std::vector<double>& dashes = pen.dashes;
  // A pattern whose every stretch shrank to nothing (PS_DOT with round caps) draws nothing (probed:
  // such a line leaves at most one dot), though dots inside PS_DASHDOT are drawn.
  bool any_on = false;
  for (size_t i = 0; i < dashes.size(); i += 2) any_on = any_on || dashes[i] > 0;
  if (!any_on) return;
  size_t index = 0;
  double left = dashes[0];
  bool on = true;
  std::vector<PathPoint> piece{{static_cast<double>(pts[0].x), static_cast<double>(pts[0].y)}};
  const size_t segments = closed ? pts.size() : pts.size() - 1;
  size_t steps = 0;
  std::vector<PathPoint> first_piece;
  bool held_first = false;
  for (size_t i = 0; i < segments; ++i) {
    const PathPoint a{static_cast<double>(pts[i].x), static_cast<double>(pts[i].y)};
    const POINT& nb = pts[(i + 1) % pts.size()];
    const PathPoint b{static_cast<double>(nb.x), static_cast<double>(nb.y)};
    const double len = std::hypot(b.x - a.x, b.y - a.y);
    double at = 0;
    while (len - at > left) {
      // The pattern element ends inside this segment.
      at += left;
      const PathPoint p{a.x + (b.x - a.x) * at / len, a.y + (b.y - a.y) * at / len};
      if (on) {
        piece.push_back(p);
        // A closed figure's first dash waits: the stretch that runs on through the start joins it.
        if (closed && !held_first) {
          first_piece = std::move(piece);
          held_first = true;
        } else {
          DrawDash(t, pen, std::move(piece));
        }
      }
      piece.assign(1, p);
      on = !on;
      index = (index + 1) % dashes.size();
      left = dashes[index];
      // A file controls both the length and the pattern: stop at a fixed amount of work.
      if (++steps > kMaxDashesPerCall) return;
    }
    left -= len - at;
    if (on) piece.push_back(b);
  }
  // Still on back at the start: one dash through the start vertex, joined there (Wine: a mitred
  // corner where a closed frame's last dash meets its first).
  if (held_first && on && piece.size() > 1) {
    piece.insert(piece.end(), first_piece.begin() + 1, first_piece.end());
    DrawDash(t, pen, std::move(piece));
    return;
  }
  if (held_first) DrawDash(t, pen, std::move(first_piece));
  if (on && piece.size() > 1) DrawDash(t, pen, std::move(piece));
}

void StrokePolyline(const Target& t, const std::vector<POINT>& pts, const RealPen& pen, bool closed) {
  if (pen.null || pts.empty()) return;
  if (!pen.dashes.empty() && pts.size() > 1) {
    DashedStroke(t, pts, pen, closed);
    return;
  }
  if (pen.device_width > 1) {
    WidePolyline(t.surface, t.clip_view, pts.data(), pts.size(), closed, pen.Wide(t.dc->state.rop2));
    return;
  }
  if (closed) {
    const INT count = static_cast<INT>(pts.size());
    FramePolygon(t.surface, t.clip_view, pts.data(), &count, 1, pen.pen, nullptr);
  } else {
    CosmeticPolyline(t.surface, t.clip_view, pts.data(), pts.size(), pen.pen, nullptr);
    const POINT a = pts.size() >= 2 ? pts[pts.size() - 2] : POINT{0, 0}, b = pts.back();
    if (pen.paints_slanted_end && pts.size() >= 2 && a.x != b.x && a.y != b.y) {
      // The segment to the next column paints b alone.
      const POINT dot[2] = {b, {b.x == INT32_MAX ? b.x - 1 : b.x + 1, b.y}};
      CosmeticPolyline(t.surface, t.clip_view, dot, 2, pen.pen, nullptr);
    }
  }
}

// PS_INSIDEFRAME keeps a wide frame inside the box: the stroked box shrinks by the pen's half width
// on each side, the larger half towards the top left as even pens lean that way (probed on
// Rectangle(5,5,30,20) with widths 2..8: the frame covers x 5..29, y 5..19 every time). A box
// narrower than the pen is shrunk all the same: its two sides cross over and are stroked where
// they landed, so the frame spills out of the box (probed: Rectangle(30,30,50,31) with width 5
// covers y 26..34, its sides at 32 and 28).
RECT InsideFrame(const RECT& r, int32_t width) {
  auto axis = [width](LONG a, LONG b, LONG* lo, LONG* hi) {
    // The first and last pixel rows (or columns) the shrunk sides run along, in 64 bits: the box
    // comes from a file.
    int64_t first = int64_t{std::min(a, b)} + width / 2, last = int64_t{std::max(a, b)} - 1 - (width - 1) / 2;
    if (first > last) std::swap(first, last);
    *lo = static_cast<LONG>(std::clamp<int64_t>(first, INT32_MIN, INT32_MAX));
    *hi = static_cast<LONG>(std::clamp<int64_t>(last + 1, INT32_MIN, INT32_MAX));
  };
  RECT out;
  axis(r.left, r.right, &out.left, &out.right);
  axis(r.top, r.bottom, &out.top, &out.bottom);
  return out;
}


}  // namespace

// ---------------------------------------------------------------------------------------------------
// Lines
// ---------------------------------------------------------------------------------------------------

BOOL WINAPI MoveToEx(HDC hdc, int x, int y, LPPOINT old) noexcept {
  auto dc = GetDc(hdc);
  if (!dc) return FALSE;
  if (old) *old = dc->state.current_position;
  if (PathRecording(*dc) && !PathMoveTo(*dc, dc->ToDevice(x, y))) return FALSE;
  dc->state.current_position = {x, y};
  return TRUE;
}

BOOL WINAPI LineTo(HDC hdc, int x, int y) noexcept {
  if (auto dc = GetDc(hdc); dc && PathRecording(*dc)) {
    if (!PathLineTo(*dc, dc->ToDevice(x, y))) return FALSE;
    dc->state.current_position = {x, y};
    return TRUE;
  }
  Target t;
  if (!Gather(hdc, &t)) {
    if (!t.dc) return FALSE;
    t.dc->state.current_position = {x, y};
    return TRUE;
  }
  const POINT logical[2] = {t.dc->state.current_position, {x, y}};
  std::vector<POINT> dev;
  ToDevicePoints(*t.dc, logical, 2, &dev);
  RealPen pen;
  Realise(t, t.dc->state.pen.get(), &pen);
  StrokePolyline(t, dev, pen, false);
  t.dc->state.current_position = {x, y};
  return TRUE;
}

// Inside a path bracket shapes join the path as figures, in device pixels, and draw nothing.
bool RecordFigure(HDC hdc, const POINT* logical, size_t count, bool closed, bool* recorded) {
  auto dc = GetDc(hdc);
  *recorded = dc && PathRecording(*dc);
  if (!*recorded) return true;
  std::vector<POINT> dev;
  if (!ToDevicePoints(*dc, logical, count, &dev)) return false;
  return PathAddFigure(*dc, dev.data(), dev.size(), closed);
}

BOOL WINAPI Polyline(HDC hdc, const POINT* points, int count) noexcept {
  if (count < 2 || !points) return FALSE;
  bool recorded = false;
  if (!RecordFigure(hdc, points, static_cast<size_t>(count), false, &recorded)) return FALSE;
  if (recorded) return TRUE;
  Target t;
  if (!Gather(hdc, &t)) return t.dc ? TRUE : FALSE;
  std::vector<POINT> dev;
  if (!ToDevicePoints(*t.dc, points, static_cast<size_t>(count), &dev)) return FALSE;
  RealPen pen;
  Realise(t, t.dc->state.pen.get(), &pen);
  StrokePolyline(t, dev, pen, false);
  return TRUE;
}

BOOL WINAPI PolylineTo(HDC hdc, const POINT* points, DWORD count) noexcept {
  auto dc = GetDc(hdc);
  if (!dc || !points || count == 0 || count > kMaxPointsPerCall) return FALSE;
  if (PathRecording(*dc)) {
    for (DWORD i = 0; i < count; ++i)
      if (!PathLineTo(*dc, dc->ToDevice(points[i].x, points[i].y))) return FALSE;
    dc->state.current_position = points[count - 1];
    return TRUE;
  }
  std::vector<POINT> all;
  all.reserve(count + 1);
  all.push_back(dc->state.current_position);
  all.insert(all.end(), points, points + count);
  Target t;
  if (Gather(hdc, &t)) {
    std::vector<POINT> dev;
    ToDevicePoints(*t.dc, all.data(), all.size(), &dev);
    RealPen pen;
    Realise(t, t.dc->state.pen.get(), &pen);
    StrokePolyline(t, dev, pen, false);
  }
  dc->state.current_position = points[count - 1];
  return TRUE;
}

BOOL WINAPI PolyPolyline(HDC hdc, const POINT* points, const DWORD* counts, DWORD polylines) noexcept {
  if (!points || !counts || polylines == 0 || polylines > kMaxFiguresPerCall) return FALSE;
  uint64_t total = 0;
  for (DWORD i = 0; i < polylines; ++i) {
    if (counts[i] < 2) return FALSE;
    total += counts[i];
  }
  if (total > kMaxPointsPerCall) return FALSE;
  if (auto dc = GetDc(hdc); dc && PathRecording(*dc)) {
    size_t at = 0;
    bool recorded = false;
    for (DWORD i = 0; i < polylines; ++i) {
      if (!RecordFigure(hdc, points + at, counts[i], false, &recorded)) return FALSE;
      at += counts[i];
    }
    return TRUE;
  }
  Target t;
  if (!Gather(hdc, &t)) return t.dc ? TRUE : FALSE;
  RealPen pen;
  Realise(t, t.dc->state.pen.get(), &pen);
  size_t at = 0;
  for (DWORD i = 0; i < polylines; ++i) {
    std::vector<POINT> dev;
    ToDevicePoints(*t.dc, points + at, counts[i], &dev);
    StrokePolyline(t, dev, pen, false);
    at += counts[i];
  }
  return TRUE;
}

// ---------------------------------------------------------------------------------------------------
// Filled shapes
// ---------------------------------------------------------------------------------------------------

BOOL WINAPI PolyPolygon(HDC hdc, const POINT* points, const INT* counts, int polygons) noexcept {
  if (!points || !counts || polygons <= 0 || static_cast<size_t>(polygons) > kMaxFiguresPerCall) return FALSE;
  uint64_t total = 0;
  for (int i = 0; i < polygons; ++i) {
    if (counts[i] < 2) return FALSE;
    total += static_cast<uint64_t>(counts[i]);
  }
  if (total > kMaxPointsPerCall) return FALSE;
  if (auto dc = GetDc(hdc); dc && PathRecording(*dc)) {
    size_t at = 0;
    bool recorded = false;
    for (int i = 0; i < polygons; ++i) {
      if (!RecordFigure(hdc, points + at, static_cast<size_t>(counts[i]), true, &recorded)) return FALSE;
      at += static_cast<size_t>(counts[i]);
    }
    return TRUE;
  }
  Target t;
  if (!Gather(hdc, &t)) return t.dc ? TRUE : FALSE;
  std::vector<POINT> dev;
  ToDevicePoints(*t.dc, points, static_cast<size_t>(total), &dev);
  RealBrush brush;
  Realise(t, t.dc->state.brush.get(), &brush);
  RealPen pen;
  Realise(t, t.dc->state.pen.get(), &pen);
  if (!pen.null && pen.device_width > 1 && pen.dashes.empty()) {
    // The interior is what the stroke leaves; the union is painted once.
    PolygonWideDevice(t.surface, t.clip_view, dev.data(), counts, static_cast<size_t>(polygons),
                      t.dc->state.poly_fill_mode, pen.Wide(t.dc->state.rop2), brush.fill, t.dc->state.rop2);
    return TRUE;
  }
  if (brush.fill.kind != BrushFill::Kind::kNull)
    FillPolygon(t.surface, t.clip_view, dev.data(), counts, static_cast<size_t>(polygons),
                t.dc->state.poly_fill_mode, brush.fill, t.dc->state.rop2);
  size_t at = 0;
  for (int i = 0; i < polygons; ++i) {
    std::vector<POINT> figure(dev.begin() + static_cast<ptrdiff_t>(at),
                              dev.begin() + static_cast<ptrdiff_t>(at + static_cast<size_t>(counts[i])));
    StrokePolyline(t, figure, pen, true);
    at += static_cast<size_t>(counts[i]);
  }
  return TRUE;
}

BOOL WINAPI Polygon(HDC hdc, const POINT* points, int count) noexcept {
  if (count < 2) return FALSE;
  const INT n = count;
  return PolyPolygon(hdc, points, &n, 1);
}

BOOL WINAPI Rectangle(HDC hdc, int left, int top, int right, int bottom) noexcept {
  if (auto dc = GetDc(hdc); dc && PathRecording(*dc)) {
    // In GM_COMPATIBLE the path's rectangle stops one unit short on the right and bottom. The corners
    // come from a file: the cut is taken in 64 bits and kept inside the LONG range. The figure turns
    // as the path Ellipse does, from the top right corner leftwards (Wine's GetPath: 29,2 2,2 2,24
    // 29,24 for 2,2,30,25), so WINDING fills of the two agree with the platform's.
    const int64_t cut = dc->state.graphics_mode == GM_ADVANCED ? 0 : 1;
    const LONG r = static_cast<LONG>(std::max<int64_t>(int64_t{right} - cut, INT32_MIN));
    const LONG b = static_cast<LONG>(std::max<int64_t>(int64_t{bottom} - cut, INT32_MIN));
    const POINT corners[4] = {{r, top}, {left, top}, {left, b}, {r, b}};
    bool recorded = false;
    return RecordFigure(hdc, corners, 4, true, &recorded) ? TRUE : FALSE;
  }
  Target t;
  if (!Gather(hdc, &t)) return t.dc ? TRUE : FALSE;
  const Dc& dc = *t.dc;
  const Matrix m = dc.WorldToDevice();
  if (!IsAxisAligned(m)) {
    const POINT corners[4] = {{left, top}, {right, top}, {right, bottom}, {left, bottom}};
    return Polygon(hdc, corners, 4);
  }
  const POINT a = TransformRounded(m, left, top);
  const POINT b = TransformRounded(m, right, bottom);
  RECT r{a.x, a.y, b.x, b.y};
  // In GM_ADVANCED the rectangle includes its right and bottom edges (probed): one more pixel each.
  if (dc.state.graphics_mode == GM_ADVANCED) {
    if (r.right >= r.left) ++r.right; else ++r.left;
    if (r.bottom >= r.top) ++r.bottom; else ++r.top;
  }
  RealBrush brush;
  Realise(t, dc.state.brush.get(), &brush);
  RealPen pen;
  Realise(t, dc.state.pen.get(), &pen);
  if (!pen.null && !pen.dashes.empty()) {
    // A styled geometric frame: the interior as with no pen, then the dashes along the box.
    RectangleDevice(t.surface, t.clip_view, r, nullptr, brush.fill, dc.state.rop2);
    const RECT n{std::min(r.left, r.right), std::min(r.top, r.bottom), std::max(r.left, r.right) - 1,
                 std::max(r.top, r.bottom) - 1};
    StrokePolyline(t, {{n.left, n.top}, {n.right, n.top}, {n.right, n.bottom}, {n.left, n.bottom}}, pen, true);
    return TRUE;
  }
  if (!pen.null && pen.device_width <= 1 && pen.pen.style != PS_SOLID &&
      dc.state.graphics_mode == GM_ADVANCED) {
    // In GM_ADVANCED a styled frame runs like a Polygon through the given corners in their order
    // (left-top, right-top, right-bottom, left-bottom, so an inverted box turns the other way), not in
    // Rectangle's own order (probed: the dash phase on each side follows that). The brush covers the
    // box less its last row and column, under the top and left frame too.
    const RECT n{std::min(r.left, r.right), std::min(r.top, r.bottom), std::max(r.left, r.right) - 1,
                 std::max(r.top, r.bottom) - 1};
    if (n.right - n.left >= 2 && n.bottom - n.top >= 2) {
      const RECT under{n.left, n.top, n.right, n.bottom};
      if (brush.fill.kind != BrushFill::Kind::kNull)
        FillRects(t.surface, t.clip_view, &under, 1, brush.fill, dc.state.rop2);
      const POINT corners[4] = {{a.x, a.y}, {b.x, a.y}, {b.x, b.y}, {a.x, b.y}};
      const INT four = 4;
      FramePolygon(t.surface, t.clip_view, corners, &four, 1, pen.pen, nullptr);
      return TRUE;
    }
  }
  if (pen.null || pen.device_width <= 1) {
    // In GM_ADVANCED the brush also lies under the top and left frame (measured by gdi-raster).
    RectangleDevice(t.surface, t.clip_view, r, pen.null ? nullptr : &pen.pen, brush.fill, dc.state.rop2,
                    dc.state.graphics_mode == GM_ADVANCED ? RectBrushReach::kAdvanced : RectBrushReach::kCompatible);
    return TRUE;
  }
  // A wide PS_INSIDEFRAME frame stays inside the box in GM_COMPATIBLE only; in GM_ADVANCED it is
  // centred on the outline like any wide pen (probed).
  const bool inside = pen.inside_frame && dc.state.graphics_mode != GM_ADVANCED;
  RectangleWideDevice(t.surface, t.clip_view, inside ? InsideFrame(r, pen.device_width) : r,
                      pen.Wide(dc.state.rop2), brush.fill, dc.state.rop2);
  return TRUE;
}

BOOL WINAPI RoundRect(HDC hdc, int left, int top, int right, int bottom, int corner_width,
                      int corner_height) noexcept {
  Target t;
  if (!Gather(hdc, &t)) return t.dc ? TRUE : FALSE;
  const Dc& dc = *t.dc;
  const Matrix m = dc.WorldToDevice();
  const POINT a = TransformRounded(m, left, top);
  const POINT b = TransformRounded(m, right, bottom);
  // Unlike Rectangle, RoundRect keeps its right and bottom edges out in GM_ADVANCED too (probed).
  const RECT r{a.x, a.y, b.x, b.y};
  // The corner ellipse's size maps like a vector: the device distance of its two rounded corners.
  const POINT o = TransformRounded(m, 0, 0), c = TransformRounded(m, corner_width, corner_height);
  const int64_t cw = std::llabs(int64_t{c.x} - o.x), ch = std::llabs(int64_t{c.y} - o.y);
  const int32_t corner_w = static_cast<int32_t>(std::min<int64_t>(cw, kMaxRoundCornerExtent));
  const int32_t corner_h = static_cast<int32_t>(std::min<int64_t>(ch, kMaxRoundCornerExtent));
  // In GM_ADVANCED a box two pixels across or less, or a corner under three, is that mode's Rectangle
  // (probed: the same pixels as Rectangle on the same coordinates, edges included).
  const int64_t small = std::min(std::llabs(int64_t{r.right} - r.left), std::llabs(int64_t{r.bottom} - r.top));
  if (dc.state.graphics_mode == GM_ADVANCED && (small <= 2 || corner_w < 3 || corner_h < 3))
    return Rectangle(hdc, left, top, right, bottom);
  RealBrush brush;
  Realise(t, dc.state.brush.get(), &brush);
  RealPen pen;
  Realise(t, dc.state.pen.get(), &pen);
  if (pen.null || pen.device_width <= 1) {
    RoundRectDevice(t.surface, t.clip_view, r, corner_w, corner_h, pen.null ? nullptr : &pen.pen, brush.fill,
                    dc.state.rop2);
    return TRUE;
  }
  const bool inside = pen.inside_frame && dc.state.graphics_mode != GM_ADVANCED;
  RoundRectWideDevice(t.surface, t.clip_view, inside ? InsideFrame(r, pen.device_width) : r, corner_w, corner_h,
                      pen.Wide(dc.state.rop2), brush.fill, dc.state.rop2);
  return TRUE;
}

BOOL WINAPI Ellipse(HDC hdc, int left, int top, int right, int bottom) noexcept {
  if (auto dc = GetDc(hdc); dc && PathRecording(*dc)) {
    // Four Bezier quarters through the box's side midpoints, from the right one up to the top first
    // (Wine's GetPath: right, top, left, bottom, then back to the right, whose closing point rounds
    // half down where the opening one rounds half up: box 10,6,38,28 starts at 37,17, ends at 37,16).
    // In GM_COMPATIBLE the box stops one unit short on the right and bottom, as the rectangle does.
    // In doubles: the box comes from a file and may span the whole LONG range.
    const double cut = dc->state.graphics_mode == GM_ADVANCED ? 0 : 1;
    const double l = left, tp = top, r = right, b = bottom;
    const double cx = (l + r - cut) / 2.0, cy = (tp + b - cut) / 2.0;
    const double rx = (r - cut - l) / 2.0, ry = (b - cut - tp) / 2.0, k = 0.5522847498;
    auto at = [&](double x, double y, bool half_down = false) {
      double dx = 0, dy = 0;
      TransformPoint(dc->WorldToDevice(), x, y, &dx, &dy);
      if (half_down) return POINT{-RoundToDevice(-dx), -RoundToDevice(-dy)};
      return POINT{RoundToDevice(dx), RoundToDevice(dy)};
    };
    const POINT start = at(cx + rx, cy);
    if (!PathAddFigure(*dc, &start, 1, false)) return FALSE;
    const double q[4][6] = {{cx + rx, cy - k * ry, cx + k * rx, cy - ry, cx, cy - ry},
                            {cx - k * rx, cy - ry, cx - rx, cy - k * ry, cx - rx, cy},
                            {cx - rx, cy + k * ry, cx - k * rx, cy + ry, cx, cy + ry},
                            {cx + k * rx, cy + ry, cx + rx, cy + k * ry, cx + rx, cy}};
    for (int i = 0; i < 4; ++i) {
      const double* c = q[i];
      if (!PathBezierTo(*dc, at(c[0], c[1]), at(c[2], c[3]), at(c[4], c[5], i == 3))) return FALSE;
    }
    dc->state.path.figures.back().closed = true;
    return TRUE;
  }
  Target t;
  if (!Gather(hdc, &t)) return t.dc ? TRUE : FALSE;
  const Dc& dc = *t.dc;
  const Matrix m = dc.WorldToDevice();
  const POINT a = TransformRounded(m, left, top);
  const POINT b = TransformRounded(m, right, bottom);
  const RECT r{a.x, a.y, b.x, b.y};
  RealBrush brush;
  Realise(t, dc.state.brush.get(), &brush);
  RealPen pen;
  Realise(t, dc.state.pen.get(), &pen);
  // GM_ADVANCED keeps Ellipse right/bottom-exclusive, except on boxes one or two pixels across (the
  // smaller side): those draw as GM_ADVANCED's Rectangle on the same box, styled and wide pens
  // included (probed for sizes 1..12 with and without a pen; gdi-raster under XOR as well).
  const int64_t small = std::min(std::llabs(int64_t{r.right} - r.left), std::llabs(int64_t{r.bottom} - r.top));
  if (dc.state.graphics_mode == GM_ADVANCED && (small == 1 || small == 2))
    return Rectangle(hdc, left, top, right, bottom);
  // The curve is a RoundRect's whose corner is the box's logical size mapped like a vector (the device
  // distance of the rounded origin and the rounded far corner), so under a fractional mapping it can
  // come out a pixel narrower or shorter than the rounded box, leaving a one-pixel flat run at the
  // ends of that axis (Wine: 296 of 300 random scaled and offset boxes, the rest its own strays on
  // thin boxes). In doubles: the box comes from a file and may span the whole LONG range.
  const int64_t box_w = std::llabs(int64_t{r.right} - r.left), box_h = std::llabs(int64_t{r.bottom} - r.top);
  double ox = 0, oy = 0, fx = 0, fy = 0;
  TransformPoint(m, 0, 0, &ox, &oy);
  TransformPoint(m, static_cast<double>(right) - left, static_cast<double>(bottom) - top, &fx, &fy);
  const int64_t corner_w = std::min<int64_t>(std::llabs(int64_t{RoundToDevice(fx)} - RoundToDevice(ox)), box_w);
  const int64_t corner_h = std::min<int64_t>(std::llabs(int64_t{RoundToDevice(fy)} - RoundToDevice(oy)), box_h);
  // Huge boxes keep the box's own curve: the corner walk is not clipped to what shows, and a pixel's
  // flat run is nothing at that size.
  const bool cornered = (corner_w != box_w || corner_h != box_h) && corner_w >= 3 && corner_h >= 3 &&
                        corner_w + corner_h <= kMaxRoundCornerExtent;
  if (pen.null || pen.device_width <= 1) {
    if (cornered)
      RoundRectDevice(t.surface, t.clip_view, r, static_cast<int32_t>(corner_w), static_cast<int32_t>(corner_h),
                      pen.null ? nullptr : &pen.pen, brush.fill, dc.state.rop2);
    else
      EllipseDevice(t.surface, t.clip_view, r, pen.null ? nullptr : &pen.pen, brush.fill, dc.state.rop2);
    return TRUE;
  }
  // A wide PS_INSIDEFRAME outline stays inside the box in both graphics modes (probed).
  const RECT framed = pen.inside_frame ? InsideFrame(r, pen.device_width) : r;
  if (cornered)
    RoundRectWideDevice(t.surface, t.clip_view, framed, static_cast<int32_t>(corner_w), static_cast<int32_t>(corner_h),
                        pen.Wide(dc.state.rop2), brush.fill, dc.state.rop2);
  else
    EllipseWideDevice(t.surface, t.clip_view, framed, pen.Wide(dc.state.rop2), brush.fill, dc.state.rop2);
  return TRUE;
}

// Arc: a run of the Ellipse frame between the rays through the two points, thin or stroked with a
// wide pen. The direction applies on the device (probed: a y-flipping mapping does not turn it round).
// Styled geometric pens are not drawn yet (FALSE, so a player skips the record rather than drawing
// it solid).
BOOL WINAPI Arc(HDC hdc, int left, int top, int right, int bottom, int x_start, int y_start, int x_end,
                int y_end) noexcept {
  Target t;
  if (!Gather(hdc, &t)) return t.dc ? TRUE : FALSE;
  const Dc& dc = *t.dc;
  RealPen pen;
  Realise(t, dc.state.pen.get(), &pen);
  if (pen.null) return TRUE;
  if (!pen.dashes.empty()) return FALSE;
  const Matrix m = dc.WorldToDevice();
  const POINT a = TransformRounded(m, left, top);
  const POINT b = TransformRounded(m, right, bottom);
  const POINT start = TransformRounded(m, x_start, y_start);
  const POINT end = TransformRounded(m, x_end, y_end);
  const bool clockwise = dc.state.arc_direction == AD_CLOCKWISE;
  RECT box{a.x, a.y, b.x, b.y};
  BrushFill none{};
  none.kind = BrushFill::Kind::kNull;
  if (pen.device_width > 1) {
    // A wide PS_INSIDEFRAME pen keeps the arc inside the box, as Ellipse's outline.
    if (pen.inside_frame) box = InsideFrame(box, pen.device_width);
    if (start.x == end.x && start.y == end.y) {
      EllipseWideDevice(t.surface, t.clip_view, box, pen.Wide(dc.state.rop2), none, dc.state.rop2);
      return TRUE;
    }
    ArcWideDevice(t.surface, t.clip_view, box, start, end, clockwise, pen.Wide(dc.state.rop2));
    return TRUE;
  }
  ArcDevice(t.surface, t.clip_view, box, start, end, clockwise, pen.pen);
  return TRUE;
}

namespace {

// Where a ray from the centre of the box through p meets the ellipse inscribed in it, in the box's
// own coordinates, rounded half up (Wine: the current position after ArcTo, 12 random arcs).
POINT EllipseRayPoint(double left, double top, double right, double bottom, double px, double py) {
  const double cx = (left + right) / 2, cy = (top + bottom) / 2;
  const double ax = std::fabs(right - left) / 2, ay = std::fabs(bottom - top) / 2;
  const double dx = px - cx, dy = py - cy;
  if (ax == 0 || ay == 0 || (dx == 0 && dy == 0)) return POINT{RoundToDevice(cx + ax), RoundToDevice(cy)};
  const double k = 1 / std::sqrt((dx / ax) * (dx / ax) + (dy / ay) * (dy / ay));
  return POINT{RoundToDevice(cx + k * dx), RoundToDevice(cy + k * dy)};
}

}  // namespace

// ArcTo: one stroke from the current position through the Arc run, so the line ends on the arc's
// first frame vertex; the current position ends where the end ray meets the ellipse (Wine: a line to
// that point for the start instead matched 6 of 100). Inside a path it is not recorded yet.
BOOL WINAPI ArcTo(HDC hdc, int left, int top, int right, int bottom, int x_start, int y_start, int x_end,
                  int y_end) noexcept {
  auto dc = GetDc(hdc);
  if (!dc || PathRecording(*dc)) return FALSE;
  const POINT to = EllipseRayPoint(left, top, right, bottom, x_end, y_end);
  Target t;
  if (!Gather(hdc, &t)) {
    dc->state.current_position = to;
    return TRUE;
  }
  RealPen pen;
  Realise(t, dc->state.pen.get(), &pen);
  if (!pen.null && !pen.dashes.empty()) return FALSE;
  const Matrix m = dc->WorldToDevice();
  const POINT a = TransformRounded(m, left, top);
  const POINT b = TransformRounded(m, right, bottom);
  const POINT start = TransformRounded(m, x_start, y_start);
  const POINT end = TransformRounded(m, x_end, y_end);
  const POINT from = TransformRounded(m, dc->state.current_position.x, dc->state.current_position.y);
  RECT box{a.x, a.y, b.x, b.y};
  if (!pen.null) {
    const bool clockwise = dc->state.arc_direction == AD_CLOCKWISE;
    if (pen.device_width > 1) {
      if (pen.inside_frame) box = InsideFrame(box, pen.device_width);
      const WidePen wide = pen.Wide(dc->state.rop2);
      ArcToDevice(t.surface, t.clip_view, box, start, end, clockwise, from, nullptr, &wide);
    } else {
      ArcToDevice(t.surface, t.clip_view, box, start, end, clockwise, from, &pen.pen, nullptr);
    }
  }
  dc->state.current_position = to;
  return TRUE;
}

// AngleArc: ArcTo on the circle's box, from the start angle through the sweep (counter-clockwise
// when positive, whatever the DC's arc direction, which it leaves as it was).
BOOL WINAPI AngleArc(HDC hdc, int x, int y, DWORD radius, FLOAT start_angle, FLOAT sweep_angle) noexcept {
  auto dc = GetDc(hdc);
  if (!dc || PathRecording(*dc)) return FALSE;
  if (radius > static_cast<DWORD>(kMaxDeviceCoordinate) || !std::isfinite(start_angle) ||
      !std::isfinite(sweep_angle))
    return FALSE;
  const double r = radius, deg = 3.14159265358979323846 / 180;
  const double a0 = start_angle * deg, a1 = (static_cast<double>(start_angle) + sweep_angle) * deg;
  const POINT from{RoundToDevice(x + r * std::cos(a0)), RoundToDevice(y - r * std::sin(a0))};
  const POINT to{RoundToDevice(x + r * std::cos(a1)), RoundToDevice(y - r * std::sin(a1))};
  const int64_t l = int64_t{x} - radius, t = int64_t{y} - radius, rr = int64_t{x} + radius, b = int64_t{y} + radius;
  if (l < INT32_MIN || t < INT32_MIN || rr > INT32_MAX || b > INT32_MAX) return FALSE;
  // Wine: MoveTo-free ArcTo on that box with the rays through the rounded points matched 100 of 100
  // random sweeps and 100 of 100 beyond a whole turn (no special case for those).
  const int saved = dc->state.arc_direction;
  dc->state.arc_direction = sweep_angle >= 0 ? AD_COUNTERCLOCKWISE : AD_CLOCKWISE;
  const BOOL ok = ArcTo(hdc, static_cast<int>(l), static_cast<int>(t), static_cast<int>(rr), static_cast<int>(b),
                        from.x, from.y, to.x, to.y);
  dc->state.arc_direction = saved;
  return ok;
}

namespace qel::gdi {

// Path painting: polygons and figures already in device pixels, with the DC's brush or pen.
BOOL FillDevicePolygons(HDC hdc, const POINT* points, const INT* counts, size_t figures) {
  Target t;
  if (!Gather(hdc, &t)) return t.dc ? TRUE : FALSE;
  RealBrush brush;
  Realise(t, t.dc->state.brush.get(), &brush);
  if (brush.fill.kind != BrushFill::Kind::kNull)
    FillPolygon(t.surface, t.clip_view, points, counts, figures, t.dc->state.poly_fill_mode, brush.fill,
                t.dc->state.rop2);
  return TRUE;
}

BOOL StrokeDeviceFigures(HDC hdc, const std::vector<PathFigure>& figures, bool close_all) {
  Target t;
  if (!Gather(hdc, &t)) return t.dc ? TRUE : FALSE;
  RealPen pen;
  Realise(t, t.dc->state.pen.get(), &pen);
  for (const PathFigure& f : figures)
    if (f.points.size() >= 2) StrokePolyline(t, f.points, pen, f.closed || close_all);
  return TRUE;
}

}  // namespace qel::gdi

// Chord and Pie: the Arc run closed by its chord or through the box centre, filled with the brush
// under the frame (a wide pen strokes that closed figure). Styled geometric pens: FALSE, as for Arc.
BOOL ChordOrPie(HDC hdc, bool pie, int left, int top, int right, int bottom, int x_start, int y_start,
                int x_end, int y_end) {
  Target t;
  if (!Gather(hdc, &t)) return t.dc ? TRUE : FALSE;
  const Dc& dc = *t.dc;
  RealPen pen;
  Realise(t, dc.state.pen.get(), &pen);
  if (!pen.null && !pen.dashes.empty()) return FALSE;
  RealBrush brush;
  Realise(t, dc.state.brush.get(), &brush);
  const Matrix m = dc.WorldToDevice();
  const POINT a = TransformRounded(m, left, top);
  const POINT b = TransformRounded(m, right, bottom);
  if (!pen.null && pen.device_width > 1) {
    RECT box{a.x, a.y, b.x, b.y};
    if (pen.inside_frame) box = InsideFrame(box, pen.device_width);
    ChordPieWideDevice(t.surface, t.clip_view, box, TransformRounded(m, x_start, y_start),
                       TransformRounded(m, x_end, y_end), dc.state.arc_direction == AD_CLOCKWISE, pie,
                       pen.Wide(dc.state.rop2), brush.fill, dc.state.rop2);
    return TRUE;
  }
  ChordPieDevice(t.surface, t.clip_view, RECT{a.x, a.y, b.x, b.y}, TransformRounded(m, x_start, y_start),
                 TransformRounded(m, x_end, y_end), dc.state.arc_direction == AD_CLOCKWISE, pie,
                 pen.null ? nullptr : &pen.pen, brush.fill, dc.state.rop2);
  return TRUE;
}

BOOL WINAPI Chord(HDC hdc, int left, int top, int right, int bottom, int x_start, int y_start, int x_end,
                  int y_end) noexcept {
  return ChordOrPie(hdc, false, left, top, right, bottom, x_start, y_start, x_end, y_end);
}

BOOL WINAPI Pie(HDC hdc, int left, int top, int right, int bottom, int x_start, int y_start, int x_end,
                int y_end) noexcept {
  return ChordOrPie(hdc, true, left, top, right, bottom, x_start, y_start, x_end, y_end);
}

// ---------------------------------------------------------------------------------------------------
// Pixels
// ---------------------------------------------------------------------------------------------------

COLORREF WINAPI SetPixel(HDC hdc, int x, int y, COLORREF color) noexcept {
  Target t;
  if (!Gather(hdc, &t)) return t.dc ? color : CLR_INVALID;
  const POINT p = t.dc->ToDevice(x, y);
  const uint32_t pixel = ColorToPixel(t.surface, Resolve(*t.dc, color));
  // SetPixel applies the DC's ROP2 (probed by the raster room: R2_NOT inverts the colour given).
  // A pixel outside the surface or the clip still reports the colour it would have set (probed).
  SetPixelDevice(t.surface, t.clip_view, p.x, p.y, pixel, t.dc->state.rop2);
  return PixelToColor(t.surface, pixel);
}

BOOL WINAPI SetPixelV(HDC hdc, int x, int y, COLORREF color) noexcept {
  return SetPixel(hdc, x, y, color) != CLR_INVALID ? TRUE : FALSE;
}

COLORREF WINAPI GetPixel(HDC hdc, int x, int y) noexcept {
  Target t;
  if (!Gather(hdc, &t)) return CLR_INVALID;
  const POINT p = t.dc->ToDevice(x, y);
  if (!t.clip.Contains(p.x, p.y)) return CLR_INVALID;
  return PixelToColor(t.surface, ReadPixel(t.surface, p.x, p.y));
}

// ---------------------------------------------------------------------------------------------------
// Blits
// ---------------------------------------------------------------------------------------------------

namespace {

bool RopUsesSource(DWORD rop) { return (((rop >> 2) ^ rop) & 0x330000) != 0; }
bool RopUsesPattern(DWORD rop) { return (((rop >> 4) ^ rop) & 0x0F0000) != 0; }

BlitRect DeviceBlitRect(const Dc& dc, int x, int y, int w, int h) {
  const Matrix m = dc.WorldToDevice();
  const POINT a = TransformRounded(m, x, y);
  const POINT b = TransformRounded(m, static_cast<LONG>(int64_t{x} + w), static_cast<LONG>(int64_t{y} + h));
  return {a.x, a.y, b.x - a.x, b.y - a.y};
}

BlitTarget TargetOf(const Target& t) {
  BlitTarget b;
  b.surface = &t.surface;
  b.kind = t.mono_device ? SurfaceKind::kMonoDevice : SurfaceKind::kDib;
  b.clip = &t.clip_view;
  return b;
}

StretchMode ModeOf(const Dc& dc) { return static_cast<StretchMode>(dc.state.stretch_mode); }

}  // namespace

BOOL WINAPI PatBlt(HDC hdc, int x, int y, int width, int height, DWORD rop) noexcept {
  Target t;
  if (!Gather(hdc, &t)) return t.dc ? TRUE : FALSE;
  RealBrush brush;
  Realise(t, t.dc->state.brush.get(), &brush);
  const BlitFail f = PatBlit(TargetOf(t), DeviceBlitRect(*t.dc, x, y, width, height), &brush.fill, rop);
  return f == BlitFail::kNone ? TRUE : FALSE;
}

BOOL WINAPI StretchBlt(HDC dst, int x, int y, int width, int height, HDC src, int src_x, int src_y,
                       int src_width, int src_height, DWORD rop) noexcept {
  if (!RopUsesSource(rop)) return PatBlt(dst, x, y, width, height, rop);
  Target t;
  if (!Gather(dst, &t)) return t.dc ? TRUE : FALSE;
  auto sdc = GetDc(src);
  if (!sdc) return FALSE;
  DibSurface ss{};
  if (!sdc->Surface(&ss)) return FALSE;
  RealBrush brush;
  if (RopUsesPattern(rop)) Realise(t, t.dc->state.brush.get(), &brush);
  BlitSource bs;
  bs.surface = &ss;
  bs.kind = (sdc->state.bitmap && !sdc->state.bitmap->is_dib && sdc->state.bitmap->bit_count == 1)
                ? SurfaceKind::kMonoDevice
                : SurfaceKind::kDib;
  BlitColors colors;
  colors.dst_text = Resolve(*t.dc, t.dc->state.text_color);
  colors.dst_bk = Resolve(*t.dc, t.dc->state.bk_color);
  colors.src_bk = Resolve(*sdc, sdc->state.bk_color);
  const BlitFail f = StretchBlit(TargetOf(t), DeviceBlitRect(*t.dc, x, y, width, height), bs,
                                 DeviceBlitRect(*sdc, src_x, src_y, src_width, src_height),
                                 RopUsesPattern(rop) ? &brush.fill : nullptr, rop, ModeOf(*t.dc), colors);
  return f == BlitFail::kNone ? TRUE : FALSE;
}

BOOL WINAPI BitBlt(HDC dst, int x, int y, int width, int height, HDC src, int src_x, int src_y,
                   DWORD rop) noexcept {
  return StretchBlt(dst, x, y, width, height, src, src_x, src_y, width, height, rop);
}

int WINAPI StretchDIBits(HDC hdc, int x, int y, int width, int height, int src_x, int src_y,
                         int src_width, int src_height, const void* bits, const BITMAPINFO* info,
                         UINT usage, DWORD rop) noexcept {
  Target t;
  if (!Gather(hdc, &t)) return t.dc && bits && info ? src_height : 0;
  DibInfo d;
  PackedDib packed;
  const bool parsed = bits && info && ParsePackedSource(info, usage, t.dc->state.palette.get(), &d, &packed);
  if (!RopUsesSource(rop)) {
    if (!PatBlt(hdc, x, y, width, height, rop)) return 0;
    return parsed && packed.top_down ? -d.height : parsed ? d.height : src_height;
  }
  if (!parsed) return 0;
  RealBrush brush;
  if (RopUsesPattern(rop)) Realise(t, t.dc->state.brush.get(), &brush);
  BlitColors colors;
  colors.dst_text = Resolve(*t.dc, t.dc->state.text_color);
  colors.dst_bk = Resolve(*t.dc, t.dc->state.bk_color);
  const BlitFail f = StretchDibBits(TargetOf(t), DeviceBlitRect(*t.dc, x, y, width, height), packed,
                                    static_cast<const uint8_t*>(bits),
                                    PackedSourceBytes(packed, static_cast<uint64_t>(packed.height)),
                                    {src_x, src_y, src_width, src_height},
                                    RopUsesPattern(rop) ? &brush.fill : nullptr, rop, ModeOf(*t.dc), colors);
  if (f != BlitFail::kNone) return 0;
  // A top-down source blitted with any ROP but SRCCOPY reports a negative count (measured by gdi-dib).
  return packed.top_down && rop != SRCCOPY ? -d.height : d.height;
}

int WINAPI SetDIBitsToDevice(HDC hdc, int x, int y, DWORD width, DWORD height, int src_x, int src_y,
                             UINT start_scan, UINT scan_count, const void* bits, const BITMAPINFO* info,
                             UINT usage) noexcept {
  Target t;
  if (!Gather(hdc, &t)) return t.dc && bits && info ? static_cast<int>(scan_count) : 0;
  if (!bits || !info || scan_count == 0) return 0;
  DibInfo d;
  PackedDib packed;
  if (!ParsePackedSource(info, usage, t.dc->state.palette.get(), &d, &packed)) return 0;
  if (width > static_cast<DWORD>(kMaxBlitExtent) || height > static_cast<DWORD>(kMaxBlitExtent)) return 0;
  const bool rle = packed.compression == BI_RLE4 || packed.compression == BI_RLE8;
  if (!rle && start_scan >= static_cast<UINT>(packed.height)) return 0;
  const uint64_t stored = rle ? static_cast<uint64_t>(packed.height)
                              : std::min<uint64_t>(scan_count, static_cast<uint64_t>(packed.height) - start_scan);
  const POINT origin = t.dc->ToDevice(x, y);
  BlitColors colors;
  colors.dst_text = Resolve(*t.dc, t.dc->state.text_color);
  colors.dst_bk = Resolve(*t.dc, t.dc->state.bk_color);
  uint32_t scans_set = 0;
  const BlitFail f = SetDibBitsToDevice(TargetOf(t), origin.x, origin.y, static_cast<int32_t>(width),
                                        static_cast<int32_t>(height), src_x, src_y, start_scan, scan_count,
                                        packed, static_cast<const uint8_t*>(bits), PackedSourceBytes(packed, stored),
                                        colors, &scans_set);
  if (f != BlitFail::kNone) return 0;
  if (rle) return static_cast<int>(scans_set);
  // The count reported is the stored scans the source rectangle reaches (probed on 11x9 sources):
  // bottom-up, from start_scan up to the rectangle's top or the last stored scan; top-down, all of
  // scan_count as given once the rectangle's first row is stored, else nothing.
  const int64_t first = src_y, last = int64_t{src_y} + height;
  const int64_t stored_end = int64_t{start_scan} + static_cast<int64_t>(stored);
  if (packed.top_down) return first < int64_t{start_scan} + scan_count ? static_cast<int>(scan_count) : 0;
  if (first >= stored_end || last <= int64_t{start_scan}) return 0;
  return static_cast<int>(std::min(last, stored_end) - start_scan);
}

// ---------------------------------------------------------------------------------------------------
// Region painting: the region is in logical units and becomes device rectangles first.
// ---------------------------------------------------------------------------------------------------

namespace {

bool DeviceRegion(const Dc& dc, const Region& logical, Region* out) {
  const Matrix m = dc.WorldToDevice();
  if (!IsAxisAligned(m)) return false;
  std::vector<RECT> rects;
  rects.reserve(logical.Rects().size());
  for (const RECT& r : logical.Rects()) {
    const POINT a = TransformRounded(m, r.left, r.top);
    const POINT b = TransformRounded(m, r.right, r.bottom);
    rects.push_back({std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)});
  }
  return Region::FromRects(rects.data(), rects.size(), out);
}

BOOL PaintRegionWith(HDC hdc, HRGN region, const Brush* brush_override, int rop2_override) {
  Target t;
  if (!Gather(hdc, &t)) return t.dc ? TRUE : FALSE;
  auto rgn = GetRegion(region);
  if (!rgn) return FALSE;
  Region dev;
  if (!DeviceRegion(*t.dc, rgn->region, &dev)) return FALSE;
  RealBrush brush;
  Realise(t, brush_override ? brush_override : t.dc->state.brush.get(), &brush);
  if (rop2_override == R2_NOT) {
    brush.fill.kind = BrushFill::Kind::kSolid;
    brush.fill.solid = 0;
  }
  const auto& rects = dev.Rects();
  FillRects(t.surface, t.clip_view, rects.data(), rects.size(), brush.fill,
            rop2_override ? rop2_override : t.dc->state.rop2);
  return TRUE;
}

}  // namespace

BOOL WINAPI FillRgn(HDC hdc, HRGN region, HBRUSH brush) noexcept {
  auto b = GetBrush(brush);
  if (!b) return FALSE;
  return PaintRegionWith(hdc, region, b.get(), 0);
}

BOOL WINAPI PaintRgn(HDC hdc, HRGN region) noexcept { return PaintRegionWith(hdc, region, nullptr, 0); }

BOOL WINAPI InvertRgn(HDC hdc, HRGN region) noexcept { return PaintRegionWith(hdc, region, nullptr, R2_NOT); }

BOOL WINAPI FrameRgn(HDC hdc, HRGN region, HBRUSH brush, int width, int height) noexcept {
  auto rgn = GetRegion(region);
  auto b = GetBrush(brush);
  if (!rgn || !b || width <= 0 || height <= 0) return FALSE;
  // The frame is the region minus the region shrunk by width x height on every side.
  Region inner = rgn->region;
  const LONG shifts[4][2] = {{width, 0}, {-width, 0}, {0, height}, {0, -height}};
  for (const auto& s : shifts) {
    Region moved = rgn->region;
    moved.Offset(s[0], s[1]);
    if (!inner.Combine(inner, moved, RGN_AND)) return FALSE;
  }
  Region frame;
  if (!frame.Combine(rgn->region, inner, RGN_DIFF)) return FALSE;
  auto o = std::make_shared<RegionObject>();
  o->region = std::move(frame);
  HRGN tmp = static_cast<HRGN>(HandleTable::Instance().Insert(o));
  if (!tmp) return FALSE;
  const BOOL ok = PaintRegionWith(hdc, tmp, b.get(), 0);
  HandleTable::Instance().Remove(tmp);
  return ok;
}
