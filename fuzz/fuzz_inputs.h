// One fuzz input, run the way each fuzz target runs it. The fuzz targets and the crasher replay test
// share these functions, so a file in tests/crashers/ replays exactly what broke. Options come from
// the input's last byte; the bytes before it are what a stranger's file would hold.
// Nothing here may keep a GDI object, heap block or file open after it returns.
#pragma once

#include <cstddef>
#include <cstdint>

#include "qel_gdi_api.h"

namespace qel::fuzz {

// What was alive in the process: GDI handles, platform heap blocks and held locks.
struct LiveCounts {
  size_t gdi_handles = 0;
  uint32_t heap_blocks = 0;
  uint32_t heap_locks = 0;
  bool operator==(const LiveCounts&) const = default;
};
LiveCounts CurrentLiveCounts();
// Creates the objects GDI keeps for the whole process (stock objects, the screen) so that a later
// count only sees what an input left behind.
void WarmUp();

// A destination for PlayEnhMetaFile: a DIB section of one depth and size, and the rectangle the
// frame maps onto (which may be flipped, empty or far outside the surface).
struct PlayOptions {
  uint16_t bit_count = 24;
  int32_t width = 64;
  int32_t height = 48;
  bool top_down = false;
  RECT rect{0, 0, 64, 48};
};
PlayOptions PlayOptionsFromByte(uint8_t option);

// SetEnhMetaFileBits + header/bits queries + PlayEnhMetaFile into the options' DIB section.
// True when the bytes made a metafile handle.
bool PlayEmfBytes(const uint8_t* bytes, size_t size, const PlayOptions& options);

// How the plug-in is offered the bytes: as a named file (EMF opened by name, WMF read through the
// stream after that fails) or through the stream only; reads may come in short pieces.
struct PlugOptions {
  bool offer_name = true;
  bool short_reads = false;
  int32_t kind = 0;
  bool rows_one_at_a_time = false;
  // 0: any size. Otherwise EMFs whose frame needs a bigger canvas on the default screen are skipped, so
  // the fuzzer spends its time on records rather than on filling huge canvases (a known cost).
  uint64_t max_canvas_pixels = 0;
};
PlugOptions PlugOptionsFromByte(uint8_t option);

// GetPlugStruct over a SourceStream whose name is a memory file holding the bytes, then
// GetImageInfo/GetFormatInfo/ReadRows and ClosePlug. True when a record came back.
bool RunPlugin(const uint8_t* bytes, size_t size, const PlugOptions& options);

// Bytes read as a small program of GDI calls (shapes, pens, brushes, mapping modes, transforms,
// clipping, DIB blits) made on a DIB section chosen by the option byte.
void RunGdiCalls(const uint8_t* bytes, size_t size, uint8_t option);

}  // namespace qel::fuzz
