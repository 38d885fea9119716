// Bounded RLE4/RLE8 decoding into one index byte per pixel plus a coverage byte per pixel.
// Reads only [data, data + size) and writes only width x height cells; malformed streams stop early.
#pragma once

#include <cstddef>
#include <cstdint>

namespace qel::gdi {

enum class RleFail : uint8_t { kNone, kTruncated };

// Decodes a BI_RLE8 (rle4 == false) or BI_RLE4 stream. Output row 0 is the first row the stream
// describes (the bottom of the picture). Cells the stream never paints keep coverage 0; the caller
// zeroes pixels and coverage first. Returns kTruncated when the stream ends without its end marker
// (what was decoded up to the last finished row is kept, as the platform does).
RleFail DecodeRle(const uint8_t* data, size_t size, bool rle4, int32_t width, int32_t height,
                  uint8_t* pixels, uint8_t* coverage);

}  // namespace qel::gdi
