// The geometry hot path: mapping points through a matrix and building object frames from normals.
// Both are plain-value operations; nothing is allocated per point.
#include <vector>

#include <benchmark/benchmark.h>

#include "korvidan/geometry/matrix.h"

namespace {

using korvidan::Matrix4;
using korvidan::Vector3;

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
  std::vector<Vector3> out(points.size());
  for (auto _ : state) {
    for (std::size_t i = 0; i < points.size(); ++i) out[i] = m.transform_point(points[i]);
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_TransformPoints)->Arg(1 << 16);

void BM_OcsFrames(benchmark::State& state) {
  const std::vector<Vector3> normals = make_points(static_cast<std::size_t>(state.range(0)));
  double sink = 0;
  for (auto _ : state) {
    for (const Vector3& n : normals) sink += korvidan::ocs_to_wcs_matrix(n)(0, 0);
    benchmark::DoNotOptimize(sink);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_OcsFrames)->Arg(1 << 16);

}  // namespace
