#include "korvidan/io/dwg/dwg_document_builder/build_context.h"

#include <algorithm>
#include <string>
#include <utility>

#include "korvidan/document/classes.h"
#include "korvidan/io/dwg/dwg_document_builder/conversion_helpers.h"
#include "korvidan/support/unicode_case.h"

namespace korvidan {

namespace {

// All three skip an empty source: clearing a map wipes its whole bucket array, and most records leave
// most maps of the scratch output empty.
template <class Map>
void move_replacing(Map& into, Map& from) {
  if (from.empty()) return;
  for (auto& [key, value] : from) into.insert_or_assign(key, std::move(value));
  from.clear();
}

template <class Map>
void move_keeping_first(Map& into, Map& from) {
  if (from.empty()) return;
  for (auto& [key, value] : from) into.try_emplace(key, std::move(value));
  from.clear();
}

template <class Map>
void append_per_key(Map& into, Map& from) {
  if (from.empty()) return;
  for (auto& [key, values] : from) {
    auto& list = into[key];
    for (auto& value : values) list.push_back(std::move(value));
  }
  from.clear();
}

}  // namespace

void add_class_names(DwgBuildContext& context, int16_t number, std::string_view dxf_name,
                     std::string_view program_name) {
  context.class_object_names.insert_or_assign(number, std::string(program_name));
  context.class_dxf_names.insert_or_assign(number, Name(dxf_name));
  const std::string upper = unicode_upper(dxf_name);
  if (is_assoc_object_name(upper)) {
    context.associative_classes.insert(number);
  } else {
    context.associative_classes.erase(number);
  }
  if (is_context_data_class(upper)) {
    context.context_data_classes.insert(number);
  } else {
    context.context_data_classes.erase(number);
  }
  context.class_upper_names.insert_or_assign(number, Name(upper));
}

void RecordChunkOutput::note_unsupported(bool entity, int32_t key, const Name& name) {
  // A chunk holds at most a few hundred records, so the list stays short.
  for (const UnsupportedClass& listed : unsupported) {
    if (listed.entity == entity && listed.key == key) return;
  }
  unsupported.push_back({entity, key, name});
}

DwgBuildContext make_build_context(const Document& document) {
  DwgBuildContext context;
  for (const ClassRecord& record : document.classes.records) {
    const int16_t number = record.class_number;
    const auto unsigned_number = static_cast<uint16_t>(number);
    if (number >= type_code::kFirstClassNumber) {
      if (const std::optional<InternalTypeCode> code = class_type_code(record.dxf_name))
        context.class_codes.insert_or_assign(number, *code);
    }
    // Numbers from 32768 up are class numbers too, kept as the record types carry them.
    if (unsigned_number >= type_code::kFirstClassNumber && record.is_entity)
      context.entity_class_numbers.insert(unsigned_number);
    add_class_names(context, number, record.dxf_name, record.class_name);
  }
  context.model_space_block = document.header.model_space_block_handle;
  context.paper_space_block = document.header.paper_space_block_handle;
  context.version = document.version;
  return context;
}

void RecordChunkOutput::absorb(RecordChunkOutput& scratch) {
  move_replacing(extended_data, scratch.extended_data);
  move_replacing(extension_dictionaries, scratch.extension_dictionaries);
  move_replacing(reactors, scratch.reactors);
  move_replacing(linked_handles, scratch.linked_handles);
  move_replacing(visibility_parameters, scratch.visibility_parameters);
  move_replacing(block_representations, scratch.block_representations);
  move_replacing(fields, scratch.fields);
  move_replacing(linetype_definitions, scratch.linetype_definitions);
  move_replacing(linetype_components, scratch.linetype_components);
  move_replacing(view_representations, scratch.view_representations);
  move_replacing(annotation_scales, scratch.annotation_scales);
  for (const Handle handle : scratch.section_definitions) {
    if (std::find(section_definitions.begin(), section_definitions.end(), handle) ==
        section_definitions.end())
      section_definitions.push_back(handle);
  }
  scratch.section_definitions.clear();
  if (!section_view_style) section_view_style = std::move(scratch.section_view_style);
  scratch.section_view_style.reset();
  move_replacing(objects, scratch.objects);
  for (SharedEntity& entity : scratch.entities) entities.push_back(std::move(entity));
  scratch.entities.clear();
  for (PendingPolyline& polyline : scratch.pending_polylines)
    pending_polylines.push_back(std::move(polyline));
  scratch.pending_polylines.clear();
  append_per_key(vertices_by_owner, scratch.vertices_by_owner);
  move_replacing(seqend_by_owner, scratch.seqend_by_owner);
  append_per_key(attributes_by_owner, scratch.attributes_by_owner);
  move_keeping_first(attribute_links, scratch.attribute_links);
  for (RecordDiagnostic& failure : scratch.failures) failures.push_back(std::move(failure));
  scratch.failures.clear();
  for (const UnsupportedClass& unknown : scratch.unsupported)
    note_unsupported(unknown.entity, unknown.key, unknown.name);
  scratch.unsupported.clear();
  for (RecordDiagnostic& record : scratch.damaged) damaged.push_back(std::move(record));
  scratch.damaged.clear();
  for (std::string& note : scratch.misread) misread.push_back(std::move(note));
  scratch.misread.clear();
}

}  // namespace korvidan
