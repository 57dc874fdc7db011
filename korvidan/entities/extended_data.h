#pragma once

// Extended data of a record: the raw blocks a DWG record stores and the decoded groups (one per
// registered application) that both readers keep with an entity's common data.

#include <cstddef>
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "korvidan/geometry/vector.h"
#include "korvidan/support/error.h"

namespace korvidan {

// One raw extended-data block of a DWG record: the handle of its registered application (an APPID
// record) and the block's bytes exactly as stored.
struct ExtendedDataBlock {
  Handle application_handle = 0;
  std::vector<uint8_t> bytes;

  friend bool operator==(const ExtendedDataBlock&, const ExtendedDataBlock&) = default;
};

// The kinds of a decoded extended-data value, in tag order. The DXF group of a kind is its DWG
// item code plus 1000: String 1000, ControlString 1002, LayerReference 1003, BinaryChunk 1004,
// DatabaseHandle 1005, Point..WorldDirection 1010..1013, Real..ScaleValue 1040..1042,
// Integer16 1070, Integer32 1071.
enum class ExtendedDataKind : uint16_t {
  String = 0,
  ControlString = 1,
  LayerReference = 2,
  BinaryChunk = 3,
  DatabaseHandle = 4,
  Point = 5,
  WorldPosition = 6,
  WorldDisplacement = 7,
  WorldDirection = 8,
  Real = 9,
  Distance = 10,
  ScaleValue = 11,
  Integer16 = 12,
  Integer32 = 13,
};

// One decoded value. The alternative's index is its ExtendedDataKind, so kinds that share a payload
// type (the three texts, the four points, the three reals) stay apart; build one with
// std::in_place_index<extended_data_index(kind)>.
using ExtendedDataValue = std::variant<std::string,           // String
                                       std::string,           // ControlString: "{" or "}"
                                       std::string,           // LayerReference: the layer's name
                                       std::vector<uint8_t>,  // BinaryChunk
                                       Handle,                // DatabaseHandle
                                       Vector3,               // Point
                                       Vector3,               // WorldPosition
                                       Vector3,               // WorldDisplacement
                                       Vector3,               // WorldDirection
                                       double,                // Real
                                       double,                // Distance
                                       double,                // ScaleValue
                                       int16_t,               // Integer16
                                       int32_t>;              // Integer32

constexpr std::size_t extended_data_index(ExtendedDataKind kind) {
  return static_cast<std::size_t>(kind);
}

constexpr ExtendedDataKind extended_data_kind(const ExtendedDataValue& value) {
  return static_cast<ExtendedDataKind>(value.index());
}

// The decoded extended data of one registered application: its name and its values in file order.
struct ExtendedDataEntry {
  std::string application_name;
  std::vector<ExtendedDataValue> values;

  friend bool operator==(const ExtendedDataEntry&, const ExtendedDataEntry&) = default;
};

}  // namespace korvidan
