#pragma once

// Runs one DXF record reader over a record body made with DxfBuilder, for the tests of the section
// readers. For test programs only: the checks are GoogleTest expectations.

#include <optional>
#include <utility>

#include <gtest/gtest.h>

#include "korvidan/io/dxf/reader/code_reader.h"
#include "korvidan/support/error.h"
#include "testing/dxf_builder.h"
#include "testing/dxf_read.h"

namespace orvane::testing {

// Reads the body followed by the next record's group 0, which the reader must give back to its
// caller; `read` takes the code reader and returns a Result. A failed read is a test failure and
// gives the record's default value.
template <class Read>
auto read_body(const DxfBuilder& body, Read read, DxfForm form = DxfForm::Text) {
  DxfBuilder groups = body;
  groups.add(0, "NEXT");
  korvidan::DxfCodeReader reader = dxf_code_reader(groups, form);
  auto record = read(reader);
  EXPECT_TRUE(record) << record.error().to_string();
  korvidan::Result<std::optional<korvidan::CodePair>> next = reader.next_pair();
  EXPECT_TRUE(next && *next && (*next)->is(0, "NEXT")) << "the next record's group 0 is given back";
  return record ? std::move(*record) : typename decltype(record)::value_type{};
}

}  // namespace orvane::testing
