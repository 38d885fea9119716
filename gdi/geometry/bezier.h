// Cubic Bezier flattening into the chord end points the platform draws for PolyBezier, PolyBezierTo
// and Beziers in paths. Pure geometry on device pixels; knows no DCs and no pixels.
#pragma once

#include <cstddef>
#include <vector>

#include "qel_gdi_api.h"

namespace qel::gdi {

// A curve is halved at most this many times, so it never yields more chords than this.
inline constexpr int kBezierMaxDepth = 8;
inline constexpr size_t kBezierMaxChords = size_t{1} << kBezierMaxDepth;

// Appends the chord ends of the curve from start through c1, c2 to end (start itself is not
// appended; end always is, last). Device coordinates within +-2^27.
void FlattenBezier(POINT start, POINT c1, POINT c2, POINT end, std::vector<POINT>* out);

}  // namespace qel::gdi
