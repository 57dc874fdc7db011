#pragma once

// What a TIFF or JPEG picture's own header declares, checked against the decoder limits before any
// decoder runs, in the code that the image libraries and WIC both sit behind: the bytes a TIFF
// decodes to over all its samples, planes and whole tiles, and for JPEG the number of scans and the
// data behind its blocks. The decoders would otherwise take their buffers from the header alone.

#include <cstdint>
#include <optional>
#include <span>

#include "preview/raster/image_decoder.h"

namespace orvane::preview {

// Progressive JPEG files are decoded scan by scan over the whole picture, so each scan costs a pass
// over every block it covers. Encoders write 6 to 10 scans, the finest scripts a few dozen; a file
// of more is refused before any scan is decoded.
inline constexpr uint32_t kMaxJpegScans = 100;

// The bytes of a picture for the header checks: its size and reads at offsets, served by the stream
// the platform's decoder reads (a file or a buffer).
class PictureReader {
 public:
  virtual ~PictureReader() = default;
  virtual uint64_t size() const = 0;
  // Copies out.size() bytes from `offset`; false when they are not all there or the read fails.
  [[nodiscard]] virtual bool read_at(uint64_t offset, std::span<uint8_t> out) = 0;
};

// The failure of a picture that would decode to more bytes than the decoder's limit.
DecodeFailure decoded_size_failure(uint64_t bytes, uint64_t limit);

// Checks a TIFF or JPEG picture (told by its first bytes; other formats pass) before it is decoded:
// - TIFF, first directory: the samples of every pixel, in every plane, over the rows and columns the
//   strips or whole tiles hold, at the declared bits per sample, must fit in limits.max_bytes.
// - JPEG: at most kMaxJpegScans scans; the picture in its own format (a byte a sample) and, for a
//   progressive picture or one of several scans, the two-byte coefficients of every block padded
//   to whole MCUs, must fit in limits.max_bytes; and Huffman-coded data must hold at least one bit
//   for each 8 x 8 block of every component, as data not cut short always does. Arithmetic-coded
//   data may hold far less (a flat picture) and is held to the limit alone.
// A header that cannot be read whole passes: the decoder reports the damage in its own words.
// Failure: a Decoder failure with the reason ("the image needs {n} bytes to decode, beyond the
// limit of {n}" for a picture beyond the limit).
[[nodiscard]] std::optional<DecodeFailure> check_picture_header(PictureReader& reader, const DecoderLimits& limits);

// Whether the JPEG stream that starts in `stream` (at its start-of-image marker) codes its frame
// arithmetically; false for a Huffman-coded frame, or when no frame header is found in the bytes.
bool jpeg_is_arithmetic(std::span<const uint8_t> stream);

}  // namespace orvane::preview
