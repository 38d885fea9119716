// Stock objects: made once, on first use, registered as stock so DeleteObject leaves them alone.
// Their values are what the platform reports for each (probed with GetObject under Wine).
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <mutex>
#include <new>

#include "dc.h"
#include "font_teardown.h"
#include "handle_table.h"

namespace qel::gdi {
namespace {

struct StockSet {
  HGDIOBJ objects[STOCK_LAST + 1] = {};
  std::shared_ptr<Bitmap> bitmap;
};

std::shared_ptr<Brush> SolidStockBrush(COLORREF color, UINT style) {
  auto b = std::make_shared<Brush>();
  b->style = style;
  b->color = color;
  return b;
}

std::shared_ptr<Pen> StockPen(COLORREF color, DWORD style, DWORD width) {
  auto p = std::make_shared<Pen>();
  p->style = style;
  p->color = color;
  p->width = width;
  return p;
}

std::shared_ptr<Font> StockFont(LONG height, LONG width, LONG weight, BYTE charset, BYTE pitch,
                                const char* face) {
  auto f = std::make_shared<Font>();
  f->logfont.lfHeight = height;
  f->logfont.lfWidth = width;
  f->logfont.lfWeight = weight;
  f->logfont.lfCharSet = charset;
  f->logfont.lfPitchAndFamily = pitch;
  for (size_t i = 0; face[i] && i + 1 < LF_FACESIZE; ++i) f->logfont.lfFaceName[i] = static_cast<WCHAR>(face[i]);
  return f;
}

// The 20 static colours of the default palette, in the platform's order.
constexpr PALETTEENTRY kDefaultPalette[20] = {
    {0, 0, 0, 0},       {128, 0, 0, 0},     {0, 128, 0, 0},     {128, 128, 0, 0},
    {0, 0, 128, 0},     {128, 0, 128, 0},   {0, 128, 128, 0},   {192, 192, 192, 0},
    {192, 220, 192, 0}, {166, 202, 240, 0}, {255, 251, 240, 0}, {160, 160, 164, 0},
    {128, 128, 128, 0}, {255, 0, 0, 0},     {0, 255, 0, 0},     {255, 255, 0, 0},
    {0, 0, 255, 0},     {255, 0, 255, 0},   {0, 255, 255, 0},   {255, 255, 255, 0}};

// Lives in static storage and is never destroyed, so a late GetStockObject during unload still reads
// valid (dead) handles; ReleaseGdiState drops the one object it owns.
alignas(StockSet) unsigned char g_stock_storage[sizeof(StockSet)];
bool g_stock_made = false;

StockSet& Stock() {
  static StockSet* set = [] {
    auto* s = new (g_stock_storage) StockSet();
    HandleTable& t = HandleTable::Instance();
    s->objects[WHITE_BRUSH] = t.InsertStock(SolidStockBrush(RGB(255, 255, 255), BS_SOLID));
    s->objects[LTGRAY_BRUSH] = t.InsertStock(SolidStockBrush(RGB(192, 192, 192), BS_SOLID));
    s->objects[GRAY_BRUSH] = t.InsertStock(SolidStockBrush(RGB(128, 128, 128), BS_SOLID));
    s->objects[DKGRAY_BRUSH] = t.InsertStock(SolidStockBrush(RGB(64, 64, 64), BS_SOLID));
    s->objects[BLACK_BRUSH] = t.InsertStock(SolidStockBrush(RGB(0, 0, 0), BS_SOLID));
    s->objects[NULL_BRUSH] = t.InsertStock(SolidStockBrush(RGB(0, 0, 0), BS_NULL));
    s->objects[WHITE_PEN] = t.InsertStock(StockPen(RGB(255, 255, 255), PS_SOLID, 0));
    s->objects[BLACK_PEN] = t.InsertStock(StockPen(RGB(0, 0, 0), PS_SOLID, 0));
    // NULL_PEN reports width 1, unlike the other stock pens.
    s->objects[NULL_PEN] = t.InsertStock(StockPen(RGB(0, 0, 0), PS_NULL, 1));
    s->objects[OEM_FIXED_FONT] = t.InsertStock(StockFont(12, 0, 400, 255, 49, ""));
    s->objects[ANSI_FIXED_FONT] = t.InsertStock(StockFont(12, 0, 400, 0, 49, "Courier"));
    s->objects[ANSI_VAR_FONT] = t.InsertStock(StockFont(12, 0, 400, 0, 34, "MS Sans Serif"));
    s->objects[SYSTEM_FONT] = t.InsertStock(StockFont(16, 7, 700, 0, 34, "System"));
    s->objects[DEVICE_DEFAULT_FONT] = t.InsertStock(StockFont(16, 0, 700, 0, 34, "System"));
    auto pal = std::make_shared<Palette>();
    pal->entries.assign(std::begin(kDefaultPalette), std::end(kDefaultPalette));
    s->objects[DEFAULT_PALETTE] = t.InsertStock(pal);
    s->objects[SYSTEM_FIXED_FONT] = t.InsertStock(StockFont(16, 0, 400, 0, 49, "Courier"));
    s->objects[DEFAULT_GUI_FONT] = t.InsertStock(StockFont(-11, 0, 400, 0, 34, "MS Shell Dlg"));
    auto dc_brush = SolidStockBrush(RGB(255, 255, 255), BS_SOLID);
    dc_brush->dc_brush = true;
    s->objects[DC_BRUSH] = t.InsertStock(dc_brush);
    auto dc_pen = StockPen(RGB(0, 0, 0), PS_SOLID, 0);
    dc_pen->dc_pen = true;
    s->objects[DC_PEN] = t.InsertStock(dc_pen);

    auto bmp = std::make_shared<Bitmap>();
    bmp->width = 1;
    bmp->height = 1;
    bmp->bit_count = 1;
    bmp->stride = 4;
    bmp->bits = static_cast<uint8_t*>(std::calloc(1, 4));
    bmp->colors = {{0, 0, 0, 0}, {255, 255, 255, 0}};
    t.InsertStock(bmp);
    s->bitmap = bmp;
    g_stock_made = true;
    return s;
  }();
  return *set;
}

}  // namespace

HGDIOBJ StockObject(int index) {
  if (index < 0 || index > STOCK_LAST) return nullptr;
  return Stock().objects[index];
}

std::shared_ptr<Bitmap> StockBitmap() { return Stock().bitmap; }

void ReleaseGdiState() {
  if (g_stock_made) Stock().bitmap.reset();
  HandleTable::Instance().ReleaseAll();
  // The objects first: what they held may keep realised fonts alive.
  text::ReleaseTextState();
}

namespace {

// Unloading the module (or leaving the process) frees every object still registered: a host that
// loads and unloads the plug-in repeatedly must not keep the last cycle's table, stock objects,
// leftover bitmaps and cached fonts. Constructed at load, so it is destroyed after every function-local static here.
struct StateTeardown {
  ~StateTeardown() { ReleaseGdiState(); }
} g_state_teardown;

}  // namespace

}  // namespace qel::gdi

HGDIOBJ WINAPI GetStockObject(int index) noexcept { return qel::gdi::StockObject(index); }
