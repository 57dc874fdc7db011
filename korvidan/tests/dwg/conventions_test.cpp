// The shared reading rules of the record readers: counts, thickness, extrusion, texts and handles,
// on records made by the framed-record writer.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "korvidan/io/dwg/dwg_stream_readers/object_reader/common_data.h"
#include "korvidan/io/dwg/dwg_stream_readers/object_reader/conventions.h"
#include "korvidan/io/dwg/dwg_stream_readers/object_type_codes.h"
#include "testing/dwg_build_fixture.h"
#include "testing/record_writer.h"

namespace korvidan {
namespace conventions_test {

using orvane::testing::FramedRecord;
using orvane::testing::RecordWriter;

// The records here are XRECORDs with the own handle 0x200; the rules do not depend on the kind.
RecordWriter with_common(DwgVersion version) {
  // The writer comes back with the common data in place, so whatever a test writes next is the
  // first field after it.
  return orvane::testing::object_writer(version, 0x200);
}

FramedRecord frame(const RecordWriter& w) {
  // The framed record is positioned behind the common data, so a test's first read gets the first
  // value it wrote.
  return orvane::testing::frame_after_common(w, type_code::kXRecord);
}

TEST(ReaderConventions, NegativeCountsReadAsZeroAndNoCountIsCut) {
  struct Case {
    int32_t count;
    // Unsigned like the count returned: without the rule for negatives, -1 would turn into
    // 4294967295.
    uint32_t want;
    const char* why;
  };
  const Case cases[] = {
      {-1, 0, "a negative count gives an empty list"},
      {0, 0, "zero"},
      {1, 1, "the smallest list"},
      {100001, 100001, "past the 100,000 lists were once cut at: the list ends with its stream instead"},
      {INT32_MAX, static_cast<uint32_t>(INT32_MAX), "the largest count"},
      {INT32_MIN, 0, "the most negative count"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    RecordWriter w = with_common(DwgVersion::AC1018);
    // No list entries follow, so read_count must return the count without weighing it against the
    // data left. Limiting the memory is left to reserve_bound.
    w.data().write_bit_long(c.count);
    FramedRecord f = frame(w);
    EXPECT_EQ(object_reader::read_count(f.record), c.want);
  }
}

TEST(ReaderConventions, ReserveNeverExceedsWhatTheDataCanBack) {
  RecordWriter w = with_common(DwgVersion::AC1018);
  w.data().write_bit_long(250000);
  w.data().write_raw_long(0);  // 32 bits of data after the count
  FramedRecord f = frame(w);
  const uint32_t count = object_reader::read_count(f.record);
  EXPECT_EQ(count, 250000u);
  // The last argument is the fewest bits one entry can take. With 32 bits left and 2 bits each, at
  // most 16 entries may be reserved, although the count itself stays 250000.
  EXPECT_LE(object_reader::reserve_bound(count, f.record, 2), (f.record.data.bits_remaining() / 2));
  // A count the data can back passes through unchanged: 3 entries of 1 bit fit.
  EXPECT_EQ(object_reader::reserve_bound(3, f.record, 1), 3u);
}

TEST(ReaderConventions, ARecordEndingAfterItsCommonDataReadsAsZeros) {
  for (const DwgVersion version :
       {DwgVersion::AC1014, DwgVersion::AC1015, DwgVersion::AC1021, DwgVersion::AC1024}) {
    SCOPED_TRACE(std::string(display_text(version)));
    FramedRecord f = frame(with_common(version));
    // Moves to the very end, so each read below starts with no bits left and must give zero or
    // empty text.
    f.record.data.seek_bit(f.record.data.size_in_bits());
    // A record may have no separate handle stream, hence the test before moving it.
    if (f.record.handles) f.record.handles->seek_bit(f.record.handles->size_in_bits());
    EXPECT_EQ(object_reader::read_count(f.record), 0u);
    EXPECT_EQ(object_reader::read_thickness(f.record), 0.0);
    EXPECT_EQ(object_reader::read_text(f.record), "");
    EXPECT_EQ(read_handle_ref(f.record), 0u);
    const Vector3 extrusion = f.record.data.read_bit_extrusion();
    EXPECT_EQ(extrusion.x, 0.0);
    EXPECT_EQ(extrusion.y, 0.0);
    // Note (0, 0, 0), not the usual (0, 0, 1): a missing flag bit reads as clear, and the doubles
    // then read as zero. Code using the extrusion of a cut-off record can meet a vector without
    // length.
    EXPECT_EQ(extrusion.z, 0.0);
  }
}

TEST(ReaderConventions, ThicknessAndExtrusionFollowTheVersion) {
  {
    // AC1015: a set bit is 0.0 and the next field starts at the following bit.
    RecordWriter w = with_common(DwgVersion::AC1015);
    w.data().write_bit(true);
    // Stands right behind the single thickness bit, so a reader that went on to take a double
    // would not find 77.
    w.data().write_bit_short(77);
    // A clear bit means that the thickness follows as a bit double, here 2.5.
    w.data().write_bit(false);
    w.data().write_bit_double(2.5);
    w.data().write_bit(true);  // extrusion (0, 0, 1)
    FramedRecord f = frame(w);
    EXPECT_EQ(object_reader::read_thickness(f.record), 0.0);
    EXPECT_EQ(f.record.data.read_bit_short(), 77);
    EXPECT_EQ(object_reader::read_thickness(f.record), 2.5);
    EXPECT_EQ(f.record.data.read_bit_extrusion().z, 1.0);
  }
  {
    // Before AC1015 both are plain doubles.
    RecordWriter w = with_common(DwgVersion::AC1014);
    // No flag bit comes first in this version. Taking one would shift both the thickness and the
    // extrusion.
    w.data().write_bit_double(3.0);
    w.data().write_3bd(0.0, 1.0, 0.0);
    FramedRecord f = frame(w);
    EXPECT_EQ(object_reader::read_thickness(f.record), 3.0);
    EXPECT_EQ(f.record.data.read_bit_extrusion().y, 1.0);
  }
}

TEST(ReaderConventions, TextsComeFromTheTextStreamAndAreEmptyWithoutOne) {
  {
    RecordWriter w = with_common(DwgVersion::AC1021);
    w.data().write_bit_short(5);
    // Written between two numbers to show that reading it leaves the number stream in place: 6
    // must still follow 5.
    w.text("abc");
    w.data().write_bit_short(6);
    FramedRecord f = frame(w);
    EXPECT_EQ(f.record.data.read_bit_short(), 5);
    EXPECT_EQ(object_reader::read_text(f.record), "abc");
    EXPECT_EQ(f.record.data.read_bit_short(), 6);
  }
  {
    // No string data (its flag is clear): every text is empty, the numbers read normally.
    RecordWriter w = with_common(DwgVersion::AC1024);
    w.data().write_bit_short(5);
    w.data().write_bit_short(6);
    FramedRecord f = frame(w);
    // Asked for before any number is read, so a reader that looked for the text among the numbers
    // would spoil the 5 that comes next.
    EXPECT_EQ(object_reader::read_text(f.record), "");
    EXPECT_EQ(f.record.data.read_bit_short(), 5);
    EXPECT_EQ(object_reader::read_text(f.record), "");
    EXPECT_EQ(f.record.data.read_bit_short(), 6);
  }
  {
    RecordWriter w = with_common(DwgVersion::AC1015);
    // In AC1015 the text lies in the data itself, so it has to be read at its place among the
    // other fields.
    w.text("in line");
    FramedRecord f = frame(w);
    EXPECT_EQ(object_reader::read_text(f.record), "in line");
  }
}

TEST(ReaderConventions, HandlesAreRelativeToTheRecordsOwnHandle) {
  struct Case {
    uint8_t code;
    uint64_t value;
    // The resolved handle. Codes 6 to 12 count from the record's own 0x200, so code 12 with 3
    // gives 0x200 - 3 = 0x1FD, while code 5 takes the value as it is.
    Handle want;
    const char* why;
  };
  const Case cases[] = {
      {5, 0x1234, 0x1234, "an absolute hard pointer"}, {6, 0, 0x201, "code 6: own handle plus one"},
      {8, 0, 0x1FF, "code 8: own handle minus one"},   {10, 3, 0x203, "code 10: plus an offset"},
      {12, 3, 0x1FD, "code 12: minus an offset"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    RecordWriter w = with_common(DwgVersion::AC1018);
    w.handle(c.code, c.value);
    // References differ in length, as codes 6 and 8 need no offset. This second one shows that the
    // first consumed exactly its own bits.
    w.handle(5, 0x99);
    FramedRecord f = frame(w);
    EXPECT_EQ(read_handle_ref(f.record), c.want);
    EXPECT_EQ(read_handle_ref(f.record), 0x99u) << "the next reference starts right after";
  }
}

TEST(ReaderConventions, DirectionsReadAsPoints) {
  RecordWriter w = with_common(DwgVersion::AC1018);
  // Deliberately not of length 1: the components must come back as written, without being
  // normalized.
  w.data().write_3bd(0.25, -1.0, 8.0);
  FramedRecord f = frame(w);
  const Vector3 v = read_3bd_vector(f.record);
  EXPECT_EQ(v.x, 0.25);
  EXPECT_EQ(v.y, -1.0);
  EXPECT_EQ(v.z, 8.0);
}

}  // namespace conventions_test
}  // namespace korvidan
