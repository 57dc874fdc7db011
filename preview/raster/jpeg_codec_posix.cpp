// JPEG through libjpeg-turbo. Its errors arrive by longjmp, so the steps that may fail run in small
// functions that own no C++ objects across their setjmp. The picture grows as libjpeg hands out its
// rows, and no further than the file's data can back (JpegBlockBudget) when the data is
// Huffman-coded. The scan count, what the picture takes to decode against the decoder's limit and
// the Huffman-coded data behind the whole picture were checked before (check_picture_header).

#include <algorithm>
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

bool start_jpeg(jpeg_decompress_struct* cinfo, JpegErrors* errors) {
  if (setjmp(errors->jump)) return false;
  jpeg_start_decompress(cinfo);
  return true;
}

bool read_jpeg_row(jpeg_decompress_struct* cinfo, JpegErrors* errors, uint8_t* row) {
  if (setjmp(errors->jump)) return false;
  jpeg_read_scanlines(cinfo, &row, 1);
  return true;
}

bool finish_jpeg(jpeg_decompress_struct* cinfo, JpegErrors* errors) {
  if (setjmp(errors->jump)) return false;
  jpeg_finish_decompress(cinfo);
  return true;
}

// In Huffman-coded data every 8 x 8 block of every component takes at least one bit of the file:
// two in sequential data (the DC difference and the end of block), one in the first DC scan of a
// progressive file. Where the data ends early, libjpeg goes on with zeros to the end of the picture,
// so each row handed out must be backed by the bytes read so far (the whole file's data was checked
// against all the blocks before decoding, check_picture_header). Arithmetic-coded data is not held
// to its bytes at all: its coder spends a small fraction of a bit on a likely decision, so a flat
// picture of millions of pixels may come from a few hundred bytes. The decoder's limit holds it.
struct JpegBlockBudget {
  uint64_t total_blocks = 0;
  uint64_t blocks_per_imcu_row = 0;  // one row of MCUs, every component
  uint32_t imcu_height = 0;          // output rows in one row of MCUs

  explicit JpegBlockBudget(const jpeg_decompress_struct& cinfo) {
    for (int c = 0; c < cinfo.num_components; ++c) {
      const jpeg_component_info& comp = cinfo.comp_info[c];
      total_blocks += uint64_t{comp.width_in_blocks} * comp.height_in_blocks;
      blocks_per_imcu_row += uint64_t{comp.width_in_blocks} * static_cast<uint32_t>(comp.v_samp_factor);
    }
    imcu_height = static_cast<uint32_t>(cinfo.max_v_samp_factor) * DCTSIZE;
  }
  static bool backs(uint64_t blocks, uint64_t bytes) { return bytes >= blocks / 8; }
  // The blocks behind the first `rows` output rows, less one row of MCUs that libjpeg may still
  // be decoding from bits it has already taken.
  uint64_t blocks_for_rows(uint32_t rows) const {
    const uint64_t imcu_rows = (uint64_t{rows} + imcu_height - 1) / imcu_height;
    return std::min(total_blocks, (imcu_rows > 0 ? imcu_rows - 1 : 0) * blocks_per_imcu_row);
  }
};

// Where libjpeg has read the stream to: what the stdio source took, less what it has not yet used.
std::optional<uint64_t> jpeg_position(std::FILE* file, const jpeg_decompress_struct& cinfo) {
  const long taken = std::ftell(file);
  if (taken < 0 || static_cast<uint64_t>(taken) < cinfo.src->bytes_in_buffer) return std::nullopt;
  return static_cast<uint64_t>(taken) - cinfo.src->bytes_in_buffer;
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
  const bool huffman = cinfo.arith_code == FALSE;
  const JpegBlockBudget budget(cinfo);
  const std::optional<uint64_t> data_start = jpeg_position(file, cinfo);
  const char* ends_early = "the JPEG data ends before the picture does";
  if (huffman && !data_start) return std::unexpected(decoder_failure(ends_early));
  if (!start_jpeg(&cinfo, &errors)) return std::unexpected(decoder_failure(errors.message));

  DecodedRgba out;
  out.width = width;
  out.height = height;
  const size_t stride = size_t{width} * 4;
  const size_t total = stride * height;
  // Rows that no bytes of their own back (every row of a file of several scans comes from the
  // coefficients read before the first, and arithmetic-coded rows are held to no bytes) take the
  // picture at once, rather than through growth that allocates it twice over.
  if (!huffman || jpeg_has_multiple_scans(&cinfo)) out.rgba.reserve(total);
  while (cinfo.output_scanline < cinfo.output_height) {
    const uint32_t y = cinfo.output_scanline;
    grow_picture(out.rgba, (size_t{y} + 1) * stride, total);
    if (!read_jpeg_row(&cinfo, &errors, out.rgba.data() + size_t{y} * stride)) {
      return std::unexpected(decoder_failure(errors.message));
    }
    if (!huffman) continue;
    const std::optional<uint64_t> at = jpeg_position(file, cinfo);
    if (!at || *at < *data_start ||
        !JpegBlockBudget::backs(budget.blocks_for_rows(cinfo.output_scanline), *at - *data_start)) {
      return std::unexpected(decoder_failure(ends_early));
    }
  }
  if (!finish_jpeg(&cinfo, &errors)) return std::unexpected(decoder_failure(errors.message));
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
