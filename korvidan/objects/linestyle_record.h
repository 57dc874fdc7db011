#pragma once

// The records that the DWG reader of complex-linetype classes makes: the definition and its
// components (symbols, compounds, stroke patterns, points and internal components). Fields are kept
// as the format stores them, in reading order.

#include <array>
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "korvidan/support/error.h"

namespace korvidan::dwg_class {

struct LinestyleHeader {
  std::string name;
  uint32_t leading_value = 0;
  uint32_t type_code = 0;
  std::array<uint8_t, 16> identifier{};

  friend bool operator==(const LinestyleHeader&, const LinestyleHeader&) = default;
};

struct LinestyleStroke {
  std::array<bool, 5> flags{};
  std::array<double, 3> values{};
  std::array<uint32_t, 2> longs{};

  friend bool operator==(const LinestyleStroke&, const LinestyleStroke&) = default;
};

struct StrokePattern {
  bool first_flag = false;
  bool second_flag = false;
  uint32_t long_value = 0;
  double first_value = 0;
  double second_value = 0;
  uint8_t mode = 0;  // two bits, the first read the high one
  std::vector<LinestyleStroke> strokes;

  friend bool operator==(const StrokePattern&, const StrokePattern&) = default;
};

struct PointPlacement {
  std::array<bool, 6> flags{};
  std::array<uint32_t, 3> longs{};
  std::array<double, 3> values{};
  uint32_t last_long = 0;
  Handle handle = 0;  // read after every placement and the point handle

  friend bool operator==(const PointPlacement&, const PointPlacement&) = default;
};

struct CompoundMember {
  Handle handle = 0;
  double value = 0;

  friend bool operator==(const CompoundMember&, const CompoundMember&) = default;
};

namespace linestyle {

struct SymbolComponent {
  double first_value = 0;
  double second_value = 0;
  bool first_flag = false;
  bool second_flag = false;
  Handle handle = 0;

  friend bool operator==(const SymbolComponent&, const SymbolComponent&) = default;
};

struct CompoundComponent {
  std::vector<CompoundMember> members;

  friend bool operator==(const CompoundComponent&, const CompoundComponent&) = default;
};

struct StrokePatternComponent {
  StrokePattern pattern;

  friend bool operator==(const StrokePatternComponent&, const StrokePatternComponent&) = default;
};

struct PointComponent {
  std::vector<PointPlacement> placements;
  Handle point_handle = 0;

  friend bool operator==(const PointComponent&, const PointComponent&) = default;
};

struct InternalComponent {
  StrokePattern pattern;
  uint32_t first_long = 0;
  uint32_t second_long = 0;
  bool internal_flag = false;
  uint32_t third_long = 0;

  friend bool operator==(const InternalComponent&, const InternalComponent&) = default;
};

}  // namespace linestyle

// The component kinds by type code: 1 symbol, 2 compound, 3 stroke pattern, 4 point, 6 internal.
using LinestyleComponentKind =
    std::variant<linestyle::SymbolComponent, linestyle::CompoundComponent, linestyle::StrokePatternComponent,
                 linestyle::PointComponent, linestyle::InternalComponent>;

struct LinestyleDefinition {
  LinestyleHeader header;
  bool first_flag = false;
  double first_value = 0;
  double second_value = 0;
  uint32_t long_value = 0;
  std::array<bool, 4> flags{};
  Handle handle = 0;

  friend bool operator==(const LinestyleDefinition&, const LinestyleDefinition&) = default;
};

struct LinestyleComponent {
  LinestyleHeader header;
  double component_value = 0;
  uint8_t component_byte = 0;
  LinestyleComponentKind kind;

  friend bool operator==(const LinestyleComponent&, const LinestyleComponent&) = default;
};

// A definition or a component.
struct LinestyleObjectData {
  std::variant<LinestyleDefinition, LinestyleComponent> value;

  template <class K>
  const K* get_if() const {
    return std::get_if<K>(&value);
  }

  friend bool operator==(const LinestyleObjectData&, const LinestyleObjectData&) = default;
};

}  // namespace korvidan::dwg_class
