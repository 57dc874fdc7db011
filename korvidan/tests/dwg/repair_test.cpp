// The repair phase: table entries that hold another record's handle move to fresh handles with the
// header variables that name them, missing space block records are recreated without taking a
// handle that a record holds, the current annotation scale follows the dictionary variable, and the
// header names the current records whose handles it holds.

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "testing/dwg_build_fixture.h"

namespace korvidan {
namespace repair_test {

using orvane::testing::EntityCommonSpec;
using orvane::testing::RecordWriter;
using orvane::testing::SectionFixture;

bool handles_are_unique(const Document& doc) {
  std::vector<Handle> all;
  for (const auto& [h, object] : doc.objects) all.push_back(h);
  for (const SharedEntity& e : doc.entities) all.push_back(e->common().handle);
  for (const Layer& r : doc.layers) all.push_back(r.handle);
  for (const LineType& r : doc.line_types) all.push_back(r.handle);
  for (const DimStyle& r : doc.dim_styles) all.push_back(r.handle);
  for (const BlockRecord& r : doc.block_records) {
    all.push_back(r.handle);
    all.push_back(r.block_entity_handle);
    all.push_back(r.end_block_handle);
  }
  std::sort(all.begin(), all.end());
  return std::adjacent_find(all.begin(), all.end()) == all.end();
}

TEST(Repair, EntriesHoldingAnotherRecordsHandleMove) {
  SectionFixture section(DwgVersion::AC1018);
  section.add_object(0x40, 57,
                     [](RecordWriter& w) { orvane::testing::write_linetype(w, "Dashed", {{0.5}}); });
  section.add_object(0x45, 49, [](RecordWriter& w) {
    orvane::testing::write_block_header(w, {"B", 0x46, 0x47, {}, 0});
  });
  const auto built = orvane::testing::build_for_tests(section, [](Document& d) {
    // The new document's layer "0" and dimension style "Standard" hold the file's handles.
    d.layers.get_mut("0")->handle = 0x40;
    d.header.clayer_handle = 0x40;
    d.dim_styles.get_mut("Standard")->handle = 0x45;
    d.header.dimstyle_handle = 0x45;
    d.line_types.get_mut("ByLayer")->handle = 0x46;  // not catalogued: the BLOCK entity's handle
  });
  const Document& doc = built.document;
  const Handle layer = doc.layer("0")->handle;
  EXPECT_NE(layer, 0x40u);
  EXPECT_EQ(doc.header.clayer_handle, layer);
  EXPECT_EQ(doc.line_types.get("Dashed")->handle, 0x40u);
  const Handle dimstyle = doc.dim_styles.get("Standard")->handle;
  EXPECT_NE(dimstyle, 0x45u);
  EXPECT_EQ(doc.header.dimstyle_handle, dimstyle);
  EXPECT_GT(layer, 0x47u);
  EXPECT_GT(dimstyle, 0x47u);
}

// A DWG header names the current layer, linetype and text style by handle; the document's header
// holds their names too, as a DXF read of the same drawing does.
TEST(Repair, TheHeaderNamesTheCurrentRecordsOfItsHandles) {
  SectionFixture section(DwgVersion::AC1015);
  section.add_object(0x50, 51, [](RecordWriter& w) { orvane::testing::write_layer(w, {"Walls"}); });
  section.add_object(0x51, 57,
                     [](RecordWriter& w) { orvane::testing::write_linetype(w, "Dashed", {{0.5}}); });
  section.add_object(0x52, 53, [](RecordWriter& w) { orvane::testing::write_text_style(w, "Notes"); });
  const auto built = orvane::testing::build_for_tests(section, [](Document& d) {
    d.header.clayer_handle = 0x50;
    d.header.celtype_handle = 0x51;
    d.header.textstyle_handle = 0x52;
    d.header.dimstyle_handle = 0x99;  // no record: the name stays
  });
  const HeaderVariables& header = built.document.header;
  EXPECT_EQ(header.clayer, "Walls");
  EXPECT_EQ(header.celtype, "Dashed");
  EXPECT_EQ(header.textstyle, "Notes");
  EXPECT_EQ(header.dimstyle, "Standard");
  EXPECT_EQ(header.clayer_handle, 0x50u);
}

void add_owned_line(SectionFixture& section, Handle h, Handle owner) {
  EntityCommonSpec spec;
  spec.handle = h;
  spec.entity_mode = 0;
  spec.owner = owner;
  section.add_entity(h, 19, spec);
}

TEST(Repair, AMissingModelSpaceIsRecreated) {
  {
    SectionFixture section(DwgVersion::AC1018);
    add_owned_line(section, 0x30, 0x9F);
    section.add_object(0x60, 82, [](RecordWriter& w) { w.handle(4, 0x9F); });
    const auto built = orvane::testing::build_for_tests(section, [](Document& d) {
      d.header.model_space_block_handle = 0x9F;
      d.header.paper_space_block_handle = 0;
    });
    const Document& doc = built.document;
    const BlockRecord* model = doc.block_record("*Model_Space");
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(model->handle, 0x9Fu);
    EXPECT_EQ(model->entity_handles, std::vector<Handle>{0x30});
    EXPECT_EQ(model->layout_handle, 0x60u);
    EXPECT_NE(model->block_entity_handle, 0u);
    EXPECT_EQ(model->end_block_handle, model->block_entity_handle + 1);
    EXPECT_TRUE(handles_are_unique(doc));
  }
  {
    // The header's handle belongs to an object: the record takes a new one, and the layout and the
    // entities that named the old one follow.
    SectionFixture section(DwgVersion::AC1018);
    add_owned_line(section, 0x30, 0x9F);
    section.add_object(0x9F, 500, nullptr);
    section.add_object(0x60, 82, [](RecordWriter& w) { w.handle(4, 0x9F); });
    const auto built = orvane::testing::build_for_tests(section, [](Document& d) {
      d.header.model_space_block_handle = 0x9F;
      d.header.paper_space_block_handle = 0;
    });
    const Document& doc = built.document;
    const Handle model = doc.header.model_space_block_handle;
    EXPECT_NE(model, 0x9Fu);
    EXPECT_EQ(doc.block_record("*Model_Space")->handle, model);
    EXPECT_EQ(doc.block_record("*Model_Space")->entity_handles, std::vector<Handle>{0x30});
    EXPECT_EQ(doc.objects.at(0x60).get_if<Layout>()->block_record_handle, model);
    EXPECT_EQ(doc.entities[0]->common().owner, model);
    EXPECT_TRUE(handles_are_unique(doc));
  }
  {
    SectionFixture section(DwgVersion::AC1018);
    add_owned_line(section, 0x30, 0x9F);
    const auto built = orvane::testing::build_for_tests(section, [](Document& d) {
      d.header.model_space_block_handle = 0;
      d.header.paper_space_block_handle = 0;
    });
    EXPECT_EQ(built.document.block_record("*Model_Space"), nullptr) << "a header handle of 0 creates nothing";
  }
}

TEST(Repair, TheCurrentAnnotationScaleFollowsItsVariable) {
  struct Case {
    const char* value;
    bool scale;
    std::string want;
    double want_value;
  };
  const Case cases[] = {
      {"1:2", true, "1:2", 0.5},
      {"   ", true, "1:1", 1.0},  // only white space: nothing changes
      {"1:2", false, "1:2", 1.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    SectionFixture section(DwgVersion::AC1018);
    section.add_object(0x40, 42, [](RecordWriter& w) {
      orvane::testing::write_dictionary(w, {{"CANNOSCALE", 0x41}});
    });
    section.add_object(0x41, 121,
                       [&](RecordWriter& w) { orvane::testing::write_dictionary_var(w, c.value); });
    if (c.scale) {
      section.add_object(0x42, 126, [](RecordWriter& w) {
        w.data().write_bit_short(0);
        w.text("1:2");
        w.data().write_bit_double(1.0);
        w.data().write_bit_double(2.0);
        w.data().write_bit(false);
      });
    }
    const auto built = orvane::testing::build_for_tests(section);
    EXPECT_EQ(built.document.header.cannoscale, c.want);
    EXPECT_EQ(built.document.header.cannoscalevalue, c.want_value);
  }
}

}  // namespace repair_test
}  // namespace korvidan
