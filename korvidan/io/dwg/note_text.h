#pragma once

// Number formatting for the DWG reader's notes and messages (locale-independent, no <format>).

#include <cstdint>
#include <string>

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

}  // namespace korvidan
