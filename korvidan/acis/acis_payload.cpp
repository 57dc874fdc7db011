/*
 * Parses an entity's payload into a model and answers the reference point queries from it. The
 * binary flag picks one form, and the other is not tried when that one fails. Each query parses
 * the payload afresh and keeps nothing.
 */
#include <span>

#include "korvidan/acis/acis_data.h"
#include "korvidan/acis/acis_queries.h"
#include "korvidan/acis/sab_reader.h"
#include "korvidan/acis/sat_reader.h"

namespace korvidan {

std::optional<AcisModel> parse_acis_payload(const AcisData& acis) {
  if (acis.is_binary) {
    if (acis.sab_bytes.empty()) return std::nullopt;
    auto parsed = parse_sab(std::span<const uint8_t>(acis.sab_bytes));
    if (!parsed) return std::nullopt;
    // Only the model moves out; the consumed count is dropped, so bytes after the end marker go
    // unnoticed.
    return std::move(parsed->model);
  }
  if (acis.sat_text.empty()) return std::nullopt;
  auto parsed = parse_sat(acis.sat_text);
  if (!parsed) return std::nullopt;
  return std::move(*parsed);
}

std::optional<Vector3> acis_points_center(const AcisData& acis) {
  const std::optional<AcisModel> model = parse_acis_payload(acis);
  return model ? acis_model_points_center(*model) : std::nullopt;
}

std::optional<Vector3> acis_translation(const AcisData& acis) {
  const std::optional<AcisModel> model = parse_acis_payload(acis);
  return model ? acis_model_translation(*model) : std::nullopt;
}

}  // namespace korvidan
