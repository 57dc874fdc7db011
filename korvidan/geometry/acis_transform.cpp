/*
 * Reads the model's transform, composes it with the matrix and writes it back in a single call.
 */
#include "korvidan/geometry/acis_transform.h"

#include <array>

namespace korvidan {

void compose_acis_transform(AcisModel& model, const Matrix4& m) {
  const AcisTransform t = model.transform_record();
  std::array<double, 9> rotation{};
  for (int k = 0; k < 3; ++k) {
    // Row k of the record, scale first, mapped as a direction.
    const Vector3 row{t.scale * t.rotation[3 * k], t.scale * t.rotation[3 * k + 1],
                      t.scale * t.rotation[3 * k + 2]};
    const Vector3 mapped = m.transform_direction(row);
    rotation[3 * k] = mapped.x;
    rotation[3 * k + 1] = mapped.y;
    rotation[3 * k + 2] = mapped.z;
  }
  // Mapping as a direction leaves out m's own shift, so it is added here: (1, 0, 0) under a scale
  // of 3 and a shift of (0, 5, 0) becomes (3, 5, 0).
  const Vector3 moved = m.transform_direction({t.translation[0], t.translation[1], t.translation[2]}) +
                        Vector3{m(0, 3), m(1, 3), m(2, 3)};
  // The old scale is already multiplied into the rows; passing it again would apply it twice.
  model.set_transform(rotation, {moved.x, moved.y, moved.z}, 1.0);
}

}  // namespace korvidan
