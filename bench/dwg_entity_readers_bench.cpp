// The DWG read of the large benchmark drawing (big200k_r2000.dwg: 200,000 model-space entities of
// eight kinds) through read_dwg and the document build, and its entity records through the entity
// readers alone.
// - BM_ReadBuildBigDwgCold/<threads>: the first read and build in a fresh process, what the parser
//   service pays. The first one registered runs first; run each alone (--benchmark_filter) for a
//   true cold figure of the other. "one" uses a pool of one thread, "pool" the shared pool.
// - BM_ReadBuildBigDwgWarm: later reads on the shared pool.
// - BM_EntityReadersBig: every entity record framed, its common data read and its reader run, on
//   one thread, without the conversion into the document.
// - BM_TableAttributeClaimsCold / Warm: 1,000 ACAD_TABLE records of a few dozen bytes each (about
//   34 KB of records), each a 1 x 1 grid whose block cell claims 32,767 attributes, framed and read
//   with every table kept, as the document keeps them. Cold is the first pass in a fresh process
//   (run it alone with --benchmark_filter); "file_MiB" is the objects section's size.
// Each reports the peak resident memory of the process (the file's bytes included) and its
// multiple of the file size.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <vector>

#include "bench/peak_memory.h"
#include "korvidan/io/dwg/dwg_reader/read_dwg.h"
#include "korvidan/io/dwg/dwg_stream_readers/object_reader/common_data.h"
#include "korvidan/io/dwg/dwg_stream_readers/object_reader/entities/tables.h"
#include "korvidan/support/work_pool.h"
#include "testing/corpus.h"
#include "testing/dwg_records.h"
#include "testing/entity_reader_dispatch.h"
#include "testing/record_writer.h"

namespace {

using namespace korvidan;

std::vector<uint8_t> big_drawing() {
  for (const auto& path : orvane::testing::corpus_files("big", ".dwg")) {
    if (path.filename() == "big200k_r2000.dwg")
      return orvane::testing::read_file(path).value_or(std::vector<uint8_t>{});
  }
  return {};
}

void report_memory(benchmark::State& state, std::size_t file_size) {
  const double file_mib = static_cast<double>(file_size) / (1024.0 * 1024.0);
  const double peak = orvane::bench::peak_memory_mib();
  state.counters["file_MiB"] = file_mib;
  state.counters["peak_MiB"] = peak;
  state.counters["peak_per_file_size"] = peak / file_mib;
}

void read_build(benchmark::State& state, WorkPool& pool) {
  const std::vector<uint8_t> file = big_drawing();
  if (file.empty()) {
    state.SkipWithError("big/big200k_r2000.dwg of the drawing corpus is absent");
    return;
  }
  const ScopedWorkPool use(pool);
  orvane::bench::reset_peak_memory();
  uint64_t entities = 0;
  for (auto _ : state) {
    DwgReadInput input;
    input.data = file;
    const Result<DwgReadResult> read = read_dwg(std::move(input));
    if (!read) {
      state.SkipWithError(read.error().to_string().c_str());
      return;
    }
    entities = read->document.entities.size();
    benchmark::DoNotOptimize(entities);
  }
  state.counters["entities"] = static_cast<double>(entities);
  report_memory(state, file.size());
}

void BM_ReadBuildBigDwgCold_one(benchmark::State& state) {
  static WorkPool one(1);
  read_build(state, one);
}
// Registered first, so that it is the process's first read.
BENCHMARK(BM_ReadBuildBigDwgCold_one)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

void BM_ReadBuildBigDwgCold_pool(benchmark::State& state) {
  read_build(state, shared_work_pool());
}
BENCHMARK(BM_ReadBuildBigDwgCold_pool)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

void BM_ReadBuildBigDwgWarm(benchmark::State& state) {
  read_build(state, shared_work_pool());
}
BENCHMARK(BM_ReadBuildBigDwgWarm)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

void BM_EntityReadersBig(benchmark::State& state) {
  const std::vector<uint8_t> file = big_drawing();
  const std::optional<orvane::testing::DwgRecords> records =
      file.empty() ? std::nullopt : orvane::testing::open_dwg_records(file);
  if (!records) {
    state.SkipWithError("big/big200k_r2000.dwg of the drawing corpus is absent or unreadable");
    return;
  }
  const ObjectReader& reader = records->reader;
  orvane::bench::reset_peak_memory();
  uint64_t decoded = 0;
  for (auto _ : state) {
    decoded = 0;
    for (const auto& [handle, offset] : reader.handle_map) {
      auto framed = open_object_record(reader, offset);
      if (!framed) continue;
      const auto found = records->class_dxf_names.find(framed->first);
      const std::string_view class_name =
          found != records->class_dxf_names.end() ? std::string_view(found->second) : std::string_view();
      if (!orvane::testing::entity_dxf_name(framed->first, class_name)) continue;
      benchmark::DoNotOptimize(read_entity_common_data(reader, framed->second, framed->first));
      if (orvane::testing::decode_entity_record(framed->second, framed->first, class_name,
                                                reader.format_class, reader.version)) {
        ++decoded;
      }
    }
  }
  state.counters["records"] = static_cast<double>(decoded);
  state.counters["records_per_second"] =
      benchmark::Counter(static_cast<double>(decoded), benchmark::Counter::kIsIterationInvariantRate);
  report_memory(state, file.size());
}
BENCHMARK(BM_EntityReadersBig)->Unit(benchmark::kMillisecond)->UseRealTime();

// An R2004 ACAD_TABLE record of a 1 x 1 grid whose block cell has the has-attributes bit and an
// attribute count of 32,767, with nothing after the count: the record a damaged drawing repeats.
std::vector<uint8_t> table_claiming_attributes() {
  using orvane::testing::RecordWriter;
  RecordWriter w = orvane::testing::entity_writer(DwgVersion::AC1018);
  auto& d = w.data();
  d.write_3bd(0, 0, 0);  // the insert: point, scale code 3, rotation, extrusion, no attributes
  d.write_bits(3, 2);
  d.write_bit_double(0);
  d.write_3bd(0, 0, 1);
  d.write_bit(false);
  w.handle(5, 0x90);
  d.write_bit_short(0);  // value flags, direction, one column and one row
  d.write_3bd(1, 0, 0);
  d.write_bit_long(1);
  d.write_bit_long(1);
  d.write_bit_double(2.5);
  d.write_bit_double(1.0);
  w.handle(5, 0x80);
  d.write_bit_short(2);  // a block cell
  d.write_raw_char(0);
  d.write_bit(false);
  d.write_bit(false);
  d.write_bit_long(1);
  d.write_bit_long(1);
  d.write_bit_double(0);
  w.handle(5, 0x92);
  d.write_bit_double(1.0);
  d.write_bit(true);
  d.write_bit_short(32767);
  return w.finish(600);
}

struct TableClaims {
  ObjectReader reader;
  std::vector<int64_t> offsets;
  std::size_t record_bytes = 0;
};

TableClaims table_claims(std::size_t tables) {
  const std::vector<uint8_t> record = table_claiming_attributes();
  orvane::testing::ObjectsSectionWriter section;
  for (std::size_t i = 0; i < tables; ++i) section.add(0x1000 + i, record);
  ObjectMap map(section.offsets().begin(), section.offsets().end());
  TableClaims out{*ObjectReader::create(section.bytes(), DwgVersion::AC1018, std::move(map), TextEncoding()),
                  {},
                  record.size()};
  for (const auto& [handle, offset] : out.reader.handle_map) out.offsets.push_back(offset);
  return out;
}

void read_table_claims(benchmark::State& state) {
  const TableClaims claims = table_claims(1000);
  orvane::bench::reset_peak_memory();
  uint64_t attributes = 0;
  for (auto _ : state) {
    std::vector<object_reader::TableEntityData> tables;
    tables.reserve(claims.offsets.size());
    for (const int64_t offset : claims.offsets) {
      auto framed = open_object_record(claims.reader, offset);
      if (!framed) continue;
      (void)read_entity_common_data(claims.reader, framed->second, framed->first);
      tables.push_back(
          object_reader::read_table_entity(framed->second, DwgFormatClass::R2004, DwgVersion::AC1018));
    }
    attributes = 0;
    for (const auto& table : tables) {
      for (const auto& row : table.rows) {
        for (const auto& cell : row.cells) {
          for (const auto& content : cell.contents) attributes += content.attributes.size();
        }
      }
    }
    benchmark::DoNotOptimize(tables.data());
  }
  state.counters["record_bytes"] = static_cast<double>(claims.record_bytes);
  state.counters["attributes_kept"] = static_cast<double>(attributes);
  report_memory(state, claims.reader.objects.size());
}

void BM_TableAttributeClaimsCold(benchmark::State& state) {
  read_table_claims(state);
}
BENCHMARK(BM_TableAttributeClaimsCold)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

void BM_TableAttributeClaimsWarm(benchmark::State& state) {
  read_table_claims(state);
}
BENCHMARK(BM_TableAttributeClaimsWarm)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
