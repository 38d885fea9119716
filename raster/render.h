// Off-screen rendering of an enhanced metafile: the opaque 24-bit picture and the opacity mask.
#pragma once

#include <cstdint>

#include "host/qel_host.h"
#include "qel_gdi_api.h"

namespace qel {

inline constexpr COLORREF kWhite = 0xFFFFFF;
inline constexpr COLORREF kBlack = 0x000000;

// Plays metafile into rect of dc if its header can be read; 0 when it cannot, else PlayEnhMetaFile's result.
int32_t PlayMetafile(HDC dc, HENHMETAFILE metafile, const RECT* rect);

// The metafile over background as a new unlocked 24-bit PackedDib of rect's size, or 0.
HeapHandle RenderOpaque(HENHMETAFILE metafile, const RECT* rect, COLORREF background);

// The opacity mask (255 covered, 0 uncovered) of the metafile in rect, or 0 when it covers everything
// or a step failed.
HeapHandle RenderMask(HENHMETAFILE metafile, const RECT* rect);

// Compares two unlocked 8-bit PackedDibs of one canvas into a MaskBlock; 0 when they agree everywhere.
HeapHandle BuildMask(HeapHandle over_white, HeapHandle over_black);

}  // namespace qel
