// Records played beyond the original set: PNG and JPEG streams inside STRETCHDIBITS and
// SETDIBITSTODEVICE (decoded here, where the platform's screen DCs draw nothing), and the bounds every
// new record's counts and offsets are checked against. Streams are encoded by the tests themselves.
#include <gtest/gtest.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <vector>

#include <jpeglib.h>
#include <png.h>

#include "emf_stats.h"
#include "image_decode.h"
#include "qel_gdi_api.h"
#include "tests/support/emf_writer.h"

namespace {

using qel::test::Bytes;
using qel::test::EmfWriter;

// The value lies outside the range of Picture(), whose results run from 0x203000 to 0x809055, so a
// pixel equal to it was left untouched and cannot be mistaken for a drawn one.
constexpr uint32_t kBackground = 0xABCDEF;

// A memory DC on a 32-bit top-down DIB section.
class Canvas {
 public:
  // The negative height makes the section top-down, so row 0 is the first in memory. At 32 bits a
  // row needs no padding, which is why the pixel index is plainly y * width + x.
  Canvas(int width, int height) : width_(width) {
    dc_ = CreateCompatibleDC(nullptr);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    bitmap_ = CreateDIBSection(dc_, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    bits_ = static_cast<uint32_t*>(bits);
    old_ = SelectObject(dc_, bitmap_);
    // The fill goes straight to the section's memory, not through GDI, so the tests' starting
    // colour does not depend on the drawing code they exercise.
    for (int i = 0; i < width * height; ++i) bits_[i] = kBackground;
  }
  ~Canvas() {
    // A bitmap still selected into a DC cannot be deleted, so the DC's original bitmap goes back
    // in first. The section's memory, and bits_ with it, ends at DeleteObject.
    SelectObject(dc_, old_);
    DeleteObject(bitmap_);
    DeleteDC(dc_);
  }
  // Copying is barred because a second owner would release the same DC and bitmap again in its
  // destructor.
  Canvas(const Canvas&) = delete;
  Canvas& operator=(const Canvas&) = delete;
  HDC dc() const { return dc_; }
  // Masks off the top byte, which carries no colour in a 32-bit DIB. The result is 0xRRGGBB, the
  // layout Picture() uses, whereas a COLORREF keeps red in the low byte. Callers must keep x and y
  // inside the canvas.
  uint32_t At(int x, int y) const { return bits_[y * width_ + x] & 0xFFFFFF; }

 private:
  int width_;
  HDC dc_ = nullptr;
  HBITMAP bitmap_ = nullptr;
  HGDIOBJ old_ = nullptr;
  uint32_t* bits_ = nullptr;
};

// One logical unit per pixel on a 1000 px / 100 mm reference device.
EmfWriter Writer(int w, int h) {
  // The frame is in hundredths of a millimetre: 1000 px over 100 mm gives 0.1 mm, or 10 units, per
  // pixel, so a 16 x 12 picture gets a 160 x 120 frame. The bounds are inclusive pixels, hence w -
  // 1 and h - 1.
  return EmfWriter(RECTL{0, 0, 10 * w, 10 * h}, RECTL{0, 0, w - 1, h - 1}, SIZEL{1000, 1000}, SIZEL{100, 100});
}

// Plays the bytes at the canvas origin and returns the counters of that playback. Pass the w and h
// that were given to Writer(), or the picture is scaled and the tests' pixel coordinates no longer
// hold.
qel::gdi::EmfSkipStats PlayInto(const Canvas& canvas, const Bytes& bytes, int w, int h) {
  // The counters are shared by playbacks, so they are cleared first; otherwise records counted by
  // an earlier case would show up in this result.
  qel::gdi::ResetEmfSkipStats();
  HENHMETAFILE emf = SetEnhMetaFileBits(static_cast<UINT>(bytes.size()), bytes.data());
  EXPECT_NE(emf, nullptr);
  const RECT rect{0, 0, w, h};
  EXPECT_TRUE(PlayEnhMetaFile(canvas.dc(), emf, &rect));
  DeleteEnhMetaFile(emf);
  return qel::gdi::ReadEmfSkipStats();
}

// A 4 x 3 picture: each pixel its own colour, so a flipped or shifted row shows.
uint32_t Picture(int x, int y) { return static_cast<uint32_t>(0x200000 * (x + 1) + 0x3000 * (y + 1) + 0x11 * (x + y)); }

// Encodes the Picture() pattern losslessly, rows from the top, so tests can demand exact colours
// after decoding.
Bytes EncodePng(int w, int h) {
  std::vector<uint8_t> rgb;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const uint32_t c = Picture(x, y);
      rgb.push_back(static_cast<uint8_t>(c >> 16));
      rgb.push_back(static_cast<uint8_t>(c >> 8));
      rgb.push_back(static_cast<uint8_t>(c));
    }
  }
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(w);
  image.height = static_cast<png_uint_32>(h);
  image.format = PNG_FORMAT_RGB;
  png_alloc_size_t size = 0;
  // With a null buffer libpng only reports the size it needs; the second call writes into a buffer
  // of that size. The row stride of 0 means tightly packed rows, as built above.
  EXPECT_TRUE(png_image_write_to_memory(&image, nullptr, &size, 0, rgb.data(), 0, nullptr));
  Bytes out(size);
  EXPECT_TRUE(png_image_write_to_memory(&image, out.data(), &size, 0, rgb.data(), 0, nullptr));
  // The second call sets size to the bytes actually written, so the vector is cut to that length
  // and no padding follows the stream.
  out.resize(size);
  return out;
}

// Flat colour blocks survive JPEG's loss well enough to compare within a small tolerance.
Bytes EncodeJpeg(int w, int h, uint32_t color) {
  jpeg_compress_struct cinfo{};
  jpeg_error_mgr err{};
  cinfo.err = jpeg_std_error(&err);
  jpeg_create_compress(&cinfo);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  // Given a null buffer, libjpeg allocates one and grows it as needed. The pointer and the size
  // are final only after jpeg_finish_compress, so nothing may read them earlier.
  jpeg_mem_dest(&cinfo, &buffer, &size);
  cinfo.image_width = static_cast<JDIMENSION>(w);
  cinfo.image_height = static_cast<JDIMENSION>(h);
  cinfo.input_components = 3;
  cinfo.in_color_space = JCS_RGB;
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, 100, TRUE);
  jpeg_start_compress(&cinfo, TRUE);
  // The picture is one flat colour, so a single RGB row is built and handed over again for each
  // scanline.
  std::vector<uint8_t> row(static_cast<size_t>(w) * 3);
  for (int x = 0; x < w; ++x) {
    row[3 * x] = static_cast<uint8_t>(color >> 16);
    row[3 * x + 1] = static_cast<uint8_t>(color >> 8);
    row[3 * x + 2] = static_cast<uint8_t>(color);
  }
  while (cinfo.next_scanline < cinfo.image_height) {
    JSAMPROW p = row.data();
    jpeg_write_scanlines(&cinfo, &p, 1);
  }
  jpeg_finish_compress(&cinfo);
  // The stream is copied out before the buffer goes. jpeg_destroy_compress does not release the
  // memory that jpeg_mem_dest allocated, which leaves the free to the caller.
  Bytes out(buffer, buffer + size);
  jpeg_destroy_compress(&cinfo);
  std::free(buffer);
  return out;
}

// EMR_STRETCHDIBITS (81) or EMR_SETDIBITSTODEVICE (80) whose header names the stream.
Bytes StreamRecordFile(uint32_t type, uint32_t compression, const Bytes& stream, int32_t width, int32_t height,
                       int32_t dst_x, int32_t dst_y, int32_t cx, int32_t cy, uint32_t size_image = 0) {
  // The picture is always 16 x 12, the size of the canvases it is played on.
  EmfWriter w = Writer(16, 12);
  // Bytes before the bitmap header, counting the 8 bytes of record type and size that are not in
  // p: 18 words make 72 + 8 = 80 for STRETCHDIBITS, 17 words make 68 + 8 = 76 for
  // SETDIBITSTODEVICE. Offsets count from the record's start, so in a STRETCHDIBITS record the
  // stream begins at 80 + 40 = 120. Adding a word to p means changing this number too.
  const uint32_t fixed = type == EMR_STRETCHDIBITS ? 80 : 76;
  const uint32_t off_bmi = fixed, cb_bmi = 40;
  const uint32_t off_bits = off_bmi + cb_bmi;
  const uint32_t cb_bits = static_cast<uint32_t>(stream.size());
  // The source extent is stored positive even for a top-down picture; only the height in the
  // bitmap header keeps the sign.
  std::vector<uint32_t> p = {0, 0, 15, 11, static_cast<uint32_t>(dst_x), static_cast<uint32_t>(dst_y), 0, 0,
                             static_cast<uint32_t>(width), static_cast<uint32_t>(height < 0 ? -height : height),
                             off_bmi, cb_bmi, off_bits, cb_bits, DIB_RGB_COLORS};
  if (type == EMR_STRETCHDIBITS) {
    p.push_back(SRCCOPY);
    p.push_back(static_cast<uint32_t>(cx));
    p.push_back(static_cast<uint32_t>(cy));
  } else {
    // This record has no destination size; it carries a first scan line of 0 and a scan count
    // covering the whole picture, so cx and cy are not used here.
    p.push_back(0);
    p.push_back(static_cast<uint32_t>(height < 0 ? -height : height));
  }
  // A 40-byte BITMAPINFOHEADER with one plane and a bit count of 0, since for BI_PNG and BI_JPEG
  // the stream itself states its depth. A size_image of 0 stands for the stream's real length.
  p.insert(p.end(), {40, static_cast<uint32_t>(width), static_cast<uint32_t>(height), 1u | (0u << 16), compression,
                     size_image == 0 ? cb_bits : size_image, 0, 0, 0, 0});
  std::vector<uint8_t> bytes(p.size() * 4);
  std::memcpy(bytes.data(), p.data(), bytes.size());
  bytes.insert(bytes.end(), stream.begin(), stream.end());
  w.RecordBytes(type, bytes);
  return w.Finish();
}

// For SETDIBITSTODEVICE the record cannot scale, yet the test still derives its scale from cx and
// cy, so such rows must give the picture's own 4 x 3.
struct StreamCase {
  const char* name;
  uint32_t type;
  int32_t height;  // header height: negative for top-down
  int32_t cx, cy;  // STRETCHDIBITS destination size
};

class PngRecordTest : public ::testing::TestWithParam<StreamCase> {};

TEST_P(PngRecordTest, DrawsEveryPixelInPlace) {
  const StreamCase& c = GetParam();
  const Bytes file = StreamRecordFile(c.type, BI_PNG, EncodePng(4, 3), 4, c.height, 2, 1, c.cx, c.cy);
  Canvas canvas(16, 12);
  const auto stats = PlayInto(canvas, file, 16, 12);
  EXPECT_EQ(stats.skipped_total, 0u);
  EXPECT_EQ(stats.bad_records, 0u);
  // Whole-number scale factors: 8 x 6 gives 2 and 2, so canvas pixel (7, 4), which is x = 5 and y
  // = 3 inside the picture, must show Picture(2, 1). The expectation is the same for both signs of
  // the height.
  const int sx = c.cx / 4, sy = c.cy / 3;
  for (int y = 0; y < 3 * sy; ++y) {
    for (int x = 0; x < 4 * sx; ++x) {
      SCOPED_TRACE(testing::Message() << x << "," << y);
      EXPECT_EQ(canvas.At(2 + x, 1 + y), Picture(x / sx, y / sy));
    }
  }
  // The columns just left and right of the picture must keep the background, which catches a
  // picture drawn one pixel too wide or shifted.
  EXPECT_EQ(canvas.At(1, 1), kBackground);
  EXPECT_EQ(canvas.At(2 + 4 * sx, 1), kBackground);
}

// The names become part of the test names, so they must be unique and made of letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Records, PngRecordTest,
                         ::testing::Values(StreamCase{"stretch_bottom_up", EMR_STRETCHDIBITS, 3, 4, 3},
                                           StreamCase{"stretch_top_down", EMR_STRETCHDIBITS, -3, 4, 3},
                                           StreamCase{"stretch_doubled", EMR_STRETCHDIBITS, 3, 8, 6},
                                           StreamCase{"setdibits_bottom_up", EMR_SETDIBITSTODEVICE, 3, 4, 3},
                                           StreamCase{"setdibits_top_down", EMR_SETDIBITSTODEVICE, -3, 4, 3}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(JpegRecord, DrawsTheDecodedColour) {
  const Bytes file = StreamRecordFile(EMR_STRETCHDIBITS, BI_JPEG, EncodeJpeg(8, 8, 0x3080C0), 8, 8, 4, 2, 8, 8);
  Canvas canvas(16, 12);
  const auto stats = PlayInto(canvas, file, 16, 12);
  EXPECT_EQ(stats.bad_records, 0u);
  for (int y = 2; y < 10; ++y) {
    for (int x = 4; x < 12; ++x) {
      const uint32_t got = canvas.At(x, y);
      // Channels are compared one by one, since a difference of 1 in red would be 65536 in the
      // packed value. Blue, 0xC0 or 192, passes from 189 to 195.
      for (int shift : {0, 8, 16}) {
        const int want = static_cast<int>((0x3080C0u >> shift) & 0xFF), have = static_cast<int>((got >> shift) & 0xFF);
        EXPECT_NEAR(have, want, 3) << x << "," << y;
      }
    }
  }
  EXPECT_EQ(canvas.At(3, 2), kBackground);
}

// Broken streams: nothing drawn, the record counted as malformed, playback going on after it.
TEST(StreamRecord, BadStreamsAreRefusedAndPlaybackGoesOn) {
  Bytes png = EncodePng(4, 3);
  Bytes truncated(png.begin(), png.begin() + static_cast<ptrdiff_t>(png.size() / 2));
  Bytes garbage(64, 0x5A);
  Bytes jpeg = EncodeJpeg(8, 8, 0x102030);
  // Twenty bytes hold the 2-byte start marker and the 18-byte JFIF segment, so the stream looks
  // like a JPEG but stops before its tables and frame header.
  Bytes jpeg_cut(jpeg.begin(), jpeg.begin() + 20);
  // A PNG whose header claims 70000 x 70000 pixels (the CRC is not what stops it).
  Bytes huge = png;
  const uint8_t side[4] = {0x00, 0x01, 0x11, 0x70};
  // In a PNG the width follows 8 bytes of signature, 4 of chunk length and 4 of chunk type, hence
  // offset 16, with the height at 20. Both are big-endian: 0x00011170 is 70000.
  std::memcpy(&huge[16], side, 4);
  std::memcpy(&huge[20], side, 4);
  struct Bad {
    const char* name;
    uint32_t compression;
    Bytes stream;
  } cases[] = {{"png truncated", BI_PNG, truncated},   {"png garbage", BI_PNG, garbage},
               {"png huge", BI_PNG, huge},             {"jpeg garbage", BI_JPEG, garbage},
               {"jpeg header only", BI_JPEG, jpeg_cut}};
  for (const Bad& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes file = StreamRecordFile(EMR_STRETCHDIBITS, c.compression, c.stream, 4, 3, 2, 1, 4, 3);
    Canvas canvas(16, 12);
    const auto stats = PlayInto(canvas, file, 16, 12);
    // Exactly one: the rest of the metafile is well formed, so only the stream can be to blame.
    // PlayInto() also requires the playback as a whole to succeed.
    EXPECT_EQ(stats.bad_records, 1u);
    EXPECT_EQ(canvas.At(2, 1), kBackground);
  }
}

TEST(StreamRecord, DecodersRejectPicturesPastTheLimits) {
  qel::gdi::DecodedImage image;
  const Bytes wide = EncodeJpeg(8, 8, 0);
  Bytes patched = wide;
  // SOF0 height and width fields: 61440 x 61440 is within libjpeg's sides but past the pixel limit.
  for (size_t i = 0; i + 8 < patched.size(); ++i) {
    // After the marker come 2 bytes of length and 1 of precision, which puts the height at i + 5
    // and the width at i + 7. 0xF000 is 61440. The loop bound keeps i + 8 inside the stream.
    if (patched[i] == 0xFF && patched[i + 1] == 0xC0) {
      patched[i + 5] = patched[i + 7] = 0xF0;
      patched[i + 6] = patched[i + 8] = 0x00;
      break;
    }
  }
  EXPECT_EQ(qel::gdi::DecodeJpeg(patched.data(), patched.size(), &image), qel::gdi::ImageDecodeFail::kTooLarge);
  // The same stream without the patch decodes into the same image object, so the refusal above
  // came from the size alone.
  EXPECT_EQ(qel::gdi::DecodeJpeg(wide.data(), wide.size(), &image), qel::gdi::ImageDecodeFail::kNone);
  EXPECT_EQ(image.width, 8);
  EXPECT_EQ(qel::gdi::DecodePng(nullptr, 0, &image), qel::gdi::ImageDecodeFail::kBadData);
}

// EMR_GRADIENTFILL and the region records with counts past the record: refused, never read past.
TEST(RecordBounds, CountsPastTheRecordAreMalformed) {
  // The params follow the 8-byte record head. Some cases claim too much: 1000 vertices of 16 bytes
  // in a 52-byte record. Others pick counts whose byte size wraps in 32 bits, where a plain
  // product would pass: 0x10000000 region rectangles of 16 bytes come to 0. The rest end early or
  // carry an invalid mode or header size.
  struct Case {
    const char* name;
    uint32_t type;
    std::vector<uint32_t> params;
  } cases[] = {
      {"gradient vertices", EMR_GRADIENTFILL, {0, 0, 9, 9, 1000, 1, 0, 1, 1, 0, 0}},
      {"gradient elements", EMR_GRADIENTFILL, {0, 0, 9, 9, 2, 0x40000000, 0, 0, 0, 0, 0, 5, 5, 0, 0, 0, 1}},
      {"gradient huge counts", EMR_GRADIENTFILL, {0, 0, 9, 9, 0xFFFFFFFF, 0xFFFFFFFF, 2}},
      {"gradient bad mode", EMR_GRADIENTFILL, {0, 0, 9, 9, 0, 0, 7}},
      {"fillrgn short data", EMR_FILLRGN, {0, 0, 9, 9, 64, 1, 32, 1, 1, 16}},
      {"fillrgn rect count", EMR_FILLRGN, {0, 0, 9, 9, 48, 1, 32, 1, 0x10000000, 16, 0, 0, 9, 9, 0, 0, 9, 9}},
      {"paintrgn header size", EMR_PAINTRGN, {0, 0, 9, 9, 48, 31, 1, 1, 16, 0, 0, 9, 9, 0, 0, 9, 9}},
      {"framergn no stroke", EMR_FRAMERGN, {0, 0, 9, 9, 32, 1}},
      {"maskblt short", EMR_MASKBLT, {0, 0, 9, 9, 5, 5, 4, 4}},
      // No source, a mask DIB said to lie far past the record's end.
      {"maskblt mask outside", EMR_MASKBLT,
       {0, 0, 9, 9, 5, 5, 4, 4, 0x00AA0029, 0, 0, 0x3F800000, 0, 0, 0x3F800000, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
        0x7FFFFFF0, 40, 0x7FFFFFF0, 8}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EmfWriter w = Writer(16, 12);
    // The FILLRGN and FRAMERGN cases name brush 1, so it has to exist; otherwise they could be
    // refused for the missing object instead of the bad size.
    w.CreateBrush(1, BS_SOLID, 0x0000FF, 0);
    w.Record(c.type, c.params);
    // Pure green reads the same as a COLORREF and as 0xRRGGBB, so the check below needs no channel
    // swap.
    w.SetPixelV(3, 3, 0x00FF00);
    Canvas canvas(16, 12);
    const auto stats = PlayInto(canvas, w.Finish(), 16, 12);
    EXPECT_EQ(stats.bad_records, 1u);
    EXPECT_EQ(canvas.At(3, 3), 0x00FF00u);  // the record after it still plays
    // The point lies inside the 0 to 9 area the records name and at the corner of the MASKBLT
    // destination, where a partly executed record could leave a mark.
    EXPECT_EQ(canvas.At(5, 5), kBackground);
  }
}

// What the platform ignores is played, not counted; what is still missing is.
TEST(RecordStats, IgnoredRecordsAreNotSkipped) {
  EmfWriter w = Writer(16, 12);
  const uint32_t ignored[] = {EMR_SETCOLORSPACE, EMR_DELETECOLORSPACE, 106 /* EXTESCAPE */,
                              109 /* FORCEUFIMAPPING */, 119 /* SETLINKEDUFIS */, EMR_GLSRECORD,
                              EMR_PIXELFORMAT, EMR_COLORCORRECTPALETTE};
  for (uint32_t type : ignored) w.Record(type, {0, 0, 0, 0});
  // This record takes no parameters, so it consists of the type and size alone.
  w.Record(EMR_SETMETARGN, std::initializer_list<uint32_t>{});
  Canvas canvas(16, 12);
  const auto stats = PlayInto(canvas, w.Finish(), 16, 12);
  EXPECT_EQ(stats.skipped_total, 0u);
  EXPECT_EQ(stats.bad_records, 0u);
}

}  // namespace
