#pragma once

// What the readers of extended entity records share: the value rules (a value of the wrong kind
// sets its field to 0, never keeps the previous value), the common groups with layer, colour and
// line weight, and the record loop.

#include <cstdint>
#include <optional>
#include <string_view>
#include <type_traits>
#include <utility>

#include "korvidan/entities/extended_entity.h"
#include "korvidan/io/dxf/reader/code_pair.h"
#include "korvidan/io/dxf/reader/code_reader.h"
#include "korvidan/io/dxf/reader/section_reader/common_data.h"
#include "korvidan/io/dxf/reader/section_reader/group_values.h"
#include "korvidan/support/error.h"
#include "korvidan/support/hex_values.h"

namespace korvidan {

// Layer (8), colour (62) and line weight (370) of the entity, then every common group. 62 and 370
// of the wrong kind or outside 16 bits leave the field as it was.
[[nodiscard]] Result<void> apply_basic_entity_code(DxfCodeReader& reader, const CodePair& pair,
                                                   EntityCommon& common);

inline double extended_real(const CodePair& pair) {
  return pair.real_value().value_or(0.0);
}
inline int16_t extended_int16(const CodePair& pair) {
  return pair.int16_value().value_or(0);
}
inline int32_t extended_int32(const CodePair& pair) {
  return pair.int32_value().value_or(0);
}
// A flag of an integer group: a 16-bit integer that is not 0.
inline bool extended_int_flag(const CodePair& pair) {
  return pair.int16_value().value_or(0) != 0;
}
// A flag of a boolean group (290 to 299).
inline bool extended_bool_flag(const CodePair& pair) {
  return pair.boolean_value().value_or(false);
}
inline Handle extended_handle(const CodePair& pair) {
  return parse_handle_hex(pair.value);
}

// The point when X and Y were read (Z 0 when missing), else the fallback.
inline Vector3 extended_point_or(const PointAccumulator& accumulator, Vector3 fallback) {
  take_point(accumulator, fallback);
  return fallback;
}

// A collector for the axis codes that CodePair::point_component does not know (211-213, 221-223,
// 231-233): X from `x_code`, Y from x_code + 10, Z from x_code + 20; a value that is no real sets
// nothing.
inline bool take_extended_axis(const CodePair& pair, int32_t x_code, PointAccumulator& accumulator) {
  std::optional<double>* axis = nullptr;
  if (pair.code == x_code) axis = &accumulator.x;
  if (pair.code == x_code + 10) axis = &accumulator.y;
  if (pair.code == x_code + 20) axis = &accumulator.z;
  if (axis == nullptr) return false;
  if (const std::optional<double> v = pair.real_value()) *axis = *v;
  return true;
}

// How an extended record ended: at the next record's group 0 (given back) or at the end of the
// input; some readers finish pending items only in the first case.
enum class RecordEnd : uint8_t { NextRecord, EndOfInput };

// Who reads the proxy graphics under "AcDbEntity": the record loop, into the common data
// (ProxyGraphicsGroups), or the record's reader (the proxy entity, whose rules for them are its own).
enum class ProxyGraphicsBy : uint8_t { loop, reader };

// The record loop of the extended readers: the proxy graphics under "AcDbEntity" go to the common
// data (unless the reader takes them, ProxyGraphicsBy::reader); each other pair goes to `own(pair)`
// first (bool, or Result<bool> when it reads nested groups); the pairs it does not take go to
// apply_basic_entity_code. Errors of the code reader, of `own` and of the common code end the loop.
template <class Own>
[[nodiscard]] Result<RecordEnd> read_extended_groups(DxfCodeReader& reader, EntityCommon& common, Own&& own,
                                                     ProxyGraphicsBy graphics_by = ProxyGraphicsBy::loop) {
  ProxyGraphicsGroups graphics;
  for (;;) {
    Result<std::optional<CodePair>> next = reader.next_pair();
    if (!next) return std::unexpected(std::move(next.error()));
    if (!*next) {
      graphics.apply(common);
      return RecordEnd::EndOfInput;
    }
    const CodePair& pair = **next;
    if (pair.code == 0) {
      reader.push_back(pair);
      graphics.apply(common);
      return RecordEnd::NextRecord;
    }
    if (graphics_by == ProxyGraphicsBy::loop && graphics.take(pair)) continue;
    if constexpr (std::is_same_v<std::invoke_result_t<Own&, const CodePair&>, bool>) {
      if (own(pair)) continue;
    } else {
      Result<bool> taken = own(pair);
      if (!taken) return std::unexpected(std::move(taken.error()));
      if (*taken) continue;
    }
    if (Result<void> applied = apply_basic_entity_code(reader, pair, common); !applied) {
      return std::unexpected(std::move(applied.error()));
    }
  }
}

// The readers of the kinds, each behind the record's group 0.
[[nodiscard]] Result<ExtendedEntity> read_camera(DxfCodeReader& reader);
[[nodiscard]] Result<ExtendedEntity> read_rtext(DxfCodeReader& reader);
[[nodiscard]] Result<ExtendedEntity> read_ole_frame_record(DxfCodeReader& reader);
[[nodiscard]] Result<ExtendedEntity> read_coordination_model(DxfCodeReader& reader);
[[nodiscard]] Result<ExtendedEntity> read_layout_print_config(DxfCodeReader& reader);
[[nodiscard]] Result<ExtendedEntity> read_format_record(DxfCodeReader& reader);
[[nodiscard]] Result<ExtendedEntity> read_sequence_control(DxfCodeReader& reader, std::string_view name);
[[nodiscard]] Result<ExtendedEntity> read_section_object(DxfCodeReader& reader);
[[nodiscard]] Result<ExtendedEntity> read_point_cloud(DxfCodeReader& reader);
[[nodiscard]] Result<ExtendedEntity> read_point_cloud_ex(DxfCodeReader& reader);
[[nodiscard]] Result<ExtendedEntity> read_arc_aligned_text(DxfCodeReader& reader);
[[nodiscard]] Result<ExtendedEntity> read_position_marker(DxfCodeReader& reader);
[[nodiscard]] Result<ExtendedEntity> read_dxf_proxy_entity(DxfCodeReader& reader);
[[nodiscard]] Result<ExtendedEntity> read_angular_constraint_parameter(DxfCodeReader& reader);

}  // namespace korvidan
