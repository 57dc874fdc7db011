// A corpus drawing with 64 KiB of its middle zeroed: every record whose own bytes were hit says so
// in a note of its own (a warning with a diagnostic when it could not be used or ran out of data,
// information when its fields ran past its data part), and no record that was not hit is named.
// An R2007 drawing with bytes changed in its coded pages: the pages' Reed-Solomon codes restore
// what they can, and warn of what they cannot.

#include <algorithm>
#include <charconv>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "korvidan/io/dwg/dwg_reader/file_header.h"
#include "korvidan/io/dwg/dwg_reader/read_dwg.h"
#include "korvidan/io/dwg/dwg_stream_readers/modular_chars.h"
#include "testing/corpus.h"
#include "testing/dwg_records.h"
#include "testing/model_dump.h"

namespace korvidan {
namespace damaged_records_corpus_test {

constexpr uint64_t kZeroed = 64 * 1024;

// The handles of the records whose bytes (size prefix and body) lie partly or wholly in
// [begin, end) of the file.
std::set<Handle> records_hit(const orvane::testing::DwgRecords& records, uint64_t begin, uint64_t end) {
  std::set<Handle> hit;
  const std::vector<uint8_t>& objects = records.reader.objects;
  for (const auto& [handle, offset] : records.reader.handle_map) {
    if (offset < 0 || static_cast<uint64_t>(offset) >= objects.size()) continue;
    const ModularRead size = read_modular_short(objects, static_cast<uint64_t>(offset));
    const uint64_t first = *records.objects_file_offset + static_cast<uint64_t>(offset);
    if (first < end && begin < first + size.length + size.value) hit.insert(handle);
  }
  return hit;
}

// The handle a note names ("... at handle 0x1A2B, ..."), if it names one.
std::optional<Handle> named_handle(std::string_view note) {
  constexpr std::string_view kAt = "at handle 0x";
  const std::size_t at = note.find(kAt);
  if (at == std::string_view::npos) return std::nullopt;
  Handle h = 0;
  const char* first = note.data() + at + kAt.size();
  const auto [end, error] = std::from_chars(first, note.data() + note.size(), h, 16);
  if (error != std::errc() || end == first) return std::nullopt;
  return h;
}

Result<DwgReadResult> read(const std::vector<uint8_t>& file) {
  DwgReadInput input;
  input.data = file;
  return read_dwg(std::move(input));
}

// Where the codewords of an R2007 file's coded pages lie: byte t of a codeword at `at` + t * `stride`
// (the page's codeword count), in the order of the section map.
struct Codeword {
  uint64_t at;
  uint64_t stride;
  std::string section;
};

std::vector<Codeword> coded_page_codewords(std::span<const uint8_t> file) {
  DwgReadInput input;
  input.data = file;
  const Result<DwgContainerState> state = read_dwg_file_header(input);
  std::vector<Codeword> out;
  if (!state) return out;
  for (const SectionDescriptor& section : state->sections) {
    if (section.encoding == 1) continue;  // stored pages carry no code
    for (const SectionPage& page : section.pages) {
      const uint64_t at = 0x480 + state->page_map.at(static_cast<int32_t>(page.page_number)).offset;
      const uint64_t codewords = (((page.compressed_size + 7) & ~uint64_t{7}) + 250) / 251;
      for (uint64_t j = 0; j < codewords; ++j) out.push_back({at + j, codewords, section.name});
    }
  }
  return out;
}

uint64_t warnings(const ReaderNotes& notes) {
  return static_cast<uint64_t>(
      std::count_if(notes.entries.begin(), notes.entries.end(),
                    [](const ReaderNote& n) { return n.kind == kNoteLevelFailure; }));
}

}  // namespace damaged_records_corpus_test

TEST(DamagedRecordsCorpus, ZeroedMiddleNamesEveryRecordItHit) {
  namespace t = damaged_records_corpus_test;
  const std::optional<std::filesystem::path> corpus = orvane::testing::corpus_dir();
  if (!corpus) GTEST_SKIP() << orvane::testing::kCorpusMissing;
  // An R2000 drawing: its objects lie in the file as stored, so the zeroed bytes are the records'.
  const std::optional<std::vector<uint8_t>> file =
      orvane::testing::read_file(*corpus / "dwg" / "example_2000.dwg");
  ASSERT_TRUE(file.has_value());
  const std::optional<orvane::testing::DwgRecords> records = orvane::testing::open_dwg_records(*file);
  ASSERT_TRUE(records.has_value() && records->objects_file_offset.has_value());

  const uint64_t begin = file->size() / 2 - t::kZeroed / 2;
  const uint64_t end = begin + t::kZeroed;
  std::vector<uint8_t> damaged = *file;
  std::fill(damaged.begin() + static_cast<std::ptrdiff_t>(begin),
            damaged.begin() + static_cast<std::ptrdiff_t>(end), uint8_t{0});
  // Records whose size or type was zeroed cannot be read at all; the one that reaches into the
  // zeros from before them keeps its head and loses its handles.
  const std::set<Handle> hit = t::records_hit(*records, begin, end);
  ASSERT_GT(hit.size(), 1u);

  const Result<DwgReadResult> clean = t::read(*file);
  const Result<DwgReadResult> read = t::read(damaged);
  ASSERT_TRUE(clean.has_value() && read.has_value());
  std::set<std::string> clean_notes;
  for (const ReaderNote& note : clean->document.notes.entries) clean_notes.insert(note.text);
  std::set<Handle> named;
  for (const ReaderNote& note : read->document.notes.entries) {
    if (clean_notes.contains(note.text)) continue;
    const std::optional<Handle> handle = t::named_handle(note.text);
    if (!handle) continue;
    named.insert(*handle);
    EXPECT_TRUE(hit.contains(*handle)) << "a record that was not hit is named: " << note.text;
  }
  for (const Diagnostic& d : read->summary.diagnostics) {
    ASSERT_TRUE(d.handle.has_value()) << d.code << ": " << d.message;
    EXPECT_TRUE(named.contains(*d.handle)) << d.message;
  }
  for (const Handle h : hit) EXPECT_TRUE(named.contains(h)) << "record " << h << " lost data silently";
}

// 34 bytes of example_2007.dwg changed, one in each of 34 codewords spread over its coded pages:
// each codeword corrects its byte, so the drawing reads as the clean one does, with informational
// notes only. Then ten bytes in each of eight codewords of the objects, more than their code
// corrects: a warning and a "page-damaged" diagnostic say so.
TEST(DamagedRecordsCorpus, R2007BytesChangedInCodedPagesAreCorrected) {
  namespace t = damaged_records_corpus_test;
  const std::optional<std::filesystem::path> corpus = orvane::testing::corpus_dir();
  if (!corpus) GTEST_SKIP() << orvane::testing::kCorpusMissing;
  const std::optional<std::vector<uint8_t>> file =
      orvane::testing::read_file(*corpus / "dwg" / "example_2007.dwg");
  ASSERT_TRUE(file.has_value());
  const std::vector<t::Codeword> codewords = t::coded_page_codewords(*file);
  ASSERT_GT(codewords.size(), 340u);
  const Result<DwgReadResult> clean = t::read(*file);
  ASSERT_TRUE(clean.has_value());
  const std::string clean_dump = orvane::testing::dump_document(clean->document);

  std::vector<uint8_t> damaged = *file;
  const std::size_t step = codewords.size() / 34;
  for (std::size_t i = 0; i < 34; ++i) {
    const t::Codeword& c = codewords[i * step];
    damaged[c.at + (i * 37 % 255) * c.stride] ^= 0x5A;
  }
  const Result<DwgReadResult> read = t::read(damaged);
  ASSERT_TRUE(read.has_value());
  EXPECT_EQ(orvane::testing::dump_document(read->document), clean_dump);
  EXPECT_EQ(t::warnings(read->document.notes), t::warnings(clean->document.notes));
  EXPECT_EQ(read->summary.diagnostics.size(), clean->summary.diagnostics.size());
  uint64_t corrected = 0;
  for (const ReaderNote& note : read->document.notes.entries) {
    if (note.text.find("corrected by the Reed-Solomon code") != std::string::npos) ++corrected;
  }
  EXPECT_GE(corrected, 5u) << "one note per page with corrected codewords";

  // Ten bytes in each of the first eight codewords of the objects section.
  std::vector<uint8_t> beyond = *file;
  const auto objects_codeword = std::find_if(codewords.begin(), codewords.end(), [](const t::Codeword& c) {
    return c.section == "AcDb:AcDbObjects";
  });
  ASSERT_GT(std::distance(objects_codeword, codewords.end()), 8);
  for (int j = 0; j < 8; ++j) {
    const t::Codeword& c = objects_codeword[j];
    for (unsigned byte = 100; byte < 110; ++byte) beyond[c.at + byte * c.stride] ^= 0xC3;
  }
  const Result<DwgReadResult> warned = t::read(beyond);
  ASSERT_TRUE(warned.has_value());
  EXPECT_GT(t::warnings(warned->document.notes), t::warnings(clean->document.notes));
  const auto damage = std::find_if(warned->summary.diagnostics.begin(), warned->summary.diagnostics.end(),
                                   [](const Diagnostic& d) { return d.code == "page-damaged"; });
  ASSERT_NE(damage, warned->summary.diagnostics.end());
  EXPECT_NE(damage->message.find("damaged beyond what the Reed-Solomon code corrects"), std::string::npos)
      << damage->message;
}

}  // namespace korvidan
