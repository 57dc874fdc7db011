// The control's viewport indexes over a large scene: building the three indexes and querying a
// window that shows 1 % of the drawing. The scene is that of big200k.dxf (through its snapshot, see
// big_scene.h), else a generated scene of 1,000,000 short segments over the same kind of area.
// BM_BuildViewIndexesFirst is registered first: run alone in a fresh process
// (--benchmark_filter=First) it is the first build of the process, what the control pays after a
// load. Counters: nanoseconds per segment of the build; items tested per query against the count.

#include <cmath>
#include <cstdio>
#include <random>
#include <string>

#include <benchmark/benchmark.h>

#include "bench/big_scene.h"
#include "bench/peak_memory.h"
#include "control/view/viewport_index.h"
#include "preview/scene.h"

namespace {

using orvane::control::ItemBox;
using orvane::control::SceneIndex;
using orvane::control::ViewportQueryStats;

CadTqDocument GeneratedScene() {
  CadTqDocument scene;
  scene.layers.push_back({});
  std::mt19937_64 random(5);
  std::uniform_real_distribution<double> position(0, 10000);
  std::uniform_real_distribution<double> step(-5, 5);
  scene.segments.reserve(1000000);
  for (int i = 0; i < 1000000; ++i) {
    const double x = position(random), y = position(random);
    scene.segments.push_back({x, y, x + step(random), y + step(random)});
  }
  scene.extents = {0, 0, 10000, 10000};
  return scene;
}

const CadTqDocument& Scene() {
  static const orvane::bench::OwnedScene big = orvane::bench::load_big_scene();
  static const CadTqDocument generated = big ? CadTqDocument{} : GeneratedScene();
  static const bool said = [] {
    std::printf("scene: %s, %zu segments\n", big ? "big200k.dxf" : "generated",
                big ? big->segments.size() : generated.segments.size());
    return true;
  }();
  (void)said;
  return big ? *big : generated;
}

void Build(benchmark::State& state) {
  const CadTqDocument& scene = Scene();
  SceneIndex index;
  orvane::bench::reset_peak_memory();
  const double before = orvane::bench::peak_memory_mib();
  for (auto _ : state) {
    index.Build(&scene);
    benchmark::DoNotOptimize(index.segments.item_count());
  }
  // Seconds per segment, shown with its SI prefix ("50n" is 50 ns).
  state.counters["per_segment"] =
      benchmark::Counter(static_cast<double>(std::max<size_t>(scene.segments.size(), 1)),
                         benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  state.counters["held_MiB"] = static_cast<double>(index.HeldBytes()) / (1024.0 * 1024.0);
  state.counters["peak_rise_MiB"] = orvane::bench::peak_memory_mib() - before;
}

void BM_BuildViewIndexesFirst(benchmark::State& state) {
  Build(state);
}
BENCHMARK(BM_BuildViewIndexesFirst)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

void BM_BuildViewIndexes(benchmark::State& state) {
  Build(state);
}
BENCHMARK(BM_BuildViewIndexes)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_QueryOnePercent(benchmark::State& state) {
  const CadTqDocument& scene = Scene();
  SceneIndex index;
  index.Build(&scene);
  const ItemBox& bounds = index.segments.bounds();
  // A window of a tenth of the width and a tenth of the height: 1 % of the area, in the middle.
  const double w = (bounds.max_x - bounds.min_x) * 0.1;
  const double h = (bounds.max_y - bounds.min_y) * 0.1;
  const double x = (bounds.min_x + bounds.max_x) * 0.5;
  const double y = (bounds.min_y + bounds.max_y) * 0.5;
  const ItemBox q{x - w / 2, y - h / 2, x + w / 2, y + h / 2};
  std::vector<uint32_t> found;
  ViewportQueryStats stats;
  for (auto _ : state) {
    index.segments.Query(q, index.segment_boxes(), found, &stats);
    benchmark::DoNotOptimize(found.data());
  }
  state.counters["returned"] = static_cast<double>(found.size());
  state.counters["tested_share_%"] =
      100.0 * static_cast<double>(stats.tested) / std::max<size_t>(scene.segments.size(), 1);
}
BENCHMARK(BM_QueryOnePercent)->Unit(benchmark::kMicrosecond);

}  // namespace
