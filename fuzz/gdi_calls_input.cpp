// The fuzz_gdi_calls input: bytes read as a short program of GDI calls on one DIB section, the calls
// an EMF player makes, with arguments anywhere in their ranges. Every buffer handed to GDI is as long
// as its count or header promises (the API trusts its caller there); everything else is the stranger's.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "fuzz/fuzz_common.h"
#include "fuzz/fuzz_inputs.h"

namespace qel::fuzz {
namespace {

// Turns a byte string into a run of GDI calls on one DIB section. RunGdiCalls picks the surface
// from the option byte, then Program::Run takes an opcode byte from the Cursor for each call and
// Step reads that call's arguments from the same Cursor, so the whole run depends only on the
// input. Pens, brushes and palettes that a call creates go into a few slots, where later calls may
// select, replace or delete them. ReadPoints and ReadDib build the buffers a call needs. The
// Program must be destroyed before the DC it draws on, because its destructor still uses that DC.
constexpr int kMaxCalls = 160;
constexpr int kMaxPoints = 96;
constexpr int kSlots = 8;
// ReadDib gives up on an unencoded DIB whose header promises more than these 8 MiB, which bounds
// the memory one call can ask for.
constexpr size_t kMaxDibBits = size_t{8} << 20;
constexpr size_t kTableSlack = 2048;  // beyond any colour table or mask GDI could expect

// Input bytes, then zeros for ever.
class Cursor {
 public:
  Cursor(const uint8_t* bytes, size_t size) : bytes_(bytes), size_(size) {}
  bool done() const { return at_ >= size_; }
  // Past the end this returns 0 and leaves at_ alone, so a call may run out of bytes in the middle
  // of its arguments without any check in Step.
  uint8_t U8() { return at_ < size_ ? bytes_[at_++] : 0; }
  uint16_t U16() { return static_cast<uint16_t>(U8() | (U8() << 8)); }
  uint32_t U32() { return U16() | (static_cast<uint32_t>(U16()) << 16); }
  // Small values mostly, the edges of the ranges sometimes.
  int32_t I32() {
    static constexpr int32_t kEdges[] = {0, 1, -1, 2, INT32_MIN, INT32_MAX, 1 << 27, -(1 << 27),
                                         (1 << 27) - 1, 65535, 32767, -32768, 1 << 16, 1 << 30,
                                         -(1 << 30), 100000};
    // The low two bits choose the form: a signed byte, a signed 16-bit value, a full 32-bit value,
    // or an edge value that costs no further bytes. Tag 0x13 has low bits 3 and 0x13 >> 2 is 4, so
    // it yields INT32_MIN.
    const uint8_t tag = U8();
    switch (tag & 3) {
      case 0: return static_cast<int8_t>(U8());
      case 1: return static_cast<int16_t>(U16());
      case 2: return static_cast<int32_t>(U32());
      default: return kEdges[(tag >> 2) % std::size(kEdges)];
    }
  }
  FLOAT F32() {
    static constexpr float kFloats[] = {0.0f, 1.0f, -1.0f, 0.5f, 2.0f, 1e-7f, 1e7f, 1e30f, -1e30f,
                                        3.5f, -0.25f, 100.0f, 65536.0f,
                                        std::numeric_limits<float>::infinity(),
                                        std::numeric_limits<float>::quiet_NaN(),
                                        std::numeric_limits<float>::denorm_min()};
    // An even tag picks a listed value, such as 0x1A, which gives index 13, infinity. An odd tag
    // takes the next four bytes as raw float bits, so NaNs and denormals can come that way too.
    const uint8_t tag = U8();
    if ((tag & 1) == 0) return kFloats[(tag >> 1) % std::size(kFloats)];
    uint32_t raw = U32();
    FLOAT f;
    // Copying the bits avoids the undefined behaviour of reading a uint32_t through a float
    // pointer.
    std::memcpy(&f, &raw, sizeof(f));
    return f;
  }
  // A count up to limit; the remaining bytes bound it so short inputs stay short.
  uint32_t Count(uint32_t limit) { return U8() % (limit + 1); }
  COLORREF Color() {
    const uint8_t tag = U8();
    // Of the 256 tags, 200 give a plain RGB colour, 30 a palette index, 20 a palette-relative RGB,
    // and the last 6 a raw value whose high byte may be anything.
    if (tag < 200) return RGB(U8(), U8(), U8());
    if (tag < 230) return 0x01000000u | U16();  // PALETTEINDEX
    if (tag < 250) return 0x02000000u | RGB(U8(), U8(), U8());  // PALETTERGB
    return U32();
  }

 private:
  const uint8_t* bytes_;
  size_t size_;
  size_t at_ = 0;
};

// A DIB as a caller hands it over: header and table, and bits as long as the header promises.
struct Dib {
  std::vector<uint8_t> info;  // header, table, then slack of zeros
  std::vector<uint8_t> bits;
  std::vector<uint8_t> packed;  // info (without slack) then bits, then slack: CreateDIBPatternBrushPt
  // Stays false when ReadDib stopped early. The bits and packed buffers are then empty, so callers
  // must test this before passing the DIB on.
  bool usable = false;
  // Points into the info vector, so it is good only while this Dib lives and info is not resized.
  const BITMAPINFO* Info() const { return reinterpret_cast<const BITMAPINFO*>(info.data()); }
};

// Rows are padded to whole 32-bit units: 7 pixels at 24 bits are 168 bits, which become 6 units or
// 24 bytes. The 64-bit width lets INT32_MIN be negated without overflow.
uint64_t RowBytes(int64_t width, uint32_t bit_count) {
  if (width < 0) width = -width;
  return ((static_cast<uint64_t>(width) * bit_count + 31) / 32) * 4;
}

// Builds the header first, then the table, then the bits, reading the input in that order. The
// extra_rows argument is for callers that pass a scan count of their own, which may exceed the
// header's height.
Dib ReadDib(Cursor& in, uint32_t extra_rows) {
  static constexpr uint16_t kBitCounts[] = {1, 4, 8, 16, 24, 32, 0, 2};
  static constexpr uint32_t kCompressions[] = {BI_RGB, BI_RGB, BI_RLE8, BI_RLE4, BI_BITFIELDS, 4, 5, 6};
  Dib dib;
  const uint8_t shape = in.U8();
  const bool core = (shape & 0x80) != 0;
  // Bit 0x80 of shape selects the 12-byte core header. Otherwise bit 0x40 selects the 108-byte V4
  // header, and with neither set it is the 40-byte BITMAPINFOHEADER.
  const uint32_t header_bytes = core ? 12 : ((shape & 0x40) != 0 ? 108 : 40);
  int64_t width = 0, height = 0;
  uint32_t bit_count = 0, compression = BI_RGB, used = 0;
  const uint8_t depth_tag = in.U8();
  bit_count = depth_tag < 240 ? kBitCounts[depth_tag % 8] : in.U16();
  // Sized for the largest table, 256 four-byte entries and three masks, with slack behind it. A
  // header that claims more colours than were written leads GDI into zeros inside the vector.
  dib.info.assign(header_bytes + 256 * 4 + 12 + kTableSlack, 0);
  uint8_t* h = dib.info.data();
  auto put16 = [](uint8_t* p, uint32_t v) { p[0] = static_cast<uint8_t>(v); p[1] = static_cast<uint8_t>(v >> 8); };
  auto put32 = [&](uint8_t* p, uint32_t v) { put16(p, v); put16(p + 2, v >> 16); };
  put32(h, header_bytes);
  if (core) {
    // Core sizes are unsigned 16-bit fields, so they stay between 0 and 69 and there is no
    // top-down form.
    width = in.U8() % 70;
    height = in.U8() % 70;
    put16(h + 4, static_cast<uint32_t>(width));
    put16(h + 6, static_cast<uint32_t>(height));
    put16(h + 8, 1);
    put16(h + 10, bit_count);
  } else {
    const uint8_t size_tag = in.U8();
    // One tag governs both dimensions: below 230 each is a signed byte, so -128 to 127, otherwise
    // each comes from I32 and may be huge. A negative height marks a top-down DIB.
    width = size_tag < 230 ? static_cast<int8_t>(in.U8()) : in.I32();
    height = size_tag < 230 ? static_cast<int8_t>(in.U8()) : in.I32();
    const uint8_t comp_tag = in.U8();
    compression = comp_tag < 250 ? kCompressions[comp_tag % 8] : in.U32();
    used = in.U8();
    if (used >= 250) used = in.U32();
    // Above 8 bits a colour table may still follow; keep it one GDI could find in the slack.
    if (bit_count > 8 && used > 256) used %= 257;
    put32(h + 4, static_cast<uint32_t>(width));
    put32(h + 8, static_cast<uint32_t>(height));
    put16(h + 12, (in.U8() & 0xF0) == 0xF0 ? in.U16() : 1);
    put16(h + 14, bit_count);
    put32(h + 16, compression);
    put32(h + 32, used);
  }
  // The table (and BI_BITFIELDS masks) straight from the input.
  uint32_t entries = bit_count <= 8 ? (1u << std::min<uint32_t>(bit_count, 8)) : 0;
  // At 8 bits or fewer the header's colour count can only shorten the table: depth 8 with 10 used
  // gives 10 entries, with 300 used it stays at 256. At higher depths there is a table only when
  // the count is not zero.
  if (!core && used != 0 && used < 256 * 1024) entries = bit_count <= 8 ? std::min(used, entries) : used;
  // Core tables use three bytes per colour, the others four, and BI_BITFIELDS adds 12 for its
  // masks. The cap equals the room set aside behind the header in info.
  const uint32_t table_bytes =
      std::min<uint32_t>(entries * (core ? 3 : 4) + (compression == BI_BITFIELDS ? 12 : 0), 256 * 4 + 12);
  // In a V4 header these offsets are the mask fields. In a 40-byte header they are the start of
  // the table, so the loop below overwrites them as far as table_bytes reaches.
  if (!core && (in.U8() & 1) != 0) {
    put32(h + 40, in.U32() | 0x1Fu);  // bV4 masks: red, green, blue
    put32(h + 44, in.U32() << 5);
    put32(h + 48, in.U32() << 10);
  }
  for (uint32_t i = 0; i < table_bytes; ++i) h[header_bytes + i] = in.U8();

  // For these formats the size cannot be worked out from width and depth, so the given bytes alone
  // count as the promised length.
  const bool encoded = compression == BI_RLE8 || compression == BI_RLE4 || compression == 4 || compression == 5;
  std::vector<uint8_t> given(in.Count(255) * 4);
  for (uint8_t& b : given) b = in.U8();
  uint64_t promised = given.size();
  if (!encoded) {
    const uint64_t rows = static_cast<uint64_t>(height < 0 ? -height : height) + extra_rows;
    // A depth of 0 is counted as 1, so that only a zero width makes a row empty.
    const uint64_t row_bytes = RowBytes(width, std::max<uint32_t>(bit_count, 1));
    // Dividing the cap avoids overflow in rows times row_bytes. A width of 65535 at 32 bits takes
    // 262140 bytes a row, so 32 rows pass and 33 leave the DIB unusable.
    if (row_bytes != 0 && rows > kMaxDibBits / row_bytes) return dib;
    promised = std::max<uint64_t>(promised, row_bytes * rows);
  }
  // An encoded DIB must state its size here. For an unencoded one a coin flip writes either the
  // given length or 0, and the buffer follows the dimensions whichever it is.
  if (!core) put32(h + 20, encoded || (in.U8() & 1) != 0 ? static_cast<uint32_t>(given.size()) : 0);
  dib.bits.assign(static_cast<size_t>(promised) + 64, 0);
  std::copy(given.begin(), given.end(), dib.bits.begin());
  // A packed DIB has its bits directly behind the table, so the slack in info is left out here and
  // added after the bits instead.
  dib.packed.assign(dib.info.begin(), dib.info.begin() + header_bytes + table_bytes);
  dib.packed.insert(dib.packed.end(), dib.bits.begin(), dib.bits.end());
  dib.packed.insert(dib.packed.end(), kTableSlack, 0);
  dib.usable = true;
  return dib;
}

std::vector<POINT> ReadPoints(Cursor& in, uint32_t count) {
  std::vector<POINT> points(count);
  for (POINT& p : points) {
    p.x = in.I32();
    p.y = in.I32();
  }
  return points;
}

// Owns the objects in its slots but only borrows the DC and the Cursor, so both must outlive it.
class Program {
 public:
  Program(HDC dc, Cursor& in) : dc_(dc), in_(in) {}
  ~Program() {
    // The state from before the program, then stock objects in, so every slot's object is free to go.
    RestoreDC(dc_, 1);
    // Needed even after the restore: the calls may have restored level 1 themselves and saved
    // again, in which case the state that comes back can hold objects from the slots.
    SelectObject(dc_, GetStockObject(WHITE_BRUSH));
    SelectObject(dc_, GetStockObject(BLACK_PEN));
    SelectPalette(dc_, static_cast<HPALETTE>(GetStockObject(DEFAULT_PALETTE)), FALSE);
    for (HGDIOBJ& o : slots_) Drop(&o);
  }
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;

  void Run() {
    // Creates the saved level that the destructor returns to.
    SaveDC(dc_);
    // Ends at the call limit or when the input is used up, whichever comes first. A call that
    // starts on the last byte still runs, with zeros for its arguments.
    for (int call = 0; call < kMaxCalls && !in_.done(); ++call) Step(in_.U8());
  }

 private:
  void Drop(HGDIOBJ* o) {
    if (*o != nullptr) DeleteObject(*o);
    *o = nullptr;
  }
  HGDIOBJ& Slot() { return slots_[in_.U8() % kSlots]; }
  // The object is created before this body runs, so the slot byte follows the creation arguments
  // in the input. A failed creation passes null, which still deletes the old object and leaves the
  // slot empty.
  void Keep(HGDIOBJ object) {
    HGDIOBJ& slot = Slot();
    Drop(&slot);
    slot = object;
  }

  // The opcode is taken modulo 48, so 3, 51 and 99 all mean Polygon. Cases 0 to 46 are listed,
  // which leaves only 47 for the default.
  void Step(uint8_t op) {
    HDC dc = dc_;
    Cursor& in = in_;
    switch (op % 48) {
      // Declarators are evaluated left to right, while the order among call arguments is
      // unspecified in C++, so reading into locals fixes which bytes become which edge.
      case 0: { int l = in.I32(), t = in.I32(), r = in.I32(), b = in.I32(); Rectangle(dc, l, t, r, b); break; }
      case 1: { int l = in.I32(), t = in.I32(), r = in.I32(), b = in.I32(); Ellipse(dc, l, t, r, b); break; }
      case 2: {
        int l = in.I32(), t = in.I32(), r = in.I32(), b = in.I32(), w = in.I32(), h = in.I32();
        RoundRect(dc, l, t, r, b, w, h);
        break;
      }
      case 3: case 4: {
        const uint32_t n = in.Count(kMaxPoints);
        std::vector<POINT> points = ReadPoints(in, n);
        // A negated count should be refused by the API. Its magnitude still matches the buffer.
        const int count = (in.U8() == 0xFF) ? -static_cast<int>(n) : static_cast<int>(n);
        if (op % 48 == 3) Polygon(dc, points.data(), count); else Polyline(dc, points.data(), count);
        break;
      }
      case 5: case 6: {
        const uint32_t figures = in.Count(6);
        // PolyPolygon takes INT counts and PolyPolyline takes DWORD counts, so the same numbers
        // are kept in both types. Their sum sizes the point buffer, at most 6 * 24 = 144 points.
        std::vector<INT> counts(figures);
        std::vector<DWORD> dcounts(figures);
        uint32_t total = 0;
        for (uint32_t i = 0; i < figures; ++i) {
          counts[i] = static_cast<INT>(in.Count(24));
          dcounts[i] = static_cast<DWORD>(counts[i]);
          total += static_cast<uint32_t>(counts[i]);
        }
        std::vector<POINT> points = ReadPoints(in, total);
        if (op % 48 == 5) PolyPolygon(dc, points.data(), counts.data(), static_cast<int>(figures));
        else PolyPolyline(dc, points.data(), dcounts.data(), figures);
        break;
      }
      case 7: { int x = in.I32(), y = in.I32(); MoveToEx(dc, x, y, nullptr); break; }
      case 8: { int x = in.I32(), y = in.I32(); LineTo(dc, x, y); break; }
      case 9: { int x = in.I32(), y = in.I32(); SetPixel(dc, x, y, in.Color()); break; }
      // Valid modes run from MM_TEXT, 1, to MM_ANISOTROPIC, 8, so 0 and 9 exercise the refusal.
      case 10: SetMapMode(dc, static_cast<int>(in.U8() % 10)); break;
      case 11: { int x = in.I32(), y = in.I32(); SetWindowExtEx(dc, x, y, nullptr); break; }
      case 12: { int x = in.I32(), y = in.I32(); SetWindowOrgEx(dc, x, y, nullptr); break; }
      case 13: { int x = in.I32(), y = in.I32(); SetViewportExtEx(dc, x, y, nullptr); break; }
      case 14: { int x = in.I32(), y = in.I32(); SetViewportOrgEx(dc, x, y, nullptr); break; }
      case 15: {
        // A world transform can only be set in GM_ADVANCED, so the compatible choice exercises the
        // failing path of the next call.
        SetGraphicsMode(dc, (in.U8() & 1) != 0 ? GM_ADVANCED : GM_COMPATIBLE);
        XFORM xf{in.F32(), in.F32(), in.F32(), in.F32(), in.F32(), in.F32()};
        SetWorldTransform(dc, &xf);
        break;
      }
      case 16: {
        XFORM xf{in.F32(), in.F32(), in.F32(), in.F32(), in.F32(), in.F32()};
        ModifyWorldTransform(dc, &xf, in.U8() % 5);
        break;
      }
      case 17: SaveDC(dc); break;
      // Positive numbers name a saved level and negative ones count back, so this can also pop the
      // level that Run saved.
      case 18: RestoreDC(dc, in.I32()); break;
      case 19: { int l = in.I32(), t = in.I32(), r = in.I32(), b = in.I32(); IntersectClipRect(dc, l, t, r, b); break; }
      case 20: { int l = in.I32(), t = in.I32(), r = in.I32(), b = in.I32(); ExcludeClipRect(dc, l, t, r, b); break; }
      case 21: {
        int l = in.I32(), t = in.I32(), r = in.I32(), b = in.I32();
        // One tag in eight passes no region, which with RGN_COPY removes the clip. The DC takes a
        // copy of a region, so it can be deleted right after the call.
        HRGN region = (in.U8() & 7) == 0 ? nullptr : CreateRectRgn(l, t, r, b);
        ExtSelectClipRgn(dc, region, static_cast<int>(in.U8() % 7));
        if (region != nullptr) DeleteObject(region);
        break;
      }
      // The mask keeps the line style and the cosmetic or geometric type, and drops the end cap
      // and join bits.
      case 22: { int style = static_cast<int>(in.U32() & 0x000F000F); int w = in.I32(); Keep(CreatePen(style, w, in.Color())); break; }
      case 23: {
        const DWORD style = in.U32();
        const DWORD width = static_cast<DWORD>(in.I32());
        LOGBRUSH brush{};
        brush.lbStyle = in.U8() % 10;
        brush.lbColor = in.Color();
        brush.lbHatch = in.U8() % 8;
        const uint32_t n = in.Count(20);
        std::vector<DWORD> dashes(n);
        for (DWORD& d : dashes) d = static_cast<DWORD>(in.I32());
        // May be smaller than n, but the min below keeps the count passed to GDI within the dashes
        // that exist.
        const DWORD claimed = in.U8() == 0xFF ? in.U32() : n;
        Keep(ExtCreatePen(style, width, &brush, std::min<DWORD>(claimed, n), n == 0 ? nullptr : dashes.data()));
        break;
      }
      case 24: Keep(CreateSolidBrush(in.Color())); break;
      case 25: { int hatch = in.I32(); Keep(CreateHatchBrush(hatch, in.Color())); break; }
      case 26: {
        Dib dib = ReadDib(in, 0);
        const UINT usage = in.U8() % 3;
        if (dib.usable) Keep(CreateDIBPatternBrushPt(dib.packed.data(), usage));
        break;
      }
      // The slot keeps ownership after the select. SelectObject does not accept palettes, so one
      // held in a slot is refused here.
      case 27: { HGDIOBJ o = Slot(); if (o != nullptr) SelectObject(dc, o); break; }
      case 28: Drop(&Slot()); break;
      case 29: SetROP2(dc, in.I32()); break;
      case 30: SetBkMode(dc, in.I32()); SetBkColor(dc, in.Color()); SetTextColor(dc, in.Color()); break;
      case 31: SetPolyFillMode(dc, in.I32()); SetStretchBltMode(dc, in.I32()); break;
      case 32: { int x = in.I32(), y = in.I32(); SetBrushOrgEx(dc, x, y, nullptr); break; }
      case 33: { int x = in.I32(), y = in.I32(), w = in.I32(), h = in.I32(); PatBlt(dc, x, y, w, h, in.U32()); break; }
      case 34: {
        int x = in.I32(), y = in.I32(), w = in.I32(), h = in.I32();
        int sx = in.I32(), sy = in.I32(), sw = in.I32(), sh = in.I32();
        const UINT usage = in.U8() % 3;
        const DWORD rop = in.U8() < 128 ? SRCCOPY : in.U32();
        Dib dib = ReadDib(in, 0);
        if (dib.usable) StretchDIBits(dc, x, y, w, h, sx, sy, sw, sh, dib.bits.data(), dib.Info(), usage, rop);
        break;
      }
      case 35: {
        int x = in.I32(), y = in.I32(), sx = in.I32(), sy = in.I32();
        const DWORD w = static_cast<DWORD>(in.I32()), h = static_cast<DWORD>(in.I32());
        const UINT start = static_cast<UINT>(in.I32());
        const UINT scans = in.Count(80);
        const UINT usage = in.U8() % 3;
        // The scan count is added to the header's rows, so an unencoded buffer covers all the
        // scans the call claims, even when the header has fewer.
        Dib dib = ReadDib(in, scans);
        if (dib.usable) SetDIBitsToDevice(dc, x, y, w, h, sx, sy, start, scans, dib.bits.data(), dib.Info(), usage);
        break;
      }
      case 36: {
        // A blit from a second DIB section of its own depth.
        static constexpr uint16_t kDepths[] = {1, 4, 8, 16, 24, 32};
        // Lives only until the end of this case, and at 1 to 40 pixels a side the blit can easily
        // reach outside it.
        TargetDc source(kDepths[in.U8() % 6], 1 + in.U8() % 40, 1 + in.U8() % 40, (in.U8() & 1) != 0);
        if (!source.ok()) break;
        Rectangle(source.dc(), in.I32(), in.I32(), in.I32(), in.I32());
        int x = in.I32(), y = in.I32(), w = in.I32(), h = in.I32(), sx = in.I32(), sy = in.I32();
        const DWORD rop = in.U32();
        if ((in.U8() & 1) != 0) {
          int sw = in.I32(), sh = in.I32();
          StretchBlt(dc, x, y, w, h, source.dc(), sx, sy, sw, sh, rop);
        } else {
          BitBlt(dc, x, y, w, h, source.dc(), sx, sy, rop);
        }
        break;
      }
      case 37: {
        int l = in.I32(), t = in.I32(), r = in.I32(), b = in.I32();
        HRGN region = CreateRectRgn(l, t, r, b);
        if (region == nullptr) break;
        HRGN other = CreateRectRgn(in.I32(), in.I32(), in.I32(), in.I32());
        if (other != nullptr) {
          // Yields 1 to 5, RGN_AND to RGN_COPY. The region is both a source and the destination,
          // which CombineRgn allows.
          CombineRgn(region, region, other, 1 + in.U8() % 5);
          DeleteObject(other);
        }
        OffsetRgn(region, in.I32(), in.I32());
        HBRUSH brush = CreateSolidBrush(in.Color());
        switch (in.U8() % 4) {
          case 0: FillRgn(dc, region, brush); break;
          case 1: FrameRgn(dc, region, brush, in.I32(), in.I32()); break;
          case 2: InvertRgn(dc, region); break;
          default: PaintRgn(dc, region); break;
        }
        if (brush != nullptr) DeleteObject(brush);
        DeleteObject(region);
        break;
      }
      case 38: {
        // PolyBezier needs 3k + 1 points and PolyBezierTo needs 3k, as it starts from the current
        // position. With k up to 32, n runs from 1 to 97 and the second call gets n - 1.
        const uint32_t n = in.Count(kMaxPoints / 3) * 3 + 1;
        std::vector<POINT> points = ReadPoints(in, n);
        if ((in.U8() & 1) != 0) PolyBezier(dc, points.data(), n); else PolyBezierTo(dc, points.data(), n - 1);
        break;
      }
      case 39: {
        int x = in.I32(), y = in.I32();
        GetPixel(dc, x, y);
        GetNearestColor(dc, in.Color());
        break;
      }
      case 40: {
        const uint32_t n = 1 + in.Count(40);
        std::vector<uint8_t> block(sizeof(LOGPALETTE) + n * sizeof(PALETTEENTRY), 0);
        auto* palette = reinterpret_cast<LOGPALETTE*>(block.data());
        palette->palVersion = 0x300;
        palette->palNumEntries = static_cast<WORD>(n);
        // LOGPALETTE declares a one-entry array, so the entries are reached through their offset
        // in the block.
        auto* entries = reinterpret_cast<PALETTEENTRY*>(block.data() + offsetof(LOGPALETTE, palPalEntry));
        for (uint32_t i = 0; i < n; ++i) entries[i] = PALETTEENTRY{in.U8(), in.U8(), in.U8(), static_cast<BYTE>(in.U8() & 7)};
        HPALETTE made = CreatePalette(palette);
        if (made == nullptr) break;
        Keep(made);
        // The slot owns the palette while the DC has it selected, which is why the destructor
        // selects DEFAULT_PALETTE before it empties the slots.
        SelectPalette(dc, made, FALSE);
        RealizePalette(dc);
        break;
      }
      // Stock objects go straight to the DC and not into a slot, since slots get deleted.
      case 41: SelectObject(dc, GetStockObject(static_cast<int>(in.U8() % 20))); break;
      case 42: SetDCBrushColor(dc, in.Color()); SetDCPenColor(dc, in.Color()); break;
      case 43: { int x = in.I32(), y = in.I32(); OffsetClipRgn(dc, x, y); break; }
      case 44: {
        int a = in.I32(), b = in.I32(), c = in.I32(), d = in.I32();
        if ((in.U8() & 1) != 0) ScaleWindowExtEx(dc, a, b, c, d, nullptr); else ScaleViewportExtEx(dc, a, b, c, d, nullptr);
        break;
      }
      case 45: {
        // Each path call is a step of its own, so paths can be ended, filled or used as a clip
        // without having been begun, and drawing calls can fall inside an open one.
        switch (in.U8() % 7) {
          case 0: BeginPath(dc); break;
          case 1: EndPath(dc); break;
          case 2: FillPath(dc); break;
          case 3: StrokePath(dc); break;
          case 4: StrokeAndFillPath(dc); break;
          case 5: SelectClipPath(dc, in.U8() % 6); break;
          default: CloseFigure(dc); break;
        }
        break;
      }
      case 46: {
        // GetDIBits of the target, as the plug-in captures it.
        HBITMAP bitmap = static_cast<HBITMAP>(GetCurrentObject(dc, OBJ_BITMAP));
        BITMAP bm{};
        if (GetObjectA(bitmap, sizeof(bm), &bm) == 0 || bm.bmWidth <= 0 || bm.bmHeight <= 0) break;
        static constexpr uint16_t kDepths[] = {1, 4, 8, 16, 24, 32};
        // GetDIBits writes a colour table behind the header at 8 bits and below, so there must be
        // room for 256 entries.
        std::vector<uint8_t> info(sizeof(BITMAPINFOHEADER) + 256 * 4 + 12 + kTableSlack, 0);
        auto* header = reinterpret_cast<BITMAPINFOHEADER*>(info.data());
        header->biSize = sizeof(BITMAPINFOHEADER);
        header->biWidth = bm.bmWidth;
        header->biHeight = (in.U8() & 1) != 0 ? -bm.bmHeight : bm.bmHeight;
        header->biPlanes = 1;
        header->biBitCount = kDepths[in.U8() % 6];
        const UINT start = in.U8() % 4, scans = in.U8();
        // Holds all rows of the bitmap whatever start and scans say. At 203 by 151 and 32 bits
        // that is 812 * 151 + 64 = 122676 bytes.
        std::vector<uint8_t> bits(RowBytes(bm.bmWidth, header->biBitCount) * static_cast<size_t>(bm.bmHeight) + 64);
        GetDIBits(dc, bitmap, start, scans, bits.data(), reinterpret_cast<BITMAPINFO*>(info.data()), in.U8() % 2);
        break;
      }
      default: {
        int x = in.I32(), y = in.I32();
        ExtFloodFill(dc, x, y, in.Color(), in.U8() % 2);
        break;
      }
    }
  }

  HDC dc_;
  Cursor& in_;
  // Null marks an empty slot, and each object held here is deleted by Drop, either during the run
  // or in the destructor.
  std::array<HGDIOBJ, kSlots> slots_{};
};

}  // namespace

// The option byte splits into depth, size and row order, repeating every 48 values. Option 37
// gives 37 % 6 = 1, so 4 bits, 6 % 4 = 2, so 64 by 48, and 37 / 24 = 1, so top-down.
void RunGdiCalls(const uint8_t* bytes, size_t size, uint8_t option) {
  static constexpr uint16_t kDepths[] = {1, 4, 8, 16, 24, 32};
  static constexpr int32_t kSizes[][2] = {{1, 1}, {17, 9}, {64, 48}, {203, 151}};
  const auto& surface = kSizes[(option / 6) % 4];
  TargetDc target(kDepths[option % 6], surface[0], surface[1], (option / 24) % 2 != 0);
  if (!target.ok()) return;
  Cursor in(bytes, size);
  // Declared last so that it is destroyed first, while the target DC and the Cursor still exist.
  Program program(target.dc(), in);
  program.Run();
}

}  // namespace qel::fuzz
