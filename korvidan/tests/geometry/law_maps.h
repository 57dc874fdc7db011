#pragma once
// The maps of the geometry law, which the tests of the entity operations apply: turns, scales and
// mirrors in and out of the planes, uneven scales, shears, a general affine map, translations, and the
// small scales of drawings held in metres and shown in millimetres.

#include <array>
#include <cstddef>
#include <numbers>
#include <string>
#include <vector>

#include "korvidan/geometry/entity_matrices.h"
#include "korvidan/geometry/matrix.h"

namespace korvidan::testing {

struct LawMap {
  std::string name;
  Matrix4 m;
};

// The first twelve values of a matrix, row by row; the projective row stays (0, 0, 0, 1).
inline Matrix4 with_rows(std::array<double, 12> rows) {
  Matrix4 m;
  for (std::size_t i = 0; i < 12; ++i) m.m[i] = rows[i];
  return m;
}

inline std::vector<LawMap> law_maps() {
  constexpr double s = 1.0 / 2500;
  constexpr double pi = std::numbers::pi;
  return {
      {"move", Matrix4::translation({3, -2, 1.5})},
      {"turn about a tilted axis", rotation_matrix({1, 2, 2}, 0.9)},
      {"even scale with a turn", matrix4_multiply(Matrix4::translation({1, 2, -1}),
                                                  matrix4_multiply(rotation_matrix({-1, 1, 3}, 2.2),
                                                                   Matrix4::scaling({2.5, 2.5, 2.5})))},
      {"mirror in a tilted plane", reflection_about_plane({1, 0, 2}, {2, 1, -1})},
      {"uneven scale with one negative factor", Matrix4::scaling({2, -1.5, 0.5})},
      {"shear", with_rows({1, 0, 0.5, 0, 0.3, 1, 0, 0, 0, 0, 1, 0})},
      {"general affine", with_rows({1.2, 0.4, -0.3, 2, -0.2, 0.9, 0.5, -1, 0.3, -0.6, 1.4, 0.5})},
      {"quarter turn about z", rotation_matrix({0, 0, 1}, pi / 2)},
      {"mirror in x", Matrix4::scaling({-1, 1, 1})},
      {"mirror in z", Matrix4::scaling({1, 1, -1})},
      {"1:2500 with a quarter turn about x",
       matrix4_multiply(Matrix4::scaling({s, s, s}), rotation_matrix({1, 0, 0}, pi / 2))},
      {"(s, s, -s) at 1:2500", Matrix4::scaling({s, s, -s})},
  };
}

}  // namespace korvidan::testing
