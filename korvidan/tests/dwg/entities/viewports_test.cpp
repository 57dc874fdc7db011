// The VIEWPORT reader across its version gates, and the VISUALSTYLE reader's three layouts.

#include "korvidan/io/dwg/dwg_stream_readers/object_reader/entities/viewports.h"

#include <string>
#include <variant>

#include <gtest/gtest.h>

#include "korvidan/io/dwg/dwg_document_builder/build_context.h"
#include "korvidan/io/dwg/dwg_stream_readers/object_reader/objects/visual_styles.h"
#include "korvidan/tests/dwg/conversion_fixture.h"
#include "testing/entity_record.h"

namespace viewports_test {

using korvidan::DwgFormatClass;
using korvidan::DwgVersion;
using korvidan::EntityColor;
using korvidan::Vector2;
using korvidan::Vector3;
using orvane::testing::FramedEntity;
using orvane::testing::RecordWriter;
namespace reader = korvidan::object_reader;

// A VIEWPORT's own fields as `version` stores them; the distinct values show which field went where.
void write_viewport_fields(RecordWriter& w, uint8_t render_mode = 3, int32_t frozen_count = 2) {
  auto& d = w.data();
  const DwgFormatClass fc = w.format_class();
  d.write_3bd(100, 50, 0);  // centre
  d.write_bit_double(80);   // width
  d.write_bit_double(60);   // height
  d.write_3bd(1, 2, 3);     // view target
  d.write_3bd(0, 0, 1);     // view direction
  d.write_bit_double(0.25);
  d.write_bit_double(40);  // view height
  d.write_bit_double(50);
  d.write_bit_double(2);
  d.write_bit_double(-2);
  d.write_bit_double(0.5);  // snap angle
  d.write_2rd(11, 12);      // view centre
  d.write_2rd(13, 14);
  d.write_2rd(15, 16);
  d.write_2rd(17, 18);  // grid spacing
  d.write_bit_short(100);
  if (fc >= DwgFormatClass::R2007) d.write_bit_short(7);  // grid major
  d.write_bit_long(frozen_count);                         // frozen layers
  d.write_bit_long(0x8201);                               // status
  w.text("mono.ctb");
  d.write_raw_char(render_mode);
  d.write_bit(true);
  d.write_bit(false);
  d.write_3bd(5, 6, 7);
  d.write_3bd(1, 0, 0);
  d.write_3bd(0, 1, 0);
  d.write_bit_double(9.5);  // elevation
  d.write_bit_short(4);
  if (fc >= DwgFormatClass::R2004) d.write_bit_short(2);  // shade-plot mode
  if (fc >= DwgFormatClass::R2007) {
    d.write_bit(true);
    d.write_raw_char(1);
    d.write_bit_double(0.75);
    d.write_bit_double(0.125);
    d.write_cmc_color(3, w.version());
  }
}

TEST(ViewportReader, VersionGates) {
  for (const DwgVersion version :
       {DwgVersion::AC1014, DwgVersion::AC1015, DwgVersion::AC1018, DwgVersion::AC1021, DwgVersion::AC1032}) {
    SCOPED_TRACE(std::string(korvidan::display_text(version)));
    RecordWriter w(version);
    write_entity_common(w, {});
    write_viewport_fields(w);
    FramedEntity f = orvane::testing::open_entity(w, 34);
    const reader::ViewportData v = reader::read_viewport(f.record, w.format_class());
    const bool r2004 = w.format_class() >= DwgFormatClass::R2004;
    const bool r2007 = w.format_class() >= DwgFormatClass::R2007;
    EXPECT_EQ(v.center, (Vector3{100, 50, 0}));
    EXPECT_EQ(v.view_target, (Vector3{1, 2, 3}));
    EXPECT_EQ(v.snap_angle, 0.5);
    EXPECT_EQ(v.view_center, (Vector2{11, 12}));
    EXPECT_EQ(v.grid_spacing, (Vector2{17, 18}));
    EXPECT_EQ(v.circle_zoom, 100);
    EXPECT_EQ(v.grid_major, r2007 ? 7 : 0);
    EXPECT_EQ(v.frozen_layer_count, 2);
    EXPECT_EQ(v.status_flags, 0x8201u);
    EXPECT_EQ(v.style_sheet, "mono.ctb");
    EXPECT_EQ(v.render_mode, 3);
    EXPECT_TRUE(v.ucs_at_origin);
    EXPECT_EQ(v.ucs_origin, (Vector3{5, 6, 7}));
    EXPECT_EQ(v.ucs_elevation, 9.5);
    EXPECT_EQ(v.ucs_ortho_type, 4);
    EXPECT_EQ(v.shade_plot_mode, r2004 ? 2 : 0);
    EXPECT_EQ(v.use_default_lights, r2007);
    EXPECT_EQ(v.brightness, r2007 ? 0.75 : 0.0);
    EXPECT_EQ(v.contrast, r2007 ? 0.125 : 0.0);
    EXPECT_EQ(v.ambient_color, r2007 ? EntityColor::from_aci(3) : EntityColor::by_block());
    EXPECT_EQ(static_cast<int64_t>(f.record.data.bit_position()), f.data_end());
  }
}

// A VISUALSTYLE record after its common data: the description and the type BL.
RecordWriter visual_style_writer(DwgVersion version, int32_t type) {
  RecordWriter w(version);
  write_object_common(w, {});
  w.text("Shaded");
  w.data().write_bit_long(type);
  return w;
}

// Property 23 is read only when the data part holds more than the flag: the styles of real files
// of these versions end with the flag right after property 22.
TEST(VisualStyleReader, FixedLayoutBeforeR2010) {
  for (const bool last_double : {true, false}) {
    SCOPED_TRACE(last_double);
    RecordWriter w = visual_style_writer(DwgVersion::AC1018, 0x12345);
    auto& d = w.data();
    d.write_bit_long(0x10007);  // s0..s2 keep their low 16 bits
    d.write_bit_long(8);
    d.write_bit_long(9);
    d.write_bit_double(0.5);
    d.write_bit_double(1.5);
    d.write_cmc_color(1, w.version());
    d.write_bit_long(-1);  // s3..s5 keep all 32 bits
    d.write_bit_long(0x7FFFFFFF);
    d.write_bit_long(12);
    d.write_cmc_color(2, w.version());
    d.write_cmc_color(3, w.version());
    d.write_bit_long(5);
    d.write_bit_double(6.5);
    d.write_bit_long(7);
    d.write_cmc_color(4, w.version());
    d.write_bit_double(9.5);
    d.write_bit_short(10);
    d.write_bit_short(11);
    d.write_bit_long(12);
    d.write_cmc_color(5, w.version());
    d.write_bit_short(14);
    d.write_raw_char(200);  // property 15: a byte kept as an integer
    d.write_bit_short(16);
    d.write_bit(true);
    d.write_bit_short(18);
    d.write_bit_short(19);
    d.write_bit_long(20);
    d.write_bit_long(21);
    d.write_bit_long(22);
    if (last_double) d.write_bit_double(23.5);
    d.write_bit(true);  // the flag comes last
    korvidan::conversion_fixture::OpenedRecord f =
        korvidan::conversion_fixture::open_object_after_common(w, 500);
    const reader::VisualStyleData s = reader::read_visual_style(f.record, w.format_class(), w.version());
    EXPECT_EQ(s.description, "Shaded");
    EXPECT_EQ(s.type, 0x2345);
    ASSERT_EQ(s.properties.size(), 24u);
    for (const reader::VisualStyleProperty& p : s.properties) EXPECT_EQ(p.flags, 1);
    EXPECT_EQ(s.summary, (std::array<int32_t, 6>{7, 8, 9, -1, 0x7FFFFFFF, 12}));
    EXPECT_EQ(std::get<double>(s.properties[1].value), 1.5);
    EXPECT_EQ(std::get<EntityColor>(s.properties[2].value), EntityColor::from_aci(1));
    EXPECT_EQ(std::get<int32_t>(s.properties[15].value), 200);
    EXPECT_EQ(std::get<int16_t>(s.properties[16].value), 16);
    EXPECT_TRUE(std::get<bool>(s.properties[17].value));
    EXPECT_EQ(std::get<double>(s.properties[23].value), last_double ? 23.5 : 0.0);
    EXPECT_EQ(s.lead_value, 2);
    EXPECT_TRUE(s.flag);
    EXPECT_EQ(static_cast<int64_t>(f.record.data.bit_position()), f.record.handle_start);
  }
}

// From R2010 every property is its value and a BS of flags; the kinds by their position.
TEST(VisualStyleReader, FlaggedLayoutsOfR2010AndR2013) {
  const std::string kinds2010 = "iiiiddciicciidicdiiiciiibidi";
  const std::string kinds2013 = "bbbbbbbbbiddiciicbiiibicditbdd";
  for (const DwgVersion version : {DwgVersion::AC1024, DwgVersion::AC1027}) {
    SCOPED_TRACE(std::string(korvidan::display_text(version)));
    RecordWriter w = visual_style_writer(version, 3);
    auto& d = w.data();
    d.write_bit_short(5);  // lead value
    d.write_bit(true);     // flag, before the properties
    const std::string kinds = version >= DwgVersion::AC1027 ? kinds2010 + kinds2013 : kinds2010;
    for (std::size_t i = 0; i < kinds.size(); ++i) {
      switch (kinds[i]) {
        case 'i':
          d.write_bit_long(static_cast<int32_t>(1000 + i));
          break;
        case 'd':
          d.write_bit_double(static_cast<double>(i) + 0.5);
          break;
        case 'c':
          d.write_cmc_color(static_cast<int16_t>(i), version);
          break;
        case 'b':
          d.write_bit(true);
          break;
        case 't':
          w.text("edge");
          break;
      }
      d.write_bit_short(static_cast<int16_t>(i + 1));
    }
    korvidan::conversion_fixture::OpenedRecord f =
        korvidan::conversion_fixture::open_object_after_common(w, 500);
    const reader::VisualStyleData s = reader::read_visual_style(f.record, w.format_class(), version);
    ASSERT_EQ(s.properties.size(), kinds.size());
    EXPECT_EQ(s.lead_value, 5);
    EXPECT_TRUE(s.flag);
    for (std::size_t i = 0; i < kinds.size(); ++i) EXPECT_EQ(s.properties[i].flags, i + 1) << i;
    EXPECT_EQ(std::get<EntityColor>(s.properties[6].value), EntityColor::from_aci(6));
    EXPECT_EQ(std::get<double>(s.properties[26].value), 26.5);
    EXPECT_EQ(s.summary, (std::array<int32_t, 6>{1000, 1001, 1002, 1003, 1007, 1008}));
    if (version >= DwgVersion::AC1027) {
      EXPECT_EQ(std::get<std::string>(s.properties[54].value), "edge");
      EXPECT_EQ(std::get<double>(s.properties[57].value), 57.5);
    }
    const int64_t end = f.record.has_text_stream ? f.record.data_end : f.record.handle_start;
    EXPECT_EQ(static_cast<int64_t>(f.record.data.bit_position()), end);
  }
}

korvidan::RecordChunkOutput convert(const RecordWriter& w, int16_t code) {
  korvidan::conversion_fixture::OpenedRecord opened =
      korvidan::conversion_fixture::open_written(w, static_cast<uint16_t>(code), 0x100);
  korvidan::RecordChunkOutput out;
  out.version = w.version();
  const korvidan::DwgBuildContext context;
  korvidan::convert_record(opened.reader, 0x100, static_cast<uint16_t>(code), code, std::move(opened.record),
                           out, context, {}, false);
  return out;
}

const korvidan::Viewport* only_viewport(const korvidan::RecordChunkOutput& out) {
  return out.entities.size() == 1
             ? out.entities[0]->get_if<korvidan::kind_index(korvidan::EntityKind::Viewport)>()
             : nullptr;
}

// The handles after the frozen layers: clip boundary, one dropped in R2000, named and base UCS, and
// from R2007 background, visual style, shade plot and sun; null ones stay absent.
TEST(ViewportConversion, FrozenLayersAndHandlesByVersion) {
  struct Case {
    DwgVersion version;
    int32_t frozen_count;
    std::vector<uint64_t> handles;
    std::vector<korvidan::Handle> frozen;
    std::vector<korvidan::Handle> after;  // clip, named UCS, base UCS, then the R2007 four
  };
  const Case cases[] = {
      {DwgVersion::AC1015, 3, {0x41, 0, 0x42, 0x50, 0x51, 0x52, 0x53}, {0x41, 0x42}, {0x50, 0x52, 0x53}},
      {DwgVersion::AC1018, 1, {0x41, 0x50, 0, 0x53}, {0x41}, {0x50, 0, 0x53}},
      {DwgVersion::AC1021,
       0,
       {0x50, 0x52, 0x53, 0x60, 0x61, 0x62, 0x63},
       {},
       {0x50, 0x52, 0x53, 0x60, 0x61, 0x62, 0x63}},
      // A count of -1 reads none.
      {DwgVersion::AC1032,
       -1,
       {0x50, 0x52, 0x53, 0x60, 0x61, 0x62, 0x63},
       {},
       {0x50, 0x52, 0x53, 0x60, 0x61, 0x62, 0x63}},
      // A damaged count ends with the handle stream, taking whatever handles it holds.
      {DwgVersion::AC1018, 0x7FFFFFFF, {0x41, 0x42}, {0x41, 0x42}, {0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(korvidan::display_text(c.version)) + " count " + std::to_string(c.frozen_count));
    RecordWriter w(c.version);
    write_entity_common(w, {});
    write_viewport_fields(w, 3, c.frozen_count);
    for (const uint64_t h : c.handles) w.handle(5, h);
    const korvidan::RecordChunkOutput out = convert(w, 34);
    const korvidan::Viewport* v = only_viewport(out);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->frozen_layer_handles, c.frozen);
    std::vector<korvidan::Handle> after = {v->clip_boundary_handle, v->named_ucs_handle, v->base_ucs_handle};
    if (c.version >= DwgVersion::AC1021) {
      for (const korvidan::Handle h :
           {v->background_handle, v->visual_style_handle, v->shade_plot_handle, v->sun_handle})
        after.push_back(h);
    }
    EXPECT_EQ(after, c.after);
  }
}

// Values older files do not store keep the defaults of a new viewport; the render mode is held to
// 0..6 and the status word becomes the sixteen flags.
TEST(ViewportConversion, ValuesByVersionRenderModeAndFlags) {
  for (const DwgVersion version : {DwgVersion::AC1015, DwgVersion::AC1018, DwgVersion::AC1024}) {
    SCOPED_TRACE(std::string(korvidan::display_text(version)));
    RecordWriter w(version);
    write_entity_common(w, {});
    write_viewport_fields(w, 9, 0);
    const korvidan::RecordChunkOutput out = convert(w, 34);
    const korvidan::Viewport* v = only_viewport(out);
    ASSERT_NE(v, nullptr);
    const korvidan::Viewport defaults;
    EXPECT_EQ(v->render_mode, 0);
    EXPECT_EQ(v->center, (Vector3{100, 50, 0}));
    EXPECT_EQ(v->view_center, (Vector3{11, 12, 0}));
    EXPECT_EQ(v->plot_style_sheet, "mono.ctb");
    EXPECT_EQ(v->elevation, 9.5);
    EXPECT_TRUE(v->perspective);
    EXPECT_TRUE(v->grid_on);
    EXPECT_TRUE(v->always_on);
    EXPECT_FALSE(v->snap_on);
    EXPECT_EQ(v->shade_plot_mode, version >= DwgVersion::AC1018 ? 2 : defaults.shade_plot_mode);
    const bool r2007 = version >= DwgVersion::AC1021;
    EXPECT_EQ(v->grid_major, r2007 ? 7 : defaults.grid_major);
    EXPECT_EQ(v->brightness, r2007 ? 0.75 : defaults.brightness);
    EXPECT_EQ(v->default_lighting_type, r2007 ? 1 : defaults.default_lighting_type);
    EXPECT_EQ(v->ambient_color, r2007 ? EntityColor::from_aci(3) : defaults.ambient_color);
  }
}

// A VISUALSTYLE becomes a document object holding the record, with its owner, reactors and
// extension dictionary.
// R13 and R14 viewports end their data part after the size (the corpus's example_r13 and
// example_r14 do): the view is not read from the handle stream's bits, and the viewport keeps the
// view of a new one. A record of those versions that does hold the view still reads it (above).
TEST(ViewportConversion, R13R14RecordWithoutAView) {
  for (const DwgVersion version : {DwgVersion::AC1012, DwgVersion::AC1014}) {
    SCOPED_TRACE(std::string(korvidan::display_text(version)));
    RecordWriter w(version);
    write_entity_common(w, {});
    w.data().write_3bd(100, 50, 0);
    w.data().write_bit_double(80);
    w.data().write_bit_double(60);
    w.handle(5, 0xFFFFFF);  // bits a reader running on would take for the view
    w.handle(5, 0xFFFFFF);
    FramedEntity f = orvane::testing::open_entity(w, 34);
    const reader::ViewportData data = reader::read_viewport(f.record, w.format_class());
    EXPECT_FALSE(data.view_stored);
    EXPECT_EQ(data.height, 60.0);
    EXPECT_EQ(data.frozen_layer_count, 0);
    EXPECT_EQ(data.view_target, Vector3{});
    EXPECT_EQ(static_cast<int64_t>(f.record.data.bit_position()), f.record.handle_start);

    const korvidan::RecordChunkOutput out = convert(w, 34);
    const korvidan::Viewport* v = only_viewport(out);
    ASSERT_NE(v, nullptr);
    const korvidan::Viewport defaults;
    EXPECT_EQ(v->center, (Vector3{100, 50, 0}));
    EXPECT_EQ(v->width, 80.0);
    EXPECT_EQ(v->view_direction, defaults.view_direction);
    EXPECT_EQ(v->view_height, defaults.view_height);
    EXPECT_TRUE(v->frozen_layer_handles.empty());
    EXPECT_EQ(v->clip_boundary_handle, 0u);
  }
}

TEST(VisualStyleConversion, KeepsTheRecord) {
  RecordWriter w(DwgVersion::AC1024);
  orvane::testing::ObjectCommonSpec spec;
  spec.handle = 0x100;
  spec.owner = 0x30;
  spec.reactors = {0x30};
  spec.xdictionary = 0x31;
  write_object_common(w, spec);
  w.text("Realistic");
  auto& d = w.data();
  d.write_bit_long(2);
  d.write_bit_short(5);
  d.write_bit(false);
  for (const char kind : std::string_view("iiiiddciicciidicdiiiciiibidi")) {
    if (kind == 'i') d.write_bit_long(40);
    if (kind == 'd') d.write_bit_double(0.5);
    if (kind == 'c') d.write_cmc_color(1, w.version());
    if (kind == 'b') d.write_bit(true);
    d.write_bit_short(0);
  }
  const korvidan::RecordChunkOutput out = convert(w, 140);
  const auto found = out.objects.find(0x100);
  ASSERT_NE(found, out.objects.end());
  const korvidan::VisualStyle* style = found->second.get_if<korvidan::VisualStyle>();
  ASSERT_NE(style, nullptr);
  EXPECT_EQ(style->owner, 0x30u);
  EXPECT_EQ(style->reactors, (std::vector<korvidan::Handle>{0x30}));
  EXPECT_EQ(style->xdictionary, std::optional<korvidan::Handle>(0x31));
  EXPECT_EQ(style->description, "Realistic");
  EXPECT_EQ(style->style_type, 2);
  EXPECT_EQ(style->lead_value, 5);
  EXPECT_EQ(style->properties.size(), 28u);
  EXPECT_EQ(style->summary_values, (std::vector<int32_t>{40, 40, 40, 40, 40, 40}));
  EXPECT_EQ(style->properties[4].value, (korvidan::VisualStyleProperty{0.5, 0}.value));
}

}  // namespace viewports_test
