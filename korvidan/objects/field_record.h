#pragma once

// The record that the DWG reader of field lists makes.

#include <vector>

#include "korvidan/support/error.h"

namespace korvidan::dwg_class {

struct FieldListData {
  std::vector<Handle> fields;
  bool list_flag = false;

  friend bool operator==(const FieldListData&, const FieldListData&) = default;
};

}  // namespace korvidan::dwg_class
