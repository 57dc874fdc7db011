/*
 * Turns a record's bit stream into plot settings and layout values, field by field in stored
 * order. read_layout runs read_plot_settings first and then goes on from where it stopped, so both
 * work through the same record position. No field carries a tag or length, so a read that is
 * added, dropped or moved shifts the bit-stream fields after it. The format class decides which
 * version-bound fields exist; those a version lacks keep their default values.
 */
#include "korvidan/io/dwg/dwg_stream_readers/object_reader/objects/layouts.h"

#include "korvidan/io/dwg/dwg_stream_readers/object_reader/conventions.h"
#include "korvidan/io/dwg/dwg_stream_readers/object_reader/handle_lists.h"

namespace korvidan::object_reader {
namespace {

// The x value is taken in its own statement, so the first stored double is x and the second is y.
Vector2 read_two_doubles(BitReader& data) {
  const double x = data.read_bit_double();
  return Vector2{x, data.read_bit_double()};
}

}  // namespace

PlotSettingsData read_plot_settings(ObjectRecordReader& record, DwgFormatClass format_class) {
  BitReader& data = record.data;
  PlotSettingsData out;
  out.page_setup_name = read_text(record);
  out.printer_config = read_text(record);
  out.plot_layout_flags = data.read_bit_short();
  out.left_margin = data.read_bit_double();
  out.bottom_margin = data.read_bit_double();
  out.right_margin = data.read_bit_double();
  out.top_margin = data.read_bit_double();
  out.paper_width = data.read_bit_double();
  out.paper_height = data.read_bit_double();
  out.paper_size = read_text(record);
  out.plot_origin = read_two_doubles(data);
  out.paper_units = data.read_bit_short();
  out.plot_rotation = data.read_bit_short();
  out.plot_type = data.read_bit_short();
  out.window_min = read_two_doubles(data);
  out.window_max = read_two_doubles(data);
  // The plot view is a name up to R2000 and a handle from R2004, read further down. One record
  // fills only one of plot_view_name and plot_view_handle.
  if (format_class <= DwgFormatClass::R2000) out.plot_view_name = read_text(record);
  out.real_world_units = data.read_bit_double();
  out.drawing_units = data.read_bit_double();
  out.current_style_sheet = read_text(record);
  out.scale_type = data.read_bit_short();
  out.scale_factor = data.read_bit_double();
  out.paper_image_origin = read_two_doubles(data);
  if (format_class >= DwgFormatClass::R2004) {
    out.shade_plot_mode = data.read_bit_short();
    out.shade_plot_resolution = data.read_bit_short();
    out.shade_plot_dpi = data.read_bit_short();
    out.plot_view_handle = read_handle_ref(record);
  }
  if (format_class >= DwgFormatClass::R2007) out.visual_style_handle = read_handle_ref(record);
  return out;
}

LayoutData read_layout(ObjectRecordReader& record, DwgFormatClass format_class) {
  BitReader& data = record.data;
  LayoutData out;
  // The layout's own name follows directly on the last plot settings field, so this part has to be
  // read whole with the same format class.
  out.plot_settings = read_plot_settings(record, format_class);
  out.name = read_text(record);
  out.tab_order = data.read_bit_long();
  out.layout_flags = data.read_bit_short();
  out.ucs_origin = data.read_3bd_point();
  out.limits_min = data.read_2rd();
  out.limits_max = data.read_2rd();
  out.insertion_base = data.read_3bd_point();
  out.ucs_x_axis = data.read_3bd_point();
  out.ucs_y_axis = data.read_3bd_point();
  out.elevation = data.read_bit_double();
  out.ortho_view_type = data.read_bit_short();
  out.extents_min = data.read_3bd_point();
  out.extents_max = data.read_3bd_point();
  const bool r2004 = format_class >= DwgFormatClass::R2004;
  // The count comes before the four single handles, but the viewport handles it sizes come after
  // them, so it is kept until then. Before R2004 it stays 0 and the list stays empty.
  if (r2004) out.viewport_count = read_count(record);
  out.paper_space_block = read_handle_ref(record);
  out.last_active_viewport = read_handle_ref(record);
  out.base_ucs = read_handle_ref(record);
  out.named_ucs = read_handle_ref(record);
  if (r2004) out.viewport_handles = read_handle_list(record, out.viewport_count, true);
  return out;
}

}  // namespace korvidan::object_reader
