// The record job's failure containment, the ownership job and the extended-data job.

#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "korvidan/io/dwg/dwg_document_builder/record_jobs.h"
#include "korvidan/io/dwg/dwg_stream_readers/object_reader/common_data.h"
#include "korvidan/support/internal_failure.h"
#include "testing/record_writer.h"

namespace korvidan {
namespace record_jobs_test {

using orvane::testing::ObjectsSectionWriter;
using orvane::testing::RecordWriter;

// A conversion that keeps one entity per record and fails after adding it for handle 0x21.
void convert_or_fail(const ObjectReader&, Handle handle, uint16_t, InternalTypeCode, ObjectRecordReader&&,
                     RecordChunkOutput& batch, const DwgBuildContext&, const KeyedHashSet<uint16_t>&, bool) {
  // The entity carries the record's handle, so the test can tell from the surviving entities which
  // records were kept.
  Line line;
  line.common.handle = handle;
  batch.entities.push_back(
      make_shared_entity(Entity(std::in_place_index<kind_index(EntityKind::Line)>, line)));
  // The object goes in under the same handle as the entity, which gives a failing record leftovers
  // in two separate containers of the batch.
  batch.objects.emplace(handle, Object{});
  // Throwing only after both additions is the point: if record 0x21 threw earlier, the test could
  // not tell a batch that is rolled back from one that was never filled.
  if (handle == 0x21) throw InternalFailure("reader stopped");
}

// An R2000 objects section of DICTIONARY records (code 42) under the handles from `first` up to
// `last`, each with one handle after its common data.
ObjectReader object_records(Handle first, Handle last) {
  ObjectsSectionWriter section;
  // The range is half open: `object_records(0x20, 0x23)` writes 0x20, 0x21 and 0x22.
  for (Handle h = first; h < last; ++h) {
    RecordWriter w(DwgVersion::AC1015);
    orvane::testing::ObjectCommonSpec spec;
    spec.handle = h;
    write_object_common(w, spec);
    // This handle puts bits behind the record's data part. `convert_reading` relies on them for
    // 0x32, where a read that goes too far must land in handles and not beyond the record.
    w.handle(4, 0x99);
    section.add(h, w.finish(42));
  }
  ObjectMap map(section.offsets().begin(), section.offsets().end());
  return *ObjectReader::create(section.bytes(), DwgVersion::AC1015, map, TextEncoding());
}

// The handle must be one the reader's map holds. That is why the chunk below gives 0xFF, which was
// never written, a literal offset.
uint64_t offset_of(const ObjectReader& reader, Handle handle) {
  return static_cast<uint64_t>(reader.handle_map.at(handle));
}

TEST(RecordJobs, FailedRecordsAreReportedAndLeaveNothing) {
  const ObjectReader reader = object_records(0x20, 0x23);
  const DwgBuildContext build;
  RecordJobContext context;
  context.reader = &reader;
  context.build = &build;
  context.convert = &convert_or_fail;
  // Good and bad records alternate, so a failure must neither stop the records after it nor
  // disturb those before it. The third record has the raw type 0xFFFD, which as a signed 16-bit
  // number is 65533 - 65536 = -3, the internal code given next to it.
  const std::vector<PendingRecord> chunk = {
      {0x20, offset_of(reader, 0x20), 42, 42},
      {0xFF, 1'000'000, 501, 501},
      {0x21, offset_of(reader, 0x21), 0xFFFD, -3},
      {0x22, offset_of(reader, 0x22), 42, 42},
  };
  const RecordChunkOutput out = read_records_parallel(context, chunk);
  // Results are expected in chunk order, here 0x20 and then 0x22, with no gap where 0x21 failed.
  ASSERT_EQ(out.entities.size(), 2u);
  EXPECT_EQ(out.entities[0]->common().handle, 0x20u);
  EXPECT_EQ(out.entities[1]->common().handle, 0x22u);
  // The conversion had already added this object when it threw, so its absence shows that the
  // record's partial output was taken back.
  EXPECT_FALSE(out.objects.contains(0x21));
  ASSERT_EQ(out.failures.size(), 2u);
  // 0xFF fails on its offset, before any conversion, and so gets another code than 0x21, whose
  // conversion throws.
  EXPECT_STREQ(out.failures[0].code, "record-read-failed");
  // The message quotes the length of the objects section, which depends on what the writer
  // produced, so the expected text is built from the reader.
  EXPECT_EQ(
      out.failures[0].message,
      "Could not read record at handle 0xFF, type_code=501: Parse error: Object offset 1000000 out of range "
      "(data len " +
          std::to_string(reader.objects.size()) + ")");
  EXPECT_STREQ(out.failures[1].code, "record-decode-panicked");
  EXPECT_EQ(out.failures[1].message,
            "Skipped corrupt record at handle 0x21, type_code=-3 (panic recovered): reader stopped");
  // The failure reports the internal code and not the raw 0xFFFD.
  EXPECT_EQ(out.failures[1].type, -3);
}

// A conversion that reads the common data and then, by handle: for 0x31 on past the record's end,
// for 0x32 past its data part into its handles, for 0x33 only what the record holds; for 0x34 it
// fails with something that is no standard exception.
void convert_reading(const ObjectReader& reader, Handle handle, uint16_t, InternalTypeCode code,
                     ObjectRecordReader&& record, RecordChunkOutput&, const DwgBuildContext&,
                     const KeyedHashSet<uint16_t>&, bool) {
  (void)read_object_common_data(reader, record, code);
  // The skip is far longer than the record, yet it must not end the conversion: the test expects
  // 0x31 among the damaged records and not among the failures.
  if (handle == 0x31) record.data.skip_bits(1000);
  // The common data is all that the data part holds, so these 4 bits come from the handle behind
  // it. They exist, so the stream does not end early; they are merely the wrong bits.
  if (handle == 0x32) (void)record.data.read_bits(4);
  // An int has no `what()`, so only a catch-all handler can contain it, and there is no text to
  // append to the message.
  if (handle == 0x34) throw 7;
}

TEST(RecordJobs, RecordsReadPastTheirEndAreKeptAndNoted) {
  const ObjectReader reader = object_records(0x31, 0x35);
  const DwgBuildContext build;
  RecordJobContext context;
  context.reader = &reader;
  context.build = &build;
  context.convert = &convert_reading;
  std::vector<PendingRecord> chunk;
  // Handles 0x31 to 0x34 give one record for each outcome: damaged, misread, sound and failed.
  for (Handle h = 0x31; h < 0x35; ++h) chunk.push_back({h, offset_of(reader, h), 42, 42});
  const RecordChunkOutput out = read_records_parallel(context, chunk);

  ASSERT_EQ(out.damaged.size(), 1u);
  const RecordDiagnostic& damaged = out.damaged[0];
  EXPECT_STREQ(damaged.code, "stream-ended-early");
  EXPECT_EQ(damaged.handle, 0x31u);
  EXPECT_EQ(damaged.offset, offset_of(reader, 0x31));
  EXPECT_TRUE(
      damaged.message.starts_with("Record at handle 0x31, type_code=42 ended early: its data stream was "
                                  "read past bit "))
      << damaged.message;
  // A single entry also shows that 0x31, which went past its data part too, is noted as damaged
  // only and not reported twice.
  ASSERT_EQ(out.misread.size(), 1u);
  EXPECT_TRUE(
      out.misread[0].starts_with("Record at handle 0x32, type_code=42 was read 4 bits past the end of its "
                                 "data part (bit "))
      << out.misread[0];
  // Just 0x34 counts as a failure; reading too far is a note on a record that is kept.
  ASSERT_EQ(out.failures.size(), 1u);
  EXPECT_EQ(out.failures[0].message, "Skipped corrupt record at handle 0x34, type_code=42 (panic recovered)")
      << "a failure that says nothing of itself adds nothing";
}

TEST(RecordJobs, OwnerResolution) {
  // These are the owners that count as known. 0x55 in the cases below is in neither place, which
  // makes it the unknown owner.
  const KeyedHashSet<Handle> blocks = {0x1F, 0x1B};
  OwnerContext context;
  context.paper_space_block = 0x1B;
  context.model_space_block = 0x1F;
  context.block_records = &blocks;
  struct Case {
    EntityKind kind;
    Handle owner;
    std::optional<uint8_t> mode;
    bool paper_flag;
    bool fallback;
    Handle want_owner;
    bool want_pair;
    const char* why;
  };
  // Owner 0 with mode 1 means paper space, and the flag then picks the block: 0x1B with it, 0x1F
  // without. A pair is wanted just where the owner was replaced by a block.
  const Case cases[] = {
      {EntityKind::Attribute, 0, std::nullopt, false, false, 0, false,
       "ATTRIB keeps owner 0 and gives no pair"},
      {EntityKind::Line, 0, 1, false, false, 0x1F, true, "paper space without the flag goes to model space"},
      {EntityKind::Line, 0, 1, true, false, 0x1B, true, "paper space with the flag"},
      {EntityKind::Line, 0x55, 0, false, false, 0x55, false, "an unknown owner stays without fallback"},
      {EntityKind::Line, 0x55, 0, false, true, 0x1F, true, "an unknown owner falls back to model space"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    Entity entity = c.kind == EntityKind::Attribute ? make_entity<EntityKind::Attribute>("TAG", "value")
                                                    : make_entity<EntityKind::Line>();
    entity.common_mut().handle = 0x40;
    entity.common_mut().owner = c.owner;
    entity.common_mut().entity_mode = c.mode;
    SharedEntity shared = make_shared_entity(std::move(entity));
    // A second holder is needed to see the copy: the call must give `shared` a changed entity
    // while this one keeps the owner it had.
    const SharedEntity other_holder = shared;
    // One context serves all cases, so both switches are set each time and nothing carries over
    // from the case before.
    context.paper_space_to_paper_block = c.paper_flag;
    context.model_space_fallback = c.fallback;
    const auto pair = resolve_entity_owner(context, shared);
    EXPECT_EQ(shared->common().owner, c.want_owner);
    EXPECT_EQ(pair.has_value(), c.want_pair);
    if (pair) {
      // The pair is the block first, then the entity's own handle 0x40.
      EXPECT_EQ(*pair, (std::pair<Handle, Handle>{c.want_owner, 0x40}));
    }
    EXPECT_EQ(other_holder->common().owner, c.owner);  // copy on write
  }
}

TEST(RecordJobs, ExtendedDataBlocks) {
  const KeyedHashMap<Handle, std::string> apps = {{0x12, "ACAD"}, {0x13, "OTHER"}};
  const KeyedHashMap<Handle, std::string> layers = {{0x10, "Walls"}};
  struct Case {
    std::vector<uint8_t> bytes;
    bool r2007;
    std::vector<ExtendedDataValue> want;
    std::optional<std::string> damage;
    const char* why;
  };
  using V = ExtendedDataValue;
  // Alternatives 0, 1 and 2 are all built from strings, so the index has to say which is meant;
  // the text alone would be ambiguous.
  const auto text = [](std::string s) { return V(std::in_place_index<0>, std::move(s)); };
  const auto int16 = [](int16_t n) { return V(std::in_place_index<12>, n); };
  // Each item is a code byte followed by its payload. Integers are least significant byte first,
  // so 70, 0x2A, 0 is 42, while handles run the other way: 0x07, 0x7A at the end is 0x77A.
  // Positions in the damage texts count from the block's start: three 16-bit items take 3 bytes
  // each, which puts the next code at byte 9. In the code page case, 0xE9 is a Cyrillic letter in
  // 1251 whose UTF-8 form is D0 B9.
  const Case cases[] = {
      {{2, 0, 70, 0x2A, 0},
       false,
       {V(std::in_place_index<1>, std::string("{")), int16(42)},
       std::nullopt,
       "a control text and a 16-bit integer"},
      {{70, 0x2A},
       false,
       {},
       "the item of code 70 at byte 0 runs past the end of the block (2 bytes)",
       "an item cut short"},
      {{99}, false, {}, "unknown item code 99 at byte 0 of 1", "an unknown code"},
      {{70, 1, 0, 70, 2, 0, 70, 3, 0, 99},
       false,
       {int16(1), int16(2), int16(3)},
       "unknown item code 99 at byte 9 of 10",
       "the values before a trailing unknown code are kept"},
      {{70, 1, 0, 70, 2, 0, 70, 3, 0, 40, 0, 0, 0},
       false,
       {int16(1), int16(2), int16(3)},
       "the item of code 40 at byte 9 runs past the end of the block (13 bytes)",
       "the values before a real cut short are kept"},
      {{}, false, {}, std::nullopt, "an empty block yields an entry without values"},
      {{0, 1, 29, 0, 0xE9},
       false,
       {text("\xD0\xB9")},
       std::nullopt,
       "a narrow text takes the code page its item names (1251 here), not the drawing's"},
      {{0, 0, 0x1E, 0x00}, false, {text("")}, std::nullopt, "a text of length 0"},
      {{0, 2, 0, 'h', 0, 'i', 0}, true, {text("hi")}, std::nullopt, "R2007 texts are UTF-16"},
      {{3, 0, 0, 0, 0, 0, 0, 0, 0x10},
       false,
       {V(std::in_place_index<2>, std::string("Walls"))},
       std::nullopt,
       "a layer handle, most significant byte first like every handle of a block, gives the layer's name"},
      {{5, 0, 0, 0, 0, 0, 0, 0x07, 0x7A},
       false,
       {V(std::in_place_index<4>, Handle{0x77A})},
       std::nullopt,
       "an entity handle is stored most significant byte first"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    ExtendedDataContext context;
    context.app_names = &apps;
    context.layer_names = &layers;
    context.r2007_plus = c.r2007;
    const auto decoded = decode_extended_data_job(context, ExtendedDataBlock{0x12, c.bytes});
    // Damage does not cost the entry: even a block whose first item is unreadable yields one, with
    // the values read so far and the damage beside it.
    ASSERT_TRUE(decoded.has_value());
    EXPECT_EQ(decoded->entry.application_name, "ACAD");
    EXPECT_EQ(decoded->entry.values, c.want);
    EXPECT_EQ(decoded->damage, c.damage);
  }
  // Unknown applications, and applications the entity already has, yield nothing.
  const std::vector<ExtendedDataEntry> present = {{"ACAD", {}}};
  ExtendedDataContext context;
  context.app_names = &apps;
  context.present = present;
  EXPECT_FALSE(decode_extended_data_job(context, ExtendedDataBlock{0x12, {}}).has_value());
  EXPECT_FALSE(decode_extended_data_job(context, ExtendedDataBlock{0x77, {}}).has_value());
  // The block is as empty as the two before it, so their missing results come from the application
  // and not from the lack of bytes.
  EXPECT_TRUE(decode_extended_data_job(context, ExtendedDataBlock{0x13, {}}).has_value());
}

}  // namespace record_jobs_test
}  // namespace korvidan
