// How a resolution becomes a screen or a placeable header, and the plug-in's rows a picture.
#include "cli/render.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace qel::cli {
namespace {

// The screen the plug-in measures when nobody changes it: what the win32 runtime reports.
constexpr int32_t kRefWidthPx = 1024;
constexpr int32_t kRefHeightPx = 768;
constexpr int32_t kRefWidthMm = 271;
constexpr int32_t kRefHeightMm = 203;
// Drives only the scale and the reported density. Pixel sizes come from the pixels and millimetres
// above, and 1024 pixels over 271 mm is about 95.98 per inch, not exactly 96.
constexpr double kRefDpi = 96;
// A screen wider or taller than this is refused by the linux GDI layer.
constexpr int32_t kMaxScreenPx = 1 << 16;
// The plug-in's placeable-header scale: 2.642 tenths of a millimetre per pixel.
constexpr double kPixelsPerTenth = 0.3785011355034065;
constexpr uint32_t kPlaceableKey = 0x9AC6CDD7;

// The stream handed to the plug-in. base must stay the first member, because the callbacks cast
// the SourceStream pointer back to the whole struct. bytes is borrowed and has to outlive the
// stream.
struct MemoryStream {
  SourceStream base;
  const std::vector<uint8_t>* bytes;
  uint32_t position;
  std::u16string name;
};

// Copies what is left when fewer than count bytes remain, and returns 0 at the end, so a short
// count is not an error.
uint32_t QEL_CDECL MemoryRead(SourceStream* stream, void* destination, uint32_t count) {
  auto* self = reinterpret_cast<MemoryStream*>(stream);
  const size_t size = self->bytes->size();
  const size_t n = self->position >= size ? 0 : std::min<size_t>(count, size - self->position);
  if (n > 0) std::memcpy(destination, self->bytes->data() + self->position, n);
  self->position += static_cast<uint32_t>(n);
  return static_cast<uint32_t>(n);
}

// Works in 64 bits, so that neither a negative offset nor a large size wraps. With 100 bytes,
// offset -22 from the end gives 78. The end itself is a valid target; anything outside returns
// UINT32_MAX and leaves the position where it was. An origin other than end or 1 counts from the
// start.
uint32_t QEL_CDECL MemorySeek(SourceStream* stream, int32_t offset, int32_t origin) {
  auto* self = reinterpret_cast<MemoryStream*>(stream);
  const int64_t base = origin == kSeekFromEnd ? static_cast<int64_t>(self->bytes->size())
                       : origin == 1         ? int64_t{self->position}
                                             : 0;
  const int64_t target = base + offset;
  if (target < 0 || target > static_cast<int64_t>(self->bytes->size())) return UINT32_MAX;
  self->position = static_cast<uint32_t>(target);
  return self->position;
}

int32_t QEL_CDECL MemoryGetFileName(SourceStream* stream, QelWideChar name[kQelMaxPath]) {
  auto* self = reinterpret_cast<MemoryStream*>(stream);
  // A name of exactly kQelMaxPath units is refused too, since the terminating zero needs a place.
  if (self->name.size() >= kQelMaxPath) return 0;
  for (size_t i = 0; i < self->name.size(); ++i) name[i] = self->name[i];
  name[self->name.size()] = 0;
  return 1;
}

// The plug-in's EMF sizing of one axis, edge by edge, as it computes it.
int64_t ScreenExtent(int32_t low, int32_t high, int32_t pixels, int32_t millimetres) {
  // Each edge is cut towards zero before the subtraction, so the position of a frame matters as
  // well as its length. On the reference width, edges 100 and 200 fall at 3.78 and 7.56, which
  // gives 7 - 3 = 4 pixels, while a frame from 0 to 100 gives 3.
  auto edge = [&](int32_t hundredths) {
    const double v = static_cast<double>(hundredths) * static_cast<float>(pixels) /
                     (static_cast<double>(static_cast<float>(millimetres)) * 100.0);
    return static_cast<int64_t>(std::trunc(v));
  };
  return edge(high) - edge(low);
}

// The screen pixels along one axis that make the frame `target` pixels, nearest the plain proportion.
// A frame wider than the screen's millimetres grows by more than one pixel per screen pixel, so some
// sizes no screen gives: those take the nearest size one does. 0 when no screen within the layer's
// limits comes near.
int32_t ScreenPixelsFor(int32_t low, int32_t high, int32_t millimetres, int64_t target) {
  const double span = static_cast<double>(high) - low;
  if (span <= 0 || target <= 0) return 0;
  // Inverts the proportion in ScreenExtent without its truncation: a frame from 0 to 10000 that
  // should be 800 pixels wide on 271 mm needs 800 * 271 * 100 / 10000 = 2168 screen pixels.
  const double guess = static_cast<double>(target) * millimetres * 100.0 / span;
  // The margin of 8 matches the search distance below, as a guess slightly over the limit may
  // still have a usable neighbour under it. Larger guesses stop here, before the conversion to 32
  // bits.
  if (!(guess < kMaxScreenPx + 8.0)) return 0;
  const auto center = static_cast<int32_t>(std::llround(guess));
  int32_t best = 0;
  int64_t best_miss = 0;
  // Truncation can put the exact answer beside the guess, so the search moves outwards from it. An
  // exact hit returns at once; otherwise the smallest miss wins, and on a tie the candidate tried
  // first stays.
  for (int32_t d = 0; d <= 8; ++d) {
    for (int32_t px : {center - d, center + d}) {
      if (px < 1 || px > kMaxScreenPx) continue;
      const int64_t extent = ScreenExtent(low, high, px, millimetres);
      if (extent < 1) continue;
      const int64_t miss = extent > target ? extent - target : target - extent;
      if (miss == 0) return px;
      if (best == 0 || miss < best_miss) {
        best = px;
        best_miss = miss;
      }
    }
  }
  return best;
}

// Goes through whole tenths of a millimetre, dropping the fraction at both steps: 1440 units at
// 1440 per inch are 254 tenths, 96.14 pixels, so 96. inch must not be 0, which callers check
// before passing a file's own value.
int64_t PlaceableExtent(int32_t units, uint16_t inch) {
  const int32_t tenths = units * 254 / inch;
  return static_cast<int64_t>(std::trunc(static_cast<double>(tenths) * kPixelsPerTenth));
}

// Box units (at `inch` per inch) that the plug-in turns into exactly target pixels, or 0.
int32_t PlaceableUnitsFor(int64_t target, uint16_t inch) {
  // For 800 pixels at 254 per inch the guess is 2113.6, so the search starts at 2114, which gives
  // 800.15 and is taken. The limit of 32767 is the largest positive value of the box's signed
  // 16-bit fields.
  const double guess = static_cast<double>(target) / kPixelsPerTenth * inch / 254.0;
  if (!(guess < 32767 + 4.0)) return 0;
  const auto center = static_cast<int32_t>(std::llround(guess));
  for (int32_t d = 0; d <= 4; ++d) {
    for (int32_t u : {center - d, center + d}) {
      if (u >= 1 && u <= 32767 && PlaceableExtent(u, inch) == target) return u;
    }
  }
  return 0;
}

void Put16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}

// The WMF behind a placeable header that gives exactly width x height pixels; the drawing itself
// is untouched, the plug-in stretches it into the box.
bool PlaceableWmfOfSize(const std::vector<uint8_t>& wmf, bool has_header, int64_t width, int64_t height,
                        std::vector<uint8_t>* out, std::string* error) {
  // At 254 units per inch one unit is one tenth of a millimetre, the finest step PlaceableExtent
  // can tell apart. The largest box then gives 12402 pixels.
  uint16_t inch = 254;
  int32_t ux = PlaceableUnitsFor(width, inch);
  int32_t uy = PlaceableUnitsFor(height, inch);
  if (ux == 0 || uy == 0) {
    // Halving the units per inch makes each unit two tenths, which reaches 24804 pixels. Two
    // tenths are still less than one pixel (2.642), so no size in between is lost. Both axes are
    // worked out again because the header has one inch field for the two.
    inch = 127;
    ux = PlaceableUnitsFor(width, inch);
    uy = PlaceableUnitsFor(height, inch);
  }
  if (ux == 0 || uy == 0) {
    *error = "a WMF cannot be drawn at " + std::to_string(width) + " x " + std::to_string(height) + " pixels";
    return false;
  }
  // Left and top stay 0, so right and bottom are the width and height of the box.
  uint8_t header[22] = {};
  for (int i = 0; i < 4; ++i) header[i] = static_cast<uint8_t>(kPlaceableKey >> (8 * i));
  Put16(header + 10, static_cast<uint16_t>(ux));
  Put16(header + 12, static_cast<uint16_t>(uy));
  Put16(header + 14, inch);
  uint16_t checksum = 0;
  // The checksum is the exclusive-or of the ten 16-bit words before it, so it has to be worked out
  // after every other field is set.
  for (int i = 0; i < 20; i += 2) checksum ^= static_cast<uint16_t>(header[i] | header[i + 1] << 8);
  Put16(header + 20, checksum);
  out->assign(header, header + 22);
  // An existing placeable header is replaced, not kept behind the new one; has_header therefore
  // requires at least 22 bytes of input.
  out->insert(out->end(), wmf.begin() + (has_header ? 22 : 0), wmf.end());
  return true;
}

// Scales the pixels and the density but keeps the millimetres, which is what makes a frame come
// out larger. At 300 dpi the scale is 3.125: 3200 x 2400 pixels on the same 271 x 203 mm. The cap
// of 1e9 keeps the pixel casts within 32 bits; ScreenFits then turns such a screen down.
QelScreenMetrics ScaledScreen(double scale) {
  QelScreenMetrics m{};
  m.width_px = static_cast<int32_t>(std::lround(std::min(kRefWidthPx * scale, 1e9)));
  m.height_px = static_cast<int32_t>(std::lround(std::min(kRefHeightPx * scale, 1e9)));
  m.width_mm = kRefWidthMm;
  m.height_mm = kRefHeightMm;
  m.dpi = static_cast<int32_t>(std::clamp(std::lround(kRefDpi * scale), 1l, 10000l));
  return m;
}

// The lower bound also catches the 0 that ScreenPixelsFor returns when it finds no screen.
bool ScreenFits(const QelScreenMetrics& m) {
  return m.width_px >= 1 && m.height_px >= 1 && m.width_px <= kMaxScreenPx && m.height_px <= kMaxScreenPx;
}

// One row of blue-green-red-opacity pixels over-composited on the background colour, in whole 8-bit
// steps: blue-green-red when the colour is opaque, else with the combined opacity.
void FlattenRow(const Rgba& background, const uint8_t* in, int32_t width, uint8_t* out) {
  const bool opaque = background.a == 255;
  const uint8_t bg[3] = {background.b, background.g, background.r};
  for (int32_t x = 0; x < width; ++x, in += 4) {
    const uint32_t a = in[3];
    // The background shows through only where the pixel is not opaque, weighted by its own
    // opacity. Over an opaque background, a pixel of 200 with opacity 128 on 255 gives under =
    // 127, alpha = 255 and (200 * 128 + 255 * 127 + 127) / 255 = 227. When both opacities are 0
    // there is nothing to divide by, and the colour is written as 0.
    const uint32_t under = background.a * (255 - a) / 255;
    const uint32_t alpha = a + under;
    for (int c = 0; c < 3; ++c) {
      *out++ = static_cast<uint8_t>(alpha == 0 ? 0 : (in[c] * a + bg[c] * under + alpha / 2) / alpha);
    }
    if (!opaque) *out++ = static_cast<uint8_t>(alpha);
  }
}

// One pass through the plug-in: bytes (by name when they are an EMF) to top-down rows for the sink,
// flattened onto background when its alpha is not 0.
bool Decode(const PluginModule& module, const MetafileInput& input, const std::vector<uint8_t>& bytes,
            bool bytes_are_input, const QelScreenMetrics* screen, double dpi, const Rgba& background,
            RowSink* sink, std::string* error) {
  // Stream positions are 32-bit and MemorySeek returns UINT32_MAX for failure, so a valid position
  // must never reach that value.
  if (bytes.size() > UINT32_MAX - 1) {
    *error = "the file is too large";
    return false;
  }
  // The plug-in opens an EMF by its name, never through the stream: bytes that are not the named
  // file's go into a scratch file first.
  ScratchFile scratch;
  // Only unchanged input may be opened under its own path; a resized WMF, or input without a path,
  // gets the name of a scratch file.
  std::string name = bytes_are_input ? input.path : std::string();
  if (name.empty()) {
    if (!MakeScratchFile(bytes.data(), bytes.size(), &scratch, error)) return false;
    name = scratch.path;
  }
  MemoryStream stream{};
  stream.base.Read = &MemoryRead;
  stream.base.Seek = &MemorySeek;
  stream.base.GetFileName = &MemoryGetFileName;
  stream.bytes = &bytes;
  if (!FileNameForPlugin(name, &stream.name)) {
    *error = "the file name has no UTF-16 form";
    return false;
  }
  // Stays in scope until the function returns, so the plug-in is opened, measured and read under
  // the same screen. A null screen asks for no change, and then applied() is not consulted.
  ThreadScreen thread_screen(screen);
  if (screen != nullptr && !thread_screen.applied()) {
    *error = "this system's screen decides the resolution of an EMF; it cannot be changed here";
    return false;
  }
  PlugStruct* record = module.get_plug_struct(&stream.base, 0, 0);
  if (record == nullptr) {
    *error = "not a metafile the plug-in can decode";
    return false;
  }
  ImageInfo image{};
  image.size = sizeof(ImageInfo);
  FormatInfo format{};
  const bool ok = record->GetImageInfo(record, &image) == 1 && record->GetFormatInfo(record, &format) == 1;
  const int channels = image.bits_per_pixel == 32 ? 4 : 3;
  const int64_t width = image.width;
  const int64_t height = image.height;
  const uint64_t row_bytes = static_cast<uint64_t>(width > 0 ? width : 0) * channels;
  // The description is checked before anything is allocated from it: only 24 or 32 bits, a mask
  // exactly when there are 32, and both the row and the whole image within their limits. From here
  // on each way out has to close the record.
  if (!ok || width <= 0 || height <= 0 || (image.bits_per_pixel != 24 && image.bits_per_pixel != 32) ||
      format.has_mask != (channels == 4 ? 1 : 0) || row_bytes * static_cast<uint64_t>(height) > kMaxImageBytes ||
      row_bytes > INT32_MAX) {
    record->ClosePlug(record);
    *error = "the plug-in described no usable image";
    return false;
  }
  const bool flatten = channels == 4 && background.a != 0;
  Picture shape;
  shape.width = static_cast<int32_t>(width);
  shape.height = static_cast<int32_t>(height);
  // An opaque background leaves no transparency to store, so four channels become three. A partly
  // transparent one keeps the fourth for the combined opacity.
  shape.channels = flatten && background.a == 255 ? 3 : channels;
  shape.had_mask = channels == 4;
  shape.dpi = dpi;
  bool delivered = sink->Begin(shape, error);
  // A sink that needs only the dimensions has them from Begin, so the function ends here without
  // reading a row.
  if (!sink->WantsRows()) {
    record->ClosePlug(record);
    return delivered;
  }
  // If Begin refused, both buffers stay empty and the loop below does not run.
  std::vector<uint8_t> row(delivered ? row_bytes : 0);
  std::vector<uint8_t> flat(delivered && flatten ? static_cast<size_t>(width) * shape.channels : 0);
  // Stored rows come bottom row first: the cursor is set to each picture row in turn, top first.
  for (int32_t y = 0; delivered && y < shape.height; ++y) {
    record->row_cursor = shape.height - 1 - y;
    uint8_t* destination = row.data();
    if (record->ReadRows(record, 1, &destination, 0) != 1) {
      *error = "the plug-in delivered fewer rows than it described";
      delivered = false;
      break;
    }
    if (flatten) FlattenRow(background, row.data(), shape.width, flat.data());
    // A sink that returns false ends the loop, with the error it set itself; the record is still
    // closed below.
    delivered = sink->Row(flatten ? flat.data() : row.data(), error);
  }
  record->ClosePlug(record);
  return delivered;
}

// Keeps the whole picture, red-green-blue.
class PictureSink final : public RowSink {
 public:
  // The picture is borrowed and must outlive the sink.
  explicit PictureSink(Picture* picture) : picture_(picture) {}
  bool Begin(const Picture& shape, std::string*) override {
    *picture_ = shape;
    stride_ = static_cast<size_t>(shape.width) * static_cast<size_t>(shape.channels);
    picture_->pixels.assign(stride_ * static_cast<size_t>(shape.height), 0);
    next_ = 0;
    return true;
  }
  // Does no bounds check of its own: Decode calls it at most once for each row announced in Begin,
  // and that is what the buffer was sized for.
  bool Row(const uint8_t* pixels, std::string*) override {
    uint8_t* out = picture_->pixels.data() + next_;
    std::memcpy(out, pixels, stride_);
    for (size_t i = 0; i < stride_; i += static_cast<size_t>(picture_->channels)) std::swap(out[i], out[i + 2]);
    next_ += stride_;
    return true;
  }

 private:
  Picture* picture_;
  size_t stride_ = 0;
  size_t next_ = 0;
};

}  // namespace

// The same values as ScaledScreen(1).
QelScreenMetrics ReferenceScreenMetrics() {
  return QelScreenMetrics{kRefWidthPx, kRefHeightPx, kRefWidthMm, kRefHeightMm, 96};
}

// Takes a frame to pixels on the reference screen, for EMF headers and for converted WMFs alike,
// so both round the same way. A frame that is empty, reversed or shorter than a pixel step returns
// false and leaves size untouched.
bool SizeOfFrame(const Box& frame, PixelSize* size) {
  const int64_t w = ScreenExtent(frame.left, frame.right, kRefWidthPx, kRefWidthMm);
  const int64_t h = ScreenExtent(frame.top, frame.bottom, kRefHeightPx, kRefHeightMm);
  if (w <= 0 || h <= 0 || w > INT32_MAX || h > INT32_MAX) return false;
  *size = {static_cast<int32_t>(w), static_cast<int32_t>(h)};
  return true;
}

// A placeable header with 0 units per inch counts as none, since its box cannot be turned into a
// length.
bool SizeNeedsRendering(const MetafileProbe& probe) {
  return probe.is_wmf() && (probe.kind != MetafileKind::kWmfPlaceable || probe.units_per_inch == 0);
}

// Finds the size at scale 1 by the cheapest route the file allows: from an EMF's frame, from a
// placeable box, or else by opening the file in the plug-in and taking the shape it describes.
bool NaturalSize(const PluginModule& module, const MetafileInput& input, const MetafileProbe& probe,
                 int32_t* width, int32_t* height, std::string* error) {
  if (probe.is_emf()) {
    PixelSize size;
    if (!SizeOfFrame(probe.frame, &size)) {
      *error = "the header's frame gives no picture";
      return false;
    }
    *width = size.width;
    *height = size.height;
    return true;
  }
  if (probe.kind == MetafileKind::kWmfPlaceable && probe.units_per_inch != 0) {
    const int64_t w = PlaceableExtent(probe.bounds.right - probe.bounds.left, probe.units_per_inch);
    const int64_t h = PlaceableExtent(probe.bounds.bottom - probe.bounds.top, probe.units_per_inch);
    if (w <= 0 || h <= 0) {
      *error = "the placeable header's box gives no picture";
      return false;
    }
    *width = static_cast<int32_t>(w);
    *height = static_cast<int32_t>(h);
    return true;
  }
  // A plain WMF's frame is the one its conversion gives: render once at the reference screen.
  ShapeSink reference;
  const QelScreenMetrics screen = ReferenceScreenMetrics();
  // Where the screen cannot be set for the thread, a null screen is passed: demanding one would
  // make Decode fail.
  const bool reference_screen = ThreadScreen::Supported();
  if (!Decode(module, input, input.bytes, true, reference_screen ? &screen : nullptr, kRefDpi, Rgba{}, &reference,
              error)) {
    return false;
  }
  *width = reference.shape().width;
  *height = reference.shape().height;
  return true;
}

// Collects the rows of RenderMetafileRows into one picture in memory.
bool RenderMetafile(const PluginModule& module, const MetafileInput& input, const MetafileProbe& probe,
                    const Resolution& resolution, const Rgba& background, Picture* picture,
                    std::string* error, const PixelSize* natural) {
  PictureSink sink(picture);
  return RenderMetafileRows(module, input, probe, resolution, background, &sink, error, natural);
}

// Works out a target size or a scale, then gets the plug-in to draw at it by one of two levers:
// the screen it measures for an EMF, or the placeable header for a WMF. natural, when given, is
// used as the size at scale 1 and saves the call to NaturalSize.
bool RenderMetafileRows(const PluginModule& module, const MetafileInput& input, const MetafileProbe& probe,
                        const Resolution& resolution, const Rgba& background, RowSink* sink,
                        std::string* error, const PixelSize* natural) {
  // The reference resolution needs no lever at all: the input goes through unchanged and no screen
  // is set.
  if (resolution.IsReference()) return Decode(module, input, input.bytes, true, nullptr, kRefDpi, background, sink, error);
  if (!(resolution.dpi > 0 && resolution.zoom > 0) || resolution.width < 0 || resolution.height < 0) {
    *error = "the resolution must be positive";
    return false;
  }
  // The wanted size: a fit into width x height, or the reference size scaled by dpi and zoom.
  const bool fit = resolution.width > 0 || resolution.height > 0;
  double scale = resolution.dpi / kRefDpi * resolution.zoom;
  // The targets stay 0 for an EMF or a usable placeable WMF drawn by scale alone. The size check
  // below then lets them pass, and Decode applies the limit to the size the plug-in describes.
  int64_t target_w = 0;
  int64_t target_h = 0;
  int32_t natural_w = 0;
  int32_t natural_h = 0;
  const bool needs_natural = fit || SizeNeedsRendering(probe);
  if (needs_natural && natural != nullptr) {
    natural_w = natural->width;
    natural_h = natural->height;
  } else if (needs_natural && !NaturalSize(module, input, probe, &natural_w, &natural_h, error)) {
    return false;
  }
  if (needs_natural && (natural_w <= 0 || natural_h <= 0)) {
    *error = "the picture has no size";
    return false;
  }
  if (fit) {
    // A side that was not given gets a huge factor, so the minimum picks the other one.
    const double sx = resolution.width > 0 ? static_cast<double>(resolution.width) / natural_w : 1e300;
    const double sy = resolution.height > 0 ? static_cast<double>(resolution.height) / natural_h : 1e300;
    scale = std::min(sx, sy);
    // The limiting side takes the requested number itself, not a rounded product. Fitting 400 x
    // 300 into 1000 x 600 gives factors 2.5 and 2, so the scale is 2 and the target 800 x 600. The
    // other side is rounded and never falls below 1.
    target_w = sx <= sy ? resolution.width : std::max<int64_t>(1, std::llround(natural_w * scale));
    target_h = sy <= sx ? resolution.height : std::max<int64_t>(1, std::llround(natural_h * scale));
  } else if (needs_natural) {
    // Here the fraction is dropped, not rounded: 377 pixels at scale 1.5 are 565.5 and become 565.
    target_w = std::max<int64_t>(1, static_cast<int64_t>(natural_w * scale));
    target_h = std::max<int64_t>(1, static_cast<int64_t>(natural_h * scale));
  }
  // Counts four bytes per pixel whatever the channels, and multiplies as doubles so that large
  // targets cannot overflow.
  if (static_cast<double>(target_w) * static_cast<double>(target_h) * 4 > static_cast<double>(kMaxImageBytes)) {
    *error = "the picture would be larger than " + std::to_string(kMaxImageBytes >> 20) + " MiB";
    return false;
  }

  // For a fit the density follows from the scale, so scale 2 reports 192 dpi. Otherwise it is the
  // requested dpi, and zoom enlarges the picture without changing the density.
  const double dpi = fit ? kRefDpi * scale : resolution.dpi;
  bool ok = false;
  if (probe.is_emf()) {
    QelScreenMetrics screen = ScaledScreen(scale);
    // A fit needs exact pixels, so each axis gets its own screen size, which replaces the evenly
    // scaled one. The two may differ slightly in proportion.
    if (fit) {
      screen.width_px = ScreenPixelsFor(probe.frame.left, probe.frame.right, kRefWidthMm, target_w);
      screen.height_px = ScreenPixelsFor(probe.frame.top, probe.frame.bottom, kRefHeightMm, target_h);
    }
    if (!ScreenFits(screen)) {
      *error = "no screen the renderer accepts draws the picture at that size";
      return false;
    }
    ok = Decode(module, input, input.bytes, true, &screen, dpi, background, sink, error);
  } else if (probe.kind == MetafileKind::kWmfPlaceable && probe.units_per_inch != 0 && !fit) {
    const int64_t w = PlaceableExtent(probe.bounds.right - probe.bounds.left, probe.units_per_inch);
    const int64_t h = PlaceableExtent(probe.bounds.bottom - probe.bounds.top, probe.units_per_inch);
    std::vector<uint8_t> resized;
    if (w <= 0 || h <= 0) {
      *error = "the placeable header's box gives no picture";
      return false;
    }
    // Scales before the fraction is dropped, not after: a box of 254 tenths is 96.14 pixels, so
    // scale 8 gives 769, where 8 times the truncated 96 would give 768.
    const auto tw = std::max<int64_t>(1, static_cast<int64_t>(std::trunc(
                                             (probe.bounds.right - probe.bounds.left) * 254 /
                                             probe.units_per_inch * kPixelsPerTenth * scale)));
    const auto th = std::max<int64_t>(1, static_cast<int64_t>(std::trunc(
                                             (probe.bounds.bottom - probe.bounds.top) * 254 /
                                             probe.units_per_inch * kPixelsPerTenth * scale)));
    ok = PlaceableWmfOfSize(input.bytes, true, tw, th, &resized, error) &&
         Decode(module, input, resized, false, nullptr, dpi, background, sink, error);
  } else {
    // Reached by plain WMFs, by placeable ones with 0 units per inch and by any WMF being fitted.
    // In each of these cases needs_natural was true, so both targets are set.
    std::vector<uint8_t> resized;
    ok = PlaceableWmfOfSize(input.bytes, probe.kind == MetafileKind::kWmfPlaceable, target_w, target_h,
                            &resized, error) &&
         Decode(module, input, resized, false, nullptr, dpi, background, sink, error);
  }
  return ok;
}

}  // namespace qel::cli
