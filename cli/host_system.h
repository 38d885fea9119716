// What the command-line host needs from the operating system: loading the module, finding it,
// files by UTF-8 name, and the file name in the UTF-16 form the plug-in asks for.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "host/qel_host.h"

#if defined(_WIN32)
// The win32 GDI has no per-thread screen; the type keeps one interface for both systems.
typedef struct QelScreenMetrics {
  int32_t width_px, height_px, width_mm, height_mm, dpi;
} QelScreenMetrics;
#endif

namespace qel::cli {

struct PluginModule {
  void* handle = nullptr;
  GetPlugInfoFn get_plug_info = nullptr;
  GetPlugStructFn get_plug_struct = nullptr;
};

// The program's arguments as UTF-8, whatever the system passes.
std::vector<std::string> ProgramArguments(int argc, char** argv);

// The folder that holds the running program, with a trailing separator.
std::string ProgramFolder();

// Loads the module and resolves both entry points by name; false with a reason otherwise.
bool LoadPlugin(const std::string& path, PluginModule* module, std::string* error);
void UnloadPlugin(PluginModule* module);

std::FILE* OpenFile(const std::string& path, const char* mode);

// The name the plug-in opens the file under; false when it has no UTF-16 form.
bool FileNameForPlugin(const std::string& path, std::u16string* name);

// A file that holds bytes the plug-in must open by name, removed when this goes.
struct ScratchFile {
  std::string path;
  intptr_t handle = -1;
  ScratchFile() = default;
  ScratchFile(const ScratchFile&) = delete;
  ScratchFile& operator=(const ScratchFile&) = delete;
  ~ScratchFile();
};
bool MakeScratchFile(const uint8_t* bytes, size_t size, ScratchFile* file, std::string* error);

// The screen the plug-in measures on this thread while this lives (linux); on win32 the system's
// screen stays, and applied() tells the caller so.
class ThreadScreen {
 public:
  explicit ThreadScreen(const QelScreenMetrics* metrics);
  ~ThreadScreen();
  ThreadScreen(const ThreadScreen&) = delete;
  ThreadScreen& operator=(const ThreadScreen&) = delete;
  bool applied() const { return applied_; }
  static bool Supported();

 private:
  bool applied_ = false;
};

// Whether a stream is a terminal (progress lines go only there).
bool IsTerminal(std::FILE* stream);
// Puts a standard stream into binary mode (win32 would otherwise translate line ends).
void SetBinary(std::FILE* stream);
// Processors to decode on by default.
unsigned DefaultJobs();

}  // namespace qel::cli
