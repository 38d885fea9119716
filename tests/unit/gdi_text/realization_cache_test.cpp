// The realised-font cache on its own, over a stand-in font type (a cache of its own kind): which
// entry a full cache pushes out, and lookups racing new realisations on many threads.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "realization_cache.h"

namespace qel::gdi::text {
namespace {

struct StandIn {
  int id;
};

RealizationKey KeyOf(int id) {
  RealizationKey key{};
  key.logfont.lfHeight = -id;
  key.m11 = key.m22 = 1;
  return key;
}

TEST(RealizationCache, AFullCachePushesOutTheLeastRecentlyFound) {
  auto& cache = RealizationCache<StandIn>::Instance();
  cache.Clear();
  const int n = static_cast<int>(kMaxRealizedFonts);
  std::shared_ptr<StandIn> held;
  for (int i = 1; i <= n; ++i) {
    auto kept = cache.Keep(KeyOf(i), std::make_shared<StandIn>(StandIn{i}));
    if (i == 5) held = kept;
  }
  ASSERT_NE(cache.Find(KeyOf(1)), nullptr);  // the oldest kept, found again: now the newest used
  ASSERT_NE(cache.Find(KeyOf(2)), nullptr);
  cache.Keep(KeyOf(3), std::make_shared<StandIn>(StandIn{-3}));  // already there: no room taken
  EXPECT_EQ(cache.Find(KeyOf(3))->id, 3);
  cache.Keep(KeyOf(n + 1), std::make_shared<StandIn>(StandIn{n + 1}));
  EXPECT_NE(cache.Find(KeyOf(1)), nullptr);
  EXPECT_EQ(cache.Find(KeyOf(4)), nullptr) << "the least recently found goes first";
  EXPECT_NE(cache.Find(KeyOf(n + 1)), nullptr);
  cache.Keep(KeyOf(n + 2), std::make_shared<StandIn>(StandIn{n + 2}));
  EXPECT_NE(cache.Find(KeyOf(2)), nullptr);
  EXPECT_EQ(cache.Find(KeyOf(5)), nullptr);
  EXPECT_EQ(held->id, 5) << "a realisation pushed out lives on while a caller holds it";
  cache.Clear();
  EXPECT_EQ(cache.Find(KeyOf(1)), nullptr);
}

TEST(RealizationCache, ThreadsFindingAndKeepingAgreeOnOneRealisationEach) {
  auto& cache = RealizationCache<StandIn>::Instance();
  cache.Clear();
  std::atomic<int> disagreements{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&, t] {
      for (int round = 0; round < 2000; ++round) {
        const int id = 1 + (round * 7 + t) % 40;  // fits: nothing is pushed out
        std::shared_ptr<StandIn> font = cache.Find(KeyOf(id));
        if (font == nullptr) font = cache.Keep(KeyOf(id), std::make_shared<StandIn>(StandIn{id}));
        if (font->id != id || cache.Find(KeyOf(id)) != font) ++disagreements;
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(disagreements.load(), 0);
  cache.Clear();
}

}  // namespace
}  // namespace qel::gdi::text
