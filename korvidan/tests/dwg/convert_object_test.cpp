// The object path of a record's conversion: the common steps, the object codes that need no reader
// of their own, proxy objects, the class-name route with its context data and traces, and unknown
// objects.

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <optional>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "korvidan/io/dwg/dwg_document_builder/build_context.h"
#include "korvidan/tests/dwg/conversion_fixture.h"

namespace korvidan {
namespace convert_object_test {

using orvane::testing::ObjectCommonSpec;
using orvane::testing::RecordWriter;

// Builds DWG records field by field in memory, runs them through convert_record and checks what
// lands in the RecordChunkOutput: the object itself and the tables beside it. A test takes a
// record with its common data from object_record, appends the fields of its type in stored order,
// and passes it to convert with a type code and the context made here. The code or the context's
// class name decides which reader runs, and only_object then fetches the typed result. Handle
// 0x200 ties the steps together: the writer, the opened reader and the lookup all use it. Fields
// are positional, so a missing or extra write shifts what the reader sees after it.
DwgBuildContext make_context() {
  DwgBuildContext context;
  // A test reaches a class by passing its number here as the raw type. Some DXF names are in mixed
  // case, which the tests rely on to show that names are matched after upper-casing. Number 512
  // must stay out of this list, because UnknownObjectsKeepTheirBytes uses it as a class without a
  // name.
  const struct {
    int16_t number;
    const char* dxf;
    const char* program;
  } classes[] = {
      {600, "Acdb_TextObjectContextData_Class", "AcDbTextObjectContextData"},
      {601, "ACDB_NEWOBJECTCONTEXTDATA_CLASS", "AcDbNewObjectContextData"},
      {602, "ACDBVIEWREP", "AcDbViewRep"},
      {603, "ACDBVIEWREPSECTIONDEFINITION", "AcDbViewRepSectionDefinition"},
      {604, "XrefPanelObject", "ExAcXrefPanelObject"},
      {605, "LSDEFINITION", "AcDbLSDefinition"},
      {606, "ACDBSECTIONVIEWSTYLE", "AcDbSectionViewStyle"},
      {607, "PLAINOBJECT", "AcDbPlainObject"},
      {610, "Acdb_MLeaderObjectContextData_Class", "AcDbMLeaderObjectContextData"},
  };
  for (const auto& c : classes) add_class_names(context, c.number, c.dxf, c.program);
  return context;
}

// Starts a record with its common data already written, so a caller appends nothing but the fields
// of its own type. The handle in the given spec is overwritten with 0x200, and an owner of 0
// becomes 0x30. A record that truly has owner 0 therefore cannot come from here;
// TracesOfUnknownClasses writes its common data itself for that reason.
RecordWriter object_record(DwgVersion version, const ObjectCommonSpec& spec = {}) {
  RecordWriter writer(version);
  // The spec arrives as a const reference, so the handle and owner are set on a copy and the
  // caller's spec can be used again for another record, as
  // CommonStepsFillTheTablesUnderTheOwnHandle does in its loop.
  ObjectCommonSpec with_handle = spec;
  with_handle.handle = 0x200;
  if (with_handle.owner == 0) with_handle.owner = 0x30;
  write_object_common(writer, with_handle);
  return writer;
}

// Opens the written bytes as a record and converts them into a fresh output, so nothing carries
// over from one call to the next. A test of behaviour across several records has to call
// convert_record itself with one shared output.
RecordChunkOutput convert(const RecordWriter& writer, uint16_t raw_type, const DwgBuildContext& context,
                          InternalTypeCode code) {
  conversion_fixture::OpenedRecord opened = conversion_fixture::open_written(writer, raw_type, 0x200);
  RecordChunkOutput out;
  // The output carries the record's version and gets it before the conversion starts; the output
  // set up by hand in TracesOfUnknownClasses does the same.
  out.version = writer.version();
  // The record's bytes are moved out of opened while its reader is passed along, so opened must
  // stay alive until the call returns and its record must not be used afterwards.
  convert_record(opened.reader, 0x200, raw_type, code, std::move(opened.record), out, context, {}, false);
  return out;
}

// Uses the raw type as the internal code too. This lets a test reach a reader directly by its
// code, such as 125 or 133, without a class of that number in the context.
RecordChunkOutput convert(const RecordWriter& writer, uint16_t raw_type, const DwgBuildContext& context) {
  return convert(writer, raw_type, context, static_cast<InternalTypeCode>(raw_type));
}

// Finds the object stored under 0x200 and returns it as type R, or null when no object was stored
// or it holds another type. It does not check that the map has no further entries. The pointer
// leads into the output, so the output must be a named variable that outlives it; passing a
// temporary would leave the pointer dangling.
template <class R>
const R* only_object(const RecordChunkOutput& out) {
  const auto found = out.objects.find(0x200);
  return found == out.objects.end() ? nullptr : found->second.get_if<R>();
}

// The library's registered-class payload: tag, version, two texts, a data block and no values.
std::vector<uint8_t> registered_payload() {
  std::vector<uint8_t> bytes(std::begin("KORVIDAN-REGISTERED-CLASS"), std::end("KORVIDAN-REGISTERED-CLASS"));
  bytes.push_back(1);
  // Writes a text as a four-byte length, lowest byte first, and then its characters without a
  // terminator. "MYCLASS" becomes 07 00 00 00 followed by seven letters.
  const auto text = [&](const std::string& t) {
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(t.size() >> (8 * i)));
    bytes.insert(bytes.end(), t.begin(), t.end());
  };
  // Writes four bytes, lowest first, whatever the byte order of the machine: 16 gives 10 00 00 00.
  const auto u32 = [&](uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(v >> (8 * i)));
  };
  text("MYCLASS");
  text("AcDbMyClass");
  bytes.push_back(0);  // kind: whole bytes
  // The block's size is given twice, in bits and then in bytes, and the two have to agree: 16 bits
  // are the two bytes 0xCA and 0xFE below.
  u32(16);
  u32(2);
  bytes.push_back(0xCA);
  bytes.push_back(0xFE);
  u32(0);  // no values
  return bytes;
}

}  // namespace convert_object_test

using convert_object_test::ObjectCommonSpec;
using convert_object_test::RecordWriter;

// Gives one record reactors, an extension dictionary and extended data, then converts it under two
// codes to show that the three side tables are filled alike, whatever the object type itself
// keeps.
TEST(ConvertObject, CommonStepsFillTheTablesUnderTheOwnHandle) {
  ObjectCommonSpec spec;
  spec.reactors = {0x41, 0x42};
  spec.xdictionary = 0x43;
  spec.extended_data = {{0x12, {7, 7}}};
  // DUMMY keeps its reactors; ACDBPLACEHOLDER does not, though the tables have them.
  for (InternalTypeCode code : {75, 80}) {
    const RecordChunkOutput out =
        convert_object_test::convert(convert_object_test::object_record(DwgVersion::AC1018, spec), code,
                                     convert_object_test::make_context());
    // The tables are keyed by the object's own handle, 0x200, and not by the handles they refer
    // to.
    EXPECT_EQ(out.reactors.at(0x200), (std::vector<Handle>{0x41, 0x42}));
    EXPECT_EQ(out.extension_dictionaries.at(0x200), 0x43u);
    EXPECT_EQ(out.extended_data.at(0x200).at(0).bytes, (std::vector<uint8_t>{7, 7}));
    if (code == 75) {
      const IndexObject* dummy = convert_object_test::only_object<IndexObject>(out);
      ASSERT_NE(dummy, nullptr);
      EXPECT_EQ(dummy->kind, SimpleObjectKind::Dummy);
      EXPECT_EQ(dummy->reactors, (std::vector<Handle>{0x41, 0x42}));
      EXPECT_EQ(dummy->xdictionary, Handle{0x43});
    } else {
      const PlaceHolder* placeholder = convert_object_test::only_object<PlaceHolder>(out);
      ASSERT_NE(placeholder, nullptr);
      EXPECT_EQ(placeholder->owner, 0x30u);
    }
  }
  // A record without these parts must leave no entries at all. An empty list stored under 0x200
  // would make the table non-empty and fail the check.
  const RecordChunkOutput plain = convert_object_test::convert(
      convert_object_test::object_record(DwgVersion::AC1018), 80, convert_object_test::make_context());
  EXPECT_TRUE(plain.reactors.empty() && plain.extension_dictionaries.empty() && plain.extended_data.empty());
}

// Covers codes whose records are a few fields long or have none of their own. Each block writes
// just the fields its code expects after the common data and checks the type and values that come
// out.
TEST(ConvertObject, CodesReadInPlace) {
  const DwgBuildContext context = convert_object_test::make_context();
  {
    RecordWriter w = convert_object_test::object_record(DwgVersion::AC1018);
    // The value is 2 so that it would show if it were kept: the object's spare field must still be
    // 0 afterwards.
    w.data().write_bit_long(2);  // the class version, dropped
    const RecordChunkOutput out = convert_object_test::convert(w, 125, context);
    const ImageDefinitionReactor* reactor = convert_object_test::only_object<ImageDefinitionReactor>(out);
    ASSERT_NE(reactor, nullptr);
    EXPECT_EQ(reactor->spare, 0u);
  }
  {
    RecordWriter w = convert_object_test::object_record(DwgVersion::AC1018);
    w.data().write_bit_short(5);
    const RecordChunkOutput out = convert_object_test::convert(w, 130, context);
    ASSERT_NE(convert_object_test::only_object<WipeoutVariables>(out), nullptr);
    EXPECT_EQ(convert_object_test::only_object<WipeoutVariables>(out)->display_frame, 5);
  }
  {
    RecordWriter w = convert_object_test::object_record(DwgVersion::AC1018);
    w.data().write_bit_short(1);
    // The handle is expected in two places: in the object's own block_representation next to the
    // value 1, and in the output's block_representations table under 0x200.
    w.handle(5, 0x90);
    const RecordChunkOutput out = convert_object_test::convert(w, 133, context);
    const DynamicBlockObject* representation = convert_object_test::only_object<DynamicBlockObject>(out);
    ASSERT_NE(representation, nullptr);
    EXPECT_EQ(representation->dxf_name, "ACDB_BLOCKREPRESENTATION_DATA");
    EXPECT_EQ(representation->class_name, "AcDbBlockRepresentationData");
    EXPECT_EQ(representation->block_representation, (BlockRepresentationData{1, 0x90}));
    EXPECT_EQ(out.block_representations.at(0x200), 0x90u);
  }
  // The three codes give the same UnderlayDefinition type and differ in its kind alone, 0 to 2 in
  // code order. Both versions are needed because DWG stores texts differently from AC1021 on, as
  // Unicode in a string stream of their own; RecordWriter::text covers both forms.
  for (const auto& [code, kind] : {std::pair{135, 0}, std::pair{136, 1}, std::pair{137, 2}}) {
    for (DwgVersion version : {DwgVersion::AC1018, DwgVersion::AC1021}) {
      RecordWriter w = convert_object_test::object_record(version);
      w.text("plan.pdf");
      w.text("Sheet 1");
      const RecordChunkOutput out = convert_object_test::convert(w, code, context);
      const UnderlayDefinition* definition = convert_object_test::only_object<UnderlayDefinition>(out);
      ASSERT_NE(definition, nullptr);
      EXPECT_EQ(definition->kind, kind);
      EXPECT_EQ(definition->file_name, "plan.pdf");
      EXPECT_EQ(definition->name, "Sheet 1");
    }
  }
  // These two codes have no fields after the common data, so the object's kind is what tells them
  // apart.
  for (const auto& [code, kind] :
       {std::pair{76, SimpleObjectKind::LongTransaction}, std::pair{142, SimpleObjectKind::ObjectPtr}}) {
    const RecordChunkOutput out =
        convert_object_test::convert(convert_object_test::object_record(DwgVersion::AC1018), code, context);
    const IndexObject* object = convert_object_test::only_object<IndexObject>(out);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->kind, kind);
  }
  EXPECT_TRUE(
      convert_object_test::convert(convert_object_test::object_record(DwgVersion::AC1014), 81, context)
          .objects.empty())
      << "a VBA project the class reader does not accept (R13/R14) leaves no object";
}

// Checks what remains of a record that no reader takes: a name, an owner and the raw record. It
// also checks the other side, that a class with a reader does not end up unknown.
TEST(ConvertObject, UnknownObjectsKeepTheirBytes) {
  const DwgBuildContext context = convert_object_test::make_context();
  // Class 512 has no entry in the context, so the name is made from the number itself:
  // DWG_OBJ_512.
  const RecordChunkOutput unlisted =
      convert_object_test::convert(convert_object_test::object_record(DwgVersion::AC1024), 512, context);
  const UnknownObject* unknown = convert_object_test::only_object<UnknownObject>(unlisted);
  ASSERT_NE(unknown, nullptr);
  EXPECT_EQ(unknown->name, "DWG_OBJ_512");
  EXPECT_EQ(unknown->owner, 0x30u);
  ASSERT_TRUE(unknown->dwg_record.has_value());
  // The version is kept with the bytes because the layout of a DWG record depends on it; the bytes
  // alone could not be read again.
  EXPECT_EQ(unknown->dwg_record->version, static_cast<uint8_t>(DwgVersion::AC1024));
  EXPECT_FALSE(unknown->dwg_record->bytes.empty());
  EXPECT_FALSE(unknown->spare.has_value());

  // The records of one class share their class's name: it is held once, however many there are.
  const RecordChunkOutput plain =
      convert_object_test::convert(convert_object_test::object_record(DwgVersion::AC1018), 607, context);
  const RecordChunkOutput other_plain =
      convert_object_test::convert(convert_object_test::object_record(DwgVersion::AC1018), 607, context);
  const UnknownObject* first = convert_object_test::only_object<UnknownObject>(plain);
  const UnknownObject* second = convert_object_test::only_object<UnknownObject>(other_plain);
  ASSERT_TRUE(first && second);
  EXPECT_EQ(first->name, "PLAINOBJECT");
  // These are comparisons of addresses, not of characters. Two separate conversions must both
  // point at the text held in the context's class_dxf_names, so a change that copies the name for
  // each object fails here even though the text would still be equal.
  EXPECT_EQ(first->name.data(), second->name.data());
  EXPECT_EQ(first->name.data(), context.class_dxf_names.at(607).data());
  // A linetype definition goes to its own reader.
  const RecordChunkOutput linetype =
      convert_object_test::convert(convert_object_test::object_record(DwgVersion::AC1018), 605, context);
  EXPECT_NE(convert_object_test::only_object<LinetypeComponent>(linetype), nullptr);
}

// Follows context data that is recognised by its class name. The scale handle goes into
// annotation_scales whether or not a reader knows the class, so the tests check the object and the
// table separately.
TEST(ConvertObject, ContextDataByClassName) {
  const DwgBuildContext context = convert_object_test::make_context();
  RecordWriter text = convert_object_test::object_record(DwgVersion::AC1018);
  text.data().write_bit_short(1);  // version
  text.data().write_bit(false);    // not the default
  // This 4 is the value expected back as horizontal_mode. It would come out wrong if the version
  // or the default flag before it were not consumed.
  text.data().write_bit_short(4);
  text.data().write_bit_double(0);
  text.data().write_2rd(1, 1);
  text.data().write_2rd(2, 2);
  text.handle(5, 0x70);
  const RecordChunkOutput out = convert_object_test::convert(text, 600, context);
  const DecodedContextData* decoded = convert_object_test::only_object<DecodedContextData>(out);
  ASSERT_NE(decoded, nullptr) << "the class name is matched after upper-casing";
  EXPECT_EQ(decoded->kind, ContextDataKind::Text);
  EXPECT_EQ(decoded->fields.horizontal_mode, 4);
  EXPECT_EQ(out.annotation_scales.at(0x200), 0x70u);

  // A context-data class no reader knows leaves its scale and stays unknown.
  for (uint64_t scale : {0x71u, 0u}) {
    RecordWriter other = convert_object_test::object_record(DwgVersion::AC1018);
    other.handle(5, scale);
    const RecordChunkOutput unknown = convert_object_test::convert(other, 601, context);
    ASSERT_NE(convert_object_test::only_object<UnknownObject>(unknown), nullptr);
    EXPECT_EQ(unknown.annotation_scales.contains(0x200), scale != 0);
  }
}

// Writes a multileader context with one root, one line and text content, once in the older layout
// and once in the one that has extra fields from AC1024. The same expectations hold for both, so
// the extra fields must be consumed without disturbing what follows them.
TEST(ConvertObject, MultileaderContextDataReadsItsAnnotationContext) {
  const DwgBuildContext context = convert_object_test::make_context();
  for (const DwgVersion version : {DwgVersion::AC1018, DwgVersion::AC1024}) {
    SCOPED_TRACE(static_cast<int>(version));
    RecordWriter w = convert_object_test::object_record(version);
    auto& d = w.data();
    d.write_bit_short(4);  // version
    d.write_bit(true);     // the default scale's
    // Handles form a sequence of their own beside the data fields, so this call matters by its
    // place among the other handle calls. The scale has to be the first handle of the type's own
    // data.
    w.handle(5, 0x75);     // the annotation scale
    d.write_bit_long(1);   // one root
    d.write_bit(true);
    d.write_bit(false);
    d.write_3bd(1, 2, 0);  // connection point
    d.write_3bd(1, 0, 0);  // direction
    d.write_bit_long(0);   // no breaks
    d.write_bit_long(0);   // leader index
    d.write_bit_double(0.36);
    d.write_bit_long(1);  // one line
    // The point count must match the number of points written next. The reader takes that many
    // triples, so a wrong count would turn points into break groups or leave points to be read as
    // something else.
    d.write_bit_long(2);  // of two points
    d.write_3bd(0, 0, 0);
    d.write_3bd(1, 2, 0);
    d.write_bit_long(0);  // no break groups
    d.write_bit_long(0);  // line index
    // From AC1024 each line is followed by its own overrides and the root by one more value. Two
    // of the fields are null handles, which still have to be written: without them the text style
    // handle 0x80 further down would be read in their place.
    if (version >= DwgVersion::AC1024) {
      d.write_bit_short(1);  // leader type
      d.write_cmc_color(256, version);
      w.handle(5, 0);
      d.write_bit_long(-2);
      d.write_bit_double(0.18);
      w.handle(5, 0);
      d.write_bit_long(0);
      d.write_bit_short(0);  // horizontal attachment of the root
    }
    d.write_bit_double(2.0);  // overall scale
    d.write_3bd(3, 4, 0);     // content base point
    for (double v : {0.18, 0.18, 0.09}) d.write_bit_double(v);
    for (int16_t v : {1, 1, 0, 0}) d.write_bit_short(v);
    // This flag selects the text form of the content, which decides how the fields after it are
    // read.
    d.write_bit(true);  // text content
    w.text("Hello");
    d.write_3bd(0, 0, 1);
    w.handle(5, 0x80);  // text style
    d.write_3bd(3, 4, 0);
    const RecordChunkOutput out = convert_object_test::convert(w, 610, context);
    const DecodedContextData* decoded = convert_object_test::only_object<DecodedContextData>(out);
    ASSERT_NE(decoded, nullptr) << "read, not kept unknown";
    EXPECT_EQ(decoded->kind, ContextDataKind::MultiLeader);
    EXPECT_EQ(decoded->version, 4);
    EXPECT_TRUE(decoded->is_default);
    EXPECT_EQ(out.annotation_scales.at(0x200), 0x75u);
    ASSERT_TRUE(decoded->multileader.has_value());
    const MultiLeaderContext& annotation = *decoded->multileader;
    ASSERT_EQ(annotation.roots.size(), 1u);
    ASSERT_EQ(annotation.roots[0].lines.size(), 1u);
    // Both points must come back in the order they were written, which also shows that the two
    // counts before them were read correctly.
    EXPECT_EQ(annotation.roots[0].lines[0].vertices, (std::vector<Vector3>{{0, 0, 0}, {1, 2, 0}}));
    EXPECT_EQ(annotation.scale, 2.0);
    EXPECT_EQ(annotation.text, "Hello");
    EXPECT_EQ(annotation.text_style_handle, Handle{0x80});
    EXPECT_EQ(annotation.text_location, (Vector3{3, 4, 0}));
  }

  // A record that ends after its scale still gives the object and its scale.
  RecordWriter short_record = convert_object_test::object_record(DwgVersion::AC1018);
  short_record.data().write_bit_short(4);
  short_record.data().write_bit(false);
  short_record.handle(5, 0x75);
  const RecordChunkOutput out = convert_object_test::convert(short_record, 610, context);
  const DecodedContextData* decoded = convert_object_test::only_object<DecodedContextData>(out);
  ASSERT_NE(decoded, nullptr);
  EXPECT_TRUE(decoded->multileader.has_value());
  EXPECT_EQ(out.annotation_scales.at(0x200), 0x75u);
}

// Some classes leave a trace in an output table besides their object. The first part checks the
// handles collected from a view representation, the second the owners collected from section
// definitions.
TEST(ConvertObject, TracesOfUnknownClasses) {
  const DwgBuildContext context = convert_object_test::make_context();
  RecordWriter view = convert_object_test::object_record(DwgVersion::AC1018);
  // Two real handles and two nulls: the null ones at the end are cut off, so the list holds 5 and
  // 7.
  for (uint64_t h : {5u, 7u, 0u, 0u}) view.handle(4, h);
  const RecordChunkOutput views = convert_object_test::convert(view, 602, context);
  EXPECT_EQ(views.view_representations.at(0x200), (std::vector<Handle>{5, 7}))
      << "trailing zero handles are dropped";
  const ExtendedObject* rep = convert_object_test::only_object<ExtendedObject>(views);
  ASSERT_NE(rep, nullptr) << "the record itself is read as well";
  ASSERT_TRUE(rep->record);
  EXPECT_NE(rep->record->get_if<dwg_class::ViewRep>(), nullptr);

  // A section definition's owner is listed once, an owner of 0 never.
  RecordChunkOutput out;
  out.version = DwgVersion::AC1018;
  // The first record adds 0x66, the second finds it already listed, and the third has no owner to
  // add, which leaves one entry.
  for (uint64_t owner : {0x66u, 0x66u, 0u}) {
    ObjectCommonSpec spec;
    spec.owner = owner;
    RecordWriter w(DwgVersion::AC1018);
    spec.handle = 0x200;
    write_object_common(w, spec);
    conversion_fixture::OpenedRecord opened = conversion_fixture::open_written(w, 603, 0x200);
    convert_record(opened.reader, 0x200, 603, 603, std::move(opened.record), out, context, {}, false);
  }
  EXPECT_EQ(out.section_definitions, (std::vector<Handle>{0x66}));
}

// Records of the miscellaneous classes become extended objects with their common data; the first
// ACDBSECTIONVIEWSTYLE fills the drawing's section-view-style slot; a VBA project (type 81) is one
// from R2000 on.
TEST(ConvertObject, MiscClassRecordsAndTheSectionViewStyleSlot) {
  DwgBuildContext context = convert_object_test::make_context();
  // Class 608 is needed by this test alone, so it is added to the local context instead of the
  // shared list. That is why the context here is not const.
  add_class_names(context, 608, "Sun", "");
  ObjectCommonSpec spec;
  spec.reactors = {0x91};
  RecordWriter sun = convert_object_test::object_record(DwgVersion::AC1018, spec);
  // The fields of the sun record up to the last value checked. The colour is written as index 2
  // and is expected back as an indexed colour.
  sun.data().write_bit_long(1);
  sun.data().write_bit(true);
  sun.data().write_cmc_color(2, DwgVersion::AC1018);
  sun.data().write_bit_double(1.0);
  const RecordChunkOutput sun_out = convert_object_test::convert(sun, 608, context);
  const ExtendedObject* object = convert_object_test::only_object<ExtendedObject>(sun_out);
  ASSERT_NE(object, nullptr);
  EXPECT_EQ(object->owner, 0x30u);
  EXPECT_EQ(object->reactors, (std::vector<Handle>{0x91}));
  // The record is a separate holder inside the object, so its presence is asserted before get_if
  // is called on it.
  ASSERT_TRUE(object->record);
  const auto* read_sun = object->record->get_if<dwg_class::Sun>();
  ASSERT_NE(read_sun, nullptr);
  EXPECT_EQ(read_sun->color, EntityColor::from_index(2));

  RecordWriter style = convert_object_test::object_record(DwgVersion::AC1032);
  orvane::testing::BitWriter& d = style.data();
  // The fields before the flags are written only to reach them; the values checked below start
  // with the flags.
  d.write_bit_short(0);
  style.text("");
  d.write_bit(false);
  style.text("");
  d.write_bit_long(0);
  d.write_bit_short(0);
  // The value is 34, with bits 2 and 32 set and bit 8 clear. The three l6 checks below therefore
  // see both a set and a clear flag.
  d.write_bit_long(2 | 32);  // flags
  // The style handle is not checked, but it has to be there: it comes before the arrow handles,
  // and without it 0x61 would be taken for the identifier style and h10 would get the wrong
  // handle.
  style.handle(5, 0x60);     // identifier style
  d.write_cmc_color(1, DwgVersion::AC1032);
  d.write_bit_double(8.0);  // identifier height
  style.handle(5, 0x61);    // arrow start
  style.handle(5, 0);       // arrow end
  d.write_cmc_color(1, DwgVersion::AC1032);
  d.write_bit_double(13.0);  // arrow size
  style.text("");
  d.write_bit_double(15.0);  // arrow extension
  const RecordChunkOutput style_out = convert_object_test::convert(style, 606, context);
  ASSERT_NE(convert_object_test::only_object<ExtendedObject>(style_out), nullptr);
  ASSERT_TRUE(style_out.section_view_style);
  // The three sizes all differ, 8, 13 and 15, so a value stored in the wrong field cannot go
  // unnoticed.
  EXPECT_EQ(style_out.section_view_style->r8, 8.0);
  EXPECT_EQ(style_out.section_view_style->r13, 13.0);
  EXPECT_EQ(style_out.section_view_style->r15, 15.0);
  EXPECT_EQ(style_out.section_view_style->h10, 0x61u);
  EXPECT_EQ(style_out.section_view_style->h11, 0u);
  EXPECT_FALSE(style_out.section_view_style->no_handles);
  EXPECT_TRUE(style_out.section_view_style->l6_bit2);
  EXPECT_FALSE(style_out.section_view_style->l6_bit8);
  EXPECT_TRUE(style_out.section_view_style->l6_bit32);

  // The two versions lie on either side of the limit: the same record gives no object in AC1014
  // and a project in AC1015.
  for (const DwgVersion version : {DwgVersion::AC1014, DwgVersion::AC1015}) {
    RecordWriter vba = convert_object_test::object_record(version);
    vba.data().write_bit_long(0);
    const RecordChunkOutput vba_out = convert_object_test::convert(vba, 81, context);
    const ExtendedObject* project = convert_object_test::only_object<ExtendedObject>(vba_out);
    EXPECT_EQ(project != nullptr, version == DwgVersion::AC1015) << "no object for an R14 VBA project";
    if (project) {
      EXPECT_NE(project->record->get_if<dwg_class::VbaProject>(), nullptr);
    }
  }
}

// A class of another application comes out as a wrapper: the data is kept as bits and the handles
// as references, under the names of the class. The DXF name is upper-cased, while the class name
// keeps its spelling.
TEST(ConvertObject, ForeignClassesKeepTheirPayload) {
  RecordWriter w = convert_object_test::object_record(DwgVersion::AC1018);
  w.data().write_raw_char(0x5A);
  w.handle(4, 0x44);
  const RecordChunkOutput out = convert_object_test::convert(w, 604, convert_object_test::make_context());
  const WrapperObject* wrapper = convert_object_test::only_object<WrapperObject>(out);
  ASSERT_NE(wrapper, nullptr);
  EXPECT_EQ(wrapper->dxf_name, "XREFPANELOBJECT");
  EXPECT_EQ(wrapper->class_name, "ExAcXrefPanelObject");
  // One byte of data gives 8 bits, so the handle written after it is not part of the payload.
  EXPECT_EQ(wrapper->payload.data.bit_count, 8u);
  // The reference's kind comes from the handle code: code 4 gives kind 3 here, and code 3 gives
  // kind 2 in the ProxyObjects test.
  EXPECT_EQ(wrapper->payload.references, (std::vector<ProxyObjectReference>{{0x44, 3}}));
}

// Runs the same proxy through the layouts of several versions and expects the same fields from
// each. A further row carries the library's own payload, which must be recognised and turned back
// into a registered class instead of staying a proxy.
TEST(ConvertObject, ProxyObjects) {
  struct Row {
    DwgVersion version;
    bool registered;
  };
  const Row rows[] = {{DwgVersion::AC1015, false},
                      {DwgVersion::AC1018, false},
                      {DwgVersion::AC1032, false},
                      {DwgVersion::AC1018, true}};
  for (const Row& row : rows) {
    RecordWriter w = convert_object_test::object_record(row.version);
    w.data().write_bit_long(515);  // the record's class, which the DXF form gives as 91
    // The drawing format packs two numbers into one value: 0x00030017 has the version 0x17 in its
    // low 16 bits and the maintenance version 3 above them. Before AC1018 it follows the class
    // directly; from AC1018 a text comes first.
    if (row.version < DwgVersion::AC1018) {
      w.data().write_bit_long(0x00030017);
    } else {
      w.text("proxy text");
      if (row.version < DwgVersion::AC1032) {
        w.data().write_bit_long(0x00030017);
      } else {
        // From AC1032 the two numbers are stored apart, version first. The proxy must still report
        // the packed form, so 0x17 and 3 have to be joined again into 0x00030017.
        w.data().write_bit_long(0x17);
        w.data().write_bit_long(3);
      }
    }
    // Marks the data as being in DXF form. Both flag and dxf_data_flag are expected to be set from
    // it.
    w.data().write_bit(true);
    const std::vector<uint8_t> data =
        row.registered ? convert_object_test::registered_payload() : std::vector<uint8_t>{1, 2, 3};
    // The data has no length before it. Its end follows from the end of the record's data, which
    // is why the bit count is checked below.
    for (uint8_t b : data) w.data().write_raw_char(b);
    w.handle(3, 0x51);
    w.handle(6, 0);  // a relative code keeps kind 0
    const RecordChunkOutput out = convert_object_test::convert(w, 499, convert_object_test::make_context());
    // The names come from the payload and the owner from the record's common data. The proxy
    // checks below do not apply to a wrapper, so the row ends here.
    if (row.registered) {
      const WrapperObject* wrapper = convert_object_test::only_object<WrapperObject>(out);
      ASSERT_NE(wrapper, nullptr);
      ASSERT_TRUE(wrapper->registered.has_value());
      EXPECT_EQ(wrapper->dxf_name, "MYCLASS");
      EXPECT_EQ(wrapper->class_name, "AcDbMyClass");
      EXPECT_EQ(wrapper->owner, 0x30u);
      continue;
    }
    const ProxyObject* proxy = convert_object_test::only_object<ProxyObject>(out);
    ASSERT_NE(proxy, nullptr) << int(row.version);
    EXPECT_EQ(proxy->class_id, 499) << "the proxy object's code, as DXF 90 gives it";
    EXPECT_EQ(proxy->application_class_id, 515);
    EXPECT_EQ(proxy->version, 0x17u);
    EXPECT_EQ(proxy->maintenance_version, 3u);
    EXPECT_EQ(proxy->drawing_format, 0x00030017);
    EXPECT_TRUE(proxy->flag);
    EXPECT_TRUE(proxy->dxf_data_flag) << "the data came in DXF form, as DXF 70 says";
    EXPECT_EQ(proxy->text, row.version >= DwgVersion::AC1018 ? "proxy text" : "");
    // Three bytes are 24 bits. A bit left unread before the data, or one read too many, would
    // change this number.
    EXPECT_EQ(proxy->data.bit_count, 24u);
    ASSERT_EQ(proxy->data.chunks.size(), 1u);
    EXPECT_EQ(proxy->data.chunks[0].bytes, (std::vector<uint8_t>{1, 2, 3}));
    ASSERT_GE(proxy->references.size(), 1u);
    EXPECT_EQ(proxy->references[0], (ProxyObjectReference{0x51, 2}));
  }
  // An R13 record that opens with the proxy's own code: the application's class follows, and no
  // format (its DXF form writes 90 499, 91 535 and no 95).
  RecordWriter w = convert_object_test::object_record(DwgVersion::AC1012);
  // In the rows above the first value is the application's class, 515. Here it is 499, the proxy's
  // own code, so the reader must notice this and take the next value, 535, as the class.
  w.data().write_bit_long(499);
  w.data().write_bit_long(535);
  for (uint8_t b : {1, 2, 3}) w.data().write_raw_char(b);
  const RecordChunkOutput out = convert_object_test::convert(w, 499, convert_object_test::make_context());
  const ProxyObject* proxy = convert_object_test::only_object<ProxyObject>(out);
  ASSERT_NE(proxy, nullptr);
  EXPECT_EQ(proxy->class_id, 499);
  EXPECT_EQ(proxy->application_class_id, 535);
  EXPECT_EQ(proxy->drawing_format, 0);
  EXPECT_EQ(proxy->version, 0u);
  // The full 24 bits must be left, which shows that none of the three bytes was taken for a
  // drawing format; format and version stay 0.
  EXPECT_EQ(proxy->data.bit_count, 24u);
}

}  // namespace korvidan

namespace korvidan {

// Reads a style with a single element and follows how the element's linetype is resolved. Older
// records give an index into the list of linetype names, newer ones a handle into a map, and a
// value that leads nowhere must fall back to BYLAYER rather than fail.
TEST(ConvertObject, MultilineStyleElementsAndFlags) {
  struct Row {
    DwgVersion version;
    int64_t linetype;  // an index before AC1032, a handle from it
    const char* want;
  };
  // Indices count from 0, so 1 is the second name in the list, CENTER. Index 0x7FFF stands for
  // ByLayer and is spelt that way, while index 5, past the end of a two-name list, and the unknown
  // handle 0x99 give BYLAYER in capitals. The comparison is by exact text, so the two spellings
  // must not be merged.
  const Row rows[] = {
      {DwgVersion::AC1015, 1, "CENTER"},     {DwgVersion::AC1015, 0x7FFF, "ByLayer"},
      {DwgVersion::AC1015, 5, "BYLAYER"},    {DwgVersion::AC1032, 0x14, "DASHED"},
      {DwgVersion::AC1032, 0x99, "BYLAYER"},
  };
  DwgBuildContext context = convert_object_test::make_context();
  // The list serves the rows with an index and the map those with a handle. DASHED is in both, yet
  // just the map knows it as 0x14.
  context.linetype_name_list = {Name("DASHED"), Name("CENTER")};
  context.linetype_names.emplace(0x14, Name("DASHED"));
  for (const Row& row : rows) {
    convert_object_test::RecordWriter w = convert_object_test::object_record(row.version);
    w.text("Rails");
    w.text("two rails");
    // 0x0212 is 0x200 + 0x10 + 0x02. Those three bits are expected to give the three flags checked
    // as true, and the other three checked flags must stay false.
    w.data().write_bit_short(0x0212);  // bits 1, 4 and 9
    w.data().write_cmc_color(256, row.version);
    w.data().write_bit_double(1.0);
    w.data().write_bit_double(0.5);
    // The number of elements, held in one byte. The offset, colour and linetype of the one element
    // follow.
    w.data().write_raw_char(1);
    w.data().write_bit_double(0.25);
    w.data().write_cmc_color(1, row.version);
    if (row.version >= DwgVersion::AC1032) {
      w.handle(5, static_cast<uint64_t>(row.linetype));
    } else {
      w.data().write_bit_short(static_cast<int16_t>(row.linetype));
    }
    const RecordChunkOutput out = convert_object_test::convert(w, 73, context);
    const MLineStyle* style = convert_object_test::only_object<MLineStyle>(out);
    ASSERT_NE(style, nullptr);
    EXPECT_EQ(style->name, "Rails");
    EXPECT_EQ(style->description, "two rails");
    EXPECT_TRUE(style->display_miters && style->start_square_cap && style->end_inner_arcs);
    EXPECT_FALSE(style->fill_on || style->start_round_cap || style->end_square_cap);
    ASSERT_EQ(style->elements.size(), 1u);
    EXPECT_EQ(style->elements[0].linetype, row.want) << int64_t{row.linetype};
    EXPECT_EQ(style->elements[0].offset, 0.25);
  }
}

// Checks two objects whose records hold parallel lists. Names and handles of a dictionary, and
// entities and sort handles of a sort table, are matched by position, so the order in each list
// has to be kept.
TEST(ConvertObject, DictionariesAndSortTables) {
  const DwgBuildContext context = convert_object_test::make_context();
  convert_object_test::ObjectCommonSpec spec;
  spec.reactors = {0x41};
  convert_object_test::RecordWriter w = convert_object_test::object_record(DwgVersion::AC1018, spec);
  w.data().write_bit_long(2);
  w.data().write_bit_short(3);  // cloning
  w.data().write_raw_char(1);   // hard owner
  w.text("ACAD_GROUP");
  // The first handle belongs to the first name: 0x60 goes with ACAD_GROUP and 0x61 with
  // ACAD_LAYOUT.
  w.handle(2, 0x60);
  w.text("ACAD_LAYOUT");
  w.handle(2, 0x61);
  const RecordChunkOutput out = convert_object_test::convert(w, 42, context);
  const Dictionary* dictionary = convert_object_test::only_object<Dictionary>(out);
  ASSERT_NE(dictionary, nullptr);
  EXPECT_EQ(dictionary->entries, (std::vector<DictionaryEntry>{{"ACAD_GROUP", 0x60}, {"ACAD_LAYOUT", 0x61}}));
  EXPECT_EQ(dictionary->cloning, 3);
  EXPECT_TRUE(dictionary->hard_owner);
  EXPECT_EQ(out.reactors.at(0x200), (std::vector<Handle>{0x41})) << "reactors stay in the batch's table";

  convert_object_test::RecordWriter sort = convert_object_test::object_record(DwgVersion::AC1018);
  sort.data().write_bit_long(3);
  // The sort handles are written into the data itself, right after their count, whereas the block
  // record and the entities go with the record's other handles. Using the handle call here would
  // put them in the wrong sequence.
  for (uint64_t sort_handle : {0x81u, 0x82u, 0x83u}) sort.data().write_handle_reference(5, sort_handle);
  sort.handle(4, 0x70);  // the block record it orders
  // Paired by position this gives 0x91 with 0x81, 0x92 with 0x82 and 0x91 again with 0x83. The
  // third pair replaces the first, so 0x91 ends with 0x83.
  for (uint64_t entity : {0x91u, 0x92u, 0x91u}) sort.handle(4, entity);
  const RecordChunkOutput sorted = convert_object_test::convert(sort, 127, context);
  const SortEntitiesTable* table = convert_object_test::only_object<SortEntitiesTable>(sorted);
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(table->sort_handle(0x91), Handle{0x83}) << "a later pair for the same entity wins";
  EXPECT_EQ(table->sort_handle(0x92), Handle{0x82});
  EXPECT_EQ(table->block_owner, 0x70u);
}

// An extension record keeps its cloning flag as the DXF reader does: 0 to 5 as written, others 0.
TEST(ConvertObject, ExtensionRecordsKeepTheirCloningFlag) {
  const DwgBuildContext context = convert_object_test::make_context();
  // The values cover both ends of the accepted range and one beyond each. The field is signed, so
  // -1 has to be refused as well as 7; a check against the upper limit alone would let it through.
  for (const auto& [written, kept] : {std::pair<int16_t, uint8_t>{3, 3}, {5, 5}, {0, 0}, {7, 0}, {-1, 0}}) {
    SCOPED_TRACE(written);
    convert_object_test::RecordWriter w = convert_object_test::object_record(DwgVersion::AC1018);
    w.data().write_bit_long(0);  // no data bytes
    w.data().write_bit_short(written);
    const RecordChunkOutput out = convert_object_test::convert(w, 79, context);
    const XRecord* xrecord = convert_object_test::only_object<XRecord>(out);
    ASSERT_NE(xrecord, nullptr);
    EXPECT_EQ(xrecord->cloning, kept);
  }
}

// The image size is stored as two doubles but kept as whole pixels, so the table tries fractions,
// values outside the range and one that is not a number. The raster variables at the end are a
// plain read of three values.
TEST(ConvertObject, ImageDefinitionsAndRasterVariables) {
  const DwgBuildContext context = convert_object_test::make_context();
  const struct {
    double width, height;
    uint8_t units;
    uint32_t pixels_wide, pixels_high;
    uint8_t kept_units;
  } cases[] = {
      {300.0, 168.0, 5, 300, 168, 5},
      {640.9, 480.2, 2, 640, 480, 2},
      {-3.0, 1e12, 3, 0, 4294967295u, 0},  // clamped to the pixel range; unnamed units give none
      {std::nan(""), 1.0, 0, 0, 1, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.width);
    RecordWriter w = convert_object_test::object_record(DwgVersion::AC1018);
    w.data().write_bit_long(0);  // class version
    w.data().write_2rd(c.width, c.height);
    w.text("C:/images/site plan.png");
    w.data().write_bit(true);
    // Units 2 and 5 are kept as written, while 3 is expected to become 0.
    w.data().write_raw_char(c.units);
    w.data().write_2rd(0.25, 0.5);
    const RecordChunkOutput out = convert_object_test::convert(w, 124, context);
    const ImageDefinition* definition = convert_object_test::only_object<ImageDefinition>(out);
    ASSERT_NE(definition, nullptr);
    EXPECT_EQ(definition->file_name, "C:/images/site plan.png");
    EXPECT_EQ(definition->owner, 0x30u);
    EXPECT_TRUE(definition->loaded);
    EXPECT_EQ(definition->width, c.pixels_wide);
    EXPECT_EQ(definition->height, c.pixels_high);
    EXPECT_EQ(definition->resolution_units, c.kept_units);
    EXPECT_EQ(definition->pixel_width, 0.25);
    EXPECT_EQ(definition->pixel_height, 0.5);
  }

  RecordWriter w = convert_object_test::object_record(DwgVersion::AC1018);
  w.data().write_bit_long(0);
  // The three values 0, 1 and 5 all differ, so a swap of two fields would be seen.
  w.data().write_bit_short(0);  // display frame
  w.data().write_bit_short(1);  // display quality
  w.data().write_bit_short(5);  // units
  const RecordChunkOutput out = convert_object_test::convert(w, 128, context);
  const RasterVariables* variables = convert_object_test::only_object<RasterVariables>(out);
  ASSERT_NE(variables, nullptr);
  EXPECT_EQ(variables->display_frame, 0);
  EXPECT_EQ(variables->display_quality, 1);
  EXPECT_EQ(variables->units, 5);
}

// Two unrelated objects: a colour with its name and book, and a clipping filter whose record has
// optional distances and two matrices.
TEST(ConvertObject, ColourBookColoursAndSpatialFilters) {
  const DwgBuildContext context = convert_object_test::make_context();
  RecordWriter colour = convert_object_test::object_record(DwgVersion::AC1018);
  colour.data().write_bit_short(0);
  // The low three bytes are red, green and blue: 0x10, 0x20 and 0x30. The top byte 0xC2 is not
  // part of the colour's channels. The cast is needed because the value is too large for a signed
  // 32-bit integer; its bits stay the same.
  colour.data().write_bit_long(static_cast<int32_t>(0xC2102030u));
  colour.data().write_raw_char(3);  // both names follow
  // The colour's name comes before the book's name. Both are texts, so nothing but this order
  // tells them apart.
  colour.text("Sky 12");
  colour.text("Site colours");
  const RecordChunkOutput coloured = convert_object_test::convert(colour, 129, context);
  const DbColor* book = convert_object_test::only_object<DbColor>(coloured);
  ASSERT_NE(book, nullptr);
  EXPECT_EQ(book->color, EntityColor::from_rgb(0x10, 0x20, 0x30));
  EXPECT_EQ(book->color_name, "Sky 12");
  EXPECT_EQ(book->book_name, "Site colours");

  RecordWriter w = convert_object_test::object_record(DwgVersion::AC1018);
  // The count of boundary points, two here; that many pairs follow.
  w.data().write_bit_short(2);
  w.data().write_2rd(0.0, 0.0);
  w.data().write_2rd(10.0, 5.0);
  w.data().write_3bd(0.0, 0.0, 1.0);
  w.data().write_3bd(1.0, 2.0, 3.0);
  w.data().write_bit_short(1);  // display the boundary
  // A clip flag of 1 is followed by its distance, 4.5. The back clip's flag is 0, so no distance
  // follows it and the matrices start at once. A reader that took a distance there anyway would
  // shift both matrices by one value.
  w.data().write_bit_short(1);  // a front clip
  w.data().write_bit_double(4.5);
  w.data().write_bit_short(0);  // no back clip
  // The first matrix holds 1 to 12, so a value in the wrong place, or rows read as columns, would
  // show.
  for (int i = 0; i < 12; ++i) w.data().write_bit_double(i + 1.0);
  // The second matrix is an identity of three rows by four columns: its ones stand at 0, 5 and 10,
  // where the row and column numbers are equal.
  for (int i = 0; i < 12; ++i) w.data().write_bit_double(i == 0 || i == 5 || i == 10 ? 1.0 : 0.0);
  const RecordChunkOutput out = convert_object_test::convert(w, 134, context);
  const SpatialFilter* filter = convert_object_test::only_object<SpatialFilter>(out);
  ASSERT_NE(filter, nullptr);
  EXPECT_EQ(filter->boundary, (std::vector<Vector2>{{0.0, 0.0}, {10.0, 5.0}}));
  EXPECT_EQ(filter->origin, (Vector3{1.0, 2.0, 3.0}));
  EXPECT_TRUE(filter->display_boundary);
  EXPECT_EQ(filter->front_clip_distance, std::optional<double>(4.5));
  EXPECT_FALSE(filter->back_clip_distance);
  Matrix4 rows;
  // Sets the twelve stored values and leaves the fourth row as Matrix4 makes it.
  for (std::size_t i = 0; i < 12; ++i) rows.m[i] = static_cast<double>(i + 1);
  EXPECT_EQ(filter->inverse_block_transform, rows) << "three rows read, the fourth (0, 0, 0, 1)";
  EXPECT_EQ(filter->clip_transform, Matrix4::identity());
}

namespace convert_object_test {

// The fields of an MLEADERSTYLE record, in the order the record stores them.
struct MLeaderStyleRecord {
  // The defaults are chosen per field and several are shared: MultileaderStyleKeepsEveryValue
  // expects exactly these numbers, and MultileaderStyleRules edits a few and depends on the rest.
  // A changed default has to be followed through both tests.
  int16_t content_type = 2;
  int16_t multileader_order = 1;
  int16_t leader_order = 0;
  int32_t maximum_points = 2;
  double first_angle = 0.25;
  double second_angle = 0.5;
  int16_t leader_type = 1;
  int16_t leader_color = 3;
  uint64_t linetype = 0x91;
  int32_t line_weight = 50;
  bool landing = true;
  double landing_gap = 2.0;
  bool dogleg = false;
  double dogleg_length = 8.0;
  std::string description = "Standard";
  uint64_t arrowhead = 0x92;
  double arrowhead_size = 0.3;
  std::string default_text = "Note";
  uint64_t text_style = 0x93;
  int16_t left = 3, right = 4, angle_type = 2, alignment = 2;
  int16_t text_color = 5;
  double text_height = 0.2;
  bool frame = true, align_left = false;
  double align_space = 4.0;
  uint64_t block = 0x94;
  int16_t block_color = 6;
  Vector3 block_scale{2.0, 3.0, 4.0};
  bool scale_enabled = true;
  double rotation = 0.75;
  bool rotation_enabled = false;
  int16_t connection = 1;
  double scale_factor = 1.5;
  bool annotative = false, property_changed = false;
  double break_size = 0.125;
  // These are declared, and written, in the order direction, bottom, top. Bottom and top have
  // different defaults, 9 and 8, so that reading them the wrong way round would show.
  int16_t direction = 0, bottom = 9, top = 8;  // stored from R2010
  bool trailing = true;                        // stored from AC1027
};

// Writes the record in stored order for the given version and converts it under code 123. The
// struct holds values for every version, but those a version does not store are left out here,
// which lets the tests check what the reader puts in their place.
RecordChunkOutput convert_mleader_style(DwgVersion version, const MLeaderStyleRecord& r) {
  RecordWriter w = object_record(version);
  auto& d = w.data();
  // From AC1024 the record opens with its own version number. If it were written for an older
  // version, or left out for a newer one, each later value would be read one field out of place.
  if (version >= DwgVersion::AC1024) d.write_bit_short(2);  // the style's version
  d.write_bit_short(r.content_type);
  d.write_bit_short(r.multileader_order);
  d.write_bit_short(r.leader_order);
  d.write_bit_long(r.maximum_points);
  d.write_bit_double(r.first_angle);
  d.write_bit_double(r.second_angle);
  d.write_bit_short(r.leader_type);
  d.write_cmc_color(r.leader_color, version);
  w.handle(5, r.linetype);
  d.write_bit_long(r.line_weight);
  d.write_bit(r.landing);
  d.write_bit_double(r.landing_gap);
  d.write_bit(r.dogleg);
  d.write_bit_double(r.dogleg_length);
  w.text(r.description);
  w.handle(5, r.arrowhead);
  d.write_bit_double(r.arrowhead_size);
  w.text(r.default_text);
  w.handle(5, r.text_style);
  for (int16_t v : {r.left, r.right, r.angle_type, r.alignment}) d.write_bit_short(v);
  d.write_cmc_color(r.text_color, version);
  d.write_bit_double(r.text_height);
  d.write_bit(r.frame);
  d.write_bit(r.align_left);
  d.write_bit_double(r.align_space);
  w.handle(5, r.block);
  d.write_cmc_color(r.block_color, version);
  d.write_3bd(r.block_scale.x, r.block_scale.y, r.block_scale.z);
  d.write_bit(r.scale_enabled);
  d.write_bit_double(r.rotation);
  d.write_bit(r.rotation_enabled);
  d.write_bit_short(r.connection);
  d.write_bit_double(r.scale_factor);
  d.write_bit(r.annotative);
  d.write_bit(r.property_changed);
  d.write_bit_double(r.break_size);
  // Fields that arrived later stand at the end, each behind the version that brought it. An AC1024
  // record has the three shorts but not the trailing flag; an AC1027 record has both.
  if (version >= DwgVersion::AC1024) {
    for (int16_t v : {r.direction, r.bottom, r.top}) d.write_bit_short(v);
  }
  if (version >= DwgVersion::AC1027) d.write_bit(r.trailing);
  return convert(w, 123, make_context());
}

}  // namespace convert_object_test

// Uses AC1027, where the record stores all of its fields, and traces the defaults into the style.
// Some values end up under names unlike those of the record, so the defaults in MLeaderStyleRecord
// are the key to reading the checks.
TEST(ConvertObject, MultileaderStyleKeepsEveryValue) {
  const convert_object_test::MLeaderStyleRecord r;
  const RecordChunkOutput out = convert_object_test::convert_mleader_style(DwgVersion::AC1027, r);
  const MLeaderStyle* style = convert_object_test::only_object<MLeaderStyle>(out);
  ASSERT_NE(style, nullptr);
  const MLeaderStyleSettings& s = style->spare_settings;
  EXPECT_EQ(style->handle, 0x200u);
  EXPECT_EQ(style->owner, 0x30u);
  EXPECT_EQ(style->name, "") << "the dictionary entry names the style";
  // The record's description, "Standard", goes to spare_text, while description receives the
  // default text, "Note".
  EXPECT_EQ(style->spare_text, "Standard");
  EXPECT_EQ(style->description, "Note");
  EXPECT_EQ(style->spare_handle1, Handle{0x91});
  EXPECT_EQ(style->spare_handle2, Handle{0x92});
  EXPECT_EQ(style->text_style_handle, Handle{0x93});
  EXPECT_EQ(style->spare_handle3, Handle{0x94});
  EXPECT_EQ(style->landing_gap, 2.0);
  EXPECT_EQ(style->dogleg_length, 8.0);
  EXPECT_EQ(style->arrowhead_size, 0.3);
  EXPECT_EQ(style->text_height, 0.2);
  // The order differs from the record's: align space 4.0, block scale 2, 3 and 4, then scale
  // factor 1.5 and rotation 0.75 last, although the rotation is stored before the scale factor.
  EXPECT_EQ(style->spare_reals, (std::array<double, 6>{4.0, 2.0, 3.0, 4.0, 1.5, 0.75}));
  EXPECT_EQ(style->break_gap, 0.125);
  // The two angles are kept as the bit patterns of doubles in integer fields, so they must be
  // turned back with bit_cast; an ordinary conversion would give a huge number instead of 0.25.
  EXPECT_EQ(std::bit_cast<double>(s.spare_value1), 0.25);
  EXPECT_EQ(std::bit_cast<double>(s.spare_value2), 0.5);
  EXPECT_EQ(s.leader_line_weight, LineWeight::of_value(50));
  EXPECT_EQ(s.leader_line_color, EntityColor::from_index(3));
  EXPECT_EQ(s.text_color, EntityColor::from_index(5));
  EXPECT_EQ(s.block_color, EntityColor::from_index(6));
  EXPECT_EQ(s.spare_value3, 2u);
  EXPECT_EQ(s.content_type, 2);
  EXPECT_EQ(s.leader_line_type, 1);
  EXPECT_EQ(s.text_angle_type, 2);
  EXPECT_EQ(s.text_alignment_type, 2);
  EXPECT_EQ(s.text_left_attachment, 3);
  EXPECT_EQ(s.text_right_attachment, 4);
  EXPECT_EQ(s.spare_value4, 9);
  EXPECT_EQ(s.spare_value5, 8);
  EXPECT_TRUE(s.landing_enabled);
  EXPECT_FALSE(s.dogleg_enabled);
  EXPECT_TRUE(s.text_frame_enabled);
  EXPECT_FALSE(s.annotative);
  // The whole value is compared, so it also shows that the flags with a false default, align left,
  // rotation and property override, leave their bits clear.
  EXPECT_EQ(s.spare_value6, kMLeaderStyleBlockScaleEnabled | kMLeaderStyleTrailingFlag);
  // Multileader order and connection are 1 in the defaults and set their bits; leader order and
  // direction are 0 and do not.
  EXPECT_EQ(s.spare_value7, kMLeaderStyleDrawMultiLeaderOrder | kMLeaderStyleBlockConnectionType);
  EXPECT_TRUE(out.reactors.empty());
}

// A table of single rules. Each row edits a default record, writes it for the version the rule
// needs and tests the resulting style, so a new rule needs a row and no new code.
TEST(ConvertObject, MultileaderStyleRules) {
  using Record = convert_object_test::MLeaderStyleRecord;
  // The two function pointers take lambdas without captures, so a row's check cannot refer to its
  // edit; values they share have to be written out in both.
  struct Row {
    const char* rule;
    DwgVersion version;
    void (*edit)(Record&);
    bool (*holds)(const MLeaderStyle&);
  };
  // Line weights are judged by their low 16 bits, read as signed: 0xFFFF is -1, ByLayer, and
  // 0x10023 leaves 0x23, which is 35.
  const Row rows[] = {
      {"line weight -2 is ByBlock", DwgVersion::AC1018, [](Record& r) { r.line_weight = -2; },
       [](const MLeaderStyle& m) { return m.spare_settings.leader_line_weight == LineWeight::by_block(); }},
      {"line weight 0xFFFF is ByLayer", DwgVersion::AC1018, [](Record& r) { r.line_weight = 0xFFFF; },
       [](const MLeaderStyle& m) { return m.spare_settings.leader_line_weight == LineWeight::by_layer(); }},
      {"line weight 0x2FFFD is Default: only the low 16 bits count", DwgVersion::AC1018,
       [](Record& r) { r.line_weight = 0x2FFFD; },
       [](const MLeaderStyle& m) {
         // 0x2FFFD loses its upper part and leaves 0xFFFD, which is -3 as a signed 16-bit number,
         // the next special value after ByBlock's -2.
         return m.spare_settings.leader_line_weight == LineWeight::default_weight();
       }},
      {"line weight 0x10023 keeps the value 35", DwgVersion::AC1018,
       [](Record& r) { r.line_weight = 0x10023; },
       [](const MLeaderStyle& m) { return m.spare_settings.leader_line_weight == LineWeight::of_value(35); }},
      {"handles 0 are absent", DwgVersion::AC1018,
       [](Record& r) { r.linetype = r.arrowhead = r.text_style = r.block = 0; },
       [](const MLeaderStyle& m) {
         // A handle of 0 must give an empty optional. Storing a handle with the value 0 would look
         // like a reference that is present.
         return !m.spare_handle1 && !m.spare_handle2 && !m.text_style_handle && !m.spare_handle3;
       }},
      {"content type 9 gives 2", DwgVersion::AC1018, [](Record& r) { r.content_type = 9; },
       [](const MLeaderStyle& m) { return m.spare_settings.content_type == 2; }},
      {"content type -1 gives 2", DwgVersion::AC1018, [](Record& r) { r.content_type = -1; },
       [](const MLeaderStyle& m) { return m.spare_settings.content_type == 2; }},
      {"content type 3 stays", DwgVersion::AC1018, [](Record& r) { r.content_type = 3; },
       [](const MLeaderStyle& m) { return m.spare_settings.content_type == 3; }},
      {"leader type 0 stays, text angle type 5 gives 1", DwgVersion::AC1018,
       [](Record& r) {
         // A leader type of 0 is valid and must not be mistaken for a missing value, whereas a
         // text angle type of 5 is out of range and falls back to 1.
         r.leader_type = 0;
         r.angle_type = 5;
       },
       [](const MLeaderStyle& m) {
         return m.spare_settings.leader_line_type == 0 && m.spare_settings.text_angle_type == 1;
       }},
      {"leader type 3 gives 1, text angle type 0 stays", DwgVersion::AC1018,
       [](Record& r) {
         // The row above with the roles exchanged: now the leader type is out of range and the
         // angle type is the valid 0.
         r.leader_type = 3;
         r.angle_type = 0;
       },
       [](const MLeaderStyle& m) {
         return m.spare_settings.leader_line_type == 1 && m.spare_settings.text_angle_type == 0;
       }},
      {"text alignment type 7 gives 0", DwgVersion::AC1018, [](Record& r) { r.alignment = 7; },
       [](const MLeaderStyle& m) { return m.spare_settings.text_alignment_type == 0; }},
      {"text alignment type 1 stays", DwgVersion::AC1018, [](Record& r) { r.alignment = 1; },
       [](const MLeaderStyle& m) { return m.spare_settings.text_alignment_type == 1; }},
      {"attachments above 10 give 1, 10 and 0 stay", DwgVersion::AC1024,
       [](Record& r) {
         // The accepted range is 0 to 10. 11 and -1 lie just outside it and give 1, while 10 and 0
         // are its ends and stay. The row needs AC1024, since older records do not store bottom
         // and top.
         r.left = 11;
         r.right = 10;
         r.bottom = -1;
         r.top = 0;
       },
       [](const MLeaderStyle& m) {
         const MLeaderStyleSettings& s = m.spare_settings;
         return s.text_left_attachment == 1 && s.text_right_attachment == 10 && s.spare_value4 == 1 &&
                s.spare_value5 == 0;
       }},
      {"attachments before R2010 are 0", DwgVersion::AC1021, [](Record&) {},
       [](const MLeaderStyle& m) {
         // The record struct holds 9 and 8, but AC1021 does not store them. The result must be 0
         // and not the fallback 1, which is meant for stored values out of range.
         return m.spare_settings.spare_value4 == 0 && m.spare_settings.spare_value5 == 0;
       }},
      {"orders, connection and direction are true only for 1", DwgVersion::AC1024,
       [](Record& r) {
         // A value of 2 is not zero and yet must count as false, so a plain test for non-zero
         // would fail here. Of the four, leader order and direction are 1, and the comparison of
         // the whole value shows that the other two bits stay clear.
         r.multileader_order = 2;
         r.leader_order = 1;
         r.connection = 0;
         r.direction = 1;
       },
       [](const MLeaderStyle& m) {
         return m.spare_settings.spare_value7 ==
                (kMLeaderStyleDrawLeaderOrder | kMLeaderStyleTextAttachmentDirection);
       }},
      {"the eighth flag read is the property override", DwgVersion::AC1018,
       [](Record& r) { r.property_changed = true; },
       [](const MLeaderStyle& m) {
         // The flags are read in the order landing, dogleg, frame, align left, block scale,
         // rotation, annotative, property override. The last two stand side by side, so this row
         // and the next set one each and check that the other stays clear.
         return !m.spare_settings.annotative &&
                (m.spare_settings.spare_value6 & kMLeaderStylePropertyOverridden) != 0;
       }},
      {"the seventh flag read is the annotative flag", DwgVersion::AC1018,
       [](Record& r) { r.annotative = true; },
       [](const MLeaderStyle& m) {
         return m.spare_settings.annotative &&
                (m.spare_settings.spare_value6 & kMLeaderStylePropertyOverridden) == 0;
       }},
      {"the flag of newer records is not read before AC1027", DwgVersion::AC1024, [](Record&) {},
       [](const MLeaderStyle& m) {
         // The default record has the trailing flag set, but an AC1024 record does not store it,
         // so the bit must stay clear and not be taken from whatever follows the data.
         return (m.spare_settings.spare_value6 & kMLeaderStyleTrailingFlag) == 0;
       }},
      {"align left, block scale and rotation flags", DwgVersion::AC1018,
       [](Record& r) {
         r.align_left = true;
         r.scale_enabled = false;
         r.rotation_enabled = true;
       },
       [](const MLeaderStyle& m) {
         // Turning the block scale off and the other two on gives exactly two bits. AC1018 has no
         // trailing flag, so no further bit may appear.
         return m.spare_settings.spare_value6 ==
                (kMLeaderStyleAlwaysAlignTextLeft | kMLeaderStyleBlockRotationEnabled);
       }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.rule);
    // A new record for each row keeps an edit from reaching the next rule.
    Record record;
    row.edit(record);
    const RecordChunkOutput out = convert_object_test::convert_mleader_style(row.version, record);
    const MLeaderStyle* style = convert_object_test::only_object<MLeaderStyle>(out);
    // Stops the test when no style came out, because the row's check below uses the pointer
    // without testing it.
    ASSERT_NE(style, nullptr);
    EXPECT_TRUE(row.holds(*style));
  }
}

}  // namespace korvidan
