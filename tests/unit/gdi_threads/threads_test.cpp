// Corpus files decoded by eight threads at once must give, file for file, the rows one thread gives:
// the handle table, the heap, stock objects and every cache are shared by all decodes of a process.
// QELEMF_THREADS_STRIDE=N decodes every Nth corpus file only (the TSan stage uses it to stay short).
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "host/qel_host.h"
#include "plugin/plug.h"
#include "tests/support/file_source_stream.h"

namespace {

constexpr int kThreads = 8;

std::vector<std::string> CorpusFiles() {
  size_t stride = 1;
  if (const char* s = std::getenv("QELEMF_THREADS_STRIDE")) stride = std::max<long>(1, std::atol(s));
  std::vector<std::string> files;
  for (const char* folder : {"emf", "wmf", "bad"}) {
    std::error_code error;
    const std::filesystem::path dir = std::filesystem::path(QELEMF_CORPUS_DIR) / folder;
    std::vector<std::string> here;
    for (const auto& entry : std::filesystem::directory_iterator(dir, error)) {
      if (entry.is_regular_file()) here.push_back(entry.path().string());
    }
    std::sort(here.begin(), here.end());
    for (size_t i = 0; i < here.size(); i += stride) files.push_back(here[i]);
  }
  return files;
}

uint64_t Fnv1a(uint64_t hash, const uint8_t* bytes, size_t size) {
  for (size_t i = 0; i < size; ++i) hash = (hash ^ bytes[i]) * 0x100000001b3ull;
  return hash;
}

// What a host sees of one decode: its size, depth and a hash of every row; "fail" when refused.
std::string Decode(const std::string& path) {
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
  std::vector<uint8_t> row(static_cast<size_t>(std::max(image.width, 0)) * (image.bits_per_pixel / 8));
  uint64_t hash = 0xcbf29ce484222325ull;
  for (int32_t y = 0; y < image.height; ++y) {
    uint8_t* destination = row.data();
    record->ReadRows(record, 1, &destination, 0);
    hash = Fnv1a(hash, row.data(), row.size());
  }
  record->ClosePlug(record);
  return std::to_string(image.width) + "x" + std::to_string(image.height) + "x" +
         std::to_string(image.bits_per_pixel) + " " + std::to_string(hash);
}

TEST(CorpusOnThreads, EightThreadsGiveTheOneThreadRows) {
  const std::vector<std::string> files = CorpusFiles();
  if (files.empty()) GTEST_SKIP() << "corpus not found at " << QELEMF_CORPUS_DIR;

  std::vector<std::string> alone(files.size());
  for (size_t i = 0; i < files.size(); ++i) alone[i] = Decode(files[i]);

  // The threads share one queue of files, so that different files are always decoded side by side.
  std::vector<std::string> together(files.size());
  std::atomic<size_t> next{0};
  std::atomic<int> ready{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&] {
      ready.fetch_add(1);
      while (ready.load() < kThreads) std::this_thread::yield();
      for (size_t i = next.fetch_add(1); i < files.size(); i = next.fetch_add(1)) together[i] = Decode(files[i]);
    });
  }
  for (std::thread& thread : threads) thread.join();

  for (size_t i = 0; i < files.size(); ++i) {
    EXPECT_EQ(together[i], alone[i]) << files[i];
  }
}

}  // namespace
