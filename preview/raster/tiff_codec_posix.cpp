// TIFF through libtiff (uncompressed, CCITT fax, LZW, deflate and the other codecs it carries):
// the first directory, converted by libtiff's RGBA reader. Errors and warnings are caught per file,
// never printed.

#include <tiffio.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "preview/raster/codecs_posix.h"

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

}  // namespace

CodecResult decode_tiff(std::FILE* file, const DecoderLimits& limits, const ImageSizeCheck& check) {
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

  DecodedRgba out;
  out.width = width;
  out.height = height;
  out.rgba.resize(size_t{width} * height * 4);
  auto* packed = reinterpret_cast<uint32_t*>(out.rgba.data());
  if (!TIFFReadRGBAImageOriented(tif, width, height, packed, ORIENTATION_TOPLEFT, 0)) {
    return failure("the TIFF picture could not be decoded");
  }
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
