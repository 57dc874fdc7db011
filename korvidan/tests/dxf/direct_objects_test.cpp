// The dictionary variable, draw-order table and unknown-object readers.
#include "korvidan/io/dxf/reader/section_reader/direct_objects.h"

#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "testing/dxf_builder.h"
#include "testing/dxf_read.h"
#include "testing/dxf_record_body.h"

namespace korvidan {
namespace direct_objects_test {

using orvane::testing::DxfBuilder;
using orvane::testing::read_body;
using Pairs = std::vector<std::pair<int32_t, std::string>>;

// The reader itself returns a Result, but this helper hands back the bare record, so it suits only
// bodies that are expected to read well. The failure tests at the end call the readers directly
// for that reason.
DictionaryVar read_dictionary_var(const DxfBuilder& body) {
  return read_body(body, [](DxfCodeReader& r) { return read_owner_flag_object(r); });
}
// The version is passed to the reader beside the body, not taken from a group in it. The default
// is the value that the pairing test expects back in table.version.
SortEntitiesTable read_sort_table(const DxfBuilder& body, DwgVersion version = DwgVersion::AC1027) {
  return read_body(body, [version](DxfCodeReader& r) { return read_sort_ents_table_object(r, version); });
}
UnknownObject read_unknown(const DxfBuilder& body) {
  return read_body(body, [](DxfCodeReader& r) { return read_unknown_object(r); });
}

// Handle and owner keep their first good value, while a repeated group 1 overwrites the earlier
// text. The order of the groups matters: bad texts come before the good ones, and a further good
// candidate follows, so both a reader that stops at the first try and one that keeps overwriting
// would fail.
TEST(DictionaryVarReader, LastGoodValuesAndTheFirstOwnerWin) {
  const DictionaryVar var = read_dictionary_var(DxfBuilder()
                                                    .add(5, " 2B")
                                                    .add(5, "1A")
                                                    .add(102, "{ACAD_REACTORS")
                                                    .add(330, "C")
                                                    .add(102, "}")
                                                    .add(330, "ZZ")
                                                    .add(330, "3D")
                                                    .add(330, "4E")
                                                    .add(100, "DictionaryVariables")
                                                    .add(280, "0")
                                                    .add(1, "first")
                                                    .add(1, "second")
                                                    .add(5, "5F"));
  EXPECT_EQ(var.value, "second");
  EXPECT_EQ(var.handle, 0x1Au)
      << "a handle text with a leading blank is bad; the first good 5 is the handle, a later one none";
  // Traced: C lies between the braces of the 102 group and is passed over, ZZ is not a hex number,
  // 3D is taken, and 4E comes too late.
  EXPECT_EQ(var.owner_handle, 0x3Du)
      << "the owner is the first good 330 outside the reactor group, as in every other record";
  EXPECT_EQ(var.schema, 0);
}

// A 280 that does not fit a signed 16-bit integer leaves the earlier schema alone. 70000 is above
// 32767; a plain cut to 16 bits would give 70000 - 65536 = 4464 instead of the expected 7.
TEST(DictionaryVarReader, SchemaOnlyFromA16BitInteger) {
  EXPECT_EQ(read_dictionary_var(DxfBuilder().add(280, "7")).schema, 7);
  EXPECT_EQ(read_dictionary_var(DxfBuilder().add(280, "7").add(280, "70000")).schema, 7);
  EXPECT_EQ(read_dictionary_var(DxfBuilder().add(280, "7").add(280, "x")).schema, 7);
  EXPECT_EQ(read_dictionary_var(DxfBuilder().add(280, "-3")).schema, -3);
}

// Codes 5 and 330 change meaning with their position. The first 5 is the table's own handle and
// later ones are sort handles; the 330 before the subclass marker is the owner and the one after
// it is the block record.
TEST(SortEntitiesTableReader, PairsAnEntityWithTheNextSortHandle) {
  const DxfBuilder body = DxfBuilder()
                              .add(5, "9")
                              .add(102, "{ACAD_REACTORS")
                              .add(330, "7")
                              .add(102, "}")
                              .add(330, "8")
                              .add(100, "AcDbSortentsTable")
                              .add(330, "1F")
                              .add(331, "A")
                              .add(5, "B")
                              .add(331, "C")
                              .add(5, "D")
                              .add(331, "A")
                              .add(5, "E");
  const SortEntitiesTable table = read_sort_table(body);
  EXPECT_EQ(table.handle, 9u);
  EXPECT_EQ(table.block_owner, 0x1Fu) << "the last 330 names the block record";
  EXPECT_EQ(table.owner, 8u) << "the owner: the 330 before the subclass marker, not the reactor";
  EXPECT_EQ(table.version, DwgVersion::AC1027);
  // The comparison is between vectors, so order counts. A pairs with B, C with D, then A with E,
  // which overwrites B in the first slot rather than adding a third entry.
  EXPECT_EQ(table.entries.entries(), (std::vector<std::pair<Handle, Handle>>{{0xA, 0xE}, {0xC, 0xD}}))
      << "a second A takes the new sort handle and keeps its place";
  // Unlike the unknown-object record, this one also keeps the groups that were already read into
  // fields, and the A and B pair survives here although its entry was overwritten.
  EXPECT_EQ(table.pairs, (Pairs{{5, "9"},
                                {102, "{ACAD_REACTORS"},
                                {330, "7"},
                                {102, "}"},
                                {330, "8"},
                                {100, "AcDbSortentsTable"},
                                {330, "1F"},
                                {331, "A"},
                                {5, "B"},
                                {331, "C"},
                                {5, "D"},
                                {331, "A"},
                                {5, "E"}}))
      << "every group but the final group 0, in file order";
}

// A 331 sets the pending entity and the next good sort handle completes the entry. In the third
// case B arrives with nothing pending, and the A after it never gets a sort handle, so neither
// leaves an entry. In the fourth, the first 5 becomes the table's handle and does not use up A,
// which then pairs with B.
TEST(SortEntitiesTableReader, PendingEntityRules) {
  struct Case {
    DxfBuilder body;
    std::vector<std::pair<Handle, Handle>> want;
    const char* why;
  } cases[] = {
      {DxfBuilder().add(5, "1").add(331, "A").add(5, "x").add(5, "B"),
       {{0xA, 0xB}},
       "a bad sort text is skipped"},
      {DxfBuilder().add(5, "1").add(331, "A").add(331, "C").add(5, "D"),
       {{0xC, 0xD}},
       "the second 331 replaces"},
      {DxfBuilder().add(5, "1").add(5, "B").add(331, "A"), {}, "a sort handle without entity is dropped"},
      {DxfBuilder().add(331, "A").add(5, "1").add(5, "B"), {{0xA, 0xB}}, "the own handle leaves A pending"},
      {DxfBuilder().add(5, "1").add(331, " A").add(5, "B"), {}, "the entity text is not trimmed"},
  };
  // The message names the rule of the failing row, since all rows share this one expectation.
  for (const Case& c : cases) EXPECT_EQ(read_sort_table(c.body).entries.entries(), c.want) << c.why;
}

// The same code 330 is treated in two ways: 2B inside the reactor group stays as data, while 3C
// outside it becomes the owner and is taken out of the pairs.
TEST(UnknownObjectReader, KeepsEveryGroupButHandleAndOwner) {
  const UnknownObject record = read_unknown(DxfBuilder()
                                                .add(5, "1A")
                                                .add(102, "{ACAD_REACTORS")
                                                .add(330, "2B")
                                                .add(102, "}")
                                                .add(330, "3C")
                                                .add(100, "AcDbX")
                                                .add(90, "7"));
  EXPECT_EQ(record.handle, 0x1Au);
  EXPECT_EQ(record.owner, 0x3Cu) << "a reactor is no owner";
  EXPECT_EQ(record.pairs,
            (Pairs{{102, "{ACAD_REACTORS"}, {330, "2B"}, {102, "}"}, {100, "AcDbX"}, {90, "7"}}))
      << "the reactors stay in their group";
}

TEST(UnknownObjectReader, HandleAndOwnerRules) {
  // The first good 5 is the record's handle. A later 5 is data (a handle list written with 5): it
  // stays in the pairs and never files the record under another object's handle.
  const UnknownObject twice =
      read_unknown(DxfBuilder().add(5, "zz").add(5, "1").add(100, "AcDbList").add(5, "+2").add(1, "x"));
  EXPECT_EQ(twice.handle, 1u) << "the first good handle";
  EXPECT_EQ(twice.pairs, (Pairs{{100, "AcDbList"}, {5, "+2"}, {1, "x"}}))
      << "a bad 5 before the handle is dropped; a later 5 is kept in its place";

  // Here zz does not parse and 0 counts as no owner yet, so the search goes on to 4D. Once the
  // owner is set, 5E is ordinary data.
  const UnknownObject owner =
      read_unknown(DxfBuilder().add(330, "zz").add(330, "0").add(330, "4D").add(330, "5E"));
  EXPECT_EQ(owner.owner, 0x4Du) << "330s are tried until the owner is not 0";
  // The rejected zz and 0 are dropped along with the accepted 4D, so only the 330 after the owner
  // remains.
  EXPECT_EQ(owner.pairs, (Pairs{{330, "5E"}}));

  const UnknownObject empty = read_unknown(DxfBuilder());
  EXPECT_EQ(empty.handle, 0u);
  EXPECT_EQ(empty.owner, 0u);
  // The pairs are optional, and a record without groups leaves them unset instead of holding an
  // empty list. Code that uses them must check first.
  EXPECT_FALSE(empty.pairs.has_value()) << "no groups: absent";
}

// Two good groups come first, then a line of words where a group code is due. The handle 1A has
// been read by then, so this checks that a half-filled record is not returned. Reading moves a
// reader forward, hence a fresh one over the same bytes for each call.
TEST(DirectObjectReaders, AReaderFailureYieldsNoRecord) {
  const std::vector<uint8_t> bytes = orvane::testing::to_bytes("  5\n1A\n  1\nvalue\nnot a code\n330\n");
  DxfCodeReader a = DxfCodeReader::text(bytes);
  EXPECT_FALSE(read_owner_flag_object(a));
  DxfCodeReader b = DxfCodeReader::text(bytes);
  EXPECT_FALSE(read_sort_ents_table_object(b, DwgVersion::AC1032));
  DxfCodeReader c = DxfCodeReader::text(bytes);
  EXPECT_FALSE(read_unknown_object(c));
}

// The text stops after a complete code and value pair with no closing group 0, and this counts as
// a normal end, unlike the malformed code in the test above.
TEST(DirectObjectReaders, TheEndOfTheInputEndsTheRecord) {
  DxfCodeReader reader = DxfCodeReader::text(orvane::testing::to_bytes("  5\n1A\n  1\nvalue\n"));
  Result<DictionaryVar> var = read_owner_flag_object(reader);
  // ASSERT leaves the test on failure, so the access through var below happens only when a record
  // is present.
  ASSERT_TRUE(var);
  EXPECT_EQ(var->value, "value");
}

}  // namespace direct_objects_test
}  // namespace korvidan
