// The mirrored transformation: a matrix applied, then the repair of what a reflection turns inside
// out in a record's stored orientation. A matrix that does not reflect (the identity that a
// degenerate mirror builds, a rotation, a positive scale) needs no repair and gets none.
#include <utility>

#include "korvidan/geometry/entity_geometry.h"
#include "korvidan/geometry/transform_rules.h"

namespace korvidan {

void apply_matrix_mirrored(Shape& r, const Matrix4& m) {
  apply_matrix(r, m);
  if (!reflects(m)) return;
  r.width_factor = -r.width_factor;
  r.oblique_angle = -r.oblique_angle;
}

void apply_matrix_mirrored(Solid& r, const Matrix4& m) {
  apply_matrix(r, m);
  if (reflects(m)) std::swap(r.second_corner, r.fourth_corner);
}

void apply_matrix_mirrored(Face3D& r, const Matrix4& m) {
  apply_matrix(r, m);
  // The invisible-edge bits keep their order.
  if (reflects(m)) std::swap(r.second_corner, r.fourth_corner);
}

void apply_matrix_mirrored(PolyfaceMesh& r, const Matrix4& m) {
  apply_matrix(r, m);
  if (!reflects(m)) return;
  for (PolyfaceFace& face : r.faces) {
    auto& i = face.vertex_indices;  // signs travel with their indices
    const auto magnitude = [](int16_t v) {
      return static_cast<uint16_t>(v < 0 ? -static_cast<int32_t>(v) : v);
    };
    if (i[3] != 0 && magnitude(i[3]) != magnitude(i[2])) {
      i = {i[3], i[2], i[1], i[0]};
    } else {
      std::swap(i[0], i[2]);
    }
  }
}

void apply_matrix_mirrored(Mesh& r, const Matrix4& m) {
  if (reflects(m)) {
    apply_reflection(r, m);
  } else {
    apply_matrix(r, m);
  }
}

}  // namespace korvidan
