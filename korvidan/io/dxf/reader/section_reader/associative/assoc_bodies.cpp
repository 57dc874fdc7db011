// Action bodies: surface, annotation (restore, multileader and dimension), array, array modify and
// view representation bodies.
#include "korvidan/io/dxf/reader/section_reader/associative/assoc_readers.h"
#include "korvidan/support/hex_values.h"

namespace korvidan::dxf_assoc {

namespace {

// Fills one data struct per family of action body from a record's subclass pairs. Single fields
// are fetched by marker, code and zero-based occurrence, so those fetches may stand in any order;
// the array modify list is read in sequence through a cursor. The surface, array and non-restore
// annotation readers also take the shared part from read_param_based_body_data, and both array
// readers go through one helper. The surface and annotation readers pick the body's own marker
// from a table by the number of its kind.
constexpr std::string_view kActionBody = "AcDbAssocActionBody";

// Indexed by the value of SurfaceBodyKind, so the order is part of the meaning. The case numbers
// in read_surface_action_body follow it too: 1 is Extend, 5 Offset, 7 Trim, 8 Blend, 10 Fillet. A
// name inserted in the middle would shift those after it.
constexpr std::string_view kSurfaceKindMarkers[] = {
    "AcDbAssocPlaneSurfaceActionBody",    "AcDbAssocExtendSurfaceActionBody",
    "AcDbAssocExtrudedSurfaceActionBody", "AcDbAssocLoftedSurfaceActionBody",
    "AcDbAssocNetworkSurfaceActionBody",  "AcDbAssocOffsetSurfaceActionBody",
    "AcDbAssocRevolvedSurfaceActionBody", "AcDbAssocTrimSurfaceActionBody",
    "AcDbAssocBlendSurfaceActionBody",    "AcDbAssocPatchSurfaceActionBody",
    "AcDbAssocFilletSurfaceActionBody",   "AcDbAssocSweptSurfaceActionBody",
    "AcDbAssocEdgeChamferActionBody",     "AcDbAssocEdgeFilletActionBody"};

// The own markers of the annotation bodies, exactly as the files write them.
constexpr std::string_view kAnnotationMarkers[] = {
    "AcDbAssocRestoreEntityStateActionBody", "AcDbAssocMLeaderActionBody",  "ACDBASSOCALIGNEDDIMACTIONBODY",
    "Assoc3PointAngularDimActionBody",       "AssocOrdinatedDimActionBody", "AssocRotatedDimActionBody"};

// Fills a body owned by the caller, so it serves both a plain array body and the one embedded in
// an array modify body.
void read_array_body_into(const SubclassPairs& pairs, ArrayActionBodyData& body) {
  constexpr std::string_view kMarker = "AcDbAssocArrayActionBody";
  body.body_int90 = pairs.group_nth_i32(kActionBody, 90, 0);
  body.param_based = read_param_based_body_data(pairs);
  body.array_int90 = pairs.group_nth_i32(kMarker, 90, 0);
  body.array_text = pairs.group_first_text(kMarker);
  const std::vector<std::string_view> reals = pairs_values(pairs, kMarker, 40);
  // Stops at the shorter of the two lists: three reals set elements 0 to 2 and leave the rest at
  // their initial values, and surplus reals are ignored.
  for (std::size_t i = 0; i < reals.size() && i < body.transform.size(); ++i) {
    // Text that does not parse becomes 0.0 in its own slot, so the later elements keep their
    // places.
    body.transform[i] = parse_pair_f64(reals[i]).value_or(0.0);
  }
}

}  // namespace

SurfaceActionBodyData read_surface_action_body(const SubclassPairs& pairs, SurfaceBodyKind surface_kind) {
  const auto kind = static_cast<uint8_t>(surface_kind);
  constexpr std::string_view kSurface = "AcDbAssocSurfaceActionBody";
  SurfaceActionBodyData body;
  body.kind = kind;
  body.body_int90 = pairs.group_nth_i32(kActionBody, 90, 0);
  body.param_based = read_param_based_body_data(pairs);
  body.surface_int90_a = pairs.group_nth_i32(kSurface, 90, 0);
  body.surface_handle = pairs.group_nth_handle(kSurface, 330, 0);
  body.surface_flag_a = pairs.group_nth_i32(kSurface, 290, 0) != 0;
  // The second 90 and the second 290 under this marker; index 0 would repeat the fields above.
  body.surface_int90_b = pairs.group_nth_i32(kSurface, 90, 1);
  body.surface_flag_b = pairs.group_nth_i32(kSurface, 290, 1) != 0;
  body.surface_int70 = static_cast<int16_t>(pairs.group_nth_i32(kSurface, 70, 0));
  body.path_int90 = pairs.group_nth_i32("AcDbAssocPathBasedSurfaceActionBody", 90, 0);
  // A kind past the table has no marker to look up; the body goes back with the common fields
  // filled.
  if (kind >= std::size(kSurfaceKindMarkers)) return body;
  const std::string_view marker = kSurfaceKindMarkers[kind];
  body.kind_int90 = pairs.group_nth_i32(marker, 90, 0);
  // A kind without a case, such as 0 or 13, gets nothing of its own beyond kind_int90.
  switch (kind) {
    case 1:
      body.extend_byte = static_cast<uint8_t>(pairs.group_nth_i32(marker, 280, 0));
      break;
    case 5:
      body.flags[0] = pairs.group_nth_i32(marker, 290, 0) != 0;
      break;
    case 7:
      body.flags[0] = pairs.group_nth_i32(marker, 290, 0) != 0;
      body.flags[1] = pairs.group_nth_i32(marker, 290, 1) != 0;
      body.trim_real = pairs.group_nth_f64(marker, 40, 0);
      break;
    case 8:
      // Five different codes, 290 to 294, each at its first occurrence, unlike kind 7, where code
      // 290 itself repeats.
      for (int32_t i = 0; i < 5; ++i)
        body.flags[static_cast<std::size_t>(i)] = pairs.group_nth_i32(marker, 290 + i, 0) != 0;
      body.int_a = static_cast<int16_t>(pairs.group_nth_i32(marker, 72, 0));
      body.int_b = static_cast<int16_t>(pairs.group_nth_i32(marker, 73, 0));
      break;
    case 10:
      body.int_a = static_cast<int16_t>(pairs.group_nth_i32(marker, 70, 0));
      // Two 10/20 pairs, interleaved: 10 = 1, 20 = 2, 10 = 3, 20 = 4 give {1, 2, 3, 4}.
      body.fillet_reals = {pairs.group_nth_f64(marker, 10, 0), pairs.group_nth_f64(marker, 20, 0),
                           pairs.group_nth_f64(marker, 10, 1), pairs.group_nth_f64(marker, 20, 1)};
      break;
    default:
      break;
  }
  return body;
}

// Three layouts share this reader: kind 0 holds a handle and a number, kind 1 a counted leader
// list, and kinds 2 to 5 a fixed set of handles.
AnnotationActionBodyData read_annotation_action_body(const SubclassPairs& pairs, AnnotationBodyKind kind) {
  const auto sub_kind = static_cast<uint8_t>(kind);
  AnnotationActionBodyData body;
  body.sub_kind = sub_kind;
  if (sub_kind >= std::size(kAnnotationMarkers)) return body;
  const std::string_view own = kAnnotationMarkers[sub_kind];
  body.own_int90 = pairs.group_nth_i32(own, 90, 0);
  // Returns before the shared part is read, so body_handle and param_based keep their initial
  // values for this kind.
  if (sub_kind == 0) {
    body.restore_handle = pairs.group_nth_handle(own, 330, 0);
    body.restore_body_int90 = pairs.group_nth_i32(kActionBody, 90, 0);
    return body;
  }
  body.body_handle = pairs.group_nth_handle(kActionBody, 330, 0);
  body.body_int90 = pairs.group_nth_i32(kActionBody, 90, 0);
  body.body_int90_b = static_cast<int16_t>(pairs.group_nth_i32(kActionBody, 90, 1));
  body.param_based = read_param_based_body_data(pairs);
  if (sub_kind == 1) {
    // Under the own marker the 90s are, in order, own_int90, this count and then the entry values,
    // hence the i + 2 below. With 90s of 7, 2, 10, 11 and 330s A and B, the entries are (A, 10)
    // and (B, 11).
    const uint32_t count = pair_list_count(pairs.group_nth_i32(own, 90, 1));
    const std::vector<std::string_view> texts90 = pairs_values(pairs, own, 90);
    const std::vector<std::string_view> texts330 = pairs_values(pairs, own, 330);
    // An entry beyond both value lists would hold only defaults: the list ends there.
    for (uint32_t i = 0; i < count && (i < texts330.size() || i + 2 < texts90.size()); ++i) {
      LeaderEntry entry;
      // The two value lists may differ in length; an entry found in one of them keeps the default
      // for its other half.
      if (i < texts330.size()) entry.handle = parse_handle_hex(texts330[i]);
      if (i + 2 < texts90.size()) entry.value = parse_pair_i32(texts90[i + 2]).value_or(0);
      body.leader_entries.push_back(entry);
    }
    // The record promised more entries than it holds: a count of 5 with two 330s and four 90s
    // yields two entries, and the pairs are marked.
    if (body.leader_entries.size() < count) mark_list_past_end(pairs);
    return body;
  }
  // The size of dim_handles, not a count in the record, sets how many 330s are asked for.
  for (std::size_t i = 0; i < body.dim_handles.size(); ++i)
    body.dim_handles[i] = pairs.group_nth_handle(own, 330, i);
  return body;
}

ArrayActionBodyData read_array_action_body(const SubclassPairs& pairs) {
  ArrayActionBodyData body;
  read_array_body_into(pairs, body);
  return body;
}

ArrayModifyActionBodyData read_array_modify_action_body(const SubclassPairs& pairs) {
  ArrayModifyActionBodyData body;
  read_array_body_into(pairs, body.array);
  PairCursor cursor = subclass_cursor(pairs, "AcDbAssocArrayModifyActionBody");
  body.modify_int70 = static_cast<int16_t>(next_code_i32(cursor, 70));
  const uint32_t count = next_count(cursor);
  body.modify_entries.reserve(reserve_for(cursor, count));
  // The count is of triples, not of single numbers: 2 means six 90s.
  for (uint32_t i = 0; cursor.entry_left(i, count); ++i) {
    std::array<int32_t, 3> entry{};
    for (int32_t& value : entry) value = next_code_i32(cursor, 90);
    body.modify_entries.push_back(entry);
  }
  return body;
}

// Unlike the surface and array bodies, this one takes no shared parameter part; apart from the
// common body number, its fields are first occurrences under its own marker.
ViewRepActionBodyData read_view_rep_action_body(const SubclassPairs& pairs) {
  constexpr std::string_view kMarker = "AcDbAssocViewRepActionBody";
  ViewRepActionBodyData body;
  body.body_int90 = pairs.group_nth_i32(kActionBody, 90, 0);
  body.view_int70 = static_cast<int16_t>(pairs.group_nth_i32(kMarker, 70, 0));
  body.view_handle360 = pairs.group_nth_handle(kMarker, 360, 0);
  body.view_int90 = pairs.group_nth_i32(kMarker, 90, 0);
  body.view_real40 = pairs.group_nth_f64(kMarker, 40, 0);
  return body;
}

}  // namespace korvidan::dxf_assoc
