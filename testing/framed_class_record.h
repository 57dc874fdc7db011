#pragma once

// A class-object record for the tests of the class readers: written with object_writer, framed as a
// record of a class (type 500) and left after its common data, with the stream positions it started
// at, so that a test can check that a reader took every bit of the record or left it untouched.
// For test programs only: the checks are GoogleTest expectations.

#include <cstdint>

#include <gtest/gtest.h>

#include "korvidan/io/dwg/dwg_stream_readers/object_reader/object_reader.h"
#include "testing/dwg_build_fixture.h"
#include "testing/record_writer.h"

namespace orvane::testing {

struct FramedClassRecord {
  FramedRecord framed;
  uint64_t start_bit = 0;
  uint64_t handle_start_bit = 0;
  int64_t text_start = 0;

  explicit FramedClassRecord(const RecordWriter& w) : framed(frame_after_common(w, 500)) {
    start_bit = framed.record.data.bit_position();
    handle_start_bit = framed.record.handle_stream().bit_position();
    if (framed.record.text) text_start = framed.record.text->string_pos();
  }

  korvidan::ObjectRecordReader& record() { return framed.record; }

  // The bit at which the record's data part ends: the string data from R2007, the handle stream
  // before.
  uint64_t data_part_end() const {
    const korvidan::ObjectRecordReader& r = framed.record;
    return static_cast<uint64_t>(r.data_end > 0 ? r.data_end : r.handle_start);
  }

  // Every data, text and handle bit the record holds was read, and no more.
  void expect_used_up() {
    korvidan::ObjectRecordReader& r = framed.record;
    EXPECT_EQ(r.data.bit_position(), data_part_end()) << "the data stream ends on the last field's bit";
    EXPECT_LT(r.handle_stream().bits_remaining(), 8u) << "every handle was read";
    if (r.text && r.text->string_pos() >= 0) {
      EXPECT_EQ(r.text->string_pos(), r.text->string_end()) << "every text was read";
    }
  }

  // A reader that declined the record left every stream where it was.
  void expect_untouched() {
    EXPECT_EQ(framed.record.data.bit_position(), start_bit);
    EXPECT_EQ(framed.record.handle_stream().bit_position(), handle_start_bit);
    if (framed.record.text) {
      EXPECT_EQ(framed.record.text->string_pos(), text_start);
    }
  }
};

}  // namespace orvane::testing
