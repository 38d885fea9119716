// Polygon fill: a self-crossing star ({n/k} with k just under n/2, so most spans overlap many edges)
// under ALTERNATE and WINDING on a 24-bit canvas. Measures edge setup and span building.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "bench/bench_dib.h"

namespace qel::bench {
namespace {

// Vertex i of the star goes to i*step around the circle: every edge crosses the middle of the canvas.
std::vector<POINT> Star(int32_t points, int32_t size) {
  std::vector<POINT> out(static_cast<size_t>(points));
  const int32_t step = points / 2 - 1;
  const double radius = size * 0.48;
  for (int32_t i = 0; i < points; ++i) {
    const double angle = 2.0 * M_PI * static_cast<double>((i * step) % points) / points;
    out[static_cast<size_t>(i)] = POINT{static_cast<LONG>(size / 2 + radius * std::cos(angle)),
                                        static_cast<LONG>(size / 2 + radius * std::sin(angle))};
  }
  return out;
}

// Args: points, canvas size, fill mode.
void BM_PolygonStar(benchmark::State& state) {
  const auto points = static_cast<int32_t>(state.range(0));
  const auto size = static_cast<int32_t>(state.range(1));
  Canvas canvas(size, size, 24);
  if (!canvas.ok()) return state.SkipWithError("canvas");
  const std::vector<POINT> star = Star(points, size);
  HBRUSH brush = CreateSolidBrush(0x2060A0);
  HGDIOBJ displaced_brush = SelectObject(canvas.dc(), brush);
  HGDIOBJ displaced_pen = SelectObject(canvas.dc(), GetStockObject(NULL_PEN));
  SetPolyFillMode(canvas.dc(), static_cast<int>(state.range(2)));
  for (auto _ : state) {
    Polygon(canvas.dc(), star.data(), points);
    benchmark::ClobberMemory();
  }
  SelectObject(canvas.dc(), displaced_brush);
  SelectObject(canvas.dc(), displaced_pen);
  DeleteObject(brush);
  state.SetLabel(state.range(2) == ALTERNATE ? "ALTERNATE" : "WINDING");
}
BENCHMARK(BM_PolygonStar)
    ->ArgsProduct({{16, 256, 4096}, {500, 2000}, {ALTERNATE, WINDING}})
    ->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace qel::bench
