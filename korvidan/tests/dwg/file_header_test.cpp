/*
 * Checks how the start of a DWG file is read, both the locator layout of R13 to R2000 and the
 * prefix of the paged layouts. A test builds header bytes by hand or with a container writer, runs
 * the reader on them through one helper, and then looks at the returned state and at what the run
 * left in its input: position, notes and diagnostics. The objects section has no locator record of
 * its own, so its place is derived from the other records. Failing to place it, or a checksum
 * mismatch, still leaves a readable header; data that ends inside the fields or records, or an
 * unsupported version code, does not.
 */
#include "korvidan/io/dwg/dwg_reader/file_header.h"

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "testing/dwg_container_writer.h"

namespace korvidan {
namespace file_header_test {

// One locator record, nine bytes in the file: the number, then offset and size as four bytes each.
struct Locator {
  uint8_t number;
  int32_t offset;
  int32_t size;
};

// An R13-R2000 header with `count` as the record count and the given records after it.
std::vector<uint8_t> locator_header(int32_t count, const std::vector<Locator>& records,
                                    const char* code = "AC1015") {
  // The fixed part is 0x19 = 25 bytes; the count fills its last four, 0x15 to 0x18, so the first
  // record starts right at the end.
  std::vector<uint8_t> out(0x19, 0);
  // Copies exactly six characters, so a shorter code would be read past its end.
  std::copy(code, code + 6, out.begin());
  out[0x0B] = 7;     // maintenance release
  out[0x0D] = 0x10;  // preview address
  out[0x13] = 29;    // code page
  // Little-endian, low byte first: a count of 7 becomes 07 00 00 00. The count is written as given
  // and need not match the number of records, which the edge cases rely on.
  for (int i = 0; i < 4; ++i) out[0x15 + i] = static_cast<uint8_t>(static_cast<uint32_t>(count) >> (8 * i));
  for (const Locator& r : records) {
    out.push_back(r.number);
    for (int i = 0; i < 4; ++i)
      out.push_back(static_cast<uint8_t>(static_cast<uint32_t>(r.offset) >> (8 * i)));
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(static_cast<uint32_t>(r.size) >> (8 * i)));
  }
  // The bytes stop after the last record, with no CRC or end sentinel; the reader still accepts
  // such a header.
  return out;
}

// Keeps the input next to the result because position, notes and diagnostics stay in it, even when
// the state is an error.
struct Read {
  Result<DwgContainerState> state;
  DwgReadInput input;
};

Read read(const std::vector<uint8_t>& bytes) {
  // The state has to hold something before the reader runs; this placeholder error is replaced two
  // lines on.
  Read r{std::unexpected(Error::other("")), {}};
  r.input.data = bytes;
  r.state = read_dwg_file_header(r.input);
  return r;
}

TEST(R13FileHeader, ShortFileFailsAtTheRecordCount) {
  std::vector<uint8_t> bytes = locator_header(0, {});
  // The count needs bytes 21 to 24, and dropping the last one leaves only three of them.
  bytes.pop_back();  // 24 bytes
  Read r = read(bytes);
  ASSERT_FALSE(r.state.has_value());
  EXPECT_EQ(r.state.error().to_string(),
            "IO error: failed to fill whole buffer (4 bytes wanted at offset 21 of 24)");
  // A failed read leaves the position at the end of the data, not at the field that failed.
  EXPECT_EQ(r.input.position, bytes.size());
}

TEST(R13FileHeader, NoRecordsGiveAnEmptyDirectory) {
  const std::vector<uint8_t> bytes = locator_header(0, {});
  Read r = read(bytes);
  ASSERT_TRUE(r.state.has_value()) << r.state.error().to_string();
  EXPECT_TRUE(r.state->section_directory.entries.empty());
  EXPECT_EQ(r.state->maintenance_version, 7);
  EXPECT_EQ(r.state->preview_address, 0x10);
  EXPECT_EQ(r.state->code_page, 29);
  ASSERT_EQ(r.input.notes.entries.size(), 3u);
  EXPECT_EQ(r.input.notes.entries[0].text, "Reading DWG file version: AC1015 (AC15)");
  // Without a handles section the end of the objects counts as 0, so the size in this note is 0 -
  // 97 = -97. The note is still written, and the failure follows as a note of its own.
  EXPECT_EQ(r.input.notes.entries[1].text,
            "AC15 file header: 0 locator records, objects at offset 97, size -97");
  EXPECT_EQ(r.input.notes.entries[2].text,
            "AC15 file header: the objects section cannot be placed: no handles section is located");
}

TEST(R13FileHeader, ObjectsRunFromTheLastSectionBeforeTheHandles) {
  struct Case {
    std::vector<Locator> records;
    uint64_t offset, size;  // size 0: the objects cannot be placed
    const char* why;
  };
  // The objects start at the largest end (offset + size) of the sections that begin before the
  // handles, record 2, but not below 97, and run up to the handles. In the first case the classes
  // end at 28049 + 1048 = 29097, and 172864 - 29097 = 143767; record 4 lies behind the handles and
  // does not count. A result that is empty or negative is a failure.
  const Case cases[] = {
      {{{0, 27531, 518}, {1, 28049, 1048}, {2, 172864, 700}, {3, 0, 0}, {4, 173713, 4}, {5, 97, 123}},
       29097,
       143767,
       "auxiliary header right after the file header: the objects follow the classes"},
      {{{0, 97, 555}, {1, 652, 847}, {2, 12378239, 1104074}, {3, 0, 0}, {4, 13482313, 4}, {5, 13482317, 115}},
       1499,
       12376740,
       "auxiliary header at the end of the file, after the handles"},
      {{{0, 200, 10}, {1, 300, 20}, {2, 5000, 40}, {3, 400, 30}, {4, 500, 4}, {5, 1000, 53}},
       1053,
       3947,
       "the auxiliary header is the last section before the handles"},
      {{{0, 31527, 466}, {1, 32736, 2517}, {2, 507484, 12310}, {3, 519794, 53}, {4, 35253, 4}},
       35257,
       472227,
       "five records and no auxiliary header"},
      {{{0, 10, 20}, {2, 500, 9}}, 97, 403, "nothing ends past the file header"},
      {{{0, 0, 0}, {1, 0, 0}, {2, 220, 9}, {3, 0, 0}, {4, 0, 0}, {5, 97, 123}},
       0,
       0,
       "the handles start where the objects would"},
      {{{0, 100, 50}, {1, 200, 400}, {2, 500, 10}}, 0, 0, "the classes run into the handles"},
      {{{0, 100, 50}, {1, 200, 40}}, 0, 0, "no handles section"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    Read r = read(locator_header(static_cast<int32_t>(c.records.size()), c.records));
    ASSERT_TRUE(r.state.has_value()) << r.state.error().to_string();
    // None of the records carries this name; the reader adds the entry itself once the objects are
    // placed.
    const auto objects = find_section_locator(r.state->section_directory, "AcDb:AcDbObjects");
    // Placing the objects is the last step that leaves a note, so the final one tells success from
    // failure.
    const ReaderNote& last = r.input.notes.entries.back();
    if (c.size == 0) {
      EXPECT_FALSE(objects.has_value());
      EXPECT_EQ(r.state->objects_base, 0u);
      EXPECT_FALSE(r.state->objects_placement_failure.empty());
      EXPECT_EQ(last.kind, kNoteLevelFailure);
      EXPECT_EQ(last.text, "AC15 file header: the objects section cannot be placed: " +
                               r.state->objects_placement_failure);
      // There is no entry to look into here, so the checks below must not run.
      continue;
    }
    ASSERT_TRUE(objects.has_value());
    EXPECT_EQ(objects->offset, c.offset);
    EXPECT_EQ(objects->size, c.size);
    EXPECT_EQ(r.state->objects_base, c.offset);
    EXPECT_EQ(last.kind, kNoteLevelInfo);
    EXPECT_TRUE(last.text.ends_with("objects at offset " + std::to_string(c.offset) + ", size " +
                                    std::to_string(c.size)))
        << last.text;
  }
}

TEST(R13FileHeader, RecordCountEdges) {
  std::vector<Locator> seven;
  // The last record gets number 6 at offset 700. Numbers above 5 are filed as Unknown, so finding
  // no such entry proves that reading stopped after six records.
  for (uint8_t i = 0; i < 7; ++i) seven.push_back({i, 100 * (i + 1), 1});
  Read r = read(locator_header(7, seven));
  ASSERT_TRUE(r.state.has_value());
  EXPECT_FALSE(find_section_locator(r.state->section_directory, "Unknown").has_value())
      << "the seventh is not read";
  // The note gives the count as stored in the file, not the number of records read.
  EXPECT_TRUE(r.input.notes.entries[1].text.starts_with("AC15 file header: 7 locator records"));

  // The third record would start at byte 25 + 2 * 9 = 43, which is where the data ends.
  r = read(locator_header(3, {{0, 100, 1}, {1, 200, 1}}));
  ASSERT_FALSE(r.state.has_value()) << "three records announced, two present";
  EXPECT_EQ(r.state.error().kind, ErrorKind::Io);

  r = read(locator_header(2, {{7, 100, 1}, {9, 300, 5}}));
  ASSERT_TRUE(r.state.has_value());
  const auto unknown = find_section_locator(r.state->section_directory, "Unknown");
  ASSERT_TRUE(unknown.has_value());
  EXPECT_EQ(unknown->offset, 300u) << "numbers above 5 share one name; the last wins";
}

// The diagnostics a header step left, each with its warning note.
std::vector<std::string> checksum_reports(const Read& r) {
  std::vector<std::string> out;
  for (const Diagnostic& d : r.input.diagnostics) {
    EXPECT_EQ(d.code, "checksum-mismatch");
    EXPECT_EQ(d.category, DiagnosticCategory::FileHeader);
    EXPECT_EQ(d.section, std::nullopt);
    const bool noted = std::any_of(r.input.notes.entries.begin(), r.input.notes.entries.end(),
                                   [&](const ReaderNote& n) { return n.text == d.message && n.kind == 3; });
    EXPECT_TRUE(noted) << d.message;
    // Only the part before the first colon is kept, so the expected lists need not repeat the
    // checksum values.
    out.push_back(d.message.substr(0, d.message.find(':')));
  }
  return out;
}

TEST(R13FileHeader, TheCrcAfterTheRecordsIsCompared) {
  orvane::testing::LocatorFileContents contents;
  contents.header = std::vector<uint8_t>(40, 1);
  contents.handles = std::vector<uint8_t>(10, 2);
  const std::vector<uint8_t> file = orvane::testing::write_locator_file(contents).bytes;
  struct Case {
    // The file's size serves as the value for no damage, since the flip is skipped for an index
    // past the end.
    std::size_t byte;  // flipped; past the end: none
    std::vector<std::string> reports;
    const char* why;
  };
  // With six records of nine bytes the CRC sits at 25 + 54 = 79 and takes two bytes, so the
  // sentinel begins at 81.
  const Case cases[] = {
      {file.size(), {}, "the writer's CRC is the format's"},
      {0x06, {"AC15 file header"}, "a byte that no field uses"},
      {0x19 + 9 * 6, {"AC15 file header"}, "the CRC itself"},
      {0x19 + 9 * 6 + 2, {}, "the end sentinel is not covered"},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> damaged = file;
    if (c.byte < damaged.size()) damaged[c.byte] ^= 0x20;
    const Read r = read(damaged);
    // A mismatch is only reported; the header must still be read in full.
    ASSERT_TRUE(r.state.has_value()) << c.why;
    EXPECT_EQ(checksum_reports(r), c.reports) << c.why;
  }
}

TEST(DwgFileHeader, VersionCodes) {
  struct Case {
    std::vector<uint8_t> bytes;
    const char* error;  // null: accepted
    const char* why;
  };
  std::vector<uint8_t> ad1015 = locator_header(0, {}, "AD1015");
  // The expected text for the invalid byte is the UTF-8 form of the replacement character. Its
  // literal is split because a hex escape takes in all hex digits that follow, so 015 would
  // otherwise join the last byte.
  const Case cases[] = {
      {{}, "IO error: failed to fill whole buffer (6 bytes wanted at offset 0 of 0)", "an empty file"},
      {{'A', 'C', '1', '0', '0', '9', 0, 0}, "Unsupported CAD version: AC1009", "older than AC1012"},
      {{'A', 'C', 0xFF, '0', '1', '5'},
       "Unsupported CAD version: AC\xEF\xBF\xBD"
       "015",
       "invalid UTF-8 in the code"},
      {ad1015, nullptr, "the AD prefix reads like AC"},
  };
  for (const Case& c : cases) {
    Read r = read(c.bytes);
    if (c.error) {
      ASSERT_FALSE(r.state.has_value()) << c.why;
      EXPECT_EQ(r.state.error().to_string(), c.error) << c.why;
    } else {
      ASSERT_TRUE(r.state.has_value()) << c.why;
      // The note shows the code as the file spells it, while the layout name is the same as for
      // AC1015.
      EXPECT_EQ(r.input.notes.entries[0].text, "Reading DWG file version: AD1015 (AC15)");
    }
  }
}

TEST(DwgFileHeader, PrefixOfThePagedLayouts) {
  orvane::testing::PagedFileContents contents;
  contents.version_code = "AC1027";
  contents.code_page = 44;
  std::vector<uint8_t> file = orvane::testing::write_paged_file(contents).bytes;
  // These bytes are set after the writer has finished, so the values can only come from these
  // offsets.
  file[0x0B] = 3;     // maintenance release
  file[0x18] = 0x01;  // security flags
  file[0x20] = 0x44;  // summary info address
  Read r = read(file);
  ASSERT_TRUE(r.state.has_value()) << r.state.error().to_string();
  EXPECT_EQ(r.state->format_class, DwgFormatClass::R2010Plus);
  EXPECT_EQ(r.state->maintenance_version, 3);
  EXPECT_EQ(r.state->code_page, 44);
  EXPECT_EQ(r.state->security_flags, 1u);
  EXPECT_EQ(r.state->summary_info_address, 0x44u);

  // One byte short of 0x80.
  file.resize(0x7F);  // the prefix itself is cut
  r = read(file);
  ASSERT_FALSE(r.state.has_value());
  EXPECT_EQ(r.state.error().kind, ErrorKind::Io);
  EXPECT_EQ(r.input.position, 0x7Fu);
}

}  // namespace file_header_test
}  // namespace korvidan
