// Runs one scenario's job so that a crash or hang in the code under test costs that scenario only.
// linux: a forked child with an alarm, leaving <name>.crash in out_dir when it dies. win32: in-process;
// an unhandled exception leaves <name>.crash and ends the process with kCrashExitCode, and the caller
// starts the program again with --resume-after <name>; current.txt in out_dir names the scenario in
// progress for deaths that no handler sees.
#pragma once

#include <functional>
#include <string>

namespace qel::conformance {

constexpr int kCrashExitCode = 3;

bool RunIsolated(const std::string& name, const std::string& out_dir, const std::function<bool()>& job);
std::string JoinPath(const std::string& dir, const std::string& file);

}  // namespace qel::conformance
