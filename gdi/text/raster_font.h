// The platform's raster (.fon) fonts: System, MS Sans Serif, Courier, Small Fonts, Fixedsys. A
// request naming one of them draws with its bitmap strikes, picked and grown by whole multiples as
// the platform does, instead of an outline stand-in.
#pragma once

#include <memory>

#include "font.h"

namespace qel::gdi::text {

// The realisation of request when it lands on a raster face; null when the request goes to an
// outline font (another face, or a character set the raster face does not serve).
std::shared_ptr<const RealizedFont> RealizeRasterFont(const FontRequest& request);

}  // namespace qel::gdi::text
