/*
 * Checks the bit-level reader for DWG data, mostly by writing values with BitWriter and reading
 * them back in the same order, and by fixed bytes where the exact encoding matters. Fields follow
 * each other without padding, so one wrong length shifts everything behind it; many tests
 * therefore also check the bit position or read a marker byte after the value. The version given
 * to the reader selects the encoding and has to agree with the writer's. From R2007 on, texts can
 * lie in a separate string stream with a position of its own, which locate_string_stream sets up.
 * The remaining tests cover damaged or short data, where reads give zeros and set the overrun
 * flag.
 */
#include "korvidan/io/dwg/dwg_stream_readers/bit_reader.h"

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "korvidan/support/code_pages.h"
#include "testing/bit_writer.h"

namespace korvidan {
namespace bit_reader_test {

using orvane::testing::BitWriter;

// The bytes are copied into shared storage, so a reader may outlive the vector it was made from,
// such as the temporary of w.bytes().
BitReader reader(const std::vector<uint8_t>& bytes, DwgVersion version = DwgVersion::AC1015,
                 TextEncoding encoding = TextEncoding()) {
  return BitReader(std::make_shared<const std::vector<uint8_t>>(bytes), version, encoding);
}

TEST(BitReader, PrimitivesReadWhatTheWriterWrote) {
  for (const DwgVersion version : {DwgVersion::AC1014, DwgVersion::AC1015, DwgVersion::AC1024}) {
    SCOPED_TRACE(std::string(display_text(version)));
    BitWriter w;
    // Three bits and the single bit after them leave the following raw values four bits off a byte
    // boundary.
    w.write_bits(5, 3);  // start off byte boundaries
    w.write_bit(true);
    w.write_raw_char(0xA5);
    w.write_raw_short(-2);
    w.write_raw_long(-123456789);
    w.write_raw_double(3.25);
    // The values cover the different lengths of a bit short: 0 and 256 are codes without data, 17
    // fits in one byte and -300 needs the full 16 bits.
    for (const int16_t v : {0, 256, 17, -300}) w.write_bit_short(v);
    for (const int32_t v : {0, 200, -70000}) w.write_bit_long(v);
    w.write_bit_long_long(0x0102030405ull);
    for (const double v : {0.0, 1.0, -2.5}) w.write_bit_double(v);
    w.write_2rd(1.5, -1.5);
    w.write_2bd(0.0, 7.0);
    w.write_3bd(1.0, 2.0, 3.0);
    // From R2000 on, the default direction 0, 0, 1 is a single flag bit, and any other direction
    // is written out. R14 has no such flag, which is why the writer needs the version.
    w.write_bit_extrusion(0.0, 0.0, 1.0, version);
    w.write_bit_extrusion(0.0, 1.0, 0.0, version);
    // In AC1024 these take the three forms of an object type: one byte, one byte added to 0x1F0
    // (0x1F5 is 0x1F0 + 5), and a raw short. The older versions store a bit short.
    for (const uint16_t type : {7, 0x1F5, 0x2345}) w.write_object_type(type, from_version(version).value());
    w.write_handle_reference(4, 0x1234);

    BitReader r = reader(w.bytes(), version);
    EXPECT_EQ(r.read_bits(3), 5u);
    EXPECT_TRUE(r.read_bit());
    EXPECT_EQ(r.read_raw_char(), 0xA5);
    EXPECT_EQ(r.read_raw_short(), -2);
    EXPECT_EQ(r.read_raw_long(), -123456789);
    EXPECT_EQ(r.read_raw_double(), 3.25);
    for (const int16_t v : {0, 256, 17, -300}) EXPECT_EQ(r.read_bit_short(), v);
    for (const int32_t v : {0, 200, -70000}) EXPECT_EQ(r.read_bit_long(), v);
    EXPECT_EQ(r.read_bit_long_long(), 0x0102030405ull);
    for (const double v : {0.0, 1.0, -2.5}) EXPECT_EQ(r.read_bit_double(), v);
    EXPECT_EQ(r.read_2rd(), (Vector2{1.5, -1.5}));
    EXPECT_EQ(r.read_2bd(), (Vector2{0.0, 7.0}));
    EXPECT_EQ(r.read_3bd_point(), (Vector3{1.0, 2.0, 3.0}));
    EXPECT_EQ(r.read_bit_extrusion(), (Vector3{0.0, 0.0, 1.0}));
    EXPECT_EQ(r.read_bit_extrusion(), (Vector3{0.0, 1.0, 0.0}));
    for (const uint16_t type : {7, 0x1F5, 0x2345}) EXPECT_EQ(r.read_object_type(), type);
    const HandleReference h = r.read_handle_reference(0);
    EXPECT_EQ(h.code, 4);
    EXPECT_EQ(h.value, 0x1234u);
    // Equal positions prove that the reader consumed exactly what was written, even where a wrong
    // length would not have changed a value.
    EXPECT_EQ(r.bit_position(), w.bit_count());
  }
}

TEST(BitReader, PrefixCodes) {
  // The same two bits, 11, mean 256 for a bit short but 0 for a bit long and a bit double.
  EXPECT_EQ(reader({0b11000000}).read_bit_short(), 256) << "BS 11";
  EXPECT_EQ(reader({0b11000000}).read_bit_long(), 0) << "BL 11";
  EXPECT_EQ(reader({0b11000000}).read_bit_double(), 0.0) << "BD 11";
  // After the code 01 the next eight bits, taken across the byte boundary, are 00000101, and 0x1F0
  // + 5 is 501.
  EXPECT_EQ(reader({0b01000001, 0b01000000}, DwgVersion::AC1024).read_object_type(), 501)
      << "OT 01 then 0x05";
  // The first three bits are the byte count. 011 asks for three bytes when only five zero bits are
  // left; in the next check 001 asks for one, and the eight bits after it are 00000111.
  EXPECT_EQ(reader({0b01100000}).read_bit_long_long(), 0u) << "BLL with a count of 3 past the end";
  EXPECT_EQ(reader({0b00100000, 0b11100000}).read_bit_long_long(), 7u) << "BLL count 1, byte 7";
}

TEST(BitReader, DoubleWithDefault) {
  const double base = 12345.678;
  struct Case {
    double value;
    const char* why;
  };
  // The cases are built from the bits of the default so that they share its upper four bytes, its
  // upper two bytes, or too little to save anything. The writer can then choose each of the four
  // codes.
  const uint64_t b = std::bit_cast<uint64_t>(base);
  const Case cases[] = {
      {base, "code 00: the default"},
      {std::bit_cast<double>((b & 0xFFFFFFFF00000000ull) | 0x12345678ull), "code 01: the low four bytes"},
      {std::bit_cast<double>((b & 0xFFFF000000000000ull) | 0x0000ABCD12345678ull), "code 10: six bytes"},
      {-0.125, "code 11: a whole double"},
  };
  for (const Case& c : cases) {
    BitWriter w;
    w.write_bit_double_with_default(c.value, base);
    // The reader must get the same default as the writer, because the bytes left out of the stream
    // are filled in from it. The comparison is exact, as no arithmetic takes place.
    EXPECT_EQ(reader(w.bytes()).read_bit_double_with_default(base), c.value) << c.why;
  }
}

// The first byte holds the code in its upper half and the number of value bytes in its lower half:
// 0x51 0x2A is code 5 with one byte, 0x2A. Codes 6, 8, 10 and 12 are offsets from the base,
// resolved at once and reported with code 0, so 0xC1 0x05 with base 0x100 gives 0x100 - 5 = 0xFB.
TEST(BitReader, HandleReferences) {
  struct Case {
    std::vector<uint8_t> bytes;
    Handle base;
    uint8_t code;
    Handle value;
    // Shows whether the value bytes were consumed. For 0x71 it is 8, so the announced byte stays
    // in the stream, and a counter of 9 stops after 8 bytes: 8 + 64 = 72 bits.
    uint64_t bits_read;
    const char* why;
  };
  const Case cases[] = {
      {{0x51, 0x2A}, 0, 5, 0x2A, 16, "hard pointer"},
      {{0x60, 0xFF}, 0x100, 0, 0x101, 8, "6: base + 1, the counter is ignored"},
      {{0x80}, 0x100, 0, 0xFF, 8, "8: base - 1"},
      {{0xA1, 0x05}, 0x100, 0, 0x105, 16, "10: base + n"},
      {{0xC1, 0x05}, 0x100, 0, 0xFB, 16, "12: base - n"},
      {{0x11, 0x07}, 0, 0, 0x07, 16, "code 1 records 0"},
      {{0x71, 0x07}, 0x100, 0, 0, 8, "code 7 means nothing"},
      {{0x29, 1, 2, 3, 4, 5, 6, 7, 8, 9}, 0, 2, 0x0102030405060708, 72, "a counter of 9 reads 8 bytes"},
      {{0x80}, 0, 0, UINT64_MAX, 8, "handle arithmetic wraps"},
  };
  for (const Case& c : cases) {
    BitReader r = reader(c.bytes);
    const HandleReference h = r.read_handle_reference(c.base);
    EXPECT_EQ(h.code, c.code) << c.why;
    EXPECT_EQ(h.value, c.value) << c.why;
    EXPECT_EQ(r.bit_position(), c.bits_read) << c.why;
  }
}

// The count is given separately from the bytes, so that a case can announce more characters than
// there are, or a negative number.
std::vector<uint8_t> text_bytes(int16_t count, std::vector<uint8_t> bytes) {
  BitWriter w;
  w.write_bit_short(count);
  w.write_raw_bytes(bytes);
  return w.bytes();
}

TEST(BitReader, TextsBeforeR2007) {
  struct Case {
    std::vector<uint8_t> stream;
    TextEncoding encoding;
    std::string want;
    const char* why;
  };
  // A byte order mark takes precedence over the code page and is not part of the text. The two
  // UTF-16 cases hold the same character, U+0416, with its bytes swapped. In the short text the
  // four missing bytes read as NUL and are then removed like any others, which leaves ab. In the
  // last escape the digit 1 selects Shift_JIS and 82A0 is the byte pair.
  const Case cases[] = {
      {text_bytes(5, {'a', 'b', 0, 'c', 'd'}), TextEncoding(), "abcd", "NUL characters are removed"},
      {text_bytes(4, {0xEF, 0xBB, 0xBF, 'A'}), TextEncoding(EncodingKind::ShiftJis), "A",
       "a UTF-8 mark wins"},
      {text_bytes(4, {0xFF, 0xFE, 0x16, 0x04}), TextEncoding(), "\xD0\x96", "UTF-16LE mark"},
      {text_bytes(4, {0xFE, 0xFF, 0x04, 0x16}), TextEncoding(), "\xD0\x96", "UTF-16BE mark"},
      {text_bytes(1, {0xC0}), TextEncoding(EncodingKind::Windows1251), "\xD0\x90", "the code page decodes"},
      {text_bytes(0, {}), TextEncoding(), "", "a count of 0"},
      {text_bytes(-3, {'a'}), TextEncoding(), "", "a negative count"},
      {text_bytes(6, {'a', 'b'}), TextEncoding(), "ab", "bytes past the end read as NUL"},
      {text_bytes(14, {'\\', 'U', '+', '5', '6', 'f', 'e', '\\', 'U', '+', '5', 'c', '4', '2'}),
       TextEncoding(), "\xE5\x9B\xBE\xE5\xB1\x82", "escapes of characters outside the code page"},
      {text_bytes(8, {'\\', 'M', '+', '1', '8', '2', 'A', '0'}), TextEncoding(), "\xE3\x81\x82",
       "the escape of a Shift_JIS pair"},
  };
  for (const Case& c : cases) {
    BitReader r = reader(c.stream, DwgVersion::AC1018, c.encoding);
    EXPECT_EQ(r.read_variable_text(), c.want) << c.why;
  }
  // The length 3 is needed, or the expected string would end at its NUL.
  EXPECT_EQ(reader({}).decode_text_bytes(std::vector<uint8_t>{'a', 0, 'b'}), std::string("a\0b", 3))
      << "decoding a byte run removes nothing";
}

TEST(BitReader, TextsOfR2007InLineAndInTheStringStream) {
  BitWriter w;
  w.write_variable_text("in line", DwgVersion::AC1021);
  // No string stream has been located here, so the text is read from the reader's own position.
  EXPECT_EQ(reader(w.bytes(), DwgVersion::AC1021).read_variable_text(), "in line");
  BitWriter unicode;
  unicode.write_variable_text("\\U+0041", DwgVersion::AC1021);
  EXPECT_EQ(reader(unicode.bytes(), DwgVersion::AC1021).read_variable_text(), "\\U+0041")
      << "a Unicode drawing writes no escapes";

  // A record: data bits, then the string data, its size, and the has-strings flag.
  BitWriter record;
  record.write_raw_char(0x5A);  // data stream content
  const uint64_t strings_start = record.bit_count();
  record.write_variable_text("first", DwgVersion::AC1021);
  record.write_variable_text("second", DwgVersion::AC1021);
  const uint64_t size = record.bit_count() - strings_start;
  // The size is counted in bits and stored directly before the flag. It is small enough to leave
  // the top bit clear, so a single 16-bit word is used.
  record.write_raw_short(static_cast<int16_t>(size));
  const uint64_t flag = record.bit_count();
  record.write_bit(true);
  BitReader r = reader(record.bytes(), DwgVersion::AC1021);
  // The argument is the position of the flag bit. The strings end 16 bits before it, where the
  // size field begins, and start that size further back.
  EXPECT_EQ(r.locate_string_stream(static_cast<int64_t>(flag)), static_cast<int64_t>(strings_start));
  EXPECT_EQ(r.string_end(), static_cast<int64_t>(flag - 16));
  // Data and texts are now read in turn. Each has its own position, so neither kind of read may
  // move the other.
  r.seek_bit(0);
  EXPECT_EQ(r.read_variable_text(), "first");
  EXPECT_EQ(r.bit_position(), 0u) << "texts walk the string stream, not the reader";
  EXPECT_EQ(r.read_raw_char(), 0x5A);
  EXPECT_EQ(r.read_variable_text(), "second");

  BitWriter none;
  none.write_raw_char(0x5A);
  none.write_bit(false);
  BitReader empty = reader(none.bytes(), DwgVersion::AC1021);
  // With the flag bit clear, the function returns the position it was given and sets the string
  // position to -1. From then on a text is empty and is not read in line as in the first check, so
  // the data position stays usable for the data fields.
  EXPECT_EQ(empty.locate_string_stream(8), 8);
  EXPECT_EQ(empty.string_pos(), -1);
  EXPECT_EQ(empty.read_variable_text(), "") << "no string data: every text is empty";
}

TEST(BitReader, LargeStringStreamSizeUsesTheHighWord) {
  // Size field 0x8003 with a high word of 2: 0x10003 bits of string data before a - 32.
  const uint64_t size = 0x10003;
  BitWriter w;
  w.write_bits(0, 5);
  const uint64_t start = w.bit_count();
  for (uint64_t i = 0; i < size; ++i) w.write_bit(false);
  // The high word lies before the low one, because the reader works backwards from the flag.
  w.write_raw_short(2);
  w.write_raw_short(static_cast<int16_t>(0x8003));
  const uint64_t flag = w.bit_count();
  w.write_bit(true);
  BitReader r = reader(w.bytes(), DwgVersion::AC1024);
  EXPECT_EQ(r.locate_string_stream(static_cast<int64_t>(flag)), static_cast<int64_t>(start));
  EXPECT_EQ(r.string_end(), static_cast<int64_t>(flag - 32));
}

TEST(BitReader, StringStreamPositionsOutsideTheStreamMeanNoStrings) {
  struct Case {
    std::vector<uint8_t> bytes;
    int64_t flag;
    const char* why;
  };
  // The last three cases point at a bit that is set, so it is the size and not the flag that rules
  // the strings out. Flag 10 leaves fewer than the 16 bits of the size field. With flag 16 the
  // bytes FF 7F give a size of 0x7FFF bits with nothing in front of them.
  const Case cases[] = {
      {{0xFF, 0xFF, 0xFF}, 24, "the flag past the data"},
      {{0xFF, 0xFF, 0xFF}, -1, "a flag before the stream"},
      {{0xFF, 0xFF, 0xFF}, 10, "no room for the size field"},
      {{0xFF, 0x7F, 0xFF}, 16, "a size larger than the bits before it"},
      {{0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, 32, "a size with a high word and no room for it"},
  };
  for (const Case& c : cases) {
    BitReader r = reader(c.bytes, DwgVersion::AC1021);
    EXPECT_EQ(r.locate_string_stream(c.flag), c.flag) << c.why;
    EXPECT_EQ(r.string_pos(), -1) << c.why;
    EXPECT_EQ(r.read_variable_text(), "") << c.why;
  }
}

TEST(BitReader, CmcColors) {
  struct Case {
    uint32_t value;
    EntityColor want;
    const char* why;
  };
  // The top byte chooses the kind and the lower bytes carry the index or the RGB value, so
  // 0x00FF8000 is 255, 128, 0.
  const Case cases[] = {
      {0xC0000000u, EntityColor::by_layer(), "ByLayer"},
      {0xC8000000u, EntityColor::by_entity(), "ByEntity"},
      {0x01000000u, EntityColor::by_block(), "index 0 is ByBlock"},
      {0xC3000005u, EntityColor::from_index(5), "an index"},
      {0x00FF8000u, EntityColor::from_rgb(255, 128, 0), "a true colour"},
  };
  for (const Case& c : cases) {
    BitWriter w;
    // The flag value 3 announces both a colour name and a book name. The marker written next is
    // read correctly only if both have been consumed.
    w.write_cmc_color(c.value, 3, "name", "book", DwgVersion::AC1018);
    w.write_raw_char(0x77);
    BitReader r = reader(w.bytes(), DwgVersion::AC1018);
    EXPECT_EQ(r.read_cmc_color(), c.want) << c.why;
    EXPECT_EQ(r.read_raw_char(), 0x77) << c.why << ": both names were read";
  }
  // Before R2004 the colour is just a number. Out-of-range ones are included, and the expected
  // value comes from from_aci, so the check is that the number reaches it unchanged.
  for (const int16_t number : {0, 256, 257, 7, -3, 999}) {
    BitWriter w;
    w.write_cmc_color(number, DwgVersion::AC1015);
    EXPECT_EQ(reader(w.bytes(), DwgVersion::AC1015).read_cmc_color(), EntityColor::from_aci(number))
        << number;
  }
}

TEST(BitReader, EntityColors) {
  struct Case {
    uint16_t flags;
    uint32_t true_color;
    uint32_t transparency;
    EncodedEntityColor want;
    const char* why;
  };
  // 0x8000 announces a colour value, 0x2000 a transparency and 0x4000 a colour handle; the low
  // bits hold an index, where 0x0FFF falls back to 7. Unlike in a CMC colour, 0xC8000000 is the
  // RGB value 0, 0, 0. The transparency word counts only with 02 in its top byte, and its low byte
  // is an opacity: 0 gives 255 - 0 = 255.
  const Case cases[] = {
      {0x8000,
       0xC8000000u,
       0,
       {EntityColor::from_rgb(0, 0, 0), 0, false},
       "0xC8000000 is a true colour here"},
      {0x8000, 0xC0000000u, 0, {EntityColor::by_layer(), 0, false}, "ByLayer value"},
      {0x8000, 0x01000009u, 0, {EntityColor::from_index(9), 0, false}, "an index value"},
      {0x0101, 0, 0, {EntityColor::by_entity(), 0, false}, "index 257"},
      {0x0100, 0, 0, {EntityColor::by_layer(), 0, false}, "index 256"},
      {0x0FFF, 0, 0, {EntityColor::from_index(7), 0, false}, "an index above 257"},
      {0, 0, 0, {EntityColor::by_block(), 0, false}, "no flags at all"},
      {0x2000, 0, 0x02000000u, {EntityColor::by_block(), 255, false}, "fully transparent"},
      {0x2000, 0, 0, {EntityColor::by_block(), 0, false}, "transparency without its marker"},
      {0x4007, 0, 0, {EntityColor::from_index(7), 0, true}, "a colour handle follows"},
  };
  for (const Case& c : cases) {
    BitWriter w;
    w.write_entity_color(c.flags, c.true_color, c.transparency);
    w.write_raw_char(0x77);
    BitReader r = reader(w.bytes(), DwgVersion::AC1024);
    const EncodedEntityColor got = r.read_entity_color();
    EXPECT_EQ(got.color, c.want.color) << c.why;
    EXPECT_EQ(got.transparency, c.want.transparency) << c.why;
    EXPECT_EQ(got.has_color_handle, c.want.has_color_handle) << c.why;
    // Where a colour handle is announced, the reader only reports it and does not read it, so the
    // marker comes directly after the colour.
    EXPECT_EQ(r.read_raw_char(), 0x77) << c.why;
  }
  BitWriter w;
  w.write_bit_short(0x2005);
  // 0x2000 is not a transparency flag in this version; the whole number 0x2005 is handed to
  // from_aci.
  EXPECT_EQ(reader(w.bytes(), DwgVersion::AC1015).read_entity_color().color, EntityColor::from_aci(0x2005))
      << "before R2004 the flags are a plain colour number";
}

TEST(BitReader, PastTheEndEverythingIsZero) {
  BitReader r = reader({0xFF}, DwgVersion::AC1015);
  r.seek_bit(8);
  EXPECT_FALSE(r.read_bit());
  EXPECT_EQ(r.read_bit_short(), 0);
  EXPECT_EQ(r.read_bit_double(), 0.0);
  // The base of 77 must not show up in the result, as the missing byte reads as code 0 with no
  // value bytes.
  const HandleReference h = r.read_handle_reference(77);
  EXPECT_EQ(h.code, 0);
  EXPECT_EQ(h.value, 0u);
  EXPECT_EQ(r.read_variable_text(), "");
  // The missing flag bit reads as 0, which means three written-out doubles and not the default
  // direction, so Z is 0 and not 1.
  EXPECT_EQ(r.read_bit_extrusion(), (Vector3{0.0, 0.0, 0.0}));
  EXPECT_LE(r.bit_position(), r.size_in_bits());

  r.seek_bit(UINT64_MAX);
  EXPECT_EQ(r.bit_position(), 8u) << "a seek past the end stops at the end";
  EXPECT_EQ(r.bits_remaining(), 0u);
}

TEST(BitReader, RawBytes) {
  const std::vector<uint8_t> data = {0x10, 0x20, 0x30, 0x40, 0x50};
  BitReader aligned = reader(data);
  aligned.seek_bit(16);
  std::vector<uint8_t> out(8, 0);
  aligned.read_raw_bytes(out);
  // From bit 16 on, three bytes are left. They are copied, and the rest of the destination is
  // filled with zeros.
  EXPECT_EQ(out, (std::vector<uint8_t>{0x30, 0x40, 0x50, 0, 0, 0, 0, 0}));
  EXPECT_EQ(aligned.bit_position(), 40u);

  BitReader shifted = reader(data);
  shifted.seek_bit(4);
  std::vector<uint8_t> two(2, 0);
  shifted.read_raw_bytes(two);
  // Half a byte in, each result joins the low half of one byte to the high half of the next: 0x10
  // 0x20 0x30 gives 0x02 0x03. Four more bits bring the reader back to a boundary, at 0x40.
  EXPECT_EQ(two, (std::vector<uint8_t>{0x02, 0x03}));
  EXPECT_EQ(shifted.read_bits(4), 0x0u);
  EXPECT_EQ(shifted.read_raw_char(), 0x40);

  // The filler 0xEE would show up if the call left the destination untouched.
  std::vector<uint8_t> at_end(3, 0xEE);
  aligned.read_raw_bytes(at_end);
  EXPECT_EQ(at_end, std::vector<uint8_t>(3, 0)) << "at the end the whole destination is zeroed";
}

TEST(BitReader, ReadsPastTheEndSetTheOverrunFlag) {
  struct Case {
    std::function<void(BitReader&)> read;
    bool overrun;
    const char* why;
  };
  // All cases start with 16 bits of data. Reaching the end is allowed, and only going beyond it
  // sets the flag. The flag then stays set through seeks and copies, so one check after a whole
  // record is enough; restoring a checkpoint is the exception, as it brings back the earlier state
  // of the flag.
  const Case cases[] = {
      {[](BitReader& r) { (void)r.read_bits(16); }, false, "every bit of the data"},
      {[](BitReader& r) { (void)r.read_bits(17); }, true, "one bit more"},
      {[](BitReader& r) { (void)r.read_raw_long(); }, true, "a raw long from two bytes"},
      {[](BitReader& r) { (void)r.read_bit_double(); }, true, "a full double from two bytes"},
      {[](BitReader& r) {
         std::vector<uint8_t> two(2);
         r.read_raw_bytes(two);
       },
       false, "raw bytes that are all there"},
      {[](BitReader& r) {
         std::vector<uint8_t> three(3);
         r.read_raw_bytes(three);
       },
       true, "raw bytes one short"},
      {[](BitReader& r) { r.seek_bit(16); }, false, "a seek to the end"},
      {[](BitReader& r) { r.seek_bit(17); }, true, "a seek past the end"},
      {[](BitReader& r) { r.skip_bits(16); }, false, "a skip to the end"},
      {[](BitReader& r) { r.skip_bits(UINT64_MAX); }, true, "a skip past the end"},
      {[](BitReader& r) {
         const BitReader::Checkpoint start = r.checkpoint();
         (void)r.read_bits(40);
         r.restore(start);
       },
       false, "a look-ahead undone"},
      {[](BitReader& r) {
         (void)r.read_bits(40);
         r.seek_bit(0);
         (void)r.read_bits(8);
       },
       true, "a seek back keeps the flag"},
      {[](BitReader& r) {
         (void)r.read_bits(40);
         BitReader copy = r;
         copy.seek_bit(0);
         r = copy;
       },
       true, "a copy keeps the flag"},
  };
  for (const Case& c : cases) {
    // The first two bits of 0x2B are 00, so the bit double needs 64 more bits when only 14 are
    // left.
    BitReader r = reader({0x2B, 0xCD});  // a BD of code 00: a raw double follows
    c.read(r);
    EXPECT_EQ(r.overrun(), c.overrun) << c.why;
    EXPECT_LE(r.bit_position(), r.size_in_bits()) << c.why;
  }
  // A record without string data has no texts: reading them is no overrun.
  BitReader texts = reader({0x00, 0x00, 0x00}, DwgVersion::AC1021);
  EXPECT_EQ(texts.locate_string_stream(20), 20);
  EXPECT_EQ(texts.read_variable_text(), "");
  EXPECT_FALSE(texts.overrun());
}


// A text of the string stream whose length runs past the end is taken as far as the data goes, and
// the texts after it are empty rather than the same bytes again.
TEST(BitReader, AStringStreamTextThatRunsOffTheEndIsReadOnce) {
  BitWriter record;
  record.write_raw_char(0x5A);
  const uint64_t strings_start = record.bit_count();
  // The count claims 20000 units and two follow. The size field written below is still correct, so
  // the stream is located normally and the fault shows only when the text is read.
  record.write_bit_short(20000);  // far more UTF-16 units than the record holds
  for (const char c : std::string("ab")) {
    record.write_raw_char(static_cast<uint8_t>(c));
    record.write_raw_char(0);
  }
  const uint64_t size = record.bit_count() - strings_start;
  record.write_raw_short(static_cast<int16_t>(size));
  const uint64_t flag = record.bit_count();
  record.write_bit(true);
  BitReader r = reader(record.bytes(), DwgVersion::AC1021);
  ASSERT_EQ(r.locate_string_stream(static_cast<int64_t>(flag)), static_cast<int64_t>(strings_start));
  const std::string first = r.read_variable_text();
  // Only the start is fixed, because the read runs on through the size field and the flag to the
  // end of the data, and those bits are decoded as text too.
  EXPECT_EQ(first.substr(0, 2), "ab");
  EXPECT_LE(first.size(), 8u) << "no more than the bytes the record holds";
  EXPECT_TRUE(r.overrun());
  // The string position is left at the end of the data. The next count is then read as 0, which
  // makes the following texts empty.
  EXPECT_EQ(r.string_pos(), static_cast<int64_t>(r.size_in_bits()));
  EXPECT_EQ(r.read_variable_text(), "");
  EXPECT_EQ(r.read_variable_text(), "");
}

}  // namespace
}  // namespace korvidan
