// StretchBlt pixel selection for every stretch mode, mirroring and source clipping, in tables taken
// from Wine (8-bpp grey surfaces where each source pixel's index is its own x or y).
#include <gtest/gtest.h>

#include <string>

#include "blit.h"
#include "dib_fixture.h"

namespace qel::gdi {
namespace {

using test::DibFormat;
using test::TestDib;

constexpr uint32_t kSrcCopy = 0x00CC0020;

// One row: source pixel x holds value x (or `values`), stretched into a 64-wide row of 0xFF.
std::string Stretch1D(int32_t sx, int32_t sw, int32_t dx, int32_t dw, StretchMode mode,
                      const std::vector<uint32_t>& values = {}) {
  TestDib src(64, 1, DibFormat{8});
  for (int x = 0; x < 64; ++x) src.Set(x, 0, values.empty() ? static_cast<uint32_t>(x) : values[static_cast<size_t>(x) % values.size()]);
  TestDib dst(64, 1, DibFormat{8});
  dst.Fill(0xFF);
  BlitTarget t{&dst.surface(), SurfaceKind::kDib, nullptr};
  BlitSource s{&src.surface(), SurfaceKind::kDib, nullptr, 0};
  StretchBlit(t, BlitRect{dx, 0, dw, 1}, s, BlitRect{sx, 0, sw, 1}, nullptr, kSrcCopy, mode, BlitColors{});
  std::string out;
  for (int x = 0; x < 64; ++x) {
    if (dst.At(x, 0) == 0xFF) continue;
    out += (out.empty() ? "" : " ") + std::to_string(x) + "=" + std::to_string(dst.At(x, 0));
  }
  return out;
}

// The same down one column.
std::string Stretch1DVertical(int32_t sy, int32_t sh, int32_t dy, int32_t dh, StretchMode mode,
                              const std::vector<uint32_t>& values = {}) {
  TestDib src(1, 64, DibFormat{8}, /*top_down=*/false);
  for (int y = 0; y < 64; ++y) src.Set(0, y, values.empty() ? static_cast<uint32_t>(y) : values[static_cast<size_t>(y) % values.size()]);
  TestDib dst(1, 64, DibFormat{8});
  dst.Fill(0xFF);
  BlitTarget t{&dst.surface(), SurfaceKind::kDib, nullptr};
  BlitSource s{&src.surface(), SurfaceKind::kDib, nullptr, 0};
  StretchBlit(t, BlitRect{0, dy, 1, dh}, s, BlitRect{0, sy, 1, sh}, nullptr, kSrcCopy, mode, BlitColors{});
  std::string out;
  for (int y = 0; y < 64; ++y) {
    if (dst.At(0, y) == 0xFF) continue;
    out += (out.empty() ? "" : " ") + std::to_string(y) + "=" + std::to_string(dst.At(0, y));
  }
  return out;
}

struct StretchCase {
  int32_t sx, sw, dx, dw;
  const char* expected;
};

TEST(StretchSelect, ColorOnColorColumnsFollowTheCentredMapping) {
  const StretchCase cases[] = {
      {0, 2, 0, 3, "0=0 1=0 2=1"},             // growing rounds down exactly on a boundary
      {0, 3, 0, 4, "0=0 1=1 2=1 3=2"},
      {0, 2, 0, 5, "0=0 1=0 2=0 3=1 4=1"},
      {0, 5, 0, 3, "0=1 1=2 2=4"},             // shrinking keeps the last column of each group
      {0, 7, 0, 2, "0=3 1=6"},
      {0, 13, 0, 3, "0=3 1=8 2=12"},
      {0, 8, 0, 7, "0=0 1=1 2=2 3=4 4=5 5=6 6=7"},
      {0, 5, 0, 1, "0=3"},                     // one unmirrored pixel leaves the last column out
      {3, 5, 5, 7, "5=3 6=4 7=4 8=5 9=6 10=6 11=7"},
      {0, 2, 2, -3, "0=1 1=0 2=0"},            // mirrored destination covers [x + w + 1, x]
      {2, -2, 0, 3, "0=2 1=2 2=1"},            // mirrored source likewise
      {4, -5, 0, 1, "0=0"},                    // ... and a mirrored single pixel keeps them all
      {0, 5, 0, -1, "0=4"},
  };
  for (const StretchCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.sx << "," << c.sw << " -> " << c.dx << "," << c.dw);
    EXPECT_EQ(Stretch1D(c.sx, c.sw, c.dx, c.dw, StretchMode::kColorOnColor), c.expected);
  }
}

TEST(StretchSelect, ColorOnColorRowsKeepTheFirstOfEachGroup) {
  const StretchCase cases[] = {
      {0, 7, 0, 2, "0=0 1=4"},
      {0, 5, 0, 3, "0=0 1=2 2=3"},
      {0, 13, 0, 4, "0=0 1=3 2=7 3=10"},
      {0, 8, 0, 7, "0=0 1=1 2=2 3=3 4=5 5=6 6=7"},
  };
  for (const StretchCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.sw << " -> " << c.dw);
    EXPECT_EQ(Stretch1DVertical(c.sx, c.sw, c.dx, c.dw, StretchMode::kColorOnColor), c.expected);
  }
}

TEST(StretchSelect, AndOrCombineEachGroupInDestinationValues) {
  std::vector<uint32_t> bits(8), holes(8);
  for (int i = 0; i < 8; ++i) {
    bits[static_cast<size_t>(i)] = 1u << i;
    holes[static_cast<size_t>(i)] = 0xFFu ^ (1u << i);
  }
  EXPECT_EQ(Stretch1D(0, 5, 0, 4, StretchMode::kWhiteOnBlack, bits), "0=1 1=6 2=8 3=16");
  EXPECT_EQ(Stretch1D(0, 5, 0, 2, StretchMode::kWhiteOnBlack, bits), "0=7 1=24");
  EXPECT_EQ(Stretch1D(0, 5, 0, 1, StretchMode::kWhiteOnBlack, bits), "0=15");   // last left out
  EXPECT_EQ(Stretch1D(4, -5, 0, 1, StretchMode::kWhiteOnBlack, bits), "0=31");  // mirrored: all
  EXPECT_EQ(Stretch1D(0, 5, 0, 2, StretchMode::kBlackOnWhite, holes), "0=248 1=231");
  EXPECT_EQ(Stretch1DVertical(0, 5, 0, 2, StretchMode::kWhiteOnBlack, bits), "0=7 1=24");
}

TEST(StretchClip, SourcePixelsOutsideTheBitmapDropOutOfTheirGroups) {
  // A 16-pixel source holding 16 * x; the stretch keeps its unclipped mapping.
  std::vector<uint32_t> v(64, 0xFE);
  for (int x = 0; x < 16; ++x) v[static_cast<size_t>(x)] = static_cast<uint32_t>(x * 16);
  auto run = [&](int32_t sx, int32_t sw, int32_t dx, int32_t dw) {
    TestDib src(16, 1, DibFormat{8});
    for (int x = 0; x < 16; ++x) src.Set(x, 0, v[static_cast<size_t>(x)]);
    TestDib dst(128, 1, DibFormat{8});
    dst.Fill(0xFF);
    BlitTarget t{&dst.surface(), SurfaceKind::kDib, nullptr};
    BlitSource s{&src.surface(), SurfaceKind::kDib, nullptr, 0};
    StretchBlit(t, BlitRect{dx, 0, dw, 1}, s, BlitRect{sx, 0, sw, 1}, nullptr, kSrcCopy, StretchMode::kColorOnColor,
                BlitColors{});
    std::string out;
    for (int x = 0; x < 128; ++x) {
      if (dst.At(x, 0) != 0xFF) out += (out.empty() ? "" : " ") + std::to_string(x) + "=" + std::to_string(dst.At(x, 0));
    }
    return out;
  };
  EXPECT_EQ(run(-7, 21, 31, 10), "34=0 35=48 36=80 37=112 38=144 39=176 40=208");
  EXPECT_EQ(run(8, 23, 36, 8), "36=160 37=208 38=240");
  EXPECT_EQ(run(-4, 6, 34, 8), "39=0 40=0 41=16");
  // Mirrored with the source sticking out: the picture moves by the cut, as the platform draws it.
  EXPECT_EQ(run(-7, 15, 72, -26),
            "59=112 60=112 61=96 62=80 63=80 64=64 65=64 66=48 67=48 68=32 69=16 70=16 71=0 72=0");
}

TEST(StretchHalftone, BlendsNeighboursAtFloatPositions) {
  // 32-bpp source alternating blue 0 / 255; positions j * float(sw / dw), rounded half up.
  TestDib src(8, 1, DibFormat{32});
  for (int x = 0; x < 8; ++x) src.Set(x, 0, (x & 1) ? 0xFFu : 0u);
  auto run = [&](BlitRect d, BlitRect s_rect) {
    TestDib dst(16, 1, DibFormat{32});
    dst.Fill(0xDEAD);
    BlitTarget t{&dst.surface(), SurfaceKind::kDib, nullptr};
    BlitSource s{&src.surface(), SurfaceKind::kDib, nullptr, 0};
    StretchBlit(t, d, s, s_rect, nullptr, kSrcCopy, StretchMode::kHalftone, BlitColors{});
    std::string out;
    for (int x = 0; x < 16; ++x) {
      if (dst.At(x, 0) != 0xDEAD) out += (out.empty() ? "" : " ") + std::to_string(dst.At(x, 0));
    }
    return out;
  };
  EXPECT_EQ(run({0, 0, 7, 1}, {0, 0, 2, 1}), "0 73 146 219 255 255 255");
  EXPECT_EQ(run({6, 0, -7, 1}, {0, 0, 2, 1}), "255 182 109 36 0 0 0");  // samples the mirrored source
  EXPECT_EQ(run({0, 0, 3, 1}, {0, 0, 7, 1}), "0 85 170");
  // Equal sizes are a plain copy even in HALFTONE mode (the top byte survives).
  src.Set(0, 0, 0x55000000u);
  EXPECT_EQ(run({0, 0, 2, 1}, {0, 0, 2, 1}), std::to_string(0x55000000u) + " 255");
}

TEST(StretchHalftone, RowsDownSitAtRunningFloatSums) {
  // Ten rows of 0 / 11 / 0 / 11 ... (and 22 in the second column) stretched to 88: the exact
  // positions of these rows fall on halves, which the float sum of the step puts on either side
  // (measured under Wine; j * step, as across, rounds rows 10 and 22 the other way).
  TestDib src(2, 10, DibFormat{32});
  for (int y = 0; y < 10; ++y) {
    src.Set(0, y, (y & 1) ? 11u : 0u);
    src.Set(1, y, (y & 1) ? 22u : 0u);
  }
  TestDib dst(2, 88, DibFormat{32});
  BlitTarget t{&dst.surface(), SurfaceKind::kDib, nullptr};
  BlitSource s{&src.surface(), SurfaceKind::kDib, nullptr, 0};
  StretchBlit(t, BlitRect{0, 0, 2, 88}, s, BlitRect{0, 0, 2, 10}, nullptr, kSrcCopy, StretchMode::kHalftone,
              BlitColors{});
  std::string out;
  for (int y : {10, 19, 21, 22, 23, 25}) {
    out += (out.empty() ? "" : " ") + std::to_string(y) + "=" + std::to_string(dst.At(0, y)) + "/" +
           std::to_string(dst.At(1, y));
  }
  EXPECT_EQ(out, "10=10/19 19=2/3 21=4/8 22=5/11 23=7/13 25=9/18");
}

TEST(StretchHalftone, PalettisedDestinationsBlendTheirOwnColours) {
  // Source greys go to the 8-bpp table first (5-bit cells), the blend then maps exactly.
  TestDib src(8, 1, DibFormat{32});
  const uint32_t v[8] = {0, 255, 10, 200, 100, 101, 50, 250};
  for (int x = 0; x < 8; ++x) src.Set(x, 0, v[x] * 0x010101u);
  TestDib dst(29, 1, DibFormat{8});
  BlitTarget t{&dst.surface(), SurfaceKind::kDib, nullptr};
  BlitSource s{&src.surface(), SurfaceKind::kDib, nullptr, 0};
  StretchBlit(t, BlitRect{0, 0, 29, 1}, s, BlitRect{0, 0, 8, 1}, nullptr, kSrcCopy, StretchMode::kHalftone,
              BlitColors{});
  std::string out;
  for (int x = 0; x < 29; ++x) out += (x ? " " : "") + std::to_string(dst.At(x, 0));
  EXPECT_EQ(out, "4 72 141 209 227 161 95 29 52 105 158 200 172 143 114 100 100 100 100 88 75 62 66 121 176 231 252 252 252");
}

TEST(StretchHalftone, ClippingTheSourceRescalesTheStretch) {
  // Measured: sources of 16 * x, cut by the bitmap or the destination's visible part.
  TestDib src(16, 1, DibFormat{32});
  for (int x = 0; x < 16; ++x) src.Set(x, 0, static_cast<uint32_t>(x * 16));
  auto run = [&](int32_t sx, int32_t sw, int32_t dx, int32_t dw, int32_t dst_width = 128) {
    TestDib dst(dst_width, 1, DibFormat{32});
    dst.Fill(0xDEAD);
    BlitTarget t{&dst.surface(), SurfaceKind::kDib, nullptr};
    BlitSource s{&src.surface(), SurfaceKind::kDib, nullptr, 0};
    StretchBlit(t, BlitRect{dx, 0, dw, 1}, s, BlitRect{sx, 0, sw, 1}, nullptr, kSrcCopy, StretchMode::kHalftone,
                BlitColors{});
    std::string out;
    for (int x = 0; x < dst_width; ++x) {
      if (dst.At(x, 0) != 0xDEAD) out += (out.empty() ? "" : " ") + std::to_string(x) + "=" + std::to_string(dst.At(x, 0));
    }
    return out;
  };
  EXPECT_EQ(run(-15, 18, 31, 29), "54=0 55=8 56=16 57=24 58=32 59=32");
  EXPECT_EQ(run(12, 23, 32, 7), "32=192 33=224");
  // Cut by a 32-pixel destination on both sides.
  EXPECT_EQ(run(2, 11, -10, 49, 32).substr(0, 24), "0=48 1=53 2=57 3=62 4=66");
}

}  // namespace
}  // namespace qel::gdi
