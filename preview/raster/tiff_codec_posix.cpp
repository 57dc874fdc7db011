// TIFF through libtiff (uncompressed, CCITT fax, LZW, deflate and the other codecs it carries):
// the first directory, converted by libtiff's RGBA reader a band of rows at a time, one strip or one
// row of tiles each. Errors and warnings are caught per file, never printed.

#include <tiffio.h>

#include <algorithm>
#include <array>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "preview/raster/codecs_posix.h"
#include "preview/raster/picture_headers.h"

namespace orvane::preview::codecs {
namespace {

struct TiffErrors {
  std::string message;
};

int on_tiff_error(TIFF*, void* user_data, const char* module, const char* format, va_list args) {
  auto* errors = static_cast<TiffErrors*>(user_data);
  if (errors->message.empty()) {
    char text[512];
    std::vsnprintf(text, sizeof text, format, args);
    errors->message = module != nullptr ? std::string(module) + ": " + text : std::string(text);
  }
  return 1;
}

int on_tiff_warning(TIFF*, void*, const char*, const char*, va_list) { return 1; }

tmsize_t tiff_read(thandle_t h, void* buffer, tmsize_t size) {
  return static_cast<tmsize_t>(std::fread(buffer, 1, static_cast<size_t>(size), static_cast<std::FILE*>(h)));
}
tmsize_t tiff_write(thandle_t, void*, tmsize_t) { return 0; }
toff_t tiff_seek(thandle_t h, toff_t offset, int whence) {
  auto* file = static_cast<std::FILE*>(h);
  if (std::fseek(file, static_cast<long>(offset), whence) != 0) return static_cast<toff_t>(-1);
  return static_cast<toff_t>(std::ftell(file));
}
int tiff_close(thandle_t) { return 0; }
toff_t tiff_size(thandle_t h) {
  auto* file = static_cast<std::FILE*>(h);
  const long here = std::ftell(file);
  std::fseek(file, 0, SEEK_END);
  const long end = std::ftell(file);
  std::fseek(file, here, SEEK_SET);
  return static_cast<toff_t>(end);
}
int tiff_map(thandle_t, void**, toff_t*) { return 0; }
void tiff_unmap(thandle_t, void*, toff_t) {}

// Whether the JPEG stream of a strip or tile codes its frame arithmetically, told from the first
// bytes of its data.
bool arithmetic_strile(TIFF* tif, bool tiled, uint32_t strile, uint64_t bytes) {
  std::array<uint8_t, 4096> head{};
  const auto want = static_cast<tmsize_t>(std::min<uint64_t>(bytes, head.size()));
  const tmsize_t got = tiled ? TIFFReadRawTile(tif, strile, head.data(), want)
                             : TIFFReadRawStrip(tif, strile, head.data(), want);
  return got > 0 && jpeg_is_arithmetic(std::span<const uint8_t>(head.data(), static_cast<size_t>(got)));
}

// Makes sure that one strip or tile holds its rows before anything of its size is taken. Stored
// samples must be in the file. Compressed ones are decoded in portions that double, each from the
// start, so that memory follows what the data has shown it holds: a portion is decoded only once
// the half before it was, and the work stays within about twice one decode.
bool strile_holds_its_rows(TIFF* tif, bool tiled, uint32_t strile, uint32_t cols,
                           uint32_t rows, uint64_t file_size, std::vector<uint8_t>& scratch) {
  auto size_of = [&](uint32_t n) { return tiled ? TIFFVTileSize64(tif, n) : TIFFVStripSize64(tif, n); };
  uint16_t compression = COMPRESSION_NONE;
  TIFFGetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &compression);
  if (compression == COMPRESSION_NONE) {
    const uint64_t need = size_of(rows);
    const uint64_t offset = TIFFGetStrileOffset(tif, strile);
    return need != 0 && TIFFGetStrileByteCount(tif, strile) >= need && offset <= file_size &&
           need <= file_size - offset;
  }
  if (compression == COMPRESSION_JPEG || compression == COMPRESSION_OJPEG) {
    // libjpeg goes on with zeros where a strip's data ends, so a decode proves nothing: Huffman-coded
    // data holds at least one bit for each 8 x 8 block, and less is a strip cut short. Arithmetic-
    // coded data may hold far less (a flat strip); the picture's size was held to the decoder's
    // limit before (check_picture_header).
    const uint64_t blocks = (uint64_t{cols} + 7) / 8 * ((uint64_t{rows} + 7) / 8);
    const uint64_t bytes = TIFFGetStrileByteCount(tif, strile);
    if (bytes < blocks / 8 && !arithmetic_strile(tif, tiled, strile, bytes)) return false;
  }
  uint32_t portion = std::min<uint32_t>(rows, 8);
  for (;;) {
    const uint64_t size = size_of(portion);
    if (size == 0 || size > static_cast<uint64_t>(INT64_MAX)) return false;
    scratch.resize(static_cast<size_t>(size));
    const tmsize_t want = static_cast<tmsize_t>(size);
    const tmsize_t got = tiled ? TIFFReadEncodedTile(tif, strile, scratch.data(), want)
                               : TIFFReadEncodedStrip(tif, strile, scratch.data(), want);
    if (got != want) return false;
    if (portion == rows) return true;
    portion = portion > rows / 2 ? rows : portion * 2;
  }
}

struct RgbaImage {
  TIFFRGBAImage img{};
  ~RgbaImage() { TIFFRGBAImageEnd(&img); }
};

}  // namespace

CodecResult decode_tiff(std::FILE* file, const DecoderLimits& limits, const ImageSizeCheck& check) {
  const std::optional<uint64_t> file_size = bytes_left(file);  // the stream is at its start
  if (!file_size) return std::unexpected(decoder_failure("the TIFF file's size is unknown"));
  TiffErrors errors;
  TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
  if (options == nullptr) return std::unexpected(decoder_failure("out of memory"));
  TIFFOpenOptionsSetMaxSingleMemAlloc(options, static_cast<tmsize_t>(limits.max_bytes));
  TIFFOpenOptionsSetErrorHandlerExtR(options, on_tiff_error, &errors);
  TIFFOpenOptionsSetWarningHandlerExtR(options, on_tiff_warning, nullptr);
  TIFF* tif = TIFFClientOpenExt("image", "rm", file, tiff_read, tiff_write, tiff_seek, tiff_close, tiff_size,
                                tiff_map, tiff_unmap, options);
  TIFFOpenOptionsFree(options);
  auto failure = [&](const char* fallback) {
    return std::unexpected(decoder_failure(errors.message.empty() ? std::string(fallback) : errors.message));
  };
  if (tif == nullptr) return failure("the TIFF file could not be opened");
  struct Cleanup {
    TIFF* tif;
    ~Cleanup() { TIFFClose(tif); }
  } cleanup{tif};

  uint32_t width = 0;
  uint32_t height = 0;
  if (!TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &width) || !TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &height)) {
    return failure("the TIFF picture has no size");
  }
  if (width == 0 || height == 0) return std::unexpected(decoder_failure("the TIFF picture has no size"));
  // The RGBA reader decodes into one buffer of four bytes a pixel.
  if (std::optional<DecodeFailure> refused = check_picture_size(width, height, uint64_t{width} * height * 4, limits, check)) {
    return std::unexpected(std::move(*refused));
  }
  char reason[1024] = {};
  if (!TIFFRGBAImageOK(tif, reason)) return failure(reason);

  RgbaImage image;
  if (!TIFFRGBAImageBegin(&image.img, tif, /*stop_on_error=*/1, reason)) return failure(reason);
  TIFFRGBAImage& img = image.img;
  // Rows are converted in the order the file stores them and turned over at the end, so that no
  // band is read bottom row first.
  const uint16_t orientation = img.orientation;
  const bool bottom_up = orientation == ORIENTATION_BOTRIGHT || orientation == ORIENTATION_BOTLEFT ||
                         orientation == ORIENTATION_RIGHTBOT || orientation == ORIENTATION_LEFTBOT;
  img.req_orientation = bottom_up ? ORIENTATION_BOTLEFT : ORIENTATION_TOPLEFT;

  const bool tiled = TIFFIsTiled(tif) != 0;
  uint32_t band_rows = 0;
  uint32_t tile_width = 0;
  if (tiled) {
    if (!TIFFGetField(tif, TIFFTAG_TILEWIDTH, &tile_width) ||
        !TIFFGetField(tif, TIFFTAG_TILELENGTH, &band_rows) || tile_width == 0 || band_rows == 0) {
      return failure("the TIFF tiles have no size");
    }
    // A tile may reach past the picture (small pictures keep the usual tile sizes), but its rows
    // are read before its data has shown that it holds them, so they stay within the picture's
    // width padded to whole tiles of 16, or the widest usual tile.
    constexpr uint64_t kWidestUsualTile = 4096;
    if (tile_width > std::max(kWidestUsualTile, (uint64_t{width} + 15) / 16 * 16)) {
      return std::unexpected(decoder_failure("the TIFF tiles are wider than the picture"));
    }
  } else {
    TIFFGetFieldDefaulted(tif, TIFFTAG_ROWSPERSTRIP, &band_rows);
    if (band_rows == 0) return failure("the TIFF strips have no rows");
  }
  const uint16_t planes = img.isContig ? 1 : img.samplesperpixel;

  // One band of rows at a time, one strip or one row of tiles each: every strip or tile of the band
  // is checked first (strile_holds_its_rows), and only then does the picture grow by the band.
  DecodedRgba out;
  out.width = width;
  out.height = height;
  const size_t stride = size_t{width} * 4;
  const size_t total = stride * height;
  std::vector<uint8_t> scratch;
  for (uint32_t row = 0; row < height;) {
    const uint32_t rows = std::min(band_rows, height - row);
    for (uint16_t plane = 0; plane < planes; ++plane) {
      if (tiled) {
        for (uint32_t x = 0; x < width; x += std::min(tile_width, width - x)) {
          if (!strile_holds_its_rows(tif, true, TIFFComputeTile(tif, x, row, 0, plane), tile_width,
                                     band_rows, *file_size, scratch)) {
            return failure("the TIFF picture could not be decoded");
          }
        }
      } else if (!strile_holds_its_rows(tif, false, TIFFComputeStrip(tif, row, plane), width, rows,
                                        *file_size, scratch)) {
        return failure("the TIFF picture could not be decoded");
      }
    }
    if (scratch.capacity() > (size_t{1} << 20)) std::vector<uint8_t>().swap(scratch);
    grow_picture(out.rgba, (size_t{row} + rows) * stride, total);
    img.row_offset = static_cast<int>(row);
    img.col_offset = 0;
    if (!TIFFRGBAImageGet(&img, reinterpret_cast<uint32_t*>(out.rgba.data() + size_t{row} * stride), width,
                          rows)) {
      return failure("the TIFF picture could not be decoded");
    }
    row += rows;
  }
  if (bottom_up) flip_rows(out.rgba, width, height);
  // Each pixel is a packed word with red in the low byte; spell the bytes out so the order does not
  // depend on the machine.
  for (size_t i = 0; i < size_t{width} * height; ++i) {
    uint8_t* px = out.rgba.data() + i * 4;
    uint32_t p = 0;
    std::memcpy(&p, px, sizeof p);
    px[0] = static_cast<uint8_t>(TIFFGetR(p));
    px[1] = static_cast<uint8_t>(TIFFGetG(p));
    px[2] = static_cast<uint8_t>(TIFFGetB(p));
    px[3] = static_cast<uint8_t>(TIFFGetA(p));
  }
  return out;
}

}  // namespace orvane::preview::codecs
