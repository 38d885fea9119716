// fuzz_make_seeds DIR: writes small EMF and WMF files that reach each record family, as starting
// points for the fuzz targets (each with an option byte appended). A tool, not part of the product.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/emf_writer.h"

using qel::test::Bytes;
using qel::test::DibDesc;
using qel::test::EmfWriter;
using qel::test::PackDib;
using qel::test::WmfWriter;

namespace {

// Builds small metafiles in memory and writes each one to the directory given on the command line.
// Every block in main starts a fresh writer, chains the records of one family (shapes, polygons,
// mapping, DIB blits, extended pens, WMF, text), and passes the finished bytes to Write, while Dib
// supplies the sample bitmaps. Write appends the option byte, which the fuzz targets split off
// again before they use the rest as the file. The blocks do not depend on each other, but within a
// chain an object must be created before it is selected.
void Write(const std::filesystem::path& dir, const std::string& name, Bytes bytes, uint8_t option) {
  bytes.push_back(option);
  std::ofstream out(dir / name, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Fills in whatever the depth and compression call for: a colour table up to 8 bits, masks for
// BI_BITFIELDS, and then the bits. A negative height describes a top-down image and counts by its
// magnitude when the bits are sized.
DibDesc Dib(int32_t width, int32_t height, uint16_t bit_count, uint32_t compression = BI_RGB) {
  DibDesc d;
  d.width = width;
  d.height = height;
  d.bit_count = bit_count;
  d.compression = compression;
  if (bit_count <= 8) {
    for (uint32_t i = 0; i < (1u << bit_count); ++i) d.colors.push_back(i * 0x010203u);
  }
  if (compression == BI_BITFIELDS) {
    // 16-bit images get 5-6-5 masks, other depths 8-8-8.
    d.masks[0] = bit_count == 16 ? 0xF800 : 0xFF0000;
    d.masks[1] = bit_count == 16 ? 0x07E0 : 0x00FF00;
    d.masks[2] = bit_count == 16 ? 0x001F : 0x0000FF;
  }
  if (compression == BI_RLE8) {
    // The RLE streams are fixed and do not follow width or height, so a caller that asks for
    // another size still gets the same bytes.
    d.bits = {3, 1, 2, 5, 0, 0, 0, 3, 7, 8, 9, 0, 0, 2, 1, 1, 4, 6, 0, 1};
  } else if (compression == BI_RLE4) {
    d.bits = {4, 0x12, 0, 0, 0, 4, 0x34, 0x56, 0, 2, 1, 0, 3, 0x78, 0, 1};
  } else {
    const uint32_t stride = qel::test::DibStride(width, bit_count);
    d.bits.resize(static_cast<size_t>(stride) * static_cast<size_t>(height < 0 ? -height : height));
    // Gives 11, 48, 85 and so on. As 37 is odd, the pattern runs through all 256 byte values
    // before it repeats.
    for (size_t i = 0; i < d.bits.size(); ++i) d.bits[i] = static_cast<uint8_t>(i * 37u + 11u);
  }
  return d;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: fuzz_make_seeds DIR\n");
    return 2;
  }
  const std::filesystem::path dir = argv[1];
  std::filesystem::create_directories(dir);
  // The frame is in hundredths of a millimetre, so 20 by 15 mm, while the bounds are in device
  // units.
  const RECTL frame{0, 0, 2000, 1500};
  const RECTL bounds{0, 0, 75, 56};

  {
    EmfWriter w(frame, bounds);
    // EMF object numbers start at 1, because 0 stands for the metafile itself. Both objects are
    // deleted while still selected, a case the player has to cope with.
    w.CreatePen(1, PS_DASH, 1, RGB(200, 0, 0)).Select(1).CreateBrush(2, BS_HATCHED, RGB(0, 90, 0), HS_DIAGCROSS)
        .Select(2).SetBkMode(TRANSPARENT).Rectangle(2, 2, 60, 40).Ellipse(10, 5, 70, 50)
        .RoundRect(1, 1, 30, 30, 8, 8).SetRop2(R2_XORPEN).MoveTo(0, 0).LineTo(70, 50).Delete(1).Delete(2);
    Write(dir, "emf-shapes.emf", w.Finish(), 0);
  }
  {
    EmfWriter w(frame, bounds);
    const POINTL pts[] = {{1, 1}, {60, 5}, {30, 50}, {5, 30}, {50, 45}};
    const std::vector<std::vector<POINTL>> polys = {{{1, 1}, {20, 1}, {10, 20}}, {{30, 30}, {60, 30}, {45, 55}, {35, 40}}};
    // The same points go through the 32-bit and the 16-bit records, so both coordinate widths are
    // reached.
    w.SetPolyFillMode(WINDING).Polygon(pts).Polyline(pts).Polygon16(pts).Polyline16(pts).PolylineTo16(pts)
        .PolyPolygon(polys).PolyPolygon16(polys).PolyPolyline16(polys).SetPixelV(3, 3, RGB(1, 2, 3));
    Write(dir, "emf-polys.emf", w.Finish(), 26);
  }
  {
    EmfWriter w(frame, bounds);
    // A rotation of about 23 degrees with a scale of about 0.76, then a shift by 10 and 5.
    XFORM xf{0.7f, 0.3f, -0.3f, 0.7f, 10.0f, 5.0f};
    // The mapping mode comes first because extents have no effect in MM_TEXT. The negative
    // viewport extent flips y: logical 5 maps to 56 and logical 105 to 0. The transforms and clips
    // sit between SaveDC and RestoreDC, so the last ellipse is drawn with the mapping alone.
    w.SetMapMode(MM_ANISOTROPIC).SetWindowExt(100, 100).SetViewportExt(75, -56).SetWindowOrg(-5, 5)
        .SetViewportOrg(0, 56).SaveDC().SetWorldTransform(xf).ModifyWorldTransform(xf, MWT_LEFTMULTIPLY)
        .IntersectClipRect(5, 5, 80, 80).ExcludeClipRect(20, 20, 30, 30).Rectangle(0, 0, 100, 100)
        .RestoreDC(-1).SetBrushOrg(3, 4).Ellipse(0, 0, 50, 50);
    Write(dir, "emf-mapping.emf", w.Finish(), 50);
  }
  {
    struct Case {
      const char* name;
      DibDesc dib;
    };
    const Case cases[] = {
        {"emf-stretchdibits-1.emf", Dib(13, 7, 1)},       {"emf-stretchdibits-4.emf", Dib(9, -6, 4)},
        {"emf-stretchdibits-8.emf", Dib(11, 9, 8)},       {"emf-stretchdibits-16.emf", Dib(7, 5, 16)},
        {"emf-stretchdibits-24.emf", Dib(6, 6, 24)},      {"emf-stretchdibits-32.emf", Dib(5, -5, 32)},
        {"emf-stretchdibits-rle8.emf", Dib(8, 4, 8, BI_RLE8)}, {"emf-stretchdibits-rle4.emf", Dib(8, 4, 4, BI_RLE4)},
        {"emf-stretchdibits-565.emf", Dib(6, 3, 16, BI_BITFIELDS)},
    };
    uint8_t option = 0;
    for (const Case& c : cases) {
      EmfWriter w(frame, bounds);
      const auto parts = PackDib(c.dib);
      // The source height is passed as a magnitude, since the sign only tells the row order. Three
      // scans fit every case, the shortest image having 3 rows. PATINVERT uses no source, so that
      // BitBlt has no bitmap.
      w.SetStretchBltMode(COLORONCOLOR)
          .StretchDIBits(2, 2, 50, 40, 0, 0, c.dib.width, c.dib.height < 0 ? -c.dib.height : c.dib.height, parts,
                         DIB_RGB_COLORS, SRCCOPY)
          .SetDIBitsToDevice(40, 30, 0, 0, c.dib.width, 3, 0, 3, parts, DIB_RGB_COLORS)
          .BitBlt(1, 1, 20, 20, SRCINVERT, 0, 0, &parts).StretchBlt(0, 0, 30, 10, 0x00B8074Au, 0, 0, 4, 4, &parts)
          .BitBlt(10, 10, 30, 30, PATINVERT, 0, 0, nullptr)
          .CreateDibPatternBrush(1, DIB_RGB_COLORS, parts).Select(1).Rectangle(0, 0, 70, 50);
      Write(dir, c.name, w.Finish(), option);
      // Gives each case its own option: 0, 37, 74 and so on to 222, then 259 wraps to 3, and the
      // last gets 40.
      option = static_cast<uint8_t>(option + 37);
    }
  }
  {
    EmfWriter w(frame, bounds);
    const uint32_t dashes[] = {3, 1, 2, 2};
    // Pen 1 carries its own dash lengths, while PS_ALTERNATE takes none. Pen 2 is not deleted by
    // any record, so it is left for the player to free at the end.
    w.ExtCreatePen(1, PS_GEOMETRIC | PS_USERSTYLE | PS_ENDCAP_FLAT, 5, BS_SOLID, RGB(9, 9, 200), 0, dashes)
        .Select(1).Polyline(std::vector<POINTL>{{0, 0}, {50, 30}, {70, 5}}).Delete(1)
        .ExtCreatePen(2, PS_COSMETIC | PS_ALTERNATE, 1, BS_SOLID, RGB(0, 0, 0), 0).Select(2).LineTo(60, 60)
        .SelectStock(BLACK_PEN).SelectStock(NULL_BRUSH).Rectangle(5, 5, 40, 40);
    Write(dir, "emf-extpens.emf", w.Finish(), 123);
  }
  {
    WmfWriter w;
    // WMF objects have no number in their creation record: each takes the lowest free index from
    // 0, so the pen is 0 and the brush 1. Changing the order of creation changes what SelectObject
    // means.
    w.SetWindowOrg(0, 0).SetWindowExt(100, 80).SetMapMode(MM_ANISOTROPIC).CreatePenIndirect(PS_SOLID, 2, RGB(255, 0, 0))
        .SelectObject(0).CreateBrushIndirect(BS_SOLID, RGB(0, 0, 255), 0).SelectObject(1).Rectangle(5, 5, 90, 70)
        .Ellipse(10, 10, 50, 50).MoveTo(0, 0).LineTo(100, 80).DeleteObject(0);
    WmfWriter::Placeable placeable;
    placeable.right = 100;
    placeable.bottom = 80;
    placeable.units_per_inch = 576;
    Write(dir, "wmf-placeable.wmf", w.Finish(placeable), 1);
    // The same records without the placeable header, so that the file itself gives no size or
    // units per inch.
    Write(dir, "wmf-plain.wmf", w.Finish(), 1);
  }
  {
    WmfWriter w;
    const DibDesc d = Dib(11, 9, 8);
    // The 11 by 9 source rectangle must match the size given to Dib above.
    w.SetWindowExt(120, 90).SetMapMode(MM_ANISOTROPIC).StretchDib(0, 0, 120, 90, 0, 0, 11, 9, DIB_RGB_COLORS, SRCCOPY, PackDib(d))
        .PatBlt(3, 3, 30, 30, PATINVERT).SetPixel(4, 4, RGB(1, 2, 3));
    WmfWriter::Placeable placeable;
    placeable.right = 120;
    placeable.bottom = 90;
    placeable.units_per_inch = 576;
    Write(dir, "wmf-stretchdib.wmf", w.Finish(placeable), 9);
  }
  // Text with the pinned fonts: faces of several charsets, escapement, spacing arrays, and each text
  // record kind, so the fuzzer starts from runs that reach glyphs of a selected font.
  {
    struct Face {
      const char* face;
      uint8_t charset;
      // In tenths of a degree, so 450 is 45 degrees and 2700 is 270.
      int32_t escapement;
    };
    const Face faces[] = {{"Arial", 0, 0},     {"Times New Roman", 161, 450}, {"Courier New", 177, 2700},
                          {"Symbol", 2, 0},    {"Wingdings", 2, 900},         {"MS Gothic", 128, 0}};
    // The option is also part of the file name, so the values must differ or one seed would
    // overwrite another. They run 16, 57, 98, 139, 180, 221.
    uint8_t option = 16;
    for (const Face& f : faces) {
      EmfWriter w(frame, bounds);
      EmfWriter::Font font;
      font.height = -14;
      font.escapement = f.escapement;
      // Kept equal to the escapement, as the compatible graphics mode expects.
      font.orientation = f.escapement;
      font.charset = f.charset;
      font.underline = 1;
      font.face = f.face;
      const int32_t dx[] = {7, 8, 9, 6, 7};
      const uint32_t text_a = 0x74736554u;  // "Test"
      // Offsets in the raw records count from the record start, including its 8-byte header. In
      // EMR_EXTTEXTOUTA 17 values come before the text, so it starts at 8 + 68 = 76, and its two
      // words put the spacing at 84. In EMR_POLYTEXTOUTW the first string is at 40 + 2 * 40 = 120.
      // Adding or removing a value means recomputing these.
      w.ExtCreateFontIndirectW(1, font).Select(1).SetTextAlign(TA_BASELINE | TA_CENTER).SetTextColor(RGB(0, 0, 200))
          .ExtTextOutW(5, 30, ETO_OPAQUE | ETO_CLIPPED, RECTL{2, 2, 60, 40}, "Fuzzy", dx)
          .SetTextAlign(TA_UPDATECP).ExtTextOutW(5, 45, 0, RECTL{0, 0, 0, 0}, "Ab", {})
          .Record(EMR_SMALLTEXTOUT, {10, 20, 4, 0x300, 1, 0, 0, text_a})
          .Record(EMR_EXTTEXTOUTA, {0, 0, 75, 56, 1, 0, 0, 3, 12, 5, 76, ETO_CLIPPED, 0, 0, 70, 50, 84,
                                    text_a, 0x21, 7, 7, 7, 7, 7})
          .Record(EMR_POLYTEXTOUTW, {0, 0, 75, 56, 1, 0, 0, 2,
                                     4, 10, 3, 120, 0, 0, 0, 0, 0, 128,
                                     4, 30, 3, 140, ETO_OPAQUE, 1, 1, 40, 40, 148,
                                     0x00620061u, 0x00000063u, 5, 6, 7,
                                     0x00790078u, 0x0000007Au, 8, 8, 8})
          .Delete(1);
      Write(dir, std::string("emf-text-") + std::to_string(option) + ".emf", w.Finish(), option);
      option = static_cast<uint8_t>(option + 41);
    }
  }
  {
    WmfWriter w;
    std::vector<uint8_t> font(50, 0);
    font[0] = 0xF2;  // height -14
    font[1] = 0xFF;
    font[4] = 0x84;  // escapement 900
    font[5] = 0x03;
    font[8] = 0x90;  // weight 400
    font[9] = 0x01;
    font[14] = 161;  // Greek charset
    const char face[] = "Times New Roman";
    // The terminator is not copied; the zeros already in the vector end the name.
    std::copy(face, face + sizeof face - 1, font.begin() + 18);
    // The five letters are padded with a zero to a whole number of 16-bit words, and y comes
    // before x.
    const uint8_t text_out[] = {5, 0, 'H', 'e', 'l', 'l', 'o', 0, 20, 0, 5, 0};
    const uint8_t ext_text_out[] = {40, 0, 5, 0, 3, 0, ETO_OPAQUE, 0, 1, 0, 1, 0, 60, 0, 50, 0,
                                    0xE1, 0xE2, 0xE3, 0, 9, 0, 9, 0, 9, 0};
    // The font is the first object created, so it has index 0, and it is selected before the two
    // text records so that they use it.
    w.SetWindowExt(100, 80).SetMapMode(MM_ANISOTROPIC).RecordBytes(0x02FB, font).SelectObject(0)
        .RecordBytes(0x0521, text_out).RecordBytes(0x0A32, ext_text_out);
    WmfWriter::Placeable placeable;
    placeable.right = 100;
    placeable.bottom = 80;
    placeable.units_per_inch = 576;
    Write(dir, "wmf-text.wmf", w.Finish(placeable), 0);
  }
  return 0;
}
