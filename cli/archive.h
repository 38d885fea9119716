// The EMF and WMF pictures inside an Office Open XML (docx, xlsx, pptx) or OpenDocument (odt, ods,
// odp, odg) file, which are zip archives. An archive comes from a stranger: it is read under bounds
// on members, sizes and inflation ratios, and no path from it is ever used as a path here.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qel::cli {

// Members looked at in one archive; documents hold tens to a few thousand.
inline constexpr uint64_t kMaxArchiveMembers = 65536;
// Pictures taken from one archive, and their inflated bytes all together.
inline constexpr uint64_t kMaxArchivePictures = 4096;
inline constexpr uint64_t kMaxArchiveInflatedBytes = uint64_t{2} << 30;

struct ArchivePicture {
  std::string member;     // the path inside the archive, for messages only
  std::string safe_name;  // a flat file name derived from it, without extension
  std::vector<uint8_t> bytes;
  std::string error;      // why the member was refused, or empty
};

// The pictures (members named *.emf, *.wmf, *.emz, *.wmz) of the archive at path; false with a reason
// when the archive itself cannot be read. Members that fail their bounds come back with an error.
bool ExtractPictures(const std::string& path, std::vector<ArchivePicture>* pictures, std::string* error);

// word/media/image1.emf -> word_media_image1: only [A-Za-z0-9._-], no leading dot, bounded length.
std::string SafeFlatName(const std::string& member);

}  // namespace qel::cli
