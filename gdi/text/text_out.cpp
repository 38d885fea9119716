// Text output: lays a string out with the realised font's advances (or the caller's widths), the
// DC's character extra and justification, places it by the text alignment, then paints the opaque
// rectangle, the background cell, the glyph coverage and the underline / strikeout bars into the
// selected DIB within the clip. Glyph shapes and metrics are the font room's (font.h).
#include "text_out.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "dc.h"
#include "font.h"
#include "glyph_blend.h"
#include "qel_gdi_limits.h"
#include "raster.h"

namespace qel::gdi::text {
namespace {

struct Vec {
  double x = 0, y = 0;
};

// Nearest device pixel, held inside the coordinate range so absurd widths or transforms from a file
// can never overflow an integer (NaN lands on the low end).
LONG Round(double v) {
  constexpr double kLimit = 1 << 30;
  const double r = std::floor(v + 0.5);
  if (!(r > -kLimit)) return -static_cast<LONG>(kLimit);
  if (r > kLimit) return static_cast<LONG>(kLimit);
  return static_cast<LONG>(r);
}

// PALETTEINDEX colours take the DC palette's entry; DIBINDEX passes through for the surface.
COLORREF ResolveColor(const Dc& dc, COLORREF c) {
  if ((c & 0xFFFF0000u) == kDibIndexTag) return c;
  if ((c >> 24) == 0x01) {
    if (!dc.state.palette || dc.state.palette->entries.empty()) return 0;
    const auto& e = dc.state.palette->entries;
    const size_t i = (c & 0xFFFF) < e.size() ? (c & 0xFFFF) : 0;
    return RGB(e[i].peRed, e[i].peGreen, e[i].peBlue);
  }
  return c & 0x00FFFFFFu;
}

// The escapement as the text runs on the device. GM_COMPATIBLE text keeps running to the right
// under a mirroring page mapping, so one flipped axis turns it the other way (measured under Wine:
// 45 degrees under a flipped x or y axis runs down the page, glyphs leaning down with it; both
// flipped run up again). Degrees first, as the glyphs are turned: the last bit of the sine decides
// where a cut lands (330 degrees puts a 12-pixel pen 6 pixels down, as under Wine, only this way).
double EscapementRadians(const Dc& dc, bool compatible) {
  const double e = (dc.state.font ? dc.state.font->logfont.lfEscapement : 0) / 10.0 * 3.14159265358979323846 / 180.0;
  const Matrix m = dc.WorldToDevice();
  return compatible && m.m11 * m.m22 < 0 ? -e : e;
}

// Directions of one call's text in device space, and how a logical distance along them maps there.
class TextFrame {
 public:
  TextFrame(const Dc& dc, const RealizedFont& font, bool compatible) : m_(dc.WorldToDevice()) {
    font.BaselineDirection(&base_.x, &base_.y);
    font.DownDirection(&down_.x, &down_.y);
    advanced_ = !compatible;
    const double e = EscapementRadians(dc, compatible);
    logical_base_ = {std::cos(e), -std::sin(e)};
    logical_up_ = {-std::sin(e), -std::cos(e)};
  }

  // Device pixels per logical unit along the baseline and across it. Under GM_COMPATIBLE the text
  // keeps its own device orientation, so only the mapping's scale magnitudes apply; under
  // GM_ADVANCED it is the transformed length of the logical baseline and its normal.
  double AlongScale() const {
    if (!advanced_) return std::fabs(m_.m11);
    return std::hypot(m_.m11 * logical_base_.x + m_.m21 * logical_base_.y,
                      m_.m12 * logical_base_.x + m_.m22 * logical_base_.y);
  }
  double UpScale() const {
    if (!advanced_) return std::fabs(m_.m22);
    return std::hypot(m_.m11 * logical_up_.x + m_.m21 * logical_up_.y, m_.m12 * logical_up_.x + m_.m22 * logical_up_.y);
  }
  // Device pixels a logical distance along an unturned baseline covers when the mapping neither
  // turns nor shears: the distance goes through the whole mapping as a point, offset included, and
  // the rounded image of the run's start is taken off (measured under Wine over frames with
  // fractional device offsets, scales 0.5 to 3 and mirrored axes: every glyph column lands there,
  // where scaling the distance alone puts a third of them a pixel off). Elsewhere the scaled length.
  bool PointMapped() const { return m_.m12 == 0 && m_.m21 == 0 && logical_base_.y == 0 && logical_base_.x == 1; }
  double Along(double logical) const {
    if (!PointMapped()) return logical * AlongScale();
    const double moved = static_cast<double>(Round(m_.m11 * logical + m_.dx)) - static_cast<double>(Round(m_.dx));
    return m_.m11 < 0 ? -moved : moved;
  }
  // The same for an ETO_PDY vertical offset, which counts upwards: the distance down the glyphs'
  // device "down" that the logical offset reaches (measured under Wine as above, upright text and
  // GM_ADVANCED text under a flipped y axis alike).
  double Across(double logical_up) const {
    if (!PointMapped()) return -logical_up * UpScale();
    const double moved = static_cast<double>(Round(-m_.m22 * logical_up + m_.dy)) - static_cast<double>(Round(m_.dy));
    return m_.m22 < 0 ? -moved : moved;
  }
  // Device offset of a glyph origin a logical distance along a turned GM_COMPATIBLE baseline: the
  // logical offset is cut to whole logical units on each axis towards the reference point, then
  // scaled and rounded (measured under Wine over escapements of 15 to 330 degrees and page scales
  // of 0.3 to 2: Arial's 49-pixel pen at 45 degrees lands 34 pixels across and up, not 35; page
  // scales of a third and two thirds still land a pixel off here and there).
  Vec Turned(double logical) const {
    const double lx = std::trunc(logical * logical_base_.x), ly = std::trunc(logical * logical_base_.y);
    return {static_cast<double>(Round(lx * std::fabs(m_.m11))), static_cast<double>(Round(ly * std::fabs(m_.m22)))};
  }
  // Logical units a device distance along the baseline stands for, whole.
  double ToLogical(double device) const {
    const double scale = AlongScale();
    return scale > 0 ? static_cast<double>(Round(device / scale)) : 0;
  }
  // Device vector of a device distance along the baseline.
  Vec Device(double along) const { return {base_.x * along, base_.y * along}; }
  Vec Down(double d) const { return {down_.x * d, down_.y * d}; }
  const Vec& base() const { return base_; }
  const Matrix& matrix() const { return m_; }

 private:
  Matrix m_;
  Vec base_{1, 0}, down_{0, 1};
  Vec logical_base_{1, 0}, logical_up_{0, -1};
  bool advanced_ = false;
};

// A filled device polygon (background cells, opaque boxes, underline bars) in one solid colour.
void FillQuad(const DibSurface& surface, const ClipRects& clip, const Vec (&corners)[4], uint32_t pixel) {
  POINT pts[4];
  for (int i = 0; i < 4; ++i) pts[i] = {Round(corners[i].x), Round(corners[i].y)};
  BrushFill fill{};
  fill.kind = BrushFill::Kind::kSolid;
  fill.solid = pixel;
  // An axis-aligned box is a rectangle fill: corners are exclusive on the right and bottom.
  if (pts[0].y == pts[1].y && pts[2].y == pts[3].y && pts[0].x == pts[3].x && pts[1].x == pts[2].x) {
    const RECT r{std::min(pts[0].x, pts[1].x), std::min(pts[0].y, pts[3].y), std::max(pts[0].x, pts[1].x),
                 std::max(pts[0].y, pts[3].y)};
    FillRects(surface, clip, &r, 1, fill, R2_COPYPEN);
    return;
  }
  const INT count = 4;
  FillPolygon(surface, clip, pts, &count, 1, ALTERNATE, fill, R2_COPYPEN);
}

// Paints one glyph's coverage at device (x, y) (its pixel (0, 0)), clipped to the visible rectangles.
void PaintGlyph(const DibSurface& surface, const Region& clip, const GlyphBitmap& g, int32_t x, int32_t y,
                COLORREF color, uint32_t pixel) {
  if (g.coverage.empty() || g.width <= 0 || g.height <= 0) return;
  const RECT box{x, y, x + g.width, y + g.height};
  const bool indexed = (color & 0xFFFF0000u) == kDibIndexTag;
  // Grey glyphs mix the text colour as the surface holds it: at 16 bpp its channels cut to 5 or 6
  // bits and widened again, as the destination's are (probed under Wine on 565 and 555 DIBs: every
  // level of RGB(30, 60, 200) over RGB(250, 240, 180) then agrees).
  const COLORREF ink = indexed || surface.bit_count <= 8 ? color : PixelToColor(surface, pixel);
  const int r = GetRValue(ink), gr = GetGValue(ink), b = GetBValue(ink);
  for (const RECT& c : clip.Rects()) {
    const RECT v{std::max({box.left, c.left, LONG{0}}), std::max({box.top, c.top, LONG{0}}),
                 std::min({box.right, c.right, static_cast<LONG>(surface.width)}),
                 std::min({box.bottom, c.bottom, static_cast<LONG>(surface.height)})};
    if (v.left >= v.right || v.top >= v.bottom) continue;
    for (LONG py = v.top; py < v.bottom; ++py) {
      const uint8_t* row = g.coverage.data() + static_cast<size_t>(py - y) * static_cast<size_t>(g.width);
      for (LONG px = v.left; px < v.right; ++px) {
        const unsigned cov = row[px - x];
        if (cov == 0) continue;
        if (g.max_level <= 1 || indexed || surface.bit_count <= 8) {
          WritePixel(surface, px, py, pixel);
          continue;
        }
        // Grey coverage mixes the text colour into what is there, channel by channel.
        const uint8_t level = static_cast<uint8_t>(std::min<unsigned>(cov * kGreyMaxLevel / g.max_level, kGreyMaxLevel));
        if (level < 2) continue;
        const COLORREF under = PixelToColor(surface, ReadPixel(surface, px, py));
        WritePixel(surface, px, py,
                   ColorToPixel(surface, RGB(BlendCoverage(static_cast<uint8_t>(r), GetRValue(under), level),
                                             BlendCoverage(static_cast<uint8_t>(gr), GetGValue(under), level),
                                             BlendCoverage(static_cast<uint8_t>(b), GetBValue(under), level))));
      }
    }
  }
}

}  // namespace

// Every option the layer honours; ETO_RTLREADING and ETO_IGNORELANGUAGE lay out left to right.
bool DrawText(Dc& dc, int x, int y, UINT options, const RECT* rect, const char16_t* text, size_t count,
              const INT* dx, bool compatible) {
  if (count > 0 && text == nullptr) return false;
  if (count > kMaxTextCharsPerCall) return false;
  // Glyph outlines do not join paths here; the call fails as a path-less device would refuse it.
  if (PathRecording(dc)) return false;
  const bool update_cp = (dc.state.text_align & TA_UPDATECP) != 0;
  const POINT reference = update_cp ? dc.state.current_position : POINT{x, y};

  DibSurface surface{};
  const bool drawable = dc.Surface(&surface);  // false for the screen: nothing to draw on
  Region clip = dc.EffectiveClip();
  RECT device_rect{0, 0, 0, 0};
  if (rect != nullptr && (options & (ETO_OPAQUE | ETO_CLIPPED))) {
    const POINT a = dc.ToDevice(rect->left, rect->top), b = dc.ToDevice(rect->right, rect->bottom);
    device_rect = {std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
  }
  const COLORREF bk = ResolveColor(dc, dc.state.bk_color);
  const COLORREF fg = ResolveColor(dc, dc.state.text_color);
  const uint32_t bk_pixel = drawable ? ColorToPenPixel(surface, bk, bk) : 0;
  const uint32_t fg_pixel = drawable ? ColorToPenPixel(surface, fg, bk) : 0;
  std::vector<RECT> rects = clip.Rects();
  ClipRects view{rects.data(), rects.size()};
  // The opaque rectangle is painted even when no glyph can be.
  if (drawable && (options & ETO_OPAQUE) && rect != nullptr) {
    const Vec box[4] = {{static_cast<double>(device_rect.left), static_cast<double>(device_rect.top)},
                        {static_cast<double>(device_rect.right), static_cast<double>(device_rect.top)},
                        {static_cast<double>(device_rect.right), static_cast<double>(device_rect.bottom)},
                        {static_cast<double>(device_rect.left), static_cast<double>(device_rect.bottom)}};
    FillQuad(surface, view, box, bk_pixel);
  }
  FontRequest request = RequestFor(dc);
  request.advanced = !compatible;
  std::shared_ptr<const RealizedFont> font = RealizeFont(request);
  if (!font) return false;
  const TEXTMETRICW& tm = font->Metrics();
  const TextFrame frame(dc, *font, compatible);
  // The reference point goes to its device pixel first; the run is laid out from there, logical
  // widths scaled as one running sum (measured: Dx glyphs under a playback scale sit where the
  // rounded origin plus the rounded scaled sum puts them, not where the exact origin would).
  const POINT origin = dc.ToDevice(reference.x, reference.y);
  const double ox = origin.x, oy = origin.y;

  // Pen positions of every glyph origin relative to the reference point, then the end of the run:
  // whole device advances of the font, plus logical widths, extra and justification scaled.
  std::vector<uint16_t> glyphs(count);
  std::vector<Vec> pens(count + 1);
  const bool pdy = (options & ETO_PDY) != 0;
  const double along_scale = frame.AlongScale();
  const int extra = dc.state.text_char_extra;
  const int breaks = dc.state.text_break_count, break_extra = dc.state.text_break_extra;
  int break_index = 0;
  double device_along = 0, logical_along = 0, logical_up = 0, measured_along = 0;
  const bool upright = std::fabs(frame.base().x - 1) < 1e-9 && std::fabs(frame.base().y) < 1e-9;
  // Turned GM_COMPATIBLE text puts each glyph where the logical distance its origin has reached
  // lands, cut on each axis (TextFrame::Turned); device advances count in whole logical units.
  const bool cut_pens = compatible && !upright;
  // A turning GM_ADVANCED transform steps each glyph by its own advance vector in whole pixels,
  // rounded up across and down the screen (measured: the glyphs' GetGlyphOutline cell increments,
  // added up).
  const bool stepped = !compatible && !frame.PointMapped() && dx == nullptr &&
                       (frame.matrix().m12 != 0 || frame.matrix().m21 != 0);
  Vec steps{0, 0};
  auto pen = [&](bool drawn = true) {
    const Vec u = frame.Down(frame.Across(logical_up));
    if (stepped && drawn) return Vec{steps.x + u.x, steps.y + u.y};
    if (cut_pens) {
      const Vec t = frame.Turned(frame.ToLogical(device_along) + logical_along);
      return Vec{t.x + u.x, t.y + u.y};
    }
    const Vec d = frame.Device(device_along + frame.Along(logical_along));
    return Vec{d.x + u.x, d.y + u.y};
  };
  for (size_t i = 0; i < count; ++i) {
    pens[i] = pen();
    glyphs[i] = (options & ETO_GLYPH_INDEX) ? static_cast<uint16_t>(text[i]) : font->GlyphIndex(text[i]);
    if (dx != nullptr) {
      const INT w = pdy ? dx[2 * i] : dx[i];
      if (compatible || frame.PointMapped()) {
        logical_along += w;
      } else {
        // A turning GM_ADVANCED mapping turns each width into whole device pixels on its own.
        device_along += Round(w * along_scale);
      }
      if (pdy) logical_up += dx[2 * i + 1];
      continue;
    }
    const GlyphAdvance advance = font->Advance(glyphs[i]);
    // Turned text places its glyphs by the measured advances too (measured: at 90, 180 and 270
    // degrees the run's ink is as long as GetTextExtentPoint says, a pixel more than the drawn sum).
    device_along += upright ? advance.device : advance.measured;
    measured_along += advance.measured;
    steps.x += advance.step_x;
    steps.y += advance.step_y;
    logical_along += extra;
    if (breaks > 0 && !(options & ETO_GLYPH_INDEX) && text[i] == tm.tmBreakChar) {
      // The break extra spreads over the break characters, the remainder going to the first ones.
      logical_along += break_extra / breaks + (break_index < break_extra % breaks ? 1 : 0);
      ++break_index;
    }
  }
  // Without Dx the run's width (alignment, the opaque cell, underline and strikeout, the updated
  // current position) is the measured one, which can differ from the drawn advances' sum by a pixel
  // per glyph at aliased sizes (measured under Wine: the glyphs keep their drawn places).
  pens[count] = pen(false);
  if (dx == nullptr) {
    device_along = measured_along;
    pens[count] = pen(false);
  }
  const Vec width = pens[count];

  // The alignment moves the run so the reference point sits where the flags say.
  // Under GM_ADVANCED the platform aligns in device space: the run moves back along x by its
  // horizontal extent only, and the baseline down by the escapement's offset, whatever the world
  // transform turns or mirrors (measured: a 90-degree world turn centres nothing, a mirrored y
  // axis still puts TA_TOP text below the reference point).
  const Vec align_width = compatible ? width : Vec{width.x, 0};
  Vec shift{0, 0};
  switch (dc.state.text_align & TA_CENTER) {
    case TA_RIGHT: shift = {-align_width.x, -align_width.y}; break;
    case TA_CENTER: {
      // Half the run, cut to whole pixels along the baseline (measured: a 43-pixel run turned by
      // 90 or 180 degrees is centred 21 pixels back, not 21.5 rounded). Off the axes it is half
      // the TA_RIGHT offset on each axis, cut (measured under Wine over page scales 0.3 to 2: a run
      // reaching 49 across and 27 up is centred 24 and 13 back).
      if (cut_pens) {
        shift = {-std::trunc(width.x / 2), -std::trunc(width.y / 2)};
        break;
      }
      const double length = std::hypot(align_width.x, align_width.y);
      const double half = std::trunc(length / 2);
      const double k = length > 0 ? half / length : 0;
      shift = {-align_width.x * k, -align_width.y * k};
      break;
    }
    default: break;
  }
  // The baseline's offset from a TA_TOP or TA_BOTTOM reference point. Turned GM_COMPATIBLE text
  // takes it from the escapement's sine and cosine and floors each part (measured: at 90 degrees
  // TA_BOTTOM lands a pixel along the run, where the cosine leaves a tiny negative remainder).
  const UINT vertical = dc.state.text_align & TA_BASELINE;
  // GM_COMPATIBLE text keeps the ascent (descent) in whole logical units, turned or not: the device
  // metric goes to logical, is rounded, and comes back as a signed device distance that is
  // rounded again (measured under Wine over faces, heights, scales 0.5 to 3 and flipped y: Arial's
  // 16-pixel ascent at 1.5 puts TA_TOP text 17 pixels down, 16 / 1.5 -> 11 -> 16.5 -> 17, but
  // 16 under a flipped y axis, where the half rounds towards the baseline). The logical distance
  // reaches the device as a point does, offset included, like a width (measured under Wine:
  // Times New Roman -21 under a 1.55 page scale with the window origin at 0,-15 puts TA_TOP text
  // a pixel lower than the distance scaled alone, as the reduced WMF charts draw). TA_BOTTOM's
  // descent is mapped as the same downward distance, then taken back up.
  auto whole_units = [&](double metric) -> double {
    const double up = frame.UpScale();
    if (!compatible || !(up > 0)) return metric;
    const double logical = static_cast<double>(Round(metric / up));
    if (frame.PointMapped()) return std::fabs(frame.Across(-logical));
    const double sign = frame.matrix().m22 < 0 ? -1 : 1;
    return std::fabs(static_cast<double>(Round(logical * up * sign)));
  };
  if (vertical != TA_BASELINE) {
    const double metric = vertical == TA_BOTTOM ? tm.tmDescent : tm.tmAscent;
    const double whole = whole_units(metric);
    const double d = vertical == TA_BOTTOM ? -whole : whole;
    const Matrix& mt = frame.matrix();
    if (!compatible && (mt.m12 != 0 || mt.m21 != 0) && (!dc.state.font || dc.state.font->logfont.lfEscapement == 0)) {
      // A turning GM_ADVANCED transform moves the baseline straight down the screen by the
      // logical metric's image on the vertical axis, rounded (measured under Wine at 30, 45 and
      // 315 degrees: Arial -16's logical ascent of 10 under 30 degrees puts TA_TOP text 9 pixels
      // down and not along the turned baseline; a 90-degree turn moves nothing).
      const double logical = static_cast<double>(Round(metric * font->LogicalPerDeviceY()));
      const double image = static_cast<double>(Round(logical * std::fabs(mt.m22)));
      shift = {shift.x, shift.y + (vertical == TA_BOTTOM ? -image : image)};
    } else if (!compatible || !upright) {
      const double e = EscapementRadians(dc, compatible);
      shift = {shift.x + std::floor(d * std::sin(e)), shift.y + std::floor(d * std::cos(e))};
    } else {
      const Vec v = frame.Down(d);
      shift = {shift.x + v.x, shift.y + v.y};
    }
  }
  const Vec start{ox + shift.x, oy + shift.y};

  if (update_cp) {
    // The current position ends where the next run continues: after the text for TA_LEFT, before
    // it for TA_RIGHT, unmoved for TA_CENTER.
    const UINT h = dc.state.text_align & TA_CENTER;
    if (h != TA_CENTER) {
      const double sign = h == TA_RIGHT ? -1 : 1;
      Matrix inverse;
      if (Invert(frame.matrix(), &inverse)) {
        double lx = 0, ly = 0;
        TransformPoint(inverse, ox + sign * width.x, oy + sign * width.y, &lx, &ly);
        dc.state.current_position = {Round(lx), Round(ly)};
      }
    }
  }

  if (!drawable) return true;
  // Underline and strikeout ignore the ETO_CLIPPED rectangle (measured: the bar runs past it).
  const std::vector<RECT> line_rects = rects;
  const ClipRects line_view{line_rects.data(), line_rects.size()};
  if ((options & ETO_CLIPPED) && rect != nullptr) {
    clip.IntersectRect(device_rect);
    rects = clip.Rects();
    view = {rects.data(), rects.size()};
  }
  if (count == 0) return true;

  // The text's own cell in OPAQUE mode is an upright box at the run's start, as wide as the run
  // goes to the right and as tall as the font, whatever the escapement (measured: rotated text
  // gets the box of its horizontal extent, and text running left or straight down none).
  if (dc.state.bk_mode == OPAQUE && !clip.IsEmpty()) {
    const LONG left = Round(start.x), right = Round(start.x + width.x);
    LONG top = Round(start.y) - tm.tmAscent, height = tm.tmHeight;
    if (upright && (tm.tmPitchAndFamily & TMPF_TRUETYPE)) {
      // Upright outline text's cell reaches the ascent and descent the alignment moves the glyphs
      // by, in whole logical units, from the reference point's own pixel row: a TA_TOP cell starts
      // on it, a TA_BOTTOM one ends above it (measured under Wine over four faces, heights -10 to
      // -20, playback scales 0.5 to 3.3 and a flipped y: in every case the cell's ascent is the
      // TA_TOP offset and its descent the TA_BOTTOM one; Arial -12 at 2.7 gets 30 + 8 rows where
      // the device metrics say 29 + 7). A raster font keeps its own cell (measured: the System
      // font in a played WMF).
      const LONG ascent = Round(whole_units(tm.tmAscent)), descent = Round(whole_units(tm.tmDescent));
      height = ascent + descent;
      const LONG row = Round(oy);
      top = vertical == TA_TOP ? row : vertical == TA_BOTTOM ? row - height : row - ascent;
    }
    if (left < right) {
      const RECT cell{left, top, right, top + height};
      BrushFill fill{};
      fill.kind = BrushFill::Kind::kSolid;
      fill.solid = bk_pixel;
      FillRects(surface, view, &cell, 1, fill, R2_COPYPEN);
    }
  }
  auto band = [&](double from_base, double thickness, uint32_t pixel) {
    const Vec a = frame.Down(from_base), b = frame.Down(from_base + thickness);
    const Vec quad[4] = {{start.x + a.x, start.y + a.y},
                         {start.x + width.x + a.x, start.y + width.y + a.y},
                         {start.x + width.x + b.x, start.y + width.y + b.y},
                         {start.x + b.x, start.y + b.y}};
    FillQuad(surface, line_view, quad, pixel);
  };

  for (size_t i = 0; i < count && !clip.IsEmpty(); ++i) {
    const std::shared_ptr<const GlyphBitmap> g = font->Glyph(glyphs[i]);
    if (!g) continue;
    const LONG gx = Round(start.x + pens[i].x), gy = Round(start.y + pens[i].y);
    if (g->oversize) {
      // A glyph too large to keep whole renders only where it meets the canvas, a tile at a time,
      // so a file's huge font costs at most the canvas per glyph.
      constexpr int64_t kTile = 2048;
      const int64_t x0 = std::max<int64_t>(g->left, -int64_t{gx}), y0 = std::max<int64_t>(g->top, -int64_t{gy});
      const int64_t x1 = std::min<int64_t>(int64_t{g->left} + g->width, int64_t{surface.width} - gx);
      const int64_t y1 = std::min<int64_t>(int64_t{g->top} + g->height, int64_t{surface.height} - gy);
      for (int64_t ty = y0; ty < y1; ty += kTile) {
        for (int64_t tx = x0; tx < x1; tx += kTile) {
          const RECT box{static_cast<LONG>(tx), static_cast<LONG>(ty), static_cast<LONG>(std::min(tx + kTile, x1)),
                         static_cast<LONG>(std::min(ty + kTile, y1))};
          const GlyphBitmap part = font->GlyphInBox(glyphs[i], box);
          PaintGlyph(surface, clip, part, gx + part.left, gy + part.top, fg, fg_pixel);
        }
      }
      continue;
    }
    PaintGlyph(surface, clip, *g, gx + g->left, gy + g->top, fg, fg_pixel);
  }
  if (tm.tmUnderlined) {
    const LineGeometry u = font->Underline();
    band(u.offset, u.thickness, fg_pixel);
  }
  if (tm.tmStruckOut) {
    const LineGeometry s = font->Strikeout();
    band(s.offset, s.thickness, fg_pixel);
  }
  return true;
}

}  // namespace qel::gdi::text

using namespace qel::gdi;

BOOL WINAPI ExtTextOutW(HDC hdc, int x, int y, UINT options, const RECT* rect, LPCWSTR text, UINT count,
                        const INT* dx) noexcept {
  auto dc = GetDc(hdc);
  if (!dc) return FALSE;
  return text::DrawText(*dc, x, y, options, rect, reinterpret_cast<const char16_t*>(text), count, dx,
                        dc->state.graphics_mode != GM_ADVANCED)
             ? TRUE
             : FALSE;
}

namespace qel::gdi::text {

bool DrawTextBytes(Dc& dc, int x, int y, UINT options, const RECT* rect, const char* text, size_t count,
                   const INT* dx, bool compatible) {
  if (count > 0 && text == nullptr) return false;
  if (count > kMaxTextCharsPerCall) return false;
  // Glyph indices are bytes here; everything else is text in the code page of the font's charset.
  if (options & ETO_GLYPH_INDEX) {
    std::vector<char16_t> indices(count);
    for (size_t i = 0; i < count; ++i) indices[i] = static_cast<uint8_t>(text[i]);
    return DrawText(dc, x, y, options, rect, indices.data(), count, dx, compatible);
  }
  // The code page is the realised font's character set's (a symbol request that falls back to an
  // ANSI face reads ANSI text).
  BYTE charset = dc.state.font ? dc.state.font->logfont.lfCharSet : ANSI_CHARSET;
  FontRequest request = RequestFor(dc);
  request.advanced = !compatible;
  if (std::shared_ptr<const RealizedFont> font = RealizeFont(request)) charset = font->Metrics().tmCharSet;
  std::u16string wide;
  std::vector<uint32_t> first_byte;
  if (!CodePageToUtf16(CodePageOfCharset(charset), text, count, &wide, &first_byte)) return false;
  std::vector<INT> widths;
  if (dx != nullptr) {
    // The widths are per byte; a character of several bytes moves by all of its bytes' widths.
    const bool pdy = (options & ETO_PDY) != 0;
    widths.assign(wide.size() * (pdy ? 2 : 1), 0);
    for (size_t i = 0; i < wide.size(); ++i) {
      const uint32_t from = first_byte[i];
      const uint32_t to = i + 1 < wide.size() ? first_byte[i + 1] : count;
      for (size_t b = from; b < to && b < count; ++b) {
        if (pdy) {
          widths[2 * i] += dx[2 * b];
          widths[2 * i + 1] += dx[2 * b + 1];
        } else {
          widths[i] += dx[b];
        }
      }
    }
  }
  return DrawText(dc, x, y, options, rect, wide.data(), wide.size(), dx ? widths.data() : nullptr, compatible);
}

}  // namespace qel::gdi::text

BOOL WINAPI ExtTextOutA(HDC hdc, int x, int y, UINT options, const RECT* rect, LPCSTR text, UINT count,
                        const INT* dx) noexcept {
  auto dc = GetDc(hdc);
  if (!dc) return FALSE;
  return text::DrawTextBytes(*dc, x, y, options, rect, text, count, dx, dc->state.graphics_mode != GM_ADVANCED)
             ? TRUE
             : FALSE;
}

BOOL WINAPI TextOutW(HDC hdc, int x, int y, LPCWSTR text, int count) noexcept {
  if (count < 0) return FALSE;
  return ExtTextOutW(hdc, x, y, 0, nullptr, text, static_cast<UINT>(count), nullptr);
}

BOOL WINAPI TextOutA(HDC hdc, int x, int y, LPCSTR text, int count) noexcept {
  if (count < 0) return FALSE;
  return ExtTextOutA(hdc, x, y, 0, nullptr, text, static_cast<UINT>(count), nullptr);
}

BOOL WINAPI PolyTextOutW(HDC hdc, const POLYTEXTW* texts, int count) noexcept {
  if (texts == nullptr || count < 0) return FALSE;
  for (int i = 0; i < count; ++i) {
    const POLYTEXTW& t = texts[i];
    if (!ExtTextOutW(hdc, t.x, t.y, t.uiFlags, &t.rcl, t.lpstr, t.n, t.pdx)) return FALSE;
  }
  return TRUE;
}

BOOL WINAPI PolyTextOutA(HDC hdc, const POLYTEXTA* texts, int count) noexcept {
  if (texts == nullptr || count < 0) return FALSE;
  for (int i = 0; i < count; ++i) {
    const POLYTEXTA& t = texts[i];
    if (!ExtTextOutA(hdc, t.x, t.y, t.uiFlags, &t.rcl, t.lpstr, t.n, t.pdx)) return FALSE;
  }
  return TRUE;
}
