#pragma once

// De-interleaving of the Reed-Solomon (255, k) codewords of the R2007 container. The decoding is
// systematic and corrects nothing: the k data bytes of every codeword are kept and the parity bytes
// are never read.

#include <cstdint>
#include <span>
#include <vector>

#include "korvidan/support/error.h"

namespace korvidan {

// Fills the destination with the data bytes of `codeword_count` interleaved codewords (byte t of
// codeword j lies at j + t * codeword_count): codeword 0's data first, each codeword giving at most
// `data_bytes_per_codeword` bytes, until the destination is full. A codeword index at or past the
// source's length contributes nothing. An index outside either buffer is an internal failure.
void reed_solomon_decode(std::span<const uint8_t> source, std::span<uint8_t> destination,
                         uint64_t codeword_count, uint64_t data_bytes_per_codeword);

// The plain content of one R2007 page: `padded_length` de-interleaved bytes, then, when the two
// sizes differ, the AC21 decompression of them into `uncompressed_size` bytes (with 64 bytes of
// slack on both sides); when they are equal the de-interleaved bytes cut to that size. The caller
// bounds padded_length and uncompressed_size before calling. A compressed stream that runs outside
// its buffers gives the Decompression error "compressed data runs past its buffers". When
// `expanded` is given it receives how many bytes the page's content came to before it was cut to
// its size: the output position the decompression reached, or the plain page's length, so that a
// caller can tell a page that fell short of its size from one that filled it.
[[nodiscard]] Result<std::vector<uint8_t>> reed_solomon_decode_pages(
    std::span<const uint8_t> raw, uint64_t padded_length, uint64_t codeword_count,
    uint64_t data_bytes_per_codeword, uint64_t compressed_size, uint64_t uncompressed_size,
    uint64_t* expanded = nullptr);

}  // namespace korvidan
