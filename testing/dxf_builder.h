#pragma once

// Builds DXF input for tests: a list of groups written as text DXF (with a chosen line end) or as
// binary DXF (two-byte or one-byte group codes), so one fixture can be read in both forms.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace orvane::testing {

struct DxfGroup {
  int32_t code = 0;
  std::string value;  // as it would stand on the value line of a text file
};

class DxfBuilder {
 public:
  // One group with its value text as written.
  DxfBuilder& add(int32_t code, std::string_view value);
  // One group with a number, written in decimal (integers) or shortest round-trip form (reals).
  DxfBuilder& add_int(int32_t code, int64_t value);
  DxfBuilder& add_real(int32_t code, double value);
  // Several groups of one point: codes x, x + 10 and (unless `two_d`) x + 20.
  DxfBuilder& add_point(int32_t x_code, double x, double y, double z = 0.0, bool two_d = false);

  // Framing: 0/SECTION 2/name ... 0/ENDSEC, 0/TABLE 2/name [5/handle] ... 0/ENDTAB, 0/EOF.
  DxfBuilder& section(std::string_view name);
  DxfBuilder& end_section();
  DxfBuilder& table(std::string_view name, std::string_view handle = {});
  DxfBuilder& end_table();
  DxfBuilder& eof();
  // A HEADER variable: 9/name followed by one group.
  DxfBuilder& variable(std::string_view name, int32_t code, std::string_view value);

  // Appends the groups of another builder.
  DxfBuilder& append(const DxfBuilder& other);

  const std::vector<DxfGroup>& groups() const { return groups_; }

  // Text DXF: each code right-aligned in three columns, then the value, each line ended by
  // `line_end`.
  std::string text(std::string_view line_end = "\n") const;
  std::vector<uint8_t> text_bytes(std::string_view line_end = "\n") const;

  // Binary DXF: the sentinel, then each group with its code (two bytes, or one byte with the escape
  // 255 for codes outside 0-254) and its value stored by the kind of its code. A value text that
  // does not parse as its kind is stored as zero.
  std::vector<uint8_t> binary(bool one_byte_codes = false) const;

 private:
  std::vector<DxfGroup> groups_;
};

// The bytes of a text.
std::vector<uint8_t> to_bytes(std::string_view text);

}  // namespace orvane::testing
