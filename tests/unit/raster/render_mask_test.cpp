// BuildMask on hand-made captures (every byte of the run, padding included, and every release),
// and RenderMask on real drawings: no mask for a covering drawing, an all-zero mask for an empty one.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

#include "raster/capture_dib.h"
#include "raster/render.h"
#include "tests/unit/metafile/test_pictures.h"
#include "tests/unit/platform/pltfm_hooks.h"
#include "tests/unit/raster/raster_fixtures.h"

namespace qel::test {
namespace {

using Strings = std::vector<std::string>;
using ByteAt = std::function<uint8_t(int32_t row, uint32_t byte)>;

// Rows begin at byte 1064: the 40-byte header plus 256 table entries of 4 bytes. The mask has no
// table, so its rows begin at 40 instead; mixing up the two offsets reads the wrong bytes.
constexpr size_t kRowsAt = 40 + 1024;

// An 8-bit capture as CaptureDib leaves it (header, 256-entry table, rows, 10 spare bytes), unlocked.
// Header fields past biSizeImage get values of their own so a copy shows where it came from.
HeapHandle MakeCapture(int32_t width, int32_t rows, const ByteAt& byte_at, int32_t pels = 3780,
                       uint32_t colors_used = 256) {
  // At 8 bits the stride is the width rounded up to a multiple of four, so width 5 gives 8 bytes,
  // of which 5 to 7 are padding.
  const uint32_t stride = qel::DibStride(width, 8);
  // For 5 x 3 this is 1064 + 24 + 10 = 1098 bytes. The table's room is reserved whatever
  // colors_used says, so a header claiming 17 colours does not move the rows.
  const uint32_t size = static_cast<uint32_t>(kRowsAt) + stride * static_cast<uint32_t>(rows) + 10;
  const HeapHandle handle = qelHeapAlloc(0, size, 0);
  auto* bytes = static_cast<uint8_t*>(qelHeapLock(0, handle, 0));
  std::memset(bytes, 0, size);
  BITMAPINFOHEADER header{};
  InitDibHeader(&header, width, rows, 8);
  header.biXPelsPerMeter = pels;
  header.biYPelsPerMeter = pels;
  header.biClrUsed = colors_used;
  std::memcpy(bytes, &header, sizeof(header));
  for (int32_t r = 0; r < rows; ++r) {
    // The callback supplies padding bytes as well as pixels, which lets a test place a difference
    // outside the visible width.
    for (uint32_t i = 0; i < stride; ++i) bytes[kRowsAt + static_cast<size_t>(r) * stride + i] = byte_at(r, i);
  }
  qelHeapUnlock(0, handle, 1);
  return handle;
}

// Within the 8-byte strides used here no value repeats: row 0 holds 3 to 10, row 1 holds 19 to 26,
// row 2 holds 35 to 42. Comparing a byte with the wrong column or row would therefore show up as a
// difference.
uint8_t Pattern(int32_t row, uint32_t byte) { return static_cast<uint8_t>(row * 16 + byte + 3); }

// Two captures that live for one test and are freed after it, whatever BuildMask did.
struct CapturePair {
  // The pair owns both handles, so a test must neither free them itself nor copy the pair, as the
  // copy's destructor would free the same blocks again.
  HeapHandle white;
  HeapHandle black;
  ~CapturePair() {
    qelHeapFree(0, white);
    qelHeapFree(0, black);
  }
};

// Copies whole strides, padding included, starting right behind the 40-byte header. Use Opacity
// instead when only visible pixels matter.
std::vector<uint8_t> MaskRows(const OwnedBlock& mask, uint32_t stride, int32_t rows) {
  const uint8_t* start = mask.bytes() + 40;
  return std::vector<uint8_t>(start, start + static_cast<size_t>(stride) * static_cast<uint32_t>(rows));
}

TEST(BuildMask, EqualCapturesGiveNoMaskAndLeaveNoBlock) {
  CapturePair captures{MakeCapture(5, 3, Pattern), MakeCapture(5, 3, Pattern)};
  // Taken after the captures exist, so they belong to the baseline and only what BuildMask leaves
  // behind can upset it.
  const HeapBalance before;
  PltfmTrace trace;
  EXPECT_EQ(BuildMask(captures.white, captures.black), 0u);
  const std::vector<QelPltfmCall> calls = trace.Stop();
  EXPECT_HEAP_BALANCED(before);
  // The order shows that the mask block is allocated and locked before the comparison has an
  // answer. Equal captures are noticed afterwards, so the block has to be unlocked and then freed.
  EXPECT_EQ(Names(calls),
            (Strings{"lock", "lock", "alloc", "lock", "copy", "unlock", "unlock", "unlock", "free"}));
  // The unlock value is 0 when no mask results; the 5 x 3 test below expects 1 on all three
  // unlocks when one is returned.
  for (const QelPltfmCall& unlock : Only(calls, kQelHeapUnlock)) EXPECT_EQ(unlock.value, 0u);
}

TEST(BuildMask, CapturesThatDifferEverywhereGiveAMaskOfZeros) {
  CapturePair captures{MakeCapture(6, 4, [](int32_t, uint32_t) { return uint8_t{255}; }),
                       MakeCapture(6, 4, [](int32_t, uint32_t) { return uint8_t{0}; })};
  OwnedBlock mask(BuildMask(captures.white, captures.black));
  ASSERT_NE(mask.handle(), 0u) << "an uncovered canvas still needs its mask";
  // Width 6 has a stride of 8, so this checks 32 bytes, including two padding bytes in each of the
  // four rows.
  for (uint8_t b : MaskRows(mask, 8, 4)) ASSERT_EQ(b, 0);
}

TEST(BuildMask, FiveByThreeMaskComparesEveryByteOfEachPaddedRow) {
  const ByteAt white = Pattern;
  // Pixel 1 of the bottom row and padding byte 6 of the top row differ.
  const ByteAt black = [](int32_t row, uint32_t byte) {
    const bool differs = (row == 0 && byte == 1) || (row == 2 && byte == 6);
    // Flipping the top bit is certain to change the byte: at row 0, byte 1 the pattern value 4
    // becomes 132.
    return static_cast<uint8_t>(Pattern(row, byte) ^ (differs ? 0x80 : 0));
  };
  CapturePair captures{MakeCapture(5, 3, white), MakeCapture(5, 3, black)};
  const HeapBalance before;
  PltfmTrace trace;
  const HeapHandle handle = BuildMask(captures.white, captures.black);
  const std::vector<QelPltfmCall> calls = trace.Stop();
  ASSERT_NE(handle, 0u);
  // The lock count is compared while the handle is still bare; wrapping it in OwnedBlock first
  // would add the test's own lock.
  EXPECT_EQ(qelHeapHeldLocks(), before.locks) << "all three blocks are unlocked on return";
  EXPECT_EQ(qelHeapLiveBlocks(), before.blocks + 1);
  const auto allocs = Only(calls, kQelHeapAlloc);
  ASSERT_EQ(allocs.size(), 1u);
  // 24 bytes of rows and 40 of header leave 4 spare bytes at the end of the block.
  EXPECT_EQ(allocs[0].value, 68u) << "8 x 3 + 44";
  const auto unlocks = Only(calls, kQelHeapUnlock);
  ASSERT_EQ(unlocks.size(), 3u);
  EXPECT_EQ(unlocks[0].handle, captures.white);
  EXPECT_EQ(unlocks[1].handle, captures.black);
  EXPECT_EQ(unlocks[2].handle, handle);
  for (const QelPltfmCall& unlock : unlocks) EXPECT_EQ(unlock.value, 1u);

  OwnedBlock mask(handle);
  // Equal bytes become 255 and differing ones 0. The two exceptions land at index 1 and at 2 * 8 +
  // 6 = 22.
  std::vector<uint8_t> expected(24, 255);
  expected[0 * 8 + 1] = 0;
  expected[2 * 8 + 6] = 0;
  EXPECT_EQ(MaskRows(mask, 8, 3), expected);
}

TEST(BuildMask, DifferencesOnlyInTheRowPaddingStillGiveAMask) {
  CapturePair captures{MakeCapture(5, 2, Pattern), MakeCapture(5, 2, [](int32_t row, uint32_t byte) {
                         // The operand of ~ is promoted to int, so the cast is needed to get back
                         // to one byte. Pattern(0, 5) is 8 and becomes 247, so each padding byte
                         // differs while the five pixels stay equal.
                         return static_cast<uint8_t>(byte >= 5 ? ~Pattern(row, byte) : Pattern(row, byte));
                       })};
  OwnedBlock mask(BuildMask(captures.white, captures.black));
  // The decision to return a mask counts padding too: captures whose visible pixels all match
  // still get one here.
  ASSERT_NE(mask.handle(), 0u);
  const std::vector<uint8_t> rows = MaskRows(mask, 8, 2);
  for (int32_t r = 0; r < 2; ++r) {
    for (uint32_t i = 0; i < 8; ++i) {
      EXPECT_EQ(rows[static_cast<size_t>(r) * 8 + i], i < 5 ? 255 : 0) << "row " << r << " byte " << i;
    }
  }
}

TEST(BuildMask, CopiesTheOverWhiteHeaderWithoutAColourTable) {
  // The two headers differ in resolution and colour count (2835 and 17 against 5669 and 99), so
  // the memcmp below can tell which capture was copied.
  CapturePair captures{MakeCapture(3, 2, Pattern, 2835, 17), MakeCapture(3, 2, [](int32_t, uint32_t) {
                         return uint8_t{0};
                       }, 5669, 99)};
  OwnedBlock mask(BuildMask(captures.white, captures.black));
  ASSERT_NE(mask.handle(), 0u);
  auto* white_bytes = static_cast<uint8_t*>(qelHeapLock(0, captures.white, 0));
  // The header is taken over unchanged, so biClrUsed stays 17 although no table follows it. Code
  // reading a mask must not work out the row offset from that field.
  EXPECT_EQ(std::memcmp(mask.bytes(), white_bytes, 40), 0);
  qelHeapUnlock(0, captures.white, 0);
  EXPECT_EQ(mask.BitCount(), 8);
  EXPECT_EQ(mask.ColorsUsed(), 17u);
  // The first bytes compared are 3 over white and 0 over black, hence 0.
  EXPECT_EQ(mask.bytes()[40], 0) << "opacity starts right behind the header";
}

TEST(BuildMask, CapturesWithoutRowsGiveNoMaskAndNoBlock) {
  // Each block is 1064 + 10 bytes with nothing between table and spare bytes. With no row to
  // differ, the result is the same as for equal captures.
  CapturePair captures{MakeCapture(5, 0, Pattern), MakeCapture(5, 0, Pattern)};
  const HeapBalance before;
  EXPECT_EQ(BuildMask(captures.white, captures.black), 0u);
  EXPECT_HEAP_BALANCED(before);
}

TEST(BuildMask, RefusesCapturesOfDifferentSizes) {
  // Strides are 8 and 12, so the row data is 24 against 36 bytes and cannot be compared position
  // by position.
  CapturePair captures{MakeCapture(5, 3, Pattern), MakeCapture(9, 3, Pattern)};
  const HeapBalance before;
  EXPECT_EQ(BuildMask(captures.white, captures.black), 0u);
  EXPECT_HEAP_BALANCED(before);
}

TEST(BuildMask, LeavesBothCapturesUnlockedWhenTheMaskBlockFails) {
  CapturePair captures{MakeCapture(5, 3, Pattern), MakeCapture(5, 3, [](int32_t, uint32_t) {
                         return uint8_t{0};
                       })};
  const struct {
    QelPltfmFunction function;
    uint32_t countdown;
  } cases[] = {{kQelHeapAlloc, 1}, {kQelHeapLock, 3}, {kQelHeapLock, 1}, {kQelHeapLock, 2}};
  // The first two locks are the captures and the third is the mask block. Failing the third is the
  // case where a block already exists and must be freed; failing an earlier one must release
  // whatever lock was already taken.
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << FunctionName(c.function) << " #" << c.countdown);
    const HeapBalance before;
    FailCall fail(c.function, c.countdown);
    EXPECT_EQ(BuildMask(captures.white, captures.black), 0u);
    EXPECT_HEAP_BALANCED(before);
  }
}

// ---- RenderMask ---------------------------------------------------------------------------------

std::vector<uint8_t> Opacity(const OwnedBlock& mask) {
  std::vector<uint8_t> pixels;
  // Rows are stepped by stride but only Width() bytes are kept, so the result is indexed as row *
  // width + x, without padding.
  const uint32_t stride = qel::DibStride(mask.Width(), 8);
  for (int32_t r = 0; r < mask.Height(); ++r) {
    for (int32_t x = 0; x < mask.Width(); ++x) pixels.push_back(mask.bytes()[40 + r * stride + x]);
  }
  return pixels;
}

TEST(RenderMask, NoMetafileGivesNoMaskWithoutTouchingTheHeap) {
  const RECT rect{0, 0, 8, 8};
  PltfmTrace trace;
  EXPECT_EQ(RenderMask(nullptr, &rect), 0u);
  EXPECT_TRUE(trace.Stop().empty());
}

TEST(RenderMask, ACoveringDrawingNeedsNoMaskAndLeavesNoBlock) {
  EmfHandle emf(CoveringEmf());
  const RECT rect{0, 0, 20, 10};
  const HeapBalance before;
  // Zero means no mask is needed here, but it is also the result for a null metafile or a failed
  // block, so the value alone does not tell these apart.
  EXPECT_EQ(RenderMask(emf.get(), &rect), 0u);
  EXPECT_HEAP_BALANCED(before);
}

TEST(RenderMask, AnEmptyDrawingLeavesEveryPixelUncovered) {
  EmfHandle emf(EmptyEmf());
  const RECT rect{0, 0, 7, 5};
  const HeapBalance before;
  {
    // The inner scope makes OwnedBlock release the mask before the balance is checked.
    OwnedBlock mask(RenderMask(emf.get(), &rect));
    ASSERT_NE(mask.handle(), 0u);
    EXPECT_EQ(mask.Width(), 7);
    EXPECT_EQ(mask.Height(), 5);
    for (uint8_t b : Opacity(mask)) ASSERT_EQ(b, 0);
  }
  EXPECT_HEAP_BALANCED(before);
}

TEST(RenderMask, APartialDrawingMarksCoveredAndUncoveredPixels) {
  EmfHandle emf(LeftHalfEmf());
  const RECT rect{0, 0, 100, 50};
  OwnedBlock mask(RenderMask(emf.get(), &rect));
  ASSERT_NE(mask.handle(), 0u);
  const std::vector<uint8_t> opacity = Opacity(mask);
  for (int32_t r = 0; r < 50; ++r) {
    SCOPED_TRACE(r);
    // Width 100 is already a multiple of four; each row has its first pixel at r * 100 and its
    // last at r * 100 + 99.
    EXPECT_EQ(opacity[static_cast<size_t>(r) * 100], 255) << "left edge is painted";
    EXPECT_EQ(opacity[static_cast<size_t>(r) * 100 + 99], 0) << "right edge is not";
  }
  for (uint8_t b : opacity) ASSERT_TRUE(b == 0 || b == 255);
}

TEST(RenderMask, ReleasesEverythingWhenAnyBlockFails) {
  EmfHandle emf(LeftHalfEmf());
  const RECT rect{0, 0, 30, 20};
  // RenderMask asks for four blocks: its scratch block, two captures and the mask.
  for (uint32_t n = 1; n <= 4; ++n) {
    for (QelPltfmFunction function : {kQelHeapAlloc, kQelHeapLock}) {
      SCOPED_TRACE(testing::Message() << FunctionName(function) << " #" << n);
      const HeapBalance before;
      // The result is deliberately not asserted: this test demands only that nothing leaks, and a
      // mask returned in spite of the failure is freed below.
      HeapHandle mask = 0;
      {
        // The failure is confined to this scope, so it has ended before the cleanup and the
        // balance check.
        FailCall fail(function, n);
        mask = RenderMask(emf.get(), &rect);
      }
      if (mask != 0) qelHeapFree(0, mask);
      EXPECT_HEAP_BALANCED(before);
    }
  }
}

}  // namespace
}  // namespace qel::test
