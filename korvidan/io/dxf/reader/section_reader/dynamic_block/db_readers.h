#pragma once

// The readers of dynamic-block and solid-history objects, each over the pairs that
// read_dynamic_block_objects collected for one object. None fails: a missing or malformed value
// gives its default.
//
// Every number is parsed after trimming white space (text DXF right-aligns its integers); texts
// are copied unchanged. Lists built from the file hold at most what the file's pairs back.

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "korvidan/io/dxf/reader/section_reader/subclass_pairs.h"
#include "korvidan/objects/dynamic_block_records.h"
#include "korvidan/support/dwg_version.h"

namespace korvidan::dxf_dynblock {

// Bases shared by the object readers.
EvalExprData read_eval_expr(const SubclassPairs& pairs);
BlockElementData read_block_element(const SubclassPairs& pairs);
Block1PtParameterData read_block_1pt_parameter(const SubclassPairs& pairs);
Block2PtParameterData read_block_2pt_parameter(const SubclassPairs& pairs);
BlockConstraintParameterData read_block_constraint_parameter(const SubclassPairs& pairs);
BlockLinearConstraintParameterData read_block_linear_constraint_parameter(const SubclassPairs& pairs);
std::vector<BlockConnection> read_connection_list(const SubclassPairs& pairs, std::string_view marker,
                                                  int32_t id_code, int32_t name_code);
ValueSet read_value_set(const SubclassPairs& pairs, std::string_view marker, int32_t number_code,
                        int32_t real_code, int32_t text_code);
BlockGripData read_block_grip(const SubclassPairs& pairs);
BlockActionData read_block_action(const SubclassPairs& pairs);
std::vector<BlockConnection> read_action_connections(const SubclassPairs& pairs, std::string_view marker,
                                                     int32_t id_code, int32_t name_code, int32_t count);
ShHistoryNodeData read_sh_history_node(const SubclassPairs& pairs);
ShSweepBaseData read_sh_sweep_base(const SubclassPairs& pairs, DwgVersion version);

// Value-list collectors.
struct ValueTextCursor {
  std::span<const std::string_view> texts;
  std::size_t position = 0;
};
// The next text from the cursor on that parses, the ones that do not passed over; none at the end.
std::optional<int32_t> next_parsed_i32(ValueTextCursor& cursor);
std::optional<int16_t> next_parsed_i16(ValueTextCursor& cursor);
// Copies of the first `limit` texts (fewer when the list is shorter).
std::vector<std::string> collect_action_entries(std::span<const std::string_view> texts, std::size_t limit);
std::vector<int32_t> collect_i32_values(std::span<const std::string_view> texts);
std::vector<int16_t> collect_i16_values(std::span<const std::string_view> texts);
std::vector<Vector2> collect_point2_list(std::span<const std::string_view> xs,
                                         std::span<const std::string_view> ys);
// The eight lists in the order 94, 303, 95, 304, 96, 305, 282, 281 of a lookup action.
std::vector<LookupEntry> collect_lookup_entries(std::span<const std::vector<std::string_view>, 8> lists,
                                                uint32_t start, uint32_t end);
std::vector<IndexRun> split_index_runs(std::span<const std::string_view> items,
                                       std::span<const uint64_t> counts, std::span<const int32_t> flat,
                                       uint64_t& cursor);
std::vector<HandleRun> split_handle_runs(std::span<const std::string_view> items,
                                         std::span<const uint64_t> counts, std::span<const int32_t> flat,
                                         uint64_t& cursor);
std::vector<VisibilityState> collect_visibility_states(std::span<const std::string_view> names,
                                                       std::span<const std::string_view> counts_1,
                                                       std::span<const std::string_view> counts_2,
                                                       std::span<const std::string_view> handles_1,
                                                       std::span<const std::string_view> handles_2,
                                                       uint64_t& cursor_1, uint64_t& cursor_2);

// The data of the object kinds.
DynamicBlockData read_grip(const SubclassPairs& pairs, DynamicBlockKind kind);
DynamicBlockData read_solid_history(const SubclassPairs& pairs, DynamicBlockKind kind, DwgVersion version);
DynamicBlockData read_block_action_kind(const SubclassPairs& pairs, DynamicBlockKind kind);
LookupActionData read_lookup_action(const SubclassPairs& pairs);
StretchActionData read_stretch_action(const SubclassPairs& pairs);
PolarStretchActionData read_polar_stretch_action(const SubclassPairs& pairs);
DynamicBlockData read_block_parameter(const SubclassPairs& pairs, DynamicBlockKind kind);
BlockVisibilityParameterData read_visibility_parameter(const SubclassPairs& pairs);
DynamicBlockData read_constraint_parameter(const SubclassPairs& pairs, DynamicBlockKind kind);
EvalGraphData read_eval_graph(const SubclassPairs& pairs);

// The bytes of hexadecimal 310 texts, ceil(bits / 8) without overflow, and the format class used
// to decode embedded entities (R2010+ for a version without one).
std::vector<uint8_t> hex_chunks_to_bytes(std::span<const std::string_view> texts);
inline uint64_t bytes_for_bits(uint64_t bits) {
  return bits / 8 + (bits % 8 != 0 ? 1 : 0);
}
DwgFormatClass embedded_format_class(DwgVersion version);

}  // namespace korvidan::dxf_dynblock
