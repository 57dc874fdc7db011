// The nodes of two-dimensional constraint groups: the node header and the body that the node's
// class name selects.

#include <algorithm>
#include <array>
#include <string_view>

#include "korvidan/io/dwg/class_object_readers/assoc_parts.h"
#include "korvidan/io/dwg/class_object_readers/assoc_readers.h"
#include "korvidan/support/unicode_case.h"

namespace korvidan::dwg_class {

namespace {

// Decodes constraint-group nodes in two steps: a header with the node's id, links and status, then
// a body whose layout is chosen by class name. The name is looked up in a table that maps many
// class names to few layouts, and a switch on the layout reads the fields in stored order. Small
// helpers read the prefixes that several layouts share. The group readers call the functions
// taking a ClassFields, and the public ones at the end wrap a bare record for the same code.
enum class NodeBody : uint8_t {
  Point,
  ImplicitPoint,
  Line,
  BoundedLine,
  Circle,
  Arc,
  Ellipse,
  BoundedEllipse,
  Parallel,
  Angle,
  RadiusDiameter,
  Distance,
  Geometric,
};

// One row of the lookup table; the view points at a string literal, so it stays valid for the
// whole run.
struct NodeClassName {
  std::string_view name;
  NodeBody body;
};

// Names here must be in upper case, because only the incoming name is folded before the
// comparison; a row with a lower-case letter would never match. A class that shares an existing
// layout needs just a new row, while a new layout also needs an enumerator and a case in
// constraint_node_data.
constexpr auto kNodeClassNames = std::to_array<NodeClassName>({
    {"ACCONSTRAINEDPOINT", NodeBody::Point},
    {"ACCONSTRAINEDIMPLICITPOINT", NodeBody::ImplicitPoint},
    {"ACCONSTRAINEDLINE", NodeBody::Line},
    {"ACCONSTRAINEDDATUMLINE", NodeBody::Line},
    {"ACCONSTRAINEDCONSTRUCTIONLINE", NodeBody::Line},
    {"ACCONSTRAINED2POINTSCONSTRUCTIONLINE", NodeBody::Line},
    {"ACCONSTRAINEDBOUNDEDLINE", NodeBody::BoundedLine},
    {"ACCONSTRAINEDCIRCLE", NodeBody::Circle},
    {"ACCONSTRAINEDARC", NodeBody::Arc},
    {"ACCONSTRAINEDELLIPSE", NodeBody::Ellipse},
    {"ACCONSTRAINEDBOUNDEDELLIPSE", NodeBody::BoundedEllipse},
    {"ACPARALLELCONSTRAINT", NodeBody::Parallel},
    {"ACANGLECONSTRAINT", NodeBody::Angle},
    {"AC3POINTANGLECONSTRAINT", NodeBody::Angle},
    {"ACRADIUSDIAMETERCONSTRAINT", NodeBody::RadiusDiameter},
    {"ACDISTANCECONSTRAINT", NodeBody::Distance},
    {"ACFIXEDCONSTRAINT", NodeBody::Geometric},
    {"ACNORMALCONSTRAINT", NodeBody::Geometric},
    {"ACTANGENTCONSTRAINT", NodeBody::Geometric},
    {"ACCOLINEARCONSTRAINT", NodeBody::Geometric},
    {"ACMIDPOINTCONSTRAINT", NodeBody::Geometric},
    {"ACVERTICALCONSTRAINT", NodeBody::Geometric},
    {"ACSYMMETRICCONSTRAINT", NodeBody::Geometric},
    {"ACCONCENTRICCONSTRAINT", NodeBody::Geometric},
    {"ACHORIZONTALCONSTRAINT", NodeBody::Geometric},
    {"ACPOINTCURVECONSTRAINT", NodeBody::Geometric},
    {"ACCENTERPOINTCONSTRAINT", NodeBody::Geometric},
    {"ACEQUALLENGTHCONSTRAINT", NodeBody::Geometric},
    {"ACEQUALRADIUSCONSTRAINT", NodeBody::Geometric},
    {"ACEQUALDISTANCECONSTRAINT", NodeBody::Geometric},
    {"ACPERPENDICULARCONSTRAINT", NodeBody::Geometric},
    {"ACEQUALCURVATURECONSTRAINT", NodeBody::Geometric},
    {"ACPOINTCOINCIDENCECONSTRAINT", NodeBody::Geometric},
    {"ACEQUALHELPPARAMETERCONSTRAINT", NodeBody::Geometric},
});

// The name equals `upper` when its ASCII letters are upper-cased; no other character changes.
bool node_name_matches(std::string_view name, std::string_view upper) {
  // Equal lengths keep the index below within both views and stop a name from matching on its
  // prefix alone.
  if (name.size() != upper.size()) return false;
  for (std::size_t i = 0; i < name.size(); ++i) {
    if (ascii_upper(name[i]) != upper[i]) return false;
  }
  return true;
}

// Scans the table in order and returns the first match; an empty result means that the layout is
// unknown.
std::optional<NodeBody> node_body_of(std::string_view name) {
  if (name.empty()) return std::nullopt;
  for (const NodeClassName& row : kNodeClassNames) {
    if (node_name_matches(name, row.name)) return row.body;
  }
  return std::nullopt;
}

// Reads N consecutive points. Callers give N explicitly, and it must agree with the stored layout,
// since a wrong N moves every field after the vectors.
template <std::size_t N>
std::array<Vector3, N> node_vectors(ClassFields& f) {
  std::array<Vector3, N> out{};
  for (Vector3& v : out) v = f.bd3();
  return out;
}

}  // namespace

NodeIdFlags node_id_and_flags(ClassFields& f) {
  NodeIdFlags out;
  // The stored long is signed and kept as its unsigned bit pattern, so -1 becomes 4294967295.
  out.id = static_cast<uint32_t>(f.bl());
  out.flag_a = f.b();
  out.flag_b = f.b();
  return out;
}

// Starts like node_id_and_flags and adds two handles. In a record without a handle stream these
// come from the data stream, so they must stay after the flags and before the mode byte that the
// callers read next.
DimensionalConstraintHeader dimensional_constraint_header(ClassFields& f) {
  DimensionalConstraintHeader out;
  out.id = static_cast<uint32_t>(f.bl());
  out.flag_a = f.b();
  out.flag_b = f.b();
  out.first_handle = f.h();
  out.second_handle = f.h();
  return out;
}

ConstraintGroupNode constraint_node_header(ClassFields& f, DwgVersion version) {
  ConstraintGroupNode node;
  node.id = static_cast<uint32_t>(f.bl());
  // The status byte lies on one side of the link list or the other, depending on the version.
  // Reading it on the wrong side would take the list's count from bits that are eight off, and the
  // ids with it.
  if (version <= DwgVersion::AC1024) node.status = f.rc();
  // Link ids use only the data stream, so the list ends with that stream even if the count claims
  // more; a count below 1 gives an empty list.
  for (ClassEntries e = f.entries(f.count(), kDataStream, node.link_ids); e.next();) {
    node.link_ids.push_back(static_cast<uint32_t>(f.bl()));
  }
  if (version >= DwgVersion::AC1027) node.status = f.rc();
  return node;
}

// Uses the same lookup as constraint_node_data, so a name accepted here is one whose body can be
// read there.
bool is_constraint_node_name(std::string_view class_name) {
  return node_body_of(class_name).has_value();
}

ConstraintNodeData constraint_node_data(ClassFields& f, std::string_view class_name,
                                        std::size_t circle_values) {
  namespace cn = constraint_node;
  const std::optional<NodeBody> body = node_body_of(class_name);
  // Returns before any read, so the record still stands at the start of the body.
  if (!body) return cn::Unrecognized{};
  switch (*body) {
    case NodeBody::Point: {
      cn::ConstrainedPoint out;
      out.geometry = f.h();
      out.id = static_cast<uint32_t>(f.bl());
      // The point is stored only with a non-null geometry handle. With a null one the next field
      // follows the id directly, and reading a point anyway would consume it.
      if (out.geometry != 0) out.point = f.bd3();
      return out;
    }
    case NodeBody::ImplicitPoint: {
      cn::ConstrainedImplicitPoint out;
      out.geometry = f.h();
      out.id = static_cast<uint32_t>(f.bl());
      // Same condition as for the plain point, but here three more fields follow, so a wrong
      // choice would also corrupt the kind and both values.
      if (out.geometry != 0) out.point = f.bd3();
      out.kind = f.rc();
      out.first_value = static_cast<uint32_t>(f.bl());
      out.second_value = static_cast<uint32_t>(f.bl());
      return out;
    }
    case NodeBody::Line: {
      cn::ConstrainedLine out;
      out.geometry = f.h();
      out.id = static_cast<uint32_t>(f.bl());
      out.vectors = node_vectors<2>(f);
      return out;
    }
    case NodeBody::BoundedLine: {
      cn::ConstrainedBoundedLine out;
      out.geometry = f.h();
      out.id = static_cast<uint32_t>(f.bl());
      out.vectors = node_vectors<2>(f);
      // The flag sits between the two pairs of vectors, so the four vectors can't be read in one
      // call.
      out.flag = f.b();
      out.end_vectors = node_vectors<2>(f);
      return out;
    }
    case NodeBody::Circle: {
      cn::ConstrainedCircle out;
      out.geometry = f.h();
      out.id = static_cast<uint32_t>(f.bl());
      out.vectors = node_vectors<3>(f);
      // The caller's count is capped at the array's size to keep the writes inside it. With 3,
      // only elements 0 to 2 are read and any later one keeps its initial value.
      const std::size_t values = std::min(circle_values, out.values.size());
      for (std::size_t i = 0; i < values; ++i) out.values[i] = f.bd();
      return out;
    }
    case NodeBody::Arc: {
      cn::ConstrainedArc out;
      out.geometry = f.h();
      out.id = static_cast<uint32_t>(f.bl());
      out.vectors = node_vectors<3>(f);
      // The array's size sets how many doubles are read, so resizing it changes the layout;
      // circle_values has no effect on arcs.
      for (double& v : out.values) v = f.bd();
      out.end_vectors = node_vectors<2>(f);
      return out;
    }
    case NodeBody::Ellipse: {
      cn::ConstrainedEllipse out;
      // Ellipses begin with an id and two flags, not with the geometry handle and id that open the
      // point, line, circle and arc layouts.
      out.ids = node_id_and_flags(f);
      out.vectors = node_vectors<2>(f);
      out.value = f.bd();
      return out;
    }
    case NodeBody::BoundedEllipse: {
      cn::ConstrainedBoundedEllipse out;
      out.ids = node_id_and_flags(f);
      out.vectors = node_vectors<2>(f);
      out.value = f.bd();
      out.end_vectors = node_vectors<2>(f);
      return out;
    }
    case NodeBody::Parallel:
      // The second member is left empty because no bits are read for it here.
      return cn::ParallelConstraint{node_id_and_flags(f), std::nullopt};
    case NodeBody::Angle: {
      cn::AngleConstraint out;
      out.header = dimensional_constraint_header(f);
      out.mode = f.rc();
      return out;
    }
    case NodeBody::RadiusDiameter: {
      cn::RadiusDiameterConstraint out;
      out.header = dimensional_constraint_header(f);
      out.mode = f.rc();
      return out;
    }
    case NodeBody::Distance: {
      cn::DistanceConstraint out;
      out.header = dimensional_constraint_header(f);
      out.mode = f.rc();
      // A direction follows only a nonzero mode: mode 0 ends the body at the mode byte, mode 1
      // reads three more coordinates.
      if (out.mode != 0) out.direction = f.bd3();
      return out;
    }
    case NodeBody::Geometric:
      return cn::GeometricConstraint{node_id_and_flags(f)};
  }
  // Each enumerator returns inside the switch; this line gives the function a result for a value
  // outside them.
  return cn::Unrecognized{};
}

// The public readers work on the record with the drawing's version where it matters; the node
// readers need neither the version nor the format class of the fields object.
ConstraintGroupNode read_constraint_node_header(ObjectRecordReader& record, DwgVersion version) {
  ClassFields f(record, version, DwgFormatClass::R2000);
  return constraint_node_header(f, version);
}

ConstraintNodeData read_constraint_node_data(ObjectRecordReader& record, std::string_view class_name) {
  ClassFields f(record, record.version, DwgFormatClass::R2000);
  // Leaves circle_values at its default of 4, the table layout; a caller with the three-value
  // layout has to use constraint_node_data itself.
  return constraint_node_data(f, class_name);
}

}  // namespace korvidan::dwg_class
