#pragma once

// The records that the DWG readers of fields and field lists make.

#include <cstdint>
#include <string>
#include <vector>

#include "korvidan/entities/table.h"
#include "korvidan/support/error.h"

namespace korvidan::dwg_class {

struct FieldListData {
  std::vector<Handle> fields;
  bool list_flag = false;

  friend bool operator==(const FieldListData&, const FieldListData&) = default;
};

// A value of a field kept under a key.
struct FieldChildValue {
  std::string key;
  CellValue value;

  friend bool operator==(const FieldChildValue&, const FieldChildValue&) = default;
};

// A field: its expression, the state of its evaluation, its last value and the fields and objects
// it refers to. The counts of child fields and objects are the lengths of their lists.
struct FieldData {
  std::string evaluator_id;
  std::string field_code;
  std::string format_text;  // stored by drawings before R2007 only
  uint32_t evaluation_option_flags = 0;
  uint32_t filing_option_flags = 0;
  uint32_t field_state_flags = 0;
  uint32_t evaluation_status_flags = 0;
  uint32_t evaluation_error_code = 0;
  std::string evaluation_error_message;
  CellValue value;
  std::string value_text;
  uint32_t value_text_length = 0;
  std::vector<FieldChildValue> child_values;
  std::vector<Handle> child_fields;
  std::vector<Handle> objects;

  friend bool operator==(const FieldData&, const FieldData&) = default;
};

}  // namespace korvidan::dwg_class
