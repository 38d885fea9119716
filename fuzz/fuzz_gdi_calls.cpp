// libFuzzer target: bytes as a program of GDI calls on a DIB section (the calls an EMF player makes).
#include "fuzz/fuzz_target.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return qel::fuzz::RunChecked(data, size, [](const uint8_t* bytes, size_t n, uint8_t option) {
    qel::fuzz::RunGdiCalls(bytes, n, option);
  });
}
