// A host's SourceStream over an open file, the way tools and tests offer files to the plug-in.
// The file stays the caller's: it is neither opened nor closed here.
#pragma once

#include <algorithm>
#include <cstdio>
#include <string>

#include "host/qel_host.h"

namespace qel::test {

class FileSourceStream {
 public:
  FileSourceStream(std::FILE* file, std::u16string name) : file_(file), name_(std::move(name)) {
    base_.Read = &Read;
    base_.Seek = &Seek;
    base_.GetFileName = &GetFileName;
  }
  FileSourceStream(const FileSourceStream&) = delete;
  FileSourceStream& operator=(const FileSourceStream&) = delete;

  SourceStream* stream() { return &base_; }

 private:
  static FileSourceStream* Self(SourceStream* stream) { return reinterpret_cast<FileSourceStream*>(stream); }

  static uint32_t QEL_CDECL Read(SourceStream* stream, void* destination, uint32_t count) {
    return static_cast<uint32_t>(std::fread(destination, 1, count, Self(stream)->file_));
  }

  static uint32_t QEL_CDECL Seek(SourceStream* stream, int32_t offset, int32_t origin) {
    std::FILE* file = Self(stream)->file_;
    if (std::fseek(file, offset, origin == kSeekFromEnd ? SEEK_END : SEEK_SET) != 0) return UINT32_MAX;
    return static_cast<uint32_t>(std::ftell(file));
  }

  static int32_t QEL_CDECL GetFileName(SourceStream* stream, QelWideChar name[kQelMaxPath]) {
    const std::u16string& own = Self(stream)->name_;
    if (own.size() >= kQelMaxPath) return 0;
    std::copy(own.begin(), own.end(), name);
    name[own.size()] = 0;
    return 1;
  }

  SourceStream base_{};  // first member: the plug-in holds its address as the record's address
  std::FILE* file_;
  std::u16string name_;
};

}  // namespace qel::test
