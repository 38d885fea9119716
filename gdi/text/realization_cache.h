// The caches of realised fonts, one a kind (outline, raster): the most recently used realisations,
// looked up by everything a realisation depends on. Never realises anything itself.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstring>
#include <list>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <new>
#include <utility>

#include "font.h"
#include "qel_gdi_limits.h"

namespace qel::gdi::text {

// What a realisation depends on. The face name is cleared past its NUL so that whatever a file
// leaves behind it does not split one font into several entries.
struct RealizationKey {
  LOGFONTW logfont;
  double m11, m12, m21, m22;
  bool advanced;
  bool grey_capable;

  static RealizationKey Of(const FontRequest& request, bool grey_capable) {
    RealizationKey key{};
    key.logfont = request.logfont;
    bool ended = false;
    for (WCHAR& c : key.logfont.lfFaceName) {
      if (ended) c = 0;
      if (c == 0) ended = true;
    }
    key.m11 = request.device.m11;
    key.m12 = request.device.m12;
    key.m21 = request.device.m21;
    key.m22 = request.device.m22;
    key.advanced = request.advanced;
    key.grey_capable = grey_capable;
    return key;
  }
  bool operator==(const RealizationKey& o) const {
    return std::memcmp(&logfont, &o.logfont, sizeof(logfont)) == 0 && m11 == o.m11 && m12 == o.m12 &&
           m21 == o.m21 && m22 == o.m22 && advanced == o.advanced && grey_capable == o.grey_capable;
  }
};

// At most kMaxRealizedFonts, the least recently used pushed out first; a realisation pushed out lives
// on while some caller still holds it. Thread-safe. Lookups of a font already realised are by far
// the most calls (each text record of each decoding thread asks): they share the lock and only stamp
// the entry they find, so decoding threads never queue behind one another's lookups; a new
// realisation or Clear takes it alone.
template <class Font>
class RealizationCache {
 public:
  // The one cache of this kind. In static storage and never destroyed: fonts may outlive statics,
  // and Clear empties it at unload (a heap block only this module points to would be lost then).
  static RealizationCache& Instance() {
    alignas(RealizationCache) static unsigned char storage[sizeof(RealizationCache)];
    static RealizationCache* cache = new (storage) RealizationCache();
    return *cache;
  }

  // The realisation kept under key, now the most recently used; null when there is none.
  std::shared_ptr<Font> Find(const RealizationKey& key) {
    std::shared_lock<std::shared_mutex> lock(mutex_);
    for (Entry& entry : entries_) {
      if (entry.key == key) {
        entry.used.store(clock_.fetch_add(1, std::memory_order_relaxed) + 1, std::memory_order_relaxed);
        return entry.font;
      }
    }
    return nullptr;
  }

  // Keeps font under key and returns it; when another thread realised the same font meanwhile,
  // returns that one instead, so each font's glyphs are cached once.
  std::shared_ptr<Font> Keep(const RealizationKey& key, std::shared_ptr<Font> font) {
    std::shared_ptr<Font> evicted;  // dies after the lock, as Clear's do
    std::unique_lock<std::shared_mutex> lock(mutex_);
    for (const Entry& entry : entries_) {
      if (entry.key == key) return entry.font;
    }
    if (entries_.size() >= kMaxRealizedFonts) {
      auto oldest = entries_.begin();
      for (auto it = entries_.begin(); it != entries_.end(); ++it) {
        if (it->used.load(std::memory_order_relaxed) < oldest->used.load(std::memory_order_relaxed)) oldest = it;
      }
      evicted = std::move(oldest->font);
      entries_.erase(oldest);
    }
    entries_.emplace_front(key, font, clock_.fetch_add(1, std::memory_order_relaxed) + 1);
    lock.unlock();
    return font;
  }

  // Drops every realisation; they die outside the lock (each closes its face under FreeType's own).
  void Clear() noexcept {
    std::list<Entry> dropped;
    std::unique_lock<std::shared_mutex> lock(mutex_);
    dropped.swap(entries_);
    lock.unlock();
  }

 private:
  struct Entry {
    Entry(const RealizationKey& k, std::shared_ptr<Font> f, uint64_t stamp) : key(k), font(std::move(f)), used(stamp) {}
    RealizationKey key;
    std::shared_ptr<Font> font;
    std::atomic<uint64_t> used;  // clock_ at the last lookup that found it
  };

  RealizationCache() = default;

  std::shared_mutex mutex_;
  std::list<Entry> entries_;
  std::atomic<uint64_t> clock_{0};
};

}  // namespace qel::gdi::text
