// Paper-space viewports written both as DWG records and as DXF groups read alike, field by field,
// with every field away from its default in each layout of the record: the view, snap, grid and UCS
// of every version, the shade-plot mode from R2004, the grid frequency and the lighting from R2007,
// and the handles of the clipping boundary, the UCSs, the background, the visual style, the shade
// plot and the sun. A DXF file writes angles in degrees, a DWG record in radians.

#include <cstdint>
#include <cstdio>
#include <string>

#include <gtest/gtest.h>

#include "korvidan/document/document.h"
#include "korvidan/io/dwg/dwg_stream_readers/object_type_codes.h"
#include "testing/twin_fixture.h"

namespace korvidan {
namespace viewports_twin_test {

using orvane::testing::BitWriter;
using orvane::testing::DxfBuilder;
using orvane::testing::EntityCommonSpec;
using orvane::testing::RecordWriter;
using orvane::testing::SectionFixture;

constexpr double kPi = 3.14159265358979323846;

double degrees(double radians) {
  return radians * 180.0 / kPi;
}

std::string hex(uint64_t handle) {
  char text[17];
  std::snprintf(text, sizeof text, "%llX", static_cast<unsigned long long>(handle));
  return text;
}

// The viewport's own handles.
constexpr Handle kFrozenLayers[] = {0x40, 0x41};
constexpr Handle kClipBoundary = 0x42;
constexpr Handle kNamedUcs = 0x43;
constexpr Handle kBaseUcs = 0x44;
constexpr Handle kBackground = 0x45;
constexpr Handle kVisualStyle = 0x46;
constexpr Handle kShadePlot = 0x47;
constexpr Handle kSun = 0x48;

constexpr double kTwist = 0.3;
constexpr double kSnapAngle = 0.25;
// Bits 0 to 14 set and bit 15, which a new viewport has set, clear: every flag away from its default.
constexpr int32_t kStatusFlags = 0x7FFF;

struct ViewportCase {
  DwgVersion version;
  // R2007 on: the ambient colour as an index, or as a true colour 0xRRGGBB when not 0.
  int16_t ambient_index;
  uint32_t ambient_rgb;
};

void write_viewport(RecordWriter& w, const ViewportCase& c) {
  const DwgFormatClass format = w.format_class();
  BitWriter& d = w.data();
  d.write_3bd(100.0, 80.0, 0.5);  // centre
  d.write_bit_double(150.0);      // width
  d.write_bit_double(90.0);       // height
  d.write_3bd(5.0, 6.0, 7.0);     // view target
  d.write_3bd(0.0, -0.6, 0.8);    // view direction
  d.write_bit_double(kTwist);
  d.write_bit_double(120.0);  // view height
  d.write_bit_double(35.0);   // lens length
  d.write_bit_double(1.5);    // front clip
  d.write_bit_double(-2.5);   // back clip
  d.write_bit_double(kSnapAngle);
  d.write_2rd(12.0, 13.0);                                    // view centre
  d.write_2rd(0.5, 0.25);                                     // snap base
  d.write_2rd(2.0, 3.0);                                      // snap spacing
  d.write_2rd(4.0, 6.0);                                      // grid spacing
  d.write_bit_short(250);                                     // circle zoom
  if (format >= DwgFormatClass::R2007) d.write_bit_short(4);  // grid major
  d.write_bit_long(static_cast<int32_t>(std::size(kFrozenLayers)));
  d.write_bit_long(kStatusFlags);
  w.text("monochrome.ctb");
  d.write_raw_char(4);  // render mode
  d.write_bit(true);    // UCS at origin
  d.write_bit(true);    // UCS per viewport
  d.write_3bd(1.0, 2.0, 3.0);
  d.write_3bd(0.0, 1.0, 0.0);
  d.write_3bd(-1.0, 0.0, 0.0);
  d.write_bit_double(2.5);                                    // elevation
  d.write_bit_short(3);                                       // orthographic type
  if (format >= DwgFormatClass::R2004) d.write_bit_short(3);  // shade-plot mode
  if (format >= DwgFormatClass::R2007) {
    d.write_bit(false);   // default lighting off
    d.write_raw_char(2);  // lighting type
    d.write_bit_double(0.4);
    d.write_bit_double(0.6);
    if (c.ambient_rgb != 0) {
      d.write_cmc_color(0xC2000000u | c.ambient_rgb, 0, {}, {}, w.version());
    } else {
      d.write_cmc_color(c.ambient_index, w.version());
    }
  }
  for (const Handle layer : kFrozenLayers) w.handle(5, layer);
  w.handle(5, kClipBoundary);
  if (format == DwgFormatClass::R2000) w.handle(5, 0);  // a handle only R2000 records hold
  w.handle(5, kNamedUcs);
  w.handle(5, kBaseUcs);
  if (format >= DwgFormatClass::R2007) {
    w.handle(5, kBackground);
    w.handle(5, kVisualStyle);
    w.handle(5, kShadePlot);
    w.handle(5, kSun);
  }
}

DxfBuilder viewport_groups(const ViewportCase& c) {
  const bool r2004 = c.version >= DwgVersion::AC1018;
  const bool r2007 = c.version >= DwgVersion::AC1021;
  DxfBuilder g;
  g.add(0, "VIEWPORT")
      .add(5, "2A")
      .add(100, "AcDbEntity")
      .add_int(67, 1)
      .add(8, "0")
      .add(100, "AcDbViewport");
  g.add_point(10, 100.0, 80.0, 0.5).add_real(40, 150.0).add_real(41, 90.0).add_int(68, 2).add_int(69, 2);
  g.add_point(12, 12.0, 13.0, 0.0, true)
      .add_point(13, 0.5, 0.25, 0.0, true)
      .add_point(14, 2.0, 3.0, 0.0, true)
      .add_point(15, 4.0, 6.0, 0.0, true);
  g.add_point(16, 0.0, -0.6, 0.8).add_point(17, 5.0, 6.0, 7.0);
  g.add_real(42, 35.0).add_real(43, 1.5).add_real(44, -2.5).add_real(45, 120.0);
  g.add_real(50, degrees(kSnapAngle)).add_real(51, degrees(kTwist)).add_int(72, 250);
  for (const Handle layer : kFrozenLayers) g.add(331, hex(layer));
  g.add_int(90, kStatusFlags).add(340, hex(kClipBoundary)).add(1, "monochrome.ctb").add_int(281, 4);
  g.add_int(71, 1).add_int(74, 1);
  g.add_point(110, 1.0, 2.0, 3.0).add_point(111, 0.0, 1.0, 0.0).add_point(112, -1.0, 0.0, 0.0);
  g.add(345, hex(kNamedUcs)).add(346, hex(kBaseUcs)).add_int(79, 3).add_real(146, 2.5);
  if (r2004) g.add_int(170, 3);
  if (r2007) {
    g.add_int(61, 4).add(332, hex(kBackground)).add(333, hex(kShadePlot)).add(348, hex(kVisualStyle));
    g.add_int(292, 0).add_int(282, 2).add_real(141, 0.4).add_real(142, 0.6);
    if (c.ambient_rgb != 0) {
      g.add_int(63, 7).add_int(421, c.ambient_rgb);
    } else {
      g.add_int(63, c.ambient_index);
    }
    g.add(361, hex(kSun));
  }
  return g;
}

TEST(ViewportsTwin, AViewportWithEveryFieldAwayFromItsDefaultReadsAlikeInEachLayout) {
  const ViewportCase cases[] = {
      {DwgVersion::AC1015, 0, 0},
      {DwgVersion::AC1018, 0, 0},
      {DwgVersion::AC1024, 5, 0},
      {DwgVersion::AC1032, 0, 0x123456},
  };
  for (const ViewportCase& c : cases) {
    SCOPED_TRACE(orvane::testing::version_name(c.version));
    SectionFixture section(c.version);
    EntityCommonSpec common;
    common.handle = 0x2A;
    common.entity_mode = 1;  // paper space
    RecordWriter w = orvane::testing::entity_writer(c.version, common);
    write_viewport(w, c);
    section.add_raw(0x2A, w.finish(type_code::kViewport));

    // The viewport's number on its sheet (69) is DXF's alone: a DWG record does not store it.
    const auto twins =
        orvane::testing::compare_twins(section, viewport_groups(c), 0x2A, {"common", "viewport_id"});
    EXPECT_TRUE(twins.message.empty()) << twins.message;
  }
}

}  // namespace viewports_twin_test
}  // namespace korvidan
