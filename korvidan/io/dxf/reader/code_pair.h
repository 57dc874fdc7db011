#pragma once

// The vocabulary of every DXF reader: the value kind a group code carries, the group codes the
// library knows, one group as read (`CodePair`) and the collector of a point's coordinates.

#include <cstdint>
#include <optional>
#include <string_view>

#include "korvidan/support/error.h"

namespace korvidan {

// The value type that a DXF group code carries. 8 is never produced.
enum class ValueKind : uint8_t {
  None = 0,  // outside every known range
  String = 1,
  Bool = 2,
  Byte = 3,  // binary DXF stores it in two bytes
  Int16 = 4,
  Int32 = 5,
  Int64 = 6,
  Double = 7,
  Chunk = 9,    // binary data, as upper-case hexadecimal text
  Handle = 10,  // object handle, as hexadecimal text
};

// for_code<ValueKind>(code): the value kind of a group code; every code outside the known ranges,
// negative codes among them, is None.
template <class T>
T for_code(int32_t code);
template <>
ValueKind for_code<ValueKind>(int32_t code);

// A group code the library knows, as its own number; Unknown (-9999) for every other code.
enum class GroupCode : int32_t { Unknown = -9999 };

// The code itself when it is one of the known group codes, GroupCode::Unknown otherwise.
GroupCode known_group_code(int32_t code);

// What the value text of a pair parsed as.
enum class ParsedKind : uint8_t { Text = 0, Integer = 1, Real = 2, Boolean = 3 };

// Collects one point's coordinates from a run of pairs. `point` names the point being collected by
// its X code (10, 11 ... 18, 110, 111, 112, 210, 1010 ... 1013).
struct PointAccumulator {
  std::optional<double> x;
  std::optional<double> y;
  std::optional<double> z;
  std::optional<int32_t> point;

  // True when both X and Y were read: the point counts as given, Z defaulting to 0.
  bool has_xy() const { return x.has_value() && y.has_value(); }
};

// One DXF group as read. The value text is a view that stays valid as long as the code reader
// that produced the pair lives (it points into the input or into the reader's own text store);
// copy it to keep it longer.
struct CodePair {
  std::string_view value;  // as decoded, caret escapes applied; never trimmed
  ParsedKind parsed_kind = ParsedKind::Text;
  bool boolean = false;  // when parsed_kind is Boolean
  int64_t integer = 0;   // when parsed_kind is Integer
  double real = 0.0;     // when parsed_kind is Real
  GroupCode known_code = GroupCode::Unknown;
  int32_t code = 0;

  // Builds a pair from a code and its value text, parsing the text by the code's value kind.
  static CodePair parse(int32_t code, std::string_view value) {
    CodePair pair;
    pair.parse_in_place(code, value);
    return pair;
  }
  // The same into this pair, every field set. A reader's loop takes this: copying a pair just built
  // reads back its fields, stored a byte or a word at a time, in 16-byte loads that the processor
  // cannot forward from those stores, and that stall was a tenth of a text read.
  void parse_in_place(int32_t code, std::string_view value);
  // Builds a pair from an already typed value (the binary reader's numbers).
  static CodePair with_integer(int32_t code, std::string_view value, int64_t number);
  static CodePair with_real(int32_t code, std::string_view value, double number);
  static CodePair with_boolean(int32_t code, std::string_view value, bool flag);
  static CodePair with_value(int32_t code, std::string_view value, ParsedKind kind, bool flag,
                             int64_t integer, double real);

  // The value text, trimmed, as a hexadecimal handle: an optional "+" and hexadecimal digits whose
  // value fits in 64 bits. None for anything else.
  std::optional<Handle> handle_value() const;

  // Applies this pair to a point accumulator when its code is a coordinate code.
  void point_component(PointAccumulator& accumulator) const;

  // The parsed number when it is an integer within the range; none otherwise.
  std::optional<int16_t> int16_value() const;
  std::optional<int32_t> int32_value() const;
  std::optional<int64_t> int64_value() const {
    return parsed_kind == ParsedKind::Integer ? std::optional<int64_t>(integer) : std::nullopt;
  }
  std::optional<double> real_value() const {
    return parsed_kind == ParsedKind::Real ? std::optional<double>(real) : std::nullopt;
  }
  std::optional<bool> boolean_value() const {
    return parsed_kind == ParsedKind::Boolean ? std::optional<bool>(boolean) : std::nullopt;
  }

  bool is(int32_t c, std::string_view text) const { return code == c && value == text; }
};

}  // namespace korvidan
