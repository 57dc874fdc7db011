#pragma once

// The axes of an ellipse after an affine map. The images of an ellipse's two axes are two conjugate
// half-diameters of the image, at right angles only when the map keeps them so (an even scale, a
// rotation, a stretch along an axis); an ellipse record keeps perpendicular axes, the longer one as
// its major axis. The same curve c + cos t a + sin t b is c + cos s U + sin s V with perpendicular
// U and V, |U| >= |V|, for s = t - turn.

#include <cmath>

#include "korvidan/geometry/vector.h"

namespace korvidan {

template <class V>
struct PrincipalAxes {
  V major;
  V minor;
  double turn = 0.0;  // the parameter of the major axis on the conjugate pair
};

// The principal axes of the ellipse spanned by the conjugate half-diameters a and b. A pair that is
// already a circle to within 1e-10 of its size needs no turn: any perpendicular pair would do, and
// rounding must not pick a new one.
template <class V>
PrincipalAxes<V> principal_axes(V a, V b) {
  const double aa = dot(a, a);
  const double bb = dot(b, b);
  const double ab = dot(a, b);
  double turn = 0.0;
  if (std::hypot(2 * ab, aa - bb) > 1e-10 * (aa + bb)) turn = 0.5 * std::atan2(2 * ab, aa - bb);
  if (turn == 0.0) return {a, b, 0.0};
  const double c = std::cos(turn);
  const double s = std::sin(turn);
  return {a * c + b * s, b * c - a * s, turn};
}

}  // namespace korvidan
