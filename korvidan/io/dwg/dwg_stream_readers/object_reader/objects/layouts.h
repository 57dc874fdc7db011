#pragma once

// Readers of PLOTSETTINGS and LAYOUT: a layout begins with a whole plot settings part, then its own
// name, limits, UCS, extents and the handles of its block record and viewports.

#include <cstdint>
#include <string>
#include <vector>

#include "korvidan/geometry/vector.h"
#include "korvidan/support/dwg_version.h"
#include "korvidan/support/error.h"

namespace korvidan {
struct ObjectRecordReader;
}

namespace korvidan::object_reader {

struct PlotSettingsData {
  std::string page_setup_name;
  std::string printer_config;
  int16_t plot_layout_flags = 0;
  double left_margin = 0.0;
  double bottom_margin = 0.0;
  double right_margin = 0.0;
  double top_margin = 0.0;
  double paper_width = 0.0;
  double paper_height = 0.0;
  std::string paper_size;
  Vector2 plot_origin;
  int16_t paper_units = 0;
  int16_t plot_rotation = 0;
  int16_t plot_type = 0;
  Vector2 window_min;  // as read: not yet ordered
  Vector2 window_max;
  std::string plot_view_name;  // before R2004 only
  double real_world_units = 0.0;
  double drawing_units = 0.0;
  std::string current_style_sheet;
  int16_t scale_type = 0;
  double scale_factor = 0.0;
  Vector2 paper_image_origin;
  int16_t shade_plot_mode = 0;  // R2004+
  int16_t shade_plot_resolution = 0;
  int16_t shade_plot_dpi = 0;
  Handle plot_view_handle = 0;     // R2004+
  Handle visual_style_handle = 0;  // R2007+
};

struct LayoutData {
  PlotSettingsData plot_settings;
  std::string name;
  int32_t tab_order = 0;
  int16_t layout_flags = 0;
  Vector3 ucs_origin;
  Vector2 limits_min;
  Vector2 limits_max;
  Vector3 insertion_base;
  Vector3 ucs_x_axis;
  Vector3 ucs_y_axis;
  double elevation = 0.0;
  int16_t ortho_view_type = 0;
  Vector3 extents_min;
  Vector3 extents_max;
  uint32_t viewport_count = 0;  // R2004+, negative as 0
  Handle paper_space_block = 0;
  Handle last_active_viewport = 0;
  Handle base_ucs = 0;
  Handle named_ucs = 0;
  std::vector<Handle> viewport_handles;  // R2004+
};

PlotSettingsData read_plot_settings(ObjectRecordReader& record, DwgFormatClass format_class);
LayoutData read_layout(ObjectRecordReader& record, DwgFormatClass format_class);

}  // namespace korvidan::object_reader
