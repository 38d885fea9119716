// Span and rectangle fill: PatBlt and Rectangle with a solid brush over a whole DIB section at 8, 24
// and 32 bits. Measures the span filler and pixel packing only; never checks what was drawn.
#include <benchmark/benchmark.h>

#include "bench/bench_dib.h"

namespace qel::bench {
namespace {

// Args: width, height, bits per pixel.
void SizesAndDepths(benchmark::internal::Benchmark* b) {
  for (int bits : {8, 24, 32}) {
    for (auto [w, h] : {std::pair{64, 64}, std::pair{640, 480}, std::pair{2000, 1500}}) b->Args({w, h, bits});
  }
}

void SetPixelCounters(benchmark::State& state, const Canvas& canvas) {
  const double pixels = static_cast<double>(canvas.width()) * canvas.height();
  state.counters["px/s"] = benchmark::Counter(pixels, benchmark::Counter::kIsIterationInvariantRate);
}

void BM_PatBltSolid(benchmark::State& state) {
  Canvas canvas(static_cast<int32_t>(state.range(0)), static_cast<int32_t>(state.range(1)),
                static_cast<uint16_t>(state.range(2)));
  if (!canvas.ok()) return state.SkipWithError("canvas");
  HBRUSH brush = CreateSolidBrush(0x3080C0);
  HGDIOBJ displaced = SelectObject(canvas.dc(), brush);
  for (auto _ : state) {
    PatBlt(canvas.dc(), 0, 0, canvas.width(), canvas.height(), PATCOPY);
    benchmark::ClobberMemory();
  }
  SelectObject(canvas.dc(), displaced);
  DeleteObject(brush);
  SetPixelCounters(state, canvas);
}
BENCHMARK(BM_PatBltSolid)->Apply(SizesAndDepths);

void BM_RectangleSolid(benchmark::State& state) {
  Canvas canvas(static_cast<int32_t>(state.range(0)), static_cast<int32_t>(state.range(1)),
                static_cast<uint16_t>(state.range(2)));
  if (!canvas.ok()) return state.SkipWithError("canvas");
  HBRUSH brush = CreateSolidBrush(0x3080C0);
  HPEN pen = CreatePen(PS_SOLID, 1, 0x102030);
  HGDIOBJ displaced_brush = SelectObject(canvas.dc(), brush);
  HGDIOBJ displaced_pen = SelectObject(canvas.dc(), pen);
  for (auto _ : state) {
    Rectangle(canvas.dc(), 0, 0, canvas.width(), canvas.height());
    benchmark::ClobberMemory();
  }
  SelectObject(canvas.dc(), displaced_brush);
  SelectObject(canvas.dc(), displaced_pen);
  DeleteObject(brush);
  DeleteObject(pen);
  SetPixelCounters(state, canvas);
}
BENCHMARK(BM_RectangleSolid)->Apply(SizesAndDepths);

}  // namespace
}  // namespace qel::bench
