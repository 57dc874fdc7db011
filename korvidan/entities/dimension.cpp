/*
 * Builds dimension records and gives access to the data their kinds share. A type number passes
 * through dimension_kind_for_type to a switch that builds the matching variant alternative, while
 * the two point-based factories name the kind directly and leave the type number to its default
 * constructor. base() then reaches the common part whatever the kind.
 */
#include "korvidan/entities/dimension.h"

#include <cmath>

namespace korvidan {

DimensionKind dimension_kind_for_type(uint8_t dimension_type) {
  switch (dimension_type) {
    case kDimensionTypeLinear:
      return DimensionKind::Linear;
    case kDimensionTypeAligned:
      return DimensionKind::Aligned;
    case kDimensionTypeAngular:
      return DimensionKind::Angular2Line;
    case kDimensionTypeDiameter:
      return DimensionKind::Diameter;
    case kDimensionTypeRadius:
      return DimensionKind::Radius;
    case kDimensionTypeAngular3Point:
      return DimensionKind::Angular3Point;
    case kDimensionTypeOrdinate:
      return DimensionKind::Ordinate;
    case kDimensionTypeArc:
      return DimensionKind::ArcDimension;
    case kDimensionTypeLargeRadial:
      return DimensionKind::LargeRadial;
    default:
      return DimensionKind::Linear;
  }
}

namespace {

DimensionRecord record_for_type(uint8_t dimension_type) {
  // The number goes in before the kind is chosen and is not normalised: 7 makes a LinearDimension
  // whose dimension_type stays 7.
  DimensionBase base(dimension_type);
  switch (dimension_kind_for_type(dimension_type)) {
    case DimensionKind::Aligned:
      return AlignedDimension(std::move(base));
    case DimensionKind::Linear:
      return LinearDimension(std::move(base));
    case DimensionKind::Radius:
      return RadiusDimension(std::move(base));
    case DimensionKind::Diameter:
      return DiameterDimension(std::move(base));
    case DimensionKind::Angular2Line:
      return Angular2LineDimension(std::move(base));
    case DimensionKind::Angular3Point:
      return Angular3PointDimension(std::move(base));
    case DimensionKind::Ordinate:
      return OrdinateDimension(std::move(base));
    case DimensionKind::ArcDimension:
      return ArcDimension(std::move(base));
    case DimensionKind::LargeRadial:
      return LargeRadialDimension(std::move(base));
  }
  return LinearDimension(std::move(base));  // not reached: the switch covers every kind
}

}  // namespace

Dimension::Dimension(uint8_t dimension_type) : record(record_for_type(dimension_type)) {}

namespace {

template <class K>
Dimension between(Vector3 first, Vector3 second) {
  K kind;
  const double dx = second.x - first.x;
  const double dy = second.y - first.y;
  const double dz = second.z - first.z;
  // The full distance in space, for a linear dimension too, with no projection onto its rotation:
  // (0, 0, 0) to (1, 2, 2) gives 3.
  kind.actual_measurement = std::sqrt(dx * dx + dy * dy + dz * dz);
  kind.first_extension_point = first;
  kind.second_extension_point = second;
  return Dimension(std::move(kind));
}

}  // namespace

Dimension Dimension::new_linear(Vector3 first, Vector3 second) {
  return between<LinearDimension>(first, second);
}

Dimension Dimension::new_aligned(Vector3 first, Vector3 second) {
  return between<AlignedDimension>(first, second);
}

const DimensionBase& Dimension::base() const {
  // Every alternative derives from DimensionBase, so one lambda serves them all. Its explicit
  // return type is needed: a deduced one would drop the reference and return a copy, leaving the
  // caller with a dangling reference.
  return std::visit([](const DimensionBase& r) -> const DimensionBase& { return r; }, record);
}

DimensionBase& Dimension::base() {
  return std::visit([](DimensionBase& r) -> DimensionBase& { return r; }, record);
}

}  // namespace korvidan
