/*
 * Builds DXF drawings as strings in which few written entities stand for many drawn ones: a block
 * is written once and repeated by arrays, by separate INSERTs or by nested blocks, or a hatch
 * pattern is laid over a boundary. A drawing grows in one DxfBuilder that the helpers pass along
 * by reference, and since groups are appended in file order, a header, where there is one, comes
 * first, then tables, blocks and the model space. The callers choose the counts, so the amount of
 * work is a product such as arcs x placements x references. Where the copies are placed against
 * the header extents decides whether they fall in view, far outside it, or partly in it.
 */
#include "preview/tests/work_drawings.h"

#include <algorithm>
#include <cmath>
#include <string_view>
#include <vector>

#include "korvidan/geometry/vector.h"
#include "testing/dxf_builder.h"

namespace work_drawings {
namespace {

using orvane::testing::DxfBuilder;

// The header extents, and the layer table when `layers` (or `frozen` layers) are given.
DxfBuilder begin(std::initializer_list<std::string_view> layers = {},
                 std::initializer_list<std::string_view> frozen = {}) {
  DxfBuilder dxf;
  dxf.section("HEADER");
  dxf.add(9, "$EXTMIN").add_point(10, 0, 0, 0);
  dxf.add(9, "$EXTMAX").add_point(10, 10, 10, 0);
  dxf.end_section();
  // Without names the TABLES section is left out as a whole, so the entities then name layers that
  // the file does not define.
  if (layers.size() + frozen.size() > 0) {
    dxf.section("TABLES").table("LAYER");
    for (const std::string_view name : layers) dxf.add(0, "LAYER").add(2, name).add_int(70, 0).add_int(62, 7);
    // Bit 1 of group 70 freezes the layer. The colour stays positive, because a negative one would
    // mean a layer switched off, which is a different state.
    for (const std::string_view name : frozen) dxf.add(0, "LAYER").add(2, name).add_int(70, 1).add_int(62, 7);
    dxf.end_table().end_section();
  }
  return dxf;
}

// Leaves the block open: the entities added next belong to it until end_block. The base point is
// the origin, so an INSERT's point is where the block's (0, 0) lands. Must be called inside a
// BLOCKS section.
DxfBuilder& begin_block(DxfBuilder& dxf, std::string_view name) {
  return dxf.add(0, "BLOCK").add(8, "0").add(2, name).add_int(70, 0).add_point(10, 0, 0).add(3, name);
}

// Closes the block but not the section, so that another block can follow; the last one is chained
// with end_section().
DxfBuilder& end_block(DxfBuilder& dxf) {
  return dxf.add(0, "ENDBLK").add(8, "0");
}

DxfBuilder& line(DxfBuilder& dxf, std::string_view layer, double x0, double y0, double x1, double y1) {
  return dxf.add(0, "LINE").add(8, layer).add_point(10, x0, y0).add_point(11, x1, y1);
}

// An INSERT of `block` at (x, y) with an even scale, a MINSERT when the counts are not 1 x 1.
DxfBuilder& insert(DxfBuilder& dxf, std::string_view layer, std::string_view block, double x, double y,
                   double scale = 1, uint32_t columns = 1, uint32_t rows = 1, double spacing = 1) {
  dxf.add(0, "INSERT").add(8, layer).add(2, block).add_point(10, x, y);
  // Group 41, 42 and 43 default to 1 in DXF, so an unscaled INSERT leaves them out.
  if (scale != 1) dxf.add_real(41, scale).add_real(42, scale).add_real(43, scale);
  // Group 70 counts columns and 71 rows, and both directions share one spacing. The parameters
  // take columns before rows, while several public functions here take rows first, so mind the
  // order when passing them on.
  if (columns != 1 || rows != 1)
    dxf.add_int(70, columns).add_int(71, rows).add_real(44, spacing).add_real(45, spacing);
  // The INSERT is still the last entity in the builder, so a caller can append further groups to
  // it, as those with attributes do with group 66.
  return dxf;
}

// The model space: the LINE inside the extents and what `rest` adds.
template <class Rest>
std::string finish(DxfBuilder& dxf, Rest rest) {
  // Expects the earlier sections to be closed. The line from (1, 1) to (9, 9) lies within the 10 x
  // 10 extents that begin() writes, so the drawing has something in view even when what `rest`
  // adds lies far outside. The builder is finished afterwards: nothing may follow eof().
  dxf.section("ENTITIES");
  line(dxf, "0", 1, 1, 9, 9);
  rest(dxf);
  dxf.end_section().eof();
  return dxf.text();
}

// The nesting of the overflowing copies around a block "L0" that `content` fills: "L1" holds
// `fans[0]` INSERTs of "L0" scaled 1e200, "L2" `fans[1]` INSERTs of "L1" scaled 1e200, "L3" `fans[2]`
// INSERTs of "L2"; the model space inserts "L3". Each copy is a reference of its own (a MINSERT's
// cells would let the copies that draw nothing in the first cell stand for the others).
template <class Content>
std::string overflowing(const uint32_t (&fans)[3], Content content) {
  // The number of copies of "L0" is the product of the three fans: {50, 50, 4} gives 10000. One
  // scale of 1e200 is still a finite double, but two multiplied would be 1e400, past the largest
  // double of about 1.8e308, so the overflow appears only once the nesting is combined and no
  // single INSERT holds a number out of range.
  DxfBuilder dxf = begin();
  dxf.section("BLOCKS");
  begin_block(dxf, "L0");
  content(dxf);
  end_block(dxf);
  const char* names[] = {"L0", "L1", "L2", "L3"};
  // Block `names[level]` holds INSERTs of the one before it, so `fans` is indexed one lower than
  // the level. The third level keeps scale 1, as the two below it already overflow together.
  for (int level = 1; level <= 3; ++level) {
    begin_block(dxf, names[level]);
    for (uint32_t i = 0; i < fans[level - 1]; ++i)
      insert(dxf, "0", names[level - 1], i, 0, level < 3 ? 1e200 : 1);
    end_block(dxf);
  }
  // A block of one line for content that needs something to insert, as the attributes do. It may
  // stand after "L0", which refers to it, because an INSERT names its block.
  begin_block(dxf, "X");
  line(dxf, "0", 0, 0, 1, 0);
  end_block(dxf).end_section();
  return finish(dxf, [](DxfBuilder& d) { insert(d, "0", "L3", 5, 5); });
}

// Gives n characters of which the last is `last`: ('N', 3, 'A') is "NNA". Two such names of equal
// length differ only at their end, so comparing them has to read them whole. A length of 0 gives
// an empty string, on which back() must not be called.
std::string repeated(char c, uint32_t n, char last) {
  std::string s(n, c);
  if (n > 0) s.back() = last;
  return s;
}

}  // namespace

// One TEXT in a block, repeated by a MINSERT a million units away from the 10 x 10 extents. 1000
// characters in 100 x 100 cells stand for ten million characters, while the file holds them once.
std::string long_text_copies(uint32_t characters, uint32_t rows, uint32_t columns) {
  DxfBuilder dxf = begin();
  dxf.section("BLOCKS");
  begin_block(dxf, "T");
  dxf.add(0, "TEXT").add(8, "0").add_point(10, 0, 0).add_real(40, 1).add(1, std::string(characters, 'x'));
  end_block(dxf).end_section();
  return finish(dxf, [&](DxfBuilder& d) { insert(d, "0", "T", 1e6, 1e6, 1, columns, rows); });
}

std::string code_heavy_mtext_copies(uint32_t codes, uint32_t rows, uint32_t columns) {
  std::string contents;
  // A height code of four characters that shows nothing itself. With 3 codes the contents are
  // "\H1;\H1;\H1;x": a long text to read for one visible letter.
  for (uint32_t i = 0; i < codes; ++i) contents += "\\H1;";
  contents += 'x';
  DxfBuilder dxf = begin();
  dxf.section("BLOCKS");
  begin_block(dxf, "T");
  dxf.add(0, "MTEXT").add(8, "0").add_point(10, 0, 0).add_real(40, 1).add(1, contents);
  end_block(dxf).end_section();
  return finish(dxf, [&](DxfBuilder& d) { insert(d, "0", "T", 1e6, 1e6, 1, columns, rows); });
}

std::string overflowing_bulge_copies(uint32_t vertices, uint32_t copies) {
  // The division drops the remainder, so the copies come in steps of 2500: 10000 gives 4 INSERTs
  // on the top level, 6000 gives 2 and thus 5000 copies, and less than 2500 gives none.
  return overflowing({50, 50, copies / 2500}, [&](DxfBuilder& dxf) {
    dxf.add(0, "LWPOLYLINE").add(8, "COPIES").add_int(90, vertices).add_int(70, 1);
    // A bulge is the tangent of a quarter of the arc's angle, so 1 makes a half circle of each
    // segment. The vertices zigzag between y = 0 and 1, and flag 1 closes the polyline with one
    // more arc.
    for (uint32_t i = 0; i < vertices; ++i) dxf.add_point(10, i, i % 2).add_real(42, 1);
  });
}

std::string overflowing_ellipse_copies(uint32_t ellipses, uint32_t copies) {
  // Copies come in steps of 100 here, with the remainder dropped: 250 copies asked for become 200.
  return overflowing({10, 10, copies / 100}, [&](DxfBuilder& dxf) {
    for (uint32_t i = 0; i < ellipses; ++i) {
      // Group 11 is the end of the major axis relative to the centre. It grows by 0.01 from one
      // ellipse to the next, so no two have the same shape.
      dxf.add(0, "ELLIPSE").add(8, "COPIES").add_point(10, i, 0, 0).add_point(11, 1 + 0.01 * i, 0, 0);
      // The parameter runs from 0 to 100 radians, nearly 16 turns, rather than stopping at one.
      dxf.add_real(40, 0.5).add_real(41, 0).add_real(42, 100);
    }
  });
}

std::string overflowing_attribute_copies(uint32_t attributes, uint32_t copies) {
  return overflowing({10, 10, copies / 100}, [&](DxfBuilder& dxf) {
    // Group 66 announces the ATTRIBs that follow, up to the SEQEND. It has to be added before the
    // first ATTRIB, or it would become a group of that entity instead.
    insert(dxf, "0", "X", 0, 0).add_int(66, 1);
    for (uint32_t i = 0; i < attributes; ++i) {
      const std::string number = std::to_string(i);
      dxf.add(0, "ATTRIB").add(8, "COPIES").add_point(10, 0, i).add_real(40, 1).add(1, number);
      dxf.add(2, std::string(1, 'T').append(number)).add_int(70, 0);
    }
    dxf.add(0, "SEQEND").add(8, "0");
  });
}

// Three levels: "A" holds the arcs, "B" places "A", and the model space refers to "B", which makes
// arcs x placements x references arcs in all. 100 arcs, 50 placements and 20 references stand for
// 100000.
std::string scaled_arc_blocks(uint32_t arcs, uint32_t placements, uint32_t references, bool equal_scales) {
  DxfBuilder dxf = begin();
  dxf.section("BLOCKS");
  begin_block(dxf, "A");
  for (uint32_t i = 0; i < arcs; ++i) {
    // The radius differs for each arc, so two arcs of the block cannot share one shape.
    dxf.add(0, "ARC").add(8, "0").add_point(10, 0, 0, 0).add_real(40, 1 + 0.37 * i);
    // The end angle stays between 10 and 309.7 degrees, since the index is taken modulo 1000;
    // without that a long list would pass a full turn.
    dxf.add_real(50, 0).add_real(51, 10 + 0.3 * (i % 1000));
  }
  end_block(dxf);
  begin_block(dxf, "B");
  // Steps of 1/64 are exact in binary, so unequal scales really differ from one placement to the
  // next: 1, 1.015625, 1.03125 and so on. With equal scales the placements differ in position
  // alone.
  for (uint32_t i = 0; i < placements; ++i) insert(dxf, "0", "A", i, 0, equal_scales ? 1 : 1 + i / 64.0);
  end_block(dxf).end_section();
  return finish(dxf, [&](DxfBuilder& d) {
    // The references start at (1e6, 1e6), far from the header extents, and step by 1 along x.
    for (uint32_t i = 0; i < references; ++i) insert(d, "0", "B", 1e6 + i, 1e6);
  });
}

std::string long_layer_copies(uint32_t name_length, uint32_t side) {
  // The two layer names are equal up to their last character, so telling them apart takes a
  // comparison over the full length.
  const std::string a = repeated('N', name_length, 'A');
  const std::string b = repeated('N', name_length, 'B');
  DxfBuilder dxf = begin({a, b});
  dxf.section("BLOCKS");
  begin_block(dxf, "C");
  line(dxf, a, 0, 0, 0.001, 0);
  line(dxf, b, 0, 0, 0, 0.001);
  end_block(dxf).end_section();
  // Keeps the array in view: the cells start at 1 and step 8 / side, so with side 4 they stand at
  // 1, 3, 5 and 7, inside extents that end at 10.
  const double spacing = 8.0 / side;
  return finish(dxf, [&](DxfBuilder& d) { insert(d, "0", "C", 1, 1, 1, side, side, spacing); });
}

std::string long_block_name_copies(uint32_t name_length, uint32_t side) {
  const std::string name = repeated('D', name_length, 'D');
  DxfBuilder dxf = begin();
  dxf.section("BLOCKS");
  begin_block(dxf, name);
  line(dxf, "0", 0, 0, 0.001, 0);
  end_block(dxf);
  begin_block(dxf, "C");
  // The long name is used one level down, in "C", so it is met again in each cell of the array,
  // whose own INSERT names the short "C".
  insert(dxf, "0", name, 0, 0);
  end_block(dxf).end_section();
  const double spacing = 8.0 / side;
  return finish(dxf, [&](DxfBuilder& d) { insert(d, "0", "C", 1, 1, 1, side, side, spacing); });
}

std::string self_nesting_frame_copies(uint32_t name_length, uint32_t self_inserts, uint32_t side) {
  const std::string layer = repeated('F', name_length, 'F');
  DxfBuilder dxf = begin({layer}, {"FROZEN"});
  dxf.section("BLOCKS");
  begin_block(dxf, "S");
  // The frame's layer is frozen, so it is not to be shown, yet it is still an entity in the block.
  dxf.add(0, "OLE2FRAME").add(8, "FROZEN").add_point(10, 0, 1).add_point(11, 1, 0);
  // The block inserts itself. Expanded literally this has no end, so whatever walks the blocks
  // must cut the recursion; raising `self_inserts` raises the number of such references met in
  // each cell.
  for (uint32_t i = 0; i < self_inserts; ++i) insert(dxf, "0", "S", i, 0);
  end_block(dxf).end_section();
  const double spacing = 8.0 / side;
  // The long layer name stands on the array. Entities on layer "0" inside a block take the layer
  // of the INSERT, so the name reaches what the cells hold on "0".
  return finish(dxf, [&](DxfBuilder& d) { insert(d, layer, "S", 1, 1, 1, side, side, spacing); });
}

std::string hatch_pattern_copies(uint32_t edges, uint32_t families, uint32_t cells, bool inside) {
  DxfBuilder dxf = begin();
  dxf.section("BLOCKS");
  begin_block(dxf, "H");
  dxf.add(0, "HATCH").add(8, "0").add_point(10, 0, 0, 0).add_point(210, 0, 0, 1).add(2, "LINES");
  // A pattern fill (70 = 0), not associative (71 = 0), with one boundary path. The order of the
  // groups from here to 98 matters: DXF reads a hatch by position, with each count ahead of what
  // it counts.
  dxf.add_int(70, 0).add_int(71, 0).add_int(91, 1);
  dxf.add_int(92, 2).add_int(72, 0).add_int(73, 1).add_int(93, edges);
  for (uint32_t i = 0; i < edges; ++i) {
    // The boundary is a regular polygon with its corners on a circle of radius 10 about the
    // origin.
    const double a = 6.283185307179586 * i / edges;
    dxf.add_point(10, 10 * std::cos(a), 10 * std::sin(a), 0, true);
  }
  dxf.add_int(97, 0).add_int(75, 0).add_int(76, 1).add_real(52, 0).add_real(41, 1).add_int(77, 0);
  dxf.add_int(78, families);
  for (uint32_t i = 0; i < families; ++i) {
    // The directions are spread over half a turn, because a line at 180 degrees is the same as one
    // at 0: four families stand at 0, 45, 90 and 135 degrees.
    const double degrees = 180.0 * i / families;
    const double r = degrees * 3.141592653589793 / 180;
    // Lines 20 apart across their direction, the family's line 0 through (1, 1).
    dxf.add_real(53, degrees).add_real(43, 1).add_real(44, 1);
    dxf.add_real(45, -20 * std::sin(r)).add_real(46, 20 * std::cos(r)).add_int(79, 0);
  }
  dxf.add_int(98, 0);
  end_block(dxf).end_section();
  return finish(dxf, [&](DxfBuilder& d) {
    // Inside: the cells shrunk to fit the extents; outside: full size, far away.
    if (inside) {
      // With 10 cells the scale is 0.02, which makes the radius 0.2 and the cell spacing 0.8, so
      // the polygons stay apart.
      insert(d, "0", "H", 1, 1, 0.2 / cells, cells, 1, 8.0 / cells);
    } else {
      // At full size the polygons are 20 wide and 30 apart, which leaves a gap of 10 between them.
      insert(d, "0", "H", 1e5, 1e5, 1, cells, 1, 30);
    }
  });
}

// Unlike long_text_copies, the cells lie inside the extents and the text is 0.001 high, so the
// copies are in view. The spacing follows the larger count, which keeps both rows and columns
// within 8 units of the start.
std::string long_text_copies_drawn(uint32_t characters, uint32_t rows, uint32_t columns, bool mtext) {
  DxfBuilder dxf = begin();
  dxf.section("BLOCKS");
  begin_block(dxf, "T");
  dxf.add(0, mtext ? "MTEXT" : "TEXT").add(8, "0").add_point(10, 0, 0).add_real(40, 0.001);
  dxf.add(1, std::string(characters, 'x'));
  end_block(dxf).end_section();
  return finish(dxf, [&](DxfBuilder& d) {
    insert(d, "0", "T", 1, 1, 1, columns, rows, 8.0 / std::max(rows, columns));
  });
}

std::string long_style_name_copies(uint32_t name_length, uint32_t side, bool mtext) {
  std::string style;
  // U+5B97: a character of the mark's block, its first two bytes the mark's, so that a search for the
  // mark stops at every character.
  for (uint32_t i = 0; i < name_length; ++i) style += "\xE5\xAE\x97";
  // begin() gets no layers and so writes no tables: the style named by group 7 is not defined in
  // the file, and its name is known from the entity alone. Each character takes three bytes in
  // UTF-8, so a length of 1000 means 3000 bytes.
  DxfBuilder dxf = begin();
  dxf.section("BLOCKS");
  begin_block(dxf, "T");
  dxf.add(0, mtext ? "MTEXT" : "TEXT").add(8, "0").add_point(10, 0, 0).add_real(40, 0.001).add(1, "x");
  dxf.add(7, style);
  end_block(dxf).end_section();
  return finish(dxf, [&](DxfBuilder& d) { insert(d, "0", "T", 1, 1, 1, side, side, 8.0 / side); });
}

namespace {

// `count` ATTRIBs after an INSERT that announced them (66 = 1), and the SEQEND.
DxfBuilder& attributes_of(DxfBuilder& dxf, uint32_t count, bool by_entity_flag) {
  // Has to follow its INSERT directly, with group 66 already added. The attributes are hidden in
  // one of two ways: by group 60, the invisibility of any entity, or by bit 1 of group 70, the
  // attribute's own flag. Just one is set, so each way can be tried by itself.
  for (uint32_t i = 0; i < count; ++i) {
    const std::string number = std::to_string(i);
    dxf.add(0, "ATTRIB").add(8, "0");
    if (by_entity_flag) dxf.add_int(60, 1);
    dxf.add_point(10, 0, 0)
        .add_real(40, 1)
        .add(1, number)
        .add(2, "T" + number)
        .add_int(70, by_entity_flag ? 0 : 1);
  }
  return dxf.add(0, "SEQEND").add(8, "0");
}

}  // namespace

std::string hidden_attribute_array_with_frame(uint32_t attributes, uint32_t side) {
  DxfBuilder dxf = begin();
  dxf.section("BLOCKS");
  begin_block(dxf, "I");
  dxf.add(0, "OLE2FRAME").add(8, "0").add_int(60, 1).add_point(10, 0, 1).add_point(11, 1, 0);
  line(dxf, "0", 0, 0, 0.001, 0);
  end_block(dxf);
  begin_block(dxf, "O");
  // An array inside an array: two cells 0.002 apart, with the attributes attached to the inner
  // MINSERT. The outer array repeats this side x side times, so each outer cell meets the hidden
  // attributes and two hidden frames.
  insert(dxf, "0", "I", 0, 0, 1, 2, 1, 0.002).add_int(66, 1);
  attributes_of(dxf, attributes, false);
  end_block(dxf).end_section();
  return finish(dxf, [&](DxfBuilder& d) { insert(d, "0", "O", 1, 1, 1, side, side, 8.0 / side); });
}

std::string hidden_attribute_copies(uint32_t attributes, uint32_t rows, uint32_t columns,
                                    bool by_entity_flag) {
  DxfBuilder dxf = begin();
  dxf.section("BLOCKS");
  begin_block(dxf, "X");
  line(dxf, "0", 0, 0, 0.001, 0);
  end_block(dxf);
  begin_block(dxf, "C");
  // "C" has a visible line of its own beside the INSERT with hidden attributes, so a cell draws
  // something whatever becomes of the attributes.
  line(dxf, "0", 0, 0, 0, 0.001);
  insert(dxf, "0", "X", 0, 0).add_int(66, 1);
  attributes_of(dxf, attributes, by_entity_flag);
  end_block(dxf).end_section();
  return finish(dxf, [&](DxfBuilder& d) {
    insert(d, "0", "C", 1, 1, 1, columns, rows, 8.0 / std::max(rows, columns));
  });
}

std::string high_degree_fit_spline_copies(uint32_t points, uint32_t copies) {
  DxfBuilder dxf = begin();
  dxf.section("BLOCKS");
  begin_block(dxf, "S");
  // A spline of degree 31 given by its fit points alone (group 74 and the 11s): no knots or
  // control points are written, so a reader has to work out the curve itself.
  dxf.add(0, "SPLINE").add(8, "0").add_int(70, 8).add_int(71, 31).add_int(74, points);
  for (uint32_t i = 0; i < points; ++i) dxf.add_point(11, i, i % 5);
  end_block(dxf).end_section();
  // Shrinks the fit points of one copy to less than a cell: 100 points and 10 copies give a scale
  // of 0.008, so they span 99 x 0.008 = 0.792 of a spacing of 0.8.
  const double scale = 8.0 / (points * copies);
  return finish(dxf, [&](DxfBuilder& d) { insert(d, "0", "S", 1, 1, scale, copies, 1, 8.0 / copies); });
}

namespace {

// Header extents of (min, min) to (max, max).
DxfBuilder with_extents(double min, double max) {
  DxfBuilder dxf;
  dxf.section("HEADER");
  dxf.add(9, "$EXTMIN").add_point(10, min, min, 0);
  dxf.add(9, "$EXTMAX").add_point(10, max, max, 0);
  return dxf.end_section();
}

// A solid HATCH of one boundary path: a full circle edge of the radius about (x, y).
DxfBuilder& filled_circle(DxfBuilder& dxf, double x, double y, double radius) {
  dxf.add(0, "HATCH").add(8, "0").add_point(10, 0, 0, 0).add_point(210, 0, 0, 1).add(2, "SOLID");
  // One path of one edge: 92 = 1 marks a path made of edges rather than a polyline, and 93 counts
  // them.
  dxf.add_int(70, 1).add_int(71, 0).add_int(91, 1).add_int(92, 1).add_int(93, 1);
  // Edge type 2 is a circular arc; from 0 to 360 degrees it closes on itself, so no second edge is
  // needed.
  dxf.add_int(72, 2).add_point(10, x, y, 0, true).add_real(40, radius).add_real(50, 0).add_real(51, 360);
  dxf.add_int(73, 1);
  return dxf.add_int(97, 0).add_int(75, 0).add_int(76, 1).add_int(98, 0);
}

}  // namespace

// The lines sit 5000 units from their block's origin while the array starts at (1, 1), inside the
// extents of 0 to 100. The smallest x drawn is 5001, so no cell shows a line in view although the
// insertion point is. finish() is not used, hence no other line is there.
std::string array_beyond_extents(uint32_t lines, uint32_t side) {
  DxfBuilder dxf = with_extents(0, 100);
  dxf.section("BLOCKS");
  begin_block(dxf, "B");
  for (uint32_t i = 0; i < lines; ++i) line(dxf, "0", 5000 + 0.1 * i, 0, 5000 + 0.1 * i, 0.5);
  end_block(dxf).end_section();
  dxf.section("ENTITIES");
  insert(dxf, "0", "B", 1, 1, 1, side, side, 1);
  dxf.end_section().eof();
  return dxf.text();
}

std::string filled_hole_array(uint32_t side) {
  DxfBuilder dxf;
  dxf.section("BLOCKS");
  begin_block(dxf, "H");
  // Circles 0.8 wide in cells 1 apart leave a gap of 0.2, so the fills do not touch.
  filled_circle(dxf, 0, 0, 0.4);
  end_block(dxf).end_section();
  dxf.section("ENTITIES");
  insert(dxf, "0", "H", 0, 0, 1, side, side, 1);
  dxf.end_section().eof();
  return dxf.text();
}

namespace {

// A block "B" that `content` fills, `height` high, and `references` INSERTs of it, each an entity of
// its own, 100 to a row.
template <class Content>
std::string block_references(uint32_t references, double height, Content content) {
  DxfBuilder dxf;
  dxf.section("BLOCKS");
  begin_block(dxf, "B");
  content(dxf);
  end_block(dxf).end_section();
  dxf.section("ENTITIES");
  // The integer division picks the row and the remainder the column: reference 250 with height 3
  // lands at (100, 6). Columns are 2 apart, so content up to 2 wide stays clear of its neighbour.
  for (uint32_t i = 0; i < references; ++i) insert(dxf, "0", "B", 2.0 * (i % 100), height * (i / 100));
  dxf.end_section().eof();
  return dxf.text();
}

}  // namespace

std::string line_block_references(uint32_t lines, uint32_t references) {
  // The block's lines lie at y = 0 to lines - 1, so a row height of `lines` keeps one row from
  // falling on the next.
  return block_references(references, lines, [&](DxfBuilder& dxf) {
    for (uint32_t i = 0; i < lines; ++i) line(dxf, "0", 0, i, 1, i);
  });
}

std::string mixed_arrays(const MixedArrays& sizes) {
  // Inside: extents beyond the polylines' reach (10 (vertices - 1) + 0.3 side) and the texts' (5/3
  // of a height a line below their cells).
  const double reach = 10.0 * sizes.vertices + 0.3 * sizes.side + 2.0 * sizes.lines;
  // With 4 vertices, side 10 and 5 lines the reach is 40 + 3 + 10 = 53, so the extents run from
  // -53 to 53. Otherwise they are 0 to 100, which large arrays may outgrow.
  DxfBuilder dxf = sizes.inside ? with_extents(-reach, reach) : with_extents(0, 100);
  dxf.section("BLOCKS");
  begin_block(dxf, "P");
  dxf.add(0, "LWPOLYLINE").add(8, "0").add_int(90, sizes.vertices).add_int(70, 0);
  for (uint32_t i = 0; i < sizes.vertices; ++i) dxf.add_point(10, 10.0 * i, 0.5 * (i % 2), 0, true);
  end_block(dxf);
  begin_block(dxf, "T");
  std::string contents;
  // The break goes before each line but the first: 3 lines give "ab\Pab\Pab", with no empty line
  // at the end.
  for (uint32_t i = 0; i < sizes.lines; ++i) contents += i == 0 ? "ab" : "\\Pab";
  dxf.add(0, "MTEXT").add(8, "0").add_point(10, 0, 0).add_real(40, 1).add(1, contents);
  end_block(dxf);
  begin_block(dxf, "F");
  filled_circle(dxf, 0, 0, 0.3);
  end_block(dxf).end_section();
  dxf.section("ENTITIES");
  // The polylines advance 10 a vertex and the cells only 0.3, so the copies overlap heavily. The
  // filled circles below overlap too, being 0.6 wide at a spacing of 0.2.
  insert(dxf, "0", "P", 0, 0, 1, sizes.side, sizes.side, 0.3);
  insert(dxf, "0", "T", 0, 0, 1, sizes.text_side, sizes.text_side, 0.7);
  insert(dxf, "0", "F", 0, 0, 1, sizes.fill_side, sizes.fill_side, 0.2);
  dxf.end_section().eof();
  return dxf.text();
}

std::string polyline_block_references(uint32_t polylines, uint32_t references) {
  return block_references(references, polylines, [&](DxfBuilder& dxf) {
    for (uint32_t p = 0; p < polylines; ++p) {
      // Closed zigzags of ten vertices, 0.9 wide and 0.5 high. Each takes its own unit of height,
      // so the block is as high as it has polylines, the row height passed above.
      dxf.add(0, "LWPOLYLINE").add(8, "0").add_int(90, 10).add_int(70, 1);
      for (int i = 0; i < 10; ++i) dxf.add_point(10, 0.1 * i, p + 0.5 * (i % 2), 0, true);
    }
  });
}

namespace {

// A pattern HATCH of one family over the square of `side` from the origin: its lines at `degrees`
// through `base`, `spacing` apart, with the dash list (none: continuous).
std::string square_pattern_hatch(double side, double degrees, korvidan::Vector2 base, double spacing,
                                 std::initializer_list<double> dashes) {
  DxfBuilder dxf = with_extents(0, side);
  dxf.section("ENTITIES");
  dxf.add(0, "HATCH").add(8, "0").add_point(10, 0, 0, 0).add_point(210, 0, 0, 1).add(2, "FLOOR");
  dxf.add_int(70, 0).add_int(71, 0).add_int(91, 1).add_int(92, 2).add_int(72, 0).add_int(73, 1);
  dxf.add_int(93, 4);
  for (const auto& [x, y] : {std::pair{0.0, 0.0}, {side, 0.0}, {side, side}, {0.0, side}})
    dxf.add_point(10, x, y, 0, true);
  dxf.add_int(97, 0).add_int(75, 0).add_int(76, 1).add_real(52, 0).add_real(41, 1).add_int(77, 0);
  const double r = degrees * 3.141592653589793 / 180;
  dxf.add_int(78, 1).add_real(53, degrees).add_real(43, base.x).add_real(44, base.y);
  // The spacing turned to stand at right angles to the lines: straight up at 0 degrees, and
  // (-0.707, 0.707) times the spacing at 45.
  dxf.add_real(45, -spacing * std::sin(r)).add_real(46, spacing * std::cos(r));
  dxf.add_int(79, static_cast<int>(dashes.size()));
  // A positive length is a stroke and a negative one a gap; a count of 0 above makes the line
  // continuous.
  for (const double dash : dashes) dxf.add_real(49, dash);
  dxf.add_int(98, 0);
  dxf.end_section().eof();
  return dxf.text();
}

}  // namespace

std::string dashed_hatch_floor(double side, double spacing, double dash) {
  // Starting half a spacing up keeps the lines off the square's edges: side 10 and spacing 1 put
  // ten lines at 0.5 to 9.5. Strokes and gaps are equal, so a dash of 0.1 gives 50 strokes a line,
  // 500 in all.
  return square_pattern_hatch(side, 0, {0, spacing / 2}, spacing, {dash, -dash});
}

std::string diagonal_hatch_slab(double side, double spacing) {
  // The lines run parallel to the diagonal through the origin. The square measures 1.414 x side
  // across them, so side 10 at spacing 1 is crossed by 15 lines, up to 7 on either side of the
  // diagonal.
  return square_pattern_hatch(side, 45, {0, 0}, spacing, {});
}

std::string frame_array(uint32_t side) {
  DxfBuilder dxf;
  dxf.section("BLOCKS");
  begin_block(dxf, "F");
  // Just the description and two opposite corners, (0, 1) and (1, 0), are written, with no
  // embedded data. The frame fills a unit square, so in cells 1 apart the frames meet edge to
  // edge.
  dxf.add(0, "OLE2FRAME")
      .add(8, "0")
      .add_int(70, 2)
      .add(3, "Picture")
      .add_point(10, 0, 1)
      .add_point(11, 1, 0);
  end_block(dxf).end_section();
  dxf.section("ENTITIES");
  insert(dxf, "0", "F", 0, 0, 1, side, side, 1);
  dxf.end_section().eof();
  return dxf.text();
}

std::string text_array(uint32_t side, uint32_t characters) {
  DxfBuilder dxf;
  dxf.section("BLOCKS");
  begin_block(dxf, "T");
  dxf.add(0, "TEXT").add(8, "0").add_point(10, 0, 0).add_real(40, 1).add(1, std::string(characters, 'x'));
  end_block(dxf).end_section();
  dxf.section("ENTITIES");
  // Rows 2 apart leave room for a text 1 high, while a long text runs on over the cells to its
  // right.
  insert(dxf, "0", "T", 0, 0, 1, side, side, 2);
  dxf.end_section().eof();
  return dxf.text();
}

namespace {

// The header of a pattern HATCH of `paths` boundary paths in the model space, which `boundary`
// writes, and its families: each a line at `degrees` through the base point, the offset between
// lines, and the dash list (none: continuous).
struct PatternFamily {
  double degrees;
  korvidan::Vector2 base;
  // Written as it stands, in the drawing's axes and not along the line's direction, so a turned
  // pattern has to turn its offsets as well.
  korvidan::Vector2 offset;
  std::vector<double> dashes;
};

// `boundary` must write exactly `paths` paths, each complete with its closing group 97, since the
// count is written before it runs. No header is written, so these drawings state no extents.
template <class Boundary>
std::string pattern_hatch(const char* name, int pattern_type, uint32_t paths, Boundary boundary,
                          const std::vector<PatternFamily>& families) {
  DxfBuilder dxf;
  dxf.section("ENTITIES");
  dxf.add(0, "HATCH").add(8, "0").add_point(10, 0, 0, 0).add_point(210, 0, 0, 1).add(2, name);
  dxf.add_int(70, 0).add_int(71, 0).add_int(91, paths);
  boundary(dxf);
  dxf.add_int(75, 0).add_int(76, pattern_type).add_real(52, 0).add_real(41, 1).add_int(77, 0);
  dxf.add_int(78, static_cast<int>(families.size()));
  for (const PatternFamily& f : families) {
    dxf.add_real(53, f.degrees).add_real(43, f.base.x).add_real(44, f.base.y);
    dxf.add_real(45, f.offset.x).add_real(46, f.offset.y).add_int(79, static_cast<int>(f.dashes.size()));
    for (const double dash : f.dashes) dxf.add_real(49, dash);
  }
  dxf.add_int(98, 0);
  dxf.end_section().eof();
  return dxf.text();
}

// One polyline boundary path of the points, closed.
void polygon_path(DxfBuilder& dxf, std::initializer_list<korvidan::Vector2> points) {
  // The path is flagged as closed (73 = 1), so the first point is not repeated at the end, and 72
  // = 0 says that no bulges follow the points.
  dxf.add_int(92, 2).add_int(72, 0).add_int(73, 1).add_int(93, static_cast<int>(points.size()));
  for (const korvidan::Vector2 p : points) dxf.add_point(10, p.x, p.y, 0, true);
  dxf.add_int(97, 0);
}

// The point turned by the angle (cosine c, sine s) about the origin.
korvidan::Vector2 turned(korvidan::Vector2 p, double c, double s) {
  return {c * p.x - s * p.y, s * p.x + c * p.y};
}

}  // namespace

std::string brick_hatch_band(double length, double height, double scale, double degrees) {
  const double r = degrees * 3.141592653589793 / 180;
  const double c = degrees == 0 ? 1 : std::cos(r);
  const double s = degrees == 0 ? 0 : std::sin(r);
  const double course = 5 * scale;
  const double brick = 16 * scale;
  // The first family draws the bed joints, the second the upright joints, one course long and one
  // course apart. Its offset of half a brick along and one course up staggers them: at scale 1 and
  // 0 degrees one joint stands at x = 4 from y = 1.25 to 6.25, the next at x = 12 from 6.25 to
  // 11.25.
  const std::vector<PatternFamily> families = {
      {degrees, turned({brick / 4, course / 4}, c, s), turned({0, course}, c, s), {}},
      {degrees + 90,
       turned({brick / 4, course / 4}, c, s),
       turned({brick / 2, course}, c, s),
       {course, -course}},
  };
  return pattern_hatch(
      "BRICKS", 1, 1,
      [&](DxfBuilder& dxf) {
        // Only the pattern turns with `degrees`; the band keeps its sides along the axes.
        polygon_path(dxf, {{0, 0}, {length, 0}, {length, height}, {0, height}});
      },
      families);
}

std::string far_triangles_hatch(double reach) {
  return pattern_hatch("_USER", 0, 2,
                       [&](DxfBuilder& dxf) {
                         // The two triangles are 2048 high and 1 wide, with an empty stretch of 2
                         // x reach between them. The pattern lines are level and 1 apart, so for a
                         // reach of 1000 about 2000 of them pass between the triangles without
                         // crossing either.
                         polygon_path(dxf, {{0, -reach - 2048}, {1, -reach - 2048}, {0, -reach}});
                         polygon_path(dxf, {{0, reach}, {1, reach}, {0, reach + 2048}});
                       },
                       {{0, {0, 0}, {0, 1}, {}}});
}

namespace {

// A MINSERT of side x side cells 1 apart of a block of one LINE, after what `dxf` holds.
std::string line_array_after(DxfBuilder dxf, uint32_t side) {
  // The builder is taken by value and must be empty or have its sections closed, since a new
  // section starts at once.
  dxf.section("BLOCKS");
  begin_block(dxf, "L");
  line(dxf, "0", 0, 0, 0.5, 0.5);
  end_block(dxf).end_section();
  dxf.section("ENTITIES");
  insert(dxf, "0", "L", 0, 0, 1, side, side, 1);
  dxf.end_section().eof();
  return dxf.text();
}

}  // namespace

std::string line_array(uint32_t side) {
  // An empty builder means no header, so this array comes without stated extents.
  return line_array_after(DxfBuilder(), side);
}

std::string triangle_fill_array(uint32_t side) {
  DxfBuilder dxf;
  dxf.section("BLOCKS");
  begin_block(dxf, "F");
  dxf.add(0, "HATCH").add(8, "0").add_point(10, 0, 0, 0).add_point(210, 0, 0, 1).add(2, "SOLID");
  dxf.add_int(70, 1).add_int(71, 0).add_int(91, 1);
  // A right triangle with legs of 0.5, the fewest corners a fill can have; at a spacing of 1 the
  // copies stay apart.
  polygon_path(dxf, {{0, 0}, {0.5, 0}, {0, 0.5}});
  dxf.add_int(75, 0).add_int(76, 1).add_int(98, 0);
  end_block(dxf).end_section();
  dxf.section("ENTITIES");
  insert(dxf, "0", "F", 0, 0, 1, side, side, 1);
  dxf.end_section().eof();
  return dxf.text();
}

std::string arcs_beside_kept_lines(uint32_t arcs, uint32_t placements, uint32_t references) {
  DxfBuilder dxf = begin();
  dxf.section("BLOCKS");
  begin_block(dxf, "A");
  // The short line lies at the block's origin while the arcs are centred a million units off on
  // both axes. One block therefore holds content near its placement and content far from it, and a
  // copy cannot be judged as a whole by either.
  line(dxf, "0", 0, 0, 0.001, 0);
  for (uint32_t i = 0; i < arcs; ++i) {
    dxf.add(0, "ARC").add(8, "0").add_point(10, 1e6, 1e6, 0).add_real(40, 1 + 0.37 * i);
    dxf.add_real(50, 0).add_real(51, 10 + 0.3 * (i % 1000));
  }
  end_block(dxf);
  begin_block(dxf, "B");
  for (uint32_t i = 0; i < placements; ++i) insert(dxf, "0", "A", 0.001 * i, 0);
  end_block(dxf).end_section();
  return finish(dxf, [&](DxfBuilder& d) {
    for (uint32_t i = 0; i < references; ++i) insert(d, "0", "B", 1 + 0.01 * i, 2);
  });
}

std::string line_array_seen_at_last_cell(uint32_t side) {
  // The extents frame the last cell alone. For side 10 they run from 8.75 to 9.75; the last line
  // goes from 9 to 9.5 on both axes, while the cells before it in a row or column end at 8.5.
  return line_array_after(with_extents(side - 1.25, side - 0.25), side);
}

}  // namespace work_drawings
