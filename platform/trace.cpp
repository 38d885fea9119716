// Test hooks of qelPltfm: thread-local, so tests on other threads never see each other's calls.
#include "platform/trace.h"

namespace qel::pltfm {
namespace {

// count runs past capacity when the buffer is too small; fail_function and fail_countdown work
// whether or not a trace is active.
struct ThreadTrace {
  QelPltfmCall* buffer = nullptr;
  uint32_t capacity = 0;
  uint32_t count = 0;
  bool active = false;
  uint32_t fail_function = 0;
  uint32_t fail_countdown = 0;
};

thread_local ThreadTrace t_trace;

}  // namespace

void RecordCall(QelPltfmFunction function, uint32_t handle, uint32_t value, bool succeeded) {
  ThreadTrace& trace = t_trace;
  if (!trace.active) return;
  if (trace.count < trace.capacity) {
    trace.buffer[trace.count] = QelPltfmCall{static_cast<uint32_t>(function), handle, value,
                                             succeeded ? 1u : 0u};
  }
  // Counts calls that found no room too: with capacity 2 and five calls, two are stored and the
  // count is 5. It stops at UINT32_MAX instead of wrapping.
  if (trace.count != UINT32_MAX) ++trace.count;
}

bool ShouldFail(QelPltfmFunction function) {
  ThreadTrace& trace = t_trace;
  if (trace.fail_countdown == 0 || trace.fail_function != static_cast<uint32_t>(function)) return false;
  // With a countdown of 3, two matching calls pass (2, then 1) and the third reaches 0 and fails;
  // at 0 the hook is off again.
  return --trace.fail_countdown == 0;
}

}  // namespace qel::pltfm

extern "C" {

// The buffer must stay valid until qelPltfmTraceEnd on the same thread.
QEL_PLTFM_API void QEL_CDECL qelPltfmTraceBegin(QelPltfmCall* buffer, uint32_t capacity) {
  auto& trace = qel::pltfm::t_trace;
  trace.buffer = buffer;
  trace.capacity = buffer != nullptr ? capacity : 0;
  trace.count = 0;
  trace.active = true;
}

QEL_PLTFM_API uint32_t QEL_CDECL qelPltfmTraceEnd(void) {
  auto& trace = qel::pltfm::t_trace;
  trace.active = false;
  return trace.count;
}

QEL_PLTFM_API void QEL_CDECL qelPltfmFailCall(uint32_t function, uint32_t countdown) {
  auto& trace = qel::pltfm::t_trace;
  trace.fail_function = function;
  trace.fail_countdown = countdown;
}

}  // extern "C"
