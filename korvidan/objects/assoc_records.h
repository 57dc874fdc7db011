/*
 * Plain value types hold one decoded object each, with no behaviour beyond comparison and one
 * accessor. Small structs such as ActionData, DependencyData, ActionParamData and
 * CompoundParamData are nested by value as the common part of larger payloads, and each payload is
 * one alternative of AssocObjectData. AssocObjectRecord puts that variant beside the object's
 * handles and names, and its kind() derives the kind from the variant's index, so the order of the
 * alternatives and the numbers of AssocKind must stay in step. Other objects are referred to by
 * handle, not by pointer, so a record can be copied or compared on its own. The equality operators
 * are defaulted, so a member added to a struct takes part in comparison without further work.
 */
#pragma once

// The records of the associative framework as the DXF reader builds them: networks, actions,
// dependencies, action parameters and bodies, constraint groups, array parameters, dimension
// associativity and persistent subentity managers. Fields whose meaning the format does not settle
// are named after their group code and type (int90_a is the first 32-bit integer of code 90).
// The DWG reader keeps its own record of these objects; the kind numbers of the two differ.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "korvidan/geometry/vector.h"
#include "korvidan/support/error.h"

namespace korvidan::dxf_assoc {

// A value typed by the group code that selected it. The alternatives are, in order: Text, None,
// Double, Int32, Int16, Byte, Handle.
struct AssocValue {
  uint16_t code = 0;
  // A default value holds an empty string, not the None state, because the string is the first
  // alternative; None has to be assigned explicitly. Equality needs the same alternative as well
  // as the same number, so a 16-bit 5 and a 32-bit 5 differ. A NaN double makes a value unequal to
  // itself.
  std::variant<std::string, std::monostate, double, int32_t, int16_t, uint8_t, Handle> value{};

  friend bool operator==(const AssocValue&, const AssocValue&) = default;
};

// References of both ownership kinds share one list in ActionData and NetworkData, so their
// relative order is kept and `owned` is the only thing that tells them apart.
struct ActionDependencyRef {
  Handle handle = 0;
  bool owned = false;  // from a 360 pair rather than a 330 pair

  friend bool operator==(const ActionDependencyRef&, const ActionDependencyRef&) = default;
};

struct ActionValueEntry {
  AssocValue value{};
  Handle handle = 0;

  friend bool operator==(const ActionValueEntry&, const ActionValueEntry&) = default;
};

// Used by both ActionData and ParamBasedBodyData, so a change here reaches action and body
// payloads alike. The list `values` may be empty, and its length is the only count of the entries
// kept.
struct ActionValueParam {
  int32_t int90_a = 0;
  std::string name{};
  int32_t int90_b = 0;
  std::vector<ActionValueEntry> values{};
  Handle handle330 = 0;

  friend bool operator==(const ActionValueParam&, const ActionValueParam&) = default;
};

// This is a payload of its own (kind 5) and also the `action` member of networks, variables and
// constraint groups. A new member therefore appears in four alternatives of the variant. There is
// no int90_a: the letters of the integers start at b, after `version`.
struct ActionData {
  int16_t version = 0;
  int32_t int90_b = 0;
  Handle handle330 = 0;
  Handle handle360 = 0;
  int32_t int90_c = 0;
  int32_t int90_d = 0;
  std::vector<ActionDependencyRef> dependencies{};
  std::vector<Handle> owned_handles{};
  std::vector<ActionValueParam> value_params{};

  friend bool operator==(const ActionData&, const ActionData&) = default;
};

// Nested in the surface and array bodies and not an alternative of AssocObjectData, so it reaches
// a record only inside one of those.
struct ParamBasedBodyData {
  int32_t int90_a = 0;
  int32_t int90_b = 0;
  std::vector<Handle> handles360{};
  int32_t int90_c = 0;
  std::vector<ActionValueParam> value_params{};
  int32_t int90_d = 0;
  Handle handle330 = 0;

  friend bool operator==(const ParamBasedBodyData&, const ParamBasedBodyData&) = default;
};

struct NetworkData {
  // The `network_` prefix keeps these integers apart from those of the nested `action`, which has
  // an int90_b of its own.
  int32_t network_int90_a = 0;
  int32_t network_int90_b = 0;
  std::vector<ActionDependencyRef> actions{};
  std::vector<Handle> handles330{};
  ActionData action{};

  friend bool operator==(const NetworkData&, const NetworkData&) = default;
};

struct VariableData {
  ActionData action{};
  int32_t int90_a = 0;
  std::string text_1{}, text_2{}, text_3{}, text_4{};
  AssocValue value{};
  // Tells an absent fifth text from one that is present but empty; text_5 is an empty string in
  // both cases, so test this first.
  bool has_text_5 = false;
  std::string text_5{};
  bool flag290 = false;
  int32_t int90_b = 0;

  friend bool operator==(const VariableData&, const VariableData&) = default;
};

struct DependencyData {
  int16_t version = 0;
  int32_t int90_b = 0;
  bool flag290_a = false;
  bool flag290_b = false;
  bool flag290_c = false;
  bool flag290_d = false;
  int32_t int90_c = 0;
  Handle handle330_a = 0;
  // No value and an empty string are different states and compare unequal, so do not collapse one
  // into the other when copying.
  std::optional<std::string> name{};
  Handle handle330_b = 0;
  Handle handle330_c = 0;
  Handle handle360 = 0;
  int32_t int90_d = 0;

  friend bool operator==(const DependencyData&, const DependencyData&) = default;
};

// The wrapper gives the plain dependency the same `dependency` member as the value and geometry
// dependencies, so generic code can reach the common part by one name in all three.
struct DependencyPayload {
  DependencyData dependency{};

  friend bool operator==(const DependencyPayload&, const DependencyPayload&) = default;
};

struct ValueDependencyData {
  DependencyData dependency{};
  int32_t value_int90 = 0;
  std::string value_name{};
  AssocValue value{};

  friend bool operator==(const ValueDependencyData&, const ValueDependencyData&) = default;
};

// `subent_text` is the class name of the persistent subentity (group 1), `subent_values` its
// numbers (the 90 groups after the name), `subent_flag290` the last 290.
struct GeomDependencyData {
  DependencyData dependency{};
  // Held in 16 bits although most integers of code 90 here have 32; a value outside -32768 to
  // 32767 does not fit, so code that fills it has to deal with the range before narrowing.
  int16_t geom_int90 = 0;
  bool geom_flag290 = false;
  std::string subent_text{};
  std::vector<int32_t> subent_values{};
  bool subent_flag290 = false;

  friend bool operator==(const GeomDependencyData&, const GeomDependencyData&) = default;
};

struct DimDependencyBodyData {
  int16_t body_int90 = 0;
  int16_t base_int90 = 0;
  std::string base_text{};
  int16_t dim_int90 = 0;

  friend bool operator==(const DimDependencyBodyData&, const DimDependencyBodyData&) = default;
};

// The common part of the action parameters. Some payloads hold it directly as `param`; those built
// on CompoundParamData hold it one level deeper, as `compound.param`.
struct ActionParamData {
  int16_t version = 0;
  int32_t int90_b = 0;
  std::string name{};

  friend bool operator==(const ActionParamData&, const ActionParamData&) = default;
};

// These members are present or absent as a group, which is why they form a struct behind one
// optional instead of six separate ones.
struct CompoundParamTail {
  int16_t int90_c = 0;
  int32_t int90_d = 0;
  Handle handle330_a = 0;
  Handle handle330_b = 0;
  Handle handle330_c = 0;
  int32_t int90_e = 0;

  friend bool operator==(const CompoundParamTail&, const CompoundParamTail&) = default;
};

struct CompoundParamData {
  int16_t version = 0;
  int16_t int90_b = 0;
  std::vector<Handle> handles360{};
  // An empty optional is not the same as a tail whose members are all 0, and the two compare
  // unequal; check it before reading through it.
  std::optional<CompoundParamTail> tail{};
  // Brings a second `version`: compound.version and compound.param.version are separate values,
  // and neither follows the other.
  ActionParamData param{};

  friend bool operator==(const CompoundParamData&, const CompoundParamData&) = default;
};

// ASSOCACTIONPARAM.
struct PlainActionParamData {
  ActionParamData param{};

  friend bool operator==(const PlainActionParamData&, const PlainActionParamData&) = default;
};

// ASSOCCOMPOUNDACTIONPARAM and ASSOCPOINTREFACTIONPARAM.
struct CompoundActionParamData {
  // The struct serves two kinds. Kind 13 holds it bare, while kind 15 holds it inside Tagged, so
  // there the path to the name is data.compound.param.name.
  CompoundParamData compound{};

  friend bool operator==(const CompoundActionParamData&, const CompoundActionParamData&) = default;
};

struct OsnapPointRefParamData {
  CompoundParamData compound{};
  int16_t osnap_int90 = 0;
  uint8_t osnap_byte = 0;
  double osnap_param = 0.0;

  friend bool operator==(const OsnapPointRefParamData&, const OsnapPointRefParamData&) = default;
};

struct PathActionParamData {
  CompoundParamData compound{};
  int32_t path_int90 = 0;

  friend bool operator==(const PathActionParamData&, const PathActionParamData&) = default;
};

// The parameters that depend on one object: object, face, vertex, body and edge parameters.
struct GeometryActionParamData {
  // Nothing in this struct says which of its five kinds it belongs to; only the Tagged alternative
  // around it does (9, 16, 19, 20 or 21). Members meant for another kind stay at their defaults,
  // so look at the kind before giving a 0 a meaning.
  ActionParamData param{};
  int32_t single_int90 = 0;
  Handle single_handle = 0;
  int32_t own_int90 = 0;
  int32_t face_int90 = 0;     // face parameters
  Vector3 point{};            // vertex parameters
  std::string acis_text{};    // body parameters
  // This is a position in the list of curve kinds, not the curve kind itself: 23 is stored as 4,
  // and 27, which comes last out of numeric order, as 6.
  uint8_t edge_kind = 0;      // edge parameters: 0 other, 1 to 6 the curve kinds 11, 17, 19, 23, 42, 27
  Handle edge_handle = 0;     // edge parameters
  bool edge_flag290 = false;  // edge parameters

  friend bool operator==(const GeometryActionParamData&, const GeometryActionParamData&) = default;
};

struct ViewActionParamData {
  ActionParamData param{};
  int32_t single_int90 = 0;
  Handle single_handle = 0;
  int32_t object_int90 = 0;
  int16_t view_int70 = 0;
  // All four view parameters share kind 28, so AssocKind alone cannot separate them. The hatch and
  // label parameters have alternatives of their own and do not appear here.
  uint8_t view_kind = 0;  // 0 border, 1 representation, 2 symbol, 3 style

  friend bool operator==(const ViewActionParamData&, const ViewActionParamData&) = default;
};

struct ViewRepHatchParamData {
  ActionParamData param{};
  int32_t single_int90 = 0;
  Handle single_handle = 0;
  int32_t object_int90 = 0;
  int16_t hatch_int70 = 0;
  Vector3 hatch_point{};
  int32_t hatch_int90_a = 0;
  int32_t hatch_int90_b = 0;

  friend bool operator==(const ViewRepHatchParamData&, const ViewRepHatchParamData&) = default;
};

struct ViewLabelParamData {
  ActionParamData param{};
  int32_t single_int90 = 0;
  Handle single_handle = 0;
  int32_t object_int90 = 0;
  int16_t label_int70_a = 0;
  int16_t label_int70_b = 0;
  double label_real210 = 0.0;
  double label_real220 = 0.0;
  uint8_t label_byte280 = 0;

  friend bool operator==(const ViewLabelParamData&, const ViewLabelParamData&) = default;
};

struct HatchManagerEntry {
  int64_t id_a = 0;
  int64_t id_b = 0;
  int32_t int90 = 0;
  Handle handle = 0;

  friend bool operator==(const HatchManagerEntry&, const HatchManagerEntry&) = default;
};

struct ViewRepHatchManagerData {
  int16_t manager_int70 = 0;
  std::vector<HatchManagerEntry> entries{};
  // Declared last, whereas the other payloads built on CompoundParamData declare it first.
  // Positional aggregate initialisation follows declaration order, so the two forms are not
  // interchangeable.
  CompoundParamData compound{};

  friend bool operator==(const ViewRepHatchManagerData&, const ViewRepHatchManagerData&) = default;
};

struct SurfaceActionBodyData {
  // A subdivision within AssocKind::SurfaceActionBody, numbered independently of AssocKind. One
  // struct covers every surface body, so a 0 or false further down may be a value that was read or
  // a default that was left alone; it can be judged only together with this number.
  uint8_t kind = 0;  // the surface body kind of the object name (0 plane ... 13 edge fillet)
  int32_t body_int90 = 0;
  ParamBasedBodyData param_based{};
  int32_t surface_int90_a = 0;
  Handle surface_handle = 0;
  bool surface_flag_a = false;
  int32_t surface_int90_b = 0;
  bool surface_flag_b = false;
  int16_t surface_int70 = 0;
  int32_t path_int90 = 0;
  int32_t kind_int90 = 0;
  std::array<bool, 5> flags{};
  uint8_t extend_byte = 0;
  double trim_real = 0.0;
  int16_t int_a = 0;
  int16_t int_b = 0;
  std::array<double, 4> fillet_reals{};

  friend bool operator==(const SurfaceActionBodyData&, const SurfaceActionBodyData&) = default;
};

struct LeaderEntry {
  Handle handle = 0;
  int32_t value = 0;

  friend bool operator==(const LeaderEntry&, const LeaderEntry&) = default;
};

struct AnnotationActionBodyData {
  // 0 restore entity state, 1 multileader, 2 aligned, 3 three-point angular, 4 ordinate, 5 rotated
  // dimension.
  uint8_t sub_kind = 0;
  // An empty list is the default, so a body without leaders needs no separate flag.
  std::vector<LeaderEntry> leader_entries{};
  Handle body_handle = 0;
  int32_t body_int90 = 0;
  int16_t body_int90_b = 0;
  Handle restore_handle = 0;
  std::array<Handle, 3> dim_handles{};
  int32_t restore_body_int90 = 0;
  int32_t own_int90 = 0;

  friend bool operator==(const AnnotationActionBodyData&, const AnnotationActionBodyData&) = default;
};

struct ArrayActionBodyData {
  int32_t body_int90 = 0;
  ParamBasedBodyData param_based{};
  int32_t array_int90 = 0;
  std::string array_text{};
  // Starts as sixteen zeros, not as the identity matrix, so a transform that was not filled in
  // must not be applied as if it left points unchanged.
  std::array<double, 16> transform{};

  friend bool operator==(const ArrayActionBodyData&, const ArrayActionBodyData&) = default;
};

struct ArrayModifyActionBodyData {
  // The whole array body is nested, so code for plain arrays can be handed this member. Its value
  // parameters are at array.param_based.value_params.
  ArrayActionBodyData array{};
  int16_t modify_int70 = 0;
  std::vector<std::array<int32_t, 3>> modify_entries{};

  friend bool operator==(const ArrayModifyActionBodyData&, const ArrayModifyActionBodyData&) = default;
};

struct ViewRepActionBodyData {
  int32_t body_int90 = 0;
  int16_t view_int70 = 0;
  Handle view_handle360 = 0;
  int32_t view_int90 = 0;
  double view_real40 = 0.0;

  friend bool operator==(const ViewRepActionBodyData&, const ViewRepActionBodyData&) = default;
};

// The geometry or constraint of a constraint-group node; `kind` says which members were read
// (0: none, 1 to 5 constraints, 6 to 13 constrained geometry).
struct ConstrainedGeometry {
  // Decides how the other members are to be read, since the same handles, flags and points serve
  // several kinds. Set it together with the members it selects; nothing here checks that they
  // agree.
  uint8_t kind = 0;
  Handle handle = 0;
  int32_t int90 = 0;
  bool flag_a = false;
  bool flag_b = false;
  Handle ref_a = 0;
  Handle ref_b = 0;
  uint8_t byte280 = 0;
  int32_t int90_b = 0;
  int32_t int90_c = 0;
  // Without this flag, a point equal to the default could not be told from no point at all.
  bool has_point = false;
  bool flag = false;
  std::array<Vector3, 5> points{};  // point, or point_a to point_e, in reading order
  // Fixed in size, as `points` is, so the array length does not tell how many entries were read;
  // that follows from `kind`.
  std::array<double, 4> reals{};

  friend bool operator==(const ConstrainedGeometry&, const ConstrainedGeometry&) = default;
};

struct ConstraintGroupNode {
  int32_t id = 0;
  // Plain integers of the same type as `id`. No check here ensures that each names a node of the
  // same group, so a lookup has to allow for a miss.
  std::vector<int32_t> connected{};
  std::string name{};
  ConstrainedGeometry geometry{};
  uint8_t flag_byte = 0;
  uint8_t byte_b = 0;

  friend bool operator==(const ConstraintGroupNode&, const ConstraintGroupNode&) = default;
};

struct ConstraintGroupData {
  ActionData action{};
  int32_t group_int90 = 0;
  bool flag70 = false;
  std::array<Vector3, 3> work_plane{};
  // A single handle beside the list handles360; the two names differ by one letter and are easily
  // confused.
  Handle handle360 = 0;
  std::vector<Handle> handles360{};
  // Kept apart from nodes.size(), and nothing here holds the two equal. Loop over `nodes` and not
  // up to this number: with a count of 5 and 3 nodes held, nodes[3] is already out of range.
  int32_t node_count = 0;  // the count as read
  std::vector<ConstraintGroupNode> nodes{};

  friend bool operator==(const ConstraintGroupData&, const ConstraintGroupData&) = default;
};

struct ArrayItem {
  int32_t item_int90_a = 0;
  int32_t item_int90_b = 0;
  int32_t item_int90_c = 0;
  int32_t item_int90_d = 0;
  // Stored alongside the has_ members below, with nothing that updates one from the other. Code
  // that edits an item has to keep both in agreement.
  int32_t flags = 0;
  bool has_offset = false;
  Vector3 offset{};
  std::array<double, 16> transform{};
  // When false, second_transform is still there as sixteen zeros, so test the flag and not the
  // contents.
  bool has_second_transform = false;
  std::array<double, 16> second_transform{};
  bool has_handle_a = false;
  Handle handle_a = 0;
  bool has_handle_b = false;
  Handle handle_b = 0;

  friend bool operator==(const ArrayItem&, const ArrayItem&) = default;
};

struct ArrayParametersData {
  int32_t int90_a = 0;
  // As with the nodes of a constraint group, this can differ from items.size(); the list is what
  // bounds a loop.
  int32_t item_count = 0;  // the count as read
  std::vector<ArrayItem> items{};
  std::string text{};
  int32_t int90_b = 0;
  int32_t int90_c = 0;
  int32_t int90_d = 0;

  friend bool operator==(const ArrayParametersData&, const ArrayParametersData&) = default;
};

struct DimAssocPointRef {
  std::string class_name{};
  uint8_t osnap_type = 0;
  // The members for 331, 73, 91 and 301 and those for 332, 74, 92 and 302 are two sets of the same
  // shape. A change to how one is handled probably belongs in the other too, and the digits in the
  // names are the only guard against mixing them.
  std::vector<Handle> handles331{};
  int32_t int73 = 0;
  int32_t int91 = 0;
  std::vector<std::string> texts301{};
  double param40 = 0.0;
  Vector3 point{};
  std::vector<Handle> handles332{};
  int32_t int74 = 0;
  int32_t int92 = 0;
  std::vector<std::string> texts302{};
  bool has_next = false;

  friend bool operator==(const DimAssocPointRef&, const DimAssocPointRef&) = default;
};

struct DimAssocData {
  Handle dimension_handle = 0;
  int32_t assoc_flags = 0;
  bool flag70 = false;
  uint8_t byte71 = 0;
  // Four fixed positions, each with a list of its own that may be empty. Position carries meaning:
  // a reference in slots[2] stays there when slots[0] and slots[1] are empty, so do not compact
  // the array.
  std::array<std::vector<DimAssocPointRef>, 4> slots{};

  friend bool operator==(const DimAssocData&, const DimAssocData&) = default;
};

struct PersSubentManagerData {
  int32_t int90_a = 0;
  int32_t int90_b = 0;
  int32_t int90_c = 0;
  int32_t int90_d = 0;
  int32_t int90_e = 0;
  std::vector<int32_t> list_a{};
  std::vector<int32_t> list_b{};

  friend bool operator==(const PersSubentManagerData&, const PersSubentManagerData&) = default;
};

// Separate from PersSubentManagerData despite the similar members: this one is kind 8 and the
// other kind 26. Here value_e stands between the two lists and a flag follows, so the two cannot
// be filled by the same positional code.
struct AssocPersSubentManagerData {
  int32_t value_a = 0;
  int32_t value_b = 0;
  int32_t value_c = 0;
  int32_t value_d = 0;
  std::vector<int32_t> list_a{};
  int32_t value_e = 0;
  std::vector<int32_t> list_b{};
  bool flag290 = false;

  friend bool operator==(const AssocPersSubentManagerData&, const AssocPersSubentManagerData&) = default;
};

// Being the first alternative, this is what a default-constructed record holds. It has no members,
// so two of them compare equal, and records of this kind differ only by their names, handles and
// other outer members.
struct Unmatched {
  friend bool operator==(const Unmatched&, const Unmatched&) = default;
};

// Distinct types for payloads that share a shape, so that every kind is its own alternative.
template <class T, int Tag>
struct Tagged {
  // The tag is part of the type and is not stored. It makes otherwise identical payloads distinct,
  // which std::get and std::holds_alternative by type require: with two bare
  // GeometryActionParamData alternatives such calls would not compile. By convention the tag
  // equals the alternative's index, but the compiler does not check that.
  T data{};

  friend bool operator==(const Tagged&, const Tagged&) = default;
};

// The payload of an associative record; the alternative index is the kind number.
using AssocObjectData = std::variant<Unmatched,                            // 0
                                     DependencyPayload,                    // 1 Dependency
                                     ValueDependencyData,                  // 2
                                     GeomDependencyData,                   // 3
                                     SurfaceActionBodyData,                // 4
                                     ActionData,                           // 5 Action
                                     NetworkData,                          // 6
                                     AnnotationActionBodyData,             // 7
                                     AssocPersSubentManagerData,           // 8
                                     Tagged<GeometryActionParamData, 9>,   // 9 EdgeActionParam
                                     ConstraintGroupData,                  // 10
                                     VariableData,                         // 11
                                     PlainActionParamData,                 // 12 ActionParam
                                     CompoundActionParamData,              // 13 CompoundActionParam
                                     OsnapPointRefParamData,               // 14
                                     Tagged<CompoundActionParamData, 15>,  // 15 PointRefActionParam
                                     Tagged<GeometryActionParamData, 16>,  // 16 ObjectActionParam
                                     PathActionParamData,                  // 17
                                     DimDependencyBodyData,                // 18
                                     Tagged<GeometryActionParamData, 19>,  // 19 FaceActionParam
                                     Tagged<GeometryActionParamData, 20>,  // 20 VertexActionParam
                                     Tagged<GeometryActionParamData, 21>,  // 21 AsmBodyActionParam
                                     ArrayParametersData,                  // 22
                                     ArrayActionBodyData,                  // 23
                                     ArrayModifyActionBodyData,            // 24
                                     DimAssocData,                         // 25
                                     PersSubentManagerData,                // 26
                                     ViewRepActionBodyData,                // 27
                                     ViewActionParamData,                  // 28
                                     ViewRepHatchManagerData,              // 29
                                     ViewRepHatchParamData,                // 30
                                     ViewLabelParamData>;                  // 31

// The kind numbers of AssocObjectData.
enum class AssocKind : uint8_t {
  // Each number must equal the index of its alternative in AssocObjectData. Inserting an
  // alternative before PlainActionParamData, for example, would move that payload from 12 to 13,
  // and its records would then report CompoundActionParam, with no compile error.
  Unmatched = 0,
  Dependency = 1,
  ValueDependency = 2,
  GeomDependency = 3,
  SurfaceActionBody = 4,
  Action = 5,
  Network = 6,
  AnnotationActionBody = 7,
  AssocPersSubentManager = 8,
  EdgeActionParam = 9,
  ConstraintGroup = 10,
  Variable = 11,
  ActionParam = 12,
  CompoundActionParam = 13,
  OsnapPointRefActionParam = 14,
  PointRefActionParam = 15,
  ObjectActionParam = 16,
  PathActionParam = 17,
  DimDependencyBody = 18,
  FaceActionParam = 19,
  VertexActionParam = 20,
  AsmBodyActionParam = 21,
  ArrayParameters = 22,
  ArrayActionBody = 23,
  ArrayModifyActionBody = 24,
  DimAssoc = 25,
  PersSubentManager = 26,
  ViewRepActionBody = 27,
  ViewActionParam = 28,
  ViewRepHatchManager = 29,
  ViewRepHatchActionParam = 30,
  // A new kind goes after this one with the number 32, and its payload at the end of the variant,
  // so that the existing numbers keep their meaning.
  ViewLabelActionParam = 31,
};

// One object of the associative framework.
struct AssocObjectRecord {
  // Absence is distinct from a handle of 0: the two compare unequal.
  std::optional<Handle> extension_dictionary{};
  std::vector<Handle> reactors{};
  // Can separate objects that share one kind number, such as the four view parameters of kind 28.
  std::string object_name{};  // as the file wrote it
  std::string class_name{};
  AssocObjectData data{};
  Handle handle = 0;
  Handle owner = 0;
  // Starts at 255, unlike the other byte members, which start at 0; a 0 here was therefore stored
  // deliberately.
  uint8_t marker_byte = 255;

  // Derived on each call from the alternative held, so it cannot go stale when `data` is assigned.
  // If an assignment throws and leaves the variant without a value, index() is variant_npos and
  // the cast gives 255, which is no enumerator; a switch over the kinds needs a default for it.
  AssocKind kind() const { return static_cast<AssocKind>(data.index()); }

  // Compares identity as well as content: two objects with equal payloads but different handles or
  // owners are unequal, and so are two whose reactors come in another order. Compare `data` alone
  // to ask whether the payloads match.
  friend bool operator==(const AssocObjectRecord&, const AssocObjectRecord&) = default;
};

}  // namespace korvidan::dxf_assoc
