// The miscellaneous DWG class readers: records decoded per second on one core over a synthetic batch
// holding one record of every kind (lists of one entry), each read from its framed position.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <benchmark/benchmark.h>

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

}  // namespace
