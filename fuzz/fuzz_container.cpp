// libFuzzer target: bytes as the host's containers read them: gzip (.emz, .wmz) through Gunzip, and a
// zip document through ExtractPictures (from a memory file, since minizip opens by name). The option
// byte picks which; both must refuse damage and bombs under their caps without crashing or leaking.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "cli/archive.h"
#include "cli/input.h"

namespace {

void Zip(const uint8_t* bytes, size_t size) {
  const int fd = memfd_create("qelemf-fuzz-zip", MFD_CLOEXEC);
  if (fd < 0) return;
  size_t done = 0;
  while (done < size) {
    const ssize_t n = write(fd, bytes + done, size - done);
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  if (done == size) {
    char name[64];
    std::snprintf(name, sizeof name, "/proc/self/fd/%d", fd);
    std::vector<qel::cli::ArchivePicture> pictures;
    std::string error;
    qel::cli::ExtractPictures(name, &pictures, &error);
    for (const qel::cli::ArchivePicture& picture : pictures) {
      if (picture.safe_name.empty() || picture.safe_name.find('/') != std::string::npos) __builtin_trap();
    }
  }
  close(fd);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const uint8_t option = data[size - 1];
  const std::vector<uint8_t> bytes(data, data + size - 1);
  if ((option & 1) == 0) {
    std::vector<uint8_t> out;
    std::string error;
    qel::cli::Gunzip(bytes, &out, &error);
  } else {
    Zip(bytes.data(), bytes.size());
  }
  return 0;
}
