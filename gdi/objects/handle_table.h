// The process-wide table that turns GDI handles into objects. A handle value encodes a slot index,
// the slot's generation and the object type, so a stale, foreign or retyped handle never resolves to
// a live object. Thread-safe; lookups hand out shared ownership so a concurrent delete cannot free an
// object under a caller. Knows no DC state and no pixels.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

#include "gdi_object.h"
#include "qel_gdi_limits.h"

namespace qel::gdi {

// The table's lock. Every decoding thread takes it for a few dozen instructions at a time (each
// SelectObject, create and delete), so a waiter spins a little before it sleeps: a mutex that puts
// every contended waiter to sleep and wakes it through the kernel made the threads queue behind
// each other (8 decoding threads were busy 27% of the time, nearly all waits on this lock).
class TableLock {
 public:
  void lock() noexcept {
    for (int spin = 0; spin < kSpins; ++spin) {
      int expected = kFree;
      if (state_.load(std::memory_order_relaxed) == kFree &&
          state_.compare_exchange_weak(expected, kHeld, std::memory_order_acquire, std::memory_order_relaxed)) {
        return;
      }
      Pause();
    }
    // Sleep until it is handed back; kContended makes the holder's unlock wake a sleeper.
    while (state_.exchange(kContended, std::memory_order_acquire) != kFree) state_.wait(kContended);
  }
  bool try_lock() noexcept {
    int expected = kFree;
    return state_.compare_exchange_strong(expected, kHeld, std::memory_order_acquire, std::memory_order_relaxed);
  }
  void unlock() noexcept {
    if (state_.exchange(kFree, std::memory_order_release) == kContended) state_.notify_one();
  }

 private:
  static constexpr int kFree = 0;
  static constexpr int kHeld = 1;
  static constexpr int kContended = 2;  // held, and someone may sleep on it
  static constexpr int kSpins = 200;
  static void Pause() noexcept {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
  }
  std::atomic<int> state_{kFree};
};

class HandleTable {
 public:
  static HandleTable& Instance();

  // Registers the object and returns its new handle, or nullptr when the table is full.
  HGDIOBJ Insert(std::shared_ptr<GdiObject> object);
  // Registers a stock object (DeleteObject ignores it); same encoding.
  HGDIOBJ InsertStock(std::shared_ptr<GdiObject> object);

  // The live object behind handle, or null for a stale, foreign or null handle.
  std::shared_ptr<GdiObject> Lookup(HGDIOBJ handle) const;

  // The live object of the given C++ type whose OBJ_* type is one of accepted (0 terminates), or null.
  template <class T>
  std::shared_ptr<T> Get(HGDIOBJ handle, DWORD type_a, DWORD type_b = 0) const {
    std::shared_ptr<GdiObject> o = Lookup(handle);
    if (!o || (o->type != type_a && (type_b == 0 || o->type != type_b))) return nullptr;
    return std::static_pointer_cast<T>(o);
  }

  // DeleteObject's rule: stock objects stay (true); a selected object is marked and dies on its last
  // deselection (true); otherwise the handle dies now. False for an unknown handle.
  bool Delete(HGDIOBJ handle);
  // Removes the handle whatever its selection state (DCs, metafiles); false for an unknown handle.
  bool Remove(HGDIOBJ handle);

  // Selection bookkeeping used by DCs.
  void Retain(GdiObject* object);
  void Release(GdiObject* object);

  // For compound checks (a bitmap may be in one DC only); never held across calls into other rooms.
  TableLock& Lock() const { return lock_; }
  // Variants for callers that already hold Lock().
  void RetainLocked(GdiObject* object);
  void ReleaseLocked(GdiObject* object);

  size_t LiveCount() const;

  // Unload: drops every slot and its object, stock ones included; all handles become dead.
  void ReleaseAll();

 private:
  HandleTable() = default;
  HGDIOBJ InsertLocked(std::shared_ptr<GdiObject> object, bool stock);
  void RemoveLocked(uint32_t index);

  struct Slot;
  // Slots come in pages made as the table grows: a process that draws one small picture uses a few
  // hundred handles, and a whole table made up front was 2 MiB to clear and fault in at every start.
  static constexpr uint32_t kSlotsPerPage = 256;
  static constexpr uint32_t kPages = (kMaxHandles + kSlotsPerPage - 1) / kSlotsPerPage;
  Slot& SlotAt(uint32_t index) const;  // a slot below slot_count_; writers only

  mutable TableLock lock_;
  std::unique_ptr<Slot[]> pages_[kPages];
  // Lookups take no lock (every GDI call makes one, on every decoding thread): they read the slots
  // through these pointers, each published once its page exists and cleared by ReleaseAll.
  std::atomic<Slot*> published_[kPages] = {};
  uint32_t slot_count_ = 0;     // slots ever used
  uint32_t free_head_ = 0;      // 1-based index of the first free slot, 0 for none
  size_t live_ = 0;
};

// Typed conveniences.
std::shared_ptr<Pen> GetPen(HGDIOBJ handle);
std::shared_ptr<Brush> GetBrush(HGDIOBJ handle);
std::shared_ptr<Palette> GetPalette(HGDIOBJ handle);
std::shared_ptr<Font> GetFont(HGDIOBJ handle);
std::shared_ptr<Bitmap> GetBitmap(HGDIOBJ handle);
std::shared_ptr<RegionObject> GetRegion(HGDIOBJ handle);

}  // namespace qel::gdi
