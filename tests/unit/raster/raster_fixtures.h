// Helpers of the raster tests: metafile handles from writer bytes, and PackedDib blocks read back
// or made by hand. Tests only.
#pragma once

#include <cstdint>
#include <vector>

#include "common/bytes.h"
#include "host/qel_host.h"
#include "qel_gdi_api.h"

namespace qel::test {

// An enhanced metafile handle made from bytes in memory, deleted on destruction.
class EmfHandle {
 public:
  explicit EmfHandle(const std::vector<uint8_t>& bytes)
      : handle_(SetEnhMetaFileBits(static_cast<UINT>(bytes.size()), bytes.data())) {}
  ~EmfHandle() {
    if (handle_ != nullptr) DeleteEnhMetaFile(handle_);
  }
  EmfHandle(const EmfHandle&) = delete;
  EmfHandle& operator=(const EmfHandle&) = delete;
  HENHMETAFILE get() const { return handle_; }

 private:
  HENHMETAFILE handle_;
};

// A block handed over by the code under test: locked for reading, freed on destruction.
class OwnedBlock {
 public:
  explicit OwnedBlock(HeapHandle handle) : handle_(handle) {
    if (handle_ != 0) bytes_ = static_cast<uint8_t*>(qelHeapLock(0, handle_, 0));
  }
  ~OwnedBlock() {
    if (bytes_ != nullptr) qelHeapUnlock(0, handle_, 0);
    if (handle_ != 0) qelHeapFree(0, handle_);
  }
  OwnedBlock(const OwnedBlock&) = delete;
  OwnedBlock& operator=(const OwnedBlock&) = delete;

  HeapHandle handle() const { return handle_; }
  const uint8_t* bytes() const { return bytes_; }
  uint32_t U32(size_t offset) const { return LoadU32(bytes_ + offset); }
  int32_t I32(size_t offset) const { return LoadI32(bytes_ + offset); }
  uint16_t U16(size_t offset) const { return LoadU16(bytes_ + offset); }
  int32_t Width() const { return LoadI32(bytes_ + 4); }
  int32_t Height() const { return LoadI32(bytes_ + 8); }
  uint16_t BitCount() const { return LoadU16(bytes_ + 14); }
  uint32_t SizeImage() const { return LoadU32(bytes_ + 20); }
  uint32_t ColorsUsed() const { return LoadU32(bytes_ + 32); }

 private:
  HeapHandle handle_;
  uint8_t* bytes_ = nullptr;
};

}  // namespace qel::test
