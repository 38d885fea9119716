// qelPltfm's movable blocks: handles, lock counts, stale handles, the balance counters and use from
// several threads at once. Talks to the library only through its exported functions.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <set>
#include <thread>
#include <vector>

#include "host/qel_host.h"
#include "tests/unit/platform/pltfm_hooks.h"

namespace qel::test {
namespace {

// Drives the exported heap calls directly and judges them by their results and by two process-wide
// counters, live blocks and held locks. Each test takes a HeapBalance snapshot first and compares
// a second one at the end, so it must give back whatever it took, and nothing else in the process
// may change the counters meanwhile. Alloc issues a handle, lock turns it into an address and free
// retires it. Failure shows as a zero handle, a null address or a 0 result.
TEST(PltfmHeap, AllocationGivesDistinctNonZeroHandlesAndCountsLiveBlocks) {
  const HeapBalance before;
  std::set<HeapHandle> handles;
  for (int i = 0; i < 16; ++i) {
    const HeapHandle handle = qelHeapAlloc(0, 64, 0);
    ASSERT_NE(handle, 0u);
    // All 16 blocks stay live during this loop, so a repeated handle would name two live blocks at
    // once.
    EXPECT_TRUE(handles.insert(handle).second) << "handle " << handle << " handed out twice";
  }
  EXPECT_EQ(qelHeapLiveBlocks(), before.blocks + 16);
  for (HeapHandle handle : handles) EXPECT_EQ(qelHeapFree(0, handle), 1);
  EXPECT_HEAP_BALANCED(before);
}

TEST(PltfmHeap, EmptyBlockStillLocksToAnAddress) {
  const HeapBalance before;
  const HeapHandle handle = qelHeapAlloc(0, 0, 0);
  ASSERT_NE(handle, 0u);
  // Zero and null are the failure answers of alloc and lock, so an empty block needs a real handle
  // and a real address to be told from a failure.
  EXPECT_NE(qelHeapLock(0, handle, 0), nullptr);
  qelHeapUnlock(0, handle, 0);
  qelHeapFree(0, handle);
  EXPECT_HEAP_BALANCED(before);
}

TEST(PltfmHeap, BlockAboveTheCeilingFailsLikeAnExhaustedHeap) {
  const HeapBalance before;
  // One byte over the limit is the smallest size that must be refused; UINT32_MAX is the other
  // end, where adding anything to the size in 32 bits would wrap to a small number.
  EXPECT_EQ(qelHeapAlloc(0, kQelHeapMaxBlock + 1u, 0), 0u);
  EXPECT_EQ(qelHeapAlloc(0, UINT32_MAX, 0), 0u);
  EXPECT_HEAP_BALANCED(before);
}

TEST(PltfmHeap, HandlesThatWereNeverIssuedResolveToNothing) {
  const HeapBalance before;
  // Zero is what a failed alloc returns; the others have all 32 bits, only the low 20 and only the
  // high 12 set.
  for (HeapHandle bogus : {0u, 0xFFFFFFFFu, 0x000FFFFFu, 0xFFF00000u}) {
    SCOPED_TRACE(bogus);
    EXPECT_EQ(qelHeapLock(0, bogus, 0), nullptr);
    EXPECT_EQ(qelHeapUnlock(0, bogus, 0), 0);
    EXPECT_EQ(qelHeapFree(0, bogus), 0);
  }
  EXPECT_HEAP_BALANCED(before);
}

TEST(PltfmHeap, LocksCountUpAndDownAndNeverBelowZero) {
  const HeapBalance before;
  const HeapHandle handle = qelHeapAlloc(0, 16, 0);
  ASSERT_NE(handle, 0u);
  void* first = qelHeapLock(0, handle, 0);
  void* second = qelHeapLock(0, handle, 0);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first, second) << "a locked block must not move";
  EXPECT_EQ(qelHeapHeldLocks(), before.locks + 2);
  // The result says whether a lock was released, not how many remain: the count goes 2, 1, 0 and
  // both calls answer 1, whichever last argument they get.
  EXPECT_EQ(qelHeapUnlock(0, handle, 0), 1);
  EXPECT_EQ(qelHeapUnlock(0, handle, 1), 1);
  EXPECT_EQ(qelHeapHeldLocks(), before.locks);
  EXPECT_EQ(qelHeapUnlock(0, handle, 0), 0) << "unlock of an unlocked block";
  EXPECT_EQ(qelHeapHeldLocks(), before.locks);
  qelHeapFree(0, handle);
  EXPECT_HEAP_BALANCED(before);
}

TEST(PltfmHeap, ContentsSurviveUnlockAndRelock) {
  const HeapBalance before;
  const HeapHandle handle = qelHeapAlloc(0, 256, 0);
  ASSERT_NE(handle, 0u);
  auto* bytes = static_cast<uint8_t*>(qelHeapLock(0, handle, 0));
  ASSERT_NE(bytes, nullptr);
  // The XOR maps 0 to 255 onto 256 different values (byte 0 holds 0x5A, byte 0x5A holds 0), so
  // shifted or partly copied contents show up.
  for (int i = 0; i < 256; ++i) bytes[i] = static_cast<uint8_t>(i ^ 0x5A);
  qelHeapUnlock(0, handle, 1);
  // An address is good only while its block is locked, so it is fetched anew; the contents must
  // match, the address need not.
  bytes = static_cast<uint8_t*>(qelHeapLock(0, handle, 0));
  ASSERT_NE(bytes, nullptr);
  for (int i = 0; i < 256; ++i) ASSERT_EQ(bytes[i], static_cast<uint8_t>(i ^ 0x5A)) << "byte " << i;
  qelHeapUnlock(0, handle, 0);
  qelHeapFree(0, handle);
  EXPECT_HEAP_BALANCED(before);
}

TEST(PltfmHeap, FreeingALockedBlockDropsItsLocks) {
  const HeapBalance before;
  const HeapHandle handle = qelHeapAlloc(0, 8, 0);
  ASSERT_NE(qelHeapLock(0, handle, 0), nullptr);
  ASSERT_NE(qelHeapLock(0, handle, 0), nullptr);
  // Both locks are still held here, and the balance check covers locks too, so free has to take
  // two off the lock total.
  EXPECT_EQ(qelHeapFree(0, handle), 1);
  EXPECT_HEAP_BALANCED(before);
}

TEST(PltfmHeap, FreedHandleNeverResolvesAgainWhileItsSlotIsReused) {
  const HeapBalance before;
  const HeapHandle stale = qelHeapAlloc(0, 32, 0);
  ASSERT_NE(stale, 0u);
  ASSERT_EQ(qelHeapFree(0, stale), 1);
  // Free slots are reused first, so every allocation below lands where the stale handle pointed.
  // Enough rounds to pass any small generation counter.
  constexpr int kRounds = 20000;
  // The assertions are fatal so that the first bad round ends the test. The stale handle is tried
  // while the fresh block is live: if free accepted it, the fresh block would be lost.
  for (int round = 0; round < kRounds; ++round) {
    const HeapHandle fresh = qelHeapAlloc(0, 32, 0);
    ASSERT_NE(fresh, 0u);
    ASSERT_NE(fresh, stale) << "round " << round << " handed the stale handle out again";
    ASSERT_EQ(qelHeapLock(0, stale, 0), nullptr) << "round " << round;
    ASSERT_EQ(qelHeapFree(0, stale), 0) << "round " << round;
    ASSERT_EQ(qelHeapFree(0, fresh), 1);
  }
  EXPECT_HEAP_BALANCED(before);
}

TEST(PltfmHeap, StaleHandleCannotUnlockOrFreeTheBlockNowInItsSlot) {
  const HeapBalance before;
  const HeapHandle stale = qelHeapAlloc(0, 32, 0);
  qelHeapFree(0, stale);
  const HeapHandle fresh = qelHeapAlloc(0, 32, 0);
  // The fresh block is locked so that a stale unlock and a stale free each have something to
  // damage; the counters below must still show one lock and one block.
  ASSERT_NE(qelHeapLock(0, fresh, 0), nullptr);
  EXPECT_EQ(qelHeapUnlock(0, stale, 0), 0);
  EXPECT_EQ(qelHeapFree(0, stale), 0);
  EXPECT_EQ(qelHeapHeldLocks(), before.locks + 1);
  EXPECT_EQ(qelHeapLiveBlocks(), before.blocks + 1);
  qelHeapUnlock(0, fresh, 0);
  qelHeapFree(0, fresh);
  EXPECT_HEAP_BALANCED(before);
}

// Each thread keeps a few blocks of its own alive, stamps them with its number and checks that
// every lock yields its own stamp: a handle shared between threads, or a lost update in the
// table, shows up as a foreign stamp or a wrong balance.
TEST(PltfmHeap, ThreadsAllocateLockAndFreeWithoutSeeingEachOthersBlocks) {
  const HeapBalance before;
  constexpr int kThreads = 8;
  constexpr int kRounds = 3000;
  constexpr int kKept = 4;
  std::atomic<int> failures{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    // t is copied because the loop goes on changing it; failures is shared by reference and
    // outlives the threads, which are joined below.
    threads.emplace_back([t, &failures] {
      HeapHandle kept[kKept] = {};
      for (int round = 0; round < kRounds; ++round) {
        // Slots are used in turn: round 5 returns to slot 1 and checks and frees the block from
        // round 1, so a block lives through several other allocations.
        const int slot = round % kKept;
        if (kept[slot] != 0) {
          auto* bytes = static_cast<uint32_t*>(qelHeapLock(0, kept[slot], 0));
          if (bytes == nullptr || bytes[0] != static_cast<uint32_t>(t) ||
              bytes[1] != static_cast<uint32_t>(kept[slot])) {
            ++failures;
          }
          if (bytes != nullptr) qelHeapUnlock(0, kept[slot], 0);
          if (qelHeapFree(0, kept[slot]) != 1) ++failures;
        }
        // Sizes run from 8 to 207 bytes, and the 8 leave room for the two 32-bit stamps. Round 30
        // on thread 3 gives 8 + 213 % 200 = 21.
        const uint32_t size = 8 + static_cast<uint32_t>((round * 7 + t) % 200);
        kept[slot] = qelHeapAlloc(0, size, 0);
        auto* bytes = static_cast<uint32_t*>(qelHeapLock(0, kept[slot], 0));
        if (bytes == nullptr) {
          ++failures;
          continue;
        }
        bytes[0] = static_cast<uint32_t>(t);
        bytes[1] = kept[slot];
        qelHeapUnlock(0, kept[slot], 0);
      }
      for (HeapHandle handle : kept) {
        if (handle != 0 && qelHeapFree(0, handle) != 1) ++failures;
      }
    });
  }
  // The counters cover the whole process, so they can be compared only once every thread has freed
  // its blocks.
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(failures.load(), 0);
  EXPECT_HEAP_BALANCED(before);
}

}  // namespace
}  // namespace qel::test
