// ACIS model data: reading a 1 MB SAT text, and the whole rewrite that a transformed solid goes
// through (parse, compose the matrix into the transform record, write SAT text back).
#include <string>

#include <benchmark/benchmark.h>

#include "korvidan/acis/sat_reader.h"
#include "korvidan/acis/sat_writer.h"
#include "korvidan/geometry/acis_transform.h"

namespace {

// A version 7 model of about `bytes` bytes: faces, loops, coedges, edges, vertices, points and
// curves in the proportions of a real solid, with reals and counted strings.
std::string make_sat(std::size_t bytes) {
  std::string text =
      "21800 0 1 0\n@6 Orvane @17 ACIS 218.0.1.8630 @24 Mon Jun 18 10:04:51 2018\n1 1e-06 1e-10\n";
  text += "body $-1 -1 $-1 $1 $-1 $2 #\nlump $-1 -1 $-1 $-1 $3 $0 #\n";
  text += "transform $-1 -1 1 0 0 0 1 0 0 0 1 0 0 0 1 rotate no_reflect no_shear #\n";
  for (int i = 0; text.size() < bytes; ++i) {
    const std::string n = std::to_string(i);
    const std::string x = std::to_string(i * 0.37 - 1250.125);
    text += "face $-1 -1 $-1 $" + n + " $" + n + " $-1 $" + n + " forward single #\n";
    text += "coedge $-1 -1 $-1 $" + n + " $" + n + " $-1 $" + n + " reversed $" + n + " $-1 #\n";
    text +=
        "edge $-1 -1 $-1 $" + n + " -3.14159 $" + n + " 2.71828 $" + n + " $" + n + " forward @7 unknown #\n";
    text += "vertex $-1 -1 $-1 $" + n + " $" + n + " #\n";
    text += "point $-1 -1 $-1 " + x + " 3983.339979056661832 " + x + " #\n";
    text += "straight-curve $-1 -1 $-1 " + x + " 0.5 0 1 0 0 I I #\n";
  }
  text += "End-of-ACIS-data\n";
  return text;
}

void BM_ParseSat1MB(benchmark::State& state) {
  const std::string text = make_sat(1 << 20);
  for (auto _ : state) {
    auto model = korvidan::parse_sat(text);
    benchmark::DoNotOptimize(model);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_ParseSat1MB)->Unit(benchmark::kMillisecond);

void BM_ParseTransformWriteSat1MB(benchmark::State& state) {
  const std::string text = make_sat(1 << 20);
  const korvidan::Matrix4 m = korvidan::Matrix4::translation({10, 20, 30});
  for (auto _ : state) {
    auto model = korvidan::parse_sat(text);
    korvidan::compose_acis_transform(*model, m);
    std::string out = korvidan::normalize_sat_text(korvidan::write_sat(*model));
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_ParseTransformWriteSat1MB)->Unit(benchmark::kMillisecond);

}  // namespace
