// Byte fill and copy of qelPltfm; plain wrappers that also feed the test trace.
#include <cstring>

#include "platform/trace.h"

extern "C" {

// The call is recorded even when a null destination or zero count leaves nothing to fill.
QEL_PLTFM_API void* QEL_CDECL qelMemZero(void* destination, uint32_t count) {
  qel::pltfm::RecordCall(kQelMemZero, 0, count, true);
  if (destination != nullptr && count != 0) std::memset(destination, 0, count);
  return destination;
}

// memset uses only the low byte of value, so 0x1FF fills with 0xFF.
QEL_PLTFM_API void* QEL_CDECL qelMemSet(void* destination, int32_t value, uint32_t count) {
  qel::pltfm::RecordCall(kQelMemSet, 0, count, true);
  if (destination != nullptr && count != 0) std::memset(destination, value, count);
  return destination;
}

// The blocks must not overlap, as memcpy requires; a null on either side copies nothing.
QEL_PLTFM_API void* QEL_CDECL qelMemCopy(void* destination, const void* source, uint32_t count) {
  qel::pltfm::RecordCall(kQelMemCopy, 0, count, true);
  if (destination != nullptr && source != nullptr && count != 0) std::memcpy(destination, source, count);
  return destination;
}

}  // extern "C"
