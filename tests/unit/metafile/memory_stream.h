// A SourceStream over bytes in memory that logs every call the plug-in makes, with knobs for the
// hosts a decoder must survive: no file-name operation, short reads, odd lengths. Tests only.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "host/qel_host.h"

namespace qel::test {

class MemoryStream {
 public:
  explicit MemoryStream(std::vector<uint8_t> bytes = {}) : data(std::move(bytes)) {
    record_.base.Read = &ReadOp;
    record_.base.reserved_slot = nullptr;
    record_.base.Seek = &SeekOp;
    record_.base.GetFileName = &GetFileNameOp;
    record_.owner = this;
  }
  MemoryStream(const MemoryStream&) = delete;
  MemoryStream& operator=(const MemoryStream&) = delete;

  SourceStream* get() { return &record_.base; }

  // Leaves the GetFileName slot 0, as a host without file names would.
  void RemoveFileNameOp() { record_.base.GetFileName = nullptr; }

  // Calls as text: "seek(22,0)", "read(18)" with "=n" when fewer bytes came, "name".
  const std::vector<std::string>& calls() const { return calls_; }
  size_t CountOf(const std::string& prefix) const {
    return static_cast<size_t>(std::count_if(calls_.begin(), calls_.end(), [&](const std::string& c) {
      return c.compare(0, prefix.size(), prefix) == 0;
    }));
  }

  std::vector<uint8_t> data;
  uint32_t position = 0;
  std::optional<std::u16string> name;        // nullopt: GetFileName writes nothing and returns 0
  uint32_t max_read = UINT32_MAX;            // no Read delivers more than this
  std::optional<uint32_t> length_from_seek;  // what Seek(0, from the end) reports instead of the size

 private:
  struct Record {
    SourceStream base;
    MemoryStream* owner;
  };

  static MemoryStream& Of(SourceStream* stream) { return *reinterpret_cast<Record*>(stream)->owner; }

  static uint32_t QEL_CDECL ReadOp(SourceStream* stream, void* destination, uint32_t count) {
    MemoryStream& self = Of(stream);
    const uint64_t available = self.position < self.data.size() ? self.data.size() - self.position : 0;
    const uint32_t delivered =
        static_cast<uint32_t>(std::min<uint64_t>({count, self.max_read, available}));
    if (delivered != 0) std::memcpy(destination, self.data.data() + self.position, delivered);
    self.position += delivered;
    std::string call = "read(" + std::to_string(count) + ")";
    if (delivered != count) call += "=" + std::to_string(delivered);
    self.calls_.push_back(call);
    return delivered;
  }

  static uint32_t QEL_CDECL SeekOp(SourceStream* stream, int32_t offset, int32_t origin) {
    MemoryStream& self = Of(stream);
    self.calls_.push_back("seek(" + std::to_string(offset) + "," + std::to_string(origin) + ")");
    const int64_t size = static_cast<int64_t>(self.data.size());
    const int64_t base = origin == kSeekFromEnd ? size : origin == kSeekFromStart ? 0 : self.position;
    const int64_t target = base + offset;
    if (target < 0 || target > UINT32_MAX) return UINT32_MAX;
    self.position = static_cast<uint32_t>(target);
    if (origin == kSeekFromEnd && offset == 0 && self.length_from_seek) return *self.length_from_seek;
    return self.position;
  }

  static int32_t QEL_CDECL GetFileNameOp(SourceStream* stream, QelWideChar name[kQelMaxPath]) {
    MemoryStream& self = Of(stream);
    self.calls_.push_back("name");
    if (!self.name || self.name->size() >= kQelMaxPath) return 0;
    std::copy(self.name->begin(), self.name->end(), name);
    name[self.name->size()] = 0;
    return 1;
  }

  Record record_;
  std::vector<std::string> calls_;
};

}  // namespace qel::test
