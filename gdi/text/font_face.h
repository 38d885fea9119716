// Choosing the font file a LOGFONT draws with: the face table first, then fontconfig, then the
// platform's fallback by character set and pitch and family. Opens FreeType faces for the realised
// fonts under the one lock FreeType needs for that. Knows no DCs, sizes or pixels.
#pragma once

#include <ft2build.h>
#include FT_FREETYPE_H

#include <string>

#include "qel_gdi_api.h"

namespace qel::gdi::text {

struct FaceChoice {
  std::string path;
  int index = 0;
  std::string family;            // UTF-8, as fontconfig names the chosen file's family
  std::string reported;          // UTF-8, what GetTextFaceW says: a replaced face keeps its own name
  bool synthetic_bold = false;   // asked for bold, the family has no bold file
  bool synthetic_italic = false; // asked for italic, the family has no italic or oblique file
};

// Picks the file for lf. False only when fontconfig knows no font at all.
bool ChooseFace(const LOGFONTW& lf, FaceChoice* out);

// A FreeType face of its own for one realisation (FT_Face objects are single-threaded); null on
// failure. Release with CloseFace.
FT_Face OpenFace(const std::string& path, int index);
void CloseFace(FT_Face face);

// True when the face covers the code page of a LOGFONT character set (its OS/2 code page bits).
bool FaceSupportsCharset(FT_Face face, BYTE charset);

}  // namespace qel::gdi::text
