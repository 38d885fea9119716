// qelemf: loads qelEmf.fll by name, offers each input file through a SourceStream, pulls the rows
// and writes PNG files. Every failure prints one line naming the file and makes the exit non-zero.
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "cli/host_system.h"

namespace qel::cli {
namespace {

constexpr char kUsage[] =
    "usage: qelemf [--plugin PATH] [--check-leaks] [-o OUTPUT.png | --out-dir DIR] INPUT...\n"
    "       qelemf [--plugin PATH] --plugin-info\n"
    "Converts EMF and WMF files to PNG (RGB, or RGBA where the drawing leaves the canvas uncovered).\n";

constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;
// Rows the host buffers for one image; beyond this the picture is refused rather than allocated.
constexpr uint64_t kMaxImageBytes = 1ull << 31;

// The host's stream over one open file; the plug-in sees only the leading SourceStream.
struct FileStream {
  SourceStream base;
  std::FILE* file;
  std::u16string name;
};

uint32_t QEL_CDECL StreamRead(SourceStream* stream, void* destination, uint32_t count) {
  auto* self = reinterpret_cast<FileStream*>(stream);
  return static_cast<uint32_t>(std::fread(destination, 1, count, self->file));
}

uint32_t QEL_CDECL StreamSeek(SourceStream* stream, int32_t offset, int32_t origin) {
  auto* self = reinterpret_cast<FileStream*>(stream);
  const int whence = origin == kSeekFromEnd ? SEEK_END : origin == 1 ? SEEK_CUR : SEEK_SET;
  if (std::fseek(self->file, offset, whence) != 0) return UINT32_MAX;
  const long position = std::ftell(self->file);
  return position < 0 ? UINT32_MAX : static_cast<uint32_t>(position);
}

int32_t QEL_CDECL StreamGetFileName(SourceStream* stream, QelWideChar name[kQelMaxPath]) {
  auto* self = reinterpret_cast<FileStream*>(stream);
  if (self->name.size() >= kQelMaxPath) return 0;  // no room for the terminator
  for (size_t i = 0; i < self->name.size(); ++i) name[i] = self->name[i];
  name[self->name.size()] = 0;
  return 1;
}

struct Options {
  std::string plugin;
  std::string output;
  std::string out_dir;
  bool plugin_info = false;
  bool check_leaks = false;
  std::vector<std::string> inputs;
};

void Fail(const std::string& file, const std::string& reason) {
  std::fprintf(stderr, "qelemf: %s: %s\n", file.c_str(), reason.c_str());
}

bool ParseOptions(const std::vector<std::string>& args, Options* options) {
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    auto value = [&](std::string* out) {
      if (i + 1 >= args.size()) return false;
      *out = args[++i];
      return true;
    };
    if (arg == "--plugin") {
      if (!value(&options->plugin)) return false;
    } else if (arg == "-o") {
      if (!value(&options->output)) return false;
    } else if (arg == "--out-dir") {
      if (!value(&options->out_dir)) return false;
    } else if (arg == "--plugin-info") {
      options->plugin_info = true;
    } else if (arg == "--check-leaks") {
      options->check_leaks = true;
    } else if (arg == "-h" || arg == "--help") {
      return false;
    } else if (!arg.empty() && arg[0] == '-' && arg != "-") {
      return false;
    } else {
      options->inputs.push_back(arg);
    }
  }
  if (options->plugin_info) return options->inputs.empty();
  if (options->inputs.empty()) return false;
  return options->output.empty() || (options->inputs.size() == 1 && options->out_dir.empty());
}

std::string OutputFor(const Options& options, const std::string& input) {
  if (!options.output.empty()) return options.output;
  const size_t slash = input.find_last_of("/\\");
  std::string base = slash == std::string::npos ? input : input.substr(slash + 1);
  const size_t dot = base.rfind('.');
  if (dot != std::string::npos && dot != 0) base.resize(dot);
  base += ".png";
  if (!options.out_dir.empty()) {
    const char last = options.out_dir.back();
    return options.out_dir + (last == '/' || last == '\\' ? "" : "/") + base;
  }
  return slash == std::string::npos ? base : input.substr(0, slash + 1) + base;
}

std::string Narrow(const QelWideChar* text) {
  std::string out;
  for (size_t i = 0; i < kQelMaxPath && text[i] != 0; ++i) {
    out.push_back(text[i] < 0x80 ? static_cast<char>(text[i]) : '?');
  }
  return out;
}

bool CheckDescriptor(const PluginModule& module, PlugInfo* info, std::string* error) {
  std::memset(info, 0, sizeof(*info));
  info->size = sizeof(PlugInfo);
  if (module.get_plug_info(info) != 1 || info->size != static_cast<int32_t>(sizeof(PlugInfo))) {
    *error = "the module's descriptor is not a 1080-byte PlugInfo";
    return false;
  }
  if (Narrow(info->filter).find("EMF") == std::string::npos) {
    *error = "the module does not import EMF files";
    return false;
  }
  return true;
}

// Decodes one file through the plug-in and writes its PNG; false with the reason.
bool ConvertFile(const PluginModule& module, const std::string& input, const std::string& output,
                 std::string* error) {
  FileStream stream{};
  stream.base.Read = &StreamRead;
  stream.base.Seek = &StreamSeek;
  stream.base.GetFileName = &StreamGetFileName;
  if (!FileNameForPlugin(input, &stream.name)) {
    *error = "the file name has no UTF-16 form";
    return false;
  }
  stream.file = OpenFile(input, "rb");
  if (stream.file == nullptr) {
    *error = "cannot open the file";
    return false;
  }
  PlugStruct* record = module.get_plug_struct(&stream.base, 0, 0);
  std::fclose(stream.file);
  if (record == nullptr) {
    *error = "not a metafile the plug-in can decode";
    return false;
  }

  ImageInfo image{};
  image.size = sizeof(ImageInfo);
  FormatInfo format{};
  bool ok = record->GetImageInfo(record, &image) == 1 && record->GetFormatInfo(record, &format) == 1;
  const int channels = image.bits_per_pixel == 32 ? 4 : 3;
  const int64_t width = image.width;
  const int64_t height = image.height;
  const uint64_t row_bytes = static_cast<uint64_t>(width > 0 ? width : 0) * channels;
  if (!ok || width <= 0 || height <= 0 || (image.bits_per_pixel != 24 && image.bits_per_pixel != 32) ||
      format.has_mask != (channels == 4 ? 1 : 0) || row_bytes * static_cast<uint64_t>(height) > kMaxImageBytes ||
      row_bytes > INT32_MAX) {
    record->ClosePlug(record);
    *error = "the plug-in described no usable image";
    return false;
  }

  // Stored rows come bottom row first: aim the first one at the last row and step backwards.
  std::vector<uint8_t> pixels(row_bytes * static_cast<size_t>(height));
  uint8_t* last_row = pixels.data() + row_bytes * static_cast<size_t>(height - 1);
  const int32_t delivered =
      record->ReadRows(record, static_cast<int32_t>(height), &last_row, -static_cast<int32_t>(row_bytes));
  record->ClosePlug(record);
  if (delivered != height) {
    *error = "the plug-in delivered fewer rows than it described";
    return false;
  }
  for (size_t i = 0; i < pixels.size(); i += static_cast<size_t>(channels)) {
    std::swap(pixels[i], pixels[i + 2]);  // blue-green-red to red-green-blue
  }
  return WritePng(output, static_cast<int32_t>(width), static_cast<int32_t>(height), channels, pixels.data(),
                  error);
}

int Run(int argc, char** argv) {
  Options options;
  if (!ParseOptions(ProgramArguments(argc, argv), &options)) {
    std::fputs(kUsage, stderr);
    return kExitUsage;
  }
  const std::string plugin = options.plugin.empty() ? ProgramFolder() + "qelEmf.fll" : options.plugin;
  PluginModule module;
  std::string error;
  if (!LoadPlugin(plugin, &module, &error)) {
    Fail(plugin, error);
    return kExitFailed;
  }
  PlugInfo info;
  if (!CheckDescriptor(module, &info, &error)) {
    Fail(plugin, error);
    UnloadPlugin(&module);
    return kExitFailed;
  }
  if (options.plugin_info) {
    std::printf("module: %s\nsize: %d\nkind: %d\nfields: %d %d %d %d %d %d %d %d\ndescription: %s\nfilter: %s\n",
                plugin.c_str(), info.size, info.kind, info.field_4, info.field_12, info.field_16,
                info.field_20, info.field_24, info.field_28, info.field_32, info.field_36,
                Narrow(info.description).c_str(), Narrow(info.filter).c_str());
    UnloadPlugin(&module);
    return 0;
  }

  int status = 0;
  for (const std::string& input : options.inputs) {
    const uint32_t blocks_before = qelHeapLiveBlocks();
    const uint32_t locks_before = qelHeapHeldLocks();
    if (!ConvertFile(module, input, OutputFor(options, input), &error)) {
      Fail(input, error);
      status = kExitFailed;
    }
    if (options.check_leaks &&
        (qelHeapLiveBlocks() != blocks_before || qelHeapHeldLocks() != locks_before)) {
      Fail(input, "the plug-in left " + std::to_string(qelHeapLiveBlocks() - blocks_before) +
                      " block(s) and " + std::to_string(qelHeapHeldLocks() - locks_before) +
                      " lock(s) behind");
      status = kExitFailed;
    }
  }
  UnloadPlugin(&module);
  return status;
}

}  // namespace
}  // namespace qel::cli

int main(int argc, char** argv) { return qel::cli::Run(argc, argv); }
