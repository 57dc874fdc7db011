#pragma once

// The "TPF0" component stream: a tree of components (class name, object name, named typed property
// values, child components) in which hosts of the control's older releases kept its state. The
// codec reads a stream from memory or through a read callback, keeps every property value in its
// encoded form, and writes a tree back byte for byte, so whatever the control does not understand
// survives a load and a save. Every read and write is bounded by `ComponentStreamLimits`; every
// failure is an error record (byte position and fixed message), never an exception.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvane::control {

using EncodedValue = std::vector<uint8_t>;  // a tag byte and its payload, exactly as in the stream

struct StreamProperty {
  std::string name;
  EncodedValue value;
};

struct StreamComponent {
  bool has_prefix = false;
  uint8_t flags = 0;            // the low four bits of the prefix byte
  EncodedValue child_position;  // the encoded child-position value (flag 2), tag included
  std::string class_name;
  std::string object_name;
  std::vector<StreamProperty> properties;
  std::vector<StreamComponent> children;
};

struct ComponentStreamLimits {
  uint32_t max_size = 0;      // bytes of input or output
  uint32_t max_depth = 0;     // nesting of components, property lists and values alike
  uint32_t max_elements = 0;  // components, properties, values, set entries, collection items
};

// The limits every caller of the product passes: 64 MiB, nesting 128, one million elements.
inline constexpr ComponentStreamLimits kComponentStreamLimits{64u * 1024 * 1024, 128, 1'000'000};

struct ComponentStreamError {
  uint32_t position = 0;
  std::string message;
};

// The callback of `ReadComponentStream`: fills up to `wanted` bytes of `buffer`, reports how many it
// wrote in `delivered`, and returns false when the source failed. Zero bytes with true is the end.
using ComponentStreamReadCallback = bool (*)(void* user, uint8_t* buffer, uint32_t wanted,
                                             uint32_t* delivered);

// Reads a whole stream held in memory; nothing may follow the root component. On failure the output
// is left as it was and `error` names the position and the reason.
bool ParseComponentStream(const uint8_t* bytes, size_t length, StreamComponent& out,
                          ComponentStreamError& error, const ComponentStreamLimits& limits);

// Reads one stream through the callback, asking it only for the bytes each step needs, so nothing
// after the root's final zero byte is taken from the source. `consumed` receives the bytes read and
// `elements`, when given, the elements counted against the limit.
bool ReadComponentStream(ComponentStreamReadCallback callback, void* user, StreamComponent& out,
                         uint32_t& consumed, ComponentStreamError& error, const ComponentStreamLimits& limits,
                         uint32_t* elements = nullptr);

// Writes the tree as a stream and proves the result by reading it back under the same limits.
bool WriteComponentStream(const StreamComponent& component, std::vector<uint8_t>& out,
                          ComponentStreamError& error, const ComponentStreamLimits& limits);

// What a property value means, for the values the control interprets.
enum class DecodedValueKind : uint8_t {
  None = 0,
  Boolean = 1,
  Integer = 2,
  Float = 3,
  String = 4,
  Identifier = 5,
  WideString = 6,
  Set = 7,
  Binary = 8,
  Other = 9,
};

struct DecodedValue {
  DecodedValueKind kind = DecodedValueKind::None;
  bool boolean = false;
  int64_t integer = 0;  // 0 for every kind but Integer
  double number = 0.0;
  std::string text;                      // String and Identifier: the bytes as stored
  std::u16string wide_text;              // WideString
  std::vector<std::string> identifiers;  // Set
};

struct DecodedProperty {
  std::string name;
  DecodedValue value;
};

// False for bytes that are not exactly one valid value.
bool DecodePropertyValue(const EncodedValue& bytes, DecodedValue& out);
// The elements that one valid value counts (itself and every value, set entry and collection item
// in it), or `cap` when they are `cap` or more: the count stops there, so it costs no more than
// `cap` elements. `cap` for bytes that are not one valid value.
uint32_t ValueElementsUpTo(const EncodedValue& bytes, uint32_t cap);
// The component's own properties (not its children's) that decode, in order.
std::vector<DecodedProperty> DecodeComponentProperties(const StreamComponent& component);
// Names compared as FindStreamProperty compares them: byte for byte with only A to Z folded.
bool EqualIgnoringAsciiCase(std::string_view a, std::string_view b);
// The first property whose name matches ignoring ASCII case, or null.
const StreamProperty* FindStreamProperty(const StreamComponent& component, std::string_view name);
// Replaces the value of the property found as above (its name and place stay), or appends one.
void SetStreamProperty(StreamComponent& component, std::string_view name, EncodedValue bytes);

EncodedValue EncodeIntegerValue(int64_t value);  // the smallest of tags 2, 3, 4 and 19
EncodedValue EncodeBooleanValue(bool value);
EncodedValue EncodeExtendedValue(double value);              // tag 5, the 80-bit extended format
EncodedValue EncodeIdentifierValue(std::string_view value);  // empty for more than 255 bytes
EncodedValue EncodeWideStringValue(std::u16string_view value);

bool DecodeIntegerValue(const EncodedValue& bytes, int64_t& out);
bool DecodeNarrowStringValue(const EncodedValue& bytes, std::string& out);
bool DecodeWideStringValue(const EncodedValue& bytes, std::u16string& out);
bool DecodeSetValue(const EncodedValue& bytes, std::vector<std::string>& out);

}  // namespace orvane::control
