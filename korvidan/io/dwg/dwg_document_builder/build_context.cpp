#include "korvidan/io/dwg/dwg_document_builder/build_context.h"

namespace korvidan {

DwgBuildContext make_build_context(const Document& document) {
  DwgBuildContext context;
  for (const ClassRecord& record : document.classes.records) {
    if (record.class_number > 499 && record.is_entity)
      context.entity_class_numbers.insert(record.class_number);
    context.class_object_names.insert_or_assign(record.class_number, record.class_name);
    context.class_dxf_names.insert_or_assign(record.class_number, record.dxf_name);
  }
  context.model_space_block = document.header.model_space_block_handle;
  context.paper_space_block = document.header.paper_space_block_handle;
  context.version = document.version;
  return context;
}

void RecordChunkOutput::absorb(RecordChunkOutput& scratch) {
  for (SharedEntity& entity : scratch.entities) entities.push_back(std::move(entity));
  scratch.entities.clear();
  for (auto& [handle, object] : scratch.objects) objects.insert_or_assign(handle, std::move(object));
  scratch.objects.clear();
}

}  // namespace korvidan
