// The table pass: symbol-table records of synthetic sections become the document's table entries,
// with duplicate block names resolved, composite keys for viewports and unnamed text styles, layer
// linetypes and transparency, and the owned-entity lists that decide ownership.

#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "korvidan/io/dwg/dwg_document_builder/build_document.h"
#include "korvidan/support/work_pool.h"
#include "testing/dwg_build_fixture.h"

namespace korvidan {
namespace table_pass_test {

using orvane::testing::BitWriter;
using orvane::testing::BlockHeaderSpec;
using orvane::testing::EntityCommonSpec;
using orvane::testing::RecordWriter;
using orvane::testing::SectionFixture;

// Built on one thread; with `allowance`, its records are held to that allowance of a read.
Document build(const SectionFixture& section, DwgBuildResult* result = nullptr,
               std::shared_ptr<ReadAllowance> allowance = nullptr) {
  Document document = Document::with_version(section.version());
  WorkPool pool(1);
  ScopedWorkPool scope(pool);
  DwgBuildInput input = section.input();
  input.allowance = std::move(allowance);
  input.file_size = 1000;
  DwgBuildResult built = build_document(std::move(input), document, &orvane::testing::convert_for_tests);
  if (result != nullptr) *result = std::move(built);
  return document;
}

void add_block(SectionFixture& section, Handle handle, BlockHeaderSpec spec) {
  section.add_object(handle, 49, [spec](RecordWriter& w) { orvane::testing::write_block_header(w, spec); });
}

void add_model_space(SectionFixture& section) {
  section.add_object(0x10, 48,
                     [](RecordWriter& w) { orvane::testing::write_block_control(w, {0x11}, 0x11, 0); });
  add_block(section, 0x11, {"*Model_Space", 0x12, 0x13, {}, 0});
}

void add_line(SectionFixture& section, Handle handle, Handle owner) {
  EntityCommonSpec spec;
  spec.handle = handle;
  spec.entity_mode = 0;
  spec.owner = owner;
  section.add_entity(handle, 19, spec);
}

TEST(TablePass, BlocksWhoseNamesShareAKeyAreAllKeptWithTheirEntities) {
  SectionFixture section(DwgVersion::AC1018);
  add_model_space(section);
  // "A" and "a" share the table key A; the counter skips A0, which a third block holds.
  add_block(section, 0x40, {"A", 0x60, 0x61, {0x50}, 0});
  add_block(section, 0x41, {"a", 0x62, 0x63, {0x51}, 0});
  add_block(section, 0x42, {"A0", 0x64, 0x65, {0x52}, 0});
  add_block(section, 0x43, {"A", 0x66, 0x67, {0x53}, 0});
  for (Handle h = 0x50; h <= 0x53; ++h) add_line(section, h, h - 0x10);
  DwgBuildResult result;
  const Document doc = build(section, &result);
  EXPECT_TRUE(result.diagnostics.empty());
  std::vector<std::string> names;
  for (const BlockRecord& record : doc.block_records) names.push_back(record.name);
  // The header's paper space has no record: the repair recreates it last.
  EXPECT_EQ(names, (std::vector<std::string>{"*Model_Space", "A", "a1", "A0", "A2", "*Paper_Space"}));
  for (const auto& [name, entity] :
       std::vector<std::pair<std::string, Handle>>{{"A", 0x50}, {"a1", 0x51}, {"A0", 0x52}, {"A2", 0x53}}) {
    const BlockRecord* record = doc.block_record(name);
    ASSERT_NE(record, nullptr) << name;
    EXPECT_EQ(record->entity_handles, std::vector<Handle>{entity}) << name;
  }
  EXPECT_TRUE(doc.block_record("*Model_Space")->entity_handles.empty());
}

// A block record that lists 1,000 entities last drawn first keeps them in that order, also under the
// allowance of a read of its file. Where the read's allowance runs out in its list, the record keeps
// what the allowance held, and the read is cut there as the record pass cuts it: one note and one
// "allowance-cut" diagnostic at the record, and no record after it read. The allowance, by hand: the
// BLOCK_CONTROL record (256) and its one entry handle (8 bytes, twice: the record's and the
// document's), the BLOCK_HEADER record (256) and 500 owned handles of 8 bytes, twice each.
TEST(TablePass, ARecordThatTheReadsAllowanceCutsIsNotedAsTheRecordPassNotesIt) {
  SectionFixture section(DwgVersion::AC1018);
  section.add_object(0x10, 48,
                     [](RecordWriter& w) { orvane::testing::write_block_control(w, {0x11}, 0x11, 0); });
  std::vector<uint64_t> owned;
  for (Handle h = 0x100 + 999; h >= 0x100; --h) owned.push_back(h);
  add_block(section, 0x11, {"*Model_Space", 0x12, 0x13, owned, 0});
  for (Handle h = 0x100; h < 0x100 + 1000; ++h) add_line(section, h, 0x11);
  struct Case {
    std::shared_ptr<ReadAllowance> allowance;
    bool whole;
    const char* why;
  };
  const Case cases[] = {
      {nullptr, true, "no bound"},
      {std::make_shared<ReadAllowance>(process_read_allowance()), true, "the allowance of a read"},
      {std::make_shared<ReadAllowance>(256 + 16 + 256 + 500 * 16), false, "room for 500 owned handles"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    DwgBuildResult result;
    const Document doc = build(section, &result, c.allowance);
    if (c.whole) {
      EXPECT_TRUE(result.diagnostics.empty());
      EXPECT_EQ(doc.block_record("*Model_Space")->entity_handles, owned);
      continue;
    }
    EXPECT_TRUE(doc.entities.empty()) << "no record after the cut is read";
    ASSERT_EQ(result.diagnostics.size(), 1u);
    const Diagnostic& d = result.diagnostics.entries[0];
    EXPECT_EQ(d.code, "allowance-cut");
    EXPECT_EQ(d.handle, std::optional<Handle>(0x11));
    EXPECT_EQ(d.record_type, std::optional<std::string>("49"));
    EXPECT_EQ(d.message,
              "Record at handle 0x11, type_code=49 keeps what the allowance held of its lists, and 1000 more "
              "records are not read: the read has reached its allowance of 8528 bytes for a file of 1000 "
              "bytes; what follows is not read");
    EXPECT_EQ(result.notes.entries.back().text, d.message);
  }
}

TEST(TablePass, TheSpaceThatTheBlockControlNamesKeepsItsName) {
  SectionFixture section(DwgVersion::AC1018);
  section.add_object(0x10, 48, [](RecordWriter& w) { orvane::testing::write_block_control(w, {}, 0x21, 0); });
  add_block(section, 0x20, {"*Model_Space", 0x30, 0x31, {}, 0});
  add_block(section, 0x21, {"*MODEL_SPACE", 0x32, 0x33, {}, 0});
  const Document doc = build(section);
  EXPECT_EQ(doc.header.model_space_block_handle, 0x21u);
  EXPECT_EQ(doc.block_record("*Model_Space")->handle, 0x21u);
  EXPECT_EQ(doc.block_record("*Model_Space0")->handle, 0x20u);
  EXPECT_EQ(doc.header.block_control_handle, 0x10u);
  EXPECT_EQ(doc.block_records.handle, 0x10u);
}

TEST(TablePass, LayersTakeTheirLinetypeNameAndTransparency) {
  SectionFixture section(DwgVersion::AC1018);
  // The layer comes before its linetype: names are resolved after every record was read.
  orvane::testing::ObjectCommonSpec transparent;
  transparent.extended_data = {{0x30, {71, 76, 0, 0, 2}}};
  section.add_object(
      0x20, 51,
      [](RecordWriter& w) {
        orvane::testing::write_layer(w, {"Walls", 0x10, 1, 0x40});
      },
      transparent);
  section.add_object(0x21, 51, [](RecordWriter& w) {
    orvane::testing::write_layer(w, {"Doors", 0x10, 2, 0x99});
  });
  section.add_object(0x30, 67, [](RecordWriter& w) { orvane::testing::write_appid(w, "ACCMTRANSPARENCY"); });
  section.add_object(0x40, 57,
                     [](RecordWriter& w) { orvane::testing::write_linetype(w, "Dashed", {{0.5}}, 'B'); });
  const Document doc = build(section);
  const Layer* walls = doc.layer("Walls");
  ASSERT_NE(walls, nullptr);
  EXPECT_EQ(walls->linetype, "Dashed");
  EXPECT_EQ(walls->transparency, 179);
  EXPECT_EQ(walls->color, EntityColor::from_index(1));
  EXPECT_TRUE(walls->plot);
  const Layer* doors = doc.layer("Doors");
  ASSERT_NE(doors, nullptr);
  EXPECT_EQ(doors->linetype, "Continuous") << "a linetype handle that names no LTYPE record";
  EXPECT_EQ(doors->transparency, 0);
  EXPECT_EQ(doc.raw_extended_data_index.at(0x20).front().application_handle, 0x30u);

  const LineType* dashed = doc.line_types.get("Dashed");
  ASSERT_NE(dashed, nullptr);
  ASSERT_EQ(dashed->elements.size(), 1u);
  EXPECT_EQ(dashed->elements[0].length, 0.5);
  EXPECT_FALSE(dashed->elements[0].complex.has_value()) << "a simple dash";
  EXPECT_EQ(dashed->alignment, U'A');
}

// A record whose name an earlier one has replaces it and stands where the last record of that name
// stands. Names repeated in the order that costs most when each record removes its predecessor from
// the table: each predecessor stands near the front.
TEST(TablePass, ARepeatedNameKeepsItsLastRecordInTheLastPlace) {
  constexpr Handle kNames = 10000;
  SectionFixture section(DwgVersion::AC1018);
  const auto layer = [&](Handle handle, const std::string& name, int16_t color) {
    section.add_object(handle, 51, [name, color](RecordWriter& w) {
      orvane::testing::write_layer(w, {name, 0x10, color, 0});
    });
  };
  layer(0x20, "A", 1);
  layer(0x21, "B", 1);
  layer(0x22, "a", 2);  // the key of "A"
  for (Handle pass = 0; pass < 2; ++pass) {
    for (Handle i = 0; i < kNames; ++i) {
      layer(0x1000 + pass * kNames + i, "L" + std::to_string(i), static_cast<int16_t>(pass + 1));
    }
  }
  const Document doc = build(section);
  ASSERT_EQ(doc.layers.size(), kNames + 3);
  EXPECT_EQ(doc.layers.at(0).name, "B");
  EXPECT_EQ(doc.layers.at(1).name, "a");
  EXPECT_EQ(doc.layers.at(1).handle, 0x22u);
  for (Handle i = 0; i < kNames; ++i) {
    const Layer& got = doc.layers.at(2 + i);
    ASSERT_EQ(got.name, "L" + std::to_string(i));
    ASSERT_EQ(got.handle, 0x1000 + kNames + i) << "the last record of the name";
    ASSERT_EQ(got.color, EntityColor::from_index(2));
  }
  EXPECT_EQ(doc.layers.at(kNames + 2).name, "0") << "the layer a drawing needs comes after the file's";
}

TEST(TablePass, ViewportsAndUnnamedTextStylesKeepEveryRecord) {
  SectionFixture section(DwgVersion::AC1018);
  section.add_object(41, 65, [](RecordWriter& w) { orvane::testing::write_vport(w, "N"); });
  section.add_object(42, 65, [](RecordWriter& w) { orvane::testing::write_vport(w, "N"); });
  section.add_object(0x50, 53, [](RecordWriter& w) { orvane::testing::write_text_style(w, ""); });
  section.add_object(0x51, 53, [](RecordWriter& w) { orvane::testing::write_text_style(w, ""); });
  const Document doc = build(section);
  ASSERT_EQ(doc.vports.size(), 2u) << "the viewports of a new document go";
  EXPECT_EQ(doc.vports.key_at(0), "N");
  EXPECT_EQ(doc.vports.key_at(1), std::string("N\0"
                                              "2A",
                                              4));
  EXPECT_EQ(doc.vports.at(1).handle, 42u);
  std::vector<std::string> unnamed;
  for (std::size_t i = 0; i < doc.text_styles.size(); ++i) {
    if (doc.text_styles.at(i).name.empty()) unnamed.push_back(doc.text_styles.key_at(i));
  }
  EXPECT_EQ(unnamed, (std::vector<std::string>{"", std::string("\0"
                                                               "51",
                                                               3)}));

  // Without VPORT records the drawing has no viewport: none is made up.
  SectionFixture none(DwgVersion::AC1018);
  none.add_object(0x50, 53, [](RecordWriter& w) { orvane::testing::write_text_style(w, "Notes"); });
  const Document kept = build(none);
  EXPECT_TRUE(kept.vports.empty());
  EXPECT_NE(kept.text_styles.get("Notes"), nullptr);
}

TEST(TablePass, RecordsWithoutAReaderOnlyLeaveTheirCommonData) {
  SectionFixture section(DwgVersion::AC1018);
  orvane::testing::ObjectCommonSpec common;
  common.extended_data = {{0x12, {1, 2, 3}}};
  common.xdictionary = 0x77;
  common.reactors = {0x5};
  section.add_object(0x20, 54, nullptr, common);
  section.add_object(0x21, 50, nullptr);
  DwgBuildResult result;
  const Document doc = build(section, &result);
  EXPECT_TRUE(result.diagnostics.empty());
  EXPECT_EQ(doc.raw_extended_data_index.at(0x20).front().bytes, (std::vector<uint8_t>{1, 2, 3}));
  EXPECT_EQ(doc.record_xdictionaries.at(0x20), 0x77u);
  EXPECT_EQ(doc.reactor_index.at(0x20), std::vector<Handle>{0x5});
  EXPECT_EQ(doc.header.layer_control_handle, 0x21u);
  EXPECT_EQ(doc.layers.handle, 0x21u);
  EXPECT_EQ(result.converted, 0u);
}

// A DIMSTYLE of AC1018 whose three dimension colours are true colours and whose text style is the
// given handle; every other variable its plain value.
void write_dimstyle(RecordWriter& w, std::string_view name, std::array<uint32_t, 3> colors,
                    Handle text_style) {
  BitWriter& d = w.data();
  w.text(name);
  orvane::testing::write_table_entry_flags(w);
  w.text("");
  w.text("");
  for (int i = 0; i < 9; ++i) d.write_bit_double(1.0);
  for (int i = 0; i < 6; ++i) d.write_bit(false);
  for (int i = 0; i < 3; ++i) d.write_bit_short(0);
  for (int i = 0; i < 9; ++i) d.write_bit_double(1.0);
  d.write_bit(false);
  d.write_bit_short(2);
  for (int i = 0; i < 4; ++i) d.write_bit(false);
  for (const uint32_t rgb : colors) d.write_cmc_color(0xC2000000u | rgb, 0, "", "", w.version());
  for (int i = 0; i < 11; ++i) d.write_bit_short(0);
  d.write_bit(false);
  d.write_bit(false);
  for (int i = 0; i < 4; ++i) d.write_bit_short(0);
  d.write_bit(false);
  d.write_bit_short(3);
  d.write_bit_short(-2);
  d.write_bit_short(-2);
  d.write_bit(false);
  w.handle(5, 0);
  w.handle(5, text_style);
  for (int i = 0; i < 4; ++i) w.handle(5, 0);
}

TEST(TablePass, DimensionStyleColoursBecomeColourNumbers) {
  SectionFixture section(DwgVersion::AC1018);
  section.add_object(0x50, 53, [](RecordWriter& w) { orvane::testing::write_text_style(w, "Notes"); });
  section.add_object(0x60, 69, [](RecordWriter& w) {
    write_dimstyle(w, "Arch", {0xFA0000, 0x808080, 0xFF0000}, 0x50);
  });
  section.add_object(0x61, 69, [](RecordWriter& w) { write_dimstyle(w, "Plain", {0, 0, 0}, 0x99); });
  const Document doc = build(section);
  const DimStyle* arch = doc.dim_styles.get("Arch");
  ASSERT_NE(arch, nullptr);
  EXPECT_EQ(arch->dimclrd, 1);
  EXPECT_EQ(arch->full_colors[0], std::optional<EntityColor>(EntityColor::from_rgb(250, 0, 0)));
  EXPECT_EQ(arch->dimclre, 8);
  EXPECT_EQ(arch->dimclrt, 1) << "an exact match ends the search at the first index";
  EXPECT_EQ(arch->dimtxsty_name, "Notes");
  EXPECT_EQ(arch->dimlwd, -2);
  EXPECT_EQ(doc.dim_styles.get("Plain")->dimtxsty_name, "Standard") << "a text style handle that names none";
}

}  // namespace table_pass_test
}  // namespace korvidan
