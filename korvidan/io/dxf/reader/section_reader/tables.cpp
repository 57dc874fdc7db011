// The TABLES section: the framework of tables (0/"TABLE", the table name, its header, its records,
// 0/"ENDTAB"), the application-id and block-record tables, and the update of the model-space and
// paper-space handles that follows the block records (the layouts follow them once the whole drawing
// is read). The first table of a kind in the file replaces the document's table of that kind, and a
// later one merges into it; tables the file lacks keep their defaults.
#include "korvidan/io/dxf/reader/section_reader/tables.h"

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include "korvidan/document/block_base_points.h"
#include "korvidan/io/dxf/reader/section_reader/common_data.h"
#include "korvidan/support/hex_values.h"
#include "korvidan/support/unicode_case.h"

namespace korvidan::tables {

Result<std::optional<CodePair>> next_record_pair(DxfCodeReader& reader) {
  Result<std::optional<CodePair>> next = reader.next_pair();
  if (next && *next && (*next)->code == 0) {
    reader.push_back(**next);
    return std::optional<CodePair>();
  }
  return next;
}

Result<AppId> read_app_id_record(SectionContext& context) {
  AppId record;
  record.name = "ACAD";
  for (;;) {
    Result<std::optional<CodePair>> next = next_record_pair(context.reader);
    if (!next) return std::unexpected(std::move(next.error()));
    if (!*next) return record;
    const CodePair& pair = **next;
    if (pair.code == 2) set_text(pair, record.name);
    if (pair.code == 5 && record.handle == 0) set_handle(pair, record.handle);
  }
}

namespace {

// The registered application whose first 1000 group holds a block record's true name.
constexpr std::string_view kTrueNameApplication = "ACDBDYNAMICBLOCKTRUENAME2";

// Some writers save a layout block's record under an anonymous name ("*U") and keep the real name
// in extended data. Such a record is that layout block, under the standard name, so that model
// space and paper space are found by name like in every other drawing. Where the table already has
// the layout block, the record is another block and keeps its own name.
void take_true_name(BlockRecord& record, const std::string& true_name, const Document& document) {
  if (layout_block_name(record.name)) return;
  std::optional<std::string> standard = layout_block_name(true_name);
  if (standard && !document.block_records.contains(*standard)) record.name = std::move(*standard);
}

}  // namespace

bool ends_open_table(DxfCodeReader& reader, ReaderNotes& notes, std::string_view name, const CodePair& pair) {
  if (pair.code != 0 || (pair.value != "ENDSEC" && pair.value != "EOF" && pair.value != "SECTION"))
    return false;
  std::string note = "Table ";
  note += name;
  note += " has no ENDTAB; it ends at ";
  note += pair.value;
  reader.push_back(pair);
  push_reader_note(notes, kNoteWarning, std::move(note));
  return true;
}

Result<BlockRecord> read_block_record(SectionContext& context, const Document& document) {
  BlockRecord record;
  record.name = "*Model_Space";
  std::string true_name;
  bool in_true_name_application = false;
  bool in_insert_references = false;  // inside the brace group {BLKREFS
  for (;;) {
    Result<std::optional<CodePair>> next = next_record_pair(context.reader);
    if (!next) return std::unexpected(std::move(next.error()));
    if (!*next) {
      take_true_name(record, true_name, document);
      return record;
    }
    const CodePair& pair = **next;
    switch (pair.code) {
      case 2:
        set_text(pair, record.name);
        break;
      case 5:
        if (record.handle == 0) set_handle(pair, record.handle);
        break;
      case 70:
        if (const auto v = pair.int16_value()) record.insert_units = static_cast<uint16_t>(*v);
        break;
      case 280:
        set_bool(pair, record.explodable);
        break;
      case 281:
        set_bool(pair, record.scalable);
        break;
      case 340:
        set_handle(pair, record.layout_handle);
        break;
      case 102:
        in_insert_references = trim_value_text(pair.value) == "{BLKREFS";
        break;
      case 331:
        // The INSERTs that refer to the block, as its DWG record lists them.
        if (in_insert_references) {
          if (const std::optional<Handle> h = pair.handle_value(); h && *h != 0)
            record.insert_handles.push_back(*h);
        }
        break;
      case 310:
        // The preview picture is kept whole, as the DWG read keeps it.
        hex_text_to_bytes(record.preview, pair.value);
        break;
      case 1001:
        in_true_name_application = unicode_upper(trim_value_text(pair.value)) == kTrueNameApplication;
        break;
      case 1000:
        if (in_true_name_application && true_name.empty()) true_name = pair.value;
        break;
      default:
        break;
    }
  }
}

namespace {

enum class TableKind { Layer, LineType, Style, DimStyle, VPort, View, Ucs, AppId, BlockRecord };

std::optional<TableKind> table_kind(std::string_view name) {
  if (name == "LAYER") return TableKind::Layer;
  if (name == "LTYPE") return TableKind::LineType;
  if (name == "STYLE") return TableKind::Style;
  if (name == "DIMSTYLE") return TableKind::DimStyle;
  if (name == "VPORT") return TableKind::VPort;
  if (name == "VIEW") return TableKind::View;
  if (name == "UCS") return TableKind::Ucs;
  if (name == "APPID") return TableKind::AppId;
  if (name == "BLOCK_RECORD") return TableKind::BlockRecord;
  return std::nullopt;
}

// Empties the document's table of the kind and stores its handle; the header keeps a copy of each
// table's handle as well.
void clear_table(Document& document, TableKind kind) {
  switch (kind) {
    case TableKind::Layer:
      document.layers.clear();
      break;
    case TableKind::LineType:
      document.line_types.clear();
      break;
    case TableKind::Style:
      document.text_styles.clear();
      break;
    case TableKind::DimStyle:
      document.dim_styles.clear();
      break;
    case TableKind::VPort:
      document.vports.clear();
      break;
    case TableKind::View:
      document.views.clear();
      break;
    case TableKind::Ucs:
      document.ucss.clear();
      break;
    case TableKind::AppId:
      document.app_ids.clear();
      break;
    case TableKind::BlockRecord:
      document.block_records.clear();
      document.block_records_changed();
      break;
  }
}

void set_table_handle(Document& document, TableKind kind, Handle handle) {
  HeaderVariables& header = document.header;
  switch (kind) {
    case TableKind::Layer:
      document.layers.handle = header.layer_control_handle = handle;
      break;
    case TableKind::LineType:
      document.line_types.handle = header.linetype_control_handle = handle;
      break;
    case TableKind::Style:
      document.text_styles.handle = header.style_control_handle = handle;
      break;
    case TableKind::DimStyle:
      document.dim_styles.handle = header.dimstyle_control_handle = handle;
      break;
    case TableKind::VPort:
      document.vports.handle = header.vport_control_handle = handle;
      break;
    case TableKind::View:
      document.views.handle = header.view_control_handle = handle;
      break;
    case TableKind::Ucs:
      document.ucss.handle = header.ucs_control_handle = handle;
      break;
    case TableKind::AppId:
      document.app_ids.handle = header.appid_control_handle = handle;
      break;
    case TableKind::BlockRecord:
      document.block_records.handle = header.block_control_handle = handle;
      break;
  }
}

// The table header: everything up to the first group 0 (given back). Group 5 is the table's
// handle, a "{ACAD_XDICTIONARY" group its extension dictionary; both are kept only when the header
// named a handle.
Result<void> read_table_header(DxfCodeReader& reader, Document& document, std::optional<TableKind> kind) {
  std::optional<Handle> handle;
  std::optional<Handle> dictionary;
  for (;;) {
    Result<std::optional<CodePair>> next = next_record_pair(reader);
    if (!next) return std::unexpected(std::move(next.error()));
    if (!*next) break;
    const CodePair& pair = **next;
    if (pair.code == 5 && handle.value_or(0) == 0) {
      handle = pair.handle_value().value_or(0);
    } else if (pair.code == 102 && trim_value_text(pair.value) == "{ACAD_XDICTIONARY") {
      Result<std::optional<Handle>> read = read_xdictionary_handle(reader);
      if (!read) return std::unexpected(std::move(read.error()));
      dictionary = *read;
    }
  }
  if (!handle) return {};
  if (kind) set_table_handle(document, *kind, *handle);
  if (dictionary) document.record_xdictionaries.insert_or_assign(*handle, *dictionary);
  return {};
}

// A second block record of a name is not stored; the first takes over its handle and layout handle
// where they are given, and always its insertion units.
void store_block_record(Document& document, BlockRecord record) {
  const std::string name = record.name;
  const Handle handle = record.handle;
  const Handle layout = record.layout_handle;
  const uint16_t insert_units = record.insert_units;
  if (document.block_records.add(std::move(record))) return;
  const std::string key = table_key(name);
  const std::optional<std::size_t> position =
      document.block_records.entries().position_of(std::string_view(key));
  if (!position) return;
  BlockRecord& stored = document.block_records.at(*position);
  if (handle != 0 && handle != stored.handle) {
    const Handle old = std::exchange(stored.handle, handle);
    document.block_record_handle_changed(*position, old);
  }
  if (layout != 0) stored.layout_handle = layout;
  stored.insert_units = insert_units;
}

// After the block records: the header follows the records "*Model_Space" and "*Paper_Space". The
// layouts read before follow once the whole drawing is read (follow_space_handles), so that many
// BLOCK_RECORD tables after the OBJECTS section do not walk the objects once each.
void update_space_handles(Document& document) {
  HeaderVariables& header = document.header;
  if (const BlockRecord* model = document.block_records.get("*Model_Space"); model && model->handle != 0) {
    header.model_space_block_handle = model->handle;
  }
  if (const BlockRecord* paper = document.block_records.get("*Paper_Space"); paper && paper->handle != 0) {
    header.paper_space_block_handle = paper->handle;
  }
}

template <class Record, class Read, class Store>
Result<void> read_records(SectionContext& context, Document& document, std::string_view record_type,
                          Read read, Store store) {
  return table_record_loop(
      context, document.notes, record_type,
      [&]() -> Result<void> {
        Result<Record> record = read();
        if (!record) return std::unexpected(std::move(record.error()));
        store(std::move(*record));
        return {};
      },
      drop_pair);
}

Result<void> read_table_records(SectionContext& context, Document& document, TableKind kind) {
  switch (kind) {
    case TableKind::Layer:
      return read_layer_table(context, document);
    case TableKind::LineType:
      return read_records<LineType>(
          context, document, "LTYPE", [&] { return read_line_type_record(context, document.notes); },
          [&](LineType r) { document.line_types.insert(std::move(r)); });
    case TableKind::Style:
      return read_style_table(context, document);
    case TableKind::DimStyle:
      return read_records<DimStyle>(
          context, document, "DIMSTYLE", [&] { return read_dim_style_record(context); },
          [&](DimStyle r) { document.dim_styles.insert(std::move(r)); });
    case TableKind::VPort:
      return read_vport_table(context, document);
    case TableKind::View:
      return read_records<View>(
          context, document, "VIEW", [&] { return read_view_record(context); },
          [&](View r) { document.views.insert(std::move(r)); });
    case TableKind::Ucs:
      return read_records<Ucs>(
          context, document, "UCS", [&] { return read_ucs_record(context); },
          [&](Ucs r) { document.ucss.insert(std::move(r)); });
    case TableKind::AppId:
      return read_records<AppId>(
          context, document, "APPID", [&] { return read_app_id_record(context); },
          [&](AppId r) { document.app_ids.insert(std::move(r)); });
    case TableKind::BlockRecord: {
      Result<void> read = read_records<BlockRecord>(
          context, document, "BLOCK_RECORD", [&] { return read_block_record(context, document); },
          [&](BlockRecord r) { store_block_record(document, std::move(r)); });
      if (!read) return read;
      update_space_handles(document);
      return {};
    }
  }
  return {};
}

// An unknown table (a case variant of a known name among them) is passed over to its ENDTAB, or to
// the end of the section when it has none.
Result<void> skip_table(DxfCodeReader& reader, ReaderNotes& notes, std::string_view name) {
  for (;;) {
    Result<std::optional<CodePair>> next = reader.next_pair();
    if (!next) return std::unexpected(std::move(next.error()));
    if (!*next || (*next)->is(0, "ENDTAB")) return {};
    if (ends_open_table(reader, notes, name, **next)) return {};
  }
}

// The first table of a kind replaces what the document held (its built-in defaults). A writer that
// splits a table in two must not lose the records of the first part: a later table of the kind is
// merged into the first, a record of a name read before replacing that one.
void start_table(Document& document, TableKind kind, std::string_view name, uint16_t& tables_read) {
  const auto bit = static_cast<uint16_t>(1u << static_cast<unsigned>(kind));
  if ((tables_read & bit) == 0) {
    tables_read |= bit;
    clear_table(document, kind);
    return;
  }
  std::string note = "Table ";
  note += name;
  note += " appears again; its records are merged into the first";
  push_reader_note(document.notes, kNoteWarning, std::move(note));
}

Result<void> read_table(SectionContext& context, Document& document, std::string_view name,
                        uint16_t& tables_read) {
  const std::optional<TableKind> kind = table_kind(name);
  if (kind) start_table(document, *kind, name, tables_read);
  Result<void> header = read_table_header(context.reader, document, kind);
  if (!header) return header;
  if (!kind) return skip_table(context.reader, document.notes, name);
  return read_table_records(context, document, *kind);
}

}  // namespace
}  // namespace korvidan::tables

namespace korvidan {

// Done once the tables are read, since the STYLE table may follow the DIMSTYLE table.
void name_dimension_text_styles(Document& document) {
  if (document.dim_styles.empty()) return;
  KeyedHashMap<Handle, const std::string*> names;
  for (const TextStyle& style : document.text_styles) {
    if (style.handle != 0) names.insert_or_assign(style.handle, &style.name);
  }
  for (std::size_t i = 0; i < document.dim_styles.size(); ++i) {
    DimStyle& style = document.dim_styles.at(i);
    const auto found = style.dimtxsty_handle != 0 ? names.find(style.dimtxsty_handle) : names.end();
    style.dimtxsty_name = found != names.end() ? *found->second : std::string("Standard");
  }
}

namespace {

Result<void> read_table_list(SectionContext& context, Document& document) {
  uint16_t tables_read_here = 0;
  uint16_t& tables_read = context.tables_read != nullptr ? *context.tables_read : tables_read_here;
  for (;;) {
    Result<std::optional<CodePair>> next = context.reader.next_pair();
    if (!next) return std::unexpected(std::move(next.error()));
    if (!*next) return {};
    const CodePair& pair = **next;
    if (pair.is(0, "ENDSEC")) return {};
    if (ends_open_section(context.reader, document.notes, "TABLES", pair)) return {};
    if (!pair.is(0, "TABLE")) continue;
    Result<std::optional<CodePair>> name = context.reader.next_pair();
    if (!name) return std::unexpected(std::move(name.error()));
    if (!*name) return {};
    if ((*name)->code == 0) {
      // A TABLE without a name: the group 0 that follows (an ENDSEC among them) is the loop's.
      context.reader.push_back(**name);
      continue;
    }
    if ((*name)->code != 2) continue;  // dropped, not given back
    const std::string table_name((*name)->value);
    Result<void> table = tables::read_table(context, document, table_name, tables_read);
    if (!table) return table;
  }
}

}  // namespace

Result<void> read_tables_section(SectionContext& context, Document& document) {
  Result<void> read = read_table_list(context, document);
  // A section read on its own names the dimension styles itself; the read driver does it once for
  // all its sections.
  if (context.tables_read == nullptr) name_dimension_text_styles(document);
  return read;
}

}  // namespace korvidan
