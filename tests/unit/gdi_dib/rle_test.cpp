// RLE4/RLE8 decoding: escapes, clipping, and malformed streams. Streams sit at the very end of a
// guarded buffer, so a read one byte too far faults; outputs are guarded the same way.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "rle.h"
#include "tests/support/guarded_buffer.h"

namespace qel::gdi {
namespace {

// Runs hand-written RLE streams through DecodeRle and prints the result as text, one string for
// each row. Decode puts the stream and both outputs in guarded buffers, calls the decoder, and
// uses the coverage array to tell a drawn zero ("00") from a cell that was never drawn ("..").
// Tests compare those strings and the returned RleFail, while the fuzz test depends on the guards
// alone.
struct Decoded {
  RleFail fail;
  std::vector<std::string> rows;  // bottom row first; '.' for cells the stream never finished
};

Decoded Decode(const std::vector<uint8_t>& stream, bool rle4, int32_t width, int32_t height) {
  qel::test::GuardedBuffer in(stream.size());
  // An empty vector may return a null data pointer, which memcpy must not be given even for zero
  // bytes.
  if (!stream.empty()) std::memcpy(in.data(), stream.data(), stream.size());
  const size_t cells = static_cast<size_t>(width) * static_cast<size_t>(height);
  qel::test::GuardedBuffer pixels(cells), coverage(cells);
  // Both outputs are cleared first because the loop below reads every cell, including those a
  // short or failing stream never reaches.
  std::memset(pixels.data(), 0, cells);
  std::memset(coverage.data(), 0, cells);
  Decoded d;
  d.fail = DecodeRle(in.data(), stream.size(), rle4, width, height, pixels.data(), coverage.data());
  for (int32_t y = 0; y < height; ++y) {
    std::string row;
    for (int32_t x = 0; x < width; ++x) {
      const size_t at = static_cast<size_t>(y * width + x);
      // Exactly enough for a space, two hex digits and the terminating zero.
      char buf[4];
      std::snprintf(buf, sizeof buf, "%s%02x", x ? " " : "", pixels.data()[at]);
      row += coverage.data()[at] ? std::string(buf) : std::string(x ? " .." : "..");
    }
    d.rows.push_back(row);
  }
  return d;
}

TEST(Rle8, RunsAbsoluteRunsAndEscapes) {
  // The absolute run of three bytes is followed by one pad byte to reach an even length. Without
  // skipping it, the end-of-line pair after it would be read one byte off.
  const Decoded d = Decode({3, 0x11, 0, 3, 0x21, 0x22, 0x23, 0, 0, 0, 2, 0x31, 0, 1}, false, 6, 3);
  EXPECT_EQ(d.fail, RleFail::kNone);
  EXPECT_EQ(d.rows[0], "11 11 11 21 22 23");
  EXPECT_EQ(d.rows[1], "31 31 .. .. .. ..");
  EXPECT_EQ(d.rows[2], ".. .. .. .. .. ..");
}

TEST(Rle8, DeltaSkipsPixelsAndRows) {
  const Decoded d = Decode({2, 0x11, 0, 2, 2, 1, 2, 0x22, 0, 1}, false, 6, 3);
  EXPECT_EQ(d.rows[0], "11 11 .. .. .. ..");
  EXPECT_EQ(d.rows[1], ".. .. .. .. 22 22");
}

TEST(Rle8, RunsPastTheRowEndAreCutNotWrapped) {
  const Decoded run = Decode({9, 0x11, 0, 0, 2, 0x22, 0, 1}, false, 6, 2);
  EXPECT_EQ(run.rows[0], "11 11 11 11 11 11");
  EXPECT_EQ(run.rows[1], "22 22 .. .. .. ..");
  // All eight literal bytes must be consumed although six fit. Stopping at the row end would leave
  // 7, 8 to be read as a run of seven pixels.
  const Decoded abs = Decode({0, 8, 1, 2, 3, 4, 5, 6, 7, 8, 0, 0, 2, 0x22, 0, 1}, false, 6, 2);
  EXPECT_EQ(abs.rows[0], "01 02 03 04 05 06");
  EXPECT_EQ(abs.rows[1], "22 22 .. .. .. ..");
  // A full row does not move on by itself: the next run lands past the end until an end of line.
  const Decoded full = Decode({6, 0x11, 6, 0x22, 0, 0, 2, 0x33, 0, 1}, false, 6, 2);
  EXPECT_EQ(full.rows[0], "11 11 11 11 11 11");
  EXPECT_EQ(full.rows[1], "33 33 .. .. .. ..");
}

TEST(Rle8, DeltasBeyondThePictureDrawNothingFurther) {
  // The first delta moves to x = 12 in a 6-wide row, the second to row 9 of 3, and the five
  // end-of-line pairs to row 5. Later runs must then draw nothing, neither outside the buffer nor
  // wrapped into it.
  EXPECT_EQ(Decode({2, 0x11, 0, 2, 10, 1, 2, 0x22, 0, 1}, false, 6, 3).rows[1], ".. .. .. .. .. ..");
  const Decoded up = Decode({2, 0x11, 0, 2, 1, 9, 2, 0x22, 0, 1}, false, 6, 3);
  EXPECT_EQ(up.rows[0], "11 11 .. .. .. ..");
  EXPECT_EQ(up.rows[2], ".. .. .. .. .. ..");
  const Decoded eols = Decode({2, 0x11, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0x22, 0, 1}, false, 6, 3);
  EXPECT_EQ(eols.rows[0], "11 11 .. .. .. ..");
}

TEST(Rle8, TruncatedStreamsKeepOnlyFinishedRows) {
  // Row 0 was closed by an end of line and is kept. The run of three in row 1 was complete, but
  // its row was not, so it is not reported as covered.
  const Decoded no_end = Decode({2, 0x11, 0, 0, 3, 0x22}, false, 6, 2);
  EXPECT_EQ(no_end.fail, RleFail::kTruncated);
  EXPECT_EQ(no_end.rows[0], "11 11 .. .. .. ..");
  EXPECT_EQ(no_end.rows[1], ".. .. .. .. .. ..");
  EXPECT_EQ(Decode({2, 0x11, 0}, false, 6, 2).rows[0], ".. .. .. .. .. ..");
  EXPECT_EQ(Decode({0, 3, 0x21, 0x22}, false, 6, 2).fail, RleFail::kTruncated);
  EXPECT_EQ(Decode({0, 3, 0x21, 0x22, 0x23}, false, 6, 2).fail, RleFail::kTruncated);  // pad missing
  EXPECT_EQ(Decode({0, 2}, false, 6, 2).fail, RleFail::kTruncated);                     // delta cut
  EXPECT_EQ(Decode({}, false, 6, 2).fail, RleFail::kTruncated);
}

TEST(Rle8, EndMarkerStopsTheStream) {
  const Decoded d = Decode({2, 0x11, 0, 1, 2, 0x22}, false, 6, 2);
  EXPECT_EQ(d.fail, RleFail::kNone);
  // The end marker closes row 0 without an end of line, and the run after it is ignored.
  EXPECT_EQ(d.rows[0], "11 11 .. .. .. ..");
}

TEST(Rle4, NibblesAlternateHighFirstAndAbsoluteRunsPadToWords) {
  // The run 3, 0x12 gives 1 2 1. Five literal nibbles take three bytes plus one pad byte; only 3 4
  // 5 still fit in the row, and 6 and 7 are cut.
  const Decoded d = Decode({3, 0x12, 0, 5, 0x34, 0x56, 0x70, 0, 0, 0, 4, 0xAB, 0, 1}, true, 6, 2);
  EXPECT_EQ(d.fail, RleFail::kNone);
  EXPECT_EQ(d.rows[0], "01 02 01 03 04 05");
  EXPECT_EQ(d.rows[1], "0a 0b 0a 0b .. ..");
  // Three nibbles take two bytes, already an even length, so no pad byte follows. The run of 7 is
  // cut to 6.
  const Decoded odd = Decode({0, 3, 0x12, 0x30, 0, 0, 7, 0xCD, 0, 1}, true, 6, 2);
  EXPECT_EQ(odd.rows[0], "01 02 03 .. .. ..");
  EXPECT_EQ(odd.rows[1], "0c 0d 0c 0d 0c 0d");
}

// Nothing is compared here: an access outside a buffer faults on its guard. The seed is fixed, so
// a failing run can be repeated.
TEST(RleFuzz, RandomStreamsStayInsideTheirBuffers) {
  uint32_t seed = 7;
  auto next = [&] { return seed = seed * 1103515245u + 12345u, (seed >> 16) & 0xFF; };
  for (int t = 0; t < 300; ++t) {
    std::vector<uint8_t> s(static_cast<size_t>(next() % 64));
    // About a quarter of the bytes are forced to 0, so that escapes, which start with a zero byte,
    // come up often.
    for (uint8_t& b : s) b = static_cast<uint8_t>(next() % 4 == 0 ? 0 : next());
    Decode(s, t & 1, 1 + static_cast<int32_t>(next() % 9), 1 + static_cast<int32_t>(next() % 5));
  }
}

}  // namespace
}  // namespace qel::gdi
