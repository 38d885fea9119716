// ReadWindowsMetafile and SizeFromPlaceableHeader: what the reader asks of the stream, what it
// allocates, what it refuses, and the doubly truncated size of a placeable header.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "common/bytes.h"
#include "metafile/metafile.h"
#include "tests/unit/metafile/memory_stream.h"
#include "tests/unit/metafile/test_pictures.h"
#include "tests/unit/platform/pltfm_hooks.h"

namespace qel::test {
namespace {

using Strings = std::vector<std::string>;

// ---- SizeFromPlaceableHeader --------------------------------------------------------------------

std::array<uint8_t, kPlaceableBytes> PlaceableBytes(const WmfWriter::Placeable& p) {
  // Takes the header from the front of a complete file, so the tests use the writer's own layout
  // and checksum and not a second, handmade one.
  const std::vector<uint8_t> file = RedWmf(p);
  std::array<uint8_t, kPlaceableBytes> bytes{};
  std::copy(file.begin(), file.begin() + kPlaceableBytes, bytes.begin());
  return bytes;
}

// A box, its units per inch and the pixels expected for it; width and height may be negative, as
// the box is not put in order first.
struct PlaceableCase {
  const char* what;
  int16_t left, top, right, bottom;
  uint16_t units_per_inch;
  int32_t width, height;
};

// Each extent is first cut to whole tenths of a millimetre, then to whole pixels: 10 units at 96
// per inch are 26.46 tenths, cut to 26, which is a little under 10 pixels and becomes 9. The rows
// do not follow from extent * 96 / units, which would give 10 here and 6291360 for the widest box,
// so the two steps cannot be merged into one.
const PlaceableCase kPlaceableCases[] = {
    {"576 x 288 at 576 per inch", 0, 0, 576, 288, 576, 96, 48},
    {"both truncations: 10 units at 96 give 9, not 10", 0, 0, 10, 10, 96, 9, 9},
    {"one unit at 96 rounds to nothing", 0, 0, 1, 1, 96, 0, 0},
    {"right left of left gives a negative width", 576, 288, 0, 0, 576, -96, -48},
    {"extent, not position, counts", 100, 50, 676, 338, 576, 96, 48},
    {"the widest box stays within 32 bits", -32768, -32768, 32767, 32767, 1, 6300488, 6300488},
    {"units per inch are unsigned", 0, 0, 32767, 32767, 65535, 47, 47},
    {"1440 twips per inch", 0, 0, 1440, 720, 1440, 96, 48},
};

TEST(SizeFromPlaceableHeader, TruncatesTheTenthsAndThenThePixels) {
  for (const PlaceableCase& c : kPlaceableCases) {
    SCOPED_TRACE(c.what);
    const auto bytes = PlaceableBytes(PlaceableBox(c.left, c.top, c.right, c.bottom, c.units_per_inch));
    // Sevens show that all four fields are written: the origin must become 0 even for a box that
    // starts at 100, 50.
    RECT rect{7, 7, 7, 7};
    EXPECT_EQ(SizeFromPlaceableHeader(&rect, bytes.data()), 1);
    EXPECT_EQ(rect.left, 0);
    EXPECT_EQ(rect.top, 0);
    EXPECT_EQ(rect.right, c.width);
    EXPECT_EQ(rect.bottom, c.height);
  }
}

// The return value is the only sign that there is no size: right and bottom keep what the caller
// had in them, so a caller must not use them after a 0.
TEST(SizeFromPlaceableHeader, ZeroUnitsPerInchGiveNoSizeAndTouchOnlyTheOrigin) {
  const auto bytes = PlaceableBytes(PlaceableBox(0, 0, 576, 288, 0));
  RECT rect{7, 7, 7, 7};
  EXPECT_EQ(SizeFromPlaceableHeader(&rect, bytes.data()), 0);
  EXPECT_EQ(rect.left, 0);
  EXPECT_EQ(rect.top, 0);
  EXPECT_EQ(rect.right, 7);
  EXPECT_EQ(rect.bottom, 7);
}

// ReadWindowsMetafile clears the placeable buffer for a file without that header, so this is the
// input the sizing gets for a plain WMF. Zeros mean 0 units per inch, and the answer must be no
// size, not a division by zero.
TEST(SizeFromPlaceableHeader, AllZeroBufferOfAFileWithoutHeaderGivesNoSize) {
  const std::array<uint8_t, kPlaceableBytes> zeros{};
  RECT rect{7, 7, 7, 7};
  EXPECT_EQ(SizeFromPlaceableHeader(&rect, zeros.data()), 0);
  EXPECT_EQ(rect.right, 7);
}

// ---- ReadWindowsMetafile ------------------------------------------------------------------------

struct ReadResult {
  // Owned by the test, with no destructor to free it: a test that may get a metafile calls
  // Release, and does so before it compares the heap.
  HENHMETAFILE metafile = nullptr;
  std::array<uint8_t, kPlaceableBytes> placeable{};
  std::vector<QelPltfmCall> heap_calls;
};

// Runs the reader once and records the heap calls made meanwhile. The trace stops before the
// result is returned, so deleting the metafile later never appears in heap_calls.
ReadResult Read(MemoryStream& stream) {
  ReadResult result;
  // Filled with a value other than 0, so that a buffer the reader should have cleared, but did
  // not, is noticed.
  result.placeable.fill(0xCC);
  PltfmTrace trace;
  result.metafile = ReadWindowsMetafile(stream.get(), result.placeable.data());
  result.heap_calls = trace.Stop();
  return result;
}

// Resets the handle, so a second call does nothing. Tests that still need to know whether a
// conversion happened must note it beforehand.
void Release(ReadResult& result) {
  if (result.metafile != nullptr) DeleteEnhMetaFile(result.metafile);
  result.metafile = nullptr;
}

// The mtSize field, at byte 6 of the METAHEADER: the length of the metafile in 16-bit words. Start
// is 0 for a plain file and 22 behind a placeable header.
uint32_t SizeWords(const std::vector<uint8_t>& file, uint32_t start) { return LoadU32(file.data() + start + 6); }

// The log fixes the whole conversation: look at the 4-byte key, go back, read the 18-byte
// METAHEADER, go back, read everything in one piece, rewind. An entry without "=n" also says that
// the read was delivered in full.
TEST(ReadWindowsMetafile, ReadsAPlainWmfFromByteZeroAndPutsTheStreamBackAtItsStart) {
  const HeapBalance before;
  const std::vector<uint8_t> file = RedWmf();
  MemoryStream stream(file);
  ReadResult result = Read(stream);
  const std::string whole = "read(" + std::to_string(SizeWords(file, 0) * 2) + ")";
  EXPECT_EQ(stream.calls(),
            (Strings{"seek(0,0)", "read(4)", "seek(0,0)", "read(18)", "seek(0,0)", whole, "seek(0,0)"}));
  EXPECT_EQ(stream.position, 0u);
  for (uint8_t b : result.placeable) ASSERT_EQ(b, 0) << "the placeable buffer must be cleared";
  // Noted now because Release clears the handle.
  const bool converted = result.metafile != nullptr;
  Release(result);
  EXPECT_HEAP_BALANCED(before);
  // The skip comes last, so the stream and heap checks above count even where the platform
  // converts nothing.
  if (!converted && !PlatformConvertsWmf()) GTEST_SKIP() << kNoWmfConversion;
  EXPECT_TRUE(converted);
}

// Compared with the plain file, there is one more read for the 22-byte header, and both later
// seeks go to 22 and not to 0. Only the final rewind returns to the very start of the stream.
TEST(ReadWindowsMetafile, SkipsThePlaceableHeaderAndHandsItBack) {
  const HeapBalance before;
  const std::vector<uint8_t> file = RedWmf(PlaceableBox(0, 0, 576, 288, 576));
  MemoryStream stream(file);
  ReadResult result = Read(stream);
  const std::string whole = "read(" + std::to_string(SizeWords(file, kPlaceableBytes) * 2) + ")";
  EXPECT_EQ(stream.calls(), (Strings{"seek(0,0)", "read(4)", "seek(0,0)", "read(22)", "seek(22,0)", "read(18)",
                                     "seek(22,0)", whole, "seek(0,0)"}));
  EXPECT_EQ(stream.position, 0u);
  EXPECT_TRUE(std::equal(result.placeable.begin(), result.placeable.end(), file.begin()));
  const bool converted = result.metafile != nullptr;
  Release(result);
  EXPECT_HEAP_BALANCED(before);
  if (!converted && !PlatformConvertsWmf()) GTEST_SKIP() << kNoWmfConversion;
  EXPECT_TRUE(converted) << "the bytes converted must start at the METAHEADER";
}

// A placeable file is used so that the block's size shows whether the 22 header bytes were wrongly
// counted in.
TEST(ReadWindowsMetafile, HoldsExactlyTheWholeMetafileInOneBlockAndReleasesIt) {
  const std::vector<uint8_t> file = RedWmf(PlaceableBox(0, 0, 576, 288, 576));
  const uint32_t bytes = SizeWords(file, kPlaceableBytes) * 2;
  MemoryStream stream(file);
  ReadResult result = Read(stream);
  Release(result);
  ASSERT_EQ(Names(result.heap_calls), (Strings{"alloc", "lock", "unlock", "free"}));
  const auto allocs = Only(result.heap_calls, kQelHeapAlloc);
  ASSERT_EQ(allocs.size(), 1u);
  EXPECT_EQ(allocs[0].value, bytes) << "mtSize words, twice as many bytes, without the placeable header";
  const auto unlocks = Only(result.heap_calls, kQelHeapUnlock);
  const auto frees = Only(result.heap_calls, kQelHeapFree);
  ASSERT_EQ(unlocks.size(), 1u);
  ASSERT_EQ(frees.size(), 1u);
  // The order of names alone would not prove it: the handles show that the block unlocked and
  // freed is the one that was allocated.
  EXPECT_EQ(unlocks[0].handle, allocs[0].handle);
  EXPECT_EQ(unlocks[0].value, 0u);
  EXPECT_EQ(frees[0].handle, allocs[0].handle);
}

// Whether the platform converts a disk metafile is its own business (Wine's SetWinMetaFileBits
// refuses type 2); the reader's part is to hand it over like a memory metafile.
TEST(ReadWindowsMetafile, HandsADiskMetafileToTheConversionLikeAMemoryOne) {
  // No check on the resulting handle here; the allocation and the single full read show that type
  // 2 got past the type check and was loaded.
  const HeapBalance before;
  const std::vector<uint8_t> file = RedWmf(std::nullopt, 2);
  MemoryStream stream(file);
  ReadResult result = Read(stream);
  const auto allocs = Only(result.heap_calls, kQelHeapAlloc);
  ASSERT_EQ(allocs.size(), 1u);
  EXPECT_EQ(allocs[0].value, SizeWords(file, 0) * 2);
  EXPECT_EQ(stream.CountOf("read(" + std::to_string(SizeWords(file, 0) * 2) + ")"), 1u);
  EXPECT_EQ(stream.position, 0u);
  Release(result);
  EXPECT_HEAP_BALANCED(before);
}

TEST(ReadWindowsMetafile, UsesAPlaceableHeaderWhateverItsChecksum) {
  WmfWriter::Placeable placeable = PlaceableBox(0, 0, 576, 288, 576);
  placeable.checksum_override = 0x1234;
  const std::vector<uint8_t> file = RedWmf(placeable);
  MemoryStream stream(file);
  ReadResult result = Read(stream);
  // The checksum is the last word of the 22 bytes, at offset 20. It must come back as written,
  // neither corrected nor a reason for refusal.
  EXPECT_EQ(LoadU16(result.placeable.data() + 20), 0x1234);
  // Once before the METAHEADER and once before the whole metafile; a header that was ignored would
  // give seeks to 0 instead.
  EXPECT_EQ(stream.CountOf("seek(22,0)"), 2u);
  const bool converted = result.metafile != nullptr;
  Release(result);
  if (!converted && !PlatformConvertsWmf()) GTEST_SKIP() << kNoWmfConversion;
  EXPECT_TRUE(converted);
}

struct TypeCase {
  const char* what;
  bool placeable;
  uint16_t type;
};

// Types 1 and 2 are the accepted ones, so the cases sit on both sides of them and at the top of
// the 16-bit range. One lies behind a placeable header, where the type is found 22 bytes later.
TEST(ReadWindowsMetafile, RefusesAnyOtherTypeBeforeAllocating) {
  const TypeCase cases[] = {
      {"type 0", false, 0}, {"type 3", false, 3}, {"type 0xFFFF", false, 0xFFFF}, {"type 3 behind a header", true, 3}};
  for (const TypeCase& c : cases) {
    SCOPED_TRACE(c.what);
    const HeapBalance before;
    const std::vector<uint8_t> file =
        c.placeable ? RedWmf(PlaceableBox(0, 0, 10, 10, 96), c.type) : RedWmf(std::nullopt, c.type);
    MemoryStream stream(file);
    ReadResult result = Read(stream);
    EXPECT_EQ(result.metafile, nullptr);
    EXPECT_TRUE(Only(result.heap_calls, kQelHeapAlloc).empty());
    // Unlike a read that got as far as the block, this refusal does not rewind: the position is 18
    // for a plain file and 22 + 18 = 40 behind a placeable header.
    EXPECT_EQ(stream.position, (c.placeable ? kPlaceableBytes : 0u) + kMetaHeaderBytes)
        << "the stream stays behind the header it read";
    Release(result);
    EXPECT_HEAP_BALANCED(before);
  }
}

TEST(ReadWindowsMetafile, RefusesNonMetafileBytes) {
  const HeapBalance before;
  std::vector<uint8_t> text(64);
  // The text has 23 characters, so the remainder never picks the terminating zero. Its first word
  // is the letters "No", which is neither type 1 nor type 2.
  for (size_t i = 0; i < text.size(); ++i) text[i] = static_cast<uint8_t>("Not a metafile at all. "[i % 23]);
  MemoryStream stream(text);
  ReadResult result = Read(stream);
  EXPECT_EQ(result.metafile, nullptr);
  EXPECT_TRUE(Only(result.heap_calls, kQelHeapAlloc).empty());
  EXPECT_HEAP_BALANCED(before);
}

// Doubled in 32 bits, the three counts become 0, 2 and 0xFFFFFFFE, so a test of the byte count
// alone could take the second one for a tiny file. The word count has to be refused before it is
// doubled.
TEST(ReadWindowsMetafile, RefusesAWordCountWhoseByteCountWraps) {
  for (uint32_t words : {0x80000000u, 0x80000001u, 0xFFFFFFFFu}) {
    SCOPED_TRACE(words);
    const HeapBalance before;
    std::vector<uint8_t> file = RedWmf();
    StoreU32(file.data() + 6, words);
    MemoryStream stream(file);
    ReadResult result = Read(stream);
    EXPECT_EQ(result.metafile, nullptr);
    EXPECT_TRUE(Only(result.heap_calls, kQelHeapAlloc).empty())
        << "a wrapped size would allocate a block smaller than the read";
    Release(result);
    EXPECT_HEAP_BALANCED(before);
  }
}

// Asks twice: with no buffer the call returns the size needed, and the second call fills a buffer
// of that size.
std::vector<uint8_t> EnhancedBits(HENHMETAFILE metafile) {
  std::vector<uint8_t> bits(GetEnhMetaFileBits(metafile, 0, nullptr));
  GetEnhMetaFileBits(metafile, static_cast<UINT>(bits.size()), bits.data());
  return bits;
}

// Five records behind the header: window, brush and its selection, and two rectangles of 7 words.
std::vector<uint8_t> TwoRectangleWmf() {
  // Written without a placeable header, so offsets into the file count from the METAHEADER. The
  // brush is the first object created and therefore has index 0.
  WmfWriter wmf;
  wmf.SetWindowExt(100, 50);
  wmf.CreateBrushIndirect(static_cast<uint16_t>(kBsSolid), kRed, 0).SelectObject(0);
  wmf.Rectangle(0, 0, 40, 30).Rectangle(50, 10, 90, 40);
  return wmf.Finish();
}

// The same WMF as the platform converts it when handed exactly `bytes` of it with mtSize saying so.
std::vector<uint8_t> ConvertedPrefix(const std::vector<uint8_t>& file, size_t bytes) {
  // The length must be even and end on a record boundary, since mtSize is set to half of it. An
  // empty result means that the platform refused the prefix, and it cannot equal the bits of a
  // real metafile.
  std::vector<uint8_t> prefix(file.begin(), file.begin() + static_cast<ptrdiff_t>(bytes));
  StoreU32(prefix.data() + 6, static_cast<uint32_t>(bytes / 2));
  HENHMETAFILE metafile = SetWinMetaFileBits(static_cast<UINT>(prefix.size()), prefix.data(), nullptr, nullptr);
  if (metafile == nullptr) return {};
  std::vector<uint8_t> bits = EnhancedBits(metafile);
  DeleteEnhMetaFile(metafile);
  return bits;
}

// Writers that count the placeable header in mtSize, or lose the tail of a file, leave a word count
// beyond the stream. The block still has mtSize's size and is filled by one read, but only the whole
// records that arrived are converted, under a word count that agrees with them: the result is the
// conversion of exactly those records (on platforms whose conversion keeps the WMF in a comment, byte
// for byte, its header included).
TEST(ReadWindowsMetafile, ConvertsTheWholeRecordsOfAFileShorterThanItsWordCount) {
  const std::vector<uint8_t> file = TwoRectangleWmf();
  // Counted from the end: the EOF record is 3 words or 6 bytes, and the rectangle before it is 7
  // words or 14 bytes.
  const size_t eof = file.size() - 6, second = eof - 14;
  struct Case {
    const char* what;
    size_t delivered;     // bytes of the metafile the stream holds
    uint32_t extra_words; // what mtSize claims beyond the whole file
    size_t converted;     // bytes of it the conversion must see
    bool placeable;
  } cases[] = {
      {"all there, mtSize counts the placeable header", file.size(), 11, file.size(), true},
      {"all there, mtSize far too large", file.size(), 100000, file.size(), false},
      {"cut inside the second rectangle", second + 9, 0, second, false},
      {"cut inside the second rectangle, odd length", second + 7, 0, second, true},
      {"cut between records, no EOF", eof, 0, eof, false},
      {"cut inside the EOF record", eof + 4, 0, eof, false},
  };
  if (!PlatformConvertsWmf()) GTEST_SKIP() << kNoWmfConversion;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<uint8_t> metafile(file.begin(), file.begin() + static_cast<ptrdiff_t>(c.delivered));
    // Taken from the complete file, so a cut metafile still claims its full length.
    const uint32_t words = SizeWords(file, 0) + c.extra_words;
    StoreU32(metafile.data() + 6, words);
    std::vector<uint8_t> bytes;
    if (c.placeable) bytes = RedWmf(PlaceableBox(0, 0, 100, 50, 96));
    // Keeps only the 22 header bytes of that other WMF; the metafile under test is appended in
    // place of its body. For a plain case the vector is empty and stays so.
    bytes.resize(c.placeable ? kPlaceableBytes : 0);
    bytes.insert(bytes.end(), metafile.begin(), metafile.end());
    const HeapBalance before;
    MemoryStream stream(bytes);
    ReadResult result = Read(stream);
    // The "=n" part is there in every case, because each one delivers less than mtSize claims.
    const std::string whole = "read(" + std::to_string(words * 2) + ")=" + std::to_string(c.delivered);
    EXPECT_EQ(stream.CountOf(whole), 1u) << "one read of mtSize's bytes, as for any file";
    EXPECT_EQ(stream.position, 0u);
    const auto allocs = Only(result.heap_calls, kQelHeapAlloc);
    ASSERT_EQ(allocs.size(), 1u);
    // The block follows the claim and not the delivery: the shortage is only known once the read
    // has returned.
    EXPECT_EQ(allocs[0].value, words * 2);
    ASSERT_NE(result.metafile, nullptr);
    EXPECT_EQ(EnhancedBits(result.metafile), ConvertedPrefix(file, c.converted));
    Release(result);
    EXPECT_HEAP_BALANCED(before);
  }
}

// The header and part of the first record (SetWindowExt, 10 bytes): nothing of the picture arrived.
TEST(ReadWindowsMetafile, FailsAShortFileWithoutOneWholeRecord) {
  const std::vector<uint8_t> file = TwoRectangleWmf();
  // 18 bytes are the METAHEADER alone; 22, 23 and 27 add 4, 5 and 9 bytes of the 10-byte first
  // record, the last being one byte short of it.
  for (size_t delivered : {size_t{18}, size_t{22}, size_t{23}, size_t{27}}) {
    SCOPED_TRACE(delivered);
    const HeapBalance before;
    MemoryStream stream(std::vector<uint8_t>(file.begin(), file.begin() + static_cast<ptrdiff_t>(delivered)));
    ReadResult result = Read(stream);
    EXPECT_EQ(result.metafile, nullptr);
    EXPECT_EQ(stream.position, 0u);
    // By then the block exists, so this failure has to free it, unlike the refusals that come
    // before the allocation.
    EXPECT_EQ(Only(result.heap_calls, kQelHeapFree).size(), 1u);
    Release(result);
    EXPECT_HEAP_BALANCED(before);
  }
}

TEST(ReadWindowsMetafile, RefusesAWordCountBeyondTheLargestMetafileBeforeAllocating) {
  // The first value is the smallest count above the limit. The second doubles to 0xFFFFFFFE
  // without wrapping, so it is the limit and not the wrap check that must refuse it.
  for (uint32_t words : {kMaxWmfBytes / 2 + 1, 0x7FFFFFFFu}) {
    SCOPED_TRACE(words);
    const HeapBalance before;
    std::vector<uint8_t> file = RedWmf();
    StoreU32(file.data() + 6, words);
    MemoryStream stream(file);
    ReadResult result = Read(stream);
    EXPECT_EQ(result.metafile, nullptr);
    EXPECT_TRUE(Only(result.heap_calls, kQelHeapAlloc).empty());
    Release(result);
    EXPECT_HEAP_BALANCED(before);
  }
}

// The file is complete, but this host hands out at most 22 bytes per read: enough for the key, the
// placeable header and the METAHEADER, never for the whole metafile.
TEST(ReadWindowsMetafile, FailsAShortReadInsteadOfConvertingUndeliveredBytes) {
  // In both cases the last read brings the 18-byte METAHEADER and 4 more bytes. The shortest WMF
  // record has 6, so not one whole record arrived and nothing may be converted.
  for (bool placeable : {false, true}) {
    SCOPED_TRACE(placeable ? "behind a placeable header" : "plain");
    const HeapBalance before;
    MemoryStream stream(placeable ? RedWmf(PlaceableBox(0, 0, 576, 288, 576)) : RedWmf());
    stream.max_read = kPlaceableBytes;
    ReadResult result = Read(stream);
    EXPECT_EQ(result.metafile, nullptr);
    EXPECT_EQ(stream.position, 0u);
    Release(result);
    EXPECT_HEAP_BALANCED(before);
  }
}

TEST(ReadWindowsMetafile, FailsStreamsTooShortForTheKeyOrTheHeader) {
  const std::vector<uint8_t> file = RedWmf(PlaceableBox(0, 0, 576, 288, 576));
  // Each length stops at another step: 0 and 3 inside the key, 4 and 21 inside the placeable
  // header, 22 just before the METAHEADER and 39 one byte short of its end.
  for (size_t length : {0u, 3u, 4u, 21u, 22u, 39u}) {
    SCOPED_TRACE(length);
    const HeapBalance before;
    MemoryStream stream(std::vector<uint8_t>(file.begin(), file.begin() + static_cast<ptrdiff_t>(length)));
    ReadResult result = Read(stream);
    EXPECT_EQ(result.metafile, nullptr);
    EXPECT_TRUE(Only(result.heap_calls, kQelHeapAlloc).empty());
    EXPECT_HEAP_BALANCED(before);
  }
}

TEST(ReadWindowsMetafile, FailsCleanlyWhenTheBlockCannotBeAllocated) {
  const HeapBalance before;
  MemoryStream stream(RedWmf());
  // Must exist before Read runs, as it makes the first allocation from here on fail.
  FailCall fail(kQelHeapAlloc, 1);
  ReadResult result = Read(stream);
  EXPECT_EQ(result.metafile, nullptr);
  EXPECT_EQ(Names(result.heap_calls), (Strings{"zero", "alloc"}));
  // The two are the key and the METAHEADER; the third read, for the whole metafile, needs the
  // block.
  EXPECT_EQ(stream.CountOf("read("), 2u) << "nothing is read for a block that does not exist";
  EXPECT_HEAP_BALANCED(before);
}

// The block exists but was never locked, so it must be freed without an unlock, and nothing may be
// read into it.
TEST(ReadWindowsMetafile, FreesTheBlockWhoseLockFailed) {
  const HeapBalance before;
  MemoryStream stream(RedWmf());
  FailCall fail(kQelHeapLock, 1);
  ReadResult result = Read(stream);
  EXPECT_EQ(result.metafile, nullptr);
  EXPECT_EQ(Names(result.heap_calls), (Strings{"zero", "alloc", "lock", "free"}));
  const auto frees = Only(result.heap_calls, kQelHeapFree);
  ASSERT_EQ(frees.size(), 1u);
  // Freeing must use the handle from the allocation, as the failed lock gave no pointer to go by.
  EXPECT_EQ(frees[0].handle, Only(result.heap_calls, kQelHeapAlloc)[0].handle);
  EXPECT_HEAP_BALANCED(before);
}

}  // namespace
}  // namespace qel::test
