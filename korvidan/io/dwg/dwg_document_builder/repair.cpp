// The build summary and the repair phase: table entries that hold another record's handle get fresh
// ones, missing model-space and paper-space block records are recreated, as are the records a
// drawing needs that the file lacks (Document::add_required_records), the current annotation
// scale is taken from the drawing's dictionary variable, and the header names the current records
// whose handles it holds.

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <unordered_set>

#include "korvidan/document/header_references.h"
#include "korvidan/io/dwg/dwg_document_builder/builder_state.h"
#include "korvidan/io/dwg/note_text.h"
#include "korvidan/support/text_trim.h"

namespace korvidan {

namespace {

template <class Map>
KeyedHashSet<Handle> keys_of(const Map& map) {
  KeyedHashSet<Handle> keys;
  for (const auto& [key, value] : map) keys.insert(key);
  return keys;
}

template <class Data>
KeyedHashSet<Handle> handles_of_kind(const std::vector<TableRecord>& records) {
  KeyedHashSet<Handle> handles;
  for (const TableRecord& record : records) {
    if (const auto* data = std::get_if<Data>(&record)) handles.insert(data->handle);
  }
  return handles;
}

// Every entry of `table` whose handle `clashes` moves to a fresh handle, as do the header variables
// that name the old one. Each clashing entry allocates once, in table order; entries that share an
// old handle all take the first handle allocated for it.
template <class Record, class Clashes>
void renumber(HandleAllocator& allocator, SymbolTable<Record>& table, Clashes&& clashes,
              std::initializer_list<Handle*> followers) {
  KeyedHashMap<Handle, Handle> moved;
  for (const Record& record : table) {
    if (!clashes(record.handle)) continue;
    const std::optional<Handle> fresh = allocator.next();
    if (!fresh) break;
    moved.try_emplace(record.handle, *fresh);
  }
  if (moved.empty()) return;
  for (Record& record : table) {
    if (const auto found = moved.find(record.handle); found != moved.end()) record.handle = found->second;
  }
  for (Handle* follower : followers) {
    if (const auto found = moved.find(*follower); found != moved.end()) *follower = found->second;
  }
}

// The catalogue is sorted by handle, so membership is a binary search.
bool is_catalogued(const std::vector<RecordCatalogEntry>& catalog, Handle h) {
  const auto found =
      std::lower_bound(catalog.begin(), catalog.end(), h,
                       [](const RecordCatalogEntry& entry, Handle key) { return entry.handle < key; });
  return found != catalog.end() && found->handle == h;
}

// Entries of `table` whose handle the catalogue gives to a record of another table.
template <class Record>
void renumber_foreign_handles(HandleAllocator& allocator, SymbolTable<Record>& table,
                              const std::vector<RecordCatalogEntry>& catalog, const KeyedHashSet<Handle>& own,
                              std::initializer_list<Handle*> followers) {
  renumber(
      allocator, table, [&](Handle h) { return h != 0 && is_catalogued(catalog, h) && !own.contains(h); },
      followers);
}

// Recreates the block record of a space the header names but the table lacks. True when one was
// made.
bool recreate_space(BuildState& state, Handle& header_handle, const char* name) {
  Document& doc = state.document;
  Handle h = header_handle;
  if (h == 0) return false;
  for (const BlockRecord& record : doc.block_records) {
    if (record.handle == h) return false;
  }
  // The header's handle is kept only while no record of any kind holds it.
  if (doc.is_handle_in_use(h)) {
    const std::optional<Handle> fresh = HandleAllocator(state).next();
    if (!fresh) return false;
    const Handle n = *fresh;
    for (auto& [handle, layout] : objects_by_handle<Layout>(doc)) {
      if (layout->block_record_handle == h) layout->block_record_handle = n;
    }
    for (SharedEntity& element : doc.entities) {
      if (element->common().owner == h) make_entity_mut(element).common_mut().owner = n;
    }
    header_handle = n;
    h = n;
  }
  BlockRecord record;
  record.name = name;
  record.handle = h;
  for (const auto& [handle, layout] : objects_by_handle<Layout>(doc)) {
    if (layout->block_record_handle == h) {
      record.layout_handle = handle;
      break;
    }
  }
  if (!doc.block_records.add(std::move(record))) return true;
  // The BLOCK and ENDBLK handles come once the record is in its table, so that neither is its own.
  HandleAllocator allocator(state);
  const std::optional<Handle> block = allocator.next();
  const std::optional<Handle> end_block = allocator.next();
  BlockRecord& added = *doc.block_records.get_mut(name);
  added.block_entity_handle = block.value_or(0);
  added.end_block_handle = end_block.value_or(0);
  return true;
}

void set_current_annotation_scale(Document& doc) {
  for (const auto& [handle, dictionary] : objects_by_handle<Dictionary>(doc)) {
    for (const DictionaryEntry& entry : dictionary->entries) {
      if (!ascii_iequal(entry.name, "CANNOSCALE")) continue;
      const auto object = doc.objects.find(entry.handle);
      if (object == doc.objects.end()) return;
      const DictionaryVar* variable = object->second.get_if<DictionaryVar>();
      if (variable == nullptr || trim_whitespace(variable->value).empty()) return;
      doc.header.cannoscale = variable->value;
      for (const auto& [scale_handle, scale] : objects_by_handle<Scale>(doc)) {
        if (ascii_iequal(scale->name, variable->value) && scale->drawing_units != 0.0) {
          doc.header.cannoscalevalue = scale->paper_units / scale->drawing_units;
          break;
        }
      }
      return;
    }
  }
}

// Table entries whose handle the catalogue gives to a record of another table, and dimension
// styles that hold a block record's handle, move to fresh handles, one allocator run for all.
void renumber_clashing_entries(BuildState& state) {
  Document& doc = state.document;
  HeaderVariables& hv = doc.header;
  const std::vector<RecordCatalogEntry>& catalogued = state.catalog;
  const DwgBuildContext& ctx = state.context;

  HandleAllocator allocator(state);
  renumber_foreign_handles(allocator, doc.layers, catalogued, keys_of(ctx.layer_names), {&hv.clayer_handle});
  renumber_foreign_handles(
      allocator, doc.line_types, catalogued, keys_of(ctx.linetype_names),
      {&hv.celtype_handle, &hv.dimltype_handle, &hv.dimltex1_handle, &hv.dimltex2_handle,
       &hv.bylayer_linetype_handle, &hv.byblock_linetype_handle, &hv.continuous_linetype_handle});
  renumber_foreign_handles(allocator, doc.text_styles, catalogued, keys_of(ctx.text_style_names),
                           {&hv.textstyle_handle, &hv.dimtxsty_handle});
  renumber_foreign_handles(allocator, doc.dim_styles, catalogued, keys_of(ctx.dim_style_names),
                           {&hv.dimstyle_handle});
  renumber_foreign_handles(allocator, doc.views, catalogued,
                           handles_of_kind<object_reader::ViewData>(state.table_records), {});
  renumber_foreign_handles(allocator, doc.ucss, catalogued,
                           handles_of_kind<object_reader::UcsData>(state.table_records), {});
  renumber_foreign_handles(allocator, doc.vports, catalogued,
                           handles_of_kind<object_reader::VPortData>(state.table_records), {});
  renumber_foreign_handles(allocator, doc.app_ids, catalogued,
                           handles_of_kind<object_reader::AppIdData>(state.table_records), {});

  KeyedHashSet<Handle> blocks;
  for (const BlockRecord& record : doc.block_records) blocks.insert(record.handle);
  if (!doc.dim_styles.empty() && !blocks.empty()) {
    renumber(allocator, doc.dim_styles, [&](Handle h) { return blocks.contains(h); }, {&hv.dimstyle_handle});
  }
}

}  // namespace

void push_build_summary(BuildState& state) {
  const uint64_t skipped =
      saturating_add(saturating_add(state.catalog_failures, state.table_failures), state.record_failures);
  if (skipped == 0) return;
  const uint64_t handles = state.input.reader.handle_map.size();
  push_reader_note(state.input.notes, kNoteInfo,
                   "DWG build summary: " + decimal(handles > skipped ? handles - skipped : 0) + " of " +
                       decimal(handles) + " handles processed, " + decimal(skipped) + " records skipped (" +
                       decimal(state.table_failures) + " table, " + decimal(state.record_failures) +
                       " entity/object)");
}

void run_repair(BuildState& state) {
  Document& doc = state.document;
  HeaderVariables& hv = doc.header;
  renumber_clashing_entries(state);

  const bool model = recreate_space(state, hv.model_space_block_handle, "*Model_Space");
  const bool paper = recreate_space(state, hv.paper_space_block_handle, "*Paper_Space");
  if (model || paper) assign_block_ownership(doc, state.owned_entities, nullptr, nullptr);

  {
    const HandleAllocator run(state);  // the new records' handles pass the file's over
    doc.add_required_records();
  }
  set_current_annotation_scale(doc);
  name_header_records(doc);
}

}  // namespace korvidan
