// Pens, brushes, palettes and fonts: creation, selection, GetObject, DeleteObject and GetObjectType.
// Bitmaps are made in bitmap_api.cpp; this file only selects and describes them.
#include <algorithm>
#include <cstring>
#include <mutex>

#include "dc.h"
#include "dib_info.h"
#include "handle_table.h"
#include "qel_gdi_limits.h"

using namespace qel::gdi;

namespace {

// Validates a caller's arguments, fills a new object that owns copies of what it was given, and
// turns it into a handle. Each creator here ends in this helper, which gives the table shared
// ownership and yields null when no slot is left, so the object then dies with its last reference.
// Later calls go the other way: they resolve the handle to a shared pointer, check the type, and
// keep the object alive while they work on it. Fields must be complete before registration,
// because other threads can look the handle up from then on.
template <class H, class T>
H Register(std::shared_ptr<T> object) {
  return static_cast<H>(HandleTable::Instance().Insert(std::move(object)));
}

// Copies a structure out the way GetObject does: the full size is needed, except a null buffer asks
// for the size.
int CopyOut(const void* data, int full_size, int size, void* buffer) {
  if (!buffer) return full_size;
  // Too small a buffer gets nothing rather than a cut-off structure. A larger one is fine, and its
  // bytes past full_size stay untouched.
  if (size < full_size) return 0;
  std::memcpy(buffer, data, static_cast<size_t>(full_size));
  return full_size;
}

}  // namespace

HPEN WINAPI CreatePen(int style, int width, COLORREF color) noexcept {
  auto pen = std::make_shared<Pen>();
  // Styles outside PS_SOLID..PS_INSIDEFRAME become PS_SOLID (probed: style 99 reads back as 0).
  DWORD s = static_cast<DWORD>(style);
  // The unsigned compare also catches negative styles, since -1 becomes 0xFFFFFFFF. PS_USERSTYLE
  // and PS_ALTERNATE lie above PS_INSIDEFRAME, so they turn solid here; ExtCreatePen is the way to
  // get them.
  if (s > PS_INSIDEFRAME) s = PS_SOLID;
  pen->style = s;
  // A negative width is stored as 0, the thinnest pen, instead of wrapping to a huge unsigned
  // value: -3 gives 0.
  pen->width = width < 0 ? 0 : static_cast<DWORD>(width);
  pen->color = color;
  return Register<HPEN>(pen);
}

// Takes the width from lopnWidth.x alone; the y member is ignored, and GetObject reports it as 0.
HPEN WINAPI CreatePenIndirect(const LOGPEN* lp) noexcept {
  if (!lp) return nullptr;
  return CreatePen(static_cast<int>(lp->lopnStyle), lp->lopnWidth.x, lp->lopnColor);
}

// Checks everything before it allocates, so a refused call leaves no object behind. The checks run
// from the style word as a whole, through the rules for each pen type and the dash array, to the
// end cap and join values.
HPEN WINAPI ExtCreatePen(DWORD style, DWORD width, const LOGBRUSH* brush, DWORD style_count,
                         const DWORD* style_entries) noexcept {
  if (!brush) return nullptr;
  const DWORD dash = style & PS_STYLE_MASK;
  const DWORD type = style & PS_TYPE_MASK;
  if (dash > PS_ALTERNATE || (type != PS_COSMETIC && type != PS_GEOMETRIC)) return nullptr;
  // Bits outside the four known fields fail the call, for example 0x00100000, which lies just
  // above the type field.
  if (style & ~(PS_STYLE_MASK | PS_ENDCAP_MASK | PS_JOIN_MASK | PS_TYPE_MASK)) return nullptr;
  if (type == PS_COSMETIC) {
    // A cosmetic pen is one solid-brush pixel wide; PS_NULL takes any brush and PS_INSIDEFRAME none
    // (probed: PS_NULL with BS_NULL is made, PS_INSIDEFRAME fails).
    if (width != 1 || (style & (PS_ENDCAP_MASK | PS_JOIN_MASK)) || dash == PS_INSIDEFRAME) return nullptr;
    if (brush->lbStyle != BS_SOLID && dash != PS_NULL) return nullptr;
  } else if (dash == PS_ALTERNATE) {
    return nullptr;
  }
  if (dash == PS_USERSTYLE) {
    // A user style needs both a count in 1..kMaxPenStyleEntries and an array. The other dash
    // styles must pass neither: even a non-null pointer with a count of 0 is refused below.
    if (style_count == 0 || style_count > kMaxPenStyleEntries || !style_entries) return nullptr;
  } else if (style_count != 0 || style_entries) {
    return nullptr;
  }
  // The masks leave room for undefined values, so each field is compared with its highest defined
  // one: end cap 0x200 (flat) passes and 0x300 fails.
  if ((style & PS_ENDCAP_MASK) > PS_ENDCAP_FLAT || (style & PS_JOIN_MASK) > PS_JOIN_MITER)
    return nullptr;
  // OBJ_EXTPEN becomes part of the handle value and makes GetObject choose the EXTLOGPEN form.
  // GetPen accepts both pen types.
  auto pen = std::make_shared<Pen>(OBJ_EXTPEN);
  pen->extended = true;
  pen->style = style;
  pen->width = width;
  pen->color = brush->lbColor;
  pen->brush_style = brush->lbStyle;
  pen->brush_hatch = brush->lbHatch;
  // The entries are copied, so the caller's array need not outlive the call. For other dash styles
  // the vector stays empty and GetObject reports zero entries.
  if (dash == PS_USERSTYLE) pen->user_style.assign(style_entries, style_entries + style_count);
  return Register<HPEN>(pen);
}

HBRUSH WINAPI CreateSolidBrush(COLORREF color) noexcept {
  auto b = std::make_shared<Brush>();
  b->style = BS_SOLID;
  b->color = color;
  return Register<HBRUSH>(b);
}

HBRUSH WINAPI CreateHatchBrush(int hatch, COLORREF color) noexcept {
  // Hatch indices beyond HS_DIAGCROSS are accepted (probed) and keep their value.
  if (hatch < 0) return nullptr;
  auto b = std::make_shared<Brush>();
  b->style = BS_HATCHED;
  b->color = color;
  b->hatch = static_cast<ULONG_PTR>(hatch);
  return Register<HBRUSH>(b);
}

// Builds a second bitmap with the same size, depth, row order, colours and masks, then copies the
// pixels. The copy is owned by the brush alone and never gets a handle.
HBRUSH WINAPI CreatePatternBrush(HBITMAP bitmap) noexcept {
  auto src = GetBitmap(bitmap);
  if (!src) return nullptr;
  auto copy = AllocateBitmap(src->width, src->height, src->bit_count);
  if (!copy) return nullptr;
  // Rows are copied in memory order, so the direction must come along; otherwise a bottom-up
  // source would give an upside-down pattern.
  copy->top_down = src->top_down;
  copy->colors = src->colors;
  copy->red_mask = src->red_mask, copy->green_mask = src->green_mask, copy->blue_mask = src->blue_mask;
  // Copies whole rows with their padding: a 24-bit row of 10 pixels is 30 bytes stored as 32, so 4
  // rows take 128. It relies on AllocateBitmap giving the same stride for the same width and
  // depth.
  std::memcpy(copy->bits, src->bits, src->stride * static_cast<size_t>(src->height));
  auto b = std::make_shared<Brush>();
  b->style = BS_PATTERN;
  b->hatch = reinterpret_cast<ULONG_PTR>(bitmap);  // GetObject reports the source bitmap's handle
  b->pattern = copy;
  return Register<HBRUSH>(b);
}

HBRUSH WINAPI CreateDIBPatternBrushPt(const void* packed_dib, UINT usage) noexcept {
  if (!packed_dib) return nullptr;
  DibInfo info;
  const auto* bmi = static_cast<const BITMAPINFO*>(packed_dib);
  // DIB_PAL_COLORS patterns are resolved against the default palette here; the DC's own palette
  // applies at drawing time in the platform, which the pal_indices keep for later.
  auto stock_pal = GetPalette(StockObject(DEFAULT_PALETTE));
  if (ParseDibInfo(bmi, usage, stock_pal.get(), false, &info) != DibFail::kNone) return nullptr;
  auto copy = AllocateBitmap(info.width, info.height, info.bit_count);
  if (!copy) return nullptr;
  copy->top_down = info.top_down;
  copy->colors = info.colors;
  copy->red_mask = info.red_mask, copy->green_mask = info.green_mask, copy->blue_mask = info.blue_mask;
  // In a packed DIB the pixels directly follow the header and colour table. A 40-byte header with
  // sixteen 4-byte colours puts them at byte 104.
  const uint8_t* bits = static_cast<const uint8_t*>(packed_dib) + info.header_size + info.table_bytes;
  std::memcpy(copy->bits, bits, info.image_bytes);
  auto b = std::make_shared<Brush>();
  b->style = BS_DIBPATTERN;
  // GetObject returns this field as lbColor, which for DIB patterns carries the usage value and
  // not a colour.
  b->color = usage;
  b->dib_usage = usage;
  b->pattern = copy;
  if (usage == DIB_PAL_COLORS) {
    // With DIB_PAL_COLORS the table after the header holds WORD palette indices instead of
    // RGBQUADs. They are copied because the caller may free the packed DIB after the call.
    const auto* idx = reinterpret_cast<const WORD*>(static_cast<const uint8_t*>(packed_dib) + info.header_size);
    b->pal_indices.assign(idx, idx + info.table_entries);
  }
  return Register<HBRUSH>(b);
}

// Reads lbHatch according to lbStyle: a hatch number, a bitmap handle or a pointer to a packed
// DIB. Each case ends in the same checks and copies as the direct creation call.
HBRUSH WINAPI CreateBrushIndirect(const LOGBRUSH* lb) noexcept {
  if (!lb) return nullptr;
  switch (lb->lbStyle) {
    case BS_SOLID: return CreateSolidBrush(lb->lbColor);
    // A null brush still is a real object with its own handle; lbColor and lbHatch are ignored and
    // read back as 0.
    case BS_NULL: {
      auto b = std::make_shared<Brush>();
      b->style = BS_NULL;
      return Register<HBRUSH>(b);
    }
    case BS_HATCHED: return CreateHatchBrush(static_cast<int>(lb->lbHatch), lb->lbColor);
    case BS_PATTERN:
    case BS_PATTERN8X8: return CreatePatternBrush(reinterpret_cast<HBITMAP>(lb->lbHatch));
    case BS_DIBPATTERNPT:
    case BS_DIBPATTERN8X8:
      // Only the low word of lbColor is the usage, so 0x00120001 means DIB_PAL_COLORS (1).
      return CreateDIBPatternBrushPt(reinterpret_cast<const void*>(lb->lbHatch), lb->lbColor & 0xFFFF);
    default: return nullptr;  // BS_DIBPATTERN takes a global memory handle, which does not exist here
  }
}

HFONT WINAPI CreateFontIndirectW(const LOGFONTW* lf) noexcept {
  if (!lf) return nullptr;
  auto f = std::make_shared<Font>();
  f->logfont = *lf;
  // Ends the name whatever the caller passed, so code reading it as a string stops inside the
  // array. A name that fills all LF_FACESIZE units loses its last one.
  f->logfont.lfFaceName[LF_FACESIZE - 1] = 0;
  return Register<HFONT>(f);
}

HFONT WINAPI CreateFontIndirectA(const LOGFONTA* lf) noexcept {
  if (!lf) return nullptr;
  LOGFONTW w{};
  // Both structures have the same layout up to lfFaceName, so the numeric fields can be copied as
  // one block.
  std::memcpy(&w, lf, offsetof(LOGFONTA, lfFaceName));
  // Widens each byte to the code unit of equal value, without a code page. The unsigned cast
  // matters: byte 0xE9 becomes 0x00E9, where a signed char would give 0xFFE9.
  for (int i = 0; i < LF_FACESIZE; ++i) w.lfFaceName[i] = static_cast<unsigned char>(lf->lfFaceName[i]);
  return CreateFontIndirectW(&w);
}

// ---------------------------------------------------------------------------------------------------
// Palettes
// ---------------------------------------------------------------------------------------------------

HPALETTE WINAPI CreatePalette(const LOGPALETTE* lp) noexcept {
  if (!lp || lp->palNumEntries == 0 || lp->palNumEntries > kMaxPaletteEntries) return nullptr;
  auto p = std::make_shared<Palette>();
  // palPalEntry is declared with one element but palNumEntries of them follow, and the caller must
  // supply them all.
  p->entries.assign(lp->palPalEntry, lp->palPalEntry + lp->palNumEntries);
  return Register<HPALETTE>(p);
}

HPALETTE WINAPI SelectPalette(HDC hdc, HPALETTE palette, BOOL) noexcept {
  auto dc = GetDc(hdc);
  auto pal = GetPalette(palette);
  if (!dc || !pal) return nullptr;
  return static_cast<HPALETTE>(SelectIntoState(*dc, pal));
}

// True-colour devices map nothing (probed: 0 on the screen and on memory DCs).
UINT WINAPI RealizePalette(HDC hdc) noexcept {
  return GetDc(hdc) ? 0 : GDI_ERROR;
}

UINT WINAPI SetPaletteEntries(HPALETTE palette, UINT start, UINT count,
                              const PALETTEENTRY* entries) noexcept {
  auto pal = GetPalette(palette);
  if (!pal || pal->stock || !entries) return 0;
  const size_t n = pal->entries.size();
  if (start >= n) return 0;
  // The range is cut at the palette's end: with 16 entries, start 10 and count 20, 6 are written.
  // The check above must come first, or n - start would wrap around.
  const UINT todo = static_cast<UINT>(std::min<size_t>(count, n - start));
  std::copy(entries, entries + todo, pal->entries.begin() + start);
  return todo;
}

UINT WINAPI GetPaletteEntries(HPALETTE palette, UINT start, UINT count,
                              LPPALETTEENTRY entries) noexcept {
  auto pal = GetPalette(palette);
  if (!pal) return 0;
  const size_t n = pal->entries.size();
  // A null buffer asks for the total number of entries, so this comes before the start check and
  // ignores start and count.
  if (!entries) return static_cast<UINT>(n);
  if (start >= n) return 0;
  const UINT todo = static_cast<UINT>(std::min<size_t>(count, n - start));
  std::copy(pal->entries.begin() + start, pal->entries.begin() + start + todo, entries);
  return todo;
}

BOOL WINAPI ResizePalette(HPALETTE palette, UINT count) noexcept {
  auto pal = GetPalette(palette);
  if (!pal || pal->stock || count == 0 || count > kMaxPaletteEntries) return FALSE;
  // Growing keeps the old entries and appends black ones; shrinking drops the tail.
  pal->entries.resize(count, PALETTEENTRY{0, 0, 0, 0});
  return TRUE;
}

UINT WINAPI GetNearestPaletteIndex(HPALETTE palette, COLORREF color) noexcept {
  auto pal = GetPalette(palette);
  if (!pal || pal->entries.empty()) return CLR_INVALID;
  UINT best = 0;
  // Larger than any possible distance (3 * 255 * 255 = 195075), so the first entry is always taken
  // as a start.
  int best_d = 0x7FFFFFFF;
  for (size_t i = 0; i < pal->entries.size(); ++i) {
    const PALETTEENTRY& e = pal->entries[i];
    const int dr = e.peRed - GetRValue(color), dg = e.peGreen - GetGValue(color),
              db = e.peBlue - GetBValue(color);
    const int d = dr * dr + dg * dg + db * db;
    // The strict compare keeps the lowest index on a tie. For grey 200 against black and white the
    // distances are 120000 and 9075, so white wins.
    if (d < best_d) {
      best_d = d;
      best = static_cast<UINT>(i);
    }
  }
  return best;
}

COLORREF WINAPI GetNearestColor(HDC hdc, COLORREF color) noexcept {
  auto dc = GetDc(hdc);
  if (!dc) return CLR_INVALID;
  // A top byte of 0x01 marks a PALETTEINDEX value whose low word is an index: 0x01000005 asks for
  // entry 5. An index past the end uses entry 0.
  if ((color >> 24) == 0x01 && dc->state.palette && !dc->state.palette->entries.empty()) {
    const auto& e = dc->state.palette->entries;
    const PALETTEENTRY& p = e[(color & 0xFFFF) < e.size() ? (color & 0xFFFF) : 0];
    return RGB(p.peRed, p.peGreen, p.peBlue);
  }
  return color & 0x00FFFFFF;
}

UINT WINAPI GetSystemPaletteEntries(HDC hdc, UINT, UINT, LPPALETTEENTRY) noexcept {
  return GetDc(hdc) ? 0 : 0;  // no system palette on a true-colour display
}

// ---------------------------------------------------------------------------------------------------
// Selection, deletion and description
// ---------------------------------------------------------------------------------------------------

HGDIOBJ WINAPI SelectObject(HDC hdc, HGDIOBJ object) noexcept {
  auto dc = GetDc(hdc);
  if (!dc) return nullptr;
  auto obj = HandleTable::Instance().Lookup(object);
  if (!obj) return nullptr;
  switch (obj->type) {
    case OBJ_PEN:
    case OBJ_EXTPEN:
    case OBJ_BRUSH:
    case OBJ_FONT:
      return SelectIntoState(*dc, obj);
    case OBJ_REGION: {
      const int r = SelectClipRgn(hdc, static_cast<HRGN>(object));
      // For a region the result is the clip's complexity code, not an old object: a simple region
      // gives 2 cast to a handle, which must not be selected back.
      return reinterpret_cast<HGDIOBJ>(static_cast<intptr_t>(r == ERROR ? 0 : r));
    }
    case OBJ_BITMAP: {
      if (!dc->is_memory) return nullptr;
      auto bmp = std::static_pointer_cast<Bitmap>(obj);
      {
        // A bitmap lives in one DC at a time (probed: the second SelectObject fails).
        std::lock_guard lock(HandleTable::Instance().Lock());
        // Selecting the bitmap again into the DC that already holds it is allowed. TableLock is
        // not recursive, so nothing in this block may call a table method that locks.
        if (bmp->selected_into && bmp->selected_into != dc.get()) return nullptr;
      }
      HGDIOBJ old = SelectIntoState(*dc, obj);
      // A new surface brings no clip with it; GDI keeps the clip region, which stays device-space.
      return old;
    }
    default:
      return nullptr;  // palettes go through SelectPalette
  }
}

BOOL WINAPI DeleteObject(HGDIOBJ object) noexcept {
  auto obj = HandleTable::Instance().Lookup(object);
  if (!obj) return FALSE;
  // These types live in the same table, so without this test Delete could drop the handle of a DC.
  if (obj->type == OBJ_DC || obj->type == OBJ_MEMDC) return FALSE;
  // The platform reports success and leaves the metafile usable; only DeleteEnhMetaFile frees it.
  if (obj->type == OBJ_ENHMETAFILE) return TRUE;
  // TRUE does not mean the object is gone: stock objects stay, and one still selected keeps its
  // handle until its last release.
  return HandleTable::Instance().Delete(object) ? TRUE : FALSE;
}

DWORD WINAPI GetObjectType(HGDIOBJ object) noexcept {
  auto obj = HandleTable::Instance().Lookup(object);
  return obj ? obj->type : 0;
}

namespace {

// Describes an object by its stored type, which is fixed at creation and so makes the downcasts
// valid. A null buffer returns the needed size, but a negative size fails even then. The wide flag
// matters only for fonts.
int GetObjectImpl(HANDLE object, int size, LPVOID buffer, bool wide) {
  auto obj = HandleTable::Instance().Lookup(object);
  if (!obj || size < 0) return 0;
  switch (obj->type) {
    case OBJ_PEN: {
      const auto& p = static_cast<const Pen&>(*obj);
      LOGPEN lp{p.style, {static_cast<LONG>(p.width), 0}, p.color};
      return CopyOut(&lp, sizeof lp, size, buffer);
    }
    case OBJ_EXTPEN: {
      const auto& p = static_cast<const Pen&>(*obj);
      // Measured from the offset of elpStyleEntry, since sizeof would count the one element
      // already declared there. Two dash entries add 8 bytes to the fixed part, and a pen without
      // any needs only that part.
      const size_t full = offsetof(EXTLOGPEN, elpStyleEntry) + p.user_style.size() * sizeof(DWORD);
      if (!buffer) return static_cast<int>(full);
      if (static_cast<size_t>(size) < full) return 0;
      EXTLOGPEN e{};
      e.elpPenStyle = p.style;
      e.elpWidth = p.width;
      e.elpBrushStyle = p.brush_style;
      e.elpColor = p.color;
      e.elpHatch = p.brush_hatch;
      e.elpNumEntries = static_cast<DWORD>(p.user_style.size());
      std::memcpy(buffer, &e, offsetof(EXTLOGPEN, elpStyleEntry));
      if (!p.user_style.empty())
        std::memcpy(static_cast<uint8_t*>(buffer) + offsetof(EXTLOGPEN, elpStyleEntry), p.user_style.data(),
                    p.user_style.size() * sizeof(DWORD));
      return static_cast<int>(full);
    }
    case OBJ_BRUSH: {
      const auto& b = static_cast<const Brush&>(*obj);
      LOGBRUSH lb{b.style, b.color, b.hatch};
      return CopyOut(&lb, sizeof lb, size, buffer);
    }
    case OBJ_PAL: {
      const auto& p = static_cast<const Palette&>(*obj);
      // A palette reports only its entry count, as a 2-byte WORD; the colours are read through
      // GetPaletteEntries.
      const WORD n = static_cast<WORD>(p.entries.size());
      return CopyOut(&n, sizeof n, size, buffer);
    }
    case OBJ_FONT: {
      const auto& f = static_cast<const Font&>(*obj);
      // Fonts copy as much as fits.
      if (wide) {
        if (!buffer) return sizeof(LOGFONTW);
        // A size of 28 copies just the numeric fields, which end where lfFaceName begins. The
        // return value is the number of bytes written.
        const int n = std::min<int>(size, sizeof(LOGFONTW));
        std::memcpy(buffer, &f.logfont, static_cast<size_t>(n));
        return n;
      }
      LOGFONTA a{};
      std::memcpy(&a, &f.logfont, offsetof(LOGFONTA, lfFaceName));
      for (int i = 0; i < LF_FACESIZE; ++i)
        a.lfFaceName[i] = static_cast<CHAR>(f.logfont.lfFaceName[i] < 0x100 ? f.logfont.lfFaceName[i] : '?');
      if (!buffer) return sizeof(LOGFONTA);
      const int n = std::min<int>(size, sizeof(LOGFONTA));
      std::memcpy(buffer, &a, static_cast<size_t>(n));
      return n;
    }
    case OBJ_BITMAP: {
      const auto& b = static_cast<const Bitmap&>(*obj);
      BITMAP bm{};
      bm.bmType = 0;
      bm.bmWidth = b.width;
      bm.bmHeight = b.height;
      bm.bmPlanes = 1;
      bm.bmBitsPixel = b.bit_count;
      if (b.is_dib) {
        bm.bmWidthBytes = static_cast<LONG>(b.stride);
        bm.bmBits = b.bits;
      } else {
        // Reports WORD-aligned rows although storage is DWORD-aligned: 10 mono pixels give 2 here
        // against a stored stride of 4. bmBits stays null for these bitmaps.
        bm.bmWidthBytes = static_cast<LONG>(DeviceBitmapWidthBytes(b.width, b.bit_count));
      }
      // A size query answers BITMAP for DIB sections too; a caller who wants the longer form must
      // pass a buffer of DIBSECTION size.
      if (!buffer) return sizeof(BITMAP);
      // A DIB section answers with a DIBSECTION when the buffer can take one, else a BITMAP.
      if (b.is_dib && size >= static_cast<int>(sizeof(DIBSECTION))) {
        DIBSECTION ds{};
        ds.dsBm = bm;
        ds.dsBmih = b.header;
        // For other compression values the three masks stay zero from the initialiser, even if the
        // bitmap holds masks.
        if (b.compression == BI_BITFIELDS) {
          ds.dsBitfields[0] = b.red_mask;
          ds.dsBitfields[1] = b.green_mask;
          ds.dsBitfields[2] = b.blue_mask;
        }
        std::memcpy(buffer, &ds, sizeof ds);
        return sizeof(DIBSECTION);
      }
      return CopyOut(&bm, sizeof bm, size, buffer);
    }
    default:
      return 0;  // regions, DCs and metafiles have no GetObject form
  }
}

}  // namespace

int WINAPI GetObjectA(HANDLE object, int size, LPVOID buffer) noexcept {
  return GetObjectImpl(object, size, buffer, false);
}

int WINAPI GetObjectW(HANDLE object, int size, LPVOID buffer) noexcept {
  return GetObjectImpl(object, size, buffer, true);
}
