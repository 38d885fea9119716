// The fuzz_plugin input: a stranger's file offered to the plug-in as a host offers it, through a
// SourceStream whose name opens a memory file with the same bytes; then the host's calls in order.
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "fuzz/fuzz_inputs.h"
#include "host/qel_host.h"
#include "common/bytes.h"
#include "plugin/plug.h"

namespace qel::fuzz {
namespace {

// A memory file (memfd) holding the input, named through /proc so GetEnhMetaFileA can open it.
class MemoryFile {
 public:
  MemoryFile(const uint8_t* bytes, size_t size) {
    fd_ = memfd_create("qelemf-fuzz", MFD_CLOEXEC);
    if (fd_ < 0) return;
    size_t done = 0;
    while (done < size) {
      const ssize_t n = write(fd_, bytes + done, size - done);
      if (n <= 0) {
        close(fd_);
        fd_ = -1;
        return;
      }
      done += static_cast<size_t>(n);
    }
    std::snprintf(name_, sizeof(name_), "/proc/self/fd/%d", fd_);
  }
  ~MemoryFile() {
    if (fd_ >= 0) close(fd_);
  }
  MemoryFile(const MemoryFile&) = delete;
  MemoryFile& operator=(const MemoryFile&) = delete;
  bool ok() const { return fd_ >= 0; }
  const char* name() const { return name_; }

 private:
  int fd_ = -1;
  char name_[64] = {};
};

// The host's stream: first field is the SourceStream, so the slots find their owner.
struct Stream {
  SourceStream base;
  const uint8_t* bytes;
  uint32_t size;
  uint32_t position;
  uint32_t max_read;
  const char* name;  // nullptr: GetFileName reports an empty name

  static Stream& Of(SourceStream* s) { return *reinterpret_cast<Stream*>(s); }

  static uint32_t QEL_CDECL Read(SourceStream* s, void* destination, uint32_t count) {
    Stream& self = Of(s);
    const uint32_t available = self.position < self.size ? self.size - self.position : 0;
    const uint32_t delivered = std::min({count, self.max_read, available});
    if (delivered != 0) std::memcpy(destination, self.bytes + self.position, delivered);
    self.position += delivered;
    return delivered;
  }
  static uint32_t QEL_CDECL Seek(SourceStream* s, int32_t offset, int32_t origin) {
    Stream& self = Of(s);
    const int64_t base_position = origin == kSeekFromEnd ? self.size : origin == kSeekFromStart ? 0 : self.position;
    const int64_t target = base_position + offset;
    if (target < 0 || target > UINT32_MAX) return UINT32_MAX;
    self.position = static_cast<uint32_t>(target);
    return self.position;
  }
  static int32_t QEL_CDECL GetFileName(SourceStream* s, QelWideChar name[kQelMaxPath]) {
    Stream& self = Of(s);
    size_t i = 0;
    if (self.name != nullptr) {
      for (; self.name[i] != '\0' && i + 1 < kQelMaxPath; ++i) name[i] = static_cast<QelWideChar>(self.name[i]);
    }
    name[i] = 0;
    return 1;
  }
};

uint64_t AreaOf(int64_t w, int64_t h) {
  return static_cast<uint64_t>(w < 0 ? -w : w) * static_cast<uint64_t>(h < 0 ? -h : h);
}

// Canvas pixels of a frame in 0.01 mm on the default 1024 x 768 px, 271 x 203 mm screen.
uint64_t FramePixels(const RECTL& frame) {
  return AreaOf((static_cast<int64_t>(frame.right) - frame.left) * 1024 / 27100,
                (static_cast<int64_t>(frame.bottom) - frame.top) * 768 / 20300);
}

// Roughly the canvas the plug-in would render for these bytes: an EMF's frame, a placeable WMF's
// box, or the frame of the enhanced metafile a plain WMF converts to. 0 when nothing would render.
uint64_t CanvasPixels(const uint8_t* bytes, size_t size) {
  if (size >= 40 && LoadU32(bytes) == EMR_HEADER) {
    return FramePixels(RECTL{LoadI32(bytes + 24), LoadI32(bytes + 28), LoadI32(bytes + 32), LoadI32(bytes + 36)});
  }
  if (size >= 22 && LoadU32(bytes) == 0x9AC6CDD7u) {
    // A box with no units per inch sizes nothing: the converted frame does.
    const int64_t per_inch = LoadU16(bytes + 14);
    if (per_inch != 0) {
      const int64_t w = (LoadI16(bytes + 10) - LoadI16(bytes + 6)) * 254 / per_inch * 1024 / 2710;
      const int64_t h = (LoadI16(bytes + 12) - LoadI16(bytes + 8)) * 254 / per_inch * 768 / 2030;
      return AreaOf(w, h);
    }
    bytes += 22;
    size -= 22;
  }
  // The plug-in converts the mtSize words the header claims, when the file holds them.
  if (size < 18) return 0;
  const uint64_t claimed = uint64_t{LoadU32(bytes + 6)} * 2;
  if (claimed > size) return 0;
  HENHMETAFILE converted = SetWinMetaFileBits(static_cast<UINT>(claimed), bytes, nullptr, nullptr);
  if (converted == nullptr) return 0;
  ENHMETAHEADER header{};
  const UINT got = GetEnhMetaFileHeader(converted, sizeof(header), &header);
  DeleteEnhMetaFile(converted);
  return got >= 40 ? FramePixels(header.rclFrame) : 0;
}

}  // namespace

PlugOptions PlugOptionsFromByte(uint8_t option) {
  PlugOptions options;
  options.offer_name = (option & 1) == 0;
  options.short_reads = (option & 2) != 0;
  options.kind = (option & 4) != 0 ? kPlugKindAlternative : 0;
  options.rows_one_at_a_time = (option & 8) != 0;
  return options;
}

bool RunPlugin(const uint8_t* bytes, size_t size, const PlugOptions& options) {
  if (size > UINT32_MAX / 2) return false;
  if (options.max_canvas_pixels != 0 && CanvasPixels(bytes, size) > options.max_canvas_pixels) return false;
  MemoryFile file(bytes, size);
  if (options.offer_name && !file.ok()) return false;
  Stream stream{};
  stream.base.Read = &Stream::Read;
  stream.base.Seek = &Stream::Seek;
  stream.base.GetFileName = &Stream::GetFileName;
  stream.bytes = bytes;
  stream.size = static_cast<uint32_t>(size);
  stream.max_read = options.short_reads ? 7 : UINT32_MAX;
  stream.name = options.offer_name ? file.name() : nullptr;

  PlugStruct* record = GetPlugStruct(&stream.base, 0, options.kind);
  if (record == nullptr) return false;

  ImageInfo info{};
  info.size = sizeof(ImageInfo);
  record->GetImageInfo(record, &info);
  std::vector<uint8_t> format(sizeof(FormatInfo) + 16);
  record->GetFormatInfo(record, format.data());
  record->GetFormatInfo2(record, format.data());
  const int32_t bytes_per_pixel = info.bits_per_pixel / 8;
  // The host sizes its buffer from what it was told; a picture too large for one is not read.
  const int64_t row_bytes = static_cast<int64_t>(info.width) * bytes_per_pixel;
  if (info.width > 0 && info.height > 0 && row_bytes > 0 &&
      row_bytes * info.height <= (int64_t{256} << 20)) {
    std::vector<uint8_t> rows(static_cast<size_t>(row_bytes) * static_cast<size_t>(info.height));
    if (options.rows_one_at_a_time) {
      for (int32_t r = 0; r < info.height; ++r) {
        uint8_t* row = rows.data() + static_cast<size_t>(r) * static_cast<size_t>(row_bytes);
        record->ReadRows(record, 1, &row, static_cast<int32_t>(row_bytes));
      }
    } else {
      uint8_t* first = rows.data();
      record->ReadRows(record, info.height, &first, static_cast<int32_t>(row_bytes));
    }
  }
  record->UnsupportedOp(record);
  record->ClosePlug(record);
  return true;
}

}  // namespace qel::fuzz
