// Getting the host's file as an enhanced metafile, and the pixel rectangle to render it at.
#pragma once

#include <cstdint>

#include "host/qel_host.h"
#include "qel_gdi_api.h"

namespace qel {

inline constexpr uint32_t kPlaceableKey = 0x9AC6CDD7;
inline constexpr uint32_t kPlaceableBytes = 22;
inline constexpr uint32_t kMetaHeaderBytes = 18;
// Largest Windows metafile read: converted, it grows (each record becomes an EMF record at least as
// large), so past half of what the screen takes its enhanced form could not be played anyway.
inline constexpr uint32_t kMaxWmfBytes = uint32_t{1} << 27;
// Pixels per tenth of a millimetre at 2.642 tenths per pixel (about 96.14 pixels per inch).
inline constexpr double kPixelsPerTenthMm = 0.3785011355034065;

// Opens the stream's file by name as an EMF, else reads it as a WMF; fills rect (0, 0, width, height).
HENHMETAFILE OpenMetafile(SourceStream* stream, RECT* rect);

// Reads a WMF (with or without its placeable header) through the stream and converts it.
// placeable receives the file's 22 placeable-header bytes, or zeros when there is none.
HENHMETAFILE ReadWindowsMetafile(SourceStream* stream, uint8_t placeable[kPlaceableBytes]);

// 1 and rect (0, 0, width, height) when the placeable header gives a size; 0 (left = top = 0) otherwise.
int32_t SizeFromPlaceableHeader(RECT* rect, const uint8_t placeable[kPlaceableBytes]);

// Screen pixels of one frame edge in hundredths of a millimetre.
int32_t FrameEdgeToPixels(int32_t hundredths_mm, float resolution_px, float size_mm);

}  // namespace qel
