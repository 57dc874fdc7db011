#pragma once

// The reader of the VIEWPORT entity: the view of a paper-space viewport, its snap and grid
// settings, its UCS and, from R2007, its lighting. The frozen-layer handles and the viewport's other
// handles are read by the conversion, which knows which of them each version stores.

#include <cstdint>
#include <string>

#include "korvidan/entities/entity_common.h"
#include "korvidan/geometry/vector.h"
#include "korvidan/support/dwg_version.h"

namespace korvidan {
struct ObjectRecordReader;
}

namespace korvidan::object_reader {

struct ViewportData {
  Vector3 center;
  double width = 0.0;
  double height = 0.0;
  Vector3 view_target;
  Vector3 view_direction;
  double twist_angle = 0.0;
  double view_height = 0.0;
  double lens_length = 0.0;
  double front_clip_z = 0.0;
  double back_clip_z = 0.0;
  double snap_angle = 0.0;
  Vector2 view_center;
  Vector2 snap_base;
  Vector2 snap_spacing;
  Vector2 grid_spacing;
  int16_t circle_zoom = 0;
  int16_t grid_major = 0;  // R2007+
  // As read: the conversion reads this many frozen-layer handles from the handle stream.
  int32_t frozen_layer_count = 0;
  uint32_t status_flags = 0;
  std::string style_sheet;
  uint8_t render_mode = 0;
  bool ucs_at_origin = false;
  bool ucs_per_viewport = false;
  Vector3 ucs_origin;
  Vector3 ucs_x_axis;
  Vector3 ucs_y_axis;
  double ucs_elevation = 0.0;
  int16_t ucs_ortho_type = 0;
  int16_t shade_plot_mode = 0;  // R2004+
  // R2007+; older records keep these values.
  bool use_default_lights = false;
  uint8_t default_lighting_type = 0;
  double brightness = 0.0;
  double contrast = 0.0;
  EntityColor ambient_color = EntityColor::by_block();
  // False for an R13/R14 record whose data part ends after its size: it stores no view, and every
  // field after the height keeps its value above.
  bool view_stored = true;
};

ViewportData read_viewport(ObjectRecordReader& record, DwgFormatClass format_class);

}  // namespace korvidan::object_reader
