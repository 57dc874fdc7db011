#include "korvidan/io/dwg/dwg_stream_readers/object_reader/objects/block_visibility.h"

#include <algorithm>
#include <utility>

#include "korvidan/io/dwg/dwg_stream_readers/object_reader/conventions.h"
#include "korvidan/io/dwg/dwg_stream_readers/object_reader/entities/entity_reading.h"
#include "korvidan/io/dwg/dwg_stream_readers/object_reader/object_reader.h"

namespace korvidan::object_reader {
namespace {

// Smallest encodings, in bits: a connection is a BL and a text (whose length alone takes a BS in
// line), a state a text and two BL counts.
constexpr uint32_t kMinConnectionBits = 2;
constexpr uint32_t kMinVisibilityStateBits = 4;

ExpressionValue read_expression_value(ObjectRecordReader& record, int16_t code) {
  BitReader& data = record.data;
  switch (code) {
    case 1:
      return record.read_text();
    case 10:
    case 11: {
      const double x = data.read_raw_double();
      const double y = data.read_raw_double();
      return Vector2{x, y};
    }
    case 40:
      return data.read_bit_double();
    case 70:
      return data.read_bit_short();
    case 90:
      return data.read_bit_long();
    case 91:
      return ExpressionHandle{record.read_handle().value};
    default:
      return std::monostate{};
  }
}

std::vector<BlockParameterConnection> read_parameter_connections(ObjectRecordReader& record) {
  return read_list<BlockParameterConnection>(record, read_count(record), kMinConnectionBits, [&] {
    BlockParameterConnection connection;
    connection.code = record.data.read_bit_long();
    connection.name = record.read_text();
    return connection;
  });
}

// A counted list of handles from the handle stream: held to what that stream still holds (a
// reference takes at least a byte) and ended with it; the handles kept are held to the read's
// allowance, each paid for before it is read, and one it cannot keep ends the record's read there.
std::vector<Handle> read_visibility_handles(ObjectRecordReader& record) {
  const uint32_t count = read_count(record);
  BitReader& stream = record.handle_stream();
  std::vector<Handle> handles;
  reserve_claimed(handles, handle_reserve_bound(count, record));
  for (uint32_t i = 0; i < count && stream.bits_remaining() >= 8; ++i) {
    if (!record.keep_list_element(sizeof(Handle))) break;
    handles.push_back(record.read_handle().value);
  }
  return handles;
}

}  // namespace

BlockVisibilityParameterData read_block_visibility_parameter(ObjectRecordReader& record) {
  BitReader& data = record.data;
  BlockVisibilityParameterData parameter;
  for (int32_t& number : parameter.expression_numbers) number = data.read_bit_long();
  parameter.value = read_expression_value(record, data.read_bit_short());
  parameter.expression_node_number = data.read_bit_long();
  parameter.element_name = record.read_text();
  for (int32_t& number : parameter.element_numbers) number = data.read_bit_long();
  parameter.parameter_flags[0] = data.read_bit();
  parameter.parameter_flags[1] = data.read_bit();
  parameter.definition_point = data.read_3bd_point();
  parameter.first_connections = read_parameter_connections(record);
  parameter.second_connections = read_parameter_connections(record);
  parameter.connection_number = data.read_bit_long();
  parameter.leading_visibility_flag = data.read_bit();
  parameter.visibility_name = record.read_text();
  parameter.visibility_description = record.read_text();
  parameter.trailing_visibility_flag = data.read_bit();
  parameter.entity_handles = read_visibility_handles(record);
  parameter.states =
      read_list<BlockVisibilityState>(record, read_count(record), kMinVisibilityStateBits, [&] {
        BlockVisibilityState state;
        state.name = record.read_text();
        state.entity_handles = read_visibility_handles(record);
        state.parameter_handles = read_visibility_handles(record);
        return state;
      });
  return parameter;
}

}  // namespace korvidan::object_reader
