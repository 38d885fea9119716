// A file in the system's temporary folder for the length of one test: the plug-in opens EMFs by
// name, so those tests need a real file. Removed again on destruction. Tests only.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <system_error>
#include <vector>

namespace qel::test {

// Makes a name but no file. The counter keeps names apart within one process, the random number
// makes a clash between processes unlikely.
inline std::filesystem::path UniqueTempPath(const std::string& stem, const std::string& suffix) {
  static std::mt19937 generator{std::random_device{}()};
  static unsigned counter = 0;
  const std::string name = "qelemf_" + stem + "_" + std::to_string(generator() % 1000000u) + "_" +
                           std::to_string(++counter) + suffix;
  return std::filesystem::temp_directory_path() / name;
}

inline bool WriteBytes(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // One check covers both steps: a failed open sets the fail bit, and the write then does nothing.
  return static_cast<bool>(out);
}

class TempFile {
 public:
  // Picks a fresh name; a failed write does not throw, so a test must check ok() first.
  TempFile(const std::vector<uint8_t>& bytes, const std::string& suffix, const std::string& stem = "test")
      : path_(UniqueTempPath(stem, suffix)) {
    ok_ = WriteBytes(path_, bytes);
  }
  // Uses exactly the given path, whose folder must already exist.
  explicit TempFile(std::filesystem::path path, const std::vector<uint8_t>& bytes) : path_(std::move(path)) {
    ok_ = WriteBytes(path_, bytes);
  }
  ~TempFile() {
    std::error_code ignored;
    // The error_code form does not throw on a file system error, as a destructor must not.
    std::filesystem::remove(path_, ignored);
  }
  // A copy would remove the file while the other object still needs it.
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;

  bool ok() const { return ok_; }
  const std::filesystem::path& path() const { return path_; }
  std::u16string name() const { return path_.u16string(); }
  std::string utf8() const {
    // u8string gives char8_t text in C++20, hence the copy into a plain string.
    const std::u8string text = path_.u8string();
    return std::string(text.begin(), text.end());
  }

 private:
  std::filesystem::path path_;
  bool ok_ = false;
};

}  // namespace qel::test
