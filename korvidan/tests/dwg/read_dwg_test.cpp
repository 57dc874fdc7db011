// The read driver on synthetic files of the three layouts: each failure row gives its error,
// diagnostic and note, progress and timing lines hold, the builder's diagnostics are capped, and
// the fail-safe rule keeps what an R2007 file with a lost objects page still has.

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "korvidan/io/dwg/dwg_document_builder/record_jobs.h"
#include "korvidan/io/dwg/dwg_reader/read_dwg.h"
#include "korvidan/support/work_pool.h"
#include "testing/compressed_drawings.h"
#include "testing/dwg_build_fixture.h"
#include "testing/dwg_container_writer.h"
#include "testing/record_writer.h"

namespace korvidan {
namespace read_dwg_test {

using orvane::testing::BitWriter;
using orvane::testing::ObjectsSectionWriter;
using orvane::testing::RecordWriter;

// Objects of `count` small records (handles from 0x20) in the version's record layout.
ObjectsSectionWriter objects_of(DwgVersion version, int count) {
  ObjectsSectionWriter objects;
  for (int i = 0; i < count; ++i) {
    // APPID records: the table pass keeps each as an application id.
    RecordWriter w(version);
    // Handles count up from 0x20, so three records take 0x20, 0x21 and 0x22. The same number goes
    // into the record here and into the object map through add below, and the two must agree for
    // the map to lead to its own record.
    orvane::testing::ObjectCommonSpec spec;
    spec.handle = 0x20 + static_cast<uint64_t>(i);
    write_object_common(w, spec);
    w.text("APP" + std::to_string(i));
    // The single bits on either side of the short belong to the layouts before AC1021. The record
    // is a bit stream, so a bit too many or too few here would shift each field that follows it.
    if (version < DwgVersion::AC1021) w.data().write_bit(false);
    w.data().write_bit_short(0);
    if (version < DwgVersion::AC1021) w.data().write_bit(false);
    w.data().write_raw_char(0);
    w.handle(5, 0);
    // 67 is the type code of an APPID record. finish closes the record under that code, and add
    // notes the handle with the place of its bytes, from which offsets() later builds the handle
    // map.
    objects.add(spec.handle, w.finish(67));
  }
  return objects;
}

std::vector<uint8_t> zeros(std::size_t n) {
  // Round brackets ask for n bytes of value 0; braces would ask for a list of the two values n and
  // 0.
  return std::vector<uint8_t>(n, 0);
}

orvane::testing::PagedSection paged_section(std::string name, std::vector<uint8_t> bytes) {
  orvane::testing::PagedSection s;
  s.name = std::move(name);
  s.bytes = std::move(bytes);
  return s;
}

// The header, classes and handles sections of a small paged drawing of these objects.
std::vector<orvane::testing::PagedSection> paged_drawing_without_objects(ObjectsSectionWriter& objects) {
  // The order is part of the contract: header 0, classes 1, handles 2. Callers append the objects
  // section as 3 and a further section as 4, and look up page offsets by that index. The handle
  // offsets carry no base here, because a paged file counts them from the start of the objects
  // section.
  return {paged_section("AcDb:Header", orvane::testing::framed_section(false, zeros(64), false)),
          paged_section("AcDb:Classes", orvane::testing::framed_section(true, zeros(8), false)),
          paged_section("AcDb:Handles", orvane::testing::handles_section(objects.offsets()))};
}

// Builds a small R2000 file that reads without a diagnostic as it stands. A test changes the
// fields first and calls write() last. Header and classes can be damaged directly in contents, but
// write() makes the handles section anew, so damage to it has to go through damage_handles.
struct R2000File {
  orvane::testing::LocatorFileContents contents;
  ObjectsSectionWriter objects = objects_of(DwgVersion::AC1015, 3);
  // When false, write() leaves the handles section empty, which the reader reports as a section it
  // cannot extract.
  bool handles = true;
  // Called by write() on the finished handles section, just before the file is put together. The
  // default does nothing but has to be there, since write() calls it without a check and calling
  // an empty std::function throws.
  std::function<void(std::vector<uint8_t>&)> damage_handles = [](std::vector<uint8_t>&) {};

  R2000File() {
    // A framed section is a 16-byte start sentinel, a 4-byte size, the data and a CRC. With 64
    // data bytes the size sits at 16, the data at 20 and the CRC at 84; the damage rows of the
    // tests below count on these positions.
    contents.header = orvane::testing::framed_section(false, zeros(64), false);
    contents.classes = orvane::testing::framed_section(true, zeros(4), false);
  }

  std::vector<uint8_t> write() {
    contents.objects = objects.bytes();
    contents.handles = {};
    // The file is written twice. The map of this layout holds offsets from the start of the file,
    // so a first write with no handles section tells where the objects land. This holds only while
    // the objects offset does not depend on the size of the handles section.
    const uint64_t base = orvane::testing::write_locator_file(contents).objects_offset;
    if (handles) {
      // The base is added to each offset the objects writer recorded: a record at 40 in the
      // section, with the objects at 1,000, is listed at 1,040.
      contents.handles = orvane::testing::handles_section(objects.offsets(), static_cast<int64_t>(base));
      damage_handles(contents.handles);
    }
    return orvane::testing::write_locator_file(contents).bytes;
  }
};

// An R2000 drawing of `hatches` solid hatches (0x100 on) that keep gradient colours 1 and 5 in the
// extended data of the applications "GradientColor1ACI" (0x12) and "GradientColor2ACI" (0x13) and
// share one extension dictionary (0x20), whose "ACAD_XREC_ROUNDTRIP" entry names an xrecord (0x21)
// of `bytes` bytes of binary data that spell the gradient name "CYLINDER" at their end.
std::vector<uint8_t> hatches_sharing_a_roundtrip_record(uint64_t hatches, std::size_t bytes) {
  constexpr DwgVersion kVersion = DwgVersion::AC1015;
  R2000File file;
  // Drops the three APPID records the struct starts with, so the file holds just the records added
  // below.
  file.objects = ObjectsSectionWriter();
  // Both applications need a record of their own, because a hatch's extended data names its
  // application by handle and not by text.
  for (const auto& [handle, name] : {std::pair<uint64_t, const char*>{0x12, "GradientColor1ACI"},
                                     std::pair<uint64_t, const char*>{0x13, "GradientColor2ACI"}}) {
    RecordWriter app = orvane::testing::object_writer(kVersion, handle);
    orvane::testing::write_appid(app, name);
    file.objects.add(handle, app.finish(67));
  }
  RecordWriter dictionary = orvane::testing::object_writer(kVersion, 0x20);
  // The dictionary entry is the only link from the hatches to the xrecord: hatch to 0x20 by its
  // extension dictionary, then by this key to 0x21.
  orvane::testing::write_dictionary(dictionary, {{"ACAD_XREC_ROUNDTRIP", 0x21}});
  file.objects.add(0x20, dictionary.finish(42));
  // The xrecord's items: binary groups 310 of at most 255 bytes each, then the cloning flag.
  std::vector<uint8_t> data(bytes, 'x');
  const std::string name = "CYLINDER";
  // Puts the name over the last eight bytes, so bytes must be at least 8. A search from the front
  // has to pass all the filler before it meets the name.
  std::copy(name.begin(), name.end(), data.end() - static_cast<std::ptrdiff_t>(name.size()));
  std::vector<uint8_t> items;
  // One group per step. With 4,000 bytes there are 15 groups of 255 and a last one of 175, which
  // holds the whole name; a size that left fewer than 8 bytes for the last group would split the
  // name over two.
  for (std::size_t at = 0; at < data.size(); at += 255) {
    const std::size_t n = std::min<std::size_t>(255, data.size() - at);
    // Group code 310 is 0x0136, written low byte first, and then the length of the chunk in one
    // byte, which is why a chunk stops at 255. The 4,000 bytes become 4,048 with the 16 three-byte
    // heads.
    items.insert(items.end(), {0x36, 0x01, static_cast<uint8_t>(n)});
    items.insert(items.end(), data.begin() + static_cast<std::ptrdiff_t>(at),
                 data.begin() + static_cast<std::ptrdiff_t>(at + n));
  }
  RecordWriter xrecord = orvane::testing::object_writer(kVersion, 0x21);
  // The length written first is that of the items with their heads, not of the data alone.
  xrecord.data().write_bit_long(static_cast<int32_t>(items.size()));
  xrecord.data().write_raw_bytes(items);
  xrecord.data().write_bit_short(0);
  file.objects.add(0x21, xrecord.finish(79));
  for (uint64_t i = 0; i < hatches; ++i) {
    orvane::testing::EntityCommonSpec common;
    common.handle = 0x100 + i;
    // Each application's data is one 16-bit integer: the code byte 70, then the value low byte
    // first, so {70, 5, 0} is 5. These are the two gradient colours.
    common.extended_data = {{0x12, {70, 1, 0}}, {0x13, {70, 5, 0}}};
    // All the hatches name the same dictionary, so the xrecord behind it is reached once for each
    // hatch, though it is one record.
    common.xdictionary = 0x20;
    RecordWriter hatch = orvane::testing::entity_writer(kVersion, common);
    BitWriter& d = hatch.data();
    d.write_bit_double(0);  // elevation
    d.write_bit_double(0);  // extrusion
    d.write_bit_double(0);
    d.write_bit_double(1);
    hatch.text("SOLID");
    // With solid fill set, the record goes from the pattern type straight to the seed points: no
    // angle, scale or pattern lines are written between them.
    d.write_bit(true);     // solid fill
    d.write_bit(false);    // not associative
    d.write_bit_long(0);   // no boundary paths
    d.write_bit_short(0);  // style
    d.write_bit_short(1);  // pattern type
    d.write_bit_long(0);   // no seed points
    file.objects.add(0x100 + i, hatch.finish(78));
  }
  return file.write();
}

// One read with the things it needs to stay in place: the file's bytes, which the input is pointed
// at, and the progress list, which the callback writes through a raw pointer. read() hands it out
// by unique_ptr, so both keep their address when the owner moves.
struct Read {
  std::vector<uint8_t> file;
  std::vector<uint16_t> progress;
  // Starts as an error, so a Read whose result was not filled in cannot pass for a successful one.
  Result<DwgReadResult> result = std::unexpected(Error::other("not read"));
};

// Read with the allowance of a read in this process, or with `allowance` when given.
std::unique_ptr<Read> read(std::vector<uint8_t> file, bool fail_safe = false, uint64_t allowance = 0) {
  auto r = std::make_unique<Read>();
  // The bytes are moved in before input.data is set from them, so the input refers to storage that
  // lives as long as the result.
  r->file = std::move(file);
  DwgReadInput input;
  input.data = r->file;
  input.fail_safe = fail_safe;
  // Zero stands for no value given and leaves the input's own default, so a read with an allowance
  // of zero bytes cannot be asked for through this helper.
  if (allowance != 0) input.allowance_fixed = allowance;
  input.source_path = "drawing.dwg";
  // The callback takes the address of the list inside the heap object and not the local
  // unique_ptr, which is gone from here after the return.
  std::vector<uint16_t>* progress = &r->progress;
  input.progress =
      std::make_shared<const ProgressCallback>([progress](uint16_t v) { progress->push_back(v); });
  r->result = read_dwg(std::move(input));
  return r;
}

TEST(ReadDwg, WellFormedR2000File) {
  R2000File f;
  const auto r = read(f.write());
  ASSERT_TRUE(r->result.has_value()) << r->result.error().to_string();
  const DwgReadSummary& s = r->result->summary;
  EXPECT_TRUE(s.diagnostics.empty());
  EXPECT_TRUE(s.header_read && s.objects_decoded);
  EXPECT_EQ(s.version_text, "AC1015");
  // Not a count of all that the file holds: four sections are written and 2 is expected. A file
  // whose handle map does not decode gives 1, as HandlesAbsentOrEmpty shows.
  EXPECT_EQ(s.sections_extracted, 2u);
  EXPECT_EQ(s.handle_count, 3u);
  EXPECT_EQ(s.records_built, 3u);
  EXPECT_EQ(s.failure_note_count, 0u);
  const Document& d = r->result->document;
  EXPECT_EQ(d.source_version, std::optional<DwgVersion>(DwgVersion::AC1015));
  EXPECT_EQ(d.source_path, std::optional<std::string>("drawing.dwg"));
  EXPECT_EQ(d.header.dwgcodepage, "ANSI_1252");  // code page 30
  // The classes section is there and well framed, but its four zero bytes give no class record,
  // and that is no cause for a diagnostic.
  EXPECT_TRUE(d.classes.records.empty());
  ASSERT_FALSE(d.notes.entries.empty());
  EXPECT_EQ(d.notes.entries.front().text, "Reading DWG file version: AC1015 (AC15)");
  const std::vector<uint16_t> want_start = {0, 20, 30, 40, 50, 55, 75, 110};
  // Thirteen values at least, so that the first eight and the last five can be taken without
  // running off the list or overlapping. The steps between them are left open.
  ASSERT_GE(r->progress.size(), want_start.size() + 5);
  EXPECT_EQ(std::vector<uint16_t>(r->progress.begin(), r->progress.begin() + 8), want_start);
  EXPECT_EQ(std::vector<uint16_t>(r->progress.end() - 5, r->progress.end()),
            (std::vector<uint16_t>{875, 925, 930, 970, 1000}));
}

// The same two files are read in both modes. A normal read gives the error itself; a fail-safe
// read gives a result that carries the error's text in one diagnostic.
TEST(ReadDwg, FileHeaderFailures) {
  struct Case {
    std::vector<uint8_t> file;
    const char* error;
  };
  const Case cases[] = {
      {{}, "IO error: failed to fill whole buffer (6 bytes wanted at offset 0 of 0)"},
      {{'A', 'C', '1', '0', '0', '9', 0, 0}, "Unsupported CAD version: AC1009"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    const auto normal = read(c.file);
    ASSERT_FALSE(normal->result.has_value());
    EXPECT_EQ(normal->result.error().to_string(), c.error);
    // The start value 0 is reported before the header is tried, and nothing after the failure, not
    // even a closing 1000.
    EXPECT_EQ(normal->progress, (std::vector<uint16_t>{0}));

    const auto safe = read(c.file, true);
    ASSERT_TRUE(safe->result.has_value());
    const DwgReadSummary& s = safe->result->summary;
    EXPECT_FALSE(s.header_read);
    EXPECT_TRUE(s.fail_safe);
    // With no header read there is no version to report, and the result says AC1032 for both rows,
    // also for the one whose file begins with AC1009.
    EXPECT_EQ(s.version_text, "AC1032");
    ASSERT_EQ(s.diagnostics.size(), 1u);
    EXPECT_EQ(s.diagnostics.entries[0].code, "file-header-read-failed");
    EXPECT_EQ(s.diagnostics.entries[0].message,
              std::string("Failsafe: file header read failed, returning partial document: ") + c.error);
    EXPECT_EQ(s.failure_note_count, 1u);
  }
}

// Each row damages one section and expects one diagnostic and one failure note, with the other
// sections still read. The stage tells where the read was: 1 classes, 2 header, 3 handles.
TEST(ReadDwg, SectionFailuresBecomeDiagnostics) {
  struct Case {
    const char* why;
    // A plain function pointer, so a row's lambda can capture nothing and must do its work through
    // the file it is given.
    void (*damage)(R2000File&);
    const char* code;
    uint8_t stage;
    const char* section;
    const char* message;
    // True in the rows below, since neither a lost header or class list nor a bad CRC keeps the
    // records from being decoded.
    bool objects_decoded;
  };
  const Case cases[] = {
      {"classes absent", [](R2000File& f) { f.contents.classes.clear(); }, "classes-extract-failed", 1,
       "AcDb:Classes", "Failed to extract classes section: Parse error: Section 'AcDb:Classes' has zero size",
       true},
      {"classes too short", [](R2000File& f) { f.contents.classes = zeros(33); }, "classes-decode-failed", 1,
       "AcDb:Classes", "Failed to read classes: Parse error: Classes section too short", true},
      {"classes with a negative size",
       [](R2000File& f) {
         f.contents.classes = orvane::testing::framed_section(true, zeros(4), false);
         // Byte 19 is the top byte of the 32-bit size at 16 to 19, stored low byte first. Setting
         // it to 0x80 makes the size 4 into 0x80000004, negative as a signed number.
         f.contents.classes[19] = 0x80;
       },
       "classes-decode-failed", 1, "AcDb:Classes",
       "Failed to read classes: Parse error: Classes section data truncated", true},
      {"header absent", [](R2000File& f) { f.contents.header.clear(); }, "header-extract-failed", 2,
       "AcDb:Header", "Failed to extract header section: Parse error: Section 'AcDb:Header' has zero size",
       true},
      {"header running past its section", [](R2000File& f) { f.contents.header[16] = 0xFF; },
       "header-decode-failed", 2, "AcDb:Header",
       "Failed to read header: Parse error: Header section data truncated", true},
      {"header sentinel", [](R2000File& f) { f.contents.header[0] ^= 1; }, "header-decode-failed", 2,
       "AcDb:Header", "Failed to read header: Invalid sentinel: Header section start sentinel mismatch",
       true},
      // A changed CRC byte leaves the data as it was: the read goes on with it.
      {"header CRC", [](R2000File& f) { f.contents.header[16 + 4 + 64] ^= 1; }, "checksum-mismatch", 2,
       "AcDb:Header", "Section 'AcDb:Header': CRC checksum mismatch: expected 0x1E0B, got 0x1E0A", true},
      {"classes CRC", [](R2000File& f) { f.contents.classes[16 + 4 + 4 + 1] ^= 1; }, "checksum-mismatch", 1,
       "AcDb:Classes", "Section 'AcDb:Classes': CRC checksum mismatch: expected 0x620C, got 0x630C", true},
      // Two records of class 500 with empty texts, 45 bits each, in 12 bytes of data: the second
      // ends the list, 96 - 45 bits before the end.
      {"a class number that comes again",
       [](R2000File& f) {
         orvane::testing::BitWriter data;
         for (int record = 0; record < 2; ++record) {
           // A bit short takes 2 bits for the value 0 and 18 for a value such as 500 that needs
           // all its 16 bits. A record is then 18 + 2 + 3 * 2 + 1 + 18 = 45 bits, and two records,
           // 90 bits, are padded to 96.
           data.write_bit_short(500);
           data.write_bit_short(0);
           for (int text = 0; text < 3; ++text) data.write_bit_short(0);
           data.write_bit(false);
           data.write_bit_short(0x1F2);
         }
         f.contents.classes = orvane::testing::framed_section(true, data.bytes(), false);
       },
       "classes-list-cut", 1, "AcDb:Classes",
       "Class number 500 comes again in record 2; the class list ends before it, with 51 bits not read",
       true},
      {"handles block CRC",
       [](R2000File& f) {
         f.damage_handles = [](std::vector<uint8_t>& handles) {
           // The first two bytes are the block's size, high byte first, counting the size field
           // but not the CRC. The CRC therefore starts at that index, and the byte after it is the
           // low one, which turns 0xEAF9 into 0xEAF8.
           handles[(handles[0] << 8 | handles[1]) + 1] ^= 1;  // the first block's CRC
         };
       },
       "checksum-mismatch", 3, "AcDb:Handles",
       "Section 'AcDb:Handles': 1 of 2 blocks fail their CRC, the first at offset 0x0: CRC checksum "
       "mismatch: "
       "expected 0xEAF9, got 0xEAF8",
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    R2000File f;
    // Damage comes before write(), which copies the header and classes as they stand and runs the
    // handles hook on the section it makes.
    c.damage(f);
    const auto r = read(f.write());
    ASSERT_TRUE(r->result.has_value());
    const DwgReadSummary& s = r->result->summary;
    // Exactly one: the damage must not set off further diagnostics in the later steps.
    ASSERT_EQ(s.diagnostics.size(), 1u);
    const Diagnostic& d = s.diagnostics.entries[0];
    EXPECT_EQ(d.code, c.code);
    EXPECT_EQ(static_cast<int>(d.category), c.stage);
    EXPECT_EQ(d.section, std::optional<std::string>(c.section));
    EXPECT_EQ(d.message, c.message);
    EXPECT_EQ(s.objects_decoded, c.objects_decoded);
    EXPECT_EQ(s.failure_note_count, 1u);
    // The code page name comes from the file header whatever the header section gave.
    EXPECT_EQ(r->result->document.header.dwgcodepage, "ANSI_1252");
  }
}

TEST(ReadDwg, HandlesAbsentOrEmpty) {
  R2000File absent;
  // The records are still in the file, but without the map nothing says where they start, so
  // objects_decoded is false below.
  absent.handles = false;
  auto r = read(absent.write());
  ASSERT_TRUE(r->result.has_value());
  ASSERT_EQ(r->result->summary.diagnostics.size(), 1u);
  EXPECT_EQ(r->result->summary.diagnostics.entries[0].code, "handles-extract-failed");
  EXPECT_EQ(static_cast<int>(r->result->summary.diagnostics.entries[0].category), 3);
  EXPECT_FALSE(r->result->summary.objects_decoded);

  // A map without entries is a damaged handles section, not a drawing without records.
  R2000File empty;
  // No record is added to this writer, so the map made from it has no entries. The section itself
  // is present, which sets this case apart from the absent one above: it fails in decoding, not in
  // extraction.
  empty.objects = ObjectsSectionWriter(8);
  r = read(empty.write());
  ASSERT_TRUE(r->result.has_value());
  ASSERT_EQ(r->result->summary.diagnostics.size(), 1u);
  const Diagnostic& d = r->result->summary.diagnostics.entries[0];
  EXPECT_EQ(d.code, "handles-decode-failed");
  EXPECT_EQ(static_cast<int>(d.category), 3);
  EXPECT_EQ(d.section, std::optional<std::string>("AcDb:Handles"));
  EXPECT_EQ(d.message, "Failed to read handles: Parse error: Handles section holds no object map entries");
  EXPECT_EQ(r->result->summary.failure_note_count, 1u);
  EXPECT_FALSE(r->result->summary.objects_decoded);
  // The handles section was extracted before its decoding failed, and it is counted; the objects
  // section is not.
  EXPECT_EQ(r->result->summary.sections_extracted, 1u);
}

// A handle map that stops before its section ends loses the records listed after the stop: the read
// says where it stopped and how many bytes it left. 1,500 records take several blocks.
TEST(ReadDwg, AHandleMapThatStopsEarlyIsNoted) {
  struct Case {
    const char* why;
    std::function<void(std::vector<uint8_t>&)> damage;
    // Whether the read should report the map as cut. The well-formed row is the control: it shows
    // that 1,500 records read whole when nothing is damaged.
    bool cut;
  };
  // The second block starts after the first block's size field, entries and CRC.
  const auto second_block = [](const std::vector<uint8_t>& handles) -> std::size_t {
    // The size counts its own two bytes but not the CRC's two, so a first block of size 2,000 ends
    // at 2,002, where the second begins.
    return static_cast<std::size_t>(handles[0] << 8 | handles[1]) + 2;
  };
  const Case cases[] = {
      {"well-formed", [](std::vector<uint8_t>&) {}, false},
      {"a later block of size 0x0900",
       [&](std::vector<uint8_t>& handles) {
         // 0x0900 is 2,304, above the 2,048 bytes a block may have, so the reader cannot trust it
         // to find the next block and has to stop there.
         handles[second_block(handles)] = 0x09;
         handles[second_block(handles) + 1] = 0x00;
       },
       true},
      {"a block cut by the end of the data",
       [&](std::vector<uint8_t>& handles) { handles.resize(second_block(handles) + 2); }, true},
      {"a closing block before the second block",
       [&](std::vector<uint8_t>& handles) {
         // A copy is taken first, because inserting a vector's own elements through iterators into
         // that same vector is not allowed.
         const std::vector<uint8_t> closing(handles.end() - 4, handles.end());  // size 2 and its CRC
         handles.insert(handles.begin() + static_cast<std::ptrdiff_t>(second_block(handles)), closing.begin(),
                        closing.end());
       },
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    R2000File f;
    f.objects = objects_of(DwgVersion::AC1015, 1500);
    std::vector<uint8_t> handles;
    f.damage_handles = [&](std::vector<uint8_t>& section) {
      c.damage(section);
      // Keeps the section as the file will hold it, so the expected offsets and byte counts below
      // can be worked out from the damaged bytes.
      handles = section;
    };
    const auto r = read(f.write());
    ASSERT_TRUE(r->result.has_value());
    const DwgReadSummary& s = r->result->summary;
    ASSERT_GT(handles.size(), 4u);
    // Still right after the damage, since no row touches the first block, whose size this is taken
    // from.
    const std::size_t second = second_block(handles);
    if (!c.cut) {
      EXPECT_TRUE(s.diagnostics.empty());
      EXPECT_EQ(s.handle_count, 1500u);
      EXPECT_EQ(s.records_built, 1500u);
      continue;
    }
    ASSERT_EQ(s.diagnostics.size(), 1u);
    const Diagnostic& d = s.diagnostics.entries[0];
    EXPECT_EQ(d.code, "handles-map-cut");
    EXPECT_EQ(static_cast<int>(d.category), 3);
    EXPECT_EQ(d.section, std::optional<std::string>("AcDb:Handles"));
    EXPECT_LT(s.handle_count, 1500u);
    EXPECT_GT(s.handle_count, 0u);
    // Each entry kept from before the stop still leads to its record; the cut costs only the
    // entries after it.
    EXPECT_EQ(s.records_built, s.handle_count);
    EXPECT_EQ(s.failure_note_count, 1u);
    char offset[32];
    // %zX prints capital hex digits, the form the diagnostic uses. The text is at most 19
    // characters with its end mark for a 64-bit offset.
    std::snprintf(offset, sizeof offset, "0x%zX", second);
    const std::string kept = ", " + std::to_string(s.handle_count) + " entries kept";
    // The row is told from the bytes where the second block should be: a size of 2 is the closing
    // block put in, nothing after the size field is the cut, and the rest is the size out of
    // range.
    if (handles[second] == 0x00 && handles[second + 1] == 0x02) {
      // The map stops at the closing block; the blocks after it are not read.
      std::snprintf(offset, sizeof offset, "0x%zX", second + 4);
      // The old second block, pushed four bytes on by the insertion; its size is the one the
      // message names.
      const std::size_t next = static_cast<std::size_t>(handles[second + 4] << 8 | handles[second + 5]);
      EXPECT_EQ(d.message, std::string("Object map ends at offset ") + offset +
                               " of the handles section (a block of " + std::to_string(next) +
                               " bytes follows the closing block of size 2); " +
                               std::to_string(handles.size() - second - 4) + " bytes not read" + kept);
    } else if (handles.size() == second + 2) {
      // The block's size field is all that is left of it.
      const std::size_t size = static_cast<std::size_t>(handles[second] << 8 | handles[second + 1]);
      EXPECT_EQ(d.message, std::string("Object map ends at offset ") + offset +
                               " of the handles section (the data ends inside the block of " +
                               std::to_string(size) + " bytes); " + std::to_string(size - 2) +
                               " bytes not read" + kept);
    } else {
      EXPECT_EQ(d.message, std::string("Object map ends at offset ") + offset +
                               " of the handles section (block size 2304 is outside 3..2048); " +
                               std::to_string(handles.size() - second) + " bytes not read" + kept);
    }
  }
}

TEST(ReadDwg, AnAuxiliarySectionTheFileNamesButCannotGiveIsDamage) {
  ObjectsSectionWriter objects = objects_of(DwgVersion::AC1018, 2);
  struct Case {
    const char* name;
    const char* code;
    const char* message;
  };
  const Case cases[] = {
      {"AcDb:SummaryInfo", "summary-info-extract-failed", "Failed to extract summary info section: "},
      {"AcDb:AcDsPrototype_1b", "data-store-extract-failed", "Failed to extract data store section: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    orvane::testing::PagedFileContents contents;
    std::vector<uint8_t> filler(300);
    // Steps of 7 cut to a byte run through all 256 values before one comes again, so the filler is
    // not a run of one value that would shrink to a few bytes and leave little to halve.
    for (std::size_t i = 0; i < filler.size(); ++i) filler[i] = static_cast<uint8_t>(i * 7);
    contents.sections = paged_drawing_without_objects(objects);
    contents.sections.push_back(paged_section("AcDb:AcDbObjects", objects.bytes()));
    contents.sections.push_back(paged_section(c.name, filler));
    const orvane::testing::PagedFile paged = orvane::testing::write_paged_file(contents);
    std::vector<uint8_t> file = paged.bytes;
    // Half of the page's compressed data: it expands short, which fails the extraction.
    const uint64_t page = paged.data_page_offsets[4][0];
    // The word at 0x08 of the page header is the size of the page's compressed data. Halving the
    // size in the header is enough; the data stays where it is.
    const uint32_t data_size = orvane::testing::ac18_page_header_word(file, page, 0x08);
    orvane::testing::patch_ac18_page_header(file, page, data_size / 2, 0);
    const auto r = read(file);
    ASSERT_TRUE(r->result.has_value());
    const DwgReadSummary& s = r->result->summary;
    // The records do not depend on these sections, so losing one is reported as damage to data
    // while the drawing itself is decoded.
    EXPECT_TRUE(s.objects_decoded);
    ASSERT_EQ(s.diagnostics.size(), 1u);
    const Diagnostic& d = s.diagnostics.entries[0];
    EXPECT_EQ(d.code, c.code);
    EXPECT_EQ(d.category, DiagnosticCategory::Data);
    EXPECT_EQ(d.section, std::optional<std::string>(c.name));
    EXPECT_TRUE(d.message.starts_with(std::string(c.message) + "Decompression error: AC18 page"))
        << d.message;
    EXPECT_EQ(s.failure_note_count, 1u);
  }
}

TEST(ReadDwg, ObjectsSectionAbsentFromAPagedFile) {
  orvane::testing::PagedFileContents contents;
  ObjectsSectionWriter objects = objects_of(DwgVersion::AC1018, 2);
  // The handle map still lists both records; only the section they lie in is missing, so the
  // failure belongs to the objects stage, 4, and not to the handles.
  contents.sections = paged_drawing_without_objects(objects);
  const auto r = read(orvane::testing::write_paged_file(contents).bytes);
  ASSERT_TRUE(r->result.has_value());
  const DwgReadSummary& s = r->result->summary;
  ASSERT_EQ(s.diagnostics.size(), 1u);
  EXPECT_EQ(s.diagnostics.entries[0].code, "objects-extract-failed");
  EXPECT_EQ(static_cast<int>(s.diagnostics.entries[0].category), 4);
  EXPECT_EQ(
      s.diagnostics.entries[0].message,
      "Failed to extract objects section: Parse error: Section 'AcDb:AcDbObjects' not found in AC18 file");
}

TEST(ReadDwg, RecordFailuresAreLocatedAndCapped) {
  R2000File f;
  // map adds a handle with an offset but no record. The offset lies far past the three small
  // records, so the entry is well formed and fails only when the record is looked up.
  f.objects.map(0x90, 1'000'000);
  auto r = read(f.write());
  ASSERT_TRUE(r->result.has_value());
  const DwgReadSummary& s = r->result->summary;
  ASSERT_EQ(s.diagnostics.size(), 1u);
  const Diagnostic& d = s.diagnostics.entries[0];
  // The catalogue cannot read a type there: no later phase sees the record.
  EXPECT_EQ(d.code, "record-catalog-failed");
  EXPECT_EQ(static_cast<int>(d.category), 5);
  EXPECT_EQ(d.handle, std::optional<Handle>(0x90));
  // Counted from the start of the objects section, although the map in the file holds it with the
  // section's base added. offset_kind says which count is meant.
  EXPECT_EQ(d.offset, std::optional<uint64_t>(1'000'000));
  EXPECT_EQ(d.section, std::optional<std::string>("AcDb:AcDbObjects"));
  EXPECT_EQ(d.offset_kind, std::optional<std::string>("object-section-byte"));
  // The failure came while reading the type, so there is none to report.
  EXPECT_EQ(d.record_type, std::nullopt);
  EXPECT_EQ(d.message, "Could not read record type at handle 0x90");
  // The one bad entry is passed over, and the three records from the struct are built as usual.
  EXPECT_EQ(s.records_built, 3u);
  EXPECT_EQ(s.records_skipped, 1u);

  // A crafted file with more bad records than the list holds: 999 and the limit notice.
  R2000File many;
  // 1,200 entries past the end of the data, each worth a diagnostic. Their handles start at
  // 0x1000, clear of the records at 0x20 to 0x22.
  for (uint64_t h = 0x1000; h < 0x1000 + 1200; ++h) many.objects.map(h, 5'000'000);
  r = read(many.write());
  ASSERT_TRUE(r->result.has_value());
  ASSERT_EQ(r->result->summary.diagnostics.size(), Diagnostics::kMaxEntries);
  EXPECT_EQ(r->result->summary.diagnostics.entries.back().code, "diagnostic-limit-reached");
  // The cap limits the list and not the count: records that left no diagnostic are still counted
  // as skipped.
  EXPECT_EQ(r->result->summary.records_skipped, 1200u);
}

// --- Drawings whose pages compress well, and reads cut by their allowance --------------------------

const LwPolyline* lwpolyline_of(const Document& d, Handle handle) {
  const Entity* entity = d.entity(handle);
  // Null both for a handle the document lacks and for an entity of another kind, so callers check
  // for null before they look at the vertices.
  return entity != nullptr ? entity->get_if<kind_index(EntityKind::LwPolyline)>() : nullptr;
}

std::vector<std::pair<Handle, EntityKind>> entities_of(const Document& d) {
  // Keeps the document's order, so comparing this list also checks that entities stand in the
  // expected order and that none is extra.
  std::vector<std::pair<Handle, EntityKind>> out;
  for (const SharedEntity& e : d.entities) out.emplace_back(e->common().handle, e->kind());
  return out;
}

// Drawings whose objects compress far better than an ordinary drawing's: a pasted picture of blank
// bytes takes a few bytes of the file a kilobyte. Every record of each is read whole, with no note,
// within the allowance of a read in this process (what it may hold, whatever the file's size), or
// within the allowance a row gives.
TEST(ReadDwg, DrawingsWhosePagesCompressWellAreReadWhole) {
  // The last of the 2,000 points, index 1999 on a circle of radius 10: 0.18 degrees short of the
  // first point at (10, 0).
  const Vector2 on_circle(10 * std::cos(2 * 3.141592653589793 * 1999 / 2000),
                          10 * std::sin(2 * 3.141592653589793 * 1999 / 2000));
  std::vector<uint64_t> last_drawn_first;
  // Runs down from 0x13E7 to 0x1000, 1,000 handles, against the rising order in which the records
  // are written. A reader that took the file's order in place of the list's would fail the
  // comparison.
  for (uint64_t h = 0x1000 + 999; h >= 0x1000; --h) last_drawn_first.push_back(h);
  struct Case {
    // A function and not the bytes, so a row's file is made when its turn comes and the large
    // files are not all held together.
    std::function<std::vector<uint8_t>()> write;
    // An ASSERT inside a check returns from that function only; the loop then goes on to the next
    // row.
    std::function<void(const Document&)> check;
    const char* why;
    uint64_t allowance = 0;  // 0: the process's
  };
  const Case cases[] = {
      {[] { return orvane::testing::lines_with_extended_data(1500, 60); },
       [](const Document& d) {
         ASSERT_EQ(d.entities.size(), 1500u);
         for (const SharedEntity& e : d.entities) {
           const std::vector<ExtendedDataEntry>& data = e->common().extended_data();
           ASSERT_EQ(data.size(), 1u);
           ASSERT_EQ(data[0].values.size(), 61u);
           // Value 0 is the string and values 1 to 60 are the integers 0 to 59, so the last one
           // shows that the list was not cut short. The value is compared as the variant's
           // alternative 12, so its type has to match too.
           EXPECT_EQ(data[0].values[60], ExtendedDataValue(std::in_place_index<12>, int16_t{59}));
         }
       },
       "1,500 LINEs, each with the extended data of a string and 60 integers, in a hundredth of the least "
       "allowance of a read in a 64-bit process: the 150,000 LINEs of a file of 3 MB, which a fitted "
       "allowance cut, fit the least allowance whole",
       kReadAllowanceLeastBytes / 100},
      {[] { return orvane::testing::lines_around_blank_picture(256 << 10); },
       [](const Document& d) {
         EXPECT_EQ(entities_of(d),
                   (std::vector<std::pair<Handle, EntityKind>>{
                       {0x20, EntityKind::Line}, {0x21, EntityKind::Ole2Frame}, {0x22, EntityKind::Line}}));
       },
       "a LINE, an OLE2FRAME holding a picture of 256 KB of blank bytes, a LINE"},
      {[] { return orvane::testing::circle_beside_blank_picture(2000, 2 << 20); },
       [&](const Document& d) {
         const LwPolyline* line = lwpolyline_of(d, 0x20);
         ASSERT_NE(line, nullptr);
         ASSERT_EQ(line->vertices.size(), 2000u);
         EXPECT_EQ(line->vertices.back().location, on_circle);
       },
       "a polyline of 2,000 points on a circle beside a picture of 2 MB of blank bytes"},
      {[] { return orvane::testing::square_after_repeated_point(40000); },
       [](const Document& d) {
         const LwPolyline* line = lwpolyline_of(d, 0x21);
         ASSERT_NE(line, nullptr);
         ASSERT_EQ(line->vertices.size(), 40004u);
         // Index 40001 lies behind the 40,000 repeated points, so it shows that the points after
         // the long run were read as well.
         EXPECT_EQ(line->vertices[40001].location, Vector2(100, 100));
         // The LINE after the polyline: the long vertex list must not use up what the next record
         // needs.
         EXPECT_NE(d.entity(0x22), nullptr);
       },
       "a polyline whose first point repeats 40,000 times before a 100 by 100 square, then a LINE"},
      {[&] {
         ObjectsSectionWriter o;
         RecordWriter control = orvane::testing::object_writer(DwgVersion::AC1018, 0x10);
         orvane::testing::write_block_control(control, {0x11}, 0x11, 0);
         o.add(0x10, control.finish(48));
         RecordWriter block = orvane::testing::object_writer(DwgVersion::AC1018, 0x11);
         // The block header gives the drawing order by its list of handles, here the falling one,
         // while the LINE records below are added by rising handle.
         orvane::testing::write_block_header(block, {"*Model_Space", 0, 0, last_drawn_first, 0});
         o.add(0x11, block.finish(49));
         for (uint64_t h = 0x1000; h < 0x1000 + 1000; ++h)
           o.add(h, orvane::testing::line_record(h, 0, 0, 1, 1));
         o.add(0x2000, orvane::testing::ole_frame_record(0x2000, 4 << 20));
         return orvane::testing::compressed_r2004_drawing(o);
       },
       [&](const Document& d) {
         const BlockRecord* model = d.block_record("*Model_Space");
         ASSERT_NE(model, nullptr);
         // At least 1,000, because the picture at 0x2000 is not in the block's list and the list
         // may hold more than the LINEs. Only the first 1,000 are compared.
         ASSERT_GE(model->entity_handles.size(), 1000u);
         EXPECT_EQ(std::vector<Handle>(model->entity_handles.begin(), model->entity_handles.begin() + 1000),
                   last_drawn_first);
       },
       "a model space that lists 1,000 LINEs last drawn first, beside a picture of 4 MB of blank bytes"},
      {[] { return hatches_sharing_a_roundtrip_record(40, 4000); },
       [](const Document& d) {
         std::size_t gradients = 0;
         for (const SharedEntity& e : d.entities) {
           const Hatch* hatch = e->get_if<Hatch>();
           if (hatch == nullptr) continue;
           EXPECT_TRUE(hatch->is_gradient);
           EXPECT_EQ(hatch->gradient_name, "CYLINDER");
           ASSERT_EQ(hatch->gradient_colors.size(), 2u);
           // The second colour is the one kept under the application 0x13. Checking it shows that
           // the two applications' values were not swapped or taken twice.
           EXPECT_EQ(hatch->gradient_colors[1].color, EntityColor::from_index(5));
           ++gradients;
         }
         // Without this count, a document with no hatches would pass the loop above unchecked.
         EXPECT_EQ(gradients, 40u);
         // Forty hatches lead to one record, so a count of 40 here would mean that the same bytes
         // were searched again for each hatch.
         EXPECT_EQ(d.work.roundtrip_records_searched, 1u) << "the record the hatches share";
       },
       "40 solid hatches of an R2000 drawing that keep their gradients in round-trip data, sharing one "
       "record of 4,000 bytes: every hatch takes its gradient, and the record's bytes are searched once"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    const auto r = read(c.write(), false, c.allowance);
    ASSERT_TRUE(r->result.has_value()) << r->result.error().to_string();
    const DwgReadSummary& s = r->result->summary;
    // A row expects no diagnostics, and each one found is reported with its code and text, which
    // tells more than a failed comparison of sizes.
    for (const Diagnostic& d : s.diagnostics) ADD_FAILURE() << d.code << ": " << d.message;
    EXPECT_FALSE(s.allowance_cut);
    // The charge has to stay within the limit also when nothing was cut, here for the row with its
    // own small allowance as for the others.
    EXPECT_LE(s.allowance_charged, s.allowance_limit);
    c.check(r->result->document);
  }
}

// A preview picture is taken at whatever size its 32-bit field gives, once the file holds its block:
// a PNG of 64 MiB and one byte after the sections of an R2000 file, named by the file header.
TEST(ReadDwg, APreviewPictureOfAnySizeTheFileHoldsIsTaken) {
  std::vector<uint8_t> file = R2000File().write();
  // The preview block goes at the present end of the file, so the offsets of the sections already
  // written stay valid.
  const auto at = static_cast<uint32_t>(file.size());
  const uint32_t picture = (uint32_t{1} << 26) + 1;
  // An entry is a kind byte, a 4-byte offset and a 4-byte size, 9 bytes in all. The block's size
  // is therefore 67,108,865 + 10 = 67,108,875, without the sentinels and the size field itself.
  const uint32_t data = 1 + 9 + picture;  // the count, one entry, the picture
  const uint8_t sentinel[16] = {0x1F, 0x25, 0x6D, 0x07, 0xD4, 0x36, 0x28, 0x28,
                                0x9D, 0x57, 0xCA, 0x3F, 0x9D, 0x44, 0x10, 0x2B};
  const auto put32 = [&file](uint32_t v) {
    // Low byte first, the order of the 32-bit fields here.
    for (int i = 0; i < 4; ++i) file.push_back(static_cast<uint8_t>(v >> (8 * i)));
  };
  file.insert(file.end(), std::begin(sentinel), std::end(sentinel));
  put32(data);
  file.push_back(1);
  file.push_back(6);  // PNG
  // The picture's offset counts from the start of the file: 16 bytes of sentinel and 4 of size,
  // then 10 for the count and the entry, so the picture starts at 30 past the block.
  put32(at + 20 + 10);
  put32(picture);
  file.resize(file.size() + picture, 0x5A);
  file.resize(file.size() + 16, 0xE0);  // the end sentinel
  // The four bytes from 0x0D of the file header hold the address of the preview block. Until they
  // are set, nothing in the file leads to the block.
  for (int i = 0; i < 4; ++i) file[0x0D + i] = static_cast<uint8_t>(at >> (8 * i));
  const auto r = read(std::move(file));
  ASSERT_TRUE(r->result.has_value()) << r->result.error().to_string();
  const Document& d = r->result->document;
  ASSERT_TRUE(d.preview.has_value());
  EXPECT_EQ(d.preview->kind, PreviewKind::Png);
  EXPECT_EQ(d.preview->bytes.size(), picture);
  // The last byte is the picture's filler and not the 0xE0 that follows it, so the picture ends
  // where its size says.
  EXPECT_EQ(d.preview->bytes.back(), 0x5A);
  EXPECT_EQ(r->result->summary.records_built, 3u);
}

// A read whose allowance runs out inside a polyline's points keeps the records before it whole, the
// points the allowance held and no record after it, and says so once, naming the polyline; with one
// thread or four, the same. Its allowance is what a whole read of the file holds less the trailing
// LINE's record and 500,000 bytes: some thousands of the points.
TEST(ReadDwg, AReadThatReachesItsAllowanceIsCutOnceWhereItRanOut) {
  const std::vector<uint8_t> file = orvane::testing::square_after_repeated_point(40000);
  const auto whole = read(file);
  ASSERT_TRUE(whole->result.has_value());
  // Measured from a whole read and not written as a number, so the limit follows changes in what a
  // record is charged. The subtraction is unsigned: the whole read must charge more than the two
  // amounts taken off.
  const uint64_t limit = whole->result->summary.allowance_charged - kRecordKeptBytes - 500'000;
  // Lives outside the loop, so the second pass can be held to the number of points the first one
  // kept.
  std::optional<std::size_t> kept_before;
  for (const std::size_t threads : {1u, 4u}) {
    SCOPED_TRACE(threads);
    WorkPool pool(threads);
    // Puts the pool in use for the reads in this scope. It is declared after the pool and so is
    // destroyed before it.
    const ScopedWorkPool scope(pool);
    DwgReadInput input;
    input.data = file;
    // A fresh allowance for each pass, so the read with four threads does not start with what the
    // first one charged.
    input.allowance = std::make_shared<ReadAllowance>(limit);
    const Result<DwgReadResult> r = read_dwg(std::move(input));
    ASSERT_TRUE(r.has_value());
    const DwgReadSummary& s = r->summary;
    EXPECT_TRUE(s.allowance_cut);
    EXPECT_LE(s.allowance_charged, limit);
    const Document& d = r->document;
    EXPECT_EQ(entities_of(d), (std::vector<std::pair<Handle, EntityKind>>{{0x20, EntityKind::Line},
                                                                          {0x21, EntityKind::LwPolyline}}));
    const LwPolyline* line = lwpolyline_of(d, 0x21);
    ASSERT_NE(line, nullptr);
    EXPECT_GT(line->vertices.size(), 0u);
    // Fewer than 40,000 points puts the cut inside the run of repeated points, which is why each
    // vertex kept must be (0, 0) in the loop below.
    EXPECT_LT(line->vertices.size(), 40000u);
    for (const LwPolylineVertex& v : line->vertices) ASSERT_EQ(v.location, Vector2(0, 0));
    // Empty on the first pass, with one thread. On the second, with four, the cut must fall at the
    // same point.
    if (kept_before) {
      EXPECT_EQ(line->vertices.size(), *kept_before);
    }
    kept_before = line->vertices.size();
    ASSERT_EQ(s.diagnostics.size(), 1u);
    const Diagnostic& cut = s.diagnostics.entries[0];
    EXPECT_EQ(cut.code, "allowance-cut");
    // The polyline is named, where the allowance ran out, and not the LINE after it; that one
    // appears only in the message's count of records not read.
    EXPECT_EQ(cut.handle, std::optional<Handle>(0x21));
    EXPECT_EQ(cut.message,
              "Record at handle 0x21, type_code=77 keeps what the allowance held of its lists, and 1 "
              "more records are not read: the read has reached its allowance of " +
                  std::to_string(limit) + " bytes for a file of " + std::to_string(file.size()) +
                  " bytes; what follows is not read");
  }
}

// A picture the read's allowance cannot hold cuts the read at its record: the LINE before it is
// kept whole, the OLE2FRAME without its picture, the LINE after it is not read, and the read says so
// once. A charge for a copy of the whole objects section, taken before any record was read, once lost
// the LINE before the picture too. The allowance is what a whole read holds less half the picture.
TEST(ReadDwg, APictureTheAllowanceCannotHoldCutsTheReadAtItsRecord) {
  const std::vector<uint8_t> file = orvane::testing::lines_around_blank_picture(1 << 20);
  const auto whole = read(file);
  ASSERT_TRUE(whole->result.has_value());
  // Half of the 1 MiB picture, 524,288 bytes, is missing from the allowance. The LINE and the
  // frame fit, and the picture cannot.
  const uint64_t limit = whole->result->summary.allowance_charged - (1 << 19);
  const auto r = read(file, false, limit);
  ASSERT_TRUE(r->result.has_value());
  const DwgReadSummary& s = r->result->summary;
  EXPECT_TRUE(s.allowance_cut);
  EXPECT_LE(s.allowance_charged, limit);
  const Document& d = r->result->document;
  EXPECT_EQ(entities_of(d), (std::vector<std::pair<Handle, EntityKind>>{{0x20, EntityKind::Line},
                                                                        {0x21, EntityKind::Ole2Frame}}));
  const Entity* frame = d.entity(0x21);
  ASSERT_NE(frame, nullptr);
  // The picture is kept whole or left out: the half that would have fitted is not stored as a cut
  // picture.
  EXPECT_TRUE(frame->get_if<kind_index(EntityKind::Ole2Frame)>()->payload_bytes().empty());
  ASSERT_EQ(s.diagnostics.size(), 1u);
  EXPECT_EQ(s.diagnostics.entries[0].code, "allowance-cut");
  EXPECT_EQ(s.diagnostics.entries[0].message,
            "Record at handle 0x21, type_code=74 keeps what the allowance held of its lists, and 1 more "
            "records are not read: the read has reached its allowance of " +
                std::to_string(limit) + " bytes for a file of " + std::to_string(file.size()) +
                " bytes; what follows is not read");
}

TEST(ReadDwg, APhaseTimerHearsEveryStepOnceInOrder) {
  R2000File f;
  std::vector<uint8_t> file = f.write();
  std::vector<std::string> phases;
  DwgReadInput input;
  input.data = file;
  input.phase_timer =
      std::make_shared<const PhaseTimer>([&phases](std::string_view phase, std::chrono::nanoseconds elapsed) {
        // Zero is allowed, since a step may take less than one tick of the clock.
        EXPECT_GE(elapsed.count(), 0) << phase;
        // Makes a string of its own from the view, so the list does not depend on how long the
        // reader keeps the phase name.
        phases.emplace_back(phase);
      });
  testing::internal::CaptureStderr();
  const Result<DwgReadResult> timed = read_dwg(std::move(input));
  // The captured text is taken before the ASSERT below, which would otherwise leave the test with
  // the capture still on.
  const std::string err = testing::internal::GetCapturedStderr();
  ASSERT_TRUE(timed.has_value());
  // The whole list is compared, so a step left out, doubled or moved fails. Steps with nothing to
  // do are heard too: this file has no data store and no preview, yet both are timed.
  EXPECT_EQ(phases, (std::vector<std::string>{"file-header",
                                              "classes",
                                              "header",
                                              "handles",
                                              "objects-section",
                                              "context",
                                              "catalogue",
                                              "tables",
                                              "records",
                                              "records-merge",
                                              "post",
                                              "ownership",
                                              "handle-seed",
                                              "annotative",
                                              "extended-data",
                                              "acis-order",
                                              "repair",
                                              "data-store",
                                              "preview-and-summary",
                                              "round-trip"}));
  // The library writes nothing of its own to the standard error stream (under Wine the stream
  // also carries the loader's own messages).
#ifndef _WIN32
  EXPECT_EQ(err, "");
#endif
  // The timer changes nothing that is read.
  const auto plain = read(file);
  ASSERT_TRUE(plain->result.has_value());
  EXPECT_EQ(plain->result->summary.records_built, timed->summary.records_built);
  EXPECT_EQ(plain->result->summary.handle_count, timed->summary.handle_count);
}

// An R2007 file whose objects run over two pages, the second missing from the page map.
std::vector<uint8_t> r2007_with_lost_objects_page() {
  orvane::testing::R2007FileContents contents;
  ObjectsSectionWriter objects = objects_of(DwgVersion::AC1021, 6);
  const auto section = [](std::string name, std::vector<uint8_t> bytes) {
    orvane::testing::R2007Section s;
    s.name = std::move(name);
    s.bytes = std::move(bytes);
    return s;
  };
  contents.sections = {section("AcDb:Header", orvane::testing::framed_section(false, zeros(64), false)),
                       section("AcDb:Classes", orvane::testing::framed_section(true, zeros(8), false)),
                       section("AcDb:Handles", orvane::testing::handles_section(objects.offsets())),
                       section("AcDb:AcDbObjects", objects.bytes())};
  // Rounded up, so that two pages hold the section: 301 bytes give pages of 151 and 150. Rounding
  // down to 150 would leave one byte for a third page.
  contents.sections[3].page_size = (objects.bytes().size() + 1) / 2;
  // The first write serves only to learn the page ids; index 3 is the objects section. The second
  // write drops its second page from the map, which works as long as both writes give out the same
  // ids.
  const std::vector<int64_t> first_try = orvane::testing::write_r2007_file(contents).page_ids[3];
  contents.page_ids_missing_from_map = {first_try[1]};
  return orvane::testing::write_r2007_file(contents).bytes;
}

TEST(ReadDwg, FailSafeRetryKeepsTheRecordsOfALostPage) {
  const std::vector<uint8_t> file = r2007_with_lost_objects_page();
  const auto normal = read(file);
  ASSERT_TRUE(normal->result.has_value());
  ASSERT_EQ(normal->result->summary.diagnostics.size(), 1u);
  // A normal read gives up the whole objects section for one missing page, so it also loses the
  // records of the page that is there. This is the loss the retry below makes good.
  EXPECT_EQ(normal->result->summary.diagnostics.entries[0].code, "objects-extract-failed");
  EXPECT_FALSE(normal->result->summary.objects_decoded);

  std::vector<bool> modes;
  // The callable is asked for a new input for each read, and the list of modes records how many
  // reads there were and in which order.
  Result<DwgReadResult> kept = read_dwg_with_fail_safe_retry([&](bool fail_safe) {
    modes.push_back(fail_safe);
    DwgReadInput input;
    input.data = file;
    input.fail_safe = fail_safe;
    return input;
  });
  ASSERT_TRUE(kept.has_value());
  EXPECT_EQ(modes, (std::vector<bool>{false, true}));
  EXPECT_TRUE(kept->summary.fail_safe);
  EXPECT_TRUE(kept->summary.objects_decoded);
  // The handle map lies in its own section and is whole, so all six entries are counted. Only the
  // records on the page that is left can be built, hence the looser check on records_built.
  EXPECT_EQ(kept->summary.handle_count, 6u);
  EXPECT_GT(kept->summary.records_built, 0u);
}

TEST(ReadDwg, FailSafeRetryRules) {
  // A sound file is read once.
  R2000File f;
  const std::vector<uint8_t> sound = f.write();
  int reads = 0;
  const auto input_of = [&](const std::vector<uint8_t>& bytes) {
    // Holds the bytes by reference, so the vector passed in has to outlive the retry call; the
    // callers below pass named ones.
    return [&reads, &bytes](bool fail_safe) {
      ++reads;
      DwgReadInput input;
      input.data = bytes;
      input.fail_safe = fail_safe;
      return input;
    };
  };
  Result<DwgReadResult> r = read_dwg_with_fail_safe_retry(input_of(sound));
  ASSERT_TRUE(r.has_value());
  EXPECT_EQ(reads, 1);
  EXPECT_FALSE(r->summary.fail_safe);

  // A lost handles section, or a handle map without entries, that fail-safe reading cannot bring
  // back: the first read stands.
  R2000File lost;
  lost.handles = false;
  R2000File empty;
  empty.objects = ObjectsSectionWriter(8);
  const std::pair<std::vector<uint8_t>, const char*> unrecoverable[] = {
      {lost.write(), "handles-extract-failed"}, {empty.write(), "handles-decode-failed"}};
  for (const auto& [file, code] : unrecoverable) {
    SCOPED_TRACE(code);
    // The counter is shared with the read of the sound file above and between the rows, so it
    // starts again for each.
    reads = 0;
    r = read_dwg_with_fail_safe_retry(input_of(file));
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(reads, 3) << "normal, fail-safe, and normal again";
    EXPECT_FALSE(r->summary.fail_safe);
    // The diagnostic is the normal read's own, so the caller sees the failure as a plain read
    // would have given it.
    EXPECT_EQ(r->summary.diagnostics.entries[0].code, code);
  }

  // A file header failure with nothing to recover is an error naming both reads.
  const std::vector<uint8_t> old = {'A', 'C', '1', '0', '0', '9'};
  // The six bytes are enough for the version, which is refused in the normal read. The fail-safe
  // read gives only an empty document, which does not count as a recovery, so the result is an
  // error.
  r = read_dwg_with_fail_safe_retry(input_of(old));
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(
      r.error().to_string(),
      "Parse error: initial read failed: Unsupported CAD version: AC1009; recovery found no usable source "
      "drawing records");
}

// A damaged file must not cost two reads' storage at once: each read's document is given back
// before the next read starts, also when the normal read that lost its objects stands after all
// (it is then read again).
TEST(ReadDwg, FailSafeRetryHoldsOneReadAtATime) {
  for (const bool usable : {true, false}) {
    SCOPED_TRACE(usable ? "the fail-safe read stands in" : "the normal read stands");
    // Weak pointers watch each read's storage without keeping it alive; shared ones would make the
    // check below fail by themselves.
    std::vector<std::weak_ptr<const std::vector<uint8_t>>> storages;
    std::vector<bool> calls;
    bool held_during_a_later_read = false;
    // Stands in for the reader and touches no file: it makes up the summary on which the choice
    // between the reads rests and a document whose storage can be followed.
    const auto read = [&](bool fail_safe) -> Result<DwgReadResult> {
      calls.push_back(fail_safe);
      // Runs at the start of each read. Storage not expired by then means that an earlier document
      // is still held. The flag stays set once it is true, so one such overlap is enough to fail.
      for (const auto& storage : storages) held_during_a_later_read |= !storage.expired();
      DwgReadResult result{Document(), {}};
      // The fill byte marks the mode, 1 for a normal read and 2 for a fail-safe one, so the
      // document returned shows which read it came from.
      auto storage = std::make_shared<const std::vector<uint8_t>>(4096, fail_safe ? 2 : 1);
      storages.push_back(storage);
      // Moved and not copied, so the document is the sole owner and the storage goes when the
      // document goes.
      result.document.data_store_bytes = std::move(storage);
      const bool decoded = fail_safe && usable;
      result.summary.fail_safe = fail_safe;
      result.summary.objects_decoded = decoded;
      result.summary.handle_count = decoded ? 10 : 0;
      result.summary.records_built = decoded ? 10 : 0;
      // Only the normal read reports the lost section, and this is what leads to a second read.
      if (!fail_safe) {
        result.summary.diagnostics.push(
            make_diagnostic("handles-extract-failed", DiagnosticCategory::Section, "lost"));
      }
      return result;
    };
    const Result<DwgReadResult> r = read_dwg_with_fail_safe_retry_by(read);
    ASSERT_TRUE(r.has_value());
    EXPECT_FALSE(held_during_a_later_read);
    // When the fail-safe read brings nothing back, the normal document is already gone and has to
    // be read again: the price of holding one at a time is a third read.
    EXPECT_EQ(calls, (usable ? std::vector<bool>{false, true} : std::vector<bool>{false, true, false}));
    EXPECT_EQ(r->summary.fail_safe, usable);
    ASSERT_NE(r->document.data_store_bytes, nullptr);
    EXPECT_EQ(r->document.data_store_bytes->front(), usable ? 2 : 1) << "the document of the read taken";
    // The text is that of the normal read's diagnostic, carried over to the fail-safe result that
    // took its place. A normal read that stands was not recovered from anything and leaves it
    // empty.
    EXPECT_EQ(r->summary.recovered_from, usable ? std::optional<std::string>("lost") : std::nullopt);
  }
}

}  // namespace read_dwg_test
}  // namespace korvidan
