// The associative framework reader: the accepted class names, the blocks several kinds share, and
// the dispatch to the readers of each kind.

#include <array>
#include <string_view>
#include <utility>

#include "korvidan/document/classes.h"
#include "korvidan/io/dwg/class_object_readers/assoc_parts.h"
#include "korvidan/io/dwg/class_object_readers/assoc_readers.h"
#include "korvidan/io/dwg/dwg_stream_readers/object_reader/conventions.h"
#include "korvidan/support/unicode_case.h"

namespace korvidan::dwg_class {

// --- Shared blocks -------------------------------------------------------------------------------

std::vector<Handle> assoc_handle_list(ClassFields& f, int32_t count) {
  // The count is the signed BL as the caller read it, so it goes through clamp_count before it
  // bounds the loop. The entries draw on the handle stream alone.
  std::vector<Handle> out;
  for (ClassEntries e = f.entries(object_reader::clamp_count(count), kHandleStream, out); e.next();)
    out.push_back(f.h());
  return out;
}

// Unlike assoc_handle_list, this reads its own count. Each entry takes a flag from the data stream
// and a handle from the handle stream, so both streams are named to the loop.
std::vector<FlaggedHandle> assoc_flagged_handles(ClassFields& f) {
  std::vector<FlaggedHandle> out;
  for (ClassEntries e = f.entries(f.count(), kDataStream | kHandleStream, out); e.next();) {
    FlaggedHandle entry;
    entry.flag = f.b();
    entry.handle = f.h();
    out.push_back(entry);
  }
  return out;
}

namespace {

// The one read that follows a typed value's code; None means that nothing follows it.
enum class AssocValueRead : uint8_t { None, Handle, Text, Short, Long, Double, Byte };

// Both ends belong to the range.
constexpr bool code_in(int code, int low, int high) {
  return code >= low && code <= high;
}

// What a typed value's code reads; the first rule that matches decides.
AssocValueRead assoc_value_read(int16_t stored) {
  // The ranges below do not overlap as they stand, so their order would start to matter only if
  // one of them were widened.
  const int code = stored;
  if (code == 0) return AssocValueRead::None;
  // Every negative code is a handle, as are 5 and 105, which the text ranges around them leave
  // out.
  if (code < 0 || code == 5 || code == 105 || code_in(code, 320, 329) || code_in(code, 390, 399)) {
    return AssocValueRead::Handle;
  }
  if (code_in(code, 1, 4) || code_in(code, 6, 9) || code_in(code, 100, 102) || code_in(code, 300, 309) ||
      code_in(code, 410, 419) || code_in(code, 430, 439) || code_in(code, 470, 479) || code == 999 ||
      code_in(code, 1000, 1009)) {
    return AssocValueRead::Text;
  }
  if (code == 1070) return AssocValueRead::Short;
  if (code == 1071) return AssocValueRead::Long;
  // These codes take no bits after the code itself. The doubles start right behind the first
  // range: 37 reads nothing, 38 reads a BD.
  if (code_in(code, 10, 37) || code_in(code, 110, 139) || code_in(code, 210, 269) ||
      code_in(code, 1010, 1039) || code_in(code, 1043, 1069)) {
    return AssocValueRead::None;
  }
  if (code_in(code, 38, 59) || code_in(code, 140, 149) || code_in(code, 460, 469) ||
      code_in(code, 1040, 1042)) {
    return AssocValueRead::Double;
  }
  if (code_in(code, 60, 79) || code_in(code, 170, 179) || code_in(code, 270, 279) ||
      code_in(code, 370, 389) || code_in(code, 400, 409)) {
    return AssocValueRead::Short;
  }
  if (code_in(code, 80, 99) || code_in(code, 420, 429) || code_in(code, 440, 459))
    return AssocValueRead::Long;
  if (code_in(code, 280, 289)) return AssocValueRead::Byte;
  // Codes that no range names, 150 or 1072 for example, also read nothing.
  return AssocValueRead::None;
}

}  // namespace

// The code is read first and settles which single read follows: 1 takes a text, 5 a handle, 40 a
// BD, 70 a BS, 90 a BL and 280 a raw byte. A code moved to another class changes how many bits are
// consumed, and so every field read after this value.
AssocTypedValue assoc_typed_value(ClassFields& f) {
  AssocTypedValue out;
  out.code = f.bs();
  switch (assoc_value_read(out.code)) {
    // Only the code is kept; the value stays as it was constructed.
    case AssocValueRead::None:
      break;
    case AssocValueRead::Handle:
      out.value = f.h();
      break;
    case AssocValueRead::Text:
      out.value = f.t();
      break;
    case AssocValueRead::Short:
      out.value = f.bs();
      break;
    case AssocValueRead::Long:
      out.value = f.bl();
      break;
    case AssocValueRead::Double:
      out.value = f.bd();
      break;
    case AssocValueRead::Byte:
      out.value = f.rc();
      break;
  }
  return out;
}

// Reads count parameters, each with a list of typed values inside it. An entry may draw on all
// three streams, since a typed value can be data, text or a handle, so both loops name them all.
std::vector<AssocValueParam> assoc_value_params(ClassFields& f, int32_t count) {
  constexpr uint8_t kAll = kDataStream | kTextStream | kHandleStream;
  std::vector<AssocValueParam> out;
  for (ClassEntries e = f.entries(object_reader::clamp_count(count), kAll, out); e.next();) {
    AssocValueParam param;
    param.int_a = f.bl();
    param.name = f.t();
    param.int_b = f.bl();
    // The inner count is read once, after int_b. With a count of 0 the parameter still has its own
    // handle, read below.
    for (ClassEntries v = f.entries(f.count(), kAll, param.values); v.next();) {
      AssocValueEntry entry;
      entry.value = assoc_typed_value(f);
      entry.handle = f.h();
      param.values.push_back(std::move(entry));
    }
    // This handle belongs to the parameter and comes after those of all its values; reading it
    // earlier would shift each of them by one.
    param.handle = f.h();
    out.push_back(std::move(param));
  }
  return out;
}

// The opening block of actions, networks, variables and constraint groups, which read their own
// fields straight after it. The version tested here is the one stored in the record, not the
// drawing's.
AssocActionHeader assoc_action_header(ClassFields& f) {
  AssocActionHeader out;
  out.version = f.bs();
  out.int_a = f.bl();
  out.handle_a = f.h();
  out.handle_b = f.h();
  out.int_b = f.bl();
  out.int_c = f.bl();
  out.flagged_handles = assoc_flagged_handles(f);
  // A version 1 header ends with the flagged handles. From 2 on there follow a short, a handle
  // list, another short and the value parameters. The two shorts are not kept, but they must be
  // read so that the counts after them are found.
  if (out.version >= 2) {
    (void)f.bs();
    out.handles = assoc_handle_list(f, f.bl());
    (void)f.bs();
    out.value_params = assoc_value_params(f, f.bl());
  }
  return out;
}

// The opening block of the plain, value and geometry dependencies. Its layout does not depend on
// the version it reads.
AssocDependencyHeader assoc_dependency_header(ClassFields& f) {
  AssocDependencyHeader out;
  out.version = f.bs();
  out.int_a = f.bl();
  out.flag_1 = f.b();
  out.flag_2 = f.b();
  out.flag_3 = f.b();
  out.flag_4 = f.b();
  out.int_b = f.bl();
  out.handle_a = f.h();
  // The bit tells whether a name was stored and is not itself kept. When it is clear no text is
  // read, and the name stays at its default.
  if (f.b()) out.name = f.t();
  out.handle_b = f.h();
  out.handle_c = f.h();
  out.handle_d = f.h();
  out.int_c = f.bl();
  return out;
}

// Two versions play a part: out.version is a field of the record, while f.version() is the
// drawing's and decides whether int_a is there. Before AC1027 the name follows the record's
// version directly.
AssocParamHeader assoc_named_header(ClassFields& f) {
  AssocParamHeader out;
  out.version = f.bs();
  if (f.version() >= DwgVersion::AC1027) out.int_a = f.bl();
  out.name = f.t();
  return out;
}

// The named header followed by a number, one handle and another number; int_a of the inner header
// still depends on the drawing's version.
AssocParamRefHeader assoc_named_header_with_ref(ClassFields& f) {
  AssocParamRefHeader out;
  out.header = assoc_named_header(f);
  out.int_b = f.bl();
  out.handle = f.h();
  out.int_c = f.bl();
  return out;
}

// The caller picks the form by class: read_assoc_kind passes false for the compound parameter and
// true for the point reference, which goes on after the handle list.
AssocCompoundParam assoc_compound_param(ClassFields& f, bool with_reference) {
  AssocCompoundParam out;
  out.header = assoc_named_header(f);
  out.short_a = f.bs();
  out.short_b = f.bs();
  out.handles = assoc_handle_list(f, f.bl());
  if (with_reference) {
    AssocCompoundReference ref;
    ref.short_c = f.bs();
    ref.ref_count = f.bl();
    ref.handle_a = f.h();
    // Despite its name, ref_count is used only as a test for zero. A value of 3 reads handle_b,
    // int_d and handle_c once, not three times; a value of 0 ends the reference after handle_a.
    if (ref.ref_count != 0) {
      ref.handle_b = f.h();
      ref.int_d = f.bl();
      ref.handle_c = f.h();
    }
    // Assigned only in the form with a reference, so the plain form leaves it at its default.
    out.reference = ref;
  }
  return out;
}

// The block exists only in drawings before AC1027. From that version on nothing is read and a
// default body is returned, so the array and surface bodies can call this without a version test
// of their own.
AssocParamBasedBody assoc_param_based_body(ClassFields& f) {
  AssocParamBasedBody out;
  if (f.version() >= DwgVersion::AC1027) return out;
  out.int_a = f.bl();
  out.int_b = f.bl();
  out.handles = assoc_handle_list(f, f.bl());
  out.int_c = f.bl();
  // This number is both a count and a choice of layout. A value of 2 reads two value parameters
  // and leaves int_d and the handle at their defaults; 0 or a negative number reads a BL and a
  // handle instead. assoc_value_params therefore gets at least 1 from here.
  const int32_t params = f.bl();
  if (params < 1) {
    out.int_d = f.bl();
    out.handle = f.h();
  } else {
    out.value_params = assoc_value_params(f, params);
  }
  return out;
}

// --- Names and dispatch --------------------------------------------------------------------------

namespace {

// Selects the reader, not the class: several names may share one value. The four array parameter
// names all map to ArrayParameters, and the six dimension body names to DimActionBody, told apart
// by sub_kind.
enum class AssocRead : uint8_t {
  Dependency,
  ValueDependency,
  GeomDependency,
  Action,
  Network,
  DimActionBody,
  AssocPersSubentManager,
  EdgeActionParam,
  ConstraintGroup,
  Variable,
  ActionParam,
  CompoundActionParam,
  OsnapPointRefActionParam,
  PointRefActionParam,
  ObjectActionParam,
  PathActionParam,
  DimDependencyBody,
  FaceActionParam,
  VertexActionParam,
  AsmBodyActionParam,
  ArrayParameters,
  ArrayActionBody,
  ArrayModifyActionBody,
  DimAssoc,
  PersSubentManager,
  ViewRepActionBody,
  ViewActionParam,
  ViewRepHatchManager,
  ViewRepHatchActionParam,
  ViewLabelActionParam,
};

// A sub_kind of 0 is the default for rows that do not use it, but also a real kind for two names,
// so it cannot be taken to mean that there is none.
struct AssocClassName {
  std::string_view name;
  AssocRead read;
  uint8_t sub_kind = 0;  // the dimension body's or the view parameter's kind
};

// Every accepted name but the fourteen surface bodies, which assoc_class_kind knows.
constexpr auto kAssocClassNames = std::to_array<AssocClassName>({
    {"ASSOCACTION", AssocRead::Action},
    {"ASSOCNETWORK", AssocRead::Network},
    {"ASSOCDEPENDENCY", AssocRead::Dependency},
    {"ASSOCGEOMDEPENDENCY", AssocRead::GeomDependency},
    {"ASSOCVALUEDEPENDENCY", AssocRead::ValueDependency},
    {"DIMASSOC", AssocRead::DimAssoc},
    {"PERSUBENTMGR", AssocRead::PersSubentManager},
    {"ASSOCVARIABLE", AssocRead::Variable},
    {"ASSOCACTIONPARAM", AssocRead::ActionParam},
    {"ASSOCEDGEACTIONPARAM", AssocRead::EdgeActionParam},
    {"ASSOCPATHACTIONPARAM", AssocRead::PathActionParam},
    {"ASSOCFACEACTIONPARAM", AssocRead::FaceActionParam},
    {"ASSOCARRAYACTIONBODY", AssocRead::ArrayActionBody},
    {"ASSOCMLEADERACTIONBODY", AssocRead::DimActionBody, 1},
    {"ASSOCPERSSUBENTMANAGER", AssocRead::AssocPersSubentManager},
    {"ASSOC2DCONSTRAINTGROUP", AssocRead::ConstraintGroup},
    {"ASSOCOBJECTACTIONPARAM", AssocRead::ObjectActionParam},
    {"ASSOCDIMDEPENDENCYBODY", AssocRead::DimDependencyBody},
    {"ASSOCVERTEXACTIONPARAM", AssocRead::VertexActionParam},
    {"ASSOCVIEWREPACTIONBODY", AssocRead::ViewRepActionBody},
    {"ASSOCASMBODYACTIONPARAM", AssocRead::AsmBodyActionParam},
    {"ASSOCVIEWREPACTIONPARAM", AssocRead::ViewActionParam, 1},
    {"ASSOCCOMPOUNDACTIONPARAM", AssocRead::CompoundActionParam},
    {"ASSOCPOINTREFACTIONPARAM", AssocRead::PointRefActionParam},
    {"ASSOCARRAYPATHPARAMETERS", AssocRead::ArrayParameters},
    {"ASSOCVIEWREPHATCHMANAGER", AssocRead::ViewRepHatchManager},
    {"ASSOCALIGNEDDIMACTIONBODY", AssocRead::DimActionBody, 2},
    {"ASSOCROTATEDDIMACTIONBODY", AssocRead::DimActionBody, 5},
    {"ASSOCARRAYPOLARPARAMETERS", AssocRead::ArrayParameters},
    {"ASSOCVIEWSTYLEACTIONPARAM", AssocRead::ViewActionParam, 3},
    {"ASSOCVIEWLABELACTIONPARAM", AssocRead::ViewLabelActionParam},
    {"ASSOCORDINATEDIMACTIONBODY", AssocRead::DimActionBody, 4},
    {"ASSOCARRAYMODIFYPARAMETERS", AssocRead::ArrayParameters},
    {"ASSOCARRAYMODIFYACTIONBODY", AssocRead::ArrayModifyActionBody},
    {"ASSOCVIEWBORDERACTIONPARAM", AssocRead::ViewActionParam, 0},
    {"ASSOCVIEWSYMBOLACTIONPARAM", AssocRead::ViewActionParam, 2},
    {"ASSOCVIEWREPHATCHACTIONPARAM", AssocRead::ViewRepHatchActionParam},
    {"ASSOCOSNAPPOINTREFACTIONPARAM", AssocRead::OsnapPointRefActionParam},
    {"ASSOC3POINTANGULARDIMACTIONBODY", AssocRead::DimActionBody, 3},
    {"ASSOCARRAYRECTANGULARPARAMETERS", AssocRead::ArrayParameters},
    {"ASSOCRESTOREENTITYSTATEACTIONBODY", AssocRead::DimActionBody, 0},
});

// The longest name that can still match after normalisation ("ACDB" + the 33 of the longest).
constexpr std::size_t kAssocNameLimit = 40;

// The name as normalize_class_name gives it, built in place without allocating; none for a name too
// long to be accepted.
class AssocNameBuffer {
 public:
  // Upper-cases the name, strips the prefix and then maps a few spellings to those of the table.
  // The order counts: with "ACDB" already gone, the last spelling below is matched with or without
  // it.
  explicit AssocNameBuffer(std::string_view name) {
    // A name of 41 characters or more leaves valid_ false. The test also keeps the loop below
    // within bytes_.
    if (name.size() > kAssocNameLimit) return;
    for (std::size_t i = 0; i < name.size(); ++i) bytes_[i] = ascii_upper(name[i]);
    std::string_view upper(bytes_.data(), name.size());
    // "AcDbAssocNetwork" becomes "ASSOCNETWORK". Names with "ACDB" but no "ASSOC" after it keep
    // their prefix, which is why two of them are spelled out in full below.
    if (upper.size() >= 9 && upper.starts_with("ACDBASSOC")) upper.remove_prefix(4);
    if (upper == "ACDBDIMASSOC") {
      upper = "DIMASSOC";
    } else if (upper == "ACDBPERSSUBENTMANAGER") {
      upper = "PERSUBENTMGR";
    } else if (upper == "ASSOCALIGNEDIMACTIONBODY") {
      upper = "ASSOCALIGNEDDIMACTIONBODY";
    }
    view_ = upper;
    // An empty name gets here too and gives an empty view, which matches no row.
    valid_ = true;
  }

  // The view points into this object or at a literal, so it must not be used once the buffer is
  // gone.
  std::optional<std::string_view> view() const {
    if (!valid_) return std::nullopt;
    return view_;
  }

 private:
  // Holds no terminator; the length is known only to view_.
  std::array<char, kAssocNameLimit> bytes_{};
  std::string_view view_;
  bool valid_ = false;
};

// Gives a copy of the matching row. Its name refers to the table's literal and not to the local
// buffer, so the row stays valid after the return.
std::optional<AssocClassName> assoc_class_of(std::string_view name) {
  const AssocNameBuffer buffer(name);
  const std::optional<std::string_view> normalized = buffer.view();
  if (!normalized) return std::nullopt;
  for (const AssocClassName& row : kAssocClassNames) {
    if (row.name.size() == normalized->size() && row.name == *normalized) return row;
  }
  return std::nullopt;
}

// Runs the reader for the row. Kinds made of one shared block are wrapped here directly; the
// others have a function of their own. The switch names every enumerator and has no default, so a
// compiler can warn when a new one lacks its case.
AssocObjectKinds read_assoc_kind(ClassFields& f, const AssocClassName& row) {
  switch (row.read) {
    case AssocRead::Dependency:
      return assoc::Dependency{assoc_dependency_header(f)};
    case AssocRead::ValueDependency:
      return read_assoc_value_dependency(f);
    case AssocRead::GeomDependency:
      return read_assoc_geom_dependency(f);
    case AssocRead::Action:
      return assoc::Action{assoc_action_header(f)};
    case AssocRead::Network:
      return read_assoc_network(f);
    case AssocRead::DimActionBody:
      return read_assoc_dim_action_body(f, row.sub_kind);
    case AssocRead::AssocPersSubentManager:
      return read_assoc_pers_subent_manager(f);
    case AssocRead::EdgeActionParam:
      return read_assoc_edge_param(f);
    case AssocRead::ConstraintGroup:
      return read_assoc_constraint_group(f);
    case AssocRead::Variable:
      return read_assoc_variable(f);
    case AssocRead::ActionParam:
      return assoc::ActionParam{assoc_named_header(f)};
    case AssocRead::CompoundActionParam:
      return assoc::CompoundActionParam{assoc_compound_param(f, false)};
    case AssocRead::OsnapPointRefActionParam:
      return read_assoc_osnap_point_ref_param(f);
    case AssocRead::PointRefActionParam:
      return assoc::PointRefActionParam{assoc_compound_param(f, true)};
    case AssocRead::ObjectActionParam:
      return assoc::ObjectActionParam{assoc_named_header_with_ref(f)};
    case AssocRead::PathActionParam:
      return read_assoc_path_param(f);
    case AssocRead::DimDependencyBody:
      return read_assoc_dim_dependency_body(f);
    case AssocRead::FaceActionParam:
      return read_assoc_face_param(f);
    case AssocRead::VertexActionParam:
      return read_assoc_vertex_param(f);
    case AssocRead::AsmBodyActionParam:
      return read_assoc_asm_body_param(f);
    case AssocRead::ArrayParameters:
      return read_assoc_array_parameters(f);
    case AssocRead::ArrayActionBody:
      return read_assoc_array_action_body(f);
    case AssocRead::ArrayModifyActionBody:
      return read_assoc_array_modify_action_body(f);
    case AssocRead::DimAssoc:
      return assoc::DimAssoc{dim_assoc_record(f)};
    case AssocRead::PersSubentManager:
      return assoc::PersSubentManager{pers_subent_manager_record(f)};
    case AssocRead::ViewRepActionBody:
      return read_assoc_view_rep_action_body(f);
    case AssocRead::ViewActionParam:
      return read_assoc_view_param(f, row.sub_kind);
    case AssocRead::ViewRepHatchManager:
      return read_assoc_view_rep_hatch_manager(f);
    case AssocRead::ViewRepHatchActionParam:
      return read_assoc_view_rep_hatch_param(f);
    case AssocRead::ViewLabelActionParam:
      return read_assoc_view_label_param(f);
  }
  // Reached only with a value outside the enumerators; every named one returns above.
  return assoc::Dependency{};
}

}  // namespace

// Tries the name table first and the surface bodies second, and reads no field until one of them
// has accepted the name. An unknown or overlong name gives nullopt.
std::optional<AssocObjectRecord> read_assoc_object(ObjectRecordReader& record, std::string_view class_name,
                                                   DwgFormatClass format_class, DwgVersion version) {
  ClassFields f(record, version, format_class);
  if (std::optional<AssocClassName> row = assoc_class_of(class_name)) {
    return AssocObjectRecord{read_assoc_kind(f, *row)};
  }
  // The surface names are not in the table, so the name is normalised again here for
  // assoc_class_kind to look up.
  const AssocNameBuffer buffer(class_name);
  if (const std::optional<std::string_view> normalized = buffer.view()) {
    const uint8_t surface_kind = assoc_class_kind(*normalized);
    // 255 is the answer for a name that is no surface body; all other values go on to the reader
    // as the kind.
    if (surface_kind != 255) return AssocObjectRecord{read_assoc_surface_body(f, surface_kind)};
  }
  return std::nullopt;
}

// --- Public block readers ------------------------------------------------------------------------

AssocTypedValue read_assoc_typed_value(ObjectRecordReader& record) {
  // The version is taken from the record itself, while the body reader below is given it by its
  // caller.
  ClassFields f(record, record.version, DwgFormatClass::R2000);
  return assoc_typed_value(f);
}

// With a version of AC1027 or later this reads nothing and gives a default body, as the shared
// block does.
AssocParamBasedBody read_assoc_param_based_body(ObjectRecordReader& record, DwgVersion version) {
  ClassFields f(record, version, DwgFormatClass::R2000);
  return assoc_param_based_body(f);
}

}  // namespace korvidan::dwg_class
