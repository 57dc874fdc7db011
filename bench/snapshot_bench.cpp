// Writing and reading a preview snapshot of 1,000,000 segments: throughput (bytes of the file per
// second) and the peak resident memory of the process while doing it. Then the snapshot of the
// scene of big200k.dxf read into the control's scene: BM_LoadBig200kSnapshotFirst is registered
// first, so run alone in a fresh process (--benchmark_filter=First) it is the process's first read.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "bench/big_scene.h"
#include "bench/peak_memory.h"
#include "preview/preview.h"
#include "preview/scene.h"
#include "preview/snapshot_reader.h"
#include "preview/utf16.h"

namespace {

// Measures how fast preview snapshots are saved and loaded, on a large drawing's scene and on a
// generated one. The two big-scene benchmarks share one measuring routine and differ in how often
// they read. The generated pair uses one file in the temporary directory: saving leaves it there,
// while loading writes it again before its timed loop and deletes it at the end, so neither needs
// the other to have run. Peak memory is reset after the set-up, right before each timed loop.
constexpr size_t kSegments = 1000000;

void LoadBig200k(benchmark::State& state) {
  const std::filesystem::path snapshot = orvane::bench::big_scene_snapshot();
  if (snapshot.empty()) {
    state.SkipWithError("no scene of big200k.dxf");
    return;
  }
  const std::u16string path = orvane::preview::utf16_from_utf8(snapshot.string());
  orvane::bench::reset_peak_memory();
  // The baseline for faults_per_read: 5,000 more faults after 5 reads are reported as 1,000.
  const double faults = orvane::bench::page_faults();
  size_t segments = 0;
  for (auto _ : state) {
    CadTqDocument* scene = nullptr;
    if (preview_load_snapshot(path.c_str(), &scene) != 0) state.SkipWithError("load failed");
    segments = scene != nullptr ? scene->segments.size() : 0;
    // Freeing inside the loop puts the release into the measured time, and keeps the scenes of
    // earlier iterations from adding to the peak.
    preview_free(scene);
  }
  const auto bytes = static_cast<int64_t>(std::filesystem::file_size(snapshot));
  state.SetBytesProcessed(bytes * state.iterations());
  state.counters["segments"] = static_cast<double>(segments);
  state.counters["peak_rss_MiB"] = orvane::bench::peak_memory_mib();
  state.counters["faults_per_read"] =
      (orvane::bench::page_faults() - faults) / static_cast<double>(state.iterations());
}

void BM_LoadBig200kSnapshotFirst(benchmark::State& state) {
  LoadBig200k(state);
}
// A fixed count of one keeps the library from repeating the function to find an iteration count,
// after which the read would no longer be the first. Real time includes waiting for the disk,
// which CPU time would leave out.
BENCHMARK(BM_LoadBig200kSnapshotFirst)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

void BM_LoadBig200kSnapshot(benchmark::State& state) {
  LoadBig200k(state);
}
BENCHMARK(BM_LoadBig200kSnapshot)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

// Lays the segments out on a grid of 1000 by 1000: i = 1234 starts at (234, 1) and ends at (234.5,
// 1.25).
CadTqDocument million_segments() {
  CadTqDocument scene;
  scene.layers.push_back(SceneLayer{0, 1, kSceneWhite, 0});
  scene.layer_name_chars.push_back(u'0');
  scene.segments.reserve(kSegments);
  for (size_t i = 0; i < kSegments; ++i) {
    const double x = static_cast<double>(i % 1000);
    const double y = static_cast<double>(i / 1000);
    scene.segments.push_back(CadTqSegment{x, y, x + 0.5, y + 0.25, 0x00FF00FF, 0, 25, 0.0});
  }
  scene.extents = SceneExtents{0, 0, 1000.5, 1000.25};
  return scene;
}

std::filesystem::path snapshot_path() { return std::filesystem::temp_directory_path() / "orvane-bench-1m.cadtq"; }

void BM_SaveSnapshot(benchmark::State& state) {
  // The source scene stays alive through the loop, so the reported peak holds it as well as what
  // saving adds.
  const CadTqDocument scene = million_segments();
  const std::u16string path = orvane::preview::utf16_from_utf8(snapshot_path().string());
  orvane::bench::reset_peak_memory();
  for (auto _ : state) {
    if (preview_save_snapshot(&scene, path.c_str()) != 0) state.SkipWithError("save failed");
  }
  const auto bytes = static_cast<int64_t>(std::filesystem::file_size(snapshot_path()));
  state.SetBytesProcessed(bytes * state.iterations());
  state.counters["file_MiB"] = static_cast<double>(bytes) / (1024.0 * 1024.0);
  state.counters["peak_rss_MiB"] = orvane::bench::peak_memory_mib();
}
BENCHMARK(BM_SaveSnapshot)->Unit(benchmark::kMillisecond);

void BM_LoadSnapshot(benchmark::State& state) {
  {
    // The scene lives in a block of its own so that it is destroyed before the peak is reset;
    // otherwise its million segments would count towards the reader's peak.
    const CadTqDocument scene = million_segments();
    const std::u16string path = orvane::preview::utf16_from_utf8(snapshot_path().string());
    if (preview_save_snapshot(&scene, path.c_str()) != 0) state.SkipWithError("save failed");
  }
  const std::u16string path = orvane::preview::utf16_from_utf8(snapshot_path().string());
  orvane::bench::reset_peak_memory();
  for (auto _ : state) {
    CadTqDocument* scene = nullptr;
    if (preview_load_snapshot(path.c_str(), &scene) != 0) state.SkipWithError("load failed");
    benchmark::DoNotOptimize(scene);
    preview_free(scene);
  }
  const auto bytes = static_cast<int64_t>(std::filesystem::file_size(snapshot_path()));
  state.SetBytesProcessed(bytes * state.iterations());
  state.counters["peak_rss_MiB"] = orvane::bench::peak_memory_mib();
  std::filesystem::remove(snapshot_path());
}
BENCHMARK(BM_LoadSnapshot)->Unit(benchmark::kMillisecond);

}  // namespace
