// Text scenarios: ExtTextOut / TextOut / PolyTextOut with faces, sizes, styles, charsets, alignments,
// rotations, widths, opaque and clipped rectangles on 24-bit and 8-bit canvases; the EMF text records
// (EXTTEXTOUTA/W, POLYTEXTOUTW, SMALLTEXTOUT, font record variants) and WMF text through the
// conversion. Both sides use the hermetic font set, so glyphs are expected to match exactly.
#include <cstring>
#include <string>
#include <vector>

#include "tests/conformance/scenario.h"

namespace qel::conformance {

namespace {

// Builds a list of named scenarios; nothing is drawn while the list is being built. Each scenario
// holds a canvas and one callback: direct cases store `draw`, which gets an HDC and a Log, while
// metafile cases store `emf` or `wmf`, which return what a writer's Finish gives. AddTextScenarios
// is the entry point and appends every group to the caller's vector. The small helpers (font
// builders, Payload, the Wmf record functions) are called from inside the callbacks. Because the
// callbacks run after the building functions have returned, they hold their inputs by value or
// point at literals and static tables; a new case has to do the same.
constexpr COLORREF kBlue = RGB(30, 60, 200);
constexpr COLORREF kOrange = RGB(250, 150, 10);
// LOGFONT byte values as the platform defines them (DEFAULT_CHARSET, NONANTIALIASED_QUALITY);
// spelled out because the linux api header does not carry those names yet.
constexpr BYTE kDefaultCharset = 1;
constexpr BYTE kNonAntialiasedQuality = 3;
// Record types the cross-compiler's headers leave out.
constexpr uint32_t kEmrSmallTextOut = 108;
constexpr uint32_t kEmrSetTextJustification = 120;

// One row of the plain ExtTextOutW table in AddTextScenarios. The scaled alignment cases there
// also fill one, only to reuse Font for the LOGFONTW.
struct TextCase {
  const char* name;
  const char* face;
  LONG height;     // LOGFONT height: negative = character height in pixels
  LONG weight;
  LONG escapement; // tenths of a degree
  UINT align;
  int bk_mode;
  UINT options;    // ETO_*
  // Reference point handed to ExtTextOutW. What it marks depends on `align`: with TA_RIGHT |
  // TA_BOTTOM, the point 78, 22 is the lower right corner of the text, not its start.
  int x, y;
};

LOGFONTW Font(const TextCase& c) {
  LOGFONTW f{};
  f.lfHeight = c.height;
  f.lfWeight = c.weight;
  f.lfEscapement = c.escapement;
  // Orientation follows escapement, because in the default GM_COMPATIBLE mode the platform turns
  // the baseline and the glyphs by one shared angle.
  f.lfOrientation = c.escapement;
  f.lfCharSet = kDefaultCharset;
  f.lfQuality = kNonAntialiasedQuality;  // antialiasing would make every edge pixel a judgement call
  // Stops after 31 characters so that the last of the 32 WCHARs keeps the zero from the
  // initializer and the name stays terminated. An empty face copies nothing and leaves the choice
  // to the font mapper.
  for (size_t i = 0; c.face[i] != 0 && i < 31; ++i) f.lfFaceName[i] = static_cast<WCHAR>(c.face[i]);
  return f;
}

// The same kind of text as a recording program leaves it: font record, alignment, EXTTEXTOUTW.
void AddEmfText(std::vector<Scenario>& out, const std::string& name, const test::EmfWriter::Font& font,
                uint32_t align, uint32_t options, bool with_dx) {
  // The metafile is made by a callback that copies the font and the flags, so the caller may reuse
  // or change its own Font afterwards.
  Scenario s;
  s.name = name;
  s.canvas = Rgb24(80, 24);
  s.emf = [font, align, options, with_dx] {
    // 80 x 24 pixels of the default reference device (1024 px per 271 mm), in 0.01 mm.
    test::EmfWriter w(RECTL{0, 0, 80 * 27100 / 1024, 24 * 20300 / 768}, RECTL{0, 0, 79, 23});
    // The background mode is tied to the rectangle option: with ETO_OPAQUE the character cells are
    // filled as well, otherwise only the glyphs are painted.
    w.SetTextColor(kBlue).SetBkColor(kOrange).SetBkMode(options & ETO_OPAQUE ? OPAQUE : TRANSPARENT);
    w.ExtCreateFontIndirectW(1, font).Select(1).SetTextAlign(align);
    // One width for each of the six characters in "Wg1|Ag", 48 units in total. With x = 3 the
    // origins fall at 3, 14, 23, 30, 34 and 43, and the run ends at 51.
    static const int32_t kDx[] = {11, 9, 7, 4, 9, 8};
    w.ExtTextOutW(3, 3, options, RECTL{4, 4, 30, 14}, "Wg1|Ag",
                  with_dx ? std::span<const int32_t>(kDx) : std::span<const int32_t>());
    // A stock font is selected before the delete so that object 1 is no longer in use when its
    // delete record plays.
    w.SelectStock(SYSTEM_FONT);
    w.Delete(1);
    return w.Finish();
  };
  out.push_back(std::move(s));
}

// ---- more direct calls ---------------------------------------------------------------------------

struct FontSpec {
  const char* face = "Arial";
  LONG height = -12;
  LONG weight = 400;
  LONG escapement = 0;
  BYTE italic = 0, underline = 0, strike = 0;
  BYTE charset = kDefaultCharset;
  BYTE quality = kNonAntialiasedQuality;
};

// Turns a FontSpec into a GDI font. The caller owns the handle and must select it out of the DC
// before deleting it; creation can give null, which AddDirect logs.
HFONT MakeFont(const FontSpec& f) {
  LOGFONTW lf{};
  lf.lfHeight = f.height;
  lf.lfWeight = f.weight;
  lf.lfEscapement = lf.lfOrientation = f.escapement;
  lf.lfItalic = f.italic;
  lf.lfUnderline = f.underline;
  lf.lfStrikeOut = f.strike;
  lf.lfCharSet = f.charset;
  lf.lfQuality = f.quality;
  // The copy ends at 31 characters, so the zeroed 32nd element always terminates the name.
  for (size_t i = 0; f.face[i] != 0 && i < 31; ++i) lf.lfFaceName[i] = static_cast<WCHAR>(f.face[i]);
  return CreateFontIndirectW(&lf);
}

// Widens each byte to the WCHAR of the same value, with no code page involved, and adds no
// terminator; callers therefore pass an explicit count.
std::vector<WCHAR> Wide(const char* text) {
  std::vector<WCHAR> w;
  // The step through uint8_t stops sign extension where char is signed: byte 0xE9 has to become
  // 0x00E9, not 0xFFE9.
  for (size_t i = 0; text[i] != 0; ++i) w.push_back(static_cast<WCHAR>(static_cast<uint8_t>(text[i])));
  return w;
}

// One scenario around a font selected into the canvas with the usual colours.
void AddDirect(std::vector<Scenario>& out, const std::string& name, Canvas canvas, FontSpec font, int bk_mode,
               std::function<void(HDC, Log&)> body) {
  Scenario s;
  s.name = name;
  s.canvas = std::move(canvas);
  // The callback owns copies of the font description and the body, so the scenario can be drawn
  // long after AddDirect has returned, and each run makes its own HFONT.
  s.draw = [font, bk_mode, body](HDC dc, Log& log) {
    HFONT f = MakeFont(font);
    // Only success is logged, since a handle's value says nothing that could be compared between
    // two implementations.
    log.Add("font", f != nullptr);
    HGDIOBJ old = SelectObject(dc, f);
    SetTextColor(dc, kBlue);
    SetBkColor(dc, kOrange);
    SetBkMode(dc, bk_mode);
    // The body starts with font, colours and background mode already set. Of the state it changes,
    // only the font selection is put back below; mapping, alignment and clipping stay as the body
    // leaves them.
    body(dc, log);
    // The old font goes back in first, because GDI must not be asked to delete a font that is
    // still selected.
    SelectObject(dc, old);
    DeleteObject(f);
  };
  out.push_back(std::move(s));
}

void AddMoreDirect(std::vector<Scenario>& out) {
  const Canvas c = Rgb24(80, 24);
  // Makes a body that performs one ExtTextOutW call. The inner lambda copies everything, including
  // the width vector and the rectangle, but `text` only as a pointer, so it has to be a literal or
  // something else that outlives the scenario.
  auto text_out = [](int x, int y, UINT options, const char* text, std::vector<INT> dx = {},
                     RECT clip = RECT{4, 4, 30, 14}) {
    return [=](HDC dc, Log& log) {
      const std::vector<WCHAR> w = Wide(text);
      // The rectangle is passed in every case; it takes effect only when the options hold
      // ETO_OPAQUE or ETO_CLIPPED. An empty `dx` becomes a null pointer, which asks for the font's
      // own advances.
      log.Add("ExtTextOutW", ExtTextOutW(dc, x, y, options, &clip, w.data(), static_cast<UINT>(w.size()),
                                         dx.empty() ? nullptr : dx.data()));
    };
  };
  FontSpec arial;
  AddDirect(out, "text_clipped_only", c, arial, TRANSPARENT, text_out(2, 2, ETO_CLIPPED, "Wg1|Ag"));
  AddDirect(out, "text_opaque_bkmode_opaque", c, arial, OPAQUE, text_out(2, 2, ETO_OPAQUE, "Wg1|Ag"));
  AddDirect(out, "text_opaque_clipped_bkopaque", c, arial, OPAQUE, text_out(2, 2, ETO_OPAQUE | ETO_CLIPPED, "Wg1|Ag"));
  AddDirect(out, "text_dx", c, arial, TRANSPARENT, text_out(2, 2, 0, "Wg1|Ag", {11, 9, 7, 4, 9, 8}));
  // Negative widths move the pen back. From x = 40 the origins are 40, 34, 43, 36, 40 and 49, and
  // the pen ends at 57, so cells overlap and, in OPAQUE mode, the painting order shows.
  AddDirect(out, "text_dx_negative", c, arial, OPAQUE, text_out(40, 2, 0, "Wg1|Ag", {-6, 9, -7, 4, 9, 8}));
  AddDirect(out, "text_pdy", c, arial, TRANSPARENT,
            text_out(2, 6, ETO_PDY, "Wg1|Ag", {11, 2, 9, -3, 7, 0, 4, 4, 9, -1, 8, 0}));
  AddDirect(out, "text_rtlreading_ignorelanguage", c, arial, TRANSPARENT,
            text_out(2, 2, ETO_RTLREADING | ETO_IGNORELANGUAGE, "Wg1|Ag"));
  // The array holds glyph numbers rather than characters, so the count of 7 includes both zeros;
  // neither of them ends the string.
  AddDirect(out, "text_glyph_index", c, arial, TRANSPARENT, [](HDC dc, Log& log) {
    // Indices into the face itself (both sides map Arial to the same file); 0 is the missing glyph.
    static const WORD kGlyphs[] = {58, 74, 20, 95, 36, 0, 3};
    log.Add("ExtTextOutW", ExtTextOutW(dc, 2, 2, ETO_GLYPH_INDEX, nullptr, reinterpret_cast<LPCWSTR>(kGlyphs), 7,
                                       nullptr));
  });
  FontSpec styled = arial;
  styled.underline = styled.strike = 1;
  AddDirect(out, "text_underline_strikeout", c, styled, TRANSPARENT, text_out(2, 2, 0, "Wg1|Ag"));
  AddDirect(out, "text_underline_strikeout_dx", c, styled, OPAQUE, text_out(2, 2, 0, "Wg1|Ag", {11, 9, 7, 4, 9, 8}));
  FontSpec italic = arial;
  italic.italic = 1;
  italic.weight = 700;
  AddDirect(out, "text_bold_italic", c, italic, TRANSPARENT, text_out(2, 2, 0, "Wg1|Ag"));
  // Angles in tenths of a degree: 45, 180, 270 and 315 degrees. The text is centred on its
  // baseline in the middle of a square canvas, so it has similar room in every direction.
  for (const int esc : {450, 1800, 2700, 3150}) {
    FontSpec r = arial;
    r.escapement = esc;
    AddDirect(out, "text_escapement_" + std::to_string(esc), Rgb24(48, 48), r, OPAQUE, [](HDC dc, Log& log) {
      SetTextAlign(dc, TA_BASELINE | TA_CENTER);
      const std::vector<WCHAR> w = Wide("Wg1|Ag");
      log.Add("ExtTextOutW", ExtTextOutW(dc, 24, 24, 0, nullptr, w.data(), 6, nullptr));
    });
  }
  // Every alignment of turned text: the baseline offsets and centring round as the platform's do.
  for (const int esc : {450, 900, 1800, 2700}) {
    for (const UINT align : {TA_LEFT | TA_TOP, TA_RIGHT | TA_TOP, TA_CENTER | TA_TOP, TA_LEFT | TA_BOTTOM,
                             TA_RIGHT | TA_BOTTOM, TA_LEFT | TA_BASELINE, TA_RIGHT | TA_BASELINE,
                             TA_CENTER | TA_BASELINE}) {
      FontSpec r = arial;
      r.escapement = esc;
      AddDirect(out, "text_turned_" + std::to_string(esc) + "_align" + std::to_string(align), Rgb24(100, 100), r,
                TRANSPARENT, [align](HDC dc, Log& log) {
                  SetTextAlign(dc, align);
                  const std::vector<WCHAR> w = Wide("Wg1|Ag");
                  log.Add("ExtTextOutW", ExtTextOutW(dc, 50, 50, 0, nullptr, w.data(), 6, nullptr));
                });
    }
  }
  // Turned text under a page scale: the glyph origins are cut in logical units, then mapped (a
  // flipped y axis sends the run down the page); with and without widths.
  struct TurnedMapCase {
    const char* name;
    int window, viewport;  // both axes; a negative viewport extent flips y
    int escapement;
  };
  static const TurnedMapCase kTurnedMapped[] = {
      {"seven_tenths_300", 10, 7, 300}, {"three_halves_450", 2, 3, 450},     {"five_quarters_1350", 4, 5, 1350},
      {"nine_twentieths_3150", 20, 9, 3150}, {"flip_seven_tenths_450", 10, -7, 450}};
  for (const TurnedMapCase& m : kTurnedMapped) {
    // Both variants share the row's font and mapping and differ only in whether the widths come
    // from the font or from the array.
    for (const bool with_dx : {false, true}) {
      FontSpec r = arial;
      r.height = -18;
      r.escapement = m.escapement;
      AddDirect(out, std::string("text_turned_mapped_") + m.name + (with_dx ? "_dx" : ""), Rgb24(100, 100), r,
                TRANSPARENT, [m, with_dx](HDC dc, Log& log) {
                  // The mode has to be set before the extents, which the platform ignores while
                  // the DC is still in MM_TEXT.
                  SetMapMode(dc, MM_ANISOTROPIC);
                  SetWindowExtEx(dc, m.window, m.window, nullptr);
                  // The x extent takes the absolute value so that only y can flip: a viewport of
                  // -7 gives the extents 7 and -7.
                  SetViewportExtEx(dc, m.viewport < 0 ? -m.viewport : m.viewport, m.viewport, nullptr);
                  // With both origins at 50, 50 the logical point 50, 50 stays on device pixel 50,
                  // 50 whatever the scale or flip, so the text always hangs from the middle of the
                  // canvas.
                  SetWindowOrgEx(dc, 50, 50, nullptr);
                  SetViewportOrgEx(dc, 50, 50, nullptr);
                  const std::vector<WCHAR> w = Wide("Wg1|Ag");
                  // Logical widths, most of which have no whole device size: at seven tenths the
                  // first one, 17, comes to 11.9 pixels, so rounding decides where the next glyph
                  // lands.
                  static const INT kDx[] = {17, 11, 9, 5, 13, 10};
                  log.Add("ExtTextOutW", ExtTextOutW(dc, 50, 50, 0, nullptr, w.data(), 6, with_dx ? kDx : nullptr));
                });
    }
  }
  AddDirect(out, "text_extra_justification", c, arial, OPAQUE, [](HDC dc, Log& log) {
    SetTextCharacterExtra(dc, 2);
    // Shares 7 extra units among the two spaces of "a b c". Seven does not divide evenly, so the
    // case also covers how the odd unit is given out.
    SetTextJustification(dc, 7, 2);
    const std::vector<WCHAR> w = Wide("a b c");
    log.Add("ExtTextOutW", ExtTextOutW(dc, 2, 2, 0, nullptr, w.data(), 5, nullptr));
    // Clears the justification, so the second line differs from natural spacing only by the -1
    // after each character.
    SetTextJustification(dc, 0, 0);
    SetTextCharacterExtra(dc, -1);
    log.Add("TextOutW", TextOutW(dc, 2, 12, w.data(), 5));
  });
  AddDirect(out, "text_updatecp", c, arial, TRANSPARENT, [](HDC dc, Log& log) {
    // With TA_UPDATECP the text starts at the current position and the coordinates passed to
    // TextOutW are ignored. The 50, 50 below is therefore a decoy, and a run drawn there would
    // show at once.
    SetTextAlign(dc, TA_UPDATECP);
    MoveToEx(dc, 3, 1, nullptr);
    const std::vector<WCHAR> a = Wide("Wg"), b = Wide("1|A");
    log.Add("first", TextOutW(dc, 50, 50, a.data(), 2));
    // Starts where the first run left the current position, so a wrong advance in the first run
    // shifts this one too.
    log.Add("second", TextOutW(dc, 50, 50, b.data(), 3));
    POINT p{};
    GetCurrentPositionEx(dc, &p);
    log.Add("cp.x", p.x);
    log.Add("cp.y", p.y);
    // The same mechanism from the right edge: the run has to end at the current position, and the
    // logged x shows how far and which way the position moved.
    SetTextAlign(dc, TA_UPDATECP | TA_RIGHT | TA_BOTTOM);
    MoveToEx(dc, 76, 22, nullptr);
    log.Add("right", TextOutW(dc, 0, 0, b.data(), 3));
    GetCurrentPositionEx(dc, &p);
    log.Add("cp.x right", p.x);
  });
  AddDirect(out, "text_clip_region", c, arial, OPAQUE, [](HDC dc, Log& log) {
    // Columns 6 to 59 remain visible, less a hole over columns 14 to 21 and rows 6 to 9, since
    // right and bottom edges are exclusive. The clip region is no longer a single rectangle, and
    // both glyphs and opaque cells must respect it.
    IntersectClipRect(dc, 6, 0, 60, 24);
    ExcludeClipRect(dc, 14, 6, 22, 10);
    const std::vector<WCHAR> w = Wide("Wg1|Ag");
    log.Add("ExtTextOutW", ExtTextOutW(dc, 2, 2, 0, nullptr, w.data(), 6, nullptr));
  });
  AddDirect(out, "text_rop2_not", c, arial, OPAQUE, [](HDC dc, Log& log) {
    // The binary raster operation belongs to pens and filled shapes; the inverting mode would make
    // it plain if it leaked into the glyphs or their background.
    SetROP2(dc, R2_NOT);
    const std::vector<WCHAR> w = Wide("Wg1|Ag");
    log.Add("ExtTextOutW", ExtTextOutW(dc, 2, 2, 0, nullptr, w.data(), 6, nullptr));
  });
  // Charset 204 is RUSSIAN_CHARSET, and TextOutA converts its bytes by the code page of the
  // selected font's charset. The same bytes under the usual font would give other characters.
  AddDirect(out, "text_textout_a_russian", c, FontSpec{"Arial", -12, 400, 0, 0, 0, 0, 204}, TRANSPARENT,
            [](HDC dc, Log& log) {
              // The space also ends the hex escape before it. The count passed below is 5, which
              // leaves out the terminator.
              static const char kText[] = "\xC0\xE1\xE2 \xDF";
              log.Add("TextOutA", TextOutA(dc, 2, 2, kText, 5));
            });
  // All four bytes are above 0x7F, so each one depends on the code page conversion. The widths
  // count characters, one for each byte here.
  AddDirect(out, "text_textout_a_ansi", c, arial, TRANSPARENT, [](HDC dc, Log& log) {
    static const char kText[] = "\xE9\xFC\x80\xA9";
    const INT dx[] = {9, 9, 12, 9};
    log.Add("ExtTextOutA", ExtTextOutA(dc, 2, 2, 0, nullptr, kText, 4, dx));
  });
  // Charset 2 is SYMBOL_CHARSET. The second call uses the codes of the first plus 0xF000 ('a' is
  // 0x61, hence 0xF061), so both rows address the same four glyphs, once by byte and once through
  // the private use area.
  AddDirect(out, "text_symbol_font", c, FontSpec{"Symbol", -14, 400, 0, 0, 0, 0, 2}, TRANSPARENT,
            [](HDC dc, Log& log) {
              static const char kText[] = "abgW";
              log.Add("TextOutA", TextOutA(dc, 2, 2, kText, 4));
              const WCHAR pua[] = {0xF061, 0xF062, 0xF067, 0xF057};
              log.Add("TextOutW", TextOutW(dc, 2, 12, pua, 4));
            });
  AddDirect(out, "text_polytextout", c, arial, OPAQUE, [](HDC dc, Log& log) {
    const std::vector<WCHAR> a = Wide("Wg"), b = Wide("1|A");
    static INT dx[] = {8, 8, 8};
    // Zeroing matters for the first entry: it sets no flags, rectangle or widths, so it draws as
    // plain text. The second adds an opaque rectangle and its own three widths. The string vectors
    // have to live until PolyTextOutW returns.
    POLYTEXTW t[2] = {};
    t[0].x = 2;
    t[0].y = 1;
    t[0].n = 2;
    t[0].lpstr = a.data();
    t[1].x = 40;
    t[1].y = 10;
    t[1].n = 3;
    t[1].lpstr = b.data();
    t[1].uiFlags = ETO_OPAQUE;
    t[1].rcl = RECT{38, 8, 70, 23};
    t[1].pdx = dx;
    log.Add("PolyTextOutW", PolyTextOutW(dc, t, 2));
  });
  FontSpec big = arial;
  big.height = -20;
  big.quality = 0;  // DEFAULT_QUALITY: grey at this size
  // Grey edges are mixed with what lies beneath, so a patterned background tests the blend against
  // more than one destination colour.
  AddDirect(out, "text_grey_24", Rgb24(80, 24, Background::kPattern), big, TRANSPARENT,
            text_out(1, 1, 0, "Wg1|Ag"));
  AddDirect(out, "text_grey_32", Rgb32(80, 24), big, OPAQUE, text_out(1, 1, 0, "Wg1|Ag"));
  AddDirect(out, "text_grey_cube8", Cube8(80, 24), big, TRANSPARENT, text_out(1, 1, 0, "Wg1|Ag"));
  AddDirect(out, "text_aliased_grey8", Grey8(80, 24), arial, OPAQUE, text_out(2, 2, 0, "Wg1|Ag"));
  AddDirect(out, "text_mapped_flip_y", Rgb24(80, 24), FontSpec{"Arial", -24}, TRANSPARENT, [](HDC dc, Log& log) {
    // Both axes are halved and y is flipped: 50 / -100 gives -1/2. Logical 4, -4 lands on device
    // 2, 2, and 4, -26 on 2, 13. The 24-unit font is 12 pixels high and the widths 20, 18, 14, 8,
    // 18, 16 become 10, 9, 7, 4, 9, 8.
    SetMapMode(dc, MM_ANISOTROPIC);
    SetWindowExtEx(dc, 200, -100, nullptr);
    SetViewportExtEx(dc, 100, 50, nullptr);
    const std::vector<WCHAR> w = Wide("Wg1|Ag");
    static const INT dx[] = {20, 18, 14, 8, 18, 16};
    log.Add("no dx", ExtTextOutW(dc, 4, -4, 0, nullptr, w.data(), 6, nullptr));
    log.Add("dx", ExtTextOutW(dc, 4, -26, 0, nullptr, w.data(), 6, dx));
  });
  AddDirect(out, "text_advanced_rotate", Rgb24(48, 48), arial, OPAQUE, [](HDC dc, Log& log) {
    // Must come first, since SetWorldTransform fails in GM_COMPATIBLE mode.
    SetGraphicsMode(dc, GM_ADVANCED);
    // A turn by 30 degrees (cosine 0.866, sine 0.5) followed by a shift of 14, 4. The text origin
    // 2, 2 goes to about 14.73, 6.73, so it falls between pixels.
    const XFORM x{0.8660254f, 0.5f, -0.5f, 0.8660254f, 14, 4};
    SetWorldTransform(dc, &x);
    const std::vector<WCHAR> w = Wide("Wg1|Ag");
    log.Add("ExtTextOutW", ExtTextOutW(dc, 2, 2, 0, nullptr, w.data(), 6, nullptr));
  });
  // GM_ADVANCED aligns in device space and rounds each width on its own.
  struct AdvancedCase {
    const char* name;
    XFORM xf;
    UINT align;
    bool with_dx;
  };
  // The y mirror maps row 20 to 48 - 20 = 28 and the x mirror maps column 28 to 60 - 28 = 32, so
  // both stay on the canvas. At 0.75 the widths 9, 8, 5, 9 scale to 6.75, 6, 3.75, 6.75; rounded
  // one by one they add up to 24, while the scaled total is 23.25.
  static const AdvancedCase kAdvanced[] = {
      {"text_advanced_mirror_y_top", {1, 0, 0, -1, 0, 48}, TA_TOP | TA_LEFT, false},
      {"text_advanced_mirror_y_center_dx", {1, 0, 0, -1, 0, 48}, TA_TOP | TA_CENTER, true},
      {"text_advanced_mirror_x", {-1, 0, 0, 1, 60, 0}, TA_BASELINE | TA_CENTER, true},
      {"text_advanced_scale_dx", {0.75f, 0, 0, 0.75f, 3.3f, 2.6f}, TA_TOP | TA_CENTER, true},
  };
  for (const AdvancedCase& a : kAdvanced) {
    AddDirect(out, a.name, Rgb24(60, 48), arial, OPAQUE, [a](HDC dc, Log& log) {
      SetGraphicsMode(dc, GM_ADVANCED);
      SetWorldTransform(dc, &a.xf);
      SetTextAlign(dc, a.align);
      const std::vector<WCHAR> w = Wide("Wg|A");
      static const INT kDx[] = {9, 8, 5, 9};
      log.Add("ExtTextOutW", ExtTextOutW(dc, 28, 20, 0, nullptr, w.data(), 4, a.with_dx ? kDx : nullptr));
    });
  }
  // Five fonts are drawn nine rows apart, at y = 0, 9, 18, 27 and 36. The taller ones overlap
  // their neighbours, which TRANSPARENT mode allows without wiping out earlier rows.
  AddDirect(out, "text_faces_sizes", Rgb24(96, 48), arial, TRANSPARENT, [](HDC dc, Log& log) {
    // The Arial entry has a positive height, which the platform takes as the cell height, whereas
    // negative ones give the character height.
    static const FontSpec kFonts[] = {{"Times New Roman", -9}, {"Courier New", -13}, {"Arial", 16},
                                      {"Tahoma", -11}, {"Times New Roman", -17, 700, 0, 1}};
    int y = 0;
    for (const FontSpec& f : kFonts) {
      HFONT font = MakeFont(f);
      HGDIOBJ old = SelectObject(dc, font);
      const std::vector<WCHAR> w = Wide("Quick Wg1|");
      log.Add("TextOutW", TextOutW(dc, 1, y, w.data(), static_cast<int>(w.size())));
      y += 9;
      // Each font is swapped out before it is deleted, which returns the DC to the wrapper's font
      // for the next round.
      SelectObject(dc, old);
      DeleteObject(font);
    }
  });
}

// ---- EMF records --------------------------------------------------------------------------------

using Body = std::function<void(test::EmfWriter&)>;

// EMF counterpart of AddDirect: the body only adds records, and the wrapper supplies the writer,
// the usual colours, TRANSPARENT mode and the Finish call. Bodies choose their own font, usually
// through FontRecord.
void AddEmfBody(std::vector<Scenario>& out, const std::string& name, Canvas canvas, Body body,
                bool mask_pair = false) {
  Scenario s;
  s.name = name;
  s.canvas = std::move(canvas);
  s.mask_pair = mask_pair;
  // Read from the scenario, not from the parameter, which has just been moved from.
  const int32_t w = s.canvas.width, h = s.canvas.height;
  s.emf = [body, w, h] {
    // The frame is in 0.01 mm and the bounds in pixels with inclusive edges. An 80 x 24 canvas
    // gives a frame of 2117 x 634 and bounds of 0, 0, 79, 23.
    test::EmfWriter e(RECTL{0, 0, w * 27100 / 1024, h * 20300 / 768}, RECTL{0, 0, w - 1, h - 1});
    e.SetTextColor(kBlue).SetBkColor(kOrange).SetBkMode(TRANSPARENT);
    body(e);
    return e.Finish();
  };
  out.push_back(std::move(s));
}

// Little-endian record payloads for the records the writer has no helper for.
struct Payload {
  std::vector<uint8_t> b;
  Payload& U32(uint32_t v) {
    // Lowest byte first, whatever the host's byte order: 84 is stored as 54 00 00 00 in hex.
    // Negative values come in cast to unsigned and keep their two's complement bits.
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
    return *this;
  }
  Payload& F32(float f) {
    uint32_t v = 0;
    // Copies the bits of the float, since converting the value to an integer would lose the
    // fraction and the format.
    std::memcpy(&v, &f, 4);
    return U32(v);
  }
  Payload& U16(uint16_t v) {
    b.push_back(static_cast<uint8_t>(v));
    b.push_back(static_cast<uint8_t>(v >> 8));
    return *this;
  }
  // Fills with zeros up to a multiple of four counted from the start of the payload, so 5 bytes
  // become 8. An already aligned payload is left alone.
  Payload& Pad() {
    while (b.size() % 4 != 0) b.push_back(0);
    return *this;
  }
};

// EXTCREATEFONTINDIRECTW with `tail` bytes after the LOGFONTW (0: LOGFONTW only, 348 - 92 for
// ENUMLOGFONTEXW, more for ENUMLOGFONTEXDV with its design vector).
void FontRecord(test::EmfWriter& e, uint32_t index, const FontSpec& f, size_t tail) {
  Payload p;
  // Index, then the five LONGs of LOGFONTW: height, width 0, escapement, orientation, weight. With
  // the eight byte fields and 32 WCHARs below, that is 20 + 8 + 64 = 92 bytes after the index.
  p.U32(index).U32(static_cast<uint32_t>(f.height)).U32(0).U32(static_cast<uint32_t>(f.escapement))
      .U32(static_cast<uint32_t>(f.escapement)).U32(static_cast<uint32_t>(f.weight));
  for (uint8_t v : {f.italic, f.underline, f.strike, f.charset, uint8_t{0}, uint8_t{0}, f.quality, uint8_t{0}})
    p.b.push_back(v);
  // Always writes 32 WCHARs and pads with zeros, because the record has a fixed layout. A face of
  // at most 31 characters keeps a terminator.
  for (size_t i = 0; i < 32; ++i) p.U16(i < std::strlen(f.face) ? static_cast<uint8_t>(f.face[i]) : 0);
  if (tail >= 8 + 348 - 92) {
    // ENUMLOGFONTEXDV: full name, style, script, then the design vector (signature, no axes).
    p.b.resize(p.b.size() + 348 - 92, 0);
    p.U32(0x08007664).U32(0);
  } else {
    p.b.resize(p.b.size() + tail, 0);
  }
  e.RecordBytes(EMR_EXTCREATEFONTINDIRECTW, p.b);
  // Creating and selecting go together here, so the next text record already uses this font.
  e.Select(index);
}

void AddEmfRecords(std::vector<Scenario>& out) {
  const Canvas c = Rgb24(80, 24);
  const FontSpec arial;
  for (const auto& [name, tail] : {std::pair<const char*, size_t>{"emf_font_logfont_only", 0},
                                   {"emf_font_enumlogfontexw", 348 - 92},
                                   {"emf_font_enumlogfontexdv", 8 + 348 - 92}}) {
    // A plain copy for the lambda to capture, because capturing a structured binding is not
    // accepted by every compiler and standard level.
    const size_t t = tail;
    AddEmfBody(out, name, c, [t](test::EmfWriter& e) {
      FontRecord(e, 1, FontSpec{"Times New Roman", -13, 700}, t);
      e.ExtTextOutW(2, 2, 0, RECTL{0, 0, 0, 0}, "Wg1|Ag", {});
    });
  }
  // EXTTEXTOUTA in the code page of the selected font's charset.
  AddEmfBody(out, "emf_exttextouta_russian", c, [](test::EmfWriter& e) {
    FontRecord(e, 1, FontSpec{"Arial", -12, 400, 0, 0, 0, 0, 204}, 0);
    Payload p;
    const uint8_t text[] = {0xC0, 0xE1, 0xE2, 0x20, 0xDF};
    // Bounds, graphics mode and the two scale factors: 28 bytes, which together with the 8-byte
    // record header put the text block at offset 36.
    p.U32(0).U32(0).U32(79).U32(23).U32(GM_COMPATIBLE).F32(0).F32(0);
    // Reference point, 5 characters, string offset, options, rectangle, width offset. Offsets
    // count from the start of the record: 36 + 40 = 76 for the string, and its five bytes padded
    // to eight put the widths at 84. A change in the text length must be carried into both.
    p.U32(2).U32(2).U32(5).U32(76).U32(0).U32(0).U32(0).U32(0).U32(0).U32(84);
    for (uint8_t v : text) p.b.push_back(v);
    p.Pad();
    for (uint32_t d : {9u, 8u, 8u, 4u, 9u}) p.U32(d);
    e.RecordBytes(EMR_EXTTEXTOUTA, p.b);
  });
  AddEmfBody(out, "emf_polytextoutw", c, [](test::EmfWriter& e) {
    FontRecord(e, 1, FontSpec{}, 0);
    e.SetBkMode(OPAQUE);
    Payload p;
    p.U32(0).U32(0).U32(79).U32(23).U32(GM_COMPATIBLE).F32(0).F32(0).U32(2);
    // two EMRTEXT blocks, then their strings and widths
    const uint32_t base = 8 + 32 + 2 * 40;
    // The first block has two characters at 120 and a width offset of 0, as no widths are stored
    // for it.
    p.U32(2).U32(1).U32(2).U32(base).U32(0).U32(0).U32(0).U32(0).U32(0).U32(0);
    // The second string follows the first's four bytes, at 124. It ends at 130, and the padding
    // after the strings moves the widths to 132, which is base + 12.
    p.U32(40).U32(10).U32(3).U32(base + 4).U32(ETO_OPAQUE).U32(38).U32(8).U32(70).U32(23).U32(base + 12);
    p.U16('W').U16('g').U16('1').U16('|').U16('A').Pad();
    for (uint32_t d : {8u, 8u, 8u}) p.U32(d);
    e.RecordBytes(EMR_POLYTEXTOUTW, p.b);
  });
  for (const bool small_chars : {false, true}) {
    AddEmfBody(out, small_chars ? "emf_smalltextout_small_chars" : "emf_smalltextout", c,
               [small_chars](test::EmfWriter& e) {
                 FontRecord(e, 1, FontSpec{}, 0);
                 Payload p;
                 // The two flags go together with the layout below: 0x0200 marks one byte for each
                 // character and 0x0100 marks the missing rectangle. Flags and layout must change
                 // together, or a reader takes text bytes for a rectangle.
                 const uint32_t options = small_chars ? 0x0200u | 0x0100u : ETO_OPAQUE;
                 p.U32(2).U32(2).U32(6).U32(options).U32(GM_COMPATIBLE).F32(0).F32(0);
                 if (!small_chars) p.U32(1).U32(1).U32(40).U32(16);
                 for (char ch : std::string("Wg1|Ag")) {
                   if (small_chars) {
                     p.b.push_back(static_cast<uint8_t>(ch));
                   } else {
                     p.U16(static_cast<uint8_t>(ch));
                   }
                 }
                 // The short form has 28 + 6 = 34 bytes and is filled to 36; the wide form has 28
                 // + 16 + 12 = 56 and needs nothing.
                 p.Pad();
                 e.RecordBytes(kEmrSmallTextOut, p.b);
               });
  }
  // A GM_COMPATIBLE record under a flipped, scaled mapping: upright glyphs sized by the scale.
  AddEmfBody(out, "emf_text_compatible_flipped", c, [](test::EmfWriter& e) {
    // Same mapping, font and positions as the direct case text_mapped_flip_y, so the record path
    // can be held against the plain call.
    e.SetMapMode(MM_ANISOTROPIC).SetWindowExt(200, -100).SetViewportExt(100, 50);
    FontRecord(e, 1, FontSpec{"Arial", -24}, 0);
    static const int32_t kDx[] = {20, 18, 14, 8, 18, 16};
    e.ExtTextOutW(4, -4, 0, RECTL{0, 0, 0, 0}, "Wg1|Ag", {});
    e.ExtTextOutW(4, -26, 0, RECTL{0, 0, 0, 0}, "Wg1|Ag", kDx);
  });
  AddEmfBody(out, "emf_text_advanced_record", Rgb24(48, 48), [](test::EmfWriter& e) {
    e.SetWorldTransform(XFORM{0.8660254f, 0.5f, -0.5f, 0.8660254f, 14, 4});
    FontRecord(e, 1, FontSpec{}, 0);
    // The graphics mode is carried by the text record itself, hence the extra argument; the world
    // transform alone does not state it.
    e.ExtTextOutW(2, 2, 0, RECTL{0, 0, 0, 0}, "Wg1|Ag", {}, GM_ADVANCED);
  });
  AddEmfBody(out, "emf_text_justification", c, [](test::EmfWriter& e) {
    FontRecord(e, 1, FontSpec{}, 0);
    // Extra space first, then the number of breaks: 9 units over the two spaces of "a b c". The
    // WMF record further down has the two in the opposite order.
    e.Record(kEmrSetTextJustification, {9, 2});
    e.SetBkMode(OPAQUE);
    e.ExtTextOutW(2, 2, 0, RECTL{0, 0, 0, 0}, "a b c", {});
  });
  // The plug-in's mask passes: 8-bit DIB_PAL_COLORS canvas, painted white then black.
  for (const Background bg : {Background::kPaintWhite, Background::kPaintBlack}) {
    AddEmfBody(out, bg == Background::kPaintWhite ? "emf_text_maskwhite" : "emf_text_maskblack",
               PluginMask8(80, 24, bg), [](test::EmfWriter& e) {
                 // Underlined, and with quality 0 in place of the non-antialiased default of the
                 // other cases.
                 FontRecord(e, 1, FontSpec{"Arial", -20, 400, 0, 0, 1, 0, kDefaultCharset, 0}, 0);
                 e.SetBkMode(OPAQUE);
                 e.ExtTextOutW(2, 1, ETO_CLIPPED, RECTL{0, 0, 70, 20}, "Wg1|Ag", {});
               },
               true);
  }
}

// ---- WMF text through the conversion ------------------------------------------------------------

using Placeable = test::WmfWriter::Placeable;

// Writes the 16-bit form of the font: five words, eight bytes, then the face as bytes with its
// terminator. A height of -12 is stored as 0xFFF4. Nothing is selected here; callers follow with
// SelectObject(0), as the font is the first object they create.
void WmfFont(test::WmfWriter& w, const FontSpec& f) {
  Payload p;
  for (LONG v : {f.height, LONG{0}, f.escapement, f.escapement, f.weight}) p.U16(static_cast<uint16_t>(v));
  for (uint8_t v : {f.italic, f.underline, f.strike, f.charset, uint8_t{0}, uint8_t{0}, f.quality, uint8_t{0}})
    p.b.push_back(v);
  for (size_t i = 0; f.face[i] != 0; ++i) p.b.push_back(static_cast<uint8_t>(f.face[i]));
  p.b.push_back(0);
  w.RecordBytes(0x02FB, p.b);
}

void WmfTextOut(test::WmfWriter& w, int16_t x, int16_t y, const std::string& text) {
  Payload p;
  p.U16(static_cast<uint16_t>(text.size()));
  for (char ch : text) p.b.push_back(static_cast<uint8_t>(ch));
  // The string is filled to a whole word while the count keeps the true length: "Hello" is written
  // with count 5 and six bytes.
  if (p.b.size() % 2 != 0) p.b.push_back(0);
  // This record stores y before x and places both after the string, the reverse of the argument
  // order.
  p.U16(static_cast<uint16_t>(y)).U16(static_cast<uint16_t>(x));
  w.RecordBytes(0x0521, p.b);
}

void WmfExtTextOut(test::WmfWriter& w, int16_t x, int16_t y, uint16_t options, RECT r, const std::string& text,
                   std::vector<int16_t> dx) {
  Payload p;
  p.U16(static_cast<uint16_t>(y)).U16(static_cast<uint16_t>(x)).U16(static_cast<uint16_t>(text.size())).U16(options);
  // The rectangle is in the record only when one of these flags is set. Writing it regardless
  // would push its words into the place where a reader expects the string.
  if (options & (ETO_OPAQUE | ETO_CLIPPED)) {
    for (LONG v : {r.left, r.top, r.right, r.bottom}) p.U16(static_cast<uint16_t>(v));
  }
  for (char ch : text) p.b.push_back(static_cast<uint8_t>(ch));
  // Keeps the widths on a word boundary. For "odd", 8 + 3 = 11 bytes become 12 before the first
  // width; an empty `dx` adds nothing after the string.
  if (p.b.size() % 2 != 0) p.b.push_back(0);
  for (int16_t d : dx) p.U16(static_cast<uint16_t>(d));
  w.RecordBytes(0x0A32, p.b);
}

void AddWmf(std::vector<Scenario>& out, const std::string& name, Canvas canvas,
            std::function<void(test::WmfWriter&)> body, std::optional<Placeable> placeable) {
  Scenario s;
  s.name = name;
  s.canvas = std::move(canvas);
  // The placeable header arrives as an argument at build time, so the same body can be finished
  // with a header or without one.
  s.wmf = [body](std::optional<Placeable> p) {
    test::WmfWriter w;
    body(w);
    w.OverrideObjectCount(4);
    return w.Finish(p);
  };
  s.placeable = placeable;
  out.push_back(std::move(s));
}

// Gives the placeable header its size. Units per inch set the physical extent: 800 x 300 at 960
// per inch equals 80 x 30 at 96, so both boxes used here match the 80 x 30 canvas at 96 dpi.
Placeable Box(int16_t right, int16_t bottom, uint16_t inch) {
  Placeable p;
  p.right = right;
  p.bottom = bottom;
  p.units_per_inch = inch;
  return p;
}

void AddWmfText(std::vector<Scenario>& out) {
  const Canvas c = Rgb24(80, 30);
  auto colours = [](test::WmfWriter& w) {
    // A COLORREF keeps red in the lowest byte, so kBlue is 0x00C83C1E and goes out as the words
    // 0x3C1E and 0x00C8, low word first.
    w.Record(0x0209, {static_cast<uint16_t>(kBlue & 0xFFFF), static_cast<uint16_t>(kBlue >> 16)});
    w.SetBkColor(kOrange);
  };
  // Text only: the converted frame comes from the text's bounds alone (the plug-in sizes by it).
  AddWmf(out, "wmf_text_only", c,
         [colours](test::WmfWriter& w) {
           colours(w);
           w.SetBkMode(TRANSPARENT);
           WmfFont(w, FontSpec{"Arial", -12});
           w.SelectObject(0);
           WmfTextOut(w, 10, 5, "Wg1|Ag");
         },
         std::nullopt);
  // Sets neither font nor background mode, so the result rests on the defaults that playback
  // starts with.
  AddWmf(out, "wmf_text_default_font", c,
         [colours](test::WmfWriter& w) {
           colours(w);
           WmfTextOut(w, 3, 3, "Hello");
         },
         std::nullopt);
  AddWmf(out, "wmf_text_mapped", c,
         [colours](test::WmfWriter& w) {
           // Ten logical units to a pixel on the canvas: the 120-unit font is 12 pixels high and
           // the text point 400, 200 lies at 40, 20.
           w.SetMapMode(MM_ANISOTROPIC).SetWindowOrg(0, 0).SetWindowExt(800, 300);
           colours(w);
           w.SetBkMode(TRANSPARENT);
           w.Rectangle(0, 0, 800, 300);
           WmfFont(w, FontSpec{"Times New Roman", -120, 700});
           w.SelectObject(0);
           w.Record(0x012E, {TA_BASELINE | TA_CENTER});
           WmfTextOut(w, 400, 200, "Wg1|Ag");
         },
         Box(800, 300, 960));
  AddWmf(out, "wmf_exttextout_dx_opaque_clipped", c,
         [colours](test::WmfWriter& w) {
           colours(w);
           w.SetBkMode(OPAQUE);
           WmfFont(w, FontSpec{"Arial", -12, 400, 0, 0, 1});
           w.SelectObject(0);
           WmfExtTextOut(w, 4, 4, ETO_OPAQUE | ETO_CLIPPED, RECT{2, 2, 40, 14}, "Wg1|Ag", {11, 9, 7, 4, 9, 8});
           WmfExtTextOut(w, 4, 16, ETO_OPAQUE, RECT{2, 15, 70, 28}, "Wg1|Ag", {});
           // With options 0 the empty rectangle is not written. Three characters make the string
           // length odd, which exercises the padding before the widths.
           WmfExtTextOut(w, 50, 2, 0, RECT{}, "odd", {6, 6, 6});
         },
         std::nullopt);
  AddWmf(out, "wmf_text_align_rotated", Rgb24(60, 60),
         [colours](test::WmfWriter& w) {
           colours(w);
           w.SetBkMode(TRANSPARENT);
           WmfFont(w, FontSpec{"Arial", -12, 400, 900});
           w.SelectObject(0);
           // The alignment is changed between the two runs, so they lie on opposite sides of the
           // gap between 30, 30 and 32, 32.
           w.Record(0x012E, {TA_RIGHT | TA_BOTTOM});
           WmfTextOut(w, 30, 30, "Wg1|Ag");
           w.Record(0x012E, {TA_LEFT | TA_TOP});
           WmfTextOut(w, 32, 32, "Wg");
         },
         std::nullopt);
  AddWmf(out, "wmf_text_charset_extra", c,
         [colours](test::WmfWriter& w) {
           colours(w);
           w.SetBkMode(TRANSPARENT);
           WmfFont(w, FontSpec{"Arial", -12, 400, 0, 0, 0, 0, 204});
           w.SelectObject(0);
           w.Record(0x0108, {2});            // SETTEXTCHAREXTRA
           // The text below holds exactly one space, so the whole extra of 6 goes to it, on top of
           // the 2 units added after every character.
           w.Record(0x020A, {1, 6});         // SETTEXTJUSTIFICATION: count 1, extra 6
           WmfTextOut(w, 2, 2, "\xC0\xE1 \xDF");
         },
         Box(80, 30, 96));
}

}  // namespace

// Width arrays played into a rectangle of another size from a frame that does not start at 0: the
// frame mapping then has a fractional device offset, and the glyph columns show how each width
// reaches the device (as a point through the whole mapping, or only scaled).
void AddEmfTextPlacement(std::vector<Scenario>& out) {
  struct PlacementCase {
    const char* name;
    int32_t frame_left, frame_top;  // 0.01 mm
    double scale;                   // playback rectangle / frame pixels
    uint32_t graphics_mode;
    int mirror;                     // 0 none, 1 window y extent negative, 2 window x extent negative
    bool pdy = false;               // dashes stepped by (x, y) pairs instead
  };
  // The offsets become fractions of a pixel: 13 hundredths of a millimetre is about 0.49 pixel
  // across, and 271 is about 10.24. The scales then magnify or shrink that fraction, which decides
  // how glyph positions round.
  static const PlacementCase kCases[] = {
      {"emf_text_place_offset13_075", 13, 6, 0.75, GM_COMPATIBLE, 0},
      {"emf_text_place_offset13_130", 13, 6, 1.3, GM_COMPATIBLE, 0},
      {"emf_text_place_offset271_270", 271, 135, 2.7, GM_COMPATIBLE, 0},
      {"emf_text_place_offset13_130_advanced", 13, 6, 1.3, GM_ADVANCED, 0},
      {"emf_text_place_offset1000_075_flip_y", 1000, 500, 0.75, GM_COMPATIBLE, 1},
      {"emf_text_place_offset13_075_mirror_x", 13, 6, 0.75, GM_COMPATIBLE, 2},
      {"emf_text_place_offset13_150_mirror_x_advanced", 13, 6, 1.5, GM_ADVANCED, 2},
      {"emf_text_place_pdy_offset13_075", 13, 13, 0.75, GM_COMPATIBLE, 0, true},
      {"emf_text_place_pdy_offset271_130_flip_y", 271, 142, 1.3, GM_COMPATIBLE, 1, true},
  };
  constexpr int32_t kW = 80, kH = 20;  // frame size in reference pixels
  for (const PlacementCase& c : kCases) {
    Scenario s;
    s.name = c.name;
    // Rounded to the nearest pixel: at 0.75 the 80 x 20 frame plays into 60 x 15, at 1.3 into 104
    // x 26.
    const int32_t w = static_cast<int32_t>(kW * c.scale + 0.5), h = static_cast<int32_t>(kH * c.scale + 0.5);
    // The canvas is two pixels larger and playback starts at 1, 1, which leaves a one-pixel border
    // where anything painted outside the rectangle would show.
    s.canvas = Rgb24(w + 2, h + 2);
    s.play_rect = RECT{1, 1, 1 + w, 1 + h};
    s.emf = [c] {
      const RECTL frame{c.frame_left, c.frame_top, c.frame_left + kW * 27100 / 1024, c.frame_top + kH * 20300 / 768};
      test::EmfWriter e(frame, RECTL{0, 0, 0, 0});
      // Whole reference pixels of the frame's corner, cut off toward zero: 271 gives 10 and 1000
      // gives 37. The part cut off remains as the fractional offset under test.
      const int32_t fx = c.frame_left * 1024 / 27100, fy = c.frame_top * 768 / 20300;
      int32_t x = fx + 2, y = fy + 15;
      if (c.mirror != 0) e.SetMapMode(MM_ANISOTROPIC).SetViewportExt(1, 1);
      if (c.mirror == 1) {
        // This origin reflects y inside the frame, as device y = 2 * fy + kH - y. The y chosen
        // next, fy + kH - 15, thus returns to fy + 15, the same baseline as in the unmirrored
        // cases.
        e.SetWindowExt(1, -1).SetWindowOrg(0, 2 * fy + kH);
        y = fy + kH - 15;
      } else if (c.mirror == 2) {
        // The same reflection for x. A start at fx + kW - 2 comes out at fx + 2, while for
        // GM_ADVANCED a start at fx + 2 comes out at fx + 78, near the right edge, leaving room
        // for the 67 units that run left.
        e.SetWindowExt(-1, 1).SetWindowOrg(2 * fx + kW, 0);
        // Upright text still runs right on the device; mirrored GM_ADVANCED text runs left.
        x = c.graphics_mode == GM_ADVANCED ? fx + 2 : fx + kW - 2;
      }
      test::EmfWriter::Font font;
      font.height = -12;
      font.face = "Liberation Mono";
      font.quality = kNonAntialiasedQuality;
      e.SetTextColor(kBlue).SetBkMode(TRANSPARENT);
      e.ExtCreateFontIndirectW(1, font).Select(1).SetTextAlign(TA_LEFT | TA_BASELINE);
      static const int32_t kDx[] = {9, 10, 11, 7, 13, 8, 9};
      static const int32_t kPairs[] = {10, 3, 10, 5, 10, -4, 10, 7, 10, 2, 10, -6, 10, 1};
      // Vertical bars make horizontal positions readable, flat dashes make the vertical steps
      // readable. The pair array holds two numbers for each of the seven characters, as ETO_PDY
      // requires.
      if (c.pdy) {
        e.ExtTextOutW(x, y, ETO_PDY, RECTL{0, 0, 0, 0}, "-------", kPairs, c.graphics_mode);
      } else {
        e.ExtTextOutW(x, y, 0, RECTL{0, 0, 0, 0}, "|||||||", kDx, c.graphics_mode);
      }
      e.SelectStock(SYSTEM_FONT);
      e.Delete(1);
      return e.Finish();
    };
    out.push_back(std::move(s));
  }
}

// Text in the default OPAQUE background mode under a playback scale: the background box of the
// cell is where a shape of the same colour underneath shows whether a row more or less is painted.
void AddEmfOpaqueCells(std::vector<Scenario>& out) {
  struct FaceCase {
    const char* tag;
    const char* face;
    int32_t height, weight;
  };
  static const FaceCase kFaces[] = {{"carlito_bold_10", "Carlito", -10, 700}, {"arial_12", "Arial", -12, 400}};
  static const struct {
    const char* tag;
    uint32_t align;
  } kAligns[] = {{"top", TA_TOP}, {"baseline", TA_BASELINE}, {"bottom", TA_BOTTOM}};
  constexpr int32_t kW = 60, kH = 20;  // frame size in reference pixels
  for (const FaceCase& f : kFaces) {
    // Playback scale in thousandths, kept as an integer so it can go straight into the name. Two
    // faces, four scales and three alignments make 24 scenarios.
    for (const int permille : {750, 1295, 1300, 2700}) {
      const double scale = permille / 1000.0;
      for (const auto& a : kAligns) {
        Scenario s;
        s.name = std::string("emf_text_opaque_cell_") + f.tag + "_" + a.tag + "_" + std::to_string(permille);
        // At 750 the 60 x 20 frame plays into 45 x 15 on a canvas of 47 x 17; the spare border
        // shows any cell row painted outside the rectangle.
        const int32_t w = static_cast<int32_t>(kW * scale + 0.5), h = static_cast<int32_t>(kH * scale + 0.5);
        s.canvas = Rgb24(w + 2, h + 2);
        s.play_rect = RECT{1, 1, 1 + w, 1 + h};
        s.emf = [f, a] {
          const RECTL frame{13, 6, 13 + kW * 27100 / 1024, 6 + kH * 20300 / 768};
          test::EmfWriter e(frame, RECTL{0, 0, 0, 0});
          test::EmfWriter::Font font;
          font.height = f.height;
          font.weight = f.weight;
          font.face = f.face;
          font.quality = kNonAntialiasedQuality;
          e.SetTextColor(kBlue).SetBkColor(kOrange).SetBkMode(OPAQUE);
          e.ExtCreateFontIndirectW(1, font).Select(1).SetTextAlign(a.align);
          // Each alignment gets its own reference row within the 20-row frame: the cell hangs from
          // row 3, stands with its baseline on row 12, or rests its bottom on row 17.
          const int32_t y = a.align == TA_TOP ? 3 : a.align == TA_BASELINE ? 12 : 17;
          e.ExtTextOutW(2, y, 0, RECTL{0, 0, -1, -1}, "Wg|", {});
          e.SelectStock(SYSTEM_FONT);
          e.Delete(1);
          return e.Finish();
        };
        out.push_back(std::move(s));
      }
    }
  }
}

// Appends all groups to `out` in a fixed order and leaves what is already there untouched. Each
// case must have its own name, as the name is what tells the entries apart.
void AddTextScenarios(std::vector<Scenario>& out) {
  AddMoreDirect(out);
  AddEmfTextPlacement(out);
  AddEmfOpaqueCells(out);
  AddEmfRecords(out);
  AddWmfText(out);

  test::EmfWriter::Font arial;
  arial.height = -12;
  arial.face = "Arial";
  AddEmfText(out, "emf_text_arial_dx", arial, TA_LEFT | TA_TOP, 0, true);
  AddEmfText(out, "emf_text_arial_nodx", arial, TA_LEFT | TA_TOP, 0, false);
  AddEmfText(out, "emf_text_opaque_clipped", arial, TA_LEFT | TA_TOP, ETO_OPAQUE | ETO_CLIPPED, true);
  test::EmfWriter::Font rotated = arial;
  // Escapement and orientation are set to the same 90 degrees, as Font and MakeFont do for the
  // direct calls.
  rotated.escapement = rotated.orientation = 900;
  AddEmfText(out, "emf_text_rotated", rotated, TA_LEFT | TA_TOP, 0, true);
  test::EmfWriter::Font bold;
  bold.height = -14;
  bold.weight = 700;
  bold.face = "Times New Roman";
  AddEmfText(out, "emf_text_times_bold_baseline", bold, TA_BASELINE | TA_LEFT, 0, true);

  // The first row has an empty face with height and weight 0, so the font mapper picks everything.
  // The last row is the one with options, and so the only one that passes a rectangle.
  static const TextCase kCases[] = {
      {"text_default_font", "", 0, 0, 0, TA_LEFT | TA_TOP, TRANSPARENT, 0, 2, 2},
      {"text_arial_12", "Arial", -12, 400, 0, TA_LEFT | TA_TOP, TRANSPARENT, 0, 2, 2},
      {"text_times_bold_14", "Times New Roman", -14, 700, 0, TA_LEFT | TA_TOP, TRANSPARENT, 0, 2, 2},
      {"text_courier_opaque", "Courier New", -11, 400, 0, TA_LEFT | TA_TOP, OPAQUE, 0, 2, 2},
      {"text_baseline_center", "Arial", -12, 400, 0, TA_CENTER | TA_BASELINE, TRANSPARENT, 0, 40, 16},
      {"text_right_bottom", "Arial", -12, 400, 0, TA_RIGHT | TA_BOTTOM, TRANSPARENT, 0, 78, 22},
      {"text_rotated_90", "Arial", -12, 400, 900, TA_LEFT | TA_TOP, TRANSPARENT, 0, 2, 22},
      {"text_eto_opaque_clipped", "Arial", -12, 400, 0, TA_LEFT | TA_TOP, TRANSPARENT,
       ETO_OPAQUE | ETO_CLIPPED, 2, 2},
  };
  for (const TextCase& c : kCases) {
    Scenario s;
    s.name = c.name;
    s.canvas = Rgb24(80, 24);
    // Copies the row and builds the font at draw time, so no GDI object exists before the scenario
    // is run.
    s.draw = [c](HDC dc, Log& log) {
      const LOGFONTW lf = Font(c);
      HFONT font = CreateFontIndirectW(&lf);
      log.Add("font", font != nullptr);
      HGDIOBJ old = SelectObject(dc, font);
      SetTextColor(dc, kBlue);
      SetBkColor(dc, kOrange);
      SetBkMode(dc, c.bk_mode);
      SetTextAlign(dc, c.align);
      static const char kText[] = "Wg1|Ag";
      // Eight zeroed elements for six characters; the call passes the count 6 and does not rely on
      // the terminator.
      WCHAR text[8] = {};
      for (size_t i = 0; kText[i] != 0; ++i) text[i] = static_cast<WCHAR>(kText[i]);
      const RECT clip{4, 4, 30, 14};
      log.Add("ExtTextOutW", ExtTextOutW(dc, c.x, c.y, c.options, c.options ? &clip : nullptr, text, 6, nullptr));
      SelectObject(dc, old);
      DeleteObject(font);
    };
    out.push_back(std::move(s));
  }

  // TA_TOP and TA_BOTTOM text under a page scale: the offset from the reference point to the
  // baseline goes through whole logical units, so it lands half a pixel off the device metric and
  // the half rounds one way under an upright y axis and the other under a flipped one. That
  // distance reaches the device as a point does, so a window origin's fraction of a pixel moves
  // the rounding too (the _origin rows, reduced from WMF charts drawn under ScaleViewportExt).
  struct ScaledAlignCase {
    const char* name;
    const char* face;  // "" for the stock System font
    LONG height;       // logical
    int window_y, viewport_y;
    UINT align;
    int window_org_y = 0;
  };
  static const ScaledAlignCase kScaledAlign[] = {
      {"text_scaled_top_arial_1_5", "Arial", -12, 2, 3, TA_LEFT | TA_TOP},
      {"text_scaled_bottom_arial_1_5", "Arial", -12, 2, 3, TA_LEFT | TA_BOTTOM},
      {"text_scaled_top_arial_flip_1_5", "Arial", -12, 2, -3, TA_LEFT | TA_TOP},
      {"text_scaled_bottom_times_flip_1_5", "Times New Roman", -25, 2, -3, TA_LEFT | TA_BOTTOM},
      {"text_scaled_top_mono_2_5", "Liberation Mono", -12, 2, 5, TA_LEFT | TA_TOP},
      {"text_scaled_top_system_1_5", "", 0, 2, 3, TA_LEFT | TA_TOP},
      {"text_scaled_bottom_system_flip_2_3", "", 0, 3, -7, TA_LEFT | TA_BOTTOM},
      {"text_scaled_top_times_origin_1_55", "Times New Roman", -21, 430, 667, TA_LEFT | TA_TOP, -15},
      {"text_scaled_bottom_times_origin_1_63", "Times New Roman", -21, 430, 700, TA_LEFT | TA_BOTTOM, -11},
      {"text_scaled_top_arial_flip_origin_2_09", "Arial", -16, 430, -900, TA_LEFT | TA_TOP, -15},
      {"text_scaled_bottom_arial_flip_origin_2_48", "Arial", -16, 430, -1066, TA_LEFT | TA_BOTTOM, -3},
  };
  for (const ScaledAlignCase& c : kScaledAlign) {
    Scenario s;
    s.name = c.name;
    s.canvas = Rgb24(120, 96);
    s.draw = [c](HDC dc, Log& log) {
      SetMapMode(dc, MM_ANISOTROPIC);
      // The window origin is subtracted before scaling: -15 with 667 over 430 shifts the page by
      // about 23.27 pixels, and that fraction is what the origin rows add.
      SetWindowOrgEx(dc, 0, c.window_org_y, nullptr);
      SetWindowExtEx(dc, 1, c.window_y, nullptr);
      SetViewportExtEx(dc, 1, c.viewport_y, nullptr);
      // A flipped axis counts upward from the viewport origin, so it is placed at the bottom of
      // the 96-row canvas; otherwise the text would land above row 0.
      SetViewportOrgEx(dc, 0, c.viewport_y < 0 ? 96 : 0, nullptr);
      // Only the face, height, weight and angle of this row are read, by Font; the rest fills the
      // remaining fields.
      const TextCase t{c.name, c.face, c.height, 400, 0, c.align, TRANSPARENT, 0, 0, 0};
      const LOGFONTW lf = Font(t);
      // An empty face means the stock System font: `font` stays null and the next line selects the
      // stock object instead, as it also would if creation failed.
      HFONT font = c.face[0] != 0 ? CreateFontIndirectW(&lf) : nullptr;
      HGDIOBJ old = SelectObject(dc, font != nullptr ? static_cast<HGDIOBJ>(font) : GetStockObject(SYSTEM_FONT));
      SetTextColor(dc, kBlue);
      SetBkMode(dc, TRANSPARENT);
      SetTextAlign(dc, c.align);
      // The reference point sits at device row 48 on both axes' orientations.
      const int scale = c.viewport_y < 0 ? -c.viewport_y : c.viewport_y;
      // Undoes the scale in whole numbers. At 2 : 3 this gives 32, which maps back to exactly 48;
      // at 2 : 5 it gives 19, which maps to 47.5, so the division may leave the point a little off
      // row 48. The origin is added because mapping subtracts it again.
      const int y = 48 * c.window_y / scale + c.window_org_y;
      static const WCHAR kText[] = {'H', 'g', '|', 'E'};
      // One glyph of the raster font: its advances under a page scale are another matter.
      log.Add("TextOutW", TextOutW(dc, 4, y, kText, c.face[0] != 0 ? 4 : 1));
      SelectObject(dc, old);
      // Only a font created here is deleted; the stock font belongs to the system.
      if (font != nullptr) DeleteObject(font);
    };
    out.push_back(std::move(s));
  }
}

}  // namespace qel::conformance
