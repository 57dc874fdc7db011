// The time to extract every section of every corpus drawing (file header step included), with the
// shared pool and with one thread.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "korvidan/io/dwg/dwg_reader/file_header.h"
#include "korvidan/io/dwg/dwg_reader/section_extraction.h"
#include "korvidan/support/work_pool.h"
#include "testing/corpus.h"

namespace {

using namespace korvidan;

const std::vector<std::vector<uint8_t>>& corpus() {
  static const std::vector<std::vector<uint8_t>> files = [] {
    std::vector<std::vector<uint8_t>> out;
    for (const auto& path : orvane::testing::corpus_files("dwg", ".dwg")) {
      if (auto bytes = orvane::testing::read_file(path)) out.push_back(std::move(*bytes));
    }
    return out;
  }();
  return files;
}

// Extracts every named section of one file; returns the bytes extracted.
uint64_t extract_all(const std::vector<uint8_t>& file) {
  DwgReadInput input;
  input.data = file;
  const Result<DwgContainerState> state = read_dwg_file_header(input);
  if (!state) return 0;
  std::vector<std::string> names;
  for (const auto& [name, location] : state->section_directory.entries) names.push_back(name);
  for (const SectionDescriptor& d : state->sections) names.push_back(d.name);
  uint64_t total = 0;
  for (const std::string& name : names) {
    if (const Result<std::vector<uint8_t>> bytes = read_sections_parallel(input, name, *state))
      total += bytes->size();
  }
  return total;
}

void run(benchmark::State& state, WorkPool& pool) {
  if (corpus().empty()) {
    state.SkipWithError("the drawing corpus is absent");
    return;
  }
  const ScopedWorkPool use(pool);
  uint64_t bytes = 0;
  for (auto _ : state) {
    for (const auto& file : corpus()) bytes += extract_all(file);
  }
  state.SetBytesProcessed(static_cast<int64_t>(bytes));
  state.counters["files"] = static_cast<double>(corpus().size());
}

void BM_ExtractCorpusSections(benchmark::State& state) {
  run(state, shared_work_pool());
}
BENCHMARK(BM_ExtractCorpusSections)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ExtractCorpusSectionsOneThread(benchmark::State& state) {
  static WorkPool one(1);
  run(state, one);
}
BENCHMARK(BM_ExtractCorpusSectionsOneThread)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
