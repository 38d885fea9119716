// Process isolation for conformance programs; the only place they differ by target.
// Never judges results: it only keeps one failing scenario from taking the rest down.
#include "tests/conformance/isolate.h"

#include <cstdio>
#include <vector>

#include "tests/conformance/dump_format.h"

#if defined(_WIN32)
#include <windows.h>

#include <atomic>
#include <chrono>
#include <thread>
#else
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace qel::conformance {

std::string JoinPath(const std::string& dir, const std::string& file) {
  if (dir.empty()) return file;
  const char last = dir.back();
  return (last == '/' || last == '\\') ? dir + file : dir + "/" + file;
}

#if !defined(_WIN32)
bool RunIsolated(const std::string& name, const std::string& out_dir, const std::function<bool()>& job) {
  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid < 0) return job();
  if (pid == 0) {
    alarm(10);  // a hang becomes SIGALRM; no scenario takes a second when it works
    _exit(job() ? 0 : 1);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  if (WIFEXITED(status)) return WEXITSTATUS(status) == 0;
  const std::string note =
      "signal " + std::to_string(WIFSIGNALED(status) ? WTERMSIG(status) : -1) + "\n";
  WriteWholeFile(JoinPath(out_dir, name + ".crash"), std::vector<uint8_t>(note.begin(), note.end()));
  std::fprintf(stderr, "%s: %s", name.c_str(), note.c_str());
  return false;
}
#else
namespace {

// The scenario in progress, for the crash note; one scenario at a time, no threads.
std::string g_current;
std::string g_out_dir;

LONG WINAPI NoteCrash(EXCEPTION_POINTERS* info) {
  char note[64];
  std::snprintf(note, sizeof note, "exception %08lX\n",
                static_cast<unsigned long>(info->ExceptionRecord->ExceptionCode));
  const std::string text(note);
  WriteWholeFile(JoinPath(g_out_dir, g_current + ".crash"), std::vector<uint8_t>(text.begin(), text.end()));
  std::fprintf(stderr, "%s: %s", g_current.c_str(), note);
  std::fflush(nullptr);
  ExitProcess(kCrashExitCode);  // the runner resumes after this scenario
}

// A scenario that has not finished after this long is taken as hung (a working one takes
// milliseconds); the watchdog notes it like a crash so the runner can resume after it.
constexpr auto kHangLimit = std::chrono::seconds(5);
std::atomic<int64_t> g_deadline_ms{0};

void Watchdog() {
  for (;;) {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const int64_t deadline = g_deadline_ms.load();
    const int64_t now = std::chrono::duration_cast<std::chrono::milliseconds>(
                            std::chrono::steady_clock::now().time_since_epoch())
                            .count();
    if (deadline != 0 && now > deadline) {
      const std::string text = "hang\n";
      WriteWholeFile(JoinPath(g_out_dir, g_current + ".crash"), std::vector<uint8_t>(text.begin(), text.end()));
      std::fprintf(stderr, "%s: hang\n", g_current.c_str());
      std::fflush(nullptr);
      ExitProcess(kCrashExitCode);
    }
  }
}

}  // namespace

bool RunIsolated(const std::string& name, const std::string& out_dir, const std::function<bool()>& job) {
  static const bool installed = [] {
    SetUnhandledExceptionFilter(&NoteCrash);
    std::thread(Watchdog).detach();
    return true;
  }();
  (void)installed;
  g_current = name;
  g_out_dir = out_dir;
  // For deaths no handler sees (Wine's own process aborting), the runner reads who was running.
  WriteWholeFile(JoinPath(out_dir, "current.txt"), std::vector<uint8_t>(name.begin(), name.end()));
  std::fflush(nullptr);
  g_deadline_ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                      (std::chrono::steady_clock::now() + kHangLimit).time_since_epoch())
                      .count();
  const bool ok = job();
  g_deadline_ms = 0;
  return ok;
}
#endif

}  // namespace qel::conformance
