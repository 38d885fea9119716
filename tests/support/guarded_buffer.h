// Memory for DIB bits with an inaccessible page right after the last byte (and one before the
// first), so an off-by-one row write faults at the instruction that made it. Tests only.
#pragma once

#include <cstddef>
#include <cstdint>

namespace qel::test {

class GuardedBuffer {
 public:
  // size bytes, placed so that data() + size is the first byte of the trailing guard page.
  explicit GuardedBuffer(size_t size);
  ~GuardedBuffer();
  GuardedBuffer(const GuardedBuffer&) = delete;
  GuardedBuffer& operator=(const GuardedBuffer&) = delete;

  uint8_t* data() { return data_; }
  const uint8_t* data() const { return data_; }
  size_t size() const { return size_; }
  bool ok() const { return data_ != nullptr; }

 private:
  void* base_ = nullptr;
  size_t mapped_ = 0;
  uint8_t* data_ = nullptr;
  size_t size_ = 0;
};

}  // namespace qel::test
