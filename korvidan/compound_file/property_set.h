#pragma once

// OLE property-set streams (document summaries and custom properties in compound files) decoded
// into typed properties and written back. Texts of the section's code page become readable text;
// a string or dictionary name nobody changed is written back as the bytes that were read.
//
// `read_property_set` returns none, never a partial set, for a stream under 28 bytes, a wrong byte
// order, more than 64 sections, a section entry, header, property pair or value offset outside its
// bounds, two sections that share bytes, or more than 1,000,000 properties in a section. Short
// values, unknown types and truncated strings, vectors and dictionaries are kept as raw or shortened
// values. The 2-byte values of a vector (I2, UI2, booleans) lie one after another, the vector padded
// once at its end; a vector of other elements whose elements do not hold together when each starts
// on a 4-byte boundary is read with its elements one after another, when that layout holds, and
// written back so. Counts are bounded by the data before anything is allocated. The writer cannot
// fail; a value nobody changed keeps its type and layout.

#include <array>
#include <bit>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "korvidan/compound_file/byte_pieces.h"

// Property sets have a namespace of their own: the control's persisted properties use like names.
namespace korvidan::ole_props {

struct DictionaryEntry {
  uint32_t id = 0;
  std::string name;  // written back
  std::string name_as_read;
  // The name's bytes as read (terminator included), written back while `name` and the section's
  // code page are unchanged.
  std::vector<uint8_t> name_bytes_as_read;

  friend bool operator==(const DictionaryEntry&, const DictionaryEntry&) = default;
};

struct PropertyValue;

struct PropertyValue {
  struct Empty {
    friend bool operator==(const Empty&, const Empty&) = default;
  };
  struct Null {
    friend bool operator==(const Null&, const Null&) = default;
  };
  struct I2 {
    int16_t value = 0;
    friend bool operator==(const I2&, const I2&) = default;
  };
  // A 32-bit integer, stored as type 3 or as an error code (type 10, stored alike); written back
  // with the type it was read with.
  struct I4 {
    int32_t value = 0;
    uint32_t value_type = 3;
    friend bool operator==(const I4&, const I4&) = default;
  };
  struct I8 {
    int64_t value = 0;
    friend bool operator==(const I8&, const I8&) = default;
  };
  struct UI2 {
    uint16_t value = 0;
    friend bool operator==(const UI2&, const UI2&) = default;
  };
  struct UI4 {
    uint32_t value = 0;
    friend bool operator==(const UI4&, const UI4&) = default;
  };
  struct UI8 {
    uint64_t value = 0;
    friend bool operator==(const UI8&, const UI8&) = default;
  };
  // Floating-point values compare by their bits: a NaN read from a file equals itself, so an
  // unchanged value is recognised as unchanged.
  struct R4 {
    float value = 0;
    friend bool operator==(const R4& a, const R4& b) {
      return std::bit_cast<uint32_t>(a.value) == std::bit_cast<uint32_t>(b.value);
    }
  };
  // A double, stored as type 5 or as a date (type 7, days since 1899-12-30 stored alike); written
  // back with the type it was read with.
  struct R8 {
    double value = 0;
    uint32_t value_type = 5;
    friend bool operator==(const R8& a, const R8& b) {
      return std::bit_cast<uint64_t>(a.value) == std::bit_cast<uint64_t>(b.value) &&
             a.value_type == b.value_type;
    }
  };
  struct Bool {
    bool value = false;
    friend bool operator==(const Bool&, const Bool&) = default;
  };
  // A string of the section's code page; `raw_pieces` hold its bytes as read (without the length).
  struct CodePageString {
    std::string text;
    std::string text_as_read;
    std::vector<BytePiece> raw_pieces;
    uint16_t code_page = 1252;
    uint16_t code_page_as_read = 1252;
    friend bool operator==(const CodePageString&, const CodePageString&) = default;
  };
  struct UnicodeString {
    std::string text;
    friend bool operator==(const UnicodeString&, const UnicodeString&) = default;
  };
  struct FileTime {
    uint64_t value = 0;
    friend bool operator==(const FileTime&, const FileTime&) = default;
  };
  struct Clsid {
    std::array<uint8_t, 16> value{};
    friend bool operator==(const Clsid&, const Clsid&) = default;
  };
  struct Blob {
    std::vector<BytePiece> pieces;
    friend bool operator==(const Blob&, const Blob&) = default;
  };
  struct ClipboardData {
    int32_t format = 0;
    std::vector<BytePiece> pieces;
    friend bool operator==(const ClipboardData&, const ClipboardData&) = default;
  };
  // Property 0: names of the section's property ids, in the section's code page.
  struct Dictionary {
    std::vector<DictionaryEntry> entries;
    uint16_t code_page_as_read = 1252;
    friend bool operator==(const Dictionary&, const Dictionary&) = default;
  };
  struct Vector {
    uint16_t element_type = 0;  // the type's lower 12 bits
    std::vector<PropertyValue> elements;
    // The elements follow one another without padding to 4 bytes, as some writers lay out the
    // strings of a vector; read so only when the padded layout does not hold together, and written
    // back as read. 2-byte values always follow one another, whatever this says.
    bool unpadded = false;
    friend bool operator==(const Vector&, const Vector&) = default;
  };
  struct Raw {
    uint32_t value_type = 0;
    std::vector<BytePiece> pieces;
    friend bool operator==(const Raw&, const Raw&) = default;
  };

  std::variant<Empty, Null, I2, I4, I8, UI2, UI4, UI8, R4, R8, Bool, CodePageString, UnicodeString, FileTime,
               Clsid, Blob, ClipboardData, Dictionary, Vector, Raw>
      kind;

  friend bool operator==(const PropertyValue&, const PropertyValue&) = default;
};

struct Property {
  uint32_t id = 0;
  PropertyValue value;

  friend bool operator==(const Property&, const Property&) = default;
};

struct PropertySection {
  std::array<uint8_t, 16> fmtid{};
  std::vector<Property> properties;  // sorted by id

  friend bool operator==(const PropertySection&, const PropertySection&) = default;
};

struct PropertySet {
  uint16_t format_version = 0;
  uint32_t system_identifier = 0;
  std::array<uint8_t, 16> clsid{};
  std::vector<PropertySection> sections;  // at most 64

  friend bool operator==(const PropertySet&, const PropertySet&) = default;
};

inline constexpr uint32_t kMaxPropertySections = 64;
inline constexpr uint32_t kMaxSectionProperties = 1'000'000;

std::optional<PropertySet> read_property_set(std::span<const uint8_t> stream);
std::vector<uint8_t> write_property_set(const PropertySet& set);

// Text of a property-set code page: the VBA code-page table plus 1200, UTF-16LE. A UTF-8 or
// UTF-16 byte-order mark overrides the code page.
std::string decode_property_set_text(std::span<const uint8_t> bytes, uint16_t code_page);
std::vector<uint8_t> encode_property_set_text(std::string_view text, uint16_t code_page);

// The code page that property 1 of a section names: an I2 or a UI2 taken as unsigned 16 bits, an
// I4 or UI4 below 65536; 1252 otherwise and when there is no property 1.
uint16_t property_code_page(std::span<const Property> properties);

}  // namespace korvidan::ole_props
