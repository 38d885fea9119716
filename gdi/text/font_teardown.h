// Emptying the text room's caches when the module unloads. Realisations, raster strikes, FreeType
// faces and the FreeType library all live in heap blocks that only this module's statics point to:
// once it is unmapped they are unreachable, so a host that loads and unloads the plug-in would keep
// every cycle's fonts. Each cache is emptied by the file that owns it; the text room stays usable
// afterwards and fills its caches again on the next request.
#pragma once

namespace qel::gdi::text {

// Drops every cached realisation, then the raster families, then the FreeType library once no face
// is open. Call after the GDI objects are gone. Not safe against text drawn on other threads at the
// same time (unload has none).
void ReleaseTextState() noexcept;

// The parts, in the order above; each defined beside the cache it empties.
void ReleaseRealizedFonts() noexcept;  // outline realisations (font.cpp)
void ReleaseRasterFonts() noexcept;    // raster realisations and the raster family list
bool ReleaseFreeType() noexcept;       // false (and kept) while some face is still open

}  // namespace qel::gdi::text
