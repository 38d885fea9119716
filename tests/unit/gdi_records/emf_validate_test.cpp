// Which byte strings become EMF handles, and what the handle then reports, as the platform decides.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>

#include "emf_file.h"
#include "qel_gdi_api.h"
#include "tests/support/emf_writer.h"

namespace {

using qel::gdi::EmfFail;
using qel::gdi::EmfFile;
using qel::test::Bytes;
using qel::test::EmfWriter;

// Header, brush, select, pen, rectangle, brush, select, rectangle, EOF: 9 records.
Bytes BaseFile(EmfWriter::HeaderSize header = EmfWriter::HeaderSize::k108) {
  // With the 108-byte header the file is 260 bytes: 108 + 24 + 12 + 12 + 24 + 24 + 12 + 24 + 20.
  // The table's record and byte counts, and the offsets Apply() patches, rest on this layout, so a
  // changed record here means changing them too.
  EmfWriter w(RECTL{0, 0, 1000, 1000}, RECTL{0, 0, 9, 9});
  w.SetHeaderSize(header);
  w.CreateBrush(1, BS_SOLID, RGB(255, 0, 0), 0).Select(1).SelectStock(NULL_PEN).Rectangle(0, 0, 11, 11);
  w.CreateBrush(2, BS_SOLID, RGB(0, 0, 255), 0).Select(2).Rectangle(0, 0, 6, 6);
  return w.Finish();
}

// Writes in host byte order, which matches the format on a little-endian machine. If the field
// reaches past the end, the vector grows with zeros first.
void Put32(Bytes& b, size_t offset, uint32_t v) {
  if (b.size() < offset + 4) b.resize(offset + 4);
  std::memcpy(&b[offset], &v, 4);
}
// Unlike Put32() it does not check the length: offset + 4 must lie within the vector.
uint32_t Get32(const Bytes& b, size_t offset) {
  uint32_t v = 0;
  std::memcpy(&v, &b[offset], 4);
  return v;
}

// Byte offsets of ENHMETAHEADER fields. nHandles is only 16 bits wide, so it is patched byte by
// byte; a 32-bit write would also hit the reserved field after it.
constexpr size_t kNBytes = 48, kNRecords = 52, kNHandles = 56, kNSize = 4;
// Where the first CREATEBRUSH record starts, its type here and its size 4 bytes on. It holds for
// the 108-byte header only, which is what Apply() builds with.
constexpr size_t kFirstRecord = 108;  // of BaseFile()

// Each value names one kind of damage to BaseFile(). A new one needs a branch in Apply() and a row
// in kCases to be tested.
enum class Mutation {
  kNone, kBadSignature, kTruncate80, kTruncate107, kTruncate108, kNotHeaderType, kHeaderSize84,
  kHeaderSize110, kHeaderSizeHuge, kNBytesPlus4, kNBytesHuge, kNBytesMinus4, kNBytes0, kTrailing16,
  kRecordsMinus1, kRecordsPlus1, kRecords0, kHandles0, kHandles1, kHandlesMax, kRecordSize0,
  kRecordSize4, kRecordSize18, kRecordPastEnd, kNoEof, kNoEofNBytesStale, kEofMidChain,
  kDescriptionOutside, kPixelFormatOutside, kUnknownType,
};

Bytes Apply(Mutation m) {
  Bytes b = BaseFile();
  // Taken before any change, so the branches below work from the true length of 260.
  const uint32_t n = Get32(b, kNBytes);
  switch (m) {
    case Mutation::kNone: break;
    case Mutation::kBadSignature: b[40] = 'X'; break;
    case Mutation::kTruncate80: b.resize(80); break;
    // nBytes is lowered along with the data, so the file agrees with itself and only the
    // incomplete header can cause the refusal.
    case Mutation::kTruncate107: b.resize(107); Put32(b, kNBytes, 107); break;
    // The header is complete here, but nBytes still says 260 for 108 bytes of data.
    case Mutation::kTruncate108: b.resize(108); break;
    case Mutation::kNotHeaderType: Put32(b, 0, 2); break;
    // The next record would start at 84, still inside the header, so header fields get read as a
    // record and the chain keeps only the header.
    case Mutation::kHeaderSize84: Put32(b, kNSize, 84); break;
    // The walk resumes 2 bytes into the brush record. The size it reads at 114 joins the high half
    // of the real size, 0, with the low half of the object index, 1, giving 0x10000 or 65536, far
    // past 260.
    case Mutation::kHeaderSize110: Put32(b, kNSize, 110); break;
    case Mutation::kHeaderSizeHuge: Put32(b, kNSize, 200000); break;
    case Mutation::kNBytesPlus4: Put32(b, kNBytes, n + 4); break;
    case Mutation::kNBytesHuge: Put32(b, kNBytes, 0xFFFFFFF0u); break;
    // The EOF record runs from 240 to 260, so an nBytes of 256 cuts it and eight records remain.
    case Mutation::kNBytesMinus4: Put32(b, kNBytes, n - 4); break;
    case Mutation::kNBytes0: Put32(b, kNBytes, 0); break;
    // nBytes stays at 260 while the data grows to 276, so the extra bytes are outside what the
    // header declares.
    case Mutation::kTrailing16: b.insert(b.end(), 16, 0xAB); break;
    // The chain really holds 9 records. This value and the next miss that by one on either side,
    // and the walk's own count is what the table expects.
    case Mutation::kRecordsMinus1: Put32(b, kNRecords, 8); break;
    case Mutation::kRecordsPlus1: Put32(b, kNRecords, 10); break;
    case Mutation::kRecords0: Put32(b, kNRecords, 0); break;
    case Mutation::kHandles0: b[kNHandles] = 0; b[kNHandles + 1] = 0; break;
    case Mutation::kHandles1: b[kNHandles] = 1; b[kNHandles + 1] = 0; break;
    case Mutation::kHandlesMax: b[kNHandles] = 0xFF; b[kNHandles + 1] = 0xFF; break;
    // A walk that steps by the record size would stand still on 0.
    case Mutation::kRecordSize0: Put32(b, kFirstRecord + 4, 0); break;
    // Four bytes is less than the type and size fields that begin every record.
    case Mutation::kRecordSize4: Put32(b, kFirstRecord + 4, 4); break;
    // The next step lands at 126, off the 4-byte grid. There the size field at 130 picks up the
    // SELECTOBJECT type, 37, in its upper half: 0x250000, far past the end. So the header and the
    // brush count, and the chain is cut at two.
    case Mutation::kRecordSize18: Put32(b, kFirstRecord + 4, 18); break;
    case Mutation::kRecordPastEnd: Put32(b, kFirstRecord + 4, 100000); break;
    // The EOF record is the last 20 bytes. nBytes follows the cut, so the chain ends cleanly at
    // 240 with only the EOF missing.
    case Mutation::kNoEof: b.resize(b.size() - 20); Put32(b, kNBytes, n - 20); break;
    // Here nBytes keeps saying 260 for 240 bytes, which turns the same cut into a refusal.
    case Mutation::kNoEofNBytesStale: b.resize(b.size() - 20); break;
    // Only the type changes. The record keeps its 24 bytes, so the walk can go on past it to the
    // real end, and all 9 records count.
    case Mutation::kEofMidChain: Put32(b, kFirstRecord, EMR_EOF); break;
    // A description of 4 characters at offset 2000 of a 260-byte file. It is noted as an anomaly,
    // yet the handle is still given out.
    case Mutation::kDescriptionOutside: Put32(b, 60, 4); Put32(b, 64, 2000); break;
    case Mutation::kPixelFormatOutside: Put32(b, 88, 40); Put32(b, 92, 5000); break;
    // An unknown type with a valid size can be stepped over like any other record.
    case Mutation::kUnknownType: Put32(b, kFirstRecord, 500); break;
  }
  return b;
}

// One expected outcome per mutation. When fail is not kNone the test stops after the failure
// checks, so the remaining columns of such rows are not read.
struct ValidationCase {
  const char* name;
  Mutation mutation;
  EmfFail fail;               // kNone: a handle comes back
  uint32_t records;           // records the chain keeps (header included)
  uint32_t bits;              // GetEnhMetaFileBits(h, 0, NULL)
  // Compared as a mask: the listed bits must be present, and further bits do not fail the row.
  uint32_t anomalies;         // bits that must be set
};

using namespace qel::gdi;
// Every row was measured under Wine with the same bytes (SetEnhMetaFileBits and GetEnhMetaFileA agree).
const ValidationCase kCases[] = {
    {"well formed", Mutation::kNone, EmfFail::kNone, 9, 260, 0},
    {"bad signature", Mutation::kBadSignature, EmfFail::kBadSignature, 0, 0, 0},
    {"80 bytes", Mutation::kTruncate80, EmfFail::kTruncated, 0, 0, 0},
    {"107 bytes, consistent nBytes", Mutation::kTruncate107, EmfFail::kTruncated, 0, 0, 0},
    {"108 bytes, nBytes beyond", Mutation::kTruncate108, EmfFail::kTruncated, 0, 0, 0},
    {"first record not a header", Mutation::kNotHeaderType, EmfFail::kBadHeader, 0, 0, 0},
    // The platform hands out a handle and then spins walking it; here the walk stops inside.
    {"nSize 84", Mutation::kHeaderSize84, EmfFail::kNone, 1, 260, kAnomalyChainCut},
    {"nSize 110: chain misaligned after header", Mutation::kHeaderSize110, EmfFail::kNone, 1, 260,
     kAnomalyChainCut},
    {"nSize beyond nBytes", Mutation::kHeaderSizeHuge, EmfFail::kNone, 0, 260,
     kAnomalyHeaderOverruns | kAnomalyChainCut},
    {"nBytes past the end", Mutation::kNBytesPlus4, EmfFail::kTruncated, 0, 0, 0},
    {"nBytes huge", Mutation::kNBytesHuge, EmfFail::kTruncated, 0, 0, 0},
    {"nBytes cuts the EOF", Mutation::kNBytesMinus4, EmfFail::kNone, 8, 256,
     kAnomalyBytesShort | kAnomalyNoEof | kAnomalyChainCut},
    {"nBytes 0", Mutation::kNBytes0, EmfFail::kNone, 0, 0, kAnomalyBytesShort | kAnomalyHeaderOverruns},
    {"trailing garbage", Mutation::kTrailing16, EmfFail::kNone, 9, 260, kAnomalyBytesShort},
    {"nRecords one short", Mutation::kRecordsMinus1, EmfFail::kNone, 9, 260, kAnomalyRecordCount},
    {"nRecords one over", Mutation::kRecordsPlus1, EmfFail::kNone, 9, 260, kAnomalyRecordCount},
    {"nRecords 0", Mutation::kRecords0, EmfFail::kNone, 9, 260, kAnomalyRecordCount},
    {"nHandles 0", Mutation::kHandles0, EmfFail::kNone, 9, 260, kAnomalyHandles},
    {"nHandles 1", Mutation::kHandles1, EmfFail::kNone, 9, 260, kAnomalyHandles},
    {"nHandles 65535", Mutation::kHandlesMax, EmfFail::kNone, 9, 260, 0},
    {"record size 0", Mutation::kRecordSize0, EmfFail::kNone, 1, 260, kAnomalyChainCut},
    {"record size 4", Mutation::kRecordSize4, EmfFail::kNone, 1, 260, kAnomalyChainCut},
    {"record size 18: unaligned walk", Mutation::kRecordSize18, EmfFail::kNone, 2, 260,
     kAnomalyUnaligned | kAnomalyChainCut},
    {"record past nBytes", Mutation::kRecordPastEnd, EmfFail::kNone, 1, 260, kAnomalyChainCut},
    {"missing EOF", Mutation::kNoEof, EmfFail::kNone, 8, 240, kAnomalyNoEof},
    {"missing EOF, stale nBytes", Mutation::kNoEofNBytesStale, EmfFail::kTruncated, 0, 0, 0},
    {"EOF in mid chain", Mutation::kEofMidChain, EmfFail::kNone, 9, 260, kAnomalyEofNotLast},
    {"description outside", Mutation::kDescriptionOutside, EmfFail::kNone, 9, 260, kAnomalyDescription},
    {"pixel format outside", Mutation::kPixelFormatOutside, EmfFail::kNone, 9, 260, kAnomalyPixelFormat},
    {"unknown record type", Mutation::kUnknownType, EmfFail::kNone, 9, 260, 0},
};

class TempFile {
 public:
  explicit TempFile(const Bytes& bytes) {
    // A writable array, because mkstemp replaces the six X characters in place. The path is
    // therefore copied only after the call.
    char name[] = "/tmp/qel_emf_XXXXXX";
    const int fd = mkstemp(name);
    path_ = name;
    if (fd >= 0) {
      // Empty input still leaves a file of length 0, which NullAndMissingInputsFail relies on.
      if (!bytes.empty()) {
        EXPECT_EQ(write(fd, bytes.data(), bytes.size()), ssize_t(bytes.size()));
      }
      close(fd);
    }
  }
  ~TempFile() { std::remove(path_.c_str()); }
  const char* path() const { return path_.c_str(); }

 private:
  std::string path_;
};

// Each row goes through three doors, the validator itself, a handle from memory and a handle from
// a file, and all must agree on acceptance.
TEST(EmfValidation, TableOfMalformedFilesMatchesThePlatform) {
  for (const ValidationCase& c : kCases) {
    SCOPED_TRACE(c.name);
    const Bytes bytes = Apply(c.mutation);
    EmfFile file;
    EXPECT_EQ(ValidateEmf(bytes.data(), bytes.size(), &file), c.fail);
    HENHMETAFILE by_bits = SetEnhMetaFileBits(static_cast<UINT>(bytes.size()), bytes.data());
    // Declared inside the loop, so the file exists for the whole row and is removed before the
    // next one.
    TempFile temp(bytes);
    HENHMETAFILE by_name = GetEnhMetaFileA(temp.path());
    if (c.fail != EmfFail::kNone) {
      EXPECT_EQ(by_bits, nullptr);
      EXPECT_EQ(by_name, nullptr);
      // Holds the outcome of the latest attempt, here the load by name; it must be read before
      // another load replaces it.
      EXPECT_EQ(LastEmfFailure(), c.fail);
      continue;
    }
    EXPECT_EQ(file.record_count, c.records);
    EXPECT_EQ(file.anomalies & c.anomalies, c.anomalies);
    ASSERT_NE(by_bits, nullptr);
    ASSERT_NE(by_name, nullptr);
    // Reports nBytes and not the length of the input: the row with 16 trailing bytes still gives
    // 260, and the one with nBytes 0 gives 0.
    EXPECT_EQ(GetEnhMetaFileBits(by_bits, 0, nullptr), c.bits);
    EXPECT_EQ(GetEnhMetaFileBits(by_name, 0, nullptr), c.bits);
    EXPECT_EQ(GetObjectType(by_bits), DWORD{OBJ_ENHMETAFILE});
    EXPECT_TRUE(DeleteEnhMetaFile(by_bits));
    EXPECT_TRUE(DeleteEnhMetaFile(by_name));
  }
}

TEST(EmfValidation, AllThreeHeaderVersionsAreAccepted) {
  for (auto version : {EmfWriter::HeaderSize::k88, EmfWriter::HeaderSize::k100,
                       EmfWriter::HeaderSize::k108}) {
    SCOPED_TRACE(static_cast<int>(version));
    const Bytes bytes = BaseFile(version);
    EmfFile file;
    ASSERT_EQ(ValidateEmf(bytes.data(), bytes.size(), &file), EmfFail::kNone);
    // The version is reported as the header's size in bytes, the same number the enumerator
    // carries.
    EXPECT_EQ(file.header_version, static_cast<uint32_t>(version));
    EXPECT_EQ(file.record_count, 9u);
    EXPECT_EQ(file.anomalies, 0u);
  }
}

TEST(EmfValidation, ObjectTableGrowsToTheLargestCreatedIndex) {
  EmfWriter w(RECTL{0, 0, 100, 100});
  // The header claims 3 handles while a record creates object 40. Slot 0 belongs to the metafile
  // itself, so indexes 0 to 40 need 41 entries. The table must follow the records, and the
  // mismatch is flagged.
  w.CreateBrush(40, BS_SOLID, 0, 0).OverrideHandleCount(3);
  const Bytes bytes = w.Finish();
  EmfFile file;
  ASSERT_EQ(ValidateEmf(bytes.data(), bytes.size(), &file), EmfFail::kNone);
  EXPECT_EQ(file.ObjectTableSize(), 41u);
  EXPECT_NE(file.anomalies & kAnomalyHandles, 0u);
}

TEST(EmfValidation, NullAndMissingInputsFail) {
  EXPECT_EQ(SetEnhMetaFileBits(100, nullptr), nullptr);
  const Bytes bytes = BaseFile();
  EXPECT_EQ(SetEnhMetaFileBits(0, bytes.data()), nullptr);
  EXPECT_EQ(GetEnhMetaFileA(nullptr), nullptr);
  EXPECT_EQ(GetEnhMetaFileA("/nonexistent/qel.emf"), nullptr);
  // Checked right after the missing path, since the loads below may set another reason.
  EXPECT_EQ(LastEmfFailure(), EmfFail::kIo);
  // A path that exists but is a directory, so it has no file contents to load.
  EXPECT_EQ(GetEnhMetaFileA("/tmp"), nullptr);
  TempFile empty(Bytes{});
  EXPECT_EQ(GetEnhMetaFileA(empty.path()), nullptr);
}

// ---- header and bits queries ---------------------------------------------------------------------

class EmfHeaderQuery : public ::testing::TestWithParam<EmfWriter::HeaderSize> {};

TEST_P(EmfHeaderQuery, CopiesMinOfBufferAndHeaderSize) {
  const uint32_t header_size = static_cast<uint32_t>(GetParam());
  const Bytes bytes = BaseFile(GetParam());
  HENHMETAFILE h = SetEnhMetaFileBits(static_cast<UINT>(bytes.size()), bytes.data());
  ASSERT_NE(h, nullptr);
  // A null buffer asks for the size. The loop below shows the other reading of 0: with a real
  // buffer, a size of 0 copies nothing and returns 0.
  EXPECT_EQ(GetEnhMetaFileHeader(h, 0, nullptr), header_size);
  // The sizes sit on and just under each header length, so a copy that stops at the wrong
  // version's length shows. The largest one checks that the copy is bounded by the header, as the
  // buffer has only 300 bytes.
  for (UINT size : {0u, 1u, 4u, 50u, 87u, 88u, 99u, 100u, 107u, 108u, 200u, 0xFFFFFFFFu}) {
    SCOPED_TRACE(size);
    uint8_t buffer[300];
    std::memset(buffer, 0xCC, sizeof buffer);
    const UINT want = std::min<UINT>(size, header_size);
    EXPECT_EQ(GetEnhMetaFileHeader(h, size, reinterpret_cast<ENHMETAHEADER*>(buffer)), want);
    EXPECT_EQ(std::memcmp(buffer, bytes.data(), want), 0);
    EXPECT_EQ(buffer[want], 0xCC);  // nothing written past the count
  }
  DeleteEnhMetaFile(h);
}

INSTANTIATE_TEST_SUITE_P(AllVersions, EmfHeaderQuery,
                         ::testing::Values(EmfWriter::HeaderSize::k88, EmfWriter::HeaderSize::k100,
                                           EmfWriter::HeaderSize::k108));

TEST(EmfHeaderQueryEdges, HeaderSizeCountsTheDescription) {
  EmfWriter w(RECTL{0, 0, 100, 100});
  const uint32_t zeros[5] = {};
  w.Record(EMR_GDICOMMENT, zeros);  // 28 bytes that the header below swallows
  Bytes bytes = w.Finish();
  // The comment record covers bytes 108 to 135, so a header of 128 bytes ends within it, 20 bytes
  // past the fixed structure. The answer must follow nSize and not the size of ENHMETAHEADER.
  Put32(bytes, kNSize, 128);
  HENHMETAFILE h = SetEnhMetaFileBits(static_cast<UINT>(bytes.size()), bytes.data());
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(GetEnhMetaFileHeader(h, 0, nullptr), 128u);
  uint8_t buffer[200];
  EXPECT_EQ(GetEnhMetaFileHeader(h, sizeof buffer, reinterpret_cast<ENHMETAHEADER*>(buffer)), 128u);
  EXPECT_EQ(std::memcmp(buffer, bytes.data(), 128), 0);
  DeleteEnhMetaFile(h);
}

TEST(EmfHeaderQueryEdges, HeaderClaimingMoreThanTheFileReadsZerosBeyondIt) {
  Bytes bytes = Apply(Mutation::kHeaderSizeHuge);
  HENHMETAFILE h = SetEnhMetaFileBits(static_cast<UINT>(bytes.size()), bytes.data());
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(GetEnhMetaFileHeader(h, 0, nullptr), 200000u);
  std::vector<uint8_t> buffer(1000, 0xCC);
  // The result is the smaller of the buffer and the claimed 200000. The first 260 bytes come from
  // the file and the other 740 must be zeros; since the buffer starts as 0xCC, the two checks
  // below prove they were written.
  EXPECT_EQ(GetEnhMetaFileHeader(h, 1000, reinterpret_cast<ENHMETAHEADER*>(buffer.data())), 1000u);
  EXPECT_EQ(std::memcmp(buffer.data(), bytes.data(), bytes.size()), 0);
  EXPECT_EQ(buffer[bytes.size()], 0);
  EXPECT_EQ(buffer[999], 0);
  DeleteEnhMetaFile(h);
}

// The two queries measure by different fields: the header by its own nSize, 108, and the bits by
// nBytes, 0. An nBytes of 0 must not make the header unreadable.
TEST(EmfHeaderQueryEdges, HeaderIsReadWholeWhenNBytesIsZero) {
  const Bytes bytes = Apply(Mutation::kNBytes0);
  HENHMETAFILE h = SetEnhMetaFileBits(static_cast<UINT>(bytes.size()), bytes.data());
  ASSERT_NE(h, nullptr);
  ENHMETAHEADER header{};
  EXPECT_EQ(GetEnhMetaFileHeader(h, sizeof header, &header), 108u);
  EXPECT_EQ(header.nBytes, 0u);
  EXPECT_EQ(header.rclFrame.right, 1000);
  EXPECT_EQ(GetEnhMetaFileBits(h, 0, nullptr), 0u);
  DeleteEnhMetaFile(h);
}

TEST(EmfBitsQuery, CopiesAPrefixOfNBytes) {
  const Bytes bytes = Apply(Mutation::kTrailing16);
  HENHMETAFILE h = SetEnhMetaFileBits(static_cast<UINT>(bytes.size()), bytes.data());
  ASSERT_NE(h, nullptr);
  // The input is 276 bytes long but nBytes is 260. Asking for 270 must return 260 and leave the
  // next byte at 0xCC; a 0xAB there would mean the trailing bytes leaked into the copy.
  for (UINT size : {0u, 4u, 100u, 259u, 260u, 270u}) {
    SCOPED_TRACE(size);
    std::vector<uint8_t> out(300, 0xCC);
    const UINT want = std::min<UINT>(size, 260);
    EXPECT_EQ(GetEnhMetaFileBits(h, size, out.data()), want);
    EXPECT_EQ(std::memcmp(out.data(), bytes.data(), want), 0);
    EXPECT_EQ(out[want], 0xCC);
  }
  DeleteEnhMetaFile(h);
}

TEST(EmfHandles, DeletedStaleAndForeignHandlesAreRefused) {
  const Bytes bytes = BaseFile();
  HENHMETAFILE h = SetEnhMetaFileBits(static_cast<UINT>(bytes.size()), bytes.data());
  ASSERT_NE(h, nullptr);
  EXPECT_TRUE(DeleteEnhMetaFile(h));
  // A second delete must fail, and each query on the dead handle must answer 0.
  EXPECT_FALSE(DeleteEnhMetaFile(h));
  EXPECT_EQ(GetEnhMetaFileHeader(h, 0, nullptr), 0u);
  EXPECT_EQ(GetEnhMetaFileBits(h, 0, nullptr), 0u);
  EXPECT_EQ(GetObjectType(h), 0u);
  // The slot is reused; the old handle must not reach the new file.
  HENHMETAFILE again = SetEnhMetaFileBits(static_cast<UINT>(bytes.size()), bytes.data());
  ASSERT_NE(again, nullptr);
  // Checked while the new handle is alive, since only then could the old value find a file in the
  // reused slot.
  EXPECT_EQ(GetEnhMetaFileHeader(h, 0, nullptr), 0u);
  EXPECT_TRUE(DeleteEnhMetaFile(again));

  // A handle of another GDI type must be turned away by its type, although it refers to a live
  // object.
  HPEN pen = CreatePen(PS_SOLID, 1, 0);
  auto* as_emf = reinterpret_cast<HENHMETAFILE>(pen);
  EXPECT_EQ(GetEnhMetaFileHeader(as_emf, 0, nullptr), 0u);
  EXPECT_FALSE(DeleteEnhMetaFile(as_emf));
  // The refused delete must leave the pen intact, so it still reports its type and is released
  // here in the proper way.
  EXPECT_EQ(GetObjectType(pen), DWORD{OBJ_PEN});
  DeleteObject(pen);
  EXPECT_EQ(GetEnhMetaFileHeader(nullptr, 0, nullptr), 0u);
  EXPECT_FALSE(DeleteEnhMetaFile(nullptr));
}

}  // namespace
