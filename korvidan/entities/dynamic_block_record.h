/*
 * Defines plain value records for dynamic-block objects, built by nesting rather than inheritance.
 * An EvalExpr sits inside a BlockElement, which the parameter, grip and action parts embed, and
 * many structs in dynblock add the fields of one concrete kind to such a part. DynamicBlockKinds
 * gathers the kinds into a variant, and DynamicBlockObjectData wraps it so that a caller can ask
 * for a kind by type. Nothing here validates or links the data: ids, handles and counts stay as
 * stored, and equality goes member by member.
 */
#pragma once

// The records that the DWG reader of dynamic-block classes makes: parameters and constraint
// parameters, grips, actions, the evaluation graph and its companion records. Fields are kept as
// the format stores them, in reading order; where the format does not settle a value's meaning, the
// name says only where it was read. The class name is kept beside the record, not in it.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "korvidan/geometry/vector.h"
#include "korvidan/support/error.h"

namespace korvidan::dwg_class {

// --- Shared parts --------------------------------------------------------------------------------

// The value of an evaluation expression, chosen by its type code: none, a real (40), a 2D point (10,
// 11), a 32-bit integer (90), a handle (91), a 16-bit integer (70) or a text (1).
using EvalExprValue = std::variant<std::monostate, double, Vector2, int32_t, Handle, int16_t, std::string>;

// A default expression has no value: value_type is 0 and the variant is empty. Setting one does
// not set the other, so code that changes a value must keep both in step.
struct EvalExpr {
  int32_t expr_id = 0;
  int32_t major = 0;
  int32_t minor = 0;
  int16_t value_type = 0;
  // The alternative alone does not give back the type code, since 10 and 11 both hold a Vector2;
  // value_type is needed beside it. Equality looks at the alternative as well: an int32_t 5 and an
  // int16_t 5 differ.
  EvalExprValue value;
  int32_t node_id = 0;

  // A double in value is compared exactly, without a tolerance, and a NaN is unequal even to
  // itself, so an expression holding one does not equal its own copy.
  friend bool operator==(const EvalExpr&, const EvalExpr&) = default;
};

// Code that needs the expression of a parameter, grip or action goes through its element, as in
// grip.element.expr.expr_id. The major and minor numbers here are separate from those in expr, and
// neither pair is derived from the other.
struct BlockElement {
  EvalExpr expr;
  std::string name;
  int32_t element_major = 0;
  int32_t element_minor = 0;
  int32_t element_value = 0;

  friend bool operator==(const BlockElement&, const BlockElement&) = default;
};

// Holds no pointer, so records with connections can be copied or moved without repairing links. In
// the fixed-size arrays below, an unfilled entry is id 0 with an empty name, not an absent one.
struct BlockConnection {
  int32_t id = 0;
  std::string name;

  friend bool operator==(const BlockConnection&, const BlockConnection&) = default;
};

// The struct neither orders minimum and maximum nor checks values against them, so a consumer must
// not assume that they agree. List order counts in equality: {1, 2} and {2, 1} differ.
struct ParameterValueSet {
  int32_t flags = 0;
  double minimum = 0;
  double maximum = 0;
  double increment = 0;
  std::vector<double> values;
  std::string description;  // empty as read from DWG

  friend bool operator==(const ParameterValueSet&, const ParameterValueSet&) = default;
};

struct BlockOnePointParameter {
  BlockElement element;
  bool show_properties = false;
  bool chain_actions = false;
  Vector3 point;
  std::vector<BlockConnection> properties_1;
  std::vector<BlockConnection> properties_2;
  int32_t point_value = 0;

  friend bool operator==(const BlockOnePointParameter&, const BlockOnePointParameter&) = default;
};

struct BlockTwoPointParameter {
  BlockElement element;
  bool show_properties = false;
  bool chain_actions = false;
  Vector3 base_point;
  Vector3 end_point;
  std::array<std::vector<BlockConnection>, 4> properties;
  // The braces zero the four states; without them a default-initialised record would hold
  // indeterminate integers. The vectors in properties start empty by themselves.
  std::array<int32_t, 4> property_states{};
  int16_t base_location = 0;

  friend bool operator==(const BlockTwoPointParameter&, const BlockTwoPointParameter&) = default;
};

// The grip kinds in dynblock hold this as `grip`. BlockGripLocationComponent does not: it has an
// EvalExpr directly, and so no element name or location.
struct BlockGrip {
  BlockElement element;
  int32_t grip_value_1 = 0;
  int32_t grip_value_2 = 0;
  Vector3 location;
  bool insert_cycling = false;
  int32_t insert_cycling_weight = 0;

  friend bool operator==(const BlockGrip&, const BlockGrip&) = default;
};

// The dependency handles and the member ids are separate lists with no enforced common length, so
// an index valid in one need not be valid in the other.
struct BlockAction {
  BlockElement element;
  Vector3 display_location;
  std::vector<Handle> dependencies;
  std::vector<int32_t> member_ids;

  friend bool operator==(const BlockAction&, const BlockAction&) = default;
};

// Wrapping a BlockAction puts the common data one level deeper than in the other actions: the name
// of a rotate action is at action.action.element.name, that of a move action at
// action.element.name.
struct BlockActionWithBasePoint {
  BlockAction action;
  Vector3 offset;
  std::array<BlockConnection, 2> base_connections;
  bool dependent = false;
  Vector3 base_point;

  friend bool operator==(const BlockActionWithBasePoint&, const BlockActionWithBasePoint&) = default;
};

// The base of every constraint parameter.
struct BlockConstraintParameter {
  BlockTwoPointParameter parameter;
  Handle dependency = 0;

  friend bool operator==(const BlockConstraintParameter&, const BlockConstraintParameter&) = default;
};

// The fields of the angular constraint parameter (and of its entity form).
struct BlockAngularConstraint {
  BlockConstraintParameter base;
  // Separate from the base_point and end_point that come with base.parameter, so an angular
  // constraint carries four points.
  Vector3 first_point;
  Vector3 second_point;
  std::string expression_name;
  std::string expression_description;
  double angle = 0;
  bool both_grips = false;
  ParameterValueSet value_set;

  friend bool operator==(const BlockAngularConstraint&, const BlockAngularConstraint&) = default;
};

// The fields of the diametric, radial, aligned, linear, horizontal and vertical constraint
// parameters.
struct BlockValueConstraint {
  BlockConstraintParameter base;
  std::string expression_name;
  std::string expression_description;
  // Not limited by value_set: a value outside minimum to maximum is kept as it is.
  double value = 0;
  ParameterValueSet value_set;

  friend bool operator==(const BlockValueConstraint&, const BlockValueConstraint&) = default;
};

struct StretchHandleEntry {
  Handle handle = 0;
  std::vector<int32_t> indexes;

  friend bool operator==(const StretchHandleEntry&, const StretchHandleEntry&) = default;
};

struct StretchCodeEntry {
  int32_t code = 0;
  std::vector<int32_t> indexes;

  friend bool operator==(const StretchCodeEntry&, const StretchCodeEntry&) = default;
};

struct LookupActionEntry {
  std::array<BlockConnection, 3> connections;
  bool flag_1 = false;
  bool flag_2 = false;

  friend bool operator==(const LookupActionEntry&, const LookupActionEntry&) = default;
};

struct EvaluationNode {
  int32_t node_id = 0;
  int32_t node_value_1 = 0;
  int32_t node_value_2 = 0;
  Handle expression = 0;
  // Zeroed by the braces, so a 0 does not show whether it was read or left unset.
  std::array<int32_t, 4> edge_refs{};
  // Absent and false are different states: an empty optional does not equal one holding false, so
  // test has_value() before reading the flag.
  std::optional<bool> node_flag;  // absent as read from DWG

  friend bool operator==(const EvaluationNode&, const EvaluationNode&) = default;
};

struct EvaluationEdge {
  std::array<int32_t, 10> edge_values{};

  friend bool operator==(const EvaluationEdge&, const EvaluationEdge&) = default;
};

// --- The kinds -----------------------------------------------------------------------------------

namespace dynblock {

// T must be the enclosing struct, and the place of use supplies the semicolon. The macro is
// undefined after the last kind, so its name does not reach files that include this header.
#define KORVIDAN_DYNBLOCK_EQ(T) friend bool operator==(const T&, const T&) = default

// This kind has no EvalExpr, and neither have BlockParamDependencyBody, BlockPropertiesTable and
// EvaluationGraph, so code that handles all kinds alike cannot expect an expression in each.
struct BlockRepresentation {
  int16_t version = 0;
  Handle block = 0;
  KORVIDAN_DYNBLOCK_EQ(BlockRepresentation);
};
struct DynamicBlockProxyNode {
  EvalExpr expr;
  KORVIDAN_DYNBLOCK_EQ(DynamicBlockProxyNode);
};
struct BlockGripLocationComponent {
  EvalExpr expr;
  int32_t grip_type = 0;
  std::string grip_expression;
  KORVIDAN_DYNBLOCK_EQ(BlockGripLocationComponent);
};

struct BlockAlignmentGrip {
  BlockGrip grip;
  Vector3 orientation;
  KORVIDAN_DYNBLOCK_EQ(BlockAlignmentGrip);
};
struct BlockFlipGrip {
  BlockGrip grip;
  int32_t combined_state = 0;
  Vector3 orientation;
  KORVIDAN_DYNBLOCK_EQ(BlockFlipGrip);
};
// Has the same members as BlockAlignmentGrip but must be a type of its own: std::get_if finds an
// alternative by type and does not compile for one listed twice. The same holds for the grips
// below that carry only a BlockGrip.
struct BlockLinearGrip {
  BlockGrip grip;
  Vector3 orientation;
  KORVIDAN_DYNBLOCK_EQ(BlockLinearGrip);
};
struct BlockLookupGrip {
  BlockGrip grip;
  KORVIDAN_DYNBLOCK_EQ(BlockLookupGrip);
};
struct BlockPolarGrip {
  BlockGrip grip;
  KORVIDAN_DYNBLOCK_EQ(BlockPolarGrip);
};
struct BlockRotationGrip {
  BlockGrip grip;
  KORVIDAN_DYNBLOCK_EQ(BlockRotationGrip);
};
struct BlockVisibilityGrip {
  BlockGrip grip;
  KORVIDAN_DYNBLOCK_EQ(BlockVisibilityGrip);
};
struct BlockXYGrip {
  BlockGrip grip;
  KORVIDAN_DYNBLOCK_EQ(BlockXYGrip);
};
struct BlockPropertiesTableGrip {
  BlockGrip grip;
  KORVIDAN_DYNBLOCK_EQ(BlockPropertiesTableGrip);
};

struct BlockAlignmentParameter {
  BlockTwoPointParameter parameter;
  bool align_perpendicular = false;
  KORVIDAN_DYNBLOCK_EQ(BlockAlignmentParameter);
};
struct BlockBasePointParameter {
  BlockOnePointParameter parameter;
  Vector3 first_position;
  Vector3 second_position;
  KORVIDAN_DYNBLOCK_EQ(BlockBasePointParameter);
};
struct BlockFlipParameter {
  BlockTwoPointParameter parameter;
  std::string flip_label;
  std::string flip_description;
  std::string base_state_label;
  std::string flipped_state_label;
  Vector3 label_point;
  int32_t flip_value = 0;
  std::string flip_text;
  KORVIDAN_DYNBLOCK_EQ(BlockFlipParameter);
};
struct BlockLinearParameter {
  BlockTwoPointParameter parameter;
  std::string distance_name;
  std::string distance_description;
  double distance = 0;
  ParameterValueSet distance_values;
  KORVIDAN_DYNBLOCK_EQ(BlockLinearParameter);
};
struct BlockLookupParameter {
  BlockOnePointParameter parameter;
  int32_t lookup_value = 0;
  std::string lookup_name;
  std::string lookup_description;
  std::string lookup_text;
  KORVIDAN_DYNBLOCK_EQ(BlockLookupParameter);
};
struct BlockPointParameter {
  BlockOnePointParameter parameter;
  std::string position_name;
  std::string position_description;
  Vector3 label_point;
  KORVIDAN_DYNBLOCK_EQ(BlockPointParameter);
};
struct BlockPolarParameter {
  BlockTwoPointParameter parameter;
  std::string distance_name;
  std::string distance_description;
  std::string angle_name;
  std::string angle_description;
  double offset = 0;
  // Unlike distance_values in the linear parameter, these names do not say which quantity each set
  // belongs to, so code should not infer it from them.
  ParameterValueSet first_values;
  ParameterValueSet second_values;
  KORVIDAN_DYNBLOCK_EQ(BlockPolarParameter);
};
struct BlockRotationParameter {
  BlockTwoPointParameter parameter;
  Vector3 base_angle_point;
  std::string angle_name;
  std::string angle_description;
  double angle = 0;
  ParameterValueSet angle_values;
  KORVIDAN_DYNBLOCK_EQ(BlockRotationParameter);
};
struct BlockUserParameter {
  BlockOnePointParameter parameter;
  int16_t user_flags = 0;
  Handle variable = 0;
  std::string expression;
  // A second type code and value, apart from the pair in parameter.element.expr. The two pairs can
  // differ, so take care which one is read or changed.
  int16_t value_type = 0;
  EvalExprValue value;
  int16_t user_type = 0;
  KORVIDAN_DYNBLOCK_EQ(BlockUserParameter);
};
struct BlockXYParameter {
  BlockTwoPointParameter parameter;
  std::string x_label;
  std::string x_description;
  std::string y_label;
  std::string y_description;
  double x_value = 0;
  double y_value = 0;
  ParameterValueSet x_values;
  ParameterValueSet y_values;
  KORVIDAN_DYNBLOCK_EQ(BlockXYParameter);
};

struct BlockAngularConstraintParameter {
  BlockAngularConstraint constraint;
  KORVIDAN_DYNBLOCK_EQ(BlockAngularConstraintParameter);
};
struct BlockDiametricConstraintParameter {
  BlockValueConstraint constraint;
  KORVIDAN_DYNBLOCK_EQ(BlockDiametricConstraintParameter);
};
struct BlockRadialConstraintParameter {
  BlockValueConstraint constraint;
  KORVIDAN_DYNBLOCK_EQ(BlockRadialConstraintParameter);
};
struct BlockAlignedConstraintParameter {
  BlockValueConstraint constraint;
  KORVIDAN_DYNBLOCK_EQ(BlockAlignedConstraintParameter);
};
struct BlockLinearConstraintParameter {
  BlockValueConstraint constraint;
  KORVIDAN_DYNBLOCK_EQ(BlockLinearConstraintParameter);
};
struct BlockHorizontalConstraintParameter {
  BlockValueConstraint constraint;
  KORVIDAN_DYNBLOCK_EQ(BlockHorizontalConstraintParameter);
};
struct BlockVerticalConstraintParameter {
  BlockValueConstraint constraint;
  KORVIDAN_DYNBLOCK_EQ(BlockVerticalConstraintParameter);
};
struct BlockParamDependencyBody {
  int16_t body_value_1 = 0;
  int16_t body_value_2 = 0;
  std::string name;
  int16_t body_value_3 = 0;
  KORVIDAN_DYNBLOCK_EQ(BlockParamDependencyBody);
};

struct BlockMoveAction {
  BlockAction action;
  // The number of connections is part of each action's type: 2 here and for stretch, 4 for flip
  // and array, 1 for rotate, 3 for scale and 6 for polar stretch. Generic code can take it from
  // size().
  std::array<BlockConnection, 2> connections;
  Vector3 offset;
  KORVIDAN_DYNBLOCK_EQ(BlockMoveAction);
};
struct BlockFlipAction {
  BlockAction action;
  std::array<BlockConnection, 4> connections;
  KORVIDAN_DYNBLOCK_EQ(BlockFlipAction);
};
struct BlockRotateAction {
  BlockActionWithBasePoint action;
  // Comes on top of the two base_connections inside action, so a rotate action has three
  // connections in all and a scale action five.
  std::array<BlockConnection, 1> connections;
  KORVIDAN_DYNBLOCK_EQ(BlockRotateAction);
};
struct BlockScaleAction {
  BlockActionWithBasePoint action;
  std::array<BlockConnection, 3> connections;
  KORVIDAN_DYNBLOCK_EQ(BlockScaleAction);
};
struct BlockArrayAction {
  BlockAction action;
  std::array<BlockConnection, 4> connections;
  double column_offset = 0;
  double row_offset = 0;
  KORVIDAN_DYNBLOCK_EQ(BlockArrayAction);
};
struct BlockLookupAction {
  BlockAction action;
  // Stored counts, not derived from cell_texts: with 2 rows and 3 columns nothing here ensures
  // that there are 6 texts, so check the vector's size before indexing by row and column.
  int32_t row_count = 0;
  int32_t column_count = 0;
  std::vector<std::string> cell_texts;
  std::vector<LookupActionEntry> entries;
  bool final_flag = false;
  KORVIDAN_DYNBLOCK_EQ(BlockLookupAction);
};
struct BlockStretchAction {
  BlockAction action;
  std::array<BlockConnection, 2> connections;
  std::vector<Vector2> frame_points;
  std::vector<StretchHandleEntry> handle_entries;
  std::vector<StretchCodeEntry> code_entries;
  Vector3 offset;
  KORVIDAN_DYNBLOCK_EQ(BlockStretchAction);
};
struct BlockPolarStretchAction {
  BlockAction action;
  std::array<BlockConnection, 6> connections;
  std::vector<Vector2> frame_points;
  // The handles, handle_codes and codes vectors have no enforced common length; check an index
  // against each one it is used on.
  std::vector<Handle> handles;
  std::vector<int16_t> handle_codes;
  std::vector<int32_t> codes;
  KORVIDAN_DYNBLOCK_EQ(BlockPolarStretchAction);
};
// With no members, two of these are equal at all times; only the variant's index tells the kind
// apart from the others.
struct BlockPropertiesTable {
  KORVIDAN_DYNBLOCK_EQ(BlockPropertiesTable);
};
// Holds the same data as BlockAngularConstraintParameter, yet the two cannot be merged without
// DynamicBlockKinds listing one type twice. A lookup for one does not find the other.
struct BlockAngularConstraintParameterEntity {
  BlockAngularConstraint constraint;
  KORVIDAN_DYNBLOCK_EQ(BlockAngularConstraintParameterEntity);
};
struct EvaluationGraph {
  int32_t graph_value_1 = 0;
  int32_t graph_value_2 = 0;
  // Graphs with the same nodes in another order are unequal, as vectors compare by position. A
  // node's node_id is a field of its own and need not match that position.
  std::vector<EvaluationNode> nodes;
  std::vector<EvaluationEdge> edges;
  KORVIDAN_DYNBLOCK_EQ(EvaluationGraph);
};

#undef KORVIDAN_DYNBLOCK_EQ

}  // namespace dynblock

// The 41 kinds in the order of their declaration.
using DynamicBlockKinds = std::variant<dynblock::BlockRepresentation,                    // 0
                                       dynblock::DynamicBlockProxyNode,                  // 1
                                       dynblock::BlockGripLocationComponent,             // 2
                                       dynblock::BlockAlignmentGrip,                     // 3
                                       dynblock::BlockFlipGrip,                          // 4
                                       dynblock::BlockLinearGrip,                        // 5
                                       dynblock::BlockLookupGrip,                        // 6
                                       dynblock::BlockPolarGrip,                         // 7
                                       dynblock::BlockRotationGrip,                      // 8
                                       dynblock::BlockVisibilityGrip,                    // 9
                                       dynblock::BlockXYGrip,                            // 10
                                       dynblock::BlockPropertiesTableGrip,               // 11
                                       dynblock::BlockAlignmentParameter,                // 12
                                       dynblock::BlockBasePointParameter,                // 13
                                       dynblock::BlockFlipParameter,                     // 14
                                       dynblock::BlockLinearParameter,                   // 15
                                       dynblock::BlockLookupParameter,                   // 16
                                       dynblock::BlockPointParameter,                    // 17
                                       dynblock::BlockPolarParameter,                    // 18
                                       dynblock::BlockRotationParameter,                 // 19
                                       dynblock::BlockUserParameter,                     // 20
                                       dynblock::BlockXYParameter,                       // 21
                                       dynblock::BlockAngularConstraintParameter,        // 22
                                       dynblock::BlockDiametricConstraintParameter,      // 23
                                       dynblock::BlockRadialConstraintParameter,         // 24
                                       dynblock::BlockAlignedConstraintParameter,        // 25
                                       dynblock::BlockLinearConstraintParameter,         // 26
                                       dynblock::BlockHorizontalConstraintParameter,     // 27
                                       dynblock::BlockVerticalConstraintParameter,       // 28
                                       dynblock::BlockParamDependencyBody,               // 29
                                       dynblock::BlockMoveAction,                        // 30
                                       dynblock::BlockFlipAction,                        // 31
                                       dynblock::BlockRotateAction,                      // 32
                                       dynblock::BlockScaleAction,                       // 33
                                       dynblock::BlockArrayAction,                       // 34
                                       dynblock::BlockLookupAction,                      // 35
                                       dynblock::BlockStretchAction,                     // 36
                                       dynblock::BlockPolarStretchAction,                // 37
                                       dynblock::BlockPropertiesTable,                   // 38
                                       dynblock::BlockAngularConstraintParameterEntity,  // 39
                                       dynblock::EvaluationGraph>;                       // 40

// One record of the dynamic-block classes.
struct DynamicBlockObjectData {
  // A default-made record is not empty: it holds the first alternative, a BlockRepresentation with
  // version 0 and block 0. Moving an alternative in the list changes index() for the kinds it
  // passes, which affects code that relies on the numbers.
  DynamicBlockKinds value;

  // Gives null when the record holds another kind, so test the result. The pointer aims into this
  // record and is valid only until value is replaced or the record is destroyed. K must be one of
  // the alternatives, or the call does not compile.
  template <class K>
  const K* get_if() const {
    return std::get_if<K>(&value);
  }

  // The kind counts as well as the data: a BlockPolarGrip and a BlockRotationGrip around equal
  // BlockGrip parts are unequal.
  friend bool operator==(const DynamicBlockObjectData&, const DynamicBlockObjectData&) = default;
};

}  // namespace korvidan::dwg_class
