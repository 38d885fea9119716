// win32: no zip library is built for it; documents are read by the linux build.
#include "cli/archive.h"

namespace qel::cli {

std::string SafeFlatName(const std::string& member) { return member; }

bool ExtractPictures(const std::string&, std::vector<ArchivePicture>* pictures, std::string* error) {
  pictures->clear();
  *error = "documents are read by the linux build only";
  return false;
}

}  // namespace qel::cli
