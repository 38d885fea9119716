// GetPlugInfo, GetPlugStruct, ClosePlug and UnsupportedOp: the descriptor copy, kind and mode,
// the record's initial contents, and the exact heap calls of creation and release.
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

// Stops at the first zero unit or after kQelMaxPath units, so a field without a terminator is
// still read within its bounds.
std::u16string WideField(const QelWideChar* field) {
  std::u16string text;
  for (size_t i = 0; i < kQelMaxPath && field[i] != 0; ++i) text.push_back(field[i]);
  return text;
}

// ---- GetPlugInfo --------------------------------------------------------------------------------

TEST(GetPlugInfo, DescriptorCarriesItsFixedFieldsAndZeroPaddedTexts) {
  PlugInfo info{};
  info.size = sizeof(PlugInfo);
  // The 0xAA fill makes a field that GetPlugInfo leaves unwritten show up as a wrong number or as
  // nonzero padding. The first four bytes are spared because they carry the caller's size, which
  // limits the copy.
  std::memset(reinterpret_cast<uint8_t*>(&info) + 4, 0xAA, sizeof(info) - 4);
  EXPECT_EQ(GetPlugInfo(&info), 1);
  const int32_t expected[] = {1080, 1, 13, 0, 1, 0, 0, 1, 1, 1};
  // Reading by byte offset rather than by member name pins the layout along with the values: entry
  // i sits at byte 4 * i, so the ten numbers fill bytes 0 to 39.
  for (size_t i = 0; i < 10; ++i) EXPECT_EQ(LoadI32(reinterpret_cast<uint8_t*>(&info) + 4 * i), expected[i]) << i;
  EXPECT_EQ(WideField(info.description), u"EMF WMF(*.EMF;*.WMF)");
  EXPECT_EQ(WideField(info.filter), u"*.EMF;*.WMF");
  // The description has 20 units and the filter 11, so these loops start at the terminator and
  // cover the whole remainder of each field.
  for (size_t i = 20; i < kQelMaxPath; ++i) ASSERT_EQ(info.description[i], 0) << "description unit " << i;
  for (size_t i = 11; i < kQelMaxPath; ++i) ASSERT_EQ(info.filter[i], 0) << "filter unit " << i;
}

struct CopyCase {
  const char* what;
  // Stored in the first four bytes of the buffer before the call, where GetPlugInfo reads it as
  // the room available.
  int32_t caller_size;
  // Bytes expected to change: the smaller of caller_size and 1080, or 0 when caller_size is
  // negative.
  size_t copied;
};

TEST(GetPlugInfo, CopiesTheSmallerOfBothSizesAndNothingForNegativeSizes) {
  const CopyCase cases[] = {
      {"larger buffer", 2000, 1080}, {"exact", 1080, 1080}, {"one short", 1079, 1079},
      {"numbers only", 40, 40},      {"size field only", 4, 4}, {"zero", 0, 0},
      {"negative", -1, 0},           {"most negative", INT_MIN, 0},
  };
  // The reference comes from GetPlugInfo itself, so this test proves only how much is copied; the
  // test above checks the contents.
  PlugInfo reference{};
  reference.size = sizeof(PlugInfo);
  GetPlugInfo(&reference);
  for (const CopyCase& c : cases) {
    SCOPED_TRACE(c.what);
    // At 2000 bytes the buffer is larger than the 1080-byte descriptor, so a copy that runs too
    // far lands inside it and is caught by the fill check below.
    std::vector<uint8_t> buffer(2000, 0xAA);
    StoreI32(buffer.data(), c.caller_size);
    EXPECT_EQ(GetPlugInfo(buffer.data()), 1);
    // The copy overwrites the caller's size with the descriptor's own. A caller that passed 40
    // reads back 1080, not the number of bytes it received.
    if (c.copied >= 4) {
      EXPECT_EQ(LoadI32(buffer.data()), 1080);
    }
    if (c.copied == 0) {
      EXPECT_EQ(LoadI32(buffer.data()), c.caller_size);
    }
    EXPECT_EQ(std::memcmp(buffer.data(), &reference, c.copied), 0);
    // Starts at byte 4 at the earliest, because with nothing copied bytes 0 to 3 still hold the
    // caller's size instead of 0xAA. For size 40 the check covers bytes 40 to 1999, for -1 bytes 4
    // to 1999.
    for (size_t i = std::max<size_t>(c.copied, 4); i < buffer.size(); ++i) {
      ASSERT_EQ(buffer[i], 0xAA) << "byte " << i << " is beyond the copy";
    }
  }
}

// ---- GetPlugStruct ------------------------------------------------------------------------------

TEST(GetPlugStruct, RefusesOtherKindsWithoutCallingThePlatform) {
  // 12 and 14 are the neighbours of the accepted kind 13, and 1 and -1 those of the accepted kind
  // 0; the two limits cover the ends of the range.
  for (int32_t kind : {1, -1, 12, 14, 26, INT_MIN, INT_MAX}) {
    SCOPED_TRACE(kind);
    MemoryStream stream;
    PltfmTrace trace;
    EXPECT_EQ(GetPlugStruct(stream.get(), 1, kind), nullptr);
    EXPECT_EQ(GetPlugStruct(stream.get(), 0, kind), nullptr);
    // The kind is checked before a record is allocated, so there is nothing to release on this
    // path in either mode.
    EXPECT_TRUE(trace.Stop().empty());
    EXPECT_TRUE(stream.calls().empty());
  }
}

TEST(GetPlugStruct, ModeOtherThanZeroMakesAnEmptyRecordWithoutTouchingTheStream) {
  for (int32_t kind : {0, 13}) {
    for (int32_t mode : {1, 2, -1}) {
      SCOPED_TRACE(testing::Message() << "kind " << kind << " mode " << mode);
      MemoryStream stream;
      PltfmTrace trace;
      // The closer owns the record from the start, so a failed ASSERT below still releases it. Its
      // own unlock and free run at the end of the scope, after the trace has stopped, and stay out
      // of the list.
      RecordCloser record(GetPlugStruct(stream.get(), mode, kind));
      const std::vector<QelPltfmCall> calls = trace.Stop();
      ASSERT_NE(record.get(), nullptr);
      EXPECT_TRUE(stream.calls().empty());
      // This has to be an ASSERT, since the lines after it index calls[0] and calls[2].
      ASSERT_EQ(Names(calls), (Strings{"alloc", "lock", "zero"}));
      EXPECT_EQ(calls[0].value, sizeof(PlugStruct));
      EXPECT_EQ(calls[2].value, sizeof(PlugStruct));

      // The record keeps the handle of its own block; ClosePlug later unlocks and frees the record
      // through it.
      EXPECT_EQ(record->own_handle, calls[0].handle);
      EXPECT_EQ(record->source, stream.get());
      // The size is the one member of image_info that is set in an undecoded record; the loop
      // below checks that the bytes after it are zero.
      EXPECT_EQ(record->image_info.size, 1084);
      EXPECT_EQ(record->decoded, 0u);
      EXPECT_EQ(record->pixel_handle, 0u);
      EXPECT_EQ(record->pixel_pointer, nullptr);
      EXPECT_EQ(record->mask_handle, 0u);
      EXPECT_EQ(record->mask_pointer, nullptr);
      EXPECT_EQ(record->row_cursor, 0);
      EXPECT_EQ(record->source_bit_depth, 0u);
      EXPECT_EQ(record->reserved_1204, 0u);
      const auto* info = reinterpret_cast<const uint8_t*>(&record->image_info);
      for (size_t i = 4; i < sizeof(ImageInfo); ++i) ASSERT_EQ(info[i], 0) << "ImageInfo byte " << i;
    }
  }
}

TEST(GetPlugStruct, FillsExactlyTheSixOperationSlots) {
  RecordCloser record(GetPlugStruct(nullptr, 1, 0));
  ASSERT_NE(record.get(), nullptr);
  // Viewing the record as an array of pointers tests positions that hold for either pointer width:
  // slot 16 is offset 64 with 4-byte pointers and 128 with 8-byte ones.
  const auto* slots = reinterpret_cast<void* const*>(record.get());
  std::vector<size_t> filled;
  for (size_t i = 0; i < 19; ++i) {
    if (slots[i] != nullptr) filled.push_back(i);
  }
  // Slot numbers; on a 32-bit target these are the offsets 0, 16, 20, 24, 64 and 68.
  EXPECT_EQ(filled, (std::vector<size_t>{0, 4, 5, 6, 16, 17}));
  EXPECT_EQ(record->GetImageInfo, &qel::GetImageInfo);
  EXPECT_EQ(record->GetFormatInfo, &qel::GetFormatInfo);
  EXPECT_EQ(record->GetFormatInfo2, &qel::GetFormatInfo2);
  EXPECT_EQ(record->ReadRows, &qel::ReadRows);
  EXPECT_EQ(record->ClosePlug, &qel::ClosePlug);
  EXPECT_EQ(record->UnsupportedOp, &qel::UnsupportedOp);
}

// The missing source is noticed only after the record has been allocated, locked and cleared, so
// this failure has to undo both steps, the unlock before the free.
TEST(GetPlugStruct, ModeZeroWithoutASourceReleasesTheRecordAndFails) {
  const HeapBalance before;
  PltfmTrace trace;
  EXPECT_EQ(GetPlugStruct(nullptr, 0, 0), nullptr);
  const std::vector<QelPltfmCall> calls = trace.Stop();
  EXPECT_EQ(Names(calls), (Strings{"alloc", "lock", "zero", "unlock", "free"}));
  EXPECT_HEAP_BALANCED(before);
}

TEST(GetPlugStruct, FailsCleanlyWhenItsOwnBlockCannotBeHadOrLocked) {
  {
    const HeapBalance before;
    FailCall fail(kQelHeapAlloc, 1);
    PltfmTrace trace;
    EXPECT_EQ(GetPlugStruct(nullptr, 1, 0), nullptr);
    EXPECT_EQ(Names(trace.Stop()), (Strings{"alloc"}));
    EXPECT_HEAP_BALANCED(before);
  }
  {
    const HeapBalance before;
    // Here the allocation succeeds and the lock does not, so the block must be freed without an
    // unlock: no lock is held on it.
    FailCall fail(kQelHeapLock, 1);
    PltfmTrace trace;
    EXPECT_EQ(GetPlugStruct(nullptr, 1, 0), nullptr);
    const std::vector<QelPltfmCall> calls = trace.Stop();
    ASSERT_EQ(Names(calls), (Strings{"alloc", "lock", "free"}));
    EXPECT_EQ(calls[2].handle, calls[0].handle);
    EXPECT_HEAP_BALANCED(before);
  }
}

TEST(GetPlugStruct, AFailedDecodeReleasesTheRecord) {
  const HeapBalance before;
  // 64 equal bytes hold no picture. Kind 13 with mode 0 passes the kind check, so the failure
  // comes from the decode, when the record already exists.
  MemoryStream stream(std::vector<uint8_t>(64, 0x5A));
  stream.name = u"";
  EXPECT_EQ(GetPlugStruct(stream.get(), 0, 13), nullptr);
  EXPECT_HEAP_BALANCED(before);
}

// ---- ClosePlug and UnsupportedOp ----------------------------------------------------------------

TEST(ClosePlug, ReleasesAnEmptyRecordWithExactlyItsOwnUnlockAndFree) {
  const HeapBalance before;
  PlugStruct* record = GetPlugStruct(nullptr, 1, 0);
  ASSERT_NE(record, nullptr);
  // Copied out beforehand because the record lives in the block that ClosePlug frees; reading
  // own_handle afterwards would touch released memory.
  const HeapHandle own = record->own_handle;
  PltfmTrace trace;
  EXPECT_EQ(record->ClosePlug(record), 1) << "the result of the last free";
  const std::vector<QelPltfmCall> calls = trace.Stop();
  ASSERT_EQ(Names(calls), (Strings{"unlock", "free"}));
  EXPECT_EQ(calls[0].handle, own);
  EXPECT_EQ(calls[0].value, 0u);
  EXPECT_EQ(calls[1].handle, own);
  EXPECT_HEAP_BALANCED(before);
}

TEST(ClosePlug, ReleasesPixelsThenMaskThenTheRecordOfADecodedImage) {
  const HeapBalance before;
  PlugStruct* record = DecodeFile(LeftHalfEmf(), ".emf");
  ASSERT_NE(record, nullptr);
  // Without a mask ClosePlug would have only two blocks to release, and the six calls expected
  // below would not occur.
  ASSERT_NE(record->mask_handle, 0u) << "the drawing should leave part of the canvas uncovered";
  const HeapHandle pixel = record->pixel_handle;
  const HeapHandle mask = record->mask_handle;
  const HeapHandle own = record->own_handle;
  PltfmTrace trace;
  EXPECT_EQ(record->ClosePlug(record), 1);
  const std::vector<QelPltfmCall> calls = trace.Stop();
  ASSERT_EQ(Names(calls), (Strings{"unlock", "free", "unlock", "free", "unlock", "free"}));
  // Each handle appears twice, once for its unlock and once for its free. The record's own block
  // comes last because the other two handles are stored in it.
  const HeapHandle order[] = {pixel, pixel, mask, mask, own, own};
  for (size_t i = 0; i < 6; ++i) {
    EXPECT_EQ(calls[i].handle, order[i]) << Describe(calls[i]);
    EXPECT_EQ(calls[i].result, 1u) << Describe(calls[i]);
    if (calls[i].function == kQelHeapUnlock) {
      EXPECT_EQ(calls[i].value, 0u);
    }
  }
  EXPECT_HEAP_BALANCED(before);
}

TEST(ClosePlug, ReleasesAHandMadeRecordsBlocksWhateverItHolds) {
  for (bool with_mask : {false, true}) {
    SCOPED_TRACE(with_mask ? "with mask" : "without mask");
    // The balance is taken anew in each round, and the inner braces end the record's life before
    // the comparison. At 5 by 3 the pixel block takes 40 + 16 * 3 + 10 = 98 bytes and the mask
    // block 40 + 8 * 3 + 10 = 74.
    const HeapBalance before;
    { HandMadeRecord record(5, 3, with_mask); }
    EXPECT_HEAP_BALANCED(before);
  }
}

TEST(UnsupportedOp, AnswersMinusSixtyOnEmptyAndDecodedRecords) {
  RecordCloser empty(GetPlugStruct(nullptr, 1, 0));
  ASSERT_NE(empty.get(), nullptr);
  // The trace covers the call on the empty record only. It is stopped before the decode below,
  // which makes platform calls of its own.
  PltfmTrace trace;
  EXPECT_EQ(empty->UnsupportedOp(empty.get()), -60);
  EXPECT_TRUE(trace.Stop().empty());
  RecordCloser decoded(DecodeFile(CoveringEmf({0, 0, 2000, 1000}), ".emf"));
  ASSERT_NE(decoded.get(), nullptr);
  EXPECT_EQ(decoded->UnsupportedOp(decoded.get()), -60);
}

}  // namespace
}  // namespace qel::test
