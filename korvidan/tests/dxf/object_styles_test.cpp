// TABLESTYLE, MLINESTYLE and MLEADERSTYLE records: their fields, the slots of a table style's cell
// styles, the colour and range rules, and their place in the OBJECTS section.
#include <array>
#include <cstdint>
#include <numbers>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "korvidan/document/document.h"
#include "korvidan/io/dxf/reader/section_reader.h"
#include "korvidan/io/dxf/reader/section_reader/layout_style_objects.h"
#include "testing/dxf_builder.h"
#include "testing/dxf_read.h"

namespace korvidan {
namespace object_styles_test {

using orvane::testing::DxfBuilder;
using orvane::testing::DxfForm;

constexpr DxfForm kForms[] = {DxfForm::Text, DxfForm::Binary};

// The record read from `body` followed by "0/NEXT"; `after` is the pair the reader stands at then.
template <class Record, class Read>
Record read_record(const DxfBuilder& body, DxfForm form, Read read, std::string* after = nullptr) {
  // The body is copied because callers read the same one in several forms, and the closing pair
  // must not pile up in it.
  DxfBuilder groups = body;
  // The closing 0 group gives the record reader something to stop at, and it must be left for
  // whoever reads next.
  groups.add(0, "NEXT");
  DxfCodeReader reader = orvane::testing::dxf_code_reader(groups, form);
  Result<Record> record = read(reader);
  // The check is non-fatal because a fatal one cannot be used in a function that returns a value.
  // The error text is built only if the read failed.
  EXPECT_TRUE(record) << record.error().to_string();
  // The next pair is read after the record to show where the reader stopped. "0/NEXT" means the
  // closing pair was left unread; "end" or "error" means that the reader went too far or the input
  // broke.
  if (after) {
    Result<std::optional<CodePair>> next = reader.next_pair();
    *after = !next    ? "error"
             : !*next ? "end"
                      : std::to_string((*next)->code) + "/" + std::string((*next)->value);
  }
  // After a failed read the caller gets a default record, so its remaining checks still run and
  // report their own differences.
  return record ? std::move(*record) : Record{};
}

// --- Table style ---------------------------------------------------------------------------------

TEST(TableStyleReader, ReadsTheStyleAndPutsItsCellStylesInTheirSlots) {
  // The meaning of a group depends on what came before it. Group 280 is the version until the
  // description (3) has been seen and the title switch afterwards, and each group 7 opens a cell
  // style that takes the groups after it. Moving a line in this list can therefore change the
  // expected values.
  const DxfBuilder body = DxfBuilder()
                              .add(5, "7E")
                              .add(102, "{ACAD_REACTORS")
                              .add(330, "7A")
                              .add(102, "}")
                              .add(330, "7B")  // the last good 330 is the owner
                              .add(100, "AcDbTableStyle")
                              .add(280, "0")  // before the description: the version
                              .add(3, "Standard")
                              .add(70, "1")
                              .add(71, "0")
                              .add(40, "0.1")
                              .add(41, "0.2")
                              .add(280, "1")  // after the description: suppress the title
                              .add(281, "1")
                              .add(140, "9.0")  // before the first cell style: ignored
                              .add(7, "Data")
                              .add(140, "1.0")
                              .add(170, "10")  // out of 1-9: 5
                              .add(62, "300")  // cut to its low 8 bits: 44
                              .add(63, "-5")
                              .add(90, "4")
                              .add(283, "1")
                              .add(274, "-2")     // top line weight ByBlock
                              .add(277, "30")     // left line weight 30
                              .add(287, "0")      // left border hidden
                              .add(67, "257")     // left colour ByEntity
                              .add(69, "300")     // right colour index 7
                              .add(427, "65280")  // right RGB colour, green
                              .add(7, "Title")
                              .add(140, "2.0")
                              .add(62, "257")
                              .add(421, "16711680")
                              .add(7, "Header")
                              .add(140, "3.0")
                              .add(62, "512")
                              .add(7, "Fourth")  // a fourth cell style is not opened
                              .add(170, "1");    // it goes to the third
  for (const DxfForm form : kForms) {
    SCOPED_TRACE(orvane::testing::dxf_form_name(form));
    std::string after;
    const TableStyle style = read_record<TableStyle>(body, form, read_table_style, &after);
    EXPECT_EQ(after, "0/NEXT");
    EXPECT_EQ(style.handle, 0x7Eu);
    // The reactor handle 7A uses the same code 330 as the owner; 7B wins because it comes later.
    EXPECT_EQ(style.owner, 0x7Bu);
    EXPECT_EQ(style.name, "Standard");
    EXPECT_EQ(style.version, 0);
    EXPECT_TRUE(style.title_suppressed);
    EXPECT_TRUE(style.header_suppressed);
    EXPECT_TRUE(style.flow_up);
    EXPECT_EQ(style.horizontal_margin, 0.1);
    EXPECT_EQ(style.vertical_margin, 0.2);
    // Presence is checked fatally because the next lines look inside the list.
    ASSERT_TRUE(style.groups);
    // The 37 include groups that set no field, such as the early 140 and the fourth 7, but not the
    // closing 0/NEXT. A line added to the body must raise this number.
    EXPECT_EQ(style.groups->size(), 37u) << "every group is kept";
    EXPECT_EQ(style.groups->front(), (std::pair<int32_t, std::string>{5, "7E"}));

    const TableCellStyle& data = style.cell_styles[0];
    EXPECT_EQ(data.text_style_name, "Data");
    EXPECT_EQ(data.text_height, 1.0);
    // Alignment 10 falls back to 5 and is not clamped to 9.
    EXPECT_EQ(data.alignment, 5);
    // A cell colour keeps its low 8 bits: 300 - 256 = 44. The right border below is given 300 too
    // but ends up as index 7, so the two kinds of colour follow different rules.
    EXPECT_EQ(data.text_color, EntityColor::from_index(44));
    // The sign is dropped: -5 gives index 5.
    EXPECT_EQ(data.fill_color, EntityColor::from_index(5));
    EXPECT_EQ(data.data_type, 4);
    EXPECT_TRUE(data.fill_enabled);
    // Borders are stored in an array indexed by the enumerator, so the cast picks the slot. The
    // lambda returns a reference into the current cell style.
    const auto border = [&](TableBorder b) -> const TableCellBorder& {
      return data.borders[static_cast<std::size_t>(b)];
    };
    EXPECT_EQ(border(TableBorder::Top).line_weight, LineWeight::by_block());
    EXPECT_EQ(border(TableBorder::Left).line_weight, LineWeight::of_value(30));
    // The flag is the reverse of the value in the file: it is true for a hidden border. The right
    // border has no visibility group and stays false, which means visible.
    EXPECT_TRUE(border(TableBorder::Left).visibility_flag) << "287 = 0 hides the left border";
    EXPECT_FALSE(border(TableBorder::Right).visibility_flag);
    EXPECT_EQ(border(TableBorder::Left).color, EntityColor::by_entity());
    // Group 69 first sets index 7, then 427 replaces it with 65280, which is 0x00FF00.
    EXPECT_EQ(border(TableBorder::Right).color, EntityColor::from_rgb(0, 255, 0)) << "427 after 69";

    // The file gives data, title, header; the slots are data, column header, title.
    EXPECT_EQ(style.cell_styles[2].text_style_name, "Title");
    EXPECT_EQ(style.cell_styles[2].text_height, 2.0);
    // 257 has to be recognised before the cut to 8 bits, which would otherwise turn it into index
    // 1.
    EXPECT_EQ(style.cell_styles[2].text_color, EntityColor::by_entity()) << "257 is ByEntity";
    // 16711680 is 0xFF0000, pure red.
    EXPECT_EQ(style.cell_styles[2].fill_color, EntityColor::from_rgb(255, 0, 0));
    // Header is third in the file but goes to slot 1, while Title is second and goes to slot 2.
    // The name also shows that the fourth group 7 does not rename the style it falls into.
    EXPECT_EQ(style.cell_styles[1].text_style_name, "Header");
    EXPECT_EQ(style.cell_styles[1].text_height, 3.0);
    // 512 is 0x200, whose low 8 bits are 0, and index 0 means ByBlock.
    EXPECT_EQ(style.cell_styles[1].text_color, EntityColor::by_block()) << "512 cut to 0";
    EXPECT_EQ(style.cell_styles[1].alignment, 1) << "the fourth block's groups go to the third";
  }
}

TEST(TableStyleReader, EdgeCases) {
  {
    const TableStyle style = read_record<TableStyle>(DxfBuilder(), DxfForm::Text, read_table_style);
    TableStyle want("Standard");
    // The group list must be present though empty, since an absent list would not compare equal to
    // the one the reader creates.
    want.groups.emplace();
    EXPECT_EQ(style, want) << "no groups: the Standard table style, an empty group list";
  }
  {
    const TableStyle style =
        read_record<TableStyle>(DxfBuilder().add(280, "1").add(70, "2"), DxfForm::Text, read_table_style);
    // No description comes before this 280, so it stays the version and the title is not
    // suppressed.
    EXPECT_EQ(style.version, 1);
    EXPECT_FALSE(style.title_suppressed);
    // Only the value 1 was seen above to turn the flow upwards; 2 leaves it down.
    EXPECT_FALSE(style.flow_up);
  }
  {
    // The annotative flag comes from the extended data; its groups are not kept.
    const TableStyle style = read_record<TableStyle>(DxfBuilder()
                                                         .add(3, "S")
                                                         .add(1001, "AcadAnnotative")
                                                         .add(1000, "AnnotativeData")
                                                         .add(1002, "{")
                                                         .add(1070, "1")
                                                         .add(1070, "1")
                                                         .add(1002, "}")
                                                         .add(71, "3"),
                                                     DxfForm::Text, read_table_style);
    EXPECT_TRUE(style.annotative);
    EXPECT_EQ(style.flags, 3) << "the group after the extended data is read";
    ASSERT_TRUE(style.groups);
    // The 1001 group stays in the list with its application name, while the five groups after it
    // (1000, 1002, 1070, 1070, 1002) are left out. The 71 shows that the list goes on after the
    // extended data.
    EXPECT_EQ(*style.groups,
              (std::vector<std::pair<int32_t, std::string>>{{3, "S"}, {1001, "AcadAnnotative"}, {71, "3"}}));
  }
}

// --- Multiline style -----------------------------------------------------------------------------

TEST(MLineStyleReader, ElementsFollowTheir49) {
  // Group 49 opens an element, and the 6 and 62 groups after it belong to that element until the
  // next valid 49. Before the first 49, a 62 sets the fill colour of the whole style and a 6 has
  // nowhere to go.
  const DxfBuilder body = DxfBuilder()
                              .add(5, "18")
                              .add(330, "17")
                              .add(100, "AcDbMlineStyle")
                              .add(2, "STANDARD")
                              .add(70, "0")
                              .add(3, "desc")
                              .add(6, "DASHED")  // before any element: lost
                              .add(62, "0")      // before any element: the fill colour
                              .add(51, "90.0")
                              .add(52, "45.0")
                              .add(71, "3")  // the count is not used
                              .add(49, "0.5")
                              .add(62, "1")
                              .add(62, "3")  // the latest colour wins
                              .add(6, "BYBLOCK")
                              .add(49, "abc")  // not a real: no element
                              .add(62, "-5")   // applies to the element before
                              .add(49, "-0.5");
  for (const DxfForm form : {DxfForm::Text}) {
    const MLineStyle style = read_record<MLineStyle>(body, form, read_mline_style);
    EXPECT_EQ(style.handle, 0x18u);
    EXPECT_EQ(style.owner, 0x17u);
    EXPECT_EQ(style.name, "STANDARD");
    EXPECT_EQ(style.description, "desc");
    EXPECT_EQ(style.fill_color, EntityColor::by_block());
    EXPECT_DOUBLE_EQ(style.start_angle, std::numbers::pi / 2) << "degrees in the file, radians in the style";
    EXPECT_DOUBLE_EQ(style.end_angle, std::numbers::pi / 4);
    // Two of the three 49 groups are valid, so there are two elements, even though group 71
    // announces three. The fatal check protects the indexing below.
    ASSERT_EQ(style.elements.size(), 2u);
    // The colour of this element goes 1, then 3, then 5. The last step comes from the -5 after the
    // unreadable 49, which opened no element and so left this one current.
    EXPECT_EQ(style.elements[0], (MLineStyleElement{"BYBLOCK", 0.5, EntityColor::from_index(5)}));
    // The last element has no groups of its own and takes ByLayer for both line type and colour;
    // nothing carries over from the element before it.
    EXPECT_EQ(style.elements[1], (MLineStyleElement{"BYLAYER", -0.5, EntityColor::by_layer()}));
  }
  const MLineStyle bare =
      read_record<MLineStyle>(DxfBuilder().add(62, "300"), DxfForm::Binary, read_mline_style);
  EXPECT_EQ(bare.start_angle, MLineStyle().start_angle) << "no 51: pi/2";
  // An index beyond 255 becomes 7 here, whereas the cell text colour of a table style would cut
  // the same 300 to 44.
  EXPECT_EQ(bare.fill_color, EntityColor::from_index(7));
}

TEST(MLineStyleReader, FlagsOfGroup70) {
  using Flags = std::array<bool, 8>;  // fill, miters; start square, inner arcs, round; the same at the end
  // The order must match the one given at Flags, since the cases below list their expected values
  // by position only.
  const auto flags_of = [](const MLineStyle& s) {
    return Flags{s.fill_on,         s.display_miters, s.start_square_cap, s.start_inner_arcs,
                 s.start_round_cap, s.end_square_cap, s.end_inner_arcs,   s.end_round_cap};
  };
  // The caps of each end have their own bits: 16, 32 and 64 for the start, 256, 512 and 1024 for
  // the end. So 529 = 512 + 16 + 1 is fill, a square start and inner arcs at the end. 70000 does
  // not fit in 16 bits and is dropped whole; its low bits must not set anything.
  struct Case {
    const char* value;
    Flags want;
  } cases[] = {
      {"0", {}},
      {"1907", {true, true, true, true, true, true, true, true}},  // 1 + 2 + 16 + 32 + 64 + 256 + 512 + 1024
      {"529", {true, false, true, false, false, false, true, false}},    // 1 + 16 + 512
      {"66", {false, true, false, false, true, false, false, false}},    // 2 + 64
      {"1280", {false, false, false, false, false, true, false, true}},  // 256 + 1024
      {"70000", {}},                                                     // outside 16 bits: ignored
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    const MLineStyle style =
        read_record<MLineStyle>(DxfBuilder().add(2, "S").add(70, c.value), DxfForm::Text, read_mline_style);
    EXPECT_EQ(flags_of(style), c.want);
  }
}

// --- Multileader style ---------------------------------------------------------------------------

TEST(MLeaderStyleReader, ReadsItsGroupsWithinTheirRanges) {
  // Many values here lie just outside what their field accepts, so the checks below show the
  // fallback of each one: 170 = 7 becomes 2, 173 = 5 becomes 1, 176 = 5 becomes 0. Values on the
  // limit, such as 178 = 10, are kept.
  const DxfBuilder body = DxfBuilder()
                              .add(5, "C0")
                              .add(330, "C1")
                              .add(100, "AcDbMLeaderStyle")
                              .add(170, "7")
                              .add(171, "1")
                              .add(3, "")
                              .add(300, "first")
                              .add(300, "second")
                              .add(304, "tag")
                              .add(340, "+1A")
                              .add(341, "-1A")
                              .add(343, "1G")
                              .add(342, "11")
                              .add(42, "2.0")
                              .add(43, "0.5")
                              .add(142, "4.0")
                              .add(91, "-1073741824")  // 0xC0000000
                              .add(93, "-1023442944")  // 0xC2FF8000
                              .add(92, "-3")
                              .add(173, "5")
                              .add(175, "2")
                              .add(176, "5")
                              .add(174, "11")
                              .add(178, "10")
                              .add(290, "0")
                              .add(292, "1");
  for (const DxfForm form : kForms) {
    SCOPED_TRACE(orvane::testing::dxf_form_name(form));
    std::string after;
    const MLeaderStyle style = read_record<MLeaderStyle>(body, form, read_mleader_style_object, &after);
    EXPECT_EQ(after, "0/NEXT");
    EXPECT_EQ(style.handle, 0xC0u);
    EXPECT_EQ(style.owner, 0xC1u);
    EXPECT_EQ(style.name, "Standard") << "group 3 is the description: the dictionary names the style";
    // Group 300 appears twice and the later text replaces the earlier one; the two are not joined
    // as the text chunks of an MTEXT are.
    EXPECT_EQ(style.description, "second");
    EXPECT_EQ(style.spare_text, "tag") << "an empty 3, then 304";
    // Handles are hexadecimal and may carry a plus sign. The minus in 341 and the letter G in 343
    // make those two unreadable, so they stay absent and do not become handle 0.
    EXPECT_EQ(style.spare_handle1, std::optional<Handle>(0x1A));
    EXPECT_FALSE(style.spare_handle2);
    EXPECT_FALSE(style.spare_handle3);
    EXPECT_EQ(style.text_style_handle, std::optional<Handle>(0x11));
    EXPECT_EQ(style.landing_gap, 2.0);
    EXPECT_EQ(style.dogleg_length, 0.5);
    // No group of this body sets the arrowhead size, so this is the default.
    EXPECT_EQ(style.arrowhead_size, 0.18);
    EXPECT_EQ(style.spare_reals[4], 4.0) << "the overall scale";
    const MLeaderStyleSettings& s = style.spare_settings;
    EXPECT_EQ(s.content_type, 2u);
    EXPECT_EQ(s.leader_line_color, EntityColor::by_layer()) << "a packed colour word: method C0";
    // The top byte of the word selects the method and the lower three are the colour: 0xC2FF8000
    // splits into C2, FF, 80 and 00, which gives (255, 128, 0).
    EXPECT_EQ(s.text_color, EntityColor::from_rgb(255, 128, 0)) << "method C2 and the RGB bytes";
    // The line weight -3 stands for the default weight, as -2 does for ByBlock.
    EXPECT_EQ(s.leader_line_weight, LineWeight::default_weight());
    EXPECT_EQ(s.leader_line_type, 1u);
    EXPECT_EQ(s.text_angle_type, 2u);
    EXPECT_EQ(s.text_alignment_type, 0u);
    EXPECT_EQ(s.text_left_attachment, 1u);
    // 10 is the highest attachment value kept; the 11 given for the left side falls back to 1.
    EXPECT_EQ(s.text_right_attachment, 10u);
    EXPECT_FALSE(s.landing_enabled);
    EXPECT_TRUE(s.dogleg_enabled);
    EXPECT_TRUE(s.text_frame_enabled);
    EXPECT_EQ(s.spare_value7, kMLeaderStyleDrawMultiLeaderOrder);
  }
  const MLeaderStyle empty =
      read_record<MLeaderStyle>(DxfBuilder(), DxfForm::Text, read_mleader_style_object);
  EXPECT_EQ(empty, MLeaderStyle()) << "no groups: Standard, no handles, every default";
}

// The settings a DWG record of the style holds, each in the field a DWG read gives it, so that the
// two reads of one drawing agree: the description (3), the reals, the break size (143), the
// maximum points (90), the block colour (94), the attachments above and below (272, 273), the
// enumerations kept as whether they are 1 and the flags; a handle of 0 names nothing.
TEST(MLeaderStyleReader, ReadsTheSettingsADwgRecordHolds) {
  const DxfBuilder body = DxfBuilder()
                              .add(5, "E5")
                              .add(170, "2")
                              .add(171, "1")
                              .add(172, "0")
                              .add(90, "5")
                              .add(40, "0.5")
                              .add(41, "0.25")
                              .add(3, "Standard")
                              .add(341, "0")
                              .add(343, "0")
                              .add(297, "1")
                              .add(46, "4.0")
                              .add(94, "-1056964608")  // 0xC1000000: by block
                              .add(47, "2.0")
                              .add(49, "3.0")
                              .add(140, "5.0")
                              .add(293, "1")
                              .add(141, "0.5")
                              .add(294, "0")
                              .add(177, "1")
                              .add(295, "1")
                              .add(296, "1")
                              .add(143, "3.75")
                              .add(271, "1")
                              .add(272, "9")
                              .add(273, "11")
                              .add(298, "1");
  const MLeaderStyle style = read_record<MLeaderStyle>(body, DxfForm::Text, read_mleader_style_object);
  EXPECT_EQ(style.spare_text, "Standard");
  EXPECT_FALSE(style.spare_handle2);
  EXPECT_FALSE(style.spare_handle3);
  // The slots do not follow the order of the codes: they hold 46, 47, 49, 140, 142 and 141. Group
  // 142, the overall scale, is missing from this body, so slot 4 keeps its default of 1.0.
  EXPECT_EQ(style.spare_reals, (std::array<double, 6>{4.0, 2.0, 3.0, 5.0, 1.0, 0.5}));
  EXPECT_EQ(style.break_gap, 3.75);
  const MLeaderStyleSettings& s = style.spare_settings;
  // Groups 40 and 41 are kept as the bit pattern of a double, not as a rounded integer. 0.5 is 2
  // to the power -1, so its exponent field is 1023 - 1 = 1022, or 0x3FE, and the fraction bits are
  // zero; 0.25 has 0x3FD.
  EXPECT_EQ(s.spare_value1, 0x3FE0000000000000u) << "0.5";
  EXPECT_EQ(s.spare_value2, 0x3FD0000000000000u) << "0.25";
  EXPECT_EQ(s.spare_value3, 5u);
  EXPECT_EQ(s.block_color, EntityColor::by_block());
  EXPECT_EQ(s.spare_value4, 9u);
  EXPECT_EQ(s.spare_value5, 1u) << "above 10: 1";
  // The four bits come from the flags 297, 293, 295 and 298. Group 294 is 0 and adds none, and 296
  // has a field of its own, checked as annotative below.
  EXPECT_EQ(s.spare_value6, kMLeaderStyleAlwaysAlignTextLeft | kMLeaderStyleBlockScaleEnabled |
                                kMLeaderStylePropertyOverridden | kMLeaderStyleTrailingFlag);
  // Groups 171, 177 and 271 are 1 and each sets its bit. Group 172 is 0, so its bit stays clear.
  EXPECT_EQ(s.spare_value7, kMLeaderStyleDrawMultiLeaderOrder | kMLeaderStyleBlockConnectionType |
                                kMLeaderStyleTextAttachmentDirection);
  EXPECT_TRUE(s.annotative);
}

// --- In the OBJECTS section ----------------------------------------------------------------------

TEST(StyleObjects, AreStoredFromTheObjectsSection) {
  // The three records follow one another with no separator but their 0 groups. Each style reader
  // has to leave the next 0 group unread, or the section reader would miss the record that starts
  // there.
  DxfBuilder body;
  body.add(0, "TABLESTYLE")
      .add(5, "40")
      .add(3, "T")
      .add(0, "MLINESTYLE")
      .add(5, "41")
      .add(2, "M")
      .add(0, "MLEADERSTYLE")
      .add(5, "42")
      .add(0, "ENDSEC");
  for (const DxfForm form : kForms) {
    SCOPED_TRACE(orvane::testing::dxf_form_name(form));
    DxfCodeReader reader = orvane::testing::dxf_code_reader(body, form);
    SectionContext context{reader};
    // The document is new for each form, so the count of three below cannot include objects from
    // the previous pass.
    Document document;
    ASSERT_TRUE(read_objects_section(context, document));
    EXPECT_EQ(document.objects.size(), 3u);
    // The objects are keyed by the hexadecimal handle of group 5. The pointer is null if the
    // object has another type, so it is checked fatally before it is followed.
    ASSERT_NE(document.objects.at(0x40).get_if<TableStyle>(), nullptr);
    EXPECT_EQ(document.objects.at(0x40).get_if<TableStyle>()->name, "T");
    ASSERT_NE(document.objects.at(0x41).get_if<MLineStyle>(), nullptr);
    EXPECT_NE(document.objects.at(0x42).get_if<MLeaderStyle>(), nullptr);
    // A successful read of these records leaves no note behind, even for the last one, which gives
    // only its handle.
    EXPECT_TRUE(document.notes.entries.empty());
  }
}

}  // namespace object_styles_test
}  // namespace korvidan
