// Transformation of the modeler kinds (3DSOLID, REGION, BODY, SURFACE) and of the ACIS model data
// they carry: the model follows a matrix through its own transform record, and is kept as SAT text.
#include <type_traits>
#include <utility>
#include <variant>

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

// A curve a surface was made from (a profile, a path, a guide): it follows the map as an entity of
// its kind does. A circle or arc that the map does not keep round becomes the ellipse of its curve,
// which the record holds too.
void map_embedded(const Matrix4& m, EmbeddedEntity& embedded) {
  std::visit(
      [&](auto& curve) {
        using C = std::remove_cvref_t<decltype(curve)>;
        if constexpr (!std::is_same_v<C, UndecodedEntity>) {
          if constexpr (std::is_same_v<C, Circle> || std::is_same_v<C, Arc>) {
            if (!stays_circular(curve, m)) {
              Ellipse ellipse = ellipse_of(curve);
              apply_matrix(ellipse, m);
              map_extended_data(ellipse.common, m);
              embedded.template emplace<Ellipse>(std::move(ellipse));
              return;
            }
          }
          apply_matrix(curve, m);
          map_extended_data(curve.common, m);
        }
      },
      embedded);
}

void map_embedded(const Matrix4& m, Box<EmbeddedEntity>& embedded) {
  if (embedded) map_embedded(m, *embedded);
}

void place_by(const Matrix4& m, Matrix4& placement) {
  placement = matrix4_multiply(m, placement);
}

void map_sweep(const Matrix4& m, SweepOptions& o) {
  const double space = space_scale(m);
  o.start_draft_distance *= space;
  o.end_draft_distance *= space;
  map_unit(m, o.reference_vector);
  place_by(m, o.sweep_transform);
  place_by(m, o.path_transform);
}

// The parameters a surface was made with follow the map as its model does: their points, vectors,
// directions and placement matrices, the curves they name, and their distances by the scale of
// space. Angles, ratios and counts stay.
void map_surface_parameters(const Matrix4& m, SurfaceParameters& parameters) {
  std::visit(
      [&](auto& p) {
        using P = std::remove_cvref_t<decltype(p)>;
        if constexpr (std::is_same_v<P, ExtrudedSurfaceData>) {
          map_sweep(m, p.sweep_options);
          p.sweep_vector = m.transform_direction(p.sweep_vector);
          place_by(m, p.transform);
          map_embedded(m, p.profile);
        } else if constexpr (std::is_same_v<P, LoftedSurfaceData>) {
          place_by(m, p.transform);
          for (EmbeddedEntity& e : p.cross_section_entities) map_embedded(m, e);
          for (EmbeddedEntity& e : p.guide_entities) map_embedded(m, e);
          map_embedded(m, p.path_entity);
        } else if constexpr (std::is_same_v<P, RevolvedSurfaceData>) {
          map_point(m, p.axis_point);
          map_unit(m, p.axis_vector);
          place_by(m, p.transform);
          const double space = space_scale(m);
          p.start_draft_distance *= space;
          p.end_draft_distance *= space;
          map_embedded(m, p.profile);
        } else if constexpr (std::is_same_v<P, SweptSurfaceData>) {
          map_embedded(m, p.profile);
          map_embedded(m, p.path);
          map_sweep(m, p.sweep_options);
          place_by(m, p.profile_transform);
          place_by(m, p.path_transform);
        } else if constexpr (std::is_same_v<P, NurbSurfaceData>) {
          // Four points, x y z each.
          for (std::size_t i = 0; i + 2 < p.values.size(); i += 3) {
            const Vector3 q = m.transform_point({p.values[i], p.values[i + 1], p.values[i + 2]});
            p.values[i] = q.x;
            p.values[i + 1] = q.y;
            p.values[i + 2] = q.z;
          }
        }
      },
      parameters);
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
  map_surface_parameters(m, r.parameters);
}

}  // namespace korvidan
