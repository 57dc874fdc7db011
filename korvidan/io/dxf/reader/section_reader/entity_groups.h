#pragma once

// The reading rules that every DXF entity record reader shares: the record loop (groups up to the
// next group 0, which is given back), how a value is taken, the layer, colour and line-weight
// groups, and points collected from their coordinate groups.

#include <cstdint>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>

#include "korvidan/entities/entity_common.h"
#include "korvidan/geometry/vector.h"
#include "korvidan/io/dxf/reader/code_pair.h"
#include "korvidan/io/dxf/reader/code_reader.h"
#include "korvidan/io/dxf/reader/section_reader/common_data.h"
#include "korvidan/io/dxf/reader/section_reader/group_values.h"
#include "korvidan/support/error.h"

namespace korvidan::entity_groups {

// Layer (8), colour (62) and line weight (370) written straight into the common data. True when the
// code is one of the three.
inline bool take_style_group(DxfCodeReader& reader, const CodePair& pair, EntityCommon& common) {
  switch (pair.code) {
    case 8:
      common.layer = reader.name(pair.value);
      return true;
    case 62:
      if (const std::optional<int16_t> v = pair.int16_value()) common.color = EntityColor::from_aci(*v);
      return true;
    case 370:
      if (const std::optional<int16_t> v = pair.int16_value()) common.line_weight = line_weight_of(*v);
      return true;
    default:
      return false;
  }
}

// Layer, colour number and line weight kept apart while a record is read and applied at its end,
// so that a true colour (420, taken by the common code) wins over 62 whatever their order.
struct DeferredStyle {
  Name layer = "0";
  std::optional<int16_t> color_number;
  LineWeight line_weight;

  bool take(DxfCodeReader& reader, const CodePair& pair) {
    switch (pair.code) {
      case 8:
        layer = reader.name(pair.value);
        return true;
      case 62:
        if (const std::optional<int16_t> v = pair.int16_value()) color_number = *v;
        return true;
      case 370:
        if (const std::optional<int16_t> v = pair.int16_value()) line_weight = line_weight_of(*v);
        return true;
      default:
        return false;
    }
  }

  void apply(EntityCommon& common) {
    common.layer = std::move(layer);
    common.line_weight = line_weight;
    if (common.color.kind != EntityColorKind::Rgb) {
      common.color = color_number ? EntityColor::from_aci(*color_number) : EntityColor::by_layer();
    }
  }
};

inline std::optional<Vector3> point_of(const PointAccumulator& accumulator) {
  if (!accumulator.has_xy()) return std::nullopt;
  return Vector3{*accumulator.x, *accumulator.y, accumulator.z.value_or(0.0)};
}

// The groups of one record up to the next group 0 (given back) or the end of the stream. The proxy
// graphics under "AcDbEntity" go to the common data (ProxyGraphicsGroups); each other pair goes to
// `own(pair)` first, and the pairs it does not take (false) go to apply_common_entity_code, which
// ignores the codes it does not know. `own` returns bool, or Result<bool> when it reads nested
// groups itself. Errors of the code reader, of `own` and of the common code end the loop.
template <class Own>
[[nodiscard]] Result<void> read_entity_groups(DxfCodeReader& reader, EntityCommon& common, Own&& own) {
  ProxyGraphicsGroups graphics;
  for (;;) {
    Result<std::optional<CodePair>> next = reader.next_pair();
    if (!next) return std::unexpected(std::move(next.error()));
    if (!*next) {
      graphics.apply(common);
      return {};
    }
    const CodePair& pair = **next;
    if (pair.code == 0) {
      reader.push_back(pair);
      graphics.apply(common);
      return {};
    }
    if (graphics.take(pair)) continue;
    if constexpr (std::is_same_v<std::invoke_result_t<Own&, const CodePair&>, bool>) {
      if (own(pair)) continue;
    } else {
      Result<bool> taken = own(pair);
      if (!taken) return std::unexpected(std::move(taken.error()));
      if (*taken) continue;
    }
    Result<bool> common_taken = apply_common_entity_code(reader, pair, common);
    if (!common_taken) return std::unexpected(std::move(common_taken.error()));
  }
}

}  // namespace korvidan::entity_groups
