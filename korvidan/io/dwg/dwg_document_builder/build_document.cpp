#include "korvidan/io/dwg/dwg_document_builder/build_document.h"

#include <algorithm>
#include <vector>

#include "korvidan/io/dwg/dwg_document_builder/record_jobs.h"
#include "korvidan/io/dwg/dwg_reader/note_text.h"
#include "korvidan/support/work_pool.h"

namespace korvidan {

namespace {

constexpr std::size_t kChunkRecords = 512;
constexpr std::size_t kBatchRecordsPerThread = 2048;

void report(const DwgBuildInput& input, uint16_t value) {
  if (input.progress && *input.progress) (*input.progress)(value);
}

uint64_t saturating_add(uint64_t a, uint64_t b) {
  return b > UINT64_MAX - a ? UINT64_MAX : a + b;
}

// A skipped record: a level-3 note and a located diagnostic.
void report_failure(const RecordDiagnostic& failure, ReaderNotes& notes, Diagnostics& diagnostics) {
  push_reader_note(notes, kNoteWarning, failure.message);
  Diagnostic d = make_diagnostic(failure.code, DiagnosticCategory::Data, failure.message);
  d.handle = failure.handle;
  d.offset = failure.offset;
  d.section = "AcDb:AcDbObjects";
  d.offset_kind = "object-section-byte";
  d.record_type = decimal(static_cast<int64_t>(failure.type));
  diagnostics.push(std::move(d));
}

}  // namespace

void set_progress_callback(DwgBuildInput& input, std::shared_ptr<const ProgressCallback> callback) {
  input.progress = std::move(callback);
}

DwgBuildResult build_document(DwgBuildInput input, Document& document) {
  DwgBuildResult result;
  report(input, 55);
  const DwgBuildContext context = make_build_context(document);

  std::vector<Handle> handles = collect_handle_keys(input.reader);
  std::sort(handles.begin(), handles.end());
  WorkPool& pool = current_work_pool();
  std::vector<PendingRecord> pending = pool.ordered_map(std::span<Handle>(handles), [&](Handle& handle) {
    const RecordCatalogEntry entry = read_catalog_entry(input.reader, context.class_codes, handle);
    // A record without a type goes on to the framing, which reports why it cannot be read.
    return PendingRecord{handle, static_cast<uint64_t>(entry.offset), static_cast<uint16_t>(entry.raw_type),
                         entry.internal_type};
  });
  report(input, 75);
  report(input, 110);

  RecordJobContext job;
  job.reader = &input.reader;
  job.build = &context;
  const uint64_t threads = std::max<std::size_t>(pool.thread_count(), 1);
  const std::size_t batch_size = kBatchRecordsPerThread * threads;
  uint64_t processed = 0;
  uint64_t skipped = 0;
  for (std::size_t first = 0; first < pending.size(); first += batch_size) {
    const std::span<const PendingRecord> batch =
        std::span<const PendingRecord>(pending).subspan(first, std::min(batch_size, pending.size() - first));
    const std::size_t chunks = (batch.size() + kChunkRecords - 1) / kChunkRecords;
    std::vector<RecordChunkOutput> outputs(chunks);
    pool.for_each_index(chunks, [&](std::size_t c) {
      const std::size_t at = c * kChunkRecords;
      outputs[c] = read_records_parallel(job, batch.subspan(at, std::min(kChunkRecords, batch.size() - at)));
    });
    for (const RecordChunkOutput& output : outputs) {
      for (const RecordDiagnostic& failure : output.failures) {
        ++skipped;
        report_failure(failure, input.notes, result.diagnostics);
      }
    }
    processed = saturating_add(processed, batch.size());
    report(input, static_cast<uint16_t>(std::min<uint64_t>(
                      870, processed * 760 / std::max<uint64_t>(pending.size(), 1) + 110)));
  }
  report(input, 875);
  report(input, 925);

  if (skipped != 0) {
    const uint64_t total = handles.size();
    push_reader_note(input.notes, kNoteInfo,
                     "DWG build summary: " + decimal(total > skipped ? total - skipped : 0) + " of " +
                         decimal(total) + " handles processed, " + decimal(skipped) +
                         " records skipped (0 table, " + decimal(skipped) + " entity/object)");
  }
  result.notes = std::move(input.notes);
  result.converted = pending.size() - skipped;
  result.skipped = skipped;
  return result;
}

}  // namespace korvidan
