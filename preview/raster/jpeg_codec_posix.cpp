// JPEG through libjpeg-turbo. Its errors arrive by longjmp, so the steps that may fail run in small
// functions that own no C++ objects across their setjmp.

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <jpeglib.h>

#include "preview/raster/codecs_posix.h"

namespace orvane::preview::codecs {
namespace {

struct JpegErrors {
  jpeg_error_mgr mgr;
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
};

[[noreturn]] void on_jpeg_error(j_common_ptr cinfo) {
  auto* errors = reinterpret_cast<JpegErrors*>(cinfo->err);
  (*cinfo->err->format_message)(cinfo, errors->message);
  std::longjmp(errors->jump, 1);
}

// Warnings (a corrupt but readable stream) go nowhere: the library has no console to write to.
void on_jpeg_message(j_common_ptr) {}

bool read_jpeg_header(jpeg_decompress_struct* cinfo, JpegErrors* errors, std::FILE* file, uint64_t max_bytes) {
  if (setjmp(errors->jump)) return false;
  jpeg_stdio_src(cinfo, file);
  cinfo->mem->max_memory_to_use = static_cast<long>(max_bytes);
  jpeg_read_header(cinfo, TRUE);
  if (cinfo->jpeg_color_space == JCS_CMYK || cinfo->jpeg_color_space == JCS_YCCK) {
    cinfo->out_color_space = JCS_CMYK;
  } else {
    cinfo->out_color_space = JCS_EXT_RGBA;
  }
  return true;
}

bool read_jpeg_rows(jpeg_decompress_struct* cinfo, JpegErrors* errors, uint8_t* out, size_t stride) {
  if (setjmp(errors->jump)) return false;
  jpeg_start_decompress(cinfo);
  while (cinfo->output_scanline < cinfo->output_height) {
    JSAMPROW row = out + size_t{cinfo->output_scanline} * stride;
    jpeg_read_scanlines(cinfo, &row, 1);
  }
  jpeg_finish_decompress(cinfo);
  return true;
}

}  // namespace

CodecResult decode_jpeg(std::FILE* file, const DecoderLimits& limits, const ImageSizeCheck& check) {
  jpeg_decompress_struct cinfo{};
  JpegErrors errors{};
  cinfo.err = jpeg_std_error(&errors.mgr);
  errors.mgr.error_exit = on_jpeg_error;
  errors.mgr.output_message = on_jpeg_message;
  jpeg_create_decompress(&cinfo);
  struct Cleanup {
    jpeg_decompress_struct* cinfo;
    ~Cleanup() { jpeg_destroy_decompress(cinfo); }
  } cleanup{&cinfo};

  if (!read_jpeg_header(&cinfo, &errors, file, limits.max_bytes)) {
    return std::unexpected(decoder_failure(errors.message));
  }
  const uint32_t width = cinfo.image_width;
  const uint32_t height = cinfo.image_height;
  const uint64_t decoded = uint64_t{width} * height * static_cast<uint32_t>(cinfo.num_components);
  if (std::optional<DecodeFailure> refused = check_picture_size(width, height, decoded, limits, check)) {
    return std::unexpected(std::move(*refused));
  }
  DecodedRgba out;
  out.width = width;
  out.height = height;
  out.rgba.resize(size_t{width} * height * 4);
  if (!read_jpeg_rows(&cinfo, &errors, out.rgba.data(), size_t{width} * 4)) {
    return std::unexpected(decoder_failure(errors.message));
  }
  if (cinfo.out_color_space == JCS_CMYK) {
    // Adobe writes CMYK JPEGs inverted: each stored value is 255 minus the ink.
    const bool inverted = cinfo.saw_Adobe_marker != 0;
    for (size_t i = 0; i < out.rgba.size(); i += 4) {
      uint32_t c = out.rgba[i], m = out.rgba[i + 1], y = out.rgba[i + 2], k = out.rgba[i + 3];
      if (!inverted) c = 255 - c, m = 255 - m, y = 255 - y, k = 255 - k;
      out.rgba[i] = static_cast<uint8_t>(c * k / 255);
      out.rgba[i + 1] = static_cast<uint8_t>(m * k / 255);
      out.rgba[i + 2] = static_cast<uint8_t>(y * k / 255);
      out.rgba[i + 3] = 255;
    }
  }
  return out;
}

}  // namespace orvane::preview::codecs
