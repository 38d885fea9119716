// The device context object: its drawing state, the save stack, the selected objects and the surface
// they draw on. Owns the rules of selection and SaveDC/RestoreDC; converting coordinates and combining
// regions is the geometry room's, painting pixels the scan room's.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "gdi_object.h"
#include "mapping.h"
#include "qel_gdi_host.h"
#include "region.h"
#include "transform.h"

namespace qel::gdi {

// A path under construction or ready for use, in device pixels as each call added it. A figure that
// is closed ends with CloseFigure (or comes from a closed shape); the next point starts a new one.
struct PathFigure {
  std::vector<POINT> points;
  bool closed = false;
};
struct DcPath {
  bool open = false;    // between BeginPath and EndPath: drawing calls add here and draw nothing
  bool ready = false;   // after EndPath: FillPath, StrokePath, SelectClipPath ... may use it
  std::vector<PathFigure> figures;
  size_t point_count = 0;
};

// Everything SaveDC copies. Selected objects are held by shared ownership so a saved state never
// dangles; only the current state's selections count towards an object's select_count (the platform
// frees a deleted object that is merely referenced by a saved state, and RestoreDC then falls back to
// the stock default).
struct DcState {
  std::shared_ptr<Pen> pen;
  std::shared_ptr<Brush> brush;
  std::shared_ptr<Palette> palette;
  std::shared_ptr<Font> font;
  std::shared_ptr<Bitmap> bitmap;         // memory DCs only

  int rop2 = R2_COPYPEN;
  int bk_mode = OPAQUE;
  COLORREF bk_color = RGB(255, 255, 255);
  COLORREF text_color = RGB(0, 0, 0);
  UINT text_align = TA_LEFT | TA_TOP | TA_NOUPDATECP;
  int poly_fill_mode = ALTERNATE;
  int stretch_mode = BLACKONWHITE;
  int graphics_mode = GM_COMPATIBLE;
  int arc_direction = AD_COUNTERCLOCKWISE;
  FLOAT miter_limit = 10.0f;
  PageMapping page;
  Matrix world;                            // as set, in float precision (XFORM)
  POINT current_position{0, 0};            // logical
  POINT brush_origin{0, 0};                // device
  COLORREF dc_brush_color = RGB(255, 255, 255);
  COLORREF dc_pen_color = RGB(0, 0, 0);
  DWORD layout = 0;
  DWORD mapper_flags = 0;
  int text_char_extra = 0;
  int text_break_extra = 0, text_break_count = 0;
  int icm_mode = 1;                        // ICM_OFF

  bool has_clip = false;
  Region clip;                             // device space, not limited to the surface
  // SetMetaRgn: the clip it found, which every later clip is intersected with; device space.
  bool has_meta = false;
  Region meta;
  DcPath path;
};

class Dc : public GdiObject {
 public:
  explicit Dc(bool memory) : GdiObject(memory ? OBJ_MEMDC : OBJ_DC), is_memory(memory) {}

  const bool is_memory;
  DeviceMetrics metrics;
  ScreenMetrics screen;                    // what GetDeviceCaps reports
  DcState state;
  std::vector<DcState> saved;              // SaveDC stack, oldest first; depth = saved.size()

  // Logical -> device: the world transform, then the page transform.
  Matrix WorldToDevice() const;
  POINT ToDevice(LONG x, LONG y) const { return TransformRounded(WorldToDevice(), x, y); }

  // The logical-to-device transform a pen's width is measured with. The platform sizes a pen when it
  // is selected (RestoreDC counts) and again whenever the mapping's scale, shear or rotation changes,
  // but not when only an origin moves (probed: a width-2 pen at x scale 1.25 is 3 px wide selected
  // with window origin 0 and stays 3 after SetWindowOrgEx(1), which alone would make it 2; the same
  // holds for a translation-only world transform). The origins matter because the width is the
  // distance of two rounded device points.
  Matrix pen_mapping;
  void MeasurePenMapping() { pen_mapping = WorldToDevice(); }
  // After any change to the mapping: measure again unless only the offsets moved.
  void MappingChanged();

  // The selected bitmap's pixels; false for a DC without one (the screen).
  bool Surface(DibSurface* surface) const;
  // The drawable area in device pixels: the selected bitmap, or the screen.
  RECT DeviceBounds() const;
  // Clip region in force for drawing: the DC clip limited to DeviceBounds.
  Region EffectiveClip() const;
};

// A live DC behind a handle, or null.
std::shared_ptr<Dc> GetDc(HDC hdc);

// Stock objects (made on first use; never deleted).
HGDIOBJ StockObject(int index);
std::shared_ptr<Bitmap> StockBitmap();   // the 1x1 monochrome bitmap of a new memory DC

// Frees every registered object, stock ones included (module unload). Handles die; the layer stays
// usable only for calls that make new objects.
void ReleaseGdiState();

// Makes obj the current selection of its kind in state, keeping select counts right; returns the
// displaced object's handle. Bitmaps must have passed the one-DC check first.
HGDIOBJ SelectIntoState(Dc& dc, const std::shared_ptr<GdiObject>& obj);

// Path recording (path_api.cpp). Each returns false once the path would pass kMaxPathPoints.
inline bool PathRecording(const Dc& dc) { return dc.state.path.open; }
bool PathMoveTo(Dc& dc, POINT device);
bool PathLineTo(Dc& dc, POINT device);            // from the current figure's end, or the current position
bool PathAddFigure(Dc& dc, const POINT* device, size_t count, bool closed);
// A cubic Bezier from the current figure's end through three device points, flattened.
bool PathBezierTo(Dc& dc, POINT c1, POINT c2, POINT end);

// Releases every current selection of the DC (DeleteDC, ReleaseDC).
void ReleaseSelections(Dc& dc);

}  // namespace qel::gdi
