// The screen a host asks the linux GDI layer to report on one thread. It lives here, in the library
// both host and plug-in load, because the plug-in exports nothing but its two entry points: a host
// that renders several files at once at different resolutions sets each worker's own screen.
#include "host/qel_host.h"

namespace {
thread_local QelScreenMetrics t_screen{};
thread_local bool t_screen_set = false;
}  // namespace

extern "C" {

QEL_PLTFM_API void QEL_CDECL qelHostSetThreadScreen(const QelScreenMetrics* metrics) {
  t_screen_set = metrics != nullptr;
  t_screen = metrics != nullptr ? *metrics : QelScreenMetrics{};
}

QEL_PLTFM_API int32_t QEL_CDECL qelHostThreadScreen(QelScreenMetrics* metrics) {
  if (!t_screen_set || metrics == nullptr) return 0;
  *metrics = t_screen;
  return 1;
}

}  // extern "C"
