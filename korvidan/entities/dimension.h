#pragma once

// DIMENSION (and ARC_DIMENSION, the large radial dimension): nine dimension kinds, each a record
// that begins with the common dimension data (and through it with EntityCommon).

#include <cstdint>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>

#include "korvidan/entities/entity_common.h"
#include "korvidan/geometry/vector.h"

namespace korvidan {

enum class DimensionKind : uint8_t {
  Aligned = 0,
  Linear = 1,
  Radius = 2,
  Diameter = 3,
  Angular2Line = 4,
  Angular3Point = 5,
  Ordinate = 6,
  ArcDimension = 7,
  LargeRadial = 8,
};

// The dimension type numbers as files store them (DXF 70 without its flag bits).
inline constexpr uint8_t kDimensionTypeLinear = 0;  // rotated or linear
inline constexpr uint8_t kDimensionTypeAligned = 1;
inline constexpr uint8_t kDimensionTypeAngular = 2;
inline constexpr uint8_t kDimensionTypeDiameter = 3;
inline constexpr uint8_t kDimensionTypeRadius = 4;
inline constexpr uint8_t kDimensionTypeAngular3Point = 5;
inline constexpr uint8_t kDimensionTypeOrdinate = 6;
inline constexpr uint8_t kDimensionTypeArc = 8;
inline constexpr uint8_t kDimensionTypeLargeRadial = 9;

// The dimension kind of a type number: 0 Linear, 1 Aligned, 2 Angular2Line, 3 Diameter, 4 Radius,
// 5 Angular3Point, 6 Ordinate, 8 ArcDimension, 9 LargeRadial. The numbers no kind claims (7 and 10
// and above) give Linear, the kind of type 0.
DimensionKind dimension_kind_for_type(uint8_t dimension_type);

// The common dimension data: the first part of every dimension kind's record.
struct DimensionBase {
  EntityCommon common;
  std::string text;  // user text; empty shows the measurement
  std::string dimension_style_name = "Standard";
  std::string block_name;    // the anonymous block holding the dimension's graphics
  Vector3 definition_point;  // world
  Vector3 text_midpoint;     // OCS
  Vector3 clone_insertion_point;
  Vector3 normal{0, 0, 1};
  double text_rotation = 0.0;
  double horizontal_direction = 0.0;
  double actual_measurement = 0.0;
  double line_spacing_factor = 1.0;
  Vector3 insert_scale{1, 1, 1};  // DWG
  double insert_rotation = 0.0;   // DWG
  uint8_t line_spacing_style = 1;
  bool flip_arrow1 = false;
  bool flip_arrow2 = false;
  bool user_text_flag = false;  // text moved by the user: DXF 70 bit 128, DWG flags bit 0 clear
  uint8_t attachment_point = 5;
  uint8_t dimension_type = 0;
  uint8_t version = 0;  // DWG R2010+: the record's class version
  uint8_t flags = 0;    // the DWG flags byte as read

  explicit DimensionBase(uint8_t type) : dimension_type(type) {}
};

struct AlignedDimension : DimensionBase {
  Vector3 first_extension_point;
  Vector3 second_extension_point;
  Vector3 dimension_line_point;
  double extension_line_rotation = 0.0;  // oblique angle

  AlignedDimension() : DimensionBase(kDimensionTypeAligned) {}
  explicit AlignedDimension(DimensionBase base) : DimensionBase(std::move(base)) {}
};

struct LinearDimension : DimensionBase {
  Vector3 first_extension_point;
  Vector3 second_extension_point;
  Vector3 dimension_line_point;
  double rotation = 0.0;
  double extension_line_rotation = 0.0;

  LinearDimension() : DimensionBase(kDimensionTypeLinear) {}
  explicit LinearDimension(DimensionBase base) : DimensionBase(std::move(base)) {}
};

struct RadiusDimension : DimensionBase {
  Vector3 center;
  Vector3 chord_point;
  double leader_length = 0.0;

  RadiusDimension() : DimensionBase(kDimensionTypeRadius) {}
  explicit RadiusDimension(DimensionBase base) : DimensionBase(std::move(base)) {}
};

struct DiameterDimension : DimensionBase {
  Vector3 center;
  Vector3 chord_point;
  double leader_length = 0.0;

  DiameterDimension() : DimensionBase(kDimensionTypeDiameter) {}
  explicit DiameterDimension(DimensionBase base) : DimensionBase(std::move(base)) {}
};

struct Angular2LineDimension : DimensionBase {
  Vector3 arc_point;  // OCS
  Vector3 first_line_start;
  Vector3 first_line_end;
  Vector3 second_line_start;
  Vector3 second_line_end;

  Angular2LineDimension() : DimensionBase(kDimensionTypeAngular) {}
  explicit Angular2LineDimension(DimensionBase base) : DimensionBase(std::move(base)) {}
};

struct Angular3PointDimension : DimensionBase {
  Vector3 dimension_line_point;
  Vector3 first_extension_point;
  Vector3 second_extension_point;
  Vector3 vertex;

  Angular3PointDimension() : DimensionBase(kDimensionTypeAngular3Point) {}
  explicit Angular3PointDimension(DimensionBase base) : DimensionBase(std::move(base)) {}
};

struct OrdinateDimension : DimensionBase {
  Vector3 origin;
  Vector3 feature_point;
  Vector3 leader_end_point;
  bool x_type = false;  // true: the X coordinate is measured

  OrdinateDimension() : DimensionBase(kDimensionTypeOrdinate) {}
  explicit OrdinateDimension(DimensionBase base) : DimensionBase(std::move(base)) {}
};

struct ArcDimension : DimensionBase {
  Vector3 dimension_line_point;
  Vector3 first_extension_point;
  Vector3 second_extension_point;
  Vector3 arc_center;
  double start_angle = 0.0;
  double end_angle = 0.0;
  Vector3 leader_start;
  Vector3 leader_end;
  bool is_partial = false;
  bool has_leader = false;

  ArcDimension() : DimensionBase(kDimensionTypeArc) {}
  explicit ArcDimension(DimensionBase base) : DimensionBase(std::move(base)) {}
};

struct LargeRadialDimension : DimensionBase {
  Vector3 center;
  Vector3 chord_point;
  double leader_length = 0.0;
  Vector3 override_center;
  Vector3 jog_point;
  double jog_angle = 0.0;  // DWG

  LargeRadialDimension() : DimensionBase(kDimensionTypeLargeRadial) {}
  explicit LargeRadialDimension(DimensionBase base) : DimensionBase(std::move(base)) {}
};

// The kind records in DimensionKind order: the alternative's index is the kind.
using DimensionRecord =
    std::variant<AlignedDimension, LinearDimension, RadiusDimension, DiameterDimension, Angular2LineDimension,
                 Angular3PointDimension, OrdinateDimension, ArcDimension, LargeRadialDimension>;

template <class T>
concept DimensionKindRecord = std::is_base_of_v<DimensionBase, T> && !std::is_same_v<T, DimensionBase>;

// A DIMENSION entity: the record of its current dimension kind.
struct Dimension {
  DimensionRecord record;

  // The record of the kind that `dimension_type` names (dimension_kind_for_type), with the common
  // dimension defaults, that type number stored as given, and the kind's fields at their defaults.
  explicit Dimension(uint8_t dimension_type);

  template <DimensionKindRecord K>
  Dimension(K kind_record) : record(std::move(kind_record)) {}

  // A linear (type 0) or aligned (type 1) dimension between two points: the points are its first and
  // second extension points, the measurement their distance, every other value its default.
  static Dimension new_linear(Vector3 first, Vector3 second);
  static Dimension new_aligned(Vector3 first, Vector3 second);
  // A radius (type 4) or diameter (type 3) dimension: the definition point is its centre, the chord
  // point its chord point, the measurement their distance (twice it for a diameter) and the leader
  // length 0.
  static Dimension new_radius(Vector3 chord_point, Vector3 definition_point);
  static Dimension new_diameter(Vector3 chord_point, Vector3 definition_point);

  DimensionKind kind() const { return static_cast<DimensionKind>(record.index()); }

  // The common dimension data of the current kind's record.
  const DimensionBase& base() const;
  DimensionBase& base();
};

// Calls `visit` with each point of the dimension's kind record, its definition points (the text
// midpoint and the other common points are not among them); `dimension` may be const or not, and
// the points are passed as references of the same constness.
template <class D, class Visit>
requires std::is_same_v<std::remove_const_t<D>, Dimension>
void for_each_kind_point(D& dimension, Visit&& visit) {
  std::visit(
      [&](auto& k) {
        using K = std::remove_cvref_t<decltype(k)>;
        if constexpr (std::is_same_v<K, AlignedDimension> || std::is_same_v<K, LinearDimension>) {
          visit(k.first_extension_point);
          visit(k.second_extension_point);
          visit(k.dimension_line_point);
        } else if constexpr (std::is_same_v<K, RadiusDimension> || std::is_same_v<K, DiameterDimension>) {
          visit(k.center);
          visit(k.chord_point);
        } else if constexpr (std::is_same_v<K, Angular2LineDimension>) {
          visit(k.first_line_start);
          visit(k.first_line_end);
          visit(k.second_line_start);
          visit(k.second_line_end);
        } else if constexpr (std::is_same_v<K, Angular3PointDimension>) {
          visit(k.dimension_line_point);
          visit(k.first_extension_point);
          visit(k.second_extension_point);
          visit(k.vertex);
        } else if constexpr (std::is_same_v<K, OrdinateDimension>) {
          visit(k.origin);
          visit(k.feature_point);
          visit(k.leader_end_point);
        } else if constexpr (std::is_same_v<K, ArcDimension>) {
          visit(k.dimension_line_point);
          visit(k.first_extension_point);
          visit(k.second_extension_point);
          visit(k.arc_center);
          visit(k.leader_start);
          visit(k.leader_end);
        } else if constexpr (std::is_same_v<K, LargeRadialDimension>) {
          visit(k.center);
          visit(k.chord_point);
          visit(k.jog_point);
          visit(k.override_center);
        }
      },
      dimension.record);
}

}  // namespace korvidan
