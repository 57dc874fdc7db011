#pragma once

// The per-format decoders behind the POSIX raster decoding facility. Each reads from an open
// stream positioned at the start of the picture.

#include <cstdio>
#include <expected>
#include <optional>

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

inline DecodeFailure decoder_failure(std::string text) {
  return DecodeFailure{DecodeFailureKind::Decoder, std::move(text)};
}

}  // namespace orvane::preview::codecs
