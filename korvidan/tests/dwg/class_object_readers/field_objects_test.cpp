// The FIELD reader, bits in and fields out: the format text that only drawings before R2007 store,
// the child values read before any handle, the child-field and object handles in that order, counts
// cut to their limit with the next list read where the cut one ends, and counts that claim more
// than the record holds. The route sends code 138 records to it.

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "korvidan/io/dwg/class_object_readers/field_objects.h"
#include "korvidan/io/dwg/dwg_document_builder/build_context.h"
#include "korvidan/tests/dwg/conversion_fixture.h"
#include "testing/dwg_build_fixture.h"
#include "testing/framed_class_record.h"

namespace korvidan {
namespace field_objects_test {

using dwg_class::FieldData;
using orvane::testing::object_writer;
using orvane::testing::RecordWriter;

// Relies on the version enumerators being in ascending order. From AC1021, which is R2007, the
// format text is gone and a cell value carries extra fields.
bool newer(DwgVersion version) {
  return version >= DwgVersion::AC1021;
}

// A cell value holding a long (data type 1).
void write_long_value(RecordWriter& w, int32_t number) {
  // For 42, a drawing before R2007 holds just the longs 1 and 42. A later one holds 0, 1, 42, 0
  // and the texts "%d" and "42".
  if (newer(w.version())) w.data().write_bit_long(0);  // flags
  w.data().write_bit_long(1);
  w.data().write_bit_long(number);
  if (newer(w.version())) {
    w.data().write_bit_long(0);  // unit type
    w.text("%d");
    w.text(std::to_string(number));
  }
}

// The counts are what the record claims, not what it holds. write_field writes neither child nor
// object handles, so the caller must add them, children first, and may leave some out to test a
// false claim.
struct FieldSpec {
  int32_t child_field_count = 0;
  int32_t object_count = 0;
  std::vector<std::string> child_keys;
  std::optional<int32_t> child_value_count;  // none: the number of keys
};

// Everything up to the child values; the caller writes the handles.
void write_field(RecordWriter& w, const FieldSpec& spec) {
  w.text("AcVar");
  w.text("\\AcVar Date");
  w.data().write_bit_long(spec.child_field_count);
  w.data().write_bit_long(spec.object_count);
  if (!newer(w.version())) w.text("%tc1");
  // Five different numbers, so a reader that is off by one field gets a wrong value in each of
  // them.
  for (int32_t v = 11; v <= 15; ++v) w.data().write_bit_long(v);
  w.text("no error");
  write_long_value(w, 42);
  w.text("42");
  // This is the length of the text "42" just written and has to change with it.
  w.data().write_bit_long(2);
  // The claimed count may differ from the number of keys; the loop below still writes every key
  // given.
  w.data().write_bit_long(spec.child_value_count.value_or(static_cast<int32_t>(spec.child_keys.size())));
  for (std::size_t i = 0; i < spec.child_keys.size(); ++i) {
    w.text(spec.child_keys[i]);
    // The values count up from 100, so the third child value is 102.
    write_long_value(w, static_cast<int32_t>(100 + i));
  }
}

// Versions not listed fall to R2010Plus, which is right for AC1024 and AC1032. A version older
// than AC1015 would land there too, so it needs a case of its own before a test uses it.
DwgFormatClass format_class_of(DwgVersion version) {
  switch (version) {
    case DwgVersion::AC1015:
      return DwgFormatClass::R2000;
    case DwgVersion::AC1018:
      return DwgFormatClass::R2004;
    case DwgVersion::AC1021:
      return DwgFormatClass::R2007;
    default:
      return DwgFormatClass::R2010Plus;
  }
}

using Framed = orvane::testing::FramedClassRecord;

TEST(Field, EveryFieldInOrderAcrossTheFormatClasses) {
  // Before R2007 the format text sits between the counts and the flags; later drawings have none,
  // and a reader that took it there would shift every flag by one.
  for (DwgVersion version :
       {DwgVersion::AC1015, DwgVersion::AC1018, DwgVersion::AC1021, DwgVersion::AC1032}) {
    SCOPED_TRACE(static_cast<int>(version));
    RecordWriter w = object_writer(version);
    FieldSpec spec;
    spec.child_field_count = 0;
    spec.object_count = 2;
    spec.child_keys = {"ACFD_FIELD_VALUE", "ACFD_FIELDTEXT_CHECKSUM", "third"};
    write_field(w, spec);
    w.handle(5, 0x71);
    w.handle(5, 0x72);
    Framed f(w);
    const FieldData field = dwg_class::read_field(f.record(), format_class_of(version));
    EXPECT_EQ(field.evaluator_id, "AcVar");
    EXPECT_EQ(field.field_code, "\\AcVar Date");
    EXPECT_EQ(field.format_text, newer(version) ? "" : "%tc1");
    EXPECT_EQ(field.evaluation_option_flags, 11u);
    EXPECT_EQ(field.filing_option_flags, 12u);
    EXPECT_EQ(field.field_state_flags, 13u);
    EXPECT_EQ(field.evaluation_status_flags, 14u);
    EXPECT_EQ(field.evaluation_error_code, 15u);
    EXPECT_EQ(field.evaluation_error_message, "no error");
    EXPECT_EQ(field.value.number, 42.0);
    // The value's own text exists only in the newer form of a cell value. The field's value_text,
    // checked next, is a separate text that all versions store.
    EXPECT_EQ(field.value.value_text, newer(version) ? "42" : "");
    EXPECT_EQ(field.value_text, "42");
    EXPECT_EQ(field.value_text_length, 2u);
    ASSERT_EQ(field.child_values.size(), 3u);
    EXPECT_EQ(field.child_values[0].key, "ACFD_FIELD_VALUE");
    EXPECT_EQ(field.child_values[2].key, "third");
    EXPECT_EQ(field.child_values[2].value.number, 102.0);
    EXPECT_TRUE(field.child_fields.empty());
    EXPECT_EQ(field.objects, (std::vector<Handle>{0x71, 0x72}));
    f.expect_used_up();
  }
}

// The handles carry no mark of which list they belong to; only the counts divide them. With 2 and
// 1, the first two are child fields and the third is the object.
TEST(Field, ChildFieldsComeBeforeObjects) {
  RecordWriter w = object_writer(DwgVersion::AC1024);
  FieldSpec spec;
  spec.child_field_count = 2;
  spec.object_count = 1;
  write_field(w, spec);
  for (uint64_t h : {0x51, 0x52, 0x61}) w.handle(5, h);
  Framed f(w);
  const FieldData field = dwg_class::read_field(f.record(), DwgFormatClass::R2010Plus);
  EXPECT_EQ(field.child_fields, (std::vector<Handle>{0x51, 0x52}));
  EXPECT_EQ(field.objects, std::vector<Handle>{0x61});
  f.expect_used_up();
}

// The handles rise by one from 0x1000, so the last child is 0x1000 + 24999 and the object is the
// next number. A child list cut short would fail on its size, and a wrong start of the object list
// would show in its handle.
TEST(Field, EveryChildFieldIsKeptAndTheObjectsFollowThem) {
  RecordWriter w = object_writer(DwgVersion::AC1024);
  FieldSpec spec;
  spec.child_field_count = 25000;
  spec.object_count = 1;
  write_field(w, spec);
  for (uint64_t i = 0; i < 25001; ++i) w.handle(5, 0x1000 + i);
  Framed f(w);
  const FieldData field = dwg_class::read_field(f.record(), DwgFormatClass::R2010Plus);
  ASSERT_EQ(field.child_fields.size(), 25000u);
  EXPECT_EQ(field.child_fields.back(), 0x1000u + 24999);
  EXPECT_EQ(field.objects, std::vector<Handle>{0x1000u + 25000});
}

TEST(Field, CountsBeyondTheRecordStaySmall) {
  struct Case {
    const char* name;
    int32_t child_fields;
    int32_t objects;
    int32_t child_values;
  };
  // Each case overstates one count and leaves the others at 0, so a failure points to one list.
  // The last makes all three negative, which must give three empty lists.
  const Case cases[] = {
      {"child values", 0, 0, 100000},
      {"child fields", 100000, 0, 0},
      {"objects", 0, 100000, 0},
      {"negative", -5, -1, -7},
  };
  for (DwgVersion version : {DwgVersion::AC1018, DwgVersion::AC1024}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      RecordWriter w = object_writer(version);
      FieldSpec spec;
      spec.child_field_count = c.child_fields;
      spec.object_count = c.objects;
      spec.child_keys = {"only"};
      spec.child_value_count = c.child_values;
      write_field(w, spec);
      // A single handle is present whatever the counts say, so a claim of 100,000 can be met only
      // once before the handles run out.
      w.handle(5, 0x99);
      Framed f(w);
      const FieldData field = dwg_class::read_field(f.record(), format_class_of(version));
      EXPECT_LE(field.child_values.size(), 64u);
      EXPECT_LE(field.child_fields.size(), 2u);
      EXPECT_LE(field.objects.size(), 2u);
      if (c.child_values < 0) {
        EXPECT_TRUE(field.child_values.empty());
        EXPECT_TRUE(field.child_fields.empty());
        EXPECT_TRUE(field.objects.empty());
      }
    }
  }
}

// The conversion keeps the field with its owner and lists it, with its child fields, in the field
// index, as the DXF read does.
TEST(Field, RecordsOfCode138BecomeFieldObjects) {
  // Class numbers from 500 up belong to the drawing's own class list, so this type has a meaning
  // only through the names and codes registered in the context below.
  constexpr uint16_t kClassNumber = 600;
  RecordWriter w(DwgVersion::AC1024);
  orvane::testing::ObjectCommonSpec common;
  common.handle = 0x400;
  common.owner = 0x3F;
  // The common object data has to come before the field's own, since the conversion reads the
  // owner from it.
  orvane::testing::write_object_common(w, common);
  FieldSpec spec;
  spec.child_field_count = 1;
  spec.object_count = 1;
  write_field(w, spec);
  // The child field and the object use different handle codes, 3 and 5, yet both are expected back
  // as the plain number written.
  w.handle(3, 0x60);
  w.handle(5, 0x61);
  for (const char* name : {"FIELD", "ACDBFIELD"}) {
    SCOPED_TRACE(name);
    DwgBuildContext context;
    context.version = w.version();
    add_class_names(context, static_cast<int16_t>(kClassNumber), name, "");
    context.class_codes.emplace(static_cast<int16_t>(kClassNumber), static_cast<InternalTypeCode>(138));
    // Opened again for each name, because the conversion takes the record by move and advances the
    // reader.
    conversion_fixture::OpenedRecord opened = conversion_fixture::open_written(w, kClassNumber, 0x400);
    RecordChunkOutput out;
    out.version = w.version();
    convert_record(opened.reader, 0x400, kClassNumber, static_cast<InternalTypeCode>(138),
                   std::move(opened.record), out, context, {}, false);
    const auto found = out.objects.find(0x400);
    // A missing entry must end the test here, as the next line dereferences the iterator.
    ASSERT_NE(found, out.objects.end());
    const auto* field = found->second.get_if<Field>();
    ASSERT_TRUE(field && field->dwg_record);
    EXPECT_EQ(field->owner, 0x3Fu);
    EXPECT_EQ(field->dwg_record->field_code, "\\AcVar Date");
    EXPECT_EQ(field->dwg_record->objects, std::vector<Handle>{0x61});
    ASSERT_TRUE(out.fields.contains(0x400));
    EXPECT_EQ(out.fields.at(0x400).handle, 0x400u);
    // Only the child field 0x60 belongs in the index entry. The object 0x61 stays in the field's
    // record and must not be listed as a child.
    EXPECT_EQ(out.fields.at(0x400).child_handles, std::vector<Handle>{0x60});
  }
}

}  // namespace field_objects_test
}  // namespace korvidan
