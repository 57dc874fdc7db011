#pragma once

// The raster decoding facility: BMP, GIF, JPEG, PNG and TIFF pictures converted to 8-bit red,
// green, blue, alpha. Debian's image libraries serve it on POSIX, WIC on Windows.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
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

// Called with the picture's size once the decoder knows it (after the decoder's own limits) and
// before any pixel is decoded; a text refuses the picture. An empty check accepts every size.
using ImageSizeCheck = std::function<std::optional<std::string>(uint32_t width, uint32_t height)>;

// Opens the file, guesses the format from its first bytes, and decodes the first picture within
// the limits. A side above the limit or a decoded size above max_bytes is a Decoder failure.
[[nodiscard]] std::expected<DecodedRgba, DecodeFailure> decode_image_file(const std::filesystem::path& path,
                                                                          const DecoderLimits& limits,
                                                                          const ImageSizeCheck& check);

// The same for a picture held in memory.
[[nodiscard]] std::expected<DecodedRgba, DecodeFailure> decode_image_bytes(std::span<const uint8_t> bytes,
                                                                           const DecoderLimits& limits,
                                                                           const ImageSizeCheck& check);

// A packed device-independent bitmap as the clipboard holds it: the information header, the colour
// table or colour masks, then the rows, without the BMP file header. Decoded by the BMP decoder;
// bottom-up and top-down bitmaps both come out top row first.
[[nodiscard]] std::expected<DecodedRgba, DecodeFailure> decode_dib_bytes(std::span<const uint8_t> bytes,
                                                                         const DecoderLimits& limits,
                                                                         const ImageSizeCheck& check);

// The BMP file header (14 bytes) that makes a file of a packed bitmap, or none when its information
// header cannot be read.
std::optional<std::vector<uint8_t>> bmp_file_header_for_dib(std::span<const uint8_t> dib);

}  // namespace orvane::preview
