#pragma once

// The cell-level readers that table styles, table content, table entities and the class objects
// that hold cell styles and field values share: typed cell values, the cell styles of newer tables
// (as a table style or a cell style map stores them, and as table content attaches them to the
// table, its rows, columns and cells), and content formats.
//
// Counts read here are held to their clamps and to what the rest of the data stream can hold, so a
// short record never sizes a list beyond its own bits.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "korvidan/entities/table.h"
#include "korvidan/support/dwg_version.h"

namespace korvidan {
struct ObjectRecordReader;
}

namespace korvidan::object_reader {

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

// A line weight stored as a number: 0xFFFF (-1) ByLayer, 0xFFFE ByBlock, 0xFFFD Default, any other
// value itself. Only the low 16 bits count.
LineWeight table_line_weight(uint32_t value);

// A border type stored as a number: 2 stays 2, every other value is 1.
uint16_t table_border_type(uint32_t value);

// CMC in the form of R2004 and later, whatever the version: a BS (dropped), a BL colour value and
// an RC of name flags, the colour and book names read as T and dropped.
EntityColor read_cmc_color_with_names(ObjectRecordReader& record);

// A typed value. `format_class` R2007 and later adds the flags, unit type, format and value text;
// without `general_type` a data type of 512 decodes as a long (the stored data type keeps 512).
// A date payload takes at most the bytes left in the data stream; `data_size` keeps the size read.
CellValue read_cell_value(ObjectRecordReader& record, DwgFormatClass format_class, bool general_type);

// The text payload of a string or general value: code-page bytes without their final NUL before
// R2007, UTF-16 without its final unit from R2007.
std::string read_cell_value_data(ObjectRecordReader& record, DwgFormatClass format_class);

// The cell style of a table style or cell style map (R2010 and later).
CellStyleData read_cell_style(ObjectRecordReader& record);

// How a cell content is formatted.
ContentFormat read_content_format(ObjectRecordReader& record);

// The cell style that table content attaches to the table, a column, a row or a cell; none when
// its data flags are 0.
std::optional<TableFormat> read_table_cell_style(ObjectRecordReader& record);

}  // namespace korvidan::object_reader
