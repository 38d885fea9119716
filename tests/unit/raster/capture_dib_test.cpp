// CaptureDib and the header arithmetic behind it: depths, strides, colour counts, resolution, the
// block's exact size and layout, and cleanup when the capture fails.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <vector>

#include "common/bytes.h"
#include "raster/capture_dib.h"
#include "tests/unit/platform/pltfm_hooks.h"
#include "tests/unit/raster/raster_fixtures.h"

namespace qel::test {
namespace {

using Strings = std::vector<std::string>;

// ---- Header arithmetic --------------------------------------------------------------------------

TEST(InitDibHeader, PicksTheDepthFromTheRequestedBits) {
  // Requests are raised to the next of 1, 4, 8 and 24, and anything above 24 falls back to 24. 16
  // is kept only when asked for exactly: 15 and 17 both give 24. Zero and negative requests give
  // 1.
  const struct {
    int32_t bits;
    uint16_t depth;
  } cases[] = {{INT_MIN, 1}, {-5, 1}, {0, 1}, {1, 1},  {2, 4},   {3, 4},   {4, 4},  {5, 8},
               {8, 8},       {9, 24}, {12, 24}, {15, 24}, {16, 16}, {17, 24}, {24, 24}, {32, 24}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bits);
    BITMAPINFOHEADER header{};
    InitDibHeader(&header, 5, 3, c.bits);
    EXPECT_EQ(header.biBitCount, c.depth);
    // The image size follows the depth that was chosen, not the one requested. A request for 12
    // bits becomes 24, so 5 pixels need a 16-byte row and three rows need 48 bytes.
    EXPECT_EQ(header.biSizeImage, qel::DibStride(5, c.depth) * 3);
  }
}

TEST(InitDibHeader, WritesItsFieldsAndLeavesTheOthersAsTheCallerHadThem) {
  BITMAPINFOHEADER header;
  // The pattern separates fields that are written from fields that are left alone; with a zeroed
  // header an untouched field and one set to 0 would look the same.
  std::memset(&header, 0xA5, sizeof(header));
  InitDibHeader(&header, 100, 50, 24);
  EXPECT_EQ(header.biSize, 40u);
  EXPECT_EQ(header.biWidth, 100);
  EXPECT_EQ(header.biHeight, 50);
  EXPECT_EQ(header.biPlanes, 1);
  EXPECT_EQ(header.biBitCount, 24);
  // 100 pixels of 3 bytes make 300, already a multiple of 4, so there is no padding and 300 * 50 =
  // 15000.
  EXPECT_EQ(header.biSizeImage, 15000u);
  // InitDibHeader does not touch compression, resolution or colour counts, so a caller that needs
  // them to be zero has to clear the header first.
  EXPECT_EQ(header.biCompression, 0xA5A5A5A5u);
  EXPECT_EQ(static_cast<uint32_t>(header.biXPelsPerMeter), 0xA5A5A5A5u);
  EXPECT_EQ(static_cast<uint32_t>(header.biYPelsPerMeter), 0xA5A5A5A5u);
  EXPECT_EQ(header.biClrUsed, 0xA5A5A5A5u);
  EXPECT_EQ(header.biClrImportant, 0xA5A5A5A5u);
}

TEST(InitDibHeader, ZeroHeightNeedsNoImageBytes) {
  BITMAPINFOHEADER header{};
  InitDibHeader(&header, 640, 0, 24);
  EXPECT_EQ(header.biSizeImage, 0u);
}

TEST(DibStride, RoundsEachRowUpToWholeWords) {
  const struct {
    int32_t width;
    uint32_t depth;
    // Bytes per row, with the bits rounded up to a multiple of 32. 5 pixels at 24 bits are 120
    // bits, rounded to 128, or 16 bytes; 33 pixels at 1 bit need 64 bits, or 8 bytes.
    uint32_t stride;
  } cases[] = {{1, 24, 4}, {3, 24, 12}, {5, 24, 16}, {100, 24, 300}, {5, 1, 4},  {33, 1, 8}, {7, 4, 4},
               {9, 4, 8},  {5, 8, 8},   {4, 8, 4},   {3, 16, 8},     {0, 24, 0}, {1, 32, 4}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << " px at " << c.depth << " bits");
    EXPECT_EQ(qel::DibStride(c.width, c.depth), c.stride);
  }
}

// Sets only the size, the bit count at offset 14 and the used count at offset 32. Width and height
// stay zero because the colour count does not depend on them.
std::vector<uint8_t> InfoHeader(uint16_t bit_count, uint32_t colors_used) {
  std::vector<uint8_t> header(40, 0);
  StoreU32(header.data(), 40);
  StoreU16(header.data() + 14, bit_count);
  StoreU32(header.data() + 32, colors_used);
  return header;
}

// The 12-byte core header has 16-bit dimensions, which puts the bit count at offset 10, and it has
// no used count. The size in its first four bytes is what tells the two layouts apart.
std::vector<uint8_t> CoreHeader(uint16_t bit_count) {
  std::vector<uint8_t> header(12, 0);
  StoreU32(header.data(), 12);
  StoreU16(header.data() + 8, 1);
  StoreU16(header.data() + 10, bit_count);
  return header;
}

TEST(DibColorCount, TakesTheUsedCountUpToEightBitsAndTheDepthsTableOtherwise) {
  const struct {
    const char* what;
    std::vector<uint8_t> header;
    uint16_t colors;
    // An info header's table has 4 bytes per colour and a core header's 3, so 256 colours give
    // 1024 or 768. The result is 16 bits wide: 0x4000 colours need 0x10000 bytes, which is
    // returned as 0.
    uint16_t table_bytes;
  } cases[] = {
      {"8 bits, 17 used", InfoHeader(8, 17), 17, 68},
      {"8 bits, 300 used: not capped", InfoHeader(8, 300), 300, 1200},
      {"1 bit, 5 used: not capped", InfoHeader(1, 5), 5, 20},
      {"8 bits, none used", InfoHeader(8, 0), 256, 1024},
      {"4 bits, none used", InfoHeader(4, 0), 16, 64},
      {"1 bit, none used", InfoHeader(1, 0), 2, 8},
      {"2 bits have no table", InfoHeader(2, 0), 0, 0},
      {"24 bits ignore a used count", InfoHeader(24, 5), 0, 0},
      {"16 bits", InfoHeader(16, 0), 0, 0},
      {"32 bits", InfoHeader(32, 0), 0, 0},
      {"a used count cut to 16 bits", InfoHeader(8, 0x10005), 5, 20},
      {"table bytes keep their low 16 bits", InfoHeader(8, 0x4000), 0x4000, 0},
      {"core header, 8 bits", CoreHeader(8), 256, 768},
      {"core header, 1 bit", CoreHeader(1), 2, 6},
      {"core header, 24 bits", CoreHeader(24), 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(DibColorCount(c.header.data()), c.colors);
    EXPECT_EQ(DibPaletteBytes(c.header.data()), c.table_bytes);
  }
}

// The values follow (dpi * 10000 + 127) / 254 in integer arithmetic. 96 gives 960127 / 254 = 3780.
// Division truncates toward zero, so -96 gives -959873 / 254 = -3779 and is not the mirror image
// of 96.
TEST(PelsPerMeterFromDpi, RoundsDotsPerInchToTheNearestPixelPerMetre) {
  const struct {
    int32_t dpi;
    int32_t pels;
  } cases[] = {{96, 3780}, {72, 2835}, {120, 4724}, {144, 5669}, {0, 0}, {300, 11811}, {1, 39}, {-96, -3779}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.dpi);
    EXPECT_EQ(PelsPerMeterFromDpi(c.dpi), c.pels);
  }
}

// ---- CaptureDib ---------------------------------------------------------------------------------

// A DIB section selected into a memory DC of the screen, released in reverse order.
class Canvas {
 public:
  Canvas(int32_t width, int32_t height, uint16_t bit_count) {
    screen_ = GetWindowDC(nullptr);
    memory_ = CreateCompatibleDC(screen_);
    // Room for 256 colours is reserved at any depth, so the loop below can fill the table without
    // looking at bit_count.
    std::vector<uint8_t> info(sizeof(BITMAPINFOHEADER) + 256 * sizeof(RGBQUAD), 0);
    auto* header = reinterpret_cast<BITMAPINFOHEADER*>(info.data());
    header->biSize = sizeof(BITMAPINFOHEADER);
    header->biWidth = width;
    // A positive height makes the section bottom-up, so row(0) is the lowest row of the picture,
    // in the same order as the captured block.
    header->biHeight = height;
    header->biPlanes = 1;
    header->biBitCount = bit_count;
    auto* table = reinterpret_cast<RGBQUAD*>(info.data() + sizeof(BITMAPINFOHEADER));
    // A grey ramp in which index i has the grey level i, so a captured table entry can be
    // predicted from its index alone.
    for (int i = 0; i < 256; ++i) {
      table[i].rgbBlue = table[i].rgbGreen = table[i].rgbRed = static_cast<BYTE>(i);
    }
    // GDI allocates the pixel memory behind bits_ and frees it together with the bitmap, so bits_
    // must not be used or freed once the bitmap is deleted.
    bitmap_ = CreateDIBSection(screen_, reinterpret_cast<BITMAPINFO*>(info.data()), DIB_RGB_COLORS, &bits_,
                               nullptr, 0);
    // The displaced bitmap is kept for the destructor: a bitmap cannot be deleted properly while
    // it is still selected into a DC.
    if (bitmap_ != nullptr) displaced_ = SelectObject(memory_, bitmap_);
    stride_ = qel::DibStride(width, bit_count);
    height_ = height;
  }
  ~Canvas() {
    if (bitmap_ != nullptr) {
      SelectObject(memory_, displaced_);
      DeleteObject(bitmap_);
    }
    if (memory_ != nullptr) DeleteDC(memory_);
    if (screen_ != nullptr) ReleaseDC(nullptr, screen_);
  }
  Canvas(const Canvas&) = delete;
  Canvas& operator=(const Canvas&) = delete;

  bool ok() const { return bitmap_ != nullptr && bits_ != nullptr; }
  HDC dc() const { return memory_; }
  HBITMAP bitmap() const { return bitmap_; }
  // Does not check r; callers must stay below the height given to the constructor, and ok() must
  // hold.
  uint8_t* row(int32_t r) { return static_cast<uint8_t*>(bits_) + static_cast<size_t>(r) * stride_; }
  uint32_t stride() const { return stride_; }

  // Distinct bytes everywhere, so a row or byte out of place shows.
  void Stamp() {
    for (int32_t r = 0; r < height_; ++r) {
      // Padding bytes are stamped too, since i runs over the full stride. Row 1, byte 2 gets 31 +
      // 14 + 1 = 46; values wrap at 256.
      for (uint32_t i = 0; i < stride_; ++i) row(r)[i] = static_cast<uint8_t>(r * 31 + i * 7 + 1);
    }
  }

 private:
  HDC screen_ = nullptr;
  HDC memory_ = nullptr;
  HBITMAP bitmap_ = nullptr;
  HGDIOBJ displaced_ = nullptr;
  void* bits_ = nullptr;
  uint32_t stride_ = 0;
  int32_t height_ = 0;
};

// Repeats the rounding instead of calling PelsPerMeterFromDpi, so the captured resolution is
// checked against a separate calculation.
int32_t ScreenPelsPerMeter(HDC dc) { return (GetDeviceCaps(dc, LOGPIXELSX) * 10000 + 127) / 254; }

TEST(CaptureDib, NoBitmapGivesNothingAndTouchesNoBlock) {
  Canvas canvas(4, 4, 24);
  PltfmTrace trace;
  EXPECT_EQ(CaptureDib(canvas.dc(), nullptr, nullptr, DIB_RGB_COLORS), 0u);
  EXPECT_TRUE(trace.Stop().empty());
}

TEST(CaptureDib, TwentyFourBitCaptureIsExactlyRowsPlusFiftyBytes) {
  Canvas canvas(100, 50, 24);
  ASSERT_TRUE(canvas.ok());
  canvas.Stamp();
  const HeapBalance before;
  PltfmTrace trace;
  const HeapHandle handle = CaptureDib(canvas.dc(), canvas.bitmap(), nullptr, DIB_RGB_COLORS);
  // Stopped before OwnedBlock below takes its own lock, so the list holds CaptureDib's calls
  // alone.
  const std::vector<QelPltfmCall> calls = trace.Stop();
  ASSERT_NE(handle, 0u);
  EXPECT_EQ(Names(calls), (Strings{"set", "alloc", "lock", "zero", "copy", "unlock"}));
  ASSERT_EQ(calls.size(), 6u);
  EXPECT_EQ(calls[0].value, 40u);
  // Rows, header, an empty colour table and 10 spare bytes: 15000 + 40 + 0 + 10 = 15050.
  EXPECT_EQ(calls[1].value, 300u * 50u + 40u + 0u + 10u);
  EXPECT_EQ(calls[3].value, 40u) << "only the header and its (empty) table are cleared";
  EXPECT_EQ(calls[4].value, 40u);
  EXPECT_EQ(calls[5].handle, handle);
  EXPECT_EQ(calls[5].value, 1u) << "the capture is handed over with unlock flag 1";
  // The block is handed over unlocked, so the receiver must lock it before reading, as OwnedBlock
  // does.
  EXPECT_EQ(qelHeapHeldLocks(), before.locks);

  OwnedBlock block(handle);
  EXPECT_EQ(block.U32(0), 40u);
  EXPECT_EQ(block.I32(4), 100);
  EXPECT_EQ(block.I32(8), 50);
  EXPECT_EQ(block.U16(12), 1);
  EXPECT_EQ(block.U16(14), 24);
  EXPECT_EQ(block.U32(16), 0u);
  EXPECT_EQ(block.U32(20), 15000u);
  EXPECT_EQ(block.I32(24), ScreenPelsPerMeter(canvas.dc()));
  EXPECT_EQ(block.I32(28), block.I32(24));
  EXPECT_EQ(block.U32(32), 0u) << "a 24-bit capture uses no colours";
  EXPECT_EQ(block.U32(36), 0u);
  for (int32_t r = 0; r < 50; ++r) {
    ASSERT_EQ(std::memcmp(block.bytes() + 40 + static_cast<size_t>(r) * 300, canvas.row(r), 300), 0)
        << "stored row " << r << " (0 is the bottom row)";
  }
}

TEST(CaptureDib, EightBitCaptureKeepsItsRowsBehindAFullTable) {
  Canvas canvas(5, 3, 8);
  ASSERT_TRUE(canvas.ok());
  canvas.Stamp();
  PltfmTrace trace;
  const HeapHandle handle = CaptureDib(canvas.dc(), canvas.bitmap(), nullptr, DIB_RGB_COLORS);
  const std::vector<QelPltfmCall> calls = trace.Stop();
  ASSERT_NE(handle, 0u);
  const auto allocs = Only(calls, kQelHeapAlloc);
  ASSERT_EQ(allocs.size(), 1u);
  // Five 8-bit pixels take an 8-byte row. The other 1074 bytes are the 40-byte header, a table of
  // 256 * 4 = 1024 bytes and the 10 spare ones, 1098 in all.
  EXPECT_EQ(allocs[0].value, 8u * 3u + 1074u);
  const auto zeros = Only(calls, kQelMemZero);
  ASSERT_EQ(zeros.size(), 1u);
  EXPECT_EQ(zeros[0].value, 40u + 1024u);

  OwnedBlock block(handle);
  EXPECT_EQ(block.U16(14), 8);
  EXPECT_NE(block.U32(32), 0u);
  for (int32_t r = 0; r < 3; ++r) {
    // Only the five pixels of each row are compared; the three padding bytes that complete the
    // 8-byte row carry no picture data.
    for (int32_t x = 0; x < 5; ++x) {
      ASSERT_EQ(block.bytes()[1064 + static_cast<size_t>(r) * 8 + static_cast<size_t>(x)], canvas.row(r)[x])
          << "row " << r << " pixel " << x;
    }
  }
  // The grey table came from the canvas.
  EXPECT_EQ(block.U32(40 + 4 * 200) & 0xFFFFFFu, 0xC8C8C8u);
}

TEST(CaptureDib, PaletteIndexCaptureStillPlacesTheRowsAt1064) {
  Canvas canvas(7, 2, 8);
  ASSERT_TRUE(canvas.ok());
  canvas.Stamp();
  PltfmTrace trace;
  const HeapHandle handle = CaptureDib(canvas.dc(), canvas.bitmap(), nullptr, DIB_PAL_COLORS);
  const auto allocs = Only(trace.Stop(), kQelHeapAlloc);
  ASSERT_NE(handle, 0u);
  ASSERT_EQ(allocs.size(), 1u);
  // DIB_PAL_COLORS tables hold 16-bit indices, which would need only 512 bytes, yet the block is
  // sized for the full 1024-byte table: 16 + 1074 = 1090.
  EXPECT_EQ(allocs[0].value, 8u * 2u + 1074u);
  OwnedBlock block(handle);
  EXPECT_EQ(block.U32(0), 40u);
  EXPECT_EQ(block.I32(4), 7);
  EXPECT_EQ(block.I32(8), 2);
}

TEST(CaptureDib, PutsTheDcsOwnPaletteBack) {
  Canvas canvas(4, 4, 24);
  ASSERT_TRUE(canvas.ok());
  // LOGPALETTE declares room for a single entry; the extra array directly behind it supplies the
  // second one that palNumEntries announces.
  struct {
    LOGPALETTE head;
    PALETTEENTRY more[1];
  } palette{};
  palette.head.palVersion = 0x300;
  palette.head.palNumEntries = 2;
  palette.head.palPalEntry[0] = PALETTEENTRY{10, 20, 30, 0};
  palette.more[0] = PALETTEENTRY{40, 50, 60, 0};
  HPALETTE own = CreatePalette(&palette.head);
  ASSERT_NE(own, nullptr);
  HPALETTE original = SelectPalette(canvas.dc(), own, FALSE);
  const HeapHandle handle = CaptureDib(canvas.dc(), canvas.bitmap(), nullptr, DIB_RGB_COLORS);
  // An EXPECT rather than an ASSERT, so that the palette is still deselected and deleted if the
  // capture fails.
  EXPECT_NE(handle, 0u);
  EXPECT_EQ(GetCurrentObject(canvas.dc(), OBJ_PAL), static_cast<HGDIOBJ>(own));
  // The palette has to leave the DC before it can be deleted.
  SelectPalette(canvas.dc(), original, FALSE);
  DeleteObject(own);
  // Exists only to free the capture when the scope ends; a zero handle is accepted and ignored.
  OwnedBlock release(handle);
}

TEST(CaptureDib, ReleasesItsBlockWhenTheCopyFails) {
  Canvas canvas(16, 16, 24);
  ASSERT_TRUE(canvas.ok());
  const HeapBalance before;
  PltfmTrace trace;
  // No device context to read through: GetDIBits refuses.
  EXPECT_EQ(CaptureDib(nullptr, canvas.bitmap(), nullptr, DIB_RGB_COLORS), 0u);
  const std::vector<QelPltfmCall> calls = trace.Stop();
  // The header has already been copied into the block when GetDIBits refuses, so the failure shows
  // as an unlock and a free after the usual first five calls.
  EXPECT_EQ(Names(calls), (Strings{"set", "alloc", "lock", "zero", "copy", "unlock", "free"}));
  if (calls.size() == 7) {
    EXPECT_EQ(calls[5].value, 0u) << "a failed capture unlocks with flag 0";
  }
  EXPECT_HEAP_BALANCED(before);
}

TEST(CaptureDib, ReleasesWhatItHasWhenTheHeapFails) {
  Canvas canvas(16, 16, 24);
  ASSERT_TRUE(canvas.ok());
  // A failed allocation leaves nothing to give back, while a failed lock leaves an allocated block
  // that must be freed. The balance check covers both.
  for (QelPltfmFunction failing : {kQelHeapAlloc, kQelHeapLock}) {
    SCOPED_TRACE(FunctionName(failing));
    const HeapBalance before;
    FailCall fail(failing, 1);
    EXPECT_EQ(CaptureDib(canvas.dc(), canvas.bitmap(), nullptr, DIB_RGB_COLORS), 0u);
    EXPECT_HEAP_BALANCED(before);
  }
}

}  // namespace
}  // namespace qel::test
