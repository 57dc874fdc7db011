/*
 * Holds one parsed object as a DynamicBlockRecord: common object data, a kind, and a variant with
 * the data of that kind. The data shapes are built by nesting instead of inheritance: an
 * expression sits in a block element, the element in a parameter, grip or action, and the shared
 * parts in the concrete records. Solid history nodes nest the same expression through
 * ShHistoryNodeData. A consumer reads the kind first and then takes the matching alternative,
 * because several kinds share one shape. The types have no methods but defaulted equality, so
 * whoever fills a record must set kind and data together.
 */
#pragma once

// The records of dynamic-block and solid-history objects as the DXF reader builds them: evaluation
// graphs, block parameters, grips, actions, small support records and the nodes of a solid's
// construction history. Fields whose meaning the format does not settle are named after their
// group code and type (number_90 is the integer of code 90). The kind numbering is the DXF
// reader's own; the DWG reader keeps another.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "korvidan/acis/acis_data.h"
#include "korvidan/entities/embedded_entity.h"
#include "korvidan/entities/entity_common.h"
#include "korvidan/geometry/vector.h"
#include "korvidan/support/error.h"

namespace korvidan::dxf_dynblock {

// The numbers follow from the order of the list: ShBox is 0, Generic is 15 and ShHistory is 57. A
// name inserted in the middle shifts all later numbers. A zeroed kind therefore means ShBox, not
// Generic. The numbers are not the alternative indexes of DynamicBlockData either: ShWedge is 1
// and ShSphere is 2, but box and wedge share alternative 1.
enum class DynamicBlockKind : uint8_t {
  ShBox,
  ShWedge,
  ShSphere,
  ShCylinder,
  ShCone,
  ShPyramid,
  ShTorus,
  ShBoolean,
  ShBrep,
  ShFillet,
  ShChamfer,
  ShSweep,
  ShExtrusion,
  ShLoft,
  ShRevolve,
  Generic,
  RepresentationData,
  ProxyNode,
  GripExpr,
  AlignmentGrip,
  FlipGrip,
  LinearGrip,
  LookupGrip,
  PolarGrip,
  RotationGrip,
  VisibilityGrip,
  XYGrip,
  PropertiesTableGrip,
  AlignmentParameter,
  BasepointParameter,
  FlipParameter,
  LinearParameter,
  LookupParameter,
  PointParameter,
  PolarParameter,
  RotationParameter,
  UserParameter,
  VisibilityParameter,
  XYParameter,
  AngularConstraintParameter,
  DiametricConstraintParameter,
  RadialConstraintParameter,
  AlignedConstraintParameter,
  LinearConstraintParameter,
  HorizontalConstraintParameter,
  VerticalConstraintParameter,
  ParameterDependencyBody,
  MoveAction,
  FlipAction,
  RotateAction,
  ScaleAction,
  ArrayAction,
  LookupAction,
  StretchAction,
  PolarStretchAction,
  PropertiesTable,
  EvalGraph,
  ShHistory,
};

// The value of an expression: None, Real, Point2, Int32, Handle, Int16, Text (in that order).
using EvalValue = std::variant<std::monostate, double, Vector2, int32_t, Handle, int16_t, std::string>;

// Innermost part of the block elements and history nodes, and also a variant alternative by itself
// for proxy nodes. Asking the variant for EvalExprData finds only the proxy node case; for other
// kinds the expression is reached through the nested members.
struct EvalExprData {
  // Starts as std::monostate, which means no value. Equality compares the held alternative as well
  // as the number, so an int16_t 1 and an int32_t 1 are different values, and a reader must store
  // the exact type it means.
  EvalValue value{};
  // Stored beside the variant and not derived from it, so replacing the value leaves this code as
  // it was; change both together.
  int16_t value_code = 0;
  int32_t node_id = 0;
  int32_t number_98 = 0;
  int32_t number_99 = 0;
  int32_t dwg_only_number = 0;  // DXF carries no value for it

  // Compares member by member in declaration order, so a new field joins the comparison by itself,
  // provided its type has an equality operator. Reals are compared exactly: a value holding NaN is
  // unequal even to its own copy, while 0.0 and -0.0 are equal. The same holds for the other
  // records here.
  friend bool operator==(const EvalExprData&, const EvalExprData&) = default;
};

// Shared part of parameters, grips and actions. Its number_98 and number_99 are separate from
// expr.number_98 and expr.number_99: the same codes occur at both levels, so the nesting tells
// which occurrence is meant.
struct BlockElementData {
  EvalExprData expr{};
  std::string name{};
  int32_t number_98 = 0;
  int32_t number_99 = 0;
  int32_t number_1071 = 0;

  friend bool operator==(const BlockElementData&, const BlockElementData&) = default;
};

// A text and an integer read as a pair. In the fixed-size arrays below, a slot that is not filled
// keeps an empty name and id 0, so the array length does not tell how many connections were read.
struct BlockConnection {
  std::string name{};
  int32_t id = 0;

  friend bool operator==(const BlockConnection&, const BlockConnection&) = default;
};

struct BlockParameterData {
  BlockElementData element{};
  bool flag_280 = false;
  bool flag_281 = false;

  friend bool operator==(const BlockParameterData&, const BlockParameterData&) = default;
};

// Common part of the point, basepoint, lookup, user and visibility parameters. The connection
// lists are named after the codes of the integer and the text, in that order: connections_91_301
// pairs code 91 with code 301.
struct Block1PtParameterData {
  BlockParameterData parameter{};
  Vector3 point{};
  std::vector<BlockConnection> connections_91_301{};
  std::vector<BlockConnection> connections_92_302{};
  int32_t number_93 = 0;

  friend bool operator==(const Block1PtParameterData&, const Block1PtParameterData&) = default;
};

// Common part of the two-point parameters, and of the constraint parameters through one more
// level. The code pairs are shifted against the one-point form: text code 302 goes with 93 here
// but with 92 there, so reading code for one form cannot be reused unchanged for the other.
struct Block2PtParameterData {
  BlockParameterData parameter{};
  Vector3 first_point{};
  Vector3 second_point{};
  std::vector<BlockConnection> connections_92_301{};
  std::vector<BlockConnection> connections_93_302{};
  std::vector<BlockConnection> connections_94_303{};
  std::vector<BlockConnection> connections_95_304{};
  // Four values of the same group code, told apart only by their position. A position that is not
  // filled stays 0.
  std::array<int32_t, 4> numbers_91{};
  int16_t number_177 = 0;

  friend bool operator==(const Block2PtParameterData&, const Block2PtParameterData&) = default;
};

// The type does not tie number to the length of reals, so use reals.size() when walking the list.
// Records with two sets, the XY and polar parameters, hold them as separate members.
struct ValueSet {
  std::string text{};
  int32_t number = 0;
  double real_1 = 0.0;
  double real_2 = 0.0;
  double real_3 = 0.0;
  std::vector<double> reals{};

  friend bool operator==(const ValueSet&, const ValueSet&) = default;
};

struct BlockConstraintParameterData {
  Block2PtParameterData two_point{};
  Handle handle_330 = 0;

  friend bool operator==(const BlockConstraintParameterData&, const BlockConstraintParameterData&) = default;
};

// The linear, aligned, horizontal and vertical constraint parameters.
struct BlockLinearConstraintParameterData {
  // The deepest nesting here: the expression value is at
  // constraint.two_point.parameter.element.expr.value.
  BlockConstraintParameterData constraint{};
  std::string text_305{};
  std::string text_306{};
  double real_140 = 0.0;
  ValueSet value_set{};

  friend bool operator==(const BlockLinearConstraintParameterData&,
                         const BlockLinearConstraintParameterData&) = default;
};

// The radial and diametric constraint parameters.
struct BlockRadialConstraintParameterData {
  // Has the same fields as the linear constraint record but stays a type of its own. Fetching from
  // a variant by type needs each type to occur once, so making one an alias of the other would
  // break such access. The record's kind separates radial from diametric.
  BlockConstraintParameterData constraint{};
  std::string text_305{};
  std::string text_306{};
  double real_140 = 0.0;
  ValueSet value_set{};

  friend bool operator==(const BlockRadialConstraintParameterData&,
                         const BlockRadialConstraintParameterData&) = default;
};

struct BlockAngularConstraintParameterData {
  BlockConstraintParameterData constraint{};
  Vector3 point_1011{};
  Vector3 point_1012{};
  std::string text_305{};
  std::string text_306{};
  double real_140 = 0.0;
  // Not the flag_280 of the nested BlockParameterData, which belongs to an earlier occurrence of
  // the same code.
  bool flag_280 = false;
  ValueSet value_set{};

  friend bool operator==(const BlockAngularConstraintParameterData&,
                         const BlockAngularConstraintParameterData&) = default;
};

struct LookupEntry {
  BlockConnection connection_1{};
  BlockConnection connection_2{};
  BlockConnection connection_3{};
  bool flag_1 = false;
  bool flag_2 = false;

  friend bool operator==(const LookupEntry&, const LookupEntry&) = default;
};

// Like HandleRun, but the list of integers belongs to a number instead of a handle.
// StretchActionData uses both: HandleRun for its entities and IndexRun for its nodes.
struct IndexRun {
  std::vector<int32_t> run{};
  int32_t number = 0;

  friend bool operator==(const IndexRun&, const IndexRun&) = default;
};

struct HandleRun {
  std::vector<int32_t> run{};
  Handle handle = 0;

  friend bool operator==(const HandleRun&, const HandleRun&) = default;
};

// Nothing in the type makes names unique among the states of a parameter, or keeps the two handle
// lists the same length or free of duplicates.
struct VisibilityState {
  std::string name{};
  std::vector<Handle> handles_332{};
  std::vector<Handle> handles_333{};

  friend bool operator==(const VisibilityState&, const VisibilityState&) = default;
};

// Both an alternative of the variant and the nested part of the oriented and flip grips. Asking
// the variant for BlockGripData gives nothing for those two; go through their grip member.
struct BlockGripData {
  BlockElementData element{};
  int32_t number_91 = 0;
  int32_t number_92 = 0;
  Vector3 point{};
  bool flag_280 = false;
  int32_t number_93 = 0;

  friend bool operator==(const BlockGripData&, const BlockGripData&) = default;
};

// The linear and alignment grips.
struct BlockOrientedGripData {
  BlockGripData grip{};
  Vector3 orientation{};

  friend bool operator==(const BlockOrientedGripData&, const BlockOrientedGripData&) = default;
};

struct BlockFlipGripData {
  BlockGripData grip{};
  int32_t flip_state = 0;
  Vector3 orientation{};

  friend bool operator==(const BlockFlipGripData&, const BlockFlipGripData&) = default;
};

// Nested in the action records and not an alternative of the variant, so there is no way to fetch
// it without first choosing the concrete action type.
struct BlockActionData {
  BlockElementData element{};
  Vector3 point{};
  std::vector<Handle> handles_330{};
  std::vector<int32_t> numbers_91{};

  friend bool operator==(const BlockActionData&, const BlockActionData&) = default;
};

// Common part of the solid nodes. ShHistoryData does not contain it, so code that walks the nodes
// must treat that record separately.
struct ShHistoryNodeData {
  EvalExprData expr{};
  // Sixteen zeros by default, not the identity matrix. Applying an unfilled transform would
  // collapse the geometry to zero, so it must be filled before use.
  std::array<double, 16> transform{};
  Handle handle_347 = 0;
  EntityColor color = EntityColor::by_block();
  int32_t number_90 = 0;
  int32_t number_91 = 0;
  int32_t number_92 = 0;

  friend bool operator==(const ShHistoryNodeData&, const ShHistoryNodeData&) = default;
};

// The sweep and extrusion nodes.
struct ShSweepBaseData {
  // The entities come before the history part, unlike in the other nodes, where the common part is
  // first. This matters for positional initialization. An empty optional means no entity is held.
  std::optional<EmbeddedEntity> first_entity{};
  std::optional<EmbeddedEntity> second_entity{};
  ShHistoryNodeData history{};
  Vector3 point_10{};
  double real_42 = 0.0, real_43 = 0.0, real_44 = 0.0, real_45 = 0.0, real_48 = 0.0, real_49 = 0.0;
  std::array<double, 16> matrix_46{};
  std::array<double, 16> matrix_47{};
  Vector3 point_11{};
  int32_t number_90 = 0;
  int32_t number_91 = 0;
  bool flag_290 = false, flag_292 = false, flag_293 = false, flag_294 = false, flag_295 = false,
       flag_296 = false;
  uint8_t byte_70 = 0;
  uint8_t byte_71 = 0;

  friend bool operator==(const ShSweepBaseData&, const ShSweepBaseData&) = default;
};

// The box and the wedge.
struct ShBoxData {
  // The node has its own number_90 and number_91, separate from the two below: node.number_90 and
  // number_90 are different values.
  ShHistoryNodeData node{};
  int32_t number_90 = 0;
  int32_t number_91 = 0;
  double real_40 = 0.0, real_41 = 0.0, real_42 = 0.0;

  friend bool operator==(const ShBoxData&, const ShBoxData&) = default;
};

struct ShSphereData {
  ShHistoryNodeData node{};
  int32_t number_90 = 0;
  int32_t number_91 = 0;
  double real_40 = 0.0;

  friend bool operator==(const ShSphereData&, const ShSphereData&) = default;
};

// The cylinder and the cone.
struct ShCylinderData {
  ShHistoryNodeData node{};
  int32_t number_90 = 0;
  int32_t number_91 = 0;
  double real_40 = 0.0, real_41 = 0.0, real_42 = 0.0, real_43 = 0.0;

  friend bool operator==(const ShCylinderData&, const ShCylinderData&) = default;
};

struct ShPyramidData {
  ShHistoryNodeData node{};
  int32_t number_90 = 0;
  int32_t number_91 = 0;
  double real_40 = 0.0;
  // Stands between real_40 and real_41, so a positional initializer must give the integer there
  // and not after the three reals.
  int32_t number_92 = 0;
  double real_41 = 0.0, real_42 = 0.0;

  friend bool operator==(const ShPyramidData&, const ShPyramidData&) = default;
};

struct ShTorusData {
  ShHistoryNodeData node{};
  int32_t number_90 = 0;
  int32_t number_91 = 0;
  double real_40 = 0.0, real_41 = 0.0;

  friend bool operator==(const ShTorusData&, const ShTorusData&) = default;
};

struct ShBooleanData {
  ShHistoryNodeData node{};
  int32_t number_90 = 0;
  int32_t number_91 = 0;
  // Kept as the plain byte, with no enumeration limiting it, so a consumer needs a branch for
  // values it does not know.
  uint8_t operation = 0;
  int32_t number_92 = 0;
  int32_t number_93 = 0;

  friend bool operator==(const ShBooleanData&, const ShBooleanData&) = default;
};

// The edges and the three lists of reals are independent vectors. Nothing here forces equal
// lengths, so check each size before using one index for several of them. The chamfer has single
// reals where this record has lists.
struct ShFilletData {
  ShHistoryNodeData node{};
  int32_t number_90 = 0;
  int32_t number_91 = 0;
  int32_t number_92 = 0;
  std::vector<int32_t> edges{};
  std::vector<double> reals_41{};
  std::vector<double> reals_42{};
  std::vector<double> reals_43{};

  friend bool operator==(const ShFilletData&, const ShFilletData&) = default;
};

struct ShChamferData {
  ShHistoryNodeData node{};
  int32_t number_90 = 0;
  int32_t number_91 = 0;
  int32_t number_92 = 0;
  double real_41 = 0.0, real_42 = 0.0;
  std::vector<int32_t> edges{};
  int32_t number_95 = 0;

  friend bool operator==(const ShChamferData&, const ShChamferData&) = default;
};

struct ShHistoryData {
  int32_t number_90 = 0;
  int32_t number_91 = 0;
  Handle handle_360 = 0;
  int32_t number_92 = 0;
  bool flag_280 = false;
  bool flag_281 = false;

  friend bool operator==(const ShHistoryData&, const ShHistoryData&) = default;
};

struct ShBrepData {
  ShHistoryNodeData node{};
  int32_t number_90 = 0;
  int32_t number_91 = 0;
  AcisData modeler{};  // the SAT text only, with end_flag set as the DWG history reader leaves it

  friend bool operator==(const ShBrepData&, const ShBrepData&) = default;
};

// The embedded entities are elements of the record's own vectors, not handles to other objects as
// in the block actions. Both lists may be empty.
struct ShLoftData {
  ShHistoryNodeData node{};
  int32_t number_90 = 0;
  int32_t number_91 = 0;
  std::vector<EmbeddedEntity> cross_sections{};
  std::vector<EmbeddedEntity> guides{};

  friend bool operator==(const ShLoftData&, const ShLoftData&) = default;
};

struct ShRevolveData {
  ShHistoryNodeData node{};
  int32_t number_90 = 0;
  int32_t number_91 = 0;
  std::optional<EmbeddedEntity> profile{};
  Vector3 axis_point{};
  // Codes 11 and 21 are kept as separate reals, with no member for a code 31, while axis_point is
  // a full vector.
  double real_11 = 0.0, real_21 = 0.0, real_40 = 0.0, real_41 = 0.0, real_43 = 0.0, real_44 = 0.0,
         real_45 = 0.0, real_46 = 0.0;
  bool flag_290 = false;
  bool flag_291 = false;

  friend bool operator==(const ShRevolveData&, const ShRevolveData&) = default;
};

struct MoveActionData {
  BlockActionData action{};
  std::array<BlockConnection, 2> connections{};
  double real_140 = 0.0;
  double real_141 = 0.0;

  friend bool operator==(const MoveActionData&, const MoveActionData&) = default;
};

// The flip and array actions (the flip has no reals).
struct FlipArrayActionData {
  BlockActionData action{};
  std::array<BlockConnection, 4> connections{};
  double real_140 = 0.0;
  double real_141 = 0.0;

  friend bool operator==(const FlipArrayActionData&, const FlipArrayActionData&) = default;
};

// Used only inside RotateScaleActionData and not as an alternative of the variant.
struct BlockActionWithBasePointData {
  BlockActionData action{};
  std::array<BlockConnection, 2> connections{};
  Vector3 point_1011{};
  bool flag_280 = false;
  Vector3 point_1012{};

  friend bool operator==(const BlockActionWithBasePointData&, const BlockActionWithBasePointData&) = default;
};

// The rotate (one connection) and scale (three) actions.
struct RotateScaleActionData {
  BlockActionWithBasePointData base{};
  // Comes in addition to the two connections in base: a rotate action has 2 + 1 = 3 in all, a
  // scale action 2 + 3 = 5.
  std::vector<BlockConnection> connections{};

  friend bool operator==(const RotateScaleActionData&, const RotateScaleActionData&) = default;
};

struct LookupActionData {
  BlockActionData action{};
  int32_t number_92 = 0;
  int32_t number_93 = 0;
  std::vector<LookupEntry> entries{};
  std::vector<std::string> texts_302{};
  bool flag_280 = false;

  friend bool operator==(const LookupActionData&, const LookupActionData&) = default;
};

struct StretchActionData {
  BlockActionData action{};
  std::array<BlockConnection, 2> connections{};
  std::vector<Vector2> frame{};
  std::vector<HandleRun> entities{};
  std::vector<IndexRun> nodes{};
  double real_140 = 0.0;
  double real_141 = 0.0;

  friend bool operator==(const StretchActionData&, const StretchActionData&) = default;
};

// Frame points, handles and the two value lists are separate vectors whose lengths are not tied to
// each other by the type.
struct PolarStretchActionData {
  BlockActionData action{};
  std::array<BlockConnection, 6> connections{};
  std::vector<Vector2> frame_points{};
  std::vector<Handle> handles_331{};
  std::vector<int16_t> values_74{};
  std::vector<int32_t> values_76{};

  friend bool operator==(const PolarStretchActionData&, const PolarStretchActionData&) = default;
};

struct BlockPointParameterData {
  Block1PtParameterData one_point{};
  std::string text_303{};
  std::string text_304{};
  Vector3 point_1011{};

  friend bool operator==(const BlockPointParameterData&, const BlockPointParameterData&) = default;
};

struct BlockBasepointParameterData {
  Block1PtParameterData one_point{};
  Vector3 point_1011{};
  Vector3 point_1012{};

  friend bool operator==(const BlockBasepointParameterData&, const BlockBasepointParameterData&) = default;
};

struct BlockLookupParameterData {
  Block1PtParameterData one_point{};
  int32_t number_94 = 0;
  std::string text_303{};
  std::string text_304{};

  friend bool operator==(const BlockLookupParameterData&, const BlockLookupParameterData&) = default;
};

struct BlockUserParameterData {
  Block1PtParameterData one_point{};
  // A second value, separate from the one in the nested expression. Its value_type is stored
  // beside it and does not follow when the value is replaced.
  EvalValue value{};
  int16_t value_type = 0;
  int16_t number_90 = 0;
  Handle handle_330 = 0;
  std::string text_301{};
  int16_t number_170 = 0;

  friend bool operator==(const BlockUserParameterData&, const BlockUserParameterData&) = default;
};

struct BlockAlignmentParameterData {
  Block2PtParameterData two_point{};
  bool flag_280 = false;

  friend bool operator==(const BlockAlignmentParameterData&, const BlockAlignmentParameterData&) = default;
};

struct BlockLinearParameterData {
  Block2PtParameterData two_point{};
  std::string text_305{};
  std::string text_306{};
  double real_140 = 0.0;
  ValueSet value_set{};

  friend bool operator==(const BlockLinearParameterData&, const BlockLinearParameterData&) = default;
};

struct BlockRotationParameterData {
  Block2PtParameterData two_point{};
  Vector3 point_1011{};
  std::string text_305{};
  std::string text_306{};
  double real_140 = 0.0;
  ValueSet value_set{};

  friend bool operator==(const BlockRotationParameterData&, const BlockRotationParameterData&) = default;
};

struct BlockFlipParameterData {
  Block2PtParameterData two_point{};
  std::string text_305{}, text_306{}, text_307{}, text_308{};
  Vector3 point_1012{};
  int32_t number_96 = 0;
  std::string text_309{};

  friend bool operator==(const BlockFlipParameterData&, const BlockFlipParameterData&) = default;
};

struct BlockXYParameterData {
  Block2PtParameterData two_point{};
  std::string text_305{}, text_306{}, text_307{}, text_308{};
  // real_142 is declared before real_141, so positional initialization has to give them in that
  // order.
  double real_142 = 0.0;
  double real_141 = 0.0;
  ValueSet value_set{};
  ValueSet second_value_set{};

  friend bool operator==(const BlockXYParameterData&, const BlockXYParameterData&) = default;
};

struct BlockPolarParameterData {
  Block2PtParameterData two_point{};
  // Codes 305 and 306 occur twice in this record, so the second pair has names with a prefix. The
  // XY parameter has codes 305 to 308 instead.
  std::string text_305{}, text_306{}, second_text_305{}, second_text_306{};
  double real_140 = 0.0;
  ValueSet value_set{};
  ValueSet second_value_set{};

  friend bool operator==(const BlockPolarParameterData&, const BlockPolarParameterData&) = default;
};

struct BlockVisibilityParameterData {
  Block1PtParameterData one_point{};
  std::vector<Handle> handles_331{};
  std::vector<VisibilityState> states{};
  std::string text_301{};
  std::string text_302{};
  // Separate from one_point.parameter.flag_281, which holds another occurrence of the code.
  bool flag_281 = false;
  bool flag_91 = false;

  friend bool operator==(const BlockVisibilityParameterData&, const BlockVisibilityParameterData&) = default;
};

struct EvalGraphNode {
  Handle handle = 0;
  std::array<int32_t, 4> links{};
  int32_t id = 0;
  int32_t flags = 0;
  int32_t next = 0;
  // The one field of a default node that is not zero, so a node filled with zeros is not equal to
  // a default one.
  uint8_t state = 2;

  friend bool operator==(const EvalGraphNode&, const EvalGraphNode&) = default;
};

struct EvalGraphEdge {
  int32_t code92 = 0;
  int32_t code93 = 0;
  int32_t code94 = 0;
  int32_t first_code91 = 0;
  int32_t second_code91 = 0;
  std::array<int32_t, 5> trailing{};

  friend bool operator==(const EvalGraphEdge&, const EvalGraphEdge&) = default;
};

// Equality depends on the order of both vectors: the same nodes listed in another order make a
// different graph.
struct EvalGraphData {
  std::vector<EvalGraphNode> nodes{};
  std::vector<EvalGraphEdge> edges{};
  int32_t number_96 = 0;
  int32_t number_97 = 0;

  friend bool operator==(const EvalGraphData&, const EvalGraphData&) = default;
};

// Block representation data and the purge preventer.
struct BlockRefVersionData {
  Handle handle_340 = 0;
  int32_t number_70 = 0;

  friend bool operator==(const BlockRefVersionData&, const BlockRefVersionData&) = default;
};

struct BlockGripExprData {
  EvalExprData expr{};
  int32_t number_91 = 0;
  std::string text_300{};

  friend bool operator==(const BlockGripExprData&, const BlockGripExprData&) = default;
};

struct ParamDependencyBodyData {
  // The three integers after this text all come from code 90; only the suffixes of their names
  // keep them apart.
  std::string text_1{};
  int16_t number_90_assoc = 0;
  int16_t number_90_dim = 0;
  int16_t number_90_param = 0;

  friend bool operator==(const ParamDependencyBodyData&, const ParamDependencyBodyData&) = default;
};

// The data of a record; the kind says which object it came from where kinds share a shape. A
// proxy node holds its EvalExprData; the generic and properties-table kinds hold nothing.
using DynamicBlockData = std::variant<
    std::monostate, ShBoxData, ShSphereData, ShCylinderData, ShPyramidData, ShTorusData, ShBooleanData,
    ShFilletData, ShChamferData, ShHistoryData, ShBrepData, ShLoftData, ShRevolveData, ShSweepBaseData,
    BlockRefVersionData, EvalExprData, BlockGripExprData, BlockGripData, BlockOrientedGripData,
    BlockFlipGripData, BlockPointParameterData, BlockBasepointParameterData, BlockLookupParameterData,
    BlockUserParameterData, BlockAlignmentParameterData, BlockLinearParameterData, BlockRotationParameterData,
    BlockFlipParameterData, BlockXYParameterData, BlockPolarParameterData, BlockVisibilityParameterData,
    BlockAngularConstraintParameterData, BlockRadialConstraintParameterData,
    BlockLinearConstraintParameterData, ParamDependencyBodyData, MoveActionData, FlipArrayActionData,
    RotateScaleActionData, LookupActionData, StretchActionData, PolarStretchActionData, EvalGraphData>;

// One dynamic-block or solid-history object as read.
struct DynamicBlockRecord {
  std::string name{};                         // the object name as read
  std::string subclass_marker{"AcDbObject"};  // the name's default marker
  Handle handle = 0;
  Handle owner_handle = 0;
  std::vector<Handle> reactors{};
  // Empty is not the same as a held handle of 0, and the two compare unequal.
  std::optional<Handle> xdictionary{};
  // The default Generic matches the empty default of data. Assigning one does not change the
  // other, so a wedge needs both ShWedge here and a ShBoxData below.
  DynamicBlockKind kind = DynamicBlockKind::Generic;
  // Check the kind or use std::get_if before reading: asking for a type that is not held gives a
  // null pointer from std::get_if and an exception from std::get.
  DynamicBlockData data{};

  friend bool operator==(const DynamicBlockRecord&, const DynamicBlockRecord&) = default;
};

}  // namespace korvidan::dxf_dynblock
