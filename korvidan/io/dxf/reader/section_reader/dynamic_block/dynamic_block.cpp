// The dynamic-block and solid-history objects: the record's pairs collected by subclass marker,
// then the data of the kind that the object name gives. Also the evaluation graph and the small
// support records.
#include "korvidan/io/dxf/reader/section_reader/dynamic_block/dynamic_block.h"

#include <string>
#include <vector>

#include "korvidan/io/dxf/reader/section_reader/dynamic_block/db_readers.h"
#include "korvidan/support/hex_values.h"

namespace korvidan {

namespace dxf_dynblock {

// Reads one dynamic-block or solid-history object from the pair stream. read_dynamic_block_objects
// first looks up the object name to get a kind and a marker, then sorts the pairs by subclass
// marker until the next object begins, and keeps the handle, owner, reactors and extension
// dictionary apart. Only when all pairs are collected does read_dynamic_block_data pick the reader
// for the kind. The evaluation graph is read here by walking its list in file order, because nodes
// and edges share codes and can be recognized only by their sequence.
EvalGraphData read_eval_graph(const SubclassPairs& pairs) {
  constexpr std::string_view kMarker = "AcDbEvalGraph";
  EvalGraphData graph;
  const std::vector<SubclassPair>* list = marker_pairs(pairs, kMarker);
  // Without the subclass n is 0, so the loop never runs and the two lambdas never dereference the
  // null list. They do no bounds check themselves and rely on the tests below.
  const std::size_t n = list ? list->size() : 0;
  const auto code_at = [&](std::size_t i) { return (*list)[i].code; };
  const auto value_at = [&](std::size_t i) { return parse_pair_i32((*list)[i].text).value_or(0); };
  std::size_t p = 0;
  while (p < n) {
    // A node is eight consecutive pairs: 91, 93, 95 and 360, then the links, whose codes are not
    // checked. The test on p + 7 covers the last link, so a list of exactly 8 pairs can match only
    // at p = 0. It allows for four links; a larger links array would need a larger bound and step.
    if (p + 7 < n && code_at(p) == 91 && code_at(p + 1) == 93 && code_at(p + 2) == 95 &&
        code_at(p + 3) == 360) {
      EvalGraphNode node;
      node.id = value_at(p);
      node.flags = value_at(p + 1);
      node.next = value_at(p + 2);
      node.handle = parse_handle_hex((*list)[p + 3].text);
      for (std::size_t i = 0; i < node.links.size(); ++i) node.links[i] = value_at(p + 4 + i);
      graph.nodes.push_back(node);
      // Steps over the whole node, so that its links are not examined as the start of another
      // record.
      p += 8;
    } else if (p + 9 < n && code_at(p) == 92 && code_at(p + 1) == 93 && code_at(p + 2) == 94 &&
               code_at(p + 3) == 91 && code_at(p + 4) == 91) {
      // An edge is ten pairs: the codes 92, 93, 94, 91, 91 and then five trailing values at p + 5
      // to p + 9. The bound p + 9 < n and the step of 10 both depend on that length.
      EvalGraphEdge edge;
      edge.code92 = value_at(p);
      edge.code93 = value_at(p + 1);
      edge.code94 = value_at(p + 2);
      edge.first_code91 = value_at(p + 3);
      edge.second_code91 = value_at(p + 4);
      for (std::size_t i = 0; i < edge.trailing.size(); ++i) edge.trailing[i] = value_at(p + 5 + i);
      graph.edges.push_back(edge);
      p += 10;
    } else {
      // A pair that starts neither pattern is passed over alone, so the scan finds the next record
      // again after stray pairs. A node or edge cut short at the end of the list is dropped this
      // way.
      ++p;
    }
  }
  graph.number_96 = pairs_i32(pairs, kMarker, 96);
  graph.number_97 = pairs_i32(pairs, kMarker, 97);
  return graph;
}

}  // namespace dxf_dynblock

namespace {

using dxf_dynblock::DynamicBlockKind;

// The views refer to string literals and stay valid for the whole run, so the lookup can hand them
// out without a copy.
struct DynamicBlockNameRow {
  std::string_view name;
  std::string_view marker;
  DynamicBlockKind kind;
};

// The marker is listed because it cannot be derived from the name: BLOCKROTATEACTION goes with
// AcDbBlockRotationAction. Several names may share a kind, with the same marker or, as for
// RepresentationData, with different ones. The first matching row wins, so a name should appear
// once.
constexpr DynamicBlockNameRow kDynamicBlockNames[] = {
    {"ACSH_BOX_CLASS", "AcDbShBox", DynamicBlockKind::ShBox},
    {"ACSH_WEDGE_CLASS", "AcDbShWedge", DynamicBlockKind::ShWedge},
    {"ACSH_SPHERE_CLASS", "AcDbShSphere", DynamicBlockKind::ShSphere},
    {"ACSH_CYLINDER_CLASS", "AcDbShCylinder", DynamicBlockKind::ShCylinder},
    {"ACSH_CONE_CLASS", "AcDbShCone", DynamicBlockKind::ShCone},
    {"ACSH_PYRAMID_CLASS", "AcDbShPyramid", DynamicBlockKind::ShPyramid},
    {"ACSH_TORUS_CLASS", "AcDbShTorus", DynamicBlockKind::ShTorus},
    {"ACSH_BOOLEAN_CLASS", "AcDbShBoolean", DynamicBlockKind::ShBoolean},
    {"ACSH_BREP_CLASS", "AcDbShBrep", DynamicBlockKind::ShBrep},
    {"ACSH_FILLET_CLASS", "AcDbShFillet", DynamicBlockKind::ShFillet},
    {"ACSH_CHAMFER_CLASS", "AcDbShChamfer", DynamicBlockKind::ShChamfer},
    {"ACSH_SWEEP_CLASS", "AcDbShSweep", DynamicBlockKind::ShSweep},
    {"ACSH_EXTRUSION_CLASS", "AcDbShExtrusion", DynamicBlockKind::ShExtrusion},
    {"ACSH_LOFT_CLASS", "AcDbShLoft", DynamicBlockKind::ShLoft},
    {"ACSH_REVOLVE_CLASS", "AcDbShRevolve", DynamicBlockKind::ShRevolve},
    {"ACSH_HISTORY_CLASS", "AcDbShHistory", DynamicBlockKind::ShHistory},
    {"ACDB_BLOCKREPRESENTATION_DATA", "AcDbBlockRepresentationData", DynamicBlockKind::RepresentationData},
    {"ACDB_DYNAMICBLOCKPURGEPREVENTER_VERSION", "AcDbDynamicBlockPurgePreventer",
     DynamicBlockKind::RepresentationData},
    {"ACDB_DYNAMICBLOCKPROXYNODE", "AcDbDynamicBlockProxyNode", DynamicBlockKind::ProxyNode},
    {"BLOCKGRIPLOCATIONCOMPONENT", "AcDbBlockGripExpr", DynamicBlockKind::GripExpr},
    {"BLOCKALIGNMENTGRIP", "AcDbBlockAlignmentGrip", DynamicBlockKind::AlignmentGrip},
    {"BLOCKFLIPGRIP", "AcDbBlockFlipGrip", DynamicBlockKind::FlipGrip},
    {"BLOCKLINEARGRIP", "AcDbBlockLinearGrip", DynamicBlockKind::LinearGrip},
    {"BLOCKLOOKUPGRIP", "AcDbBlockLookupGrip", DynamicBlockKind::LookupGrip},
    {"BLOCKPOLARGRIP", "AcDbBlockPolarGrip", DynamicBlockKind::PolarGrip},
    {"BLOCKROTATIONGRIP", "AcDbBlockRotationGrip", DynamicBlockKind::RotationGrip},
    {"BLOCKVISIBILITYGRIP", "AcDbBlockVisibilityGrip", DynamicBlockKind::VisibilityGrip},
    {"BLOCKXYGRIP", "AcDbBlockXYGrip", DynamicBlockKind::XYGrip},
    {"BLOCKPROPERTIESTABLEGRIP", "AcDbBlockPropertiesTableGrip", DynamicBlockKind::PropertiesTableGrip},
    {"BLOCKALIGNMENTPARAMETER", "AcDbBlockAlignmentParameter", DynamicBlockKind::AlignmentParameter},
    {"BLOCKBASEPOINTPARAMETER", "AcDbBlockBasepointParameter", DynamicBlockKind::BasepointParameter},
    {"BLOCKFLIPPARAMETER", "AcDbBlockFlipParameter", DynamicBlockKind::FlipParameter},
    {"BLOCKLINEARPARAMETER", "AcDbBlockLinearParameter", DynamicBlockKind::LinearParameter},
    {"BLOCKLOOKUPPARAMETER", "AcDbBlockLookupParameter", DynamicBlockKind::LookupParameter},
    {"BLOCKPOINTPARAMETER", "AcDbBlockPointParameter", DynamicBlockKind::PointParameter},
    {"BLOCKPOLARPARAMETER", "AcDbBlockPolarParameter", DynamicBlockKind::PolarParameter},
    {"BLOCKROTATIONPARAMETER", "AcDbBlockRotationParameter", DynamicBlockKind::RotationParameter},
    {"BLOCKUSERPARAMETER", "AcDbBlockUserParameter", DynamicBlockKind::UserParameter},
    {"BLOCKVISIBILITYPARAMETER", "AcDbBlockVisibilityParameter", DynamicBlockKind::VisibilityParameter},
    {"BLOCKXYPARAMETER", "AcDbBlockXYParameter", DynamicBlockKind::XYParameter},
    {"BLOCKANGULARCONSTRAINTPARAMETER", "AcDbBlockAngularConstraintParameter",
     DynamicBlockKind::AngularConstraintParameter},
    {"BLOCKDIAMETRICCONSTRAINTPARAMETER", "AcDbBlockDiametricConstraintParameter",
     DynamicBlockKind::DiametricConstraintParameter},
    {"BLOCKRADIALCONSTRAINTPARAMETER", "AcDbBlockRadialConstraintParameter",
     DynamicBlockKind::RadialConstraintParameter},
    {"BLOCKALIGNEDCONSTRAINTPARAMETER", "AcDbBlockAlignedConstraintParameter",
     DynamicBlockKind::AlignedConstraintParameter},
    {"BLOCKLINEARCONSTRAINTPARAMETER", "AcDbBlockLinearConstraintParameter",
     DynamicBlockKind::LinearConstraintParameter},
    {"BLOCKHORIZONTALCONSTRAINTPARAMETER", "AcDbBlockHorizontalConstraintParameter",
     DynamicBlockKind::HorizontalConstraintParameter},
    {"BLOCKVERTICALCONSTRAINTPARAMETER", "AcDbBlockVerticalConstraintParameter",
     DynamicBlockKind::VerticalConstraintParameter},
    {"BLOCKPARAMDEPENDENCYBODY", "AcDbBlockParameterDependencyBody",
     DynamicBlockKind::ParameterDependencyBody},
    {"ACDBBLOCKPARAMDEPENDENCYBODY", "AcDbBlockParameterDependencyBody",
     DynamicBlockKind::ParameterDependencyBody},
    {"BLOCKMOVEACTION", "AcDbBlockMoveAction", DynamicBlockKind::MoveAction},
    {"BLOCKFLIPACTION", "AcDbBlockFlipAction", DynamicBlockKind::FlipAction},
    {"BLOCKROTATEACTION", "AcDbBlockRotationAction", DynamicBlockKind::RotateAction},
    {"BLOCKSCALEACTION", "AcDbBlockScaleAction", DynamicBlockKind::ScaleAction},
    {"BLOCKARRAYACTION", "AcDbBlockArrayAction", DynamicBlockKind::ArrayAction},
    {"BLOCKLOOKUPACTION", "AcDbBlockLookupAction", DynamicBlockKind::LookupAction},
    {"BLOCKSTRETCHACTION", "AcDbBlockStretchAction", DynamicBlockKind::StretchAction},
    {"BLOCKPOLARSTRETCHACTION", "AcDbBlockPolarStretchAction", DynamicBlockKind::PolarStretchAction},
    {"BLOCKPROPERTIESTABLE", "AcDbBlockPropertiesTable", DynamicBlockKind::PropertiesTable},
    {"ACAD_EVALUATION_GRAPH", "AcDbEvalGraph", DynamicBlockKind::EvalGraph},
};

// Chooses the reader mostly by ranges of the enumeration, which makes the order of the enumerators
// part of the logic: a new kind placed inside a range goes to that range's reader.
dxf_dynblock::DynamicBlockData read_dynamic_block_data(const SubclassPairs& pairs, std::string_view marker,
                                                       DynamicBlockKind kind, DwgVersion version) {
  using namespace dxf_dynblock;
  const auto index = static_cast<uint8_t>(kind);
  // The range runs from the lowest enumerator to ShRevolve. ShHistory is named separately so that
  // it reaches this reader wherever it stands in the enumeration.
  if (index <= static_cast<uint8_t>(DynamicBlockKind::ShRevolve) || kind == DynamicBlockKind::ShHistory) {
    return read_solid_history(pairs, kind, version);
  }
  if (kind >= DynamicBlockKind::AlignmentGrip && kind <= DynamicBlockKind::PropertiesTableGrip) {
    return read_grip(pairs, kind);
  }
  if (kind >= DynamicBlockKind::AlignmentParameter && kind <= DynamicBlockKind::XYParameter) {
    return read_block_parameter(pairs, kind);
  }
  if (kind >= DynamicBlockKind::AngularConstraintParameter &&
      kind <= DynamicBlockKind::VerticalConstraintParameter) {
    return read_constraint_parameter(pairs, kind);
  }
  if (kind >= DynamicBlockKind::MoveAction && kind <= DynamicBlockKind::PolarStretchAction) {
    return read_block_action_kind(pairs, kind);
  }
  switch (kind) {
    case DynamicBlockKind::RepresentationData:
      // The only case that uses the marker passed in, since two object names with different
      // markers lead to this kind.
      return BlockRefVersionData{pairs_handle(pairs, marker, 340), pairs_i32(pairs, marker, 70)};
    case DynamicBlockKind::ProxyNode:
      // A proxy node carries nothing here beyond the evaluation expression.
      return read_eval_expr(pairs);
    case DynamicBlockKind::GripExpr:
      return BlockGripExprData{read_eval_expr(pairs), pairs_i32(pairs, "AcDbBlockGripExpr", 91),
                               pairs_text(pairs, "AcDbBlockGripExpr", 300)};
    case DynamicBlockKind::ParameterDependencyBody: {
      ParamDependencyBodyData data;
      // Three subclasses of this object each have their own code 90, and only the marker keeps the
      // three numbers apart.
      data.number_90_assoc = static_cast<int16_t>(pairs_i32(pairs, "AcDbAssocDependencyBody", 90));
      data.number_90_dim = static_cast<int16_t>(pairs_i32(pairs, "AcDbImpAssocDimDependencyBodyBase", 90));
      data.text_1 = pairs_text(pairs, "AcDbImpAssocDimDependencyBodyBase", 1);
      data.number_90_param = static_cast<int16_t>(pairs_i32(pairs, "AcDbBlockParameterDependencyBody", 90));
      return data;
    }
    case DynamicBlockKind::EvalGraph:
      return read_eval_graph(pairs);
    default:
      return std::monostate{};  // Generic and PropertiesTable read no value
  }
}

}  // namespace

// Compares the exact name, case included. An unknown name is no error and gives a
// default-constructed result.
DynamicBlockName dynamic_block_name(std::string_view name) {
  for (const DynamicBlockNameRow& row : kDynamicBlockNames) {
    if (row.name == name) return DynamicBlockName{row.kind, row.marker};
  }
  return DynamicBlockName{};
}

// Expects the reader to stand just after the pair that named the object. A read error is returned
// in place of the partial record, while the end of input simply ends the record. An object with an
// unknown name is still consumed up to the next code 0.
Result<dxf_dynblock::DynamicBlockRecord> read_dynamic_block_objects(DxfCodeReader& reader,
                                                                    std::string_view name,
                                                                    DwgVersion version) {
  const DynamicBlockName row = dynamic_block_name(name);
  dxf_dynblock::DynamicBlockRecord record;
  record.name = std::string(name);
  record.subclass_marker = std::string(row.subclass_marker);
  record.kind = row.kind;
  SubclassPairs pairs;
  std::string marker;
  std::vector<SubclassPair>* marker_pairs = nullptr;  // the list of `marker`, found at its first pair
  std::string group;  // the open 102 group; empty when none is open
  bool owner_seen = false;
  // Within the switch, continue means that the pair has been dealt with, whereas break leaves only
  // the switch and lets the pair be stored as subclass data at the bottom of the loop.
  for (bool collecting = true; collecting;) {
    Result<std::optional<CodePair>> next = reader.next_pair();
    if (!next) return std::unexpected(std::move(next.error()));
    if (!*next) break;
    // Refers into next, which lives for this pass only; whatever is kept must be copied.
    const CodePair& pair = **next;
    switch (pair.code) {
      case 0:
        // Code 0 opens the following object, so the pair goes back for the caller to read.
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
        // The cached pointer belongs to the previous marker; without the reset, pairs of the new
        // subclass would be appended to the old list.
        marker_pairs = nullptr;
        continue;
      case 102:
        // Only the group lines themselves are swallowed. Pairs inside a group other than reactors
        // or the extension dictionary go through the ordinary handling.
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
        // The owner is the first 330 outside the reactors group and before any subclass marker.
        // For a reactors group holding 330 A, followed by 330 B, A becomes a reactor and B the
        // owner. Any later 330 is data, such as the handle of a user parameter.
        if (!owner_seen && marker.empty()) {
          record.owner_handle = parse_handle_hex(pair.value);
          owner_seen = true;
          continue;
        }
        break;
      case 360:
        // Outside this group a 360 must reach the subclass list, because read_eval_graph needs it
        // as the fourth pair of a node.
        if (group == "{ACAD_XDICTIONARY") {
          record.xdictionary = parse_handle_hex(pair.value);
          continue;
        }
        break;
      default:
        break;
    }
    // Looked up once for each marker line that has pairs to store. Pairs that come before the
    // first marker are filed under the empty marker.
    if (marker_pairs == nullptr) marker_pairs = &pairs.pairs_of(marker);
    marker_pairs->push_back(SubclassPair{pair.code, std::string(pair.value)});
  }
  // Runs after the loop because the readers search complete lists, in some cases across several
  // subclasses.
  record.data = read_dynamic_block_data(pairs, row.subclass_marker, row.kind, version);
  return record;
}

}  // namespace korvidan
