#pragma once

// The cell style of newer tables as a DWG table style or cell style map stores it: its borders,
// margins, content format and colours. The defaults are what a style with data flags 0 keeps.

#include <cstdint>
#include <string>
#include <vector>

#include "korvidan/entities/entity_common.h"
#include "korvidan/support/error.h"

namespace korvidan::dwg_class {

// One border entry of a cell style: the edge it describes (1 top, 2 right, 4 bottom, 8 left, 16
// horizontal inside, 32 vertical inside) and its line. An entry with edge flags 0 keeps the defaults.
struct CellStyleBorder {
  uint32_t edge_flags = 0;
  uint32_t override_flags = 0;
  uint16_t border_type = 1;  // 1 or 2
  EntityColor color = EntityColor::by_block();
  LineWeight line_weight = LineWeight::by_block();
  Handle linetype = 0;
  bool visibility_flag = false;
  double spacing = 0.0;

  friend bool operator==(const CellStyleBorder&, const CellStyleBorder&) = default;
};

// A cell style of a table style or a cell style map. The defaults are what a style with data flags
// 0 keeps.
struct CellStyleData {
  uint32_t style_type = 0;
  uint16_t data_flags = 0;
  uint32_t property_override_flags = 0;
  uint32_t merge_flags = 0;
  EntityColor background_color = EntityColor::by_layer();
  uint32_t content_layout = 0;
  uint32_t content_override_flags = 0;
  uint32_t content_property_flags = 0;
  uint32_t data_type = 512;
  uint32_t unit_type = 0;
  std::string format;
  double rotation = 0.0;
  double block_scale = 1.0;
  uint32_t alignment = 5;
  EntityColor content_color = EntityColor::by_block();
  Handle text_style = 0;
  double text_height = 0.18;
  uint16_t margin_flags = 0;
  double vertical_margin = 0.0;
  double horizontal_margin = 0.0;
  double bottom_margin = 0.0;
  double right_margin = 0.0;
  double horizontal_spacing = 0.0;
  double vertical_spacing = 0.0;
  std::vector<CellStyleBorder> borders;  // at most 6
  uint32_t id = 0;
  uint32_t style_class = 0;  // the style's class number
  std::string name;

  friend bool operator==(const CellStyleData&, const CellStyleData&) = default;
};

}  // namespace korvidan::dwg_class
