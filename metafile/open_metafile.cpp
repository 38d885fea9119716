// OpenMetafile: EMF by name first (its bytes never pass through the stream), else the WMF reader.
// The screen DC is only borrowed for its four metrics.
#include "common/bytes.h"
#include "metafile/emf_screen.h"
#include "metafile/metafile.h"

namespace qel {

int32_t FrameEdgeToPixels(int32_t hundredths_mm, float resolution_px, float size_mm) {
  constexpr float kHundredthsPerMm = 100.0f;
  // The float operands convert exactly; product and quotient are formed in double.
  const double pixels = static_cast<double>(hundredths_mm) * static_cast<double>(resolution_px) /
                        (static_cast<double>(size_mm) * static_cast<double>(kHundredthsPerMm));
  return TruncToInt32(pixels);
}

HENHMETAFILE OpenMetafile(SourceStream* stream, RECT* rect) {
  QelWideChar wide[kQelMaxPath] = {};
  if (stream->GetFileName(stream, wide) == 0) return nullptr;
  char narrow[kQelMaxPath];
  // A name that does not convert exactly comes back empty and opens nothing.
  HENHMETAFILE metafile = GetEnhMetaFileA(qelStrToCStr(narrow, wide));

  bool sized_by_placeable = false;
  if (metafile == nullptr) {
    uint8_t placeable[kPlaceableBytes];
    metafile = ReadWindowsMetafile(stream, placeable);
    if (metafile == nullptr) return nullptr;
    sized_by_placeable = SizeFromPlaceableHeader(rect, placeable) == 1;
  }
  // What the platform opened, or converted from a stranger's WMF, is screened before anything plays it.
  if (!ScreenMetafile(metafile)) {
    DeleteEnhMetaFile(metafile);
    return nullptr;
  }
  if (sized_by_placeable) return metafile;

  ENHMETAHEADER header;
  qelMemZero(&header, sizeof(header));
  header.nSize = sizeof(header);
  if (GetEnhMetaFileHeader(metafile, sizeof(header), &header) == 0) {
    DeleteEnhMetaFile(metafile);
    return nullptr;
  }

  HDC screen = GetWindowDC(nullptr);
  if (screen == nullptr) {
    DeleteEnhMetaFile(metafile);
    return nullptr;
  }
  const auto horz_res = static_cast<float>(GetDeviceCaps(screen, HORZRES));
  const auto vert_res = static_cast<float>(GetDeviceCaps(screen, VERTRES));
  const auto horz_size = static_cast<float>(GetDeviceCaps(screen, HORZSIZE));
  const auto vert_size = static_cast<float>(GetDeviceCaps(screen, VERTSIZE));
  ReleaseDC(nullptr, screen);
  // A screen without a physical size gives no scale at all.
  if (horz_size == 0.0f || vert_size == 0.0f) {
    DeleteEnhMetaFile(metafile);
    return nullptr;
  }

  // Each edge truncates on its own; widths may differ by one from the frame's.
  const RECTL& frame = header.rclFrame;
  rect->left = FrameEdgeToPixels(frame.left, horz_res, horz_size);
  rect->top = FrameEdgeToPixels(frame.top, vert_res, vert_size);
  rect->right = FrameEdgeToPixels(frame.right, horz_res, horz_size);
  rect->bottom = FrameEdgeToPixels(frame.bottom, vert_res, vert_size);
  OffsetRect(rect, WrapNeg32(rect->left), WrapNeg32(rect->top));
  return metafile;
}

}  // namespace qel
