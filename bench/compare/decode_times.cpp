// decode_times [--repeat N] [--threads T] FILE|FOLDER...: decodes each file through the plug-in's code
// (GetPlugStruct, every row, ClosePlug) and prints "milliseconds<TAB>status<TAB>name" per file, the
// fastest of N decodes (default 3), then "# total" lines. With --threads T, the whole list is decoded
// once on one thread and then on 2, 4, ... T threads sharing a queue, and the wall times are printed:
// the batch scaling of a host that decodes several files at once.
#if !defined(_WIN32)
#include <sys/resource.h>
#endif

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "host/qel_host.h"
#include "plugin/plug.h"
#include "tests/support/file_source_stream.h"

namespace {

using Clock = std::chrono::steady_clock;

// "ok" or "fail"; the rows are read and dropped.
const char* Decode(const std::string& path) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return "unreadable";
  PlugStruct* record = nullptr;
  {
    qel::test::FileSourceStream stream(file, std::u16string(path.begin(), path.end()));
    record = GetPlugStruct(stream.stream(), 0, 0);
  }
  std::fclose(file);
  if (record == nullptr) return "fail";
  ImageInfo image{};
  image.size = sizeof(image);
  record->GetImageInfo(record, &image);
  std::vector<uint8_t> row(static_cast<size_t>(std::max(image.width, 0)) * (image.bits_per_pixel / 8) + 4);
  for (int32_t y = 0; y < image.height; ++y) {
    uint8_t* destination = row.data();
    record->ReadRows(record, 1, &destination, 0);
  }
  record->ClosePlug(record);
  return "ok";
}

double Seconds(Clock::time_point from) { return std::chrono::duration<double>(Clock::now() - from).count(); }

// Processor seconds of the whole process, every thread's; negative where the system gives none here.
double ProcessCpuSeconds() {
#if defined(_WIN32)
  return -1;
#else
  rusage usage{};
  if (getrusage(RUSAGE_SELF, &usage) != 0) return -1;
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
#endif
}

// Wall seconds of one batch; *cpu gets the processor seconds it took, which say whether threads
// waited (cpu below threads x wall) or each did its work more slowly (cpu above the one-thread cpu).
double Batch(const std::vector<std::string>& files, int threads, double* cpu = nullptr) {
  const double cpu_before = ProcessCpuSeconds();
  std::atomic<size_t> next{0};
  const Clock::time_point start = Clock::now();
  std::vector<std::thread> pool;
  for (int t = 0; t < threads; ++t) {
    pool.emplace_back([&] {
      for (size_t i = next.fetch_add(1); i < files.size(); i = next.fetch_add(1)) Decode(files[i]);
    });
  }
  for (std::thread& thread : pool) thread.join();
  const double wall = Seconds(start);
  if (cpu != nullptr) *cpu = cpu_before < 0 ? -1 : ProcessCpuSeconds() - cpu_before;
  return wall;
}

}  // namespace

int main(int argc, char** argv) {
  int repeat = 3;
  int threads = 0;
  std::vector<std::string> files;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--repeat") == 0 && i + 1 < argc) {
      repeat = std::max(1, std::atoi(argv[++i]));
      continue;
    }
    if (std::strcmp(argv[i], "--threads") == 0 && i + 1 < argc) {
      threads = std::max(1, std::atoi(argv[++i]));
      continue;
    }
    std::error_code error;
    if (std::filesystem::is_directory(argv[i], error)) {
      std::vector<std::string> here;
      for (const auto& entry : std::filesystem::directory_iterator(argv[i], error)) {
        if (entry.is_regular_file()) here.push_back(entry.path().generic_string());
      }
      std::sort(here.begin(), here.end());
      files.insert(files.end(), here.begin(), here.end());
    } else {
      files.emplace_back(argv[i]);
    }
  }
  if (files.empty()) {
    std::fprintf(stderr, "usage: decode_times [--repeat N] [--threads T] FILE|FOLDER...\n");
    return 2;
  }
  if (threads > 0) {
    // Largest files first, as a batch host would queue them: one big file started last would
    // otherwise leave every other thread idle at the end and measure the file, not the scaling.
    std::vector<std::pair<uintmax_t, std::string>> by_size;
    for (const std::string& path : files) {
      std::error_code error;
      by_size.emplace_back(std::filesystem::file_size(path, error), path);
    }
    std::stable_sort(by_size.begin(), by_size.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    for (size_t i = 0; i < files.size(); ++i) files[i] = by_size[i].second;
    Batch(files, 1);  // warm the page cache and the plug-in's one-time set-up
    double one_cpu = 0;
    const double one = Batch(files, 1, &one_cpu);
    for (int t = 2; t <= threads; t *= 2) {
      double cpu = 0;
      const double many = Batch(files, t, &cpu);
      std::printf("# files %zu threads %d: one %.3f s, %d threads %.3f s, speedup %.2f (%.2f per thread)", files.size(),
                  t, one, t, many, one / many, one / many / t);
      if (cpu >= 0 && one_cpu > 0) {
        std::printf("; cpu %.3f s one, %.3f s on %d (x%.2f), busy %.0f%%", one_cpu, cpu, t, cpu / one_cpu,
                    100.0 * cpu / (many * t));
      }
      std::printf("\n");
    }
    return 0;
  }
  double total = 0;
  for (const std::string& path : files) {
    double best = 1e30;
    const char* status = "";
    for (int r = 0; r < repeat; ++r) {
      const Clock::time_point start = Clock::now();
      status = Decode(path);
      best = std::min(best, Seconds(start));
    }
    total += best;
    std::printf("%.3f\t%s\t%s\n", best * 1000.0, status, std::filesystem::path(path).filename().string().c_str());
    std::fflush(stdout);
  }
  std::printf("# total %.3f s over %zu files\n", total, files.size());
  return 0;
}
