// The associative-framework objects: the record's pairs collected by subclass marker, then the
// payload chosen by the object name.
#include "korvidan/io/dxf/reader/section_reader/associative/associative.h"

#include <string>
#include <vector>

#include "korvidan/document/classes.h"
#include "korvidan/io/dxf/reader/section_reader/associative/assoc_readers.h"
#include "korvidan/support/hex_values.h"

namespace korvidan {

namespace {

using dxf_assoc::AssocKind;
using dxf_assoc::AssocObjectData;

// Reads one associative object from the file in two stages. The first stage takes pairs up to the
// next object, keeps the handle, owner, reactors and extension dictionary aside, and files the
// rest in lists by the subclass marker they stand under. The second stage looks up the normalized
// object name in tables, and the matching row selects the reader that turns the lists into a
// payload. The result is a variant whose index tells apart the kinds that share a payload type. A
// name that matches nothing still gives a record, with an unmatched payload.
struct AssocPayloadName {
  std::string_view name;
  AssocKind kind;
  uint8_t sub_kind;  // annotation body or view parameter kind
};

// Tried first: the dependencies, the action and the network.
constexpr AssocPayloadName kAssocFirstNames[] = {
    {"ASSOCDEPENDENCY", AssocKind::Dependency, 0},
    {"ASSOCVALUEDEPENDENCY", AssocKind::ValueDependency, 0},
    {"ASSOCGEOMDEPENDENCY", AssocKind::GeomDependency, 0},
    {"ASSOCACTION", AssocKind::Action, 0},
    {"ASSOCNETWORK", AssocKind::Network, 0},
};

// The last number is cast straight to an enumeration: the annotation rows follow
// AnnotationBodyKind and the view rows follow ViewParamKind. A change in the order of either has
// to be made here too.
constexpr AssocPayloadName kAssocOtherNames[] = {
    {"ASSOCRESTOREENTITYSTATEACTIONBODY", AssocKind::AnnotationActionBody, 0},
    {"ASSOCMLEADERACTIONBODY", AssocKind::AnnotationActionBody, 1},
    {"ASSOCALIGNEDDIMACTIONBODY", AssocKind::AnnotationActionBody, 2},
    {"ASSOC3POINTANGULARDIMACTIONBODY", AssocKind::AnnotationActionBody, 3},
    {"ASSOCORDINATEDIMACTIONBODY", AssocKind::AnnotationActionBody, 4},
    {"ASSOCROTATEDDIMACTIONBODY", AssocKind::AnnotationActionBody, 5},
    {"ASSOCPERSSUBENTMANAGER", AssocKind::AssocPersSubentManager, 0},
    {"ASSOCEDGEACTIONPARAM", AssocKind::EdgeActionParam, 0},
    {"ASSOC2DCONSTRAINTGROUP", AssocKind::ConstraintGroup, 0},
    {"ASSOCVARIABLE", AssocKind::Variable, 0},
    {"ASSOCACTIONPARAM", AssocKind::ActionParam, 0},
    {"ASSOCCOMPOUNDACTIONPARAM", AssocKind::CompoundActionParam, 0},
    {"ASSOCOSNAPPOINTREFACTIONPARAM", AssocKind::OsnapPointRefActionParam, 0},
    {"ASSOCPOINTREFACTIONPARAM", AssocKind::PointRefActionParam, 0},
    {"ASSOCOBJECTACTIONPARAM", AssocKind::ObjectActionParam, 0},
    {"ASSOCPATHACTIONPARAM", AssocKind::PathActionParam, 0},
    {"ASSOCDIMDEPENDENCYBODY", AssocKind::DimDependencyBody, 0},
    {"ASSOCFACEACTIONPARAM", AssocKind::FaceActionParam, 0},
    {"ASSOCVERTEXACTIONPARAM", AssocKind::VertexActionParam, 0},
    {"ASSOCASMBODYACTIONPARAM", AssocKind::AsmBodyActionParam, 0},
    {"ASSOCARRAYPATHPARAMETERS", AssocKind::ArrayParameters, 0},
    {"ASSOCARRAYPOLARPARAMETERS", AssocKind::ArrayParameters, 0},
    {"ASSOCARRAYMODIFYPARAMETERS", AssocKind::ArrayParameters, 0},
    {"ASSOCARRAYRECTANGULARPARAMETERS", AssocKind::ArrayParameters, 0},
    {"ASSOCARRAYACTIONBODY", AssocKind::ArrayActionBody, 0},
    {"ASSOCARRAYMODIFYACTIONBODY", AssocKind::ArrayModifyActionBody, 0},
    {"DIMASSOC", AssocKind::DimAssoc, 0},
    {"PERSUBENTMGR", AssocKind::PersSubentManager, 0},
    {"ASSOCVIEWREPACTIONBODY", AssocKind::ViewRepActionBody, 0},
    {"ASSOCVIEWBORDERACTIONPARAM", AssocKind::ViewActionParam, 0},
    {"ASSOCVIEWREPACTIONPARAM", AssocKind::ViewActionParam, 1},
    {"ASSOCVIEWSYMBOLACTIONPARAM", AssocKind::ViewActionParam, 2},
    {"ASSOCVIEWSTYLEACTIONPARAM", AssocKind::ViewActionParam, 3},
    {"ASSOCVIEWREPHATCHMANAGER", AssocKind::ViewRepHatchManager, 0},
    {"ASSOCVIEWREPHATCHACTIONPARAM", AssocKind::ViewRepHatchActionParam, 0},
    {"ASSOCVIEWLABELACTIONPARAM", AssocKind::ViewLabelActionParam, 0},
};

// Several kinds share one payload type, so the type alone cannot say which alternative is meant.
// The index names it, and it must agree with the order of the alternatives in AssocObjectData.
template <class Payload, std::size_t Index>
AssocObjectData tagged_payload(Payload data) {
  return AssocObjectData(std::in_place_index<Index>,
                         typename std::variant_alternative_t<Index, AssocObjectData>{std::move(data)});
}

// The version matters only to constraint groups, whose nodes changed their order of pairs.
AssocObjectData assoc_payload_of(const SubclassPairs& pairs, const AssocPayloadName& row,
                                 DwgVersion version) {
  using namespace dxf_assoc;
  switch (row.kind) {
    case AssocKind::Dependency:
      return DependencyPayload{read_dependency_data(pairs)};
    case AssocKind::ValueDependency:
      return read_value_dependency(pairs);
    case AssocKind::GeomDependency:
      return read_geom_dependency(pairs);
    case AssocKind::Action:
      return read_action_data(pairs);
    case AssocKind::Network:
      return read_network_data(pairs);
    case AssocKind::AnnotationActionBody:
      return read_annotation_action_body(pairs, static_cast<AnnotationBodyKind>(row.sub_kind));
    case AssocKind::AssocPersSubentManager:
      return read_assoc_pers_subent_manager(pairs);
    case AssocKind::EdgeActionParam:
      // Edge, object, face, vertex and body parameters all use this payload, at indices 9, 16, 19,
      // 20 and 21. The kind is passed on because the reader picks its markers by it.
      return tagged_payload<GeometryActionParamData, 9>(read_geometry_action_param(pairs, row.kind));
    case AssocKind::ConstraintGroup:
      return read_constraint_group(pairs, version);
    case AssocKind::Variable:
      return read_variable_data(pairs);
    case AssocKind::ActionParam:
      return PlainActionParamData{read_action_param_data(pairs)};
    case AssocKind::CompoundActionParam:
      return CompoundActionParamData{read_compound_param_data(pairs)};
    case AssocKind::OsnapPointRefActionParam:
      return read_osnap_point_ref_param(pairs);
    case AssocKind::PointRefActionParam:
      // Holds the same data as a compound parameter but is stored at its own index, so that the
      // two kinds stay distinct.
      return tagged_payload<CompoundActionParamData, 15>(
          CompoundActionParamData{read_compound_param_data(pairs)});
    case AssocKind::ObjectActionParam:
      return tagged_payload<GeometryActionParamData, 16>(read_geometry_action_param(pairs, row.kind));
    case AssocKind::PathActionParam:
      return read_path_action_param(pairs);
    case AssocKind::DimDependencyBody:
      return read_dim_dependency_body(pairs);
    case AssocKind::FaceActionParam:
      return tagged_payload<GeometryActionParamData, 19>(read_geometry_action_param(pairs, row.kind));
    case AssocKind::VertexActionParam:
      return tagged_payload<GeometryActionParamData, 20>(read_geometry_action_param(pairs, row.kind));
    case AssocKind::AsmBodyActionParam:
      return tagged_payload<GeometryActionParamData, 21>(read_geometry_action_param(pairs, row.kind));
    case AssocKind::ArrayParameters:
      return read_array_parameters(pairs);
    case AssocKind::ArrayActionBody:
      return read_array_action_body(pairs);
    case AssocKind::ArrayModifyActionBody:
      return read_array_modify_action_body(pairs);
    case AssocKind::DimAssoc:
      return read_dim_assoc(pairs);
    case AssocKind::PersSubentManager:
      return read_pers_subent_manager(pairs);
    case AssocKind::ViewRepActionBody:
      return read_view_rep_action_body(pairs);
    case AssocKind::ViewActionParam:
      return read_view_action_param(pairs, static_cast<ViewParamKind>(row.sub_kind));
    case AssocKind::ViewRepHatchManager:
      return read_view_rep_hatch_manager(pairs);
    case AssocKind::ViewRepHatchActionParam:
      return read_view_rep_hatch_param(pairs);
    case AssocKind::ViewLabelActionParam:
      return read_view_label_param(pairs);
    default:
      return Unmatched{};
  }
}

}  // namespace

// Expects the name already normalized, since the rows are compared exactly. The first match wins,
// in the order first names, surface bodies, other names.
AssocObjectData read_assoc_payload(const SubclassPairs& pairs, std::string_view upper_name,
                                   DwgVersion version) {
  for (const AssocPayloadName& row : kAssocFirstNames) {
    if (row.name == upper_name) return assoc_payload_of(pairs, row, version);
  }
  // 255 means that the name is no surface body. Any other value is cast directly, which relies on
  // SurfaceBodyKind having the same order as assoc_class_kind.
  if (const uint8_t surface_kind = assoc_class_kind(upper_name); surface_kind != 255) {
    return dxf_assoc::read_surface_action_body(pairs, static_cast<dxf_assoc::SurfaceBodyKind>(surface_kind));
  }
  for (const AssocPayloadName& row : kAssocOtherNames) {
    if (row.name == upper_name) return assoc_payload_of(pairs, row, version);
  }
  return dxf_assoc::Unmatched{};
}

// Takes pairs until the next code 0 or the end of the input. A read error is handed back and the
// partly filled record is dropped.
Result<dxf_assoc::AssocObjectRecord> read_associative_objects(DxfCodeReader& reader,
                                                              std::string_view object_name,
                                                              DwgVersion document_version,
                                                              ReaderNotes& notes) {
  dxf_assoc::AssocObjectRecord record;
  SubclassPairs pairs;
  std::string marker;
  std::vector<SubclassPair>* marker_pairs = nullptr;  // the list of `marker`, found at its first pair
  std::string group;                                  // the open 102 group; empty when none is open
  bool owner_taken = false;
  for (bool collecting = true; collecting;) {
    Result<std::optional<CodePair>> next = reader.next_pair();
    if (!next) return std::unexpected(std::move(next.error()));
    // The end of the input closes the record just as a code 0 does and is not an error.
    if (!*next) break;
    const CodePair& pair = **next;
    // In this switch, continue means that the pair has been dealt with, while break lets it fall
    // through to be stored under the current marker.
    switch (pair.code) {
      case 0:
        // This pair begins the next object, so it is given back for whoever reads that one.
        reader.push_back(pair);
        collecting = false;
        continue;
      case 5:
        // The first 5 that gives a handle is the record's; a later one is data of its subclass.
        if (record.handle != 0) break;
        record.handle = parse_handle_hex(pair.value);
        continue;
      case 100:
        marker.assign(pair.value);
        // The list of the new marker is looked up only when its first pair arrives, so a marker
        // without pairs adds no list here.
        marker_pairs = nullptr;
        continue;
      // A 102 opens a group with its name or closes it with a brace. Neither pair is stored, but
      // the open name decides what a 330 or 360 inside means.
      case 102:
        if (pair.value == "}") {
          group.clear();
        } else {
          group.assign(pair.value);
        }
        continue;
      case 330:
        if (group == "{ACAD_REACTORS") {
          record.reactors.push_back(parse_handle_hex(pair.value));
          continue;
        }
        // The owner is the first 330 outside a group and ahead of any subclass marker. Later ones
        // are data and are stored, as the payload readers look for them by marker.
        if (!owner_taken && group.empty() && marker.empty()) {
          record.owner = parse_handle_hex(pair.value);
          owner_taken = true;
          continue;
        }
        break;
      case 360:
        // Only a 360 inside this group is the dictionary. Others are handles owned by the payload
        // and go on to the lists.
        if (group == "{ACAD_XDICTIONARY") {
          record.extension_dictionary = parse_handle_hex(pair.value);
          continue;
        }
        break;
      default:
        break;
    }
    // Pairs ahead of the first marker are filed under the empty name. The pointer saves a lookup
    // for each pair, and no other list is created while it is held, because a new marker resets it
    // first.
    if (marker_pairs == nullptr) marker_pairs = &pairs.pairs_of(marker);
    marker_pairs->push_back(SubclassPair{pair.code, std::string(pair.value)});
  }
  // Only the table lookup uses the normalized name. The note, the class name and the record work
  // from the name as it was passed in.
  const std::string upper = normalize_class_name(object_name);
  record.data = read_assoc_payload(pairs, upper, document_version);
  // Checked after the payload is read, because the list readers are what find a count that goes
  // beyond the pairs. One note covers the whole object.
  if (pairs.lists_past_end)
    push_reader_note(notes, kNoteWarning, list_past_end_note(object_name, record.handle));
  record.object_name = std::string(object_name);
  const std::optional<std::string_view> class_name = assoc_class_name(object_name);
  // A name without a known class gets the general one, so the field is filled for unmatched
  // objects as well.
  record.class_name = class_name ? std::string(*class_name) : std::string("AcDbObject");
  record.marker_byte = 255;
  return record;
}

}  // namespace korvidan
