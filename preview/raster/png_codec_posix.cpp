// PNG through libpng. libpng reports errors by longjmp, so the two steps that may fail (the header
// and the rows) run in small functions that own no C++ objects across their setjmp.

#include <png.h>

#include <csetjmp>
#include <cstring>
#include <string>
#include <vector>

#include "preview/raster/codecs_posix.h"

namespace orvane::preview::codecs {
namespace {

struct PngErrors {
  char message[256];
};

[[noreturn]] void on_png_error(png_structp png, png_const_charp message) {
  auto* errors = static_cast<PngErrors*>(png_get_error_ptr(png));
  std::snprintf(errors->message, sizeof errors->message, "%s", message != nullptr ? message : "PNG error");
  png_longjmp(png, 1);
}

void on_png_warning(png_structp, png_const_charp) {}

struct PngHeader {
  png_uint_32 width;
  png_uint_32 height;
  uint64_t decoded_bytes;  // the rows as stored, before any conversion
  size_t converted_row_bytes;
};

// Reads the header and sets up the conversion to 8-bit RGBA. False after a libpng error.
bool read_png_header(png_structp png, png_infop info, std::FILE* file, const DecoderLimits& limits,
                     PngHeader* header) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_init_io(png, file);
  png_set_user_limits(png, limits.max_width, limits.max_height);
  png_read_info(png, info);
  header->width = png_get_image_width(png, info);
  header->height = png_get_image_height(png, info);
  header->decoded_bytes = uint64_t{png_get_rowbytes(png, info)} * header->height;

  const int color_type = png_get_color_type(png, info);
  const int bit_depth = png_get_bit_depth(png, info);
  const bool has_trns = png_get_valid(png, info, PNG_INFO_tRNS) != 0;
  if (color_type == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
  if (color_type == PNG_COLOR_TYPE_GRAY && bit_depth < 8) png_set_expand_gray_1_2_4_to_8(png);
  if (has_trns) png_set_tRNS_to_alpha(png);
  // The high byte of a 16-bit sample, as the Windows decoders do.
  if (bit_depth == 16) png_set_strip_16(png);
  if (color_type == PNG_COLOR_TYPE_GRAY || color_type == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(png);
  if ((color_type & PNG_COLOR_MASK_ALPHA) == 0 && !has_trns) png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  header->converted_row_bytes = png_get_rowbytes(png, info);
  return true;
}

bool read_png_rows(png_structp png, png_bytepp rows) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_read_image(png, rows);
  return true;
}

}  // namespace

CodecResult decode_png(std::FILE* file, const DecoderLimits& limits, const ImageSizeCheck& check) {
  PngErrors errors{};
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &errors, on_png_error, on_png_warning);
  if (png == nullptr) return std::unexpected(decoder_failure("out of memory"));
  png_infop info = png_create_info_struct(png);
  if (info == nullptr) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    return std::unexpected(decoder_failure("out of memory"));
  }
  struct Cleanup {
    png_structp* png;
    png_infop* info;
    ~Cleanup() { png_destroy_read_struct(png, info, nullptr); }
  } cleanup{&png, &info};

  PngHeader header{};
  if (!read_png_header(png, info, file, limits, &header)) return std::unexpected(decoder_failure(errors.message));
  if (std::optional<DecodeFailure> refused =
          check_picture_size(header.width, header.height, header.decoded_bytes, limits, check)) {
    return std::unexpected(std::move(*refused));
  }
  if (header.converted_row_bytes != size_t{header.width} * 4) {
    return std::unexpected(decoder_failure("unexpected PNG row layout after conversion"));
  }
  DecodedRgba out;
  out.width = header.width;
  out.height = header.height;
  out.rgba.resize(size_t{header.width} * header.height * 4);
  std::vector<png_bytep> rows(header.height);
  for (png_uint_32 y = 0; y < header.height; ++y) rows[y] = out.rgba.data() + size_t{y} * header.width * 4;
  if (!read_png_rows(png, rows.data())) return std::unexpected(decoder_failure(errors.message));
  return out;
}

}  // namespace orvane::preview::codecs
