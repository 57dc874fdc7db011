#pragma once
// Readable failure output for ACIS tokens, and the comparison of models across a SAT round trip.

#include <bit>
#include <cstdint>
#include <initializer_list>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "korvidan/acis/acis_model.h"
#include "korvidan/acis/sat_writer.h"

namespace korvidan {

inline void PrintTo(const AcisToken& token, std::ostream* os) {
  static constexpr const char* kKinds[] = {"Word", "Pointer", "Integer",    "Double",  "Text", "Position",
                                           "True", "False",   "Terminator", "Keyword", "Raw"};
  std::string text;
  fmt_sat_value(token, text);
  *os << kKinds[token.value.index()] << "(" << text << ")";
}

}  // namespace korvidan

namespace korvidan::testing {

// Builds SAB bytes value by value, little-endian, for small fixtures.
struct SabBuilder {
  std::vector<uint8_t> bytes;

  SabBuilder& raw(std::initializer_list<uint8_t> b) {
    bytes.insert(bytes.end(), b);
    return *this;
  }
  SabBuilder& u32(uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(v >> (8 * i)));
    return *this;
  }
  SabBuilder& u64(uint64_t v) {
    for (int i = 0; i < 8; ++i) bytes.push_back(static_cast<uint8_t>(v >> (8 * i)));
    return *this;
  }
  SabBuilder& f64_bits(double v) { return u64(std::bit_cast<uint64_t>(v)); }
  SabBuilder& str(std::string_view s) {
    bytes.insert(bytes.end(), s.begin(), s.end());
    return *this;
  }
  // A tag with a 1-byte length and the text (tags 7, 13, 14).
  SabBuilder& short_text(uint8_t tag, std::string_view s) {
    bytes.push_back(tag);
    bytes.push_back(static_cast<uint8_t>(s.size()));
    return str(s);
  }
  SabBuilder& dbl(double v) {
    bytes.push_back(6);
    return f64_bits(v);
  }
  SabBuilder& ptr(int32_t v) {
    bytes.push_back(12);
    return u32(static_cast<uint32_t>(v));
  }
  SabBuilder& i32(int32_t v) {
    bytes.push_back(4);
    return u32(static_cast<uint32_t>(v));
  }
  SabBuilder& position(double x, double y, double z) {
    bytes.push_back(19);
    f64_bits(x);
    f64_bits(y);
    return f64_bits(z);
  }
  SabBuilder& logical(bool v) { return raw({static_cast<uint8_t>(v ? 11 : 10)}); }
  SabBuilder& end_record() { return raw({17}); }
  // "ACIS BinaryFile", the four header numbers, three texts and two unit values.
  SabBuilder& header(uint32_t version, uint32_t records = 0, uint32_t bodies = 1, uint32_t flag = 0) {
    str("ACIS BinaryFile").u32(version).u32(records).u32(bodies).u32(flag);
    short_text(7, "Orvane").short_text(7, "ACIS 7.0").short_text(7, "today");
    return dbl(1.0).dbl(1e-6);
  }
  // A record name of one part (tag 13) or, with a dash, of tag-14 parts and a last tag-13 part.
  SabBuilder& name(std::string_view n) {
    for (std::size_t dash = n.find('-'); dash != std::string_view::npos; dash = n.find('-')) {
      short_text(14, n.substr(0, dash));
      n.remove_prefix(dash + 1);
    }
    return short_text(13, n);
  }
};

}  // namespace korvidan::testing
