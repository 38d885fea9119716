// libFuzzer target: bytes as a file the host offers the plug-in (EMF by name, WMF through the stream),
// decoded, described, read row by row and closed.
#include "fuzz/fuzz_target.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return qel::fuzz::RunChecked(data, size, [](const uint8_t* bytes, size_t n, uint8_t option) {
    qel::fuzz::PlugOptions options = qel::fuzz::PlugOptionsFromByte(option);
    // Huge canvases are a known cost (tests/crashers/pending); time goes to the records instead.
    options.max_canvas_pixels = uint64_t{1} << 20;
    qel::fuzz::RunPlugin(bytes, n, options);
  });
}
