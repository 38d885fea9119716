// Playback as the platform does it: the frame-to-rectangle transform and the mapping state composed
// bit for bit, the object table's edge cases, save/restore around playback, records that are skipped
// or malformed. Expected values were measured under Wine with the same files.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "emf_file.h"
#include "emf_player.h"
#include "emf_stats.h"
#include "qel_gdi_api.h"
#include "qel_gdi_host.h"
#include "tests/support/emf_writer.h"

namespace {

using qel::gdi::EmfPlayer;
using qel::gdi::EmfRecord;
using qel::gdi::RecordCursor;
using qel::test::Bytes;
using qel::test::EmfWriter;

// Copies the representation out with memcpy, so comparisons see the last mantissa bit and tell
// -0.0 from +0.0, which a float == would treat as equal.
uint32_t Bits(float f) {
  uint32_t u = 0;
  std::memcpy(&u, &f, sizeof u);
  return u;
}
// Inverse of Bits. It lets the tables hold operands as hex, so no decimal rounding gets between
// the measured values and the ones fed to the player.
float Float(uint32_t u) {
  float f = 0;
  std::memcpy(&f, &u, sizeof f);
  return f;
}

// The six values come in XFORM member order: eM11, eM12, eM21, eM22, eDx, eDy. The comparison is
// on bits, so an expected 0 means +0.0 and a result of -0.0 fails. On failure the message gives
// the component's index and its decimal value.
void ExpectXform(const XFORM& got, const uint32_t want[6]) {
  const float g[6] = {got.eM11, got.eM12, got.eM21, got.eM22, got.eDx, got.eDy};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(Bits(g[i]), want[i]) << "component " << i << " = " << g[i];
}

// A memory DC on a 32-bit top-down DIB section, cleared to a colour no record draws.
class Canvas {
 public:
  // The top byte is zero because At masks that byte off; a value above 0xFFFFFF here would not
  // compare equal to what At returns.
  static constexpr uint32_t kBackground = 0xABCDEF;
  Canvas(int width, int height) : width_(width), height_(height) {
    dc_ = CreateCompatibleDC(nullptr);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    // A negative height makes row 0 the top row, so At can index y * width + x directly. At 32
    // bits a pixel the rows need no padding either, which the same formula relies on.
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    bitmap_ = CreateDIBSection(dc_, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    bits_ = static_cast<uint32_t*>(bits);
    // The bitmap the new DC came with is kept, because the destructor has to select it back before
    // it can delete ours.
    old_ = SelectObject(dc_, bitmap_);
    for (int i = 0; i < width * height; ++i) bits_[i] = kBackground;
  }
  // The order matters: a bitmap still selected into a DC can't be deleted, so the old one goes
  // back first. Deleting the bitmap also frees the pixels bits_ points to.
  ~Canvas() {
    SelectObject(dc_, old_);
    DeleteObject(bitmap_);
    DeleteDC(dc_);
  }
  HDC dc() const { return dc_; }
  // Reads the DIB memory rather than asking the DC, so it still sees this bitmap when playback has
  // selected another one. Coordinates are device pixels and are not range checked; x and y must
  // lie inside the canvas.
  uint32_t At(int x, int y) const { return bits_[y * width_ + x] & 0xFFFFFF; }

 private:
  int width_, height_;
  HDC dc_ = nullptr;
  HBITMAP bitmap_ = nullptr;
  HGDIOBJ old_ = nullptr;
  // Belongs to bitmap_ and is valid only as long as that lives; it is not freed separately.
  uint32_t* bits_ = nullptr;
};

// These are DIB pixels, 0x00RRGGBB, not COLORREFs: RGB(255, 0, 0) is 0x0000FF as a COLORREF but
// reads back from the canvas as kRed, 0xFF0000.
constexpr uint32_t kRed = 0xFF0000, kBlue = 0x0000FF, kGreen = 0x00FF00, kBlack = 0, kWhite = 0xFFFFFF;
constexpr uint32_t kGray = 0x808080;

// Plays bytes into rect of dc; the handle lives only for the call.
BOOL Play(HDC dc, const Bytes& bytes, RECT rect) {
  // The check on the handle is not fatal, so a file that fails to open still reaches
  // PlayEnhMetaFile, which returns FALSE for a null handle; the caller then sees both failures.
  HENHMETAFILE emf = SetEnhMetaFileBits(static_cast<UINT>(bytes.size()), bytes.data());
  EXPECT_NE(emf, nullptr);
  const BOOL ok = PlayEnhMetaFile(dc, emf, &rect);
  DeleteEnhMetaFile(emf);
  return ok;
}

// ---- frame mapping -------------------------------------------------------------------------------

struct FrameCase {
  // Frame edges are in 0.01 mm and rect edges in pixels of the destination. Both extents are plain
  // right - left with no 1 added, and either may be negative, which mirrors that axis.
  RECTL frame;
  RECT rect;
  SIZEL device_px, device_mm;
  // First row: a reference pixel is 100 * 271 / 1024 = 26.4648 units of 0.01 mm, and the frame
  // maps 1000 units onto 200 pixels, so m11 = 26.4648 * 0.2 = 5.29297. The offset is the rect's
  // edge less the scaled frame edge: with the frame at 100 and the rect at 10, dx = 10 - 100 * 0.2
  // = -10.
  float m11, m22, dx, dy;
};

// The world transform in force when the header record plays (EnumEnhMetaFile + GetWorldTransform).
const FrameCase kFrames[] = {
    {{0, 0, 1000, 1000}, {0, 0, 200, 100}, {1024, 768}, {271, 203}, 5.29296875f, 2.64322925f, 0, 0},
    {{100, 200, 1100, 1200}, {0, 0, 200, 100}, {1024, 768}, {271, 203}, 5.29296875f, 2.64322925f, -20, -20},
    {{100, 200, 1100, 1200}, {10, 20, 210, 120}, {1024, 768}, {271, 203}, 5.29296875f, 2.64322925f, -10, 0},
    {{0, 0, 999, 999}, {0, 0, 199, 99}, {1024, 768}, {271, 203}, 5.27177572f, 2.61941624f, 0, 0},
    {{0, 0, 1000, 1000}, {200, 100, 0, 0}, {1024, 768}, {271, 203}, -5.29296875f, -2.64322925f, 200, 100},
    {{0, 0, 1000, 1000}, {0, 100, 200, 0}, {1024, 768}, {271, 203}, 5.29296875f, -2.64322925f, 0, 100},
    {{1000, 1000, 0, 0}, {0, 0, 200, 100}, {1024, 768}, {271, 203}, -5.29296875f, -2.64322925f, 200, 100},
    {{0, 0, 1000, 1000}, {0, 0, 200, 100}, {-1024, 768}, {271, -203}, -5.29296875f, -2.64322925f, 0, 0},
    {{-500, -300, 700, 900}, {-3, 7, 41, 95}, {1920, 1080}, {508, 286}, 0.970138907f, 1.94197536f,
     15.333333f, 29},
    // Degenerate frames and rectangles: no frame mapping at all.
    {{0, 0, 0, 0}, {0, 0, 200, 100}, {1024, 768}, {271, 203}, 1, 1, 0, 0},
    {{0, 0, 1000, 0}, {0, 0, 200, 100}, {1024, 768}, {271, 203}, 1, 1, 0, 0},
    {{0, 0, 1000, 1000}, {0, 0, 0, 0}, {1024, 768}, {271, 203}, 1, 1, 0, 0},
    {{0, 0, 1000, 1000}, {5, 5, 5, 50}, {1024, 768}, {271, 203}, 1, 1, 0, 0},
    {{0, 0, 1000, 1000}, {0, 0, 200, 100}, {1024, 768}, {0, 203}, 1, 1, 0, 0},
};

// Calls FrameTransform directly on a hand-filled header, without a DC or a player. Only the frame
// and the two device sizes are set, the inputs these expectations depend on.
TEST(EmfFrameMapping, HeaderTransformMatchesThePlatform) {
  for (const FrameCase& c : kFrames) {
    SCOPED_TRACE(testing::Message() << "frame " << c.frame.left << "," << c.frame.top << ","
                                    << c.frame.right << "," << c.frame.bottom << " rect " << c.rect.left
                                    << "," << c.rect.top << "," << c.rect.right << "," << c.rect.bottom);
    ENHMETAHEADER h{};
    h.rclFrame = c.frame;
    h.szlDevice = c.device_px;
    h.szlMillimeters = c.device_mm;
    XFORM x{};
    bool singular = false;
    // The identity as base transform leaves the frame mapping alone in the result; composing with
    // a real destination is tested further down.
    qel::gdi::FrameTransform(h, c.rect, XFORM{1, 0, 0, 1, 0, 0}, &x, &singular);
    EXPECT_EQ(Bits(x.eM11), Bits(c.m11)) << x.eM11;
    EXPECT_EQ(Bits(x.eM22), Bits(c.m22)) << x.eM22;
    // Offsets that cancel to zero may keep a residue of 1e-14 here where the platform has none.
    EXPECT_NEAR(x.eDx, c.dx, c.dx == 0 ? 1e-12 : 0) << x.eDx;
    // A tolerance of 0 still demands the exact value; only an expected zero gets the 1e-12 margin.
    EXPECT_NEAR(x.eDy, c.dy, c.dy == 0 ? 1e-12 : 0) << x.eDy;
    EXPECT_EQ(x.eM12, 0.0f);
    EXPECT_EQ(x.eM21, 0.0f);
  }
}

struct RandomFrame {
  RECTL frame;
  RECT rect;
  SIZEL device_px, device_mm;
  // Raw float bits. In the first row m11 is about 97.78: the rect is 2512 wide, the frame 589, and
  // a reference pixel is 100 * 376 / 1640 = 22.927 units, so 2512 / 589 * 22.927.
  uint32_t m11, m22, dx, dy;
};

// Random rows of the measurement (400 of 400 agree); the bits are the platform's.
const RandomFrame kRandomFrames[] = {
    {{1125, 2752, 1714, 48391}, {-261, 15, 2251, 2029}, {1640, 423}, {376, 393},
     0x42c38f2a, 0x4083328e, 0xc59e17b4, 0xc2d4e2b7},
    {{1875, 170, 32159, 1616}, {45, 413, 1581, 2717}, {4119, 1590}, {681, 879},
     0x3f56abc3, 0x42b02bef, 0xc248661e, 0x430e20ee},
    {{1656, -668, 26239, 12008}, {111, 56, 2775, 357}, {4617, 3191}, {312, 511},
     0x3f3b7891, 0x3ec2b12d, 0xc288e9d4, 0x428fb965},
    {{2627, 1928, 5730, 36434}, {184, -454, 835, 881}, {491, 451}, {961, 87},
     0x42243f96, 0x3f3f0f4f, 0xc3b7917d, 0xc40425e7},
};

TEST(EmfFrameMapping, RandomFramesAgreeBitForBit) {
  for (const RandomFrame& c : kRandomFrames) {
    SCOPED_TRACE(c.frame.left);
    ENHMETAHEADER h{};
    h.rclFrame = c.frame;
    h.szlDevice = c.device_px;
    h.szlMillimeters = c.device_mm;
    XFORM x{};
    bool singular = false;
    qel::gdi::FrameTransform(h, c.rect, XFORM{1, 0, 0, 1, 0, 0}, &x, &singular);
    // The frame mapping has no rotation or shear, so the two cross terms must be exactly +0.0.
    const uint32_t want[6] = {c.m11, 0, 0, c.m22, c.dx, c.dy};
    ExpectXform(x, want);
  }
}

// Drives EmfPlayer by hand, because the transform has to be read between Begin and End;
// PlayEnhMetaFile would have restored the DC by the time it returned.
TEST(EmfFrameMapping, DestinationTransformIsComposedAndDegenerateFramesKeepIt) {
  Canvas canvas(8, 8);
  // Set by the caller before playback, so 10 and 20 must turn up as the offsets of the composed
  // transform in both blocks below.
  SetViewportOrgEx(canvas.dc(), 10, 20, nullptr);
  {
    EmfWriter w(RECTL{0, 0, 1000, 1000});
    HENHMETAFILE emf = nullptr;
    const Bytes bytes = w.Finish();
    emf = SetEnhMetaFileBits(static_cast<UINT>(bytes.size()), bytes.data());
    auto file = qel::gdi::LookupEmf(emf);
    EmfPlayer player(canvas.dc(), *file);
    // Begin alone puts the frame mapping in force. No record has been played when the transform is
    // read.
    ASSERT_TRUE(player.Begin(RECT{0, 0, 200, 100}));
    XFORM x{};
    GetWorldTransform(canvas.dc(), &x);
    EXPECT_EQ(x.eM11, 5.29296875f);
    EXPECT_EQ(x.eDx, 10.0f);
    EXPECT_EQ(x.eDy, 20.0f);
    // End has to run before the second block: that one starts from the caller's viewport origin
    // again and would otherwise compose on top of this playback's mapping.
    player.End();
    DeleteEnhMetaFile(emf);
  }
  {
    // The frame has a width but no height, which is enough to count as degenerate: the scale stays
    // 1 on both axes while the caller's offset is still applied.
    EmfWriter w(RECTL{0, 0, 1000, 0});
    const Bytes bytes = w.Finish();
    HENHMETAFILE emf = SetEnhMetaFileBits(static_cast<UINT>(bytes.size()), bytes.data());
    auto file = qel::gdi::LookupEmf(emf);
    EmfPlayer player(canvas.dc(), *file);
    ASSERT_TRUE(player.Begin(RECT{0, 0, 200, 100}));
    XFORM x{};
    GetWorldTransform(canvas.dc(), &x);
    EXPECT_EQ(x.eM11, 1.0f);
    EXPECT_EQ(x.eDx, 10.0f);
    EXPECT_EQ(x.eDy, 20.0f);
    player.End();
    DeleteEnhMetaFile(emf);
  }
  // After playback the DC is as it was.
  POINT org{};
  GetViewportOrgEx(canvas.dc(), &org);
  EXPECT_EQ(org.x, 10);
  // World transforms need GM_ADVANCED, so this catches an End that leaves the DC in that mode.
  EXPECT_EQ(GetGraphicsMode(canvas.dc()), GM_COMPATIBLE);
}

// ---- mapping state composed with the base ---------------------------------------------------------

struct MappingRow {
  RECTL frame;
  RECT rect;
  SIZEL device_px, device_mm;
  // Each pair is x then y, in the units the matching record stores.
  int32_t window_ext[2], viewport_ext[2], window_org[2], viewport_org[2];
  uint32_t world[6], modify[6];  // ModifyWorldTransform(modify, MWT_LEFTMULTIPLY)
  // The full device transform expected after the SetViewportOrgEx, SetWorldTransform and
  // ModifyWorldTransform records, in ExpectXform's order. The first row's after_viewport m11 is
  // the frame scale 2754 / 39689 * 100 * 742 / 574 = 8.970 times the mapping scale -3530 / 15877,
  // or about -1.994. The world transform multiplies on from there: 3.168 * -1.994 = -6.318.
  uint32_t after_viewport[6], after_world[6], after_modify[6];
};

// Two rows of the random measurement (300 of 300 agree with the composition rule).
const MappingRow kMappingRows[] = {
    {{-612, -932, 39077, 16961}, {-337, -469, 2417, 1304}, {574, 1209}, {742, 271},
     {15877, 5939}, {-3530, 15109}, {-7136, 1038}, {-2531, 8031},
     {0x404abd65, 0xc01e42c8, 0x4287ceec, 0xc0f55bce, 0x3fa60439, 0xbf99745d},
     {0x41214ec7, 0xbfcee94a, 0x419c73c7, 0xc003a221, 0xc079d6bf, 0x401e2192},
     {0xbfff4576, 0, 0, 0x40b4d154, 0xc7116ca2, 0x46352eff},
     {0xc0ca29a9, 0xc15f90bb, 0xc3076bf6, 0xc22d4d2d, 0xc7116f38, 0x463513e7},
     {0x431b375c, 0xc28dab9b, 0x431afb3a, 0xc338265c, 0xc712a528, 0x463441e5}},
    {{1134, 1194, 34421, 19069}, {20, -172, 1322, 1093}, {1463, 3913}, {58, 584},
     {13144, 1842}, {12959, 1752}, {-3508, -9372}, {-5611, -1648},
     {0xc0d21d81, 0xc0f694f1, 0xc087092c, 0xc0690d42, 0x3e388193, 0xc1e142c2},
     {0xc07077f1, 0xbffed1cd, 0xc0946cfe, 0x4067b475, 0xbfd95832, 0xc0a78cb9},
     {0x3e1c8dcd, 0, 0, 0x3f8096a4, 0xc3b30f29, 0x45e7cfb5},
     {0xbf807e5d, 0xc0f7b724, 0xbf2528c6, 0xc06a1f88, 0xc3b30ba1, 0x45e6ed6a},
     {0x40a1cc1f, 0x42117946, 0x401482d3, 0x41b54af1, 0xc3b08111, 0x45e7efcd}},
};

// Takes the elements in the order ExpectXform checks them, so one array layout serves for inputs
// and results.
XFORM FromBits(const uint32_t b[6]) {
  return {Float(b[0]), Float(b[1]), Float(b[2]), Float(b[3]), Float(b[4]), Float(b[5])};
}

TEST(EmfMappingState, CompositionMatchesThePlatformBitForBit) {
  for (const MappingRow& row : kMappingRows) {
    SCOPED_TRACE(row.frame.left);
    EmfWriter w(row.frame, RECTL{0, 0, 37, 37}, row.device_px, row.device_mm);
    // The map mode must come first, since the extent records have no effect in a fixed mode such
    // as MM_TEXT. The viewport origin is the last of the mapping records, so the first snapshot
    // sees all of them combined.
    w.SetMapMode(MM_ANISOTROPIC)
        .SetWindowExt(row.window_ext[0], row.window_ext[1])
        .SetViewportExt(row.viewport_ext[0], row.viewport_ext[1])
        .SetWindowOrg(row.window_org[0], row.window_org[1])
        .SetViewportOrg(row.viewport_org[0], row.viewport_org[1])
        .SetWorldTransform(FromBits(row.world))
        .ModifyWorldTransform(FromBits(row.modify), MWT_LEFTMULTIPLY);
    const Bytes bytes = w.Finish();
    HENHMETAFILE emf = SetEnhMetaFileBits(static_cast<UINT>(bytes.size()), bytes.data());
    ASSERT_NE(emf, nullptr);
    auto file = qel::gdi::LookupEmf(emf);
    Canvas canvas(4, 4);
    EmfPlayer player(canvas.dc(), *file);
    ASSERT_TRUE(player.Begin(row.rect));
    // The cursor walks the records from the start of the file's bytes up to chain_end. The file
    // object must stay alive for the whole loop, as both the cursor and the player work on it.
    RecordCursor cursor(file->bytes.get(), file->chain_end);
    EmfRecord r;
    while (cursor.Next(&r)) {
      player.Play(r);
      // Read back after each record, because the expected values are intermediate states that the
      // next record overwrites.
      XFORM x{};
      GetWorldTransform(canvas.dc(), &x);
      if (r.type == EMR_SETVIEWPORTORGEX) ExpectXform(x, row.after_viewport);
      if (r.type == EMR_SETWORLDTRANSFORM) ExpectXform(x, row.after_world);
      if (r.type == EMR_MODIFYWORLDTRANSFORM) ExpectXform(x, row.after_modify);
    }
    // The snapshots exist only until here: End gives the DC its own transform back.
    player.End();
    DeleteEnhMetaFile(emf);
  }
}

// ---- object table --------------------------------------------------------------------------------

// One logical unit is one pixel: 1000 px over 100 mm, a 400 x 400 (0.01 mm) frame onto 40 x 40.
EmfWriter OneToOne() {
  return EmfWriter(RECTL{0, 0, 400, 400}, RECTL{0, 0, 39, 39}, SIZEL{1000, 1000}, SIZEL{100, 100});
}

// The high bit of an object index marks a stock object; the remaining bits are then the stock
// index instead of a slot in the file's table.
constexpr uint32_t kStock = 0x80000000u;

struct ObjectCase {
  const char* name;
  // Adds the case's records to a writer already set up by OneToOne. The test appends the marker
  // afterwards, using slot 30, so a case should leave that slot alone.
  void (*build)(EmfWriter&);
  uint32_t a, b, c;  // colour at (5,5), (15,5), (25,5); rectangles there are 10 x 10
  bool marker;       // the green marker at (35,35) that the file draws last
};

const ObjectCase kObjectCases[] = {
    {"created brush", [](EmfWriter& w) {
       // NULL_PEN suppresses the outline, so the rectangle shows the brush and nothing else. Most
       // cases start this way.
       w.SelectStock(NULL_PEN).CreateBrush(1, BS_SOLID, RGB(255, 0, 0), 0).Select(1).Rectangle(0, 0, 10, 10);
     }, kRed, Canvas::kBackground, Canvas::kBackground, true},
    {"index 0 is an ordinary slot", [](EmfWriter& w) {
       // Slot 0 conventionally stands for the metafile itself, yet a brush created there has to be
       // selectable like one in another slot.
       w.SelectStock(NULL_PEN).CreateBrush(0, BS_SOLID, RGB(255, 0, 0), 0).Select(0).Rectangle(0, 0, 10, 10);
     }, kRed, Canvas::kBackground, Canvas::kBackground, true},
    {"selecting an empty slot changes nothing", [](EmfWriter& w) {
       // Black is selected first because the DC's default brush is white: a black square then
       // proves that the failed selection left the current brush alone.
       w.SelectStock(NULL_PEN).SelectStock(BLACK_BRUSH).Select(5).Rectangle(0, 0, 10, 10);
     }, kBlack, Canvas::kBackground, Canvas::kBackground, true},
    {"selecting beyond the table changes nothing", [](EmfWriter& w) {
       w.SelectStock(NULL_PEN).SelectStock(BLACK_BRUSH).Select(1000).Rectangle(0, 0, 10, 10);
     }, kBlack, Canvas::kBackground, Canvas::kBackground, true},
    {"re-creating an unselected index replaces it", [](EmfWriter& w) {
       w.SelectStock(NULL_PEN).CreateBrush(1, BS_SOLID, RGB(255, 0, 0), 0)
           .CreateBrush(1, BS_SOLID, RGB(0, 0, 255), 0).Select(1).Rectangle(0, 0, 10, 10);
     }, kBlue, Canvas::kBackground, Canvas::kBackground, true},
    {"re-creating a selected index keeps drawing with the old one", [](EmfWriter& w) {
       // The slot and the DC part ways here. Slot 1 holds the blue brush after the second create,
       // but the DC still has the red one selected, so the first square is red; only the next
       // Select(1) fetches blue for the second.
       w.SelectStock(NULL_PEN).CreateBrush(1, BS_SOLID, RGB(255, 0, 0), 0).Select(1)
           .CreateBrush(1, BS_SOLID, RGB(0, 0, 255), 0).Rectangle(0, 0, 10, 10).Select(1)
           .Rectangle(10, 0, 20, 10);
     }, kRed, kBlue, Canvas::kBackground, true},
    {"a deleted selected brush keeps drawing; selecting it again does nothing", [](EmfWriter& w) {
       // Delete empties the slot while the DC goes on using the brush. The later Select(1) finds
       // an empty slot and changes nothing, so both squares are red.
       w.SelectStock(NULL_PEN).CreateBrush(1, BS_SOLID, RGB(255, 0, 0), 0).Select(1).Delete(1)
           .Rectangle(0, 0, 10, 10).Select(1).Rectangle(10, 0, 20, 10);
     }, kRed, kRed, Canvas::kBackground, true},
    {"selecting a deleted object changes nothing", [](EmfWriter& w) {
       w.SelectStock(NULL_PEN).CreateBrush(1, BS_SOLID, RGB(255, 0, 0), 0).Delete(1)
           .SelectStock(BLACK_BRUSH).Select(1).Rectangle(0, 0, 10, 10);
     }, kBlack, Canvas::kBackground, Canvas::kBackground, true},
    {"stock brushes by index, DC_BRUSH white", [](EmfWriter& w) {
       // GRAY_BRUSH is 0x808080. No record sets a DC brush colour, so DC_BRUSH paints with its
       // default, white.
       w.SelectStock(NULL_PEN).Record(EMR_SELECTOBJECT, {kStock | BLACK_BRUSH}).Rectangle(0, 0, 10, 10)
           .Record(EMR_SELECTOBJECT, {kStock | GRAY_BRUSH}).Rectangle(10, 0, 20, 10)
           .Record(EMR_SELECTOBJECT, {kStock | DC_BRUSH}).Rectangle(20, 0, 30, 10);
     }, kBlack, kGray, kWhite, true},
    {"stock flag alone is WHITE_BRUSH", [](EmfWriter& w) {
       // WHITE_BRUSH is stock index 0, so the bare flag is a valid selection and not an empty one.
       w.SelectStock(NULL_PEN).SelectStock(BLACK_BRUSH).Record(EMR_SELECTOBJECT, {kStock})
           .Rectangle(0, 0, 10, 10);
     }, kWhite, Canvas::kBackground, Canvas::kBackground, true},
    {"unknown stock indexes and non-brush stock objects leave the brush", [](EmfWriter& w) {
       // Three ways to miss: 9 is a gap in the stock numbering, DEFAULT_PALETTE exists but can't
       // be selected with SelectObject, and 0x7FFFFFFF sets every index bit. The black brush must
       // survive each.
       w.SelectStock(NULL_PEN).SelectStock(BLACK_BRUSH).Record(EMR_SELECTOBJECT, {kStock | 9})
           .Rectangle(0, 0, 10, 10).Record(EMR_SELECTOBJECT, {kStock | DEFAULT_PALETTE})
           .Rectangle(10, 0, 20, 10).Record(EMR_SELECTOBJECT, {kStock | 0x7FFFFFFF})
           .Rectangle(20, 0, 30, 10);
     }, kBlack, kBlack, kBlack, true},
    {"stock 20 is the default bitmap: nothing reaches the canvas", [](EmfWriter& w) {
       // Once the default bitmap is selected, drawing goes there, so the marker is lost too and
       // this is the one case that expects none. The canvas keeps its background since At reads
       // its own bitmap.
       w.SelectStock(NULL_PEN).SelectStock(BLACK_BRUSH).Record(EMR_SELECTOBJECT, {kStock | 20})
           .Rectangle(0, 0, 10, 10);
     }, Canvas::kBackground, Canvas::kBackground, Canvas::kBackground, false},
    {"deleting stock, 0 or unknown indexes is ignored", [](EmfWriter& w) {
       w.SelectStock(NULL_PEN).SelectStock(BLACK_BRUSH).Record(EMR_DELETEOBJECT, {kStock | BLACK_BRUSH})
           .Rectangle(0, 0, 10, 10).Record(EMR_DELETEOBJECT, {0}).Record(EMR_DELETEOBJECT, {5000})
           .Rectangle(10, 0, 20, 10);
     }, kBlack, kBlack, Canvas::kBackground, true},
    {"a pen and a brush at the same index: the later replaces the entry", [](EmfWriter& w) {
       // There is no NULL_PEN in this case: the red pen stays selected and outlines the square,
       // while the sample at (5,5) lies inside and shows the blue brush.
       w.CreatePen(1, PS_SOLID, 1, RGB(255, 0, 0)).Select(1).CreateBrush(1, BS_SOLID, RGB(0, 0, 255), 0)
           .Select(1).Rectangle(0, 0, 10, 10);
     }, kBlue, Canvas::kBackground, Canvas::kBackground, true},
    // Malformed records are passed over and playback goes on.
    {"short RECTANGLE", [](EmfWriter& w) {
       // A rectangle needs four coordinates and gets three. The good rectangle after it shows that
       // playback carried on.
       w.SelectStock(NULL_PEN).SelectStock(BLACK_BRUSH).Record(EMR_RECTANGLE, {0, 0, 10})
           .Rectangle(10, 0, 20, 10);
     }, Canvas::kBackground, kBlack, Canvas::kBackground, true},
    {"POLYGON16 with more points than data", [](EmfWriter& w) {
       // After the bounds and the count of 100 there is room for three packed points only.
       w.SelectStock(NULL_PEN).SelectStock(BLACK_BRUSH)
           .Record(EMR_POLYGON16, {0, 0, 10, 10, 100, 0x00000000, 0x0000000A, 0x000A000A})
           .Rectangle(10, 0, 20, 10);
     }, Canvas::kBackground, kBlack, Canvas::kBackground, true},
    {"POLYGON16 with a huge count", [](EmfWriter& w) {
       // A size check in 32-bit arithmetic would wrap: 28 bytes of fixed fields plus 4 *
       // 0xFFFFFFFF comes to 24, which is less than the record's 32 bytes. The count has to be
       // compared without that overflow.
       w.SelectStock(NULL_PEN).SelectStock(BLACK_BRUSH).Record(EMR_POLYGON16, {0, 0, 10, 10, 0xFFFFFFFF, 0})
           .Rectangle(10, 0, 20, 10);
     }, Canvas::kBackground, kBlack, Canvas::kBackground, true},
    {"STRETCHDIBITS whose bits lie outside the record", [](EmfWriter& w) {
       qel::test::DibDesc d;
       d.width = 2;
       d.height = 2;
       d.bit_count = 24;
       // Two rows of two 24-bit pixels: 6 bytes each, padded to 8, makes 16. All zero means black,
       // so a picture drawn by mistake would show at (5,5).
       d.bits.assign(16, 0);
       w.SelectStock(NULL_PEN).SelectStock(BLACK_BRUSH);
       // Taken before the record is appended, because the patch below needs the offset where it
       // starts.
       const size_t start = w.NextRecordOffset();
       w.StretchDIBits(0, 0, 10, 10, 0, 0, 2, 2, qel::test::PackDib(d), DIB_RGB_COLORS, SRCCOPY);
       // Byte 56 follows the 8-byte record header, 16 bytes of bounds, six 4-byte coordinates and
       // the offset and size of the bitmap header. The new value plus the 16 bytes of bits is
       // 0x80000000, which turns negative in signed 32-bit arithmetic.
       w.PatchU32(start + 56, 0x7FFFFFF0u);  // offBitsSrc
       w.Rectangle(10, 0, 20, 10);
     }, Canvas::kBackground, kBlack, Canvas::kBackground, true},
};

TEST(EmfObjectTable, EdgeCasesMatchThePlatform) {
  for (const ObjectCase& c : kObjectCases) {
    SCOPED_TRACE(c.name);
    EmfWriter w = OneToOne();
    c.build(w);
    // The green marker shows that playback got to the end of the file. NULL_PEN is selected again
    // because a case may leave its own pen in the DC.
    w.CreateBrush(30, BS_SOLID, RGB(0, 255, 0), 0).Select(30).SelectStock(NULL_PEN).Rectangle(30, 30, 40, 40);
    Canvas canvas(40, 40);
    HGDIOBJ brush_before = GetCurrentObject(canvas.dc(), OBJ_BRUSH);
    // Playback has to report success even for the cases with malformed records; a skipped record
    // is not a failed playback.
    EXPECT_TRUE(Play(canvas.dc(), w.Finish(), RECT{0, 0, 40, 40}));
    EXPECT_EQ(canvas.At(5, 5), c.a);
    EXPECT_EQ(canvas.At(15, 5), c.b);
    EXPECT_EQ(canvas.At(25, 5), c.c);
    EXPECT_EQ(canvas.At(35, 35), c.marker ? kGreen : Canvas::kBackground);
    // The brush the caller had must be selected again, whatever the file selected or deleted.
    EXPECT_EQ(GetCurrentObject(canvas.dc(), OBJ_BRUSH), brush_before);
  }
}

TEST(EmfObjectTable, ObjectsBeyondNHandlesStillDraw) {
  EmfWriter w = OneToOne();
  // Slot 7 lies outside the table size declared below, so the player can't take the header's
  // handle count as the limit on slots.
  w.SelectStock(NULL_PEN).CreateBrush(7, BS_SOLID, RGB(255, 0, 0), 0).Select(7).Rectangle(0, 0, 10, 10);
  w.OverrideHandleCount(1);
  Canvas canvas(40, 40);
  Play(canvas.dc(), w.Finish(), RECT{0, 0, 40, 40});
  EXPECT_EQ(canvas.At(5, 5), kRed);
}

TEST(EmfObjectTable, EveryCreatedObjectIsGoneAfterPlayback) {
  EmfWriter w = OneToOne();
  // Brushes take slots 1 to 20 and pens 21 to 40, so each playback creates forty objects.
  for (uint32_t i = 1; i <= 20; ++i) w.CreateBrush(i, BS_SOLID, RGB(i, 0, 0), 0).CreatePen(i + 20, PS_SOLID, 1, 0);
  // The file ends with a brush and a pen still selected and deletes nothing itself. Cleanup
  // therefore has to take them out of the DC before it can delete them.
  w.Select(3).Select(23);
  const Bytes bytes = w.Finish();
  Canvas canvas(40, 40);
  HPEN probe_before = CreatePen(PS_SOLID, 1, 0);
  DeleteObject(probe_before);
  for (int round = 0; round < 3; ++round) Play(canvas.dc(), bytes, RECT{0, 0, 40, 40});
  // The handle table is back where it was: the same slot comes back for a new object.
  HPEN probe_after = CreatePen(PS_SOLID, 1, 0);
  EXPECT_EQ(GetObjectType(probe_after), DWORD{OBJ_PEN});
  DeleteObject(probe_after);
}

// ---- save / restore around playback ----------------------------------------------------------------

TEST(EmfSaveRestore, TheDcIsAsBeforeExceptTheCurrentPosition) {
  Canvas canvas(40, 40);
  HDC dc = canvas.dc();
  HBRUSH blue = CreateSolidBrush(RGB(0, 0, 255));
  // From here on the DC gets values that differ from its defaults, so a playback that reset the DC
  // instead of restoring it would fail as well.
  SelectObject(dc, blue);
  SetBkColor(dc, RGB(0, 255, 0));
  SetROP2(dc, R2_NOT);
  SetPolyFillMode(dc, WINDING);
  SetMapMode(dc, MM_ANISOTROPIC);
  SetWindowExtEx(dc, 2, 2, nullptr);
  // SaveDC returns the new depth of the save stack. Saving and restoring at once leaves the stack
  // unchanged, and the same probe after playback must give the same number.
  const int level = SaveDC(dc);
  RestoreDC(dc, -1);

  EmfWriter w = OneToOne();
  // Overrides most of what was set above and leaves two SaveDC records without a matching restore,
  // so the player has to unwind the file's saves as well as its own.
  w.SetBkColor(RGB(255, 0, 0)).SetRop2(R2_XORPEN).SetPolyFillMode(ALTERNATE).SelectStock(BLACK_BRUSH)
      .SetMapMode(MM_LOMETRIC).SaveDC().SaveDC().IntersectClipRect(0, 0, 5, 5).MoveTo(3, 4);
  EXPECT_TRUE(Play(dc, w.Finish(), RECT{0, 0, 40, 40}));

  EXPECT_EQ(GetCurrentObject(dc, OBJ_BRUSH), blue);
  EXPECT_EQ(GetBkColor(dc), RGB(0, 255, 0));
  EXPECT_EQ(GetROP2(dc), R2_NOT);
  EXPECT_EQ(GetPolyFillMode(dc), WINDING);
  EXPECT_EQ(GetMapMode(dc), MM_ANISOTROPIC);
  EXPECT_EQ(GetGraphicsMode(dc), GM_COMPATIBLE);
  RECT clip{};
  EXPECT_EQ(GetClipBox(dc, &clip), SIMPLEREGION);
  EXPECT_EQ(SaveDC(dc), level);
  RestoreDC(dc, -1);
  POINT cp{};
  GetCurrentPositionEx(dc, &cp);
  EXPECT_EQ(cp.x, 3);  // the metafile's last MoveToEx, in its logical units (as the platform leaves it)
  EXPECT_EQ(cp.y, 4);
  // The DC still holds the blue brush, which must be deselected before it can be deleted.
  SelectObject(dc, GetStockObject(WHITE_BRUSH));
  DeleteObject(blue);
}

TEST(EmfSaveRestore, RestoringPastTheFilesOwnSavesDropsThePlaybackMapping) {
  // Scale 2: a 200 x 200 frame of 20 logical units onto 40 x 40 pixels.
  auto build = [](int saves, int32_t restore) {
    EmfWriter w(RECTL{0, 0, 200, 200}, RECTL{0, 0, 19, 19}, SIZEL{1000, 1000}, SIZEL{100, 100});
    w.SelectStock(BLACK_BRUSH).SelectStock(NULL_PEN);
    for (int i = 0; i < saves; ++i) w.SaveDC();
    // White is selected ahead of the restore and black again after it, because the restore may
    // bring back an earlier brush and pen. Whichever way it goes, the rectangle is drawn black
    // without an outline, so only its position differs.
    w.SelectStock(WHITE_BRUSH).RestoreDC(restore).SelectStock(BLACK_BRUSH).SelectStock(NULL_PEN)
        .Rectangle(5, 5, 7, 7);
    return w.Finish();
  };
  // Negative arguments count back from the top and positive ones name a level. The results fit
  // playback holding one save beneath the file's own: with one save, RestoreDC(1) reaches it and
  // loses the mapping, while RestoreDC(3) after two saves undoes just the second. Level 0 does not
  // exist, so that restore does nothing.
  struct Row {
    int saves;
    int32_t restore;
    bool scaled;  // the rectangle lands at 10..13 (mapping kept) rather than 5..6
  } rows[] = {{0, -1, false}, {1, -2, false}, {1, 1, false}, {1, -1, true}, {2, -2, true},
              {1, 0, true}, {2, 3, true}};
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << row.saves << " saves, RestoreDC(" << row.restore << ")");
    Canvas canvas(40, 40);
    const int level = SaveDC(canvas.dc());
    RestoreDC(canvas.dc(), -1);
    Play(canvas.dc(), build(row.saves, row.restore), RECT{0, 0, 40, 40});
    // Units 5 to 7 at scale 2 cover pixels 10 to 13, so (12,12) is hit only with the mapping and
    // (5,5) only without it. Checking both also catches a rectangle that was not drawn.
    EXPECT_EQ(canvas.At(12, 12), row.scaled ? kBlack : Canvas::kBackground);
    EXPECT_EQ(canvas.At(5, 5), row.scaled ? Canvas::kBackground : kBlack);
    // Unlike the platform, the caller's own save levels survive.
    EXPECT_EQ(SaveDC(canvas.dc()), level);
  }
}

// ---- entry point and skipped records ------------------------------------------------------------

TEST(EmfPlayback, NullArgumentsAsThePlatform) {
  const Bytes bytes = OneToOne().Finish();
  HENHMETAFILE emf = SetEnhMetaFileBits(static_cast<UINT>(bytes.size()), bytes.data());
  Canvas canvas(4, 4);
  const RECT rect{0, 0, 4, 4};
  EXPECT_FALSE(PlayEnhMetaFile(canvas.dc(), nullptr, &rect));
  EXPECT_FALSE(PlayEnhMetaFile(canvas.dc(), emf, nullptr));
  EXPECT_TRUE(PlayEnhMetaFile(nullptr, emf, &rect));  // the platform reports success
  DeleteEnhMetaFile(emf);
  // The handle was just deleted, so it must be rejected like a null one.
  EXPECT_FALSE(PlayEnhMetaFile(canvas.dc(), emf, &rect));
}

TEST(EmfPlayback, EofInMidFileDoesNotStopPlayback) {
  EmfWriter w = OneToOne();
  // A well-formed end record: no palette entries, offset 16, and its own size of 8 + 3 * 4 = 20
  // repeated last. Nothing about it is malformed, so only its position is being tested.
  w.Record(EMR_EOF, {0, 16, 20}).SelectStock(NULL_PEN).SelectStock(BLACK_BRUSH).Rectangle(0, 0, 10, 10);
  Canvas canvas(40, 40);
  Play(canvas.dc(), w.Finish(), RECT{0, 0, 40, 40});
  EXPECT_EQ(canvas.At(5, 5), kBlack);
}

TEST(EmfSkipStats, CountsWhatPlaybackPassedOver) {
  EmfWriter w = OneToOne();
  const uint8_t emf_plus[8] = {'E', 'M', 'F', '+', 1, 0x40, 0, 0};
  // Two path records and the two odd types make the total of 4. The brush record has two of the
  // four values it needs, so it counts as bad and not as skipped.
  w.Record(EMR_WIDENPATH, {}).Record(EMR_WIDENPATH, {})
      .Record(117, {0, 0}).Record(500, {1, 2})
      .Comment(emf_plus).Record(EMR_CREATEBRUSHINDIRECT, {1, BS_SOLID});
  // The counters are not tied to a player, so counts from earlier playbacks would add to these
  // unless they are cleared first.
  qel::gdi::ResetEmfSkipStats();
  Canvas canvas(40, 40);
  Play(canvas.dc(), w.Finish(), RECT{0, 0, 40, 40});
  const qel::gdi::EmfSkipStats stats = qel::gdi::ReadEmfSkipStats();
  EXPECT_EQ(stats.skipped[EMR_WIDENPATH], 2u);
  EXPECT_EQ(stats.skipped[117], 1u);  // a type no record has
  // Types past the end of the array share its last slot, which keeps a large type from indexing
  // outside it.
  EXPECT_EQ(stats.skipped[qel::gdi::kEmfStatsTypes - 1], 1u);  // type 500
  EXPECT_EQ(stats.skipped[EMR_GDICOMMENT], 0u);                 // comments are not drawing
  EXPECT_EQ(stats.skipped_total, 4u);
  EXPECT_EQ(stats.bad_records, 1u);  // the short brush
  qel::gdi::ResetEmfSkipStats();
  EXPECT_EQ(qel::gdi::ReadEmfSkipStats().skipped_total, 0u);
}

}  // namespace

namespace {

TEST(EmfClipRegion, RegionsAreInReferencePixelsAndReplaceTheCallersClip) {
  // Scale 2; each row is a sequence of EXTSELECTCLIPRGN records, then a black 20 x 20 unit square.
  auto region = [](uint32_t mode, std::vector<RECT> rects) {
    // Builds the record's body, everything after type and size: the byte count of the region data,
    // the mode, then a 32-byte region header and 16 bytes for each rectangle. One rectangle gives
    // 32 + 16 = 48.
    qel::test::ByteSink s;
    const uint32_t n = static_cast<uint32_t>(rects.size());
    s.U32(32 + 16 * n);
    s.U32(mode);
    s.U32(32);
    s.U32(RDH_RECTANGLES);
    s.U32(n);
    s.U32(16 * n);
    for (int i = 0; i < 4; ++i) s.I32(0);  // bounds are not used
    for (const RECT& r : rects) {
      s.I32(r.left);
      s.I32(r.top);
      s.I32(r.right);
      s.I32(r.bottom);
    }
    return s.bytes();
  };
  struct Row {
    const char* name;
    bool caller_clip;
    // Played in order, so a later region combines with the clip the earlier ones left. The body in
    // the reset row has a data size of 0 and mode 5, RGN_COPY: a copy without a region, which
    // removes the clip.
    std::vector<Bytes> records;
    RECT painted;  // inclusive box of black pixels, as measured
    // Tells shapes with the same box apart. For "diff", 20 x 20 units give 40 x 40 = 1600 pixels
    // only if unclipped; the region is 10 x 10 units or 400 pixels, less a hole of 12 x 12 = 144,
    // leaving 256.
    int count;
  } rows[] = {
      {"copy", false, {region(RGN_COPY, {{2, 2, 8, 6}})}, {4, 4, 15, 11}, 96},
      {"or", false, {region(RGN_COPY, {{2, 2, 4, 4}}), region(RGN_OR, {{6, 6, 8, 8}})}, {4, 4, 15, 15}, 32},
      {"diff", false, {region(RGN_COPY, {{0, 0, 10, 10}}), region(RGN_DIFF, {{2, 2, 8, 8}})}, {0, 0, 19, 19}, 256},
      {"copy replaces the caller's clip", true, {region(RGN_COPY, {{2, 2, 18, 18}})}, {4, 4, 35, 35}, 1024},
      {"reset drops every clip", true, {region(RGN_COPY, {{2, 2, 4, 4}}), Bytes{0, 0, 0, 0, 5, 0, 0, 0}},
       {0, 0, 39, 39}, 1600},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EmfWriter w(RECTL{0, 0, 200, 200}, RECTL{0, 0, 19, 19}, SIZEL{1000, 1000}, SIZEL{100, 100});
    for (const Bytes& rec : row.records) w.RecordBytes(EMR_EXTSELECTCLIPRGN, rec);
    // The square covers the whole canvas at scale 2, so the black pixels are exactly the shape of
    // the clip.
    w.SelectStock(BLACK_BRUSH).SelectStock(NULL_PEN).Rectangle(0, 0, 20, 20);
    Canvas canvas(40, 40);
    // Narrower than the region in the file, which spans pixels 4 to 35. All 1024 pixels can be
    // painted only if this clip is replaced and not intersected.
    if (row.caller_clip) IntersectClipRect(canvas.dc(), 0, 0, 10, 30);
    Play(canvas.dc(), w.Finish(), RECT{0, 0, 40, 40});
    // Starts inside out, so the first black pixel sets all four sides. If nothing was painted it
    // stays that way and the comparisons fail.
    RECT box{40, 40, -1, -1};
    int count = 0;
    for (int y = 0; y < 40; ++y) {
      for (int x = 0; x < 40; ++x) {
        if (canvas.At(x, y) != kBlack) continue;
        ++count;
        box = {std::min<LONG>(box.left, x), std::min<LONG>(box.top, y), std::max<LONG>(box.right, x),
               std::max<LONG>(box.bottom, y)};
      }
    }
    EXPECT_EQ(count, row.count);
    EXPECT_EQ(box.left, row.painted.left);
    EXPECT_EQ(box.top, row.painted.top);
    EXPECT_EQ(box.right, row.painted.right);
    EXPECT_EQ(box.bottom, row.painted.bottom);
  }
}

}  // namespace

namespace {

TEST(EmfSaveRestore, BackgroundModeAndBrushOriginStayAsTheRecordsLeftThem) {
  Canvas canvas(8, 8);
  EmfWriter w = OneToOne();
  // The background colour is set along with the two exceptions to show that a restore did take
  // place: it goes back to white while the mode and the origin keep the file's values.
  w.SetBkMode(TRANSPARENT).SetBrushOrg(3, 4).SetBkColor(RGB(1, 2, 3));
  Play(canvas.dc(), w.Finish(), RECT{0, 0, 40, 40});
  EXPECT_EQ(GetBkMode(canvas.dc()), TRANSPARENT);
  POINT origin{};
  GetBrushOrgEx(canvas.dc(), &origin);
  EXPECT_EQ(origin.x, 3);
  EXPECT_EQ(origin.y, 4);
  EXPECT_EQ(GetBkColor(canvas.dc()), RGB(255, 255, 255));  // restored like everything else
}

TEST(EmfObjectTable, MonoBrushWithoutTableTakesTextAndBackgroundColours) {
  qel::test::DibDesc d;
  d.width = 8;
  d.height = 8;
  d.bit_count = 1;
  d.bits.assign(32, 0);
  // Rows of a 1-bit DIB are padded to 4 bytes, so 8 rows take 32 and each begins at row * 4. 0x55
  // is 01010101 with the leftmost pixel in the high bit: pixel 0 is a 0 bit and pixel 1 a 1 bit.
  for (int row = 0; row < 8; ++row) d.bits[static_cast<size_t>(row) * 4] = 0x55;
  // Neither DIB_RGB_COLORS (0) nor DIB_PAL_COLORS (1). With this usage the brush takes its two
  // colours from the DC, which is why the file sets both before it draws.
  constexpr uint32_t kDibPalIndices = 2;
  EmfWriter w = OneToOne();
  w.SetTextColor(RGB(0, 200, 0)).SetBkColor(RGB(200, 0, 200)).SelectStock(NULL_PEN);
  w.CreateMonoBrush(1, kDibPalIndices, qel::test::PackDib(d)).Select(1).Rectangle(0, 0, 8, 8);
  Canvas canvas(40, 40);
  Play(canvas.dc(), w.Finish(), RECT{0, 0, 40, 40});
  EXPECT_EQ(canvas.At(0, 0), 0x00C800u);  // 0 bits: text colour
  EXPECT_EQ(canvas.At(1, 0), 0xC800C8u);  // 1 bits: background colour
}

TEST(EmfPlayback, PolyPolygonFiguresClaimingTooManyPointsAreCutBack) {
  EmfWriter w = OneToOne();
  w.SelectStock(NULL_PEN).SelectStock(BLACK_BRUSH);
  const std::vector<std::vector<POINTL>> polys = {{{0, 0}, {10, 0}, {10, 10}, {0, 10}}, {{20, 0}, {30, 0}, {30, 10}}};
  const size_t start = w.NextRecordOffset();
  w.PolyPolygon16(polys);
  // Skips the 8-byte record header, 16 bytes of bounds, the figure and point counts, and the first
  // figure's own count. The first figure uses 4 of the 7 points, leaving 3 for one that now claims
  // 9.
  w.PatchU32(start + 8 + 16 + 8 + 4, 9);  // the second figure now claims 9 of the 7 points
  Canvas canvas(40, 40);
  Play(canvas.dc(), w.Finish(), RECT{0, 0, 40, 40});
  EXPECT_EQ(canvas.At(5, 5), kBlack);  // the first figure is intact
}

}  // namespace

namespace {

TEST(EmfMappingState, MetricModesMeasureTheDcPlayedIntoNotTheReference) {
  // Pins the metrics the expected numbers were measured with; they are global, so they have to be
  // reset once playback is done.
  qel::gdi::SetScreenMetrics(qel::gdi::ScreenMetrics{});  // the memory DC reports 1024 px / 271 mm
  // A printer-made file (corpus e2s-test-043): MM_HIMETRIC scales by the screen's 1024 / 27100.
  EmfWriter w(RECTL{0, -20999, 29699, 0}, RECTL{0, -9920, 14030, 0}, SIZEL{10205, 13181}, SIZEL{216, 279});
  // eM11 is the frame scale 1122 / 29699 * 100 * 216 / 10205 = 0.07996 times 1024 / 27100 =
  // 0.03779, or 0.0030215. Scaling by the reference device instead would give about 0.0378, some
  // 12 times too much. The window origin then gives eDx = -4233 * 0.0030215 = -12.79.
  w.SetMapMode(MM_HIMETRIC).SetWindowOrg(4233, -2117);
  const Bytes bytes = w.Finish();
  HENHMETAFILE emf = SetEnhMetaFileBits(static_cast<UINT>(bytes.size()), bytes.data());
  auto file = qel::gdi::LookupEmf(emf);
  Canvas canvas(8, 8);
  EmfPlayer player(canvas.dc(), *file);
  ASSERT_TRUE(player.Begin(RECT{0, 0, 1122, 794}));
  RecordCursor cursor(file->bytes.get(), file->chain_end);
  EmfRecord r;
  XFORM x{};
  while (cursor.Next(&r)) player.Play(r);
  // Has to be read before End, which takes the playback mapping out of the DC.
  GetWorldTransform(canvas.dc(), &x);
  player.End();
  DeleteEnhMetaFile(emf);
  qel::gdi::ResetScreenMetrics();
  // As Wine reports them after the same two records.
  EXPECT_EQ(x.eM11, 0.00302149891f);
  // Negative because the metric modes have y pointing up while device rows run down.
  EXPECT_EQ(x.eM22, -0.00302790967f);
  EXPECT_EQ(x.eDx, -12.7900047f);
  EXPECT_EQ(x.eDy, 787.589905f);
}

}  // namespace
