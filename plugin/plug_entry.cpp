// The module's two exports and the record operations that do not touch the image. Nothing here
// throws, and nothing keeps state between calls: the descriptor is constant.
#include <array>

#include "common/bytes.h"
#include "plugin/plug.h"

namespace qel {
namespace {

// Answers the host's two calls: one copies a compile-time descriptor into the caller's buffer, the
// other builds a PlugStruct record in a heap block of its own with the operations wired in as
// function pointers. In mode 0 the source is decoded while the record is being made; in other
// modes the record is handed out undecoded. The record stays locked while the caller holds it, and
// ClosePlug, reached through the record, releases the pixel block, the mask block and finally the
// record.
template <size_t N>
constexpr void CopyText(QelWideChar (&field)[kQelMaxPath], const char (&text)[N]) {
  // N counts the literal's terminating zero, so "*.EMF;*.WMF" with its 11 characters needs 12
  // elements of the field.
  static_assert(N <= kQelMaxPath);
  for (size_t i = 0; i < N; ++i) field[i] = static_cast<QelWideChar>(text[i]);
}

constexpr PlugInfo MakeDescriptor() {
  // Zeroing first gives every field not set below, and the tail of both texts, a defined value.
  PlugInfo info{};
  info.size = sizeof(PlugInfo);
  info.field_4 = 1;
  info.kind = kPlugKindAlternative;
  info.field_16 = 1;
  info.field_28 = 1;
  info.field_32 = 1;
  info.field_36 = 1;
  CopyText(info.description, "EMF WMF(*.EMF;*.WMF)");
  CopyText(info.filter, "*.EMF;*.WMF");
  return info;
}

constexpr PlugInfo kDescriptor = MakeDescriptor();

}  // namespace

const PlugInfo& Descriptor() { return kDescriptor; }


// Each pointer and handle is tested on its own, so a record that was never decoded, or has no
// mask, closes the same way.
int32_t QEL_CDECL ClosePlug(PlugStruct* record) noexcept {
  if (record == nullptr) return 0;
  if (record->pixel_pointer != nullptr) qelHeapUnlock(0, record->pixel_handle, 0);
  if (record->pixel_handle != 0) qelHeapFree(0, record->pixel_handle);
  if (record->mask_pointer != nullptr) qelHeapUnlock(0, record->mask_handle, 0);
  if (record->mask_handle != 0) qelHeapFree(0, record->mask_handle);
  // The record lives in its own block: nothing may touch it after this unlock.
  const HeapHandle own = record->own_handle;
  qelHeapUnlock(0, own, 0);
  return qelHeapFree(0, own);
}

int32_t QEL_CDECL UnsupportedOp(PlugStruct*) noexcept { return kUnsupportedResult; }

}  // namespace qel

extern "C" QEL_DLL_EXPORT int32_t QEL_CDECL GetPlugInfo(void* info) noexcept {
  if (info == nullptr) return 1;
  const uint32_t n = qel::OutRecordCopyLength(info, qel::kPlugInfoBytes);
  if (n != 0) qelMemCopy(info, &qel::kDescriptor, n);
  return 1;
}

extern "C" QEL_DLL_EXPORT PlugStruct* QEL_CDECL GetPlugStruct(SourceStream* source, int32_t mode,
                                                              int32_t kind) noexcept {
  if (kind != 0 && kind != qel::kPlugKindAlternative) return nullptr;
  const HeapHandle handle = qelHeapAlloc(0, sizeof(PlugStruct), 0);
  if (handle == 0) return nullptr;
  auto* record = static_cast<PlugStruct*>(qelHeapLock(0, handle, 0));
  if (record == nullptr) {
    qelHeapFree(0, handle);
    return nullptr;
  }
  // Must precede the assignments below; ClosePlug relies on zero meaning that a block was never
  // made.
  qelMemZero(record, sizeof(PlugStruct));
  record->GetImageInfo = &qel::GetImageInfo;
  record->GetFormatInfo = &qel::GetFormatInfo;
  record->GetFormatInfo2 = &qel::GetFormatInfo2;
  record->ReadRows = &qel::ReadRows;
  record->ClosePlug = &qel::ClosePlug;
  record->UnsupportedOp = &qel::UnsupportedOp;

  // The null test comes first, so DecodeSource is never called without a source.
  if (mode == 0 && (source == nullptr || qel::DecodeSource(source, record) == 0)) {
    qelHeapUnlock(0, handle, 0);
    qelHeapFree(0, handle);
    return nullptr;
  }
  record->image_info.size = qel::kImageInfoBytes;
  // ClosePlug frees the record through this handle, and the lock taken above is deliberately still
  // held on return.
  record->own_handle = handle;
  record->source = source;
  record->decoded = mode == 0 ? 1 : 0;
  return record;
}
