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
#include "korvidan/objects/cell_style_record.h"
#include "korvidan/support/dwg_version.h"

namespace korvidan {
struct ObjectRecordReader;
}

namespace korvidan::object_reader {

// The cell style records are plain types of the document (objects/cell_style_record.h); the
// readers here fill them.
using dwg_class::CellStyleBorder;
using dwg_class::CellStyleData;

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
