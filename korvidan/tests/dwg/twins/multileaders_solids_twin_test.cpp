// Multileaders and modeler bodies written both as DWG records and as DXF groups read alike, field
// by field, with the values the corpus drawings never hold: leader lines with their own type,
// colour, linetype, weight and arrowhead, break groups, block labels with widths, arrowhead
// overrides, text and block contents with every setting changed; solids, regions and bodies with
// their GUID (R2013 on) and history object.
//
// Colours are written in the packed form of both formats (0xC3 and an index, 0xC2 and red, green,
// blue); R2000 records store colour numbers, so their colours are index colours.

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "korvidan/document/document.h"
#include "korvidan/io/dwg/dwg_stream_readers/object_type_codes.h"
#include "testing/twin_fixture.h"

namespace korvidan {
namespace multileaders_solids_twin_test {

using orvane::testing::DxfBuilder;
using orvane::testing::EntityCommonSpec;
using orvane::testing::RecordWriter;
using orvane::testing::SectionFixture;
using orvane::testing::version_name;

constexpr Handle kHandle = 0x2A;
constexpr uint16_t kMultiLeaderClass = 500;  // the class number MULTILEADER gets in these fixtures

EntityCommonSpec common_2a(bool data_store = false) {
  EntityCommonSpec spec;
  spec.handle = kHandle;
  spec.has_binary_data = data_store;
  return spec;
}

std::string hex(uint64_t value) {
  char text[17];
  std::snprintf(text, sizeof text, "%llX", static_cast<unsigned long long>(value));
  return text;
}

// A colour as both formats pack it: 0xC3000000 and an index, 0xC2000000 and red, green, blue.
struct Colour {
  uint32_t packed;
};

Colour index_colour(uint8_t index) {
  return {0xC3000000u | index};
}

// R2000 records store a colour number; later ones the packed value.
void write_colour(RecordWriter& w, Colour colour) {
  if (w.version() < DwgVersion::AC1018) {
    w.data().write_bit_short(static_cast<int16_t>(colour.packed & 0xFF));
  } else {
    w.data().write_cmc_color(colour.packed, 0, {}, {}, w.version());
  }
}

void add_colour(DxfBuilder& g, int32_t code, Colour colour) {
  g.add_int(code, static_cast<int32_t>(colour.packed));
}

void write_point(RecordWriter& w, const Vector3& p) {
  w.data().write_3bd(p.x, p.y, p.z);
}

// --- MULTILEADER --------------------------------------------------------------------------------

struct BreakSpec {
  Vector3 start;
  Vector3 end;
};

struct BreakGroupSpec {
  int32_t index;
  std::vector<BreakSpec> breaks;
};

// The values of one multileader, each away from its default. `block` chooses block content over
// text content.
struct MLeaderSpec {
  bool block = false;
  // The root and its one line.
  Vector3 connection{10.5, 4.25, 0.5};
  Vector3 dogleg{0.6, 0.8, 0.0};
  BreakSpec root_break{{1, 1, 0.5}, {2, 1.5, 0.5}};
  int32_t branch_index = 3;
  double dogleg_length = 1.25;
  std::vector<Vector3> vertices{{0, 0, 0.5}, {4, 2.5, 0.5}, {10.5, 4.25, 0.5}};
  std::vector<BreakGroupSpec> groups{{0, {{{0.5, 0.25, 0.5}, {1, 0.5, 0.5}}}},
                                     {1, {{{5, 2.75, 0.5}, {6, 3, 0.5}}, {{7, 3.25, 0.5}, {8, 3.5, 0.5}}}}};
  int32_t line_index = 4;
  // The line's own settings (R2010 on).
  int16_t line_type = 2;
  Colour line_colour = index_colour(1);
  Handle line_linetype = 0x50;
  int32_t line_weight = 50;
  double line_arrow_size = 2.5;
  Handle line_arrowhead = 0x51;
  int32_t line_overrides = 63;
  // The context.
  double overall_scale = 2.0;
  Vector3 content_base{12, 5, 0.5};
  double text_height = 0.35;
  double arrow_size = 0.4;
  double landing_gap = 0.15;
  int16_t left_attachment = 3;
  int16_t right_attachment = 4;
  int16_t align_type = 1;
  std::string text = "Twin \\Pnote";
  Vector3 text_normal{0, 0.6, 0.8};
  Handle text_style = 0x52;
  Vector3 text_location{12.5, 5.5, 0.5};
  Vector3 text_direction{0.8, 0.6, 0};
  double text_rotation = 0.6435;
  double text_width = 6.5;
  double text_box_height = 1.75;
  double spacing_factor = 1.5;
  int16_t spacing_style = 2;
  Colour text_colour = index_colour(3);
  int16_t text_alignment = 3;
  int16_t flow_direction = 3;
  Colour background_colour = index_colour(5);
  double background_scale = 1.25;
  int32_t background_transparency = 40;
  int16_t column_type = 2;
  double column_width = 3.5;
  double column_gutter = 0.5;
  std::vector<double> column_sizes{3.5, 4.0};
  Handle block_record = 0x53;
  Vector3 block_normal{0, -0.6, 0.8};
  Vector3 block_location{14, 6, 0.5};
  Vector3 block_scale{2, 2.5, 3};
  double block_rotation = 0.75;
  Colour block_colour = index_colour(6);
  Vector3 plane_origin{1, 2, 0.5};
  Vector3 plane_x{0.8, 0.6, 0};
  Vector3 plane_y{-0.6, 0.8, 0};
  int16_t context_top = 4;     // R2010 on
  int16_t context_bottom = 6;  // R2010 on
  // The entity.
  Handle style = 0x54;
  int32_t overrides = 0x3FFF;
  int16_t leader_type = 2;
  Colour leader_colour = index_colour(2);
  Handle linetype = 0x55;
  int32_t weight = 35;
  double entity_dogleg = 0.75;
  Handle arrowhead = 0x56;
  double entity_arrow_size = 0.3;
  Handle entity_text_style = 0x57;
  int16_t entity_left = 5;
  int16_t entity_right = 6;
  int16_t angle_type = 2;
  int16_t alignment_type = 2;
  Colour entity_text_colour = index_colour(4);
  Handle block_content = 0x58;
  Colour entity_block_colour = index_colour(7);
  Vector3 entity_block_scale{1.5, 1.5, 2};
  double entity_block_rotation = 0.25;
  Handle label_attdef = 0x59;
  std::string label_text = "TAG";
  int16_t label_index = 2;
  double label_width = 4.5;
  int16_t ipe_alignment = 1;
  int16_t justification = 3;
  double scale = 2.5;
  int16_t attachment_direction = 1;  // R2010 on
  int16_t bottom = 7;                // R2010 on
  int16_t top = 8;                   // R2010 on
};

void write_mleader_context(RecordWriter& w, const MLeaderSpec& s) {
  auto& d = w.data();
  const bool r2010 = w.format_class() >= DwgFormatClass::R2010Plus;
  d.write_bit_long(1);  // roots
  d.write_bit(true);    // content valid (DXF 290)
  d.write_bit(true);    // the dogleg vector is set (DXF 291)
  write_point(w, s.connection);
  write_point(w, s.dogleg);
  d.write_bit_long(1);
  write_point(w, s.root_break.start);
  write_point(w, s.root_break.end);
  d.write_bit_long(s.branch_index);
  d.write_bit_double(s.dogleg_length);
  d.write_bit_long(1);  // lines
  d.write_bit_long(static_cast<int32_t>(s.vertices.size()));
  for (const Vector3& v : s.vertices) write_point(w, v);
  d.write_bit_long(static_cast<int32_t>(s.groups.size()));
  for (const BreakGroupSpec& group : s.groups) {
    d.write_bit_long(group.index);
    d.write_bit_long(static_cast<int32_t>(group.breaks.size()));
    for (const BreakSpec& b : group.breaks) {
      write_point(w, b.start);
      write_point(w, b.end);
    }
  }
  d.write_bit_long(s.line_index);
  if (r2010) {
    d.write_bit_short(s.line_type);
    write_colour(w, s.line_colour);
    w.handle(5, s.line_linetype);
    d.write_bit_long(s.line_weight);
    d.write_bit_double(s.line_arrow_size);
    w.handle(5, s.line_arrowhead);
    d.write_bit_long(s.line_overrides);
    d.write_bit_short(1);  // the root's vertical attachment
  }
  d.write_bit_double(s.overall_scale);
  write_point(w, s.content_base);
  d.write_bit_double(s.text_height);
  d.write_bit_double(s.arrow_size);
  d.write_bit_double(s.landing_gap);
  d.write_bit_short(s.left_attachment);
  d.write_bit_short(s.right_attachment);
  d.write_bit_short(s.align_type);
  d.write_bit_short(1);  // attachment type
  d.write_bit(!s.block);
  if (!s.block) {
    w.text(s.text);
    write_point(w, s.text_normal);
    w.handle(5, s.text_style);
    write_point(w, s.text_location);
    write_point(w, s.text_direction);
    d.write_bit_double(s.text_rotation);
    d.write_bit_double(s.text_width);
    d.write_bit_double(s.text_box_height);
    d.write_bit_double(s.spacing_factor);
    d.write_bit_short(s.spacing_style);
    write_colour(w, s.text_colour);
    d.write_bit_short(s.text_alignment);
    d.write_bit_short(s.flow_direction);
    write_colour(w, s.background_colour);
    d.write_bit_double(s.background_scale);
    d.write_bit_long(s.background_transparency);
    d.write_bit(true);  // background
    d.write_bit(true);  // mask fill
    d.write_bit_short(s.column_type);
    d.write_bit(true);  // automatic height
    d.write_bit_double(s.column_width);
    d.write_bit_double(s.column_gutter);
    d.write_bit(true);  // flow reversed
    d.write_bit_long(static_cast<int32_t>(s.column_sizes.size()));
    for (const double size : s.column_sizes) d.write_bit_double(size);
    d.write_bit(false);  // word break
    d.write_bit(true);   // the bit after it
  } else {
    d.write_bit(true);  // has block
    w.handle(5, s.block_record);
    write_point(w, s.block_normal);
    write_point(w, s.block_location);
    write_point(w, s.block_scale);
    d.write_bit_double(s.block_rotation);
    write_colour(w, s.block_colour);
    for (int i = 0; i < 16; ++i) d.write_bit_double(0.5 * i);
  }
  write_point(w, s.plane_origin);
  write_point(w, s.plane_x);
  write_point(w, s.plane_y);
  d.write_bit(true);  // normal reversed
  if (r2010) {
    d.write_bit_short(s.context_top);
    d.write_bit_short(s.context_bottom);
  }
}

void write_multileader(RecordWriter& w, const MLeaderSpec& s) {
  auto& d = w.data();
  const bool r2010 = w.format_class() >= DwgFormatClass::R2010Plus;
  if (r2010) d.write_bit_short(2);  // version
  write_mleader_context(w, s);
  w.handle(5, s.style);
  d.write_bit_long(s.overrides);
  d.write_bit_short(s.leader_type);
  write_colour(w, s.leader_colour);
  w.handle(5, s.linetype);
  d.write_bit_long(s.weight);
  d.write_bit(false);  // landing
  d.write_bit(false);  // dogleg
  d.write_bit_double(s.entity_dogleg);
  w.handle(5, s.arrowhead);
  d.write_bit_double(s.entity_arrow_size);
  d.write_bit_short(s.block ? 1 : 2);  // content type
  w.handle(5, s.entity_text_style);
  d.write_bit_short(s.entity_left);
  d.write_bit_short(s.entity_right);
  d.write_bit_short(s.angle_type);
  d.write_bit_short(s.alignment_type);
  write_colour(w, s.entity_text_colour);
  d.write_bit(true);  // text frame
  w.handle(5, s.block_content);
  write_colour(w, s.entity_block_colour);
  write_point(w, s.entity_block_scale);
  d.write_bit_double(s.entity_block_rotation);
  d.write_bit_short(1);  // block connection type
  d.write_bit(true);     // annotation scale
  if (w.format_class() <= DwgFormatClass::R2004) {
    d.write_bit_long(2);  // arrowheads: the first the default one
    d.write_bit(true);
    w.handle(5, 0x5A);
    d.write_bit(false);
    w.handle(5, 0x5B);
  }
  d.write_bit_long(1);  // block labels
  w.handle(5, s.label_attdef);
  w.text(s.label_text);
  d.write_bit_short(s.label_index);
  d.write_bit_double(s.label_width);
  d.write_bit(true);  // text direction negative
  d.write_bit_short(s.ipe_alignment);
  d.write_bit_short(s.justification);
  d.write_bit_double(s.scale);
  if (r2010) {
    d.write_bit_short(s.attachment_direction);
    d.write_bit_short(s.bottom);
    d.write_bit_short(s.top);
  }
  if (w.version() >= DwgVersion::AC1027) d.write_bit(true);  // extend the leader to the text
}

// The DXF groups a program writes for the record: the context block, then the entity's values. A
// leader line of a file before R2010 has no settings of its own, and its DXF writes none.
DxfBuilder dxf_multileader(DwgVersion version, const MLeaderSpec& s) {
  const bool r2010 = version >= DwgVersion::AC1024;
  DxfBuilder g;
  g.add(0, "MULTILEADER").add(5, hex(kHandle)).add(100, "AcDbEntity").add(8, "0").add(100, "AcDbMLeader");
  if (r2010) g.add_int(270, 2);
  g.add(300, "CONTEXT_DATA{").add_real(40, s.overall_scale);
  g.add_point(10, s.content_base.x, s.content_base.y, s.content_base.z);
  g.add_real(41, s.text_height).add_real(140, s.arrow_size).add_real(145, s.landing_gap);
  g.add_int(174, s.left_attachment).add_int(175, s.right_attachment).add_int(176, s.align_type);
  g.add_int(177, 1).add_int(290, s.block ? 0 : 1);
  if (!s.block) {
    g.add(304, s.text).add_point(11, s.text_normal.x, s.text_normal.y, s.text_normal.z);
    g.add(340, hex(s.text_style));
    g.add_point(12, s.text_location.x, s.text_location.y, s.text_location.z);
    g.add_point(13, s.text_direction.x, s.text_direction.y, s.text_direction.z);
    g.add_real(42, s.text_rotation).add_real(43, s.text_width).add_real(44, s.text_box_height);
    g.add_real(45, s.spacing_factor).add_int(170, s.spacing_style);
    add_colour(g, 90, s.text_colour);
    g.add_int(171, s.text_alignment).add_int(172, s.flow_direction);
    add_colour(g, 91, s.background_colour);
    g.add_real(141, s.background_scale).add_int(92, s.background_transparency);
    g.add_int(291, 1).add_int(292, 1).add_int(173, s.column_type).add_int(293, 1);
    g.add_real(142, s.column_width).add_real(143, s.column_gutter).add_int(294, 1);
    for (const double size : s.column_sizes) g.add_real(144, size);
    g.add_int(295, 0).add_int(296, 0);
  } else {
    g.add_int(296, 1).add(341, hex(s.block_record));
    g.add_point(14, s.block_normal.x, s.block_normal.y, s.block_normal.z);
    g.add_point(15, s.block_location.x, s.block_location.y, s.block_location.z);
    g.add_point(16, s.block_scale.x, s.block_scale.y, s.block_scale.z);
    g.add_real(46, s.block_rotation);
    add_colour(g, 93, s.block_colour);
    for (int i = 0; i < 16; ++i) g.add_real(47, 0.5 * i);
  }
  g.add_point(110, s.plane_origin.x, s.plane_origin.y, s.plane_origin.z);
  g.add_point(111, s.plane_x.x, s.plane_x.y, s.plane_x.z);
  g.add_point(112, s.plane_y.x, s.plane_y.y, s.plane_y.z);
  g.add_int(297, 1);
  g.add(302, "LEADER{").add_int(290, 1).add_int(291, 1);
  g.add_point(10, s.connection.x, s.connection.y, s.connection.z);
  g.add_point(11, s.dogleg.x, s.dogleg.y, s.dogleg.z);
  g.add_point(12, s.root_break.start.x, s.root_break.start.y, s.root_break.start.z);
  g.add_point(13, s.root_break.end.x, s.root_break.end.y, s.root_break.end.z);
  g.add_int(90, s.branch_index).add_real(40, s.dogleg_length);
  g.add(304, "LEADER_LINE{");
  for (const Vector3& v : s.vertices) g.add_point(10, v.x, v.y, v.z);
  for (const BreakGroupSpec& group : s.groups) {
    g.add_int(90, group.index);
    for (const BreakSpec& b : group.breaks) {
      g.add_point(11, b.start.x, b.start.y, b.start.z).add_point(12, b.end.x, b.end.y, b.end.z);
    }
  }
  g.add_int(91, s.line_index);
  if (r2010) {
    add_colour(g, 92, s.line_colour);
    g.add_int(93, s.line_overrides).add_int(170, s.line_type).add_int(171, s.line_weight);
    g.add_real(40, s.line_arrow_size).add(340, hex(s.line_linetype)).add(341, hex(s.line_arrowhead));
  }
  g.add(305, "}");
  if (r2010) g.add_int(271, 1);
  g.add(303, "}");
  if (r2010) g.add_int(272, s.context_bottom).add_int(273, s.context_top);
  g.add(301, "}");
  g.add(340, hex(s.style)).add_int(90, s.overrides).add_int(170, s.leader_type);
  add_colour(g, 91, s.leader_colour);
  g.add(341, hex(s.linetype)).add_int(171, s.weight).add_int(290, 0).add_int(291, 0);
  g.add_real(41, s.entity_dogleg).add(342, hex(s.arrowhead)).add_real(42, s.entity_arrow_size);
  g.add_int(172, s.block ? 1 : 2).add(343, hex(s.entity_text_style));
  g.add_int(173, s.entity_left).add_int(95, s.entity_right).add_int(174, s.angle_type);
  g.add_int(175, s.alignment_type);
  add_colour(g, 92, s.entity_text_colour);
  g.add_int(292, 1).add(344, hex(s.block_content));
  add_colour(g, 93, s.entity_block_colour);
  g.add_point(10, s.entity_block_scale.x, s.entity_block_scale.y, s.entity_block_scale.z);
  g.add_real(43, s.entity_block_rotation).add_int(176, 1).add_int(293, 1);
  if (version <= DwgVersion::AC1018) g.add_int(94, 0).add(345, "5A").add_int(94, 1).add(345, "5B");
  g.add(330, hex(s.label_attdef)).add_int(177, s.label_index).add_real(44, s.label_width);
  g.add(302, s.label_text);
  g.add_int(294, 1).add_int(178, s.ipe_alignment).add_int(179, s.justification).add_real(45, s.scale);
  if (r2010) g.add_int(271, s.attachment_direction).add_int(272, s.bottom).add_int(273, s.top);
  if (version >= DwgVersion::AC1027) g.add_int(295, 1);
  return g;
}

// A multileader with text or block content in the layouts of R2000 (colour numbers, arrowhead
// list), R2004 (packed colours), R2010 (lines with their own settings, attachments) and R2018
// (extend to text).
TEST(MultiLeadersTwin, AMultiLeaderWithEverySettingChangedReadsAlike) {
  struct Case {
    DwgVersion version;
    bool block;
  };
  const Case cases[] = {
      {DwgVersion::AC1015, false}, {DwgVersion::AC1015, true},  {DwgVersion::AC1018, false},
      {DwgVersion::AC1018, true},  {DwgVersion::AC1024, false}, {DwgVersion::AC1024, true},
      {DwgVersion::AC1032, false}, {DwgVersion::AC1032, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(version_name(c.version) + (c.block ? " block" : " text"));
    MLeaderSpec s;
    s.block = c.block;
    if (c.version >= DwgVersion::AC1018) {
      s.line_colour = {0xC2FF8000u};
      s.text_colour = {0xC2102030u};
      s.leader_colour = {0xC2405060u};
    }
    SectionFixture section(c.version);
    RecordWriter w = orvane::testing::entity_writer(c.version, common_2a());
    write_multileader(w, s);
    section.add_raw(kHandle, w.finish(kMultiLeaderClass));

    const auto prepare = [](Document& document) {
      ClassRecord multileader("MULTILEADER", "AcDbMLeader");
      multileader.class_number = kMultiLeaderClass;
      multileader.is_entity = true;
      multileader.item_class_id = 498;
      document.classes.records.push_back(multileader);
    };
    const Document dwg = orvane::testing::build_for_tests(section, prepare, nullptr).document;
    const Document dxf =
        orvane::testing::dxf_document(orvane::testing::dxf_entities_file(dxf_multileader(c.version, s)));
    const Entity* from_dwg = orvane::testing::entity_with_handle(dwg, kHandle);
    const Entity* from_dxf = orvane::testing::entity_with_handle(dxf, kHandle);
    ASSERT_NE(from_dwg, nullptr);
    ASSERT_NE(from_dxf, nullptr);
    std::string message;
    for (const auto& d : orvane::testing::twin_differences(*from_dwg, *from_dxf, {"common"})) {
      message += d.path + ": DWG " + d.dwg + ", DXF " + d.dxf + "\n";
    }
    EXPECT_TRUE(message.empty()) << message;
  }
}

// --- REGION, 3DSOLID, BODY ----------------------------------------------------------------------

// A model without points or transforms, so that neither read finds a reference point in it.
constexpr std::string_view kSatLines[] = {
    "700 0 1 0",
    "@4 twin 12 modeler 7.0 @24 mon jan 01 00:00:00 2001",
    "1 9.9999999999999995e-07 1e-10",
    "body $-1 -1 $-1 $-1 $-1 $-1 #",
};

// SAT text as a record stores it: every byte from 33 up becomes 159 - b.
std::string encoded(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    const auto b = static_cast<uint8_t>(c);
    if (b >= 33) c = static_cast<char>(159 - b);
  }
  return out;
}

struct ModelerCase {
  DwgVersion version;
  uint16_t type;  // 37 REGION, 38 3DSOLID, 39 BODY
  const char* dxf_name;
};

// The DWG record: before R2013 the model as SAT blocks in the record, from R2013 in the data store
// with the GUID after the wireframe part; then the history handle of a 3DSOLID (R2007 on).
std::vector<uint8_t> modeler_record(const ModelerCase& c) {
  const bool r2013 = c.version >= DwgVersion::AC1027;
  RecordWriter w = orvane::testing::entity_writer(c.version, common_2a(r2013));
  auto& d = w.data();
  if (!r2013) {
    d.write_bit(false);  // not empty
    d.write_bit(false);
    d.write_bit_short(1);  // SAT
    std::string text;
    for (const std::string_view line : kSatLines) text += std::string(line) + "\n";
    text += "End-of-ACIS-data\n";
    const std::string stored = encoded(text);
    d.write_bit_long(static_cast<int32_t>(stored.size()));
    for (const char ch : stored) d.write_raw_char(static_cast<uint8_t>(ch));
    d.write_bit_long(0);
  }
  d.write_bit(false);                                        // no wireframe
  if (!r2013) d.write_bit(false);                            // end flag
  if (c.version >= DwgVersion::AC1021) d.write_bit_long(0);  // handle entries
  if (r2013) {
    d.write_bit(true);
    d.write_bit_long(static_cast<int32_t>(0x7cf5f000u));
    d.write_bit_short(0x46fc);
    d.write_bit_short(0x4a48);
    const uint8_t last_part[] = {0xbe, 0xef, 0x14, 0xb4, 0x7a, 0x01, 0xfb, 0x47};
    for (const uint8_t b : last_part) d.write_raw_char(b);
    d.write_bit_long(0);
  }
  if (c.type == 38 && c.version >= DwgVersion::AC1021) w.handle(5, 0x2E4);
  if (c.type == 39 && c.version >= DwgVersion::AC1021) w.handle(5, 0);  // a body names none here
  return w.finish(c.type);
}

// The DXF record: the SAT lines encoded in 1 groups before R2013; from R2013 the flag and GUID,
// the model lying in the file's data section; the history handle of a 3DSOLID.
DxfBuilder dxf_modeler(const ModelerCase& c) {
  DxfBuilder g;
  g.add(0, c.dxf_name)
      .add(5, hex(kHandle))
      .add(100, "AcDbEntity")
      .add(8, "0")
      .add(100, "AcDbModelerGeometry");
  if (c.version >= DwgVersion::AC1027) {
    g.add_int(290, 1).add(2, "{7cf5f000-46fc-4a48-beef-14b47a01fb47}");
  } else {
    g.add_int(70, 1);
    for (const std::string_view line : kSatLines) g.add(1, encoded(line));
  }
  if (c.type == 38) {
    g.add(100, "AcDb3dSolid");
    if (c.version >= DwgVersion::AC1021) g.add(350, "2E4");
  }
  return g;
}

TEST(ModelerBodiesTwin, SolidsRegionsAndBodiesKeepTheirGuidAndHistoryInBothReads) {
  const ModelerCase cases[] = {
      {DwgVersion::AC1015, 38, "3DSOLID"}, {DwgVersion::AC1018, 37, "REGION"},
      {DwgVersion::AC1024, 38, "3DSOLID"}, {DwgVersion::AC1024, 39, "BODY"},
      {DwgVersion::AC1032, 38, "3DSOLID"}, {DwgVersion::AC1032, 37, "REGION"},
      {DwgVersion::AC1032, 39, "BODY"},
  };
  for (const ModelerCase& c : cases) {
    SCOPED_TRACE(version_name(c.version) + " " + c.dxf_name);
    SectionFixture section(c.version);
    section.add_raw(kHandle, modeler_record(c));
    if (c.version < DwgVersion::AC1027) {
      const auto twins = orvane::testing::compare_twins(section, dxf_modeler(c), kHandle);
      EXPECT_TRUE(twins.message.empty()) << twins.message;
    } else {
      // acis: from R2013 the model lies in the file's data store (DWG) or data section (DXF),
      // which these fixtures do not hold.
      const auto twins = orvane::testing::compare_twins(section, dxf_modeler(c), kHandle, {"common", "acis"});
      EXPECT_TRUE(twins.message.empty()) << twins.message;
    }
  }
}

}  // namespace multileaders_solids_twin_test
}  // namespace korvidan
