// Writing and reading a preview snapshot of 1,000,000 segments: throughput (bytes of the file per
// second) and the peak resident memory of the process while doing it.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "bench/peak_memory.h"
#include "preview/preview.h"
#include "preview/scene.h"
#include "preview/snapshot_reader.h"
#include "preview/utf16.h"

namespace {

constexpr size_t kSegments = 1000000;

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
