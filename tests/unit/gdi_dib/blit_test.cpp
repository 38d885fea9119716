// BitBlt/PatBlt behaviour between formats: colour conversion rules, bitwise ROPs, brushes, clipping
// and overlapping copies, each as measured under Wine. DIB memory is guarded.
#include <gtest/gtest.h>

#include "blit.h"
#include "dib_fixture.h"
#include "rop3.h"

namespace qel::gdi {
namespace {

using test::DibFormat;
using test::Quad;
using test::TestDib;

// Checks the blit functions on small DIBs whose expected pixels are worked out by hand, measured,
// or computed by a slow reference. Each test fills TestDibs, wraps their surfaces in a BlitTarget
// and, where needed, a BlitSource, calls StretchBlit, PatBlit or ConvertPixels, and reads the
// result back with At or Row. A fresh TestDib is all zero, so tests set just the pixels that
// matter. The surface kind passed with a 1-bpp surface decides which colour rule applies, so the
// same bits can give different results.
constexpr uint32_t kSrcCopy = 0x00CC0020;

// Copies the whole source to the target's origin at 1:1, with no brush and no clip, so a test sees
// nothing but the colour conversion.
BlitFail Copy(TestDib& dst, SurfaceKind dk, const TestDib& src, SurfaceKind sk, const BlitColors& colors,
              uint32_t rop = kSrcCopy) {
  BlitTarget t{&dst.surface(), dk, nullptr};
  BlitSource s{&src.surface(), sk, nullptr, 0};
  return StretchBlit(t, BlitRect{0, 0, src.surface().width, src.surface().height}, s,
                     BlitRect{0, 0, src.surface().width, src.surface().height}, nullptr, rop,
                     StretchMode::kColorOnColor, colors);
}

// A mono device source ignores its own black and white table: bit 0 takes the first colour given
// and bit 1 the second. RGB(1, 2, 3) reads back as 0x010203 because red is the high byte of a
// 24-bit pixel.
TEST(BlitConvert, MonoDeviceSourceTakesDestinationTextAndBackground) {
  TestDib src(2, 1, DibFormat{1}, true, {Quad(0, 0, 0), Quad(255, 255, 255)});
  src.Set(1, 0, 1);
  TestDib dst(2, 1, DibFormat{24});
  ASSERT_EQ(Copy(dst, SurfaceKind::kDib, src, SurfaceKind::kMonoDevice, BlitColors{RGB(1, 2, 3), RGB(4, 5, 6), 0}),
            BlitFail::kNone);
  EXPECT_EQ(dst.At(0, 0), 0x010203u);
  EXPECT_EQ(dst.At(1, 0), 0x040506u);
}

// The colours passed are those of the mono device case, but as a plain DIB the source uses its
// table and they must have no effect.
TEST(BlitConvert, OneBppDibSourceUsesItsColourTable) {
  TestDib src(2, 1, DibFormat{1}, true, {Quad(255, 0, 0), Quad(0, 0, 255)});
  src.Set(1, 0, 1);
  TestDib dst(2, 1, DibFormat{24});
  Copy(dst, SurfaceKind::kDib, src, SurfaceKind::kDib, BlitColors{RGB(1, 2, 3), RGB(4, 5, 6), 0});
  EXPECT_EQ(dst.At(0, 0), 0xFF0000u);
  EXPECT_EQ(dst.At(1, 0), 0x0000FFu);
}

TEST(BlitConvert, ColourIntoMonoDeviceMatchesTheSourceBackground) {
  TestDib src(4, 1, DibFormat{24});
  src.Set(0, 0, 0x0C0B0A);  // RGB(12, 11, 10)
  // The first pixel with red and blue swapped. It must not match, which catches a comparison made
  // in the wrong byte order.
  src.Set(1, 0, 0x0A0B0C);
  src.Set(2, 0, 0xFFFFFF);
  src.Set(3, 0, 0x808080);
  TestDib device(4, 1, DibFormat{1}, true, {Quad(0, 0, 0), Quad(255, 255, 255)});
  Copy(device, SurfaceKind::kMonoDevice, src, SurfaceKind::kDib, BlitColors{0, 0, RGB(12, 11, 10)});
  EXPECT_EQ(device.Row(0), "1 0 0 0");
  // A 1-bpp DIB takes the nearest of its two colours instead.
  TestDib dib(4, 1, DibFormat{1}, true, {Quad(0, 0, 0), Quad(255, 255, 255)});
  Copy(dib, SurfaceKind::kDib, src, SurfaceKind::kDib, BlitColors{0, 0, RGB(12, 11, 10)});
  // Grey 0x80 is 127 from white and 128 from black, so it goes to entry 1.
  EXPECT_EQ(dib.Row(0), "0 0 1 1");
}

// Neither table entry equals the background, so an equality test would mark nothing. For RGB(240,
// 0, 0) the squared distances are 91325 to entry 0 and 780 to entry 1, so pixels with index 1
// become 1. For RGB(0, 240, 0) they are 22685 and 119820, and index 0 is marked instead.
TEST(BlitConvert, OneBppDibIntoMonoDeviceMarksTheEntryNearestTheSourceBackground) {
  TestDib src(3, 1, DibFormat{1}, true, {Quad(0x34, 0xC3, 0x86), Quad(0xFA, 0x02, 0x1A)});
  src.Set(1, 0, 1);
  TestDib device(3, 1, DibFormat{1}, true, {Quad(0, 0, 0), Quad(255, 255, 255)});
  Copy(device, SurfaceKind::kMonoDevice, src, SurfaceKind::kDib, BlitColors{0, 0, RGB(0xF0, 0, 0)});
  EXPECT_EQ(device.Row(0), "0 1 0");
  Copy(device, SurfaceKind::kMonoDevice, src, SurfaceKind::kDib, BlitColors{0, 0, RGB(0, 0xF0, 0)});
  EXPECT_EQ(device.Row(0), "1 0 1");
}

TEST(BlitConvert, DirectColourReachesAnEightBppTableThroughFiveBitCells) {
  // Exact search picks entry 0; the blit looks up the centre of the colour's 5-bit cell (108,140,180).
  std::vector<RGBQUAD> table = {Quad(102, 121, 149), Quad(130, 128, 205)};
  TestDib dst(1, 1, DibFormat{8}, true, table);
  TestDib src(1, 1, DibFormat{24});
  src.Set(0, 0, 0x688DB2);  // RGB(104, 141, 178)
  EXPECT_EQ(ColorToPixel(dst.surface(), RGB(104, 141, 178)), 0u);
  // Each channel is cut to 5 bits and moved to the middle of its cell: 104 / 8 = 13, and 13 * 8 +
  // 4 = 108. Squared distances from the true colour are 1245 to entry 0 and 1574 to entry 1; from
  // the cell centre they are 1358 and 1253, so the choice flips.
  Copy(dst, SurfaceKind::kDib, src, SurfaceKind::kDib, BlitColors{});
  EXPECT_EQ(dst.At(0, 0), 1u);
  // Four-bit tables are searched exactly.
  TestDib four(1, 1, DibFormat{4}, true, table);
  Copy(four, SurfaceKind::kDib, src, SurfaceKind::kDib, BlitColors{});
  EXPECT_EQ(four.At(0, 0), 0u);
}

// Source index 30 means grey 225, which is index 0xe1 in the destination's plain grey ramp.
// Copying the indices unchanged would give 0 1e 3c and so on.
TEST(BlitConvert, PaletteToPaletteGoesThroughColours) {
  std::vector<RGBQUAD> inverse(256);
  for (int i = 0; i < 256; ++i) inverse[i] = Quad(255 - i, 255 - i, 255 - i);
  TestDib src(8, 1, DibFormat{8}, true, inverse);
  for (int i = 0; i < 8; ++i) src.Set(i, 0, static_cast<uint32_t>(i * 30));
  TestDib dst(8, 1, DibFormat{8});
  Copy(dst, SurfaceKind::kDib, src, SurfaceKind::kDib, BlitColors{});
  EXPECT_EQ(dst.Row(0), "ff e1 c3 a5 87 69 4b 2d");
}

TEST(BlitConvert, SameFormatCopiesTheWholeWord) {
  TestDib src(1, 1, DibFormat{32});
  src.Set(0, 0, 0x12345678);
  TestDib dst(1, 1, DibFormat{32});
  // The top byte 0x12 carries no colour in this format, yet a copy between equal formats has to
  // keep it. The 24-bit copy below has no room for it.
  Copy(dst, SurfaceKind::kDib, src, SurfaceKind::kDib, BlitColors{});
  EXPECT_EQ(dst.At(0, 0), 0x12345678u);
  TestDib to24(1, 1, DibFormat{24});
  Copy(to24, SurfaceKind::kDib, src, SurfaceKind::kDib, BlitColors{});
  EXPECT_EQ(to24.At(0, 0), 0x345678u);
}

TEST(BlitRop, OperationsAreBitwiseOnTheFullPixel) {
  TestDib d32(2, 1, DibFormat{32});
  d32.Set(0, 0, 0x12345678);
  BlitTarget t{&d32.surface(), SurfaceKind::kDib, nullptr};
  PatBlit(t, BlitRect{0, 0, 2, 1}, nullptr, 0x00550009);  // DSTINVERT
  EXPECT_EQ(d32.Row(0), "edcba987 ffffffff");
  TestDib d16(1, 1, DibFormat{16});
  BlitTarget t16{&d16.surface(), SurfaceKind::kDib, nullptr};
  PatBlit(t16, BlitRect{0, 0, 1, 1}, nullptr, 0x00FF0062);  // WHITENESS sets the unused top bit too
  EXPECT_EQ(d16.At(0, 0), 0xFFFFu);
  std::vector<RGBQUAD> inverse(256);
  // White is index 0 in this table, so a WHITENESS that looked up the colour would leave 0 instead
  // of 0xFF.
  for (int i = 0; i < 256; ++i) inverse[i] = Quad(255 - i, 255 - i, 255 - i);
  TestDib d8(1, 1, DibFormat{8}, true, inverse);
  BlitTarget t8{&d8.surface(), SurfaceKind::kDib, nullptr};
  PatBlit(t8, BlitRect{0, 0, 1, 1}, nullptr, 0x00FF0062);  // all ones, though index 255 is black
  EXPECT_EQ(d8.At(0, 0), 0xFFu);
}

// Runs all 256 ternary codes with pattern, source and destination that vary from pixel to pixel,
// and compares each pixel with Rop3Slow.
TEST(BlitRop, EveryCodeOverABlitMatchesThePerPixelReference) {
  const uint32_t pattern[4] = {0x12, 0xE7, 0x5A, 0x81};
  BrushFill brush{BrushFill::Kind::kPattern, 0, pattern, nullptr, 2, 2, 0, 0};
  for (int index = 0; index < 256; ++index) {
    SCOPED_TRACE(index);
    TestDib src(5, 3, DibFormat{8});
    TestDib dst(5, 3, DibFormat{8});
    for (int y = 0; y < 3; ++y) {
      for (int x = 0; x < 5; ++x) {
        src.Set(x, y, static_cast<uint32_t>((x * 53 + y * 29) & 0xFF));
        dst.Set(x, y, static_cast<uint32_t>((x * 97 + y * 13 + 7) & 0xFF));
      }
    }
    // The blit overwrites dst in place, so the reference needs this copy of the old destination.
    TestDib before(5, 3, DibFormat{8});
    for (int y = 0; y < 3; ++y) for (int x = 0; x < 5; ++x) before.Set(x, y, dst.At(x, y));
    BlitTarget t{&dst.surface(), SurfaceKind::kDib, nullptr};
    BlitSource s{&src.surface(), SurfaceKind::kDib, nullptr, 0};
    // The code sits in bits 16 to 23 of the operation. The low word stays zero, so the result has
    // to follow from the code alone.
    StretchBlit(t, BlitRect{0, 0, 5, 3}, s, BlitRect{0, 0, 5, 3}, &brush, static_cast<uint32_t>(index) << 16,
                StretchMode::kColorOnColor, BlitColors{});
    for (int y = 0; y < 3; ++y) {
      for (int x = 0; x < 5; ++x) {
        // The 2 x 2 pattern repeats from the origin: pixel (3, 2) reads pattern[1], 0xE7. No phase
        // shift is applied, and a shift by an even number of pixels would not show in a pattern
        // this small.
        const uint32_t p = pattern[(y & 1) * 2 + (x & 1)];
        ASSERT_EQ(dst.At(x, y), Rop3Slow(static_cast<uint8_t>(index), p, src.At(x, y), before.At(x, y)) & 0xFFu)
            << x << "," << y;
      }
    }
  }
}

TEST(BlitBrush, PatternFollowsTheBrushOriginAndSkipsHatchGaps) {
  const uint32_t pattern[4] = {1, 2, 3, 4};
  const uint8_t opaque[4] = {1, 1, 0, 1};
  // The origin (1, 0) moves the pattern one pixel right, so x = 0 reads column 1 and row 0 starts
  // with 2. In row 1 the entry 3 is marked not opaque, so those pixels keep the fill value 9.
  BrushFill brush{BrushFill::Kind::kPattern, 0, pattern, opaque, 2, 2, 1, 0};
  TestDib dst(4, 2, DibFormat{8});
  dst.Fill(9);
  BlitTarget t{&dst.surface(), SurfaceKind::kDib, nullptr};
  PatBlit(t, BlitRect{0, 0, 4, 2}, &brush, 0x00F00021);
  EXPECT_EQ(dst.Row(0), "2 1 2 1");
  EXPECT_EQ(dst.Row(1), "4 9 4 9");
}

// Codes combining pattern and source read the brush shifted (Rop3Phase). Measured under Wine with
// an 8x8 pattern whose pixel (i, j) is 8j + i + 1, a white source and MERGECOPY: the pattern pixel
// at the first pixel drawn, as (i - x, j - y) modulo 8.
TEST(BlitBrush, PatternAndSourceCodesReadTheShiftedPhase) {
  struct Case {
    const char* what;
    BlitRect dst, src;
    RECT clip;  // right 0: no clip
    int32_t org_x, org_y;
    int32_t first_x, first_y, di, dj;
  };
  // The first pixel drawn follows from the rectangles. A source starting at (-2, -3) has nothing
  // for the first 2 columns and 3 rows, so drawing from (3, 2) starts at (5, 5). Stretched to
  // twice the size, the gap is 4 by 6 and drawing starts at (7, 8).
  const Case kCases[] = {
      {"bitblt at 3,2", {3, 2, 12, 12}, {0, 0, 12, 12}, {}, 0, 0, 3, 2, 2, 4},
      {"bitblt from source x 1", {3, 2, 12, 12}, {1, 0, 12, 12}, {}, 0, 0, 3, 2, 4, 4},
      {"bitblt off the surface's left", {-3, 2, 10, 10}, {3, 0, 10, 10}, {}, 0, 0, 0, 2, 4, 4},
      {"bitblt off the surface's top", {3, -2, 10, 10}, {0, 2, 10, 10}, {}, 0, 0, 3, 0, 2, 0},
      {"bitblt source sticking out", {3, 2, 10, 10}, {-2, -3, 10, 10}, {}, 0, 0, 5, 5, 6, 6},
      {"bitblt clipped", {3, 2, 10, 10}, {0, 0, 10, 10}, {6, 5, 40, 40}, 0, 0, 6, 5, 2, 6},
      {"stretch clipped", {3, 2, 20, 20}, {0, 0, 10, 10}, {6, 5, 40, 40}, 0, 0, 6, 5, 4, 6},
      {"stretch off the surface's left", {-3, 2, 20, 20}, {0, 0, 10, 10}, {}, 0, 0, 0, 2, 0, 4},
      {"stretch source sticking out", {3, 2, 20, 20}, {-2, -3, 10, 10}, {}, 0, 0, 7, 8, 2, 0},
      {"stretch with a brush origin", {3, 2, 20, 20}, {0, 0, 10, 10}, {}, 1, 2, 3, 2, 1, 2},
  };
  uint32_t pattern[64];
  // Values run from 1 to 64, so a zero pixel in dst means it was not drawn.
  for (uint32_t i = 0; i < 64; ++i) pattern[i] = i + 1;
  TestDib src(40, 40, DibFormat{32});
  src.Fill(0xFFFFFF);
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    BrushFill brush{BrushFill::Kind::kPattern, 0, pattern, nullptr, 8, 8, c.org_x, c.org_y};
    TestDib dst(40, 40, DibFormat{32});
    dst.Fill(0);
    ClipRects clip{&c.clip, 1};
    // A case without a clip must pass null: its zeroed RECT is empty and would shut out the whole
    // drawing.
    BlitTarget t{&dst.surface(), SurfaceKind::kDib, c.clip.right != 0 ? &clip : nullptr};
    BlitSource s{&src.surface(), SurfaceKind::kDib, nullptr, 0};
    StretchBlit(t, c.dst, s, c.src, &brush, 0x00C000CA, StretchMode::kBlackOnWhite, BlitColors{});
    int32_t fx = -1, fy = -1;
    // The break leaves just the inner loop; the fx < 0 test ends the outer one. The scan finds the
    // topmost drawn row, then its leftmost pixel.
    for (int32_t y = 0; y < 40 && fx < 0; ++y) {
      for (int32_t x = 0; x < 40; ++x) {
        if (dst.At(x, y) != 0) {
          fx = x;
          fy = y;
          break;
        }
      }
    }
    // Has to be an ASSERT: if nothing was drawn, fx and fy are still -1 and the read below would
    // fall outside the surface.
    ASSERT_EQ(fx, c.first_x);
    ASSERT_EQ(fy, c.first_y);
    // Taking off the 1 leaves 8j + i, so v % 8 is the pattern column and v / 8 the row. The first
    // case expects pixel value 54 at (3, 2): v is 53, the pattern pixel is (5, 6), and the shift
    // is (2, 4).
    const uint32_t v = dst.At(fx, fy) - 1;
    // The % operator keeps the sign of a negative difference, so 8 is added before the second %.
    // In "stretch clipped", column 2 at x = 6 gives -4, which becomes 4.
    EXPECT_EQ(((static_cast<int32_t>(v % 8) - fx) % 8 + 8) % 8, c.di);
    EXPECT_EQ(((static_cast<int32_t>(v / 8) - fy) % 8 + 8) % 8, c.dj);
  }
}

TEST(BlitBrush, NullBrushLeavesPatternOperationsUndrawn) {
  TestDib dst(2, 1, DibFormat{8});
  dst.Fill(5);
  // A value-initialised BrushFill acts as the null brush. PATCOPY needs a pattern and leaves the
  // 5s alone, while DSTINVERT still turns 05 into fa.
  BrushFill null_brush{};
  BlitTarget t{&dst.surface(), SurfaceKind::kDib, nullptr};
  PatBlit(t, BlitRect{0, 0, 2, 1}, &null_brush, 0x00F00021);
  EXPECT_EQ(dst.Row(0), "5 5");
  PatBlit(t, BlitRect{0, 0, 2, 1}, &null_brush, 0x00550009);  // DSTINVERT needs no brush
  EXPECT_EQ(dst.Row(0), "fa fa");
}

TEST(BlitClip, OnlyTheClipRectanglesAreWritten) {
  TestDib dst(6, 3, DibFormat{8});
  // Right and bottom edges are exclusive, so {1, 0, 3, 1} covers columns 1 and 2 of row 0. The
  // last rectangle runs past the 6-pixel surface and must be cut to columns 4 and 5.
  const RECT rects[] = {{1, 0, 3, 1}, {0, 2, 2, 3}, {4, 2, 9, 3}};
  ClipRects clip{rects, 3};
  BlitTarget t{&dst.surface(), SurfaceKind::kDib, &clip};
  PatBlit(t, BlitRect{-5, -5, 20, 20}, nullptr, 0x00FF0062);
  EXPECT_EQ(dst.Row(0), "0 ff ff 0 0 0");
  EXPECT_EQ(dst.Row(1), "0 0 0 0 0 0");
  EXPECT_EQ(dst.Row(2), "ff ff 0 0 ff ff");
  // A clip list with no rectangles blocks all drawing, unlike a null clip pointer, which sets no
  // limit. BLACKNESS would otherwise clear the ff pixels of row 0.
  ClipRects none{rects, 0};
  BlitTarget empty{&dst.surface(), SurfaceKind::kDib, &none};
  PatBlit(empty, BlitRect{0, 0, 6, 3}, nullptr, 0x00000042);
  EXPECT_EQ(dst.Row(0), "0 ff ff 0 0 0");
}

TEST(BlitOverlap, CopyingOntoItselfReadsThePictureAsItWas) {
  TestDib dib(4, 4, DibFormat{8}, /*top_down=*/false);
  // In hex each value reads as row then column, so 21 came from row 2, column 1.
  for (int y = 0; y < 4; ++y) for (int x = 0; x < 4; ++x) dib.Set(x, y, static_cast<uint32_t>(y * 16 + x));
  BlitTarget t{&dib.surface(), SurfaceKind::kDib, nullptr};
  BlitSource s{&dib.surface(), SurfaceKind::kDib, nullptr, 0};
  // Moves the picture down and right by one. Copying rows from the top in place would read rows
  // already overwritten and smear row 0 downwards.
  StretchBlit(t, BlitRect{1, 1, 3, 3}, s, BlitRect{0, 0, 3, 3}, nullptr, kSrcCopy, StretchMode::kColorOnColor,
              BlitColors{});
  EXPECT_EQ(dib.Row(1), "10 0 1 2");
  EXPECT_EQ(dib.Row(3), "30 20 21 22");
  // The opposite direction, so a fixed copy order cannot pass both. Column 3 lies outside the
  // target and keeps what the first copy left there, hence the 12 that ends row 2.
  StretchBlit(t, BlitRect{0, 0, 3, 3}, s, BlitRect{1, 1, 3, 3}, nullptr, kSrcCopy, StretchMode::kColorOnColor,
              BlitColors{});
  EXPECT_EQ(dib.Row(0), "0 1 2 3");
  EXPECT_EQ(dib.Row(2), "20 21 22 12");
}

TEST(BlitArgs, RefusalsAreReasonCodes) {
  TestDib dst(2, 2, DibFormat{8});
  BlitTarget t{&dst.surface(), SurfaceKind::kDib, nullptr};
  BlitSource none{};
  EXPECT_EQ(StretchBlit(t, BlitRect{0, 0, 2, 2}, none, BlitRect{0, 0, 2, 2}, nullptr, kSrcCopy,
                        StretchMode::kColorOnColor, BlitColors{}),
            BlitFail::kNeedsSource);
  // PatBlit has no source to offer, so SRCCOPY is refused with the same reason as a StretchBlit
  // given an empty source.
  EXPECT_EQ(PatBlit(t, BlitRect{0, 0, 2, 2}, nullptr, kSrcCopy), BlitFail::kNeedsSource);
  BlitTarget bad{};
  EXPECT_EQ(PatBlit(bad, BlitRect{0, 0, 2, 2}, nullptr, 0x00000042), BlitFail::kBadArgument);
  // Absurd extents draw nothing rather than overflow.
  EXPECT_EQ(PatBlit(t, BlitRect{0, 0, INT32_MIN, 2}, nullptr, 0x00000042), BlitFail::kNone);
}

TEST(BlitConvert, ConvertPixelsClipsToBothSurfaces) {
  TestDib src(3, 2, DibFormat{24});
  src.Fill(0x00FF00);
  TestDib dst(2, 2, DibFormat{16});
  // Asks for 5 x 5 pixels from a 3 x 2 source at (1, 1) of a 2 x 2 target, which leaves one pixel.
  // Full green in 5-5-5 is 31 << 5, or 3e0.
  EXPECT_EQ(ConvertPixels(dst.surface(), SurfaceKind::kDib, 1, 1, src.surface(), SurfaceKind::kDib, 0, 0, 5, 5,
                          BlitColors{}),
            BlitFail::kNone);
  EXPECT_EQ(dst.Row(0), "0 0");
  EXPECT_EQ(dst.Row(1), "0 3e0");
}

}  // namespace
}  // namespace qel::gdi
