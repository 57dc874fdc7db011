// The build driver: set-up, the fixed order of the phases, the catalogue of records, and the tail
// that hands the counts over.

#include "korvidan/io/dwg/dwg_document_builder/build_document.h"

#include <algorithm>
#include <unordered_map>
#include <vector>

#include "korvidan/io/dwg/dwg_document_builder/builder_state.h"
#include "korvidan/io/dwg/dwg_stream_readers/object_reader/common_data.h"
#include "korvidan/io/dwg/note_text.h"
#include "korvidan/support/work_pool.h"

namespace korvidan {

namespace {

// The handle the record at `offset` holds itself, or none when it cannot be framed.
std::optional<Handle> own_handle_of_record(const ObjectReader& reader, int64_t offset) {
  auto framed = open_object_record(reader, offset);
  if (!framed) return std::nullopt;
  return read_handle_and_eed(reader, framed->second, framed->first).handle;
}

// Several handles of the map may point at one record; it is read once, not once per handle. It
// stays under the handle it holds itself when that is one of them, else under the lowest. The
// result maps the position of every other located entry at a shared offset to the handle its record
// stays under. `entries` are in ascending handle order.
KeyedHashMap<std::size_t, Handle> entries_sharing_a_record(const ObjectReader& reader,
                                                           const std::vector<RecordCatalogEntry>& entries) {
  // (offset, position) of every located entry, in ascending order: entries at one offset stand
  // together, the lowest position first. A file lists its records in handle order as a rule, so
  // the pairs are mostly in order already and the sort is skipped.
  std::vector<std::pair<int64_t, std::size_t>> located;
  located.reserve(entries.size());
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (entries[i].catalogued()) located.emplace_back(entries[i].offset, i);
  }
  if (!std::is_sorted(located.begin(), located.end())) std::sort(located.begin(), located.end());
  KeyedHashMap<std::size_t, Handle> dropped;
  for (std::size_t run = 0; run < located.size();) {
    std::size_t end = run + 1;
    while (end < located.size() && located[end].first == located[run].first) ++end;
    if (end - run > 1) {
      std::size_t keeper = located[run].second;
      if (const std::optional<Handle> own = own_handle_of_record(reader, located[run].first)) {
        for (std::size_t k = run; k < end; ++k) {
          if (entries[located[k].second].handle == *own) keeper = located[k].second;
        }
      }
      for (std::size_t k = run; k < end; ++k) {
        if (located[k].second != keeper) dropped.emplace(located[k].second, entries[keeper].handle);
      }
    }
    run = end;
  }
  return dropped;
}

}  // namespace

Handle one_past_handle(Handle h) { return h == UINT64_MAX ? h : h + 1; }

HandleAllocator::HandleAllocator(BuildState& state)
    : document_(state.document),
      file_handles_(state.input.reader.handle_map),
      run_(state.document, &file_handles_) {}

std::optional<Handle> HandleAllocator::FileHandles::lowest_from(Handle from) const {
  const auto at =
      std::lower_bound(entries_.begin(), entries_.end(), from,
                       [](const ObjectMap::value_type& entry, Handle h) { return entry.first < h; });
  if (at == entries_.end()) return std::nullopt;
  return at->first;
}

std::optional<Handle> HandleAllocator::next() {
  const Result<Handle> h = document_.allocate_handle();
  if (!h) return std::nullopt;
  return *h;
}

void BuildState::report(uint16_t value) const {
  if (input.progress && *input.progress) (*input.progress)(value);
}

void BuildState::report_skipped(const char* code, const std::string& message, Handle handle,
                                std::optional<uint64_t> offset, std::optional<InternalTypeCode> type) {
  push_reader_note(input.notes, kNoteWarning, message);
  Diagnostic d = make_diagnostic(code, DiagnosticCategory::Data, message);
  d.handle = handle;
  d.offset = offset;
  d.section = "AcDb:AcDbObjects";
  d.offset_kind = "object-section-byte";
  if (type) d.record_type = decimal(static_cast<int64_t>(*type));
  diagnostics.push(std::move(d));
}

void BuildState::report_allowance_cut(const std::string& what, Handle handle, std::optional<uint64_t> offset,
                                      std::optional<InternalTypeCode> type) {
  if (!input.allowance || !input.allowance->claim_cut_report()) return;
  report_skipped("allowance-cut", what + allowance_cut_reason(input.allowance->limit(), input.file_size),
                 handle, offset, type);
}

void BuildState::report_records_cut(const RecordDiagnostic& at, bool read, uint64_t more_not_read) {
  const std::string record =
      "Record at handle " + hex_form(at.handle) + ", type_code=" + decimal(static_cast<int64_t>(at.type));
  report_allowance_cut(
      (read ? record + " keeps what the allowance held of its lists, and " : record + " is not read, and ") +
          decimal(more_not_read) + " more records are not read",
      at.handle, at.offset, at.type);
}

void build_catalog(BuildState& state) {
  const ObjectReader& reader = state.input.reader;
  const ClassTypeMap& class_codes = state.context.class_codes;
  std::vector<RecordCatalogEntry> entries = current_work_pool().ordered_map(
      reader.handle_map.entries(),
      [&](const ObjectMap::value_type& located) { return read_catalog_entry(reader, class_codes, located); });
  const KeyedHashMap<std::size_t, Handle> sharing = entries_sharing_a_record(reader, entries);
  const bool all_located =
      sharing.empty() &&
      std::all_of(entries.begin(), entries.end(), [](const RecordCatalogEntry& e) { return e.catalogued(); });
  if (all_located) {
    state.catalog = std::move(entries);
    entries.clear();
  } else {
    state.catalog.reserve(entries.size());
  }
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const RecordCatalogEntry& entry = entries[i];
    const auto keeper = sharing.find(i);
    if (entry.catalogued() && keeper == sharing.end()) {
      state.catalog.push_back(entry);
      continue;
    }
    state.catalog_failures = saturating_add(state.catalog_failures, 1);
    if (keeper != sharing.end()) {
      state.report_skipped("record-catalog-failed",
                           "Handle " + hex_form(entry.handle) + " points at the record of handle " +
                               hex_form(keeper->second) + " at offset " + decimal(entry.offset) +
                               "; the record is read once",
                           entry.handle, static_cast<uint64_t>(entry.offset), std::nullopt);
      continue;
    }
    switch (entry.failure) {
      case CatalogFailure::NoOffset:
        state.report_skipped("record-catalog-failed", "No source offset for handle " + hex_form(entry.handle),
                             entry.handle, std::nullopt, std::nullopt);
        break;
      case CatalogFailure::NegativeOffset:
        state.report_skipped("record-catalog-failed",
                             "Negative source offset " + decimal(entry.offset) + " for handle " +
                                 hex_form(entry.handle),
                             entry.handle, std::nullopt, std::nullopt);
        break;
      default:
        state.report_skipped("record-catalog-failed", "Could not read record type at handle " + hex_form(entry.handle),
                             entry.handle, static_cast<uint64_t>(entry.offset), std::nullopt);
        break;
    }
  }
  state.report(75);
  state.report(110);
}

void set_progress_callback(DwgBuildInput& input, std::shared_ptr<const ProgressCallback> callback) {
  input.progress = std::move(callback);
}

DwgBuildResult build_document(DwgBuildInput input, Document& document) {
  return build_document(std::move(input), document, &convert_record);
}

DwgBuildResult build_document(DwgBuildInput input, Document& document, RecordConverter convert) {
  BuildState state(input, document, convert != nullptr ? convert : &convert_record);
  PhaseClock clock(input.phase_timer.get());

  // The viewport entity headers come only from the file.
  document.vport_entity_headers.handle = document.header.viewport_entity_header_control_handle;
  document.vport_entity_headers.clear();
  document.vport_entity_header_handles.clear();
  state.report(55);
  state.context = make_build_context(document);
  clock.lap("context");

  build_catalog(state);
  clock.lap("catalogue");
  run_table_pass(state);
  clock.lap("tables");
  run_record_pass(state);  // reports "records" and "records-merge" itself
  clock.restart();
  run_post_pass(state);
  clock.lap("post");
  run_ownership(state);
  settle_dwg_layouts(document);
  clock.lap("ownership");
  run_handle_seed_and_recovery(state);
  push_build_summary(state);
  clock.lap("handle-seed");
  run_annotative(state);
  clock.lap("annotative");
  run_extended_data(state);
  clock.lap("extended-data");
  run_acis_order(state);
  clock.lap("acis-order");
  run_repair(state);
  clock.lap("repair");

  DwgBuildResult result;
  result.notes = std::move(input.notes);
  result.diagnostics = std::move(state.diagnostics);
  result.converted = state.converted;
  result.skipped =
      saturating_add(saturating_add(state.catalog_failures, state.table_failures), state.record_failures);
  // The objects section, the handle map and the callback go with the input.
  input.reader = ObjectReader();
  input.progress.reset();
  input.phase_timer.reset();
  return result;
}

}  // namespace korvidan
