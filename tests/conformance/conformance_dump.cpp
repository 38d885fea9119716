// conformance_dump: renders every scenario into a DIB section through whichever GDI this target has
// and writes one dump file per output. Same source on win32 (the platform's GDI) and linux (ours).
// It judges nothing; conformance_compare does. On linux each scenario runs in a child process so a
// crash or hang in a half-finished gdi/ costs that scenario only.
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
  BITMAPINFOHEADER header;
  uint32_t table[256];
};

void FillInfo(const Canvas& c, InfoBuffer* info) {
  std::memset(info, 0, sizeof *info);
  BITMAPINFOHEADER& h = info->header;
  h.biSize = sizeof(BITMAPINFOHEADER);
  h.biWidth = c.width;
  h.biHeight = c.top_down ? -c.height : c.height;
  h.biPlanes = 1;
  h.biBitCount = c.bit_count;
  h.biCompression = c.compression;
  if (c.compression == BI_BITFIELDS) {
    for (int i = 0; i < 3; ++i) info->table[i] = c.masks[i];
  }
  if (c.bit_count <= 8) {
    const size_t full = size_t{1} << c.bit_count;
    if (c.colors.size() < full) h.biClrUsed = static_cast<DWORD>(c.colors.size());
    if (c.pal_colors) {
      uint16_t* words = reinterpret_cast<uint16_t*>(info->table);
      for (size_t i = 0; i < c.colors.size() && i < 256; ++i) words[i] = static_cast<uint16_t>(c.colors[i]);
    } else {
      for (size_t i = 0; i < c.colors.size() && i < 256; ++i) info->table[i] = c.colors[i] & 0xFFFFFFu;
    }
  }
}

uint32_t Stride(const Canvas& c) { return test::DibStride(c.width, c.bit_count); }

void FillBackground(const Canvas& c, uint8_t* bits) {
  const uint32_t stride = Stride(c);
  for (int32_t row = 0; row < c.height; ++row) {
    uint8_t* p = bits + static_cast<size_t>(row) * stride;
    for (uint32_t i = 0; i < stride; ++i) {
      switch (c.background) {
        case Background::kZero: p[i] = 0; break;
        case Background::kOnes: p[i] = 0xFF; break;
        case Background::kPattern:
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
  InfoBuffer info;
  std::memset(&info, 0, sizeof info);
  info.header.biSize = sizeof(BITMAPINFOHEADER);
  info.header.biWidth = c.width;
  info.header.biHeight = c.height;
  info.header.biPlanes = 1;
  info.header.biBitCount = bpp;
  info.header.biCompression = BI_RGB;
  const uint32_t stride = test::DibStride(c.width, bpp);
  std::vector<uint8_t> bits(static_cast<size_t>(stride) * static_cast<size_t>(c.height), 0xA5);
  Log log;
  log.Add("GetDIBits", GetDIBits(dc, bitmap, 0, static_cast<UINT>(c.height), bits.data(),
                                 reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS));
  log.Add("biSizeImage", info.header.biSizeImage);
  log.Add("biClrUsed", info.header.biClrUsed);
  DumpFile d;
  d.width = static_cast<uint32_t>(c.width);
  d.height = c.height;
  d.bit_count = bpp;
  d.stride = stride;
  if (bpp <= 8) d.colors.assign(info.table, info.table + (size_t{1} << bpp));
  d.log = log.text();
  d.bits = std::move(bits);
  WriteDump(path, d);
}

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
  if (s.draw) {
    s.draw(dc, log);
  } else if (s.emf || s.wmf) {
    HENHMETAFILE emf = nullptr;
    if (s.emf) {
      const test::Bytes bytes = s.emf();
      emf = SetEnhMetaFileBits(static_cast<UINT>(bytes.size()), bytes.data());
      log.Add("SetEnhMetaFileBits", emf != nullptr);
    } else {
      const test::Bytes bytes = s.wmf(std::nullopt);
      emf = SetWinMetaFileBits(static_cast<UINT>(bytes.size()), bytes.data(), nullptr,
                               s.wmf_picture ? &*s.wmf_picture : nullptr);
      log.Add("SetWinMetaFileBits", emf != nullptr);
      if (emf) {
        ENHMETAHEADER header{};
        log.Add("GetEnhMetaFileHeader", GetEnhMetaFileHeader(emf, sizeof header, &header));
        log.Add("frame.left", header.rclFrame.left);
        log.Add("frame.top", header.rclFrame.top);
        log.Add("frame.right", header.rclFrame.right);
        log.Add("frame.bottom", header.rclFrame.bottom);
      }
    }
    if (emf) {
      RECT r = s.play_rect;
      if (r.left == 0 && r.top == 0 && r.right == 0 && r.bottom == 0) r = RECT{0, 0, c.width, c.height};
      log.Add("PlayEnhMetaFile", PlayEnhMetaFile(dc, emf, &r));
      DeleteEnhMetaFile(emf);
    }
  }
  GdiFlush();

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
    d.colors.resize(size_t{1} << c.bit_count, 0);
  }
  d.log = log.text();
  const uint8_t* p = static_cast<const uint8_t*>(bits);
  d.bits.assign(p, p + static_cast<size_t>(d.stride) * static_cast<size_t>(c.height));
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
    log.Add(("cap" + std::to_string(index)).c_str(), GetDeviceCaps(dc, index));
  }
  DeleteDC(dc);
  DumpFile d;
  d.log = log.text();
  WriteDump(JoinPath(out_dir, "devcaps.qcd"), d);
}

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
  if (only.empty() && resume_after.empty()) DumpDeviceCaps(out_dir);
  int failed = 0;
  int ran = 0;
  bool skipping = !resume_after.empty();
  for (const Scenario& s : all) {
    if (skipping) {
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
