// One more playback in this process's own copy of gdi/, into a canvas of the output's size (bounded:
// what is skipped does not depend on how many pixels are drawn), reading the thread's counters.
#include <algorithm>

#include "cli/playback_stats.h"
#include "gdi/records/emf_stats.h"
#include "metafile/metafile.h"
#include "qel_gdi_api.h"

namespace qel::cli {

// Plays the metafile once into an off-screen bitmap and turns the layer's per-type counters into
// names. Each early return leaves available false, which tells "not counted" apart from "nothing
// skipped".
PlaybackSkips CountPlaybackSkips(const MetafileInput& input, const MetafileProbe& probe, int32_t width,
                                 int32_t height) {
  PlaybackSkips out;
  if (input.bytes.size() > UINT32_MAX || (!probe.is_emf() && !probe.is_wmf())) return out;
  // SetWinMetaFileBits expects the data to start at the metafile header, so the 22 bytes of a
  // placeable header are stepped over.
  const size_t start = probe.kind == MetafileKind::kWmfPlaceable ? 22 : 0;
  HENHMETAFILE emf =
      probe.is_emf()
          ? SetEnhMetaFileBits(static_cast<UINT>(input.bytes.size()), input.bytes.data())
          : SetWinMetaFileBits(static_cast<UINT>(input.bytes.size() - start), input.bytes.data() + start, nullptr,
                               nullptr);
  if (emf == nullptr) return out;
  // Each side is bounded on its own, so the proportions may change: 5000 x 1000 plays into 2048 x
  // 1000, and a zero or negative side becomes 1.
  const int32_t w = std::clamp(width, 1, 2048);
  const int32_t h = std::clamp(height, 1, 2048);
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = w;
  info.bmiHeader.biHeight = h;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 24;
  info.bmiHeader.biCompression = BI_RGB;
  HDC screen = GetWindowDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (dc != nullptr && bitmap != nullptr) {
    HGDIOBJ old = SelectObject(dc, bitmap);
    const RECT rect{0, 0, w, h};
    // The reset comes after the WMF conversion and directly before playback, and the counters are
    // read directly after it, so that they cover this playback alone.
    gdi::ResetEmfSkipStats();
    PlayEnhMetaFile(dc, emf, &rect);
    const gdi::EmfSkipStats stats = gdi::ReadEmfSkipStats();
    // A bitmap still selected into a DC cannot be deleted, so the old one goes back before the
    // cleanup below.
    SelectObject(dc, old);
    out.available = true;
    out.refused = stats.bad_records;
    for (uint32_t type = 0; type < gdi::kEmfStatsTypes; ++type) {
      if (stats.skipped[type] == 0) continue;
      std::string name = EmfRecordName(type);
      // The last slot stands for its own type and those above it, so it gets a range name even if
      // the type has one.
      if (type == gdi::kEmfStatsTypes - 1) name = "EMR_" + std::to_string(type) + "_or_above";
      out.skipped[name.empty() ? "EMR_" + std::to_string(type) : name] = stats.skipped[type];
    }
  }
  if (bitmap != nullptr) DeleteObject(bitmap);
  if (dc != nullptr) DeleteDC(dc);
  if (screen != nullptr) ReleaseDC(nullptr, screen);
  DeleteEnhMetaFile(emf);
  return out;
}

bool ConvertedWmfSize(const MetafileInput& input, const MetafileProbe& probe, PixelSize* size) {
  if (!SizeNeedsRendering(probe)) return false;
  const size_t start = probe.kind == MetafileKind::kWmfPlaceable ? kPlaceableBytes : 0;
  // The metafile header: mtSize (16-bit words) at 6; the plug-in converts exactly that many bytes.
  if (input.bytes.size() < start + 18) return false;
  const uint8_t* header = input.bytes.data() + start;
  const uint32_t words = static_cast<uint32_t>(header[6]) | static_cast<uint32_t>(header[7]) << 8 |
                         static_cast<uint32_t>(header[8]) << 16 | static_cast<uint32_t>(header[9]) << 24;
  const uint64_t bytes = uint64_t{words} * 2;
  // The smallest size accepted is the 18-byte header itself (9 words). The product is 64-bit, so a
  // large word count cannot wrap round to a small size that passes.
  if (bytes < 18 || bytes > kMaxWmfBytes || bytes > input.bytes.size() - start) return false;
  Box frame;
  {
    const QelScreenMetrics reference = ReferenceScreenMetrics();
    ThreadScreen screen(&reference);
    if (!screen.applied()) return false;
    HENHMETAFILE emf = SetWinMetaFileBits(static_cast<UINT>(bytes), header, nullptr, nullptr);
    if (emf == nullptr) return false;
    ENHMETAHEADER converted{};
    const UINT got = GetEnhMetaFileHeader(emf, sizeof(converted), &converted);
    // The header is already copied into converted, so the handle can go before the result is
    // tested.
    DeleteEnhMetaFile(emf);
    if (got == 0) return false;
    frame = {converted.rclFrame.left, converted.rclFrame.top, converted.rclFrame.right, converted.rclFrame.bottom};
  }
  return SizeOfFrame(frame, size);
}

}  // namespace qel::cli
