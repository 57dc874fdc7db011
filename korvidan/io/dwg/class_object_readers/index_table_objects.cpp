// The index and table helper objects: the accepted names and the fields of each kind.

#include "korvidan/io/dwg/class_object_readers/index_table_objects.h"

#include <array>
#include <string>
#include <utility>

#include "korvidan/io/dwg/class_object_readers/class_fields.h"
#include "korvidan/io/dwg/dwg_stream_readers/object_reader/objects/table_cells.h"
#include "korvidan/support/unicode_case.h"

namespace korvidan::dwg_class {

namespace {

namespace it = index_table;

// Recognises a class name as one of the index and table helper kinds and reads that kind's fields
// into its own record type. read_index_and_table_objects first turns the name into an
// IndexTableKind, then builds one ClassFields and hands it to read_index_table_kind, which calls
// the reader for the kind. The readers take fields strictly in stored order from that shared
// position. Their lists name the streams an entry draws on, which is what ends a list whose count
// is larger than the record.
enum class IndexTableKind : uint8_t {
  Index,
  IdBuffer,
  BreakData,
  AcdsRecord,
  AcdsSchema,
  LayerIndex,
  CellStyleMap,
  BreakPointRef,
  TableGeometry,
  LongTransaction,
  PartialViewingFilter,
};

struct IndexTableName {
  std::string_view name;
  IndexTableKind kind;
};

// Lookups compare against these spellings exactly, so a new name must be entered in upper case.
constexpr auto kIndexTableNames = std::to_array<IndexTableName>({
    {"INDEX", IndexTableKind::Index},
    {"IDBUFFER", IndexTableKind::IdBuffer},
    {"BREAKDATA", IndexTableKind::BreakData},
    {"ACDSRECORD", IndexTableKind::AcdsRecord},
    {"ACDSSCHEMA", IndexTableKind::AcdsSchema},
    {"LAYER_INDEX", IndexTableKind::LayerIndex},
    {"CELLSTYLEMAP", IndexTableKind::CellStyleMap},
    {"BREAKPOINTREF", IndexTableKind::BreakPointRef},
    {"TABLEGEOMETRY", IndexTableKind::TableGeometry},
    {"LONG_TRANSACTION", IndexTableKind::LongTransaction},
    {"PARTIAL_VIEWING_FILTER", IndexTableKind::PartialViewingFilter},
});

// Length of the longest name in the table, PARTIAL_VIEWING_FILTER. Adding a longer one means
// raising this, or the length checks below would turn it away before the lookup.
constexpr std::size_t kIndexTableNameLimit = 22;

std::optional<IndexTableKind> index_table_kind_of(std::string_view upper) {
  for (const IndexTableName& row : kIndexTableNames) {
    if (row.name.size() == upper.size() && row.name == upper) return row.kind;
  }
  return std::nullopt;
}

// ASCII names are upper-cased in place; others take full Unicode upper-casing, which can turn some
// characters into ASCII letters.
std::optional<IndexTableKind> index_table_kind_of_name(std::string_view name) {
  // No character upper-cases to fewer than half its bytes: a name more than twice as long as the
  // longest accepted one cannot be one, and is not upper-cased for every record.
  if (name.size() > 2 * kIndexTableNameLimit) return std::nullopt;
  // Only ASCII upper-casing is sure to keep the length, so the exact limit, which also keeps the
  // copy inside the array, applies in this branch alone. PARTIAL_VIEWING_FILTER spelled with one
  // dotless i takes 23 bytes, yet upper-cases to the 22-byte name through unicode_upper.
  if (is_ascii(name)) {
    if (name.size() > kIndexTableNameLimit) return std::nullopt;
    std::array<char, kIndexTableNameLimit> bytes{};
    for (std::size_t i = 0; i < name.size(); ++i) bytes[i] = ascii_upper(name[i]);
    return index_table_kind_of(std::string_view(bytes.data(), name.size()));
  }
  return index_table_kind_of(unicode_upper(name));
}

it::IdBuffer read_id_buffer(ClassFields& f) {
  it::IdBuffer out;
  out.class_version = f.rc();
  for (ClassEntries e = f.entries(f.count(), kHandleStream, out.object_handles); e.next();) {
    out.object_handles.push_back(f.h());
  }
  return out;
}

it::BreakData read_break_data(ClassFields& f) {
  it::BreakData out;
  out.header_value = static_cast<uint16_t>(f.bs());
  for (ClassEntries e = f.entries(f.count(), kDataStream, out.entries); e.next();) {
    it::BreakDataEntry entry;
    entry.short_1 = static_cast<uint16_t>(f.bs());
    entry.flag = f.b();
    entry.long_1 = static_cast<uint32_t>(f.bl());
    entry.short_2 = static_cast<uint16_t>(f.bs());
    entry.long_2 = static_cast<uint32_t>(f.bl());
    for (double& v : entry.values) v = f.bd();
    entry.short_3 = static_cast<uint16_t>(f.bs());
    out.entries.push_back(entry);
  }
  // Both handles belong to the record and not to an entry, so they follow the loop and are read
  // even when the list is empty.
  out.first_handle = f.h();
  out.second_handle = f.h();
  return out;
}

it::LayerIndex read_layer_index(ClassFields& f) {
  it::LayerIndex out;
  // bl() yields a signed number; the cast keeps its 32 bits, so a stored -1 comes out as
  // 4294967295.
  out.time_stamp_day = static_cast<uint32_t>(f.bl());
  out.time_stamp_ms = static_cast<uint32_t>(f.bl());
  constexpr uint8_t kAll = kDataStream | kTextStream | kHandleStream;
  for (ClassEntries e = f.entries(f.count(), kAll, out.entries); e.next();) {
    it::LayerIndexEntry entry;
    entry.index_value = static_cast<uint32_t>(f.bl());
    entry.layer_name = f.t();
    entry.id_buffer = f.h();
    out.entries.push_back(std::move(entry));
  }
  return out;
}

// Every cell style begins with data-stream fields, so a style is read only while that stream has
// bits left.
it::CellStyleMap read_cell_style_map(ClassFields& f) {
  it::CellStyleMap out;
  for (ClassEntries e = f.entries(f.count(), kDataStream, out.cell_styles); e.next();) {
    // read_cell_style works on the record behind f, so the next turn goes on where the style
    // ended.
    out.cell_styles.push_back(object_reader::read_cell_style(f.record()));
  }
  return out;
}

it::TableGeometry read_table_geometry(ClassFields& f) {
  it::TableGeometry out;
  out.row_count = static_cast<uint32_t>(f.bl());
  out.column_count = static_cast<uint32_t>(f.bl());
  // The list has its own count, which is not compared with the rows and columns: 2 rows and 3
  // columns with a count of 4 give 4 cells at most.
  for (ClassEntries e = f.entries(f.count(), kDataStream | kHandleStream, out.cells); e.next();) {
    it::TableGeometryCell cell;
    cell.flags = static_cast<uint32_t>(f.bl());
    cell.width = f.bd();
    cell.height = f.bd();
    cell.handle = f.h();
    // The inner count follows the cell's handle, and the contents are read in full before the next
    // cell. They hold no handles, so the data stream alone bounds them.
    for (ClassEntries c = f.entries(f.count(), kDataStream, cell.contents); c.next();) {
      it::TableGeometryContent content;
      content.distance_to_top_left = f.bd3();
      content.content_top_left = f.bd3();
      content.content_width = f.bd();
      content.content_height = f.bd();
      content.width = f.bd();
      content.height = f.bd();
      content.flags = static_cast<uint32_t>(f.bl());
      cell.contents.push_back(content);
    }
    out.cells.push_back(std::move(cell));
  }
  return out;
}

IndexTableKinds read_index_table_kind(ClassFields& f, IndexTableKind kind) {
  switch (kind) {
    case IndexTableKind::Index: {
      it::Index out;
      out.time_stamp_day = static_cast<uint32_t>(f.bl());
      out.time_stamp_ms = static_cast<uint32_t>(f.bl());
      return out;
    }
    case IndexTableKind::IdBuffer:
      return read_id_buffer(f);
    case IndexTableKind::BreakData:
      return read_break_data(f);
    // Kinds that return an empty record here and below read no fields; the type of the record is
    // the only thing kept.
    case IndexTableKind::AcdsRecord:
      return it::AcdsRecord{};
    case IndexTableKind::AcdsSchema:
      return it::AcdsSchema{};
    case IndexTableKind::LayerIndex:
      return read_layer_index(f);
    case IndexTableKind::CellStyleMap:
      return read_cell_style_map(f);
    case IndexTableKind::BreakPointRef:
      return it::BreakPointRef{};
    case IndexTableKind::TableGeometry:
      return read_table_geometry(f);
    case IndexTableKind::LongTransaction:
      return it::LongTransaction{};
    case IndexTableKind::PartialViewingFilter:
      return it::PartialViewingFilter{};
  }
  // Each enumerator returns inside the switch, so only a value outside the enumeration would come
  // here.
  return it::AcdsRecord{};
}

}  // namespace

std::optional<IndexTableObjectData> read_index_and_table_objects(ObjectRecordReader& record,
                                                                 std::string_view class_name) {
  const std::optional<IndexTableKind> kind = index_table_kind_of_name(class_name);
  if (!kind) return std::nullopt;
  ClassFields f(record, record.version, DwgFormatClass::R2000);
  return IndexTableObjectData{read_index_table_kind(f, *kind)};
}

}  // namespace korvidan::dwg_class
