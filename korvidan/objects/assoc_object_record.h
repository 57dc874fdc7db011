#pragma once

// The records that the DWG reader of the associative framework makes: actions, action bodies,
// action parameters, dependencies, networks, variables, two-dimensional constraint groups with their
// nodes, the dimension associativity record and the persistent sub-entity managers. Fields are kept
// as the format stores them, in reading order; where the format does not settle a value's meaning,
// the name says only where it was read.
//
// These are the DWG reader's records; the DXF reader of the same objects keeps its own shapes.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "korvidan/entities/modeler.h"
#include "korvidan/entities/name.h"
#include "korvidan/geometry/vector.h"
#include "korvidan/objects/misc_object_record.h"
#include "korvidan/support/dwg_version.h"
#include "korvidan/support/error.h"

namespace korvidan::dwg_class {

// --- Two-dimensional constraint group nodes ------------------------------------------------------

// An identifier with two flags (BL, B, B).
struct NodeIdFlags {
  uint32_t id = 0;
  bool flag_a = false;
  bool flag_b = false;

  friend bool operator==(const NodeIdFlags&, const NodeIdFlags&) = default;
};

// The start of the angle, distance and radius/diameter constraints (BL, B, B, H, H).
struct DimensionalConstraintHeader {
  uint32_t id = 0;
  bool flag_a = false;
  bool flag_b = false;
  Handle first_handle = 0;
  Handle second_handle = 0;

  friend bool operator==(const DimensionalConstraintHeader&, const DimensionalConstraintHeader&) = default;
};

namespace constraint_node {

struct Unrecognized {
  friend bool operator==(const Unrecognized&, const Unrecognized&) = default;
};

struct GeometricConstraint {
  NodeIdFlags ids;

  friend bool operator==(const GeometricConstraint&, const GeometricConstraint&) = default;
};

struct AngleConstraint {
  DimensionalConstraintHeader header;
  uint8_t mode = 0;

  friend bool operator==(const AngleConstraint&, const AngleConstraint&) = default;
};

struct ParallelConstraint {
  NodeIdFlags ids;
  std::optional<uint32_t> optional_id;  // never stored in DWG

  friend bool operator==(const ParallelConstraint&, const ParallelConstraint&) = default;
};

struct DistanceConstraint {
  DimensionalConstraintHeader header;
  uint8_t mode = 0;
  std::optional<Vector3> direction;  // present when mode is not 0

  friend bool operator==(const DistanceConstraint&, const DistanceConstraint&) = default;
};

struct RadiusDiameterConstraint {
  DimensionalConstraintHeader header;
  uint8_t mode = 0;

  friend bool operator==(const RadiusDiameterConstraint&, const RadiusDiameterConstraint&) = default;
};

struct ConstrainedImplicitPoint {
  Handle geometry = 0;
  uint32_t id = 0;
  std::optional<Vector3> point;  // present when geometry is not 0
  uint8_t kind = 0;
  uint32_t first_value = 0;
  uint32_t second_value = 0;

  friend bool operator==(const ConstrainedImplicitPoint&, const ConstrainedImplicitPoint&) = default;
};

struct ConstrainedPoint {
  Handle geometry = 0;
  uint32_t id = 0;
  std::optional<Vector3> point;  // present when geometry is not 0

  friend bool operator==(const ConstrainedPoint&, const ConstrainedPoint&) = default;
};

struct ConstrainedLine {
  Handle geometry = 0;
  uint32_t id = 0;
  std::array<Vector3, 2> vectors{};

  friend bool operator==(const ConstrainedLine&, const ConstrainedLine&) = default;
};

struct ConstrainedBoundedLine {
  Handle geometry = 0;
  uint32_t id = 0;
  std::array<Vector3, 2> vectors{};
  bool flag = false;
  std::array<Vector3, 2> end_vectors{};

  friend bool operator==(const ConstrainedBoundedLine&, const ConstrainedBoundedLine&) = default;
};

struct ConstrainedCircle {
  Handle geometry = 0;
  uint32_t id = 0;
  std::array<Vector3, 3> vectors{};
  std::array<double, 4> values{};

  friend bool operator==(const ConstrainedCircle&, const ConstrainedCircle&) = default;
};

struct ConstrainedArc {
  Handle geometry = 0;
  uint32_t id = 0;
  std::array<Vector3, 3> vectors{};
  std::array<double, 4> values{};
  std::array<Vector3, 2> end_vectors{};

  friend bool operator==(const ConstrainedArc&, const ConstrainedArc&) = default;
};

struct ConstrainedEllipse {
  NodeIdFlags ids;
  std::array<Vector3, 2> vectors{};
  double value = 0;

  friend bool operator==(const ConstrainedEllipse&, const ConstrainedEllipse&) = default;
};

struct ConstrainedBoundedEllipse {
  NodeIdFlags ids;
  std::array<Vector3, 2> vectors{};
  double value = 0;
  std::array<Vector3, 2> end_vectors{};

  friend bool operator==(const ConstrainedBoundedEllipse&, const ConstrainedBoundedEllipse&) = default;
};

}  // namespace constraint_node

// The body of a constraint-group node, chosen by the node's class name; the index is the kind
// number.
using ConstraintNodeData = std::variant<constraint_node::Unrecognized,                // 0
                                        constraint_node::GeometricConstraint,         // 1
                                        constraint_node::AngleConstraint,             // 2
                                        constraint_node::ParallelConstraint,          // 3
                                        constraint_node::DistanceConstraint,          // 4
                                        constraint_node::RadiusDiameterConstraint,    // 5
                                        constraint_node::ConstrainedImplicitPoint,    // 6
                                        constraint_node::ConstrainedPoint,            // 7
                                        constraint_node::ConstrainedLine,             // 8
                                        constraint_node::ConstrainedBoundedLine,      // 9
                                        constraint_node::ConstrainedCircle,           // 10
                                        constraint_node::ConstrainedArc,              // 11
                                        constraint_node::ConstrainedEllipse,          // 12
                                        constraint_node::ConstrainedBoundedEllipse>;  // 13

// One node of a constraint group: its header, where the group's tables put it, and its body. Its
// class name is shared with the group's table of class names (every node of a kind names the same
// entry), so that a node costs the same whatever the length of its name.
struct ConstraintGroupNode {
  uint32_t id = 0;
  std::vector<uint32_t> link_ids;
  Name class_name;
  uint8_t status = 0;
  bool table_flag = false;
  ConstraintNodeData data;

  friend bool operator==(const ConstraintGroupNode&, const ConstraintGroupNode&) = default;
};

// --- Dimension associativity ---------------------------------------------------------------------

struct DimAssocPointRef {
  std::string class_name;
  std::vector<Handle> main_objects;
  std::vector<std::string> main_object_texts;
  std::vector<Handle> intersection_objects;  // snap types 6 and 11 only
  std::vector<std::string> intersection_object_texts;
  double geometry_parameter = 0;
  Vector3 osnap_point;
  int32_t main_subentity_type = 0;
  int32_t main_gs_marker = 0;
  int32_t intersection_subentity_type = 0;
  int32_t intersection_gs_marker = 0;
  bool has_last_point_ref = false;
  uint8_t osnap_type = 0;

  friend bool operator==(const DimAssocPointRef&, const DimAssocPointRef&) = default;
};

struct DimAssocRecord {
  // One sequence per associativity bit: index 0 for bit value 1, ..., 3 for 8.
  std::array<std::vector<DimAssocPointRef>, 4> point_refs;
  Handle dimension = 0;
  uint32_t associativity = 0;
  bool trans_space = false;
  uint8_t rotated_type = 0;

  friend bool operator==(const DimAssocRecord&, const DimAssocRecord&) = default;
};

// --- Shared blocks of the associative records ----------------------------------------------------

struct FlaggedHandle {
  bool flag = false;
  Handle handle = 0;

  friend bool operator==(const FlaggedHandle&, const FlaggedHandle&) = default;
};

// A value whose kind follows from its code: none, text, double, 32-bit, 16-bit, 8-bit or handle.
using AssocValue = std::variant<std::monostate, std::string, double, int32_t, int16_t, uint8_t, Handle>;

struct AssocTypedValue {
  int16_t code = 0;
  AssocValue value;

  friend bool operator==(const AssocTypedValue&, const AssocTypedValue&) = default;
};

struct AssocValueEntry {
  AssocTypedValue value;
  Handle handle = 0;

  friend bool operator==(const AssocValueEntry&, const AssocValueEntry&) = default;
};

struct AssocValueParam {
  int32_t int_a = 0;
  std::string name;
  int32_t int_b = 0;
  std::vector<AssocValueEntry> values;
  Handle handle = 0;

  friend bool operator==(const AssocValueParam&, const AssocValueParam&) = default;
};

struct AssocActionHeader {
  int16_t version = 0;
  int32_t int_a = 0;
  Handle handle_a = 0;
  Handle handle_b = 0;
  int32_t int_b = 0;
  int32_t int_c = 0;
  std::vector<FlaggedHandle> flagged_handles;
  std::vector<Handle> handles;                // version 2 and later
  std::vector<AssocValueParam> value_params;  // version 2 and later

  friend bool operator==(const AssocActionHeader&, const AssocActionHeader&) = default;
};

struct AssocDependencyHeader {
  int16_t version = 0;
  int32_t int_a = 0;
  bool flag_1 = false;
  bool flag_2 = false;
  bool flag_3 = false;
  bool flag_4 = false;
  int32_t int_b = 0;
  Handle handle_a = 0;
  std::optional<std::string> name;  // absent when its flag is clear
  Handle handle_b = 0;
  Handle handle_c = 0;
  Handle handle_d = 0;
  int32_t int_c = 0;

  friend bool operator==(const AssocDependencyHeader&, const AssocDependencyHeader&) = default;
};

struct AssocParamHeader {
  int16_t version = 0;
  int32_t int_a = 0;  // AC1027 and later
  std::string name;

  friend bool operator==(const AssocParamHeader&, const AssocParamHeader&) = default;
};

struct AssocParamRefHeader {
  AssocParamHeader header;
  int32_t int_b = 0;
  Handle handle = 0;
  int32_t int_c = 0;

  friend bool operator==(const AssocParamRefHeader&, const AssocParamRefHeader&) = default;
};

struct AssocCompoundReference {
  int16_t short_c = 0;
  int32_t ref_count = 0;
  Handle handle_a = 0;
  Handle handle_b = 0;  // the last three only when ref_count is not 0
  int32_t int_d = 0;
  Handle handle_c = 0;

  friend bool operator==(const AssocCompoundReference&, const AssocCompoundReference&) = default;
};

struct AssocCompoundParam {
  AssocParamHeader header;
  int16_t short_a = 0;
  int16_t short_b = 0;
  std::vector<Handle> handles;
  std::optional<AssocCompoundReference> reference;  // the point-reference parameters only

  friend bool operator==(const AssocCompoundParam&, const AssocCompoundParam&) = default;
};

// Read before AC1027 only; empty after.
struct AssocParamBasedBody {
  int32_t int_a = 0;
  int32_t int_b = 0;
  std::vector<Handle> handles;
  int32_t int_c = 0;
  int32_t int_d = 0;  // when the value-parameter count is 0 or less
  Handle handle = 0;  // likewise
  std::vector<AssocValueParam> value_params;

  friend bool operator==(const AssocParamBasedBody&, const AssocParamBasedBody&) = default;
};

struct HatchManagerEntry {
  uint64_t long_a = 0;
  uint64_t long_b = 0;
  int32_t int_a = 0;
  Handle handle = 0;

  friend bool operator==(const HatchManagerEntry&, const HatchManagerEntry&) = default;
};

struct AssocArrayItem {
  int32_t int_a = 0;
  int32_t int_b = 0;
  int32_t int_c = 0;
  int32_t int_d = 0;
  int32_t item_flags = 0;
  std::array<double, 16> transform{};
  std::optional<std::array<double, 16>> relative_transform;  // item flag 0x2
  std::optional<Handle> item_handle;                         // item flag 0x10

  friend bool operator==(const AssocArrayItem&, const AssocArrayItem&) = default;
};

struct DimLeaderEntry {
  int32_t value = 0;
  Handle handle = 0;

  friend bool operator==(const DimLeaderEntry&, const DimLeaderEntry&) = default;
};

// --- The kinds -----------------------------------------------------------------------------------

// Codes set from the class name, not read: the surface body's class (0..13, as assoc_class_kind
// gives it), the view parameter's class (0 border, 1 representation, 2 symbol, 3 style), and the
// edge's curve kind derived from its curve code.
using SurfaceBodyKind = uint8_t;
using ViewParamKind = uint8_t;
using EdgeCurveKind = uint8_t;

namespace assoc {

struct Dependency {
  AssocDependencyHeader header;

  friend bool operator==(const Dependency&, const Dependency&) = default;
};

struct ValueDependency {
  AssocDependencyHeader header;
  int32_t int_a = 0;
  std::string name;
  AssocTypedValue value;

  friend bool operator==(const ValueDependency&, const ValueDependency&) = default;
};

// `name` is the class name of the persistent subentity the dependency follows; from R2013 on a bit
// and a number stand in its place and the name stays empty. The subentity's own numbers follow
// (none for a single edge; three for a simple or ASM-based subentity), then the last bit.
struct GeomDependency {
  AssocDependencyHeader header;
  int16_t short_a = 0;
  bool flag_a = false;
  std::string name;
  bool flag_c = false;  // from R2013 on
  int32_t int_a = 0;    // from R2013 on
  std::vector<int32_t> subent_values;
  bool flag_b = false;

  friend bool operator==(const GeomDependency&, const GeomDependency&) = default;
};

// The fourteen surface and edge action-body classes; `surface_kind` is the class's code.
struct SurfaceActionBody {
  SurfaceBodyKind surface_kind = 0;
  int32_t int_a = 0;
  AssocParamBasedBody body;
  int32_t int_b = 0;
  Handle handle_a = 0;
  bool flag_a = false;
  int32_t int_c = 0;
  bool flag_b = false;
  int16_t short_a = 0;
  int32_t int_d = 0;
  int32_t int_e = 0;  // not read by kinds 4, 9, 12 and 13
  // The extras of some kinds; 0 or false for the others.
  uint8_t extra_byte = 0;
  bool extra_flag_1 = false;
  bool extra_flag_2 = false;
  bool extra_flag_3 = false;
  bool extra_flag_4 = false;
  bool extra_flag_5 = false;
  int16_t extra_short_1 = 0;
  int16_t extra_short_2 = 0;
  double extra_double = 0;
  // Four raw doubles as their 64-bit patterns, two pairs in reading order.
  std::array<std::array<uint64_t, 2>, 2> extra_raw_doubles{};

  friend bool operator==(const SurfaceActionBody&, const SurfaceActionBody&) = default;
};

struct Action {
  AssocActionHeader header;

  friend bool operator==(const Action&, const Action&) = default;
};

struct Network {
  AssocActionHeader header;
  int16_t short_a = 0;
  int32_t int_a = 0;
  std::vector<FlaggedHandle> network_flagged_handles;
  std::vector<Handle> network_handles;

  friend bool operator==(const Network&, const Network&) = default;
};

// The restore-entity-state (0), leader (1), aligned (2), three-point angular (3), ordinate (4) and
// rotated (5) dimension action bodies.
struct DimActionBody {
  uint8_t body_kind = 0;
  int32_t int_a = 0;
  AssocParamBasedBody body;
  int16_t short_a = 0;
  Handle handle_a = 0;
  int32_t int_b = 0;
  Handle handle_b = 0;
  Handle handle_c = 0;
  Handle handle_d = 0;
  std::vector<DimLeaderEntry> leader_entries;

  friend bool operator==(const DimActionBody&, const DimActionBody&) = default;
};

struct AssocPersSubentManager {
  int32_t int_a = 0;
  int32_t int_b = 0;
  int32_t int_c = 0;
  int32_t int_d = 0;
  std::vector<int32_t> ints;
  int32_t int_e = 0;
  std::vector<int32_t> trailing_ints;
  bool flag = false;

  friend bool operator==(const AssocPersSubentManager&, const AssocPersSubentManager&) = default;
};

struct EdgeActionParam {
  AssocParamRefHeader param;
  Handle edge_handle = 0;
  bool flag = false;
  int32_t curve_code = 0;
  EdgeCurveKind curve_kind = 0;  // from curve_code: 11 1, 17 2, 19 3, 23 4, 42 5, 27 6, else 0

  friend bool operator==(const EdgeActionParam&, const EdgeActionParam&) = default;
};

struct ConstraintGroup {
  AssocActionHeader header;
  int32_t int_a = 0;
  bool flag = false;
  Vector3 vector_a;
  Vector3 vector_b;
  Vector3 vector_c;
  Handle handle_a = 0;
  std::vector<Handle> handles;
  uint32_t node_count = 0;  // as bounded
  std::vector<Name> class_names;
  std::vector<ConstraintGroupNode> nodes;

  friend bool operator==(const ConstraintGroup&, const ConstraintGroup&) = default;
};

struct Variable {
  AssocActionHeader header;
  int32_t int_a = 0;
  std::string name;
  std::string text_b;
  std::string text_c;
  std::string text_d;
  AssocTypedValue value;
  bool has_text_e = false;
  std::string text_e;
  bool flag_b = false;
  int32_t int_b = 0;

  friend bool operator==(const Variable&, const Variable&) = default;
};

struct ActionParam {
  AssocParamHeader param;

  friend bool operator==(const ActionParam&, const ActionParam&) = default;
};

struct CompoundActionParam {
  AssocCompoundParam param;

  friend bool operator==(const CompoundActionParam&, const CompoundActionParam&) = default;
};

struct OsnapPointRefActionParam {
  AssocCompoundParam param;
  int16_t value_short = 0;
  uint8_t value_byte = 0;
  double value_double = 0;

  friend bool operator==(const OsnapPointRefActionParam&, const OsnapPointRefActionParam&) = default;
};

struct PointRefActionParam {
  AssocCompoundParam param;

  friend bool operator==(const PointRefActionParam&, const PointRefActionParam&) = default;
};

struct ObjectActionParam {
  AssocParamRefHeader param;

  friend bool operator==(const ObjectActionParam&, const ObjectActionParam&) = default;
};

struct PathActionParam {
  AssocCompoundParam param;
  int32_t value_int = 0;

  friend bool operator==(const PathActionParam&, const PathActionParam&) = default;
};

struct DimDependencyBody {
  int16_t short_a = 0;
  int16_t short_b = 0;
  std::string name;
  int16_t short_c = 0;

  friend bool operator==(const DimDependencyBody&, const DimDependencyBody&) = default;
};

struct FaceActionParam {
  AssocParamRefHeader param;
  int32_t value_int = 0;

  friend bool operator==(const FaceActionParam&, const FaceActionParam&) = default;
};

struct VertexActionParam {
  AssocParamRefHeader param;
  Vector3 point;

  friend bool operator==(const VertexActionParam&, const VertexActionParam&) = default;
};

struct AsmBodyActionParam {
  AssocParamRefHeader param;
  ModelerGeometryData body;  // the modeler part whole, as the reader returns it
  Handle body_handle = 0;    // modeler version 2 and later

  friend bool operator==(const AsmBodyActionParam&, const AsmBodyActionParam&) = default;
};

// The path, rectangular, modify and polar array parameters: one layout.
struct ArrayParameters {
  int32_t int_a = 0;
  std::string name;
  std::vector<AssocArrayItem> items;
  int32_t int_b = 0;
  int32_t int_c = 0;
  int32_t int_d = 0;

  friend bool operator==(const ArrayParameters&, const ArrayParameters&) = default;
};

struct ArrayActionBody {
  int32_t int_a = 0;
  AssocParamBasedBody body;
  int32_t int_b = 0;
  std::string name;
  std::array<double, 16> matrix{};

  friend bool operator==(const ArrayActionBody&, const ArrayActionBody&) = default;
};

struct ArrayModifyActionBody {
  ArrayActionBody array;
  int16_t short_a = 0;
  std::vector<std::array<int32_t, 3>> modify_entries;

  friend bool operator==(const ArrayModifyActionBody&, const ArrayModifyActionBody&) = default;
};

struct DimAssoc {
  DimAssocRecord record;

  friend bool operator==(const DimAssoc&, const DimAssoc&) = default;
};

struct PersSubentManager {
  PersSubentManagerRecord record;

  friend bool operator==(const PersSubentManager&, const PersSubentManager&) = default;
};

struct ViewRepActionBody {
  int32_t int_a = 0;
  int16_t short_a = 0;
  Handle handle_a = 0;
  int32_t int_b = 0;
  double value_double = 0;

  friend bool operator==(const ViewRepActionBody&, const ViewRepActionBody&) = default;
};

// The view border (0), view representation (1), view symbol (2) and view style (3) parameters.
struct ViewActionParam {
  ViewParamKind view_kind = 0;
  AssocParamRefHeader param;
  int16_t value_short = 0;

  friend bool operator==(const ViewActionParam&, const ViewActionParam&) = default;
};

struct ViewRepHatchManager {
  AssocCompoundParam param;
  int16_t value_short = 0;
  std::vector<HatchManagerEntry> hatch_entries;

  friend bool operator==(const ViewRepHatchManager&, const ViewRepHatchManager&) = default;
};

struct ViewRepHatchActionParam {
  AssocParamRefHeader param;
  int16_t value_short = 0;
  Vector3 point;
  int32_t int_a = 0;
  int32_t int_b = 0;

  friend bool operator==(const ViewRepHatchActionParam&, const ViewRepHatchActionParam&) = default;
};

struct ViewLabelActionParam {
  AssocParamRefHeader param;
  int16_t short_a = 0;
  int16_t short_b = 0;
  Vector2 point_2d;
  uint8_t value_byte = 0;

  friend bool operator==(const ViewLabelActionParam&, const ViewLabelActionParam&) = default;
};

}  // namespace assoc

// The kinds in their fixed order (the variant index is the kind number less one).
using AssocObjectKinds = std::variant<assoc::Dependency,                // 1
                                      assoc::ValueDependency,           // 2
                                      assoc::GeomDependency,            // 3
                                      assoc::SurfaceActionBody,         // 4
                                      assoc::Action,                    // 5
                                      assoc::Network,                   // 6
                                      assoc::DimActionBody,             // 7
                                      assoc::AssocPersSubentManager,    // 8
                                      assoc::EdgeActionParam,           // 9
                                      assoc::ConstraintGroup,           // 10
                                      assoc::Variable,                  // 11
                                      assoc::ActionParam,               // 12
                                      assoc::CompoundActionParam,       // 13
                                      assoc::OsnapPointRefActionParam,  // 14
                                      assoc::PointRefActionParam,       // 15
                                      assoc::ObjectActionParam,         // 16
                                      assoc::PathActionParam,           // 17
                                      assoc::DimDependencyBody,         // 18
                                      assoc::FaceActionParam,           // 19
                                      assoc::VertexActionParam,         // 20
                                      assoc::AsmBodyActionParam,        // 21
                                      assoc::ArrayParameters,           // 22
                                      assoc::ArrayActionBody,           // 23
                                      assoc::ArrayModifyActionBody,     // 24
                                      assoc::DimAssoc,                  // 25
                                      assoc::PersSubentManager,         // 26
                                      assoc::ViewRepActionBody,         // 27
                                      assoc::ViewActionParam,           // 28
                                      assoc::ViewRepHatchManager,       // 29
                                      assoc::ViewRepHatchActionParam,   // 30
                                      assoc::ViewLabelActionParam>;     // 31

// One record of the associative framework.
struct AssocObjectRecord {
  AssocObjectKinds value;

  template <class K>
  const K* get_if() const {
    return std::get_if<K>(&value);
  }

  friend bool operator==(const AssocObjectRecord&, const AssocObjectRecord&) = default;
};

// What a DWG read keeps of an associative object beside its handle: its common data, its class
// names, the drawing's version and the decoded record.
struct DwgAssocObject {
  Handle owner = 0;
  std::optional<Handle> xdictionary;
  std::vector<Handle> reactors;
  std::string dxf_name;    // upper-cased
  std::string class_name;  // the program class name, or the one mapped from the DXF name
  DwgVersion version = DwgVersion::AC1015;
  AssocObjectRecord record;

  friend bool operator==(const DwgAssocObject&, const DwgAssocObject&) = default;
};

}  // namespace korvidan::dwg_class
