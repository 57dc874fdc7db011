/*
 * Holds the expected figures of the corpus drawings in constant maps keyed by file stem and looks
 * them up for the tests. A drawing's DXF and DWG forms share a row of kDxfRows unless a smaller
 * map overrides it: the DWG entity lookup tries kDwgRows first, and the block count tries
 * kOwnBlocks first. A stem without a row gives none, which a test can tell from a count of zero.
 * counts_by_type turns a row's text into numbers that can be compared.
 */
#include "testing/corpus_reference.h"

#include <charconv>

namespace orvane::testing {

namespace {

// Shared by the example drawings from 2000 to 2018 and by the DWG row of example_r14. Its counts
// add up to the 68 entities written beside it in those rows, so a change here needs the same
// change there.
constexpr std::string_view kExampleRow =
    "3DFACE:2, 3DSOLID:1, ACAD_TABLE:1, ARC:2, ARC_DIMENSION:1, ATTDEF:2, DIMENSION:9, ELLIPSE:1, HATCH:1, "
    "INSERT:10, LIGHT:1, LINE:8, LWPOLYLINE:11, MLINE:1, MTEXT:1, MULTILEADER:1, POINT:1, POLYLINE:2, "
    "RAY:1, REGION:2, SOLID:1, SPLINE:2, TEXT:2, TOLERANCE:1, WIPEOUT:2, XLINE:1";
constexpr std::string_view kLeaderRow = "IMAGE:5, LEADER:1, LINE:1, LWPOLYLINE:1, MTEXT:1, MULTILEADER:1";
constexpr std::string_view kSampleRow = "CIRCLE:1, LINE:3, LWPOLYLINE:1, TEXT:1";

// The two numbers are blocks and then entities, and swapping them would still compile. In
// 2007_Leader, 4 is the blocks and 10 the entities, the sum of 5 + 1 + 1 + 1 + 1 + 1 in its text.
const std::map<std::string_view, ModelSpaceReference> kDxfRows = {
    {"2000_Constraints", {3, 2, "CIRCLE:1, LINE:1"}},
    {"2000_Leader", {4, 10, kLeaderRow}},
    {"2000_PolyLine2D", {11, 0, ""}},
    {"2000_PolyLine3D", {3, 1, "POLYLINE:1"}},
    {"2000_entities-2d",
     {6, 13,
      "ARC:1, ATTDEF:1, CIRCLE:1, DIMENSION:1, INSERT:2, LINE:1, LWPOLYLINE:1, POINT:1, SHAPE:1, SOLID:1, "
      "TEXT:1, TRACE:1"}},
    {"2000_entities-3d",
     {6, 14,
      "3DFACE:1, ARC:1, ATTDEF:1, CIRCLE:1, DIMENSION:1, INSERT:2, LINE:1, LWPOLYLINE:1, POINT:1, SHAPE:1, "
      "SOLID:1, TEXT:1, TRACE:1"}},
    {"2007_Arc", {3, 1, "ARC:1"}},
    {"2007_Constraints", {3, 2, "CIRCLE:1, LINE:1"}},
    {"2007_ConstructionLine", {3, 1, "XLINE:1"}},
    {"2007_Donut", {3, 1, "LWPOLYLINE:1"}},
    {"2007_Ellipse", {3, 1, "ELLIPSE:1"}},
    {"2007_Helix", {3, 1, "HELIX:1"}},
    {"2007_Leader", {4, 10, kLeaderRow}},
    {"2007_Line", {3, 1, "LINE:1"}},
    {"2007_Polygon", {3, 1, "LWPOLYLINE:1"}},
    {"2007_Polyline", {3, 1, "LWPOLYLINE:1"}},
    {"2007_RAY", {3, 1, "RAY:1"}},
    {"2007_Text", {3, 1, "MTEXT:1"}},
    {"2007_circle", {3, 1, "CIRCLE:1"}},
    {"2018_Constraints", {3, 2, "CIRCLE:1, LINE:1"}},
    {"2018_Leader", {4, 10, kLeaderRow}},
    {"example_2000", {16, 68, kExampleRow}},
    {"example_2004", {16, 68, kExampleRow}},
    {"example_2007", {16, 68, kExampleRow}},
    {"example_2010", {16, 68, kExampleRow}},
    {"example_2013", {16, 68, kExampleRow}},
    {"example_2018", {16, 68, kExampleRow}},
    {"example_r12",
     {40, 64,
      "3DFACE:2, ARC:2, ATTDEF:2, DIMENSION:9, INSERT:19, LINE:10, POINT:1, POLYLINE:16, SOLID:1, TEXT:2"}},
    {"example_r13",
     {38, 67,
      "3DFACE:2, 3DSOLID:1, ARC:2, ATTDEF:2, DIMENSION:9, ELLIPSE:1, INSERT:14, LINE:8, MLINE:1, MTEXT:1, "
      "POINT:1, POLYLINE:13, RAY:1, REGION:2, SOLID:1, SPLINE:2, TEXT:2, TOLERANCE:1, WIPEOUT:2, XLINE:1"}},
    {"example_r14",
     {37, 67,
      "3DFACE:2, 3DSOLID:1, ACAD_PROXY_ENTITY:1, ARC:2, ATTDEF:2, DIMENSION:9, ELLIPSE:1, HATCH:1, "
      "INSERT:12, LINE:8, LWPOLYLINE:11, MLINE:1, MTEXT:1, POINT:1, POLYLINE:2, RAY:1, REGION:2, SOLID:1, "
      "SPLINE:2, TEXT:2, TOLERANCE:1, WIPEOUT:2, XLINE:1"}},
    {"sample_2000", {3, 6, kSampleRow}},
    {"sample_2004", {3, 6, kSampleRow}},
    {"sample_2007", {3, 6, kSampleRow}},
    {"sample_2010", {3, 6, kSampleRow}},
    {"sample_2013", {3, 6, kSampleRow}},
    {"sample_2018", {3, 6, kSampleRow}},
    {"sample_r14", {22, 6, kSampleRow}},
};

// The DXF twins of these two were written by a program that turned ACAD_TABLE and ARC_DIMENSION
// into INSERT, MULTILEADER into a proxy and dropped LIGHT; these are the DWG files' own entities.
const std::map<std::string_view, ModelSpaceReference> kDwgRows = {
    {"example_r13",
     {38, 68,
      "3DFACE:2, 3DSOLID:1, ACAD_TABLE:1, ARC:2, ARC_DIMENSION:1, ATTDEF:2, DIMENSION:9, ELLIPSE:1, "
      "INSERT:12, "
      "LIGHT:1, LINE:8, MLINE:1, MTEXT:1, POINT:1, POLYLINE:13, RAY:1, REGION:2, SOLID:1, SPLINE:2, TEXT:2, "
      "TOLERANCE:1, WIPEOUT:2, XLINE:1"}},
    {"example_r14", {37, 68, kExampleRow}},
};

// Has a row for each stem of kDxfRows and for the two binary saves besides, so those two have
// tables figures but no model-space or block figures.
const std::map<std::string_view, TablesReference> kTables = {
    {"2000_Constraints", {"AC1015", 2}},
    {"2000_Leader", {"AC1015", 2}},
    {"2000_PolyLine2D", {"AC1015", 2}},
    {"2000_PolyLine3D", {"AC1015", 2}},
    {"2000_entities-2d", {"AC1015", 2}},
    {"2000_entities-3d", {"AC1015", 2}},
    {"2007_Arc", {"AC1021", 2}},
    {"2007_Constraints", {"AC1021", 2}},
    {"2007_ConstructionLine", {"AC1021", 2}},
    {"2007_Donut", {"AC1021", 2}},
    {"2007_Ellipse", {"AC1021", 2}},
    {"2007_Helix", {"AC1021", 2}},
    {"2007_Leader", {"AC1021", 2}},
    {"2007_Line", {"AC1021", 2}},
    {"2007_Polygon", {"AC1021", 2}},
    {"2007_Polyline", {"AC1021", 2}},
    {"2007_RAY", {"AC1021", 2}},
    {"2007_Text", {"AC1021", 2}},
    {"2007_circle", {"AC1021", 2}},
    {"2018_Constraints", {"AC1032", 2}},
    {"2018_Leader", {"AC1032", 3}},
    {"example_2000", {"AC1015", 5}},
    {"example_2004", {"AC1018", 5}},
    {"example_2007", {"AC1021", 5}},
    {"example_2010", {"AC1024", 5}},
    {"example_2013", {"AC1027", 5}},
    {"example_2018", {"AC1032", 5}},
    {"example_r12", {"UNKNOWN", 5}},
    {"example_r13", {"AC1012", 5}},
    {"example_r14", {"AC1014", 5}},
    {"sample_2000", {"AC1015", 3}},
    {"sample_2004", {"AC1018", 3}},
    {"sample_2007", {"AC1021", 3}},
    {"sample_2010", {"AC1024", 3}},
    {"sample_2013", {"AC1027", 3}},
    {"sample_2018", {"AC1032", 3}},
    {"sample_r14", {"AC1014", 3}},
    // The binary saves are not in the README's table (its reader could not open them). The 2018
    // binary is a smaller save with three layers and no "Defpoints".
    {"example_2000_binary", {"AC1015", 5}},
    {"example_2018_binary", {"AC1032", 4}},
};

// One record per BLOCK definition of these files. The R12 file has no BLOCK_RECORD table; its two
// space records make the reference's count, so it needs no entry here.
const std::map<std::string_view, std::size_t> kOwnBlocks = {
    {"example_r13", 18},
    {"example_r14", 16},
    {"sample_r14", 2},
};

// The stem must match a key exactly, case included: "2007_circle" is found and "2007_Circle" is
// not. The row is returned as a copy, whose by_type stays valid because it views a string literal.
std::optional<ModelSpaceReference> find(const std::map<std::string_view, ModelSpaceReference>& rows,
                                        std::string_view stem) {
  const auto row = rows.find(stem);
  if (row == rows.end()) return std::nullopt;
  return row->second;
}

}  // namespace

std::optional<ModelSpaceReference> dxf_model_space_reference(std::string_view stem) {
  return find(kDxfRows, stem);
}

std::optional<ModelSpaceReference> dwg_model_space_reference(std::string_view stem) {
  // Must come before the shared rows, since kDxfRows has example_r13 and example_r14 too, with the
  // counts of the changed twins: 67 entities for each, against 68 here.
  if (std::optional<ModelSpaceReference> own = find(kDwgRows, stem)) return own;
  return find(kDxfRows, stem);
}

std::optional<TablesReference> dxf_tables_reference(std::string_view stem) {
  const auto row = kTables.find(stem);
  if (row == kTables.end()) return std::nullopt;
  return row->second;
}

// A count in kOwnBlocks wins over the shared row, so sample_r14 gives 2 and not 22; a drawing such
// as sample_2000 falls through to its row and gives 3.
std::optional<std::size_t> own_block_count(std::string_view stem) {
  if (const auto own = kOwnBlocks.find(stem); own != kOwnBlocks.end()) return own->second;
  if (const std::optional<ModelSpaceReference> row = find(kDxfRows, stem)) return row->blocks;
  return std::nullopt;
}

// Cuts one item off the front of the text in each turn. For "ARC:1, LINE:2" the first comma is at
// 5, which gives "ARC:1" and leaves " LINE:2"; the space is dropped, and the colon at 4 parts LINE
// from 2.
std::map<std::string, std::size_t> counts_by_type(std::string_view by_type) {
  std::map<std::string, std::size_t> counts;
  while (!by_type.empty()) {
    const std::size_t comma = by_type.find(',');
    std::string_view item = by_type.substr(0, comma);
    // The last item has no comma after it: substr has then taken the whole rest, and emptying
    // by_type ends the loop.
    by_type = comma == std::string_view::npos ? std::string_view() : by_type.substr(comma + 1);
    while (!item.empty() && item.front() == ' ') item.remove_prefix(1);
    const std::size_t colon = item.find(':');
    // An item without a colon is skipped, so a trailing comma or space adds no entry.
    if (colon == std::string_view::npos) continue;
    std::size_t count = 0;
    // from_chars leaves count untouched when no digit follows the colon, so such a type is entered
    // with 0.
    std::from_chars(item.data() + colon + 1, item.data() + item.size(), count);
    // A type named twice gets the sum of its counts.
    counts[std::string(item.substr(0, colon))] += count;
  }
  return counts;
}

}  // namespace orvane::testing
