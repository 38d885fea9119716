// The Windows-shaped face of the linux GDI layer: the types, structures, constants and functions that
// the plug-in, the metafile player and the tests use under their platform names, so that the same source
// compiles against <windows.h> on win32. Only names the Windows headers also define belong here;
// host-only extras live in qel_gdi_host.h.
//
// Layout: structures keep the platform's field order and natural alignment. LONG is 32 bits (as on
// Windows), pointers and ULONG_PTR are 64 bits on linux x86_64, so a structure that holds a pointer or
// ULONG_PTR is larger than its win32 twin; each such difference is noted at its size check.
#pragma once

#include <cstddef>
#include <cstdint>

// ---------------------------------------------------------------------------------------------------
// Scalar types
// ---------------------------------------------------------------------------------------------------
#define WINAPI
#define CALLBACK
#define CONST const
#define VOID void
#ifndef TRUE
// Guarded so that a definition from an earlier header stands. Platform calls report success as any
// nonzero BOOL, so test results against FALSE rather than comparing them with TRUE.
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif

typedef uint8_t BYTE;
typedef uint16_t WORD;
typedef uint32_t DWORD;
// int32_t rather than long, because long is 64 bits on linux x86_64 and would double every LONG
// field: RECT would grow from 16 to 32 bytes and fail its size check below.
typedef int32_t LONG;
typedef uint32_t ULONG;
typedef int16_t SHORT;
typedef uint16_t USHORT;
typedef int INT;
typedef unsigned int UINT;
typedef int BOOL;
typedef char CHAR;
// As a uint16_t this is the same type as WORD and USHORT, so overloads cannot tell text from
// numbers. Neither L"..." (wchar_t) nor u"..." (char16_t) literals convert to const WCHAR* without
// a cast.
typedef uint16_t WCHAR;  // UTF-16 code unit, as stored in metafiles (wchar_t is 32 bits on linux)
typedef float FLOAT;
typedef DWORD COLORREF;
typedef intptr_t INT_PTR;
typedef uintptr_t UINT_PTR;
typedef intptr_t LONG_PTR;
typedef uintptr_t ULONG_PTR;
// Wide enough to hold a pointer, which is why LOWORD and the other splitting macros go through it:
// a handle or an LPARAM can be passed without a narrowing cast.
typedef ULONG_PTR DWORD_PTR;
typedef int64_t LONGLONG;
typedef uint64_t ULONGLONG;

typedef void* LPVOID;
typedef const void* LPCVOID;
typedef BYTE* LPBYTE;
typedef BYTE* PBYTE;
typedef WORD* LPWORD;
typedef DWORD* LPDWORD;
typedef LONG* LPLONG;
// On linux INT* and LONG* are both int*, and UINT* and DWORD* are both unsigned int*. Under the
// Windows headers LONG and DWORD are built on long, so code that mixes these pointers compiles
// here but not on win32.
typedef INT* LPINT;
typedef FLOAT* PFLOAT;
typedef COLORREF* LPCOLORREF;
typedef CHAR* LPSTR;
typedef const CHAR* LPCSTR;
typedef WCHAR* LPWSTR;
typedef const WCHAR* LPCWSTR;

// Handles: distinct incomplete types so that a pen cannot be passed where a DC is expected. HANDLE and
// HGDIOBJ are untyped (void*) as on Windows, so every typed GDI handle converts to them implicitly.
typedef void* HANDLE;
// The implicit conversion goes one way only. In C++ a void* needs a cast to become a typed handle,
// so a caller of SelectObject writes (HPEN)SelectObject(...) to keep the old pen.
typedef void* HGDIOBJ;
// For HDC this yields struct HDC__; typedef struct HDC__* HDC, with the closing semicolon supplied
// at the use. The structs are left incomplete, so a handle cannot be dereferenced or sized by
// mistake.
#define QEL_DECLARE_HANDLE(name) \
  struct name##__;               \
  typedef struct name##__* name
QEL_DECLARE_HANDLE(HDC);
QEL_DECLARE_HANDLE(HBITMAP);
QEL_DECLARE_HANDLE(HBRUSH);
QEL_DECLARE_HANDLE(HPEN);
QEL_DECLARE_HANDLE(HPALETTE);
QEL_DECLARE_HANDLE(HFONT);
QEL_DECLARE_HANDLE(HRGN);
QEL_DECLARE_HANDLE(HENHMETAFILE);
QEL_DECLARE_HANDLE(HMETAFILE);
QEL_DECLARE_HANDLE(HWND);
QEL_DECLARE_HANDLE(HINSTANCE);
QEL_DECLARE_HANDLE(HCOLORSPACE);
// A plain alias, so HMODULE and HINSTANCE are one type and convert freely, unlike the handles
// declared above.
typedef HINSTANCE HMODULE;
#undef QEL_DECLARE_HANDLE

// ---------------------------------------------------------------------------------------------------
// Helper macros
// ---------------------------------------------------------------------------------------------------
#define RGB(r, g, b) \
  ((COLORREF)(((BYTE)(r) | ((WORD)((BYTE)(g)) << 8)) | (((DWORD)(BYTE)(b)) << 16)))
// The top byte tells the kind of COLORREF: 0 for RGB, 1 for a palette index, 2 for a
// palette-matched colour. PALETTERGB(0x11, 0x22, 0x33) is 0x02332211, with red in the lowest byte.
#define PALETTERGB(r, g, b) (0x02000000 | RGB(r, g, b))
// The WORD cast keeps a large index out of the marker byte: index 65541 wraps to 5 and gives
// 0x01000005.
#define PALETTEINDEX(i) ((COLORREF)(0x01000000 | (DWORD)(WORD)(i)))
#define DIBINDEX(n) ((COLORREF)(0x10FF0000 | (DWORD)(WORD)(n)))
#define GetRValue(rgb) ((BYTE)(rgb))
#define GetGValue(rgb) ((BYTE)(((WORD)(rgb)) >> 8))
// The BYTE cast drops the marker byte as well: for 0x02332211 the shift leaves 0x0233 and the
// result is 0x33, so the three getters also work on PALETTERGB values.
#define GetBValue(rgb) ((BYTE)((rgb) >> 16))
#define LOWORD(l) ((WORD)(((DWORD_PTR)(l)) & 0xffff))
#define HIWORD(l) ((WORD)((((DWORD_PTR)(l)) >> 16) & 0xffff))
#define LOBYTE(w) ((BYTE)(((DWORD_PTR)(w)) & 0xff))
#define HIBYTE(w) ((BYTE)((((DWORD_PTR)(w)) >> 8) & 0xff))
#define MAKEWORD(a, b) ((WORD)(((BYTE)(a)) | ((WORD)((BYTE)(b))) << 8))
// The high half is widened to DWORD before the shift. A WORD would promote to int, and 0x8000 <<
// 16 does not fit in a positive int. MAKELONG(0x5678, 0x1234) is 0x12345678.
#define MAKELONG(a, b) ((LONG)(((WORD)(a)) | ((DWORD)((WORD)(b))) << 16))
// Moves the operation byte of back into the top byte and leaves fore whole. With SRCCOPY as fore
// and PATCOPY as back the result is 0xF0CC0020. MaskBlt takes such a value: fore applies where the
// mask is 1, back where it is 0.
#define MAKEROP4(fore, back) (DWORD)((((back) << 8) & 0xFF000000) | (fore))

// ---------------------------------------------------------------------------------------------------
// Structures
// ---------------------------------------------------------------------------------------------------
typedef struct tagRECT {
  LONG left, top, right, bottom;
} RECT, *PRECT, *LPRECT;
typedef const RECT* LPCRECT;
// The same four LONGs as RECT but a separate type, so a RECTL such as rclFrame must be copied or
// cast before it can go to a call that takes const RECT*. POINTL and POINT differ in the same way.
typedef struct _RECTL {
  LONG left, top, right, bottom;
} RECTL, *PRECTL, *LPRECTL;
typedef struct tagPOINT {
  LONG x, y;
} POINT, *PPOINT, *LPPOINT;
typedef struct _POINTL {
  LONG x, y;
} POINTL, *PPOINTL;
// The 16-bit point form, 4 bytes against the 8 of POINT. Arrays of these must be widened point by
// point before they reach Polyline and the other drawing calls.
typedef struct tagPOINTS {
  SHORT x, y;
} POINTS, *PPOINTS, *LPPOINTS;
typedef struct tagSIZE {
  LONG cx, cy;
} SIZE, *PSIZE, *LPSIZE;
// Unlike RECTL and POINTL, this is an alias, so SIZE and SIZEL values and pointers are
// interchangeable.
typedef SIZE SIZEL;
typedef SIZE* PSIZEL;
typedef SIZE* LPSIZEL;

// Points are row vectors: x' = x*eM11 + y*eM21 + eDx and y' = x*eM12 + y*eM22 + eDy. With eM11 =
// 2, eM21 = 0 and eDx = 10, the point (3, 4) gets x' = 16. Swapping eM12 and eM21 reverses a
// rotation.
typedef struct tagXFORM {
  FLOAT eM11, eM12, eM21, eM22, eDx, eDy;
} XFORM, *PXFORM, *LPXFORM;

typedef struct tagBITMAP {
  LONG bmType;
  LONG bmWidth;
  LONG bmHeight;
  // Rows of a device bitmap are padded to 2 bytes, DIB rows to 4. Three pixels at 24 bits take 9
  // bytes, so the stride is 10 here but 12 in a DIB; copying between the two has to go row by row.
  LONG bmWidthBytes;
  WORD bmPlanes;
  WORD bmBitsPixel;
  LPVOID bmBits;
} BITMAP, *PBITMAP, *LPBITMAP;

typedef struct tagRGBQUAD {
  // Blue comes first, the reverse of COLORREF. Read as a little-endian DWORD an RGBQUAD is
  // 0x00RRGGBB and a COLORREF 0x00BBGGRR, so converting means swapping red and blue.
  BYTE rgbBlue, rgbGreen, rgbRed, rgbReserved;
} RGBQUAD, *LPRGBQUAD;
typedef struct tagRGBTRIPLE {
  BYTE rgbtBlue, rgbtGreen, rgbtRed;
} RGBTRIPLE, *LPRGBTRIPLE;

typedef struct tagBITMAPINFOHEADER {
  // The size also names the header kind: 12 for the core header, 40 for this one, 108 for V4 and
  // 124 for V5. Read it before any other field, since the core header has 16-bit dimensions at the
  // same place.
  DWORD biSize;
  LONG biWidth;
  // A positive height means rows stored bottom-up, a negative one top-down. Widen to 64 bits
  // before negating: the lowest LONG has no positive counterpart in 32 bits.
  LONG biHeight;
  WORD biPlanes;
  // Gives the row stride as (width * bits + 31) / 32 * 4. For 3 pixels at 24 bits that is 103 / 32
  // = 3, times 4 = 12 bytes.
  WORD biBitCount;
  // With BI_BITFIELDS and a 40-byte header, three DWORD colour masks follow the header, which
  // moves what comes after them by 12 bytes.
  DWORD biCompression;
  // May be 0 for BI_RGB, where the size follows from stride and height; compressed data needs the
  // real byte count.
  DWORD biSizeImage;
  LONG biXPelsPerMeter;
  LONG biYPelsPerMeter;
  // For 8 bits per pixel or fewer, 0 stands for the full table, so 8 bits means 256 entries. A
  // reader must resolve this before it works out where the pixels of a packed DIB start.
  DWORD biClrUsed;
  DWORD biClrImportant;
} BITMAPINFOHEADER, *PBITMAPINFOHEADER, *LPBITMAPINFOHEADER;

typedef struct tagBITMAPCOREHEADER {
  DWORD bcSize;
  WORD bcWidth;
  // Unsigned, so a core bitmap has no way to say top-down; its rows run bottom-up.
  WORD bcHeight;
  WORD bcPlanes;
  WORD bcBitCount;
} BITMAPCOREHEADER, *PBITMAPCOREHEADER, *LPBITMAPCOREHEADER;

typedef struct tagBITMAPINFO {
  BITMAPINFOHEADER bmiHeader;
  // A placeholder for a table of variable length. Allocate for the real count: 256 colours need 40
  // + 256 * 4 = 1064 bytes, not sizeof(BITMAPINFO). Locate the table from biSize, as the longer V4
  // and V5 headers push it past this member.
  RGBQUAD bmiColors[1];
} BITMAPINFO, *PBITMAPINFO, *LPBITMAPINFO;

typedef struct tagBITMAPCOREINFO {
  BITMAPCOREHEADER bmciHeader;
  // Entries are 3 bytes here, not 4. The struct pads 12 + 3 to 16 bytes, so take the table start
  // from the 12-byte header rather than by subtracting from the struct size.
  RGBTRIPLE bmciColors[1];
} BITMAPCOREINFO, *PBITMAPCOREINFO, *LPBITMAPCOREINFO;

// Fixed point with 30 fraction bits: 1.0 is stored as 0x40000000.
typedef LONG FXPT2DOT30;
typedef struct tagCIEXYZ {
  FXPT2DOT30 ciexyzX, ciexyzY, ciexyzZ;
} CIEXYZ;
typedef struct tagCIEXYZTRIPLE {
  CIEXYZ ciexyzRed, ciexyzGreen, ciexyzBlue;
} CIEXYZTRIPLE;

// The first 40 bytes match BITMAPINFOHEADER field for field, so code can read either through the
// shorter type. The masks start at offset 40, where a 40-byte header's BI_BITFIELDS masks would
// also lie.
typedef struct {
  DWORD bV4Size;
  LONG bV4Width;
  LONG bV4Height;
  WORD bV4Planes;
  WORD bV4BitCount;
  DWORD bV4V4Compression;
  DWORD bV4SizeImage;
  LONG bV4XPelsPerMeter;
  LONG bV4YPelsPerMeter;
  DWORD bV4ClrUsed;
  DWORD bV4ClrImportant;
  DWORD bV4RedMask;
  DWORD bV4GreenMask;
  DWORD bV4BlueMask;
  DWORD bV4AlphaMask;
  DWORD bV4CSType;
  CIEXYZTRIPLE bV4Endpoints;
  DWORD bV4GammaRed;
  DWORD bV4GammaGreen;
  DWORD bV4GammaBlue;
} BITMAPV4HEADER, *PBITMAPV4HEADER, *LPBITMAPV4HEADER;

// Repeats the 108 bytes of the V4 layout and adds four DWORDs, giving 124. Keep the shared part in
// step with V4.
typedef struct {
  DWORD bV5Size;
  LONG bV5Width;
  LONG bV5Height;
  WORD bV5Planes;
  WORD bV5BitCount;
  DWORD bV5Compression;
  DWORD bV5SizeImage;
  LONG bV5XPelsPerMeter;
  LONG bV5YPelsPerMeter;
  DWORD bV5ClrUsed;
  DWORD bV5ClrImportant;
  DWORD bV5RedMask;
  DWORD bV5GreenMask;
  DWORD bV5BlueMask;
  DWORD bV5AlphaMask;
  DWORD bV5CSType;
  CIEXYZTRIPLE bV5Endpoints;
  DWORD bV5GammaRed;
  DWORD bV5GammaGreen;
  DWORD bV5GammaBlue;
  DWORD bV5Intent;
  DWORD bV5ProfileData;
  DWORD bV5ProfileSize;
  DWORD bV5Reserved;
} BITMAPV5HEADER, *PBITMAPV5HEADER, *LPBITMAPV5HEADER;

#pragma pack(push, 2)
// The packing matters: with natural alignment two bytes would follow bfType and the size would be
// 16 instead of the 14 found in files. It also puts bfSize at offset 2, so do not form a DWORD
// pointer to it.
typedef struct tagBITMAPFILEHEADER {
  WORD bfType;
  DWORD bfSize;
  WORD bfReserved1;
  WORD bfReserved2;
  DWORD bfOffBits;
} BITMAPFILEHEADER, *PBITMAPFILEHEADER, *LPBITMAPFILEHEADER;
#pragma pack(pop)

typedef struct tagDIBSECTION {
  BITMAP dsBm;
  BITMAPINFOHEADER dsBmih;
  // On 64 bits this array ends at offset 84, four bytes of padding align dshSection to 88,
  // dsOffset sits at 96 and tail padding brings the total to 104.
  DWORD dsBitfields[3];
  HANDLE dshSection;
  DWORD dsOffset;
} DIBSECTION, *PDIBSECTION, *LPDIBSECTION;

typedef struct tagLOGBRUSH {
  UINT lbStyle;
  COLORREF lbColor;
  // Its meaning follows lbStyle: an HS_ value for BS_HATCHED, a bitmap handle for BS_PATTERN, a
  // pointer for BS_DIBPATTERNPT. The last two are why it has to be pointer-wide.
  ULONG_PTR lbHatch;
} LOGBRUSH, *PLOGBRUSH, *LPLOGBRUSH;

// The metafile form of LOGBRUSH: lbHatch is 32 bits whatever the pointer width.
typedef struct tagLOGBRUSH32 {
  UINT lbStyle;
  COLORREF lbColor;
  // Convert to LOGBRUSH field by field. Copying these 12 bytes over a 64-bit LOGBRUSH would leave
  // the upper half of its lbHatch unset.
  ULONG lbHatch;
} LOGBRUSH32, *PLOGBRUSH32, *LPLOGBRUSH32;

typedef struct tagLOGPEN {
  UINT lopnStyle;
  // Only x carries the pen width; y is there for layout and is ignored by the platform.
  POINT lopnWidth;
  COLORREF lopnColor;
} LOGPEN, *PLOGPEN, *LPLOGPEN;

typedef struct tagEXTLOGPEN {
  DWORD elpPenStyle;
  DWORD elpWidth;
  UINT elpBrushStyle;
  COLORREF elpColor;
  ULONG_PTR elpHatch;
  DWORD elpNumEntries;
  // Holds elpNumEntries dash and gap lengths, so the true size is the offset of this member plus 4
  // per entry. On 64 bits the offset is 28, and three entries need 40 bytes.
  DWORD elpStyleEntry[1];
} EXTLOGPEN, *PEXTLOGPEN, *LPEXTLOGPEN;

// The metafile form of EXTLOGPEN: elpHatch is 32 bits whatever the pointer width.
typedef struct tagEXTLOGPEN32 {
  DWORD elpPenStyle;
  DWORD elpWidth;
  UINT elpBrushStyle;
  COLORREF elpColor;
  DWORD elpHatch;
  DWORD elpNumEntries;
  // This array starts at offset 24, four bytes earlier than in the 64-bit EXTLOGPEN, so a record
  // with three entries takes 36 bytes and cannot be cast to the other form.
  DWORD elpStyleEntry[1];
} EXTLOGPEN32, *PEXTLOGPEN32, *LPEXTLOGPEN32;

typedef struct tagPALETTEENTRY {
  // Red first, the opposite of RGBQUAD, so a DIB colour table and a palette cannot be copied into
  // each other as raw bytes.
  BYTE peRed, peGreen, peBlue, peFlags;
} PALETTEENTRY, *PPALETTEENTRY, *LPPALETTEENTRY;

typedef struct tagLOGPALETTE {
  WORD palVersion;
  WORD palNumEntries;
  // Variable length, counted by palNumEntries: 256 colours need 4 + 256 * 4 = 1028 bytes.
  PALETTEENTRY palPalEntry[1];
} LOGPALETTE, *PLOGPALETTE, *LPLOGPALETTE;

// Counts the terminator, so a face name has at most 31 characters; names read from a metafile may
// fill all 32 without one.
#define LF_FACESIZE 32
typedef struct tagLOGFONTA {
  // The sign chooses the measure: negative asks for a character height, positive for a cell height
  // that includes internal leading. Twelve points at 96 dpi is -(12 * 96 / 72) = -16.
  LONG lfHeight;
  LONG lfWidth;
  // In tenths of a degree, so 900 is a quarter turn.
  LONG lfEscapement;
  LONG lfOrientation;
  LONG lfWeight;
  BYTE lfItalic;
  BYTE lfUnderline;
  BYTE lfStrikeOut;
  BYTE lfCharSet;
  BYTE lfOutPrecision;
  BYTE lfClipPrecision;
  BYTE lfQuality;
  BYTE lfPitchAndFamily;
  CHAR lfFaceName[LF_FACESIZE];
} LOGFONTA, *PLOGFONTA, *LPLOGFONTA;
typedef struct tagLOGFONTW {
  LONG lfHeight;
  LONG lfWidth;
  LONG lfEscapement;
  LONG lfOrientation;
  LONG lfWeight;
  BYTE lfItalic;
  BYTE lfUnderline;
  BYTE lfStrikeOut;
  BYTE lfCharSet;
  BYTE lfOutPrecision;
  BYTE lfClipPrecision;
  BYTE lfQuality;
  BYTE lfPitchAndFamily;
  // The 28 bytes before the name match LOGFONTA, so only the name needs conversion. It takes 64
  // bytes here against 32 there.
  WCHAR lfFaceName[LF_FACESIZE];
} LOGFONTW, *PLOGFONTW, *LPLOGFONTW;

#define LF_FULLFACESIZE 64
#define MM_MAX_NUMAXES 16
typedef struct tagENUMLOGFONTEXW {
  // Placed first so that the address of the larger struct is also that of its LOGFONTW;
  // ENUMLOGFONTEXDVW nests this struct first for the same effect.
  LOGFONTW elfLogFont;
  WCHAR elfFullName[LF_FULLFACESIZE];
  WCHAR elfStyle[LF_FACESIZE];
  WCHAR elfScript[LF_FACESIZE];
} ENUMLOGFONTEXW, *PENUMLOGFONTEXW, *LPENUMLOGFONTEXW;
typedef struct tagDESIGNVECTOR {
  DWORD dvReserved;
  DWORD dvNumAxes;
  // Only the first dvNumAxes values count. A number read from a file must be held to
  // MM_MAX_NUMAXES before it is used to index here.
  LONG dvValues[MM_MAX_NUMAXES];
} DESIGNVECTOR, *PDESIGNVECTOR, *LPDESIGNVECTOR;
typedef struct tagENUMLOGFONTEXDVW {
  ENUMLOGFONTEXW elfEnumLogfontEx;
  DESIGNVECTOR elfDesignVector;
} ENUMLOGFONTEXDVW, *PENUMLOGFONTEXDVW, *LPENUMLOGFONTEXDVW;

typedef struct tagTEXTMETRICW {
  LONG tmHeight;
  LONG tmAscent;
  LONG tmDescent;
  LONG tmInternalLeading;
  LONG tmExternalLeading;
  LONG tmAveCharWidth;
  LONG tmMaxCharWidth;
  LONG tmWeight;
  LONG tmOverhang;
  LONG tmDigitizedAspectX;
  LONG tmDigitizedAspectY;
  // The four character fields are 2 bytes here and 1 in TEXTMETRICA, so tmItalic lies at offset 52
  // here and 48 there. Match the struct to the W or A call.
  WCHAR tmFirstChar;
  WCHAR tmLastChar;
  WCHAR tmDefaultChar;
  WCHAR tmBreakChar;
  BYTE tmItalic;
  BYTE tmUnderlined;
  BYTE tmStruckOut;
  BYTE tmPitchAndFamily;
  BYTE tmCharSet;
} TEXTMETRICW, *PTEXTMETRICW, *LPTEXTMETRICW;
typedef struct tagTEXTMETRICA {
  LONG tmHeight;
  LONG tmAscent;
  LONG tmDescent;
  LONG tmInternalLeading;
  LONG tmExternalLeading;
  LONG tmAveCharWidth;
  LONG tmMaxCharWidth;
  LONG tmWeight;
  LONG tmOverhang;
  LONG tmDigitizedAspectX;
  LONG tmDigitizedAspectY;
  BYTE tmFirstChar;
  BYTE tmLastChar;
  BYTE tmDefaultChar;
  BYTE tmBreakChar;
  BYTE tmItalic;
  BYTE tmUnderlined;
  BYTE tmStruckOut;
  BYTE tmPitchAndFamily;
  BYTE tmCharSet;
} TEXTMETRICA, *PTEXTMETRICA, *LPTEXTMETRICA;
typedef struct _ABC {
  int abcA;
  // Unsigned between two signed neighbours, so A + B + C is computed as unsigned. With -2, 1 and 0
  // the sum is 4294967295; convert B to int before comparing or widening the advance.
  UINT abcB;
  int abcC;
} ABC, *PABC, *LPABC;

typedef struct tagMETAFILEPICT {
  LONG mm;
  LONG xExt;
  LONG yExt;
  // A live handle, not file data, which is why this struct grows with the pointer width.
  // SetWinMetaFileBits accepts a null picture, and the fuzz harness's CanvasPixels passes one.
  HMETAFILE hMF;
} METAFILEPICT, *LPMETAFILEPICT;

typedef struct tagENHMETAHEADER {
  DWORD iType;
  DWORD nSize;
  RECTL rclBounds;
  // In 0.01 mm, at byte offsets 24 to 39, where CanvasPixels reads it straight from the file. With
  // its 1024 px, 271 mm screen, a frame 27100 wide comes to 1024 pixels.
  RECTL rclFrame;
  DWORD dSignature;
  DWORD nVersion;
  DWORD nBytes;
  DWORD nRecords;
  // Counts slot 0, which is kept for the metafile itself, so objects created by records use
  // indices 1 to nHandles - 1.
  WORD nHandles;
  WORD sReserved;
  DWORD nDescription;
  DWORD offDescription;
  DWORD nPalEntries;
  SIZEL szlDevice;
  SIZEL szlMillimeters;
  // Older headers stop before this field, at 88 bytes, or before szlMicrometers, at 100. Check
  // nSize before reading either part from a file.
  DWORD cbPixelFormat;
  DWORD offPixelFormat;
  DWORD bOpenGL;
  SIZEL szlMicrometers;
} ENHMETAHEADER, *PENHMETAHEADER, *LPENHMETAHEADER;

typedef struct tagENHMETARECORD {
  DWORD iType;
  // Counts the whole record, including the 8 bytes of iType and nSize, and leads to the next
  // record. A value below 8 would stall or derail a walk through the file.
  DWORD nSize;
  // May be absent: a record without parameters is 8 bytes while sizeof gives 12, so copying a
  // whole ENHMETARECORD can read past the last record.
  DWORD dParm[1];
} ENHMETARECORD, *PENHMETARECORD, *LPENHMETARECORD;

typedef struct tagHANDLETABLE {
  // One entry per object, indexed by the numbers that the records store; the entries are
  // pointer-wide, so the table belongs in memory and not in a file.
  HGDIOBJ objectHandle[1];
} HANDLETABLE, *PHANDLETABLE, *LPHANDLETABLE;

typedef struct _RGNDATAHEADER {
  DWORD dwSize;
  DWORD iType;
  // The rectangles take 16 bytes each after the 32-byte header, so 3 need 80 bytes. Multiply in 64
  // bits: 0x10000000 rectangles would wrap a 32-bit size to 0.
  DWORD nCount;
  DWORD nRgnSize;
  RECT rcBound;
} RGNDATAHEADER, *PRGNDATAHEADER;
typedef struct _RGNDATA {
  RGNDATAHEADER rdh;
  // Starts at offset 32, but padding makes sizeof(RGNDATA) 36. Work out sizes from RGNDATAHEADER.
  char Buffer[1];
} RGNDATA, *PRGNDATA, *LPRGNDATA;

typedef struct _BLENDFUNCTION {
  BYTE BlendOp;
  BYTE BlendFlags;
  // Scales the whole source; 255 leaves only the per-pixel alpha in effect. With AC_SRC_ALPHA the
  // source colours must already be multiplied by their alpha.
  BYTE SourceConstantAlpha;
  BYTE AlphaFormat;
} BLENDFUNCTION, *PBLENDFUNCTION;

// Colour channels here are 16 bits with the 8-bit value in the high byte: 0x80 becomes 0x8000.
// Passing a plain 0x80 gives nearly black.
typedef USHORT COLOR16;
typedef struct _TRIVERTEX {
  LONG x;
  LONG y;
  COLOR16 Red;
  COLOR16 Green;
  COLOR16 Blue;
  COLOR16 Alpha;
} TRIVERTEX, *PTRIVERTEX;
typedef struct _GRADIENT_RECT {
  // An index into the vertex array passed to GradientFill, so it must be below vertex_count; the
  // same holds for the triangle's three.
  ULONG UpperLeft;
  ULONG LowerRight;
} GRADIENT_RECT, *PGRADIENT_RECT;
typedef struct _GRADIENT_TRIANGLE {
  ULONG Vertex1;
  ULONG Vertex2;
  ULONG Vertex3;
} GRADIENT_TRIANGLE, *PGRADIENT_TRIANGLE;
#define GRADIENT_FILL_RECT_H 0x00
#define GRADIENT_FILL_RECT_V 0x01
// The mode decides how GradientFill reads its untyped mesh: GRADIENT_TRIANGLE entries of 12 bytes
// for this value, GRADIENT_RECT entries of 8 for the other two. The wrong mode misreads the array.
#define GRADIENT_FILL_TRIANGLE 0x02

// Pointer-wide so that a callback can be handed the address of its own state.
typedef LONG_PTR LPARAM;
typedef UINT_PTR WPARAM;
typedef int(CALLBACK* ENHMFENUMPROC)(HDC hdc, HANDLETABLE* table, const ENHMETARECORD* record,
                                     int object_count, LPARAM data);

// Sizes as the platform has them. Where linux x86_64 differs from win32 the reason is pointer width only.
#if UINTPTR_MAX == 0xFFFFFFFFu
#define QEL_GDI_PTR_SIZE(size32, size64) (size32)
#else
// Chooses the expected size by pointer width, so the BITMAP check below compares with 32 on linux
// x86_64 and with 24 on a 32-bit build.
#define QEL_GDI_PTR_SIZE(size32, size64) (size64)
#endif
// These checks stop the build when a field's type, order or packing changes. That matters most for
// structures overlaid on file bytes, where a shifted field would otherwise be read silently from
// the wrong place.
static_assert(sizeof(RECT) == 16);
static_assert(sizeof(RECTL) == 16);
static_assert(sizeof(POINT) == 8);
static_assert(sizeof(POINTL) == 8);
static_assert(sizeof(POINTS) == 4);
static_assert(sizeof(SIZE) == 8);
static_assert(sizeof(XFORM) == 24);
static_assert(sizeof(BITMAP) == QEL_GDI_PTR_SIZE(24, 32));  // bmBits is a pointer (aligned to 8)
static_assert(sizeof(RGBQUAD) == 4);
static_assert(sizeof(RGBTRIPLE) == 3);
static_assert(sizeof(BITMAPINFOHEADER) == 40);
static_assert(sizeof(BITMAPCOREHEADER) == 12);
static_assert(sizeof(BITMAPINFO) == 44);
static_assert(sizeof(BITMAPV4HEADER) == 108);
static_assert(sizeof(BITMAPV5HEADER) == 124);
static_assert(sizeof(BITMAPFILEHEADER) == 14);
static_assert(sizeof(DIBSECTION) == QEL_GDI_PTR_SIZE(84, 104));  // holds a BITMAP and a HANDLE
static_assert(sizeof(LOGBRUSH) == QEL_GDI_PTR_SIZE(12, 16));     // lbHatch is ULONG_PTR
static_assert(sizeof(LOGBRUSH32) == 12);
static_assert(sizeof(LOGPEN) == 16);
static_assert(sizeof(EXTLOGPEN) == QEL_GDI_PTR_SIZE(28, 32));    // elpHatch is ULONG_PTR
static_assert(sizeof(EXTLOGPEN32) == 28);
static_assert(sizeof(PALETTEENTRY) == 4);
static_assert(sizeof(LOGPALETTE) == 8);
static_assert(sizeof(LOGFONTA) == 60);
static_assert(sizeof(LOGFONTW) == 92);
static_assert(sizeof(ENUMLOGFONTEXW) == 348);
static_assert(sizeof(DESIGNVECTOR) == 72);
static_assert(sizeof(ENUMLOGFONTEXDVW) == 420);
// The members add up to 57 bytes; alignment to 4 makes it 60. The ANSI form goes from 53 to 56 in
// the same way.
static_assert(sizeof(TEXTMETRICW) == 60);
static_assert(sizeof(TEXTMETRICA) == 56);
static_assert(sizeof(ABC) == 12);
static_assert(sizeof(METAFILEPICT) == QEL_GDI_PTR_SIZE(16, 24));  // hMF is a handle
static_assert(sizeof(ENHMETAHEADER) == 108);
static_assert(sizeof(ENHMETARECORD) == 12);
static_assert(sizeof(RGNDATAHEADER) == 32);
static_assert(sizeof(BLENDFUNCTION) == 4);
static_assert(sizeof(TRIVERTEX) == 16);
// The total size alone would not notice two fields of equal width changing places, so these
// offsets pin three landmarks, the last being the start of the final header extension.
static_assert(offsetof(ENHMETAHEADER, nHandles) == 56);
static_assert(offsetof(ENHMETAHEADER, szlDevice) == 72);
static_assert(offsetof(ENHMETAHEADER, szlMicrometers) == 100);
static_assert(offsetof(BITMAP, bmBits) == QEL_GDI_PTR_SIZE(20, 24));
#undef QEL_GDI_PTR_SIZE

// ---------------------------------------------------------------------------------------------------
// Constants
// ---------------------------------------------------------------------------------------------------
#ifndef NULL
#define NULL nullptr
#endif
// Includes the terminator, leaving 259 characters for the path.
#define MAX_PATH 260
// Cannot collide with an RGB value, whose top byte is 0, so white (0x00FFFFFF) stays distinct from
// failure.
#define CLR_INVALID 0xFFFFFFFF
// The L suffix makes this a 64-bit long on linux, with the value 4294967295. An int result of -1
// does not compare equal to it, though it does where long is 32 bits; cast such a result to DWORD
// first.
#define GDI_ERROR 0xFFFFFFFFL
// Goes through LONG_PTR so that -1 is sign-extended to all 64 bits of the handle.
#define HGDI_ERROR ((HANDLE)(LONG_PTR)-1)

// Region complexity / CombineRgn results and modes.
#define ERROR 0
// Success with an empty result. Only 0 is failure, so a nonzero return does not mean that any area
// is left.
#define NULLREGION 1
#define SIMPLEREGION 2
#define COMPLEXREGION 3
#define RGN_ERROR ERROR
#define RGN_AND 1
#define RGN_OR 2
#define RGN_XOR 3
#define RGN_DIFF 4
#define RGN_COPY 5
// Together with RGN_MAX this bounds the valid modes, 1 to 5. The modes overlap the result codes
// above in value, so the compiler cannot catch a mix-up.
#define RGN_MIN RGN_AND
#define RGN_MAX RGN_COPY
#define RDH_RECTANGLES 1

// Stock objects.
#define WHITE_BRUSH 0
#define LTGRAY_BRUSH 1
#define GRAY_BRUSH 2
#define DKGRAY_BRUSH 3
#define BLACK_BRUSH 4
#define NULL_BRUSH 5
#define HOLLOW_BRUSH NULL_BRUSH
#define WHITE_PEN 6
#define BLACK_PEN 7
#define NULL_PEN 8
// There is no stock object 9, so a range test from 0 to STOCK_LAST still lets one invalid index
// through.
#define OEM_FIXED_FONT 10
#define ANSI_FIXED_FONT 11
#define ANSI_VAR_FONT 12
#define SYSTEM_FONT 13
#define DEVICE_DEFAULT_FONT 14
#define DEFAULT_PALETTE 15
#define SYSTEM_FIXED_FONT 16
#define DEFAULT_GUI_FONT 17
#define DC_BRUSH 18
#define DC_PEN 19
#define STOCK_LAST 19

// Object types (GetObjectType, GetCurrentObject).
#define OBJ_PEN 1
#define OBJ_BRUSH 2
#define OBJ_DC 3
#define OBJ_METADC 4
#define OBJ_PAL 5
#define OBJ_FONT 6
#define OBJ_BITMAP 7
#define OBJ_REGION 8
#define OBJ_METAFILE 9
// One of four DC kinds, with 3, 4 and 12; a test for any DC has to accept them all. Pens likewise
// come as 1 and 11.
#define OBJ_MEMDC 10
#define OBJ_EXTPEN 11
#define OBJ_ENHMETADC 12
#define OBJ_ENHMETAFILE 13
#define OBJ_COLORSPACE 14

// Ternary raster operations.
#define SRCCOPY 0x00CC0020
// Bits 16 to 23 are a truth table for pattern 0xF0, source 0xCC and destination 0xAA. SRCPAINT is
// 0xCC | 0xAA = 0xEE, SRCAND is 0xCC & 0xAA = 0x88, and PATINVERT is 0xF0 ^ 0xAA = 0x5A.
#define SRCPAINT 0x00EE0086
#define SRCAND 0x008800C6
#define SRCINVERT 0x00660046
#define SRCERASE 0x00440328
#define NOTSRCCOPY 0x00330008
#define NOTSRCERASE 0x001100A6
#define MERGECOPY 0x00C000CA
#define MERGEPAINT 0x00BB0226
#define PATCOPY 0x00F00021
#define PATPAINT 0x00FB0A09
#define PATINVERT 0x005A0049
#define DSTINVERT 0x00550009
#define BLACKNESS 0x00000042
#define WHITENESS 0x00FF0062
// This and CAPTUREBLT are flags, not operations. They sit in the byte that MAKEROP4 uses for the
// background, so mask them off before comparing: 0x40CC0020 is still a SRCCOPY.
#define NOMIRRORBITMAP 0x80000000
#define CAPTUREBLT 0x40000000

// Binary raster operations.
#define R2_BLACK 1
// The value minus 1 is a 4-bit truth table for pen 1100 and destination 1010. R2_XORPEN gives 6 =
// 0110 and R2_COPYPEN gives 12 = 1100, the pen itself.
#define R2_NOTMERGEPEN 2
#define R2_MASKNOTPEN 3
#define R2_NOTCOPYPEN 4
#define R2_MASKPENNOT 5
#define R2_NOT 6
#define R2_XORPEN 7
#define R2_NOTMASKPEN 8
#define R2_MASKPEN 9
#define R2_NOTXORPEN 10
#define R2_NOP 11
#define R2_MERGENOTPEN 12
#define R2_COPYPEN 13
#define R2_MERGEPENNOT 14
#define R2_MERGEPEN 15
#define R2_WHITE 16
#define R2_LAST 16

// Mapping and graphics modes, world transform modification.
#define MM_TEXT 1
#define MM_LOMETRIC 2
// Units of 0.01 mm, the same as rclFrame, with y growing upwards, so heights change sign against
// MM_TEXT.
#define MM_HIMETRIC 3
#define MM_LOENGLISH 4
#define MM_HIENGLISH 5
#define MM_TWIPS 6
// In this mode and MM_ANISOTROPIC the window and viewport extents can be set; the modes before
// them have fixed scales.
#define MM_ISOTROPIC 7
#define MM_ANISOTROPIC 8
#define MM_MIN MM_TEXT
#define MM_MAX MM_ANISOTROPIC
#define GM_COMPATIBLE 1
// Required before SetWorldTransform; in GM_COMPATIBLE the platform refuses a world transform.
#define GM_ADVANCED 2
#define MWT_IDENTITY 1
// The given matrix goes on the left of the current one. As points are row vectors, it acts before
// the existing transform; MWT_RIGHTMULTIPLY acts after it.
#define MWT_LEFTMULTIPLY 2
#define MWT_RIGHTMULTIPLY 3

// Background, fill, stretch and arc modes.
#define TRANSPARENT 1
// These families share small numbers: 1 is TRANSPARENT, ALTERNATE and BLACKONWHITE alike. A mode
// passed to the wrong setter is accepted without complaint.
#define OPAQUE 2
#define ALTERNATE 1
#define WINDING 2
#define BLACKONWHITE 1
#define WHITEONBLACK 2
#define COLORONCOLOR 3
// After choosing this mode the platform expects a SetBrushOrgEx call, or halftone patterns may not
// line up.
#define HALFTONE 4
#define STRETCH_ANDSCANS BLACKONWHITE
#define STRETCH_ORSCANS WHITEONBLACK
#define STRETCH_DELETESCANS COLORONCOLOR
#define STRETCH_HALFTONE HALFTONE
#define AD_COUNTERCLOCKWISE 1
#define AD_CLOCKWISE 2

// Text alignment and ExtTextOut options.
#define TA_NOUPDATECP 0
#define TA_UPDATECP 1
#define TA_LEFT 0
#define TA_RIGHT 2
// Contains the TA_RIGHT bit, so compare the masked field: (align & TA_CENTER) == TA_RIGHT.
// TA_BASELINE contains TA_BOTTOM in the same way, and the zero values cannot be tested with & at
// all.
#define TA_CENTER 6
#define TA_TOP 0
#define TA_BOTTOM 8
#define TA_BASELINE 24
#define TA_RTLREADING 256
#define TA_MASK (TA_BASELINE | TA_CENTER | TA_UPDATECP | TA_RTLREADING)
#define ETO_OPAQUE 0x0002
#define ETO_CLIPPED 0x0004
#define ETO_GLYPH_INDEX 0x0010
#define ETO_RTLREADING 0x0080
#define ETO_IGNORELANGUAGE 0x1000
// With this flag the dx array holds an x and y pair per character, so 5 characters need 10 INTs.
#define ETO_PDY 0x2000

// Pens.
#define PS_SOLID 0
#define PS_DASH 1
#define PS_DOT 2
#define PS_DASHDOT 3
#define PS_DASHDOTDOT 4
#define PS_NULL 5
#define PS_INSIDEFRAME 6
#define PS_USERSTYLE 7
#define PS_ALTERNATE 8
// A pen style packs four fields, each with its own mask. Geometric, dash, flat cap and miter join
// give 0x00012201; masking with 0xF returns 1, PS_DASH. Compare fields after masking, since the
// defaults are 0.
#define PS_STYLE_MASK 0x0000000F
#define PS_ENDCAP_ROUND 0x00000000
#define PS_ENDCAP_SQUARE 0x00000100
#define PS_ENDCAP_FLAT 0x00000200
#define PS_ENDCAP_MASK 0x00000F00
#define PS_JOIN_ROUND 0x00000000
#define PS_JOIN_BEVEL 0x00001000
#define PS_JOIN_MITER 0x00002000
#define PS_JOIN_MASK 0x0000F000
#define PS_COSMETIC 0x00000000
#define PS_GEOMETRIC 0x00010000
#define PS_TYPE_MASK 0x000F0000

// Brushes.
#define BS_SOLID 0
#define BS_NULL 1
#define BS_HOLLOW BS_NULL
#define BS_HATCHED 2
#define BS_PATTERN 3
#define BS_INDEXED 4
#define BS_DIBPATTERN 5
#define BS_DIBPATTERNPT 6
#define BS_PATTERN8X8 7
#define BS_DIBPATTERN8X8 8
#define BS_MONOPATTERN 9
#define HS_HORIZONTAL 0
#define HS_VERTICAL 1
#define HS_FDIAGONAL 2
#define HS_BDIAGONAL 3
#define HS_CROSS 4
#define HS_DIAGCROSS 5

// DIBs.
#define DIB_RGB_COLORS 0
// The colour table then holds WORD palette indices rather than RGBQUADs: 256 entries take 512
// bytes, not 1024. Using the wrong width puts the pixels of a packed DIB at the wrong offset.
#define DIB_PAL_COLORS 1
#define BI_RGB 0
#define BI_RLE8 1
#define BI_RLE4 2
#define BI_BITFIELDS 3
#define BI_JPEG 4
#define BI_PNG 5
// Without this flag CreateDIBitmap leaves the new bitmap unset and does not use the bits passed to
// it.
#define CBM_INIT 0x04

// Palettes.
#define PC_RESERVED 0x01
#define PC_EXPLICIT 0x02
#define PC_NOCOLLAPSE 0x04

// Flood fill, path point types, alpha blending.
#define FLOODFILLBORDER 0
#define FLOODFILLSURFACE 1
// A flag added to a line or Bezier point. Remove it before comparing types, and compare whole
// values: PT_MOVETO is 6, so it has both the PT_LINETO and PT_BEZIERTO bits.
#define PT_CLOSEFIGURE 0x01
#define PT_LINETO 0x02
#define PT_BEZIERTO 0x04
#define PT_MOVETO 0x06
#define AC_SRC_OVER 0x00
#define AC_SRC_ALPHA 0x01

// GetDeviceCaps indices.
#define DRIVERVERSION 0
#define TECHNOLOGY 2
// Millimetres, while HORZRES is pixels; their ratio turns metafile frames into pixels. With 1024
// px on 271 mm, 0.01 mm units are multiplied by 1024 / 27100.
#define HORZSIZE 4
#define VERTSIZE 6
#define HORZRES 8
#define VERTRES 10
#define BITSPIXEL 12
#define PLANES 14
#define NUMBRUSHES 16
#define NUMPENS 18
#define NUMMARKERS 20
#define NUMFONTS 22
#define NUMCOLORS 24
#define PDEVICESIZE 26
#define CURVECAPS 28
#define LINECAPS 30
#define POLYGONALCAPS 32
#define TEXTCAPS 34
#define CLIPCAPS 36
#define RASTERCAPS 38
#define ASPECTX 40
#define ASPECTY 42
#define ASPECTXY 44
#define LOGPIXELSX 88
#define LOGPIXELSY 90
#define SIZEPALETTE 104
#define NUMRESERVED 106
#define COLORRES 108
#define PHYSICALWIDTH 110
#define PHYSICALHEIGHT 111
#define PHYSICALOFFSETX 112
#define PHYSICALOFFSETY 113
#define SCALINGFACTORX 114
#define SCALINGFACTORY 115
#define VREFRESH 116
#define DESKTOPVERTRES 117
#define DESKTOPHORZRES 118
#define BLTALIGNMENT 119
#define SHADEBLENDCAPS 120
#define COLORMGMTCAPS 121
// From here on these are not indices: DT_ values are what TECHNOLOGY returns, and RC_ values are
// bits to test in the RASTERCAPS result.
#define DT_PLOTTER 0
#define DT_RASDISPLAY 1
#define DT_RASPRINTER 2
#define DT_RASCAMERA 3
#define DT_CHARSTREAM 4
#define DT_METAFILE 5
#define DT_DISPFILE 6
#define RC_BITBLT 0x0001
#define RC_BANDING 0x0002
#define RC_SCALING 0x0004
#define RC_BITMAP64 0x0008
#define RC_GDI20_OUTPUT 0x0010
#define RC_GDI20_STATE 0x0020
#define RC_SAVEBITMAP 0x0040
#define RC_DI_BITMAP 0x0080
#define RC_PALETTE 0x0100
#define RC_DIBTODEV 0x0200
#define RC_BIGFONT 0x0400
#define RC_STRETCHBLT 0x0800
#define RC_FLOODFILL 0x1000
#define RC_STRETCHDIB 0x2000
#define RC_OP_DX_OUTPUT 0x4000
#define RC_DEVBITS 0x8000

// Enhanced metafile record types.
#define ENHMETA_SIGNATURE 0x464D4520
// Marks a stock object in a record's object index: 0x80000007 is BLACK_PEN. Test this bit before
// using the number as a handle table slot.
#define ENHMETA_STOCK_OBJECT 0x80000000
// Must be the first record, so a file's first DWORD being 1 is how CanvasPixels recognises an
// enhanced metafile.
#define EMR_HEADER 1
#define EMR_POLYBEZIER 2
#define EMR_POLYGON 3
#define EMR_POLYLINE 4
#define EMR_POLYBEZIERTO 5
#define EMR_POLYLINETO 6
#define EMR_POLYPOLYLINE 7
#define EMR_POLYPOLYGON 8
#define EMR_SETWINDOWEXTEX 9
#define EMR_SETWINDOWORGEX 10
#define EMR_SETVIEWPORTEXTEX 11
#define EMR_SETVIEWPORTORGEX 12
#define EMR_SETBRUSHORGEX 13
#define EMR_EOF 14
#define EMR_SETPIXELV 15
#define EMR_SETMAPPERFLAGS 16
#define EMR_SETMAPMODE 17
#define EMR_SETBKMODE 18
#define EMR_SETPOLYFILLMODE 19
#define EMR_SETROP2 20
#define EMR_SETSTRETCHBLTMODE 21
#define EMR_SETTEXTALIGN 22
#define EMR_SETCOLORADJUSTMENT 23
#define EMR_SETTEXTCOLOR 24
#define EMR_SETBKCOLOR 25
#define EMR_OFFSETCLIPRGN 26
#define EMR_MOVETOEX 27
#define EMR_SETMETARGN 28
#define EMR_EXCLUDECLIPRECT 29
#define EMR_INTERSECTCLIPRECT 30
#define EMR_SCALEVIEWPORTEXTEX 31
#define EMR_SCALEWINDOWEXTEX 32
#define EMR_SAVEDC 33
#define EMR_RESTOREDC 34
#define EMR_SETWORLDTRANSFORM 35
#define EMR_MODIFYWORLDTRANSFORM 36
#define EMR_SELECTOBJECT 37
#define EMR_CREATEPEN 38
#define EMR_CREATEBRUSHINDIRECT 39
#define EMR_DELETEOBJECT 40
#define EMR_ANGLEARC 41
#define EMR_ELLIPSE 42
#define EMR_RECTANGLE 43
#define EMR_ROUNDRECT 44
#define EMR_ARC 45
#define EMR_CHORD 46
#define EMR_PIE 47
#define EMR_SELECTPALETTE 48
#define EMR_CREATEPALETTE 49
#define EMR_SETPALETTEENTRIES 50
#define EMR_RESIZEPALETTE 51
#define EMR_REALIZEPALETTE 52
#define EMR_EXTFLOODFILL 53
#define EMR_LINETO 54
#define EMR_ARCTO 55
#define EMR_POLYDRAW 56
#define EMR_SETARCDIRECTION 57
#define EMR_SETMITERLIMIT 58
#define EMR_BEGINPATH 59
#define EMR_ENDPATH 60
#define EMR_CLOSEFIGURE 61
#define EMR_FILLPATH 62
#define EMR_STROKEANDFILLPATH 63
#define EMR_STROKEPATH 64
#define EMR_FLATTENPATH 65
#define EMR_WIDENPATH 66
#define EMR_SELECTCLIPPATH 67
#define EMR_ABORTPATH 68
#define EMR_GDICOMMENT 70
#define EMR_FILLRGN 71
#define EMR_FRAMERGN 72
#define EMR_INVERTRGN 73
#define EMR_PAINTRGN 74
#define EMR_EXTSELECTCLIPRGN 75
#define EMR_BITBLT 76
#define EMR_STRETCHBLT 77
#define EMR_MASKBLT 78
#define EMR_PLGBLT 79
#define EMR_SETDIBITSTODEVICE 80
#define EMR_STRETCHDIBITS 81
#define EMR_EXTCREATEFONTINDIRECTW 82
#define EMR_EXTTEXTOUTA 83
#define EMR_EXTTEXTOUTW 84
// The 16-bit forms of records 2 to 8 are numbered 83 higher, in the same order: 3 becomes 86, 8
// becomes 91. EMR_POLYDRAW16 breaks the pattern, as its full form is 56.
#define EMR_POLYBEZIER16 85
#define EMR_POLYGON16 86
#define EMR_POLYLINE16 87
#define EMR_POLYBEZIERTO16 88
#define EMR_POLYLINETO16 89
#define EMR_POLYPOLYLINE16 90
#define EMR_POLYPOLYGON16 91
#define EMR_POLYDRAW16 92
#define EMR_CREATEMONOBRUSH 93
#define EMR_CREATEDIBPATTERNBRUSHPT 94
#define EMR_EXTCREATEPEN 95
#define EMR_POLYTEXTOUTA 96
#define EMR_POLYTEXTOUTW 97
#define EMR_SETICMMODE 98
#define EMR_CREATECOLORSPACE 99
#define EMR_SETCOLORSPACE 100
#define EMR_DELETECOLORSPACE 101
#define EMR_GLSRECORD 102
#define EMR_GLSBOUNDEDRECORD 103
#define EMR_PIXELFORMAT 104
#define EMR_DRAWESCAPE 105
#define EMR_EXTESCAPE 106
#define EMR_SMALLTEXTOUT 108
#define EMR_FORCEUFIMAPPING 109
#define EMR_NAMEDESCAPE 110
#define EMR_COLORCORRECTPALETTE 111
#define EMR_SETICMPROFILEA 112
#define EMR_SETICMPROFILEW 113
#define EMR_ALPHABLEND 114
#define EMR_SETLAYOUT 115
#define EMR_TRANSPARENTBLT 116
#define EMR_GRADIENTFILL 118
#define EMR_SETLINKEDUFIS 119
#define EMR_SETTEXTJUSTIFICATION 120
#define EMR_COLORMATCHTOTARGETW 121
#define EMR_CREATECOLORSPACEW 122
#define EMR_MIN 1
// The range has holes: 69, 107 and 117 have no name here, so a type inside EMR_MIN to EMR_MAX
// still needs a default case.
#define EMR_MAX 122

// LOGFONT fields: character sets, output precision, clip precision, quality, pitch and family, weight.
#define ANSI_CHARSET 0
// Value 1, not 0, so a zero-filled LOGFONT asks for ANSI_CHARSET rather than the default.
#define DEFAULT_CHARSET 1
#define SYMBOL_CHARSET 2
#define MAC_CHARSET 77
#define SHIFTJIS_CHARSET 128
#define HANGUL_CHARSET 129
#define JOHAB_CHARSET 130
#define GB2312_CHARSET 134
#define CHINESEBIG5_CHARSET 136
#define GREEK_CHARSET 161
#define TURKISH_CHARSET 162
#define VIETNAMESE_CHARSET 163
#define HEBREW_CHARSET 177
#define ARABIC_CHARSET 178
#define BALTIC_CHARSET 186
#define RUSSIAN_CHARSET 204
#define THAI_CHARSET 222
#define EASTEUROPE_CHARSET 238
#define OEM_CHARSET 255
#define OUT_DEFAULT_PRECIS 0
#define OUT_STRING_PRECIS 1
#define OUT_CHARACTER_PRECIS 2
#define OUT_STROKE_PRECIS 3
#define OUT_TT_PRECIS 4
#define OUT_DEVICE_PRECIS 5
#define OUT_RASTER_PRECIS 6
#define OUT_TT_ONLY_PRECIS 7
#define OUT_OUTLINE_PRECIS 8
#define CLIP_DEFAULT_PRECIS 0
#define CLIP_CHARACTER_PRECIS 1
#define CLIP_STROKE_PRECIS 2
#define DEFAULT_QUALITY 0
#define DRAFT_QUALITY 1
#define PROOF_QUALITY 2
#define NONANTIALIASED_QUALITY 3
#define ANTIALIASED_QUALITY 4
#define CLEARTYPE_QUALITY 5
#define DEFAULT_PITCH 0
#define FIXED_PITCH 1
#define VARIABLE_PITCH 2
#define FF_DONTCARE 0x00
#define FF_ROMAN 0x10
#define FF_SWISS 0x20
// The family fills the high nibble and the pitch the low two bits: fixed modern is 0x31. FF_
// values are numbers, not flags, so mask with 0xF0 and compare.
#define FF_MODERN 0x30
#define FF_SCRIPT 0x40
#define FF_DECORATIVE 0x50
#define FW_DONTCARE 0
#define FW_THIN 100
#define FW_LIGHT 300
#define FW_NORMAL 400
#define FW_MEDIUM 500
#define FW_SEMIBOLD 600
#define FW_BOLD 700
#define FW_HEAVY 900
#define GGI_MARK_NONEXISTING_GLYPHS 0x0001
// Reads backwards: when this bit is set in tmPitchAndFamily the font has variable pitch, and when
// it is clear the pitch is fixed.
#define TMPF_FIXED_PITCH 0x01
#define TMPF_VECTOR 0x02
#define TMPF_TRUETYPE 0x04
#define TMPF_DEVICE 0x08

// ---------------------------------------------------------------------------------------------------
// Functions. Every one is safe to call with any argument values: bad handles and bad sizes fail the
// way the platform fails (0, FALSE, GDI_ERROR, CLR_INVALID, ...), never by crashing.
// ---------------------------------------------------------------------------------------------------

// Device contexts.
HDC WINAPI CreateCompatibleDC(HDC hdc) noexcept;
BOOL WINAPI DeleteDC(HDC hdc) noexcept;
HDC WINAPI GetWindowDC(HWND hwnd) noexcept;
HDC WINAPI GetDC(HWND hwnd) noexcept;
// Pairs with GetDC and GetWindowDC, while DeleteDC pairs with CreateCompatibleDC. The two are not
// interchangeable.
int WINAPI ReleaseDC(HWND hwnd, HDC hdc) noexcept;
int WINAPI GetDeviceCaps(HDC hdc, int index) noexcept;
int WINAPI SaveDC(HDC hdc) noexcept;
// A positive value is a level returned by SaveDC, a negative one counts back from the latest.
// After three saves, RestoreDC(hdc, 2) also discards level 3, as does -2.
BOOL WINAPI RestoreDC(HDC hdc, int saved) noexcept;
HGDIOBJ WINAPI GetCurrentObject(HDC hdc, UINT type) noexcept;
// Call it before touching the memory of a DIB section directly, so that pending drawing is
// finished first.
BOOL WINAPI GdiFlush() noexcept;

// Mapping modes and transforms.
int WINAPI SetMapMode(HDC hdc, int mode) noexcept;
int WINAPI GetMapMode(HDC hdc) noexcept;
BOOL WINAPI SetWindowExtEx(HDC hdc, int x, int y, LPSIZE old) noexcept;
BOOL WINAPI SetWindowOrgEx(HDC hdc, int x, int y, LPPOINT old) noexcept;
BOOL WINAPI SetViewportExtEx(HDC hdc, int x, int y, LPSIZE old) noexcept;
BOOL WINAPI SetViewportOrgEx(HDC hdc, int x, int y, LPPOINT old) noexcept;
BOOL WINAPI OffsetWindowOrgEx(HDC hdc, int x, int y, LPPOINT old) noexcept;
BOOL WINAPI OffsetViewportOrgEx(HDC hdc, int x, int y, LPPOINT old) noexcept;
BOOL WINAPI GetWindowExtEx(HDC hdc, LPSIZE size) noexcept;
BOOL WINAPI GetWindowOrgEx(HDC hdc, LPPOINT point) noexcept;
BOOL WINAPI GetViewportExtEx(HDC hdc, LPSIZE size) noexcept;
BOOL WINAPI GetViewportOrgEx(HDC hdc, LPPOINT point) noexcept;
BOOL WINAPI ScaleWindowExtEx(HDC hdc, int xnum, int xdenom, int ynum, int ydenom, LPSIZE old) noexcept;
BOOL WINAPI ScaleViewportExtEx(HDC hdc, int xnum, int xdenom, int ynum, int ydenom,
                               LPSIZE old) noexcept;
int WINAPI SetGraphicsMode(HDC hdc, int mode) noexcept;
int WINAPI GetGraphicsMode(HDC hdc) noexcept;
BOOL WINAPI SetWorldTransform(HDC hdc, const XFORM* xform) noexcept;
BOOL WINAPI ModifyWorldTransform(HDC hdc, const XFORM* xform, DWORD mode) noexcept;
BOOL WINAPI GetWorldTransform(HDC hdc, LPXFORM xform) noexcept;
// The result applies first and then second; swapping them changes where a translation ends up once
// scaling is involved.
BOOL WINAPI CombineTransform(LPXFORM result, const XFORM* first, const XFORM* second) noexcept;
BOOL WINAPI LPtoDP(HDC hdc, LPPOINT points, int count) noexcept;
BOOL WINAPI DPtoLP(HDC hdc, LPPOINT points, int count) noexcept;
DWORD WINAPI SetLayout(HDC hdc, DWORD layout) noexcept;

// Attributes.
int WINAPI SetBkMode(HDC hdc, int mode) noexcept;
int WINAPI GetBkMode(HDC hdc) noexcept;
COLORREF WINAPI SetBkColor(HDC hdc, COLORREF color) noexcept;
COLORREF WINAPI GetBkColor(HDC hdc) noexcept;
COLORREF WINAPI SetTextColor(HDC hdc, COLORREF color) noexcept;
COLORREF WINAPI GetTextColor(HDC hdc) noexcept;
UINT WINAPI SetTextAlign(HDC hdc, UINT align) noexcept;
UINT WINAPI GetTextAlign(HDC hdc) noexcept;
int WINAPI SetPolyFillMode(HDC hdc, int mode) noexcept;
int WINAPI GetPolyFillMode(HDC hdc) noexcept;
int WINAPI SetStretchBltMode(HDC hdc, int mode) noexcept;
int WINAPI GetStretchBltMode(HDC hdc) noexcept;
int WINAPI SetROP2(HDC hdc, int rop2) noexcept;
int WINAPI GetROP2(HDC hdc) noexcept;
BOOL WINAPI SetBrushOrgEx(HDC hdc, int x, int y, LPPOINT old) noexcept;
BOOL WINAPI GetBrushOrgEx(HDC hdc, LPPOINT point) noexcept;
int WINAPI SetArcDirection(HDC hdc, int direction) noexcept;
int WINAPI GetArcDirection(HDC hdc) noexcept;
BOOL WINAPI SetMiterLimit(HDC hdc, FLOAT limit, PFLOAT old) noexcept;
BOOL WINAPI GetMiterLimit(HDC hdc, PFLOAT limit) noexcept;
BOOL WINAPI GetCurrentPositionEx(HDC hdc, LPPOINT point) noexcept;
// Takes effect only through the stock DC_BRUSH; another selected brush keeps its own colour.
COLORREF WINAPI SetDCBrushColor(HDC hdc, COLORREF color) noexcept;
COLORREF WINAPI GetDCBrushColor(HDC hdc) noexcept;
COLORREF WINAPI SetDCPenColor(HDC hdc, COLORREF color) noexcept;
COLORREF WINAPI GetDCPenColor(HDC hdc) noexcept;
DWORD WINAPI SetMapperFlags(HDC hdc, DWORD flags) noexcept;
int WINAPI SetICMMode(HDC hdc, int mode) noexcept;
int WINAPI SetTextCharacterExtra(HDC hdc, int extra) noexcept;
BOOL WINAPI SetTextJustification(HDC hdc, int extra, int count) noexcept;

// Lines and shapes.
BOOL WINAPI MoveToEx(HDC hdc, int x, int y, LPPOINT old) noexcept;
BOOL WINAPI LineTo(HDC hdc, int x, int y) noexcept;
BOOL WINAPI Polyline(HDC hdc, const POINT* points, int count) noexcept;
// Starts at the current position and moves it to the last point; Polyline does neither. The count
// is unsigned here but int there.
BOOL WINAPI PolylineTo(HDC hdc, const POINT* points, DWORD count) noexcept;
BOOL WINAPI PolyPolyline(HDC hdc, const POINT* points, const DWORD* counts, DWORD polylines) noexcept;
BOOL WINAPI Polygon(HDC hdc, const POINT* points, int count) noexcept;
BOOL WINAPI PolyPolygon(HDC hdc, const POINT* points, const INT* counts, int polygons) noexcept;
// Needs 3n + 1 points, so 7 points make two curves. PolyBezierTo takes its start from the current
// position and needs 3n, or 6.
BOOL WINAPI PolyBezier(HDC hdc, const POINT* points, DWORD count) noexcept;
BOOL WINAPI PolyBezierTo(HDC hdc, const POINT* points, DWORD count) noexcept;
BOOL WINAPI PolyDraw(HDC hdc, const POINT* points, const BYTE* types, int count) noexcept;
BOOL WINAPI Rectangle(HDC hdc, int left, int top, int right, int bottom) noexcept;
BOOL WINAPI Ellipse(HDC hdc, int left, int top, int right, int bottom) noexcept;
BOOL WINAPI RoundRect(HDC hdc, int left, int top, int right, int bottom, int width,
                      int height) noexcept;
BOOL WINAPI Arc(HDC hdc, int left, int top, int right, int bottom, int xstart, int ystart, int xend,
                int yend) noexcept;
BOOL WINAPI ArcTo(HDC hdc, int left, int top, int right, int bottom, int xstart, int ystart, int xend,
                  int yend) noexcept;
BOOL WINAPI Chord(HDC hdc, int left, int top, int right, int bottom, int xstart, int ystart, int xend,
                  int yend) noexcept;
BOOL WINAPI Pie(HDC hdc, int left, int top, int right, int bottom, int xstart, int ystart, int xend,
                int yend) noexcept;
BOOL WINAPI AngleArc(HDC hdc, int x, int y, DWORD radius, FLOAT start_angle,
                     FLOAT sweep_angle) noexcept;
COLORREF WINAPI SetPixel(HDC hdc, int x, int y, COLORREF color) noexcept;
BOOL WINAPI SetPixelV(HDC hdc, int x, int y, COLORREF color) noexcept;
COLORREF WINAPI GetPixel(HDC hdc, int x, int y) noexcept;
BOOL WINAPI ExtFloodFill(HDC hdc, int x, int y, COLORREF color, UINT type) noexcept;

// Paths.
BOOL WINAPI BeginPath(HDC hdc) noexcept;
// Closes the bracket opened by BeginPath. Filling, stroking, clipping or converting needs a
// finished path, and those calls use it up, which is why StrokeAndFillPath exists as one call.
BOOL WINAPI EndPath(HDC hdc) noexcept;
BOOL WINAPI AbortPath(HDC hdc) noexcept;
BOOL WINAPI CloseFigure(HDC hdc) noexcept;
BOOL WINAPI FillPath(HDC hdc) noexcept;
BOOL WINAPI StrokePath(HDC hdc) noexcept;
BOOL WINAPI StrokeAndFillPath(HDC hdc) noexcept;
BOOL WINAPI FlattenPath(HDC hdc) noexcept;
BOOL WINAPI WidenPath(HDC hdc) noexcept;
BOOL WINAPI SelectClipPath(HDC hdc, int mode) noexcept;
// A count of 0 asks for the number of points, so callers can size both arrays first; failure is
// -1.
int WINAPI GetPath(HDC hdc, LPPOINT points, LPBYTE types, int count) noexcept;
HRGN WINAPI PathToRegion(HDC hdc) noexcept;

// Text.
HFONT WINAPI CreateFontIndirectW(const LOGFONTW* font) noexcept;
HFONT WINAPI CreateFontIndirectA(const LOGFONTA* font) noexcept;
BOOL WINAPI ExtTextOutW(HDC hdc, int x, int y, UINT options, const RECT* rect, LPCWSTR text,
                        UINT count, const INT* dx) noexcept;
BOOL WINAPI ExtTextOutA(HDC hdc, int x, int y, UINT options, const RECT* rect, LPCSTR text,
                        UINT count, const INT* dx) noexcept;
BOOL WINAPI TextOutW(HDC hdc, int x, int y, LPCWSTR text, int count) noexcept;
BOOL WINAPI TextOutA(HDC hdc, int x, int y, LPCSTR text, int count) noexcept;
typedef struct tagPOLYTEXTW {
  int x, y;
  UINT n;
  LPCWSTR lpstr;
  UINT uiFlags;
  RECT rcl;
  INT* pdx;
} POLYTEXTW;
typedef struct tagPOLYTEXTA {
  int x, y;
  UINT n;
  LPCSTR lpstr;
  UINT uiFlags;
  RECT rcl;
  INT* pdx;
} POLYTEXTA;
BOOL WINAPI PolyTextOutW(HDC hdc, const POLYTEXTW* texts, int count) noexcept;
BOOL WINAPI PolyTextOutA(HDC hdc, const POLYTEXTA* texts, int count) noexcept;
HFONT WINAPI ExtCreateFontIndirectW(const ENUMLOGFONTEXDVW* font) noexcept;
BOOL WINAPI GetTextMetricsW(HDC hdc, LPTEXTMETRICW metrics) noexcept;
BOOL WINAPI GetTextMetricsA(HDC hdc, LPTEXTMETRICA metrics) noexcept;
BOOL WINAPI GetTextExtentPoint32W(HDC hdc, LPCWSTR text, int count, LPSIZE size) noexcept;
BOOL WINAPI GetTextExtentPoint32A(HDC hdc, LPCSTR text, int count, LPSIZE size) noexcept;
BOOL WINAPI GetTextExtentExPointW(HDC hdc, LPCWSTR text, int count, int max_extent, LPINT fit,
                                  LPINT dx, LPSIZE size) noexcept;
// Both ends are included, so the array needs last - first + 1 entries: 95 for characters 32 to
// 126.
BOOL WINAPI GetCharWidth32W(HDC hdc, UINT first, UINT last, LPINT widths) noexcept;
BOOL WINAPI GetCharABCWidthsW(HDC hdc, UINT first, UINT last, LPABC widths) noexcept;
int WINAPI GetTextFaceW(HDC hdc, int count, LPWSTR name) noexcept;
DWORD WINAPI GetGlyphIndicesW(HDC hdc, LPCWSTR text, int count, LPWORD indices,
                              DWORD flags) noexcept;
int WINAPI GetTextCharset(HDC hdc) noexcept;

// Blits and DIBs.
BOOL WINAPI PatBlt(HDC hdc, int x, int y, int width, int height, DWORD rop) noexcept;
BOOL WINAPI BitBlt(HDC dst, int x, int y, int width, int height, HDC src, int src_x, int src_y,
                   DWORD rop) noexcept;
BOOL WINAPI StretchBlt(HDC dst, int x, int y, int width, int height, HDC src, int src_x, int src_y,
                       int src_width, int src_height, DWORD rop) noexcept;
// Takes a four-way operation built with MAKEROP4, not a plain ternary code.
BOOL WINAPI MaskBlt(HDC dst, int x, int y, int width, int height, HDC src, int src_x, int src_y,
                    HBITMAP mask, int mask_x, int mask_y, DWORD rop) noexcept;
// Three points give the top-left, top-right and bottom-left corners; the fourth is derived. For
// (0,0), (10,0) and (0,5) it is (10,5).
BOOL WINAPI PlgBlt(HDC dst, const POINT* points, HDC src, int src_x, int src_y, int width, int height,
                   HBITMAP mask, int mask_x, int mask_y) noexcept;
BOOL WINAPI AlphaBlend(HDC dst, int x, int y, int width, int height, HDC src, int src_x, int src_y,
                       int src_width, int src_height, BLENDFUNCTION blend) noexcept;
BOOL WINAPI TransparentBlt(HDC dst, int x, int y, int width, int height, HDC src, int src_x,
                           int src_y, int src_width, int src_height, UINT transparent) noexcept;
BOOL WINAPI GradientFill(HDC hdc, const TRIVERTEX* vertices, ULONG vertex_count, const void* mesh,
                         ULONG mesh_count, ULONG mode) noexcept;
int WINAPI StretchDIBits(HDC hdc, int x, int y, int width, int height, int src_x, int src_y,
                         int src_width, int src_height, const void* bits, const BITMAPINFO* info,
                         UINT usage, DWORD rop) noexcept;
int WINAPI SetDIBitsToDevice(HDC hdc, int x, int y, DWORD width, DWORD height, int src_x, int src_y,
                             UINT start_scan, UINT scan_count, const void* bits,
                             const BITMAPINFO* info, UINT usage) noexcept;
// The address stored through bits belongs to the bitmap and dies with it, so do not free it or use
// it after DeleteObject.
HBITMAP WINAPI CreateDIBSection(HDC hdc, const BITMAPINFO* info, UINT usage, void** bits,
                                HANDLE section, DWORD offset) noexcept;
// Rows in bits are padded to 2 bytes, unlike the 4 that the DIB calls expect.
HBITMAP WINAPI CreateBitmap(int width, int height, UINT planes, UINT bit_count,
                            const void* bits) noexcept;
HBITMAP WINAPI CreateBitmapIndirect(const BITMAP* bitmap) noexcept;
HBITMAP WINAPI CreateCompatibleBitmap(HDC hdc, int width, int height) noexcept;
HBITMAP WINAPI CreateDIBitmap(HDC hdc, const BITMAPINFOHEADER* header, DWORD init, const void* bits,
                              const BITMAPINFO* info, UINT usage) noexcept;
int WINAPI GetDIBits(HDC hdc, HBITMAP bitmap, UINT start_scan, UINT scan_count, LPVOID bits,
                     LPBITMAPINFO info, UINT usage) noexcept;
int WINAPI SetDIBits(HDC hdc, HBITMAP bitmap, UINT start_scan, UINT scan_count, const void* bits,
                     const BITMAPINFO* info, UINT usage) noexcept;
LONG WINAPI GetBitmapBits(HBITMAP bitmap, LONG size, LPVOID bits) noexcept;
LONG WINAPI SetBitmapBits(HBITMAP bitmap, DWORD size, const void* bits) noexcept;
UINT WINAPI GetDIBColorTable(HDC hdc, UINT start, UINT count, RGBQUAD* colors) noexcept;
UINT WINAPI SetDIBColorTable(HDC hdc, UINT start, UINT count, const RGBQUAD* colors) noexcept;

// Clipping and regions.
int WINAPI IntersectClipRect(HDC hdc, int left, int top, int right, int bottom) noexcept;
int WINAPI ExcludeClipRect(HDC hdc, int left, int top, int right, int bottom) noexcept;
int WINAPI SelectClipRgn(HDC hdc, HRGN region) noexcept;
// A null region is allowed only with RGN_COPY, where it removes the clip; the other modes need a
// region to combine.
int WINAPI ExtSelectClipRgn(HDC hdc, HRGN region, int mode) noexcept;
int WINAPI OffsetClipRgn(HDC hdc, int x, int y) noexcept;
int WINAPI GetClipBox(HDC hdc, LPRECT rect) noexcept;
// Does not return a complexity code: 1 means a clip was copied, 0 that there is none, -1 failure.
// The region must exist beforehand.
int WINAPI GetClipRgn(HDC hdc, HRGN region) noexcept;
int WINAPI SetMetaRgn(HDC hdc) noexcept;
int WINAPI GetMetaRgn(HDC hdc, HRGN region) noexcept;
BOOL WINAPI PtVisible(HDC hdc, int x, int y) noexcept;
HRGN WINAPI CreateRectRgn(int left, int top, int right, int bottom) noexcept;
HRGN WINAPI CreateRectRgnIndirect(const RECT* rect) noexcept;
BOOL WINAPI SetRectRgn(HRGN region, int left, int top, int right, int bottom) noexcept;
// dst must already be a valid region, such as an empty one from CreateRectRgn; its old content is
// replaced.
int WINAPI CombineRgn(HRGN dst, HRGN src1, HRGN src2, int mode) noexcept;
int WINAPI OffsetRgn(HRGN region, int x, int y) noexcept;
int WINAPI GetRgnBox(HRGN region, LPRECT rect) noexcept;
BOOL WINAPI PtInRegion(HRGN region, int x, int y) noexcept;
BOOL WINAPI RectInRegion(HRGN region, const RECT* rect) noexcept;
BOOL WINAPI EqualRgn(HRGN a, HRGN b) noexcept;
HRGN WINAPI ExtCreateRegion(const XFORM* xform, DWORD size, const RGNDATA* data) noexcept;
// Call with null data to learn the byte count, then again with a buffer of that size.
DWORD WINAPI GetRegionData(HRGN region, DWORD size, LPRGNDATA data) noexcept;
BOOL WINAPI FillRgn(HDC hdc, HRGN region, HBRUSH brush) noexcept;
BOOL WINAPI FrameRgn(HDC hdc, HRGN region, HBRUSH brush, int width, int height) noexcept;
BOOL WINAPI InvertRgn(HDC hdc, HRGN region) noexcept;
BOOL WINAPI PaintRgn(HDC hdc, HRGN region) noexcept;

// Objects.
HPEN WINAPI CreatePen(int style, int width, COLORREF color) noexcept;
HPEN WINAPI CreatePenIndirect(const LOGPEN* pen) noexcept;
HPEN WINAPI ExtCreatePen(DWORD style, DWORD width, const LOGBRUSH* brush, DWORD style_count,
                         const DWORD* style_entries) noexcept;
HBRUSH WINAPI CreateSolidBrush(COLORREF color) noexcept;
HBRUSH WINAPI CreateBrushIndirect(const LOGBRUSH* brush) noexcept;
HBRUSH WINAPI CreateHatchBrush(int hatch, COLORREF color) noexcept;
HBRUSH WINAPI CreateDIBPatternBrushPt(const void* packed_dib, UINT usage) noexcept;
HBRUSH WINAPI CreatePatternBrush(HBITMAP bitmap) noexcept;
HPALETTE WINAPI CreatePalette(const LOGPALETTE* palette) noexcept;
HPALETTE WINAPI SelectPalette(HDC hdc, HPALETTE palette, BOOL background) noexcept;
UINT WINAPI RealizePalette(HDC hdc) noexcept;
UINT WINAPI SetPaletteEntries(HPALETTE palette, UINT start, UINT count,
                              const PALETTEENTRY* entries) noexcept;
UINT WINAPI GetPaletteEntries(HPALETTE palette, UINT start, UINT count,
                              LPPALETTEENTRY entries) noexcept;
BOOL WINAPI ResizePalette(HPALETTE palette, UINT count) noexcept;
UINT WINAPI GetNearestPaletteIndex(HPALETTE palette, COLORREF color) noexcept;
COLORREF WINAPI GetNearestColor(HDC hdc, COLORREF color) noexcept;
UINT WINAPI GetSystemPaletteEntries(HDC hdc, UINT start, UINT count,
                                    LPPALETTEENTRY entries) noexcept;
HGDIOBJ WINAPI GetStockObject(int index) noexcept;
// Returns the object it displaces. Keep that and select it back before deleting the new one; for a
// region the result is a complexity code instead.
HGDIOBJ WINAPI SelectObject(HDC hdc, HGDIOBJ object) noexcept;
BOOL WINAPI DeleteObject(HGDIOBJ object) noexcept;
int WINAPI GetObjectA(HANDLE object, int size, LPVOID buffer) noexcept;
int WINAPI GetObjectW(HANDLE object, int size, LPVOID buffer) noexcept;
DWORD WINAPI GetObjectType(HGDIOBJ object) noexcept;

// Enhanced metafiles (implemented by gdi/records).
HENHMETAFILE WINAPI GetEnhMetaFileA(LPCSTR file_name) noexcept;
HENHMETAFILE WINAPI SetEnhMetaFileBits(UINT size, const BYTE* bytes) noexcept;
// Returns the bytes filled in. CanvasPixels accepts 40 or more because rclFrame ends at offset 40.
UINT WINAPI GetEnhMetaFileHeader(HENHMETAFILE emf, UINT size, LPENHMETAHEADER header) noexcept;
UINT WINAPI GetEnhMetaFileBits(HENHMETAFILE emf, UINT size, LPBYTE bytes) noexcept;
// The release call for handles from the GetEnhMetaFileA and Set...Bits functions; CanvasPixels
// calls it as soon as it has copied the header.
BOOL WINAPI DeleteEnhMetaFile(HENHMETAFILE emf) noexcept;
BOOL WINAPI PlayEnhMetaFile(HDC hdc, HENHMETAFILE emf, const RECT* rect) noexcept;
// The size is in bytes, while a WMF header counts 16-bit words, so CanvasPixels doubles that count
// and checks it against the data. It also skips the 22-byte placeable header first.
HENHMETAFILE WINAPI SetWinMetaFileBits(UINT size, const BYTE* bytes, HDC reference,
                                       const METAFILEPICT* picture) noexcept;

// USER rectangle helpers and kernel arithmetic.
BOOL WINAPI OffsetRect(LPRECT rect, int dx, int dy) noexcept;
BOOL WINAPI SetRect(LPRECT rect, int left, int top, int right, int bottom) noexcept;
BOOL WINAPI SetRectEmpty(LPRECT rect) noexcept;
BOOL WINAPI CopyRect(LPRECT dst, const RECT* src) noexcept;
BOOL WINAPI IsRectEmpty(const RECT* rect) noexcept;
BOOL WINAPI EqualRect(const RECT* a, const RECT* b) noexcept;
// Returns FALSE and empties dst when the rectangles do not overlap; touching edges count as no
// overlap.
BOOL WINAPI IntersectRect(LPRECT dst, const RECT* a, const RECT* b) noexcept;
BOOL WINAPI UnionRect(LPRECT dst, const RECT* a, const RECT* b) noexcept;
BOOL WINAPI InflateRect(LPRECT rect, int dx, int dy) noexcept;
// Left and top are inside, right and bottom are not: {0, 0, 10, 10} holds (9, 9) but not (10, 10).
BOOL WINAPI PtInRect(const RECT* rect, POINT point) noexcept;
// Multiplies in 64 bits and rounds to nearest, so MulDiv(5, 1, 2) is 3 where plain division gives
// 2. A zero denominator or an overflow gives -1, which is also a possible true result.
int WINAPI MulDiv(int number, int numerator, int denominator) noexcept;
