#pragma once

// Raster images that enter a scene: the raster limits, the conversion to the scene's pixel order,
// the raster scene, and the loading of BMP, GIF, JPEG, PNG and TIFF files.

#include <cstdint>
#include <filesystem>
#include <vector>

#include "preview/scene.h"
#include "preview/text_result.h"

namespace orvane::preview {

inline constexpr uint32_t kRasterMaxSide = 32768;
inline constexpr uint64_t kRasterMaxPixels = 33554432;
// What the image decoders may allocate for one picture.
inline constexpr uint64_t kDecoderMaxBytes = 268435456;

// Rows top to bottom, four bytes per pixel in the order blue, green, red, alpha (straight alpha).
struct BgraRaster {
  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t stride = 0;  // 4 * width
  std::vector<uint8_t> pixels;
};

struct RasterLayout {
  uint64_t byte_length = 0;  // 4 * width * height
  uint32_t stride = 0;       // 4 * width
};

// Checks the sides (1..32768), then the pixel count (at most 33554432); fails with the raster
// limit messages.
[[nodiscard]] TextResult<RasterLayout> raster_layout(uint32_t width, uint32_t height);

// Takes red, green, blue, alpha bytes (exactly 4 * width * height), checks the raster limits and
// swaps red and blue in place.
[[nodiscard]] TextResult<BgraRaster> into_bgra_raster(uint32_t width, uint32_t height, std::vector<uint8_t>&& rgba);

// The scene that holds this raster and nothing else: no layer, extents (0, 0)-(width, height).
CadTqDocument raster_scene(BgraRaster&& raster);

// Decodes an image file through the platform's decoders; the content, not the extension, decides
// the format. Failures: the system's description when the file cannot be opened or read,
// "Unable to decode image: " and the decoder's text, or the raster limit messages.
[[nodiscard]] TextResult<BgraRaster> decode_raster_file(const std::filesystem::path& path);

}  // namespace orvane::preview
