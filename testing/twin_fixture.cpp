#include "testing/twin_fixture.h"

#include <utility>

#include "testing/dxf_read.h"
#include "testing/model_dump.h"

namespace orvane::testing {

korvidan::Document dwg_document(const SectionFixture& section) {
  return build_for_tests(section, nullptr, nullptr).document;
}

korvidan::Document dxf_document(const DxfBuilder& groups) {
  korvidan::Result<korvidan::DxfReadOutcome> read = read_dxf_groups(groups);
  if (!read) return korvidan::Document();
  return std::move(read->document);
}

DxfBuilder dxf_entities_file(const DxfBuilder& entity_groups) {
  DxfBuilder file;
  file.section("ENTITIES").append(entity_groups).end_section().eof();
  return file;
}

const korvidan::Entity* entity_with_handle(const korvidan::Document& document, korvidan::Handle handle) {
  for (const korvidan::SharedEntity& entity : document.entities) {
    if (entity && entity->common().handle == handle) return entity.get();
  }
  return nullptr;
}

std::vector<RecordDifference> twin_differences(const korvidan::Entity& dwg, const korvidan::Entity& dxf,
                                               std::initializer_list<std::string_view> skipped) {
  std::vector<RecordDifference> out;
  for (RecordDifference& difference : record_differences(entity_fields(dwg), entity_fields(dxf))) {
    const std::string field = field_of(difference.path);
    bool skip = false;
    for (const std::string_view path : skipped) {
      skip = skip || (field.starts_with(path) && (field.size() == path.size() || field[path.size()] == '.' ||
                                                  field[path.size()] == '['));
    }
    if (!skip) out.push_back(std::move(difference));
  }
  return out;
}

TwinComparison compare_twins(const SectionFixture& section, const DxfBuilder& entity_groups,
                             korvidan::Handle handle, std::initializer_list<std::string_view> skipped) {
  TwinComparison out;
  const korvidan::Document dwg = dwg_document(section);
  const korvidan::Document dxf = dxf_document(dxf_entities_file(entity_groups));
  const korvidan::Entity* from_dwg = entity_with_handle(dwg, handle);
  const korvidan::Entity* from_dxf = entity_with_handle(dxf, handle);
  if (from_dwg == nullptr) out.message += "the DWG build holds no entity of that handle\n";
  if (from_dxf == nullptr) out.message += "the DXF read holds no entity of that handle\n";
  if (from_dwg == nullptr || from_dxf == nullptr) return out;
  out.differences = twin_differences(*from_dwg, *from_dxf, skipped);
  for (const RecordDifference& d : out.differences)
    out.message += d.path + ": DWG " + d.dwg + ", DXF " + d.dxf + "\n";
  return out;
}

}  // namespace orvane::testing
