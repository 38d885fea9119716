// Small EMF and WMF drawings shared by the plug-in tests, and the screen-based sizing they are
// expected to get. Built with the record writers so each test shows its input. Tests only.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "qel_gdi_api.h"
#include "tests/support/emf_writer.h"

namespace qel::test {

inline constexpr COLORREF kRed = 0x0000FF;
inline constexpr uint32_t kBsSolid = 0;
inline constexpr uint32_t kNullPenStock = 8;
inline constexpr uint16_t kMmAnisotropic = 8;
inline constexpr uint16_t kPsNull = 5;

// One logical unit is one millimetre: device 1000 px over 1000 mm, frames in hundredths of a mm.
inline EmfWriter MillimetreEmf(RECTL frame_hundredths_mm) {
  return EmfWriter(frame_hundredths_mm, RECTL{0, 0, 0, 0}, SIZEL{1000, 1000}, SIZEL{1000, 1000});
}

// A red rectangle far beyond the frame: every pixel of the canvas is painted.
inline std::vector<uint8_t> CoveringEmf(RECTL frame = {0, 0, 10000, 5000}) {
  EmfWriter emf = MillimetreEmf(frame);
  emf.CreateBrush(1, kBsSolid, kRed, 0).Select(1).SelectStock(kNullPenStock);
  emf.Rectangle(-1000, -1000, 10000, 10000);
  return emf.Finish();
}

// Red over the left part of a 100 x 50 mm frame only; the right part stays uncovered.
inline std::vector<uint8_t> LeftHalfEmf() {
  EmfWriter emf = MillimetreEmf(RECTL{0, 0, 10000, 5000});
  emf.CreateBrush(1, kBsSolid, kRed, 0).Select(1).SelectStock(kNullPenStock);
  emf.Rectangle(-100, -100, 40, 200);
  return emf.Finish();
}

// An EMF that draws nothing at all.
inline std::vector<uint8_t> EmptyEmf(RECTL frame = {0, 0, 10000, 5000}) { return MillimetreEmf(frame).Finish(); }

// A WMF painted red all over its 100 x 50 window, optionally behind a placeable header.
inline std::vector<uint8_t> RedWmf(std::optional<WmfWriter::Placeable> placeable = std::nullopt,
                                   uint16_t type = 1) {
  WmfWriter wmf;
  wmf.SetType(type);
  wmf.SetMapMode(kMmAnisotropic).SetWindowOrg(0, 0).SetWindowExt(100, 50);
  wmf.CreatePenIndirect(kPsNull, 0, 0).SelectObject(0);
  wmf.CreateBrushIndirect(static_cast<uint16_t>(kBsSolid), kRed, 0).SelectObject(1);
  wmf.Rectangle(-10, -10, 200, 100);
  return wmf.Finish(placeable);
}

inline WmfWriter::Placeable PlaceableBox(int16_t left, int16_t top, int16_t right, int16_t bottom,
                                         uint16_t units_per_inch) {
  WmfWriter::Placeable p;
  p.left = left;
  p.top = top;
  p.right = right;
  p.bottom = bottom;
  p.units_per_inch = units_per_inch;
  return p;
}

struct ScreenMetrics {
  float horz_res = 0, vert_res = 0, horz_size = 0, vert_size = 0;
};

inline ScreenMetrics ReadScreenMetrics() {
  ScreenMetrics m;
  HDC screen = GetWindowDC(nullptr);
  if (screen == nullptr) return m;
  m.horz_res = static_cast<float>(GetDeviceCaps(screen, HORZRES));
  m.vert_res = static_cast<float>(GetDeviceCaps(screen, VERTRES));
  m.horz_size = static_cast<float>(GetDeviceCaps(screen, HORZSIZE));
  m.vert_size = static_cast<float>(GetDeviceCaps(screen, VERTSIZE));
  ReleaseDC(nullptr, screen);
  return m;
}

// The frame in screen pixels, each edge truncated by itself, then moved to the origin.
inline RECT ExpectedScreenRect(const RECTL& frame, const ScreenMetrics& m) {
  auto edge = [](int32_t hundredths, float res, float size) {
    return static_cast<int32_t>(static_cast<double>(hundredths) * res / (static_cast<double>(size) * 100.0));
  };
  const int32_t left = edge(frame.left, m.horz_res, m.horz_size);
  const int32_t top = edge(frame.top, m.vert_res, m.vert_size);
  const int32_t right = edge(frame.right, m.horz_res, m.horz_size);
  const int32_t bottom = edge(frame.bottom, m.vert_res, m.vert_size);
  return RECT{0, 0, right - left, bottom - top};
}

// The frame the platform gives a WMF it converts itself, or nothing when it cannot convert.
inline std::optional<RECTL> ConvertedWmfFrame(const std::vector<uint8_t>& wmf_without_placeable) {
  HENHMETAFILE converted = SetWinMetaFileBits(static_cast<UINT>(wmf_without_placeable.size()),
                                              wmf_without_placeable.data(), nullptr, nullptr);
  if (converted == nullptr) return std::nullopt;
  ENHMETAHEADER header{};
  header.nSize = sizeof(header);
  const UINT got = GetEnhMetaFileHeader(converted, sizeof(header), &header);
  DeleteEnhMetaFile(converted);
  if (got == 0) return std::nullopt;
  return header.rclFrame;
}

inline constexpr char kNoWmfConversion[] =
    "this system's GDI does not convert Windows metafiles (SetWinMetaFileBits returned 0)";

// True when the platform converts a plain WMF; tests that need a conversion skip otherwise.
inline bool PlatformConvertsWmf() { return ConvertedWmfFrame(RedWmf()).has_value(); }

}  // namespace qel::test
