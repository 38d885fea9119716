// The fuzz_emf_play input: a stranger's bytes through SetEnhMetaFileBits (or, for a WMF,
// SetWinMetaFileBits) and PlayEnhMetaFile into a DIB section. The option byte picks the depth, the
// surface size and where the frame lands.
#include <vector>

#include "fuzz/fuzz_common.h"
#include "fuzz/fuzz_inputs.h"

namespace qel::fuzz {
namespace {

constexpr uint16_t kDepths[] = {1, 4, 8, 16, 24, 32};
struct Size {
  int32_t width, height;
};
constexpr Size kSurfaces[] = {{1, 1}, {17, 9}, {64, 48}, {203, 151}};

// Every way a caller may hand PlayEnhMetaFile its rectangle, relative to a w x h surface.
RECT PlayRect(uint32_t kind, int32_t w, int32_t h) {
  switch (kind % 8) {
    case 0: return RECT{0, 0, w, h};
    case 1: return RECT{w / 4, h / 4, w * 3 / 4 + 1, h * 3 / 4 + 1};
    case 2: return RECT{w, h, 0, 0};
    case 3: return RECT{-w, -h, 2 * w, 2 * h};
    case 4: return RECT{0, 0, 0, 0};
    case 5: return RECT{-100000, -100000, 100000, 100000};
    case 6: return RECT{w - 1, 0, w + 1, h};
    default: return RECT{0, 0, 1, 1};
  }
}

}  // namespace

PlayOptions PlayOptionsFromByte(uint8_t option) {
  PlayOptions options;
  options.bit_count = kDepths[option % 6];
  const Size surface = kSurfaces[(option / 6) % 4];
  options.width = surface.width;
  options.height = surface.height;
  options.rect = PlayRect(option / 24u, surface.width, surface.height);
  options.top_down = option >= 192;
  return options;
}

bool PlayEmfBytes(const uint8_t* bytes, size_t size, const PlayOptions& options) {
  if (size > UINT32_MAX) return false;
  HENHMETAFILE emf = SetEnhMetaFileBits(static_cast<UINT>(size), bytes);
  if (emf == nullptr) {
    // Not an EMF: a WMF (its placeable header skipped) goes through the conversion and plays the same
    // way, without the plug-in's canvas around it.
    const bool placeable = size >= 22 && bytes[0] == 0xD7 && bytes[1] == 0xCD && bytes[2] == 0xC6 && bytes[3] == 0x9A;
    const size_t skip = placeable ? 22 : 0;
    emf = SetWinMetaFileBits(static_cast<UINT>(size - skip), bytes + skip, nullptr, nullptr);
  }
  if (emf == nullptr) return false;

  ENHMETAHEADER header{};
  GetEnhMetaFileHeader(emf, sizeof(header), &header);
  const UINT header_bytes = GetEnhMetaFileHeader(emf, 0, nullptr);
  if (header_bytes != 0 && header_bytes <= size + 4096) {
    std::vector<uint8_t> whole(header_bytes);
    GetEnhMetaFileHeader(emf, header_bytes, reinterpret_cast<ENHMETAHEADER*>(whole.data()));
  }
  const UINT file_bytes = GetEnhMetaFileBits(emf, 0, nullptr);
  if (file_bytes != 0 && file_bytes <= size) {
    std::vector<uint8_t> copy(file_bytes);
    GetEnhMetaFileBits(emf, file_bytes, copy.data());
  }

  {
    TargetDc target(options.bit_count, options.width, options.height, options.top_down);
    if (target.ok()) PlayEnhMetaFile(target.dc(), emf, &options.rect);
  }
  DeleteEnhMetaFile(emf);
  return true;
}

}  // namespace qel::fuzz
