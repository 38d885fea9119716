// Ceilings of the EMF reader and player that nothing outside gdi/records needs. Each bounds something a
// file controls; the layer-wide ones (handles, save depth, points) live in qel_gdi_limits.h.
#pragma once

#include <cstddef>
#include <cstdint>

namespace qel::gdi {

// Largest metafile GetEnhMetaFileA reads or SetEnhMetaFileBits copies. The corpus tops out near 4 MiB;
// 256 MiB leaves room for huge embedded bitmaps while a hostile length cannot exhaust memory.
inline constexpr uint32_t kMaxEmfFileBytes = uint32_t{256} << 20;

// Slots in a playback object table. nHandles is 16 bits; indexes beyond the table are refused.
inline constexpr uint32_t kMaxEmfObjects = 65536;

// The smallest buffer the platform turns into a metafile: one whole 108-byte header's worth, even when
// the header itself is an older, shorter one (probed: 107 bytes fail, 108 succeed, whatever nSize says).
inline constexpr uint32_t kMinEmfFileBytes = 108;

}  // namespace qel::gdi
