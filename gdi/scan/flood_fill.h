// ExtFloodFill's area: the 4-connected pixels reachable from a start pixel, either all of one value
// (surface fill) or none of one value (border fill), within a bounding rectangle. Returned as row
// spans; the painting is the caller's.
#pragma once

#include <cstdint>
#include <vector>

#include "surface.h"

namespace qel::gdi {

enum class FloodFail : uint8_t { kNone, kNothing, kTooLarge };

// pixel: the colour as this surface stores it. allowed: rectangles (device space) the fill may enter.
// Spans come out as one-row RECTs; at most max_spans of them, else kTooLarge.
FloodFail FloodSpans(const DibSurface& s, const ClipRects& allowed, int32_t x, int32_t y, uint32_t pixel,
                     bool surface_fill, size_t max_spans, std::vector<RECT>* spans);

}  // namespace qel::gdi
