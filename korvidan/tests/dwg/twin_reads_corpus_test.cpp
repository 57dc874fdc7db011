// The DWG and DXF reads of one drawing agree, field by field. Every drawing of the corpus saved both
// as DWG and as DXF by the same program is read twice; each entity, object and symbol-table record
// (layer, linetype, text style, block record, dimension style, application id, view, viewport, UCS)
// of one read is matched with the record of the same kind and handle in the other, and the full field
// lists of the two (testing/model_dump.h) are compared: numbers within 1e-6 of their size, everything
// else exactly. A field may differ only where kTwinExemptions says why (that table is the whole list
// of what the project accepts as a difference between the two formats). An entity or table record
// that only one read holds needs a row too; objects that only one read holds are counted only, since
// the saving program numbers many of them apart, and an R2000 DXF written by a later release holds
// defaults (materials, visual styles, scales) that its DWG does not.
//
// ORVANE_PRINT_TWIN_FIGURES=1 prints, per drawing and in all, the records both reads hold, those that
// only one read holds (by kind) and how many differences each row excused; ORVANE_TWIN_RECORD=
// <drawing>:<handle> (example_2000:8F) prints the fields of that record in both reads.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "korvidan/document/document.h"
#include "korvidan/support/hex_values.h"
#include "testing/corpus.h"
#include "testing/model_dump.h"
#include "testing/record_compare.h"
#include "testing/twin_corpus.h"

namespace korvidan {
namespace twin_reads_corpus_test {

using orvane::testing::DumpField;
using orvane::testing::field_of;
using orvane::testing::read_dwg_file;
using orvane::testing::read_dxf_file;
using orvane::testing::record_differences;
using orvane::testing::RecordDifference;
using orvane::testing::RecordFields;
using orvane::testing::twin_drawings;

// One row of a table of differences: a field (a path of testing/model_dump.h with the list
// positions left out, "vertices[].location"; the row covers the fields below it too; "*name" stands
// for that field wherever it lies, "*" for every field), the kinds it applies to (none: every kind),
// why the two reads differ there, and, for a row about the records of one drawing whose two files
// were saved apart, that drawing and the record (0: every record of the drawing). The field
// "(record)" stands for the record itself: an entity or table record of those kinds that only one
// read holds.
struct TwinRow {
  std::string_view field;
  std::vector<std::string_view> kinds;
  std::string_view reason;
  std::string_view drawing = {};
  Handle handle = 0;
};

// What the project accepts as a difference between the two formats.
// clang-format off
const std::vector<TwinRow> kTwinExemptions = {
    // Fields that only one format stores.
    {"common.raw_extended_data", {},
     "only a DWG record keeps its extended data as raw blocks; both reads hold the decoded values"},
    {"common.graphics_data", {},
     "proxy graphics, a picture the saving program draws afresh for each file: DXF files leave them out "
     "for most kinds, and the reals in them may differ in their last bits"},
    {"*common.entity_mode", {},
     "the space as a DWG record states it (0 when it names its owner) and as the DXF read derives it from "
     "the owner (1 paper space, 2 model space), which it does for the document's own entities only"},
    {"common.linetype_handle", {}, "a DWG record names its linetype by handle; both reads hold the name"},
    {"dimension_style_handle", {"Tolerance"},
     "a DWG record names its dimension style by handle; both reads hold the name"},
    {"flags", {"Dimension"}, "the flags byte of a DWG dimension record, which DXF does not store"},
    {"origin", {"Leader"},
     "the origin a DWG leader record stores (its first vertex); DXF has no group for it"},
    {"horizontal_width", {"MText"}, "a DWG record always stores the extents; a DXF record may leave out 42"},
    {"vertical_height", {"MText"}, "a DWG record always stores the extents; a DXF record may leave out 43"},
    {"x_axis_direction", {"MText"},
     "a DWG record always stores the X direction; a DXF record without 11 has the default one"},
    {"viewport_id", {"Viewport"}, "only a DXF record stores a viewport's id (69)"},
    {"insert_count_bytes", {"BlockRecord"},
     "the byte a DWG block record stores per referring INSERT before its handles; DXF lists the handles "
     "alone ({BLKREFS 331)"},
    {"referenced", {"VPort", "View", "Ucs"},
     "the referenced flag (DXF 70 bit 64): a DWG record before R2007 stores it set, one from R2007 on does "
     "not store it (read as set), and the DXF files leave the bit clear"},
    {"flags", {"DimStyle"},
     "the referenced bit (64) of a dimension style's flags, which a DWG record stores set (one from R2007 "
     "on, read as set) and the DXF files leave clear"},
    {"viewport_handle", {"Layout"},
     "the model layout's last active viewport, which the DWG of some drawings leaves 0: their DXF names the "
     "\"*Active\" viewport record there (2000_PolyLine2D, 2018 leader and constraints, sample_2000) or "
     "leaves the group out (2000 entities); paper layouts agree"},
    {"reference_point", {"Solid3D", "Region", "Body"},
     "a DWG modeler record's point (or the centre of its ACIS points when it stores none); DXF has none"},
    {"common.has_binary_data", {"Solid3D", "Region", "Body", "Surface"},
     "a DWG record's flag that its ACIS data lies in the data store"},
    {"guid", {"Solid3D"}, "only a DXF record of 2013 on stores a body's GUID"},
    {"acis", {"Solid3D", "Region", "Body", "Surface"},
     "the ACIS model: a DWG record holds the modeler's own form (SAB from 2004 on, with wireframe, point "
     "and isoline data DXF does not store), and the model's header holds the time it was saved"},
    {"lead_value", {"VisualStyle"},
     "a DXF visual style of 2013 on writes 3 in group 177, the number of the layout whose typed property "
     "list follows; its DWG record keeps 2"},
    {"spare_values", {"TableStyle"},
     "the leading byte, two numbers and handle that only a DWG table style of 2010 on stores"},
    {"rows[].cells[].contents[].value.value_93", {"Table"},
     "group 93 of a DXF value block as read, which the DXF read keeps beside the value flags it sets"},
    {"rows[].style_id", {"Table"},
     "a row's style id, which only the table content of a DWG table of 2010 on stores"},
    {"value_flags", {"Table"},
     "a table's value flags (DXF 90), which a DWG table of 2010 on does not store (its older records do)"},
    {"shade_plot_dpi", {"Layout"},
     "an R2000 DWG layout stores no shade-plot resolution; its DXF twin writes 300"},
    {"*projection", {"Material"},
     "a material map's projection, which most DXF files leave out whatever it is (1 in the DWG of the 2018 "
     "drawings, 2 in the older ones), so that the DXF read has the default 2"},
    {"rows[].cells[].override_flags", {"Table"},
     "a cell's override flags: a DXF before 2007 writes them in the 16-bit group 177, which cannot hold bit "
     "18 (0x40000) of its DWG; a DWG table of 2010 on stores none (its formats lie in the table content) "
     "while its DXF writes them in group 91"},
    {"rows[].cells[].table_content", {"Table"},
     "the table-content part of a cell (state, tooltip, cell style, geometry), which only a DWG table "
     "stores in the entity: from 2010 on its table content, before that a cell's override record; the DXF "
     "entity has the older cell groups, and writes the table content as a TABLECONTENT object apart"},
    {"rows[].cells[].contents", {"Table"},
     "the contents of a table of 2010 on: its DWG stores them in the table content, with each content's "
     "format and geometry and a value only where the cell holds one, its DXF the older value block in every "
     "cell without formats; what each cell shows is compared as rows[].cells[].shown_text"},
    // One curve, one block, one name in two forms.
    {"control_points", {"Spline"},
     "a fit spline: its DWG record keeps the fit points alone, its DXF record the control points too"},
    {"knots", {"Spline"},
     "a fit spline: its DWG record keeps the fit points alone, its DXF record the knots too"},
    {"planar", {"Spline"}, "a fit spline: the planar flag is a bit of the control-point form only"},
    {"spline_flags", {"Spline"}, "the flags word a DWG spline record stores from 2013 on"},
    {"clip_boundary", {"RasterImage", "Wipeout"},
     "a polygonal clip boundary: the DXF record repeats its first point at its end, the DWG record does not"},
    {"name", {"BlockRecord"},
     "an anonymous block record (\"*Paper_Space\", \"*D\", \"*U\"...): its DWG record stores the name "
     "without the number its DXF name carries, and the DWG read numbers the repeats from 0 in file order"},
    {"block_name", {"Dimension", "Table"},
     "an anonymous block: its DWG block record is named \"*D\" or \"*T\" without the number its DXF name "
     "carries"},
    {"name", {"Shape"}, "a shape: a DWG record names it by number and shape file, DXF by name"},
    {"cell_styles[].text_style_handle", {"TableStyle"},
     "a DWG table style names a row's text style by handle; both reads hold the name"},
    {"shape_number", {"Shape"}, "a shape: a DWG record names it by number and shape file, DXF by name"},
    {"style_handle", {"Shape"}, "a shape: a DWG record names it by number and shape file, DXF by name"},
    {"*alignment_point", {"AttributeDefinition", "Insert"},
     "the alignment point of an attribute aligned at its insertion point, which neither file stores: the "
     "DWG read puts it at the elevation, the DXF read at 0"},
    {"elements[].linetype", {"MLineStyle"},
     "a linetype name, which DXF writes upper-cased; names match without case"},
    // Handles and records that the saving program numbers apart in the two files.
    {"*xdictionary", {},
     "an extension dictionary: the saving program numbers it apart in the two files or leaves it out of an "
     "R2000 or R2004 DXF, and the DWG read keeps an object's own in the document's index"},
    {"owner", {"IndexObject", "TableContent"}, "an owner the saving program numbers apart in the two files"},
    {"entries", {"Dictionary"},
     "a dictionary lists the objects of its file, which the saving program numbers, orders and leaves out "
     "(round-trip records) apart in DWG and DXF"},
    {"hard_owned_names", {"Dictionary"},
     "the names of the entries a dictionary owns hard, which differ as its entries do (the row above); "
     "where the entries agree, so do these"},
    {"entries[].value<0>", {"XRecord"}, "the name and release of the program that saved each file"},
    {"(record)", {"AppId"},
     "application ids that the saving program registers in the DWG and leaves out of the DXF, or numbers "
     "apart in the two files"},
    {"(record)", {"Block", "BlockEnd"},
     "the DXF read keeps a block's BLOCK and ENDBLK records in its block record, not as entities"},
    // Records whose two forms the model holds apart, each read filling its own.
    {"dwg", {"AssociativeObject"}, "the DWG form of the record, which only the DWG read fills"},
    {"record", {"AssociativeObject", "DynamicBlockObject", "ExtendedObject", "IndexObject"},
     "the form of the record that only one read fills"},
    {"dxf", {"IndexObject"}, "the DXF form of the record, which only the DXF read fills"},
    {"data", {"ProxyObject"},
     "a proxy object's data: its DWG record holds it as bits, its DXF record (70 1) as the object's own groups"},
    {"text_bits", {"ProxyObject"}, "the bits of a DWG record's own text stream, which DXF does not have"},
    {"text", {"ProxyObject"}, "the text a DWG proxy record of R2004 on holds before its format; DXF has none"},
    {"dxf_normal", {"Material"}, "the DXF form of a material's normal map, which only the DXF read fills"},
    {"render", {"ExtendedObject"}, "the DWG form of the record, which only the DWG read fills"},
    {"dynamic_block", {"DynamicBlockObject"}, "the DXF form of the record, which only the DXF read fills"},
    {"solid_history", {"DynamicBlockObject"}, "the DXF form of the record, which only the DXF read fills"},
    {"class_name", {"DynamicBlockObject"}, "the DWG class name, which only the DWG read knows"},
    {"dwg_record", {"UnknownObject"}, "the DWG form of the record, which only the DWG read fills"},
    {"pairs", {"UnknownObject"}, "the DXF form of the record, which only the DXF read fills"},
    {"plot_setting_groups", {"Layout"}, "the DXF groups of the plot settings, which only the DXF read keeps"},
    {"groups", {"TableStyle"}, "the DXF groups of the record, which only the DXF read keeps"},
    {"pairs", {"SortEntitiesTable"}, "the DXF groups of the record, which only the DXF read keeps"},
    // Records whose two files were saved apart.
    {"*", {"Leader"}, "its layer \"0 @ 1\" and its text size are those of its DXF file only: saved apart",
     "2018_Leader", 0x72E},
    {"*", {"Helix"},
     "its DXF was written by a later release (its release numbers) with another fit of the same helix",
     "2007_Helix", 0x1BF},
    {"text", {"Dimension"}, "its user text is a space in the DWG and empty in the DXF: saved apart",
     "2000_entities-2d", 0x45},
    {"text", {"Dimension"}, "its user text is a space in the DWG and empty in the DXF: saved apart",
     "2000_entities-3d", 0x45},
    {"common.extended_data", {"LwPolyline"},
     "its DWG keeps its material as ACAD extended data (\"RTMaterial\") for the round trip; the DXF does not",
     "example_2000", 0x8F},
    {"common.extended_data", {"LwPolyline"},
     "its DWG keeps its material as ACAD extended data (\"RTMaterial\") for the round trip; the DXF does not",
     "example_2004", 0x8F},
    {"value", {"DictionaryVar"}, "the DWG names the style \"STANDARD\", the DXF \"Standard\": saved apart",
     "2000_PolyLine3D", 0},
    {"cell_styles[].fill_color", {"TableStyle"},
     "the fill colour of a table style's row whose fill is off, which the saving program writes apart in "
     "the two files (7 in one, ByEntity in the other)"},
    {"summary_values", {"VisualStyle"},
     "two settings of built-in visual styles that the saving program wrote apart in the two files of "
     "many drawings: the second summary value of \"Realistic\" (2 in the DWG, 3 in the DXF) and the sixth "
     "of \"Shaded with edges\" (10 and 2); from R2010 on the same values stand in the compared properties"},
    {"properties", {"VisualStyle"},
     "the second property of \"Realistic\" is 2 in the DWG and 3 in the DXF: saved apart", "example_2018",
     0x28B},
    {"view_height", {"VPort"},
     "the *Active viewport's view, which the saving program takes from its window at each save: the DXF "
     "of these drawings shows the same width and lower edge from a taller window"},
    {"aspect_ratio", {"VPort"}, "the *Active viewport's view, taken from the window at each save (above)"},
    {"view_center", {"VPort"}, "the *Active viewport's view, taken from the window at each save (above)"},
    {"(record)", {"VPort"}, "its *Active viewport records are numbered apart in the two files",
     "2000_entities-2d", 0},
    {"(record)", {"VPort"}, "its *Active viewport records are numbered apart in the two files",
     "2000_entities-3d", 0},
    {"end_block_handle", {"BlockRecord"}, "the ENDBLK of its paper space is numbered apart in the two files",
     "2000_entities-2d", 0x1B},
    {"end_block_handle", {"BlockRecord"}, "the ENDBLK of its paper space is numbered apart in the two files",
     "2000_entities-3d", 0x1B},
    {"xref_path", {"BlockRecord"},
     "its DXF writes each block's own name in the BLOCK's group 1, the path of an external reference; "
     "the DWG holds none",
     "2000_PolyLine2D", 0},
    {"(record)", {"DimStyle"}, "a dimension style its DWG keeps and its DXF, which lists \"ISO-25\" alone, leaves out",
     "example_2000", 0x1B},
    {"(record)", {"DimStyle"}, "a dimension style its DWG keeps and its DXF, which lists \"ISO-25\" alone, leaves out",
     "example_2004", 0x1B},
    {"(record)", {"DimStyle"}, "a dimension style its DWG keeps and its DXF, which lists \"ISO-25\" alone, leaves out",
     "example_2007", 0x1B},
    {"(record)", {"DimStyle"}, "a dimension style its DWG keeps and its DXF, which lists \"ISO-25\" alone, leaves out",
     "example_2010", 0x1B},
    {"(record)", {"DimStyle"}, "a dimension style its DWG keeps and its DXF, which lists \"ISO-25\" alone, leaves out",
     "example_2013", 0x1B},
    {"(record)", {"DimStyle"}, "a dimension style its DWG keeps and its DXF, which lists \"ISO-25\" alone, leaves out",
     "example_2018", 0x1B},
    {"insert_handles", {"BlockRecord"}, "the two INSERTs of its block are listed in the other order in its DXF",
     "example_2018", 0x17D},
    {"(record)", {"Layer"}, "the layer \"0 @ 1\" is of its DXF file only: saved apart", "2018_Leader", 0x9EC},
    {"spare_settings", {"MLeaderStyle"},
     "its DWG sets the annotative flag and clears the property override, its R2000 DXF the other way round "
     "(296 0, 295 1)",
     "2000_PolyLine2D", 0x13B},
};

// clang-format on

// The records of one read by kind and handle; records without a handle cannot be matched and are
// left out.
using RecordKey = std::pair<std::string, Handle>;

enum class RecordSort { entity, object, table_record };

struct TwinRecord {
  RecordFields fields;
  RecordSort sort = RecordSort::object;
};

// The text each cell of a table shows (the texts of its contents' values, in order, quoted as the
// dump quotes a text), added as the field rows[].cells[].shown_text: the two formats keep the cells
// of a table of 2010 on in two forms, and this is what both must agree on.
void add_shown_texts(const Table& table, RecordFields& fields) {
  for (std::size_t r = 0; r < table.rows.size(); ++r) {
    for (std::size_t c = 0; c < table.rows[r].cells.size(); ++c) {
      std::string shown = "\"";
      for (const TableCellContent& content : table.rows[r].cells[c].contents) {
        for (const char ch : content.value.text) {
          if (ch == '"' || ch == '\\') shown += '\\';
          shown += ch;
        }
      }
      shown += '"';
      fields.fields.push_back(
          DumpField{"rows[" + std::to_string(r) + "].cells[" + std::to_string(c) + "].shown_text",
                    std::move(shown),
                    {}});
    }
  }
}

std::map<RecordKey, TwinRecord> records_of(const Document& document) {
  std::map<RecordKey, TwinRecord> out;
  for (const SharedEntity& entity : document.entities) {
    if (!entity || entity->common().handle == 0) continue;
    RecordFields fields = orvane::testing::entity_fields(*entity);
    if (const Table* table = entity->get_if<Table>()) add_shown_texts(*table, fields);
    RecordKey key{fields.kind, entity->common().handle};
    out.insert_or_assign(std::move(key), TwinRecord{std::move(fields), RecordSort::entity});
  }
  for (const auto& [handle, object] : document.objects) {
    if (handle == 0) continue;
    RecordFields fields = orvane::testing::object_fields(object);
    RecordKey key{fields.kind, handle};
    out.insert_or_assign(std::move(key), TwinRecord{std::move(fields), RecordSort::object});
  }
  for (orvane::testing::TableRecordFields& record : orvane::testing::table_record_fields(document)) {
    if (record.handle == 0) continue;
    RecordKey key{record.fields.kind, record.handle};
    out.insert_or_assign(std::move(key), TwinRecord{std::move(record.fields), RecordSort::table_record});
  }
  return out;
}

// A value for a message: a long one cut short.
std::string shown(const std::string& value) {
  constexpr std::size_t kShown = 160;
  if (value.size() <= kShown) return value;
  return value.substr(0, kShown) + "... (" + std::to_string(value.size()) + " characters)";
}

bool covers(const TwinRow& row, std::string_view drawing, const std::string& kind, Handle handle,
            std::string_view field) {
  if (!row.drawing.empty() && (row.drawing != drawing || (row.handle != 0 && row.handle != handle)))
    return false;
  if (!row.kinds.empty() && std::find(row.kinds.begin(), row.kinds.end(), kind) == row.kinds.end())
    return false;
  std::string_view want = row.field;
  if (want == "*") return field != "(record)";
  const auto boundary = [](char c) { return c == '.' || c == '[' || c == '<'; };
  if (want.starts_with('*')) {
    // The field wherever it lies: at the start or after a boundary, with what lies below it.
    want.remove_prefix(1);
    for (std::size_t at = field.find(want); at != std::string_view::npos; at = field.find(want, at + 1)) {
      const std::size_t end = at + want.size();
      if ((at == 0 || field[at - 1] == '.') && (end == field.size() || boundary(field[end]))) return true;
    }
    return false;
  }
  if (want == field) return true;
  return field.size() > want.size() && field.starts_with(want) && boundary(field[want.size()]);
}

// The row of the table that covers the difference, or none.
const TwinRow* row_for(const std::vector<TwinRow>& table, std::string_view drawing, const std::string& kind,
                       Handle handle, std::string_view field) {
  for (const TwinRow& row : table) {
    if (covers(row, drawing, kind, handle, field)) return &row;
  }
  return nullptr;
}

// ", which the DXF read holds as an Object of another kind", when the other read holds the handle.
std::string held_as(const std::map<RecordKey, TwinRecord>& other, Handle handle, const char* side) {
  for (const auto& [key, record] : other) {
    if (key.second == handle) return std::string(" (the ") + side + " read holds it as " + key.first + ")";
  }
  return {};
}

struct Figures {
  // Entities, objects and table records that both reads hold, and those pairs with at least one
  // difference, excused or not.
  std::size_t entities = 0;
  std::size_t objects = 0;
  std::size_t table_records = 0;
  std::size_t differing_entities = 0;
  std::size_t differing_objects = 0;
  std::size_t differing_table_records = 0;
  std::map<std::string, std::size_t> dwg_only;
  std::map<std::string, std::size_t> dxf_only;

  void add(const Figures& other) {
    entities += other.entities;
    objects += other.objects;
    table_records += other.table_records;
    differing_entities += other.differing_entities;
    differing_objects += other.differing_objects;
    differing_table_records += other.differing_table_records;
    for (const auto& [kind, count] : other.dwg_only) dwg_only[kind] += count;
    for (const auto& [kind, count] : other.dxf_only) dxf_only[kind] += count;
  }
};

void print_figures(const char* title, const Figures& figures) {
  std::printf("[ twins  ] %-26s both: %zu entities (%zu differ), %zu objects (%zu differ), %zu table records "
              "(%zu differ)\n",
              title, figures.entities, figures.differing_entities, figures.objects, figures.differing_objects,
              figures.table_records, figures.differing_table_records);
  for (const auto& [side, counts] :
       {std::pair{"DWG only", &figures.dwg_only}, std::pair{"DXF only", &figures.dxf_only}}) {
    if (counts->empty()) continue;
    std::string line;
    for (const auto& [kind, count] : *counts) line += " " + kind + ":" + std::to_string(count);
    std::printf("[ twins  ] %-26s %s%s\n", "", side, line.c_str());
  }
}

// The figure that counts records of that sort held by both reads, or those among them that differ.
std::size_t& counted(Figures& figures, RecordSort sort, bool differing) {
  switch (sort) {
    case RecordSort::entity:
      return differing ? figures.differing_entities : figures.entities;
    case RecordSort::object:
      return differing ? figures.differing_objects : figures.objects;
    case RecordSort::table_record:
      break;
  }
  return differing ? figures.differing_table_records : figures.table_records;
}

// How many differences each row excused.
using RowUse = std::map<const TwinRow*, std::size_t>;

// Whether a row of the table covers the difference; a difference no row covers fails the test.
bool excused(RowUse& use, std::string_view drawing, const std::string& kind, Handle handle,
             std::string_view field) {
  const TwinRow* row = row_for(kTwinExemptions, drawing, kind, handle, field);
  if (row == nullptr) return false;
  ++use[row];
  return true;
}

void print_rows(const char* title, const std::vector<TwinRow>& table, const RowUse& use) {
  std::printf("[ twins  ] %s\n", title);
  for (const TwinRow& row : table) {
    const auto found = use.find(&row);
    std::string kinds;
    for (const std::string_view kind : row.kinds)
      kinds += std::string(kinds.empty() ? "" : ",") + std::string(kind);
    std::printf("[ twins  ] %6zu  %.*s (%s)%s%.*s\n", found == use.end() ? std::size_t{0} : found->second,
                static_cast<int>(row.field.size()), row.field.data(),
                kinds.empty() ? "every kind" : kinds.c_str(), row.drawing.empty() ? "" : " in ",
                static_cast<int>(row.drawing.size()), row.drawing.data());
  }
}

TEST(TwinReadsCorpus, DwgAndDxfReadsOfOneDrawingAgreeFieldByField) {
  const auto twins = twin_drawings();
  if (twins.empty()) GTEST_SKIP() << orvane::testing::kCorpusMissing;
  const bool print = std::getenv("ORVANE_PRINT_TWIN_FIGURES") != nullptr;
  Figures total;
  RowUse use;
  std::size_t unexplained = 0;
  for (const auto& [dwg_path, dxf_path] : twins) {
    const std::string drawing = dwg_path.stem().string();
    SCOPED_TRACE(drawing);
    std::optional<Document> dwg = read_dwg_file(dwg_path);
    std::optional<Document> dxf = read_dxf_file(dxf_path);
    ASSERT_TRUE(dwg && dxf) << "one of the twins does not read";
    const std::map<RecordKey, TwinRecord> dwg_records = records_of(*dwg);
    const std::map<RecordKey, TwinRecord> dxf_records = records_of(*dxf);
    Figures figures;
    // A record that one read holds alone: objects are counted (the saving program numbers many of
    // them apart in the two files), entities and table records must be accounted for.
    const auto held_alone = [&](const RecordKey& key, const TwinRecord& record, const char* side,
                                const std::map<RecordKey, TwinRecord>& other, const char* other_side) {
      ++(side[1] == 'W' ? figures.dwg_only : figures.dxf_only)[key.first];
      if (record.sort == RecordSort::object || excused(use, drawing, key.first, key.second, "(record)")) return;
      ++unexplained;
      ADD_FAILURE() << drawing << ": " << key.first << " " << format_handle_hex(key.second)
                    << " is held by the " << side << " read only" << held_as(other, key.second, other_side);
    };
    for (const auto& [key, record] : dwg_records) {
      const auto twin = dxf_records.find(key);
      if (twin == dxf_records.end()) {
        held_alone(key, record, "DWG", dxf_records, "DXF");
        continue;
      }
      ++counted(figures, record.sort, false);
      if (const char* wanted = std::getenv("ORVANE_TWIN_RECORD");
          wanted != nullptr && drawing + ":" + format_handle_hex(key.second) == wanted) {
        for (const DumpField& f : record.fields.fields)
          std::printf("DWG %s = %s\n", f.path.c_str(), f.value.c_str());
        for (const DumpField& f : twin->second.fields.fields)
          std::printf("DXF %s = %s\n", f.path.c_str(), f.value.c_str());
      }
      const std::vector<RecordDifference> found = record_differences(record.fields, twin->second.fields);
      if (!found.empty()) ++counted(figures, record.sort, true);
      for (const RecordDifference& d : found) {
        if (excused(use, drawing, key.first, key.second, field_of(d.path))) continue;
        ++unexplained;
        ADD_FAILURE() << drawing << ": " << key.first << " " << format_handle_hex(key.second) << " field "
                      << d.path << ": DWG " << shown(d.dwg) << ", DXF " << shown(d.dxf);
      }
    }
    for (const auto& [key, record] : dxf_records) {
      if (!dwg_records.contains(key)) held_alone(key, record, "DXF", dwg_records, "DWG");
    }
    total.add(figures);
    if (print) print_figures(drawing.c_str(), figures);
  }
  if (print) {
    print_figures("all twins", total);
    print_rows("differences between the formats, by row:", kTwinExemptions, use);
  }
  EXPECT_EQ(unexplained, 0u) << "differences that no row of kTwinExemptions names";
}

}  // namespace twin_reads_corpus_test
}  // namespace korvidan
