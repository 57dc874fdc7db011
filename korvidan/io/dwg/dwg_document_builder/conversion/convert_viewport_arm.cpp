// The VIEWPORT arm of the entity path: the view, its snap, grid and UCS settings and, in later
// versions, its lighting, with the handles that follow them.

#include <array>
#include <utility>

#include "korvidan/io/dwg/dwg_document_builder/conversion/entity_arms.h"
#include "korvidan/io/dwg/dwg_document_builder/conversion_helpers.h"
#include "korvidan/io/dwg/dwg_stream_readers/object_reader/conventions.h"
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

}  // namespace

bool convert_viewport_arm(RecordConversion& c, EntityCommon& common) {
  if (c.code != type_code::kViewport) return false;
  push_entity(c, Entity(convert_viewport(c, std::move(common))));
  return true;
}

}  // namespace korvidan
