#pragma once

// The raster decoding facility: BMP, GIF, JPEG, PNG and TIFF pictures converted to 8-bit red,
// green, blue, alpha. Debian's image libraries serve it on POSIX, WIC on Windows.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace orvane::preview {

struct DecoderLimits {
  uint32_t max_width = 0;
  uint32_t max_height = 0;
  uint64_t max_bytes = 0;  // the decoded picture in its own pixel format
};

struct DecodedRgba {
  uint32_t width = 0;
  uint32_t height = 0;
  std::vector<uint8_t> rgba;  // 4 * width * height bytes, rows top to bottom; opaque pictures get alpha 255
};

enum class DecodeFailureKind {
  System,    // the file could not be opened or read: the system's description
  Decoder,   // unknown format, damaged data or a decoder limit: the decoder's description
  Rejected,  // the size check of the caller refused the picture: its own text
};

struct DecodeFailure {
  DecodeFailureKind kind = DecodeFailureKind::Decoder;
  std::string text;
};

// Called with the picture's size once the decoder knows it and before any pixel is decoded; a text
// refuses the picture.
using ImageSizeCheck = std::optional<std::string> (*)(uint32_t width, uint32_t height);

// Opens the file, guesses the format from its first bytes, and decodes the first picture within
// the limits. A side above the limit or a decoded size above max_bytes is a Decoder failure.
[[nodiscard]] std::expected<DecodedRgba, DecodeFailure> decode_image_file(const std::filesystem::path& path,
                                                                          const DecoderLimits& limits,
                                                                          ImageSizeCheck check);

}  // namespace orvane::preview
