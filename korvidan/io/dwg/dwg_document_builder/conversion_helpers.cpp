#include "korvidan/io/dwg/dwg_document_builder/conversion_helpers.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

#include "korvidan/io/dwg/note_text.h"

namespace korvidan {

namespace {

const Name* find_name(const std::unordered_map<Handle, Name>& names, Handle handle) {
  const auto found = names.find(handle);
  return found != names.end() ? &found->second : nullptr;
}

}  // namespace

EntityHandleRefs read_entity_handle_refs(ObjectRecordReader& record, EntityHandleRefs refs) {
  refs.owner = read_handle_ref(record);
  refs.reactors.clear();
  // The count was clamped where it was read; each reference takes at least one byte.
  refs.reactors.reserve(std::min<uint64_t>(refs.reactor_count, record.handle_stream().bits_remaining() / 8));
  for (uint32_t i = 0; i < refs.reactor_count; ++i) refs.reactors.push_back(read_handle_ref(record));
  if (refs.xdictionary_missing)
    refs.xdictionary.reset();
  else
    refs.xdictionary = read_handle_ref(record);
  refs.last_handle = read_handle_ref(record);
  return refs;
}

bool is_context_data_class(std::string_view class_name) {
  return class_name.find("OBJECTCONTEXTDATA") != std::string_view::npos ||
         class_name == "ACDB_HATCHVIEWCONTEXTDATA_CLASS" || class_name == "ACDB_HATCHSCALECONTEXTDATA_CLASS";
}

Name block_name_for_handle(const DwgBuildContext& names, Handle handle) {
  if (const Name* name = find_name(names.block_names, handle)) return *name;
  return Name("*U" + decimal(handle));
}

Name text_style_name(const DwgBuildContext& names, Handle handle) {
  if (const Name* name = find_name(names.text_style_names, handle)) return *name;
  return Name("Standard");
}

Name dimension_style_name(const DwgBuildContext& names, Handle handle) {
  if (const Name* name = find_name(names.dim_style_names, handle)) return *name;
  return Name("Standard");
}

DictionaryVar new_dictionary_var(std::string_view value, std::string_view second_text) {
  DictionaryVar variable;
  variable.value = std::string(value);
  variable.second_text = std::string(second_text);
  return variable;
}

Scale new_scale(std::string_view name, double paper_units, double drawing_units) {
  Scale scale;
  scale.name = std::string(name);
  scale.paper_units = paper_units;
  scale.drawing_units = drawing_units;
  scale.is_unit_scale = std::fabs(paper_units - drawing_units) < 1e-10;
  return scale;
}

std::array<bool, 6> unpack_flag_bits(uint32_t flags) {
  return {(flags & 1) != 0, (flags & 2) != 0,  (flags & 4) != 0,
          (flags & 8) != 0, (flags & 16) != 0, flags > 127};
}

std::array<bool, 16> unpack_flag_word(uint32_t word) {
  std::array<bool, 16> bits{};
  for (unsigned i = 0; i < 16; ++i) bits[i] = ((word >> i) & 1) != 0;
  return bits;
}

uint8_t code_flag_lookup(uint16_t code) {
  if (code == 0 || (code >= 16 && code <= 31)) return static_cast<uint8_t>(code);
  return 1;
}

std::vector<Handle> flatten_handle_set(const HandleSet& set) {
  std::vector<Handle> handles;
  if (const Handle* one = std::get_if<Handle>(&set)) {
    handles.push_back(*one);
  } else if (const auto* pairs = std::get_if<std::vector<std::pair<Handle, int64_t>>>(&set)) {
    handles.reserve(pairs->size());
    for (const auto& [handle, value] : *pairs) handles.push_back(handle);
  } else if (const HandleHeadList* list = std::get_if<HandleHeadList>(&set)) {
    handles.reserve(list->record_handles.size() + 1);
    handles.push_back(list->head);
    handles.insert(handles.end(), list->record_handles.begin(), list->record_handles.end());
  }
  return handles;
}

namespace {

// The arena of the innermost ScopedConversionArena of the thread (a plain pointer, so that the
// thread needs no clean-up of its own).
thread_local const std::shared_ptr<EntityArena>* t_conversion_arena = nullptr;

}  // namespace

void push_converted_entity(std::vector<SharedEntity>& out, Entity entity) {
  if (t_conversion_arena != nullptr) {
    out.push_back(make_shared_entity(std::move(entity), *t_conversion_arena));
  } else {
    out.push_back(make_shared_entity(std::move(entity)));
  }
}

ScopedConversionArena::ScopedConversionArena(std::shared_ptr<EntityArena> arena)
    : arena_(std::move(arena)), previous_(std::exchange(t_conversion_arena, &arena_)) {}

ScopedConversionArena::~ScopedConversionArena() {
  t_conversion_arena = previous_;
}

}  // namespace korvidan
