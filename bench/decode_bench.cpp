// A whole decode: GetPlugStruct mode 0 through an in-memory SourceStream (its name a temporary copy of
// the bytes, as a host offers a file) over drawings built with the record writer, then every row read.
// Reports the process's peak resident size (getrusage), since the heap's live-block count says nothing
// about bytes. Run one case per process (--benchmark_filter) for a peak that belongs to that case.
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <vector>

#include "plugin/plug.h"
#include "tests/support/emf_writer.h"
#include "tests/unit/metafile/memory_stream.h"
#include "tests/unit/metafile/temp_file.h"
#include "tests/unit/plugin/plug_fixtures.h"

namespace qel::bench {
namespace {

double PeakRssMiB() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;  // kilobytes on linux
}

double CurrentRssMiB() {
  long pages_total = 0;
  long pages_resident = 0;
  FILE* statm = std::fopen("/proc/self/statm", "r");
  if (statm == nullptr) return 0;
  if (std::fscanf(statm, "%ld %ld", &pages_total, &pages_resident) != 2) pages_resident = 0;
  std::fclose(statm);
  return static_cast<double>(pages_resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// A technical-drawing-like picture in a frame of frame_mm millimetres square (about 3.8 px per mm on
// the default screen): a grid of filled rectangles, stars, polylines, ellipses; with a transparent
// background part when `partial` (so the plug-in renders the mask too).
std::vector<uint8_t> Drawing(int32_t frame_mm, int32_t shapes, bool partial) {
  const int32_t extent = frame_mm * 100;
  test::EmfWriter emf(RECTL{0, 0, extent, extent});
  emf.SetMapMode(8 /* MM_ANISOTROPIC */).SetWindowExt(10000, 10000).SetViewportExt(extent * 1024 / 27100,
                                                                                   extent * 768 / 20300);
  if (!partial) emf.SelectStock(0x80000000u | 0 /* WHITE_BRUSH */).Rectangle(0, 0, 10000, 10000);
  emf.CreatePen(1, 0 /* PS_SOLID */, 0, 0x202020).Select(1);
  const int32_t side = static_cast<int32_t>(std::ceil(std::sqrt(static_cast<double>(shapes))));
  const int32_t cell = 10000 / side;
  for (int32_t i = 0; i < shapes; ++i) {
    const int32_t x = (i % side) * cell;
    const int32_t y = (i / side) * cell;
    const COLORREF color = static_cast<COLORREF>((i * 0x3F1D27u) & 0xFFFFFF);
    emf.CreateBrush(2, 0 /* BS_SOLID */, color, 0).Select(2);
    switch (i % 4) {
      case 0:
        emf.Rectangle(x + cell / 10, y + cell / 10, x + cell * 9 / 10, y + cell * 9 / 10);
        break;
      case 1: {
        std::vector<POINTL> star;
        for (int32_t k = 0; k < 24; ++k) {
          const double a = 2.0 * M_PI * ((k * 11) % 24) / 24.0;
          star.push_back(POINTL{x + cell / 2 + static_cast<LONG>(cell * 0.45 * std::cos(a)),
                                y + cell / 2 + static_cast<LONG>(cell * 0.45 * std::sin(a))});
        }
        emf.SetPolyFillMode(i % 8 == 1 ? 1 : 2).Polygon(star);
        break;
      }
      case 2: {
        std::vector<POINTL> zig;
        for (int32_t k = 0; k <= 40; ++k) zig.push_back(POINTL{x + k * cell / 40, y + (k % 2 ? cell : 0)});
        emf.Polyline(zig);
        break;
      }
      default:
        emf.Ellipse(x, y, x + cell, y + cell);
        break;
    }
    emf.SelectStock(0x80000000u | 5 /* NULL_BRUSH */).Delete(2);
  }
  return emf.Finish();
}

// Args: frame in mm, shapes, partial (1: mask rendered too).
void BM_DecodeEmf(benchmark::State& state) {
  const std::vector<uint8_t> bytes = Drawing(static_cast<int32_t>(state.range(0)), static_cast<int32_t>(state.range(1)),
                                             state.range(2) != 0);
  test::TempFile file(bytes, ".emf", "bench");
  const double rss_before = CurrentRssMiB();
  int32_t width = 0;
  int32_t height = 0;
  for (auto _ : state) {
    test::MemoryStream stream(bytes);
    stream.name = file.name();
    test::RecordCloser record(GetPlugStruct(stream.get(), 0, 0));
    if (record.get() == nullptr) return state.SkipWithError("decode failed");
    const test::DeliveredImage image = test::Deliver(record.get());
    width = image.info.width;
    height = image.info.height;
    benchmark::DoNotOptimize(image.rows.data());
  }
  state.SetLabel(std::to_string(width) + "x" + std::to_string(height) + (state.range(2) ? " masked" : " opaque") +
                 ", " + std::to_string(bytes.size()) + " bytes");
  state.counters["rss_before_MiB"] = rss_before;
  state.counters["peak_rss_MiB"] = PeakRssMiB();
}
BENCHMARK(BM_DecodeEmf)
    ->Args({100, 100, 0})
    ->Args({100, 100, 1})
    ->Args({500, 400, 0})
    ->Args({500, 400, 1})
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace qel::bench
