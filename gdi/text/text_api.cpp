// The text-metric entry points: each realises the DC's font and turns its device figures into the
// DC's logical units the way the platform does (probed under Wine): every figure is converted on
// its own, extents convert the sum of device advances once, and GetTextExtentExPointW leaves the
// entries past the fitting count in device units.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "dc.h"
#include "font.h"
#include "handle_table.h"

namespace qel::gdi::text {
namespace {

// Rounds halves towards positive infinity: at factor 0.5, 7 device units give 3.5 and so 4, while
// -7 give -3.5 and so -3. Results are held within ±2147483647 before the cast, since casting an
// out-of-range double to an integer is undefined.
LONG ToLogical(double device, double factor) {
  const double v = std::floor(device * factor + 0.5);
  if (v >= 2147483647.0) return 2147483647;
  if (v <= -2147483647.0) return -2147483647;
  return static_cast<LONG>(v);
}

// Null stands for both a handle that yields no DC and a font that cannot be realised; callers
// report either as failure. The returned pointer shares ownership, so the font stays usable after
// the local DC reference is gone.
std::shared_ptr<const RealizedFont> FontOf(HDC hdc) {
  std::shared_ptr<Dc> dc = GetDc(hdc);
  if (!dc) return nullptr;
  return RealizeFont(*dc);
}

// Code point at text[i], stepping over a surrogate pair.
char32_t CodePointAt(const WCHAR* text, size_t count, size_t* i) {
  const char32_t u = text[*i];
  // The bounds test comes before the read of the next unit, so a high surrogate at the end of the
  // text never reads past it.
  if (u >= 0xD800 && u < 0xDC00 && *i + 1 < count && text[*i + 1] >= 0xDC00 && text[*i + 1] < 0xE000) {
    // For example D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
    const char32_t cp = 0x10000 + ((u - 0xD800) << 10) + (text[*i + 1] - 0xDC00);
    *i += 2;
    return cp;
  }
  *i += 1;
  // An unpaired surrogate comes back as its own value and still moves the index on, so callers'
  // loops end.
  return u;
}

// Ascent and descent need not add up to the height after conversion: at a factor of 0.5, 11 + 3 =
// 14 becomes 6, 2 and 7. Fields that are not lengths, such as the weight and the character range,
// stay as the font gives them.
TEXTMETRICW LogicalMetrics(const RealizedFont& font) {
  TEXTMETRICW tm = font.Metrics();
  const double fx = font.LogicalPerDeviceX(), fy = font.LogicalPerDeviceY();
  tm.tmHeight = ToLogical(tm.tmHeight, fy);
  tm.tmAscent = ToLogical(tm.tmAscent, fy);
  tm.tmDescent = ToLogical(tm.tmDescent, fy);
  tm.tmInternalLeading = ToLogical(tm.tmInternalLeading, fy);
  tm.tmExternalLeading = ToLogical(tm.tmExternalLeading, fy);
  tm.tmAveCharWidth = ToLogical(tm.tmAveCharWidth, fx);
  tm.tmMaxCharWidth = ToLogical(tm.tmMaxCharWidth, fx);
  tm.tmOverhang = ToLogical(tm.tmOverhang, fx);
  return tm;
}

// Device advances of each UTF-16 unit of text (a surrogate pair's second unit advances 0).
void DeviceAdvances(const RealizedFont& font, const WCHAR* text, size_t count, std::vector<int64_t>* out) {
  // The zero fill is what gives a pair's second unit its advance of 0; the loop writes only at the
  // index where each code point starts.
  out->assign(count, 0);
  for (size_t i = 0; i < count;) {
    const size_t start = i;
    const char32_t cp = CodePointAt(text, count, &i);
    (*out)[start] = font.Advance(font.GlyphIndex(cp)).measured;
  }
}

bool ExtentW(HDC hdc, LPCWSTR text, int count, int max_extent, LPINT fit, LPINT dx, LPSIZE size) {
  if (!size || count < 0 || (count > 0 && !text)) return false;
  std::shared_ptr<Dc> dc = GetDc(hdc);
  if (!dc) return false;
  auto font = RealizeFont(*dc);
  if (!font) return false;
  std::vector<int64_t> adv;
  DeviceAdvances(*font, text, static_cast<size_t>(count), &adv);
  const double fx = font->LogicalPerDeviceX();
  const int extra = dc->state.text_char_extra;
  int64_t device_sum = 0;
  int fitted = 0;
  bool fitting = true;
  for (int i = 0; i < count; ++i) {
    device_sum += adv[static_cast<size_t>(i)];
    // Converting the running sum keeps rounding errors from piling up: three advances of 5 at
    // factor 0.5 reach 3, 5 and 8, where rounding each one first would reach 9. The character
    // extra is already logical, so it is added after the conversion.
    const LONG logical = ToLogical(static_cast<double>(device_sum), fx) + extra * (i + 1);
    // A negative max_extent fits nothing, so the count stays 0.
    if (fitting && max_extent >= 0 && logical <= max_extent) {
      fitted = i + 1;
    } else {
      // Never set back to true: a negative character extra can bring a later prefix under the
      // limit again, but the fitting count covers only the unbroken run from the start.
      fitting = false;
    }
    if (dx) dx[i] = fitting ? logical : static_cast<int>(std::clamp<int64_t>(device_sum, INT32_MIN, INT32_MAX));
  }
  if (fit) *fit = fitted;
  // The size covers the whole string, not just the part that fitted; an empty string gets width 0
  // and the full font height.
  size->cx = ToLogical(static_cast<double>(device_sum), fx) + extra * count;
  size->cy = ToLogical(font->Metrics().tmHeight, font->LogicalPerDeviceY());
  return true;
}

}  // namespace
}  // namespace qel::gdi::text

using qel::gdi::text::FontOf;

HFONT WINAPI ExtCreateFontIndirectW(const ENUMLOGFONTEXDVW* font) noexcept {
  if (!font) return nullptr;
  // Only the embedded LOGFONTW is passed on; the full name, style, script and design vector have
  // no effect.
  return CreateFontIndirectW(&font->elfEnumLogfontEx.elfLogFont);
}

BOOL WINAPI GetTextMetricsW(HDC hdc, LPTEXTMETRICW metrics) noexcept {
  if (!metrics) return FALSE;
  auto font = FontOf(hdc);
  if (!font) return FALSE;
  *metrics = qel::gdi::text::LogicalMetrics(*font);
  return TRUE;
}

BOOL WINAPI GetTextMetricsA(HDC hdc, LPTEXTMETRICA metrics) noexcept {
  if (!metrics) return FALSE;
  TEXTMETRICW w;
  if (!GetTextMetricsW(hdc, &w)) return FALSE;
  // Both structures share their layout up to tmFirstChar. From there the wide one holds two-byte
  // characters, which shifts the later fields, so those are copied one by one.
  std::memcpy(metrics, &w, offsetof(TEXTMETRICA, tmFirstChar));
  // The ANSI view clamps the character range to single bytes.
  metrics->tmFirstChar = static_cast<BYTE>(std::min<WCHAR>(w.tmFirstChar, 0xFF));
  metrics->tmLastChar = static_cast<BYTE>(std::min<WCHAR>(w.tmLastChar, 0xFF));
  metrics->tmDefaultChar = static_cast<BYTE>(std::min<WCHAR>(w.tmDefaultChar, 0xFF));
  metrics->tmBreakChar = static_cast<BYTE>(std::min<WCHAR>(w.tmBreakChar, 0xFF));
  metrics->tmItalic = w.tmItalic;
  metrics->tmUnderlined = w.tmUnderlined;
  metrics->tmStruckOut = w.tmStruckOut;
  metrics->tmPitchAndFamily = w.tmPitchAndFamily;
  metrics->tmCharSet = w.tmCharSet;
  return TRUE;
}

BOOL WINAPI GetTextExtentPoint32W(HDC hdc, LPCWSTR text, int count, LPSIZE size) noexcept {
  // With fit and dx null, the limit of -1 affects nothing the caller sees; only the size comes
  // back.
  return qel::gdi::text::ExtentW(hdc, text, count, -1, nullptr, nullptr, size) ? TRUE : FALSE;
}

BOOL WINAPI GetTextExtentExPointW(HDC hdc, LPCWSTR text, int count, int max_extent, LPINT fit, LPINT dx,
                                  LPSIZE size) noexcept {
  return qel::gdi::text::ExtentW(hdc, text, count, max_extent, fit, dx, size) ? TRUE : FALSE;
}

BOOL WINAPI GetTextExtentPoint32A(HDC hdc, LPCSTR text, int count, LPSIZE size) noexcept {
  if (!size || count < 0 || (count > 0 && !text)) return FALSE;
  auto font = FontOf(hdc);
  if (!font) return FALSE;
  std::u16string wide;
  // The bytes are read in the code page of the realised font's character set, which can differ
  // from the one requested.
  const UINT cp = qel::gdi::text::CodePageOfCharset(font->Metrics().tmCharSet);
  if (!qel::gdi::text::CodePageToUtf16(cp, text, static_cast<size_t>(count), &wide)) {
    qel::gdi::text::CodePageToUtf16(1252, text, static_cast<size_t>(count), &wide);
  }
  // The count passed on is in UTF-16 units, so a double-byte character that becomes one unit is
  // measured once and gets the character extra once.
  return GetTextExtentPoint32W(hdc, reinterpret_cast<const WCHAR*>(wide.data()), static_cast<int>(wide.size()), size);
}

BOOL WINAPI GetCharWidth32W(HDC hdc, UINT first, UINT last, LPINT widths) noexcept {
  // Testing the order first keeps the unsigned subtraction from wrapping. The caller's array must
  // hold last - first + 1 entries.
  if (!widths || last < first || last - first > 0x10FFFF) return FALSE;
  auto font = FontOf(hdc);
  if (!font) return FALSE;
  for (UINT c = first;; ++c) {
    // Each width is the glyph's own logical figure without the DC's character extra, so a sum of
    // them can differ from the text extent.
    widths[c - first] = font->Advance(font->GlyphIndex(c)).logical;
    // Leaving after the last character, instead of testing c <= last, ends the loop even when last
    // is the largest UINT and ++c would wrap to 0.
    if (c == last) break;
  }
  return TRUE;
}

BOOL WINAPI GetCharABCWidthsW(HDC hdc, UINT first, UINT last, LPABC widths) noexcept {
  if (!widths || last < first || last - first > 0x10FFFF) return FALSE;
  auto font = FontOf(hdc);
  if (!font) return FALSE;
  if (!(font->Metrics().tmPitchAndFamily & TMPF_TRUETYPE)) return FALSE;  // raster fonts have no ABC widths
  for (UINT c = first;; ++c) {
    widths[c - first] = font->AbcWidths(font->GlyphIndex(c));
    if (c == last) break;
  }
  return TRUE;
}

int WINAPI GetTextFaceW(HDC hdc, int count, LPWSTR name) noexcept {
  auto font = FontOf(hdc);
  if (!font) return 0;
  const std::u16string& face = font->FaceName();
  const int length = static_cast<int>(std::min<size_t>(face.size(), LF_FACESIZE - 1));
  // Lengths returned here include the NUL: for "Arial" a null name gives 6, and a buffer of 4
  // receives "Ari" and returns 4.
  if (!name) return length + 1;
  // A count of 0 would otherwise put the NUL at name[-1].
  if (count <= 0) return 0;
  const int n = std::min(length, count - 1);
  for (int i = 0; i < n; ++i) name[i] = static_cast<WCHAR>(face[static_cast<size_t>(i)]);
  name[n] = 0;
  return n + 1;
}

DWORD WINAPI GetGlyphIndicesW(HDC hdc, LPCWSTR text, int count, LPWORD indices, DWORD flags) noexcept {
  if (count < 0 || (count > 0 && (!text || !indices))) return GDI_ERROR;
  auto font = FontOf(hdc);
  if (!font) return GDI_ERROR;
  for (int i = 0; i < count; ++i) {
    bool has = false;
    // Each UTF-16 unit is looked up alone, surrogates included, so the output has exactly one
    // index per unit.
    const uint16_t g = font->GlyphIndex(text[i], &has);
    // Without the flag, a missing character keeps whatever index the font returned for it.
    indices[i] = !has && (flags & GGI_MARK_NONEXISTING_GLYPHS) ? 0xFFFF : g;
  }
  return static_cast<DWORD>(count);
}

int WINAPI GetTextCharset(HDC hdc) noexcept {
  auto font = FontOf(hdc);
  // The character set is the realised font's; DEFAULT_CHARSET is also the answer when no font can
  // be had.
  return font ? font->Metrics().tmCharSet : DEFAULT_CHARSET;
}
