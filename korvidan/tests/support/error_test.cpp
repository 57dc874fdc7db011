/*
 * Checks the texts of the errors that the factory functions build, the hex form of numbers, and
 * the signature check at the start of a drawing. The signature check reports its failure as one of
 * these errors, so its test looks at the kind and the bare text, while the display table looks at
 * the text with its prefix.
 */
#include "korvidan/support/error.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace korvidan {
namespace error_test {

struct DisplayCase {
  Error error;
  const char* want;
};

TEST(ErrorDisplay, EveryKindHasItsText) {
  // Handles and checksums go in as numbers and come out in hex: 31 shows as 0x1F and 43794 as
  // 0xAB12. DXF codes stay decimal and keep their sign. Error::other adds no prefix.
  const DisplayCase cases[] = {
      {Error::io("disk gone"), "IO error: disk gone"},
      {Error::unsupported_version("AC1009"), "Unsupported CAD version: AC1009"},
      {Error::compression("x"), "Compression error: x"},
      {Error::parse("x"), "Parse error: x"},
      {Error::invalid_dxf_code(-5), "Invalid DXF code: -5"},
      {Error::invalid_dxf_code(1071), "Invalid DXF code: 1071"},
      {Error::invalid_handle(31), "Invalid handle: 0x1F"},
      {Error::object_not_found(0), "Object not found: handle 0x0"},
      {Error::invalid_entity_type("FOO"), "Invalid entity type: FOO"},
      {Error::checksum_mismatch(43794, 0), "CRC checksum mismatch: expected 0xAB12, got 0x0"},
      {Error::invalid_header("x"), "Invalid file header: x"},
      {Error::invalid_format("x"), "Invalid file format: x"},
      {Error::invalid_sentinel("x"), "Invalid sentinel: x"},
      {Error::decompression("x"), "Decompression error: x"},
      {Error::decryption("x"), "Decryption error: x"},
      {Error::encoding("x"), "Encoding error: x"},
      {Error::not_implemented("x"), "Not implemented: x"},
      {Error::other("just this"), "just this"},
      {Error::damaged_dwg_header(), "Invalid file header: Invalid or damaged DWG file header"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.error.to_string(), c.want);
}

TEST(ErrorDisplay, HexFormHasNoLeadingZeros) {
  EXPECT_EQ(hex_form(255), "0xFF");
  // Zero keeps one digit, although dropping every leading zero would leave nothing after the 0x.
  EXPECT_EQ(hex_form(0), "0x0");
  EXPECT_EQ(hex_form(0xFFFFFFFFFFFFFFFFull), "0xFFFFFFFFFFFFFFFF");
}

struct SignatureCase {
  std::string bytes;
  bool ok;
  const char* why;
};

TEST(CheckDwgSignature, AcAndFourDigits) {
  // Only the form is judged, not whether the version is known: AC9999 passes, while AD1018 fails
  // here although from_code accepts it.
  const SignatureCase cases[] = {
      {"AC1018", true, "a supported version"},
      {"AC9999", true, "any four digits, also a version that does not exist"},
      {"AC1032 and more bytes", true, "only the first six bytes count"},
      {"AC101", false, "five bytes"},
      {"ac1018", false, "lower-case ac"},
      {"AD1018", false, "AD is not a signature"},
      {"AC10x8", false, "a non-digit among the four"},
      {"", false, "empty input"},
  };
  for (const auto& c : cases) {
    // The span only borrows the characters of the case's string, which outlives the call.
    const auto bytes = std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(c.bytes.data()), c.bytes.size());
    const Result<void> r = check_dwg_signature(bytes);
    EXPECT_EQ(r.has_value(), c.ok) << c.why;
    if (!r) {
      EXPECT_EQ(r.error().kind, ErrorKind::InvalidHeader) << c.why;
      // 34 is the length of "Invalid or damaged DWG file header"; the field holds the text without
      // the "Invalid file header: " prefix that to_string() adds.
      EXPECT_EQ(r.error().text.size(), 34u) << c.why;
    }
  }
}

}  // namespace
}  // namespace korvidan
