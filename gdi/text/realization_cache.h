// The caches of realised fonts, one a kind (outline, raster): the most recently used realisations,
// looked up by everything a realisation depends on. Never realises anything itself.
#pragma once

#include <cstring>
#include <list>
#include <memory>
#include <mutex>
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

// Most recently used first, at most kMaxRealizedFonts; a realisation pushed out lives on while some
// caller still holds it. Thread-safe.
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
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto it = entries_.begin(); it != entries_.end(); ++it) {
      if (it->first == key) {
        entries_.splice(entries_.begin(), entries_, it);
        return it->second;
      }
    }
    return nullptr;
  }

  // Keeps font under key and returns it; when another thread realised the same font meanwhile,
  // returns that one instead, so each font's glyphs are cached once.
  std::shared_ptr<Font> Keep(const RealizationKey& key, std::shared_ptr<Font> font) {
    std::lock_guard<std::mutex> lock(mutex_);
    for (const auto& entry : entries_) {
      if (entry.first == key) return entry.second;
    }
    entries_.emplace_front(key, font);
    while (entries_.size() > kMaxRealizedFonts) entries_.pop_back();
    return font;
  }

  // Drops every realisation; they die outside the lock (each closes its face under FreeType's own).
  void Clear() noexcept {
    std::list<std::pair<RealizationKey, std::shared_ptr<Font>>> dropped;
    std::lock_guard<std::mutex> lock(mutex_);
    dropped.swap(entries_);
  }

 private:
  RealizationCache() = default;

  std::mutex mutex_;
  std::list<std::pair<RealizationKey, std::shared_ptr<Font>>> entries_;
};

}  // namespace qel::gdi::text
