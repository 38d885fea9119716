// qelPltfm's test hooks: the per-thread call trace and the injected failures that every sequence
// test in the other rooms relies on.
#include <gtest/gtest.h>

#include <thread>

#include "host/qel_host.h"
#include "tests/unit/platform/pltfm_hooks.h"

namespace qel::test {
namespace {

// Checks the call recorder and the failure injector by making known calls and comparing what was
// recorded or refused. PltfmTrace records from its construction until Stop, while FailCall stays
// armed until its scope ends, hence the inner braces in some tests. Both act on one thread only,
// so tests with a second thread join it before judging.
TEST(PltfmTrace, RecordsEachCallWithItsHandleValueAndOutcome) {
  PltfmTrace trace;
  const HeapHandle handle = qelHeapAlloc(0, 48, 0);
  void* bytes = qelHeapLock(0, handle, 0);
  qelMemZero(bytes, 48);
  qelHeapUnlock(0, handle, 1);
  qelHeapFree(0, handle);
  // The second free fails on purpose: a refused call must be recorded too, with result 0.
  qelHeapFree(0, handle);
  const std::vector<QelPltfmCall> calls = trace.Stop();
  ASSERT_EQ(calls.size(), 6u);
  const QelPltfmCall expected[] = {
      {kQelHeapAlloc, handle, 48, 1}, {kQelHeapLock, handle, 0, 1}, {kQelMemZero, 0, 48, 1},
      {kQelHeapUnlock, handle, 1, 1}, {kQelHeapFree, handle, 0, 1}, {kQelHeapFree, handle, 0, 0},
  };
  for (size_t i = 0; i < calls.size(); ++i) {
    SCOPED_TRACE(i);
    // Describe reduces the result to failed or not, so any nonzero result matches the expected 1.
    EXPECT_EQ(Describe(calls[i]), Describe(expected[i]));
  }
}

TEST(PltfmTrace, CountsCallsBeyondTheBufferWithoutWritingThem) {
  QelPltfmCall buffer[3] = {};
  const QelPltfmCall sentinel{99, 99, 99, 99};
  // Only two of the three entries are offered to the trace, so the third reveals a write past the
  // capacity.
  buffer[2] = sentinel;
  qelPltfmTraceBegin(buffer, 2);
  for (int i = 0; i < 5; ++i) qelMemSet(nullptr, 0, 0);
  EXPECT_EQ(qelPltfmTraceEnd(), 5u);
  EXPECT_EQ(buffer[0].function, static_cast<uint32_t>(kQelMemSet));
  EXPECT_EQ(Describe(buffer[2]), Describe(sentinel));
}

TEST(PltfmTrace, SeesOnlyItsOwnThread) {
  PltfmTrace trace;
  std::thread other([] {
    const HeapHandle handle = qelHeapAlloc(0, 8, 0);
    qelHeapFree(0, handle);
  });
  other.join();
  EXPECT_TRUE(trace.Stop().empty());
}

TEST(PltfmFailCall, FailsExactlyTheCountedCallAndThenClears) {
  const HeapBalance before;
  std::vector<HeapHandle> handles;
  {
    // With a countdown of 3 the first two allocations succeed, the third returns 0, and the last
    // two succeed again.
    FailCall fail(kQelHeapAlloc, 3);
    for (int i = 0; i < 5; ++i) handles.push_back(qelHeapAlloc(0, 8, 0));
  }
  EXPECT_NE(handles[0], 0u);
  EXPECT_NE(handles[1], 0u);
  EXPECT_EQ(handles[2], 0u);
  EXPECT_NE(handles[3], 0u);
  EXPECT_NE(handles[4], 0u);
  for (HeapHandle handle : handles) qelHeapFree(0, handle);
  EXPECT_HEAP_BALANCED(before);
}

TEST(PltfmFailCall, FailedLockTakesNoLock) {
  const HeapBalance before;
  const HeapHandle handle = qelHeapAlloc(0, 8, 0);
  {
    FailCall fail(kQelHeapLock, 1);
    EXPECT_EQ(qelHeapLock(0, handle, 0), nullptr);
  }
  EXPECT_EQ(qelHeapHeldLocks(), before.locks);
  EXPECT_NE(qelHeapLock(0, handle, 0), nullptr) << "the failure must not outlive its call";
  // The lock just taken is still held; free drops it along with the block.
  qelHeapFree(0, handle);
  EXPECT_HEAP_BALANCED(before);
}

TEST(PltfmFailCall, LeavesOtherThreadsAlone) {
  FailCall fail(kQelHeapAlloc, 1);
  HeapHandle from_other = 0;
  std::thread other([&from_other] { from_other = qelHeapAlloc(0, 8, 0); });
  other.join();
  EXPECT_NE(from_other, 0u);
  qelHeapFree(0, from_other);
  // This call uses up the armed failure and yields no block, so there is nothing to free.
  EXPECT_EQ(qelHeapAlloc(0, 8, 0), 0u) << "this thread's failure was used up elsewhere";
}

}  // namespace
}  // namespace qel::test
