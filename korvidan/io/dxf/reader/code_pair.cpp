/*
 * Turns a group code and its value text into a typed pair. Two tables, built at compile time from
 * lists of ranges, tell which kind of value a code carries and whether the code is known; the kind
 * then picks how the text is parsed. Text that does not parse is no error here: the pair stays
 * Text and its typed getters return nothing. Values that are already typed skip the parsing and
 * are stored as given. Points are collected afterwards, from the known code and the real number of
 * each finished pair.
 */
#include "korvidan/io/dxf/reader/code_pair.h"

#include <array>
#include <limits>

#include "korvidan/io/dxf/reader/dxf_text.h"
#include "korvidan/support/hex_values.h"

namespace korvidan {

namespace {

constexpr int32_t kMaxTableCode = 1071;  // no code above has a kind or is known

struct CodeRange {
  int32_t first;
  int32_t last;
};

struct KindRange {
  int32_t first;
  int32_t last;
  ValueKind kind;
};

// Both ends are inclusive. Codes in the gaps, such as 80 to 89, get no kind. A range reaching past
// kMaxTableCode would write outside the table, which constant evaluation rejects.
constexpr KindRange kKindRanges[] = {
    {0, 9, ValueKind::String},       {10, 59, ValueKind::Double},     {60, 79, ValueKind::Int16},
    {90, 99, ValueKind::Int32},      {100, 109, ValueKind::String},   {110, 149, ValueKind::Double},
    {160, 169, ValueKind::Int64},    {170, 179, ValueKind::Int16},    {210, 239, ValueKind::Double},
    {270, 279, ValueKind::Int16},    {280, 289, ValueKind::Byte},     {290, 299, ValueKind::Bool},
    {300, 309, ValueKind::String},   {310, 319, ValueKind::Chunk},    {320, 369, ValueKind::Handle},
    {370, 389, ValueKind::Int16},    {390, 399, ValueKind::Handle},   {400, 409, ValueKind::Int16},
    {410, 419, ValueKind::String},   {420, 429, ValueKind::Int32},    {430, 439, ValueKind::String},
    {440, 459, ValueKind::Int32},    {460, 469, ValueKind::Double},   {470, 479, ValueKind::String},
    {480, 481, ValueKind::Handle},   {999, 999, ValueKind::String},   {1000, 1003, ValueKind::String},
    {1004, 1004, ValueKind::Chunk},  {1005, 1005, ValueKind::Handle}, {1006, 1009, ValueKind::String},
    {1010, 1059, ValueKind::Double}, {1060, 1070, ValueKind::Int16},  {1071, 1071, ValueKind::Int32},
};

// Value-initialised entries are ValueKind::None, because None is 0; that is how the gaps get their
// kind.
constexpr std::array<ValueKind, kMaxTableCode + 1> kKindByCode = [] {
  std::array<ValueKind, kMaxTableCode + 1> t{};
  for (const KindRange& r : kKindRanges) {
    for (int32_t c = r.first; c <= r.last; ++c) t[static_cast<std::size_t>(c)] = r.kind;
  }
  return t;
}();

constexpr int32_t kMinKnownCode = -6;

// Independent of the kinds above: 19 carries a Double but is not listed, while -1 is listed but
// has no kind.
constexpr CodeRange kKnownRanges[] = {
    {-6, 3},      {7, 18},      {20, 28},     {30, 58},     {60, 62},     {66, 79},   {90, 101},  {110, 112},
    {120, 122},   {130, 132},   {140, 149},   {160, 179},   {210, 210},   {220, 220}, {230, 230}, {270, 370},
    {380, 380},   {390, 390},   {400, 410},   {420, 420},   {430, 430},   {440, 440}, {450, 481}, {999, 1005},
    {1010, 1013}, {1020, 1023}, {1030, 1033}, {1040, 1042}, {1070, 1071},
};

// Shifted so that negative codes fit: code -6 sits at index 0, code 0 at index 6 and code 1071 at
// index 1077.
constexpr std::array<bool, kMaxTableCode - kMinKnownCode + 1> kKnownCodes = [] {
  std::array<bool, kMaxTableCode - kMinKnownCode + 1> t{};
  for (const CodeRange& r : kKnownRanges) {
    for (int32_t c = r.first; c <= r.last; ++c) t[static_cast<std::size_t>(c - kMinKnownCode)] = true;
  }
  return t;
}();

// The axis (0 X, 1 Y, 2 Z) and the X code of the point a coordinate code belongs to.
struct Coordinate {
  // -1 marks a code that is no coordinate; `point` then means nothing.
  int axis = -1;
  int32_t point = 0;
};

// Y codes lie 10 and Z codes 20 above their X code, so 11, 21 and 31 all give point 11, with axes
// 0, 1 and 2. Code 39 or 40 matches no range and gives axis -1.
Coordinate coordinate_of(int32_t code) {
  if ((code >= 10 && code <= 18) || (code >= 110 && code <= 112) || code == 210 ||
      (code >= 1010 && code <= 1013)) {
    return {0, code};
  }
  if ((code >= 20 && code <= 28) || (code >= 120 && code <= 122) || code == 220 ||
      (code >= 1020 && code <= 1023)) {
    return {1, code - 10};
  }
  if ((code >= 30 && code <= 38) || (code >= 130 && code <= 132) || code == 230 ||
      (code >= 1030 && code <= 1033)) {
    return {2, code - 20};
  }
  return {};
}

}  // namespace

template <>
ValueKind for_code<ValueKind>(int32_t code) {
  // The check must come before the cast, which would turn a negative code into a huge index.
  if (code < 0 || code > kMaxTableCode) return ValueKind::None;
  return kKindByCode[static_cast<std::size_t>(code)];
}

GroupCode known_group_code(int32_t code) {
  if (code < kMinKnownCode || code > kMaxTableCode) return GroupCode::Unknown;
  return kKnownCodes[static_cast<std::size_t>(code - kMinKnownCode)] ? static_cast<GroupCode>(code)
                                                                     : GroupCode::Unknown;
}

// Sets every field before parsing, since a reused pair would otherwise keep the number of the
// group before it. The stored value is the untrimmed text; only the number parsers get it trimmed.
void CodePair::parse_in_place(int32_t code_number, std::string_view text) {
  CodePair& pair = *this;
  pair.code = code_number;
  pair.known_code = known_group_code(code_number);
  pair.value = text;
  pair.parsed_kind = ParsedKind::Text;
  pair.boolean = false;
  pair.integer = 0;
  pair.real = 0.0;
  // The kind comes from the raw code, not from known_code, so an unknown code such as 19 still
  // gets its number.
  switch (for_code<ValueKind>(code_number)) {
    case ValueKind::Byte:
    case ValueKind::Int16:
    case ValueKind::Int32:
    case ValueKind::Int64:
      // The width of the kind is not checked here: "70000" under code 70 becomes Integer 70000,
      // and it is int16_value that then returns none.
      if (const auto n = parse_decimal_i64(trim_value_text(text))) {
        pair.parsed_kind = ParsedKind::Integer;
        pair.integer = *n;
      }
      break;
    case ValueKind::Bool:
      // Any non-zero number is true, so "2" is too; a number outside 32 bits leaves the pair as
      // Text.
      if (const auto n = parse_decimal_i64(trim_value_text(text));
          n && *n >= std::numeric_limits<int32_t>::min() && *n <= std::numeric_limits<int32_t>::max()) {
        pair.parsed_kind = ParsedKind::Boolean;
        pair.boolean = *n != 0;
      }
      break;
    case ValueKind::Double:
      if (const auto d = parse_decimal_double(trim_value_text(text))) {
        pair.parsed_kind = ParsedKind::Real;
        pair.real = *d;
      }
      break;
    // Strings, handles, chunks and codes without a kind stay Text; handle_value parses a handle
    // only when asked.
    default:
      break;
  }
}

// Neither the kind is compared with the code nor the text with the number: the caller must keep
// them in agreement.
CodePair CodePair::with_value(int32_t code, std::string_view value, ParsedKind kind, bool flag,
                              int64_t integer, double real) {
  CodePair pair;
  pair.code = code;
  pair.known_code = known_group_code(code);
  pair.value = value;
  pair.parsed_kind = kind;
  pair.boolean = flag;
  pair.integer = integer;
  pair.real = real;
  return pair;
}

CodePair CodePair::with_integer(int32_t code, std::string_view value, int64_t number) {
  return with_value(code, value, ParsedKind::Integer, false, number, 0.0);
}

CodePair CodePair::with_real(int32_t code, std::string_view value, double number) {
  return with_value(code, value, ParsedKind::Real, false, 0, number);
}

CodePair CodePair::with_boolean(int32_t code, std::string_view value, bool flag) {
  return with_value(code, value, ParsedKind::Boolean, flag, 0, 0.0);
}

std::optional<Handle> CodePair::handle_value() const {
  return parse_hex_digits(trim_value_text(value));
}

// The first coordinate pair fixes which point is collected: after code 10, codes 20 and 30 are
// taken and 11 is ignored. An unknown code arrives as -9999, which is no coordinate.
void CodePair::point_component(PointAccumulator& accumulator) const {
  const Coordinate c = coordinate_of(static_cast<int32_t>(known_code));
  if (c.axis < 0) return;
  if (accumulator.point && *accumulator.point != c.point) return;  // another point is being collected
  // Claimed before the number is checked, so a malformed X still fixes the point and leaves x
  // empty, which makes has_xy false.
  accumulator.point = c.point;
  if (parsed_kind != ParsedKind::Real) return;
  switch (c.axis) {
    case 0:
      accumulator.x = real;
      break;
    case 1:
      accumulator.y = real;
      break;
    default:
      accumulator.z = real;
      break;
  }
}

// Returns none instead of a wrapped number: 32767 passes, 32768 does not. Real and Boolean pairs
// give none as well.
std::optional<int16_t> CodePair::int16_value() const {
  if (parsed_kind != ParsedKind::Integer || integer < std::numeric_limits<int16_t>::min() ||
      integer > std::numeric_limits<int16_t>::max()) {
    return std::nullopt;
  }
  return static_cast<int16_t>(integer);
}

std::optional<int32_t> CodePair::int32_value() const {
  if (parsed_kind != ParsedKind::Integer || integer < std::numeric_limits<int32_t>::min() ||
      integer > std::numeric_limits<int32_t>::max()) {
    return std::nullopt;
  }
  return static_cast<int32_t>(integer);
}

}  // namespace korvidan
