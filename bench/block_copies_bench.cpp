// Scene builds of drawings whose block references cost far more than their size, each built in
// memory and reported with the allocations of the build (count and bytes, operator new) and its
// processor time:
// - BM_MinsertAmongDefinitions/side: a block of one LINE and 20,000 ATTDEFs through a side x side
//   MINSERT (the case of an 880 KB DXF, side 400).
// - BM_SplineCopies/form/copies: a degree-31 SPLINE through 2,000 points, stored by its fit points
//   (form 0) or by the control points of the curve through them (form 1), in a MINSERT of `copies`
//   cells.
// - BM_CopiesThatDrawNothing: a block of a hatch whose boundary the fill passes over and a polyline
//   of points that are not finite, in a 4 x 4 MINSERT nested in a 255 x 255 one (2,080,800
//   copies), none of which draws anything.
// Each build is metered with the allowance of the scene budget, as a load is. Each runs once per
// process call by default; run one filter at a time for the first build in a fresh process.
#include <cmath>
#include <cstdint>
#include <ctime>
#include <optional>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench/allocated_bytes.h"
#include "korvidan/document/document.h"
#include "korvidan/entities/entity.h"
#include "nurbs/fit_points.h"
#include "preview/scene_builder.h"

namespace {

using korvidan::Document;
using korvidan::Entity;
using korvidan::Handle;

Handle add_block(Document& doc, const char* name) {
  korvidan::BlockRecord record;
  record.name = name;
  record.handle = doc.allocate_handle().value();
  (void)doc.block_records.add(record);
  return record.handle;
}

void add(Document& doc, Entity e, Handle owner = 0) {
  e.common_mut().owner = owner;
  (void)doc.add_entity(std::move(e));
}

korvidan::Insert minsert(const char* block, uint16_t columns, uint16_t rows, double spacing) {
  korvidan::Insert i(block, {0, 0, 0});
  i.is_minsert = true;
  i.column_count = columns;
  i.row_count = rows;
  i.column_spacing = spacing;
  i.row_spacing = spacing;
  return i;
}

// Builds the scene once per iteration and reports the build's allocations and processor time.
void build(benchmark::State& state, const Document& doc) {
  uint64_t allocations = 0;
  uint64_t bytes = 0;
  double cpu_ms = 0;
  uint64_t segments = 0;
  bool cut = false;
  for (auto _ : state) {
    const uint64_t count_before = orvane::bench::allocations_so_far();
    const uint64_t bytes_before = orvane::bench::allocated_bytes_so_far();
    const std::clock_t start = std::clock();
    orvane::preview::BuildLimits limits;
    limits.work = orvane::preview::scene_allowance(limits.budget);
    orvane::preview::BuiltScene built = orvane::preview::build_scene(doc, std::nullopt, limits);
    cpu_ms += 1000.0 * static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC;
    allocations += orvane::bench::allocations_so_far() - count_before;
    bytes += orvane::bench::allocated_bytes_so_far() - bytes_before;
    segments = built.scene.segments.size();
    cut = built.cut;
    benchmark::DoNotOptimize(built);
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["allocations"] = static_cast<double>(allocations) / n;
  state.counters["allocated_MiB"] = static_cast<double>(bytes) / n / (1 << 20);
  state.counters["cpu_ms"] = cpu_ms / n;
  state.counters["segments"] = static_cast<double>(segments);
  state.counters["cut"] = cut ? 1 : 0;
}

void BM_MinsertAmongDefinitions(benchmark::State& state) {
  Document doc;
  const Handle tags = add_block(doc, "Tags");
  korvidan::Line l;
  l.end = {1, 0, 0};
  add(doc, Entity(l), tags);
  for (int i = 0; i < 20'000; ++i) add(doc, Entity(korvidan::AttributeDefinition("T", "Prompt", "")), tags);
  const auto side = static_cast<uint16_t>(state.range(0));
  add(doc, Entity(minsert("Tags", side, side, 2)));
  build(state, doc);
}
BENCHMARK(BM_MinsertAmongDefinitions)->Arg(40)->Arg(400)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_SplineCopies(benchmark::State& state) {
  korvidan::Spline fitted;
  fitted.degree = 31;
  for (int i = 0; i < 2'000; ++i) fitted.fit_points.push_back({i + 0.3 * (i % 3), 2.0 * (i % 5), 0});
  Entity spline(fitted);
  if (state.range(0) == 1) {
    orvane::nurbs::FitPoints fit;
    fit.points = fitted.fit_points;
    fit.degree = 31;
    const std::optional<orvane::nurbs::NurbsCurve> curve = orvane::nurbs::interpolate_fit_points(fit);
    if (!curve) {
      state.SkipWithError("the fit points give no curve");
      return;
    }
    korvidan::Spline stored;
    stored.degree = 31;
    stored.knots = curve->knots();
    stored.control_points = curve->control_points();
    spline = Entity(stored);
  }
  Document doc;
  add(doc, spline, add_block(doc, "Curve"));
  add(doc, Entity(minsert("Curve", static_cast<uint16_t>(state.range(1)), 1, 3'000)));
  build(state, doc);
}
BENCHMARK(BM_SplineCopies)
    ->Args({0, 1})
    ->Args({0, 20})
    ->Args({1, 1})
    ->Args({1, 20})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

void BM_CopiesThatDrawNothing(benchmark::State& state) {
  korvidan::Hatch hatch;
  korvidan::HatchBoundaryPath path;
  path.flags = 8;
  for (int e = 0; e < 23; ++e) {
    korvidan::HatchPolylineEdge edge;
    for (int i = 0; i < 15; ++i) edge.vertices.push_back({std::nan(""), std::nan(""), std::nan("")});
    path.edges.push_back(edge);
  }
  hatch.boundary_paths.push_back(path);
  korvidan::LwPolyline polyline;
  for (int i = 0; i < 8; ++i) polyline.vertices.push_back({{std::nan(""), 1.0 * i}, 0.0, 0.0, 0.0, 0});

  Document doc;
  const Handle inner = add_block(doc, "B0");
  add(doc, Entity(hatch), inner);
  add(doc, Entity(polyline), inner);
  add(doc, Entity(minsert("B0", 4, 4, 1)), add_block(doc, "B1"));
  add(doc, Entity(minsert("B1", 255, 255, 1)));
  build(state, doc);
}
BENCHMARK(BM_CopiesThatDrawNothing)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
