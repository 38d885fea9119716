// Page-protected test buffers; the only platform-specific code in the test support library.
// Never used by the plug-in; a failed mapping leaves ok() false rather than throwing.
#include "tests/support/guarded_buffer.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace qel::test {

namespace {

size_t PageSize() {
#if defined(_WIN32)
  SYSTEM_INFO info;
  GetSystemInfo(&info);
  return info.dwPageSize;
#else
  return static_cast<size_t>(sysconf(_SC_PAGESIZE));
#endif
}

}  // namespace

GuardedBuffer::GuardedBuffer(size_t size) : size_(size) {
  const size_t page = PageSize();
  const size_t body = (size + page - 1) / page * page;
  mapped_ = body + 2 * page;
#if defined(_WIN32)
  base_ = VirtualAlloc(nullptr, mapped_, MEM_RESERVE | MEM_COMMIT, PAGE_NOACCESS);
  if (!base_) return;
  DWORD old = 0;
  if (body != 0 &&
      !VirtualProtect(static_cast<uint8_t*>(base_) + page, body, PAGE_READWRITE, &old)) {
    return;
  }
#else
  void* p = mmap(nullptr, mapped_, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (p == MAP_FAILED) return;
  base_ = p;
  if (body != 0 && mprotect(static_cast<uint8_t*>(base_) + page, body, PROT_READ | PROT_WRITE)) {
    return;
  }
#endif
  data_ = static_cast<uint8_t*>(base_) + page + (body - size);
}

GuardedBuffer::~GuardedBuffer() {
  if (!base_) return;
#if defined(_WIN32)
  VirtualFree(base_, 0, MEM_RELEASE);
#else
  munmap(base_, mapped_);
#endif
}

}  // namespace qel::test
