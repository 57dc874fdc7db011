#pragma once
// Two questions about an ACIS model that give a modeler entity its reference point: the centre of
// the model's points, and the translation of its transform record.

#include <optional>

#include "korvidan/acis/acis_model.h"
#include "korvidan/geometry/vector.h"

namespace korvidan {

// The centre of the extents of every "point" record's point after the model's own transform.
// A record's point is its last Position token, else its last three numbers; whole numbers count
// (the SAT writer prints them as integers) and so do the SAB reals and points. None without points.
std::optional<Vector3> acis_model_points_center(const AcisModel& model);

// The translation of the first "transform" record; (0, 0, 0) for a record with fewer than 13
// numbers; none without such a record.
std::optional<Vector3> acis_model_translation(const AcisModel& model);

}  // namespace korvidan
