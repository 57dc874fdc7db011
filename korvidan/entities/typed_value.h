#pragma once

// TypedValue and TypedPair: a group of a record that no reader models field by field, kept with
// its value typed by its group code and the subclass marker it stood under.

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "korvidan/entities/name.h"
#include "korvidan/support/error.h"

namespace korvidan {

// The kind of a TypedValue; the number is the index of its alternative.
enum class TypedValueKind : uint8_t {
  Text = 0,
  Bool = 1,  // 0 or 1
  Byte = 2,
  Int16 = 3,
  Int32 = 4,
  Int64 = 5,
  Double = 6,
  Handle = 7,
  Binary = 8,
};

// Alternatives in TypedValueKind order; Bool and Byte share their type and are told apart by the
// index.
using TypedValue = std::variant<std::string, uint8_t, uint8_t, int16_t, int32_t, int64_t, double, Handle,
                                std::vector<uint8_t>>;

inline TypedValueKind typed_value_kind(const TypedValue& value) {
  return static_cast<TypedValueKind>(value.index());
}

struct TypedPair {
  // The text of the latest group 100 before the group; empty before any. Shared: the groups under
  // one marker hold one text between them, whatever its length.
  Name marker;
  TypedValue value;
  int32_t code = 0;

  friend bool operator==(const TypedPair&, const TypedPair&) = default;
};

}  // namespace korvidan
