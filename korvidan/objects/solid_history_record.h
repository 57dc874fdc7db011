#pragma once

// The records that the DWG reader of solid-history classes makes: the nodes of a solid's history
// tree (primitives, booleans, fillets, chamfers, sweeps, revolves, lofts and boundary
// representations) and the history object itself. Fields are kept as the format stores them, in
// reading order.

#include <array>
#include <cstdint>
#include <optional>
#include <variant>
#include <vector>

#include "korvidan/acis/acis_data.h"
#include "korvidan/entities/dynamic_block_record.h"
#include "korvidan/entities/embedded_entity.h"
#include "korvidan/entities/entity_common.h"
#include "korvidan/entities/modeler.h"
#include "korvidan/geometry/vector.h"
#include "korvidan/support/error.h"

namespace korvidan::dwg_class {

// An embedded profile, path or loft section. Decoded curves have no value comparison of their own,
// so two are equal when they are of one kind; undecoded ones compare their bits.
struct HistoryEntity {
  EmbeddedEntity entity;

  friend bool operator==(const HistoryEntity& a, const HistoryEntity& b) {
    if (a.entity.index() != b.entity.index()) return false;
    const auto* ua = std::get_if<UndecodedEntity>(&a.entity);
    const auto* ub = std::get_if<UndecodedEntity>(&b.entity);
    if (!ua || !ub) return true;
    return ua->type_code == ub->type_code && ua->bit_count == ub->bit_count && ua->bytes == ub->bytes;
  }
};

struct HistoryNodeHeader {
  EvalExpr expression;
  uint32_t node_major = 0;
  uint32_t node_minor = 0;
  std::array<double, 16> transform{};
  EntityColor color;
  uint32_t node_long = 0;
  Handle node_handle = 0;

  friend bool operator==(const HistoryNodeHeader&, const HistoryNodeHeader&) = default;
};

namespace solid_history {

#define KORVIDAN_HISTORY_EQ(T) friend bool operator==(const T&, const T&) = default

// The fields every node kind begins with after its header.
struct NodeClass {
  uint32_t class_major = 0;
  uint32_t class_minor = 0;
  KORVIDAN_HISTORY_EQ(NodeClass);
};

struct Box {
  HistoryNodeHeader header;
  NodeClass node_class;
  std::array<double, 3> dimensions{};
  KORVIDAN_HISTORY_EQ(Box);
};
struct Wedge {
  HistoryNodeHeader header;
  NodeClass node_class;
  std::array<double, 3> dimensions{};
  KORVIDAN_HISTORY_EQ(Wedge);
};
struct Cylinder {
  HistoryNodeHeader header;
  NodeClass node_class;
  std::array<double, 4> dimensions{};
  KORVIDAN_HISTORY_EQ(Cylinder);
};
struct Cone {
  HistoryNodeHeader header;
  NodeClass node_class;
  std::array<double, 4> dimensions{};
  KORVIDAN_HISTORY_EQ(Cone);
};
struct Sphere {
  HistoryNodeHeader header;
  NodeClass node_class;
  double radius = 0;
  KORVIDAN_HISTORY_EQ(Sphere);
};
struct Torus {
  HistoryNodeHeader header;
  NodeClass node_class;
  std::array<double, 2> dimensions{};
  KORVIDAN_HISTORY_EQ(Torus);
};
struct Pyramid {
  HistoryNodeHeader header;
  NodeClass node_class;
  double first_dimension = 0;
  uint32_t side_count = 0;
  double second_dimension = 0;
  double third_dimension = 0;
  KORVIDAN_HISTORY_EQ(Pyramid);
};
struct Boolean {
  HistoryNodeHeader header;
  NodeClass node_class;
  uint8_t operation = 0;
  uint32_t first_operand = 0;
  uint32_t second_operand = 0;
  KORVIDAN_HISTORY_EQ(Boolean);
};
struct Fillet {
  HistoryNodeHeader header;
  NodeClass node_class;
  uint32_t fillet_value = 0;
  std::vector<uint32_t> edge_ids;
  std::vector<double> first_values;
  std::vector<double> second_values;  // as many as the second of the two counts
  std::vector<double> third_values;   // as many as the first
  KORVIDAN_HISTORY_EQ(Fillet);
};
struct Chamfer {
  HistoryNodeHeader header;
  NodeClass node_class;
  uint32_t chamfer_value = 0;
  double first_distance = 0;
  double second_distance = 0;
  std::vector<uint32_t> edge_ids;
  uint32_t trailing_value = 0;
  KORVIDAN_HISTORY_EQ(Chamfer);
};

// The part that extrusions and sweeps share.
struct SweepPart {
  NodeClass node_class;
  Vector3 direction;
  std::optional<HistoryEntity> profile;  // absent when it does not decode
  std::optional<HistoryEntity> path;
  std::array<double, 6> options{};
  std::array<double, 16> profile_transform{};
  std::array<double, 16> path_transform{};
  uint8_t first_option_byte = 0;
  uint8_t second_option_byte = 0;
  std::array<bool, 6> option_flags{};
  Vector3 last_vector;
  KORVIDAN_HISTORY_EQ(SweepPart);
};
struct Extrusion {
  HistoryNodeHeader header;
  SweepPart sweep;
  KORVIDAN_HISTORY_EQ(Extrusion);
};
struct Sweep {
  HistoryNodeHeader header;
  SweepPart sweep;
  KORVIDAN_HISTORY_EQ(Sweep);
};
struct Revolve {
  HistoryNodeHeader header;
  NodeClass node_class;
  Vector3 axis_point;
  std::array<double, 2> axis_values{};
  std::array<double, 6> values{};
  bool first_flag = false;
  bool second_flag = false;
  std::optional<HistoryEntity> profile;
  KORVIDAN_HISTORY_EQ(Revolve);
};
struct Loft {
  HistoryNodeHeader header;
  NodeClass node_class;
  std::vector<HistoryEntity> cross_sections;  // items that decode to none are left out
  std::vector<HistoryEntity> guides;
  KORVIDAN_HISTORY_EQ(Loft);
};
// A boundary representation: the modeler part whole, as the modeler reader returns it (its ACIS
// data, its wireframe, and the handle entries and tail of the later versions).
struct Brep {
  HistoryNodeHeader header;
  NodeClass node_class;
  ModelerGeometryData geometry;
  KORVIDAN_HISTORY_EQ(Brep);
};
struct History {
  uint32_t history_major = 0;
  uint32_t history_minor = 0;
  Handle history_handle = 0;
  uint32_t trailing_value = 0;
  bool first_flag = false;
  bool second_flag = false;
  KORVIDAN_HISTORY_EQ(History);
};

#undef KORVIDAN_HISTORY_EQ

}  // namespace solid_history

using SolidHistoryKinds = std::variant<solid_history::Box,        // 0
                                       solid_history::Wedge,      // 1
                                       solid_history::Cylinder,   // 2
                                       solid_history::Cone,       // 3
                                       solid_history::Sphere,     // 4
                                       solid_history::Torus,      // 5
                                       solid_history::Pyramid,    // 6
                                       solid_history::Boolean,    // 7
                                       solid_history::Fillet,     // 8
                                       solid_history::Chamfer,    // 9
                                       solid_history::Extrusion,  // 10
                                       solid_history::Sweep,      // 11
                                       solid_history::Revolve,    // 12
                                       solid_history::Loft,       // 13
                                       solid_history::Brep,       // 14
                                       solid_history::History>;   // 15

// One record of the solid-history classes.
struct SolidHistoryData {
  SolidHistoryKinds value;

  template <class K>
  const K* get_if() const {
    return std::get_if<K>(&value);
  }

  friend bool operator==(const SolidHistoryData&, const SolidHistoryData&) = default;
};

}  // namespace korvidan::dwg_class
