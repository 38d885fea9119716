// The table of named drawing scenarios that conformance_dump renders on both targets.
// A scenario only draws through the public GDI names; it never reads pixels itself and never
// depends on which target it runs on, so the two dumps can be compared byte for byte.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "qel_gdi_api.h"
#include "tests/support/emf_writer.h"

namespace qel::conformance {

// What the DIB section holds before drawing starts.
enum class Background : uint8_t {
  kZero,     // as CreateDIBSection leaves it
  kOnes,     // every byte 0xFF: white at 16-32 bpp, the last index below
  kPattern,  // a fixed byte pattern, so raster operations see a varied destination
  kPaintWhite,  // the plug-in's way: Rectangle over the canvas with a white brush and pen
  kPaintBlack,  // the same in black (the mask's second render)
};

struct Canvas {
  int32_t width = 32;
  int32_t height = 32;
  uint16_t bit_count = 24;
  bool top_down = false;
  uint32_t compression = BI_RGB;  // BI_BITFIELDS with masks at 16/32 bpp
  uint32_t masks[3] = {0, 0, 0};
  std::vector<uint32_t> colors;   // 0x00RRGGBB table at <= 8 bpp, or palette indexes
  bool pal_colors = false;        // colors are indexes into the DC's palette (DIB_PAL_COLORS)
  Background background = Background::kOnes;
};

// Return values a scenario wants compared alongside its pixels.
class Log {
 public:
  void Add(const char* what, long long value);
  const std::string& text() const { return text_; }

 private:
  std::string text_;
};

struct Scenario {
  std::string name;
  Canvas canvas;
  std::function<void(HDC, Log&)> draw;  // direct GDI calls on the canvas DC
  std::function<test::Bytes()> emf;      // or: metafile bytes, played into play_rect
  // or: a WMF (without / with the placeable header), converted by SetWinMetaFileBits and played.
  std::function<test::Bytes(std::optional<test::WmfWriter::Placeable>)> wmf;
  std::optional<METAFILEPICT> wmf_picture;               // nullptr to SetWinMetaFileBits when absent
  std::optional<test::WmfWriter::Placeable> placeable;   // the plug-in comparison's file gets one
  RECT play_rect{0, 0, 0, 0};            // empty: the whole canvas
  bool conversions = false;              // also dump GetDIBits at 1, 4, 8, 16, 24 and 32 bpp
  // The plug-in's mask sequence on one DC: paint white, play, dump "@white"; paint black, play
  // again, dump "@black" (each also captured by GetDIBits with DIB_PAL_COLORS, as the plug-in does).
  bool mask_pair = false;
};

// Canvas presets.
Canvas Rgb24(int32_t w, int32_t h, Background bg = Background::kOnes);
Canvas Rgb32(int32_t w, int32_t h, Background bg = Background::kOnes);
Canvas Grey8(int32_t w, int32_t h, Background bg = Background::kOnes);  // as the plug-in's mask
Canvas Vga4(int32_t w, int32_t h, Background bg = Background::kOnes);
Canvas Mono1(int32_t w, int32_t h, Background bg = Background::kOnes);
Canvas Cube8(int32_t w, int32_t h, Background bg = Background::kOnes);  // 6x6x6 cube + greys
Canvas Rgb555(int32_t w, int32_t h, Background bg = Background::kOnes);
Canvas Rgb565(int32_t w, int32_t h, Background bg = Background::kOnes);  // BI_BITFIELDS
// The plug-in's mask canvas: 8 bpp, DIB_PAL_COLORS, its table the DWORD grey ramp read as WORDs.
Canvas PluginMask8(int32_t w, int32_t h, Background bg);

// Scenario families, one source file each.
void AddPrimitiveScenarios(std::vector<Scenario>& out);  // shapes, pens, brushes, ROP2
void AddBlitScenarios(std::vector<Scenario>& out);       // PatBlt, BitBlt, StretchBlt, DIB sources
void AddDepthScenarios(std::vector<Scenario>& out);      // DIB formats and GetDIBits
void AddEmfScenarios(std::vector<Scenario>& out);        // playback: mapping, transforms, clipping
void AddWmfScenarios(std::vector<Scenario>& out);        // WMF conversion and playback
void AddTextScenarios(std::vector<Scenario>& out);       // ExtTextOutW
void AddRecordScenarios(std::vector<Scenario>& out);     // records once skipped, records ignored
void AddFontScenarios(std::vector<Scenario>& out);       // font mapping and text metrics
void AddEdgeScenarios(std::vector<Scenario>& out);       // random arcs, pies, chords, Beziers
void AddRasterFontScenarios(std::vector<Scenario>& out);  // text in the platform's .fon faces

std::vector<Scenario> AllScenarios();

// Small source DIBs shared by the blit and EMF families.
test::DibDesc SourceDib(uint16_t bit_count, int32_t w, int32_t h, bool top_down = false);
test::DibDesc Rle8Dib();  // 8x6, escapes: runs, absolute, delta, end of line
test::DibDesc Rle4Dib();  // 8x6

}  // namespace qel::conformance
