/*
 * Holds the size rules and the last steps that bring decoded pictures into one BGRA form.
 * raster_layout is the single place where the side and pixel limits are applied; image files meet
 * it once through check_raster_size during decoding and again in into_bgra_raster. raster_scene
 * then wraps a finished raster as a scene.
 */
#include "preview/raster/raster.h"

#include <string>
#include <utility>

#include "preview/raster/image_decoder.h"

namespace orvane::preview {
namespace {

std::string side_limit_message() {
  return "Image dimensions are unsupported or exceed the " + std::to_string(kRasterMaxSide) + " pixel side limit";
}

std::string pixel_limit_message() {
  return "Image contains too many pixels (maximum " + std::to_string(kRasterMaxPixels) + ")";
}

// Turns raster_layout's result round for the decoder's size check: no value means the size is
// accepted, a text is the reason for refusal.
std::optional<std::string> check_raster_size(uint32_t width, uint32_t height) {
  TextResult<RasterLayout> layout = raster_layout(width, height);
  if (!layout) return layout.error();
  return std::nullopt;
}

}  // namespace

TextResult<RasterLayout> raster_layout(uint32_t width, uint32_t height) {
  if (width == 0 || width > kRasterMaxSide || height == 0 || height > kRasterMaxSide) {
    return std::unexpected(side_limit_message());
  }
  // Widened before multiplying, so the product cannot overflow 32 bits. A 100 x 50 picture gives
  // 5000 pixels, 20000 bytes and a stride of 400.
  const uint64_t pixels = uint64_t{width} * height;
  if (pixels > kRasterMaxPixels) return std::unexpected(pixel_limit_message());
  return RasterLayout{pixels * 4, width * 4};
}

// Takes over the buffer and swaps red and blue in place, so no second picture is allocated. The
// buffer must already hold width * height * 4 bytes, as its length is not compared with the
// layout.
TextResult<BgraRaster> into_bgra_raster(uint32_t width, uint32_t height, std::vector<uint8_t>&& rgba) {
  TextResult<RasterLayout> layout = raster_layout(width, height);
  if (!layout) return std::unexpected(std::move(layout.error()));
  BgraRaster raster;
  raster.width = width;
  raster.height = height;
  raster.stride = layout->stride;
  raster.pixels = std::move(rgba);
  uint8_t* p = raster.pixels.data();
  const size_t count = raster.pixels.size() / 4;
  for (size_t i = 0; i < count; ++i, p += 4) std::swap(p[0], p[2]);
  return raster;
}

// The pixels are moved out, leaving the caller's raster without them; the extents run from the
// origin to the size in pixels.
CadTqDocument raster_scene(BgraRaster&& raster) {
  CadTqDocument scene;
  scene.raster_width = raster.width;
  scene.raster_height = raster.height;
  scene.raster_stride = raster.stride;
  scene.raster_pixels = std::move(raster.pixels);
  scene.extents = SceneExtents{0.0, 0.0, static_cast<double>(raster.width), static_cast<double>(raster.height)};
  return scene;
}

TextResult<BgraRaster> decode_raster_file(const std::filesystem::path& path) {
  const DecoderLimits limits{kRasterMaxSide, kRasterMaxSide, kDecoderMaxBytes};
  // The raster limits are applied as soon as the size is known, so a picture that would be refused
  // anyway is never decoded.
  std::expected<DecodedRgba, DecodeFailure> decoded = decode_image_file(path, limits, check_raster_size);
  if (!decoded) {
    DecodeFailure& failure = decoded.error();
    // Only failures of kind Decoder get the prefix; other texts go out unchanged.
    if (failure.kind == DecodeFailureKind::Decoder) return std::unexpected("Unable to decode image: " + failure.text);
    return std::unexpected(std::move(failure.text));
  }
  return into_bgra_raster(decoded->width, decoded->height, std::move(decoded->rgba));
}

}  // namespace orvane::preview
