// The readers of IMAGE, WIPEOUT, the underlays, OLE2FRAME, 3DSOLID/BODY/REGION, ACAD_TABLE and
// MULTILEADER (with its context block), each fed the groups that follow its record name, in text
// and binary DXF made from one fixture.
#include <functional>
#include <numbers>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "korvidan/compound_file/byte_pieces.h"
#include "korvidan/compound_file/compound_file.h"
#include "korvidan/io/dxf/reader/section_reader/entity_readers.h"
#include "korvidan/io/dxf/reader/section_reader/mleader_context.h"
#include "korvidan/io/dxf/reader/section_reader/sat_text.h"
#include "korvidan/support/hex_values.h"
#include "testing/dxf_read.h"

namespace korvidan {
namespace annotation_readers_test {

using orvane::testing::DxfBuilder;
using orvane::testing::DxfForm;

// A loop over this array reads one fixture in both encodings, so what it asserts must hold for
// text and for binary alike. A value that exists in one encoding alone has to be added under a
// check of the form.
constexpr DxfForm kForms[] = {DxfForm::Text, DxfForm::Binary};

// Runs one reader over a record's groups and returns the record by value. The reader passed in
// must stop at the next group 0 and give it back: the pair fetched afterwards has to be that
// "LINE", so a reader that swallows it, or stops too early, fails here whatever fields the calling
// test looks at.
template <class Read>
auto read_groups(const DxfBuilder& groups, Read read, DxfForm form = DxfForm::Text) {
  // The builder is copied because add changes it, while the caller's fixture is const and is often
  // read a second time in the other form.
  DxfBuilder input = groups;
  input.add(0, "LINE");
  DxfCodeReader reader = orvane::testing::dxf_code_reader(input, form);
  auto record = read(reader);
  EXPECT_TRUE(record) << record.error().to_string();
  Result<std::optional<CodePair>> next = reader.next_pair();
  EXPECT_TRUE(next && *next && (*next)->is(0, "LINE")) << "the next record's group 0 is given back";
  return std::move(*record);
}

// Writes up to count bytes, starting at from, as two uppercase digits each with the high half
// first, so 0x0A gives "0A". The loop also stops at the end of the vector: a last chunk may be
// shorter than count, and a start at or past the end gives an empty string.
std::string hex_of(const std::vector<uint8_t>& bytes, std::size_t from, std::size_t count) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text;
  for (std::size_t i = from; i < from + count && i < bytes.size(); ++i) {
    text += kDigits[bytes[i] >> 4];
    text += kDigits[bytes[i] & 15];
  }
  return text;
}

// Three record types in turn, each given few groups, so that what is left out shows the readers'
// defaults. The image has no group 12, for instance, and its v vector still reads (0, 1, 0).
TEST(ImageReadersTest, FramesAndClipBoundaries) {
  for (DxfForm form : kForms) {
    SCOPED_TRACE(orvane::testing::dxf_form_name(form));
    DxfBuilder groups;
    groups.add_point(10, 1, 2, 0).add_point(11, 0.5, 0, 0).add(13, "640").add(23, "480");
    groups.add(70, "31").add(71, "3").add(281, "300").add(340, " 1A").add(360, "2B").add(290, "1");
    // The 91 opens a new vertex list. The size of 4 asserted below shows that neither the stray 24
    // nor a vertex from before the 91 stays in it.
    groups.add(91, "4").add(24, "9");  // a Y before any X of the new list is ignored
    // Gives the vertices (0, 0), (1, 2), (2, 4) and (3, 6). X and Y differ from the second one on,
    // so a swapped pair would show in the check of the last.
    for (int i = 0; i < 4; ++i) groups.add(14, std::to_string(i)).add(24, std::to_string(i * 2));
    const RasterImage image = read_groups(groups, read_image, form);
    EXPECT_EQ(image.insertion_point, (Vector3{1, 2, 0}));
    EXPECT_EQ(image.u_vector, (Vector3{0.5, 0, 0}));
    EXPECT_EQ(image.v_vector, (Vector3{0, 1, 0}));
    EXPECT_DOUBLE_EQ(image.width, 640);
    // The fixture's 70 is 31, binary 11111; 15 is its low four bits, so the fifth is not kept.
    EXPECT_EQ(image.display_flags, 15);
    EXPECT_EQ(image.clip_boundary_type, 1);
    // The fixture's 281 is 300, which is 256 + 44: the low byte is what remains. Compare the
    // trailing byte of OLE2FRAME below, which is held to its range instead of wrapping.
    EXPECT_EQ(image.brightness, 44);
    EXPECT_FALSE(image.image_def_handle) << "a handle text with a leading blank is no handle";
    EXPECT_EQ(image.image_def_reactor_handle, std::optional<Handle>(0x2B));
    EXPECT_TRUE(image.clip_mode_inside);
    ASSERT_EQ(image.clip_boundary.size(), 4u);
    EXPECT_EQ(image.clip_boundary[3], (Vector2{3, 6}));

    // There is no 91 here, so nothing clears the two corners the wipeout starts with, and (5, 6)
    // becomes the third vertex. A writer's count is therefore what separates replacing the default
    // rectangle from adding to it.
    const Wipeout wipeout =
        read_groups(DxfBuilder().add(14, "5").add(24, "6").add(71, "2"), read_wipeout, form);
    EXPECT_EQ(wipeout.clip_boundary, (std::vector<Vector2>{{-0.5, -0.5}, {0.5, 0.5}, {5, 6}}))
        << "without 91 the read vertices follow the default two";
    EXPECT_EQ(wipeout.clip_boundary_type, 2);

    // read_underlay takes the record name as well as the reader, since one function serves several
    // underlay records; the lambda binds the name to fit the one-argument call in read_groups.
    const Underlay underlay = read_groups(
        DxfBuilder().add(280, "23").add(50, "90").add(11, "1").add(21, "2"),
        [](DxfCodeReader& r) { return read_underlay(r, "DGNUNDERLAY"); }, form);
    EXPECT_EQ(underlay.kind, UnderlayKind::Dgn);
    EXPECT_EQ(underlay.flags, 23);
    EXPECT_TRUE(underlay.clip_inverted);
    // Group 50 is written in degrees and held in radians, so 90 becomes pi / 2.
    EXPECT_DOUBLE_EQ(underlay.rotation, std::numbers::pi / 2);
    // The single vertex shows that an underlay starts from an empty boundary, unlike the wipeout
    // above with its two default corners.
    EXPECT_EQ(underlay.clip_boundary, (std::vector<Vector2>{Vector2{1, 2}}));
  }
  // The record has no groups of its own, so the kind can come from the name alone. A name the
  // reader does not know gives Pdf and no error.
  EXPECT_EQ(read_groups(DxfBuilder(), [](DxfCodeReader& r) { return read_underlay(r, "XUNDERLAY"); }).kind,
            UnderlayKind::Pdf);
}

// A compound file holding a DIB presentation stream, as an embedded object carries its picture.
std::vector<uint8_t> compound_with_dib(const std::vector<uint8_t>& dib) {
  std::vector<uint8_t> stream;
  // Appends the four bytes from the lowest up, whatever the byte order of the host: 0x01020304 is
  // stored as 04 03 02 01. The cast keeps the low eight bits of the shifted value.
  const auto put_u32 = [&stream](uint32_t v) {
    for (int i = 0; i < 4; ++i) stream.push_back(static_cast<uint8_t>(v >> (8 * i)));
  };
  put_u32(0xFFFFFFFE);
  put_u32(8);  // the DIB clipboard format
  put_u32(4);
  for (int i = 0; i < 6; ++i) put_u32(0);
  // This is the tenth four-byte word, so the picture starts at byte 40 of the stream. With the 16
  // bytes the test passes, the stream is 56 bytes long. The size must match the bytes appended
  // next.
  put_u32(static_cast<uint32_t>(dib.size()));
  stream.insert(stream.end(), dib.begin(), dib.end());
  CompoundContents contents;
  contents.root.name = "Root Entry";
  // The stream name begins with the byte 2. The hexadecimal escape ends before the O because that
  // letter is no hexadecimal digit; a name going on with a letter from A to F would be drawn into
  // the escape.
  contents.root.children.push_back(
      CompoundNode{CompoundStream{"\x02OlePres000", RawStream{split_into_pieces(stream)}}});
  return write_compound_file(contents);
}

// Sends a complete compound file through the group 310 chunks and checks it at three depths: the
// bytes come back unchanged, the container is parsed, and the picture inside it is found.
TEST(ImageReadersTest, Ole2FrameKeepsItsParsedPayload) {
  const std::vector<uint8_t> dib = {40, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 32, 0};
  const std::vector<uint8_t> payload = compound_with_dib(dib);
  for (DxfForm form : kForms) {
    SCOPED_TRACE(orvane::testing::dxf_form_name(form));
    DxfBuilder groups;
    groups.add(70, "2").add(3, "Bitmap Image").add(10, "5").add_point(11, 4, 0, 0);
    // The values of 70 to 73 all differ, so a field filled from the wrong group shows: object_type
    // must be the 2 of group 70, not the 7 of group 71. The 90 gives the payload's size in bytes,
    // not in digits.
    groups.add(71, "7").add(72, "1").add(73, "1000").add(90, std::to_string(payload.size()));
    // Not hexadecimal (text only: a binary chunk holds bytes): this chunk is dropped, the others
    // are joined.
    if (form == DxfForm::Text) groups.add(310, "0G");
    // A chunk holds at most 127 bytes, which is 254 digits, and hex_of shortens the last one. The
    // chunks have to be joined in file order, as a compound file cannot be parsed from one of its
    // pieces.
    for (std::size_t at = 0; at < payload.size(); at += 127) groups.add(310, hex_of(payload, at, 127));
    groups.add(1, "OLE");
    const Ole2Frame frame = read_groups(groups, read_ole2frame, form);
    EXPECT_EQ(frame.description, "Bitmap Image");
    // The fixture writes a 10 and no 20 or 30, so y = 1 is the value the corner had before the
    // read.
    EXPECT_EQ(frame.upper_left, (Vector3{5, 1, 0})) << "the corner takes each coordinate as it comes";
    EXPECT_EQ(frame.lower_right, (Vector3{4, 0, 0}));
    EXPECT_EQ(frame.object_type, 2);
    EXPECT_TRUE(frame.paper_space);
    // 1000 is held to the largest byte value; keeping the low byte would have given 232. The -4
    // further down is held to 0 in the same way, where wrapping would give 252.
    EXPECT_EQ(frame.trailing_byte, 255);
    ASSERT_TRUE(frame.payload);
    EXPECT_TRUE(frame.payload->compound_file.contents.has_value());
    // The payload is kept parsed, yet payload_bytes must return exactly what was read, byte for
    // byte.
    EXPECT_EQ(frame.payload_bytes(), payload);
    const std::optional<OlePresentation> picture = frame.presentation();
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->kind, OlePresentationKind::Dib);
    // The presentation gives the picture without the 40 bytes of header that compound_with_dib
    // puts before it.
    EXPECT_EQ(picture->bytes, dib);
  }
  // Out-of-range and competing groups in one record. The 420 of 255 is 0x0000FF, pure blue, and it
  // holds although a 62 with a palette index comes after it.
  const Ole2Frame quality =
      read_groups(DxfBuilder().add(73, "-4").add(420, "255").add(62, "1"), read_ole2frame);
  EXPECT_EQ(quality.trailing_byte, 0);
  EXPECT_EQ(quality.common.color, EntityColor::from_rgb(0, 0, 255));
  EXPECT_FALSE(quality.payload) << "no chunks, no payload";
}

// A line longer than a group holds is stored as a group 1 and the group 3 that continues it; the cut
// may fall inside a number.
TEST(ModelerReadersTest, SatTextDecodedAndNormalised) {
  // The text is encoded here and expected in plain form below, so the reader has to undo the
  // mapping; comparing two encoded texts would not show that.
  const std::string header = map_sat_characters("700 0 1 0");
  for (DxfForm form : kForms) {
    SCOPED_TRACE(orvane::testing::dxf_form_name(form));
    // Each piece is encoded by itself, as the group 3 is a continuation and not a line. "body $-1
    // 1" and "049 #" must join without a break into "body $-1 1049 #", or the number 1049 falls
    // into two.
    const DxfBuilder groups = DxfBuilder()
                                  .add(8, "Solids")
                                  .add(2, "{GUID}")
                                  .add(1, header)
                                  .add(1, map_sat_characters("body $-1 1"))
                                  .add(3, map_sat_characters("049 #"))
                                  .add(1, map_sat_characters("End-of-ACIS-data"))
                                  .add(1, map_sat_characters("after the end"))
                                  .add(100, "AcDb3dSolid")
                                  .add(350, "2E4");
    const Solid3D solid = read_groups(groups, read_solid3d, form);
    EXPECT_EQ(solid.history_handle, std::optional<Handle>(0x2E4)) << "350 names the history object";
    // The end line is not part of the text, and neither is the line after it. Each line that
    // remains is closed by a newline, the last one included.
    EXPECT_EQ(solid.acis.sat_text, "700 0 1 0\nbody $-1 1049 #\n");
    EXPECT_EQ(solid.guid, "{GUID}");
    EXPECT_EQ(std::string(solid.common.layer), "Solids");
    EXPECT_EQ(read_groups(groups, read_modeler_body, form).guid, "{GUID}")
        << "a body or region keeps its group 2 as a solid does";
  }
  // The 70 gives the version of the modeler text, and 2 means that it is plain already. Decoding
  // it all the same would turn readable text into nonsense.
  const Solid3D plain = read_groups(DxfBuilder().add(70, "2").add(1, "700 0 1 0"), read_modeler_body);
  EXPECT_EQ(plain.acis.sat_text, "700 0 1 0\n") << "version 2 text is not decoded";
  // Without text groups the result is an empty string, not a lone newline.
  EXPECT_TRUE(read_groups(DxfBuilder().add(70, "1"), read_solid3d).acis.sat_text.empty());
  EXPECT_FALSE(read_groups(DxfBuilder().add(350, "0"), read_solid3d).history_handle) << "handle 0 names none";
}

// The table reader needs a place for its notes besides the code reader; the lambda carries it by
// reference, so the caller's notes hold what the read reported once this returns.
Table read_table_groups(const DxfBuilder& groups, DxfForm form, ReaderNotes& notes) {
  return read_groups(
      groups, [&notes](DxfCodeReader& r) { return read_table_entity(r, notes); }, form);
}

// Several codes occur more than once in this fixture and take their meaning from where they stand:
// under which subclass marker, inside a cell or outside, inside a value block or outside.
TEST(TableReaderTest, GridCellsAndValues) {
  DxfBuilder groups;
  // This 92 is the size of the 310 data and says 3 although four bytes follow; the fourth is
  // dropped. The 92 under AcDbTable is the column count.
  groups.add(100, "AcDbEntity").add(92, "3").add(310, "01020304");
  groups.add(100, "AcDbBlockReference").add(2, "*T1").add_point(10, 1, 2, 0).add(62, "5");
  groups.add(102, "{ACAD_REACTORS").add(330, "A1").add(330, "A2").add(102, "}");
  // The first 280 under the table's marker is the data version. The second, after the row and
  // column counts, is the title suppression, so the order of these groups matters.
  groups.add(100, "AcDbTable").add(280, "3").add(342, "1F").add(343, "20").add_point(11, 0, 1, 0);
  groups.add(90, "22").add(91, "3").add(92, "2").add(93, "1").add(280, "1").add(281, "0");
  // One 141 for three rows and two 142 for two columns: the first row gets 0.5, and the rows
  // without a height of their own are made with 0.
  groups.add(141, "0.5").add(142, "2").add(142, "3");
  // A text cell with a value block, then a block cell, then plain cells.
  groups.add(171, "1").add(172, "0").add(62, "3").add(289, "0").add(283, "1").add(140, "0.25");
  // The 301 opens the value block and the 304 ends it. Between them 93 is the value flags, 90 the
  // data type and 1 the text, not the counts and flags these codes stand for in the table's head.
  groups.add(301, "CELL_VALUE").add(93, "0").add(90, "4").add(1, "Total").add(304, "ACVALUE_END");
  // The 171 of 2 makes a block cell: 340 names the block, and the 331 with its 300 makes one
  // attribute. The 179 of 0 after them does not take that attribute away.
  groups.add(171, "2").add(340, "2C").add(331, "2D").add(300, "7").add(179, "0");
  // With the two cells above this makes seven for a grid of 3 rows by 2 columns. The seventh has
  // no place: the rows stay at two cells and no note is made.
  for (int i = 0; i < 5; ++i) groups.add(171, "1");
  for (DxfForm form : kForms) {
    SCOPED_TRACE(orvane::testing::dxf_form_name(form));
    ReaderNotes notes;
    const Table table = read_table_groups(groups, form, notes);
    EXPECT_EQ(table.block_name, "*T1");
    EXPECT_EQ(table.insertion_point, (Vector3{1, 2, 0}));
    EXPECT_EQ(table.horizontal_direction, (Vector3{0, 1, 0}));
    EXPECT_EQ(table.common.color, EntityColor::from_index(5)) << "a 62 inside a cell is the cell's";
    EXPECT_EQ(table.common.reactors(), (std::vector<Handle>{0xA1, 0xA2}));
    EXPECT_EQ(table.table_style_handle, std::optional<Handle>(0x1F));
    EXPECT_EQ(table.data_version, 3);
    ASSERT_TRUE(table.style_override);
    EXPECT_TRUE(table.style_override->title_suppressed);
    EXPECT_FALSE(table.style_override->header_suppressed);
    ASSERT_TRUE(table.common.graphics_data());
    EXPECT_EQ(*table.common.graphics_data(), (std::vector<uint8_t>{1, 2, 3}));
    ASSERT_EQ(table.columns.size(), 2u);
    EXPECT_DOUBLE_EQ(table.columns[1].width, 3);
    ASSERT_EQ(table.rows.size(), 3u) << "rows are padded up to the row count";
    EXPECT_DOUBLE_EQ(table.rows[0].height, 0.5);
    EXPECT_DOUBLE_EQ(table.rows[2].height, 0);
    EXPECT_EQ(table.rows[0].cells.size(), 2u);
    EXPECT_EQ(table.rows[2].cells.size(), 2u);
    const TableCell& text = table.rows[0].cells[0];
    ASSERT_TRUE(text.style_override);
    EXPECT_FALSE(text.style_override->border_visible[3]);
    EXPECT_TRUE(text.style_override->fill_enabled);
    EXPECT_DOUBLE_EQ(text.style_override->text_height, 0.25);
    ASSERT_EQ(text.contents.size(), 1u);
    EXPECT_EQ(text.contents[0].value.text, "Total") << "the text is the cell's value";
    EXPECT_EQ(text.contents[0].value.data_type, 4u);
    const TableCell& block = table.rows[0].cells[1];
    EXPECT_EQ(block.cell_type, 2);
    ASSERT_EQ(block.contents.size(), 1u);
    EXPECT_EQ(block.contents[0].block, std::optional<Handle>(0x2C));
    ASSERT_EQ(block.contents[0].attributes.size(), 1u);
    EXPECT_EQ(block.contents[0].attributes[0].attdef, 0x2Du);
    EXPECT_EQ(block.contents[0].attributes[0].text, "7");
    EXPECT_TRUE(notes.entries.empty());
  }
  // One cell: bit 0 of the value flags (no value data) keeps the text out, bit 1 alone does not; a
  // value block without text still makes a value content; the text of an older table's cell, outside
  // any value block, is its value and value text.
  struct Case {
    const char* why;
    // The groups that follow the 171 of the record's one cell.
    DxfBuilder cell;
    std::string text;
    std::string value_text;
  } cases[] = {
      {"flags 1", DxfBuilder().add(301, "V").add(93, "1").add(1, "X").add(304, "E"), "", ""},
      {"flags 6",
       DxfBuilder().add(301, "V").add(93, "6").add(90, "4").add(1, "X").add(302, "X").add(304, "E"), "X",
       "X"},
      {"empty value block", DxfBuilder().add(301, "V").add(93, "7").add(90, "0").add(304, "E"), "", ""},
      {"older table", DxfBuilder().add(145, "0.0").add(1, "xx"), "xx", "xx"},
  };
  // Flags 1 has bit 0 set and the text is not taken; flags 6 is binary 110, bit 0 clear, so "X" is
  // taken and the 302 gives the value text; flags 7 is 111 and there is no text anyway. In the
  // older table a single group 1 fills both texts.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    DxfBuilder record = DxfBuilder().add(91, "1").add(92, "1").add(141, "1").add(171, "1").append(c.cell);
    ReaderNotes notes;
    const Table table = read_table_groups(record, DxfForm::Text, notes);
    ASSERT_EQ(table.rows.size(), 1u);
    ASSERT_EQ(table.rows[0].cells.size(), 1u);
    // Holds for the cases without text too: the block itself makes the content, not what is in it.
    ASSERT_EQ(table.rows[0].cells[0].contents.size(), 1u);
    const TableCellContent& content = table.rows[0].cells[0].contents[0];
    EXPECT_EQ(content.content_type, 1u) << "a value content";
    EXPECT_EQ(content.value.text, c.text);
    EXPECT_EQ(content.value.value_text, c.value_text);
  }
}

// Counts in a damaged file are claims, not facts. The three records here check that memory follows
// what the record holds, that the grid has an upper bound, and that cells without a row are
// dropped.
TEST(TableReaderTest, DamagedCountsAndGroups) {
  // A row count alone adds no more empty rows than the record has groups: two billion asked by a
  // record of two groups give two rows, not a million.
  ReaderNotes quiet;
  const Table lone =
      read_table_groups(DxfBuilder().add(91, "2000000000").add(142, "1"), DxfForm::Text, quiet);
  EXPECT_EQ(lone.rows.size(), 2u);
  EXPECT_TRUE(quiet.entries.empty());

  // Rows and columns beyond the grid bound are held to it, with a note: 1,001 rows of 1,000 columns.
  DxfBuilder wide = DxfBuilder().add(91, "2000000000");
  // The record now has 1,001 groups, which brings the two billion rows down to 1,001. With 1,000
  // columns that is 1,001,000 cells, and the grid bound cuts the rows once more.
  for (int i = 0; i < 1000; ++i) wide.add(142, "1");
  ReaderNotes notes;
  const Table huge = read_table_groups(wide, DxfForm::Text, notes);
  EXPECT_EQ(huge.columns.size(), 1000u);
  EXPECT_EQ(huge.rows.size(), kMaxTableCells / 1000);
  ASSERT_EQ(notes.entries.size(), 1u);
  EXPECT_TRUE(notes.entries[0].text.starts_with("table-grid-clamped"));

  // No rows: every cell is dropped; an unclosed 102 group ends at the next record, which is kept.
  DxfBuilder unclosed = DxfBuilder().add(171, "1").add(102, "{ACAD_XDICTIONARY").add(360, "5");
  ReaderNotes none;
  // There is no 91, so the cell of the 171 has no row to go to. The dictionary handle is kept
  // although its 102 group is never closed, and read_groups checks that the next record's group 0
  // was not consumed with it.
  const Table table = read_table_groups(unclosed, DxfForm::Text, none);
  EXPECT_TRUE(table.rows.empty());
  EXPECT_EQ(table.common.xdictionary(), std::optional<Handle>(5));
}

// The reactor groups of a record join in file order, each handle copied once into the record's list
// however many groups the record has: a list copied again for each group costs the square of them.
TEST(TableReaderTest, ReactorGroupsJoinInFileOrder) {
  // Forty groups with one handle each, 0x100 to 0x127, and then one group with two, make 42
  // handles in all.
  constexpr Handle kGroups = 40;
  DxfBuilder groups;
  std::vector<Handle> expected;
  for (Handle h = 0x100; h < 0x100 + kGroups; ++h) {
    groups.add(102, "{ACAD_REACTORS").add(330, format_handle_hex(h)).add(102, "}");
    expected.push_back(h);
  }
  // The ending group 0 is added here because this test makes its own reader: it has to attach a
  // work counter before the read, which read_groups gives no chance to do.
  groups.add(102, "{ACAD_REACTORS").add(330, "1A").add(330, "1B").add(102, "}").add(0, "LINE");
  expected.insert(expected.end(), {0x1A, 0x1B});
  struct Case {
    const char* record;
    // The two readers return different record types; each lambda reduces its record to the reactor
    // list, so one loop can check both.
    std::function<std::vector<Handle>(DxfCodeReader&)> reactors;
  };
  ReaderNotes notes;
  const Case cases[] = {
      {"MULTILEADER", [](DxfCodeReader& r) { return read_multileader(r).value().common.reactors(); }},
      {"ACAD_TABLE",
       [&notes](DxfCodeReader& r) { return read_table_entity(r, notes).value().common.reactors(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.record);
    DxfCodeReader reader = orvane::testing::dxf_code_reader(groups, DxfForm::Text);
    // A new counter for each reader, so the copies of the first record do not count towards the
    // second.
    ReadWork work;
    reader.count_work(&work);
    EXPECT_EQ(c.reactors(reader), expected);
    // 42 copies are expected. Copying the whole list again at each group would give 1 + 2 + ... +
    // 40 = 820 for the first forty groups and 42 more for the last, 862 in all.
    EXPECT_EQ(work.reactor_handles_copied, expected.size());
  }
}

// One code means different things in the record, the context, a leader and a leader line. The
// fixture reuses 40, 90, 304 and 330 among others with different values, so a group read at the
// wrong level lands in a field that is checked.
TEST(MultiLeaderReaderTest, OverridesAttributesAndContext) {
  DxfBuilder groups;
  // The 92 says 4 and the chunk holds five bytes; the 0E is left out of the graphics data.
  groups.add(100, "AcDbEntity").add(8, "Notes").add(92, "4").add(310, "0A0B0C0D0E");
  groups.add(100, "AcDbMLeader").add(270, "2");
  groups.add(300, "CONTEXT_DATA{").add(40, "2").add_point(10, 1, 1, 0).add(41, "0.5").add(304, "Note");
  // Group 90 is a signed 32-bit number, so the packed colour 0xC2FF8000 has to be written as
  // -1023442944. The 177 here is the context's attachment type; the 177 after the context is the
  // index of a block attribute.
  groups.add(90, std::to_string(static_cast<int32_t>(0xC2FF8000))).add(177, "1").add(47, "2");
  groups.add(302, "LEADER{").add(290, "1").add(291, "1").add_point(10, 5, 5, 0).add_point(11, 1, 0, 0);
  // The 12 and 13 points are the start and end of a break in the leader. The 40 is the dogleg
  // length at this level, while the 40 of the context above is its scale.
  groups.add(12, "1").add(22, "1").add(13, "2").add(23, "2").add(90, "0").add(40, "0.5");
  // A 304 opens a leader line here, but directly in the context it carried the text "Note". The
  // first vertex has no 30 and gets z = 0; the second has one and becomes (5, 5, 1).
  groups.add(304, "LEADER_LINE{").add(10, "0").add(20, "0").add(10, "5").add(20, "5").add(30, "1");
  // The 11 and 12 points make a break. The 90 of 3 then begins another break group with that
  // index, and the points after it belong to the new group.
  groups.add(91, "0").add(11, "1").add(21, "1").add(12, "2").add(22, "2").add(90, "3");
  groups.add(11, "3").add(21, "3").add(12, "4").add(22, "4").add(341, "0").add(305, "}");
  // The blocks close from the inside out: 305 for the line above, then 303 for the leader and 301
  // for the context. The codes have their record-level meaning again from here.
  groups.add(303, "}").add(301, "}");
  // 65537 is 65536 + 1, and the right attachment reads 1, its low 16 bits. The 91 is the packed
  // form of palette index 5, written as the signed number -1023410171.
  groups.add(340, "1F")
      .add(91, std::to_string(static_cast<int32_t>(0xC3000005)))
      .add(92, "256")
      .add(95, "65537");
  groups.add(170, "2").add(273, "-1").add(94, "0").add(345, "2A").add(342, "0").add(341, "0");
  // A 330 at this level opens a block attribute, and the 177, 44 and 302 that follow fill it in.
  // The second 330 opens another, whose text stays empty.
  groups.add(330, "31").add(177, "3").add(44, "2.5").add(302, "ABC").add(330, "32");
  for (DxfForm form : kForms) {
    SCOPED_TRACE(orvane::testing::dxf_form_name(form));
    const MultiLeader leader = read_groups(groups, read_multileader, form);
    EXPECT_EQ(std::string(leader.common.layer), "Notes");
    ASSERT_TRUE(leader.common.graphics_data());
    EXPECT_EQ(*leader.common.graphics_data(), (std::vector<uint8_t>{0x0A, 0x0B, 0x0C, 0x0D}));
    EXPECT_EQ(leader.leader_style_handle, std::optional<Handle>(0x1F));
    EXPECT_EQ(leader.leader_line_color, EntityColor::from_index(5));
    EXPECT_EQ(leader.text_color, EntityColor::by_layer());
    EXPECT_EQ(leader.text_right_attachment, 1);
    EXPECT_EQ(leader.text_top_attachment, 2);
    EXPECT_EQ(leader.leader_type, 2);
    EXPECT_FALSE(leader.arrowhead_handle) << "an arrowhead handle of 0 is none";
    // A handle of 0 is kept as it is for the line type, while for the arrowhead it reads as no
    // handle, so the two fields must not share one rule.
    EXPECT_EQ(leader.line_type_handle, std::optional<Handle>(0));
    ASSERT_EQ(leader.arrowheads.size(), 1u);
    EXPECT_EQ(leader.arrowheads[0].arrowhead_handle, 0x2Au);
    EXPECT_TRUE(leader.arrowheads[0].is_default);
    ASSERT_EQ(leader.block_attributes.size(), 2u);
    EXPECT_EQ(leader.block_attributes[0].attribute_definition_handle, 0x31u);
    EXPECT_EQ(leader.block_attributes[0].index, 3);
    EXPECT_DOUBLE_EQ(leader.block_attributes[0].width, 2.5);
    EXPECT_EQ(leader.block_attributes[0].text, "ABC");
    EXPECT_TRUE(leader.block_attributes[1].text.empty());
    // The 2.5 of group 44 went to the block attribute, so this field of the leader itself stays at
    // its default.
    EXPECT_DOUBLE_EQ(leader.attribute_width, 0.18);

    const MultiLeaderContext& context = leader.context;
    EXPECT_DOUBLE_EQ(context.scale, 2);
    EXPECT_EQ(context.content_base_point, (Vector3{1, 1, 0}));
    EXPECT_EQ(context.text, "Note");
    EXPECT_EQ(context.text_color, EntityColor::from_rgb(255, 128, 0));
    EXPECT_EQ(context.attachment_type, 1);
    EXPECT_DOUBLE_EQ(context.block_transform[0], 2);
    ASSERT_EQ(context.roots.size(), 1u);
    const MultiLeaderRoot& root = context.roots[0];
    EXPECT_EQ(root.connection_point, (Vector3{5, 5, 0}));
    EXPECT_DOUBLE_EQ(root.dogleg_length, 0.5);
    ASSERT_EQ(root.breaks.size(), 1u);
    EXPECT_EQ(root.breaks[0].end, (Vector3{2, 2, 0}));
    ASSERT_EQ(root.lines.size(), 1u);
    const MultiLeaderLine& line = root.lines[0];
    EXPECT_EQ(line.vertices, (std::vector<Vector3>{{0, 0, 0}, {5, 5, 1}}));
    ASSERT_EQ(line.break_groups.size(), 2u);
    EXPECT_EQ(line.break_group_count, 2u);
    EXPECT_EQ(line.break_groups[1].index, 3);
    EXPECT_EQ(line.break_groups[1].breaks.size(), 1u);
    EXPECT_EQ(line.breaks.size(), 1u);
    EXPECT_FALSE(line.arrowhead_handle) << "a line's handle of 0 is none";
  }
}

TEST(MultiLeaderReaderTest, PackedColoursAndUnclosedBlocks) {
  struct Case {
    // Unsigned, so that the constants with the top bit set can be written as they are; the loop
    // converts them to the signed form in which the groups hold them.
    uint32_t value;
    EntityColor colour;
  };
  // The top byte chooses the kind: C2 an RGB colour in the low three bytes, C3 a palette index
  // with 0 for by-block, C8 by entity, C0 by layer. With a top byte of 0, 256 and 0 stand for by
  // layer and by block, and 0x123456 is read as RGB.
  const Case cases[] = {{0xC2FF8000, EntityColor::from_rgb(255, 128, 0)},
                        {0xC3000005, EntityColor::from_index(5)},
                        {0xC3000000, EntityColor::by_block()},
                        {0xC8000000, EntityColor::by_entity()},
                        {0xC0000000, EntityColor::by_layer()},
                        {256, EntityColor::by_layer()},
                        {0, EntityColor::by_block()},
                        {0x123456, EntityColor::from_rgb(0x12, 0x34, 0x56)}};
  for (const Case& c : cases)
    EXPECT_EQ(packed_mleader_color(static_cast<int32_t>(c.value)), c.colour) << c.value;

  // A context block and a 102 group that are never closed end at the next record, which is kept.
  const MultiLeader cut = read_groups(DxfBuilder()
                                          .add(300, "CONTEXT_DATA{")
                                          .add(302, "LEADER{")
                                          .add(304, "LEADER_LINE{")
                                          .add(10, "1")
                                          .add(20, "1"),
                                      read_multileader);
  // Three blocks are open when the next record begins. Each hands over what it has, so the vertex
  // reaches its line, the line its leader and the leader the context.
  ASSERT_EQ(cut.context.roots.size(), 1u);
  ASSERT_EQ(cut.context.roots[0].lines.size(), 1u);
  EXPECT_EQ(cut.context.roots[0].lines[0].vertices.size(), 1u);
  const MultiLeader unclosed =
      read_groups(DxfBuilder().add(102, "{ACAD_REACTORS").add(330, "A").add(330, "B"), read_multileader);
  EXPECT_EQ(unclosed.common.reactors(), (std::vector<Handle>{0xA, 0xB}));
  // A 300 whose text is not the exact opening "CONTEXT_DATA{" leaves the context without leaders.
  EXPECT_FALSE(read_groups(DxfBuilder().add(300, "context_data"), read_multileader).context.roots.size());
}

}  // namespace annotation_readers_test
}  // namespace korvidan
