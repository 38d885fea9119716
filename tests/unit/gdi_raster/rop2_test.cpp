// ROP2 against the textbook definition of each code and against values measured under Wine, per depth.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>

#include "raster_fixture.h"
#include "rop2.h"

namespace qel::gdi {
namespace {

using testing::Canvas;

uint32_t Textbook(int rop2, uint32_t p, uint32_t d) {
  switch (rop2) {
    case R2_BLACK: return 0;
    case R2_NOTMERGEPEN: return ~(p | d);
    case R2_MASKNOTPEN: return ~p & d;
    case R2_NOTCOPYPEN: return ~p;
    case R2_MASKPENNOT: return p & ~d;
    case R2_NOT: return ~d;
    case R2_XORPEN: return p ^ d;
    case R2_NOTMASKPEN: return ~(p & d);
    case R2_MASKPEN: return p & d;
    case R2_NOTXORPEN: return ~(p ^ d);
    case R2_NOP: return d;
    case R2_MERGENOTPEN: return ~p | d;
    case R2_COPYPEN: return p;
    case R2_MERGEPENNOT: return p | ~d;
    case R2_MERGEPEN: return p | d;
    case R2_WHITE: return ~0u;
  }
  return 0;
}

TEST(Rop2, EveryCodeMatchesItsDefinitionAtEveryWidth) {
  std::mt19937 rng(7);
  for (uint32_t mask : {0x1u, 0xFu, 0xFFu, 0xFFFFu, 0xFFFFFFu, 0xFFFFFFFFu}) {
    for (int rop2 = 1; rop2 <= 16; ++rop2) {
      for (int i = 0; i < 50; ++i) {
        const uint32_t p = rng() & mask, d = rng() & mask;
        SCOPED_TRACE(::testing::Message() << "mask " << std::hex << mask << " rop2 " << std::dec << rop2);
        EXPECT_EQ(MakeRop2(rop2, p, mask).Apply(d) & mask, Textbook(rop2, p, d) & mask);
      }
    }
  }
}

TEST(Rop2, OnlyCopyLikeCodesIgnoreTheDestination) {
  for (int rop2 = 1; rop2 <= 16; ++rop2) {
    const bool store = rop2 == R2_BLACK || rop2 == R2_NOTCOPYPEN || rop2 == R2_COPYPEN || rop2 == R2_WHITE;
    EXPECT_EQ(MakeRop2(rop2, 0x5A, 0xFF).IsStore(), store) << rop2;
    EXPECT_EQ(MakeRop2(rop2, 0x5A, 0xFF).IsNop(), rop2 == R2_NOP) << rop2;
  }
}

// One row of Wine measurements: pixel x = rop2 - 1 drawn with R2_* code x + 1 over `dst`.
struct MeasuredRow {
  uint16_t bit_count;
  uint32_t pen, dst;
  uint32_t expected[16];
};

// Measured with a one-pixel LineTo per code into a DIB section (pen pixel values as the pen maps to
// them on that surface). Palettised surfaces combine indices; 16 bpp combines all 16 bits and 32 bpp
// all 32, so R2_NOT and R2_WHITE set the otherwise unused top bits.
const MeasuredRow kMeasured[] = {
    {8, 0xC0, 0x05, {0x00, 0x3A, 0x05, 0x3F, 0xC0, 0xFA, 0xC5, 0xFF, 0x00, 0x3A, 0x05, 0x3F, 0xC0, 0xFA,
                     0xC5, 0xFF}},
    {4, 0xC, 0x5, {0x0, 0x2, 0x1, 0x3, 0x8, 0xA, 0x9, 0xB, 0x4, 0x6, 0x5, 0x7, 0xC, 0xE, 0xD, 0xF}},
    {1, 0, 1, {0, 0, 1, 1, 0, 0, 1, 1, 0, 0, 1, 1, 0, 0, 1, 1}},
    {16, 0x2A9E, 0x8234, {0x0000, 0x5541, 0x8020, 0xD561, 0x288A, 0x7DCB, 0xA8AA, 0xFDEB, 0x0214, 0x5755,
                          0x8234, 0xD775, 0x2A9E, 0x7FDF, 0xAABE, 0xFFFF}},
    {24, 0x50A0F0, 0x345678, {0x000000, 0x8B0907, 0x245608, 0xAF5F0F, 0x40A080, 0xCBA987, 0x64F688,
                              0xEFFF8F, 0x100070, 0x9B0977, 0x345678, 0xBF5F7F, 0x50A0F0, 0xDBA9F7,
                              0x74F6F8, 0xFFFFFF}},
    {32, 0x50A0F0, 0x12345678, {0x00000000, 0xED8B0907, 0x12245608, 0xFFAF5F0F, 0x0040A080, 0xEDCBA987,
                                0x1264F688, 0xFFEFFF8F, 0x00100070, 0xED9B0977, 0x12345678, 0xFFBF5F7F,
                                0x0050A0F0, 0xEDDBA9F7, 0x1274F6F8, 0xFFFFFFFF}},
};

TEST(Rop2, LinesCombinePixelsAsWineDoes) {
  for (const MeasuredRow& row : kMeasured) {
    SCOPED_TRACE(::testing::Message() << row.bit_count << " bpp");
    Canvas c(16, 1, row.bit_count, row.dst);
    for (int rop2 = 1; rop2 <= 16; ++rop2) {
      const POINT pts[2] = {{rop2 - 1, 0}, {rop2, 0}};
      ASSERT_EQ(CosmeticPolyline(c.surface(), c.all(), pts, 2, testing::Pen(row.pen, PS_SOLID, rop2), nullptr),
                RasterFail::kNone);
    }
    for (int x = 0; x < 16; ++x) EXPECT_EQ(c.At(x, 0), row.expected[x]) << "R2 code " << x + 1;
  }
}

TEST(Rop2, SpansCombineLikeSinglePixelsAtEveryDepth) {
  // A span crosses whole bytes of packed depths; every pixel must come out as the per-pixel rule says.
  std::mt19937 rng(3);
  for (uint16_t bits : {1, 4, 8, 16, 24, 32}) {
    const uint32_t mask = bits == 32 ? 0xFFFFFFFFu : (1u << bits) - 1;
    for (int rop2 = 1; rop2 <= 16; ++rop2) {
      SCOPED_TRACE(::testing::Message() << bits << " bpp, rop2 " << rop2);
      Canvas c(37, 1, bits);
      for (int x = 0; x < 37; ++x) c.Set(x, 0, rng() & mask);
      uint32_t before[37];
      for (int x = 0; x < 37; ++x) before[x] = c.At(x, 0);
      const uint32_t pen = rng() & mask;
      const RECT r{3, 0, 35, 1};
      ASSERT_EQ(FillRects(c.surface(), c.all(), &r, 1, testing::Solid(pen), rop2), RasterFail::kNone);
      for (int x = 0; x < 37; ++x) {
        const uint32_t want = (x >= 3 && x < 35) ? (Textbook(rop2, pen, before[x]) & mask) : before[x];
        EXPECT_EQ(c.At(x, 0), want) << "x " << x;
      }
    }
  }
}

}  // namespace
}  // namespace qel::gdi
