// Cosmetic polyline: a one-pixel solid pen along a zig-zag of many short and long segments on a
// 24-bit canvas. Measures the line stepper and per-pixel ROP2 write.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

#include "bench/bench_dib.h"

namespace qel::bench {
namespace {

// Args: segments, segment length in pixels; steep and shallow segments alternate.
void BM_PolylineCosmetic(benchmark::State& state) {
  const auto segments = static_cast<int32_t>(state.range(0));
  const auto length = static_cast<int32_t>(state.range(1));
  Canvas canvas(2000, 1500, 24);
  if (!canvas.ok()) return state.SkipWithError("canvas");
  std::vector<POINT> line;
  line.reserve(static_cast<size_t>(segments) + 1);
  uint32_t seed = 12345;
  LONG x = 1000;
  LONG y = 750;
  line.push_back(POINT{x, y});
  for (int32_t i = 0; i < segments; ++i) {
    seed = seed * 1103515245u + 12345u;
    const LONG dx = static_cast<LONG>((seed >> 8) % static_cast<uint32_t>(2 * length + 1)) - length;
    const LONG dy = static_cast<LONG>((seed >> 20) % static_cast<uint32_t>(2 * length + 1)) - length;
    x = std::clamp<LONG>(x + dx, 0, 1999);
    y = std::clamp<LONG>(y + dy, 0, 1499);
    line.push_back(POINT{x, y});
  }
  HPEN pen = CreatePen(PS_SOLID, 0, 0x0000FF);
  HGDIOBJ displaced = SelectObject(canvas.dc(), pen);
  for (auto _ : state) {
    Polyline(canvas.dc(), line.data(), static_cast<int>(line.size()));
    benchmark::ClobberMemory();
  }
  SelectObject(canvas.dc(), displaced);
  DeleteObject(pen);
  state.counters["segments/s"] =
      benchmark::Counter(static_cast<double>(segments), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_PolylineCosmetic)
    ->ArgsProduct({{100, 10000}, {8, 400}})
    ->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace qel::bench
