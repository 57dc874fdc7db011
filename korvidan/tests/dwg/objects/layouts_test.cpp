// PLOTSETTINGS and LAYOUT: the version gates of the plot settings part, the layout's viewport
// list, and what the conversion keeps, normalises and looks up.

#include "korvidan/io/dwg/dwg_stream_readers/object_reader/objects/layouts.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "korvidan/io/dwg/dwg_document_builder/build_context.h"
#include "korvidan/io/dwg/dwg_document_builder/builder_state.h"
#include "korvidan/tests/dwg/conversion_fixture.h"

namespace layouts_test {

using korvidan::DwgFormatClass;
using korvidan::DwgVersion;
using korvidan::Handle;
using korvidan::Vector2;
using orvane::testing::RecordWriter;
namespace reader = korvidan::object_reader;

struct PlotValues {
  int16_t paper_units = 3;
  int16_t plot_type = 6;
  int16_t scale_type = 7;
  Vector2 corner1{10, 5};
  Vector2 corner2{2, 8};
  std::string view_name = "Front";
};

// The plot settings part as `w`'s version stores it; the plot view handle is 0x70 and the visual
// style handle 0x71 where they are stored.
void write_plot_settings(RecordWriter& w, const PlotValues& v = {}) {
  auto& d = w.data();
  const DwgFormatClass fc = w.format_class();
  w.text("Setup A");
  w.text("plotter.pc3");
  d.write_bit_short(0x0301);  // flags: borders, draw viewports first, and bit 0x100
  for (const double margin : {1.0, 2.0, 3.0, 4.0}) d.write_bit_double(margin);
  d.write_bit_double(297);
  d.write_bit_double(210);
  w.text("ISO A4");
  d.write_bit_double(0.5);
  d.write_bit_double(0.25);
  d.write_bit_short(v.paper_units);
  d.write_bit_short(1);
  d.write_bit_short(v.plot_type);
  d.write_bit_double(v.corner1.x);
  d.write_bit_double(v.corner1.y);
  d.write_bit_double(v.corner2.x);
  d.write_bit_double(v.corner2.y);
  if (fc <= DwgFormatClass::R2000) w.text(v.view_name);
  d.write_bit_double(2);  // real world units
  d.write_bit_double(3);  // drawing units
  w.text("mono.ctb");
  d.write_bit_short(v.scale_type);
  d.write_bit_double(1.5);
  d.write_bit_double(7);
  d.write_bit_double(8);
  if (fc >= DwgFormatClass::R2004) {
    d.write_bit_short(2);
    d.write_bit_short(4);
    d.write_bit_short(150);
    w.handle(5, 0x70);
  }
  if (fc >= DwgFormatClass::R2007) w.handle(5, 0x71);
}

RecordWriter object_writer(DwgVersion version) {
  RecordWriter w(version);
  orvane::testing::ObjectCommonSpec spec;
  spec.handle = 0x100;
  spec.owner = 0x20;
  write_object_common(w, spec);
  return w;
}

TEST(PlotSettingsReader, VersionGates) {
  for (const DwgVersion version : {DwgVersion::AC1015, DwgVersion::AC1018, DwgVersion::AC1021}) {
    SCOPED_TRACE(std::string(korvidan::display_text(version)));
    RecordWriter w = object_writer(version);
    write_plot_settings(w);
    auto f = korvidan::conversion_fixture::open_object_after_common(w, 500, 0x100);
    const reader::PlotSettingsData p = reader::read_plot_settings(f.record, w.format_class());
    const bool r2004 = w.format_class() >= DwgFormatClass::R2004;
    EXPECT_EQ(p.page_setup_name, "Setup A");
    EXPECT_EQ(p.paper_size, "ISO A4");
    EXPECT_EQ(p.window_min, (Vector2{10, 5}));
    EXPECT_EQ(p.plot_view_name, r2004 ? "" : "Front");
    EXPECT_EQ(p.current_style_sheet, "mono.ctb");
    EXPECT_EQ(p.paper_image_origin, (Vector2{7, 8}));
    EXPECT_EQ(p.shade_plot_dpi, r2004 ? 150 : 0);
    EXPECT_EQ(p.plot_view_handle, r2004 ? 0x70u : 0u);
    EXPECT_EQ(p.visual_style_handle, w.format_class() >= DwgFormatClass::R2007 ? 0x71u : 0u);
    const int64_t end = f.record.has_text_stream ? f.record.data_end : f.record.handle_start;
    EXPECT_EQ(static_cast<int64_t>(f.record.data.bit_position()), end);
  }
}

// The layout's own part after its plot settings, with `count` viewports announced and `handles`
// written after the four fixed handles.
void write_layout_part(RecordWriter& w, int32_t count, const std::vector<uint64_t>& handles) {
  auto& d = w.data();
  w.text("Layout1");
  d.write_bit_long(1);
  d.write_bit_short(1);
  d.write_3bd(0, 0, 0);
  d.write_2rd(0, 0);
  d.write_2rd(420, 297);
  d.write_3bd(0, 0, 0);
  d.write_3bd(1, 0, 0);
  d.write_3bd(0, 1, 0);
  d.write_bit_double(0);
  d.write_bit_short(0);
  d.write_3bd(-1, -1, 0);
  d.write_3bd(400, 280, 0);
  if (w.format_class() >= DwgFormatClass::R2004) d.write_bit_long(count);
  for (const uint64_t h : {0x30, 0x31, 0x32, 0x33}) w.handle(5, h);
  for (const uint64_t h : handles) w.handle(4, h);
}

TEST(LayoutReader, ViewportHandlesFromR2004) {
  struct Case {
    DwgVersion version;
    int32_t count;
    std::vector<Handle> want;
  };
  const Case cases[] = {
      {DwgVersion::AC1015, 2, {}},  // no count and no list before R2004
      {DwgVersion::AC1018, 2, {0x40, 0x41}},
      {DwgVersion::AC1018, 200000, {0x40, 0x41}},  // a damaged count: see below
      {DwgVersion::AC1024, -1, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(korvidan::display_text(c.version)) + " count " + std::to_string(c.count));
    RecordWriter w = object_writer(c.version);
    write_plot_settings(w);
    write_layout_part(w, c.count, {0x40, 0x41});
    auto f = korvidan::conversion_fixture::open_object_after_common(w, 82, 0x100);
    const reader::LayoutData layout = reader::read_layout(f.record, w.format_class());
    EXPECT_EQ(layout.name, "Layout1");
    EXPECT_EQ(layout.limits_max, (Vector2{420, 297}));
    EXPECT_EQ(layout.paper_space_block, 0x30u);
    EXPECT_EQ(layout.named_ucs, 0x33u);
    if (c.count > 2) {
      // The list ends with the handle stream: the two handles, then no more than its few bytes
      // after them, which read as null handles.
      ASSERT_GE(layout.viewport_handles.size(), 2u);
      EXPECT_LT(layout.viewport_handles.size(), 16u);
      EXPECT_EQ(std::vector<Handle>(layout.viewport_handles.begin(), layout.viewport_handles.begin() + 2),
                c.want);
      continue;
    }
    EXPECT_EQ(layout.viewport_handles, c.want);
  }
}

korvidan::RecordChunkOutput convert(const RecordWriter& w, int16_t code,
                                    const korvidan::DwgBuildContext& context) {
  auto opened = korvidan::conversion_fixture::open_written(w, static_cast<uint16_t>(code), 0x100);
  korvidan::RecordChunkOutput out;
  out.version = w.version();
  korvidan::convert_record(opened.reader, 0x100, static_cast<uint16_t>(code), code, std::move(opened.record),
                           out, context, {}, false);
  return out;
}

// PLOTSETTINGS orders its window and holds its enumerations to their ranges (every standard scale
// type the files define among them); a LAYOUT keeps them as read. Both take the plot view's name from the
// view its handle names when none was read.
TEST(LayoutConversion, PlotSettingsNormalisedLayoutAsRead) {
  korvidan::DwgBuildContext context;
  context.view_names.emplace(0x70, korvidan::Name("Top view"));
  {
    RecordWriter w = object_writer(DwgVersion::AC1018);
    write_plot_settings(w);
    const korvidan::RecordChunkOutput out = convert(w, 122, context);
    const korvidan::PlotSettings* p = out.objects.at(0x100).get_if<korvidan::PlotSettings>();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->owner, 0x20u);
    EXPECT_EQ(p->window_min, (Vector2{2, 5}));
    EXPECT_EQ(p->window_max, (Vector2{10, 8}));
    EXPECT_EQ(p->paper_units, 0);
    EXPECT_EQ(p->plot_type, 4);
    EXPECT_EQ(p->standard_scale_type, 7) << "a standard scale type is kept as stored, as a layout keeps it";
    EXPECT_EQ(p->plot_view_name, "Top view");
    EXPECT_EQ(p->print_scale_numerator, 2);
    EXPECT_EQ(p->print_scale_denominator, 3);
    EXPECT_TRUE(p->plot_flags.plot_viewport_borders);
    EXPECT_TRUE(p->plot_flags.draw_viewports_first);
    EXPECT_EQ(p->plot_flags.other_bits, 0x100u);
  }
  {
    PlotValues values;
    values.scale_type = 20;
    RecordWriter w = object_writer(DwgVersion::AC1018);
    write_plot_settings(w, values);
    write_layout_part(w, 1, {0x40});
    const korvidan::RecordChunkOutput out = convert(w, 82, context);
    const korvidan::Layout* layout = out.objects.at(0x100).get_if<korvidan::Layout>();
    ASSERT_NE(layout, nullptr);
    EXPECT_EQ(layout->name, "Layout1");
    EXPECT_EQ(layout->page_setup_name, "Setup A");
    EXPECT_EQ(layout->window_min, (Vector2{10, 5}));
    EXPECT_EQ(layout->paper_units, 3);
    EXPECT_EQ(layout->plot_type, 6);
    EXPECT_EQ(layout->standard_scale_type, 20);
    EXPECT_EQ(layout->plot_view_name, "Top view");
    EXPECT_EQ(layout->block_record_handle, 0x30u);
    EXPECT_EQ(layout->viewport_handles, (std::vector<Handle>{0x40}));
  }
}

// A layout record before R2004 lists no viewports, and later ones may list none: such a layout takes
// the viewports its block record holds, as the DXF read of the same drawing gives them; a layout
// that lists viewports keeps them.
TEST(LayoutConversion, LayoutsWithoutViewportsTakeThoseOfTheirBlockRecord) {
  korvidan::Document document;
  const Handle paper = document.header.paper_space_block_handle;
  for (korvidan::Entity entity : {korvidan::Entity(korvidan::Line{}), korvidan::Entity(korvidan::Viewport{})}) {
    entity.common_mut().handle = entity.kind() == korvidan::EntityKind::Viewport ? 0x901 : 0x900;
    entity.common_mut().owner = paper;
    ASSERT_TRUE(document.add_entity(std::move(entity)));
  }
  const auto add_layout = [&](Handle handle, std::vector<Handle> viewports) {
    korvidan::Layout layout("L");
    layout.handle = handle;
    layout.block_record_handle = paper;
    layout.viewport_handles = std::move(viewports);
    document.objects.insert_or_assign(handle, korvidan::Object(layout));
  };
  add_layout(0x800, {});
  add_layout(0x801, {0x77});
  korvidan::settle_dwg_layouts(document);
  const auto layout = [&](Handle h) { return document.objects.at(h).get_if<korvidan::Layout>(); };
  EXPECT_EQ(layout(0x800)->viewport_handles, (std::vector<Handle>{0x901}));
  EXPECT_EQ(layout(0x801)->viewport_handles, (std::vector<Handle>{0x77}));
}

}  // namespace layouts_test
