// Realising a DC's font on FreeType, with the platform's sizes, metrics, hinting and coverage as
// probed under Wine:
//  - pixels per em: a negative lfHeight times the vertical scale, truncated; a positive one is the
//    cell height (truncated the same way) shared out by the face's Windows ascent + descent; 0 is a
//    cell of 16. Sizes of 65536 pixels per em and more collapse to a one-pixel font.
//  - GM_COMPATIBLE ignores the horizontal page scale for glyph shapes (only lfWidth stretches) and
//    turns glyphs by the escapement only. GM_ADVANCED shapes glyphs by the whole 2x2 transform; its
//    vertical metrics are sized by the transform's m22 alone (a turned transform shrinks them).
//  - metrics are each face figure scaled and rounded on its own; device figures become logical by
//    the inverse transform's m11 / m22 (as floats), rounded half up.
//  - hinting is FreeType's default (the TrueType interpreter); aliased glyphs load with the mono
//    target, grey ones with the normal target and 256 levels cut to 17 (v * 17 >> 8). Aliased,
//    untransformed glyphs at a size with a bitmap strike draw the strike (Tahoma 8 to 16 px).
//  - glyphs are cut at the cell: nothing above the ascent or below the descent is drawn (a turned
//    glyph keeps the device box of its upright control box cut to the cell).
//  - grey needs a 16 bpp or deeper destination, a quality other than NONANTIALIASED and a gasp
//    entry allowing grey at the size (fonts without gasp always allow it); a synthetic italic is
//    grey whatever the gasp says.
//  - widths, extents and ABC widths are measured with the normal hinting target; aliased glyphs
//    step by their own (mono target) advance when drawn without Dx.
//  - a missing bold is emboldened by a 24th of the em; its advances grow by one pixel whatever
//    the size, its black boxes by what the emboldening adds. A missing italic leans by a quarter.
// Each realised font owns one FreeType face (faces are single-threaded), guarded by its own mutex;
// cached glyphs, advances and indices are read without any lock, so threads drawing the same font
// only serialise on misses.
#include "font.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_GASP_H
#include FT_BITMAP_H
#include FT_OUTLINE_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>
#include <atomic>
#include <new>
#include <unordered_map>

#include "dc.h"
#include "font_face.h"
#include "qel_gdi_limits.h"
#include "font_teardown.h"
#include "raster_font.h"
#include "realization_cache.h"

namespace qel::gdi::text {
namespace {

constexpr double kPi = 3.14159265358979323846;
// The cell height lfHeight 0 asks for, device pixels (probed: equal to lfHeight 16 for every face).
constexpr LONG kDefaultCellHeight = 16;
// Pixels per em from which the platform gives up on the size.
constexpr double kMaxPixelsPerEm = 65536.0;
// Slant of a synthetic italic (x += y * this): a quarter, as the platform leans (probed).
constexpr double kObliqueSlant = 0.25;
// Code points one realisation remembers the glyph of (a few pages of text; starts over past it).
constexpr size_t kMaxCachedIndices = 4096;
// How advances and ABC widths are measured, whatever the drawing's smoothing.
constexpr FT_Int32 kMetricLoadFlags = FT_LOAD_NO_BITMAP | FT_LOAD_TARGET_NORMAL;

// A whole figure as a LONG, saturated (a transform may scale a figure past any LONG).
LONG Saturated(double whole) {
  if (!(whole < 2147483647.0)) return 2147483647;
  if (whole <= -2147483647.0) return -2147483647;
  return static_cast<LONG>(whole);
}
LONG RoundHalfUp(double v) { return Saturated(std::floor(v + 0.5)); }

FT_Fixed ToFixed(double v) { return static_cast<FT_Fixed>(std::lround(v * 65536.0)); }

bool Finite(const Matrix& m) {
  return std::isfinite(m.m11) && std::isfinite(m.m12) && std::isfinite(m.m21) && std::isfinite(m.m22);
}

// 2x2 in FreeType's y-up convention: (x, y) -> (xx*x + xy*y, yx*x + yy*y).
struct Lin {
  double xx = 1, xy = 0, yx = 0, yy = 1;
};
Lin Mul(const Lin& a, const Lin& b) {  // a after b
  return Lin{a.xx * b.xx + a.xy * b.yx, a.xx * b.xy + a.xy * b.yy, a.yx * b.xx + a.yy * b.yx,
             a.yx * b.xy + a.yy * b.yy};
}
// A stretched width, rounded up (an edge: down); the slack keeps products that are whole in exact
// arithmetic (a width twice the natural one, 57 pixels under a float 2/3 scale) from rounding past
// themselves: a couple of float steps, as transforms come from files as floats.
double StretchSlack(double v) { return 1e-6 + std::fabs(v) * 2.5e-7; }
LONG CeilStretched(double v) { return Saturated(std::ceil(v - StretchSlack(v))); }
LONG FloorStretched(double v) { return Saturated(std::floor(v + StretchSlack(v))); }

bool IsIdentity(const Lin& m) { return m.xx == 1 && m.xy == 0 && m.yx == 0 && m.yy == 1; }

// A glyph-indexed cache readers use without locks: 256 pages of 256 slots, each page and each
// entry published once with release stores and never changed or freed before the table dies.
// Writers serialise on their own mutex; a full cache simply stops taking entries (callers then
// compute what they need each time), so memory stays bounded without freeing under readers.
template <class T>
class PublishedTable {
 public:
  PublishedTable() = default;
  PublishedTable(const PublishedTable&) = delete;
  PublishedTable& operator=(const PublishedTable&) = delete;
  ~PublishedTable() {
    for (auto& page : pages_) {
      Page* p = page.load(std::memory_order_acquire);
      if (!p) continue;
      for (auto& slot : p->slots) delete slot.load(std::memory_order_acquire);
      delete p;
    }
  }
  const T* Find(uint16_t key) const {
    const Page* p = pages_[key >> 8].load(std::memory_order_acquire);
    return p ? p->slots[key & 0xFF].load(std::memory_order_acquire) : nullptr;
  }
  // Publishes value under key unless the key has one already; returns the published entry, or
  // null when the table is full (the caller keeps its own copy). Caller serialises writers.
  const T* Publish(uint16_t key, T value, size_t bytes, size_t limit) {
    if (const T* existing = Find(key)) return existing;
    if (bytes_ + bytes > limit) return nullptr;
    Page* p = pages_[key >> 8].load(std::memory_order_acquire);
    if (!p) {
      p = new (std::nothrow) Page();
      if (!p) return nullptr;
      pages_[key >> 8].store(p, std::memory_order_release);
    }
    T* entry = new (std::nothrow) T(std::move(value));
    if (!entry) return nullptr;
    p->slots[key & 0xFF].store(entry, std::memory_order_release);
    bytes_ += bytes;
    return entry;
  }

 private:
  struct Page {
    std::atomic<T*> slots[256] = {};
  };
  std::atomic<Page*> pages_[256] = {};
  size_t bytes_ = 0;  // guarded by the writers' mutex
};

class FtFont;

class FtFont final : public RealizedFont {
 public:
  ~FtFont() override { CloseFace(face_); }

  static std::shared_ptr<FtFont> Make(const FontRequest& request);

  const TEXTMETRICW& Metrics() const override { return tm_; }
  const std::u16string& FaceName() const override { return face_name_; }
  Smoothing smoothing() const override { return smoothing_; }
  void BaselineDirection(double* x, double* y) const override { *x = dir_x_, *y = dir_y_; }
  void DownDirection(double* x, double* y) const override { *x = down_x_, *y = down_y_; }
  uint16_t GlyphIndex(char32_t code_point, bool* has_glyph) const override;
  GlyphAdvance Advance(uint16_t glyph) const override;
  std::shared_ptr<const GlyphBitmap> Glyph(uint16_t glyph) const override;
  ABC AbcWidths(uint16_t glyph) const override;
  GlyphBitmap GlyphInBox(uint16_t glyph, const RECT& box) const override;
  LineGeometry Underline() const override { return underline_; }
  LineGeometry Strikeout() const override { return strikeout_; }
  double LogicalPerDeviceX() const override { return inv_x_; }
  double LogicalPerDeviceY() const override { return inv_y_; }

 private:
  FtFont() = default;

  // Loads glyph into face_'s slot with the glyph transform applied; caller holds ft_mutex_.
  bool LoadLocked(uint16_t glyph, bool transformed) const;
  // Renders the loaded glyph into a bitmap clipped to box (or whole when box is null) and to the
  // font's cell.
  bool RenderLocked(GlyphBitmap* out, const RECT* box) const;
  bool RasterLocked(GlyphBitmap* out, const RECT* box) const;  // the same, without the cell
  int32_t HintedAdvance26(uint16_t glyph, FT_Int32 flags) const;  // caller holds ft_mutex_

  FT_Face face_ = nullptr;
  mutable std::mutex ft_mutex_;
  mutable std::mutex cache_mutex_;  // serialises writers of the tables below; readers take no lock
  mutable PublishedTable<std::shared_ptr<const GlyphBitmap>> glyphs_;
  mutable PublishedTable<GlyphAdvance> advances_;
  mutable PublishedTable<uint16_t> indices_;  // BMP code point to glyph, as looked up
  mutable std::mutex astral_mutex_;
  mutable std::unordered_map<char32_t, uint16_t> astral_indices_;  // above the BMP, rare

  TEXTMETRICW tm_{};
  std::u16string face_name_;
  Smoothing smoothing_ = Smoothing::kAliased;
  FT_Int32 load_flags_ = FT_LOAD_DEFAULT;
  Lin glyph_matrix_;          // font space (hinted pixels, y up) to device (y up)
  Lin shape_;                 // synthetic italic shear applied before glyph_matrix_
  bool transformed_ = false;  // glyph_matrix_ * shape_ is not the identity
  bool synthetic_bold_ = false;
  FT_Pos bold_strength_ = 0;  // 26.6 pixels each outline grows by, synthetic bold
  int32_t bold_advance_ = 0;  // whole pixels synthetic bold adds to every advance
  bool symbol_cmap_ = false;
  double dir_x_ = 1, dir_y_ = 0, down_x_ = 0, down_y_ = 1;
  double advance_scale_ = 1;  // device length of one font-space pixel along the baseline
  bool stretched_ = false;    // lfWidth or an uneven world scale stretches the hinted glyphs along the baseline
  double inv_x_ = 1, inv_y_ = 1;
  LineGeometry underline_, strikeout_;
  int64_t cell_top_ = 0, cell_bottom_ = 0;  // device rows of the cell about the baseline (upright glyphs)
  FT_Pos cell_ascent26_ = 0, cell_descent26_ = 0;  // the cell in font space (26.6, y up), turned glyphs
  mutable FT_BBox upright_cbox_{};  // the loaded glyph's control box before its turn; under ft_mutex_
  bool Upright() const { return glyph_matrix_.xy == 0 && glyph_matrix_.yx == 0 && glyph_matrix_.yy > 0; }
};

std::u16string Utf16Of(const std::string& utf8) {
  std::u16string out;
  for (size_t i = 0; i < utf8.size();) {
    const unsigned char c = static_cast<unsigned char>(utf8[i]);
    uint32_t cp = c;
    size_t n = 1;
    if (c >= 0xF0 && i + 3 < utf8.size() + 0) {
      cp = ((c & 0x07u) << 18) | ((utf8[i + 1] & 0x3Fu) << 12) | ((utf8[i + 2] & 0x3Fu) << 6) | (utf8[i + 3] & 0x3Fu);
      n = 4;
    } else if (c >= 0xE0 && i + 2 < utf8.size()) {
      cp = ((c & 0x0Fu) << 12) | ((utf8[i + 1] & 0x3Fu) << 6) | (utf8[i + 2] & 0x3Fu);
      n = 3;
    } else if (c >= 0xC0 && i + 1 < utf8.size()) {
      cp = ((c & 0x1Fu) << 6) | (utf8[i + 1] & 0x3Fu);
      n = 2;
    }
    if (cp >= 0x10000) {
      cp -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(cp));
    }
    i += n;
  }
  return out;
}

// The family nibble from PANOSE as the platform reads it: fixed pitch is modern; script and
// decorative family kinds are themselves; otherwise the serif style alone decides (serifs roman,
// sans serifs of every kind swiss, no classification don't-care), whatever the family kind
// (Symbol is roman).
BYTE PitchAndFamily(const TT_OS2* os2, const TT_Postscript* post) {
  const bool fixed = (post && post->isFixedPitch) || (os2 && os2->panose[3] == 9);
  BYTE family = FF_DONTCARE;
  if (fixed) {
    family = FF_MODERN;
  } else if (os2) {
    if (os2->panose[0] == 3) {
      family = FF_SCRIPT;
    } else if (os2->panose[0] == 4) {
      family = FF_DECORATIVE;
    } else if (os2->panose[1] >= 2 && os2->panose[1] <= 10) {
      family = FF_ROMAN;
    } else if (os2->panose[1] >= 11 && os2->panose[1] <= 15) {  // normal to rounded sans
      family = FF_SWISS;
    }
  }
  BYTE pf = family | TMPF_TRUETYPE | TMPF_VECTOR;
  if (!fixed) pf |= TMPF_FIXED_PITCH;  // the platform's bit means "variable pitch"
  return pf;
}

std::shared_ptr<FtFont> FtFont::Make(const FontRequest& request) {
  LOGFONTW lf = request.logfont;
  FaceChoice choice;
  if (!ChooseFace(lf, &choice)) return nullptr;
  FT_Face face = OpenFace(choice.path, choice.index);
  if (!face) return nullptr;
  std::shared_ptr<FtFont> font(new FtFont());
  font->face_ = face;
  font->face_name_ = Utf16Of(choice.reported);
  font->synthetic_bold_ = choice.synthetic_bold;
  const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
  const auto* post = static_cast<const TT_Postscript*>(FT_Get_Sfnt_Table(face, FT_SFNT_POST));
  const auto* hhea = static_cast<const TT_HoriHeader*>(FT_Get_Sfnt_Table(face, FT_SFNT_HHEA));
  const double upem = face->units_per_EM > 0 ? face->units_per_EM : 2048;
  double win_ascent = os2 && os2->version != 0xFFFF ? os2->usWinAscent : face->ascender;
  double win_descent = os2 && os2->version != 0xFFFF ? os2->usWinDescent : -face->descender;
  if (win_ascent + win_descent <= 0) win_ascent = upem, win_descent = 0;

  Matrix m = Finite(request.device) ? request.device : Matrix{};
  const bool advanced = request.advanced;
  // Scales of the logical-to-device transform: vertical metrics by |m22|; glyph size by the length
  // of the logical y axis in GM_ADVANCED and by |m22| in GM_COMPATIBLE.
  const double metric_scale = std::fabs(m.m22);
  // In GM_ADVANCED the em is the distance the transform puts between the baseline and a parallel
  // line one logical unit above it (shears and stretches along the baseline keep it).
  const double x_axis = std::hypot(m.m11, m.m12);
  // A GM_ADVANCED transform that scales its axes unevenly (and turns nothing) leaves the font at
  // its logical size and stretches the hinted glyphs to the device: hinting and the gasp smoothing
  // range go by the logical size then (probed: Tahoma -27 under 0.3374 x 0.3388, drawn at 9 px, is
  // grey as at 27 px; -12 under 1 x 1.5 aliased as at 12 px).
  const bool uneven = advanced && m.m12 == 0 && m.m21 == 0 && std::fabs(m.m11) != std::fabs(m.m22);
  // The GM_ADVANCED figure is kept as a float, as the platform's transforms are: a turn's float
  // entries put it a hair below 1 in double, which would cut Arial -16 under 30 degrees to 15
  // pixels where Wine draws and measures 16.
  const double glyph_scale =
      uneven     ? 1.0
      : advanced ? static_cast<float>(x_axis > 0 ? std::fabs(m.m11 * m.m22 - m.m12 * m.m21) / x_axis : 0)
                 : std::fabs(m.m22);

  // Faces that ask for whole pixels per em (head flags bit 3: all the pinned ones) are measured and
  // hinted at a whole size. A positive lfHeight asks for the cell: the em is then the largest whole
  // size whose rounded cell still fits the height asked for (Arial 14 -> 12 px, 33 -> 29 px).
  const auto* head = static_cast<const TT_Header*>(FT_Get_Sfnt_Table(face, FT_SFNT_HEAD));
  const bool whole_ppem = head && (head->Flags & 8);
  const double cell_units = win_ascent + win_descent;
  // lfHeight 0, and a height that maps to less than a device pixel, ask for the default cell: device
  // pixels along the glyphs' own height whatever the mapping, the vertical metrics taking it by the
  // metric scale as any other height (a turn shrinks them; probed over page scales and world
  // transforms).
  const bool default_cell = lf.lfHeight == 0 || std::trunc(std::fabs(static_cast<double>(lf.lfHeight)) * glyph_scale) < 1;
  auto em_for = [&](double scale) {
    const double default_device = glyph_scale > 0 ? std::trunc(kDefaultCellHeight * scale / glyph_scale + 1e-9) : 0;
    const double device = default_cell ? default_device : std::trunc(std::fabs(static_cast<double>(lf.lfHeight)) * scale);
    if (lf.lfHeight < 0 && !default_cell) return device;
    const double exact = device * upem / cell_units;
    if (!whole_ppem || !std::isfinite(exact) || exact >= kMaxPixelsPerEm) return exact;
    double em = std::max(1.0, std::floor(exact));
    auto cell = [&](double e) { return std::floor(e * cell_units / upem + 0.5); };
    while (cell(em + 1) <= device) em += 1;
    while (em > 1 && cell(em) > device) em -= 1;
    return em;
  };
  double metric_em = em_for(metric_scale);
  double glyph_em = em_for(glyph_scale);
  if (metric_em >= kMaxPixelsPerEm || glyph_em >= kMaxPixelsPerEm || !std::isfinite(metric_em) ||
      !std::isfinite(glyph_em)) {
    metric_em = glyph_em = 1;
  }
  if (whole_ppem) metric_em = std::max(1.0, std::floor(metric_em + 0.5));
  // Font units go to pixels through a 16.16 pixels-per-unit factor, each product rounded: that is
  // what makes Caladea's exact halves (1050 units at 10 px = 10.5) come out as 10.
  auto scaler = [&](double em) {
    const int64_t unit_fixed = std::llround(em * 65536.0 / upem);
    return [unit_fixed](double units) {
      const double v = std::round(units) * static_cast<double>(unit_fixed) / 65536.0;
      return v < 0 ? -RoundHalfUp(-v) : RoundHalfUp(v);
    };
  };
  const auto scaled = scaler(metric_em);
  // Horizontal cell figures (the average lfWidth stretches against, the widest) are the glyphs'
  // own, at the em they are hinted at: it differs from the metric em where a GM_ADVANCED transform
  // scales y alone (Arial -20 under 1 x 2 keeps its average of 12 and widest of 37).
  const auto scaled_glyph = scaler(whole_ppem ? std::max(1.0, std::floor(glyph_em + 0.5)) : glyph_em);

  // lfWidth is logical and is mapped as the height is (GM_COMPATIBLE by the vertical scale, not the
  // horizontal one; GM_ADVANCED by the em's scale, the transform stretching the glyphs afterwards),
  // truncated; a width that truncates to nothing, or comes with the default cell, keeps the
  // natural one. It stretches against the natural average.
  const double avg_units = os2 && os2->version != 0xFFFF && os2->xAvgCharWidth > 0 ? os2->xAvgCharWidth : upem / 2;
  const LONG natural_avg = std::max<LONG>(1, scaled_glyph(avg_units));
  const double det = m.m11 * m.m22 - m.m12 * m.m21;
  const double logical_width = default_cell ? 0 : std::fabs(static_cast<double>(lf.lfWidth));
  const double em_width = std::trunc(logical_width * glyph_scale);
  double x_stretch = em_width >= 1 ? em_width / natural_avg : 1;
  if (!std::isfinite(x_stretch) || x_stretch * glyph_em >= kMaxPixelsPerEm) x_stretch = 1;

  TEXTMETRICW& tm = font->tm_;
  // The cell's vertical figures are rounded at the em the glyphs are hinted at, then taken to the
  // device by the vertical scale over the em's and rounded again (probed: Arial -12 under a 30
  // degree world turn keeps its em-pixel ascent 11 and descent 3, 10 and 3 on the device, 9 and 3
  // logical; Arial -20 under 0.667 x 0.333 has 18 + 4 em pixels, 6 + 1 device rows, height 21).
  // Where both scales agree this is the figure at the em itself.
  const double to_device = glyph_scale > 0 ? metric_scale / glyph_scale : 0;
  auto vertical = [&](LONG em_pixels) {
    const double v = static_cast<double>(em_pixels) * to_device;
    return std::isfinite(v) && std::fabs(v) < 2147483647.0 ? (v < 0 ? -RoundHalfUp(-v) : RoundHalfUp(v)) : LONG{0};
  };
  const LONG em_ascent = scaled_glyph(win_ascent), em_descent = scaled_glyph(win_descent);
  tm.tmAscent = vertical(em_ascent);
  tm.tmDescent = vertical(em_descent);
  tm.tmHeight = vertical(em_ascent + em_descent);
  // The leading inside the cell is what the cell holds beyond the em.
  // Faces whose Windows ascent and descent fall short of the em (Webdings) report it negative.
  tm.tmInternalLeading = vertical(scaled_glyph(win_ascent + win_descent - upem));
  double line_gap = hhea ? hhea->Line_Gap - ((win_ascent + win_descent) - (hhea->Ascender - hhea->Descender)) : 0;
  tm.tmExternalLeading = std::max<LONG>(0, vertical(scaled_glyph(line_gap)));
  // The cell's average and widest widths in em pixels; the device figures follow with the glyph
  // matrix below.
  const double em_ave = em_width >= 1 && x_stretch != 1 ? em_width : natural_avg;
  const LONG natural_max = scaled_glyph(face->bbox.xMax - face->bbox.xMin);
  tm.tmWeight = choice.synthetic_bold ? FW_BOLD : (os2 && os2->version != 0xFFFF ? os2->usWeightClass : FW_NORMAL);
  tm.tmOverhang = 0;
  tm.tmDigitizedAspectX = tm.tmDigitizedAspectY = 96;
  const uint32_t first = os2 && os2->version != 0xFFFF ? os2->usFirstCharIndex : 0x20;
  const uint32_t last = os2 && os2->version != 0xFFFF ? os2->usLastCharIndex : 0xFFFF;
  if (first >= 0xF000) {
    // Symbol faces that list only the private-use copy of their bytes report the byte range
    // through the top of that copy (Marlett: 0 to U+F0FF), with the usual default and break.
    tm.tmFirstChar = 0;
    tm.tmLastChar = 0xF0FF;
    tm.tmDefaultChar = 0x1F;
    tm.tmBreakChar = 0x20;
  } else {
    tm.tmFirstChar = static_cast<WCHAR>(first);
    tm.tmLastChar = static_cast<WCHAR>(last);
    tm.tmDefaultChar = static_cast<WCHAR>(first >= 1 ? first - 1 : first + 1);
    tm.tmBreakChar = static_cast<WCHAR>(first >= 1 ? first : first + 2);
  }
  tm.tmItalic = lf.lfItalic ? 255 : 0;
  tm.tmUnderlined = lf.lfUnderline ? 255 : 0;
  tm.tmStruckOut = lf.lfStrikeOut ? 255 : 0;
  tm.tmPitchAndFamily = PitchAndFamily(os2, post);
  const bool symbol_face = FaceSupportsCharset(face, SYMBOL_CHARSET) && !FaceSupportsCharset(face, ANSI_CHARSET);
  if (symbol_face) {
    tm.tmCharSet = SYMBOL_CHARSET;
  } else if (lf.lfCharSet == DEFAULT_CHARSET || lf.lfCharSet == SYMBOL_CHARSET || lf.lfCharSet == OEM_CHARSET ||
             lf.lfCharSet == MAC_CHARSET || !FaceSupportsCharset(face, lf.lfCharSet)) {
    tm.tmCharSet = ANSI_CHARSET;
  } else {
    tm.tmCharSet = lf.lfCharSet;
  }

  // Underline and strikeout from the face's own figures.
  if (post && post->underlineThickness > 0) {
    font->underline_.thickness = std::max<LONG>(1, scaled(post->underlineThickness));
    font->underline_.offset = -scaled(post->underlinePosition) - font->underline_.thickness / 2;
  } else {
    font->underline_.thickness = std::max<LONG>(1, tm.tmHeight / 20);
    font->underline_.offset = std::max<LONG>(1, tm.tmDescent / 2);
  }
  if (os2 && os2->version != 0xFFFF && os2->yStrikeoutSize > 0) {
    font->strikeout_.thickness = std::max<LONG>(1, scaled(os2->yStrikeoutSize));
    font->strikeout_.offset = -scaled(os2->yStrikeoutPosition) - font->strikeout_.thickness / 2;
  } else {
    font->strikeout_.thickness = font->underline_.thickness;
    font->strikeout_.offset = -tm.tmAscent / 3;
  }

  // Glyph size and transform. FreeType hints at the requested size (rounding it to whole pixels
  // where the face asks), then the matrix turns, mirrors or shears the hinted outline.
  const FT_F26Dot6 char_h = std::max<FT_F26Dot6>(64, static_cast<FT_F26Dot6>(std::lround(glyph_em * 64)));
  if (FT_Set_Char_Size(face, char_h, char_h, 72, 72) != 0) return nullptr;
  // GM_COMPATIBLE text under a mapping that mirrors one axis turns the other way on the device.
  const double esc = lf.lfEscapement / 10.0 * kPi / 180.0 * (!advanced && m.m11 * m.m22 < 0 ? -1 : 1);
  const Lin rotation{std::cos(esc), -std::sin(esc), std::sin(esc), std::cos(esc)};
  Lin device;  // font pixels (y up) to device pixels (y up)
  if (advanced && glyph_scale > 0) {
    // Logical = (fx, -fy); device y-down = A * logical; FreeType wants y up again.
    device = Lin{m.m11 / glyph_scale, -m.m21 / glyph_scale, -m.m12 / glyph_scale, m.m22 / glyph_scale};
  }
  font->glyph_matrix_ = Mul(device, Mul(rotation, Lin{x_stretch, 0, 0, 1}));
  // Advances stretched along the baseline, by lfWidth or an uneven world scale, round up (Arial -9
  // under 0.667 x 0.333: 5 hinted pixels step 4, not 3).
  font->stretched_ = x_stretch != 1 || uneven;
  if (choice.synthetic_italic) font->shape_ = Lin{1, kObliqueSlant, 0, 1};
  font->transformed_ = !IsIdentity(Mul(font->glyph_matrix_, font->shape_));
  // Baseline and "down" in device y-down coordinates.
  const Lin& g = font->glyph_matrix_;
  font->dir_x_ = g.xx;
  font->dir_y_ = -g.yx;
  font->down_x_ = -g.xy;
  font->down_y_ = g.yy;
  const double dir_len = std::hypot(font->dir_x_, font->dir_y_);
  font->advance_scale_ = dir_len;
  // The average and the widest (a stretched font's widest is its natural one stretched) are taken
  // along the baseline to the device and rounded there, and come back to logical by the horizontal
  // factor as any width: a world stretch along x rounds them in the device (Arial -20's widest, 37
  // em pixels, is 38 under a half-width world transform). Emboldening widens every glyph by a pixel.
  const double along = font->advance_scale_ / x_stretch;
  tm.tmAveCharWidth = RoundHalfUp(em_ave * along);
  tm.tmMaxCharWidth = RoundHalfUp(static_cast<double>(natural_max) * font->advance_scale_);
  if (choice.synthetic_bold) {
    tm.tmAveCharWidth += 1;
    tm.tmMaxCharWidth += 1;
  }
  if (dir_len > 0) font->dir_x_ /= dir_len, font->dir_y_ /= dir_len;
  const double down_len = std::hypot(font->down_x_, font->down_y_);
  if (down_len > 0) font->down_x_ /= down_len, font->down_y_ /= down_len;

  // Device to logical: the inverse transform's diagonal, in float as the platform keeps it.
  if (advanced) {
    font->inv_x_ = det != 0 ? std::fabs(static_cast<float>(m.m22 / det)) : 0;
    font->inv_y_ = det != 0 ? std::fabs(static_cast<float>(m.m11 / det)) : 0;
  } else {
    font->inv_x_ = m.m11 != 0 ? std::fabs(static_cast<float>(1 / m.m11)) : 0;
    font->inv_y_ = m.m22 != 0 ? std::fabs(static_cast<float>(1 / m.m22)) : 0;
  }

  // The cell glyphs are cut at: the font's own, or under an uneven scale the logical-size font's
  // stretched to the device and truncated (Tahoma -12 under 1 x 1.5: descent 2.48 logical, 3 rows).
  font->cell_top_ = -int64_t{tm.tmAscent};
  font->cell_bottom_ = tm.tmDescent;
  font->cell_ascent26_ = static_cast<FT_Pos>(std::llround(std::floor(win_ascent * glyph_em / upem + 0.5) * 64));
  font->cell_descent26_ = static_cast<FT_Pos>(std::llround(std::floor(win_descent * glyph_em / upem + 0.5) * 64));
  if (uneven) {
    const double yy = font->glyph_matrix_.yy;
    auto device_rows = [&](double units) {
      const double v = std::trunc(units * glyph_em / upem * yy);
      return std::isfinite(v) && std::fabs(v) < 2147483647.0 ? static_cast<int64_t>(v) : int64_t{0};
    };
    font->cell_top_ = -device_rows(win_ascent);
    font->cell_bottom_ = device_rows(win_descent);
  }
  const int ppem = face->size ? face->size->metrics.y_ppem : 0;
  const bool grey_capable = request.bit_count >= 16;
  bool grey = grey_capable && lf.lfQuality != NONANTIALIASED_QUALITY;
  if (grey && !choice.synthetic_italic) {
    const FT_Int gasp = FT_Get_Gasp(face, static_cast<FT_UInt>(ppem));
    if (gasp != FT_GASP_NO_TABLE && !(gasp & FT_GASP_DO_GRAY)) grey = false;
  }
  font->smoothing_ = grey ? Smoothing::kGrey : Smoothing::kAliased;
  // Aliased, untransformed glyphs at a size the face has a bitmap strike of draw that strike's
  // glyphs (Tahoma 8 to 16 pixels per em), as the platform does; anything else draws the outline.
  bool strike = false;
  if (!grey && !font->transformed_ && !choice.synthetic_bold && FT_HAS_FIXED_SIZES(face)) {
    for (int i = 0; i < face->num_fixed_sizes; ++i) {
      if ((face->available_sizes[i].y_ppem + 32) >> 6 == ppem) strike = true;
    }
  }
  font->load_flags_ = (strike ? 0 : FT_LOAD_NO_BITMAP) | (grey ? FT_LOAD_TARGET_NORMAL : FT_LOAD_TARGET_MONO);
  if (choice.synthetic_bold) {
    font->bold_strength_ = static_cast<FT_Pos>(std::lround(glyph_em * 64)) / 24;
    font->bold_advance_ = 1;
  }
  for (int i = 0; i < face->num_charmaps; ++i) {
    if (face->charmaps[i]->encoding == FT_ENCODING_MS_SYMBOL) {
      font->symbol_cmap_ = FT_Select_Charmap(face, FT_ENCODING_MS_SYMBOL) == 0;
      break;
    }
  }
  if (!font->symbol_cmap_) FT_Select_Charmap(face, FT_ENCODING_UNICODE);
  return font;
}

uint16_t FtFont::GlyphIndex(char32_t cp, bool* has_glyph) const {
  const bool bmp = cp <= 0xFFFF;
  if (bmp) {
    if (const uint16_t* cached = indices_.Find(static_cast<uint16_t>(cp))) {
      if (has_glyph) *has_glyph = *cached != 0;
      return *cached;
    }
  } else {
    std::lock_guard<std::mutex> lock(astral_mutex_);
    auto it = astral_indices_.find(cp);
    if (it != astral_indices_.end()) {
      if (has_glyph) *has_glyph = it->second != 0;
      return it->second;
    }
  }
  FT_UInt index = 0;
  {
    std::lock_guard<std::mutex> lock(ft_mutex_);
    index = FT_Get_Char_Index(face_, cp);
    if (index == 0 && symbol_cmap_ && cp < 0x100) index = FT_Get_Char_Index(face_, 0xF000 + cp);
    if (index > 0xFFFF) index = 0;
  }
  if (has_glyph) *has_glyph = index != 0;
  if (bmp) {
    std::lock_guard<std::mutex> lock(cache_mutex_);
    indices_.Publish(static_cast<uint16_t>(cp), static_cast<uint16_t>(index), sizeof(uint16_t), kMaxGlyphCacheBytes);
  } else {
    std::lock_guard<std::mutex> lock(astral_mutex_);
    if (astral_indices_.size() >= kMaxCachedIndices) astral_indices_.clear();
    astral_indices_.emplace(cp, static_cast<uint16_t>(index));
  }
  return static_cast<uint16_t>(index);
}

bool FtFont::LoadLocked(uint16_t glyph, bool transformed) const {
  if (transformed && transformed_ && !Upright()) {
    // A turned glyph is cut at its cell in its own frame: keep the upright control box for that.
    FT_Set_Transform(face_, nullptr, nullptr);
    upright_cbox_ = FT_BBox{};
    if (FT_Load_Glyph(face_, glyph, load_flags_) == 0 && face_->glyph->format == FT_GLYPH_FORMAT_OUTLINE) {
      if (synthetic_bold_ && bold_strength_ > 0) {
        FT_Outline_EmboldenXY(&face_->glyph->outline, bold_strength_, bold_strength_);
      }
      FT_Outline_Get_CBox(&face_->glyph->outline, &upright_cbox_);
    }
  }
  const bool embolden = synthetic_bold_ && bold_strength_ > 0;
  FT_Matrix fm{0x10000, 0, 0, 0x10000};
  if (transformed && transformed_) {
    const Lin t = Mul(glyph_matrix_, shape_);
    fm = FT_Matrix{ToFixed(t.xx), ToFixed(t.xy), ToFixed(t.yx), ToFixed(t.yy)};
  }
  const bool turn = transformed && transformed_;
  // An emboldened glyph grows upright, then turns, leans or stretches with the rest.
  FT_Set_Transform(face_, turn && !embolden ? &fm : nullptr, nullptr);
  const bool ok = FT_Load_Glyph(face_, glyph, load_flags_) == 0 &&
                  (face_->glyph->format == FT_GLYPH_FORMAT_OUTLINE || face_->glyph->format == FT_GLYPH_FORMAT_BITMAP);
  FT_Set_Transform(face_, nullptr, nullptr);
  if (ok && embolden && face_->glyph->format == FT_GLYPH_FORMAT_OUTLINE) {
    FT_Outline_EmboldenXY(&face_->glyph->outline, bold_strength_, bold_strength_);
    if (turn) FT_Outline_Transform(&face_->glyph->outline, &fm);
  }
  return ok;
}

int32_t FtFont::HintedAdvance26(uint16_t glyph, FT_Int32 flags) const {
  FT_Set_Transform(face_, nullptr, nullptr);
  if (FT_Load_Glyph(face_, glyph, flags) != 0) return 0;
  return static_cast<int32_t>(face_->glyph->advance.x);
}

GlyphAdvance FtFont::Advance(uint16_t glyph) const {
  if (const GlyphAdvance* cached = advances_.Find(glyph)) return *cached;
  GlyphAdvance a;
  {
    std::lock_guard<std::mutex> lock(ft_mutex_);
    // Measured with the normal hinting target; drawn with the target the glyphs render with.
    const int32_t measured26 = HintedAdvance26(glyph, kMetricLoadFlags);
    const int32_t adv26 = load_flags_ == kMetricLoadFlags ? measured26 : HintedAdvance26(glyph, load_flags_);
    const double px = std::round(adv26 / 64.0) + bold_advance_;
    auto to_px = [&](double v) { return stretched_ ? CeilStretched(v) : RoundHalfUp(v); };
    a.measured = to_px((std::round(measured26 / 64.0) + bold_advance_) * advance_scale_);
    // Device vector: the hinted advance along the glyph matrix's baseline.
    a.device_x = px * glyph_matrix_.xx;
    a.device_y = -px * glyph_matrix_.yx;
    a.device = to_px(px * advance_scale_);
    // FreeType's own turn of a 26.6 advance by the 16.16 matrix, rounded up to whole pixels.
    auto step = [&](double m) {
      const double v26 = std::round(px * 64.0 * static_cast<double>(ToFixed(m)) / 65536.0);
      return static_cast<int32_t>(std::clamp(std::ceil(v26 / 64.0), -1e9, 1e9));
    };
    a.step_x = step(glyph_matrix_.xx);
    a.step_y = -step(glyph_matrix_.yx);
    a.logical = RoundHalfUp(a.measured * inv_x_);
  }
  std::lock_guard<std::mutex> lock(cache_mutex_);
  advances_.Publish(glyph, a, sizeof(GlyphAdvance), kMaxGlyphCacheBytes);
  return a;
}

// Copies an embedded bitmap glyph (mono or grey strike) into out, clipped to box when given.
bool CopyStrikeGlyph(const FT_GlyphSlot slot, bool grey, GlyphBitmap* out, const RECT* box) {
  const FT_Bitmap& b = slot->bitmap;
  if ((b.pixel_mode != FT_PIXEL_MODE_MONO && b.pixel_mode != FT_PIXEL_MODE_GRAY) || b.pitch < 0) return false;
  int64_t left = slot->bitmap_left, top = -static_cast<int64_t>(slot->bitmap_top);
  int64_t right = left + b.width, bottom = top + b.rows;
  const int64_t x0 = left, y0 = top;
  if (box) {
    left = std::max<int64_t>(left, box->left), top = std::max<int64_t>(top, box->top);
    right = std::min<int64_t>(right, box->right), bottom = std::min<int64_t>(bottom, box->bottom);
  }
  if (right <= left || bottom <= top) {
    out->width = out->height = 0;
    return true;
  }
  out->left = static_cast<int32_t>(left);
  out->top = static_cast<int32_t>(top);
  out->width = static_cast<int32_t>(right - left);
  out->height = static_cast<int32_t>(bottom - top);
  out->coverage.assign(static_cast<size_t>(out->width) * static_cast<size_t>(out->height), 0);
  for (int64_t y = top; y < bottom; ++y) {
    const unsigned char* src = b.buffer + (y - y0) * b.pitch;
    uint8_t* dst = out->coverage.data() + (y - top) * out->width;
    for (int64_t x = left; x < right; ++x) {
      const int64_t sx = x - x0;
      uint8_t v;
      if (b.pixel_mode == FT_PIXEL_MODE_MONO) {
        v = static_cast<uint8_t>((src[sx >> 3] >> (7 - (sx & 7))) & 1u);
        if (grey) v = v ? 16 : 0;
      } else {
        v = grey ? static_cast<uint8_t>((src[sx] * 17u) >> 8) : static_cast<uint8_t>(src[sx] >= 128);
      }
      dst[x - left] = v;
    }
  }
  return true;
}

// A glyph nothing of which is left: no pixels, nothing to render later.
void MakeEmpty(GlyphBitmap* g) {
  g->width = g->height = 0;
  g->coverage.clear();
  g->oversize = false;
}

// Drops the rows of g outside [top, bottom) (device rows relative to the glyph origin).
void ClipRows(GlyphBitmap* g, int64_t top, int64_t bottom) {
  const int64_t from = std::max<int64_t>(g->top, top), to = std::min<int64_t>(int64_t{g->top} + g->height, bottom);
  if (to <= from) {
    MakeEmpty(g);
    return;
  }
  if (from == g->top && to == int64_t{g->top} + g->height) return;
  if (!g->coverage.empty()) {
    const size_t row = static_cast<size_t>(g->width);
    const auto first = g->coverage.begin() + static_cast<ptrdiff_t>(static_cast<size_t>(from - g->top) * row);
    g->coverage.assign(first, first + static_cast<ptrdiff_t>(static_cast<size_t>(to - from) * row));
  }
  g->top = static_cast<int32_t>(from);
  g->height = static_cast<int32_t>(to - from);
}

// Keeps the part of g inside [left, right) x [top, bottom) (device pixels about the glyph origin).
void ClipBox(GlyphBitmap* g, int64_t left, int64_t top, int64_t right, int64_t bottom) {
  ClipRows(g, top, bottom);
  const int64_t from = std::max<int64_t>(g->left, left), to = std::min<int64_t>(int64_t{g->left} + g->width, right);
  if (g->height == 0) return;
  if (to <= from) {
    MakeEmpty(g);
    return;
  }
  if (from == g->left && to == int64_t{g->left} + g->width) return;
  if (!g->coverage.empty()) {
    const size_t old_w = static_cast<size_t>(g->width), new_w = static_cast<size_t>(to - from);
    const size_t skip = static_cast<size_t>(from - g->left);
    std::vector<uint8_t> kept(new_w * static_cast<size_t>(g->height));
    for (size_t y = 0; y < static_cast<size_t>(g->height); ++y) {
      std::copy_n(g->coverage.begin() + static_cast<ptrdiff_t>(y * old_w + skip), new_w,
                  kept.begin() + static_cast<ptrdiff_t>(y * new_w));
    }
    g->coverage.swap(kept);
  }
  g->left = static_cast<int32_t>(from);
  g->width = static_cast<int32_t>(to - from);
}

bool FtFont::RenderLocked(GlyphBitmap* out, const RECT* box) const {
  if (!RasterLocked(out, box)) return false;
  // The platform cuts every upright glyph at its cell: what reaches above the ascent or below the
  // descent (a cedilla, a bar, an accent over a capital) is not drawn. Turned glyphs are left whole.
  if (Upright()) {
    ClipRows(out, cell_top_, cell_bottom_);
    return true;
  }
  // A turned glyph keeps what falls inside the device box of its upright control box cut to the
  // cell (probed at 90, 180 and 30 degrees: the cedilla and the bar lose the same rows as upright).
  const FT_BBox& c = upright_cbox_;
  const FT_Pos y0 = std::max<FT_Pos>(c.yMin, -cell_descent26_), y1 = std::min<FT_Pos>(c.yMax, cell_ascent26_);
  if (c.xMax <= c.xMin || y1 <= y0) return true;  // blank, or nothing known of it
  const Lin t = Mul(glyph_matrix_, shape_);
  double min_x = 1e300, max_x = -1e300, min_y = 1e300, max_y = -1e300;
  for (const FT_Pos fx : {c.xMin, c.xMax}) {
    for (const FT_Pos fy : {y0, y1}) {
      const double dx = t.xx * fx + t.xy * fy, dy = t.yx * fx + t.yy * fy;
      min_x = std::min(min_x, dx), max_x = std::max(max_x, dx);
      min_y = std::min(min_y, dy), max_y = std::max(max_y, dy);
    }
  }
  if (!(max_x - min_x < 1e15 && max_y - min_y < 1e15)) return true;
  ClipBox(out, static_cast<int64_t>(std::floor(min_x / 64)), -static_cast<int64_t>(std::ceil(max_y / 64)),
          static_cast<int64_t>(std::ceil(max_x / 64)), -static_cast<int64_t>(std::floor(min_y / 64)));
  return true;
}

bool FtFont::RasterLocked(GlyphBitmap* out, const RECT* box) const {
  if (face_->glyph->format == FT_GLYPH_FORMAT_BITMAP) {
    return CopyStrikeGlyph(face_->glyph, smoothing_ == Smoothing::kGrey, out, box);
  }
  FT_Outline& outline = face_->glyph->outline;
  FT_BBox cbox;
  FT_Outline_Get_CBox(&outline, &cbox);
  // Pixel extent as FreeType's renderer takes it: the control box grown to whole pixels.
  const int64_t x0 = cbox.xMin >> 6, y0 = cbox.yMin >> 6;
  const int64_t x1 = (cbox.xMax + 63) >> 6, y1 = (cbox.yMax + 63) >> 6;
  int64_t left = x0, top = -y1, width = x1 - x0, height = y1 - y0;  // device y down
  if (width <= 0 || height <= 0) {
    out->width = out->height = 0;
    return true;
  }
  if (box) {
    const int64_t l = std::max<int64_t>(left, box->left), t = std::max<int64_t>(top, box->top);
    const int64_t r = std::min<int64_t>(left + width, box->right), b = std::min<int64_t>(top + height, box->bottom);
    if (r <= l || b <= t) {
      out->width = out->height = 0;
      return true;
    }
    left = l, top = t, width = r - l, height = b - t;
  }
  out->left = static_cast<int32_t>(left);
  out->top = static_cast<int32_t>(top);
  out->width = static_cast<int32_t>(width);
  out->height = static_cast<int32_t>(height);
  // A whole glyph the cache could not keep would be rendered again at every use, mostly off the
  // canvas; such a glyph is only rendered clipped to the box its caller shows.
  const uint64_t limit = box ? kMaxGlyphBitmapBytes : kMaxGlyphCacheBytes;
  if (static_cast<uint64_t>(width) * static_cast<uint64_t>(height) > limit) {
    out->oversize = true;
    return true;
  }
  const bool grey = smoothing_ == Smoothing::kGrey;
  if (grey && !box) {
    // Whole grey glyphs go through FreeType's own renderer, as the platform's do: it oversamples
    // glyphs whose contours overlap, which moves a few edge pixels by a level. Aliased glyphs stay on
    // the outline rasterised into the control box: through the renderer they came out a few pixels
    // apart from the platform's at small sizes (Arial -7, Times New Roman -9).
    if (FT_Render_Glyph(face_->glyph, FT_RENDER_MODE_NORMAL) != 0) return false;
    const FT_Bitmap& b = face_->glyph->bitmap;
    out->left = face_->glyph->bitmap_left;
    out->top = -face_->glyph->bitmap_top;
    out->width = static_cast<int32_t>(b.width);
    out->height = static_cast<int32_t>(b.rows);
    out->max_level = 16;
    out->coverage.assign(static_cast<size_t>(b.width) * b.rows, 0);
    for (unsigned y = 0; y < b.rows; ++y) {
      const unsigned char* src = b.buffer + static_cast<ptrdiff_t>(y) * b.pitch;
      uint8_t* dst = out->coverage.data() + static_cast<size_t>(y) * b.width;
      for (unsigned x = 0; x < b.width; ++x) {
        dst[x] = static_cast<uint8_t>((src[x] * 17u) >> 8);
      }
    }
    return true;
  }
  const int pitch = grey ? static_cast<int>(width) : static_cast<int>((width + 7) / 8);
  std::vector<unsigned char> raw(static_cast<size_t>(pitch) * static_cast<size_t>(height));
  FT_Bitmap bitmap;
  FT_Bitmap_Init(&bitmap);
  bitmap.rows = static_cast<unsigned>(height);
  bitmap.width = static_cast<unsigned>(width);
  bitmap.pitch = pitch;
  bitmap.buffer = raw.data();
  bitmap.pixel_mode = grey ? FT_PIXEL_MODE_GRAY : FT_PIXEL_MODE_MONO;
  bitmap.num_grays = grey ? 256 : 2;
  // Move the outline so the bitmap's bottom-left pixel is the origin, render, move it back.
  const FT_Pos dx = static_cast<FT_Pos>(-left * 64), dy = static_cast<FT_Pos>((top + height) * 64);
  FT_Outline_Translate(&outline, dx, dy);
  const FT_Error err = FT_Outline_Get_Bitmap(face_->glyph->library, &outline, &bitmap);
  FT_Outline_Translate(&outline, -dx, -dy);
  if (err != 0) return false;
  out->max_level = grey ? 16 : 1;
  out->coverage.resize(static_cast<size_t>(width) * static_cast<size_t>(height));
  for (int64_t y = 0; y < height; ++y) {
    const unsigned char* src = raw.data() + y * pitch;
    uint8_t* dst = out->coverage.data() + y * width;
    for (int64_t x = 0; x < width; ++x) {
      dst[x] = grey ? static_cast<uint8_t>((src[x] * 17u) >> 8) : static_cast<uint8_t>((src[x >> 3] >> (7 - (x & 7))) & 1u);
    }
  }
  return true;
}

std::shared_ptr<const GlyphBitmap> FtFont::Glyph(uint16_t glyph) const {
  if (const auto* cached = glyphs_.Find(glyph)) return *cached;
  auto bitmap = std::make_shared<GlyphBitmap>();
  {
    std::lock_guard<std::mutex> lock(ft_mutex_);
    if (LoadLocked(glyph, true)) RenderLocked(bitmap.get(), nullptr);
    bitmap->max_level = smoothing_ == Smoothing::kGrey ? 16 : 1;
  }
  std::lock_guard<std::mutex> lock(cache_mutex_);
  const size_t bytes = bitmap->coverage.size() + sizeof(GlyphBitmap);
  const std::shared_ptr<const GlyphBitmap> shared = bitmap;
  if (const auto* published = glyphs_.Publish(glyph, shared, bytes, kMaxGlyphCacheBytes)) return *published;
  return shared;
}

GlyphBitmap FtFont::GlyphInBox(uint16_t glyph, const RECT& box) const {
  GlyphBitmap out;
  out.max_level = smoothing_ == Smoothing::kGrey ? 16 : 1;
  std::lock_guard<std::mutex> lock(ft_mutex_);
  if (LoadLocked(glyph, true)) RenderLocked(&out, &box);
  return out;
}

ABC FtFont::AbcWidths(uint16_t glyph) const {
  // The black box is the hinted control box's whole-pixel edges, each taken along the baseline to
  // the device and rounded outwards there (a stretched font's box is wider than its rounded
  // product); C is what the advance leaves. A blank glyph's box is one device pixel wide. Device
  // A, B and C then become logical each on its own.
  const GlyphAdvance adv = Advance(glyph);
  int64_t da = 0, db = 1;
  {
    std::lock_guard<std::mutex> lock(ft_mutex_);
    FT_Set_Transform(face_, nullptr, nullptr);
    if (FT_Load_Glyph(face_, glyph, kMetricLoadFlags) == 0 && face_->glyph->format == FT_GLYPH_FORMAT_OUTLINE) {
      if (synthetic_bold_ && bold_strength_ > 0) {
        FT_Outline_EmboldenXY(&face_->glyph->outline, bold_strength_, bold_strength_);
      }
      FT_BBox cbox;
      FT_Outline_Get_CBox(&face_->glyph->outline, &cbox);
      const int64_t x0 = cbox.xMin >> 6, x1 = (cbox.xMax + 63) >> 6;
      if (x1 > x0) {
        // An emboldened black box is the outline's own width rounded up, wherever it starts; leaned
        // as well, it is whole pixels out from its edges like any other (probed: Symbol -20 'W').
        const bool leaned = shape_.xy != 0;
        const int64_t x1_box = synthetic_bold_ && !leaned ? x0 + ((cbox.xMax - cbox.xMin + 63) >> 6) : x1;
        const int64_t left = FloorStretched(static_cast<double>(x0) * advance_scale_);
        const int64_t right = CeilStretched(static_cast<double>(x1_box) * advance_scale_);
        da = left, db = right - left;
      }
    }
  }
  const int64_t dc = static_cast<int64_t>(adv.measured) - da - db;
  ABC abc{};
  abc.abcA = RoundHalfUp(static_cast<double>(da) * inv_x_);
  abc.abcB = static_cast<UINT>(std::max<LONG>(0, RoundHalfUp(static_cast<double>(db) * inv_x_)));
  abc.abcC = RoundHalfUp(static_cast<double>(dc) * inv_x_);
  return abc;
}

}  // namespace

FontRequest RequestFor(const Dc& dc) {
  FontRequest r;
  if (dc.state.font) r.logfont = dc.state.font->logfont;
  const Matrix m = dc.WorldToDevice();
  r.device = Matrix{m.m11, m.m12, m.m21, m.m22, 0, 0};
  r.advanced = dc.state.graphics_mode == GM_ADVANCED;
  DibSurface surface{};
  r.bit_count = dc.Surface(&surface) ? surface.bit_count : 24;
  return r;
}

std::shared_ptr<const RealizedFont> RealizeFont(const FontRequest& request) {
  if (auto raster = RealizeRasterFont(request)) return raster;
  RealizationKey key = RealizationKey::Of(request, request.bit_count >= 16);
  key.logfont.lfFaceName[LF_FACESIZE - 1] = 0;
  auto& cache = RealizationCache<FtFont>::Instance();
  if (auto font = cache.Find(key)) return font;
  FontRequest normalized = request;
  normalized.logfont = key.logfont;
  std::shared_ptr<FtFont> font = FtFont::Make(normalized);
  if (!font) return nullptr;
  return cache.Keep(key, std::move(font));
}

std::shared_ptr<const RealizedFont> RealizeFont(const Dc& dc) { return RealizeFont(RequestFor(dc)); }

void ReleaseRealizedFonts() noexcept { RealizationCache<FtFont>::Instance().Clear(); }

}  // namespace qel::gdi::text
