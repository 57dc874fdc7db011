/*
 * Checks the decoder of a tagged binary payload by encoding payloads by hand and reading them
 * back. A test fills a Parts, build turns it into bytes through PayloadWriter, and chunks_of cuts
 * those bytes into the chunk form the decoder takes. The byte layout is spelled out here without
 * help from the decoder, so a change of format has to be made on both sides. Valid payloads have
 * their fields compared, while spoilt ones must give an empty result.
 */
#include "korvidan/entities/registered_class_payload.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace korvidan {
namespace registered_class_payload_test {

// Writes a payload field by field, so each bad case changes one thing.
struct PayloadWriter {
  std::vector<uint8_t> out;

  PayloadWriter& raw(std::vector<uint8_t> bytes) {
    out.insert(out.end(), bytes.begin(), bytes.end());
    return *this;
  }
  PayloadWriter& u8(uint8_t v) { return raw({v}); }
  // Least significant byte first, so 90 becomes 5A 00 00 00. The casts are needed because a braced
  // list refuses to narrow a uint32_t to bytes.
  PayloadWriter& u32(uint32_t v) {
    return raw({uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)});
  }
  // The length prefix counts bytes, not characters, and no terminating zero follows the text.
  PayloadWriter& text(const std::string& s) {
    u32(static_cast<uint32_t>(s.size()));
    return raw(std::vector<uint8_t>(s.begin(), s.end()));
  }
  PayloadWriter& tag() {
    const char tag[] = "KORVIDAN-REGISTERED-CLASS";
    // sizeof counts the zero too, so the tag takes 25 + 1 = 26 bytes at offsets 0 to 25. The
    // rejection test pokes at these offsets.
    return raw(std::vector<uint8_t>(tag, tag + sizeof tag));  // with the terminating zero
  }
};

// A well-formed payload whose parts the cases below vary.
struct Parts {
  uint8_t version = 1;
  std::string first = "AcDbThing";
  std::string second = "THING";
  uint8_t data_kind = 0;
  // Data kind 0 requires exactly 8 bits per byte, here 3 * 8 = 24, so changing only this count or
  // only the data makes the payload invalid.
  uint32_t bit_count = 24;
  std::vector<uint8_t> data = {1, 2, 3};
  // Written as it stands, not counted from values_tail, so a case with its own values has to set
  // both.
  uint32_t value_count = 3;
  std::vector<uint8_t> values_tail;  // replaces the three values when not empty
  std::vector<uint8_t> trailer;
};

std::vector<uint8_t> build(const Parts& p) {
  PayloadWriter w;
  w.tag().u8(p.version).text(p.first).text(p.second).u8(p.data_kind).u32(p.bit_count);
  w.u32(static_cast<uint32_t>(p.data.size())).raw(p.data).u32(p.value_count);
  if (p.values_tail.empty()) {
    w.text("label").u32(1).u8(0).text("hello");
    // 0xFFFFFFFE read as a signed 32-bit number is -2, which the first test expects.
    w.text("count").u32(90).u8(4).u32(0xFFFFFFFEu);
    w.text("blob").u32(310).u8(8).u32(2).raw({0xAB, 0xCD});
  } else {
    w.raw(p.values_tail);
  }
  w.raw(p.trailer);
  return w.out;
}

BinaryChunks chunks_of(const std::vector<uint8_t>& bytes) {
  return split_binary_chunks(bytes, static_cast<uint32_t>(bytes.size() * 8), false);
}

TEST(RegisteredClassPayload, DecodesAWellFormedPayload) {
  const std::optional<RegisteredClassPayload> p = decode_registered_class_payload(chunks_of(build({})));
  ASSERT_TRUE(p);
  EXPECT_EQ(p->first_text, "AcDbThing");
  EXPECT_EQ(p->second_text, "THING");
  EXPECT_EQ(p->data.bit_count, 24u);
  EXPECT_FALSE(p->data.bit_count_given);
  ASSERT_EQ(p->data.chunks.size(), 1u);
  EXPECT_EQ(p->data.chunks[0].bytes, (std::vector<uint8_t>{1, 2, 3}));
  ASSERT_EQ(p->values.size(), 3u);
  EXPECT_EQ(p->values[0].name, "label");
  EXPECT_EQ(std::get<std::string>(p->values[0].value), "hello");
  EXPECT_EQ(p->values[1].code, 90u);
  EXPECT_EQ(std::get<int32_t>(p->values[1].value), -2);
  EXPECT_EQ(p->values[2].value_type, 8);
  EXPECT_EQ(std::get<std::vector<uint8_t>>(p->values[2].value), (std::vector<uint8_t>{0xAB, 0xCD}));
}

TEST(RegisteredClassPayload, DecodesEveryValueTypeAndAGivenBitCount) {
  Parts parts;
  parts.data_kind = 1;
  // Kind 1 may end inside the last byte: 20 bits fit in the 24 that three bytes hold.
  parts.bit_count = 20;
  parts.value_count = 7;
  PayloadWriter v;
  // The stored byte is 2, not 1, and must still decode as true.
  v.text("b").u32(1).u8(1).u8(2);
  v.text("y").u32(2).u8(2).u8(0xFE);
  // 00 80 is 0x8000 in this byte order, the lowest int16_t, -32768.
  v.text("s").u32(3).u8(3).raw({0x00, 0x80});
  v.text("r").u32(4).u8(5).raw({1, 2, 3, 4, 5, 6, 7, 8});
  v.text("h").u32(5).u8(6).raw({9, 9, 9, 9, 9, 9, 9, 9});
  v.text("l").u32(6).u8(7).raw({0, 0, 0, 0, 0, 0, 0, 1});
  // An empty name and an empty string are both valid, each written as a length of zero.
  v.text("").u32(7).u8(0).text("");
  parts.values_tail = v.out;
  const auto p = decode_registered_class_payload(chunks_of(build(parts)));
  ASSERT_TRUE(p);
  EXPECT_TRUE(p->data.bit_count_given);
  EXPECT_EQ(p->data.bit_count, 20u);
  EXPECT_EQ(std::get<bool>(p->values[0].value), true);
  EXPECT_EQ(std::get<uint8_t>(p->values[1].value), 0xFE);
  EXPECT_EQ(std::get<int16_t>(p->values[2].value), -32768);
  EXPECT_EQ((std::get<std::array<uint8_t, 8>>(p->values[3].value)[7]), 8);
  EXPECT_EQ(p->values[5].value_type, 7);
  EXPECT_EQ(std::get<std::string>(p->values[6].value), "");
}

TEST(RegisteredClassPayload, RejectsAnythingButOneCompletePayload) {
  struct Bad {
    Parts parts;
    const char* why;
  };
  std::vector<Bad> cases;
  // Gives each case a fresh valid Parts, so one change cannot leak into the next case.
  const auto with = [&](const char* why, auto change) {
    Parts p;
    change(p);
    cases.push_back({p, why});
  };
  with("format version 2", [](Parts& p) { p.version = 2; });
  with("one byte after the last value", [](Parts& p) { p.trailer = {0}; });
  with("value type 9", [](Parts& p) {
    p.value_count = 1;
    p.values_tail = PayloadWriter().text("x").u32(1).u8(9).u8(0).out;
  });
  // C3 opens a two-byte UTF-8 sequence that is never completed. The length prefix of 1 is still
  // right, so only the encoding is wrong.
  with("a name that is not UTF-8", [](Parts& p) { p.first = "\xC3"; });
  with("data kind 2", [](Parts& p) { p.data_kind = 2; });
  with("kind 0 with a bit count other than 8 per byte", [](Parts& p) { p.bit_count = 23; });
  with("kind 1 with more bits than the bytes hold", [](Parts& p) {
    p.data_kind = 1;
    p.bit_count = 25;
  });
  with("more values announced than present", [](Parts& p) { p.value_count = 4; });
  with("more than a million values", [](Parts& p) { p.value_count = 1000001; });
  with("a byte-string value running past the end", [](Parts& p) {
    p.value_count = 1;
    p.values_tail = PayloadWriter().text("x").u32(1).u8(8).u32(100).u8(1).out;
  });
  for (const Bad& c : cases) {
    EXPECT_FALSE(decode_registered_class_payload(chunks_of(build(c.parts)))) << c.why;
  }

  std::vector<uint8_t> wrong_tag = build({});
  wrong_tag[12] = 'x';  // inside both halves of the tag comparison
  EXPECT_FALSE(decode_registered_class_payload(chunks_of(wrong_tag)));
  std::vector<uint8_t> no_zero = build({});
  no_zero[25] = '!';
  EXPECT_FALSE(decode_registered_class_payload(chunks_of(no_zero))) << "the tag ends with a zero byte";
  const std::vector<uint8_t> full = build({});
  // These 26 bytes are the tag with its zero, so the payload stops just before the version byte.
  EXPECT_FALSE(decode_registered_class_payload(chunks_of({full.begin(), full.begin() + 26}))) << "tag only";
  EXPECT_FALSE(decode_registered_class_payload(chunks_of({}))) << "no data";
}

TEST(RegisteredClassPayload, JoinsChunksInIndexOrderAndRefusesAnInflatedBitCount) {
  Parts long_name;
  long_name.first = std::string(300, 'n');  // three chunks of at most 127 bytes
  const std::vector<uint8_t> bytes = build(long_name);
  BinaryChunks chunks = chunks_of(bytes);
  // The payload comes to 416 bytes, and 416 / 127 rounds up to four chunks. With a single chunk
  // the swap below would change nothing.
  ASSERT_EQ(chunks.chunks.size(), 4u);
  std::swap(chunks.chunks.front(), chunks.chunks.back());  // order comes from `index`, not position
  EXPECT_TRUE(decode_registered_class_payload(chunks));

  BinaryChunks inflated = chunks_of(bytes);
  inflated.bit_count = 0xFFFFFFF8u;  // would join into half a gigabyte of zeros
  EXPECT_FALSE(decode_registered_class_payload(inflated));
}

}  // namespace
}  // namespace korvidan
