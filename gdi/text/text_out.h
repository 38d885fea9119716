// Text output on a DC: the layout and painting behind ExtTextOutW / ExtTextOutA / TextOut /
// PolyTextOut, shared with the metafile players.
#pragma once

#include <cstddef>

#include "qel_gdi_api.h"

namespace qel::gdi {
class Dc;
}

namespace qel::gdi::text {

// Draws count UTF-16 units (glyph indices with ETO_GLYPH_INDEX) at logical (x, y), or at the current
// position under TA_UPDATECP. dx, when given, holds count logical advances (2 * count with ETO_PDY).
// compatible lays the text out as GM_COMPATIBLE does (glyphs upright, sized by the mapping's scale
// magnitudes) whatever the DC's mode, as metafile records of that mode are played.
// False for a bad argument, an over-long string, a path bracket or when no font can be realised.
bool DrawText(Dc& dc, int x, int y, UINT options, const RECT* rect, const char16_t* text, size_t count,
              const INT* dx, bool compatible);
// The same for bytes in the code page of the selected font's character set (glyph indices with
// ETO_GLYPH_INDEX); dx holds one width per byte.
bool DrawTextBytes(Dc& dc, int x, int y, UINT options, const RECT* rect, const char* text, size_t count,
                   const INT* dx, bool compatible);

}  // namespace qel::gdi::text
