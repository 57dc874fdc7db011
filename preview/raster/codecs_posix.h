#pragma once

// The per-format decoders behind the POSIX raster decoding facility. Each reads from an open
// stream positioned at the start of the picture.

#include <cstdint>
#include <cstdio>
#include <expected>
#include <optional>
#include <vector>

#include "preview/raster/image_decoder.h"

namespace orvane::preview::codecs {

using CodecResult = std::expected<DecodedRgba, DecodeFailure>;

CodecResult decode_png(std::FILE* file, const DecoderLimits& limits, const ImageSizeCheck& check);
CodecResult decode_jpeg(std::FILE* file, const DecoderLimits& limits, const ImageSizeCheck& check);
CodecResult decode_gif(std::FILE* file, const DecoderLimits& limits, const ImageSizeCheck& check);
CodecResult decode_tiff(std::FILE* file, const DecoderLimits& limits, const ImageSizeCheck& check);
CodecResult decode_bmp(std::FILE* file, const DecoderLimits& limits, const ImageSizeCheck& check);

// The checks every decoder makes once it knows the picture's size and before it decodes a pixel:
// the side limits, the decoded size in the picture's own pixel format, then the caller's check.
std::optional<DecodeFailure> check_picture_size(uint32_t width, uint32_t height, uint64_t decoded_bytes,
                                                const DecoderLimits& limits, const ImageSizeCheck& check);

// Grows a picture to `size` bytes as its rows arrive. Its room doubles, so the rows cost linear
// time, but never past `final_size`: memory follows the decoded data, and the picture's header
// alone takes none of it.
void grow_picture(std::vector<uint8_t>& picture, size_t size, size_t final_size);

// Turns rows stored bottom row first into rows top to bottom, in place (four bytes a pixel).
void flip_rows(std::vector<uint8_t>& rgba, uint32_t width, uint32_t height);

// The bytes of the stream from its position to its end, or none when the stream cannot tell.
std::optional<uint64_t> bytes_left(std::FILE* file);

inline DecodeFailure decoder_failure(std::string text) {
  return DecodeFailure{DecodeFailureKind::Decoder, std::move(text)};
}

}  // namespace orvane::preview::codecs
