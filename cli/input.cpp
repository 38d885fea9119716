// Input bytes: bounded reads of files and standard input, and bounded gzip inflation.
#include "cli/input.h"

#include <algorithm>
#include <cstdio>

#if !defined(_WIN32)
#include <zlib.h>
#endif

namespace qel::cli {
namespace {

// Reads until the stream ends and never asks for its size, so pipes work as well as files. On
// failure out may hold the part read so far.
bool ReadAll(std::FILE* file, std::vector<uint8_t>* out, std::string* error) {
  out->clear();
  uint8_t buffer[1 << 16];
  for (;;) {
    const size_t n = std::fread(buffer, 1, sizeof buffer, file);
    if (n == 0) break;
    // Checked before the append, so out never holds more than 1 GiB.
    if (out->size() + n > kMaxInputBytes) {
      *error = "the file is larger than " + std::to_string(kMaxInputBytes >> 20) + " MiB";
      return false;
    }
    out->insert(out->end(), buffer, buffer + n);
  }
  // fread returns 0 both at the end and on an error; only ferror tells them apart.
  if (std::ferror(file)) {
    *error = "cannot read the file";
    return false;
  }
  return true;
}

}  // namespace

// Only the two magic bytes are compared, so damage further on shows up in Gunzip.
bool IsGzip(const std::vector<uint8_t>& bytes) { return bytes.size() >= 2 && bytes[0] == 0x1F && bytes[1] == 0x8B; }

#if !defined(_WIN32)
bool Gunzip(const std::vector<uint8_t>& compressed, std::vector<uint8_t>* out, std::string* error) {
  out->clear();
  const uint64_t ratio_cap = compressed.size() * kMaxInflateRatio;
  // 1,000 compressed bytes would earn 1,000,000, so the 16 MiB floor applies; 20,000 bytes earn
  // 20,000,000.
  const uint64_t cap = std::min(kMaxInputBytes, std::max(kInflateFreeBytes, ratio_cap));
  z_stream z{};
  // 15 is the largest window and 16 more makes zlib accept a gzip header only.
  if (inflateInit2(&z, 15 + 16) != Z_OK) {
    *error = "cannot start inflating";
    return false;
  }
  z.next_in = const_cast<Bytef*>(compressed.data());
  z.avail_in = static_cast<uInt>(std::min<size_t>(compressed.size(), UINT32_MAX));
  uint8_t buffer[1 << 16];
  int status = Z_OK;
  bool ok = true;
  while (status != Z_STREAM_END) {
    z.next_out = buffer;
    z.avail_out = sizeof buffer;
    status = inflate(&z, Z_NO_FLUSH);
    if (status != Z_OK && status != Z_STREAM_END) {
      *error = "the compressed data is damaged";
      ok = false;
      break;
    }
    const size_t n = sizeof buffer - z.avail_out;
    // Each round adds at most one 64 KiB buffer and is checked first, so a bomb stops before out
    // passes the cap.
    if (out->size() + n > cap) {
      *error = "the compressed data inflates beyond " + std::to_string(cap >> 20) + " MiB (refused as a bomb)";
      ok = false;
      break;
    }
    out->insert(out->end(), buffer, buffer + n);
    // With no input left and nothing produced, the end marker can no longer come.
    if (status == Z_OK && n == 0 && z.avail_in == 0) {
      *error = "the compressed data ends too early";
      ok = false;
      break;
    }
  }
  // The loop leaves by break, not return, so that zlib's state is freed on failure too.
  inflateEnd(&z);
  if (!ok) out->clear();
  return ok;
}
#else
bool Gunzip(const std::vector<uint8_t>&, std::vector<uint8_t>*, std::string* error) {
  *error = "compressed metafiles (.emz, .wmz) are read by the linux build only";
  return false;
}
#endif

// path is filled only when a named file was not compressed. For standard input and inflated data
// it stays empty, since no file by that name holds these bytes.
bool ReadInput(const std::string& argument, MetafileInput* input, std::string* error) {
  input->name = argument;
  input->path.clear();
  std::FILE* file = nullptr;
  if (argument == "-") {
    input->name = "stdin";
    // Must come before the first read, or line-end translation could change the bytes.
    SetBinary(stdin);
    file = stdin;
  } else {
    file = OpenFile(argument, "rb");
    if (file == nullptr) {
      *error = "cannot open the file";
      return false;
    }
  }
  const bool read = ReadAll(file, &input->bytes, error);
  // Closed before the result is tested, so a failed read leaks nothing; stdin was not opened here
  // and stays open.
  if (file != stdin) std::fclose(file);
  if (!read) return false;
  if (IsGzip(input->bytes)) {
    std::vector<uint8_t> inflated;
    if (!Gunzip(input->bytes, &inflated, error)) return false;
    input->bytes.swap(inflated);
  } else if (argument != "-") {
    input->path = argument;  // the plug-in may open these very bytes by name
  }
  return true;
}

}  // namespace qel::cli
