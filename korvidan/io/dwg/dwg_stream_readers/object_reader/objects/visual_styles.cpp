/*
 * Reads a visual style record into a VisualStyleData: a description and a type first, then a run
 * of typed properties whose order is fixed by the format. The records carry no type tags, so the
 * layouts here decide how many bits each step takes, and one wrong kind shifts everything read
 * after it. Before R2010 the summary values and the flag are interleaved with bare property
 * values; from R2010 the properties come from tables, each followed by its own flags, and the
 * summary is copied out of them. Both paths share one reader for a single value.
 */
#include "korvidan/io/dwg/dwg_stream_readers/object_reader/objects/visual_styles.h"

#include <cstddef>
#include <utility>

#include "korvidan/io/dwg/dwg_stream_readers/object_reader/conventions.h"

namespace korvidan::object_reader {
namespace {

// The kinds of the property layouts below, by their tags.
enum class StyleValue : uint8_t { Short, Integer, Double, Boolean, Color, Text };

// Reads one value of the given kind and leaves the property's flags alone, since only the newer
// layout stores them. The caller's layout must name the right kind, as nothing in the stream can
// confirm it.
VisualStyleProperty read_style_value(ObjectRecordReader& record, StyleValue kind) {
  BitReader& data = record.data;
  VisualStyleProperty out;
  // Each kind fills the variant by index rather than by type, so that neighbouring arithmetic
  // types such as short, integer and boolean are never chosen by conversion. The index a kind uses
  // here is what later readers of the variant see.
  switch (kind) {
    case StyleValue::Short:
      out.value.emplace<0>(data.read_bit_short());
      break;
    case StyleValue::Integer:
      out.value.emplace<1>(data.read_bit_long());
      break;
    case StyleValue::Double:
      out.value.emplace<2>(data.read_bit_double());
      break;
    case StyleValue::Boolean:
      out.value.emplace<3>(data.read_bit());
      break;
    case StyleValue::Color:
      out.value.emplace<4>(read_cmc(record));
      break;
    case StyleValue::Text:
      out.value.emplace<5>(read_text(record));
      break;
  }
  return out;
}

// Keeps the low half of a 32-bit value; going through uint32_t makes negative input well defined.
// For example 65537 gives 1 and -1 gives 65535.
uint16_t low_16(int32_t value) {
  return static_cast<uint16_t>(static_cast<uint32_t>(value) & 0xFFFFu);
}

// The bits between the data stream's position and the end of the record's data part.
uint64_t fixed_style_data_left(const ObjectRecordReader& record) {
  // The data part ends where the text stream's part begins if the record has one, otherwise where
  // the handles begin.
  const int64_t end = record.has_text_stream ? record.data_end : record.handle_start;
  const uint64_t at = record.data.bit_position();
  // Without a positive end the stream's own remaining length is the only limit left.
  if (end <= 0) return record.data.bits_remaining();
  // The comparison comes before the subtraction because both are unsigned: a position already past
  // the end gives 0, not a huge count.
  return static_cast<uint64_t>(end) > at ? static_cast<uint64_t>(end) - at : 0;
}

// Before R2010: fixed fields; the summary values are kept apart, the rest become properties with
// flags 1.
void read_fixed_visual_style(ObjectRecordReader& record, VisualStyleData& out) {
  BitReader& data = record.data;
  using K = StyleValue;
  // Appends in read order, so a property's index is its place in the file. Flags are not set on
  // this path and keep the value a new VisualStyleProperty starts with.
  const auto add = [&](K kind) { out.properties.push_back(read_style_value(record, kind)); };
  // 24 is the total appended below: 3, then 12, then the byte, then 7, then the last double. The
  // reserve must come before the charge, which is computed from the capacity.
  out.properties.reserve(24);
  // The properties are as many as the format gives: the record keeps them, charged as one list.
  (void)record.keep_list_element(out.properties.capacity() * sizeof(VisualStyleProperty));
  // These three sit in the stream ahead of the first property, and three more follow property 2,
  // so the reads cannot be grouped by destination.
  out.summary[0] = low_16(data.read_bit_long());
  out.summary[1] = low_16(data.read_bit_long());
  out.summary[2] = low_16(data.read_bit_long());
  add(K::Double);
  add(K::Double);
  add(K::Color);
  out.summary[3] = data.read_bit_long();
  out.summary[4] = data.read_bit_long();
  out.summary[5] = data.read_bit_long();
  // Properties 3 to 14.
  for (const K kind : {K::Color, K::Color, K::Integer, K::Double, K::Integer, K::Color, K::Double, K::Short,
                       K::Short, K::Integer, K::Color, K::Short}) {
    add(kind);
  }
  // Property 15 is an RC kept as an integer.
  VisualStyleProperty byte_value;
  byte_value.value.emplace<1>(data.read_raw_char());
  out.properties.push_back(std::move(byte_value));
  // Properties 16 to 22.
  for (const K kind : {K::Short, K::Boolean, K::Short, K::Short, K::Integer, K::Integer, K::Integer}) {
    add(kind);
  }
  // Property 23: the visual styles that files of these versions hold end with the flag right after
  // property 22, so the double is read only when the data part has room for more than the flag;
  // reading it regardless would take 64 bits of the handle stream as a value.
  VisualStyleProperty last;
  // With 1 bit left, that bit is the flag and the property becomes 0.0, so the list still has 24
  // entries. With 67 left, a full double takes 2 + 64 bits and the flag takes the last one.
  last.value.emplace<2>(fixed_style_data_left(record) > 1 ? data.read_bit_double() : 0.0);
  out.properties.push_back(std::move(last));
  out.flag = data.read_bit();
  // The older layout stores no lead value, so a constant stands in for the one that newer records
  // begin with.
  out.lead_value = 2;
}

// Properties 0 to 27, in file order. The position in the table is the property's index, and the
// summary is taken from fixed indices, so inserting or moving an entry changes both the decoding
// and the summary.
constexpr StyleValue kR2010Properties[] = {
    StyleValue::Integer, StyleValue::Integer, StyleValue::Integer, StyleValue::Integer,  // 0-3
    StyleValue::Double,  StyleValue::Double,                                             // 4-5
    StyleValue::Color,                                                                   // 6
    StyleValue::Integer, StyleValue::Integer,                                            // 7-8
    StyleValue::Color,   StyleValue::Color,                                              // 9-10
    StyleValue::Integer, StyleValue::Integer,                                            // 11-12
    StyleValue::Double,                                                                  // 13
    StyleValue::Integer,                                                                 // 14
    StyleValue::Color,                                                                   // 15
    StyleValue::Double,                                                                  // 16
    StyleValue::Integer, StyleValue::Integer, StyleValue::Integer,                       // 17-19
    StyleValue::Color,                                                                   // 20
    StyleValue::Integer, StyleValue::Integer, StyleValue::Integer,                       // 21-23
    StyleValue::Boolean,                                                                 // 24
    StyleValue::Integer,                                                                 // 25
    StyleValue::Double,                                                                  // 26
    StyleValue::Integer,                                                                 // 27
};

// Properties 28 to 57, which follow the first table directly in the stream from AC1027 on.
constexpr StyleValue kR2013Properties[] = {
    StyleValue::Boolean, StyleValue::Boolean, StyleValue::Boolean, StyleValue::Boolean, StyleValue::Boolean,
    StyleValue::Boolean, StyleValue::Boolean, StyleValue::Boolean, StyleValue::Boolean,  // 28-36
    StyleValue::Integer,                                                                 // 37
    StyleValue::Double,  StyleValue::Double,                                             // 38-39
    StyleValue::Integer,                                                                 // 40
    StyleValue::Color,                                                                   // 41
    StyleValue::Integer, StyleValue::Integer,                                            // 42-43
    StyleValue::Color,                                                                   // 44
    StyleValue::Boolean,                                                                 // 45
    StyleValue::Integer, StyleValue::Integer, StyleValue::Integer,                       // 46-48
    StyleValue::Boolean,                                                                 // 49
    StyleValue::Integer,                                                                 // 50
    StyleValue::Color,                                                                   // 51
    StyleValue::Double,                                                                  // 52
    StyleValue::Integer,                                                                 // 53
    StyleValue::Text,                                                                    // 54
    StyleValue::Boolean,                                                                 // 55
    StyleValue::Double,  StyleValue::Double,                                             // 56-57
};

// Gives 0 for a property that holds another alternative instead of throwing as std::get would.
int32_t integer_of(const VisualStyleProperty& property) {
  if (const int32_t* value = std::get_if<int32_t>(&property.value)) return *value;
  return 0;
}

// From R2010: each property's value is followed by its own flags.
void read_flagged_visual_style(ObjectRecordReader& record, DwgVersion version, VisualStyleData& out) {
  BitReader& data = record.data;
  out.lead_value = static_cast<uint16_t>(data.read_bit_short());
  out.flag = data.read_bit();
  // The format class puts R2010 and everything later together, so the version itself has to tell
  // whether the second table is present: 28 properties without it, 58 with it.
  const bool extended = version >= DwgVersion::AC1027;
  out.properties.reserve(std::size(kR2010Properties) + (extended ? std::size(kR2013Properties) : 0));
  // The properties are as many as the format gives: the record keeps them, charged as one list.
  (void)record.keep_list_element(out.properties.capacity() * sizeof(VisualStyleProperty));
  const auto add = [&](StyleValue kind) {
    VisualStyleProperty property = read_style_value(record, kind);
    // The flags follow the value directly, so they must be read before the next property.
    property.flags = static_cast<uint16_t>(data.read_bit_short());
    out.properties.push_back(std::move(property));
  };
  for (const StyleValue kind : kR2010Properties) add(kind);
  if (extended) {
    for (const StyleValue kind : kR2013Properties) add(kind);
  }
  // Here the summary takes no bits of its own. The indices 0 to 3, 7 and 8 are all Integer entries
  // of the first table, and they exist even for a short record because every table entry appends a
  // property.
  out.summary[0] = low_16(integer_of(out.properties[0]));
  out.summary[1] = low_16(integer_of(out.properties[1]));
  out.summary[2] = low_16(integer_of(out.properties[2]));
  out.summary[3] = integer_of(out.properties[3]);
  out.summary[4] = integer_of(out.properties[7]);
  out.summary[5] = integer_of(out.properties[8]);
}

}  // namespace

VisualStyleData read_visual_style(ObjectRecordReader& record, DwgFormatClass format_class,
                                  DwgVersion version) {
  VisualStyleData out;
  out.description = read_text(record);
  // Stored as a 32-bit number, of which the low 16 bits are kept.
  out.type = static_cast<uint16_t>(static_cast<uint32_t>(record.data.read_bit_long()) & 0xFFFFu);
  if (format_class >= DwgFormatClass::R2010Plus) {
    read_flagged_visual_style(record, version, out);
  } else {
    read_fixed_visual_style(record, out);
  }
  return out;
}

}  // namespace korvidan::object_reader
