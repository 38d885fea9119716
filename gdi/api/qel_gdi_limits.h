// Every hard ceiling of the linux GDI layer, in one place so that a fuzzer and a reviewer can see where
// each caller-controlled quantity stops. Requests beyond a limit fail before anything is allocated.
#pragma once

#include <cstddef>
#include <cstdint>

namespace qel::gdi {

// Live GDI objects (DCs, bitmaps, pens, brushes, palettes, fonts, regions, metafiles) at once. Windows
// stops a process at 10000 GDI handles by default; a little more headroom costs nothing here.
inline constexpr uint32_t kMaxHandles = 65535;

// Widest or tallest bitmap, and the most pixel bytes one bitmap may own (256 MiB: a 8192 x 8192 canvas
// at 32 bits per pixel, four times what the plug-in ever asks for).
inline constexpr int32_t kMaxBitmapDimension = 1 << 16;
inline constexpr size_t kMaxBitmapBytes = size_t{256} << 20;

// A PNG or JPEG embedded in a bitmap record decodes to at most this many pixels (4 bytes each, so one
// decoded picture stays within kMaxBitmapBytes) and this many pixels a side: a small compressed
// stream cannot then claim gigabytes. libjpeg's own working memory is held to the same byte count.
inline constexpr int32_t kMaxDecodedImageDimension = kMaxBitmapDimension;
inline constexpr size_t kMaxDecodedImagePixels = kMaxBitmapBytes / 4;
// Scans one progressive JPEG may hold. Each scan walks every block of the picture again, so a stream
// repeating a few-byte scan costs a full pass per 16 bytes (minutes for 100 KB); encoders write 6 to
// about 20 scans (a complete successive-approximation script per component stays well under this).
inline constexpr int kMaxJpegScans = 100;

// SaveDC nesting. Metafiles may save without restoring; each level copies the DC state and clip.
inline constexpr int kMaxSaveDepth = 1024;

// Entries in one palette (LOGPALETTE counts are 16-bit anyway).
inline constexpr uint32_t kMaxPaletteEntries = 65535;

// Points in one drawing call after conversion to device space (Polyline, PolyPolygon, ...), and
// sub-figures in one PolyPolygon/PolyPolyline.
inline constexpr size_t kMaxPointsPerCall = size_t{1} << 20;
inline constexpr size_t kMaxFiguresPerCall = size_t{1} << 18;

// Characters in one text output call: far beyond any real line, small enough that the per-glyph
// layout arrays of one call stay a few megabytes.
inline constexpr size_t kMaxTextCharsPerCall = size_t{1} << 16;

// Points one path may collect between BeginPath and EndPath (after Bezier flattening).
inline constexpr size_t kMaxPathPoints = size_t{1} << 22;

// Dashes one styled geometric stroke call walks; each costs a wide stroke, so far fewer than points.
inline constexpr size_t kMaxDashesPerCall = size_t{1} << 16;

// Rectangles in one region; complement and combination are bounded by this too.
inline constexpr size_t kMaxRegionRects = size_t{1} << 20;

// Dash entries of a PS_USERSTYLE pen (the platform accepts up to 16).
inline constexpr uint32_t kMaxPenStyleEntries = 16;

// Device coordinates are kept inside +-2^27, as the platform's 28-bit device space does; anything
// transformed beyond is clamped there so span arithmetic never overflows 32 bits.
inline constexpr int32_t kMaxDeviceCoordinate = (1 << 27) - 1;

// Widest or tallest DIB a blit or DIB call reads (a packed DIB's header is a stranger's): width times
// 32 bits and the row arithmetic stay inside 32 bits with room to spare. Larger ones are refused
// before any memory is touched.
inline constexpr int32_t kMaxDibDimension = 1 << 24;

// The widest extent a blit accepts on either axis: the device space's 2^28, so that every product of
// two extents in the stretch mapping fits 64 bits. Beyond it nothing is drawn.
inline constexpr int32_t kMaxBlitExtent = 1 << 28;

// Widest pen the wide-line rasteriser steps: discs and joins are built from the width, and 2^20 is
// sixteen times the widest bitmap (kMaxBitmapDimension), so a wider pen could cover nothing more.
inline constexpr int32_t kMaxWidePenWidth = 1 << 20;

// Ellipse boxes (width + height) the wide-pen Ellipse strokes vertex by vertex, and RoundRect corner
// ellipses the corner walk steps: each costs a step per pixel of outline, so these bound one call's
// work; larger ones are refused as too many points.
inline constexpr int64_t kMaxWideEllipseExtent = int64_t{1} << 20;
inline constexpr int64_t kMaxRoundCornerExtent = int64_t{1} << 22;

// Text. Realised fonts kept for reuse (each holds an open FreeType face and its glyph cache), and the
// coverage bytes one realised font may cache (its advances and glyph indices have the same ceiling):
// 4 MiB is a few thousand glyphs at sizes documents use; past it glyphs are rendered each time. A
// glyph the cache could not hold whole (the platform goes up to 65535 pixels per em) is only rendered
// clipped to the box the caller shows, at most 16 Mi coverage bytes (4096 x 4096) a box, so a file's
// huge font costs what the canvas shows.
inline constexpr size_t kMaxRealizedFonts = 64;
inline constexpr size_t kMaxGlyphCacheBytes = size_t{4} << 20;
inline constexpr size_t kMaxGlyphBitmapBytes = size_t{1} << 24;
// The platform's raster fonts grow by whole multiples of a strike; 4096 times the largest strike
// (about 80 px) keeps every scaled metric and pixel extent far inside 32 bits.
inline constexpr int32_t kMaxRasterFontScale = 4096;

}  // namespace qel::gdi
