// The scene builds of small drawings whose loops the file drives far past their size, and of every
// corpus drawing, each from DXF text through the reader and the clip rules, as a drawing is loaded:
// - BM_DashWalkHatch: a pattern HATCH over a 10 x 10 square whose one pattern line (spacing 1e-6)
//   has the dash list {-1e-9}, a single tiny gap.
// - BM_DegenerateSplineHatch: a solid HATCH whose one boundary path holds 400 cubic spline edges of
//   four coinciding control points.
// - BM_SplineCopies: a degree-31 SPLINE through 2,000 fit points in a block, placed by a MINSERT of
//   100 cells.
// - BM_CollapsedSplines: 24 degree-31 SPLINEs of 32 coinciding control points.
// - BM_CorpusScenes: every drawing of ../shared/corpus/dwg and /dxf read, then its scene built; the
//   figures are those of the builds alone, summed.
// Each reports the input's size, the build's processor time, the peak resident memory of the process
// (which holds the read document too), the scene's segments and fills, whether a limit cut it, and
// the work meter's use and allowance (the largest share of the allowance for the corpus). Run one
// filter per process for the first build in a fresh process.
#include <algorithm>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench/peak_memory.h"
#include "korvidan/document/document.h"
#include "korvidan/io/dxf/reader/code_reader.h"
#include "korvidan/io/dxf/reader/dxf_reader.h"
#include "preview/load_input.h"
#include "preview/scene_builder.h"
#include "testing/dxf_builder.h"

namespace {

using orvane::testing::DxfBuilder;

const std::filesystem::path kCorpus = ORVANE_CORPUS_DIR;

double cpu_ms_since(std::clock_t start) {
  return 1000.0 * static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC;
}

// What a build gave and cost.
struct Figures {
  double cpu_ms = 0;
  uint64_t segments = 0;
  uint64_t fills = 0;
  bool cut = false;
};

Figures build(korvidan::Document& document) {
  const std::clock_t start = std::clock();
  document.apply_block_base_points();
  const orvane::preview::BuiltScene built = orvane::preview::build_scene_with_clip_rules(document);
  Figures f;
  f.cpu_ms = cpu_ms_since(start);
  f.segments = built.scene.segments.size();
  f.fills = built.scene.fills.size();
  f.cut = built.block_copies_exhausted || built.primitives_exhausted;
  return f;
}

// Reads the DXF text and builds its scene once per iteration.
void run(benchmark::State& state, const std::string& text) {
  Figures f;
  orvane::bench::reset_peak_memory();
  for (auto _ : state) {
    const std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(text.data()), text.size());
    korvidan::Result<korvidan::DxfReadOutcome> outcome = korvidan::read_dxf(korvidan::DxfReadRequest{
        std::nullopt, false, korvidan::DxfCodeReader::text(bytes), 16});
    if (!outcome) {
      state.SkipWithError(outcome.error().to_string().c_str());
      return;
    }
    f = build(outcome->document);
  }
  state.counters["input_bytes"] = static_cast<double>(text.size());
  state.counters["scene_cpu_ms"] = f.cpu_ms;
  state.counters["peak_MiB"] = orvane::bench::peak_memory_mib();
  state.counters["segments"] = static_cast<double>(f.segments);
  state.counters["fills"] = static_cast<double>(f.fills);
  state.counters["cut"] = f.cut ? 1 : 0;
}

DxfBuilder& begin_entities(DxfBuilder& dxf) {
  return dxf.section("ENTITIES");
}

std::string finish(DxfBuilder& dxf) {
  dxf.end_section().eof();
  return dxf.text();
}

void BM_DashWalkHatch(benchmark::State& state) {
  DxfBuilder dxf;
  begin_entities(dxf).add(0, "HATCH").add(8, "0").add(2, "GAP").add_int(70, 0).add_int(91, 1);
  dxf.add_int(92, 2).add_int(72, 0).add_int(73, 1).add_int(93, 4);
  for (const auto& [x, y] : {std::pair{0, 0}, {10, 0}, {10, 10}, {0, 10}}) dxf.add_point(10, x, y, 0, true);
  dxf.add_int(97, 0).add_int(75, 0).add_int(76, 1).add_int(78, 1);
  dxf.add_real(53, 0).add_real(43, 0).add_real(44, 0).add_real(45, 0).add_real(46, 1e-6);
  dxf.add_int(79, 1).add_real(49, -1e-9);
  run(state, finish(dxf));
}
BENCHMARK(BM_DashWalkHatch)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_DegenerateSplineHatch(benchmark::State& state) {
  DxfBuilder dxf;
  begin_entities(dxf).add(0, "HATCH").add(8, "0").add(2, "SOLID").add_int(70, 1).add_int(91, 1);
  dxf.add_int(92, 1).add_int(93, 400);
  for (int e = 0; e < 400; ++e) {
    dxf.add_int(72, 4).add_int(94, 3).add_int(73, 0).add_int(74, 0).add_int(95, 8).add_int(96, 4);
    for (const double k : {0, 0, 0, 0, 1, 1, 1, 1}) dxf.add_real(40, k);
    for (int i = 0; i < 4; ++i) dxf.add_point(10, 5, 5, 0, true);
  }
  dxf.add_int(97, 0).add_int(75, 0).add_int(76, 1);
  run(state, finish(dxf));
}
BENCHMARK(BM_DegenerateSplineHatch)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_SplineCopies(benchmark::State& state) {
  DxfBuilder dxf;
  dxf.section("BLOCKS").add(0, "BLOCK").add(8, "0").add(2, "Curve").add_int(70, 0).add_point(10, 0, 0);
  dxf.add(3, "Curve").add(0, "SPLINE").add(8, "0").add_int(70, 8).add_int(71, 31).add_int(74, 2000);
  for (int i = 0; i < 2000; ++i) dxf.add_point(11, i + 0.3 * (i % 3), 2.0 * (i % 5));
  dxf.add(0, "ENDBLK").add(8, "0").end_section();
  begin_entities(dxf).add(0, "INSERT").add(8, "0").add(2, "Curve").add_point(10, 0, 0);
  dxf.add_int(70, 100).add_int(71, 1).add_real(44, 3000);
  run(state, finish(dxf));
}
BENCHMARK(BM_SplineCopies)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_CollapsedSplines(benchmark::State& state) {
  DxfBuilder dxf;
  begin_entities(dxf);
  for (int s = 0; s < 24; ++s) {
    dxf.add(0, "SPLINE").add(8, "0").add_int(70, 8).add_int(71, 31).add_int(72, 64).add_int(73, 32);
    for (int k = 0; k < 64; ++k) dxf.add_real(40, k < 32 ? 0 : 1);
    for (int i = 0; i < 32; ++i) dxf.add_point(10, 7, 7);
  }
  run(state, finish(dxf));
}
BENCHMARK(BM_CollapsedSplines)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_CorpusScenes(benchmark::State& state) {
  std::vector<std::filesystem::path> drawings;
  for (const char* folder : {"dwg", "dxf"}) {
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(kCorpus / folder, error)) {
      const std::string ext = entry.path().extension().string();
      if (ext == ".dwg" || ext == ".dxf") drawings.push_back(entry.path());
    }
  }
  std::sort(drawings.begin(), drawings.end());
  if (drawings.empty()) {
    state.SkipWithError("the corpus is absent");
    return;
  }
  double cpu_ms = 0;
  uint64_t segments = 0;
  uint64_t built = 0;
  uint64_t cut = 0;
  orvane::bench::reset_peak_memory();
  for (auto _ : state) {
    cpu_ms = 0;
    segments = 0;
    built = 0;
    cut = 0;
    for (const std::filesystem::path& path : drawings) {
      orvane::preview::TextResult<korvidan::Document> document =
          path.extension() == ".dwg" ? orvane::preview::read_dwg_document(path, nullptr)
                                     : orvane::preview::read_dxf_document(path);
      if (!document) continue;
      const Figures f = build(*document);
      cpu_ms += f.cpu_ms;
      segments += f.segments;
      cut += f.cut ? 1 : 0;
      ++built;
    }
  }
  state.counters["drawings"] = static_cast<double>(built);
  state.counters["scene_cpu_ms"] = cpu_ms;
  state.counters["segments"] = static_cast<double>(segments);
  state.counters["cut"] = static_cast<double>(cut);
  state.counters["peak_MiB"] = orvane::bench::peak_memory_mib();
}
BENCHMARK(BM_CorpusScenes)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
