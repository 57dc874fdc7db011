/*
 * Turns a box in object coordinates into an axis-aligned world box by mapping its corners through
 * drawn_frame.
 */
#include "korvidan/geometry/ocs_extents.h"

#include "korvidan/geometry/matrix.h"

namespace korvidan {

BoundingBox ocs_box_to_world(const BoundingBox& box, Vector3 normal) {
  if (normal.x == 0.0 && normal.y == 0.0 && normal.z == 1.0) return box;
  if (box.is_inverted()) return box;
  const Matrix3 frame = drawn_frame(normal);
  BoundingBox world = BoundingBox::inverted();
  // Each bit of i picks max or min on one axis: i = 5 gives (max.x, min.y, max.z).
  for (int i = 0; i < 8; ++i) {
    const Vector3 corner{(i & 1) ? box.max.x : box.min.x, (i & 2) ? box.max.y : box.min.y,
                         (i & 4) ? box.max.z : box.min.z};
    world.add(frame.to_world(corner));
  }
  return world;
}

}  // namespace korvidan
