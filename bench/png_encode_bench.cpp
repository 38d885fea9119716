// PNG encoders over real renderings: the corpus's first EMF files (QELEMF_BENCH_CORPUS, else the
// configured corpus folder) drawn through the plug-in at 96 and 300 dpi, then encoded with libpng
// under several filter and zlib settings, and with libspng where it is installed. Reports bytes out
// as a counter; qelemf writes with the setting marked "chosen".
#include <benchmark/benchmark.h>
#include <png.h>
#include <zlib.h>
#if defined(QELEMF_BENCH_SPNG)
#include <spng.h>
#endif

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "cli/input.h"
#include "cli/png_write.h"
#include "cli/render.h"

namespace qel::bench {
namespace {

// Renders corpus files in name order until 40 pictures have succeeded. A file that cannot be read
// or drawn is skipped and does not count towards the 40. The result is empty when the plug-in does
// not load or the folder yields nothing, and the benchmarks then skip with an error.
std::vector<cli::Picture> Pictures(double dpi) {
  std::vector<cli::Picture> out;
  cli::PluginModule module;
  std::string error;
  if (!cli::LoadPlugin(cli::ProgramFolder() + "qelEmf.fll", &module, &error)) return out;
  const char* env = std::getenv("QELEMF_BENCH_CORPUS");
  // A folder from the environment is used exactly as given; "/emf" is joined only to the
  // configured one, whose macro must be a string literal for that.
  const std::filesystem::path folder = env != nullptr ? env : QELEMF_CORPUS_DIR "/emf";
  std::vector<std::filesystem::path> files;
  std::error_code ec;
  // With the error code, a folder that cannot be opened gives an empty loop instead of an
  // exception. Listing order is unspecified, so without the sort below the 40 pictures could
  // differ between machines.
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  cli::Resolution resolution;
  resolution.dpi = dpi;
  for (const auto& file : files) {
    if (out.size() >= 40) break;
    cli::MetafileInput input;
    if (!cli::ReadInput(file.string(), &input, &error)) continue;
    const cli::MetafileProbe probe = cli::ProbeMetafile(input.bytes.data(), input.bytes.size());
    cli::Picture picture;
    if (cli::RenderMetafile(module, input, probe, resolution, cli::Rgba{}, &picture, &error)) {
      // RenderMetafile keeps red-green-blue; the encoders take rows as the plug-in delivers them.
      for (size_t i = 0; i + 2 < picture.pixels.size(); i += static_cast<size_t>(picture.channels)) {
        // Exchanges bytes 0 and 2 of each pixel, so 10 20 30 becomes 30 20 10; with four channels
        // the alpha byte stays put. The bound is written as i + 2 < size so that an empty buffer
        // cannot wrap around below zero.
        std::swap(picture.pixels[i], picture.pixels[i + 2]);
      }
      out.push_back(std::move(picture));
    }
  }
  return out;
}

// The first call renders both resolutions, whichever was asked for, and later calls reuse them.
// The benchmarks call this before their timed loop, so rendering never enters the measured time.
// Any dpi other than 96 gets the 300 set.
const std::vector<cli::Picture>& Set(int dpi) {
  static const std::vector<cli::Picture> at96 = Pictures(96);
  static const std::vector<cli::Picture> at300 = Pictures(300);
  return dpi == 96 ? at96 : at300;
}

// libpng hands over its output in pieces; each is added to the vector registered with
// png_set_write_fn, so no disk time is measured.
void Append(png_structp png, png_bytep data, png_size_t size) {
  auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + size);
}

// Encodes one picture into memory and returns the size in bytes, or 0 after a libpng error.
size_t EncodeLibpng(const cli::Picture& p, int filters, int level, int strategy) {
  std::vector<uint8_t> out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // libpng reports errors by jumping back here with a non-zero value, so this has to stand before
  // the calls that configure and write.
  if (setjmp(png_jmpbuf(png)) != 0) {
    png_destroy_write_struct(&png, &info);
    return 0;
  }
  png_set_write_fn(png, &out, &Append, nullptr);
  // A filters value of 0 makes no call and so keeps libpng's default selection; it does not mean
  // "no filtering".
  if (filters != 0) png_set_filter(png, PNG_FILTER_TYPE_BASE, filters);
  png_set_compression_level(png, level);
  png_set_compression_strategy(png, strategy);
  png_set_IHDR(png, info, static_cast<png_uint_32>(p.width), static_cast<png_uint_32>(p.height), 8,
               p.channels == 4 ? PNG_COLOR_TYPE_RGBA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  const size_t stride = static_cast<size_t>(p.width) * static_cast<size_t>(p.channels);
  for (int32_t y = 0; y < p.height; ++y) {
    png_write_row(png, const_cast<png_bytep>(p.pixels.data() + static_cast<size_t>(y) * stride));
  }
  // Flushes the remaining compressed data and writes the closing chunk, so out.size() is complete
  // only after this.
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return out.size();
}

// One iteration encodes the whole set, so the time is per set, not per picture. The benchmark
// argument is the dpi.
void BM_Libpng(benchmark::State& state, int filters, int level, int strategy = Z_FILTERED) {
  const auto& set = Set(static_cast<int>(state.range(0)));
  if (set.empty()) {
    state.SkipWithError("no corpus pictures (set QELEMF_BENCH_CORPUS)");
    return;
  }
  size_t bytes = 0;
  for (auto _ : state) {
    // Reset on each pass so that png_bytes is the total of one pass, however many iterations run.
    // A picture that fails adds 0.
    bytes = 0;
    for (const auto& p : set) bytes += EncodeLibpng(p, filters, level, strategy);
  }
  state.counters["png_bytes"] = static_cast<double>(bytes);
}

// libpng's own adaptive choice at its default level: the size the others are held against.
BENCHMARK_CAPTURE(BM_Libpng, all_filters_z6_default, PNG_ALL_FILTERS, 6, Z_DEFAULT_STRATEGY)
    ->Arg(96)->Arg(300)->Unit(benchmark::kMillisecond);

// qelemf's encoder (cli/png_write_zlib.cpp) under each setting; the rows go in blue-green-red, as
// the plug-in delivers them.
size_t EncodeQelemf(const cli::Picture& p, const cli::PngSettings& settings) {
  std::vector<uint8_t> out;
  // The encoder keeps writing through this pointer, so out is declared first and outlives it.
  cli::PngRowEncoder encoder(&out, settings);
  std::string error;
  if (!encoder.Begin(p, &error)) return 0;
  const size_t stride = static_cast<size_t>(p.width) * static_cast<size_t>(p.channels);
  for (int32_t y = 0; y < p.height; ++y) {
    if (!encoder.Row(p.pixels.data() + static_cast<size_t>(y) * stride, &error)) return 0;
  }
  // The size is read only after Finish has succeeded.
  return encoder.Finish(&error) ? out.size() : 0;
}

void BM_Qelemf(benchmark::State& state, cli::PngSettings settings) {
  const auto& set = Set(static_cast<int>(state.range(0)));
  if (set.empty()) {
    state.SkipWithError("no corpus pictures (set QELEMF_BENCH_CORPUS)");
    return;
  }
  size_t bytes = 0;
  for (auto _ : state) {
    bytes = 0;
    for (const auto& p : set) bytes += EncodeQelemf(p, settings);
  }
  state.counters["png_bytes"] = static_cast<double>(bytes);
}

// The initialiser runs before main, so these cases are registered by the time the benchmarks
// start. Levels 1 and 6 get three strategies and levels 2 to 5 get two, 14 per filter; five
// filters make 70 cases, each at both resolutions.
const bool kRegistered = [] {
  struct Named {
    const char* name;
    cli::PngFilter filter;
  };
  const Named filters[] = {{"none", cli::PngFilter::kNone},   {"sub", cli::PngFilter::kSub},
                           {"up", cli::PngFilter::kUp},       {"paeth", cli::PngFilter::kPaeth},
                           {"adaptive", cli::PngFilter::kAdaptive}};
  const struct {
    const char* name;
    int strategy;
  } strategies[] = {{"default", Z_DEFAULT_STRATEGY}, {"filtered", Z_FILTERED}, {"rle", Z_RLE}};
  const cli::PngSettings chosen = cli::PngSettings::Chosen(1);
  for (const Named& f : filters) {
    for (int level : {1, 2, 3, 4, 5, 6}) {
      for (const auto& st : strategies) {
        // Z_RLE matches only at distance one, which leaves the level little to steer, so it runs
        // only at 1 and 6.
        if (st.strategy == Z_RLE && level != 6 && level != 1) continue;
        // Starting from the chosen settings keeps every field not set below the same across cases.
        cli::PngSettings s = chosen;
        s.filter = f.filter;
        s.level = level;
        s.strategy = st.strategy;
        // The suffix needs all three values to match; a chosen combination outside this grid would
        // leave no name marked.
        const bool is_chosen = s.filter == chosen.filter && s.level == chosen.level && s.strategy == chosen.strategy;
        const std::string name = std::string("BM_Qelemf/") + f.name + "_z" + std::to_string(level) + "_" + st.name +
                                 (is_chosen ? "_chosen" : "");
        benchmark::RegisterBenchmark(name.c_str(), &BM_Qelemf, s)->Arg(96)->Arg(300)->Unit(benchmark::kMillisecond);
      }
    }
  }
  // The chosen setting as one band: what cutting it into bands costs in size.
  cli::PngSettings whole = chosen;
  // 2^40 bytes is far more than a picture here holds, so all rows fall into one band. The 1 is
  // widened first because an int could not hold the result.
  whole.band_bytes = size_t{1} << 40;
  benchmark::RegisterBenchmark("BM_Qelemf/chosen_one_band", &BM_Qelemf, whole)->Arg(96)->Arg(300)->Unit(benchmark::kMillisecond);
  // The chosen setting with its bands deflated on several threads (wall time: UseRealTime).
  for (unsigned threads : {2u, 4u, 8u}) {
    cli::PngSettings s = chosen;
    s.threads = threads;
    // Default timing counts the main thread's processor time, which would leave out work done on
    // other threads.
    benchmark::RegisterBenchmark(("BM_Qelemf/chosen_threads_" + std::to_string(threads)).c_str(), &BM_Qelemf, s)
        ->Arg(96)->Arg(300)->Unit(benchmark::kMillisecond)->UseRealTime();
  }
  return true;
}();

#if defined(QELEMF_BENCH_SPNG)
size_t EncodeSpng(const cli::Picture& p, int filter_choice, int level) {
  spng_ctx* ctx = spng_ctx_new(SPNG_CTX_ENCODER);
  spng_set_option(ctx, SPNG_ENCODE_TO_BUFFER, 1);
  // A negative choice leaves libspng's own filter default in place.
  if (filter_choice >= 0) spng_set_option(ctx, SPNG_FILTER_CHOICE, filter_choice);
  spng_set_option(ctx, SPNG_IMG_COMPRESSION_LEVEL, level);
  spng_ihdr ihdr{};
  ihdr.width = static_cast<uint32_t>(p.width);
  ihdr.height = static_cast<uint32_t>(p.height);
  ihdr.bit_depth = 8;
  ihdr.color_type = p.channels == 4 ? SPNG_COLOR_TYPE_TRUECOLOR_ALPHA : SPNG_COLOR_TYPE_TRUECOLOR;
  spng_set_ihdr(ctx, &ihdr);
  const int failed = spng_encode_image(ctx, p.pixels.data(), p.pixels.size(), SPNG_FMT_PNG, SPNG_ENCODE_FINALIZE);
  size_t size = 0;
  int error = 0;
  // The buffer now belongs to the caller, hence the free; after a failed encode it is null, which
  // free accepts.
  void* buffer = spng_get_png_buffer(ctx, &size, &error);
  std::free(buffer);
  spng_ctx_free(ctx);
  return failed != 0 ? 0 : size;
}

void BM_Spng(benchmark::State& state, int filter_choice, int level) {
  const auto& set = Set(static_cast<int>(state.range(0)));
  if (set.empty()) {
    state.SkipWithError("no corpus pictures (set QELEMF_BENCH_CORPUS)");
    return;
  }
  size_t bytes = 0;
  for (auto _ : state) {
    bytes = 0;
    for (const auto& p : set) bytes += EncodeSpng(p, filter_choice, level);
  }
  state.counters["png_bytes"] = static_cast<double>(bytes);
}

BENCHMARK_CAPTURE(BM_Spng, adaptive_z6_default, -1, 6)->Arg(96)->Arg(300)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Spng, up_z6, SPNG_FILTER_CHOICE_UP, 6)->Arg(96)->Arg(300)->Unit(benchmark::kMillisecond);
#endif

}  // namespace
}  // namespace qel::bench
