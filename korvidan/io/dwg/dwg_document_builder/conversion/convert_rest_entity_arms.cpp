// The arms of the entity path for viewports, the modeler entities (REGION, 3DSOLID, BODY) and the
// surfaces.

#include <algorithm>
#include <array>
#include <utility>

#include "korvidan/acis/acis_queries.h"
#include "korvidan/io/dwg/dwg_document_builder/conversion/entity_arms.h"
#include "korvidan/io/dwg/dwg_document_builder/conversion_helpers.h"
#include "korvidan/io/dwg/dwg_stream_readers/object_reader/conventions.h"
#include "korvidan/io/dwg/dwg_stream_readers/object_reader/entities/modeler_geometry.h"
#include "korvidan/io/dwg/dwg_stream_readers/object_reader/entities/viewports.h"
#include "korvidan/io/dwg/dwg_stream_readers/object_reader/handle_lists.h"

namespace korvidan {
namespace {

namespace rd = object_reader;

Vector3 flat_point(Vector2 point) {
  return Vector3{point.x, point.y, 0.0};
}

Viewport convert_viewport(RecordConversion& c, EntityCommon common) {
  const DwgFormatClass format_class = c.format_class();
  const rd::ViewportData data = rd::read_viewport(c.record, format_class);
  Viewport viewport;
  viewport.common = std::move(common);
  viewport.center = data.center;
  viewport.width = data.width;
  viewport.height = data.height;
  // A viewport without a stored view keeps the view of a new viewport, and has no handles of its own.
  if (!data.view_stored) return viewport;
  viewport.view_target = data.view_target;
  viewport.view_direction = data.view_direction;
  viewport.twist_angle = data.twist_angle;
  viewport.view_height = data.view_height;
  viewport.lens_length = data.lens_length;
  viewport.front_clip_z = data.front_clip_z;
  viewport.back_clip_z = data.back_clip_z;
  viewport.snap_angle = data.snap_angle;
  viewport.view_center = flat_point(data.view_center);
  viewport.snap_base = flat_point(data.snap_base);
  viewport.snap_spacing = flat_point(data.snap_spacing);
  viewport.grid_spacing = flat_point(data.grid_spacing);
  viewport.circle_zoom = data.circle_zoom;
  viewport.plot_style_sheet = data.style_sheet;
  viewport.render_mode = data.render_mode < 7 ? data.render_mode : 0;
  viewport.ucs_at_origin = data.ucs_at_origin;
  viewport.ucs_per_viewport = data.ucs_per_viewport;
  viewport.ucs_origin = data.ucs_origin;
  viewport.ucs_x_axis = data.ucs_x_axis;
  viewport.ucs_y_axis = data.ucs_y_axis;
  viewport.elevation = data.ucs_elevation;
  viewport.ortho_type = data.ucs_ortho_type;
  // Values older files do not store keep the defaults of a new viewport.
  if (format_class >= DwgFormatClass::R2004) viewport.shade_plot_mode = data.shade_plot_mode;
  if (format_class >= DwgFormatClass::R2007) {
    viewport.grid_major = data.grid_major;
    viewport.default_lighting = data.use_default_lights;
    viewport.default_lighting_type = data.default_lighting_type;
    viewport.brightness = data.brightness;
    viewport.contrast = data.contrast;
    viewport.ambient_color = data.ambient_color;
  }
  const std::array<bool, 16> flags = unpack_flag_word(data.status_flags);
  viewport.perspective = flags[0];
  viewport.front_clip = flags[1];
  viewport.back_clip = flags[2];
  viewport.ucs_follow = flags[3];
  viewport.front_clip_not_at_eye = flags[4];
  viewport.ucs_icon_visible = flags[5];
  viewport.ucs_icon_at_origin = flags[6];
  viewport.fast_zoom = flags[7];
  viewport.snap_on = flags[8];
  viewport.grid_on = flags[9];
  viewport.isometric_snap = flags[10];
  viewport.hide_plot = flags[11];
  viewport.iso_pair_top = flags[12];
  viewport.iso_pair_right = flags[13];
  viewport.zoom_locked = flags[14];
  viewport.always_on = flags[15];

  // The count is the record's own 32-bit value: it is held to the readers' list limit and the
  // list ends with the handle stream, so a damaged count costs no more than the record holds.
  viewport.frozen_layer_handles =
      rd::read_handle_list(c.record, rd::clamp_count(data.frozen_layer_count), false);
  viewport.clip_boundary_handle = read_handle_ref(c.record);
  if (format_class == DwgFormatClass::R2000) (void)read_handle_ref(c.record);
  viewport.named_ucs_handle = read_handle_ref(c.record);
  viewport.base_ucs_handle = read_handle_ref(c.record);
  if (format_class >= DwgFormatClass::R2007) {
    viewport.background_handle = read_handle_ref(c.record);
    viewport.visual_style_handle = read_handle_ref(c.record);
    viewport.shade_plot_handle = read_handle_ref(c.record);
    viewport.sun_handle = read_handle_ref(c.record);
  }
  return viewport;
}

// The modeler record's ACIS data with the values of the record that are kept as read.
AcisData modeler_acis(rd::ModelerGeometryData& data) {
  AcisData acis = std::move(data.acis);
  if (data.format_version != 0) acis.format_version = static_cast<uint8_t>(data.format_version);
  acis.acis_empty = data.acis_empty;
  acis.wireframe_present = data.wireframe_present;
  acis.point_present = data.point_present;
  acis.isoline_count = data.isoline_count;
  acis.end_flag = data.end_flag;
  return acis;
}

// The stored point, unless it is exactly the origin: then the centre of the model's points, else
// the model's translation, else the origin.
Vector3 modeler_reference_point(const Vector3& stored, const AcisData& acis) {
  if (stored.x != 0.0 || stored.y != 0.0 || stored.z != 0.0) return stored;
  if (const std::optional<Vector3> center = acis_points_center(acis)) return *center;
  if (const std::optional<Vector3> translation = acis_translation(acis)) return *translation;
  return Vector3{};
}

template <class R>
void fill_modeler(R& record, rd::ModelerGeometryData& data) {
  record.acis = modeler_acis(data);
  record.wires = std::move(data.wires);
  record.silhouettes = std::move(data.silhouettes);
  record.reference_point = modeler_reference_point(data.point_of_reference, record.acis);
}

// REGION (37), 3DSOLID (38) and BODY (39): one record, three kinds.
void convert_modeler_entity(RecordConversion& c, const EntityCommonData& data, EntityCommon common) {
  const DwgFormatClass format_class = c.format_class();
  rd::ModelerGeometryData modeler =
      rd::read_modeler_geometry(c.record, format_class, c.version(), data.has_binary_data, false);
  Solid3D solid;
  solid.common = std::move(common);
  fill_modeler(solid, modeler);
  // Newer solids, and bodies without data-store bytes, name their history object; regions do not.
  const bool history =
      format_class >= DwgFormatClass::R2007 && (c.code == 38 || (c.code == 39 && !data.has_binary_data));
  if (history) solid.history_handle = nonzero_handle(read_handle_ref(c.record));
  switch (c.code) {
    case 37:
      push_entity(c, Entity(std::in_place_index<kind_index(EntityKind::Region)>, std::move(solid)));
      break;
    case 39:
      push_entity(c, Entity(std::in_place_index<kind_index(EntityKind::Body)>, std::move(solid)));
      break;
    default:
      push_entity(c, Entity(std::in_place_index<kind_index(EntityKind::Solid3D)>, std::move(solid)));
      break;
  }
}

// The seven surface codes, 0xFFFB SURFACE down to 0xFFF5 NURBSURFACE, give the kinds 0 to 6.
std::optional<SurfaceKind> surface_kind_of_code(InternalTypeCode code) {
  if (code > -5 || code < -11) return std::nullopt;
  return static_cast<SurfaceKind>(-5 - code);
}

void convert_surface(RecordConversion& c, const EntityCommonData& data, EntityCommon common,
                     SurfaceKind kind) {
  rd::SurfaceData record =
      rd::read_surface(c.record, c.format_class(), c.version(), data.has_binary_data, kind);
  Surface surface(kind);
  surface.common = std::move(common);
  fill_modeler(surface, record.modeler);
  surface.leading_value = record.surface_version;
  surface.u_isolines = record.u_isolines;
  surface.v_isolines = record.v_isolines;
  if (record.parameters.index() != 0) surface.parameters = std::move(record.parameters);
  // The modeler part is a solid's: newer surfaces name their history object.
  if (c.format_class() >= DwgFormatClass::R2007)
    surface.history_handle = nonzero_handle(read_handle_ref(c.record));
  push_entity(c, Entity(std::move(surface)));
}

}  // namespace

bool convert_rest_entity_arm(RecordConversion& c, const EntityCommonData& data, EntityCommon& common) {
  switch (c.code) {
    case 34:  // VIEWPORT
      push_entity(c, Entity(convert_viewport(c, std::move(common))));
      return true;
    case 37:  // REGION
    case 38:  // 3DSOLID
    case 39:  // BODY
      convert_modeler_entity(c, data, std::move(common));
      return true;
    default:
      break;
  }
  if (const std::optional<SurfaceKind> kind = surface_kind_of_code(c.code)) {
    convert_surface(c, data, std::move(common), *kind);
    return true;
  }
  return false;
}

}  // namespace korvidan
