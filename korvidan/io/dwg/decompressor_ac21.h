#pragma once

// The LZ77-style compression of the R2007 container ("AC1021"): literal runs stored in a fixed
// shuffled order alternate with back-references into the output produced so far.

#include <cstdint>
#include <span>

namespace korvidan {

enum class Ac21Status : uint8_t {
  Complete,  // the stream ended (or its end position was reached)
  Damaged,   // a literal, instruction or back-reference would have run outside its buffers
};

// Decodes the stream at source[start, start + compressed_length) (end computed in 32 bits) into
// the destination from position 0. Positions that the stream never writes keep their value. A
// back-reference that reaches before the start of the output writes nothing and still advances the
// output. Nothing is ever read or written outside the two buffers: a stream that would do so stops
// there and the result is Damaged, and the destination's content is then not to be used. A
// destination shorter than 32 bytes is decoded through a zeroed 32-byte scratch buffer, whose
// first bytes are then copied over the destination. When `output_end` is given it receives the
// output position the stream reached: how many bytes it expanded to, a stream that ends early
// giving fewer than the destination holds.
[[nodiscard]] Ac21Status decompress_ac21(std::span<const uint8_t> source, uint32_t start,
                                         uint32_t compressed_length, std::span<uint8_t> destination,
                                         uint64_t* output_end = nullptr);

// The most bytes that `input_size` bytes of compressed data can expand to. The longest
// back-reference takes 5 bytes and yields 65,791, and an instruction may read a few bytes past the
// end of its stream; 16,384 per byte covers both.
uint64_t ac21_expansion_bound(uint64_t input_size);

// Copies a literal piece of n bytes (n < 32) in the format's shuffled order; the caller has checked
// that both ranges lie inside their buffers. n >= 32 is an internal failure.
void copy_n_reordered(std::span<const uint8_t> source, uint64_t source_pos, std::span<uint8_t> destination,
                      uint64_t destination_pos, unsigned n);

}  // namespace korvidan
