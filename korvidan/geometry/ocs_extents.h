#pragma once
// Boxes measured in an entity's object coordinate system, carried into world coordinates.

#include "korvidan/geometry/bounding_box.h"
#include "korvidan/geometry/vector.h"

namespace korvidan {

// The world box of a box given in the object coordinate system of `normal`: unchanged for the
// normal (0, 0, 1) exactly; otherwise the NaN-aware box of its eight corners mapped to world
// coordinates, folded from infinity. An inverted box (some minimum above its maximum, the mark of
// an empty box) is returned unchanged: its corners would make a real box out of nothing.
BoundingBox ocs_box_to_world(const BoundingBox& box, Vector3 normal);

}  // namespace korvidan
