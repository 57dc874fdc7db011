// Framing of object records and their common data, for every format class, on records made by the
// framed-record writer.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "korvidan/io/dwg/dwg_stream_readers/object_reader/common_data.h"
#include "korvidan/io/dwg/dwg_stream_readers/object_reader/object_reader.h"
#include "korvidan/io/dwg/dwg_stream_readers/object_type_codes.h"
#include "testing/record_writer.h"

namespace korvidan {
namespace object_reader_test {

using orvane::testing::EntityCommonSpec;
using orvane::testing::ObjectCommonSpec;
using orvane::testing::ObjectsSectionWriter;
using orvane::testing::RecordWriter;

// The loops below walk these six versions and name the current one with SCOPED_TRACE, so a failure
// tells which layout broke. AC1032 is not in the list; CatalogueEntries takes it for peeking at a
// type.
constexpr DwgVersion kVersions[] = {DwgVersion::AC1012, DwgVersion::AC1015, DwgVersion::AC1018,
                                    DwgVersion::AC1021, DwgVersion::AC1024, DwgVersion::AC1027};

// Builds a reader over what the section writer holds, its bytes and its handle-to-offset map. The
// check is an EXPECT because gtest's ASSERT macros can be used only in functions that return void.
ObjectReader reader_over(const ObjectsSectionWriter& section, DwgVersion version) {
  ObjectMap map(section.offsets().begin(), section.offsets().end());
  Result<ObjectReader> reader =
      ObjectReader::create(section.bytes(), version, std::move(map), TextEncoding());
  EXPECT_TRUE(reader.has_value());
  return std::move(*reader);
}

// For records spelled out byte by byte. The map's single entry puts handle 1 at offset 0, but the
// tests that use this open records by offset, so the handle plays no part.
ObjectReader reader_over_bytes(std::vector<uint8_t> bytes, DwgVersion version) {
  return *ObjectReader::create(std::move(bytes), version, ObjectMap{{1, 0}}, TextEncoding());
}

// The values differ from one another wherever the field allows, so that two fields read in the
// wrong order show up as a mismatch. The mode and linetype flags go with the handles: mode 0 goes
// with a stored owner and flags 3 with a stored linetype handle.
EntityCommonSpec full_entity_spec() {
  EntityCommonSpec spec;
  spec.handle = 0x2A1;
  spec.extended_data = {{0x12, {1, 2, 3}}, {0x13, {4}}};
  spec.graphics = std::vector<uint8_t>{9, 8, 7, 6};
  spec.entity_mode = 0;
  spec.owner = 0x1F;
  spec.reactors = {0x40, 0x41};
  spec.xdictionary = 0x77;
  spec.layer = 0x10;
  spec.linetype_flags = 3;
  spec.linetype = 0x15;
  spec.color_number = 5;
  spec.linetype_scale = 2.5;
  spec.invisible = 1;
  spec.line_weight = 13;
  return spec;
}

// After the common data the entity writes one number, one text and one handle. Reading those three
// back shows that the common data took exactly its own share of bits, texts and handles in each
// version.
TEST(ObjectRecord, EntityCommonDataOfEveryFormatClass) {
  for (const DwgVersion version : kVersions) {
    SCOPED_TRACE(std::string(display_text(version)));
    RecordWriter w(version);
    const EntityCommonSpec spec = full_entity_spec();
    write_entity_common(w, spec);
    w.data().write_bit_short(1234);  // the entity's first own field
    w.text("own text");
    w.handle(5, 0x2A5);  // a handle of the entity's own part (an absolute reference)
    // The argument makes the first record begin at offset 3, where it is opened below, so framing
    // is also tried away from the start of the data.
    ObjectsSectionWriter section(3);
    section.add(spec.handle, w.finish(19));
    const ObjectReader reader = reader_over(section, version);

    auto framed = open_object_record(reader, 3);
    ASSERT_TRUE(framed.has_value()) << framed.error().to_string();
    EXPECT_EQ(framed->first, 19);
    // The record reader carries the read positions, so the common data and then the entity's own
    // fields must be read through this same object, in that order.
    ObjectRecordReader& record = framed->second;
    const EntityCommonData common = read_entity_common_data(reader, record, 19);
    EXPECT_EQ(common.header.handle, spec.handle);
    EXPECT_EQ(record.own_handle, spec.handle);
    ASSERT_EQ(common.header.extended_data.size(), 2u);
    EXPECT_EQ(common.header.extended_data[0].application_handle, 0x12u);
    EXPECT_EQ(common.header.extended_data[0].bytes, (std::vector<uint8_t>{1, 2, 3}));
    EXPECT_EQ(common.graphic_data, spec.graphics);
    EXPECT_EQ(common.entity_mode, 0);
    EXPECT_EQ(common.owner, 0x1Fu);
    EXPECT_EQ(common.reactors, (std::vector<Handle>{0x40, 0x41}));
    EXPECT_EQ(common.xdictionary, std::optional<Handle>(0x77));
    EXPECT_EQ(common.layer, 0x10u);
    EXPECT_EQ(common.linetype_flags, 3);
    EXPECT_EQ(common.linetype, 0x15u);
    EXPECT_EQ(common.color, EntityColor::from_index(5));
    EXPECT_DOUBLE_EQ(common.linetype_scale, 2.5);
    EXPECT_TRUE(common.invisible);
    // Before AC1015 no weight is stored: the entity takes its layer's (29, ByLayer).
    EXPECT_EQ(common.line_weight, version >= DwgVersion::AC1015 ? 13 : 29);
    EXPECT_EQ(common.prev_entity.has_value(), false);
    // These reads continue where the common data ended. A reactor left unread, for example, would
    // come back as the handle below in place of 0x2A5.
    EXPECT_EQ(record.data.read_bit_short(), 1234);
    EXPECT_EQ(record.read_text(), "own text");
    EXPECT_EQ(record.read_handle().value, 0x2A5u);
  }
}

// The counterpart for non-graphical objects. Owner and reactor are both 0xC on purpose: the same
// handle in two roles must be kept in both. No dictionary is set, so none may be reported.
TEST(ObjectRecord, ObjectCommonDataOfEveryFormatClass) {
  for (const DwgVersion version : kVersions) {
    SCOPED_TRACE(std::string(display_text(version)));
    RecordWriter w(version);
    ObjectCommonSpec spec;
    spec.handle = 0x3C;
    spec.owner = 0xC;
    spec.reactors = {0xC};
    write_object_common(w, spec);
    w.text("entry");
    ObjectsSectionWriter section;
    section.add(spec.handle, w.finish(42));
    const ObjectReader reader = reader_over(section, version);
    auto framed = open_object_record(reader, 0);
    ASSERT_TRUE(framed.has_value());
    const ObjectCommonData common = read_object_common_data(reader, framed->second, framed->first);
    EXPECT_EQ(common.header.handle, 0x3Cu);
    EXPECT_EQ(common.owner, 0xCu);
    EXPECT_EQ(common.reactors, (std::vector<Handle>{0xC}));
    EXPECT_FALSE(common.xdictionary.has_value());
    EXPECT_EQ(framed->second.read_text(), "entry");
  }
}

TEST(ObjectRecord, DictionaryHandleZeroIsPresentOnlyBehindTheMissingBit) {
  for (const DwgVersion version : {DwgVersion::AC1015, DwgVersion::AC1018}) {
    RecordWriter w(version);
    EntityCommonSpec spec;
    // Zero is not the same as leaving the field unset: a dictionary is declared, and its handle
    // holds 0.
    spec.xdictionary = 0;
    write_entity_common(w, spec);
    ObjectsSectionWriter section;
    section.add(spec.handle, w.finish(1));
    const ObjectReader reader = reader_over(section, version);
    auto framed = open_object_record(reader, 0);
    ASSERT_TRUE(framed.has_value());
    const EntityCommonData common = read_entity_common_data(reader, framed->second, 1);
    // R2000 reads a 0 handle as no dictionary; R2004 has the dictionary-missing bit clear.
    EXPECT_EQ(common.xdictionary.has_value(), version == DwgVersion::AC1018);
  }
}

// The claimed reactor count is checked against the handles that are really there, with counts too
// large, negative and slightly too large.
TEST(ObjectRecord, ReactorListsStopWithTheHandles) {
  struct Case {
    int32_t count;
    std::size_t handles_written;
    std::size_t want;
    const char* why;
  };
  const Case cases[] = {
      {200000, 100005, 100005, "a count above the handles held reads those held"},
      {-5, 3, 0, "a negative count reads none"},
      {50, 3, 3,
       "a list stops where the handle stream ends (one more may come from the last byte's padding)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    RecordWriter r(DwgVersion::AC1015);
    // The fields are written one by one so that the count can disagree with the handles that
    // follow: own handle, an extended-data size of 0, the owner in the handle stream, then the
    // count.
    r.data().write_handle_reference(0, 0x200);
    r.data().write_bit_short(0);
    r.handle(4, 0);
    r.data().write_bit_long(c.count);
    // The handles are all alike because only the length of the list is checked.
    for (std::size_t i = 0; i < c.handles_written; ++i) r.handle(4, 0x10);
    ObjectsSectionWriter section;
    section.add(0x200, r.finish(42));
    const ObjectReader reader = reader_over(section, DwgVersion::AC1015);
    auto framed = open_object_record(reader, 0);
    ASSERT_TRUE(framed.has_value());
    const std::size_t read = read_object_common_data(reader, framed->second, 42).reactors.size();
    // When all written handles are wanted, one extra is allowed: 100005 or 100006 in the first
    // case, 3 or 4 in the last. For the negative count, want is 0 while 3 were written, so both
    // bounds are 0 and the list must be empty.
    EXPECT_GE(read, c.want);
    EXPECT_LE(read, c.want == c.handles_written ? c.want + 1 : c.want);
  }
}

TEST(ObjectRecord, GraphicBytesStopAtTheEndOfTheRecord) {
  for (const DwgVersion version : {DwgVersion::AC1015, DwgVersion::AC1024}) {
    RecordWriter w(version);
    EntityCommonSpec spec;
    spec.graphics = std::vector<uint8_t>{1, 2, 3};
    // The stored size claims about two billion bytes while three are written, so a reader that
    // trusted it would run far beyond the record.
    spec.graphics_size_override = 0x7FFFFFF0;
    write_entity_common(w, spec);
    ObjectsSectionWriter section;
    const std::vector<uint8_t> record = w.finish(1);
    section.add(spec.handle, record);
    const ObjectReader reader = reader_over(section, version);
    auto framed = open_object_record(reader, 0);
    ASSERT_TRUE(framed.has_value());
    const EntityCommonData common = read_entity_common_data(reader, framed->second, 1);
    ASSERT_TRUE(common.graphic_data.has_value());
    // The bound is the whole record and not 3, since the bytes that follow the graphics are taken
    // as graphics too until the record ends. For the same reason only the first three bytes are
    // compared.
    EXPECT_LE(common.graphic_data->size(), record.size());
    EXPECT_EQ((std::vector<uint8_t>(common.graphic_data->begin(), common.graphic_data->begin() + 3)),
              (std::vector<uint8_t>{1, 2, 3}));
  }
}

// The same rule for extended data. The block is written by hand because its declared length has to
// be wrong, and it is read with read_handle_and_eed alone, since the record holds none of the
// fields that would come next.
TEST(ObjectRecord, ExtendedDataBlocksStopAtTheEndOfTheRecord) {
  for (const DwgVersion version : {DwgVersion::AC1015, DwgVersion::AC1024}) {
    RecordWriter w(version);
    w.data().write_handle_reference(0, 0x2A);
    w.data().write_bit_short(32767);  // a block of 32767 bytes, of which three are there
    w.data().write_handle_reference(5, 0x12);
    for (const uint8_t b : {1, 2, 3}) w.data().write_raw_char(b);
    ObjectsSectionWriter section;
    const std::vector<uint8_t> record = w.finish(1);
    section.add(0x2A, record);
    const ObjectReader reader = reader_over(section, version);
    auto framed = open_object_record(reader, 0);
    ASSERT_TRUE(framed.has_value());
    const ObjectHeader header = read_handle_and_eed(reader, framed->second, 1);
    // Exactly one block is expected: it swallows the rest of the record, so nothing remains from
    // which a second could start.
    ASSERT_EQ(header.extended_data.size(), 1u);
    EXPECT_LE(header.extended_data[0].bytes.size(), record.size());
    EXPECT_EQ((std::vector<uint8_t>(header.extended_data[0].bytes.begin(), header.extended_data[0].bytes.begin() + 3)),
              (std::vector<uint8_t>{1, 2, 3}));
  }
}

TEST(ObjectRecord, HandleStreamStartsOutsideTheRecordAreClamped) {
  // R2000: OT 1 (code 01, one byte), then an RL start far past the record's 6 bytes.
  const std::vector<uint8_t> r2000 = {0x06, 0x00, 0x40, 0x7F, 0xFF, 0xFF, 0xFF, 0xC0, 0x00};
  const ObjectReader r2000_reader = reader_over_bytes(r2000, DwgVersion::AC1015);
  auto framed = open_object_record(r2000_reader, 0);
  ASSERT_TRUE(framed.has_value());
  // The type takes 10 bits, and the 32 bits after it are all ones, giving 0xFFFFFFFF as the start.
  // It is clamped to the record's end, 6 * 8 = 48.
  EXPECT_EQ(framed->second.handle_start, 48);
  // R2010: a handle stream of 200 bits in a 2-byte record starts at bit 0, not before it.
  const std::vector<uint8_t> r2010 = {0x02, 0x00, 0xC8, 0x01, 0x01, 0x00};
  const ObjectReader r2010_reader = reader_over_bytes(r2010, DwgVersion::AC1024);
  framed = open_object_record(r2010_reader, 0);
  ASSERT_TRUE(framed.has_value());
  // The bytes 0xC8 0x01 give 0x48 + (1 << 7) = 200. The stated length is kept as it is; only the
  // start is clamped, because 2 * 8 - 200 would be -184.
  EXPECT_EQ(framed->second.handle_stream_bits, 200u);
  EXPECT_EQ(framed->second.handle_start, 0);
}

TEST(ObjectRecord, SizePrefixes) {
  // MS 0x8005 0x0001: 5 + (1 << 15).
  const ObjectReader short_reader = reader_over_bytes({0x05, 0x80, 0x01, 0x00, 0xAA}, DwgVersion::AC1015);
  // Only one byte follows the prefix, so the record cannot be opened, and the decoded size is
  // checked through the error text.
  auto framed = open_object_record(short_reader, 0);
  ASSERT_FALSE(framed.has_value());
  EXPECT_EQ(framed.error().to_string(),
            "Parse error: Object record extends past data: offset=0, size=32773, data_len=5");
  // MC 0x85 0x01: 133 bits of handle stream.
  std::vector<uint8_t> r2010 = {0x20, 0x00, 0x85, 0x01};
  // Two bytes of record size and two of handle stream length come before the 0x20 bytes of the
  // record. The size does not count the prefix bytes.
  r2010.resize(4 + 0x20, 0);
  const ObjectReader r2010_reader = reader_over_bytes(r2010, DwgVersion::AC1024);
  framed = open_object_record(r2010_reader, 0);
  ASSERT_TRUE(framed.has_value());
  EXPECT_EQ(framed->second.handle_stream_bits, 133u);
  // The start is counted in bits from the beginning of the record, after the prefix: 256 - 133 =
  // 123.
  EXPECT_EQ(framed->second.handle_start, 8 * 0x20 - 133);
}

TEST(ObjectRecord, FramingErrorsAndEmptyRecords) {
  const ObjectReader reader = reader_over_bytes({0x00, 0x00, 0x03, 0x00}, DwgVersion::AC1015);
  // Offset 4 equals the data length, so it is the first one outside; the valid offsets here are 0
  // to 3.
  auto framed = open_object_record(reader, 4);
  ASSERT_FALSE(framed.has_value());
  EXPECT_EQ(framed.error().to_string(), "Parse error: Object offset 4 out of range (data len 4)");
  EXPECT_EQ(peek_record_type(reader, -1).error().to_string(),
            "Parse error: Object offset -1 out of range (data len 4)");
  // A record of size 0 has no type to peek, but frames as an empty record of type 0.
  EXPECT_EQ(peek_record_type(reader, 0).error().to_string(),
            "Parse error: Object record at 0 has no type prefix");
  framed = open_object_record(reader, 0);
  ASSERT_TRUE(framed.has_value());
  EXPECT_EQ(framed->first, 0);
  // Reading from an empty record yields 0 and does not fail.
  EXPECT_EQ(framed->second.data.read_bit_long(), 0);
}

TEST(ObjectRecord, R2007RecordWithoutStringsReadsEmptyTexts) {
  RecordWriter w(DwgVersion::AC1021);
  ObjectCommonSpec spec;
  write_object_common(w, spec);
  ObjectsSectionWriter section;
  section.add(spec.handle, w.finish(42));
  const ObjectReader reader = reader_over(section, DwgVersion::AC1021);
  auto framed = open_object_record(reader, 0);
  ASSERT_TRUE(framed.has_value());
  // The one bit between the data and the handles is the flag that tells whether a string stream
  // exists. It is clear here, so the data ends just before it and a text read finds nothing to
  // take.
  EXPECT_EQ(framed->second.data_end, framed->second.handle_start - 1);
  EXPECT_EQ(framed->second.read_text(), "");
}

// Some MULTILEADER records lack the binary-data bit. Taking it for granted would shift each later
// field by one bit, so both forms must give the same line weight and class version.
TEST(ObjectRecord, MultiLeaderBinaryBitIsProbed) {
  for (const bool bit_written : {true, false}) {
    SCOPED_TRACE(bit_written ? "the bit is there" : "the bit is left out");
    RecordWriter w(DwgVersion::AC1027);
    EntityCommonSpec spec;
    spec.line_weight = 7;
    spec.invisible = 0;
    write_entity_common(w, spec);
    w.data().write_bit_short(2);  // the MULTILEADER class version
    std::vector<uint8_t> record = w.finish(0x1F5);
    if (!bit_written) {
      // The same record without the binary-data bit: write it again by hand.
      RecordWriter v(DwgVersion::AC1027);
      // Field for field what the writer makes of this spec, less the one bit, which would stand
      // between the dictionary bit and the colour. Any change to the spec above must be repeated
      // here.
      v.data().write_handle_reference(0, spec.handle);
      v.data().write_bit_short(0);
      v.data().write_bit(false);
      v.data().write_bits(2, 2);
      v.data().write_bit_long(0);
      v.data().write_bit(true);  // no dictionary
      v.data().write_entity_color(256, 0, 0);
      v.data().write_bit_double(1.0);
      // This goes to the handle stream, so its place among the data writes is free. It is the only
      // handle there: entity mode 2 stores no owner, and there are no reactors, dictionary or
      // linetype handle.
      v.handle(5, spec.layer);
      // This write and the next four give 2 + 2 + 8 + 2 + 3 = 17 zero bits, the flags between
      // linetype scale and visibility.
      v.data().write_bits(0, 2);
      v.data().write_bits(0, 2);
      v.data().write_raw_char(0);
      v.data().write_bits(0, 2);
      v.data().write_bits(0, 3);
      v.data().write_bit_short(0);
      v.data().write_raw_char(7);
      v.data().write_bit_short(2);
      record = v.finish(0x1F5);
    }
    ObjectsSectionWriter section;
    section.add(spec.handle, record);
    const ObjectReader reader = reader_over(section, DwgVersion::AC1027);
    auto framed = open_object_record(reader, 0);
    ASSERT_TRUE(framed.has_value());
    // The record stores class number 0x1F5, so the internal code is passed here in place of
    // framed->first, as a class map would supply it.
    const EntityCommonData common = read_entity_common_data(reader, framed->second, type_code::kMultiLeader);
    EXPECT_FALSE(common.has_binary_data);
    EXPECT_EQ(common.line_weight, 7);
    EXPECT_EQ(framed->second.data.read_bit_short(), 2);
  }
}

TEST(ObjectRecord, CatalogueEntries) {
  RecordWriter w(DwgVersion::AC1015);
  write_object_common(w, ObjectCommonSpec{});
  ObjectsSectionWriter section;
  section.add(0x200, w.finish(505));
  // These two entries have no record behind them: one offset is negative, the other lies past the
  // end of the data. Each must give its own failure, as must a handle that is not in the map.
  section.map(0x201, -8);
  section.map(0x202, 1000);
  const ObjectReader reader = reader_over(section, DwgVersion::AC1015);
  RecordCatalogEntry entry = read_catalog_entry(reader, {}, 0x200);
  EXPECT_TRUE(entry.catalogued());
  EXPECT_EQ(entry.raw_type, 505);
  EXPECT_EQ(entry.internal_type, 505);
  // With a class map the stored number 505 is translated and raw_type keeps it; without one, as
  // above, both fields hold 505.
  entry = read_catalog_entry(reader, {{505, type_code::kMultiLeader}}, 0x200);
  EXPECT_EQ(entry.internal_type, type_code::kMultiLeader);
  EXPECT_EQ(read_catalog_entry(reader, {}, 0x201).failure, CatalogFailure::NegativeOffset);
  EXPECT_EQ(read_catalog_entry(reader, {}, 0x202).failure, CatalogFailure::UnreadableType);
  EXPECT_EQ(read_catalog_entry(reader, {}, 0x999).failure, CatalogFailure::NoOffset);
  for (const DwgVersion version : {DwgVersion::AC1024, DwgVersion::AC1032}) {
    RecordWriter v(version);
    write_object_common(v, ObjectCommonSpec{});
    ObjectsSectionWriter s;
    // 0x1F3 does not fit in one byte, so the type prefix of these versions has to use one of its
    // longer forms.
    s.add(0x200, v.finish(0x1F3));
    EXPECT_EQ(*peek_record_type(reader_over(s, version), 0), 0x1F3);
  }
}

// The version is refused when the reader is created, before any record is opened. The data and map
// are empty too, yet the error names the version.
TEST(ObjectRecord, UnknownVersionIsRefused) {
  Result<ObjectReader> reader = ObjectReader::create({}, DwgVersion::Unknown, {}, TextEncoding());
  ASSERT_FALSE(reader.has_value());
  EXPECT_EQ(reader.error().to_string(), "Unsupported CAD version: Unknown");
}

}  // namespace
}  // namespace korvidan
