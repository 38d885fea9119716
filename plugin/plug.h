// The plug-in's entry points, decoder-record operations and the decode behind them.
#pragma once

#include <cstdint>

#include "host/qel_host.h"
#include "qel_gdi_api.h"

namespace qel {

inline constexpr int32_t kPlugKindAlternative = 13;  // the kind accepted besides 0
inline constexpr int32_t kUnsupportedResult = -60;
inline constexpr int32_t kImageInfoBytes = static_cast<int32_t>(sizeof(ImageInfo));
inline constexpr int32_t kFormatInfoBytes = static_cast<int32_t>(sizeof(FormatInfo));
inline constexpr int32_t kPlugInfoBytes = static_cast<int32_t>(sizeof(PlugInfo));

const PlugInfo& Descriptor();

// The copy length of an out-record: the smaller of its own size and the size the caller wrote into
// the buffer's first field, compared signed; a negative caller size copies nothing.
uint32_t OutRecordCopyLength(const void* buffer, int32_t own_size);

int32_t DecodeSource(SourceStream* source, PlugStruct* record);
HeapHandle LoadMetafileImage(SourceStream* source, COLORREF background, HeapHandle* mask);

int32_t QEL_CDECL GetImageInfo(PlugStruct* record, void* info) noexcept;
int32_t QEL_CDECL GetFormatInfo(PlugStruct* record, void* format) noexcept;
int32_t QEL_CDECL GetFormatInfo2(PlugStruct* record, void* format) noexcept;
int32_t QEL_CDECL ReadRows(PlugStruct* record, int32_t count, uint8_t** destination,
                           int32_t row_distance) noexcept;
int32_t QEL_CDECL ClosePlug(PlugStruct* record) noexcept;
int32_t QEL_CDECL UnsupportedOp(PlugStruct* record) noexcept;

}  // namespace qel

extern "C" {
QEL_DLL_EXPORT int32_t QEL_CDECL GetPlugInfo(void* info) noexcept;
QEL_DLL_EXPORT PlugStruct* QEL_CDECL GetPlugStruct(SourceStream* source, int32_t mode, int32_t kind) noexcept;
}
