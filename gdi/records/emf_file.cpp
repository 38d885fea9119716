// Validation of enhanced metafile bytes and the record walk shared with playback. Copies what it keeps;
// never draws, never trusts a size or offset from the file before checking it.
#include "emf_file.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "byte_reader.h"
#include "emf_limits.h"

namespace qel::gdi {
namespace {

thread_local EmfFail t_last_failure = EmfFail::kNone;

constexpr uint32_t kHeaderFieldsV1 = 88;   // through szlMillimeters
constexpr uint32_t kHeaderFieldsV2 = 100;  // + cbPixelFormat, offPixelFormat, bOpenGL
constexpr uint32_t kHeaderFieldsV3 = 108;  // + szlMicrometers

bool ReadRect(ByteReader& in, RECTL* r) {
  return in.I32(&r->left) && in.I32(&r->top) && in.I32(&r->right) && in.I32(&r->bottom);
}
bool ReadSize(ByteReader& in, SIZEL* s) { return in.I32(&s->cx) && in.I32(&s->cy); }

// The header fields the stated nSize covers; the rest stay zero.
bool ReadHeader(const uint8_t* bytes, size_t size, ENHMETAHEADER* h, uint32_t* version) {
  ByteReader in(bytes, size);
  if (!in.U32(&h->iType) || !in.U32(&h->nSize) || !ReadRect(in, &h->rclBounds) ||
      !ReadRect(in, &h->rclFrame) || !in.U32(&h->dSignature) || !in.U32(&h->nVersion) ||
      !in.U32(&h->nBytes) || !in.U32(&h->nRecords) || !in.U16(&h->nHandles) ||
      !in.U16(&h->sReserved) || !in.U32(&h->nDescription) || !in.U32(&h->offDescription) ||
      !in.U32(&h->nPalEntries) || !ReadSize(in, &h->szlDevice) || !ReadSize(in, &h->szlMillimeters)) {
    return false;
  }
  *version = kHeaderFieldsV1;
  if (h->nSize >= kHeaderFieldsV2) {
    if (!in.U32(&h->cbPixelFormat) || !in.U32(&h->offPixelFormat) || !in.U32(&h->bOpenGL)) return false;
    *version = kHeaderFieldsV2;
  }
  if (h->nSize >= kHeaderFieldsV3) {
    if (!ReadSize(in, &h->szlMicrometers)) return false;
    *version = kHeaderFieldsV3;
  }
  return true;
}

// [offset, offset + length) lies within [lo, hi); 64-bit so no file value can wrap it.
bool Inside(uint64_t offset, uint64_t length, uint64_t lo, uint64_t hi) {
  return offset >= lo && offset + length <= hi;
}

bool CreatesObject(uint32_t type) {
  switch (type) {
    case EMR_CREATEPEN:
    case EMR_CREATEBRUSHINDIRECT:
    case EMR_CREATEPALETTE:
    case EMR_EXTCREATEFONTINDIRECTW:
    case EMR_CREATEMONOBRUSH:
    case EMR_CREATEDIBPATTERNBRUSHPT:
    case EMR_EXTCREATEPEN:
    case EMR_CREATECOLORSPACE:
    case EMR_CREATECOLORSPACEW:
      return true;
    default:
      return false;
  }
}

}  // namespace

EmfFail Failed(EmfFail why) noexcept {
  t_last_failure = why;
  return why;
}

EmfFail LastEmfFailure() noexcept { return t_last_failure; }

uint32_t EmfFile::ObjectTableSize() const {
  uint32_t slots = header.nHandles;
  if (max_object_index != 0 && max_object_index >= slots) slots = max_object_index + 1;
  return std::min(slots, kMaxEmfObjects);
}

bool RecordCursor::Next(EmfRecord* record) {
  ByteReader in(bytes_, limit_);
  uint32_t type = 0, size = 0;
  if (!in.Seek(offset_) || !in.U32(&type) || !in.U32(&size)) return false;
  // A size below 8 would never advance (the platform spins on it); one past nBytes is never played.
  if (size < 8 || size > limit_ - offset_) {
    cut_ = true;
    return false;
  }
  record->type = type;
  record->size = size;
  record->offset = offset_;
  record->params = bytes_ + offset_ + 8;
  record->param_bytes = size - 8;
  offset_ += size;
  return true;
}

EmfFail ValidateEmf(const uint8_t* bytes, size_t size, EmfFile* out) noexcept {
  if (bytes == nullptr || out == nullptr) return Failed(EmfFail::kBadArgument);
  if (size > kMaxEmfFileBytes) return Failed(EmfFail::kTooLarge);
  if (size < kMinEmfFileBytes) return Failed(EmfFail::kTruncated);

  ENHMETAHEADER h{};
  uint32_t version = 0;
  if (!ReadHeader(bytes, size, &h, &version)) return Failed(EmfFail::kTruncated);
  if (h.iType != EMR_HEADER) return Failed(EmfFail::kBadHeader);
  if (h.dSignature != ENHMETA_SIGNATURE) return Failed(EmfFail::kBadSignature);
  // The platform refuses a file that claims more bytes than it was given ...
  if (h.nBytes > size) return Failed(EmfFail::kTruncated);
  // ... but not a header shorter than its own fields (probed: nSize 80 and 76 open). Its chain then
  // starts inside the header, where the walk below stops at the first non-record; the platform may
  // spin there instead (nSize 60, 84).

  const uint32_t byte_count = h.nBytes;
  // Bytes past nBytes are not the metafile's (GetEnhMetaFileBits returns nBytes), except that the
  // header is always read whole, even when nBytes is smaller than the header.
  const uint32_t stored = std::max(byte_count, static_cast<uint32_t>(std::min<size_t>(h.nSize, size)));

  uint32_t anomalies = 0;
  if (byte_count < size) anomalies |= kAnomalyBytesShort;

  // The walk: the header is the first record, EOF ends nothing (the platform plays records behind a
  // misplaced EOF), nRecords is never consulted, and the chain stops where a record cannot be one.
  RecordCursor cursor(bytes, byte_count);
  EmfRecord rec;
  uint32_t records = 0, max_index = 0, last_type = 0;
  bool eof_seen_early = false;
  while (cursor.Next(&rec)) {
    if (last_type == EMR_EOF) eof_seen_early = true;
    ++records;
    last_type = rec.type;
    if (rec.size % 4 != 0) anomalies |= kAnomalyUnaligned;
    if (CreatesObject(rec.type) && rec.param_bytes >= 4) {
      ByteReader p(rec.params, rec.param_bytes);
      uint32_t index = 0;
      p.U32(&index);
      if (index < kMaxEmfObjects) max_index = std::max(max_index, index);
    }
  }
  if (cursor.cut()) anomalies |= kAnomalyChainCut;
  if (records == 0) anomalies |= kAnomalyHeaderOverruns;
  if (last_type != EMR_EOF) anomalies |= kAnomalyNoEof;
  if (eof_seen_early) anomalies |= kAnomalyEofNotLast;
  if (records != h.nRecords) anomalies |= kAnomalyRecordCount;
  if (max_index != 0 && max_index >= h.nHandles) anomalies |= kAnomalyHandles;
  // Neither the description nor the pixel format is used for drawing; the platform reads neither
  // when it opens a file, so a bad offset is noted and nothing more.
  if (h.nDescription != 0 &&
      !Inside(h.offDescription, uint64_t{h.nDescription} * 2, version, std::min(h.nSize, stored))) {
    anomalies |= kAnomalyDescription;
  }
  if (version >= kHeaderFieldsV2 && h.cbPixelFormat != 0 &&
      !Inside(h.offPixelFormat, h.cbPixelFormat, version, stored)) {
    anomalies |= kAnomalyPixelFormat;
  }

  std::unique_ptr<uint8_t[]> copy(new (std::nothrow) uint8_t[stored]);
  if (!copy) return Failed(EmfFail::kNoMemory);
  std::memcpy(copy.get(), bytes, stored);

  out->bytes = std::move(copy);
  out->stored_size = stored;
  out->byte_count = byte_count;
  out->header = h;
  out->header_version = version;
  out->chain_end = cursor.offset();
  out->record_count = records;
  out->max_object_index = max_index;
  out->anomalies = anomalies;
  t_last_failure = EmfFail::kNone;
  return EmfFail::kNone;
}

}  // namespace qel::gdi
