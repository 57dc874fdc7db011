// The document model's hot paths: building a new document (its default records and 260 classes)
// and keyed symbol-table look-ups, which upper-case every name. The counter allocs_per_lookup shows
// that a look-up by an ASCII name allocates nothing; a non-ASCII name builds its upper-case key.
// BM_AddEntitiesOfTheLastBlock and BM_AddHandleLessEntities add n entities to a document with n
// block records (the entities owned by the last) or n layers (the entities without handles), inside
// a HandleRun as the DXF reader does and, with /walk, outside one, where each call walks the tables.
// BM_LinkMaterialsSharingSettings/n: n materials whose dictionaries all name one "advmaterial"
// xrecord of n entries, linked by the pass that ends a read; the cost once grew with their product.
#include <optional>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench/allocated_bytes.h"
#include "korvidan/document/document.h"

namespace {

using korvidan::Document;
using korvidan::Layer;

void BM_DocumentNew(benchmark::State& state) {
  for (auto _ : state) {
    Document doc;
    benchmark::DoNotOptimize(doc.objects.size());
  }
}
BENCHMARK(BM_DocumentNew);

// A layer table of n names, and probes that name them in another case.
struct LayerSet {
  Document doc;
  std::vector<std::string> probes;
};

LayerSet make_layers(std::size_t n, bool non_ascii) {
  LayerSet set;
  for (std::size_t i = 0; i < n; ++i) {
    Layer layer;
    layer.name = (non_ascii ? "M\xC3\xBC"
                              "ller-Wand-"
                            : "Wall-Layer-") +
                 std::to_string(i);
    layer.handle = 1000 + i;
    static_cast<void>(set.doc.layers.add(layer));
    set.probes.push_back((non_ascii ? "m\xC3\x9C"
                                      "LLER-wand-"
                                    : "wall-LAYER-") +
                         std::to_string(i));
  }
  return set;
}

void run_lookups(benchmark::State& state, bool non_ascii) {
  const LayerSet set = make_layers(static_cast<std::size_t>(state.range(0)), non_ascii);
  std::size_t i = 0;
  uint64_t lookups = 0;
  const uint64_t allocations_before = orvane::bench::allocations_so_far();
  for (auto _ : state) {
    const Layer* found = set.doc.layer(set.probes[i]);
    benchmark::DoNotOptimize(found);
    if (++i == set.probes.size()) i = 0;
    ++lookups;
  }
  const uint64_t allocations = orvane::bench::allocations_so_far() - allocations_before;
  state.counters["allocs_per_lookup"] = benchmark::Counter(
      lookups == 0 ? 0.0 : static_cast<double>(allocations) / static_cast<double>(lookups));
}

void BM_LayerLookupAscii(benchmark::State& state) {
  run_lookups(state, false);
}
void BM_LayerLookupNonAscii(benchmark::State& state) {
  run_lookups(state, true);
}
BENCHMARK(BM_LayerLookupAscii)->Arg(16)->Arg(4096);
BENCHMARK(BM_LayerLookupNonAscii)->Arg(16)->Arg(4096);

void BM_AddEntityWithoutHandle(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    Document doc;
    state.ResumeTiming();
    for (int64_t i = 0; i < state.range(0); ++i) {
      benchmark::DoNotOptimize(doc.add_entity(korvidan::Entity{korvidan::Line{}}));
    }
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_AddEntityWithoutHandle)->Arg(10000);

korvidan::Entity line_owned_by(korvidan::Handle handle, korvidan::Handle owner) {
  korvidan::Entity entity{korvidan::Line{}};
  entity.common_mut().handle = handle;
  entity.common_mut().owner = owner;
  return entity;
}

void add_entities(benchmark::State& state, bool in_run, bool many_blocks) {
  const auto n = static_cast<korvidan::Handle>(state.range(0));
  constexpr korvidan::Handle kFirst = 0x1000;
  for (auto _ : state) {
    state.PauseTiming();
    Document doc;
    for (korvidan::Handle i = 0; i < n; ++i) {
      const std::string name = std::to_string(i);
      if (many_blocks) {
        korvidan::BlockRecord record;
        record.name = "B" + name;
        record.handle = kFirst + i;
        static_cast<void>(doc.block_records.add(std::move(record)));
      } else {
        Layer layer;
        layer.name = "L" + name;
        layer.handle = kFirst + i;
        static_cast<void>(doc.layers.add(std::move(layer)));
      }
    }
    state.ResumeTiming();
    std::optional<Document::HandleRun> run;
    if (in_run) run.emplace(doc);
    for (korvidan::Handle i = 0; i < n; ++i) {
      benchmark::DoNotOptimize(many_blocks ? doc.add_entity(line_owned_by(kFirst + n + i, kFirst + n - 1))
                                           : doc.add_entity(line_owned_by(0, 0)));
    }
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_AddEntitiesOfTheLastBlock(benchmark::State& state) {
  add_entities(state, true, true);
}
void BM_AddEntitiesOfTheLastBlock_walk(benchmark::State& state) {
  add_entities(state, false, true);
}
void BM_AddHandleLessEntities(benchmark::State& state) {
  add_entities(state, true, false);
}
void BM_AddHandleLessEntities_walk(benchmark::State& state) {
  add_entities(state, false, false);
}
BENCHMARK(BM_AddEntitiesOfTheLastBlock)->Arg(10000)->Arg(40000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AddEntitiesOfTheLastBlock_walk)->Arg(10000)->Arg(40000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_AddHandleLessEntities)->Arg(10000)->Arg(40000)->Unit(benchmark::kMillisecond);
// 40,000 take a minute and a half here.
BENCHMARK(BM_AddHandleLessEntities_walk)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_LinkMaterialsSharingSettings(benchmark::State& state) {
  const auto n = static_cast<korvidan::Handle>(state.range(0));
  constexpr korvidan::Handle kSettings = 0x1000;
  for (auto _ : state) {
    state.PauseTiming();
    Document doc;
    korvidan::XRecord settings{kSettings};
    for (korvidan::Handle i = 0; i < n; ++i)
      settings.entries.push_back({korvidan::XRecordValue{static_cast<double>(i)}, 460});
    doc.objects.emplace(kSettings, korvidan::Object(std::move(settings)));
    for (korvidan::Handle i = 0; i < n; ++i) {
      korvidan::Dictionary dictionary;
      dictionary.handle = kSettings + 1 + 2 * i;
      dictionary.owner = dictionary.handle + 1;
      dictionary.entries.push_back({"advmaterial", kSettings});
      korvidan::Material material{dictionary.owner};
      material.xdictionary = dictionary.handle;
      doc.objects.emplace(dictionary.handle, korvidan::Object(std::move(dictionary)));
      doc.objects.emplace(material.handle, korvidan::Object(std::move(material)));
    }
    const uint64_t allocations_before = orvane::bench::allocations_so_far();
    state.ResumeTiming();
    doc.link_material_entries();
    state.PauseTiming();
    state.counters["allocations"] =
        static_cast<double>(orvane::bench::allocations_so_far() - allocations_before);
    { Document released = std::move(doc); }
    state.ResumeTiming();
  }
}
BENCHMARK(BM_LinkMaterialsSharingSettings)
    ->Arg(1000)
    ->Arg(4000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

}  // namespace
