// All 256 ternary ROPs: the shortcuts against a bit-by-bit truth table, and the operand tests.
#include <gtest/gtest.h>

#include <cstdint>

#include "rop3.h"

namespace qel::gdi {
namespace {

// The reference: every result bit is the index bit (4P + 2S + D) for that bit's inputs.
uint32_t TruthTable(uint8_t index, uint32_t p, uint32_t s, uint32_t d) {
  // Checks Rop3 and Rop3Slow for all 256 codes against TruthTable, which works out each result bit
  // separately, and then checks what is derived from a code: which operands it reads and which
  // pattern phase it uses. Inputs come from small generators with fixed seeds, so a failure
  // repeats. The two-phase variant is tied back to Rop3 by giving it the same pattern twice.
  uint32_t out = 0;
  for (int bit = 0; bit < 32; ++bit) {
    // The three input bits form a number from 0 to 7 that selects one bit of the code. For 0xCC
    // with only the source bit set the number is 2, and bit 2 of 0xCC is 1, so the source passes
    // through.
    const uint32_t term = (((p >> bit) & 1u) << 2) | (((s >> bit) & 1u) << 1) | ((d >> bit) & 1u);
    out |= ((index >> term) & 1u) << bit;
  }
  return out;
}

TEST(Rop3, EveryCodeMatchesItsTruthTable) {
  uint32_t seed = 1;
  auto next = [&] { return seed = seed * 1664525u + 1013904223u; };
  for (int index = 0; index < 256; ++index) {
    SCOPED_TRACE(index);
    // Each triple tests 32 bit positions at once, so 64 of them give 2048 samples for a code,
    // ample to meet all eight input combinations.
    for (int i = 0; i < 64; ++i) {
      const uint32_t p = next(), s = next(), d = next();
      ASSERT_EQ(Rop3(static_cast<uint8_t>(index), p, s, d), TruthTable(static_cast<uint8_t>(index), p, s, d));
      ASSERT_EQ(Rop3Slow(static_cast<uint8_t>(index), p, s, d), TruthTable(static_cast<uint8_t>(index), p, s, d));
    }
  }
}

TEST(Rop3, NamedCodesHaveTheirMeaning) {
  // In each byte these values run through all eight combinations of P, S and D, in the order of
  // the code's bits. The result therefore repeats the code itself: 0xEE gives 0xEEEEEEEE, which is
  // s | d.
  const uint32_t p = 0xF0F0F0F0, s = 0xCCCCCCCC, d = 0xAAAAAAAA;
  EXPECT_EQ(Rop3(Rop3Index(0x00CC0020), p, s, d), s);              // SRCCOPY
  EXPECT_EQ(Rop3(Rop3Index(0x00F00021), p, s, d), p);              // PATCOPY
  EXPECT_EQ(Rop3(Rop3Index(0x00EE0086), p, s, d), s | d);          // SRCPAINT
  EXPECT_EQ(Rop3(Rop3Index(0x008800C6), p, s, d), s & d);          // SRCAND
  EXPECT_EQ(Rop3(Rop3Index(0x00660046), p, s, d), s ^ d);          // SRCINVERT
  EXPECT_EQ(Rop3(Rop3Index(0x00440328), p, s, d), s & ~d);         // SRCERASE
  EXPECT_EQ(Rop3(Rop3Index(0x00330008), p, s, d), ~s);             // NOTSRCCOPY
  EXPECT_EQ(Rop3(Rop3Index(0x00C000CA), p, s, d), p & s);          // MERGECOPY
  EXPECT_EQ(Rop3(Rop3Index(0x00550009), p, s, d), ~d);             // DSTINVERT
  EXPECT_EQ(Rop3(Rop3Index(0x005A0049), p, s, d), p ^ d);          // PATINVERT
  EXPECT_EQ(Rop3(Rop3Index(0x00FB0A09), p, s, d), p | ~s | d);     // PATPAINT
  EXPECT_EQ(Rop3(Rop3Index(0x00000042), p, s, d), 0u);             // BLACKNESS
  EXPECT_EQ(Rop3(Rop3Index(0x00FF0062), p, s, d), 0xFFFFFFFFu);    // WHITENESS
}

TEST(Rop3, OperandUseFollowsTheTable) {
  for (int index = 0; index < 256; ++index) {
    bool s_matters = false, p_matters = false, d_matters = false;
    for (uint32_t t = 0; t < 8; ++t) {
      const bool r = (index >> t) & 1;
      // An operand matters if flipping its bit in the table position changes the result for at
      // least one position: 2 flips the source, 4 the pattern, 1 the destination. For 0xF0 only
      // flipping 4 makes a difference.
      s_matters |= r != (((index >> (t ^ 2u)) & 1) != 0);
      p_matters |= r != (((index >> (t ^ 4u)) & 1) != 0);
      d_matters |= r != (((index >> (t ^ 1u)) & 1) != 0);
    }
    SCOPED_TRACE(index);
    EXPECT_EQ(Rop3UsesSource(static_cast<uint8_t>(index)), s_matters);
    EXPECT_EQ(Rop3UsesPattern(static_cast<uint8_t>(index)), p_matters);
    EXPECT_EQ(Rop3UsesDestination(static_cast<uint8_t>(index)), d_matters);
  }
}

TEST(Rop3, TwoPhaseCodesReduceToTheCodeWhenBothPhasesAgree) {
  uint32_t seed = 7;
  auto next = [&] { return seed = seed * 1664525u + 1013904223u; };
  for (int index = 0; index < 256; ++index) {
    SCOPED_TRACE(index);
    for (int i = 0; i < 16; ++i) {
      const uint32_t p = next(), s = next(), d = next();
      // The pattern is passed for both phases, so whichever phase the code picks for a bit, the
      // result must equal the plain operation.
      ASSERT_EQ(Rop3TwoPhase(static_cast<uint8_t>(index), p, p, s, d), Rop3(static_cast<uint8_t>(index), p, s, d));
    }
  }
}

// Whether a code reads the source does not settle its phase: 0xC0 and 0xFB are shifted, while 0xB8
// and 0xE2 also read it and are aligned. These values have to be kept as measured.
TEST(Rop3, PatternPhasesAsMeasured) {
  EXPECT_EQ(Rop3Phase(0xF0), PatternPhase::kAligned);  // PATCOPY: no source
  EXPECT_EQ(Rop3Phase(0xC0), PatternPhase::kShifted);  // MERGECOPY
  EXPECT_EQ(Rop3Phase(0xFB), PatternPhase::kShifted);  // PATPAINT
  EXPECT_EQ(Rop3Phase(0xB8), PatternPhase::kAligned);  // PSDPxax
  EXPECT_EQ(Rop3Phase(0xE2), PatternPhase::kAligned);  // DSPDxax
  // 0x16 has bits 1, 2 and 4 set, so a result bit is 1 when exactly one of pattern, source and
  // destination is 1.
  EXPECT_EQ(Rop3Phase(0x16), PatternPhase::kBoth);
  // Where source and destination are 0, 0x16 takes the aligned pixel whatever the shifted one is.
  EXPECT_EQ(Rop3TwoPhase(0x16, 0xFFu, 0x00u, 0x00u, 0x00u), 0xFFu);
  EXPECT_EQ(Rop3TwoPhase(0x16, 0x00u, 0xFFu, 0x00u, 0x00u), 0x00u);
}

}  // namespace
}  // namespace qel::gdi
