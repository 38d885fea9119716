// Decoding at creation (stream length, name slot, EMF and WMF, 24 or 32 bits, every failure
// released) and the data operations: ImageInfo, FormatInfo and ReadRows over the kept blocks.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <vector>

#include "common/bytes.h"
#include "plugin/plug.h"
#include "tests/unit/metafile/memory_stream.h"
#include "tests/unit/metafile/test_pictures.h"
#include "tests/unit/platform/pltfm_hooks.h"
#include "tests/unit/plugin/plug_fixtures.h"

namespace qel::test {
namespace {

using Strings = std::vector<std::string>;

// The frame is twice as wide as it is high, so a decode that swapped width and height would fail
// the size checks.
constexpr RECTL kSmallFrame{0, 0, 2000, 1000};

// ---- DecodeSource: what the stream must offer ---------------------------------------------------

TEST(DecodeSource, TenBytesAreTooFewToAskForAName) {
  // The balance has to be taken before the decode starts, since the closing check compares the
  // heap with this moment.
  const HeapBalance before;
  MemoryStream stream(std::vector<uint8_t>(10, 1));
  stream.name = u"";
  EXPECT_EQ(GetPlugStruct(stream.get(), 0, 0), nullptr);
  // The length is found by seeking to the end (origin 2). With only ten bytes the decode stops
  // there, before the name is asked for, and does not seek back.
  EXPECT_EQ(stream.calls(), (Strings{"seek(0,2)"}));
  EXPECT_EQ(stream.position, 10u) << "the stream stays at its end";
  EXPECT_HEAP_BALANCED(before);
}

// Eleven is the smallest length that gets past the check. The bytes are still no metafile, so the
// result stays null, and the proof is that the name is asked for right after the seek. Calls after
// those two are left open.
TEST(DecodeSource, ElevenBytesPassTheLengthTest) {
  MemoryStream stream(std::vector<uint8_t>(11, 1));
  stream.name = u"";
  EXPECT_EQ(GetPlugStruct(stream.get(), 0, 0), nullptr);
  ASSERT_GE(stream.calls().size(), 2u);
  EXPECT_EQ(stream.calls()[0], "seek(0,2)");
  EXPECT_EQ(stream.calls()[1], "name");
}

// 0xFFFFFFFF is -1 when read as a signed 32-bit number, which a signed comparison with the minimum
// length would refuse. The decode must succeed, so the length has to be compared as unsigned.
TEST(DecodeSource, ALengthThatLooksNegativeCountsAsLarge) {
  const HeapBalance before;
  MemoryStream stream;
  stream.length_from_seek = 0xFFFFFFFFu;
  RecordCloser record(DecodeFile(CoveringEmf(kSmallFrame), ".emf", &stream));
  EXPECT_NE(record.get(), nullptr);
  // Closed by hand because the RecordCloser would otherwise release the record only at the end of
  // the test, after the balance had been compared.
  record.Close();
  EXPECT_HEAP_BALANCED(before);
}

// Each stream holds a whole picture, so its content cannot be the reason for the refusal. The call
// list ends after the length seek, which shows that the missing operation stops the decode before
// a single byte is read.
TEST(DecodeSource, AStreamWithoutANameOperationDecodesNothingNotEvenAWmf) {
  const struct {
    const char* what;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"wmf with placeable header", RedWmf(PlaceableBox(0, 0, 576, 288, 576))},
      {"plain wmf", RedWmf()},
      {"emf bytes", CoveringEmf(kSmallFrame)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Taken anew for each case, so that a block left behind is reported under the case that caused
    // it.
    const HeapBalance before;
    MemoryStream stream(c.bytes);
    stream.RemoveFileNameOp();
    EXPECT_EQ(GetPlugStruct(stream.get(), 0, 0), nullptr);
    EXPECT_EQ(stream.calls(), (Strings{"seek(0,2)"}));
    EXPECT_HEAP_BALANCED(before);
  }
}

// No read appears among the calls, so the picture comes from the file that the name leads to and
// not from the stream's bytes. The position therefore remains where the length seek put it.
TEST(DecodeSource, AsksAnEmfStreamOnlyForItsLengthAndNameAndLeavesItAtItsEnd) {
  const std::vector<uint8_t> emf = CoveringEmf(kSmallFrame);
  MemoryStream stream(emf);
  RecordCloser record(DecodeFile(emf, ".emf", &stream));
  ASSERT_NE(record.get(), nullptr);
  EXPECT_EQ(stream.calls(), (Strings{"seek(0,2)", "name"}));
  EXPECT_EQ(stream.position, emf.size());
  // The record keeps the very stream pointer that GetPlugStruct was given.
  EXPECT_EQ(record->source, stream.get());
}

// The expected order is: length, name, four bytes to recognise the placeable header, that 22-byte
// header in full, the 18-byte WMF header behind it, then everything from offset 22 in one read.
// The last seek puts the stream back at 0. The record is not checked for null, because only the
// traffic on the stream matters here and not whether the platform can convert a WMF.
TEST(DecodeSource, ReadsAWmfStreamAfterItsLengthAndNameAndPutsItBackAtItsStart) {
  const std::vector<uint8_t> wmf = RedWmf(PlaceableBox(0, 0, 576, 288, 576));
  MemoryStream stream(wmf);
  stream.name = u"";
  RecordCloser record(GetPlugStruct(stream.get(), 0, 0));
  // The placeable header is not part of the metafile proper, so the final read is 22 bytes shorter
  // than the stream.
  const std::string whole = "read(" + std::to_string(wmf.size() - 22) + ")";
  EXPECT_EQ(stream.calls(), (Strings{"seek(0,2)", "name", "seek(0,0)", "read(4)", "seek(0,0)", "read(22)",
                                     "seek(22,0)", "read(18)", "seek(22,0)", whole, "seek(0,0)"}));
  EXPECT_EQ(stream.position, 0u);
}

// ---- Decoded images -----------------------------------------------------------------------------

TEST(DecodeSource, ACoveringEmfGivesTwentyFourBitRowsOfItsFrameSize) {
  // The inner block ends the record's life before the heap is compared; without it the record's
  // own blocks would count as left behind.
  const HeapBalance before;
  {
    RecordCloser record(DecodeFile(CoveringEmf(kSmallFrame), ".emf"));
    ASSERT_NE(record.get(), nullptr);
    EXPECT_EQ(record->decoded, 1u);
    EXPECT_EQ(record->mask_handle, 0u);
    const DeliveredImage image = Deliver(record.get());
    // The size in pixels depends on the screen, so it is computed from the frame and the current
    // metrics instead of being written down as a constant.
    const RECT expected = ExpectedScreenRect(kSmallFrame, ReadScreenMetrics());
    EXPECT_EQ(image.info.width, expected.right);
    EXPECT_EQ(image.info.height, expected.bottom);
    EXPECT_EQ(image.info.bits_per_pixel, 24);
    EXPECT_EQ(image.format.has_mask, 0);
    EXPECT_EQ(image.read_result, image.info.height);
    // Steps by three because a pixel is stored as blue, green, red; 00 00 FF is pure red. This
    // relies on the delivered rows following each other without padding.
    for (size_t i = 0; i < image.rows.size(); i += 3) {
      ASSERT_EQ(image.rows[i], 0x00) << "pixel byte " << i;
      ASSERT_EQ(image.rows[i + 1], 0x00) << "pixel byte " << i;
      ASSERT_EQ(image.rows[i + 2], 0xFF) << "pixel byte " << i;
    }
  }
  EXPECT_HEAP_BALANCED(before);
}

// The picture paints only its left half, so the decode has to keep a mask, and the rows grow from
// three to four bytes per pixel with the opacity last.
TEST(DecodeSource, APartlyCoveringEmfGivesThirtyTwoBitRowsWithFullOrNoOpacity) {
  const HeapBalance before;
  {
    RecordCloser record(DecodeFile(LeftHalfEmf(), ".emf"));
    ASSERT_NE(record.get(), nullptr);
    const DeliveredImage image = Deliver(record.get());
    EXPECT_EQ(image.info.bits_per_pixel, 32);
    EXPECT_EQ(image.format.has_mask, 1);
    EXPECT_EQ(image.format.row_bytes, 3 * image.info.width) << "counted in source bytes";
    // The edge checks below need a painted and an unpainted pixel in each row, which a very narrow
    // image could not offer.
    ASSERT_GT(image.info.width, 2);
    const size_t row_bytes = static_cast<size_t>(image.info.width) * 4;
    for (int32_t r = 0; r < image.info.height; ++r) {
      const uint8_t* row = image.rows.data() + r * row_bytes;
      EXPECT_EQ(row[3], 255) << "row " << r << ": the left edge is painted";
      // The last byte of a row is the opacity of its rightmost pixel: a row of 10 pixels has 40
      // bytes, and byte 39 is the one tested.
      EXPECT_EQ(row[row_bytes - 1], 0) << "row " << r << ": the right edge is not";
      for (size_t i = 3; i < row_bytes; i += 4) {
        ASSERT_TRUE(row[i] == 0 || row[i] == 255) << "row " << r << " opacity byte " << i;
        if (row[i] == 0) {
          // The three colour bytes joined by AND give 0xFF only if each of them is 0xFF, so one
          // comparison proves the pixel white.
          ASSERT_EQ(row[i - 3] & row[i - 2] & row[i - 1], 0xFF) << "uncovered pixels show the white background";
        }
      }
    }
  }
  EXPECT_HEAP_BALANCED(before);
}

// The box is 576 by 288 units at 576 units to the inch, that is 1 by 0.5 inch. At 96 pixels to the
// inch this makes 96 by 48 pixels, the fixed sizes expected below.
TEST(DecodeSource, AWmfWithAPlaceableHeaderDecodesAtItsOwnSize) {
  const HeapBalance before;
  {
    RecordCloser record(DecodeWmfStream(RedWmf(PlaceableBox(0, 0, 576, 288, 576))));
    // A null record is excused only where the platform cannot convert a WMF; where it can, the
    // test goes on and the assertion below fails.
    if (record.get() == nullptr && !PlatformConvertsWmf()) GTEST_SKIP() << kNoWmfConversion;
    ASSERT_NE(record.get(), nullptr);
    const DeliveredImage image = Deliver(record.get());
    EXPECT_EQ(image.info.width, 96);
    EXPECT_EQ(image.info.height, 48);
    EXPECT_EQ(image.info.bits_per_pixel, 24);
    // Offset of the pixel in the middle of the image: row 24, column 48, so (24 * 96 + 48) * 3 =
    // 7056.
    const size_t middle = (static_cast<size_t>(image.info.height / 2) * 96 + 48) * 3;
    EXPECT_EQ(image.rows[middle], 0x00);
    EXPECT_EQ(image.rows[middle + 1], 0x00);
    EXPECT_EQ(image.rows[middle + 2], 0xFF);
  }
  EXPECT_HEAP_BALANCED(before);
}

TEST(DecodeSource, AWmfWithoutPlaceableHeaderDecodesAtItsConvertedFrame) {
  const std::vector<uint8_t> wmf = RedWmf();
  // Without a placeable header the file states no physical size, so the expected frame is taken
  // from a conversion made by the test itself.
  const std::optional<RECTL> frame = ConvertedWmfFrame(wmf);
  if (!frame) GTEST_SKIP() << kNoWmfConversion;
  // Taken after the test's own conversion, so that only the decode is measured.
  const HeapBalance before;
  {
    RecordCloser record(DecodeWmfStream(wmf));
    ASSERT_NE(record.get(), nullptr);
    const DeliveredImage image = Deliver(record.get());
    const RECT expected = ExpectedScreenRect(*frame, ReadScreenMetrics());
    EXPECT_EQ(image.info.width, expected.right);
    EXPECT_EQ(image.info.height, expected.bottom);
  }
  EXPECT_HEAP_BALANCED(before);
}

// Both inputs pass the eleven-byte length test, so it is their content that gets them refused. The
// second starts like a real EMF but is cut to 60 bytes, less than the 88 that the smallest EMF
// header needs.
TEST(DecodeSource, RefusesFilesThatAreNoMetafile) {
  const HeapBalance before;
  const std::vector<uint8_t> text(100, 'x');
  EXPECT_EQ(DecodeFile(text, ".emf"), nullptr);
  std::vector<uint8_t> truncated_emf = CoveringEmf(kSmallFrame);
  truncated_emf.resize(60);
  EXPECT_EQ(DecodeFile(truncated_emf, ".emf"), nullptr);
  EXPECT_HEAP_BALANCED(before);
}

// The last two locks of a decode are DecodeSource's own, of the pixel block and then of the mask
// block; failing either must give up the whole image.
TEST(DecodeSource, ABlockThatCannotBeLockedReleasesBothAndFails) {
  const std::vector<uint8_t> emf = LeftHalfEmf();
  // A clean run counts the locks first. The failing runs then pick their lock by that number,
  // which works only because the same picture causes the same sequence of calls each time.
  size_t locks = 0;
  {
    PltfmTrace trace;
    RecordCloser record(DecodeFile(emf, ".emf"));
    const std::vector<QelPltfmCall> calls = trace.Stop();
    ASSERT_NE(record.get(), nullptr);
    ASSERT_NE(record->mask_handle, 0u);
    locks = Only(calls, kQelHeapLock).size();
    const auto all_locks = Only(calls, kQelHeapLock);
    // Keeps locks - 2 from wrapping below zero, and demands at least one lock before the final
    // two.
    ASSERT_GE(locks, 3u);
    EXPECT_EQ(all_locks[locks - 2].handle, record->pixel_handle);
    EXPECT_EQ(all_locks[locks - 1].handle, record->mask_handle);
  }
  // Positions count from 1, unlike the indexes above: with 5 locks the pixel block is number 4 and
  // the mask block number 5.
  for (size_t failing : {locks - 1, locks}) {
    SCOPED_TRACE(failing == locks ? "mask block" : "pixel block");
    const HeapBalance before;
    {
      // The failure is confined to this block, so it is over before the heap is compared.
      FailCall fail(kQelHeapLock, static_cast<uint32_t>(failing));
      EXPECT_EQ(DecodeFile(emf, ".emf"), nullptr);
    }
    EXPECT_HEAP_BALANCED(before);
  }
}

// After the opaque capture (the pixel block) a decode allocates only for the mask: its scratch
// block, two captures and the mask itself. Without the pixel block there is no image; without any
// of the mask's blocks the image is delivered opaque.
TEST(DecodeSource, GivesUpWithoutPixelsButDeliversOpaqueRowsWithoutAMask) {
  const std::vector<uint8_t> emf = LeftHalfEmf();
  size_t allocs = 0;
  size_t pixel_alloc = 0;  // 1-based among the decode's allocations
  {
    PltfmTrace trace;
    RecordCloser record(DecodeFile(emf, ".emf"));
    const auto calls = Only(trace.Stop(), kQelHeapAlloc);
    ASSERT_NE(record.get(), nullptr);
    allocs = calls.size();
    // The search runs to the end, so the last match wins. A handle value may have been used by an
    // earlier block that was freed since, and stopping at the first match could name the wrong
    // allocation.
    for (size_t i = 0; i < calls.size(); ++i) {
      if (calls[i].handle == record->pixel_handle) pixel_alloc = i + 1;
    }
  }
  ASSERT_NE(pixel_alloc, 0u);
  // If the pixel block were allocation 6, the decode would have to end with allocation 10. A new
  // or dropped allocation in the mask step breaks this count first, before the loop below fails
  // the wrong calls.
  ASSERT_EQ(allocs - pixel_alloc, 4u) << "scratch block, two captures and the mask";
  {
    const HeapBalance before;
    {
      FailCall fail(kQelHeapAlloc, static_cast<uint32_t>(pixel_alloc));
      EXPECT_EQ(DecodeFile(emf, ".emf"), nullptr) << "no pixel block, no image";
    }
    EXPECT_HEAP_BALANCED(before);
  }
  // Fails each allocation after the pixel block in turn. Whichever it is, the record must still
  // exist, hold no mask and deliver all its rows at 24 bits.
  for (size_t mask_step = pixel_alloc + 1; mask_step <= allocs; ++mask_step) {
    SCOPED_TRACE(mask_step);
    const HeapBalance before;
    {
      FailCall fail(kQelHeapAlloc, static_cast<uint32_t>(mask_step));
      RecordCloser record(DecodeFile(emf, ".emf"));
      ASSERT_NE(record.get(), nullptr);
      EXPECT_EQ(record->mask_handle, 0u);
      const DeliveredImage image = Deliver(record.get());
      EXPECT_EQ(image.info.bits_per_pixel, 24);
      EXPECT_EQ(image.format.has_mask, 0);
      EXPECT_EQ(image.read_result, image.info.height);
    }
    EXPECT_HEAP_BALANCED(before);
  }
}

// The third argument of GetPlugStruct is the kind. Both rounds decode the same file, so the kind
// is the only thing that differs between them.
TEST(DecodeSource, KindThirteenDecodesLikeKindZero) {
  const std::vector<uint8_t> emf = LeftHalfEmf();
  TempFile file(emf, ".emf", "kind");
  DeliveredImage images[2];
  const int32_t kinds[2] = {0, 13};
  for (int i = 0; i < 2; ++i) {
    MemoryStream stream(emf);
    stream.name = file.name();
    RecordCloser record(GetPlugStruct(stream.get(), 0, kinds[i]));
    ASSERT_NE(record.get(), nullptr) << "kind " << kinds[i];
    images[i] = Deliver(record.get());
  }
  // Compares the raw bytes of the whole structure, so fields that no test names have to agree as
  // well.
  EXPECT_EQ(std::memcmp(&images[0].info, &images[1].info, sizeof(ImageInfo)), 0);
  EXPECT_EQ(images[0].rows, images[1].rows);
}

// Every allocation and every lock of a decode, failed one at a time: the decode may give an image
// without mask or none at all, but never leaves a block or a lock behind.
TEST(DecodeSource, LeavesNoBlockOrLockBehindWhicheverHeapCallFails) {
  const std::vector<uint8_t> emf = LeftHalfEmf();
  size_t allocs = 0;
  size_t locks = 0;
  {
    PltfmTrace trace;
    RecordCloser record(DecodeFile(emf, ".emf"));
    const std::vector<QelPltfmCall> calls = trace.Stop();
    ASSERT_NE(record.get(), nullptr);
    allocs = Only(calls, kQelHeapAlloc).size();
    locks = Only(calls, kQelHeapLock).size();
  }
  // The counts come from an undisturbed run, so n goes through each position once, from the first
  // call to the last.
  for (QelPltfmFunction function : {kQelHeapAlloc, kQelHeapLock}) {
    const size_t count = function == kQelHeapAlloc ? allocs : locks;
    for (size_t n = 1; n <= count; ++n) {
      SCOPED_TRACE(testing::Message() << FunctionName(function) << " #" << n);
      const HeapBalance before;
      {
        FailCall fail(function, static_cast<uint32_t>(n));
        RecordCloser record(DecodeFile(emf, ".emf"));
        // Null is an accepted outcome here. If a record does come back, its bit depth must fit the
        // mask it really holds: 32 with one, 24 without.
        if (record.get() != nullptr) {
          const DeliveredImage image = Deliver(record.get());
          EXPECT_EQ(image.info.bits_per_pixel, record->mask_handle != 0 ? 32 : 24);
        }
      }
      EXPECT_HEAP_BALANCED(before);
    }
  }
}

// ---- GetImageInfo -------------------------------------------------------------------------------

std::vector<uint8_t> InfoBuffer(int32_t caller_size) {
  // Longer than the 1084-byte structure and filled with 0xAA, so a write past the permitted size
  // shows up. The first four bytes tell GetImageInfo how much the caller accepts.
  std::vector<uint8_t> buffer(2000, 0xAA);
  StoreI32(buffer.data(), caller_size);
  return buffer;
}

TEST(GetImageInfo, DescribesTheImageAndSetsTheRowState) {
  HandMadeRecord made(5, 4, true);
  ASSERT_TRUE(made.ok());
  PlugStruct* record = made.get();
  // Set away from zero so that the reset by GetImageInfo can be seen.
  record->row_cursor = 3;
  std::vector<uint8_t> buffer = InfoBuffer(2000);
  EXPECT_EQ(record->GetImageInfo(record, buffer.data()), 1);
  // The eight 32-bit values at offsets 0 to 28. The bit depth is at offset 24 and reads 32 because
  // this record has a mask.
  const int32_t fields[] = {1084, 0, 1, 0, 0, 2, 32, 1};
  for (size_t i = 0; i < 8; ++i) EXPECT_EQ(LoadI32(buffer.data() + 4 * i), fields[i]) << "field " << 4 * i;
  for (size_t i = 32; i < 1068; ++i) ASSERT_EQ(buffer[i], 0) << "byte " << i;
  EXPECT_EQ(LoadI32(buffer.data() + 1068), 5);
  EXPECT_EQ(LoadI32(buffer.data() + 1072), 4);
  for (size_t i = 1076; i < 1084; ++i) ASSERT_EQ(buffer[i], 0) << "byte " << i;
  for (size_t i = 1084; i < buffer.size(); ++i) ASSERT_EQ(buffer[i], 0xAA) << "byte " << i << " is beyond the copy";
  EXPECT_EQ(record->row_cursor, 0);
  EXPECT_EQ(record->source_bit_depth, 24u);
  // Strides are rounded up to a multiple of four: 5 pixels of 3 bytes are 15 and become 16, and 5
  // mask bytes become 8.
  EXPECT_EQ(record->pixel_stride, 16);
  EXPECT_EQ(record->mask_stride, 8);
}

TEST(GetImageInfo, ReportsTwentyFourBitsWithoutAMaskAndLeavesTheMaskStride) {
  HandMadeRecord made(3, 2, false);
  ASSERT_TRUE(made.ok());
  PlugStruct* record = made.get();
  // An arbitrary marker: without a mask GetImageInfo must not write this field, so the marker has
  // to survive.
  record->mask_stride = 1234;
  ImageInfo info{};
  info.size = sizeof(info);
  EXPECT_EQ(record->GetImageInfo(record, &info), 1);
  EXPECT_EQ(info.bits_per_pixel, 24);
  // 3 pixels of 3 bytes are 9, rounded up to 12.
  EXPECT_EQ(record->pixel_stride, 12);
  EXPECT_EQ(record->mask_stride, 1234);
}

// The copy is the smaller of the caller's size and the structure, and a negative size counts as
// zero; taken as unsigned it would turn into a huge length. The call answers 1 even when nothing
// is copied.
TEST(GetImageInfo, CopiesOnlyAsMuchAsTheCallerAllowsAndNothingForNegativeSizes) {
  HandMadeRecord made(5, 4, true);
  ASSERT_TRUE(made.ok());
  PlugStruct* record = made.get();
  const struct {
    int32_t caller_size;
    size_t copied;
  } cases[] = {{100, 100}, {1084, 1084}, {1083, 1083}, {4, 4}, {0, 0}, {-1, 0}, {-100, 0}, {INT_MIN, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.caller_size);
    std::vector<uint8_t> buffer = InfoBuffer(c.caller_size);
    EXPECT_EQ(record->GetImageInfo(record, buffer.data()), 1);
    EXPECT_EQ(std::memcmp(buffer.data(), &record->image_info, c.copied), 0);
    if (c.copied == 0) {
      EXPECT_EQ(LoadI32(buffer.data()), c.caller_size);
    }
    // Starts at byte 4 at the earliest, because InfoBuffer put the caller's size in the first four
    // bytes and they are not 0xAA even when nothing is copied.
    for (size_t i = std::max<size_t>(c.copied, 4); i < buffer.size(); ++i) {
      ASSERT_EQ(buffer[i], 0xAA) << "byte " << i << " is beyond the copy";
    }
  }
  // 100 bytes carry the bits per pixel, not the width and height.
  std::vector<uint8_t> buffer = InfoBuffer(100);
  record->GetImageInfo(record, buffer.data());
  // The size field is replaced by the full 1084 although only 100 bytes were copied, so the caller
  // can learn how large the structure is.
  EXPECT_EQ(LoadI32(buffer.data()), 1084);
  EXPECT_EQ(LoadI32(buffer.data() + 24), 32);
}

TEST(GetImageInfo, ARecordWithoutImageAnswersZeroAndTouchesNothing) {
  RecordCloser record(GetPlugStruct(nullptr, 1, 0));
  ASSERT_NE(record.get(), nullptr);
  std::vector<uint8_t> buffer = InfoBuffer(2000);
  // An empty trace proves that the call returns without a single traced platform call, on top of
  // leaving the buffer as it was.
  PltfmTrace trace;
  EXPECT_EQ(record->GetImageInfo(record.get(), buffer.data()), 0);
  EXPECT_TRUE(trace.Stop().empty());
  EXPECT_EQ(LoadI32(buffer.data()), 2000);
  for (size_t i = 4; i < buffer.size(); ++i) ASSERT_EQ(buffer[i], 0xAA) << "byte " << i;
  EXPECT_EQ(record->image_info.width, 0);
}

// ---- GetFormatInfo ------------------------------------------------------------------------------

std::vector<uint8_t> FormatOf(PlugStruct* record, bool second) {
  // Filled with 0xAA so that ExpectFormat can tell the bytes the plug-in wrote from those it left
  // alone.
  std::vector<uint8_t> buffer(sizeof(FormatInfo), 0xAA);
  const int32_t result = second ? record->GetFormatInfo2(record, buffer.data()) : record->GetFormatInfo(record, buffer.data());
  EXPECT_EQ(result, 1);
  return buffer;
}

// Checks the fields by byte offset and not through the structure, so a shifted member is noticed.
// The last field is 16 bits wide at 1084, hence the untouched range that resumes at 1086.
void ExpectFormat(const std::vector<uint8_t>& format, int32_t has_mask, int32_t width, int32_t height,
                  int32_t row_bytes) {
  EXPECT_EQ(LoadI32(format.data()), 1604);
  EXPECT_EQ(LoadI32(format.data() + 4), 1);
  EXPECT_EQ(LoadI32(format.data() + 8), 1);
  EXPECT_EQ(LoadI32(format.data() + 12), has_mask);
  EXPECT_EQ(LoadI32(format.data() + 1052), 0);
  EXPECT_EQ(LoadI32(format.data() + 1056), 0);
  EXPECT_EQ(LoadI32(format.data() + 1060), width);
  EXPECT_EQ(LoadI32(format.data() + 1064), height);
  EXPECT_EQ(LoadI32(format.data() + 1068), row_bytes);
  EXPECT_EQ(LoadI32(format.data() + 1072), 2);
  EXPECT_EQ(LoadI32(format.data() + 1076), 1);
  EXPECT_EQ(LoadI32(format.data() + 1080), 255);
  EXPECT_EQ(LoadU16(format.data() + 1084), 0);
  for (size_t i = 16; i < 1052; ++i) ASSERT_EQ(format[i], 0xAA) << "byte " << i << " belongs to the host";
  for (size_t i = 1086; i < format.size(); ++i) ASSERT_EQ(format[i], 0xAA) << "byte " << i << " belongs to the host";
}

TEST(GetFormatInfo, WritesItsFieldsOneByOneAndLeavesTheHostsBytes) {
  for (bool with_mask : {false, true}) {
    for (bool second : {false, true}) {
      SCOPED_TRACE(testing::Message() << (with_mask ? "mask" : "no mask") << (second ? ", GetFormatInfo2" : ""));
      HandMadeRecord made(5, 4, with_mask);
      ASSERT_TRUE(made.ok());
      ImageInfo info{};
      info.size = sizeof(info);
      made.get()->GetImageInfo(made.get(), &info);
      // Row bytes are 5 * 3 = 15 with and without a mask: neither the rounded stride of 16 nor the
      // 20 bytes of a delivered row with opacity. GetImageInfo has to run first, since it supplies
      // the sizes.
      ExpectFormat(FormatOf(made.get(), second), with_mask ? 1 : 0, 5, 4, 15);
    }
  }
}

// The mask flag follows from the record's mask and is right from the start, while width, height
// and row bytes stay zero until GetImageInfo has filled them in.
TEST(GetFormatInfo, ReportsNothingBeforeGetImageInfoAndOnEmptyRecords) {
  HandMadeRecord made(5, 4, true);
  ASSERT_TRUE(made.ok());
  ExpectFormat(FormatOf(made.get(), false), 1, 0, 0, 0);
  RecordCloser empty(GetPlugStruct(nullptr, 7, 0));
  ASSERT_NE(empty.get(), nullptr);
  ExpectFormat(FormatOf(empty.get(), false), 0, 0, 0, 0);
  ExpectFormat(FormatOf(empty.get(), true), 0, 0, 0, 0);
}

// ---- ReadRows -----------------------------------------------------------------------------------

class ReadRowsTest : public testing::TestWithParam<bool> {
 protected:
  static constexpr int32_t kWidth = 5;
  static constexpr int32_t kHeight = 4;
  // Wider than the longest row (5 * 4 = 20 bytes), so there is a gap after each row in which a
  // stray write can be found.
  static constexpr int32_t kDistance = 32;
  static constexpr uint8_t kUntouched = 0xEE;

  ReadRowsTest() : made_(kWidth, kHeight, GetParam(), HandMadeRecord::Storage::kGuarded), out_(1024, kUntouched) {}

  // ReadRows copies nothing until GetImageInfo has filled in the size, so each test starts with
  // that call; it also sets the cursor to 0.
  void SetUp() override {
    ASSERT_TRUE(made_.ok());
    ImageInfo info{};
    info.size = sizeof(info);
    record()->GetImageInfo(record(), &info);
  }

  PlugStruct* record() { return made_.get(); }
  bool mask() const { return GetParam(); }
  int32_t PixelBytes() const { return mask() ? 4 : 3; }

  // The destination is passed as a pointer to a row pointer. The offset says where the first row
  // goes, which leaves room below it for negative distances.
  int32_t Read(int32_t count, size_t first_row_at, int32_t distance = kDistance) {
    uint8_t* first = out_.data() + first_row_at;
    uint8_t* const pointer_before = first;
    const int32_t result = record()->ReadRows(record(), count, &first, distance);
    EXPECT_EQ(first, pointer_before) << "the caller's pointer is read, never changed";
    return result;
  }

  // Expects stored row r at offset at, and leaves the rest to ExpectUntouchedExcept.
  void ExpectRow(size_t at, int32_t r) {
    for (int32_t x = 0; x < kWidth; ++x) {
      const std::vector<uint8_t> expected = HandMadeRecord::Pixel(x, r, mask());
      for (size_t k = 0; k < expected.size(); ++k) {
        ASSERT_EQ(out_[at + static_cast<size_t>(x * PixelBytes()) + k], expected[k])
            << "row " << r << " pixel " << x << " byte " << k;
      }
    }
    // Remembered for the whole test, so a later ExpectUntouchedElsewhere still allows for rows
    // that earlier reads delivered.
    written_.push_back(at);
  }

  void ExpectUntouchedElsewhere() {
    const size_t row_bytes = static_cast<size_t>(kWidth * PixelBytes());
    for (size_t i = 0; i < out_.size(); ++i) {
      bool inside = false;
      for (size_t at : written_) inside = inside || (i >= at && i < at + row_bytes);
      if (!inside) {
        ASSERT_EQ(out_[i], kUntouched) << "byte " << i << " of the destination";
      }
    }
  }

  HandMadeRecord made_;
  std::vector<uint8_t> out_;
  std::vector<size_t> written_;
};

TEST_P(ReadRowsTest, DeliversTheBottomRowsFirstAndMovesTheCursor) {
  EXPECT_EQ(Read(3, 0), 3);
  ExpectRow(0, 0);
  ExpectRow(kDistance, 1);
  ExpectRow(2 * kDistance, 2);
  ExpectUntouchedElsewhere();
  EXPECT_EQ(record()->row_cursor, 3);
  // The second read names no row; it goes on at the cursor, so stored row 3 arrives at the new
  // place.
  EXPECT_EQ(Read(1, 512), 1);
  ExpectRow(512, 3);
  ExpectUntouchedElsewhere();
}

// The distance equals the row length, so rows touch. If the padding of the stored rows were copied
// too, the last row would spill into the bytes behind it.
TEST_P(ReadRowsTest, WritesOnlyWidthPixelsPerRow) {
  EXPECT_EQ(Read(2, 0, kWidth * PixelBytes()), 2);
  ExpectRow(0, 0);
  ExpectRow(static_cast<size_t>(kWidth * PixelBytes()), 1);
  ExpectUntouchedElsewhere();
}

TEST_P(ReadRowsTest, ANegativeDistanceLaysRowsTowardsLowerAddresses) {
  // The rows land at 600, 500 and 400: the first pointer marks the highest address, and each row
  // after it lies 100 bytes lower.
  EXPECT_EQ(Read(3, 600, -100), 3);
  ExpectRow(600, 0);
  ExpectRow(500, 1);
  ExpectRow(400, 2);
  ExpectUntouchedElsewhere();
}

TEST_P(ReadRowsTest, ZeroRowsCopyNothingAndKeepTheCursor) {
  record()->row_cursor = 2;
  EXPECT_EQ(Read(0, 0), 0);
  EXPECT_EQ(record()->row_cursor, 2);
  ExpectUntouchedElsewhere();
}

TEST_P(ReadRowsTest, ANegativeCountCopiesNothingAndMovesTheCursorBack) {
  // The count comes back as given and is added to the cursor: 0 + -2 = -2.
  EXPECT_EQ(Read(-2, 0), -2);
  EXPECT_EQ(record()->row_cursor, -2);
  ExpectUntouchedElsewhere();
}

TEST_P(ReadRowsTest, GetImageInfoStartsTheRowsAfresh) {
  Read(3, 0);
  ImageInfo info{};
  info.size = sizeof(info);
  record()->GetImageInfo(record(), &info);
  EXPECT_EQ(record()->row_cursor, 0);
  EXPECT_EQ(Read(1, 512), 1);
  ExpectRow(512, 0);
}

// The blocks end right before an inaccessible page: reading a row past the last one faults.
TEST_P(ReadRowsTest, RowsBeyondTheTopAreSkippedNotRead) {
  // Of rows 3, 4 and 5 only row 3 exists. The other two leave their places unwritten but still
  // count in the result and in the cursor, which reaches 6.
  record()->row_cursor = 3;
  EXPECT_EQ(Read(3, 0), 3);
  ExpectRow(0, 3);
  ExpectUntouchedElsewhere();
  EXPECT_EQ(record()->row_cursor, 6);
  EXPECT_EQ(Read(2, 0), 2) << "a cursor already past the top";
  EXPECT_EQ(record()->row_cursor, 8);
  ExpectUntouchedElsewhere();
}

TEST_P(ReadRowsTest, RowsBelowTheBottomAreSkippedNotRead) {
  // Puts the cursor at -2. The next three rows are then -2, -1 and 0, so stored row 0 lands in the
  // third place and the cursor ends at 1.
  Read(-2, 0);
  EXPECT_EQ(Read(3, 0), 3);
  ExpectRow(2 * kDistance, 0);
  ExpectUntouchedElsewhere();
  EXPECT_EQ(record()->row_cursor, 1);
}

// INT_MAX - 1 + 4 does not fit in 32 bits and must come out as INT_MIN + 2. Signed overflow is
// undefined in C++, so the sum may not be done as plain int arithmetic.
TEST_P(ReadRowsTest, AHugeRequestFromAWildCursorNeverReadsOutsideTheBlocks) {
  record()->row_cursor = INT_MAX - 1;
  EXPECT_EQ(Read(4, 0), 4);
  EXPECT_EQ(record()->row_cursor, INT_MIN + 2) << "the cursor wraps like a 32-bit counter";
  ExpectUntouchedElsewhere();
  record()->row_cursor = INT_MIN;
  EXPECT_EQ(Read(4, 0), 4);
  ExpectUntouchedElsewhere();
}

INSTANTIATE_TEST_SUITE_P(WithAndWithoutMask, ReadRowsTest, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& param) { return param.param ? "Mask" : "NoMask"; });

// The image size is still zero, so each row lies outside the image and is skipped, yet the cursor
// moves by the two rows asked for.
TEST(ReadRows, CopiesNothingBeforeGetImageInfoButCountsTheRows) {
  HandMadeRecord made(5, 4, false, HandMadeRecord::Storage::kGuarded);
  ASSERT_TRUE(made.ok());
  std::vector<uint8_t> out(256, 0xEE);
  uint8_t* first = out.data();
  EXPECT_EQ(made.get()->ReadRows(made.get(), 2, &first, 32), 2);
  EXPECT_EQ(made.get()->row_cursor, 2);
  for (uint8_t b : out) ASSERT_EQ(b, 0xEE);
}

TEST(ReadRows, ARecordWithoutImageAnswersZeroAndTouchesNothing) {
  RecordCloser record(GetPlugStruct(nullptr, 1, 0));
  ASSERT_NE(record.get(), nullptr);
  // A plausible size is set by hand, so the answer of zero can come only from the missing image
  // and not from an empty size.
  record->image_info.width = 5;
  record->image_info.height = 4;
  std::vector<uint8_t> out(256, 0xEE);
  uint8_t* first = out.data();
  EXPECT_EQ(record->ReadRows(record.get(), 3, &first, 32), 0);
  EXPECT_EQ(record->row_cursor, 0);
  for (uint8_t b : out) ASSERT_EQ(b, 0xEE);
}

TEST(ReadRows, NeitherAllocatesNorLocks) {
  HandMadeRecord made(5, 4, true);
  ASSERT_TRUE(made.ok());
  ImageInfo info{};
  info.size = sizeof(info);
  made.get()->GetImageInfo(made.get(), &info);
  std::vector<uint8_t> out(256);
  uint8_t* first = out.data();
  // The trace starts after GetImageInfo so that it covers ReadRows alone. Staying empty means that
  // the rows are read through pointers obtained earlier.
  PltfmTrace trace;
  made.get()->ReadRows(made.get(), 4, &first, 20);
  EXPECT_TRUE(trace.Stop().empty());
}

}  // namespace
}  // namespace qel::test
