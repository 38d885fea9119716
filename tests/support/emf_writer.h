// Builds EMF and WMF files in memory, record by record, for tests on both targets.
// Pure bytes: never calls GDI, never validates; malformed output is on purpose when a knob asks for it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>
#include <vector>

#include "qel_gdi_api.h"

namespace qel::test {

using Bytes = std::vector<uint8_t>;

// Little-endian appender with patching; the one place tests turn numbers into file bytes.
class ByteSink {
 public:
  void U8(uint8_t v) { bytes_.push_back(v); }
  void U16(uint16_t v);
  void U32(uint32_t v);
  void I16(int16_t v) { U16(static_cast<uint16_t>(v)); }
  void I32(int32_t v) { U32(static_cast<uint32_t>(v)); }
  void F32(float v);
  void Append(std::span<const uint8_t> b) { bytes_.insert(bytes_.end(), b.begin(), b.end()); }
  void PadTo4();
  void PatchU16(size_t offset, uint16_t v);
  void PatchU32(size_t offset, uint32_t v);
  size_t size() const { return bytes_.size(); }
  Bytes& bytes() { return bytes_; }
  const Bytes& bytes() const { return bytes_; }

 private:
  Bytes bytes_;
};

// A packed DIB as records carry it: BITMAPINFOHEADER + colour table (or masks), and the bits apart.
struct PackedDibParts {
  Bytes info;  // header and table
  Bytes bits;  // pixel bytes (or RLE stream)
};

struct DibDesc {
  int32_t width = 0;
  int32_t height = 0;  // negative: top-down
  uint16_t bit_count = 24;
  uint32_t compression = 0;                  // BI_RGB, BI_RLE8=1, BI_RLE4=2, BI_BITFIELDS=3
  std::vector<uint32_t> colors;              // RGBQUAD values 0x00RRGGBB, or WORD indexes for PAL_COLORS
  bool pal_colors = false;                   // the table holds 16-bit indexes (DIB_PAL_COLORS)
  uint32_t masks[3] = {0, 0, 0};             // BI_BITFIELDS
  uint32_t colors_used = 0;                  // biClrUsed as written (0: implied by bit_count)
  Bytes bits;                                // rows already padded to 4 bytes (or RLE bytes)
};
PackedDibParts PackDib(const DibDesc& desc);
// Bytes of one padded row for the given width and depth.
uint32_t DibStride(int32_t width, uint16_t bit_count);

class EmfWriter {
 public:
  // bounds in device pixels, frame in 0.01 mm; device size defaults to the virtual screen.
  explicit EmfWriter(RECTL frame_hundredths_mm, RECTL bounds_px = {0, 0, 0, 0},
                     SIZEL device_px = {1024, 768}, SIZEL device_mm = {271, 203});

  // Raw records; the size field is computed.
  EmfWriter& Record(uint32_t type, std::span<const uint32_t> params);
  EmfWriter& Record(uint32_t type, std::initializer_list<uint32_t> params) {
    return Record(type, std::span<const uint32_t>(params.begin(), params.size()));
  }
  EmfWriter& RecordBytes(uint32_t type, std::span<const uint8_t> payload);  // padded to 4

  // Objects. Handle indexes feed nHandles (max index + 1).
  EmfWriter& SelectStock(uint32_t stock_index);
  EmfWriter& CreatePen(uint32_t ih, uint32_t style, int32_t width, COLORREF color);
  EmfWriter& ExtCreatePen(uint32_t ih, uint32_t style, uint32_t width, uint32_t brush_style,
                          COLORREF color, uint32_t hatch, std::span<const uint32_t> dashes = {});
  EmfWriter& CreateBrush(uint32_t ih, uint32_t style, COLORREF color, uint32_t hatch);
  EmfWriter& CreateDibPatternBrush(uint32_t ih, uint32_t usage, const PackedDibParts& dib);
  EmfWriter& CreateMonoBrush(uint32_t ih, uint32_t usage, const PackedDibParts& dib);
  EmfWriter& Select(uint32_t ih);
  EmfWriter& Delete(uint32_t ih);

  // Shapes (logical coordinates).
  EmfWriter& Rectangle(int32_t l, int32_t t, int32_t r, int32_t b);
  EmfWriter& Ellipse(int32_t l, int32_t t, int32_t r, int32_t b);
  EmfWriter& RoundRect(int32_t l, int32_t t, int32_t r, int32_t b, int32_t w, int32_t h);
  EmfWriter& Polygon(std::span<const POINTL> pts);
  EmfWriter& Polyline(std::span<const POINTL> pts);
  EmfWriter& Polygon16(std::span<const POINTL> pts);  // coordinates truncated to 16 bits
  EmfWriter& Polyline16(std::span<const POINTL> pts);
  EmfWriter& PolylineTo16(std::span<const POINTL> pts);
  EmfWriter& PolyPolygon(std::span<const std::vector<POINTL>> polys);
  EmfWriter& PolyPolygon16(std::span<const std::vector<POINTL>> polys);
  EmfWriter& PolyPolyline16(std::span<const std::vector<POINTL>> polys);
  EmfWriter& MoveTo(int32_t x, int32_t y);
  EmfWriter& LineTo(int32_t x, int32_t y);
  EmfWriter& SetPixelV(int32_t x, int32_t y, COLORREF color);

  // State.
  EmfWriter& SetMapMode(uint32_t mode);
  EmfWriter& SetWindowExt(int32_t cx, int32_t cy);
  EmfWriter& SetWindowOrg(int32_t x, int32_t y);
  EmfWriter& SetViewportExt(int32_t cx, int32_t cy);
  EmfWriter& SetViewportOrg(int32_t x, int32_t y);
  EmfWriter& SetBrushOrg(int32_t x, int32_t y);
  EmfWriter& SetBkMode(uint32_t mode);
  EmfWriter& SetBkColor(COLORREF color);
  EmfWriter& SetTextColor(COLORREF color);
  EmfWriter& SetRop2(uint32_t rop2);
  EmfWriter& SetPolyFillMode(uint32_t mode);
  EmfWriter& SetStretchBltMode(uint32_t mode);
  EmfWriter& SetWorldTransform(const XFORM& xf);
  EmfWriter& ModifyWorldTransform(const XFORM& xf, uint32_t mode);
  EmfWriter& SaveDC();
  EmfWriter& RestoreDC(int32_t relative);
  EmfWriter& IntersectClipRect(int32_t l, int32_t t, int32_t r, int32_t b);
  EmfWriter& ExcludeClipRect(int32_t l, int32_t t, int32_t r, int32_t b);
  EmfWriter& Comment(std::span<const uint8_t> data);
  // Region in device units as RGNDATA (rects as given; the caller keeps them banded if it wants).
  EmfWriter& ExtSelectClipRgn(uint32_t mode, std::span<const RECTL> rects);
  EmfWriter& OffsetClipRgn(int32_t dx, int32_t dy);
  EmfWriter& SetMetaRgn();

  // Paths and curves.
  EmfWriter& BeginPath();
  EmfWriter& EndPath();
  EmfWriter& CloseFigure();
  EmfWriter& AbortPath();
  EmfWriter& FillPath();
  EmfWriter& StrokePath();
  EmfWriter& StrokeAndFillPath();
  EmfWriter& SelectClipPath(uint32_t mode);
  EmfWriter& PolyBezier16(std::span<const POINTL> pts);
  EmfWriter& PolyBezierTo16(std::span<const POINTL> pts);
  EmfWriter& Arc(RECTL box, POINTL start, POINTL end);
  EmfWriter& Chord(RECTL box, POINTL start, POINTL end);
  EmfWriter& Pie(RECTL box, POINTL start, POINTL end);
  EmfWriter& SetArcDirection(uint32_t direction);
  EmfWriter& SetMiterLimit(uint32_t limit);

  // Text. The font record carries a plain LOGFONTW; face names are ASCII here.
  struct Font {
    int32_t height = 0, width = 0, escapement = 0, orientation = 0, weight = 400;
    uint8_t italic = 0, underline = 0, strike_out = 0, charset = 1, out_precision = 0,
            clip_precision = 0, quality = 3, pitch_and_family = 0;
    const char* face = "";
  };
  EmfWriter& ExtCreateFontIndirectW(uint32_t ih, const Font& font);
  EmfWriter& SetTextAlign(uint32_t align);
  // ASCII text as UTF-16; dx empty writes offDx = 0 (no spacing array).
  EmfWriter& ExtTextOutW(int32_t x, int32_t y, uint32_t options, RECTL rect, const char* text,
                         std::span<const int32_t> dx, uint32_t graphics_mode = 1);

  // Palettes: entries as 0x00BBGGRR COLORREF values (flags byte 0).
  EmfWriter& CreatePalette(uint32_t ih, std::span<const COLORREF> entries);
  EmfWriter& SelectPalette(uint32_t ih);
  EmfWriter& RealizePalette();

  // Blits. rop is the ternary raster operation; a source-less ROP may pass dib = nullptr.
  EmfWriter& BitBlt(int32_t x, int32_t y, int32_t cx, int32_t cy, uint32_t rop, int32_t x_src,
                    int32_t y_src, const PackedDibParts* dib, uint32_t usage = 0,
                    COLORREF bk_src = 0);
  EmfWriter& StretchBlt(int32_t x, int32_t y, int32_t cx, int32_t cy, uint32_t rop, int32_t x_src,
                        int32_t y_src, int32_t cx_src, int32_t cy_src, const PackedDibParts* dib,
                        uint32_t usage = 0, COLORREF bk_src = 0);
  // EMR_ALPHABLEND: the StretchBlt layout with the BLENDFUNCTION bytes where the ROP goes.
  EmfWriter& AlphaBlend(int32_t x, int32_t y, int32_t cx, int32_t cy, int32_t x_src, int32_t y_src,
                        int32_t cx_src, int32_t cy_src, uint8_t constant_alpha, uint8_t alpha_format,
                        const PackedDibParts& dib);
  EmfWriter& StretchDIBits(int32_t x, int32_t y, int32_t cx, int32_t cy, int32_t x_src,
                           int32_t y_src, int32_t cx_src, int32_t cy_src,
                           const PackedDibParts& dib, uint32_t usage, uint32_t rop);
  EmfWriter& SetDIBitsToDevice(int32_t x, int32_t y, int32_t x_src, int32_t y_src, int32_t cx_src,
                               int32_t cy_src, uint32_t start_scan, uint32_t scans,
                               const PackedDibParts& dib, uint32_t usage);

  // Knobs for malformed files, applied by Finish().
  enum class HeaderSize : uint32_t { k88 = 88, k100 = 100, k108 = 108 };
  EmfWriter& SetHeaderSize(HeaderSize size) { header_size_ = size; return *this; }
  EmfWriter& OverrideRecordCount(uint32_t n) { record_count_override_ = n; return *this; }
  EmfWriter& OverrideByteCount(uint32_t n) { byte_count_override_ = n; return *this; }
  EmfWriter& OverrideHandleCount(uint16_t n) { handle_count_override_ = n; return *this; }
  EmfWriter& OmitEof() { omit_eof_ = true; return *this; }
  // Overwrites bytes at an absolute offset of the finished file (grows it if needed).
  EmfWriter& Patch(size_t offset, std::span<const uint8_t> bytes);
  EmfWriter& PatchU32(size_t offset, uint32_t v);

  // Offset that the next record will start at in the finished file.
  size_t NextRecordOffset() const;

  // Appends EOF; fixes nBytes, nRecords, nHandles (max index + 1).
  Bytes Finish();

 private:
  EmfWriter& Begin(uint32_t type, size_t* start);
  EmfWriter& End(size_t start);
  void NoteHandle(uint32_t ih);
  EmfWriter& Poly32(uint32_t type, std::span<const POINTL> pts);
  EmfWriter& Poly16(uint32_t type, std::span<const POINTL> pts);
  EmfWriter& PolyPoly32(uint32_t type, std::span<const std::vector<POINTL>> polys);
  EmfWriter& PolyPoly16(uint32_t type, std::span<const std::vector<POINTL>> polys);
  EmfWriter& BrushWithDib(uint32_t type, uint32_t ih, uint32_t usage, const PackedDibParts& dib);

  RECTL frame_;
  RECTL bounds_;
  SIZEL device_px_;
  SIZEL device_mm_;
  ByteSink body_;  // records after the header
  uint32_t records_ = 0;
  uint32_t max_handle_ = 0;
  HeaderSize header_size_ = HeaderSize::k108;
  std::optional<uint32_t> record_count_override_;
  std::optional<uint32_t> byte_count_override_;
  std::optional<uint16_t> handle_count_override_;
  bool omit_eof_ = false;
  struct PatchAt {
    size_t offset;
    Bytes bytes;
  };
  std::vector<PatchAt> patches_;
};

// WMF: METAHEADER + records, optionally behind the 22-byte placeable header.
class WmfWriter {
 public:
  struct Placeable {
    int16_t left = 0, top = 0, right = 0, bottom = 0;
    uint16_t units_per_inch = 1440;
    std::optional<uint16_t> checksum_override;  // wrong checksums for malformed cases
    uint32_t key = 0x9AC6CDD7u;
  };

  // Raw record: params are 16-bit words in file order.
  WmfWriter& Record(uint16_t function, std::span<const uint16_t> params);
  WmfWriter& Record(uint16_t function, std::initializer_list<uint16_t> params) {
    return Record(function, std::span<const uint16_t>(params.begin(), params.size()));
  }
  WmfWriter& RecordBytes(uint16_t function, std::span<const uint8_t> payload);  // padded to 2

  // Typed helpers take arguments in call order and write them in the file's (reversed) order.
  WmfWriter& SetWindowOrg(int16_t x, int16_t y);
  WmfWriter& SetWindowExt(int16_t cx, int16_t cy);
  WmfWriter& SetViewportOrg(int16_t x, int16_t y);
  WmfWriter& SetViewportExt(int16_t cx, int16_t cy);
  WmfWriter& SetMapMode(uint16_t mode);
  WmfWriter& SetBkMode(uint16_t mode);
  WmfWriter& SetBkColor(COLORREF color);
  WmfWriter& SetRop2(uint16_t rop2);
  WmfWriter& SetPolyFillMode(uint16_t mode);
  WmfWriter& CreatePenIndirect(uint16_t style, int16_t width, COLORREF color);  // takes a slot
  WmfWriter& CreateBrushIndirect(uint16_t style, COLORREF color, uint16_t hatch);
  WmfWriter& SelectObject(uint16_t index);
  WmfWriter& DeleteObject(uint16_t index);
  WmfWriter& Rectangle(int16_t l, int16_t t, int16_t r, int16_t b);
  WmfWriter& Ellipse(int16_t l, int16_t t, int16_t r, int16_t b);
  WmfWriter& Polygon(std::span<const POINTS> pts);
  WmfWriter& Polyline(std::span<const POINTS> pts);
  WmfWriter& PolyPolygon(std::span<const std::vector<POINTS>> polys);
  WmfWriter& MoveTo(int16_t x, int16_t y);
  WmfWriter& LineTo(int16_t x, int16_t y);
  WmfWriter& SetPixel(int16_t x, int16_t y, COLORREF color);
  WmfWriter& SaveDC();
  WmfWriter& RestoreDC(int16_t relative);
  WmfWriter& IntersectClipRect(int16_t l, int16_t t, int16_t r, int16_t b);
  WmfWriter& ExcludeClipRect(int16_t l, int16_t t, int16_t r, int16_t b);
  WmfWriter& PatBlt(int16_t x, int16_t y, int16_t cx, int16_t cy, uint32_t rop);
  WmfWriter& StretchDib(int16_t x, int16_t y, int16_t cx, int16_t cy, int16_t x_src, int16_t y_src,
                        int16_t cx_src, int16_t cy_src, uint16_t usage, uint32_t rop,
                        const PackedDibParts& dib);
  WmfWriter& Escape(uint16_t function, std::span<const uint8_t> data);

  // Knobs.
  WmfWriter& OverrideSizeWords(uint32_t n) { size_override_ = n; return *this; }
  WmfWriter& OverrideObjectCount(uint16_t n) { objects_override_ = n; return *this; }
  WmfWriter& OmitEof() { omit_eof_ = true; return *this; }
  // Uses the disk-metafile type (2) instead of memory (1).
  WmfWriter& SetType(uint16_t type) { type_ = type; return *this; }

  // Appends META_EOF; fixes mtSize, mtMaxRecord, mtNoObjects (objects created).
  Bytes Finish(std::optional<Placeable> placeable = std::nullopt);

 private:
  ByteSink body_;
  uint32_t max_record_words_ = 3;
  uint16_t objects_ = 0;
  uint16_t type_ = 1;
  std::optional<uint32_t> size_override_;
  std::optional<uint16_t> objects_override_;
  bool omit_eof_ = false;
};

}  // namespace qel::test
