/*
 * Builds one document from a DWG section fixture and one from DXF groups, finds the object with
 * the same handle in each, and compares their fields. The compare functions drive this: they
 * report a missing object in the message, and otherwise list the differences that remain after the
 * skipped fields are removed. An empty message therefore means that both objects were found and
 * nothing differed.
 */
#include "testing/twin_fixture.h"

#include <optional>
#include <utility>

#include "testing/dxf_read.h"
#include "testing/model_dump.h"

namespace orvane::testing {

korvidan::Document dwg_document(const SectionFixture& section) {
  return build_for_tests(section, nullptr, nullptr).document;
}

korvidan::Document dxf_document(const DxfBuilder& groups) {
  korvidan::Result<korvidan::DxfReadOutcome> read = read_dxf_groups(groups);
  // A failed read becomes an empty document, which the comparisons then report as a missing
  // handle.
  if (!read) return korvidan::Document();
  return std::move(read->document);
}

// Wraps the entity groups in the smallest file used here: one ENTITIES section and the end marker.
DxfBuilder dxf_entities_file(const DxfBuilder& entity_groups) {
  DxfBuilder file;
  file.section("ENTITIES").append(entity_groups).end_section().eof();
  return file;
}

const korvidan::Entity* entity_with_handle(const korvidan::Document& document, korvidan::Handle handle) {
  for (const korvidan::SharedEntity& entity : document.entities) {
    // Entries can be null, hence the first test. The pointer returned is owned by the document and
    // is valid only while the document keeps the entity.
    if (entity && entity->common().handle == handle) return entity.get();
  }
  return nullptr;
}

std::vector<RecordDifference> twin_differences(const korvidan::Entity& dwg, const korvidan::Entity& dxf,
                                               std::initializer_list<std::string_view> skipped) {
  return twin_differences(entity_fields(dwg), entity_fields(dxf), skipped);
}

std::vector<RecordDifference> twin_differences(const RecordFields& dwg, const RecordFields& dxf,
                                               std::initializer_list<std::string_view> skipped) {
  std::vector<RecordDifference> out;
  CompareRules rules;
  // Whether a field counts as degrees depends on the record kind, which is taken from the DWG
  // side. The lambda refers to dwg, so the rules must not outlive this call.
  rules.in_degrees = [&dwg](std::string_view field) { return written_in_degrees(dwg.kind, field); };
  for (RecordDifference& difference : record_differences(dwg, dxf, rules)) {
    const std::string field = field_of(difference.path);
    bool skip = false;
    for (const std::string_view path : skipped) {
      // A skipped path covers the field itself and everything below it, but not names that merely
      // begin alike: "color" drops "color", "color.index" and "color[0]" and keeps "colors". The
      // size test comes first so that the index after it stays in range.
      skip = skip || (field.starts_with(path) && (field.size() == path.size() || field[path.size()] == '.' ||
                                                  field[path.size()] == '['));
    }
    if (!skip) out.push_back(std::move(difference));
  }
  return out;
}

namespace {

// The message of a comparison: each difference with both values, one a line.
void describe(TwinComparison& out) {
  // Appends to the message, so text already there is kept.
  for (const RecordDifference& d : out.differences)
    out.message +=
        d.path + ": DWG " + described(d.dwg, d.dwg_number) + ", DXF " + described(d.dxf, d.dxf_number) + "\n";
}

// The fields of the table record of that handle, or none.
std::optional<RecordFields> table_record_with_handle(const korvidan::Document& document,
                                                     korvidan::Handle handle) {
  for (TableRecordFields& record : table_record_fields(document)) {
    // The fields can be moved out because the list was built for this call alone.
    if (record.handle == handle) return std::move(record.fields);
  }
  return std::nullopt;
}

}  // namespace

DxfBuilder dxf_table_file(const DxfTable& table) {
  DxfBuilder file;
  // The preceding tables go in the same section, ahead of the table under test.
  file.section("TABLES").append(table.preceding_tables);
  file.table(table.table, "1").append(table.records).end_table().end_section().eof();
  return file;
}

TwinComparison compare_table_twins(const SectionFixture& section, const DxfTable& table,
                                   korvidan::Handle handle, std::initializer_list<std::string_view> skipped) {
  TwinComparison out;
  // The fields are returned by value, so the temporary document may end with this statement.
  const std::optional<RecordFields> from_dwg = table_record_with_handle(dwg_document(section), handle);
  const std::optional<RecordFields> from_dxf =
      table_record_with_handle(dxf_document(dxf_table_file(table)), handle);
  // Both sides are tested before returning, so one run names every missing side.
  if (!from_dwg) out.message += "the DWG build holds no table record of that handle\n";
  if (!from_dxf) out.message += "the DXF read holds no table record of that handle\n";
  if (!from_dwg || !from_dxf) return out;
  // Records of different kinds have no common fields worth listing, so only the two kinds are
  // reported.
  if (from_dwg->kind != from_dxf->kind) {
    out.message += "the DWG build holds a " + from_dwg->kind + ", the DXF read a " + from_dxf->kind + "\n";
    return out;
  }
  out.differences = twin_differences(*from_dwg, *from_dxf, skipped);
  describe(out);
  return out;
}

TwinComparison compare_twins(const SectionFixture& section, const DxfBuilder& entity_groups,
                             korvidan::Handle handle, std::initializer_list<std::string_view> skipped) {
  TwinComparison out;
  // Both documents stay in locals because the entity pointers below point into them.
  const korvidan::Document dwg = dwg_document(section);
  const korvidan::Document dxf = dxf_document(dxf_entities_file(entity_groups));
  const korvidan::Entity* from_dwg = entity_with_handle(dwg, handle);
  const korvidan::Entity* from_dxf = entity_with_handle(dxf, handle);
  if (from_dwg == nullptr) out.message += "the DWG build holds no entity of that handle\n";
  if (from_dxf == nullptr) out.message += "the DXF read holds no entity of that handle\n";
  if (from_dwg == nullptr || from_dxf == nullptr) return out;
  out.differences = twin_differences(*from_dwg, *from_dxf, skipped);
  describe(out);
  return out;
}

}  // namespace orvane::testing
