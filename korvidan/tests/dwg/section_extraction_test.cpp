/*
 * Checks that the sections of DWG files of all three container layouts (locator records, R2004
 * pages, R2007 pages) come back byte for byte, and which errors, notes and diagnostics damaged
 * input leaves. The writers in orvane::testing build a file in memory, open reads its header and
 * maps into an input and a container state, and extract reads one section through them. A test
 * damages the bytes before open or the state after it, then compares the section's bytes or the
 * reported texts. Notes, diagnostics, the read position and the charged allowance live in the
 * input and add up over the extractions made on one Opened. One further test compares the section
 * CRC with the writers' own.
 */
#include "korvidan/io/dwg/dwg_reader/section_extraction.h"

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "korvidan/io/dwg/decompressor_ac18.h"
#include "korvidan/io/dwg/dwg_reader/container_checks.h"
#include "korvidan/io/dwg/dwg_reader/file_header.h"
#include "korvidan/io/dwg/note_text.h"
#include "korvidan/support/work_pool.h"
#include "testing/dwg_container_writer.h"

namespace korvidan {
namespace section_extraction_test {

using orvane::testing::Ac21PageForm;

// A linear congruential sequence in 32-bit wrapping arithmetic, so the same size and seed give the
// same bytes in every run. A shorter pattern is a prefix of a longer one with the same seed; tests
// that must tell two sections or pages apart therefore give them different seeds.
std::vector<uint8_t> pattern(std::size_t n, unsigned seed) {
  std::vector<uint8_t> out(n);
  uint32_t x = seed * 2654435761u + 1;
  for (uint8_t& b : out) {
    x = x * 1103515245u + 12345u;
    // Takes bits 16 to 23, because the low bits of a generator modulo a power of two repeat after
    // very few steps.
    b = static_cast<uint8_t>(x >> 16);
  }
  return out;
}

// A file with its read input and container state; the input borrows the file's bytes.
struct Opened {
  // Held through a shared pointer so that the bytes keep their address when an Opened is moved or
  // copied; the borrowed view in the input would otherwise be left pointing at a vector that is
  // gone.
  std::shared_ptr<const std::vector<uint8_t>> file;
  DwgReadInput input;
  DwgContainerState state;
};

// Gives an input and state ready for extract. A header that cannot be read fails the test through
// EXPECT but does not stop it: the state then stays default-constructed and the caller goes on
// with that.
Opened open(std::vector<uint8_t> file, bool fail_safe = false,
            uint64_t allowance_fixed = process_read_allowance()) {
  Opened o;
  o.file = std::make_shared<const std::vector<uint8_t>>(std::move(file));
  // Borrows from the vector on the heap, not from the parameter, which ends with this function.
  // The mode and the allowance are also set before the header is read, since that read already
  // works on this input.
  o.input.data = *o.file;
  o.input.fail_safe = fail_safe;
  o.input.allowance_fixed = allowance_fixed;
  Result<DwgContainerState> state = read_dwg_file_header(o.input);
  EXPECT_TRUE(state.has_value()) << state.error().to_string();
  if (state) o.state = std::move(*state);
  return o;
}

// Reads one section by name. It takes the Opened by non-const reference because the extraction
// writes its notes, diagnostics, position and allowance use into the input; a test that wants the
// traces of a single extraction counts the notes first.
Result<std::vector<uint8_t>> extract(Opened& o, std::string_view name) {
  return read_sections_parallel(o.input, name, o.state);
}

// Writes seven sections of different sizes and seeds, once with the auxiliary header before the
// objects and once with it at the end, so that the place of the objects is found in both orders.
TEST(SectionExtraction, LocatorFileGivesBackEverySection) {
  for (const bool aux_header_last : {false, true}) {
    SCOPED_TRACE(aux_header_last ? "auxiliary header at the end" : "auxiliary header before the objects");
    orvane::testing::LocatorFileContents contents;
    contents.header = pattern(300, 1);
    contents.classes = pattern(120, 2);
    contents.obj_free_space = pattern(53, 3);
    contents.template_data = pattern(4, 4);
    contents.aux_header = pattern(123, 5);
    contents.objects = pattern(5000, 6);
    contents.handles = pattern(700, 7);
    contents.aux_header_last = aux_header_last;
    const auto file = orvane::testing::write_locator_file(contents);
    Opened o = open(file.bytes);
    // Compared before any extraction, since the base of the objects is already settled when the
    // header has been read.
    EXPECT_EQ(o.state.objects_base, file.objects_offset);
    const std::pair<const char*, const std::vector<uint8_t>*> sections[] = {
        {"AcDb:Header", &contents.header},
        {"AcDb:Classes", &contents.classes},
        {"AcDb:ObjFreeSpace", &contents.obj_free_space},
        {"AcDb:Template", &contents.template_data},
        {"AcDb:AuxHeader", &contents.aux_header},
        {"AcDb:AcDbObjects", &contents.objects},
        {"AcDb:Handles", &contents.handles}};
    for (const auto& [name, bytes] : sections) {
      Result<std::vector<uint8_t>> got = extract(o, name);
      // ASSERT rather than EXPECT, because the next line reads the value, which a failed result
      // does not have.
      ASSERT_TRUE(got.has_value()) << name << ": " << got.error().to_string();
      EXPECT_EQ(*got, *bytes) << name;
    }
  }
}

// Covers the page forms of the R2004 layout. With 0x7400 = 29,696, the objects are 3 * 29,696 + 77
// = 89,165 bytes, so three full pages and one of 77 bytes; the 3,000 preview bytes in stored pages
// of 1,024 make two full pages and one of 952.
std::vector<orvane::testing::PagedSection> paged_sections() {
  return {
      {"AcDb:Header", pattern(900, 11), true, 0x7400},
      {"AcDb:AcDbObjects", pattern(0x7400 * 3 + 77, 12), true, 0x7400},  // several pages, a short last one
      {"AcDb:Preview", pattern(3000, 13), false, 0x400},                 // stored pages
      {"AcDb:Template", pattern(2, 14), true, 0x7400},                   // shorter than any AC18 run
  };
}

// Runs the same sections under an early and a late version code; both must be recognised as the
// R2004 layout and go through the same page reading.
TEST(SectionExtraction, PagedFilesGiveBackEverySection) {
  for (const char* version : {"AC1018", "AC1032"}) {
    SCOPED_TRACE(version);
    orvane::testing::PagedFileContents contents;
    contents.version_code = version;
    contents.sections = paged_sections();
    Opened o = open(orvane::testing::write_paged_file(contents).bytes);
    EXPECT_TRUE(o.state.r2004_layout);
    for (const auto& section : contents.sections) {
      Result<std::vector<uint8_t>> got = extract(o, section.name);
      ASSERT_TRUE(got.has_value()) << section.name << ": " << got.error().to_string();
      EXPECT_EQ(*got, section.bytes) << section.name;
    }
  }
}

// Sets the fields that the tests vary and leaves the declared sizes unset, so that the writer
// states the true ones. Tests that need a false size set the declared fields afterwards.
orvane::testing::R2007Section r2007_section(std::string name, std::vector<uint8_t> bytes, Ac21PageForm form,
                                            uint64_t page_size = 0x7400) {
  orvane::testing::R2007Section s;
  s.name = std::move(name);
  s.bytes = std::move(bytes);
  s.form = form;
  s.page_size = page_size;
  return s;
}

// One section for each of the literal, coded and stored page forms, with objects of 2 * 29,696 +
// 300 = 59,692 bytes that need three pages.
std::vector<orvane::testing::R2007Section> r2007_sections() {
  return {
      r2007_section("AcDb:Header", pattern(850, 21), Ac21PageForm::Literal),
      r2007_section("AcDb:AcDbObjects", pattern(0x7400 * 2 + 300, 22), Ac21PageForm::Literal),
      r2007_section("AcDb:Classes", pattern(1000, 23), Ac21PageForm::Coded),
      r2007_section("AcDb:Preview", pattern(2500, 24), Ac21PageForm::Stored, 0x400),
  };
}

// The page forms of the sections are the same in both rounds; what changes is how the file header
// and the maps are written, compressed with a map factor of 1 or stored with a factor of 3.
TEST(SectionExtraction, R2007FilesGiveBackEverySection) {
  for (const bool compressed : {true, false}) {
    SCOPED_TRACE(compressed ? "compressed header and maps" : "stored header and maps");
    orvane::testing::R2007FileContents contents;
    contents.sections = r2007_sections();
    contents.compressed_header = compressed;
    contents.compressed_maps = compressed;
    contents.map_factor = compressed ? 1 : 3;
    Opened o = open(orvane::testing::write_r2007_file(contents).bytes);
    for (const auto& section : contents.sections) {
      Result<std::vector<uint8_t>> got = extract(o, section.name);
      ASSERT_TRUE(got.has_value()) << section.name << ": " << got.error().to_string();
      EXPECT_EQ(*got, section.bytes) << section.name;
    }
  }
}

// Each file has one section of 40 full pages and a last one of 5 bytes, enough to spread over
// several workers. The results are compared with each other, not with the source bytes: what
// matters here is that the order in which pages finish has no effect.
TEST(SectionExtraction, SameBytesWithOneThreadAndMany) {
  orvane::testing::PagedFileContents paged;
  paged.sections = {{"AcDb:AcDbObjects", pattern(0x7400 * 40 + 5, 31), true, 0x7400}};
  orvane::testing::R2007FileContents r2007;
  r2007.sections = {r2007_section("AcDb:AcDbObjects", pattern(0x7400 * 40 + 5, 32), Ac21PageForm::Literal)};
  for (const auto& file :
       {orvane::testing::write_paged_file(paged).bytes, orvane::testing::write_r2007_file(r2007).bytes}) {
    std::vector<std::vector<uint8_t>> results;
    for (const std::size_t threads : {1u, 3u, 8u}) {
      // The pool is declared before the scope that installs it, so the scope ends first and the
      // pool is still alive while it is in use. Both are in place before open, so the header read
      // runs under the same pool.
      WorkPool pool(threads);
      const ScopedWorkPool use(pool);
      Opened o = open(file);
      Result<std::vector<uint8_t>> got = extract(o, "AcDb:AcDbObjects");
      ASSERT_TRUE(got.has_value()) << got.error().to_string();
      results.push_back(std::move(*got));
    }
    EXPECT_EQ(results[0], results[1]);
    EXPECT_EQ(results[0], results[2]);
  }
}

// Turns an extraction that is expected to fail into its error. It reports an unexpected success
// itself, with the section's name.
Error extract_error(Opened& o, std::string_view name) {
  Result<std::vector<uint8_t>> got = extract(o, name);
  EXPECT_FALSE(got.has_value()) << name;
  // An unexpected success gives a placeholder error, so the caller's comparison fails in the
  // ordinary way instead of asking a successful result for an error it does not hold.
  return got ? Error::other("extracted") : got.error();
}

// Leaves out the classes, the free space and the template, so that a section with a record but no
// bytes (the template) can be told from a name that has no record at all.
TEST(SectionExtraction, LocatorFailures) {
  orvane::testing::LocatorFileContents contents;
  contents.header = pattern(50, 1);
  contents.aux_header = pattern(10, 2);
  contents.objects = pattern(10, 3);
  contents.handles = pattern(10, 4);
  std::vector<uint8_t> file = orvane::testing::write_locator_file(contents).bytes;
  Opened o = open(file);
  EXPECT_EQ(extract_error(o, "AcDb:Nothing").to_string(),
            "Parse error: Section 'AcDb:Nothing' not found in AC15 locator records");
  EXPECT_EQ(extract_error(o, "AcDb:Template").to_string(),
            "Parse error: Section 'AcDb:Template' has zero size");
  // Stored as 2^64 - 5, which reads as a negative number when taken as signed. It must end in the
  // same error as an empty section and not be tried as a huge length.
  o.state.section_directory.entries["AcDb:Header"].size = static_cast<uint64_t>(-5);
  EXPECT_EQ(extract_error(o, "AcDb:Header").to_string(), "Parse error: Section 'AcDb:Header' has zero size")
      << "a negative size";
  // The range starts 20 bytes before the end and asks for 50, so 30 bytes are missing. The failed
  // read must also leave the input's position at the end of the file, which the check after it
  // compares.
  o.state.section_directory.entries["AcDb:Header"] = SectionLocation{file.size() - 20, 50};
  EXPECT_EQ(extract_error(o, "AcDb:Header").kind, ErrorKind::Io) << "a range past the end of the file";
  EXPECT_EQ(o.input.position, file.size());

  contents.objects.clear();  // the handles follow the auxiliary header directly
  // The objects are placed in the room before the handles section. Without any object bytes both
  // limits fall on offset 157, and the reader has to say so instead of returning an empty section.
  Opened no_objects = open(orvane::testing::write_locator_file(contents).bytes);
  EXPECT_EQ(extract_error(no_objects, "AcDb:AcDbObjects").to_string(),
            "Parse error: Section 'AcDb:AcDbObjects' cannot be placed: no room between offset 157 and the "
            "handles section at offset 157");
}

// An R2004 file with two sections. The header fills page 1, and the objects fill pages 2 to 5,
// because their 89,165 bytes need three full pages and one of 77 bytes. Tests use these page
// numbers directly, so another section or size here would change their expected texts.
struct PagedFixture {
  orvane::testing::PagedFile paged;
  std::vector<uint8_t> objects = pattern(0x7400 * 3 + 77, 40);
  std::vector<uint8_t> header = pattern(500, 41);

  // The section bytes have member initialisers and so exist before this body runs and copies them
  // into the file's contents.
  PagedFixture() {
    orvane::testing::PagedFileContents contents;
    contents.sections = {{"AcDb:Header", header, true, 0x7400}, {"AcDb:AcDbObjects", objects, true, 0x7400}};
    paged = orvane::testing::write_paged_file(contents);
  }
  // The file offset of the header of one objects page, counted from 0. Index 1 is page number 3,
  // since the header section takes page 1 and the objects start at page 2.
  uint64_t objects_page(std::size_t i) const { return paged.data_page_offsets[1][i]; }
};

// The section CRC, taken eight bytes a step, equals the writers' byte-by-byte CRC for every length
// (the step and the bytes after the last whole step) and seed.
TEST(ContainerChecks, SectionCrcOfAnyLength) {
  const std::vector<uint8_t> bytes = pattern(5000, 70);
  for (const uint16_t seed : {uint16_t{0}, uint16_t{0xC0C1}, uint16_t{0xFFFF}}) {
    // Lengths 0 to 40 reach five whole steps of eight bytes and, for each number of steps below
    // five, all the remainders from 0 to 7. Length 0 must agree as well, where no byte is taken
    // in.
    for (std::size_t n = 0; n <= 40; ++n) {
      const std::span<const uint8_t> part(bytes.data(), n);
      EXPECT_EQ(dwg_crc16(seed, part), orvane::testing::crc16(seed, part)) << n;
    }
    // 5,000 bytes are 625 whole steps with nothing left over, a long run that the short lengths
    // above do not reach.
    EXPECT_EQ(dwg_crc16(seed, bytes), orvane::testing::crc16(seed, bytes));
  }
}

// These are failures that end the extraction even though the layout itself was read. Each one
// starts from a freshly opened file, so a changed page map does not carry over to the next.
TEST(SectionExtraction, R2004PageFailures) {
  PagedFixture f;
  Opened o = open(f.paged.bytes);
  EXPECT_EQ(extract_error(o, "AcDb:Nothing").to_string(),
            "Parse error: Section 'AcDb:Nothing' not found in AC18 file");

  Opened missing = open(f.paged.bytes);
  missing.state.page_map.erase(1);
  EXPECT_EQ(extract_error(missing, "AcDb:Header").to_string(),
            "Parse error: AC18 page 1 not found in page records for section 'AcDb:Header'");

  Opened beyond = open(f.paged.bytes);
  // Leaves 10 bytes for a page header of 32, so the read fails on the header, before any page data
  // is asked for.
  beyond.state.page_map[1].offset = f.paged.bytes.size() - 10;
  EXPECT_EQ(extract_error(beyond, "AcDb:Header").kind, ErrorKind::Io) << "a page header past the end";

  // The page map gives the last objects page (page 4) room for data that runs past the end.
  std::vector<uint8_t> long_data = f.paged.bytes;
  orvane::testing::patch_ac18_page_header(long_data, f.objects_page(2), 9'999'999, 2 * 0x7400);
  Opened cut = open(long_data);
  // Without the larger size in the page map, the claim would be cut to the page's own range and
  // end in a note. The claim is also kept just under 10,000,000, since a size above that is
  // reported as invalid and the page is skipped, so neither way would reach the end of the file.
  cut.state.page_map.at(4).size = 32 + 9'999'999;
  EXPECT_EQ(extract_error(cut, "AcDb:AcDbObjects").kind, ErrorKind::Io) << "page data past the end";
  EXPECT_EQ(cut.input.position, long_data.size());
}

// The page-damage notes and diagnostics that one extraction left: every note a warning, every one
// with its diagnostic of the given code in the section's stage.
std::vector<std::string> damage_reported(const Opened& o, std::size_t notes_before, const char* code,
                                         DiagnosticCategory stage) {
  std::vector<std::string> texts;
  for (std::size_t i = notes_before; i < o.input.notes.entries.size(); ++i) {
    const ReaderNote& note = o.input.notes.entries[i];
    EXPECT_EQ(note.kind, kNoteLevelFailure) << note.text;
    texts.push_back(note.text);
  }
  // The diagnostics are counted from the start, unlike the notes, so the caller must come with a
  // file whose opening left no diagnostic and must have extracted only once since then.
  EXPECT_EQ(o.input.diagnostics.size(), texts.size());
  // Bounded by both lists, because the EXPECT above does not stop the function when their sizes
  // differ.
  for (std::size_t i = 0; i < o.input.diagnostics.size() && i < texts.size(); ++i) {
    const Diagnostic& d = o.input.diagnostics.entries[i];
    EXPECT_EQ(d.code, code);
    EXPECT_EQ(d.category, stage);
    EXPECT_EQ(d.message, texts[i]);
  }
  return texts;
}

// Each case rewrites the header of the second objects page (page 3) and leaves the others alone.
// The extraction still succeeds in normal mode, and both the bytes and the exact list of reports
// are compared. No checksum report is expected, so a patched header has to pass its own checksum.
TEST(SectionExtraction, R2004PagesThatCannotBeReadAsWrittenAreDamage) {
  PagedFixture f;
  const uint64_t objects_size = f.objects.size();
  // The bytes that the page map gives objects page i after its 32-byte page header. It is taken
  // from the undamaged file; i + 2 turns the index into a page number, so index 1 looks up page 3.
  const auto data_size = [&](std::size_t i) {
    const Opened probe = open(f.paged.bytes);
    return static_cast<uint32_t>(probe.state.page_map.at(static_cast<int32_t>(i + 2)).size - 32);
  };
  struct Case {
    std::function<void(std::vector<uint8_t>&)> damage;
    std::vector<std::string> reports;
    std::function<void(std::vector<uint8_t>&)> expect;  // the section's bytes from the objects
    const char* why;
  };
  // What remains when page 3 is not placed: bytes 29,696 to 59,392 stay at the zeros the section's
  // buffer starts with, while the pages around them keep theirs.
  const auto zero_second_page = [](std::vector<uint8_t>& want) {
    std::fill(want.begin() + 0x7400, want.begin() + 2 * 0x7400, 0);
  };
  const Case cases[] = {
      {[&](auto& file) { orvane::testing::patch_ac18_page_header(file, f.objects_page(1), 0, 0x7400); },
       {"AC18: Invalid compressed size 0 for page 3 in section 'AcDb:AcDbObjects'",
        "AC18: no page of section 'AcDb:AcDbObjects' covers bytes 29696..59392 (29696 bytes); they stay "
        "zero"},
       zero_second_page,
       "a page without data keeps its range zero"},
      {[&](auto& file) {
         orvane::testing::patch_ac18_page_header(file, f.objects_page(1), 0xFFFFFFFF, 0x7400);
       },
       {"AC18: Invalid compressed size -1 for page 3 in section 'AcDb:AcDbObjects'",
        "AC18: no page of section 'AcDb:AcDbObjects' covers bytes 29696..59392 (29696 bytes); they stay "
        "zero"},
       zero_second_page,
       "a data size above 10,000,000 (0xFFFFFFFF shows as -1)"},
      {[&](auto& file) {
         // 89,165 is the size of the section, so this start is the first value that is refused; a
         // page must begin below the size to hold any of its bytes.
         orvane::testing::patch_ac18_page_header(file, f.objects_page(1), data_size(1), objects_size);
       },
       {"AC18: page 3 in section 'AcDb:AcDbObjects' starts at 89165, not below the section's size 89165; "
        "the page is skipped",
        "AC18: no page of section 'AcDb:AcDbObjects' covers bytes 29696..59392 (29696 bytes); they stay "
        "zero"},
       zero_second_page,
       "a start offset at the end of the section"},
      {[&](auto& file) {
         // Claims 100 bytes more than the page has. The claim is cut back, so the page still
         // decodes fully and the section equals what was written; the damage shows in the report
         // alone.
         orvane::testing::patch_ac18_page_header(file, f.objects_page(1), data_size(1) + 100, 0x7400);
       },
       {"AC18: page 3 in section 'AcDb:AcDbObjects' claims " + std::to_string(data_size(1) + 100) +
        " data bytes where the page map gives it " + std::to_string(data_size(1)) + "; only those are read"},
       [](std::vector<uint8_t>&) {},
       "data reaching over the next page is cut to the page's own"},
      {[&](auto& file) { orvane::testing::patch_ac18_page_header(file, f.objects_page(1), data_size(1), 0); },
       {"AC18: pages 3 and 2 of section 'AcDb:AcDbObjects' both cover bytes 0..29696; page 3, later in the "
        "section's list, overwrites them",
        "AC18: no page of section 'AcDb:AcDbObjects' covers bytes 29696..59392 (29696 bytes); they stay "
        "zero"},
       [&](std::vector<uint8_t>& want) {
         // Page 3 now lands at offset 0, after page 2 in the section's list, so the first range
         // holds the bytes of the second page and the second range has no page left to fill it.
         std::copy_n(f.objects.begin() + 0x7400, 0x7400, want.begin());
         std::fill(want.begin() + 0x7400, want.begin() + 2 * 0x7400, 0);
       },
       "a page placed over an earlier one wins over it"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    std::vector<uint8_t> file = f.paged.bytes;
    c.damage(file);
    Opened o = open(file);
    // Opening a file may leave notes of its own, so the reports of the extraction are taken from
    // this count on.
    const std::size_t notes_before = o.input.notes.entries.size();
    Result<std::vector<uint8_t>> got = extract(o, "AcDb:AcDbObjects");
    ASSERT_TRUE(got.has_value()) << got.error().to_string();
    std::vector<uint8_t> want = f.objects;
    c.expect(want);
    EXPECT_EQ(*got, want);
    EXPECT_EQ(damage_reported(o, notes_before, "page-damaged", DiagnosticCategory::Objects), c.reports);
  }
}

// Pages place their bytes by start offset: two that fill the same bytes lose what the first held,
// and bytes that no page fills stay zero. Each is noted (a stretch of up to 64 bytes without a
// page is not: writers leave out the pages of tiny zero sections).
TEST(SectionExtraction, R2004PagesThatOverlapOrLeaveGapsAreDamage) {
  // Two seeds, so that in an overlap the result shows which page wrote last.
  const std::vector<uint8_t> first = pattern(1000, 60);
  const std::vector<uint8_t> second = pattern(1000, 61);
  const std::string of = " of section 'AcDb:AcDbObjects' ";
  struct Case {
    uint64_t second_start;
    std::vector<std::string> reports;
    const char* why;
  };
  // The section has 2,000 bytes, and its first page fills 0 to 1,000. A start of 1,064 leaves a
  // gap of exactly 64 bytes, the longest that is not reported, while 1,100 leaves 100 and is. A
  // start of 500 overlaps 500 to 1,000 and ends at 1,500, which leaves 500 bytes without a page.
  const Case cases[] = {
      {1000, {}, "side by side"},
      {1064, {}, "a gap of 64 bytes"},
      {0,
       {"AC18: pages 2 and 1" + of +
            "both cover bytes 0..1000; page 2, later in the section's list, overwrites them",
        "AC18: no page" + of + "covers bytes 1000..2000 (1000 bytes); they stay zero"},
       "the same start"},
      {500,
       {"AC18: pages 2 and 1" + of +
            "both cover bytes 500..1000; page 2, later in the section's list, overwrites them",
        "AC18: no page" + of + "covers bytes 1500..2000 (500 bytes); they stay zero"},
       "half overlap"},
      {1100,
       {"AC18: no page" + of + "covers bytes 1000..1100 (100 bytes); they stay zero"},
       "a gap of 100 bytes"},
  };
  for (const bool compressed : {true, false}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.why) + (compressed ? ", compressed" : ", stored"));
      orvane::testing::PagedRawSection section;
      section.name = "AcDb:AcDbObjects";
      section.compressed = compressed;
      section.page_size = 1000;
      section.size = 2000;
      for (const auto* page : {&first, &second}) {
        // A stored page goes into the file as it is; a compressed one is wrapped in a stream that
        // holds it as one literal run. The expected bytes and reports are the same for both.
        section.pages.push_back(compressed ? orvane::testing::ac18_literal_stream(*page) : *page);
      }
      section.start_offsets = {0, c.second_start};
      Opened o = open(orvane::testing::write_paged_file("AC1018", 30, {section}).bytes);
      const std::size_t notes_before = o.input.notes.entries.size();
      Result<std::vector<uint8_t>> got = extract(o, "AcDb:AcDbObjects");
      ASSERT_TRUE(got.has_value()) << got.error().to_string();
      std::vector<uint8_t> want(2000, 0);
      std::copy(first.begin(), first.end(), want.begin());
      // Written after the first page, since the later page wins. The part beyond the section is
      // dropped: a second page at 1,064 gives 2,000 - 1,064 = 936 of its 1,000 bytes.
      std::copy_n(second.begin(), std::min<uint64_t>(1000, 2000 - c.second_start),
                  want.begin() + static_cast<std::ptrdiff_t>(c.second_start));
      EXPECT_EQ(*got, want);
      EXPECT_EQ(damage_reported(o, notes_before, "page-damaged", DiagnosticCategory::Objects), c.reports);
    }
  }
}

// Flips one bit, once in the page header and once in the page data. The wrong checksum is reported
// but is no reason to give up the page: with the header hit the section still comes out as
// written, with the data hit it comes out changed.
TEST(SectionExtraction, R2004ChecksumsThatDoNotMatchAreNotedAndTheReadGoesOn) {
  PagedFixture f;
  struct Case {
    uint64_t byte;  // flipped
    std::string report;
    bool data_changes;
  };
  const Case cases[] = {
      {f.objects_page(1), "Header of AC18 page 3 in section 'AcDb:AcDbObjects'", false},  // the page type
      {f.objects_page(1) + 32 + 500, "Data of AC18 page 3 in section 'AcDb:AcDbObjects'", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.report);
    std::vector<uint8_t> file = f.paged.bytes;
    file[c.byte] ^= 0x10;
    Opened o = open(file);
    const std::size_t notes_before = o.input.notes.entries.size();
    Result<std::vector<uint8_t>> got = extract(o, "AcDb:AcDbObjects");
    ASSERT_TRUE(got.has_value()) << got.error().to_string();
    EXPECT_EQ(*got != f.objects, c.data_changes);
    const std::vector<std::string> reports =
        damage_reported(o, notes_before, "checksum-mismatch", DiagnosticCategory::Objects);
    ASSERT_EQ(reports.size(), 1u);
    // Compares the text up to the checksum value, because the numbers after it depend on the
    // file's bytes.
    EXPECT_TRUE(reports[0].starts_with(c.report + ": CRC checksum mismatch: expected 0x")) << reports[0];
  }
  // The control case: an undamaged file leaves no diagnostic, so the reports above come from the
  // flipped bits and not from checksums that the test writer computes differently.
  Opened whole = open(f.paged.bytes);
  ASSERT_TRUE(extract(whole, "AcDb:AcDbObjects").has_value());
  EXPECT_TRUE(whole.input.diagnostics.empty()) << "the writer's checksums are the format's";
}

// Many small pages whose headers each claim the data up to the end of the file, so that every page
// would reach over all the pages after it: each is read within its own range.
TEST(SectionExtraction, R2004PagesOfACraftedFileReadOnlyTheirOwnRange) {
  constexpr std::size_t kPages = 200;
  const std::vector<uint8_t> objects = pattern(kPages * 64, 42);
  orvane::testing::PagedFileContents contents;
  contents.sections = {{"AcDb:AcDbObjects", objects, true, 64}};
  const orvane::testing::PagedFile paged = orvane::testing::write_paged_file(contents);
  std::vector<uint8_t> file = paged.bytes;
  for (std::size_t i = 0; i < kPages; ++i) {
    const uint64_t page = paged.data_page_offsets[0][i];
    // Claims all bytes from the end of this page's header to the end of the file, while the start
    // offset stays right at 64 bytes a page. If the claims were followed, the reading would grow
    // with the square of the number of pages.
    orvane::testing::patch_ac18_page_header(file, page, static_cast<uint32_t>(file.size() - page - 32),
                                            64 * i);
  }
  Opened o = open(file);
  const std::size_t notes_before = o.input.notes.entries.size();
  Result<std::vector<uint8_t>> got = extract(o, "AcDb:AcDbObjects");
  ASSERT_TRUE(got.has_value()) << got.error().to_string();
  EXPECT_EQ(*got, objects);
  const std::vector<std::string> reports =
      damage_reported(o, notes_before, "page-damaged", DiagnosticCategory::Objects);
  // One report for each page, the last one included, so even there the claim reaches past the
  // page's own range.
  ASSERT_EQ(reports.size(), kPages);
  EXPECT_TRUE(reports.back().ends_with("; only those are read")) << reports.back();
}

// Works on one opened file and edits its first section descriptor step by step. The edits add up,
// so the order matters: the page list stays empty after the first step, and the last step has to
// put the size back to 4.
TEST(SectionExtraction, R2004SizesFromTheFileAreChecked) {
  PagedFixture f;
  Opened o = open(f.paged.bytes);
  SectionDescriptor& header = o.state.sections[0];

  // Four bytes without any page are within the short stretches that writers leave out, so they
  // come back as zeros without an error.
  header.pages.clear();
  header.size = 4;
  Result<std::vector<uint8_t>> got = extract(o, "AcDb:Header");
  ASSERT_TRUE(got.has_value()) << "a small section without pages is zeros";
  EXPECT_EQ(*got, std::vector<uint8_t>(4, 0));

  // 3 * 29,696 = 89,088 bytes with an empty page list. The size is refused against what the pages
  // can supply, before a result of that size is returned.
  header.size = 3 * 0x7400;
  EXPECT_EQ(
      extract_error(o, "AcDb:Header").to_string(),
      "Invalid file format: AC18 section 'AcDb:Header' of size 89088 is larger than its pages can fill (0)");
  header.size = uint64_t{1} << 63;
  EXPECT_EQ(extract_error(o, "AcDb:Header").to_string(),
            "Invalid file format: Invalid AC18 size -9223372036854775808 of section 'AcDb:Header'");
  // A good size again, so that the page size of -1 is what the check stops at.
  header.size = 4;
  header.max_size = -1;
  EXPECT_EQ(extract_error(o, "AcDb:Header").to_string(),
            "Invalid file format: Invalid AC18 page size -1 of section 'AcDb:Header'");
}

TEST(SectionExtraction, R2004PageThatExpandsShortIsDamage) {
  PagedFixture f;
  // The second objects page keeps only the first half of its compressed data: it expands to less
  // than the page size, which would leave the rest of its range zero without a word.
  std::vector<uint8_t> file = f.paged.bytes;
  // The page's data size in the undamaged file, from page number 3 and without the 32-byte page
  // header.
  const uint32_t data_size = static_cast<uint32_t>(open(f.paged.bytes).state.page_map.at(3).size - 32);
  orvane::testing::patch_ac18_page_header(file, f.objects_page(1), data_size / 2, 0x7400);
  // Finds how many bytes come before the literal run in a stream for a full page: the stream's
  // length less the 29,696 literal bytes and one more byte that follows them.
  const std::size_t run_head =
      orvane::testing::ac18_literal_stream(std::vector<uint8_t>(0x7400)).size() - 0x7400 - 1;
  // In a literal run each stored byte gives one byte of output, so the half that is kept expands
  // to its length less the bytes before the run.
  const std::size_t expanded = data_size / 2 - run_head;
  const std::string shortfall =
      "AC18 page 3 of section 'AcDb:AcDbObjects' expands to " + std::to_string(expanded) + " of 29696 bytes";

  Opened normal = open(file);
  EXPECT_EQ(extract_error(normal, "AcDb:AcDbObjects").to_string(), "Decompression error: " + shortfall);

  // In fail-safe mode the same damage no longer ends the extraction: the bytes that did expand are
  // kept, the rest of the page's range stays zero, and the shortfall becomes one warning note with
  // a matching diagnostic.
  Opened safe = open(file, true);
  Result<std::vector<uint8_t>> got = extract(safe, "AcDb:AcDbObjects");
  ASSERT_TRUE(got.has_value()) << got.error().to_string();
  std::vector<uint8_t> want = f.objects;
  std::fill(want.begin() + 0x7400 + static_cast<std::ptrdiff_t>(expanded), want.begin() + 2 * 0x7400, 0);
  EXPECT_EQ(*got, want);
  EXPECT_EQ(safe.input.notes.entries.back().text,
            "Failsafe: " + shortfall + "; the rest of its range stays zero");
  EXPECT_EQ(safe.input.notes.entries.back().kind, kNoteLevelFailure);
  ASSERT_EQ(safe.input.diagnostics.size(), 1u);
  EXPECT_EQ(safe.input.diagnostics.entries[0].code, "page-damaged");
  EXPECT_EQ(safe.input.diagnostics.entries[0].message, safe.input.notes.entries.back().text);
}

// An R2007 file with one section for each page form in use. Page numbers run through the sections
// in order: 1 for the header, 2 to 4 for the objects, 5 for the preview and 6 for the classes.
// Tests name pages by these numbers, so a section put in front or a changed size shifts them.
struct R2007Fixture {
  orvane::testing::R2007FileContents contents;
  std::vector<uint8_t> objects = pattern(0x7400 * 2 + 300, 50);

  R2007Fixture() {
    contents.sections = {r2007_section("AcDb:Header", pattern(120, 51), Ac21PageForm::Literal),
                         r2007_section("AcDb:AcDbObjects", objects, Ac21PageForm::Literal),
                         r2007_section("AcDb:Preview", pattern(200, 52), Ac21PageForm::Stored),
                         r2007_section("AcDb:Classes", pattern(200, 53), Ac21PageForm::Coded)};
  }
  // Builds the file from the contents as they are at the call, so a test changes the contents
  // first and writes afterwards.
  std::vector<uint8_t> write() const { return orvane::testing::write_r2007_file(contents).bytes; }
};

TEST(SectionExtraction, R2007UnknownSection) {
  R2007Fixture f;
  Opened o = open(f.write());
  EXPECT_EQ(extract_error(o, "AcDb:Nothing").to_string(),
            "Parse error: Section 'AcDb:Nothing' not found in file");
}

// The same file in both modes. Normal mode fails at the missing page and adds no note; fail-safe
// mode leaves the page's range at zero and goes on with the third page.
TEST(SectionExtraction, R2007MissingPageIsSkippedOnlyInFailSafeMode) {
  R2007Fixture f;
  f.contents.page_ids_missing_from_map = {3};  // the objects' second page
  Opened normal = open(f.write());
  const std::size_t notes_before = normal.input.notes.entries.size();
  EXPECT_EQ(extract_error(normal, "AcDb:AcDbObjects").to_string(),
            "Parse error: Page 3 not found in page map");
  EXPECT_EQ(normal.input.notes.entries.size(), notes_before);

  Opened safe = open(f.write(), true);
  Result<std::vector<uint8_t>> got = extract(safe, "AcDb:AcDbObjects");
  ASSERT_TRUE(got.has_value()) << got.error().to_string();
  std::vector<uint8_t> want = f.objects;
  std::fill(want.begin() + 0x7400, want.begin() + 2 * 0x7400, 0);
  EXPECT_EQ(*got, want);
  const auto& notes = safe.input.notes.entries;
  // The last two notes are read in order: a warning for the skipped page, then an informational
  // one that counts the skipped pages. The size is asserted first so that both indexes exist.
  ASSERT_GE(notes.size(), 2u);
  EXPECT_EQ(notes[notes.size() - 2].text,
            "Failsafe: skipped corrupt page 3 in section 'AcDb:AcDbObjects': page 3 not found in page map");
  EXPECT_EQ(notes[notes.size() - 2].kind, kNoteLevelFailure);
  EXPECT_EQ(notes.back().text, "Failsafe: 1 of 3 pages skipped in section 'AcDb:AcDbObjects'");
  EXPECT_EQ(notes.back().kind, kNoteLevelInfo);
}

// Notes show a name of any length cut to a few hundred bytes, at a character's start; the
// diagnostic's section keeps the whole name.
TEST(SectionExtraction, NotesShowALongSectionNameCut) {
  const std::string long_name(600, 'x');
  std::string e_acute;
  // 300 characters of two bytes each, 600 bytes in all, so that a cut at a fixed byte can fall in
  // the middle of a character.
  for (int i = 0; i < 300; ++i) e_acute += "\xC3\xA9";
  EXPECT_EQ(quoted_name("AcDb:Header"), "'AcDb:Header'");
  // 256 bytes is the longest name shown whole. Beyond that the name is cut and a UTF-8 ellipsis of
  // three bytes is put after it, outside the 256.
  EXPECT_EQ(quoted_name(std::string(256, 'x')), "'" + std::string(256, 'x') + "'");
  EXPECT_EQ(quoted_name(long_name), "'" + std::string(256, 'x') + "\xE2\x80\xA6'");
  // "A" and 127 two-byte characters fill 255 bytes; the 128th would cross byte 256.
  EXPECT_EQ(quoted_name("A" + e_acute), "'A" + e_acute.substr(0, 254) + "\xE2\x80\xA6'");

  R2007Fixture f;
  const std::string name = "AcDb:" + long_name;
  f.contents.sections[1].name = name;
  f.contents.page_ids_missing_from_map = {3};  // the long-named section's second page
  Opened safe = open(f.write(), true);
  ASSERT_TRUE(extract(safe, name).has_value());
  // The prefix takes 5 of the 256 bytes, which leaves 251 for the rest of the name.
  const std::string shown = "'AcDb:" + std::string(251, 'x') + "\xE2\x80\xA6'";
  const auto& notes = safe.input.notes.entries;
  ASSERT_GE(notes.size(), 2u);
  EXPECT_EQ(notes[notes.size() - 2].text,
            "Failsafe: skipped corrupt page 3 in section " + shown + ": page 3 not found in page map");
  ASSERT_FALSE(safe.input.diagnostics.empty());
  EXPECT_EQ(safe.input.diagnostics.entries.back().section, name);
}

TEST(SectionExtraction, R2007PageFailures) {
  R2007Fixture f;
  struct Case {
    std::function<void(orvane::testing::R2007FileContents&)> damage;
    std::function<void(DwgContainerState&, uint64_t file_size)> move;
    const char* section;
    int64_t page;
    const char* error;      // normal mode
    const char* skip_text;  // fail-safe note after the section name
  };
  // Puts a page so that it starts the given number of bytes before the end of the file. Page
  // offsets count from 0x480, so that is taken off: in a file of 64,082 bytes, 100 from the end is
  // file offset 63,982, where the 200 bytes of the preview do not fit.
  const auto move_page = [](int32_t id, uint64_t from_end) {
    return [id, from_end](DwgContainerState& s, uint64_t size) {
      s.page_map[id].offset = size - 0x480 - from_end;
    };
  };
  // The length of a single literal run in its extended form: 0xFF adds 255, and the pair 0xD1
  // 0x02, low byte first, is 721. All 999 bytes follow in the stream, so the input is complete,
  // and what the run overflows is the page of 120 bytes.
  std::vector<uint8_t> long_literal = {0x0F, 0xFF, 0xD1, 0x02};  // 23 + 255 + 721 = 999 bytes
  long_literal.resize(4 + 999, 1);
  const Case cases[] = {
      {nullptr, move_page(5, 100), "AcDb:Preview", 5,
       "IO error: failed to fill whole buffer (200 bytes wanted at offset 63982 of 64082)",
       "IO error: failed to fill whole buffer (200 bytes wanted at offset 63982 of 64082)"},
      {[](auto& contents) { contents.sections[0].declared_page_compressed_size = 0; }, nullptr, "AcDb:Header",
       1, "Invalid file format: Invalid page buffer size: 0 (compressed=0, factor=1, aligned=0)",
       "Invalid file format: Invalid page buffer size: 0 (compressed=0, factor=1, aligned=0)"},
      {[&](auto& contents) { contents.sections[0].compressed_stream = long_literal; }, nullptr, "AcDb:Header",
       1, "Decompression error: AC21 page 1 of section 'AcDb:Header': compressed data runs past its buffers",
       "Decompression error: compressed data runs past its buffers"},
  };
  for (const Case& c : cases) {
    // A new fixture for each case, since the damage is written into its contents and would
    // otherwise remain for the next one.
    R2007Fixture fixture;
    if (c.damage) c.damage(fixture.contents);
    const std::vector<uint8_t> file = fixture.write();
    for (const bool fail_safe : {false, true}) {
      SCOPED_TRACE(std::string(c.error) + (fail_safe ? " (fail-safe)" : ""));
      Opened o = open(file, fail_safe);
      if (c.move) c.move(o.state, file.size());
      Result<std::vector<uint8_t>> got = extract(o, c.section);
      if (!fail_safe) {
        ASSERT_FALSE(got.has_value());
        EXPECT_EQ(got.error().to_string(), c.error);
        continue;
      }
      ASSERT_TRUE(got.has_value()) << got.error().to_string();
      const auto& section = *std::find_if(fixture.contents.sections.begin(), fixture.contents.sections.end(),
                                          [&](const auto& s) { return s.name == c.section; });
      // Each section damaged here has a single page, so skipping that page leaves the whole
      // section zero, at its full length.
      EXPECT_EQ(*got, std::vector<uint8_t>(section.bytes.size(), 0)) << "the page's place is zeros";
      const auto& notes = o.input.notes.entries;
      // The note before the last one, because the count of skipped pages comes after it.
      EXPECT_EQ(notes[notes.size() - 2].text, "Failsafe: skipped corrupt page " + std::to_string(c.page) +
                                                  " in section '" + c.section + "': " + c.skip_text);
    }
  }
}

// Two ways in which a page gives less than it declares. A claim that its compressed bytes cannot
// reach by any expansion is refused before decoding, and the page is skipped as a whole. A page
// that decodes but ends early keeps its 120 bytes in fail-safe mode and has zeros after them.
TEST(SectionExtraction, R2007PageThatCannotFillItsSizeIsDamage) {
  struct Case {
    std::function<void(orvane::testing::R2007Section&)> declare;
    std::function<void(DwgContainerState&)> damage;
    const char* error;      // normal mode
    const char* safe_note;  // fail-safe: the failure note; the header's bytes then end in zeros
    std::size_t kept;       // fail-safe: bytes of the header that are kept
  };
  const Case cases[] = {
      {[](auto& s) { s.declared_page_uncompressed_size = 16 * 1024 * 1024; },
       [](DwgContainerState& state) { state.page_map[1].size = 8; },
       "Invalid file format: AC21 page 1 declares 16777216 bytes, more than its 8 compressed bytes can "
       "expand to",
       "Failsafe: skipped corrupt page 1 in section 'AcDb:Header': Invalid file format: AC21 page 1 declares "
       "16777216 bytes, more than its 8 compressed bytes can expand to",
       0},
      {[](auto& s) {
         s.declared_page_uncompressed_size = 240;
         s.declared_size = 240;
       },
       nullptr, "Decompression error: AC21 page 1 of section 'AcDb:Header' expands to 120 of 240 bytes",
       "Failsafe: AC21 page 1 of section 'AcDb:Header' expands to 120 of 240 bytes; the rest of the page "
       "stays "
       "zero",
       120},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    R2007Fixture f;
    c.declare(f.contents.sections[0]);
    const std::vector<uint8_t> file = f.write();
    for (const bool fail_safe : {false, true}) {
      Opened o = open(file, fail_safe);
      if (c.damage) c.damage(o.state);
      Result<std::vector<uint8_t>> got = extract(o, "AcDb:Header");
      if (!fail_safe) {
        ASSERT_FALSE(got.has_value());
        EXPECT_EQ(got.error().to_string(), c.error);
        continue;
      }
      ASSERT_TRUE(got.has_value()) << got.error().to_string();
      const std::vector<uint8_t>& header = f.contents.sections[0].bytes;
      std::vector<uint8_t> want(header.begin(), header.begin() + static_cast<std::ptrdiff_t>(c.kept));
      // The expected length is the declared section size where a case sets one (240) and the
      // written size of 120 otherwise, so the kept bytes are filled up with zeros to that length.
      want.resize(f.contents.sections[0].declared_size.value_or(header.size()), 0);
      EXPECT_EQ(*got, want);
      const auto& notes = o.input.notes.entries;
      // Searched for in the whole list, since the two kinds of damage need not leave their note at
      // the same place.
      EXPECT_TRUE(std::any_of(notes.begin(), notes.end(), [&](const ReaderNote& n) {
        return n.text == c.safe_note && n.kind == kNoteLevelFailure;
      }));
    }
  }
}

// A page counts towards one section and one place in it. If it counted more often, a small file
// could justify a very large result by naming the same page many times. These errors hold in
// fail-safe mode as well, because they concern the size of the whole section and not one bad page.
TEST(SectionExtraction, PagesBackOneSectionOnce) {
  struct Case {
    bool r2007;
    std::function<void(DwgContainerState&)> damage;
    const char* section;
    const char* error;
  };
  // Returns a reference into the state, so that a case can edit the descriptor in place. The name
  // has to exist: the result of the search is used without a check.
  const auto pages_of = [](DwgContainerState& s, const char* name) -> SectionDescriptor& {
    return *std::find_if(s.sections.begin(), s.sections.end(), [&](const auto& d) { return d.name == name; });
  };
  const Case cases[] = {
      // As in a hostile file: one page listed 32 times, with a size and page size that 32 copies
      // of its expansion would fill.
      {false,
       [&](DwgContainerState& s) {
         SectionDescriptor& header = pages_of(s, "AcDb:Header");
         const uint64_t data_size = s.page_map.at(1).size - 32;
         header.pages.assign(32, header.pages[0]);
         header.max_size = 16 * 1024 * 1024;
         header.size = 32 * ac18_expansion_bound(data_size);
       },
       "AcDb:Header", "Invalid file format: AC18 page 1 is listed more than once in section 'AcDb:Header'"},
      {false,
       [&](DwgContainerState& s) {
         SectionDescriptor& objects = pages_of(s, "AcDb:AcDbObjects");
         // The page already belongs to the header section, so it adds nothing to what the objects
         // may claim, and the reader finds 0 bytes of backing although the page itself is sound.
         objects.pages = pages_of(s, "AcDb:Header").pages;
         objects.size = 0x7400;
       },
       "AcDb:AcDbObjects",
       "Invalid file format: AC18 section 'AcDb:AcDbObjects' of size 29696 is larger than its pages can fill "
       "(0)"},
      {true,
       [&](DwgContainerState& s) {
         SectionDescriptor& objects = pages_of(s, "AcDb:AcDbObjects");
         objects.pages.assign(3, objects.pages[0]);
         objects.size = 3 * 0x7400;
       },
       "AcDb:AcDbObjects",
       "Invalid file format: AC21 page 2 is listed more than once in section 'AcDb:AcDbObjects'"},
      {true,
       [&](DwgContainerState& s) {
         SectionDescriptor& objects = pages_of(s, "AcDb:AcDbObjects");
         objects.pages = pages_of(s, "AcDb:Header").pages;
         // The header's page holds exactly 120 bytes, so the size alone would be acceptable; the
         // refusal comes from the page belonging to another section.
         objects.size = 120;
       },
       "AcDb:AcDbObjects",
       "Invalid file format: AC21 section 'AcDb:AcDbObjects' of size 120 is larger than its pages can fill "
       "(0)"},
  };
  PagedFixture paged;
  R2007Fixture r2007;
  const std::vector<uint8_t> r2007_file = r2007.write();
  for (const Case& c : cases) {
    for (const bool fail_safe : {false, true}) {
      SCOPED_TRACE(std::string(c.error) + (fail_safe ? " (fail-safe)" : ""));
      // Opened again for each mode, because the damage is done to the state and must start from
      // the one that was read.
      Opened o = open(c.r2007 ? r2007_file : paged.paged.bytes, fail_safe);
      c.damage(o.state);
      EXPECT_EQ(extract_error(o, c.section).to_string(), c.error);
    }
  }
}

// Unlike a stored page that runs past the end, which is an error, a coded page may be cut short:
// the absent bytes are taken as zeros, in normal mode too.
TEST(SectionExtraction, R2007CodedPageCutByTheEndOfTheFileIsPaddedWithZeros) {
  R2007Fixture f;
  std::vector<uint8_t> file = f.write();
  // Copy the classes page (one codeword) to the end of the file, keeping only its first 150 bytes.
  Opened probe = open(file);
  // Page 6 is the only page of the classes. The map's offset counts from 0x480, which has to be
  // added to get a position in the file.
  const uint64_t page_at = 0x480 + probe.state.page_map.at(6).offset;
  const std::vector<uint8_t> head(file.begin() + page_at, file.begin() + page_at + 150);
  file.insert(file.end(), head.begin(), head.end());
  Opened o = open(file);
  // Points the page at the copy, so that exactly 150 bytes lie between its start and the end of
  // the file.
  o.state.page_map[6].offset = file.size() - 150 - 0x480;
  Result<std::vector<uint8_t>> got = extract(o, "AcDb:Classes");
  ASSERT_TRUE(got.has_value()) << got.error().to_string();
  std::vector<uint8_t> want = f.contents.sections[3].bytes;
  // With a single codeword there is no interleaving, and the page's first 150 bytes are the
  // section's first 150. The remaining 50 of its 200 bytes come out as zeros.
  std::fill(want.begin() + 150, want.end(), 0);
  EXPECT_EQ(*got, want);
}

// Bytes changed in the file header block, a system page or a data page: the Reed-Solomon code of
// the block or page corrects up to 8 bytes of a system codeword and 2 of a data codeword, with an
// informational note, so that every section reads as written; codewords damaged beyond that give a
// warning note and a "page-damaged" diagnostic. (A data codeword with more than two damaged bytes
// can lie within two bytes of another codeword; of eight such, some are always found.)
TEST(SectionExtraction, R2007DamageWithinTheCodesIsCorrected) {
  const R2007Fixture f;
  const orvane::testing::R2007File written = orvane::testing::write_r2007_file(f.contents);
  const int64_t second_objects_page = written.page_ids[1][1];
  const Opened probe = open(written.bytes);
  ASSERT_TRUE(probe.state.ac21_metadata.has_value());
  const Ac21Metadata& metadata = *probe.state.ac21_metadata;
  // Where a block's codewords lie: its first byte in the file, and how many codewords it has.
  struct Block {
    uint64_t at;
    uint64_t codewords;
  };
  // Works out a block's codewords as the reader has to: the compressed size is rounded up to a
  // multiple of 8, multiplied by the factor and divided by the k data bytes of a codeword,
  // rounding up. For 200 bytes, a factor of 1 and k = 251 this is (200 + 250) / 251 = 1.
  const auto page_block = [&](int64_t id, uint64_t compressed, uint64_t factor, uint64_t k) {
    const uint64_t aligned = (compressed + 7) & ~uint64_t{7};
    return Block{0x480 + probe.state.page_map.at(static_cast<int32_t>(id)).offset,
                 (aligned * factor + k - 1) / k};
  };
  const Block header{0x80, 3};
  // The page number, compressed size and factor of the section map come from the metadata of the
  // undamaged file. System pages have 239 data bytes in a codeword of 255, data pages 251, which
  // leaves 16 and 4 check bytes and so 8 and 2 correctable bytes.
  const Block section_map =
      page_block(static_cast<int64_t>(metadata.word(0xC0)), metadata.word(0xB0), metadata.word(0xD8), 239);
  const SectionPage& objects_page = probe.state.sections[1].pages[1];
  ASSERT_EQ(objects_page.page_number, second_objects_page);
  const Block objects = page_block(second_objects_page, objects_page.compressed_size, 1, 251);
  const std::string objects_name =
      "AC21 page " + std::to_string(second_objects_page) + " of section 'AcDb:AcDbObjects'";

  struct Case {
    Block block;
    uint64_t codewords_hit;           // the first ones of the block
    std::vector<unsigned> positions;  // the bytes hit in each (t, 0 .. 254)
    std::string note;                 // what the note begins with
    bool warning;
    const char* why;
  };
  // The counts in the notes follow from the hits: 8 bytes in 1 codeword, 8 in each of 2 is 16, and
  // 2 in each of 20 is 40. The first three cases hit positions on both sides of k, so damaged
  // check bytes are corrected and counted like data bytes.
  const Case cases[] = {
      {header,
       1,
       {0, 30, 60, 90, 120, 200, 238, 250},
       "AC1021 file header block: 8 damaged bytes in 1 of 3 codewords corrected",
       false,
       "eight bytes of the file header block's first codeword"},
      {section_map,
       2,
       {1, 2, 3, 4, 5, 6, 7, 240},
       "AC1021 section map: 16 damaged bytes in 2 of ",
       false,
       "eight bytes in each of two codewords of the section map"},
      {objects,
       20,
       {7, 252},
       objects_name + ": 40 damaged bytes in 20 of ",
       false,
       "two bytes in each of twenty codewords of a data page"},
      {objects,
       8,
       {20, 21, 22, 23, 24, 25, 26, 27, 28, 29},
       objects_name + ": ",
       true,
       "ten bytes in each of eight codewords of a data page"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    std::vector<uint8_t> file = written.bytes;
    for (uint64_t j = 0; j < c.codewords_hit; ++j) {
      // Codewords are interleaved: byte t of codeword j lies at the block's start + j + t times
      // the number of codewords. In the header block, byte 30 of codeword 0 is at 0x80 + 30 * 3 =
      // 218. The value XORed in would be zero only for t = 165, which no case uses, so each hit
      // changes its byte.
      for (const unsigned t : c.positions)
        file[c.block.at + j + t * c.block.codewords] ^= static_cast<uint8_t>(0xA5 ^ t);
    }
    Opened o = open(file);
    for (const auto& section : f.contents.sections) {
      Result<std::vector<uint8_t>> got = extract(o, section.name);
      ASSERT_TRUE(got.has_value()) << section.name << ": " << got.error().to_string();
      // Beyond the limit of the code the damaged bytes stay in the section, so its content is not
      // compared; the extraction must still succeed.
      if (!c.warning) {
        EXPECT_EQ(*got, section.bytes) << section.name;
      }
    }
    const uint8_t kind = c.warning ? kNoteLevelFailure : kNoteLevelInfo;
    // Searches all notes and not just those of the extractions, because damage to the file header
    // block and the section map is met while the file is opened.
    const auto note =
        std::find_if(o.input.notes.entries.begin(), o.input.notes.entries.end(),
                     [&](const ReaderNote& n) { return n.kind == kind && n.text.starts_with(c.note); });
    ASSERT_NE(note, o.input.notes.entries.end());
    if (!c.warning) {
      // Corrected damage has lost nothing, so it leaves a note but no diagnostic.
      EXPECT_TRUE(o.input.diagnostics.entries.empty());
      continue;
    }
    ASSERT_EQ(o.input.diagnostics.entries.size(), 1u);
    EXPECT_EQ(o.input.diagnostics.entries[0].code, "page-damaged");
    EXPECT_EQ(o.input.diagnostics.entries[0].message, note->text);
    EXPECT_NE(note->text.find("codewords are damaged beyond what the Reed-Solomon code corrects"),
              std::string::npos);
  }
}

// Sets false sizes on the header section, whose one page holds 120 bytes. Fail-safe mode is on to
// show that it does not soften an impossible size: those cases still end in an invalid-format
// error.
TEST(SectionExtraction, R2007SectionSizes) {
  struct Case {
    std::function<void(orvane::testing::R2007Section&)> declare;
    std::size_t want_size;  // 0: an invalid-format error
    const char* why;
  };
  const Case cases[] = {
      {[](auto& s) { s.declared_size = 50; }, 50, "an output longer than the size is cut"},
      {[](auto& s) { s.declared_size = 500; }, 120, "a shorter output is returned at its length"},
      {[](auto& s) { s.declared_size = uint64_t{1} << 63; }, 0, "a negative section size"},
      {[](auto& s) { s.declared_size = 8 * 1024 * 1024; }, 0, "a size that the page's 255 bytes cannot back"},
      {[](auto& s) { s.declared_page_uncompressed_size = uint64_t{1} << 63; }, 0, "a negative page size"},
      {[](auto& s) { s.declared_page_compressed_size = uint64_t{1} << 63; }, 0, "a negative compressed size"},
  };
  for (const Case& c : cases) {
    R2007Fixture f;
    c.declare(f.contents.sections[0]);
    Opened o = open(f.write(), true);
    Result<std::vector<uint8_t>> got = extract(o, "AcDb:Header");
    if (c.want_size == 0) {
      ASSERT_FALSE(got.has_value()) << c.why;
      EXPECT_EQ(got.error().kind, ErrorKind::InvalidFormat) << c.why;
      continue;
    }
    ASSERT_TRUE(got.has_value()) << c.why << ": " << got.error().to_string();
    EXPECT_EQ(*got, std::vector<uint8_t>(f.contents.sections[0].bytes.begin(),
                                         f.contents.sections[0].bytes.begin() + c.want_size))
        << c.why;
  }
}

// Names are not unique in a damaged or odd file. For both paged layouts the section listed first
// wins, and the seeds differ so that a mix-up would show.
TEST(SectionExtraction, FirstOfTwoEqualNamesIsUsed) {
  orvane::testing::PagedFileContents paged;
  paged.sections = {{"AcDb:Header", pattern(30, 60), true, 0x7400},
                    {"AcDb:Header", pattern(30, 61), true, 0x7400}};
  R2007Fixture r2007;
  r2007.contents.sections.push_back(r2007_section("AcDb:Header", pattern(30, 62), Ac21PageForm::Literal));
  Opened a = open(orvane::testing::write_paged_file(paged).bytes);
  Opened b = open(r2007.write());
  EXPECT_EQ(extract(a, "AcDb:Header").value(), paged.sections[0].bytes);
  EXPECT_EQ(extract(b, "AcDb:Header").value(), r2007.contents.sections[0].bytes);
}

// The allowance-cut reports that one extraction left, in order.
std::vector<std::string> cuts_reported(const Opened& o) {
  std::vector<std::string> texts;
  for (const Diagnostic& d : o.input.diagnostics.entries) {
    // Skips other diagnostics, so a cut can be counted even beside reports of damage.
    if (d.code != "allowance-cut") continue;
    EXPECT_EQ(d.category, DiagnosticCategory::Objects);
    texts.push_back(d.message);
  }
  return texts;
}

// Every section of a read takes its bytes, and the buffers its pages are decoded through, from the
// read's one allowance, here lowered to 1 MiB, whatever the file's size. With only part of it left, a located
// section keeps that many of its first bytes; an R2004 section too, and decodes only the pages that start in
// them (pages that overlap take what they write again as well); an R2007 section ends before the first page
// whose decoding is not left room for (a literal page of 29,696 bytes takes about three times that: its
// encoded, its de-interleaved and its decompressed bytes). A file of a few KB whose one page expands to 4 MB
// gets nothing of it. The cut is a warning note and an "allowance-cut" diagnostic, once: a second
// section the spent allowance cuts says nothing more.
TEST(SectionExtraction, SectionsShareTheReadsAllowance) {
  orvane::testing::LocatorFileContents locator;
  locator.header = pattern(300, 80);
  locator.classes = pattern(120, 81);
  locator.objects = pattern(5000, 82);
  locator.handles = pattern(700, 83);
  const PagedFixture paged;
  const R2007Fixture r2007;
  orvane::testing::PagedRawSection overlapping;
  overlapping.name = "AcDb:AcDbObjects";
  overlapping.page_size = 1000;
  overlapping.size = 2000;
  const std::vector<uint8_t> first_page = pattern(1000, 84);
  overlapping.pages = {orvane::testing::ac18_literal_stream(first_page),
                       orvane::testing::ac18_literal_stream(pattern(1000, 85))};
  overlapping.start_offsets = {0, 0};
  // What the overlapping section should hold: the first page's bytes and then zeros, since the
  // second page, at the same start, is never decoded.
  std::vector<uint8_t> first_page_alone = first_page;
  first_page_alone.resize(2000, 0);
  R2007Fixture expanding;
  // All zeros, so that the compressed page takes a few KB in the file while its 4,194,304 bytes
  // are four times the allowance of 1,048,576.
  const std::vector<uint8_t> four_mib(4 << 20, 0);
  expanding.contents.sections[1] =
      r2007_section("AcDb:AcDbObjects", four_mib, Ac21PageForm::Compressed, 4 << 20);
  struct Case {
    std::vector<uint8_t> file;
    std::vector<uint8_t> section;  // as written
    std::optional<uint64_t> left;  // of the allowance when the extraction starts; none: all of it
    uint64_t kept;
    std::string not_decoded;  // ", n of its pages not decoded", or empty
    const char* why;
  };
  // For the R2004 pages 29,706 bytes are left, so the second page, starting at 29,696, gives 10
  // bytes, and the pages at 59,392 and 89,088 start too late. For the overlap, 3,000 covers the
  // 2,000 of the section and 1,000 for the first page, with nothing over. For R2007, four page
  // sizes cover the three that the first page takes but not the second page.
  const Case cases[] = {
      {orvane::testing::write_locator_file(locator).bytes, locator.objects, 1000, 1000, "",
       "a located range is copied as far as the allowance goes"},
      {paged.paged.bytes, paged.objects, 0x7400 + 10, 0x7400 + 10, ", 2 of its pages not decoded",
       "R2004: the second page decodes its first 10 bytes, the last two pages start after them"},
      {orvane::testing::write_paged_file("AC1018", 30, {overlapping}).bytes, first_page_alone, 3000, 2000,
       ", 1 of its pages not decoded",
       "R2004: the section and its first page fit; the second page would write the first's bytes again"},
      {r2007.write(), r2007.objects, 4 * 0x7400, 0x7400, ", 2 of its pages not decoded",
       "R2007: the first page fits, the second does not"},
      {expanding.write(), four_mib, std::nullopt, 0, ", 1 of its pages not decoded",
       "R2007: one page of 4 MB from a file of a few KB"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    const uint64_t allowance = uint64_t{1} << 20;
    Opened o = open(c.file, false, allowance);
    // A reference to the input's own allowance, so the checks after the extraction see what it
    // charged.
    ReadAllowance& read = read_allowance(o.input);
    ASSERT_EQ(read.limit(), allowance);
    if (c.left) {
      // Spends all but the wanted rest. This is done after open because reading the header and the
      // maps has already drawn on the same allowance.
      ASSERT_TRUE(read.take(read.left() - *c.left));
    }
    Result<std::vector<uint8_t>> got = extract(o, "AcDb:AcDbObjects");
    ASSERT_TRUE(got.has_value()) << got.error().to_string();
    EXPECT_EQ(*got, std::vector<uint8_t>(c.section.begin(),
                                         c.section.begin() + static_cast<std::ptrdiff_t>(c.kept)));
    EXPECT_LE(read.charged(), allowance);
    // A cut does not make the extraction fail: the result is a shorter section, and this flag and
    // the report are what show that bytes are missing.
    EXPECT_TRUE(read.cut());
    (void)extract(o, "AcDb:AcDbObjects");
    EXPECT_EQ(cuts_reported(o),
              std::vector<std::string>{"Section 'AcDb:AcDbObjects' keeps " + std::to_string(c.kept) +
                                       " of its " + std::to_string(c.section.size()) + " bytes" +
                                       c.not_decoded + ": the read has reached its allowance of " +
                                       std::to_string(allowance) + " bytes for a file of " +
                                       std::to_string(c.file.size()) + " bytes; what follows is not read"});
  }
}

// Pages that a section lists after its end hold none of its bytes: they are not looked up, read or
// decoded, and one warning note counts them. A section of one page's size that lists three pages
// gives its first page, also in normal mode with its last page missing from the page map; sections
// that each list 40 more page ids, which the page map puts on one page of 29,696 bytes, decode none
// of them.
TEST(SectionExtraction, R2007PagesListedAfterTheEndOfTheirSectionAreNotRead) {
  R2007Fixture f;
  f.contents.sections[1].declared_size = 0x7400;
  // Page 4 lies after the declared end. In normal mode a lookup of it would end in an error, so
  // the success below shows that it is not looked up.
  f.contents.page_ids_missing_from_map = {4};  // the objects' third page
  Opened o = open(f.write());
  const std::size_t notes_before = o.input.notes.entries.size();
  Result<std::vector<uint8_t>> got = extract(o, "AcDb:AcDbObjects");
  ASSERT_TRUE(got.has_value()) << got.error().to_string();
  EXPECT_EQ(*got, std::vector<uint8_t>(f.objects.begin(), f.objects.begin() + 0x7400));
  EXPECT_EQ(damage_reported(o, notes_before, "page-damaged", DiagnosticCategory::Objects),
            std::vector<std::string>{"AC21: 2 of the 3 pages of section 'AcDb:AcDbObjects' are listed after "
                                     "its end (29696 bytes) and are not decoded"});

  std::vector<uint8_t> shared(0x7400, 0);
  // A short patterned start followed by zeros keeps the compressed page small, while decoding any
  // copy of it would cost the full 29,696 bytes.
  const std::vector<uint8_t> head = pattern(1000, 86);
  std::copy(head.begin(), head.end(), shared.begin());
  orvane::testing::R2007FileContents aliased;
  aliased.aliased_page =
      orvane::testing::R2007AliasedPage{orvane::testing::ac21_compressed_stream(shared), shared.size(), 40};
  aliased.sections = {r2007_section("AcDb:Header", pattern(64, 87), Ac21PageForm::Literal),
                      r2007_section("AcDb:Classes", pattern(64, 88), Ac21PageForm::Literal)};
  Opened a = open(orvane::testing::write_r2007_file(aliased).bytes);
  // What opening the file has charged, so that the check at the end counts the extractions alone.
  const uint64_t maps = read_allowance(a.input).charged();
  for (const auto& section : aliased.sections) {
    SCOPED_TRACE(section.name);
    Result<std::vector<uint8_t>> bytes = extract(a, section.name);
    ASSERT_TRUE(bytes.has_value()) << bytes.error().to_string();
    EXPECT_EQ(*bytes, section.bytes);
    // 41 is the section's own page and the 40 listed on the shared one. The 64 bytes end within
    // the first, so the other 40 are counted in a single note.
    EXPECT_EQ(a.input.notes.entries.back().text,
              "AC21: 40 of the 41 pages of section '" + section.name +
                  "' are listed after its end (64 bytes) and are not decoded");
  }
  // Both extractions together must cost less than one decoded copy of the shared page, so a single
  // needless decode would already fail here, even though the returned bytes would be right.
  EXPECT_LT(read_allowance(a.input).charged() - maps, shared.size())
      << "not one listed copy of the shared page is decoded";
}

}  // namespace
}  // namespace korvidan
