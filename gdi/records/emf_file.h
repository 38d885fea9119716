// A validated enhanced metafile in memory: the bytes, the header as read, and the record chain known
// to lie within them. Validation runs once, before any handle is handed out; nothing built on EmfFile
// ever re-checks the chain, and nothing here draws.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "qel_gdi_api.h"

namespace qel::gdi {

enum class EmfFail : uint8_t {
  kNone,
  kTruncated,      // fewer bytes than a header or a record claims
  kBadSignature,   // not " EMF"
  kBadHeader,      // first record is not a usable header
  kBadRecordSize,  // a record size below 8, not a multiple of 4, or past the bytes present
  kNoEof,          // the chain ends without an EOF record
  kTooLarge,       // beyond a room limit
  kNoMemory,
  kBadHandle,
};

struct EmfFile {
  std::unique_ptr<uint8_t[]> bytes;  // the accepted bytes (what GetEnhMetaFileBits returns)
  uint32_t size = 0;                 // bytes owned, every record lies inside
  ENHMETAHEADER header{};            // fields past header_size are zero
  uint32_t header_size = 0;          // 88, 100 or 108: the header as the file states it
  uint32_t record_count = 0;         // records walked, header and EOF included
};

// Checks size bytes and, when they form a usable metafile, copies them into *out.
EmfFail ValidateEmf(const uint8_t* bytes, size_t size, EmfFile* out) noexcept;

// The file behind a live handle, or nullptr for a stale, foreign or null one.
const EmfFile* LookupEmf(HENHMETAFILE emf) noexcept;

}  // namespace qel::gdi
