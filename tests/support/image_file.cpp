// PNG/PPM output for test failures; owns nothing beyond the files it is told to write.
// Stored (uncompressed) deflate keeps this free of zlib; images here are small.
#include "tests/support/image_file.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdio>

namespace qel::test {

namespace {

// Turns pixel buffers into PNG or PPM bytes and derives difference and enlarged images from them.
// A PNG is built from the inside out: rows become filter-prefixed bytes, these are wrapped in a
// zlib stream of stored blocks, and PutChunk frames the result with length, type and CRC. Both
// file writers assemble all bytes before opening the file, so an image whose pixel count does not
// match its size creates or truncates nothing.
uint32_t Crc32(const uint8_t* data, size_t size, uint32_t crc = 0) {
  // Built once, on the first call. Entry n is the outcome of eight single-bit steps on the byte n,
  // which lets the main loop consume a whole byte at a time.
  static const std::array<uint32_t, 256> table = [] {
    std::array<uint32_t, 256> t{};
    for (uint32_t n = 0; n < 256; ++n) {
      uint32_t c = n;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[n] = c;
    }
    return t;
  }();
  // Inverting on entry and again on return lets an earlier result be passed as crc to continue
  // over more data.
  crc = ~crc;
  for (size_t i = 0; i < size; ++i) crc = table[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
  return ~crc;
}

void PutBe32(std::vector<uint8_t>& out, uint32_t v) {
  out.push_back(static_cast<uint8_t>(v >> 24));
  out.push_back(static_cast<uint8_t>(v >> 16));
  out.push_back(static_cast<uint8_t>(v >> 8));
  out.push_back(static_cast<uint8_t>(v));
}

void PutChunk(std::vector<uint8_t>& out, const char type[4], const std::vector<uint8_t>& data) {
  PutBe32(out, static_cast<uint32_t>(data.size()));
  // Taken after the length, because the CRC covers type and data but not the length. It is an
  // index, since the inserts may move the buffer.
  const size_t type_at = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data.begin(), data.end());
  PutBe32(out, Crc32(out.data() + type_at, data.size() + 4));
}

bool WriteAll(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  // fclose is evaluated first so that the file is closed even after a short write. Its result
  // counts because buffered bytes may fail to reach the disk only then.
  return std::fclose(f) == 0 && ok;
}

}  // namespace

std::vector<uint8_t> EncodePng(const RgbImage& image, bool with_alpha) {
  // Signs are checked before the casts, which would turn a negative size into a huge one. The
  // upper limit keeps the data near 1 GiB at most, within what a PNG chunk length can express.
  if (image.width <= 0 || image.height <= 0 || image.width > 16384 || image.height > 16384 ||
      image.argb.size() != static_cast<size_t>(image.width) * static_cast<size_t>(image.height)) {
    return {};
  }
  const size_t channels = with_alpha ? 4 : 3;
  std::vector<uint8_t> raw;
  raw.reserve((static_cast<size_t>(image.width) * channels + 1) * static_cast<size_t>(image.height));
  for (int32_t y = 0; y < image.height; ++y) {
    raw.push_back(0);  // filter: none
    for (int32_t x = 0; x < image.width; ++x) {
      const uint32_t p = image.argb[static_cast<size_t>(y) * static_cast<size_t>(image.width) +
                                   static_cast<size_t>(x)];
      raw.push_back(static_cast<uint8_t>(p >> 16));
      raw.push_back(static_cast<uint8_t>(p >> 8));
      raw.push_back(static_cast<uint8_t>(p));
      if (with_alpha) raw.push_back(static_cast<uint8_t>(p >> 24));
    }
  }
  // The zlib header, read as the big-endian number 0x7801, must be a multiple of 31: 30721 = 31 x
  // 991.
  std::vector<uint8_t> z{0x78, 0x01};
  size_t pos = 0;
  do {
    // A stored block has a 16-bit length, so 100000 raw bytes become blocks of 65535 and 34465,
    // with the final flag on the second.
    const size_t n = std::min<size_t>(65535, raw.size() - pos);
    const bool last = pos + n == raw.size();
    z.push_back(last ? 1 : 0);
    z.push_back(static_cast<uint8_t>(n));
    z.push_back(static_cast<uint8_t>(n >> 8));
    // The length is repeated as its complement: 14 is written 0E 00 and then F1 FF.
    z.push_back(static_cast<uint8_t>(~n));
    z.push_back(static_cast<uint8_t>(~n >> 8));
    z.insert(z.end(), raw.begin() + static_cast<ptrdiff_t>(pos),
             raw.begin() + static_cast<ptrdiff_t>(pos + n));
    pos += n;
  } while (pos < raw.size());
  // Adler-32 over the uncompressed bytes, filter bytes included. Unlike the block lengths, it is
  // stored high byte first.
  uint32_t a = 1, b = 0;
  for (uint8_t c : raw) {
    a = (a + c) % 65521;
    b = (b + a) % 65521;
  }
  PutBe32(z, (b << 16) | a);

  std::vector<uint8_t> out{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<uint8_t> ihdr;
  PutBe32(ihdr, static_cast<uint32_t>(image.width));
  PutBe32(ihdr, static_cast<uint32_t>(image.height));
  ihdr.push_back(8);
  // Colour type 6 is RGBA and 2 is RGB. It must agree with the channels pushed above, or a reader
  // would split the rows wrongly.
  ihdr.push_back(with_alpha ? 6 : 2);
  ihdr.push_back(0);
  ihdr.push_back(0);
  ihdr.push_back(0);
  PutChunk(out, "IHDR", ihdr);
  PutChunk(out, "IDAT", z);
  PutChunk(out, "IEND", {});
  return out;
}

bool WritePng(const std::string& path, const RgbImage& image, bool with_alpha) {
  const std::vector<uint8_t> bytes = EncodePng(image, with_alpha);
  return !bytes.empty() && WriteAll(path, bytes);
}

// Alpha is dropped. Unlike EncodePng, this sets no upper limit on width or height.
bool WritePpm(const std::string& path, const RgbImage& image) {
  if (image.width <= 0 || image.height <= 0 ||
      image.argb.size() != static_cast<size_t>(image.width) * static_cast<size_t>(image.height)) {
    return false;
  }
  const std::string head =
      "P6\n" + std::to_string(image.width) + " " + std::to_string(image.height) + "\n255\n";
  std::vector<uint8_t> bytes(head.begin(), head.end());
  for (uint32_t p : image.argb) {
    bytes.push_back(static_cast<uint8_t>(p >> 16));
    bytes.push_back(static_cast<uint8_t>(p >> 8));
    bytes.push_back(static_cast<uint8_t>(p));
  }
  return WriteAll(path, bytes);
}

RgbImage DiffImage(const RgbImage& a, const RgbImage& b) {
  RgbImage d{a.width, a.height, std::vector<uint32_t>(a.argb.size(), 0)};
  // On a size mismatch the result stays all zero, with the dimensions of a and no red in it.
  if (a.width != b.width || a.height != b.height || a.argb.size() != b.argb.size()) return d;
  for (size_t i = 0; i < a.argb.size(); ++i) {
    if (a.argb[i] != b.argb[i]) {
      d.argb[i] = 0xFFFF0000u;
    } else {
      const uint32_t p = a.argb[i];
      const uint32_t grey = (((p >> 16) & 0xFF) + ((p >> 8) & 0xFF) + (p & 0xFF)) / 3;
      // Black becomes 128 and white 255. The three channels are equal, so a matching pixel can
      // never look like the red marker.
      const uint32_t dim = 128 + grey / 2;  // keep context visible but pale
      d.argb[i] = 0xFF000000u | (dim << 16) | (dim << 8) | dim;
    }
  }
  return d;
}

RgbImage Magnify(const RgbImage& image, int32_t factor) {
  if (factor <= 1) return image;
  RgbImage m{image.width * factor, image.height * factor, {}};
  m.argb.resize(static_cast<size_t>(m.width) * static_cast<size_t>(m.height));
  for (int32_t y = 0; y < m.height; ++y) {
    for (int32_t x = 0; x < m.width; ++x) {
      // Integer division picks the source pixel: with factor 3, columns 0 to 2 read column 0 and
      // columns 3 to 5 read column 1.
      m.argb[static_cast<size_t>(y) * static_cast<size_t>(m.width) + static_cast<size_t>(x)] =
          image.argb[static_cast<size_t>(y / factor) * static_cast<size_t>(image.width) +
                     static_cast<size_t>(x / factor)];
    }
  }
  return m;
}

}  // namespace qel::test
