// Encoding and decoding of conformance dump files; bounds-checked because both sides may be buggy.
// Never touches GDI: a dump is only bytes once written.
#include "tests/conformance/dump_format.h"

#include <cstdio>

#include "tests/support/emf_writer.h"

namespace qel::conformance {

namespace {

// EncodeDump and DecodeDump mirror each other field by field, and the pixel readers further down
// work on the resulting DumpFile without knowing about files. Stored low byte first, this number
// puts the letters Q, C, D, 1 at the start of the file.
constexpr uint32_t kMagic = 0x31444351u;  // "QCD1"
// Eleven 4-byte fields: magic, four picture fields, three masks and three counts. DecodeDump uses
// fixed offsets up to 40, so a new field has to change both.
constexpr size_t kFixedBytes = 4 * 11;
constexpr uint32_t kMaxColors = 256;
constexpr uint32_t kMaxSide = 1u << 14;

// Does no bounds check: the caller must know that at + 3 lies inside b.
uint32_t Le32(const std::vector<uint8_t>& b, size_t at) {
  return static_cast<uint32_t>(b[at]) | static_cast<uint32_t>(b[at + 1]) << 8 |
         static_cast<uint32_t>(b[at + 2]) << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}

// Scales an n-bit mask field to 8 bits for the failure images.
uint32_t MaskTo8(uint32_t value, uint32_t mask) {
  // Without this exit the search for the lowest set bit would never find one.
  if (mask == 0) return 0;
  int shift = 0;
  while (((mask >> shift) & 1u) == 0) ++shift;
  uint32_t field_mask = mask >> shift;
  int bits = 0;
  while ((field_mask >> bits) & 1u) ++bits;
  const uint32_t v = (value & mask) >> shift;
  // Wide fields keep their top 8 bits. Narrow ones are stretched so that the maximum becomes 255:
  // a 5-bit 31 gives 255 and 16 gives 131.
  if (bits >= 8) return v >> (bits - 8);
  return v * 255u / ((1u << bits) - 1u);  // display only; never compared
}

}  // namespace

// Checks no limits. A dump wider than kMaxSide or with too many colours can be written, but
// DecodeDump will refuse it.
std::vector<uint8_t> EncodeDump(const DumpFile& d) {
  test::ByteSink s;
  s.U32(kMagic);
  s.U32(d.width);
  s.I32(d.height);
  s.U32(d.bit_count);
  s.U32(d.stride);
  for (uint32_t m : d.masks) s.U32(m);
  s.U32(static_cast<uint32_t>(d.colors.size()));
  s.U32(static_cast<uint32_t>(d.log.size()));
  s.U32(static_cast<uint32_t>(d.bits.size()));
  for (uint32_t c : d.colors) s.U32(c);
  for (char c : d.log) s.U8(static_cast<uint8_t>(c));
  s.Append(d.bits);
  return std::move(s.bytes());
}

// Fields are stored while the checks are still running, so after false *d may be partly
// overwritten.
bool DecodeDump(const std::vector<uint8_t>& b, DumpFile* d) {
  if (b.size() < kFixedBytes || Le32(b, 0) != kMagic) return false;
  d->width = Le32(b, 4);
  d->height = static_cast<int32_t>(Le32(b, 8));
  d->bit_count = Le32(b, 12);
  d->stride = Le32(b, 16);
  for (int i = 0; i < 3; ++i) d->masks[i] = Le32(b, 20 + 4 * static_cast<size_t>(i));
  const uint32_t colors = Le32(b, 32);
  const uint32_t log = Le32(b, 36);
  const uint32_t bits = Le32(b, 40);
  if (colors > kMaxColors || d->width > kMaxSide) return false;
  // Negating as unsigned is defined even for the smallest int32_t, which becomes 0x80000000 and
  // fails the limit below.
  const uint32_t rows = d->height < 0 ? 0u - static_cast<uint32_t>(d->height)
                                      : static_cast<uint32_t>(d->height);
  if (rows > kMaxSide || d->stride > kMaxSide * 4) return false;
  // Summed in 64 bits, since log and bits come from the file and could wrap a 32-bit total back to
  // a plausible size.
  const uint64_t need = kFixedBytes + uint64_t{colors} * 4 + log + bits;
  if (need != b.size()) return false;
  if (uint64_t{d->stride} * rows > bits) return false;
  size_t at = kFixedBytes;
  d->colors.resize(colors);
  for (uint32_t i = 0; i < colors; ++i, at += 4) d->colors[i] = Le32(b, at);
  d->log.assign(reinterpret_cast<const char*>(b.data() + at), log);
  at += log;
  d->bits.assign(b.begin() + static_cast<ptrdiff_t>(at), b.end());
  return true;
}

uint32_t DumpRows(const DumpFile& d) {
  return d.height < 0 ? 0u - static_cast<uint32_t>(d.height) : static_cast<uint32_t>(d.height);
}

uint32_t DumpPixelValue(const DumpFile& d, uint32_t x, uint32_t y) {
  const uint32_t rows = DumpRows(d);
  if (x >= d.width || y >= rows) return 0;
  // Bottom-up dumps store the last row first: with 2 rows, y = 0 reads stored row 1.
  const uint32_t row = d.height < 0 ? y : rows - 1 - y;
  const size_t at = static_cast<size_t>(row) * d.stride;
  if (at + d.stride > d.bits.size()) return 0;
  const uint8_t* p = d.bits.data() + at;
  switch (d.bit_count) {
    // The leftmost pixel is the highest bit, so x = 1 tests 0x40.
    case 1: return (p[x / 8] >> (7 - x % 8)) & 1u;
    case 4: return (p[x / 2] >> (x % 2 ? 0 : 4)) & 0xFu;
    case 8: return p[x];
    case 16: return static_cast<uint32_t>(p[2 * x]) | static_cast<uint32_t>(p[2 * x + 1]) << 8;
    case 24:
      return static_cast<uint32_t>(p[3 * x]) | static_cast<uint32_t>(p[3 * x + 1]) << 8 |
             static_cast<uint32_t>(p[3 * x + 2]) << 16;
    case 32:
      return static_cast<uint32_t>(p[4 * x]) | static_cast<uint32_t>(p[4 * x + 1]) << 8 |
             static_cast<uint32_t>(p[4 * x + 2]) << 16 | static_cast<uint32_t>(p[4 * x + 3]) << 24;
    default: return 0;
  }
}

uint32_t DumpPixelRgb(const DumpFile& d, uint32_t x, uint32_t y) {
  const uint32_t v = DumpPixelValue(d, x, y);
  // An index beyond the table yields black.
  if (d.bit_count <= 8) return v < d.colors.size() ? d.colors[v] & 0xFFFFFFu : 0;
  if (d.bit_count == 24) return v & 0xFFFFFFu;
  uint32_t rm = d.masks[0], gm = d.masks[1], bm = d.masks[2];
  // All masks zero means the default layout: 5-5-5 at 16 bits, 8-8-8 otherwise.
  if (rm == 0 && gm == 0 && bm == 0) {
    if (d.bit_count == 16) {
      rm = 0x7C00;
      gm = 0x03E0;
      bm = 0x001F;
    } else {
      rm = 0xFF0000;
      gm = 0x00FF00;
      bm = 0x0000FF;
    }
  }
  return MaskTo8(v, rm) << 16 | MaskTo8(v, gm) << 8 | MaskTo8(v, bm);
}

bool ReadWholeFile(const std::string& path, std::vector<uint8_t>* bytes) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  bytes->clear();
  uint8_t buf[65536];
  size_t n = 0;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) bytes->insert(bytes->end(), buf, buf + n);
  // fread returns 0 both at the end of the file and on an error; only ferror tells them apart.
  const bool ok = !std::ferror(f);
  std::fclose(f);
  return ok;
}

bool WriteWholeFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  // fclose comes first so that the file is closed even after a short write. Its result counts
  // because buffered data may only fail to reach the disk at that point.
  return std::fclose(f) == 0 && ok;
}

}  // namespace qel::conformance
