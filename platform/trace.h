// Per-thread call recording and failure injection behind qelPltfmTraceBegin and qelPltfmFailCall.
// Costs one thread-local test per call when nobody records.
#pragma once

#include <cstdint>

#include "host/qel_host.h"

namespace qel::pltfm {

// Records one call on this thread if a trace is running.
void RecordCall(QelPltfmFunction function, uint32_t handle, uint32_t value, bool succeeded);

// True when a test has asked this call to fail.
bool ShouldFail(QelPltfmFunction function);

}  // namespace qel::pltfm
