#pragma once

// Field-by-field comparison of two dumps of one record (testing/model_dump.h), as read from the DWG
// and from the DXF of the same drawing: numbers agree at the digits a DXF writes (16 significant
// digits, at most 16 decimals; an angle's in degrees, where the caller says which fields hold angles),
// dates and times (a number of days) to the precision the files hold them to, texts by what they mean
// ("\U+XXXX" codes decoded; names without case where the caller says which fields are names), handles
// through the pairs of records the caller found, everything else exactly.

#include <cstdint>
#include <functional>
#include <map>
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
};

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
  // digits of their degrees (same_angle_as_written).
  std::function<bool(std::string_view field)> in_degrees;
};

// The fields in which the two records differ; a list of another length, a value present in one
// read only or another variant alternative is one difference, whatever lies below it.
std::vector<RecordDifference> record_differences(const RecordFields& dwg, const RecordFields& dxf,
                                                 const CompareRules& rules = {});

// Whether two numbers agree at the digits a DXF writes: a DXF writes a double with 16 significant
// digits, and at most 16 decimals (0.0002746372486868), cutting the rest, so a number and the same
// number written and read back lie within a unit of that last digit (1e-15 for a number from 1 to 10,
// 1e-14 from 10 to 100, 1e-16 below 1), and the last bit of the double read back. NaN agrees with
// nothing.
bool same_number_as_written(double x, double y);

// The same for an angle in radians that a DXF writes in degrees: the two agree at the digits of their
// degrees (or of their radians).
bool same_angle_as_written(double x, double y);

// Whether the field (field_of) holds an angle, which a DXF writes in degrees: one whose name speaks of an
// angle, a rotation or a twist ("start_angle", "text_rotation", "view_twist").
bool holds_angle(std::string_view field);

// The path without list positions: "vertices[3].location" becomes "vertices[].location".
std::string field_of(std::string_view path);

}  // namespace orvane::testing
