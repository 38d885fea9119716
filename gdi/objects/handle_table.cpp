// Handle encoding and slot management for every GDI object of the linux layer.
#include "handle_table.h"

#include <cstdlib>
#include <new>

#include "qel_gdi_limits.h"

namespace qel::gdi {
namespace {

// Handle value layout (64-bit):  [63..32] generation (never 0) | [31..24] OBJ_* type | [23..0] index+1.
// Small integers and ordinary pointers fail the generation or type check, so they never resolve.
constexpr uint64_t kIndexMask = 0xFFFFFF;

uint64_t Encode(uint32_t index, uint32_t generation, DWORD type) {
  return (uint64_t{generation} << 32) | (uint64_t{type & 0xFF} << 24) | (uint64_t{index} + 1);
}

}  // namespace

// Writers hold the table's lock; lookups read object and live without it. live is the handle the
// slot answers to, 0 while it is free: set after object on insertion, cleared before it on removal,
// and read on both sides of object's load, so a lookup never returns an object for another handle.
struct HandleTable::Slot {
  std::atomic<std::shared_ptr<GdiObject>> object;
  std::atomic<uint64_t> live{0};
  uint32_t generation = 0;
  uint32_t next_free = 0;  // 1-based
};

// The table lives in static storage and is never destroyed, so a handle used during unload still
// finds a valid (empty) table; ReleaseAll frees what it holds.
alignas(HandleTable) static unsigned char g_table_storage[sizeof(HandleTable)];

HandleTable& HandleTable::Instance() {
  static HandleTable* table = new (g_table_storage) HandleTable();
  return *table;
}

HandleTable::Slot& HandleTable::SlotAt(uint32_t index) const {
  return pages_[index / kSlotsPerPage][index % kSlotsPerPage];
}

void HandleTable::ReleaseAll() {
  std::unique_ptr<Slot[]> dying[kPages];
  {
    std::lock_guard<TableLock> lock(lock_);
    for (std::atomic<Slot*>& page : published_) page.store(nullptr, std::memory_order_release);
    for (uint32_t i = 0; i < slot_count_; ++i) {
      Slot& slot = SlotAt(i);
      slot.live.store(0, std::memory_order_release);
      if (std::shared_ptr<GdiObject> o = slot.object.load()) o->handle = nullptr;
    }
    for (uint32_t p = 0; p < kPages; ++p) dying[p] = std::move(pages_[p]);
    slot_count_ = 0;
    free_head_ = 0;
    live_ = 0;
  }
  // Objects die outside the lock: a destructor may look a handle up.
  for (std::unique_ptr<Slot[]>& page : dying) page.reset();
}

HGDIOBJ HandleTable::Insert(std::shared_ptr<GdiObject> object) {
  std::lock_guard<TableLock> lock(lock_);
  return InsertLocked(std::move(object), false);
}

HGDIOBJ HandleTable::InsertStock(std::shared_ptr<GdiObject> object) {
  std::lock_guard<TableLock> lock(lock_);
  return InsertLocked(std::move(object), true);
}

HGDIOBJ HandleTable::InsertLocked(std::shared_ptr<GdiObject> object, bool stock) {
  if (!object) return nullptr;
  uint32_t index = 0;
  if (free_head_ != 0) {
    index = free_head_ - 1;
    free_head_ = SlotAt(index).next_free;
  } else if (slot_count_ < kMaxHandles) {
    index = slot_count_;
    std::unique_ptr<Slot[]>& page = pages_[index / kSlotsPerPage];
    if (!page) {
      page.reset(new (std::nothrow) Slot[kSlotsPerPage]);
      if (!page) return nullptr;
      published_[index / kSlotsPerPage].store(page.get(), std::memory_order_release);
    }
    ++slot_count_;
  } else {
    return nullptr;
  }
  Slot& slot = SlotAt(index);
  slot.generation = slot.generation == 0xFFFFFFFFu ? 1 : slot.generation + 1;
  object->stock = stock;
  const uint64_t encoded = Encode(index, slot.generation, object->type);
  object->handle = reinterpret_cast<HGDIOBJ>(static_cast<uintptr_t>(encoded));
  HGDIOBJ handle = object->handle;
  slot.object.store(std::move(object), std::memory_order_release);
  slot.live.store(encoded, std::memory_order_release);
  ++live_;
  return handle;
}

std::shared_ptr<GdiObject> HandleTable::Lookup(HGDIOBJ handle) const {
  const uint64_t v = reinterpret_cast<uintptr_t>(handle);
  const uint64_t index_plus_one = v & kIndexMask;
  const uint32_t generation = static_cast<uint32_t>(v >> 32);
  if (index_plus_one == 0 || generation == 0) return nullptr;
  const uint32_t index = static_cast<uint32_t>(index_plus_one - 1);
  if (index >= kMaxHandles) return nullptr;
  const Slot* page = published_[index / kSlotsPerPage].load(std::memory_order_acquire);
  if (page == nullptr) return nullptr;
  const Slot& slot = page[index % kSlotsPerPage];
  if (slot.live.load(std::memory_order_acquire) != v) return nullptr;
  std::shared_ptr<GdiObject> object = slot.object.load(std::memory_order_acquire);
  // Removed (and perhaps reused) while loading: the object may belong to another handle now.
  if (!object || slot.live.load(std::memory_order_acquire) != v) return nullptr;
  return object;
}

void HandleTable::RemoveLocked(uint32_t index) {
  Slot& slot = SlotAt(index);
  slot.live.store(0, std::memory_order_release);
  std::shared_ptr<GdiObject> dying = slot.object.exchange(nullptr, std::memory_order_acq_rel);
  slot.next_free = free_head_;
  free_head_ = index + 1;
  --live_;
  // dying is released after the slot is recycled; its destructor takes no lock of ours.
  dying.reset();
}

bool HandleTable::Delete(HGDIOBJ handle) {
  std::shared_ptr<GdiObject> o = Lookup(handle);
  if (!o) return false;
  std::lock_guard<TableLock> lock(lock_);
  if (!o->handle || o->handle != handle) return false;
  if (o->stock) return true;
  if (o->select_count > 0) {
    o->delete_pending = true;
    return true;
  }
  const uint32_t index = static_cast<uint32_t>((reinterpret_cast<uintptr_t>(handle) & kIndexMask) - 1);
  // Looked up before the lock: the table may have been emptied since.
  if (index >= slot_count_ || SlotAt(index).object.load() != o) return false;
  RemoveLocked(index);
  o->handle = nullptr;
  return true;
}

bool HandleTable::Remove(HGDIOBJ handle) {
  std::shared_ptr<GdiObject> o = Lookup(handle);
  if (!o) return false;
  std::lock_guard<TableLock> lock(lock_);
  const uint32_t index = static_cast<uint32_t>((reinterpret_cast<uintptr_t>(handle) & kIndexMask) - 1);
  // Looked up before the lock: the table may have been emptied since.
  if (index >= slot_count_ || SlotAt(index).object.load() != o) return false;
  RemoveLocked(index);
  o->handle = nullptr;
  return true;
}

void HandleTable::Retain(GdiObject* object) {
  std::lock_guard<TableLock> lock(lock_);
  RetainLocked(object);
}

void HandleTable::Release(GdiObject* object) {
  std::lock_guard<TableLock> lock(lock_);
  ReleaseLocked(object);
}

void HandleTable::RetainLocked(GdiObject* object) {
  if (object) ++object->select_count;
}

void HandleTable::ReleaseLocked(GdiObject* object) {
  if (!object || object->select_count == 0) return;
  if (--object->select_count > 0 || !object->delete_pending || object->stock || !object->handle) return;
  const uint32_t index =
      static_cast<uint32_t>((reinterpret_cast<uintptr_t>(object->handle) & kIndexMask) - 1);
  if (index < slot_count_ && SlotAt(index).object.load().get() == object) {
    // Unfindable before its handle goes: a lookup never returns an object whose handle is gone.
    SlotAt(index).live.store(0, std::memory_order_release);
    object->handle = nullptr;
    RemoveLocked(index);
  }
}

size_t HandleTable::LiveCount() const {
  std::lock_guard<TableLock> lock(lock_);
  return live_;
}

std::shared_ptr<Pen> GetPen(HGDIOBJ h) { return HandleTable::Instance().Get<Pen>(h, OBJ_PEN, OBJ_EXTPEN); }
std::shared_ptr<Brush> GetBrush(HGDIOBJ h) { return HandleTable::Instance().Get<Brush>(h, OBJ_BRUSH); }
std::shared_ptr<Palette> GetPalette(HGDIOBJ h) { return HandleTable::Instance().Get<Palette>(h, OBJ_PAL); }
std::shared_ptr<Font> GetFont(HGDIOBJ h) { return HandleTable::Instance().Get<Font>(h, OBJ_FONT); }
std::shared_ptr<Bitmap> GetBitmap(HGDIOBJ h) { return HandleTable::Instance().Get<Bitmap>(h, OBJ_BITMAP); }
std::shared_ptr<RegionObject> GetRegion(HGDIOBJ h) {
  return HandleTable::Instance().Get<RegionObject>(h, OBJ_REGION);
}

Bitmap::~Bitmap() { std::free(bits); }

DibSurface Bitmap::Surface() {
  DibSurface s{};
  s.width = width;
  s.height = height;
  s.bit_count = bit_count;
  if (top_down) {
    s.top_row = bits;
    s.row_step = static_cast<ptrdiff_t>(stride);
  } else {
    s.top_row = bits + stride * static_cast<size_t>(height - 1);
    s.row_step = -static_cast<ptrdiff_t>(stride);
  }
  s.red_mask = red_mask;
  s.green_mask = green_mask;
  s.blue_mask = blue_mask;
  s.colors = colors.empty() ? nullptr : colors.data();
  s.color_count = static_cast<uint32_t>(colors.size());
  return s;
}

}  // namespace qel::gdi
