// FIELD and FIELDLIST objects: the readers alone over hand-written records in text and binary form,
// the OBJECTS section's storing of fields and their index, a damaged record and the handle repair.
#include "korvidan/io/dxf/reader/section_reader/field_objects.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "korvidan/document/document.h"
#include "korvidan/io/dxf/reader/dxf_reader.h"
#include "korvidan/io/dxf/reader/section_reader.h"
#include "korvidan/support/hex_values.h"
#include "testing/dxf_builder.h"
#include "testing/dxf_read.h"
#include "testing/dxf_record_body.h"

namespace korvidan {
namespace field_objects_test {

using orvane::testing::DxfBuilder;
using orvane::testing::DxfForm;
using orvane::testing::read_body;

// Bare record bodies are read in these two forms; the handle repair test reads whole files and
// loops over kAllDxfForms instead.
constexpr DxfForm kBodyForms[] = {DxfForm::Text, DxfForm::Binary};

// Runs the field reader alone over one record body, with no section or document around it. The
// check on dxf is not fatal, so a field without a record is still returned and the caller's own
// expectations run as well.
Field field_of(const DxfBuilder& body, DwgVersion version, DxfForm form) {
  // read_body hands its callback only the code reader, so the lambda has to carry the version in
  // with it.
  Field field = read_body(
      body, [version](DxfCodeReader& r) { return read_field_record(r, version); }, form);
  EXPECT_TRUE(field.dxf);
  return field;
}

// Gives the field's own record, or a shared default one when the read left none, so a failed read
// shows up as wrong values instead of a null dereference. The result is a reference into the
// field: tests that pass a temporary store the result by value, because a reference would dangle
// once the temporary is gone.
const dxf_objects::FieldRecord& record_of(const Field& field) {
  static const dxf_objects::FieldRecord empty;
  return field.dxf ? *field.dxf : empty;
}

// A date field as a drawing before AC1021 writes it: the format after the code, the value's type
// and text without flags, units or value text.
DxfBuilder older_date_field() {
  return DxfBuilder()
      .add(5, "2C")
      .add(330, "2B")
      .add(100, "AcDbField")
      .add(1, "AcVar")
      .add(2, "\\AcVar Da")
      .add(3, "te")
      .add(4, "%tc1")
      .add(90, "1")
      .add(360, "2D")
      .add(97, "1")
      .add(331, "1F")
      .add(91, "63")
      .add(92, "1")
      .add(94, "2")
      .add(95, "3")
      .add(96, "-5")
      .add(300, "no error")
      .add(90, "4")
      .add(1, "12/14/2026")
      .add(301, "12/14/2026")
      .add(98, "10");
}

// A sheet-number field as a later drawing writes it: the value's flags (93) before its type, the
// units, format and value text after it; then one data set and the format string.
DxfBuilder newer_number_field() {
  return DxfBuilder()
      .add(5, "3A")
      .add(330, "0")
      .add(330, "3B")
      .add(100, "AcDbField")
      .add(1, "AcExpr")
      .add(2, "(1+1.5)")
      .add(4, "not the format")
      .add(90, "0")
      .add(97, "0")
      .add(91, "0")
      .add(92, "0")
      .add(94, "59")
      .add(95, "2")
      .add(96, "0")
      .add(300, "")
      .add(93, "0")
      .add(90, "2")
      .add(140, "2.5")
      .add(94, "0")
      .add(300, "%lu2")
      .add(302, "2.50")
      .add(93, "1")
      .add(6, "ACFD_FIELDTEXT_CHECKSUM")
      .add(93, "0")
      .add(90, "1")
      .add(91, "7")
      .add(94, "0")
      .add(300, "")
      .add(302, "")
      .add(301, "2.50")
      .add(98, "4");
}

// The older record gives groups 91, 92, 94, 95 and 96 the values 63, 1, 2, 3 and -5, all
// different, so a reader that mixed up two of them would fail here.
TEST(FieldReader, ValuesInBothVersionBranches) {
  for (const DxfForm form : kBodyForms) {
    SCOPED_TRACE(orvane::testing::dxf_form_name(form));
    {
      const Field field = field_of(older_date_field(), DwgVersion::AC1018, form);
      const dxf_objects::FieldRecord& r = record_of(field);
      EXPECT_EQ(field.handle, 0x2Cu);
      EXPECT_EQ(field.owner, 0x2Bu);
      EXPECT_EQ(r.evaluator_id, "AcVar");
      // Group 2 holds "\AcVar Da" and group 3 holds "te"; the reader joins them in file order
      // without a separator.
      EXPECT_EQ(r.field_code, "\\AcVar Date");
      EXPECT_EQ(r.format, "%tc1");
      EXPECT_EQ(r.child_fields, std::vector<Handle>{0x2D});
      EXPECT_EQ(r.objects, std::vector<Handle>{0x1F});
      EXPECT_EQ(r.evaluation_option_flags, 63);
      EXPECT_EQ(r.filing_option_flags, 1);
      EXPECT_EQ(r.field_state_flags, 2);
      EXPECT_EQ(r.evaluation_status, 3);
      EXPECT_EQ(r.evaluation_error_code, -5);
      EXPECT_EQ(r.evaluation_error_message, "no error");
      // Group 90 appears twice in this record. The first is the count of child fields, 1, and the
      // one after the error message is the value's type, 4, so the position in the record decides
      // what a 90 means.
      EXPECT_EQ(r.value.data_type, 4u);
      EXPECT_EQ(r.value.text, "12/14/2026");
      EXPECT_EQ(r.value.value_text, "") << "older drawings carry no value text";
      // This record has no group 93, yet the 301 after the value is still found below. Looking for
      // the data sets' count must therefore not run past the format string.
      EXPECT_TRUE(r.data_sets.empty());
      EXPECT_EQ(r.format_string, "12/14/2026");
      EXPECT_EQ(r.format_string_length, 10);
    }
    {
      const Field field = field_of(newer_number_field(), DwgVersion::AC1032, form);
      const dxf_objects::FieldRecord& r = record_of(field);
      EXPECT_EQ(field.handle, 0x3Au);
      // The record has 330 with 0 and then 330 with 3B; the zero is passed over and the next 330
      // supplies the owner.
      EXPECT_EQ(field.owner, 0x3Bu) << "an owner of 0 is no owner";
      EXPECT_EQ(r.evaluator_id, "AcExpr");
      EXPECT_EQ(r.field_code, "(1+1.5)");
      EXPECT_EQ(r.format, "") << "group 4 is no format from AC1021 on";
      // The record holds 94 three times: 59 for the state, then 0 for the units of the field's
      // value and 0 for those of the data set. Only the first may reach this field.
      EXPECT_EQ(r.field_state_flags, 59);
      EXPECT_EQ(r.evaluation_status, 2);
      EXPECT_EQ(r.value.data_type, 2u);
      EXPECT_EQ(r.value.number, 2.5);
      EXPECT_EQ(r.value.format_text, "%lu2");
      EXPECT_EQ(r.value.value_text, "2.50");
      // Fatal on purpose: the lines below index the first set, which must exist.
      ASSERT_EQ(r.data_sets.size(), 1u);
      EXPECT_EQ(r.data_sets[0].key, "ACFD_FIELDTEXT_CHECKSUM");
      EXPECT_EQ(r.data_sets[0].value.data_type, 1u);
      // The set's value is the integer 7 in group 91, while the field's own value is 2.5 in group
      // 140; both end up in the same double member.
      EXPECT_EQ(r.data_sets[0].value.number, 7.0);
      EXPECT_EQ(r.format_string, "2.50");
      EXPECT_EQ(r.format_string_length, 4);
    }
  }
}

// The same later record read as an older drawing: 4 is the format, and the value has no flags,
// units or texts, so what follows its number is not read as data sets.
TEST(FieldReader, TheVersionDecidesTheLayout) {
  // The record is copied out of the temporary field within this statement, which is why r is an
  // object and not a reference.
  const dxf_objects::FieldRecord r =
      record_of(field_of(newer_number_field(), DwgVersion::AC1015, DxfForm::Text));
  EXPECT_EQ(r.format, "not the format");
  EXPECT_EQ(r.value.data_type, 2u);
  // The older layout has no place for the 93 that stands before the type. The reader passes over
  // it to 90 with 2 and then takes 2.5 from group 140, so type and number agree with the newer
  // reading.
  EXPECT_EQ(r.value.number, 2.5);
  EXPECT_EQ(r.value.value_text, "");
  EXPECT_TRUE(r.data_sets.empty()) << "the value's units stand where the data sets' count would";
  const dxf_objects::FieldRecord unknown =
      record_of(field_of(older_date_field(), DwgVersion::Unknown, DxfForm::Text));
  EXPECT_EQ(unknown.format, "%tc1") << "a version that names no release counts as older";
}

// Counts are upper limits and not promises. A count larger than what follows must neither create
// empty entries nor swallow the groups after the list, and a smaller one cuts the list off.
TEST(FieldReader, CountedLoopsFillOnlyAsFarAsTheRecordHolds) {
  // Each call builds a new head, so the groups one case adds cannot turn up in another.
  const auto head = [] { return DxfBuilder().add(5, "40").add(1, "AcVar").add(2, "Date"); };
  // The groups between the lists and the value: a missing one would end every later search.
  const DxfBuilder flags =
      DxfBuilder().add(91, "0").add(92, "0").add(94, "0").add(95, "0").add(96, "0").add(300, "");
  struct Case {
    const char* why;
    DxfBuilder body;
    // Expected child fields in file order. In the case with the count 3 the handle C stands after
    // 97, so it is not taken although the count would still allow one more.
    std::vector<Handle> children;
    // Expected keys of the data sets in file order. With the count 5 and two sets in the record
    // there are two keys; with the count 1 the second key is never reached.
    std::vector<std::string> keys;
    // Empty in the cases whose record has no group 301; in the others it proves that reading went
    // on correctly after the data sets.
    std::string format_string;
  } cases[] = {
      {"93 20000 in a field without data sets makes none; the format string after it is read",
       head().add(90, "0").add(97, "0").append(flags).add(90, "4").add(1, "x").add(93, "20000").add(301, "x"),
       {},
       {},
       "x"},
      {"90 3 followed by two 360: two child fields, and 97 ends the list",
       head().add(90, "3").add(360, "A").add(360, "B").add(97, "0").add(360, "C"),
       {0xA, 0xB},
       {},
       ""},
      {"93 5 with two sets: two sets",
       head()
           .add(90, "0")
           .add(97, "0")
           .append(flags)
           .add(90, "4")
           .add(1, "v")
           .add(93, "5")
           .add(6, "first")
           .add(90, "4")
           .add(1, "a")
           .add(6, "second")
           .add(90, "4")
           .add(1, "b")
           .add(301, "f"),
       {},
       {"first", "second"},
       "f"},
      {"93 1 with two sets: the count decides",
       head()
           .add(90, "0")
           .add(97, "0")
           .append(flags)
           .add(90, "4")
           .add(1, "v")
           .add(93, "1")
           .add(6, "first")
           .add(90, "4")
           .add(1, "a")
           .add(6, "second"),
       {},
       {"first"},
       ""},
  };
  for (const Case& c : cases) {
    // Both forms must agree, since the limits come from the groups themselves and not from how
    // they are encoded.
    for (const DxfForm form : kBodyForms) {
      SCOPED_TRACE(std::string(c.why) + " / " + orvane::testing::dxf_form_name(form));
      const dxf_objects::FieldRecord r = record_of(field_of(c.body, DwgVersion::AC1018, form));
      EXPECT_EQ(r.child_fields, c.children);
      std::vector<std::string> keys;
      for (const dxf_objects::FieldDataSet& set : r.data_sets) keys.push_back(set.key);
      // Comparing whole key lists checks number and order at once: a set made up from the count
      // alone would appear here as an extra empty key.
      EXPECT_EQ(keys, c.keys);
      EXPECT_EQ(r.format_string, c.format_string);
    }
  }
}

// Saved files write the data sets after the error message and the field's own value after them,
// under its key 7; the value is the one of that key, and the format string follows it.
TEST(FieldReader, SavedFilesWriteTheDataSetsBeforeTheValue) {
  // Everything up to and including the error message, which the cases share; each tail begins
  // where the two orders part, with the count of the data sets. The state flags are set to 59 here
  // so that later 94 groups can be told apart from them.
  const auto head = [] {
    return DxfBuilder()
        .add(5, "70")
        .add(100, "AcDbField")
        .add(1, "AcVar")
        .add(2, "\\AcVar Date \\f \"%tc1\"")
        .add(90, "0")
        .add(97, "0")
        .add(91, "63")
        .add(92, "0")
        .add(94, "59")
        .add(95, "2")
        .add(96, "0")
        .add(300, "");
  };
  // A value as AC1021 and later write it: flags, type, the value's own groups, units, format, text
  // and the end marker.
  const auto newer_value = [](const char* flags, const char* type, int32_t code, const char* value,
                              const char* format) {
    // The value is written twice, once under its own group code and once as the display text in
    // 302. A date passed with code 1 thus gives 1 and 302 the same string, and a number passed
    // with code 140 gives "2.5" in both.
    return DxfBuilder()
        .add(93, flags)
        .add(90, type)
        .add(code, value)
        .add(94, "0")
        .add(300, format)
        .add(302, value)
        .add(304, "ACVALUE_END");
  };
  struct Case {
    const char* why;
    DwgVersion version;
    DxfBuilder tail;  // after the error message
    // Flags expected on the field's own value, not on a data set's. Older layouts write none, so 0
    // is expected there.
    int32_t flags;
    uint32_t type;
    std::string text;
    double number;
    std::vector<std::string> keys;
    // This and the number after it are compared only when the record yields at least one data set;
    // in the case without sets they are placeholders.
    uint32_t first_set_type;
    double first_set_number;
    std::string format_string;
    int32_t format_length;
  };
  // The last case leaves the first set without its type. Its value has to end at group 7, or it
  // would take the field's type 4 as its own; the expected set type 0 and field type 4 show that
  // the boundary holds. There the field's value has flags 2, and its text is expected to be empty
  // although group 1 holds "x".
  const Case cases[] = {
      {"a date field from AC1021 on, with its checksum set",
       DwgVersion::AC1032,
       DxfBuilder()
           .add(93, "1")
           .add(6, "ACFD_FIELDTEXT_CHECKSUM")
           .append(newer_value("0", "1", 91, "7", ""))
           .add(7, "ACFD_FIELD_VALUE")
           .append(newer_value("0", "4", 1, "3/4/2020", "%tc1"))
           .add(301, "%tc1")
           .add(98, "4"),
       0,
       4,
       "3/4/2020",
       0.0,
       {"ACFD_FIELDTEXT_CHECKSUM"},
       1,
       7.0,
       "%tc1",
       4},
      {"the same field before AC1021: values without flags, units or texts",
       DwgVersion::AC1018,
       DxfBuilder()
           .add(93, "1")
           .add(6, "ACFD_FIELDTEXT_CHECKSUM")
           .add(90, "1")
           .add(91, "7")
           .add(7, "ACFD_FIELD_VALUE")
           .add(90, "4")
           .add(1, "3/4/2020")
           .add(301, "%tc1")
           .add(98, "4"),
       0,
       4,
       "3/4/2020",
       0.0,
       {"ACFD_FIELDTEXT_CHECKSUM"},
       1,
       7.0,
       "%tc1",
       4},
      {"no data sets: the count 0, then the value's key",
       DwgVersion::AC1032,
       DxfBuilder()
           .add(93, "0")
           .add(7, "ACFD_FIELD_VALUE")
           .append(newer_value("0", "2", 140, "2.5", "%lu2"))
           .add(301, "2.50")
           .add(98, "4"),
       0,
       2,
       "",
       2.5,
       {},
       0,
       0.0,
       "2.50",
       4},
      {"a set's value without its type ends at the next key; the field's flags are its own",
       DwgVersion::AC1032,
       DxfBuilder()
           .add(93, "1")
           .add(6, "broken")
           .add(93, "0")
           .add(304, "ACVALUE_END")
           .add(7, "ACFD_FIELD_VALUE")
           .append(newer_value("2", "4", 1, "x", ""))
           .add(301, "f")
           .add(98, "1"),
       2,
       4,
       "",
       0.0,
       {"broken"},
       0,
       0.0,
       "f",
       1},
  };
  for (const Case& c : cases) {
    for (const DxfForm form : kBodyForms) {
      SCOPED_TRACE(std::string(c.why) + " / " + orvane::testing::dxf_form_name(form));
      // The head is built anew for each pass, so appending the tail never adds to the groups of an
      // earlier form or case.
      const dxf_objects::FieldRecord r = record_of(field_of(head().append(c.tail), c.version, form));
      // Values in the newer layout carry a 94 of 0 for their units, and those come later in the
      // record than the field's own 94. The state must stay 59 and not be overwritten by them.
      EXPECT_EQ(r.field_state_flags, 59);
      EXPECT_EQ(r.value.flags, c.flags);
      EXPECT_EQ(r.value.data_type, c.type);
      // A set's value and the field's value use the same group codes. In the date cases the set
      // holds the number 7 and the field holds "3/4/2020", so taking the first value after the
      // error message would give an empty text here.
      EXPECT_EQ(r.value.text, c.text);
      EXPECT_EQ(r.value.number, c.number);
      std::vector<std::string> keys;
      for (const dxf_objects::FieldDataSet& set : r.data_sets) keys.push_back(set.key);
      EXPECT_EQ(keys, c.keys);
      // The keys were compared without a fatal check, so the list may be empty at this point; the
      // guard keeps the index valid.
      if (!r.data_sets.empty()) {
        EXPECT_EQ(r.data_sets[0].value.data_type, c.first_set_type);
        EXPECT_EQ(r.data_sets[0].value.number, c.first_set_number);
      }
      EXPECT_EQ(r.format_string, c.format_string);
      EXPECT_EQ(r.format_string_length, c.format_length);
    }
  }
}

// Every handle a record holds is kept: each is a group of the record, so the lists grow no faster than
// the file does, whatever the counts say.
TEST(FieldReader, EveryChildFieldAndObjectIsKept) {
  // The count of 100000 is four times the number of child handles that follow, so the list must
  // stop at group 97 and not at the count. The object list below has a count that matches exactly.
  DxfBuilder body = DxfBuilder().add(1, "AcVar").add(90, "100000");
  for (int i = 0; i < 25000; ++i) body.add(360, format_handle_hex(0x1000 + i));
  body.add(97, "40000");
  // The objects start at 0x100000, far above the last child handle, 0x1000 + 24999, so a handle
  // put in the wrong list would be noticed.
  for (int i = 0; i < 40000; ++i) body.add(331, format_handle_hex(0x100000 + i));
  const dxf_objects::FieldRecord r = record_of(field_of(body, DwgVersion::AC1032, DxfForm::Text));
  ASSERT_EQ(r.child_fields.size(), 25000u);
  // Together with the size, the last handle shows that the end of the list was not cut off or
  // replaced.
  EXPECT_EQ(r.child_fields.back(), 0x1000u + 24999);
  ASSERT_EQ(r.objects.size(), 40000u);
  EXPECT_EQ(r.objects.back(), 0x100000u + 39999);
}

// Text writers right-align integers; every count and integer of the record is read after trimming.
TEST(FieldReader, PaddedIntegersAreRead) {
  // The padding matters most in the counts: if "     1" were read as 0, the child field, the
  // object or the data set would be missing. The 97 also has a trailing blank, so both ends need
  // trimming.
  const DxfBuilder body = DxfBuilder()
                              .add(1, "AcVar")
                              .add(2, "Date")
                              .add(90, "     1")
                              .add(360, "A")
                              .add(97, "     1 ")
                              .add(331, "B")
                              .add(91, "    63")
                              .add(92, "     1")
                              .add(94, "     2")
                              .add(95, "     3")
                              .add(96, "    -5")
                              .add(300, "")
                              .add(90, "     4")
                              .add(1, "v")
                              .add(93, "     1")
                              .add(6, "key")
                              .add(90, "4")
                              .add(1, "w")
                              .add(301, "f")
                              .add(98, "     1");
  const dxf_objects::FieldRecord r = record_of(field_of(body, DwgVersion::AC1018, DxfForm::Text));
  EXPECT_EQ(r.child_fields, std::vector<Handle>{0xA});
  EXPECT_EQ(r.objects, std::vector<Handle>{0xB});
  EXPECT_EQ(r.evaluation_option_flags, 63);
  EXPECT_EQ(r.filing_option_flags, 1);
  EXPECT_EQ(r.field_state_flags, 2);
  EXPECT_EQ(r.evaluation_status, 3);
  EXPECT_EQ(r.evaluation_error_code, -5);
  // One set proves that the padded 93 was read as 1, and the check keeps the index below valid.
  ASSERT_EQ(r.data_sets.size(), 1u);
  EXPECT_EQ(r.data_sets[0].value.text, "w");
  EXPECT_EQ(r.format_string_length, 1);
}

// The reader looks for its groups in a fixed order and only moves forward. A missing group
// therefore costs everything after it, while a group that is present but malformed costs only its
// own value.
TEST(FieldReader, MissingAndMalformedGroupsKeepDefaults) {
  struct Case {
    const char* why;
    DxfBuilder body;
    std::string evaluator;
    // In the second case the search for 92 passes over the 94 with 5, so the state stays 0 as
    // well, and the number 1.5 is already behind the reader when the value's turn comes.
    int32_t filing;
    int32_t state;
    // Stays 1.5 in the case with malformed integers. 4294967296 does not fit 32 bits and "5x" is
    // not read as 5, yet both groups were found in their places, so the search carries on to the
    // value.
    double number;
  } cases[] = {
      {"no group 1: the search runs to the end and every later field keeps its default",
       DxfBuilder().add(2, "code").add(90, "0").add(92, "4").add(94, "5").add(90, "2").add(140, "1.5"), "", 0,
       0, 0.0},
      {"no group 92: the searches after it fail and the value is read at the end",
       DxfBuilder()
           .add(1, "AcVar")
           .add(90, "0")
           .add(97, "0")
           .add(91, "1")
           .add(94, "5")
           .add(95, "0")
           .add(96, "0")
           .add(300, "")
           .add(90, "2")
           .add(140, "1.5"),
       "AcVar", 0, 0, 0.0},
      {"integers out of range or with other characters read as 0",
       DxfBuilder()
           .add(1, "AcVar")
           .add(90, "0")
           .add(97, "0")
           .add(91, "0")
           .add(92, "4294967296")
           .add(94, "5x")
           .add(95, "0")
           .add(96, "0")
           .add(300, "")
           .add(90, "2")
           .add(140, "1.5"),
       "AcVar", 0, 0, 1.5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    // Text form only, since values such as "5x" need groups whose integers are written as
    // characters.
    const dxf_objects::FieldRecord r = record_of(field_of(c.body, DwgVersion::AC1018, DxfForm::Text));
    EXPECT_EQ(r.evaluator_id, c.evaluator);
    EXPECT_EQ(r.filing_option_flags, c.filing);
    EXPECT_EQ(r.field_state_flags, c.state);
    EXPECT_EQ(r.value.number, c.number);
  }
}

// Group 330 has two meanings in a list, and the count in 90 separates them: before it the first
// handle other than 0 is the owner, after it each 330 is a field until the count is used up.
TEST(FieldListReader, CountOwnerAndFlag) {
  struct Case {
    const char* why;
    DxfBuilder body;
    // With 330 1, 330 A, 90 5, 330 B the owner stays 1: a later handle before the count does not
    // replace it. With 330 0, 330 7 and no count the owner is 7 and the list stays empty.
    Handle owner;
    std::vector<Handle> fields;
    // Group 290 is read as an integer and anything but 0 counts as set, so -1 gives true, while
    // "x" is no number and gives false.
    bool flag;
    bool text_only = false;  // binary DXF cannot hold the value text
  } cases[] = {
      {"the count admits two of three",
       DxfBuilder().add(330, "1").add(90, "2").add(330, "A").add(330, "B").add(330, "C"),
       1,
       {0xA, 0xB},
       false},
      {"handles before the count are dropped",
       DxfBuilder().add(330, "1").add(330, "A").add(90, "5").add(330, "B"),
       1,
       {0xB},
       false},
      {"an owner of 0 is no owner", DxfBuilder().add(330, "0").add(330, "7"), 7, {}, false},
      {"290 with -1 is true", DxfBuilder().add(290, "-1"), 0, {}, true, true},
      {"290 with x is false", DxfBuilder().add(290, "x"), 0, {}, false, true},
      {"a count of -3 admits none", DxfBuilder().add(330, "1").add(90, "-3").add(330, "A"), 1, {}, false},
      {"a padded count and flag are read",
       DxfBuilder().add(330, "1").add(90, "     1").add(330, "A").add(290, "     1"),
       1,
       {0xA},
       true,
       true},
  };
  for (const Case& c : cases) {
    for (const DxfForm form : kBodyForms) {
      if (form == DxfForm::Binary && c.text_only) continue;
      SCOPED_TRACE(std::string(c.why) + " / " + orvane::testing::dxf_form_name(form));
      // The handle is added here once for all cases, into a new builder on each pass, so the
      // case's own body stays unchanged for the next form.
      DxfBuilder body = DxfBuilder().add(5, "50");
      body.append(c.body);
      const FieldList list = read_body(
          body, [](DxfCodeReader& r) { return read_field_list_record(r); }, form);
      EXPECT_EQ(list.handle, 0x50u);
      EXPECT_EQ(list.owner, c.owner);
      // Fatal, because the two checks below dereference the record.
      ASSERT_TRUE(list.dxf_record);
      EXPECT_EQ(list.dxf_record->fields, c.fields);
      EXPECT_EQ(list.dxf_record->list_flag, c.flag);
    }
  }
}

TEST(FieldListReader, EveryHandleUpToTheCountIsKept) {
  // The count is 40000 both times. With 25000 handles the record ends first, and with 40000 the
  // count is met exactly; in both runs no handle may be lost.
  for (const int written : {25000, 40000}) {
    DxfBuilder body = DxfBuilder().add(330, "1").add(90, "40000");
    for (int i = 0; i < written; ++i) body.add(330, format_handle_hex(0x1000 + i));
    const FieldList list = read_body(
        body, [](DxfCodeReader& r) { return read_field_list_record(r); }, DxfForm::Text);
    ASSERT_TRUE(list.dxf_record);
    ASSERT_EQ(list.dxf_record->fields.size(), static_cast<std::size_t>(written));
    EXPECT_EQ(list.dxf_record->fields.back(), 0x1000u + written - 1);
  }
}

// Returns null both when the handle is not in the document and when the object there is of another
// type, so a test can check for presence and type together. The pointer leads into the document's
// own storage, so the document has to outlive it.
template <class Record>
const Record* object_at(const Document& document, Handle handle) {
  const auto found = document.objects.find(handle);
  return found == document.objects.end() ? nullptr : found->second.get_if<Record>();
}

// Feeds the records straight to the section reader, without the rest of the file and without the
// handle repair of a full read. The records are copied first because the end marker has to be
// added and callers use the same builder for several forms.
Result<void> read_objects(const DxfBuilder& records, DxfForm form, Document& document) {
  DxfBuilder groups = records;
  groups.add(0, "ENDSEC");
  DxfCodeReader reader = orvane::testing::dxf_code_reader(groups, form);
  SectionContext context{reader};
  return read_objects_section(context, document);
}

// Both names read alike; each field is indexed under the handle it is stored under, a second record
// with a handle already held included.
TEST(FieldObjectsSection, FieldsAndListsAreStoredAndIndexed) {
  // The third record repeats the handle 60 with another evaluator id and no child field, so it can
  // be told from the first both among the objects and in the index.
  const DxfBuilder records = DxfBuilder()
                                 .add(0, "FIELD")
                                 .add(5, "60")
                                 .add(1, "AcVar")
                                 .add(90, "1")
                                 .add(360, "61")
                                 .add(0, "ACDBFIELD")
                                 .add(5, "61")
                                 .add(1, "AcObjProp")
                                 .add(0, "ACDBFIELD")
                                 .add(5, "60")
                                 .add(1, "AcDiesel")
                                 .add(0, "ACDBFIELDLIST")
                                 .add(5, "62")
                                 .add(330, "1")
                                 .add(90, "2")
                                 .add(330, "60")
                                 .add(330, "61")
                                 .add(0, "FIELDLIST")
                                 .add(5, "63");
  for (const DxfForm form : kBodyForms) {
    SCOPED_TRACE(orvane::testing::dxf_form_name(form));
    // A new document for each form; with objects left over from the first pass, every handle of
    // the second would already be taken.
    Document document;
    document.version = DwgVersion::AC1032;
    ASSERT_TRUE(read_objects(records, form, document));
    const Field* first = object_at<Field>(document, 0x60);
    ASSERT_TRUE(first && first->dxf);
    EXPECT_EQ(first->dxf->evaluator_id, "AcVar");
    const Field* second = object_at<Field>(document, 0x61);
    ASSERT_TRUE(second && second->dxf);
    EXPECT_EQ(second->dxf->evaluator_id, "AcObjProp");
    ASSERT_TRUE(document.field_index.contains(0x60));
    EXPECT_EQ(document.field_index.at(0x60).handle, 0x60u);
    EXPECT_EQ(document.field_index.at(0x60).child_handles, std::vector<Handle>{0x61});
    EXPECT_TRUE(document.field_index.contains(0x61));

    // The repeated record is stored under a handle the test cannot know beforehand, so it is
    // looked up by its evaluator id, which no other record here uses. 0 means not found.
    Handle repeated = 0;
    for (const auto& [handle, object] : document.objects) {
      const Field* field = object.get_if<Field>();
      if (field != nullptr && field->dxf && field->dxf->evaluator_id == "AcDiesel") repeated = handle;
    }
    ASSERT_NE(repeated, 0u) << "the record with a handle already held is kept";
    ASSERT_TRUE(document.field_index.contains(repeated));
    // The entry must carry the new handle inside as well as in its key, not the 60 that the record
    // was written with.
    EXPECT_EQ(document.field_index.at(repeated).handle, repeated);
    EXPECT_EQ(document.field_index.at(0x60).child_handles, std::vector<Handle>{0x61})
        << "the first field's entry stays";

    const FieldList* list = object_at<FieldList>(document, 0x62);
    ASSERT_TRUE(list && list->dxf_record);
    EXPECT_EQ(list->owner, 0x1u);
    EXPECT_EQ(list->dxf_record->fields, (std::vector<Handle>{0x60, 0x61}));
    // This list consists of nothing but its handle, and it must still be stored as a list.
    EXPECT_NE(object_at<FieldList>(document, 0x63), nullptr);
    // Both spellings of each name have to reach their own reader; a name that was not recognised
    // would leave an UnknownObject here.
    for (const auto& [handle, object] : document.objects) EXPECT_FALSE(object.holds<UnknownObject>());
  }
}

// The group code "3x0" is not a number, so reading fails in the middle of the record. The section
// reader has to give up that record alone, find the next group 0 and go on from there.
TEST(FieldObjectsSection, ADamagedRecordIsSkippedAndTheNextIsRead) {
  struct Case {
    const char* name;
    // Raw lines, because the builder takes group codes as integers and could not write the broken
    // one. Valid groups stand before and after it, so there is a partial record that could be
    // stored by mistake.
    const char* body;
  } cases[] = {
      {"FIELD", "  1\nAcVar\n 90\n1\n3x0\nbad code\n360\n1A\n"},
      {"ACDBFIELDLIST", " 90\n1\n3x0\nbad code\n330\n1A\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each group is two lines, code and then value. The damaged record has the handle 1B and an
    // intact field with 1C follows it directly, so stopping too late would lose the second one.
    const std::string text = std::string("  0\n") + c.name + "\n  5\n1B\n" + c.body +
                             "  0\nFIELD\n  5\n1C\n  1\nAcVar\n  0\nENDSEC\n";
    Document document;
    DxfCodeReader reader = DxfCodeReader::text(orvane::testing::to_bytes(text));
    SectionContext context{reader};
    ASSERT_TRUE(read_objects_section(context, document));
    EXPECT_FALSE(document.objects.contains(0x1B)) << "the partial record is dropped";
    EXPECT_FALSE(document.field_index.contains(0x1B));
    const Field* next = object_at<Field>(document, 0x1C);
    ASSERT_TRUE(next && next->dxf);
    EXPECT_EQ(next->dxf->evaluator_id, "AcVar");
    // Exactly one note: the damage is reported once, and neither the groups left over from the
    // record nor the next field add another.
    ASSERT_EQ(document.notes.entries.size(), 1u);
    const std::string prefix = std::string("Object could not be read and was skipped: ") + c.name + ": ";
    // Searching backwards from position 0 can only match at the start, so this tests for a prefix.
    // The wording after the record's name is left open, and a mismatch prints the whole note.
    EXPECT_EQ(document.notes.entries[0].text.rfind(prefix, 0), 0u) << document.notes.entries[0].text;
  }
}

// A field and a field list whose handles collide with entities move after the read; the references
// to them in fields, lists and the field index follow, and so do their index entries.
TEST(FieldObjectsHandleRepair, ReferencesAndIndexEntriesFollowRenumberedObjects) {
  // The handles 120 and 121 each name both a LINE and an object, and the references to them come
  // from the OBJECTS section, so they must end up at the moved field and list and not at the
  // lines. 130 collides with nothing and holds a reference in each place that the repair has to
  // reach.
  const DxfBuilder file = DxfBuilder()
                              .section("ENTITIES")
                              .add(0, "LINE")
                              .add(5, "120")
                              .add(8, "0")
                              .add(0, "LINE")
                              .add(5, "121")
                              .add(8, "0")
                              .end_section()
                              .section("OBJECTS")
                              .add(0, "FIELD")  // collides with the first LINE
                              .add(5, "120")
                              .add(330, "121")
                              .add(1, "AcVar")
                              .add(90, "0")
                              .add(0, "FIELDLIST")  // collides with the second LINE
                              .add(5, "121")
                              .add(330, "130")
                              .add(90, "1")
                              .add(330, "120")
                              .add(0, "FIELD")
                              .add(5, "130")
                              .add(330, "121")
                              .add(1, "AcExpr")
                              .add(90, "1")
                              .add(360, "120")
                              .add(97, "1")
                              .add(331, "121")
                              .add(91, "0")
                              .add(92, "0")
                              .add(94, "0")
                              .add(95, "0")
                              .add(96, "0")
                              .add(300, "")
                              .add(90, "64")
                              .add(330, "120")
                              .add(93, "1")
                              .add(6, "link")
                              .add(90, "64")
                              .add(330, "121")
                              .end_section()
                              .eof();
  for (const DxfForm form : orvane::testing::kAllDxfForms) {
    SCOPED_TRACE(orvane::testing::dxf_form_name(form));
    Result<DxfReadOutcome> outcome = orvane::testing::read_dxf_groups(file, form);
    ASSERT_TRUE(outcome) << outcome.error().to_string();
    const Document& document = outcome->document;
    // The new handles are chosen during the read, so both objects are found by content: the only
    // field with AcVar and the only list. 0 stands for not found and is ruled out below.
    Handle field = 0;
    Handle list = 0;
    for (const auto& [handle, object] : document.objects) {
      const Field* f = object.get_if<Field>();
      if (f != nullptr && f->dxf && f->dxf->evaluator_id == "AcVar") field = handle;
      if (object.holds<FieldList>()) list = handle;
    }
    ASSERT_NE(field, 0u);
    ASSERT_NE(list, 0u);
    EXPECT_NE(field, 0x120u);
    EXPECT_NE(list, 0x121u);
    // The entity keeps the shared handle and the object is the one that moves.
    EXPECT_EQ(document.entity(0x120)->kind(), EntityKind::Line);

    // The field and the list refer to each other, so both directions are checked: the owner
    // written as 121 and the list entry written as 120.
    EXPECT_EQ(object_at<Field>(document, field)->owner, list);
    EXPECT_EQ(object_at<FieldList>(document, list)->dxf_record->fields, std::vector<Handle>{field});
    const Field* referring = object_at<Field>(document, 0x130);
    ASSERT_TRUE(referring && referring->dxf);
    EXPECT_EQ(referring->owner, list);
    EXPECT_EQ(referring->dxf->child_fields, std::vector<Handle>{field});
    EXPECT_EQ(referring->dxf->objects, std::vector<Handle>{list});
    // A value of type 64 takes its handle from group 330. It is a reference like the others, and
    // the same holds for the value inside the data set below.
    EXPECT_EQ(referring->dxf->value.object_handle, std::optional<Handle>(field));
    ASSERT_EQ(referring->dxf->data_sets.size(), 1u);
    EXPECT_EQ(referring->dxf->data_sets[0].value.object_handle, std::optional<Handle>(list));

    // 120 now names only the line, so an entry left under it would present an entity as a field.
    EXPECT_FALSE(document.field_index.contains(0x120));
    ASSERT_TRUE(document.field_index.contains(field));
    EXPECT_EQ(document.field_index.at(field).handle, field);
    ASSERT_TRUE(document.field_index.contains(0x130));
    // The index keeps its own copy of the child handles, so renumbering has to update it here as
    // well as in the record of the field 130, whose own key does not change.
    EXPECT_EQ(document.field_index.at(0x130).child_handles, std::vector<Handle>{field});
  }
}

}  // namespace field_objects_test
}  // namespace korvidan
