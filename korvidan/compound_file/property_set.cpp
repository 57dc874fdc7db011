// OLE property-set streams: header, section list, sections of (id, offset) pairs, typed values and
// the dictionary of property names.
#include "korvidan/compound_file/property_set.h"

#include <algorithm>
#include <bit>

#include "korvidan/compound_file/vba.h"
#include "korvidan/support/byte_cursor.h"
#include "korvidan/support/text_encoding.h"

namespace korvidan::ole_props {
namespace {

constexpr uint16_t kUtf16CodePage = 1200;
constexpr uint32_t kVectorBit = 0x1000;
constexpr uint64_t kPropertySetHeaderBytes = 28;
constexpr uint64_t kSectionListEntryBytes = 20;

uint64_t round_up_4(uint64_t n) {
  return n + (4 - n % 4) % 4;
}

// The data size of a fixed-size type; 0 for the others.
uint64_t fixed_property_size(uint32_t type) {
  switch (type) {
    case 2:
    case 18:
    case 11:
      return 2;
    case 3:
    case 10:
    case 19:
    case 4:
      return 4;
    case 20:
    case 21:
    case 5:
    case 7:
    case 64:
      return 8;
    case 72:
      return 16;
    default:
      return 0;
  }
}

// Element types whose values the reader can size; a vector of any other type (variants among them)
// stays raw, so that its count and bytes are written back as read.
bool sized_element_type(uint32_t type) {
  return fixed_property_size(type) != 0 || type == 30 || type == 31 || type == 65 || type == 71;
}

PropertyValue raw_value(uint32_t type, std::span<const uint8_t> data) {
  return {PropertyValue::Raw{type, split_into_pieces(data)}};
}

// UTF-16LE units up to the first zero unit; unpaired surrogates become U+FFFD.
std::string units_to_text(std::span<const uint8_t> data) {
  std::size_t units = data.size() / 2;
  for (std::size_t k = 0; k < units; ++k) {
    if (data[2 * k] == 0 && data[2 * k + 1] == 0) {
      units = k;
      break;
    }
  }
  return utf16le_to_utf8(data.first(2 * units));
}

struct ReadValue {
  PropertyValue value;
  // Bytes of data the value takes; more than the data holds for a value cut short.
  uint64_t used = 0;
};

ReadValue read_property_value(uint32_t type, std::span<const uint8_t> data) {
  const uint64_t n = data.size();
  if (type == 0) return {{PropertyValue::Empty{}}, 0};
  if (type == 1) return {{PropertyValue::Null{}}, 0};
  if (const uint64_t size = fixed_property_size(type); size != 0) {
    if (n < size) return {raw_value(type, data), size};
    switch (type) {
      case 2:
        return {{PropertyValue::I2{static_cast<int16_t>(load_le16(data, 0))}}, size};
      case 18:
        return {{PropertyValue::UI2{load_le16(data, 0)}}, size};
      case 11:
        return {{PropertyValue::Bool{load_le16(data, 0) != 0}}, size};
      case 3:
      case 10:
        return {{PropertyValue::I4{static_cast<int32_t>(load_le32(data, 0)), type}}, size};
      case 19:
        return {{PropertyValue::UI4{load_le32(data, 0)}}, size};
      case 4:
        return {{PropertyValue::R4{std::bit_cast<float>(load_le32(data, 0))}}, size};
      case 20:
        return {{PropertyValue::I8{static_cast<int64_t>(load_le64(data, 0))}}, size};
      case 21:
        return {{PropertyValue::UI8{load_le64(data, 0)}}, size};
      case 5:
      case 7:
        return {{PropertyValue::R8{std::bit_cast<double>(load_le64(data, 0)), type}}, size};
      case 64:
        return {{PropertyValue::FileTime{load_le64(data, 0)}}, size};
      default: {
        PropertyValue::Clsid clsid;
        std::copy_n(data.begin(), 16, clsid.value.begin());
        return {{clsid}, size};
      }
    }
  }
  if (type != 30 && type != 31 && type != 65 && type != 71) return {raw_value(type, data), n};
  // Without its length field a value still takes those 4 bytes.
  if (n < 4) {
    if (type == 65) return {{PropertyValue::Blob{}}, 4};
    if (type == 71) return {{PropertyValue::ClipboardData{}}, 4};
    return {raw_value(type, data), 4};
  }
  const uint64_t length = load_le32(data, 0);
  const std::span<const uint8_t> rest = data.subspan(4);
  switch (type) {
    case 30: {
      const std::span<const uint8_t> taken =
          rest.first(static_cast<std::size_t>(std::min<uint64_t>(length, rest.size())));
      const std::span<const uint8_t> text =
          !taken.empty() && taken.back() == 0 ? taken.first(taken.size() - 1) : taken;
      // Decoded provisionally; the section's code page is applied once it is known.
      std::string decoded = decode_code_page_text(text, 1252);
      std::string copy = decoded;
      return {{PropertyValue::CodePageString{std::move(decoded), std::move(copy), split_into_pieces(taken)}},
              length + 4};
    }
    case 31: {
      const uint64_t units_bytes = 2 * length;
      const std::span<const uint8_t> taken =
          rest.first(static_cast<std::size_t>(std::min<uint64_t>(units_bytes, rest.size())));
      return {{PropertyValue::UnicodeString{units_to_text(taken)}}, units_bytes + 4};
    }
    case 65: {
      const std::span<const uint8_t> taken =
          rest.first(static_cast<std::size_t>(std::min<uint64_t>(length, rest.size())));
      return {{PropertyValue::Blob{split_into_pieces(taken)}}, length + 4};
    }
    default: {  // 71
      PropertyValue::ClipboardData clip;
      const uint64_t taken = std::min<uint64_t>(length, rest.size());
      if (n >= 8) clip.format = static_cast<int32_t>(load_le32(data, 4));
      if (taken >= 4) clip.pieces = split_into_pieces(data.subspan(8, static_cast<std::size_t>(taken - 4)));
      return {{std::move(clip)}, length + 4};
    }
  }
}

struct VectorElements {
  std::vector<PropertyValue> elements;
  bool whole = false;  // every declared element was read, each within the value's data
};

// The elements of a vector from offset 8 of `data` (type and count before them), each starting where
// the previous one ends, rounded up to 4 bytes when `padded`.
VectorElements read_vector_elements(uint16_t type, std::span<const uint8_t> data, uint64_t declared,
                                    bool padded) {
  // No element starts beyond the value's data, and each takes at least 4 bytes (2 for the 2-byte
  // types when they are not padded).
  const uint64_t least = !padded && fixed_property_size(type) == 2 ? 2 : 4;
  const uint64_t count = std::min<uint64_t>(declared, (data.size() - 8) / least);
  VectorElements out;
  out.elements.reserve(static_cast<std::size_t>(count));
  bool within = true;
  uint64_t start = 8;
  for (uint64_t k = 0; k < count && start < data.size(); ++k) {
    ReadValue element = read_property_value(type, data.subspan(static_cast<std::size_t>(start)));
    out.elements.push_back(std::move(element.value));
    if (element.used > data.size() - start) {
      within = false;
      break;
    }
    const uint64_t step = padded ? round_up_4(element.used) : element.used;
    if (step > data.size() - start) break;
    start += step;
  }
  out.whole = within && out.elements.size() == declared;
  return out;
}

PropertyValue read_typed_property(std::span<const uint8_t> data) {
  if (data.size() < 4) return raw_value(0, {});
  const uint32_t type = load_le32(data, 0);
  if ((type & kVectorBit) == 0) return read_property_value(type, data.subspan(4)).value;
  const uint16_t element_type = static_cast<uint16_t>(type & 0xFFF);
  if (!sized_element_type(element_type)) return raw_value(type, data.subspan(4));
  PropertyValue::Vector vector{element_type, {}};
  if (data.size() >= 8) {
    const uint64_t declared = load_le32(data, 4);
    // 2-byte values lie packed, the vector padded once at its end. Read as if each took 4 bytes,
    // they would take every other value and then the padding and any free bytes after the vector.
    if (fixed_property_size(element_type) == 2) {
      vector.elements = read_vector_elements(element_type, data, declared, false).elements;
      return {std::move(vector)};
    }
    VectorElements padded = read_vector_elements(element_type, data, declared, true);
    if (!padded.whole) {
      // Some writers put the strings of a vector one after another without padding (the part
      // titles of a document summary among them); read so, their lengths land inside the
      // following strings and the padded reading runs past the data.
      VectorElements packed = read_vector_elements(element_type, data, declared, false);
      if (packed.whole) {
        vector.elements = std::move(packed.elements);
        vector.unpadded = true;
        return {std::move(vector)};
      }
    }
    vector.elements = std::move(padded.elements);
  }
  return {std::move(vector)};
}

PropertyValue::Dictionary read_property_dictionary(std::span<const uint8_t> data, uint16_t code_page) {
  PropertyValue::Dictionary dictionary;
  dictionary.code_page_as_read = code_page;
  if (data.size() < 4) return dictionary;
  const bool wide = code_page == kUtf16CodePage;
  // Each entry takes at least its 8 bytes of id and length.
  const uint64_t count = std::min<uint64_t>(load_le32(data, 0), (data.size() - 4) / 8);
  dictionary.entries.reserve(static_cast<std::size_t>(count));
  uint64_t pos = 4;
  for (uint64_t k = 0; k < count; ++k) {
    if (data.size() - pos < 8) break;
    const uint32_t id = load_le32(data, pos);
    // The length counts characters: bytes, or UTF-16 units in a section of code page 1200.
    const uint64_t name_bytes = uint64_t{load_le32(data, pos + 4)} * (wide ? 2 : 1);
    if (name_bytes > data.size() - pos - 8) break;
    const std::span<const uint8_t> raw =
        data.subspan(static_cast<std::size_t>(pos + 8), static_cast<std::size_t>(name_bytes));
    std::string name = decode_property_set_text(raw, code_page);
    while (!name.empty() && name.back() == '\0') name.pop_back();
    std::string copy = name;
    dictionary.entries.push_back(
        {id, std::move(name), std::move(copy), std::vector<uint8_t>(raw.begin(), raw.end())});
    pos += 8 + name_bytes;
    // Only Unicode names are padded to 4 bytes each; the others follow one another directly.
    if (wide) pos = std::min<uint64_t>(round_up_4(pos), data.size());
  }
  return dictionary;
}

void apply_code_page(PropertyValue& value, uint16_t code_page) {
  if (auto* s = std::get_if<PropertyValue::CodePageString>(&value.kind)) {
    std::vector<uint8_t> bytes = join_chunks(s->raw_pieces);
    if (!bytes.empty() && bytes.back() == 0) bytes.pop_back();
    s->text = decode_property_set_text(bytes, code_page);
    s->text_as_read = s->text;
    s->code_page = code_page;
    s->code_page_as_read = code_page;
  } else if (auto* v = std::get_if<PropertyValue::Vector>(&value.kind)) {
    for (PropertyValue& element : v->elements) apply_code_page(element, code_page);
  }
}

void put_le(std::vector<uint8_t>& out, uint64_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

void set_le32(std::vector<uint8_t>& out, std::size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) out[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

void pad_to_4(std::vector<uint8_t>& out, std::size_t from = 0) {
  while ((out.size() - from) % 4 != 0) out.push_back(0);
}

void append_pieces(std::vector<uint8_t>& out, const std::vector<BytePiece>& pieces) {
  const std::vector<uint8_t> bytes = join_chunks(pieces);
  out.insert(out.end(), bytes.begin(), bytes.end());
}

// The string bytes of a code-page string, ending in a terminator; an unchanged string that was read
// with no bytes at all stays so, so that a set read from the writer's output writes the same again.
std::vector<uint8_t> code_page_string_bytes(const PropertyValue::CodePageString& s) {
  if (s.text == s.text_as_read && s.code_page == s.code_page_as_read) {
    std::vector<uint8_t> bytes = join_chunks(s.raw_pieces);
    if (!bytes.empty() && bytes.back() != 0) bytes.push_back(0);
    return bytes;
  }
  std::vector<uint8_t> bytes = encode_property_set_text(s.text, s.code_page);
  bytes.push_back(0);
  // A UTF-16 text ends in a whole zero unit; one zero byte would end inside its last unit.
  if (s.code_page == kUtf16CodePage) bytes.push_back(0);
  return bytes;
}

// The type of a value and its data; a dictionary written as another property than 0 is empty.
uint32_t write_property_value(const PropertyValue& value, std::vector<uint8_t>& out) {
  return std::visit(
      [&](const auto& v) -> uint32_t {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, PropertyValue::Empty> ||
                      std::is_same_v<T, PropertyValue::Dictionary>) {
          return 0;
        } else if constexpr (std::is_same_v<T, PropertyValue::Null>) {
          return 1;
        } else if constexpr (std::is_same_v<T, PropertyValue::I2>) {
          put_le(out, static_cast<uint16_t>(v.value), 2);
          return 2;
        } else if constexpr (std::is_same_v<T, PropertyValue::I4>) {
          put_le(out, static_cast<uint32_t>(v.value), 4);
          return v.value_type == 10 ? 10 : 3;
        } else if constexpr (std::is_same_v<T, PropertyValue::I8>) {
          put_le(out, static_cast<uint64_t>(v.value), 8);
          return 20;
        } else if constexpr (std::is_same_v<T, PropertyValue::UI2>) {
          put_le(out, v.value, 2);
          return 18;
        } else if constexpr (std::is_same_v<T, PropertyValue::UI4>) {
          put_le(out, v.value, 4);
          return 19;
        } else if constexpr (std::is_same_v<T, PropertyValue::UI8>) {
          put_le(out, v.value, 8);
          return 21;
        } else if constexpr (std::is_same_v<T, PropertyValue::R4>) {
          put_le(out, std::bit_cast<uint32_t>(v.value), 4);
          return 4;
        } else if constexpr (std::is_same_v<T, PropertyValue::R8>) {
          put_le(out, std::bit_cast<uint64_t>(v.value), 8);
          return v.value_type == 7 ? 7 : 5;
        } else if constexpr (std::is_same_v<T, PropertyValue::Bool>) {
          put_le(out, v.value ? 0xFFFF : 0, 2);
          return 11;
        } else if constexpr (std::is_same_v<T, PropertyValue::CodePageString>) {
          const std::vector<uint8_t> bytes = code_page_string_bytes(v);
          put_le(out, bytes.size(), 4);
          out.insert(out.end(), bytes.begin(), bytes.end());
          return 30;
        } else if constexpr (std::is_same_v<T, PropertyValue::UnicodeString>) {
          const std::vector<uint8_t> units = utf8_to_utf16le(v.text);
          put_le(out, units.size() / 2 + 1, 4);
          out.insert(out.end(), units.begin(), units.end());
          put_le(out, 0, 2);
          return 31;
        } else if constexpr (std::is_same_v<T, PropertyValue::FileTime>) {
          put_le(out, v.value, 8);
          return 64;
        } else if constexpr (std::is_same_v<T, PropertyValue::Clsid>) {
          out.insert(out.end(), v.value.begin(), v.value.end());
          return 72;
        } else if constexpr (std::is_same_v<T, PropertyValue::Blob>) {
          const std::vector<uint8_t> bytes = join_chunks(v.pieces);
          put_le(out, bytes.size(), 4);
          out.insert(out.end(), bytes.begin(), bytes.end());
          return 65;
        } else if constexpr (std::is_same_v<T, PropertyValue::ClipboardData>) {
          const std::vector<uint8_t> bytes = join_chunks(v.pieces);
          put_le(out, bytes.size() + 4, 4);
          put_le(out, static_cast<uint32_t>(v.format), 4);
          out.insert(out.end(), bytes.begin(), bytes.end());
          return 71;
        } else if constexpr (std::is_same_v<T, PropertyValue::Vector>) {
          put_le(out, v.elements.size(), 4);
          // 2-byte values are packed; the section pads the vector once at its end.
          const bool packed = v.unpadded || fixed_property_size(v.element_type) == 2;
          for (const PropertyValue& element : v.elements) {
            const std::size_t start = out.size();
            write_property_value(element, out);
            if (!packed) pad_to_4(out, start);
          }
          return uint32_t{v.element_type} | kVectorBit;
        } else {  // Raw
          append_pieces(out, v.pieces);
          return v.value_type;
        }
      },
      value.kind);
}

void write_property_dictionary(const PropertyValue::Dictionary& dictionary, uint16_t code_page,
                               std::vector<uint8_t>& out) {
  const bool wide = code_page == kUtf16CodePage;
  const std::size_t start = out.size();
  put_le(out, dictionary.entries.size(), 4);
  for (const DictionaryEntry& entry : dictionary.entries) {
    std::vector<uint8_t> name;
    if (entry.name == entry.name_as_read && code_page == dictionary.code_page_as_read) {
      name = entry.name_bytes_as_read;
    } else {
      name = encode_property_set_text(entry.name, code_page);
      name.push_back(0);
      if (wide) name.push_back(0);
    }
    if (wide && name.size() % 2 != 0) name.push_back(0);
    put_le(out, entry.id, 4);
    put_le(out, wide ? name.size() / 2 : name.size(), 4);
    out.insert(out.end(), name.begin(), name.end());
    if (wide) pad_to_4(out, start);
  }
}

// Properties sorted by id; equal ids keep their order.
void sort_properties_by_id(std::vector<Property>& properties) {
  std::vector<std::size_t> order(properties.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    return properties[a].id != properties[b].id ? properties[a].id < properties[b].id : a < b;
  });
  std::vector<Property> sorted;
  sorted.reserve(properties.size());
  for (const std::size_t i : order) sorted.push_back(std::move(properties[i]));
  properties = std::move(sorted);
}

}  // namespace

std::string decode_property_set_text(std::span<const uint8_t> bytes, uint16_t code_page) {
  const bool marked = (bytes.size() >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF) ||
                      (bytes.size() >= 2 &&
                       ((bytes[0] == 0xFF && bytes[1] == 0xFE) || (bytes[0] == 0xFE && bytes[1] == 0xFF)));
  if (code_page == kUtf16CodePage && !marked) return utf16le_to_utf8(bytes);
  return decode_code_page_text(bytes, code_page);
}

std::vector<uint8_t> encode_property_set_text(std::string_view text, uint16_t code_page) {
  if (code_page == kUtf16CodePage) return utf8_to_utf16le(text);
  return encode_code_page_text(text, code_page);
}

uint16_t property_code_page(std::span<const Property> properties) {
  const auto first =
      std::find_if(properties.begin(), properties.end(), [](const Property& p) { return p.id == 1; });
  if (first == properties.end()) return 1252;
  const auto& kind = first->value.kind;
  // A code page is an unsigned 16-bit number: stored as an I2, 65001 (UTF-8) reads as -1535.
  if (const auto* v = std::get_if<PropertyValue::I2>(&kind)) return static_cast<uint16_t>(v->value);
  if (const auto* v = std::get_if<PropertyValue::I4>(&kind);
      v != nullptr && v->value >= 0 && v->value < 65536) {
    return static_cast<uint16_t>(v->value);
  }
  if (const auto* v = std::get_if<PropertyValue::UI4>(&kind); v != nullptr && v->value < 65536) {
    return static_cast<uint16_t>(v->value);
  }
  if (const auto* v = std::get_if<PropertyValue::UI2>(&kind)) return v->value;
  return 1252;
}

std::optional<PropertySet> read_property_set(std::span<const uint8_t> stream) {
  const uint64_t n = stream.size();
  if (n < kPropertySetHeaderBytes || stream[0] != 0xFE || stream[1] != 0xFF) return std::nullopt;
  const uint32_t section_count = load_le32(stream, 24);
  if (section_count > kMaxPropertySections) return std::nullopt;
  if (uint64_t{section_count} * kSectionListEntryBytes > n - kPropertySetHeaderBytes) return std::nullopt;

  // The sections' byte ranges: each runs from its offset for its declared size, cut at the stream's
  // end. Sections that share bytes are refused: a writer lays them one after another, and a list
  // that names the same bytes again would turn one stream's properties into many times as many.
  struct SectionRange {
    uint64_t offset;
    uint64_t length;
  };
  std::vector<SectionRange> ranges;
  ranges.reserve(section_count);
  for (uint32_t j = 0; j < section_count; ++j) {
    const uint64_t offset = load_le32(stream, kPropertySetHeaderBytes + kSectionListEntryBytes * j + 16);
    if (offset > n - 4) return std::nullopt;
    const uint64_t length = std::min<uint64_t>(load_le32(stream, offset), n - offset);
    if (length < 8) return std::nullopt;
    ranges.push_back({offset, length});
  }
  std::vector<SectionRange> by_offset = ranges;
  std::sort(by_offset.begin(), by_offset.end(),
            [](const SectionRange& a, const SectionRange& b) { return a.offset < b.offset; });
  for (std::size_t j = 1; j < by_offset.size(); ++j) {
    if (by_offset[j].offset - by_offset[j - 1].offset < by_offset[j - 1].length) return std::nullopt;
  }

  PropertySet set;
  set.format_version = load_le16(stream, 2);
  set.system_identifier = load_le32(stream, 4);
  std::copy_n(stream.begin() + 8, 16, set.clsid.begin());
  set.sections.reserve(section_count);
  for (uint32_t j = 0; j < section_count; ++j) {
    const uint64_t entry = kPropertySetHeaderBytes + kSectionListEntryBytes * j;
    PropertySection section;
    std::copy_n(stream.begin() + static_cast<std::ptrdiff_t>(entry), 16, section.fmtid.begin());
    const uint64_t length = ranges[j].length;
    const std::span<const uint8_t> bytes =
        stream.subspan(static_cast<std::size_t>(ranges[j].offset), static_cast<std::size_t>(length));
    const uint64_t count = load_le32(bytes, 4);
    if (count > kMaxSectionProperties) return std::nullopt;
    if (count > (length - 8) / 8) return std::nullopt;  // a pair outside the section

    struct Pair {
      uint32_t id;
      uint64_t offset;
      uint64_t order;  // keeps pairs of equal offsets in stored order
    };
    std::vector<Pair> pairs;
    pairs.reserve(static_cast<std::size_t>(count));
    for (uint64_t i = 0; i < count; ++i) {
      pairs.push_back({load_le32(bytes, 8 + 8 * i), load_le32(bytes, 12 + 8 * i), i});
    }
    std::sort(pairs.begin(), pairs.end(), [](const Pair& a, const Pair& b) {
      return a.offset != b.offset ? a.offset < b.offset : a.order < b.order;
    });
    // A value offset beyond the section's bytes rejects the set; sorted, the last offset is the largest.
    if (!pairs.empty() && pairs.back().offset > length) return std::nullopt;

    // Dictionaries are read once the section's code page is known.
    std::vector<std::pair<std::size_t, std::span<const uint8_t>>> dictionaries;
    section.properties.reserve(pairs.size());
    for (std::size_t i = 0; i < pairs.size(); ++i) {
      const uint64_t start = pairs[i].offset;
      const uint64_t end = i + 1 < pairs.size() ? pairs[i + 1].offset : length;
      const std::span<const uint8_t> data =
          bytes.subspan(static_cast<std::size_t>(start), static_cast<std::size_t>(end - start));
      if (pairs[i].id == 0) {
        dictionaries.emplace_back(i, data);
        section.properties.push_back({0, {PropertyValue::Dictionary{}}});
      } else {
        section.properties.push_back({pairs[i].id, read_typed_property(data)});
      }
    }
    const uint16_t code_page = property_code_page(section.properties);
    for (const auto& [index, data] : dictionaries) {
      section.properties[index].value.kind = read_property_dictionary(data, code_page);
    }
    sort_properties_by_id(section.properties);
    for (Property& property : section.properties) apply_code_page(property.value, code_page);
    set.sections.push_back(std::move(section));
  }
  return set;
}

std::vector<uint8_t> write_property_set(const PropertySet& set) {
  std::vector<uint8_t> out;
  put_le(out, 0xFFFE, 2);
  put_le(out, set.format_version, 2);
  put_le(out, set.system_identifier, 4);
  out.insert(out.end(), set.clsid.begin(), set.clsid.end());
  put_le(out, set.sections.size(), 4);

  std::vector<std::vector<uint8_t>> buffers;
  buffers.reserve(set.sections.size());
  for (const PropertySection& section : set.sections) {
    const uint16_t code_page = property_code_page(section.properties);
    std::vector<uint8_t> b(8 + 8 * section.properties.size(), 0);
    set_le32(b, 4, static_cast<uint32_t>(section.properties.size()));
    for (std::size_t i = 0; i < section.properties.size(); ++i) {
      const Property& property = section.properties[i];
      pad_to_4(b);
      set_le32(b, 8 + 8 * i, property.id);
      set_le32(b, 12 + 8 * i, static_cast<uint32_t>(b.size()));
      const auto* dictionary = std::get_if<PropertyValue::Dictionary>(&property.value.kind);
      if (property.id == 0 && dictionary != nullptr) {
        write_property_dictionary(*dictionary, code_page, b);
        continue;
      }
      const std::size_t type_at = b.size();
      b.resize(b.size() + 4);
      set_le32(b, type_at, write_property_value(property.value, b));
    }
    pad_to_4(b);
    set_le32(b, 0, static_cast<uint32_t>(b.size()));
    buffers.push_back(std::move(b));
  }

  uint64_t offset = kPropertySetHeaderBytes + kSectionListEntryBytes * set.sections.size();
  for (std::size_t j = 0; j < set.sections.size(); ++j) {
    out.insert(out.end(), set.sections[j].fmtid.begin(), set.sections[j].fmtid.end());
    put_le(out, offset, 4);
    offset += buffers[j].size();
  }
  for (const std::vector<uint8_t>& b : buffers) out.insert(out.end(), b.begin(), b.end());
  return out;
}

}  // namespace korvidan::ole_props
