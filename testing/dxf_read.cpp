/*
 * Takes a builder's groups through one chosen form: to bytes, then to an open code reader, then to
 * the result of read_dxf. Each step calls the one before, so a test picks the form once and the
 * same path serves all three.
 */
#include "testing/dxf_read.h"

#include <cstdlib>

namespace orvane::testing {

const char* dxf_form_name(DxfForm form) {
  switch (form) {
    case DxfForm::Text:
      return "text";
    case DxfForm::Binary:
      return "binary";
    case DxfForm::BinaryOneByteCodes:
      return "binary with one-byte codes";
  }
  // Reached only when the value is none of the enumerators.
  return "?";
}

std::vector<uint8_t> dxf_bytes(const DxfBuilder& groups, DxfForm form) {
  switch (form) {
    case DxfForm::Text:
      return groups.text_bytes();
    case DxfForm::Binary:
      return groups.binary(false);
    case DxfForm::BinaryOneByteCodes:
      return groups.binary(true);
  }
  return {};
}

korvidan::DxfCodeReader dxf_code_reader(const DxfBuilder& groups, DxfForm form) {
  korvidan::Result<korvidan::DxfCodeReader> reader = korvidan::DxfCodeReader::open(dxf_bytes(groups, form));
  // The builder always writes a whole sentinel; a reader that does not open is a fault of the test.
  if (!reader) std::abort();
  return std::move(*reader);
}

// A failed read comes back in the Result for the test to check, while a reader that does not open
// ends the program first.
korvidan::Result<korvidan::DxfReadOutcome> read_dxf_groups(const DxfBuilder& groups, DxfForm form,
                                                           bool tolerate_truncation) {
  return korvidan::read_dxf(
      korvidan::DxfReadRequest{std::nullopt, tolerate_truncation, dxf_code_reader(groups, form), 16});
}

}  // namespace orvane::testing
