// The 256 ternary raster operations on destination pixel values (pattern, source, destination).
// Knows nothing of colours: palettised surfaces combine indices, direct surfaces the raw pixel word.
#pragma once

#include <cstdint>

namespace qel::gdi {

// The operation index of a ROP3 code (bits 16..23 of SRCCOPY and friends); the low word only names
// the platform's own evaluation order and changes nothing here.
constexpr uint8_t Rop3Index(uint32_t rop) { return static_cast<uint8_t>(rop >> 16); }

// Bit (4 * P + 2 * S + D) of the index is the result for those input bits.
constexpr bool Rop3UsesSource(uint8_t index) { return ((index >> 2) ^ index) & 0x33u; }
constexpr bool Rop3UsesPattern(uint8_t index) { return ((index >> 4) ^ index) & 0x0Fu; }
constexpr bool Rop3UsesDestination(uint8_t index) { return ((index >> 1) ^ index) & 0x55u; }

// Bitwise over all 32 bits; callers mask to the pixel depth. The sum of minterms is the reference
// form; the named operations take a shortcut (checked against this in the tests).
constexpr uint32_t Rop3Slow(uint8_t index, uint32_t p, uint32_t s, uint32_t d) {
  uint32_t out = 0;
  for (uint32_t term = 0; term < 8; ++term) {
    if (!((index >> term) & 1u)) continue;
    const uint32_t tp = (term & 4u) ? p : ~p;
    const uint32_t ts = (term & 2u) ? s : ~s;
    const uint32_t td = (term & 1u) ? d : ~d;
    out |= tp & ts & td;
  }
  return out;
}

uint32_t Rop3(uint8_t index, uint32_t p, uint32_t s, uint32_t d);

// Codes that combine pattern and source read the brush in one of two phases, or both: aligned on the
// destination as PatBlt has it, or shifted by twice the blit's top-left corner (the platform lays the
// brush on a scratch copy of the source and counts that copy's origin twice). Which phase each code
// reads was measured for all 256 codes; most take only the shifted one, a few only the aligned one,
// and 21 combine both.
enum class PatternPhase : uint8_t { kAligned, kShifted, kBoth };
PatternPhase Rop3Phase(uint8_t index);
// The result when the aligned brush pixel is pa and the shifted one ps (equal for solid brushes,
// where this is Rop3 itself).
uint32_t Rop3TwoPhase(uint8_t index, uint32_t pa, uint32_t ps, uint32_t s, uint32_t d);

}  // namespace qel::gdi
