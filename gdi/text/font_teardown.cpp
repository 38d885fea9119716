// The order matters: a realisation holds its FreeType face, so the library goes only after every
// cache that owns faces. Fontconfig is left alone: its configuration belongs to the process (a host
// may match fonts through it too), and FcFini would pull it from under them.
#include "font_teardown.h"

namespace qel::gdi::text {

void ReleaseTextState() noexcept {
  ReleaseRealizedFonts();
  ReleaseRasterFonts();
  ReleaseFreeType();
}

}  // namespace qel::gdi::text
