#pragma once
// Folds a matrix into the transform record of an ACIS model, so that the model follows the matrix
// without its geometry being touched.

#include "korvidan/acis/acis_model.h"
#include "korvidan/geometry/matrix.h"

namespace korvidan {

// The record's rows (times its scale) go through the 3x3 part of `m` as columns, its translation
// through the 3x3 part plus m's translation column (no w division); the record then holds scale 1.
// A model without a transform record gains one.
void compose_acis_transform(AcisModel& model, const Matrix4& m);

}  // namespace korvidan
