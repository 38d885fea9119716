// Rendering one metafile through the loaded plug-in at a chosen resolution. Shared by qelemf and the
// gdk-pixbuf loader: both hand the plug-in the same SourceStream over bytes they hold.
//
// The plug-in sizes an EMF (and a WMF without a usable placeable header) from the screen it measures,
// and a placeable WMF from its header. So a resolution is reached without resampling: on linux each
// rendering thread reports its own screen (qelHostSetThreadScreen); a WMF gets a placeable header
// whose box gives exactly the wanted size. The system's screen cannot be changed on win32, where an
// EMF renders at that screen's resolution only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "cli/host_system.h"
#include "cli/metafile_probe.h"

namespace qel::cli {

// Pictures beyond this are refused before the plug-in is asked: more than any canvas it allocates.
inline constexpr uint64_t kMaxImageBytes = uint64_t{1} << 31;

struct Resolution {
  double dpi = 96;    // pixels per inch of the output; 96 is the reference screen's
  double zoom = 1;    // magnification on top of dpi
  int32_t width = 0;  // when set, the picture fits this width (and height, if set) keeping its shape
  int32_t height = 0;
  bool IsReference() const { return dpi == 96 && zoom == 1 && width == 0 && height == 0; }
};

struct Rgba {
  uint8_t r = 0, g = 0, b = 0, a = 0;
};

struct Picture {
  int32_t width = 0;
  int32_t height = 0;
  int channels = 0;             // 3 RGB, 4 RGBA
  std::vector<uint8_t> pixels;  // top row first
  double dpi = 96;              // pixel density the picture was drawn at, for pHYs
  bool had_mask = false;        // the plug-in described an opacity mask
};

// Takes a rendering row by row: Begin once with the picture's shape (pixels left empty), then its
// height rows, top row first, each width x channels bytes in blue-green-red(-opacity) order. A false
// return stops the rendering with that error.
class RowSink {
 public:
  virtual bool Begin(const Picture& shape, std::string* error) = 0;
  virtual bool Row(const uint8_t* pixels, std::string* error) = 0;
  // False when only Begin's shape is wanted: the rows are then never read out of the plug-in.
  virtual bool WantsRows() const { return true; }

 protected:
  ~RowSink() = default;
};

// Keeps only Begin's shape (a natural size, --info): the plug-in's rows are never read out.
class ShapeSink final : public RowSink {
 public:
  bool Begin(const Picture& shape, std::string*) override {
    shape_ = shape;
    return true;
  }
  bool Row(const uint8_t*, std::string*) override { return true; }
  bool WantsRows() const override { return false; }
  const Picture& shape() const { return shape_; }

 private:
  Picture shape_;
};

struct MetafileInput {
  std::string name;            // for messages
  std::string path;            // a file holding exactly `bytes`, or empty
  std::vector<uint8_t> bytes;  // the whole metafile
};

struct PixelSize {
  int32_t width = 0;
  int32_t height = 0;
};

// The screen the plug-in measures when nobody changes it, and the size an EMF frame (hundredths of a
// millimetre) gives on it, edge by edge as the plug-in truncates; false when that is no picture.
QelScreenMetrics ReferenceScreenMetrics();
bool SizeOfFrame(const Box& frame, PixelSize* size);

// True for a WMF whose size only a rendering tells (no placeable header, or one without units).
bool SizeNeedsRendering(const MetafileProbe& probe);

// The size at the reference resolution: from the frame (EMF) or the placeable header, and for a
// plain WMF from a rendering. False with a reason when the file has none.
bool NaturalSize(const PluginModule& module, const MetafileInput& input, const MetafileProbe& probe,
                 int32_t* width, int32_t* height, std::string* error);

// Renders the input at the resolution; flattens onto background when its alpha is not 0. natural,
// when given, is NaturalSize's answer for this input, which is then not worked out again (for a
// plain WMF that is a whole decode).
bool RenderMetafile(const PluginModule& module, const MetafileInput& input, const MetafileProbe& probe,
                    const Resolution& resolution, const Rgba& background, Picture* picture,
                    std::string* error, const PixelSize* natural = nullptr);

// The same rendering handed over row by row, so that no whole copy of the picture is held beside
// the plug-in's own.
bool RenderMetafileRows(const PluginModule& module, const MetafileInput& input, const MetafileProbe& probe,
                        const Resolution& resolution, const Rgba& background, RowSink* sink,
                        std::string* error, const PixelSize* natural = nullptr);

}  // namespace qel::cli
