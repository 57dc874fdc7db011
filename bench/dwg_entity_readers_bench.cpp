// The DWG read of the large benchmark drawing (big200k_r2000.dwg: 200,000 model-space entities of
// eight kinds) through read_dwg and the document build, and its entity records through the entity
// readers alone.
// - BM_ReadBuildBigDwgCold/<threads>: the first read and build in a fresh process, what the parser
//   service pays. The first one registered runs first; run each alone (--benchmark_filter) for a
//   true cold figure of the other. "one" uses a pool of one thread, "pool" the shared pool.
// - BM_ReadBuildBigDwgWarm: later reads on the shared pool.
// - BM_EntityReadersBig: every entity record framed, its common data read and its reader run, on
//   one thread, without the conversion into the document.
// Each reports the peak resident memory of the process (the file's bytes included) and its
// multiple of the file size.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <vector>

#include "bench/peak_memory.h"
#include "korvidan/io/dwg/dwg_reader/read_dwg.h"
#include "korvidan/io/dwg/dwg_stream_readers/object_reader/common_data.h"
#include "korvidan/support/work_pool.h"
#include "testing/corpus.h"
#include "testing/dwg_records.h"
#include "testing/entity_reader_dispatch.h"

namespace {

using namespace korvidan;

std::vector<uint8_t> big_drawing() {
  for (const auto& path : orvane::testing::corpus_files("big", ".dwg")) {
    if (path.filename() == "big200k_r2000.dwg")
      return orvane::testing::read_file(path).value_or(std::vector<uint8_t>{});
  }
  return {};
}

void report_memory(benchmark::State& state, std::size_t file_size) {
  const double file_mib = static_cast<double>(file_size) / (1024.0 * 1024.0);
  const double peak = orvane::bench::peak_memory_mib();
  state.counters["file_MiB"] = file_mib;
  state.counters["peak_MiB"] = peak;
  state.counters["peak_per_file_size"] = peak / file_mib;
}

void read_build(benchmark::State& state, WorkPool& pool) {
  const std::vector<uint8_t> file = big_drawing();
  if (file.empty()) {
    state.SkipWithError("big/big200k_r2000.dwg of the drawing corpus is absent");
    return;
  }
  const ScopedWorkPool use(pool);
  orvane::bench::reset_peak_memory();
  uint64_t entities = 0;
  for (auto _ : state) {
    DwgReadInput input;
    input.data = file;
    const Result<DwgReadResult> read = read_dwg(std::move(input));
    if (!read) {
      state.SkipWithError(read.error().to_string().c_str());
      return;
    }
    entities = read->document.entities.size();
    benchmark::DoNotOptimize(entities);
  }
  state.counters["entities"] = static_cast<double>(entities);
  report_memory(state, file.size());
}

void BM_ReadBuildBigDwgCold_one(benchmark::State& state) {
  static WorkPool one(1);
  read_build(state, one);
}
// Registered first, so that it is the process's first read.
BENCHMARK(BM_ReadBuildBigDwgCold_one)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

void BM_ReadBuildBigDwgCold_pool(benchmark::State& state) {
  read_build(state, shared_work_pool());
}
BENCHMARK(BM_ReadBuildBigDwgCold_pool)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

void BM_ReadBuildBigDwgWarm(benchmark::State& state) {
  read_build(state, shared_work_pool());
}
BENCHMARK(BM_ReadBuildBigDwgWarm)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

void BM_EntityReadersBig(benchmark::State& state) {
  const std::vector<uint8_t> file = big_drawing();
  const std::optional<orvane::testing::DwgRecords> records =
      file.empty() ? std::nullopt : orvane::testing::open_dwg_records(file);
  if (!records) {
    state.SkipWithError("big/big200k_r2000.dwg of the drawing corpus is absent or unreadable");
    return;
  }
  const ObjectReader& reader = records->reader;
  orvane::bench::reset_peak_memory();
  uint64_t decoded = 0;
  for (auto _ : state) {
    decoded = 0;
    for (const auto& [handle, offset] : reader.handle_map) {
      auto framed = open_object_record(reader, offset);
      if (!framed) continue;
      const auto found = records->class_dxf_names.find(framed->first);
      const std::string_view class_name =
          found != records->class_dxf_names.end() ? std::string_view(found->second) : std::string_view();
      if (!orvane::testing::entity_dxf_name(framed->first, class_name)) continue;
      benchmark::DoNotOptimize(read_entity_common_data(reader, framed->second, framed->first));
      if (orvane::testing::decode_entity_record(framed->second, framed->first, class_name,
                                                reader.format_class, reader.version)) {
        ++decoded;
      }
    }
  }
  state.counters["records"] = static_cast<double>(decoded);
  state.counters["records_per_second"] =
      benchmark::Counter(static_cast<double>(decoded), benchmark::Counter::kIsIterationInvariantRate);
  report_memory(state, file.size());
}
BENCHMARK(BM_EntityReadersBig)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
