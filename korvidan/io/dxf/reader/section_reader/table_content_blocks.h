#pragma once

// Inside the TABLECONTENT readers: how a block takes its next pair, and the value rules of their
// groups.

#include <cstdint>
#include <optional>
#include <string_view>

#include "korvidan/io/dxf/reader/section_reader/table_content.h"
#include "korvidan/support/hex_values.h"

namespace korvidan::table_blocks {

// The next pair of a block, or none when the block ends: at the end of the stream, at a group 0
// (given back) or at the block's end marker `end_code` (consumed; with `end_text` it must carry
// that text too). An end code of 0 gives the block no end marker of its own.
[[nodiscard]] Result<std::optional<CodePair>> next_in_block(DxfCodeReader& reader, int32_t end_code,
                                                            std::optional<std::string_view> end_text);

// i32: the number when it is an integer within 32 bits, else 0.
inline int32_t i32_of(const CodePair& pair) {
  return pair.int32_value().value_or(0);
}
// A count: the same, but 0 for numbers that are 0 or negative.
inline uint64_t positive_count(const CodePair& pair) {
  const int32_t v = i32_of(pair);
  return v > 0 ? static_cast<uint64_t>(v) : 0;
}
inline double real_or(const CodePair& pair, double fallback) {
  return pair.real_value().value_or(fallback);
}
// Handles read as trimmed hexadecimal text; 0 for a text that is no handle.
inline Handle handle_of(const CodePair& pair) {
  return pair.handle_value().value_or(0);
}
// An optional handle is present when the handle is not 0.
inline std::optional<Handle> optional_handle(const CodePair& pair) {
  const Handle h = handle_of(pair);
  return h != 0 ? std::optional<Handle>(h) : std::nullopt;
}

}  // namespace korvidan::table_blocks
