// The control's viewport indexes over a large scene: building the three indexes (boxes included)
// and querying a window that shows 1 % of the drawing. The scene is that of big200k.dxf when the
// library reads it, else a generated scene of 1,000,000 short segments over the same kind of area.
// Counters: items per second of the build; items tested per query against the segment count.

#include <cmath>
#include <cstdio>
#include <random>
#include <string>

#include <benchmark/benchmark.h>

#include "control/view/viewport_index.h"
#include "preview/preview.h"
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
  static const CadTqDocument scene = [] {
    const std::u16string path = u"" ORVANE_BIG_DXF;
    CadTqDocument* read = nullptr;
    if (preview_parse(path.c_str(), &read) == 0 && read != nullptr && !read->segments.empty()) {
      CadTqDocument copy = *read;
      preview_free(read);
      std::printf("scene: big200k.dxf, %zu segments\n", copy.segments.size());
      return copy;
    }
    preview_free(read);
    std::printf("scene: generated, 1000000 segments (big200k.dxf is not read into a scene yet)\n");
    return GeneratedScene();
  }();
  return scene;
}

void BM_BuildViewIndexes(benchmark::State& state) {
  const CadTqDocument& scene = Scene();
  SceneIndex index;
  for (auto _ : state) {
    index.Build(&scene);
    benchmark::DoNotOptimize(index.segments.item_count());
  }
  const double items = static_cast<double>(scene.segments.size() + scene.fills.size() + scene.texts.size());
  state.counters["items/s"] = benchmark::Counter(items, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_BuildViewIndexes)->Unit(benchmark::kMillisecond);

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
    index.segments.Query(q, index.segment_boxes, found, &stats);
    benchmark::DoNotOptimize(found.data());
  }
  state.counters["returned"] = static_cast<double>(found.size());
  state.counters["tested_share_%"] =
      100.0 * static_cast<double>(stats.tested) / std::max<size_t>(scene.segments.size(), 1);
}
BENCHMARK(BM_QueryOnePercent)->Unit(benchmark::kMicrosecond);

}  // namespace
