#pragma once

// zlib decompression (RFC 1950 around deflate, RFC 1951) of one stream held in memory.

#include <cstdint>
#include <span>
#include <vector>

#include "preview/text_result.h"

namespace orvane::preview {

// Decompresses the stream at the start of `input`. Output stops after `max_output` bytes even when
// the stream goes on, so a caller that passes its expected length plus one sees an over-long stream
// without decoding all of it. Bytes after the end of the stream are ignored. Failure: the
// decompressor's description of the damage.
[[nodiscard]] TextResult<std::vector<uint8_t>> inflate_zlib(std::span<const uint8_t> input, uint64_t max_output);

}  // namespace orvane::preview
