#pragma once

// The library's own registered-class payload: data inside a proxy entity or proxy object that
// begins with the tag "KORVIDAN-REGISTERED-CLASS" and carries two names, a data block and a list of
// named values. Readers that find it build a named record instead of keeping an opaque proxy.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "korvidan/support/binary_chunks.h"

namespace korvidan {

// The value of a RegisteredValue, by value type: 0 text, 1 bool, 2 byte, 3 i16, 4 i32, 5 to 7 an
// 8-byte value kept as its bytes, 8 a byte string.
using RegisteredValueData =
    std::variant<std::string, bool, uint8_t, int16_t, int32_t, std::array<uint8_t, 8>, std::vector<uint8_t>>;

struct RegisteredValue {
  std::string name;
  uint32_t code = 0;
  uint8_t value_type = 0;  // 0 to 8
  RegisteredValueData value;

  friend bool operator==(const RegisteredValue&, const RegisteredValue&) = default;
};

struct RegisteredClassPayload {
  std::string first_text;
  std::string second_text;
  BinaryChunks data;  // the data bytes in chunks of at most 127 bytes
  std::vector<RegisteredValue> values;

  friend bool operator==(const RegisteredClassPayload&, const RegisteredClassPayload&) = default;
};

// At most this many values in one payload.
inline constexpr uint32_t kMaxRegisteredValues = 1000000;

// The payload held in the chunks (joined by sort_payload_entries), or none when they hold anything
// but one complete, well-formed payload: a wrong tag or version, a text that is not UTF-8, a count
// that runs past the end, an unknown value type, or bytes left over. Chunks whose total bit count
// claims more bytes than the chunks carry are refused too, so a damaged count cannot make the join
// allocate a large zero-filled string.
std::optional<RegisteredClassPayload> decode_registered_class_payload(const BinaryChunks& chunks);

}  // namespace korvidan
