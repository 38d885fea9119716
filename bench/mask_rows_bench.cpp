// BuildMask over two 8-bit captures and ReadRows delivering a decoded record's rows, both on the
// 2000 x 1500 canvas of a large drawing. Measures the byte loops of the plug-in, not gdi/.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "host/qel_host.h"
#include "plugin/plug.h"
#include "raster/capture_dib.h"
#include "raster/render.h"
#include "tests/unit/plugin/plug_fixtures.h"

namespace qel::bench {
namespace {

constexpr int32_t kWidth = 2000;
constexpr int32_t kHeight = 1500;

// An 8-bit PackedDib as CaptureDib leaves it: header, grey table, rows; pixels from fill(x, y).
template <typename Fill>
HeapHandle GreyCapture(Fill fill) {
  const uint32_t stride = DibStride(kWidth, 8);
  const uint32_t bytes = kDibHeaderBytes + kGreyTableBytes + stride * kHeight + kDibTrailingBytes;
  const HeapHandle handle = qelHeapAlloc(0, bytes, 0);
  auto* block = static_cast<uint8_t*>(qelHeapLock(0, handle, 0));
  if (block == nullptr) return 0;
  std::memset(block, 0, bytes);
  InitDibHeader(reinterpret_cast<BITMAPINFOHEADER*>(block), kWidth, kHeight, 8);
  uint8_t* rows = block + kDibHeaderBytes + kGreyTableBytes;
  for (int32_t y = 0; y < kHeight; ++y) {
    for (int32_t x = 0; x < kWidth; ++x) rows[y * stride + x] = fill(x, y);
  }
  qelHeapUnlock(0, handle, 1);
  return handle;
}

void BM_BuildMask(benchmark::State& state) {
  // A drawing over the left two thirds: there both captures agree, elsewhere white and black show.
  const HeapHandle white = GreyCapture([](int32_t x, int32_t) { return x < kWidth * 2 / 3 ? 80 : 255; });
  const HeapHandle black = GreyCapture([](int32_t x, int32_t) { return x < kWidth * 2 / 3 ? 80 : 0; });
  if (white == 0 || black == 0) return state.SkipWithError("blocks");
  for (auto _ : state) {
    const HeapHandle mask = BuildMask(white, black);
    if (mask == 0) return state.SkipWithError("mask");
    qelHeapFree(0, mask);
  }
  qelHeapFree(0, white);
  qelHeapFree(0, black);
  state.counters["px/s"] = benchmark::Counter(double{kWidth} * kHeight, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_BuildMask)->Unit(benchmark::kMillisecond);

// Arg: 1 with a mask (32-bit rows), 0 without (24-bit rows); all rows in one call, or 16 at a time.
void BM_ReadRows(benchmark::State& state) {
  test::HandMadeRecord made(kWidth, kHeight, state.range(0) != 0);
  PlugStruct* record = made.get();
  if (record == nullptr) return state.SkipWithError("record");
  ImageInfo info{};
  info.size = sizeof(ImageInfo);
  record->GetImageInfo(record, &info);
  const int32_t row_bytes = info.width * (info.bits_per_pixel / 8);
  std::vector<uint8_t> rows(static_cast<size_t>(row_bytes) * static_cast<size_t>(info.height));
  const auto chunk = static_cast<int32_t>(state.range(1));
  for (auto _ : state) {
    record->row_cursor = 0;
    for (int32_t first = 0; first < info.height; first += chunk) {
      uint8_t* destination = rows.data() + static_cast<size_t>(first) * static_cast<size_t>(row_bytes);
      const int32_t count = std::min(chunk, info.height - first);
      benchmark::DoNotOptimize(record->ReadRows(record, count, &destination, row_bytes));
    }
    benchmark::ClobberMemory();
  }
  state.SetLabel(state.range(0) != 0 ? "with mask" : "opaque");
  state.counters["px/s"] = benchmark::Counter(double{kWidth} * kHeight, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_ReadRows)->ArgsProduct({{0, 1}, {kHeight, 16}})->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace qel::bench
