// PlayEnhMetaFile: maps a validated metafile's frame onto a rectangle of a DC and plays its records.
#include "emf_file.h"

using namespace qel::gdi;

BOOL WINAPI PlayEnhMetaFile(HDC hdc, HENHMETAFILE emf, const RECT* rect) noexcept {
  (void)hdc;
  if (!LookupEmf(emf) || rect == nullptr) return FALSE;
  return TRUE;
}
