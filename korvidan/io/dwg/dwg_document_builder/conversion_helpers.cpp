/*
 * Resolves handles to names, fills small records, unpacks flag words and appends converted
 * entities. Two thread-local pointers steer the names and the entities: scope objects set them on
 * construction and put the former value back on destruction. Scopes therefore nest, and must end
 * in reverse order on the thread that opened them. Names found in the context pass through
 * chunk_name, while the fallback names are built anew on each call.
 */
#include "korvidan/io/dwg/dwg_document_builder/conversion_helpers.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

#include "korvidan/io/dwg/note_text.h"

namespace korvidan {

namespace {

const Name* find_name(const KeyedHashMap<Handle, Name>& names, Handle handle) {
  const auto found = names.find(handle);
  return found != names.end() ? &found->second : nullptr;
}

}  // namespace

bool is_context_data_class(std::string_view class_name) {
  return class_name.find("OBJECTCONTEXTDATA") != std::string_view::npos ||
         class_name == "ACDB_HATCHVIEWCONTEXTDATA_CLASS" || class_name == "ACDB_HATCHSCALECONTEXTDATA_CLASS";
}

Name block_name_for_handle(const DwgBuildContext& names, Handle handle) {
  if (const Name* name = find_name(names.block_names, handle)) return chunk_name(*name);
  return Name("*U" + decimal(handle));
}

Name text_style_name(const DwgBuildContext& names, Handle handle) {
  if (const Name* name = find_name(names.text_style_names, handle)) return chunk_name(*name);
  return Name("Standard");
}

Name dimension_style_name(const DwgBuildContext& names, Handle handle) {
  if (const Name* name = find_name(names.dim_style_names, handle)) return chunk_name(*name);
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
  // The tolerance is absolute and only the difference counts, so 2 to 2 is a unit scale just as 1
  // to 1 is.
  scale.is_unit_scale = std::fabs(paper_units - drawing_units) < 1e-10;
  return scale;
}

std::array<bool, 6> unpack_flag_bits(uint32_t flags) {
  // The last element is a comparison, not bit 5: 32 leaves it false, while 128 and 256 both set
  // it.
  return {(flags & 1) != 0, (flags & 2) != 0,  (flags & 4) != 0,
          (flags & 8) != 0, (flags & 16) != 0, flags > 127};
}

std::array<bool, 16> unpack_flag_word(uint32_t word) {
  std::array<bool, 16> bits{};
  for (unsigned i = 0; i < 16; ++i) bits[i] = ((word >> i) & 1) != 0;
  return bits;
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

// The thread's pointer refers to the member arena_, not to the argument, so the scope object must
// stay at its address; arena_ is declared first and is thus filled before its address is
// published.
ScopedConversionArena::ScopedConversionArena(std::shared_ptr<EntityArena> arena)
    : arena_(std::move(arena)), previous_(std::exchange(t_conversion_arena, &arena_)) {}

ScopedConversionArena::~ScopedConversionArena() {
  t_conversion_arena = previous_;
}

namespace {

thread_local ScopedChunkNames* t_chunk_names = nullptr;

}  // namespace

Name chunk_name(const Name& shared) {
  // An empty name is returned as it is and takes no entry among the copies.
  if (t_chunk_names == nullptr || shared.empty()) return shared;
  return t_chunk_names->copy_of(shared);
}

ScopedChunkNames::ScopedChunkNames() : previous_(std::exchange(t_chunk_names, this)) {}

ScopedChunkNames::~ScopedChunkNames() {
  t_chunk_names = previous_;
}

const Name& ScopedChunkNames::copy_of(const Name& shared) {
  // One look-up both finds an earlier copy and makes room for a new one. The new Name is built
  // from the characters, since copying `shared` itself would keep the shared text in use. Equal
  // texts at different addresses get separate copies.
  const auto [at, added] = copies_.try_emplace(static_cast<const void*>(shared.c_str()));
  if (added) at->second = Name(shared.view());
  return at->second;
}

}  // namespace korvidan
