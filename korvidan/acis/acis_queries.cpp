/*
 * Computes a reference point for a parsed model, either as the centre of the box around its
 * transformed points or as the translation of its transform record. Both take the placement from
 * transform_record, and the box grows in one pass over the records.
 */
#include "korvidan/acis/acis_queries.h"

#include <algorithm>
#include <array>
#include <limits>

#include "korvidan/acis/acis_numbers.h"
#include "korvidan/geometry/bounding_box.h"

namespace korvidan {

namespace {

// The point of one "point" record, or none.
std::optional<Vector3> record_point(const AcisRecord& record) {
  std::optional<Vector3> position;
  std::array<double, 3> last{};  // the last three numbers, oldest first
  std::size_t count = 0;
  auto sink = [&](double v) {
    // Slides the window by one, so the numbers 7, 1, 2, 3 leave 1, 2, 3.
    last = {last[1], last[2], v};
    ++count;
    return true;
  };
  for (const AcisToken& token : record.tokens) {
    if (const auto* p = token.get_if<AcisToken::Position>()) {
      position = Vector3{p->values[0], p->values[1], p->values[2]};
      continue;
    }
    acis_numbers::for_each_token_number(token, sink);
  }
  if (position) return position;
  if (count >= 3) return Vector3{last[0], last[1], last[2]};
  return std::nullopt;
}

}  // namespace

std::optional<Vector3> acis_model_points_center(const AcisModel& model) {
  const AcisTransform t = model.transform_record();
  constexpr double kLargest = std::numeric_limits<double>::max();
  BoundingBox extents{{kLargest, kLargest, kLargest}, {-kLargest, -kLargest, -kLargest}};
  bool any = false;
  for (const AcisRecord& record : model.records) {
    if (record.name != "point") continue;
    const std::optional<Vector3> p = record_point(record);
    if (!p) continue;
    const auto& r = t.rotation;
    // Each output axis uses a column of the row-major matrix. With rows (0,1,0), (-1,0,0),
    // (0,0,1), scale 2 and translation (5,0,0), the point (1,0,0) maps to (5,2,0).
    const Vector3 mapped{t.scale * (p->x * r[0] + p->y * r[3] + p->z * r[6]) + t.translation[0],
                         t.scale * (p->x * r[1] + p->y * r[4] + p->z * r[7]) + t.translation[1],
                         t.scale * (p->x * r[2] + p->y * r[5] + p->z * r[8]) + t.translation[2]};
    extents.min = nan_min(extents.min, mapped);
    extents.max = nan_max(extents.max, mapped);
    any = true;
  }
  // The untouched box would otherwise give half of max + -max, a false centre at the origin.
  if (!any) return std::nullopt;
  return Vector3{(extents.min.x + extents.max.x) * 0.5, (extents.min.y + extents.max.y) * 0.5,
                 (extents.min.z + extents.max.z) * 0.5};
}

std::optional<Vector3> acis_model_translation(const AcisModel& model) {
  const bool has_record = std::any_of(model.records.begin(), model.records.end(),
                                      [](const AcisRecord& r) { return r.name == "transform"; });
  // transform_record answers the identity when no record exists, so absence has to be tested apart
  // from a true zero translation.
  if (!has_record) return std::nullopt;
  const AcisTransform t = model.transform_record();
  return Vector3{t.translation[0], t.translation[1], t.translation[2]};
}

}  // namespace korvidan
