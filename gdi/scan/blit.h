// Device-space blits between DibSurfaces: BitBlt/StretchBlt/PatBlt with every ROP3 and stretch mode,
// format conversion (GetDIBits/SetDIBits, DIB brushes) and packed-DIB sources (StretchDIBits and
// SetDIBitsToDevice). State-free: every DC colour and mode arrives as a parameter. Never reads or
// writes a pixel outside the surfaces it is given, and allocates only bounded scratch rows.
#pragma once

#include <cstddef>
#include <cstdint>

#include "qel_gdi_limits.h"
#include "surface.h"

namespace qel::gdi {

// What a surface's pixels mean when colours cross depths. A DIB maps through its colour table or
// masks; a monochrome device bitmap (CreateBitmap 1 bpp, CreateCompatibleBitmap of a memory DC) is
// the one that takes the DC's text and background colours.
enum class SurfaceKind : uint8_t { kDib, kMonoDevice };

// A rectangle as the stretch calls give it, in device pixels. A negative extent mirrors, and the
// rectangle then covers [x + width + 1, x]: the origin pixel stays inside.
struct BlitRect {
  int32_t x, y, width, height;
};

// SetStretchBltMode values (STRETCH_ANDSCANS ... STRETCH_HALFTONE).
enum class StretchMode : uint8_t { kBlackOnWhite = 1, kWhiteOnBlack = 2, kColorOnColor = 3, kHalftone = 4 };

// The DC colours a blit between depths uses.
struct BlitColors {
  COLORREF dst_text = 0x000000;  // destination DC: a mono device source's 0 pixels become this
  COLORREF dst_bk = 0xFFFFFF;    // ... and its 1 pixels this
  COLORREF src_bk = 0xFFFFFF;    // source DC: into a mono device bitmap this colour gives 1, others 0
};

struct BlitTarget {
  const DibSurface* surface = nullptr;
  SurfaceKind kind = SurfaceKind::kDib;
  const ClipRects* clip = nullptr;  // nullptr: the whole surface; otherwise only these rectangles
};

struct BlitSource {
  const DibSurface* surface = nullptr;
  SurfaceKind kind = SurfaceKind::kDib;
  // Optional: one byte per source pixel, 0 where the source has no pixel (RLE runs that skipped it);
  // such destination pixels are left alone. Row y starts at coverage + y * coverage_step.
  const uint8_t* coverage = nullptr;
  ptrdiff_t coverage_step = 0;
  // True for a caller's DIB bits (StretchDIBits): shrinking onto one pixel then keeps every source
  // pixel, where a bitmap source (StretchBlt) leaves the last one out.
  bool packed = false;
};

enum class BlitFail : uint8_t { kNone, kBadArgument, kNeedsSource, kNoMemory, kTooLarge };


// BitBlt and StretchBlt (equal extents are a BitBlt). The source is converted to the destination
// format first; ROP3 then combines pattern, source and destination pixel values bitwise. brush may
// be null when the ROP ignores the pattern. Nothing drawn is not a failure.
BlitFail StretchBlit(const BlitTarget& dst, BlitRect dst_rect, const BlitSource& src, BlitRect src_rect,
                     const BrushFill* brush, uint32_t rop, StretchMode mode, const BlitColors& colors);

// PatBlt: a ROP3 without source over a device rectangle (negative extents as in StretchBlit).
BlitFail PatBlit(const BlitTarget& dst, BlitRect rect, const BrushFill* brush, uint32_t rop);

// Copies width x height pixels from (sx, sy) to (dx, dy), converting the format as a SRCCOPY blit
// does; the rectangle is clipped to both surfaces. For GetDIBits/SetDIBits and DIB pattern brushes.
BlitFail ConvertPixels(const DibSurface& dst, SurfaceKind dst_kind, int32_t dx, int32_t dy,
                       const DibSurface& src, SurfaceKind src_kind, int32_t sx, int32_t sy,
                       int32_t width, int32_t height, const BlitColors& colors);

}  // namespace qel::gdi
