/*
 * Builds DXF texts and DWG files whose size grows along one chosen dimension: sections, groups in
 * a record, records that share an object, nesting depth, block copies or pages. The DXF functions
 * chain groups onto a DxfBuilder and return its text, mostly ending through entities_of(). The DWG
 * functions encode records with RecordWriter and collect them in an ObjectsSectionWriter, whose
 * offsets become the handle map when the container is written. No state is kept between calls, so
 * equal arguments describe the same drawing. Handles are assigned by arithmetic from a fixed
 * start, and references between records rely on both sides using the same formula.
 */
#include "testing/scaling_drawings.h"

#include <algorithm>
#include <cstdio>
#include <string_view>
#include <utility>

#include "korvidan/support/dwg_version.h"
#include "testing/dwg_build_fixture.h"
#include "testing/dwg_container_writer.h"
#include "testing/dxf_builder.h"
#include "testing/record_writer.h"

namespace orvane::testing::scaling {

namespace {

using korvidan::DwgVersion;

// DXF handles of the records these drawings number, above a new document's.
constexpr uint64_t kFirstHandle = 0x1000;

// A name and a number ("L" and 12: "L12").
std::string numbered(std::string_view name, uint64_t number) {
  std::string text(name);
  text += std::to_string(number);
  return text;
}

// Uppercase without leading zeros, as DXF handles are written: 0x1000 gives "1000". A 64-bit value
// needs at most 16 digits and the terminator, so the buffer cannot overflow.
std::string hex(uint64_t value) {
  char text[24];
  std::snprintf(text, sizeof text, "%llX", static_cast<unsigned long long>(value));
  return text;
}

// Bytes as the hexadecimal text of a binary chunk group.
std::string hex_bytes(std::size_t count, uint8_t byte) {
  constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text;
  text.reserve(2 * count);
  for (std::size_t i = 0; i < count; ++i) {
    // High half first: 0x5A becomes "5A", so the text is twice as long as the byte count.
    text += kDigits[byte >> 4];
    text += kDigits[byte & 0xF];
  }
  return text;
}

// Returns the builder with the LINE as its last record, so a caller can chain more groups, such as
// extended data, onto the same entity. No handle is written.
DxfBuilder& line(DxfBuilder& dxf, std::string_view layer, double x0, double y0, double x1, double y1) {
  return dxf.add(0, "LINE").add(8, layer).add_point(10, x0, y0).add_point(11, x1, y1);
}

// Leaves the block open: entities added next belong to it until end_block(). The caller opens and
// closes the BLOCKS section around it.
DxfBuilder& begin_block(DxfBuilder& dxf, std::string_view name) {
  return dxf.add(0, "BLOCK").add(8, "0").add(2, name).add_int(70, 0).add_point(10, 0, 0).add(3, name);
}

DxfBuilder& end_block(DxfBuilder& dxf) {
  return dxf.add(0, "ENDBLK").add(8, "0");
}

DxfBuilder& insert(DxfBuilder& dxf, std::string_view block, double x, double y, uint32_t columns = 1,
                   uint32_t rows = 1) {
  dxf.add(0, "INSERT").add(8, "0").add(2, block).add_point(10, x, y);
  // A single copy omits the array groups. Otherwise the spacing is 1 both ways, so the cell in
  // column c and row r lies at (x + c, y + r); the array scenes compute their extents from this.
  if (columns != 1 || rows != 1) dxf.add_int(70, columns).add_int(71, rows).add_real(44, 1).add_real(45, 1);
  return dxf;
}

// A HEADER section of the version and, when max > min, the extents (min, min) to (max, max).
DxfBuilder& header(DxfBuilder& dxf, std::string_view version, double min = 0, double max = 0) {
  dxf.section("HEADER").variable("$ACADVER", 1, version);
  // With the default arguments both bounds are 0, and the section then holds the version alone.
  if (max > min) {
    dxf.add(9, "$EXTMIN").add_point(10, min, min, 0);
    dxf.add(9, "$EXTMAX").add_point(10, max, max, 0);
  }
  return dxf.end_section();
}

// A TABLES section of a LAYER table of the names "L0", "L1"... with handles from kFirstHandle (or
// none).
DxfBuilder& layer_table(DxfBuilder& dxf, uint32_t n, bool handles = true) {
  dxf.section("TABLES").table("LAYER");
  for (uint32_t i = 0; i < n; ++i) {
    dxf.add(0, "LAYER");
    // Layer i has the handle kFirstHandle + i, so "L10" gets 100A. A caller that keeps the handles
    // and adds numbered records of its own must stay clear of this range.
    if (handles) dxf.add(5, hex(kFirstHandle + i));
    dxf.add(2, numbered("L", i)).add_int(70, 0).add_int(62, 7).add(6, "CONTINUOUS");
  }
  return dxf.end_table().end_section();
}

// Finishes the file: it writes the end marker after the entities, so sections that must precede
// them are added to the builder, and closed, beforehand. The content callback adds entities only.
std::string entities_of(DxfBuilder& dxf, const auto& content) {
  dxf.section("ENTITIES");
  content(dxf);
  dxf.end_section().eof();
  return dxf.text();
}

std::string entities_only(const auto& content) {
  DxfBuilder dxf;
  return entities_of(dxf, content);
}

// A reactors group of the handles.
DxfBuilder& reactors(DxfBuilder& dxf, uint64_t first, uint32_t count) {
  dxf.add(102, "{ACAD_REACTORS");
  // Consecutive handles: first 0x1001 and count 2 give 1001 and 1002. The drawings that use this
  // write no records under those handles.
  for (uint32_t i = 0; i < count; ++i) dxf.add(330, hex(first + i));
  return dxf.add(102, "}");
}

// One closed polyline boundary path of the points.
DxfBuilder& polygon_path(DxfBuilder& dxf, const std::vector<std::pair<double, double>>& points) {
  // Group 92 marks a polyline path, 72 says that it has no bulges, 73 that it is closed and 93 how
  // many points follow. The closing edge is implied, so a square takes four points and the first
  // one is not repeated.
  dxf.add_int(92, 2).add_int(72, 0).add_int(73, 1).add_int(93, static_cast<int64_t>(points.size()));
  for (const auto& [x, y] : points) dxf.add_point(10, x, y, 0, true);
  return dxf.add_int(97, 0);
}

// The head of a HATCH up to its path count.
DxfBuilder& hatch_head(DxfBuilder& dxf, bool solid, uint32_t paths) {
  // The caller must follow this with exactly `paths` calls of polygon_path() and then
  // hatch_tail(), because the groups of a HATCH are read by position and count.
  dxf.add(0, "HATCH").add(8, "0").add_point(10, 0, 0, 0).add_point(210, 0, 0, 1);
  return dxf.add(2, solid ? "SOLID" : "_USER").add_int(70, solid ? 1 : 0).add_int(71, 0).add_int(91, paths);
}

// The tail of a HATCH after its paths: solid, or one user-defined family of horizontal lines
// `spacing` apart through the origin.
DxfBuilder& hatch_tail(DxfBuilder& dxf, bool solid, double spacing = 0.5) {
  if (solid) return dxf.add_int(75, 0).add_int(76, 1).add_int(98, 0);
  // Group 78 announces the single pattern line that follows: angle 53, base point 43 and 44,
  // offset 45 and 46, and no dashes in 79. An offset of (0, spacing) repeats the line upwards.
  dxf.add_int(75, 0).add_int(76, 0).add_real(52, 0).add_real(41, 1).add_int(77, 0).add_int(78, 1);
  dxf.add_real(53, 0).add_real(43, 0).add_real(44, 0).add_real(45, 0).add_real(46, spacing).add_int(79, 0);
  return dxf.add_int(98, 0);
}

}  // namespace

// --- DXF: sections of each kind -------------------------------------------------------------------

std::string styles_then_empty_tables_sections(uint32_t n) {
  DxfBuilder dxf;
  dxf.section("TABLES").table("STYLE");
  for (uint32_t i = 0; i < n; ++i) {
    dxf.add(0, "STYLE").add(2, numbered("S", i)).add_int(70, 0).add_real(40, 0).add_real(41, 1);
    dxf.add_real(50, 0).add_int(71, 0).add_real(42, 2.5).add(3, "txt").add(4, "");
  }
  dxf.end_table().end_section();
  // Integer division: n = 10 gives ten styles and two empty sections, while n below 5 gives no
  // empty section at all. Both parts grow with n, so work done for every style at each section
  // would grow with its square.
  for (uint32_t i = 0; i < n / 5; ++i) dxf.section("TABLES").end_section();
  dxf.eof();
  return dxf.text();
}

std::string layers_then_sections(uint32_t n, RepeatedSection kind) {
  DxfBuilder dxf;
  layer_table(dxf, n);
  // One section for every five layers, so n = 10 gives ten layers and two sections. Each case
  // opens its own section, and the shared end_section() after the switch closes it.
  for (uint32_t i = 0; i < n / 5; ++i) {
    switch (kind) {
      case RepeatedSection::Entities:
        dxf.section("ENTITIES");
        line(dxf, "0", i, 0, i, 1);
        break;
      case RepeatedSection::Blocks:
        dxf.section("BLOCKS");
        // The names differ, so each section defines a new block instead of repeating one.
        begin_block(dxf, numbered("B", i));
        line(dxf, "0", 0, 0, 1, 1);
        end_block(dxf);
        break;
      case RepeatedSection::Objects:
        dxf.section("OBJECTS");
        dxf.add(0, "DICTIONARY").add(100, "AcDbDictionary").add_int(281, 1);
        break;
    }
    dxf.end_section();
  }
  dxf.eof();
  return dxf.text();
}

std::string header_sections(uint32_t n) {
  DxfBuilder dxf;
  for (uint32_t i = 0; i < n; ++i) {
    dxf.section("HEADER").variable("$ACADVER", 1, "AC1015");
    // The x of $EXTMIN changes with each section, so the values tell which one a reader kept: the
    // first section has 0 and the last has n - 1.
    dxf.add(9, "$EXTMIN").add_point(10, i, 0, 0).end_section();
  }
  return entities_of(dxf, [](DxfBuilder& d) { line(d, "0", 0, 0, 1, 1); });
}

std::string classes_sections(uint32_t n) {
  DxfBuilder dxf;
  for (uint32_t i = 0; i < n; ++i) {
    // Both the record name and the class name carry the number, so no class repeats an earlier
    // one.
    const std::string name = numbered("ORVANE_CLASS_", i);
    dxf.section("CLASSES").add(0, "CLASS").add(1, name).add(2, numbered("OrvaneClass", i));
    dxf.add(3, "Orvane").add_int(90, 0).add_int(280, 0).add_int(281, 0).end_section();
  }
  dxf.eof();
  return dxf.text();
}

std::string unknown_sections(uint32_t n) {
  DxfBuilder dxf;
  // The section name is not one that DXF defines, so a reader has to pass over the content n
  // times.
  for (uint32_t i = 0; i < n; ++i) dxf.section("ORVANE_NOTES").add(1, "note").end_section();
  dxf.eof();
  return dxf.text();
}

// --- DXF: groups of each kind inside one record ----------------------------------------------------

std::string multileader_reactor_groups(uint32_t n) {
  // Here n separate groups hold one handle each, placed between the entity's handle and its first
  // subclass marker. This differs from line_reactor_handles(), where one group holds all n.
  return entities_only([&](DxfBuilder& dxf) {
    dxf.add(0, "MULTILEADER").add(5, hex(kFirstHandle));
    for (uint32_t i = 0; i < n; ++i) reactors(dxf, kFirstHandle + 1 + i, 1);
    dxf.add(100, "AcDbEntity").add(8, "0").add(100, "AcDbMLeader").add_int(170, 1);
  });
}

std::string table_reactor_groups(uint32_t n) {
  return entities_only([&](DxfBuilder& dxf) {
    dxf.add(0, "ACAD_TABLE").add(5, hex(kFirstHandle));
    for (uint32_t i = 0; i < n; ++i) reactors(dxf, kFirstHandle + 1 + i, 1);
    dxf.add(100, "AcDbEntity").add(8, "0").add(100, "AcDbBlockReference").add(2, "*T1");
    dxf.add_point(10, 0, 0, 0).add(100, "AcDbTable").add_int(280, 0).add_int(90, 0);
    // One row and one column with their height and width, so the table itself stays constant in
    // size while the reactor groups grow.
    dxf.add_int(91, 1).add_int(92, 1).add_real(141, 1).add_real(142, 1);
  });
}

std::string line_reactor_groups(uint32_t n) {
  return entities_only([&](DxfBuilder& dxf) {
    dxf.add(0, "LINE").add(5, hex(kFirstHandle));
    for (uint32_t i = 0; i < n; ++i) reactors(dxf, kFirstHandle + 1 + i, 1);
    dxf.add(100, "AcDbEntity").add(8, "0").add(100, "AcDbLine").add_point(10, 0, 0).add_point(11, 1, 1);
  });
}

std::string line_reactor_handles(uint32_t n) {
  return entities_only([&](DxfBuilder& dxf) {
    dxf.add(0, "LINE").add(5, hex(kFirstHandle));
    // A single group with n handles, the counterpart of the n groups in line_reactor_groups().
    reactors(dxf, kFirstHandle + 1, n);
    dxf.add(100, "AcDbEntity").add(8, "0").add(100, "AcDbLine").add_point(10, 0, 0).add_point(11, 1, 1);
  });
}

std::string line_extended_data_blocks(uint32_t n) {
  DxfBuilder dxf;
  dxf.section("TABLES").table("APPID");
  // Each application is registered under the same name that the extended data uses below, so every
  // 1001 group names an entry of the table.
  for (uint32_t i = 0; i < n; ++i) dxf.add(0, "APPID").add(2, numbered("ORVANE_APP_", i)).add_int(70, 0);
  dxf.end_table().end_section();
  return entities_of(dxf, [&](DxfBuilder& d) {
    line(d, "0", 0, 0, 1, 1);
    // Each block is a 1001 group and one string, so it is the number of blocks that grows and not
    // their length. They follow the LINE's own groups, as extended data ends a record.
    for (uint32_t i = 0; i < n; ++i) d.add(1001, numbered("ORVANE_APP_", i)).add(1000, "value");
  });
}

std::string line_extended_data_values(uint32_t n) {
  return entities_only([&](DxfBuilder& dxf) {
    line(dxf, "0", 0, 0, 1, 1).add(1001, "ACAD");
    for (uint32_t i = 0; i < n; ++i) {
      // Cycles through a string, a real and an integer. Group 1070 holds a signed 16-bit value, so
      // the number wraps at 30000: i = 30002 writes 2, and the largest value written is 29999.
      if (i % 3 == 0) dxf.add(1000, "value");
      if (i % 3 == 1) dxf.add_real(1040, 0.5 * i);
      if (i % 3 == 2) dxf.add_int(1070, static_cast<int64_t>(i % 30000));
    }
  });
}

std::string xrecord_groups(uint32_t n) {
  DxfBuilder dxf;
  dxf.section("OBJECTS").add(0, "XRECORD").add(5, hex(kFirstHandle)).add(330, "0").add(100, "AcDbXrecord");
  dxf.add_int(280, 1);
  for (uint32_t i = 0; i < n; ++i) {
    switch (i % 5) {
      case 0:
        dxf.add(1, "value");
        break;
      case 1:
        dxf.add_real(40, 0.25 * i);
        break;
      case 2:
        dxf.add_int(90, i);
        break;
      case 3:
        // Points to the xrecord itself, the one handle that this drawing defines, so the reference
        // has a target.
        dxf.add(330, hex(kFirstHandle));
        break;
      default:
        dxf.add(310, hex_bytes(16, 0x5A));
        break;
    }
  }
  dxf.end_section().eof();
  return dxf.text();
}

std::string dictionary_entries(uint32_t n) {
  DxfBuilder dxf;
  dxf.section("OBJECTS").add(0, "DICTIONARY").add(5, hex(kFirstHandle)).add(100, "AcDbDictionary");
  dxf.add_int(281, 1);
  // Entry i names the handle kFirstHandle + 1 + i, which the loop below gives to xrecord i. Even
  // entries use group 350 (soft owner) and odd ones 360 (hard owner), so ENTRY_1 is written as 360
  // with 1002.
  for (uint32_t i = 0; i < n; ++i)
    dxf.add(3, numbered("ENTRY_", i)).add(i % 2 == 0 ? 350 : 360, hex(kFirstHandle + 1 + i));
  for (uint32_t i = 0; i < n; ++i) {
    dxf.add(0, "XRECORD").add(5, hex(kFirstHandle + 1 + i)).add(330, hex(kFirstHandle));
    dxf.add(100, "AcDbXrecord").add_int(280, 1).add_int(90, i);
  }
  dxf.end_section().eof();
  return dxf.text();
}

std::string lwpolyline_vertices(uint32_t n) {
  return entities_only([&](DxfBuilder& dxf) {
    dxf.add(0, "LWPOLYLINE").add(8, "0").add(100, "AcDbPolyline").add_int(90, n).add_int(70, 0);
    // The y value alternates between 0 and 1, so no three successive vertices lie on one line and
    // none can be merged away as redundant.
    for (uint32_t i = 0; i < n; ++i) dxf.add_point(10, i, i % 2, 0, true);
  });
}

std::string polyline_vertex_records(uint32_t n) {
  return entities_only([&](DxfBuilder& dxf) {
    // Group 66 announces the VERTEX records, which run until the SEQEND. The vertices are thus
    // records of their own here, not groups of one record as in lwpolyline_vertices().
    dxf.add(0, "POLYLINE").add(8, "0").add_int(66, 1).add_point(10, 0, 0, 0).add_int(70, 0);
    for (uint32_t i = 0; i < n; ++i) dxf.add(0, "VERTEX").add(8, "0").add_point(10, i, i % 2, 0);
    dxf.add(0, "SEQEND").add(8, "0");
  });
}

std::string spline_control_points(uint32_t n) {
  return entities_only([&](DxfBuilder& dxf) {
    dxf.add(0, "SPLINE").add(8, "0").add(100, "AcDbSpline").add_int(70, 8).add_int(71, 3);
    dxf.add_int(72, n + 4).add_int(73, n).add_int(74, 0);
    // A clamped cubic knot vector with n + 4 knots: four zeros, then steps of 1, then n - 3 four
    // times. For n = 5 it is 0 0 0 0 1 2 2 2 2. A cubic has at least four control points, so n
    // must be 4 or more; the unsigned n - 3 would wrap for n below 3.
    for (uint32_t i = 0; i < n + 4; ++i) dxf.add_real(40, i < 4 ? 0 : i + 4 >= n + 4 ? n - 3 : i - 3);
    for (uint32_t i = 0; i < n; ++i) dxf.add_point(10, i, i % 2, 0);
  });
}

std::string mtext_chunks(uint32_t n) {
  const std::string chunk(250, 'x');
  return entities_only([&](DxfBuilder& dxf) {
    dxf.add(0, "MTEXT").add(8, "0").add_point(10, 0, 0, 0).add_real(40, 1).add_real(41, 1000);
    // Group 3 carries the leading pieces and group 1 the last one, so the whole text has 250 * n +
    // 1 characters. It contains no space at which a line could break.
    for (uint32_t i = 0; i < n; ++i) dxf.add(3, chunk);
    dxf.add(1, "x");
  });
}

std::string insert_attributes(uint32_t n) {
  DxfBuilder dxf;
  dxf.section("BLOCKS");
  begin_block(dxf, "A");
  line(dxf, "0", 0, 0, 1, 0);
  end_block(dxf).end_section();
  return entities_of(dxf, [&](DxfBuilder& d) {
    // Group 66 belongs to the INSERT just written and announces the ATTRIB records, which the
    // SEQEND closes.
    insert(d, "A", 0, 0).add_int(66, 1);
    for (uint32_t i = 0; i < n; ++i) {
      d.add(0, "ATTRIB").add(8, "0").add_point(10, 0, i).add_real(40, 1).add(1, std::to_string(i));
      d.add(2, numbered("T", i)).add_int(70, 0);
    }
    d.add(0, "SEQEND").add(8, "0");
  });
}

std::string hatch_loops(uint32_t n, bool solid) {
  return entities_only([&](DxfBuilder& dxf) {
    hatch_head(dxf, solid, n);
    for (uint32_t i = 0; i < n; ++i) {
      // Squares of side 1 at every second unit: loop 0 covers y from 0 to 1, loop 1 from 2 to 3.
      // They never touch, so each is an outer boundary, and with the default spacing of 0.5 the
      // pattern lines cross each one.
      const double y = 2.0 * i;
      polygon_path(dxf, {{0, y}, {1, y}, {1, y + 1}, {0, y + 1}});
    }
    hatch_tail(dxf, solid);
  });
}

std::string hatch_comb_edges(uint32_t n) {
  std::vector<std::pair<double, double>> points;
  // Each tooth takes two points, and three more close the comb along the bottom. For n = 4 that is
  // two teeth and seven edges; an odd n is rounded down, and n of 0 or 1 still gives one tooth.
  const uint32_t teeth = std::max<uint32_t>(n / 2, 1);
  for (uint32_t k = 0; k < teeth; ++k) {
    points.emplace_back(k, 0);
    // The teeth are 10 high, so each pattern line between their feet and tips crosses every tooth
    // twice. The number of crossings grows with the teeth while the number of lines stays fixed.
    points.emplace_back(k + 0.5, 10);
  }
  points.emplace_back(teeth, 0);
  points.emplace_back(teeth, -1);
  points.emplace_back(0, -1);
  return entities_only([&](DxfBuilder& dxf) {
    hatch_head(dxf, false, 1);
    polygon_path(dxf, points);
    hatch_tail(dxf, false);
  });
}

std::string unknown_entity_groups(uint32_t n) {
  return entities_only([&](DxfBuilder& dxf) {
    // The entity type is not a DXF one, but its handle and common data are written as usual. The
    // mixed groups after its subclass marker are what grows.
    dxf.add(0, "ORVANE_WIDGET").add(5, hex(kFirstHandle)).add(100, "AcDbEntity").add(8, "0");
    dxf.add(100, "OrvaneWidget");
    for (uint32_t i = 0; i < n; ++i) {
      if (i % 3 == 0) dxf.add(1, "value");
      if (i % 3 == 1) dxf.add_real(40, 0.5 * i);
      if (i % 3 == 2) dxf.add_int(90, i);
    }
  });
}

std::string line_proxy_graphics_chunks(uint32_t n) {
  const std::string chunk = hex_bytes(127, 0);
  return entities_only([&](DxfBuilder& dxf) {
    dxf.add(0, "LINE").add(5, hex(kFirstHandle)).add(100, "AcDbEntity").add(8, "0");
    // The byte count of all chunks together precedes them, so it must agree with the loop: n = 3
    // gives 381. The product is formed in 64 bits so that a large n does not overflow.
    dxf.add_int(92, static_cast<int64_t>(127) * n);
    for (uint32_t i = 0; i < n; ++i) dxf.add(310, chunk);
    dxf.add(100, "AcDbLine").add_point(10, 0, 0).add_point(11, 1, 1);
  });
}

// --- DXF: records sharing one object, records without handles, nesting --------------------------

std::string hatches_sharing_roundtrip_xrecord(uint32_t n, uint32_t xrecord_bytes) {
  // The dictionary is 1000, the xrecord 1001 and the hatches run from 1002, so the shared records
  // keep their handles whatever n is.
  const uint64_t dictionary = kFirstHandle;
  const uint64_t xrecord = kFirstHandle + 1;
  const uint64_t first_hatch = kFirstHandle + 2;
  DxfBuilder dxf;
  header(dxf, "AC1015");
  dxf.section("TABLES").table("APPID");
  for (const char* app : {"GradientColor1ACI", "GradientColor2ACI"})
    dxf.add(0, "APPID").add(2, app).add_int(70, 0);
  dxf.end_table().end_section();
  dxf.section("ENTITIES");
  for (uint32_t i = 0; i < n; ++i) {
    dxf.add(0, "HATCH").add(5, hex(first_hatch + i));
    // Every hatch names the same extension dictionary, so a reader that follows the link for each
    // hatch meets the one large xrecord n times.
    dxf.add(102, "{ACAD_XDICTIONARY").add(360, hex(dictionary)).add(102, "}");
    dxf.add(100, "AcDbEntity").add(8, "0").add(100, "AcDbHatch");
    dxf.add_point(10, 0, 0, 0).add_point(210, 0, 0, 1).add(2, "SOLID").add_int(70, 1).add_int(71, 0);
    dxf.add_int(91, 1);
    // Triangles half a unit wide and one unit apart, so neighbouring hatches do not overlap.
    polygon_path(dxf, {{i, 0}, {i + 0.5, 0}, {i, 0.5}});
    hatch_tail(dxf, true);
    dxf.add(1001, "GradientColor1ACI").add_int(1070, 5);
    dxf.add(1001, "GradientColor2ACI").add_int(1070, 3);
  }
  dxf.end_section();
  dxf.section("OBJECTS");
  // A record has one owner, so the dictionary names the first hatch although all of them refer to
  // it.
  dxf.add(0, "DICTIONARY").add(5, hex(dictionary)).add(330, hex(first_hatch)).add(100, "AcDbDictionary");
  dxf.add_int(281, 1).add(3, "ACAD_XREC_ROUNDTRIP").add(360, hex(xrecord));
  dxf.add(0, "XRECORD")
      .add(5, hex(xrecord))
      .add(330, hex(dictionary))
      .add(100, "AcDbXrecord")
      .add_int(280, 1);
  // Chunks of 127 bytes of 'x': printable, and no gradient name among them.
  const std::string chunk = hex_bytes(127, 'x');
  for (uint32_t left = xrecord_bytes; left > 0;) {
    // Full chunks first, then the remainder: 300 bytes give chunks of 127, 127 and 46. For 0 bytes
    // the loop does not run and the xrecord has no chunk.
    const uint32_t take = std::min<uint32_t>(left, 127);
    dxf.add(310, take == 127 ? chunk : hex_bytes(take, 'x'));
    left -= take;
  }
  dxf.end_section().eof();
  return dxf.text();
}

std::string images_sharing_definition(uint32_t n) {
  const uint64_t definition = kFirstHandle;
  DxfBuilder dxf;
  dxf.section("ENTITIES");
  for (uint32_t i = 0; i < n; ++i) {
    // A pixel is one unit wide and high and the image has 100 by 100 of them, so images placed one
    // unit apart overlap heavily.
    dxf.add(0, "IMAGE").add(8, "0").add(100, "AcDbRasterImage").add_int(90, 0).add_point(10, i, 0, 0);
    dxf.add_point(11, 1, 0, 0).add_point(12, 0, 1, 0).add_real(13, 100).add_real(23, 100);
    dxf.add(340, hex(definition)).add_int(70, 7).add_int(280, 0).add_int(281, 50).add_int(282, 50);
    dxf.add_int(283, 0);
  }
  dxf.end_section();
  // The definition comes after all the images, so group 340 of each is a forward reference until
  // the OBJECTS section has been read.
  dxf.section("OBJECTS").add(0, "IMAGEDEF").add(5, hex(definition)).add(100, "AcDbRasterImageDef");
  dxf.add_int(90, 0).add(1, "orvane_scaling_picture.png").add_real(10, 100).add_real(20, 100);
  dxf.add_real(11, 1).add_real(21, 1).add_int(280, 1).add_int(281, 0);
  dxf.end_section().eof();
  return dxf.text();
}

std::string lines_sharing_extension_dictionary(uint32_t n) {
  const uint64_t dictionary = kFirstHandle;
  DxfBuilder dxf;
  dxf.section("ENTITIES");
  for (uint32_t i = 0; i < n; ++i) {
    dxf.add(0, "LINE").add(5, hex(kFirstHandle + 1 + i));
    dxf.add(102, "{ACAD_XDICTIONARY").add(360, hex(dictionary)).add(102, "}");
    dxf.add(100, "AcDbEntity").add(8, "0").add(100, "AcDbLine").add_point(10, i, 0).add_point(11, i, 1);
  }
  dxf.end_section();
  // The dictionary has no entries: only the lookup from each line is repeated, with nothing to
  // find behind it.
  dxf.section("OBJECTS").add(0, "DICTIONARY").add(5, hex(dictionary)).add(330, hex(kFirstHandle + 1));
  dxf.add(100, "AcDbDictionary").add_int(281, 1);
  dxf.end_section().eof();
  return dxf.text();
}

std::string layers_without_handles(uint32_t n) {
  DxfBuilder dxf;
  // Neither the layers nor the single line carries a handle, so a reader has to do without one for
  // n table records.
  layer_table(dxf, n, false);
  return entities_of(dxf, [](DxfBuilder& d) { line(d, "0", 0, 0, 1, 1); });
}

std::string lines_without_handles(uint32_t n) {
  DxfBuilder dxf;
  layer_table(dxf, n);
  return entities_of(dxf, [&](DxfBuilder& d) {
    // Line i lies on layer i. The layers have handles and the lines do not.
    for (uint32_t i = 0; i < n; ++i) line(d, numbered("L", i), i, 0, i, 1);
  });
}

std::string xrecords_without_handles(uint32_t n) {
  DxfBuilder dxf;
  dxf.section("OBJECTS");
  for (uint32_t i = 0; i < n; ++i)
    dxf.add(0, "XRECORD").add(100, "AcDbXrecord").add_int(280, 1).add_int(90, i);
  dxf.end_section().eof();
  return dxf.text();
}

std::string lines_sharing_one_handle(uint32_t n) {
  return entities_only([&](DxfBuilder& dxf) {
    for (uint32_t i = 0; i < n; ++i) {
      // The handle repeats while the geometry moves by i, so the duplicates can still be told
      // apart in what a reader returns.
      dxf.add(0, "LINE").add(5, hex(kFirstHandle)).add(8, "0").add_point(10, i, 0).add_point(11, i, 1);
    }
  });
}

std::string objects_sharing_entity_handles(uint32_t n) {
  DxfBuilder dxf;
  dxf.section("ENTITIES");
  for (uint32_t i = 0; i < n; ++i) {
    dxf.add(0, "LINE").add(5, hex(kFirstHandle + i)).add(8, "0").add_point(10, i, 0).add_point(11, i, 1);
  }
  dxf.end_section().section("OBJECTS");
  for (uint32_t i = 0; i < n; ++i) {
    // Xrecord i takes the handle of line i, so every handle occurs twice, once for an entity and
    // once for an object.
    dxf.add(0, "XRECORD")
        .add(5, hex(kFirstHandle + i))
        .add(100, "AcDbXrecord")
        .add_int(280, 1)
        .add_int(90, i);
  }
  dxf.end_section().eof();
  return dxf.text();
}

std::string nested_dictionaries(uint32_t n) {
  DxfBuilder dxf;
  dxf.section("OBJECTS");
  for (uint32_t i = 0; i < n; ++i) {
    dxf.add(0, "DICTIONARY").add(5, hex(kFirstHandle + i));
    // Each dictionary names the previous one as owner and the next one as its entry: n = 3 links
    // 1000 to 1001 to 1002. The first has no owner group and the last has no entry, so the chain
    // is n deep and ends.
    if (i > 0) dxf.add(330, hex(kFirstHandle + i - 1));
    dxf.add(100, "AcDbDictionary").add_int(281, 1);
    if (i + 1 < n) dxf.add(3, "INNER").add(360, hex(kFirstHandle + i + 1));
  }
  dxf.end_section().eof();
  return dxf.text();
}

// --- DXF scenes -----------------------------------------------------------------------------------

std::string array_last_cell_in_view(uint32_t side) {
  DxfBuilder dxf;
  dxf.section("HEADER");
  // Only the last cell falls within these extents. For side = 100 they run from 99 to 99.5; cell
  // 99 draws its line exactly there, while the line of cell 98 ends at 98.5.
  dxf.add(9, "$EXTMIN").add_point(10, side - 1.0, side - 1.0, 0);
  dxf.add(9, "$EXTMAX").add_point(10, side - 0.5, side - 0.5, 0);
  dxf.end_section();
  dxf.section("BLOCKS");
  begin_block(dxf, "L");
  line(dxf, "0", 0, 0, 0.5, 0.5);
  end_block(dxf).end_section();
  return entities_of(dxf, [&](DxfBuilder& d) { insert(d, "L", 0, 0, side, side); });
}

std::string array_out_of_view(uint32_t side) {
  DxfBuilder dxf;
  header(dxf, "AC1032", 0, 10);
  dxf.section("BLOCKS");
  begin_block(dxf, "L");
  line(dxf, "0", 0, 0, 0.5, 0.5);
  end_block(dxf).end_section();
  return entities_of(dxf, [&](DxfBuilder& d) {
    // One line inside the extents of 0 to 10 gives the view something to draw. The array begins at
    // 1e6, so none of its side * side cells reaches the view.
    line(d, "0", 1, 1, 9, 9);
    insert(d, "L", 1e6, 1e6, side, side);
  });
}

std::string block_copies(uint32_t n, bool in_view) {
  DxfBuilder dxf;
  header(dxf, "AC1032", 0, 10);
  dxf.section("BLOCKS");
  begin_block(dxf, "L");
  line(dxf, "0", 0, 0, 0.001, 0);
  end_block(dxf).end_section();
  return entities_of(dxf, [&](DxfBuilder& d) {
    line(d, "0", 1, 1, 9, 9);
    for (uint32_t i = 0; i < n; ++i) {
      // A grid of 1000 columns: i = 2500 gives x = 4 and y = 0.016. Offsets stay below 8, so
      // copies in view lie between 1 and 9 and inside the extents. After a million copies the
      // positions repeat.
      const double x = 0.008 * (i % 1000);
      const double y = 0.008 * (i / 1000 % 1000);
      if (in_view) {
        insert(d, "L", 1 + x, 1 + y);
      } else {
        // The same grid with a spacing of 8 units, moved far beyond the extents.
        insert(d, "L", 1e6 + 1000 * x, 1e6 + 1000 * y);
      }
    }
  });
}

std::string nested_blocks(uint32_t n) {
  DxfBuilder dxf;
  header(dxf, "AC1032", 0, 10);
  dxf.section("BLOCKS");
  for (uint32_t i = 0; i < n; ++i) {
    begin_block(dxf, numbered("N", i));
    line(dxf, "0", 0, 0, 0.001, 0);
    // Block i inserts block i + 1, which is defined only afterwards, and the last one holds just
    // its line. One insert of N0 therefore opens n levels, each shifted by 0.001.
    if (i + 1 < n) insert(dxf, numbered("N", i + 1), 0.001, 0);
    end_block(dxf);
  }
  dxf.end_section();
  return entities_of(dxf, [](DxfBuilder& d) {
    line(d, "0", 1, 1, 9, 9);
    insert(d, "N0", 1, 2);
  });
}

// Gives the same text as lines_without_handles() for the same n; here the point is that every
// layer is used by one entity.
std::string layers_each_with_line(uint32_t n) {
  DxfBuilder dxf;
  layer_table(dxf, n);
  return entities_of(dxf, [&](DxfBuilder& d) {
    for (uint32_t i = 0; i < n; ++i) line(d, numbered("L", i), i, 0, i, 1);
  });
}

// --- DWG ---------------------------------------------------------------------------------------------

namespace {

// The fields of a LINE from (x0, y0) to (x1, y1) after its common data (R2000 on).
void line_fields(BitWriter& d, double x0, double y0, double x1, double y1) {
  // The bit stream has no field markers, so this order is the format itself. With the z bit set,
  // only x and y follow. Each end coordinate is coded against its start coordinate as the default,
  // so the start has to be written and read first.
  d.write_bit(true);  // z is zero
  d.write_raw_double(x0);
  d.write_bit_double_with_default(x1, x0);
  d.write_raw_double(y0);
  d.write_bit_double_with_default(y1, y0);
  d.write_bit(true);  // thickness 0
  d.write_bit(true);  // extrusion (0, 0, 1)
}

std::vector<uint8_t> line_record(DwgVersion version, const EntityCommonSpec& common, double x) {
  RecordWriter w = entity_writer(version, common);
  line_fields(w.data(), x, 0, x, 1);
  return w.finish(19);
}

std::vector<uint8_t> plain_line(DwgVersion version, uint64_t handle, double x) {
  EntityCommonSpec common;
  common.handle = handle;
  return line_record(version, common, x);
}

// An R2000 drawing of the objects: a header of the values, no classes, the handle map.
std::vector<uint8_t> r2000_drawing(const ObjectsSectionWriter& objects,
                                   const HeaderSectionValues& values = {}) {
  LocatorFileContents contents;
  contents.version_code = "AC1015";
  contents.header = header_section(DwgVersion::AC1015, values);
  contents.classes = framed_section(true, std::vector<uint8_t>(4, 0), false);
  contents.objects = objects.bytes();
  // The handle map gives file offsets: the objects' place in the file first.
  const uint64_t base = write_locator_file(contents).objects_offset;
  // The objects are laid out once with an empty handles section just to learn their offset, then
  // the file is written again with the real map. This relies on the length of the handles section
  // not moving the objects.
  contents.handles = handles_section(objects.offsets(), static_cast<int64_t>(base));
  return write_locator_file(contents).bytes;
}

// The bytes of an extended-data string of code page 1252.
std::vector<uint8_t> extended_data_string(std::string_view text) {
  // The item's type, a one-byte length, then 1252 as 0x04E4 with its low byte first. "value"
  // becomes 0, 5, E4, 04 and five characters, nine bytes in all. The length byte limits the text
  // to 255 bytes.
  std::vector<uint8_t> bytes = {0, static_cast<uint8_t>(text.size()), 0xE4, 0x04};
  bytes.insert(bytes.end(), text.begin(), text.end());
  return bytes;
}

// An XRECORD (R2000) of the item bytes as stored.
std::vector<uint8_t> xrecord_record(uint64_t handle, uint64_t owner, const std::vector<uint8_t>& items) {
  RecordWriter w(DwgVersion::AC1015);
  ObjectCommonSpec common;
  common.handle = handle;
  common.owner = owner;
  write_object_common(w, common);
  // The count is that of the item bytes and not of the items; a reader finds the cloning flag only
  // by stepping over exactly that many.
  w.data().write_bit_long(static_cast<int32_t>(items.size()));
  w.data().write_raw_bytes(items);
  w.data().write_bit_short(1);  // cloning flag
  return w.finish(79);
}

// Binary chunk items (group 310) of `size` bytes of 'x' in all.
std::vector<uint8_t> binary_chunk_items(uint32_t size) {
  std::vector<uint8_t> items;
  // Each chunk has a two-byte group code and a one-byte length, hence at most 255 bytes of data. A
  // size of 300 gives chunks of 255 and 45, 306 bytes in all. For exact multiples of 255 the
  // reserve is one chunk header more than needed.
  items.reserve(size + 3 * (size / 255 + 1));
  for (uint32_t left = size; left > 0;) {
    const uint32_t take = std::min<uint32_t>(left, 255);
    items.insert(items.end(), {0x36, 0x01, static_cast<uint8_t>(take)});  // 310, little-endian
    items.insert(items.end(), take, 'x');
    left -= take;
  }
  return items;
}

std::vector<uint8_t> appid_record(uint64_t handle, std::string_view name) {
  RecordWriter w = object_writer(DwgVersion::AC1015, handle);
  write_appid(w, name);
  return w.finish(67);
}

// A solid HATCH (R2000) whose paths are the triangles at the x offsets given.
std::vector<uint8_t> solid_hatch_record(const EntityCommonSpec& common,
                                        const std::vector<double>& triangles) {
  RecordWriter w = entity_writer(DwgVersion::AC1015, common);
  // The reference stays valid because data_size_field(), which would append another segment, is
  // not called here. The pattern name goes in line into this same stream, since the version is
  // before R2007, so its place among the writes matters.
  BitWriter& d = w.data();
  d.write_bit_double(0);  // elevation
  d.write_3bd(0, 0, 1);   // extrusion
  w.text("SOLID");
  d.write_bit(true);   // solid fill
  d.write_bit(false);  // not associative
  d.write_bit_long(static_cast<int32_t>(triangles.size()));
  for (const double x : triangles) {
    d.write_bit_long(2);  // a polyline path
    d.write_bit(false);   // no bulges
    d.write_bit(true);    // closed
    d.write_bit_long(3);
    // A right triangle with legs of 0.5; offsets one unit apart keep the paths separate.
    for (const auto& [px, py] : {std::pair{x, 0.0}, {x + 0.5, 0.0}, {x, 0.5}}) {
      d.write_raw_double(px);
      d.write_raw_double(py);
    }
    d.write_bit_long(0);  // no boundary objects
  }
  d.write_bit_short(0);  // style
  d.write_bit_short(1);  // predefined pattern
  d.write_bit_long(0);   // no seed points
  return w.finish(78);
}

// LINEs from 0x100 on until the section is longer than (pages - 1) pages of `page_bytes`.
ObjectsSectionWriter lines_over_pages(DwgVersion version, uint32_t pages, uint32_t page_bytes) {
  ObjectsSectionWriter objects;
  // One byte more than the full pages before the last, so the section has to reach into that page:
  // 3 pages of 1000 bytes need at least 2001. A count of 0 is treated as 1 and gives a single
  // line. Records are added whole, so the section can end somewhat past this length.
  const uint64_t least = static_cast<uint64_t>(std::max<uint32_t>(pages, 1) - 1) * page_bytes + 1;
  for (uint64_t i = 0; objects.bytes().size() < least; ++i)
    objects.add(0x100 + i, plain_line(version, 0x100 + i, i));
  return objects;
}

}  // namespace

std::vector<uint8_t> r2000_gradient_hatches_sharing_xrecord(uint32_t n, uint32_t xrecord_bytes) {
  constexpr uint64_t kDictionary = 0x20;
  constexpr uint64_t kXRecord = 0x21;
  ObjectsSectionWriter objects;
  // The application names get fixed handles because the hatches' extended data refers to them by
  // handle and not by name, unlike in DXF.
  objects.add(0x12, appid_record(0x12, "GradientColor1ACI"));
  objects.add(0x13, appid_record(0x13, "GradientColor2ACI"));
  {
    RecordWriter w(DwgVersion::AC1015);
    ObjectCommonSpec common;
    common.handle = kDictionary;
    // The first hatch, as in the DXF drawing of the same kind. With n = 0 that handle has no
    // record.
    common.owner = 0x100;
    write_object_common(w, common);
    write_dictionary(w, {{"ACAD_XREC_ROUNDTRIP", kXRecord}});
    objects.add(kDictionary, w.finish(42));
  }
  objects.add(kXRecord, xrecord_record(kXRecord, kDictionary, binary_chunk_items(xrecord_bytes)));
  for (uint32_t i = 0; i < n; ++i) {
    EntityCommonSpec common;
    common.handle = 0x100 + i;
    common.xdictionary = kDictionary;
    // Each value is a type byte of 70, for group 1070, and a 16-bit integer with the low byte
    // first: 5 for the first application and 3 for the second.
    common.extended_data = {{0x12, {70, 5, 0}}, {0x13, {70, 3, 0}}};
    objects.add(common.handle, solid_hatch_record(common, {static_cast<double>(i)}));
  }
  return r2000_drawing(objects);
}

std::vector<uint8_t> r2000_lines(uint32_t n) {
  ObjectsSectionWriter objects;
  for (uint32_t i = 0; i < n; ++i) objects.add(0x100 + i, plain_line(DwgVersion::AC1015, 0x100 + i, i));
  return r2000_drawing(objects);
}

std::vector<uint8_t> r2000_line_reactors(uint32_t n) {
  EntityCommonSpec common;
  common.handle = 0x100;
  // The reactor handles start at 0x1000 and are not in the handle map: the drawing's only object
  // is the line at 0x100.
  for (uint32_t i = 0; i < n; ++i) common.reactors.push_back(0x1000 + i);
  ObjectsSectionWriter objects;
  objects.add(0x100, line_record(DwgVersion::AC1015, common, 0));
  return r2000_drawing(objects);
}

std::vector<uint8_t> r2000_line_extended_data_blocks(uint32_t n) {
  EntityCommonSpec common;
  common.handle = 0x100;
  // All n blocks are equal and name one application, whereas the DXF counterpart registers a new
  // application for each block.
  common.extended_data.assign(n, ExtendedDataSpec{0x12, extended_data_string("value")});
  ObjectsSectionWriter objects;
  objects.add(0x12, appid_record(0x12, "ORVANE"));
  objects.add(0x100, line_record(DwgVersion::AC1015, common, 0));
  return r2000_drawing(objects);
}

std::vector<uint8_t> r2000_dictionary_entries(uint32_t n) {
  constexpr uint64_t kDictionary = 0x20;
  std::vector<std::pair<std::string, uint64_t>> entries;
  // Entry i points to 0x100 + i, the handle under which the loop at the end adds xrecord i. The
  // dictionary at 0x20 lies below that range, so no n makes them collide.
  for (uint32_t i = 0; i < n; ++i) entries.emplace_back(numbered("ENTRY_", i), 0x100 + i);
  ObjectsSectionWriter objects;
  RecordWriter w(DwgVersion::AC1015);
  ObjectCommonSpec common;
  common.handle = kDictionary;
  write_object_common(w, common);
  write_dictionary(w, entries);
  objects.add(kDictionary, w.finish(42));
  // Each xrecord holds one 16-bit integer (group 70).
  for (uint32_t i = 0; i < n; ++i)
    objects.add(0x100 + i, xrecord_record(0x100 + i, kDictionary, {70, 0, 1, 0}));
  return r2000_drawing(objects);
}

std::vector<uint8_t> r2000_layers(uint32_t n) {
  constexpr uint64_t kControl = 0x2;
  ObjectsSectionWriter objects;
  {
    RecordWriter w(DwgVersion::AC1015);
    ObjectCommonSpec common;
    common.handle = kControl;
    write_object_common(w, common);
    w.data().write_bit_long(static_cast<int32_t>(n));
    // Code 2 is a soft owner reference. The count in the data stream must match the number of
    // these references, because the handle stream carries no count of its own.
    for (uint32_t i = 0; i < n; ++i) w.handle(2, 0x100 + i);
    objects.add(kControl, w.finish(50));
  }
  for (uint32_t i = 0; i < n; ++i) {
    RecordWriter w(DwgVersion::AC1015);
    ObjectCommonSpec common;
    common.handle = 0x100 + i;
    common.owner = kControl;
    write_object_common(w, common);
    write_layer(w, LayerSpec{.name = numbered("L", i)});
    objects.add(common.handle, w.finish(51));
  }
  HeaderSectionValues values;
  // A variable that is not named is written as a null handle, so without this entry the header
  // would not lead to the layer control object and its layers.
  values.numbers["LAYER_CONTROL"] = static_cast<int64_t>(kControl);
  return r2000_drawing(objects, values);
}

std::vector<uint8_t> r2000_hatch_loops(uint32_t n) {
  std::vector<double> triangles;
  // One hatch with n triangles, path i at x = i, in contrast to the gradient drawing with its n
  // hatches of one path each.
  for (uint32_t i = 0; i < n; ++i) triangles.push_back(i);
  EntityCommonSpec common;
  common.handle = 0x100;
  ObjectsSectionWriter objects;
  objects.add(0x100, solid_hatch_record(common, triangles));
  return r2000_drawing(objects);
}

std::vector<uint8_t> r2004_object_pages(uint32_t n, uint32_t page_bytes) {
  // Here n counts pages and not records: lines are added until the objects reach the last page.
  const ObjectsSectionWriter objects = lines_over_pages(DwgVersion::AC1018, n, page_bytes);
  const auto section = [](std::string name, std::vector<uint8_t> bytes, uint32_t page) {
    PagedSection s;
    s.name = std::move(name);
    s.bytes = std::move(bytes);
    s.page_size = page;
    return s;
  };
  PagedFileContents contents;
  // Only the objects section uses `page_bytes`; the other three keep a fixed page size, so a small
  // value multiplies the object pages alone. The handle map takes no base, as its offsets count
  // from the start of the objects section.
  contents.sections = {
      section("AcDb:Header", header_section(DwgVersion::AC1018, {}), 0x7400),
      section("AcDb:Classes", framed_section(true, std::vector<uint8_t>(8, 0), false), 0x7400),
      section("AcDb:Handles", handles_section(objects.offsets()), 0x7400),
      section("AcDb:AcDbObjects", objects.bytes(), page_bytes)};
  return write_paged_file(contents).bytes;
}

std::vector<uint8_t> r2007_object_pages(uint32_t n, uint32_t page_bytes) {
  // The lines are encoded anew for this version, since the layout of a record and of its streams
  // depends on it; the bytes of another version's section could not be reused.
  const ObjectsSectionWriter objects = lines_over_pages(DwgVersion::AC1021, n, page_bytes);
  const auto section = [](std::string name, std::vector<uint8_t> bytes, uint64_t page) {
    R2007Section s;
    s.name = std::move(name);
    s.bytes = std::move(bytes);
    s.page_size = page;
    return s;
  };
  R2007FileContents contents;
  // The same four sections and page sizes as in the R2004 drawing, so that the two differ in
  // version and container but not in what they hold.
  contents.sections = {
      section("AcDb:Header", header_section(DwgVersion::AC1021, {}), 0x7400),
      section("AcDb:Classes", framed_section(true, std::vector<uint8_t>(8, 0), false), 0x7400),
      section("AcDb:Handles", handles_section(objects.offsets()), 0x7400),
      section("AcDb:AcDbObjects", objects.bytes(), page_bytes)};
  return write_r2007_file(contents).bytes;
}

}  // namespace orvane::testing::scaling
