#include "korvidan/document/document.h"

#include <limits>
#include <optional>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace korvidan {
namespace document_test {

constexpr Handle kMax = std::numeric_limits<Handle>::max();

Entity line(Handle handle, Handle owner = 0) {
  Entity e{Line{}};
  e.common_mut().handle = handle;
  e.common_mut().owner = owner;
  return e;
}

Entity insert_with(std::vector<Handle> attribute_handles) {
  Insert insert("B", Vector3{});
  for (Handle h : attribute_handles) {
    Attribute a("TAG", "value");
    a.common.handle = h;
    insert.attributes.push_back(std::move(a));
  }
  return Entity{std::move(insert)};
}

// A document whose counters are set for a case: $HANDSEED and next_handle.
Document with_counters(Handle seed, Handle next) {
  Document doc;
  doc.header.handseed = seed;
  doc.next_handle = next;
  return doc;
}

TEST(Document, AddEntityTakesOrRaisesTheHandleCounters) {
  struct Step {
    Handle handle;  // 0: allocate
    Handle want_handle;
    Handle want_seed;
    Handle want_next;
  };
  struct Case {
    Handle seed;
    Handle next;
    std::vector<Step> steps;
    const char* why;
  };
  const Case cases[] = {
      {1000, 100, {{0, 1000, 1001, 1001}}, "a handle-less entity takes the larger counter"},
      {1000,
       100,
       {{300, 300, 1000, 301}, {0, 1000, 1001, 1001}},
       "a given handle raises next_handle but never lowers the file's seed"},
      {100, 100, {{500, 500, 501, 501}, {50, 50, 501, 501}}, "a lower given handle changes neither counter"},
      {100, 100, {{kMax, kMax, kMax, kMax}}, "the largest handle saturates both counters"},
      {100, 100, {{kMax - 1, kMax - 1, kMax, kMax}}, "one below the largest handle"},
  };
  for (const Case& c : cases) {
    Document doc = with_counters(c.seed, c.next);
    for (const Step& s : c.steps) {
      const Result<Handle> h = doc.add_entity(line(s.handle));
      ASSERT_TRUE(h) << c.why;
      EXPECT_EQ(*h, s.want_handle) << c.why;
      EXPECT_EQ(doc.entity(*h)->common().handle, s.want_handle) << c.why;
      EXPECT_EQ(doc.header.handseed, s.want_seed) << c.why;
      EXPECT_EQ(doc.next_handle, s.want_next) << c.why;
    }
  }
}

TEST(Document, InsertAttributesRaiseTheSeedAndGetHandlesAndOwner) {
  Document doc = with_counters(100, 100);
  const Result<Handle> h = doc.add_entity(insert_with({0, 900}));
  ASSERT_TRUE(h);
  EXPECT_EQ(*h, 901u);
  const Insert& insert = std::get<Insert>(*doc.entity(901));
  EXPECT_EQ(insert.attributes[0].common.handle, 902u);
  EXPECT_EQ(insert.attributes[1].common.handle, 900u);
  EXPECT_EQ(insert.attributes[0].common.owner, 901u);
  EXPECT_EQ(insert.attributes[1].common.owner, 901u);
  EXPECT_EQ(doc.header.handseed, 903u);
  EXPECT_EQ(doc.next_handle, 903u);
}

// A new document (counters at 48) where layer "L" has 48, an xrecord 49 and block record "B" 60,
// with its BLOCK at 50 and its ENDBLK at 52.
Document with_taken_handles() {
  Document doc;
  Layer layer;
  layer.name = "L";
  layer.handle = 48;
  EXPECT_TRUE(doc.layers.add(layer));
  doc.objects.insert_or_assign(49, Object{XRecord{49}});
  BlockRecord block;
  block.name = "B";
  block.handle = 60;
  block.block_entity_handle = 50;
  block.end_block_handle = 52;
  EXPECT_TRUE(doc.block_records.add(block));
  return doc;
}

TEST(Document, AllocationSkipsHandlesInUse) {
  Document doc = with_taken_handles();
  ASSERT_TRUE(doc.add_entity(line(51)));
  EXPECT_TRUE(doc.is_handle_in_use(50));
  EXPECT_FALSE(doc.is_handle_in_use(53));
  doc.header.handseed = 48;
  doc.next_handle = 48;
  const Result<Handle> h = doc.add_entity(line(0));
  ASSERT_TRUE(h);
  EXPECT_EQ(*h, 53u) << "48 layer, 49 object, 50 BLOCK, 51 entity, 52 ENDBLK are taken";
  EXPECT_EQ(doc.next_handle, 54u);
  EXPECT_EQ(doc.header.handseed, 54u);
}

// Inside a HandleRun the tables are looked up in lists made once; what the document hands out and
// where it files entities is what the walk outside a run gives.
struct RunResult {
  std::vector<Handle> handles;
  std::vector<Handle> owners;
  std::vector<std::vector<Handle>> listings;  // per block record, in table order

  friend bool operator==(const RunResult&, const RunResult&) = default;
};

RunResult allocate_and_file(bool in_run) {
  Document doc = with_taken_handles();
  BlockRecord repeat;
  repeat.name = "C";
  repeat.handle = 60;
  EXPECT_TRUE(doc.block_records.add(repeat));

  std::optional<Document::HandleRun> run;
  if (in_run) run.emplace(doc);
  RunResult result;
  const auto add = [&](Entity entity) {
    const Result<Handle> h = doc.add_entity(std::move(entity));
    EXPECT_TRUE(h);
    result.handles.push_back(h.value_or(0));
    result.owners.push_back(h ? doc.entity(*h)->common().owner : 0);
  };
  add(line(51));
  add(line(0));
  add(line(0, 60));
  // A record appended inside the run, with a handle the run handed out, is found by its handle.
  BlockRecord appended;
  appended.name = "D";
  appended.handle = doc.allocate_handle().value_or(0);
  EXPECT_TRUE(doc.block_records.add(appended));
  add(line(0, appended.handle));
  add(line(0, 9999));
  EXPECT_TRUE(doc.is_handle_in_use(50));
  EXPECT_FALSE(doc.is_handle_in_use(doc.next_handle));
  for (const BlockRecord& record : doc.block_records) result.listings.push_back(record.entity_handles);
  return result;
}

TEST(Document, HandleRunGivesWhatTheWalkGives) {
  const RunResult walked = allocate_and_file(false);
  const RunResult run = allocate_and_file(true);
  EXPECT_EQ(run, walked);
  const Document fresh;
  const Handle model = fresh.header.model_space_block_handle;
  EXPECT_EQ(run.handles, (std::vector<Handle>{51, 53, 54, 56, 57}))
      << "48 layer, 49 object, 50 BLOCK, 51 entity, 52 ENDBLK; 55 went to the appended record";
  EXPECT_EQ(run.owners, (std::vector<Handle>{model, model, 60, 55, model}));
  ASSERT_EQ(run.listings.size(), fresh.block_records.size() + 3);
  const std::size_t b = fresh.block_records.size();
  EXPECT_EQ(run.listings[b], std::vector<Handle>{54}) << "the first record of a handle in table order";
  EXPECT_TRUE(run.listings[b + 1].empty());
  EXPECT_EQ(run.listings[b + 2], std::vector<Handle>{56});
}

// A read's held handles come mostly in ascending runs, sometimes out of order: they are kept as
// ranges of consecutive handles, joined where a handle closes a gap.
TEST(Document, HandleLedgerKeepsRangesOfHeldHandles) {
  Document::HandleLedger ledger;
  for (const Handle h : {Handle{10}, Handle{12}, Handle{11}, Handle{5}, Handle{3}, Handle{4}, Handle{20},
                         Handle{21}, Handle{0}, Handle{11}, kMax, kMax - 1}) {
    ledger.hold(h);
  }
  EXPECT_EQ(ledger.range_count(), 4u) << "3-5, 10-12, 20-21 and the top two; 0 is no handle";
  const std::pair<Handle, std::optional<Handle>> lowest[] = {{0, 3},   {4, 4},         {6, 10},     {12, 12},
                                                             {13, 20}, {22, kMax - 1}, {kMax, kMax}};
  for (const auto& [from, want] : lowest) EXPECT_EQ(ledger.lowest_from(from), want) << from;
  EXPECT_EQ(Document::HandleLedger().lowest_from(1), std::nullopt);

  // An ascending run below a higher handle held before it, which grows into the range above it.
  Document::HandleLedger below;
  for (const Handle h : {Handle{100}, Handle{33}, Handle{34}, Handle{30}, Handle{31}, Handle{32}})
    below.hold(h);
  EXPECT_EQ(below.range_count(), 2u) << "30-34 and 100";
  const std::pair<Handle, std::optional<Handle>> from_below[] = {
      {29, 30}, {32, 32}, {35, 100}, {101, std::nullopt}};
  for (const auto& [from, want] : from_below) EXPECT_EQ(below.lowest_from(from), want) << from;
}

// A copy made inside a run is in no run: it looks at its own tables, not at the lists of the run.
TEST(Document, ACopyIsInNoRun) {
  Document doc = with_taken_handles();
  Document::HandleRun run(doc);
  ASSERT_TRUE(doc.allocate_handle());  // the run gathers the tables now
  Document copy = doc;
  Layer layer;
  layer.name = "Late";
  layer.handle = copy.next_handle;
  ASSERT_TRUE(copy.layers.add(layer));
  const Result<Handle> h = copy.allocate_handle();
  ASSERT_TRUE(h);
  EXPECT_EQ(*h, layer.handle + 1);
}

// A handle given at the very top raises both counters there, though nearly every handle below is
// free: the lowest free handles serve, in a run as outside one, and the counters stay. A new
// document's records hold 1-3, 5-12 and 16-47.
TEST(Document, AHandleAtTheTopHandsOutTheLowestFreeOnes) {
  for (const bool in_run : {false, true}) {
    SCOPED_TRACE(in_run ? "in a run" : "outside a run");
    Document doc;
    std::optional<Document::HandleRun> run;
    if (in_run) run.emplace(doc);
    ASSERT_TRUE(doc.add_entity(line(kMax)));
    std::vector<Handle> handed;
    for (int i = 0; i < 5; ++i) handed.push_back(doc.add_entity(line(0)).value_or(0));
    EXPECT_EQ(handed, (std::vector<Handle>{4, 13, 14, 15, 48}));
    EXPECT_EQ(doc.next_handle, kMax);
    EXPECT_EQ(doc.header.handseed, kMax);
  }

  Document near_end = with_counters(kMax - 2, kMax - 2);
  ASSERT_TRUE(near_end.add_entity(line(kMax - 2)));  // counters stay at kMax - 1
  const Result<Handle> last = near_end.allocate_handle();
  ASSERT_TRUE(last);
  EXPECT_EQ(*last, kMax - 1) << "the largest free handle below 2^64 - 1";
  EXPECT_EQ(near_end.next_handle, kMax);
  EXPECT_EQ(near_end.allocate_handle().value_or(0), 4u)
      << "2^64 - 1 itself is never handed out: the lowest free handle serves";
}

// A file's $HANDSEED at the very top leaves the handles below it: those from next_handle on are handed
// out, and the seed stays above them.
TEST(Document, ASeedAtTheTopHandsOutTheHandlesBelowIt) {
  Document doc = with_counters(kMax, 100);
  ASSERT_TRUE(doc.add_entity(line(100)));
  const Result<Handle> h = doc.allocate_handle();
  ASSERT_TRUE(h);
  EXPECT_EQ(*h, 101u) << "past the handle just added";
  EXPECT_EQ(doc.next_handle, 102u);
  EXPECT_EQ(doc.header.handseed, kMax);
  EXPECT_EQ(doc.add_entity(line(0)).value_or(0), 102u);
}

TEST(Document, OwnersAndBlockListing) {
  Document doc;
  const Handle model = doc.header.model_space_block_handle;
  const Handle paper = doc.header.paper_space_block_handle;

  Entity in_paper = line(0);
  in_paper.common_mut().entity_mode = 1;
  const Handle p = *doc.add_entity(std::move(in_paper));
  EXPECT_EQ(doc.entity(p)->common().owner, paper);
  EXPECT_EQ(doc.block_records.get("*Paper_Space")->entity_handles, std::vector<Handle>{p});

  const Handle stray = *doc.add_entity(line(0, 9999));
  EXPECT_EQ(doc.entity(stray)->common().owner, model) << "an unknown owner is rewritten to model space";
  EXPECT_EQ(doc.block_records.get("*Model_Space")->entity_handles, std::vector<Handle>{stray});

  Entity attrib{Attribute("T", "v")};
  attrib.common_mut().owner = 9999;
  const Handle a = *doc.add_entity(std::move(attrib));
  EXPECT_EQ(doc.entity(a)->common().owner, 9999u) << "ATTRIB is never listed and keeps its owner";
  const Handle b = *doc.add_entity(Entity{Block("X", Vector3{})});
  EXPECT_EQ(doc.entity(b)->common().owner, model) << "the owner default still applies to BLOCK";
  EXPECT_EQ(doc.block_records.get("*Model_Space")->entity_handles, std::vector<Handle>{stray});

  Document no_paper;
  no_paper.header.paper_space_block_handle = 0;
  Entity wants_paper = line(0);
  wants_paper.common_mut().entity_mode = 1;
  const Handle w = *no_paper.add_entity(std::move(wants_paper));
  EXPECT_EQ(no_paper.entity(w)->common().owner, no_paper.header.model_space_block_handle);

  Document bare;
  bare.header.model_space_block_handle = 0;
  ASSERT_TRUE(bare.block_records.remove("*Model_Space"));
  const Handle lone = *bare.add_entity(line(0));
  EXPECT_EQ(bare.entity(lone)->common().owner, 0u) << "nothing to list it in: the owner stays 0";
}

TEST(Document, SameHandleTwiceKeepsBothAndFindsTheLater) {
  Document doc;
  Entity first = line(700);
  std::get<Line>(first).end = {1, 0, 0};
  Entity second = line(700);
  std::get<Line>(second).end = {2, 0, 0};
  ASSERT_TRUE(doc.add_entity(std::move(first)));
  ASSERT_TRUE(doc.add_entity(std::move(second)));
  EXPECT_EQ(doc.entities.size(), 2u);
  EXPECT_EQ(std::get<Line>(*doc.entity(700)).end.x, 2.0);
  EXPECT_EQ(doc.entity(701), nullptr);
  EXPECT_EQ(doc.entity_mut(701), nullptr);
}

TEST(Document, CopyOnWriteLeavesOtherHoldersAlone) {
  Document doc;
  const Handle h = *doc.add_entity(line(0));
  const SharedEntity held = doc.entities[doc.entity_index.at(h)];  // another holder
  Entity* mine = doc.entity_mut(h);
  ASSERT_NE(mine, nullptr);
  std::get<Line>(*mine).end = {5, 0, 0};
  EXPECT_EQ(std::get<Line>(*held).end.x, 0.0) << "the other holder keeps the old version";
  EXPECT_EQ(std::get<Line>(*doc.entity(h)).end.x, 5.0);
  EXPECT_NE(doc.entities[doc.entity_index.at(h)].get(), held.get());

  // Sole holder: changed in place, no copy.
  const Entity* before = doc.entity(h);
  Entity& again = make_entity_mut(doc.entities[doc.entity_index.at(h)]);
  EXPECT_EQ(&again, before);
  EXPECT_EQ(doc.register_entities().size(), 1u);
}

// The records a document adds share its arena's memory; a record held elsewhere keeps that memory
// alive after the document is gone (the sanitizers see any read of freed memory).
TEST(Document, SharedRecordsOutliveTheirDocument) {
  std::vector<SharedEntity> kept;
  {
    Document doc;
    for (int i = 0; i < 5000; ++i) ASSERT_TRUE(doc.add_entity(line(0)));
    kept.push_back(doc.entities.front());
    kept.push_back(doc.entities.back());
    Document copy = doc;
    ASSERT_TRUE(copy.add_entity(line(0)));  // a copy adds into the same arena
    kept.push_back(copy.entities.back());
  }
  for (const SharedEntity& entity : kept) {
    EXPECT_EQ(entity->kind(), EntityKind::Line);
    EXPECT_EQ(entity->common().layer, "0");
  }
  EXPECT_NE(kept[0]->common().handle, kept[1]->common().handle);
}

}  // namespace document_test
}  // namespace korvidan
