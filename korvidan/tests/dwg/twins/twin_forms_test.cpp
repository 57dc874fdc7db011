// The helpers the twin tests compare with: an object that the DWG read holds in a form of its own is
// compared in the DXF read's form, with what that form has no member for kept as fields of its own;
// dates compare to the precision the files hold them to.

#include <numbers>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "korvidan/document/document.h"
#include "testing/model_dump.h"
#include "testing/record_compare.h"
#include "testing/record_writer.h"
#include "testing/twin_forms.h"

namespace korvidan {
namespace twin_forms_test {

using orvane::testing::RecordFields;

// The value of the field at `path`, or none.
std::optional<std::string> value_at(const RecordFields& fields, std::string_view path) {
  for (const orvane::testing::DumpField& f : fields.fields) {
    if (f.path == path) return f.value;
  }
  return std::nullopt;
}

// The fields the twin tests compare of an associative object that the DWG read holds as `dwg`.
RecordFields twin_fields_of(Handle handle, dwg_class::DwgAssocObject dwg) {
  AssociativeObject object{.handle = handle};
  object.dwg.emplace(std::move(dwg));
  return orvane::testing::twin_object_fields(Object(object));
}

// A dependency of the associative framework as the DWG read holds it: its number, its handle and
// the file's version, which the DXF form of the record has no member for.
TEST(TwinForms, DwgFormTurnsIntoTheDxfFormAndKeepsWhatHasNoPlace) {
  dwg_class::assoc::Dependency dependency;
  dependency.header.version = 2;
  dependency.header.int_a = 7;
  dependency.header.handle_a = 0x1F;
  dwg_class::DwgAssocObject dwg;
  dwg.owner = 0x3F;
  dwg.dxf_name = "ACDBASSOCDEPENDENCY";
  dwg.version = DwgVersion::AC1032;
  dwg.record.value = dependency;
  const RecordFields fields = twin_fields_of(0x40, std::move(dwg));
  EXPECT_EQ(value_at(fields, "record.data"), "alternative 1");
  EXPECT_EQ(value_at(fields, "record.data<1>.dependency.version"), "2");
  EXPECT_EQ(value_at(fields, "record.data<1>.dependency.int90_b"), "7");
  EXPECT_EQ(value_at(fields, "record.data<1>.dependency.handle330_a"), "31");
  EXPECT_EQ(value_at(fields, "record.object_name"), "\"ACDBASSOCDEPENDENCY\"");
  EXPECT_EQ(value_at(fields, "record.owner"), "63");
  EXPECT_EQ(value_at(fields, "record.handle"), "64") << "the DXF form repeats the object's handle";
  EXPECT_EQ(value_at(fields, "dwg"), "none");
  EXPECT_EQ(value_at(fields, "dwg.version"), "8") << "AC1032, which the DXF form has no member for";
  EXPECT_EQ(value_at(fields, "dwg.record.value<0>.header.int_a"), std::nullopt) << "turned into int90_b";

  // A kind that has no DXF form here stays in its DWG form, where it differs from the other read's.
  dwg_class::assoc::ArrayParameters parameters;
  parameters.int_a = 3;
  dwg_class::DwgAssocObject array_dwg;
  array_dwg.record.value = parameters;
  const RecordFields kept = twin_fields_of(0x41, std::move(array_dwg));
  EXPECT_EQ(value_at(kept, "record"), "none");
  EXPECT_EQ(value_at(kept, "dwg.record.value<21>.int_a"), "3");

  // An ASM-body parameter gives the DXF form its own number and its SAT text; the modeler part's
  // wireframe, which a DXF file does not write, stays in the DWG form.
  dwg_class::assoc::AsmBodyActionParam body;
  body.param.int_c = 5;
  body.body.acis.sat_text = "700 0 1 0";
  body.body.isoline_count = 4;
  dwg_class::DwgAssocObject body_dwg;
  body_dwg.record.value = body;
  const RecordFields body_fields = twin_fields_of(0x42, std::move(body_dwg));
  EXPECT_EQ(value_at(body_fields, "record.data"), "alternative 21");
  EXPECT_EQ(value_at(body_fields, "record.data<21>.#0.own_int90"), "5");
  EXPECT_EQ(value_at(body_fields, "record.data<21>.#0.acis_text"), "\"700 0 1 0\"");
  EXPECT_EQ(value_at(body_fields, "dwg.record.value<20>.body.isoline_count"), "4");
  EXPECT_EQ(value_at(body_fields, "dwg.record.value<20>.body.acis.sat_text"), std::nullopt);
}

// A data table of a real, an integer and a handle column, in the DWG form and in the DXF form that a
// DXF of the same table reads into: the two compare alike, cell by cell, and a cell that differs is a
// difference of that cell.
TEST(TwinForms, DataTableComparesInTheDxfFormCellByCell) {
  const auto cells = [](DataTableCell a, DataTableCell b) { return std::vector<DataTableCell>{a, b}; };
  dwg_class::DataTable dwg_table{.flags = 2, .row_count = 2, .name = "T", .columns = {}};
  dwg_table.columns.push_back({.value_type = 2, .name = "R", .cells = cells({1.5}, {2.5})});
  dwg_table.columns.push_back({.value_type = 1, .name = "I", .cells = cells({int32_t{7}}, {int32_t{8}})});
  dwg_table.columns.push_back({.value_type = 6, .name = "H", .cells = cells({Handle{0x49}}, {Handle{0x4A}})});
  ExtendedObject dwg;
  dwg.handle = 0x50;
  dwg.owner = 0x4F;
  dwg.record.emplace(dwg_class::MiscObjectRecord{.value = dwg_table});

  dxf_objects::DataTable dxf_table{.version = 2, .row_count = 2, .name = "T", .columns = {}};
  dxf_table.columns.push_back({.column_type = 2, .name = "R", .cells = cells({1.5}, {2.5})});
  dxf_table.columns.push_back({.column_type = 1, .name = "I", .cells = cells({int32_t{7}}, {int32_t{8}})});
  dxf_table.columns.push_back(
      {.column_type = 6, .name = "H", .cells = cells({Handle{0x49}}, {Handle{0x4A}})});
  ExtendedObject dxf;
  dxf.handle = 0x50;
  dxf.owner = 0x4F;
  dxf_objects::RenderViewObject render;
  render.kind = dxf_table;
  render.handle = 0x50;
  render.owner_handle = 0x4F;
  dxf.render.emplace(std::move(render));

  const RecordFields dwg_fields = orvane::testing::twin_object_fields(Object(dwg));
  EXPECT_EQ(value_at(dwg_fields, "render.kind<28>.columns[2].cells[1].value<2>"), "74");
  EXPECT_TRUE(
      orvane::testing::record_differences(dwg_fields, orvane::testing::twin_object_fields(Object(dxf)))
          .empty());

  std::get<dxf_objects::DataTable>(dxf.render->kind).columns[1].cells[1] = {int32_t{9}};
  const auto found =
      orvane::testing::record_differences(dwg_fields, orvane::testing::twin_object_fields(Object(dxf)));
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].path, "render.kind<28>.columns[1].cells[1].value<0>");
}

// A print configuration that a dictionary owns, as the DWG read keeps it (the record's bytes) and as the
// DXF read keeps it (its groups, the numbers right-aligned and the graphics in two groups): the DWG
// record turns into the same groups, and what its DXF does not write (the first number and the bits
// after the two numbers) stays apart.
TEST(TwinForms, PrintConfigurationRecordTurnsIntoItsGroups) {
  Document document = Document::with_version(DwgVersion::AC1018);
  Layer walls;
  walls.name = "Walls";
  walls.handle = 0x11;
  document.layers.add_unique(walls);
  for (const DwgVersion version : {DwgVersion::AC1015, DwgVersion::AC1018, DwgVersion::AC1021}) {
    SCOPED_TRACE(orvane::testing::version_name(version));
    orvane::testing::EntityCommonSpec spec;
    spec.handle = 0x359;
    spec.entity_mode = 0;
    spec.owner = 0x358;
    spec.reactors = {0x358};
    spec.layer = 0x11;
    spec.graphics = std::vector<uint8_t>{8, 0, 0, 0, 0, 0, 0, 0x2A};
    orvane::testing::RecordWriter writer(version);
    orvane::testing::write_entity_common(writer, spec);
    writer.data().write_bit_short(2);
    writer.data().write_bit_short(0);
    writer.data().write_bit_short(2);  // the rest: 01 00000010, then AB CD
    writer.data().write_raw_char(0xAB);
    writer.data().write_raw_char(0xCD);
    UnknownObject dwg;
    dwg.name = Name("LAYOUTPRINTCONFIG");
    dwg.handle = 0x359;
    dwg.owner = 0x358;
    dwg.dwg_record.emplace();
    dwg.dwg_record->bytes = writer.body(520).first;
    dwg.dwg_record->version = static_cast<uint8_t>(version);

    UnknownObject dxf;
    dxf.name = Name("LAYOUTPRINTCONFIG");
    dxf.handle = 0x359;
    dxf.owner = 0x358;
    dxf.pairs = std::vector<std::pair<int32_t, std::string>>{
        {102, "{ACAD_REACTORS"}, {330, "358"},      {102, "}"},
        {100, "AcDbEntity"},     {8, "Walls"},      {92, "        8"},
        {310, "08000000"},       {310, "0000002A"}, {100, "CAcLayoutPrintConfig"},
        {93, "        0"}};

    const auto found =
        orvane::testing::record_differences(orvane::testing::twin_object_fields(Object(dwg), &document),
                                            orvane::testing::twin_object_fields(Object(dxf), &document));
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0].path, "dwg.first_number");
    EXPECT_EQ(found[0].dwg, "2");
    EXPECT_EQ(found[1].path, "dwg.rest");
    EXPECT_EQ(found[1].dwg, "40AAF340 (26 bits)");
  }
}

// Dates and times in days that a file holds to a coarser precision compare to it; other numbers at the
// 16 significant digits a DXF writes.
TEST(TwinForms, DatesCompareToTheirPrecision) {
  constexpr double kMillisecond = 1.0 / 86400000;
  struct Case {
    double dwg;
    double dxf;
    double precision;  // 0: not a date
    bool agree;
    const char* why;
  } cases[] = {
      {2456795.385561343, 2456795.156394676, kMillisecond, false, "five and a half hours apart"},
      {2456795.385561343, 2456795.385561343 + 0.4 * kMillisecond, kMillisecond, true,
       "within half a millisecond"},
      {2456795.385561343, 2456795.385561343 + 0.6 * kMillisecond, kMillisecond, false,
       "beyond half a millisecond"},
      {2454082.908383380, 2454082.908383, 1e-6, true, "a DXF that writes six decimals"},
      {2456795.385561343, 2456795.385561343 + 0.4 * kMillisecond, 0.0, false,
       "not a date: at the 16 significant digits a DXF writes"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    const RecordFields dwg{"XRecord", {{"value", "a", c.dwg, false}}};
    const RecordFields dxf{"XRecord", {{"value", "b", c.dxf, false}}};
    orvane::testing::CompareRules rules;
    rules.date_precision = [&c](std::string_view) { return c.precision; };
    EXPECT_EQ(orvane::testing::record_differences(dwg, dxf, rules).empty(), c.agree);
  }
}

// Numbers agree when the DXF's is what a DXF reader reads back from digits that a DXF writes for the
// DWG's: 16 significant digits, or 16 decimals, within a unit of their last digit (cut or rounded), the
// reader giving the double nearest to them; an angle that a DXF writes in degrees at the digits of its
// degrees, which the reader multiplies by 0.017453292519943295, and at those alone. A row of the twin
// test may let numbers lie further off (`units`).
TEST(TwinForms, NumbersCompareAtTheDigitsADxfWrites) {
  constexpr double kRadiansPerDegree = 0.017453292519943295;
  struct Case {
    double dwg;
    double dxf;
    bool angle;
    bool agree;
    const char* why;
    double units = 1.0;
  } cases[] = {
      {0.0, 1e-9, false, false, "a knot tolerance of 0 and of 1e-9"},
      {0.0, 1e-10, false, false, "a control tolerance of 0 and of 1e-10"},
      {0.1 + 0.2, 0.3, false, true, "0.30000000000000004 is written 0.3000000000000000"},
      {1.0000000000000004, 1.0, false, true, "1.0000000000000004 is written 1.000000000000000"},
      {1.0, 1.0000000000000004, false, false, "1.0 is written whole: its double read back is 1.0"},
      {1.0, 1.000000000000002, false, false, "two units of the 16th digit apart"},
      {487.19489088771149, 487.1948908877114, false, true, "a radius cut after its 16th digit"},
      {9.000000000000002, 9.000000000000008, false, false, "six units of the 16th digit of a number near 9"},
      {84.69406211131027, 84.69406211131033, false, false, "a view centre six units of its 16th digit apart"},
      {8752.3643759707629, 8752.3643759707611, false, true,
       "cut to 8752.364375970762, whose nearest double lies below it"},
      {571.5, 571.4999999999999, false, true, "one unit of the 16th digit below a number it holds whole"},
      {9471.2325206174, 9471.232520617398, false, false,
       "1.13 units of the 16th digit off, which the last bit of the double would have passed"},
      {9471.2325206174, 9471.232520617398, false, true, "the same within 1.6 units", 1.6},
      {86.741563606561286, 86.74156360656127, false, false, "1.58 units of the 16th digit off"},
      {2.0024208265916279, 114.7302621727979 * kRadiansPerDegree, true, true, "an angle written in degrees"},
      {12.345678901234569 * std::numbers::pi / 180, 12.34567890123456 * kRadiansPerDegree, true, true,
       "an angle whose degrees are cut after their 16th digit, which lies further off in its radians"},
      {12.345678901234569 * std::numbers::pi / 180, 12.34567890123456 * kRadiansPerDegree, false, false,
       "the same numbers in a field that holds no angle: beyond a unit of the 16th decimal"},
      {1.1652649269650808, 1.16526492696508, false, true, "an arc dimension's angle, written in radians"},
      {1.1652649269650808, 1.16526492696508, true, false,
       "the same numbers taken for degrees: the digits of their radians do not count"},
      {2456795.1563936696, 2456795.156393669, false, true, "a date written with nine decimals"},
      {2456795.156393669, 2456795.156393674, false, false, "a date five units of its 16th digit apart"},
      {-1000.0000000000004, -1000.0, false, true, "a power of ten, whose 16th digit is the 12th decimal"},
      {1000.0, 1000.000000000002, false, false, "two units of the 16th digit of 1000"},
      {-0.00027463724868679, -0.0002746372486868, false, true, "a number below 1 written with 16 decimals"},
      {-0.036041372146852574, -0.03604137214685257, false, true,
       "a number below 0.1 written with 16 significant digits (17 decimals)"},
      {0.0, 2e-16, false, false, "two units of the 16th decimal"},
      {1e-300, 0.0, false, true, "a tiny number, whose 16 decimals are all 0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    if (c.units != 1.0) {
      EXPECT_EQ(orvane::testing::written_within_units(c.dwg, c.dxf, c.units), c.agree);
      continue;
    }
    EXPECT_EQ(c.angle ? orvane::testing::same_angle_as_written(c.dwg, c.dxf)
                      : orvane::testing::same_number_as_written(c.dwg, c.dxf),
              c.agree);
    const RecordFields dwg{"Arc", {{"start_angle", "a", c.dwg, false}}};
    const RecordFields dxf{"Arc", {{"start_angle", "b", c.dxf, false}}};
    orvane::testing::CompareRules rules;
    rules.in_degrees = [&c](std::string_view) { return c.angle; };
    EXPECT_EQ(orvane::testing::record_differences(dwg, dxf, rules).empty(), c.agree);
  }
}

// Annotation context data that the DWG read decodes is compared in the DXF form; what that form has no
// member for (a leader's fourth point, its flags after the first) stays a field of its own.
TEST(TwinForms, ContextDataKeepsWhatItsDxfFormHasNoMemberFor) {
  DecodedContextData leader;
  leader.handle = 0x783;
  leader.owner = 0x782;
  leader.kind = ContextDataKind::Leader;
  leader.version = 4;
  leader.is_default = true;
  leader.scale = 0xB7;
  leader.fields.vertices = {{1, 2, 0}, {3, 4, 0}};
  leader.fields.first_point = {1, 0, 0};
  leader.fields.third_point = {0, -0.09, 0};
  leader.fields.flags = {true, true};
  leader.fields.fourth_point = {5, 6, 7};
  const RecordFields fields = orvane::testing::twin_object_fields(Object(leader));
  EXPECT_EQ(fields.kind, "ObjectContextData");
  EXPECT_EQ(value_at(fields, "version"), "4");
  EXPECT_EQ(value_at(fields, "annotation_scale"), "183");
  EXPECT_EQ(value_at(fields, "fields<7>.points[1].x"), "3");
  EXPECT_EQ(value_at(fields, "fields<7>.point_13.y"), "-0.09");
  EXPECT_EQ(value_at(fields, "fields<7>.flag_290"), "true");
  EXPECT_EQ(value_at(fields, "fields.fourth_point.z"), "7") << "no member of the DXF form";
  EXPECT_EQ(value_at(fields, "fields.flags[0]"), "true") << "the second flag, which the DXF form has not";
  EXPECT_EQ(value_at(fields, "fields.vertices[1].x"), std::nullopt) << "turned into the points";
  EXPECT_EQ(value_at(fields, "scale"), std::nullopt) << "turned into the annotation scale";

  // Every field of a text's context data has its member: nothing is left.
  DecodedContextData text;
  text.kind = ContextDataKind::Text;
  text.fields.rotation = 0.5;
  text.fields.insertion_point = {1, 2};
  for (const orvane::testing::DumpField& f : orvane::testing::twin_object_fields(Object(text)).fields)
    EXPECT_FALSE(f.path.starts_with("fields.")) << f.path << " = " << f.value;
}

}  // namespace twin_forms_test
}  // namespace korvidan
