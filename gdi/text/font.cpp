// Realising a DC's font: the request a DC makes, and the shared cache of realisations.
#include "font.h"

#include "dc.h"

namespace qel::gdi::text {

FontRequest RequestFor(const Dc& dc) {
  FontRequest r;
  if (dc.state.font) r.logfont = dc.state.font->logfont;
  const Matrix m = dc.WorldToDevice();
  r.device = Matrix{m.m11, m.m12, m.m21, m.m22, 0, 0};
  r.advanced = dc.state.graphics_mode == GM_ADVANCED;
  DibSurface surface{};
  r.bit_count = dc.Surface(&surface) ? surface.bit_count : 24;
  return r;
}

std::shared_ptr<const RealizedFont> RealizeFont(const FontRequest&) { return nullptr; }

std::shared_ptr<const RealizedFont> RealizeFont(const Dc& dc) { return RealizeFont(RequestFor(dc)); }

}  // namespace qel::gdi::text
