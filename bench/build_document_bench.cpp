// build_document alone on the large benchmark drawing, by phase, on one thread and on the shared
// pool. The objects section, the handle map, the header and the classes are read once; each
// iteration builds a fresh document from them. The build's phase timer reports each step as a
// counter; "outside_record_pass_ms" is every step but the record pass (aim: under 50 ms on one
// core). BM_BuildBlocksSharingAHandle/n builds a section made in memory (see there).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "korvidan/io/dwg/dwg_document_builder/build_document.h"
#include "korvidan/io/dwg/dwg_reader/file_header.h"
#include "korvidan/io/dwg/dwg_reader/read_dwg.h"
#include "korvidan/io/dwg/dwg_reader/section_extraction.h"
#include "korvidan/io/dwg/dwg_stream_readers/handle_reader.h"
#include "korvidan/support/work_pool.h"
#include "testing/corpus.h"
#include "testing/dwg_build_fixture.h"

namespace {

using namespace korvidan;

// What a build starts from, read once.
struct Prepared {
  std::vector<uint8_t> objects;
  ObjectMap handle_map;
  DwgVersion version = DwgVersion::Unknown;
  TextEncoding encoding;
  HeaderVariables header;
  ClassList classes;
  bool ok = false;
};

const Prepared& prepared() {
  static const Prepared p = [] {
    Prepared out;
    std::vector<uint8_t> file;
    for (const auto& path : orvane::testing::corpus_files("big", ".dwg")) {
      if (path.filename() == "big200k_r2000.dwg") file = orvane::testing::read_file(path).value_or(file);
    }
    if (file.empty()) return out;
    DwgReadInput input;
    input.data = file;
    Result<DwgContainerState> state = read_dwg_file_header(input);
    if (!state) return out;
    Result<std::vector<uint8_t>> handles = read_sections_parallel(input, "AcDb:Handles", *state);
    Result<std::vector<uint8_t>> objects = read_sections_parallel(input, "AcDb:AcDbObjects", *state);
    if (!handles || !objects) return out;
    out.handle_map = read_object_map(*handles);
    out.handle_map.subtract_from_offsets(state->objects_base);
    out.objects = std::move(*objects);
    out.version = from_code<DwgVersion>(state->version_code).value_or(DwgVersion::Unknown);
    // The header and the classes as the whole read takes them.
    DwgReadInput whole;
    whole.data = file;
    Result<DwgReadResult> read = read_dwg(std::move(whole));
    if (!read) return out;
    out.header = read->document.header;
    out.classes = read->document.classes;
    out.encoding = TextEncoding();
    out.ok = true;
    return out;
  }();
  return p;
}

void build_big(benchmark::State& state, WorkPool& pool, RecordConverter convert = &convert_record) {
  const Prepared& p = prepared();
  if (!p.ok) {
    state.SkipWithError("big/big200k_r2000.dwg of the drawing corpus is absent or unreadable");
    return;
  }
  const ScopedWorkPool use(pool);
  std::map<std::string, double> sums;
  const auto timer = std::make_shared<const PhaseTimer>(
      [&sums](std::string_view phase, std::chrono::nanoseconds elapsed) {
        sums[std::string(phase)] += std::chrono::duration<double, std::milli>(elapsed).count();
      });
  uint64_t converted = 0;
  for (auto _ : state) {
    state.PauseTiming();
    Document document = Document::with_version(p.version);
    document.header = p.header;
    document.classes = p.classes;
    DwgBuildInput input;
    input.reader = *ObjectReader::create(p.objects, p.version, p.handle_map, p.encoding);
    input.phase_timer = timer;
    state.ResumeTiming();
    converted = build_document(std::move(input), document, convert).converted;
    state.PauseTiming();
    { Document released = std::move(document); }
    state.ResumeTiming();
  }
  const double n = static_cast<double>(state.iterations());
  double outside = 0.0;
  for (const auto& [phase, ms] : sums) {
    state.counters[phase + "_ms"] = ms / n;
    if (phase != "records" && phase != "records-merge") outside += ms / n;
  }
  state.counters["outside_record_pass_ms"] = outside;
  state.counters["converted"] = static_cast<double>(converted);
}

void BM_BuildBig200kOneThread(benchmark::State& state) {
  static WorkPool one(1);
  build_big(state, one);
}

void BM_BuildBig200kPool(benchmark::State& state) {
  build_big(state, shared_work_pool());
}

// With a conversion that turns every entity record into a line from its common data, so that the
// phases after the record pass see the drawing's 200,000 entities.
void BM_BuildBig200kLinesOneThread(benchmark::State& state) {
  static WorkPool one(1);
  build_big(state, one, &orvane::testing::convert_for_tests);
}

// n block headers that all carry one handle, the last listing n entities: the table pass and the
// ownership phase on a drawing whose cost once grew with the product of the two counts.
void BM_BuildBlocksSharingAHandle(benchmark::State& state) {
  const auto n = static_cast<uint64_t>(state.range(0));
  orvane::testing::SectionFixture section(DwgVersion::AC1018);
  for (uint64_t i = 0; i < n; ++i) {
    orvane::testing::RecordWriter w(DwgVersion::AC1018);
    orvane::testing::ObjectCommonSpec common;
    common.handle = 0x40;
    orvane::testing::write_object_common(w, common);
    orvane::testing::BlockHeaderSpec spec;
    spec.name = "B";
    spec.name += std::to_string(i);
    if (i + 1 == n) {
      for (uint64_t e = 0; e < n; ++e) spec.owned.push_back(0x100000 + e);
    }
    orvane::testing::write_block_header(w, spec);
    section.add_raw(0x1000 + i, w.finish(49));
  }
  static WorkPool one(1);
  const ScopedWorkPool use(one);
  for (auto _ : state) {
    state.PauseTiming();
    Document document = Document::with_version(section.version());
    DwgBuildInput input = section.input();
    state.ResumeTiming();
    DwgBuildResult built = build_document(std::move(input), document, &orvane::testing::convert_for_tests);
    benchmark::DoNotOptimize(built.converted);
    state.PauseTiming();
    { Document released = std::move(document); }
    state.ResumeTiming();
  }
}

BENCHMARK(BM_BuildBig200kOneThread)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_BuildBig200kPool)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_BuildBig200kLinesOneThread)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_BuildBlocksSharingAHandle)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
