/*
 * Decodes variable-length integers at a byte offset, gathering value groups from the least
 * significant up until a unit lacks its continuation bit or the data ends.
 */
#include "korvidan/io/dwg/dwg_stream_readers/modular_chars.h"

namespace korvidan {

ModularRead read_modular_char(std::span<const uint8_t> bytes, uint64_t offset) {
  ModularRead r;
  for (uint64_t i = offset; i < bytes.size(); ++i) {
    // Tested before the byte is taken: nine bytes pass, and only an existing tenth sets damaged,
    // so the largest shift is 56.
    if (r.length == kMaxModularCharBytes) {
      r.damaged = true;
      return r;
    }
    const uint8_t b = bytes[static_cast<std::size_t>(i)];
    r.value |= static_cast<uint64_t>(b & 0x7F) << (7 * r.length);
    ++r.length;
    if ((b & 0x80) == 0) break;
  }
  return r;
}

SignedModularRead read_signed_modular_char(std::span<const uint8_t> bytes, uint64_t offset) {
  SignedModularRead r;
  uint64_t magnitude = 0;
  bool negative_value = false;
  for (uint64_t i = offset; i < bytes.size(); ++i) {
    if (r.length == kMaxModularCharBytes) {
      r.damaged = true;
      return r;
    }
    const uint8_t b = bytes[static_cast<std::size_t>(i)];
    const unsigned shift = 7 * static_cast<unsigned>(r.length);
    ++r.length;
    // Overwritten per byte, so the last one read decides; in a continued byte 0x40 is also a value
    // bit: C1 41 gives -(65 + 128) = -193.
    negative_value = (b & 0x40) != 0;
    if ((b & 0x80) != 0) {
      magnitude |= static_cast<uint64_t>(b & 0x7F) << shift;
      continue;
    }
    magnitude |= static_cast<uint64_t>(b & 0x3F) << shift;
    break;
  }
  // At most 62 value bits: the magnitude always fits a signed value.
  r.value = negative_value ? -static_cast<int64_t>(magnitude) : static_cast<int64_t>(magnitude);
  return r;
}

ModularRead read_modular_short(std::span<const uint8_t> bytes, uint64_t offset) {
  ModularRead r;
  // The first test keeps the unsigned subtraction from wrapping when offset lies past the end.
  for (uint64_t i = offset; i <= bytes.size() && bytes.size() - i >= 2; i += 2) {
    if (r.length == 2 * kMaxModularShortWords) {
      r.damaged = true;
      return r;
    }
    const auto at = static_cast<std::size_t>(i);
    const unsigned word = bytes[at] | (bytes[at + 1] << 8);
    // length counts bytes, so half of it is the word index: 01 80 02 00 gives 1 + (2 << 15) =
    // 65537.
    r.value |= static_cast<uint64_t>(word & 0x7FFF) << (15 * (r.length / 2));
    r.length += 2;
    if ((word & 0x8000) == 0) break;
  }
  return r;
}

}  // namespace korvidan
