// The dynamic-block reader: the accepted class names, the parts every kind is built from, and the
// dispatch to the families.

#include "korvidan/io/dwg/class_object_readers/dynamic_block_objects.h"

#include <array>
#include <string_view>
#include <utility>

#include "korvidan/io/dwg/class_object_readers/dynamic_block_parts.h"
#include "korvidan/support/unicode_case.h"

namespace korvidan::dwg_class {

// --- Shared parts --------------------------------------------------------------------------------

EvalExprValue dyn_eval_expr_value(ClassFields& f, int16_t type_code) {
  // The code decides both how many fields are consumed and which type is returned. Codes 10 and 11
  // both read a 2D point, for instance.
  switch (type_code) {
    case 1:
      return f.t();
    case 10:
    case 11:
      return f.rd2();
    case 40:
      return f.bd();
    case 70:
      return f.bs();
    case 90:
      return f.bl();
    case 91:
      return f.h();
    // An unlisted code consumes nothing, so the caller's next read starts right after the code.
    // The empty alternative keeps this apart from a value that was read as zero.
    default:
      return std::monostate{};
  }
}

EvalExpr dyn_eval_expr(ClassFields& f) {
  EvalExpr out;
  out.expr_id = f.bl();
  out.major = f.bl();
  out.minor = f.bl();
  out.value_type = f.bs();
  // Depends on value_type from the line above; node_id then follows the value, however long that
  // was.
  out.value = dyn_eval_expr_value(f, out.value_type);
  out.node_id = f.bl();
  return out;
}

// The common start of parameters, grips and actions: an expression, then a name and three numbers.
// A change here moves the fields of every kind built on it.
BlockElement dyn_block_element(ClassFields& f) {
  BlockElement out;
  out.expr = dyn_eval_expr(f);
  out.name = f.t();
  out.element_major = f.bl();
  out.element_minor = f.bl();
  out.element_value = f.bl();
  return out;
}

BlockConnection dyn_connection(ClassFields& f) {
  BlockConnection out;
  out.id = f.bl();
  out.name = f.t();
  return out;
}

std::vector<BlockConnection> dyn_connection_list(ClassFields& f) {
  std::vector<BlockConnection> out;
  // Both streams are named because a connection has a number and a text.
  for (ClassEntries e = f.entries(f.count(), kDataStream | kTextStream, out); e.next();) {
    out.push_back(dyn_connection(f));
  }
  return out;
}

ParameterValueSet dyn_value_set(ClassFields& f) {
  ParameterValueSet out;
  out.flags = f.bl();
  out.minimum = f.bd();
  out.maximum = f.bd();
  out.increment = f.bd();
  // This count is a signed 16-bit value, unlike the f.count() used for most lists here. A count of
  // 3 asks for three values, and 0 or -1 gives an empty list instead of a huge unsigned number.
  const int16_t count = f.bs();
  for (ClassEntries e = f.entries(count < 1 ? 0u : static_cast<uint32_t>(count), kDataStream, out.values);
       e.next();) {
    out.values.push_back(f.bd());
  }
  return out;
}

BlockOnePointParameter dyn_one_point_parameter(ClassFields& f) {
  BlockOnePointParameter out;
  out.element = dyn_block_element(f);
  out.show_properties = f.b();
  out.chain_actions = f.b();
  out.point = f.bd3();
  // Two independent lists, each preceded by its own count, so one may be empty while the other is
  // not.
  out.properties_1 = dyn_connection_list(f);
  out.properties_2 = dyn_connection_list(f);
  out.point_value = f.bl();
  return out;
}

BlockTwoPointParameter dyn_two_point_parameter(ClassFields& f) {
  BlockTwoPointParameter out;
  out.element = dyn_block_element(f);
  out.show_properties = f.b();
  out.chain_actions = f.b();
  out.base_point = f.bd3();
  out.end_point = f.bd3();
  // The number of lists is fixed by the struct and is not stored in the record; only the length of
  // each list is. The loops assign through references to fill the members in place.
  for (auto& list : out.properties) list = dyn_connection_list(f);
  for (int32_t& state : out.property_states) state = f.bl();
  out.base_location = f.bs();
  return out;
}

BlockGrip dyn_grip_base(ClassFields& f) {
  BlockGrip out;
  out.element = dyn_block_element(f);
  out.grip_value_1 = f.bl();
  out.grip_value_2 = f.bl();
  out.location = f.bd3();
  out.insert_cycling = f.b();
  out.insert_cycling_weight = f.bl();
  return out;
}

BlockAction dyn_action_base(ClassFields& f) {
  BlockAction out;
  out.element = dyn_block_element(f);
  out.display_location = f.bd3();
  // Each of the two lists has its count directly in front of its entries, so the count of
  // member_ids can only be read once the dependencies are done.
  for (ClassEntries e = f.entries(f.count(), kHandleStream, out.dependencies); e.next();) {
    out.dependencies.push_back(f.h());
  }
  for (ClassEntries e = f.entries(f.count(), kDataStream, out.member_ids); e.next();) {
    out.member_ids.push_back(f.bl());
  }
  return out;
}

BlockActionWithBasePoint dyn_action_with_base_point(ClassFields& f) {
  BlockActionWithBasePoint out;
  out.action = dyn_action_base(f);
  out.offset = f.bd3();
  // As many connections as the struct holds, with no count in the record. They belong to the base
  // and are separate from those the rotate and scale actions read afterwards.
  for (BlockConnection& c : out.base_connections) c = dyn_connection(f);
  out.dependent = f.b();
  out.base_point = f.bd3();
  return out;
}

namespace {

// The start shared by value and angular constraints: a full two-point parameter followed by one
// handle.
BlockConstraintParameter dyn_constraint_base(ClassFields& f) {
  BlockConstraintParameter out;
  out.parameter = dyn_two_point_parameter(f);
  out.dependency = f.h();
  return out;
}

}  // namespace

BlockValueConstraint dyn_value_constraint(ClassFields& f) {
  BlockValueConstraint out;
  out.base = dyn_constraint_base(f);
  out.expression_name = f.t();
  out.expression_description = f.t();
  out.value = f.bd();
  out.value_set = dyn_value_set(f);
  return out;
}

BlockAngularConstraint dyn_angular_constraint(ClassFields& f) {
  BlockAngularConstraint out;
  out.base = dyn_constraint_base(f);
  // Two further points stand between the base and the names here, and a flag comes before the
  // value set. These make the layout differ from dyn_value_constraint, so the two readers can't be
  // swapped.
  out.first_point = f.bd3();
  out.second_point = f.bd3();
  out.expression_name = f.t();
  out.expression_description = f.t();
  out.angle = f.bd();
  out.both_grips = f.b();
  out.value_set = dyn_value_set(f);
  return out;
}

// --- Names and dispatch --------------------------------------------------------------------------

namespace {

// One row of the lookup table. Several names may lead to the same kind: EVALUATION_GRAPH and
// ACAD_EVALUATION_GRAPH both give 40.
struct DynBlockName {
  std::string_view name;
  uint8_t kind;  // the index in DynamicBlockKinds
};

// Names must be written in upper case, because the lookup upper-cases its input and then compares
// exactly. The kind numbers must also agree with the ranges in read_dyn_kind and the cases in the
// family readers.
constexpr auto kDynBlockNames = std::to_array<DynBlockName>({
    {"BLOCKREPRESENTATION", 0},
    {"ACDB_BLOCKREPRESENTATION_DATA", 0},
    {"DYNAMICBLOCKPURGEPREVENTER", 0},
    {"ACDB_DYNAMICBLOCKPURGEPREVENTER_VERSION", 0},
    {"DYNAMICBLOCKPROXYNODE", 1},
    {"ACDB_DYNAMICBLOCKPROXYNODE", 1},
    {"BLOCKGRIPLOCATIONCOMPONENT", 2},
    {"BLOCKALIGNMENTGRIP", 3},
    {"BLOCKFLIPGRIP", 4},
    {"BLOCKLINEARGRIP", 5},
    {"BLOCKLOOKUPGRIP", 6},
    {"BLOCKPOLARGRIP", 7},
    {"BLOCKROTATIONGRIP", 8},
    {"BLOCKVISIBILITYGRIP", 9},
    {"BLOCKXYGRIP", 10},
    {"BLOCKPROPERTIESTABLEGRIP", 11},
    {"BLOCKALIGNMENTPARAMETER", 12},
    {"BLOCKBASEPOINTPARAMETER", 13},
    {"BLOCKFLIPPARAMETER", 14},
    {"BLOCKLINEARPARAMETER", 15},
    {"BLOCKLOOKUPPARAMETER", 16},
    {"BLOCKPOINTPARAMETER", 17},
    {"BLOCKPOLARPARAMETER", 18},
    {"BLOCKROTATIONPARAMETER", 19},
    {"BLOCKUSERPARAMETER", 20},
    {"BLOCKXYPARAMETER", 21},
    {"BLOCKANGULARCONSTRAINTPARAMETER", 22},
    {"BLOCKDIAMETRICCONSTRAINTPARAMETER", 23},
    {"BLOCKRADIALCONSTRAINTPARAMETER", 24},
    {"BLOCKALIGNEDCONSTRAINTPARAMETER", 25},
    {"BLOCKLINEARCONSTRAINTPARAMETER", 26},
    {"BLOCKHORIZONTALCONSTRAINTPARAMETER", 27},
    {"BLOCKVERTICALCONSTRAINTPARAMETER", 28},
    {"BLOCKPARAMDEPENDENCYBODY", 29},
    {"ACDBBLOCKPARAMDEPENDENCYBODY", 29},
    {"BLOCKMOVEACTION", 30},
    {"BLOCKFLIPACTION", 31},
    {"BLOCKROTATEACTION", 32},
    {"BLOCKSCALEACTION", 33},
    {"BLOCKARRAYACTION", 34},
    {"BLOCKLOOKUPACTION", 35},
    {"BLOCKSTRETCHACTION", 36},
    {"BLOCKPOLARSTRETCHACTION", 37},
    {"BLOCKPROPERTIESTABLE", 38},
    {"BLOCKANGULARCONSTRAINTPARAMETERENTITY", 39},
    {"EVALUATION_GRAPH", 40},
    {"ACAD_EVALUATION_GRAPH", 40},
});

// The length of the longest name in the table, ACDB_DYNAMICBLOCKPURGEPREVENTER_VERSION. Adding a
// longer name means raising this, or the lookup would turn it away before comparing.
constexpr std::size_t kDynBlockNameLimit = 39;

// Upper-cases the name into a fixed local buffer and searches the table from the top, so
// BlockMoveAction finds the row BLOCKMOVEACTION and gives 30. No heap memory is needed for this.
std::optional<uint8_t> dyn_block_kind_of(std::string_view name) {
  // The length check also protects the copy below, which writes one byte per character into a
  // buffer of exactly this size.
  if (name.empty() || name.size() > kDynBlockNameLimit) return std::nullopt;
  std::array<char, kDynBlockNameLimit> bytes{};
  for (std::size_t i = 0; i < name.size(); ++i) bytes[i] = ascii_upper(name[i]);
  // The view takes the length of the name, not of the buffer; otherwise the unused zero bytes
  // would be part of the comparison.
  const std::string_view upper(bytes.data(), name.size());
  for (const DynBlockName& row : kDynBlockNames) {
    if (row.name.size() == upper.size() && row.name == upper) return row.kind;
  }
  return std::nullopt;
}

DynamicBlockKinds read_dyn_kind(ClassFields& f, uint8_t kind) {
  // Each family reader treats its last kind as the default case, so these ranges are what keeps a
  // kind out of the wrong layout.
  if (kind >= 3 && kind <= 11) return read_dyn_grip(f, kind);
  // Kind 39 is an angular constraint too and goes with the parameters despite its distance from 12
  // to 28.
  if ((kind >= 12 && kind <= 28) || kind == 39) return read_dyn_parameter(f, kind);
  if (kind >= 30 && kind <= 37) return read_dyn_action(f, kind);
  // What remains is 0, 1, 2, 29, 38 and 40.
  return read_dyn_companion(f, kind);
}

}  // namespace

std::optional<DynamicBlockObjectData> read_dynamic_block_object(ObjectRecordReader& record,
                                                                std::string_view class_name) {
  // The name is settled before any field reader is created, so an unknown name returns with the
  // record still at its starting position.
  const std::optional<uint8_t> kind = dyn_block_kind_of(class_name);
  if (!kind) return std::nullopt;
  ClassFields f(record, record.version, DwgFormatClass::R2000);
  return DynamicBlockObjectData{read_dyn_kind(f, *kind)};
}

// --- Public part readers -------------------------------------------------------------------------

namespace {

// Sets up the fields for one call and returns what the part reader gives. The fields object ends
// with the call, so a reader passed in must return its result by value, as the four below do.
template <class Read>
auto with_dyn_fields(ObjectRecordReader& record, Read read) {
  ClassFields f(record, record.version, DwgFormatClass::R2000);
  return read(f);
}

}  // namespace

EvalExpr read_eval_expr(ObjectRecordReader& record) {
  return with_dyn_fields(record, dyn_eval_expr);
}
std::vector<BlockConnection> read_connection_list(ObjectRecordReader& record) {
  return with_dyn_fields(record, dyn_connection_list);
}
ParameterValueSet read_parameter_value_set(ObjectRecordReader& record) {
  return with_dyn_fields(record, dyn_value_set);
}
// Uses the same layout as kinds 23 to 28, without the wrapper type that tells those kinds apart.
BlockValueConstraint read_constraint_parameter(ObjectRecordReader& record) {
  return with_dyn_fields(record, dyn_value_constraint);
}

}  // namespace korvidan::dwg_class
