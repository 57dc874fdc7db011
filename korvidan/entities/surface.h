#pragma once

// SURFACE and its named kinds (PLANESURFACE, EXTRUDEDSURFACE, LOFTEDSURFACE, REVOLVEDSURFACE,
// SWEPTSURFACE, NURBSURFACE): ACIS modeler data plus the parameters each kind adds.

#include <array>
#include <cstdint>
#include <optional>
#include <variant>
#include <vector>

#include "korvidan/acis/acis_data.h"
#include "korvidan/entities/box.h"
#include "korvidan/entities/embedded_entity.h"
#include "korvidan/entities/entity_common.h"
#include "korvidan/entities/modeler.h"
#include "korvidan/geometry/matrix.h"
#include "korvidan/geometry/vector.h"

namespace korvidan {

enum class SurfaceKind : uint8_t {
  Generic = 0,   // "SURFACE" and any other name
  Plane = 1,     // "PLANESURFACE"
  Extruded = 2,  // "EXTRUDEDSURFACE"
  Lofted = 3,    // "LOFTEDSURFACE"
  Revolved = 4,  // "REVOLVEDSURFACE"
  Swept = 5,     // "SWEPTSURFACE"
  Nurbs = 6,     // "NURBSURFACE"
};

// The sweep options shared by extruded and swept surfaces.
struct SweepOptions {
  double draft_angle = 0.0;
  double start_draft_distance = 0.0;
  double end_draft_distance = 0.0;
  double twist_angle = 0.0;
  double scale_factor = 1.0;
  double align_angle = 0.0;
  bool solid = false;
  int16_t sweep_alignment = 0;
  int16_t alignment_extra = 0;
  bool align_start = false;
  bool bank = false;
  bool base_point_set = false;
  bool sweep_transform_computed = false;
  bool path_transform_computed = false;
  Vector3 reference_vector{0, 0, 1};  // reference for the twist
  Matrix4 sweep_transform;
  Matrix4 path_transform;
};

struct PlaneSurfaceData {
  int32_t value = 0;
};

struct ExtrudedSurfaceData {
  SweepOptions sweep_options;
  Vector3 sweep_vector;
  Matrix4 transform;            // of the profile
  Box<EmbeddedEntity> profile;  // empty: none
};

struct LoftedSurfaceData {
  Matrix4 transform;
  int32_t normal_mode = 0;
  double start_draft_angle = 0.0;
  double end_draft_angle = 0.0;
  double start_draft_magnitude = 0.0;
  double end_draft_magnitude = 0.0;
  bool arc_length_parameterization = false;
  bool no_twist = false;
  bool align_direction = false;
  bool simple_surfaces = false;
  bool closed_surfaces = false;
  bool solid = false;
  bool ruled_surface = false;
  bool virtual_guide = false;
  std::vector<EmbeddedEntity> cross_section_entities;  // files before R2007
  std::vector<EmbeddedEntity> guide_entities;
  Box<EmbeddedEntity> path_entity;
  std::vector<Handle> cross_section_handles;  // R2007 and later
  std::vector<Handle> guide_handles;
  Handle path_handle = 0;
  bool path_handle_present = false;
};

struct RevolvedSurfaceData {
  int32_t entity_id = 0;
  int32_t entity_size = 0;
  Vector3 axis_point;
  Vector3 axis_vector{0, 0, 1};
  double revolve_angle = 0.0;
  double start_angle = 0.0;
  Matrix4 transform;
  double draft_angle = 0.0;
  double start_draft_distance = 0.0;
  double end_draft_distance = 0.0;
  double twist_angle = 0.0;
  bool solid = false;
  bool close_to_axis = false;
  Box<EmbeddedEntity> profile;
};

struct SweptSurfaceData {
  int32_t entity_id = 0;
  Box<EmbeddedEntity> profile;
  Box<EmbeddedEntity> path;
  SweepOptions sweep_options;
  Matrix4 profile_transform;
  Matrix4 path_transform;
};

struct NurbSurfaceData {
  int16_t short_value = 0;
  bool flag = false;
  std::array<double, 12> values{};  // four points, x y z each
};

// The parameters of a surface; the alternative's index is the SurfaceKind (generic surfaces have
// none).
using SurfaceParameters =
    std::variant<std::monostate, PlaneSurfaceData, ExtrudedSurfaceData, LoftedSurfaceData,
                 RevolvedSurfaceData, SweptSurfaceData, NurbSurfaceData>;

struct Surface {
  EntityCommon common;
  SurfaceParameters parameters;
  AcisData acis;
  std::vector<AcisWire> wires;
  std::vector<AcisSilhouette> silhouettes;
  Vector3 reference_point;
  uint16_t leading_value = 1;
  uint16_t u_isolines = 4;
  uint16_t v_isolines = 4;
  SurfaceKind kind = SurfaceKind::Generic;
  std::optional<Handle> history_handle;  // DWG R2007+: the surface's history object

  // The kind's default parameters; a kind number outside 0..6 makes a generic surface.
  explicit Surface(SurfaceKind kind);
};

}  // namespace korvidan
