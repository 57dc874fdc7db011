#pragma once

// Layouts and plot settings (page setups).

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "korvidan/geometry/vector.h"
#include "korvidan/support/error.h"

namespace korvidan {

// The plot-layout flag word taken apart.
struct PlotLayoutFlags {
  uint32_t other_bits = 0;               // the bits of values 256 and 32768, kept as they are
  bool plot_viewport_borders = false;    // 1
  bool show_plot_styles = false;         // 2
  bool plot_centered = false;            // 4
  bool plot_hidden = false;              // 8
  bool use_standard_scale = false;       // 16
  bool plot_plot_styles = false;         // 32
  bool scale_lineweights = false;        // 64
  bool print_lineweights = false;        // 128
  bool draw_viewports_first = false;     // 512
  bool model_type = false;               // 1024
  bool update_paper = false;             // 2048
  bool zoom_to_paper_on_update = false;  // 4096
  bool initializing = false;             // 8192
  bool prev_plot_init = false;           // 16384

  static PlotLayoutFlags from_word(uint32_t word);
  friend bool operator==(const PlotLayoutFlags&, const PlotLayoutFlags&) = default;
};

// A layout with its plot settings.
struct Layout {
  std::optional<Handle> xdictionary;
  std::string name;                      // DXF 1 after "AcDbLayout"
  std::vector<Handle> viewport_handles;  // DWG
  std::vector<Handle> reactors;
  std::string page_setup_name;      // DXF 1 of the plot settings
  std::string printer_config;       // DXF 2
  std::string paper_size;           // DXF 4
  std::string plot_view_name;       // DXF 6
  std::string current_style_sheet;  // DXF 7
  // The plot-settings groups of a DXF LAYOUT as written.
  std::optional<std::vector<std::pair<int16_t, std::string>>> plot_setting_groups;
  Handle handle = 0;                     // DXF 5
  Handle owner = 0;                      // DXF 330
  Vector2 limits_min;                    // DXF 10/20
  Vector2 limits_max;                    // DXF 11/21
  Vector3 insertion_base;                // DXF 12/22/32
  Vector3 extents_min;                   // DXF 14/24/34
  Vector3 extents_max{12.0, 9.0, 0.0};   // DXF 15/25/35
  double elevation = 0.0;                // DXF 146
  Vector3 ucs_origin;                    // DXF 13/23/33
  Vector3 ucs_x_axis{1.0, 0.0, 0.0};     // DXF 16/26/36
  Vector3 ucs_y_axis{0.0, 1.0, 0.0};     // DXF 17/27/37
  Handle block_record_handle = 0;        // DXF 330 after "AcDbLayout"
  Handle viewport_handle = 0;            // the last active viewport (DXF 331)
  Handle base_ucs_handle = 0;            // DXF 346
  Handle named_ucs_handle = 0;           // DXF 345
  double paper_width = 0.0;              // DXF 44
  double paper_height = 0.0;             // DXF 45
  double left_margin = 0.0;              // DXF 40
  double bottom_margin = 0.0;            // DXF 41
  double right_margin = 0.0;             // DXF 42
  double top_margin = 0.0;               // DXF 43
  Vector2 plot_origin;                   // DXF 46/47
  Vector2 window_min;                    // DXF 48/49
  Vector2 window_max;                    // DXF 140/141
  double print_scale_numerator = 1.0;    // DXF 142
  double print_scale_denominator = 1.0;  // DXF 143
  double scale_factor = 1.0;             // DXF 147
  Vector2 paper_image_origin;            // DXF 148/149
  Handle plot_view_handle = 0;           // DWG
  Handle shade_plot_handle = 0;          // DXF 333
  PlotLayoutFlags plot_flags;            // DXF 70 of the plot settings
  uint16_t layout_flags = 0;             // DXF 70 after "AcDbLayout"
  uint16_t tab_order = 0;                // DXF 71
  uint16_t ortho_view_type = 0;          // DXF 76
  uint16_t plot_rotation = 0;            // DXF 73
  uint16_t paper_units = 0;              // DXF 72
  uint16_t plot_type = 5;                // DXF 74
  uint16_t standard_scale_type = 0;      // DXF 75
  uint16_t shade_plot_mode = 0;          // DXF 76 of the plot settings
  uint16_t shade_plot_resolution = 0;    // DXF 77
  uint16_t shade_plot_dpi = 300;         // DXF 78

  Layout() = default;
  explicit Layout(std::string layout_name) : name(std::move(layout_name)) {}

  friend bool operator==(const Layout&, const Layout&) = default;
};

// A page setup: the plot-settings half of a layout standing alone.
struct PlotSettings {
  std::optional<Handle> xdictionary;
  std::optional<Handle> spare_handle;
  std::vector<Handle> reactors;
  std::string page_setup_name;           // DXF 1
  std::string printer_config;            // DXF 2
  std::string paper_size;                // DXF 4
  std::string plot_view_name;            // DXF 6
  std::string current_style_sheet;       // DXF 7
  Handle handle = 0;                     // DXF 5
  Handle owner = 0;                      // DXF 330
  double paper_width = 0.0;              // DXF 44
  double paper_height = 0.0;             // DXF 45
  double left_margin = 0.0;              // DXF 40
  double bottom_margin = 0.0;            // DXF 41
  double right_margin = 0.0;             // DXF 42
  double top_margin = 0.0;               // DXF 43
  Vector2 plot_origin;                   // DXF 46/47
  Vector2 window_min;                    // lower corner of the plot window
  Vector2 window_max;                    // upper corner of the plot window
  double print_scale_numerator = 1.0;    // DXF 142
  double print_scale_denominator = 1.0;  // DXF 143
  double scale_factor = 1.0;             // DXF 147
  Vector2 paper_image_origin;            // DXF 148/149
  Handle plot_view_handle = 0;
  Handle shade_plot_handle = 0;       // DXF 333
  PlotLayoutFlags plot_flags;         // DXF 70
  uint16_t shade_plot_dpi = 300;      // DXF 78
  uint8_t paper_units = 0;            // DXF 72
  uint8_t plot_rotation = 0;          // DXF 73
  uint8_t shade_plot_mode = 0;        // DXF 76
  uint8_t plot_type = 4;              // DXF 74
  uint8_t shade_plot_resolution = 2;  // DXF 77
  uint8_t standard_scale_type = 0;    // DXF 75

  PlotSettings() = default;
  explicit PlotSettings(std::string setup_name) : page_setup_name(std::move(setup_name)) {}

  friend bool operator==(const PlotSettings&, const PlotSettings&) = default;
};

// The values of a DWG plot settings object that a PlotSettings keeps only in checked form.
struct DwgPlotValues {
  uint32_t paper_units = 0;
  uint32_t plot_rotation = 0;
  uint32_t shade_plot_mode = 0;
  uint32_t plot_type = 0;
  uint32_t shade_plot_resolution = 0;
  uint32_t standard_scale_type = 0;
  Vector2 window_corner1;
  Vector2 window_corner2;
};

// The standard scale type a page setup keeps, read from either format: every type the files
// define (0 scaled to fit, 1 to 32 the standard scales) is kept as stored, as a layout keeps it;
// any other value becomes 1.
uint8_t plot_standard_scale_type(int64_t value);

// Stores the DWG values into `settings`: paper units 0 to 2 (else 0); rotation and shade-plot mode
// up to 3 (else 0); plot type up to 5 (else 4); shade-plot resolution up to 5 (else 2); standard
// scale type by plot_standard_scale_type; the window as the component-wise minimum and maximum of
// the two corners, a NaN component taking the other corner's.
void apply_dwg_plot_values(PlotSettings& settings, const DwgPlotValues& values);

}  // namespace korvidan
