// The DWG build driver over synthetic objects sections: the catalogue, the failure rows of the
// catalogue, table and record passes, the summary note, progress, timing lines, new handles (also for
// entities that repeat a handle), and a result that does not depend on the number of worker threads.

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "korvidan/io/dwg/dwg_document_builder/build_document.h"
#include "korvidan/io/dwg/note_text.h"
#include "korvidan/support/hex_values.h"
#include "korvidan/support/work_pool.h"
#include "testing/dwg_build_fixture.h"
#include "testing/model_dump.h"

namespace korvidan {
namespace build_document_test {

using orvane::testing::EntityCommonSpec;
using orvane::testing::SectionFixture;

struct Built {
  Document document;
  DwgBuildResult result;
  std::vector<uint16_t> progress;
};

// Builds the section with the test conversion into a new document whose header names the spaces
// 0x1F and 0x1E (no block record has them unless the section defines one).
Built build(const SectionFixture& section, std::size_t threads = 1,
            const std::function<void(Document&)>& prepare = nullptr,
            RecordConverter convert = &orvane::testing::convert_for_tests,
            std::shared_ptr<ReadAllowance> allowance = nullptr) {
  Built out;
  out.document = Document::with_version(section.version());
  out.document.header.model_space_block_handle = 0;
  out.document.header.paper_space_block_handle = 0;
  if (prepare) prepare(out.document);
  DwgBuildInput input = section.input();
  input.allowance = std::move(allowance);
  input.file_size = 1000;
  std::vector<uint16_t>* progress = &out.progress;
  input.progress =
      std::make_shared<const ProgressCallback>([progress](uint16_t v) { progress->push_back(v); });
  WorkPool pool(threads);
  ScopedWorkPool scope(pool);
  out.result = build_document(std::move(input), out.document, convert);
  return out;
}

void add_line(SectionFixture& section, Handle map_handle, Handle own_handle) {
  EntityCommonSpec spec;
  spec.handle = own_handle;
  section.add_entity(map_handle, 19, spec);
}

// A record whose size prefix claims more bytes than the section holds: its type can be read, but
// it cannot be framed.
std::vector<uint8_t> record_past_the_end(DwgVersion version, uint16_t type) {
  orvane::testing::RecordWriter w(version);
  orvane::testing::ObjectCommonSpec common;
  write_object_common(w, common);
  const auto [body, handle_start] = w.body(type);
  std::vector<uint8_t> record;
  orvane::testing::append_modular_short(record, body.size() + 5000);
  record.insert(record.end(), body.begin(), body.end());
  return record;
}

TEST(BuildDocument, CatalogueFailuresAreReportedOnceAndCounted) {
  SectionFixture section(DwgVersion::AC1018);
  add_line(section, 0x20, 0x20);
  section.map(0x31, -5);
  section.map(0x32, 1'000'000);
  const Built b = build(section);
  ASSERT_EQ(b.result.diagnostics.size(), 2u);
  const Diagnostic& negative = b.result.diagnostics.entries[0];
  EXPECT_EQ(negative.code, "record-catalog-failed");
  EXPECT_EQ(negative.message, "Negative source offset -5 for handle 0x31");
  EXPECT_EQ(negative.offset, std::nullopt);
  EXPECT_EQ(negative.record_type, std::nullopt);
  EXPECT_EQ(negative.category, DiagnosticCategory::Data);
  EXPECT_EQ(negative.section, std::optional<std::string>("AcDb:AcDbObjects"));
  EXPECT_EQ(negative.offset_kind, std::optional<std::string>("object-section-byte"));
  const Diagnostic& beyond = b.result.diagnostics.entries[1];
  EXPECT_EQ(beyond.message, "Could not read record type at handle 0x32");
  EXPECT_EQ(beyond.offset, std::optional<uint64_t>(1'000'000));
  EXPECT_EQ(beyond.handle, std::optional<Handle>(0x32));
  EXPECT_EQ(b.result.skipped, 2u);
  ASSERT_EQ(b.result.notes.entries.size(), 3u);
  EXPECT_EQ(b.result.notes.entries[0].kind, kNoteWarning);
  // Catalogue failures have no figure of their own in the summary.
  EXPECT_EQ(b.result.notes.entries[2].text,
            "DWG build summary: 1 of 3 handles processed, 2 records skipped (0 table, 0 entity/object)");
  EXPECT_EQ(b.result.notes.entries[2].kind, kNoteInfo);
  ASSERT_EQ(b.document.entities.size(), 1u);
}

TEST(BuildDocument, RecordsAreCataloguedAndMergedInHandleOrder) {
  SectionFixture section(DwgVersion::AC1015);
  for (const Handle h : {Handle{16}, Handle{2}, Handle{255}}) add_line(section, h, h);
  const Built b = build(section);
  ASSERT_EQ(b.document.entities.size(), 3u);
  EXPECT_EQ(b.document.entities[0]->common().handle, 2u);
  EXPECT_EQ(b.document.entities[1]->common().handle, 16u);
  EXPECT_EQ(b.document.entities[2]->common().handle, 255u);
  EXPECT_EQ(b.document.entity_index.at(255), 2u);
  EXPECT_EQ(b.result.converted, 3u);
  EXPECT_TRUE(b.result.diagnostics.empty());
  EXPECT_TRUE(b.result.notes.entries.empty()) << "nothing skipped, no summary";
}

// Many handles of the map at one record: the record is read and committed once, under the handle it
// holds itself when the map has it there, else under the lowest; every other handle is reported.
TEST(BuildDocument, HandlesThatShareARecordReadItOnce) {
  struct Case {
    const char* why;
    Handle own;
    Handle kept;
  };
  const Case cases[] = {
      {"the record's own handle is among them", 0x22, 0x22},
      {"none of them is the record's own handle", 0x40, 0x20},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    SectionFixture section(DwgVersion::AC1018);
    const auto line_at = static_cast<int64_t>(section.size());
    add_line(section, 0x20, c.own);
    const auto object_at = static_cast<int64_t>(section.size());
    orvane::testing::RecordWriter object(DwgVersion::AC1018);
    orvane::testing::ObjectCommonSpec common;
    common.handle = c.own + 0x100;
    write_object_common(object, common);
    section.add_raw(0x120, object.finish(500));
    for (Handle h = 0x21; h <= 0x23; ++h) {
      section.map(h, line_at);
      section.map(h + 0x100, object_at);
    }
    const Built b = build(section);
    ASSERT_EQ(b.document.entities.size(), 1u);
    EXPECT_EQ(b.document.entities[0]->common().handle, c.own);
    for (Handle h = 0x120; h <= 0x123; ++h)
      EXPECT_EQ(b.document.objects.contains(h), h == c.kept + 0x100) << h;
    EXPECT_EQ(b.result.converted, 2u);
    EXPECT_EQ(b.result.skipped, 6u);
    ASSERT_EQ(b.result.diagnostics.size(), 6u);
    const Diagnostic& first = b.result.diagnostics.entries[0];
    EXPECT_EQ(first.code, "record-catalog-failed");
    const Handle reported = c.kept == 0x20 ? 0x21 : 0x20;
    EXPECT_EQ(first.handle, std::optional<Handle>(reported));
    EXPECT_EQ(first.offset, std::optional<uint64_t>(static_cast<uint64_t>(line_at)));
    EXPECT_EQ(first.message, "Handle " + std::string(reported == 0x20 ? "0x20" : "0x21") +
                                 " points at the record of handle " + (c.kept == 0x20 ? "0x20" : "0x22") +
                                 " at offset " + std::to_string(line_at) + "; the record is read once");
  }
}

TEST(BuildDocument, FailedRecordsOfEveryPassAreLocatedAndLeaveNothing) {
  SectionFixture section(DwgVersion::AC1018);
  for (Handle h = 0x20; h < 0x20 + 118; ++h) {
    section.add_object(h, 67, [h](orvane::testing::RecordWriter& w) {
      orvane::testing::write_appid(w, "APP" + std::to_string(h));
    });
  }
  add_line(section, 0x100, 0x100);
  add_line(section, 0x101, 0x101);  // its conversion fails after adding a line
  orvane::testing::set_failing_handle(0x101);
  section.add_raw(0x300, record_past_the_end(DwgVersion::AC1018, 67));  // a table record
  const Built table_fault = build(section);
  orvane::testing::set_failing_handle(0);

  const DwgBuildResult& r = table_fault.result;
  ASSERT_EQ(r.diagnostics.size(), 2u);
  // The table pass reports before the record pass.
  const Diagnostic& panicked = r.diagnostics.entries[1];
  EXPECT_EQ(panicked.code, "record-decode-panicked");
  EXPECT_EQ(panicked.message,
            "Skipped corrupt record at handle 0x101, type_code=19 (panic recovered): conversion stopped");
  EXPECT_EQ(panicked.record_type, std::optional<std::string>("19"));
  EXPECT_TRUE(panicked.offset.has_value());
  const Diagnostic& table = r.diagnostics.entries[0];
  EXPECT_EQ(table.code, "record-read-failed");
  EXPECT_TRUE(
      table.message.starts_with("Could not read table record at handle 0x300: Parse error: Object record "
                                "extends past data: offset="))
      << table.message;
  EXPECT_EQ(table.record_type, std::optional<std::string>("67"));
  EXPECT_EQ(r.skipped, 2u);
  // Nothing of the record reported as skipped is kept.
  ASSERT_EQ(table_fault.document.entities.size(), 1u);
  EXPECT_EQ(table_fault.document.entities[0]->common().handle, 0x100u);
  EXPECT_FALSE(table_fault.document.entity_index.contains(0x101));
  EXPECT_EQ(r.notes.entries.back().text,
            "DWG build summary: 119 of 121 handles processed, 2 records skipped (1 table, 1 entity/object)");

  // One table record that cannot be framed in a drawing of 120 handles.
  SectionFixture tables(DwgVersion::AC1018);
  for (Handle h = 0x20; h < 0x20 + 119; ++h) {
    tables.add_object(h, 67, [h](orvane::testing::RecordWriter& w) {
      orvane::testing::write_appid(w, "APP" + std::to_string(h));
    });
  }
  tables.add_raw(0x300, record_past_the_end(DwgVersion::AC1018, 67));
  const Built one = build(tables);
  EXPECT_EQ(one.result.skipped, 1u);
  EXPECT_EQ(one.result.notes.entries.back().text,
            "DWG build summary: 119 of 120 handles processed, 1 records skipped (1 table, 0 entity/object)");

  // A record of the record pass that cannot be framed, of a class entity code.
  SectionFixture records(DwgVersion::AC1018);
  records.add_raw(0x40, record_past_the_end(DwgVersion::AC1018, 19));
  const Built framing = build(records);
  ASSERT_EQ(framing.result.diagnostics.size(), 1u);
  EXPECT_EQ(framing.result.diagnostics.entries[0].code, "record-read-failed");
  EXPECT_TRUE(framing.result.diagnostics.entries[0].message.starts_with(
      "Could not read record at handle 0x40, type_code=19: Parse error: Object record extends past data"));
}

// Records that the conversion keeps unknown give one note of kind 0 per class and kind of record,
// as the DXF reader notes them, however many records and chunks the class has.
TEST(BuildDocument, EachUnsupportedClassIsNotedOnce) {
  SectionFixture section(DwgVersion::AC1018);
  // Entities of one class in the first chunk of 512 records and in the second.
  for (const Handle h : {Handle{0x100}, Handle{0x101}, Handle{0x1000}}) {
    EntityCommonSpec spec;
    spec.handle = h;
    section.add_entity(h, 600, spec);
  }
  for (Handle h = 0x200; h < 0x200 + 600; ++h) {
    orvane::testing::ObjectCommonSpec common;
    common.handle = h;
    section.add_object(
        h, 601, [](orvane::testing::RecordWriter&) {}, common);
  }
  section.add_object(0x2000, 700, [](orvane::testing::RecordWriter&) {});  // a number with no class
  const auto add_classes = [](Document& document) {
    ClassRecord entity("FANCYENTITY", "AcDbFancyEntity");
    entity.class_number = 600;
    entity.is_entity = true;
    ClassRecord object("FANCYOBJECT", "AcDbFancyObject");
    object.class_number = 601;
    document.classes.records = {entity, object};
  };
  const Built b = build(section, 2, add_classes, &convert_record);

  std::vector<std::string> unsupported;
  for (const ReaderNote& note : b.result.notes.entries) {
    if (note.kind == kNoteUnsupported) unsupported.push_back(note.text);
  }
  EXPECT_EQ(unsupported, (std::vector<std::string>{"Entity not supported, read as UnknownEntity: FANCYENTITY",
                                                   "Object not supported, read as Unknown: FANCYOBJECT",
                                                   "Object not supported, read as Unknown: DWG_OBJ_700"}));
  EXPECT_TRUE(b.result.diagnostics.empty());
}

// A block of extended data that ends in damage keeps the values before the bad item, and the read
// names the entity and the application.
TEST(BuildDocument, DamagedExtendedDataKeepsWhatCameBeforeAndSaysSo) {
  SectionFixture section(DwgVersion::AC1018);
  section.add_object(0x12, 67,
                     [](orvane::testing::RecordWriter& w) { orvane::testing::write_appid(w, "ACAD"); });
  EntityCommonSpec spec;
  spec.handle = 0x100;
  spec.extended_data = {{0x12, {70, 1, 0, 70, 2, 0, 70, 3, 0, 99}}};
  section.add_entity(0x100, 19, spec);
  const Built b = build(section, 1, nullptr, &convert_record);
  ASSERT_EQ(b.document.entities.size(), 1u);
  const std::vector<ExtendedDataEntry>& data = b.document.entities[0]->common().extended_data();
  ASSERT_EQ(data.size(), 1u);
  EXPECT_EQ(data[0].application_name, "ACAD");
  EXPECT_EQ(data[0].values.size(), 3u);
  bool warned = false;
  for (const ReaderNote& note : b.result.notes.entries) {
    warned = warned || (note.kind == kNoteWarning &&
                        note.text ==
                            "Entity LINE 0x100: the extended data of application \"ACAD\" is damaged "
                            "(unknown item code 99 at byte 9 of 10); the 3 values before it are kept");
  }
  EXPECT_TRUE(warned);
}

TEST(BuildDocument, ProgressFollowsThePhases) {
  SectionFixture empty(DwgVersion::AC1015);
  const Built none = build(empty);
  EXPECT_EQ(none.progress, (std::vector<uint16_t>{55, 75, 110, 875, 925}));
  EXPECT_EQ(none.result.converted, 0u);
  EXPECT_EQ(none.result.skipped, 0u);
  EXPECT_TRUE(none.result.notes.entries.empty());

  SectionFixture lines(DwgVersion::AC1015);
  for (Handle h = 0x100; h < 0x100 + 8193; ++h) add_line(lines, h, h);
  const Built two_batches = build(lines);
  // One worker: batches of 8192 and 1 records; each is reported once it is merged.
  EXPECT_EQ(two_batches.progress, (std::vector<uint16_t>{55, 75, 110, 869, 870, 875, 925}));

  // Without a callback nothing else changes.
  Document document = Document::with_version(DwgVersion::AC1015);
  const DwgBuildResult quiet = build_document(lines.input(), document, &orvane::testing::convert_for_tests);
  EXPECT_EQ(quiet.converted, two_batches.result.converted);
}

TEST(BuildDocument, TheResultOfTheInputsNotesComesFirst) {
  SectionFixture section(DwgVersion::AC1015);
  section.map(0x31, -1);
  DwgBuildInput input = section.input();
  push_reader_note(input.notes, kNoteInfo, "from the driver");
  Document document = Document::with_version(DwgVersion::AC1015);
  const DwgBuildResult result =
      build_document(std::move(input), document, &orvane::testing::convert_for_tests);
  ASSERT_GE(result.notes.entries.size(), 2u);
  EXPECT_EQ(result.notes.entries[0].text, "from the driver");
}

TEST(BuildDocument, EntitiesWithoutAHandleTakeOnesNoRecordHolds) {
  // The seed sits low; the handle-0 entity comes before a record that carries 0x30.
  SectionFixture section(DwgVersion::AC1018);
  add_line(section, 0x20, 0);
  add_line(section, 0x30, 0x30);
  const Built b = build(section, 1, [](Document& d) {
    d.header.handseed = 0x30;
    d.next_handle = 0x30;
  });
  ASSERT_EQ(b.document.entities.size(), 2u);
  const Handle given = b.document.entities[0]->common().handle;
  EXPECT_GT(given, 0x30u);
  EXPECT_EQ(b.document.entities[1]->common().handle, 0x30u);
  EXPECT_GT(b.document.next_handle, given);
  EXPECT_GT(b.document.header.handseed, given);

  // The largest handle in the file: the first line takes the lowest handle below it that nothing
  // holds (1 to 3 are the control handles of the block, layer and style tables, 5 to 0B those of
  // the others), never one of the file's.
  SectionFixture top(DwgVersion::AC1018);
  add_line(top, 0x20, 0);
  add_line(top, UINT64_MAX, UINT64_MAX);
  const Built t = build(top);
  std::vector<Handle> handles;
  for (const SharedEntity& e : t.document.entities) handles.push_back(e->common().handle);
  EXPECT_EQ(handles, (std::vector<Handle>{4, UINT64_MAX}));
  EXPECT_EQ(t.document.entity(4), t.document.entities[0].get());
  EXPECT_EQ(t.document.header.handseed, UINT64_MAX);
  for (const BlockRecord& record : t.document.block_records) {
    EXPECT_NE(record.block_entity_handle, 0x20u);
    EXPECT_LT(record.block_entity_handle, UINT64_MAX);
  }

  // A seed at the very top, the records low: the handle-0 entity takes the first handle past them,
  // and the seed stays where the header put it.
  SectionFixture seed(DwgVersion::AC1018);
  add_line(seed, 0x20, 0);
  add_line(seed, 0x30, 0x30);
  const Built s = build(seed, 1, [](Document& d) { d.header.handseed = UINT64_MAX; });
  ASSERT_EQ(s.document.entities.size(), 2u);
  const Handle below = s.document.entities[0]->common().handle;
  EXPECT_GT(below, 0x30u);
  EXPECT_LT(below, UINT64_MAX);
  EXPECT_TRUE(s.document.entity_index.contains(below));
  EXPECT_EQ(s.document.header.handseed, UINT64_MAX);
}

// Two records of block B hold the handle 0x40 (the map names the second 0x41): the later line takes
// a fresh handle with a warning, the block lists each line once, and its base point moves each once.
TEST(BuildDocument, EntitiesThatRepeatAHandleTakeFreshOnes) {
  SectionFixture section(DwgVersion::AC1018);
  section.add_object(0x30, 49, [](orvane::testing::RecordWriter& w) {
    orvane::testing::write_block_header(w, {"B", 0x31, 0x32, {}, 0});
  });
  EntityCommonSpec spec;
  spec.handle = 0x40;
  spec.entity_mode = 0;
  spec.owner = 0x30;
  section.add_entity(0x40, 19, spec);
  section.add_entity(0x41, 19, spec);
  Built b = build(section);
  Document& doc = b.document;
  ASSERT_EQ(doc.entities.size(), 2u);
  const Handle fresh = doc.entities[1]->common().handle;
  EXPECT_EQ(doc.entities[0]->common().handle, 0x40u) << "the first keeps the handle";
  EXPECT_GT(fresh, 0x41u) << "above every handle of the map";
  EXPECT_EQ(doc.entity(0x40), doc.entities[0].get());
  EXPECT_EQ(doc.entity(fresh), doc.entities[1].get());
  ASSERT_NE(doc.block_record("B"), nullptr);
  EXPECT_EQ(doc.block_record("B")->entity_handles, (std::vector<Handle>{0x40, fresh}));
  ASSERT_FALSE(b.result.notes.entries.empty());
  EXPECT_EQ(b.result.notes.entries[0].kind, kNoteWarning);
  EXPECT_EQ(b.result.notes.entries[0].text,
            "Entity LINE 40: handle already in use, stored under the new handle " + format_handle_hex(fresh));

  // Both lines lie at the origin; the base point (100, 0, 0) takes each to x = -100 once.
  doc.block_records.get_mut("B")->base_point = {100, 0, 0};
  doc.apply_block_base_points();
  for (const SharedEntity& line : doc.entities) {
    EXPECT_EQ(line->get_if<kind_index(EntityKind::Line)>()->start.x, -100.0) << line->common().handle;
  }
}

TEST(BuildDocument, LightingUnitsSurviveADamagedDictionary) {
  const auto lighting_of = [](const char* value, bool damaged) {
    SectionFixture section(DwgVersion::AC1018);
    if (damaged) section.add_raw(0x10, record_past_the_end(DwgVersion::AC1018, 42));
    section.add_object(0x11, 42, [](orvane::testing::RecordWriter& w) {
      orvane::testing::write_dictionary(w, {{"lightingunits", 0x12}});
    });
    section.add_object(0x12, 121, [value](orvane::testing::RecordWriter& w) {
      orvane::testing::write_dictionary_var(w, value);
    });
    add_line(section, 0x20, 0x20);
    (void)build(section);
    return orvane::testing::last_international_lighting();
  };
  EXPECT_TRUE(lighting_of(" 2 ", false));
  EXPECT_TRUE(lighting_of("2", true));
  EXPECT_FALSE(lighting_of("02", false));
  EXPECT_FALSE(lighting_of("2.0", false));
}

// Everything that a build leaves: the entity and object dump, block lists, counters, notes and
// diagnostics.
std::string summary_of(const Built& b) {
  std::string out = orvane::testing::dump_document(b.document);
  for (const BlockRecord& record : b.document.block_records) {
    out += record.name + ":";
    for (const Handle h : record.entity_handles) out += " " + std::to_string(h);
    out += "\n";
  }
  out += std::to_string(b.document.next_handle) + " " + std::to_string(b.document.header.handseed) + "\n";
  for (const ReaderNote& note : b.result.notes.entries) out += note.text + "\n";
  for (const Diagnostic& d : b.result.diagnostics) out += d.code + " " + d.message + "\n";
  return out;
}

TEST(BuildDocument, OneWorkerAndSixteenBuildTheSameDocument) {
  SectionFixture section(DwgVersion::AC1018);
  section.add_object(0x10, 48, [](orvane::testing::RecordWriter& w) {
    orvane::testing::write_block_control(w, {0x11}, 0x11, 0);
  });
  section.add_object(0x11, 49, [](orvane::testing::RecordWriter& w) {
    orvane::testing::write_block_header(w, {"*Model_Space", 0x12, 0x13, {}, 0});
  });
  for (Handle h = 0x100; h < 0x100 + 2049; ++h) {
    if (h % 7 == 0) {
      section.add_object(h, 72, nullptr);
    } else {
      EntityCommonSpec spec;
      spec.handle = h % 11 == 0 ? 0 : h;
      section.add_entity(h, 19, spec);
    }
  }
  orvane::testing::set_failing_handle(0x400);
  // Whole, and cut by the read's allowance where a read on one thread cuts it: after the two table
  // records (256 bytes each) and 1,000 records of the record pass, whatever the threads held of the
  // allowance when it ran out.
  const uint64_t cut = 2 * kRecordKeptBytes + 1000 * kRecordKeptBytes + 100;
  for (const uint64_t limit : {UINT64_MAX, cut}) {
    SCOPED_TRACE(limit);
    const auto allowance = [&] { return std::make_shared<ReadAllowance>(limit); };
    const Built one = build(section, 1, nullptr, &orvane::testing::convert_for_tests, allowance());
    const Built sixteen = build(section, 16, nullptr, &orvane::testing::convert_for_tests, allowance());
    EXPECT_EQ(summary_of(one), summary_of(sixteen));
    EXPECT_NE(summary_of(one).find("record-decode-panicked"), std::string::npos);
    if (limit != cut) continue;
    // 1,000 records read (0x100 to 0x4E7): their entities, but the one at 0x400, which fails.
    std::size_t entities = 0;
    for (Handle h = 0x100; h <= 0x4E7; ++h) entities += h % 7 != 0 && h != 0x400 ? 1 : 0;
    EXPECT_EQ(one.document.entities.size(), entities);
    ASSERT_FALSE(one.result.diagnostics.entries.empty());
    const Diagnostic& last = one.result.diagnostics.entries.back();
    EXPECT_EQ(last.code, "allowance-cut");
    EXPECT_EQ(
        last.message,
        "Record at handle 0x4E8, type_code=19 is not read, and 1048 more records are not read: the read "
        "has reached its allowance of " +
            std::to_string(cut) + " bytes for a file of 1000 bytes; what follows is not read");
  }
  orvane::testing::set_failing_handle(0);
}

// A layer reference of nine bytes of extended data holds the layer's whole name: 1,200 LINEs, each
// with ten references to a layer named by 1,000 characters, decode to some 12 MB. The decoded values
// take their bytes from the read's allowance: with some 5 MB left for them, the entities before the
// one it runs out in keep all ten values, that one fewer, the later ones none, the build says so
// once, and one thread and sixteen give the same document.
TEST(BuildDocument, DecodedExtendedDataIsHeldToTheReadsAllowance) {
  SectionFixture section(DwgVersion::AC1018);
  section.add_object(0x12, 67,
                     [](orvane::testing::RecordWriter& w) { orvane::testing::write_appid(w, "ACAD"); });
  section.add_object(0x13, 51, [](orvane::testing::RecordWriter& w) {
    orvane::testing::write_layer(w, {std::string(1000, 'L')});
  });
  std::vector<uint8_t> references;
  for (int i = 0; i < 10; ++i) {
    references.push_back(3);
    for (const uint8_t b : {0, 0, 0, 0, 0, 0, 0, 0x13}) references.push_back(b);
  }
  for (Handle h = 0x100; h < 0x100 + 1200; ++h) {
    EntityCommonSpec spec;
    spec.handle = h;
    spec.extended_data = {{0x12, references}};
    section.add_entity(h, 19, spec);
  }
  const auto values_of = [](const Built& b) {
    std::vector<std::size_t> values;
    for (const SharedEntity& e : b.document.entities) {
      const std::vector<ExtendedDataEntry>& data = e->common().extended_data();
      values.push_back(data.empty() ? 0 : data[0].values.size());
    }
    return values;
  };
  const auto whole_allowance = std::make_shared<ReadAllowance>(UINT64_MAX);
  const Built whole = build(section, 1, nullptr, &orvane::testing::convert_for_tests, whole_allowance);
  EXPECT_EQ(values_of(whole), std::vector<std::size_t>(1200, 10));
  const uint64_t limit = whole_allowance->charged() - 7'000'000;
  const Built one =
      build(section, 1, nullptr, &orvane::testing::convert_for_tests, std::make_shared<ReadAllowance>(limit));
  const Built sixteen = build(section, 16, nullptr, &orvane::testing::convert_for_tests,
                              std::make_shared<ReadAllowance>(limit));
  EXPECT_EQ(summary_of(one), summary_of(sixteen));
  const std::vector<std::size_t> values = values_of(one);
  const auto cut = std::find_if(values.begin(), values.end(), [](std::size_t v) { return v < 10; });
  ASSERT_NE(cut, values.end());
  const std::size_t at = static_cast<std::size_t>(cut - values.begin());
  EXPECT_GT(at, 512u) << "the cut falls in a later chunk of the pool";
  EXPECT_TRUE(std::all_of(cut + 1, values.end(), [](std::size_t v) { return v == 0; }));
  ASSERT_EQ(one.result.diagnostics.size(), 1u);
  EXPECT_EQ(one.result.diagnostics.entries[0].code, "allowance-cut");
  EXPECT_EQ(one.result.diagnostics.entries[0].message,
            "Entity LINE " + hex_form(0x100 + at) +
                " keeps what the allowance held of its extended data, and the extended data of " +
                std::to_string(1199 - at) +
                " more entities is not decoded: the read has reached its allowance of " +
                std::to_string(limit) + " bytes for a file of 1000 bytes; what follows is not read");
}

}  // namespace build_document_test
}  // namespace korvidan
