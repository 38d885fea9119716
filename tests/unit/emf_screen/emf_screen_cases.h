// Builders for the screen's test metafiles: one record (or a few) in an otherwise empty picture,
// then single fields patched to make it malformed. Tests only; pure bytes, never GDI.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <vector>

#include "tests/support/emf_writer.h"

namespace qel::test {

inline constexpr uint32_t kCaseHandles = 4;  // nHandles of every case unless it says otherwise
// Record types that not every target's headers name.
inline constexpr uint32_t kEmrExtEscape = 106;
inline constexpr uint32_t kEmrSmallTextOut = 108;

using Write = std::function<void(EmfWriter&)>;

// A 32-bit value at a byte offset of the record under test (type at 0, size at 4).
struct FieldPatch {
  uint32_t field;
  uint32_t value;
};

// An empty picture with kCaseHandles handles, the records `write` adds, and patches relative to
// the first of those records.
inline Bytes Emf(const Write& write, std::initializer_list<FieldPatch> patches = {}) {
  EmfWriter w(RECTL{0, 0, 1000, 1000});
  w.OverrideHandleCount(kCaseHandles);
  const size_t at = w.NextRecordOffset();
  write(w);
  for (const FieldPatch& p : patches) w.PatchU32(at + p.field, p.value);
  return w.Finish();
}

// A record made of 32-bit words after its type and size.
inline void Words(EmfWriter& w, uint32_t type, std::initializer_list<uint32_t> words) {
  w.Record(type, words);
}

// Packed DIB of zero pixels, rows padded to 4 bytes; indexed depths get a full colour table.
inline PackedDibParts ZeroDib(int32_t width, int32_t height, uint16_t bit_count) {
  DibDesc desc;
  desc.width = width;
  desc.height = height;
  desc.bit_count = bit_count;
  if (bit_count <= 8) desc.colors.assign(size_t{1} << bit_count, 0x00FFFFFFu);
  const uint32_t rows = static_cast<uint32_t>(height < 0 ? -height : height);
  desc.bits.assign(size_t{DibStride(width, bit_count)} * rows, 0);
  return PackDib(desc);
}

// Where a record keeps one bitmap's five descriptor fields (record offsets).
struct DibSlots {
  uint32_t usage, info_offset, info_bytes, bits_offset, bits_bytes;
};
inline constexpr DibSlots kBltSlots{80, 84, 88, 92, 96};
inline constexpr DibSlots kMaskBltMaskSlots{108, 112, 116, 120, 124};
inline constexpr DibSlots kPlgBltSlots{92, 96, 100, 104, 108};
inline constexpr DibSlots kPlgBltMaskSlots{120, 124, 128, 132, 136};
inline constexpr DibSlots kDibitsSlots{64, 48, 52, 56, 60};
inline constexpr DibSlots kBrushSlots{12, 16, 20, 24, 28};
inline constexpr DibSlots kPenSlots{40, 12, 16, 20, 24};

struct DibAt {
  DibSlots slots;
  const PackedDibParts* dib;
};

// A record of `fixed` bytes (type and size included), zero but for `fields`, with each bitmap
// appended after the fixed part and its descriptors pointing at it.
inline void DibRecord(EmfWriter& w, uint32_t type, uint32_t fixed, std::initializer_list<DibAt> dibs,
                      std::initializer_list<FieldPatch> fields = {}) {
  ByteSink payload;
  for (uint32_t i = 8; i < fixed; i += 4) payload.U32(0);
  for (const DibAt& d : dibs) {
    const uint32_t info_at = static_cast<uint32_t>(payload.size()) + 8;
    payload.Append(d.dib->info);
    const uint32_t bits_at = static_cast<uint32_t>(payload.size()) + 8;
    payload.Append(d.dib->bits);
    payload.PadTo4();
    payload.PatchU32(d.slots.info_offset - 8, info_at);
    payload.PatchU32(d.slots.info_bytes - 8, static_cast<uint32_t>(d.dib->info.size()));
    payload.PatchU32(d.slots.bits_offset - 8, bits_at);
    payload.PatchU32(d.slots.bits_bytes - 8, static_cast<uint32_t>(d.dib->bits.size()));
  }
  for (const FieldPatch& f : fields) payload.PatchU32(f.field - 8, f.value);
  w.RecordBytes(type, payload.bytes());
}

// EXTTEXTOUTA/W with a string of `chars` characters at offset 76 and one advance per character
// after it (two with ETO_PDY).
inline void ExtTextOut(EmfWriter& w, uint32_t type, uint32_t chars, uint32_t options = 0) {
  const uint32_t char_bytes = type == EMR_EXTTEXTOUTA ? 1 : 2;
  const uint32_t string_bytes = (chars * char_bytes + 3) / 4 * 4;
  const uint32_t dx_at = 76 + string_bytes;
  ByteSink p;
  for (uint32_t v : {0u, 0u, 100u, 20u, 1u, 0u, 0u}) p.U32(v);   // bounds, GM_COMPATIBLE, scales
  for (uint32_t v : {10u, 10u, chars, 76u, options}) p.U32(v);  // reference, count, string, options
  for (uint32_t v : {0u, 0u, 100u, 20u, dx_at}) p.U32(v);       // rectangle, offDx
  for (uint32_t i = 0; i < chars; ++i) {
    if (char_bytes == 1) {
      p.U8('A');
    } else {
      p.U16('A');
    }
  }
  p.PadTo4();
  const uint32_t dx_count = (options & ETO_PDY) != 0 ? chars * 2 : chars;
  for (uint32_t i = 0; i < dx_count; ++i) p.U32(8);
  w.RecordBytes(type, p.bytes());
}

// POLYTEXTOUTW with `strings` EMRTEXTs of two characters each, strings and advances after them.
inline void PolyTextOutW(EmfWriter& w, uint32_t strings) {
  ByteSink p;
  for (uint32_t v : {0u, 0u, 100u, 100u, 1u, 0u, 0u, strings}) p.U32(v);
  const uint32_t data_at = 40 + strings * 40;
  for (uint32_t i = 0; i < strings; ++i) {
    const uint32_t string_at = data_at + i * 12;
    for (uint32_t v : {10u, 10u + i * 20, 2u, string_at, 0u, 0u, 0u, 0u, 0u, string_at + 4}) p.U32(v);
  }
  for (uint32_t i = 0; i < strings; ++i) {
    p.U16('h');
    p.U16('i');
    p.U32(8);
    p.U32(8);
  }
  w.RecordBytes(EMR_POLYTEXTOUTW, p.bytes());
}

// SMALLTEXTOUT of `chars` characters, 8-bit with ETO_SMALL_CHARS, without bounds with ETO_NO_RECT.
inline void SmallTextOut(EmfWriter& w, uint32_t chars, uint32_t options) {
  ByteSink p;
  for (uint32_t v : {10u, 10u, chars, options, 1u, 0u, 0u}) p.U32(v);
  if ((options & 0x0100) == 0) {
    for (uint32_t v : {0u, 0u, 100u, 20u}) p.U32(v);
  }
  for (uint32_t i = 0; i < chars; ++i) {
    if ((options & 0x0200) != 0) {
      p.U8('x');
    } else {
      p.U16('x');
    }
  }
  p.PadTo4();
  w.RecordBytes(kEmrSmallTextOut, p.bytes());
}

// RGNDATA of one rectangle: its header and the rectangle, 48 bytes.
inline std::vector<uint32_t> OneRectRegion() {
  return {32, RDH_RECTANGLES, 1, 16, 0, 0, 50, 50, 0, 0, 50, 50};
}

// A region record: `before` words after type and size, the region's byte count among them as given.
inline void RegionRecord(EmfWriter& w, uint32_t type, std::initializer_list<uint32_t> before) {
  std::vector<uint32_t> words(before);
  const std::vector<uint32_t> region = OneRectRegion();
  words.insert(words.end(), region.begin(), region.end());
  w.Record(type, words);
}

}  // namespace qel::test
