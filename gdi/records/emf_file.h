// A validated enhanced metafile in memory: the bytes, the header as read, and the extent of the record
// chain known to lie within them. Validation runs once, before any handle is handed out; playback walks
// the chain with RecordCursor and never meets a record that overruns its bytes. Nothing here draws.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "gdi_object.h"
#include "qel_gdi_api.h"

namespace qel::gdi {

enum class EmfFail : uint8_t {
  kNone,
  kTruncated,      // fewer bytes than the header or nBytes claims
  kBadSignature,   // not " EMF"
  kBadHeader,      // first record is not a usable header
  kTooLarge,       // beyond a room limit
  kNoMemory,
  kBadHandle,      // stale, foreign or null handle
  kBadArgument,    // null pointer or unusable size from the caller
  kIo,             // the file could not be opened or read
};

// Every failure starts here: one place to break on.
EmfFail Failed(EmfFail why) noexcept;
// Why the calling thread's last EMF entry point failed (kNone after a success). Tests use it.
EmfFail LastEmfFailure() noexcept;

// Oddities the platform accepts; recorded so tests and hosts can see what a file got away with.
enum EmfAnomaly : uint32_t {
  kAnomalyRecordCount = 1u << 0,        // nRecords differs from the records walked
  kAnomalyBytesShort = 1u << 1,         // nBytes is less than the bytes supplied (the rest is ignored)
  kAnomalyNoEof = 1u << 2,              // no EOF record at the end of the chain
  kAnomalyEofNotLast = 1u << 3,         // an EOF record with more records behind it
  kAnomalyUnaligned = 1u << 4,          // a record size that is not a multiple of 4
  kAnomalyChainCut = 1u << 5,           // the chain stops at a record that is too short or overruns
  kAnomalyDescription = 1u << 6,        // description offset/length outside the header or the bytes
  kAnomalyPixelFormat = 1u << 7,        // pixel-format offset/length outside the bytes
  kAnomalyHeaderOverruns = 1u << 8,     // nSize beyond nBytes: not even the header is a record
  kAnomalyHandles = 1u << 9,            // an object index at or beyond nHandles
};

class EmfFile : public GdiObject {
 public:
  EmfFile() : GdiObject(OBJ_ENHMETAFILE) {}

  std::unique_ptr<uint8_t[]> bytes;  // what was kept of the input (see stored_size)
  uint32_t stored_size = 0;          // bytes kept: nBytes, or nSize when the header claims more
  uint32_t byte_count = 0;           // nBytes: the chain's extent and what GetEnhMetaFileBits gives
  ENHMETAHEADER header{};            // fields beyond header_version are zero
  uint32_t header_version = 0;       // 88, 100 or 108: which fields nSize covers
  uint32_t chain_end = 0;            // offset just past the last record playback may visit
  uint32_t record_count = 0;         // records walked, header included
  uint32_t max_object_index = 0;     // largest index a creating record uses (0: none)
  uint32_t anomalies = 0;            // EmfAnomaly bits

  // Slots a playback object table needs: nHandles, grown to cover every index a record creates
  // (the platform draws with objects beyond nHandles), bounded by kMaxEmfObjects.
  uint32_t ObjectTableSize() const;
};

// Checks size bytes and, when they form a metafile the platform would accept, fills *out with a copy.
EmfFail ValidateEmf(const uint8_t* bytes, size_t size, EmfFile* out) noexcept;

// The file behind a live handle, or null for a stale, foreign or null one.
std::shared_ptr<const EmfFile> LookupEmf(HENHMETAFILE emf) noexcept;

// One record of a validated chain: type, size and the bytes after the 8-byte type/size pair.
struct EmfRecord {
  uint32_t type = 0;
  uint32_t size = 0;        // whole record, as stated (>= 8, inside the chain)
  uint32_t offset = 0;      // from the start of the file
  const uint8_t* params = nullptr;
  uint32_t param_bytes = 0;  // size - 8
};

// Walks a chain by the rule validation applied: each record starts where the previous one ends (even
// at an unaligned offset, as the platform walks), and the walk stops before a record shorter than 8
// bytes or one that would pass nBytes.
class RecordCursor {
 public:
  RecordCursor(const uint8_t* bytes, uint32_t chain_limit, uint32_t first_offset = 0)
      : bytes_(bytes), limit_(chain_limit), offset_(first_offset) {}
  bool Next(EmfRecord* record);
  // True when the walk stopped at a record that was too short or overran, not at the chain's end.
  bool cut() const { return cut_; }
  uint32_t offset() const { return offset_; }

 private:
  const uint8_t* bytes_;
  uint32_t limit_;
  uint32_t offset_;
  bool cut_ = false;
};

}  // namespace qel::gdi
