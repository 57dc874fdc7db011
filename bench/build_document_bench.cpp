// build_document alone on the large benchmark drawing, by phase, on one thread and on the shared
// pool. The objects section, the handle map, the header and the classes are read once; each
// iteration builds a fresh document from them. The phases are timed by the build's own "[perf]
// dwg-build" lines, read back from standard error; "outside_pass2_ms" is every phase but the record
// pass (aim: under 50 ms on one core). BM_BuildBlocksSharingAHandle/n builds a section made in
// memory (see there).

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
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
    for (auto& [handle, offset] : out.handle_map) offset -= static_cast<int64_t>(state->objects_base);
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

// Runs `body` with standard error going to a temporary file and returns what was written.
template <class Body>
std::string capture_stderr(Body&& body) {
  std::fflush(stderr);
  char path[] = "/tmp/build_document_bench_XXXXXX";
  const int file = mkstemp(path);
  const int saved = dup(2);
  dup2(file, 2);
  body();
  std::fflush(stderr);
  dup2(saved, 2);
  close(saved);
  std::string text;
  lseek(file, 0, SEEK_SET);
  char buffer[4096];
  for (ssize_t n; (n = read(file, buffer, sizeof buffer)) > 0;)
    text.append(buffer, static_cast<std::size_t>(n));
  close(file);
  unlink(path);
  return text;
}

// The milliseconds of each "[perf] dwg-build <phase>=<ms>ms" line.
std::map<std::string, double> phase_times(const std::string& text) {
  std::map<std::string, double> times;
  const std::string prefix = "[perf] dwg-build ";
  for (std::size_t at = text.find(prefix); at != std::string::npos; at = text.find(prefix, at + 1)) {
    const std::size_t name = at + prefix.size();
    const std::size_t equals = text.find('=', name);
    const std::size_t ms = text.find("ms", equals);
    if (equals == std::string::npos || ms == std::string::npos) break;
    double value = 0.0;
    std::from_chars(text.data() + equals + 1, text.data() + ms, value);
    times[text.substr(name, equals - name)] = value;
  }
  return times;
}

void build_big(benchmark::State& state, WorkPool& pool, RecordConverter convert = &convert_record) {
  const Prepared& p = prepared();
  if (!p.ok) {
    state.SkipWithError("big/big200k_r2000.dwg of the drawing corpus is absent or unreadable");
    return;
  }
  const ScopedWorkPool use(pool);
  setenv("PERF", "", 1);
  std::map<std::string, double> sums;
  uint64_t converted = 0;
  for (auto _ : state) {
    state.PauseTiming();
    Document document = Document::with_version(p.version);
    document.header = p.header;
    document.classes = p.classes;
    DwgBuildInput input;
    input.reader = *ObjectReader::create(p.objects, p.version, p.handle_map, p.encoding);
    state.ResumeTiming();
    const std::string lines =
        capture_stderr([&] { converted = build_document(std::move(input), document, convert).converted; });
    for (const auto& [phase, ms] : phase_times(lines)) sums[phase] += ms;
    state.PauseTiming();
    { Document released = std::move(document); }
    state.ResumeTiming();
  }
  unsetenv("PERF");
  const double n = static_cast<double>(state.iterations());
  double outside = 0.0;
  for (const auto& [phase, ms] : sums) {
    state.counters[phase + "_ms"] = ms / n;
    if (phase != "pass2" && phase != "tail") outside += ms / n;
  }
  // The tail line covers everything after ownership; what its phases' own lines do not cover is the
  // handle seed, the dictionary recovery and the summary.
  const double after_ownership = sums["annotative"] + sums["eed"] + sums["acis-order"] + sums["repair"];
  const double seed = std::max(0.0, (sums["tail"] - after_ownership) / n);
  state.counters["seed_and_recovery_ms"] = seed;
  state.counters["outside_pass2_ms"] = outside + seed;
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
