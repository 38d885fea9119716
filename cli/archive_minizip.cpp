// Archive reading with minizip: each member is inflated through a fixed buffer with a running cap,
// so neither a lying size field nor a bomb gets memory it has not earned.
#include <unzip.h>

#include <algorithm>
#include <set>

#include "cli/archive.h"
#include "cli/input.h"

namespace qel::cli {
namespace {

// Names longer than this are cut: every file system takes 255 bytes, and a suffix must still fit.
constexpr size_t kMaxSafeName = 160;
// Member names beyond this length are refused rather than walked.
constexpr uLong kMaxMemberName = 4096;

// Setting bit 0x20 lowers ASCII letters and leaves the dot as it is, so IMAGE1.EMF matches too.
bool HasPictureExtension(const std::string& name) {
  if (name.size() < 4) return false;
  std::string tail = name.substr(name.size() - 4);
  std::transform(tail.begin(), tail.end(), tail.begin(), [](char c) { return static_cast<char>(c | 0x20); });
  return tail == ".emf" || tail == ".wmf" || tail == ".emz" || tail == ".wmz";
}

}  // namespace

// The extension goes first, then each run of other characters becomes one underscore, and only
// then are leading dots and underscores stripped. So ../../My Pic.emf turns into .._.._My_Pic and
// ends as My_Pic. Distinct members can share a result; ExtractPictures tells them apart.
std::string SafeFlatName(const std::string& member) {
  std::string stem = member;
  const size_t slash = stem.find_last_of("/\\");
  const size_t dot = stem.rfind('.');
  // A dot before the last slash belongs to a folder: v1.2/image loses nothing here and becomes
  // v1.2_image.
  if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) stem.resize(dot);
  std::string out;
  for (char c : stem) {
    const bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                      c == '.';
    const char next = keep ? c : '_';
    if (next == '_' && !out.empty() && out.back() == '_') continue;
    out.push_back(next);
  }
  while (!out.empty() && (out.front() == '.' || out.front() == '_')) out.erase(out.begin());
  if (out.size() > kMaxSafeName) out.resize(kMaxSafeName);
  // A member named just .emf has nothing left by now, yet a file name may not be empty.
  if (out.empty()) out = "picture";
  return out;
}

// Trouble with the archive itself ends the walk with false, and pictures gathered until then stay
// in the vector. Trouble with one picture is noted in its error and the walk goes on.
bool ExtractPictures(const std::string& path, std::vector<ArchivePicture>* pictures, std::string* error) {
  pictures->clear();
  unzFile zip = unzOpen64(path.c_str());
  if (zip == nullptr) {
    *error = "not a zip document (docx, xlsx, pptx, odt, ods, odp, odg)";
    return false;
  }
  unz_global_info64 global{};
  if (unzGetGlobalInfo64(zip, &global) != UNZ_OK) {
    unzClose(zip);
    *error = "the archive's directory is damaged";
    return false;
  }
  if (global.number_entry > kMaxArchiveMembers) {
    unzClose(zip);
    *error = "the archive has more than " + std::to_string(kMaxArchiveMembers) + " members";
    return false;
  }
  uint64_t inflated_total = 0;
  uint64_t members = 0;
  std::set<std::string> used;
  bool ok = true;
  for (int status = unzGoToFirstFile(zip); status == UNZ_OK; status = unzGoToNextFile(zip)) {
    // The count checked above is only what the archive claims, so the members really walked are
    // counted as well.
    if (++members > kMaxArchiveMembers) {
      *error = "the archive has more than " + std::to_string(kMaxArchiveMembers) + " members";
      ok = false;
      break;
    }
    unz_file_info64 info{};
    char name[kMaxMemberName + 1] = {};
    // One byte less than the array is offered, so a name of exactly 4096 bytes still ends in the
    // zero set above. size_filename is the full length, which shows when a name was cut.
    if (unzGetCurrentFileInfo64(zip, &info, name, sizeof name - 1, nullptr, 0, nullptr, 0) != UNZ_OK ||
        info.size_filename > kMaxMemberName) {
      *error = "a member's entry is damaged";
      ok = false;
      break;
    }
    const std::string member(name);
    if (!HasPictureExtension(member)) continue;
    if (pictures->size() >= kMaxArchivePictures) {
      *error = "the archive has more than " + std::to_string(kMaxArchivePictures) + " pictures";
      ok = false;
      break;
    }
    ArchivePicture picture;
    picture.member = member;
    std::string base = SafeFlatName(member);
    std::string flat = base;
    // word/a.emf and word/a.wmf both flatten to word_a, so the second becomes word_a-2. The loop
    // goes on because a member may itself be called a-2.
    for (int n = 2; used.count(flat) != 0; ++n) flat = base + "-" + std::to_string(n);
    used.insert(flat);
    picture.safe_name = flat;
    // 10,000 compressed bytes times 1000 is under 16 MiB, so 16 MiB is allowed; 100,000 bytes
    // allow 100,000,000; 2,000,000 bytes would pass 1 GiB and stop there.
    const uint64_t cap = std::min<uint64_t>(
        kMaxInputBytes, std::max<uint64_t>(kInflateFreeBytes, info.compressed_size * kMaxInflateRatio));
    if (info.uncompressed_size > cap) {
      picture.error = "declares " + std::to_string(info.uncompressed_size) + " bytes, more than allowed (refused)";
    } else if (unzOpenCurrentFile(zip) != UNZ_OK) {
      picture.error = "cannot be opened (encrypted or an unknown compression)";
    } else {
      uint8_t buffer[1 << 16];
      for (;;) {
        const int n = unzReadCurrentFile(zip, buffer, sizeof buffer);
        if (n < 0) {
          picture.error = "its compressed data is damaged";
          break;
        }
        if (n == 0) break;
        // Checked before the append, so bytes never outgrows the declared size. The total spans
        // all members and keeps the bytes of those refused later.
        if (picture.bytes.size() + static_cast<size_t>(n) > std::min<uint64_t>(cap, info.uncompressed_size) ||
            inflated_total + static_cast<uint64_t>(n) > kMaxArchiveInflatedBytes) {
          picture.error = "inflates beyond its declared size or the archive's limits (refused as a bomb)";
          break;
        }
        picture.bytes.insert(picture.bytes.end(), buffer, buffer + n);
        inflated_total += static_cast<uint64_t>(n);
      }
      // The checksum result comes only on closing, once all data was read. An earlier error is
      // kept, since it names the real cause.
      if (unzCloseCurrentFile(zip) == UNZ_CRCERROR && picture.error.empty()) {
        picture.error = "fails its checksum";
      }
      // Goes by content, not extension: an .emz is gzip inside the zip and is inflated a second
      // time, under Gunzip's own cap.
      if (picture.error.empty() && IsGzip(picture.bytes)) {
        std::vector<uint8_t> inner;
        if (Gunzip(picture.bytes, &inner, &picture.error)) picture.bytes.swap(inner);
      }
    }
    // A refused picture is still returned, with its error and no bytes, so the caller can report
    // it.
    if (!picture.error.empty()) picture.bytes.clear();
    pictures->push_back(std::move(picture));
  }
  unzClose(zip);
  return ok;
}

}  // namespace qel::cli
