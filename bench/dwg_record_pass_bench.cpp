// The record pass of the large benchmark drawing: every catalogued record framed and converted in
// chunks on one thread and on the shared pool, with the peak resident memory. The drawing's
// classes route the records as a whole read would; the table pass is not run, so names fall back
// to their defaults. The setup reads only the sections and the classes, so the first pass of a
// fresh process (the "First" benchmark, registered first and run once) converts records no earlier
// code has converted; the others repeat the pass warm.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <optional>
#include <span>
#include <vector>

#include "bench/peak_memory.h"
#include "korvidan/io/dwg/dwg_document_builder/build_context.h"
#include "korvidan/io/dwg/dwg_document_builder/record_jobs.h"
#include "korvidan/io/dwg/dwg_reader/file_header.h"
#include "korvidan/io/dwg/dwg_reader/read_dwg.h"
#include "korvidan/io/dwg/dwg_reader/section_extraction.h"
#include "korvidan/io/dwg/dwg_stream_readers/classes_reader.h"
#include "korvidan/support/code_pages.h"
#include "korvidan/support/work_pool.h"
#include "testing/corpus.h"

namespace {

using namespace korvidan;

struct RecordPass {
  std::optional<ObjectReader> reader;
  DwgBuildContext context;
  std::vector<PendingRecord> records;
};

// The objects section, the drawing's classes and the catalogue of the big drawing; none when the
// corpus is absent or the file does not read.
const RecordPass* big_record_pass() {
  static const std::optional<RecordPass> pass = []() -> std::optional<RecordPass> {
    std::vector<uint8_t> bytes;
    for (const auto& path : orvane::testing::corpus_files("big", ".dwg")) {
      if (path.filename() == "big200k_r2000.dwg") bytes = orvane::testing::read_file(path).value_or(bytes);
    }
    if (bytes.empty()) return std::nullopt;
    DwgReadInput input;
    input.data = bytes;
    Result<DwgContainerState> state = read_dwg_file_header(input);
    if (!state) return std::nullopt;
    const DwgVersion version = from_code<DwgVersion>(state->version_code).value_or(DwgVersion::Unknown);
    const TextEncoding encoding = encoding_for_code_page_number(state->code_page);
    Result<std::vector<uint8_t>> class_bytes = read_sections_parallel(input, "AcDb:Classes", *state);
    if (!class_bytes) return std::nullopt;
    Result<ClassList> classes = read_classes(*class_bytes, version, state->maintenance_version, encoding);
    if (!classes) return std::nullopt;
    Document document = Document::with_version(version);
    document.classes = std::move(*classes);

    Result<std::vector<uint8_t>> handles = read_sections_parallel(input, "AcDb:Handles", *state);
    Result<std::vector<uint8_t>> objects = read_sections_parallel(input, "AcDb:AcDbObjects", *state);
    if (!handles || !objects) return std::nullopt;
    ObjectMap map = read_object_map(*handles);
    map.subtract_from_offsets(state->objects_base);
    Result<ObjectReader> reader =
        ObjectReader::create(std::move(*objects), version, std::move(map), encoding);
    if (!reader) return std::nullopt;

    RecordPass pass;
    pass.context = make_build_context(document);
    for (const ObjectMap::value_type& located : reader->handle_map) {
      const RecordCatalogEntry entry = read_catalog_entry(*reader, pass.context.class_codes, located);
      if (!entry.catalogued() || (entry.internal_type >= 48 && entry.internal_type <= 71)) continue;
      pass.records.push_back({entry.handle, static_cast<uint64_t>(entry.offset),
                              static_cast<uint16_t>(entry.raw_type), entry.internal_type});
    }
    pass.reader.emplace(std::move(*reader));
    return pass;
  }();
  return pass ? &*pass : nullptr;
}

void record_pass(benchmark::State& state, WorkPool& pool) {
  const RecordPass* pass = big_record_pass();
  if (!pass) {
    state.SkipWithError("big/big200k_r2000.dwg of the drawing corpus is absent or unreadable");
    return;
  }
  const ScopedWorkPool use(pool);
  RecordJobContext job;
  job.reader = &*pass->reader;
  job.build = &pass->context;
  constexpr std::size_t kChunk = 512;
  const std::size_t chunks = (pass->records.size() + kChunk - 1) / kChunk;
  orvane::bench::reset_peak_memory();
  std::size_t entities = 0;
  for (auto _ : state) {
    std::vector<RecordChunkOutput> outputs(chunks);
    pool.for_each_index(chunks, [&](std::size_t c) {
      const std::span<const PendingRecord> all(pass->records);
      const std::size_t first = c * kChunk;
      outputs[c] = read_records_parallel(job, all.subspan(first, std::min(kChunk, all.size() - first)));
    });
    entities = 0;
    for (const RecordChunkOutput& output : outputs) entities += output.entities.size();
    benchmark::DoNotOptimize(outputs);
  }
  state.counters["records"] = static_cast<double>(pass->records.size());
  state.counters["entities"] = static_cast<double>(entities);
  state.counters["peak_MiB"] = orvane::bench::peak_memory_mib();
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * pass->records.size()));
}

WorkPool& one_thread_pool() {
  static WorkPool one(1);
  return one;
}

// Registered first: in a fresh process, the first conversion of the drawing's records.
void BM_RecordPassBig200kFirstOneThread(benchmark::State& state) {
  record_pass(state, one_thread_pool());
}
BENCHMARK(BM_RecordPassBig200kFirstOneThread)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_RecordPassBig200kOneThread(benchmark::State& state) {
  record_pass(state, one_thread_pool());
}
BENCHMARK(BM_RecordPassBig200kOneThread)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_RecordPassBig200kPool(benchmark::State& state) {
  record_pass(state, shared_work_pool());
}
BENCHMARK(BM_RecordPassBig200kPool)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
