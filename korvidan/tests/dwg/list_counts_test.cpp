// Every list of the record readers whose count is a BL, read with one element more than the
// 100,000 that lists used to be cut at: the list keeps every element the record holds, its last
// one as written, and the fields after it are read from their own bits. Each record ends with a
// marker in its data stream and one in its handle stream, read back after the reader returns. The
// file is long because it is one table, with a row for every such list.

#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <set>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include "korvidan/io/dwg/dwg_stream_readers/object_reader/common_data.h"
#include "korvidan/io/dwg/dwg_stream_readers/object_reader/entities/hatches.h"
#include "korvidan/io/dwg/dwg_stream_readers/object_reader/entities/images.h"
#include "korvidan/io/dwg/dwg_stream_readers/object_reader/entities/inserts_polylines.h"
#include "korvidan/io/dwg/dwg_stream_readers/object_reader/entities/leaders.h"
#include "korvidan/io/dwg/dwg_stream_readers/object_reader/entities/mleader_context.h"
#include "korvidan/io/dwg/dwg_stream_readers/object_reader/entities/mlines_meshes.h"
#include "korvidan/io/dwg/dwg_stream_readers/object_reader/entities/modeler_geometry.h"
#include "korvidan/io/dwg/dwg_stream_readers/object_reader/entities/proxies_lights.h"
#include "korvidan/io/dwg/dwg_stream_readers/object_reader/entities/splines.h"
#include "korvidan/io/dwg/dwg_stream_readers/object_reader/entities/tables.h"
#include "korvidan/io/dwg/dwg_stream_readers/object_reader/entities/texts.h"
#include "korvidan/io/dwg/dwg_stream_readers/object_reader/objects.h"
#include "korvidan/io/dwg/dwg_stream_readers/object_reader/objects/block_visibility.h"
#include "korvidan/io/dwg/dwg_stream_readers/object_reader/objects/geodata_material.h"
#include "korvidan/io/dwg/dwg_stream_readers/object_reader/objects/layouts.h"
#include "korvidan/io/dwg/dwg_stream_readers/object_reader/objects/table_cells.h"
#include "korvidan/io/dwg/dwg_stream_readers/object_reader/objects/table_content.h"
#include "korvidan/io/dwg/dwg_stream_readers/object_reader/objects/xrecords.h"
#include "korvidan/io/dwg/dwg_stream_readers/object_reader/tables.h"
#include "korvidan/tests/acis/acis_test_support.h"
#include "testing/dwg_build_fixture.h"
#include "testing/entity_record.h"
#include "testing/record_writer.h"

namespace korvidan {
namespace list_counts_test {

using namespace object_reader;
using orvane::testing::BitWriter;
using orvane::testing::embedded_line;
using orvane::testing::FramedRecord;
using orvane::testing::ObjectCommonSpec;
using orvane::testing::RecordWriter;

// One element more than the lists were cut at.
constexpr int32_t kCount = 100001;
// As a BS, 1234 takes its two code bits and then all 16 bits, because only 0, 256 and values up to
// 255 have a shorter form. A stream that stands a few bits off is therefore unlikely to yield it
// by chance, while a marker of 0 would match the two-bit zeros that much of the filler consists
// of.
constexpr int16_t kDataMarker = 1234;
// This value differs from every other handle written in this file, so a handle stream that is one
// or more handles short or long cannot return it by accident. It is two bytes long, while the
// table's filler handles fit in one.
constexpr uint64_t kHandleMarker = 0x7A7A;

// `n` zero fields of the kinds whose zero takes the two bits 10: BD 0.0, BL 0 and BS 0 (a T of
// length 0 too, before R2007).
void zeros(BitWriter& d, int n) {
  // The caller must know that each of the `n` fields is a BD, BL or BS. A raw double, a single
  // bit, a raw byte or a handle has another width, and using this for one of them would shift
  // every field after it. Twelve such fields take 24 bits.
  for (int i = 0; i < n; ++i) d.write_bits(2, 2);
}

// The last element of a list, or a default one (and a failure) when the list is empty.
template <class List>
typename List::value_type last(const List& list) {
  // The failure is recorded without leaving the function, since a fatal gtest assertion needs a
  // function that returns void. The caller goes on with its other checks.
  EXPECT_FALSE(list.empty());
  // Calling back() on an empty list is undefined, so an empty list yields a value-initialised
  // element. The comparison in the row then most likely fails as well, next to the failure
  // recorded above.
  return list.empty() ? typename List::value_type{} : list.back();
}

// `count` elements: count - 1 by `filler`, then the last by `last`.
template <class Filler, class Last>
void elements(int32_t count, Filler filler, Last last) {
  // Counting from 1 leaves the final element to `last`: for kCount, `filler` runs 100,000 times
  // and `last` once, and for a count of 1 `filler` does not run at all.
  for (int32_t i = 1; i < count; ++i) filler();
  // This runs whatever the count is, so a count of 0 would still write one element that no stored
  // count covers. Helpers that may be given 0 test for it before they call this function.
  last();
}

// The plot settings part of a LAYOUT of R2004, every field zero, no plot view.
void write_zero_plot_settings(RecordWriter& w) {
  // These are 29 fields of two bits each, 58 bits in all. The LAYOUT's own fields start directly
  // after them, so a wrong number here would show up as a wrong viewport count.
  zeros(w.data(), 29);
  // The null plot view goes to the handle stream. It has to be written before the handles of the
  // LAYOUT itself, because handles are read back in the order they were written, apart from the
  // data fields.
  w.handle(5, 0);
}

// The cell style of table content: type, then no data flags.
void no_style(BitWriter& d) {
  // With the flags at 0 the style ends after these four bits. A flag that is set would call for
  // further fields, which the callers do not write.
  zeros(d, 2);
}

// An R2004 MULTILEADER annotation context with no roots, text or block; zeros throughout.
void write_empty_mleader_context(BitWriter& d) {
  // The first of the twelve is the root count; the other eleven are the fields that
  // write_context_tail writes after the roots. The two functions have to stay in step.
  zeros(d, 12);
  d.write_bit(false);  // no text
  d.write_bit(false);  // no block
  zeros(d, 9);
  d.write_bit(false);
}

// The head of an R2004 MULTILEADER annotation context with one root that has `breaks` breaks
// (zeros, the last from (1, 2, 3)) and then `lines` lines written by `line`.
template <class Line>
void write_one_root(BitWriter& d, int32_t breaks, int32_t lines, Line line) {
  // There is one root, so rows that use this helper look for their list under roots.at(0). The
  // context still needs write_context_tail after it to be complete.
  d.write_bit_long(1);
  d.write_bit(true);
  d.write_bit(false);
  zeros(d, 6);
  // The break count stands directly before its breaks. Rows that test another list pass 0, which
  // leaves only the count here.
  d.write_bit_long(breaks);
  // The test for 0 is needed because elements() writes its last element even when the count is 0.
  if (breaks > 0)
    elements(
        breaks, [&] { zeros(d, 6); },
        [&] {
          // A break is two points, its start and then its end, six BD in all. Only the start of
          // the last break is set, and the row compares that start with (1, 2, 3).
          d.write_3bd(1, 2, 3);
          zeros(d, 3);
        });
  d.write_bit_long(0);
  // The landing distance follows the whole list of breaks. Reading back 0.5 shows that the reader
  // took exactly as many breaks as the count said.
  d.write_bit_double(0.5);
  d.write_bit_long(lines);
  // `line` is told whether it writes the last line, so that it can mark that one. With 0 lines it
  // is not called, and a row about breaks can pass an empty lambda.
  for (int32_t i = 0; i < lines; ++i) line(i + 1 == lines);
}

// The rest of an R2004 annotation context after its roots: zeros, no text, no block.
void write_context_tail(BitWriter& d) {
  // These are the same eleven fields that write_empty_mleader_context writes after its root count.
  // The count itself is left out, because the caller has already written it along with the roots.
  zeros(d, 11);
  d.write_bit(false);
  d.write_bit(false);
  zeros(d, 9);
  d.write_bit(false);
}

// An R2004 modeler geometry without ACIS data whose wireframe part `wireframe` writes, ending with
// the end flag.
template <class Wireframe>
void write_wireframe_geometry(BitWriter& d, Wireframe wireframe) {
  d.write_bit(true);  // no ACIS data
  d.write_bit(true);  // wireframe present
  d.write_bit(false);
  d.write_bit_long(0);
  // The callback starts with one bit that says whether wires follow. If it is set, the wire count
  // and the wires come next, and in both cases the silhouette count ends the part. The callback
  // has to write all of it.
  wireframe();
  // The flag comes directly after the wireframe part, and the rows expect it to be true. It is
  // therefore the first sign of a reader that took too few or too many wires, points or
  // silhouettes.
  d.write_bit(true);  // end flag
}

// One ACIS wire of R2004 with `points` points (zeros, the last (1, 2, 3)) and index `index`.
void write_wire(BitWriter& d, int32_t index, int32_t points) {
  d.write_raw_char(1);
  zeros(d, 2);
  // The index tells the wires apart: the fillers have 0 and the last wire has 9.
  d.write_bit_long(index);
  d.write_bit_long(points);
  // A wire without points ends its point list at the count. The guard keeps elements() from adding
  // a point that the count does not cover.
  if (points > 0)
    elements(
        points, [&] { zeros(d, 3); }, [&] { d.write_3bd(1, 2, 3); });
  d.write_bit(false);
}

// An embedded LINE as a surface stores it: its type code, its size in bits, then the bits.
void write_surface_line(BitWriter& d, const BitWriter& line) {
  // 19 is the type code of a LINE, the same one under which the LINE entities of the drawing are
  // stored.
  d.write_bit_long(19);
  // The size is a count of bits and not of bytes, so an embedded entity can end in the middle of a
  // byte and the next one starts at the very next bit. The row that uses this relies on it to make
  // an entity of exactly 100,001 bits.
  d.write_bit_long(static_cast<int32_t>(line.bit_count()));
  orvane::testing::append_bits(d, line);
}

// The fields of an R2004 hatch up to its boundary paths: not a gradient, zeros, then the solid fill
// and associative bits.
void write_hatch_head(BitWriter& d) {
  // A count of gradient colours stands after these six fields even when the hatch is not a
  // gradient. The row for gradient colours writes this head by hand, because it needs a count
  // other than 0 there.
  zeros(d, 6);
  d.write_bit_long(0);  // gradient colours
  zeros(d, 1);          // gradient name
  zeros(d, 4);          // elevation, extrusion
  zeros(d, 1);          // pattern name
  // A solid fill has no pattern angle, scale or definition lines after the boundary paths.
  // write_hatch_tail writes none, so the two functions only fit together while this bit is true.
  d.write_bit(true);    // solid fill
  d.write_bit(false);
}

// The fields of an R2004 solid hatch after its boundary paths, with `seeds` seed points (zeros, the
// last (7, 8)).
void write_hatch_tail(BitWriter& d, int32_t seeds) {
  // These are the style and the pattern type. No pixel size follows them, so this tail is only
  // right when no boundary path has the flag 0x4; the row with such a path writes its own tail.
  zeros(d, 2);
  // The seed points are the last list of the hatch. With a count of 1, elements() writes only (7,
  // 8), which rows about earlier lists use as their check that the reader is still in step.
  d.write_bit_long(seeds);
  if (seeds > 0)
    elements(
        seeds, [&] { d.write_2rd(0, 0); }, [&] { d.write_2rd(7, 8); });
}

// A hatch edge path with one spline edge whose knots, control points and fit points (R2010+) are
// written by the three callbacks, ended by a boundary-object count of 3.
void write_spline_path(RecordWriter& w, int32_t knots, int32_t controls, int32_t fits) {
  auto& d = w.data();
  d.write_bit_long(0);  // an edge path
  d.write_bit_long(1);
  // Edge type 4 is a spline. Its degree follows, then the rational and periodic bits. Since
  // rational is false, the control points below are written without weights.
  d.write_raw_char(4);
  d.write_bit_long(3);
  d.write_bit(false);
  d.write_bit(false);
  // Both counts are stored before either list. A reader that cuts the knots short would then take
  // the remaining knots for control points, and the boundary-object count at the end would be
  // wrong.
  d.write_bit_long(knots);
  d.write_bit_long(controls);
  if (knots > 0)
    elements(
        knots, [&] { zeros(d, 1); }, [&] { d.write_bit_double(0.5); });
  // Control points are raw doubles, 128 bits each even when zero, whereas a zero knot takes only
  // two bits.
  if (controls > 0)
    elements(
        controls, [&] { d.write_2rd(0, 0); }, [&] { d.write_2rd(7, 8); });
  // The fit count exists only from R2010 on. For an older version `fits` is ignored, which is why
  // the row for fit points uses AC1024 while its neighbours use AC1018.
  if (w.format_class() >= DwgFormatClass::R2010Plus) {
    d.write_bit_long(fits);
    if (fits > 0) {
      elements(
          fits, [&] { d.write_2rd(0, 0); }, [&] { d.write_2rd(7, 8); });
      // The start and end tangents are stored only when there are fit points. The end tangent (0,
      // 1) is read back by the row as the field after the list.
      d.write_2rd(1, 0);
      d.write_2rd(0, 1);
    }
  }
  // This count is the field that the rows check after the spline. No boundary handles are written
  // for it, so the path ends here.
  d.write_bit_long(3);
}

const HatchSplineEdge& spline_edge(const object_reader::HatchBoundaryPath& path) {
  // Both at() and std::get throw when the path has no edge or an edge of another kind. The tests
  // catch these as std::exception, so one bad row does not stop the others. The reference points
  // into `path`, which the caller has to keep alive.
  return std::get<HatchSplineEdge>(path.edges.at(0));
}

// An R2004 LWPOLYLINE with `flags` and kCount vertices: every point (0, 0) but the last (7, 8).
void write_lwpolyline(BitWriter& d, uint16_t flags, int32_t bulges, int32_t ids, int32_t widths) {
  // The flags decide which of the counts below exist. A caller has to set a flag and pass its
  // count together: a count above 0 without its flag would write a list that the reader does not
  // know about.
  d.write_bit_short(static_cast<int16_t>(flags));
  d.write_bit_long(kCount);
  // All the counts stand before the first point, and the lists follow in the same order after the
  // last one. A list cut too early would therefore leave the reader inside the points when it
  // looks for bulges.
  if ((flags & kLwPolylineHasBulges) != 0) d.write_bit_long(bulges);
  if ((flags & kLwPolylineHasVertexIds) != 0) d.write_bit_long(ids);
  if ((flags & kLwPolylineHasWidths) != 0) d.write_bit_long(widths);
  // The first point has no predecessor to refer to, so it is stored as two raw doubles, 128 bits.
  // Each later point is stored relative to the one before it.
  d.write_2rd(0, 0);
  // Starting at 2 leaves out the first and the last point, so the loop writes 100,001 - 2 = 99,999
  // points.
  for (int32_t i = 2; i < kCount; ++i) {
    // A coordinate equal to its default takes two bits, so a repeated point costs four. The test
    // on the read's allowance counts on this width when it turns a distance in the stream into a
    // number of points.
    d.write_bit_double_with_default(0, 0);
    d.write_bit_double_with_default(0, 0);
  }
  // The default has to be the coordinate of the previous point, here 0, because the reader uses
  // the point it has just read as the default. 7 and 8 differ from it and so are really stored.
  d.write_bit_double_with_default(7, 0);
  d.write_bit_double_with_default(8, 0);
  if (bulges > 0)
    elements(
        bulges, [&] { zeros(d, 1); }, [&] { d.write_bit_double(0.5); });
  if (ids > 0)
    elements(
        ids, [&] { zeros(d, 1); }, [&] { d.write_bit_long(77); });
  // Widths come in pairs, a start and an end width for each vertex, so the count is the number of
  // pairs and not of doubles. The last pair has two different values, so a swapped or shifted pair
  // is noticed.
  if (widths > 0)
    elements(
        widths, [&] { zeros(d, 2); },
        [&] {
          d.write_bit_double(0.5);
          d.write_bit_double(0.25);
        });
}

// A cell of an R2004 table before R2010: type 0 (a text cell with a handle, so no text), zeros, and
// no overrides; `rotation` tells the last one apart.
void write_legacy_cell(RecordWriter& w, double rotation) {
  auto& d = w.data();
  zeros(d, 1);
  d.write_raw_char(0);
  d.write_bit(false);
  d.write_bit(false);
  zeros(d, 2);
  // In a one-dimensional table of 100,001 cells only the last rotation is not 0. Reading 0.5 from
  // the last cell shows that the reader reached it and did not stop or slip before it.
  d.write_bit_double(rotation);
  // The handle is not null, and that is what tells the reader that no text is stored in the cell.
  // A null handle would call for a text field here.
  w.handle(5, 0x60);
  d.write_bit(false);
}

// An R2004 table before R2010 of `columns` by `rows` cells, all of them written, then table overrides
// with the title bit (flags 0x1, title suppressed) and no border overrides.
void write_legacy_table(RecordWriter& w, int32_t columns, int32_t rows) {
  auto& d = w.data();
  d.write_3bd(0, 0, 0);
  // The two bits 11 say that all three scale factors are 1, so no scale is stored. The rotation
  // and the extrusion follow as four zeros.
  d.write_bits(3, 2);
  zeros(d, 4);
  d.write_bit(false);
  w.handle(5, 0x90);
  zeros(d, 4);
  d.write_bit_long(columns);
  d.write_bit_long(rows);
  // One width for each column and one height for each row: for 100,001 columns and one row that is
  // 100,002 fields. The cells come only after all of them.
  zeros(d, columns + rows);
  w.handle(5, 0x80);
  // The product is formed in 64 bits, since two int32_t counts could overflow when multiplied. The
  // rows of this file use 100,001 by 1 and 1 by 100,001, which gives the same number of cells.
  const int64_t cells = int64_t{columns} * rows;
  for (int64_t i = 1; i < cells; ++i) write_legacy_cell(w, 0);
  write_legacy_cell(w, 0.5);
  // From here on come the overrides, which the rows check as the fields after the cells. The title
  // bit is read back as title_suppressed, so a reader that is out of step by one cell loses it.
  d.write_bit(true);
  d.write_bit_long(0x1);
  d.write_bit(true);
  // Three bits, each saying that a group of border overrides is absent. They are the end of the
  // record's own fields, and the marker follows at once.
  d.write_bit(false);
  d.write_bit(false);
  d.write_bit(false);
}

// The fields of a newer R2010 table entity before its table content: the insert, the byte, handle
// and two values.
void write_content_table_head(RecordWriter& w) {
  // The insert part matches the one in write_legacy_table. What follows it differs, because the
  // newer table stores its cells as table content.
  auto& d = w.data();
  d.write_3bd(0, 0, 0);
  d.write_bits(3, 2);
  zeros(d, 4);
  d.write_bit(false);
  w.handle(5, 0x90);
  d.write_raw_char(0);
  w.handle(5, 0);
  zeros(d, 1);
  d.write_bit(false);
}

// Table content with no columns, rows, fields, style or merged ranges.
void write_empty_table_content(RecordWriter& w) {
  w.text("");
  w.text("");
  zeros(w.data(), 2);  // columns, rows
  zeros(w.data(), 1);  // field handles
  no_style(w.data());
  zeros(w.data(), 1);  // merged ranges
  // The table style is the last handle of the content. Rows about other lists compare it with 0x80
  // to see that the handle stream is still in step.
  w.handle(5, 0x80);
}

// A column of table content: its name, a custom value and `items` custom items, no style, its style
// id and `width` (a raw double, which also pays for what the column keeps).
void write_content_column(RecordWriter& w, int32_t items, double width) {
  auto& d = w.data();
  // The strings are written with w.text(), which leaves it to the writer where a string belongs.
  // From R2007 on strings lie in a stream of their own, so two data bits would be right only for
  // older versions.
  w.text("");
  zeros(d, 1);
  d.write_bit_long(items);
  // Names of eight characters: what an item keeps is paid for by its bytes in the record.
  for (int32_t i = 0; i < items; ++i) {
    // The last name has the same length as the others, so every item takes the same space in the
    // record and only the content tells the last one apart.
    w.text(i + 1 == items ? "lastitem" : "someitem");
    zeros(d, 1);  // a cell value of data type 0: a long
    // The values start at 1000, above the 255 that fit the short form, so each takes a full 32
    // bits. That adds to the bytes that the record has to show for each item.
    d.write_bit_long(1000 + i);
  }
  no_style(d);
  zeros(d, 1);
  // 2.5 and 7.5, the widths in use, have no short form, unlike 0 and 1, so each takes 64 bits. The
  // width is also the last field of the column, which makes it the check for the items before it.
  d.write_bit_double(width);
}

// A cell of table content with `contents` contents (each a text value of 24 bytes, the last one's
// starting "last", with `attributes` attributes) and `geometries` geometry entries; raw values and
// the texts pay for what the cell keeps.
void write_content_cell(RecordWriter& w, int32_t contents, int32_t attributes, int32_t geometries,
                        uint32_t marker) {
  auto& d = w.data();
  // The marker is read back as the cell's state flags. A row with many cells gives the last one 9
  // and the others 0x1234567, which needs a full BL.
  d.write_bit_long(static_cast<int32_t>(marker));
  w.text("");
  // The value is only there to take up a full 32 bits. The rows do not compare it.
  d.write_bit_long(0x12345678);
  zeros(d, 1);  // custom items
  zeros(d, 1);  // no linked data
  d.write_bit_long(contents);
  for (int32_t i = 0; i < contents; ++i) {
    d.write_bit_long(1);
    // 4 is the data type of a text value. The length and the bytes of the text follow it in the
    // data stream and not as a T field.
    d.write_bit_long(4);
    // Both texts have 23 characters, 24 bytes with the ending zero, so all contents are of one
    // size whichever is written.
    const std::string text = i + 1 == contents ? "last content's own text" : "some content's own text";
    // The stored size includes the ending zero, so it is one more than the length of the string:
    // 23 + 1 = 24.
    d.write_bit_long(static_cast<int32_t>(text.size() + 1));
    for (const char c : text) d.write_raw_char(static_cast<uint8_t>(c));
    d.write_raw_char(0);
    // Every content repeats the full attribute list. Rows therefore enlarge one of the two counts
    // only: many contents without attributes, or one content with many.
    d.write_bit_long(attributes);
    for (int32_t j = 0; j < attributes; ++j) {
      w.handle(5, 0x45);
      w.text(j + 1 == attributes ? "last" : "attribute");
      d.write_bit_long(j);
    }
    // Without this field the reader would take the next content's type for the format. It follows
    // the attributes, so it also moves when their number is misread.
    zeros(d, 1);  // no content format
  }
  no_style(d);
  zeros(d, 1);  // style id
  // The geometry is announced by a flag of 0 or 1. The real number of entries follows later, after
  // three values and a handle.
  d.write_bit_long(geometries != 0 ? 1 : 0);
  if (geometries != 0) {
    zeros(d, 3);
    w.handle(5, 0);
    d.write_bit_long(geometries);
    for (int32_t i = 0; i < geometries; ++i) {
      d.write_3bd(1, 2, 3);
      zeros(d, 3);
      zeros(d, 4);
      // The flags are the last value of an entry. 9 marks the last entry and a full-size filler
      // value marks the others, so the reader has to arrive at the right entry to return 9.
      d.write_bit_long(i + 1 == geometries ? 9 : 0x1234567);
    }
  }
}

// Table content of one column and one row of `cells` cells, the cells written by `cell`.
template <class Cell>
void write_content_grid(RecordWriter& w, int32_t cells, Cell cell) {
  auto& d = w.data();
  w.text("");
  w.text("");
  d.write_bit_long(1);
  // The single column has the width 2.5, different from the row height of 1.5 below, so the two
  // cannot be mistaken for each other in a check.
  write_content_column(w, 0, 2.5);
  d.write_bit_long(1);
  d.write_bit_long(cells);
  // The callback learns whether it writes the last cell. It has to write a complete cell each
  // time, because the fields of the row follow directly after the last one.
  for (int32_t i = 0; i < cells; ++i) cell(i + 1 == cells);
  zeros(d, 2);  // row custom value and items
  no_style(d);
  zeros(d, 1);
  // The row height is the first value after the cells that is not zero. The rows about cells,
  // contents, attributes and geometry all compare it with 1.5 to see that the data stream is in
  // step.
  d.write_bit_double(1.5);
  zeros(d, 1);  // field handles
  no_style(d);
  zeros(d, 1);  // merged ranges
  w.handle(5, 0x80);
}

// A block visibility parameter up to its connections: no expression value, zeros.
void write_visibility_head(RecordWriter& w) {
  // The connections are written by write_connections(), which has to be called twice after this
  // head, since a first and a second list follow. write_visibility_rest() then completes the
  // record.
  auto& d = w.data();
  zeros(d, 3);
  zeros(d, 1);  // value code 0: no value
  zeros(d, 1);
  w.text("");
  zeros(d, 3);
  d.write_bit(false);
  d.write_bit(false);
  zeros(d, 3);
}

// `count` visibility connections: code 0 and no name, the last code 7 named "last".
void write_connections(RecordWriter& w, int32_t count) {
  w.data().write_bit_long(count);
  // A filler connection is a zero code and an empty name, written as two two-bit fields. That
  // holds only before R2007, while the name still lies in the data stream; the rows for these
  // lists all use AC1018.
  if (count > 0)
    elements(
        count, [&] { zeros(w.data(), 2); },
        [&] {
          w.data().write_bit_long(7);
          w.text("last");
        });
}

// `count` handles of a visibility list: null, the last 0x77.
void write_visibility_handles(RecordWriter& w, int32_t count) {
  // The count goes to the data stream and the handles to the handle stream. The data stream thus
  // passes over a long list in a single field, and an error in the number of handles shows only in
  // the next handle read.
  w.data().write_bit_long(count);
  if (count > 0)
    elements(
        count, [&] { w.handle(0, 0); }, [&] { w.handle(5, 0x77); });
}

// The rest of a block visibility parameter after its second connections, with `states` states of
// no handles (the last named "last") or one state whose lists `entities` and `parameters` write.
void write_visibility_rest(RecordWriter& w, int32_t entity_handles, int32_t states, int32_t state_entities,
                           int32_t state_parameters) {
  auto& d = w.data();
  zeros(d, 1);
  d.write_bit(false);
  w.text("");
  w.text("");
  d.write_bit(false);
  write_visibility_handles(w, entity_handles);
  // With 0 states nothing more is written. Each state has its own two handle lists of the given
  // lengths, so 2 states with kCount parameters write 200,002 handles.
  d.write_bit_long(states);
  for (int32_t i = 0; i < states; ++i) {
    // For a single state the first is also the last and is named "last".
    w.text(i + 1 == states ? "last" : "");
    write_visibility_handles(w, state_entities);
    write_visibility_handles(w, state_parameters);
  }
}

// The fields of a newer GEODATA (version 2) up to its mesh, zeros throughout.
void write_geodata_head(RecordWriter& w) {
  auto& d = w.data();
  // The version comes first and decides the layout of all that follows. The fields below are those
  // of version 2.
  d.write_bit_long(2);
  w.handle(5, 0x30);
  zeros(d, 1);
  zeros(d, 6);
  zeros(d, 4);
  zeros(d, 3);
  d.write_2rd(0, 1);
  zeros(d, 2);
  d.write_bit(false);
  zeros(d, 2);
  // Five empty strings stand between the last number and the mesh point count. The rows write that
  // count themselves.
  w.text("");
  w.text("");
  w.text("");
  w.text("");
  w.text("");
}

// One row of the table: how to write a record with a long list and how to read it back.
// framed_case() turns a row into a framed record, `read` then consumes it, and the tests compare
// the returned length and the markers that follow. A row is independent of the others, so its
// order in the table does not matter.
struct ListCase {
  // The name appears in the trace of a failure. It is also the key by which the allowance test
  // leaves rows out, so a row that is renamed has to be renamed in that test's set too.
  const char* list;
  // The version selects the layout that the writer and the readers use. Lists that exist only in
  // later formats need a later version than the usual AC1018.
  DwgVersion version;
  // Writes only what comes after the common data and before the markers. The markers are added by
  // framed_case(), so a row must not write anything after its last field.
  std::function<void(RecordWriter&)> write;  // the record's own fields
  // Reads the record; checks the list's last element and the fields after it, returns its length.
  std::function<std::size_t(FramedRecord&)> read;
  // The default serves nearly every row. The row on reactors replaces it, because its list is part
  // of the common data itself.
  ObjectCommonSpec common = {};
};

// Each call builds the table anew. A row that is added needs three things: a last element that
// differs from the fillers, where possible a check of a field after the list, and the length of
// the list as its result.
std::vector<ListCase> list_cases() {
  // The lambda is captured by value in the rows. They are returned and run after this function has
  // ended, when a reference to it would no longer be valid.
  const auto d = [](RecordWriter& w) -> BitWriter& { return w.data(); };
  return {
      // Common data and objects.
      {"object reactors", DwgVersion::AC1018, [](RecordWriter&) {},
       [](FramedRecord& f) {
         // The record is opened again from its start, because the list stands in the common data
         // and f.record already stands behind it. f.record is left untouched here, so the markers
         // are still the next things it reads.
         auto opened = open_object_record(f.reader, 0);
         const ObjectCommonData common = read_object_common_data(f.reader, opened->second, 500);
         EXPECT_EQ(last(common.reactors), 0x99u);
         // The extension dictionary is read after the reactors in the handle stream, so this value
         // is right only if all 100,001 reactors were taken.
         EXPECT_EQ(common.xdictionary, std::optional<Handle>(0x88));
         return common.reactors.size();
       },
       [] {
         ObjectCommonSpec spec;
         // The writer stores the count itself from the size of this vector. The first 100,000
         // entries are 0x98, and the last is changed to 0x99 below.
         spec.reactors.assign(kCount, 0x98);
         spec.reactors.back() = 0x99;
         spec.xdictionary = 0x88;
         return spec;
       }()},
      {"DICTIONARY entries", DwgVersion::AC1018,
       [d](RecordWriter& w) {
         d(w).write_bit_long(kCount);
         d(w).write_bit_short(0);
         d(w).write_raw_char(1);
         elements(
             kCount,
             [&] {
               w.text("");
               w.handle(2, 0x98);
             },
             [&] {
               w.text("Last");
               w.handle(2, 0x99);
             });
       },
       [](FramedRecord& f) {
         const DictionaryData dictionary = read_dictionary(f.record, f.reader.format_class);
         // The name comes from the data stream and the handle from the handle stream. Checking
         // both shows that neither stream lost an element.
         EXPECT_EQ(last(dictionary.entries).name, "Last");
         EXPECT_EQ(last(dictionary.entries).handle, 0x99u);
         return dictionary.entries.size();
       }},
      {"ACDBDICTIONARYWDFLT entries", DwgVersion::AC1018,
       [d](RecordWriter& w) {
         d(w).write_bit_long(kCount);
         d(w).write_bit_short(0);
         d(w).write_raw_char(1);
         elements(
             kCount,
             [&] {
               w.text("");
               w.handle(2, 0x98);
             },
             [&] {
               w.text("Last");
               w.handle(2, 0x99);
             });
         // The default entry is one handle after the entries, so a list cut by even one element
         // would return 0x99 here and not 0x55.
         w.handle(5, 0x55);
       },
       [](FramedRecord& f) {
         const DictionaryWithDefaultData dictionary = read_dictionary_with_default(f.record);
         EXPECT_EQ(last(dictionary.entries).handle, 0x99u);
         EXPECT_EQ(dictionary.default_entry, 0x55u);
         return dictionary.entries.size();
       }},
      {"GROUP entities", DwgVersion::AC1018,
       [d](RecordWriter& w) {
         w.text("");
         zeros(d(w), 2);
         // The group has no field after its entities. That the list ended in the right place is
         // shown by the handle marker alone.
         d(w).write_bit_long(kCount);
         elements(
             kCount, [&] { w.handle(5, 0x98); }, [&] { w.handle(5, 0x99); });
       },
       [](FramedRecord& f) {
         const GroupData group = read_group(f.record);
         EXPECT_EQ(last(group.entities), 0x99u);
         return group.entities.size();
       }},
      {"XRECORD items", DwgVersion::AC1018,
       [d](RecordWriter& w) {
         // Items of group 280, a byte each: the code's two bytes, then the value.
         d(w).write_bit_long(3 * kCount);
         // The group code is a 16-bit number with its low byte first: 280 is 0x118, so the bytes
         // are 0x18 and 0x01. With the value byte that makes three bytes an item, and the size
         // written above is 300,003 bytes.
         const auto item = [&](uint8_t value) {
           d(w).write_raw_char(280 & 0xFF);
           d(w).write_raw_char(280 >> 8);
           d(w).write_raw_char(value);
         };
         elements(
             kCount, [&] { item(1); }, [&] { item(9); });
         zeros(d(w), 1);  // cloning flag
         // The object handles have no count of their own. Without this null handle the reader
         // could take the handle marker for one more of them.
         w.handle(4, 0);  // ends the object handles
       },
       [](FramedRecord& f) {
         const XRecordData xrecord = read_xrecord(f.record);
         EXPECT_TRUE(xrecord.complete);
         // The alternative is named by its index, since a uint8_t could convert to several number
         // types. A value 9 stored as another type would not compare equal.
         EXPECT_EQ(last(xrecord.items).value, XRecordValue(std::in_place_index<5>, uint8_t{9}));
         return xrecord.items.size();
       }},
      {"SORTENTSTABLE entries", DwgVersion::AC1018,
       [d](RecordWriter& w) {
         d(w).write_bit_long(kCount);
         // The sort handles are stored in the data stream, unlike most handles. The entities they
         // belong to follow in the handle stream, after the block owner.
         elements(
             kCount, [&] { d(w).write_handle_reference(0, 0x30); },
             [&] { d(w).write_handle_reference(0, 0x31); });
         w.handle(4, 0x1F);
         elements(
             kCount, [&] { w.handle(4, 0x40); }, [&] { w.handle(4, 0x41); });
       },
       [](FramedRecord& f) {
         const SortEntsTableData table = read_sort_ents_table(f.record);
         EXPECT_EQ(table.block_owner, 0x1Fu);
         // A pair is the sort handle and then the entity handle. Since the halves come from two
         // streams, (0x31, 0x41) shows that both lists were read to their end and matched by
         // position.
         EXPECT_EQ(last(table.entries), (std::pair<Handle, Handle>{0x31, 0x41}));
         return table.entries.size();
       }},
      {"LAYOUT viewport handles", DwgVersion::AC1018,
       [d](RecordWriter& w) {
         write_zero_plot_settings(w);
         zeros(d(w), 6);
         d(w).write_2rd(0, 0);
         d(w).write_2rd(0, 0);
         zeros(d(w), 17);
         d(w).write_bit_long(kCount);
         // Four handles stand between the data fields and the viewports in the handle stream. They
         // are null here, and the viewport handles can only be found after reading all four.
         for (int i = 0; i < 4; ++i) w.handle(5, 0);
         elements(
             kCount, [&] { w.handle(4, 0x98); }, [&] { w.handle(4, 0x99); });
       },
       [](FramedRecord& f) {
         const LayoutData layout = read_layout(f.record, f.reader.format_class);
         EXPECT_EQ(last(layout.viewport_handles), 0x99u);
         return layout.viewport_handles.size();
       }},
      {"BLOCK_HEADER owned entities", DwgVersion::AC1018,
       [d](RecordWriter& w) {
         w.text("B");
         orvane::testing::write_table_entry_flags(w);
         for (int i = 0; i < 4; ++i) d(w).write_bit(false);
         d(w).write_bit(true);
         // The count is in the data stream, with six more data fields after it. The entity handles
         // themselves lie between the BLOCK handle and the ENDBLK handle.
         d(w).write_bit_long(kCount);
         zeros(d(w), 3);
         w.text("");
         d(w).write_raw_char(0);
         w.text("");
         zeros(d(w), 1);  // no preview
         w.handle(5, 0);
         w.handle(3, 0x31);
         elements(
             kCount, [&] { w.handle(4, 0x50); }, [&] { w.handle(4, 0x51); });
         // ENDBLK and the layout follow the owned entities, so both checks fail when the list is
         // cut: the reader would return 0x50 or 0x51 for the ENDBLK handle.
         w.handle(3, 0x32);
         w.handle(5, 0x70);
       },
       [](FramedRecord& f) {
         const BlockHeaderData block = read_block_header(f.record, f.reader.format_class);
         EXPECT_EQ(last(block.owned_entities), 0x51u);
         EXPECT_EQ(block.end_block_entity, 0x32u);
         EXPECT_EQ(block.layout, std::optional<Handle>(0x70));
         return block.owned_entities.size();
       }},
      {"BLOCK_HEADER preview bytes", DwgVersion::AC1018,
       [d](RecordWriter& w) {
         w.text("B");
         orvane::testing::write_table_entry_flags(w);
         for (int i = 0; i < 4; ++i) d(w).write_bit(false);
         d(w).write_bit(true);
         zeros(d(w), 1);  // owns nothing
         zeros(d(w), 3);
         w.text("");
         d(w).write_raw_char(0);
         w.text("");
         // The preview is a run of raw bytes, eight bits each, with its size before it. No data
         // field follows it but the marker, so the marker is what shows that all bytes were taken.
         d(w).write_bit_long(kCount);
         elements(
             kCount, [&] { d(w).write_raw_char(1); }, [&] { d(w).write_raw_char(2); });
         w.handle(5, 0);
         w.handle(3, 0x31);
         w.handle(3, 0x32);
         w.handle(5, 0x70);
       },
       [](FramedRecord& f) {
         const BlockHeaderData block = read_block_header(f.record, f.reader.format_class);
         EXPECT_EQ(last(block.preview), 2u);
         EXPECT_EQ(block.end_block_entity, 0x32u);
         return block.preview.size();
       }},
      {"table control entries", DwgVersion::AC1018,
       [d](RecordWriter& w) {
         d(w).write_bit_long(kCount);
         elements(
             kCount, [&] { w.handle(2, 0x20); }, [&] { w.handle(2, 0x21); });
         // The two handles after the entries are those of model space and paper space. Checking
         // the second of them covers the first as well, since it is reached only by passing over
         // it.
         w.handle(3, 0x1F);
         w.handle(3, 0x1E);
       },
       [](FramedRecord& f) {
         const BlockControlData control = read_table_control(f.record);
         EXPECT_EQ(last(control.entries), 0x21u);
         EXPECT_EQ(control.paper_space, 0x1Eu);
         return control.entries.size();
       }},
      {"cell value text bytes", DwgVersion::AC1018,
       [d](RecordWriter& w) {
         d(w).write_bit_long(4);
         // The size counts the ending zero: 100,000 letters and one zero byte make 100,001. That
         // is why elements() is given kCount - 1 here.
         d(w).write_bit_long(kCount);
         elements(
             kCount - 1, [&] { d(w).write_raw_char('a'); }, [&] { d(w).write_raw_char('z'); });
         d(w).write_raw_char(0);
         // The second value starts at the bit after the ending zero. It is a long and not a text,
         // so a reader that stopped early would find the letters in place of a type.
         d(w).write_bit_long(1);  // a second value: a long
         d(w).write_bit_long(42);
       },
       [](FramedRecord& f) {
         const CellValue text = read_cell_value(f.record, DwgFormatClass::R2004, false);
         EXPECT_EQ(last(text.text), 'z');
         // The reader is called a second time on the same record and continues where the first
         // call ended. The two calls must stay in this order.
         EXPECT_EQ(read_cell_value(f.record, DwgFormatClass::R2004, false).number, 42.0);
         return text.text.size() + 1;  // and its ending zero
       }},
      {"table cell style borders", DwgVersion::AC1018,
       [d](RecordWriter& w) {
         d(w).write_bit_long(1);
         d(w).write_bit_short(1);
         zeros(d(w), 2);
         d(w).write_cmc_color(int16_t{0}, w.version());
         zeros(d(w), 1);
         zeros(d(w), 4);
         w.text("");
         zeros(d(w), 3);
         d(w).write_cmc_color(int16_t{0}, w.version());
         w.handle(5, 0);
         zeros(d(w), 1);
         zeros(d(w), 1);  // margin flags
         // The borders are a list in the record but are not kept as one. The fillers have no edge
         // flags, so each ends after one field of two bits and leaves nothing behind.
         d(w).write_bit_long(kCount);
         elements(
             kCount, [&] { zeros(d(w), 1); },
             [&] {
               d(w).write_bit_long(16);  // an inside border
               zeros(d(w), 2);
               d(w).write_cmc_color(int16_t{0}, w.version());
               zeros(d(w), 1);
               w.handle(5, 0x66);
               zeros(d(w), 2);
             });
       },
       [](FramedRecord& f) {
         const std::optional<TableFormat> style = read_table_cell_style(f.record);
         if (!style) {
           // The style is optional, and using an empty optional would be undefined. The row
           // reports the failure and returns 0, which then fails the comparison of the length too.
           ADD_FAILURE() << "no style";
           return std::size_t{0};
         }
         // Only the last border has an edge flag, so exactly one is kept. Finding its linetype
         // 0x66 shows that the 100,000 empty ones before it were passed over one by one.
         EXPECT_EQ(style->inside_borders.size(), 1u);
         EXPECT_EQ(style->inside_borders.at(0).second.linetype, std::optional<Handle>(0x66));
         // The length cannot be read from the result, since one border is kept out of 100,001. The
         // checks above stand in for it, and the constant satisfies the comparison in the test.
         return static_cast<std::size_t>(kCount);
       }},
      {"block visibility first connections", DwgVersion::AC1018,
       [](RecordWriter& w) {
         write_visibility_head(w);
         write_connections(w, kCount);
         // The second list is empty but its count still has to be there, or the reader would take
         // the next field for it.
         write_connections(w, 0);
         write_visibility_rest(w, 0, 0, 0, 0);
       },
       [](FramedRecord& f) {
         const BlockVisibilityParameterData p = read_block_visibility_parameter(f.record);
         EXPECT_EQ(last(p.first_connections).code, 7);
         EXPECT_EQ(last(p.first_connections).name, "last");
         return p.first_connections.size();
       }},
      {"block visibility second connections", DwgVersion::AC1018,
       [](RecordWriter& w) {
         write_visibility_head(w);
         write_connections(w, 0);
         write_connections(w, kCount);
         write_visibility_rest(w, 0, 0, 0, 0);
       },
       [](FramedRecord& f) {
         const BlockVisibilityParameterData p = read_block_visibility_parameter(f.record);
         EXPECT_EQ(last(p.second_connections).name, "last");
         return p.second_connections.size();
       }},
      {"block visibility entity handles", DwgVersion::AC1018,
       [](RecordWriter& w) {
         write_visibility_head(w);
         write_connections(w, 0);
         write_connections(w, 0);
         // One state with one entity and one parameter follows the long list. Its parameter handle
         // is then the last handle before the marker and is used as the check.
         write_visibility_rest(w, kCount, 1, 1, 1);
       },
       [](FramedRecord& f) {
         const BlockVisibilityParameterData p = read_block_visibility_parameter(f.record);
         EXPECT_EQ(last(p.entity_handles), 0x77u);
         EXPECT_EQ(p.states.at(0).parameter_handles, std::vector<Handle>{0x77});
         return p.entity_handles.size();
       }},
      {"block visibility states", DwgVersion::AC1018,
       [](RecordWriter& w) {
         write_visibility_head(w);
         write_connections(w, 0);
         write_connections(w, 0);
         // Each state is an empty name and two zero counts, six bits in all. The last has a name,
         // which is all that tells it apart.
         write_visibility_rest(w, 0, kCount, 0, 0);
       },
       [](FramedRecord& f) {
         const BlockVisibilityParameterData p = read_block_visibility_parameter(f.record);
         EXPECT_EQ(last(p.states).name, "last");
         return p.states.size();
       }},
      {"block visibility state entities", DwgVersion::AC1018,
       [](RecordWriter& w) {
         write_visibility_head(w);
         write_connections(w, 0);
         write_connections(w, 0);
         write_visibility_rest(w, 0, 1, kCount, 1);
       },
       [](FramedRecord& f) {
         const BlockVisibilityParameterData p = read_block_visibility_parameter(f.record);
         EXPECT_EQ(last(p.states.at(0).entity_handles), 0x77u);
         EXPECT_EQ(p.states.at(0).parameter_handles, std::vector<Handle>{0x77});
         return p.states.at(0).entity_handles.size();
       }},
      {"block visibility state parameters", DwgVersion::AC1018,
       [](RecordWriter& w) {
         write_visibility_head(w);
         write_connections(w, 0);
         write_connections(w, 0);
         // There are two states here, both with the full list. The long list of the first is then
         // followed by a whole second state, whose name "last" is read only if the data stream
         // stayed in step.
         write_visibility_rest(w, 0, 2, 0, kCount);
       },
       [](FramedRecord& f) {
         const BlockVisibilityParameterData p = read_block_visibility_parameter(f.record);
         EXPECT_EQ(last(p.states.at(0).parameter_handles), 0x77u);
         EXPECT_EQ(p.states.at(1).name, "last");
         return p.states.at(0).parameter_handles.size();
       }},
      {"GEODATA mesh points", DwgVersion::AC1018,
       [d](RecordWriter& w) {
         write_geodata_head(w);
         d(w).write_bit_long(kCount);
         elements(
             kCount,
             [&] {
               // A mesh point is four raw doubles, and raw doubles have no short form for 0. Each
               // filler point thus takes 256 bits.
               for (int i = 0; i < 4; ++i) d(w).write_raw_double(0);
             },
             [&] {
               for (const double v : {1.0, 2.0, 3.0, 4.0}) d(w).write_raw_double(v);
             });
         // A single face follows the points. Its three indexes are all different, so a shift by
         // one value would show.
         d(w).write_bit_long(1);
         for (const int32_t v : {5, 6, 7}) d(w).write_bit_long(v);
       },
       [](FramedRecord& f) {
         const GeoDataData geo = read_geodata(f.record);
         EXPECT_EQ(last(geo.mesh_points), (std::array<double, 4>{1, 2, 3, 4}));
         EXPECT_EQ(geo.mesh_faces, (std::vector<std::array<int32_t, 3>>{{5, 6, 7}}));
         return geo.mesh_points.size();
       }},
      {"GEODATA mesh faces", DwgVersion::AC1018,
       [d](RecordWriter& w) {
         write_geodata_head(w);
         // The point count is 0, and the face count follows it directly.
         zeros(d(w), 1);
         d(w).write_bit_long(kCount);
         elements(
             kCount, [&] { zeros(d(w), 3); },
             [&] {
               for (const int32_t v : {5, 6, 7}) d(w).write_bit_long(v);
             });
       },
       [](FramedRecord& f) {
         const GeoDataData geo = read_geodata(f.record);
         EXPECT_EQ(last(geo.mesh_faces), (std::array<int32_t, 3>{5, 6, 7}));
         return geo.mesh_faces.size();
       }},
      {"TABLECONTENT columns", DwgVersion::AC1018,
       [d](RecordWriter& w) {
         w.text("");
         w.text("");
         d(w).write_bit_long(kCount);
         // Both kinds of column have the same layout and size and differ only in the width. The
         // table style 0x80, read after them, checks the handle stream.
         elements(
             kCount, [&] { write_content_column(w, 0, 2.5); }, [&] { write_content_column(w, 0, 7.5); });
         // These are the row count and, on the next line, the count of field handles. The merged
         // ranges come after the style, and the table style handle closes the content.
         zeros(d(w), 1);
         zeros(d(w), 1);
         no_style(d(w));
         zeros(d(w), 1);
         w.handle(5, 0x80);
       },
       [](FramedRecord& f) {
         const TableContent content = read_table_content(f.record, DwgFormatClass::R2004);
         EXPECT_EQ(last(content.columns).width, 7.5);
         EXPECT_EQ(content.table_style, 0x80u);
         return content.columns.size();
       }},
      {"TABLECONTENT custom items", DwgVersion::AC1018,
       [d](RecordWriter& w) {
         w.text("");
         w.text("");
         d(w).write_bit_long(1);
         write_content_column(w, kCount, 7.5);
         zeros(d(w), 1);
         zeros(d(w), 1);
         no_style(d(w));
         zeros(d(w), 1);
         w.handle(5, 0x80);
       },
       [](FramedRecord& f) {
         const TableContent content = read_table_content(f.record, DwgFormatClass::R2004);
         // The last item's name and the width of the column are both checked. The width is stored
         // after all the items, so it fails when the list ends early.
         EXPECT_EQ(last(content.columns.at(0).custom_data).name, "lastitem");
         EXPECT_EQ(content.columns.at(0).width, 7.5);
         return content.columns.at(0).custom_data.size();
       }},
      {"TABLECONTENT rows", DwgVersion::AC1018,
       [d](RecordWriter& w) {
         w.text("");
         w.text("");
         zeros(d(w), 1);
         d(w).write_bit_long(kCount);
         elements(
             kCount,
             [&] {
               // These are the cell count, the custom value and the custom item count of a row. In
               // write_content_grid() the cells stand between the first and the other two.
               zeros(d(w), 3);
               no_style(d(w));
               zeros(d(w), 1);
               d(w).write_bit_double(2.5);
             },
             [&] {
               zeros(d(w), 3);
               no_style(d(w));
               zeros(d(w), 1);
               d(w).write_bit_double(7.5);
             });
         zeros(d(w), 1);
         no_style(d(w));
         zeros(d(w), 1);
         w.handle(5, 0x80);
       },
       [](FramedRecord& f) {
         const TableContent content = read_table_content(f.record, DwgFormatClass::R2004);
         EXPECT_EQ(last(content.rows).height, 7.5);
         EXPECT_EQ(content.table_style, 0x80u);
         return content.rows.size();
       }},
      {"TABLECONTENT cells", DwgVersion::AC1018,
       [](RecordWriter& w) {
         write_content_grid(w, kCount,
                            [&](bool last) { write_content_cell(w, 0, 0, 0, last ? 9 : 0x1234567); });
       },
       [](FramedRecord& f) {
         const TableContent content = read_table_content(f.record, DwgFormatClass::R2004);
         const TableRow& row = content.rows.at(0);
         // table_content is the part of a cell that only table content has, and it is kept behind
         // a pointer or similar handle, so it is dereferenced here to reach the state flags.
         EXPECT_EQ(last(row.cells).table_content->state_flags, 9u);
         EXPECT_EQ(row.height, 1.5);
         return row.cells.size();
       }},
      {"TABLECONTENT cell contents", DwgVersion::AC1018,
       [](RecordWriter& w) {
         write_content_grid(w, 1, [&](bool) { write_content_cell(w, kCount, 0, 0, 9); });
       },
       [](FramedRecord& f) {
         const TableContent content = read_table_content(f.record, DwgFormatClass::R2004);
         const TableCell& cell = content.rows.at(0).cells.at(0);
         EXPECT_EQ(last(cell.contents).value.text, "last content's own text");
         EXPECT_EQ(content.rows.at(0).height, 1.5);
         return cell.contents.size();
       }},
      {"TABLECONTENT content attributes", DwgVersion::AC1018,
       [](RecordWriter& w) {
         write_content_grid(w, 1, [&](bool) { write_content_cell(w, 1, kCount, 0, 9); });
       },
       [](FramedRecord& f) {
         const TableContent content = read_table_content(f.record, DwgFormatClass::R2004);
         const TableCellContent& cell_content = content.rows.at(0).cells.at(0).contents.at(0);
         EXPECT_EQ(last(cell_content.attributes).text, "last");
         EXPECT_EQ(content.rows.at(0).height, 1.5);
         return cell_content.attributes.size();
       }},
      {"TABLECONTENT cell geometry", DwgVersion::AC1018,
       [](RecordWriter& w) {
         // There are no contents in this cell, so its geometry is the only list. The flag before
         // it is 1, and the real count of 100,001 stands further on.
         write_content_grid(w, 1, [&](bool) { write_content_cell(w, 0, 0, kCount, 9); });
       },
       [](FramedRecord& f) {
         const TableContent content = read_table_content(f.record, DwgFormatClass::R2004);
         const TableContentCellData& part = *content.rows.at(0).cells.at(0).table_content;
         EXPECT_EQ(last(part.geometries).flags, 9u);
         EXPECT_EQ(content.rows.at(0).height, 1.5);
         return part.geometries.size();
       }},
      {"TABLECONTENT field handles", DwgVersion::AC1018,
       [d](RecordWriter& w) {
         w.text("");
         w.text("");
         zeros(d(w), 2);
         d(w).write_bit_long(kCount);
         elements(
             kCount, [&] { w.handle(5, 0x50); }, [&] { w.handle(5, 0x51); });
         no_style(d(w));
         zeros(d(w), 1);
         w.handle(5, 0x80);
       },
       [](FramedRecord& f) {
         const TableContent content = read_table_content(f.record, DwgFormatClass::R2004);
         EXPECT_EQ(last(content.field_handles), 0x51u);
         EXPECT_EQ(content.table_style, 0x80u);
         return content.field_handles.size();
       }},
      {"TABLECONTENT merged ranges", DwgVersion::AC1018,
       [d](RecordWriter& w) {
         w.text("");
         w.text("");
         zeros(d(w), 3);
         no_style(d(w));
         d(w).write_bit_long(kCount);
         elements(
             kCount,
             [&] {
               // Four values of 0x123456 take 32 bits each, since none fits the short form. The
               // last range has the small values 1 to 4, all different, so that the check on the
               // fourth identifies its position.
               for (int i = 0; i < 4; ++i) d(w).write_bit_long(0x123456);
             },
             [&] {
               for (const int32_t v : {1, 2, 3, 4}) d(w).write_bit_long(v);
             });
         w.handle(5, 0x80);
       },
       [](FramedRecord& f) {
         const TableContent content = read_table_content(f.record, DwgFormatClass::R2004);
         EXPECT_EQ(last(content.merged_ranges).right_column, 4u);
         EXPECT_EQ(content.table_style, 0x80u);
         return content.merged_ranges.size();
       }},

      // Entities.
      {"HATCH gradient colours", DwgVersion::AC1018,
       [d](RecordWriter& w) {
         zeros(d(w), 6);
         d(w).write_bit_long(kCount);
         elements(
             kCount,
             [&] {
               // An entry is a value and a colour. The colour is written by the version's own rule
               // for colours, so it must not be replaced by a fixed number of zero bits.
               zeros(d(w), 1);
               d(w).write_cmc_color(int16_t{0}, w.version());
             },
             [&] {
               d(w).write_bit_double(0.5);
               d(w).write_cmc_color(int16_t{3}, w.version());
             });
         // These are the gradient name, the elevation with the extrusion, and the pattern name: 1
         // + 4 + 1 = 6 fields, the same as in write_hatch_head().
         zeros(d(w), 6);
         d(w).write_bit(true);
         d(w).write_bit(false);
         zeros(d(w), 1);
         // One seed point, (7, 8), is written without fillers. It is the last thing before the
         // marker and shows that the colours were read in step.
         write_hatch_tail(d(w), 1);
       },
       [](FramedRecord& f) {
         const HatchData hatch = read_hatch(f.record, f.reader.format_class, false);
         EXPECT_EQ(last(hatch.gradient_colors).value, 0.5);
         EXPECT_EQ(hatch.seed_points, std::vector<Vector2>{Vector2(7, 8)});
         return hatch.gradient_colors.size();
       }},
      {"HATCH boundary paths", DwgVersion::AC1018,
       [d](RecordWriter& w) {
         write_hatch_head(d(w));
         d(w).write_bit_long(kCount);
         elements(
             kCount,
             [&] {
               // Flag 2 makes it a polyline path. The two bits are for bulges and for a closed
               // path, and the two zeros are the vertex count and the boundary-object count.
               d(w).write_bit_long(2);
               d(w).write_bit(false);
               d(w).write_bit(false);
               zeros(d(w), 2);
             },
             [&] {
               d(w).write_bit_long(2);
               d(w).write_bit(false);
               d(w).write_bit(false);
               // The last path has one vertex and a boundary-object count of 3, so the check on
               // that count cannot be met by a filler path, where it is 0.
               d(w).write_bit_long(1);
               d(w).write_2rd(7, 8);
               d(w).write_bit_long(3);
             });
         write_hatch_tail(d(w), 1);
       },
       [](FramedRecord& f) {
         const HatchData hatch = read_hatch(f.record, f.reader.format_class, false);
         EXPECT_EQ(last(hatch.boundary_paths).boundary_object_count, 3u);
         EXPECT_EQ(hatch.seed_points, std::vector<Vector2>{Vector2(7, 8)});
         return hatch.boundary_paths.size();
       }},
      // Whether the pixel size is stored is decided by every path read: here the last one alone has
      // the flag 0x4, so a list cut before it still reads the pixel size before the seed points.
      {"HATCH boundary paths, the last calling for the pixel size", DwgVersion::AC1018,
       [d](RecordWriter& w) {
         write_hatch_head(d(w));
         d(w).write_bit_long(kCount);
         const auto one_line_path = [&](int32_t flags) {
           d(w).write_bit_long(flags);
           // The flag 0x4 does not make the path a polyline, so it has edges: here one of type 1,
           // a line from (0, 0) to (1, 1), and then a boundary-object count of 0.
           d(w).write_bit_long(1);
           d(w).write_raw_char(1);
           d(w).write_2rd(0, 0);
           d(w).write_2rd(1, 1);
           zeros(d(w), 1);
         };
         elements(
             kCount, [&] { one_line_path(0); }, [&] { one_line_path(0x4); });
         zeros(d(w), 2);               // style, pattern type
         d(w).write_bit_double(0.25);  // pixel size
         d(w).write_bit_long(1);
         d(w).write_2rd(5, 5);
       },
       [](FramedRecord& f) {
         const HatchData hatch = read_hatch(f.record, f.reader.format_class, false);
         EXPECT_EQ(last(hatch.boundary_paths).path_flags, 0x4u);
         EXPECT_EQ(hatch.pixel_size, 0.25);
         EXPECT_EQ(hatch.seed_points, std::vector<Vector2>{Vector2(5, 5)});
         return hatch.boundary_paths.size();
       }},
      {"HATCH polyline path vertices", DwgVersion::AC1018,
       [d](RecordWriter& w) {
         // The record is a single path without the hatch around it, because the reader of boundary
         // paths is called directly. It returns one path, and no path count stands before it.
         d(w).write_bit_long(2);
         // The first bit says that bulges are stored, so each vertex is a point and a bulge.
         // Without it the reader would not take the bulge fields and would lose its place after
         // the first vertex.
         d(w).write_bit(true);
         d(w).write_bit(false);
         d(w).write_bit_long(kCount);
         elements(
             kCount,
             [&] {
               d(w).write_2rd(0, 0);
               zeros(d(w), 1);
             },
             [&] {
               d(w).write_2rd(7, 8);
               d(w).write_bit_double(0.5);
             });
         d(w).write_bit_long(3);
       },
       [](FramedRecord& f) {
         const object_reader::HatchBoundaryPath path =
             read_hatch_boundary_paths(f.record, f.reader.format_class);
         EXPECT_EQ(last(path.polyline_vertices).bulge, 0.5);
         EXPECT_EQ(path.boundary_object_count, 3u);
         return path.polyline_vertices.size();
       }},
      {"HATCH path edges", DwgVersion::AC1018,
       [d](RecordWriter& w) {
         d(w).write_bit_long(0);
         d(w).write_bit_long(kCount);
         const auto arc = [&](double radius) {
           // Edge type 2 is a circular arc: its centre, its radius, two angles and a direction
           // bit. The radius of 5 marks the last one.
           d(w).write_raw_char(2);
           d(w).write_2rd(0, 0);
           d(w).write_bit_double(radius);
           zeros(d(w), 2);
           d(w).write_bit(false);
         };
         elements(
             kCount, [&] { arc(0); }, [&] { arc(5); });
         d(w).write_bit_long(3);
       },
       [](FramedRecord& f) {
         const object_reader::HatchBoundaryPath path =
             read_hatch_boundary_paths(f.record, f.reader.format_class);
         // The edges are a variant, and std::get throws when the last one is not an arc. Together
         // with the radius this checks both the kind and the content.
         EXPECT_EQ(std::get<HatchCircularArcEdge>(last(path.edges)).radius, 5.0);
         EXPECT_EQ(path.boundary_object_count, 3u);
         return path.edges.size();
       }},
      {"HATCH spline edge knots", DwgVersion::AC1018,
       [](RecordWriter& w) { write_spline_path(w, kCount, 0, 0); },
       [](FramedRecord& f) {
         const object_reader::HatchBoundaryPath path =
             read_hatch_boundary_paths(f.record, f.reader.format_class);
         EXPECT_EQ(last(spline_edge(path).knots), 0.5);
         EXPECT_EQ(path.boundary_object_count, 3u);
         return spline_edge(path).knots.size();
       }},
      {"HATCH spline edge control points", DwgVersion::AC1018,
       [](RecordWriter& w) { write_spline_path(w, 0, kCount, 0); },
       [](FramedRecord& f) {
         const object_reader::HatchBoundaryPath path =
             read_hatch_boundary_paths(f.record, f.reader.format_class);
         EXPECT_EQ(last(spline_edge(path).control_points).y, 8.0);
         EXPECT_EQ(path.boundary_object_count, 3u);
         return spline_edge(path).control_points.size();
       }},
      {"HATCH spline edge fit points", DwgVersion::AC1024,
       [](RecordWriter& w) { write_spline_path(w, 0, 0, kCount); },
       [](FramedRecord& f) {
         const object_reader::HatchBoundaryPath path =
             read_hatch_boundary_paths(f.record, f.reader.format_class);
         EXPECT_EQ(last(spline_edge(path).fit_points), Vector2(7, 8));
         EXPECT_EQ(spline_edge(path).end_tangent, Vector2(0, 1));
         EXPECT_EQ(path.boundary_object_count, 3u);
         return spline_edge(path).fit_points.size();
       }},
      {"HATCH seed points", DwgVersion::AC1018,
       [d](RecordWriter& w) {
         write_hatch_head(d(w));
         // There are no boundary paths, so none can call for a pixel size and the tail with the
         // seed points follows directly.
         zeros(d(w), 1);
         write_hatch_tail(d(w), kCount);
       },
       [](FramedRecord& f) {
         const HatchData hatch = read_hatch(f.record, f.reader.format_class, false);
         EXPECT_EQ(last(hatch.seed_points), Vector2(7, 8));
         return hatch.seed_points.size();
       }},
      {"MTEXT column heights", DwgVersion::AC1032,
       [d](RecordWriter& w) {
         zeros(d(w), 9 + 3 + 2 + 2);
         w.text("");
         w.handle(5, 0x20);
         zeros(d(w), 2);
         d(w).write_bit(false);
         zeros(d(w), 1);        // no background
         d(w).write_bit(true);  // not annotative: the column data follows
         zeros(d(w), 1);
         d(w).write_bit(false);
         w.handle(5, 0);
         zeros(d(w), 1 + 10);
         d(w).write_bit_short(2);
         // The heights have no count of their own. This column count serves for them, and four
         // more fields stand between it and the first height.
         d(w).write_bit_long(kCount);
         zeros(d(w), 2);
         d(w).write_bit(false);
         d(w).write_bit(false);
         elements(
             kCount, [&] { zeros(d(w), 1); }, [&] { d(w).write_bit_double(0.5); });
       },
       [](FramedRecord& f) {
         const MTextData text = read_mtext(f.record, f.reader.format_class, f.reader.version);
         EXPECT_EQ(last(text.column_heights), 0.5);
         // The count and the list are kept apart, so the row checks both: a list cut short would
         // still leave a column count of 100,001.
         EXPECT_EQ(text.column_count, static_cast<uint32_t>(kCount));
         return text.column_heights.size();
       }},
      {"SPLINE knots", DwgVersion::AC1018,
       [d](RecordWriter& w) {
         d(w).write_bit_long(1);
         d(w).write_bit_long(3);
         for (int i = 0; i < 3; ++i) d(w).write_bit(false);
         zeros(d(w), 2);
         // The knot count and the control point count stand together before both lists, with the
         // weight bit after them. The bit is false, so a control point is three BD and no weight.
         d(w).write_bit_long(kCount);
         d(w).write_bit_long(1);
         d(w).write_bit(false);
         elements(
             kCount, [&] { zeros(d(w), 1); }, [&] { d(w).write_bit_double(0.5); });
         // The only control point follows all the knots, so its coordinates are the check that no
         // knot was left over.
         d(w).write_3bd(1, 2, 3);
       },
       [](FramedRecord& f) {
         const SplineData spline = read_spline(f.record, f.reader.version);
         EXPECT_EQ(last(spline.knots), 0.5);
         EXPECT_EQ(spline.control_points, std::vector<Vector3>{Vector3(1, 2, 3)});
         return spline.knots.size();
       }},
      {"SPLINE control points", DwgVersion::AC1018,
       [d](RecordWriter& w) {
         d(w).write_bit_long(1);
         d(w).write_bit_long(3);
         for (int i = 0; i < 3; ++i) d(w).write_bit(false);
         zeros(d(w), 2);
         // The knot count is 0, so the control points start directly after the weight bit.
         zeros(d(w), 1);
         d(w).write_bit_long(kCount);
         d(w).write_bit(false);
         elements(
             kCount, [&] { zeros(d(w), 3); }, [&] { d(w).write_3bd(1, 2, 3); });
       },
       [](FramedRecord& f) {
         const SplineData spline = read_spline(f.record, f.reader.version);
         EXPECT_EQ(last(spline.control_points), Vector3(1, 2, 3));
         return spline.control_points.size();
       }},
      {"SPLINE fit points", DwgVersion::AC1018,
       [d](RecordWriter& w) {
         // Type 2 is a spline given by fit points. It has no flags, knots or control points, but a
         // tolerance and two tangent vectors, the 1 + 3 + 3 = 7 zeros below, and then the fit
         // points.
         d(w).write_bit_long(2);
         d(w).write_bit_long(3);
         zeros(d(w), 7);
         d(w).write_bit_long(kCount);
         elements(
             kCount, [&] { zeros(d(w), 3); }, [&] { d(w).write_3bd(1, 2, 3); });
       },
       [](FramedRecord& f) {
         const SplineData spline = read_spline(f.record, f.reader.version);
         EXPECT_EQ(last(spline.fit_points), Vector3(1, 2, 3));
         return spline.fit_points.size();
       }},
      {"LWPOLYLINE points", DwgVersion::AC1018, [d](RecordWriter& w) { write_lwpolyline(d(w), 0, 0, 0, 0); },
       [](FramedRecord& f) {
         const LwPolylineData line = read_lwpolyline(f.record, f.reader.format_class, false);
         EXPECT_EQ(last(line.vertices).location.x, 7.0);
         EXPECT_EQ(last(line.vertices).location.y, 8.0);
         return line.vertices.size();
       }},
      {"LWPOLYLINE bulges", DwgVersion::AC1018,
       [d](RecordWriter& w) { write_lwpolyline(d(w), kLwPolylineHasBulges, kCount, 0, 0); },
       [](FramedRecord& f) {
         const LwPolylineData line = read_lwpolyline(f.record, f.reader.format_class, false);
         // Bulges are stored as a list but kept in the vertices, so the length returned is that of
         // the points. It is the bulge of the last vertex that shows the bulge list was read to
         // its end.
         EXPECT_EQ(last(line.vertices).bulge, 0.5);
         return line.vertices.size();
       }},
      {"LWPOLYLINE vertex ids", DwgVersion::AC1018,
       [d](RecordWriter& w) { write_lwpolyline(d(w), kLwPolylineHasVertexIds, 0, kCount, 0); },
       [](FramedRecord& f) {
         const LwPolylineData line = read_lwpolyline(f.record, f.reader.format_class, false);
         // The ids were written as zeros except for the last one, 77. As with the bulges, the
         // number of vertices alone would not show a short list of ids.
         EXPECT_EQ(last(line.vertices).id, 77);
         return line.vertices.size();
       }},
      {"LWPOLYLINE widths", DwgVersion::AC1018,
       [d](RecordWriter& w) { write_lwpolyline(d(w), kLwPolylineHasWidths, 0, 0, kCount); },
       [](FramedRecord& f) {
         const LwPolylineData line = read_lwpolyline(f.record, f.reader.format_class, false);
         EXPECT_EQ(last(line.vertices).start_width, 0.5);
         EXPECT_EQ(last(line.vertices).end_width, 0.25);
         return line.vertices.size();
       }},
      {"IMAGE boundary", DwgVersion::AC1018,
       [d](RecordWriter& w) {
         zeros(d(w), 1 + 9);
         d(w).write_2rd(0, 0);
         zeros(d(w), 1);
         d(w).write_bit(false);
         for (int i = 0; i < 3; ++i) d(w).write_raw_char(0);
         // A boundary of type 2 is a polygon, which is the kind that has a point count before its
         // points.
         d(w).write_bit_short(2);
         d(w).write_bit_long(kCount);
         elements(
             kCount, [&] { d(w).write_2rd(0, 0); }, [&] { d(w).write_2rd(7, 8); });
         // Two handles follow, the image definition and its reactor. The second is checked, and
         // the reader gets to it only after the first.
         w.handle(5, 0x51);
         w.handle(5, 0x52);
       },
       [](FramedRecord& f) {
         const RasterImageData image = read_raster_image(f.record, f.reader.format_class);
         EXPECT_EQ(last(image.boundary_points), Vector2(7, 8));
         EXPECT_EQ(image.image_definition_reactor, 0x52u);
         return image.boundary_points.size();
       }},
      {"underlay clip points", DwgVersion::AC1018,
       [d](RecordWriter& w) {
         zeros(d(w), 10);
         for (int i = 0; i < 3; ++i) d(w).write_raw_char(0);
         w.handle(5, 0x51);
         // The definition handle written just before lies in the other stream, so in the data
         // stream the count follows the three bytes directly.
         d(w).write_bit_long(kCount);
         elements(
             kCount, [&] { d(w).write_2rd(0, 0); }, [&] { d(w).write_2rd(7, 8); });
       },
       [](FramedRecord& f) {
         const UnderlayData underlay = read_underlay(f.record);
         EXPECT_EQ(last(underlay.clip_points), Vector2(7, 8));
         return underlay.clip_points.size();
       }},
      {"OLEFRAME payload bytes", DwgVersion::AC1018,
       [d](RecordWriter& w) {
         zeros(d(w), 2);
         // The payload size stands after two fields, and the bytes run up to the marker. They are
         // read back through to_bytes(), which gives the payload as it was in the record.
         d(w).write_bit_long(kCount);
         elements(
             kCount, [&] { d(w).write_raw_char(1); }, [&] { d(w).write_raw_char(2); });
       },
       [](FramedRecord& f) {
         const std::vector<uint8_t> bytes =
             read_ole_frame(f.record, f.reader.format_class).compound_file.to_bytes();
         EXPECT_EQ(last(bytes), 2u);
         return bytes.size();
       }},
      {"LEADER points", DwgVersion::AC1018,
       [d](RecordWriter& w) {
         d(w).write_bit(false);
         zeros(d(w), 2);
         d(w).write_bit_long(kCount);
         elements(
             kCount, [&] { zeros(d(w), 3); }, [&] { d(w).write_3bd(1, 2, 3); });
         // The origin comes directly after the points and has other coordinates, so a reader one
         // point short or long would not return (4, 5, 6).
         d(w).write_3bd(4, 5, 6);
         zeros(d(w), 3 * 4 + 2);
         d(w).write_bit(false);
         d(w).write_bit(false);
         zeros(d(w), 1);
         d(w).write_bit(false);
         d(w).write_bit(false);
         w.handle(5, 0);
         w.handle(5, 0);
       },
       [](FramedRecord& f) {
         const LeaderData leader = read_leader(f.record, f.reader.format_class, f.reader.version);
         EXPECT_EQ(last(leader.points), Vector3(1, 2, 3));
         EXPECT_EQ(leader.origin, Vector3(4, 5, 6));
         return leader.points.size();
       }},
      {"MULTILEADER arrowheads", DwgVersion::AC1018,
       [d](RecordWriter& w) {
         write_empty_mleader_context(d(w));
         // From here to the arrowhead count the fields are the same as in the row for block labels
         // below. A change in one of the two rows has to be made in the other as well.
         w.handle(5, 0);
         zeros(d(w), 2);
         d(w).write_cmc_color(int16_t{0}, w.version());
         w.handle(5, 0);
         zeros(d(w), 1);
         d(w).write_bit(false);
         d(w).write_bit(false);
         zeros(d(w), 1);
         w.handle(5, 0);
         zeros(d(w), 2);
         w.handle(5, 0);
         zeros(d(w), 4);
         d(w).write_cmc_color(int16_t{0}, w.version());
         d(w).write_bit(false);
         w.handle(5, 0);
         d(w).write_cmc_color(int16_t{0}, w.version());
         zeros(d(w), 5);
         d(w).write_bit(false);
         d(w).write_bit_long(kCount);
         elements(
             kCount,
             [&] {
               // An arrowhead is one bit in the data stream and one handle in the handle stream,
               // so the two streams move at very different rates over the list.
               d(w).write_bit(false);
               w.handle(5, 0);
             },
             [&] {
               d(w).write_bit(true);
               w.handle(5, 0x61);
             });
         // The label count is 0, and the next bit is the text direction. It is true so that the
         // check after the list does not pass on a default value.
         d(w).write_bit_long(0);
         d(w).write_bit(true);
         zeros(d(w), 3);
       },
       [](FramedRecord& f) {
         const MultiLeaderData leader = read_multileader(f.record, f.reader.format_class, f.reader.version);
         EXPECT_TRUE(last(leader.arrowheads).is_default);
         EXPECT_TRUE(leader.text_direction_negative);
         return leader.arrowheads.size();
       }},
      {"MULTILEADER block labels", DwgVersion::AC1018,
       [d](RecordWriter& w) {
         write_empty_mleader_context(d(w));
         w.handle(5, 0);
         zeros(d(w), 2);
         d(w).write_cmc_color(int16_t{0}, w.version());
         w.handle(5, 0);
         zeros(d(w), 1);
         d(w).write_bit(false);
         d(w).write_bit(false);
         zeros(d(w), 1);
         w.handle(5, 0);
         zeros(d(w), 2);
         w.handle(5, 0);
         zeros(d(w), 4);
         d(w).write_cmc_color(int16_t{0}, w.version());
         d(w).write_bit(false);
         w.handle(5, 0);
         d(w).write_cmc_color(int16_t{0}, w.version());
         zeros(d(w), 5);
         d(w).write_bit(false);
         // The arrowhead count is 0 here, and the label count follows. In the row above it is the
         // other way round.
         d(w).write_bit_long(0);
         d(w).write_bit_long(kCount);
         elements(
             kCount,
             [&] {
               w.handle(5, 0);
               w.text("");
               zeros(d(w), 2);
             },
             [&] {
               w.handle(5, 0x62);
               w.text("last");
               // The two zeros end every label, the last one included. Only the handle and the
               // text differ from the fillers.
               zeros(d(w), 2);
             });
         d(w).write_bit(true);
         zeros(d(w), 3);
       },
       [](FramedRecord& f) {
         const MultiLeaderData leader = read_multileader(f.record, f.reader.format_class, f.reader.version);
         EXPECT_EQ(last(leader.block_labels).label_text, "last");
         EXPECT_TRUE(leader.text_direction_negative);
         return leader.block_labels.size();
       }},
      {"multileader context roots", DwgVersion::AC1018,
       [d](RecordWriter& w) {
         d(w).write_bit_long(kCount);
         const auto root = [&](double landing) {
           d(w).write_bit(false);
           d(w).write_bit(false);
           zeros(d(w), 6);
           // These are a break count of 0 and the value before the landing distance. The line
           // count of 0 comes after the landing, in the same order as in write_one_root().
           zeros(d(w), 2);
           d(w).write_bit_double(landing);
           zeros(d(w), 1);
         };
         elements(
             kCount, [&] { root(0); }, [&] { root(0.5); });
         write_context_tail(d(w));
       },
       [](FramedRecord& f) {
         const MLeaderContextData context = read_mleader_context(f.record, f.reader.format_class, false);
         EXPECT_EQ(last(context.roots).landing_distance, 0.5);
         return context.roots.size();
       }},
      {"multileader context root breaks", DwgVersion::AC1018,
       [d](RecordWriter& w) {
         // There are no lines, so the callback is not called. The landing distance of 0.5, stored
         // between the breaks and the line count, is the check.
         write_one_root(d(w), kCount, 0, [](bool) {});
         write_context_tail(d(w));
       },
       [](FramedRecord& f) {
         const MLeaderContextData context = read_mleader_context(f.record, f.reader.format_class, false);
         EXPECT_EQ(last(context.roots.at(0).breaks).start, Vector3(1, 2, 3));
         EXPECT_EQ(context.roots.at(0).landing_distance, 0.5);
         return context.roots.at(0).breaks.size();
       }},
      {"multileader context lines", DwgVersion::AC1018,
       [d](RecordWriter& w) {
         write_one_root(d(w), 0, kCount, [&](bool last) {
           // The two zeros are the point count and the count of segment break groups. The line
           // index follows both lists, so it can serve as a check in the rows for either of them.
           zeros(d(w), 2);
           d(w).write_bit_long(last ? 9 : 0);
         });
         write_context_tail(d(w));
       },
       [](FramedRecord& f) {
         const MLeaderContextData context = read_mleader_context(f.record, f.reader.format_class, false);
         EXPECT_EQ(last(context.roots.at(0).lines).line_index, 9);
         return context.roots.at(0).lines.size();
       }},
      {"multileader context line points", DwgVersion::AC1018,
       [d](RecordWriter& w) {
         write_one_root(d(w), 0, 1, [&](bool) {
           d(w).write_bit_long(kCount);
           elements(
               kCount, [&] { zeros(d(w), 3); }, [&] { d(w).write_3bd(1, 2, 3); });
           // No segment break groups. The index of 9 then follows the points directly and shows
           // that all of them were read.
           zeros(d(w), 1);
           d(w).write_bit_long(9);
         });
         write_context_tail(d(w));
       },
       [](FramedRecord& f) {
         const MLeaderContextData context = read_mleader_context(f.record, f.reader.format_class, false);
         const MLeaderLine& line = context.roots.at(0).lines.at(0);
         EXPECT_EQ(last(line.points), Vector3(1, 2, 3));
         EXPECT_EQ(line.line_index, 9);
         return line.points.size();
       }},
      {"multileader context segment break groups", DwgVersion::AC1018,
       [d](RecordWriter& w) {
         write_one_root(d(w), 0, 1, [&](bool) {
           // The line has no points, so the groups come first. Each group is a segment index and a
           // break count.
           zeros(d(w), 1);
           d(w).write_bit_long(kCount);
           elements(
               kCount, [&] { zeros(d(w), 2); },
               [&] {
                 d(w).write_bit_long(4);
                 zeros(d(w), 1);
               });
           d(w).write_bit_long(9);
         });
         write_context_tail(d(w));
       },
       [](FramedRecord& f) {
         const MLeaderContextData context = read_mleader_context(f.record, f.reader.format_class, false);
         const MLeaderLine& line = context.roots.at(0).lines.at(0);
         EXPECT_EQ(last(line.segment_breaks).segment_index, 4);
         EXPECT_EQ(line.line_index, 9);
         return line.segment_breaks.size();
       }},
      {"multileader context segment breaks", DwgVersion::AC1018,
       [d](RecordWriter& w) {
         write_one_root(d(w), 0, 1, [&](bool) {
           zeros(d(w), 1);
           d(w).write_bit_long(1);
           // This is the segment index of the only group, 0. The break count that follows it
           // belongs to the group and not to the line.
           zeros(d(w), 1);
           d(w).write_bit_long(kCount);
           elements(
               kCount, [&] { zeros(d(w), 6); },
               [&] {
                 d(w).write_3bd(1, 2, 3);
                 zeros(d(w), 3);
               });
           d(w).write_bit_long(9);
         });
         write_context_tail(d(w));
       },
       [](FramedRecord& f) {
         const MLeaderContextData context = read_mleader_context(f.record, f.reader.format_class, false);
         const MLeaderLine& line = context.roots.at(0).lines.at(0);
         EXPECT_EQ(last(line.segment_breaks.at(0).breaks).start, Vector3(1, 2, 3));
         EXPECT_EQ(line.line_index, 9);
         return line.segment_breaks.at(0).breaks.size();
       }},
      {"multileader context column sizes", DwgVersion::AC1018,
       [d](RecordWriter& w) {
         // The twelve fields are a root count of 0 and the eleven that follow the roots, as in
         // write_empty_mleader_context(). Then the bit for text is set, since column sizes belong
         // to the text.
         zeros(d(w), 12);
         d(w).write_bit(true);  // text content
         w.text("");
         zeros(d(w), 3);
         w.handle(5, 0);
         zeros(d(w), 6 + 4 + 1);
         d(w).write_cmc_color(int16_t{0}, w.version());
         zeros(d(w), 2);
         d(w).write_cmc_color(int16_t{0}, w.version());
         zeros(d(w), 2);
         d(w).write_bit(false);
         d(w).write_bit(false);
         zeros(d(w), 1);
         d(w).write_bit(false);
         zeros(d(w), 2);
         d(w).write_bit(false);
         d(w).write_bit_long(kCount);
         elements(
             kCount, [&] { zeros(d(w), 1); }, [&] { d(w).write_bit_double(0.5); });
         d(w).write_bit(true);
         d(w).write_bit(false);
         // The base point and the six zeros after it are the nine values that stand in this place
         // in an empty context. The point is set so that it can be checked after the column sizes.
         d(w).write_3bd(4, 5, 6);
         zeros(d(w), 6);
         d(w).write_bit(false);
       },
       [](FramedRecord& f) {
         const MLeaderContextData context = read_mleader_context(f.record, f.reader.format_class, false);
         EXPECT_EQ(last(context.column_sizes), 0.5);
         EXPECT_TRUE(context.word_break);
         EXPECT_EQ(context.base_point, Vector3(4, 5, 6));
         return context.column_sizes.size();
       }},
      {"ACAD_TABLE columns", DwgVersion::AC1018, [](RecordWriter& w) { write_legacy_table(w, kCount, 1); },
       [](FramedRecord& f) {
         const TableEntityData table = read_table_entity(f.record, f.reader.format_class, f.reader.version);
         EXPECT_EQ(last(table.rows.at(0).cells).rotation, 0.5);
         EXPECT_TRUE(table.overrides && table.overrides->title_suppressed == std::optional<bool>(true));
         // A table whose grid was reduced would be marked as clamped. The flag must stay false, as
         // the grid of 100,001 by 1 is fully stored in the record.
         EXPECT_FALSE(table.grid_clamped);
         return table.columns.size();
       }},
      {"ACAD_TABLE rows", DwgVersion::AC1018, [](RecordWriter& w) { write_legacy_table(w, 1, kCount); },
       [](FramedRecord& f) {
         const TableEntityData table = read_table_entity(f.record, f.reader.format_class, f.reader.version);
         // Each row has one cell, so the last cell of the table is found in the last row and not
         // at the end of a long row as in the case above.
         EXPECT_EQ(last(table.rows).cells.at(0).rotation, 0.5);
         EXPECT_TRUE(table.overrides && table.overrides->title_suppressed == std::optional<bool>(true));
         return table.rows.size();
       }},
      {"ACAD_TABLE break heights", DwgVersion::AC1024,
       [d](RecordWriter& w) {
         write_content_table_head(w);
         write_empty_table_content(w);
         zeros(d(w), 4);
         // A value of 1 says that break data follows; the next row of the table writes 0 here and
         // then goes straight to the row ranges.
         d(w).write_bit_long(1);
         zeros(d(w), 5);
         d(w).write_bit_long(kCount);
         elements(
             kCount, [&] { zeros(d(w), 5); },
             [&] {
               // A break height is a position, a height and a flag field. The height of the last
               // one is 0.5, and it stands before the flags.
               zeros(d(w), 3);
               d(w).write_bit_double(0.5);
               zeros(d(w), 1);
             });
         // One row range follows: its position, then the first and the last row, 2 and 5. The end
         // row is the final data field before the marker.
         d(w).write_bit_long(1);
         zeros(d(w), 3);
         d(w).write_bit_long(2);
         d(w).write_bit_long(5);
       },
       [](FramedRecord& f) {
         const TableEntityData table = read_table_entity(f.record, f.reader.format_class, f.reader.version);
         EXPECT_EQ(last(table.break_heights).height, 0.5);
         EXPECT_EQ(table.break_row_ranges.at(0).end_row, 5u);
         return table.break_heights.size();
       }},
      {"ACAD_TABLE break row ranges", DwgVersion::AC1024,
       [d](RecordWriter& w) {
         write_content_table_head(w);
         write_empty_table_content(w);
         zeros(d(w), 4);
         zeros(d(w), 1);  // no break data
         d(w).write_bit_long(kCount);
         elements(
             kCount, [&] { zeros(d(w), 5); },
             [&] {
               zeros(d(w), 4);
               d(w).write_bit_long(5);
             });
       },
       [](FramedRecord& f) {
         const TableEntityData table = read_table_entity(f.record, f.reader.format_class, f.reader.version);
         EXPECT_EQ(last(table.break_row_ranges).end_row, 5u);
         return table.break_row_ranges.size();
       }},
      {"MESH vertices", DwgVersion::AC1024,
       [d](RecordWriter& w) {
         zeros(d(w), 1);
         d(w).write_bit(false);
         zeros(d(w), 1);
         d(w).write_bit_long(kCount);
         elements(
             kCount, [&] { zeros(d(w), 3); }, [&] { d(w).write_3bd(1, 2, 3); });
         // These are the size of the face list, the edge count and the crease count, all 0. The
         // trailing value of 77 comes after them and checks the whole sequence.
         zeros(d(w), 3);
         d(w).write_bit_long(77);
       },
       [](FramedRecord& f) {
         const MeshData mesh = read_mesh(f.record);
         EXPECT_EQ(last(mesh.vertices), Vector3(1, 2, 3));
         EXPECT_EQ(mesh.trailing_value, 77);
         return mesh.vertices.size();
       }},
      {"MESH face list", DwgVersion::AC1024,
       [d](RecordWriter& w) {
         zeros(d(w), 1);
         d(w).write_bit(false);
         zeros(d(w), 2);
         // The list's size counts values: empty faces take one each, the last face two.
         d(w).write_bit_long(kCount);
         elements(
             kCount, [&] { zeros(d(w), 1); },
             [&] {
               d(w).write_bit_long(1);
               d(w).write_bit_long(5);
             });
         // After the faces only the edge count and the crease count are left before the trailing
         // value.
         zeros(d(w), 2);
         d(w).write_bit_long(77);
       },
       [](FramedRecord& f) {
         const MeshData mesh = read_mesh(f.record);
         EXPECT_EQ(last(mesh.faces), std::vector<int32_t>{5});
         EXPECT_EQ(mesh.trailing_value, 77);
         return mesh.faces.size();
       }},
      {"MESH face vertex indexes", DwgVersion::AC1024,
       [d](RecordWriter& w) {
         zeros(d(w), 1);
         d(w).write_bit(false);
         zeros(d(w), 2);
         // The size counts the values of the list and not the faces. The single face takes its own
         // vertex count and 100,001 indexes, 100,002 values in all, hence kCount + 1.
         d(w).write_bit_long(kCount + 1);
         d(w).write_bit_long(kCount);
         elements(
             kCount, [&] { zeros(d(w), 1); }, [&] { d(w).write_bit_long(5); });
         zeros(d(w), 2);
         d(w).write_bit_long(77);
       },
       [](FramedRecord& f) {
         const MeshData mesh = read_mesh(f.record);
         EXPECT_EQ(mesh.faces.size(), 1u);
         EXPECT_EQ(last(mesh.faces.at(0)), 5);
         EXPECT_EQ(mesh.trailing_value, 77);
         return mesh.faces.at(0).size();
       }},
      {"MESH edges", DwgVersion::AC1024,
       [d](RecordWriter& w) {
         zeros(d(w), 1);
         d(w).write_bit(false);
         // Of these three, the last two are the vertex count and the size of the face list. The
         // edges come next, each as a pair of vertex indexes.
         zeros(d(w), 3);
         d(w).write_bit_long(kCount);
         elements(
             kCount, [&] { zeros(d(w), 2); },
             [&] {
               d(w).write_bit_long(5);
               d(w).write_bit_long(6);
             });
         zeros(d(w), 1);
         d(w).write_bit_long(77);
       },
       [](FramedRecord& f) {
         const MeshData mesh = read_mesh(f.record);
         EXPECT_EQ(last(mesh.edges), (std::pair<int32_t, int32_t>{5, 6}));
         EXPECT_EQ(mesh.trailing_value, 77);
         return mesh.edges.size();
       }},
      {"MESH creases", DwgVersion::AC1024,
       [d](RecordWriter& w) {
         zeros(d(w), 1);
         d(w).write_bit(false);
         zeros(d(w), 4);
         d(w).write_bit_long(kCount);
         // The creases are the last list, so the trailing value follows them directly.
         elements(
             kCount, [&] { zeros(d(w), 1); }, [&] { d(w).write_bit_double(0.5); });
         d(w).write_bit_long(77);
       },
       [](FramedRecord& f) {
         const MeshData mesh = read_mesh(f.record);
         EXPECT_EQ(last(mesh.creases), 0.5);
         EXPECT_EQ(mesh.trailing_value, 77);
         return mesh.creases.size();
       }},
      {"modeler geometry wires", DwgVersion::AC1018,
       [d](RecordWriter& w) {
         write_wireframe_geometry(d(w), [&] {
           d(w).write_bit(true);
           d(w).write_bit_long(kCount);
           elements(
               kCount, [&] { write_wire(d(w), 0, 0); }, [&] { write_wire(d(w), 9, 0); });
           // This is a silhouette count of 0, which is needed to end the wireframe part before the
           // end flag.
           zeros(d(w), 1);
         });
       },
       [](FramedRecord& f) {
         const ModelerGeometryData g =
             read_modeler_geometry(f.record, f.reader.format_class, f.reader.version, false, false);
         EXPECT_EQ(last(g.wires).acis_index, 9);
         EXPECT_TRUE(g.end_flag);
         return g.wires.size();
       }},
      {"modeler geometry wire points", DwgVersion::AC1018,
       [d](RecordWriter& w) {
         write_wireframe_geometry(d(w), [&] {
           d(w).write_bit(true);
           d(w).write_bit_long(1);
           write_wire(d(w), 9, kCount);
           zeros(d(w), 1);
         });
       },
       [](FramedRecord& f) {
         const ModelerGeometryData g =
             read_modeler_geometry(f.record, f.reader.format_class, f.reader.version, false, false);
         // The wire itself ends with one more bit after its points. The end flag, checked next, is
         // read correctly only if the points, that bit and the silhouette count were all taken.
         EXPECT_EQ(last(g.wires.at(0).points), Vector3(1, 2, 3));
         EXPECT_TRUE(g.end_flag);
         return g.wires.at(0).points.size();
       }},
      {"modeler geometry silhouettes", DwgVersion::AC1018,
       [d](RecordWriter& w) {
         write_wireframe_geometry(d(w), [&] {
           // The bit says that no wires are stored, so no wire count follows it and the next field
           // is already the silhouette count.
           d(w).write_bit(false);
           d(w).write_bit_long(kCount);
           const auto silhouette = [&](bool perspective) {
             // The first field of a silhouette takes three bits for a zero, so zeros(), which
             // writes two bits a field, cannot be used for it.
             d(w).write_bits(0, 3);
             zeros(d(w), 9);
             d(w).write_bit(perspective);
             d(w).write_bit(false);
           };
           elements(
               kCount, [&] { silhouette(false); }, [&] { silhouette(true); });
         });
       },
       [](FramedRecord& f) {
         const ModelerGeometryData g =
             read_modeler_geometry(f.record, f.reader.format_class, f.reader.version, false, false);
         EXPECT_TRUE(last(g.silhouettes).perspective);
         EXPECT_TRUE(g.end_flag);
         return g.silhouettes.size();
       }},
      {"modeler geometry handle entries", DwgVersion::AC1024,
       [d](RecordWriter& w) {
         testing::SabBuilder sab;
         sab.header(700);
         sab.name("point").ptr(-1).i32(-1).ptr(-1).position(1, 2, 3).end_record();
         sab.name("End-of-ACIS-data");
         d(w).write_bit(false);  // ACIS data follows
         d(w).write_bit(false);
         // Version 2 is the binary form of ACIS data. Its bytes are written below without a length
         // before them, so the reader has to find their end from the data itself.
         d(w).write_bit_short(2);
         d(w).write_raw_bytes(sab.bytes);
         d(w).write_bit(false);  // no wireframe
         d(w).write_bit(true);   // end flag
         // The handle entries follow the end flag, a part that the AC1018 rows do not write. That
         // is why this row uses AC1024.
         d(w).write_bit_long(kCount);
         elements(
             kCount,
             [&] {
               zeros(d(w), 2);
               w.handle(5, 0);
             },
             [&] {
               // An entry is two numbers in the data stream and one handle in the handle stream.
               // The last entry sets all three, and the second number and the handle are compared.
               d(w).write_bit_long(5);
               d(w).write_bit_long(6);
               w.handle(5, 0x77);
             });
       },
       [](FramedRecord& f) {
         const ModelerGeometryData g =
             read_modeler_geometry(f.record, f.reader.format_class, f.reader.version, false, false);
         EXPECT_EQ(g.format_version, 2);
         EXPECT_EQ(last(g.handle_entries).handle, 0x77u);
         EXPECT_EQ(last(g.handle_entries).second_value, 6);
         return g.handle_entries.size();
       }},
      {"surface embedded entity bits", DwgVersion::AC1018,
       [d](RecordWriter& w) {
         d(w).write_bit(true);   // no ACIS data
         d(w).write_bit(false);  // no wireframe
         d(w).write_bit(true);   // end flag
         zeros(d(w), 2);         // isolines
         zeros(d(w), 16);        // transform
         // The two counts are one cross section and one guide. They are stored long before the
         // entities, which follow at the end of the record in the same order.
         d(w).write_bit_short(1);
         d(w).write_bit_short(1);
         d(w).write_bit(false);
         zeros(d(w), 4);
         for (int i = 0; i < 8; ++i) d(w).write_bit(false);
         zeros(d(w), 1);
         // A cross section of one bit more than the old cap, then a guide.
         const uint64_t line_bits = embedded_line(1, 0).bit_count();
         // The padding fills the line up to kCount bits: if the plain line has L bits, 100,001 - L
         // are added, and the size stored with it is 100,001. The padding belongs to the entity,
         // so the reader has to skip it to reach the guide.
         write_surface_line(d(w), embedded_line(1, static_cast<uint64_t>(kCount) - line_bits));
         write_surface_line(d(w), embedded_line(2, 0));
       },
       [](FramedRecord& f) {
         const SurfaceData surface =
             read_surface(f.record, f.reader.format_class, f.reader.version, false, SurfaceKind::Lofted);
         const auto& loft = std::get<LoftedSurfaceData>(surface.parameters);
         const auto* cross_section = loft.cross_section_entities.empty()
                                         ? nullptr
                                         : std::get_if<Line>(&loft.cross_section_entities[0]);
         // An empty list or an entity of another kind gives a null pointer, which is tested first,
         // so the row reports a failure and does not read through it.
         EXPECT_TRUE(cross_section != nullptr && cross_section->end == Vector3(4, 5, 6));
         const auto* guide =
             loft.guide_entities.empty() ? nullptr : std::get_if<Line>(&loft.guide_entities[0]);
         // The guide starts right after the padding of the cross section. Its x of 2, where the
         // cross section was made with 1, shows that the reader skipped to the right bit.
         EXPECT_TRUE(guide != nullptr && guide->start.x == 2.0);
         // The bits kept for the cross section: its own and the padding.
         return cross_section != nullptr ? static_cast<std::size_t>(kCount) : 0;
       }},
      {"POINTCLOUD source file names", DwgVersion::AC1018,
       [d](RecordWriter& w) {
         zeros(d(w), 4);
         w.text("");
         d(w).write_bit_long(kCount);
         // The names are written with w.text() and the fillers are empty, so only the last one,
         // "last.pcg", has characters.
         elements(
             kCount, [&] { w.text(""); }, [&] { w.text("last.pcg"); });
       },
       [](FramedRecord& f) {
         const object_reader::PointCloudData cloud = read_point_cloud(f.record, f.reader.version);
         EXPECT_EQ(last(cloud.source_file_names), "last.pcg");
         return cloud.source_file_names.size();
       }},
      {"POINTCLOUD clips", DwgVersion::AC1027,
       [d](RecordWriter& w) {
         zeros(d(w), 4);
         w.text("");
         // This is the count of source files, 0 here. In the row above it is the long list.
         zeros(d(w), 1);
         zeros(d(w), 6);
         d(w).write_bits(0, 3);
         w.text("");
         zeros(d(w), 12);
         w.handle(5, 0);
         w.handle(5, 0);
         d(w).write_bit(false);
         zeros(d(w), 1 + 4);
         d(w).write_bit(false);
         d(w).write_bit_long(kCount);
         const auto clip = [&](bool inverted) {
           d(w).write_bit(inverted);
           // A clip of type 0 has exactly two points and no point count. The row below uses type
           // 3, where a count stands before the points.
           zeros(d(w), 1);
           d(w).write_2rd(0, 0);
           d(w).write_2rd(0, 0);
         };
         elements(
             kCount, [&] { clip(false); }, [&] { clip(true); });
       },
       [](FramedRecord& f) {
         const object_reader::PointCloudData cloud = read_point_cloud(f.record, f.reader.version);
         EXPECT_TRUE(last(cloud.clips).inverted);
         return cloud.clips.size();
       }},
      {"POINTCLOUD clip points", DwgVersion::AC1027,
       [d](RecordWriter& w) {
         zeros(d(w), 4);
         w.text("");
         zeros(d(w), 1);
         zeros(d(w), 6);
         d(w).write_bits(0, 3);
         w.text("");
         zeros(d(w), 12);
         w.handle(5, 0);
         w.handle(5, 0);
         d(w).write_bit(false);
         zeros(d(w), 1 + 4);
         d(w).write_bit(false);
         d(w).write_bit_long(1);
         d(w).write_bit(false);
         // Type 3 is a polygon, so the point count follows. With type 0 the reader would expect
         // two points and take this count for coordinates.
         d(w).write_bit_short(3);
         d(w).write_bit_long(kCount);
         elements(
             kCount, [&] { d(w).write_2rd(0, 0); }, [&] { d(w).write_2rd(7, 8); });
       },
       [](FramedRecord& f) {
         const object_reader::PointCloudData cloud = read_point_cloud(f.record, f.reader.version);
         EXPECT_EQ(last(cloud.clips.at(0).points), Vector2(7, 8));
         return cloud.clips.at(0).points.size();
       }},
      {"POINTCLOUDEX items", DwgVersion::AC1027,
       [d](RecordWriter& w) {
         zeros(d(w), 1 + 18);
         d(w).write_bit(false);
         w.handle(5, 0);
         w.handle(5, 0);
         w.text("");
         d(w).write_bit(false);
         d(w).write_bit(false);
         d(w).write_bit_long(kCount);
         const auto item = [&](int16_t kind) {
           d(w).write_bit_short(kind);
           d(w).write_bit(false);
           d(w).write_bit(false);
           zeros(d(w), 9);
           // This is the item's point count, 0. The row below writes the same nine fields and then
           // a count of 100,001.
           zeros(d(w), 1);
         };
         elements(
             kCount, [&] { item(0); }, [&] { item(7); });
       },
       [](FramedRecord& f) {
         const object_reader::PointCloudExData cloud = read_point_cloud_ex(f.record);
         EXPECT_EQ(last(cloud.items).item_kind, 7);
         return cloud.items.size();
       }},
      {"POINTCLOUDEX item points", DwgVersion::AC1027,
       [d](RecordWriter& w) {
         zeros(d(w), 1 + 18);
         d(w).write_bit(false);
         w.handle(5, 0);
         w.handle(5, 0);
         w.text("");
         d(w).write_bit(false);
         d(w).write_bit(false);
         d(w).write_bit_long(1);
         // The item kind is 0 here, written as a BS in two bits, since a single item needs no mark
         // to tell it apart.
         zeros(d(w), 1);
         d(w).write_bit(false);
         d(w).write_bit(false);
         zeros(d(w), 9);
         d(w).write_bit_long(kCount);
         elements(
             kCount, [&] { zeros(d(w), 3); }, [&] { d(w).write_3bd(1, 2, 3); });
       },
       [](FramedRecord& f) {
         const object_reader::PointCloudExData cloud = read_point_cloud_ex(f.record);
         EXPECT_EQ(last(cloud.items.at(0).points), Vector3(1, 2, 3));
         return cloud.items.at(0).points.size();
       }},
      {"SECTIONOBJECT vertices", DwgVersion::AC1018,
       [d](RecordWriter& w) {
         zeros(d(w), 2);
         w.text("");
         zeros(d(w), 6);
         d(w).write_cmc_color(int16_t{0}, w.version());
         d(w).write_bit_long(kCount);
         elements(
             kCount, [&] { zeros(d(w), 3); }, [&] { d(w).write_3bd(1, 2, 3); });
         // The back-line count follows the vertices. Its one point is different from theirs, and
         // the settings handle checks the other stream.
         d(w).write_bit_long(1);
         d(w).write_3bd(4, 5, 6);
         w.handle(5, 0x33);
       },
       [](FramedRecord& f) {
         const object_reader::SectionObjectData section = read_section_object(f.record);
         EXPECT_EQ(last(section.vertices), Vector3(1, 2, 3));
         EXPECT_EQ(section.back_line_vertices, std::vector<Vector3>{Vector3(4, 5, 6)});
         EXPECT_EQ(section.settings, 0x33u);
         return section.vertices.size();
       }},
      {"SECTIONOBJECT back-line vertices", DwgVersion::AC1018,
       [d](RecordWriter& w) {
         zeros(d(w), 2);
         w.text("");
         zeros(d(w), 6);
         d(w).write_cmc_color(int16_t{0}, w.version());
         // The count of ordinary vertices is 0, and the count of back-line vertices follows at
         // once.
         zeros(d(w), 1);
         d(w).write_bit_long(kCount);
         elements(
             kCount, [&] { zeros(d(w), 3); }, [&] { d(w).write_3bd(4, 5, 6); });
         w.handle(5, 0x33);
       },
       [](FramedRecord& f) {
         const object_reader::SectionObjectData section = read_section_object(f.record);
         EXPECT_EQ(last(section.back_line_vertices), Vector3(4, 5, 6));
         EXPECT_EQ(section.settings, 0x33u);
         return section.back_line_vertices.size();
       }},
  };
}

// The record of a row, framed after its common data, with the markers after its fields.
FramedRecord framed_case(const ListCase& c) {
  // The writer is made for the version of the row, and the order of the steps below is the order
  // of the record: common data, own fields, markers. Handles of the common data thus come before
  // those of the row.
  RecordWriter w(c.version);
  orvane::testing::write_object_common(w, c.common);
  c.write(w);
  // Each stream gets its own marker. One alone would not do, since many lists advance only one of
  // the streams, or advance them by different amounts.
  w.data().write_bit_short(kDataMarker);
  w.handle(5, kHandleMarker);
  // The result stands after the common data, so a row's `read` starts at the first field that its
  // `write` wrote.
  return orvane::testing::frame_after_common(w, 500);
}

// Read with the allowance of a read in this process: it keeps every element of every list.
TEST(RecordReaderLists, OneElementPastTheOldCapIsKeptAndWhatFollowsReadsInStep) {
  for (const ListCase& c : list_cases()) {
    SCOPED_TRACE(std::string(c.list) + " (" + orvane::testing::version_name(c.version) + ")");
    FramedRecord f = framed_case(c);
    ReadAllowance allowance(process_read_allowance());
    AllowanceLedger ledger(&allowance);
    // The readers take the allowance through this pointer, so it has to be set before c.read().
    // The ledger and the allowance are locals that live until the end of this pass of the loop,
    // longer than any read of the record.
    f.record.ledger = &ledger;
    std::size_t kept = 0;
    try {
      kept = c.read(f);
    } catch (const std::exception& e) {  // a list shorter than the checks expect; the other rows go on
      ADD_FAILURE() << e.what();
      // The markers are not checked after an exception, because the position of the streams is
      // then unknown and more failures would only repeat the first.
      continue;
    }
    EXPECT_EQ(kept, static_cast<std::size_t>(kCount));
    // The markers are read after the row, from the same record object, so they test where the
    // reader left the streams and not only what it returned.
    EXPECT_EQ(f.record.data.read_bit_short(), kDataMarker)
        << "the data stream stands after the record's fields";
    EXPECT_EQ(f.record.read_handle().value, kHandleMarker) << "the handle stream stands after its handles";
    // The length alone would not show a list that was cut elsewhere in the record. This confirms
    // that the allowance was not used up in any list of the row.
    EXPECT_FALSE(f.record.lists_cut());
  }
}

// The same lists in a record read with 4 KiB left of the read's allowance: each list keeps what the
// allowance holds, and the record's read ends there (nothing after the cut would be kept): no
// element after the cut and no field after the list is read, the record says that its lists were
// cut, and the reads past the ends of its streams after the cut are not taken for damage. The rows'
// checks of the last element are for a whole list and are set aside here.
TEST(RecordReaderLists, AListPastTheReadsAllowanceEndsTheRecordsRead) {
  // Runs of bytes, which the allowance does not hold: they are copied from no more bytes than the
  // record holds. The reactors row reads a record of its own, and the cell style keeps one of its
  // borders.
  const std::set<std::string_view> not_cut = {
      "BLOCK_HEADER preview bytes",   "cell value text bytes", "OLEFRAME payload bytes",
      "surface embedded entity bits", "object reactors",       "table cell style borders"};
  for (const ListCase& c : list_cases()) {
    // Rows are left out by name, compared as text. Without this their reads would end without a
    // cut and the expectations below would fail.
    if (not_cut.contains(c.list)) continue;
    SCOPED_TRACE(std::string(c.list) + " (" + orvane::testing::version_name(c.version) + ")");
    FramedRecord f = framed_case(c);
    // 4,096 bytes cover only a small part of 100,001 elements, even at one byte each, so a list
    // that is charged to the allowance has to be cut.
    ReadAllowance allowance(4096);
    AllowanceLedger ledger(&allowance);
    f.record.ledger = &ledger;
    {
      ::testing::TestPartResultArray whole_list_checks;
      // The reporter catches the failures of this thread until it is destroyed at the end of the
      // block. The expectations after the block are therefore reported as usual, and they must
      // stay outside it.
      const ::testing::ScopedFakeTestPartResultReporter set_aside(
          ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &whole_list_checks);
      // The rows use at() on lists that may now be short, and it throws when the element is not
      // there. The state of the record is what counts here, so the exception is dropped.
      try {
        (void)c.read(f);
      } catch (const std::exception&) {  // a check that takes an element past those kept
      }
    }
    EXPECT_TRUE(f.record.lists_cut());
    EXPECT_TRUE(f.record.cut_at.has_value());
    // The marker was written and can be read by a reader that ran on to the end. Not getting it
    // shows that reading after the cut does not continue into the rest of the record.
    EXPECT_NE(f.record.data.read_bit_short(), kDataMarker) << "no field after the cut is read";
    EXPECT_NE(f.record.read_handle().value, kHandleMarker) << "no field after the cut is read";
    // The two reads above go on after the cut, where nothing is left to read. They must not be
    // recorded as an overrun, which would make a shortened record look like a damaged one.
    EXPECT_TRUE(f.record.overrun_streams().empty());
    EXPECT_EQ(f.record.bits_past_data_part(), 0u);
  }
}

// A list keeps the elements the read's allowance holds, in order, and reads no more: an LWPOLYLINE
// of kCount repeated points, with a bulge and widths for each, read with 128,000 bytes left keeps
// the first 128,000 / (kListElementCopies x sizeof(vertex)) points whole (a point costs what the
// record keeps of it and what the document does). The data stream stands, at the cut, that many
// points past where it stands when the allowance has room for none (the first point two RD, 128
// bits, each repeated one two DD, 4 bits): points read equal points kept; the bulges and widths
// after the points are not read.
TEST(RecordReaderLists, AListKeepsWhatTheReadsAllowanceHoldsAndReadsNoMore) {
  // The same polyline is read with different allowances, and the result is the position of the cut
  // and the number of vertices kept. Everything else is the same for each call, so a difference
  // between two positions comes from the points alone.
  const auto read_cut = [](uint64_t allowance_bytes) {
    RecordWriter w(DwgVersion::AC1018);
    orvane::testing::write_object_common(w, {});
    // The vertex ids are left out by both the flag and the count. Bulges and widths are present,
    // so there is something after the points that must not be read.
    write_lwpolyline(w.data(), kLwPolylineHasBulges | kLwPolylineHasWidths, kCount, 0, kCount);
    w.data().write_bit_short(kDataMarker);
    FramedRecord f = orvane::testing::frame_after_common(w, 500);
    ReadAllowance allowance(allowance_bytes);
    AllowanceLedger ledger(&allowance);
    f.record.ledger = &ledger;
    const LwPolylineData line = read_lwpolyline(f.record, f.reader.format_class, false);
    EXPECT_TRUE(f.record.lists_cut());
    EXPECT_NE(f.record.data.read_bit_short(), kDataMarker) << "nothing after the cut is read";
    // Without a cut the position is given as 0. The expectation on lists_cut() has then already
    // failed, so the value is not mistaken for a real position.
    return std::pair<uint64_t, std::size_t>(f.record.cut_at ? f.record.cut_at->data_position : 0,
                                            line.vertices.size());
  };
  // With no allowance the cut comes before the first point, after the flags and the counts. That
  // position is the base from which the second read is measured.
  const auto [before_first, none] = read_cut(0);
  EXPECT_EQ(none, 0u);
  const auto [at_cut, kept] = read_cut(128'000);
  // The division rounds down, so a point for which only part of the cost is left does not count.
  // The result lies far below kCount, and the last point, which is stored in more bits, is not
  // reached.
  const std::size_t room = 128'000 / (kListElementCopies * sizeof(LwPolylineVertex));
  EXPECT_EQ(kept, room);
  // The first point takes 128 bits and each further one 4: for 1,000 points that would be 128 + 4
  // x 999 = 4,124 bits. A reader that went on after the cut without keeping the points would stand
  // further on.
  EXPECT_EQ(at_cut - before_first, 128 + 4 * (room - 1)) << "points read equal points kept";
}

// A list whose elements each have a partner stored after it keeps its pairs only whole: a
// SORTENTSTABLE whose read has the allowance for 10 of its 1,000 sort handles ends its read at the
// cut, so no entity handle, nor the block owner stored before them, is read, and no pair is kept.
TEST(RecordReaderLists, PairsAreKeptOnlyWhole) {
  RecordWriter w(DwgVersion::AC1018);
  orvane::testing::write_object_common(w, {});
  w.data().write_bit_long(1000);
  // The sort handles lie in the data stream and are all different, from 0x30 up. They come first,
  // so the allowance runs out among them.
  for (int i = 0; i < 1000; ++i) w.data().write_handle_reference(0, 0x30 + static_cast<uint64_t>(i));
  // The block owner is the first handle of the handle stream, with the entity handles after it.
  // All of them are read after the sort handles, which is why a cut there leaves them unread.
  w.handle(4, 0x1F);
  for (int i = 0; i < 1000; ++i) w.handle(4, 0x2000 + static_cast<uint64_t>(i));
  w.handle(5, kHandleMarker);
  FramedRecord f = orvane::testing::frame_after_common(w, 500);
  // A handle is charged at its size times the number of copies, as a point is in the test above,
  // so this amount holds exactly ten of them.
  ReadAllowance allowance(10 * kListElementCopies * sizeof(Handle));
  AllowanceLedger ledger(&allowance);
  f.record.ledger = &ledger;
  const SortEntsTableData table = read_sort_ents_table(f.record);
  // The owner was written as 0x1F, so 0 is the value of a field that was not read.
  EXPECT_EQ(table.block_owner, 0u);
  // Ten sort handles were read, but none has an entity to go with it. Keeping them would give
  // pairs with a null entity, so the table stays empty.
  EXPECT_TRUE(table.entries.empty());
  EXPECT_TRUE(f.record.lists_cut());
}

}  // namespace list_counts_test
}  // namespace korvidan
