// Raster fonts as the platform realises them (probed under Wine with fonts-wine's .fon files):
//  - a request lands on a raster face when its face name (after the face table) is a raster family,
//    whatever the output precision or pitch asked; System serves every character set but SYMBOL,
//    the others only ANSI, DEFAULT, OEM and MAC (the rest go to outline fonts).
//  - the size asked is a cell height: a positive lfHeight itself, a negative one plus the strike's
//    internal leading, 0 the smallest strike. The largest strike not taller than that is used; past
//    the largest strike it grows by whole multiples n, rounding up once the remainder reaches the
//    strike height less a quarter of it (one pixel more before the first doubling).
//  - every metric and advance is the strike's times n, but the glyphs keep the strike's own pixels
//    (aliased, not grown), hung from the scaled ascent: scaled text is the small glyphs spaced wide.
//    A width asked (lfWidth, mapped as the head of RasterFont::Make says) stretches each
//    character's advance to its width times that width over the strike's average, rounded up
//    (tmMaxCharWidth rounded to nearest); the height still follows lfHeight. The glyphs stay unstretched, cut at the advance where it is the narrower.
//  - weights from 551 up on a face that is not bold already are drawn twice, one pixel apart:
//    every advance, tmAveCharWidth and tmMaxCharWidth grow by one and tmOverhang is 1. Italic is
//    not simulated (tmItalic stays 0): the upright glyphs are only drawn one pixel to the left.
// Each realisation opens its own FreeType face (FreeType's Windows FNT driver) for the strike; a
// strike's figures are checked before use although the files come from the system.
#include "raster_font.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_WINFONTS_H

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstring>
#include <mutex>
#include <new>
#include <shared_mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "font_config.h"
#include "font_face.h"
#include "font_teardown.h"
#include "qel_gdi_limits.h"
#include "realization_cache.h"

#if __has_include("face_table.h")
#include "face_table.h"
#define QEL_TEXT_HAVE_FACE_TABLE 1
#endif

namespace qel::gdi::text {
namespace {

// The cell height lfHeight 0 asks for is the smallest strike's, so any value below every strike.
constexpr int64_t kSmallestCell = 0;
// Strike figures beyond these are not a font we can use: real strikes are well under 100 pixels,
// and 256 keeps a realisation's cells and glyph cache (256 characters) within 16 MiB each.
constexpr int kMaxStrikeExtent = 256;

struct Strike {
  std::string path;
  int index = 0;
  int height = 0;  // cell height, pixels
  int ascent = 0;
  int internal_leading = 0;
  int external_leading = 0;
  int avg_width = 0;
  int max_width = 0;
  int weight = 400;
  int first_char = 32, last_char = 255, default_char = 128, break_char = 32;
  int charset = ANSI_CHARSET;
  int pitch_and_family = 0;
};

struct RasterFamily {
  std::string name;  // as fontconfig spells it
  std::vector<Strike> strikes;  // ascending height
};

std::string Utf8Of(const WCHAR* units, size_t max_units) {
  std::string out;
  for (size_t i = 0; i < max_units && units[i] != 0; ++i) {
    const uint32_t cp = units[i];
    if (cp < 0x80) {
      out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
  }
  return out;
}

std::u16string Utf16OfAscii(const std::string& s) {
  std::u16string out;
  for (unsigned char c : s) out.push_back(c);
  return out;
}

bool SameName(const std::string& a, const std::string& b) {
  return FcStrCmpIgnoreCase(reinterpret_cast<const FcChar8*>(a.c_str()), reinterpret_cast<const FcChar8*>(b.c_str())) == 0;
}

bool ReadStrike(const std::string& path, int index, Strike* out) {
  FT_Face face = OpenFace(path, index);
  if (!face) return false;
  FT_WinFNT_HeaderRec h{};
  bool ok = FT_Get_WinFNT_Header(face, &h) == 0;
  if (ok) {
    ok = h.pixel_height > 0 && h.pixel_height <= kMaxStrikeExtent && h.ascent <= h.pixel_height &&
         h.internal_leading <= h.pixel_height && h.max_width <= kMaxStrikeExtent && h.avg_width <= kMaxStrikeExtent &&
         h.first_char <= h.last_char;
  }
  if (ok) {
    out->path = path;
    out->index = index;
    out->height = h.pixel_height;
    out->ascent = h.ascent;
    out->internal_leading = h.internal_leading;
    out->external_leading = std::min<int>(h.external_leading, kMaxStrikeExtent);
    out->avg_width = h.avg_width;
    out->max_width = h.max_width;
    out->weight = h.weight;
    out->first_char = h.first_char;
    out->last_char = h.last_char;
    out->default_char = std::min(h.last_char, static_cast<FT_Byte>(std::min(255, h.first_char + h.default_char)));
    out->break_char = std::min(h.last_char, static_cast<FT_Byte>(std::min(255, h.first_char + h.break_char)));
    out->charset = h.charset;
    out->pitch_and_family = h.pitch_and_family;
  }
  CloseFace(face);
  return ok;
}

// Every raster family fontconfig lists, with its strikes.
const std::vector<RasterFamily>* ReadRasterFamilies() {
  {
    auto* out = new std::vector<RasterFamily>();
    if (!InitFontConfig()) return out;
    FcPattern* pattern = FcPatternCreate();
    FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, FC_FILE, FC_INDEX, FC_FONTFORMAT, nullptr);
    FcFontSet* set = pattern && objects ? FcFontList(nullptr, pattern, objects) : nullptr;
    for (int i = 0; set && i < set->nfont; ++i) {
      FcChar8 *family = nullptr, *file = nullptr, *format = nullptr;
      int index = 0;
      if (FcPatternGetString(set->fonts[i], FC_FONTFORMAT, 0, &format) != FcResultMatch ||
          std::strcmp(reinterpret_cast<const char*>(format), "Windows FNT") != 0 ||
          FcPatternGetString(set->fonts[i], FC_FAMILY, 0, &family) != FcResultMatch ||
          FcPatternGetString(set->fonts[i], FC_FILE, 0, &file) != FcResultMatch) {
        continue;
      }
      FcPatternGetInteger(set->fonts[i], FC_INDEX, 0, &index);
      Strike strike;
      if (!ReadStrike(reinterpret_cast<const char*>(file), index, &strike)) continue;
      const std::string name = reinterpret_cast<const char*>(family);
      auto it = std::find_if(out->begin(), out->end(), [&](const RasterFamily& f) { return SameName(f.name, name); });
      if (it == out->end()) it = out->insert(out->end(), RasterFamily{name, {}});
      it->strikes.push_back(strike);
    }
    if (set) FcFontSetDestroy(set);
    if (objects) FcObjectSetDestroy(objects);
    if (pattern) FcPatternDestroy(pattern);
    for (RasterFamily& f : *out) {
      std::sort(f.strikes.begin(), f.strikes.end(), [](const Strike& a, const Strike& b) { return a.height < b.height; });
    }
    return out;
  }
}

// Read once, then found without a lock; ReleaseRasterFonts drops the list at unload and the next
// request reads it again.
std::mutex g_families_mutex;
std::atomic<const std::vector<RasterFamily>*> g_families{nullptr};

const std::vector<RasterFamily>& RasterFamilies() {
  if (const auto* families = g_families.load(std::memory_order_acquire)) return *families;
  std::lock_guard<std::mutex> lock(g_families_mutex);
  const auto* families = g_families.load(std::memory_order_relaxed);
  if (!families) {
    families = ReadRasterFamilies();
    g_families.store(families, std::memory_order_release);
  }
  return *families;
}

bool ServesCharset(const RasterFamily& family, BYTE charset) {
  if (charset == DEFAULT_CHARSET || charset == OEM_CHARSET || charset == MAC_CHARSET || charset == ANSI_CHARSET) return true;
  // The system font keeps its face for every script; it never stands in for a symbol font.
  return SameName(family.name, "System") && charset != SYMBOL_CHARSET;
}

// The strike and whole multiple a device cell request gets (see the top of the file).
void PickStrike(const RasterFamily& family, int64_t device_height, bool negative, const Strike** strike, int32_t* scale) {
  const std::vector<Strike>& s = family.strikes;
  auto cell_for = [&](const Strike& k) { return negative ? device_height + k.internal_leading : device_height; };
  const Strike* pick = &s.front();
  for (const Strike& k : s) {
    if (device_height != kSmallestCell && k.height <= cell_for(k)) pick = &k;
  }
  int64_t n = 1;
  if (pick == &s.back() && device_height != kSmallestCell) {
    const int64_t cell = cell_for(*pick);
    const int64_t whole = cell / pick->height, rest = cell % pick->height;
    const int64_t up = pick->height - pick->height / 4 + (whole == 1 ? 1 : 0);
    n = std::max<int64_t>(1, whole + (whole >= 1 && rest >= up ? 1 : 0));
  }
  *strike = pick;
  *scale = static_cast<int32_t>(std::min<int64_t>(n, kMaxRasterFontScale));
}

// A rotation or mirror times one scale for both axes (to a few float ulps: files store transforms
// as floats).
bool KeepsShapes(const Matrix& m) {
  const double scale = std::max({std::fabs(m.m11), std::fabs(m.m12), std::fabs(m.m21), std::fabs(m.m22)});
  const double tolerance = scale * 1e-6;
  auto near = [&](double a, double b) { return std::fabs(a - b) <= tolerance; };
  return (near(m.m11, m.m22) && near(m.m12, -m.m21)) || (near(m.m11, -m.m22) && near(m.m12, m.m21));
}

LONG RoundHalfUp(double v) {
  const double r = std::floor(v + 0.5);
  if (r >= 2147483647.0) return 2147483647;
  if (r <= -2147483647.0) return -2147483647;
  return static_cast<LONG>(r);
}

// Code page bytes of a strike's character set, as UTF-16 (0 where the byte has no character).
std::array<char16_t, 256> ByteTable(int charset) {
  std::array<char16_t, 256> table{};
  const UINT cp = charset == OEM_CHARSET ? 437 : CodePageOfCharset(static_cast<BYTE>(charset));
  for (int b = 1; b < 256; ++b) {
    const char byte = static_cast<char>(b);
    std::u16string u;
    if (CodePageToUtf16(cp, &byte, 1, &u) && u.size() == 1) table[b] = u[0];
  }
  return table;
}

class RasterFont final : public RealizedFont {
 public:
  ~RasterFont() override { CloseFace(face_); }
  static std::shared_ptr<RasterFont> Make(const FontRequest& request, const RasterFamily& family,
                                          const std::string& reported);

  const TEXTMETRICW& Metrics() const override { return tm_; }
  const std::u16string& FaceName() const override { return face_name_; }
  Smoothing smoothing() const override { return Smoothing::kAliased; }
  void BaselineDirection(double* x, double* y) const override { *x = 1, *y = 0; }
  void DownDirection(double* x, double* y) const override { *x = 0, *y = 1; }
  uint16_t GlyphIndex(char32_t code_point, bool* has_glyph) const override;
  GlyphAdvance Advance(uint16_t glyph) const override;
  std::shared_ptr<const GlyphBitmap> Glyph(uint16_t glyph) const override;
  ABC AbcWidths(uint16_t glyph) const override;
  GlyphBitmap GlyphInBox(uint16_t glyph, const RECT& box) const override;
  double LogicalPerDeviceX() const override { return inv_x_; }
  double LogicalPerDeviceY() const override { return inv_y_; }
  LineGeometry Underline() const override { return underline_; }
  LineGeometry Strikeout() const override { return strikeout_; }

 private:
  RasterFont() = default;
  int ByteOf(uint16_t glyph) const {
    return glyph >= strike_.first_char && glyph <= strike_.last_char ? glyph : strike_.default_char;
  }
  // The strike's own pixels of one character (1 = ink), row-major, width x strike height.
  struct Cell {
    int width = 0;
    std::vector<uint8_t> bits;
  };
  void Render(const Cell& cell, GlyphBitmap* out, const RECT* box) const;
  // A character's drawn width in device pixels before emboldening: whole multiples of the strike,
  // or, under lfWidth, its width stretched by lfWidth over the strike's average and rounded up.
  int64_t DeviceWidth(int width) const {
    if (stretch_ == 0) return static_cast<int64_t>(width) * scale_;
    return (static_cast<int64_t>(width) * stretch_ + strike_.avg_width - 1) / strike_.avg_width;
  }

  FT_Face face_ = nullptr;
  Strike strike_;
  int32_t scale_ = 1;
  int32_t bold_ = 0;  // extra pixels a drawn-twice glyph is wider by
  int64_t stretch_ = 0;  // device lfWidth, 0 when the strike keeps its proportions
  int32_t shift_ = 0;    // device x of a glyph's first column from the pen
  std::array<Cell, 256> cells_{};
  std::array<char16_t, 256> bytes_{};
  TEXTMETRICW tm_{};
  std::u16string face_name_;
  double inv_x_ = 1, inv_y_ = 1;
  LineGeometry underline_, strikeout_;
  mutable std::shared_mutex cache_mutex_;
  mutable std::unordered_map<uint16_t, std::shared_ptr<const GlyphBitmap>> glyphs_;
};

std::shared_ptr<RasterFont> RasterFont::Make(const FontRequest& request, const RasterFamily& family,
                                             const std::string& reported) {
  const LOGFONTW& lf = request.logfont;
  const Matrix& m = request.device;
  // GM_COMPATIBLE maps the height and the width asked by the vertical scale. GM_ADVANCED grows a
  // strike only under a transform that keeps shapes (turns, mirrors and one scale for both axes):
  // by that scale; under any other the height is taken as device pixels, while the width still
  // follows m11 (probed over stretched, sheared and turned-and-stretched world transforms and page
  // scales beneath them).
  double vscale = std::fabs(m.m22), hscale = std::fabs(m.m22);
  if (request.advanced) {
    hscale = std::fabs(m.m11);
    vscale = KeepsShapes(m) ? std::hypot(m.m11, m.m12) : 1;
  }
  if (!std::isfinite(vscale)) vscale = 1;
  if (!std::isfinite(hscale)) hscale = 1;
  const double asked = std::fabs(static_cast<double>(lf.lfHeight)) * vscale;
  const int64_t device_height =
      lf.lfHeight == 0 ? kSmallestCell : static_cast<int64_t>(std::min(std::trunc(asked), 2147483647.0));
  const Strike* strike = nullptr;
  int32_t n = 1;
  PickStrike(family, device_height, lf.lfHeight < 0, &strike, &n);

  std::shared_ptr<RasterFont> font(new RasterFont());
  font->face_ = OpenFace(strike->path, strike->index);
  if (!font->face_) return nullptr;
  font->strike_ = *strike;
  font->scale_ = n;
  font->face_name_ = Utf16OfAscii(reported);
  const bool bold = lf.lfWeight > 550 && strike->weight <= 550;
  font->bold_ = bold ? 1 : 0;
  font->shift_ = lf.lfItalic ? -1 : 0;
  font->bytes_ = ByteTable(strike->charset);
  // A width that truncates to nothing, or comes with lfHeight 0 (the smallest strike), keeps the
  // strike's proportions.
  const double device_width = std::trunc(std::fabs(static_cast<double>(lf.lfWidth)) * hscale);
  if (lf.lfHeight != 0 && device_width >= 1 && strike->avg_width > 0) {
    font->stretch_ = static_cast<int64_t>(std::min(device_width, static_cast<double>(strike->avg_width) * kMaxRasterFontScale));
  }

  // Each character's pixels, read once: the strike is small (at most 256 cells).
  FT_Face face = font->face_;
  if (face->num_charmaps > 0) FT_Set_Charmap(face, face->charmaps[0]);
  for (int b = strike->first_char; b <= strike->last_char; ++b) {
    const FT_UInt gi = FT_Get_Char_Index(face, static_cast<FT_ULong>(b));
    if (FT_Load_Glyph(face, gi, FT_LOAD_DEFAULT) != 0) continue;
    const FT_Bitmap& bm = face->glyph->bitmap;
    Cell& cell = font->cells_[b];
    cell.width = static_cast<int>(std::min<FT_Pos>(face->glyph->advance.x >> 6, kMaxStrikeExtent));
    if (cell.width < 0) cell.width = 0;
    cell.bits.assign(static_cast<size_t>(cell.width) * strike->height, 0);
    if (bm.pixel_mode != FT_PIXEL_MODE_MONO || !bm.buffer) continue;
    const int top = strike->ascent - face->glyph->bitmap_top;  // row of the bitmap's first line
    for (unsigned y = 0; y < bm.rows; ++y) {
      const int row = top + static_cast<int>(y);
      if (row < 0 || row >= strike->height) continue;
      const unsigned char* src = bm.buffer + static_cast<ptrdiff_t>(y) * bm.pitch;
      for (unsigned x = 0; x < bm.width; ++x) {
        const int col = face->glyph->bitmap_left + static_cast<int>(x);
        if (col < 0 || col >= cell.width) continue;
        if ((src[x >> 3] >> (7 - (x & 7))) & 1u) cell.bits[static_cast<size_t>(row) * cell.width + col] = 1;
      }
    }
  }

  // The pixels are all read: the face is not needed again.
  CloseFace(font->face_);
  font->face_ = nullptr;

  TEXTMETRICW& tm = font->tm_;
  tm.tmHeight = strike->height * n;
  tm.tmAscent = strike->ascent * n;
  tm.tmDescent = (strike->height - strike->ascent) * n;
  tm.tmInternalLeading = strike->internal_leading * n;
  tm.tmExternalLeading = strike->external_leading * n;
  if (font->stretch_ != 0) {
    tm.tmAveCharWidth = static_cast<LONG>(font->stretch_) + font->bold_;
    tm.tmMaxCharWidth = RoundHalfUp(static_cast<double>(strike->max_width) * font->stretch_ / strike->avg_width) + font->bold_;
  } else {
    tm.tmAveCharWidth = strike->avg_width * n + font->bold_;
    tm.tmMaxCharWidth = strike->max_width * n + font->bold_;
  }
  tm.tmWeight = bold ? FW_BOLD : strike->weight;
  tm.tmOverhang = font->bold_;
  tm.tmDigitizedAspectX = tm.tmDigitizedAspectY = 96;
  tm.tmFirstChar = static_cast<WCHAR>(strike->first_char);
  tm.tmLastChar = static_cast<WCHAR>(strike->last_char);
  tm.tmDefaultChar = static_cast<WCHAR>(strike->default_char);
  tm.tmBreakChar = static_cast<WCHAR>(strike->break_char);
  tm.tmItalic = 0;
  tm.tmUnderlined = lf.lfUnderline ? 255 : 0;
  tm.tmStruckOut = lf.lfStrikeOut ? 255 : 0;
  tm.tmPitchAndFamily = static_cast<BYTE>(strike->pitch_and_family);
  tm.tmCharSet = static_cast<BYTE>(strike->charset);

  // A strike carries no line figures: the underline sits on the baseline and the strikeout at half
  // the ascent, each centred on its place, a twentieth of the cell thick.
  font->underline_.thickness = std::max<LONG>(1, tm.tmHeight / 20);
  font->underline_.offset = -font->underline_.thickness / 2;
  font->strikeout_.thickness = font->underline_.thickness;
  font->strikeout_.offset = -tm.tmAscent / 2 - font->strikeout_.thickness / 2;

  if (request.advanced) {
    const double det = m.m11 * m.m22 - m.m12 * m.m21;
    font->inv_x_ = det != 0 && std::isfinite(det) ? std::fabs(static_cast<float>(m.m22 / det)) : 0;
    font->inv_y_ = det != 0 && std::isfinite(det) ? std::fabs(static_cast<float>(m.m11 / det)) : 0;
  } else {
    font->inv_x_ = m.m11 != 0 && std::isfinite(m.m11) ? std::fabs(static_cast<float>(1 / m.m11)) : 0;
    font->inv_y_ = m.m22 != 0 && std::isfinite(m.m22) ? std::fabs(static_cast<float>(1 / m.m22)) : 0;
  }
  return font;
}

uint16_t RasterFont::GlyphIndex(char32_t cp, bool* has_glyph) const {
  int byte = 0;
  if (cp != 0 && cp < 0x10000) {
    for (int b = strike_.first_char; b <= strike_.last_char; ++b) {
      if (bytes_[b] == cp) {
        byte = b;
        break;
      }
    }
  }
  if (has_glyph) *has_glyph = byte != 0;
  return static_cast<uint16_t>(byte);
}

GlyphAdvance RasterFont::Advance(uint16_t glyph) const {
  GlyphAdvance a;
  const auto px = static_cast<int32_t>(DeviceWidth(cells_[ByteOf(glyph)].width) + bold_);
  a.device_x = px;
  a.device = a.measured = px;
  a.step_x = px;  // strikes never turn
  a.logical = RoundHalfUp(px * inv_x_);
  return a;
}

ABC RasterFont::AbcWidths(uint16_t glyph) const {
  ABC abc{};
  abc.abcB = static_cast<UINT>(Advance(glyph).logical);
  return abc;
}

void RasterFont::Render(const Cell& cell, GlyphBitmap* out, const RECT* box) const {
  // The strike's own pixels, never grown: a scaled font only spaces and places them further apart.
  // Narrowed glyphs (lfWidth below the strike's average) are cut at their advance; widened ones
  // stay as they are.
  const int64_t drawn_w = std::min<int64_t>(cell.width, DeviceWidth(cell.width));
  const int64_t full_w = drawn_w + bold_;
  const int64_t full_h = strike_.height;
  int64_t left = shift_, top = -static_cast<int64_t>(strike_.ascent) * scale_, width = full_w, height = full_h;
  const int64_t origin_top = top;
  if (box) {
    const int64_t l = std::max<int64_t>(left, box->left), t = std::max<int64_t>(top, box->top);
    const int64_t r = std::min<int64_t>(left + width, box->right), b = std::min<int64_t>(top + height, box->bottom);
    if (r <= l || b <= t) return;
    left = l, top = t, width = r - l, height = b - t;
  }
  out->left = static_cast<int32_t>(left);
  out->top = static_cast<int32_t>(top);
  out->width = static_cast<int32_t>(width);
  out->height = static_cast<int32_t>(height);
  out->max_level = 1;
  if (width <= 0 || height <= 0) return;
  out->coverage.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0);
  auto at = [&](int64_t x, int64_t row) {
    return x >= 0 && x < drawn_w && cell.bits[static_cast<size_t>(row * cell.width + x)] != 0;
  };
  for (int64_t y = 0; y < height; ++y) {
    const int64_t row = top - origin_top + y;
    for (int64_t x = 0; x < width; ++x) {
      const int64_t gx = left - shift_ + x;
      if (at(gx, row) || (bold_ && at(gx - bold_, row))) out->coverage[static_cast<size_t>(y * width + x)] = 1;
    }
  }
}

std::shared_ptr<const GlyphBitmap> RasterFont::Glyph(uint16_t glyph) const {
  const int byte = ByteOf(glyph);
  {
    std::shared_lock<std::shared_mutex> lock(cache_mutex_);
    auto it = glyphs_.find(static_cast<uint16_t>(byte));
    if (it != glyphs_.end()) return it->second;
  }
  auto bitmap = std::make_shared<GlyphBitmap>();
  Render(cells_[byte], bitmap.get(), nullptr);
  std::unique_lock<std::shared_mutex> lock(cache_mutex_);
  auto [it, inserted] = glyphs_.emplace(static_cast<uint16_t>(byte), bitmap);
  return it->second;
}

GlyphBitmap RasterFont::GlyphInBox(uint16_t glyph, const RECT& box) const {
  GlyphBitmap out;
  Render(cells_[ByteOf(glyph)], &out, &box);
  return out;
}

}  // namespace

std::shared_ptr<const RealizedFont> RealizeRasterFont(const FontRequest& request) {
  const LOGFONTW& lf = request.logfont;
  if (lf.lfFaceName[0] == 0) return nullptr;
  const std::string face = Utf8Of(lf.lfFaceName, LF_FACESIZE);
  std::string family_name = face;
  std::string reported;
#ifdef QEL_TEXT_HAVE_FACE_TABLE
  {
    std::u16string_view view(reinterpret_cast<const char16_t*>(lf.lfFaceName), LF_FACESIZE);
    const std::string_view replacement = LookupFaceReplacement(view);
    if (!replacement.empty()) {
      family_name.assign(replacement);
      for (const FaceTableRow& row : FaceTableRows()) {
        if (row.family == replacement && SameName(std::string(row.face), face)) {
          reported.assign(row.face);
          break;
        }
      }
    }
  }
#endif
  const std::vector<RasterFamily>& families = RasterFamilies();
  auto family = std::find_if(families.begin(), families.end(),
                             [&](const RasterFamily& f) { return SameName(f.name, family_name); });
  if (family == families.end() || family->strikes.empty() || !ServesCharset(*family, lf.lfCharSet)) return nullptr;
  if (reported.empty()) reported = family->name;

  // Raster strikes draw aliased on every destination, so the depth does not split entries.
  const RealizationKey key = RealizationKey::Of(request, false);
  auto& cache = RealizationCache<RasterFont>::Instance();
  if (auto font = cache.Find(key)) return font;
  std::shared_ptr<RasterFont> font = RasterFont::Make(request, *family, reported);
  if (!font) return nullptr;
  return cache.Keep(key, std::move(font));
}

void ReleaseRasterFonts() noexcept {
  RealizationCache<RasterFont>::Instance().Clear();
  std::lock_guard<std::mutex> lock(g_families_mutex);
  delete g_families.exchange(nullptr, std::memory_order_acq_rel);
}

}  // namespace qel::gdi::text
