// gdi_make_bounded_cost_inputs DIR: writes the metafiles whose cost must stay bounded by the canvas
// (a geometric dashed pen far wider than the picture on Ellipse and RoundRect; a viewport extent of
// 2^20 on RoundRect), each with the replay option byte appended, as tests/crashers/ keeps them.
// A tool for making those files again, not a test.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/emf_writer.h"

using qel::test::Bytes;
using qel::test::EmfWriter;

namespace {

// The replay's option byte: a 24-bit, 203 x 151 surface, drawn whole.
constexpr uint8_t kPlayAt24Bits = 4 + 6 * 3;

void Write(const std::filesystem::path& dir, const std::string& name, Bytes bytes) {
  bytes.push_back(kPlayAt24Bits);
  std::ofstream out(dir / name, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A 400 x 300 pixel picture at the reference screen.
EmfWriter Picture() { return EmfWriter(RECTL{0, 0, 10583, 7937}, RECTL{0, 0, 399, 299}); }

Bytes WideDashed(bool round_rect) {
  EmfWriter w = Picture();
  w.ExtCreatePen(1, PS_GEOMETRIC | PS_DASH | PS_ENDCAP_ROUND | PS_JOIN_ROUND, 196000, BS_SOLID, 0x0000FF, 0);
  w.Select(1);
  w.CreateBrush(2, BS_SOLID, 0x00FF00, 0);
  w.Select(2);
  if (round_rect) {
    w.RoundRect(-90000, -70000, 90000, 70000, 60000, 50000);
  } else {
    w.Ellipse(-90000, -70000, 90000, 70000);
  }
  return w.Finish();
}

// pen_width is in logical units, so 2^20 times that in pixels.
Bytes HugeViewport(int32_t pen_width) {
  EmfWriter w = Picture();
  w.SetMapMode(MM_ANISOTROPIC);
  w.SetWindowExt(1, 1);
  w.SetViewportExt(1 << 20, 1 << 20);
  w.CreatePen(1, PS_SOLID, pen_width, 0x0000FF);
  w.Select(1);
  w.RoundRect(-1, -1, 1, 1, 1, 1);
  return w.Finish();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s DIR\n", argv[0]);
    return 2;
  }
  const std::filesystem::path dir = argv[1];
  Write(dir, "emf-ellipse-dashed-pen-196000-wide.emf", WideDashed(false));
  Write(dir, "emf-roundrect-dashed-pen-196000-wide.emf", WideDashed(true));
  Write(dir, "emf-roundrect-viewport-extent-2-20.emf", HugeViewport(0));
  Write(dir, "emf-roundrect-viewport-extent-2-20-wide-pen.emf", HugeViewport(1));
  return 0;
}
