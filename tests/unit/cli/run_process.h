// Running the command-line host as a child process and collecting what it prints. The one place
// in the host tests that knows how each system starts programs; the tests themselves are shared.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace qel::test {

struct ProcessResult {
  bool started = false;
  int exit_code = -1;
  std::string output;  // standard output and standard error as written, lines ending in "\n"
};

// The folder that holds the running test program; the build puts the host beside it.
std::filesystem::path TestProgramFolder();

// Runs program with arguments (passed as UTF-8, no shell in between) and waits for it.
ProcessResult RunProgram(const std::filesystem::path& program, const std::vector<std::string>& arguments);

}  // namespace qel::test
