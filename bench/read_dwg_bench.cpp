// Whole DWG reads through read_dwg: the large benchmark drawing on one thread and on the shared
// pool, with the peak resident memory against the file's size, and every corpus drawing, one
// benchmark per file and one for all of them together.
// - BM_ReadBig200kCold: the first read in a fresh process on the shared pool, what the parser
//   service pays (the pool's threads start inside it). It runs first; run it alone
//   (--benchmark_filter=Cold) for a true cold figure. Under `taskset` the pool has as many threads
//   as the cores allowed (the pool_threads counter).
// - Every benchmark of the large drawing also reports where a read spends its time: one counter per
//   step of the read (file header, sections, catalogue, record decoding and merge, the passes after
//   it), in milliseconds per read, as the read's phase timer hears them.
// - The large drawing's time is that of read_dwg until it returns; giving the document back
//   afterwards is not timed with it but reported apart (ms_release_document).
// - BM_ReadBig200kFailSafeRetryPeak: the peak memory of the retry rule's two reads against one.
// - Every benchmark of the large drawing reports the share of the read's allowance that it holds
//   (allowance_share, bytes held over the limit; read_input.h), and so do the BM_ReadCompressed
//   benchmarks: small drawings whose pages compress far better than an ordinary drawing's, which a
//   read once cut short (a blank picture of 256 KB, 8 MB or 150 MB between two LINEs, a polyline of
//   2,000 points on a circle beside a blank picture of 2 MB, a polyline whose first point repeats
//   40,000 times before a square, 150,000 LINEs with extended data), each with the time of the
//   process's first read of it. Every read also reports its time per byte it holds
//   (ns_per_byte_held), beside which bench/dwg_sections_bench.cpp sets the worst small inputs'.

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "bench/peak_memory.h"
#include "korvidan/io/dwg/dwg_reader/read_dwg.h"
#include "korvidan/support/work_pool.h"
#include "testing/compressed_drawings.h"
#include "testing/corpus.h"

namespace {

using namespace korvidan;

// Milliseconds per step of the read, summed over the reads that were timed.
using PhaseTotals = std::map<std::string, double, std::less<>>;

Result<DwgReadResult> read_file_once(const std::vector<uint8_t>& file, PhaseTotals* phases) {
  DwgReadInput input;
  input.data = file;
  if (phases != nullptr) {
    input.phase_timer = std::make_shared<const PhaseTimer>(
        [phases](std::string_view phase, std::chrono::nanoseconds elapsed) {
          const auto at = phases->try_emplace(std::string(phase), 0.0).first;
          at->second += std::chrono::duration<double, std::milli>(elapsed).count();
        });
  }
  return read_dwg(std::move(input));
}

uint64_t read_once(const std::vector<uint8_t>& file) {
  const Result<DwgReadResult> read = read_file_once(file, nullptr);
  return read ? read->summary.records_built : 0;
}

// What a read kept and what it took of its allowance, and the wall time of the reads timed.
struct ReadFigures {
  uint64_t records = 0;
  uint64_t charged = 0;
  uint64_t limit = 0;
  bool cut = false;
  double read_ns = 0;  // per read
};

ReadFigures figures_of(const Result<DwgReadResult>& read) {
  if (!read) return {};
  const DwgReadSummary& s = read->summary;
  return {s.records_built, s.allowance_charged, s.allowance_limit, s.allowance_cut};
}

// The time of a read per byte it holds of its allowance: what bounds the cost of the worst small
// inputs (bench/dwg_sections_bench.cpp) is that figure, set beside this drawing's.
void report_time_per_byte_held(benchmark::State& state, const ReadFigures& figures) {
  if (figures.charged != 0)
    state.counters["ns_per_byte_held"] = figures.read_ns / static_cast<double>(figures.charged);
}

void report_allowance(benchmark::State& state, const ReadFigures& figures) {
  state.counters["allowance_share"] =
      figures.limit == 0 ? 0.0 : static_cast<double>(figures.charged) / static_cast<double>(figures.limit);
  state.counters["allowance_held_MiB"] = static_cast<double>(figures.charged) / (1024.0 * 1024.0);
  state.counters["allowance_MiB"] = static_cast<double>(figures.limit) / (1024.0 * 1024.0);
  state.counters["allowance_cut"] = figures.cut ? 1 : 0;
}

// Reads the file once per iteration, timing read_dwg alone; the document is given back with the
// timer paused and that time is added to `release_ms`.
ReadFigures read_timed(benchmark::State& state, const std::vector<uint8_t>& file, PhaseTotals& phases,
                       double& release_ms) {
  ReadFigures figures;
  double read_ns = 0;
  uint64_t reads = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    std::optional<Result<DwgReadResult>> read(read_file_once(file, &phases));
    read_ns += std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count();
    ++reads;
    state.PauseTiming();
    figures = figures_of(*read);
    const auto before = std::chrono::steady_clock::now();
    read.reset();
    release_ms += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - before).count();
    state.ResumeTiming();
  }
  figures.read_ns = reads == 0 ? 0 : read_ns / static_cast<double>(reads);
  return figures;
}

void report_phases(benchmark::State& state, const PhaseTotals& phases, double release_ms) {
  const double reads = static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
  for (const auto& [phase, ms] : phases) state.counters["ms_" + phase] = ms / reads;
  state.counters["ms_release_document"] = release_ms / reads;
}

const std::vector<uint8_t>& big_drawing() {
  static const std::vector<uint8_t> bytes = [] {
    for (const auto& path : orvane::testing::corpus_files("big", ".dwg")) {
      if (path.filename() == "big200k_r2000.dwg")
        return orvane::testing::read_file(path).value_or(std::vector<uint8_t>{});
    }
    return std::vector<uint8_t>{};
  }();
  return bytes;
}

void BM_ReadBig200kCold(benchmark::State& state) {
  const std::vector<uint8_t>& file = big_drawing();
  if (file.empty()) {
    state.SkipWithError("big/big200k_r2000.dwg of the drawing corpus is absent");
    return;
  }
  PhaseTotals phases;
  double release_ms = 0;
  const ReadFigures figures = read_timed(state, file, phases, release_ms);
  state.counters["records"] = static_cast<double>(figures.records);
  state.counters["pool_threads"] = static_cast<double>(shared_work_pool().thread_count());
  report_phases(state, phases, release_ms);
  report_allowance(state, figures);
  report_time_per_byte_held(state, figures);
}
// Registered first, so that it is the process's first read.
BENCHMARK(BM_ReadBig200kCold)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

void read_big(benchmark::State& state, WorkPool& pool) {
  const std::vector<uint8_t>& file = big_drawing();
  if (file.empty()) {
    state.SkipWithError("big/big200k_r2000.dwg of the drawing corpus is absent");
    return;
  }
  const ScopedWorkPool use(pool);
  orvane::bench::reset_peak_memory();
  const double before = orvane::bench::peak_memory_mib();
  PhaseTotals phases;
  double release_ms = 0;
  const ReadFigures figures = read_timed(state, file, phases, release_ms);
  report_phases(state, phases, release_ms);
  report_allowance(state, figures);
  report_time_per_byte_held(state, figures);
  const double file_mib = static_cast<double>(file.size()) / (1024.0 * 1024.0);
  state.counters["records"] = static_cast<double>(figures.records);
  state.counters["file_MiB"] = file_mib;
  state.counters["peak_MiB"] = orvane::bench::peak_memory_mib();
  state.counters["peak_growth_per_file_size"] = (orvane::bench::peak_memory_mib() - before) / file_mib;
  if (figures.charged != 0) {
    state.counters["peak_growth_per_byte_held"] =
        (orvane::bench::peak_memory_mib() - before) * 1024.0 * 1024.0 / static_cast<double>(figures.charged);
  }
  state.counters["pool_threads"] = static_cast<double>(pool.thread_count());
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * file.size()));
}

void BM_ReadBig200kOneThread(benchmark::State& state) {
  static WorkPool one(1);
  read_big(state, one);
}
BENCHMARK(BM_ReadBig200kOneThread)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ReadBig200kPool(benchmark::State& state) {
  read_big(state, shared_work_pool());
}
BENCHMARK(BM_ReadBig200kPool)->Unit(benchmark::kMillisecond)->UseRealTime();

// The retry rule over a normal read that lost its objects and the fail-safe read that stands in
// for it: the large drawing read twice, the first read told as one that lost its objects (its
// objects_decoded cleared, the warning added). The peak resident memory of the two reads against
// that of one read shows whether the first read's document is still held while the second runs.
void BM_ReadBig200kFailSafeRetryPeak(benchmark::State& state) {
  const std::vector<uint8_t>& file = big_drawing();
  if (file.empty()) {
    state.SkipWithError("big/big200k_r2000.dwg of the drawing corpus is absent");
    return;
  }
  const auto read_as = [&](bool fail_safe) {
    DwgReadInput input;
    input.data = file;
    input.fail_safe = fail_safe;
    Result<DwgReadResult> read = read_dwg(std::move(input));
    if (read && !fail_safe) {
      read->summary.objects_decoded = false;
      read->summary.diagnostics.push(
          make_diagnostic("objects-extract-failed", DiagnosticCategory::Section, "objects lost"));
    }
    return read;
  };
  // Growth of the resident peak over what is resident when it starts, with the memory that earlier
  // reads gave back returned to the system first: otherwise that memory is reused unseen.
  const auto peak_growth = [](const auto& run) {
    malloc_trim(0);
    orvane::bench::reset_peak_memory();
    const double start = orvane::bench::peak_memory_mib();
    run();
    return orvane::bench::peak_memory_mib() - start;
  };
  const double one_read = peak_growth([&] { benchmark::DoNotOptimize(read_once(file)); });
  double retry = 0;
  for (auto _ : state) {
    retry = std::max(retry, peak_growth([&] {
                       const Result<DwgReadResult> read = read_dwg_with_fail_safe_retry_by(read_as);
                       benchmark::DoNotOptimize(read);
                     }));
  }
  state.counters["one_read_peak_growth_MiB"] = one_read;
  state.counters["retry_peak_growth_MiB"] = retry;
}
BENCHMARK(BM_ReadBig200kFailSafeRetryPeak)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// A small drawing whose pages compress well: the time of the process's first read of it (run the
// benchmark alone, --benchmark_filter=<name>, for a fresh process), then reads per iteration, and
// the share of its allowance that the read holds.
void read_compressed(benchmark::State& state, const std::vector<uint8_t>& file) {
  const auto start = std::chrono::steady_clock::now();
  ReadFigures figures = figures_of(read_file_once(file, nullptr));
  state.counters["first_read_ms"] =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  double read_ns = 0;
  uint64_t reads = 0;
  for (auto _ : state) {
    const auto at = std::chrono::steady_clock::now();
    figures = figures_of(read_file_once(file, nullptr));
    read_ns += std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - at).count();
    ++reads;
  }
  figures.read_ns = reads == 0 ? 0 : read_ns / static_cast<double>(reads);
  report_time_per_byte_held(state, figures);
  state.counters["file_KiB"] = static_cast<double>(file.size()) / 1024.0;
  state.counters["records"] = static_cast<double>(figures.records);
  report_allowance(state, figures);
}

void BM_ReadCompressedBlankPicture256KiB(benchmark::State& state) {
  static const std::vector<uint8_t> file = orvane::testing::lines_around_blank_picture(256 << 10);
  read_compressed(state, file);
}
BENCHMARK(BM_ReadCompressedBlankPicture256KiB)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ReadCompressedBlankPicture8MiB(benchmark::State& state) {
  static const std::vector<uint8_t> file = orvane::testing::lines_around_blank_picture(8 << 20);
  read_compressed(state, file);
}
BENCHMARK(BM_ReadCompressedBlankPicture8MiB)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ReadCompressedCircleBesidePicture(benchmark::State& state) {
  static const std::vector<uint8_t> file = orvane::testing::circle_beside_blank_picture(2000, 2 << 20);
  read_compressed(state, file);
}
BENCHMARK(BM_ReadCompressedCircleBesidePicture)->Unit(benchmark::kMillisecond)->UseRealTime();

// The two drawings a fitted allowance cut: a blank picture of 150 MB between two LINEs (a file of
// about 1 MB), whose records were all lost to the charge of a copy of the whole objects section
// taken before any record was read; and 150,000 LINEs with the same extended data of one string
// and 60 integers each (a file of 3 MB), whose document holds some 500 MB. Both are read whole.
void BM_ReadCompressedBlankPicture150MB(benchmark::State& state) {
  static const std::vector<uint8_t> file = orvane::testing::lines_around_blank_picture(150'000'000);
  read_compressed(state, file);
}
BENCHMARK(BM_ReadCompressedBlankPicture150MB)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_ReadCompressedLinesWithExtendedData(benchmark::State& state) {
  static const std::vector<uint8_t> file = orvane::testing::lines_with_extended_data(150'000, 60);
  read_compressed(state, file);
}
BENCHMARK(BM_ReadCompressedLinesWithExtendedData)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseRealTime();

void BM_ReadCompressedRepeatedPointThenSquare(benchmark::State& state) {
  static const std::vector<uint8_t> file = orvane::testing::square_after_repeated_point(40000);
  read_compressed(state, file);
}
BENCHMARK(BM_ReadCompressedRepeatedPointThenSquare)->Unit(benchmark::kMillisecond)->UseRealTime();

struct CorpusFile {
  std::string name;
  std::vector<uint8_t> bytes;
};

const std::vector<CorpusFile>& corpus() {
  static const std::vector<CorpusFile> files = [] {
    std::vector<CorpusFile> out;
    for (const auto& path : orvane::testing::corpus_files("dwg", ".dwg")) {
      if (auto bytes = orvane::testing::read_file(path))
        out.push_back({path.filename().string(), std::move(*bytes)});
    }
    return out;
  }();
  return files;
}

void BM_ReadCorpusTotal(benchmark::State& state) {
  if (corpus().empty()) {
    state.SkipWithError("the drawing corpus is absent");
    return;
  }
  uint64_t bytes = 0;
  for (auto _ : state) {
    for (const CorpusFile& file : corpus()) {
      benchmark::DoNotOptimize(read_once(file.bytes));
      bytes += file.bytes.size();
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(bytes));
  state.counters["files"] = static_cast<double>(corpus().size());
}
BENCHMARK(BM_ReadCorpusTotal)->Unit(benchmark::kMillisecond)->UseRealTime();

// One benchmark per corpus drawing, registered before the benchmarks run.
const bool kPerFileRegistered = [] {
  for (std::size_t i = 0; i < corpus().size(); ++i) {
    benchmark::RegisterBenchmark(("BM_ReadCorpusFile/" + corpus()[i].name).c_str(),
                                 [i](benchmark::State& state) {
                                   for (auto _ : state)
                                     benchmark::DoNotOptimize(read_once(corpus()[i].bytes));
                                 })
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
  }
  return true;
}();

}  // namespace
