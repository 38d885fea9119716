// The host's system services on win32: LoadLibraryW, wide file names, temporary files.
#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>
#include <shellapi.h>

#include <fcntl.h>
#include <io.h>

#include "cli/host_system.h"
#include "cli/utf.h"

namespace qel::cli {
namespace {

// The length -1 makes both calls count the terminator: "abc" needs 4 bytes, the string gets 3, and
// the last zero lands on the string's own terminator. A count of 0 is a failure and 1 an empty
// text; both give an empty string.
std::string ToUtf8(const wchar_t* wide) {
  const int bytes = WideCharToMultiByte(CP_UTF8, 0, wide, -1, nullptr, 0, nullptr, nullptr);
  if (bytes <= 1) return {};
  std::string text(static_cast<size_t>(bytes - 1), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide, -1, text.data(), bytes, nullptr, nullptr);
  return text;
}

// wchar_t is 16 bits here, so units are copied one to one and surrogate pairs survive. Text that
// is not valid UTF-8 gives an empty name, which callers pass on to the system.
std::wstring ToWide(const std::string& text) {
  std::u16string utf16;
  if (!Utf8ToUtf16(text, &utf16)) return {};
  return std::wstring(utf16.begin(), utf16.end());
}

}  // namespace

// Reads the wide command line afresh, because the narrow argv is in the process's code page and
// can lose characters. The loop skips the program's own name.
std::vector<std::string> ProgramArguments(int, char**) {
  int count = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
  std::vector<std::string> arguments;
  for (int i = 1; wide != nullptr && i < count; ++i) arguments.push_back(ToUtf8(wide[i]));
  // The pointers and the strings are one block, so a single LocalFree releases both.
  if (wide != nullptr) LocalFree(wide);
  return arguments;
}

std::string ProgramFolder() {
  wchar_t path[MAX_PATH + 1] = {};
  const DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH);
  // A path that does not fit is cut and reported with the full buffer size, so n equal to MAX_PATH
  // counts as a failure, like 0.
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
  // Stored before the entry points are checked, so that UnloadPlugin can free the library when one
  // is missing.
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

// The path is set only once the file exists, so an unused object deletes nothing. The handle plays
// no part on this system.
ScratchFile::~ScratchFile() {
  if (!path.empty()) DeleteFileW(ToWide(path).c_str());
}

bool MakeScratchFile(const uint8_t* bytes, size_t size, ScratchFile* file, std::string* error) {
  wchar_t folder[MAX_PATH + 1] = {};
  wchar_t name[MAX_PATH + 1] = {};
  if (GetTempPathW(MAX_PATH, folder) == 0 || GetTempFileNameW(folder, L"qel", 0, name) == 0) {
    *error = "cannot make a scratch file for the plug-in";
    return false;
  }
  // GetTempFileNameW, given 0, has already created the file, so its name is recorded before
  // writing; the destructor then removes it even if the fill fails.
  file->path = ToUtf8(name);
  std::FILE* out = _wfopen(name, L"wb");
  const bool ok = out != nullptr && std::fwrite(bytes, 1, size, out) == size;
  if (out != nullptr && std::fclose(out) != 0) return false;
  if (!ok) *error = "cannot fill the scratch file for the plug-in";
  return ok;
}

// applied_ keeps its initial false, whatever metrics are passed.
ThreadScreen::ThreadScreen(const QelScreenMetrics*) {}
ThreadScreen::~ThreadScreen() = default;
bool ThreadScreen::Supported() { return false; }

bool IsTerminal(std::FILE* stream) { return _isatty(_fileno(stream)) != 0; }

void SetBinary(std::FILE* stream) { _setmode(_fileno(stream), _O_BINARY); }

// The count covers the current processor group, which holds at most 64.
unsigned DefaultJobs() {
  SYSTEM_INFO info;
  GetSystemInfo(&info);
  return info.dwNumberOfProcessors > 0 ? info.dwNumberOfProcessors : 1u;
}

}  // namespace qel::cli
