// Whole DXF reads of the large benchmark drawing into a Document: sections, tables, blocks and its
// 200,000 model-space entities, with the passes that follow the read.
// - BM_ReadBigDxfCold: the first read in a fresh process, what the parser service pays (the heap
//   grows from nothing, every page is faulted in). It runs first; run the program alone, or with
//   --benchmark_filter=Cold, for a true cold figure.
// - BM_ReadBigDxfWarm: later reads, on a heap that earlier reads have grown.
// Both time read_dxf until it returns; giving the document back afterwards is reported apart
// (ms_release_document). They report the file size, the entities read and the peak resident memory
// of the process during the reads (the file's bytes included), also as a multiple of the file size,
// the page faults of each read (in a fresh process, one per page of fresh memory touched: on a
// virtual machine each costs several microseconds) and the sizes of the model's records.
// - BM_EntityFootprint/<kind>: the heap that a document holds per entity of one kind, measured on a
//   copy of the drawing whose ENTITIES section keeps only that kind (malloc's own overhead, the
//   shared record, the entity list, the handle index and the block's handle list included).
// - BM_ReadHandlelessDrawing/n, BM_ReadEntitiesOfTheLastBlock/n, BM_ReadManyObjectsSections/n and
//   BM_ReadBlockRecordTablesAfterObjects/n: drawings made in memory whose cost once grew with the
//   product of two counts: n layers and n LINEs without any handle (as old files have them; every
//   entity takes a fresh handle); n block records with n LINEs owned by the last record; n LINEs
//   followed by n OBJECTS sections of one layout each; n objects followed by n BLOCK_RECORD tables
//   that move both spaces. Each runs once per repetition; its first repetition in a fresh process is
//   the first read.
// - BM_ReadEmptyTablesSections/n, BM_ReadHandlelessSections/n and BM_ReadReactorGroups/n: drawings
//   whose cost once grew with the sections or groups that split what they hold: n text styles and
//   n / 5 empty TABLES sections after them; n layers and n / 5 ENTITIES sections of one LINE without
//   a handle each; a MULTILEADER and an ACAD_TABLE of n reactor groups of one handle each. Each runs
//   once per repetition.
// - BM_ReadCraftedHandleScales/n and BM_ReadCraftedHandleSortTable/n: n SCALE objects, and one
//   SORTENTSTABLE of n entities, whose handles are all multiples of the bucket count that a standard
//   hash map reaches with n keys: hashed by their value, they would all share one bucket (the maps of
//   a read hash with the keyed hash instead). Each runs once per repetition.
// - BM_ReadGeomDependencyNumbers/n: one geometry dependency whose subentity holds n numbers (groups
//   90 under the dependency's own subclass marker), 5 bytes a number, as text DXF writes them. Its
//   time must grow with n: 100,000 numbers once took seconds, each fetched by walking the marker's
//   pairs from the start. Three repetitions of one read each: run one size alone
//   (--benchmark_filter='GeomDependencyNumbers/10000$') for the first read of a fresh process, the
//   later repetitions are warm.
#include <malloc.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench/peak_memory.h"
#include "korvidan/io/dxf/reader/dxf_reader.h"
#include "korvidan/objects/assoc_records.h"
#include "korvidan/objects/object_records.h"

namespace {

const std::filesystem::path kBigDxf = std::filesystem::path(ORVANE_CORPUS_DIR) / "big" / "big200k.dxf";

std::optional<std::vector<uint8_t>> read_bytes(const std::filesystem::path& path) {
  // One read into a list of the file's size: growing the list as the bytes come would leave the
  // heap shaped by its copies (and malloc's mapping threshold raised) before the timed read.
  std::error_code error;
  const std::uintmax_t size = std::filesystem::file_size(path, error);
  std::ifstream in(path, std::ios::binary);
  if (error || !in) return std::nullopt;
  std::vector<uint8_t> bytes(static_cast<std::size_t>(size));
  if (!in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size())))
    return std::nullopt;
  return bytes;
}

korvidan::Result<korvidan::DxfReadOutcome> read_document(const std::vector<uint8_t>& bytes) {
  // The reader borrows the bytes, as the preview does with a mapped file.
  korvidan::DxfCodeReader reader = korvidan::DxfCodeReader::text(bytes);
  return korvidan::read_dxf(
      korvidan::DxfReadRequest{std::nullopt, false, std::move(reader), bytes.size() / 300});
}

void report_sizes(benchmark::State& state) {
  state.counters["sizeof_Entity"] = static_cast<double>(sizeof(korvidan::Entity));
  state.counters["sizeof_EntityCommon"] = static_cast<double>(sizeof(korvidan::EntityCommon));
  state.counters["sizeof_Object"] = static_cast<double>(sizeof(korvidan::Object));
}

void read_big_dxf(benchmark::State& state) {
  std::optional<std::vector<uint8_t>> bytes = read_bytes(kBigDxf);
  if (!bytes) {
    state.SkipWithError("the benchmark drawing big/big200k.dxf is absent");
    return;
  }
  const double file_mib = static_cast<double>(bytes->size()) / (1024.0 * 1024.0);
  std::size_t entities = 0;
  double release_ms = 0;
  orvane::bench::reset_peak_memory();
  double faults = 0;
  for (auto _ : state) {
    const double faults_before = orvane::bench::page_faults();
    std::optional<korvidan::Result<korvidan::DxfReadOutcome>> outcome(read_document(*bytes));
    faults += orvane::bench::page_faults() - faults_before;
    state.PauseTiming();
    if (!*outcome) {
      state.SkipWithError((*outcome).error().to_string().c_str());
      return;
    }
    entities = (*outcome)->document.entities.size();
    benchmark::DoNotOptimize(entities);
    const auto before = std::chrono::steady_clock::now();
    outcome.reset();
    release_ms +=
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - before).count();
    state.ResumeTiming();
  }
  const double peak = orvane::bench::peak_memory_mib();
  state.counters["ms_release_document"] =
      release_ms / static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
  state.counters["file_MiB"] = file_mib;
  state.counters["page_faults"] =
      faults / static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
  state.counters["entities"] = static_cast<double>(entities);
  state.counters["peak_MiB"] = peak;
  state.counters["peak_per_file_size"] = peak / file_mib;
  report_sizes(state);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes->size()));
}

void BM_ReadBigDxfCold(benchmark::State& state) {
  read_big_dxf(state);
}
// Registered first, so that it is the process's first read.
BENCHMARK(BM_ReadBigDxfCold)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_ReadBigDxfWarm(benchmark::State& state) {
  read_big_dxf(state);
}
BENCHMARK(BM_ReadBigDxfWarm)->Unit(benchmark::kMillisecond)->Iterations(5);

// The drawing with only the entities of one DXF type left in its ENTITIES section (an empty type
// keeps none). Pairs are a code line and a value line; the blocks, tables and objects stay.
std::vector<uint8_t> keep_only(const std::vector<uint8_t>& bytes, std::string_view type) {
  const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  auto trimmed = [](std::string_view line) {
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.remove_suffix(1);
    while (!line.empty() && line.front() == ' ') line.remove_prefix(1);
    return line;
  };
  std::vector<uint8_t> out;
  out.reserve(bytes.size());
  bool in_entities = false;
  bool keeping = true;
  std::string_view previous_value;
  std::size_t pos = 0;
  while (pos < text.size()) {
    const std::size_t code_end = text.find('\n', pos);
    if (code_end == std::string_view::npos) break;
    const std::size_t value_end = std::min(text.find('\n', code_end + 1), text.size());
    const std::string_view code = trimmed(text.substr(pos, code_end - pos));
    const std::string_view value = trimmed(text.substr(code_end + 1, value_end - code_end - 1));
    if (code == "0") {
      if (in_entities && value == "ENDSEC") in_entities = false;
      keeping = !in_entities || value == type;
    }
    if (code == "2" && value == "ENTITIES" && previous_value == "SECTION") in_entities = true;
    const std::size_t next = std::min(value_end + 1, text.size());
    if (keeping) {
      out.insert(out.end(), bytes.begin() + static_cast<std::ptrdiff_t>(pos),
                 bytes.begin() + static_cast<std::ptrdiff_t>(next));
    }
    previous_value = value;
    pos = next;
  }
  return out;
}

// Bytes that malloc has handed out and not taken back (small blocks and mapped ones).
double heap_in_use() {
  const struct mallinfo2 info = mallinfo2();
  return static_cast<double>(info.uordblks + info.hblkhd);
}

// The heap a document holds after reading `bytes`, and its entity count.
std::optional<std::pair<double, std::size_t>> document_heap(const std::vector<uint8_t>& bytes) {
  const double before = heap_in_use();
  korvidan::Result<korvidan::DxfReadOutcome> outcome = read_document(bytes);
  if (!outcome) return std::nullopt;
  return std::pair{heap_in_use() - before, outcome->document.entities.size()};
}

void BM_EntityFootprint(benchmark::State& state, std::string_view type) {
  std::optional<std::vector<uint8_t>> bytes = read_bytes(kBigDxf);
  if (!bytes) {
    state.SkipWithError("the benchmark drawing big/big200k.dxf is absent");
    return;
  }
  const std::vector<uint8_t> none = keep_only(*bytes, "");
  const std::vector<uint8_t> some = keep_only(*bytes, type);
  bytes.reset();
  double per_entity = 0.0;
  double entities = 0.0;
  for (auto _ : state) {
    const std::optional<std::pair<double, std::size_t>> base = document_heap(none);
    const std::optional<std::pair<double, std::size_t>> with = document_heap(some);
    if (!base || !with || with->second <= base->second) {
      state.SkipWithError("the drawing did not read");
      return;
    }
    entities = static_cast<double>(with->second - base->second);
    per_entity = (with->first - base->first) / entities;
  }
  state.counters["entities"] = entities;
  state.counters["bytes_per_entity"] = per_entity;
  report_sizes(state);
}
BENCHMARK_CAPTURE(BM_EntityFootprint, LINE, "LINE")->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(BM_EntityFootprint, CIRCLE, "CIRCLE")->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(BM_EntityFootprint, TEXT, "TEXT")->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(BM_EntityFootprint, LWPOLYLINE, "LWPOLYLINE")->Unit(benchmark::kMillisecond)->Iterations(1);

// DXF text of group pairs, one code line and one value line each.
class DxfText {
 public:
  DxfText& add(int code, std::string_view value) {
    text_ += std::to_string(code);
    text_ += '\n';
    text_ += value;
    text_ += '\n';
    return *this;
  }
  DxfText& add(int code, uint64_t value) { return add(code, std::string_view(std::to_string(value))); }
  DxfText& add_hex(int code, uint64_t value) {
    char digits[17];
    const auto end = std::to_chars(digits, digits + sizeof digits, value, 16).ptr;
    return add(code, std::string_view(digits, static_cast<std::size_t>(end - digits)));
  }
  DxfText& line(uint64_t i) {
    const double x = static_cast<double>(i % 1000);
    const double y = static_cast<double>(i / 1000);
    return add(10, std::string_view(std::to_string(x)))
        .add(20, std::string_view(std::to_string(y)))
        .add(30, "0.0")
        .add(11, std::string_view(std::to_string(x + 0.5)))
        .add(21, std::string_view(std::to_string(y + 0.5)))
        .add(31, "0.0");
  }
  std::vector<uint8_t> bytes() const { return std::vector<uint8_t>(text_.begin(), text_.end()); }

 private:
  std::string text_;
};

std::string numbered(std::string_view stem, uint64_t i) {
  std::string name(stem);
  name += std::to_string(i);
  return name;
}

// An old-style drawing: n layers and n LINEs, no handle anywhere.
std::vector<uint8_t> handleless_drawing(uint64_t n) {
  DxfText t;
  t.add(0, "SECTION").add(2, "HEADER").add(9, "$ACADVER").add(1, "AC1009").add(0, "ENDSEC");
  t.add(0, "SECTION").add(2, "TABLES").add(0, "TABLE").add(2, "LAYER").add(70, n);
  for (uint64_t i = 0; i < n; ++i) {
    t.add(0, "LAYER").add(2, std::string_view(numbered("L", i))).add(70, "0").add(62, "7");
    t.add(6, "CONTINUOUS");
  }
  t.add(0, "ENDTAB").add(0, "ENDSEC");
  t.add(0, "SECTION").add(2, "ENTITIES");
  for (uint64_t i = 0; i < n; ++i) t.add(0, "LINE").add(8, std::string_view(numbered("L", i))).line(i);
  t.add(0, "ENDSEC").add(0, "EOF");
  return t.bytes();
}

// n block records (the two spaces first) and n LINEs owned by the last record.
std::vector<uint8_t> last_block_drawing(uint64_t n) {
  constexpr uint64_t kFirstRecord = 0x100;
  DxfText t;
  t.add(0, "SECTION").add(2, "TABLES").add(0, "TABLE").add(2, "BLOCK_RECORD").add(5, "1").add(70, n);
  for (uint64_t i = 0; i < n; ++i) {
    t.add(0, "BLOCK_RECORD").add_hex(5, kFirstRecord + i);
    t.add(2, std::string_view(i == 0   ? std::string("*Model_Space")
                              : i == 1 ? std::string("*Paper_Space")
                                       : numbered("B", i)));
  }
  t.add(0, "ENDTAB").add(0, "ENDSEC");
  t.add(0, "SECTION").add(2, "ENTITIES");
  for (uint64_t i = 0; i < n; ++i) {
    t.add(0, "LINE").add_hex(5, kFirstRecord + n + i).add_hex(330, kFirstRecord + n - 1).add(8, "0").line(i);
  }
  t.add(0, "ENDSEC").add(0, "EOF");
  return t.bytes();
}

// n LINEs in model space and a VIEWPORT in paper space, then n OBJECTS sections of one layout each.
std::vector<uint8_t> many_objects_sections_drawing(uint64_t n) {
  DxfText t;
  t.add(0, "SECTION").add(2, "ENTITIES").add(0, "VIEWPORT").add(5, "900").add(67, "1");
  for (uint64_t i = 0; i < n; ++i) t.add(0, "LINE").add_hex(5, 0x1000 + i).add(8, "0").line(i);
  t.add(0, "ENDSEC");
  for (uint64_t i = 0; i < n; ++i) {
    t.add(0, "SECTION").add(2, "OBJECTS").add(0, "LAYOUT").add(5, "A00").add(100, "AcDbLayout");
    t.add(1, "Layout1").add(330, "18").add(0, "ENDSEC");  // the paper space of a new document
  }
  t.add(0, "EOF");
  return t.bytes();
}

// An OBJECTS section of two layouts and n xrecords, then n BLOCK_RECORD tables, each giving both
// spaces other handles than the table before.
std::vector<uint8_t> tables_after_objects_drawing(uint64_t n) {
  DxfText t;
  t.add(0, "SECTION").add(2, "OBJECTS");
  // The spaces of a new document.
  t.add(0, "LAYOUT").add(5, "A00").add(100, "AcDbLayout").add(1, "Model").add(330, "15");
  t.add(0, "LAYOUT").add(5, "A01").add(100, "AcDbLayout").add(1, "Layout1").add(330, "18");
  for (uint64_t i = 0; i < n; ++i) t.add(0, "XRECORD").add_hex(5, 0x2000 + i);
  t.add(0, "ENDSEC").add(0, "SECTION").add(2, "TABLES");
  for (uint64_t i = 0; i < n; ++i) {
    t.add(0, "TABLE").add(2, "BLOCK_RECORD");
    t.add(0, "BLOCK_RECORD").add(2, "*Model_Space").add_hex(5, 0x300 + i % 2);
    t.add(0, "BLOCK_RECORD").add(2, "*Paper_Space").add_hex(5, 0x400 + i % 2);
    t.add(0, "ENDTAB");
  }
  t.add(0, "ENDSEC").add(0, "EOF");
  return t.bytes();
}

// n text styles (and a dimension style naming the last), then n / 5 empty TABLES sections.
std::vector<uint8_t> empty_tables_sections_drawing(uint64_t n) {
  DxfText t;
  t.add(0, "SECTION").add(2, "TABLES").add(0, "TABLE").add(2, "STYLE");
  for (uint64_t i = 0; i < n; ++i)
    t.add(0, "STYLE").add_hex(5, 0x1000 + i).add(2, std::string_view(numbered("S", i)));
  t.add(0, "ENDTAB").add(0, "TABLE").add(2, "DIMSTYLE");
  t.add(0, "DIMSTYLE")
      .add(105, "A00")
      .add(2, "D")
      .add_hex(340, 0x1000 + n - 1)
      .add(0, "ENDTAB")
      .add(0, "ENDSEC");
  for (uint64_t i = 0; i < n / 5; ++i) t.add(0, "SECTION").add(2, "TABLES").add(0, "ENDSEC");
  t.add(0, "EOF");
  return t.bytes();
}

// n layers, then n / 5 ENTITIES sections of one LINE without a handle each.
std::vector<uint8_t> handleless_sections_drawing(uint64_t n) {
  DxfText t;
  t.add(0, "SECTION").add(2, "TABLES").add(0, "TABLE").add(2, "LAYER");
  for (uint64_t i = 0; i < n; ++i)
    t.add(0, "LAYER").add_hex(5, 0x1000 + i).add(2, std::string_view(numbered("L", i)));
  t.add(0, "ENDTAB").add(0, "ENDSEC");
  for (uint64_t i = 0; i < n / 5; ++i) {
    t.add(0, "SECTION").add(2, "ENTITIES").add(0, "LINE").add(8, std::string_view(numbered("L", i))).line(i);
    t.add(0, "ENDSEC");
  }
  t.add(0, "EOF");
  return t.bytes();
}

// A MULTILEADER and an ACAD_TABLE, each with n reactor groups of one handle each.
std::vector<uint8_t> reactor_groups_drawing(uint64_t n) {
  DxfText t;
  t.add(0, "SECTION").add(2, "ENTITIES");
  for (const char* record : {"MULTILEADER", "ACAD_TABLE"}) {
    t.add(0, record);
    for (uint64_t i = 0; i < n; ++i) t.add(102, "{ACAD_REACTORS").add_hex(330, 0x1000 + i).add(102, "}");
  }
  t.add(0, "ENDSEC").add(0, "EOF");
  return t.bytes();
}

// The bucket count of a standard hash map after n keys were added one by one (it depends on the
// count alone): the multiples of it are the handles a crafted file would give.
uint64_t crowded_handle_step(uint64_t n) {
  std::unordered_map<uint64_t, char> map;  // unkeyed-hash: counts the buckets of the standard hash map
  for (uint64_t i = 0; i < n; ++i) map.emplace(i, 0);
  return map.bucket_count();
}

// n SCALE objects whose handles are the first n multiples of crowded_handle_step(n).
std::vector<uint8_t> crafted_scales_drawing(uint64_t n) {
  const uint64_t step = crowded_handle_step(n);
  DxfText t;
  t.add(0, "SECTION").add(2, "OBJECTS");
  for (uint64_t i = 1; i <= n; ++i) t.add(0, "SCALE").add_hex(5, i * step).add(300, "1:1");
  t.add(0, "ENDSEC").add(0, "EOF");
  return t.bytes();
}

// One SORTENTSTABLE of model space whose n entity handles are the first n multiples of
// crowded_handle_step(n), each with a sort handle of its own.
std::vector<uint8_t> crafted_sort_table_drawing(uint64_t n) {
  const uint64_t step = crowded_handle_step(n);
  DxfText t;
  t.add(0, "SECTION").add(2, "OBJECTS");
  t.add(0, "SORTENTSTABLE").add(5, "A00").add(330, "1F").add(100, "AcDbSortentsTable");
  for (uint64_t i = 1; i <= n; ++i) t.add_hex(331, i * step).add_hex(5, 0x1000 + i);
  t.add(0, "ENDSEC").add(0, "EOF");
  return t.bytes();
}

// One ASSOCGEOMDEPENDENCY (handle A00) whose persistent subentity holds n numbers of one digit each,
// between the dependency's own 90 and 290 and its last 290.
constexpr korvidan::Handle kGeomDependencyHandle = 0xA00;
std::vector<uint8_t> geom_dependency_drawing(uint64_t n) {
  DxfText t;
  t.add(0, "SECTION").add(2, "OBJECTS");
  t.add(0, "ACDBASSOCGEOMDEPENDENCY").add_hex(5, kGeomDependencyHandle).add(330, "1F");
  t.add(100, "AcDbAssocDependency").add(90, "2").add(90, "0");
  for (int i = 0; i < 4; ++i) t.add(290, "1");
  t.add(90, "1").add(330, "1FE").add(290, "0").add(330, "0").add(330, "0").add(360, "0").add(90, "2");
  t.add(100, "AcDbAssocGeomDependency").add(90, "0").add(290, "1").add(1, "AcDbAssocSimplePersSubentId");
  for (uint64_t i = 0; i < n; ++i) t.add(90, i % 10);
  t.add(290, "0");
  t.add(0, "ENDSEC").add(0, "EOF");
  return t.bytes();
}

// The numbers the geometry dependency of geom_dependency_drawing kept.
std::size_t kept_subentity_numbers(const korvidan::Document& document) {
  const korvidan::Object* object = document.object(kGeomDependencyHandle);
  const auto* associative = object ? object->get_if<korvidan::AssociativeObject>() : nullptr;
  if (associative == nullptr || !associative->record) return 0;
  const auto* data = std::get_if<korvidan::dxf_assoc::GeomDependencyData>(&associative->record->data);
  return data ? data->subent_values.size() : 0;
}

void BM_ReadGeomDependencyNumbers(benchmark::State& state) {
  const auto n = static_cast<uint64_t>(state.range(0));
  const std::vector<uint8_t> bytes = geom_dependency_drawing(n);
  for (auto _ : state) {
    std::optional<korvidan::Result<korvidan::DxfReadOutcome>> outcome(read_document(bytes));
    state.PauseTiming();
    if (!*outcome || kept_subentity_numbers((*outcome)->document) != n) {
      state.SkipWithError("the dependency did not keep its numbers");
      return;
    }
    outcome.reset();
    state.ResumeTiming();
  }
  state.counters["numbers"] = static_cast<double>(n);
  state.counters["file_KB"] = static_cast<double>(bytes.size()) / 1000.0;
  // The read's time divided by the numbers (shown as a time).
  state.counters["per_number"] = benchmark::Counter(
      static_cast<double>(n), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ReadGeomDependencyNumbers)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(3);

void read_made_drawing(benchmark::State& state, const std::vector<uint8_t>& bytes) {
  std::size_t entities = 0;
  std::size_t objects = 0;
  for (auto _ : state) {
    korvidan::Result<korvidan::DxfReadOutcome> outcome = read_document(bytes);
    if (!outcome) {
      state.SkipWithError(outcome.error().to_string().c_str());
      return;
    }
    entities = outcome->document.entities.size();
    objects = outcome->document.objects.size();
    benchmark::DoNotOptimize(entities);
  }
  state.counters["entities"] = static_cast<double>(entities);
  state.counters["objects"] = static_cast<double>(objects);
  state.counters["file_MiB"] = static_cast<double>(bytes.size()) / (1024.0 * 1024.0);
}

void BM_ReadHandlelessDrawing(benchmark::State& state) {
  read_made_drawing(state, handleless_drawing(static_cast<uint64_t>(state.range(0))));
}
BENCHMARK(BM_ReadHandlelessDrawing)->Arg(10000)->Arg(40000)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_ReadEntitiesOfTheLastBlock(benchmark::State& state) {
  read_made_drawing(state, last_block_drawing(static_cast<uint64_t>(state.range(0))));
}
BENCHMARK(BM_ReadEntitiesOfTheLastBlock)
    ->Arg(10000)
    ->Arg(40000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

void BM_ReadManyObjectsSections(benchmark::State& state) {
  read_made_drawing(state, many_objects_sections_drawing(static_cast<uint64_t>(state.range(0))));
}
BENCHMARK(BM_ReadManyObjectsSections)->Arg(10000)->Arg(40000)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_ReadBlockRecordTablesAfterObjects(benchmark::State& state) {
  read_made_drawing(state, tables_after_objects_drawing(static_cast<uint64_t>(state.range(0))));
}
BENCHMARK(BM_ReadBlockRecordTablesAfterObjects)
    ->Arg(10000)
    ->Arg(40000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

void BM_ReadEmptyTablesSections(benchmark::State& state) {
  read_made_drawing(state, empty_tables_sections_drawing(static_cast<uint64_t>(state.range(0))));
}
BENCHMARK(BM_ReadEmptyTablesSections)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_ReadHandlelessSections(benchmark::State& state) {
  read_made_drawing(state, handleless_sections_drawing(static_cast<uint64_t>(state.range(0))));
}
BENCHMARK(BM_ReadHandlelessSections)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_ReadReactorGroups(benchmark::State& state) {
  read_made_drawing(state, reactor_groups_drawing(static_cast<uint64_t>(state.range(0))));
}
BENCHMARK(BM_ReadReactorGroups)->Arg(50000)->Arg(200000)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_ReadCraftedHandleScales(benchmark::State& state) {
  read_made_drawing(state, crafted_scales_drawing(static_cast<uint64_t>(state.range(0))));
}
BENCHMARK(BM_ReadCraftedHandleScales)->Arg(40000)->Arg(80000)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_ReadCraftedHandleSortTable(benchmark::State& state) {
  read_made_drawing(state, crafted_sort_table_drawing(static_cast<uint64_t>(state.range(0))));
}
BENCHMARK(BM_ReadCraftedHandleSortTable)
    ->Arg(40000)
    ->Arg(80000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

}  // namespace
