// The host's system services on linux: dlopen, /proc/self/exe, UTF-8 file names, memory files.
#include <dlfcn.h>
#include <sys/mman.h>
#include <unistd.h>

#include <climits>

#include "cli/host_system.h"
#include "cli/utf.h"

namespace qel::cli {

std::vector<std::string> ProgramArguments(int argc, char** argv) { return {argv + 1, argv + argc}; }

// readlink writes no terminator, so the string is built from the returned length. The slash is
// kept for the caller to append a file name: /opt/bin/tool gives /opt/bin/.
std::string ProgramFolder() {
  char path[PATH_MAX];
  const ssize_t n = readlink("/proc/self/exe", path, sizeof(path) - 1);
  if (n <= 0) return "./";
  std::string text(path, static_cast<size_t>(n));
  const size_t slash = text.rfind('/');
  return slash == std::string::npos ? "./" : text.substr(0, slash + 1);
}

bool LoadPlugin(const std::string& path, PluginModule* module, std::string* error) {
  // RTLD_NOW resolves the module's functions at once, so a missing one fails here with a reason
  // and not at its first call. RTLD_LOCAL keeps its symbols from serving modules loaded later.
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
  // Stored before the entry points are checked, so that UnloadPlugin can close it when one is
  // missing.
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

// The entry points die with the module, so they are cleared too. A second call finds a null handle
// and closes nothing.
void UnloadPlugin(PluginModule* module) {
  if (module->handle != nullptr) dlclose(module->handle);
  *module = PluginModule{};
}

std::FILE* OpenFile(const std::string& path, const char* mode) { return std::fopen(path.c_str(), mode); }

bool FileNameForPlugin(const std::string& path, std::u16string* name) { return Utf8ToUtf16(path, name); }

ScratchFile::~ScratchFile() {
  if (handle >= 0) close(static_cast<int>(handle));
}

// An anonymous memory file: nothing lands on disk and nothing is left behind by a crash. Its
// /proc/self/fd name opens exactly these bytes.
bool MakeScratchFile(const uint8_t* bytes, size_t size, ScratchFile* file, std::string* error) {
  const int fd = memfd_create("qelemf-input", MFD_CLOEXEC);
  if (fd < 0) {
    *error = "cannot make a scratch file for the plug-in";
    return false;
  }
  // Handed over before the writes, so the destructor closes the descriptor on a failed fill as
  // well.
  file->handle = fd;
  // write may take only part of the bytes, so each round goes on from where the last stopped. A
  // size of zero leaves an empty file.
  for (size_t done = 0; done < size;) {
    const ssize_t n = write(fd, bytes + done, size - done);
    if (n <= 0) {
      *error = "cannot fill the scratch file for the plug-in";
      return false;
    }
    done += static_cast<size_t>(n);
  }
  // Opening this name starts at offset zero, though fd itself now stands at the end. The name
  // works only while fd is open, so the ScratchFile must outlive its use.
  file->path = "/proc/self/fd/" + std::to_string(fd);
  return true;
}

// Null metrics leave the thread's screen alone, and the destructor then does the same.
ThreadScreen::ThreadScreen(const QelScreenMetrics* metrics) {
  if (metrics == nullptr) return;
  qelHostSetThreadScreen(metrics);
  applied_ = true;
}

// No earlier screen is saved, so an inner object does not bring back the one an outer object had
// set.
ThreadScreen::~ThreadScreen() {
  if (applied_) qelHostSetThreadScreen(nullptr);
}

bool ThreadScreen::Supported() { return true; }

bool IsTerminal(std::FILE* stream) { return isatty(fileno(stream)) == 1; }

void SetBinary(std::FILE*) {}

// sysconf gives -1 when the count is unknown; one job is then used.
unsigned DefaultJobs() {
  const long n = sysconf(_SC_NPROCESSORS_ONLN);
  return n > 0 ? static_cast<unsigned>(n) : 1u;
}

}  // namespace qel::cli
