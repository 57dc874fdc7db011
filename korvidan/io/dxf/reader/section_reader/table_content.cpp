// TABLECONTENT: the object level (common data, subclass parts, linked data and merged ranges), the
// column, row and cell blocks and the cell contents.
#include "korvidan/io/dxf/reader/section_reader/table_content.h"

#include <string_view>

#include "korvidan/io/dxf/reader/section_reader/common_data.h"
#include "korvidan/io/dxf/reader/section_reader/table_content_blocks.h"

namespace korvidan {

namespace {

// A format block replaces the style that came before it, also by none.
void store_style(Box<TableFormat>& style, std::optional<TableFormat>&& format) {
  // The callers pass the result of read_table_format, which is none when the block was not marked
  // present. A second block without data therefore clears the style of the first rather than
  // leaving it in force.
  if (format) {
    style.emplace(std::move(*format));
  } else {
    style.reset();
  }
}

// Group 90 of a content: the type by the low byte of the value; 3 and everything from 5 up are 0.
uint32_t content_type_of(const CodePair& pair) {
  // The cast drops all but the low eight bits: 260 (0x104) gives 4, 259 (0x103) gives 3 and so 0,
  // and -1 gives 255 and so 0. A value that is no integer reads as 0 and stays 0.
  switch (static_cast<uint8_t>(table_blocks::i32_of(pair))) {
    case 1:
      return 1;
    case 2:
      return 2;
    case 4:
      return 4;
    default:
      return 0;
  }
}

// Reads one content after its group 302 "CONTENT". Two flags say which part is open, and the
// CELLCONTENT part is tested first, so a 300 "CONTENTFORMAT" inside it is ignored. formatted_part
// is not cleared again; the end marker of the formatted part ends the whole block.
Result<TableCellContent> read_cell_content(DxfCodeReader& reader) {
  TableCellContent content;
  bool content_part = false;
  bool formatted_part = false;
  bool attribute_open = false;  // the newest attribute takes a 301 text and a 92 index
  for (;;) {
    Result<std::optional<CodePair>> next =
        table_blocks::next_in_block(reader, 309, "FORMATTEDCELLCONTENT_END");
    if (!next) return std::unexpected(std::move(next.error()));
    // Also reached at a group 0 or at the end of the stream: what was read so far is returned as a
    // normal result, and the group 0 given back ends the enclosing cell, row and table object in
    // turn.
    if (!*next) return content;
    const CodePair& pair = **next;
    // The markers are tested before the part flags, so that they switch parts whatever part is
    // open and are not taken for data groups.
    if (pair.is(1, "CELLCONTENT_BEGIN")) {
      content_part = true;
    } else if (pair.is(309, "CELLCONTENT_END")) {
      content_part = false;
    } else if (pair.is(1, "FORMATTEDCELLCONTENT_BEGIN")) {
      formatted_part = true;
    } else if (content_part) {
      switch (pair.code) {
        case 90:
          content.content_type = content_type_of(pair);
          break;
        case 300:
          // The value reader takes everything up to its group 304. Without the nested call the
          // value's own groups would land in this switch, where a 90 would change the content
          // type.
          if (pair.value == "VALUE") {
            Result<CellValue> value = read_table_value(reader);
            if (!value) return std::unexpected(std::move(value.error()));
            content.value = std::move(*value);
          }
          break;
        case 330: {
          const auto index = static_cast<uint32_t>(content.attributes.size());
          // An attribute is added even when its handle reads as 0, so that the 301 and 92 that
          // follow stay with it and do not overwrite the attribute before. Its position is the
          // index until a 92 gives another.
          content.attributes.push_back(ContentAttribute{table_blocks::handle_of(pair), {}, index});
          attribute_open = true;
          break;
        }
        case 301:
          // The flag also keeps back() off an empty list when a 301 comes before the first 330.
          // Once the 92 has been taken, a further 301 is dropped until the next 330.
          if (attribute_open) content.attributes.back().text = pair.value;
          break;
        case 92:
          if (attribute_open) {
            ContentAttribute& attribute = content.attributes.back();
            // A 92 that is no integer falls back to the position in the list: for the third
            // attribute, size 3 gives 2. A readable number is kept as it is, and either way the
            // attribute is closed.
            attribute.value = pair.int32_value() ? static_cast<uint32_t>(*pair.int32_value())
                                                 : static_cast<uint32_t>(content.attributes.size() - 1);
            attribute_open = false;
          }
          break;
        case 340:
          // The same group is a field or a block depending on the type, so the group 90 has to
          // come first. With type 0 or 1 the handle is dropped.
          if (content.content_type == 2) content.field = table_blocks::optional_handle(pair);
          if (content.content_type == 4) content.block = table_blocks::optional_handle(pair);
          break;
        default:
          break;
      }
    } else if (formatted_part && pair.is(300, "CONTENTFORMAT")) {
      Result<ContentFormat> format = read_table_content_format(reader);
      if (!format) return std::unexpected(std::move(format.error()));
      content.apply_format(*format);
    }
  }
}

// Reads one cell after its group 300 "CELL". The same codes mean different things in the two
// parts: 92 is the linked flag in the linked part and the geometry count in the table part. The
// linked part is tested first, and table_part stays set once its begin marker was seen.
Result<TableCell> read_cell(DxfCodeReader& reader) {
  TableCell cell;
  bool linked_part = false;
  bool table_part = false;
  bool first_91_seen = false;
  // The linked-data values that follow group 92 are kept only when it says the cell is linked.
  const auto linked = [&cell] { return cell.table_content && cell.table_content->has_linked_data; };
  // Fills in what follows from the whole cell. It moves the cell out, so it may run only once, as
  // the last step; the explicit move is needed because the captured cell would otherwise be
  // copied.
  const auto finish = [&]() -> Result<TableCell> {
    if (TableContentCellData* data = cell.table_content.get()) {
      // A declared count above 0 is kept even when it differs from the geometries read; 0, which
      // also stands for a missing, negative or unreadable count, becomes the number read. The
      // first geometry is copied out as the cell's single one.
      if (data->geometry_count == 0) data->geometry_count = static_cast<uint32_t>(data->geometries.size());
      if (!data->geometries.empty()) data->geometry.emplace(data->geometries.front());
    }
    // The type is derived from the contents, not read: one content of type 4 among others makes it
    // 2, and a cell without contents gets 1.
    cell.cell_type = 1;
    for (const TableCellContent& content : cell.contents) {
      if (content.content_type == 4) cell.cell_type = 2;
    }
    return std::move(cell);
  };
  for (;;) {
    Result<std::optional<CodePair>> next = table_blocks::next_in_block(reader, 309, "TABLECELL_END");
    if (!next) return std::unexpected(std::move(next.error()));
    if (!*next) return finish();
    const CodePair& pair = **next;
    if (pair.is(1, "LINKEDTABLEDATACELL_BEGIN")) {
      linked_part = true;
    } else if (pair.is(309, "LINKEDTABLEDATACELL_END")) {
      linked_part = false;
    } else if (pair.is(1, "TABLECELL_BEGIN")) {
      table_part = true;
    } else if (pair.is(1, "TABLEFORMAT_BEGIN")) {
      Result<std::optional<TableFormat>> format = read_table_format(reader);
      if (!format) return std::unexpected(std::move(format.error()));
      // A cell without table-content data already has no style, so an empty block leaves it so.
      if (*format || cell.table_content) store_style(cell.table_content_data().style, std::move(*format));
    } else if (linked_part) {
      switch (pair.code) {
        case 90:
          cell.table_content_data().state_flags = static_cast<uint32_t>(table_blocks::i32_of(pair));
          break;
        case 91:
          cell.table_content_data().custom_value = static_cast<uint32_t>(table_blocks::i32_of(pair));
          break;
        case 92:
          // This has to come before 93, 94, 96 and 340, which are dropped until it is non-zero. A
          // later 92 of 0 stops further values but does not clear those already stored.
          cell.table_content_data().has_linked_data = pair.int32_value().value_or(0) != 0;
          break;
        case 93:
          if (linked())
            cell.table_content_data().linked_rows = static_cast<uint32_t>(table_blocks::i32_of(pair));
          break;
        case 94:
          if (linked())
            cell.table_content_data().linked_columns = static_cast<uint32_t>(table_blocks::i32_of(pair));
          break;
        case 96:
          if (linked())
            cell.table_content_data().linked_value = static_cast<uint32_t>(table_blocks::i32_of(pair));
          break;
        case 340:
          if (linked()) cell.table_content_data().data_link = table_blocks::optional_handle(pair);
          break;
        case 300:
          cell.table_content_data().tooltip = pair.value;
          break;
        case 301:
          if (pair.value == "CUSTOMDATA") {
            Result<std::vector<CustomDataItem>> data = read_data_map(reader);
            if (!data) return std::unexpected(std::move(data.error()));
            cell.table_content_data().custom_data = std::move(*data);
          }
          break;
        case 302:
          if (pair.value == "CONTENT") {
            Result<TableCellContent> content = read_cell_content(reader);
            if (!content) return std::unexpected(std::move(content.error()));
            cell.contents.push_back(std::move(*content));
          }
          break;
        default:
          break;
      }
    } else if (table_part) {
      // Looked up afresh for each pair, because adding a geometry can move the list's storage. It
      // is null until the first group 10, so offsets and sizes that come earlier are dropped.
      CellGeometry* newest = cell.table_content && !cell.table_content->geometries.empty()
                                 ? &cell.table_content->geometries.back()
                                 : nullptr;
      switch (pair.code) {
        case 10:
          cell.table_content_data().geometries.push_back(CellGeometry{});
          // Goes through back() and not through `newest`, which was taken before the push and
          // would be null, the previous geometry or a stale address.
          cell.table_content->geometries.back().top_left_offset.x = table_blocks::real_or(pair, 0.0);
          break;
        case 20:
          if (newest) newest->top_left_offset.y = table_blocks::real_or(pair, 0.0);
          break;
        case 30:
          if (newest) newest->top_left_offset.z = table_blocks::real_or(pair, 0.0);
          break;
        case 11:
          if (newest) newest->center_offset.x = table_blocks::real_or(pair, 0.0);
          break;
        case 21:
          if (newest) newest->center_offset.y = table_blocks::real_or(pair, 0.0);
          break;
        case 31:
          if (newest) newest->center_offset.z = table_blocks::real_or(pair, 0.0);
          break;
        case 43:
          if (newest) newest->content_width = table_blocks::real_or(pair, 0.0);
          break;
        case 44:
          if (newest) newest->content_height = table_blocks::real_or(pair, 0.0);
          break;
        case 45:
          if (newest) newest->width = table_blocks::real_or(pair, 0.0);
          break;
        case 46:
          if (newest) newest->height = table_blocks::real_or(pair, 0.0);
          break;
        case 95:
          if (newest) newest->flags = static_cast<uint32_t>(table_blocks::i32_of(pair));
          break;
        case 92:
          cell.table_content_data().geometry_count =
              static_cast<uint32_t>(table_blocks::positive_count(pair));
          break;
        case 40:
          cell.table_content_data().value_40 = table_blocks::real_or(pair, 0.0);
          break;
        case 41:
          cell.table_content_data().value_41 = table_blocks::real_or(pair, 0.0);
          break;
        case 90:
          cell.table_content_data().cell_value_90 = table_blocks::i32_of(pair);
          break;
        case 91:
          // The first 91 of a cell's table part is passed over.
          if (first_91_seen) cell.table_content_data().cell_value_91 = table_blocks::i32_of(pair);
          // Set after the test, so of the 91 groups 5, 9 the 5 is skipped and the 9 stored; a
          // third would replace the 9. An unreadable first 91 counts as the first too.
          first_91_seen = true;
          break;
        case 330:
          cell.cell_handle = table_blocks::optional_handle(pair);
          break;
        default:
          break;
      }
    }
  }
}

}  // namespace

// The linked part gives custom value, name and data map, the table part width and style id. Groups
// outside both parts are dropped, except for format blocks, which are read anywhere in the column.
Result<TableColumn> read_table_column(DxfCodeReader& reader) {
  TableColumn column;
  bool linked_part = false;
  bool table_part = false;
  for (;;) {
    Result<std::optional<CodePair>> next = table_blocks::next_in_block(reader, 309, "TABLECOLUMN_END");
    if (!next) return std::unexpected(std::move(next.error()));
    if (!*next) return column;
    const CodePair& pair = **next;
    if (pair.is(1, "LINKEDTABLEDATACOLUMN_BEGIN")) {
      linked_part = true;
    } else if (pair.is(309, "LINKEDTABLEDATACOLUMN_END")) {
      linked_part = false;
    } else if (pair.is(1, "TABLECOLUMN_BEGIN")) {
      table_part = true;
    } else if (pair.is(1, "TABLEFORMAT_BEGIN")) {
      Result<std::optional<TableFormat>> format = read_table_format(reader);
      if (!format) return std::unexpected(std::move(format.error()));
      store_style(column.style, std::move(*format));
    } else if (linked_part) {
      if (pair.code == 91) column.custom_value = static_cast<uint32_t>(table_blocks::i32_of(pair));
      if (pair.code == 300) column.name = pair.value;
      if (pair.is(301, "CUSTOMDATA")) {
        Result<std::vector<CustomDataItem>> data = read_data_map(reader);
        if (!data) return std::unexpected(std::move(data.error()));
        column.custom_data = std::move(*data);
      }
    } else if (table_part) {
      // The fallback is the present width, so an unreadable number changes nothing, unlike the
      // cell geometry values, which become 0.
      if (pair.code == 40) column.width = table_blocks::real_or(pair, column.width);
      if (pair.code == 90) column.style_id = static_cast<uint32_t>(table_blocks::i32_of(pair));
    }
  }
}

Result<TableRow> read_table_row(DxfCodeReader& reader) {
  TableRow row;
  bool linked_part = false;
  bool table_part = false;
  for (;;) {
    Result<std::optional<CodePair>> next = table_blocks::next_in_block(reader, 309, "TABLEROW_END");
    if (!next) return std::unexpected(std::move(next.error()));
    if (!*next) return row;
    const CodePair& pair = **next;
    if (pair.is(1, "LINKEDTABLEDATAROW_BEGIN")) {
      linked_part = true;
    } else if (pair.is(309, "LINKEDTABLEDATAROW_END")) {
      linked_part = false;
    } else if (pair.is(1, "TABLEROW_BEGIN")) {
      table_part = true;
    } else if (pair.is(1, "TABLEFORMAT_BEGIN")) {
      Result<std::optional<TableFormat>> format = read_table_format(reader);
      if (!format) return std::unexpected(std::move(format.error()));
      store_style(row.style, std::move(*format));
    } else if (linked_part) {
      if (pair.code == 91) row.custom_value = static_cast<uint32_t>(table_blocks::i32_of(pair));
      if (pair.is(301, "CUSTOMDATA")) {
        Result<std::vector<CustomDataItem>> data = read_data_map(reader);
        if (!data) return std::unexpected(std::move(data.error()));
        row.custom_data = std::move(*data);
      }
      // Cells are taken only in the linked part. read_cell consumes its own end marker, so the
      // markers of a cell are not seen by this loop; each cell is appended in file order, without
      // a check against a count.
      if (pair.is(300, "CELL")) {
        Result<TableCell> cell = read_cell(reader);
        if (!cell) return std::unexpected(std::move(cell.error()));
        row.cells.push_back(std::move(*cell));
      }
    } else if (table_part) {
      if (pair.code == 40) row.height = table_blocks::real_or(pair, row.height);
      if (pair.code == 90) row.style_id = static_cast<uint32_t>(table_blocks::i32_of(pair));
    }
  }
}

// Groups 5 and 102 are handled first, whatever the subclass; the rest go by the latest group 100.
// A change of subclass resets none of the counters below.
Result<TableContent> read_table_content(DxfCodeReader& reader) {
  TableContent table;
  EntityCommon common;  // groups 5 and 102: handle, reactors, extension dictionary
  std::string_view subclass;
  // Linked table data: the declared counts gate the groups 91, 92 and the handle groups.
  uint64_t declared_columns = 0;
  uint64_t declared_rows = 0;
  uint64_t handles_left = 0;
  bool columns_declared = false;
  bool rows_declared = false;
  // Formatted table data: the merged ranges.
  uint64_t ranges_left = 0;
  bool range_open = false;
  uint64_t pending[3] = {0, 0, 0};
  for (;;) {
    Result<std::optional<CodePair>> next = table_blocks::next_in_block(reader, 0, std::nullopt);
    if (!next) return std::unexpected(std::move(next.error()));
    if (!*next) {
      // Copied only at the end, as groups 5 and 102 may come at any point of the object.
      table.handle = common.handle;
      table.reactors = common.reactors();
      table.xdictionary = common.xdictionary();
      return table;
    }
    const CodePair& pair = **next;
    if (pair.code == 5 || pair.code == 102) {
      Result<bool> applied = apply_common_entity_code(reader, pair, common);
      if (!applied) return std::unexpected(std::move(applied.error()));
      continue;
    }
    if (pair.code == 100) {
      subclass = pair.value;
      continue;
    }
    // Only a 330 ahead of the first group 100 is the owner. A handle of 0 leaves the place open
    // for the next 330; once set, the owner is not replaced.
    if (pair.code == 330 && subclass.empty() && table.owner == 0) {
      table.owner = table_blocks::handle_of(pair);
      continue;
    }
    if (subclass == "AcDbLinkedData") {
      if (pair.code == 1) table.name = pair.value;
      if (pair.code == 300) table.description = pair.value;
    } else if (subclass == "AcDbTableContent") {
      if (pair.code == 340) table.table_style = table_blocks::handle_of(pair);
    } else if (subclass == "AcDbLinkedTableData") {
      switch (pair.code) {
        case 90:
          // The first 90 decides, even if it is unreadable and so declares 0 columns.
          if (!columns_declared) declared_columns = table_blocks::positive_count(pair);
          columns_declared = true;
          break;
        case 91:
          if (rows_declared) break;
          // A row count is accepted only after all declared columns were read: with 90 = 3 and two
          // COLUMN blocks so far, a 91 is passed over. ROW blocks are read regardless, but without
          // an accepted count the 92 below is ignored and no handles are kept.
          if (columns_declared && table.columns.size() == declared_columns) {
            declared_rows = table_blocks::positive_count(pair);
            rows_declared = true;
          } else {
            rows_declared = false;
          }
          break;
        case 92:
          if (rows_declared && table.rows.size() == declared_rows)
            handles_left = table_blocks::positive_count(pair);
          break;
        case 300:
          if (pair.value == "COLUMN") {
            Result<TableColumn> column = read_table_column(reader);
            if (!column) return std::unexpected(std::move(column.error()));
            table.columns.push_back(std::move(*column));
          }
          break;
        case 301:
          if (pair.value == "ROW") {
            Result<TableRow> row = read_table_row(reader);
            if (!row) return std::unexpected(std::move(row.error()));
            table.rows.push_back(std::move(*row));
          }
          break;
        case 330:
        case 340:
        case 360:
          if (handles_left > 0) {
            // A handle of 0 is not stored but still uses up its place: 92 = 3 followed by one zero
            // and two real handles stores two, and a fourth handle group is ignored.
            if (const Handle h = table_blocks::handle_of(pair); h != 0) table.field_handles.push_back(h);
            --handles_left;
          }
          break;
        default:
          break;
      }
    } else if (subclass == "AcDbFormattedTableData") {
      switch (pair.code) {
        case 1:
          if (pair.value == "TABLEFORMAT_BEGIN") {
            Result<std::optional<TableFormat>> format = read_table_format(reader);
            if (!format) return std::unexpected(std::move(format.error()));
            // As with columns and rows, a block not marked present replaces an earlier table style
            // by none.
            table.table_cell_style = std::move(*format);
          }
          break;
        case 90:
          ranges_left = table_blocks::positive_count(pair);
          break;
        case 91:
          // With a range still open, another 91 corrects its first number and keeps the 92 and 93
          // read so far. A new range needs one left from the declared count and starts with both
          // at 0, so that nothing carries over from the range before.
          if (range_open) {
            pending[0] = table_blocks::positive_count(pair);
          } else if (ranges_left > 0) {
            pending[0] = table_blocks::positive_count(pair);
            pending[1] = pending[2] = 0;
            range_open = true;
          }
          break;
        case 92:
        case 93:
          // Code 92 goes to index 1 and 93 to index 2; index 0 is the 91.
          if (range_open) pending[pair.code - 91] = table_blocks::positive_count(pair);
          break;
        case 94:
          // Group 94 completes the range. With 90 = 1, the groups 91 = 2, 92 = 1, 93 = 4, 94 = 3
          // store {2, 1, 4, 3} and leave no ranges, so a further 91 opens none. A missing 92 or 93
          // is stored as 0.
          if (range_open) {
            table.merged_ranges.push_back(
                MergedCellRange{pending[0], pending[1], pending[2], table_blocks::positive_count(pair)});
            // A new 90 can set the count to 0 while a range is open; without the test the unsigned
            // counter would wrap and let in ranges without limit.
            if (ranges_left > 0) --ranges_left;
          }
          range_open = false;
          break;
        default:
          break;
      }
    }
  }
}

}  // namespace korvidan
