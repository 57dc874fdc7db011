// Transformation of the modeler kinds (3DSOLID, REGION, BODY, SURFACE) and of the ACIS model data
// they carry: the model follows a matrix through its own transform record, and is kept as SAT text.
#include "korvidan/acis/acis_queries.h"
#include "korvidan/acis/sat_writer.h"
#include "korvidan/geometry/acis_transform.h"
#include "korvidan/geometry/entity_geometry.h"
#include "korvidan/geometry/transform_rules.h"

namespace korvidan {

namespace {

void map_wires(const Matrix4& m, std::vector<AcisWire>& wires) {
  // Only the point lists follow; a wire's own transform fields are kept as read.
  for (AcisWire& wire : wires)
    for (Vector3& p : wire.points) p = m.transform_point(p);
}

void map_modeler(const Matrix4& m, AcisData& acis, std::vector<AcisWire>& wires,
                 std::vector<AcisSilhouette>& silhouettes, Vector3& reference_point) {
  reference_point = m.transform_point(reference_point);
  apply_matrix(acis, m);
  map_wires(m, wires);
  for (AcisSilhouette& s : silhouettes) {
    s.target = m.transform_point(s.target);
    s.view_direction = transform_unit_direction(m, s.view_direction);
    s.up_direction = transform_unit_direction(m, s.up_direction);
    map_wires(m, s.wires);
  }
}

}  // namespace

void apply_matrix(AcisData& acis, const Matrix4& m) {
  std::optional<AcisModel> model = parse_acis_payload(acis);
  if (!model) return;  // empty data and data that does not parse stay exactly as they were
  compose_acis_transform(*model, m);
  AcisData rewritten;  // the empty value: SAT text, format 1, nothing else kept
  rewritten.sat_text = normalize_sat_text(write_sat(*model));
  acis = std::move(rewritten);
}

void apply_matrix(Solid3D& r, const Matrix4& m) {
  map_modeler(m, r.acis, r.wires, r.silhouettes, r.reference_point);
}
void apply_matrix(Surface& r, const Matrix4& m) {
  map_modeler(m, r.acis, r.wires, r.silhouettes, r.reference_point);
}

}  // namespace korvidan
