// conformance_dump: renders every scenario into a DIB section through whichever GDI this target has
// and writes one dump file per output. Same source on win32 (the platform's GDI) and linux (ours).
// It judges nothing; conformance_compare does. Each scenario runs isolated (isolate.h): a crash or
// hang costs that scenario only, on linux through a child process, on win32 through a note and a
// restart by the runner.
//
// usage: conformance_dump <out_dir> [--list] [--only <name>] [--resume-after <name>]
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "tests/conformance/dump_format.h"
#include "tests/conformance/isolate.h"
#include "tests/conformance/scenario.h"

namespace qel::conformance {

namespace {

// BITMAPINFO with room for 256 table entries (or three masks), as GDI expects it.
struct InfoBuffer {
  // GDI reads the colour table or masks directly behind the 40-byte header, so these two members
  // must stay adjacent and in this order.
  BITMAPINFOHEADER header;
  uint32_t table[256];
};

// Everything starts at zero, so a field not set below, such as biSizeImage or biClrUsed, reaches
// GDI as 0, its value for "use the default".
void FillInfo(const Canvas& c, InfoBuffer* info) {
  std::memset(info, 0, sizeof *info);
  BITMAPINFOHEADER& h = info->header;
  h.biSize = sizeof(BITMAPINFOHEADER);
  h.biWidth = c.width;
  // A negative biHeight is how GDI is told that the first stored row is the top one.
  h.biHeight = c.top_down ? -c.height : c.height;
  h.biPlanes = 1;
  h.biBitCount = c.bit_count;
  h.biCompression = c.compression;
  if (c.compression == BI_BITFIELDS) {
    for (int i = 0; i < 3; ++i) info->table[i] = c.masks[i];
  }
  if (c.bit_count <= 8) {
    const size_t full = size_t{1} << c.bit_count;
    // Only a short table is announced. A 4 bpp canvas with 10 colours gets biClrUsed = 10, while
    // one with all 16 keeps 0, which GDI takes as the full table.
    if (c.colors.size() < full) h.biClrUsed = static_cast<DWORD>(c.colors.size());
    // With DIB_PAL_COLORS the table holds 16-bit palette indexes instead of colours, packed two to
    // each uint32_t slot. RunScenario must pass the matching usage flag to CreateDIBSection.
    if (c.pal_colors) {
      uint16_t* words = reinterpret_cast<uint16_t*>(info->table);
      for (size_t i = 0; i < c.colors.size() && i < 256; ++i) words[i] = static_cast<uint16_t>(c.colors[i]);
    } else {
      // A 0x00RRGGBB number stored little-endian has the byte order of RGBQUAD (blue, green, red,
      // reserved). The mask keeps the reserved byte at 0.
      for (size_t i = 0; i < c.colors.size() && i < 256; ++i) info->table[i] = c.colors[i] & 0xFFFFFFu;
    }
  }
}

uint32_t Stride(const Canvas& c) { return test::DibStride(c.width, c.bit_count); }

// Fills the full stride, padding included, because CanvasDump copies the padding into the dump as
// well. Row 0 is the first row in memory, whichever way up the canvas is.
void FillBackground(const Canvas& c, uint8_t* bits) {
  const uint32_t stride = Stride(c);
  for (int32_t row = 0; row < c.height; ++row) {
    uint8_t* p = bits + static_cast<size_t>(row) * stride;
    for (uint32_t i = 0; i < stride; ++i) {
      switch (c.background) {
        case Background::kZero: p[i] = 0; break;
        case Background::kOnes: p[i] = 0xFF; break;
        case Background::kPaintWhite:
        // If the later paint fails, this value stays in the dump and cannot be mistaken for white
        // or black.
        case Background::kPaintBlack: p[i] = 0x5A; break;  // painted over once selected
        case Background::kPattern:
          // Neighbouring bytes and rows differ, so a shifted or swapped copy shows. The sum wraps
          // at 256: row 0, byte 7 gives 259 + 11 = 270, stored as 14.
          p[i] = static_cast<uint8_t>(i * 37 + static_cast<uint32_t>(row) * 101 + 11);
          break;
      }
    }
  }
}

bool WriteDump(const std::string& path, const DumpFile& d) {
  if (!WriteWholeFile(path, EncodeDump(d))) {
    std::fprintf(stderr, "cannot write %s\n", path.c_str());
    return false;
  }
  return true;
}

// GetDIBits of the canvas bitmap at bpp into a fresh buffer (bottom-up), while it is selected.
void DumpConversion(HDC dc, HBITMAP bitmap, const Canvas& c, uint16_t bpp, const std::string& path) {
  // For 8 bpp and below GetDIBits also writes a colour table behind the header, so a bare
  // BITMAPINFO with its single entry would be overrun.
  InfoBuffer info;
  std::memset(&info, 0, sizeof info);
  info.header.biSize = sizeof(BITMAPINFOHEADER);
  info.header.biWidth = c.width;
  info.header.biHeight = c.height;
  info.header.biPlanes = 1;
  info.header.biBitCount = bpp;
  info.header.biCompression = BI_RGB;
  const uint32_t stride = test::DibStride(c.width, bpp);
  // The nonzero prefill makes bytes that GetDIBits never writes recognisable in the dump.
  std::vector<uint8_t> bits(static_cast<size_t>(stride) * static_cast<size_t>(c.height), 0xA5);
  Log log;
  log.Add("GetDIBits", GetDIBits(dc, bitmap, 0, static_cast<UINT>(c.height), bits.data(),
                                 reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS));
  // Both fields were 0 on entry, so the log shows what GetDIBits wrote back into the header.
  log.Add("biSizeImage", info.header.biSizeImage);
  log.Add("biClrUsed", info.header.biClrUsed);
  DumpFile d;
  d.width = static_cast<uint32_t>(c.width);
  d.height = c.height;
  d.bit_count = bpp;
  d.stride = stride;
  // Takes 2, 16 or 256 entries. They need no conversion, since an RGBQUAD read as a little-endian
  // number is already 0x00RRGGBB.
  if (bpp <= 8) d.colors.assign(info.table, info.table + (size_t{1} << bpp));
  d.log = log.text();
  d.bits = std::move(bits);
  WriteDump(path, d);
}

// The pen has the fill colour too, because Rectangle draws its outline with the current pen and
// the default black one would leave a frame on a white canvas.
void PaintCanvas(HDC dc, const Canvas& c, COLORREF fill, Log& log) {
  HBRUSH brush = CreateSolidBrush(fill);
  HPEN pen = CreatePen(PS_SOLID, 1, fill);
  HGDIOBJ old_brush = SelectObject(dc, brush);
  HGDIOBJ old_pen = SelectObject(dc, pen);
  log.Add("fill", Rectangle(dc, 0, 0, c.width, c.height));
  // GDI objects must not be deleted while a DC still has them selected, so the old ones go back
  // first.
  SelectObject(dc, old_pen);
  SelectObject(dc, old_brush);
  DeleteObject(pen);
  DeleteObject(brush);
}

DumpFile CanvasDump(HDC dc, const Canvas& c, const void* bits, const Log& log);

// GetDIBits at 8 bpp with DIB_PAL_COLORS, as the plug-in captures its mask canvas.
void DumpPalCapture(HDC dc, HBITMAP bitmap, const Canvas& c, const std::string& path) {
  InfoBuffer info;
  std::memset(&info, 0, sizeof info);
  info.header.biSize = sizeof(BITMAPINFOHEADER);
  info.header.biWidth = c.width;
  info.header.biHeight = c.height;
  info.header.biPlanes = 1;
  info.header.biBitCount = 8;
  info.header.biCompression = BI_RGB;
  const uint32_t stride = test::DibStride(c.width, 8);
  std::vector<uint8_t> bits(static_cast<size_t>(stride) * static_cast<size_t>(c.height), 0xA5);
  Log log;
  log.Add("GetDIBits", GetDIBits(dc, bitmap, 0, static_cast<UINT>(c.height), bits.data(),
                                 reinterpret_cast<BITMAPINFO*>(&info), DIB_PAL_COLORS));
  DumpFile d;
  d.width = static_cast<uint32_t>(c.width);
  d.height = c.height;
  d.bit_count = 8;
  d.stride = stride;
  // The table holds 16-bit indexes here; keep them as numbers so both sides compare them.
  const uint16_t* words = reinterpret_cast<const uint16_t*>(info.table);
  // The 256 words fill only the first half of the 1024-byte table.
  for (int i = 0; i < 256; ++i) d.colors.push_back(words[i]);
  d.log = log.text();
  d.bits = std::move(bits);
  WriteDump(path, d);
}

// The DC state a playback may leave behind; Wine restores most of it, not all.
void LogDcState(HDC dc, Log& log) {
  log.Add("bkmode", GetBkMode(dc));
  log.Add("bkcolor", static_cast<long long>(GetBkColor(dc)));
  log.Add("textcolor", static_cast<long long>(GetTextColor(dc)));
  log.Add("rop2", GetROP2(dc));
  log.Add("polyfill", GetPolyFillMode(dc));
  log.Add("stretch", GetStretchBltMode(dc));
  log.Add("mapmode", GetMapMode(dc));
  // Starts at zero so that a failing GetBrushOrgEx logs 0 rather than stack contents. The clip
  // rectangle below is handled the same way.
  POINT org{};
  GetBrushOrgEx(dc, &org);
  log.Add("brushorg.x", org.x);
  log.Add("brushorg.y", org.y);
  log.Add("arcdir", GetArcDirection(dc));
  log.Add("textalign", static_cast<long long>(GetTextAlign(dc)));
  log.Add("graphicsmode", GetGraphicsMode(dc));
  RECT clip{};
  log.Add("clipbox", GetClipBox(dc, &clip));
  log.Add("clip.right", clip.right);
  log.Add("clip.bottom", clip.bottom);
}

// Plays one metafile over white and then over black. A pixel it leaves alone differs between the
// two dumps, while one it paints opaquely is equal in both. The DC is not reset between passes, so
// state left by the first carries into the second and the order matters. The scenario must have an
// emf, which is called here without a test.
bool RunMaskPair(const Scenario& s, HDC dc, HBITMAP bitmap, const void* bits, const std::string& out_dir) {
  const test::Bytes bytes = s.emf();
  HENHMETAFILE emf = SetEnhMetaFileBits(static_cast<UINT>(bytes.size()), bytes.data());
  if (!emf) return false;
  RECT r{0, 0, s.canvas.width, s.canvas.height};
  bool ok = true;
  for (int pass = 0; pass < 2; ++pass) {
    Log log;
    PaintCanvas(dc, s.canvas, pass == 0 ? RGB(255, 255, 255) : RGB(0, 0, 0), log);
    log.Add("PlayEnhMetaFile", PlayEnhMetaFile(dc, emf, &r));
    LogDcState(dc, log);
    // GDI may batch drawing calls. They must be finished before CanvasDump reads the pixels
    // straight from memory.
    GdiFlush();
    const std::string base = JoinPath(out_dir, s.name + (pass == 0 ? "@white" : "@black"));
    // WriteDump stands before "&& ok" so that the black dump is still written when the white one
    // failed.
    ok = WriteDump(base + ".qcd", CanvasDump(dc, s.canvas, bits, log)) && ok;
    DumpPalCapture(dc, bitmap, s.canvas, base + "_capture.qcd");
  }
  DeleteEnhMetaFile(emf);
  return ok;
}

// The canvas bitmap must still be selected into dc, as GetDIBColorTable reads the table of the
// selected DIB section. The log is copied because that call's result is added to this dump only.
DumpFile CanvasDump(HDC dc, const Canvas& c, const void* bits, const Log& canvas_log) {
  Log log = canvas_log;
  DumpFile d;
  d.width = static_cast<uint32_t>(c.width);
  d.height = c.top_down ? -c.height : c.height;
  d.bit_count = c.bit_count;
  d.stride = Stride(c);
  if (c.compression == BI_BITFIELDS) {
    for (int i = 0; i < 3; ++i) d.masks[i] = c.masks[i];
  }
  if (c.bit_count <= 8) {
    RGBQUAD table[256];
    std::memset(table, 0, sizeof table);
    const UINT n = GetDIBColorTable(dc, 0, 256, table);
    log.Add("GetDIBColorTable", n);
    for (UINT i = 0; i < n; ++i) {
      d.colors.push_back(static_cast<uint32_t>(table[i].rgbRed) << 16 |
                         static_cast<uint32_t>(table[i].rgbGreen) << 8 | table[i].rgbBlue);
    }
    // Pads with black up to the full table size: if a 4 bpp canvas returns 10 entries, 6 zeros
    // follow.
    d.colors.resize(size_t{1} << c.bit_count, 0);
  }
  d.log = log.text();
  const uint8_t* p = static_cast<const uint8_t*>(bits);
  // The pixels are copied because this memory belongs to the DIB section and goes away with the
  // bitmap.
  d.bits.assign(p, p + static_cast<size_t>(d.stride) * static_cast<size_t>(c.height));
  return d;
}

// Returns false when the canvas cannot be created or the main dump cannot be written. A GDI call
// that fails while drawing is a result like any other: it goes into the log and the dump is still
// written.
bool RunScenario(const Scenario& s, const std::string& out_dir) {
  const Canvas& c = s.canvas;
  InfoBuffer info;
  FillInfo(c, &info);
  HDC dc = CreateCompatibleDC(nullptr);
  if (!dc) {
    std::fprintf(stderr, "%s: CreateCompatibleDC failed\n", s.name.c_str());
    return false;
  }
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(dc, reinterpret_cast<BITMAPINFO*>(&info),
                                    c.pal_colors ? DIB_PAL_COLORS : DIB_RGB_COLORS, &bits, nullptr, 0);
  if (!bitmap || !bits) {
    std::fprintf(stderr, "%s: CreateDIBSection failed\n", s.name.c_str());
    DeleteDC(dc);
    return false;
  }
  FillBackground(c, static_cast<uint8_t*>(bits));
  HGDIOBJ old = SelectObject(dc, bitmap);
  Log log;
  if (c.background == Background::kPaintWhite || c.background == Background::kPaintBlack) {
    PaintCanvas(dc, c, c.background == Background::kPaintWhite ? RGB(255, 255, 255) : RGB(0, 0, 0), log);
  }
  // The pair writes its own dumps, so draw, play_rect and conversions have no effect on such a
  // scenario.
  if (s.mask_pair) {
    const bool ok = RunMaskPair(s, dc, bitmap, bits, out_dir);
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
    return ok;
  }
  // The first source present wins: draw, then emf, then wmf. With none of them the dump shows the
  // plain background.
  if (s.draw) {
    s.draw(dc, log);
  } else if (s.emf || s.wmf) {
    HENHMETAFILE emf = nullptr;
    if (s.emf) {
      const test::Bytes bytes = s.emf();
      emf = SetEnhMetaFileBits(static_cast<UINT>(bytes.size()), bytes.data());
      // Logs 1 or 0 instead of the handle, whose value would differ between targets.
      log.Add("SetEnhMetaFileBits", emf != nullptr);
    } else {
      // No placeable header is requested, since SetWinMetaFileBits expects the bare metafile.
      // conformance_plugin passes the scenario's placeable value instead.
      const test::Bytes bytes = s.wmf(std::nullopt);
      emf = SetWinMetaFileBits(static_cast<UINT>(bytes.size()), bytes.data(), nullptr,
                               s.wmf_picture ? &*s.wmf_picture : nullptr);
      log.Add("SetWinMetaFileBits", emf != nullptr);
      if (emf) {
        ENHMETAHEADER header{};
        // The frame is worked out by GDI during the conversion, so it is logged to tell a wrong
        // frame from a wrong playback.
        log.Add("GetEnhMetaFileHeader", GetEnhMetaFileHeader(emf, sizeof header, &header));
        log.Add("frame.left", header.rclFrame.left);
        log.Add("frame.top", header.rclFrame.top);
        log.Add("frame.right", header.rclFrame.right);
        log.Add("frame.bottom", header.rclFrame.bottom);
      }
    }
    if (emf) {
      RECT r = s.play_rect;
      // An all-zero play_rect stands for the whole canvas.
      if (r.left == 0 && r.top == 0 && r.right == 0 && r.bottom == 0) r = RECT{0, 0, c.width, c.height};
      log.Add("PlayEnhMetaFile", PlayEnhMetaFile(dc, emf, &r));
      DeleteEnhMetaFile(emf);
    }
  }
  GdiFlush();

  const DumpFile d = CanvasDump(dc, c, bits, log);
  bool ok = WriteDump(JoinPath(out_dir, s.name + ".qcd"), d);
  if (s.conversions) {
    for (uint16_t bpp : {uint16_t{1}, uint16_t{4}, uint16_t{8}, uint16_t{16}, uint16_t{24}, uint16_t{32}}) {
      DumpConversion(dc, bitmap, c, bpp, JoinPath(out_dir, s.name + "@getdibits" + std::to_string(bpp) + ".qcd"));
    }
  }
  SelectObject(dc, old);
  DeleteObject(bitmap);
  DeleteDC(dc);
  return ok;
}

// Device facts both targets must agree on before any metric mapping can match.
void DumpDeviceCaps(const std::string& out_dir) {
  HDC dc = CreateCompatibleDC(nullptr);
  Log log;
  for (int index : {HORZSIZE, VERTSIZE, HORZRES, VERTRES, LOGPIXELSX, LOGPIXELSY, BITSPIXEL, PLANES,
                    NUMCOLORS, RASTERCAPS}) {
    // Keys carry the numeric index, so LOGPIXELSX is logged as cap88.
    log.Add(("cap" + std::to_string(index)).c_str(), GetDeviceCaps(dc, index));
  }
  DeleteDC(dc);
  // The picture fields stay 0; DecodeDump accepts such a dump because zero rows need no pixel
  // bytes.
  DumpFile d;
  d.log = log.text();
  WriteDump(JoinPath(out_dir, "devcaps.qcd"), d);
}

// The exit code is 2 for missing arguments and 0 otherwise, even if scenarios failed; the failures
// appear in the closing count. The first argument is taken as out_dir, so --list needs one before
// it.
int Main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s <out_dir> [--list] [--only <name>] [--resume-after <name>]\n", argv[0]);
    return 2;
  }
  const std::string out_dir = argv[1];
  bool list = false;
  std::string only;
  std::string resume_after;
  for (int i = 2; i < argc; ++i) {
    if (std::strcmp(argv[i], "--list") == 0) list = true;
    if (std::strcmp(argv[i], "--only") == 0 && i + 1 < argc) only = argv[++i];
    if (std::strcmp(argv[i], "--resume-after") == 0 && i + 1 < argc) resume_after = argv[++i];
  }
  const std::vector<Scenario> all = AllScenarios();
  if (list) {
    for (const Scenario& s : all) std::printf("%s\n", s.name.c_str());
    return 0;
  }
  // A resumed run continues an earlier one and a single-scenario run is partial, so neither writes
  // the device facts.
  if (only.empty() && resume_after.empty()) DumpDeviceCaps(out_dir);
  int failed = 0;
  int ran = 0;
  bool skipping = !resume_after.empty();
  for (const Scenario& s : all) {
    if (skipping) {
      // The named scenario is skipped as well, so one that crashed is not run again. A name that
      // matches nothing skips the whole table.
      skipping = s.name != resume_after;
      continue;
    }
    if (!only.empty() && s.name != only) continue;
    ++ran;
    if (!RunIsolated(s.name, out_dir, [&] { return RunScenario(s, out_dir); })) ++failed;
  }
  std::printf("conformance_dump: %d scenarios, %d could not run\n", ran, failed);
  return 0;
}

}  // namespace

}  // namespace qel::conformance

int main(int argc, char** argv) { return qel::conformance::Main(argc, argv); }
