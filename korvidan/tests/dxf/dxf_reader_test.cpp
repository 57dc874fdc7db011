// The read driver: the section loop, strict and tolerant ends, notes and located diagnostics, the
// CLASSES and ACDSDATA sections.
#include "korvidan/io/dxf/reader/dxf_reader.h"

#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "korvidan/acis/acis_queries.h"
#include "korvidan/io/dxf/reader/section_reader.h"
#include "testing/dxf_read.h"

namespace korvidan {
namespace dxf_reader_test {

using orvane::testing::DxfBuilder;
using orvane::testing::DxfForm;
using orvane::testing::read_dxf_groups;

// Small group streams, built by hand or written as raw text, go through read_dxf, or straight into
// read_acds_section, and the document, notes and diagnostics that come out are compared with exact
// values. A strict read stops at the first error; a tolerant one keeps what it has, provided a
// record was read, and reports the damage both as a note in the document and as a located
// diagnostic. note_texts joins the kind and text of each note, so one comparison covers number,
// order and wording. tables_with_a_record supplies the smallest stream that satisfies the tolerant
// rule. Many cases run in text and binary forms, which must give the same result.
std::vector<std::string> note_texts(const Document& document) {
  std::vector<std::string> texts;
  for (const ReaderNote& note : document.notes.entries)
    texts.push_back(std::to_string(note.kind) + " " + note.text);
  return texts;
}

// A TABLES section with one application id, so that the read has a record.
DxfBuilder tables_with_a_record() {
  DxfBuilder b;
  b.section("TABLES").table("APPID").add(0, "APPID").add(2, "X").end_table().end_section();
  return b;
}

// A stream with nothing but the end marker is a valid drawing. No section is reported as read, and
// the version is AC1032 because no header gave another.
TEST(DxfReaderTest, OnlyTheEndMarker) {
  for (DxfForm form : {DxfForm::Text, DxfForm::Binary}) {
    Result<DxfReadOutcome> outcome = read_dxf_groups(DxfBuilder().eof(), form);
    ASSERT_TRUE(outcome) << orvane::testing::dxf_form_name(form);
    EXPECT_TRUE(outcome->end_marker_seen);
    EXPECT_FALSE(outcome->any_section_read);
    EXPECT_EQ(outcome->version_text, "AC1032");
    // The count is compared with a fresh Document instead of a number, so the test holds if the
    // default layers change.
    EXPECT_EQ(outcome->document.layers.size(), Document().layers.size()) << "the defaults stay";
  }
}

// In strict reading a stream without its end marker is an error even after a complete section with
// a record. A stream that stops right after SECTION gets a message of its own.
TEST(DxfReaderTest, StrictEnds) {
  struct Case {
    DxfBuilder groups;
    std::string error;
  };
  Case cases[] = {
      {DxfBuilder(), "Parse error: drawing stream ended before the EOF marker"},
      {tables_with_a_record(), "Parse error: drawing stream ended before the EOF marker"},
      {DxfBuilder().add(0, "SECTION"), "Parse error: drawing stream ended before the section name"},
  };
  for (Case& c : cases) {
    Result<DxfReadOutcome> outcome = read_dxf_groups(c.groups);
    ASSERT_FALSE(outcome);
    EXPECT_EQ(outcome.error().to_string(), c.error);
  }
  Result<DxfReadOutcome> bad_code = read_dxf(
      DxfReadRequest{std::nullopt, false,
                     DxfCodeReader::text(orvane::testing::to_bytes("0\nSECTION\n2\nHEADER\nxx\n")), 16});
  ASSERT_FALSE(bad_code);
  EXPECT_EQ(bad_code.error().to_string(), "Parse error: Invalid DXF code at line 5: 'xx'");
}

TEST(DxfReaderTest, TolerantEndsNeedARecord) {
  // Cut after a section that added records: the drawing is kept, with a note and a diagnostic.
  Result<DxfReadOutcome> cut = read_dxf_groups(tables_with_a_record(), DxfForm::Text, true);
  ASSERT_TRUE(cut);
  EXPECT_FALSE(cut->end_marker_seen);
  // The one APPID entry is the record that lets the tolerant read succeed; compare the header-only
  // stream further down.
  EXPECT_EQ(cut->records_read, 1u);
  EXPECT_EQ(note_texts(cut->document),
            (std::vector<std::string>{"3 Drawing stream ended before the EOF marker"}));
  // The same event appears twice: as a note kept in the document and as a diagnostic with a code
  // and a position for the caller.
  ASSERT_EQ(cut->diagnostics.size(), 1u);
  const Diagnostic& d = cut->diagnostics.entries[0];
  EXPECT_EQ(d.code, "stream-ended-early");
  EXPECT_EQ(d.category, DiagnosticCategory::Data);
  EXPECT_EQ(d.offset_kind, "file-byte");
  EXPECT_TRUE(cut->document.app_ids.get("X"));

  // Cut inside HEADER: nothing was read, so tolerant reading fails like strict reading.
  DxfBuilder header_only;
  // The section is left open on purpose. A header variable does not count as a record, so
  // tolerance has nothing to keep.
  header_only.section("HEADER").variable("$ACADVER", 1, "AC1015");
  Result<DxfReadOutcome> nothing = read_dxf_groups(header_only, DxfForm::Text, true);
  ASSERT_FALSE(nothing);
  EXPECT_EQ(nothing.error().to_string(), "Parse error: drawing stream ended before the EOF marker");

  // A read error between sections, and a missing section name.
  Result<DxfReadOutcome> broken = read_dxf(DxfReadRequest{
      std::nullopt, true,
      DxfCodeReader::text(orvane::testing::to_bytes(tables_with_a_record().text() + "0\nSECTION\n2\n")), 16});
  ASSERT_TRUE(broken);
  ASSERT_EQ(broken->diagnostics.size(), 1u);
  EXPECT_EQ(broken->diagnostics.entries[0].code, "section-name-read-failed");
  EXPECT_EQ(broken->diagnostics.entries[0].category, DiagnosticCategory::Section);
  EXPECT_EQ(note_texts(broken->document),
            (std::vector<std::string>{
                "3 Error reading section name: Parse error: Unexpected EOF after code 2 at line 19"}));

  DxfBuilder no_name = tables_with_a_record();
  // This stream ends cleanly after SECTION, with no half-read pair, and so gets a different code
  // from the case above.
  no_name.add(0, "SECTION");
  Result<DxfReadOutcome> missing = read_dxf_groups(no_name, DxfForm::Text, true);
  ASSERT_TRUE(missing);
  EXPECT_EQ(missing->diagnostics.entries.at(0).code, "section-name-missing");

  Result<DxfReadOutcome> bad_pair = read_dxf(DxfReadRequest{
      std::nullopt, true,
      DxfCodeReader::text(orvane::testing::to_bytes(tables_with_a_record().text() + "zz\n")), 16});
  ASSERT_TRUE(bad_pair);
  EXPECT_EQ(bad_pair->diagnostics.entries.at(0).code, "stream-read-failed");
  EXPECT_EQ(bad_pair->diagnostics.entries.at(0).line, 17u) << "located at the line that failed";
}

TEST(DxfReaderTest, TolerantReadingRecordsAFailedSectionAndGoesOn) {
  // A TABLES section whose table header holds a line that is no group code.
  DxfBuilder after;
  after.section("HEADER").variable("$ACADVER", 1, "AC1018").end_section().eof();
  const std::string text =
      "0\nSECTION\n2\nTABLES\n0\nTABLE\n2\nLTYPE\nxx\n0\nENDTAB\n0\nENDSEC\n" + after.text();
  // Each call builds a new reader over the same text, so the strict and the tolerant read both
  // start at the first line.
  const auto read = [&](bool tolerant) {
    return read_dxf(
        DxfReadRequest{std::nullopt, tolerant, DxfCodeReader::text(orvane::testing::to_bytes(text)), 16});
  };
  Result<DxfReadOutcome> strict = read(false);
  ASSERT_FALSE(strict);
  EXPECT_EQ(strict.error().to_string(), "Parse error: Invalid DXF code at line 9: 'xx'");

  Result<DxfReadOutcome> tolerant = read(true);
  ASSERT_TRUE(tolerant);
  // After the failure the reader has to find its way past the rest of TABLES, or the HEADER behind
  // it would not be read and the version check below would fail.
  EXPECT_EQ(tolerant->failed_sections, 1u);
  // The section counted here is the failed TABLES: HEADER is not counted, as the SectionLoop test
  // shows. A failed section can therefore add to both figures.
  EXPECT_EQ(tolerant->sections_read, 1u);
  EXPECT_TRUE(tolerant->end_marker_seen);
  EXPECT_EQ(tolerant->document.version, DwgVersion::AC1018) << "the sections after it are read";
  EXPECT_EQ(note_texts(tolerant->document),
            (std::vector<std::string>{
                "3 Error reading TABLES section: Parse error: Invalid DXF code at line 9: 'xx'"}));
  ASSERT_EQ(tolerant->diagnostics.size(), 1u);
  const Diagnostic& d = tolerant->diagnostics.entries[0];
  EXPECT_EQ(d.code, "section-read-failed");
  EXPECT_EQ(d.line, 9u);
}

// A section whose ENDSEC is missing ends where the next section begins, with a note, instead of
// taking that section's records for its own.
TEST(DxfReaderTest, ASectionWithoutEndsecEndsAtTheNextSection) {
  // Each case is one section body that will be left open. lines_before allows for the open section
  // being ENTITIES, whose own LINE also lands in model space.
  struct Case {
    const char* name;
    DxfBuilder body;
    std::size_t lines_before;  // LINEs the open section adds itself
  };
  // Several bodies hold a LINE that must not reach model space: the one in BLOCKS belongs to block
  // B, and the one in ODDSECTION lies in a section of unknown name. Both cases therefore expect
  // exactly 100 lines.
  const Case cases[] = {
      {"HEADER", DxfBuilder().variable("$ACADVER", 1, "AC1018"), 0},
      {"CLASSES", DxfBuilder().add(0, "CLASS").add(1, "ACDBLINE"), 0},
      {"TABLES", DxfBuilder().table("LAYER").add(0, "LAYER").add(2, "Walls").end_table(), 0},
      {"BLOCKS", DxfBuilder().add(0, "BLOCK").add(2, "B").add(0, "LINE").add(0, "ENDBLK"), 0},
      {"ENTITIES", DxfBuilder().add(0, "LINE").add(8, "first"), 1},
      {"OBJECTS", DxfBuilder().add(0, "DICTIONARY").add(5, "C").add(3, "ACAD_GROUP").add(350, "D"), 0},
      {"ACDSDATA", DxfBuilder().add(0, "ACDSRECORD").add(2, "ASM_Data").add(320, "A0").add(310, "4142"), 0},
      {"THUMBNAILIMAGE", DxfBuilder().add(90, "3").add(310, "0A0B0C"), 0},
      {"ODDSECTION", DxfBuilder().add(0, "LINE").add(8, "not an entity"), 0},
  };
  for (const DxfForm form : {DxfForm::Text, DxfForm::Binary}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + " / " + orvane::testing::dxf_form_name(form));
      DxfBuilder b;
      b.section(c.name).append(c.body);  // no ENDSEC
      b.section("ENTITIES");
      // The following section holds a hundred lines, so the count shows whether the open section
      // swallowed any of them.
      for (int i = 0; i < 100; ++i) b.add(0, "LINE").add_point(10, i, 0).add_point(11, i, 1);
      b.end_section().eof();
      Result<DxfReadOutcome> outcome = read_dxf_groups(b, form);
      ASSERT_TRUE(outcome) << outcome.error().to_string();
      EXPECT_TRUE(outcome->end_marker_seen);
      const BlockRecord* model = outcome->document.block_record("*Model_Space");
      ASSERT_NE(model, nullptr);
      // For the ENTITIES case this is 100 + 1 = 101, since the line before the break is kept too.
      EXPECT_EQ(model->entity_handles.size(), 100 + c.lines_before);
      std::vector<std::string> open_notes;
      // Just the notes about ENDSEC are gathered, because a section can leave others, such as the
      // one that THUMBNAILIMAGE was skipped.
      for (const ReaderNote& note : outcome->document.notes.entries) {
        if (note.text.find("ENDSEC") != std::string::npos) open_notes.push_back(note.text);
      }
      // The list must hold exactly one note, so a second report of the same open section fails as
      // well.
      EXPECT_EQ(open_notes, (std::vector<std::string>{std::string("Section ") + c.name +
                                                      " has no ENDSEC; it ends at the next SECTION"}));
    }
  }
}

// One stream holds the odd cases of the section loop in a row. Each must leave the reader in step
// for the next, or the last HEADER would not set its value.
TEST(DxfReaderTest, SectionLoop) {
  DxfBuilder b;
  b.add(999, "a comment").add(0, "SECTION").add(0, "HEADER");  // no group 2: both pairs dropped
  b.section("entities").add(0, "TABLE").end_section();         // lower case: skipped
  // Section names are matched exactly. With the trailing blank this is an unknown section, and its
  // $ACADVER must not reach the document.
  b.section("HEADER ").add(9, "$ACADVER").add(1, "AC1015").end_section();
  b.section("THUMBNAILIMAGE").add(90, "3").add(310, "0A0B0C").end_section();
  b.section("ENTITIES").add(0, "LINE").add(8, "0").end_section();
  b.section("HEADER").variable("$PDMODE", 70, "3").end_section().eof();
  // A reader that went on after the end marker would turn the expected 3 into 9.
  b.add(0, "SECTION").add(2, "HEADER").variable("$PDMODE", 70, "9");  // after EOF: not read
  for (DxfForm form : orvane::testing::kAllDxfForms) {
    if (form == DxfForm::BinaryOneByteCodes) continue;  // the file does not start with a section
    Result<DxfReadOutcome> outcome = read_dxf_groups(b, form);
    ASSERT_TRUE(outcome) << outcome.error().to_string();
    EXPECT_EQ(outcome->document.version, DwgVersion::AC1032) << "the HEADER with a blank was skipped";
    EXPECT_EQ(outcome->document.header.pdmode, 3);
    // The unknown sections leave no note; of the skipped ones, THUMBNAILIMAGE alone is mentioned.
    EXPECT_EQ(note_texts(outcome->document), (std::vector<std::string>{"0 THUMBNAILIMAGE section skipped"}));
    EXPECT_EQ(outcome->sections_read, 1u) << "ENTITIES counts, HEADER and unknown sections do not";
    EXPECT_TRUE(outcome->any_section_read);
  }
}

// The lone byte 0x80 is not valid UTF-8. Without an override, or with "utf-8", it becomes the
// character U+0080, written C2 80; with "ANSI_1252" it is the euro sign, written E2 82 AC.
TEST(DxfReaderTest, EncodingOverride) {
  DxfBuilder b;
  b.section("HEADER").variable("$PROJECTNAME", 1, "\x80").end_section().eof();
  for (const auto& [name, want] : std::vector<std::pair<std::optional<std::string>, std::string>>{
           {std::nullopt, "\xC2\x80"}, {"ANSI_1252", "\xE2\x82\xAC"}, {"utf-8", "\xC2\x80"}}) {
    Result<DxfReadOutcome> outcome =
        read_dxf(DxfReadRequest{name, false, orvane::testing::dxf_code_reader(b), 16});
    ASSERT_TRUE(outcome);
    EXPECT_EQ(outcome->document.header.projectname, want) << name.value_or("none");
  }
}

// Texts that are not UTF-8 in a drawing before AC1021 decode with the drawing's code page or the
// caller's, in binary files as in text files; the escapes by which such a drawing writes the
// characters its code page cannot hold are decoded.
TEST(DxfReaderTest, LegacyTextsDecodeAlikeInEveryForm) {
  // The version has an initializer, so most cases can leave it out and read as AC1015. That is
  // before AC1021, where code pages and escapes apply.
  struct Case {
    const char* code_page;  // $DWGCODEPAGE, none when null
    std::optional<std::string> override_name;
    std::string layer;  // the bytes of the layer's name
    std::string want;
    const char* why;
    const char* version = "AC1015";  // $ACADVER, none when null
  };
  // In code page 1252 the byte E9 is the letter é, which UTF-8 writes as C3 A9. The case that
  // already holds C3 A9 must come out unchanged: decoding it again would turn its two bytes into
  // two characters.
  const Case cases[] = {
      {"ANSI_1252", std::nullopt, "Caf\xE9", "Caf\xC3\xA9", "the drawing's Western code page"},
      {"ANSI_936", std::nullopt, "\xD6\xD0", "\xE4\xB8\xAD", "a double-byte East Asian code page"},
      {nullptr, "ANSI_1252", "\x80", "\xE2\x82\xAC", "the caller's code page"},
      {"ANSI_1252", std::nullopt, "Caf\xC3\xA9", "Caf\xC3\xA9", "valid UTF-8 is kept"},
      {"MAC-ROMAN", std::nullopt, "Caf\x8E", "Caf\xC3\xA9", "Mac Roman"},
      {"JOHAB", std::nullopt, "\x88\x61", "\xEA\xB0\x80", "Johab"},
      {"ANSI_1252", std::nullopt, "\\U+56fe\\U+5c42", "\xE5\x9B\xBE\xE5\xB1\x82",
       "escapes of characters outside the code page"},
      {"ANSI_1252", std::nullopt, "\\M+3B0A1", "\xEA\xB0\x80", "the escape of a Korean pair"},
      {nullptr, std::nullopt, "\\U+56fe", "\\U+56fe", "from AC1021 on a drawing is Unicode: no escapes",
       "AC1021"},
      {nullptr, std::nullopt, "\\U+56fe", "\\U+56fe", "without $ACADVER a drawing reads as the newest",
       nullptr},
  };
  for (const Case& c : cases) {
    DxfBuilder b;
    b.section("HEADER");
    // A null leaves the variable out of the header altogether, which is a different case from an
    // empty value.
    if (c.version) b.variable("$ACADVER", 1, c.version);
    if (c.code_page) b.variable("$DWGCODEPAGE", 3, c.code_page);
    b.end_section();
    b.section("TABLES").table("LAYER").add(0, "LAYER").add(5, "10").add(2, c.layer).add(70, "0");
    b.end_table().end_section().eof();
    for (DxfForm form : orvane::testing::kAllDxfForms) {
      SCOPED_TRACE(std::string(c.why) + ", " + orvane::testing::dxf_form_name(form));
      Result<DxfReadOutcome> outcome =
          read_dxf(DxfReadRequest{c.override_name, false, orvane::testing::dxf_code_reader(b, form), 16});
      ASSERT_TRUE(outcome) << outcome.error().to_string();
      // The list holds the drawing's own layer and no default beside it, so index 0 below is sure
      // to be the layer under test.
      ASSERT_EQ(outcome->document.layers.size(), 1u);
      EXPECT_EQ(outcome->document.layers.at(0).name, c.want);
    }
  }
}

// Only texts carry escapes: the ACIS lines of a modeler record are encoded characters, which a DWG
// keeps as bytes, and stay as they are. An escape that the cut between the chunks of an MTEXT split
// is read whole.
TEST(DxfReaderTest, EscapesAreReadInTextsOnly) {
  DxfBuilder b;
  b.section("HEADER").variable("$ACADVER", 1, "AC1015").end_section();
  b.section("ENTITIES");
  b.add(0, "TEXT").add(5, "20").add(100, "AcDbText").add_point(10, 0, 0).add(40, "1");
  // The "%%c" is a code of the TEXT entity and no escape of the file, so it has to stay in the
  // value as written.
  b.add(1, "\\U+4e2d\\U+6587 %%c20").add(100, "AcDbText");
  // An encoded SAT line whose characters read "\U+0041": the line "CJtookn".
  b.add(0, "3DSOLID").add(5, "21").add(100, "AcDbModelerGeometry").add(70, "1").add(1, "\\U+0041");
  b.add(0, "MTEXT").add(5, "22").add(100, "AcDbMText").add_point(10, 0, 0).add(40, "1");
  // The first chunk ends in the middle of an escape, "\U+4e", and the second begins with its last
  // digits, "2d". Only decoding after the chunks are joined gives the character U+4E2D.
  b.add(3, "ab\\U+4e").add(1, "2d\\U+6587");
  b.end_section().eof();
  for (DxfForm form : orvane::testing::kAllDxfForms) {
    SCOPED_TRACE(orvane::testing::dxf_form_name(form));
    Result<DxfReadOutcome> outcome = orvane::testing::read_dxf_groups(b, form);
    ASSERT_TRUE(outcome) << outcome.error().to_string();
    const Text* text = outcome->document.entity(0x20)->get_if<Text>();
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->value, "\xE4\xB8\xAD\xE6\x96\x87 %%c20");
    const Solid3D* solid = outcome->document.entity(0x21)->get_if<kind_index(EntityKind::Solid3D)>();
    ASSERT_NE(solid, nullptr);
    // The reader ends the line with a newline, which is why the expected text has one that the
    // group value lacks.
    EXPECT_EQ(solid->acis.sat_text, "CJtookn\n");
    const MText* mtext = outcome->document.entity(0x22)->get_if<MText>();
    ASSERT_NE(mtext, nullptr);
    EXPECT_EQ(mtext->contents, "ab\xE4\xB8\xAD\xE6\x96\x87");
  }
}

TEST(DxfReaderTest, Classes) {
  DxfBuilder b;
  b.section("CLASSES")
      .add(0, "CLASS")
      .add(1, "MYCLASS")
      .add(2, "AcDbMine")
      .add(3, "Mine app")
      .add(90, "70000")
      .add(91, "5")
      .add(280, "1")
      .add(281, "1")
      .add(0, "CLASS")
      .add(1, "MYCLASS")  // the same DXF name again
      .add(91, "9")
      .add(281, "0")
      .add(0, "CLASS")
      .add(2, "NoDxfName")
      .add(0, "OTHER")
      .add(1, "NOTACLASS")
      .end_section()
      .eof();
  // The classes that a new document already has are counted here, so the check below sees just
  // what the drawing added.
  const Document fresh;
  Result<DxfReadOutcome> outcome = read_dxf_groups(b);
  ASSERT_TRUE(outcome);
  const ClassList& classes = outcome->document.classes;
  // Of the four records one is added: the second MYCLASS repeats a name, the third has no DXF name
  // and the last is no CLASS record.
  EXPECT_EQ(classes.records.size(), fresh.classes.records.size() + 1);
  const ClassRecord& mine = classes.records.back();
  EXPECT_EQ(mine.dxf_name, "MYCLASS");
  EXPECT_EQ(mine.class_name, "AcDbMine");
  EXPECT_EQ(mine.application_name, "Mine app");
  // 70000 - 65536 = 4464.
  EXPECT_EQ(mine.proxy_flags, 4464) << "70000 keeps its low 16 bits";
  EXPECT_TRUE(mine.was_zombie);
  // The repeated record says 0 in group 281, so a true value here shows that the first record wins
  // and is not overwritten.
  EXPECT_TRUE(mine.is_entity);
  // No group of the record carries this number, so the reader has to assign it.
  EXPECT_EQ(mine.item_class_id, 498);
  EXPECT_FALSE(classes.contains("NOTACLASS"));
  EXPECT_FALSE(classes.contains("NoDxfName"));
}

// Calls read_acds_section directly, without the section loop, so the stream starts behind the
// section name. Each record's bytes must reach the entity whose handle it gives, if that entity
// can hold them.
TEST(DxfReaderTest, AcdsDataReachesSolids) {
  Document document;
  Solid3D solid;
  solid.common.handle = 0x40;
  Line line;
  line.common.handle = 0x41;
  ASSERT_TRUE(document.add_entity(make_entity<EntityKind::Solid3D>(solid)));
  ASSERT_TRUE(document.add_entity(Entity(line)));
  // Taken as a copy before the read, to show afterwards that the record addressed to the line left
  // its common data alone.
  const EntityCommon line_before = document.entity(0x41)->common();
  // The first record gives handle 40, which is hexadecimal, and its bytes in two chunks. The third
  // names the same solid, but its only chunk comes before ASM_Data; it must neither replace the
  // bytes already found nor clear them.
  DxfCodeReader reader = orvane::testing::dxf_code_reader(DxfBuilder()
                                                              .add(70, "2")  // before any record
                                                              .add(0, "ACDSRECORD")
                                                              .add(90, "1")
                                                              .add(2, "AcDbDs::ID")
                                                              .add(280, "10")
                                                              .add(320, "40")
                                                              .add(2, "ASM_Data")
                                                              .add(280, "15")
                                                              .add(94, "4")
                                                              .add(310, "0a0b")
                                                              .add(310, " 0C0 ")
                                                              .add(0, "ACDSRECORD")
                                                              .add(320, "41")
                                                              .add(2, "ASM_Data")
                                                              .add(310, "FF")
                                                              .add(0, "ACDSRECORD")
                                                              .add(310, "EE")  // before ASM_Data
                                                              .add(2, "ASM_Data")
                                                              .add(320, "40")
                                                              .end_section());
  ASSERT_TRUE(read_acds_section(reader, document));
  const Solid3D& read = (*document.entity(0x40)).get<kind_index(EntityKind::Solid3D)>();
  // The chunk "0a0b" gives 0A 0B. In " 0C0 " the blanks are ignored and 0C is read, while the last
  // digit has no partner and is dropped. Group 94 says 4, yet three bytes are kept.
  EXPECT_EQ(read.acis.sab_bytes, (std::vector<uint8_t>{0x0A, 0x0B, 0x0C}));
  EXPECT_TRUE(read.acis.is_binary);
  EXPECT_EQ(read.acis.format_version, 2);
  EXPECT_EQ(document.entity(0x41)->common(), line_before) << "a LINE has no place for the data";
}

// A small SAB model: a body with a transform (translation 5, 6, 7) and one point (1, 2, 3).
constexpr const char* kSabModel[] = {
    "414349532042696e61727946696c652855000003000000010000000000000007064f7276616e65070841434953203231",
    "380705746f64617906000000000000f03f068dedb5a0f7c6b03e0d04626f64790cffffffff04ffffffff0c010000000c",
    "ffffffff0c02000000110d097472616e73666f726d0cffffffff04ffffffff06000000000000f03f0600000000000000",
    "0006000000000000000006000000000000000006000000000000f03f0600000000000000000600000000000000000600",
    "0000000000000006000000000000f03f060000000000001440060000000000001840060000000000001c400600000000",
    "0000f03f0a0a0a110d05706f696e740cffffffff04ffffffff0cffffffff13000000000000f03f000000000000004000",
    "00000000000840110e04636f6e650d07737572666163650cffffffff04ffffffff0b0a0b0a0b110e03456e640e026f66",
    "0e04414349530d0464617461",
};

// The same model goes to a region and to a surface. Both must receive identical bytes, but only
// the region takes its reference point from the model.
TEST(DxfReaderTest, AcdsDataPlacesTheSolid) {
  Document document;
  Solid3D region;
  region.common.handle = 0x50;
  Surface surface(SurfaceKind::Generic);
  surface.common.handle = 0x51;
  // A value that differs from the default makes it visible if the read were to move the surface's
  // point.
  surface.reference_point = Vector3{9, 9, 9};
  ASSERT_TRUE(document.add_entity(make_entity<EntityKind::Region>(region)));
  ASSERT_TRUE(document.add_entity(Entity(surface)));
  DxfBuilder groups;
  for (const Handle handle : {Handle{0x50}, Handle{0x51}}) {
    groups.add(0, "ACDSRECORD").add(2, "ASM_Data").add(320, handle == 0x50 ? "50" : "51");
    // Each string becomes a 310 group of its own, so the reader has to join the chunks in order to
    // get the model back.
    for (const char* chunk : kSabModel) groups.add(310, chunk);
  }
  groups.end_section();
  DxfCodeReader reader = orvane::testing::dxf_code_reader(groups);
  ASSERT_TRUE(read_acds_section(reader, document));
  const Solid3D& read = (*document.entity(0x50)).get<kind_index(EntityKind::Region)>();
  // The expected point comes from the same bytes through acis_points_center. The test thus ties
  // the reference point to that function and not to fixed coordinates.
  const std::optional<Vector3> center = acis_points_center(read.acis);
  ASSERT_TRUE(center) << "the model has a point";
  EXPECT_EQ(read.reference_point, *center);
  const Surface& placed = (*document.entity(0x51)).get<Surface>();
  EXPECT_TRUE(placed.acis.is_binary);
  EXPECT_EQ(placed.acis.sab_bytes, read.acis.sab_bytes);
  EXPECT_EQ(placed.reference_point, (Vector3{9, 9, 9})) << "a surface keeps its point";
}

// The first record is complete and names the solid, and the error comes only in the second. The
// solid must still be empty afterwards, so bytes may be handed to entities only once the whole
// section has been read.
TEST(DxfReaderTest, ReadErrorsInAcdsDataChangeNothing) {
  Document document;
  Solid3D solid;
  solid.common.handle = 0x40;
  ASSERT_TRUE(document.add_entity(make_entity<EntityKind::Solid3D>(solid)));
  DxfCodeReader reader = DxfCodeReader::text(
      orvane::testing::to_bytes("0\nACDSRECORD\n320\n40\n2\nASM_Data\n310\n0A0B\n0\nACDSRECORD\nzz\n"));
  ASSERT_FALSE(read_acds_section(reader, document));
  EXPECT_TRUE((*document.entity(0x40)).get<kind_index(EntityKind::Solid3D)>().acis.sab_bytes.empty());
}

// Drawings of AC1015 and older keep MTEXT backgrounds in extended data; the read moves them back.
// Newer drawings hold them in the record and keep the extended data as it is.
TEST(DxfReaderTest, OldDrawingsGetTheirRoundTripValuesBack) {
  // Both versions get the same groups, so any difference in the result comes from the version
  // alone.
  for (const char* version : {"AC1015", "AC1018"}) {
    SCOPED_TRACE(version);
    DxfBuilder b;
    b.section("HEADER").variable("$ACADVER", 1, version).end_section();
    // The background stands only in the extended data behind group 1001, between the BBRT and BERT
    // names; the record's own groups hold none. The scale expected below is the 2.0 of group 1040.
    b.section("ENTITIES")
        .add(0, "MTEXT")
        .add(5, "2A")
        .add(1, "boxed")
        .add(1001, "ACAD")
        .add(1000, "ACAD_MTEXT_BBRT")
        .add(1070, "46")
        .add(1040, "2.0")
        .add(1070, "91")
        .add(1071, "1")
        .add(1000, "ACAD_MTEXT_BERT")
        .end_section()
        .eof();
    Result<DxfReadOutcome> read = read_dxf_groups(b);
    ASSERT_TRUE(read) << read.error().to_string();
    const Entity* entity = read->document.entity(0x2A);
    ASSERT_NE(entity, nullptr);
    const MText& mtext = (*entity).get<MText>();
    const bool old = std::string_view(version) == "AC1015";
    EXPECT_EQ(mtext.background_flags, old ? 1u : 0u);
    // For AC1018 the expected scale is that of a new MText, so the extended data must not have
    // reached the field.
    EXPECT_EQ(mtext.background_scale, old ? 2.0 : MText().background_scale);
  }
}

}  // namespace
}  // namespace korvidan
