// The painting plan of the control's segments (what a paint sends to GDI, and the pixels it sets
// itself) over the scene of big200k.dxf (see big_scene.h) in a 1024 x 768 window: the fitted view
// and zooms of 8 and 64 times about the middle, with level of detail and, for comparison, with every
// segment drawn as a line of its own (what a paint did before it had level of detail). The query of
// the viewport index is part of each plan; a view of very many segments per pixel is planned from
// its scale band as a paint does, and making the band is measured apart (BM_BuildBand). Registered
// first, BM_PlanFittedFirst run alone in a fresh process (--benchmark_filter=First) is the first
// plan of the process, band included. Counters: segments drawn, GDI lines, PolyPolyline calls,
// stamps, layer pixels, primitives per window pixel ((lines + layer pixels) / (1024 x 768)), and
// whether the plan came from a band.

#include <cmath>
#include <cstdio>

#include <benchmark/benchmark.h>

#include "bench/big_scene.h"
#include "control/view/paint_plan.h"
#include "control/view/view_transform.h"
#include "control/view/viewport_index.h"
#include "preview/scene.h"
#include "preview/scene_accessors.h"

namespace {

using namespace orvane::control;

constexpr ViewClient kWindow{1024, 768};

struct Fixture {
  orvane::bench::OwnedScene scene = orvane::bench::load_big_scene();
  SceneIndex index;
  SegmentBand band;
  Fixture() {
    if (scene) index.Build(scene.get());
  }
};

Fixture& Shared() {
  static Fixture fixture;
  return fixture;
}

// What a plan hands on, as a paint takes it: the lines counted as its GDI calls would be, the
// stamped pixels written into a DIB of the window.
struct Sent {
  uint32_t* dib = nullptr;
  uint64_t lines = 0;
  uint64_t calls = 0;
  uint64_t pixels = 0;
  static void Flush(void* context, const PaintPlan& plan) {
    auto* sent = static_cast<Sent*>(context);
    sent->lines += plan.points.size() - plan.polyline_sizes.size();
    sent->calls += plan.batches.size();
    sent->pixels += plan.layer.Compose(sent->dib);
  }
};

void Plan(benchmark::State& state, Fixture& fixture, double zoom, bool level_of_detail) {
  if (!fixture.scene) {
    state.SkipWithError("no scene of big200k.dxf");
    return;
  }
  const CadTqDocument* scene = fixture.scene.get();
  ViewNavigator navigator;
  double min_x = 0, min_y = 0, max_x = 1, max_y = 1;
  preview_get_extents(scene, &min_x, &min_y, &max_x, &max_y);
  navigator.set_has_scene(true);
  navigator.ResetForScene(min_x, min_y, max_x, max_y, kWindow);
  if (zoom != 1) navigator.ZoomAt(zoom, -1, -1, kWindow);
  const ViewState& view = navigator.state();

  std::vector<uint8_t> shown(preview_layer_count(scene), 1);
  std::vector<ItemRun> runs;
  PenStamps stamps;
  PaintPlan plan;
  Sent sent;
  PlanSettings settings;
  settings.map = ScreenMapping::Of(view, kWindow);
  settings.scale = view.scale;
  settings.clip = {0, 0, static_cast<double>(kWindow.width), static_cast<double>(kWindow.height)};
  settings.width = kWindow.width;
  settings.height = kWindow.height;
  settings.level_of_detail = level_of_detail;
  settings.flush = &Sent::Flush;
  settings.flush_context = &sent;
  const SegmentSpan segments = SegmentsOf(scene);
  bool from_band = false;
  std::vector<uint32_t> dib(static_cast<size_t>(kWindow.width) * kWindow.height);
  for (auto _ : state) {
    sent = Sent{dib.data()};
    ItemBox q{INFINITY, INFINITY, -INFINITY, -INFINITY};
    for (const ViewPoint corner :
         {ViewPoint{0, 0}, ViewPoint{1024, 0}, ViewPoint{1024, 768}, ViewPoint{0, 768}}) {
      const ViewPoint p = view.ScreenToCAD(corner.x, corner.y, kWindow);
      q = {std::min(q.min_x, p.x), std::min(q.min_y, p.y), std::max(q.max_x, p.x), std::max(q.max_y, p.y)};
    }
    // Items up to 4 pixels outside the window come along, as in a paint.
    const double margin = 4 / view.scale;
    q = {q.min_x - margin, q.min_y - margin, q.max_x + margin, q.max_y + margin};
    fixture.index.segments.QueryRuns(q, fixture.index.segment_boxes(), runs);
    uint64_t visible = 0;
    for (const ItemRun& run : runs) visible += run.end - run.first;
    // As a paint chooses; the band is made by the first plan that needs it (BM_BuildBand).
    from_band = level_of_detail && DrawsFromBand(visible, kWindow.width, kWindow.height);
    if (from_band && !fixture.band.Fits(segments, shown, true, view.scale)) {
      ItemBox extents{};
      preview_get_extents(scene, &extents.min_x, &extents.min_y, &extents.max_x, &extents.max_y);
      from_band = fixture.band.Build(segments, shown, true, extents, view.scale);
    }
    if (from_band) {
      PlanBand(fixture.band, segments, q, settings, stamps, plan);
    } else {
      PlanSegments(segments, runs, shown, settings, stamps, plan);
    }
    benchmark::DoNotOptimize(dib.data());
  }
  state.counters["band"] = from_band ? 1 : 0;
  const double pixels = static_cast<double>(kWindow.width) * kWindow.height;
  state.counters["segments_drawn"] = static_cast<double>(plan.segments);
  state.counters["gdi_lines"] = static_cast<double>(sent.lines);
  state.counters["gdi_calls"] = static_cast<double>(sent.calls);
  state.counters["stamps"] = static_cast<double>(plan.stamps);
  state.counters["layer_pixels"] = static_cast<double>(sent.pixels);
  state.counters["prims_per_px"] = static_cast<double>(sent.lines + sent.pixels) / pixels;
}

void BM_PlanFittedFirst(benchmark::State& state) {
  Plan(state, Shared(), 1, true);
}
BENCHMARK(BM_PlanFittedFirst)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

// Making the band of the fitted view, which the first paint at that scale pays.
void BM_BuildBand(benchmark::State& state) {
  Fixture& fixture = Shared();
  if (!fixture.scene) {
    state.SkipWithError("no scene of big200k.dxf");
    return;
  }
  const CadTqDocument* scene = fixture.scene.get();
  ViewNavigator navigator;
  ItemBox extents{};
  preview_get_extents(scene, &extents.min_x, &extents.min_y, &extents.max_x, &extents.max_y);
  navigator.set_has_scene(true);
  navigator.ResetForScene(extents.min_x, extents.min_y, extents.max_x, extents.max_y, kWindow);
  const SegmentSpan segments = SegmentsOf(scene);
  const std::vector<uint8_t> shown(preview_layer_count(scene), 1);
  SegmentBand band;
  for (auto _ : state) {
    if (!band.Build(segments, shown, true, extents, navigator.state().scale)) state.SkipWithError("no band");
  }
  state.counters["held_MiB"] = static_cast<double>(band.HeldBytes()) / (1024.0 * 1024.0);
}
BENCHMARK(BM_BuildBand)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Plan(benchmark::State& state) {
  Plan(state, Shared(), static_cast<double>(state.range(0)), state.range(1) != 0);
}
BENCHMARK(BM_Plan)
    ->ArgNames({"zoom", "lod"})
    ->Args({1, 1})
    ->Args({8, 1})
    ->Args({64, 1})
    ->Args({1, 0})
    ->Args({8, 0})
    ->Args({64, 0})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
