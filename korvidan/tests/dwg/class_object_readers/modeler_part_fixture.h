#pragma once

// The modeler part that solids, surfaces and some class objects share, as the tests of their
// readers write it: a small SAB model and a wireframe with each of its lists, and the check of what
// a reader keeps of that wireframe.

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <string_view>
#include <vector>

#include "korvidan/entities/modeler.h"
#include "testing/record_writer.h"

namespace korvidan::modeler_part_fixture {

using orvane::testing::RecordWriter;

// A SAB model of one point, little-endian: the signature, four header numbers, three tag-7 texts
// and two tag-6 doubles, then one "point" record and the end marker.
inline std::vector<uint8_t> small_sab() {
  std::vector<uint8_t> b;
  const auto text = [&](std::string_view s) { b.insert(b.end(), s.begin(), s.end()); };
  const auto u32 = [&](uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
  };
  const auto f64 = [&](double v) {
    const auto bits = std::bit_cast<uint64_t>(v);
    for (int i = 0; i < 8; ++i) b.push_back(static_cast<uint8_t>(bits >> (8 * i)));
  };
  const auto tagged = [&](uint8_t tag, std::string_view s) {
    b.push_back(tag);
    b.push_back(static_cast<uint8_t>(s.size()));
    text(s);
  };
  text("ACIS BinaryFile");
  for (const uint32_t v : {700u, 0u, 1u, 0u}) u32(v);
  for (const char* s : {"Orvane", "ACIS 7.0", "today"}) tagged(7, s);
  for (const double v : {1.0, 1e-6}) {
    b.push_back(6);
    f64(v);
  }
  tagged(13, "point");
  for (const uint8_t tag : {12, 4, 12}) {  // a pointer, an integer and a pointer, each -1
    b.push_back(tag);
    u32(0xFFFFFFFF);
  }
  b.push_back(19);  // a position
  for (const double v : {1.0, 2.0, 3.0}) f64(v);
  b.push_back(17);  // the end of the record
  for (const char* part : {"End", "of", "ACIS"}) tagged(14, part);
  tagged(13, "data");
  return b;
}

// A modeler part's wireframe: a point of reference, four isolines, one wire of two points and one
// silhouette without wires, then the end flag.
inline void write_modeler_wireframe(RecordWriter& w) {
  auto& d = w.data();
  d.write_bit(true);  // wireframe
  d.write_bit(true);  // point
  d.write_3bd(1, 2, 3);
  d.write_bit_long(4);
  d.write_bit(true);  // wires
  d.write_bit_long(1);
  d.write_raw_char(2);    // type
  d.write_bit_long(9);    // selection marker
  d.write_bit_long(256);  // colour ByLayer
  d.write_bit_long(0);    // ACIS index
  d.write_bit_long(2);
  d.write_3bd(0, 0, 0);
  d.write_3bd(4, 5, 6);
  d.write_bit(false);  // no transform
  d.write_bit_long(1);
  d.write_bit_long_long(7);  // the silhouette's viewport
  d.write_3bd(0, 0, 0);
  d.write_3bd(0, 0, 1);
  d.write_3bd(0, 1, 0);
  d.write_bit(false);  // not in perspective
  d.write_bit(false);  // no wires
  d.write_bit(true);   // end flag
}

// What follows the wireframe of an R2013 modeler part that lists no handle entries: its tail, with
// the flag set, 11, 12, 13, the bytes 1 to 8 and 14.
inline void write_modeler_tail(RecordWriter& w) {
  auto& d = w.data();
  d.write_bit_long(0);  // no handle entries
  d.write_bit(true);
  d.write_bit_long(11);
  d.write_bit_short(12);
  d.write_bit_short(13);
  for (uint8_t b = 1; b <= 8; ++b) d.write_raw_char(b);
  d.write_bit_long(14);
}

inline void expect_modeler_wireframe(const ModelerGeometryData& body) {
  EXPECT_EQ(body.point_of_reference, (Vector3{1, 2, 3}));
  EXPECT_EQ(body.isoline_count, 4u);
  ASSERT_EQ(body.wires.size(), 1u);
  EXPECT_EQ(body.wires[0].wire_type, 2);
  EXPECT_EQ(body.wires[0].points, (std::vector<Vector3>{{0, 0, 0}, {4, 5, 6}}));
  ASSERT_EQ(body.silhouettes.size(), 1u);
  EXPECT_EQ(body.silhouettes[0].viewport_id, 7);
  EXPECT_EQ(body.silhouettes[0].up_direction, (Vector3{0, 1, 0}));
  EXPECT_TRUE(body.end_flag);
}

}  // namespace korvidan::modeler_part_fixture
