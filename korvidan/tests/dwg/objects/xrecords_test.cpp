// XRECORD: the item grammar of the byte area, its byte budget, and the object handles that the
// items of groups 330 to 369 stand for.

#include "korvidan/io/dwg/dwg_stream_readers/object_reader/objects/xrecords.h"

#include <bit>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "korvidan/io/dwg/dwg_document_builder/build_context.h"
#include "korvidan/tests/dwg/conversion_fixture.h"

namespace xrecords_test {

using korvidan::DwgVersion;
using korvidan::XRecordValue;
using orvane::testing::RecordWriter;
namespace reader = korvidan::object_reader;
using Bytes = std::vector<uint8_t>;

// Gives the n low bytes of value, lowest first: le(0x29D, 8) is 9D 02 and then six bytes of 0. n
// may be 8 at most, since a shift by 64 bits is undefined.
Bytes le(uint64_t value, int n) {
  Bytes out;
  for (int i = 0; i < n; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
  return out;
}

// Takes its left side by value, so a chain such as code(70) + le(5, 2) grows a temporary.
// Argument-dependent lookup searches only std for two vectors; the tests find this operator
// because they stand in the same namespace.
Bytes operator+(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Goes through uint16_t so that a negative group code keeps its 16-bit pattern: -3 becomes 0xFFFD,
// the bytes FD FF.
Bytes code(int16_t c) {
  return le(static_cast<uint16_t>(c), 2);
}

// Stores the bit pattern, not a converted integer: 1.5 is 0x3FF8000000000000, so six bytes of 0
// come first, then F8 and 3F.
Bytes f64(double v) {
  return le(std::bit_cast<uint64_t>(v), 8);
}

// The group code decides what follows it: 70 takes 2 bytes, 290 takes 1, 40 and 330 take 8, and a
// point at 10 needs 24, of which the cut case has 16. A text has a 16-bit length, a 310 item a
// length of one byte. In AC1018 an uncounted byte stands between length and text, so the text with
// the mark says 4 for EF BB BF 41. The AC1021 text has no such byte and counts 16-bit units.
TEST(XRecordItems, Grammar) {
  struct Case {
    const char* why;
    DwgVersion version;
    Bytes area;
    std::vector<int16_t> codes;
    bool complete;
  };
  const Case cases[] = {
      {"a 16-bit and a double item",
       DwgVersion::AC1018,
       code(70) + le(5, 2) + code(40) + f64(1.5),
       {70, 40},
       true},
      {"a point cut short keeps what came before",
       DwgVersion::AC1018,
       code(70) + le(5, 2) + code(10) + f64(1) + f64(2),
       {70},
       false},
      {"code 180 ends the parse",
       DwgVersion::AC1018,
       code(70) + le(5, 2) + code(180) + code(70) + le(6, 2),
       {70},
       false},
      {"a text with a byte order mark",
       DwgVersion::AC1018,
       code(1) + le(4, 2) + Bytes{30, 0xEF, 0xBB, 0xBF, 'A'},
       {1},
       true},
      {"a UTF-16 text", DwgVersion::AC1021, code(300) + le(2, 2) + Bytes{'h', 0, 'i', 0}, {300}, true},
      {"binary, handle, bool and a negative code",
       DwgVersion::AC1018,
       code(310) + Bytes{2, 0xAB, 0xCD} + code(330) + le(0x1F, 8) + code(290) + Bytes{7} + code(-3) +
           le(9, 8),
       {310, 330, 290, -3},
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    // Starts as true, so a case that expects false passes only if the parser clears the flag.
    bool complete = true;
    const std::vector<reader::XRecordItem> items = reader::parse_xrecord_items(c.area, c.version, complete);
    std::vector<int16_t> codes;
    for (const reader::XRecordItem& item : items) codes.push_back(item.code);
    EXPECT_EQ(codes, c.codes);
    EXPECT_EQ(complete, c.complete);
  }
  bool complete = false;
  const auto items =
      reader::parse_xrecord_items(code(70) + le(5, 2) + code(40) + f64(1.5), DwgVersion::AC1018, complete);
  // in_place_index names the alternative by its position, so the item must hold 5 as that type and
  // not merely an equal number.
  EXPECT_EQ(items[0].value, XRecordValue(std::in_place_index<2>, int16_t{5}));
  EXPECT_EQ(items[1].value, XRecordValue(1.5));
  // The mark EF BB BF is used up in decoding and does not reach the value: four counted bytes give
  // one character.
  const auto text = reader::parse_xrecord_items(code(1) + le(4, 2) + Bytes{30, 0xEF, 0xBB, 0xBF, 'A'},
                                                DwgVersion::AC1018, complete);
  EXPECT_EQ(text[0].value, XRecordValue(std::string("A")));
  // Two texts in one area, each with its own byte after the length, so the code page of the first
  // must not carry over to the second. In Mac Roman 0x8E is an e with an acute accent, C3 A9 in
  // UTF-8; the seven characters of the escape give the same two bytes.
  const auto texts =
      reader::parse_xrecord_items(code(1) + le(4, 2) + Bytes{23, 'C', 'a', 'f', 0x8E} + code(1) + le(7, 2) +
                                      Bytes{30, '\\', 'U', '+', '0', '0', 'e', '9'},
                                  DwgVersion::AC1018, complete);
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(texts[0].value, XRecordValue(std::string("Caf\xC3\xA9"))) << "the item's code page, Mac Roman";
  EXPECT_EQ(texts[1].value, XRecordValue(std::string("\xC3\xA9"))) << "the escape of a character";
}

// byte_count is passed apart from area, so that a test can declare a size the area does not have.
// The writer is returned unfinished: a caller adds the object handles with w.handle afterwards, in
// the order of the handle items they belong to.
RecordWriter xrecord_writer(DwgVersion version, int32_t byte_count, const Bytes& area, int16_t cloning = 7) {
  RecordWriter w(version);
  orvane::testing::ObjectCommonSpec spec;
  spec.handle = 0x100;
  spec.owner = 0x20;
  write_object_common(w, spec);
  w.data().write_bit_long(byte_count);
  w.data().write_raw_bytes(area);
  if (version >= DwgVersion::AC1015) w.data().write_bit_short(cloning);
  return w;
}

// Returns a copy, since out ends with the function. An object of another type gives an empty
// XRecord, whose values then fail the caller's checks instead of a null pointer being read.
korvidan::XRecord converted_xrecord(const RecordWriter& w) {
  auto opened = korvidan::conversion_fixture::open_written(w, 79, 0x100);
  korvidan::RecordChunkOutput out;
  out.version = w.version();
  const korvidan::DwgBuildContext context;
  korvidan::convert_record(opened.reader, 0x100, 79, 79, std::move(opened.record), out, context, {}, false);
  const korvidan::XRecord* x = out.objects.at(0x100).get_if<korvidan::XRecord>();
  return x != nullptr ? *x : korvidan::XRecord{};
}

// A byte count far beyond the record reads only the bytes its data part holds: the area never
// allocates more than the record.
TEST(XRecordReader, ByteBudgetAndObjectHandles) {
  const Bytes area = code(330) + le(0, 8) + code(70) + le(3, 2) + code(340) + le(0, 8);
  // The area is 10 + 4 + 10 = 24 bytes, so the first count is exact. The huge one also takes in
  // the cloning flag behind the area, so the bytes, the flag and the items are compared for the
  // exact count only.
  for (const int32_t count : {static_cast<int32_t>(area.size()), 0x7FFFFFFF}) {
    SCOPED_TRACE(count);
    RecordWriter w = xrecord_writer(DwgVersion::AC1018, count, area);
    // These answer the two handle items, whose own bytes are 0: 0x41 goes with group 330 and 0x42
    // with group 340.
    w.handle(4, 0x41);
    w.handle(3, 0x42);
    auto f = korvidan::conversion_fixture::open_object_after_common(w, 79, 0x100);
    const reader::XRecordData x = reader::read_xrecord(f.record);
    ASSERT_LE(x.byte_count, f.record.data.size_in_bits() / 8);
    if (count != 0x7FFFFFFF) {
      EXPECT_EQ(x.raw_data, area);
      EXPECT_EQ(x.cloning_flag, 7);
      EXPECT_TRUE(x.complete);
    }
    ASSERT_EQ(x.object_handles.size(), 2u);
    // The kind follows the reference code 3 written with 0x42, not the group code: 340 by itself
    // gives HardPointer, as the next test shows.
    EXPECT_EQ(x.object_handles[1].kind, reader::XRecordHandleKind::HardOwner);
    if (count != 0x7FFFFFFF) {
      ASSERT_EQ(x.items.size(), 3u);
      EXPECT_EQ(x.items[0].value, XRecordValue(std::in_place_index<7>, korvidan::Handle{0x41}));
      // The 70 item between the two handle items uses up no handle, so item 2 takes the second
      // one.
      EXPECT_EQ(x.items[2].value, XRecordValue(std::in_place_index<7>, korvidan::Handle{0x42}));
    }
  }
}

// A record that lists none of its item handles in its handle data still names them: each handle
// item keeps the handle its bytes hold and is a reference of the kind its group code gives.
TEST(XRecordReader, ItemHandlesThatTheHandleDataDoesNotList) {
  const Bytes area = code(340) + le(0x29D, 8) + code(360) + le(0x2A0, 8) + code(330) + le(0, 8);
  RecordWriter w = xrecord_writer(DwgVersion::AC1015, static_cast<int32_t>(area.size()), area);
  auto f = korvidan::conversion_fixture::open_object_after_common(w, 79, 0x100);
  const reader::XRecordData x = reader::read_xrecord(f.record);
  ASSERT_EQ(x.items.size(), 3u);
  EXPECT_EQ(x.items[0].value, XRecordValue(std::in_place_index<7>, korvidan::Handle{0x29D}));
  ASSERT_EQ(x.object_handles.size(), 2u) << "a handle item of 0 names nothing";
  EXPECT_EQ(x.object_handles[0].handle, 0x29Du);
  EXPECT_EQ(x.object_handles[0].kind, reader::XRecordHandleKind::HardPointer);
  EXPECT_EQ(x.object_handles[1].handle, 0x2A0u);
  EXPECT_EQ(x.object_handles[1].kind, reader::XRecordHandleKind::HardOwner);
}

TEST(XRecordConversion, EntriesAndReferences) {
  const Bytes area =
      code(1) + le(2, 2) + Bytes{0, 'o', 'k'} + code(310) + Bytes{2, 1, 2} + code(340) + le(0, 8);
  RecordWriter w = xrecord_writer(DwgVersion::AC1015, static_cast<int32_t>(area.size()), area);
  w.handle(5, 0x43);
  const korvidan::XRecord converted = converted_xrecord(w);
  const korvidan::XRecord* x = &converted;
  EXPECT_EQ(x->owner, 0x20u);
  ASSERT_EQ(x->entries.size(), 3u);
  EXPECT_EQ(x->entries[0].value, XRecordValue(std::string("ok")));
  EXPECT_EQ(x->entries[2].code, 340);
  EXPECT_EQ(x->entries[2].value, XRecordValue(std::in_place_index<7>, korvidan::Handle{0x43}));
  // The bytes of the 310 item are gathered here and also stay an entry of their own, hence the
  // three entries above.
  EXPECT_EQ(x->binary_data, (Bytes{1, 2}));
  // The owner 0x20 is reported in owner and not here, so the one reference is the handle of the
  // 340 item.
  ASSERT_EQ(x->references.size(), 1u);
  EXPECT_EQ(x->references[0].handle, 0x43u);
  EXPECT_EQ(x->references[0].kind, korvidan::ReferenceKind::HardPointer);
}

// The cloning flag is stored from AC1015 on. An R13 or R14 record stores none and keeps existing
// records (1), as a dictionary of those versions does and as the DXF of those versions reads it.
TEST(XRecordConversion, CloningFlagOfTheVersionsThatStoreNone) {
  struct Case {
    DwgVersion version;
    uint8_t cloning;
    const char* why;
  };
  const Case cases[] = {
      {DwgVersion::AC1012, 1, "R13 stores no flag"},
      {DwgVersion::AC1014, 1, "nor does R14"},
      {DwgVersion::AC1015, 3, "stored from R2000 on"},
  };
  const Bytes area = code(70) + le(5, 2);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    // Each version is given the flag 3, but xrecord_writer leaves it out before AC1015, so the 1
    // expected there has to come from the conversion.
    const korvidan::XRecord x =
        converted_xrecord(xrecord_writer(c.version, static_cast<int32_t>(area.size()), area, 3));
    EXPECT_EQ(x.cloning, c.cloning);
    EXPECT_EQ(x.entries, (std::vector<korvidan::XRecordEntry>{{int16_t{5}, 70}}));
  }
}

}  // namespace xrecords_test
