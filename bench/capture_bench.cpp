// GetDIBits out of a DIB section: the plain 24-bit read, and the plug-in's 8-bit DIB_PAL_COLORS capture
// of its grey canvas (CaptureDib, as RenderMask calls it), where each pixel's colour is looked up in
// the selected palette.
#include <benchmark/benchmark.h>

#include <vector>

#include "bench/bench_dib.h"
#include "raster/capture_dib.h"

namespace qel::bench {
namespace {

const std::vector<std::pair<int, int>> kSizes = {{256, 256}, {1000, 750}, {2000, 1500}};

void Sizes(benchmark::internal::Benchmark* b) {
  for (auto [w, h] : kSizes) b->Args({w, h});
}

void BM_GetDIBits24(benchmark::State& state) {
  Canvas canvas(static_cast<int32_t>(state.range(0)), static_cast<int32_t>(state.range(1)), 24);
  if (!canvas.ok()) return state.SkipWithError("canvas");
  PatBlt(canvas.dc(), 0, 0, canvas.width(), canvas.height(), WHITENESS);
  std::vector<uint8_t> info = DibInfo(canvas.width(), canvas.height(), 24);
  const size_t stride = (static_cast<size_t>(canvas.width()) * 3 + 3) & ~size_t{3};
  std::vector<uint8_t> out(stride * static_cast<size_t>(canvas.height()));
  for (auto _ : state) {
    const int rows = GetDIBits(canvas.dc(), canvas.bitmap(), 0, static_cast<UINT>(canvas.height()), out.data(),
                               reinterpret_cast<BITMAPINFO*>(info.data()), DIB_RGB_COLORS);
    benchmark::DoNotOptimize(rows);
    benchmark::ClobberMemory();
  }
  state.counters["px/s"] = benchmark::Counter(static_cast<double>(canvas.width()) * canvas.height(),
                                              benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_GetDIBits24)->Apply(Sizes)->Unit(benchmark::kMillisecond);

// The grey canvas RenderMask draws into: 8 bits, table given as DIB_PAL_COLORS; half of it is drawn
// on so the capture sees more than one grey.
void BM_CaptureDibPal8(benchmark::State& state) {
  Canvas canvas(static_cast<int32_t>(state.range(0)), static_cast<int32_t>(state.range(1)), 8, DIB_PAL_COLORS);
  if (!canvas.ok()) return state.SkipWithError("canvas");
  PatBlt(canvas.dc(), 0, 0, canvas.width(), canvas.height(), WHITENESS);
  PatBlt(canvas.dc(), 0, 0, canvas.width() / 2, canvas.height(), BLACKNESS);
  for (auto _ : state) {
    const HeapHandle block = CaptureDib(canvas.dc(), canvas.bitmap(), nullptr, DIB_PAL_COLORS);
    if (block == 0) return state.SkipWithError("capture");
    qelHeapFree(0, block);
  }
  state.counters["px/s"] = benchmark::Counter(static_cast<double>(canvas.width()) * canvas.height(),
                                              benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_CaptureDibPal8)->Apply(Sizes)->Unit(benchmark::kMillisecond);

// The same capture as 24 bits (what RenderOpaque reads back), for comparison with the 8-bit one.
void BM_CaptureDibRgb24(benchmark::State& state) {
  Canvas canvas(static_cast<int32_t>(state.range(0)), static_cast<int32_t>(state.range(1)), 24);
  if (!canvas.ok()) return state.SkipWithError("canvas");
  PatBlt(canvas.dc(), 0, 0, canvas.width(), canvas.height(), WHITENESS);
  for (auto _ : state) {
    const HeapHandle block = CaptureDib(canvas.dc(), canvas.bitmap(), nullptr, DIB_RGB_COLORS);
    if (block == 0) return state.SkipWithError("capture");
    qelHeapFree(0, block);
  }
}
BENCHMARK(BM_CaptureDibRgb24)->Apply(Sizes)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace qel::bench
