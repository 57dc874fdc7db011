#pragma once

// The LZ77 variant of the R2004-style containers ("AC1018", "AC1024", "AC1027", "AC1032"): system
// pages and the data pages of compressed sections.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace korvidan {

// Expands `input` into at most `expected_size` bytes. Never fails: a stream that ends early or is
// malformed ends the output there, and a match that reaches before the start of the output reads
// from its first byte (zeros while nothing has been produced). The output never holds more than
// `expected_size` bytes, nor more than the input can expand to (255 output bytes per input byte),
// so its allocation is bounded by the input whatever size is asked for. Pure: safe to call from
// many threads at once.
std::vector<uint8_t> decompress_ac18(std::span<const uint8_t> input, uint64_t expected_size);

// The same expansion into `destination`, whose size is the expected size: returns how many bytes
// it produced at its start (at most the input's expansion bound), which are those decompress_ac18
// gives whatever the destination held before; the bytes after them are left as they were. For a
// page decoded straight into its place in a section.
std::size_t decompress_ac18_into(std::span<const uint8_t> input, std::span<uint8_t> destination);

// The most bytes that `input_size` bytes of compressed data can expand to.
uint64_t ac18_expansion_bound(uint64_t input_size);

// The copy that a back-reference of both decompressors makes: `n` bytes at `to` in `out` from the
// `distance` (1 to `to`) bytes before. A reference no longer than its distance is one copy; a longer
// one repeats the last `distance` bytes, copied in runs that double, so a long repeat of a short
// pattern costs a few copies, not one step a byte.
void copy_back_reference(uint8_t* out, std::size_t to, std::size_t distance, std::size_t n);

}  // namespace korvidan
