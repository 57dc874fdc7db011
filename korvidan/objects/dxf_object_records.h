#pragma once

// Records that the DXF object readers make for objects kept with their groups (foreign wrapper
// objects), for the definition and component objects of complex linetypes, and for the typed values
// of fields. They live in their own namespace: the linetype component content is not the object
// kind of the same name.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "korvidan/entities/raw_payload.h"
#include "korvidan/entities/typed_value.h"
#include "korvidan/geometry/vector.h"
#include "korvidan/support/binary_chunks.h"
#include "korvidan/support/error.h"

namespace korvidan::dxf_objects {

// An object kept by its common data and its other groups as typed values, in file order.
struct GenericObject {
  std::string record_name;  // the group 0 text as read
  std::string class_name;
  Handle handle = 0;
  Handle owner = 0;
  std::vector<Handle> reactors;
  std::optional<Handle> xdictionary;
  std::vector<TypedPair> values;
  // Filled only when the record is built from DWG data or a registered-class payload.
  BinaryChunks raw_data{{}, 0, true};
  std::vector<ProxyObjectReference> references;

  friend bool operator==(const GenericObject&, const GenericObject&) = default;
};

// One stroke of a stroke-pattern or internal linetype component.
struct LinetypeStroke {
  double real_43 = 0.0;
  double real_44 = 0.0;
  double real_45 = 0.0;
  int32_t int_94 = 0;
  int32_t int_95 = 0;
  bool bool_292 = false;
  bool bool_293 = false;
  bool bool_294 = false;
  bool bool_295 = false;
  bool bool_296 = false;

  friend bool operator==(const LinetypeStroke&, const LinetypeStroke&) = default;
};

struct LinetypeStrokeData {
  std::vector<LinetypeStroke> strokes;
  double real_41 = 0.0;
  double real_42 = 0.0;
  int32_t int_92 = 0;
  bool bool_290 = false;
  bool bool_291 = false;
  uint8_t bits_281 = 0;  // 0 to 3

  friend bool operator==(const LinetypeStrokeData&, const LinetypeStrokeData&) = default;
};

struct LinetypeDefinition {
  std::string name;
  int32_t int_90 = 0;
  int32_t int_91 = 0;
  std::array<uint8_t, 16> identifier{};
  bool bool_290 = false;
  double real_40 = 0.0;
  double real_41 = 0.0;
  int32_t int_92 = 0;
  bool bool_291 = false;
  bool bool_292 = false;
  bool bool_293 = false;
  bool bool_294 = false;
  Handle handle_340 = 0;

  friend bool operator==(const LinetypeDefinition&, const LinetypeDefinition&) = default;
};

enum class LinetypeComponentKind : uint8_t {
  Symbol = 0,
  Compound = 1,
  StrokePattern = 2,
  Point = 3,
  Internal = 4
};

struct LinetypeSymbolData {
  double real_41 = 1.0;
  double real_42 = 1.0;
  Handle handle_340 = 0;
  bool bool_290 = false;
  bool bool_291 = false;

  friend bool operator==(const LinetypeSymbolData&, const LinetypeSymbolData&) = default;
};

struct LinetypeCompoundEntry {
  Handle handle = 0;  // group 340
  double real = 0.0;  // group 41

  friend bool operator==(const LinetypeCompoundEntry&, const LinetypeCompoundEntry&) = default;
};

struct LinetypePointEntry {
  Handle handle_341 = 0;
  double real_41 = 0.0;
  double real_42 = 0.0;
  double real_43 = 0.0;
  int32_t int_92 = 0;
  int32_t int_94 = 0;
  int32_t int_95 = 0;
  int32_t int_96 = 0;
  bool bool_290 = false;
  bool bool_291 = false;
  bool bool_292 = false;
  bool bool_293 = false;
  bool bool_294 = false;
  bool bool_295 = false;

  friend bool operator==(const LinetypePointEntry&, const LinetypePointEntry&) = default;
};

struct LinetypePointData {
  Handle handle_340 = 0;
  std::vector<LinetypePointEntry> entries;

  friend bool operator==(const LinetypePointData&, const LinetypePointData&) = default;
};

struct LinetypeInternalData {
  LinetypeStrokeData strokes;
  int32_t int_96 = 0;
  int32_t int_97 = 0;
  std::optional<int32_t> int_98;  // present exactly when group 297 reads as true

  friend bool operator==(const LinetypeInternalData&, const LinetypeInternalData&) = default;
};

// One alternative per component kind, in LinetypeComponentKind order.
using LinetypeComponentData = std::variant<LinetypeSymbolData, std::vector<LinetypeCompoundEntry>,
                                           LinetypeStrokeData, LinetypePointData, LinetypeInternalData>;

struct LinetypeComponent {
  std::string name;
  uint32_t int_90 = 0;
  std::array<uint8_t, 16> identifier{};
  double real_40 = 1.0;
  uint8_t byte_280 = 0;
  LinetypeComponentKind kind = LinetypeComponentKind::Symbol;
  LinetypeComponentData data;

  friend bool operator==(const LinetypeComponent&, const LinetypeComponent&) = default;
};

// A linetype definition (LSDEFINITION) or one of the five component objects.
struct LinetypeRecord {
  std::optional<Handle> xdictionary;
  std::vector<Handle> reactors;
  std::vector<TypedPair> values;  // the groups no field took
  Handle handle = 0;
  Handle owner = 0;
  std::variant<LinetypeDefinition, LinetypeComponent> content;  // Definition, Component

  friend bool operator==(const LinetypeRecord&, const LinetypeRecord&) = default;
};

// One typed value of a field: its evaluated value or the value of a data entry.
struct FieldValue {
  int32_t flags = 0;
  uint32_t data_type = 0;
  uint32_t data_type_bit = 0;  // data_type when it is a single bit from 1 to 512
  double number = 0.0;
  std::string text;
  int32_t data_size = 0;
  std::vector<uint8_t> data;
  Vector3 point{};
  std::optional<Handle> object_handle;
  int32_t unit = 0;
  uint32_t unit_bit = 0;  // unit when it is a single bit from 1 to 32
  std::string format_text;
  std::string value_text;

  friend bool operator==(const FieldValue&, const FieldValue&) = default;
};

}  // namespace korvidan::dxf_objects
