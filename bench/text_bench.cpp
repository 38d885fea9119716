// Text: a line of ExtTextOutW at document sizes, grey (24 bits) and aliased (8 bits), with the glyph
// cache warm; the same from eight threads at once (each its own canvas, one shared realisation); and
// realising a font afresh. Never checks what was drawn.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "bench/bench_dib.h"

namespace qel::bench {
namespace {

const std::u16string kLine = u"The quick brown fox jumps over the lazy dog, 0123456789 times.";

HFONT MakeFont(LONG height, BYTE quality) {
  LOGFONTW lf{};
  lf.lfHeight = height;
  lf.lfQuality = quality;
  const char16_t face[] = u"Arial";
  for (size_t i = 0; face[i]; ++i) lf.lfFaceName[i] = face[i];
  return CreateFontIndirectW(&lf);
}

void DrawLines(Canvas& canvas, int lines) {
  for (int i = 0; i < lines; ++i) {
    ExtTextOutW(canvas.dc(), 4, 4 + i * 20, 0, nullptr, reinterpret_cast<const WCHAR*>(kLine.data()),
                static_cast<UINT>(kLine.size()), nullptr);
  }
}

// Args: font height (negative: character height), bits per pixel.
void BM_ExtTextOutLine(benchmark::State& state) {
  Canvas canvas(800, 400, static_cast<uint16_t>(state.range(1)));
  if (!canvas.ok()) return state.SkipWithError("canvas");
  HFONT font = MakeFont(static_cast<LONG>(state.range(0)), DEFAULT_QUALITY);
  HGDIOBJ old = SelectObject(canvas.dc(), font);
  SetBkMode(canvas.dc(), TRANSPARENT);
  for (auto _ : state) {
    DrawLines(canvas, 16);
    benchmark::ClobberMemory();
  }
  SelectObject(canvas.dc(), old);
  DeleteObject(font);
  state.counters["glyphs/s"] =
      benchmark::Counter(16.0 * static_cast<double>(kLine.size()), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_ExtTextOutLine)->Args({-14, 24})->Args({-14, 8})->Args({-40, 24})->Args({-40, 8});

// Eight threads drawing the same font: contention on the realisation and glyph caches.
void BM_ExtTextOutEightThreads(benchmark::State& state) {
  for (auto _ : state) {
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
      threads.emplace_back([] {
        Canvas canvas(800, 400, 24);
        HFONT font = MakeFont(-14, DEFAULT_QUALITY);
        HGDIOBJ old = SelectObject(canvas.dc(), font);
        SetBkMode(canvas.dc(), TRANSPARENT);
        DrawLines(canvas, 16);
        SelectObject(canvas.dc(), old);
        DeleteObject(font);
      });
    }
    for (auto& th : threads) th.join();
  }
  state.counters["glyphs/s"] =
      benchmark::Counter(8 * 16.0 * static_cast<double>(kLine.size()), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_ExtTextOutEightThreads)->UseRealTime();

// A size no earlier call used: face choice, FreeType face and size, metrics, then one line's glyphs.
void BM_RealiseAndDrawNewSize(benchmark::State& state) {
  Canvas canvas(800, 64, 24);
  if (!canvas.ok()) return state.SkipWithError("canvas");
  LONG height = -9;
  for (auto _ : state) {
    height = height <= -200 ? -9 : height - 1;  // cycles past the realisation cache's 64 entries
    HFONT font = MakeFont(height, DEFAULT_QUALITY);
    HGDIOBJ old = SelectObject(canvas.dc(), font);
    DrawLines(canvas, 1);
    SelectObject(canvas.dc(), old);
    DeleteObject(font);
  }
}
BENCHMARK(BM_RealiseAndDrawNewSize);

}  // namespace
}  // namespace qel::bench
