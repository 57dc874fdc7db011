/*
 * Checks reading and writing of OLE property sets against streams laid out by hand. The helpers
 * stack up in layers: put and le make numbers, typed puts a type in front of a value, section adds
 * the id and offset pairs, and property_stream adds the header and the section list. Tests read
 * such a stream, look at values through value_of, and often write the set and read it again to see
 * that bytes or values survive. Several tests patch single fields at fixed offsets, so a change to
 * the layout made by section or property_stream shifts those offsets too.
 */
#include "korvidan/compound_file/property_set.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace korvidan {
namespace property_set_test {

using Bytes = std::vector<uint8_t>;
using ole_props::Property;
using ole_props::PropertySet;
using ole_props::PropertyValue;

// Appends the n low bytes of v, lowest first; higher bytes are dropped without notice. n may be at
// most 8, since a shift by 64 bits is undefined.
void put(Bytes& out, uint64_t v, int n) {
  for (int i = 0; i < n; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// A value is its type in 4 bytes and then its data: typed(3, le(42, 4)) is 03 00 00 00 2A 00 00
// 00. Padding is left to section.
Bytes typed(uint32_t type, const Bytes& data) {
  Bytes b;
  put(b, type, 4);
  b.insert(b.end(), data.begin(), data.end());
  return b;
}

Bytes le(uint64_t v, int n) {
  Bytes b;
  put(b, v, n);
  return b;
}

Bytes cat(std::initializer_list<Bytes> parts) {
  Bytes b;
  for (const Bytes& p : parts) b.insert(b.end(), p.begin(), p.end());
  return b;
}

// A section of (id, value bytes) in the given order, each value padded to 4 bytes.
Bytes section(const std::vector<std::pair<uint32_t, Bytes>>& properties) {
  // The head holds the size and count, 4 bytes each, then come 8 bytes per property for id and
  // offset. With one property the values start at 16, and an 8-byte I4 value makes the section 24
  // bytes long.
  Bytes b(8 + 8 * properties.size(), 0);
  for (std::size_t i = 0; i < properties.size(); ++i) {
    // Taken before the value is appended, so it points at the value's type. Offsets count from the
    // start of the section, not of the stream.
    const uint32_t offset = static_cast<uint32_t>(b.size());
    for (int k = 0; k < 4; ++k) {
      b[8 + 8 * i + k] = static_cast<uint8_t>(properties[i].first >> (8 * k));
      b[12 + 8 * i + k] = static_cast<uint8_t>(offset >> (8 * k));
    }
    b.insert(b.end(), properties[i].second.begin(), properties[i].second.end());
    while (b.size() % 4 != 0) b.push_back(0);
  }
  // The size can be filled in only now, after the last value and its padding.
  const uint32_t size = static_cast<uint32_t>(b.size());
  const uint32_t count = static_cast<uint32_t>(properties.size());
  for (int k = 0; k < 4; ++k) {
    b[k] = static_cast<uint8_t>(size >> (8 * k));
    b[4 + k] = static_cast<uint8_t>(count >> (8 * k));
  }
  return b;
}

// A stream of the given sections, each with a format id of its index.
Bytes property_stream(const std::vector<Bytes>& sections) {
  Bytes b = {0xFE, 0xFF, 0x00, 0x00, 0x05, 0x01, 0x02, 0x00};
  // Bytes 8 to 23 hold the class id and stay zero; the section count follows at 24.
  b.resize(24, 0);
  put(b, sections.size(), 4);
  // The header is 28 bytes and a list entry 20: a 16-byte format id and a 4-byte offset. The first
  // section therefore starts at 48 in a stream of one section and at 68 in a stream of two; the
  // patching tests use these numbers.
  uint64_t offset = 28 + 20 * sections.size();
  for (std::size_t j = 0; j < sections.size(); ++j) {
    Bytes fmtid(16, static_cast<uint8_t>(j + 1));
    b.insert(b.end(), fmtid.begin(), fmtid.end());
    put(b, offset, 4);
    // Advances by the real number of bytes, not by the size the section declares, so a test can
    // falsify the declared size without moving what follows.
    offset += sections[j].size();
  }
  for (const Bytes& s : sections) b.insert(b.end(), s.begin(), s.end());
  return b;
}

// Returns a reference into the set, so the set must outlive it. A missing section or id throws,
// which ends the calling test as a failure and spares the callers a check.
const PropertyValue& value_of(const PropertySet& set, uint32_t id, std::size_t section_index = 0) {
  for (const Property& p : set.sections.at(section_index).properties) {
    if (p.id == id) return p.value;
  }
  throw std::out_of_range("no such property");
}

// Looks in the first section alone, and throws when the property is not a code page string.
std::string text_of(const PropertySet& set, uint32_t id) {
  return std::get<PropertyValue::CodePageString>(value_of(set, id).kind).text;
}

// Makes a string as a caller would build it, with no bytes from an earlier read, so the writer has
// to encode the text itself.
PropertyValue code_page_string(std::string text, uint16_t code_page) {
  return {PropertyValue::CodePageString{std::move(text), "", {}, code_page, code_page}};
}

// A set with every value kind, a vector and a dictionary, in a section of code page 1252.
PropertySet every_kind_set() {
  PropertySet set;
  set.format_version = 0;
  set.system_identifier = 0x00020105;
  set.clsid[0] = 0xAB;
  ole_props::PropertySection s;
  s.fmtid[15] = 0x77;
  PropertyValue::Dictionary dictionary;
  dictionary.entries.push_back({2, "Caf\xC3\xA9", "", {}});
  dictionary.entries.push_back({30, "Owner", "", {}});
  // Id 0 holds the dictionary and id 1 the code page of the section. The ids rise from 0 to 20
  // because the reader stores properties sorted by id and the test compares the two lists by
  // position.
  s.properties = {
      {0, {dictionary}},
      {1, {PropertyValue::I2{1252}}},
      {2, code_page_string("Title \xE2\x82\xAC", 1252)},
      {3, {PropertyValue::I4{-7}}},
      {4, {PropertyValue::I8{-1234567890123}}},
      {5, {PropertyValue::UI2{65535}}},
      {6, {PropertyValue::UI4{4000000000u}}},
      {7, {PropertyValue::UI8{0x1122334455667788ull}}},
      {8, {PropertyValue::R4{1.5f}}},
      {9, {PropertyValue::R8{-2.25}}},
      {10, {PropertyValue::Bool{true}}},
      {11, {PropertyValue::UnicodeString{"Unicode \xE6\x97\xA5"}}},
      {12, {PropertyValue::FileTime{0x01D9000000000000ull}}},
      {13, {PropertyValue::Clsid{{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}}}},
      {14, {PropertyValue::Blob{split_into_pieces(Bytes{1, 2, 3})}}},
      {15, {PropertyValue::ClipboardData{-1, split_into_pieces(Bytes{9, 8, 7, 6, 5})}}},
      {16, {PropertyValue::Vector{30, {code_page_string("a", 1252), code_page_string("bcdef", 1252)}}}},
      {17, {PropertyValue::Vector{3, {{PropertyValue::I4{1}}, {PropertyValue::I4{2}}}}}},
      {18, {PropertyValue::Empty{}}},
      {19, {PropertyValue::Null{}}},
      {20, {PropertyValue::Raw{0x48, split_into_pieces(Bytes{1, 2, 3, 4})}}},
  };
  set.sections.push_back(s);
  return set;
}

TEST(PropertySet, EveryKindReadsBackAsWritten) {
  const Bytes written = ole_props::write_property_set(every_kind_set());
  const std::optional<PropertySet> read = ole_props::read_property_set(written);
  ASSERT_TRUE(read.has_value());
  EXPECT_EQ(read->system_identifier, 0x00020105u);
  EXPECT_EQ(read->clsid[0], 0xAB);
  ASSERT_EQ(read->sections.size(), 1u);
  EXPECT_EQ(read->sections[0].fmtid[15], 0x77);

  const PropertySet want = every_kind_set();
  const auto& got = read->sections[0].properties;
  ASSERT_EQ(got.size(), want.sections[0].properties.size());
  // A wrong kind is reported by its variant index for all properties; the value itself is compared
  // only for kinds that keep nothing of their source bytes.
  for (std::size_t i = 0; i < got.size(); ++i) {
    const Property& w = want.sections[0].properties[i];
    EXPECT_EQ(got[i].id, w.id);
    EXPECT_EQ(got[i].value.kind.index(), w.value.kind.index()) << "property " << w.id;
    if (std::holds_alternative<PropertyValue::CodePageString>(w.value.kind) ||
        std::holds_alternative<PropertyValue::Vector>(w.value.kind) ||
        std::holds_alternative<PropertyValue::Dictionary>(w.value.kind)) {
      continue;  // compared below: they carry what they were read from
    }
    EXPECT_EQ(got[i].value, w.value) << "property " << w.id;
  }
  EXPECT_EQ(text_of(*read, 2), "Title \xE2\x82\xAC");
  // The euro sign is the single byte 0x80 in windows-1252, and the raw bytes include the
  // terminator.
  EXPECT_EQ(join_chunks(std::get<PropertyValue::CodePageString>(value_of(*read, 2).kind).raw_pieces),
            (Bytes{'T', 'i', 't', 'l', 'e', ' ', 0x80, 0}));
  const auto& strings = std::get<PropertyValue::Vector>(value_of(*read, 16).kind);
  ASSERT_EQ(strings.elements.size(), 2u);
  EXPECT_EQ(std::get<PropertyValue::CodePageString>(strings.elements[1].kind).text, "bcdef");
  const auto& names = std::get<PropertyValue::Dictionary>(value_of(*read, 0).kind);
  ASSERT_EQ(names.entries.size(), 2u);
  EXPECT_EQ(names.entries[0].name, "Caf\xC3\xA9");
  // The accented letter takes two bytes in the UTF-8 name but is the single byte 0xE9 in code page
  // 1252.
  EXPECT_EQ(names.entries[0].name_bytes_as_read, (Bytes{'C', 'a', 'f', 0xE9, 0}));
  EXPECT_EQ(names.entries[1].id, 30u);
  EXPECT_EQ(names.entries[1].name, "Owner");

  EXPECT_EQ(ole_props::write_property_set(*read), written) << "what was read writes back the same bytes";
}

TEST(PropertySet, ChangedTextsAreEncodedWithTheSectionCodePage) {
  // The dictionary has one entry with id 5. Its name length of 6 takes in "Name" and two zeros;
  // the last two zeros merely pad the value to 4 bytes.
  const Bytes stream = property_stream({section({
      {0, cat({le(1, 4), le(5, 4), le(6, 4), {'N', 'a', 'm', 'e', 0, 0, 0, 0}})},  // length 6 with padding
      {1, typed(2, le(1251, 2))},
      {2, typed(30, cat({le(3, 4), {0xC0, 0xC1, 0}}))},
      {3, typed(30, cat({le(2, 4), {'n', 'o'}}))},  // no terminator
  })});
  std::optional<PropertySet> set = ole_props::read_property_set(stream);
  ASSERT_TRUE(set.has_value());
  // 0xC0 and 0xC1 are the first two capital letters of the Cyrillic alphabet in windows-1251, here
  // in UTF-8.
  EXPECT_EQ(text_of(*set, 2), "\xD0\x90\xD0\x91");
  const auto& dictionary = std::get<PropertyValue::Dictionary>(value_of(*set, 0).kind);
  ASSERT_EQ(dictionary.entries.size(), 1u);
  EXPECT_EQ(dictionary.entries[0].name, "Name") << "trailing zero characters are not part of the name";

  // Unchanged, the strings and the name are written as read; the one without terminator gets one.
  const std::optional<PropertySet> again = ole_props::read_property_set(ole_props::write_property_set(*set));
  ASSERT_TRUE(again.has_value());
  EXPECT_EQ(join_chunks(std::get<PropertyValue::CodePageString>(value_of(*again, 3).kind).raw_pieces),
            (Bytes{'n', 'o', 0}));
  // All 6 counted bytes come back, although the decoded name has 4 characters: an unchanged name
  // is not encoded anew.
  EXPECT_EQ(std::get<PropertyValue::Dictionary>(value_of(*again, 0).kind).entries[0].name_bytes_as_read,
            (Bytes{'N', 'a', 'm', 'e', 0, 0}));

  // Just the decoded texts are changed. The bytes from the first read stay in the objects, so the
  // writer must notice that they no longer match the text.
  for (Property& p : set->sections[0].properties) {
    if (auto* s = std::get_if<PropertyValue::CodePageString>(&p.value.kind); s && p.id == 2)
      s->text = "\xD0\xAF\xE6\x97\xA5";
    if (auto* d = std::get_if<PropertyValue::Dictionary>(&p.value.kind))
      d->entries[0].name = "\xD0\x98\xD0\xBC\xD1\x8F";
  }
  const std::optional<PropertySet> changed =
      ole_props::read_property_set(ole_props::write_property_set(*set));
  ASSERT_TRUE(changed.has_value());
  EXPECT_EQ(join_chunks(std::get<PropertyValue::CodePageString>(value_of(*changed, 2).kind).raw_pieces),
            (Bytes{0xDF, '?', 0}))
      << "windows-1251, a character it cannot hold as ?";
  const auto& renamed = std::get<PropertyValue::Dictionary>(value_of(*changed, 0).kind).entries[0];
  EXPECT_EQ(renamed.name, "\xD0\x98\xD0\xBC\xD1\x8F");
  // The three Cyrillic letters take one byte each in windows-1251, and the writer adds a
  // terminator.
  EXPECT_EQ(renamed.name_bytes_as_read, (Bytes{0xC8, 0xEC, 0xFF, 0}));
}

TEST(PropertySet, UnicodeSectionsReadAndWriteUtf16) {
  // Code page 1200: type-30 strings and dictionary names are UTF-16LE; names count characters and
  // each entry is padded to 4 bytes.
  const Bytes stream = property_stream({section({
      {0, cat({le(2, 4),
               le(7, 4),
               le(3, 4),
               {'A', 0, 'b', 0, 0, 0},
               {0, 0},  // "Ab", padded
               le(8, 4),
               le(3, 4),
               {'x', 0, 'y', 0, 0, 0},
               {0, 0}})},
      {1, typed(2, le(1200, 2))},
      {2, typed(30, cat({le(6, 4), {'H', 0, 'i', 0, 0, 0}}))},
  })});
  // The two length fields count differently: 3 in a dictionary entry means three 2-byte
  // characters, so 6 bytes and 2 of padding, while 6 in the type-30 string is already a number of
  // bytes.
  std::optional<PropertySet> set = ole_props::read_property_set(stream);
  ASSERT_TRUE(set.has_value());
  EXPECT_EQ(text_of(*set, 2), "Hi");
  const auto& dictionary = std::get<PropertyValue::Dictionary>(value_of(*set, 0).kind);
  ASSERT_EQ(dictionary.entries.size(), 2u);
  EXPECT_EQ(dictionary.entries[0].name, "Ab");
  EXPECT_EQ(dictionary.entries[1].id, 8u);
  EXPECT_EQ(dictionary.entries[1].name, "xy");
  // Comparing with the handmade stream also checks the padding between the dictionary entries,
  // which a mere second read might hide.
  EXPECT_EQ(ole_props::write_property_set(*set), stream);

  for (Property& p : set->sections[0].properties) {
    if (auto* s = std::get_if<PropertyValue::CodePageString>(&p.value.kind)) s->text = "Wide \xE6\x97\xA5";
    // With its terminator "ABC" takes 8 bytes and needs no padding, whereas "Ab" took 6 and needed
    // 2. The writer must therefore work out the padding anew for the entry behind it to be found.
    if (auto* d = std::get_if<PropertyValue::Dictionary>(&p.value.kind)) d->entries[0].name = "ABC";
  }
  const std::optional<PropertySet> changed =
      ole_props::read_property_set(ole_props::write_property_set(*set));
  ASSERT_TRUE(changed.has_value());
  EXPECT_EQ(text_of(*changed, 2), "Wide \xE6\x97\xA5") << "the last unit is kept whole";
  const auto& names = std::get<PropertyValue::Dictionary>(value_of(*changed, 0).kind).entries;
  ASSERT_EQ(names.size(), 2u);
  EXPECT_EQ(names[0].name, "ABC");
  EXPECT_EQ(names[1].name, "xy") << "the next entry still starts on its 4-byte boundary";
}

TEST(PropertySet, CodePageProperty) {
  struct Case {
    Bytes code_page_value;
    std::string want;
    const char* why;
  };
  // The same two bytes tell the code pages apart: as UTF-8 they are one accented letter, as
  // windows-1252 they are two characters, which take four bytes in UTF-8.
  const Bytes utf8_e = {0xC3, 0xA9};
  const Case cases[] = {
      {typed(2, le(65001, 2)), "\xC3\xA9", "65001 as I2 is negative as a signed number: still UTF-8"},
      {typed(3, le(65001, 4)), "\xC3\xA9", "65001 as I4 is accepted"},
      {typed(19, le(65001, 4)), "\xC3\xA9", "65001 as UI4 is accepted"},
      {typed(18, le(65001, 2)), "\xC3\xA9", "any UI2 is accepted"},
      {typed(3, le(70000, 4)), "\xC3\x83\xC2\xA9", "an I4 of 65536 or more: windows-1252"},
  };
  // The code page comes as property 1 and the text as property 2 with a length of 3: the two bytes
  // and a terminator.
  for (const Case& c : cases) {
    const Bytes stream = property_stream({section({
        {1, c.code_page_value},
        {2, typed(30, cat({le(3, 4), utf8_e, {0}}))},
    })});
    const std::optional<PropertySet> set = ole_props::read_property_set(stream);
    ASSERT_TRUE(set.has_value()) << c.why;
    EXPECT_EQ(text_of(*set, 2), c.want) << c.why;
  }
}

TEST(PropertySet, ValuesByType) {
  // The ids are stored out of order on purpose, so the sorting is tested along with the values.
  const Bytes stream = property_stream({section({
      {9, typed(10, le(0x80004005, 4))},                    // an error code reads as I4
      {8, typed(7, le(0x4000000000000000, 8))},             // a date reads as R8
      {7, typed(20, {1, 2, 3, 4})},                         // too short for its type
      {6, typed(0x1003, cat({le(1000000, 4), le(5, 4)}))},  // a count far past the data
      {5, typed(0x100C, cat({le(2, 4), typed(3, le(1, 4)), typed(2, le(2, 4))}))},  // variants
      {4, typed(31, cat({le(100, 4), {'a', 0, 'b', 0}}))},                          // units cut by the data
      {3, typed(65, cat({le(100, 4), {1, 2, 3}}))},                                 // a blob cut by the data
      {2, typed(71, cat({le(8, 4), le(3, 4), {7, 7, 7, 7}}))},
      {10, typed(0x101E, cat({le(2, 4), le(0xFFFFFFFC, 4), {'a', 'b', 0, 0}}))},  // L + 4 passes 32 bits
  })});
  const std::optional<PropertySet> set = ole_props::read_property_set(stream);
  ASSERT_TRUE(set.has_value());
  const auto& properties = set->sections[0].properties;
  ASSERT_EQ(properties.size(), 9u);
  EXPECT_EQ(properties[0].id, 2u) << "stored sorted by id";
  EXPECT_EQ(std::get<PropertyValue::I4>(value_of(*set, 9).kind).value, static_cast<int32_t>(0x80004005));
  // 0x4000000000000000 is the bit pattern of the double 2.0.
  EXPECT_EQ(std::get<PropertyValue::R8>(value_of(*set, 8).kind).value, 2.0);
  EXPECT_EQ(std::get<PropertyValue::Raw>(value_of(*set, 7).kind).value_type, 20u);
  const auto& ints = std::get<PropertyValue::Vector>(value_of(*set, 6).kind);
  // The count claims a million elements, but 4 bytes follow it, enough for one I4.
  ASSERT_EQ(ints.elements.size(), 1u) << "no element beyond the value's data";
  EXPECT_EQ(std::get<PropertyValue::I4>(ints.elements[0].kind).value, 5);
  EXPECT_EQ(std::get<PropertyValue::Raw>(value_of(*set, 5).kind).value_type, 0x100Cu)
      << "a vector of variants stays raw";
  // The length claims 100 units and the data holds 4 bytes, so two units are read.
  EXPECT_EQ(std::get<PropertyValue::UnicodeString>(value_of(*set, 4).kind).text, "ab");
  // The first string claims 0xFFFFFFFC bytes. Adding its 4-byte length field gives 2^32, which in
  // 32-bit arithmetic would wrap to 0 and place the second string on top of the first.
  EXPECT_EQ(std::get<PropertyValue::Vector>(value_of(*set, 10).kind).elements.size(), 1u)
      << "the next string would start 2^32 bytes on";
  EXPECT_EQ(join_chunks(std::get<PropertyValue::Blob>(value_of(*set, 3).kind).pieces), (Bytes{1, 2, 3, 0}))
      << "the value's data runs to the next value, padding included";
  const auto& clip = std::get<PropertyValue::ClipboardData>(value_of(*set, 2).kind);
  // The size field of 8 covers the 4-byte format as well, which leaves 4 bytes of data.
  EXPECT_EQ(clip.format, 3);
  EXPECT_EQ(join_chunks(clip.pieces), (Bytes{7, 7, 7, 7}));

  const Bytes written = ole_props::write_property_set(*set);
  const std::optional<PropertySet> again = ole_props::read_property_set(written);
  ASSERT_TRUE(again.has_value());
  EXPECT_TRUE(std::holds_alternative<PropertyValue::I4>(value_of(*again, 9).kind));
  // The comparison starts from the first written stream, because the input has its ids out of
  // order and lengths that its data does not back.
  EXPECT_EQ(ole_props::write_property_set(*again), written);
  // The error code and the date keep their types.
  for (const Bytes& value : {typed(10, le(0x80004005, 4)), typed(7, le(0x4000000000000000, 8))}) {
    EXPECT_NE(std::search(written.begin(), written.end(), value.begin(), value.end()), written.end())
        << "type " << int{value[0]} << " is written back as read";
  }
  // The full value as it must appear in the output: type, count of 2, then an I4 and an I2
  // element, the second with 2 extra bytes to fill its 4.
  const Bytes variants = cat({le(0x100C, 4), le(2, 4), typed(3, le(1, 4)), typed(2, le(2, 4))});
  EXPECT_NE(std::search(written.begin(), written.end(), variants.begin(), variants.end()), written.end())
      << "the vector of variants is written back with its count and bytes";
}

// The elements of a vector as text: strings, 2-byte integers and booleans.
std::string element_text(const PropertyValue& element) {
  if (const auto* v = std::get_if<PropertyValue::CodePageString>(&element.kind)) return v->text;
  if (const auto* v = std::get_if<PropertyValue::I2>(&element.kind)) return std::to_string(v->value);
  if (const auto* v = std::get_if<PropertyValue::UI2>(&element.kind)) return std::to_string(v->value);
  if (const auto* v = std::get_if<PropertyValue::Bool>(&element.kind)) return v->value ? "true" : "false";
  // No case expects "?", so an element of another kind makes the comparison fail.
  return "?";
}

// Vectors as files lay them out, each followed by `free` unused bytes and a second value: three
// strings padded to 4 bytes each or one after another (as office programs write the part titles of
// a document summary), and 2-byte values one after another, the vector padded once at its end.
TEST(PropertySet, VectorLayouts) {
  struct Case {
    Bytes value;       // type, count and the elements as laid out
    std::size_t free;  // unused bytes between the vector (padded to 4) and the next value
    std::vector<std::string> want;
    std::string why;
  };
  std::vector<Case> cases;
  struct Strings {
    int length;  // of each string, its terminator included
    std::vector<std::string> texts;
  };
  // Lengths 3 and 7 leave one byte of padding per string, while length 4 needs none and gives the
  // same bytes in both layouts.
  const Strings lengths[] = {
      {3, {"ab", "cd", "ef"}},
      {4, {"abc", "def", "ghi"}},
      {7, {"Sheet1", "Sheet2", "Chart1"}},
  };
  for (const Strings& strings : lengths) {
    // The total size does not tell the layouts apart. Three strings of length 3 take 8 + 3 * 8 =
    // 32 bytes padded; unpadded they take 8 + 3 * 7 = 29, which section rounds up to 32 as well.
    // The reader has to find the layout from the lengths and bytes themselves.
    for (const bool padded : {true, false}) {
      Bytes vector = cat({le(0x101E, 4), le(strings.texts.size(), 4)});
      for (const std::string& text : strings.texts) {
        // Writes the length as one byte and three zeros, so a string here must stay below 256
        // bytes.
        vector.insert(vector.end(), {static_cast<uint8_t>(strings.length), 0, 0, 0});
        vector.insert(vector.end(), text.begin(), text.end());
        vector.push_back(0);
        if (padded) {
          while (vector.size() % 4 != 0) vector.push_back(0);
        }
      }
      cases.push_back({vector, 0, strings.texts,
                       "strings of " + std::to_string(strings.length) + (padded ? " padded" : " unpadded")});
    }
  }
  // The free bytes make room for a wrong reading: two elements of 4 bytes would need 8, exactly
  // the 4 used and 4 free ones, and would come out as 1 and 0.
  cases.push_back({cat({le(0x1002, 4), le(2, 4), le(1, 2), le(2, 2)}),
                   4,
                   {"1", "2"},
                   "I2 [1, 2] with 4 free bytes after it"});
  // The same trap with more elements: read in steps of 4 bytes, the 16 bytes would give 5, 7, 0,
  // 0.
  cases.push_back({cat({le(0x1002, 4), le(4, 4), le(5, 2), le(6, 2), le(7, 2), le(8, 2)}),
                   8,
                   {"5", "6", "7", "8"},
                   "I2 [5, 6, 7, 8] with 8 free bytes after it"});
  // Three elements take 6 bytes, so the padding comes once after the last one and not after each.
  // 0xFFFF and 0x8000 check the sign.
  cases.push_back({cat({le(0x1002, 4), le(3, 4), le(0xFFFF, 2), le(2, 2), le(0x8000, 2)}),
                   0,
                   {"-1", "2", "-32768"},
                   "I2 of an odd count: 2 bytes of padding at the end"});
  cases.push_back({cat({le(0x1012, 4), le(2, 4), le(65535, 2), le(3, 2)}),
                   4,
                   {"65535", "3"},
                   "UI2 [65535, 3] with 4 free bytes after it"});
  // A true value is stored as 0xFFFF in 2 bytes, so booleans follow the same packing as I2.
  cases.push_back({cat({le(0x100B, 4), le(3, 4), le(0xFFFF, 2), le(0, 2), le(0xFFFF, 2)}),
                   0,
                   {"true", "false", "true"},
                   "booleans"});

  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    // Pads the vector first and then adds the free bytes, so the second property starts behind
    // both, at an offset that is a multiple of 4.
    Bytes spaced = c.value;
    while (spaced.size() % 4 != 0) spaced.push_back(0);
    spaced.resize(spaced.size() + c.free, 0);
    const Bytes stream = property_stream({section({{2, spaced}, {3, typed(3, le(42, 4))}})});
    const std::optional<PropertySet> set = ole_props::read_property_set(stream);
    ASSERT_TRUE(set.has_value());
    std::vector<std::string> texts;
    for (const PropertyValue& element : std::get<PropertyValue::Vector>(value_of(*set, 2).kind).elements)
      texts.push_back(element_text(element));
    EXPECT_EQ(texts, c.want);
    EXPECT_EQ(std::get<PropertyValue::I4>(value_of(*set, 3).kind).value, 42);

    // Written back as laid out (the free bytes left out), and read again to the same values.
    const Bytes written = ole_props::write_property_set(*set);
    // The expected stream is built from the value without the free bytes, so the second property
    // has moved forward and its offset must have been written anew.
    EXPECT_EQ(written, property_stream({section({{2, c.value}, {3, typed(3, le(42, 4))}})}));
    // Compares whole sets, so whatever the set keeps about the layout must survive the second read
    // too.
    EXPECT_EQ(ole_props::read_property_set(written), set);
  }
}

// A vector or a dictionary holds as many entries as its bytes can back: no count of its own cuts
// one of more than a million entries.
TEST(PropertySet, ListsPastAMillionEntriesAreReadWhole) {
  // One more than a million, so a limit of exactly a million entries would show as a missing last
  // entry.
  constexpr uint32_t kCount = 1'000'001;
  const auto put32 = [](Bytes& out, uint32_t v) {
    for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<uint8_t>(v >> shift));
  };
  Bytes vector;
  // Type and count take 8 bytes and an element 2, about 2 MB in all.
  vector.reserve(8 + 2 * std::size_t{kCount});
  put32(vector, 0x1002);
  put32(vector, kCount);
  for (uint32_t k = 0; k < kCount; ++k) vector.insert(vector.end(), {static_cast<uint8_t>(k % 7), 0});
  Bytes names;
  // An entry takes 10 bytes: id, length, one letter and its terminator. Entries follow one another
  // without padding here, unlike in a section of code page 1200.
  names.reserve(4 + 10 * std::size_t{kCount});
  put32(names, kCount);
  for (uint32_t k = 0; k < kCount; ++k) {
    // Ids start at 2, so the last entry, with k = 1,000,000, has id 1,000,002, which is kCount +
    // 1.
    put32(names, k + 2);
    put32(names, 2);
    names.insert(names.end(), {static_cast<uint8_t>('a' + k % 26), 0});
  }
  const std::optional<PropertySet> set =
      ole_props::read_property_set(property_stream({section({{0, names}, {2, vector}})}));
  ASSERT_TRUE(set.has_value());
  const auto& elements = std::get<PropertyValue::Vector>(value_of(*set, 2).kind).elements;
  ASSERT_EQ(elements.size(), kCount);
  // 1,000,000 % 7 is 1, so the last element reads "1"; a list cut short would most likely end on
  // another value, but the size check above settles that.
  EXPECT_EQ(element_text(elements.back()), std::to_string((kCount - 1) % 7));
  const auto& dictionary = std::get<PropertyValue::Dictionary>(value_of(*set, 0).kind);
  ASSERT_EQ(dictionary.entries.size(), kCount);
  EXPECT_EQ(dictionary.entries.back().id, kCount + 1);
  EXPECT_EQ(dictionary.entries.back().name, std::string(1, static_cast<char>('a' + (kCount - 1) % 26)));
}

TEST(PropertySet, SectionsAndOffsets) {
  // A section that declares more bytes than the stream holds is read to the stream's end.
  Bytes long_section = section({{2, typed(3, le(42, 4))}});
  // Changes the low byte of the declared size from 24 to 255, while the stream ends 24 bytes after
  // the section's start.
  long_section[0] = 0xFF;
  const std::optional<PropertySet> long_read = ole_props::read_property_set(property_stream({long_section}));
  ASSERT_TRUE(long_read.has_value());
  EXPECT_EQ(std::get<PropertyValue::I4>(value_of(*long_read, 2).kind).value, 42);

  // Values stored out of order: each value's data runs to the next offset.
  Bytes shuffled = section({{5, typed(3, le(5, 4))}, {4, typed(3, le(4, 4))}});
  // The pairs (5, 24) and (4, 32) become (4, 32) and (5, 24): ids and offsets move together, so
  // both ids still point at their own values, but the offsets now fall. Taking the next pair's
  // offset as the end of a value would give id 4 a negative length.
  std::swap_ranges(shuffled.begin() + 12, shuffled.begin() + 16, shuffled.begin() + 20);  // swap offsets
  std::swap_ranges(shuffled.begin() + 8, shuffled.begin() + 12, shuffled.begin() + 16);   // and ids
  const std::optional<PropertySet> shuffled_read = ole_props::read_property_set(property_stream({shuffled}));
  ASSERT_TRUE(shuffled_read.has_value());
  EXPECT_EQ(std::get<PropertyValue::I4>(value_of(*shuffled_read, 4).kind).value, 4);
  EXPECT_EQ(std::get<PropertyValue::I4>(value_of(*shuffled_read, 5).kind).value, 5);

  // Two sections, the second one in code page 1251.
  const std::optional<PropertySet> two = ole_props::read_property_set(
      property_stream({section({{2, typed(30, cat({le(2, 4), {0xC0, 0}}))}}),
                       section({{1, typed(2, le(1251, 2))}, {2, typed(30, cat({le(2, 4), {0xC0, 0}}))}})}));
  ASSERT_TRUE(two.has_value());
  ASSERT_EQ(two->sections.size(), 2u);
  // Byte 0xC0 is a Latin letter in windows-1252, which applies to the first section as it names no
  // code page, and a Cyrillic one in 1251. The code page of one section must not carry over to the
  // other.
  EXPECT_EQ(std::get<PropertyValue::CodePageString>(value_of(*two, 2, 0).kind).text, "\xC3\x80");
  EXPECT_EQ(std::get<PropertyValue::CodePageString>(value_of(*two, 2, 1).kind).text, "\xD0\x90");
}

TEST(PropertySet, DictionaryNamePastTheEndEndsTheDictionary) {
  // The count promises 3 entries. The second claims 50 characters with 3 letters' worth of bytes
  // left, so reading ends there and the entry before it is kept; the stream as a whole is still
  // accepted.
  const Bytes stream = property_stream({section({
      {0, cat({le(3, 4), le(2, 4), le(3, 4), {'a', 'b', 0}, le(3, 4), le(50, 4), {'c', 'd', 0}})},
  })});
  const std::optional<PropertySet> set = ole_props::read_property_set(stream);
  ASSERT_TRUE(set.has_value());
  const auto& entries = std::get<PropertyValue::Dictionary>(value_of(*set, 0).kind).entries;
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].name, "ab");
}

TEST(PropertySet, SectionsThatShareBytesAreRefused) {
  // Two sections laid one after another, then their list entries patched (the second entry's offset
  // is at byte 64, the first section's size at 68).
  const Bytes two = property_stream({section({{2, typed(3, le(1, 4))}}), section({{3, typed(3, le(2, 4))}})});
  // Shows that the stream reads before it is patched, so the refusals below come from the patches.
  ASSERT_TRUE(ole_props::read_property_set(two).has_value());
  // The first section takes bytes 68 to 91 and the second starts at 92.
  const uint32_t first_at = 28 + 2 * 20;
  const auto patched = [&](std::size_t at, uint32_t v) {
    Bytes b = two;
    for (int k = 0; k < 4; ++k) b[at + k] = static_cast<uint8_t>(v >> (8 * k));
    return b;
  };
  EXPECT_FALSE(ole_props::read_property_set(patched(64, first_at)).has_value()) << "the same section twice";
  // A size past the end of the stream alone is tolerated, as SectionsAndOffsets shows; here 68 +
  // 4096 runs over the second section at 92.
  EXPECT_FALSE(ole_props::read_property_set(patched(first_at, 0x1000)).has_value())
      << "a section whose size runs into the next one";
  EXPECT_FALSE(ole_props::read_property_set(patched(64, first_at + 8)).has_value())
      << "a section inside another";

  // 64 entries that all name one section of 100,000 properties: 800 KB of stream, which read as
  // 64 sections would be 6.4 million properties.
  std::vector<std::pair<uint32_t, Bytes>> many;
  many.reserve(100'000);
  // The values are empty, so the section is just 8 + 800,000 bytes and all offsets point at its
  // end. Ids start at 2 to keep clear of the dictionary and the code page.
  for (uint32_t i = 0; i < 100'000; ++i) many.push_back({i + 2, {}});
  const Bytes one = section(many);
  Bytes shared = {0xFE, 0xFF, 0x00, 0x00};
  shared.resize(24, 0);
  put(shared, 64, 4);
  for (int j = 0; j < 64; ++j) {
    shared.insert(shared.end(), 16, static_cast<uint8_t>(j));
    // The same offset, 28 + 64 * 20 = 1308, goes into all 64 entries; it lies right behind the
    // list.
    put(shared, 28 + 64 * 20, 4);
  }
  shared.insert(shared.end(), one.begin(), one.end());
  EXPECT_FALSE(ole_props::read_property_set(shared).has_value());
  // With a count of 1 the other 63 entries are just a gap before the section. That this reads
  // shows that the sharing, not the number of properties, caused the refusal.
  shared[24] = 1;  // the first entry alone
  const std::optional<PropertySet> alone = ole_props::read_property_set(shared);
  ASSERT_TRUE(alone.has_value());
  EXPECT_EQ(alone->sections.at(0).properties.size(), 100'000u);
}

TEST(PropertySet, RefusesMalformedStreams) {
  // The stream has 72 bytes: 28 of header, a 20-byte list entry and a section of 24. The cases
  // below are changes to it or to a close relative.
  const Bytes good = property_stream({section({{2, typed(3, le(1, 4))}})});
  ASSERT_TRUE(ole_props::read_property_set(good).has_value());
  const auto patched = [&](std::size_t at, uint32_t v) {
    Bytes b = good;
    for (int k = 0; k < 4; ++k) b[at + k] = static_cast<uint8_t>(v >> (8 * k));
    return b;
  };
  // In the section the size is at +0, the count at +4, the first id at +8 and its offset at +12.
  // The section's own offset is stored in the list entry at byte 44.
  const std::size_t section_at = 48;
  struct Case {
    Bytes stream;
    const char* why;
  };
  Bytes many_sections = good;
  // Makes room for a list of 65 entries and 16 bytes more, so the list itself lies within the
  // stream.
  many_sections.resize(28 + 20 * 65 + 16, 0);
  for (int k = 0; k < 4; ++k) many_sections[24 + k] = static_cast<uint8_t>(65 >> (8 * k));
  Bytes two_values_one_outside =
      property_stream({section({{2, typed(3, le(1, 4))}, {3, typed(3, le(2, 4))}})});
  // 48 + 20 is the offset field of the second pair; the first pair stays valid, so the check must
  // reach beyond the first property.
  for (int k = 0; k < 4; ++k) two_values_one_outside[48 + 20 + k] = static_cast<uint8_t>(0x1000 >> (8 * k));
  // Some numbers behind the cases: three list entries would end at 28 + 60 = 88, past the 72
  // bytes; an offset of 72 - 3 = 69 leaves 3 bytes for a 4-byte size; and three pairs would need 8
  // + 24 = 32 bytes in a section of 24.
  const Case cases[] = {
      {Bytes(good.begin(), good.begin() + 27), "27 bytes"},
      {Bytes(good.begin(), good.begin() + 24), "24 bytes: no section count"},
      {patched(0, 0xFEFF), "byte order FF FE"},
      {many_sections, "65 sections"},
      {patched(24, 3), "a third section entry outside the stream"},
      {patched(44, static_cast<uint32_t>(good.size() - 3)), "a section offset with no room for its size"},
      {patched(44, 0xFFFFFFFF), "a section offset far outside"},
      {patched(section_at, 4), "a section of fewer than 8 bytes"},
      {patched(section_at + 4, 3), "pairs outside the section"},
      {patched(section_at + 4, 1000001), "more than 1,000,000 properties"},
      {patched(section_at + 12, 0x1000), "a value offset outside the section"},
      {two_values_one_outside, "a value offset outside the section after one inside"},
  };
  for (const Case& c : cases) {
    const Bytes exact(c.stream);
    EXPECT_FALSE(ole_props::read_property_set(exact).has_value()) << c.why;
  }
}

}  // namespace property_set_test
}  // namespace korvidan
