// A whole DXF read of the large benchmark drawing into a Document: sections, tables, blocks and its
// 200,000 model-space entities, with the passes that follow the read. Reports the time per read,
// the file size, the entities read, and the peak resident memory of the process during the reads
// (the file's bytes included), also as a multiple of the file size.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench/peak_memory.h"
#include "korvidan/io/dxf/reader/dxf_reader.h"

namespace {

const std::filesystem::path kBigDxf = std::filesystem::path(ORVANE_CORPUS_DIR) / "big" / "big200k.dxf";

std::optional<std::vector<uint8_t>> read_bytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void BM_ReadBigDxf(benchmark::State& state) {
  std::optional<std::vector<uint8_t>> bytes = read_bytes(kBigDxf);
  if (!bytes) {
    state.SkipWithError("the benchmark drawing big/big200k.dxf is absent");
    return;
  }
  const double file_mib = static_cast<double>(bytes->size()) / (1024.0 * 1024.0);
  std::size_t entities = 0;
  orvane::bench::reset_peak_memory();
  for (auto _ : state) {
    // The reader borrows the bytes, as the preview does with a mapped file.
    korvidan::DxfCodeReader reader = korvidan::DxfCodeReader::text(*bytes);
    korvidan::Result<korvidan::DxfReadOutcome> outcome = korvidan::read_dxf(
        korvidan::DxfReadRequest{std::nullopt, false, std::move(reader), bytes->size() / 300});
    if (!outcome) {
      state.SkipWithError(outcome.error().to_string().c_str());
      return;
    }
    entities = outcome->document.entities.size();
    benchmark::DoNotOptimize(entities);
  }
  const double peak = orvane::bench::peak_memory_mib();
  state.counters["file_MiB"] = file_mib;
  state.counters["entities"] = static_cast<double>(entities);
  state.counters["peak_MiB"] = peak;
  state.counters["peak_per_file_size"] = peak / file_mib;
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes->size()));
}
BENCHMARK(BM_ReadBigDxf)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
