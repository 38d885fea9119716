// What the command-line host needs from the operating system: loading the module, finding it,
// files by UTF-8 name, and the file name in the UTF-16 form the plug-in asks for.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "host/qel_host.h"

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

// Writes 8-bit RGB or RGBA rows, top row first, as a PNG file.
bool WritePng(const std::string& path, int32_t width, int32_t height, int channels, const uint8_t* rows,
              std::string* error);

}  // namespace qel::cli
