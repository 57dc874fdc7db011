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
#include "korvidan/geometry/entity_geometry.h"
#include "korvidan/geometry/entity_matrices.h"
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
  static void translate(Entity& e, Vector3 offset) { apply_offset(record(e), offset); }

  // Slot 15. A CIRCLE or ARC under a map that is not conformal on its plane becomes the ELLIPSE of
  // its curve: the entity changes kind.
  static void transform(Entity& e, const Matrix4& m) {
    if constexpr (requires(const Record& r) { stays_circular(r, m); }) {
      if (!stays_circular(record(e), m)) {
        Ellipse ellipse = ellipse_of(record(e));
        apply_matrix(ellipse, m);
        e = Entity(std::move(ellipse));
        return;
      }
    }
    apply_matrix(record(e), m);
  }

  // Slot 16.
  static void rotate(Entity& e, Vector3 axis, double angle) { transform(e, rotation_matrix(axis, angle)); }
  // Slot 17.
  static void scale(Entity& e, double factor) { transform(e, Matrix4::scaling({factor, factor, factor})); }
  // Slot 18.
  static void scale_xyz(Entity& e, Vector3 factors) { transform(e, Matrix4::scaling(factors)); }
  // Slot 19.
  static void scale_about(Entity& e, Vector3 factors, Vector3 base) {
    transform(e, scale_about_matrix(factors, base));
  }

  // Slot 20.
  static void transform_mirrored(Entity& e, const Matrix4& m) {
    if constexpr (requires(Record & r, const Matrix4& n) { apply_matrix_mirrored(r, n); }) {
      apply_matrix_mirrored(record(e), m);
    } else {
      transform(e, m);
    }
  }

  // Slots 21 to 25. A matrix that is no reflection (the degenerate line and plane give the
  // identity) changes nothing.
  static void mirror(Entity& e, const Matrix4& m) {
    if (m.determinant3() < 0.0) transform_mirrored(e, m);
  }
  static void mirror_x(Entity& e) { mirror(e, Matrix4::scaling({-1, 1, 1})); }
  static void mirror_y(Entity& e) { mirror(e, Matrix4::scaling({1, -1, 1})); }
  static void mirror_z(Entity& e) { mirror(e, Matrix4::scaling({1, 1, -1})); }
  static void mirror_about_line(Entity& e, Vector3 first, Vector3 second) {
    mirror(e, reflection_about_line(first, second));
  }
  static void mirror_about_plane(Entity& e, Vector3 point, Vector3 normal) {
    mirror(e, reflection_about_plane(point, normal));
  }
};

}  // namespace korvidan
