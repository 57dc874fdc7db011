// The large benchmark drawing from its file to a preview scene and to a written snapshot, on one
// core (the DXF reader runs on the calling thread; the scene builder always does).
// - BM_BigDxfSceneCold: the first run in a fresh process, what the parser service pays. It runs
//   first; run the program alone, or with --benchmark_filter=Cold, for a true cold figure.
// - BM_BigDxfSceneWarm: later runs.
// - BM_BigDwgScene: the same from the drawing's DWG twin.
// - BM_SegmentListFirstTouch: the floor under the build: as many segments as the drawing's scene
//   holds, appended to a list reserved once (as the builder reserves it) with nothing computed. It is
//   the cost of coming by fresh memory, which the first build in a process always pays: on a virtual
//   machine whose host backs guest pages only when they are first touched it is a large part of the
//   build's time.
// Each reports the read, the scene build (base points, clip windows, emission) and the snapshot
// write apart (the write includes the validation that preview_save_snapshot makes), the scene's
// segment count, whether the scene's curves were cut by size to fit its budget and whether a limit
// cut the scene, the snapshot's size and the peak resident memory; the *_cpu_ms figures are the
// process's processor time of each step (std::clock: under Windows it is wall time), steadier than
// wall time on a machine that others share.
#include <chrono>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench/peak_memory.h"
#include "korvidan/document/document.h"
#include "preview/load_input.h"
#include "preview/scene.h"
#include "preview/scene_validation.h"
#include "preview/snapshot_writer.h"

namespace {

const std::filesystem::path kBigDxf = std::filesystem::path(ORVANE_CORPUS_DIR) / "big" / "big200k.dxf";
const std::filesystem::path kBigDwg = std::filesystem::path(ORVANE_CORPUS_DIR) / "big" / "big200k_r2000.dwg";

double ms_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

double cpu_ms_since(std::clock_t start) {
  return 1000.0 * static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC;
}

// The fewest pieces of the scene's circles of radius 3 (runs of joined segments that close, every
// end 3 units from their mean): how round the large drawing's circles are drawn.
double fewest_pieces_of_radius_3(const CadTqDocument& scene) {
  const std::vector<SegmentEnds>& s = scene.segments.ends();  // the ends alone: no style is looked up
  std::size_t fewest = SIZE_MAX;
  for (std::size_t first = 0; first < s.size();) {
    std::size_t end = first + 1;
    while (end < s.size() && s[end].x1 == s[end - 1].x2 && s[end].y1 == s[end - 1].y2) ++end;
    if (end - first >= 3 && s[first].x1 == s[end - 1].x2 && s[first].y1 == s[end - 1].y2) {
      double cx = 0;
      double cy = 0;
      for (std::size_t i = first; i < end; ++i) {
        cx += s[i].x1;
        cy += s[i].y1;
      }
      cx /= static_cast<double>(end - first);
      cy /= static_cast<double>(end - first);
      bool round = true;
      for (std::size_t i = first; i < end && round; ++i)
        round = std::fabs(std::hypot(s[i].x1 - cx, s[i].y1 - cy) - 3) < 0.01;
      if (round) fewest = std::min(fewest, end - first);
    }
    first = end;
  }
  return fewest == SIZE_MAX ? 0 : static_cast<double>(fewest);
}

void big_scene(benchmark::State& state, const std::filesystem::path& drawing) {
  if (!std::filesystem::exists(drawing)) {
    state.SkipWithError("the benchmark drawing is absent");
    return;
  }
  const std::filesystem::path snapshot = std::filesystem::temp_directory_path() / "orvane-scene-bench.cadtq";
  double read_ms = 0;
  double build_ms = 0;
  double write_ms = 0;
  double read_cpu_ms = 0;
  double build_cpu_ms = 0;
  double write_cpu_ms = 0;
  double segments = 0;
  double circle_pieces = 0;
  bool cut = false;
  bool coarse = false;
  orvane::bench::reset_peak_memory();
  for (auto _ : state) {
    auto t = std::chrono::steady_clock::now();
    std::clock_t c = std::clock();
    orvane::preview::TextResult<korvidan::Document> document =
        drawing.extension() == ".dwg" ? orvane::preview::read_dwg_document(drawing, nullptr)
                                      : orvane::preview::read_dxf_document(drawing);
    if (!document) {
      state.SkipWithError(document.error().c_str());
      return;
    }
    read_ms = ms_since(t);
    read_cpu_ms = cpu_ms_since(c);
    t = std::chrono::steady_clock::now();
    c = std::clock();
    document->apply_block_base_points();
    orvane::preview::BuiltScene built = orvane::preview::build_scene_with_clip_rules(*document);
    build_ms = ms_since(t);
    build_cpu_ms = cpu_ms_since(c);
    segments = static_cast<double>(built.scene.segments.size());
    circle_pieces = fewest_pieces_of_radius_3(built.scene);
    cut = built.cut;
    coarse = built.coarse;
    t = std::chrono::steady_clock::now();
    c = std::clock();
    if (!orvane::preview::validate_preview_document(built.scene) ||
        !orvane::preview::write_snapshot_file(built.scene, snapshot)) {
      state.SkipWithError("the snapshot could not be written");
      return;
    }
    write_ms = ms_since(t);
    write_cpu_ms = cpu_ms_since(c);
  }
  state.counters["read_ms"] = read_ms;
  state.counters["scene_ms"] = build_ms;
  state.counters["snapshot_write_ms"] = write_ms;
  state.counters["read_cpu_ms"] = read_cpu_ms;
  state.counters["scene_cpu_ms"] = build_cpu_ms;
  state.counters["snapshot_write_cpu_ms"] = write_cpu_ms;
  state.counters["segments"] = segments;
  state.counters["r3_circle_pieces"] = circle_pieces;
  state.counters["budget_cut"] = cut ? 1 : 0;
  state.counters["cut_by_size"] = coarse ? 1 : 0;
  state.counters["snapshot_MiB"] =
      static_cast<double>(std::filesystem::file_size(snapshot)) / (1024.0 * 1024.0);
  state.counters["peak_MiB"] = orvane::bench::peak_memory_mib();
  std::filesystem::remove(snapshot);
}

void BM_BigDxfSceneCold(benchmark::State& state) {
  big_scene(state, kBigDxf);
}
// Registered first, so that it is the process's first run.
BENCHMARK(BM_BigDxfSceneCold)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_BigDxfSceneWarm(benchmark::State& state) {
  big_scene(state, kBigDxf);
}
BENCHMARK(BM_BigDxfSceneWarm)->Unit(benchmark::kMillisecond)->Iterations(2);

// The DWG twin of the drawing, read by the DWG reader (on the pool, as many threads as allowed).
void BM_BigDwgScene(benchmark::State& state) {
  big_scene(state, kBigDwg);
}
BENCHMARK(BM_BigDwgScene)->Unit(benchmark::kMillisecond)->Iterations(2);

// The segments of the scene of big200k.dxf.
constexpr std::size_t kBigDxfSegments = 5'500'000;

void BM_SegmentListFirstTouch(benchmark::State& state) {
  double cpu_ms = 0;
  for (auto _ : state) {
    const std::clock_t c = std::clock();
    SegmentStore segments;
    segments.reserve(kBigDxfSegments);
    for (std::size_t i = 0; i < kBigDxfSegments; ++i) {
      const auto x = static_cast<double>(i);
      segments.append(SegmentEnds{x, x, x + 1, x + 1}, SegmentStyle{kSceneWhite, 0, 25, 0.0});
    }
    benchmark::DoNotOptimize(segments.ends().data());
    cpu_ms = cpu_ms_since(c);
  }
  state.counters["cpu_ms"] = cpu_ms;
}
BENCHMARK(BM_SegmentListFirstTouch)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace
