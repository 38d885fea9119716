// The host's PNG files: 8-bit RGB or RGBA, top row first, with pHYs for the density drawn at.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "cli/render.h"

namespace qel::cli {

// Pixels per metre for a density in dots per inch, as pHYs stores it.
uint32_t PixelsPerMetre(double dpi);

bool EncodePng(const Picture& picture, std::vector<uint8_t>* png, std::string* error);

}  // namespace qel::cli
