// Exploding a large block through a MINSERT array: a block of 10,000 entities (lines, circles, arcs
// and lightweight polylines) placed by a 10 x 10 MINSERT, one million copies per explosion. The
// peak resident memory of the run is reported with the time. BM_ExplodeMinsertAmongDefinitions/n:
// a block of one line and n attribute definitions through a 1000 x 1000 MINSERT, one million copies
// of the line; its cost once grew with the cells times the definitions.
#include <cstddef>
#include <cstdint>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench/peak_memory.h"
#include "korvidan/document/document.h"
#include "korvidan/document/insert_explode.h"

namespace {

using namespace korvidan;

constexpr Handle kBlockRecord = 0x100000;

Entity block_entity(std::size_t i) {
  const double t = static_cast<double>(i);
  Entity e{Line{}};
  switch (i % 4) {
    case 0: {
      Line l;
      l.start = {t, 0, 0};
      l.end = {t, 1, 0};
      e = Entity{l};
      break;
    }
    case 1: {
      Circle c;
      c.center = {t, 2, 0};
      c.radius = 0.5;
      e = Entity{c};
      break;
    }
    case 2: {
      Arc a;
      a.center = {t, 3, 0};
      a.radius = 0.5;
      e = Entity{a};
      break;
    }
    default: {
      LwPolyline p;
      for (int k = 0; k < 8; ++k) p.vertices.push_back({{t + k * 0.1, 4 + (k % 2) * 0.1}});
      e = Entity{p};
      break;
    }
  }
  e.common_mut().owner = kBlockRecord;
  return e;
}

// Block "PART": `definitions` attribute definitions, then `entity_count` entities.
Document document_with_block(std::size_t entity_count, std::size_t definitions = 0) {
  Document doc;
  BlockRecord record;
  record.name = "PART";
  record.handle = kBlockRecord;
  static_cast<void>(doc.block_records.add(record));
  for (std::size_t i = 0; i < definitions; ++i) {
    Entity definition{AttributeDefinition("TAG", "Prompt", "")};
    definition.common_mut().owner = kBlockRecord;
    static_cast<void>(doc.add_entity(std::move(definition)));
  }
  for (std::size_t i = 0; i < entity_count; ++i) static_cast<void>(doc.add_entity(block_entity(i)));
  return doc;
}

// One explosion of the insert per iteration; the copies it makes are reported.
void explode_per_iteration(benchmark::State& state, const Document& doc, const Insert& insert) {
  std::size_t copies = 0;
  for (auto _ : state) {
    const InsertExplosion out = explode_insert(doc, insert);
    copies = out.entities.size();
    benchmark::DoNotOptimize(out.entities.data());
  }
  state.counters["copies"] = static_cast<double>(copies);
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(copies));
}

void BM_ExplodeMinsert(benchmark::State& state) {
  const Document doc = document_with_block(static_cast<std::size_t>(state.range(0)));
  Insert minsert("PART", Vector3{5, 5, 0});
  minsert.row_count = 10;
  minsert.column_count = 10;
  minsert.row_spacing = 20;
  minsert.column_spacing = 20000;
  minsert.rotation = 0.5;
  minsert.x_scale = 2.0;
  minsert.y_scale = 1.5;  // unequal scales: arcs and circles become ellipses
  minsert.is_minsert = true;
  orvane::bench::reset_peak_memory();
  explode_per_iteration(state, doc, minsert);
  state.counters["peak_MiB"] = orvane::bench::peak_memory_mib();
}
BENCHMARK(BM_ExplodeMinsert)->Arg(10'000)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ExplodeMinsertAmongDefinitions(benchmark::State& state) {
  const Document doc = document_with_block(1, static_cast<std::size_t>(state.range(0)));
  Insert minsert("PART", Vector3{5, 5, 0});
  minsert.row_count = 1000;
  minsert.column_count = 1000;
  minsert.row_spacing = 20;
  minsert.column_spacing = 20;
  minsert.is_minsert = true;
  explode_per_iteration(state, doc, minsert);
}
BENCHMARK(BM_ExplodeMinsertAmongDefinitions)
    ->Arg(100)
    ->Arg(1000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

}  // namespace
