/*
 * Builds OLE frame payloads byte by byte, parses them and checks that payload_bytes() gives the
 * expected bytes back. A payload is a 98-byte frame header, optional further bytes, a compound
 * file and an optional tail. The helpers make these parts and concat joins them, so a test can
 * spoil one part and leave the rest valid. The header ends up absent, parsed or verbatim, and only
 * a parsed one sets the corners.
 */
#include "korvidan/entities/ole2frame.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

namespace korvidan {
namespace ole2frame_test {

void put_f64(std::vector<uint8_t>& out, double v) {
  const auto bits = std::bit_cast<uint64_t>(v);
  for (int i = 0; i < 8; ++i) out.push_back(static_cast<uint8_t>(bits >> (8 * i)));
}

// A frame header: the leading word and the twelve coordinates P0 .. P3.
std::vector<uint8_t> frame_header(uint16_t word, const std::vector<double>& c) {
  // Low byte first, so 0x80 is stored as 80 00. With twelve doubles the header is 2 + 12 * 8 = 98
  // bytes, the limit that the 97-byte case below falls short of.
  std::vector<uint8_t> out = {static_cast<uint8_t>(word), static_cast<uint8_t>(word >> 8)};
  for (const double v : c) put_f64(out, v);
  return out;
}

// The corners of the rectangle (1, 9) - (5, 2) as P0 upper left, P1 upper right, P2 lower right,
// P3 lower left.
std::vector<double> rectangle(double z0 = 0, double z1 = 0, double z2 = 0, double z3 = 0) {
  return {1, 9, z0, 5, 9, z1, 5, 2, z2, 1, 2, z3};
}

// A compound file as the library writes it, so that a rebuild gives the same bytes back.
std::vector<uint8_t> compound(std::vector<uint8_t> stream) {
  CompoundContents contents;
  contents.root.name = "Root Entry";
  contents.root.children.push_back(
      CompoundNode{CompoundStream{"CONTENTS", RawStream{split_into_pieces(stream)}}});
  return write_compound_file(contents);
}

std::vector<uint8_t> concat(std::vector<std::vector<uint8_t>> parts) {
  std::vector<uint8_t> out;
  for (const std::vector<uint8_t>& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

template <class Kind>
bool is(const Ole2FrameData& data) {
  return std::holds_alternative<Kind>(data.header.kind);
}

TEST(Ole2FramePayload, HeaderKindsAndRebuiltBytes) {
  const std::vector<uint8_t> cf = compound({1, 2, 3});
  const std::vector<uint8_t> after = {0xAA, 0xBB, 0xCC};
  const std::vector<uint8_t> tail = {7, 7};
  const std::vector<uint8_t> parsed_payload = concat({frame_header(0x80, rectangle()), after, cf, tail});

  const Ole2FrameData parsed = Ole2FrameData::parse(parsed_payload);
  ASSERT_TRUE(is<Ole2FrameHeader::Parsed>(parsed));
  EXPECT_EQ(std::get<Ole2FrameHeader::Parsed>(parsed.header.kind).leading_word, 0x80);
  // The three bytes between header and compound file belong to the header; the next check shows
  // that they are not also kept as leading pieces, which would write them twice.
  EXPECT_EQ(join_chunks(std::get<Ole2FrameHeader::Parsed>(parsed.header.kind).after_header), after);
  EXPECT_TRUE(parsed.compound_file.leading_pieces.empty());
  EXPECT_TRUE(parsed.compound_file.contents.has_value());
  EXPECT_EQ(parsed.upper_left, (Vector3{1, 9, 0}));
  EXPECT_EQ(parsed.lower_right, (Vector3{5, 2, 0}));
  EXPECT_EQ(parsed.payload_bytes(), parsed_payload);

  struct Case {
    std::vector<uint8_t> payload;
    // Compared with the index of the header variant, so reordering its alternatives changes these
    // numbers.
    int kind;  // 0 Absent, 1 Parsed, 2 Verbatim
    const char* why;
    std::vector<uint8_t> rebuilt = {};  // when it differs from the payload
  } cases[] = {
      {{}, 0, "an empty payload"},
      {concat({std::vector<uint8_t>(97, 0), cf}), 0, "97 bytes before the compound file"},
      {concat({frame_header(1, rectangle()), cf}), 1, "exactly 98 bytes that pass"},
      {concat({std::vector<uint8_t>(120, 0x7F)}), 2, "no compound file, and no frame header either"},
      {concat(
           {frame_header(1, {1, 9, 0, 5, 9, 0, 5, 2, 0, 1, 2, std::numeric_limits<double>::infinity()}), cf}),
       2, "an infinite coordinate"},
      {concat({frame_header(1, {1, 9, 0, 5, 9, 0, 5, 2, 0, std::nan(""), 2, 0}), cf}), 2, "a NaN coordinate"},
      {concat({frame_header(1, {1e15, 9, 0, 5, 9, 0, 5, 2, 0, 1e15, 2, 0}), cf}), 2, "a coordinate of 1e15"},
      {concat({frame_header(1, {1000, 9, 0, 5, 9, 0, 5, 2, 0, 1000.0009, 2, 0}), cf}), 1,
       "near: 1000 and 1000.0009", concat({frame_header(1, {1000, 9, 0, 5, 9, 0, 5, 2, 0, 1000, 2, 0}), cf})},
      {concat({frame_header(1, {0, 9, 0, 5, 9, 0, 5, 2, 0, 0.000002, 2, 0}), cf}), 2,
       "not near: 0 and 0.000002"},
      {concat({frame_header(1, {1, 9, 0, 5, 8, 0, 5, 2, 0, 1, 2, 0}), cf}), 2, "not a rectangle"},
  };
  for (const Case& c : cases) {
    const Ole2FrameData data = Ole2FrameData::parse(c.payload);
    EXPECT_EQ(data.header.kind.index(), static_cast<size_t>(c.kind)) << c.why;
    // In the near case P3 has x 1000.0009 and comes back as 1000, the x of P0, because a parsed
    // header is rebuilt from two corners. That gap of 0.0009 passes while 0.000002 beside 0 does
    // not, so the allowed gap is no fixed number.
    EXPECT_EQ(data.payload_bytes(), c.rebuilt.empty() ? c.payload : c.rebuilt) << c.why;
    // Without a parsed header the corners keep their defaults, even where the payload held
    // readable coordinates.
    if (c.kind != 1) {
      EXPECT_EQ(data.upper_left, (Vector3{1, 1, 0})) << c.why;
      EXPECT_EQ(data.lower_right, Vector3{}) << c.why;
    }
  }

  // Corners with different z pass; the rebuilt P1 takes the z of the upper left, P3 that of the
  // lower right.
  const Ole2FrameData tilted = Ole2FrameData::parse(concat({frame_header(2, rectangle(1, 2, 3, 4)), cf}));
  ASSERT_TRUE(is<Ole2FrameHeader::Parsed>(tilted));
  // The z values 1, 2, 3, 4 come back as 1, 1, 3, 3, so a tilted frame is accepted but not
  // reproduced byte for byte.
  EXPECT_EQ(tilted.payload_bytes(), concat({frame_header(2, rectangle(1, 1, 3, 3)), cf}));
}

TEST(Ole2FramePayload, AnEntityWithoutPayloadGivesNoBytes) {
  const Ole2Frame frame;
  EXPECT_TRUE(frame.payload_bytes().empty());
  EXPECT_FALSE(frame.presentation().has_value());
}

}  // namespace ole2frame_test
}  // namespace korvidan
