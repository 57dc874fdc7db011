#pragma once
// The matrices that the rotate, scale and mirror operations of entities build before they hand
// them to an entity kind's transformation.

#include "korvidan/geometry/matrix.h"
#include "korvidan/geometry/vector.h"

namespace korvidan {

// The right-handed rotation by `angle` (radians) about an axis through the origin: counter-clockwise
// seen from the tip of the axis. The axis is normalised when it has a length; a zero axis gives
// cos(angle) times the identity.
Matrix4 rotation_matrix(Vector3 axis, double angle);

// T(base) · diag(factors, 1) · T(-base): a scale that keeps `base` in place.
Matrix4 scale_about_matrix(Vector3 factors, Vector3 base);

// The reflection in the plane through `point` with normal `normal` (normalised when it has a
// length). A zero normal gives the identity.
Matrix4 reflection_about_plane(Vector3 point, Vector3 normal);

// The reflection in the vertical plane (parallel to Z) through the line from `first` to `second`:
// a mirror about the line as seen in plan view. Equal points, or points that differ only in z,
// give the identity.
Matrix4 reflection_about_line(Vector3 first, Vector3 second);

}  // namespace korvidan
