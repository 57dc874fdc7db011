// The associative, index, dynamic-block, solid-history and linetype class readers: records decoded
// per second on one core over a synthetic batch holding one record of every accepted name, each
// read from its framed position. Between reads the record's streams are moved back to that position
// rather than the record reader copied, so the figures are the readers' own cost.
//
// Two batches: BM_ClassReaderRecords reads a record whose data bits are all zero, so every field
// reads as 0, every count as 0 and every text as empty: each reader reads its fixed fields, as a
// record of a drawing with short lists does. BM_ClassReaderDenseRecords reads a 1 KB record packed
// with small values, texts and handles, which every reader takes as long lists and reads to the end
// of its streams: the cost of records of that size. BM_ClassReaderRecordsFirstPass times a single
// pass over the first batch; run it alone in a fresh process (--benchmark_filter=FirstPass) for the
// first-run figure.
#include <cstdint>
#include <string_view>
#include <vector>

#include <benchmark/benchmark.h>

#include "korvidan/io/dwg/class_object_readers/assoc_readers.h"
#include "korvidan/io/dwg/class_object_readers/dynamic_block_objects.h"
#include "korvidan/io/dwg/class_object_readers/index_table_objects.h"
#include "korvidan/io/dwg/class_object_readers/linestyle_components.h"
#include "korvidan/io/dwg/class_object_readers/solid_history_objects.h"
#include "testing/dwg_build_fixture.h"

namespace {

using orvane::testing::FramedRecord;
using orvane::testing::RecordWriter;

constexpr std::string_view kAssocNames[] = {
    "ACDBASSOCDEPENDENCY",
    "ACDBASSOCVALUEDEPENDENCY",
    "ACDBASSOCGEOMDEPENDENCY",
    "ACDBASSOCPLANESURFACEACTIONBODY",
    "ACDBASSOCEXTENDSURFACEACTIONBODY",
    "ACDBASSOCEXTRUDEDSURFACEACTIONBODY",
    "ACDBASSOCLOFTEDSURFACEACTIONBODY",
    "ACDBASSOCNETWORKSURFACEACTIONBODY",
    "ACDBASSOCOFFSETSURFACEACTIONBODY",
    "ACDBASSOCREVOLVEDSURFACEACTIONBODY",
    "ACDBASSOCTRIMSURFACEACTIONBODY",
    "ACDBASSOCBLENDSURFACEACTIONBODY",
    "ACDBASSOCPATCHSURFACEACTIONBODY",
    "ACDBASSOCFILLETSURFACEACTIONBODY",
    "ACDBASSOCSWEPTSURFACEACTIONBODY",
    "ACDBASSOCEDGECHAMFERACTIONBODY",
    "ACDBASSOCEDGEFILLETACTIONBODY",
    "ACDBASSOCACTION",
    "ACDBASSOCNETWORK",
    "ACDBASSOCRESTOREENTITYSTATEACTIONBODY",
    "ACDBASSOCMLEADERACTIONBODY",
    "ACDBASSOCALIGNEDDIMACTIONBODY",
    "ACDBASSOC3POINTANGULARDIMACTIONBODY",
    "ACDBASSOCORDINATEDIMACTIONBODY",
    "ACDBASSOCROTATEDDIMACTIONBODY",
    "ACDBASSOCPERSSUBENTMANAGER",
    "ACDBASSOCEDGEACTIONPARAM",
    "ACDBASSOC2DCONSTRAINTGROUP",
    "ACDBASSOCVARIABLE",
    "ACDBASSOCACTIONPARAM",
    "ACDBASSOCCOMPOUNDACTIONPARAM",
    "ACDBASSOCOSNAPPOINTREFACTIONPARAM",
    "ACDBASSOCPOINTREFACTIONPARAM",
    "ACDBASSOCOBJECTACTIONPARAM",
    "ACDBASSOCPATHACTIONPARAM",
    "ACDBASSOCDIMDEPENDENCYBODY",
    "ACDBASSOCFACEACTIONPARAM",
    "ACDBASSOCVERTEXACTIONPARAM",
    "ACDBASSOCARRAYPATHPARAMETERS",
    "ACDBASSOCARRAYRECTANGULARPARAMETERS",
    "ACDBASSOCARRAYMODIFYPARAMETERS",
    "ACDBASSOCARRAYPOLARPARAMETERS",
    "ACDBASSOCARRAYACTIONBODY",
    "ACDBASSOCARRAYMODIFYACTIONBODY",
    "ACDBDIMASSOC",
    "ACDBPERSSUBENTMANAGER",
    "ACDBASSOCVIEWREPACTIONBODY",
    "ACDBASSOCVIEWBORDERACTIONPARAM",
    "ACDBASSOCVIEWREPACTIONPARAM",
    "ACDBASSOCVIEWSYMBOLACTIONPARAM",
    "ACDBASSOCVIEWSTYLEACTIONPARAM",
    "ACDBASSOCVIEWREPHATCHMANAGER",
    "ACDBASSOCVIEWREPHATCHACTIONPARAM",
    "ACDBASSOCVIEWLABELACTIONPARAM",
};

constexpr std::string_view kIndexNames[] = {
    "INDEX",       "IDBUFFER",      "BREAKDATA",     "ACDSRECORD",       "ACDSSCHEMA",
    "LAYER_INDEX", "BREAKPOINTREF", "TABLEGEOMETRY", "LONG_TRANSACTION", "PARTIAL_VIEWING_FILTER",
};

constexpr std::string_view kDynamicBlockNames[] = {
    "ACDB_BLOCKREPRESENTATION_DATA",
    "ACDB_DYNAMICBLOCKPROXYNODE",
    "BLOCKGRIPLOCATIONCOMPONENT",
    "BLOCKALIGNMENTGRIP",
    "BLOCKFLIPGRIP",
    "BLOCKLINEARGRIP",
    "BLOCKLOOKUPGRIP",
    "BLOCKPOLARGRIP",
    "BLOCKROTATIONGRIP",
    "BLOCKVISIBILITYGRIP",
    "BLOCKXYGRIP",
    "BLOCKPROPERTIESTABLEGRIP",
    "BLOCKALIGNMENTPARAMETER",
    "BLOCKBASEPOINTPARAMETER",
    "BLOCKFLIPPARAMETER",
    "BLOCKLINEARPARAMETER",
    "BLOCKLOOKUPPARAMETER",
    "BLOCKPOINTPARAMETER",
    "BLOCKPOLARPARAMETER",
    "BLOCKROTATIONPARAMETER",
    "BLOCKUSERPARAMETER",
    "BLOCKXYPARAMETER",
    "BLOCKANGULARCONSTRAINTPARAMETER",
    "BLOCKDIAMETRICCONSTRAINTPARAMETER",
    "BLOCKRADIALCONSTRAINTPARAMETER",
    "BLOCKALIGNEDCONSTRAINTPARAMETER",
    "BLOCKLINEARCONSTRAINTPARAMETER",
    "BLOCKHORIZONTALCONSTRAINTPARAMETER",
    "BLOCKVERTICALCONSTRAINTPARAMETER",
    "BLOCKPARAMDEPENDENCYBODY",
    "BLOCKMOVEACTION",
    "BLOCKFLIPACTION",
    "BLOCKROTATEACTION",
    "BLOCKSCALEACTION",
    "BLOCKARRAYACTION",
    "BLOCKLOOKUPACTION",
    "BLOCKSTRETCHACTION",
    "BLOCKPOLARSTRETCHACTION",
    "BLOCKPROPERTIESTABLE",
    "BLOCKANGULARCONSTRAINTPARAMETERENTITY",
    "ACAD_EVALUATION_GRAPH",
};

constexpr std::string_view kHistoryNames[] = {
    "ACSH_BOX_CLASS",     "ACSH_WEDGE_CLASS",   "ACSH_CYLINDER_CLASS",  "ACSH_CONE_CLASS",
    "ACSH_SPHERE_CLASS",  "ACSH_TORUS_CLASS",   "ACSH_PYRAMID_CLASS",   "ACSH_BOOLEAN_CLASS",
    "ACSH_FILLET_CLASS",  "ACSH_CHAMFER_CLASS", "ACSH_EXTRUSION_CLASS", "ACSH_SWEEP_CLASS",
    "ACSH_REVOLVE_CLASS", "ACSH_LOFT_CLASS",    "ACSH_BREP_CLASS",      "ACSH_HISTORY_CLASS",
};

constexpr std::string_view kLinestyleNames[] = {"LSDEFINITION", "LSSYMBOLCOMPONENT"};

// Common object data, then 12,000 zero bits: every primitive reads as zero (a BL or BS of 0 with a
// full-width code, a BD of 0.0, texts of no characters, null handles), so lists are empty.
FramedRecord zero_record() {
  RecordWriter w(korvidan::DwgVersion::AC1024);
  orvane::testing::write_object_common(w, {});
  for (int i = 0; i < 12000 / 60; ++i) w.data().write_bits(0, 60);
  return orvane::testing::frame_after_common(w, 500);
}

// A record packed with small values: BL 1, BS 1, the text "A" and a soft pointer, 200 times over.
// The readers' fields do not line up with that pattern, so lists take many entries and most
// readers read to the end of the data or string data.
FramedRecord dense_record() {
  RecordWriter w(korvidan::DwgVersion::AC1024);
  orvane::testing::write_object_common(w, {});
  for (int i = 0; i < 200; ++i) {
    w.data().write_bit_long(1);
    w.data().write_bit_short(1);
    w.text("A");
    w.handle(4, 0x30 + i);
  }
  return orvane::testing::frame_after_common(w, 500);
}

// The positions of a record's streams after its common data; put back before every read.
class StreamPositions {
 public:
  explicit StreamPositions(const korvidan::ObjectRecordReader& record)
      : data_(record.data.bit_position()),
        text_(record.text ? record.text->bit_position() : 0),
        text_string_(record.text ? record.text->string_pos() : -1),
        handles_(record.handles ? record.handles->bit_position() : 0) {}

  void restore(korvidan::ObjectRecordReader& record) const {
    record.data.seek_bit(data_);
    if (record.text) {
      record.text->seek_bit(text_);
      record.text->set_string_pos(text_string_);
    }
    if (record.handles) record.handles->seek_bit(handles_);
  }

 private:
  uint64_t data_;
  uint64_t text_;
  int64_t text_string_;
  uint64_t handles_;
};

// One pass over the batch: every accepted name read once from the framed record.
uint64_t read_batch(korvidan::ObjectRecordReader& record, const StreamPositions& start) {
  using korvidan::DwgFormatClass;
  using korvidan::DwgVersion;
  namespace dc = korvidan::dwg_class;
  uint64_t records = 0;
  for (const std::string_view name : kAssocNames) {
    start.restore(record);
    auto result = dc::read_assoc_object(record, name, DwgFormatClass::R2010Plus, DwgVersion::AC1024);
    benchmark::DoNotOptimize(result);
    ++records;
  }
  for (const std::string_view name : kIndexNames) {
    start.restore(record);
    auto result = dc::read_index_and_table_objects(record, name);
    benchmark::DoNotOptimize(result);
    ++records;
  }
  for (const std::string_view name : kDynamicBlockNames) {
    start.restore(record);
    auto result = dc::read_dynamic_block_object(record, name);
    benchmark::DoNotOptimize(result);
    ++records;
  }
  for (const std::string_view name : kHistoryNames) {
    start.restore(record);
    auto result = dc::read_solid_history_object(record, name, DwgFormatClass::R2010Plus, DwgVersion::AC1024);
    benchmark::DoNotOptimize(result);
    ++records;
  }
  for (const std::string_view name : kLinestyleNames) {
    start.restore(record);
    auto result = dc::read_linestyle_component(record, name);
    benchmark::DoNotOptimize(result);
    ++records;
  }
  return records;
}

void BM_ClassReaderRecords(benchmark::State& state) {
  FramedRecord framed = zero_record();
  const StreamPositions start(framed.record);
  uint64_t records = 0;
  for (auto _ : state) records += read_batch(framed.record, start);
  state.counters["records_per_second"] =
      benchmark::Counter(static_cast<double>(records), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ClassReaderRecords);

void BM_ClassReaderDenseRecords(benchmark::State& state) {
  FramedRecord framed = dense_record();
  const StreamPositions start(framed.record);
  uint64_t records = 0;
  for (auto _ : state) records += read_batch(framed.record, start);
  state.counters["records_per_second"] =
      benchmark::Counter(static_cast<double>(records), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ClassReaderDenseRecords);

void BM_ClassReaderRecordsFirstPass(benchmark::State& state) {
  FramedRecord framed = zero_record();
  const StreamPositions start(framed.record);
  uint64_t records = 0;
  for (auto _ : state) records += read_batch(framed.record, start);
  state.counters["records_per_second"] =
      benchmark::Counter(static_cast<double>(records), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ClassReaderRecordsFirstPass)->Iterations(1);

}  // namespace
