/*
 * Builds documents in which entities, objects, table control handles or BLOCK handles share a
 * number, runs resolve_references on them and checks which holder keeps the number, which one
 * moves and which references follow the move. Entities added through add_entity get an owner and
 * raise the counters at once, while put_raw and put write straight into the document's containers
 * and leave that work to the call under test. The same call also fills in owners, entity modes and
 * image paths, which some of the tests cover. The last test exercises two helpers on plain maps,
 * without a document.
 */
#include <algorithm>
#include <limits>
#include <string>
#include <unordered_set>
#include <vector>

#include <gtest/gtest.h>

#include "korvidan/document/document.h"
#include "korvidan/document/handle_repair.h"

namespace korvidan {
namespace handle_repair_test {

constexpr Handle kMax = std::numeric_limits<Handle>::max();

// Appends an entity as a DXF reader leaves it: no owner filled in, no block record listing.
void put_raw(Document& doc, Entity entity) {
  // Read before the entity is moved away on the next line; afterwards its handle could no longer
  // be relied on.
  const Handle h = entity.common().handle;
  doc.entities.push_back(make_shared_entity(std::move(entity)));
  // The index takes the position of the entity just appended. When a handle is put twice, both
  // entities stay in the list and the index names the later one. Neither next_handle nor the seed
  // is raised here.
  doc.entity_index.insert_or_assign(h, doc.entities.size() - 1);
}

// An owner of 0 stands for none given, which leaves it to add_entity or resolve_references to
// choose one.
Entity line(Handle handle, Handle owner = 0) {
  Entity e{Line{}};
  e.common_mut().handle = handle;
  e.common_mut().owner = owner;
  return e;
}

Dictionary dictionary(Handle handle, Handle owner, std::vector<DictionaryEntry> entries = {}) {
  Dictionary d;
  d.handle = handle;
  d.owner = owner;
  d.entries = std::move(entries);
  return d;
}

// Files the object under the handle it carries, replacing an object already stored there, and
// leaves the counters as they are. The handle is taken first because the object is moved into the
// map.
void put(Document& doc, Object object) {
  const Handle h = object_handle(object);
  doc.objects.insert_or_assign(h, std::move(object));
}

// Returns the handle the object itself carries, not the key it is filed under, so that comparing
// the result with the key shows that both were changed together. A key without an object gives 0.
Handle object_handle_at(const Document& doc, Handle key) {
  const Object* o = doc.object(key);
  return o == nullptr ? 0 : object_handle(*o);
}

// Objects 0x20 and 0x30 share their handles with two entities; the largest handle is 0xFF and
// next_handle stands at 0x40. (A new document keeps one of its default objects under 0x20; the
// xrecord takes its place.)
Document colliding_document() {
  Document doc;
  for (Handle h : {Handle{0x20}, Handle{0x30}, Handle{0xFF}}) EXPECT_TRUE(doc.add_entity(line(h)));
  // Added in descending order, so the ascending renumbering expected later cannot simply be the
  // order of adding.
  put(doc, XRecord{0x30});
  put(doc, XRecord{0x20});
  put(doc, dictionary(0x50, doc.header.named_objects_dictionary_handle, {{"FIRST", 0x20}, {"SECOND", 0x30}}));
  // Set back after add_entity has raised the counters past 0xFF. With 0x40 here,
  // resolve_references has to find the largest handle itself: fresh handles then start at 0xFF + 1
  // = 0x100, not at 0x40.
  doc.next_handle = 0x40;
  doc.header.handseed = 0x40;
  return doc;
}

// Both xrecords give way to the entities, the lower old handle first: 0x20 becomes 0x100 and 0x30
// becomes 0x101, which leaves next_handle at 0x102. Without a fixed order the new numbers could
// differ between runs, as the objects come from a hash map.
TEST(HandleRepair, ObjectsGiveWayInAscendingOrderOfTheirOldHandles) {
  Document doc = colliding_document();
  doc.resolve_references();

  EXPECT_TRUE(std::holds_alternative<XRecord>(*doc.object(0x100)));
  EXPECT_EQ(object_handle_at(doc, 0x100), Handle{0x100});
  EXPECT_EQ(object_handle_at(doc, 0x101), Handle{0x101});
  EXPECT_EQ(doc.object(0x20), nullptr);
  EXPECT_EQ(doc.object(0x30), nullptr);
  EXPECT_EQ(doc.entity(0x20)->common().handle, Handle{0x20});
  EXPECT_EQ(doc.entity(0x30)->common().handle, Handle{0x30});
  // The dictionary's own handle collides with nothing, so it is still found at 0x50, but its
  // entries must name the xrecords by their new handles.
  const Dictionary& d = std::get<Dictionary>(*doc.object(0x50));
  EXPECT_EQ(d.entries[0].handle, Handle{0x100});
  EXPECT_EQ(d.entries[1].handle, Handle{0x101});
  EXPECT_EQ(doc.next_handle, Handle{0x102});
  // The passes at the end named the xrecord after its entry.
  EXPECT_EQ(std::get<XRecord>(*doc.object(0x101)).name, "SECOND");
}

TEST(HandleRepair, FreshHandlesSkipHandlesInUse) {
  // BLOCK and ENDBLK handles do not raise next_handle, but a fresh handle never lands on them.
  Document doc = colliding_document();
  BlockRecord record;
  record.name = "Door";
  record.handle = 0x60;
  // These are the first two numbers a fresh handle would take after 0xFF. The search passes over
  // both, so the xrecords land on 0x102 and 0x103 in place of 0x100 and 0x101.
  record.block_entity_handle = 0x100;
  record.end_block_handle = 0x101;
  ASSERT_TRUE(doc.block_records.add(record));
  doc.resolve_references();
  EXPECT_EQ(object_handle_at(doc, 0x102), Handle{0x102});
  EXPECT_EQ(object_handle_at(doc, 0x103), Handle{0x103});
  EXPECT_EQ(doc.object(0x100), nullptr);
  EXPECT_EQ(doc.block_records.get("Door")->block_entity_handle, Handle{0x100});
  EXPECT_EQ(std::get<Dictionary>(*doc.object(0x50)).entries[0].handle, Handle{0x102});
}

TEST(HandleRepair, DistinctHandlesChangeNoReference) {
  Document doc;
  ASSERT_TRUE(doc.add_entity(line(0x300)));
  put(doc, XRecord{0x310});
  put(doc, dictionary(0x311, 0, {{"X", 0x310}}));
  // A copy, as the call changes the document in place. Equal sizes together with every old key
  // still present mean that no object was added, dropped or moved.
  const auto objects_before = doc.objects;
  doc.resolve_references();
  // put left the counter alone, so the call itself raised it to one past the largest handle, the
  // dictionary's 0x311.
  EXPECT_EQ(doc.next_handle, Handle{0x312});
  ASSERT_EQ(doc.objects.size(), objects_before.size());
  for (const auto& [key, object] : objects_before) {
    ASSERT_NE(doc.object(key), nullptr);
    EXPECT_EQ(object_handle(*doc.object(key)), key);
  }
  EXPECT_EQ(std::get<Dictionary>(*doc.object(0x311)).entries[0].handle, Handle{0x310});
}

// Shows who wins a shared handle: a table record keeps it against an object, an object keeps it
// against a table's control handle, and an entity keeps it against a BLOCK handle. Between two
// control handles the viewport table keeps it and the view table moves.
TEST(HandleRepair, RecordsKeepTheirHandlesAndCollidingThingsMove) {
  Document doc;
  Layer layer;
  layer.name = "Walls";
  layer.handle = 0x400;
  ASSERT_TRUE(doc.layers.add(layer));
  put(doc, XRecord{0x400});
  put(doc, XRecord{0});  // an object under handle 0 never moves

  // The linetype control handle collides with an object; the viewport and view tables share a
  // control handle that nothing else has.
  put(doc, XRecord{0x410});
  doc.line_types.handle = 0x410;
  // A control handle is held twice, in the table and in the header. Both are set alike here, and
  // after a move both must show the same new value.
  doc.header.linetype_control_handle = 0x410;
  doc.vports.handle = 0x415;
  doc.header.vport_control_handle = 0x415;
  doc.views.handle = 0x415;
  doc.header.view_control_handle = 0x415;

  // A BLOCK handle equal to an entity's moves; two records sharing an unused BLOCK handle keep it.
  ASSERT_TRUE(doc.add_entity(line(0x420)));
  for (const char* name : {"A", "B", "C"}) {
    BlockRecord record;
    record.name = name;
    // The letter's character code keeps the record handles apart: A, B and C get 0x471, 0x472 and
    // 0x473. Only the BLOCK handles are meant to collide.
    record.handle = 0x430 + static_cast<Handle>(name[0]);
    record.block_entity_handle = name[0] == 'A' ? 0x420 : 0x450;
    ASSERT_TRUE(doc.block_records.add(record));
  }

  doc.resolve_references();
  EXPECT_EQ(doc.layers.get("Walls")->handle, Handle{0x400});
  EXPECT_EQ(doc.object(0x400), nullptr);
  EXPECT_NE(doc.object(0), nullptr);

  EXPECT_EQ(doc.vports.handle, Handle{0x415});
  EXPECT_NE(doc.views.handle, Handle{0x415});
  EXPECT_EQ(doc.header.view_control_handle, doc.views.handle);
  EXPECT_NE(doc.line_types.handle, Handle{0x410});
  EXPECT_EQ(doc.header.linetype_control_handle, doc.line_types.handle);
  // The new control handle must itself be free; a move onto another object's key would only
  // exchange one collision for another.
  EXPECT_FALSE(doc.objects.contains(doc.line_types.handle));
  EXPECT_EQ(object_handle_at(doc, 0x410), Handle{0x410});

  EXPECT_NE(doc.block_records.get("A")->block_entity_handle, Handle{0x420});
  EXPECT_EQ(doc.block_records.get("B")->block_entity_handle, Handle{0x450});
  EXPECT_EQ(doc.block_records.get("C")->block_entity_handle, Handle{0x450});
}

TEST(HandleRepair, RepeatedEntityHandlesAreMadeUnique) {
  Document doc;
  BlockRecord door;
  door.name = "Door";
  door.handle = 0x500;
  ASSERT_TRUE(doc.block_records.add(door));
  Entity first = line(0x510, 0x500);
  Entity later{Circle{}};
  later.common_mut().handle = 0x510;
  later.common_mut().owner = doc.header.model_space_block_handle;
  put_raw(doc, first);
  // From here the index finds the circle under 0x510, since the later addition overwrites the
  // position. The repair has to turn that round, because the first entity in the list, the line,
  // is the one that keeps the handle.
  put_raw(doc, later);
  // Model space is listed first, the block after it; owners tell which listing is whose.
  doc.block_records.get_mut("*Model_Space")->entity_handles.push_back(0x510);
  doc.block_records.get_mut("Door")->entity_handles.push_back(0x510);

  doc.resolve_references();
  const Entity* kept = doc.entity(0x510);
  ASSERT_NE(kept, nullptr);
  EXPECT_EQ(kept->kind(), EntityKind::Line);
  // The new number is read from the model space listing, so the checks that follow also show that
  // the listing was rewritten to name the circle. Door's listing must still say 0x510, though it
  // comes after model space in the table.
  const Handle moved = doc.block_records.get("*Model_Space")->entity_handles.back();
  ASSERT_NE(moved, Handle{0x510});
  ASSERT_NE(doc.entity(moved), nullptr);
  EXPECT_EQ(doc.entity(moved)->kind(), EntityKind::Circle);
  EXPECT_EQ(doc.entity(moved)->common().handle, moved);
  EXPECT_EQ(doc.block_records.get("Door")->entity_handles.back(), Handle{0x510});
  // The counter has to stand above the handle just given out, or a later allocation would start at
  // or below it.
  EXPECT_LT(moved, doc.next_handle);
}

// Many entities of one handle, each listed once in its block: every one gets a handle of its own
// and its listing follows it, in time linear in their number.
TEST(HandleRepair, ManyEntitiesOfOneHandle) {
  Document doc;
  const Handle model = doc.header.model_space_block_handle;
  constexpr std::size_t kEntities = 40000;
  // Position of the first added entity, so that listing i can be matched with entity first + i
  // whatever the document held before.
  const std::size_t first = doc.entities.size();
  for (std::size_t i = 0; i < kEntities; ++i) {
    put_raw(doc, line(0x510, model));
    doc.block_records.get_mut("*Model_Space")->entity_handles.push_back(0x510);
  }
  doc.resolve_references();
  std::vector<Handle> listed = doc.block_records.get("*Model_Space")->entity_handles;
  ASSERT_EQ(listed.size(), kEntities);
  EXPECT_EQ(listed.front(), Handle{0x510}) << "the first entity keeps the handle";
  // A sample of 41 positions, from 0 to 39880, is compared pair by pair. This has to come before
  // the sort below, which destroys the match between listing and entity order.
  for (std::size_t i = 0; i < kEntities; i += 997) {
    EXPECT_EQ(doc.entities[first + i]->common().handle, listed[i]) << "each listing names its own entity";
  }
  // Sorting puts equal handles side by side, so a single pass by adjacent_find is enough to show
  // that there is no duplicate.
  std::sort(listed.begin(), listed.end());
  EXPECT_EQ(std::adjacent_find(listed.begin(), listed.end()), listed.end());
}

TEST(HandleRepair, OwnersAndEntityModes) {
  Document doc;
  const Handle model = doc.header.model_space_block_handle;
  const Handle paper = doc.header.paper_space_block_handle;
  BlockRecord door;
  door.name = "Door";
  door.handle = 0x630;
  // The listing is the only tie between Door and entity 0x640, which is put without an owner
  // further down.
  door.entity_handles = {0x640};
  ASSERT_TRUE(doc.block_records.add(door));
  for (const char* name : {"*Paper_Space3", "*PAPER_SPACEX"}) {
    BlockRecord record;
    record.name = name;
    // "*Paper_Space" is 12 characters long, so index 12 is the first character after it: '3' for
    // the first name and 'X' for the second.
    record.handle = name[12] == '3' ? 0x650 : 0x660;
    ASSERT_TRUE(doc.block_records.add(record));
  }
  put_raw(doc, line(0x640));
  put_raw(doc, line(0x641));
  Entity paper_line = line(0x642);
  paper_line.common_mut().entity_mode = 1;
  put_raw(doc, paper_line);
  // These two lines name their owner but have no mode. The owner is kept and the mode is worked
  // out from the owning record's name: 1 for a paper space, 0 for another block. The second name
  // differs from the first in letter case as well as in its ending, so this case does not tell
  // which of the two excludes it.
  put_raw(doc, line(0x643, 0x650));
  put_raw(doc, line(0x644, 0x660));

  doc.resolve_references();
  struct Want {
    Handle handle;
    Handle owner;
    uint8_t mode;
    const char* why;
  };
  const Want wants[] = {
      {0x640, 0x630, 0, "owner from the block record that lists it"},
      {0x641, model, 2, "no owner and no mode: model space"},
      {0x642, paper, 1, "mode 1: paper space"},
      {0x643, 0x650, 1, "*Paper_Space3 counts as paper space"},
      {0x644, 0x660, 0, "*PAPER_SPACEX does not"},
  };
  for (const Want& w : wants) {
    const EntityCommon& c = doc.entity(w.handle)->common();
    EXPECT_EQ(c.owner, w.owner) << w.why;
    // Compared as an optional, so an entity left without a mode fails the check instead of passing
    // as 0.
    EXPECT_EQ(c.entity_mode, std::optional<uint8_t>(w.mode)) << w.why;
  }
}

TEST(HandleRepair, AttributeHandlesRaiseTheCounterButTakeNothing) {
  Document doc;
  Insert insert("B", Vector3{});
  insert.common.handle = 0x700;
  Attribute attribute("TAG", "value");
  attribute.common.handle = 0x7500;
  insert.attributes.push_back(attribute);
  put_raw(doc, Entity{std::move(insert)});
  put(doc, XRecord{0x7500});
  doc.resolve_references();
  EXPECT_GE(doc.next_handle, Handle{0x7501});
  // An object that shares its number with an attribute stays where it is, whereas one that shares
  // it with an entity in the document's list has to move.
  EXPECT_EQ(object_handle_at(doc, 0x7500), Handle{0x7500});
}

TEST(HandleRepair, LayoutShadePlotHandleTexts) {
  Document doc = colliding_document();
  Layout layout("Sheet");
  layout.handle = 0x60;
  // Texts under code 333 are read as hexadecimal handles, and here 0x20 moves to 0x100. "+20" is
  // accepted and written back without its sign. "-20", "2G" and the number too large for 64 bits
  // stay as written; cut down to 64 bits, that last one would wrongly match 0x20. Code 1 holds
  // ordinary text, so its "20" stays.
  layout.plot_setting_groups = std::vector<std::pair<int16_t, std::string>>{
      {333, "20"}, {333, "+20"}, {333, "-20"}, {333, "2G"}, {333, "10000000000000020"}, {1, "20"}};
  put(doc, layout);
  doc.resolve_references();
  const auto& groups = *(*doc.object(0x60)).get<Layout>().plot_setting_groups;
  const char* want[] = {"100", "100", "-20", "2G", "10000000000000020", "20"};
  for (std::size_t i = 0; i < groups.size(); ++i) EXPECT_EQ(groups[i].second, want[i]) << i;
}

TEST(HandleRepair, ImagePathsFromTheirDefinitions) {
  Document doc;
  put(doc, ImageDefinition{"plan.png", 0x800});
  put(doc, ImageDefinition{"", 0x801});
  const auto image = [](Handle h, const char* name, Handle definition) {
    RasterImage r(name, Vector3{}, 10, 10);
    r.common.handle = h;
    r.image_def_handle = definition;
    return Entity{std::move(r)};
  };
  put_raw(doc, image(0x810, "", 0x800));
  // Refers to the same definition as the image before it, yet keeps own.png: the definition's path
  // does not replace a name the image already has.
  put_raw(doc, image(0x811, "own.png", 0x800));
  put_raw(doc, image(0x812, "", 0x801));
  doc.resolve_references();
  const auto name = [&](Handle h) { return (*doc.entity(h)).get<RasterImage>().image_name; };
  EXPECT_EQ(name(0x810), "plan.png");
  EXPECT_EQ(name(0x811), "own.png");
  EXPECT_EQ(name(0x812), "");
}

// One number, 0x900, stands for both a line and a dictionary, and only the dictionary moves. Each
// kind of reference therefore has to be settled by what it can point to: those meant for objects
// follow the dictionary, and those that mean the line or a table record keep their value.
TEST(HandleRepair, ReferencesFollowTheMovedObjectOnly) {
  Document doc;
  const Handle model = doc.header.model_space_block_handle;
  // Entity 0x900 keeps its handle; the dictionary 0x900 that shares it moves.
  Entity owner_line = line(0x900);
  owner_line.common_mut().set_xdictionary(0x910);
  // The alternative is chosen by index so that the number is stored as a handle, which
  // std::get<Handle> reads back after the call.
  ExtendedDataEntry xdata{"APP", {ExtendedDataValue(std::in_place_index<4>, Handle{0x900})}};
  owner_line.common_mut().edit_extras([&](EntityCommonExtras& x) { x.extended_data.push_back(xdata); });
  ASSERT_TRUE(doc.add_entity(owner_line));
  put(doc, dictionary(0x900, 0));
  put(doc, dictionary(0x910, 0x900));  // the line's extension dictionary, owned by the line

  Entity user = line(0x920);
  user.common_mut().set_material(0x900);
  user.common_mut().set_reactors({0x900});
  ASSERT_TRUE(doc.add_entity(user));

  DictionaryWithDefault with_default;
  with_default.handle = 0x930;
  with_default.default_handle = 0x900;
  with_default.entries = {{"E", 0x900}};
  put(doc, with_default);
  Layout layout("Sheet");
  layout.handle = 0x940;
  layout.block_record_handle = model;  // a block record: keeps its value
  put(doc, XRecord{model});            // an object colliding with the model-space record
  put(doc, layout);
  DictionaryVar variable;
  variable.handle = 0x960;
  variable.owner_handle = 0x900;
  put(doc, variable);
  put(doc, UnknownObject{"ANY", std::nullopt, 0x970, 0x900, std::nullopt, std::nullopt});
  // Proxy entities, plain and with a registered-class payload, refer to the dictionary.
  ExtendedEntity proxy;
  proxy.common.handle = 0x980;
  proxy.kind = ExtendedEntityKind::ProxyEntity;
  ProxyEntityData proxy_data;
  proxy_data.object_references = {{0x900, 3}};
  proxy.data = proxy_data;
  ASSERT_TRUE(doc.add_entity(Entity{proxy}));
  // add_entity was given a copy, so the same local can be given a new handle and payload and added
  // as a second entity.
  proxy.common.handle = 0x990;
  proxy.kind = ExtendedEntityKind::Generic;
  GenericEntityData generic_data;
  generic_data.object_references = {{0x900, 3}};
  proxy.data = generic_data;
  ASSERT_TRUE(doc.add_entity(Entity{proxy}));
  // A data table whose handle column names the dictionary and an entity, and a field the dictionary
  // owns.
  ExtendedObject data_table;
  data_table.handle = 0x9A0;
  dxf_objects::DataTable table;
  table.columns.push_back({6, "handles", {{Handle{0x900}}, {Handle{0x920}}}});
  dxf_objects::RenderViewObject render;
  render.kind = table;
  data_table.render.emplace(std::move(render));
  put(doc, data_table);
  Field field;
  field.handle = 0x9B0;
  field.owner = 0x900;
  put(doc, field);
  doc.extended_data_index[0x930] = {xdata};
  // Only the value is a reference to the dictionary. The key 0x950 names the record and must still
  // find the entry afterwards.
  doc.record_xdictionaries[0x950] = 0x900;
  doc.header.group_dictionary_handle = 0x900;

  // The dictionary's new handle is not fixed in advance, so the keys are noted now and the new one
  // is recognised later by its absence from this set.
  KeyedHashSet<Handle> keys_before;
  for (const auto& [key, object] : doc.objects) keys_before.insert(key);

  doc.resolve_references();
  ASSERT_FALSE(doc.objects.contains(0x900));
  Handle moved = 0;  // the new key of the dictionary that was 0x900
  for (const auto& [key, object] : doc.objects) {
    // The type test is needed because the xrecord that collides with the model space record also
    // moves and so appears under a new key too.
    if (!keys_before.contains(key) && std::holds_alternative<Dictionary>(object)) moved = key;
  }
  ASSERT_NE(moved, Handle{0});

  const EntityCommon& u = doc.entity(0x920)->common();
  EXPECT_EQ(u.material(), moved);
  EXPECT_EQ(u.reactors(), std::vector<Handle>{moved});
  EXPECT_EQ(u.owner, model);
  const EntityCommon& o = doc.entity(0x900)->common();
  EXPECT_EQ(std::get<Handle>(o.extended_data()[0].values[0]), moved);
  EXPECT_EQ(o.xdictionary(), Handle{0x910});
  // Owner 0x900 stays here but changes in the variable, the unknown object and the field. This
  // dictionary is the one the line names as its extension dictionary, so its owner is the line,
  // which did not move.
  EXPECT_EQ(std::get<Dictionary>(*doc.object(0x910)).owner, Handle{0x900});

  const auto& wd = std::get<DictionaryWithDefault>(*doc.object(0x930));
  EXPECT_EQ(wd.default_handle, moved);
  EXPECT_EQ(wd.entries[0].handle, moved);
  EXPECT_EQ(std::get<Handle>(doc.extended_data_index.at(0x930)[0].values[0]), moved);
  EXPECT_EQ(doc.record_xdictionaries.at(0x950), moved);
  EXPECT_EQ(doc.header.group_dictionary_handle, moved);
  EXPECT_EQ((*doc.object(0x940)).get<Layout>().block_record_handle, model);
  EXPECT_EQ(std::get<DictionaryVar>(*doc.object(0x960)).owner_handle, moved);
  EXPECT_EQ(std::get<UnknownObject>(*doc.object(0x970)).owner, moved);
  const auto& cells =
      std::get<dxf_objects::DataTable>(std::get<ExtendedObject>(*doc.object(0x9A0)).render->kind)
          .columns.at(0)
          .cells;
  EXPECT_EQ(cells, (std::vector<DataTableCell>{{moved}, {Handle{0x920}}})) << "an entity keeps its handle";
  EXPECT_EQ(std::get<Field>(*doc.object(0x9B0)).owner, moved);
  for (const Handle handle : {Handle{0x980}, Handle{0x990}}) {
    const ExtendedEntity* extended = doc.entity(handle)->get_if<ExtendedEntity>();
    ASSERT_NE(extended, nullptr);
    const std::vector<ProxyObjectReference>* references = nullptr;
    // The two payload types keep their references in separate structures; the pointer takes
    // whichever one is present and stays null for another payload, which the assertion below
    // catches.
    if (const auto* plain = std::get_if<ProxyEntityData>(&extended->data))
      references = &plain->object_references;
    if (const auto* generic = std::get_if<GenericEntityData>(&extended->data)) {
      references = &generic->object_references;
    }
    ASSERT_NE(references, nullptr);
    EXPECT_EQ(references->at(0).handle, moved) << "proxy " << std::hex << handle;
  }
}

TEST(HandleRepair, TableContentReferencesToObjectsFollowThem) {
  // 0x20 and 0x30 are entities that keep their handles and xrecords that move to 0x100 and 0x101.
  Document doc = colliding_document();
  const auto item = [](Handle h) {
    CustomDataItem i;
    i.value.handle = h;
    return i;
  };
  TableContent content;
  content.handle = 0x70;
  content.owner = 0x30;
  // 0x60 is the handle of nothing that moves, so it must come through unchanged next to the
  // remapped 0x20. The field handles and the cell's custom data mix the two in the same way.
  content.reactors = {0x20, 0x60};
  content.xdictionary = 0x30;
  content.table_style = 0x20;
  content.field_handles = {0x20, 0x60, 0x30};
  TableColumn column;
  column.custom_data = {item(0x20)};
  content.columns.push_back(column);
  TableRow row = TableRow::with_cells(1);
  row.custom_data = {item(0x30)};
  TableCell& cell = row.cells[0];
  cell.table_content_data().data_link = 0x20;
  cell.table_content_data().custom_data = {item(0x20), item(0x60)};
  TableContent::ensure_default_cell_style(cell);
  TableCellContent& c = cell.contents[0];
  c.field = 0x30;
  c.value.handle = 0x20;
  // Block records, attribute definitions and text styles keep their handles, so these stay.
  c.block = 0x20;
  c.attributes = {ContentAttribute{0x30, "tag", 0}};
  c.text_style = 0x20;
  // Copied in only now, because cell and c refer into the local row; anything set through them
  // after this line would not reach content.
  content.rows.push_back(row);
  TableFormat style;
  // A linetype is a table record as well, so this 0x30 stays although the xrecord of the same
  // number moves to 0x101.
  style.borders[0].linetype = 0x30;
  content.table_cell_style = style;
  put(doc, content);

  doc.resolve_references();
  const TableContent& t = (*doc.object(0x70)).get<TableContent>();
  EXPECT_EQ(t.owner, 0x101u);
  EXPECT_EQ(t.reactors, (std::vector<Handle>{0x100, 0x60}));
  EXPECT_EQ(t.xdictionary, 0x101u);
  EXPECT_EQ(t.table_style, 0x100u);
  EXPECT_EQ(t.field_handles, (std::vector<Handle>{0x100, 0x60, 0x101}));
  EXPECT_EQ(t.columns[0].custom_data[0].value.handle, 0x100u);
  EXPECT_EQ(t.rows[0].custom_data[0].value.handle, 0x101u);
  const TableCell& moved = t.rows[0].cells[0];
  // Checked before the dereferences below, as a cell need not have this data.
  ASSERT_TRUE(moved.table_content);
  EXPECT_EQ(moved.table_content->data_link, 0x100u);
  EXPECT_EQ(moved.table_content->custom_data[0].value.handle, 0x100u);
  EXPECT_EQ(moved.table_content->custom_data[1].value.handle, 0x60u);
  EXPECT_EQ(moved.contents[0].field, 0x101u);
  EXPECT_EQ(moved.contents[0].value.handle, 0x100u);
  EXPECT_EQ(moved.contents[0].block, 0x20u);
  EXPECT_EQ(moved.contents[0].attributes[0].attdef, 0x30u);
  EXPECT_EQ(moved.contents[0].text_style, 0x20u);
  EXPECT_EQ(t.table_cell_style->borders[0].linetype, 0x30u);
}

// An object at the largest handle raises next_handle to the top, yet nearly every handle below is
// free: the colliding object moves to the lowest free one (a new document's records hold 1-3, 5-12
// and 16-47), and the entity keeps its handle.
TEST(HandleRepair, AnObjectAtTheLargestHandleLeavesTheFreeHandlesBelow) {
  Document doc;
  ASSERT_TRUE(doc.add_entity(line(0xA00)));
  put(doc, XRecord{0xA00});
  // The counter cannot go beyond this value, so counting up from the largest handle gives no fresh
  // one and the search has to start again from the bottom.
  put(doc, XRecord{kMax});
  doc.resolve_references();
  EXPECT_EQ(doc.next_handle, kMax);
  ASSERT_NE(doc.entity(0xA00), nullptr);
  EXPECT_EQ(doc.object(0xA00), nullptr) << "the object no longer shares the entity's handle";
  EXPECT_EQ(object_handle_at(doc, 4), Handle{4});
  // Handle 4 was free in the new document, so finding an xrecord there shows that it is the one
  // moved from 0xA00.
  EXPECT_NE(doc.object(4)->get_if<XRecord>(), nullptr);
  EXPECT_EQ(object_handle_at(doc, kMax), kMax);
}

// A handle missing from the map keeps its value, so callers can pass any reference without first
// asking whether its target moved.
TEST(HandleRepair, RemapHandleLeavesUnknownAndZeroAlone) {
  const HandleMap map{{0x20, 0x100}};
  Handle known = 0x20, unknown = 0x21, zero = 0;
  remap_handle(map, known);
  remap_handle(map, unknown);
  remap_handle(map, zero);
  EXPECT_EQ(known, Handle{0x100});
  EXPECT_EQ(unknown, Handle{0x21});
  EXPECT_EQ(zero, Handle{0});
  KeyedHashMap<Handle, Object> objects{{0x5, Object{XRecord{0x5}}}};
  // Taking an object also removes it from the map, which is why the same call finds nothing the
  // second time.
  EXPECT_TRUE(take_object_by_handle(objects, 0x5).has_value());
  EXPECT_FALSE(take_object_by_handle(objects, 0x5).has_value());
}

}  // namespace handle_repair_test
}  // namespace korvidan
