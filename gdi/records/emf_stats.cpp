// Per-thread counters of what EMF playback passed over; written only by the player on the same thread.
#include "emf_stats.h"

#include <cstring>

#include "emf_stats_internal.h"

namespace qel::gdi {
namespace {
thread_local EmfSkipStats t_stats{};
}  // namespace

void ResetEmfSkipStats() noexcept { std::memset(&t_stats, 0, sizeof t_stats); }

EmfSkipStats ReadEmfSkipStats() noexcept { return t_stats; }

void CountSkippedRecord(uint32_t type) noexcept {
  t_stats.skipped[type < kEmfStatsTypes ? type : kEmfStatsTypes - 1] += 1;
  t_stats.skipped_total += 1;
}

void CountBadRecord() noexcept { t_stats.bad_records += 1; }

}  // namespace qel::gdi
