#pragma once

// Reads DXF input made with DxfBuilder through the library's reader, in any of the three forms, so
// one fixture can be checked as text, as binary with two-byte codes and with one-byte codes.

#include <cstdint>
#include <vector>

#include "korvidan/io/dxf/reader/dxf_reader.h"
#include "testing/dxf_builder.h"

namespace orvane::testing {

// One-byte codes are recognised by the first group 0/"SECTION" of a file, so that form suits only
// fixtures that start with a section.
enum class DxfForm { Text, Binary, BinaryOneByteCodes };

inline constexpr DxfForm kAllDxfForms[] = {DxfForm::Text, DxfForm::Binary, DxfForm::BinaryOneByteCodes};

const char* dxf_form_name(DxfForm form);

// The bytes of the groups in the form.
std::vector<uint8_t> dxf_bytes(const DxfBuilder& groups, DxfForm form);

// A code reader that owns the bytes of the groups in the form.
korvidan::DxfCodeReader dxf_code_reader(const DxfBuilder& groups, DxfForm form = DxfForm::Text);

// read_dxf over the groups.
korvidan::Result<korvidan::DxfReadOutcome> read_dxf_groups(const DxfBuilder& groups,
                                                           DxfForm form = DxfForm::Text,
                                                           bool tolerate_truncation = false);

}  // namespace orvane::testing
