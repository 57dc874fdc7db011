// PNG through libpng. libpng reports errors by longjmp, so the steps that may fail (the header and
// each row) run in small functions that own no C++ objects across their setjmp. The picture grows
// as its rows are decoded: a header that promises a large picture costs no memory unless the file's
// data really holds its rows.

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
  bool interlaced;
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
  // Interlaced files are read pass by pass (see read_interlaced_rows), not through libpng's
  // interlace handling, which needs the whole picture before the first pass.
  header->interlaced = png_get_interlace_type(png, info) != PNG_INTERLACE_NONE;
  png_read_update_info(png, info);
  header->converted_row_bytes = png_get_rowbytes(png, info);
  return true;
}

bool read_png_row(png_structp png, png_bytep row) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_read_row(png, row, nullptr);
  return true;
}

// Rows of a picture stored top to bottom, each one grown into the picture as libpng decodes it.
bool read_sequential_rows(png_structp png, uint32_t width, uint32_t height, std::vector<uint8_t>& rgba) {
  const size_t row_bytes = size_t{width} * 4;
  const size_t total = row_bytes * height;
  for (uint32_t y = 0; y < height; ++y) {
    grow_picture(rgba, (size_t{y} + 1) * row_bytes, total);
    if (!read_png_row(png, rgba.data() + size_t{y} * row_bytes)) return false;
  }
  return true;
}

// An interlaced picture arrives in seven passes, each a smaller picture of every so many pixels.
// The first six cover the even rows: they are kept as they arrive. The seventh holds the odd rows
// whole, in order, so the picture is built row by row as its rows arrive: an even row from the
// kept passes, an odd row read in place. Memory follows the data, and the kept passes (half the
// picture) are the only extra.
bool read_interlaced_rows(png_structp png, uint32_t width, uint32_t height, std::vector<uint8_t>& rgba) {
  constexpr int kLastPass = 6;
  auto pass_present = [&](int pass) {
    return PNG_PASS_COLS(width, pass) != 0 && PNG_PASS_ROWS(height, pass) != 0;
  };
  size_t early_bytes = 0;
  for (int pass = 0; pass < kLastPass; ++pass) {
    if (pass_present(pass))
      early_bytes += size_t{PNG_PASS_COLS(width, pass)} * PNG_PASS_ROWS(height, pass) * 4;
  }
  const size_t row_bytes = size_t{width} * 4;
  std::vector<uint8_t> early;
  std::vector<uint8_t> pass_row(row_bytes);  // libpng writes a whole row's bytes, whatever the pass
  size_t pass_at[kLastPass] = {};
  for (int pass = 0; pass < kLastPass; ++pass) {
    pass_at[pass] = early.size();
    if (!pass_present(pass)) continue;
    const size_t pass_row_bytes = size_t{PNG_PASS_COLS(width, pass)} * 4;
    for (png_uint_32 r = 0; r < PNG_PASS_ROWS(height, pass); ++r) {
      if (!read_png_row(png, pass_row.data())) return false;
      const size_t at = early.size();
      grow_picture(early, at + pass_row_bytes, early_bytes);
      std::memcpy(early.data() + at, pass_row.data(), pass_row_bytes);
    }
  }

  const size_t total = row_bytes * height;
  for (uint32_t y = 0; y < height; ++y) {
    grow_picture(rgba, (size_t{y} + 1) * row_bytes, total);
    uint8_t* row = rgba.data() + size_t{y} * row_bytes;
    if (PNG_ROW_IN_INTERLACE_PASS(y, kLastPass) && pass_present(kLastPass)) {
      if (!read_png_row(png, row)) return false;
      continue;
    }
    for (int pass = 0; pass < kLastPass; ++pass) {
      if (!pass_present(pass) || !PNG_ROW_IN_INTERLACE_PASS(y, pass)) continue;
      const size_t cols = PNG_PASS_COLS(width, pass);
      const uint8_t* from = early.data() + pass_at[pass] + (y >> PNG_PASS_ROW_SHIFT(pass)) * cols * 4;
      for (size_t c = 0; c < cols; ++c) {
        const size_t x = PNG_PASS_START_COL(pass) + (c << PNG_PASS_COL_SHIFT(pass));
        std::memcpy(row + x * 4, from + c * 4, 4);
      }
    }
  }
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
  const bool read = header.interlaced ? read_interlaced_rows(png, header.width, header.height, out.rgba)
                                      : read_sequential_rows(png, header.width, header.height, out.rgba);
  if (!read) return std::unexpected(decoder_failure(errors.message));
  return out;
}

}  // namespace orvane::preview::codecs
