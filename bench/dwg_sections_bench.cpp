// The time to extract every section of every corpus drawing (file header step included), with the
// shared pool and with one thread; and crafted sections whose cost must stay linear in their size:
// an R2004 section of many pages whose headers each claim the rest of the file, and data store
// sections of nested segments, of entry windows that go back and forth, or of many blobs of one
// signature. And whole reads of small files whose sections expand to tens of MB of repeats: an
// R2007 handles section of one block of 1,023 handles over and over (16 KB, 60 MB), an R2004
// classes section of millions of records of one class (129 KB, 32 MB), an R2007 objects section of
// one LWPOLYLINE of millions of points of 4 bits (2.7 KB, 6 MB), and R2007 sections that list the
// same page thousands of times after their end (117 KB), and the worst inputs of a few kilobytes
// that reach the least allowance of a 64-bit read. Each reports the time of the process's first read
// and the growth of the resident peak over it (run the benchmark alone, --benchmark_filter=<name>,
// for a fresh process), what the read took of its allowance and whether it was cut, and its time
// and peak per byte held.

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <chrono>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include "bench/peak_memory.h"
#include "fuzz/count_claim_inputs.h"
#include "korvidan/io/dwg/dwg_reader/data_store.h"
#include "korvidan/io/dwg/dwg_reader/file_header.h"
#include "korvidan/io/dwg/dwg_reader/read_dwg.h"
#include "korvidan/io/dwg/dwg_reader/section_extraction.h"
#include "korvidan/support/work_pool.h"
#include "testing/corpus.h"
#include "testing/dwg_container_writer.h"

namespace {

using namespace korvidan;

const std::vector<std::vector<uint8_t>>& corpus() {
  static const std::vector<std::vector<uint8_t>> files = [] {
    std::vector<std::vector<uint8_t>> out;
    for (const auto& path : orvane::testing::corpus_files("dwg", ".dwg")) {
      if (auto bytes = orvane::testing::read_file(path)) out.push_back(std::move(*bytes));
    }
    return out;
  }();
  return files;
}

// Extracts every named section of one file; returns the bytes extracted.
uint64_t extract_all(const std::vector<uint8_t>& file) {
  DwgReadInput input;
  input.data = file;
  const Result<DwgContainerState> state = read_dwg_file_header(input);
  if (!state) return 0;
  std::vector<std::string> names;
  for (const auto& [name, location] : state->section_directory.entries) names.push_back(name);
  for (const SectionDescriptor& d : state->sections) names.push_back(d.name);
  uint64_t total = 0;
  for (const std::string& name : names) {
    if (const Result<std::vector<uint8_t>> bytes = read_sections_parallel(input, name, *state))
      total += bytes->size();
  }
  return total;
}

void run(benchmark::State& state, WorkPool& pool) {
  if (corpus().empty()) {
    state.SkipWithError("the drawing corpus is absent");
    return;
  }
  const ScopedWorkPool use(pool);
  uint64_t bytes = 0;
  for (auto _ : state) {
    for (const auto& file : corpus()) bytes += extract_all(file);
  }
  state.SetBytesProcessed(static_cast<int64_t>(bytes));
  state.counters["files"] = static_cast<double>(corpus().size());
}

void BM_ExtractCorpusSections(benchmark::State& state) {
  run(state, shared_work_pool());
}
BENCHMARK(BM_ExtractCorpusSections)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ExtractCorpusSectionsOneThread(benchmark::State& state) {
  static WorkPool one(1);
  run(state, one);
}
BENCHMARK(BM_ExtractCorpusSectionsOneThread)->Unit(benchmark::kMillisecond)->UseRealTime();

// An objects section of `pages` pages of about 100 bytes, each an AC18 stream of long matches that
// never ends, and each page's header claiming the data up to the end of the file. The section and
// page sizes are as large as the pages' bytes allow.
std::vector<uint8_t> file_of_overreaching_pages(int pages) {
  std::vector<uint8_t> stream = {0x01, 'a', 'b', 'c', 'd'};  // a literal run of four bytes
  for (int i = 0; i < 9; ++i) {
    // A long match of 33 + 5 * 255 + 255 bytes at distance 1, without literals after it.
    stream.insert(stream.end(), {0x20, 0, 0, 0, 0, 0, 0xFF, 0x00, 0x00});
  }
  orvane::testing::PagedRawSection section;
  section.name = "AcDb:AcDbObjects";
  section.page_size = 16 * 1024 * 1024;
  section.size = static_cast<uint64_t>(pages) * 16 * 1024;
  for (int i = 0; i < pages; ++i) {
    section.pages.push_back(stream);
    section.start_offsets.push_back(static_cast<uint64_t>(i) * 16 * 1024);
  }
  orvane::testing::PagedFile paged = orvane::testing::write_paged_file("AC1018", 30, {section});
  std::vector<uint8_t>& file = paged.bytes;
  for (int i = 0; i < pages; ++i) {
    const uint64_t page = paged.data_page_offsets[0][static_cast<std::size_t>(i)];
    orvane::testing::set_ac18_page_header_word(file, page, 0x08,
                                               static_cast<uint32_t>(file.size() - page - 32));
  }
  return file;
}

// Fail-safe mode, as the loader's second read: pages that fall short are noted and the rest read.
void BM_ExtractOverreachingPages(benchmark::State& state) {
  const std::vector<uint8_t> file = file_of_overreaching_pages(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    DwgReadInput input;
    input.data = file;
    input.fail_safe = true;
    const Result<DwgContainerState> container = read_dwg_file_header(input);
    if (!container) {
      state.SkipWithError("the crafted file does not open");
      return;
    }
    benchmark::DoNotOptimize(read_sections_parallel(input, "AcDb:AcDbObjects", *container));
  }
  state.counters["file_bytes"] = static_cast<double>(file.size());
}
BENCHMARK(BM_ExtractOverreachingPages)
    ->Arg(100)
    ->Arg(200)
    ->Arg(800)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

std::vector<uint8_t> asm_blob(std::size_t body) {
  constexpr std::string_view kStart = "ASM BinaryFile";
  constexpr uint8_t kEnd[] = {0x0E, 0x03, 'E', 'n', 'd',  0x0E, 0x02, 'o', 'f', 0x0E,
                              0x03, 'A',  'S', 'M', 0x0D, 0x04, 'd',  'a', 't', 'a'};
  std::vector<uint8_t> out(kStart.size() + body + sizeof(kEnd), 'x');
  std::copy(kStart.begin(), kStart.end(), out.begin());
  std::copy(std::begin(kEnd), std::end(kEnd), out.end() - static_cast<std::ptrdiff_t>(sizeof(kEnd)));
  return out;
}

void put_le(std::vector<uint8_t>& b, std::size_t at, uint64_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) b[at + static_cast<std::size_t>(i)] = static_cast<uint8_t>(v >> (8 * i));
}

// `segments` data segments, each inside the one before and reaching to the section's end, whose two
// entries all point at the same two blobs after them.
std::vector<uint8_t> nested_segments(std::size_t segments, std::size_t blob_body) {
  const std::vector<uint8_t> blob = asm_blob(blob_body);
  std::vector<uint8_t> section;
  constexpr std::size_t kHead = 48 + 2 * 20;
  for (std::size_t k = 0; k < segments; ++k) {
    std::vector<uint8_t> head(kHead, 0);
    const uint8_t tag[8] = {0xAC, 0xD5, '_', 'd', 'a', 't', 'a', '_'};
    std::copy(std::begin(tag), std::end(tag), head.begin());
    put_le(head, 16, ~uint64_t{0}, 8);
    for (std::size_t m = 0; m < 2; ++m) {
      put_le(head, 48 + 20 * m, 20, 4);
      put_le(head, 48 + 20 * m + 8, k, 4);
      put_le(head, 48 + 20 * m + 16, (segments - 1 - k) * kHead + m * blob.size(), 4);
    }
    section.insert(section.end(), head.begin(), head.end());
  }
  for (int i = 0; i < 2; ++i) section.insert(section.end(), blob.begin(), blob.end());
  return section;
}

void BM_DataStoreNestedSegments(benchmark::State& state) {
  const std::vector<uint8_t> section = nested_segments(static_cast<std::size_t>(state.range(0)), 16 * 1024);
  for (auto _ : state) benchmark::DoNotOptimize(read_acds_prototype(section, {}));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(section.size()));
}
BENCHMARK(BM_DataStoreNestedSegments)
    ->Arg(500)
    ->Arg(1000)
    ->Arg(2000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// One data segment of `size` bytes, half of them an entry table whose data offsets alternate 0 and
// D, half the data: every other window is the whole data, which holds no blob. A search per window
// would read the data once per entry.
std::vector<uint8_t> alternating_windows(std::size_t size) {
  const std::size_t entries = size / 2 / 20;
  const std::size_t data = size - 48 - 20 * entries;
  std::vector<uint8_t> section(size, 'x');
  const uint8_t tag[8] = {0xAC, 0xD5, '_', 'd', 'a', 't', 'a', '_'};
  std::copy(std::begin(tag), std::end(tag), section.begin());
  put_le(section, 16, size, 8);
  for (std::size_t m = 0; m < entries; ++m) {
    put_le(section, 48 + 20 * m, 20, 4);
    put_le(section, 48 + 20 * m + 8, 0x100 + m, 4);
    put_le(section, 48 + 20 * m + 16, m % 2 == 0 ? 0 : data, 4);
  }
  return section;
}

void BM_DataStoreAlternatingWindows(benchmark::State& state) {
  const std::vector<uint8_t> section = alternating_windows(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(read_acds_prototype(section, {}));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(section.size()));
}
BENCHMARK(BM_DataStoreAlternatingWindows)
    ->Arg(136'000)
    ->Arg(546'000)
    ->Arg(1'100'000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// Blobs of the one signature only: the other is never found, and must not be searched for again
// and again to the section's end.
void BM_DataStoreScanOneSignature(benchmark::State& state) {
  std::vector<uint8_t> section;
  while (section.size() < static_cast<std::size_t>(state.range(0))) {
    const std::vector<uint8_t> blob = asm_blob(30);
    section.insert(section.end(), blob.begin(), blob.end());
  }
  for (auto _ : state) benchmark::DoNotOptimize(scan_acis_blobs(section));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(section.size()));
}
BENCHMARK(BM_DataStoreScanOneSignature)
    ->Arg(300'000)
    ->Arg(600'000)
    ->Arg(1'200'000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// A whole read of a crafted file, in fail-safe mode as the loader's second read (both modes read
// the handles and classes sections alike), with the least allowance of a read in a 64-bit process
// (1 GiB; the service's is larger on a larger machine, and what a read costs follows what it holds):
// the time per read, and the time of the first read with the resident peak it added to what the
// process held before it (later reads run on memory the allocator kept, so their peaks say more
// about the allocator than about the read). Also what the read kept (the entries of the handle map,
// the records of the class list, the entities), what it took of its allowance, and its time and
// resident peak per byte held, to set beside the large corpus drawing's (read_dwg_bench.cpp): the
// worst inputs of a few kilobytes must cost no more than twice its time per byte held.
void read_crafted(benchmark::State& state, const std::vector<uint8_t>& file) {
  struct Kept {
    uint64_t map_entries = 0;
    uint64_t classes = 0;
    uint64_t entities = 0;
    uint64_t charged = 0;
    uint64_t limit = 0;
    bool cut = false;
  };
  const auto read = [&] {
    DwgReadInput input;
    input.data = file;
    input.fail_safe = true;
    input.allowance_fixed = kReadAllowanceLeastBytes;
    Result<DwgReadResult> result = read_dwg(std::move(input));
    if (!result) return Kept{};
    return Kept{result->summary.handle_count,    result->document.classes.records.size(),
                result->summary.entity_count,    result->summary.allowance_charged,
                result->summary.allowance_limit, result->summary.allowance_cut};
  };
  malloc_trim(0);
  orvane::bench::reset_peak_memory();
  const double before = orvane::bench::peak_memory_mib();
  const auto start = std::chrono::steady_clock::now();
  Kept kept = read();
  const double first_ms =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  const double first_peak_mib = orvane::bench::peak_memory_mib() - before;
  state.counters["first_read_ms"] = first_ms;
  state.counters["first_read_peak_growth_MiB"] = first_peak_mib;
  double read_ns = 0;
  uint64_t reads = 0;
  for (auto _ : state) {
    const auto at = std::chrono::steady_clock::now();
    kept = read();
    read_ns += std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - at).count();
    ++reads;
  }
  if (kept.charged != 0) {
    const auto held = static_cast<double>(kept.charged);
    state.counters["first_read_ns_per_byte_held"] = first_ms * 1e6 / held;
    state.counters["first_read_peak_growth_per_byte_held"] = first_peak_mib * 1024.0 * 1024.0 / held;
    if (reads != 0) state.counters["ns_per_byte_held"] = read_ns / static_cast<double>(reads) / held;
  }
  state.counters["file_KiB"] = static_cast<double>(file.size()) / 1024.0;
  state.counters["map_entries"] = static_cast<double>(kept.map_entries);
  state.counters["classes"] = static_cast<double>(kept.classes);
  state.counters["entities"] = static_cast<double>(kept.entities);
  state.counters["charged_MiB"] = static_cast<double>(kept.charged) / (1024.0 * 1024.0);
  state.counters["allowance_MiB"] = static_cast<double>(kept.limit) / (1024.0 * 1024.0);
  state.counters["allowance_cut"] = kept.cut ? 1 : 0;
}

// 7,680 blocks of 2,050 bytes a page, 4 pages: a handles section of 62,976,000 bytes.
void BM_ReadRepeatedHandleBlocks(benchmark::State& state) {
  static const std::vector<uint8_t> file = orvane::fuzz::handle_blocks_repeated(7680, 4);
  read_crafted(state, file);
  state.counters["section_MiB"] = 7680.0 * 4 * 2050 / (1024.0 * 1024.0);
}
BENCHMARK(BM_ReadRepeatedHandleBlocks)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// 6,882,949 records of 39 bits: a classes section of 33.6 MB.
void BM_ReadRepeatedClassRecords(benchmark::State& state) {
  constexpr uint64_t kRecords = 6'882'949;
  static const std::vector<uint8_t> file = orvane::fuzz::class_records_repeated(kRecords);
  read_crafted(state, file);
  state.counters["section_MiB"] = (35.0 + 39.0 * kRecords) / 8 / (1024.0 * 1024.0);
}
BENCHMARK(BM_ReadRepeatedClassRecords)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// One LWPOLYLINE of 12,000,000 points of 4 bits each, in one page of 6 MB: a file of 2.7 KB.
void BM_ReadLwPolylineOfRepeatedPoints(benchmark::State& state) {
  static const std::vector<uint8_t> file =
      orvane::fuzz::lwpolyline_of_repeated_vertices(12'000'000, 6'000'100);
  read_crafted(state, file);
}
BENCHMARK(BM_ReadLwPolylineOfRepeatedPoints)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// The same shape in pages of 29,696 bytes: 1,000,000 points, 500 KB of section, from a file of 8 KB.
void BM_ReadLwPolylineOfRepeatedPointsInPages(benchmark::State& state) {
  static const std::vector<uint8_t> file = orvane::fuzz::lwpolyline_of_repeated_vertices(1'000'000, 0x7400);
  read_crafted(state, file);
}
BENCHMARK(BM_ReadLwPolylineOfRepeatedPointsInPages)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseRealTime();

// The worst inputs of a few kilobytes (100 KB at most) that reach the allowance, each with its time
// and resident peak per byte held: whole reads of small R2007 files whose one page expands to
// sections that reach it: an LWPOLYLINE of 100,000,000 points of 4 bits (a section of 50 MB, whose
// points fill the rest of the allowance), the same of 400,000,000 points (a section of 200 MB), and
// 3,000,000 LINE records alike, each under a handle of its own (every entry of the map and every
// record kept costs the allowance its share); and an R2000 file whose handle map names one LINE
// record carrying 100 KB of proxy graphics 20,000 times (each record read copies them).
void BM_ReadWorstLwPolylineReachingTheAllowance(benchmark::State& state) {
  static const std::vector<uint8_t> file =
      orvane::fuzz::lwpolyline_of_repeated_vertices(100'000'000, 50'000'100);
  read_crafted(state, file);
}
BENCHMARK(BM_ReadWorstLwPolylineReachingTheAllowance)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

void BM_ReadWorstSectionPastTheAllowance(benchmark::State& state) {
  static const std::vector<uint8_t> file =
      orvane::fuzz::lwpolyline_of_repeated_vertices(400'000'000, 200'000'100);
  read_crafted(state, file);
}
BENCHMARK(BM_ReadWorstSectionPastTheAllowance)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

void BM_ReadWorstTinyRecords(benchmark::State& state) {
  static const std::vector<uint8_t> file = orvane::fuzz::line_records_repeated(3'000'000);
  read_crafted(state, file);
}
BENCHMARK(BM_ReadWorstTinyRecords)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

void BM_ReadWorstCopiesOfOneRecord(benchmark::State& state) {
  static const std::vector<uint8_t> file = orvane::fuzz::handles_sharing_one_record(20'000, 100'000);
  read_crafted(state, file);
}
BENCHMARK(BM_ReadWorstCopiesOfOneRecord)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

// Six sections of 64 bytes, each listing its own page and 2,600 page ids that the page map puts on
// one page of 1.3 KB, which expands to 1 MiB: a file of 117 KB.
void BM_ReadPagesListedPastSectionEnds(benchmark::State& state) {
  static const std::vector<uint8_t> file = orvane::fuzz::pages_listed_past_section_ends(2600);
  read_crafted(state, file);
}
BENCHMARK(BM_ReadPagesListedPastSectionEnds)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace
