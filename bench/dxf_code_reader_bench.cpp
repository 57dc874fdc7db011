// The DXF code readers alone on the large benchmark drawing: pairs per second, bytes per second and
// heap allocations per pair (expected 0 for the text reader on UTF-8 input: values are views into
// the file buffer). The binary form is made in memory from the same pairs.
#include <bit>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench/allocated_bytes.h"
#include "korvidan/io/dxf/reader/code_reader.h"

namespace {

const std::filesystem::path kBigDxf = std::filesystem::path(ORVANE_CORPUS_DIR) / "big" / "big200k.dxf";

// The file is read on the first call and kept until the process ends, so later calls share one
// buffer and views into it stay valid. Null means that it could not be opened.
const std::vector<uint8_t>* big_text() {
  static const std::optional<std::vector<uint8_t>> bytes = []() -> std::optional<std::vector<uint8_t>> {
    std::ifstream in(kBigDxf, std::ios::binary);
    if (!in) return std::nullopt;
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }();
  return bytes ? &*bytes : nullptr;
}

template <class T>
void put_le(std::vector<uint8_t>& out, T value) {
  // Shifting the unsigned form gives the two's-complement bytes of a negative value, lowest first:
  // int16_t -2 is written as FE FF.
  const auto bits = static_cast<std::make_unsigned_t<T>>(value);
  for (std::size_t i = 0; i < sizeof(T); ++i) out.push_back(static_cast<uint8_t>(bits >> (8 * i)));
}

// The same pairs written as binary DXF with two-byte codes.
const std::vector<uint8_t>* big_binary() {
  static const std::optional<std::vector<uint8_t>> bytes = []() -> std::optional<std::vector<uint8_t>> {
    const std::vector<uint8_t>* text = big_text();
    if (!text) return std::nullopt;
    std::vector<uint8_t> out;
    // The length is explicit because a view made from the literal alone would stop before the
    // final NUL. That NUL is byte 22, after 18 characters of text, CR, LF and 1A.
    const std::string_view sentinel("AutoCAD Binary DXF\r\n\x1a\0", 22);
    out.insert(out.end(), sentinel.begin(), sentinel.end());
    korvidan::DxfCodeReader reader = korvidan::DxfCodeReader::text(*text);
    for (;;) {
      auto next = reader.next_pair();
      // The first test stops on a read error, the second at the end of the pairs.
      if (!next || !*next) break;
      const korvidan::CodePair& p = **next;
      put_le<int16_t>(out, static_cast<int16_t>(p.code));
      switch (korvidan::for_code<korvidan::ValueKind>(p.code)) {
        case korvidan::ValueKind::Bool:
          out.push_back(p.boolean ? 1 : 0);
          break;
        case korvidan::ValueKind::Byte:
        // Byte values take the 16-bit form too: 7 is written as 07 00.
        case korvidan::ValueKind::Int16:
          put_le<int16_t>(out, static_cast<int16_t>(p.integer));
          break;
        case korvidan::ValueKind::Int32:
          put_le<int32_t>(out, static_cast<int32_t>(p.integer));
          break;
        case korvidan::ValueKind::Int64:
          put_le<int64_t>(out, p.integer);
          break;
        case korvidan::ValueKind::Double:
          // The bit pattern is written, not a converted number: 1.0 becomes six zero bytes, then
          // F0 3F.
          put_le<uint64_t>(out, std::bit_cast<uint64_t>(p.real));
          break;
        case korvidan::ValueKind::Chunk:
          out.push_back(0);
          break;
        default:
          // Other values are written as strings ended by a NUL, since no length goes before them.
          out.insert(out.end(), p.value.begin(), p.value.end());
          out.push_back(0);
          break;
      }
    }
    return out;
  }();
  return bytes ? &*bytes : nullptr;
}

void run(benchmark::State& state, const std::vector<uint8_t>* bytes) {
  if (!bytes) {
    state.SkipWithError("the benchmark drawing ../shared/corpus/big/big200k.dxf is absent");
    return;
  }
  uint64_t pairs = 0;
  uint64_t allocations = 0;
  for (auto _ : state) {
    // Each iteration opens a new reader, so it starts again at the first pair of the same bytes.
    korvidan::Result<korvidan::DxfCodeReader> reader = korvidan::DxfCodeReader::open(*bytes);
    if (!reader) {
      state.SkipWithError("the benchmark drawing does not open");
      return;
    }
    // Counting starts once the reader is open: allocations made by open() stay out of the figure,
    // though its time is measured.
    const uint64_t before = orvane::bench::allocations_so_far();
    for (;;) {
      auto next = reader->next_pair();
      if (!next || !*next) break;
      // Using a field of the pair keeps the compiler from dropping the read as unused work.
      benchmark::DoNotOptimize((*next)->real);
      ++pairs;
    }
    allocations += orvane::bench::allocations_so_far() - before;
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes->size()));
  state.counters["pairs_per_second"] =
      benchmark::Counter(static_cast<double>(pairs), benchmark::Counter::kIsRate);
  // Without this test, a run that read no pairs would divide zero by zero and report NaN.
  state.counters["allocations_per_pair"] =
      pairs ? static_cast<double>(allocations) / static_cast<double>(pairs) : 0;
}

void BM_DxfTextCodeReader(benchmark::State& state) {
  run(state, big_text());
}
void BM_DxfBinaryCodeReader(benchmark::State& state) {
  run(state, big_binary());
}

BENCHMARK(BM_DxfTextCodeReader)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DxfBinaryCodeReader)->Unit(benchmark::kMillisecond);

}  // namespace
