// Canvas presets, shared source DIBs and the assembled scenario table.
// Everything here is deterministic data: no GDI calls, so both targets build identical inputs.
#include <algorithm>
#include <cstdio>
#include <set>

#include "tests/conformance/scenario.h"

namespace qel::conformance {

void Log::Add(const char* what, long long value) {
  char buf[96];
  std::snprintf(buf, sizeof buf, "%s=%lld\n", what, value);
  text_ += buf;
}

namespace {

std::vector<uint32_t> GreyRamp() {
  std::vector<uint32_t> c(256);
  for (uint32_t i = 0; i < 256; ++i) c[i] = i << 16 | i << 8 | i;
  return c;
}

// The 16 colours of the classic VGA palette, in its usual order.
std::vector<uint32_t> VgaColors() {
  return {0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080, 0x008080, 0xC0C0C0,
          0x808080, 0xFF0000, 0x00FF00, 0xFFFF00, 0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};
}

// 6x6x6 cube then a grey ramp: ties between cube and ramp entries exercise nearest-colour choice.
std::vector<uint32_t> CubeColors() {
  std::vector<uint32_t> c;
  for (uint32_t r = 0; r < 6; ++r)
    for (uint32_t g = 0; g < 6; ++g)
      for (uint32_t b = 0; b < 6; ++b) c.push_back((r * 51) << 16 | (g * 51) << 8 | (b * 51));
  for (uint32_t i = 0; c.size() < 256; ++i) {
    const uint32_t v = 8 + i * 6;
    c.push_back(v << 16 | v << 8 | v);
  }
  return c;
}

Canvas Make(int32_t w, int32_t h, uint16_t bpp, Background bg) {
  Canvas c;
  c.width = w;
  c.height = h;
  c.bit_count = bpp;
  c.background = bg;
  return c;
}

}  // namespace

Canvas Rgb24(int32_t w, int32_t h, Background bg) { return Make(w, h, 24, bg); }
Canvas Rgb32(int32_t w, int32_t h, Background bg) { return Make(w, h, 32, bg); }
Canvas Rgb555(int32_t w, int32_t h, Background bg) { return Make(w, h, 16, bg); }
Canvas Rgb565(int32_t w, int32_t h, Background bg) {
  Canvas c = Make(w, h, 16, bg);
  c.compression = BI_BITFIELDS;
  c.masks[0] = 0xF800;
  c.masks[1] = 0x07E0;
  c.masks[2] = 0x001F;
  return c;
}
Canvas Grey8(int32_t w, int32_t h, Background bg) {
  Canvas c = Make(w, h, 8, bg);
  c.colors = GreyRamp();
  return c;
}
Canvas Cube8(int32_t w, int32_t h, Background bg) {
  Canvas c = Make(w, h, 8, bg);
  c.colors = CubeColors();
  return c;
}
Canvas Vga4(int32_t w, int32_t h, Background bg) {
  Canvas c = Make(w, h, 4, bg);
  c.colors = VgaColors();
  return c;
}
Canvas Mono1(int32_t w, int32_t h, Background bg) {
  Canvas c = Make(w, h, 1, bg);
  c.colors = {0x000000, 0xFFFFFF};
  return c;
}

Canvas PluginMask8(int32_t w, int32_t h, Background bg) {
  Canvas c = Make(w, h, 8, bg);
  c.pal_colors = true;
  for (uint32_t i = 0; i < 128; ++i) {
    c.colors.push_back(i | i << 8);  // low word of i | i << 8 | i << 16
    c.colors.push_back(i);           // high word
  }
  return c;
}

test::DibDesc SourceDib(uint16_t bpp, int32_t w, int32_t h, bool top_down) {
  test::DibDesc d;
  d.width = w;
  d.height = top_down ? -h : h;
  d.bit_count = bpp;
  if (bpp == 1) d.colors = {0x00C02030, 0x0010E0F0};
  if (bpp == 4) d.colors = VgaColors();
  if (bpp == 8) d.colors = CubeColors();
  const uint32_t stride = test::DibStride(w, bpp);
  d.bits.assign(static_cast<size_t>(stride) * static_cast<size_t>(h), 0);
  for (int32_t row = 0; row < h; ++row) {
    // The picture is defined top row first whatever the storage order, so that a top-down and a
    // bottom-up source of the same name show the same image.
    const int32_t y = top_down ? row : h - 1 - row;
    uint8_t* p = d.bits.data() + static_cast<size_t>(row) * stride;
    for (int32_t x = 0; x < w; ++x) {
      const uint32_t r = static_cast<uint32_t>(x * 255 / std::max(1, w - 1));
      const uint32_t g = static_cast<uint32_t>(y * 255 / std::max(1, h - 1));
      const uint32_t b = static_cast<uint32_t>(((x ^ y) & 7) * 36);
      switch (bpp) {
        case 1:
          if (((x + y) % 3) == 0 || x == y) p[x / 8] = static_cast<uint8_t>(p[x / 8] | (0x80 >> (x % 8)));
          break;
        case 4: {
          const uint32_t v = static_cast<uint32_t>(x + 3 * y) % 16;
          p[x / 2] = static_cast<uint8_t>(p[x / 2] | (x % 2 ? v : v << 4));
          break;
        }
        case 8: p[x] = static_cast<uint8_t>((x * 7 + y * 31) % 256); break;
        case 16: {
          const uint32_t v = (r >> 3) << 10 | (g >> 3) << 5 | (b >> 3);
          p[2 * x] = static_cast<uint8_t>(v);
          p[2 * x + 1] = static_cast<uint8_t>(v >> 8);
          break;
        }
        case 24:
          p[3 * x] = static_cast<uint8_t>(b);
          p[3 * x + 1] = static_cast<uint8_t>(g);
          p[3 * x + 2] = static_cast<uint8_t>(r);
          break;
        case 32:
          p[4 * x] = static_cast<uint8_t>(b);
          p[4 * x + 1] = static_cast<uint8_t>(g);
          p[4 * x + 2] = static_cast<uint8_t>(r);
          p[4 * x + 3] = static_cast<uint8_t>(x * 16 + y);  // a stray alpha byte must not matter
          break;
        default: break;
      }
    }
  }
  return d;
}

test::DibDesc Rle8Dib() {
  test::DibDesc d;
  d.width = 8;
  d.height = 6;
  d.bit_count = 8;
  d.compression = BI_RLE8;
  d.colors = VgaColors();
  d.colors_used = 16;
  d.bits = {
      0x04, 0x01, 0x04, 0x02, 0x00, 0x00,                    // two runs, end of line
      0x00, 0x03, 0x05, 0x06, 0x07, 0x00, 0x05, 0x03, 0x00, 0x00,  // absolute 3 (+pad), run
      0x02, 0x04, 0x00, 0x02, 0x03, 0x01,                    // run, delta (3, 1)
      0x03, 0x09, 0x00, 0x00,                                // finishes the row the delta reached
      0x08, 0x0A, 0x00, 0x00,                                //
      0x01, 0x0B, 0x00, 0x03, 0x0C, 0x0D, 0x0E, 0x00, 0x00, 0x01,  // end of bitmap mid-row
  };
  return d;
}

test::DibDesc Rle4Dib() {
  test::DibDesc d;
  d.width = 8;
  d.height = 6;
  d.bit_count = 4;
  d.compression = BI_RLE4;
  d.colors = VgaColors();
  d.bits = {
      0x08, 0x12, 0x00, 0x00,                          // alternating run
      0x00, 0x05, 0x34, 0x56, 0x70, 0x00, 0x03, 0x88, 0x00, 0x00,  // absolute 5 (+pad), run
      0x04, 0x9A, 0x00, 0x02, 0x02, 0x01,              // run, delta (2, 1)
      0x02, 0xBB, 0x00, 0x00,                          //
      0x08, 0xCD, 0x00, 0x00,                          //
      0x02, 0xEF, 0x00, 0x01,                          // end of bitmap mid-row
  };
  return d;
}

std::vector<Scenario> AllScenarios() {
  std::vector<Scenario> all;
  AddPrimitiveScenarios(all);
  AddBlitScenarios(all);
  AddDepthScenarios(all);
  AddEmfScenarios(all);
  AddWmfScenarios(all);
  AddTextScenarios(all);
  AddRecordScenarios(all);
  AddFontScenarios(all);
  AddEdgeScenarios(all);
  AddRasterFontScenarios(all);
  return all;
}

}  // namespace qel::conformance
