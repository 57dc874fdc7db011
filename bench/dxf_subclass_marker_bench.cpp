// DXF records whose subclass marker (group 100) is long, followed by many short groups: what a read
// holds and how long it takes must grow with the file, not with the marker's length times the
// number of groups.
// - BM_DxfLongMarkerHeld/<family>: one record of 190 KB of text DXF (a 30,000-byte marker, then
//   40,000 groups 1 "x") read whole with read_dxf; reports the peak resident memory the read adds
//   (MiB_over_start) while the document is held. Families: a wrapper object (NPOCOLLECTION), a
//   complex linetype component (LSSTROKEPATTERNCOMPONENT) and a generic extended entity (WALL).
//   One iteration each; the first one is the first read of a fresh process.
// - BM_DxfLongMarkerRead/<family>/<bytes>: one record of a long marker (half the file) and short
//   groups 90 "1" (the other half), 1.2 MB and 2.4 MB of text DXF, through the readers that file the
//   values of a record by marker and code: render (SUN), dynamic block (BLOCKVISIBILITYPARAMETER),
//   solid history (ACSH_BOX_CLASS), associative (ACDBASSOCACTION), and an unknown object name as
//   the yardstick. The first repetition is the first read of the process, the later ones warm.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench/peak_memory.h"
#include "korvidan/io/dxf/reader/dxf_reader.h"

namespace {

enum class Family {
  WrapperObject,
  LinetypeComponent,
  ExtendedEntity,
  Render,
  DynamicBlock,
  SolidHistory,
  Associative,
  Unknown
};

struct FamilyRecord {
  const char* record_name;
  bool entity;  // in the ENTITIES section, else in OBJECTS
};

FamilyRecord family_record(Family family) {
  switch (family) {
    case Family::WrapperObject:
      return {"NPOCOLLECTION", false};
    case Family::LinetypeComponent:
      return {"LSSTROKEPATTERNCOMPONENT", false};
    case Family::ExtendedEntity:
      return {"WALL", true};
    case Family::Render:
      return {"SUN", false};
    case Family::DynamicBlock:
      return {"BLOCKVISIBILITYPARAMETER", false};
    case Family::SolidHistory:
      return {"ACSH_BOX_CLASS", false};
    case Family::Associative:
      return {"ACDBASSOCACTION", false};
    case Family::Unknown:
      break;
  }
  return {"ORVANEBENCHOBJECT", false};
}

// A text DXF file of one section holding one record: its name, a handle, the marker, then `groups`
// groups of `code` and `value`.
std::vector<uint8_t> long_marker_file(Family family, std::size_t marker_bytes, std::size_t groups,
                                      std::string_view code, std::string_view value) {
  const FamilyRecord record = family_record(family);
  std::string text;
  text.reserve(marker_bytes + groups * (code.size() + value.size() + 2) + 256);
  text += "0\nSECTION\n2\n";
  text += record.entity ? "ENTITIES" : "OBJECTS";
  text += "\n0\n";
  text += record.record_name;
  text += "\n5\n1A\n100\n";
  text.append(marker_bytes, 'M');
  text += '\n';
  for (std::size_t i = 0; i < groups; ++i) {
    text += code;
    text += '\n';
    text += value;
    text += '\n';
  }
  text += "0\nENDSEC\n0\nEOF\n";
  return std::vector<uint8_t>(text.begin(), text.end());
}

korvidan::Result<korvidan::DxfReadOutcome> read_document(const std::vector<uint8_t>& bytes) {
  return korvidan::read_dxf(
      korvidan::DxfReadRequest{std::nullopt, false, korvidan::DxfCodeReader::text(bytes), 16});
}

bool read_one_record(benchmark::State& state, const korvidan::Result<korvidan::DxfReadOutcome>& outcome,
                     Family family) {
  if (!outcome) {
    state.SkipWithError(outcome.error().to_string().c_str());
    return false;
  }
  const korvidan::Document& document = outcome->document;
  const bool kept =
      family_record(family).entity ? document.entity_index.contains(0x1A) : document.objects.contains(0x1A);
  if (!kept) {
    state.SkipWithError("the record was not kept");
    return false;
  }
  return true;
}

void held_memory(benchmark::State& state, Family family) {
  // 30,000 + 40,000 x 4 bytes: 190 KB of groups.
  const std::vector<uint8_t> bytes = long_marker_file(family, 30000, 40000, "1", "x");
  double over_start = 0;
  for (auto _ : state) {
    orvane::bench::reset_peak_memory();
    const double start = orvane::bench::peak_memory_mib();
    std::optional<korvidan::Result<korvidan::DxfReadOutcome>> outcome(read_document(bytes));
    state.PauseTiming();
    over_start = orvane::bench::peak_memory_mib() - start;
    if (!read_one_record(state, *outcome, family)) return;
    outcome.reset();
    state.ResumeTiming();
  }
  state.counters["file_KB"] = static_cast<double>(bytes.size()) / 1000.0;
  state.counters["MiB_over_start"] = over_start;
}

void read_time(benchmark::State& state, Family family) {
  const auto file_bytes = static_cast<std::size_t>(state.range(0));
  // Half the file is the marker, the other half groups of 5 bytes ("90", "1", two line feeds).
  const std::vector<uint8_t> bytes = long_marker_file(family, file_bytes / 2, file_bytes / 2 / 5, "90", "1");
  for (auto _ : state) {
    std::optional<korvidan::Result<korvidan::DxfReadOutcome>> outcome(read_document(bytes));
    state.PauseTiming();
    if (!read_one_record(state, *outcome, family)) return;
    outcome.reset();
    state.ResumeTiming();
  }
  state.counters["file_MB"] = static_cast<double>(bytes.size()) / 1e6;
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes.size()));
}

void BM_DxfLongMarkerHeld_WrapperObject(benchmark::State& state) {
  held_memory(state, Family::WrapperObject);
}
void BM_DxfLongMarkerHeld_LinetypeComponent(benchmark::State& state) {
  held_memory(state, Family::LinetypeComponent);
}
void BM_DxfLongMarkerHeld_ExtendedEntity(benchmark::State& state) {
  held_memory(state, Family::ExtendedEntity);
}
BENCHMARK(BM_DxfLongMarkerHeld_WrapperObject)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DxfLongMarkerHeld_LinetypeComponent)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DxfLongMarkerHeld_ExtendedEntity)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_DxfLongMarkerRead_Render(benchmark::State& state) {
  read_time(state, Family::Render);
}
void BM_DxfLongMarkerRead_DynamicBlock(benchmark::State& state) {
  read_time(state, Family::DynamicBlock);
}
void BM_DxfLongMarkerRead_SolidHistory(benchmark::State& state) {
  read_time(state, Family::SolidHistory);
}
void BM_DxfLongMarkerRead_Associative(benchmark::State& state) {
  read_time(state, Family::Associative);
}
void BM_DxfLongMarkerRead_Unknown(benchmark::State& state) {
  read_time(state, Family::Unknown);
}
// Each size runs once per repetition: the quadratic cost of a reader that hashes the marker per
// value would take minutes at 2.4 MB.
#define ORVANE_LONG_MARKER_READ(fn) \
  BENCHMARK(fn)->Arg(1200000)->Arg(2400000)->Iterations(1)->Repetitions(3)->Unit(benchmark::kMillisecond)
ORVANE_LONG_MARKER_READ(BM_DxfLongMarkerRead_Render);
ORVANE_LONG_MARKER_READ(BM_DxfLongMarkerRead_DynamicBlock);
ORVANE_LONG_MARKER_READ(BM_DxfLongMarkerRead_SolidHistory);
ORVANE_LONG_MARKER_READ(BM_DxfLongMarkerRead_Associative);
ORVANE_LONG_MARKER_READ(BM_DxfLongMarkerRead_Unknown);

}  // namespace
