// PNG encoding with zlib alone: rows are filtered here and deflated in bands, several at once when
// the caller has processors to spare. The bands join into one zlib stream (each but the last ends
// on a byte boundary with an empty stored block, and their checksums are combined), so any
// decoder reads the file as usual. Settings measured with bench_png_encode: see PngSettings::Chosen.
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <future>
#include <system_error>

#include "cli/png_write.h"

namespace qel::cli {
namespace {

void Put32(std::vector<uint8_t>* out, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out->push_back(static_cast<uint8_t>(v >> shift));
}

void Chunk(std::vector<uint8_t>* out, const char type[4], const uint8_t* data, size_t size) {
  Put32(out, static_cast<uint32_t>(size));
  const size_t start = out->size();
  out->insert(out->end(), type, type + 4);
  if (size != 0) out->insert(out->end(), data, data + size);
  const uLong crc = crc32(0L, out->data() + start, static_cast<uInt>(size + 4));
  Put32(out, static_cast<uint32_t>(crc));
}

// One band's raw deflate output and the Adler-32 of what went in.
struct Band {
  bool ok = false;
  std::vector<uint8_t> deflated;
  uLong adler = 1;
  size_t raw_size = 0;
};

Band Deflate(std::vector<uint8_t> raw, int level, int strategy, bool last) {
  Band band;
  band.raw_size = raw.size();
  band.adler = adler32(1L, raw.data(), static_cast<uInt>(raw.size()));
  z_stream z{};
  if (deflateInit2(&z, level, Z_DEFLATED, -15, 8, strategy) != Z_OK) return band;
  // A sync flush adds at most an empty stored block (5 bytes) to what a finish may need.
  band.deflated.resize(deflateBound(&z, static_cast<uLong>(raw.size())) + 16);
  z.next_in = raw.data();
  z.avail_in = static_cast<uInt>(raw.size());
  z.next_out = band.deflated.data();
  z.avail_out = static_cast<uInt>(band.deflated.size());
  const int result = deflate(&z, last ? Z_FINISH : Z_SYNC_FLUSH);
  band.ok = last ? result == Z_STREAM_END : result == Z_OK && z.avail_in == 0 && z.avail_out != 0;
  band.deflated.resize(z.total_out);
  deflateEnd(&z);
  return band;
}

uint8_t Paeth(int a, int b, int c) {
  const int p = a + b - c;
  const int pa = std::abs(p - a);
  const int pb = std::abs(p - b);
  const int pc = std::abs(p - c);
  return static_cast<uint8_t>(pa <= pb && pa <= pc ? a : pb <= pc ? b : c);
}

// Filters row (prior is the row above, zeros for the first) with one filter into out: the filter's
// byte, then the row.
void FilterRow(PngFilter filter, const uint8_t* row, const uint8_t* prior, size_t size, size_t bpp, uint8_t* out) {
  *out++ = static_cast<uint8_t>(filter);
  switch (filter) {
    case PngFilter::kNone:
      std::memcpy(out, row, size);
      break;
    case PngFilter::kSub:
      for (size_t i = 0; i < size; ++i) out[i] = static_cast<uint8_t>(row[i] - (i >= bpp ? row[i - bpp] : 0));
      break;
    case PngFilter::kUp:
      for (size_t i = 0; i < size; ++i) out[i] = static_cast<uint8_t>(row[i] - prior[i]);
      break;
    case PngFilter::kAverage:
      for (size_t i = 0; i < size; ++i) {
        out[i] = static_cast<uint8_t>(row[i] - ((i >= bpp ? row[i - bpp] : 0) + prior[i]) / 2);
      }
      break;
    case PngFilter::kPaeth:
      for (size_t i = 0; i < size; ++i) {
        out[i] = static_cast<uint8_t>(
            row[i] - Paeth(i >= bpp ? row[i - bpp] : 0, prior[i], i >= bpp ? prior[i - bpp] : 0));
      }
      break;
    case PngFilter::kAdaptive:
      break;
  }
}

uint64_t SumOfMagnitudes(const uint8_t* filtered, size_t size) {
  uint64_t sum = 0;
  for (size_t i = 0; i < size; ++i) sum += filtered[i] < 128 ? filtered[i] : 256 - filtered[i];
  return sum;
}

}  // namespace

// Measured over the first 40 corpus EMF files at 96 and 300 dpi with bench_png_encode: zlib levels
// 1 to 3 (any filter, default or filtered strategy) and Z_RLE give files about twice the size of
// level 6, levels 4 and 5 are 5 to 12 % larger and hardly faster, since they search as 6 does.
// Unfiltered rows come out smallest at level 6 (renderings repeat whole rows and runs, which the
// search finds as they are) and cost no filtering; the time goes to deflate, which bands spread
// over the processors a batch leaves idle.
PngSettings PngSettings::Chosen(unsigned threads) {
  PngSettings s;
  s.filter = PngFilter::kNone;
  s.level = 6;
  s.strategy = Z_DEFAULT_STRATEGY;
  s.threads = std::max(1u, threads);
  // Each band starts with an empty window; the size it costs is measured by bench_png_encode
  // (chosen_one_band). Bands are cut the same way whatever the threads, so the file is too.
  s.band_bytes = size_t{256} << 10;
  return s;
}

struct PngRowEncoder::State {
  PngSettings settings;
  size_t stride = 0;
  size_t bpp = 0;
  int32_t rows_left = 0;
  bool failed = false;
  std::vector<uint8_t> row;    // this row, red-green-blue
  std::vector<uint8_t> prior;  // the row above
  std::vector<uint8_t> trial;  // the adaptive choice's candidates
  std::vector<uint8_t> band;   // filtered rows not yet handed to deflate
  std::deque<std::future<Band>> running;
  std::vector<uint8_t>* png = nullptr;
  bool first_written = false;
  uLong adler = 1;

  // Writes a finished band out as an IDAT of its own (decoders join them) the moment it is done, in
  // order, so that no second copy of the compressed picture is held: the zlib header opens the
  // first, the checksum closes the last.
  bool Collect(Band finished, bool last) {
    if (!finished.ok) return false;
    adler = adler32_combine(adler, finished.adler, static_cast<z_off_t>(finished.raw_size));
    std::vector<uint8_t>& out = finished.deflated;
    if (!first_written) {
      // The header's FLEVEL is a hint only; it names the level's class as zlib would.
      const int level = settings.level;
      const uint8_t flg = level <= 1 ? 0x01 : level <= 5 ? 0x5E : level == 6 ? 0x9C : 0xDA;
      out.insert(out.begin(), {uint8_t{0x78}, flg});
      first_written = true;
    }
    if (last) Put32(&out, static_cast<uint32_t>(adler));
    if (out.size() > 0x7FFFFFFFu) return false;
    if (!out.empty()) Chunk(png, "IDAT", out.data(), out.size());
    return true;
  }

  // Hands the gathered rows to deflate: on a thread while fewer than threads are busy, else here.
  bool Flush(bool last) {
    std::vector<uint8_t> raw;
    raw.swap(band);
    if (!last) band.reserve(BandReserve());
    const int level = settings.level;
    const int strategy = settings.strategy;
    if (settings.threads > 1 && !last) {
      while (running.size() >= settings.threads - 1) {
        if (!Collect(running.front().get(), false)) return false;
        running.pop_front();
      }
      try {
        running.push_back(std::async(std::launch::async, &Deflate, std::move(raw), level, strategy, false));
        return true;
      } catch (const std::system_error&) {
        // No thread to be had: this band is deflated here instead.
      }
    }
    while (!running.empty()) {
      if (!Collect(running.front().get(), false)) return false;
      running.pop_front();
    }
    return Collect(Deflate(std::move(raw), level, strategy, last), last);
  }

  // A band holds band_bytes and the row that crossed it, never more than the picture's rows.
  size_t BandReserve() const {
    return std::min<uint64_t>(settings.band_bytes, uint64_t{stride + 1} * static_cast<uint64_t>(rows_left)) + stride + 1;
  }

  void WaitAll() {
    for (auto& f : running) f.wait();
    running.clear();
  }

  ~State() { WaitAll(); }
};

uint32_t PixelsPerMetre(double dpi) {
  const double v = std::round(dpi / 0.0254);
  return v < 1 ? 1u : v > 4e9 ? 4000000000u : static_cast<uint32_t>(v);
}

PngRowEncoder::PngRowEncoder(std::vector<uint8_t>* png, unsigned threads)
    : PngRowEncoder(png, PngSettings::Chosen(threads)) {}

PngRowEncoder::PngRowEncoder(std::vector<uint8_t>* png, const PngSettings& settings)
    : state_(std::make_unique<State>()), png_(png) {
  state_->settings = settings;
}

PngRowEncoder::~PngRowEncoder() = default;

bool PngRowEncoder::Begin(const Picture& shape, std::string* error) {
  shape_ = shape;
  png_->clear();
  State& s = *state_;
  s.png = png_;
  if (shape.width <= 0 || shape.height <= 0 || (shape.channels != 3 && shape.channels != 4) ||
      static_cast<uint64_t>(shape.width) * static_cast<uint64_t>(shape.channels) > 0x7FFFFFF0u) {
    s.failed = true;
    *error = "cannot encode the PNG";
    return false;
  }
  s.bpp = static_cast<size_t>(shape.channels);
  s.stride = static_cast<size_t>(shape.width) * s.bpp;
  s.row.assign(s.stride, 0);
  s.prior.assign(s.stride, 0);
  if (s.settings.filter == PngFilter::kAdaptive) s.trial.assign(2 * (s.stride + 1), 0);
  s.rows_left = shape.height;
  s.band.reserve(s.BandReserve());

  static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  png_->insert(png_->end(), kSignature, kSignature + 8);
  std::vector<uint8_t> ihdr;
  Put32(&ihdr, static_cast<uint32_t>(shape.width));
  Put32(&ihdr, static_cast<uint32_t>(shape.height));
  ihdr.push_back(8);
  ihdr.push_back(shape.channels == 4 ? 6 : 2);
  ihdr.push_back(0);
  ihdr.push_back(0);
  ihdr.push_back(0);
  Chunk(png_, "IHDR", ihdr.data(), ihdr.size());
  std::vector<uint8_t> phys;
  const uint32_t ppm = PixelsPerMetre(shape.dpi);
  Put32(&phys, ppm);
  Put32(&phys, ppm);
  phys.push_back(1);
  Chunk(png_, "pHYs", phys.data(), phys.size());
  return true;
}

bool PngRowEncoder::Row(const uint8_t* pixels, std::string* error) {
  State& s = *state_;
  if (s.failed || s.rows_left <= 0) {
    s.failed = true;
    *error = "cannot encode the PNG";
    return false;
  }
  std::swap(s.row, s.prior);
  for (size_t i = 0; i < s.stride; i += s.bpp) {
    s.row[i] = pixels[i + 2];
    s.row[i + 1] = pixels[i + 1];
    s.row[i + 2] = pixels[i];
    if (s.bpp == 4) s.row[i + 3] = pixels[i + 3];
  }
  const size_t at = s.band.size();
  s.band.resize(at + s.stride + 1);
  if (s.settings.filter != PngFilter::kAdaptive) {
    FilterRow(s.settings.filter, s.row.data(), s.prior.data(), s.stride, s.bpp, s.band.data() + at);
  } else {
    // The best so far sits in the band; each further candidate is tried in trial.
    FilterRow(PngFilter::kNone, s.row.data(), s.prior.data(), s.stride, s.bpp, s.band.data() + at);
    uint64_t best = SumOfMagnitudes(s.band.data() + at + 1, s.stride);
    for (PngFilter f : {PngFilter::kSub, PngFilter::kUp, PngFilter::kAverage, PngFilter::kPaeth}) {
      FilterRow(f, s.row.data(), s.prior.data(), s.stride, s.bpp, s.trial.data());
      const uint64_t sum = SumOfMagnitudes(s.trial.data() + 1, s.stride);
      if (sum < best) {
        best = sum;
        std::memcpy(s.band.data() + at, s.trial.data(), s.stride + 1);
      }
    }
  }
  --s.rows_left;
  if (s.rows_left > 0 && s.band.size() >= s.settings.band_bytes && !s.Flush(false)) {
    s.failed = true;
    *error = "cannot encode the PNG";
    return false;
  }
  return true;
}

bool PngRowEncoder::Finish(std::string* error) {
  State& s = *state_;
  if (s.failed || s.rows_left != 0 || s.stride == 0 || !s.Flush(true)) {
    s.failed = true;
    s.WaitAll();
    *error = "cannot encode the PNG";
    return false;
  }
  Chunk(png_, "IEND", nullptr, 0);
  return true;
}

}  // namespace qel::cli
