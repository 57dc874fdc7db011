// Curves written both as DWG records and as DXF groups read alike, field by field.

#include <gtest/gtest.h>

#include "korvidan/document/document.h"
#include "testing/twin_fixture.h"

namespace korvidan {
namespace curves_twin_test {

using orvane::testing::DxfBuilder;
using orvane::testing::EntityCommonSpec;
using orvane::testing::RecordWriter;
using orvane::testing::SectionFixture;

constexpr uint16_t kLineType = 19;

// The common data of the entity record 0x2A.
EntityCommonSpec common_2a() {
  EntityCommonSpec spec;
  spec.handle = 0x2A;
  return spec;
}

TEST(CurvesTwin, ALineWithThicknessAndATiltedNormalReadsAlikeFromBothFormats) {
  SectionFixture section(DwgVersion::AC1015);
  RecordWriter w = orvane::testing::entity_writer(DwgVersion::AC1015, common_2a());
  auto& d = w.data();
  d.write_bit(false);  // z values follow
  d.write_raw_double(1.5);
  d.write_bit_double_with_default(4.0, 1.5);
  d.write_raw_double(-2.0);
  d.write_bit_double_with_default(6.25, -2.0);
  d.write_raw_double(0.5);
  d.write_bit_double_with_default(3.0, 0.5);
  d.write_bit(false);  // thickness follows
  d.write_bit_double(0.75);
  d.write_bit_extrusion(0.0, 0.6, 0.8, DwgVersion::AC1015);
  section.add_raw(0x2A, w.finish(kLineType));

  DxfBuilder line;
  line.add(0, "LINE").add(5, "2A").add(100, "AcDbEntity").add(8, "0").add(100, "AcDbLine");
  line.add_real(39, 0.75)
      .add_point(10, 1.5, -2.0, 0.5)
      .add_point(11, 4.0, 6.25, 3.0)
      .add_point(210, 0.0, 0.6, 0.8);

  const auto twins = orvane::testing::compare_twins(section, line, 0x2A);
  EXPECT_TRUE(twins.message.empty()) << twins.message;
}

}  // namespace curves_twin_test
}  // namespace korvidan
