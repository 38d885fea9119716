// What a host can tell about a metafile from its bytes alone, before and without the plug-in: which
// kind it is, its header's frame and bounds, and its records counted by type. Every offset and size
// is checked against the bytes; a malformed file is reported as such, never read past its end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

namespace qel::cli {

enum class MetafileKind { kUnknown, kEmf, kEmfPlusDual, kEmfPlusOnly, kWmfPlaceable, kWmf };

const char* KindName(MetafileKind kind);

struct Box {
  int32_t left = 0, top = 0, right = 0, bottom = 0;
};

struct MetafileProbe {
  MetafileKind kind = MetafileKind::kUnknown;
  bool is_emf() const {
    return kind == MetafileKind::kEmf || kind == MetafileKind::kEmfPlusDual || kind == MetafileKind::kEmfPlusOnly;
  }
  bool is_wmf() const { return kind == MetafileKind::kWmfPlaceable || kind == MetafileKind::kWmf; }
  Box frame;   // EMF: rclFrame, hundredths of a millimetre
  Box bounds;  // EMF: rclBounds, device pixels of the recording; WMF placeable: the bounding box
  uint16_t units_per_inch = 0;  // WMF placeable: Inch
  // Record counts by name (EMR_..., META_..., or a number for types without one); EMF+ records
  // inside comments are counted under their EmfPlus... names.
  std::map<std::string, uint64_t> records;
  uint64_t record_count = 0;
  std::string damage;  // the first structural problem found, or empty
};

// Classifies and walks the bytes; walking stops at the first record that does not fit.
MetafileProbe ProbeMetafile(const uint8_t* data, size_t size);

// The name of an EMF record type (EMR_...), or empty when the type has none.
std::string EmfRecordName(uint32_t type);

}  // namespace qel::cli
