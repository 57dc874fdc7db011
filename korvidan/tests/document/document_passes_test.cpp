#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "korvidan/document/document.h"

namespace korvidan {
namespace document_passes_test {

constexpr Handle kBase = 0x1000;  // above every handle of a new document

Dictionary dictionary(Handle handle, Handle owner, std::vector<DictionaryEntry> entries) {
  Dictionary d;
  d.handle = handle;
  d.owner = owner;
  d.entries = std::move(entries);
  return d;
}

void put(Document& doc, Object object) {
  const Handle h = object_handle(object);
  doc.objects.insert_or_assign(h, std::move(object));
}

TEST(ObjectPasses, XRecordTakesTheLastNameInHandleThenNameOrder) {
  Document doc;
  put(doc, XRecord{kBase + 1});
  Layout layout("Sheet");
  layout.handle = kBase + 2;
  put(doc, layout);
  put(doc, dictionary(kBase + 3, 0, {{"B", kBase + 1}, {"X", kBase + 2}}));
  put(doc, dictionary(kBase + 4, 0, {{"A", kBase + 1}}));
  put(doc, dictionary(kBase + 5, 0, {{"AB", kBase + 1}, {"A", kBase + 9}}));

  doc.normalize_object_entries();
  EXPECT_EQ(std::get<XRecord>(*doc.object(kBase + 1)).name, "B");
  EXPECT_EQ((*doc.object(kBase + 2)).get<Layout>().name, "Sheet");

  doc.normalize_object_entries();  // a second run changes nothing
  EXPECT_EQ(std::get<XRecord>(*doc.object(kBase + 1)).name, "B");
}

// A multileader style is known by the name its dictionary lists it under; its record stores only a
// description, which says nothing of the name ("Standard" in the style listed as "Annotative").
TEST(ObjectPasses, MultileaderStyleTakesTheNameItsDictionaryGives) {
  Document doc;
  MLeaderStyle listed;
  listed.handle = kBase + 1;
  listed.spare_text = "Standard";
  put(doc, listed);
  MLeaderStyle unlisted;
  unlisted.handle = kBase + 2;
  unlisted.name = "";
  put(doc, unlisted);
  put(doc, dictionary(kBase + 3, 0, {{"Annotative", kBase + 1}}));

  doc.normalize_object_entries();
  EXPECT_EQ((*doc.object(kBase + 1)).get<MLeaderStyle>().name, "Annotative");
  EXPECT_EQ((*doc.object(kBase + 2)).get<MLeaderStyle>().name, "") << "a style no dictionary lists keeps its own";
}

TEST(ObjectPasses, MaterialTakesItsAdvancedSettings) {
  Document doc;
  XRecord advanced{kBase + 1};
  advanced.entries = {{XRecordValue{50.0}, 460},
                      {XRecordValue{3.0}, 464},
                      {XRecordValue{int16_t{2}}, 270},
                      {XRecordValue{true}, 290},
                      {XRecordValue{int32_t{5}}, 272},  // not a 16-bit value: ignored
                      {XRecordValue{std::string("x")}, 461}};
  put(doc, advanced);
  put(doc, dictionary(kBase + 2, kBase + 3, {{"other", kBase + 9}, {"AdvMaterial", kBase + 1}}));
  Material material{kBase + 3};
  material.xdictionary = kBase + 2;
  put(doc, material);

  // The first "advmaterial" entry names a layout: the later one is not looked at.
  Layout layout;
  layout.handle = kBase + 4;
  put(doc, layout);
  XRecord unused{kBase + 5};
  unused.entries = {{XRecordValue{80.0}, 460}};
  put(doc, unused);
  put(doc, dictionary(kBase + 6, kBase + 7, {{"ADVMATERIAL", kBase + 4}, {"advmaterial", kBase + 5}}));
  Material other{kBase + 7};
  other.xdictionary = kBase + 6;
  put(doc, other);

  doc.link_material_entries();
  const Material& got = std::get<Material>(*doc.object(kBase + 3));
  EXPECT_TRUE(got.has_advanced_values);
  EXPECT_DOUBLE_EQ(got.value_460, 0.5);
  EXPECT_EQ(got.value_464, 3.0);
  EXPECT_EQ(got.value_270, 2);
  EXPECT_EQ(got.value_272, 0);
  EXPECT_EQ(got.value_461, 1.0);
  EXPECT_TRUE(got.two_sided);
  EXPECT_EQ(std::get<Material>(*doc.object(kBase + 7)), other);
}

// Materials whose dictionaries name one large settings record take it at a cost independent of its
// size: each dictionary used to copy the record's entries, and each material to walk them.
TEST(ObjectPasses, ManyMaterialsShareOneAdvancedRecord) {
  constexpr Handle kCount = 3000;
  Document doc;
  XRecord advanced{kBase};
  for (Handle i = 0; i < kCount; ++i) advanced.entries.push_back({XRecordValue{static_cast<double>(i)}, 460});
  advanced.entries.push_back({XRecordValue{int16_t{7}}, 270});
  advanced.entries.push_back({XRecordValue{std::string("not a number")}, 460});  // no value of 460
  put(doc, advanced);
  for (Handle i = 0; i < kCount; ++i) {
    put(doc, dictionary(kBase + 1 + 2 * i, kBase + 2 + 2 * i, {{"advmaterial", kBase}}));
    Material material{kBase + 2 + 2 * i};
    material.xdictionary = kBase + 1 + 2 * i;
    put(doc, material);
  }
  doc.link_material_entries();
  for (Handle i = 0; i < kCount; ++i) {
    const Material& got = std::get<Material>(*doc.object(kBase + 2 + 2 * i));
    ASSERT_TRUE(got.has_advanced_values) << i;
    ASSERT_DOUBLE_EQ(got.value_460, static_cast<double>(kCount - 1) / 100.0) << "the last value of 460";
    ASSERT_EQ(got.value_270, 7);
  }
}

TEST(ObjectPasses, ExtensionDictionary) {
  Document doc;
  Entity line{Line{}};
  line.common_mut().handle = kBase + 1;
  line.common_mut().set_xdictionary(kBase + 2);
  ASSERT_TRUE(doc.add_entity(line));
  Entity zero{Line{}};
  zero.common_mut().handle = kBase + 3;
  zero.common_mut().set_xdictionary(0);
  ASSERT_TRUE(doc.add_entity(zero));

  doc.record_xdictionaries[kBase + 10] = kBase + 11;
  // A table record without an entry of its own: the dictionaries it owns, the lowest handle first.
  put(doc, dictionary(kBase + 23, kBase + 20, {}));
  put(doc, dictionary(kBase + 21, kBase + 20, {}));
  put(doc, dictionary(kBase + 22, kBase + 20, {}));

  Dictionary plain = dictionary(kBase + 30, 0, {});
  put(doc, plain);
  Dictionary with_own = dictionary(kBase + 31, 0, {});
  with_own.spare_handle = kBase + 32;
  put(doc, with_own);
  Layout layout;
  layout.handle = kBase + 40;
  layout.xdictionary = kBase + 41;
  put(doc, layout);
  put(doc, dictionary(kBase + 42, kBase + 43, {}));  // owned by a group: found by the search
  Group group;
  group.handle = kBase + 43;
  put(doc, group);

  EXPECT_EQ(doc.extension_dictionary(kBase + 1), kBase + 2);
  EXPECT_EQ(doc.extension_dictionary(kBase + 3), std::nullopt);
  EXPECT_EQ(doc.extension_dictionary(kBase + 10), kBase + 11);
  EXPECT_EQ(doc.extension_dictionary(kBase + 20), kBase + 21);
  EXPECT_EQ(doc.extension_dictionary(kBase + 30), std::nullopt);
  EXPECT_EQ(doc.extension_dictionary(kBase + 31), kBase + 32);
  EXPECT_EQ(doc.extension_dictionary(kBase + 40), kBase + 41);
  EXPECT_EQ(doc.extension_dictionary(kBase + 43), kBase + 42);
  EXPECT_EQ(doc.extension_dictionary(kBase + 99), std::nullopt);
}

TEST(SortEntitiesTable, SetSortHandleKeepsTheOrderOfFirstInsertion) {
  SortEntitiesTable table;
  EXPECT_EQ(table.set_sort_handle(0x10, 0x90), std::nullopt);
  EXPECT_EQ(table.set_sort_handle(0x20, 0x80), std::nullopt);
  EXPECT_EQ(table.set_sort_handle(0x10, 0x70), Handle{0x90});
  EXPECT_EQ(table.sort_handle(0x10), Handle{0x70});
  EXPECT_EQ(table.sort_handle(0x30), std::nullopt);
  ASSERT_EQ(table.entries.size(), 2u);
  EXPECT_EQ(table.entries.key_at(0), Handle{0x10});
  EXPECT_EQ(table.entries.key_at(1), Handle{0x20});
}

}  // namespace
}  // namespace korvidan
