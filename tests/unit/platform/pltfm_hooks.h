// Test-side wrappers of qelPltfm's hooks: call traces, heap balance and injected failures, shared by
// every room that checks what the plug-in does with the platform heap. Header-only; never used by
// the plug-in itself.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "host/qel_host.h"

namespace qel::test {

// Records this thread's qelPltfm calls from construction until Stop (or destruction).
class PltfmTrace {
 public:
  static constexpr uint32_t kCapacity = 4096;

  PltfmTrace() : calls_(kCapacity) { qelPltfmTraceBegin(calls_.data(), kCapacity); }
  ~PltfmTrace() {
    if (active_) qelPltfmTraceEnd();
  }
  PltfmTrace(const PltfmTrace&) = delete;
  PltfmTrace& operator=(const PltfmTrace&) = delete;

  std::vector<QelPltfmCall> Stop() {
    const uint32_t made = active_ ? qelPltfmTraceEnd() : 0;
    active_ = false;
    calls_.resize(made < kCapacity ? made : kCapacity);
    return calls_;
  }

 private:
  std::vector<QelPltfmCall> calls_;
  bool active_ = true;
};

inline const char* FunctionName(uint32_t function) {
  switch (function) {
    case kQelHeapAlloc: return "alloc";
    case kQelHeapLock: return "lock";
    case kQelHeapUnlock: return "unlock";
    case kQelHeapFree: return "free";
    case kQelMemZero: return "zero";
    case kQelMemSet: return "set";
    case kQelMemCopy: return "copy";
    case kQelStrToCStr: return "text";
    default: return "?";
  }
}

// Just the function names, in call order: the shape of a sequence.
inline std::vector<std::string> Names(const std::vector<QelPltfmCall>& calls) {
  std::vector<std::string> names;
  for (const QelPltfmCall& call : calls) names.emplace_back(FunctionName(call.function));
  return names;
}

// "unlock(h=3,v=0)": readable in a failure message.
inline std::string Describe(const QelPltfmCall& call) {
  return std::string(FunctionName(call.function)) + "(h=" + std::to_string(call.handle) +
         ",v=" + std::to_string(call.value) + (call.result != 0 ? ")" : ",failed)");
}

inline std::vector<QelPltfmCall> Only(const std::vector<QelPltfmCall>& calls, uint32_t function) {
  std::vector<QelPltfmCall> kept;
  for (const QelPltfmCall& call : calls) {
    if (call.function == function) kept.push_back(call);
  }
  return kept;
}

// Blocks and locks held across the process; equal before and after means nothing leaked.
struct HeapBalance {
  uint32_t blocks = qelHeapLiveBlocks();
  uint32_t locks = qelHeapHeldLocks();

  bool operator==(const HeapBalance&) const = default;
};

inline std::string ToString(const HeapBalance& balance) {
  return std::to_string(balance.blocks) + " block(s), " + std::to_string(balance.locks) + " lock(s)";
}

inline void PrintTo(const HeapBalance& balance, std::ostream* out) { *out << ToString(balance); }

// Makes the countdown-th next call of function fail on this thread; cleared on destruction.
class FailCall {
 public:
  FailCall(QelPltfmFunction function, uint32_t countdown) {
    qelPltfmFailCall(static_cast<uint32_t>(function), countdown);
  }
  ~FailCall() { qelPltfmFailCall(0, 0); }
  FailCall(const FailCall&) = delete;
  FailCall& operator=(const FailCall&) = delete;
};

}  // namespace qel::test

#define EXPECT_HEAP_BALANCED(before)                                                        \
  do {                                                                                      \
    const ::qel::test::HeapBalance qel_after_;                                              \
    EXPECT_EQ(qel_after_, (before));                                                        \
  } while (false)
