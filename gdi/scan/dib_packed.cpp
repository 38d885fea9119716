// Packed DIB headers, colour tables and pixel views, and the StretchDIBits / SetDIBitsToDevice cores.
// All header bytes go through one bounded little-endian reader; pixel rows are bounded by the caller's
// buffer size before any blit reads them.
#include "dib_packed.h"

#include <cstring>
#include <new>

#include "dib_format.h"
#include "qel_gdi_limits.h"
#include "rle.h"

namespace qel::gdi {

namespace {

class ByteReader {
 public:
  ByteReader(const uint8_t* data, size_t size) : data_(data), size_(data != nullptr ? size : 0) {}
  bool U16At(size_t at, uint16_t* v) const {
    if (at > size_ || size_ - at < 2) return false;
    *v = static_cast<uint16_t>(data_[at] | (data_[at + 1] << 8));
    return true;
  }
  bool U32At(size_t at, uint32_t* v) const {
    if (at > size_ || size_ - at < 4) return false;
    *v = static_cast<uint32_t>(data_[at]) | (static_cast<uint32_t>(data_[at + 1]) << 8) |
         (static_cast<uint32_t>(data_[at + 2]) << 16) | (static_cast<uint32_t>(data_[at + 3]) << 24);
    return true;
  }
  bool Has(size_t at, size_t n) const { return at <= size_ && size_ - at >= n; }
  uint8_t At(size_t at) const { return data_[at]; }

 private:
  const uint8_t* data_;
  size_t size_;
};

PackedDibFail Failed(PackedDibFail f) { return f; }

}  // namespace

PackedDibFail ParsePackedDib(const uint8_t* info, size_t info_size, uint32_t usage,
                             const PALETTEENTRY* palette, uint32_t palette_count, PackedDib* out) {
  *out = PackedDib{};
  ByteReader in(info, info_size);
  uint32_t header_size = 0;
  if (!in.U32At(0, &header_size)) return Failed(PackedDibFail::kTruncated);
  if (usage != DIB_RGB_COLORS && usage != DIB_PAL_COLORS) return Failed(PackedDibFail::kBadUsage);
  if (usage == DIB_PAL_COLORS && (palette == nullptr || palette_count == 0)) {
    return Failed(PackedDibFail::kBadUsage);
  }
  PackedDib d;
  d.header_size = header_size;
  uint32_t declared_colors = 0;
  uint32_t optional_colors = 0;  // > 8 bpp: a table the pixels never use, but the bits follow it
  size_t entry_bytes = 4;
  if (header_size == 12) {
    uint16_t w = 0, h = 0, planes = 0, bpp = 0;
    if (!in.U16At(4, &w) || !in.U16At(6, &h) || !in.U16At(8, &planes) || !in.U16At(10, &bpp)) {
      return Failed(PackedDibFail::kTruncated);
    }
    // Core headers carry unsigned 16-bit sizes and are always bottom-up.
    d.width = w;
    d.height = h;
    d.bit_count = bpp;
    d.compression = BI_RGB;
    entry_bytes = 3;
    declared_colors = bpp <= 8 ? (1u << bpp) : 0;
  } else if (header_size >= 40) {
    uint32_t w = 0, h = 0, comp = 0, size_image = 0, clr_used = 0;
    uint16_t planes = 0, bpp = 0;
    if (!in.U32At(4, &w) || !in.U32At(8, &h) || !in.U16At(12, &planes) || !in.U16At(14, &bpp) ||
        !in.U32At(16, &comp) || !in.U32At(20, &size_image) || !in.U32At(32, &clr_used)) {
      return Failed(PackedDibFail::kTruncated);
    }
    const int32_t sw = static_cast<int32_t>(w), sh = static_cast<int32_t>(h);
    if (sh == INT32_MIN) return Failed(PackedDibFail::kBadHeader);
    d.width = sw;
    d.top_down = sh < 0;
    d.height = sh < 0 ? -sh : sh;
    d.bit_count = bpp;
    d.compression = comp;
    d.size_image = size_image;
    if (bpp <= 8) {
      // biClrUsed 0 means the full table; a larger count is cut to what the depth can index.
      declared_colors = (clr_used == 0 || clr_used > (1u << bpp)) ? (1u << bpp) : clr_used;
    } else {
      optional_colors = clr_used;
    }
  } else {
    return Failed(PackedDibFail::kBadHeader);
  }
  if (d.width <= 0 || d.height <= 0) return Failed(PackedDibFail::kBadHeader);
  if (d.width > kMaxDibDimension || d.height > kMaxDibDimension) return Failed(PackedDibFail::kTooLarge);
  switch (d.bit_count) {
    case 1: case 4: case 8: case 16: case 24: case 32: break;
    default: return Failed(PackedDibFail::kBadFormat);
  }
  switch (d.compression) {
    case BI_RGB: break;
    case BI_RLE8: if (d.bit_count != 8 || d.top_down) return Failed(PackedDibFail::kBadFormat); break;
    case BI_RLE4: if (d.bit_count != 4 || d.top_down) return Failed(PackedDibFail::kBadFormat); break;
    case BI_BITFIELDS:
      if (d.bit_count != 16 && d.bit_count != 32) return Failed(PackedDibFail::kBadFormat);
      break;
    default: return Failed(PackedDibFail::kBadFormat);
  }
  // An RLE stream is as long as the header says; a zero length is refused as the platform does.
  if ((d.compression == BI_RLE8 || d.compression == BI_RLE4) && d.size_image == 0) {
    return Failed(PackedDibFail::kBadFormat);
  }

  size_t at = header_size;
  if (d.compression == BI_BITFIELDS) {
    // The three masks follow a 40-byte header; longer headers hold them at the same offset.
    const size_t mask_at = 40;
    if (!in.U32At(mask_at, &d.red_mask) || !in.U32At(mask_at + 4, &d.green_mask) ||
        !in.U32At(mask_at + 8, &d.blue_mask)) {
      return Failed(PackedDibFail::kTruncated);
    }
    if (header_size == 40) at += 12;
  } else if (d.bit_count == 16) {
    d.red_mask = kRed555;
    d.green_mask = kGreen555;
    d.blue_mask = kBlue555;
  } else if (d.bit_count >= 24) {
    d.red_mask = kRed888;
    d.green_mask = kGreen888;
    d.blue_mask = kBlue888;
  }

  if (d.bit_count <= 8) {
    const size_t per_entry = usage == DIB_PAL_COLORS ? 2 : entry_bytes;
    if (!in.Has(at, static_cast<size_t>(declared_colors) * per_entry)) {
      return Failed(PackedDibFail::kTruncated);
    }
    for (uint32_t i = 0; i < declared_colors; ++i) {
      RGBQUAD& q = d.colors[i];
      if (usage == DIB_PAL_COLORS) {
        uint16_t index = 0;
        in.U16At(at + i * 2u, &index);
        const PALETTEENTRY& e = palette[index % palette_count];
        q.rgbRed = e.peRed;
        q.rgbGreen = e.peGreen;
        q.rgbBlue = e.peBlue;
      } else {
        const size_t p = at + i * per_entry;
        q.rgbBlue = in.At(p);
        q.rgbGreen = in.At(p + 1);
        q.rgbRed = in.At(p + 2);
      }
      q.rgbReserved = 0;
    }
    d.color_count = 1u << d.bit_count;
    at += static_cast<size_t>(declared_colors) * per_entry;
  }
  // A direct-colour DIB's optional table is skipped over when it is there (packed DIBs in memory).
  if (optional_colors > 0 && optional_colors <= 256 && in.Has(at, static_cast<size_t>(optional_colors) * 4)) {
    at += static_cast<size_t>(optional_colors) * 4;
  }
  d.info_bytes = at;
  d.stride = DibRowBytes(d.width, d.bit_count);
  *out = d;
  return PackedDibFail::kNone;
}

PackedDibFail DibImage::Open(const PackedDib& dib, const uint8_t* bits, size_t bits_size, int32_t rows) {
  surface_ = DibSurface{};
  decoded_.reset();
  coverage_.reset();
  coverage_top_ = nullptr;
  coverage_step_ = 0;
  if (bits == nullptr || rows <= 0 || dib.width <= 0) return Failed(PackedDibFail::kTruncated);
  surface_.width = dib.width;
  surface_.bit_count = dib.bit_count;
  surface_.red_mask = dib.red_mask;
  surface_.green_mask = dib.green_mask;
  surface_.blue_mask = dib.blue_mask;
  surface_.colors = dib.bit_count <= 8 ? dib.colors : nullptr;
  surface_.color_count = dib.bit_count <= 8 ? dib.color_count : 0;

  if (dib.compression == BI_RLE8 || dib.compression == BI_RLE4) {
    const uint64_t cells = static_cast<uint64_t>(dib.width) * static_cast<uint64_t>(dib.height);
    if (cells > kMaxBitmapBytes / 2) return Failed(PackedDibFail::kTooLarge);
    decoded_.reset(new (std::nothrow) uint8_t[cells]);
    coverage_.reset(new (std::nothrow) uint8_t[cells]);
    if (!decoded_ || !coverage_) return Failed(PackedDibFail::kTooLarge);
    std::memset(decoded_.get(), 0, cells);
    std::memset(coverage_.get(), 0, cells);
    const size_t stream = bits_size < dib.size_image ? bits_size : dib.size_image;
    DecodeRle(bits, stream, dib.compression == BI_RLE4, dib.width, dib.height, decoded_.get(),
              coverage_.get());
    // Decoded as one index byte per pixel: an 8-bpp surface with the DIB's own colours, bottom-up.
    surface_.bit_count = 8;
    surface_.height = dib.height;
    const ptrdiff_t step = dib.width;
    surface_.top_row = decoded_.get() + static_cast<ptrdiff_t>(dib.height - 1) * step;
    surface_.row_step = -step;
    // Coverage rows follow the same orientation as the pixels.
    coverage_top_ = coverage_.get() + static_cast<ptrdiff_t>(dib.height - 1) * step;
    coverage_step_ = -step;
    return PackedDibFail::kNone;
  }

  if (dib.stride == 0) return Failed(PackedDibFail::kTruncated);
  // Top-down rows start at the buffer, so a short buffer only loses rows at the bottom; bottom-up
  // rows are placed from the end of the buffer and need all of them.
  if (dib.top_down && bits_size / dib.stride < static_cast<uint64_t>(rows)) {
    rows = static_cast<int32_t>(bits_size / dib.stride);
    if (rows == 0) return Failed(PackedDibFail::kTruncated);
  }
  const uint64_t need = static_cast<uint64_t>(dib.stride) * static_cast<uint64_t>(rows);
  if (need > bits_size) return Failed(PackedDibFail::kTruncated);
  surface_.height = rows;
  const ptrdiff_t stride = static_cast<ptrdiff_t>(dib.stride);
  // The stored rows run top-down or bottom-up; the surface always starts at the top visible row.
  uint8_t* base = const_cast<uint8_t*>(bits);  // a blit source is only ever read
  if (dib.top_down) {
    surface_.top_row = base;
    surface_.row_step = stride;
  } else {
    surface_.top_row = base + static_cast<ptrdiff_t>(rows - 1) * stride;
    surface_.row_step = -stride;
  }
  return PackedDibFail::kNone;
}

BlitFail StretchDibBits(const BlitTarget& dst, BlitRect dst_rect, const PackedDib& dib,
                        const uint8_t* bits, size_t bits_size, BlitRect src_rect, const BrushFill* brush,
                        uint32_t rop, StretchMode mode, const BlitColors& colors) {
  // A flipped source is drawn, but one whose rows all miss the picture fails (probed: rows 2..12 of
  // 13 flipped draw, rows -10..0 return 0).
  if (src_rect.height < 0 &&
      (src_rect.y <= 0 || int64_t{src_rect.y} + src_rect.height >= int64_t{dib.height})) {
    return BlitFail::kBadArgument;
  }
  DibImage image;
  if (image.Open(dib, bits, bits_size, dib.height) != PackedDibFail::kNone) return BlitFail::kBadArgument;
  // y counts from the bottom of the picture, for top-down DIBs too, except that an unstretched
  // blit of a top-down DIB from (0, 0) starts at its top row whatever the height asked for.
  const bool from_top = dib.top_down && src_rect.x == 0 && src_rect.y == 0 &&
                        dst_rect.width == src_rect.width && dst_rect.height == src_rect.height;
  const int64_t y_dev = from_top
                            ? 0
                            : static_cast<int64_t>(dib.height) - src_rect.y - src_rect.height;
  if (y_dev < -kMaxBlitExtent || y_dev > kMaxBlitExtent) return BlitFail::kNone;
  BlitRect src_dev{src_rect.x, static_cast<int32_t>(y_dev), src_rect.width, src_rect.height};
  BlitSource source = image.Source();
  // Only a plain 1:1 RLE blit leaves the skipped pixels alone; a stretched or mirrored one paints
  // them with index 0, as if decoded into a zeroed picture.
  if (dst_rect.width != src_rect.width || dst_rect.height != src_rect.height) source.coverage = nullptr;
  return StretchBlit(dst, dst_rect, source, src_dev, brush, rop, mode, colors);
}

BlitFail SetDibBitsToDevice(const BlitTarget& dst, int32_t x_dst, int32_t y_dst, int32_t width,
                            int32_t height, int32_t x_src, int32_t y_src, uint32_t start_scan,
                            uint32_t scans, const PackedDib& dib, const uint8_t* bits, size_t bits_size,
                            const BlitColors& colors, uint32_t* scans_set) {
  *scans_set = 0;
  if (width <= 0 || height <= 0) return BlitFail::kNone;
  const bool rle = dib.compression == BI_RLE8 || dib.compression == BI_RLE4;
  uint32_t start = start_scan, count = scans;
  if (rle) {
    start = 0;
    count = static_cast<uint32_t>(dib.height);
  }
  if (start >= static_cast<uint32_t>(dib.height) || count == 0) return BlitFail::kNone;
  const uint32_t h = static_cast<uint32_t>(dib.height);
  // Bottom-up: more scans than the picture has left are cut to it. Top-down: the scan count still
  // places the rows, but no more than the picture's height of them is read.
  uint32_t rows = count;
  if (!dib.top_down) {
    if (count > h - start) count = h - start;
    rows = count;
  } else if (rows > h) {
    rows = h;
  }
  DibImage image;
  if (image.Open(dib, bits, bits_size, static_cast<int32_t>(rows)) != PackedDibFail::kNone) {
    return BlitFail::kBadArgument;
  }
  // The stored scans sit at the bottom of a picture start + count rows high, whichever way the DIB
  // runs; y_src counts from that picture's bottom.
  const int64_t y_dev = static_cast<int64_t>(start) + count - y_src - height;
  if (y_dev < -kMaxBlitExtent || y_dev > kMaxBlitExtent) return BlitFail::kNone;
  const BlitFail f = StretchBlit(dst, BlitRect{x_dst, y_dst, width, height}, image.Source(),
                                 BlitRect{x_src, static_cast<int32_t>(y_dev), width, height}, nullptr,
                                 0x00CC0020u, StretchMode::kColorOnColor, colors);
  if (f == BlitFail::kNone) *scans_set = rows;
  return f;
}

}  // namespace qel::gdi
