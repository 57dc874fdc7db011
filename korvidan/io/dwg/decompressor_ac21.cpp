/*
 * Expands a compressed stream in which literal runs, stored in shuffled order, alternate with
 * back-references into the output already produced. decompress_ac21 sets up a decoder over the two
 * buffers, and its run loop moves one source and one output position forward until the stream's
 * end is reached or a step does not fit. Literal lengths come either from an opcode or from the
 * low three bits of the last byte of a back-reference. Single reads are checked against the whole
 * source buffer, while the stream's own end is tested only between steps. The back-reference copy
 * is shared with the AC18 decoder.
 */
#include "korvidan/io/dwg/decompressor_ac21.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "korvidan/io/dwg/decompressor_ac18.h"
#include "korvidan/support/internal_failure.h"

namespace korvidan {

namespace {

// Destination byte i of a literal piece of n bytes is source byte kPieceOrder[n][i].
constexpr uint8_t kPieceOrder[32][31] = {
    {},
    {0},
    {1, 0},
    {2, 1, 0},
    {0, 1, 2, 3},
    {4, 0, 1, 2, 3},
    {5, 1, 2, 3, 4, 0},
    {6, 5, 1, 2, 3, 4, 0},
    {0, 1, 2, 3, 4, 5, 6, 7},
    {8, 0, 1, 2, 3, 4, 5, 6, 7},
    {9, 1, 2, 3, 4, 5, 6, 7, 8, 0},
    {10, 9, 1, 2, 3, 4, 5, 6, 7, 8, 0},
    {8, 9, 10, 11, 0, 1, 2, 3, 4, 5, 6, 7},
    {12, 8, 9, 10, 11, 0, 1, 2, 3, 4, 5, 6, 7},
    {13, 9, 10, 11, 12, 1, 2, 3, 4, 5, 6, 7, 8, 0},
    {14, 13, 9, 10, 11, 12, 1, 2, 3, 4, 5, 6, 7, 8, 0},
    {8, 9, 10, 11, 12, 13, 14, 15, 0, 1, 2, 3, 4, 5, 6, 7},
    {9, 10, 11, 12, 13, 14, 15, 16, 8, 0, 1, 2, 3, 4, 5, 6, 7},
    {17, 9, 10, 11, 12, 13, 14, 15, 16, 1, 2, 3, 4, 5, 6, 7, 8, 0},
    {18, 17, 16, 8, 9, 10, 11, 12, 13, 14, 15, 0, 1, 2, 3, 4, 5, 6, 7},
    {16, 17, 18, 19, 8, 9, 10, 11, 12, 13, 14, 15, 0, 1, 2, 3, 4, 5, 6, 7},
    {20, 16, 17, 18, 19, 8, 9, 10, 11, 12, 13, 14, 15, 0, 1, 2, 3, 4, 5, 6, 7},
    {21, 20, 16, 17, 18, 19, 8, 9, 10, 11, 12, 13, 14, 15, 0, 1, 2, 3, 4, 5, 6, 7},
    {22, 21, 20, 16, 17, 18, 19, 8, 9, 10, 11, 12, 13, 14, 15, 0, 1, 2, 3, 4, 5, 6, 7},
    {16, 17, 18, 19, 20, 21, 22, 23, 8, 9, 10, 11, 12, 13, 14, 15, 0, 1, 2, 3, 4, 5, 6, 7},
    {17, 18, 19, 20, 21, 22, 23, 24, 16, 8, 9, 10, 11, 12, 13, 14, 15, 0, 1, 2, 3, 4, 5, 6, 7},
    {25, 17, 18, 19, 20, 21, 22, 23, 24, 16, 8, 9, 10, 11, 12, 13, 14, 15, 0, 1, 2, 3, 4, 5, 6, 7},
    {26, 25, 17, 18, 19, 20, 21, 22, 23, 24, 16, 8, 9, 10, 11, 12, 13, 14, 15, 0, 1, 2, 3, 4, 5, 6, 7},
    {24, 25, 26, 27, 16, 17, 18, 19, 20, 21, 22, 23, 8, 9, 10, 11, 12, 13, 14, 15, 0, 1, 2, 3, 4, 5, 6, 7},
    {28, 24, 25, 26, 27, 16, 17, 18, 19, 20, 21, 22, 23, 8, 9,
     10, 11, 12, 13, 14, 15, 0,  1,  2,  3,  4,  5,  6,  7},
    {29, 28, 24, 25, 26, 27, 16, 17, 18, 19, 20, 21, 22, 23, 8,
     9,  10, 11, 12, 13, 14, 15, 0,  1,  2,  3,  4,  5,  6,  7},
    {30, 26, 27, 28, 29, 18, 19, 20, 21, 22, 23, 24, 25, 10, 11, 12,
     13, 14, 15, 16, 17, 2,  3,  4,  5,  6,  7,  8,  9,  1,  0},
};

// An object serves one stream: run sets the source position and end, but the output position is 0
// only after construction. That position can pass the end of the destination, because a reference
// before the start of the output advances it unchecked.
class Ac21Decoder {
 public:
  Ac21Decoder(std::span<const uint8_t> source, std::span<uint8_t> destination)
      : src_(source), dst_(destination) {}

  Ac21Status run(uint32_t start, uint32_t compressed_length);
  uint64_t output_position() const { return d_; }

 private:
  bool next_byte(uint8_t& b) {
    if (s_ >= src_.size()) return false;
    b = src_[static_cast<std::size_t>(s_++)];
    return true;
  }
  bool literal_length(uint8_t op, uint64_t& length);
  bool copy_literal(uint64_t length);
  bool instruction(uint8_t op, uint8_t& next);

  std::span<const uint8_t> src_;
  std::span<uint8_t> dst_;
  uint64_t s_ = 0;  // source position
  uint64_t e_ = 0;  // end of the compressed stream
  uint64_t d_ = 0;  // output position
};

// The length of a literal run whose length comes from its opcode.
bool Ac21Decoder::literal_length(uint8_t op, uint64_t& length) {
  // Opcodes 0x00 to 0x0E give 8 to 22 bytes, and the extended form continues at 0x17 = 23. There a
  // byte of 0xFF means that 16-bit words follow, low byte first, up to the first that is not
  // 0xFFFF. Example: 0x0F, 0xFF, 0x02, 0x01 gives 23 + 255 + 258 = 536.
  if (op != 0x0F) {
    length = op + 8u;
    return true;
  }
  uint8_t b = 0;
  if (!next_byte(b)) return false;
  length = 0x17u + b;
  if (b != 0xFF) return true;
  for (;;) {
    uint8_t lo = 0;
    uint8_t hi = 0;
    if (!next_byte(lo) || !next_byte(hi)) return false;
    const unsigned w = lo | (hi << 8);
    length += w;
    if (w != 0xFFFF) return true;
  }
}

bool Ac21Decoder::copy_literal(uint64_t length) {
  // The whole run is checked before a byte is copied, so a failure leaves both positions
  // unchanged. d_ is compared first because it may lie past the destination, and the subtraction
  // would then wrap around.
  if (length > src_.size() - s_ || d_ > dst_.size() || length > dst_.size() - d_) return false;
  auto s = static_cast<std::size_t>(s_);
  auto d = static_cast<std::size_t>(d_);
  // A run of 70 bytes is copied as two groups of 32, and the remaining 6 go through
  // copy_n_reordered. The local positions advance with the groups, so after the loop they point at
  // that rest.
  for (uint64_t left = length; left >= 32; left -= 32, s += 32, d += 32) {
    // 8-byte pieces in reverse order, the bytes of each piece in order.
    std::memcpy(dst_.data() + d, src_.data() + s + 24, 8);
    std::memcpy(dst_.data() + d + 8, src_.data() + s + 16, 8);
    std::memcpy(dst_.data() + d + 16, src_.data() + s + 8, 8);
    std::memcpy(dst_.data() + d + 24, src_.data() + s, 8);
  }
  copy_n_reordered(src_, s, dst_, d, static_cast<unsigned>(length % 32));
  s_ += length;
  d_ += length;
  return true;
}

// Decodes one back-reference instruction and copies it; `next` receives the byte whose low three
// bits count the literal bytes that follow.
bool Ac21Decoder::instruction(uint8_t op, uint8_t& next) {
  uint8_t b1 = 0;
  uint8_t b2 = 0;
  uint8_t b3 = 0;
  uint8_t b4 = 0;
  uint64_t length = 0;
  uint64_t distance = 0;
  // The upper four bits choose the form. They trade length against distance, and the last byte
  // read also carries the next literal count in its low three bits, which is why those are masked
  // out of the distance or length.
  switch (op >> 4) {
    case 0:
      if (!next_byte(b1) || !next_byte(b2)) return false;
      // Lengths 19 to 50, distances up to 4096. Example: 0x02, 0x10, 0x89 gives length 2 + 19 + 16
      // = 37, distance 16 + 256 + 1 = 273 and 1 literal byte.
      length = (op & 0x0Fu) + 0x13u + (b2 >= 0x80 ? 0x10u : 0u);
      distance = b1 + ((b2 & 0x78u) << 5) + 1;
      next = b2;
      break;
    case 1:
      if (!next_byte(b1) || !next_byte(b2)) return false;
      length = (op & 0x0Fu) + 3u;
      distance = b1 + ((b2 & 0xF8u) << 5) + 1;
      next = b2;
      break;
    case 2:
      if (!next_byte(b1) || !next_byte(b2) || !next_byte(b3)) return false;
      if ((op & 0x08) == 0) {
        length = (b3 & 0xF8u) + (op & 7u);
        distance = b1 + (static_cast<uint64_t>(b2) << 8);  // the one form without + 1
        next = b3;
      } else {
        if (!next_byte(b4)) return false;
        // Lengths from 256 to 7 + 2040 + 63488 + 256 = 65791, for which a fifth byte is needed.
        length =
            (op & 7u) + (static_cast<uint64_t>(b3) << 3) + (static_cast<uint64_t>(b4 & 0xF8u) << 8) + 0x100;
        distance = b1 + (static_cast<uint64_t>(b2) << 8) + 1;
        next = b4;
      }
      break;
    default:
      if (!next_byte(b1)) return false;
      // The short form, two bytes in all, with distances 1 to 512. Example: 0x53, 0x0A gives
      // length 5, distance 3 + 16 + 1 = 20 and 2 literal bytes.
      length = op >> 4;
      distance = (op & 0x0Fu) + ((b1 & 0xF8u) << 1) + 1;
      next = b1;
      break;
  }
  // The distance test also keeps the subtraction for the copy's start from going below 0. A
  // distance of 0, possible only in the form without + 1, copies nothing but still advances the
  // output.
  if (length != 0 && distance <= d_) {
    if (d_ > dst_.size() || length > dst_.size() - d_) return false;
    uint8_t* out = dst_.data();
    const auto d = static_cast<std::size_t>(d_);
    const auto from = static_cast<std::size_t>(d_ - distance);
    const auto n = static_cast<std::size_t>(length);
    // Overlapping, the copy repeats the last `distance` bytes.
    if (distance != 0) copy_back_reference(out, d, d - from, n);
  }
  // A reference before the start of the output writes nothing but still takes its room.
  d_ += length;
  return true;
}

Ac21Status Ac21Decoder::run(uint32_t start, uint32_t compressed_length) {
  if (start >= src_.size()) return Ac21Status::Damaged;
  s_ = start;
  e_ = static_cast<uint32_t>(start + compressed_length);
  // A stream of at most one byte holds no data, so it ends well with no output.
  if (s_ + 1 >= e_) return Ac21Status::Complete;
  uint8_t op = 0;
  if (!next_byte(op)) return Ac21Status::Damaged;
  uint64_t literal = 0;
  if ((op >> 4) == 2) {
    // The first opcode carries the length of the first literal run in its fourth byte.
    if (src_.size() - s_ < 3) return Ac21Status::Damaged;
    // The opcode is already consumed, so s_ + 2 is the fourth byte of the stream; the two bytes
    // between are skipped.
    literal = src_[static_cast<std::size_t>(s_ + 2)] & 7u;
    s_ += 3;
  }
  if (s_ >= e_) return Ac21Status::Complete;
  for (;;) {
    // A nonzero count was already given by the bytes before; zero means that the current opcode
    // holds the length.
    if (literal == 0 && !literal_length(op, literal)) return Ac21Status::Damaged;
    if (!copy_literal(literal)) return Ac21Status::Damaged;
    if (s_ >= e_) return Ac21Status::Complete;
    if (!next_byte(op)) return Ac21Status::Damaged;
    // Right after a literal run every opcode is an instruction.
    for (;;) {
      uint8_t next = 0;
      if (!instruction(op, next)) return Ac21Status::Damaged;
      literal = next & 7u;
      if (literal != 0) {
        if (s_ >= e_) return Ac21Status::Complete;
        break;
      }
      if (s_ >= e_) return Ac21Status::Complete;
      if (!next_byte(op)) return Ac21Status::Damaged;
      // Here, after a back-reference without literals, a small opcode announces a literal run.
      // literal is 0 at this point, so the outer loop takes the length from op.
      if (op < 0x10) {
        if (s_ >= e_) return Ac21Status::Complete;
        break;  // a literal run whose length comes from this opcode
      }
      // Since 0x00 to 0x0F mean literals at this place, the long form is written with 0xF in the
      // upper bits: 0xF5 is decoded as 0x05. Directly after a literal run no such change is made.
      if (op >= 0xF0) op &= 0x0F;  // the long back-reference form
    }
  }
}

}  // namespace

void copy_n_reordered(std::span<const uint8_t> source, uint64_t source_pos, std::span<uint8_t> destination,
                      uint64_t destination_pos, unsigned n) {
  if (n >= 32) {
    throw InternalFailure(
        "internal error: entered unreachable code: copy_n_reordered called with length >= 32");
  }
  // Each position is checked before it is subtracted, so neither comparison can wrap around as a
  // sum of position and length could.
  check_internal(source_pos <= source.size() && n <= source.size() - source_pos &&
                     destination_pos <= destination.size() && n <= destination.size() - destination_pos,
                 "literal piece outside its buffers");
  const auto s = static_cast<std::size_t>(source_pos);
  const auto d = static_cast<std::size_t>(destination_pos);
  for (unsigned i = 0; i < n; ++i) destination[d + i] = source[s + kPieceOrder[n][i]];
}

Ac21Status decompress_ac21(std::span<const uint8_t> source, uint32_t start, uint32_t compressed_length,
                           std::span<uint8_t> destination, uint64_t* output_end) {
  if (destination.size() >= 32) {
    Ac21Decoder decoder(source, destination);
    const Ac21Status status = decoder.run(start, compressed_length);
    // The position is reported for a damaged stream too, so the status has to be looked at as
    // well.
    if (output_end) *output_end = decoder.output_position();
    return status;
  }
  // Short outputs (the smallest pages) are decoded with room for one full literal group.
  std::array<uint8_t, 32> scratch{};
  Ac21Decoder decoder(source, scratch);
  const Ac21Status status = decoder.run(start, compressed_length);
  std::copy_n(scratch.begin(), destination.size(), destination.begin());
  // This is the position in the 32-byte scratch buffer, so it may exceed the size of the
  // destination: a stream of 32 bytes decoded for a 10-byte destination reports 32.
  if (output_end) *output_end = decoder.output_position();
  return status;
}

uint64_t ac21_expansion_bound(uint64_t input_size) {
  constexpr uint64_t kPerByte = 16384;
  // Saturates instead of wrapping: from an input size of 2^50 on, the product would no longer fit
  // in 64 bits, and 2^50 itself would give 0.
  return input_size > UINT64_MAX / kPerByte ? UINT64_MAX : input_size * kPerByte;
}

}  // namespace korvidan
