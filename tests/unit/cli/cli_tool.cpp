// Helper of the option tests: reads back a PNG's size, channels, pHYs and pixels, writes zip
// documents (with hostile members), and loads pictures through gdk-pixbuf like a client does.
//   cli_tool png FILE [X Y]...            -> "W H CHANNELS PPM" then "R G B A" per point
//   cli_tool zip OUT.zip MEMBER=FILE...   (FILE "zeros:N" is N zero bytes)
#include <png.h>
#include <zip.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

int Png(int argc, char** argv) {
  std::FILE* f = std::fopen(argv[2], "rb");
  if (f == nullptr) return 1;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) return 1;
  png_init_io(png, f);
  png_read_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
  const png_uint_32 w = png_get_image_width(png, info);
  const png_uint_32 h = png_get_image_height(png, info);
  const int channels = png_get_channels(png, info);
  png_uint_32 x_ppm = 0, y_ppm = 0;
  int unit = 0;
  png_get_pHYs(png, info, &x_ppm, &y_ppm, &unit);
  std::printf("%u %u %d %u\n", w, h, channels, x_ppm);
  png_bytepp rows = png_get_rows(png, info);
  for (int i = 3; i + 1 < argc; i += 2) {
    const png_uint_32 x = static_cast<png_uint_32>(std::atoi(argv[i]));
    const png_uint_32 y = static_cast<png_uint_32>(std::atoi(argv[i + 1]));
    if (x >= w || y >= h) return 1;
    const png_bytep p = rows[y] + x * static_cast<png_uint_32>(channels);
    std::printf("%d %d %d %d\n", p[0], p[1], p[2], channels == 4 ? p[3] : 255);
  }
  png_destroy_read_struct(&png, &info, nullptr);
  std::fclose(f);
  return 0;
}

int Zip(int argc, char** argv) {
  zipFile zip = zipOpen(argv[2], APPEND_STATUS_CREATE);
  if (zip == nullptr) return 1;
  for (int i = 3; i < argc; ++i) {
    const std::string entry = argv[i];
    const size_t eq = entry.find('=');
    const std::string member = entry.substr(0, eq);
    const std::string source = entry.substr(eq + 1);
    std::vector<char> bytes;
    if (source.rfind("zeros:", 0) == 0) {
      bytes.assign(std::strtoull(source.c_str() + 6, nullptr, 10), 0);
    } else {
      std::FILE* f = std::fopen(source.c_str(), "rb");
      if (f == nullptr) return 1;
      char buffer[4096];
      for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) bytes.insert(bytes.end(), buffer, buffer + n);
      std::fclose(f);
    }
    zip_fileinfo info{};
    if (zipOpenNewFileInZip(zip, member.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED, 9) != ZIP_OK ||
        zipWriteInFileInZip(zip, bytes.data(), static_cast<unsigned>(bytes.size())) != ZIP_OK ||
        zipCloseFileInZip(zip) != ZIP_OK) {
      return 1;
    }
  }
  return zipClose(zip, nullptr) == ZIP_OK ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 3 && std::strcmp(argv[1], "png") == 0) return Png(argc, argv);
  if (argc >= 3 && std::strcmp(argv[1], "zip") == 0) return Zip(argc, argv);
  std::fputs("usage: cli_tool png FILE [X Y]... | zip OUT MEMBER=FILE...\n", stderr);
  return 2;
}
