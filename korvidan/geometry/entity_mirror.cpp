// The mirrored transformation: a matrix applied, then the repair of what a reflection turns inside
// out in a record's stored orientation. A matrix that does not reflect (the identity that a
// degenerate mirror builds, a rotation, a positive scale) needs no repair and gets none.
#include <array>
#include <utility>

#include "korvidan/geometry/entity_geometry.h"
#include "korvidan/geometry/transform_rules.h"

namespace korvidan {

namespace {

// The sides of a face, as its hidden-side marks count them: side k runs from corner k to corner
// k + 1 (the last back to the first). A face reversed to (1, 4, 3, 2) has as its sides 1 to 4 the
// old sides 4, 3, 2 and 1.
uint8_t reversed_side_marks(uint8_t marks) {
  const auto bit = [&](int side) { return (marks >> side) & 1; };
  return static_cast<uint8_t>((marks & 0xF0) | bit(3) | bit(2) << 1 | bit(1) << 2 | bit(0) << 3);
}

}  // namespace

void apply_matrix_mirrored(Solid& r, const Matrix4& m) {
  apply_matrix(r, m);
  if (!reflects(m)) return;
  // A SOLID is drawn through corners 1, 2, 4, 3: its reverse, 1, 3, 4, 2, exchanges corners 2 and
  // 3. A triangle, which holds its third corner twice, keeps doing so.
  const bool triangle = length(r.third_corner - r.fourth_corner) < 1e-10;
  std::swap(r.second_corner, r.third_corner);
  if (triangle) r.fourth_corner = r.third_corner;
}

void apply_matrix_mirrored(Face3D& r, const Matrix4& m) {
  apply_matrix(r, m);
  if (!reflects(m)) return;
  // Drawn through corners 1, 2, 3, 4: the reverse exchanges corners 2 and 4, and the hidden-side
  // marks follow their sides.
  std::swap(r.second_corner, r.fourth_corner);
  r.invisible_edges = reversed_side_marks(r.invisible_edges);
}

void apply_matrix_mirrored(PolyfaceMesh& r, const Matrix4& m) {
  apply_matrix(r, m);
  if (!reflects(m)) return;
  // A negative index hides the side that starts at its vertex. The corners are reversed, and each
  // sign goes to the index from which its side now starts: the side from corner a to corner b
  // becomes the side from b to a.
  const auto magnitude = [](int16_t v) {
    return static_cast<uint16_t>(v < 0 ? -static_cast<int32_t>(v) : v);
  };
  const auto with_sign_of = [](int16_t index, int16_t sign) {
    const int16_t positive = index < 0 ? static_cast<int16_t>(-index) : index;
    return sign < 0 ? static_cast<int16_t>(-positive) : positive;
  };
  for (PolyfaceFace& face : r.faces) {
    const std::array<int16_t, 4> i = face.vertex_indices;
    if (i[3] != 0 && magnitude(i[3]) != magnitude(i[2])) {
      // Four corners a b c d, sides ab bc cd da: reversed d c b a, sides dc cb ba ad.
      face.vertex_indices = {with_sign_of(i[3], i[2]), with_sign_of(i[2], i[1]), with_sign_of(i[1], i[0]),
                             with_sign_of(i[0], i[3])};
    } else if (i[3] == 0) {
      // Three corners a b c, sides ab bc ca: reversed c b a, sides cb ba ac.
      face.vertex_indices = {with_sign_of(i[2], i[1]), with_sign_of(i[1], i[0]), with_sign_of(i[0], i[2]), 0};
    } else {
      // A fourth corner that repeats the third, a b c c, sides ab bc cc ca: reversed c b a c, sides
      // cb ba ac cc.
      face.vertex_indices = {with_sign_of(i[2], i[1]), with_sign_of(i[1], i[0]), with_sign_of(i[0], i[3]),
                             with_sign_of(i[3], i[2])};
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
