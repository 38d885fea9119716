// The EMF player: one playback of a validated file into a DC. It keeps the metafile's own mapping
// state (mode, window, viewport, world transform) and expresses all of it, composed with the frame
// mapping, as the DC's world transform, the way the platform plays metafiles. It draws only through
// the public GDI entry points and never leaves objects or save levels behind.
#pragma once

#include <cstdint>
#include <vector>

#include "byte_reader.h"
#include "emf_file.h"
#include "mapping.h"
#include "qel_gdi_api.h"
#include "transform.h"

namespace qel::gdi {

// The mapping state a metafile's records build up; its fixed modes measure the DC played into.
struct EmfMappingState {
  PageMapping page;
  XFORM world{1, 0, 0, 1, 0, 0};  // as stored by the platform: float
};

// Logical -> device of the destination rectangle: rclFrame (0.01 mm, converted to reference pixels
// with szlDevice/szlMillimeters) onto rect, composed with the destination DC's own transform.
// Returns false when the frame is degenerate (no frame mapping applies; the DC's transform alone).
// *singular is set when the mapping collapses an axis (empty rectangle, zero millimetre size).
bool FrameTransform(const ENHMETAHEADER& header, const RECT& rect, const XFORM& dc_transform,
                    XFORM* out, bool* singular);

// The DC's world transform for a mapping state: (world x page) x base, each product formed in double
// from float operands and stored as float (measured bit for bit on random cases).
XFORM ComposePlayback(const EmfMappingState& state, const XFORM& base);

class EmfPlayer {
 public:
  EmfPlayer(HDC hdc, const EmfFile& file) : hdc_(hdc), file_(file) {}
  ~EmfPlayer();
  EmfPlayer(const EmfPlayer&) = delete;
  EmfPlayer& operator=(const EmfPlayer&) = delete;

  // Saves the DC and installs the playback transform; false when the DC cannot be used at all.
  bool Begin(const RECT& rect);
  void Play(const EmfRecord& record);
  // Restores the DC to its state before Begin (the current position excepted, as the platform
  // leaves it where the metafile put it) and deletes every object the metafile created.
  void End();

 private:
  bool PlayObjectRecord(const EmfRecord& r);
  bool PlayStateRecord(const EmfRecord& r);
  bool PlayShapeRecord(const EmfRecord& r);
  bool PlayBitmapRecord(const EmfRecord& r);
  bool PlayTextRecord(const EmfRecord& r);
  bool PlayEmrText(const EmfRecord& r, ByteReader& in, bool wide, bool compatible, bool widths_always);
  bool PlaySmallTextRecord(const EmfRecord& r);
  static constexpr size_t kEmrTextBytes = 40;  // one EMRTEXT block without its string and widths
  bool PlayRegionRecord(const EmfRecord& r);
  bool PlayBlendRecord(const EmfRecord& r);
  bool PlayIgnoredRecord(const EmfRecord& r);

  void ApplyMapping();
  void StoreObject(uint32_t index, HGDIOBJ object);
  HGDIOBJ ObjectAt(uint32_t index) const;
  void SaveLevel();
  void RestoreLevel(int32_t relative);

  HDC hdc_;
  const EmfFile& file_;
  DeviceMetrics reference_;             // the playback DC's size, for the metric and isotropic modes
  XFORM base_{1, 0, 0, 1, 0, 0};
  EmfMappingState state_;
  std::vector<EmfMappingState> saved_;  // one per SaveDC the metafile made that is still open
  std::vector<HGDIOBJ> objects_;        // the metafile's object table
  int outer_level_ = 0;                 // SaveDC level holding the caller's state
  int inner_level_ = 0;                 // SaveDC level holding the bare playback state
  bool begun_ = false;
};

}  // namespace qel::gdi
