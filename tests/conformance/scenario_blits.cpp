// Direct-GDI scenarios for PatBlt, BitBlt and StretchBlt between DIB sections, and for
// StretchDIBits / SetDIBitsToDevice from packed sources of every depth and compression.
// Source pictures come from SourceDib so that both targets feed identical bytes.
#include <cstring>
#include <string>

#include "tests/conformance/scenario.h"

namespace qel::conformance {

namespace {

// Builds named blit scenarios and appends them to the caller's table; no GDI call happens until a
// scenario's draw lambda runs on its canvas DC. AddBlitScenarios runs four builders, and each
// hands Add a canvas preset and a lambda that draws and logs return values. Because the lambdas
// run after the builders' locals are gone, they capture everything by value. Source pixels come
// either from a SourceDc, selected into a memory DC, or from packed bits passed to GDI together
// with Info's header pointer.
constexpr COLORREF kBlue = RGB(30, 60, 200);
constexpr COLORREF kOrange = RGB(250, 150, 10);
constexpr COLORREF kGreen = RGB(20, 160, 40);

void Add(std::vector<Scenario>& out, std::string name, Canvas canvas,
         std::function<void(HDC, Log&)> draw) {
  Scenario s;
  s.name = std::move(name);
  s.canvas = std::move(canvas);
  s.draw = std::move(draw);
  out.push_back(std::move(s));
}

// The pointer aims into dib.info, so it is good only while that object lives; keep PackDib's
// result in a named variable across the GDI call.
const BITMAPINFO* Info(const test::PackedDibParts& dib) {
  return reinterpret_cast<const BITMAPINFO*>(dib.info.data());
}

// A memory DC holding a DIB section filled with desc's bits; released by its destructor.
class SourceDc {
 public:
  // Copies the rows raw, in storage order, so the section must have the same layout as the packed
  // bits. CreateDIBSection does not take RLE, so desc has to be uncompressed.
  SourceDc(HDC like, const test::DibDesc& desc) : dib_(test::PackDib(desc)) {
    dc_ = CreateCompatibleDC(like);
    void* bits = nullptr;
    // The null section handle makes GDI allocate the pixel memory, which DeleteObject later frees
    // along with the bitmap.
    bitmap_ = CreateDIBSection(dc_, Info(dib_), DIB_RGB_COLORS, &bits, nullptr, 0);
    if (bitmap_ && bits) {
      std::memcpy(bits, dib_.bits.data(), dib_.bits.size());
      old_ = SelectObject(dc_, bitmap_);
    }
  }
  // A bitmap still selected into a DC can't be deleted, so the previous one goes back first. The
  // null checks cover a constructor that stopped partway.
  ~SourceDc() {
    if (old_) SelectObject(dc_, old_);
    if (bitmap_) DeleteObject(bitmap_);
    if (dc_) DeleteDC(dc_);
  }
  // A copy would own the same handles and release them a second time.
  SourceDc(const SourceDc&) = delete;
  SourceDc& operator=(const SourceDc&) = delete;
  HDC dc() const { return dc_; }
  bool ok() const { return old_ != nullptr; }

 private:
  test::PackedDibParts dib_;
  HDC dc_ = nullptr;
  HBITMAP bitmap_ = nullptr;
  // The bitmap the DC held before ours. It stays null unless the section was created and selected,
  // which is why ok() tests it.
  HGDIOBJ old_ = nullptr;
};

// The name becomes a scenario name suffix. Bits 16-23 of rop hold the ROP3 truth table: 0xB8 in
// 0x00B8074A.
struct RopCase {
  const char* name;
  DWORD rop;
};

// Common ternary codes plus a few that only a full ROP3 table gets right.
const RopCase kRop3s[] = {
    {"srccopy", SRCCOPY},       {"srcpaint", SRCPAINT},     {"srcand", SRCAND},
    {"srcinvert", SRCINVERT},   {"srcerase", SRCERASE},     {"notsrccopy", NOTSRCCOPY},
    {"notsrcerase", NOTSRCERASE}, {"mergecopy", MERGECOPY}, {"mergepaint", MERGEPAINT},
    {"patcopy", PATCOPY},       {"patpaint", PATPAINT},     {"patinvert", PATINVERT},
    {"dstinvert", DSTINVERT},   {"blackness", BLACKNESS},   {"whiteness", WHITENESS},
    {"psdpxax", 0x00B8074A},    {"dspdxax", 0x00E20746},    {"dpsao", 0x00EA02E9},
    {"sdna", 0x00440328},       {"pdsxnan", 0x007D0288},
};

void AddPatBlts(std::vector<Scenario>& out) {
  // PatBlt has no source, so these codes must give the same result whatever the source bit is. In
  // 0x0A (binary 00001010), bit pairs 0-1 and 2-3 match, as do 4-5 and 6-7.
  static const RopCase kPatRops[] = {{"patcopy", PATCOPY},     {"patinvert", PATINVERT},
                                     {"dstinvert", DSTINVERT}, {"blackness", BLACKNESS},
                                     {"whiteness", WHITENESS}, {"pdna", 0x000A0329}};
  for (const RopCase& r : kPatRops) {
    const DWORD rop = r.rop;
    Add(out, std::string("patblt_") + r.name, Rgb24(30, 22, Background::kPattern),
        [rop](HDC dc, Log& log) {
          HBRUSH brush = CreateHatchBrush(HS_CROSS, kBlue);
          HGDIOBJ old = SelectObject(dc, brush);
          // The gaps between hatch lines take the background colour when the background mode is
          // opaque, so this has to precede the first PatBlt.
          SetBkColor(dc, kOrange);
          log.Add("PatBlt", PatBlt(dc, 2, 3, 17, 11, rop));
          // Negative extents run left and up from (28, 20). The call after it has zero width, so
          // only its return value is of interest.
          log.Add("PatBltNeg", PatBlt(dc, 28, 20, -9, -6, rop));
          log.Add("PatBltEmpty", PatBlt(dc, 5, 16, 0, 4, rop));
          SelectObject(dc, old);
          DeleteObject(brush);
        });
  }
}

void AddBitBlts(std::vector<Scenario>& out) {
  for (const RopCase& r : kRop3s) {
    const DWORD rop = r.rop;
    Add(out, std::string("bitblt_") + r.name, Rgb24(30, 22, Background::kPattern),
        [rop](HDC dc, Log& log) {
          SourceDc src(dc, SourceDib(24, 20, 14));
          // Logs 1 or 0, so a failed source setup shows up in the log and not only as odd pixels.
          log.Add("source", src.ok());
          HBRUSH brush = CreateHatchBrush(HS_DIAGCROSS, kGreen);
          HGDIOBJ old = SelectObject(dc, brush);
          log.Add("BitBlt", BitBlt(dc, 3, 2, 20, 14, src.dc(), 0, 0, rop));
          // Runs off the 30x22 canvas: only 8 columns and 10 rows remain, which read source
          // columns 4-11 and rows 3-12, still inside the 20x14 picture.
          log.Add("BitBltClipped", BitBlt(dc, 22, 12, 20, 14, src.dc(), 4, 3, rop));
          SelectObject(dc, old);
          DeleteObject(brush);
        });
  }
  // Mono to colour takes the DC's text and background colours; colour to mono compares with the
  // source DC's background colour.
  Add(out, "bitblt_mono_to_color", Rgb24(30, 22), [](HDC dc, Log& log) {
    SourceDc src(dc, SourceDib(1, 20, 14));
    SetTextColor(dc, kBlue);
    SetBkColor(dc, kOrange);
    log.Add("BitBlt", BitBlt(dc, 3, 2, 20, 14, src.dc(), 0, 0, SRCCOPY));
  });
  Add(out, "bitblt_color_to_mono", Mono1(30, 22), [](HDC dc, Log& log) {
    SourceDc src(dc, SourceDib(4, 20, 14));
    // Set on the source DC, not the canvas. The colour equals entry 1 of the source's VGA table,
    // so pixels such as (1, 0), whose index is (1 + 3*0) % 16 = 1, match it exactly.
    SetBkColor(src.dc(), RGB(0x80, 0, 0));
    log.Add("BitBlt", BitBlt(dc, 3, 2, 20, 14, src.dc(), 0, 0, SRCCOPY));
  });
  Add(out, "bitblt_8_to_4", Vga4(30, 22), [](HDC dc, Log& log) {
    SourceDc src(dc, SourceDib(8, 20, 14));
    log.Add("BitBlt", BitBlt(dc, 3, 2, 20, 14, src.dc(), 0, 0, SRCCOPY));
  });
  Add(out, "bitblt_self_overlap", Rgb24(30, 22, Background::kPattern), [](HDC dc, Log& log) {
    // The target lies 3 right and 2 down of the source, so a plain top-to-bottom copy would
    // overwrite rows before reading them. The second blit moves up and left, needs the opposite
    // order, and works on the first one's result.
    log.Add("BitBltDown", BitBlt(dc, 4, 3, 20, 14, dc, 1, 1, SRCCOPY));
    log.Add("BitBltUp", BitBlt(dc, 0, 0, 10, 10, dc, 3, 4, SRCINVERT));
  });
}

void AddStretchBlts(std::vector<Scenario>& out) {
  struct ModeCase {
    const char* name;
    int mode;
  };
  static const ModeCase kModes[] = {{"blackonwhite", BLACKONWHITE},
                                    {"whiteonblack", WHITEONBLACK},
                                    {"coloroncolor", COLORONCOLOR},
                                    {"halftone", HALFTONE}};
  struct SizeCase {
    const char* name;
    int x, y, cx, cy;
  };
  // Targets for a 17x11 source area. "squash" widens while it flattens, "mirror" extends left and
  // up from (30, 25), and "odd" is a slight, uneven enlargement.
  static const SizeCase kSizes[] = {{"shrink", 2, 2, 7, 5},    {"grow", 1, 1, 38, 29},
                                    {"squash", 0, 3, 39, 4},   {"mirror", 30, 25, -23, -17},
                                    {"odd", 3, 2, 21, 15}};
  for (const ModeCase& m : kModes) {
    for (const SizeCase& sz : kSizes) {
      for (uint16_t bpp : {uint16_t{24}, uint16_t{1}}) {
        const std::string name = std::string("stretchblt_") + m.name + "_" + sz.name +
                                 (bpp == 1 ? "_mono" : "");
        const int mode = m.mode;
        const SizeCase s = sz;
        Add(out, name, Rgb24(40, 30, Background::kPattern), [mode, s, bpp](HDC dc, Log& log) {
          SourceDc src(dc, SourceDib(bpp, 19, 13));
          // Returns the previous mode, so the log records what the DC had before, not the mode
          // under test.
          log.Add("SetStretchBltMode", SetStretchBltMode(dc, mode));
          // Reading 17x11 from (1, 1) leaves a one-pixel border of the 19x13 source unused, so
          // sampling outside the rectangle would pull in visible foreign pixels.
          log.Add("StretchBlt", StretchBlt(dc, s.x, s.y, s.cx, s.cy, src.dc(), 1, 1, 17, 11, SRCCOPY));
        });
      }
    }
  }
  Add(out, "stretchblt_src_mirror", Rgb24(40, 30), [](HDC dc, Log& log) {
    SourceDc src(dc, SourceDib(24, 19, 13));
    // Starts at the source's last pixel, (18, 12), and reads backwards, which flips the picture on
    // both axes.
    log.Add("StretchBlt", StretchBlt(dc, 2, 2, 30, 20, src.dc(), 18, 12, -15, -10, SRCCOPY));
  });
  Add(out, "stretchblt_srcinvert_grow", Rgb24(40, 30, Background::kPattern), [](HDC dc, Log& log) {
    SourceDc src(dc, SourceDib(8, 19, 13));
    log.Add("StretchBlt", StretchBlt(dc, 2, 2, 33, 25, src.dc(), 0, 0, 19, 13, SRCINVERT));
  });
}

struct DibSourceCase {
  const char* name;
  test::DibDesc desc;
  UINT usage;
};

std::vector<DibSourceCase> DibSources() {
  std::vector<DibSourceCase> v;
  for (uint16_t bpp : {1, 4, 8, 16, 24, 32}) {
    v.push_back({nullptr, SourceDib(bpp, 11, 9), DIB_RGB_COLORS});
    v.back().name = nullptr;
  }
  const char* const kNames[] = {"1", "4", "8", "16", "24", "32"};
  // Must run while v holds just the six plain depths, in the order of kNames; entries pushed
  // earlier would index past the array.
  for (size_t i = 0; i < v.size(); ++i) v[i].name = kNames[i];
  test::DibDesc td = SourceDib(24, 11, 9, true);
  v.push_back({"24_topdown", td, DIB_RGB_COLORS});
  test::DibDesc td8 = SourceDib(8, 11, 9, true);
  v.push_back({"8_topdown", td8, DIB_RGB_COLORS});
  test::DibDesc bf16 = SourceDib(16, 11, 9);
  bf16.compression = BI_BITFIELDS;
  // Pixel (10, 0) is stored as 0x7C09: red 31, green 0, blue 9 in 555. Through these masks it
  // reads as red 15, green 32, blue 9.
  bf16.masks[0] = 0xF800;  // the 555 bits read as 565: a visibly different picture
  bf16.masks[1] = 0x07E0;
  bf16.masks[2] = 0x001F;
  v.push_back({"16_bitfields565", bf16, DIB_RGB_COLORS});
  test::DibDesc bf32 = SourceDib(32, 11, 9);
  bf32.compression = BI_BITFIELDS;
  // Red is taken from the stored green byte and green from the red byte; blue stays put and the
  // top byte falls outside the masks.
  bf32.masks[0] = 0x0000FF00;  // swapped channels
  bf32.masks[1] = 0x00FF0000;
  bf32.masks[2] = 0x000000FF;
  v.push_back({"32_bitfields", bf32, DIB_RGB_COLORS});
  v.push_back({"rle8", Rle8Dib(), DIB_RGB_COLORS});
  v.push_back({"rle4", Rle4Dib(), DIB_RGB_COLORS});
  test::DibDesc pal = SourceDib(4, 11, 9);
  pal.pal_colors = true;
  // SourceDib has already filled in 16 RGB values; without this the indexes would land behind
  // them.
  pal.colors.clear();
  // Scatters 16 distinct indexes below 20, the size of the default palette: i = 3 gives 21 % 20 =
  // 1.
  for (uint32_t i = 0; i < 16; ++i) pal.colors.push_back((i * 7) % 20);
  v.push_back({"4_palcolors", pal, DIB_PAL_COLORS});
  test::DibDesc used = SourceDib(8, 11, 9);
  // Pixel (6, 0) holds index 42, beyond the 40 entries left. colors_used must agree with the new
  // size.
  used.colors.resize(40);  // pixels above the table's end
  used.colors_used = 40;
  v.push_back({"8_clrused40", used, DIB_RGB_COLORS});
  return v;
}

void AddDibSources(std::vector<Scenario>& out) {
  for (const DibSourceCase& c : DibSources()) {
    // Copied into each lambda, pixels included, since this local ends with the iteration.
    const test::PackedDibParts dib = test::PackDib(c.desc);
    const UINT usage = c.usage;
    // Top-down sources carry a negative height (-9), but the calls below need a positive row
    // count.
    const int32_t src_h = c.desc.height < 0 ? -c.desc.height : c.desc.height;
    Add(out, std::string("stretchdibits_") + c.name + "_1to1", Rgb24(16, 12, Background::kPattern),
        [dib, usage, src_h](HDC dc, Log& log) {
          log.Add("StretchDIBits", StretchDIBits(dc, 2, 1, 11, src_h, 0, 0, 11, src_h,
                                                 dib.bits.data(), Info(dib), usage, SRCCOPY));
        });
    Add(out, std::string("stretchdibits_") + c.name + "_scaled", Rgb24(32, 24, Background::kPattern),
        [dib, usage](HDC dc, Log& log) {
          SetStretchBltMode(dc, COLORONCOLOR);
          log.Add("StretchDIBits", StretchDIBits(dc, 1, 2, 29, 20, 1, 2, 8, 6, dib.bits.data(),
                                                 Info(dib), usage, SRCCOPY));
        });
    Add(out, std::string("setdibitstodevice_") + c.name, Rgb24(16, 12, Background::kPattern),
        [dib, usage, src_h](HDC dc, Log& log) {
          // The start scan of 0 with src_h lines tells GDI the buffer holds the whole picture,
          // though only a 9x7 part is drawn.
          log.Add("SetDIBitsToDevice", SetDIBitsToDevice(dc, 3, 1, 9, 7, 1, 1, 0,
                                                         static_cast<UINT>(src_h), dib.bits.data(),
                                                         Info(dib), usage));
        });
    // Sends the sources through colour matching against the canvas's 256-entry table.
    Add(out, std::string("stretchdibits_") + c.name + "_to8", Cube8(16, 12, Background::kPattern),
        [dib, usage, src_h](HDC dc, Log& log) {
          log.Add("StretchDIBits", StretchDIBits(dc, 2, 1, 11, src_h, 0, 0, 11, src_h,
                                                 dib.bits.data(), Info(dib), usage, SRCCOPY));
        });
  }
  Add(out, "setdibitstodevice_bands", Rgb24(16, 12, Background::kPattern), [](HDC dc, Log& log) {
    const test::PackedDibParts dib = test::PackDib(SourceDib(24, 11, 9));
    const uint32_t stride = test::DibStride(11, 24);
    // Two bands of scan lines, as a banding printer driver would send them.
    log.Add("band0", SetDIBitsToDevice(dc, 2, 1, 11, 9, 0, 0, 0, 4, dib.bits.data(), Info(dib),
                                       DIB_RGB_COLORS));
    // The pointer must address the band's own first line, not the start of the picture: a row of
    // 33 bytes pads to 36, so scan 4 begins at byte 144. The 4 and 5 lines together make up the 9
    // rows.
    log.Add("band1", SetDIBitsToDevice(dc, 2, 1, 11, 9, 0, 0, 4, 5,
                                       dib.bits.data() + 4 * stride, Info(dib), DIB_RGB_COLORS));
  });
  for (const RopCase& r : kRop3s) {
    // Keeps two codes that mix source with destination, one that mixes it with the brush, and
    // 0x00B8074A, which depends on all three.
    if (r.rop != SRCINVERT && r.rop != SRCAND && r.rop != MERGECOPY && r.rop != 0x00B8074A) continue;
    const DWORD rop = r.rop;
    Add(out, std::string("stretchdibits_rop_") + r.name, Rgb24(16, 12, Background::kPattern),
        [rop](HDC dc, Log& log) {
          const test::PackedDibParts dib = test::PackDib(SourceDib(8, 11, 9));
          HBRUSH brush = CreateSolidBrush(kBlue);
          HGDIOBJ old = SelectObject(dc, brush);
          // Going from 11x9 to 13x10 makes the raster operation work on stretched pixels.
          log.Add("StretchDIBits", StretchDIBits(dc, 2, 1, 13, 10, 0, 0, 11, 9, dib.bits.data(),
                                                 Info(dib), DIB_RGB_COLORS, rop));
          SelectObject(dc, old);
          DeleteObject(brush);
        });
  }
}

}  // namespace

void AddBlitScenarios(std::vector<Scenario>& out) {
  AddPatBlts(out);
  AddBitBlts(out);
  AddStretchBlts(out);
  AddDibSources(out);
}

}  // namespace qel::conformance
