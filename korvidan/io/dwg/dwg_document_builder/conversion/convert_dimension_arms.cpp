// The dimension arms of the entity path: the seven DIMENSION codes and the class entities
// ARC_DIMENSION and LARGE_RADIAL_DIMENSION.

#include <utility>

#include "korvidan/io/dwg/dwg_document_builder/conversion/entity_arms.h"
#include "korvidan/io/dwg/dwg_document_builder/conversion_helpers.h"
#include "korvidan/io/dwg/dwg_stream_readers/object_reader/entities/dimensions.h"
#include "korvidan/io/dwg/record_conversion_helpers.h"

namespace korvidan {
namespace {

namespace rd = object_reader;

// The kind's own fields of the record go into the dimension's kind record K.
template <class K>
K& kind_of(Dimension& dimension) {
  // The type asked for must be the alternative the dimension was built with, since std::get throws
  // std::bad_variant_access on a mismatch. Each arm below therefore pairs its emplace with the
  // matching kind.
  return std::get<K>(dimension.record);
}

}  // namespace

// Returns false for a code that is not a dimension, with the record unread and the common part not
// moved from, so both can still be used for another conversion. On a match the common part is
// moved into the dimension and must not be used afterwards. convert_entity_record sends raw_class
// records to the class-name dispatch before it tries its arms, so a class number that merely
// equals a dimension code is not matched by that number there.
bool convert_dimension_arm(RecordConversion& c, EntityCommon& common) {
  const DwgFormatClass format = c.format_class();
  // Empty until an arm knows the kind. Every case that breaks out of the switch has filled it,
  // which is what makes the dereference after the switch valid; a new case must do the same or
  // return.
  std::optional<Dimension> dimension;
  switch (c.code) {
    case type_code::kDimensionOrdinate: {
      const rd::DimensionOrdinateData data = rd::read_dimension_ordinate(c.record, format);
      dimension.emplace(kDimensionTypeOrdinate);
      // The move replaces the whole common part, so it comes before fill_dimension_common, here
      // and in the other arms; afterwards it would overwrite anything that call had put there.
      dimension->base().common = std::move(common);
      fill_dimension_common(dimension->base(), data.common, c.context);
      OrdinateDimension& kind = kind_of<OrdinateDimension>(*dimension);
      kind.definition_point = data.point_10;
      // Point 10 serves twice, as the definition point and as the origin; the other arms reuse it
      // in a similar way.
      kind.origin = data.point_10;
      kind.feature_point = data.point_13;
      kind.leader_end_point = data.point_14;
      kind.x_type = data.x_type;
      break;
    }
    case type_code::kDimensionLinear: {
      const rd::DimensionLinearData data = rd::read_dimension_linear(c.record, format);
      // The two extension points, 13 and 14, go in through the factory, so no assignment for them
      // follows below.
      dimension.emplace(Dimension::new_linear(data.point_13, data.point_14));
      dimension->base().common = std::move(common);
      fill_dimension_common(dimension->base(), data.common, c.context);
      LinearDimension& kind = kind_of<LinearDimension>(*dimension);
      kind.definition_point = data.point_10;
      kind.dimension_line_point = data.point_10;
      kind.extension_line_rotation = data.extension_line_rotation;
      kind.rotation = data.dimension_rotation;
      break;
    }
    case type_code::kDimensionAligned: {
      const rd::DimensionAlignedData data = rd::read_dimension_aligned(c.record, format);
      dimension.emplace(Dimension::new_aligned(data.point_13, data.point_14));
      dimension->base().common = std::move(common);
      fill_dimension_common(dimension->base(), data.common, c.context);
      AlignedDimension& kind = kind_of<AlignedDimension>(*dimension);
      kind.definition_point = data.point_10;
      kind.dimension_line_point = data.point_10;
      kind.extension_line_rotation = data.extension_line_rotation;
      break;
    }
    case type_code::kDimensionAng3Pt: {
      const rd::DimensionAngular3PointData data = rd::read_dimension_angular_3point(c.record, format);
      dimension.emplace(kDimensionTypeAngular3Point);
      dimension->base().common = std::move(common);
      fill_dimension_common(dimension->base(), data.common, c.context);
      Angular3PointDimension& kind = kind_of<Angular3PointDimension>(*dimension);
      kind.definition_point = data.point_10;
      kind.dimension_line_point = data.point_10;
      kind.first_extension_point = data.point_13;
      kind.second_extension_point = data.point_14;
      // Points 13 and 14 are the extension points as in the linear arm, and the vertex comes from
      // point 15.
      kind.vertex = data.point_15;
      break;
    }
    case type_code::kDimensionAng2Ln: {
      const rd::DimensionAngular2LineData data = rd::read_dimension_angular_2line(c.record, format);
      dimension.emplace(kDimensionTypeAngular);
      dimension->base().common = std::move(common);
      fill_dimension_common(dimension->base(), data.common, c.context);
      Angular2LineDimension& kind = kind_of<Angular2LineDimension>(*dimension);
      // The arc point lies in the dimension's plane at its elevation, as DXF writes it.
      kind.arc_point = Vector3{data.point_16.x, data.point_16.y, data.common.elevation};
      // The first line runs from point 13 to 14 and the second from 15 to 10, so point 10 is both
      // the end of the second line and the definition point.
      kind.first_line_start = data.point_13;
      kind.first_line_end = data.point_14;
      kind.second_line_start = data.point_15;
      kind.second_line_end = data.point_10;
      kind.definition_point = data.point_10;
      break;
    }
    case type_code::kDimensionRadius:
    case type_code::kDimensionDiameter: {
      // One reader serves both codes, so only the code tells a radius from a diameter.
      const rd::DimensionRadialData data = rd::read_dimension_radial(c.record, format);
      dimension.emplace(c.code == type_code::kDimensionRadius
                            ? Dimension::new_radius(data.point_15, data.point_10)
                            : Dimension::new_diameter(data.point_15, data.point_10));
      dimension->base().common = std::move(common);
      fill_dimension_common(dimension->base(), data.common, c.context);
      DimensionBase& base = dimension->base();
      // Set through the base because the two codes have different kind types.
      base.definition_point = data.point_10;
      // This test has to agree with the one that chose the factory, or kind_of throws.
      if (c.code == type_code::kDimensionRadius) {
        kind_of<RadiusDimension>(*dimension).leader_length = data.leader_length;
      } else {
        kind_of<DiameterDimension>(*dimension).leader_length = data.leader_length;
      }
      break;
    }
    case type_code::kLargeRadialDimension: {
      const rd::LargeRadialDimensionData data = rd::read_large_radial_dimension(c.record, format);
      dimension.emplace(kDimensionTypeLargeRadial);
      dimension->base().common = std::move(common);
      fill_dimension_common(dimension->base(), data.common, c.context);
      LargeRadialDimension& kind = kind_of<LargeRadialDimension>(*dimension);
      kind.definition_point = data.point_10;
      kind.center = data.point_10;
      kind.chord_point = data.point_15;
      // Points 13 and 14 are not extension points here: they hold the override center and the jog
      // point.
      kind.override_center = data.point_13;
      kind.jog_point = data.point_14;
      // The jog angle is group 40 of the DXF record, which the model keeps as the leader length.
      kind.leader_length = data.jog_angle;
      kind.jog_angle = data.jog_angle;
      break;
    }
    case type_code::kArcDimension: {
      const rd::ArcDimensionData data = rd::read_arc_dimension(c.record, format);
      dimension.emplace(kDimensionTypeArc);
      dimension->base().common = std::move(common);
      fill_dimension_common(dimension->base(), data.common, c.context);
      ArcDimension& kind = kind_of<ArcDimension>(*dimension);
      kind.definition_point = data.point_10;
      kind.dimension_line_point = data.point_10;
      kind.first_extension_point = data.point_13;
      kind.second_extension_point = data.point_14;
      kind.arc_center = data.point_15;
      kind.is_partial = data.partial;
      kind.start_angle = data.arc_start_parameter;
      kind.end_angle = data.arc_end_parameter;
      kind.has_leader = data.has_leader;
      // Both leader points are copied even when has_leader is false, so the flag decides whether
      // they mean anything.
      kind.leader_start = data.point_16;
      kind.leader_end = data.point_17;
      break;
    }
    default:
      return false;
  }
  // The one push shared by all arms: a dimension record yields exactly one entity.
  push_converted_entity(c.out.entities, Entity(std::move(*dimension)));
  return true;
}

}  // namespace korvidan
