// The associative, index, dynamic-block, solid-history and linetype class readers: records decoded
// per second on one core over a synthetic batch holding one record of every accepted name (lists of
// one entry), each read from its framed position.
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

// A record whose fields are all small: every BL and BS is 1, every text "A", every handle a soft
// pointer; lists therefore hold one entry.
FramedRecord synthetic_record() {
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

void BM_ClassReaderRecords(benchmark::State& state) {
  using korvidan::DwgFormatClass;
  using korvidan::DwgVersion;
  namespace dc = korvidan::dwg_class;
  const FramedRecord framed = synthetic_record();
  uint64_t records = 0;
  for (auto _ : state) {
    for (const std::string_view name : kAssocNames) {
      korvidan::ObjectRecordReader record = framed.record;
      auto result = dc::read_assoc_object(record, name, DwgFormatClass::R2010Plus, DwgVersion::AC1024);
      benchmark::DoNotOptimize(result);
      ++records;
    }
    for (const std::string_view name : kIndexNames) {
      korvidan::ObjectRecordReader record = framed.record;
      auto result = dc::read_index_and_table_objects(record, name);
      benchmark::DoNotOptimize(result);
      ++records;
    }
    for (const std::string_view name : kDynamicBlockNames) {
      korvidan::ObjectRecordReader record = framed.record;
      auto result = dc::read_dynamic_block_object(record, name);
      benchmark::DoNotOptimize(result);
      ++records;
    }
    for (const std::string_view name : kHistoryNames) {
      korvidan::ObjectRecordReader record = framed.record;
      auto result =
          dc::read_solid_history_object(record, name, DwgFormatClass::R2010Plus, DwgVersion::AC1024);
      benchmark::DoNotOptimize(result);
      ++records;
    }
    for (const std::string_view name : kLinestyleNames) {
      korvidan::ObjectRecordReader record = framed.record;
      auto result = dc::read_linestyle_component(record, name);
      benchmark::DoNotOptimize(result);
      ++records;
    }
  }
  state.counters["records_per_second"] =
      benchmark::Counter(static_cast<double>(records), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ClassReaderRecords);

}  // namespace
