// The miscellaneous DWG class readers: records decoded per second on one core over a synthetic batch
// holding one record of every kind (lists of one entry), each read from its framed position. Then a
// view representation of 4,194,304 edges of 12 bits each, framed as a record of a 123 KB file whose
// compressed objects section is 50 times the file: the time, the bytes allocated and the edges kept
// (the "/once" figure is the first read of a process when run alone with --benchmark_filter).
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench/allocated_bytes.h"
#include "fuzz/count_claim_inputs.h"
#include "korvidan/io/dwg/class_object_readers/misc_class_object.h"
#include "testing/dwg_build_fixture.h"

namespace {

using orvane::testing::FramedRecord;
using orvane::testing::RecordWriter;

constexpr std::string_view kNames[] = {
    "SPATIAL_INDEX",
    "LAYERFILTER",
    "PARTIAL_VIEWING_INDEX",
    "VBA_PROJECT",
    "SECTION_MANAGER",
    "SECTION_SETTINGS",
    "LIGHTLIST",
    "SUN",
    "RENDERSETTINGS",
    "MENTALRAYRENDERSETTINGS",
    "RAPIDRTRENDERSETTINGS",
    "GRADIENT_BACKGROUND",
    "GROUND_PLANE_BACKGROUND",
    "IBL_BACKGROUND",
    "IMAGE_BACKGROUND",
    "SKYLIGHT_BACKGROUND",
    "SOLID_BACKGROUND",
    "RENDERENTRY",
    "RENDERENVIRONMENT",
    "RENDERGLOBAL",
    "MOTIONPATH",
    "CURVEPATH",
    "POINTPATH",
    "TVDEVICEPROPERTIES",
    "POINTCLOUDDEF",
    "POINTCLOUDDEFEX",
    "POINTCLOUDDEF_REACTOR",
    "POINTCLOUDDEF_REACTOR_EX",
    "POINTCLOUDCOLORMAP",
    "COORDINATION_MODEL_DEFINITION",
    "CONTEXTDATAMANAGER",
    "SUNSTUDY",
    "DATATABLE",
    "DATALINK",
    "ACDBPERSSUBENTMANAGER",
    "GEOMAPIMAGE",
    "DETAILVIEWSTYLE",
    "SECTIONVIEWSTYLE",
    "ACMECOMMANDHISTORY",
    "ACMESCOPE",
    "ACMESTATEMGR",
    "CSACDOCUMENTOPTIONS",
    "ACDBVIEWREPSOURCEMGR",
    "ACDBVIEWREPSTANDARD",
    "ACDBVIEWREPORIENTATIONDEF",
    "ACDBVIEWREPORIENTATION",
    "ACDBVIEWREPSECTIONDEFINITION",
    "ACDBSYMODELSPACEVIEWSELSET",
    "ACDBVIEWREP",
    "ACDBVIEWREPMODELSPACESOURCE",
};

// A record whose fields are all small: every BL and BS is 1, every text "A", every handle a soft
// pointer; lists therefore hold one entry, and a VBA project four bytes.
FramedRecord synthetic_record() {
  RecordWriter w(korvidan::DwgVersion::AC1024);
  orvane::testing::write_object_common(w, {});
  for (int i = 0; i < 120; ++i) {
    w.data().write_bit_long(1);
    w.data().write_bit_short(1);
    w.text("A");
    w.handle(4, 0x30 + i);
  }
  return orvane::testing::frame_after_common(w, 500);
}

void BM_MiscClassRecords(benchmark::State& state) {
  const FramedRecord framed = synthetic_record();
  uint64_t records = 0;
  for (auto _ : state) {
    for (const std::string_view name : kNames) {
      korvidan::ObjectRecordReader record = framed.record;
      auto result = korvidan::dwg_class::read_misc_class_object(
          record, name, korvidan::DwgFormatClass::R2010Plus, korvidan::DwgVersion::AC1024);
      benchmark::DoNotOptimize(result);
      ++records;
    }
  }
  state.counters["records_per_second"] =
      benchmark::Counter(static_cast<double>(records), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_MiscClassRecords);

constexpr uint32_t kViewRepEdges = 4194304;

// An R2004 view representation whose fields are zeros and whose edges take 12 bits each: 6.3 MB of
// record.
FramedRecord view_rep_of_repeated_edges() {
  RecordWriter w(korvidan::DwgVersion::AC1018);
  orvane::testing::write_object_common(w, {});
  orvane::fuzz::write_view_rep_of_repeated_edges(w, kViewRepEdges);
  return orvane::testing::frame_after_common(w, 500);
}

void BM_ViewRepOfRepeatedEdges(benchmark::State& state) {
  static const FramedRecord framed = view_rep_of_repeated_edges();
  // As a read holds the record: its lists take their bytes from the least allowance of a read in a
  // 64-bit process.
  const uint64_t record_bytes = framed.record.data.size_in_bits() / 8;
  std::size_t kept = 0;
  uint64_t allocated = 0;
  for (auto _ : state) {
    korvidan::ObjectRecordReader record = framed.record;
    korvidan::ReadAllowance allowance(korvidan::kReadAllowanceLeastBytes);
    korvidan::AllowanceLedger ledger(&allowance);
    record.ledger = &ledger;
    const uint64_t before = orvane::bench::allocated_bytes_so_far();
    korvidan::dwg_class::ViewRepRecord read = korvidan::dwg_class::read_view_rep(record);
    allocated = orvane::bench::allocated_bytes_so_far() - before;
    kept = read.edges.size();
    benchmark::DoNotOptimize(read);
  }
  state.counters["record_MB"] = static_cast<double>(record_bytes) / 1e6;
  state.counters["allocated_MB"] = static_cast<double>(allocated) / 1e6;
  state.counters["edges_kept"] = static_cast<double>(kept);
}
BENCHMARK(BM_ViewRepOfRepeatedEdges)
    ->Name("ViewRepOfRepeatedEdges/once")
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ViewRepOfRepeatedEdges)->Unit(benchmark::kMillisecond);

}  // namespace
