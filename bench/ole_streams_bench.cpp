// VBA and property-set streams: decompression throughput of a module-sized MS-OVBA container (aim:
// 300 MB/s of output on one core), and reading plus writing a property set of 10,000 strings (aim:
// under 10 ms). Then compound files crafted at the sizes that once cost seconds, each read once
// (the "/once" figure: run it alone with --benchmark_filter for the first read of a process) and
// warm: a DIFAT that lists one FAT sector a million times (8 MB), a VBA project of 20,000 modules,
// a property set whose 64 section entries all name one section of 100,000 properties, k
// storages that all name one sibling chain of k unallocated entries (files of 1.6, 3.2 and 6.3 MB),
// and 255 nested storages "VBA" that all name one dir stream of 16 MiB decoded (59 KB), whose
// stream is decoded once and only as far as the file's budget for decoded text.
#include <algorithm>
#include <bit>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include <benchmark/benchmark.h>

#include "korvidan/compound_file/compound_file.h"
#include "korvidan/compound_file/property_set.h"
#include "korvidan/compound_file/vba.h"

namespace {

// 1 MiB of output in chunks of a literal-heavy mix: per group of 8 tokens, six literals and two
// copy tokens, about as source text compresses.
std::vector<uint8_t> make_container(std::size_t chunks) {
  std::vector<uint8_t> out = {0x01};
  for (std::size_t c = 0; c < chunks; ++c) {
    std::vector<uint8_t> data;
    std::size_t produced = 0;
    unsigned letter = 0;
    while (produced < 4096) {
      // Past the first 16 bytes, bits 6 and 7 of each flag byte are copies of 6 bytes from 4 back.
      const bool copies = produced >= 16;
      data.push_back(copies ? 0xC0 : 0x00);
      for (int i = 0; i < 6; ++i) data.push_back(static_cast<uint8_t>('a' + letter++ % 26));
      produced += 6;
      for (int k = 0; k < 2; ++k) {
        if (!copies) {
          data.push_back('x');
          produced += 1;
          continue;
        }
        const int bits = std::max(4, static_cast<int>(std::bit_width(produced - 1)));
        const uint16_t token = static_cast<uint16_t>(((4 - 1) << (16 - bits)) | (6 - 3));
        data.push_back(static_cast<uint8_t>(token));
        data.push_back(static_cast<uint8_t>(token >> 8));
        produced += 6;
      }
    }
    const uint16_t header = static_cast<uint16_t>(0xB000 | (data.size() + 2 - 3));
    out.push_back(static_cast<uint8_t>(header));
    out.push_back(static_cast<uint8_t>(header >> 8));
    out.insert(out.end(), data.begin(), data.end());
  }
  return out;
}

void BM_OvbaDecompress(benchmark::State& state) {
  const std::vector<uint8_t> container = make_container(256);
  std::size_t out_bytes = 0;
  for (auto _ : state) {
    auto plain = korvidan::ovba_decompress(container);
    if (!plain) state.SkipWithError("container refused");
    out_bytes = plain ? plain->size() : 0;
    benchmark::DoNotOptimize(plain);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * out_bytes));
}
BENCHMARK(BM_OvbaDecompress);

std::vector<uint8_t> make_property_set(int strings) {
  korvidan::ole_props::PropertySet set;
  korvidan::ole_props::PropertySection section;
  section.properties.push_back({1, {korvidan::ole_props::PropertyValue::I2{1252}}});
  for (int i = 0; i < strings; ++i) {
    section.properties.push_back({static_cast<uint32_t>(i + 2),
                                  {korvidan::ole_props::PropertyValue::CodePageString{
                                      "Property value " + std::to_string(i), "", {}, 1252, 1252}}});
  }
  set.sections.push_back(std::move(section));
  return korvidan::ole_props::write_property_set(set);
}

void BM_PropertySetReadWrite10000Strings(benchmark::State& state) {
  const std::vector<uint8_t> stream = make_property_set(10000);
  for (auto _ : state) {
    auto set = korvidan::ole_props::read_property_set(stream);
    if (!set) state.SkipWithError("set refused");
    auto bytes = korvidan::ole_props::write_property_set(*set);
    benchmark::DoNotOptimize(bytes);
  }
}
BENCHMARK(BM_PropertySetReadWrite10000Strings)->Unit(benchmark::kMillisecond);

void put_u32(std::vector<uint8_t>& bytes, std::size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// An empty root (directory in sector 0, FAT in sector 1) with both header counts the largest
// possible and 16,384 DIFAT sectors from sector 2 on, each listing FAT sector 1 in all 127 slots.
std::vector<uint8_t> repeated_difat_file() {
  korvidan::CompoundContents empty;
  empty.root.name = "Root Entry";
  std::vector<uint8_t> file = korvidan::write_compound_file(empty);
  constexpr uint32_t kDifatSectors = 16384;
  put_u32(file, 44, 0xFFFFFFFF);
  put_u32(file, 68, 2);
  put_u32(file, 72, 0xFFFFFFFF);
  file.resize(512 * (std::size_t{kDifatSectors} + 3), 0);
  for (uint32_t s = 2; s < 2 + kDifatSectors; ++s) {
    const std::size_t at = 512 * (std::size_t{s} + 1);
    for (int i = 0; i < 127; ++i) put_u32(file, at + 4 * i, 1);
    put_u32(file, at + 4 * 127, s + 1 < 2 + kDifatSectors ? s + 1 : korvidan::kEndOfChain);
  }
  return file;
}

void add_dir_record(std::vector<uint8_t>& out, uint16_t id, const std::string& data) {
  out.push_back(static_cast<uint8_t>(id));
  out.push_back(static_cast<uint8_t>(id >> 8));
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(data.size() >> (8 * i)));
  out.insert(out.end(), data.begin(), data.end());
}

// A storage "VBA" of 20,000 module streams named in upper case and the dir stream that lists them.
std::vector<uint8_t> large_vba_project() {
  constexpr int kModules = 20000;
  std::vector<uint8_t> dir;
  add_dir_record(dir, 3, std::string("\xE4\x04", 2));
  korvidan::CompoundStorage vba{"VBA", {}};
  for (int i = 0; i < kModules; ++i) {
    const std::string name = "Module" + std::to_string(i);
    add_dir_record(dir, 25, name);
    add_dir_record(dir, 26, name);
    add_dir_record(dir, 49, std::string(4, '\0'));
    add_dir_record(dir, 43, "");
    const std::vector<uint8_t> source(name.begin(), name.end());
    vba.children.push_back(korvidan::CompoundNode{korvidan::CompoundStream{
        "MODULE" + std::to_string(i),
        korvidan::RawStream{korvidan::split_into_pieces(korvidan::ovba_store_uncompressed(source))}}});
  }
  add_dir_record(dir, 16, "");
  vba.children.push_back(korvidan::CompoundNode{korvidan::CompoundStream{
      "dir", korvidan::RawStream{korvidan::split_into_pieces(korvidan::ovba_store_uncompressed(dir))}}});
  korvidan::CompoundContents contents;
  contents.root.name = "Root Entry";
  contents.root.children.push_back(korvidan::CompoundNode{std::move(vba)});
  return korvidan::write_compound_file(contents);
}

// 64 section entries that all name one section of 100,000 properties (800 KB of stream).
std::vector<uint8_t> shared_section_stream() {
  constexpr uint32_t kProperties = 100000;
  constexpr uint32_t kSections = 64;
  const uint32_t section_at = 28 + 20 * kSections;
  std::vector<uint8_t> stream(section_at + 8 + 8 * std::size_t{kProperties}, 0);
  stream[0] = 0xFE;
  stream[1] = 0xFF;
  put_u32(stream, 24, kSections);
  for (uint32_t j = 0; j < kSections; ++j) put_u32(stream, 28 + 20 * j + 16, section_at);
  put_u32(stream, section_at, static_cast<uint32_t>(stream.size() - section_at));
  put_u32(stream, section_at + 4, kProperties);
  for (uint32_t i = 0; i < kProperties; ++i) {
    put_u32(stream, section_at + 8 + 8 * i, i + 2);
    put_u32(stream, section_at + 12 + 8 * i, 8 + 8 * kProperties);
  }
  return stream;
}

// `k` empty storages in a left chain under the root, each naming as its child the first of `k`
// unallocated entries that form one left chain: 256 bytes of directory per storage.
std::vector<uint8_t> storages_sharing_one_chain(uint32_t k) {
  korvidan::CompoundContents contents;
  contents.root.name = "Root Entry";
  for (uint32_t i = 0; i < 2 * k; ++i) {
    // The number after a letter, appended: GCC 12 at -O3 misreports a literal put before a string
    // (-Wrestrict).
    std::string name(1, i < k ? 'S' : 'c');
    name += std::to_string(i);
    if (i < k) {
      contents.root.children.push_back(
          korvidan::CompoundNode{korvidan::CompoundStorage{std::move(name), {}}});
    } else {
      contents.root.children.push_back(
          korvidan::CompoundNode{korvidan::CompoundStream{std::move(name), korvidan::RawStream{}}});
    }
  }
  std::vector<uint8_t> file = korvidan::write_compound_file(contents);
  // The directory's sectors follow one another in a file the library wrote.
  const std::size_t directory = 512 * (std::size_t{file[48]} + (std::size_t{file[49]} << 8) +
                                       (std::size_t{file[50]} << 16) + (std::size_t{file[51]} << 24) + 1);
  const auto entry = [&](uint32_t id) { return directory + 128 * std::size_t{id}; };
  put_u32(file, entry(0) + 76, 1);
  for (uint32_t id = 1; id <= 2 * k; ++id) {
    const bool storage = id <= k;
    const bool last = id == k || id == 2 * k;
    put_u32(file, entry(id) + 68, last ? korvidan::kNoStream : id + 1);
    put_u32(file, entry(id) + 72, korvidan::kNoStream);
    if (storage) put_u32(file, entry(id) + 76, k + 1);
    if (!storage) file[entry(id) + 66] = 0;  // unallocated
  }
  return file;
}

// A dir stream of one record that decompresses to 16 MiB: a header chunk (the record's id 0xFF and
// size, then 'A' and one copy of 4,089 bytes from 1 back), then 4,095 chunks of 'A' and one copy of
// 4,095: 24,583 bytes. It decodes to one raw record of 16 MiB less 6 bytes.
std::vector<uint8_t> dir_of_16_mib() {
  constexpr uint32_t kChunks = 4096;
  std::vector<uint8_t> out = {0x01};
  const uint32_t size = kChunks * 4096 - 6;
  // Flags 0x80: seven literals, then a copy (offset 1, so 4 offset bits and 12 length bits).
  const std::vector<uint8_t> first = {0x80,
                                      0xFF,
                                      0x00,
                                      static_cast<uint8_t>(size),
                                      static_cast<uint8_t>(size >> 8),
                                      static_cast<uint8_t>(size >> 16),
                                      static_cast<uint8_t>(size >> 24),
                                      'A',
                                      (4089 - 3) & 0xFF,
                                      (4089 - 3) >> 8};
  const std::vector<uint8_t> rest = {0x02, 'A', (4095 - 3) & 0xFF, (4095 - 3) >> 8};
  for (uint32_t c = 0; c < kChunks; ++c) {
    const std::vector<uint8_t>& chunk = c == 0 ? first : rest;
    const uint16_t header = static_cast<uint16_t>(0xB000 | (chunk.size() + 2 - 3));
    out.push_back(static_cast<uint8_t>(header));
    out.push_back(static_cast<uint8_t>(header >> 8));
    out.insert(out.end(), chunk.begin(), chunk.end());
  }
  return out;
}

// `k` storages named "VBA", each inside the one before, that all name one dir stream of 16 MiB
// decoded: storage i lists storage i + 1 and then the dir stream (storage i + 1 has it on its right),
// the innermost the dir stream alone. With k = 255 the file is 59 KB.
std::vector<uint8_t> nested_vba_storages_sharing_one_dir(uint32_t k) {
  korvidan::CompoundStorage inner{"VBA", {}};
  inner.children.push_back(korvidan::CompoundNode{
      korvidan::CompoundStream{"dir", korvidan::RawStream{korvidan::split_into_pieces(dir_of_16_mib())}}});
  for (uint32_t i = 1; i < k; ++i) {
    korvidan::CompoundStorage outer{"VBA", {}};
    outer.children.push_back(korvidan::CompoundNode{std::move(inner)});
    inner = std::move(outer);
  }
  korvidan::CompoundContents contents;
  contents.root.name = "Root Entry";
  contents.root.children.push_back(korvidan::CompoundNode{std::move(inner)});
  std::vector<uint8_t> file = korvidan::write_compound_file(contents);
  // Entries in pre-order: 0 the root, 1 to k the storages from the outside in, k + 1 the dir stream.
  const std::size_t directory = 512 * (std::size_t{file[48]} + (std::size_t{file[49]} << 8) +
                                       (std::size_t{file[50]} << 16) + (std::size_t{file[51]} << 24) + 1);
  const auto entry = [&](uint32_t id) { return directory + 128 * std::size_t{id}; };
  for (uint32_t id = 2; id <= k; ++id) put_u32(file, entry(id) + 72, k + 1);
  return file;
}

void BM_CompoundFileNestedVbaStoragesSharingOneDir(benchmark::State& state) {
  static const std::vector<uint8_t> file = nested_vba_storages_sharing_one_dir(255);
  bool kept_whole = false;
  korvidan::CompoundReadCost cost;
  for (auto _ : state) {
    cost = {};
    korvidan::CompoundFile parsed = korvidan::CompoundFile::parse(file, cost);
    kept_whole = !parsed.contents;  // the stream's bytes, counted once a storage, outgrow the file
    benchmark::DoNotOptimize(parsed);
  }
  state.counters["file_KB"] = static_cast<double>(file.size()) / 1e3;
  state.counters["kept_whole"] = kept_whole ? 1 : 0;
  state.counters["streams_decoded"] = static_cast<double>(cost.streams_decoded);
  state.counters["decoded_MB"] = static_cast<double>(cost.bytes_decoded) / 1e6;
}
BENCHMARK(BM_CompoundFileNestedVbaStoragesSharingOneDir)
    ->Name("CompoundFileNestedVbaStoragesSharingOneDir/once")
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

void BM_CompoundFileStoragesSharingOneChain(benchmark::State& state) {
  const std::vector<uint8_t> file = storages_sharing_one_chain(static_cast<uint32_t>(state.range(0)));
  bool kept_whole = false;
  for (auto _ : state) {
    korvidan::CompoundFile parsed = korvidan::CompoundFile::parse(file);
    kept_whole = !parsed.contents;  // no sound tree: such a file is kept as its bytes
    benchmark::DoNotOptimize(parsed);
  }
  state.counters["file_MB"] = static_cast<double>(file.size()) / 1e6;
  state.counters["kept_whole"] = kept_whole ? 1 : 0;
}
BENCHMARK(BM_CompoundFileStoragesSharingOneChain)
    ->Name("CompoundFileStoragesSharingOneChain/once")
    ->Arg(6200)
    ->Arg(12400)
    ->Arg(24600)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CompoundFileStoragesSharingOneChain)
    ->Arg(6200)
    ->Arg(12400)
    ->Arg(24600)
    ->Unit(benchmark::kMillisecond);

void BM_CompoundFileRepeatedDifat(benchmark::State& state) {
  static const std::vector<uint8_t> file = repeated_difat_file();
  for (auto _ : state) {
    korvidan::CompoundFile parsed = korvidan::CompoundFile::parse(file);
    if (!parsed.contents) state.SkipWithError("file refused");
    benchmark::DoNotOptimize(parsed);
  }
}
BENCHMARK(BM_CompoundFileRepeatedDifat)
    ->Name("CompoundFileRepeatedDifat/once")
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CompoundFileRepeatedDifat)->Unit(benchmark::kMillisecond);

void BM_CompoundFileVbaProject20000Modules(benchmark::State& state) {
  static const std::vector<uint8_t> file = large_vba_project();
  for (auto _ : state) {
    korvidan::CompoundFile parsed = korvidan::CompoundFile::parse(file);
    if (!parsed.contents) state.SkipWithError("file refused");
    benchmark::DoNotOptimize(parsed);
  }
}
BENCHMARK(BM_CompoundFileVbaProject20000Modules)
    ->Name("CompoundFileVbaProject20000Modules/once")
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CompoundFileVbaProject20000Modules)->Unit(benchmark::kMillisecond);

void BM_PropertySetSharedSections(benchmark::State& state) {
  static const std::vector<uint8_t> stream = shared_section_stream();
  for (auto _ : state) {
    auto set = korvidan::ole_props::read_property_set(stream);
    benchmark::DoNotOptimize(set);
  }
}
BENCHMARK(BM_PropertySetSharedSections)
    ->Name("PropertySetSharedSections/once")
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PropertySetSharedSections)->Unit(benchmark::kMillisecond);

}  // namespace
