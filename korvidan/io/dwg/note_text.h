#pragma once

// Number formatting for the DWG reader's notes and messages (locale-independent, no <format>), and
// the names they show.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace korvidan {

std::string decimal(int64_t value);
std::string decimal(uint64_t value);
inline std::string decimal(int32_t value) {
  return decimal(static_cast<int64_t>(value));
}
inline std::string decimal(uint32_t value) {
  return decimal(static_cast<uint64_t>(value));
}

// "0x" followed by exactly 16 upper-case hexadecimal digits.
std::string hex16(uint64_t value);

// A name as notes and messages show it, in single quotes. A name longer than kShownNameBytes bytes
// (a file may give a section a name of any length) is cut before the character that would pass them
// and ends in "…", so that a note costs the same however long the name it shows, also when a
// file makes one note a page.
inline constexpr std::size_t kShownNameBytes = 256;
std::string quoted_name(std::string_view name);

}  // namespace korvidan
