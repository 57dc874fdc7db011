#pragma once

// Field-by-field comparison of two dumps of one record (testing/model_dump.h), as read from the DWG
// and from the DXF of the same drawing: numbers agree at the digits a DXF writes (16 significant
// digits, or 16 decimals; an angle's in degrees, where the caller says which fields a DXF writes so),
// dates and times (a number of days) to the precision the files hold them to, texts by what they mean
// ("\U+XXXX" codes decoded; names without case where the caller says which fields are names), handles
// through the pairs of records the caller found, everything else exactly.

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "testing/model_dump.h"

namespace orvane::testing {

struct RecordDifference {
  std::string path;
  std::string dwg;  // "(absent)" where the field lies in the other read only
  std::string dxf;
  // The two numbers, where the field holds one, whose shortest digits a message shows beside the
  // dump's twelve (described()).
  std::optional<double> dwg_number = std::nullopt;
  std::optional<double> dxf_number = std::nullopt;
};

// A value of a difference for a message: as the dump writes it, and a number with the shortest digits
// that read back as it ("860276.02179 (860276.0217899826)").
std::string described(const std::string& value, std::optional<double> number);

// What the comparison knows beyond the fields themselves.
struct CompareRules {
  // The handle that the DXF read gives a record of the DWG read, for the records the saving program
  // numbered apart in the two files: a handle field agrees when the DXF read holds the handle its
  // DWG value stands for. A handle that is not listed agrees with itself, unless it is one that the
  // list gives another record (`numbered_apart`, the values of `handle_pairs`).
  const std::map<uint64_t, uint64_t>* handle_pairs = nullptr;
  const std::set<uint64_t>* numbered_apart = nullptr;
  // Whether the field (its path without list positions, testing's field_of) holds a name that the
  // drawing compares without ASCII case, as it does the names of its records: such texts agree
  // when they differ in the case of their letters only.
  std::function<bool(std::string_view field)> is_name;
  // For a field (its path with list positions) that holds a date or a time as a number of days (a
  // Julian date, or a time spent), the precision in days to which both files hold it (a millisecond
  // for a date stored as a day and its milliseconds); 0 for any other field. Such numbers agree when
  // they lie within half of it, which a tolerance relative to their size (a date of 2.4 million days)
  // would not tell.
  std::function<double(std::string_view path)> date_precision;
  // Whether the field (field_of) holds an angle that a DXF writes in degrees: such numbers agree at the
  // digits of their degrees (same_angle_as_written), and at those alone.
  std::function<bool(std::string_view field)> in_degrees;
};

// The fields in which the two records differ; a list of another length, a value present in one
// read only or another variant alternative is one difference, whatever lies below it.
std::vector<RecordDifference> record_differences(const RecordFields& dwg, const RecordFields& dxf,
                                                 const CompareRules& rules = {});

// Whether two numbers agree at the digits a DXF writes: y is what a DXF reader reads back from the
// digits that a DXF writes for x, within a unit of their last digit (the 16th significant digit, or
// the 16th decimal where a writer cuts there first: 0.0002746372486868), whichever way the writer cut
// or rounded. A DXF reader reads the nearest double to the digits, so y must be that double, exactly.
// NaN agrees with nothing.
bool same_number_as_written(double x, double y);

// The same, within `units` units of the last digit written.
bool written_within_units(double x, double y, double units);

// The same for an angle in radians that a DXF writes in degrees: y is what a DXF reader gives for the
// digits of x's degrees (each within a unit of their last digit), multiplied by pi/180.
bool same_angle_as_written(double x, double y);

// Whether the field (field_of) of a record of the kind ("Arc", "Insert") is one that a DXF writes in
// degrees and that the DXF reader turns into radians ("start_angle", "attributes[].rotation"). A
// multiline text's rotation is one where its DXF record gives it by its angle alone (50, no X direction
// 11 and 21) in the plane of the world: the caller, which sees the record, tells.
bool written_in_degrees(std::string_view kind, std::string_view field);

// The path without list positions: "vertices[3].location" becomes "vertices[].location".
std::string field_of(std::string_view path);

}  // namespace orvane::testing
