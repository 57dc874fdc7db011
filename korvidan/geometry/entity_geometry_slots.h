#pragma once
// The geometry slots of the entity operation table for kind I: bounding box, translate, transform,
// rotate, the three scales, the mirrored transform and the five mirrors. Each reaches the kind's
// record and runs its body from entity_geometry.h; rotations and scales build their matrix and
// hand it to the kind's transform, mirrors to its mirrored transform.

#include <cstddef>
#include <type_traits>
#include <utility>
#include <variant>

#include "korvidan/entities/entity.h"
#include "korvidan/entities/entity_ops.h"
#include "korvidan/geometry/entity_geometry.h"
#include "korvidan/geometry/entity_matrices.h"
#include "korvidan/support/error.h"
#include "korvidan/support/internal_failure.h"

namespace korvidan {

template <std::size_t I>
struct EntityGeometrySlots {
  using Record = EntityRecord<I>;
  static constexpr EntityKind kKind = static_cast<EntityKind>(I);

  static const Record& record(const Entity& e) {
    const Record* r = e.template get_if<I>();
    check_internal(r != nullptr, "entity operation applied to an entity of another kind");
    return *r;
  }
  static Record& record(Entity& e) {
    Record* r = e.template get_if<I>();
    check_internal(r != nullptr, "entity operation applied to an entity of another kind");
    return *r;
  }

  // Slot 12.
  static BoundingBox bounding_box(const Entity& e) {
    if constexpr (kKind == EntityKind::XLine) {
      return xline_bounding_box(record(e));
    } else if constexpr (kKind == EntityKind::Region || kKind == EntityKind::Body) {
      return region_bounding_box(record(e));
    } else {
      return korvidan::bounding_box(record(e));
    }
  }

  // Slot 13.
  static Result<void> translate(Entity& e, Vector3 offset) {
    if (!all_finite(offset)) return refused_map();
    apply_offset(record(e), offset);
    move_extended_data(common_of(record(e)), offset);
    return {};
  }

  // Slot 15. A map that holds a value that is not finite is refused here, where every operation
  // that builds a matrix ends, before anything is written. A CIRCLE or ARC under a map that is not
  // conformal on its plane becomes the ELLIPSE of its curve: the entity changes kind.
  static Result<void> transform(Entity& e, const Matrix4& m) {
    if (!all_finite(m)) return refused_map();
    if constexpr (requires(const Record& r) { stays_circular(r, m); }) {
      if (!stays_circular(record(e), m)) {
        Ellipse ellipse = ellipse_of(record(e));
        apply_matrix(ellipse, m);
        map_extended_data(ellipse.common, m);
        e = Entity(std::move(ellipse));
        return {};
      }
    }
    apply_matrix(record(e), m);
    map_extended_data(common_of(record(e)), m);
    return {};
  }

  // Slot 16.
  static Result<void> rotate(Entity& e, Vector3 axis, double angle) {
    return transform(e, rotation_matrix(axis, angle));
  }
  // Slot 17.
  static Result<void> scale(Entity& e, double factor) {
    return transform(e, Matrix4::scaling({factor, factor, factor}));
  }
  // Slot 18.
  static Result<void> scale_xyz(Entity& e, Vector3 factors) {
    return transform(e, Matrix4::scaling(factors));
  }
  // Slot 19.
  static Result<void> scale_about(Entity& e, Vector3 factors, Vector3 base) {
    return transform(e, scale_about_matrix(factors, base));
  }

  // Slot 20.
  static Result<void> transform_mirrored(Entity& e, const Matrix4& m) {
    if constexpr (requires(Record & r, const Matrix4& n) { apply_matrix_mirrored(r, n); }) {
      if (!all_finite(m)) return refused_map();
      apply_matrix_mirrored(record(e), m);
      map_extended_data(common_of(record(e)), m);
      return {};
    } else {
      return transform(e, m);
    }
  }

  // Slots 21 to 25. A matrix that is no reflection (the degenerate line and plane give the
  // identity) changes nothing.
  static Result<void> mirror(Entity& e, const Matrix4& m) {
    if (!all_finite(m)) return refused_map();
    if (m.determinant3() < 0.0) return transform_mirrored(e, m);
    return {};
  }
  // The fixed mirrors cannot fail: their matrices are finite.
  static void mirror_x(Entity& e) { static_cast<void>(mirror(e, Matrix4::scaling({-1, 1, 1}))); }
  static void mirror_y(Entity& e) { static_cast<void>(mirror(e, Matrix4::scaling({1, -1, 1}))); }
  static void mirror_z(Entity& e) { static_cast<void>(mirror(e, Matrix4::scaling({1, 1, -1}))); }
  static Result<void> mirror_about_line(Entity& e, Vector3 first, Vector3 second) {
    return mirror(e, reflection_about_line(first, second));
  }
  static Result<void> mirror_about_plane(Entity& e, Vector3 point, Vector3 normal) {
    return mirror(e, reflection_about_plane(point, normal));
  }
};

}  // namespace korvidan
