// Screening an enhanced metafile before anyone plays it: every size, count, offset and object index
// the player would trust is checked against the bytes that hold it. Reads bytes only, never draws,
// and refuses rather than repairs. The same checks run on every target.
#pragma once

#include <cstdint>

#include "qel_gdi_api.h"

namespace qel {

// Largest metafile the screen copies out to look at; a larger one is refused unplayed.
// 256 MiB: far above any document's picture, and still a block a 32-bit process can usually get.
inline constexpr uint32_t kMaxScreenedBytes = uint32_t{1} << 28;

enum class ScreenFail : uint8_t {
  kNone,
  kNoMemory,       // the copy of the bytes could not be had
  kTooLarge,       // more bytes than kMaxScreenedBytes
  kBadHeader,      // signature, header size, byte count or a header offset
  kBadRecordSize,  // a record below 8 bytes, not a multiple of 4, or past the bytes present
  kShortRecord,    // a record too small for its own fixed fields
  kBadCount,       // points, polygons, entries or vertices that do not fit the record
  kBadText,        // a string or spacing array outside the record
  kBadDib,         // an embedded bitmap outside the record, or its header or bits unusable
  kBadRegion,      // region data outside the record, or rectangles beyond it
  kBadHandle,      // an object index the player's object table does not have
  kBadValue,       // a value the player cannot take: a save level of INT_MIN, a transform not finite
};

// What was wrong and where: offset and type of the record that failed (0 for the header).
struct ScreenResult {
  ScreenFail fail = ScreenFail::kNone;
  uint32_t record_offset = 0;
  uint32_t record_type = 0;
};

// Checks a metafile's bytes, header first, as GetEnhMetaFileBits hands them out.
ScreenResult ScreenEmfBytes(const uint8_t* bytes, uint32_t size) noexcept;

// Copies the metafile's bytes into a temporary platform block of at most max_bytes and screens them.
ScreenResult ScreenMetafileBits(HENHMETAFILE metafile, uint32_t max_bytes) noexcept;

// True when the metafile may be played.
bool ScreenMetafile(HENHMETAFILE metafile) noexcept;

}  // namespace qel
