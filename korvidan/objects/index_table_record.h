#pragma once

// The records that the DWG reader of index and table helper classes makes: indexes, ID buffers,
// break data and break point references, the data-store records, layer indexes, cell style maps,
// table geometry, long transactions and partial viewing filters. Fields are kept as the format
// stores them, in reading order.

#include <array>
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "korvidan/geometry/vector.h"
#include "korvidan/objects/cell_style_record.h"
#include "korvidan/support/error.h"

namespace korvidan::dwg_class {

namespace index_table {

struct Index {
  uint32_t time_stamp_day = 0;
  uint32_t time_stamp_ms = 0;

  friend bool operator==(const Index&, const Index&) = default;
};

struct IdBuffer {
  uint8_t class_version = 0;
  std::vector<Handle> object_handles;

  friend bool operator==(const IdBuffer&, const IdBuffer&) = default;
};

struct BreakDataEntry {
  uint16_t short_1 = 0;
  bool flag = false;
  uint32_t long_1 = 0;
  uint16_t short_2 = 0;
  uint32_t long_2 = 0;
  std::array<double, 6> values{};
  uint16_t short_3 = 0;

  friend bool operator==(const BreakDataEntry&, const BreakDataEntry&) = default;
};

struct BreakData {
  uint16_t header_value = 0;
  std::vector<BreakDataEntry> entries;
  Handle first_handle = 0;
  Handle second_handle = 0;

  friend bool operator==(const BreakData&, const BreakData&) = default;
};

struct AcdsRecord {
  friend bool operator==(const AcdsRecord&, const AcdsRecord&) = default;
};

struct AcdsSchema {
  friend bool operator==(const AcdsSchema&, const AcdsSchema&) = default;
};

struct LayerIndexEntry {
  uint32_t index_value = 0;
  std::string layer_name;
  Handle id_buffer = 0;

  friend bool operator==(const LayerIndexEntry&, const LayerIndexEntry&) = default;
};

struct LayerIndex {
  uint32_t time_stamp_day = 0;
  uint32_t time_stamp_ms = 0;
  std::vector<LayerIndexEntry> entries;

  friend bool operator==(const LayerIndex&, const LayerIndex&) = default;
};

// The cell styles that the tables of a drawing share, each kept whole.
struct CellStyleMap {
  std::vector<CellStyleData> cell_styles;

  friend bool operator==(const CellStyleMap&, const CellStyleMap&) = default;
};

struct BreakPointRef {
  friend bool operator==(const BreakPointRef&, const BreakPointRef&) = default;
};

struct TableGeometryContent {
  Vector3 distance_to_top_left;
  Vector3 content_top_left;
  double content_width = 0;
  double content_height = 0;
  double width = 0;
  double height = 0;
  uint32_t flags = 0;

  friend bool operator==(const TableGeometryContent&, const TableGeometryContent&) = default;
};

struct TableGeometryCell {
  uint32_t flags = 0;
  double width = 0;
  double height = 0;
  Handle handle = 0;
  std::vector<TableGeometryContent> contents;

  friend bool operator==(const TableGeometryCell&, const TableGeometryCell&) = default;
};

struct TableGeometry {
  uint32_t row_count = 0;
  uint32_t column_count = 0;
  std::vector<TableGeometryCell> cells;

  friend bool operator==(const TableGeometry&, const TableGeometry&) = default;
};

struct LongTransaction {
  friend bool operator==(const LongTransaction&, const LongTransaction&) = default;
};

struct PartialViewingFilter {
  friend bool operator==(const PartialViewingFilter&, const PartialViewingFilter&) = default;
};

}  // namespace index_table

// The kinds in their fixed order.
using IndexTableKinds = std::variant<index_table::Index,                  // 0
                                     index_table::IdBuffer,               // 1
                                     index_table::BreakData,              // 2
                                     index_table::AcdsRecord,             // 3
                                     index_table::AcdsSchema,             // 4
                                     index_table::LayerIndex,             // 5
                                     index_table::CellStyleMap,           // 6
                                     index_table::BreakPointRef,          // 7
                                     index_table::TableGeometry,          // 8
                                     index_table::LongTransaction,        // 9
                                     index_table::PartialViewingFilter>;  // 10

// One record of the index and table helper classes.
struct IndexTableObjectData {
  IndexTableKinds value;

  template <class K>
  const K* get_if() const {
    return std::get_if<K>(&value);
  }

  friend bool operator==(const IndexTableObjectData&, const IndexTableObjectData&) = default;
};

}  // namespace korvidan::dwg_class
