#pragma once

// Reed-Solomon (255, k) codewords of the R2007 container, interleaved byte by byte across a block or
// page. Two codes occur, told apart by k: the file header block and the system pages use k = 239
// (16 parity bytes, over GF(2^8) with the field polynomial x^8 + x^6 + x^5 + x^3 + 1), the data
// pages k = 251 (4 parity bytes, field polynomial x^8 + x^4 + x^3 + x^2 + 1). In both, byte t of a
// codeword is the coefficient of x^t (the data bytes come first), and a codeword's polynomial
// vanishes at a^1 .. a^(255 - k), a being the field's generator x. Each codeword's syndromes are
// computed; damage to up to (255 - k) / 2 of its bytes is corrected, and a codeword with more is
// passed on as read and counted.

#include <cstdint>
#include <span>
#include <vector>

#include "korvidan/support/error.h"

namespace korvidan {

// What the codes found in the codewords of one call.
struct ReedSolomonCheck {
  uint64_t codewords_checked = 0;
  uint64_t codewords_corrected = 0;      // damaged codewords that the code restored
  uint64_t bytes_corrected = 0;          // bytes of them that were wrong, parity bytes included
  uint64_t codewords_uncorrectable = 0;  // damaged beyond what the code corrects: their bytes as read

  bool clean() const { return codewords_corrected == 0 && codewords_uncorrectable == 0; }
};

// Fills the destination with the data bytes of `codeword_count` interleaved codewords (byte t of
// codeword j lies at j + t * codeword_count): codeword 0's data first, each codeword giving at most
// `data_bytes_per_codeword` bytes, until the destination is full. A codeword index at or past the
// source's length contributes nothing. An index outside either buffer is an internal failure.
// When the source holds every byte of the codewords and k is one of the format's two, each
// codeword is checked and corrected as the header says before its data bytes are taken; otherwise
// the bytes are taken unchecked (codewords_checked stays 0).
ReedSolomonCheck reed_solomon_decode(std::span<const uint8_t> source, std::span<uint8_t> destination,
                                     uint64_t codeword_count, uint64_t data_bytes_per_codeword);

// The plain content of one R2007 page: `padded_length` de-interleaved (and checked) bytes, then,
// when the two sizes differ, the AC21 decompression of them into `uncompressed_size` bytes (with 64
// bytes of slack on both sides); when they are equal the de-interleaved bytes cut to that size. The
// caller bounds padded_length and uncompressed_size before calling. A compressed stream that runs
// outside its buffers gives the Decompression error "compressed data runs past its buffers". When
// `expanded` is given it receives how many bytes the page's content came to before it was cut to
// its size: the output position the decompression reached, or the plain page's length, so that a
// caller can tell a page that fell short of its size from one that filled it. When `check` is
// given it receives what the codes found, also when the result is an error.
[[nodiscard]] Result<std::vector<uint8_t>> reed_solomon_decode_pages(
    std::span<const uint8_t> raw, uint64_t padded_length, uint64_t codeword_count,
    uint64_t data_bytes_per_codeword, uint64_t compressed_size, uint64_t uncompressed_size,
    uint64_t* expanded = nullptr, ReedSolomonCheck* check = nullptr);

// The same page decoded straight into `destination`, the place of its `uncompressed_size` bytes
// (a page's place in its section, zeros where the page leaves bytes unwritten), without a buffer of
// its own. False, with whatever the decompression wrote left in the destination, when the
// compressed stream runs past the destination: without the slack after it such a page cannot be
// decoded in place, and the caller decodes it with reed_solomon_decode_pages instead.
[[nodiscard]] Result<bool> reed_solomon_decode_page_into(
    std::span<const uint8_t> raw, uint64_t padded_length, uint64_t codeword_count,
    uint64_t data_bytes_per_codeword, uint64_t compressed_size, std::span<uint8_t> destination,
    uint64_t* expanded = nullptr, ReedSolomonCheck* check = nullptr);

}  // namespace korvidan
