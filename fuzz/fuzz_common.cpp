// Live-object counts and the target DIB sections of the fuzz inputs.
#include "fuzz/fuzz_common.h"

#include <cstring>

#include "fuzz/fuzz_inputs.h"
#include "host/qel_host.h"
#include "objects/handle_table.h"

namespace qel::fuzz {

// Takes snapshots of the live handle, heap block and heap lock counts, and builds memory DCs with
// a DIB section selected into them for drawing. WarmUp touches the stock objects, the screen DC
// and one small target, so that anything these create on first use already exists in snapshots
// taken after it.
LiveCounts CurrentLiveCounts() {
  LiveCounts counts;
  counts.gdi_handles = gdi::HandleTable::Instance().LiveCount();
  counts.heap_blocks = qelHeapLiveBlocks();
  counts.heap_locks = qelHeapHeldLocks();
  return counts;
}

void WarmUp() {
  for (int index = 0; index <= DC_PEN; ++index) GetStockObject(index);
  HDC screen = GetWindowDC(nullptr);
  if (screen != nullptr) ReleaseDC(nullptr, screen);
  TargetDc target(8, 1, 1, false);
}

TargetDc::TargetDc(uint16_t bit_count, int32_t width, int32_t height, bool top_down) {
  // BITMAPINFO declares a single colour; this gives room for the 256 an 8-bit surface needs.
  struct {
    BITMAPINFOHEADER header;
    RGBQUAD colors[256];
  } info;
  std::memset(&info, 0, sizeof(info));
  info.header.biSize = sizeof(BITMAPINFOHEADER);
  info.header.biWidth = width;
  // A negative height makes the DIB's rows run top-down.
  info.header.biHeight = top_down ? -height : height;
  info.header.biPlanes = 1;
  info.header.biBitCount = bit_count;
  info.header.biCompression = BI_RGB;
  if (bit_count <= 8) {
    // A table with repeated and near colours, so nearest-colour choices have ties to break.
    const uint32_t entries = 1u << bit_count;
    for (uint32_t i = 0; i < entries; ++i) {
      // For i = 1 this is 0x9E3779: red 0x79, green 0x37, blue 0x9E.
      const uint32_t v = (i * 0x9E3779B1u) >> 8;
      info.colors[i].rgbRed = static_cast<BYTE>(i == 0 ? 0 : v);
      info.colors[i].rgbGreen = static_cast<BYTE>(i == 0 ? 0 : v >> 8);
      info.colors[i].rgbBlue = static_cast<BYTE>(i == 0 ? 0 : v >> 16);
    }
    // With entry 0 black, a 1-bit table is exactly black and white.
    if (entries >= 2) info.colors[entries - 1] = RGBQUAD{255, 255, 255, 0};
  }
  dc_ = CreateCompatibleDC(nullptr);
  if (dc_ == nullptr) return;
  void* bits = nullptr;
  bitmap_ = CreateDIBSection(dc_, reinterpret_cast<const BITMAPINFO*>(&info), DIB_RGB_COLORS, &bits,
                             nullptr, 0);
  if (bitmap_ != nullptr) displaced_ = SelectObject(dc_, bitmap_);
}

TargetDc::~TargetDc() {
  // A bitmap cannot be deleted properly while selected, so the displaced one goes back first.
  if (dc_ != nullptr && displaced_ != nullptr) SelectObject(dc_, displaced_);
  if (bitmap_ != nullptr) DeleteObject(bitmap_);
  if (dc_ != nullptr) DeleteDC(dc_);
}

}  // namespace qel::fuzz
