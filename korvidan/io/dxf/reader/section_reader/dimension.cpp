// DIMENSION, ARC_DIMENSION and LARGE_RADIAL_DIMENSION records. All groups are collected first and
// the kind record is built at the end, so the order of the groups does not matter. Every dimension
// record takes its layer, colour number and line weight the same way, with a true colour (420)
// winning over 62, so the blocks drawn ByBlock get the dimension's colour whatever its kind.
#include <array>
#include <string>

#include "korvidan/io/dxf/reader/section_reader/entity_groups.h"
#include "korvidan/io/dxf/reader/section_reader/entity_readers.h"

namespace korvidan {

using entity_groups::DeferredStyle;
using entity_groups::read_entity_groups;

namespace {

// The points of a dimension record by their X codes 10 to 17.
struct DimensionPoints {
  std::array<PointAccumulator, 8> points;  // index: X code - 10

  // Sorts a coordinate by its last digit, so 13, 23 and 33 all go to index 3. Returns false for a
  // code that is no coordinate of these points, which leaves the pair to the caller's switch.
  bool take(const CodePair& pair) {
    const int32_t code = pair.code;
    // The upper limit matters: without it 41 would land in the point of code 11 instead of
    // reaching its own case.
    if (code < 10 || code > 37) return false;
    const int32_t index = code % 10;
    if (index > 7) return false;
    pair.point_component(points[static_cast<std::size_t>(index)]);
    return true;
  }

  // The point of X code `code`: (0, 0, 0) unless its X and Y were read.
  Vector3 at(int32_t code) const {
    // `code` must be 10 to 17, as it is turned into an array index without a check.
    Vector3 point;
    take_point(points[static_cast<std::size_t>(code - 10)], point);
    return point;
  }
};

// Group 71: the text attachment point, 1 to 9; any other value gives the middle centre, 5.
uint8_t dimension_text_attachment(const CodePair& pair) {
  // An unreadable value also gives 5, as do 0 and 12.
  const std::optional<int16_t> v = pair.int16_value();
  return static_cast<uint8_t>(v && *v >= 1 && *v <= 9 ? *v : 5);
}

}  // namespace

// The handler passed to read_entity_groups only fills locals, because the kind is not known until
// group 70 has been seen, and that may come after the points. Afterwards the fields common to all
// kinds are set through the base, and one branch of the get_if chain interprets the collected
// points for the kind at hand.
Result<Dimension> read_dimension(DxfCodeReader& reader) {
  EntityCommon common;
  DeferredStyle style;
  DimensionPoints points;
  PointAccumulator extrusion;
  std::string user_text;
  std::string block_name;
  // Stays in place when the record has no group 3.
  std::string style_name = "Standard";
  double leader_length = 0.0;
  double measurement = 0.0;
  double spacing_factor = 1.0;
  double rotation = 0.0;
  double oblique = 0.0;
  double text_rotation = 0.0;
  double horizontal_direction = 0.0;
  uint8_t attachment = 5;
  uint8_t spacing_style = 1;
  uint8_t type = 0;
  bool user_positioned = false;
  // The value for a record without a readable group 70. Once one is read, its bit 64 decides
  // alone, so a 70 without that bit makes this false.
  bool x_type = true;
  Result<void> read = read_entity_groups(reader, common, [&](const CodePair& pair) {
    // Runs before the switch, which has no case between 10 and 37, so no other group is swallowed
    // here.
    if (points.take(pair)) return true;
    switch (pair.code) {
      case 1:
        user_text = std::string(pair.value);
        return true;
      case 2:
        block_name = std::string(pair.value);
        return true;
      case 3:
        style_name = std::string(pair.value);
        return true;
      case 40:
        set_real(pair, leader_length);
        return true;
      case 42:
        set_real(pair, measurement);
        return true;
      case 41:  // the text line spacing factor, as files write it; no other part of the record has a 41
      case 44:
        set_real(pair, spacing_factor);
        return true;
      case 50:
        set_radians(pair, rotation);
        return true;
      case 52:
        set_radians(pair, oblique);
        return true;
      case 51:
        set_radians(pair, horizontal_direction);
        return true;
      case 53:
        set_radians(pair, text_rotation);
        return true;
      case 71:
        attachment = dimension_text_attachment(pair);
        return true;
      case 72:
        spacing_style = static_cast<uint8_t>(pair.int16_value().value_or(1));
        return true;
      case 70:
        if (const std::optional<int16_t> v = pair.int16_value()) {
          // The low four bits are the kind and the higher bits are flags. For example 166 is 128 +
          // 32 + 6: kind 6, text positioned by the user, and x_type false because 64 is not set.
          // Kinds 7 to 15 become 0.
          const int kind = *v & 15;
          type = static_cast<uint8_t>(kind < 7 ? kind : 0);
          user_positioned = (*v & 128) != 0;
          x_type = (*v & 64) != 0;
        }
        return true;
      case 210:
      case 220:
      case 230:
        pair.point_component(extrusion);
        return true;
      default:
        // Codes without a case of their own are offered to the style, whose result tells whether
        // it took the pair.
        return style.take(reader, pair);
    }
  });
  if (!read) return std::unexpected(std::move(read.error()));
  // Has to come after the whole record is read and before `common` is moved into the dimension
  // below.
  style.apply(common);

  // The type picks the alternative held in `record`, and with it the branch taken further down.
  Dimension dimension(type);
  DimensionBase& base = dimension.base();
  base.common = std::move(common);
  base.text = std::move(user_text);
  base.dimension_style_name = std::move(style_name);
  base.block_name = std::move(block_name);
  base.definition_point = points.at(10);
  base.text_midpoint = points.at(11);
  base.clone_insertion_point = points.at(12);
  // Without both 210 and 220 the normal keeps the value the new dimension was built with.
  take_point(extrusion, base.normal);
  base.text_rotation = text_rotation;
  base.horizontal_direction = horizontal_direction;
  base.actual_measurement = measurement;
  // A factor of 1.0, read or left from the start, is not stored, so the field keeps its initial
  // value. read_arc_dimension stores the factor in every case.
  if (spacing_factor != 1.0) base.line_spacing_factor = spacing_factor;
  base.line_spacing_style = spacing_style;
  base.attachment_point = attachment;
  base.user_text_flag = user_positioned;

  // The same X code means different things from kind to kind: 15 is the start of the second line
  // for a two-line angle, the chord point for the radial kinds and the vertex for a three-point
  // angle. A point added to one branch must not be assumed to hold for another. Point 10 is used
  // twice, here and as the definition point of the base.
  if (auto* linear = std::get_if<LinearDimension>(&dimension.record)) {
    linear->first_extension_point = points.at(13);
    linear->second_extension_point = points.at(14);
    linear->dimension_line_point = points.at(10);
    linear->rotation = rotation;
    linear->extension_line_rotation = oblique;
  } else if (auto* aligned = std::get_if<AlignedDimension>(&dimension.record)) {
    aligned->first_extension_point = points.at(13);
    aligned->second_extension_point = points.at(14);
    aligned->dimension_line_point = points.at(10);
    // Only the oblique angle of group 52 is used here; a rotation from group 50 goes to linear
    // dimensions alone.
    aligned->extension_line_rotation = oblique;
  } else if (auto* angular = std::get_if<Angular2LineDimension>(&dimension.record)) {
    // The first line runs from 13 to 14 and the second from 15 to 10, so the definition point
    // doubles as a line end and the arc has its own point, 16.
    angular->arc_point = points.at(16);
    angular->first_line_start = points.at(13);
    angular->first_line_end = points.at(14);
    angular->second_line_start = points.at(15);
    angular->second_line_end = points.at(10);
  } else if (auto* diameter = std::get_if<DiameterDimension>(&dimension.record)) {
    diameter->center = points.at(10);
    diameter->chord_point = points.at(15);
    // Group 40 is the leader length of both radial kinds.
    diameter->leader_length = leader_length;
  } else if (auto* radius = std::get_if<RadiusDimension>(&dimension.record)) {
    radius->center = points.at(10);
    radius->chord_point = points.at(15);
    radius->leader_length = leader_length;
  } else if (auto* three_point = std::get_if<Angular3PointDimension>(&dimension.record)) {
    three_point->dimension_line_point = points.at(10);
    three_point->first_extension_point = points.at(13);
    three_point->second_extension_point = points.at(14);
    three_point->vertex = points.at(15);
  } else if (auto* ordinate = std::get_if<OrdinateDimension>(&dimension.record)) {
    ordinate->origin = points.at(10);
    ordinate->feature_point = points.at(13);
    ordinate->leader_end_point = points.at(14);
    // Bit 64 of group 70 has an effect in this branch only.
    ordinate->x_type = x_type;
  }
  return dimension;
}

// Unlike read_dimension, this reader follows the group 100 markers, because 41, 70 and 71 mean one
// thing in the dimension part and another in the arc part. The kind comes from `name` alone:
// ARC_DIMENSION in any letter case gives an arc dimension, every other name a large radial one.
// The kind bits of group 70 are not consulted.
Result<Dimension> read_arc_dimension(DxfCodeReader& reader, std::string_view name) {
  enum class ArcDimensionSection : uint8_t { Other, Dimension, Arc, LargeRadial };
  // 13 is the length of "ARC_DIMENSION". Testing it first keeps the index inside the literal in
  // the loop below, which stops at the first letter that differs.
  bool is_arc = name.size() == 13;
  for (std::size_t i = 0; is_arc && i < name.size(); ++i) {
    const char c = name[i];
    const char upper = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
    is_arc = upper == "ARC_DIMENSION"[i];
  }
  EntityCommon common;
  DeferredStyle style;
  DimensionPoints points;
  ArcDimensionSection section = ArcDimensionSection::Other;
  std::string user_text;
  std::string block_name;
  std::string style_name = "Standard";
  // Components are written one by one over this default, so a record with only a 210 still keeps y
  // = 0 and z = 1.
  Vector3 extrusion{0, 0, 1};
  // Holds group 40 until the kind is built: the start angle of an arc dimension or the jog angle
  // of a large radial one.
  double value40 = 0.0;
  double value41 = 0.0;
  double measurement = 0.0;
  double spacing_factor = 1.0;
  double text_rotation = 0.0;
  double horizontal_direction = 0.0;
  uint8_t attachment = 5;
  uint8_t spacing_style = 1;
  bool user_positioned = false;
  bool partial = false;
  bool has_leader = false;
  Result<void> read = read_entity_groups(reader, common, [&](const CodePair& pair) {
    // Points are taken under any marker, so their X codes have to be unambiguous within one kind
    // of record.
    if (points.take(pair)) return true;
    const bool in_dimension = section == ArcDimensionSection::Dimension;
    const bool in_arc = section == ArcDimensionSection::Arc;
    switch (pair.code) {
      case 1:
        // Groups tied to a part are declined outside it, while the block name (2) and style name
        // (3) below are accepted under any marker.
        if (!in_dimension) return false;
        user_text = std::string(pair.value);
        return true;
      case 2:
        block_name = std::string(pair.value);
        return true;
      case 3:
        style_name = std::string(pair.value);
        return true;
      case 40:
        if (!in_arc && section != ArcDimensionSection::LargeRadial) return false;
        // Stored as read, with no conversion, whereas 51 and 53 are multiplied by
        // kRadiansPerDegree.
        value40 = pair.real_value().value_or(0.0);
        return true;
      case 41:
        // Under the dimension's own marker 41 is the text line spacing factor; under the arc's, the
        // end angle.
        if (in_dimension) {
          // An unreadable factor falls back to 1.0, not to 0.0 like the other reals of this part.
          spacing_factor = pair.real_value().value_or(1.0);
          return true;
        }
        if (!in_arc) return false;
        value41 = pair.real_value().value_or(0.0);
        return true;
      case 42:
        if (!in_dimension) return false;
        measurement = pair.real_value().value_or(0.0);
        return true;
      case 44:
        if (!in_dimension) return false;
        spacing_factor = pair.real_value().value_or(1.0);
        return true;
      case 51:
        if (!in_dimension) return false;
        horizontal_direction = pair.real_value().value_or(0.0) * kRadiansPerDegree;
        return true;
      case 53:
        if (!in_dimension) return false;
        text_rotation = pair.real_value().value_or(0.0) * kRadiansPerDegree;
        return true;
      case 70: {
        // In the dimension part bit 128 marks text positioned by the user, so 160 sets the flag
        // and 32 clears it; in the arc part any nonzero value means a partial arc. An unreadable
        // value clears the flag in question.
        if (!in_dimension && !in_arc) return false;
        const std::optional<int16_t> v = pair.int16_value();
        (in_dimension ? user_positioned : partial) = v && (in_dimension ? (*v & 128) != 0 : *v != 0);
        return true;
      }
      case 71: {
        if (!in_dimension && !in_arc) return false;
        const std::optional<int16_t> v = pair.int16_value();
        // The attachment point and the leader flag share code 71, so a 71 under the arc marker
        // leaves the attachment alone.
        if (in_dimension) {
          attachment = dimension_text_attachment(pair);
        } else {
          has_leader = v && *v != 0;
        }
        return true;
      }
      case 72:
        if (!in_dimension) return false;
        spacing_style = static_cast<uint8_t>(pair.int16_value().value_or(1));
        return true;
      case 100:
        // The comparison is exact and case-sensitive. Any other marker resets the section to
        // Other, after which the groups tied to a part are declined until a known marker follows.
        section = pair.value == "AcDbDimension"              ? ArcDimensionSection::Dimension
                  : pair.value == "AcDbArcDimension"         ? ArcDimensionSection::Arc
                  : pair.value == "AcDbRadialDimensionLarge" ? ArcDimensionSection::LargeRadial
                                                             : ArcDimensionSection::Other;
        return true;
      case 210:
        extrusion.x = pair.real_value().value_or(0.0);
        return true;
      case 220:
        extrusion.y = pair.real_value().value_or(0.0);
        return true;
      case 230:
        extrusion.z = pair.real_value().value_or(1.0);
        return true;
      default:
        return style.take(reader, pair);
    }
  });
  if (!read) return std::unexpected(std::move(read.error()));
  style.apply(common);

  Dimension dimension(is_arc ? kDimensionTypeArc : kDimensionTypeLargeRadial);
  DimensionBase& base = dimension.base();
  base.common = std::move(common);
  base.text = std::move(user_text);
  base.dimension_style_name = std::move(style_name);
  base.block_name = std::move(block_name);
  // Indices 0 to 2 are X codes 10 to 12. Calling take_point directly leaves the base's own value
  // in place when a point was not read, where at() would overwrite it with zeros.
  take_point(points.points[0], base.definition_point);
  take_point(points.points[1], base.text_midpoint);
  take_point(points.points[2], base.clone_insertion_point);
  base.normal = extrusion;
  base.text_rotation = text_rotation;
  base.horizontal_direction = horizontal_direction;
  base.actual_measurement = measurement;
  base.line_spacing_factor = spacing_factor;
  base.line_spacing_style = spacing_style;
  base.attachment_point = attachment;
  base.user_text_flag = user_positioned;
  // Codes 13 to 17 are read per kind here too: 13 and 14 are extension points for an arc but the
  // override centre and jog point for a large radial, and 15 is the arc centre or the chord point.
  if (auto* arc = std::get_if<ArcDimension>(&dimension.record)) {
    arc->dimension_line_point = points.at(10);
    arc->first_extension_point = points.at(13);
    arc->second_extension_point = points.at(14);
    arc->arc_center = points.at(15);
    arc->start_angle = value40;
    arc->end_angle = value41;
    // Filled whether or not has_leader is set, so both leader ends are (0, 0, 0) when the record
    // gives none.
    arc->leader_start = points.at(16);
    arc->leader_end = points.at(17);
    arc->is_partial = partial;
    arc->has_leader = has_leader;
  } else if (auto* radial = std::get_if<LargeRadialDimension>(&dimension.record)) {
    radial->center = points.at(10);
    radial->chord_point = points.at(15);
    // Group 40 of the large radial part is the jog angle, in radians.
    radial->leader_length = value40;
    radial->jog_angle = value40;
    radial->override_center = points.at(13);
    radial->jog_point = points.at(14);
  }
  return dimension;
}

}  // namespace korvidan
