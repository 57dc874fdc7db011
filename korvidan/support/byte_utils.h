#pragma once

// Small readers over untrusted byte strings that the document model and the DWG builder share:
// UTF-8 validation, length-prefixed texts and the joining of chunked binary data.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace korvidan {

struct BinaryChunks;

// True when the bytes are well-formed UTF-8 (no overlong forms, surrogates or values past U+10FFFF).
bool is_valid_utf8(std::span<const uint8_t> bytes);

// Reads a u32 little-endian byte count n at `position`, then n bytes, and returns them as a text
// when they are valid UTF-8; `position` then stands after the n bytes. Returns none, with
// `position` unchanged, when fewer than 4 bytes remain; none, with `position` past the 4 count
// bytes, when fewer than n bytes follow; none, with `position` past the n bytes, when they are not
// valid UTF-8. `position` must not exceed the size of `bytes`.
std::optional<std::string> read_len_prefixed_string(std::span<const uint8_t> bytes, uint64_t& position);

// Joins chunked data into one byte string of ceil(bit_count / 8) bytes: the chunks in the order of
// their index, each copied to the byte position bit_offset / 8, never past the end of the string
// and never past its own bit count rounded up to whole bytes. Bytes no chunk covers stay 0, and the
// bits of the last byte past the total bit count are cleared (bits count from the most significant
// bit of each byte, as in DWG bit streams). A bit count of 0 gives an empty string.
std::vector<uint8_t> sort_payload_entries(const BinaryChunks& chunks);

}  // namespace korvidan
