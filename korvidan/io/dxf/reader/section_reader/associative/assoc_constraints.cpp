// Two-dimensional constraint groups: the group header, the nodes in their two layouts and the
// constrained geometry or constraint of each named node.
#include <algorithm>
#include <ranges>
#include <string>
#include <vector>

#include "korvidan/document/classes.h"
#include "korvidan/io/dxf/reader/section_reader/associative/assoc_readers.h"

namespace korvidan::dxf_assoc {

namespace {

// Turns the pairs of one constraint group into a header, a work plane, a list of handles and a
// list of nodes. One cursor runs forward through the header and the nodes, and each read starts
// where the last one stopped, so the order of the calls is the order of the pairs in the file. The
// text that names a node is looked up in a table that gives a kind byte, and the kind selects
// which pairs are read for the node's geometry. The nodes come in more than one layout, told apart
// by looking at the next pairs before any of them is taken.
struct GeometryName {
  std::string_view name;
  uint8_t kind;
};

// Names that share a number share a layout of pairs. They must stay in upper case, because the
// lookup raises the incoming name and then compares exactly.
constexpr GeometryName kGeometryNames[] = {
    {"ACFIXEDCONSTRAINT", 1},
    {"ACNORMALCONSTRAINT", 1},
    {"ACTANGENTCONSTRAINT", 1},
    {"ACCOLINEARCONSTRAINT", 1},
    {"ACMIDPOINTCONSTRAINT", 1},
    {"ACVERTICALCONSTRAINT", 1},
    {"ACSYMMETRICCONSTRAINT", 1},
    {"ACCONCENTRICCONSTRAINT", 1},
    {"ACHORIZONTALCONSTRAINT", 1},
    {"ACPOINTCURVECONSTRAINT", 1},
    {"ACCENTERPOINTCONSTRAINT", 1},
    {"ACEQUALLENGTHCONSTRAINT", 1},
    {"ACEQUALRADIUSCONSTRAINT", 1},
    {"ACEQUALDISTANCECONSTRAINT", 1},
    {"ACPERPENDICULARCONSTRAINT", 1},
    {"ACEQUALCURVATURECONSTRAINT", 1},
    {"ACPOINTCOINCIDENCECONSTRAINT", 1},
    {"ACEQUALHELPPARAMETERCONSTRAINT", 1},
    {"ACANGLECONSTRAINT", 2},
    {"AC3POINTANGLECONSTRAINT", 2},
    {"ACPARALLELCONSTRAINT", 3},
    {"ACDISTANCECONSTRAINT", 4},
    {"ACRADIUSDIAMETERCONSTRAINT", 5},
    {"ACCONSTRAINEDIMPLICITPOINT", 6},
    {"ACCONSTRAINEDPOINT", 7},
    {"ACCONSTRAINEDLINE", 8},
    {"ACCONSTRAINEDDATUMLINE", 8},
    {"ACCONSTRAINEDCONSTRUCTIONLINE", 8},
    {"ACCONSTRAINED2POINTSCONSTRUCTIONLINE", 8},
    {"ACCONSTRAINEDBOUNDEDLINE", 9},
    {"ACCONSTRAINEDCIRCLE", 10},
    {"ACCONSTRAINEDARC", 11},
    {"ACCONSTRAINEDELLIPSE", 12},
    {"ACCONSTRAINEDBOUNDEDELLIPSE", 13},
};

// Raises only a to z, so the result does not depend on the locale: AcConstrainedArc becomes
// ACCONSTRAINEDARC and gives 11.
uint8_t constrained_geometry_kind(std::string_view class_name) {
  std::string upper(class_name);
  std::transform(upper.begin(), upper.end(), upper.begin(),
                 [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; });
  for (const GeometryName& row : kGeometryNames) {
    if (row.name == upper) return row.kind;
  }
  // An unlisted name gives 0, for which the geometry reader takes no pairs and leaves the cursor
  // where it was.
  return 0;
}

// The start shared by kinds 1 to 5 and by 12 and 13. The two flags have the same code and differ
// only by their order.
void read_constraint_header(PairCursor& cursor, ConstrainedGeometry& geometry) {
  geometry.int90 = next_code_i32(cursor, 90);
  geometry.flag_a = next_code_i32(cursor, 290) != 0;
  geometry.flag_b = next_code_i32(cursor, 290) != 0;
}

void read_two_ref_constraint(PairCursor& cursor, ConstrainedGeometry& geometry) {
  read_constraint_header(cursor, geometry);
  geometry.ref_a = next_code_handle(cursor, 340);
  geometry.ref_b = next_code_handle(cursor, 340);
}

// The handle, the 90 and, for a point of a referenced object, its position.
void read_constrained_point(PairCursor& cursor, ConstrainedGeometry& geometry) {
  geometry.handle = next_code_handle(cursor, 330);
  geometry.int90 = next_code_i32(cursor, 90);
  // The position is taken only when it is the very next pair. Without that check the search for a
  // 10 could run on into the pairs of a later node.
  if (geometry.handle != 0 && cursor.code_at(10)) {
    geometry.points[0] = next_code_point(cursor, 10);
    geometry.has_point = true;
  }
}

// The count comes first, then one 90 for each id. The loop also stops when the pairs run out, so
// the list can be shorter than its count.
std::vector<int32_t> read_connected_ids(PairCursor& cursor) {
  const uint32_t count = next_count(cursor);
  std::vector<int32_t> ids;
  ids.reserve(reserve_for(cursor, count));
  for (uint32_t i = 0; cursor.entry_left(i, count); ++i) ids.push_back(next_code_i32(cursor, 90));
  return ids;
}

// The unnamed node that opens the second layout. Its flag has code 290 and follows the connections
// whatever the version, which is why it does not go through read_constraint_node.
ConstraintGroupNode read_first_constraint_node(PairCursor& cursor) {
  ConstraintGroupNode node;
  node.id = next_code_i32(cursor, 90);
  node.connected = read_connected_ids(cursor);
  node.flag_byte = static_cast<uint8_t>(next_code_i32(cursor, 290));
  return node;
}

// With connections 7 and 9, AC1024 gives id, flag, 2, 7, 9, while a later version gives id, 2, 7,
// 9, flag. Reading in the wrong order would search past the connections for the 70 and lose them.
ConstraintGroupNode read_constraint_node(PairCursor& cursor, DwgVersion version) {
  // Up to AC1024 (and for an unknown version) the flag comes before the connections.
  const bool flag_first = static_cast<uint8_t>(version) <= static_cast<uint8_t>(DwgVersion::AC1024);
  ConstraintGroupNode node;
  node.id = next_code_i32(cursor, 90);
  if (flag_first) node.flag_byte = static_cast<uint8_t>(next_code_i32(cursor, 70));
  node.connected = read_connected_ids(cursor);
  if (!flag_first) node.flag_byte = static_cast<uint8_t>(next_code_i32(cursor, 70));
  return node;
}

}  // namespace

// The cursor must stand just after the node's own pairs. The kinds reuse the same fields, so a
// point or integer has a meaning only together with the stored kind.
ConstrainedGeometry read_constrained_geometry(PairCursor& cursor, std::string_view class_name) {
  ConstrainedGeometry geometry;
  geometry.kind = constrained_geometry_kind(class_name);
  switch (geometry.kind) {
    case 1:
      read_constraint_header(cursor, geometry);
      break;
    case 2:
    case 5:
      read_two_ref_constraint(cursor, geometry);
      geometry.byte280 = static_cast<uint8_t>(next_code_i32(cursor, 280));
      break;
    case 3:
      read_constraint_header(cursor, geometry);
      // The header has already filled int90, so the second 90 of this kind goes to int90_b.
      geometry.int90_b = next_code_i32(cursor, 90);
      break;
    case 4:
      read_two_ref_constraint(cursor, geometry);
      geometry.byte280 = static_cast<uint8_t>(next_code_i32(cursor, 280));
      // The point belongs to the constraint only when the byte is not 0. Asking for it regardless
      // would search into the nodes that follow.
      if (geometry.byte280 != 0) {
        geometry.points[0] = next_code_point(cursor, 10);
        geometry.has_point = true;
      }
      break;
    case 6:
      read_constrained_point(cursor, geometry);
      geometry.byte280 = static_cast<uint8_t>(next_code_i32(cursor, 280));
      geometry.int90_b = next_code_i32(cursor, 90);
      geometry.int90_c = next_code_i32(cursor, 90);
      break;
    case 7:
      read_constrained_point(cursor, geometry);
      break;
    // Four kinds share a handle, a 90 and two points. Kind 8 ends there; the others go on with
    // pairs of their own.
    case 8:
    case 9:
    case 10:
    case 11:
      geometry.handle = next_code_handle(cursor, 330);
      geometry.int90 = next_code_i32(cursor, 90);
      geometry.points[0] = next_code_point(cursor, 10);
      geometry.points[1] = next_code_point(cursor, 10);
      if (geometry.kind == 9) {
        geometry.flag = next_code_i32(cursor, 290) != 0;
        geometry.points[2] = next_code_point(cursor, 10);
        geometry.points[3] = next_code_point(cursor, 11);
      } else if (geometry.kind >= 10) {
        // Kinds 10 and 11 both have a third point, which has to be taken before the reals because
        // it stands ahead of them.
        geometry.points[2] = next_code_point(cursor, 10);
        // The reals follow the points directly; circles of some files carry three, and a search for
        // a fourth would run through the nodes after this one.
        for (double& real : geometry.reals) {
          // Stops at the first pair that is not a 40, and the reals not reached keep their
          // defaults.
          if (!cursor.code_at(40)) break;
          real = next_code_f64(cursor, 40);
        }
        if (geometry.kind == 11) {
          geometry.points[3] = next_code_point(cursor, 10);
          geometry.points[4] = next_code_point(cursor, 11);
        }
      }
      break;
    // Unlike kinds 8 to 11, these begin with the constraint header and not with a handle.
    case 12:
    case 13:
      read_constraint_header(cursor, geometry);
      geometry.points[0] = next_code_point(cursor, 10);
      geometry.points[1] = next_code_point(cursor, 11);
      geometry.reals[0] = next_code_f64(cursor, 40);
      if (geometry.kind == 13) {
        geometry.points[2] = next_code_point(cursor, 10);
        geometry.points[3] = next_code_point(cursor, 11);
      }
      break;
    default:
      break;
  }
  return geometry;
}

ConstraintGroupData read_constraint_group(const SubclassPairs& pairs, DwgVersion version) {
  ConstraintGroupData group;
  // Without a marker of its own, the group's data follows the action's data under the action
  // marker. The action's pairs then have to be skipped first, or its 90 would be read as the
  // group's.
  const bool own_marker = has_constraint_group_class(std::views::keys(pairs.by_marker));
  PairCursor cursor = subclass_cursor(pairs, own_marker ? "AcDbAssoc2dConstraintGroup" : "AcDbAssocAction");
  if (!own_marker) skip_action_data(cursor);

  group.group_int90 = next_code_i32(cursor, 90);
  group.flag70 = next_code_i32(cursor, 70) != 0;
  // Each coordinate is read as a pair of its own, so the points depend on the strict 10, 20, 30
  // order.
  for (Vector3& point : group.work_plane) {
    point.x = next_code_f64(cursor, 10);
    point.y = next_code_f64(cursor, 20);
    point.z = next_code_f64(cursor, 30);
  }
  group.handle360 = next_code_handle(cursor, 360);
  const uint32_t handle_count = next_count(cursor);
  group.handles360.reserve(reserve_for(cursor, handle_count));
  for (uint32_t i = 0; cursor.entry_left(i, handle_count); ++i) {
    group.handles360.push_back(next_code_handle(cursor, 360));
  }

  // The count is kept as read. Zero or a negative number is stored too, but no nodes are read for
  // it.
  const int32_t n = next_code_i32(cursor, 90);
  group.node_count = n;
  // Looks two pairs ahead without moving. A 90 followed by a 1 is a count and then a class name;
  // in the other layout the first node starts with its id and its connection count, both 90.
  if (n > 0 && cursor.code_at(90) && cursor.position + 1 < cursor.pairs.size() &&
      cursor.pairs[cursor.position + 1].code == 1) {
    // The layout that files write: a second count, then per node its class name, the node and its
    // geometry or constraint.
    const uint32_t m = next_count(cursor);
    // A node takes at least one pair, so the pairs left are a ceiling for the reservation however
    // large the count is.
    group.nodes.reserve(std::min<std::size_t>(m, cursor.pairs_left()));
    for (uint32_t i = 0; cursor.entry_left(i, m); ++i) {
      std::string name = next_code_text(cursor, 1);
      ConstraintGroupNode node = read_constraint_node(cursor, version);
      node.geometry = read_constrained_geometry(cursor, name);
      // Moved only now, because the geometry reader needed the name to find its kind.
      node.name = std::move(name);
      group.nodes.push_back(std::move(node));
    }
  } else if (n > 0) {
    group.nodes.push_back(read_first_constraint_node(cursor));
    // Kept so that the next 90 can be given back if it proves not to be a count.
    const PairCursor before_m = cursor;
    const uint32_t m = next_count(cursor);
    // The number is taken as a count only if it is not above n and a name follows. For example, n
    // = 3 and then 2 with a code 1 after it means two names, followed by their two nodes.
    if (n >= static_cast<int32_t>(m) && cursor.code_at(1)) {
      // All names stand in one block ahead of the nodes, so each is held here until its node is
      // read.
      struct NamedEntry {
        std::string name;
        int32_t value = 0;
      };
      std::vector<NamedEntry> entries;
      entries.reserve(reserve_for(cursor, m));
      for (uint32_t i = 0; cursor.entry_left(i, m); ++i) {
        NamedEntry entry;
        entry.name = next_code_text(cursor, 1);
        entry.value = next_code_i32(cursor, 90);
        entries.push_back(std::move(entry));
      }
      // Every named entry is a node: its name and id are known even when its own pairs are missing.
      group.nodes.reserve(1 + entries.size());
      for (NamedEntry& entry : entries) {
        ConstraintGroupNode node = read_constraint_node(cursor, version);
        if (node.id == 0) node.id = entry.value;
        node.geometry = read_constrained_geometry(cursor, entry.name);
        node.name = std::move(entry.name);
        group.nodes.push_back(std::move(node));
      }
    } else {
      // The 90 was the id of the next node and not a count, so the cursor goes back to let that
      // node read it.
      cursor = before_m;
      const uint32_t count = pair_list_count(n);
      group.nodes.reserve(std::min<std::size_t>(count, 1 + cursor.pairs_left()));
      // Starts at 1 because the first node is already in the list: n = 3 reads two more. These
      // nodes have no name and no geometry.
      for (uint32_t i = 1; cursor.entry_left(i, count); ++i)
        group.nodes.push_back(read_constraint_node(cursor, version));
    }
  }
  // Works from the pairs and not from this cursor, so it does not matter how far the node reads
  // went.
  group.action = read_action_data(pairs);
  return group;
}

}  // namespace korvidan::dxf_assoc
