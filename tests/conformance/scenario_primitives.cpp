// Direct-GDI scenarios for shapes, pens, brushes, SetPixel and the 16 ROP2 codes.
// Coordinates are chosen awkward on purpose (odd sizes, inverted and zero-size rects, every octant),
// because edge ownership is where two GDIs part ways first.
#include <cmath>
#include <string>

#include "tests/conformance/scenario.h"

namespace qel::conformance {

namespace {

constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr COLORREF kRed = RGB(220, 20, 60);
constexpr COLORREF kBlue = RGB(30, 60, 200);
constexpr COLORREF kGreen = RGB(20, 160, 40);
constexpr COLORREF kOrange = RGB(250, 150, 10);

// Selects pen and brush for one drawing step and deletes them afterwards (stock objects ignore it).
void Paint(HDC dc, HPEN pen, HBRUSH brush, const std::function<void(HDC)>& step) {
  // A null handle makes SelectObject fail, so the DC keeps the pen or brush it had and the step
  // still draws, with the wrong tool. Scenarios whose creation call may fail therefore log the
  // handle first.
  HGDIOBJ old_pen = SelectObject(dc, pen);
  HGDIOBJ old_brush = SelectObject(dc, brush);
  step(dc);
  // Both old objects go back before the deletes, because GDI does not free a pen or brush that is
  // still selected into a DC. Paint takes ownership of both handles, so a caller must not use them
  // again.
  SelectObject(dc, old_brush);
  SelectObject(dc, old_pen);
  DeleteObject(brush);
  DeleteObject(pen);
}

HPEN StockPen(int index) { return static_cast<HPEN>(GetStockObject(index)); }
HBRUSH StockBrush(int index) { return static_cast<HBRUSH>(GetStockObject(index)); }

// Stores a scenario without drawing it. The draw function runs after the builder's locals are
// gone, so the lambdas passed here capture by value and reach point arrays only where those are
// static. The inner lambdas handed to Paint may capture by reference, since Paint calls them
// before it returns.
void Add(std::vector<Scenario>& out, std::string name, Canvas canvas,
         std::function<void(HDC, Log&)> draw) {
  Scenario s;
  s.name = std::move(name);
  s.canvas = std::move(canvas);
  s.draw = std::move(draw);
  out.push_back(std::move(s));
}

// One row of the rectangle table. Only the first count entries of rects are drawn; the others are
// zero-filled by aggregate initialisation. A row that needs more than four boxes needs a larger
// array.
struct RectCase {
  const char* name;
  int pen_style;
  int pen_width;
  bool null_brush;
  RECT rects[4];
  int count;
};

void AddRects(std::vector<Scenario>& out) {
  // Rectangle leaves out the right and bottom coordinates, so {3, 4, 20, 15} with a one-pixel pen
  // covers x 3 to 19 and y 4 to 14. With a null pen the figure shrinks by one more pixel each way:
  // {22, 4, 23, 5} leaves nothing and {24, 4, 26, 6} a single pixel. In rect_thin, {12, 5, 12, 20}
  // has no width at all.
  static const RectCase kCases[] = {
      {"rect_basic", PS_SOLID, 1, false, {{3, 4, 20, 15}}, 1},
      {"rect_inverted", PS_SOLID, 1, false, {{20, 15, 3, 4}, {28, 2, 22, 9}}, 2},
      {"rect_thin", PS_SOLID, 1, false, {{5, 5, 6, 20}, {8, 5, 10, 20}, {12, 5, 12, 20}, {14, 5, 17, 7}}, 4},
      {"rect_nullpen", PS_NULL, 1, false, {{3, 4, 20, 15}, {22, 4, 23, 5}, {24, 4, 26, 6}}, 3},
      {"rect_nullbrush", PS_SOLID, 1, true, {{3, 4, 20, 15}, {22, 22, 23, 23}}, 2},
      {"rect_pen2", PS_SOLID, 2, false, {{5, 5, 25, 20}}, 1},
      {"rect_pen3", PS_SOLID, 3, false, {{5, 5, 25, 20}, {2, 23, 6, 27}}, 2},
      {"rect_pen4", PS_SOLID, 4, false, {{5, 5, 25, 20}}, 1},
      {"rect_insideframe3", PS_INSIDEFRAME, 3, false, {{5, 5, 25, 20}, {2, 23, 6, 27}}, 2},
      // Boxes narrower than the pen: the shrunk sides cross over.
      {"rect_insideframe7_narrow", PS_INSIDEFRAME, 7, false, {{3, 4, 26, 5}, {3, 9, 26, 12}, {4, 16, 6, 28}, {9, 20, 12, 29}}, 4},
      {"rect_offcanvas", PS_SOLID, 1, false, {{-5, -5, 10, 40}, {25, -3, 40, 10}, {-100, 28, 100, 30}}, 3},
  };
  for (const RectCase& c : kCases) {
    Add(out, c.name, Rgb24(31, 29), [c](HDC dc, Log& log) {
      // PS_NULL rows use the stock null pen and ignore pen_width. Handing a stock object to Paint
      // is harmless because deleting it has no effect.
      Paint(dc, c.pen_style == PS_NULL ? StockPen(NULL_PEN) : CreatePen(c.pen_style, c.pen_width, kBlue),
            c.null_brush ? StockBrush(NULL_BRUSH) : CreateSolidBrush(kRed), [&](HDC d) {
              for (int i = 0; i < c.count; ++i) {
                const RECT& r = c.rects[i];
                log.Add("Rectangle", Rectangle(d, r.left, r.top, r.right, r.bottom));
              }
            });
    });
  }
  Add(out, "roundrect", Rgb24(33, 33), [](HDC dc, Log& log) {
    Paint(dc, CreatePen(PS_SOLID, 1, kBlue), CreateSolidBrush(kOrange), [&](HDC d) {
      log.Add("RoundRect", RoundRect(d, 3, 3, 28, 20, 8, 6));
      // The last two arguments are the full width and height of the corner ellipse, not radii.
      // Here 30 by 30 exceeds the 25 by 9 box, so the corners have to be cut down to fit. The call
      // above uses 8 by 6 in a 25 by 17 box, and the one below 2 by 2 in a box only 3 wide.
      log.Add("RoundRect", RoundRect(d, 3, 22, 28, 31, 30, 30));
      log.Add("RoundRect", RoundRect(d, 29, 3, 32, 9, 2, 2));
    });
  });
}

// Like RectCase, but with its own canvas size, as ellipse_large needs 64 by 48. At most eight
// boxes fit, and count gives the number in use.
struct EllipseCase {
  const char* name;
  int pen_style;
  int pen_width;
  int width;
  int height;
  RECT rects[8];
  int count;
};

void AddEllipses(std::vector<Scenario>& out) {
  // The tiny boxes measure 1x1, 2x2, 3x3, 4x4, 5x5, 6x4, 3x8 and 16x2. The null-pen row repeats
  // them, so a mismatch in both rows points to the fill and one in the first row alone to the
  // outline. ellipse_inverted is the first box of ellipse_medium with its corners swapped.
  static const EllipseCase kCases[] = {
      {"ellipse_tiny", PS_SOLID, 1, 32, 24,
       {{2, 2, 3, 3}, {5, 2, 7, 4}, {9, 2, 12, 5}, {14, 2, 18, 6}, {20, 2, 25, 7}, {2, 10, 8, 14},
        {10, 10, 13, 18}, {15, 10, 31, 12}}, 8},
      {"ellipse_tiny_nullpen", PS_NULL, 1, 32, 24,
       {{2, 2, 3, 3}, {5, 2, 7, 4}, {9, 2, 12, 5}, {14, 2, 18, 6}, {20, 2, 25, 7}, {2, 10, 8, 14},
        {10, 10, 13, 18}, {15, 10, 31, 12}}, 8},
      {"ellipse_medium", PS_SOLID, 1, 33, 29, {{3, 3, 28, 20}, {4, 21, 21, 28}}, 2},
      {"ellipse_medium_nullpen", PS_NULL, 1, 33, 29, {{3, 3, 28, 20}, {4, 21, 21, 28}}, 2},
      {"ellipse_pen3", PS_SOLID, 3, 33, 29, {{3, 3, 28, 20}, {4, 21, 12, 28}}, 2},
      {"ellipse_inverted", PS_SOLID, 1, 33, 29, {{28, 20, 3, 3}}, 1},
      {"ellipse_large", PS_SOLID, 1, 64, 48, {{1, 1, 63, 47}, {20, 10, 45, 41}}, 2},
      {"ellipse_offcanvas", PS_SOLID, 1, 32, 32, {{-10, -6, 20, 18}, {16, 16, 50, 40}}, 2},
  };
  for (const EllipseCase& c : kCases) {
    Add(out, c.name, Rgb24(c.width, c.height), [c](HDC dc, Log& log) {
      Paint(dc, c.pen_style == PS_NULL ? StockPen(NULL_PEN) : CreatePen(c.pen_style, c.pen_width, kBlue),
            CreateSolidBrush(kGreen), [&](HDC d) {
              for (int i = 0; i < c.count; ++i) {
                const RECT& r = c.rects[i];
                log.Add("Ellipse", Ellipse(d, r.left, r.top, r.right, r.bottom));
              }
            });
    });
  }
}

void AddPolygons(std::vector<Scenario>& out) {
  // The five points are joined in pentagram order, so the outline crosses itself and goes round
  // the centre twice. ALTERNATE leaves the central pentagon empty and WINDING fills it.
  static const POINT kStar[] = {{16, 1}, {25, 30}, {1, 11}, {31, 11}, {7, 30}};
  for (int mode : {ALTERNATE, WINDING}) {
    const std::string suffix = mode == ALTERNATE ? "alternate" : "winding";
    Add(out, "polygon_star_" + suffix, Rgb24(33, 32), [mode](HDC dc, Log& log) {
      SetPolyFillMode(dc, mode);
      Paint(dc, CreatePen(PS_SOLID, 1, kBlue), CreateSolidBrush(kRed),
            [&](HDC d) { log.Add("Polygon", Polygon(d, kStar, 5)); });
    });
    Add(out, "polygon_star_nullpen_" + suffix, Rgb24(33, 32), [mode](HDC dc, Log& log) {
      SetPolyFillMode(dc, mode);
      Paint(dc, StockPen(NULL_PEN), CreateSolidBrush(kRed),
            [&](HDC d) { log.Add("Polygon", Polygon(d, kStar, 5)); });
    });
    // Outer and inner squares, the inner once in the same and once in the opposite orientation.
    static const POINT kNested[] = {{2, 2},  {29, 2},  {29, 29}, {2, 29},  {8, 8},   {21, 8},
                                    {21, 21}, {8, 21}, {12, 12}, {12, 17}, {17, 17}, {17, 12}};
    // Splits the twelve points into three closed squares; the counts must add up to the length of
    // kNested. Going inwards the winding numbers are 1, 2 and 1, because the innermost square runs
    // the other way, so WINDING fills everything. ALTERNATE counts 1, 2 and 3 crossings and leaves
    // the middle ring empty.
    static const INT kCounts[] = {4, 4, 4};
    Add(out, "polypolygon_nested_" + suffix, Rgb24(32, 32), [mode](HDC dc, Log& log) {
      SetPolyFillMode(dc, mode);
      Paint(dc, CreatePen(PS_SOLID, 1, kBlack), CreateSolidBrush(kGreen),
            [&](HDC d) { log.Add("PolyPolygon", PolyPolygon(d, kNested, kCounts, 3)); });
    });
    // Both squares run in the same direction and share the area from (10, 10) to (20, 20). Its
    // winding number is 2, so WINDING fills it and ALTERNATE leaves a hole.
    static const POINT kOverlap[] = {{1, 1}, {20, 1}, {20, 20}, {1, 20}, {10, 10}, {30, 10}, {30, 30}, {10, 30}};
    static const INT kOverlapCounts[] = {4, 4};
    Add(out, "polypolygon_overlap_nullpen_" + suffix, Rgb24(32, 32), [mode](HDC dc, Log& log) {
      SetPolyFillMode(dc, mode);
      Paint(dc, StockPen(NULL_PEN), CreateSolidBrush(kGreen),
            [&](HDC d) { log.Add("PolyPolygon", PolyPolygon(d, kOverlap, kOverlapCounts, 2)); });
    });
  }
  Add(out, "polygon_edges_nullpen", Rgb24(40, 32), [](HDC dc, Log& log) {
    // Slopes of every kind, so the owned edge pixels show.
    static const POINT kA[] = {{1, 1}, {13, 4}, {6, 19}};
    // Level top, sloping bottom and two upright sides, the right one only a single unit high.
    static const POINT kB[] = {{16, 2}, {38, 2}, {38, 3}, {16, 9}};
    static const POINT kC[] = {{20, 12}, {30, 30}, {10, 30}};
    static const POINT kD[] = {{33, 12}, {39, 31}, {33, 31}};
    Paint(dc, StockPen(NULL_PEN), CreateSolidBrush(kBlue), [&](HDC d) {
      log.Add("Polygon", Polygon(d, kA, 3));
      log.Add("Polygon", Polygon(d, kB, 4));
      log.Add("Polygon", Polygon(d, kC, 3));
      log.Add("Polygon", Polygon(d, kD, 3));
    });
  });
  Add(out, "polygon_concave", Rgb24(32, 32), [](HDC dc, Log& log) {
    // The vertex (16, 10) cuts a notch from below, so rows under it hold two separate spans. At y
    // 20 the slanted edges lie near x 8.6 and 22.8, and the fill must stop between them.
    static const POINT kP[] = {{2, 2}, {29, 2}, {29, 29}, {16, 10}, {2, 29}};
    Paint(dc, CreatePen(PS_SOLID, 1, kBlack), CreateSolidBrush(kOrange),
          [&](HDC d) { log.Add("Polygon", Polygon(d, kP, 5)); });
  });
  Add(out, "polygon_degenerate", Rgb24(32, 32), [](HDC dc, Log& log) {
    // Two points, three points on one line, a single point and three equal points. Polygon is
    // documented for two or more vertices, so the one-point call mainly tests the return value.
    // The labels differ so that a mismatch in the log names the shape.
    static const POINT kTwo[] = {{3, 3}, {20, 9}};
    static const POINT kLine[] = {{3, 14}, {10, 14}, {28, 14}};
    static const POINT kOne[] = {{25, 25}};
    static const POINT kSame[] = {{5, 25}, {5, 25}, {5, 25}};
    Paint(dc, CreatePen(PS_SOLID, 1, kBlue), CreateSolidBrush(kRed), [&](HDC d) {
      log.Add("Polygon2", Polygon(d, kTwo, 2));
      log.Add("Polygon3", Polygon(d, kLine, 3));
      log.Add("Polygon1", Polygon(d, kOne, 1));
      log.Add("PolygonSame", Polygon(d, kSame, 3));
    });
  });
  Add(out, "polygon_large_coords", Rgb24(32, 32), [](HDC dc, Log& log) {
    // All three vertices lie far outside the canvas. The top edge passes at about y -7 above it
    // and the other two run thousands of pixels to the sides, so the whole canvas is interior.
    // This exercises clipping and the range of the edge arithmetic.
    static const POINT kP[] = {{-3000, -20}, {4000, 10}, {16, 9000}};
    Paint(dc, CreatePen(PS_SOLID, 1, kBlue), CreateSolidBrush(kGreen),
          [&](HDC d) { log.Add("Polygon", Polygon(d, kP, 3)); });
  });
}

void AddLines(std::vector<Scenario>& out) {
  Add(out, "line_octants", Rgb24(33, 33), [](HDC dc, Log& log) {
    Paint(dc, CreatePen(PS_SOLID, 1, kBlack), StockBrush(NULL_BRUSH), [&](HDC d) {
      // The first sixteen ends go clockwise round (16, 16): the four axes, the four exact
      // diagonals and one slope inside each octant, such as (15, 4) and (4, 15). The last two add
      // the steeper ratios 15:7 and 7:15.
      static const POINT kEnds[] = {{31, 16}, {31, 20}, {28, 28}, {20, 31}, {16, 31}, {12, 31},
                                    {4, 28},  {1, 20},  {1, 16},  {1, 12},  {4, 4},   {12, 1},
                                    {16, 1},  {20, 1},  {28, 4},  {31, 12}, {31, 23}, {9, 1}};
      for (const POINT& e : kEnds) {
        // LineTo moves the current position to its end point, so without this the lines would form
        // a chain instead of a fan.
        MoveToEx(d, 16, 16, nullptr);
        log.Add("LineTo", LineTo(d, e.x, e.y));
      }
    });
  });
  Add(out, "line_short", Rgb24(24, 16), [](HDC dc, Log& log) {
    Paint(dc, CreatePen(PS_SOLID, 1, kRed), StockBrush(NULL_BRUSH), [&](HDC d) {
      // RECT serves here as a pair of points: left and top are the start, right and bottom the
      // end. LineTo does not draw its end pixel, so {2, 2, 2, 2} draws nothing and {5, 2, 6, 2}
      // only the pixel (5, 2).
      static const RECT kSegs[] = {{2, 2, 2, 2}, {5, 2, 6, 2}, {9, 2, 9, 3}, {12, 3, 13, 2},
                                   {16, 2, 14, 4}, {2, 8, 4, 9}, {8, 9, 6, 8}, {12, 8, 13, 11}};
      for (const RECT& s : kSegs) {
        MoveToEx(d, s.left, s.top, nullptr);
        log.Add("LineTo", LineTo(d, s.right, s.bottom));
      }
    });
  });
  Add(out, "polyline_closed", Rgb24(32, 32), [](HDC dc, Log& log) {
    static const POINT kP[] = {{3, 3}, {28, 5}, {20, 27}, {6, 18}, {3, 3}};
    static const POINT kTo[] = {{30, 30}, {30, 25}, {25, 30}};
    Paint(dc, CreatePen(PS_SOLID, 1, kBlue), StockBrush(NULL_BRUSH), [&](HDC d) {
      log.Add("Polyline", Polyline(d, kP, 5));
      // Polyline neither uses nor moves the current position, while PolylineTo starts from it and
      // leaves it at its last point. The position logged below should therefore be (25, 30).
      MoveToEx(d, 16, 16, nullptr);
      log.Add("PolylineTo", PolylineTo(d, kTo, 3));
      POINT cur{};
      GetCurrentPositionEx(d, &cur);
      log.Add("cur.x", cur.x);
      log.Add("cur.y", cur.y);
    });
  });
  struct StyleCase {
    const char* name;
    int style;
  };
  static const StyleCase kStyles[] = {{"solid", PS_SOLID},          {"dash", PS_DASH},
                                      {"dot", PS_DOT},              {"dashdot", PS_DASHDOT},
                                      {"dashdotdot", PS_DASHDOTDOT}, {"null", PS_NULL},
                                      {"insideframe", PS_INSIDEFRAME}};
  for (const StyleCase& sc : kStyles) {
    for (int bk : {OPAQUE, TRANSPARENT}) {
      const std::string name =
          std::string("pen_") + sc.name + (bk == OPAQUE ? "_opaque" : "_transparent");
      const int style = sc.style;
      Add(out, name, Rgb24(48, 32), [style, bk](HDC dc, Log& log) {
        // The background mode decides what happens in the gaps of a styled pen: OPAQUE paints them
        // orange, TRANSPARENT leaves the canvas showing.
        SetBkMode(dc, bk);
        SetBkColor(dc, kOrange);
        // The width must stay at 1, because CreatePen's dash and dot styles turn solid on wider
        // pens.
        Paint(dc, CreatePen(style, 1, kBlue), StockBrush(NULL_BRUSH), [&](HDC d) {
          MoveToEx(d, 1, 1, nullptr);
          LineTo(d, 46, 1);
          MoveToEx(d, 1, 3, nullptr);
          LineTo(d, 1, 30);
          MoveToEx(d, 3, 3, nullptr);
          LineTo(d, 30, 30);  // the dash pattern continues along a polyline
          LineTo(d, 46, 5);
          static const POINT kP[] = {{34, 10}, {46, 12}, {40, 30}, {34, 10}};
          log.Add("Polyline", Polyline(d, kP, 4));
          log.Add("Rectangle", Rectangle(d, 6, 20, 20, 30));
          log.Add("Ellipse", Ellipse(d, 10, 4, 30, 18));
        });
      });
    }
  }
  // An even width has no centre pixel, so 2 shows to which side the extra pixel goes, while 3 and
  // 5 can be centred. These pens have round caps and joins and reach past the end points.
  for (int width : {2, 3, 5}) {
    Add(out, "pen_wide" + std::to_string(width), Rgb24(40, 32), [width](HDC dc, Log& log) {
      Paint(dc, CreatePen(PS_SOLID, width, kBlue), StockBrush(NULL_BRUSH), [&](HDC d) {
        MoveToEx(d, 3, 3, nullptr);
        log.Add("LineTo", LineTo(d, 36, 3));
        MoveToEx(d, 3, 8, nullptr);
        log.Add("LineTo", LineTo(d, 36, 20));
        MoveToEx(d, 6, 12, nullptr);
        log.Add("LineTo", LineTo(d, 6, 29));
        static const POINT kP[] = {{12, 28}, {20, 14}, {30, 28}};
        log.Add("Polyline", Polyline(d, kP, 3));
      });
    });
  }
  Add(out, "pen_extcosmetic_alternate", Rgb24(40, 24), [](HDC dc, Log& log) {
    LOGBRUSH lb{BS_SOLID, kRed, 0};
    // PS_ALTERNATE sets every other pixel. Cosmetic pens made by ExtCreatePen must have width 1,
    // and the style count and array stay empty unless PS_USERSTYLE is given.
    HPEN pen = ExtCreatePen(PS_COSMETIC | PS_ALTERNATE, 1, &lb, 0, nullptr);
    log.Add("pen", pen != nullptr);
    Paint(dc, pen, StockBrush(NULL_BRUSH), [&](HDC d) {
      MoveToEx(d, 1, 2, nullptr);
      LineTo(d, 38, 2);
      MoveToEx(d, 2, 5, nullptr);
      LineTo(d, 30, 22);
    });
  });
  Add(out, "pen_extcosmetic_userstyle", Rgb24(40, 24), [](HDC dc, Log& log) {
    LOGBRUSH lb{BS_SOLID, kBlue, 0};
    // Alternating dash and gap lengths in style units: dash 3, gap 1, dash 1, gap 2, repeating
    // after 7. The count passed to ExtCreatePen must match this array.
    static const DWORD kDashes[] = {3, 1, 1, 2};
    HPEN pen = ExtCreatePen(PS_COSMETIC | PS_USERSTYLE, 1, &lb, 4, kDashes);
    log.Add("pen", pen != nullptr);
    // The background mode is documented to affect pens from CreatePen and not those from
    // ExtCreatePen. Orange in the gaps here would thus be a difference, unlike in the pen_*_opaque
    // scenarios.
    SetBkMode(dc, OPAQUE);
    SetBkColor(dc, kOrange);
    Paint(dc, pen, StockBrush(NULL_BRUSH), [&](HDC d) {
      MoveToEx(d, 1, 2, nullptr);
      LineTo(d, 38, 2);
      MoveToEx(d, 2, 5, nullptr);
      LineTo(d, 30, 22);
    });
  });
  Add(out, "pen_geometric_flat_miter", Rgb24(40, 32), [](HDC dc, Log& log) {
    LOGBRUSH lb{BS_SOLID, kGreen, 0};
    // Flat caps end at the end points and mitred joins run to a point, in contrast to the round
    // ones of the pen_wide scenarios.
    HPEN pen = ExtCreatePen(PS_GEOMETRIC | PS_SOLID | PS_ENDCAP_FLAT | PS_JOIN_MITER, 5, &lb, 0, nullptr);
    log.Add("pen", pen != nullptr);
    Paint(dc, pen, StockBrush(NULL_BRUSH), [&](HDC d) {
      static const POINT kP[] = {{4, 28}, {12, 6}, {22, 26}, {36, 4}};
      log.Add("Polyline", Polyline(d, kP, 4));
    });
  });
}

void AddBrushes(std::vector<Scenario>& out) {
  static const char* const kHatchNames[] = {"horizontal", "vertical", "fdiagonal",
                                            "bdiagonal",  "cross",    "diagcross"};
  // The loop value also indexes kHatchNames, so the names must keep the numeric order of the HS_
  // constants, 0 to 5.
  for (int hatch = HS_HORIZONTAL; hatch <= HS_DIAGCROSS; ++hatch) {
    for (int bk : {OPAQUE, TRANSPARENT}) {
      const std::string name = std::string("brush_hatch_") + kHatchNames[hatch] +
                               (bk == OPAQUE ? "_opaque" : "_transparent");
      Add(out, name, Rgb24(35, 27, Background::kPattern), [hatch, bk](HDC dc, Log& log) {
        SetBkMode(dc, bk);
        SetBkColor(dc, kOrange);
        Paint(dc, StockPen(NULL_PEN), CreateHatchBrush(hatch, kBlue), [&](HDC d) {
          // With the null pen the fill is one pixel smaller each way and covers x 1 to 32 and y 2
          // to 24, which leaves a border of untouched canvas.
          log.Add("Rectangle", Rectangle(d, 1, 2, 34, 26));
        });
      });
    }
  }
  // The plug-in's mask renders: an 8-bit grey canvas over white and over black.
  for (int hatch : {HS_HORIZONTAL, HS_DIAGCROSS}) {
    for (int bk : {OPAQUE, TRANSPARENT}) {
      // In transparent mode the pair of backgrounds tells painted pixels from skipped ones: a
      // skipped pixel stays white in one run and black in the other.
      for (Background under : {Background::kOnes, Background::kZero}) {
        const std::string name = std::string("brush_hatch_") + kHatchNames[hatch] +
                                 (bk == OPAQUE ? "_opaque" : "_transparent") +
                                 (under == Background::kOnes ? "_g8white" : "_g8black");
        Add(out, name, Grey8(35, 27, under), [hatch, bk](HDC dc, Log& log) {
          SetBkMode(dc, bk);
          SetBkColor(dc, kOrange);
          Paint(dc, StockPen(NULL_PEN), CreateHatchBrush(hatch, kBlue), [&](HDC d) {
            log.Add("Rectangle", Rectangle(d, 1, 2, 34, 26));
          });
        });
      }
    }
  }
  Add(out, "brush_hatch_origin", Rgb24(35, 27), [](HDC dc, Log& log) {
    // The origin applies to the next brush selected, so it has to be set before Paint selects the
    // hatch.
    SetBrushOrgEx(dc, 3, 5, nullptr);
    Paint(dc, CreatePen(PS_SOLID, 1, kBlack), CreateHatchBrush(HS_DIAGCROSS, kRed), [&](HDC d) {
      log.Add("Rectangle", Rectangle(d, 1, 2, 34, 26));
    });
  });
  for (int which : {0, 1}) {
    // 8x8 and an odd 5x3 pattern, the second with a brush origin that is not a multiple of it.
    const int pw = which ? 5 : 8;
    const int ph = which ? 3 : 8;
    const std::string name = which ? "brush_dibpattern_5x3_origin" : "brush_dibpattern_8x8";
    Add(out, name, Rgb24(35, 27), [pw, ph, which](HDC dc, Log& log) {
      const test::PackedDibParts dib = test::PackDib(SourceDib(24, pw, ph));
      std::vector<uint8_t> packed(dib.info);
      // CreateDIBPatternBrushPt expects one packed block, with the bits directly behind the header
      // and colour table.
      packed.insert(packed.end(), dib.bits.begin(), dib.bits.end());
      // Pattern pixel (0, 0) now falls on canvas (2, 1). The first filled pixel, (1, 2), therefore
      // shows column 4, row 1 of the 5x3 tile.
      if (which) SetBrushOrgEx(dc, 2, 1, nullptr);
      HBRUSH brush = CreateDIBPatternBrushPt(packed.data(), DIB_RGB_COLORS);
      log.Add("brush", brush != nullptr);
      Paint(dc, StockPen(NULL_PEN), brush, [&](HDC d) {
        log.Add("Rectangle", Rectangle(d, 1, 2, 34, 26));
      });
    });
  }
  Add(out, "brush_dibpattern_mono", Rgb24(35, 27), [](HDC dc, Log& log) {
    const test::PackedDibParts dib = test::PackDib(SourceDib(1, 8, 8));
    std::vector<uint8_t> packed(dib.info);
    packed.insert(packed.end(), dib.bits.begin(), dib.bits.end());
    // A one-bit pattern could take its two colours from the DC or from its own colour table. Green
    // and orange in the DC make the first choice visible.
    SetTextColor(dc, kGreen);
    SetBkColor(dc, kOrange);
    HBRUSH brush = CreateDIBPatternBrushPt(packed.data(), DIB_RGB_COLORS);
    log.Add("brush", brush != nullptr);
    Paint(dc, StockPen(NULL_PEN), brush, [&](HDC d) {
      log.Add("Rectangle", Rectangle(d, 1, 2, 34, 26));
    });
  });
  Add(out, "brush_stock", Rgb24(36, 12), [](HDC dc, Log& log) {
    // The stock index also places the box, which relies on WHITE_BRUSH being 0. Box i starts at 1
    // + 7 * i and is 6 wide, so the fifth ends at 35 on the 36-pixel canvas.
    for (int i = WHITE_BRUSH; i <= BLACK_BRUSH; ++i) {
      Paint(dc, StockPen(BLACK_PEN), StockBrush(i), [&](HDC d) {
        log.Add("Rectangle", Rectangle(d, 1 + 7 * i, 1, 7 + 7 * i, 11));
      });
    }
  });
}

void AddPixels(std::vector<Scenario>& out) {
  Add(out, "setpixel_colors", Rgb24(16, 8), [](HDC dc, Log& log) {
    for (int y = 0; y < 8; ++y) {
      for (int x = 0; x < 16; ++x) {
        // Red reaches 255 at x 15 and green 252 at y 7. The blue product can reach 1365, so the
        // mask keeps its low byte, 85 in that case.
        const COLORREF c = RGB(x * 17, y * 36, (x * y * 13) & 0xFF);
        log.Add("SetPixel", static_cast<long long>(SetPixel(dc, x, y, c)));
      }
    }
    // Column 16 is the first one past the right edge. SetPixel returns CLR_INVALID outside the
    // canvas, which the widening cast logs as 4294967295 rather than -1.
    log.Add("SetPixelOutside", static_cast<long long>(SetPixel(dc, 16, 3, kRed)));
    log.Add("SetPixelNegative", static_cast<long long>(SetPixel(dc, -1, 3, kRed)));
    // Reads back what the loop wrote at x 3, y 2, which is RGB(51, 72, 78).
    log.Add("GetPixel", static_cast<long long>(GetPixel(dc, 3, 2)));
    log.Add("GetPixelOutside", static_cast<long long>(GetPixel(dc, 40, 2)));
    log.Add("SetPixelV", SetPixelV(dc, 5, 5, PALETTEINDEX(3)));
  });
}

void AddRop2(std::vector<Scenario>& out) {
  // Indexed by rop - 1, since the R2_ codes run from 1 to 16; the order must follow them. Code 7
  // on the grey canvas becomes rop2_xorpen_g8.
  static const char* const kNames[] = {"black",   "notmergepen", "masknotpen", "notcopypen",
                                       "maskpennot", "not",     "xorpen",     "notmaskpen",
                                       "maskpen", "notxorpen",  "nop",        "mergenotpen",
                                       "copypen", "mergepennot", "mergepen",  "white"};
  struct Target {
    const char* suffix;
    Canvas canvas;
  };
  // Most of the codes combine the pen with what is already there, so the canvases start with a
  // pattern instead of one flat colour.
  const Target kTargets[] = {{"", Rgb24(24, 20, Background::kPattern)},
                             {"_g8", Grey8(24, 20, Background::kPattern)},
                             {"_m1", Mono1(24, 20, Background::kPattern)},
                             {"_v4", Vga4(24, 20, Background::kPattern)}};
  for (const Target& t : kTargets) {
    for (int rop = R2_BLACK; rop <= R2_WHITE; ++rop) {
      Add(out, std::string("rop2_") + kNames[rop - 1] + t.suffix, t.canvas, [rop](HDC dc, Log& log) {
        log.Add("SetROP2", SetROP2(dc, rop));
        Paint(dc, CreatePen(PS_SOLID, 1, kBlue), CreateSolidBrush(kOrange), [&](HDC d) {
          // The mode applies to outlines and fills alike. The rectangle, line and ellipse overlap,
          // so some pixels are combined more than once and the drawing order matters.
          log.Add("Rectangle", Rectangle(d, 2, 2, 16, 12));
          MoveToEx(d, 1, 18, nullptr);
          log.Add("LineTo", LineTo(d, 22, 4));
          log.Add("Ellipse", Ellipse(d, 12, 8, 23, 19));
        });
      });
    }
  }
}

// A wide pen is sized with the mapping in force when it was selected, or when the mapping's scale
// last changed; moving an origin alone keeps its width. At x scale 1.25 a width-2 pen is 3 px with
// window origin 0 and 2 px with origin 1, so each case tells which origin it was sized with.
struct PenMappingCase {
  const char* name;
  void (*before)(HDC);  // the mapping the pen is selected under
  void (*after)(HDC);   // what changes between selecting and drawing
};

void AnisoPage(HDC dc, int window_org_x, int viewport_ext_x) {
  // The mode has to come first, because the extents can be set freely only under MM_ANISOTROPIC.
  // Device x is (x - window_org_x) * viewport_ext_x / 1000 + 3. At 1250, x 0 and 2 map to 3 and
  // 5.5 with origin 0, and to 1.75 and 4.25 with origin 1; rounded, they lie 3 and 2 pixels apart.
  SetMapMode(dc, MM_ANISOTROPIC);
  SetWindowExtEx(dc, 1000, 1000, nullptr);
  SetViewportExtEx(dc, viewport_ext_x, 700, nullptr);
  SetViewportOrgEx(dc, 3, 2, nullptr);
  SetWindowOrgEx(dc, window_org_x, 0, nullptr);
}

void AddPenMappings(std::vector<Scenario>& out) {
  static const PenMappingCase kCases[] = {
      {"pen_sized_then_origin_moved", [](HDC d) { AnisoPage(d, 0, 1250); },
       [](HDC d) { SetWindowOrgEx(d, 1, 0, nullptr); }},
      {"pen_sized_then_origin_moved_back", [](HDC d) { AnisoPage(d, 1, 1250); },
       [](HDC d) { OffsetWindowOrgEx(d, -1, 0, nullptr); }},
      {"pen_resized_by_extent", [](HDC d) { AnisoPage(d, 1, 1000); },
       [](HDC d) {
         // The scale changes while the origin is still 1, and only then does the origin move to 0.
         // Swapping the two calls would size the pen with origin 0 and lose the point of the case.
         SetViewportExtEx(d, 1250, 700, nullptr);
         SetWindowOrgEx(d, 0, 0, nullptr);
       }},
      {"pen_resized_by_restoredc", [](HDC d) { AnisoPage(d, 0, 1250); },
       [](HDC d) {
         SetWindowOrgEx(d, 1, 0, nullptr);
         // Saving and restoring at once leaves the mapping as it was. The case expects the pen to
         // be sized again all the same, now with origin 1.
         RestoreDC(d, SaveDC(d));
       }},
      {"pen_sized_then_world_translated",
       [](HDC d) {
         // SetWorldTransform fails unless the DC is already in advanced mode. The matrix gives the
         // same mapping as AnisoPage(d, 0, 1250).
         SetGraphicsMode(d, GM_ADVANCED);
         const XFORM x{1.25f, 0, 0, 0.7f, 3, 2};
         SetWorldTransform(d, &x);
       },
       [](HDC d) {
         const XFORM shift{1, 0, 0, 1, -1, 0};
         // Left multiplication applies the shift before the existing matrix, so x maps to (x - 1)
         // * 1.25 + 3, the same as moving the window origin to 1.
         ModifyWorldTransform(d, &shift, MWT_LEFTMULTIPLY);
       }},
      {"pen_resized_by_world_scale", [](HDC d) { SetGraphicsMode(d, GM_ADVANCED); },
       [](HDC d) {
         // An x offset of 1.75 gives the final mapping of the previous case in one step. Here the
         // scale changes too, so the pen is sized anew.
         const XFORM x{1.25f, 0, 0, 0.7f, 3 - 1.25f, 2};
         SetWorldTransform(d, &x);
       }},
  };
  for (const PenMappingCase& c : kCases) {
    Add(out, c.name, Rgb24(64, 40), [c](HDC dc, Log& log) {
      int row = 0;
      for (int style : {PS_SOLID, PS_INSIDEFRAME})
        for (int width : {2, 3, 5}) {
          c.before(dc);
          Paint(dc, CreatePen(style, width, kBlue), StockBrush(NULL_BRUSH), [&](HDC d) {
            // Must run inside the step, when Paint has already selected the pen; earlier, the pen
            // would be sized under the final mapping and the cases would show nothing.
            c.after(d);
            const int y = 3 + row * 8;
            MoveToEx(d, 2, y, nullptr);
            log.Add("LineTo", LineTo(d, 14, y));
            log.Add("Rectangle", Rectangle(d, 18 + (row % 3) * 12, 2 + (row / 3) * 28, 26 + (row % 3) * 12,
                                           5 + (row / 3) * 28));
          });
          // The world transform must be identity before the DC can return to GM_COMPATIBLE.
          // Without this reset, pen_resized_by_world_scale would start its second pass already at
          // scale 1.25 and see no change of scale.
          ModifyWorldTransform(dc, nullptr, MWT_IDENTITY);
          SetGraphicsMode(dc, GM_COMPATIBLE);
          SetMapMode(dc, MM_TEXT);
          // MM_TEXT resets the extents but keeps both origins, so they are cleared separately.
          SetWindowOrgEx(dc, 0, 0, nullptr);
          SetViewportOrgEx(dc, 0, 0, nullptr);
          ++row;
        }
    });
  }
}

}  // namespace

// Appends to out and keeps what is already in it. No GDI drawing happens here; that waits until a
// stored draw function is called.
void AddPrimitiveScenarios(std::vector<Scenario>& out) {
  AddRects(out);
  AddPenMappings(out);
  AddEllipses(out);
  AddPolygons(out);
  AddLines(out);
  AddBrushes(out);
  AddPixels(out);
  AddRop2(out);
}

}  // namespace qel::conformance
