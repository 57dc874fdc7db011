#pragma once

// Small operations that the conversion of single records and the record readers share:
// context-data class names, block, text-style and dimension-style names by handle with their
// defaults, a few document records, flag words and the entity output list. read_handle_ref and
// read_3bd_vector are the readers' own (object_reader/conventions.h).

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

#include "korvidan/io/dwg/dwg_document_builder/build_context.h"
#include "korvidan/io/dwg/dwg_stream_readers/object_reader/conventions.h"

namespace korvidan {

// True when `class_name` contains "OBJECTCONTEXTDATA", or is "ACDB_HATCHVIEWCONTEXTDATA_CLASS" or
// "ACDB_HATCHSCALECONTEXTDATA_CLASS"; bytes compared, case counts.
bool is_context_data_class(std::string_view class_name);

// The name the table pass gave a handle (as chunk_name gives it). Without one: a block is "*U" and
// the handle in decimal, a text or dimension style "Standard".
Name block_name_for_handle(const DwgBuildContext& names, Handle handle);
Name text_style_name(const DwgBuildContext& names, Handle handle);
Name dimension_style_name(const DwgBuildContext& names, Handle handle);

// A dictionary variable with these texts; handle, owner and schema are filled in later.
DictionaryVar new_dictionary_var(std::string_view value, std::string_view second_text);

// A scale with this name and these units, a unit scale when the two differ by less than 1e-10;
// handle and owner are filled in later.
Scale new_scale(std::string_view name, double paper_units, double drawing_units);

// Bits 0 to 4 of `flags` and whether it is above 127.
std::array<bool, 6> unpack_flag_bits(uint32_t flags);

// Bits 0 to 15 of `word`; higher bits are ignored.
std::array<bool, 16> unpack_flag_word(uint32_t word);

// Wraps the entity in a new shared record and appends it to the output list. The record lies in
// the arena of the innermost ScopedConversionArena of this thread, else on the heap.
void push_converted_entity(std::vector<SharedEntity>& out, Entity entity);

// Makes `arena` the one that push_converted_entity takes records from on this thread for the scope:
// each record job gives its chunk an arena of its own, so that the workers do not meet in the heap
// for every entity and a chunk's records lie together.
class ScopedConversionArena {
 public:
  explicit ScopedConversionArena(std::shared_ptr<EntityArena> arena);
  ~ScopedConversionArena();
  ScopedConversionArena(const ScopedConversionArena&) = delete;
  ScopedConversionArena& operator=(const ScopedConversionArena&) = delete;

 private:
  std::shared_ptr<EntityArena> arena_;
  const std::shared_ptr<EntityArena>* previous_;
};

// A name of the build context as the records of this thread's innermost ScopedChunkNames take it:
// a copy of the chunk's own, made once per chunk, so that the workers do not all count their
// holders on the one text that every record of a layer or block shares (each count moves that
// text's memory between the cores). Without a scope, `shared` itself. `shared` must outlive the
// scope: it is known by its address (the context's names do).
Name chunk_name(const Name& shared);

// The chunk's copies of the context's names, for chunk_name on this thread during the scope.
class ScopedChunkNames {
 public:
  ScopedChunkNames();
  ~ScopedChunkNames();
  ScopedChunkNames(const ScopedChunkNames&) = delete;
  ScopedChunkNames& operator=(const ScopedChunkNames&) = delete;

  const Name& copy_of(const Name& shared);

 private:
  std::unordered_map<const void*, Name> copies_;  // by the shared text's address; unkeyed-hash: addresses
  ScopedChunkNames* previous_;
};

}  // namespace korvidan
