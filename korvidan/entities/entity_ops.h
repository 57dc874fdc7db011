#pragma once

// EntityOps: the operation table of an entity kind, one per kind in kind order, built at compile
// time from per-kind functions. The slots hold the common-data accessors (0 to 11) and the DXF
// type name (14); the geometry slots (12 bounding_box, 13 translate, 15 transform, 16 to 25 the
// rotate, scale and mirror operations) come from the geometry component (entity_geometry_slots.h).

#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "korvidan/entities/entity.h"
#include "korvidan/geometry/bounding_box.h"
#include "korvidan/geometry/matrix.h"
#include "korvidan/geometry/vector.h"
#include "korvidan/support/error.h"

namespace korvidan {

// The common data of a record: a Dimension's lies in the record of its current dimension kind.
template <class R>
auto& common_of(R& record) {
  return record.common;
}
inline const EntityCommon& common_of(const Dimension& dimension) {
  return dimension.base().common;
}
inline EntityCommon& common_of(Dimension& dimension) {
  return dimension.base().common;
}

// Each operation receives the entity whose kind the table belongs to; handing it an entity of
// another kind is an internal failure. The operations that take a map (an offset, a matrix, or the
// values a matrix is built from) refuse one that holds a value that is not finite: they return an
// error and leave the entity as it was. Nothing else is reported.
struct EntityOps {
  Handle (*handle)(const Entity&);                 // slot 0
  void (*set_handle)(Entity&, Handle);             // slot 1
  std::string_view (*layer)(const Entity&);        // slot 2: a view of the record's text
  void (*set_layer)(Entity&, std::string);         // slot 3: takes the name over
  EntityColor (*color)(const Entity&);             // slot 4
  void (*set_color)(Entity&, EntityColor);         // slot 5
  LineWeight (*line_weight)(const Entity&);        // slot 6
  void (*set_line_weight)(Entity&, LineWeight);    // slot 7
  uint8_t (*transparency)(const Entity&);          // slot 8
  void (*set_transparency)(Entity&, uint8_t);      // slot 9
  bool (*is_invisible)(const Entity&);             // slot 10
  void (*set_invisible)(Entity&, bool);            // slot 11
  BoundingBox (*bounding_box)(const Entity&);      // slot 12
  Result<void> (*translate)(Entity&, Vector3);     // slot 13: by a world offset
  std::string_view (*entity_type)(const Entity&);  // slot 14: a text that lives as long as the program
  Result<void> (*transform)(Entity&, const Matrix4&);                     // slot 15
  Result<void> (*rotate)(Entity&, Vector3 axis, double angle);            // slot 16: radians
  Result<void> (*scale)(Entity&, double factor);                          // slot 17
  Result<void> (*scale_xyz)(Entity&, Vector3 factors);                    // slot 18
  Result<void> (*scale_about)(Entity&, Vector3 factors, Vector3 base);    // slot 19
  Result<void> (*transform_mirrored)(Entity&, const Matrix4&);            // slot 20
  void (*mirror_x)(Entity&);                                              // slot 21
  void (*mirror_y)(Entity&);                                              // slot 22
  void (*mirror_z)(Entity&);                                              // slot 23
  Result<void> (*mirror_about_line)(Entity&, Vector3 first, Vector3 second);   // slot 24
  Result<void> (*mirror_about_plane)(Entity&, Vector3 point, Vector3 normal);  // slot 25
};

// The operation table of a kind.
const EntityOps& entity_ops(EntityKind kind);

// The DXF type names of the kinds that choose theirs: a Dimension by its dimension kind, an Insert
// "MINSERT" when it has more than one column or row or came from a MINSERT record, an Underlay by
// its kind.
std::string_view entity_type(const Dimension& dimension);
std::string_view entity_type(const Insert& insert);
std::string_view entity_type(const Underlay& underlay);

// The operation table bound to one entity: E is Entity, or const Entity for the reading slots only.
// Each call takes the table of the entity's kind as it is at that moment: a transformation may change
// the kind (a CIRCLE or ARC under a map that is not conformal on its plane becomes an ELLIPSE), and
// the calls after it must reach the new kind.
template <class E>
class BoundEntityOps {
  static constexpr bool kMutable = !std::is_const_v<E>;

 public:
  explicit BoundEntityOps(E& entity) : entity_(&entity) {}

  const EntityOps& table() const { return entity_ops(entity_->kind()); }

  Handle handle() const { return table().handle(*entity_); }
  std::string_view layer() const { return table().layer(*entity_); }
  EntityColor color() const { return table().color(*entity_); }
  LineWeight line_weight() const { return table().line_weight(*entity_); }
  uint8_t transparency() const { return table().transparency(*entity_); }
  bool is_invisible() const { return table().is_invisible(*entity_); }
  std::string_view entity_type() const { return table().entity_type(*entity_); }
  BoundingBox bounding_box() const { return table().bounding_box(*entity_); }

  void set_handle(Handle h) const requires kMutable { table().set_handle(*entity_, h); }
  void set_layer(std::string name) const requires kMutable { table().set_layer(*entity_, std::move(name)); }
  void set_color(EntityColor c) const requires kMutable { table().set_color(*entity_, c); }
  void set_line_weight(LineWeight w) const requires kMutable { table().set_line_weight(*entity_, w); }
  void set_transparency(uint8_t t) const requires kMutable { table().set_transparency(*entity_, t); }
  void set_invisible(bool v) const requires kMutable { table().set_invisible(*entity_, v); }
  [[nodiscard]] Result<void> translate(Vector3 offset) const requires kMutable {
    return table().translate(*entity_, offset);
  }
  [[nodiscard]] Result<void> transform(const Matrix4& m) const requires kMutable {
    return table().transform(*entity_, m);
  }
  [[nodiscard]] Result<void> rotate(Vector3 axis, double angle) const requires kMutable {
    return table().rotate(*entity_, axis, angle);
  }
  [[nodiscard]] Result<void> scale(double factor) const requires kMutable {
    return table().scale(*entity_, factor);
  }
  [[nodiscard]] Result<void> scale_xyz(Vector3 factors) const requires kMutable {
    return table().scale_xyz(*entity_, factors);
  }
  [[nodiscard]] Result<void> scale_about(Vector3 factors, Vector3 base) const requires kMutable {
    return table().scale_about(*entity_, factors, base);
  }
  [[nodiscard]] Result<void> transform_mirrored(const Matrix4& m) const requires kMutable {
    return table().transform_mirrored(*entity_, m);
  }
  void mirror_x() const requires kMutable { table().mirror_x(*entity_); }
  void mirror_y() const requires kMutable { table().mirror_y(*entity_); }
  void mirror_z() const requires kMutable { table().mirror_z(*entity_); }
  [[nodiscard]] Result<void> mirror_about_line(Vector3 first, Vector3 second) const requires kMutable {
    return table().mirror_about_line(*entity_, first, second);
  }
  [[nodiscard]] Result<void> mirror_about_plane(Vector3 point, Vector3 normal) const requires kMutable {
    return table().mirror_about_plane(*entity_, point, normal);
  }

 private:
  E* entity_;
};

}  // namespace korvidan
