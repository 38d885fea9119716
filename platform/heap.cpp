// Movable heap blocks of qelPltfm behind non-zero 32-bit handles with lock counts.
// Thread-safe: hosts may decode several files at once. A stale handle (freed, then its slot reused)
// never reaches the new block, because every handle carries its slot's generation: free slots are
// reused oldest first, and a slot whose generation would wrap is retired for good rather than hand
// out an old handle again (one slot lost per 4096 reuses, so the table lasts some 4e9 frees).
#include <cstdlib>
#include <deque>
#include <mutex>
#include <vector>

#include "platform/trace.h"

namespace qel::pltfm {
namespace {

// handle = generation << kIndexBits | (slot index + 1); the low part is never 0, so neither is a handle.
constexpr uint32_t kIndexBits = 20;
constexpr uint32_t kIndexMask = (1u << kIndexBits) - 1;
constexpr uint32_t kMaxSlots = kIndexMask;  // slot index + 1 must fit the low part
constexpr uint32_t kGenerationMask = (1u << (32 - kIndexBits)) - 1;

struct Slot {
  void* memory = nullptr;
  uint32_t size = 0;
  uint32_t locks = 0;
  uint32_t generation = 0;
  bool live = false;
};

class BlockTable {
 public:
  HeapHandle Allocate(uint32_t size) {
    if (size > kQelHeapMaxBlock) return 0;
    // One byte at least, so that a lock of an empty block still yields a usable address.
    void* memory = std::malloc(size != 0 ? size : 1);
    if (memory == nullptr) return 0;
    std::lock_guard<std::mutex> guard(mutex_);
    uint32_t index = 0;
    if (!free_slots_.empty()) {
      index = free_slots_.front();
      free_slots_.pop_front();
    } else {
      if (slots_.size() >= kMaxSlots) {
        std::free(memory);
        return 0;
      }
      slots_.emplace_back();
      index = static_cast<uint32_t>(slots_.size() - 1);
    }
    Slot& slot = slots_[index];
    slot.memory = memory;
    slot.size = size;
    slot.locks = 0;
    slot.live = true;
    ++live_blocks_;
    return (slot.generation << kIndexBits) | (index + 1);
  }

  void* Lock(HeapHandle handle) {
    std::lock_guard<std::mutex> guard(mutex_);
    Slot* slot = Find(handle);
    if (slot == nullptr || slot->locks == UINT32_MAX) return nullptr;
    ++slot->locks;
    ++held_locks_;
    return slot->memory;
  }

  bool Unlock(HeapHandle handle) {
    std::lock_guard<std::mutex> guard(mutex_);
    Slot* slot = Find(handle);
    if (slot == nullptr || slot->locks == 0) return false;
    --slot->locks;
    --held_locks_;
    return true;
  }

  bool Free(HeapHandle handle) {
    void* memory = nullptr;
    {
      std::lock_guard<std::mutex> guard(mutex_);
      Slot* slot = Find(handle);
      if (slot == nullptr) return false;
      held_locks_ -= slot->locks;
      memory = slot->memory;
      slot->memory = nullptr;
      slot->live = false;
      slot->locks = 0;
      if (slot->generation < kGenerationMask) {
        ++slot->generation;
        free_slots_.push_back((handle & kIndexMask) - 1);
      }
      --live_blocks_;
    }
    std::free(memory);
    return true;
  }

  uint32_t LiveBlocks() {
    std::lock_guard<std::mutex> guard(mutex_);
    return live_blocks_;
  }

  uint32_t HeldLocks() {
    std::lock_guard<std::mutex> guard(mutex_);
    return held_locks_;
  }

 private:
  Slot* Find(HeapHandle handle) {
    const uint32_t low = handle & kIndexMask;
    if (low == 0 || low > slots_.size()) return nullptr;
    Slot& slot = slots_[low - 1];
    if (!slot.live || slot.generation != (handle >> kIndexBits)) return nullptr;
    return &slot;
  }

  std::mutex mutex_;
  std::vector<Slot> slots_;
  std::deque<uint32_t> free_slots_;
  uint32_t live_blocks_ = 0;
  uint32_t held_locks_ = 0;
};

BlockTable& Table() {
  static BlockTable* table = new BlockTable();  // never destroyed: hosts may free blocks at exit
  return *table;
}

}  // namespace
}  // namespace qel::pltfm

using qel::pltfm::RecordCall;
using qel::pltfm::ShouldFail;
using qel::pltfm::Table;

extern "C" {

QEL_PLTFM_API HeapHandle QEL_CDECL qelHeapAlloc(uint32_t, uint32_t size, uint32_t) {
  const HeapHandle handle = ShouldFail(kQelHeapAlloc) ? 0 : Table().Allocate(size);
  RecordCall(kQelHeapAlloc, handle, size, handle != 0);
  return handle;
}

QEL_PLTFM_API void* QEL_CDECL qelHeapLock(uint32_t, HeapHandle handle, uint32_t) {
  void* memory = ShouldFail(kQelHeapLock) ? nullptr : Table().Lock(handle);
  RecordCall(kQelHeapLock, handle, 0, memory != nullptr);
  return memory;
}

QEL_PLTFM_API int32_t QEL_CDECL qelHeapUnlock(uint32_t, HeapHandle handle, uint32_t flag) {
  const bool ok = Table().Unlock(handle);
  RecordCall(kQelHeapUnlock, handle, flag, ok);
  return ok ? 1 : 0;
}

QEL_PLTFM_API int32_t QEL_CDECL qelHeapFree(uint32_t, HeapHandle handle) {
  const bool ok = Table().Free(handle);
  RecordCall(kQelHeapFree, handle, 0, ok);
  return ok ? 1 : 0;
}

QEL_PLTFM_API uint32_t QEL_CDECL qelHeapLiveBlocks(void) { return Table().LiveBlocks(); }

QEL_PLTFM_API uint32_t QEL_CDECL qelHeapHeldLocks(void) { return Table().HeldLocks(); }

}  // extern "C"
