// The binary interface between a host, the plug-in qelEmf.fll and the platform library qelPltfm.
// Plug-in and host include this one header; nothing here may depend on which side includes it.
//
// Records the plug-in copies out (PlugInfo, ImageInfo, FormatInfo) are byte-exact on every target.
// PlugStruct and SourceStream are C structs whose fields keep one order; operation slots are function
// pointers, addresses are pointers, the rest 32-bit integers, all naturally aligned. On 32-bit targets
// that gives the historical offsets (static_asserts below). On 64-bit the same declaration gives:
//
//   PlugStruct (size 1304)              SourceStream (size 32)
//     0   19 operation slots, 8 each      0  Read
//   152   own_handle                      8  (unused slot)
//   160   source                         16  Seek
//   168   image_info (1084 bytes)        24  GetFileName
//  1252   source_bit_depth
//  1256   pixel_handle
//  1264   pixel_pointer
//  1272   row_cursor
//  1276   mask_handle
//  1280   mask_pointer
//  1288   mask_stride
//  1292   pixel_stride
//  1296   decoded
//  1300   reserved_1204
#pragma once

#include <stddef.h>
#include <stdint.h>

#if defined(_WIN32)
#define QEL_CDECL __cdecl
#else
#define QEL_CDECL
#endif

#if defined(_WIN32)
#define QEL_DLL_EXPORT __declspec(dllexport)
#define QEL_DLL_IMPORT __declspec(dllimport)
#else
#define QEL_DLL_EXPORT __attribute__((visibility("default")))
#define QEL_DLL_IMPORT
#endif

#if defined(QEL_BUILDING_PLTFM)
#define QEL_PLTFM_API QEL_DLL_EXPORT
#else
#define QEL_PLTFM_API QEL_DLL_IMPORT
#endif

#ifdef __cplusplus
extern "C" {
#endif

// A movable block of the platform library; 0 is no block.
typedef uint32_t HeapHandle;

// UTF-16 code unit of file names; char16_t in C++.
#ifdef __cplusplus
typedef char16_t QelWideChar;
#else
typedef uint16_t QelWideChar;
#endif

enum { kQelMaxPath = 260 };

// ---- The host's input object -------------------------------------------------------------------

typedef struct SourceStream SourceStream;

enum { kSeekFromStart = 0, kSeekFromEnd = 2 };

typedef uint32_t(QEL_CDECL* SourceReadFn)(SourceStream* stream, void* destination, uint32_t count);
typedef uint32_t(QEL_CDECL* SourceSeekFn)(SourceStream* stream, int32_t offset, int32_t origin);
typedef int32_t(QEL_CDECL* SourceGetFileNameFn)(SourceStream* stream, QelWideChar name[kQelMaxPath]);

// The host owns the record and may keep anything behind these four slots.
struct SourceStream {
  SourceReadFn Read;                // bytes from the current position; returns the bytes delivered
  void* reserved_slot;              // never called
  SourceSeekFn Seek;                // new position; origin 0 from the start, 2 from the end
  SourceGetFileNameFn GetFileName;  // may be 0: such a stream decodes nothing
};

// ---- Records copied out to the host --------------------------------------------------------------

// The plug-in's descriptor, 1080 bytes.
typedef struct PlugInfo {
  int32_t size;     // 1080
  int32_t field_4;  // 1
  int32_t kind;     // 13: the kind GetPlugStruct accepts besides 0
  int32_t field_12;
  int32_t field_16;  // 1
  int32_t field_20;
  int32_t field_24;
  int32_t field_28;  // 1
  int32_t field_32;  // 1
  int32_t field_36;  // 1
  QelWideChar description[kQelMaxPath];
  QelWideChar filter[kQelMaxPath];
} PlugInfo;

// The image description, 1084 bytes; lives inside the PlugStruct.
typedef struct ImageInfo {
  int32_t size;  // 1084
  int32_t field_4;
  int32_t field_8;  // 1
  int32_t field_12;
  int32_t field_16;
  int32_t field_20;        // 2
  int32_t bits_per_pixel;  // 32 with a mask, 24 without
  int32_t field_28;        // 1
  uint8_t reserved_32[1036];
  int32_t width;
  int32_t height;
  uint8_t reserved_1076[8];
} ImageInfo;

// The pixel-format description, 1604 bytes in the host's buffer; written field by field.
typedef struct FormatInfo {
  int32_t size;  // 1604
  int32_t field_4;
  int32_t field_8;
  int32_t has_mask;
  uint8_t untouched_16[1036];
  int32_t field_1052;
  int32_t field_1056;
  int32_t width;
  int32_t height;
  int32_t row_bytes;
  int32_t field_1072;  // 2
  int32_t field_1076;  // 1
  int32_t field_1080;  // 255
  uint16_t field_1084;
  uint8_t untouched_1086[518];
} FormatInfo;

// ---- The decoder record --------------------------------------------------------------------------

typedef struct PlugStruct PlugStruct;

typedef int32_t(QEL_CDECL* PlugInfoOp)(PlugStruct* record, void* buffer);
typedef int32_t(QEL_CDECL* PlugReadRowsOp)(PlugStruct* record, int32_t count, uint8_t** destination,
                                           int32_t row_distance);
typedef int32_t(QEL_CDECL* PlugOp)(PlugStruct* record);

// One movable block of the platform heap, locked from GetPlugStruct until ClosePlug.
struct PlugStruct {
  PlugInfoOp GetImageInfo;
  void* empty_slots_1[3];
  PlugInfoOp GetFormatInfo;
  PlugInfoOp GetFormatInfo2;
  PlugReadRowsOp ReadRows;
  void* empty_slots_7[9];
  PlugOp ClosePlug;
  PlugOp UnsupportedOp;
  void* empty_slot_18;
  HeapHandle own_handle;
  SourceStream* source;  // stored, never called after creation
  ImageInfo image_info;  // its width and height are the record's own
  uint32_t source_bit_depth;
  HeapHandle pixel_handle;
  uint8_t* pixel_pointer;
  int32_t row_cursor;  // next stored row (0 = bottom row) that ReadRows delivers
  HeapHandle mask_handle;
  uint8_t* mask_pointer;
  int32_t mask_stride;
  int32_t pixel_stride;
  uint32_t decoded;  // 1 when created with mode 0
  uint32_t reserved_1204;
};

// ---- Entry points of qelEmf.fll ------------------------------------------------------------------

typedef int32_t(QEL_CDECL* GetPlugInfoFn)(void* info);
typedef PlugStruct*(QEL_CDECL* GetPlugStructFn)(SourceStream* source, int32_t mode, int32_t kind);

// ---- The platform library qelPltfm: the eight functions the plug-in imports ----------------------

QEL_PLTFM_API HeapHandle QEL_CDECL qelHeapAlloc(uint32_t unused, uint32_t size, uint32_t flags);
QEL_PLTFM_API void* QEL_CDECL qelHeapLock(uint32_t unused, HeapHandle handle, uint32_t flags);
QEL_PLTFM_API int32_t QEL_CDECL qelHeapUnlock(uint32_t unused, HeapHandle handle, uint32_t flag);
QEL_PLTFM_API int32_t QEL_CDECL qelHeapFree(uint32_t unused, HeapHandle handle);
QEL_PLTFM_API void* QEL_CDECL qelMemZero(void* destination, uint32_t count);
QEL_PLTFM_API void* QEL_CDECL qelMemSet(void* destination, int32_t value, uint32_t count);
QEL_PLTFM_API void* QEL_CDECL qelMemCopy(void* destination, const void* source, uint32_t count);
// Converts wide text to the 8-bit form the system opens files with (UTF-8 on linux, the ANSI code
// page on win32). Text whose 8-bit form does not fit in 260 bytes, or that the code page cannot
// represent exactly, yields the empty string: a shortened or altered name must never be opened.
QEL_PLTFM_API char* QEL_CDECL qelStrToCStr(char* destination, const QelWideChar* wide);

// ---- qelPltfm extras for hosts and tests (the plug-in never imports these) -----------------------

// Blocks allocated and not freed, and locks taken and not released, across the whole process.
QEL_PLTFM_API uint32_t QEL_CDECL qelHeapLiveBlocks(void);
QEL_PLTFM_API uint32_t QEL_CDECL qelHeapHeldLocks(void);

// Per-thread call trace of the eight functions, for tests that check call sequences.
typedef enum QelPltfmFunction {
  kQelHeapAlloc = 1,
  kQelHeapLock,
  kQelHeapUnlock,
  kQelHeapFree,
  kQelMemZero,
  kQelMemSet,
  kQelMemCopy,
  kQelStrToCStr,
} QelPltfmFunction;

typedef struct QelPltfmCall {
  uint32_t function;  // QelPltfmFunction
  uint32_t handle;    // the handle argument or result where there is one, else 0
  uint32_t value;     // size for alloc/zero/set/copy, flag for unlock, else 0
  uint32_t result;    // 1 when the call succeeded (non-zero handle or pointer), else 0
} QelPltfmCall;

// Starts recording this thread's calls into buffer (up to capacity; later calls are counted only).
QEL_PLTFM_API void QEL_CDECL qelPltfmTraceBegin(QelPltfmCall* buffer, uint32_t capacity);
// Stops recording and returns how many calls were made since the begin.
QEL_PLTFM_API uint32_t QEL_CDECL qelPltfmTraceEnd(void);

// Makes the countdown-th next call of function on this thread fail (1 = the very next one);
// 0 clears it. Only qelHeapAlloc and qelHeapLock can be made to fail.
QEL_PLTFM_API void QEL_CDECL qelPltfmFailCall(uint32_t function, uint32_t countdown);

#if !defined(_WIN32)
// The screen the linux GDI layer reports to drawing on the calling thread (GetDeviceCaps HORZRES,
// VERTRES, HORZSIZE, VERTSIZE, LOGPIXELSX/Y), before QELEMF_SCREEN and the defaults. A host sets it
// to render at another resolution; 0 clears it. Values the layer finds implausible are ignored.
typedef struct QelScreenMetrics {
  int32_t width_px;
  int32_t height_px;
  int32_t width_mm;
  int32_t height_mm;
  int32_t dpi;
} QelScreenMetrics;
QEL_PLTFM_API void QEL_CDECL qelHostSetThreadScreen(const QelScreenMetrics* metrics);
// 1 and the metrics when this thread has a screen set, else 0.
QEL_PLTFM_API int32_t QEL_CDECL qelHostThreadScreen(QelScreenMetrics* metrics);
#endif

// Largest block qelHeapAlloc hands out; anything larger fails like an exhausted heap.
enum { kQelHeapMaxBlock = 1u << 30 };

#ifdef __cplusplus
}  // extern "C"
#endif

#ifdef __cplusplus
static_assert(sizeof(PlugInfo) == 1080);
static_assert(offsetof(PlugInfo, description) == 40 && offsetof(PlugInfo, filter) == 560);
static_assert(sizeof(ImageInfo) == 1084);
static_assert(offsetof(ImageInfo, bits_per_pixel) == 24);
static_assert(offsetof(ImageInfo, width) == 1068 && offsetof(ImageInfo, height) == 1072);
static_assert(sizeof(FormatInfo) == 1604);
static_assert(offsetof(FormatInfo, has_mask) == 12 && offsetof(FormatInfo, field_1052) == 1052);
static_assert(offsetof(FormatInfo, width) == 1060 && offsetof(FormatInfo, row_bytes) == 1068);
static_assert(offsetof(FormatInfo, field_1084) == 1084);
#if UINTPTR_MAX == 0xFFFFFFFFu
static_assert(sizeof(SourceStream) == 16);
static_assert(offsetof(SourceStream, Seek) == 8 && offsetof(SourceStream, GetFileName) == 12);
static_assert(sizeof(PlugStruct) == 1208);
static_assert(offsetof(PlugStruct, GetImageInfo) == 0);
static_assert(offsetof(PlugStruct, GetFormatInfo) == 16);
static_assert(offsetof(PlugStruct, GetFormatInfo2) == 20);
static_assert(offsetof(PlugStruct, ReadRows) == 24);
static_assert(offsetof(PlugStruct, ClosePlug) == 64);
static_assert(offsetof(PlugStruct, UnsupportedOp) == 68);
static_assert(offsetof(PlugStruct, own_handle) == 76);
static_assert(offsetof(PlugStruct, source) == 80);
static_assert(offsetof(PlugStruct, image_info) == 84);
static_assert(offsetof(PlugStruct, source_bit_depth) == 1168);
static_assert(offsetof(PlugStruct, pixel_handle) == 1172);
static_assert(offsetof(PlugStruct, pixel_pointer) == 1176);
static_assert(offsetof(PlugStruct, row_cursor) == 1180);
static_assert(offsetof(PlugStruct, mask_handle) == 1184);
static_assert(offsetof(PlugStruct, mask_pointer) == 1188);
static_assert(offsetof(PlugStruct, mask_stride) == 1192);
static_assert(offsetof(PlugStruct, pixel_stride) == 1196);
static_assert(offsetof(PlugStruct, decoded) == 1200);
static_assert(offsetof(PlugStruct, reserved_1204) == 1204);
#else
static_assert(sizeof(SourceStream) == 32);
static_assert(sizeof(PlugStruct) == 1304);
static_assert(offsetof(PlugStruct, ClosePlug) == 128 && offsetof(PlugStruct, own_handle) == 152);
static_assert(offsetof(PlugStruct, image_info) == 168 && offsetof(PlugStruct, pixel_pointer) == 1264);
static_assert(offsetof(PlugStruct, reserved_1204) == 1300);
#endif
#endif
