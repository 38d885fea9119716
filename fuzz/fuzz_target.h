// The libFuzzer entry shared by every target: split off the option byte, run the input, and stop the
// run when it left a GDI object, heap block or lock behind (a leak is a finding like a crash).
#pragma once

#include <cstdio>
#include <cstdlib>

#include "fuzz/fuzz_inputs.h"

namespace qel::fuzz {

template <class Run>
int RunChecked(const uint8_t* data, size_t size, Run run) {
  if (size == 0) return 0;
  static const bool warm = (WarmUp(), true);
  (void)warm;
  const LiveCounts before = CurrentLiveCounts();
  run(data, size - 1, data[size - 1]);
  const LiveCounts after = CurrentLiveCounts();
  if (!(after == before)) {
    std::fprintf(stderr, "qelemf fuzz: input left objects behind: gdi handles %zu -> %zu, heap blocks %u -> %u, "
                 "locks %u -> %u\n", before.gdi_handles, after.gdi_handles, before.heap_blocks, after.heap_blocks,
                 before.heap_locks, after.heap_locks);
    std::abort();
  }
  return 0;
}

}  // namespace qel::fuzz
