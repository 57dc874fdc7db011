#pragma once

// The annotation context block of a multileader, opened by a 300 "CONTEXT_DATA..." group and
// closed by 301: the content, its plane, and the leader roots with their lines and breaks. The
// MULTILEADER entity reader and the multileader context objects read it through the same reader.

#include <cstdint>

#include "korvidan/entities/entity_common.h"
#include "korvidan/entities/leaders.h"
#include "korvidan/io/dxf/reader/code_reader.h"
#include "korvidan/support/error.h"

namespace korvidan {

// Fills `context` from the groups after the opening 300 group up to and including the closing 301.
// A group 0 (given back) or the end of the stream closes every open level as its end group would.
// Only what the groups give is overwritten; errors are those of the code reader.
[[nodiscard]] Result<void> read_mleader_context_data(DxfCodeReader& reader, MultiLeaderContext& context);

// A colour packed in one 32-bit value with its method in the top byte: 0xC0 ByLayer, 0xC1 ByBlock,
// 0xC2 RGB, 0xC3 an index (0 ByBlock), 0xC8 ByEntity; without a method 0 is ByBlock, 256 ByLayer,
// 1 to 255 an index and anything else RGB from the low three bytes.
EntityColor packed_mleader_color(int32_t value);

}  // namespace korvidan
