// LoadLibrary and the PE export directory on win32; dlopen and the ELF dynamic symbol table on linux.
#include "tests/unit/plugin/module_loader.h"

#include <cstring>
#include <fstream>

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#include <elf.h>
#include <unistd.h>
#endif

namespace qel::test {

#if defined(_WIN32)

// Gives the tests one interface to a loaded module on two systems, with the preprocessor choosing
// between two sets of the same functions. The constructor leaves either a handle or an error text,
// lookups go through the handle, and the destructor releases it. Exported names come from the
// mapped image on win32 but from the file at path_ on linux. Reading the win32 export tables needs
// a successful load first.
std::filesystem::path ProgramFolder() {
  wchar_t path[MAX_PATH + 1] = {};
  const DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH);
  return std::filesystem::path(std::wstring(path, n)).parent_path();
}

LoadedModule::LoadedModule(const std::filesystem::path& path) : path_(path) {
  handle_ = LoadLibraryW(path.wstring().c_str());
  if (handle_ == nullptr) error_ = "LoadLibraryW failed with error " + std::to_string(GetLastError());
}

LoadedModule::~LoadedModule() {
  if (handle_ != nullptr) FreeLibrary(static_cast<HMODULE>(handle_));
}

void* LoadedModule::Find(const char* name) const {
  return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(handle_), name));
}

// MAKEINTRESOURCEA packs the number into the name argument, which GetProcAddress then reads as an
// ordinal. An unknown ordinal gives an optional holding null, not an empty one.
std::optional<void*> LoadedModule::FindOrdinal(unsigned ordinal) const {
  return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(handle_), MAKEINTRESOURCEA(ordinal)));
}

namespace {

// A module handle is the address the image is mapped at, and the offsets in its headers count from
// there. A zero export entry means the module exports nothing.
const IMAGE_EXPORT_DIRECTORY* ExportDirectory(void* handle) {
  const auto* base = static_cast<const uint8_t*>(handle);
  const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
  const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
  const IMAGE_DATA_DIRECTORY& entry = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT];
  if (entry.VirtualAddress == 0) return nullptr;
  return reinterpret_cast<const IMAGE_EXPORT_DIRECTORY*>(base + entry.VirtualAddress);
}

}  // namespace

std::vector<std::string> LoadedModule::ExportedNames() const {
  std::vector<std::string> names;
  const IMAGE_EXPORT_DIRECTORY* exports = ExportDirectory(handle_);
  if (exports == nullptr) return names;
  const auto* base = static_cast<const uint8_t*>(handle_);
  const auto* name_rvas = reinterpret_cast<const DWORD*>(base + exports->AddressOfNames);
  for (DWORD i = 0; i < exports->NumberOfNames; ++i) {
    names.emplace_back(reinterpret_cast<const char*>(base + name_rvas[i]));
  }
  return names;
}

bool LoadedModule::StillLoaded(const std::filesystem::path& path) {
  // Matches by file name alone, without the folder, and takes no reference, so there is nothing to
  // release.
  return GetModuleHandleW(path.filename().wstring().c_str()) != nullptr;
}

std::optional<unsigned> LoadedModule::OrdinalCount() const {
  const IMAGE_EXPORT_DIRECTORY* exports = ExportDirectory(handle_);
  if (exports == nullptr) return 0u;
  const auto* base = static_cast<const uint8_t*>(handle_);
  const auto* functions = reinterpret_cast<const DWORD*>(base + exports->AddressOfFunctions);
  unsigned count = 0;
  // A zero entry is a gap in the ordinal range: with exports at 1 and 3 only, the table has three
  // entries but the count is 2.
  for (DWORD i = 0; i < exports->NumberOfFunctions; ++i) count += functions[i] != 0 ? 1 : 0;
  return count;
}

#else

std::filesystem::path ProgramFolder() {
  // With an error code passed in, an unreadable link gives an empty path instead of an exception.
  std::error_code error;
  return std::filesystem::read_symlink("/proc/self/exe", error).parent_path();
}

LoadedModule::LoadedModule(const std::filesystem::path& path) : path_(path) {
  // RTLD_NOW makes an unresolved function fail here rather than at its first call; RTLD_LOCAL
  // keeps the module's symbols out of the lookups of libraries loaded later.
  handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle_ == nullptr) {
    const char* reason = dlerror();
    error_ = reason != nullptr ? reason : "dlopen failed";
  }
}

LoadedModule::~LoadedModule() {
  if (handle_ != nullptr) dlclose(handle_);
}

void* LoadedModule::Find(const char* name) const { return dlsym(handle_, name); }

bool LoadedModule::StillLoaded(const std::filesystem::path& path) {
  // RTLD_NOLOAD finds the module only if it is already resident, but a hit adds a reference, which
  // the dlclose below gives back.
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
  if (handle == nullptr) return false;
  dlclose(handle);
  return true;
}

std::optional<void*> LoadedModule::FindOrdinal(unsigned) const { return std::nullopt; }

std::vector<std::string> LoadedModule::ExportedNames() const {
  std::vector<std::string> names;
  std::ifstream in(path_, std::ios::binary);
  const std::vector<char> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Subtracting instead of adding keeps huge values from wrapping: in a 100-byte file, offset 90
  // with size 20 fails because only 10 bytes remain.
  auto fits = [&](uint64_t offset, uint64_t size) { return offset <= file.size() && size <= file.size() - offset; };
  if (!fits(0, sizeof(Elf64_Ehdr))) return names;
  Elf64_Ehdr header;
  std::memcpy(&header, file.data(), sizeof(header));
  if (std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 || header.e_ident[EI_CLASS] != ELFCLASS64) return names;
  // The section table is copied in one piece into an array of Elf64_Shdr, so its entry size must
  // match exactly.
  if (header.e_shentsize != sizeof(Elf64_Shdr) ||
      !fits(header.e_shoff, static_cast<uint64_t>(header.e_shnum) * sizeof(Elf64_Shdr))) {
    return names;
  }
  std::vector<Elf64_Shdr> sections(header.e_shnum);
  std::memcpy(sections.data(), file.data() + header.e_shoff, sections.size() * sizeof(Elf64_Shdr));
  for (const Elf64_Shdr& section : sections) {
    // For a dynamic symbol table, sh_link is the index of the section that holds its names.
    if (section.sh_type != SHT_DYNSYM || section.sh_link >= sections.size()) continue;
    const Elf64_Shdr& strings = sections[section.sh_link];
    if (!fits(section.sh_offset, section.sh_size) || !fits(strings.sh_offset, strings.sh_size)) continue;
    for (uint64_t at = 0; at + sizeof(Elf64_Sym) <= section.sh_size; at += sizeof(Elf64_Sym)) {
      Elf64_Sym symbol;
      std::memcpy(&symbol, file.data() + section.sh_offset + at, sizeof(symbol));
      const unsigned binding = ELF64_ST_BIND(symbol.st_info);
      // Undefined symbols are imports, and local ones are not visible to a host, so neither counts
      // as an export.
      if (symbol.st_shndx == SHN_UNDEF || (binding != STB_GLOBAL && binding != STB_WEAK)) continue;
      if (symbol.st_name >= strings.sh_size) continue;
      const char* name = file.data() + strings.sh_offset + symbol.st_name;
      // The length is capped at the end of the string table, so a name without a terminating zero
      // cannot run past it.
      names.emplace_back(name, strnlen(name, strings.sh_size - symbol.st_name));
    }
  }
  return names;
}

std::optional<unsigned> LoadedModule::OrdinalCount() const { return std::nullopt; }

#endif

}  // namespace qel::test
