// Decompression throughput of the two DWG page compressions on one core, in bytes of output per
// second, over the compressed pages of the corpus drawings (R2004-style pages for AC18, R2007 pages
// for AC21).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

#include "korvidan/io/dwg/decompressor_ac18.h"
#include "korvidan/io/dwg/decompressor_ac21.h"
#include "korvidan/io/dwg/dwg_reader/file_header.h"
#include "korvidan/io/dwg/dwg_reader/r2004_container.h"
#include "korvidan/io/dwg/dwg_reader/r2007_container.h"
#include "korvidan/io/dwg/reed_solomon.h"
#include "korvidan/support/byte_cursor.h"
#include "testing/corpus.h"

namespace {

using namespace korvidan;

// One compressed page cut out of its drawing, without its 32-byte page header. expected_size is
// the section's max_size, so pages of one section share the same value.
struct Ac18Page {
  std::vector<uint8_t> data;
  uint64_t expected_size = 0;
};

struct Ac21Page {
  std::vector<uint8_t> source;  // de-interleaved compressed bytes with the decoder's slack
  // Kept apart because source is longer than the stream: it also holds the padding and the slack.
  uint32_t compressed_size = 0;
  uint64_t uncompressed_size = 0;
};

struct CorpusPages {
  std::vector<Ac18Page> ac18;
  std::vector<Ac21Page> ac21;
};

// The compressed data pages of every section of every corpus drawing, read once.
const CorpusPages& corpus_pages() {
  // The initializer runs once, on the first call. Both benchmarks make that call before their
  // timing loop, so file reading and Reed-Solomon decoding stay out of the measured time.
  static const CorpusPages pages = [] {
    CorpusPages out;
    for (const auto& path : orvane::testing::corpus_files("dwg", ".dwg")) {
      const auto file = orvane::testing::read_file(path);
      // A drawing that cannot be read, or whose header fails below, is left out; the "pages"
      // counter tells how much input a figure rests on.
      if (!file) continue;
      DwgReadInput input;
      input.data = *file;
      const Result<DwgContainerState> state = read_dwg_file_header(input);
      if (!state) continue;
      for (const SectionDescriptor& section : state->sections) {
        for (const SectionPage& page : section.pages) {
          if (state->r2004_layout && section.encoding == 2) {
            const auto location = state->page_map.find(static_cast<int32_t>(page.page_number));
            // The end() test must come first, as the iterator is dereferenced right after it. The
            // size test keeps the 32-byte header subspan inside the file.
            if (location == state->page_map.end() || location->second.offset + 32 > file->size()) continue;
            const auto header = std::span<const uint8_t>(*file).subspan(location->second.offset, 32);
            const Ac18DataPageHeader h = decode_ac18_data_page_header(header, location->second.offset);
            // data_size comes from the page header, so it is checked against the file before it
            // sizes a span.
            if (location->second.offset + 32 + h.data_size > file->size()) continue;
            const auto data =
                std::span<const uint8_t>(*file).subspan(location->second.offset + 32, h.data_size);
            // The bytes are copied because file lives for one turn of the loop, while the pages
            // last as long as the process.
            out.ac18.push_back(
                {std::vector<uint8_t>(data.begin(), data.end()), static_cast<uint64_t>(section.max_size)});
          } else if (!state->r2004_layout && section.encoding != 1 &&
                     page.compressed_size != page.uncompressed_size) {
            const auto location =
                state->page_map.find(static_cast<int32_t>(static_cast<uint32_t>(page.page_number)));
            if (location == state->page_map.end()) continue;
            // The 251 here and the one given to reed_solomon_decode must agree, as the decoder
            // takes its codeword count and input length from this geometry.
            const Result<Ac21PageGeometry> g = ac21_page_geometry(page.compressed_size, 1, 251);
            if (!g) continue;
            // Offsets in this layout count from kAc21PageAreaOffset; in the branch above they are
            // used as file positions directly.
            const uint64_t at = kAc21PageAreaOffset + location->second.offset;
            if (at + g->encoded_size > file->size()) continue;
            Ac21Page p;
            // resize zero-fills, and the decoder is given only the first padded_size bytes, so the
            // 64 bytes after them stay zero.
            p.source.resize(g->padded_size + 64);
            reed_solomon_decode(std::span<const uint8_t>(*file).subspan(at, g->encoded_size),
                                std::span<uint8_t>(p.source).first(g->padded_size), g->codeword_count, 251);
            p.compressed_size = static_cast<uint32_t>(page.compressed_size);
            p.uncompressed_size = page.uncompressed_size;
            out.ac21.push_back(std::move(p));
          }
        }
      }
    }
    return out;
  }();
  return pages;
}

void BM_DecompressAc18(benchmark::State& state) {
  const auto& pages = corpus_pages().ac18;
  if (pages.empty()) {
    state.SkipWithError("the drawing corpus is absent");
    return;
  }
  uint64_t produced = 0;
  for (auto _ : state) {
    for (const Ac18Page& page : pages) {
      // Each call returns a new vector, so its allocation is part of the measured time; the AC21
      // benchmark reuses one buffer instead.
      const std::vector<uint8_t> out = decompress_ac18(page.data, page.expected_size);
      produced += out.size();
      benchmark::DoNotOptimize(out.data());
    }
  }
  // produced has grown over all iterations, which is the total that SetBytesProcessed expects.
  state.SetBytesProcessed(static_cast<int64_t>(produced));
  state.counters["pages"] = static_cast<double>(pages.size());
}
BENCHMARK(BM_DecompressAc18);

void BM_DecompressAc21(benchmark::State& state) {
  const auto& pages = corpus_pages().ac21;
  if (pages.empty()) {
    state.SkipWithError("the drawing corpus is absent");
    return;
  }
  uint64_t largest = 0;
  for (const Ac21Page& page : pages) largest = std::max(largest, page.uncompressed_size);
  // Sized once for the largest page, so first() below stays in range for each page: with pages of
  // 1,000 and 4,000 bytes the buffer has 4,064, and the smaller page is given 1,064 of them.
  std::vector<uint8_t> out(largest + 64);
  uint64_t produced = 0;
  for (auto _ : state) {
    for (const Ac21Page& page : pages) {
      const auto destination = std::span<uint8_t>(out).first(page.uncompressed_size + 64);
      const Ac21Status status = decompress_ac21(page.source, 0, page.compressed_size, destination);
      benchmark::DoNotOptimize(status);
      benchmark::DoNotOptimize(out.data());
      produced += page.uncompressed_size;
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(produced));
  state.counters["pages"] = static_cast<double>(pages.size());
}
BENCHMARK(BM_DecompressAc21);

}  // namespace
