/*
 * Turns raw plot numbers from a drawing into the forms that layouts and page setups keep. A flag
 * word is split into bools plus leftover bits; codes are compared at full width before narrowing,
 * so 256 cannot wrap to 0 in a uint8_t.
 */
#include "korvidan/objects/layout.h"

#include <cmath>

namespace korvidan {

PlotLayoutFlags PlotLayoutFlags::from_word(uint32_t word) {
  PlotLayoutFlags f;
  // 0x8100 is 32768 + 256, the two bits below 65536 without a bool; higher bits are dropped.
  f.other_bits = word & 0x8100u;
  const auto bit = [word](uint32_t value) { return (word & value) != 0; };
  f.plot_viewport_borders = bit(1);
  f.show_plot_styles = bit(2);
  f.plot_centered = bit(4);
  f.plot_hidden = bit(8);
  f.use_standard_scale = bit(16);
  f.plot_plot_styles = bit(32);
  f.scale_lineweights = bit(64);
  f.print_lineweights = bit(128);
  f.draw_viewports_first = bit(512);
  f.model_type = bit(1024);
  f.update_paper = bit(2048);
  f.zoom_to_paper_on_update = bit(4096);
  f.initializing = bit(8192);
  f.prev_plot_init = bit(16384);
  return f;
}

namespace {

// The smaller (or larger) of two coordinates; a NaN gives way to the other value.
double pick(double a, double b, bool smaller) {
  // With two NaNs this returns b, so the result stays NaN.
  if (std::isnan(a)) return b;
  if (std::isnan(b)) return a;
  return smaller ? std::fmin(a, b) : std::fmax(a, b);
}

}  // namespace

uint8_t plot_standard_scale_type(int64_t value) {
  // The test runs on the 64-bit value: -1 and 33 both give 1.
  return value >= 0 && value <= 32 ? static_cast<uint8_t>(value) : 1;
}

void apply_dwg_plot_values(PlotSettings& settings, const DwgPlotValues& values) {
  settings.paper_units = values.paper_units <= 2 ? static_cast<uint8_t>(values.paper_units) : 0;
  settings.plot_rotation = values.plot_rotation <= 3 ? static_cast<uint8_t>(values.plot_rotation) : 0;
  settings.shade_plot_mode = values.shade_plot_mode <= 3 ? static_cast<uint8_t>(values.shade_plot_mode) : 0;
  settings.plot_type = values.plot_type <= 5 ? static_cast<uint8_t>(values.plot_type) : 4;
  settings.shade_plot_resolution =
      values.shade_plot_resolution <= 5 ? static_cast<uint8_t>(values.shade_plot_resolution) : 2;
  settings.standard_scale_type = plot_standard_scale_type(values.standard_scale_type);
  const Vector2 a = values.window_corner1;
  const Vector2 b = values.window_corner2;
  // Corners (5, 1) and (2, 7) give the window (2, 1) to (5, 7).
  settings.window_min = {pick(a.x, b.x, true), pick(a.y, b.y, true)};
  settings.window_max = {pick(a.x, b.x, false), pick(a.y, b.y, false)};
}

}  // namespace korvidan
