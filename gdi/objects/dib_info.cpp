// BITMAPINFO parsing with every size checked against the limits before anything is allocated.
#include "dib_info.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "qel_gdi_limits.h"

namespace qel::gdi {

// Turns a caller's bitmap header into a checked DibInfo, then into the forms the drawing code
// takes. ParseDibInfo comes first: it settles size, orientation, masks, colour table and stride,
// and the other steps rely on its results. ParsePackedSource runs it and hands the declared header
// bytes on to ParsePackedDib, while DescribeDib combines a parsed DibInfo with pixel memory.
// AllocateBitmap needs no header, but uses the same stride formula and default masks, which are
// zero at 8 bits per pixel and below because those pixels are table indices.
void DefaultMasks(uint16_t bit_count, uint32_t* r, uint32_t* g, uint32_t* b) {
  if (bit_count == 16) {
    *r = kRed555, *g = kGreen555, *b = kBlue555;
  } else if (bit_count == 24 || bit_count == 32) {
    *r = kRed888, *g = kGreen888, *b = kBlue888;
  } else {
    *r = *g = *b = 0;
  }
}

DibFail ParseDibInfo(const BITMAPINFO* info, UINT usage, const Palette* palette, bool allow_rle,
                     DibInfo* out) {
  if (!info) return DibFail::kNull;
  if (usage != DIB_RGB_COLORS && usage != DIB_PAL_COLORS) return DibFail::kBadFormat;
  // Results build up in a local and move to *out only at the end, so a failed parse leaves the
  // caller's DibInfo untouched.
  DibInfo d;
  uint32_t size = 0;
  // The leading size field tells the header kinds apart, so it is read before either layout is
  // assumed.
  std::memcpy(&size, info, sizeof size);
  const uint8_t* after_header = nullptr;
  uint32_t clr_used = 0;
  if (size == sizeof(BITMAPCOREHEADER)) {
    BITMAPCOREHEADER core;
    std::memcpy(&core, info, sizeof core);
    d.width = core.bcWidth;
    d.height = core.bcHeight;
    d.bit_count = core.bcBitCount;
    after_header = reinterpret_cast<const uint8_t*>(info) + sizeof core;
  } else if (size >= sizeof(BITMAPINFOHEADER) && size <= 4096) {
    const BITMAPINFOHEADER& h = info->bmiHeader;
    // This points into the caller's memory, so the DibInfo must not use it after that memory is
    // gone.
    d.info_header = &h;
    d.width = h.biWidth;
    // INT32_MIN has no positive counterpart, so negating it on the next line would overflow.
    if (h.biHeight == INT32_MIN) return DibFail::kBadHeader;
    d.height = h.biHeight < 0 ? -h.biHeight : h.biHeight;
    d.top_down = h.biHeight < 0;
    d.bit_count = h.biBitCount;
    d.compression = h.biCompression;
    clr_used = h.biClrUsed;
    // Stepping by the declared size, not by sizeof(BITMAPINFOHEADER), also skips the extra fields
    // of longer headers.
    after_header = reinterpret_cast<const uint8_t*>(info) + size;
  } else {
    return DibFail::kBadHeader;
  }
  d.header_size = size;
  if (d.width <= 0 || d.height <= 0) return DibFail::kBadHeader;
  if (d.width > kMaxBitmapDimension || d.height > kMaxBitmapDimension) return DibFail::kTooLarge;
  switch (d.bit_count) {
    case 1: case 4: case 8: case 16: case 24: case 32: break;
    default: return DibFail::kBadFormat;
  }
  switch (d.compression) {
    case BI_RGB: break;
    case BI_BITFIELDS:
      if (d.bit_count != 16 && d.bit_count != 32) return DibFail::kBadFormat;
      break;
    case BI_RLE8:
      // RLE streams are accepted bottom-up only, and only at the depth their encoding is made for.
      if (!allow_rle || d.bit_count != 8 || d.top_down) return DibFail::kBadFormat;
      break;
    case BI_RLE4:
      if (!allow_rle || d.bit_count != 4 || d.top_down) return DibFail::kBadFormat;
      break;
    default: return DibFail::kBadFormat;
  }

  DefaultMasks(d.bit_count, &d.red_mask, &d.green_mask, &d.blue_mask);
  if (d.compression == BI_BITFIELDS) {
    uint32_t masks[3];
    // A header of 52 bytes or more holds the masks itself, at offset 40. A shorter one is followed
    // by them, so their 12 bytes count towards table_bytes.
    if (size >= 52) {
      std::memcpy(masks, reinterpret_cast<const uint8_t*>(info) + 40, sizeof masks);
    } else {
      std::memcpy(masks, after_header, sizeof masks);
      d.table_bytes = sizeof masks;
    }
    d.red_mask = masks[0], d.green_mask = masks[1], d.blue_mask = masks[2];
  }

  if (d.bit_count <= 8) {
    const uint32_t full = 1u << d.bit_count;
    // Zero means a full table, and larger counts are cut to it: at 4 bits, 0 gives 16, 8 gives 8
    // and 300 gives 16.
    uint32_t n = clr_used == 0 ? full : (clr_used < full ? clr_used : full);
    d.table_entries = n;
    // Sized for every possible pixel value, not just the n declared ones, so a pixel beyond the
    // declared entries still finds a black one.
    d.colors.assign(full, RGBQUAD{0, 0, 0, 0});
    if (usage == DIB_PAL_COLORS) {
      d.table_bytes = size_t{n} * sizeof(WORD);
      // Same value as PalColorsModulus, worked out here because d is not finished yet. With no
      // palette or an empty one it is 0, and the loop skips the division and leaves the entries
      // black.
      const size_t modulus = palette ? std::min<size_t>(palette->entries.size(), n) : 0;
      for (uint32_t i = 0; i < n; ++i) {
        WORD index = 0;
        std::memcpy(&index, after_header + i * sizeof(WORD), sizeof index);
        if (modulus == 0) continue;
        const PALETTEENTRY& e = palette->entries[index % modulus];
        d.colors[i] = {e.peBlue, e.peGreen, e.peRed, 0};
      }
    } else if (size == sizeof(BITMAPCOREHEADER)) {
      // Core tables hold 3-byte entries, so each is widened to an RGBQUAD instead of copying the
      // block whole.
      d.table_bytes = size_t{n} * sizeof(RGBTRIPLE);
      for (uint32_t i = 0; i < n; ++i) {
        RGBTRIPLE t;
        std::memcpy(&t, after_header + i * sizeof t, sizeof t);
        d.colors[i] = {t.rgbtBlue, t.rgbtGreen, t.rgbtRed, 0};
      }
    } else {
      d.table_bytes = size_t{n} * sizeof(RGBQUAD);
      std::memcpy(d.colors.data(), after_header, d.table_bytes);
    }
  }

  // Rows are padded to 32 bits: 3 pixels at 24 bits are 72 bits, which round up to 3 DWORDs, or 12
  // bytes.
  d.stride = ((static_cast<size_t>(d.width) * d.bit_count + 31) / 32) * 4;
  if (d.compression == BI_RLE4 || d.compression == BI_RLE8) {
    // An RLE stream's length can't be derived from the dimensions, so the header's own figure is
    // taken.
    d.image_bytes = d.info_header ? d.info_header->biSizeImage : 0;
  } else {
    d.image_bytes = d.stride * static_cast<size_t>(d.height);
    if (d.image_bytes > kMaxBitmapBytes) return DibFail::kTooLarge;
  }
  *out = std::move(d);
  return DibFail::kNone;
}

uint32_t PalColorsModulus(const Palette& palette, const DibInfo& info) {
  return static_cast<uint32_t>(std::min<size_t>(palette.entries.size(), info.table_entries));
}

bool ParsePackedSource(const BITMAPINFO* info, UINT usage, const Palette* palette, DibInfo* d,
                       PackedDib* out) {
  if (ParseDibInfo(info, usage, palette, true, d) != DibFail::kNone) return false;
  const PALETTEENTRY* entries = nullptr;
  uint32_t modulus = 0;
  if (usage == DIB_PAL_COLORS && palette && !palette->entries.empty()) {
    entries = palette->entries.data();
    modulus = PalColorsModulus(*palette, *d);
  }
  // The length passed covers the header plus masks or table, which is why the parse above must
  // succeed first.
  return ParsePackedDib(reinterpret_cast<const uint8_t*>(info), d->header_size + d->table_bytes, usage,
                        entries, modulus, out) == PackedDibFail::kNone;
}

size_t PackedSourceBytes(const PackedDib& dib, uint64_t rows) {
  if (dib.compression == BI_RLE4 || dib.compression == BI_RLE8) return dib.size_image;
  // Multiplied in 64 bits so the limit is tested before narrowing to size_t.
  const uint64_t n = static_cast<uint64_t>(dib.stride) * rows;
  return n > kMaxBitmapBytes ? 0 : static_cast<size_t>(n);
}

DibSurface DescribeDib(const DibInfo& d, uint8_t* bits) {
  DibSurface s{};
  s.width = d.width;
  s.height = d.height;
  s.bit_count = d.bit_count;
  if (d.top_down) {
    s.top_row = bits;
    s.row_step = static_cast<ptrdiff_t>(d.stride);
  } else {
    // Bottom-up memory starts with the lowest row, so the top row is the last one and the step is
    // negative. With height 3 and stride 8, the rows from the top lie at offsets 16, 8 and 0.
    s.top_row = bits + d.stride * static_cast<size_t>(d.height - 1);
    s.row_step = -static_cast<ptrdiff_t>(d.stride);
  }
  s.red_mask = d.red_mask;
  s.green_mask = d.green_mask;
  s.blue_mask = d.blue_mask;
  // Borrowed from d, so the DibInfo must outlive the surface and its colors must not be resized
  // meanwhile.
  s.colors = d.colors.empty() ? nullptr : d.colors.data();
  s.color_count = static_cast<uint32_t>(d.colors.size());
  return s;
}

std::shared_ptr<Bitmap> AllocateBitmap(int32_t width, int32_t height, uint16_t bit_count) {
  // Rejecting non-positive sizes first keeps the casts to size_t below from turning a negative
  // into a huge value.
  if (width <= 0 || height <= 0 || width > kMaxBitmapDimension || height > kMaxBitmapDimension)
    return nullptr;
  const size_t stride = ((static_cast<size_t>(width) * bit_count + 31) / 32) * 4;
  const size_t bytes = stride * static_cast<size_t>(height);
  if (bytes > kMaxBitmapBytes) return nullptr;
  auto b = std::make_shared<Bitmap>();
  b->bits = static_cast<uint8_t*>(std::calloc(bytes, 1));
  if (!b->bits) return nullptr;
  b->width = width;
  b->height = height;
  b->bit_count = bit_count;
  b->stride = stride;
  DefaultMasks(bit_count, &b->red_mask, &b->green_mask, &b->blue_mask);
  return b;
}

}  // namespace qel::gdi
