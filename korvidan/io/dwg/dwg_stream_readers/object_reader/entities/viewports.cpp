#include "korvidan/io/dwg/dwg_stream_readers/object_reader/entities/viewports.h"

#include "korvidan/io/dwg/dwg_stream_readers/object_reader/entities/entity_reading.h"

namespace korvidan::object_reader {

ViewportData read_viewport(ObjectRecordReader& record, DwgFormatClass format_class) {
  BitReader& data = record.data;
  ViewportData out;
  out.center = data.read_3bd_point();
  out.width = data.read_bit_double();
  out.height = data.read_bit_double();
  // R13 and R14 viewports store their view elsewhere: their data part ends here. Reading on would
  // take the handle stream's bits for the view, the flags and the frozen-layer count. A record
  // that does hold more lays out the same fields as R2000 ones.
  if (format_class == DwgFormatClass::R13R14 && record.handle_start > 0 &&
      data.bit_position() >= static_cast<uint64_t>(record.handle_start)) {
    out.view_stored = false;
    return out;
  }
  out.view_target = data.read_3bd_point();
  out.view_direction = data.read_3bd_point();
  out.twist_angle = data.read_bit_double();
  out.view_height = data.read_bit_double();
  out.lens_length = data.read_bit_double();
  out.front_clip_z = data.read_bit_double();
  out.back_clip_z = data.read_bit_double();
  out.snap_angle = data.read_bit_double();
  out.view_center = data.read_2rd();
  out.snap_base = data.read_2rd();
  out.snap_spacing = data.read_2rd();
  out.grid_spacing = data.read_2rd();
  out.circle_zoom = data.read_bit_short();
  if (format_class >= DwgFormatClass::R2007) out.grid_major = data.read_bit_short();
  out.frozen_layer_count = data.read_bit_long();
  out.status_flags = static_cast<uint32_t>(data.read_bit_long());
  out.style_sheet = read_text(record);
  out.render_mode = data.read_raw_char();
  out.ucs_at_origin = data.read_bit();
  out.ucs_per_viewport = data.read_bit();
  out.ucs_origin = data.read_3bd_point();
  out.ucs_x_axis = data.read_3bd_point();
  out.ucs_y_axis = data.read_3bd_point();
  out.ucs_elevation = data.read_bit_double();
  out.ucs_ortho_type = data.read_bit_short();
  if (format_class >= DwgFormatClass::R2004) out.shade_plot_mode = data.read_bit_short();
  if (format_class >= DwgFormatClass::R2007) {
    out.use_default_lights = data.read_bit();
    out.default_lighting_type = data.read_raw_char();
    out.brightness = data.read_bit_double();
    out.contrast = data.read_bit_double();
    out.ambient_color = read_cmc(record);
  }
  return out;
}

}  // namespace korvidan::object_reader
