#pragma once
// Two questions about an ACIS model that give a modeler entity its reference point: the centre of
// the model's points, and the translation of its transform record.

#include <optional>

#include "korvidan/acis/acis_model.h"
#include "korvidan/geometry/vector.h"

namespace korvidan {

struct AcisData;

// The model held by an entity's payload: its SAB bytes when the binary form is the valid one,
// otherwise its SAT text. None when that form is empty or does not parse.
std::optional<AcisModel> parse_acis_payload(const AcisData& acis);

// The reference point queries on an entity's payload: acis_model_points_center and
// acis_model_translation of its model; none when it holds no model.
std::optional<Vector3> acis_points_center(const AcisData& acis);
std::optional<Vector3> acis_translation(const AcisData& acis);

// The centre of the extents of every "point" record's point after the model's own transform.
// A record's point is its last Position token, else its last three numbers; whole numbers count
// (the SAT writer prints them as integers) and so do the SAB reals and points. None without points.
std::optional<Vector3> acis_model_points_center(const AcisModel& model);

// The translation of the first "transform" record; (0, 0, 0) for a record with fewer than 13
// numbers; none without such a record.
std::optional<Vector3> acis_model_translation(const AcisModel& model);

}  // namespace korvidan
