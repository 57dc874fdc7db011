#include "korvidan/document/symbol_table.h"

#include <charconv>

namespace korvidan {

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
  char digits[24];
  const auto result = std::to_chars(digits, digits + sizeof digits, value);
  return std::string(digits, result.ptr);
}

std::string upper_hex_text(uint64_t value) {
  char digits[24];
  const auto result = std::to_chars(digits, digits + sizeof digits, value, 16);
  std::string out(digits, result.ptr);
  for (char& c : out) c = ascii_upper(c);
  return out;
}

}  // namespace symbol_table_detail
}  // namespace korvidan
