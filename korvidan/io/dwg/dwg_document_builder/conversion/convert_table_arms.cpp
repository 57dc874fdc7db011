// The arms of tables: ACAD_TABLE entities, TABLECONTENT and TABLESTYLE objects.

#include <string>
#include <utility>

#include "korvidan/io/dwg/dwg_document_builder/conversion/entity_arms.h"
#include "korvidan/io/dwg/dwg_document_builder/conversion/object_arms.h"
#include "korvidan/io/dwg/dwg_stream_readers/object_reader/entities/tables.h"
#include "korvidan/io/dwg/dwg_stream_readers/object_reader/objects/table_content.h"
#include "korvidan/io/dwg/dwg_stream_readers/object_reader/objects/table_styles.h"
#include "korvidan/support/hex_values.h"

namespace korvidan {
namespace {

namespace rd = object_reader;

// The table-wide overrides of a table before R2010, with the text styles named.
TableStyleOverride table_style_override_from(const RecordConversion& c, rd::TableOverrides& read) {
  // An override that the record lacks is stored as false or zero, just like one that sets that
  // very value; the flags are copied whole beside them.
  TableStyleOverride out;
  out.override_flags = static_cast<int32_t>(read.flags);
  out.title_suppressed = read.title_suppressed.value_or(false);
  out.flow_direction = static_cast<int16_t>(read.flow_direction.value_or(0));
  out.horizontal_cell_margin = read.horizontal_margin.value_or(0.0);
  out.vertical_cell_margin = read.vertical_margin.value_or(0.0);
  // The lists are moved out of read, which is why it is passed by mutable reference. The record's
  // overrides can be converted only once.
  out.content_colors = std::move(read.row_colors);
  out.fill_flags = std::move(read.fill_none_flags);
  out.background_colors = std::move(read.fill_colors);
  out.attachment_points.reserve(read.alignments.size());
  for (const uint16_t alignment : read.alignments)
    out.attachment_points.push_back(static_cast<int16_t>(alignment));
  out.text_styles.reserve(read.text_styles.size());
  for (const Handle style : read.text_styles) {
    // A zero handle is not looked up but still adds an empty name, so the names stay in step with
    // the positions of the record: handles {A, 0, B} give three entries with the middle one empty.
    out.text_styles.push_back(style != 0 ? std::string(text_style_name(c.context, style).view())
                                         : std::string());
  }
  out.text_heights = std::move(read.text_heights);
  return out;
}

Table convert_table_entity(RecordConversion& c, EntityCommon common) {
  rd::TableEntityData data = rd::read_table_entity(c.record, c.format_class(), c.version());
  // A grid of more cells than the record holds or a table keeps was read as far as it goes and cut:
  // the read says what it left out.
  if (data.grid_clamped) {
    // The note is all that happens on a cut; the table is still converted from the cells that were
    // read.
    c.out.misread.push_back("Table " + format_handle_hex(c.handle) +
                            ": cells beyond what the record holds or a table keeps were left out");
  }
  // The 3 by 3 grid is only a starting shape. The rows and columns of the record replace it below,
  // so a record of five rows gives five.
  Table table = Table::with_size(data.insert.insertion_point, 3, 3);
  table.common = std::move(common);
  table.normal = data.insert.extrusion;
  table.horizontal_direction = data.horizontal_direction;
  // A zero handle means no block, and both the handle and the name keep their defaults; the name
  // is looked up only for a real handle.
  if (data.insert.block_handle != 0) {
    table.block_record_handle = data.insert.block_handle;
    table.block_name = std::string(block_name_for_handle(c.context, data.insert.block_handle).view());
  }
  table.table_style_handle = nonzero_handle(data.table_style);
  table.value_flags = data.table_value_flags;
  table.rows = std::move(data.rows);
  table.columns = std::move(data.columns);
  // Presence is kept apart from content, in the order general, colour, line weight, visibility. A
  // group that is present but holds only zeros gives true here, which its values alone could not
  // show.
  table.overrides_present = {data.overrides.has_value(), data.border_color_overrides.has_value(),
                             data.border_line_weight_overrides.has_value(),
                             data.border_visibility_overrides.has_value()};
  if (data.overrides) table.style_override = table_style_override_from(c, *data.overrides);
  table.border_color_overrides = std::move(data.border_color_overrides);
  table.border_line_weight_overrides = std::move(data.border_line_weight_overrides);
  table.border_visibility_overrides = std::move(data.border_visibility_overrides);
  return table;
}

Object convert_table_content(RecordConversion& c, const ObjectCommonData& common) {
  bool cut = false;
  // The reader builds the document's own type, so there is no copying field by field. The cut flag
  // starts as false and is set through the pointer.
  TableContent content = rd::read_table_content(c.record, c.format_class(), &cut);
  if (cut) {
    c.out.misread.push_back("Table content " + format_handle_hex(c.handle) +
                            ": its lists claim more than the record holds; it was read up to there");
  }
  // These come after the read because the reader's result is the whole object; setting them
  // belongs on top of it.
  content.handle = c.handle;
  content.owner = common.owner;
  content.xdictionary = common.xdictionary;
  content.reactors = common.reactors;
  return Object(std::move(content));
}

Object convert_table_style(RecordConversion& c, const ObjectCommonData& common) {
  TableStyle style = rd::read_table_style(c.record, c.format_class()).style;
  // A row names its text style by handle; the style keeps the name too, as a DXF record gives it.
  for (TableCellStyle& row : style.cell_styles) {
    // The handle is optional, and a row without one keeps its name as the reader left it. The
    // handle stays in the row beside the name.
    if (row.text_style_handle)
      row.text_style_name = std::string(text_style_name(c.context, *row.text_style_handle).view());
  }
  style.handle = c.handle;
  style.owner = common.owner;
  return Object(std::move(style));
}

}  // namespace

// The code is checked before common is moved, so a false result leaves the common data whole for
// the next arm. After true it has been used up.
bool convert_table_entity_arm(RecordConversion& c, EntityCommon& common) {
  if (c.code != type_code::kAcadTable) return false;
  // The conversion finishes before the push, so any note about a cut grid is listed before the
  // entity is added.
  push_entity(c, Entity(convert_table_entity(c, std::move(common))));
  return true;
}

// Both objects are built complete by their helpers; this only picks one by code, and an empty
// result means that neither fits.
std::optional<ObjectArmResult> convert_table_object_arm(RecordConversion& c, const ObjectCommonData& data) {
  switch (c.code) {
    case type_code::kTableContent:
      return ObjectArmResult{convert_table_content(c, data)};
    case type_code::kTableStyle:
      return ObjectArmResult{convert_table_style(c, data)};
    default:
      return std::nullopt;
  }
}

}  // namespace korvidan
