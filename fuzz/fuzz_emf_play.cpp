// libFuzzer target: bytes -> SetEnhMetaFileBits -> PlayEnhMetaFile into a DIB section of the depth,
// size and rectangle the last byte chooses.
#include "fuzz/fuzz_target.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return qel::fuzz::RunChecked(data, size, [](const uint8_t* bytes, size_t n, uint8_t option) {
    qel::fuzz::PlayEmfBytes(bytes, n, qel::fuzz::PlayOptionsFromByte(option));
  });
}
