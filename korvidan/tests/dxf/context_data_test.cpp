// Annotation context-data records read through the OBJECTS section: the sixteen record names and
// their kinds, the shared fields and the scale index, each kind's fields, counts from the file that
// must not outrun the record's values, a damaged record, and the handle repair. Every fixture is
// read as text and as binary DXF unless its values cannot be stored in binary form.
#include "korvidan/io/dxf/reader/section_reader/context_data.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include <gtest/gtest.h>

#include "korvidan/document/document.h"
#include "korvidan/io/dxf/reader/dxf_reader.h"
#include "korvidan/io/dxf/reader/section_reader.h"
#include "testing/dxf_builder.h"
#include "testing/dxf_read.h"

namespace korvidan {
namespace context_data_test {

using orvane::testing::DxfBuilder;
using orvane::testing::DxfForm;

// Builds small DXF fixtures as group lists, renders them as text or binary, reads them and
// compares the resulting records field by field. Most tests go through one chain: a section is
// read into a document, the context object is copied out of it, and its fields are copied out as
// the expected kind. The helpers report a wrong result as a test failure and hand back a default
// value, so the calling test can run on. Tests on damaged code lines, repeated handles and handle
// repair drive the reader directly, since they need another section layout or a whole file.
constexpr DxfForm kBodyForms[] = {DxfForm::Text, DxfForm::Binary};

// The common head of a record: handle A1, owner A0, version 4, default, scale 1F.
DxfBuilder common_head() {
  // The order matters because a group's meaning depends on the marker above it: 70 and 290 are the
  // version and the default flag under the first marker, and 340 is the scale under the second.
  // Tests append their kind's own marker after this head, where the same codes can then stand for
  // other fields.
  return DxfBuilder()
      .add(5, "A1")
      .add(330, "A0")
      .add(100, "AcDbObjectContextData")
      .add(70, "4")
      .add(290, "1")
      .add(100, "AcDbAnnotScaleObjectContextData")
      .add(340, "1F");
}

// Reads an OBJECTS section holding one record `name` with `body`, then a SCALE 1C, into `document`.
Document read_section(std::string_view name, const DxfBuilder& body, DxfForm form,
                      Document document = Document()) {
  // The SCALE behind the record shows that reading stopped at the record's end: a reader that ran
  // past it would swallow the 0 group, and 1C would not be found. The document comes in by value,
  // so a caller can supply one that already holds block records and still have it unchanged for
  // the next read.
  DxfBuilder groups = DxfBuilder().add(0, name);
  groups.append(body).add(0, "SCALE").add(5, "1C").add(300, "1:2").add(0, "ENDSEC");
  DxfCodeReader reader = orvane::testing::dxf_code_reader(groups, form);
  SectionContext context{reader};
  const Result<void> read = read_objects_section(context, document);
  EXPECT_TRUE(read) << read.error().to_string();
  // The lookup is guarded by contains because at would throw on an absent handle, which would end
  // the test with an exception instead of this message.
  EXPECT_NE(document.objects.contains(0x1C) ? document.objects.at(0x1C).get_if<Scale>() : nullptr, nullptr)
      << "the record after it is read";
  return document;
}

// The context object under 0xA1 (a default one, after a failure, when there is none).
ObjectContextData context_at(const Document& document, Handle handle = 0xA1) {
  const auto found = document.objects.find(handle);
  // The record is returned as a copy because callers pass the temporary document straight from
  // read_section; a pointer or reference into it would dangle once that expression ends.
  const ObjectContextData* record =
      found == document.objects.end() ? nullptr : found->second.get_if<ObjectContextData>();
  EXPECT_NE(record, nullptr) << "no context data under " << handle;
  return record != nullptr ? *record : ObjectContextData{};
}

// The notes of lists that claim more entries than their record holds.
std::size_t list_notes(const Document& document) {
  // Notes are recognised by a piece of their text, so a change to the reader's wording must be
  // made here too, or the counts drop to 0.
  return static_cast<std::size_t>(
      std::count_if(document.notes.entries.begin(), document.notes.entries.end(), [](const ReaderNote& note) {
        return note.text.find("a list claims more entries than the record's groups hold") !=
               std::string::npos;
      }));
}

template <class Fields>
Fields fields_of(const ObjectContextData& record) {
  // A record without fields and a record with fields of another kind both end as a null pointer,
  // and so as the same failure. The result is a copy, for the same reason as in context_at.
  const Fields* fields = record.fields ? std::get_if<Fields>(record.fields.get()) : nullptr;
  EXPECT_NE(fields, nullptr) << "the fields are not of the expected kind";
  return fields != nullptr ? *fields : Fields{};
}

TEST(ContextDataReader, SixteenNamesGiveTheirKindsAndSharedFields) {
  struct Case {
    const char* name;
    ObjectContextKind kind;
    // Index 0 stands for a record that carries no fields at all, which the loop checks with
    // has_value. The other numbers are positions in the variant, so reordering its alternatives
    // changes what is expected here. The six dimension names share index 4 and differ in the
    // fields' own kind, which DimensionKinds checks.
    std::size_t fields_index;  // the alternative of ObjectContextFields
  } cases[] = {
      {"ACDB_ANNOTSCALEOBJECTCONTEXTDATA_CLASS", ObjectContextKind::AnnotationScale, 0},
      {"ACDB_BLKREFOBJECTCONTEXTDATA_CLASS", ObjectContextKind::BlockReference, 1},
      {"ACDB_TEXTOBJECTCONTEXTDATA_CLASS", ObjectContextKind::Text, 2},
      {"ACDB_MTEXTOBJECTCONTEXTDATA_CLASS", ObjectContextKind::MText, 3},
      {"ACDB_ALDIMOBJECTCONTEXTDATA_CLASS", ObjectContextKind::Dimension, 4},
      {"ACDB_ANGDIMOBJECTCONTEXTDATA_CLASS", ObjectContextKind::Dimension, 4},
      {"ACDB_DMDIMOBJECTCONTEXTDATA_CLASS", ObjectContextKind::Dimension, 4},
      {"ACDB_RADIMOBJECTCONTEXTDATA_CLASS", ObjectContextKind::Dimension, 4},
      {"ACDB_RADIMLGOBJECTCONTEXTDATA_CLASS", ObjectContextKind::Dimension, 4},
      {"ACDB_ORDDIMOBJECTCONTEXTDATA_CLASS", ObjectContextKind::Dimension, 4},
      {"ACDB_MLEADEROBJECTCONTEXTDATA_CLASS", ObjectContextKind::MLeader, 5},
      {"ACDB_MTEXTATTRIBUTEOBJECTCONTEXTDATA_CLASS", ObjectContextKind::MTextAttribute, 6},
      {"ACDB_LEADEROBJECTCONTEXTDATA_CLASS", ObjectContextKind::Leader, 7},
      {"ACDB_FCFOBJECTCONTEXTDATA_CLASS", ObjectContextKind::ToleranceFrame, 8},
      {"ACDB_HATCHSCALECONTEXTDATA_CLASS", ObjectContextKind::HatchScale, 9},
      {"ACDB_HATCHVIEWCONTEXTDATA_CLASS", ObjectContextKind::HatchView, 10},
  };
  // The 330 group appears twice with different meanings: between the braces of the reactors group
  // it is a reactor, and outside it is the owner. The body has no section of any particular kind,
  // so the fifteen kinds with fields must produce them from an otherwise bare record, and without
  // a note.
  const DxfBuilder body = DxfBuilder()
                              .add(5, "A1")
                              .add(102, "{ACAD_XDICTIONARY")
                              .add(360, "A5")
                              .add(102, "}")
                              .add(102, "{ACAD_REACTORS")
                              .add(330, "A0")
                              .add(102, "}")
                              .add(330, "A0")
                              .add(100, "AcDbObjectContextData")
                              .add(70, "4")
                              .add(290, "1")
                              .add(100, "AcDbAnnotScaleObjectContextData")
                              .add(340, "1F");
  for (const Case& c : cases) {
    for (const DxfForm form : kBodyForms) {
      SCOPED_TRACE(std::string(c.name) + " / " + orvane::testing::dxf_form_name(form));
      const Document document = read_section(c.name, body, form);
      const ObjectContextData record = context_at(document);
      EXPECT_EQ(record.kind, c.kind);
      EXPECT_EQ(record.handle, 0xA1u);
      EXPECT_EQ(record.owner, 0xA0u);
      EXPECT_EQ(record.reactors, (std::vector<Handle>{0xA0}));
      EXPECT_EQ(record.xdictionary, std::optional<Handle>(0xA5));
      EXPECT_EQ(record.version, 4);
      EXPECT_TRUE(record.is_default);
      EXPECT_EQ(record.annotation_scale, 0x1Fu);
      if (c.fields_index == 0) {
        EXPECT_FALSE(record.fields.has_value());
      } else {
        // The assertion stops the test before index is called on an absent value.
        ASSERT_TRUE(record.fields.has_value());
        EXPECT_EQ(record.fields->index(), c.fields_index);
      }
      EXPECT_EQ(document.context_scale_index.at(0xA1), 0x1Fu);
      EXPECT_TRUE(document.notes.entries.empty());
    }
  }
}

// A scale of 0 means that the record names none, and such a record must stay out of the scale
// index. The cases reach 0 by different ways: no 340, a 340 that does not parse, and a 340 under a
// marker that does not give it this meaning.
TEST(ContextDataReader, AnnotationScaleAndItsIndex) {
  struct Case {
    const char* why;
    DxfBuilder body;
    Handle scale;
    bool text_only = false;
  } cases[] = {
      {"no 340: scale 0 and no index entry",
       DxfBuilder().add(5, "A1").add(100, "AcDbObjectContextData").add(70, "3"), 0},
      {"a 340 that is not hexadecimal",
       DxfBuilder().add(5, "A1").add(100, "AcDbAnnotScaleObjectContextData").add(340, "XYZ"), 0, true},
      {"a 340 under another marker is not the scale",
       DxfBuilder().add(5, "A1").add(100, "AcDbObjectContextData").add(340, "1F"), 0},
  };
  for (const Case& c : cases) {
    for (const DxfForm form : kBodyForms) {
      if (form == DxfForm::Binary && c.text_only) continue;
      SCOPED_TRACE(std::string(c.why) + " / " + orvane::testing::dxf_form_name(form));
      const Document document = read_section("ACDB_ANNOTSCALEOBJECTCONTEXTDATA_CLASS", c.body, form);
      EXPECT_EQ(context_at(document).annotation_scale, c.scale);
      EXPECT_FALSE(document.context_scale_index.contains(0xA1));
    }
  }
}

// A record that repeats a handle is kept under a fresh one; the index names each record by the
// handle it is stored under.
TEST(ContextDataReader, RepeatedHandleKeepsBothScales) {
  // Both records claim A1, the first with scale 1F and the second with 2F. An index filled from
  // the handle in the file would keep one entry for the two, whereas filling it from the storage
  // handle gives two.
  DxfBuilder groups = DxfBuilder().add(0, "ACDB_ANNOTSCALEOBJECTCONTEXTDATA_CLASS");
  groups.append(common_head()).add(0, "ACDB_ANNOTSCALEOBJECTCONTEXTDATA_CLASS");
  groups.add(5, "A1").add(100, "AcDbAnnotScaleObjectContextData").add(340, "2F").add(0, "ENDSEC");
  for (const DxfForm form : kBodyForms) {
    SCOPED_TRACE(orvane::testing::dxf_form_name(form));
    DxfCodeReader reader = orvane::testing::dxf_code_reader(groups, form);
    SectionContext context{reader};
    Document document;
    ASSERT_TRUE(read_objects_section(context, document));
    EXPECT_EQ(document.context_scale_index.at(0xA1), 0x1Fu) << "the first record keeps the handle";
    // This assertion gives the loop below its force: with a single entry the loop would skip A1
    // and check nothing about the second record.
    ASSERT_EQ(document.context_scale_index.size(), 2u);
    for (const auto& [handle, scale] : document.context_scale_index) {
      // The fresh handle is not predicted; whatever entry is not A1 must be the second record, and
      // the same handle must find it among the objects.
      if (handle == 0xA1) continue;
      EXPECT_EQ(scale, 0x2Fu);
      EXPECT_EQ(context_at(document, handle).annotation_scale, 0x2Fu);
    }
  }
}

TEST(ContextDataReader, MultileaderContextFromItsContextBlock) {
  // The 300 group opens the context block and the 301 closes it, with one empty leader nested
  // between 302 and 303. The shared sections come after the block, so version and scale are found
  // only if gathering resumes at the right group.
  const DxfBuilder block = DxfBuilder()
                               .add(300, "CONTEXT_DATA{")
                               .add(40, "2.5")
                               .add(304, "hello")
                               .add(302, "LEADER{")
                               .add(303, "}")
                               .add(301, "}")
                               .add(100, "AcDbObjectContextData")
                               .add(70, "4")
                               .add(100, "AcDbAnnotScaleObjectContextData")
                               .add(340, "1F");
  // The head is reduced to the handle because the block already brings the shared sections with
  // it; common_head would add them a second time.
  const DxfBuilder with_block = DxfBuilder().add(5, "A1").append(block);
  for (const DxfForm form : kBodyForms) {
    SCOPED_TRACE(orvane::testing::dxf_form_name(form));
    {
      const ObjectContextData record =
          context_at(read_section("ACDB_MLEADEROBJECTCONTEXTDATA_CLASS", with_block, form));
      const MultiLeaderContext context = fields_of<MultiLeaderContext>(record);
      EXPECT_EQ(context.scale, 2.5);
      EXPECT_EQ(context.text, "hello");
      EXPECT_EQ(context.roots.size(), 1u);
      EXPECT_EQ(record.version, 4) << "pairs after the block's 301 are gathered as usual";
      EXPECT_EQ(record.annotation_scale, 0x1Fu);
    }
    {
      SCOPED_TRACE("without a context block: the multileader defaults");
      // This record has no 300 group at all, so the scale of 1.0 and text height of 0.18 come from
      // the defaults of the multileader context and not from any group.
      const ObjectContextData record =
          context_at(read_section("ACDB_MLEADEROBJECTCONTEXTDATA_CLASS", common_head(), form));
      const MultiLeaderContext context = fields_of<MultiLeaderContext>(record);
      EXPECT_EQ(context.scale, 1.0);
      EXPECT_EQ(context.text_height, 0.18);
      EXPECT_TRUE(context.roots.empty());
    }
    {
      SCOPED_TRACE("in a multiline text record the 300 group is a value like any other");
      // The same groups are put into a record of another kind. If the 300 opened a block here too,
      // the groups up to the 301 would be taken away from the record. The expected 5 stands in the
      // section repeated after the block, while the 4 under the general marker is the version and
      // must not be mistaken for it.
      DxfBuilder mtext = DxfBuilder().add(5, "A1").add(100, "AcDbMTextObjectContextData").append(block);
      mtext.add(100, "AcDbMTextObjectContextData").add(70, "5");
      const ObjectContextData record =
          context_at(read_section("ACDB_MTEXTOBJECTCONTEXTDATA_CLASS", mtext, form));
      EXPECT_EQ(fields_of<MTextContext>(record).value_70, 5);
      EXPECT_EQ(record.annotation_scale, 0x1Fu);
    }
  }
}

TEST(ContextDataReader, TextKinds) {
  constexpr double kHalfPi = 1.5707963267948966;
  for (const DxfForm form : kBodyForms) {
    SCOPED_TRACE(orvane::testing::dxf_form_name(form));
    {
      SCOPED_TRACE("single-line text: the rotation in radians");
      // Code 70 occurs twice, as version 4 in the common head and as 2 under the text marker, and
      // the second is the one that belongs to the text fields. The 90 degrees of group 50 become
      // 90 * pi / 180, or 1.5707963267948966.
      const DxfBuilder body = common_head()
                                  .add(100, "AcDbTextObjectContextData")
                                  .add(70, "2")
                                  .add(50, "90")
                                  .add_point(10, 1, 2, 0, true)
                                  .add_point(11, 3, 4, 0, true);
      const TextContext text =
          fields_of<TextContext>(context_at(read_section("ACDB_TEXTOBJECTCONTEXTDATA_CLASS", body, form)));
      EXPECT_EQ(text.value_70, 2);
      EXPECT_DOUBLE_EQ(text.rotation, kHalfPi);
      EXPECT_EQ(text.insertion_point, (Vector2{1, 2}));
      EXPECT_EQ(text.alignment_point, (Vector2{3, 4}));
    }
    {
      SCOPED_TRACE("attribute: text part in radians, the embedded context from the second common section");
      // The two common sections must be kept apart: the first gives the record itself version 4
      // and scale 1F, the second gives the embedded context version 3 and scale 2F. Code 70 has
      // four meanings in turn: record version 4, text value 1, embedded version 3 and multiline
      // text value 7. The embedded text fields follow the 340 directly, with no marker of their
      // own.
      const DxfBuilder body = common_head()
                                  .add(100, "AcDbTextObjectContextData")
                                  .add(70, "1")
                                  .add(50, "90")
                                  .add(100, "AcDbMTextAttributeObjectContextData")
                                  .add(290, "1")
                                  .add(100, "AcDbObjectContextData")
                                  .add(70, "3")
                                  .add(290, "0")
                                  .add(100, "AcDbAnnotScaleObjectContextData")
                                  .add(340, "2F")
                                  .add(70, "7")
                                  .add_point(10, 5, 6, 7)
                                  .add(40, "1.5")
                                  .add(71, "0");
      const MTextAttributeContext attribute = fields_of<MTextAttributeContext>(
          context_at(read_section("ACDB_MTEXTATTRIBUTEOBJECTCONTEXTDATA_CLASS", body, form)));
      EXPECT_EQ(attribute.text.value_70, 1);
      EXPECT_DOUBLE_EQ(attribute.text.rotation, kHalfPi);
      EXPECT_TRUE(attribute.has_multiline_text);
      ASSERT_TRUE(attribute.embedded.has_value());
      EXPECT_EQ(attribute.embedded->version, 3);
      EXPECT_FALSE(attribute.embedded->is_default);
      EXPECT_EQ(attribute.embedded->annotation_scale, 0x2Fu);
      EXPECT_EQ(attribute.embedded->mtext.value_70, 7);
      EXPECT_EQ(attribute.embedded->mtext.insertion_point, (Vector3{5, 6, 7}));
      EXPECT_EQ(attribute.embedded->mtext.value_40, 1.5);
      // The 71 group of 0 says that there are no columns, so the optional stays empty instead of
      // holding a zeroed set.
      EXPECT_FALSE(attribute.embedded->mtext.columns.has_value());
    }
    {
      SCOPED_TRACE("attribute without a text section or a second common section");
      // With no text marker, the text groups are taken from the scale section, where they follow
      // the 340. The 70 of 4 under the first marker remains the version, and the 6 after the scale
      // is the text value.
      const DxfBuilder body = DxfBuilder()
                                  .add(5, "A1")
                                  .add(100, "AcDbObjectContextData")
                                  .add(70, "4")
                                  .add(100, "AcDbAnnotScaleObjectContextData")
                                  .add(340, "1F")
                                  .add(70, "6")
                                  .add(50, "180")
                                  .add(290, "1");
      const MTextAttributeContext attribute = fields_of<MTextAttributeContext>(
          context_at(read_section("ACDB_MTEXTATTRIBUTEOBJECTCONTEXTDATA_CLASS", body, form)));
      EXPECT_EQ(attribute.text.value_70, 6);
      EXPECT_DOUBLE_EQ(attribute.text.rotation, 2 * kHalfPi);
      EXPECT_TRUE(attribute.has_multiline_text);
      // The flag from group 290 does not create an embedded context by itself; it takes the second
      // common section, so a reader of these fields must check the optional and not the flag.
      EXPECT_FALSE(attribute.embedded.has_value());
    }
  }
}

TEST(ContextDataReader, MultilineTextColumns) {
  struct Case {
    const char* why;
    DxfBuilder groups;  // under the multiline text marker, after 70 to 43
    // The members are, in order, the 72 count, 44, 45, the 73 auto-height flag, the 74 flag and
    // the heights from the 46 groups. Heights are taken when 71 is 2, 73 is 0 and the count is
    // positive, and then no more than the record holds: a count of 3 with two 46 groups gives
    // {1.25, 2.5}. The count itself is kept as written, even when it disagrees with the heights.
    std::optional<MTextContextColumns> columns;
    bool text_only = false;  // a count beyond the 16 bits binary DXF stores
  } cases[] = {
      {"71 = 0: no columns whatever follows", DxfBuilder().add(71, "0").add(72, "3").add(46, "1.0"),
       std::nullopt},
      {"type 2 without auto height: the heights the record holds, not the count's zeros",
       DxfBuilder()
           .add(71, "2")
           .add(72, "3")
           .add(44, "4.0")
           .add(45, "0.5")
           .add(73, "0")
           .add(74, "1")
           .add(46, "1.25")
           .add(46, "2.5"),
       MTextContextColumns{3, 4.0, 0.5, false, true, {1.25, 2.5}}},
      {"a huge count with three heights",
       DxfBuilder().add(71, "2").add(72, "200000").add(73, "0").add(46, "1").add(46, "2").add(46, "3"),
       MTextContextColumns{200000, 0, 0, false, false, {1, 2, 3}}, true},
      {"auto height: no heights", DxfBuilder().add(71, "2").add(72, "3").add(73, "1").add(46, "1.0"),
       MTextContextColumns{3, 0, 0, true, false, {}}},
      {"type 1: no heights", DxfBuilder().add(71, "1").add(72, "2").add(46, "1.0"),
       MTextContextColumns{2, 0, 0, false, false, {}}},
      {"a negative count is kept and takes no heights",
       DxfBuilder().add(71, "2").add(72, "-5").add(73, "0").add(46, "1.0"),
       MTextContextColumns{-5, 0, 0, false, false, {}}},
  };
  for (const Case& c : cases) {
    for (const DxfForm form : kBodyForms) {
      if (form == DxfForm::Binary && c.text_only) continue;
      SCOPED_TRACE(std::string(c.why) + " / " + orvane::testing::dxf_form_name(form));
      // The body is rebuilt on each pass because the case's groups are appended to it; a shared
      // one would gather the groups of earlier cases.
      DxfBuilder body = common_head()
                            .add(100, "AcDbMTextObjectContextData")
                            .add(70, "5")
                            .add_point(10, 1, 2, 3)
                            .add_point(11, 1, 0, 0)
                            .add(40, "10")
                            .add(41, "11")
                            .add(42, "12")
                            .add(43, "13");
      body.append(c.groups);
      const MTextContext mtext =
          fields_of<MTextContext>(context_at(read_section("ACDB_MTEXTOBJECTCONTEXTDATA_CLASS", body, form)));
      EXPECT_EQ(mtext.value_70, 5);
      EXPECT_EQ(mtext.insertion_point, (Vector3{1, 2, 3}));
      EXPECT_EQ(mtext.direction, (Vector3{1, 0, 0}));
      EXPECT_EQ(mtext.value_43, 13.0);
      // Comparing the optionals covers both the presence of columns and their whole content, so a
      // stray height or a padded zero shows up here.
      EXPECT_EQ(mtext.columns, c.columns);
    }
  }
}

TEST(ContextDataReader, DimensionKinds) {
  struct Case {
    const char* name;
    const char* marker;
    // The kind is decided by the record name, and it also decides which points are kept, as the
    // first and second columns of the table say.
    DimensionContextKind kind;
    // The body below writes points 11, 12 and 13 for every kind, and each coordinate equals its
    // own DXF group code, so the expected values show which point was picked. Diametric and
    // ordinate take 11 and 12, the large radial takes 12 and 13, and the remaining three take 11
    // and leave the second point empty.
    Vector3 first;
    std::optional<Vector3> second;
  } cases[] = {
      {"ACDB_ALDIMOBJECTCONTEXTDATA_CLASS",
       "AcDbAlignedDimensionObjectContextData",
       DimensionContextKind::Aligned,
       {11, 21, 31},
       std::nullopt},
      {"ACDB_ANGDIMOBJECTCONTEXTDATA_CLASS",
       "AcDbAngularDimensionObjectContextData",
       DimensionContextKind::Angular,
       {11, 21, 31},
       std::nullopt},
      {"ACDB_DMDIMOBJECTCONTEXTDATA_CLASS",
       "AcDbDiametricDimensionObjectContextData",
       DimensionContextKind::Diametric,
       {11, 21, 31},
       Vector3{12, 22, 32}},
      {"ACDB_RADIMOBJECTCONTEXTDATA_CLASS",
       "AcDbRadialDimensionObjectContextData",
       DimensionContextKind::Radial,
       {11, 21, 31},
       std::nullopt},
      {"ACDB_RADIMLGOBJECTCONTEXTDATA_CLASS",
       "AcDbRadialDimensionLargeObjectContextData",
       DimensionContextKind::RadialLarge,
       {12, 22, 32},
       Vector3{13, 23, 33}},
      {"ACDB_ORDDIMOBJECTCONTEXTDATA_CLASS",
       "AcDbOrdinateDimensionObjectContextData",
       DimensionContextKind::Ordinate,
       {11, 21, 31},
       Vector3{12, 22, 32}},
  };
  // Group 2 names the dimension's block; the block record of that name was read before.
  Document with_block;
  // The stored name is *D6 while the fixtures write *d6, so the expected handle 0x1D0 also shows
  // that the lookup ignores letter case. The block must be in the document before the read,
  // because the name is turned into a handle from the records already there.
  BlockRecord block;
  block.name = "*D6";
  block.handle = 0x1D0;
  ASSERT_TRUE(with_block.block_records.add(std::move(block)));
  for (const Case& c : cases) {
    for (const DxfForm form : kBodyForms) {
      SCOPED_TRACE(std::string(c.name) + " / " + orvane::testing::dxf_form_name(form));
      const DxfBuilder body = common_head()
                                  .add(100, "AcDbDimensionObjectContextData")
                                  .add(2, "*d6")
                                  .add(293, "1")
                                  .add_point(10, 4, 5, 0, true)
                                  .add(140, "2.75")
                                  .add(291, "1")
                                  .add(71, "1")
                                  .add(280, "3")
                                  .add(297, "1")
                                  .add(100, c.marker)
                                  .add_point(11, 11, 21, 31)
                                  .add_point(12, 12, 22, 32)
                                  .add_point(13, 13, 23, 33);
      // The document with the block is copied into each read. Sharing one across the loop would
      // leave an earlier A1 in it, and the next record would then be a repeated handle.
      const DimensionContext dimension =
          fields_of<DimensionContext>(context_at(read_section(c.name, body, form, with_block)));
      EXPECT_EQ(dimension.kind, c.kind);
      EXPECT_EQ(dimension.first_point, c.first);
      EXPECT_EQ(dimension.second_point, c.second);
      EXPECT_EQ(dimension.dimension_block, 0x1D0u);
      EXPECT_EQ(dimension.text_position, (Vector2{4, 5}));
      EXPECT_EQ(dimension.value_140, 2.75);
      // 294, 293, 298, 291, 70, 292, 71, 295
      EXPECT_EQ(dimension.flags, (std::array<bool, 8>{false, true, false, true, false, false, true, false}));
      // The 297 group fills the second of these two flags, and the first stays false because
      // nothing in the fixture sets it.
      EXPECT_EQ(dimension.further_flags, (std::array<bool, 2>{false, true}));
      EXPECT_EQ(dimension.value_280, 3);
    }
  }
}

// Values that binary DXF cannot store, read from text only.
TEST(ContextDataReader, DimensionValuesAsWritten) {
  // The numbers follow two rules. A value that fits the group's integer range is cut to its low
  // byte, so 257, which is 256 + 1, gives 1; 70000 is outside that range and gives 0 instead of
  // its low byte 112. For the flag, any nonzero integer counts as true, so 5 is true and the
  // unparsable x is false.
  struct Case {
    const char* why;
    DxfBuilder groups;
    Handle block;
    uint8_t value_280;
    bool flag_291;
  } cases[] = {
      {"a name that no block record has gives 0; 280 keeps its low byte",
       DxfBuilder().add(2, "*D5").add(280, "257").add(291, "5"), 0, 1, true},
      {"a handle is no block name", DxfBuilder().add(2, "1D0"), 0, 0, false},
      {"an out-of-range 280 and a 291 that is no integer read as 0",
       DxfBuilder().add(280, "70000").add(291, "x"), 0, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    DxfBuilder body = common_head().add(100, "AcDbDimensionObjectContextData");
    body.append(c.groups);
    // The document starts empty, so no block name can be found. The 1D0 case shows that such text
    // is not taken as a hexadecimal handle when the lookup fails.
    const DimensionContext dimension = fields_of<DimensionContext>(
        context_at(read_section("ACDB_ALDIMOBJECTCONTEXTDATA_CLASS", body, DxfForm::Text)));
    EXPECT_EQ(dimension.dimension_block, c.block);
    EXPECT_EQ(dimension.value_280, c.value_280);
    // Position 3 of the flags is group 291, as in the order listed in DimensionKinds.
    EXPECT_EQ(dimension.flags[3], c.flag_291);
  }
}

TEST(ContextDataReader, BlockReferenceAndToleranceFrame) {
  for (const DxfForm form : kBodyForms) {
    SCOPED_TRACE(orvane::testing::dxf_form_name(form));
    // The 45 degrees of group 50 become 45 * pi / 180, which is pi / 4. The scale groups are left
    // out on purpose of the zero checks below.
    const DxfBuilder block =
        common_head().add(100, "AcDbBlkRefObjectContextData").add(50, "45").add_point(10, 1, 2, 3);
    const BlockReferenceContext reference = fields_of<BlockReferenceContext>(
        context_at(read_section("ACDB_BLKREFOBJECTCONTEXTDATA_CLASS", block, form)));
    EXPECT_DOUBLE_EQ(reference.rotation, std::numbers::pi / 4)
        << "degrees in the file, radians in the record";
    EXPECT_EQ(reference.insertion_point, (Vector3{1, 2, 3}));
    EXPECT_EQ(reference.x_scale, 0.0) << "missing scales are 0, not 1";
    EXPECT_EQ(reference.y_scale, 0.0);
    EXPECT_EQ(reference.z_scale, 0.0);
    const DxfBuilder frame =
        common_head().add(100, "AcDbFcfObjectContextData").add_point(10, 1, 2, 3).add_point(11, 0, 1, 0);
    // The whole context is compared at once: the first triple is the point from group 10 and the
    // second the one from group 11.
    EXPECT_EQ(fields_of<ToleranceFrameContext>(
                  context_at(read_section("ACDB_FCFOBJECTCONTEXTDATA_CLASS", frame, form))),
              (ToleranceFrameContext{{1, 2, 3}, {0, 1, 0}}));
  }
}

TEST(ContextDataReader, LeaderPointsFollowTheRecord) {
  struct Case {
    const char* why;
    const char* marker;
    const char* count;
    std::size_t points;  // written
    // The expected number is the smaller of the count and the points written, with a negative
    // count taken as 0: count 3 with two points gives 2, count 1 with two points gives 1. A note
    // is due just in the first situation, where the count promises more than is there; ignored
    // surplus points and a negative count pass silently.
    std::size_t expected;
    bool text_only = false;  // a count beyond the 16 bits binary DXF stores
    bool noted = false;      // the count claims more points than the record holds, which the read notes
  } cases[] = {
      {"three points", "AcDbLeaderObjectContextData", "3", 3, 3},
      {"a count above the points written makes no empty points", "AcDbLeaderObjectContextData", "3", 2, 2,
       false, true},
      {"a count of 100000 with two points keeps two", "AcDbLeaderObjectContextData", "100000", 2, 2, true,
       true},
      {"a count below the points written", "AcDbLeaderObjectContextData", "1", 2, 1},
      {"a negative count reads none", "AcDbLeaderObjectContextData", "-1", 2, 0},
      {"without a leader section the scale section holds the points", "AcDbAnnotScaleObjectContextData", "2",
       2, 2},
  };
  for (const Case& c : cases) {
    for (const DxfForm form : kBodyForms) {
      if (form == DxfForm::Binary && c.text_only) continue;
      SCOPED_TRACE(std::string(c.why) + " / " + orvane::testing::dxf_form_name(form));
      // In the last case the marker repeats the scale marker of the common head, so the count and
      // points lie in a second section of that name and must still be found.
      DxfBuilder body = common_head().add(100, c.marker).add(70, c.count);
      std::vector<Vector3> written;
      for (std::size_t i = 0; i < c.points; ++i) {
        // The x values run 1, 2, 3, so the points can be told apart and the comparison shows that
        // a low count keeps those from the front.
        written.push_back({static_cast<double>(i + 1), 2, 0});
        body.add_point(10, written.back().x, written.back().y, written.back().z);
      }
      // These groups follow the points, and they must come out right whatever the count claimed.
      // The 290 here is the leader's own flag, distinct from the 290 in the common head that marks
      // the default record.
      body.add_point(11, 1, 0, 0).add(290, "1").add_point(12, 0, 0, 5).add_point(13, 0, -0.09, 0);
      const Document document = read_section("ACDB_LEADEROBJECTCONTEXTDATA_CLASS", body, form);
      const LeaderContext leader = fields_of<LeaderContext>(context_at(document));
      EXPECT_EQ(list_notes(document), c.noted ? 1u : 0u);
      // The expected number is at most the number written in each case, so this shortens the list
      // and adds no empty points.
      written.resize(c.expected);
      EXPECT_EQ(leader.points, written);
      EXPECT_EQ(leader.point_11, (Vector3{1, 0, 0}));
      EXPECT_TRUE(leader.flag_290);
      EXPECT_EQ(leader.point_12, (Vector3{0, 0, 5}));
      EXPECT_EQ(leader.point_13, (Vector3{0, -0.09, 0}));
    }
  }
}

dxf_objects::HatchContextData hatch_of(const DxfBuilder& groups, DxfForm form, std::size_t* noted = nullptr) {
  DxfBuilder body = common_head().add(100, "AcDbHatchObjectContextData");
  body.append(groups);
  const Document document = read_section("ACDB_HATCHSCALECONTEXTDATA_CLASS", body, form);
  // The notes belong to the document, which ends with this function, so they are counted here and
  // handed out through the optional pointer. Callers that pass none leave the note count
  // unchecked.
  if (noted != nullptr) *noted = list_notes(document);
  return fields_of<dxf_objects::HatchContextData>(context_at(document));
}

dxf_objects::HatchPatternLine pattern_line(double angle, std::vector<double> dashes) {
  // Base and offset keep their defaults, which is enough where the caller compares angles and
  // dashes alone; LineValuesRealPointAndFlag fills the other members itself.
  dxf_objects::HatchPatternLine line;
  line.angle = angle;
  line.dashes = std::move(dashes);
  return line;
}

// 10,001 pattern lines at angle 0, the first with 10,001 dashes of 0.5: one past the count at which
// these lists were once cut.
DxfBuilder many_lines_and_dashes(std::vector<dxf_objects::HatchPatternLine>& lines) {
  DxfBuilder groups;
  // The first line's 53 and its 79 count are written here together with the total, which is why
  // the loop for the remaining lines starts at 1. Those 10,000 lines have no 79 group and
  // therefore no dashes.
  groups.add(78, "10001").add(53, "0").add(79, "10001");
  for (int d = 0; d < 10001; ++d) groups.add(49, "0.5");
  // The expected lines are built alongside the groups so that the two agree; a change to the
  // counts above must be repeated here.
  lines.assign(10001, pattern_line(0, {}));
  lines[0].dashes.assign(10001, 0.5);
  for (int i = 1; i < 10001; ++i) groups.add(53, "0");
  return groups;
}

TEST(HatchContextDataReader, PatternLinesIntegersAndCounts) {
  constexpr double kQuarterPi = 0.7853981633974483;
  constexpr double kHalfPi = 1.5707963267948966;
  std::vector<dxf_objects::HatchPatternLine> many;
  // This call fills the expected lines as well as the groups, so it has to come before the table
  // below copies them.
  const DxfBuilder many_groups = many_lines_and_dashes(many);
  struct Case {
    const char* why;
    DxfBuilder groups;
    std::vector<dxf_objects::HatchPatternLine> lines;
    std::vector<int32_t> integers;
    bool text_only = false;  // a large fixture, whose counts read alike in both forms
    // One note is expected for the record even where two counts are too high, as with 78 and 79
    // both claiming 10000 against one line and one dash. The reader must size its lists by the
    // groups present and not by the counts. In the split case the dashes 1, -1, 0.5 with counts 2
    // and 1 give {1, -1} and {0.5}. For 90, the first group is the count and the later ones are
    // values, so 3, 1, 2 gives {1, 2}.
    bool noted = false;      // a count claims more entries than the record holds, which the read notes
  } cases[] = {
      {"no hatch groups", DxfBuilder(), {}, {}},
      {"the dashes of all lines come from one sequence split by the 79 counts",
       DxfBuilder()
           .add(78, "2")
           .add(53, "45")
           .add(79, "2")
           .add(49, "1")
           .add(49, "-1")
           .add(53, "90")
           .add(79, "1")
           .add(49, "0.5"),
       {pattern_line(kQuarterPi, {1, -1}), pattern_line(kHalfPi, {0.5})},
       {}},
      {"78 = 20000 with one line written reads one line",
       DxfBuilder().add(78, "20000").add(53, "45").add(79, "1").add(49, "2"),
       {pattern_line(kQuarterPi, {2})},
       {},
       false,
       true},
      {"78 = 10000 and 79 = 10000 make no ten thousand empty dashes",
       DxfBuilder().add(78, "10000").add(53, "90").add(79, "10000").add(49, "3"),
       {pattern_line(kHalfPi, {3})},
       {},
       false,
       true},
      {"a count never cuts the lines or dashes written", many_groups, many, {}, true},
      {"90 = 3 followed by two integers keeps two",
       DxfBuilder().add(90, "3").add(90, "1").add(90, "2"),
       {},
       {1, 2},
       false,
       true},
      {"90 = 0 reads none", DxfBuilder().add(90, "0").add(90, "7"), {}, {}},
      {"90 = -4 reads none", DxfBuilder().add(90, "-4").add(90, "7"), {}, {}},
  };
  for (const Case& c : cases) {
    for (const DxfForm form : kBodyForms) {
      if (form == DxfForm::Binary && c.text_only) continue;
      SCOPED_TRACE(std::string(c.why) + " / " + orvane::testing::dxf_form_name(form));
      std::size_t noted = 0;
      const dxf_objects::HatchContextData hatch = hatch_of(c.groups, form, &noted);
      EXPECT_EQ(noted, c.noted ? 1u : 0u);
      // The sizes are asserted because the loop indexes both lists by the expected length.
      ASSERT_EQ(hatch.pattern_lines.size(), c.lines.size());
      for (std::size_t i = 0; i < c.lines.size(); ++i) {
        // Angles are converted from degrees, so they are compared within a few units of rounding,
        // while dashes are stored as read and compared exactly.
        EXPECT_DOUBLE_EQ(hatch.pattern_lines[i].angle, c.lines[i].angle);
        EXPECT_EQ(hatch.pattern_lines[i].dashes, c.lines[i].dashes);
      }
      EXPECT_EQ(hatch.integer_values, c.integers);
      EXPECT_EQ(hatch.real_value, 0.0);
      EXPECT_FALSE(hatch.flag);
    }
  }
}

TEST(HatchContextDataReader, LineValuesRealPointAndFlag) {
  // Groups 43 and 44 are the line's base point and 45 and 46 its offset. A 79 of 0 closes the line
  // without dashes. The 40, 10 and 290 groups after it belong to the hatch context and not to the
  // line.
  const DxfBuilder groups = DxfBuilder()
                                .add(78, "1")
                                .add(53, "0")
                                .add(43, "1.5")
                                .add(44, "2.5")
                                .add(45, "-0.5")
                                .add(46, "0.25")
                                .add(79, "0")
                                .add(40, "3.5")
                                .add_point(10, 7, 8, 9)
                                .add(290, "1");
  for (const DxfForm form : kBodyForms) {
    SCOPED_TRACE(orvane::testing::dxf_form_name(form));
    dxf_objects::HatchPatternLine line;
    line.base_x = 1.5;
    line.base_y = 2.5;
    line.offset_x = -0.5;
    line.offset_y = 0.25;
    // The initialiser lists the pattern lines, the integers, the real value from 40, the point
    // from 10 and the flag from 290. Comparing the whole struct also shows that no integers or
    // extra lines appear.
    EXPECT_EQ(hatch_of(groups, form), (dxf_objects::HatchContextData{{line}, {}, 3.5, {7, 8, 9}, true}));
  }
  // A bad angle text reads as 0.
  const dxf_objects::HatchContextData bad =
      hatch_of(DxfBuilder().add(78, "1").add(53, "steep"), DxfForm::Text);
  // The line is kept although its angle does not parse: the bad value costs the angle and not the
  // record.
  ASSERT_EQ(bad.pattern_lines.size(), 1u);
  EXPECT_EQ(bad.pattern_lines[0].angle, 0.0);
}

TEST(HatchContextDataReader, HatchViewContext) {
  struct Case {
    const char* why;
    DxfBuilder body;
    // The owner and the viewport share code 330, and position decides between them: the first one
    // outside a braced group is the owner, even when it stands under the hatch view marker. The
    // viewport is then 0 unless a second 330 follows.
    Handle owner;
    Handle viewport;
  } cases[] = {
      {"the only 330 outside a group is the owner",
       DxfBuilder().add(5, "A1").add(100, "AcDbHatchViewContextData").add(330, "B0"), 0xB0, 0},
      {"after the owner's 330 the next is the viewport",
       DxfBuilder().add(5, "A1").add(330, "A0").add(100, "AcDbHatchViewContextData").add(330, "B0"), 0xA0,
       0xB0},
  };
  for (const Case& c : cases) {
    for (const DxfForm form : kBodyForms) {
      SCOPED_TRACE(std::string(c.why) + " / " + orvane::testing::dxf_form_name(form));
      // The case's builder is copied because the loop uses it again for the other form, and the
      // groups added below would otherwise be there twice.
      DxfBuilder body = c.body;
      body.add_point(10, 1, 2, 3)
          .add(51, "180")
          .add(290, "1")
          .add(100, "AcDbHatchObjectContextData")
          .add(40, "2.0");
      const ObjectContextData record =
          context_at(read_section("ACDB_HATCHVIEWCONTEXTDATA_CLASS", body, form));
      EXPECT_EQ(record.owner, c.owner);
      const HatchViewContext view = fields_of<HatchViewContext>(record);
      EXPECT_EQ(view.viewport_handle, c.viewport);
      EXPECT_EQ(view.point_10, (Vector3{1, 2, 3}));
      EXPECT_DOUBLE_EQ(view.angle, 3.141592653589793);
      EXPECT_TRUE(view.flag_290);
      EXPECT_EQ(view.hatch.real_value, 2.0);
    }
  }
}

// A record whose code line is damaged, also inside a multileader context block, is dropped with a
// note, and the next record is read.
TEST(ContextDataSection, ADamagedRecordIsSkippedAndTheNextIsRead) {
  struct Case {
    const char* name;
    // The bodies are raw file text, a code line followed by a value line, because the damage is in
    // a code line: 3x0 is not a number. In the second case it falls between the 300 and the 301,
    // so recovery has to find the next record from inside an open block.
    const char* body;
  } cases[] = {
      {"ACDB_LEADEROBJECTCONTEXTDATA_CLASS",
       "100\nAcDbAnnotScaleObjectContextData\n 70\n2\n3x0\nbad code\n 10\n1.0\n"},
      {"ACDB_MLEADEROBJECTCONTEXTDATA_CLASS", "300\nCONTEXT_DATA{\n 40\n1.0\n3x0\nbad code\n301\n}\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The handle is read before the damage, so A1 is already known when the record fails and must
    // still not appear among the objects.
    const std::string text = std::string("  0\n") + c.name + "\n  5\nA1\n" + c.body +
                             "  0\nSCALE\n  5\n1C\n300\n1:2\n  0\nENDSEC\n";
    Document document;
    DxfCodeReader reader = DxfCodeReader::text(orvane::testing::to_bytes(text));
    SectionContext context{reader};
    ASSERT_TRUE(read_objects_section(context, document));
    EXPECT_FALSE(document.objects.contains(0xA1)) << "the partial record is dropped";
    ASSERT_TRUE(document.objects.contains(0x1C));
    EXPECT_NE(document.objects.at(0x1C).get_if<Scale>(), nullptr);
    // Exactly one note is allowed, so the groups left over after the bad line must not be reported
    // one by one.
    ASSERT_EQ(document.notes.entries.size(), 1u);
    const std::string prefix = std::string("Object could not be read and was skipped: ") + c.name + ": ";
    // A result of 0 from rfind with position 0 means that the note starts with the prefix. The
    // reason after the record name is left open, so its wording can change without touching this
    // test.
    EXPECT_EQ(document.notes.entries[0].text.rfind(prefix, 0), 0u) << document.notes.entries[0].text;
  }
}

// A context object and a scale whose handles collide with entities are renumbered: the scale
// reference, the owner, the reactors and the index follow.
TEST(ContextDataHandleRepair, ReferencesAndIndexFollowRenumberedObjects) {
  // The lines take 120, 121 and 122 first, so the three objects that reuse these numbers must get
  // new ones. The references inside OBJECTS still say 120 and 121 and must be led to the
  // renumbered dictionary and scale, not to the lines that kept those handles. A whole file is
  // needed here because the collision is between two sections.
  const DxfBuilder file = DxfBuilder()
                              .section("ENTITIES")
                              .add(0, "LINE")
                              .add(5, "120")
                              .add(8, "0")
                              .add(0, "LINE")
                              .add(5, "121")
                              .add(8, "0")
                              .add(0, "LINE")
                              .add(5, "122")
                              .add(8, "0")
                              .end_section()
                              .section("OBJECTS")
                              .add(0, "DICTIONARY")
                              .add(5, "C")
                              .add(3, "A")
                              .add(350, "120")
                              .add(0, "DICTIONARY")  // collides with the first LINE
                              .add(5, "120")
                              .add(330, "C")
                              .add(0, "SCALE")  // collides with the second LINE
                              .add(5, "121")
                              .add(300, "1:2")
                              .add(0, "ACDB_ANNOTSCALEOBJECTCONTEXTDATA_CLASS")  // collides with the third
                              .add(5, "122")
                              .add(102, "{ACAD_REACTORS")
                              .add(330, "120")
                              .add(102, "}")
                              .add(330, "120")
                              .add(100, "AcDbAnnotScaleObjectContextData")
                              .add(340, "121")
                              .end_section()
                              .eof();
  for (const DxfForm form : kBodyForms) {
    SCOPED_TRACE(orvane::testing::dxf_form_name(form));
    Result<DxfReadOutcome> outcome = orvane::testing::read_dxf_groups(file, form);
    ASSERT_TRUE(outcome) << outcome.error().to_string();
    const Document& document = outcome->document;
    Handle dictionary = 0;
    Handle scale = 0;
    const ObjectContextData* context = nullptr;
    for (const auto& [handle, object] : document.objects) {
      if (object.get_if<Scale>() != nullptr) scale = handle;
      // Two dictionaries are in the file; the one owned by C is the renumbered one, while C itself
      // is written without an owner.
      if (const Dictionary* d = object.get_if<Dictionary>(); d != nullptr && d->owner == 0xC)
        dictionary = handle;
      // The pointer leads into the document inside outcome, so it is good until the end of this
      // pass and must not be kept beyond it.
      if (object.get_if<ObjectContextData>() != nullptr) context = object.get_if<ObjectContextData>();
    }
    ASSERT_NE(context, nullptr);
    EXPECT_NE(context->handle, 0x122u);
    EXPECT_NE(scale, 0x121u);
    EXPECT_NE(dictionary, 0x120u);
    // The new numbers are compared with each other and not with constants, so the test holds
    // whatever fresh handles the repair picks.
    EXPECT_EQ(context->annotation_scale, scale);
    EXPECT_EQ(context->owner, dictionary);
    EXPECT_EQ(context->reactors, (std::vector<Handle>{dictionary}));
    EXPECT_FALSE(document.context_scale_index.contains(0x122));
    // Both sides of the index entry must have moved: the key from 122 to the record's new handle,
    // and the value from 121 to the scale's.
    EXPECT_EQ(document.context_scale_index.at(context->handle), scale);
  }
}

}  // namespace context_data_test
}  // namespace korvidan
