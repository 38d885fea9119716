// The host's system services on linux: dlopen, /proc/self/exe, UTF-8 file names, libpng.
#include <dlfcn.h>
#include <png.h>
#include <unistd.h>

#include <climits>
#include <csetjmp>

#include "cli/host_system.h"
#include "cli/utf.h"

namespace qel::cli {

std::vector<std::string> ProgramArguments(int argc, char** argv) { return {argv + 1, argv + argc}; }

std::string ProgramFolder() {
  char path[PATH_MAX];
  const ssize_t n = readlink("/proc/self/exe", path, sizeof(path) - 1);
  if (n <= 0) return "./";
  std::string text(path, static_cast<size_t>(n));
  const size_t slash = text.rfind('/');
  return slash == std::string::npos ? "./" : text.substr(0, slash + 1);
}

bool LoadPlugin(const std::string& path, PluginModule* module, std::string* error) {
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    const char* reason = dlerror();
    std::string detail = reason != nullptr ? reason : "";
    // dlerror names the file itself; the caller's message already does.
    const std::string prefix = path + ": ";
    if (detail.compare(0, prefix.size(), prefix) == 0) detail.erase(0, prefix.size());
    *error = detail.empty() ? "cannot load the module" : "cannot load the module (" + detail + ")";
    return false;
  }
  module->handle = handle;
  module->get_plug_info = reinterpret_cast<GetPlugInfoFn>(dlsym(handle, "GetPlugInfo"));
  module->get_plug_struct = reinterpret_cast<GetPlugStructFn>(dlsym(handle, "GetPlugStruct"));
  if (module->get_plug_info == nullptr || module->get_plug_struct == nullptr) {
    *error = "the module does not export GetPlugInfo and GetPlugStruct";
    UnloadPlugin(module);
    return false;
  }
  return true;
}

void UnloadPlugin(PluginModule* module) {
  if (module->handle != nullptr) dlclose(module->handle);
  *module = PluginModule{};
}

std::FILE* OpenFile(const std::string& path, const char* mode) { return std::fopen(path.c_str(), mode); }

bool FileNameForPlugin(const std::string& path, std::u16string* name) { return Utf8ToUtf16(path, name); }

bool WritePng(const std::string& path, int32_t width, int32_t height, int channels, const uint8_t* rows,
              std::string* error) {
  std::FILE* file = OpenFile(path, "wb");
  if (file == nullptr) {
    *error = "cannot create " + path;
    return false;
  }
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
  bool ok = false;
  if (info != nullptr && setjmp(png_jmpbuf(png)) == 0) {
    png_init_io(png, file);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 channels == 4 ? PNG_COLOR_TYPE_RGBA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    const size_t stride = static_cast<size_t>(width) * static_cast<size_t>(channels);
    for (int32_t y = 0; y < height; ++y) {
      png_write_row(png, const_cast<png_bytep>(rows + static_cast<size_t>(y) * stride));
    }
    png_write_end(png, info);
    ok = true;
  }
  png_destroy_write_struct(&png, &info);
  ok = (std::fclose(file) == 0) && ok;
  if (!ok) *error = "cannot write " + path;
  return ok;
}

}  // namespace qel::cli
