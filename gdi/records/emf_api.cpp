// The enhanced-metafile entry points that hand out, describe and release EMF handles. The handle is an
// OBJ_ENHMETAFILE object in the gdi handle table; nothing here draws (PlayEnhMetaFile is the player's).
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "emf_file.h"
#include "emf_limits.h"
#include "handle_table.h"

namespace qel::gdi {

std::shared_ptr<const EmfFile> LookupEmf(HENHMETAFILE emf) noexcept {
  return HandleTable::Instance().Get<EmfFile>(emf, OBJ_ENHMETAFILE);
}

namespace {

HENHMETAFILE Publish(const uint8_t* bytes, size_t size) {
  auto file = std::make_shared<EmfFile>();
  if (ValidateEmf(bytes, size, file.get()) != EmfFail::kNone) return nullptr;
  HGDIOBJ handle = HandleTable::Instance().Insert(file);
  if (handle == nullptr) {
    Failed(EmfFail::kTooLarge);
    return nullptr;
  }
  return static_cast<HENHMETAFILE>(handle);
}

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

}  // namespace

}  // namespace qel::gdi

using namespace qel::gdi;

HENHMETAFILE WINAPI GetEnhMetaFileA(LPCSTR file_name) noexcept {
  if (file_name == nullptr || file_name[0] == '\0') {
    Failed(EmfFail::kBadArgument);
    return nullptr;
  }
  std::unique_ptr<std::FILE, FileCloser> file(std::fopen(file_name, "rb"));
  if (!file) {
    Failed(EmfFail::kIo);
    return nullptr;
  }
  struct stat info {};
  if (fstat(fileno(file.get()), &info) != 0 || !S_ISREG(info.st_mode)) {
    Failed(EmfFail::kIo);
    return nullptr;
  }
  if (info.st_size < 0 || static_cast<uint64_t>(info.st_size) > kMaxEmfFileBytes) {
    Failed(EmfFail::kTooLarge);
    return nullptr;
  }
  const size_t size = static_cast<size_t>(info.st_size);
  // The file's own length bounds everything, as if it were mapped: nBytes beyond it fails validation.
  if (size < kMinEmfFileBytes) {
    Failed(EmfFail::kTruncated);
    return nullptr;
  }
  std::unique_ptr<uint8_t[]> bytes(new (std::nothrow) uint8_t[size]);
  if (!bytes) {
    Failed(EmfFail::kNoMemory);
    return nullptr;
  }
  if (std::fread(bytes.get(), 1, size, file.get()) != size) {
    Failed(EmfFail::kIo);
    return nullptr;
  }
  return Publish(bytes.get(), size);
}

HENHMETAFILE WINAPI SetEnhMetaFileBits(UINT size, const BYTE* bytes) noexcept {
  if (bytes == nullptr) {
    Failed(EmfFail::kBadArgument);
    return nullptr;
  }
  return Publish(bytes, size);
}

UINT WINAPI GetEnhMetaFileHeader(HENHMETAFILE emf, UINT size, LPENHMETAHEADER header) noexcept {
  auto file = LookupEmf(emf);
  if (!file) {
    Failed(EmfFail::kBadHandle);
    return 0;
  }
  // Without a buffer the answer is nSize itself, description and all; with one, min(size, nSize)
  // bytes of the header record are copied raw, even fewer than the fixed fields (probed down to 1).
  const uint32_t header_bytes = file->header.nSize;
  if (header == nullptr) return header_bytes;
  const uint32_t count = std::min<uint32_t>(size, header_bytes);
  // nSize may claim more than the file holds; what is not there reads as zero rather than as whatever
  // follows in memory.
  const uint32_t present = std::min(count, file->stored_size);
  auto* out = reinterpret_cast<uint8_t*>(header);
  std::memcpy(out, file->bytes.get(), present);
  std::memset(out + present, 0, count - present);
  return count;
}

UINT WINAPI GetEnhMetaFileBits(HENHMETAFILE emf, UINT size, LPBYTE bytes) noexcept {
  auto file = LookupEmf(emf);
  if (!file) {
    Failed(EmfFail::kBadHandle);
    return 0;
  }
  // nBytes is the metafile: trailing bytes the caller supplied are gone, and a short buffer gets a
  // prefix (probed: size 100 copies 100 bytes and returns 100).
  if (bytes == nullptr) return file->byte_count;
  const uint32_t count = std::min<uint32_t>(size, file->byte_count);
  std::memcpy(bytes, file->bytes.get(), count);
  return count;
}

BOOL WINAPI DeleteEnhMetaFile(HENHMETAFILE emf) noexcept {
  if (!LookupEmf(emf)) {
    Failed(EmfFail::kBadHandle);
    return FALSE;
  }
  return HandleTable::Instance().Remove(emf) ? TRUE : FALSE;
}
