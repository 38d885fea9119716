// StretchDIBits of a 24-bit source into a 24-bit canvas, COLORONCOLOR and HALFTONE, shrinking and
// enlarging. Measures the stretch loops and, for HALFTONE, the averaging.
#include <benchmark/benchmark.h>

#include <vector>

#include "bench/bench_dib.h"

namespace qel::bench {
namespace {

// Args: source size (square), destination size (square), stretch mode.
void BM_StretchDIBits24(benchmark::State& state) {
  const auto source = static_cast<int32_t>(state.range(0));
  const auto destination = static_cast<int32_t>(state.range(1));
  Canvas canvas(destination, destination, 24);
  if (!canvas.ok()) return state.SkipWithError("canvas");
  const std::vector<uint8_t> info = DibInfo(source, source, 24);
  const size_t stride = (static_cast<size_t>(source) * 3 + 3) & ~size_t{3};
  std::vector<uint8_t> bits(stride * static_cast<size_t>(source));
  for (size_t i = 0; i < bits.size(); ++i) bits[i] = static_cast<uint8_t>(i * 7 + (i >> 9));
  SetStretchBltMode(canvas.dc(), static_cast<int>(state.range(2)));
  for (auto _ : state) {
    StretchDIBits(canvas.dc(), 0, 0, destination, destination, 0, 0, source, source, bits.data(),
                  reinterpret_cast<const BITMAPINFO*>(info.data()), DIB_RGB_COLORS, SRCCOPY);
    benchmark::ClobberMemory();
  }
  state.SetLabel(state.range(2) == HALFTONE ? "HALFTONE" : "COLORONCOLOR");
  state.counters["dst px/s"] = benchmark::Counter(static_cast<double>(destination) * destination,
                                                  benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_StretchDIBits24)
    ->ArgsProduct({{256, 1000}, {500, 1500}, {COLORONCOLOR, HALFTONE}})
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace qel::bench
