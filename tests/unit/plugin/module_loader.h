// Loading a built module the way a host does, and listing what it exports. The one place in the
// plug-in tests that knows how each system loads modules; the tests themselves are shared.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace qel::test {

// The folder that holds the running test program; the build puts every module beside it.
std::filesystem::path ProgramFolder();

class LoadedModule {
 public:
  explicit LoadedModule(const std::filesystem::path& path);
  ~LoadedModule();
  LoadedModule(const LoadedModule&) = delete;
  LoadedModule& operator=(const LoadedModule&) = delete;

  bool ok() const { return handle_ != nullptr; }
  const std::string& error() const { return error_; }

  void* Find(const char* name) const;
  // nullopt where the system has no export ordinals.
  std::optional<void*> FindOrdinal(unsigned ordinal) const;
  // Every name the module exports (defined dynamic symbols of global or weak binding on linux).
  std::vector<std::string> ExportedNames() const;
  // Exports reachable by ordinal, named or not; nullopt where the system has no ordinals.
  std::optional<unsigned> OrdinalCount() const;
  // True while some loader of the process still holds the module at path (unloading it gives its
  // memory back only once this turns false).
  static bool StillLoaded(const std::filesystem::path& path);

 private:
  void* handle_ = nullptr;
  std::filesystem::path path_;
  std::string error_;
};

}  // namespace qel::test
