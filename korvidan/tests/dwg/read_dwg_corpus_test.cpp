// Every supported drawing of the corpus through read_dwg: no diagnostic, no failure note, an eighth
// of the least allowance at most, no more held than charged, every handle of its map framed with its
// own handle inside; header variables, classes, code page names,
// previews and summary texts against what is known of each drawing and against its DXF twin.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "korvidan/io/dwg/dwg_document_builder/build_context.h"
#include "korvidan/io/dwg/dwg_document_builder/build_document.h"
#include "korvidan/io/dwg/dwg_document_builder/record_jobs.h"
#include "korvidan/io/dwg/dwg_reader/file_header.h"
#include "korvidan/io/dwg/dwg_reader/read_dwg.h"
#include "korvidan/io/dwg/dwg_reader/section_extraction.h"
#include "korvidan/io/dwg/dwg_stream_readers/classes_reader.h"
#include "korvidan/io/dwg/dwg_stream_readers/header_reader.h"
#include "korvidan/io/dwg/dwg_stream_readers/object_reader/common_data.h"
#include "korvidan/io/dwg/note_text.h"
#include "korvidan/io/dxf/reader/code_reader.h"
#include "korvidan/io/dxf/reader/dxf_reader.h"
#include "korvidan/support/code_pages.h"
#include "korvidan/support/work_pool.h"
#include "testing/compressed_drawings.h"
#include "testing/corpus.h"
#include "testing/dwg_build_fixture.h"
#include "testing/dwg_container_writer.h"
#include "testing/dwg_model_space.h"
#include "testing/model_dump.h"
#include "testing/record_writer.h"

namespace korvidan {
namespace read_dwg_corpus_test {

bool is_older_than_r13(const std::string& name) {
  return name.starts_with("r9_") || name.starts_with("r11_") || name.starts_with("r2.10_");
}

std::vector<std::filesystem::path> corpus_drawings() {
  auto files = orvane::testing::corpus_files("dwg", ".dwg");
  for (auto& path : orvane::testing::corpus_files("big", ".dwg")) files.push_back(std::move(path));
  return files;
}

Result<DwgReadResult> read_file(const std::vector<unsigned char>& bytes, bool fail_safe = false) {
  DwgReadInput input;
  input.data = bytes;
  input.fail_safe = fail_safe;
  return read_dwg(std::move(input));
}

// Frames every handle of the file's map apart from the driver: the count of handles that frame
// with their own handle inside equal to the key, and the total.
std::pair<uint64_t, uint64_t> frame_every_handle(const std::vector<unsigned char>& bytes) {
  DwgReadInput input;
  input.data = bytes;
  Result<DwgContainerState> state = read_dwg_file_header(input);
  if (!state) return {0, 0};
  Result<std::vector<uint8_t>> handles = read_sections_parallel(input, "AcDb:Handles", *state);
  Result<std::vector<uint8_t>> objects = read_sections_parallel(input, "AcDb:AcDbObjects", *state);
  if (!handles || !objects) return {0, 0};
  ObjectMap map = read_object_map(*handles);
  map.subtract_from_offsets(state->objects_base);
  const DwgVersion version = from_code<DwgVersion>(state->version_code).value_or(DwgVersion::Unknown);
  Result<ObjectReader> reader =
      ObjectReader::create(std::move(*objects), version, std::move(map), TextEncoding());
  if (!reader) return {0, 0};
  uint64_t good = 0;
  for (const auto& [handle, offset] : reader->handle_map) {
    auto framed = open_object_record(*reader, offset);
    if (!framed) continue;
    const ObjectHeader header = read_handle_and_eed(*reader, framed->second, framed->first);
    if (header.handle == handle) ++good;
  }
  return {good, reader->handle_map.size()};
}

TEST(ReadDwgCorpus, EveryDrawingReadsWholeAndFramesEveryHandle) {
  const auto files = corpus_drawings();
  if (files.empty()) GTEST_SKIP() << orvane::testing::kCorpusMissing;
  // Handle counts of drawings whose map was counted apart from this reader.
  const std::map<std::string, uint64_t> known_counts = {
      {"2000_entities-2d.dwg", 74}, {"sample_2000.dwg", 61},  {"example_2000.dwg", 750},
      {"example_r13.dwg", 5785},    {"example_r14.dwg", 832}, {"big200k_r2000.dwg", 200114},
  };
  for (const auto& path : files) {
    const std::string name = path.filename().string();
    SCOPED_TRACE(name);
    const auto bytes = orvane::testing::read_file(path);
    ASSERT_TRUE(bytes.has_value());
    Result<DwgReadResult> read = read_file(*bytes);
    if (is_older_than_r13(name)) {
      ASSERT_FALSE(read.has_value());
      EXPECT_EQ(read.error().kind, ErrorKind::UnsupportedVersion);
      continue;
    }
    ASSERT_TRUE(read.has_value()) << read.error().to_string();
    const DwgReadSummary& summary = read->summary;
    for (const Diagnostic& d : summary.diagnostics) ADD_FAILURE() << d.code << ": " << d.message;
    EXPECT_EQ(summary.failure_note_count, 0u);
    EXPECT_TRUE(summary.objects_decoded);
    EXPECT_EQ(summary.records_skipped, 0u);
    EXPECT_GT(summary.records_built, 0u);
    EXPECT_EQ(summary.sections_extracted, 2u);
    // The read's allowance is what the process may hold, far above what any drawing needs; what the
    // document holds beyond a new document's is within what the read charged.
    EXPECT_FALSE(summary.allowance_cut);
    EXPECT_EQ(summary.allowance_limit, process_read_allowance());
    EXPECT_LE(summary.allowance_charged, kReadAllowanceLeastBytes / 8);
    EXPECT_LE(orvane::testing::held_bytes(read->document).total(),
              orvane::testing::held_bytes(Document::with_version(read->document.version)).total() +
                  summary.allowance_charged);
    const auto [framed, total] = frame_every_handle(*bytes);
    EXPECT_EQ(framed, total);
    EXPECT_EQ(total, summary.handle_count);
    std::printf("[ corpus ] %-28s %s handles=%llu\n", name.c_str(), summary.version_text.c_str(),
                static_cast<unsigned long long>(summary.handle_count));
    if (const auto known = known_counts.find(name); known != known_counts.end()) {
      EXPECT_EQ(summary.handle_count, known->second);
    }
    if (name == "big200k_r2000.dwg") {
      // The drawing of the big DXF, converted: 25,000 entities of each of its eight kinds.
      const std::map<std::string, std::size_t> kinds = {
          {"ARC", 25000},  {"CIRCLE", 25000},     {"ELLIPSE", 25000}, {"INSERT", 25000},
          {"LINE", 25000}, {"LWPOLYLINE", 25000}, {"SPLINE", 25000},  {"TEXT", 25000}};
      EXPECT_EQ(orvane::testing::dwg_model_space_counts(read->document), kinds);
    }
  }
}

// The code page names the file headers give.
std::string expected_code_page(const std::string& name) {
  if (name == "2000_entities-2d.dwg" || name == "2000_entities-3d.dwg") return "ANSI_1250";
  if (name == "2000_PolyLine2D.dwg") return "ANSI_1251";
  return "ANSI_1252";
}

enum class ExpectedPreview { None, Bmp, Png };

ExpectedPreview expected_preview(const std::string& name) {
  if (name == "example_2013.dwg" || name == "example_2018.dwg" || name == "sample_2018.dwg") {
    return ExpectedPreview::Png;
  }
  if (name == "2000_PolyLine2D.dwg" || name.starts_with("2018_") || name == "big200k_r2000.dwg") {
    return ExpectedPreview::None;
  }
  return ExpectedPreview::Bmp;
}

bool has_replacement_character(const std::string& text) {
  return text.find("\xEF\xBF\xBD") != std::string::npos;
}

TEST(ReadDwgCorpus, CodePagesPreviewsAndSummaryTexts) {
  const auto files = corpus_drawings();
  if (files.empty()) GTEST_SKIP() << orvane::testing::kCorpusMissing;
  int bmp = 0;
  int png = 0;
  int none = 0;
  for (const auto& path : files) {
    const std::string name = path.filename().string();
    if (is_older_than_r13(name)) continue;
    SCOPED_TRACE(name);
    const auto bytes = orvane::testing::read_file(path);
    ASSERT_TRUE(bytes.has_value());
    Result<DwgReadResult> read = read_file(*bytes);
    ASSERT_TRUE(read.has_value()) << read.error().to_string();
    const Document& document = read->document;
    EXPECT_EQ(document.header.dwgcodepage, expected_code_page(name));
    switch (expected_preview(name)) {
      case ExpectedPreview::None:
        EXPECT_FALSE(document.preview.has_value());
        ++none;
        break;
      case ExpectedPreview::Bmp:
        ASSERT_TRUE(document.preview.has_value());
        EXPECT_EQ(document.preview->kind, PreviewKind::Bmp);
        // A device-independent bitmap: the 40-byte bitmap header comes first.
        ASSERT_GE(document.preview->bytes.size(), 4u);
        EXPECT_EQ(document.preview->bytes[0], 40);
        EXPECT_EQ(document.preview->bytes[1] | document.preview->bytes[2] | document.preview->bytes[3], 0);
        ++bmp;
        break;
      case ExpectedPreview::Png:
        ASSERT_TRUE(document.preview.has_value());
        EXPECT_EQ(document.preview->kind, PreviewKind::Png);
        ASSERT_GE(document.preview->bytes.size(), 8u);
        EXPECT_EQ(std::string(document.preview->bytes.begin() + 1, document.preview->bytes.begin() + 4),
                  "PNG");
        ++png;
        break;
    }
    const SummaryInfo& info = document.summary_info;
    for (const std::string* text : {&info.title, &info.subject, &info.author, &info.keywords, &info.comments,
                                    &info.last_saved_by, &info.revision_number, &info.hyperlink_base}) {
      EXPECT_FALSE(has_replacement_character(*text)) << *text;
    }
    for (const SummaryProperty& p : info.custom_properties) {
      EXPECT_FALSE(has_replacement_character(p.name) || has_replacement_character(p.value)) << p.name;
    }
  }
  EXPECT_EQ(bmp, 44);
  EXPECT_EQ(png, 3);
  EXPECT_EQ(none, 19);
}

// The DXF names of the CLASSES section of a DXF file, in order.
std::vector<std::string> dxf_class_names(const std::vector<unsigned char>& bytes) {
  std::vector<std::string> names;
  Result<DxfCodeReader> reader = DxfCodeReader::open(std::span<const uint8_t>(bytes));
  if (!reader) return names;
  bool in_classes = false;
  bool after_section = false;
  bool in_class = false;
  for (;;) {
    Result<std::optional<CodePair>> pair = reader->next_pair();
    if (!pair || !*pair) break;
    const CodePair& p = **pair;
    if (p.code == 0) {
      if (in_classes && p.value == "ENDSEC") break;
      in_class = in_classes && p.value == "CLASS";
      after_section = p.value == "SECTION";
      continue;
    }
    if (p.code == 2 && after_section) in_classes = p.value == "CLASSES";
    after_section = false;
    if (in_class && p.code == 1) names.emplace_back(p.value);
  }
  return names;
}

// The real value of a header variable of a DXF file, read from its HEADER section.
std::optional<double> dxf_header_real(const std::vector<unsigned char>& bytes, std::string_view variable) {
  Result<DxfCodeReader> reader = DxfCodeReader::open(std::span<const uint8_t>(bytes));
  if (!reader) return std::nullopt;
  bool found = false;
  for (;;) {
    Result<std::optional<CodePair>> pair = reader->next_pair();
    if (!pair || !*pair) return std::nullopt;
    const CodePair& p = **pair;
    if (found) return p.real;
    if (p.code == 0 && p.value == "ENDSEC") return std::nullopt;
    found = p.code == 9 && p.value == variable;
  }
}

// Twins whose save recomputed the extents (tighter around the drawing, other bounds for a helix,
// an elevation for the 3D example) or whose DWG never had any (stored as the empty box).
bool twin_recomputed_extents(const std::string& name) {
  static const std::set<std::string> names = {"2007_Arc.dwg",      "2007_Donut.dwg",   "2007_Ellipse.dwg",
                                              "2007_Helix.dwg",    "2007_Line.dwg",    "2007_Polygon.dwg",
                                              "2007_Polyline.dwg", "2007_Text.dwg",    "2007_circle.dwg",
                                              "example_2000.dwg",  "example_2018.dwg", "sample_2000.dwg"};
  return names.contains(name);
}

Result<DxfReadOutcome> read_twin(const std::vector<unsigned char>& bytes) {
  Result<DxfCodeReader> reader = DxfCodeReader::open(std::span<const uint8_t>(bytes));
  if (!reader) return std::unexpected(reader.error());
  return read_dxf(DxfReadRequest{std::nullopt, false, std::move(*reader), 16});
}

void expect_near(const Vector3& dwg, const Vector3& dxf, const char* what) {
  const auto close = [](double a, double b) {
    return std::fabs(a - b) <= 1e-9 * std::max(1.0, std::fabs(b));
  };
  EXPECT_TRUE(close(dwg.x, dxf.x) && close(dwg.y, dxf.y) && close(dwg.z, dxf.z))
      << what << " (" << dwg.x << ", " << dwg.y << ", " << dwg.z << ") against (" << dxf.x << ", " << dxf.y
      << ", " << dxf.z << ")";
}

TEST(ReadDwgCorpus, HeaderAndClassesEqualTheDxfTwin) {
  const auto files = orvane::testing::corpus_files("dwg", ".dwg");
  if (files.empty()) GTEST_SKIP() << orvane::testing::kCorpusMissing;
  int pairs = 0;
  for (const auto& path : files) {
    const std::string name = path.filename().string();
    const auto twin_path = path.parent_path().parent_path() / "dxf" / (path.stem().string() + ".dxf");
    if (is_older_than_r13(name) || !std::filesystem::exists(twin_path)) continue;
    SCOPED_TRACE(name);
    const auto bytes = orvane::testing::read_file(path);
    const auto twin_bytes = orvane::testing::read_file(twin_path);
    ASSERT_TRUE(bytes && twin_bytes);
    Result<DwgReadResult> read = read_file(*bytes);
    Result<DxfReadOutcome> twin = read_twin(*twin_bytes);
    ASSERT_TRUE(read.has_value() && twin.has_value());
    if (twin->document.version < DwgVersion::AC1015) continue;
    ++pairs;
    const HeaderVariables& dwg = read->document.header;
    const HeaderVariables& dxf = twin->document.header;
    if (!twin_recomputed_extents(name)) {
      expect_near(dwg.extmin, dxf.extmin, "$EXTMIN");
      expect_near(dwg.extmax, dxf.extmax, "$EXTMAX");
    }
    expect_near(dwg.insbase, dxf.insbase, "$INSBASE");
    expect_near({dwg.limmin.x, dwg.limmin.y, 0}, {dxf.limmin.x, dxf.limmin.y, 0}, "$LIMMIN");
    expect_near({dwg.limmax.x, dwg.limmax.y, 0}, {dxf.limmax.x, dxf.limmax.y, 0}, "$LIMMAX");
    EXPECT_DOUBLE_EQ(dwg.ltscale, dxf.ltscale);
    // The DWG header keeps the creation time in universal time: the twin's $TDUCREATE.
    const std::optional<double> created = dxf_header_real(*twin_bytes, "$TDUCREATE");
    ASSERT_TRUE(created.has_value());
    EXPECT_NEAR(dwg.tdcreate, *created, 1e-8);
    EXPECT_EQ(dwg.celweight, dxf.celweight) << "hundredths of a millimetre, or -1, -2, -3";
    // The current layer is a handle in the DWG header and a name in the DXF one.
    std::string current_layer = "(no layer has handle " + std::to_string(dwg.clayer_handle) + ")";
    for (const Layer& layer : read->document.layers) {
      if (layer.handle == dwg.clayer_handle) current_layer = layer.name;
    }
    EXPECT_EQ(current_layer, dxf.clayer) << "$CLAYER";

    // From R2004 the DWG lists two classes that DXF files leave out.
    std::vector<std::string> dwg_names;
    for (const ClassRecord& c : read->document.classes.records) {
      const bool dxf_leaves_out = c.dxf_name == "ACDBPLACEHOLDER" || c.dxf_name == "LAYOUT";
      if (read->document.version < DwgVersion::AC1018 || !dxf_leaves_out) dwg_names.push_back(c.dxf_name);
    }
    const std::vector<std::string> dxf_names = dxf_class_names(*twin_bytes);
    if (name == "sample_2000.dwg") {
      EXPECT_EQ(dwg_names.size(), 4u);
      EXPECT_EQ(dxf_names.size(), 12u);
    } else if (name == "example_2000.dwg") {
      ASSERT_EQ(dwg_names.size(), dxf_names.size());
      for (std::size_t i = 0; i < dwg_names.size(); ++i) {
        if (dwg_names[i] == "DATATABLE") {
          EXPECT_EQ(dxf_names[i], "ACDBDATATABLE");
        } else {
          EXPECT_EQ(dwg_names[i], dxf_names[i]);
        }
      }
    } else if (name == "sample_2018.dwg") {
      // Its twin registers CELLSTYLEMAP after the classes the DWG lists.
      ASSERT_EQ(dxf_names.size(), dwg_names.size() + 1);
      EXPECT_TRUE(std::equal(dwg_names.begin(), dwg_names.end(), dxf_names.begin()));
      EXPECT_EQ(dxf_names.back(), "CELLSTYLEMAP");
    } else {
      EXPECT_EQ(dwg_names, dxf_names);
    }
  }
  EXPECT_GT(pairs, 20);
}

// What a read gives, as far as it can be compared.
void expect_same_read(const DwgReadResult& a, const DwgReadResult& b) {
  EXPECT_TRUE(a.document.header == b.document.header);
  EXPECT_EQ(a.document.classes.records, b.document.classes.records);
  EXPECT_EQ(a.document.summary_info, b.document.summary_info);
  EXPECT_EQ(a.document.preview, b.document.preview);
  EXPECT_EQ(a.document.sab_fingerprints, b.document.sab_fingerprints);
  EXPECT_EQ(a.document.entities.size(), b.document.entities.size());
  EXPECT_EQ(a.document.objects.size(), b.document.objects.size());
  ASSERT_EQ(a.document.notes.entries.size(), b.document.notes.entries.size());
  for (std::size_t i = 0; i < a.document.notes.entries.size(); ++i) {
    EXPECT_EQ(a.document.notes.entries[i].text, b.document.notes.entries[i].text);
    EXPECT_EQ(a.document.notes.entries[i].kind, b.document.notes.entries[i].kind);
  }
  const DwgReadSummary& s = a.summary;
  const DwgReadSummary& t = b.summary;
  EXPECT_EQ(s.version_text, t.version_text);
  EXPECT_EQ(s.handle_count, t.handle_count);
  EXPECT_EQ(s.records_built, t.records_built);
  EXPECT_EQ(s.records_skipped, t.records_skipped);
  EXPECT_EQ(s.entity_count, t.entity_count);
  EXPECT_EQ(s.object_count, t.object_count);
  EXPECT_EQ(s.table_record_count, t.table_record_count);
  EXPECT_EQ(s.failure_note_count, t.failure_note_count);
  ASSERT_EQ(s.diagnostics.size(), t.diagnostics.size());
  for (std::size_t i = 0; i < s.diagnostics.size(); ++i) {
    EXPECT_EQ(s.diagnostics.entries[i].code, t.diagnostics.entries[i].code);
    EXPECT_EQ(s.diagnostics.entries[i].message, t.diagnostics.entries[i].message);
  }
}

TEST(ReadDwgCorpus, OneThreadAndEightGiveTheSameRead) {
  const auto files = corpus_drawings();
  if (files.empty()) GTEST_SKIP() << orvane::testing::kCorpusMissing;
  WorkPool one(1);
  WorkPool eight(8);
  for (const auto& path : files) {
    const std::string name = path.filename().string();
    if (is_older_than_r13(name)) continue;
    SCOPED_TRACE(name);
    const auto bytes = orvane::testing::read_file(path);
    ASSERT_TRUE(bytes.has_value());
    Result<DwgReadResult> a = [&] {
      ScopedWorkPool scope(one);
      return read_file(*bytes);
    }();
    Result<DwgReadResult> b = [&] {
      ScopedWorkPool scope(eight);
      return read_file(*bytes);
    }();
    ASSERT_TRUE(a && b);
    expect_same_read(*a, *b);
  }
}

// Copies of corpus drawings with one fault each: none reads as a clean drawing, and each says what
// was damaged.
TEST(ReadDwgCorpus, DamagedDrawingsNeverReadClean) {
  const std::optional<std::filesystem::path> dir = orvane::testing::corpus_dir();
  if (!dir) GTEST_SKIP() << orvane::testing::kCorpusMissing;
  using Bytes = std::vector<unsigned char>;
  const auto first_page = [](const Bytes& file, const char* section) {
    const std::vector<uint64_t> pages = orvane::testing::ac18_section_page_offsets(file, section);
    EXPECT_FALSE(pages.empty()) << section;
    return pages.empty() ? uint64_t{0} : pages[0];
  };
  struct Case {
    const char* file;
    std::function<void(Bytes&)> damage;
    std::vector<std::string> codes;  // each present among the diagnostics
    const char* why;
  };
  const Case cases[] = {
      {"example_2018.dwg",
       [&](Bytes& f) { f[first_page(f, "AcDb:Handles") + 0x12] ^= 0x01; },
       {"checksum-mismatch", "page-damaged", "handles-decode-failed"},
       "a byte of the handles page's start offset, which then lies past the section"},
      {"example_2018.dwg",
       [&](Bytes& f) {
         orvane::testing::set_ac18_page_header_word(f, first_page(f, "AcDb:AcDbObjects"), 0x08, 20'000'000);
       },
       {"checksum-mismatch", "page-damaged"},
       "an objects page with an impossible compressed size"},
      {"example_2018.dwg",
       [&](Bytes& f) { f[first_page(f, "AcDb:AcDbObjects") + 32 + 200] ^= 0x01; },
       {"checksum-mismatch"},
       "one flipped byte in the objects data"},
      {"example_2000.dwg",
       [](Bytes& f) {
         const uint32_t header = load_le32(f, 0x19 + 1);  // the first locator record: the header section
         f[header + 20 + 40] ^= 0x01;
       },
       {"checksum-mismatch"},
       "one flipped byte in the header variables of an R2000 file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.file) + ": " + c.why);
    std::optional<Bytes> bytes = orvane::testing::read_file(*dir / "dwg" / c.file);
    ASSERT_TRUE(bytes.has_value());
    c.damage(*bytes);
    Result<DwgReadResult> read = read_file(*bytes);
    ASSERT_TRUE(read.has_value()) << read.error().to_string();
    const DwgReadSummary& summary = read->summary;
    EXPECT_GT(summary.failure_note_count, 0u);
    std::set<std::string> codes;
    for (const Diagnostic& d : summary.diagnostics) codes.insert(d.code);
    for (const std::string& code : c.codes) EXPECT_TRUE(codes.contains(code)) << code;
  }
}

// --- What a read holds is within what it charged -------------------------------------------------

// One record of the record pass: what it keeps in the document as the model walk measures it
// (orvane::testing::kept_bytes: the record as the document keeps it and what every member of it
// holds), and what the read's allowance was charged for it.
struct RecordCharge {
  Handle handle = 0;
  uint64_t kept = 0;
  uint64_t charged = 0;
  std::string kind;  // named only for a record that keeps more than its charge
};

// The records of the build being measured, which runs on one thread.
std::vector<RecordCharge>* measured_records = nullptr;

// The library's conversion of one record, measured. On one thread the ledger of the record's job
// spends for this record alone while it is converted; the job then takes what the converted record
// holds beyond the charge taken before it was read (kept_beyond_record).
void measuring_conversion(const ObjectReader& reader, Handle handle, uint16_t raw_type, InternalTypeCode code,
                          ObjectRecordReader&& record, RecordChunkOutput& out, const DwgBuildContext& context,
                          const KeyedHashSet<uint16_t>& entity_classes, bool international_lighting) {
  AllowanceLedger& ledger = *record.ledger;
  const uint64_t before = ledger.available();
  convert_record(reader, handle, raw_type, code, std::move(record), out, context, entity_classes,
                 international_lighting);
  RecordCharge charge;
  charge.handle = handle;
  charge.charged = kRecordKeptBytes + (before - ledger.available()) + kept_beyond_record(out);
  for (const SharedEntity& entity : out.entities) charge.kept += orvane::testing::kept_bytes(*entity);
  for (const auto& [owner, object] : out.objects) charge.kept += orvane::testing::kept_bytes(object);
  for (const PendingPolyline& polyline : out.pending_polylines)
    charge.kept += orvane::testing::kept_bytes(polyline.entity);
  // An attribute is kept in its INSERT's list of attributes, not as an entity record.
  for (const auto& [owner, attributes] : out.attributes_by_owner) {
    for (const AttributeRecord& record : attributes) {
      const Attribute& attribute = record.attribute;
      const uint64_t boxed = std::is_same_v<EntitySlot<Attribute>, Box<Attribute>> ? sizeof(Attribute) : 0;
      charge.kept += sizeof(AttributeRecord) + orvane::testing::held_bytes(Entity(attribute)) - boxed;
    }
  }
  // What the document's indexes keep of an object's common data: its raw extended data, its reactors.
  for (const auto& [owner, blocks] : out.extended_data) {
    charge.kept += blocks.capacity() * sizeof(ExtendedDataBlock);
    for (const ExtendedDataBlock& block : blocks) charge.kept += block.bytes.capacity();
  }
  for (const auto& [owner, reactors] : out.reactors) charge.kept += reactors.capacity() * sizeof(Handle);
  if (charge.kept > charge.charged) {
    for (const SharedEntity& entity : out.entities)
      charge.kind = orvane::testing::entity_fields(*entity).kind;
    for (const auto& [owner, object] : out.objects) charge.kind = orvane::testing::object_fields(object).kind;
  }
  measured_records->push_back(std::move(charge));
}

// Every record of the file's record pass with what it keeps and what it was charged: the file's
// classes, header and objects are read as read_dwg reads them, and its objects built with the
// measuring conversion on one thread. Empty when the file cannot be opened so.
std::vector<RecordCharge> measure_records(std::span<const uint8_t> file) {
  DwgReadInput input;
  input.data = file;
  Result<DwgContainerState> state = read_dwg_file_header(input);
  if (!state) return {};
  const DwgVersion version = from_code<DwgVersion>(state->version_code).value_or(DwgVersion::Unknown);
  const TextEncoding encoding = encoding_for_code_page_number(state->code_page);
  Document document = Document::with_version(version);
  if (Result<std::vector<uint8_t>> bytes = read_sections_parallel(input, "AcDb:Classes", *state)) {
    if (Result<ClassList> classes = read_classes(*bytes, version, state->maintenance_version, encoding)) {
      document.classes = std::move(*classes);
    }
  }
  if (Result<std::vector<uint8_t>> bytes = read_sections_parallel(input, "AcDb:Header", *state)) {
    if (Result<HeaderVariables> header =
            read_header_variables(*bytes, version, state->maintenance_version, encoding)) {
      document.header = std::move(*header);
    }
  }
  Result<std::vector<uint8_t>> handles = read_sections_parallel(input, "AcDb:Handles", *state);
  Result<std::vector<uint8_t>> objects = read_sections_parallel(input, "AcDb:AcDbObjects", *state);
  if (!handles || !objects) return {};
  ObjectMap map = read_object_map(*handles);
  map.subtract_from_offsets(state->objects_base);
  Result<ObjectReader> reader = ObjectReader::create(std::move(*objects), version, std::move(map), encoding);
  if (!reader) return {};
  WorkPool one(1);
  const ScopedWorkPool scope(one);
  DwgBuildInput build;
  build.reader = std::move(*reader);
  build.allowance = std::make_shared<ReadAllowance>(kReadAllowanceLeastBytes);
  std::vector<RecordCharge> measured;
  measured_records = &measured;
  (void)build_document(std::move(build), document, &measuring_conversion);
  measured_records = nullptr;
  return measured;
}

// One record of each kind the test writers make, in an R2004 drawing of its own, each with lists,
// texts and runs of bytes long enough that one the allowance does not see could not hide among the
// fixed charges (a list element takes a few bits of the file and tens of bytes of memory).
std::vector<std::pair<std::string, std::vector<uint8_t>>> record_kind_fixtures() {
  using orvane::testing::ObjectsSectionWriter;
  using orvane::testing::RecordWriter;
  std::vector<std::pair<std::string, std::vector<uint8_t>>> out;
  const auto drawing = [&](std::string why, const std::function<void(ObjectsSectionWriter&)>& fill) {
    ObjectsSectionWriter objects;
    fill(objects);
    out.emplace_back(std::move(why), orvane::testing::compressed_r2004_drawing(objects));
  };
  const auto object = [](uint64_t handle, uint16_t type, const std::function<void(RecordWriter&)>& fields) {
    RecordWriter w = orvane::testing::object_writer(DwgVersion::AC1018, handle);
    fields(w);
    return w.finish(type);
  };
  std::vector<uint64_t> handles;
  for (uint64_t h = 0x1000; h < 0x1000 + 4000; ++h) handles.push_back(h);
  out.emplace_back("LINEs with extended data of a string and 60 integers",
                   orvane::testing::lines_with_extended_data(200, 60));
  drawing("a LINE with 4,000 reactors and 64 KB of proxy graphics", [&](ObjectsSectionWriter& o) {
    orvane::testing::EntityCommonSpec common;
    common.handle = 0x20;
    common.reactors = handles;
    common.graphics = std::vector<uint8_t>(64 << 10, 7);
    RecordWriter w = orvane::testing::entity_writer(DwgVersion::AC1018, common);
    orvane::testing::BitWriter& d = w.data();
    d.write_bit(true);
    d.write_raw_double(0);
    d.write_bit_double_with_default(1, 0);
    d.write_raw_double(0);
    d.write_bit_double_with_default(1, 0);
    d.write_bit(true);
    d.write_bit(true);
    o.add(0x20, w.finish(19));
  });
  out.emplace_back("an LWPOLYLINE of 20,004 points", orvane::testing::square_after_repeated_point(20000));
  out.emplace_back("an OLE2FRAME of a picture of 1 MB", orvane::testing::lines_around_blank_picture(1 << 20));
  drawing("a DICTIONARY of 4,000 entries", [&](ObjectsSectionWriter& o) {
    std::vector<std::pair<std::string, uint64_t>> entries;
    for (const uint64_t h : handles) entries.emplace_back("ENTRY_NAMED_" + std::to_string(h), h);
    o.add(0x20, object(0x20, 42, [&](RecordWriter& w) { orvane::testing::write_dictionary(w, entries); }));
  });
  drawing("an APPID, a LAYER, a STYLE and a VPORT named by 1,000 characters", [&](ObjectsSectionWriter& o) {
    const std::string name(1000, 'N');
    o.add(0x20, object(0x20, 67, [&](RecordWriter& w) { orvane::testing::write_appid(w, name); }));
    o.add(0x21, object(0x21, 51, [&](RecordWriter& w) { orvane::testing::write_layer(w, {name}); }));
    o.add(0x22, object(0x22, 53, [&](RecordWriter& w) { orvane::testing::write_text_style(w, name); }));
    o.add(0x23, object(0x23, 65, [&](RecordWriter& w) { orvane::testing::write_vport(w, name); }));
  });
  drawing("an LTYPE of 255 dashes", [&](ObjectsSectionWriter& o) {
    o.add(0x20, object(0x20, 57, [](RecordWriter& w) {
            orvane::testing::write_linetype(w, "DASHED", std::vector<orvane::testing::DashSpec>(255, {0.5}));
          }));
  });
  drawing("a BLOCK_HEADER owning 4,000 entities, in a BLOCK_CONTROL", [&](ObjectsSectionWriter& o) {
    o.add(0x10, object(0x10, 48,
                       [](RecordWriter& w) { orvane::testing::write_block_control(w, {0x11}, 0x11, 0); }));
    o.add(0x11, object(0x11, 49, [&](RecordWriter& w) {
            orvane::testing::write_block_header(w, {"*Model_Space", 0, 0, handles, 0});
          }));
  });
  return out;
}

// What a read holds is within what it charged, measured by the walk over every member of the model
// (testing/model_dump.h), so that a list or a copy the allowance does not see shows whatever record
// holds it: every record the record pass converts keeps no more than was charged for it, for the
// corpus drawings and one fixture per record kind the test writers make; and the document of
// read_dwg of each fixture holds no more beyond a new document's than the read charged (the corpus
// loop above checks the drawings of the corpus so, big/ too).
TEST(ReadDwgCorpus, WhatAReadHoldsIsWithinWhatItCharged) {
  struct Row {
    std::string why;
    std::vector<uint8_t> file;
    bool whole_read;
  };
  std::vector<Row> rows;
  for (auto& [why, file] : record_kind_fixtures()) rows.push_back({std::move(why), std::move(file), true});
  for (const auto& path : orvane::testing::corpus_files("dwg", ".dwg")) {
    if (is_older_than_r13(path.filename().string())) continue;
    if (auto bytes = orvane::testing::read_file(path))
      rows.push_back({path.filename().string(), std::move(*bytes), false});
  }
  for (const Row& row : rows) {
    SCOPED_TRACE(row.why);
    if (row.whole_read) {
      const Result<DwgReadResult> read = read_file(row.file);
      ASSERT_TRUE(read.has_value()) << read.error().to_string();
      EXPECT_FALSE(read->summary.allowance_cut);
      const uint64_t held = orvane::testing::held_bytes(read->document).total();
      const uint64_t fresh =
          orvane::testing::held_bytes(Document::with_version(read->document.version)).total();
      EXPECT_LE(held, fresh + read->summary.allowance_charged);
    }
    const std::vector<RecordCharge> records = measure_records(row.file);
    for (const RecordCharge& record : records) {
      EXPECT_LE(record.kept, record.charged) << record.kind << " " << hex_form(record.handle);
    }
  }
}

}  // namespace read_dwg_corpus_test
}  // namespace korvidan
