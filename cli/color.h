// Background colours as users write them: #rgb, #rgba, #rrggbb, #rrggbbaa, or a CSS colour name.
#pragma once

#include <string>

#include "cli/render.h"

namespace qel::cli {

bool ParseColor(const std::string& text, Rgba* color);

}  // namespace qel::cli
