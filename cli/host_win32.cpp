// The host's system services on win32: LoadLibraryW, wide file names, stb's PNG encoder.
#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>
#include <shellapi.h>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STBI_WRITE_NO_STDIO
#include <stb_image_write.h>

#include "cli/host_system.h"
#include "cli/utf.h"

namespace qel::cli {
namespace {

std::string ToUtf8(const wchar_t* wide) {
  const int bytes = WideCharToMultiByte(CP_UTF8, 0, wide, -1, nullptr, 0, nullptr, nullptr);
  if (bytes <= 1) return {};
  std::string text(static_cast<size_t>(bytes - 1), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide, -1, text.data(), bytes, nullptr, nullptr);
  return text;
}

std::wstring ToWide(const std::string& text) {
  std::u16string utf16;
  if (!Utf8ToUtf16(text, &utf16)) return {};
  return std::wstring(utf16.begin(), utf16.end());
}

void AppendToFile(void* context, void* data, int size) {
  std::fwrite(data, 1, static_cast<size_t>(size), static_cast<std::FILE*>(context));
}

}  // namespace

std::vector<std::string> ProgramArguments(int, char**) {
  int count = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
  std::vector<std::string> arguments;
  for (int i = 1; wide != nullptr && i < count; ++i) arguments.push_back(ToUtf8(wide[i]));
  if (wide != nullptr) LocalFree(wide);
  return arguments;
}

std::string ProgramFolder() {
  wchar_t path[MAX_PATH + 1] = {};
  const DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) return ".\\";
  std::string text = ToUtf8(path);
  const size_t slash = text.find_last_of("\\/");
  return slash == std::string::npos ? ".\\" : text.substr(0, slash + 1);
}

bool LoadPlugin(const std::string& path, PluginModule* module, std::string* error) {
  HMODULE handle = LoadLibraryW(ToWide(path).c_str());
  if (handle == nullptr) {
    *error = "cannot load the module (error " + std::to_string(GetLastError()) + ")";
    return false;
  }
  module->handle = handle;
  module->get_plug_info = reinterpret_cast<GetPlugInfoFn>(
      reinterpret_cast<void*>(GetProcAddress(handle, "GetPlugInfo")));
  module->get_plug_struct = reinterpret_cast<GetPlugStructFn>(
      reinterpret_cast<void*>(GetProcAddress(handle, "GetPlugStruct")));
  if (module->get_plug_info == nullptr || module->get_plug_struct == nullptr) {
    *error = "the module does not export GetPlugInfo and GetPlugStruct";
    UnloadPlugin(module);
    return false;
  }
  return true;
}

void UnloadPlugin(PluginModule* module) {
  if (module->handle != nullptr) FreeLibrary(static_cast<HMODULE>(module->handle));
  *module = PluginModule{};
}

std::FILE* OpenFile(const std::string& path, const char* mode) {
  return _wfopen(ToWide(path).c_str(), ToWide(mode).c_str());
}

bool FileNameForPlugin(const std::string& path, std::u16string* name) { return Utf8ToUtf16(path, name); }

bool WritePng(const std::string& path, int32_t width, int32_t height, int channels, const uint8_t* rows,
              std::string* error) {
  std::FILE* file = OpenFile(path, "wb");
  if (file == nullptr) {
    *error = "cannot create " + path;
    return false;
  }
  const int ok = stbi_write_png_to_func(&AppendToFile, file, width, height, channels, rows,
                                        width * channels);
  const bool closed = std::fclose(file) == 0;
  if (ok == 0 || !closed) {
    *error = "cannot write " + path;
    return false;
  }
  return true;
}

}  // namespace qel::cli
