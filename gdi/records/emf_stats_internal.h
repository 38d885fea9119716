// The player's side of emf_stats.h: how a skipped or malformed record is counted. gdi/records only.
#pragma once

#include <cstdint>

namespace qel::gdi {

void CountSkippedRecord(uint32_t type) noexcept;
void CountBadRecord() noexcept;

}  // namespace qel::gdi
