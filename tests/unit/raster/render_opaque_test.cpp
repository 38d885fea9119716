// RenderOpaque and PlayMetafile: a 24-bit PackedDib of the frame's size, filled with the background
// to its last row and column, the drawing over it, bottom row first, and nothing left behind.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "raster/capture_dib.h"
#include "raster/render.h"
#include "tests/unit/metafile/test_pictures.h"
#include "tests/unit/platform/pltfm_hooks.h"
#include "tests/unit/raster/raster_fixtures.h"

namespace qel::test {
namespace {

// Every one of the width pixels of every row, in stored order, as 0xRRGGBB.
std::vector<uint32_t> Pixels(const OwnedBlock& block) {
  std::vector<uint32_t> pixels;
  const uint32_t stride = qel::DibStride(block.Width(), 24);
  for (int32_t r = 0; r < block.Height(); ++r) {
    // A 24-bit block has no colour table, so rows start at byte 40. Stepping by stride skips the
    // padding: 5 pixels take 15 bytes in a row of 16.
    const uint8_t* row = block.bytes() + 40 + static_cast<size_t>(r) * stride;
    for (int32_t x = 0; x < block.Width(); ++x) {
      // Bytes are stored blue, green, red, so a red pixel 00 00 FF becomes 0xFF0000. COLORREF has
      // the opposite order, so its values need swapping before they are compared with these.
      pixels.push_back(row[3 * x] | (row[3 * x + 1] << 8) | (row[3 * x + 2] << 16));
    }
  }
  return pixels;
}

// An empty vector also gives 0, so callers first assert that a block was returned.
size_t CountNot(const std::vector<uint32_t>& pixels, uint32_t rgb) {
  size_t n = 0;
  for (uint32_t p : pixels) n += p != rgb ? 1 : 0;
  return n;
}

TEST(RenderOpaque, NoMetafileGivesNothingWithoutTouchingTheHeap) {
  const RECT rect{0, 0, 8, 8};
  PltfmTrace trace;
  EXPECT_EQ(RenderOpaque(nullptr, &rect, kWhite), 0u);
  EXPECT_TRUE(trace.Stop().empty());
}

TEST(RenderOpaque, AllocatesOneCaptureOfRowsPlusFiftyBytesAndLeavesNothingElse) {
  EmfHandle emf(EmptyEmf());
  ASSERT_NE(emf.get(), nullptr);
  const RECT rect{0, 0, 100, 50};
  const HeapBalance before;
  PltfmTrace trace;
  OwnedBlock block(RenderOpaque(emf.get(), &rect, kWhite));
  // OwnedBlock is built while the trace still runs, but filtering for allocations keeps any lock
  // it takes out of the count.
  const auto allocs = Only(trace.Stop(), kQelHeapAlloc);
  ASSERT_NE(block.handle(), 0u);
  ASSERT_EQ(allocs.size(), 1u);
  // 100 pixels take 300 bytes, which needs no padding; 50 rows make 15000, and the other 50 bytes
  // are the 40-byte header and 10 spare.
  EXPECT_EQ(allocs[0].value, 15050u);
  EXPECT_EQ(qelHeapLiveBlocks(), before.blocks + 1);
  EXPECT_EQ(qelHeapHeldLocks(), before.locks + 1) << "only this test's own lock";
  EXPECT_EQ(block.Width(), 100);
  EXPECT_EQ(block.Height(), 50);
  EXPECT_EQ(block.BitCount(), 24);
  EXPECT_EQ(block.ColorsUsed(), 0u);
}

TEST(RenderOpaque, RowsOfNarrowCanvasesArePaddedToWholeWords) {
  EmfHandle emf(EmptyEmf());
  const struct {
    int32_t width;
    uint32_t stride;
  } cases[] = {{1, 4}, {3, 12}, {5, 16}, {4, 12}};
  // Width 3 needs 9 bytes and is padded to 12, while width 4 fills 12 exactly. The image size
  // covers the padding, so width 5 gives 16 * 2 = 32.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.width);
    const RECT rect{0, 0, c.width, 2};
    OwnedBlock block(RenderOpaque(emf.get(), &rect, kWhite));
    ASSERT_NE(block.handle(), 0u);
    EXPECT_EQ(block.SizeImage(), c.stride * 2);
    EXPECT_EQ(CountNot(Pixels(block), 0xFFFFFF), 0u);
  }
}

TEST(RenderOpaque, FillsEveryPixelWithTheBackgroundUpToTheLastRowAndColumn) {
  EmfHandle emf(EmptyEmf());
  const RECT rect{0, 0, 9, 7};
  for (COLORREF background : {COLORREF{0x00FF00}, COLORREF{0x123456}, kBlack, kWhite}) {
    SCOPED_TRACE(background);
    OwnedBlock block(RenderOpaque(emf.get(), &rect, background));
    ASSERT_NE(block.handle(), 0u);
    // Swaps red and blue to match Pixels: 0x123456 becomes 0x563412. It is the one background in
    // the list that reads differently when swapped, so it is the one that would reveal a mix-up of
    // the channels.
    const uint32_t rgb = ((background & 0xFF) << 16) | (background & 0xFF00) | ((background >> 16) & 0xFF);
    EXPECT_EQ(CountNot(Pixels(block), rgb), 0u);
  }
}

TEST(RenderOpaque, AnUnreadableMetafileLeavesTheCanvasWhite) {
  const std::vector<uint8_t> bytes = CoveringEmf();
  HENHMETAFILE stale = SetEnhMetaFileBits(static_cast<UINT>(bytes.size()), bytes.data());
  ASSERT_NE(stale, nullptr);
  DeleteEnhMetaFile(stale);  // its header can no longer be read
  const RECT rect{0, 0, 6, 4};
  const HeapBalance before;
  {
    // An unreadable picture is not treated as a failure: the caller still gets a block, holding
    // just the background.
    OwnedBlock block(RenderOpaque(stale, &rect, kWhite));
    ASSERT_NE(block.handle(), 0u);
    const uint32_t stride = qel::DibStride(6, 24);
    for (uint32_t i = 0; i < 4 * stride; ++i) {
      // Six pixels fill 18 of the 20 bytes in a row; the last two are padding, whose content is
      // not checked.
      if (i % stride < 18) {
        ASSERT_EQ(block.bytes()[40 + i], 255) << "byte " << i;
      }
    }
  }
  EXPECT_HEAP_BALANCED(before);
}

TEST(RenderOpaque, StoresTheBottomRowOfThePictureFirst) {
  // 10 x 10 mm; red over the lower half only.
  EmfWriter writer = MillimetreEmf(RECTL{0, 0, 1000, 1000});
  // The null pen keeps an outline from being drawn, so only the red fill can colour pixels.
  writer.CreateBrush(1, kBsSolid, kRed, 0).Select(1).SelectStock(kNullPenStock);
  // The rectangle overshoots the left, right and bottom edges, leaving its top edge at 5 as the
  // only boundary inside the picture.
  writer.Rectangle(-5, 5, 20, 20);
  EmfHandle emf(writer.Finish());
  const RECT rect{0, 0, 10, 10};
  OwnedBlock block(RenderOpaque(emf.get(), &rect, kWhite));
  ASSERT_NE(block.handle(), 0u);
  const std::vector<uint32_t> pixels = Pixels(block);
  EXPECT_EQ(pixels[0], 0xFF0000u) << "stored row 0 is the lowest row";
  // Index 90 is the first pixel of stored row 9. Checking both ends catches a flipped picture,
  // which a uniform one would not.
  EXPECT_EQ(pixels[9 * 10], 0xFFFFFFu) << "the last stored row is the top row";
}

TEST(RenderOpaque, CoversTheCanvasWithACoveringDrawing) {
  EmfHandle emf(CoveringEmf());
  const RECT rect{0, 0, 20, 10};
  OwnedBlock block(RenderOpaque(emf.get(), &rect, kWhite));
  ASSERT_NE(block.handle(), 0u);
  // The background is white and the drawing red, so a pixel the drawing missed would be counted.
  EXPECT_EQ(CountNot(Pixels(block), 0xFF0000), 0u);
}

TEST(RenderOpaque, FailsCleanlyWhenTheCaptureCannotGetABlock) {
  EmfHandle emf(CoveringEmf());
  const RECT rect{0, 0, 20, 10};
  const HeapBalance before;
  // The capture is the only block RenderOpaque allocates, so failing the first allocation covers
  // its one allocation failure.
  FailCall fail(kQelHeapAlloc, 1);
  EXPECT_EQ(RenderOpaque(emf.get(), &rect, kWhite), 0u);
  EXPECT_HEAP_BALANCED(before);
}

TEST(PlayMetafile, ReportsAnUnreadableHeaderAsZeroAndPlaysAReadableOne) {
  EmfHandle emf(CoveringEmf());
  HDC screen = GetWindowDC(nullptr);
  // A new memory DC holds only a 1 x 1 monochrome bitmap. That is enough here because the test
  // looks at return values, not pixels.
  HDC memory = CreateCompatibleDC(screen);
  const RECT rect{0, 0, 4, 4};
  EXPECT_NE(PlayMetafile(memory, emf.get(), &rect), 0);
  const std::vector<uint8_t> bytes = EmptyEmf();
  HENHMETAFILE stale = SetEnhMetaFileBits(static_cast<UINT>(bytes.size()), bytes.data());
  DeleteEnhMetaFile(stale);
  // The device context and rectangle are those of the successful call, so the deleted metafile is
  // what makes the result 0.
  EXPECT_EQ(PlayMetafile(memory, stale, &rect), 0);
  // A DC from CreateCompatibleDC is deleted, whereas one from GetWindowDC is released; the two
  // calls are not interchangeable.
  DeleteDC(memory);
  ReleaseDC(nullptr, screen);
}

}  // namespace
}  // namespace qel::test
