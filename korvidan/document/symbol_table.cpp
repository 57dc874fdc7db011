/*
 * Makes the key texts and hashes of symbol tables: records are stored under table_key of their
 * name, so an ASCII probe must hash to the same value as that key.
 */
#include "korvidan/document/symbol_table.h"

#include <algorithm>
#include <charconv>
#include <span>

namespace korvidan {

std::size_t TableKeyHash::operator()(AsciiFoldedName probe) const {
  SipHasher13 hasher = keyed_hasher();
  uint8_t folded[64];
  // Folds through a stack buffer, so nothing is allocated: a 100-byte name is hashed as 64, then
  // 36 bytes.
  for (std::string_view rest = probe.name; !rest.empty();) {
    const std::size_t n = std::min(rest.size(), sizeof folded);
    for (std::size_t i = 0; i < n; ++i) folded[i] = static_cast<uint8_t>(ascii_upper(rest[i]));
    hasher.update(std::span<const uint8_t>(folded, n));
    rest.remove_prefix(n);
  }
  return static_cast<std::size_t>(hasher.finish());
}

std::string table_key(std::string_view name) {
  return unicode_upper(name);
}

Error duplicate_entry_error(std::string_view name) {
  std::string text = "Entry '";
  text += name;
  text += "' already exists in table";
  return Error::other(std::move(text));
}

namespace symbol_table_detail {

std::string decimal_text(uint64_t value) {
  // The largest 64-bit value has 20 decimal digits, so to_chars cannot run out of room.
  char digits[24];
  const auto result = std::to_chars(digits, digits + sizeof digits, value);
  return std::string(digits, result.ptr);
}

std::string upper_hex_text(uint64_t value) {
  char digits[24];
  const auto result = std::to_chars(digits, digits + sizeof digits, value, 16);
  std::string out(digits, result.ptr);
  // to_chars writes hexadecimal letters in lower case: 255 gives "ff", here made "FF".
  for (char& c : out) c = ascii_upper(c);
  return out;
}

}  // namespace symbol_table_detail
}  // namespace korvidan
