/*
 * Gives an empty table cell its first content and clamps a real pixel count into 32 bits.
 */
#include "korvidan/objects/object_records.h"

#include <cmath>

namespace korvidan {

void TableContent::ensure_default_cell_style(TableCell& cell) {
  if (cell.contents.empty()) cell.contents.emplace_back();
}

uint32_t image_pixel_count(double value) {
  // The cast below is undefined for NaN and out-of-range values, so these go first.
  if (std::isnan(value) || value <= 0.0) return 0;
  if (value >= 4294967295.0) return 4294967295u;
  return static_cast<uint32_t>(value);
}

}  // namespace korvidan
