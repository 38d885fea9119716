// Device contexts: creation and release, GetDeviceCaps, the drawing attributes, mapping modes and
// world transforms, clipping, and SaveDC/RestoreDC. Drawing itself lives in draw_api.cpp.
#include "dc.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <utility>

#include "handle_table.h"
#include "host/qel_host.h"
#include "qel_gdi_limits.h"

namespace qel::gdi {
namespace {

// Each device context is a Dc object found through the handle table, and the API functions look it
// up, check their arguments and then read or change its state. A new DC copies the screen metrics,
// so it keeps them when the shared ones, guarded by this mutex, change later. Selected objects
// carry a count in the handle table, taken and dropped under the table's lock at registration,
// selection, restore and release. Mapping setters must end with MappingChanged so that the pen
// mapping follows. Clip and meta regions are kept in device space and are cut to the drawable area
// only when the effective clip is built.
std::mutex g_screen_mutex;
// While false, g_screen holds no usable value and CurrentScreenMetrics goes on to the environment.
bool g_screen_set = false;
ScreenMetrics g_screen;

// Physical size from pixels and dpi rounds to the nearest millimetre: 1024 px at 96 dpi is 271 mm.
int32_t MillimetresFor(int32_t pixels, int32_t dpi) {
  // Works in tenths of a millimetre, 254 to the inch, and adds half the divisor to round: (1024 *
  // 254 + 480) / 960 = 271. The dpi must be positive, which ParseScreen checks before calling.
  return static_cast<int32_t>((int64_t{pixels} * 254 + int64_t{dpi} * 5) / (int64_t{dpi} * 10));
}

// The gate for metrics from all three sources: the host, SetScreenMetrics and the environment
// text. Zero sizes are refused along with negative ones.
bool Plausible(const ScreenMetrics& m) {
  return m.width_px > 0 && m.height_px > 0 && m.width_mm > 0 && m.height_mm > 0 && m.dpi > 0 &&
         m.width_px <= kMaxBitmapDimension && m.height_px <= kMaxBitmapDimension && m.dpi <= 10000;
}

// Reads width, height and dpi in the form 1920x1080@96, with nothing allowed after the dpi. The
// output is written only on full success, so a caller can preload it with defaults.
bool ParseScreen(const char* text, ScreenMetrics* out) {
  if (!text) return false;
  char* end = nullptr;
  const long w = std::strtol(text, &end, 10);
  // When strtol finds no digits it leaves end at the start of the text, so an absent number is
  // told apart from a zero.
  if (end == text || *end != 'x') return false;
  const char* p = end + 1;
  const long h = std::strtol(p, &end, 10);
  if (end == p || *end != '@') return false;
  p = end + 1;
  const long dpi = std::strtol(p, &end, 10);
  if (end == p || *end != '\0') return false;
  // Compared while still long, before the casts to int32_t; a number too big for strtol comes back
  // as its limit value and is refused here too.
  if (w <= 0 || h <= 0 || dpi <= 0 || w > kMaxBitmapDimension || h > kMaxBitmapDimension || dpi > 10000)
    return false;
  ScreenMetrics m;
  m.width_px = static_cast<int32_t>(w);
  m.height_px = static_cast<int32_t>(h);
  m.dpi = static_cast<int32_t>(dpi);
  m.width_mm = MillimetresFor(m.width_px, m.dpi);
  m.height_mm = MillimetresFor(m.height_px, m.dpi);
  // Catches what the pixel checks cannot: 1x1@96 passes them, but (254 + 480) / 960 is 0
  // millimetres.
  if (!Plausible(m)) return false;
  *out = m;
  return true;
}

// The DC is not usable by handle yet; RegisterDc must follow. Its metrics field repeats the screen
// sizes in the form the page mapping calls take.
std::shared_ptr<Dc> NewDc(bool memory) {
  auto dc = std::make_shared<Dc>(memory);
  dc->screen = CurrentScreenMetrics();
  dc->metrics = {dc->screen.width_px, dc->screen.height_px, dc->screen.width_mm, dc->screen.height_mm};
  return dc;
}

// Fills a fresh DC's default selections and registers it.
HDC RegisterDc(const std::shared_ptr<Dc>& dc) {
  HandleTable& t = HandleTable::Instance();
  dc->state.pen = GetPen(StockObject(BLACK_PEN));
  dc->state.brush = GetBrush(StockObject(WHITE_BRUSH));
  dc->state.palette = GetPalette(StockObject(DEFAULT_PALETTE));
  dc->state.font = GetFont(StockObject(SYSTEM_FONT));
  // Only a memory DC starts with a bitmap; a screen DC has none, so Surface fails for it.
  if (dc->is_memory) dc->state.bitmap = StockBitmap();
  HGDIOBJ h = t.Insert(dc);
  // No count has been taken at this point, so a failed insertion needs no undoing and the Dc goes
  // away with its last shared_ptr.
  if (!h) return nullptr;
  std::lock_guard lock(t.Lock());
  t.RetainLocked(dc->state.pen.get());
  t.RetainLocked(dc->state.brush.get());
  t.RetainLocked(dc->state.palette.get());
  t.RetainLocked(dc->state.font.get());
  if (dc->state.bitmap) {
    t.RetainLocked(dc->state.bitmap.get());
    // The back pointer names the one DC that holds a bitmap. The stock bitmap is the default of
    // every memory DC at once, so it is left unmarked.
    if (!dc->state.bitmap->stock) dc->state.bitmap->selected_into = dc.get();
  }
  return static_cast<HDC>(h);
}

RECT NormalRect(LONG l, LONG t, LONG r, LONG b) {
  return {std::min(l, r), std::min(t, b), std::max(l, r), std::max(t, b)};
}

// A logical rectangle's device box: both corners through the transform, rounded, then ordered.
RECT DeviceRect(const Dc& dc, LONG l, LONG t, LONG r, LONG b) {
  const Matrix m = dc.WorldToDevice();
  const POINT a = TransformRounded(m, l, t);
  const POINT c = TransformRounded(m, r, b);
  return NormalRect(a.x, a.y, c.x, c.y);
}

// Before any clipping exists, combining operations start from the whole drawable area.
Region& ClipForUpdate(Dc& dc) {
  if (!dc.state.has_clip) {
    // The starting area is stored in the state, so has_clip stays true even if the caller's
    // combining step then fails.
    dc.state.clip = Region::FromRect(dc.DeviceBounds());
    dc.state.has_clip = true;
  }
  return dc.state.clip;
}

bool ValidRop2(int v) { return v >= R2_BLACK && v <= R2_WHITE; }

}  // namespace

// Refused metrics leave the earlier setting in force. Existing DCs keep the copy they took in
// NewDc.
bool SetScreenMetrics(const ScreenMetrics& metrics) noexcept {
  if (!Plausible(metrics)) return false;
  std::lock_guard<std::mutex> lock(g_screen_mutex);
  g_screen = metrics;
  g_screen_set = true;
  return true;
}

// Tries the host's screen for the calling thread first, then the value from SetScreenMetrics, then
// the environment, and last the defaults of ScreenMetrics.
ScreenMetrics CurrentScreenMetrics() noexcept {
  QelScreenMetrics host{};
  if (qelHostThreadScreen(&host) == 1) {
    const ScreenMetrics m{host.width_px, host.height_px, host.width_mm, host.height_mm, host.dpi};
    // Implausible host values are not an error; the search moves on to the next source.
    if (Plausible(m)) return m;
  }
  {
    std::lock_guard<std::mutex> lock(g_screen_mutex);
    if (g_screen_set) return g_screen;
  }
  ScreenMetrics m;
  // The result is ignored on purpose: for an unset or malformed variable ParseScreen leaves m as
  // constructed, and those defaults are returned.
  ParseScreen(std::getenv("QELEMF_SCREEN"), &m);
  return m;
}

void ResetScreenMetrics() noexcept {
  std::lock_guard<std::mutex> lock(g_screen_mutex);
  // Clearing the flag is enough, since g_screen is read only while it is set.
  g_screen_set = false;
}

// The composed transform is kept as float coefficients, as the platform keeps it (probed: with a
// page scale of 3/10, logical 5 maps to 2 and -5 to -2, since 0.3f is a little above 0.3).
Matrix Dc::WorldToDevice() const { return FromXform(ToXform(Multiply(state.world, state.page.ToMatrix()))); }

// Compares just the four scale and rotation terms, so moving an origin leaves pen_mapping alone,
// its dx and dy included. Call it after the page or world transform has been changed.
void Dc::MappingChanged() {
  const Matrix m = WorldToDevice();
  if (m.m11 != pen_mapping.m11 || m.m12 != pen_mapping.m12 || m.m21 != pen_mapping.m21 ||
      m.m22 != pen_mapping.m22)
    pen_mapping = m;
}

// False means there is no bitmap or it has no pixel memory, and the output is then untouched. The
// blend and gradient calls treat that as a destination on which drawing succeeds without effect.
bool Dc::Surface(DibSurface* surface) const {
  if (!state.bitmap || !state.bitmap->bits) return false;
  *surface = state.bitmap->Surface();
  return true;
}

// The selected bitmap sets the limits of a memory DC, so they change with each bitmap selected;
// other DCs use the screen size copied at creation.
RECT Dc::DeviceBounds() const {
  if (is_memory && state.bitmap) return {0, 0, state.bitmap->width, state.bitmap->height};
  return {0, 0, screen.width_px, screen.height_px};
}

// Built afresh on each call as the intersection of up to three regions: drawable area, meta region
// and clip. The stored clip may reach outside the surface, so drawing code should use this result
// and not state.clip.
Region Dc::EffectiveClip() const {
  Region r = Region::FromRect(DeviceBounds());
  if (state.has_meta) r.Combine(r, state.meta, RGN_AND);
  if (state.has_clip) r.Combine(r, state.clip, RGN_AND);
  return r;
}

// Accepts screen and memory DCs alike. The shared_ptr keeps the Dc alive for the length of a call,
// even if its handle is removed meanwhile.
std::shared_ptr<Dc> GetDc(HDC hdc) { return HandleTable::Instance().Get<Dc>(hdc, OBJ_DC, OBJ_MEMDC); }

// Puts the object into the slot for its type and returns the handle it displaced. The object must
// not be null. A null result can mean an unsupported type, but also an empty slot, as with the
// first bitmap on a screen DC.
HGDIOBJ SelectIntoState(Dc& dc, const std::shared_ptr<GdiObject>& obj) {
  HandleTable& t = HandleTable::Instance();
  std::lock_guard lock(t.Lock());
  std::shared_ptr<GdiObject> old;
  switch (obj->type) {
    case OBJ_PEN:
    case OBJ_EXTPEN:
      old = dc.state.pen;
      dc.state.pen = std::static_pointer_cast<Pen>(obj);
      dc.MeasurePenMapping();
      break;
    case OBJ_BRUSH:
      old = dc.state.brush;
      dc.state.brush = std::static_pointer_cast<Brush>(obj);
      break;
    case OBJ_PAL:
      old = dc.state.palette;
      dc.state.palette = std::static_pointer_cast<Palette>(obj);
      break;
    case OBJ_FONT:
      old = dc.state.font;
      dc.state.font = std::static_pointer_cast<Font>(obj);
      break;
    case OBJ_BITMAP: {
      old = dc.state.bitmap;
      // The old mark is cleared before the new one is set, so selecting the same bitmap again
      // still ends with it marked as held by this DC.
      if (dc.state.bitmap && dc.state.bitmap->selected_into == &dc) dc.state.bitmap->selected_into = nullptr;
      dc.state.bitmap = std::static_pointer_cast<Bitmap>(obj);
      if (!obj->stock) dc.state.bitmap->selected_into = &dc;
      break;
    }
    default:
      return nullptr;
  }
  // Read before the count is dropped, because an object's handle can become null once it is
  // deleted.
  HGDIOBJ old_handle = old ? old->handle : nullptr;
  // Retain comes before release: if the object is already selected, releasing first could drop its
  // last count while it is still in use.
  t.RetainLocked(obj.get());
  t.ReleaseLocked(old.get());
  return old_handle;
}

// Gives back the counts taken by RegisterDc, SelectIntoState and RestoreDC. It runs before the
// handle is removed and leaves a state without selections, so the DC must not be drawn with
// afterwards.
void ReleaseSelections(Dc& dc) {
  HandleTable& t = HandleTable::Instance();
  std::lock_guard lock(t.Lock());
  if (dc.state.bitmap && dc.state.bitmap->selected_into == &dc) dc.state.bitmap->selected_into = nullptr;
  t.ReleaseLocked(dc.state.pen.get());
  t.ReleaseLocked(dc.state.brush.get());
  t.ReleaseLocked(dc.state.palette.get());
  t.ReleaseLocked(dc.state.font.get());
  t.ReleaseLocked(dc.state.bitmap.get());
  // The state is reset only after the releases, which still need the pointers it holds.
  dc.state = DcState();
  // Saved levels are dropped without a release, since SaveDC took no counts for them.
  dc.saved.clear();
  dc.MeasurePenMapping();
}

}  // namespace qel::gdi

using namespace qel::gdi;

// ---------------------------------------------------------------------------------------------------
// Creation and release
// ---------------------------------------------------------------------------------------------------

HDC WINAPI GetWindowDC(HWND hwnd) noexcept {
  if (hwnd) return nullptr;  // there are no windows here; only the screen
  auto dc = NewDc(false);
  return RegisterDc(dc);
}

HDC WINAPI GetDC(HWND hwnd) noexcept { return GetWindowDC(hwnd); }

int WINAPI ReleaseDC(HWND hwnd, HDC hdc) noexcept {
  if (hwnd) return 0;
  auto dc = GetDc(hdc);
  // Memory DCs are refused with 0 and stay valid; they are ended with DeleteDC, which takes both
  // kinds.
  if (!dc || dc->is_memory) return 0;
  ReleaseSelections(*dc);
  HandleTable::Instance().Remove(hdc);
  return 1;
}

HDC WINAPI CreateCompatibleDC(HDC hdc) noexcept {
  // The given DC is only checked for validity. The new one takes the current screen metrics, not
  // those of hdc, and null is accepted.
  if (hdc && !GetDc(hdc)) return nullptr;
  auto dc = NewDc(true);
  return RegisterDc(dc);
}

BOOL WINAPI DeleteDC(HDC hdc) noexcept {
  auto dc = GetDc(hdc);
  if (!dc) return FALSE;
  ReleaseSelections(*dc);
  HandleTable::Instance().Remove(hdc);
  return TRUE;
}

int WINAPI GetDeviceCaps(HDC hdc, int index) noexcept {
  auto dc = GetDc(hdc);
  if (!dc) return 0;
  // Sizes and dpi come from the copy made at creation, so one DC gives the same answers for its
  // whole life.
  const ScreenMetrics& s = dc->screen;
  // Values of Wine's display driver (memory DCs report the same), probed.
  switch (index) {
    case DRIVERVERSION: return 0x4000;
    case TECHNOLOGY: return DT_RASDISPLAY;
    case HORZSIZE: return s.width_mm;
    case VERTSIZE: return s.height_mm;
    case HORZRES: return s.width_px;
    case VERTRES: return s.height_px;
    case BITSPIXEL: return 32;
    case PLANES: return 1;
    case NUMBRUSHES: return -1;
    case NUMPENS: return -1;
    case NUMCOLORS: return -1;
    case CURVECAPS: return 511;
    case LINECAPS: return 254;
    case POLYGONALCAPS: return 255;
    case TEXTCAPS: return 31223;
    case CLIPCAPS: return 1;
    case RASTERCAPS: return 48793;
    case ASPECTX: return 36;
    case ASPECTY: return 36;
    case ASPECTXY: return 51;
    case LOGPIXELSX: return s.dpi;
    case LOGPIXELSY: return s.dpi;
    case NUMRESERVED: return 20;
    case COLORRES: return 24;
    case VREFRESH: return 60;
    case DESKTOPVERTRES: return s.height_px;
    case DESKTOPHORZRES: return s.width_px;
    default: return 0;
  }
}

HGDIOBJ WINAPI GetCurrentObject(HDC hdc, UINT type) noexcept {
  auto dc = GetDc(hdc);
  if (!dc) return nullptr;
  // Handles are read under the table's lock because deletion can clear them; SelectIntoState reads
  // the old handle the same way.
  std::lock_guard lock(HandleTable::Instance().Lock());
  switch (type) {
    case OBJ_PEN:
    case OBJ_EXTPEN: return dc->state.pen ? dc->state.pen->handle : nullptr;
    case OBJ_BRUSH: return dc->state.brush ? dc->state.brush->handle : nullptr;
    case OBJ_PAL: return dc->state.palette ? dc->state.palette->handle : nullptr;
    case OBJ_FONT: return dc->state.font ? dc->state.font->handle : nullptr;
    case OBJ_BITMAP: return dc->state.bitmap ? dc->state.bitmap->handle : nullptr;
    default: return nullptr;
  }
}

BOOL WINAPI GdiFlush() noexcept { return TRUE; }

// ---------------------------------------------------------------------------------------------------
// SaveDC / RestoreDC: the result of SaveDC is the new depth; RestoreDC takes an absolute level
// (1 = the first save) or a negative count back from the top, and fails outside the stack.
// ---------------------------------------------------------------------------------------------------

int WINAPI SaveDC(HDC hdc) noexcept {
  auto dc = GetDc(hdc);
  if (!dc) return 0;
  // At the depth limit the call fails with 0 and the stack is unchanged.
  if (dc->saved.size() >= static_cast<size_t>(kMaxSaveDepth)) return 0;
  // The copy shares ownership of the selected objects but takes no table count. An object that
  // only a saved level refers to can therefore be deleted, and RestoreDC has to check for it.
  dc->saved.push_back(dc->state);
  return static_cast<int>(dc->saved.size());
}

BOOL WINAPI RestoreDC(HDC hdc, int level) noexcept {
  auto dc = GetDc(hdc);
  if (!dc) return FALSE;
  const int depth = static_cast<int>(dc->saved.size());
  // With a depth of 3, level -1 gives 3, the newest save, and -3 gives 1; -4 gives 0 and fails
  // below.
  const int target = level < 0 ? depth + level + 1 : level;  // the save level to bring back
  if (level == 0 || target < 1 || target > depth) return FALSE;
  // The level is moved out before the stack is cut. The cut removes it and all levels above it:
  // restoring level 1 of 3 leaves the stack empty.
  DcState restored = std::move(dc->saved[static_cast<size_t>(target - 1)]);
  dc->saved.resize(static_cast<size_t>(target - 1));

  // Objects deleted since the save are gone; their slots fall back to the stock defaults.
  auto stock_pen = GetPen(StockObject(BLACK_PEN));
  auto stock_brush = GetBrush(StockObject(WHITE_BRUSH));
  auto stock_palette = GetPalette(StockObject(DEFAULT_PALETTE));
  auto stock_font = GetFont(StockObject(SYSTEM_FONT));
  auto stock_bitmap = StockBitmap();
  HandleTable& t = HandleTable::Instance();
  std::lock_guard lock(t.Lock());
  // A saved shared_ptr keeps a deleted object's memory, so a non-null pointer proves little; the
  // cleared handle is what shows the deletion.
  auto alive = [](const std::shared_ptr<GdiObject>& o) { return o && o->handle != nullptr; };
  if (!alive(restored.pen)) restored.pen = stock_pen;
  if (!alive(restored.brush)) restored.brush = stock_brush;
  if (!alive(restored.palette)) restored.palette = stock_palette;
  if (!alive(restored.font)) restored.font = stock_font;
  // A bitmap that another DC has selected since the save cannot be taken back, as it has a single
  // holder; this DC gets the stock bitmap instead.
  if (dc->is_memory && (!alive(restored.bitmap) ||
                        (restored.bitmap->selected_into && restored.bitmap->selected_into != dc.get())))
    restored.bitmap = stock_bitmap;

  // The new counts are taken before the old ones are dropped at the end, because the restored
  // state often holds the very objects still selected.
  t.RetainLocked(restored.pen.get());
  t.RetainLocked(restored.brush.get());
  t.RetainLocked(restored.palette.get());
  t.RetainLocked(restored.font.get());
  t.RetainLocked(restored.bitmap.get());
  DcState old = std::move(dc->state);
  // Unmark first, then mark: if old and restored bitmap are the same, the reverse order would
  // leave it selected but unmarked.
  if (old.bitmap && old.bitmap->selected_into == dc.get()) old.bitmap->selected_into = nullptr;
  if (restored.bitmap && !restored.bitmap->stock) restored.bitmap->selected_into = dc.get();
  dc->state = std::move(restored);
  dc->MeasurePenMapping();
  t.ReleaseLocked(old.pen.get());
  t.ReleaseLocked(old.brush.get());
  t.ReleaseLocked(old.palette.get());
  t.ReleaseLocked(old.font.get());
  t.ReleaseLocked(old.bitmap.get());
  return TRUE;
}

// ---------------------------------------------------------------------------------------------------
// Attributes. Out-of-range values fail with 0 and change nothing (probed for each).
// ---------------------------------------------------------------------------------------------------

#define QEL_DC_OR(hdc, fail) \
  auto dc = GetDc(hdc);      \
  if (!dc) return fail

int WINAPI SetBkMode(HDC hdc, int mode) noexcept {
  // The macro declares dc in this scope and returns its second argument for a bad handle, so it
  // can stand only once in a scope and not as the body of an if.
  QEL_DC_OR(hdc, 0);
  if (mode != TRANSPARENT && mode != OPAQUE) return 0;
  // Returns the previous mode. Both valid modes are nonzero, so 0 can only mean failure.
  return std::exchange(dc->state.bk_mode, mode);
}
int WINAPI GetBkMode(HDC hdc) noexcept {
  QEL_DC_OR(hdc, 0);
  return dc->state.bk_mode;
}
COLORREF WINAPI SetBkColor(HDC hdc, COLORREF color) noexcept {
  QEL_DC_OR(hdc, CLR_INVALID);
  return std::exchange(dc->state.bk_color, color);
}
COLORREF WINAPI GetBkColor(HDC hdc) noexcept {
  QEL_DC_OR(hdc, CLR_INVALID);
  return dc->state.bk_color;
}
COLORREF WINAPI SetTextColor(HDC hdc, COLORREF color) noexcept {
  QEL_DC_OR(hdc, CLR_INVALID);
  return std::exchange(dc->state.text_color, color);
}
COLORREF WINAPI GetTextColor(HDC hdc) noexcept {
  QEL_DC_OR(hdc, CLR_INVALID);
  return dc->state.text_color;
}
UINT WINAPI SetTextAlign(HDC hdc, UINT align) noexcept {
  // Zero is a valid alignment (left and top), so failure needs GDI_ERROR. The flags are stored as
  // given.
  QEL_DC_OR(hdc, GDI_ERROR);
  return std::exchange(dc->state.text_align, align);
}
UINT WINAPI GetTextAlign(HDC hdc) noexcept {
  QEL_DC_OR(hdc, GDI_ERROR);
  return dc->state.text_align;
}
int WINAPI SetPolyFillMode(HDC hdc, int mode) noexcept {
  QEL_DC_OR(hdc, 0);
  if (mode != ALTERNATE && mode != WINDING) return 0;
  return std::exchange(dc->state.poly_fill_mode, mode);
}
int WINAPI GetPolyFillMode(HDC hdc) noexcept {
  QEL_DC_OR(hdc, 0);
  return dc->state.poly_fill_mode;
}
int WINAPI SetStretchBltMode(HDC hdc, int mode) noexcept {
  QEL_DC_OR(hdc, 0);
  if (mode < BLACKONWHITE || mode > HALFTONE) return 0;
  return std::exchange(dc->state.stretch_mode, mode);
}
int WINAPI GetStretchBltMode(HDC hdc) noexcept {
  QEL_DC_OR(hdc, 0);
  return dc->state.stretch_mode;
}
int WINAPI SetROP2(HDC hdc, int rop2) noexcept {
  QEL_DC_OR(hdc, 0);
  // The sixteen codes are contiguous from R2_BLACK to R2_WHITE, so a range test is enough.
  if (!ValidRop2(rop2)) return 0;
  return std::exchange(dc->state.rop2, rop2);
}
int WINAPI GetROP2(HDC hdc) noexcept {
  QEL_DC_OR(hdc, 0);
  return dc->state.rop2;
}
BOOL WINAPI SetBrushOrgEx(HDC hdc, int x, int y, LPPOINT old) noexcept {
  QEL_DC_OR(hdc, FALSE);
  // The old origin is copied out before it is overwritten; a null pointer means the caller does
  // not want it.
  if (old) *old = dc->state.brush_origin;
  dc->state.brush_origin = {x, y};
  return TRUE;
}
BOOL WINAPI GetBrushOrgEx(HDC hdc, LPPOINT point) noexcept {
  QEL_DC_OR(hdc, FALSE);
  if (!point) return FALSE;
  *point = dc->state.brush_origin;
  return TRUE;
}
int WINAPI SetArcDirection(HDC hdc, int direction) noexcept {
  QEL_DC_OR(hdc, 0);
  if (direction != AD_COUNTERCLOCKWISE && direction != AD_CLOCKWISE) return 0;
  return std::exchange(dc->state.arc_direction, direction);
}
int WINAPI GetArcDirection(HDC hdc) noexcept {
  QEL_DC_OR(hdc, 0);
  return dc->state.arc_direction;
}
BOOL WINAPI SetMiterLimit(HDC hdc, FLOAT limit, PFLOAT old) noexcept {
  QEL_DC_OR(hdc, FALSE);
  if (old) *old = dc->state.miter_limit;
  dc->state.miter_limit = limit;
  return TRUE;
}
BOOL WINAPI GetMiterLimit(HDC hdc, PFLOAT limit) noexcept {
  QEL_DC_OR(hdc, FALSE);
  if (!limit) return FALSE;
  *limit = dc->state.miter_limit;
  return TRUE;
}
BOOL WINAPI GetCurrentPositionEx(HDC hdc, LPPOINT point) noexcept {
  QEL_DC_OR(hdc, FALSE);
  if (!point) return FALSE;
  *point = dc->state.current_position;
  return TRUE;
}
COLORREF WINAPI SetDCBrushColor(HDC hdc, COLORREF color) noexcept {
  QEL_DC_OR(hdc, CLR_INVALID);
  return std::exchange(dc->state.dc_brush_color, color);
}
COLORREF WINAPI GetDCBrushColor(HDC hdc) noexcept {
  QEL_DC_OR(hdc, CLR_INVALID);
  return dc->state.dc_brush_color;
}
COLORREF WINAPI SetDCPenColor(HDC hdc, COLORREF color) noexcept {
  QEL_DC_OR(hdc, CLR_INVALID);
  return std::exchange(dc->state.dc_pen_color, color);
}
COLORREF WINAPI GetDCPenColor(HDC hdc) noexcept {
  QEL_DC_OR(hdc, CLR_INVALID);
  return dc->state.dc_pen_color;
}
DWORD WINAPI SetMapperFlags(HDC hdc, DWORD flags) noexcept {
  QEL_DC_OR(hdc, GDI_ERROR);
  return std::exchange(dc->state.mapper_flags, flags);
}
DWORD WINAPI SetLayout(HDC hdc, DWORD layout) noexcept {
  QEL_DC_OR(hdc, GDI_ERROR);
  return std::exchange(dc->state.layout, layout);
}
int WINAPI SetICMMode(HDC hdc, int mode) noexcept {
  QEL_DC_OR(hdc, 0);
  if (mode < 1 || mode > 4) return 0;
  // A query returns the mode in force and changes nothing. Setting, unlike in the neighbouring
  // setters, returns the new mode and not the previous one.
  if (mode == 3) return dc->state.icm_mode;  // ICM_QUERY
  dc->state.icm_mode = mode;
  return mode;
}
int WINAPI SetTextCharacterExtra(HDC hdc, int extra) noexcept {
  // Zero and negative extras are legitimate values, so failure is reported as the lowest int.
  QEL_DC_OR(hdc, static_cast<int>(0x80000000u));
  return std::exchange(dc->state.text_char_extra, extra);
}
BOOL WINAPI SetTextJustification(HDC hdc, int extra, int count) noexcept {
  QEL_DC_OR(hdc, FALSE);
  dc->state.text_break_extra = extra;
  dc->state.text_break_count = count;
  return TRUE;
}

// ---------------------------------------------------------------------------------------------------
// Mapping modes and transforms
// ---------------------------------------------------------------------------------------------------

int WINAPI SetMapMode(HDC hdc, int mode) noexcept {
  QEL_DC_OR(hdc, 0);
  // Taken before the page changes, since it is the return value on success; a refused mode returns
  // 0 and skips MappingChanged.
  const int old = dc->state.page.map_mode;
  if (!dc->state.page.SetMapMode(mode, dc->metrics)) return 0;
  dc->MappingChanged();
  return old;
}
int WINAPI GetMapMode(HDC hdc) noexcept {
  QEL_DC_OR(hdc, 0);
  return dc->state.page.map_mode;
}
BOOL WINAPI SetWindowExtEx(HDC hdc, int x, int y, LPSIZE old) noexcept {
  QEL_DC_OR(hdc, FALSE);
  // The present extent is reported even when the new one is then refused, so old being filled does
  // not show success.
  if (old) *old = dc->state.page.window_ext;
  if (!dc->state.page.SetWindowExt(x, y, dc->metrics)) return FALSE;
  dc->MappingChanged();
  return TRUE;
}
BOOL WINAPI SetViewportExtEx(HDC hdc, int x, int y, LPSIZE old) noexcept {
  QEL_DC_OR(hdc, FALSE);
  if (old) *old = dc->state.page.viewport_ext;
  if (!dc->state.page.SetViewportExt(x, y, dc->metrics)) return FALSE;
  dc->MappingChanged();
  return TRUE;
}
BOOL WINAPI SetWindowOrgEx(HDC hdc, int x, int y, LPPOINT old) noexcept {
  QEL_DC_OR(hdc, FALSE);
  if (old) *old = dc->state.page.window_org;
  dc->state.page.window_org = {x, y};
  // The page learns of the new origin first, and only then does MappingChanged compose the
  // transform from it.
  dc->state.page.OriginChanged(dc->metrics);
  dc->MappingChanged();
  return TRUE;
}
BOOL WINAPI SetViewportOrgEx(HDC hdc, int x, int y, LPPOINT old) noexcept {
  QEL_DC_OR(hdc, FALSE);
  if (old) *old = dc->state.page.viewport_org;
  dc->state.page.viewport_org = {x, y};
  dc->state.page.OriginChanged(dc->metrics);
  dc->MappingChanged();
  return TRUE;
}
BOOL WINAPI OffsetWindowOrgEx(HDC hdc, int x, int y, LPPOINT old) noexcept {
  QEL_DC_OR(hdc, FALSE);
  if (old) *old = dc->state.page.window_org;
  POINT& o = dc->state.page.window_org;
  // Adding as unsigned makes overflow wrap instead of being undefined: 2147483647 plus 1 gives
  // -2147483648. Since o refers to the stored origin, old had to be filled before this line.
  o = {static_cast<LONG>(static_cast<uint32_t>(o.x) + static_cast<uint32_t>(x)),
       static_cast<LONG>(static_cast<uint32_t>(o.y) + static_cast<uint32_t>(y))};
  dc->state.page.OriginChanged(dc->metrics);
  dc->MappingChanged();
  return TRUE;
}
BOOL WINAPI OffsetViewportOrgEx(HDC hdc, int x, int y, LPPOINT old) noexcept {
  QEL_DC_OR(hdc, FALSE);
  if (old) *old = dc->state.page.viewport_org;
  POINT& o = dc->state.page.viewport_org;
  o = {static_cast<LONG>(static_cast<uint32_t>(o.x) + static_cast<uint32_t>(x)),
       static_cast<LONG>(static_cast<uint32_t>(o.y) + static_cast<uint32_t>(y))};
  dc->state.page.OriginChanged(dc->metrics);
  dc->MappingChanged();
  return TRUE;
}
BOOL WINAPI GetWindowExtEx(HDC hdc, LPSIZE size) noexcept {
  QEL_DC_OR(hdc, FALSE);
  if (!size) return FALSE;
  *size = dc->state.page.window_ext;
  return TRUE;
}
BOOL WINAPI GetWindowOrgEx(HDC hdc, LPPOINT point) noexcept {
  QEL_DC_OR(hdc, FALSE);
  if (!point) return FALSE;
  *point = dc->state.page.window_org;
  return TRUE;
}
BOOL WINAPI GetViewportExtEx(HDC hdc, LPSIZE size) noexcept {
  QEL_DC_OR(hdc, FALSE);
  if (!size) return FALSE;
  *size = dc->state.page.viewport_ext;
  return TRUE;
}
BOOL WINAPI GetViewportOrgEx(HDC hdc, LPPOINT point) noexcept {
  QEL_DC_OR(hdc, FALSE);
  if (!point) return FALSE;
  *point = dc->state.page.viewport_org;
  return TRUE;
}
BOOL WINAPI ScaleWindowExtEx(HDC hdc, int xnum, int xdenom, int ynum, int ydenom, LPSIZE old) noexcept {
  QEL_DC_OR(hdc, FALSE);
  if (old) *old = dc->state.page.window_ext;
  // The page does the scaling with the DC's metrics and can refuse it; old then still holds the
  // unchanged extent.
  if (!dc->state.page.ScaleWindowExt(xnum, xdenom, ynum, ydenom, dc->metrics)) return FALSE;
  dc->MappingChanged();
  return TRUE;
}
BOOL WINAPI ScaleViewportExtEx(HDC hdc, int xnum, int xdenom, int ynum, int ydenom,
                               LPSIZE old) noexcept {
  QEL_DC_OR(hdc, FALSE);
  if (old) *old = dc->state.page.viewport_ext;
  if (!dc->state.page.ScaleViewportExt(xnum, xdenom, ynum, ydenom, dc->metrics)) return FALSE;
  dc->MappingChanged();
  return TRUE;
}
int WINAPI SetGraphicsMode(HDC hdc, int mode) noexcept {
  QEL_DC_OR(hdc, 0);
  if (mode != GM_COMPATIBLE && mode != GM_ADVANCED) return 0;
  // Going back to GM_COMPATIBLE keeps the world transform in force (probed: it still applies).
  return std::exchange(dc->state.graphics_mode, mode);
}
int WINAPI GetGraphicsMode(HDC hdc) noexcept {
  QEL_DC_OR(hdc, 0);
  return dc->state.graphics_mode;
}

namespace {
// A usable world transform must be invertible and finite. Terms 2, 4, 1, 2 give 2 * 2 - 4 * 1 = 0
// and are refused. An infinite or NaN term makes the determinant non-finite, but dx and dy do not
// enter it and need their own tests.
bool AcceptableWorld(const Matrix& m) {
  const double det = m.m11 * m.m22 - m.m12 * m.m21;
  return det != 0 && std::isfinite(det) && std::isfinite(m.dx) && std::isfinite(m.dy);
}
// The world transform is stored as the XFORM it would read back as.
Matrix AsStored(const Matrix& m) { return FromXform(ToXform(m)); }
}  // namespace

BOOL WINAPI SetWorldTransform(HDC hdc, const XFORM* xform) noexcept {
  QEL_DC_OR(hdc, FALSE);
  // Only the advanced graphics mode accepts a world transform; in compatible mode the call fails
  // and the stored one stays.
  if (!xform || dc->state.graphics_mode != GM_ADVANCED) return FALSE;
  const Matrix m = FromXform(*xform);
  if (!AcceptableWorld(m)) return FALSE;  // a singular transform is refused
  dc->state.world = m;
  dc->MappingChanged();
  return TRUE;
}
BOOL WINAPI ModifyWorldTransform(HDC hdc, const XFORM* xform, DWORD mode) noexcept {
  QEL_DC_OR(hdc, FALSE);
  Matrix m;
  switch (mode) {
    case MWT_IDENTITY:
      // Allowed in GM_COMPATIBLE too (probed): it is how a player gets back to compatible mode.
      dc->state.world = Matrix();
      dc->MappingChanged();
      return TRUE;
    case MWT_LEFTMULTIPLY:
      if (!xform || dc->state.graphics_mode != GM_ADVANCED) return FALSE;
      // The first factor is applied first. With a world that moves x by 10 and a new transform
      // that doubles, x 3 becomes 3 * 2 + 10 = 16 here, but (3 + 10) * 2 = 26 with a right
      // multiply.
      m = AsStored(Multiply(FromXform(*xform), dc->state.world));
      break;
    case MWT_RIGHTMULTIPLY:
      if (!xform || dc->state.graphics_mode != GM_ADVANCED) return FALSE;
      m = AsStored(Multiply(dc->state.world, FromXform(*xform)));
      break;
    case 4:  // MWT_SET, as the metafile record carries it
      if (!xform || dc->state.graphics_mode != GM_ADVANCED) return FALSE;
      m = FromXform(*xform);
      break;
    default:
      return FALSE;
  }
  // The product is tested, not just the input: two tiny scales, each valid, can multiply to 0 once
  // stored as floats. A refusal leaves the world transform as it was.
  if (!AcceptableWorld(m)) return FALSE;
  dc->state.world = m;
  dc->MappingChanged();
  return TRUE;
}
BOOL WINAPI GetWorldTransform(HDC hdc, LPXFORM xform) noexcept {
  QEL_DC_OR(hdc, FALSE);
  if (!xform) return FALSE;
  *xform = ToXform(dc->state.world);
  return TRUE;
}
BOOL WINAPI CombineTransform(LPXFORM result, const XFORM* first, const XFORM* second) noexcept {
  if (!result || !first || !second) return FALSE;
  *result = ToXform(Multiply(FromXform(*first), FromXform(*second)));
  return TRUE;
}
BOOL WINAPI LPtoDP(HDC hdc, LPPOINT points, int count) noexcept {
  QEL_DC_OR(hdc, FALSE);
  // A count of 0 succeeds even with a null array.
  if (count < 0 || (count > 0 && !points)) return FALSE;
  const Matrix m = dc->WorldToDevice();
  for (int i = 0; i < count; ++i) points[i] = TransformRounded(m, points[i].x, points[i].y);
  return TRUE;
}
BOOL WINAPI DPtoLP(HDC hdc, LPPOINT points, int count) noexcept {
  QEL_DC_OR(hdc, FALSE);
  if (count < 0 || (count > 0 && !points)) return FALSE;
  Matrix inverse;
  // Fails for a transform without an inverse before any point is changed. Rounding makes the trip
  // lossy: at half scale, logical 5 becomes pixel 2 or 3 and comes back as 4 or 6.
  if (!Invert(dc->WorldToDevice(), &inverse)) return FALSE;
  for (int i = 0; i < count; ++i) points[i] = TransformRounded(inverse, points[i].x, points[i].y);
  return TRUE;
}

// ---------------------------------------------------------------------------------------------------
// Clipping. The clip region lives in device space and is not limited to the surface; results report
// the stored region's complexity (probed: excluding a rectangle outside the bitmap still gives
// COMPLEXREGION). Before any clip exists, exclusion starts from the drawable area, intersection from
// the rectangle itself.
// ---------------------------------------------------------------------------------------------------

int WINAPI IntersectClipRect(HDC hdc, int left, int top, int right, int bottom) noexcept {
  QEL_DC_OR(hdc, ERROR);
  const RECT r = DeviceRect(*dc, left, top, right, bottom);
  if (!dc->state.has_clip) {
    // The rectangle is stored whole, even where it lies outside the surface; EffectiveClip cuts it
    // when drawing.
    dc->state.clip = Region::FromRect(r);
    dc->state.has_clip = true;
  } else if (!dc->state.clip.IntersectRect(r)) {
    return ERROR;
  }
  return dc->state.clip.Complexity();
}

int WINAPI ExcludeClipRect(HDC hdc, int left, int top, int right, int bottom) noexcept {
  QEL_DC_OR(hdc, ERROR);
  const RECT r = DeviceRect(*dc, left, top, right, bottom);
  // Starting from the drawable area gives the subtraction something to cut from when no clip was
  // set.
  Region& clip = ClipForUpdate(*dc);
  if (!clip.SubtractRect(r)) return ERROR;
  return clip.Complexity();
}

int WINAPI ExtSelectClipRgn(HDC hdc, HRGN region, int mode) noexcept {
  QEL_DC_OR(hdc, ERROR);
  // A null region with RGN_COPY removes the clip, so only the meta region and the surface bounds
  // still limit drawing. Other modes need a real region.
  if (!region) {
    if (mode != RGN_COPY) return ERROR;
    dc->state.has_clip = false;
    dc->state.clip = Region();
    return SIMPLEREGION;
  }
  auto rgn = GetRegion(region);
  if (!rgn) return ERROR;
  if (mode == RGN_COPY) {
    // Region coordinates are taken as device units; unlike the rectangle calls, no transform is
    // applied.
    dc->state.clip = rgn->region;
    dc->state.has_clip = true;
    return dc->state.clip.Complexity();
  }
  if (mode < RGN_AND || mode > RGN_DIFF) return ERROR;
  // Intersecting with no clip keeps the region itself, as IntersectClipRect does. The remaining
  // modes start from the drawable area through ClipForUpdate.
  if (mode == RGN_AND && !dc->state.has_clip) {
    dc->state.clip = rgn->region;
    dc->state.has_clip = true;
    return dc->state.clip.Complexity();
  }
  Region& clip = ClipForUpdate(*dc);
  if (!clip.Combine(clip, rgn->region, mode)) return ERROR;
  return clip.Complexity();
}

int WINAPI SelectClipRgn(HDC hdc, HRGN region) noexcept { return ExtSelectClipRgn(hdc, region, RGN_COPY); }

int WINAPI OffsetClipRgn(HDC hdc, int x, int y) noexcept {
  QEL_DC_OR(hdc, ERROR);
  if (!dc->state.has_clip) return SIMPLEREGION;
  // Only the page scale is applied, because an offset is a distance: origins do not count, and the
  // world transform is left out. With a page scale of 2, an offset of (3, 4) moves the clip by (6,
  // 8) pixels.
  const Matrix m = dc->state.page.ToMatrix();
  dc->state.clip.Offset(RoundToDevice(x * m.m11), RoundToDevice(y * m.m22));
  return dc->state.clip.Complexity();
}

// The clip joins the meta region (their intersection) and the DC is left without a clip: later clip
// calls, offsets and region copies act on a fresh clip inside the meta region.
int WINAPI SetMetaRgn(HDC hdc) noexcept {
  QEL_DC_OR(hdc, ERROR);
  DcState& s = dc->state;
  if (s.has_clip) {
    if (s.has_meta) {
      // Repeated calls can only narrow the meta region. On failure the function returns before the
      // clip is dropped.
      if (!s.meta.Combine(s.meta, s.clip, RGN_AND)) return ERROR;
    } else {
      s.meta = s.clip;
      s.has_meta = true;
    }
    s.has_clip = false;
    s.clip = Region();
  }
  if (!s.has_meta) return SIMPLEREGION;
  return s.meta.Complexity();
}

int WINAPI GetMetaRgn(HDC hdc, HRGN region) noexcept {
  QEL_DC_OR(hdc, 0);
  auto rgn = GetRegion(region);
  // No meta region and a bad region handle both give 0, and the caller's region is not touched.
  if (!rgn || !dc->state.has_meta) return 0;
  rgn->region = dc->state.meta;
  return 1;
}

int WINAPI GetClipBox(HDC hdc, LPRECT rect) noexcept {
  QEL_DC_OR(hdc, ERROR);
  if (!rect) return ERROR;
  const Region visible = dc->EffectiveClip();
  // An empty result is answered before the transform is inverted, so it needs no invertible
  // mapping.
  if (visible.IsEmpty()) {
    *rect = {0, 0, 0, 0};
    return NULLREGION;
  }
  const RECT& b = visible.Bounds();
  Matrix inverse;
  if (!Invert(dc->WorldToDevice(), &inverse)) return ERROR;
  // All four corners are needed once the transform rotates. Turned by 45 degrees, a box of 100 by
  // 100 has its first and last corners at x 0, while the other two reach about -71 and 71.
  const POINT corners[4] = {TransformRounded(inverse, b.left, b.top),
                            TransformRounded(inverse, b.right, b.top),
                            TransformRounded(inverse, b.left, b.bottom),
                            TransformRounded(inverse, b.right, b.bottom)};
  RECT out{corners[0].x, corners[0].y, corners[0].x, corners[0].y};
  for (const POINT& p : corners) {
    out.left = std::min(out.left, p.x);
    out.top = std::min(out.top, p.y);
    out.right = std::max(out.right, p.x);
    out.bottom = std::max(out.bottom, p.y);
  }
  *rect = out;
  return visible.Complexity();
}

int WINAPI GetClipRgn(HDC hdc, HRGN region) noexcept {
  QEL_DC_OR(hdc, -1);
  auto rgn = GetRegion(region);
  if (!rgn) return -1;
  // Zero means that no clip is set and -1 is an error. The region returned is the stored clip
  // alone, without the meta region or the surface bounds.
  if (!dc->state.has_clip) return 0;
  rgn->region = dc->state.clip;
  return 1;
}

BOOL WINAPI PtVisible(HDC hdc, int x, int y) noexcept {
  // A bad handle gives -1, which is neither TRUE nor FALSE, so a caller that needs to notice it
  // must compare exactly.
  QEL_DC_OR(hdc, -1);
  const POINT p = dc->ToDevice(x, y);
  // Tests against the effective clip, so a point outside the surface is not visible even when no
  // clip is set.
  return dc->EffectiveClip().Contains(p.x, p.y) ? TRUE : FALSE;
}
