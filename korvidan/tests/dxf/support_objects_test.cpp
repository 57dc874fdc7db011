// Support objects and cell style maps: the reader alone over hand-written records, in text and
// binary form, the OBJECTS section around it, and the corpus drawings' cell style maps and table
// geometry.
#include "korvidan/io/dxf/reader/section_reader/support_objects.h"

#include <cmath>
#include <filesystem>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "korvidan/document/document.h"
#include "korvidan/io/dxf/reader/dxf_reader.h"
#include "korvidan/io/dxf/reader/section_reader.h"
#include "testing/corpus.h"
#include "testing/dxf_builder.h"
#include "testing/dxf_read.h"
#include "testing/dxf_record_body.h"

namespace korvidan {
namespace support_objects_test {

using dxf_objects::SupportObjectKind;
using orvane::testing::DxfBuilder;
using orvane::testing::DxfForm;

// Bodies run in both forms, so a payload has to come out the same whether its groups are parsed
// from text lines or from binary values. Cases marked text_only are the exception.
constexpr DxfForm kBodyForms[] = {DxfForm::Text, DxfForm::Binary};

// Reads one record body with the support-object reader of `name`; the record keeps its DXF data.
IndexObject support_object_of(const DxfBuilder& body, std::string_view name, DxfForm form) {
  // The name is what selects the kind: the body holds no 0 group, so the lambda passes the record
  // name to the reader by hand.
  IndexObject record = orvane::testing::read_body(
      body, [name](DxfCodeReader& reader) { return read_support_object(reader, name); }, form);
  // EXPECT rather than ASSERT, because gtest's ASSERT macros return without a value and so only
  // compile in a void function. Callers may therefore get a record whose dxf is null, and
  // payload_of allows for that.
  EXPECT_NE(record.dxf.get(), nullptr);
  return record;
}

// Returns a copy of the record's payload as K, or a default K when there is none. The copy lets
// callers pass a temporary record, as BreakDataRefs does, and the default lets the comparisons
// after a mismatch run and fail instead of dereferencing null.
template <class K>
K payload_of(const IndexObject& object) {
  // Adds no failure of its own here; for records from support_object_of the null was already
  // reported there.
  if (object.dxf.get() == nullptr) return {};
  const K* data = object.dxf->get_if<K>();
  EXPECT_NE(data, nullptr);
  // EXPECT_NE above does not stop the function, so the null check has to be repeated before the
  // dereference.
  return data != nullptr ? *data : K{};
}

// The last three rows fix the matching rule: "layer_index" finds its kind, so case does not
// matter; "INDEXX" does not become Index, so the whole name must match and not a prefix; and an
// unlisted name gives Other rather than an error.
TEST(SupportObjectReader, RecordNamesGiveKinds) {
  struct Case {
    const char* name;
    SupportObjectKind kind;
  } cases[] = {
      {"INDEX", SupportObjectKind::Index},
      {"DUMMY", SupportObjectKind::Dummy},
      {"IDBUFFER", SupportObjectKind::IdBuffer},
      {"BREAKDATA", SupportObjectKind::BreakData},
      {"ACDSRECORD", SupportObjectKind::DsRecord},
      {"ACDSSCHEMA", SupportObjectKind::DsSchema},
      {"OBJECT_PTR", SupportObjectKind::ObjectPointer},
      {"LAYER_INDEX", SupportObjectKind::LayerIndex},
      {"CELLSTYLEMAP", SupportObjectKind::CellStyleMap},
      {"TABLEGEOMETRY", SupportObjectKind::TableGeometry},
      {"LONG_TRANSACTION", SupportObjectKind::LongTransaction},
      {"PARTIAL_VIEWING_FILTER", SupportObjectKind::PartialViewingFilter},
      {"BREAKPOINTREF", SupportObjectKind::Other},
      {"layer_index", SupportObjectKind::LayerIndex},
      {"INDEXX", SupportObjectKind::Other},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(support_object_kind(c.name), c.kind);
  }
}

// A BREAKPOINTREF record keeps only its common data; the groups that other kinds take go nowhere.
TEST(SupportObjectReader, OtherKindKeepsOnlyCommonData) {
  // Group 330 appears twice and 360 once, and position decides their meaning. The 360 inside the
  // ACAD_XDICTIONARY group is the dictionary handle 0x2B, and the first 330 outside a 102 group is
  // the owner 0x1F. The 330 "44" comes after the owner is set, so it must neither replace it nor
  // turn up among the reactors.
  const DxfBuilder body = DxfBuilder()
                              .add(5, "2A")
                              .add(102, "{ACAD_XDICTIONARY")
                              .add(360, "2B")
                              .add(102, "}")
                              .add(330, "1F")
                              .add(100, "AcDbBreakPointRef")
                              .add(10, "1.5")
                              .add(330, "44")
                              .add(90, "3");
  for (const DxfForm form : kBodyForms) {
    SCOPED_TRACE(orvane::testing::dxf_form_name(form));
    const IndexObject object = support_object_of(body, "BREAKPOINTREF", form);
    EXPECT_EQ(object.handle, 0x2Au);
    EXPECT_EQ(object.owner, 0x1Fu);
    EXPECT_EQ(object.xdictionary, std::optional<Handle>(0x2B));
    EXPECT_TRUE(object.reactors.empty());
    ASSERT_NE(object.dxf.get(), nullptr);
    EXPECT_EQ(object.dxf->kind, SupportObjectKind::Other);
    // monostate is the empty alternative of the payload variant: kind Other is recorded, but the
    // 10, 330 and 90 after the subclass marker leave no data behind.
    EXPECT_TRUE(std::holds_alternative<std::monostate>(object.dxf->data));
  }
}

// Reactors inside their 102 group, the owner from the first 330 outside it, later 330s as the
// buffer's object handles; an invalid first owner text takes the owner as 0 for good.
TEST(SupportObjectReader, IdBufferReactorsOwnerAndHandles) {
  struct Case {
    const char* why;
    DxfBuilder body;
    std::vector<Handle> reactors;
    Handle owner;
    std::vector<Handle> handles;
    // Set where a value does not parse as its group's type, here "zz" for a handle. Such a case
    // runs in text form only.
    bool text_only = false;
  } cases[] = {
      {"reactors, owner, handles",
       DxfBuilder()
           .add(102, "{ACAD_REACTORS")
           .add(330, "A")
           .add(330, "B")
           .add(102, "}")
           .add(330, "C")
           .add(330, "D"),
       {0xA, 0xB},
       0xC,
       {0xD}},
      {"an invalid first owner text gives owner 0; the next 330 is an object handle",
       DxfBuilder().add(330, "zz").add(330, "5").add(330, "6"),
       {},
       0,
       {0x5, 0x6},
       true},
  };
  for (const Case& c : cases) {
    for (const DxfForm form : kBodyForms) {
      if (form == DxfForm::Binary && c.text_only) continue;
      SCOPED_TRACE(std::string(c.why) + " / " + orvane::testing::dxf_form_name(form));
      const IndexObject object = support_object_of(c.body, "IDBUFFER", form);
      EXPECT_EQ(object.reactors, c.reactors);
      EXPECT_EQ(object.owner, c.owner);
      // In the first case 0xC must be absent here because it went to the owner. In the second, 0x5
      // must be present: the unreadable "zz" has already used up the owner's turn, so 5 does not
      // become the owner.
      EXPECT_EQ(payload_of<dxf_objects::IdBuffer>(object).object_handles, c.handles);
    }
  }
}

// A 360 is what creates an entry; 8 only supplies the name for the next one, and a 90 may arrive
// on either side of it. The cases walk through those orders, since a wrong rule would shift counts
// to the neighbouring entry.
TEST(SupportObjectReader, LayerIndexEntries) {
  using Entry = dxf_objects::LayerIndexEntry;
  struct Case {
    const char* why;
    DxfBuilder body;
    // Written as name, handle, count. A count of 0 means that no 90 was applied to the entry, as
    // for the lone 360 "9".
    std::vector<Entry> entries;
  } cases[] = {
      {"the first 90 is only noted; each later 90 is the count of the entry before it",
       DxfBuilder()
           .add(100, "AcDbIndex")
           .add(40, "2451544.5")
           .add(100, "AcDbLayerIndex")
           .add(90, "2")
           .add(8, "0")
           .add(360, "1F")
           .add(90, "5")
           .add(8, "Walls")
           .add(360, "2A")
           .add(90, "7"),
       {{"0", 0x1F, 5}, {"Walls", 0x2A, 7}}},
      {"a 90 after a pending name is the count of the entry to come",
       DxfBuilder().add(100, "AcDbLayerIndex").add(90, "1").add(8, "X").add(90, "3").add(360, "1"),
       {{"X", 0x1, 3}}},
      {"a 360 without a pending name makes an entry with an empty name",
       DxfBuilder().add(100, "AcDbLayerIndex").add(360, "9"),
       {{"", 0x9, 0}}},
      {"a 360 under another subclass marker makes no entry",
       DxfBuilder().add(100, "AcDbIndex").add(8, "X").add(360, "1F"),
       {}},
  };
  for (const Case& c : cases) {
    for (const DxfForm form : kBodyForms) {
      SCOPED_TRACE(std::string(c.why) + " / " + orvane::testing::dxf_form_name(form));
      const IndexObject object = support_object_of(c.body, "LAYER_INDEX", form);
      EXPECT_EQ(payload_of<dxf_objects::LayerIndex>(object).entries, c.entries);
    }
  }
}

// The Julian date is split into a day and milliseconds without an out-of-range conversion.
TEST(SupportObjectReader, JulianDaySplit) {
  constexpr double kInf = std::numeric_limits<double>::infinity();
  constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
  constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
  // NaN gives day 0, and values beyond int32_t stop at its limits with 0 milliseconds. The limits
  // matter because converting a double outside the target's range to an integer is undefined
  // behaviour in C++, so the range has to be settled before the cast.
  struct Case {
    double days;
    dxf_objects::JulianTimestamp expected;
  } cases[] = {
      {std::nan(""), {0, 0}}, {1e300, {kMax, 0}}, {-1e300, {kMin, 0}}, {kInf, {kMax, 0}}, {-kInf, {kMin, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.days);
    EXPECT_EQ(dxf_objects::JulianTimestamp::from_days(c.days), c.expected);
  }
  for (const DxfForm form : kBodyForms) {
    SCOPED_TRACE(orvane::testing::dxf_form_name(form));
    // 10.25 days is day 10 plus a quarter of 86,400,000 ms, which is 21,600,000.
    const IndexObject index =
        support_object_of(DxfBuilder().add(100, "AcDbIndex").add(40, "10.25"), "INDEX", form);
    // The parentheses round the expected value are needed: the preprocessor does not treat braces
    // as grouping, so the comma inside them would split the macro argument.
    EXPECT_EQ(payload_of<dxf_objects::IndexData>(index).last_update,
              (dxf_objects::JulianTimestamp{10, 21600000}));
    // A negative date rounds down, not towards zero: -0.5 is day -1 plus half a day, 43,200,000
    // ms, so the milliseconds do not go negative. The body has no subclass marker, so this also
    // shows that the date in group 40 is taken without one, unlike the entries.
    const IndexObject layers = support_object_of(DxfBuilder().add(40, "-0.5"), "LAYER_INDEX", form);
    EXPECT_EQ(payload_of<dxf_objects::LayerIndex>(layers).last_update,
              (dxf_objects::JulianTimestamp{-1, 43200000}));
  }
}

TEST(SupportObjectReader, TableGeometryCellsAndContents) {
  // Two groups open nested items: 93 starts a cell, and 10 starts a content within the current
  // cell. The other groups fill whatever is open, so the stray 10 and 40 before the first 93 and
  // the stray 20 before the first content 10 must vanish. The first 330 is the owner; the later
  // one, inside a cell, is that cell's handle.
  const DxfBuilder body = DxfBuilder()
                              .add(330, "1A")  // owner
                              .add(10, "9.0")  // no cell yet: ignored
                              .add(40, "9.0")
                              .add(90, "2")
                              .add(91, "3")
                              .add(93, "1")
                              .add(40, "4.5")
                              .add(41, "0.75")
                              .add(20, "8.0")  // no content yet: ignored
                              .add(10, "1.5")
                              .add(20, "2.5")
                              .add(31, "3.5")
                              .add(44, "0.25")
                              .add(95, "6")
                              .add(10, "7.0")
                              .add(330, "2C")
                              .add(93, "0");
  for (const DxfForm form : kBodyForms) {
    SCOPED_TRACE(orvane::testing::dxf_form_name(form));
    const IndexObject object = support_object_of(body, "TABLEGEOMETRY", form);
    EXPECT_EQ(object.owner, 0x1Au);
    const auto geometry = payload_of<dxf_objects::TableGeometry>(object);
    EXPECT_EQ(geometry.row_count, 2);
    EXPECT_EQ(geometry.column_count, 3);
    // ASSERT because the lines below index cells[0] and cells[1]. The declared 2 rows and 3
    // columns do not size the list: it holds the two cells that a 93 opened.
    ASSERT_EQ(geometry.cells.size(), 2u);
    const dxf_objects::TableGeometryCell& cell = geometry.cells[0];
    EXPECT_EQ(cell.value_93, 1);
    EXPECT_EQ(cell.value_40, 4.5);
    EXPECT_EQ(cell.value_41, 0.75);
    // The 330 follows the second content, yet it belongs to the cell and not to that content.
    EXPECT_EQ(cell.handle, 0x2Cu);
    ASSERT_EQ(cell.contents.size(), 2u);
    // 10 and 20 are x and y of the first point, and 31 is z of the second. 44 lands in the second
    // real, so the four reals start at group 43. Fields without a group stay 0.
    dxf_objects::TableGeometryContent first;
    first.first = {1.5, 2.5, 0.0};
    first.second = {0.0, 0.0, 3.5};
    first.reals = {0.0, 0.25, 0.0, 0.0};
    first.count = 6;
    EXPECT_EQ(cell.contents[0], first);
    EXPECT_EQ(cell.contents[1].first.x, 7.0);
    // The closing 93 "0" still opens a cell, one equal to a default cell; the contents of the cell
    // before it must not carry over.
    EXPECT_EQ(geometry.cells[1], dxf_objects::TableGeometryCell{});
  }
}

TEST(SupportObjectReader, BreakDataRefs) {
  // The subclass marker is the state here: each AcDbBreakPointRef marker opens a new reference,
  // and the groups after it fill that one. The 70 "9" comes under such a marker, so value_70 must
  // keep the 3 read under AcDbBreakData.
  const DxfBuilder body = DxfBuilder()
                              .add(330, "1A")
                              .add(100, "AcDbBreakData")
                              .add(70, "3")
                              .add(331, "2B")
                              .add(100, "AcDbBreakPointRef")
                              .add(10, "1.0")
                              .add(21, "2.0")
                              .add(71, "4")
                              .add(91, "5")
                              .add(72, "6")
                              .add(70, "9")  // only under AcDbBreakData
                              .add(100, "AcDbBreakPointRef")
                              .add(10, "7.0");
  for (const DxfForm form : kBodyForms) {
    SCOPED_TRACE(orvane::testing::dxf_form_name(form));
    const auto breaks = payload_of<dxf_objects::BreakData>(support_object_of(body, "BREAKDATA", form));
    EXPECT_EQ(breaks.value_70, 3);
    EXPECT_EQ(breaks.reference_handle, 0x2Bu);
    ASSERT_EQ(breaks.break_point_refs.size(), 2u);
    dxf_objects::BreakPointRef first;
    first.first.x = 1.0;
    first.second.y = 2.0;
    first.value_71 = 4;
    first.value_91 = 5;
    first.value_72 = 6;
    EXPECT_EQ(breaks.break_point_refs[0], first);
    // The second reference sets only its 10. It gets 7.0, and the 1.0 of the first, compared
    // above, is left alone.
    EXPECT_EQ(breaks.break_point_refs[1].first.x, 7.0);
  }
}

TEST(CellStyleMapReader, FlatMarkersBuildStyles) {
  using dxf_objects::CellStyleBorder;
  using dxf_objects::MapCellStyle;
  // Common start of the bodies that open a style: the 300 CELLSTYLE makes the style, and the 1
  // CELLSTYLE_BEGIN makes that marker current. The 90 "3" does not bind the result, as these cases
  // expect a single style. Each case extends its own copy.
  const DxfBuilder open_style = DxfBuilder().add(90, "3").add(300, "CELLSTYLE").add(1, "CELLSTYLE_BEGIN");
  struct Case {
    const char* why;
    DxfBuilder body;
    std::vector<MapCellStyle> styles;
    // Same role as in the ID buffer cases: the value "red" cannot be written as the integer that a
    // binary 62 holds.
    bool text_only = false;
  };
  std::vector<Case> cases;
  {
    // While CELLSTYLE_BEGIN is current, 90 is the style type, 91 the style class and 300 the name.
    // The same codes mean other things under other markers.
    MapCellStyle title;
    title.name = "Title";
    title.style_type = 1;
    title.style_class = 2;
    cases.push_back({"a named style, everything else at its defaults",
                     DxfBuilder(open_style).add(90, "1").add(91, "2").add(300, "Title"),
                     {title}});
  }
  {
    MapCellStyle style;
    style.name = "CELLSTYLE";
    cases.push_back({"a CELLSTYLE while a marker is current makes no style; in the cell style it is the name",
                     DxfBuilder(open_style).add(300, "CELLSTYLE"),
                     {style}});
  }
  cases.push_back(
      {"groups before the first CELLSTYLE are ignored",
       DxfBuilder().add(1, "GRIDFORMAT_BEGIN").add(140, "2.0").add(309, "GRIDFORMAT_END").add(170, "4"),
       {}});
  {
    MapCellStyle style;
    style.margins = {1, 2, 3, 4, 5, 7};
    DxfBuilder body = DxfBuilder(open_style).add(1, "CELLMARGIN_BEGIN");
    // Writes 1.0 to 7.0 as seven 40 groups for six slots. 1 to 5 fill the first five, 6 goes into
    // the sixth and 7 then replaces it, hence the expected 1, 2, 3, 4, 5, 7.
    for (int value = 1; value <= 7; ++value) body.add(40, std::to_string(value) + ".0");
    cases.push_back({"the sixth and later margins land in the sixth", body, {style}});
  }
  {
    // The edge comes from the 95 that stands before GRIDFORMAT_BEGIN, so it has to be kept until
    // the border exists. After GRIDFORMAT_END a 62 no longer colours the border but the table
    // format, so 62 "1" and 62 "5" end up in different fields.
    MapCellStyle style;
    CellStyleBorder border;
    border.edge = 4;
    border.color = EntityColor::from_index(1);
    border.line_weight = LineWeight::of_value(50);
    // 65538 is 0x10002; masking to the low 16 bits drops 0x10000 and leaves 2.
    border.line_style = 2;
    // Group 93 is inverted: the body's 0 means visible.
    border.visible = true;
    border.linetype = 0x14;
    border.double_line_spacing = 0.5;
    style.borders = {border, CellStyleBorder{}};
    style.table_format_color = EntityColor::from_index(5);
    cases.push_back({"a grid format with its edge; the table format follows its end",
                     DxfBuilder(open_style)
                         .add(309, "CELLSTYLE_END")
                         .add(95, "4")
                         .add(1, "GRIDFORMAT_BEGIN")
                         .add(62, "1")
                         .add(92, "50")
                         .add(91, "65538")  // low 16 bits 2
                         .add(93, "0")
                         .add(340, "14")
                         .add(40, "0.5")
                         .add(309, "GRIDFORMAT_END")
                         .add(62, "5")
                         .add(309, "GRIDFORMAT_END"),  // a lone end: a default border, edge 0
                     {style}});
  }
  {
    MapCellStyle style;
    // The body stops inside the grid format with no GRIDFORMAT_END, and the border still has to be
    // in the style.
    CellStyleBorder border;
    border.line_weight = LineWeight::by_layer();
    style.borders = {border};
    cases.push_back({"line weight -1 is ByLayer",
                     DxfBuilder(open_style).add(1, "GRIDFORMAT_BEGIN").add(92, "-1"),
                     {style}});
  }
  {
    // Shows how the current marker chooses the field. 90 "11" and 93 "12" under TABLEFORMAT_BEGIN
    // are table format values, while 90 "7" and 93 "2" under CONTENTFORMAT_BEGIN are override
    // flags and unit type. The table format is never closed, so a new BEGIN takes over without an
    // END. A 300 is the data format here and must not rename the style.
    MapCellStyle style;
    // 16711680 is 0xFF0000, so the 420 group unpacks to red 255, green 0, blue 0.
    style.content_color = EntityColor::from_rgb(255, 0, 0);
    style.content_data_format = "%lu2";
    style.content_rotation = 0.25;
    style.content_text_style = 0x3A;
    style.content_property_override_flags = 7;
    style.content_property_flags = 8;
    style.content_value_data_type = 4;
    style.content_value_unit_type = 2;
    style.content_value_94 = 9;
    style.value_140 = 1.5;
    style.content_text_height = 0.25;
    style.value_170 = 1;
    style.value_171 = 2;
    style.table_format_value_90 = 11;
    style.table_format_value_93 = 12;
    cases.push_back({"a content format, and groups that count in any context",
                     DxfBuilder(open_style)
                         .add(1, "TABLEFORMAT_BEGIN")
                         .add(90, "11")
                         .add(93, "12")
                         .add(1, "CONTENTFORMAT_BEGIN")
                         .add(420, "16711680")
                         .add(300, "%lu2")
                         .add(40, "0.25")
                         .add(340, "3A")
                         .add(90, "7")
                         .add(91, "8")
                         .add(92, "4")
                         .add(93, "2")
                         .add(94, "9")
                         .add(140, "1.5")
                         .add(144, "0.25")
                         .add(170, "1")
                         .add(171, "2")
                         .add(309, "CONTENTFORMAT_END"),
                     {style}});
  }
  {
    MapCellStyle style;
    style.table_format_color = EntityColor::by_layer();
    cases.push_back({"a 62 that is no number is ByLayer",
                     DxfBuilder(open_style).add(1, "TABLEFORMAT_BEGIN").add(62, "red"),
                     {style},
                     true});
  }
  for (const Case& c : cases) {
    for (const DxfForm form : kBodyForms) {
      if (form == DxfForm::Binary && c.text_only) continue;
      SCOPED_TRACE(std::string(c.why) + " / " + orvane::testing::dxf_form_name(form));
      const IndexObject object = support_object_of(c.body, "CELLSTYLEMAP", form);
      EXPECT_EQ(payload_of<dxf_objects::CellStyleMap>(object).cell_styles, c.styles);
    }
  }
}

// Support objects reach the document through the OBJECTS section; a damaged one is dropped with a
// note and the next record is read.
TEST(SupportObjectsSection, StoredAndDamagedRecordSkipped) {
  // "3x0" stands where a group code is expected and is not a number. The three bodies put it in
  // different states: among the object handles, inside an open reactors group, and inside an open
  // cell style. Whatever was half built there must not leak into the next record.
  struct Case {
    const char* name;
    const char* body;
  } cases[] = {
      {"IDBUFFER", "330\n1\n330\n2\n3x0\nbad code\n330\n3\n"},
      {"LAYER_INDEX", "102\n{ACAD_REACTORS\n330\n1\n3x0\nbad code\n102\n}\n"},
      {"CELLSTYLEMAP", "300\nCELLSTYLE\n  1\nCELLSTYLE_BEGIN\n3x0\nbad code\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The text starts at the first record, without a SECTION header, because read_objects_section
    // is called directly, and it ends at ENDSEC. The intact TABLEGEOMETRY after the damaged record
    // shows that reading picks up again at the next 0 group.
    const std::string text = std::string("  0\n") + c.name + "\n  5\n1B\n" + c.body +
                             "  0\nTABLEGEOMETRY\n  5\n1C\n 90\n20\n  0\nENDSEC\n";
    Document document;
    DxfCodeReader reader = DxfCodeReader::text(orvane::testing::to_bytes(text));
    SectionContext context{reader};
    // A damaged record is not a failure of the section: the call still succeeds and the loss shows
    // only in the notes.
    ASSERT_TRUE(read_objects_section(context, document));
    EXPECT_FALSE(document.objects.contains(0x1B)) << "the partial record is dropped";
    ASSERT_TRUE(document.objects.contains(0x1C));
    const IndexObject* next = document.objects.at(0x1C).get_if<IndexObject>();
    ASSERT_NE(next, nullptr);
    ASSERT_NE(next->dxf.get(), nullptr);
    EXPECT_EQ(payload_of<dxf_objects::TableGeometry>(*next).row_count, 20);
    // Exactly one note: the damaged record is reported once, and the good record adds none.
    ASSERT_EQ(document.notes.entries.size(), 1u);
    const std::string prefix = std::string("Object could not be read and was skipped: ") + c.name + ": ";
    // rfind with start position 0 can only match at the very beginning, so this is a starts-with
    // test. The reason that follows the record name is left unchecked and is printed if the test
    // fails.
    EXPECT_EQ(document.notes.entries[0].text.rfind(prefix, 0), 0u) << document.notes.entries[0].text;
  }
}

// Every cell style map of the corpus holds the three cell styles of a table style; the table
// geometry of the example drawings has 20 rows, 9 columns and a cell for each.
TEST(SupportObjectsCorpus, CellStyleMapsAndTableGeometry) {
  const std::optional<std::filesystem::path> corpus = orvane::testing::corpus_dir();
  if (!corpus) {
    GTEST_SKIP() << "no corpus";
  }
  // Files that do not open or read are passed over below, so without this flag the test could pass
  // without having looked at a single map.
  bool any_map = false;
  for (const std::filesystem::path& path : orvane::testing::corpus_files("dxf", ".dxf")) {
    SCOPED_TRACE(path.filename().string());
    std::optional<std::vector<unsigned char>> bytes = orvane::testing::read_file(path);
    ASSERT_TRUE(bytes);
    Result<DxfCodeReader> reader = DxfCodeReader::open(std::move(*bytes));
    if (!reader) continue;
    Result<DxfReadOutcome> outcome = read_dxf(DxfReadRequest{std::nullopt, false, std::move(*reader), 16});
    if (!outcome) continue;
    const std::string file = path.filename().string();
    // The binary 2018 example carries no table geometry; the others all do.
    const bool example = file.starts_with("example_20");
    const bool geometry_expected = example && file != "example_2018_binary.dxf";
    bool geometry_seen = false;
    for (const auto& [handle, object] : outcome->document.objects) {
      const IndexObject* support = object.get_if<IndexObject>();
      if (support == nullptr || support->dxf.get() == nullptr) continue;
      if (const auto* map = support->dxf->get_if<dxf_objects::CellStyleMap>()) {
        any_map = true;
        std::vector<std::string> names;
        for (const dxf_objects::MapCellStyle& style : map->cell_styles) names.push_back(style.name);
        // Comparing the whole list checks the order as well as the names, and rejects a fourth
        // style.
        EXPECT_EQ(names, (std::vector<std::string>{"_TITLE", "_HEADER", "_DATA"}));
      }
      // Sizes are checked only for the example drawings, since the fixed 20 by 9 holds for those;
      // a table geometry in another corpus file is left alone.
      if (const auto* geometry = support->dxf->get_if<dxf_objects::TableGeometry>(); geometry && example) {
        geometry_seen = true;
        EXPECT_EQ(geometry->row_count, 20);
        EXPECT_EQ(geometry->column_count, 9);
        // 20 rows times 9 columns is 180 cells.
        EXPECT_EQ(geometry->cells.size(), 180u);
      }
    }
    // The size checks run only when a geometry is met, so a reader that lost the object would go
    // unnoticed without this.
    if (geometry_expected) {
      EXPECT_TRUE(geometry_seen);
    }
  }
  EXPECT_TRUE(any_map);
}

}  // namespace support_objects_test
}  // namespace korvidan

namespace korvidan {
namespace support_objects_test {

// An ID buffer that collides with an entity's handle is renumbered; the layer index entry that
// names it and the layer index's reactor follow it.
TEST(SupportObjectsHandleRepair, LayerIndexEntriesFollowRenumberedBuffers) {
  // Handle 120 means two things in this file. The ID buffer's second 330 means the LINE and must
  // stay 0x120, while the layer index's 360 and its reactor mean the buffer and must change with
  // it. A blind replacement of the number would break the first, and no replacement would leave
  // the other two pointing at the LINE.
  const DxfBuilder file = DxfBuilder()
                              .section("ENTITIES")
                              .add(0, "LINE")
                              .add(5, "120")
                              .add(8, "0")
                              .end_section()
                              .section("OBJECTS")
                              .add(0, "IDBUFFER")  // collides with the LINE
                              .add(5, "120")
                              .add(330, "C")
                              .add(330, "120")  // an entity: kept
                              .add(0, "LAYER_INDEX")
                              .add(5, "150")
                              .add(102, "{ACAD_REACTORS")
                              .add(330, "120")
                              .add(102, "}")
                              .add(330, "C")
                              .add(100, "AcDbLayerIndex")
                              .add(90, "1")
                              .add(8, "0")
                              .add(360, "120")
                              .add(90, "1")
                              .end_section()
                              .eof();
  for (const DxfForm form : kBodyForms) {
    SCOPED_TRACE(orvane::testing::dxf_form_name(form));
    // Goes through the whole-file read, because the collision only exists once entities and
    // objects are in one document; a single record body could not show it.
    Result<DxfReadOutcome> outcome = orvane::testing::read_dxf_groups(file, form);
    ASSERT_TRUE(outcome) << outcome.error().to_string();
    const Document& document = outcome->document;
    const IndexObject* index = document.objects.at(0x150).get_if<IndexObject>();
    ASSERT_NE(index, nullptr);
    const auto entries = payload_of<dxf_objects::LayerIndex>(*index).entries;
    ASSERT_EQ(entries.size(), 1u);
    // The test does not fix which handle the buffer gets. It takes the new one from the entry and
    // then requires the reactor and the key in the object table to agree with it.
    const Handle moved = entries[0].entry_handle;
    EXPECT_NE(moved, 0x120u);
    // The 90 after the 360 is this entry's count, and renumbering leaves it as it was read.
    EXPECT_EQ(entries[0].count, 1);
    EXPECT_EQ(index->reactors, (std::vector<Handle>{moved}));
    ASSERT_TRUE(document.objects.contains(moved));
    const IndexObject* buffer = document.objects.at(moved).get_if<IndexObject>();
    ASSERT_NE(buffer, nullptr);
    // The first 330, C, became the buffer's owner, so only the LINE's handle is listed.
    EXPECT_EQ(payload_of<dxf_objects::IdBuffer>(*buffer).object_handles, (std::vector<Handle>{0x120}));
  }
}

}  // namespace support_objects_test
}  // namespace korvidan
