// Host- and test-only view of what EMF playback could not draw: per-thread counts of skipped record
// types. The plug-in never includes this; playing a file never fails because of what is counted here.
#pragma once

#include <cstdint>

namespace qel::gdi {

// Record types 0..kEmfStatsTypes-1 are counted one by one; any larger type lands in the last slot.
inline constexpr uint32_t kEmfStatsTypes = 128;

struct EmfSkipStats {
  uint64_t skipped[kEmfStatsTypes];  // records of each type that playback passed over undrawn
  uint64_t skipped_total;            // sum of the above
  uint64_t bad_records;              // records whose contents failed their own checks (not drawn)
};

// Zeroes the calling thread's counts.
void ResetEmfSkipStats() noexcept;
// The calling thread's counts since the last reset (playback on other threads is not seen).
EmfSkipStats ReadEmfSkipStats() noexcept;

}  // namespace qel::gdi
