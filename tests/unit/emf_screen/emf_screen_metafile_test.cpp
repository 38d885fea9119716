// ScreenMetafile on live metafile handles: the copy of the bytes lives in one platform block that
// every path gives back, and OpenMetafile turns a refused EMF away before anyone plays it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "metafile/emf_screen.h"
#include "metafile/metafile.h"
#include "tests/unit/emf_screen/emf_screen_cases.h"
#include "tests/unit/metafile/memory_stream.h"
#include "tests/unit/metafile/temp_file.h"
#include "tests/unit/platform/pltfm_hooks.h"

namespace qel::test {
namespace {

using Strings = std::vector<std::string>;

Bytes GoodEmf() {
  return Emf([](EmfWriter& w) {
    w.CreateBrush(1, BS_SOLID, 0x0000FF, 0).Select(1).SelectStock(NULL_PEN);
    w.Rectangle(0, 0, 100, 100);
    // The string is not empty, so its offset counts: a text record of no characters may point
    // anywhere and still pass.
    ExtTextOut(w, EMR_EXTTEXTOUTW, 3);
  });
}

// The same picture with its string moved far outside the record, as in a corrupted file that
// made the platform fault.
Bytes StringOutsideEmf() {
  // The writer is driven directly because the patch needs the text record's absolute offset, known
  // only while the records are being laid down.
  EmfWriter w(RECTL{0, 0, 1000, 1000});
  w.CreateBrush(1, BS_SOLID, 0x0000FF, 0).Select(1).SelectStock(NULL_PEN);
  w.Rectangle(0, 0, 100, 100);
  // Taken before the text record is appended; afterwards it would be the offset of whatever comes
  // next.
  const size_t text_at = w.NextRecordOffset();
  ExtTextOut(w, EMR_EXTTEXTOUTW, 3);
  // offString lies 48 bytes into the record: type and size 8, bounds 16, graphics mode and scales
  // 12, reference point 8, character count 4.
  w.PatchU32(text_at + 48, 0xAE00004C);
  return w.Finish();
}

// Owns a metafile made from bytes; null when the platform itself refuses them.
struct Handle {
  // SetEnhMetaFileBits makes its own copy, so a temporary Bytes may be passed in.
  explicit Handle(const Bytes& bytes)
      : metafile(SetEnhMetaFileBits(static_cast<UINT>(bytes.size()), bytes.data())) {}
  ~Handle() {
    if (metafile != nullptr) DeleteEnhMetaFile(metafile);
  }
  // A copied Handle would delete the same metafile a second time.
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  HENHMETAFILE metafile;
};

TEST(ScreenMetafile, PassesAWellFormedMetafileHoldingOneBlockForTheCall) {
  const Handle handle(GoodEmf());
  ASSERT_NE(handle.metafile, nullptr);
  const HeapBalance before;
  PltfmTrace trace;
  EXPECT_TRUE(ScreenMetafile(handle.metafile));
  // The exact sequence matters: one block, locked once, then unlocked before it is freed.
  EXPECT_EQ(Names(trace.Stop()), (Strings{"alloc", "lock", "unlock", "free"}));
  EXPECT_HEAP_BALANCED(before);
}

TEST(ScreenMetafile, RefusesWhatTheByteScreenRefuses) {
  const Handle handle(StringOutsideEmf());
  // Without a handle there is nothing to screen, so a platform that rejects the bytes skips the
  // test instead of failing it.
  if (handle.metafile == nullptr) GTEST_SKIP() << "the platform refuses this metafile by itself";
  const HeapBalance before;
  EXPECT_EQ(ScreenMetafileBits(handle.metafile, kMaxScreenedBytes).fail, ScreenFail::kBadText);
  EXPECT_FALSE(ScreenMetafile(handle.metafile));
  EXPECT_HEAP_BALANCED(before);
}

TEST(ScreenMetafile, RefusesAMetafileAboveTheLimitWithoutAllocating) {
  const Bytes bytes = GoodEmf();
  const Handle handle(bytes);
  ASSERT_NE(handle.metafile, nullptr);
  PltfmTrace trace;
  // A limit four bytes below the metafile's size must be refused on the size alone, before any
  // heap call is made.
  EXPECT_EQ(ScreenMetafileBits(handle.metafile, static_cast<uint32_t>(bytes.size()) - 4).fail,
            ScreenFail::kTooLarge);
  EXPECT_TRUE(trace.Stop().empty());
  // The limit is inclusive: a metafile of exactly that size still passes.
  EXPECT_EQ(ScreenMetafileBits(handle.metafile, static_cast<uint32_t>(bytes.size())).fail, ScreenFail::kNone);
}

TEST(ScreenMetafile, GivesBackItsBlockWhenTheHeapFails) {
  struct HeapCase {
    const char* what;
    QelPltfmFunction fails;
  };
  // When the lock fails the block already exists, so that path has to free it; when the allocation
  // fails there is nothing to free.
  const HeapCase cases[] = {{"no block", kQelHeapAlloc}, {"no lock", kQelHeapLock}};
  const Handle handle(GoodEmf());
  ASSERT_NE(handle.metafile, nullptr);
  for (const HeapCase& c : cases) {
    SCOPED_TRACE(c.what);
    const HeapBalance before;
    {
      // Scoped so that the forced failure ends before the heap balance is compared.
      const FailCall fail(c.fails, 1);
      EXPECT_EQ(ScreenMetafileBits(handle.metafile, kMaxScreenedBytes).fail, ScreenFail::kNoMemory);
    }
    EXPECT_HEAP_BALANCED(before);
  }
}

TEST(ScreenMetafile, RefusesANullMetafile) { EXPECT_FALSE(ScreenMetafile(nullptr)); }

TEST(OpenMetafile, TurnsAwayAnEmfTheScreenRefuses) {
  const TempFile good(GoodEmf(), ".emf", "screen_good");
  const TempFile bad(StringOutsideEmf(), ".emf", "screen_bad");
  ASSERT_TRUE(good.ok() && bad.ok());
  {
    // Probes the file without the screen. Only if the platform opens it does a null from
    // OpenMetafile below show that the screen did the refusing.
    const HENHMETAFILE direct = GetEnhMetaFileA(bad.utf8().c_str());
    if (direct == nullptr) GTEST_SKIP() << "the platform refuses the malformed file by itself";
    DeleteEnhMetaFile(direct);
  }
  const HeapBalance before;
  {
    MemoryStream stream;
    stream.name = good.name();
    RECT rect{};
    const HENHMETAFILE metafile = OpenMetafile(stream.get(), &rect);
    // Proves that opening by stream name works, so the null for the bad file is not a mistake in
    // the setup.
    ASSERT_NE(metafile, nullptr) << "the well-formed twin must open";
    DeleteEnhMetaFile(metafile);
  }
  {
    MemoryStream stream;  // holds no WMF either: nothing else may open
    stream.name = bad.name();
    RECT rect{};
    EXPECT_EQ(OpenMetafile(stream.get(), &rect), nullptr);
  }
  EXPECT_HEAP_BALANCED(before);
}

}  // namespace
}  // namespace qel::test
