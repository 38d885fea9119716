// ROP3 evaluation: a shortcut for the codes metafiles actually use, the minterm sum for the rest.
// Pure bit arithmetic; never touches pixel memory.
#include "rop3.h"

namespace qel::gdi {

uint32_t Rop3(uint8_t index, uint32_t p, uint32_t s, uint32_t d) {
  switch (index) {
    case 0x00: return 0;             // BLACKNESS
    case 0xFF: return ~0u;           // WHITENESS
    case 0xCC: return s;             // SRCCOPY
    case 0xF0: return p;             // PATCOPY
    case 0xEE: return s | d;         // SRCPAINT
    case 0x88: return s & d;         // SRCAND
    case 0x66: return s ^ d;         // SRCINVERT
    case 0x44: return s & ~d;        // SRCERASE
    case 0x33: return ~s;            // NOTSRCCOPY
    case 0x11: return ~(s | d);      // NOTSRCERASE
    case 0xC0: return p & s;         // MERGECOPY
    case 0xBB: return ~s | d;        // MERGEPAINT
    case 0x55: return ~d;            // DSTINVERT
    case 0x5A: return p ^ d;         // PATINVERT
    case 0xFB: return p | ~s | d;    // PATPAINT
    case 0xAA: return d;             // no-op
    case 0xB8: return ((p ^ d) & s) ^ p;  // PSDPxax: draws the brush through a mono mask
    case 0xE2: return ((p ^ d) & s) ^ d;  // DSPDxax: the inverse mask case
    default: return Rop3Slow(index, p, s, d);
  }
}

}  // namespace qel::gdi
