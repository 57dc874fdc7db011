#pragma once

// Small readers over untrusted byte strings that the document model and the DWG builder share:
// UTF-8 validation and length-prefixed texts.

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace korvidan {

// True when the bytes are well-formed UTF-8 (no overlong forms, surrogates or values past U+10FFFF).
bool is_valid_utf8(std::span<const uint8_t> bytes);

// Reads a u32 little-endian byte count n at `position`, then n bytes, and returns them as a text
// when they are valid UTF-8; `position` then stands after the n bytes. Returns none, with
// `position` unchanged, when fewer than 4 bytes remain; none, with `position` past the 4 count
// bytes, when fewer than n bytes follow; none, with `position` past the n bytes, when they are not
// valid UTF-8. `position` must not exceed the size of `bytes`.
std::optional<std::string> read_len_prefixed_string(std::span<const uint8_t> bytes, uint64_t& position);

}  // namespace korvidan
