// A drawing shaped as a drawing of dynamic blocks is: every reference to a dynamic block places an
// anonymous block of its own ("*U..."), whose record names the definition in its extended data and
// whose reference keeps an extension dictionary with the block's representation data; each
// anonymous block holds a few curves and a reference to a shared block. BM_DynamicBlockReferences/N
// reads N such references from DXF text into a document and builds its scene, as the parser
// service does, and reports the processor time of each step (the least of three runs) and per
// reference: it stays flat from 1,000 to 16,000 references. Blocks, objects and references all grow
// with N, so a step that walks a table per block or per reference would show here as a time per
// reference that grows with N.
#include <algorithm>
#include <ctime>
#include <limits>
#include <string>
#include <tuple>
#include <vector>

#include <benchmark/benchmark.h>

#include "korvidan/document/document.h"
#include "preview/load_input.h"
#include "preview/scene_builder.h"
#include "testing/dxf_builder.h"
#include "testing/dxf_read.h"

namespace {

using orvane::testing::DxfBuilder;

std::string hex(uint64_t h) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string out;
  do {
    out.insert(out.begin(), kDigits[h % 16]);
    h /= 16;
  } while (h != 0);
  return out;
}

// Six lines, an arc and a circle, at a size.
void add_curves(DxfBuilder& b, double s) {
  for (int k = 0; k < 6; ++k)
    b.add(0, "LINE").add(8, "0").add_point(10, k * s, 0, 0).add_point(11, k * s, 5 * s, 0);
  b.add(0, "ARC").add(8, "0").add_point(10, 0, 0, 0).add_real(40, 3 * s).add_real(50, 0).add_real(51, 90);
  b.add(0, "CIRCLE").add(8, "0").add_point(10, 1, 1, 0).add_real(40, 0.5 * s);
}

DxfBuilder dynamic_block_drawing(int references) {
  DxfBuilder b;
  b.section("HEADER").variable("$ACADVER", 1, "AC1032").end_section();
  uint64_t next = 0x100;
  const uint64_t definition = next++;
  const uint64_t part = next++;
  struct Reference {
    uint64_t record, block, end, insert, xdictionary, representation, data;
    std::string name;
  };
  std::vector<Reference> refs(static_cast<std::size_t>(references));
  for (int i = 0; i < references; ++i) {
    refs[i] = {next,     next + 1, next + 2, next + 3,
               next + 4, next + 5, next + 6, "*U" + std::to_string(i + 10)};
    next += 7;
  }
  b.section("TABLES").table("BLOCK_RECORD", "1");
  const auto record = [&](uint64_t handle, const std::string& name) -> DxfBuilder& {
    return b.add(0, "BLOCK_RECORD")
        .add(5, hex(handle))
        .add(100, "AcDbSymbolTableRecord")
        .add(100, "AcDbBlockTableRecord")
        .add(2, name);
  };
  record(0x1F, "*Model_Space");
  record(definition, "DYNDEF");
  record(part, "PART");
  for (const Reference& r : refs)
    record(r.record, r.name).add(1001, "AcDbBlockRepBTag").add_int(1070, 1).add(1005, hex(definition));
  b.end_table().end_section();

  b.section("BLOCKS");
  for (const auto& [owner, name, size] :
       {std::tuple{part, "PART", 0.2}, std::tuple{definition, "DYNDEF", 1.0}}) {
    b.add(0, "BLOCK")
        .add(5, hex(next++))
        .add(330, hex(owner))
        .add(8, "0")
        .add(2, name)
        .add_int(70, 0)
        .add_point(10, 0, 0, 0);
    add_curves(b, size);
    b.add(0, "ENDBLK").add(5, hex(next++)).add(330, hex(owner)).add(8, "0");
  }
  for (std::size_t i = 0; i < refs.size(); ++i) {
    const Reference& r = refs[i];
    b.add(0, "BLOCK").add(5, hex(r.block)).add(330, hex(r.record)).add(8, "0").add(2, r.name).add_int(70, 1);
    b.add_point(10, 0, 0, 0);
    add_curves(b, 1 + 0.001 * static_cast<double>(i));
    b.add(0, "INSERT")
        .add(5, hex(next++))
        .add(330, hex(r.record))
        .add(8, "0")
        .add(2, "PART")
        .add_point(10, 2, 2, 0);
    b.add(0, "ENDBLK").add(5, hex(r.end)).add(330, hex(r.record)).add(8, "0");
  }
  b.end_section();

  b.section("ENTITIES");
  for (std::size_t i = 0; i < refs.size(); ++i) {
    const Reference& r = refs[i];
    b.add(0, "INSERT").add(5, hex(r.insert)).add(102, "{ACAD_XDICTIONARY").add(360, hex(r.xdictionary));
    b.add(102, "}").add(330, "1F").add(100, "AcDbEntity").add(8, "0").add(100, "AcDbBlockReference");
    b.add(2, r.name).add_point(10, static_cast<double>(i % 100) * 20.0, static_cast<double>(i / 100) * 20.0,
                               0);
  }
  b.end_section();

  b.section("OBJECTS");
  b.add(0, "DICTIONARY").add(5, "C").add(330, "0").add(100, "AcDbDictionary");
  for (const Reference& r : refs) {
    b.add(0, "DICTIONARY").add(5, hex(r.xdictionary)).add(330, hex(r.insert)).add(100, "AcDbDictionary");
    b.add_int(280, 1).add(3, "AcDbBlockRepresentation").add(360, hex(r.representation));
    b.add(0, "DICTIONARY")
        .add(5, hex(r.representation))
        .add(330, hex(r.xdictionary))
        .add(100, "AcDbDictionary");
    b.add_int(280, 1).add(3, "AcDbRepData").add(360, hex(r.data));
    b.add(0, "ACDB_BLOCKREPRESENTATION_DATA").add(5, hex(r.data)).add(330, hex(r.representation));
    b.add(100, "AcDbBlockRepresentationData").add_int(70, 1).add(340, hex(definition));
  }
  b.end_section().eof();
  return b;
}

// Processor time, steadier than wall time on a machine that others share; the least of the runs.
double cpu_ms_since(std::clock_t start) {
  return 1000.0 * static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC;
}

void BM_DynamicBlockReferences(benchmark::State& state) {
  const int references = static_cast<int>(state.range(0));
  const DxfBuilder drawing = dynamic_block_drawing(references);
  double read_ms = std::numeric_limits<double>::infinity();
  double scene_ms = std::numeric_limits<double>::infinity();
  double segments = 0;
  for (auto _ : state) {
    std::clock_t c = std::clock();
    korvidan::Result<korvidan::DxfReadOutcome> read = orvane::testing::read_dxf_groups(drawing);
    if (!read) {
      state.SkipWithError(read.error().to_string().c_str());
      return;
    }
    korvidan::Document& document = read->document;
    read_ms = std::min(read_ms, cpu_ms_since(c));
    c = std::clock();
    document.apply_block_base_points();
    const orvane::preview::BuiltScene built = orvane::preview::build_scene_with_clip_rules(document);
    scene_ms = std::min(scene_ms, cpu_ms_since(c));
    segments = static_cast<double>(built.scene.segments.size());
    benchmark::DoNotOptimize(built.scene.segments.ends().data());
  }
  state.counters["read_cpu_ms"] = read_ms;
  state.counters["scene_cpu_ms"] = scene_ms;
  state.counters["cpu_us_per_reference"] = 1000 * (read_ms + scene_ms) / references;
  state.counters["segments"] = segments;
}
BENCHMARK(BM_DynamicBlockReferences)
    ->Arg(1000)
    ->Arg(4000)
    ->Arg(16000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

}  // namespace
