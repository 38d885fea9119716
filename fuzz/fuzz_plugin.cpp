// libFuzzer target: bytes as a file the host offers the plug-in (EMF by name, WMF through the stream),
// decoded, described, read row by row and closed.
#include "fuzz/fuzz_target.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return qel::fuzz::RunChecked(data, size, [](const uint8_t* bytes, size_t n, uint8_t option) {
    qel::fuzz::RunPlugin(bytes, n, qel::fuzz::PlugOptionsFromByte(option));
  });
}
