// The geometry hot path: mapping points through a matrix and building object frames from normals.
// Both are plain-value operations; nothing is allocated per point.
#include <cmath>
#include <cstddef>
#include <vector>

#include <benchmark/benchmark.h>

#include "korvidan/entities/entity_ops.h"
#include "korvidan/geometry/entity_matrices.h"
#include "korvidan/geometry/matrix.h"

namespace {

using korvidan::Matrix4;
using korvidan::Vector3;

// Point i lies on one straight line in space: i = 4 gives (2, 99, 0.5). No point is the zero
// vector, since x is 0 only at i = 0, where y is 100, so the same list can also serve as normals.
std::vector<Vector3> make_points(std::size_t n) {
  std::vector<Vector3> points(n);
  for (std::size_t i = 0; i < n; ++i) {
    const double t = static_cast<double>(i);
    points[i] = {t * 0.5, 100.0 - t * 0.25, t * 0.125};
  }
  return points;
}

void BM_TransformPoints(benchmark::State& state) {
  const std::vector<Vector3> points = make_points(static_cast<std::size_t>(state.range(0)));
  Matrix4 m = korvidan::matrix4_multiply(Matrix4::translation({10, -5, 2}), Matrix4::scaling({2, 3, 1}));
  m(0, 1) = 0.25;  // a shear, so the full linear part is exercised
  // Sized before the timed loop, so each pass overwrites the same elements and no vector growth is
  // measured.
  std::vector<Vector3> out(points.size());
  for (auto _ : state) {
    for (std::size_t i = 0; i < points.size(); ++i) out[i] = m.transform_point(points[i]);
    // The pointer is made visible to the compiler and memory is then declared touched; without
    // this pair the stores into out could be dropped as unread.
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_TransformPoints)->Arg(1 << 16);

void BM_OcsFrames(benchmark::State& state) {
  // These normals are far from unit length, about 90 or more.
  const std::vector<Vector3> normals = make_points(static_cast<std::size_t>(state.range(0)));
  double sink = 0;
  for (auto _ : state) {
    // One element of each frame goes into a running sum, which gives the loop a result that the
    // compiler has to produce.
    for (const Vector3& n : normals) sink += korvidan::ocs_to_wcs_matrix(n)(0, 0);
    benchmark::DoNotOptimize(sink);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_OcsFrames)->Arg(1 << 16);

}  // namespace

// Transforming whole entities: a large polyline and a large hatch through one matrix. The bodies
// work in place; the allocation counter shows that nothing is allocated per point.
// Counted by the replacement allocator of geometry_bench_allocations.cpp.
extern std::size_t g_allocations;

namespace {

// A turn, a reflection and a small move: applied again and again, the coordinates stay bounded.
korvidan::Matrix4 placement_matrix() {
  const korvidan::Matrix4 m = korvidan::matrix4_multiply(korvidan::Matrix4::translation({0.01, -0.02, 0.005}),
                                                         korvidan::rotation_matrix({0.2, 0.1, 1}, 0.7));
  // The factors have magnitude 1 because the callers feed each result into the next call: a factor
  // of 1.01 would grow coordinates about 21,000 times in 1,000 iterations.
  return korvidan::matrix4_multiply(m, korvidan::Matrix4::scaling({1, -1, 1}));
}

void BM_TransformLwPolyline(benchmark::State& state) {
  korvidan::LwPolyline polyline;
  polyline.normal = {0.1, 0.2, 0.9};
  const auto n = static_cast<std::size_t>(state.range(0));
  for (std::size_t i = 0; i < n; ++i) {
    const double t = static_cast<double>(i);
    // Vertices 0, 3, 6 and so on get 0.4 and the others 0, so one pass meets both cases.
    polyline.vertices.push_back({{t * 0.5, 100.0 - t * 0.25}, (i % 3 == 0) ? 0.4 : 0.0});
  }
  const korvidan::Matrix4 m = placement_matrix();
  korvidan::Entity entity(polyline);
  // Read after the vertices and the entity are built, so that their allocations stay out of the
  // difference taken below.
  const std::size_t before = g_allocations;
  for (auto _ : state) {
    // The entity is not reset between iterations; each one transforms the result of the one
    // before.
    benchmark::DoNotOptimize(entity.as_ops().transform(m));
    benchmark::DoNotOptimize(entity);
  }
  const std::size_t allocations = g_allocations - before;
  // kAvgIterations divides the total by the iterations; one allocation per vertex would show here
  // as 65,536.
  state.counters["allocations_per_call"] =
      benchmark::Counter(static_cast<double>(allocations), benchmark::Counter::kAvgIterations);
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_TransformLwPolyline)->Arg(1 << 16);

void BM_TransformHatch(benchmark::State& state) {
  korvidan::Hatch hatch;
  hatch.normal = {0, 0.3, 0.95};
  hatch.elevation = 4;
  const auto n = static_cast<std::size_t>(state.range(0));
  korvidan::HatchPolylineEdge outline;
  for (std::size_t i = 0; i < n; ++i) {
    const double t = static_cast<double>(i);
    outline.vertices.push_back({t, std::sin(t * 0.01) * 50.0, (i % 4 == 0) ? 0.3 : 0.0});
  }
  hatch.boundary_paths.emplace_back().edges.push_back(outline);
  // This reference is used throughout the loop below, so add no further path to boundary_paths
  // before the loop ends: growth could invalidate it.
  korvidan::HatchBoundaryPath& islands = hatch.boundary_paths.emplace_back();
  // With n = 65,536 this makes 4,096 arcs and 4,096 lines, alternating in one path.
  for (std::size_t i = 0; i < n / 16; ++i) {
    korvidan::HatchCircularArcEdge arc;
    arc.center = {static_cast<double>(i), 10};
    arc.radius = 2;
    arc.end_angle = 3;
    islands.edges.push_back(arc);
    korvidan::HatchLineEdge line;
    line.end = {static_cast<double>(i), 1};
    islands.edges.push_back(line);
  }
  hatch.pattern_lines.resize(4, korvidan::HatchPatternLine{{1, -0.5}, 0.5, {0, 0}, {0, 1}});
  const korvidan::Matrix4 m = placement_matrix();
  korvidan::Entity entity(hatch);
  const std::size_t before = g_allocations;
  for (auto _ : state) {
    benchmark::DoNotOptimize(entity.as_ops().transform(m));
    benchmark::DoNotOptimize(entity);
  }
  const std::size_t allocations = g_allocations - before;
  state.counters["allocations_per_call"] =
      benchmark::Counter(static_cast<double>(allocations), benchmark::Counter::kAvgIterations);
  // Items are the outline's vertices alone; the island edges add time but no items.
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_TransformHatch)->Arg(1 << 16);

}  // namespace
