// Weak stand-ins for GDI entry points that gdi/ does not define yet, linux build of
// conformance_dump only. Each reports its name once on stderr and fails the call, so the comparison
// can run (and show what is missing) while gdi/ is being written. The dump links qel_gdi as a whole
// archive, so any real definition replaces these; delete this file once gdi/ defines them all.
#include <cstdio>
#include <set>
#include <string>

#include "qel_gdi_api.h"

// The linker prefers an ordinary definition over a weak one, so a stub gives way without an edit
// here; without the attribute the two would clash as duplicates. Each stub must keep the exact
// signature declared in qel_gdi_api.h, otherwise it either fails to compile or becomes a separate
// overload that does not stand in for the real function.
#define QEL_FALLBACK __attribute__((weak))

namespace {

// insert reports whether the name was new, so a function called many times prints one line. The
// set lives in process memory, so a separate process keeps its own record and may print the name
// again.
void Missing(const char* name) {
  static std::set<std::string> reported;
  if (reported.insert(name).second) std::fprintf(stderr, "gdi/ lacks %s\n", name);
}

}  // namespace

// The empty braces give a null handle, 0 or FALSE depending on the return type, so the stubs share
// one body. With a null DC, RunScenario gives up before it creates a canvas.
QEL_FALLBACK HDC WINAPI CreateCompatibleDC(HDC) noexcept {
  Missing("CreateCompatibleDC");
  return {};
}
QEL_FALLBACK BOOL WINAPI DeleteDC(HDC) noexcept {
  Missing("DeleteDC");
  return {};
}
// DumpDeviceCaps logs each result unchecked, so with this stub the devcaps dump lists 0 for every
// index.
QEL_FALLBACK int WINAPI GetDeviceCaps(HDC, int) noexcept {
  Missing("GetDeviceCaps");
  return {};
}
// Real save levels start at 1, so 0 is a distinct failure value.
QEL_FALLBACK int WINAPI SaveDC(HDC) noexcept {
  Missing("SaveDC");
  return {};
}
QEL_FALLBACK BOOL WINAPI RestoreDC(HDC, int) noexcept {
  Missing("RestoreDC");
  return {};
}
QEL_FALLBACK HGDIOBJ WINAPI GetCurrentObject(HDC, UINT) noexcept {
  Missing("GetCurrentObject");
  return {};
}
// RunScenario and RunMaskPair ignore this result; only the line on stderr shows that the stub was
// used.
QEL_FALLBACK BOOL WINAPI GdiFlush() noexcept {
  Missing("GdiFlush");
  return {};
}
// Mode setters return the previous mode on success, and 0 is their failure value.
QEL_FALLBACK int WINAPI SetMapMode(HDC, int) noexcept {
  Missing("SetMapMode");
  return {};
}
QEL_FALLBACK BOOL WINAPI SetWindowExtEx(HDC, int, int, LPSIZE) noexcept {
  Missing("SetWindowExtEx");
  return {};
}
QEL_FALLBACK BOOL WINAPI SetWindowOrgEx(HDC, int, int, LPPOINT) noexcept {
  Missing("SetWindowOrgEx");
  return {};
}
QEL_FALLBACK BOOL WINAPI SetViewportExtEx(HDC, int, int, LPSIZE) noexcept {
  Missing("SetViewportExtEx");
  return {};
}
QEL_FALLBACK BOOL WINAPI SetViewportOrgEx(HDC, int, int, LPPOINT) noexcept {
  Missing("SetViewportOrgEx");
  return {};
}
QEL_FALLBACK int WINAPI SetGraphicsMode(HDC, int) noexcept {
  Missing("SetGraphicsMode");
  return {};
}
QEL_FALLBACK BOOL WINAPI SetWorldTransform(HDC, const XFORM*) noexcept {
  Missing("SetWorldTransform");
  return {};
}
QEL_FALLBACK BOOL WINAPI ModifyWorldTransform(HDC, const XFORM*, DWORD) noexcept {
  Missing("ModifyWorldTransform");
  return {};
}
QEL_FALLBACK int WINAPI SetBkMode(HDC, int) noexcept {
  Missing("SetBkMode");
  return {};
}
QEL_FALLBACK COLORREF WINAPI SetBkColor(HDC, COLORREF) noexcept {
  Missing("SetBkColor");
  return {};
}
QEL_FALLBACK COLORREF WINAPI SetTextColor(HDC, COLORREF) noexcept {
  Missing("SetTextColor");
  return {};
}
QEL_FALLBACK int WINAPI SetPolyFillMode(HDC, int) noexcept {
  Missing("SetPolyFillMode");
  return {};
}
QEL_FALLBACK int WINAPI SetStretchBltMode(HDC, int) noexcept {
  Missing("SetStretchBltMode");
  return {};
}
QEL_FALLBACK int WINAPI SetROP2(HDC, int) noexcept {
  Missing("SetROP2");
  return {};
}
QEL_FALLBACK BOOL WINAPI SetBrushOrgEx(HDC, int, int, LPPOINT) noexcept {
  Missing("SetBrushOrgEx");
  return {};
}
// The caller's POINT is not touched, so after a failure it still holds whatever the caller put
// there.
QEL_FALLBACK BOOL WINAPI GetCurrentPositionEx(HDC, LPPOINT) noexcept {
  Missing("GetCurrentPositionEx");
  return {};
}
QEL_FALLBACK BOOL WINAPI MoveToEx(HDC, int, int, LPPOINT) noexcept {
  Missing("MoveToEx");
  return {};
}
QEL_FALLBACK BOOL WINAPI LineTo(HDC, int, int) noexcept {
  Missing("LineTo");
  return {};
}
QEL_FALLBACK BOOL WINAPI Polyline(HDC, const POINT*, int) noexcept {
  Missing("Polyline");
  return {};
}
QEL_FALLBACK BOOL WINAPI PolylineTo(HDC, const POINT*, DWORD) noexcept {
  Missing("PolylineTo");
  return {};
}
QEL_FALLBACK BOOL WINAPI Polygon(HDC, const POINT*, int) noexcept {
  Missing("Polygon");
  return {};
}
QEL_FALLBACK BOOL WINAPI PolyPolygon(HDC, const POINT*, const INT*, int) noexcept {
  Missing("PolyPolygon");
  return {};
}
// PaintCanvas logs this as fill=0, and the canvas keeps the 0x5A bytes from FillBackground.
QEL_FALLBACK BOOL WINAPI Rectangle(HDC, int, int, int, int) noexcept {
  Missing("Rectangle");
  return {};
}
QEL_FALLBACK BOOL WINAPI Ellipse(HDC, int, int, int, int) noexcept {
  Missing("Ellipse");
  return {};
}
QEL_FALLBACK BOOL WINAPI RoundRect(HDC, int, int, int, int, int, int) noexcept {
  Missing("RoundRect");
  return {};
}
QEL_FALLBACK COLORREF WINAPI SetPixel(HDC, int, int, COLORREF) noexcept {
  Missing("SetPixel");
  return {};
}
QEL_FALLBACK BOOL WINAPI SetPixelV(HDC, int, int, COLORREF) noexcept {
  Missing("SetPixelV");
  return {};
}
QEL_FALLBACK COLORREF WINAPI GetPixel(HDC, int, int) noexcept {
  Missing("GetPixel");
  return {};
}
QEL_FALLBACK BOOL WINAPI PatBlt(HDC, int, int, int, int, DWORD) noexcept {
  Missing("PatBlt");
  return {};
}
QEL_FALLBACK BOOL WINAPI BitBlt(HDC, int, int, int, int, HDC, int, int, DWORD) noexcept {
  Missing("BitBlt");
  return {};
}
QEL_FALLBACK BOOL WINAPI StretchBlt(HDC, int, int, int, int, HDC, int, int, int, int, DWORD) noexcept {
  Missing("StretchBlt");
  return {};
}
// The real function returns the number of scan lines copied, so 0 says that nothing was drawn.
QEL_FALLBACK int WINAPI StretchDIBits(HDC, int, int, int, int, int, int, int, int, const void*, const BITMAPINFO*, UINT, DWORD) noexcept {
  Missing("StretchDIBits");
  return {};
}
QEL_FALLBACK int WINAPI SetDIBitsToDevice(HDC, int, int, DWORD, DWORD, int, int, UINT, UINT, const void*, const BITMAPINFO*, UINT) noexcept {
  Missing("SetDIBitsToDevice");
  return {};
}
// The void** argument is left alone. RunScenario starts its pointer at nullptr and tests both the
// handle and the pointer before it writes any pixels.
QEL_FALLBACK HBITMAP WINAPI CreateDIBSection(HDC, const BITMAPINFO*, UINT, void**, HANDLE, DWORD) noexcept {
  Missing("CreateDIBSection");
  return {};
}
// Neither the buffer nor the header is written. The conversion dumps then consist of the 0xA5
// prefill, with GetDIBits logged as 0.
QEL_FALLBACK int WINAPI GetDIBits(HDC, HBITMAP, UINT, UINT, LPVOID, LPBITMAPINFO, UINT) noexcept {
  Missing("GetDIBits");
  return {};
}
// Zero entries are a valid answer for CanvasDump, which pads the table with black up to its full
// size.
QEL_FALLBACK UINT WINAPI GetDIBColorTable(HDC, UINT, UINT, RGBQUAD*) noexcept {
  Missing("GetDIBColorTable");
  return {};
}
// The clip functions return a region type. 0 is ERROR, which differs from NULLREGION (1), the
// result for an empty clip.
QEL_FALLBACK int WINAPI IntersectClipRect(HDC, int, int, int, int) noexcept {
  Missing("IntersectClipRect");
  return {};
}
QEL_FALLBACK int WINAPI ExcludeClipRect(HDC, int, int, int, int) noexcept {
  Missing("ExcludeClipRect");
  return {};
}
QEL_FALLBACK HPEN WINAPI CreatePen(int, int, COLORREF) noexcept {
  Missing("CreatePen");
  return {};
}
QEL_FALLBACK HPEN WINAPI ExtCreatePen(DWORD, DWORD, const LOGBRUSH*, DWORD, const DWORD*) noexcept {
  Missing("ExtCreatePen");
  return {};
}
QEL_FALLBACK HBRUSH WINAPI CreateSolidBrush(COLORREF) noexcept {
  Missing("CreateSolidBrush");
  return {};
}
QEL_FALLBACK HBRUSH WINAPI CreateHatchBrush(int, COLORREF) noexcept {
  Missing("CreateHatchBrush");
  return {};
}
QEL_FALLBACK HBRUSH WINAPI CreateDIBPatternBrushPt(const void*, UINT) noexcept {
  Missing("CreateDIBPatternBrushPt");
  return {};
}
QEL_FALLBACK HGDIOBJ WINAPI GetStockObject(int) noexcept {
  Missing("GetStockObject");
  return {};
}
// Null means that nothing was selected. PaintCanvas and RunScenario pass the returned handle back
// to SelectObject later without testing it.
QEL_FALLBACK HGDIOBJ WINAPI SelectObject(HDC, HGDIOBJ) noexcept {
  Missing("SelectObject");
  return {};
}
QEL_FALLBACK BOOL WINAPI DeleteObject(HGDIOBJ) noexcept {
  Missing("DeleteObject");
  return {};
}
// RunScenario logs 0, skips the playback and still dumps the background, whereas RunMaskPair
// returns false and writes nothing.
QEL_FALLBACK HENHMETAFILE WINAPI SetEnhMetaFileBits(UINT, const BYTE*) noexcept {
  Missing("SetEnhMetaFileBits");
  return {};
}
QEL_FALLBACK BOOL WINAPI DeleteEnhMetaFile(HENHMETAFILE) noexcept {
  Missing("DeleteEnhMetaFile");
  return {};
}
// The 0 goes into the log and the canvas stays as it was before the playback, so both the log and
// the pixels can show the gap in a comparison.
QEL_FALLBACK BOOL WINAPI PlayEnhMetaFile(HDC, HENHMETAFILE, const RECT*) noexcept {
  Missing("PlayEnhMetaFile");
  return {};
}
