// Skipped-record counts of our own EMF player, by record type, most frequent first.
#include <algorithm>
#include <utility>
#include <vector>

#include "records/emf_stats.h"
#include "tests/corpus/record_stats.h"

namespace qel::test {
namespace {

// EMR_* names of the record types, from 1 on.
constexpr const char* kRecordNames[] = {
    "", "HEADER", "POLYBEZIER", "POLYGON", "POLYLINE", "POLYBEZIERTO", "POLYLINETO", "POLYPOLYLINE",
    "POLYPOLYGON", "SETWINDOWEXTEX", "SETWINDOWORGEX", "SETVIEWPORTEXTEX", "SETVIEWPORTORGEX",
    "SETBRUSHORGEX", "EOF", "SETPIXELV", "SETMAPPERFLAGS", "SETMAPMODE", "SETBKMODE", "SETPOLYFILLMODE",
    "SETROP2", "SETSTRETCHBLTMODE", "SETTEXTALIGN", "SETCOLORADJUSTMENT", "SETTEXTCOLOR", "SETBKCOLOR",
    "OFFSETCLIPRGN", "MOVETOEX", "SETMETARGN", "EXCLUDECLIPRECT", "INTERSECTCLIPRECT",
    "SCALEVIEWPORTEXTEX", "SCALEWINDOWEXTEX", "SAVEDC", "RESTOREDC", "SETWORLDTRANSFORM",
    "MODIFYWORLDTRANSFORM", "SELECTOBJECT", "CREATEPEN", "CREATEBRUSHINDIRECT", "DELETEOBJECT",
    "ANGLEARC", "ELLIPSE", "RECTANGLE", "ROUNDRECT", "ARC", "CHORD", "PIE", "SELECTPALETTE",
    "CREATEPALETTE", "SETPALETTEENTRIES", "RESIZEPALETTE", "REALIZEPALETTE", "EXTFLOODFILL", "LINETO",
    "ARCTO", "POLYDRAW", "SETARCDIRECTION", "SETMITERLIMIT", "BEGINPATH", "ENDPATH", "CLOSEFIGURE",
    "FILLPATH", "STROKEANDFILLPATH", "STROKEPATH", "FLATTENPATH", "WIDENPATH", "SELECTCLIPPATH",
    "ABORTPATH", "", "GDICOMMENT", "FILLRGN", "FRAMERGN", "INVERTRGN", "PAINTRGN", "EXTSELECTCLIPRGN",
    "BITBLT", "STRETCHBLT", "MASKBLT", "PLGBLT", "SETDIBITSTODEVICE", "STRETCHDIBITS",
    "EXTCREATEFONTINDIRECTW", "EXTTEXTOUTA", "EXTTEXTOUTW", "POLYBEZIER16", "POLYGON16", "POLYLINE16",
    "POLYBEZIERTO16", "POLYLINETO16", "POLYPOLYLINE16", "POLYPOLYGON16", "POLYDRAW16", "CREATEMONOBRUSH",
    "CREATEDIBPATTERNBRUSHPT", "EXTCREATEPEN", "POLYTEXTOUTA", "POLYTEXTOUTW", "SETICMMODE",
    "CREATECOLORSPACE", "SETCOLORSPACE", "DELETECOLORSPACE", "GLSRECORD", "GLSBOUNDEDRECORD",
    "PIXELFORMAT", "DRAWESCAPE", "EXTESCAPE", "", "SMALLTEXTOUT", "FORCEUFIMAPPING", "NAMEDESCAPE",
    "COLORCORRECTPALETTE", "SETICMPROFILEA", "SETICMPROFILEW", "ALPHABLEND", "SETLAYOUT",
    "TRANSPARENTBLT", "", "GRADIENTFILL", "SETLINKEDUFIS", "SETTEXTJUSTIFICATION",
    "COLORMATCHTOTARGETW", "CREATECOLORSPACEW"};

}  // namespace

void ResetRecordStats() { gdi::ResetEmfSkipStats(); }

void PrintRecordStats(std::FILE* out) {
  const gdi::EmfSkipStats stats = gdi::ReadEmfSkipStats();
  std::vector<std::pair<uint64_t, uint32_t>> rows;
  for (uint32_t type = 0; type < gdi::kEmfStatsTypes; ++type) {
    if (stats.skipped[type] != 0) rows.emplace_back(stats.skipped[type], type);
  }
  std::sort(rows.rbegin(), rows.rend());
  std::fprintf(out, "# skipped records: %llu in all, %llu malformed\n",
               static_cast<unsigned long long>(stats.skipped_total),
               static_cast<unsigned long long>(stats.bad_records));
  for (const auto& [count, type] : rows) {
    const char* name = type < std::size(kRecordNames) ? kRecordNames[type] : "";
    std::fprintf(out, "#   %-26s %3u %10llu\n", name[0] != '\0' ? name : "(other)", type,
                 static_cast<unsigned long long>(count));
  }
}

}  // namespace qel::test
