#pragma once

// Twin fixtures: one entity written by hand both as a DWG record and as DXF groups, read through the
// whole DWG build (the real record conversion) and the whole DXF read, and compared field by field
// (testing/record_compare.h). The corpus pairs show what their drawings hold; these show the values
// they never hold (angles that are not 0, flags that are set, the less common forms of a kind), where
// a field read in another unit or from another place by one reader would otherwise go unseen.

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "korvidan/document/document.h"
#include "testing/dwg_build_fixture.h"
#include "testing/dxf_builder.h"
#include "testing/record_compare.h"

namespace orvane::testing {

// The document the objects section builds into with the real record conversion.
korvidan::Document dwg_document(const SectionFixture& section);

// The document a DXF file of these groups reads into; `groups` is the whole file (sections and EOF).
korvidan::Document dxf_document(const DxfBuilder& groups);

// The DXF file that holds the entity groups alone in its ENTITIES section.
DxfBuilder dxf_entities_file(const DxfBuilder& entity_groups);

// The entity of that handle among the document's entities, or null.
const korvidan::Entity* entity_with_handle(const korvidan::Document& document, korvidan::Handle handle);

// The fields in which the two entities differ, less those at or below a path of `skipped` (paths
// as testing/model_dump.h writes them, list positions left out: "common", "vertices[].bulge").
std::vector<RecordDifference> twin_differences(const korvidan::Entity& dwg, const korvidan::Entity& dxf,
                                               std::initializer_list<std::string_view> skipped);

// One twin: the entity of `handle` built from the section and read from the DXF file that holds
// `entity_groups` alone, compared as twin_differences() does. `message` lists what went wrong, one
// line each (an entity that one side lacks, or a field with both values); empty when they agree.
struct TwinComparison {
  std::vector<RecordDifference> differences;
  std::string message;
};
TwinComparison compare_twins(const SectionFixture& section, const DxfBuilder& entity_groups,
                             korvidan::Handle handle,
                             std::initializer_list<std::string_view> skipped = {"common"});

// The fields in which two records differ, less those at or below a path of `skipped`.
std::vector<RecordDifference> twin_differences(const RecordFields& dwg, const RecordFields& dxf,
                                               std::initializer_list<std::string_view> skipped);

// The DXF side of a table-record twin: the table's name ("LTYPE", "STYLE", ...), the groups of its
// records, and whole tables (TABLE to ENDTAB) that come before it, for records that name records of
// other tables.
struct DxfTable {
  std::string_view table;
  DxfBuilder records;
  DxfBuilder preceding_tables = {};
};

// The DXF file whose TABLES section holds the preceding tables and then the table with its records.
DxfBuilder dxf_table_file(const DxfTable& table);

// One twin of a symbol-table record: the record of `handle` built from the section (which holds the
// table's control object and the record) and read from the DXF file of `table`, compared field by
// field less the paths of `skipped`.
TwinComparison compare_table_twins(const SectionFixture& section, const DxfTable& table,
                                   korvidan::Handle handle,
                                   std::initializer_list<std::string_view> skipped = {});

}  // namespace orvane::testing
