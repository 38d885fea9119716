// Mapping modes, world transforms and clipping, each drawn twice: by direct GDI calls on the canvas
// DC ("map_", "xform_", "clip_") and as an EMF played into it ("emf_map_", ...); plus playback-only
// cases (frames, header sizes, blits and brushes inside metafiles). A tiny drawing program feeds both
// backends so the two renderings start from the same intent.
#include <string>
#include <vector>

#include "tests/conformance/scenario.h"

namespace qel::conformance {

namespace {

// RGB leaves the top byte zero, so these colours fit the signed int32_t operands of an Op and cast
// back to COLORREF unchanged.
constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr COLORREF kRed = RGB(220, 20, 60);
constexpr COLORREF kBlue = RGB(30, 60, 200);
constexpr COLORREF kGreen = RGB(20, 160, 40);
constexpr COLORREF kOrange = RGB(250, 150, 10);

// Steps of the drawing program. A new kind needs a case in both RunDirect and RunEmf: neither
// switch has a default, so a kind handled on one side alone silently does nothing on the other and
// the two pictures stop being comparable.
enum class OpKind : uint8_t {
  kPen, kNullPen, kBrush, kHatch, kNullBrush, kRect, kEllipse, kPolygon, kPolyline, kMoveTo,
  kLineTo, kMapMode, kWindowOrg, kWindowExt, kViewportOrg, kViewportExt, kSetXform, kModifyXform,
  kIntersect, kExclude, kSave, kRestore, kBkMode, kBkColor, kRop2, kPolyFillMode,
  kBeginPath, kEndPath, kCloseFigure, kFillPath, kStrokePath, kStrokeAndFillPath, kSelectClipPath,
  kPolyBezier, kPolyBezierTo, kArc, kChord, kPie, kArcDirection, kClipRegion, kResetClip,
};

// One recorded step as plain data. The kind decides which fields are read; the others keep their
// defaults and are ignored by both backends.
struct Op {
  OpKind kind;
  // Operands in the order of the GDI call where there is one: kPen is style, width, colour; kHatch
  // is hatch, colour; arcs use all eight as box, start point, end point.
  int32_t a[8] = {0, 0, 0, 0, 0, 0, 0, 0};
  // Read by kSetXform and kModifyXform only. The default is the identity.
  XFORM xf{1, 0, 0, 1, 0, 0};
  // Vertices for polygons, polylines and Beziers; for kClipRegion, pairs of opposite rectangle
  // corners.
  std::vector<POINT> pts;
};

// Ordered list of steps, built by chained calls and then replayed by RunDirect or RunEmf. Building
// draws nothing and needs no DC, and a Program copies by value, which lets a scenario's callback
// own the one it replays.
class Program {
 public:
  // Operands not given become zero, so kinds without arguments, such as kSave or kEndPath, are
  // written with the kind alone.
  Program& Do(OpKind k, int32_t a0 = 0, int32_t a1 = 0, int32_t a2 = 0, int32_t a3 = 0) {
    Op op{k};
    op.a[0] = a0;
    op.a[1] = a1;
    op.a[2] = a2;
    op.a[3] = a3;
    ops_.push_back(std::move(op));
    return *this;
  }
  // Packs box, start and end into the eight operands in the order Arc, Chord and Pie take them; k
  // chooses which of the three is drawn.
  Program& Arc(OpKind k, RECT box, POINT start, POINT end) {
    Op op{k};
    const int32_t v[8] = {box.left, box.top, box.right, box.bottom, start.x, start.y, end.x, end.y};
    std::copy(v, v + 8, op.a);
    ops_.push_back(std::move(op));
    return *this;
  }
  // Region of device-space rectangles (pts hold left-top, right-bottom pairs), combined with mode.
  Program& Region(int32_t mode, std::vector<POINT> corners) {
    // The mode travels in a[0] and the corners in pts. Neither goes through the mapping mode or
    // world transform in force when the step is replayed.
    Op op{OpKind::kClipRegion};
    op.a[0] = mode;
    op.pts = std::move(corners);
    ops_.push_back(std::move(op));
    return *this;
  }
  Program& Points(OpKind k, std::vector<POINT> pts) {
    Op op{k};
    op.pts = std::move(pts);
    ops_.push_back(std::move(op));
    return *this;
  }
  // The mode is an MWT_ value and matters to kModifyXform only; kSetXform replaces the transform
  // and ignores it.
  Program& Xform(OpKind k, XFORM xf, int32_t mode = 0) {
    Op op{k};
    op.xf = xf;
    op.a[0] = mode;
    ops_.push_back(std::move(op));
    return *this;
  }
  const std::vector<Op>& ops() const { return ops_; }

 private:
  std::vector<Op> ops_;
};

// Logical point at (fx, fy) percent of box; integer arithmetic so both targets agree.
POINT At(const RECT& box, int fx, int fy) {
  // Multiplying before dividing keeps the fraction: 47 percent across a box 40 wide is 40 * 47 /
  // 100 = 18, while 47 / 100 on its own would be 0. The division truncates, so neighbouring
  // percentages can give the same point in a small box such as 7 x 3.
  return POINT{box.left + (box.right - box.left) * fx / 100, box.top + (box.bottom - box.top) * fy / 100};
}

// The standard drawing: filled shapes with pens, a null-pen fill, lines across the box.
void Shapes(Program& p, const RECT& box) {
  // Positions are percentages of the box, so one drawing serves each mapping. In a 40 x 30 box
  // this rectangle runs from (2, 1) to (18, 12).
  const POINT a = At(box, 5, 5), b = At(box, 47, 40);
  // The drawing selects its own pens and brushes, so a caller's choice of those has no effect on
  // it. Clip, mapping, raster operation, fill mode and background state do carry in, which is how
  // the cases vary the picture. It ends with the dotted red pen and the black hatch brush still
  // selected.
  p.Do(OpKind::kPen, PS_SOLID, 1, static_cast<int32_t>(kBlue)).Do(OpKind::kBrush, static_cast<int32_t>(kRed));
  p.Do(OpKind::kRect, a.x, a.y, b.x, b.y);
  const POINT c = At(box, 50, 10), d = At(box, 95, 55);
  p.Do(OpKind::kBrush, static_cast<int32_t>(kGreen)).Do(OpKind::kEllipse, c.x, c.y, d.x, d.y);
  p.Do(OpKind::kBrush, static_cast<int32_t>(kOrange));
  p.Points(OpKind::kPolygon, {At(box, 10, 95), At(box, 40, 50), At(box, 70, 95)});
  const POINT e = At(box, 72, 62), f = At(box, 97, 80);
  // With a null pen no outline covers the border of the fill, so the fill's own right and bottom
  // limits become visible. The hatch is painted with the background mode and colour in force.
  p.Do(OpKind::kNullPen).Do(OpKind::kHatch, HS_DIAGCROSS, static_cast<int32_t>(kBlack));
  p.Do(OpKind::kRect, e.x, e.y, f.x, f.y);
  p.Do(OpKind::kPen, PS_SOLID, 1, static_cast<int32_t>(kBlack));
  // Corner to corner, from bottom left to top right. In a 40 x 30 box that is (0, 30) to (40, 0):
  // both ends lie just off a canvas of the same size, so the line has to be clipped without
  // shifting its pixels.
  const POINT g = At(box, 0, 100), h = At(box, 100, 0);
  p.Do(OpKind::kMoveTo, g.x, g.y).Do(OpKind::kLineTo, h.x, h.y);
  p.Points(OpKind::kPolyline, {At(box, 55, 60), At(box, 95, 95), At(box, 60, 97)});
  // Width 1 is needed here, because CreatePen turns a dotted style into a solid pen at larger
  // widths. In OPAQUE mode the gaps between dots take the background colour, so this line also
  // depends on the background state.
  p.Do(OpKind::kPen, PS_DOT, 1, static_cast<int32_t>(kRed));
  const POINT i = At(box, 3, 85), j = At(box, 97, 85);
  p.Do(OpKind::kMoveTo, i.x, i.y).Do(OpKind::kLineTo, j.x, j.y);
}

// Direct backend: objects it creates are deselected and deleted before it returns.
void RunDirect(const Program& p, HDC dc, Log& log) {
  // Remembered so that the last pen and brush made here can be deselected at the end; an object
  // still selected into a DC must not be deleted.
  HGDIOBJ orig_pen = GetCurrentObject(dc, OBJ_PEN);
  HGDIOBJ orig_brush = GetCurrentObject(dc, OBJ_BRUSH);
  HGDIOBJ pen = nullptr;
  HGDIOBJ brush = nullptr;
  // Selects the successor before deleting the predecessor, since GDI objects must be out of the DC
  // when they are deleted. Stock objects pass through here too, which is harmless because
  // DeleteObject leaves them alone.
  auto use_pen = [&](HGDIOBJ next) {
    SelectObject(dc, next);
    if (pen) DeleteObject(pen);
    pen = next;
  };
  // Same order as use_pen, for brushes.
  auto use_brush = [&](HGDIOBJ next) {
    SelectObject(dc, next);
    if (brush) DeleteObject(brush);
    brush = next;
  };
  // World transforms are refused unless the DC is in GM_ADVANCED, so the first transform step
  // switches the mode. A program without transforms stays in the DC's own mode, where Rectangle
  // and Ellipse may treat their right and bottom edges differently.
  bool advanced = false;
  for (const Op& op : p.ops()) {
    const int32_t* a = op.a;
    switch (op.kind) {
      case OpKind::kPen: use_pen(CreatePen(a[0], a[1], static_cast<COLORREF>(a[2]))); break;
      case OpKind::kNullPen: use_pen(GetStockObject(NULL_PEN)); break;
      case OpKind::kBrush: use_brush(CreateSolidBrush(static_cast<COLORREF>(a[0]))); break;
      case OpKind::kHatch: use_brush(CreateHatchBrush(a[0], static_cast<COLORREF>(a[1]))); break;
      case OpKind::kNullBrush: use_brush(GetStockObject(NULL_BRUSH)); break;
      case OpKind::kRect: log.Add("Rectangle", Rectangle(dc, a[0], a[1], a[2], a[3])); break;
      case OpKind::kEllipse: log.Add("Ellipse", Ellipse(dc, a[0], a[1], a[2], a[3])); break;
      case OpKind::kPolygon:
        log.Add("Polygon", Polygon(dc, op.pts.data(), static_cast<int>(op.pts.size())));
        break;
      case OpKind::kPolyline:
        log.Add("Polyline", Polyline(dc, op.pts.data(), static_cast<int>(op.pts.size())));
        break;
      case OpKind::kMoveTo: MoveToEx(dc, a[0], a[1], nullptr); break;
      case OpKind::kLineTo: log.Add("LineTo", LineTo(dc, a[0], a[1])); break;
      // SetMapMode returns the mode it replaces, so the log shows the state before this step as
      // well as whether the call worked.
      case OpKind::kMapMode: log.Add("SetMapMode", SetMapMode(dc, a[0])); break;
      case OpKind::kWindowOrg: SetWindowOrgEx(dc, a[0], a[1], nullptr); break;
      case OpKind::kWindowExt: log.Add("SetWindowExtEx", SetWindowExtEx(dc, a[0], a[1], nullptr)); break;
      case OpKind::kViewportOrg: SetViewportOrgEx(dc, a[0], a[1], nullptr); break;
      case OpKind::kViewportExt:
        log.Add("SetViewportExtEx", SetViewportExtEx(dc, a[0], a[1], nullptr));
        break;
      case OpKind::kSetXform:
        if (!advanced) advanced = SetGraphicsMode(dc, GM_ADVANCED) != 0;
        log.Add("SetWorldTransform", SetWorldTransform(dc, &op.xf));
        break;
      case OpKind::kModifyXform:
        if (!advanced) advanced = SetGraphicsMode(dc, GM_ADVANCED) != 0;
        log.Add("ModifyWorldTransform", ModifyWorldTransform(dc, &op.xf, static_cast<DWORD>(a[0])));
        break;
      case OpKind::kIntersect:
        // The clip calls return the kind of region that results (empty, simple or complex), so a
        // difference in the clip can show in the log even where no pixel reveals it. The
        // coordinates are logical.
        log.Add("IntersectClipRect", IntersectClipRect(dc, a[0], a[1], a[2], a[3]));
        break;
      case OpKind::kExclude:
        log.Add("ExcludeClipRect", ExcludeClipRect(dc, a[0], a[1], a[2], a[3]));
        break;
      // The programs here save before they create any pen or brush. That order matters: a pen
      // selected at the time of the save and replaced later would be deleted by use_pen while the
      // saved state still referred to it.
      case OpKind::kSave: log.Add("SaveDC", SaveDC(dc)); break;
      // A negative operand counts back from the latest save: -1 undoes one level, -2 undoes two at
      // once. Clip, mapping and selected objects all come back, while the pen and brush variables
      // here keep naming the objects still to be deleted.
      case OpKind::kRestore: log.Add("RestoreDC", RestoreDC(dc, a[0])); break;
      case OpKind::kBkMode: SetBkMode(dc, a[0]); break;
      case OpKind::kBkColor: SetBkColor(dc, static_cast<COLORREF>(a[0])); break;
      case OpKind::kRop2: SetROP2(dc, a[0]); break;
      case OpKind::kPolyFillMode: SetPolyFillMode(dc, a[0]); break;
      case OpKind::kBeginPath: log.Add("BeginPath", BeginPath(dc)); break;
      case OpKind::kEndPath: log.Add("EndPath", EndPath(dc)); break;
      case OpKind::kCloseFigure: log.Add("CloseFigure", CloseFigure(dc)); break;
      case OpKind::kFillPath: log.Add("FillPath", FillPath(dc)); break;
      case OpKind::kStrokePath: log.Add("StrokePath", StrokePath(dc)); break;
      case OpKind::kStrokeAndFillPath: log.Add("StrokeAndFillPath", StrokeAndFillPath(dc)); break;
      // Uses up the DC's finished path, so kBeginPath and kEndPath must come first. The operand is
      // an RGN_ combine mode.
      case OpKind::kSelectClipPath: log.Add("SelectClipPath", SelectClipPath(dc, a[0])); break;
      case OpKind::kPolyBezier:
        log.Add("PolyBezier", PolyBezier(dc, op.pts.data(), static_cast<DWORD>(op.pts.size())));
        break;
      case OpKind::kPolyBezierTo:
        log.Add("PolyBezierTo", PolyBezierTo(dc, op.pts.data(), static_cast<DWORD>(op.pts.size())));
        break;
      case OpKind::kArc: log.Add("Arc", ::Arc(dc, a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7])); break;
      case OpKind::kChord: log.Add("Chord", Chord(dc, a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7])); break;
      case OpKind::kPie: log.Add("Pie", Pie(dc, a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7])); break;
      case OpKind::kArcDirection: log.Add("SetArcDirection", SetArcDirection(dc, a[0])); break;
      case OpKind::kClipRegion: {
        // Starts from an empty region and adds each rectangle, so overlapping rectangles count
        // once. With no corners at all the region stays empty.
        HRGN rgn = CreateRectRgn(0, 0, 0, 0);
        // Testing i + 1 against the size drops an unpaired last corner and cannot wrap when the
        // list is empty.
        for (size_t i = 0; i + 1 < op.pts.size(); i += 2) {
          HRGN part = CreateRectRgn(op.pts[i].x, op.pts[i].y, op.pts[i + 1].x, op.pts[i + 1].y);
          CombineRgn(rgn, rgn, part, RGN_OR);
          DeleteObject(part);
        }
        // The DC takes a copy of the region, so the handle is still owned here and is deleted
        // right after.
        log.Add("ExtSelectClipRgn", ExtSelectClipRgn(dc, rgn, a[0]));
        DeleteObject(rgn);
        break;
      }
      // A null region removes the clip altogether, unlike an empty region, which would hide
      // everything.
      case OpKind::kResetClip: log.Add("SelectClipRgn", SelectClipRgn(dc, nullptr)); break;
    }
  }
  // Puts the original objects back first; only then are the last pen and brush free to be deleted.
  SelectObject(dc, orig_pen);
  SelectObject(dc, orig_brush);
  if (pen) DeleteObject(pen);
  if (brush) DeleteObject(brush);
}

// POINT and POINTL hold the same two values but are distinct types, so a vector of one cannot be
// passed as a vector of the other and the points are copied across.
std::vector<POINTL> ToPointl(const std::vector<POINT>& pts) {
  std::vector<POINTL> v;
  for (const POINT& q : pts) v.push_back(POINTL{q.x, q.y});
  return v;
}

// EMF backend: handle slots count up, each replaced object is deleted after its successor is in.
void RunEmf(const Program& p, test::EmfWriter& w) {
  // Slot 0 of an EMF handle table belongs to the metafile itself, so numbering starts at 1 and 0
  // can mean "none" in pen and brush. Slots are not reused: one run of Shapes takes 1 to 7 (blue
  // pen, red, green and orange brushes, hatch, black pen, dotted pen).
  uint32_t next = 1;
  uint32_t pen = 0;
  uint32_t brush = 0;
  // Writes the select record for the new slot before the delete record for the old one, so during
  // playback the deleted object is no longer selected.
  auto use_pen = [&](uint32_t ih) {
    w.Select(ih);
    if (pen) w.Delete(pen);
    pen = ih;
  };
  auto use_brush = [&](uint32_t ih) {
    w.Select(ih);
    if (brush) w.Delete(brush);
    brush = ih;
  };
  for (const Op& op : p.ops()) {
    const int32_t* a = op.a;
    switch (op.kind) {
      case OpKind::kPen:
        // The create record has to precede the select record that names the slot. The slot number
        // is used for both and only then advanced.
        w.CreatePen(next, static_cast<uint32_t>(a[0]), a[1], static_cast<COLORREF>(a[2]));
        use_pen(next++);
        break;
      case OpKind::kNullPen:
        // A stock pen occupies no slot, so it is selected by its stock number and pen goes back to
        // 0. Leaving the old number in pen would write a second delete for that slot later.
        w.SelectStock(NULL_PEN);
        if (pen) w.Delete(pen);
        pen = 0;
        break;
      case OpKind::kBrush:
        w.CreateBrush(next, BS_SOLID, static_cast<COLORREF>(a[0]), 0);
        use_brush(next++);
        break;
      case OpKind::kHatch:
        // The operands swap places here: the step stores hatch then colour, as CreateHatchBrush
        // takes them, while the writer wants colour then hatch.
        w.CreateBrush(next, BS_HATCHED, static_cast<COLORREF>(a[1]), static_cast<uint32_t>(a[0]));
        use_brush(next++);
        break;
      case OpKind::kNullBrush:
        w.SelectStock(NULL_BRUSH);
        if (brush) w.Delete(brush);
        brush = 0;
        break;
      case OpKind::kRect: w.Rectangle(a[0], a[1], a[2], a[3]); break;
      case OpKind::kEllipse: w.Ellipse(a[0], a[1], a[2], a[3]); break;
      case OpKind::kPolygon: w.Polygon(ToPointl(op.pts)); break;
      case OpKind::kPolyline: w.Polyline(ToPointl(op.pts)); break;
      case OpKind::kMoveTo: w.MoveTo(a[0], a[1]); break;
      case OpKind::kLineTo: w.LineTo(a[0], a[1]); break;
      case OpKind::kMapMode: w.SetMapMode(static_cast<uint32_t>(a[0])); break;
      case OpKind::kWindowOrg: w.SetWindowOrg(a[0], a[1]); break;
      case OpKind::kWindowExt: w.SetWindowExt(a[0], a[1]); break;
      case OpKind::kViewportOrg: w.SetViewportOrg(a[0], a[1]); break;
      case OpKind::kViewportExt: w.SetViewportExt(a[0], a[1]); break;
      case OpKind::kSetXform: w.SetWorldTransform(op.xf); break;
      case OpKind::kModifyXform: w.ModifyWorldTransform(op.xf, static_cast<uint32_t>(a[0])); break;
      case OpKind::kIntersect: w.IntersectClipRect(a[0], a[1], a[2], a[3]); break;
      case OpKind::kExclude: w.ExcludeClipRect(a[0], a[1], a[2], a[3]); break;
      case OpKind::kSave: w.SaveDC(); break;
      case OpKind::kRestore: w.RestoreDC(a[0]); break;
      case OpKind::kBkMode: w.SetBkMode(static_cast<uint32_t>(a[0])); break;
      case OpKind::kBkColor: w.SetBkColor(static_cast<COLORREF>(a[0])); break;
      case OpKind::kRop2: w.SetRop2(static_cast<uint32_t>(a[0])); break;
      case OpKind::kPolyFillMode: w.SetPolyFillMode(static_cast<uint32_t>(a[0])); break;
      case OpKind::kBeginPath: w.BeginPath(); break;
      case OpKind::kEndPath: w.EndPath(); break;
      case OpKind::kCloseFigure: w.CloseFigure(); break;
      case OpKind::kFillPath: w.FillPath(); break;
      case OpKind::kStrokePath: w.StrokePath(); break;
      case OpKind::kStrokeAndFillPath: w.StrokeAndFillPath(); break;
      case OpKind::kSelectClipPath: w.SelectClipPath(static_cast<uint32_t>(a[0])); break;
      // The EMF records whose names end in 16 store points as 16-bit pairs, so Bezier points in a
      // program must stay between -32768 and 32767. Polygons and polylines above use the other
      // form.
      case OpKind::kPolyBezier: w.PolyBezier16(ToPointl(op.pts)); break;
      case OpKind::kPolyBezierTo: w.PolyBezierTo16(ToPointl(op.pts)); break;
      case OpKind::kArc:
      case OpKind::kChord:
      // Three kinds share the unpacking of the eight operands; exactly one of the tests below
      // matches.
      case OpKind::kPie: {
        const RECTL box{a[0], a[1], a[2], a[3]};
        const POINTL start{a[4], a[5]}, end{a[6], a[7]};
        if (op.kind == OpKind::kArc) w.Arc(box, start, end);
        if (op.kind == OpKind::kChord) w.Chord(box, start, end);
        if (op.kind == OpKind::kPie) w.Pie(box, start, end);
        break;
      }
      case OpKind::kArcDirection: w.SetArcDirection(static_cast<uint32_t>(a[0])); break;
      case OpKind::kClipRegion: {
        // The same corner pairing as in RunDirect, but the rectangles are handed over as a list,
        // overlaps included, instead of being merged into one region first.
        std::vector<RECTL> rects;
        for (size_t i = 0; i + 1 < op.pts.size(); i += 2) {
          rects.push_back(RECTL{op.pts[i].x, op.pts[i].y, op.pts[i + 1].x, op.pts[i + 1].y});
        }
        w.ExtSelectClipRgn(static_cast<uint32_t>(a[0]), rects);
        break;
      }
      // RGN_COPY with no rectangles stands for dropping the clip, the counterpart of SelectClipRgn
      // with a null region in RunDirect.
      case OpKind::kResetClip: w.ExtSelectClipRgn(RGN_COPY, {}); break;
    }
  }
  // Selecting the stock pen and brush releases the last created ones, so the delete records that
  // follow do not name selected objects.
  w.SelectStock(BLACK_PEN);
  w.SelectStock(WHITE_BRUSH);
  if (pen) w.Delete(pen);
  if (brush) w.Delete(brush);
}

constexpr int32_t kW = 40;
constexpr int32_t kH = 30;

// Frame of a w x h pixel picture on the default reference device (1024 px per 271 mm), in 0.01 mm;
// inclusive bounds, as recording programs write them.
RECTL FrameFor(int32_t w, int32_t h) { return RECTL{0, 0, w * 27100 / 1024, h * 20300 / 768}; }

// The same program as a direct scenario and as an EMF scenario.
void AddBoth(std::vector<Scenario>& out, const std::string& name, Program program,
             Canvas canvas = Rgb24(kW, kH)) {
  Scenario direct;
  direct.name = name;
  direct.canvas = canvas;
  // The callback runs after this function has returned, so it captures its own copy of the
  // program.
  direct.draw = [program](HDC dc, Log& log) { RunDirect(program, dc, log); };
  out.push_back(std::move(direct));
  Scenario emf;
  emf.name = "emf_" + name;
  emf.canvas = canvas;
  const int32_t w = canvas.width, h = canvas.height;
  // The metafile is built only when the callback is invoked. It needs the canvas size alone, so
  // width and height are copied instead of the whole canvas.
  emf.emf = [program, w, h] {
    // The frame is in 0.01 mm and the bounds are in pixels. The bounds name the last pixel, hence
    // the minus 1.
    test::EmfWriter writer(FrameFor(w, h), RECTL{0, 0, w - 1, h - 1});
    RunEmf(program, writer);
    return writer.Finish();
  };
  out.push_back(std::move(emf));
}

// One mapping to test. The extents are used only for the isotropic and anisotropic modes and stay
// zero for the rest; box is the logical area in which Shapes draws.
struct MapCase {
  const char* name;
  int mode;
  POINT window_org;
  SIZE window_ext;
  POINT viewport_org;
  SIZE viewport_ext;
  RECT box;
};

// In the metric and English modes y grows upwards, so their viewport origin sits at the bottom of
// the canvas. Boxes are sized to cover it: 600 x 450 twips is 40 x 30 pixels at 15 twips each. In
// map_aniso_negative both axes run backwards: x = 0 lands on 0 * 40 / -80 + 40 = 40, x = 80 on 0,
// and y likewise goes from 30 to 0.
const MapCase kMaps[] = {
    {"map_text", MM_TEXT, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0, kW, kH}},
    {"map_text_origins", MM_TEXT, {-3, 5}, {0, 0}, {2, -1}, {0, 0}, {-5, 6, 35, 36}},
    {"map_lometric", MM_LOMETRIC, {0, 0}, {0, 0}, {0, kH}, {0, 0}, {0, 0, 106, 79}},
    {"map_himetric", MM_HIMETRIC, {0, 0}, {0, 0}, {0, kH}, {0, 0}, {0, 0, 1058, 794}},
    {"map_loenglish", MM_LOENGLISH, {0, 0}, {0, 0}, {0, kH}, {0, 0}, {0, 0, 42, 31}},
    {"map_hienglish", MM_HIENGLISH, {0, 0}, {0, 0}, {0, kH}, {0, 0}, {0, 0, 417, 312}},
    {"map_twips", MM_TWIPS, {0, 0}, {0, 0}, {0, kH}, {0, 0}, {0, 0, 600, 450}},
    {"map_iso_square", MM_ISOTROPIC, {0, 0}, {100, 100}, {0, 0}, {kW, kH}, {0, 0, 100, 100}},
    {"map_iso_flip", MM_ISOTROPIC, {0, 0}, {100, 100}, {0, kH}, {kW, -kH}, {0, 0, 100, 100}},
    {"map_iso_wide", MM_ISOTROPIC, {10, 0}, {300, 100}, {0, 0}, {kW, kH}, {10, 0, 310, 100}},
    {"map_aniso_odd", MM_ANISOTROPIC, {0, 0}, {7, 3}, {0, 0}, {kW, kH}, {0, 0, 7, 3}},
    {"map_aniso_half", MM_ANISOTROPIC, {0, 0}, {80, 60}, {0, 0}, {kW, kH}, {0, 0, 80, 60}},
    {"map_aniso_half_offset", MM_ANISOTROPIC, {1, 1}, {80, 60}, {0, 0}, {kW, kH}, {1, 1, 81, 61}},
    {"map_aniso_third", MM_ANISOTROPIC, {0, 0}, {120, 90}, {0, 0}, {kW, kH}, {0, 0, 120, 90}},
    {"map_aniso_negative", MM_ANISOTROPIC, {0, 0}, {-80, 60}, {kW, kH}, {kW, -kH}, {0, 0, 80, 60}},
    {"map_aniso_grow", MM_ANISOTROPIC, {0, 0}, {1, 1}, {1, 1}, {4, 3}, {0, 0, 9, 9}},
    {"map_aniso_two_fifths", MM_ANISOTROPIC, {3, 0}, {5, 5}, {0, 0}, {2, 2}, {3, 0, 103, 75}},
};

Program MapProgram(const MapCase& m) {
  Program p;
  // The mode comes first because GDI ignores the extent calls in the fixed-scale modes.
  p.Do(OpKind::kMapMode, m.mode);
  if (m.mode == MM_ISOTROPIC || m.mode == MM_ANISOTROPIC) {
    // Window before viewport: MM_ISOTROPIC shrinks the viewport to keep both axes at the same
    // scale, and for that it needs the window extents already in place.
    p.Do(OpKind::kWindowExt, m.window_ext.cx, m.window_ext.cy);
    p.Do(OpKind::kViewportExt, m.viewport_ext.cx, m.viewport_ext.cy);
  }
  // The origins apply in every mapping mode, so they are set outside the test above.
  p.Do(OpKind::kWindowOrg, m.window_org.x, m.window_org.y);
  p.Do(OpKind::kViewportOrg, m.viewport_org.x, m.viewport_org.y);
  Shapes(p, m.box);
  return p;
}

void AddMappings(std::vector<Scenario>& out) {
  for (const MapCase& m : kMaps) AddBoth(out, m.name, MapProgram(m));
}

void AddTransforms(std::vector<Scenario>& out) {
  struct XformCase {
    const char* name;
    XFORM xf;
    RECT box;
  };
  // Each box is chosen so that the transformed drawing roughly fills the 40 x 30 canvas. For
  // xform_scale the far corner (25, 22) goes to 25 * 1.5 + 2 = 39.5 and 22 * 1.25 + 1 = 28.5, off
  // the pixel grid, which brings rounding into play.
  static const XformCase kCases[] = {
      {"xform_scale", {1.5f, 0, 0, 1.25f, 2, 1}, {0, 0, 25, 22}},
      {"xform_rotate30", {0.8660254f, 0.5f, -0.5f, 0.8660254f, 15, -5}, {0, 0, 30, 25}},
      {"xform_shear", {1, 0, 0.5f, 1, 0, 0}, {0, 0, 26, 30}},
      {"xform_mirror", {-1, 0, 0, 1, 39, 0}, {0, 0, 40, 30}},
      {"xform_half", {0.5f, 0, 0, 0.5f, 0.25f, 0.25f}, {0, 0, 80, 60}},
      {"xform_fraction", {0.75f, 0, 0, 0.625f, 0.5f, 0.375f}, {0, 0, 53, 48}},
  };
  for (const XformCase& c : kCases) {
    Program p;
    p.Xform(OpKind::kSetXform, c.xf);
    Shapes(p, c.box);
    AddBoth(out, c.name, p);
  }
  Program modify;
  // Fixes the order of multiplication. The left-multiplied offset acts before the scale, the
  // right-multiplied shear after it: the origin moves to (4, 2), is scaled to (6, 3), and the
  // shear adds a quarter of y to x, giving (6.75, 3). Swapping the two modes would give another
  // picture.
  modify.Xform(OpKind::kSetXform, {1.5f, 0, 0, 1.5f, 0, 0});
  modify.Xform(OpKind::kModifyXform, {1, 0, 0, 1, 4, 2}, MWT_LEFTMULTIPLY);
  modify.Xform(OpKind::kModifyXform, {1, 0, 0.25f, 1, 0, 0}, MWT_RIGHTMULTIPLY);
  Shapes(modify, {0, 0, 20, 16});
  AddBoth(out, "xform_modify", modify);
  Program reset;
  reset.Xform(OpKind::kSetXform, {3, 0, 0, 3, 7, 7});
  // MWT_IDENTITY ignores the matrix it is given and resets the transform, so the scale of 3 and
  // the offset of 7 must leave no trace. The graphics mode stays advanced, so box edges still
  // follow the advanced rules.
  reset.Xform(OpKind::kModifyXform, {1, 0, 0, 1, 0, 0}, MWT_IDENTITY);
  Shapes(reset, {0, 0, kW, kH});
  AddBoth(out, "xform_identity_reset", reset);
  Program with_map;
  with_map.Do(OpKind::kMapMode, MM_ANISOTROPIC)
      .Do(OpKind::kWindowExt, 80, 60)
      .Do(OpKind::kViewportExt, kW, kH);
  // The world transform is applied before the window-to-viewport mapping: x = 60 becomes 60 * 1.25
  // + 3 = 78 in page units, then 78 * 40 / 80 = 39 on the canvas.
  with_map.Xform(OpKind::kSetXform, {1.25f, 0, 0, 1.25f, 3, 1});
  Shapes(with_map, {0, 0, 60, 45});
  AddBoth(out, "xform_with_aniso", with_map);
}

void AddClipping(std::vector<Scenario>& out) {
  const RECT full{0, 0, kW, kH};
  Program inter;
  // The clip comes before the drawing, since it affects later output only.
  inter.Do(OpKind::kIntersect, 5, 4, 30, 22);
  Shapes(inter, full);
  AddBoth(out, "clip_intersect", inter);
  Program excl;
  excl.Do(OpKind::kExclude, 10, 8, 20, 18);
  Shapes(excl, full);
  AddBoth(out, "clip_exclude", excl);
  Program multi;
  // The excluded boxes are partly outside the first rectangle: the second starts above its top at
  // 2 and the third ends below its bottom at 27. What remains is a region of several rectangles.
  multi.Do(OpKind::kIntersect, 2, 2, 37, 27)
      .Do(OpKind::kExclude, 5, 5, 12, 25)
      .Do(OpKind::kExclude, 20, 0, 26, 15)
      .Do(OpKind::kExclude, 30, 20, 35, 40);
  Shapes(multi, full);
  AddBoth(out, "clip_exclude_multi", multi);
  Program save;
  // The clip is set inside the saved level, so the restore below has to remove it together with
  // the pen and brush that Shapes selected.
  save.Do(OpKind::kSave).Do(OpKind::kIntersect, 3, 3, 20, 15);
  Shapes(save, full);
  save.Do(OpKind::kRestore, -1);
  // A new pen is needed because the restore brought back the one from before the save. The line
  // that follows runs mostly outside the old clip of (3, 3) to (20, 15), so it appears in full
  // only if the clip is gone.
  save.Do(OpKind::kPen, PS_SOLID, 1, static_cast<int32_t>(kBlue));
  save.Do(OpKind::kMoveTo, 0, 29).Do(OpKind::kLineTo, 39, 10);
  AddBoth(out, "clip_savedc_restore", save);
  Program nested;
  nested.Do(OpKind::kSave).Do(OpKind::kIntersect, 0, 0, 30, 30).Do(OpKind::kSave);
  nested.Do(OpKind::kIntersect, 10, 0, 40, 20).Do(OpKind::kMapMode, MM_ANISOTROPIC);
  // Goes back two levels in one step: both clip rectangles and the mapping mode set inside must be
  // undone, leaving Shapes unclipped in the original mode.
  nested.Do(OpKind::kRestore, -2);
  Shapes(nested, full);
  AddBoth(out, "clip_savedc_nested", nested);
  Program mapped;
  // All eight clip coordinates are odd and the scale is one half, so each edge falls between two
  // pixels, for example 7 at 3.5 and 63 at 31.5. The case shows how clip edges are rounded.
  mapped.Do(OpKind::kMapMode, MM_ANISOTROPIC)
      .Do(OpKind::kWindowExt, 80, 60)
      .Do(OpKind::kViewportExt, kW, kH)
      .Do(OpKind::kIntersect, 7, 5, 63, 49)
      .Do(OpKind::kExclude, 21, 21, 33, 35);
  Shapes(mapped, {0, 0, 80, 60});
  AddBoth(out, "clip_mapped_half", mapped);
  Program inverted;
  // The same rectangle as in clip_intersect with its corners swapped, which shows whether a clip
  // box is put in order before use.
  inverted.Do(OpKind::kIntersect, 30, 22, 5, 4);
  Shapes(inverted, full);
  AddBoth(out, "clip_inverted", inverted);
  Program rotated;
  // The transform has to be set before the clip: the clip box is then turned by 30 degrees with
  // the drawing, and the region is no longer an upright rectangle.
  rotated.Xform(OpKind::kSetXform, {0.8660254f, 0.5f, -0.5f, 0.8660254f, 18, -4});
  rotated.Do(OpKind::kIntersect, 4, 4, 24, 20);
  Shapes(rotated, {0, 0, 30, 25});
  AddBoth(out, "clip_rotated", rotated);
  Program rop;
  // Under XOR a pixel painted a second time with the same colour returns to its former value, so
  // shapes that overlap, or are drawn twice at an edge, stay visible in the result. The second
  // drawing is inset by a few pixels to make many such overlaps.
  rop.Do(OpKind::kRop2, R2_XORPEN).Do(OpKind::kPolyFillMode, WINDING);
  Shapes(rop, full);
  Shapes(rop, {3, 2, 37, 28});
  AddBoth(out, "state_xor_twice", rop, Rgb24(kW, kH, Background::kPattern));
  Program bk;
  // In transparent mode the gaps of the hatch and of the dotted line must keep what lies under
  // them, so this green should not appear in them.
  bk.Do(OpKind::kBkMode, TRANSPARENT).Do(OpKind::kBkColor, static_cast<int32_t>(kGreen));
  Shapes(bk, full);
  AddBoth(out, "state_bk_transparent", bk);
  Program grey;
  // One unclipped drawing reused on an 8-bit grey and a 1-bit canvas, where its colours have to be
  // matched to the few that the format offers.
  Shapes(grey, full);
  AddBoth(out, "shapes_grey8", grey, Grey8(kW, kH));
  AddBoth(out, "shapes_mono1", grey, Mono1(kW, kH));
}

void AddPathsAndCurves(std::vector<Scenario>& out) {
  const RECT full{0, 0, kW, kH};
  auto pen_brush = [](Program& p) {
    p.Do(OpKind::kPen, PS_SOLID, 1, static_cast<int32_t>(kBlue)).Do(OpKind::kBrush, static_cast<int32_t>(kOrange));
  };
  Program fill;
  pen_brush(fill);
  // Two figures in one path: a triangle closed by kCloseFigure and a polygon, which closes itself.
  // They overlap, so in a DC's default ALTERNATE mode the shared part stays unpainted. FillPath
  // uses the brush and draws no outline.
  fill.Do(OpKind::kBeginPath).Do(OpKind::kMoveTo, 3, 3).Do(OpKind::kLineTo, 30, 5).Do(OpKind::kLineTo, 20, 26);
  fill.Do(OpKind::kCloseFigure).Points(OpKind::kPolygon, {{22, 2}, {38, 8}, {33, 27}});
  fill.Do(OpKind::kEndPath).Do(OpKind::kFillPath);
  AddBoth(out, "path_fill", fill);
  for (int which = 0; which < 2; ++which) {
    Program sf;
    pen_brush(sf);
    // The rectangle and the ellipse overlap. ALTERNATE leaves the common part empty; under WINDING
    // it depends on the directions in which the two figures enter the path, so the case also
    // compares those.
    sf.Do(OpKind::kPolyFillMode, which ? WINDING : ALTERNATE);
    sf.Do(OpKind::kBeginPath).Do(OpKind::kRect, 2, 2, 30, 25).Do(OpKind::kEllipse, 10, 6, 38, 28);
    sf.Do(OpKind::kEndPath).Do(OpKind::kStrokeAndFillPath);
    AddBoth(out, which ? "path_strokeandfill_winding" : "path_strokeandfill_alternate", sf);
  }
  Program stroke;
  stroke.Do(OpKind::kPen, PS_SOLID, 3, static_cast<int32_t>(kRed));
  stroke.Do(OpKind::kBeginPath).Do(OpKind::kMoveTo, 4, 25);
  // Three points make one curve that starts at the current position (4, 25) and leaves it at (36,
  // 6). The line that follows goes straight down from there, so the wide pen has a corner to join.
  stroke.Points(OpKind::kPolyBezierTo, {{10, 0}, {25, 35}, {36, 6}});
  stroke.Do(OpKind::kLineTo, 36, 27).Do(OpKind::kEndPath).Do(OpKind::kStrokePath);
  AddBoth(out, "path_stroke_bezier_wide", stroke);
  Program clip_path;
  clip_path.Do(OpKind::kBeginPath).Do(OpKind::kEllipse, 4, 2, 36, 28).Do(OpKind::kEndPath);
  // Combines the ellipse with whatever clip the DC already has. Selecting the path consumes it, so
  // Shapes draws normally afterwards.
  clip_path.Do(OpKind::kSelectClipPath, RGN_AND);
  Shapes(clip_path, full);
  AddBoth(out, "path_clip_ellipse", clip_path);
  // A clip path with nothing in it: an empty bracket, and one holding only a MoveTo (what a writer
  // leaves when it drops the figures of a clip outline), in each combine mode.
  for (const int mode : {RGN_AND, RGN_OR, RGN_XOR, RGN_DIFF, RGN_COPY}) {
    // The first letter of kind picks the path: nothing, a lone MoveTo, a single line that encloses
    // no area, or a sliver from (10, 10) to (30, 11), one unit high.
    for (const char* kind : {"", "moveto_", "line_", "sliver_"}) {
      Program empty;
      // A clip to combine with, so the modes can be told apart: in plain region arithmetic an
      // empty operand leaves nothing under AND and COPY, and leaves this rectangle as it is under
      // OR, XOR and DIFF.
      empty.Do(OpKind::kIntersect, 6, 4, 34, 26);
      empty.Do(OpKind::kBeginPath);
      if (kind[0] != '\0') empty.Do(OpKind::kMoveTo, 10, 10);
      if (kind[0] == 'l') empty.Do(OpKind::kLineTo, 30, 20);
      if (kind[0] == 's') empty.Do(OpKind::kLineTo, 30, 10).Do(OpKind::kLineTo, 30, 11).Do(OpKind::kLineTo, 10, 11);
      empty.Do(OpKind::kEndPath).Do(OpKind::kSelectClipPath, mode);
      Shapes(empty, full);
      // The number in the name is the value of the mode, so the MoveTo case with RGN_COPY is
      // path_clip_empty_moveto_5.
      AddBoth(out, std::string("path_clip_empty_") + kind + std::to_string(mode), empty);
    }
  }
  Program bez;
  bez.Do(OpKind::kPen, PS_SOLID, 1, static_cast<int32_t>(kBlack));
  // Seven points are one start and two segments of three, the second beginning where the first
  // ends at (38, 27). The count must be one more than a multiple of three.
  bez.Points(OpKind::kPolyBezier, {{2, 27}, {2, 0}, {38, 0}, {38, 27}, {30, 10}, {10, 30}, {20, 15}});
  // PolyBezier neither reads nor moves the current position, so PolyBezierTo needs its own MoveTo
  // and then takes exactly three points per segment.
  bez.Do(OpKind::kMoveTo, 5, 5).Points(OpKind::kPolyBezierTo, {{15, 30}, {25, -10}, {35, 25}});
  AddBoth(out, "bezier_thin", bez);
  for (int dir : {AD_COUNTERCLOCKWISE, AD_CLOCKWISE}) {
    Program arcs;
    pen_brush(arcs);
    // The direction has to be set before the figures: it decides which of the two parts between
    // the start and end rays is drawn.
    arcs.Do(OpKind::kArcDirection, dir);
    // Start and end need not lie on the ellipse; they only give the directions of rays from its
    // centre. Here one is the middle of the right side and the other a corner of the box.
    arcs.Arc(OpKind::kArc, {1, 1, 19, 14}, {19, 7}, {1, 1});
    arcs.Arc(OpKind::kPie, {21, 1, 39, 14}, {39, 1}, {21, 14});
    arcs.Arc(OpKind::kChord, {1, 15, 19, 29}, {1, 15}, {19, 22});
    arcs.Arc(OpKind::kPie, {22, 16, 37, 29}, {30, 16}, {30, 16});  // start == end: a full ellipse
    AddBoth(out, dir == AD_CLOCKWISE ? "arcs_clockwise" : "arcs_counterclockwise", arcs);
  }
  Program region;
  // The two rectangles overlap between (15, 10) and (20, 14), which the region must count once.
  region.Region(RGN_COPY, {{2, 2}, {20, 14}, {15, 10}, {38, 27}});
  Shapes(region, full);
  AddBoth(out, "clip_region_copy", region);
  Program region_ops;
  region_ops.Do(OpKind::kIntersect, 1, 1, 36, 28);
  region_ops.Region(RGN_DIFF, {{8, 0}, {14, 30}});
  region_ops.Region(RGN_OR, {{30, 0}, {40, 6}});
  // After the first three steps rows 12 to 17 are open in columns 1 to 35 except 8 to 13. The XOR
  // band turns that round: in those rows only columns 0, 8 to 13 and 36 to 39 remain open.
  region_ops.Region(RGN_XOR, {{0, 12}, {40, 18}});
  Shapes(region_ops, full);
  AddBoth(out, "clip_region_ops", region_ops);
  Program region_mapped;  // regions stay in device units while drawing is scaled
  region_mapped.Do(OpKind::kMapMode, MM_ANISOTROPIC).Do(OpKind::kWindowExt, 80, 60).Do(OpKind::kViewportExt, kW, kH);
  region_mapped.Region(RGN_COPY, {{5, 5}, {35, 25}});
  Shapes(region_mapped, {0, 0, 80, 60});
  AddBoth(out, "clip_region_mapped", region_mapped);
  Program reset;
  // The small clip is dropped again before drawing, so the picture must match an unclipped one.
  reset.Do(OpKind::kIntersect, 10, 10, 20, 20).Do(OpKind::kResetClip);
  Shapes(reset, full);
  AddBoth(out, "clip_reset", reset);
}

// ---- Playback-only cases -----------------------------------------------------------------------

void AddEmf(std::vector<Scenario>& out, std::string name, Canvas canvas, RECT play,
            std::function<test::Bytes()> emf) {
  // Fills in the playback fields only. No direct drawing is set, so such a scenario has no twin
  // made of plain GDI calls.
  Scenario s;
  s.name = std::move(name);
  s.canvas = std::move(canvas);
  s.play_rect = play;
  s.emf = std::move(emf);
  out.push_back(std::move(s));
}

test::Bytes ShapesEmf(RECTL frame, SIZEL device_px, SIZEL device_mm,
                      test::EmfWriter::HeaderSize header = test::EmfWriter::HeaderSize::k108) {
  // The bounds stay at 40 x 30 pixels whatever frame and device are passed, so cases that differ
  // in those two differ in nothing else in the metafile.
  test::EmfWriter w(frame, RECTL{0, 0, 39, 29}, device_px, device_mm);
  // An EMF header is 88 bytes in its basic form and 100 or 108 with its extensions, so the first
  // record starts at a different offset for each size.
  w.SetHeaderSize(header);
  Program p;
  Shapes(p, {0, 0, kW, kH});
  RunEmf(p, w);
  return w.Finish();
}

void AddPlayback(std::vector<Scenario>& out) {
  const RECT none{0, 0, 0, 0};
  // The same reference device that FrameFor assumes, 271 x 203 mm at 1024 x 768 pixels. The two
  // have to change together, or the frames no longer match the drawing.
  const SIZEL px{1024, 768}, mm{271, 203};
  AddEmf(out, "emf_play_grey8", Grey8(kW, kH), none, [=] { return ShapesEmf(FrameFor(kW, kH), px, mm); });
  AddEmf(out, "emf_play_cube8", Cube8(kW, kH), none, [=] { return ShapesEmf(FrameFor(kW, kH), px, mm); });
  AddEmf(out, "emf_play_rgb32", Rgb32(kW, kH), none, [=] { return ShapesEmf(FrameFor(kW, kH), px, mm); });
  AddEmf(out, "emf_play_r565", Rgb565(kW, kH), none, [=] { return ShapesEmf(FrameFor(kW, kH), px, mm); });
  AddEmf(out, "emf_play_v4", Vga4(kW, kH), none, [=] { return ShapesEmf(FrameFor(kW, kH), px, mm); });
  AddEmf(out, "emf_frame_identity", Rgb24(kW, kH), none,
         [] { return ShapesEmf(RECTL{0, 0, 10 * kW, 10 * kH}, SIZEL{1000, 1000}, SIZEL{100, 100}); });
  AddEmf(out, "emf_frame_identity_inclusive", Rgb24(kW, kH), none, [] {
    // The frame counts to the last pixel instead of past it: 390 x 290 units is 39 x 29 pixels at
    // 10 units each, one less each way than the case above.
    return ShapesEmf(RECTL{0, 0, 10 * kW - 10, 10 * kH - 10}, SIZEL{1000, 1000}, SIZEL{100, 100});
  });
  // Canvases of 64 x 48 here and 27 x 19 below differ from the recorded 40 x 30, so playback has
  // to scale, the second time by an uneven factor.
  AddEmf(out, "emf_frame_grow", Rgb24(64, 48), none, [=] { return ShapesEmf(FrameFor(kW, kH), px, mm); });
  AddEmf(out, "emf_frame_shrink", Rgb24(27, 19), none, [=] { return ShapesEmf(FrameFor(kW, kH), px, mm); });
  AddEmf(out, "emf_frame_offset_rect", Rgb24(48, 40), RECT{5, 3, 45, 33},
         [=] { return ShapesEmf(FrameFor(kW, kH), px, mm); });
  // Left and right as well as top and bottom change places, which asks playback for a picture
  // mirrored on both axes.
  AddEmf(out, "emf_frame_flipped_rect", Rgb24(kW, kH), RECT{kW, kH, 0, 0},
         [=] { return ShapesEmf(FrameFor(kW, kH), px, mm); });
  // A frame that does not start at zero: on this device 200 units are about 7.6 pixels and 150
  // about 5.7, and playback must take that offset off the drawing.
  AddEmf(out, "emf_frame_origin", Rgb24(kW, kH), none,
         [=] { return ShapesEmf(RECTL{200, 150, 200 + 1058, 150 + 793}, px, mm); });
  // On this device a pixel is about 0.265 mm, so the frame width of 10.16 mm covers about 38.4
  // pixels, a little less than the 40 that the drawing spans.
  AddEmf(out, "emf_frame_other_device", Rgb24(kW, kH), none,
         [] { return ShapesEmf(RECTL{0, 0, 1016, 762}, SIZEL{1920, 1080}, SIZEL{508, 286}); });
  AddEmf(out, "emf_header88", Rgb24(kW, kH), none,
         [=] { return ShapesEmf(FrameFor(kW, kH), px, mm, test::EmfWriter::HeaderSize::k88); });
  AddEmf(out, "emf_header100", Rgb24(kW, kH), none,
         [=] { return ShapesEmf(FrameFor(kW, kH), px, mm, test::EmfWriter::HeaderSize::k100); });

  // Wraps a body of records into a callback that creates the writer, runs the body and finishes
  // the file. The body is copied into the callback, which runs after this function has returned.
  auto plain = [](const std::function<void(test::EmfWriter&)>& body) {
    return [body] {
      test::EmfWriter w(FrameFor(kW, kH), RECTL{0, 0, kW - 1, kH - 1});
      body(w);
      return w.Finish();
    };
  };
  const Canvas pattern = Rgb24(kW, kH, Background::kPattern);
  AddEmf(out, "emf_bitblt_srccopy", pattern, none, plain([](test::EmfWriter& w) {
           const test::PackedDibParts dib = test::PackDib(SourceDib(24, 19, 13));
           w.BitBlt(3, 2, 19, 13, SRCCOPY, 0, 0, &dib);
           // Starts at (2, 1) in a 19 x 13 bitmap yet asks for its full size, so it reaches two
           // columns and one row past the source; it also runs off the right side of the canvas.
           w.BitBlt(25, 15, 19, 13, SRCINVERT, 2, 1, &dib);
         }));
  AddEmf(out, "emf_bitblt_patcopy", pattern, none, plain([](test::EmfWriter& w) {
           w.CreateBrush(1, BS_HATCHED, kBlue, HS_CROSS).Select(1);
           w.BitBlt(3, 2, 25, 20, PATCOPY, 0, 0, nullptr);
           w.BitBlt(10, 8, 25, 20, PATINVERT, 0, 0, nullptr);
           // The brush is deselected before it is deleted, an order the other cases in this
           // function follow unless they test the opposite.
           w.SelectStock(WHITE_BRUSH).Delete(1);
         }));
  AddEmf(out, "emf_stretchblt_modes", pattern, none, plain([](test::EmfWriter& w) {
           const test::PackedDibParts dib = test::PackDib(SourceDib(8, 19, 13));
           w.SetStretchBltMode(COLORONCOLOR);
           w.StretchBlt(1, 1, 30, 20, SRCCOPY, 0, 0, 19, 13, &dib);
           w.SetStretchBltMode(BLACKONWHITE);
           // Shrinks 19 x 13 to 9 x 9, where the stretch mode matters: BLACKONWHITE combines the
           // rows and columns it drops with those it keeps, while COLORONCOLOR discards them.
           w.StretchBlt(30, 20, 9, 9, SRCCOPY, 0, 0, 19, 13, &dib);
           w.SetStretchBltMode(HALFTONE);
           // A negative height mirrors the picture: it is drawn upwards from row 22.
           w.StretchBlt(2, 22, 25, -7, SRCCOPY, 0, 0, 19, 13, &dib);
         }));
  for (uint16_t bpp : {1, 4, 8, 16, 24, 32}) {
    AddEmf(out, "emf_stretchdibits_" + std::to_string(bpp), pattern, none,
           plain([bpp](test::EmfWriter& w) {
             const test::PackedDibParts dib = test::PackDib(SourceDib(bpp, 11, 9));
             // First at its own size, so only the format conversion shows; then a 9 x 7 part is
             // stretched to 23 x 25, which adds the sampling.
             w.StretchDIBits(2, 2, 11, 9, 0, 0, 11, 9, dib, DIB_RGB_COLORS, SRCCOPY);
             w.SetStretchBltMode(COLORONCOLOR);
             w.StretchDIBits(15, 4, 23, 25, 1, 1, 9, 7, dib, DIB_RGB_COLORS, SRCCOPY);
           }));
  }
  AddEmf(out, "emf_stretchdibits_rle8", pattern, none, plain([](test::EmfWriter& w) {
           const test::PackedDibParts dib = test::PackDib(Rle8Dib());
           w.StretchDIBits(2, 2, 8, 6, 0, 0, 8, 6, dib, DIB_RGB_COLORS, SRCCOPY);
           // Exactly three times the size of the 8 x 6 source, so each decoded pixel becomes a 3 x
           // 3 block and a misplaced run is easy to see.
           w.StretchDIBits(12, 8, 24, 18, 0, 0, 8, 6, dib, DIB_RGB_COLORS, SRCCOPY);
         }));
  AddEmf(out, "emf_stretchdibits_rle4", pattern, none, plain([](test::EmfWriter& w) {
           const test::PackedDibParts dib = test::PackDib(Rle4Dib());
           w.StretchDIBits(2, 2, 8, 6, 0, 0, 8, 6, dib, DIB_RGB_COLORS, SRCCOPY);
           w.StretchDIBits(12, 8, 24, 18, 0, 0, 8, 6, dib, DIB_RGB_COLORS, SRCCOPY);
         }));
  AddEmf(out, "emf_setdibitstodevice", pattern, none, plain([](test::EmfWriter& w) {
           const test::PackedDibParts dib = test::PackDib(SourceDib(24, 11, 9));
           w.SetDIBitsToDevice(3, 2, 1, 1, 9, 7, 0, 9, dib, DIB_RGB_COLORS);
         }));
  AddEmf(out, "emf_setdibitstodevice_bands", pattern, none, plain([](test::EmfWriter& w) {
           // Printer-spool style: the picture sent as two bands of scan lines.
           test::DibDesc whole = SourceDib(24, 11, 9);
           // Rows are padded to four bytes: 11 pixels of 3 bytes are 33, so the stride is 36 and
           // the first four rows take 144 bytes. Cutting at unpadded sizes would skew the second
           // band.
           const uint32_t stride = test::DibStride(11, 24);
           test::DibDesc low = whole;
           low.bits.assign(whole.bits.begin(), whole.bits.begin() + 4 * stride);
           test::DibDesc high = whole;
           high.bits.assign(whole.bits.begin() + 4 * stride, whole.bits.end());
           // Both calls name the whole 11 x 9 picture and the same place. Only the first scan line
           // and the count, 0 and 4 here, 4 and 5 below, say which rows the bits hold.
           w.SetDIBitsToDevice(3, 2, 0, 0, 11, 9, 0, 4, test::PackDib(low), DIB_RGB_COLORS);
           w.SetDIBitsToDevice(3, 2, 0, 0, 11, 9, 4, 5, test::PackDib(high), DIB_RGB_COLORS);
         }));
  AddEmf(out, "emf_stretchblt_mirrored", pattern, none, plain([](test::EmfWriter& w) {
           const test::PackedDibParts dib = test::PackDib(SourceDib(24, 19, 13));
           w.SetStretchBltMode(COLORONCOLOR);
           // A negative width draws leftwards from x = 38 to 8; the next call has a negative
           // height and draws upwards from 28 to 16.
           w.StretchBlt(38, 2, -30, 20, SRCCOPY, 0, 0, 19, 13, &dib);
           w.StretchBlt(2, 28, 15, -12, SRCCOPY, 2, 2, 15, 9, &dib);
         }));
  AddEmf(out, "emf_dibpattern_brush", Rgb24(kW, kH), none, plain([](test::EmfWriter& w) {
           const test::PackedDibParts dib = test::PackDib(SourceDib(24, 5, 3));
           // The origin is set before the brush is selected, because GDI applies it to the next
           // brush selected. The 5 x 3 tile with an offset of (2, 1) makes a wrong phase visible.
           w.SetBrushOrg(2, 1);
           w.CreateDibPatternBrush(1, DIB_RGB_COLORS, dib).Select(1);
           w.SelectStock(NULL_PEN);
           w.Rectangle(1, 1, 38, 28);
           w.SelectStock(WHITE_BRUSH).Delete(1);
         }));
  AddEmf(out, "emf_monobrush", Rgb24(kW, kH), none, plain([](test::EmfWriter& w) {
           const test::PackedDibParts dib = test::PackDib(SourceDib(1, 8, 8));
           // A monochrome pattern brush takes its two colours from the DC: 0 bits use the text
           // colour, 1 bits the background colour. Both are therefore set to colours that stand
           // out.
           w.SetTextColor(kRed).SetBkColor(kGreen);
           w.CreateMonoBrush(1, DIB_RGB_COLORS, dib).Select(1);
           w.Rectangle(1, 1, 38, 28);
           w.SelectStock(WHITE_BRUSH).Delete(1);
         }));
  const auto hatch_brushes = plain([](test::EmfWriter& w) {
           w.SetBkColor(kOrange);
           // One cell for each of the six hatch styles, 0 to 5, in slots 1 to 6.
           for (uint32_t h = HS_HORIZONTAL; h <= HS_DIAGCROSS; ++h) {
             w.CreateBrush(1 + h, BS_HATCHED, kBlue, h).Select(1 + h);
             // The first three cells are painted in the starting background mode with orange set,
             // the last three in transparent mode, where the gaps keep the canvas.
             if (h == 3) w.SetBkMode(TRANSPARENT);
             // Three cells to a row: hatch 4 is in column 1, row 1, so its box starts at x = 14
             // and y = 15.
             const int32_t x = 1 + static_cast<int32_t>(h % 3) * 13;
             const int32_t y = 1 + static_cast<int32_t>(h / 3) * 14;
             w.Rectangle(x, y, x + 12, y + 13);
             w.SelectStock(WHITE_BRUSH).Delete(1 + h);
           }
         });
  // As the plug-in plays it: 24 bpp, then 8-bit grey over white and over black for the mask.
  AddEmf(out, "emf_hatch_brushes", Rgb24(kW, kH), none, hatch_brushes);
  AddEmf(out, "emf_hatch_brushes_g8white", Grey8(kW, kH, Background::kOnes), none, hatch_brushes);
  AddEmf(out, "emf_hatch_brushes_g8black", Grey8(kW, kH, Background::kZero), none, hatch_brushes);
  AddEmf(out, "emf_hatch_brushes_maskwhite", PluginMask8(kW, kH, Background::kPaintWhite), none, hatch_brushes);
  AddEmf(out, "emf_hatch_brushes_maskblack", PluginMask8(kW, kH, Background::kPaintBlack), none, hatch_brushes);
  // Adds a playback scenario with the mask_pair flag set. It captures out by reference, which
  // works because it is called only while this function runs.
  auto mask_pair = [&](const std::string& name, std::function<test::Bytes()> emf) {
    Scenario sc;
    sc.name = "maskpair_" + name;
    sc.canvas = PluginMask8(kW, kH, Background::kZero);
    sc.emf = std::move(emf);
    sc.mask_pair = true;
    out.push_back(std::move(sc));
  };
  mask_pair("hatch_brushes", hatch_brushes);
  mask_pair("shapes", [=] { return ShapesEmf(FrameFor(kW, kH), px, mm); });
  // Sets every piece of state a record can set and leaves it set: what survives PlayEnhMetaFile
  // shows in the second pass and in the logged DC state.
  mask_pair("state_left_behind", plain([](test::EmfWriter& w) {
              w.SetBkMode(TRANSPARENT).SetBkColor(RGB(1, 2, 3)).SetTextColor(RGB(4, 5, 6));
              w.SetRop2(R2_XORPEN).SetPolyFillMode(WINDING).SetStretchBltMode(HALFTONE);
              w.SetBrushOrg(3, 4).SetArcDirection(AD_CLOCKWISE).SetMiterLimit(7);
              w.Record(22, {TA_BOTTOM});  // EMR_SETTEXTALIGN
              // No stock brush is selected and nothing is deleted afterwards, unlike in the other
              // cases, so the brush too is still in use when the metafile ends.
              w.CreateBrush(1, BS_HATCHED, kBlue, HS_CROSS).Select(1);
              w.SetWorldTransform(XFORM{1, 0, 0, 1, 1, 1}).IntersectClipRect(0, 0, 30, 20);
              w.Rectangle(2, 2, 25, 18);
              // Comes after the rectangle, so it cannot change the drawing of this pass; it exists
              // only as state left at the end.
              w.SetMapMode(MM_ANISOTROPIC).SetWindowExt(2, 2).SetViewportExt(1, 1);
            }));
  AddEmf(out, "emf_shapes_maskwhite", PluginMask8(kW, kH, Background::kPaintWhite), none,
         [=] { return ShapesEmf(FrameFor(kW, kH), px, mm); });
  AddEmf(out, "emf_shapes_maskblack", PluginMask8(kW, kH, Background::kPaintBlack), none,
         [=] { return ShapesEmf(FrameFor(kW, kH), px, mm); });
  AddEmf(out, "emf_extcreatepen", Rgb24(kW, kH), none, plain([](test::EmfWriter& w) {
           // The zigzag below has sharp corners and open ends, so a width of 3 makes the bevel
           // joins and square caps visible.
           w.ExtCreatePen(1, PS_GEOMETRIC | PS_SOLID | PS_ENDCAP_SQUARE | PS_JOIN_BEVEL, 3, BS_SOLID, kRed, 0);
           w.Select(1);
           const POINTL p[] = {{3, 26}, {12, 4}, {22, 24}, {36, 3}};
           w.Polyline16(p);
           static const uint32_t kDashes[] = {4, 2};
           // A cosmetic pen must have width 1; the array gives the lengths of its dash and its
           // gap.
           w.ExtCreatePen(2, PS_COSMETIC | PS_USERSTYLE, 1, BS_SOLID, kBlue, 0, kDashes);
           // The second pen is selected before the first is deleted, so no deleted pen is ever
           // current.
           w.Select(2).Delete(1);
           w.MoveTo(1, 28).LineTo(38, 28);
           w.SelectStock(BLACK_PEN).Delete(2);
         }));
  AddEmf(out, "emf_poly16", Rgb24(kW, kH), none, plain([](test::EmfWriter& w) {
           w.CreateBrush(1, BS_SOLID, kGreen, 0).Select(1);
           const std::vector<std::vector<POINTL>> polys = {{{2, 2}, {20, 2}, {20, 20}, {2, 20}},
                                                           {{8, 8}, {30, 8}, {30, 28}, {8, 28}}};
           // Both squares are listed in the same turning direction, so their overlap has winding
           // number 2 and is filled; ALTERNATE would leave it open.
           w.SetPolyFillMode(WINDING);
           w.PolyPolygon16(polys);
           const POINTL tri[] = {{22, 1}, {38, 12}, {25, 16}};
           w.Polygon16(tri);
           const std::vector<std::vector<POINTL>> lines = {{{1, 29}, {39, 22}}, {{33, 18}, {37, 29}, {30, 27}}};
           w.PolyPolyline16(lines);
           w.MoveTo(2, 25);
           const POINTL to[] = {{6, 22}, {10, 27}, {14, 22}};
           w.PolylineTo16(to);
           // PolylineTo moves the current position to its last point, so this line must start at
           // (14, 22) and not at the MoveTo above.
           w.LineTo(18, 27);
           w.SelectStock(WHITE_BRUSH).Delete(1);
         }));
  AddEmf(out, "emf_setpixelv", Cube8(kW, kH), none, plain([](test::EmfWriter& w) {
           for (int32_t i = 0; i < 40; ++i) {
             // The row wraps at 30 and the blue part at 256, so i = 7 gives row 19 and blue 280 &
             // 0xFF = 24. The colours mostly fall between palette entries and have to be matched
             // one by one.
             w.SetPixelV(i, (i * 7) % 30, RGB(i * 6, 255 - i * 6, (i * 40) & 0xFF));
           }
         }));
  AddEmf(out, "emf_rop2_cube8", Cube8(kW, kH, Background::kPattern), none,
         plain([](test::EmfWriter& w) {
           w.CreateBrush(1, BS_SOLID, kOrange, 0).Select(1);
           // Runs through the sixteen binary raster operations, R2_BLACK to R2_WHITE, in two rows
           // of eight. The boxes are 6 wide at a spacing of 5, so neighbours overlap and each
           // operation also works on the result of the one before it.
           for (uint32_t r = 1; r <= 16; ++r) {
             w.SetRop2(r);
             const int32_t x = static_cast<int32_t>((r - 1) % 8) * 5;
             const int32_t y = static_cast<int32_t>((r - 1) / 8) * 15;
             w.Rectangle(x, y, x + 6, y + 14);
           }
           w.SelectStock(WHITE_BRUSH).Delete(1);
         }));
  AddEmf(out, "emf_palette_cube8", Cube8(kW, kH), none, plain([](test::EmfWriter& w) {
           const COLORREF entries[] = {RGB(255, 0, 0), RGB(0, 128, 255), RGB(77, 77, 77), RGB(10, 250, 10)};
           // PALETTEINDEX refers to the palette selected at the time, so selecting and realizing
           // it comes before the brushes are used. It takes slot 1; the brushes start at 2.
           w.CreatePalette(1, entries).SelectPalette(1).RealizePalette();
           for (uint32_t i = 0; i < 4; ++i) {
             w.CreateBrush(2 + i, BS_SOLID, PALETTEINDEX(i), 0).Select(2 + i);
             w.Rectangle(static_cast<int32_t>(i) * 10, 0, static_cast<int32_t>(i) * 10 + 9, 14);
             w.SelectStock(WHITE_BRUSH).Delete(2 + i);
           }
           // PALETTERGB asks for the nearest entry of the palette. Of the four, entry 1, RGB(0,
           // 128, 255), is the closest to this colour.
           w.CreateBrush(6, BS_SOLID, PALETTERGB(0, 120, 250), 0).Select(6);
           w.Rectangle(0, 15, 39, 29);
           w.SelectStock(WHITE_BRUSH).Delete(6);
           // The default palette replaces the created one, which may then be deleted.
           w.SelectStock(DEFAULT_PALETTE).Delete(1);
         }));
  AddEmf(out, "emf_metargn_offsetclip", Rgb24(kW, kH), none, plain([](test::EmfWriter& w) {
           // SetMetaRgn moves the clip so far into the meta region and starts a new clip; drawing
           // is limited by both.
           w.IntersectClipRect(2, 2, 30, 25).SetMetaRgn();
           // The offset moves the new clip only: it goes from (10, 0)-(40, 30) to (6, 3)-(36, 33),
           // and with the unmoved meta region leaves (6, 3)-(30, 25).
           w.IntersectClipRect(10, 0, 40, 30).OffsetClipRgn(-4, 3);
           w.CreateBrush(1, BS_SOLID, kGreen, 0).Select(1);
           w.Rectangle(0, 0, 40, 30);
           w.SelectStock(WHITE_BRUSH).Delete(1);
         }));
  AddEmf(out, "emf_alphablend_constant", pattern, none, plain([](test::EmfWriter& w) {
           const test::PackedDibParts dib = test::PackDib(SourceDib(24, 19, 13));
           // A constant alpha of 128 out of 255 mixes source and canvas about half and half. The 0
           // after it means the source has no alpha of its own.
           w.AlphaBlend(2, 2, 19, 13, 0, 0, 19, 13, 128, 0, dib);
           w.AlphaBlend(18, 12, 21, 17, 1, 1, 15, 10, 200, 0, dib);
         }));
  AddEmf(out, "emf_alphablend_srcalpha", pattern, none, plain([](test::EmfWriter& w) {
           // Premultiplied 32-bit source: alpha = x * 16 + y, colours scaled by it.
           test::DibDesc d = SourceDib(32, 15, 11);
           // AlphaBlend expects colours already multiplied by their alpha. Each pixel is four
           // bytes with alpha last, so the first three are scaled and the alpha is kept: a value
           // of 200 at alpha 51 becomes 200 * 51 / 255 = 40.
           for (size_t i = 0; i + 3 < d.bits.size(); i += 4) {
             const uint32_t a = d.bits[i + 3];
             for (size_t c = 0; c < 3; ++c) d.bits[i + c] = static_cast<uint8_t>(d.bits[i + c] * a / 255);
           }
           const test::PackedDibParts dib = test::PackDib(d);
           w.AlphaBlend(3, 3, 15, 11, 0, 0, 15, 11, 255, 1, dib);
           // Here the constant 160 scales the source's own alpha and colours further, on top of
           // the stretch from 15 x 11 to 18 x 20.
           w.AlphaBlend(20, 8, 18, 20, 0, 0, 15, 11, 160, 1, dib);
         }));
  AddEmf(out, "emf_roundrect", Rgb24(kW, kH), none, plain([](test::EmfWriter& w) {
           w.CreateBrush(1, BS_SOLID, kOrange, 0).Select(1);
           // The last two values are the full width and height of the corner ellipse, so the
           // corners have radii of 5 and 4.
           w.RoundRect(2, 2, 37, 27, 10, 8);
           w.SelectStock(WHITE_BRUSH).Delete(1);
         }));
  AddEmf(out, "emf_delete_selected", Rgb24(kW, kH), none, plain([](test::EmfWriter& w) {
           // The selected brush is deleted while in use; later drawing must still work.
           w.CreateBrush(1, BS_SOLID, kRed, 0).Select(1).Delete(1);
           w.Rectangle(2, 2, 20, 20);
           // Slot 1 is filled again straight after the delete above, so a player has to accept a
           // new object there.
           w.CreateBrush(1, BS_SOLID, kBlue, 0).Select(1);
           w.Rectangle(15, 10, 35, 28);
           w.SelectStock(WHITE_BRUSH).Delete(1);
         }));
  AddEmf(out, "emf_stock_objects", Rgb24(kW, kH), none, plain([](test::EmfWriter& w) {
           // The stock brushes from white to black are numbers 0 to 4, drawn as five columns 8
           // units apart with black and white pens in turn.
           for (uint32_t i = WHITE_BRUSH; i <= BLACK_BRUSH; ++i) {
             w.SelectStock(i);
             w.SelectStock(i % 2 ? WHITE_PEN : BLACK_PEN);
             w.Rectangle(static_cast<int32_t>(i) * 8, 2, static_cast<int32_t>(i) * 8 + 7, 27);
           }
           w.SelectStock(NULL_PEN).SelectStock(BLACK_BRUSH);
           w.Ellipse(5, 20, 35, 29);
         }));
  AddEmf(out, "emf_savedc_objects", Rgb24(kW, kH), none, plain([](test::EmfWriter& w) {
           w.CreateBrush(1, BS_SOLID, kRed, 0).Select(1);
           w.SaveDC();
           w.CreateBrush(2, BS_SOLID, kBlue, 0).Select(2);
           // Set inside the saved level, so the restore must undo the halving as well as the blue
           // brush. At this scale the blue box ends near 20 instead of 40.
           w.SetMapMode(MM_ANISOTROPIC).SetWindowExt(2, 2).SetViewportExt(1, 1);
           w.Rectangle(2, 2, 40, 40);
           w.RestoreDC(-1);
           w.Rectangle(22, 12, 38, 28);  // red again, unscaled
           // Both brushes keep their slots until here: the saved state refers to the first one,
           // which must still exist when it is restored.
           w.SelectStock(WHITE_BRUSH).Delete(1).Delete(2);
         }));
  AddEmf(out, "emf_comment_and_unknown", Rgb24(kW, kH), none, plain([](test::EmfWriter& w) {
           const uint8_t data[] = {'G', 'D', 'I', 'C', 2, 0, 0, 0};
           w.Comment(data);
           w.Record(200, {1, 2, 3});  // an unknown record type is skipped
           // Drawn after the comment and the unknown record, so it appears only if the player
           // steps over both by their stated sizes.
           w.CreateBrush(1, BS_SOLID, kGreen, 0).Select(1);
           w.Rectangle(4, 4, 30, 25);
           w.SelectStock(WHITE_BRUSH).Delete(1);
         }));
}

// Seeded random drawings: many primitives with mixed state in one scene, so interactions nobody
// thought to write down get compared too. The generator is ours (an LCG), identical on both targets.
class Lcg {
 public:
  // The multiplication spreads the small seeds apart, so seeds 1 and 2 do not begin with nearly
  // equal states. Unsigned arithmetic wraps at 32 bits, which is well defined.
  explicit Lcg(uint32_t seed) : state_(seed * 2654435761u + 1) {}
  int32_t Next(int32_t lo, int32_t hi) {  // inclusive
    // The low bits of such a generator repeat quickly, so the lowest eight are dropped before the
    // remainder is taken. For Next(-6, 54) the span is 61, the remainder 0 to 60 and the result -6
    // to 54. hi must not be below lo; a span of 0 would divide by zero.
    state_ = state_ * 1664525u + 1013904223u;
    return lo + static_cast<int32_t>((state_ >> 8) % static_cast<uint32_t>(hi - lo + 1));
  }

 private:
  uint32_t state_;
};

// Builds a scene from seed alone: a background colour, then 14 rounds of one state change and one
// primitive. State carries over from round to round, so each figure depends on all the changes
// before it.
Program RandomScene(uint32_t seed, int32_t w, int32_t h) {
  Lcg r(seed);
  Program p;
  static const COLORREF kColors[] = {kBlack, kRed, kBlue, kGreen, kOrange, RGB(128, 128, 128),
                                     RGB(255, 255, 255), RGB(90, 10, 160)};
  // The range 0 to 7 has to match the eight entries of kColors.
  auto color = [&] { return static_cast<int32_t>(kColors[r.Next(0, 7)]); };
  // Coordinates reach 6 units past the canvas on either side, and boxes are not put in order, so
  // clipped and inverted figures turn up as well.
  auto x = [&] { return r.Next(-6, w + 6); };
  auto y = [&] { return r.Next(-6, h + 6); };
  p.Do(OpKind::kBkColor, color());
  for (int i = 0; i < 14; ++i) {
    switch (r.Next(0, 5)) {  // state changes
      // Styles 0 to 4 run from solid to dash-dot-dot and leave out the null pen. About two pens in
      // three have width 1, the width at which the dashed styles take effect.
      case 0: p.Do(OpKind::kPen, r.Next(0, 4), r.Next(0, 2) == 0 ? r.Next(2, 4) : 1, color()); break;
      case 1: p.Do(OpKind::kBrush, color()); break;
      case 2: p.Do(OpKind::kHatch, r.Next(HS_HORIZONTAL, HS_DIAGCROSS), color()); break;
      case 3: p.Do(OpKind::kRop2, r.Next(R2_BLACK, R2_WHITE)); break;
      case 4: p.Do(OpKind::kBkMode, r.Next(TRANSPARENT, OPAQUE)); break;
      default: p.Do(OpKind::kPolyFillMode, r.Next(ALTERNATE, WINDING)); break;
    }
    switch (r.Next(0, 5)) {  // a primitive
      case 0: p.Do(OpKind::kRect, x(), y(), x(), y()); break;
      case 1: p.Do(OpKind::kEllipse, x(), y(), x(), y()); break;
      case 2: {
        std::vector<POINT> pts;
        const int n = r.Next(3, 7);
        for (int k = 0; k < n; ++k) pts.push_back(POINT{x(), y()});
        p.Points(OpKind::kPolygon, pts);
        break;
      }
      case 3: {
        std::vector<POINT> pts;
        const int n = r.Next(2, 6);
        for (int k = 0; k < n; ++k) pts.push_back(POINT{x(), y()});
        p.Points(OpKind::kPolyline, pts);
        break;
      }
      case 4: p.Do(OpKind::kMoveTo, x(), y()).Do(OpKind::kLineTo, x(), y()); break;
      // Clips are only ever narrowed and never reset within a scene, so late figures may be cut to
      // little or nothing.
      default: p.Do(OpKind::kIntersect, x(), y(), x(), y()); break;
    }
  }
  return p;
}

void AddRandom(std::vector<Scenario>& out) {
  for (uint32_t seed = 1; seed <= 16; ++seed) {
    // Every fourth seed uses 8-bit grey, so four of the sixteen scenes add colour matching to the
    // mix.
    AddBoth(out, "random_" + std::to_string(seed), RandomScene(seed, 48, 36),
            seed % 4 == 0 ? Grey8(48, 36, Background::kPattern) : Rgb24(48, 36, Background::kPattern));
  }
  // Advanced graphics mode (which playback uses) makes Rectangle and Ellipse include their right and
  // bottom edges; inverted and one-pixel boxes are where that rule and normalisation interact.
  Program inverted;
  // An identity transform changes no coordinate, but the step makes RunDirect switch to
  // GM_ADVANCED, which the direct picture needs to be comparable with playback.
  inverted.Xform(OpKind::kSetXform, {1, 0, 0, 1, 0, 0});
  inverted.Do(OpKind::kPen, PS_SOLID, 1, static_cast<int32_t>(kBlue)).Do(OpKind::kBrush, static_cast<int32_t>(kOrange));
  static const RECT kBoxes[] = {{2, 2, 8, 6},   {18, 2, 12, 6}, {22, 6, 28, 2}, {38, 6, 32, 2},
                                {2, 10, 3, 11}, {6, 11, 5, 10}, {9, 10, 9, 14}, {12, 10, 16, 10}};
  // The boxes include swapped corners on either axis, one-unit boxes, and two without width or
  // height. The ellipses repeat them 14 units lower.
  for (const RECT& b : kBoxes) inverted.Do(OpKind::kRect, b.left, b.top, b.right, b.bottom);
  for (const RECT& b : kBoxes) inverted.Do(OpKind::kEllipse, b.left, b.top + 14, b.right, b.bottom + 14);
  AddBoth(out, "advanced_inverted_boxes", inverted);
  {
    Scenario s;
    s.name = "emf_identity_inverted_boxes";
    s.canvas = Rgb24(kW, kH);
    s.emf = [inverted] {
      // At 1000 pixels per 100 mm one pixel is 10 frame units, so a frame of 400 x 300 is exactly
      // 40 x 30 pixels. The EMF that AddBoth makes of this program has a slightly uneven scale
      // instead.
      test::EmfWriter w(RECTL{0, 0, 10 * kW, 10 * kH}, RECTL{0, 0, kW - 1, kH - 1}, SIZEL{1000, 1000}, SIZEL{100, 100});
      RunEmf(inverted, w);
      return w.Finish();
    };
    out.push_back(std::move(s));
  }
  // The same scenes on a reference device where the frame maps 1:1 (10 x 0.01 mm per pixel), to
  // tell playback from the frame transform.
  for (uint32_t seed = 1; seed <= 16; ++seed) {
    Scenario s;
    s.name = "emf_identity_random_" + std::to_string(seed);
    s.canvas = seed % 4 == 0 ? Grey8(48, 36, Background::kPattern) : Rgb24(48, 36, Background::kPattern);
    // The same arguments as in the first loop, so this is the program of random_ with the same
    // seed and only the frame and device differ.
    const Program program = RandomScene(seed, 48, 36);
    s.emf = [program] {
      test::EmfWriter w(RECTL{0, 0, 480, 360}, RECTL{0, 0, 47, 35}, SIZEL{1000, 1000}, SIZEL{100, 100});
      RunEmf(program, w);
      return w.Finish();
    };
    out.push_back(std::move(s));
  }
}

// Malformed files: whether SetEnhMetaFileBits accepts them, and how much PlayEnhMetaFile draws, must
// match; the linux player must in any case neither crash nor read outside the bytes.
void AddMalformed(std::vector<Scenario>& out) {
  const RECT none{0, 0, 0, 0};
  using Knob = std::function<void(test::EmfWriter&)>;
  // The standard shapes, with one knob turned before and one after the drawing.
  auto bad = [&](const std::string& name, Knob before, Knob after) {
    // The before knob writes the first records after the header and the after knob acts on a
    // complete drawing, just ahead of Finish. Knobs that patch at fixed offsets rely on this order
    // and on the 108-byte header.
    AddEmf(out, "bad_" + name, Rgb24(kW, kH), none, [before, after] {
      test::EmfWriter w(FrameFor(kW, kH), RECTL{0, 0, kW - 1, kH - 1});
      before(w);
      Program p;
      Shapes(p, {0, 0, kW, kH});
      RunEmf(p, w);
      after(w);
      return w.Finish();
    });
  };
  const Knob nothing = [](test::EmfWriter&) {};
  // The counts in the header no longer agree with the records. A player may not size its reads or
  // its handle table by such a count alone.
  bad("nrecords_small", nothing, [](test::EmfWriter& w) { w.OverrideRecordCount(3); });
  bad("nrecords_large", nothing, [](test::EmfWriter& w) { w.OverrideRecordCount(100000); });
  bad("nbytes_large", nothing, [](test::EmfWriter& w) { w.OverrideByteCount(1u << 20); });
  bad("nbytes_small", nothing, [](test::EmfWriter& w) { w.OverrideByteCount(200); });
  bad("no_eof", nothing, [](test::EmfWriter& w) { w.OmitEof(); });
  // The drawing uses slots 1 to 7, so a table of two entries has no room for most of them.
  bad("nhandles_small", nothing, [](test::EmfWriter& w) { w.OverrideHandleCount(2); });
  // Byte 4 of the file is the size of the header record; 80 is less than the smallest valid header
  // of 88.
  bad("header_size_80", nothing, [](test::EmfWriter& w) { w.PatchU32(4, 80); });
  // Bytes 40 and 44 hold the signature and the version.
  bad("bad_signature", nothing, [](test::EmfWriter& w) { w.PatchU32(40, 0x12345678); });
  bad("version_zero", nothing, [](test::EmfWriter& w) { w.PatchU32(44, 0); });
  // Record sizes in an EMF are multiples of four, which 14 is not.
  bad("unaligned_record_size", nothing, [](test::EmfWriter& w) {
    // The first record after the header claims 2 bytes more than it has.
    w.PatchU32(108 + 4, 14);
  });
  bad("record_past_end", nothing, [](test::EmfWriter& w) {
    // The offset is taken before the record is written, since it then moves on. The size field is
    // 4 bytes into a record, after the type.
    const size_t at = w.NextRecordOffset();
    w.Record(43, {1, 1, 10, 10});  // Rectangle whose size runs past the file
    w.PatchU32(at + 4, 4000);
  });
  // The record is the first after the header, so its size is at 108 + 4. A player that advances by
  // the stated size would stay on a record of size 0 for ever.
  bad("zero_size_record", [](test::EmfWriter& w) { w.Record(43, {1, 1, 10, 10}).PatchU32(108 + 4, 0); },
      nothing);
  // Slots 40 and 41 are never created; the drawing goes up to 7.
  bad("handle_out_of_range", [](test::EmfWriter& w) { w.Select(40); w.Delete(41); }, nothing);
  bad("handle_zero", [](test::EmfWriter& w) { w.CreateBrush(0, BS_SOLID, kRed, 0).Select(0); }, nothing);
  // The second brush lands in a slot already in use. RunEmf also counts from 1, so the first pen
  // of the drawing goes into this slot again.
  bad("create_twice", [](test::EmfWriter& w) {
        w.CreateBrush(1, BS_SOLID, kRed, 0).CreateBrush(1, BS_SOLID, kBlue, 0).Select(1);
        w.Rectangle(0, 0, 40, 30);
      }, nothing);
  // Asks for five levels when the metafile saved one.
  bad("restoredc_too_far", [](test::EmfWriter& w) { w.SaveDC().IntersectClipRect(0, 0, 20, 20).RestoreDC(-5); },
      nothing);
  // A positive number names a saved level outright instead of counting back from the latest.
  bad("restoredc_positive", [](test::EmfWriter& w) { w.SaveDC().IntersectClipRect(0, 0, 20, 20).RestoreDC(1); },
      nothing);
  // The top bit marks a stock object, which has no slot to free.
  bad("delete_stock", [](test::EmfWriter& w) { w.Delete(0x80000000u | BLACK_PEN); }, nothing);
  bad("polygon_count_overflow", [](test::EmfWriter& w) {
        const size_t at = w.NextRecordOffset();
        const POINTL pts[] = {{1, 1}, {30, 2}, {10, 25}};
        w.Polygon(pts);
        // The point count follows 8 bytes of record header and 16 of bounds. At 8 bytes a point,
        // 0x40000000 points make 2^33 bytes, which is 0 in 32-bit arithmetic, so a size check done
        // that way would pass.
        w.PatchU32(at + 24, 0x40000000u);  // cptl far beyond the record
      }, nothing);
  bad("polypolygon_counts_mismatch", [](test::EmfWriter& w) {
        const size_t at = w.NextRecordOffset();
        const std::vector<std::vector<POINTL>> polys = {{{1, 1}, {20, 1}, {20, 20}}, {{5, 5}, {30, 5}, {30, 28}}};
        w.PolyPolygon16(polys);
        // The first polygon count comes after the number of polygons at 24 and the total at 28.
        // The counts now sum to 5 + 3 = 8 against a total of 6.
        w.PatchU32(at + 32, 5);  // first count 5: the counts now sum past cpts
      }, nothing);
  bad("stretchdibits_bits_outside", [](test::EmfWriter& w) {
        const size_t at = w.NextRecordOffset();
        const test::PackedDibParts dib = test::PackDib(SourceDib(24, 11, 9));
        w.StretchDIBits(2, 2, 11, 9, 0, 0, 11, 9, dib, DIB_RGB_COLORS, SRCCOPY);
        w.PatchU32(at + 56, 100000);  // offBitsSrc beyond the record
      }, nothing);
  bad("stretchdibits_short_bits", [](test::EmfWriter& w) {
        const size_t at = w.NextRecordOffset();
        const test::PackedDibParts dib = test::PackDib(SourceDib(24, 11, 9));
        w.StretchDIBits(2, 2, 11, 9, 0, 0, 11, 9, dib, DIB_RGB_COLORS, SRCCOPY);
        // Nine rows of 36 bytes need 324, and the record now admits to only 40.
        w.PatchU32(at + 60, 40);  // cbBitsSrc smaller than 9 rows need
      }, nothing);
  bad("stretchdibits_huge_dib", [](test::EmfWriter& w) {
        const size_t at = w.NextRecordOffset();
        const test::PackedDibParts dib = test::PackDib(SourceDib(24, 11, 9));
        w.StretchDIBits(2, 2, 11, 9, 0, 0, 11, 9, dib, DIB_RGB_COLORS, SRCCOPY);
        // The fixed part of the record is 80 bytes and the bitmap header follows it, with the
        // width 4 bytes in. Multiplying this width by 24 bits overflows 32 bits, so the row size
        // has to be computed in a wider type or refused.
        w.PatchU32(at + 80 + 4, 0x7FFFFFFF);  // biWidth
      }, nothing);
  bad("bitblt_no_bitmap_with_source_rop", [](test::EmfWriter& w) {
        // SRCCOPY needs a source, but the record carries none.
        w.BitBlt(2, 2, 20, 15, SRCCOPY, 0, 0, nullptr);
      }, nothing);
  bad("dibpattern_bad_header", [](test::EmfWriter& w) {
        const size_t at = w.NextRecordOffset();
        w.CreateDibPatternBrush(1, DIB_RGB_COLORS, test::PackDib(SourceDib(24, 8, 8))).Select(1);
        // The bitmap header starts at 32 in this record, after the record header and six 32-bit
        // fields.
        w.PatchU32(at + 32, 12);  // biSize 12 (a core header) with a 40-byte body
        w.Rectangle(0, 0, 40, 30);
      }, nothing);
  // This matrix sends every point to (5, 5) and has no inverse.
  bad("xform_singular", [](test::EmfWriter& w) { w.SetWorldTransform(XFORM{0, 0, 0, 0, 5, 5}); }, nothing);
  // At this scale even a coordinate of 1 lies far outside the 32-bit range, so converting to
  // device units must cope with overflow.
  bad("xform_huge", [](test::EmfWriter& w) { w.SetWorldTransform(XFORM{1e30f, 0, 0, 1e30f, 0, 0}); }, nothing);
  bad("window_ext_zero", [](test::EmfWriter& w) {
        // A zero window extent would be the divisor of the logical-to-device scale.
        w.SetMapMode(MM_ANISOTROPIC).SetWindowExt(0, 0).SetViewportExt(40, 30);
      }, nothing);
  bad("mapmode_invalid", [](test::EmfWriter& w) { w.SetMapMode(99); }, nothing);
  // The valid operations are 1 to 16; these two values lie just outside at either end.
  bad("rop2_invalid", [](test::EmfWriter& w) { w.SetRop2(0); w.SetRop2(17); }, nothing);
  bad("unknown_records", [](test::EmfWriter& w) {
        // Type 1 is the header's own type, here in the middle of the file. The shapes after these
        // records show whether the player carried on.
        w.Record(0, {}).Record(69, {7}).Record(1, {0, 0, 0, 0}).Record(0xFFFFFFFFu, {1, 2});
      }, nothing);
}

}  // namespace

// Appends to out in a fixed order and leaves what is already there. The scenarios own copies of
// their programs, so they can be run in any order after this returns.
void AddEmfScenarios(std::vector<Scenario>& out) {
  AddMappings(out);
  AddTransforms(out);
  AddClipping(out);
  AddPathsAndCurves(out);
  AddPlayback(out);
  AddRandom(out);
  AddMalformed(out);
}

}  // namespace qel::conformance
