#pragma once

// The data of the DXF support objects: indexes, ID buffers, layer indexes, break data, table geometry
// and the cell style maps of table styles. The record name fixes the kind; only that kind's data is
// filled. Values are kept as the file writes them.

#include <array>
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "korvidan/entities/entity_common.h"
#include "korvidan/geometry/vector.h"
#include "korvidan/support/error.h"

namespace korvidan::dxf_objects {

enum class SupportObjectKind : uint8_t {
  Other = 0,  // BREAKPOINTREF and any other name
  BreakData = 1,
  CellStyleMap = 2,
  DsRecord = 3,
  DsSchema = 4,
  Dummy = 5,
  IdBuffer = 6,
  Index = 7,
  LayerIndex = 8,
  LongTransaction = 9,
  ObjectPointer = 10,
  PartialViewingFilter = 11,
  TableGeometry = 12,
};

// A moment as a Julian day number and the milliseconds into that day.
struct JulianTimestamp {
  int32_t day = 0;
  int32_t milliseconds = 0;

  // Splits a real number of Julian days: the day is the floor, the rest of the day is rounded to
  // milliseconds (halves away from zero). Each part is clamped to the i32 range; NaN gives 0.
  static JulianTimestamp from_days(double days);

  friend bool operator==(const JulianTimestamp&, const JulianTimestamp&) = default;
};

struct BreakPointRef {
  Vector3 first{};   // 10, 20, 30
  Vector3 second{};  // 11, 21, 31
  int32_t value_71 = 0;
  int32_t value_91 = 0;
  int32_t value_unset = 0;  // a 4-byte value that no DXF group carries
  int16_t value_72 = 0;

  friend bool operator==(const BreakPointRef&, const BreakPointRef&) = default;
};

struct BreakData {
  std::vector<BreakPointRef> break_point_refs;
  Handle reference_handle = 0;
  int16_t value_70 = 0;

  friend bool operator==(const BreakData&, const BreakData&) = default;
};

struct IdBuffer {
  std::vector<Handle> object_handles;

  friend bool operator==(const IdBuffer&, const IdBuffer&) = default;
};

struct IndexData {
  JulianTimestamp last_update{};

  friend bool operator==(const IndexData&, const IndexData&) = default;
};

struct LayerIndexEntry {
  std::string layer_name;
  Handle entry_handle = 0;
  int32_t count = 0;

  friend bool operator==(const LayerIndexEntry&, const LayerIndexEntry&) = default;
};

struct LayerIndex {
  std::vector<LayerIndexEntry> entries;
  JulianTimestamp last_update{};

  friend bool operator==(const LayerIndex&, const LayerIndex&) = default;
};

struct TableGeometryContent {
  Vector3 first{};                // 10, 20, 30
  Vector3 second{};               // 11, 21, 31
  std::array<double, 4> reals{};  // 43, 44, 45, 46
  int32_t count = 0;              // 95

  friend bool operator==(const TableGeometryContent&, const TableGeometryContent&) = default;
};

struct TableGeometryCell {
  std::vector<TableGeometryContent> contents;
  double value_40 = 0.0;
  double value_41 = 0.0;
  Handle handle = 0;
  int32_t value_93 = 0;

  friend bool operator==(const TableGeometryCell&, const TableGeometryCell&) = default;
};

struct TableGeometry {
  std::vector<TableGeometryCell> cells;
  int32_t row_count = 0;
  int32_t column_count = 0;

  friend bool operator==(const TableGeometry&, const TableGeometry&) = default;
};

// One border (grid format) of a cell style.
struct CellStyleBorder {
  Handle linetype = 0;
  double double_line_spacing = 0.0;
  LineWeight line_weight = LineWeight::by_block();
  EntityColor color = EntityColor::by_block();
  int32_t value_90 = 0;
  uint16_t line_style = 1;
  bool visible = false;
  int32_t edge = 0;

  friend bool operator==(const CellStyleBorder&, const CellStyleBorder&) = default;
};

// One cell style of a cell style map, with its table format and content format.
struct MapCellStyle {
  std::string content_data_format;
  double content_rotation = 0.0;
  double value_140 = 1.0;
  Handle content_text_style = 0;
  double content_text_height = 0.18;
  EntityColor content_color = EntityColor::by_block();
  int32_t content_property_override_flags = 0;
  int32_t content_property_flags = 0;
  int32_t content_value_data_type = 512;
  int32_t content_value_unit_type = 0;
  int32_t content_value_94 = 5;
  std::vector<CellStyleBorder> borders;
  std::array<double, 6> margins{};
  EntityColor table_format_color = EntityColor::by_layer();
  int32_t table_format_value_90 = 0;
  int32_t table_format_value_91 = 0;
  int32_t table_format_value_92 = 0;
  int32_t table_format_value_93 = 0;
  int16_t value_170 = 0;
  int16_t value_171 = 0;
  std::string name;
  int32_t style_type = 0;
  int32_t style_class = 0;

  friend bool operator==(const MapCellStyle&, const MapCellStyle&) = default;
};

struct CellStyleMap {
  std::vector<MapCellStyle> cell_styles;

  friend bool operator==(const CellStyleMap&, const CellStyleMap&) = default;
};

// The kind's data; the kinds without data hold std::monostate.
using SupportObjectPayload =
    std::variant<std::monostate, BreakData, CellStyleMap, IdBuffer, IndexData, LayerIndex, TableGeometry>;

struct SupportObjectData {
  SupportObjectKind kind = SupportObjectKind::Other;
  SupportObjectPayload data{};

  template <class K>
  const K* get_if() const {
    return std::get_if<K>(&data);
  }

  friend bool operator==(const SupportObjectData&, const SupportObjectData&) = default;
};

}  // namespace korvidan::dxf_objects
