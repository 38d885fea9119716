// PNG through libpng's simplified reader (its errors return, they never jump past us); JPEG through
// libjpeg(-turbo), whose errors must leave by longjmp: that happens only inside RunJpeg, whose frame
// holds no object with a destructor, and every resource it may have taken is reachable from the job
// and released on the way out.
#include "image_decode.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <jpeglib.h>
#include <png.h>

#include "qel_gdi_limits.h"

namespace qel::gdi {
namespace {

bool WithinLimits(uint64_t width, uint64_t height) {
  return width > 0 && height > 0 && width <= static_cast<uint64_t>(kMaxDecodedImageDimension) &&
         height <= static_cast<uint64_t>(kMaxDecodedImageDimension) && width * height <= kMaxDecodedImagePixels;
}

struct JpegError {
  jpeg_error_mgr mgr;
  std::jmp_buf jump;
};

[[noreturn]] void JpegFail(j_common_ptr cinfo) {
  std::longjmp(reinterpret_cast<JpegError*>(cinfo->err)->jump, 1);
}
void JpegQuiet(j_common_ptr, int) {}  // warnings (a truncated stream is padded) are not reported
// Called between rows while the scans are read: a stream with more scans than any encoder writes is
// refused before it can spend a pass over the whole picture on each.
void JpegScanLimit(j_common_ptr cinfo) {
  if (cinfo->is_decompressor && reinterpret_cast<j_decompress_ptr>(cinfo)->input_scan_number > kMaxJpegScans) {
    JpegFail(cinfo);
  }
}

struct JpegJob {
  const uint8_t* data = nullptr;
  size_t size = 0;
  jpeg_decompress_struct cinfo{};
  JpegError error{};
  jpeg_progress_mgr progress{};
  bool created = false;
  uint8_t* rows = nullptr;   // malloc'd: width * height * 3, so a jump out leaves nothing to destruct
  uint32_t width = 0, height = 0;
  ImageDecodeFail fail = ImageDecodeFail::kNone;
};

// Decodes into job->rows as RGB; false with job->fail set. Plain C inside: see the file comment.
bool RunJpeg(JpegJob* job) {
  job->cinfo.err = jpeg_std_error(&job->error.mgr);
  job->error.mgr.error_exit = JpegFail;
  job->error.mgr.emit_message = JpegQuiet;
  if (setjmp(job->error.jump) != 0) {
    if (job->created) jpeg_destroy_decompress(&job->cinfo);
    job->created = false;
    std::free(job->rows);
    job->rows = nullptr;
    if (job->fail == ImageDecodeFail::kNone) job->fail = ImageDecodeFail::kBadData;
    return false;
  }
  jpeg_create_decompress(&job->cinfo);
  job->created = true;
  job->cinfo.mem->max_memory_to_use = static_cast<long>(kMaxBitmapBytes);
  job->progress.progress_monitor = JpegScanLimit;
  job->cinfo.progress = &job->progress;
  jpeg_mem_src(&job->cinfo, job->data, static_cast<unsigned long>(job->size));
  if (jpeg_read_header(&job->cinfo, TRUE) != JPEG_HEADER_OK) {
    job->fail = ImageDecodeFail::kBadData;
    std::longjmp(job->error.jump, 1);
  }
  if (!WithinLimits(job->cinfo.image_width, job->cinfo.image_height)) {
    job->fail = ImageDecodeFail::kTooLarge;
    std::longjmp(job->error.jump, 1);
  }
  job->cinfo.out_color_space = JCS_RGB;
  jpeg_start_decompress(&job->cinfo);
  job->width = job->cinfo.output_width;
  job->height = job->cinfo.output_height;
  if (job->cinfo.output_components != 3 || !WithinLimits(job->width, job->height)) {
    job->fail = ImageDecodeFail::kBadData;
    std::longjmp(job->error.jump, 1);
  }
  const size_t stride = size_t{job->width} * 3;
  job->rows = static_cast<uint8_t*>(std::malloc(stride * job->height));
  if (job->rows == nullptr) {
    job->fail = ImageDecodeFail::kNoMemory;
    std::longjmp(job->error.jump, 1);
  }
  while (job->cinfo.output_scanline < job->cinfo.output_height) {
    JSAMPROW row = job->rows + stride * job->cinfo.output_scanline;
    if (jpeg_read_scanlines(&job->cinfo, &row, 1) != 1) {
      job->fail = ImageDecodeFail::kBadData;
      std::longjmp(job->error.jump, 1);
    }
  }
  jpeg_finish_decompress(&job->cinfo);
  jpeg_destroy_decompress(&job->cinfo);
  job->created = false;
  return true;
}

}  // namespace

ImageDecodeFail DecodePng(const uint8_t* data, size_t size, DecodedImage* out) {
  if (data == nullptr || size == 0) return ImageDecodeFail::kBadData;
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, data, size)) {
    png_image_free(&image);
    return ImageDecodeFail::kBadData;
  }
  if (!WithinLimits(image.width, image.height)) {
    png_image_free(&image);
    return ImageDecodeFail::kTooLarge;
  }
  image.format = PNG_FORMAT_BGRA;  // bytes B, G, R, A: a little-endian 0xAARRGGBB word
  std::vector<uint32_t> pixels;
  try {
    pixels.resize(size_t{image.width} * image.height);
  } catch (...) {
    png_image_free(&image);
    return ImageDecodeFail::kNoMemory;
  }
  if (!png_image_finish_read(&image, nullptr, pixels.data(), static_cast<png_int_32>(image.width * 4), nullptr)) {
    png_image_free(&image);
    return ImageDecodeFail::kBadData;
  }
  out->width = static_cast<int32_t>(image.width);
  out->height = static_cast<int32_t>(image.height);
  out->pixels = std::move(pixels);
  png_image_free(&image);
  return ImageDecodeFail::kNone;
}

ImageDecodeFail DecodeJpeg(const uint8_t* data, size_t size, DecodedImage* out) {
  if (data == nullptr || size == 0) return ImageDecodeFail::kBadData;
  JpegJob job_storage{};
  JpegJob* job = &job_storage;
  job->data = data;
  job->size = size;
  ImageDecodeFail fail = ImageDecodeFail::kNone;
  if (RunJpeg(job)) {
    try {
      out->pixels.resize(size_t{job->width} * job->height);
      const uint8_t* p = job->rows;
      for (uint32_t& px : out->pixels) {
        px = 0xFF000000u | uint32_t{p[0]} << 16 | uint32_t{p[1]} << 8 | p[2];
        p += 3;
      }
      out->width = static_cast<int32_t>(job->width);
      out->height = static_cast<int32_t>(job->height);
    } catch (...) {
      fail = ImageDecodeFail::kNoMemory;
    }
  } else {
    fail = job->fail;
  }
  std::free(job->rows);
  return fail;
}

}  // namespace qel::gdi
