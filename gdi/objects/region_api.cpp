// Region handles: creation, combination, queries and region painting entry points.
#include <algorithm>
#include <cstring>

#include "dc.h"
#include "handle_table.h"
#include "qel_gdi_limits.h"

using namespace qel::gdi;

namespace {
// Keeps Region values inside RegionObject entries of the handle table and works on them through
// HRGNs. The creating calls build a Region and hand it to RegisterRegion; the others resolve their
// handles with GetRegion and report failure when one does not resolve. The calls that change a
// region rewrite it inside the existing object, so its handle stays the same. ExtCreateRegion and
// GetRegionData convert from and to RGNDATA, a header followed by rectangles.
HRGN RegisterRegion(Region r) {
  auto o = std::make_shared<RegionObject>();
  o->region = std::move(r);
  return static_cast<HRGN>(HandleTable::Instance().Insert(o));
}
}  // namespace

HRGN WINAPI CreateRectRgn(int left, int top, int right, int bottom) noexcept {
  return RegisterRegion(Region::FromRect(left, top, right, bottom));
}

HRGN WINAPI CreateRectRgnIndirect(const RECT* rect) noexcept {
  if (!rect) return nullptr;
  return CreateRectRgn(rect->left, rect->top, rect->right, rect->bottom);
}

BOOL WINAPI SetRectRgn(HRGN region, int left, int top, int right, int bottom) noexcept {
  auto r = GetRegion(region);
  if (!r) return FALSE;
  r->region = Region::FromRect(left, top, right, bottom);
  return TRUE;
}

int WINAPI CombineRgn(HRGN dst, HRGN src1, HRGN src2, int mode) noexcept {
  auto d = GetRegion(dst);
  auto a = GetRegion(src1);
  if (!d || !a) return ERROR;
  // RGN_COPY is settled before src2 is looked up, so src2 may be null or stale in that mode.
  if (mode == RGN_COPY) {
    d->region = a->region;
    return d->region.Complexity();
  }
  auto b = GetRegion(src2);
  if (!b) return ERROR;
  // The result is built aside and moved in last: dst may be the same region as src1 or src2, and
  // it keeps its old shape when Combine fails.
  Region result;
  if (!result.Combine(a->region, b->region, mode)) return ERROR;
  d->region = std::move(result);
  return d->region.Complexity();
}

int WINAPI OffsetRgn(HRGN region, int x, int y) noexcept {
  auto r = GetRegion(region);
  if (!r) return ERROR;
  r->region.Offset(x, y);
  return r->region.Complexity();
}

int WINAPI GetRgnBox(HRGN region, LPRECT rect) noexcept {
  auto r = GetRegion(region);
  if (!r || !rect) return ERROR;
  *rect = r->region.Bounds();
  return r->region.Complexity();
}

BOOL WINAPI PtInRegion(HRGN region, int x, int y) noexcept {
  auto r = GetRegion(region);
  return r && r->region.Contains(x, y) ? TRUE : FALSE;
}

BOOL WINAPI RectInRegion(HRGN region, const RECT* rect) noexcept {
  auto r = GetRegion(region);
  return r && rect && r->region.Intersects(*rect) ? TRUE : FALSE;
}

BOOL WINAPI EqualRgn(HRGN a, HRGN b) noexcept {
  auto ra = GetRegion(a);
  auto rb = GetRegion(b);
  if (!ra || !rb) return ERROR;
  return ra->region == rb->region ? TRUE : FALSE;
}

HRGN WINAPI ExtCreateRegion(const XFORM* xform, DWORD size, const RGNDATA* data) noexcept {
  if (!data || size < sizeof(RGNDATAHEADER)) return nullptr;
  RGNDATAHEADER h;
  std::memcpy(&h, data, sizeof h);
  if (h.dwSize < sizeof(RGNDATAHEADER) || h.iType != RDH_RECTANGLES || h.nCount > kMaxRegionRects)
    return nullptr;
  // Summed in 64 bits so a huge dwSize cannot wrap past the size check. The rectangles start at
  // dwSize, which may exceed the fixed header: with dwSize 40 and two rectangles, 40 + 2 * 16 = 72
  // bytes are needed.
  const uint64_t need = uint64_t{h.dwSize} + uint64_t{h.nCount} * sizeof(RECT);
  if (need > size) return nullptr;
  std::vector<RECT> rects(h.nCount);
  if (h.nCount) std::memcpy(rects.data(), reinterpret_cast<const uint8_t*>(data) + h.dwSize, h.nCount * sizeof(RECT));
  if (xform) {
    const Matrix m = FromXform(*xform);
    if (!IsAxisAligned(m)) return nullptr;  // rotated regions would need polygon scan conversion
    for (RECT& r : rects) {
      const POINT a = TransformRounded(m, r.left, r.top);
      const POINT b = TransformRounded(m, r.right, r.bottom);
      // A negative scale swaps the corners, so they are sorted again: left 10 and right 20 under a
      // scale of -1 become -10 and -20, stored as -20 to -10.
      r = {std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
    }
  }
  Region region;
  if (!Region::FromRects(rects.data(), rects.size(), &region)) return nullptr;
  return RegisterRegion(std::move(region));
}

DWORD WINAPI GetRegionData(HRGN region, DWORD size, LPRGNDATA data) noexcept {
  auto r = GetRegion(region);
  if (!r) return 0;
  const auto& rects = r->region.Rects();
  const uint64_t need = sizeof(RGNDATAHEADER) + uint64_t{rects.size()} * sizeof(RECT);
  if (need > 0xFFFFFFFFu) return 0;
  // A null buffer asks for the size needed; a buffer that is too short gets 0 and is left
  // unwritten.
  if (!data) return static_cast<DWORD>(need);
  if (size < need) return 0;
  RGNDATAHEADER h{sizeof(RGNDATAHEADER), RDH_RECTANGLES, static_cast<DWORD>(rects.size()),
                  static_cast<DWORD>(rects.size() * sizeof(RECT)), r->region.Bounds()};
  std::memcpy(data, &h, sizeof h);
  if (!rects.empty())
    std::memcpy(reinterpret_cast<uint8_t*>(data) + sizeof h, rects.data(), rects.size() * sizeof(RECT));
  return static_cast<DWORD>(need);
}
