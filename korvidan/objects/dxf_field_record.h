#pragma once

// The record that the DXF reader makes of a FIELD object: the field's expression, the state of its
// evaluation, its cached value and the keyed values of its data sets, each value as the typed field
// value reader gives it.

#include <cstdint>
#include <string>
#include <vector>

#include "korvidan/objects/dxf_object_records.h"
#include "korvidan/support/error.h"

namespace korvidan::dxf_objects {

// A value of a field kept under a key (a data set).
struct FieldDataSet {
  std::string key;
  FieldValue value;

  friend bool operator==(const FieldDataSet&, const FieldDataSet&) = default;
};

struct FieldRecord {
  std::string evaluator_id;
  std::string field_code;
  std::string format;  // drawings before AC1021 only
  std::vector<Handle> child_fields;
  std::vector<Handle> objects;
  int32_t evaluation_option_flags = 0;
  int32_t filing_option_flags = 0;
  int32_t field_state_flags = 0;
  int32_t evaluation_status = 0;
  int32_t evaluation_error_code = 0;
  std::string evaluation_error_message;
  FieldValue value;
  std::string format_string;
  int32_t format_string_length = 0;
  std::vector<FieldDataSet> data_sets;

  friend bool operator==(const FieldRecord&, const FieldRecord&) = default;
};

}  // namespace korvidan::dxf_objects
