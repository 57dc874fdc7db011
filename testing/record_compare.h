#pragma once

// Field-by-field comparison of two dumps of one record (testing/model_dump.h), as read from the DWG
// and from the DXF of the same drawing: numbers agree within 1e-6 of their size, texts by what they
// mean ("\U+XXXX" codes decoded), everything else exactly.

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

// The fields in which the two records differ; a list of another length, a value present in one
// read only or another variant alternative is one difference, whatever lies below it.
std::vector<RecordDifference> record_differences(const RecordFields& dwg, const RecordFields& dxf);

// The path without list positions: "vertices[3].location" becomes "vertices[].location".
std::string field_of(std::string_view path);

}  // namespace orvane::testing
