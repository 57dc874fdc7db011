// Action parameters: the shared action-parameter and compound-parameter parts and the payloads of
// the parameter kinds.
#include <string>
#include <vector>

#include "korvidan/io/dxf/reader/section_reader/associative/assoc_readers.h"
#include "korvidan/io/dxf/reader/section_reader/sat_text.h"
#include "korvidan/support/hex_values.h"

namespace korvidan::dxf_assoc {

namespace {

// Reads action parameters, which are built in layers with one subclass marker for each layer. A
// reader first has the shared layer filled in, either the single dependency or the compound part,
// and both of these take the plain parameter data from its own marker. It then adds the values of
// its own kind. Since each layer is found by marker, the layers can be read in any order; only
// reads that share a cursor depend on their sequence.
constexpr std::string_view kSingleDependencyParam = "AcDbAssocSingleDependencyActionParam";

// A template because the geometry, view, hatch and label records are separate types that hold the
// same three fields.
template <class Data>
void read_single_dependency(const SubclassPairs& pairs, Data& data) {
  data.param = read_action_param_data(pairs);
  data.single_int90 = pairs.group_nth_i32(kSingleDependencyParam, 90, 0);
  data.single_handle = pairs.group_nth_handle(kSingleDependencyParam, 330, 0);
}

// The result is stored as a byte that holds the place in the enumeration and not the number from
// the file: 11 becomes 1, 42 becomes 5 and 27 becomes 6. Reordering the enumerators would change
// the stored bytes.
EdgeCurveKind edge_curve_kind(int32_t value) {
  switch (value) {
    case 11:
      return EdgeCurveKind::Value11;
    case 17:
      return EdgeCurveKind::Value17;
    case 19:
      return EdgeCurveKind::Value19;
    case 23:
      return EdgeCurveKind::Value23;
    case 42:
      return EdgeCurveKind::Value42;
    case 27:
      return EdgeCurveKind::Value27;
    default:
      return EdgeCurveKind::Other;
  }
}

// The ACIS text of a body parameter: the code-1 and code-3 texts of the modeler geometry in file
// order; decoded when the format version (the first 70) is 1.
std::string body_param_acis_text(const SubclassPairs& pairs) {
  constexpr std::string_view kMarker = "AcDbModelerGeometry";
  return sat_text_of_groups(pairs, kMarker, static_cast<int16_t>(pairs.group_nth_i32(kMarker, 70, 0)) == 1);
}

}  // namespace

ActionParamData read_action_param_data(const SubclassPairs& pairs) {
  PairCursor cursor = subclass_cursor(pairs, "AcDbAssocActionParam");
  ActionParamData param;
  param.version = static_cast<int16_t>(next_code_i32(cursor, 90));
  // The second 90 is optional. It is read only when it comes next, because a search could
  // otherwise pass over the name.
  if (cursor.code_at(90)) param.int90_b = next_code_i32(cursor, 90);
  param.name = next_code_text(cursor, 1);
  return param;
}

CompoundParamData read_compound_param_data(const SubclassPairs& pairs) {
  PairCursor cursor = subclass_cursor(pairs, "AcDbAssocCompoundActionParam");
  CompoundParamData compound;
  compound.version = static_cast<int16_t>(next_code_i32(cursor, 90));
  compound.int90_b = static_cast<int16_t>(next_code_i32(cursor, 90));
  const uint32_t count = next_count(cursor);
  compound.handles360.reserve(reserve_for(cursor, count));
  for (uint32_t i = 0; cursor.entry_left(i, count); ++i)
    compound.handles360.push_back(next_code_handle(cursor, 360));
  // The tail is optional as a whole. It stays unset when the handles used up the pairs, which
  // keeps a missing tail apart from one that holds zeros.
  if (!cursor.at_end()) {
    CompoundParamTail tail;
    tail.int90_c = static_cast<int16_t>(next_code_i32(cursor, 90));
    tail.int90_d = next_code_i32(cursor, 90);
    PairCursor search = cursor;  // the first 330 is looked at without moving the position
    const SubclassPair* first = search.next_with_code(330);
    // A tail without any 330 gets a handle of 0.
    tail.handle330_a = first ? parse_handle_hex(first->text) : 0;
    // Only a nonzero int90_d brings the further handles. The cursor then moves past the 330
    // already looked at, so that handle330_b takes the second one and not the first again.
    if (tail.int90_d != 0) {
      cursor = search;
      tail.handle330_b = next_code_handle(cursor, 330);
      tail.int90_e = next_code_i32(cursor, 90);
      PairCursor after = cursor;
      tail.handle330_c = next_code_handle(after, 330);
    }
    compound.tail = tail;
  }
  // The plain parameter data has its own marker and cursor, so the position reached above has no
  // effect on it.
  compound.param = read_action_param_data(pairs);
  return compound;
}

OsnapPointRefParamData read_osnap_point_ref_param(const SubclassPairs& pairs) {
  constexpr std::string_view kMarker = "ACDBASSOCOSNAPPOINTREFACTIONPARAM";
  OsnapPointRefParamData data;
  data.compound = read_compound_param_data(pairs);
  data.osnap_int90 = static_cast<int16_t>(pairs.group_nth_i32(kMarker, 90, 0));
  // The second 90 under the marker, picked by its index among the pairs of that code.
  data.osnap_byte = static_cast<uint8_t>(pairs.group_nth_i32(kMarker, 90, 1));
  data.osnap_param = pairs.group_nth_f64(kMarker, 40, 0);
  return data;
}

PathActionParamData read_path_action_param(const SubclassPairs& pairs) {
  PathActionParamData data;
  data.compound = read_compound_param_data(pairs);
  data.path_int90 = pairs.group_nth_i32("AcDbAssocPathActionParam", 90, 0);
  return data;
}

// One record type serves five kinds. The dependency part is filled for each of them, and own_int90
// comes from a different marker depending on the kind.
GeometryActionParamData read_geometry_action_param(const SubclassPairs& pairs, AssocKind kind) {
  GeometryActionParamData data;
  read_single_dependency(pairs, data);
  switch (kind) {
    case AssocKind::ObjectActionParam:
      data.own_int90 = pairs.group_nth_i32("AcDbAssocObjectActionParam", 90, 0);
      break;
    case AssocKind::FaceActionParam:
      data.own_int90 = pairs.group_nth_i32("AcDbAssocFaceActionParam", 90, 0);
      // Only the face parameter has this value, the second 90 under its marker.
      data.face_int90 = pairs.group_nth_i32("AcDbAssocFaceActionParam", 90, 1);
      break;
    case AssocKind::VertexActionParam:
      data.own_int90 = pairs.group_nth_i32("AcDbAssocVertexActionParam", 90, 0);
      data.point = pairs.group_first_point3("AcDbAssocVertexActionParam", 10);
      break;
    case AssocKind::AsmBodyActionParam:
      data.own_int90 = pairs.group_nth_i32("AcDbAssocAsmbodyActionParam", 90, 0);
      // The body's text comes from the modeler geometry marker and not from the parameter's own.
      data.acis_text = body_param_acis_text(pairs);
      break;
    case AssocKind::EdgeActionParam:
      data.own_int90 = pairs.group_nth_i32("AcDbAssocEdgeActionParam", 90, 0);
      // The first 90 is the parameter's own number and the second selects the curve, so the two
      // indices must not be swapped.
      data.edge_kind =
          static_cast<uint8_t>(edge_curve_kind(pairs.group_nth_i32("AcDbAssocEdgeActionParam", 90, 1)));
      data.edge_handle = pairs.group_nth_handle("AcDbAssocEdgeActionParam", 330, 0);
      data.edge_flag290 = pairs.group_nth_i32("AcDbAssocEdgeActionParam", 290, 0) != 0;
      break;
    // Other kinds keep just the dependency part.
    default:
      break;
  }
  return data;
}

ViewActionParamData read_view_action_param(const SubclassPairs& pairs, ViewParamKind kind) {
  const auto view_kind = static_cast<uint8_t>(kind);
  // Indexed by the kind, so the order has to match ViewParamKind: Border is 0 and Style is 3.
  static constexpr std::string_view kOwnMarkers[] = {
      "AcDbAssocViewBorderActionParam", "AcDbAssocViewRepActionParam", "AcDbAssocViewSymbolActionParam",
      "AcDbAssocViewStyleActionParam"};
  ViewActionParamData data;
  read_single_dependency(pairs, data);
  data.object_int90 = pairs.group_nth_i32("AcDbAssocObjectActionParam", 90, 0);
  data.view_kind = view_kind;
  // The kind arrives as a cast byte, and a value of 4 or more would index past the four markers.
  // In that case view_int70 keeps its default.
  if (view_kind < 4)
    data.view_int70 = static_cast<int16_t>(pairs.group_nth_i32(kOwnMarkers[view_kind], 70, 0));
  return data;
}

ViewRepHatchParamData read_view_rep_hatch_param(const SubclassPairs& pairs) {
  constexpr std::string_view kMarker = "AcDbAssocViewRepHatchActionParam";
  ViewRepHatchParamData data;
  read_single_dependency(pairs, data);
  data.object_int90 = pairs.group_nth_i32("AcDbAssocObjectActionParam", 90, 0);
  data.hatch_int70 = static_cast<int16_t>(pairs.group_nth_i32(kMarker, 70, 0));
  // Here 210 starts a whole point, while the label parameter below reads 210 and 220 as two
  // separate reals.
  data.hatch_point = pairs.group_first_point3(kMarker, 210);
  data.hatch_int90_a = pairs.group_nth_i32(kMarker, 90, 0);
  data.hatch_int90_b = pairs.group_nth_i32(kMarker, 90, 1);
  return data;
}

ViewLabelParamData read_view_label_param(const SubclassPairs& pairs) {
  constexpr std::string_view kMarker = "AcDbAssocViewLabelActionParam";
  ViewLabelParamData data;
  read_single_dependency(pairs, data);
  data.object_int90 = pairs.group_nth_i32("AcDbAssocObjectActionParam", 90, 0);
  // Two 70s under one marker, told apart only by their order.
  data.label_int70_a = static_cast<int16_t>(pairs.group_nth_i32(kMarker, 70, 0));
  data.label_int70_b = static_cast<int16_t>(pairs.group_nth_i32(kMarker, 70, 1));
  data.label_real210 = pairs.group_nth_f64(kMarker, 210, 0);
  data.label_real220 = pairs.group_nth_f64(kMarker, 220, 0);
  data.label_byte280 = static_cast<uint8_t>(pairs.group_nth_i32(kMarker, 280, 0));
  return data;
}

ViewRepHatchManagerData read_view_rep_hatch_manager(const SubclassPairs& pairs) {
  PairCursor cursor = subclass_cursor(pairs, "AcDbAssocViewRepHatchManager");
  ViewRepHatchManagerData data;
  data.manager_int70 = static_cast<int16_t>(next_code_i32(cursor, 70));
  const uint32_t count = next_count(cursor);
  data.entries.reserve(reserve_for(cursor, count));
  // Each entry is two 160 values, a 90 and a 330. The two ids share a code, so id_a has to be read
  // before id_b.
  for (uint32_t i = 0; cursor.entry_left(i, count); ++i) {
    HatchManagerEntry entry;
    entry.id_a = next_code160_i64(cursor);
    entry.id_b = next_code160_i64(cursor);
    entry.int90 = next_code_i32(cursor, 90);
    entry.handle = next_code_handle(cursor, 330);
    data.entries.push_back(entry);
  }
  // The manager is a compound parameter as well, and that part is read through its own markers
  // after the entries.
  data.compound = read_compound_param_data(pairs);
  return data;
}

}  // namespace korvidan::dxf_assoc
