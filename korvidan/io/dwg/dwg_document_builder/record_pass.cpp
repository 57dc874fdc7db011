// The record pass: every record the table pass did not take is framed and converted in chunks on
// the pool, and the chunk outputs are merged into the document one batch at a time in handle order,
// so the result does not depend on the number of threads. A batch is merged while the next one is
// converted: the merge is one more job of the pool call that converts the next batch.

#include <algorithm>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "korvidan/entities/entity_ops.h"
#include "korvidan/io/dwg/dwg_document_builder/builder_state.h"
#include "korvidan/io/dwg/dwg_stream_readers/object_reader/common_data.h"
#include "korvidan/io/dwg/dwg_stream_readers/object_reader/conventions.h"
#include "korvidan/io/dwg/dwg_stream_readers/object_reader/objects.h"
#include "korvidan/io/dwg/note_text.h"
#include "korvidan/support/text_trim.h"
#include "korvidan/support/work_pool.h"

namespace korvidan {

namespace {

constexpr std::size_t kChunkRecords = 512;
constexpr std::size_t kBatchRecordsPerThread = 8192;
constexpr std::size_t kMaxReservedObjects = 16384;

// The dictionaries' entries and the dictionary variables' values of `records`, read through
// `ledger` up to where it runs out. Each record is read under a guard; one that cannot be read only
// takes no part.
void read_lighting_records(const ObjectReader& reader, std::span<const PendingRecord> records,
                           AllowanceLedger& ledger, std::vector<object_reader::DictionaryEntry>& entries,
                           KeyedHashMap<Handle, std::string>& values) {
  for (const PendingRecord& pending : records) {
    if (pending.internal_type != type_code::kDictionary && pending.internal_type != type_code::kDictionaryVar)
      continue;
    if (ledger.cut()) break;
    auto framed = open_object_record(reader, static_cast<int64_t>(pending.offset));
    if (!framed) continue;  // the record pass reports it
    ObjectRecordReader& record = framed->second;
    record.use_ledger(&ledger);
    try {
      const ObjectCommonData common = read_object_common_data(reader, record, pending.internal_type);
      if (pending.internal_type == type_code::kDictionary) {
        object_reader::DictionaryData dictionary = object_reader::read_dictionary(record, reader.format_class);
        for (auto& entry : dictionary.entries) entries.push_back(std::move(entry));
      } else {
        (void)record.data.read_raw_char();  // schema number
        values.insert_or_assign(common.header.handle, object_reader::read_text(record));
      }
    } catch (...) {
      continue;
    }
  }
}

// Whether the drawing measures lights in international units: a dictionary entry LIGHTINGUNITS
// whose variable holds "2". What the records hold is taken from the read's allowance while they are
// read; where it runs out the records after are not read. Nothing of them is kept (the record pass
// reads them again), so what they took is given back once the answer is known, unless they cut the
// read.
bool read_international_lighting(const ObjectReader& reader, std::span<const PendingRecord> records,
                                 ReadAllowance* allowance) {
  const std::optional<ReadAllowance::Mark> start =
      allowance != nullptr ? std::optional(allowance->mark()) : std::nullopt;
  std::vector<object_reader::DictionaryEntry> entries;
  KeyedHashMap<Handle, std::string> values;
  {
    AllowanceLedger ledger(allowance);
    read_lighting_records(reader, records, ledger, entries, values);
  }
  if (start && !allowance->cut()) allowance->rewind(*start);
  for (const object_reader::DictionaryEntry& entry : entries) {
    if (!ascii_iequal(entry.name, "LIGHTINGUNITS")) continue;
    const auto value = values.find(entry.handle);
    if (value != values.end() && trim_whitespace(value->second) == "2") return true;
  }
  return false;
}

template <class Map>
void insert_replacing(Map& into, Map& from) {
  for (auto& [key, value] : from) into.insert_or_assign(key, std::move(value));
}

class RecordMerge {
 public:
  explicit RecordMerge(BuildState& state)
      : s_(state),
        doc_(state.document),
        allocator_(state),
        section_definitions_(state.document.section_definitions.begin(),
                             state.document.section_definitions.end()) {}

  void merge(RecordChunkOutput& out) {
    s_.converted = saturating_add(s_.converted, out.entities.size() + out.objects.size());
    insert_replacing(doc_.raw_extended_data_index, out.extended_data);
    insert_replacing(doc_.record_xdictionaries, out.extension_dictionaries);
    insert_replacing(doc_.reactor_index, out.reactors);
    insert_replacing(doc_.handle_link_index, out.linked_handles);
    insert_replacing(doc_.visibility_parameter_index, out.visibility_parameters);
    insert_replacing(doc_.block_representation_index, out.block_representations);
    insert_replacing(doc_.field_index, out.fields);
    insert_replacing(doc_.linetype_definition_index, out.linetype_definitions);
    insert_replacing(doc_.linetype_component_index, out.linetype_components);
    insert_replacing(doc_.view_representation_index, out.view_representations);
    insert_replacing(doc_.context_scale_index, out.annotation_scales);
    for (const Handle handle : out.section_definitions) {
      if (section_definitions_.insert(handle).second) doc_.section_definitions.push_back(handle);
    }
    if (!doc_.section_view_style) doc_.section_view_style = std::move(out.section_view_style);
    insert_replacing(doc_.objects, out.objects);
    commit_entities(out.entities);
    for (auto& [owner, vertices] : out.vertices_by_owner) {
      std::vector<VertexRecord>& list = s_.vertices_by_owner[owner];
      for (VertexRecord& vertex : vertices) list.push_back(std::move(vertex));
    }
    insert_replacing(s_.seqend_by_owner, out.seqend_by_owner);
    for (PendingPolyline& polyline : out.pending_polylines) s_.pending_polylines.push_back(std::move(polyline));
    for (auto& [owner, attributes] : out.attributes_by_owner) {
      std::vector<AttributeRecord>& list = s_.attributes_by_owner[owner];
      for (AttributeRecord& attribute : attributes) list.push_back(std::move(attribute));
    }
    for (auto& [insert, links] : out.attribute_links)
      s_.attribute_links.try_emplace(insert, std::move(links));
    for (const RecordDiagnostic& failure : out.failures) {
      s_.record_failures = s_.record_failures == UINT32_MAX ? UINT32_MAX : s_.record_failures + 1;
      s_.report_skipped(failure.code, failure.message, failure.handle, failure.offset, failure.type);
    }
    // One note for each class of records kept unknown, as the DXF reader notes them.
    for (const UnsupportedClass& unknown : out.unsupported) {
      if (!unsupported_noted_.insert({unknown.entity, unknown.key}).second) continue;
      push_reader_note(s_.input.notes, kNoteUnsupported,
                       (unknown.entity ? "Entity not supported, read as UnknownEntity: "
                                       : "Object not supported, read as Unknown: ") +
                           unknown.name.str());
    }
    // Damaged records are kept: noted like skipped ones, not counted with them.
    for (const RecordDiagnostic& record : out.damaged)
      s_.report_skipped(record.code, record.message, record.handle, record.offset, record.type);
    for (std::string& note : out.misread) push_reader_note(s_.input.notes, kNoteInfo, std::move(note));
  }

 private:
  // Entities keep their handles; one without a handle takes a new one that no record holds, above
  // every handle committed before it while one is free there. The counters end above all of them.
  void commit_entities(std::vector<SharedEntity>& entities) {
    if (entities.empty()) return;
    Handle next = doc_.next_handle;  // the allocator starts from the seed itself when it lies higher
    for (SharedEntity& entity : entities) {
      const Handle h = entity->common().handle;
      if (h != 0) {
        next = std::max(next, one_past_handle(h));
        continue;
      }
      doc_.next_handle = next;
      const std::optional<Handle> fresh = allocator_.next();
      if (!fresh) continue;  // no handle is left: the entity keeps none rather than a taken one
      make_entity_mut(entity).as_ops().set_handle(*fresh);
      next = doc_.next_handle;
    }
    for (SharedEntity& entity : entities) {
      const Handle h = entity->common().handle;
      doc_.entities.push_back(std::move(entity));
      doc_.entity_index.insert_or_assign(h, doc_.entities.size() - 1);
    }
    doc_.next_handle = next;
    doc_.header.handseed = std::max(doc_.header.handseed, next);
  }

  BuildState& s_;
  Document& doc_;
  HandleAllocator allocator_;
  KeyedHashSet<Handle> section_definitions_;  // those the document lists already
  std::set<std::pair<bool, int32_t>> unsupported_noted_;
};

}  // namespace

void run_record_pass(BuildState& state) {
  Document& doc = state.document;
  std::vector<PendingRecord> pass;
  pass.reserve(state.catalog.size());
  for (const RecordCatalogEntry& entry : state.catalog) {
    if (type_code::is_table_code(entry.internal_type)) continue;
    pass.push_back({entry.handle, static_cast<uint64_t>(entry.offset), static_cast<uint16_t>(entry.raw_type),
                    entry.internal_type});
  }
  ReadAllowance* const allowance = state.input.allowance.get();
  const bool international_lighting = read_international_lighting(state.input.reader, pass, allowance);
  // The allowance ran out on the dictionaries read for the lighting units: no record is read.
  if (allowance != nullptr && allowance->cut() && !pass.empty()) {
    const PendingRecord& first = pass.front();
    state.report_records_cut({{}, "allowance-cut", first.handle, first.offset, first.internal_type}, false,
                             pass.size() - 1);
  }

  // An entity without a handle must not take one that a later record, or a table record, carries.
  Handle highest = state.input.reader.handle_map.highest();
  for (const TableRecord& record : state.table_records)
    highest = std::max(highest, std::visit([](const auto& data) { return data.handle; }, record));
  doc.next_handle = std::max(doc.next_handle, one_past_handle(highest));

  doc.entities.reserve(doc.entities.size() + pass.size());
  doc.entity_index.reserve(doc.entity_index.size() + pass.size());
  doc.objects.reserve(std::min(pass.size(), kMaxReservedObjects));

  state.context.model_space_block = doc.header.model_space_block_handle;
  state.context.paper_space_block = doc.header.paper_space_block_handle;
  state.context.version = doc.version;
  RecordJobContext job;
  job.reader = &state.input.reader;
  job.build = &state.context;
  job.international_lighting = international_lighting;
  job.convert = state.convert;
  job.allowance = allowance;

  WorkPool& pool = current_work_pool();
  const std::size_t threads = std::max<std::size_t>(pool.thread_count(), 1);
  const std::size_t batch_size = kBatchRecordsPerThread * threads;
  // The whole pass, and the merge's own share of it (which runs beside the conversion).
  PhaseTimes pass_time(state.input.phase_timer.get());
  PhaseTimes merge_time(state.input.phase_timer.get());
  pass_time.start();
  uint64_t merged = 0;
  RecordMerge merge(state);
  std::vector<RecordChunkOutput> converted;  // the batch before this one, not merged yet
  std::size_t converted_records = 0;
  // Once the read's allowance is spent no record after the one it ran out in is read. The cut is
  // reported after the records before it, which its batch merges after the cut is found.
  bool cut = allowance != nullptr && allowance->cut();
  std::optional<std::pair<RecordChunkOutput::AllowanceCut, uint64_t>> cut_at;
  for (std::size_t first = 0; (first < pass.size() && !cut) || !converted.empty(); first += batch_size) {
    const std::span<const PendingRecord> batch =
        first < pass.size() && !cut
            ? std::span<const PendingRecord>(pass).subspan(first, std::min(batch_size, pass.size() - first))
            : std::span<const PendingRecord>();
    std::vector<RecordChunkOutput> outputs((batch.size() + kChunkRecords - 1) / kChunkRecords);
    const std::optional<ReadAllowance::Mark> start =
        allowance != nullptr ? std::optional(allowance->mark()) : std::nullopt;
    // Job 0 merges the batch before (any thread may run it; the document is touched by no other
    // job), the others convert this batch's chunks.
    const std::size_t merge_jobs = converted.empty() ? 0 : 1;
    pool.for_each_index(merge_jobs + outputs.size(), [&](std::size_t j) {
      if (j < merge_jobs) {
        merge_time.start();
        for (RecordChunkOutput& output : converted) merge.merge(output);
        converted.clear();
        merge_time.stop();
        return;
      }
      const std::size_t c = j - merge_jobs;
      const std::size_t at = c * kChunkRecords;
      outputs[c] = read_records_parallel(job, batch.subspan(at, std::min(kChunkRecords, batch.size() - at)));
    });
    if (merge_jobs != 0) {
      merged = saturating_add(merged, converted_records);
      const uint64_t total = std::max<uint64_t>(pass.size(), 1);
      state.report(static_cast<uint16_t>(std::min<uint64_t>(870, merged * 760 / total + 110)));
    }
    // A charge that failed anywhere in the batch may have failed for want of what other chunks held
    // at the time: the batch is read again from where the allowance stood, chunk after chunk in
    // handle order, so that the cut falls where a read on one thread puts it (if anywhere).
    const bool any_cut = std::any_of(outputs.begin(), outputs.end(), [](const RecordChunkOutput& out) {
      return out.allowance_cut.has_value();
    });
    if (any_cut && start) {
      allowance->rewind(*start);
      outputs.clear();
      for (std::size_t at = 0; at < batch.size(); at += kChunkRecords) {
        outputs.push_back(
            read_records_parallel(job, batch.subspan(at, std::min(kChunkRecords, batch.size() - at))));
        if (const std::optional<RecordChunkOutput::AllowanceCut>& where = outputs.back().allowance_cut) {
          cut_at = {*where, pass.size() - (first + at + where->index + 1)};
          cut = true;
          break;
        }
      }
    }
    converted = std::move(outputs);
    converted_records = batch.size();
  }
  if (cut_at) state.report_records_cut(cut_at->first.record, cut_at->first.record_read, cut_at->second);
  pass_time.stop();
  pass_time.report("records");
  merge_time.report("records-merge");
  state.report(875);
}

}  // namespace korvidan
