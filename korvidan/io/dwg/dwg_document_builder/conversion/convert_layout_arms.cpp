// The arms of the object path for layouts and plot settings, which share the plot-settings part of
// their records.

#include <string>
#include <utility>

#include "korvidan/io/dwg/dwg_document_builder/conversion/object_arms.h"
#include "korvidan/io/dwg/dwg_stream_readers/object_reader/objects/layouts.h"

namespace korvidan {
namespace {

namespace rd = object_reader;

// The plot view's name: the one read, or, when none was read, the name of the view its handle
// points at.
std::string plot_view_name_of(const RecordConversion& c, const rd::PlotSettingsData& data) {
  // A name that was read wins over the handle, so the view table is consulted just when the name
  // is empty and the handle is not 0. With neither, the empty name is returned.
  if (data.plot_view_handle == 0 || !data.plot_view_name.empty()) return data.plot_view_name;
  const auto found = c.context.view_names.find(data.plot_view_handle);
  // A handle the table does not list gives an empty name rather than an error. A name that is
  // found is copied into a string of its own, so the result does not depend on the context's
  // table.
  return found != c.context.view_names.end() ? std::string(found->second.view()) : std::string();
}

// The fields LAYOUT and PLOTSETTINGS share, from the plot-settings part of the record.
template <class R>
void fill_plot_settings(const RecordConversion& c, R& out, rd::PlotSettingsData& data) {
  // The moves leave these texts in data unspecified, so a caller that still needs one must take it
  // before the call. Numbers and handles are copied and stay readable afterwards.
  out.page_setup_name = std::move(data.page_setup_name);
  out.printer_config = std::move(data.printer_config);
  out.paper_size = std::move(data.paper_size);
  out.plot_view_name = plot_view_name_of(c, data);
  out.current_style_sheet = std::move(data.current_style_sheet);
  out.left_margin = data.left_margin;
  out.bottom_margin = data.bottom_margin;
  out.right_margin = data.right_margin;
  out.top_margin = data.top_margin;
  out.paper_width = data.paper_width;
  out.paper_height = data.paper_height;
  out.plot_origin = data.plot_origin;
  // Real-world units are the numerator and drawing units the denominator: 1 and 50 read here give
  // 1/50, and swapping the two would invert the scale.
  out.print_scale_numerator = data.real_world_units;
  out.print_scale_denominator = data.drawing_units;
  out.scale_factor = data.scale_factor;
  out.paper_image_origin = data.paper_image_origin;
  out.plot_view_handle = data.plot_view_handle;
  out.shade_plot_handle = data.visual_style_handle;
  out.plot_flags = PlotLayoutFlags::from_word(static_cast<uint16_t>(data.plot_layout_flags));
}

// One read yields the layout's own values together with its plot-settings part. The shared fields
// go through fill_plot_settings, and the remaining plot values are assigned here directly, without
// the apply_dwg_plot_values step that convert_plot_settings uses.
Object convert_layout(RecordConversion& c, const ObjectCommonData& common) {
  rd::LayoutData data = rd::read_layout(c.record, c.format_class());
  Layout layout(std::move(data.name));
  layout.handle = c.handle;
  layout.owner = common.owner;
  layout.reactors = common.reactors;
  layout.xdictionary = common.xdictionary;
  fill_plot_settings(c, layout, data.plot_settings);
  // A layout keeps its plot values as read.
  const rd::PlotSettingsData& plot = data.plot_settings;
  layout.window_min = plot.window_min;
  layout.window_max = plot.window_max;
  // The casts in this function check no range; they keep the low 16 bits, so a value of -1 would
  // be stored as 65535.
  layout.paper_units = static_cast<uint16_t>(plot.paper_units);
  layout.plot_rotation = static_cast<uint16_t>(plot.plot_rotation);
  layout.plot_type = static_cast<uint16_t>(plot.plot_type);
  layout.standard_scale_type = static_cast<uint16_t>(plot.scale_type);
  layout.shade_plot_mode = static_cast<uint16_t>(plot.shade_plot_mode);
  layout.shade_plot_resolution = static_cast<uint16_t>(plot.shade_plot_resolution);
  layout.shade_plot_dpi = static_cast<uint16_t>(plot.shade_plot_dpi);
  layout.tab_order = static_cast<uint16_t>(data.tab_order);
  layout.layout_flags = static_cast<uint16_t>(data.layout_flags);
  layout.ucs_origin = data.ucs_origin;
  layout.limits_min = data.limits_min;
  layout.limits_max = data.limits_max;
  layout.insertion_base = data.insertion_base;
  layout.ucs_x_axis = data.ucs_x_axis;
  layout.ucs_y_axis = data.ucs_y_axis;
  layout.elevation = data.elevation;
  layout.ortho_view_type = static_cast<uint16_t>(data.ortho_view_type);
  layout.extents_min = data.extents_min;
  layout.extents_max = data.extents_max;
  layout.block_record_handle = data.paper_space_block;
  layout.viewport_handle = data.last_active_viewport;
  layout.base_ucs_handle = data.base_ucs;
  layout.named_ucs_handle = data.named_ucs;
  layout.viewport_handles = std::move(data.viewport_handles);
  return Object(std::move(layout));
}

Object convert_plot_settings(RecordConversion& c, const ObjectCommonData& common) {
  rd::PlotSettingsData data = rd::read_plot_settings(c.record, c.format_class());
  // The page setup name is copied here, not moved, because fill_plot_settings moves the same
  // string into page_setup_name further down. A move at this point would leave that later
  // assignment with a string of unspecified content.
  PlotSettings settings(data.page_setup_name);
  settings.handle = c.handle;
  settings.owner = common.owner;
  settings.reactors = common.reactors;
  settings.xdictionary = common.xdictionary;
  DwgPlotValues values;
  // The enumerations and the window corners are gathered in values and handed to
  // apply_dwg_plot_values once the shared fields are filled. The shade plot DPI is not part of
  // that set and is assigned to the settings directly.
  values.paper_units = static_cast<uint16_t>(data.paper_units);
  values.plot_rotation = static_cast<uint16_t>(data.plot_rotation);
  values.shade_plot_mode = static_cast<uint16_t>(data.shade_plot_mode);
  values.plot_type = static_cast<uint16_t>(data.plot_type);
  values.shade_plot_resolution = static_cast<uint16_t>(data.shade_plot_resolution);
  values.standard_scale_type = static_cast<uint16_t>(data.scale_type);
  values.window_corner1 = data.window_min;
  values.window_corner2 = data.window_max;
  settings.shade_plot_dpi = static_cast<uint16_t>(data.shade_plot_dpi);
  fill_plot_settings(c, settings, data);
  apply_dwg_plot_values(settings, values);
  return Object(std::move(settings));
}

}  // namespace

// The code is tested before anything is read, so for a foreign code the record is untouched and
// the empty optional lets convert_object_arm try its next arm.
std::optional<ObjectArmResult> convert_layout_arm(RecordConversion& c, const ObjectCommonData& data) {
  switch (c.code) {
    case type_code::kLayout:
      return ObjectArmResult{convert_layout(c, data)};
    case type_code::kPlotSettings:
      return ObjectArmResult{convert_plot_settings(c, data)};
    default:
      return std::nullopt;
  }
}

}  // namespace korvidan
