// Bitmaps: device bitmaps, DIB sections, and the DIB transfer entry points (GetDIBits, SetDIBits,
// colour tables). Every size is checked against qel_gdi_limits.h before memory is allocated.
#include <algorithm>
#include <cstring>
#include <mutex>

#include "blit.h"
#include "dc.h"
#include "dib_format.h"
#include "dib_info.h"
#include "handle_table.h"
#include "qel_gdi_limits.h"

using namespace qel::gdi;

namespace {

// Device bitmaps take the next depth the platform supports (probed: 3 bits gives 4).
uint16_t DeviceDepth(UINT bit_count) {
  if (bit_count <= 1) return 1;
  if (bit_count <= 4) return 4;
  if (bit_count <= 8) return 8;
  if (bit_count <= 16) return 16;
  if (bit_count <= 24) return 24;
  return 32;
}

// Colour tables of device bitmaps: black and white for monochrome, the default palette spread over
// the table otherwise (first ten static colours at the start, last ten at the end).
std::vector<RGBQUAD> DeviceTable(uint16_t bit_count) {
  std::vector<RGBQUAD> t;
  if (bit_count > 8) return t;
  if (bit_count == 1) return {{0, 0, 0, 0}, {255, 255, 255, 0}};
  const size_t n = size_t{1} << bit_count;
  t.assign(n, RGBQUAD{0, 0, 0, 0});
  auto pal = GetPalette(StockObject(DEFAULT_PALETTE));
  if (!pal) return t;
  const auto& e = pal->entries;
  for (size_t i = 0; i < 10 && i < n / 2; ++i) t[i] = {e[i].peBlue, e[i].peGreen, e[i].peRed, 0};
  for (size_t i = 0; i < 10 && i < n / 2; ++i)
    t[n - 10 + i] = {e[10 + i].peBlue, e[10 + i].peGreen, e[10 + i].peRed, 0};
  return t;
}

// The colour table GetDIBits gives a 4- or 8-bit result whose bitmap has no table of that depth
// (probed): the sixteen VGA colours in their hardware order, or the twenty static colours around part
// of an 8x8x4 colour cube, index k -> ((k & 7) * 0x20, (k >> 3 & 7) * 0x20, (k >> 6) * 0x40).
std::vector<RGBQUAD> ResultTable(uint16_t bit_count) {
  if (bit_count == 1) return {{0, 0, 0, 0}, {255, 255, 255, 0}};
  static constexpr uint32_t kVga[16] = {0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080,
                                        0x008080, 0x808080, 0xC0C0C0, 0xFF0000, 0x00FF00, 0xFFFF00,
                                        0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};
  auto quad = [](uint32_t rgb) {
    return RGBQUAD{static_cast<BYTE>(rgb), static_cast<BYTE>(rgb >> 8), static_cast<BYTE>(rgb >> 16), 0};
  };
  std::vector<RGBQUAD> t;
  if (bit_count == 4) {
    for (uint32_t c : kVga) t.push_back(quad(c));
    return t;
  }
  if (bit_count != 8) return t;
  t = DeviceTable(8);
  for (uint32_t k = 10; k < 246; ++k)
    t[k] = quad(((k & 7) * 0x20) << 16 | (((k >> 3) & 7) * 0x20) << 8 | (k >> 6) * 0x40);
  return t;
}

HBITMAP RegisterBitmap(std::shared_ptr<Bitmap> b) {
  return static_cast<HBITMAP>(HandleTable::Instance().Insert(std::move(b)));
}

std::shared_ptr<Bitmap> NewDeviceBitmap(int32_t width, int32_t height, uint16_t depth) {
  auto b = AllocateBitmap(width, height, depth);
  if (!b) return nullptr;
  b->colors = DeviceTable(depth);
  return b;
}

bool SameTable(const std::vector<RGBQUAD>& a, const RGBQUAD* b, size_t n) {
  if (a.size() != n) return false;
  for (size_t i = 0; i < n; ++i)
    if (a[i].rgbRed != b[i].rgbRed || a[i].rgbGreen != b[i].rgbGreen || a[i].rgbBlue != b[i].rgbBlue)
      return false;
  return true;
}

bool SameFormat(const DibSurface& a, const DibSurface& b) {
  if (a.bit_count != b.bit_count) return false;
  if (a.bit_count <= 8) return a.color_count == b.color_count &&
                               (a.color_count == 0 || SameTable(std::vector<RGBQUAD>(a.colors, a.colors + a.color_count), b.colors, b.color_count));
  if (a.bit_count == 24) return true;
  return a.red_mask == b.red_mask && a.green_mask == b.green_mask && a.blue_mask == b.blue_mask;
}

// Copies rows [0, rows) of src onto dst (same width), converting through RGB when formats differ or
// by_colour asks for it. Row padding in dst is written as zero (probed: GetDIBits never leaves pad
// bytes as they were).
void CopyRows(const DibSurface& src, int32_t src_y0, const DibSurface& dst, int32_t dst_y0,
              int32_t rows, int32_t width, size_t dst_stride, bool by_colour) {
  const size_t used = (static_cast<size_t>(width) * dst.bit_count + 7) / 8;
  if (!by_colour && SameFormat(src, dst)) {
    // Same format: the bytes as stored, and a 4-bpp row keeps its padding nibble, but a 1-bpp row's
    // bits past the width come back clear (both probed at width 13); bytes after the row are zero.
    const size_t bits = static_cast<size_t>(width) * dst.bit_count;
    for (int32_t r = 0; r < rows; ++r) {
      uint8_t* d = dst.top_row + static_cast<ptrdiff_t>(dst_y0 + r) * dst.row_step;
      std::memcpy(d, src.top_row + static_cast<ptrdiff_t>(src_y0 + r) * src.row_step, used);
      if (dst.bit_count == 1 && bits % 8) d[used - 1] = static_cast<uint8_t>(d[used - 1] & (0xFF00u >> (bits % 8)));
      if (dst_stride > used) std::memset(d + used, 0, dst_stride - used);
    }
    return;
  }
  // Across formats the bits past the last pixel come back clear (probed on 1 bpp, width 13).
  for (int32_t r = 0; r < rows; ++r)
    std::memset(dst.top_row + static_cast<ptrdiff_t>(dst_y0 + r) * dst.row_step, 0, dst_stride);
  if (src.bit_count == 8 && dst.bit_count == 8) {
    // An index converts on its own, wherever it stands: the 256 indices go through the conversion
    // once and every pixel is looked up (the plug-in's mask captures two whole 8-bit canvases).
    uint8_t indices[256];
    uint8_t mapped[256];
    for (uint32_t i = 0; i < 256; ++i) indices[i] = static_cast<uint8_t>(i);
    DibSurface from = src;
    from.top_row = indices;
    from.row_step = 256;
    from.width = 256;
    from.height = 1;
    DibSurface to = dst;
    to.top_row = mapped;
    to.row_step = 256;
    to.width = 256;
    to.height = 1;
    if (ConvertPixels(to, SurfaceKind::kDib, 0, 0, from, SurfaceKind::kDib, 0, 0, 256, 1, BlitColors{}) ==
        BlitFail::kNone) {
      for (int32_t r = 0; r < rows; ++r) {
        const uint8_t* s = src.top_row + static_cast<ptrdiff_t>(src_y0 + r) * src.row_step;
        uint8_t* d = dst.top_row + static_cast<ptrdiff_t>(dst_y0 + r) * dst.row_step;
        for (int32_t x = 0; x < width; ++x) d[x] = mapped[s[x]];
      }
      return;
    }
  }
  // The blit room's conversion, so colours land on the same indices as a SRCCOPY blit's (direct
  // colours reach an 8-bit table through its 5-bit lookup). One call for all rows keeps its colour
  // cache warm across the picture.
  ConvertPixels(dst, SurfaceKind::kDib, 0, dst_y0, src, SurfaceKind::kDib, 0, src_y0, width, rows, BlitColors{});
}

}  // namespace

HBITMAP WINAPI CreateBitmap(int width, int height, UINT planes, UINT bit_count, const void* bits) noexcept {
  if (planes != 1 || bit_count > 32) return nullptr;
  // Negative sizes count as their magnitude, and an empty bitmap is the stock 1x1 (both probed).
  const int64_t w = width < 0 ? -int64_t{width} : width;
  const int64_t h = height < 0 ? -int64_t{height} : height;
  if (w == 0 || h == 0) return static_cast<HBITMAP>(StockBitmap()->handle);
  if (w > kMaxBitmapDimension || h > kMaxBitmapDimension) return nullptr;
  const uint16_t depth = DeviceDepth(bit_count);
  auto b = NewDeviceBitmap(static_cast<int32_t>(w), static_cast<int32_t>(h), depth);
  if (!b) return nullptr;
  if (bits) {
    const size_t src_stride = DeviceBitmapWidthBytes(b->width, depth);
    for (int32_t y = 0; y < b->height; ++y)
      std::memcpy(b->bits + b->stride * static_cast<size_t>(y),
                  static_cast<const uint8_t*>(bits) + src_stride * static_cast<size_t>(y), src_stride);
  }
  return RegisterBitmap(b);
}

HBITMAP WINAPI CreateBitmapIndirect(const BITMAP* bm) noexcept {
  if (!bm) return nullptr;
  return CreateBitmap(bm->bmWidth, bm->bmHeight, bm->bmPlanes, bm->bmBitsPixel, bm->bmBits);
}

HBITMAP WINAPI CreateCompatibleBitmap(HDC hdc, int width, int height) noexcept {
  auto dc = GetDc(hdc);
  if (!dc || width < 0 || height < 0) return nullptr;
  if (width == 0 || height == 0) return static_cast<HBITMAP>(StockBitmap()->handle);
  std::shared_ptr<Bitmap> selected = dc->is_memory ? dc->state.bitmap : nullptr;
  std::shared_ptr<Bitmap> b;
  if (selected && selected->is_dib) {
    // A DC holding a DIB section makes DIB sections of the same format.
    b = AllocateBitmap(width, height, selected->bit_count);
    if (!b) return nullptr;
    b->is_dib = true;
    b->top_down = false;
    b->colors = selected->colors;
    b->red_mask = selected->red_mask, b->green_mask = selected->green_mask, b->blue_mask = selected->blue_mask;
    b->compression = selected->compression;
    b->header = selected->header;
    b->header.biWidth = width;
    b->header.biHeight = height;
    b->header.biSizeImage = static_cast<DWORD>(b->stride * static_cast<size_t>(height));
  } else {
    // A memory DC with a monochrome bitmap makes monochrome bitmaps; otherwise the screen's depth.
    const uint16_t depth = (selected && selected->bit_count == 1) ? 1 : 32;
    b = NewDeviceBitmap(width, height, depth);
    if (!b) return nullptr;
  }
  return RegisterBitmap(b);
}

HBITMAP WINAPI CreateDIBSection(HDC hdc, const BITMAPINFO* info, UINT usage, void** bits, HANDLE,
                                DWORD) noexcept {
  if (bits) *bits = nullptr;
  std::shared_ptr<Dc> dc = hdc ? GetDc(hdc) : nullptr;
  std::shared_ptr<Palette> pal = dc ? dc->state.palette : GetPalette(StockObject(DEFAULT_PALETTE));
  if (usage == DIB_PAL_COLORS && !pal) return nullptr;
  DibInfo d;
  if (ParseDibInfo(info, usage, pal.get(), false, &d) != DibFail::kNone) return nullptr;
  auto b = AllocateBitmap(d.width, d.height, d.bit_count);
  if (!b) return nullptr;
  b->is_dib = true;
  b->top_down = d.top_down;
  b->colors = d.colors;
  b->red_mask = d.red_mask, b->green_mask = d.green_mask, b->blue_mask = d.blue_mask;
  // 16-bit sections report their masks as BI_BITFIELDS even when made as BI_RGB (probed).
  b->compression = (d.compression == BI_BITFIELDS || d.bit_count == 16) ? BI_BITFIELDS : BI_RGB;
  BITMAPINFOHEADER& h = b->header;
  h.biSize = sizeof(BITMAPINFOHEADER);
  h.biWidth = d.width;
  h.biHeight = d.height;
  h.biPlanes = 1;
  h.biBitCount = d.bit_count;
  h.biCompression = b->compression;
  h.biSizeImage = static_cast<DWORD>(b->stride * static_cast<size_t>(d.height));
  if (d.info_header) {
    h.biXPelsPerMeter = d.info_header->biXPelsPerMeter;
    h.biYPelsPerMeter = d.info_header->biYPelsPerMeter;
    h.biClrImportant = d.info_header->biClrImportant;
  }
  h.biClrUsed = d.bit_count <= 8 ? (1u << d.bit_count) : 0;
  HBITMAP handle = RegisterBitmap(b);
  if (handle && bits) *bits = b->bits;
  return handle;
}

int WINAPI GetDIBits(HDC hdc, HBITMAP bitmap, UINT start_scan, UINT scan_count, LPVOID bits,
                     LPBITMAPINFO info, UINT usage) noexcept {
  auto dc = GetDc(hdc);
  auto bmp = GetBitmap(bitmap);
  if (!dc || !bmp || !info || (usage != DIB_RGB_COLORS && usage != DIB_PAL_COLORS)) return 0;
  BITMAPINFOHEADER& h = info->bmiHeader;
  if (h.biSize < sizeof(BITMAPINFOHEADER)) return 0;

  if (h.biBitCount == 0) {
    // Query: describe the bitmap, nothing else.
    h.biWidth = bmp->width;
    h.biHeight = bmp->height;
    h.biPlanes = 1;
    h.biBitCount = bmp->bit_count;
    h.biCompression = bmp->is_dib ? bmp->compression : BI_RGB;
    if (h.biCompression == BI_BITFIELDS && bmp->bit_count == 16 && !bmp->is_dib) h.biCompression = BI_RGB;
    h.biSizeImage = static_cast<DWORD>(((static_cast<size_t>(bmp->width) * bmp->bit_count + 31) / 32) * 4 *
                                       static_cast<size_t>(bmp->height));
    h.biXPelsPerMeter = h.biYPelsPerMeter = 0;
    h.biClrUsed = h.biClrImportant = 0;
    return bmp->height;
  }

  // The destination format is the caller's header; width and height are the bitmap's.
  const uint16_t depth = h.biBitCount;
  if (depth != 1 && depth != 4 && depth != 8 && depth != 16 && depth != 24 && depth != 32) return 0;
  if (h.biCompression != BI_RGB && !(h.biCompression == BI_BITFIELDS && (depth == 16 || depth == 32))) return 0;
  if (h.biWidth <= 0 || h.biHeight == 0 || h.biHeight == INT32_MIN) return 0;
  const bool top_down = h.biHeight < 0;
  const int32_t width = bmp->width;
  const int32_t height = bmp->height;
  const size_t stride = ((static_cast<size_t>(width) * depth + 31) / 32) * 4;

  // Colour table of the result: the bitmap's own when the depth matches, else the result table. With
  // DIB_PAL_COLORS the pixels become indices into the DC palette's first entries instead, always by
  // nearest colour, even from a bitmap of the same depth (probed: red on an 8-bit section comes back
  // as 13 under the default palette, whatever its own index was).
  std::vector<RGBQUAD> table;
  bool pal_indices = false;
  if (depth <= 8) {
    const size_t full = size_t{1} << depth;
    if (usage == DIB_PAL_COLORS) {
      pal_indices = true;
      if (dc->state.palette) {
        const auto& e = dc->state.palette->entries;
        for (size_t i = 0; i < e.size() && i < full; ++i) table.push_back({e[i].peBlue, e[i].peGreen, e[i].peRed, 0});
      }
      // Entries past the palette are black and take part in the search (probed: pure red against an
      // 8-entry blue-grey palette comes back as index 8).
      table.resize(full, RGBQUAD{0, 0, 0, 0});
      auto* idx = reinterpret_cast<WORD*>(info->bmiColors);
      for (size_t i = 0; i < full; ++i) idx[i] = static_cast<WORD>(i);
    } else {
      table = (bmp->bit_count == depth && !bmp->colors.empty()) ? bmp->colors : ResultTable(depth);
      table.resize(full, RGBQUAD{0, 0, 0, 0});
      std::memcpy(info->bmiColors, table.data(), table.size() * sizeof(RGBQUAD));
    }
  }
  uint32_t rm = 0, gm = 0, bm = 0;
  DefaultMasks(depth, &rm, &gm, &bm);
  if (h.biCompression == BI_BITFIELDS) {
    const auto* masks = reinterpret_cast<const DWORD*>(info->bmiColors);
    rm = masks[0], gm = masks[1], bm = masks[2];
  }
  h.biSizeImage = static_cast<DWORD>(stride * static_cast<size_t>(height));

  // Asking for no rows (a zero count, or a first row past the bitmap) copies nothing and still
  // reports 1 (probed, with and without a buffer, either row order).
  if (start_scan >= static_cast<UINT>(height) || scan_count == 0) return 1;
  const int32_t lines = static_cast<int32_t>(std::min<UINT>(scan_count, static_cast<UINT>(height) - start_scan));
  if (!bits) return lines;

  const DibSurface src = bmp->Surface();
  DibSurface dst{};
  dst.width = width;
  dst.height = lines;
  dst.bit_count = depth;
  dst.red_mask = rm, dst.green_mask = gm, dst.blue_mask = bm;
  dst.colors = table.empty() ? nullptr : table.data();
  dst.color_count = static_cast<uint32_t>(table.size());
  auto* out = static_cast<uint8_t*>(bits);
  // Scan lines count from the bottom for bottom-up results and from the top for top-down ones.
  if (top_down) {
    dst.top_row = out;
    dst.row_step = static_cast<ptrdiff_t>(stride);
    CopyRows(src, static_cast<int32_t>(start_scan), dst, 0, lines, width, stride, pal_indices);
  } else {
    dst.top_row = out + stride * static_cast<size_t>(lines - 1);
    dst.row_step = -static_cast<ptrdiff_t>(stride);
    const int32_t src_top = height - static_cast<int32_t>(start_scan) - lines;
    CopyRows(src, src_top, dst, 0, lines, width, stride, pal_indices);
  }
  return lines;
}

int WINAPI SetDIBits(HDC hdc, HBITMAP bitmap, UINT start_scan, UINT scan_count, const void* bits,
                     const BITMAPINFO* info, UINT usage) noexcept {
  auto dc = hdc ? GetDc(hdc) : nullptr;
  auto bmp = GetBitmap(bitmap);
  if (!bmp || !bits || bmp->stock) return 0;
  std::shared_ptr<Palette> pal = dc ? dc->state.palette : GetPalette(StockObject(DEFAULT_PALETTE));
  DibInfo d;
  PackedDib packed;
  if (!ParsePackedSource(info, usage, pal.get(), &d, &packed)) return 0;
  const bool rle = packed.compression == BI_RLE4 || packed.compression == BI_RLE8;
  // An RLE stream always describes the whole picture from its bottom row.
  if (rle) start_scan = 0, scan_count = static_cast<UINT>(d.height);
  if (start_scan >= static_cast<UINT>(d.height)) return 0;
  const int32_t lines = static_cast<int32_t>(std::min<UINT>(scan_count, static_cast<UINT>(d.height) - start_scan));
  if (lines == 0) return 0;
  // The source rows are scan lines start_scan .. start_scan + lines of a DIB of d.height rows.
  DibImage image;
  if (image.Open(packed, static_cast<const uint8_t*>(bits), PackedSourceBytes(packed, static_cast<uint64_t>(lines)),
                 lines) != PackedDibFail::kNone)
    return 0;
  const BlitSource source = image.Source();
  const DibSurface& src = *source.surface;
  const DibSurface dst = bmp->Surface();
  const int32_t width = std::min(d.width, bmp->width);
  // Bottom-up: the first source row in memory is scan line start_scan, counted from the bottom.
  const int32_t dst_top = d.top_down ? static_cast<int32_t>(start_scan)
                                     : bmp->height - static_cast<int32_t>(start_scan) - lines;
  // Every pixel lands on the nearest colour exactly (no 5-bit lookup as blits have); each distinct
  // source value is mapped once, and the rows are walked as rows.
  ColorToPixelMemo nearest(dst);
  uint32_t by_index[256];
  bool mapped[256] = {};
  auto map = [&](uint32_t pixel) {
    if (src.bit_count > 8) return nearest(PixelToColor(src, pixel));
    const uint32_t i = pixel & 0xFFu;
    if (!mapped[i]) {
      by_index[i] = nearest(PixelToColor(src, i));
      mapped[i] = true;
    }
    return by_index[i];
  };
  for (int32_t r = 0; r < lines && r < src.height; ++r) {
    const int32_t y = dst_top + r;
    if (y < 0 || y >= bmp->height) continue;
    // Pixels an RLE stream skips keep what the bitmap held.
    const uint8_t* covered = source.coverage ? source.coverage + r * source.coverage_step : nullptr;
    const uint8_t* from = src.top_row + static_cast<ptrdiff_t>(r) * src.row_step;
    uint8_t* to = dst.top_row + static_cast<ptrdiff_t>(y) * dst.row_step;
    for (int32_t x = 0; x < width; ++x)
      if (!covered || covered[x]) WriteRowPixel(to, dst.bit_count, x, map(ReadRowPixel(from, src.bit_count, x)));
  }
  return lines;
}

LONG WINAPI GetBitmapBits(HBITMAP bitmap, LONG size, LPVOID bits) noexcept {
  auto bmp = GetBitmap(bitmap);
  if (!bmp || size < 0) return 0;
  const size_t row = DeviceBitmapWidthBytes(bmp->width, bmp->bit_count);
  const size_t total = row * static_cast<size_t>(bmp->height);
  if (!bits) return static_cast<LONG>(std::min<size_t>(total, 0x7FFFFFFF));
  const size_t want = std::min<size_t>(static_cast<size_t>(size), total);
  const DibSurface s = bmp->Surface();
  size_t done = 0;
  for (int32_t y = 0; y < bmp->height && done < want; ++y) {
    const size_t n = std::min(row, want - done);
    std::memcpy(static_cast<uint8_t*>(bits) + done, s.top_row + static_cast<ptrdiff_t>(y) * s.row_step, n);
    done += n;
  }
  return static_cast<LONG>(done);
}

LONG WINAPI SetBitmapBits(HBITMAP bitmap, DWORD size, const void* bits) noexcept {
  auto bmp = GetBitmap(bitmap);
  if (!bmp || !bits || bmp->stock) return 0;
  const size_t row = DeviceBitmapWidthBytes(bmp->width, bmp->bit_count);
  const size_t total = row * static_cast<size_t>(bmp->height);
  const size_t want = std::min<size_t>(size, total);
  const DibSurface s = bmp->Surface();
  size_t done = 0;
  for (int32_t y = 0; y < bmp->height && done < want; ++y) {
    const size_t n = std::min(row, want - done);
    std::memcpy(s.top_row + static_cast<ptrdiff_t>(y) * s.row_step, static_cast<const uint8_t*>(bits) + done, n);
    done += n;
  }
  return static_cast<LONG>(done);
}

UINT WINAPI GetDIBColorTable(HDC hdc, UINT start, UINT count, RGBQUAD* colors) noexcept {
  auto dc = GetDc(hdc);
  if (!dc || !colors || !dc->state.bitmap || !dc->state.bitmap->is_dib) return 0;
  const auto& t = dc->state.bitmap->colors;
  if (start >= t.size()) return 0;
  const UINT n = static_cast<UINT>(std::min<size_t>(count, t.size() - start));
  std::copy(t.begin() + start, t.begin() + start + n, colors);
  return n;
}

UINT WINAPI SetDIBColorTable(HDC hdc, UINT start, UINT count, const RGBQUAD* colors) noexcept {
  auto dc = GetDc(hdc);
  if (!dc || !colors || !dc->state.bitmap || !dc->state.bitmap->is_dib) return 0;
  auto& t = dc->state.bitmap->colors;
  if (start >= t.size()) return 0;
  const UINT n = static_cast<UINT>(std::min<size_t>(count, t.size() - start));
  std::copy(colors, colors + n, t.begin() + start);
  return n;
}

HBITMAP WINAPI CreateDIBitmap(HDC hdc, const BITMAPINFOHEADER* header, DWORD init, const void* bits,
                              const BITMAPINFO* info, UINT usage) noexcept {
  if (!header) return nullptr;
  LONG w = header->biWidth, hgt = header->biHeight;
  if (header->biSize == sizeof(BITMAPCOREHEADER)) {
    const auto* core = reinterpret_cast<const BITMAPCOREHEADER*>(header);
    w = core->bcWidth;
    hgt = core->bcHeight;
  }
  if (hgt == INT32_MIN) return nullptr;
  HBITMAP b = CreateCompatibleBitmap(hdc, w, hgt < 0 ? -hgt : hgt);
  if (!b) return nullptr;
  if ((init & CBM_INIT) && bits && info) {
    const LONG lines = hgt < 0 ? -hgt : hgt;
    SetDIBits(hdc, b, 0, static_cast<UINT>(lines), bits, info, usage);
  }
  return b;
}
