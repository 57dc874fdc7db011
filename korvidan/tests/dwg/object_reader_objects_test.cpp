// The dictionary, group and small object readers: counts, version layouts, entry names, colours,
// sort tables, spatial filters and multiline styles, on records written field by field.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "korvidan/io/dwg/dwg_document_builder/build_context.h"
#include "korvidan/io/dwg/dwg_stream_readers/object_reader/objects.h"
#include "korvidan/support/text_encoding.h"
#include "korvidan/tests/dwg/conversion_fixture.h"
#include "testing/dwg_build_fixture.h"

namespace korvidan {
namespace object_reader_objects_test {

using namespace object_reader;
using orvane::testing::BitWriter;
using orvane::testing::frame_after_common;
using orvane::testing::object_writer;
using orvane::testing::RecordWriter;
using orvane::testing::write_object_common;

// The count and the number of name and handle pairs are separate columns so that they can
// disagree. The reader must return the smaller of the two, and nothing for a count below zero:
// 200000 claimed with 100000 written gives 100000, while -3 gives none.
TEST(ObjectReaders, DictionaryCountsAndLayouts) {
  struct Case {
    DwgVersion version;
    int32_t count;
    std::size_t written;  // entries in the record
    std::size_t entries;
    const char* why;
  };
  const Case cases[] = {
      {DwgVersion::AC1015, -3, 0, 0, "a negative count reads nothing"},
      {DwgVersion::AC1012, 2, 2, 2, "AC1012 reads no flags"},
      {DwgVersion::AC1014, 2, 2, 2, "AC1014 reads one RC"},
      {DwgVersion::AC1018, 2, 2, 2, "AC1015+ reads a BS and an RC"},
      {DwgVersion::AC1018, 200000, 100000, 100000, "a count above the entries held reads those held"},
      {DwgVersion::AC1018, 100000, 2, 2, "the entries stop where the handle stream ends"},
      {DwgVersion::AC1021, 100000, 3, 3, "with a text stream too"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    RecordWriter w = object_writer(c.version);
    w.data().write_bit_long(c.count);
    // The bytes between the count and the first name depend on the version. AC1012 matches neither
    // condition, so its first name follows the count directly, and a reader that expected a flag
    // there would take the start of the name for it.
    if (c.version == DwgVersion::AC1014) w.data().write_raw_char(1);
    if (c.version >= DwgVersion::AC1015) {
      // The short is the cloning value, expected back as 0 below, and the byte after it is the
      // hard-owner flag. AC1014 has only that byte.
      w.data().write_bit_short(0);
      w.data().write_raw_char(1);
    }
    for (std::size_t i = 0; i < c.written; ++i) {
      // Only the first name differs, which shows that the order is kept. The consecutive handles
      // let the last entry be checked from the size alone: with 2 entries it is 0x101, with 100000
      // it is 0x1879F.
      w.text(i == 0 ? "First" : "E");
      w.handle(2, 0x100 + i);
    }
    auto f = frame_after_common(w, 42);
    const DictionaryData dictionary = read_dictionary(f.record, f.reader.format_class);
    ASSERT_EQ(dictionary.entries.size(), c.entries);
    // The negative count leaves no entries, and taking the first or last element of an empty
    // vector is undefined.
    if (c.entries > 0) {
      EXPECT_EQ(dictionary.entries[0].name, "First");
      EXPECT_EQ(dictionary.entries.back().handle, 0x100 + c.entries - 1);
    }
    // The case with the count of -3 takes part here too: its flags still have to come out as true
    // and 0, so a negative count drops the entries but not the fields behind the count.
    EXPECT_EQ(dictionary.hard_owner, c.version != DwgVersion::AC1012);
    // Before AC1015 no cloning flag is stored: the dictionary keeps existing records (1).
    EXPECT_EQ(dictionary.cloning, c.version >= DwgVersion::AC1015 ? 0 : 1);
  }
}

// The entries a dictionary owns hard: every entry when its hard-owner flag is set (the references
// stay soft-owner ones, code 2), or, in an R13 record, which stores no such flag, when its extended
// data of the ACAD application hold "TREAT_AS_HARD" and a 16-bit 1; else those held by a hard-owner
// reference (code 3), as the DXF of the same drawing marks them with 360.
TEST(ObjectReaders, HardOwnedEntriesOfADictionary) {
  // The mark counts only under the application whose handle equals the one the build context
  // names. The last case files the same bytes under 0x13 and must fall back to the reference
  // codes.
  constexpr uint64_t kAcad = 0x12;
  // An R13 extended-data block: the text (its length, code page 30 and bytes), then code 70 and the
  // 16-bit value.
  const auto treat_as_hard = [](uint64_t application, uint8_t value) {
    // The 13 is the length of the text pushed on the next line, so the two have to change
    // together.
    std::vector<uint8_t> bytes = {0, 13, 30, 0};
    for (const char c : std::string_view("TREAT_AS_HARD")) bytes.push_back(static_cast<uint8_t>(c));
    // The value is stored low byte first, so a 1 becomes the bytes 1 and 0.
    for (const uint8_t b : {uint8_t{70}, value, uint8_t{0}}) bytes.push_back(b);
    return std::vector<orvane::testing::ExtendedDataSpec>{{application, std::move(bytes)}};
  };
  struct Case {
    DwgVersion version;
    uint8_t hard_owner_flag;  // AC1014 on
    std::vector<orvane::testing::ExtendedDataSpec> extended_data;
    std::vector<std::string> want;
    const char* why;
  };
  const Case cases[] = {
      {DwgVersion::AC1018, 0, {}, {"Hard", "Also"}, "the flag clear: the hard-owner references"},
      {DwgVersion::AC1018, 1, {}, {"Soft", "Hard", "Also"}, "the flag set: every entry"},
      {DwgVersion::AC1012,
       0,
       treat_as_hard(kAcad, 1),
       {"Soft", "Hard", "Also"},
       "R13 marked TREAT_AS_HARD 1"},
      {DwgVersion::AC1012, 0, treat_as_hard(kAcad, 0), {"Hard", "Also"}, "R13 marked TREAT_AS_HARD 0"},
      {DwgVersion::AC1012, 0, treat_as_hard(0x13, 1), {"Hard", "Also"}, "the mark of another application"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    RecordWriter w(c.version);
    orvane::testing::ObjectCommonSpec common;
    // The same handle opens the record, is passed to the conversion and finds the result in the
    // output, so these uses must agree.
    common.handle = 0x400;
    common.extended_data = c.extended_data;
    write_object_common(w, common);
    w.data().write_bit_long(3);
    if (c.version == DwgVersion::AC1014) w.data().write_raw_char(c.hard_owner_flag);
    if (c.version >= DwgVersion::AC1015) {
      w.data().write_bit_short(1);
      w.data().write_raw_char(c.hard_owner_flag);
    }
    // One entry is held by code 2 and two by code 3. With the flag clear, only "Hard" and "Also"
    // are owned hard; with it set, "Soft" joins them in the stored order.
    w.text("Soft");
    w.handle(2, 0x101);
    w.text("Hard");
    w.handle(3, 0x102);
    w.text("Also");
    w.handle(3, 0x103);
    auto opened = conversion_fixture::open_written(w, 42, 0x400);
    RecordChunkOutput out;
    out.version = w.version();
    DwgBuildContext context;
    // The conversion compares extended data with this handle. That is why the test goes through
    // convert_record with a context instead of calling read_dictionary, which is given neither.
    context.acad_application = kAcad;
    convert_record(opened.reader, 0x400, 42, 42, std::move(opened.record), out, context, {}, false);
    const Dictionary* dictionary = out.objects.at(0x400).get_if<Dictionary>();
    ASSERT_NE(dictionary, nullptr);
    // Ownership never removes an entry: all three stay in the dictionary in every case, and only
    // the list of hard-owned names changes.
    EXPECT_EQ(dictionary->entries.size(), 3u);
    EXPECT_EQ(dictionary->hard_owned_names, c.want);
  }
}

TEST(ObjectReaders, EntryNamesAreCutAtControlCharacters) {
  struct Case {
    std::string name;
    std::string want;
  };
  // The literals are split after an escape because a hex escape takes every hex digit that
  // follows: \x01b would be the single byte 0x1B, and \x1Fabc would not fit a char. The bytes C3
  // A9 of the accented letter are negative where char is signed, yet they must not pass for
  // control characters below 0x20.
  const Case cases[] = {
      {"a\x01"
       "b",
       "a"},
      {"abc\xC3\xA9", "abc\xC3\xA9"},
      {"\x1F"
       "abc",
       ""},
      {"plain", "plain"},
  };
  for (const Case& c : cases) EXPECT_EQ(read_dictionary_entries(c.name), c.want) << c.name;
}

// Entry names of R13 and R14 dictionaries are texts of the drawing's code page like any other: they
// read whole, as the same names do in later versions, and only a control character ends them.
TEST(ObjectReaders, EntryNamesReadWholeInTheDrawingsCodePage) {
  struct Case {
    DwgVersion version;
    EncodingKind code_page;
    std::vector<std::string> stored;  // the name bytes in the code page
    std::vector<std::string> want;    // UTF-8
  };
  // The first name is split so that its final e is not read as a third hex digit of \xDF. The
  // other two need no split, as u and n are not hex digits.
  const std::vector<std::string> german = {
      "Gr\xF6\xDF"
      "e",
      "B\xE4ume", "B\xE4nke"};
  const std::vector<std::string> german_utf8 = {
      "Gr\xC3\xB6\xC3\x9F"
      "e",
      "B\xC3\xA4ume", "B\xC3\xA4nke"};
  // "Стены", "Окна", "Двери" in windows-1251.
  const std::vector<std::string> russian = {"\xD1\xF2\xE5\xED\xFB", "\xCE\xEA\xED\xE0",
                                            "\xC4\xE2\xE5\xF0\xE8"};
  // Each Cyrillic letter takes one byte in windows-1251 and two in UTF-8, so the first name grows
  // from 5 bytes to 10. A name cut or sized by its stored length would lose its second half.
  const std::vector<std::string> russian_utf8 = {"\xD0\xA1\xD1\x82\xD0\xB5\xD0\xBD\xD1\x8B",
                                                 "\xD0\x9E\xD0\xBA\xD0\xBD\xD0\xB0",
                                                 "\xD0\x94\xD0\xB2\xD0\xB5\xD1\x80\xD0\xB8"};
  // The two Russian cases store the same bytes in AC1014 and AC1015 and must give the same names.
  // The last case keeps the sharp s, decoded to C3 9F, and drops the 0x01 with the letter behind
  // it.
  const Case cases[] = {
      {DwgVersion::AC1012, EncodingKind::Windows1252, german, german_utf8},
      {DwgVersion::AC1014, EncodingKind::Windows1252, german, german_utf8},
      {DwgVersion::AC1014, EncodingKind::Windows1251, russian, russian_utf8},
      {DwgVersion::AC1015, EncodingKind::Windows1251, russian, russian_utf8},
      {DwgVersion::AC1014,
       EncodingKind::Windows1252,
       {"Ma\xDF\x01"
        "e"},
       {"Ma\xC3\x9F"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(orvane::testing::version_name(c.version) + " " +
                 std::string(TextEncoding(c.code_page).name()));
    RecordWriter w = object_writer(c.version);
    w.data().write_bit_long(static_cast<int32_t>(c.stored.size()));
    if (c.version == DwgVersion::AC1014) w.data().write_raw_char(1);
    if (c.version >= DwgVersion::AC1015) {
      w.data().write_bit_short(0);
      w.data().write_raw_char(1);
    }
    for (std::size_t i = 0; i < c.stored.size(); ++i) {
      w.text(c.stored[i]);
      w.handle(2, 0x100 + i);
    }
    // The code page is handed to the frame and not written with the names, so the same stored
    // bytes could decode to other letters under another encoding.
    auto f = frame_after_common(w, 42, TextEncoding(c.code_page));
    const DictionaryData dictionary = read_dictionary(f.record, f.reader.format_class);
    std::vector<std::string> names;
    for (const auto& entry : dictionary.entries) names.push_back(entry.name);
    EXPECT_EQ(names, c.want);
  }
}

TEST(ObjectReaders, DbColorByVersion) {
  struct Case {
    DwgVersion version;
    int16_t index;
    uint32_t value;
    uint8_t flags;
    EntityColor want;
    std::string name;
  };
  // Before AC1018 only the index counts: -5 loses its sign and becomes 5, 300 is no valid index
  // and becomes 7, and 0 means by block. From AC1018 the colour value wins over the index 3: the
  // low three bytes of 0xC2FF8000 are FF, 80 and 00, which give 255, 128 and 0.
  const Case cases[] = {
      {DwgVersion::AC1015, -5, 0, 0, EntityColor::from_index(5), ""},
      {DwgVersion::AC1015, 300, 0, 0, EntityColor::from_index(7), ""},
      {DwgVersion::AC1015, 0, 0, 0, EntityColor::by_block(), ""},
      {DwgVersion::AC1018, 3, 0xC2FF8000u, 0, EntityColor::from_rgb(255, 128, 0), ""},
      {DwgVersion::AC1018, 3, 0xC2FF8000u, 1, EntityColor::from_rgb(255, 128, 0), "Orange"},
  };
  for (const Case& c : cases) {
    RecordWriter w = object_writer(c.version);
    w.data().write_bit_short(c.index);
    if (c.version >= DwgVersion::AC1018) {
      w.data().write_bit_long(static_cast<int32_t>(c.value));
      w.data().write_raw_char(c.flags);
      // Bit 0 of the flags says that a name is stored. A reader that took a text without that bit
      // would run into whatever follows the colour.
      if ((c.flags & 1) != 0) w.text(c.name);
    }
    auto f = frame_after_common(w, 129);
    const DbColorData color = read_dbcolor(f.record);
    EXPECT_EQ(color.color, c.want) << c.index;
    EXPECT_EQ(color.color_name, c.name);
  }
}

TEST(ObjectReaders, SortTablesTakeTheirSortHandlesFromTheDataStream) {
  RecordWriter w = object_writer(DwgVersion::AC1018);
  w.data().write_bit_long(2);
  // The sort handles sit in the data stream right after the count, while the owner and the
  // entities sit in the handle stream. The two streams advance independently, and entries are
  // paired by position.
  w.data().write_handle_reference(0, 0x31);
  w.data().write_handle_reference(0, 0x32);
  // The block owner comes before the entities in the handle stream. Taken for an entity, it would
  // shift every pair by one, giving 0x31 with 0x1F instead of 0x31 with 0x41.
  w.handle(4, 0x1F);
  w.handle(4, 0x41);
  w.handle(4, 0x42);
  auto f = frame_after_common(w, 127);
  const SortEntsTableData table = read_sort_ents_table(f.record);
  EXPECT_EQ(table.block_owner, 0x1Fu);
  EXPECT_EQ(table.entries, (std::vector<std::pair<Handle, Handle>>{{0x31, 0x41}, {0x32, 0x42}}));
}

// Counts that claim far more than a short record holds: the lists end where their streams do, with
// no more elements than the record's bits can hold at the fewest bits an element takes.
TEST(ObjectReaders, ListsEndWithTheRecordWhateverTheirCountsClaim) {
  struct Case {
    const char* why;
    uint16_t type;
    std::function<void(RecordWriter&)> write;
    std::function<std::size_t(ObjectRecordReader&)> read;
    // A handle reference takes at least one byte, hence 8, and a boundary point is two raw
    // doubles, hence 128. The 4 for a multiline element is a loose floor, since bit-coded numbers
    // take at least 2 bits each; a smaller value only raises the limit.
    uint64_t min_bits;
  };
  const Case cases[] = {
      {"GROUP entities", 72,
       [](RecordWriter& w) {
         w.text("");
         w.data().write_bit_short(1);
         w.data().write_bit_short(1);
         w.data().write_bit_long(100000);
         w.handle(5, 0x41);
       },
       [](ObjectRecordReader& r) { return read_group(r).entities.size(); }, 8},
      {"SORTENTSTABLE sort handles", 127,
       [](RecordWriter& w) {
         w.data().write_bit_long(100000);
         w.data().write_handle_reference(0, 0x31);
         w.handle(4, 0x1F);
         w.handle(4, 0x41);
       },
       [](ObjectRecordReader& r) { return read_sort_ents_table(r).entries.size(); }, 8},
      {"SPATIAL_FILTER boundary", 134,
       [](RecordWriter& w) {
         // This is the largest count a signed 16-bit field can claim, with a single point behind
         // it.
         w.data().write_bit_short(32767);
         w.data().write_2rd(1, 2);
       },
       [](ObjectRecordReader& r) { return read_spatial_filter(r).boundary.size(); }, 128},
      {"MLINESTYLE elements", 73,
       [](RecordWriter& w) {
         const auto by_layer = [&w] {  // a CMC of AC1018: BS, BL colour value, RC without names
           w.data().write_bit_short(0);
           w.data().write_bit_long(static_cast<int32_t>(0xC0000000u));
           w.data().write_raw_char(0);
         };
         w.text("S");
         w.text("");
         w.data().write_bit_short(0);
         by_layer();
         w.data().write_bit_double(0);
         w.data().write_bit_double(0);
         // The count byte claims 255 elements, and the record holds one.
         w.data().write_raw_char(255);
         w.data().write_bit_double(0.5);
         by_layer();
         w.data().write_bit_short(0);
       },
       [](ObjectRecordReader& r) { return read_mlinestyle(r, DwgVersion::AC1018).elements.size(); }, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    RecordWriter w = object_writer(DwgVersion::AC1018);
    c.write(w);
    auto f = frame_after_common(w, c.type);
    // A record of 400 bits with elements of at least 8 bits could hold 50, so up to 51 are
    // accepted. That is far below the 100000 claimed, so a reader that trusts the count fails.
    const uint64_t held = f.record.data.size_in_bits() / c.min_bits + 1;  // and one the end cuts short
    EXPECT_LE(c.read(f.record), held);
  }
}

TEST(ObjectReaders, SpatialFilterClipsAreOptional) {
  RecordWriter w = object_writer(DwgVersion::AC1018);
  BitWriter& d = w.data();
  d.write_bit_short(2);
  d.write_2rd(0, 0);
  d.write_2rd(4, 3);
  d.write_3bd(0, 0, 1);
  d.write_3bd(1, 1, 0);
  d.write_bit_short(1);
  d.write_bit_short(0);  // no front clip: no distance follows
  // The back clip is on, so its distance follows. A reader that also took a distance for the
  // cleared front clip would shift this flag, the 2.5 and both matrices.
  d.write_bit_short(1);
  d.write_bit_double(2.5);
  // These are two matrices of 12 numbers each, the inverse block transform first. Every number
  // equals its position, so the last of the first matrix is 11 and the first of the second is 12,
  // which pins the border between them.
  for (int i = 0; i < 24; ++i) d.write_bit_double(static_cast<double>(i));
  auto f = frame_after_common(w, 134);
  const SpatialFilterData filter = read_spatial_filter(f.record);
  ASSERT_EQ(filter.boundary.size(), 2u);
  EXPECT_EQ(filter.boundary[1].x, 4.0);
  EXPECT_TRUE(filter.display_boundary);
  EXPECT_FALSE(filter.front_clip.has_value());
  EXPECT_EQ(filter.back_clip, std::optional<double>(2.5));
  EXPECT_EQ(filter.inverse_block_transform[11], 11.0);
  EXPECT_EQ(filter.clip_transform[0], 12.0);
}

TEST(ObjectReaders, MultilineStyleLinetypesByVersion) {
  for (const DwgVersion version : {DwgVersion::AC1027, DwgVersion::AC1032}) {
    RecordWriter w = object_writer(version);
    w.text("Walls");
    w.text("");
    w.data().write_bit_short(0);
    w.data().write_cmc_color(256, version);
    w.data().write_bit_double(1.5);
    w.data().write_bit_double(1.5);
    w.data().write_raw_char(1);
    w.data().write_bit_double(0.5);
    w.data().write_cmc_color(1, version);
    // AC1027 keeps the linetype as a short in the data stream, AC1032 as a reference in the handle
    // stream. Both land in the one linetype field, so its meaning depends on the version: -1 is an
    // index, 0x14 a handle.
    if (version >= DwgVersion::AC1032)
      w.handle(5, 0x14);
    else
      w.data().write_bit_short(-1);
    auto f = frame_after_common(w, 73);
    const MLineStyleData style = read_mlinestyle(f.record, version);
    EXPECT_EQ(style.name, "Walls");
    ASSERT_EQ(style.elements.size(), 1u);
    EXPECT_EQ(style.elements[0].offset, 0.5);
    EXPECT_EQ(style.elements[0].linetype, version >= DwgVersion::AC1032 ? 0x14 : -1);
  }
}

TEST(ObjectReaders, SmallRecordsReadInOrder) {
  RecordWriter w = object_writer(DwgVersion::AC1018);
  w.data().write_bit_short(7);
  w.text("1:2");
  // The two unit values differ so that a swap shows: drawing_units is the second one, 2.0.
  w.data().write_bit_double(1.0);
  w.data().write_bit_double(2.0);
  w.data().write_bit(false);
  auto f = frame_after_common(w, 126);
  const ScaleData scale = read_scale(f.record);
  EXPECT_EQ(scale.leading_value, 7);
  EXPECT_EQ(scale.name, "1:2");
  EXPECT_EQ(scale.drawing_units, 2.0);

  RecordWriter g = object_writer(DwgVersion::AC1018);
  g.text("doors");
  g.data().write_bit_short(1);
  g.data().write_bit_short(1);
  g.data().write_bit_long(-2);  // reads no handles
  auto gf = frame_after_common(g, 72);
  const GroupData group = read_group(gf.record);
  EXPECT_EQ(group.description, "doors");
  EXPECT_TRUE(group.selectable);
  EXPECT_TRUE(group.entities.empty());
}

}  // namespace object_reader_objects_test
}  // namespace korvidan
