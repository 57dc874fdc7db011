#pragma once

// The byte-aligned variable-length numbers of DWG: modular chars (7 value bits per byte, least
// significant group first; the handle map and the R2010+ record prefix) and modular shorts
// (15 value bits per 16-bit word; the record size prefix). The number of units is capped, so no
// value bit is shifted past 63: a longer run is damage, not a number.

#include <cstdint>
#include <span>

namespace korvidan {

// 9 bytes carry 63 bits, 4 words 60: more than any handle, offset or record size needs.
inline constexpr unsigned kMaxModularCharBytes = 9;
inline constexpr unsigned kMaxModularShortWords = 4;

struct ModularRead {
  uint64_t value = 0;
  uint64_t length = 0;   // bytes consumed
  bool damaged = false;  // more units than the cap; value and length are then meaningless
};

struct SignedModularRead {
  int64_t value = 0;
  uint64_t length = 0;
  bool damaged = false;
};

// An unsigned modular char at `offset`: a byte with the high bit set is followed by another. A
// value that runs to the end of the data ends with the last byte there; none at all reads 0.
ModularRead read_modular_char(std::span<const uint8_t> bytes, uint64_t offset);

// A signed modular char: bytes with the high bit set carry 7 bits, the final byte 6 bits and the
// sign (0x40). When the data ends first, the bytes up to the end are taken and the sign comes from
// bit 6 of the last one; when no byte is left the value is 0.
SignedModularRead read_signed_modular_char(std::span<const uint8_t> bytes, uint64_t offset);

// A modular short: little-endian words, 15 value bits each, bit 15 set when another word follows.
// Only whole words are taken; the value stops at the last whole word in the data.
ModularRead read_modular_short(std::span<const uint8_t> bytes, uint64_t offset);

}  // namespace korvidan
