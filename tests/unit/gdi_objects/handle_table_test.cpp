// Handle table and object lifetime: stale, foreign and retyped handles never resolve; stock objects
// survive DeleteObject; a selected object's deletion waits for its deselection (as Wine does).
#include <gtest/gtest.h>

#include <cstdint>
#include <thread>
#include <vector>

#include "handle_table.h"
#include "qel_gdi_limits.h"
#include "qel_gdi_api.h"

namespace {

// Drives GDI objects through the public create, select, delete and query calls and checks what a
// handle value answers at each stage of its object's life. GetObjectType returning 0 is the sign
// used throughout that a handle no longer resolves. A selection into a DC keeps a deleted object
// alive, so the lifetime tests depend on the exact order of SelectObject, DeleteObject and
// DeleteDC. The handle table is one shared instance, so the tests that count objects compare
// LiveCount with a reading taken at their own start.
HGDIOBJ Forge(uintptr_t v) { return reinterpret_cast<HGDIOBJ>(v); }

TEST(HandleTable, DeletedHandleNeverResolvesEvenWhenItsSlotIsReused) {
  HBRUSH a = CreateSolidBrush(RGB(1, 2, 3));
  ASSERT_NE(a, nullptr);
  ASSERT_TRUE(DeleteObject(a));
  EXPECT_EQ(GetObjectType(a), 0u);
  EXPECT_FALSE(DeleteObject(a));
  HBRUSH b = CreateSolidBrush(RGB(4, 5, 6));  // likely the same slot, a new generation
  ASSERT_NE(b, nullptr);
  // Holds whether or not the slot is reused: the same slot comes back with a new generation, and a
  // different slot gives a different value anyway.
  EXPECT_NE(a, b);
  EXPECT_EQ(GetObjectType(a), 0u);
  EXPECT_EQ(GetObjectA(a, 0, nullptr), 0);
  DeleteObject(b);
}

TEST(HandleTable, ForeignValuesAndRetypedHandlesAreRejected) {
  int local = 0;
  for (uintptr_t v : {uintptr_t{1}, uintptr_t{0x1234}, uintptr_t{0xFFFFFFFF}, ~uintptr_t{0},
                      reinterpret_cast<uintptr_t>(&local)}) {
    // The last value is the address of a real int, so a lookup that followed the handle as a
    // pointer would find readable memory there instead of failing.
    SCOPED_TRACE(v);
    EXPECT_EQ(GetObjectType(Forge(v)), 0u);
    EXPECT_FALSE(DeleteObject(Forge(v)));
    // The stock pen is valid, so the refusal has to come from the forged DC.
    EXPECT_EQ(SelectObject(static_cast<HDC>(Forge(v)), GetStockObject(BLACK_PEN)), nullptr);
  }
  HPEN pen = CreatePen(PS_SOLID, 1, 0);
  // The same slot and generation with another type tag is not the pen.
  const uintptr_t retyped = reinterpret_cast<uintptr_t>(pen) ^ (uintptr_t{OBJ_PEN ^ OBJ_BRUSH} << 24);
  // OBJ_PEN is 1 and OBJ_BRUSH is 2, so the XOR with 3 turns the tag 1 into 2 and leaves the other
  // bits alone. This relies on the type tag starting at bit 24 of the handle.
  EXPECT_EQ(GetObjectType(Forge(retyped)), 0u);
  // A pen handle is not a DC.
  EXPECT_EQ(GetDeviceCaps(reinterpret_cast<HDC>(pen), HORZRES), 0);
  DeleteObject(pen);
}

TEST(StockObjects, IgnoreDeleteAndReportThePlatformValues) {
  // The size is what GetObjectA returns for a null buffer. A pen gives 16: a 4-byte style, an
  // 8-byte POINT and a 4-byte colour. A font gives 60: five 4-byte LONGs, eight single bytes and a
  // 32-byte face name. A palette gives 2, the WORD with its entry count. Brushes use sizeof
  // because lbHatch is pointer-sized, so the total depends on the build.
  struct Case {
    int index;
    DWORD type;
    int size;
  } cases[] = {{WHITE_BRUSH, OBJ_BRUSH, sizeof(LOGBRUSH)}, {NULL_BRUSH, OBJ_BRUSH, sizeof(LOGBRUSH)},
               {BLACK_PEN, OBJ_PEN, 16}, {NULL_PEN, OBJ_PEN, 16}, {DEFAULT_PALETTE, OBJ_PAL, 2},
               {SYSTEM_FONT, OBJ_FONT, 60}, {DEFAULT_GUI_FONT, OBJ_FONT, 60}, {DC_BRUSH, OBJ_BRUSH, sizeof(LOGBRUSH)},
               {DC_PEN, OBJ_PEN, 16}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.index);
    HGDIOBJ o = GetStockObject(c.index);
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(GetObjectType(o), c.type);
    EXPECT_EQ(GetObjectA(o, 0, nullptr), c.size);
    // Reports success although nothing is freed, which the repeated type query confirms.
    EXPECT_TRUE(DeleteObject(o));
    EXPECT_EQ(GetObjectType(o), c.type);
  }
  // Index 9 is the gap between NULL_PEN (8) and OEM_FIXED_FONT (10); 20 is one past DC_PEN (19).
  EXPECT_EQ(GetStockObject(9), nullptr);
  EXPECT_EQ(GetStockObject(20), nullptr);
  LOGBRUSH lb{};
  GetObjectA(GetStockObject(LTGRAY_BRUSH), sizeof lb, &lb);
  EXPECT_EQ(lb.lbColor, RGB(192, 192, 192));
  LOGPEN lp{};
  GetObjectA(GetStockObject(NULL_PEN), sizeof lp, &lp);
  EXPECT_EQ(lp.lopnStyle, static_cast<UINT>(PS_NULL));
  EXPECT_EQ(lp.lopnWidth.x, 1);
  PALETTEENTRY pe[20];
  // pe starts uninitialised, so its entries may be read only after all 20 are known to be filled.
  ASSERT_EQ(GetPaletteEntries(static_cast<HPALETTE>(GetStockObject(DEFAULT_PALETTE)), 0, 20, pe), 20u);
  EXPECT_EQ(pe[8].peGreen, 220);
  EXPECT_EQ(pe[19].peBlue, 255);
}

TEST(ObjectLifetime, DeletingASelectedPenWaitsForItsDeselection) {
  HDC dc = CreateCompatibleDC(nullptr);
  HPEN pen = CreatePen(PS_SOLID, 1, RGB(255, 0, 0));
  HGDIOBJ old = SelectObject(dc, pen);
  EXPECT_EQ(old, GetStockObject(BLACK_PEN));
  EXPECT_TRUE(DeleteObject(pen));
  // The delete is only pending: while the DC holds the pen, its type and its data can still be
  // queried.
  EXPECT_EQ(GetObjectType(pen), static_cast<DWORD>(OBJ_PEN));
  EXPECT_EQ(GetObjectA(pen, 0, nullptr), 16);
  EXPECT_TRUE(DeleteObject(pen));        // again: still accepted
  // The pen is both the outgoing and the incoming object here. Releasing the old selection before
  // taking the new one would free it halfway, and the next SelectObject could not return it.
  EXPECT_EQ(SelectObject(dc, pen), pen);  // reselecting displaces itself
  EXPECT_EQ(SelectObject(dc, old), pen);
  EXPECT_EQ(GetObjectType(pen), 0u);
  DeleteDC(dc);
}

TEST(ObjectLifetime, DeleteDcFreesPendingObjectsAndKeepsOthers) {
  HDC dc = CreateCompatibleDC(nullptr);
  HPEN pending = CreatePen(PS_SOLID, 1, 0);
  HBRUSH kept = CreateSolidBrush(0);
  SelectObject(dc, pending);
  SelectObject(dc, kept);
  DeleteObject(pending);
  // No SelectObject puts the old objects back first, so deleting the DC itself has to end both
  // selections.
  ASSERT_TRUE(DeleteDC(dc));
  EXPECT_EQ(GetObjectType(pending), 0u);
  EXPECT_EQ(GetObjectType(kept), static_cast<DWORD>(OBJ_BRUSH));
  EXPECT_TRUE(DeleteObject(kept));
  EXPECT_EQ(GetObjectType(dc), 0u);
  EXPECT_FALSE(DeleteDC(dc));
}

TEST(ObjectLifetime, ObjectOnlyInASavedStateDiesAndRestoreFallsBackToStock) {
  HDC dc = CreateCompatibleDC(nullptr);
  HPEN pen = CreatePen(PS_SOLID, 1, 0);
  HGDIOBJ old = SelectObject(dc, pen);
  SaveDC(dc);
  SelectObject(dc, old);
  // SaveDC recorded the pen, but the current state has the old one back. A saved state does not
  // count as a selection, so this delete takes effect at once.
  EXPECT_TRUE(DeleteObject(pen));
  EXPECT_EQ(GetObjectType(pen), 0u);
  ASSERT_TRUE(RestoreDC(dc, -1));
  EXPECT_NE(GetCurrentObject(dc, OBJ_PEN), pen);
  EXPECT_EQ(GetCurrentObject(dc, OBJ_PEN), GetStockObject(BLACK_PEN));
  DeleteDC(dc);
}

TEST(ObjectLifetime, ABitmapLivesInOneDcAtATime) {
  HDC a = CreateCompatibleDC(nullptr);
  HDC b = CreateCompatibleDC(nullptr);
  HBITMAP bmp = CreateCompatibleBitmap(a, 4, 4);
  HGDIOBJ old = SelectObject(a, bmp);
  ASSERT_NE(old, nullptr);
  // DC a still holds the bitmap. The same call succeeds below, once a has its old bitmap back.
  EXPECT_EQ(SelectObject(b, bmp), nullptr);
  SelectObject(a, old);
  EXPECT_NE(SelectObject(b, bmp), nullptr);
  DeleteDC(b);  // releases the bitmap without deleting it
  EXPECT_EQ(GetObjectType(bmp), static_cast<DWORD>(OBJ_BITMAP));
  EXPECT_TRUE(DeleteObject(bmp));
  DeleteDC(a);
}

TEST(ObjectLifetime, PalettesSelectOnlyThroughSelectPaletteAndDeleteDeferred) {
  HDC dc = CreateCompatibleDC(nullptr);
  // LOGPALETTE declares room for one entry only, so this struct repeats its layout with two.
  struct {
    WORD version, count;
    PALETTEENTRY e[2];
  } lp = {0x300, 2, {{1, 2, 3, 0}, {4, 5, 6, 0}}};
  HPALETTE pal = CreatePalette(reinterpret_cast<LOGPALETTE*>(&lp));
  ASSERT_NE(pal, nullptr);
  EXPECT_EQ(SelectObject(dc, pal), nullptr);
  // The reverse mix-up: a valid handle of the wrong type, which the cast hides from the compiler.
  EXPECT_EQ(SelectPalette(dc, static_cast<HPALETTE>(GetStockObject(BLACK_PEN)), FALSE), nullptr);
  HPALETTE old = SelectPalette(dc, pal, FALSE);
  EXPECT_EQ(old, GetStockObject(DEFAULT_PALETTE));
  EXPECT_EQ(RealizePalette(dc), 0u);
  EXPECT_TRUE(DeleteObject(pal));
  EXPECT_EQ(GetObjectType(pal), static_cast<DWORD>(OBJ_PAL));
  SelectPalette(dc, old, FALSE);
  EXPECT_EQ(GetObjectType(pal), 0u);
  DeleteDC(dc);
}

TEST(HandleTable, AFullTableRefusesTheNextObjectAndEveryHandleResolvesToItsOwn) {
  // The slots come in pages as the table grows: every page up to the limit, then one past it.
  const size_t before = qel::gdi::HandleTable::Instance().LiveCount();
  std::vector<HBRUSH> brushes;
  for (;;) {
    // The colour is the brush's creation index, so the loop below can tell whether each handle
    // leads to its own object.
    HBRUSH b = CreateSolidBrush(static_cast<COLORREF>(brushes.size() & 0xFFFFFF));
    if (b == nullptr) break;
    brushes.push_back(b);
    // Ends the loop if creation never fails.
    ASSERT_LE(brushes.size(), size_t{qel::gdi::kMaxHandles});
  }
  // Objects that were live beforehand use up the same limit, so the loop gets only what they left.
  EXPECT_EQ(brushes.size() + before, size_t{qel::gdi::kMaxHandles});
  for (size_t i = 0; i < brushes.size(); ++i) {
    LOGBRUSH lb{};
    ASSERT_EQ(GetObjectA(brushes[i], sizeof lb, &lb), static_cast<int>(sizeof lb)) << i;
    ASSERT_EQ(lb.lbColor, static_cast<COLORREF>(i & 0xFFFFFF)) << i;
  }
  ASSERT_TRUE(DeleteObject(brushes.back()));
  brushes.back() = CreateSolidBrush(RGB(9, 9, 9));
  EXPECT_NE(brushes.back(), nullptr) << "a freed slot takes the next object";
  // Without this the table would stay full and later tests in the process could not create
  // objects.
  for (HBRUSH b : brushes) ASSERT_TRUE(DeleteObject(b));
  EXPECT_EQ(qel::gdi::HandleTable::Instance().LiveCount(), before);
}

TEST(HandleTable, ConcurrentCreateAndDeleteKeepsEveryHandleDistinct) {
  const size_t before = qel::gdi::HandleTable::Instance().LiveCount();
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([] {
      for (int i = 0; i < 2000; ++i) {
        HBRUSH b = CreateSolidBrush(static_cast<COLORREF>(i));
        // ASSERT returns from the lambda only, so a failure ends this thread's loop and the joins
        // below still run. Two threads given the same handle would show up as a wrong colour, a
        // dead handle or a failed delete.
        ASSERT_EQ(GetObjectType(b), static_cast<DWORD>(OBJ_BRUSH));
        LOGBRUSH lb{};
        ASSERT_EQ(GetObjectA(b, sizeof lb, &lb), static_cast<int>(sizeof lb));
        ASSERT_EQ(lb.lbColor, static_cast<COLORREF>(i));
        ASSERT_TRUE(DeleteObject(b));
      }
    });
  }
  for (auto& th : threads) th.join();
  // Read after the joins, when no thread is changing the table any more.
  EXPECT_EQ(qel::gdi::HandleTable::Instance().LiveCount(), before);
}

TEST(GetObject, PenAndBrushFormsAndSizes) {
  HPEN pen = CreatePen(PS_DOT, 5, RGB(1, 2, 3));
  LOGPEN lp{};
  // A buffer that is too small yields 0, not a partly filled structure.
  EXPECT_EQ(GetObjectA(pen, 4, &lp), 0);
  ASSERT_EQ(GetObjectA(pen, sizeof lp, &lp), 16);
  EXPECT_EQ(lp.lopnStyle, static_cast<UINT>(PS_DOT));
  EXPECT_EQ(lp.lopnWidth.x, 5);
  DeleteObject(pen);

  HPEN odd = CreatePen(99, 1, 0);  // unknown styles become PS_SOLID
  ASSERT_NE(odd, nullptr);
  GetObjectA(odd, sizeof lp, &lp);
  EXPECT_EQ(lp.lopnStyle, static_cast<UINT>(PS_SOLID));
  DeleteObject(odd);

  LOGBRUSH lb{BS_SOLID, 0, 0};
  HPEN ext = ExtCreatePen(PS_COSMETIC | PS_SOLID, 1, &lb, 0, nullptr);
  ASSERT_NE(ext, nullptr);
  EXPECT_EQ(GetObjectType(ext), static_cast<DWORD>(OBJ_EXTPEN));
  EXPECT_EQ(GetObjectA(ext, 0, nullptr), static_cast<int>(offsetof(EXTLOGPEN, elpStyleEntry)));
  // An extended pen does not fall back to the shorter LOGPEN form.
  EXPECT_EQ(GetObjectA(ext, sizeof(LOGPEN), &lp), 0);
  DeleteObject(ext);
  const DWORD dashes[3] = {3, 1, 2};
  HPEN user = ExtCreatePen(PS_GEOMETRIC | PS_USERSTYLE | PS_ENDCAP_FLAT, 7, &lb, 3, dashes);
  ASSERT_NE(user, nullptr);
  // The three dashes add 3 * 4 = 12 bytes to the part before elpStyleEntry.
  EXPECT_EQ(GetObjectA(user, 0, nullptr), static_cast<int>(offsetof(EXTLOGPEN, elpStyleEntry) + 12));
  DeleteObject(user);
  // Cosmetic pens must have width 1; the geometric pen above may be 7 wide.
  EXPECT_EQ(ExtCreatePen(PS_COSMETIC | PS_SOLID, 3, &lb, 0, nullptr), nullptr);

  HBRUSH hatch = CreateHatchBrush(HS_CROSS, RGB(1, 2, 3));
  ASSERT_EQ(GetObjectA(hatch, sizeof lb, &lb), static_cast<int>(sizeof lb));
  EXPECT_EQ(lb.lbStyle, static_cast<UINT>(BS_HATCHED));
  EXPECT_EQ(lb.lbHatch, static_cast<ULONG_PTR>(HS_CROSS));
  DeleteObject(hatch);
}

}  // namespace
