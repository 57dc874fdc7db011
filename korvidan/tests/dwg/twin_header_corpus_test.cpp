// The DWG and DXF reads of one drawing hold the same header. Every drawing of the corpus that has a
// DWG and a DXF file (testing/twin_corpus.h) is read twice, and every variable of the two headers
// (testing/header_dump.h) is compared: numbers at the digits a DXF writes (16 significant digits),
// dates and times to the millisecond, everything else exactly. A variable may differ
// only where kHeaderExemptions says why (that table is the whole list of what the project accepts as a
// difference between the two headers); a failure names the drawing, the variable and both values.
//
// ORVANE_PRINT_TWIN_FIGURES=1 prints the figures: variables compared, those that differ (per
// drawing and in all), and how many differences each row of the table excused.

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "korvidan/document/document.h"
#include "korvidan/support/dwg_version.h"
#include "testing/corpus.h"
#include "testing/header_dump.h"
#include "testing/record_compare.h"
#include "testing/twin_corpus.h"

namespace korvidan {
namespace twin_header_corpus_test {

using orvane::testing::kResavedDxf;
using orvane::testing::RecordDifference;
using orvane::testing::RecordFields;

// One row of the table: the variables it covers (a name of testing/header_dump.h; "extmin" covers
// "extmin.x" and the other coordinates), why the two reads differ there, for a row about drawings
// whose two files were saved apart those drawings (none: every drawing), and the last version of the
// DWG file it holds for.
struct HeaderRow {
  std::vector<std::string_view> variables;
  std::string_view reason;
  std::vector<std::string_view> drawings = {};
  DwgVersion up_to = DwgVersion::AC1032;
  // A condition on the two headers that the reason states, where it states one.
  bool (*when)(const HeaderVariables& dwg, const HeaderVariables& dxf) = nullptr;
};

// The creation dates lie a time zone apart: a whole number of quarter hours, at most 14 hours, give or
// take the second to which the saving program rounds the one it works out from the other.
bool created_a_zone_apart(const HeaderVariables& dwg, const HeaderVariables& dxf) {
  const double hours = (dxf.tdcreate - dwg.tdcreate) * 24;
  const double quarters = hours * 4;
  return std::fabs(hours) <= 14 && std::fabs(quarters - std::round(quarters)) / 4 <= 1.0 / 3600;
}

// The variables that hold the name of a record (a style, a layer, a linetype, a block, a UCS, a scale),
// which the drawing compares without case.
constexpr std::string_view kNameVariables[] = {
    "cmlstyle", "celtype", "clayer",    "textstyle", "dimstyle", "ctablestyle", "cmleaderstyle", "dimblk",
    "dimblk1",  "dimblk2", "dimldrblk", "ucsname",   "pucsname", "ucsbase",     "cannoscale"};

// The variables that hold a date or a time in days (the dates the drawing was created and last saved,
// the time spent in it and the user timer): a DWG header stores each as a day and its milliseconds, a
// DXF header writes nine decimals, so they compare to the millisecond.
constexpr std::string_view kDateVariables[] = {"tdcreate", "tdupdate", "tdindwg", "tdusrtimer"};

// What the project accepts as a difference between the DWG and the DXF header of one drawing.
// clang-format off
const std::vector<HeaderRow> kHeaderExemptions = {
    // Variables that only one format stores.
    {{"measurement"}, "only a DXF header stores $MEASUREMENT; the DWG header section has no field for it"},
    {{"viewport_entity_header_control_handle", "viewport_entity_header_handle"},
     "the viewport entity headers, which only a DWG header of R13 to R2000 names (the DWG read of a later "
     "version holds 0); DXF has no such records, and its read keeps a new document's handles"},
    {{"material_dictionary_handle", "color_dictionary_handle"},
     "a DWG header names the material and colour dictionaries from R2004 on; the DXF twin of an R13 to "
     "R2000 DWG, written by a later release, lists them in its named-object dictionary, where its read finds "
     "them",
     {}, DwgVersion::AC1015},
    {{"visualstyle_dictionary_handle"},
     "a DWG header names the visual style dictionary from R2007 on; the DXF twin of an older DWG, written by "
     "a later release, holds it",
     {}, DwgVersion::AC1018},
    {.variables = {"layout_dictionary_handle", "plotsettings_dictionary_handle"},
     .reason = "a DWG header names the layout and plot settings dictionaries from R2000 on; the DXF twin of "
               "an R13 or R14 DWG, saved apart by a later release in the drawing's own format, lists them in "
               "its named-object dictionary (ACAD_LAYOUT, ACAD_PLOTSETTINGS), where its read finds them",
     .up_to = DwgVersion::AC1014,
     .when = [](const HeaderVariables& dwg, const HeaderVariables&) {
       return dwg.layout_dictionary_handle == 0 && dwg.plotsettings_dictionary_handle == 0;
     }},
    // Values that the saving program writes apart in the two files.
    {{"handseed"},
     "the next free handle: the saving program numbers the records of the DXF file apart (it holds records "
     "the DWG does not), and each read raises the seed past the handles it holds"},
    {{"tdindwg", "tdusrtimer"},
     "the time spent in the drawing and the user timer, which grow between the two saves of one drawing"},
    {.variables = {"tdcreate"},
     .reason = "the date the drawing was created: a DWG header holds it in universal time, a DXF header in "
               "the local time of the machine that saved it ($TDCREATE; the DXF read drops the universal "
               "$TDUCREATE beside it, which holds the DWG's date)",
     .when = created_a_zone_apart},
    {{"tdupdate"},
     "the date of the last save, which each of the two saves of one drawing sets (and which, as the "
     "creation date, a DWG header holds in universal time and a DXF header in local time)"},
    {.variables = {"dimaltf"},
     .reason = "the DXF of this drawing writes its numbers with six decimals: 25.4 for the 25.3999996185 its "
               "DWG holds",
     .drawings = {"2000_PolyLine2D"},
     .when = [](const HeaderVariables& dwg, const HeaderVariables& dxf) {
       return orvane::testing::same_number_as_written(std::round(dwg.dimaltf * 1e6) / 1e6, dxf.dimaltf);
     }},
    // Drawings whose two files were saved apart.
    {{"extmin", "extmax"},
     "the extents that the program that saved each file computed: the DXF was saved apart", kResavedDxf},
    {{"lastsavedby"}, "the user who saved each file: the DXF was saved apart", kResavedDxf},
    {.variables = {"extmax"},
     .reason = "the X of the drawing's extents, whose 16th digit the DXF of these drawings writes more than "
               "one unit, and at most 1.6 units, off the number its DWG holds (860276.0217899824 written "
               "860276.0217899826): the program that saved them errs so in the last digit it writes, as in "
               "numbers of their records",
     .drawings = {"example_2004", "example_2007", "example_2010", "example_2013"},
     .when = [](const HeaderVariables& dwg, const HeaderVariables& dxf) {
       return orvane::testing::same_number_as_written(dwg.extmax.y, dxf.extmax.y) &&
              orvane::testing::same_number_as_written(dwg.extmax.z, dxf.extmax.z) &&
              orvane::testing::written_within_units(dwg.extmax.x, dxf.extmax.x, 1.6);
     }},
    {{"attdia"}, "whether attributes are entered in a dialog, a setting of the program that saved each file: "
     "the DXF was saved apart", {"example_r14"}},
    {.variables = {"dwgcodepage"},
     .reason = "the name of the drawing's code page, which the DXF of this drawing, saved apart, writes in "
               "lower case",
     .drawings = {"example_r13"},
     .when = [](const HeaderVariables& dwg, const HeaderVariables& dxf) {
       return std::ranges::equal(dwg.dwgcodepage, dxf.dwgcodepage, [](char a, char b) {
         return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
       });
     }},
};
// clang-format on

bool names(std::string_view variable, std::string_view field) {
  return field == variable ||
         (field.size() > variable.size() && field.starts_with(variable) && field[variable.size()] == '.');
}

const HeaderRow* row_for(std::string_view drawing, DwgVersion version, std::string_view field,
                         const HeaderVariables& dwg, const HeaderVariables& dxf) {
  for (const HeaderRow& row : kHeaderExemptions) {
    if (!row.drawings.empty() &&
        std::find(row.drawings.begin(), row.drawings.end(), drawing) == row.drawings.end())
      continue;
    if (version > row.up_to) continue;
    if (row.when != nullptr && !row.when(dwg, dxf)) continue;
    for (const std::string_view variable : row.variables) {
      if (names(variable, field)) return &row;
    }
  }
  return nullptr;
}

TEST(TwinHeaderCorpus, DwgAndDxfReadsOfOneDrawingHoldTheSameHeader) {
  const auto twins = orvane::testing::twin_drawings();
  if (twins.empty()) GTEST_SKIP() << orvane::testing::kCorpusMissing;
  const bool print = std::getenv("ORVANE_PRINT_TWIN_FIGURES") != nullptr;
  std::size_t compared = 0;
  std::size_t differing = 0;
  std::size_t unexplained = 0;
  std::map<const HeaderRow*, std::size_t> use;
  std::map<std::string, std::size_t> differing_by_variable;
  for (const auto& [dwg_path, dxf_path] : twins) {
    const std::string drawing = dwg_path.stem().string();
    SCOPED_TRACE(drawing);
    const std::optional<Document> dwg = orvane::testing::read_dwg_file(dwg_path);
    const std::optional<Document> dxf = orvane::testing::read_dxf_file(dxf_path);
    ASSERT_TRUE(dwg && dxf) << "one of the twins does not read";
    const RecordFields dwg_fields = orvane::testing::header_fields(dwg->header);
    const RecordFields dxf_fields = orvane::testing::header_fields(dxf->header);
    orvane::testing::CompareRules rules;
    rules.is_name = [](std::string_view variable) {
      return std::find(std::begin(kNameVariables), std::end(kNameVariables), variable) !=
             std::end(kNameVariables);
    };
    rules.date_precision = [](std::string_view variable) {
      constexpr double kMillisecond = 1.0 / 86400000;
      const bool date = std::find(std::begin(kDateVariables), std::end(kDateVariables), variable) !=
                        std::end(kDateVariables);
      return date ? kMillisecond : 0.0;
    };
    const std::vector<RecordDifference> found =
        orvane::testing::record_differences(dwg_fields, dxf_fields, rules);
    compared += dwg_fields.fields.size();
    differing += found.size();
    for (const RecordDifference& d : found) {
      ++differing_by_variable[d.path];
      if (const HeaderRow* row = row_for(drawing, dwg->version, d.path, dwg->header, dxf->header)) {
        ++use[row];
        continue;
      }
      ++unexplained;
      ADD_FAILURE() << drawing << ": header variable " << d.path << ": DWG "
                    << orvane::testing::described(d.dwg, d.dwg_number) << ", DXF "
                    << orvane::testing::described(d.dxf, d.dxf_number);
    }
    if (print) {
      std::printf("[ header ] %-26s %zu variables, %zu differ\n", drawing.c_str(), dwg_fields.fields.size(),
                  found.size());
    }
  }
  if (print) {
    std::printf("[ header ] %-26s %zu variables compared, %zu differ\n", "all twins", compared, differing);
    for (const auto& [variable, count] : differing_by_variable)
      std::printf("[ header ] %6zu  %s\n", count, variable.c_str());
    std::printf("[ header ] differences between the formats, by row:\n");
    for (const HeaderRow& row : kHeaderExemptions) {
      const auto found = use.find(&row);
      std::string variables;
      for (const std::string_view v : row.variables)
        variables += std::string(variables.empty() ? "" : ",") + std::string(v);
      std::printf("[ header ] %6zu  %s%s\n", found == use.end() ? std::size_t{0} : found->second,
                  variables.c_str(), row.drawings.empty() ? "" : " (drawings saved apart)");
    }
  }
  EXPECT_EQ(unexplained, 0u) << "differences that no row of kHeaderExemptions names";
}

}  // namespace twin_header_corpus_test
}  // namespace korvidan
