/*
 * Checks the layout of written compound files at fixed offsets and then reads the files back. The
 * tests build a tree or take a fixture, write it, and look up header fields, directory entries and
 * FAT slots; two helpers turn an entry id or a sector number into such a place by way of the
 * header. Parsing the result again shows that names, order and stream bytes survive. The expected
 * numbers rest on one sector order: regular stream data from sector 0, the directory after it,
 * then a DIFAT sector if one is needed, and the FAT last.
 */
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "korvidan/compound_file/compound_file.h"
#include "korvidan/tests/compound_file/compound_test_support.h"

namespace korvidan {
namespace compound_file_writer_test {

using namespace compound_file_testing;

CompoundContents with_children(std::vector<CompoundNode> children) {
  CompoundContents contents;
  contents.root.name = "Root Entry";
  contents.root.children = std::move(children);
  return contents;
}

// Directory entry `id` of a written file.
size_t entry_at(const std::vector<uint8_t>& file, uint32_t id) {
  // Header offset 48 holds the first directory sector. Entries are 128 bytes, four to a sector, so
  // entry 4 starts the next sector; plain addition finds it only because the directory's sectors
  // are contiguous.
  return sector_at(get_u32(file, 48)) + 128 * id;
}

// Looks the FAT sector up in the header's own DIFAT slots, so it serves only sectors covered by
// the first 109 FAT sectors (sector numbers below 109 x 128 = 13952). Sector 13844, for example,
// is slot 108, entry 20.
uint32_t fat_entry(const std::vector<uint8_t>& file, uint32_t sector) {
  const uint32_t fat_sector = get_u32(file, 76 + 4 * (sector / 128));
  return get_u32(file, sector_at(fat_sector) + 4 * (sector % 128));
}

TEST(CompoundFileWriter, AnEmptyRootTakesThreeSectors) {
  for (const bool from_fixture : {false, true}) {
    SCOPED_TRACE(from_fixture ? "the system's empty file rewritten" : "a new empty root");
    const std::vector<uint8_t> file = from_fixture
                                          ? CompoundFile::parse(fixture_bytes("empty_root.cfb")).to_bytes()
                                          : write_compound_file(with_children({}));
    // The header, directory sector 0 and FAT sector 1: 3 x 512 bytes.
    ASSERT_EQ(file.size(), 1536u);
    EXPECT_EQ(get_u32(file, 44), 1u) << "FAT sectors";
    EXPECT_EQ(get_u32(file, 48), 0u) << "first directory sector";
    EXPECT_EQ(get_u32(file, 60), kEndOfChain) << "no mini FAT";
    EXPECT_EQ(get_u32(file, 64), 0u);
    EXPECT_EQ(get_u32(file, 68), kEndOfChain) << "no DIFAT sector";
    EXPECT_EQ(get_u32(file, 72), 0u);
    EXPECT_EQ(get_u32(file, 76), 1u) << "header DIFAT slot 0: the FAT sector";
    EXPECT_EQ(get_u32(file, 80), kFreeSect);
    EXPECT_EQ(file[sector_at(0) + 66], kEntryRoot);
    EXPECT_EQ(get_u32(file, sector_at(0) + 76), kNoStream) << "no child";
    EXPECT_EQ(get_u32(file, sector_at(0) + 116), kEndOfChain);
    EXPECT_EQ(get_u32(file, sector_at(0) + 120), 0u);
    EXPECT_EQ(get_u32(file, sector_at(1)), kEndOfChain);
    EXPECT_EQ(get_u32(file, sector_at(1) + 4), kFatSect);
    // The FAT describes just two sectors, the directory and itself; its other 126 slots must be
    // marked free, since a zero there would read as a link to sector 0.
    for (size_t i = 2; i < 128; ++i) ASSERT_EQ(get_u32(file, sector_at(1) + 4 * i), kFreeSect) << i;
    EXPECT_EQ(CompoundFile::parse(file).contents->root.name, "Root Entry");
  }
}

TEST(CompoundFileWriter, StreamsBelowTheCutoffGoToTheMiniStream) {
  std::vector<uint32_t> one_chain(128, kFreeSect);
  // 4095 bytes round up to 64 mini sectors of 64 bytes, linked 0 -> 1 -> ... -> 63. The root's
  // size counts whole mini sectors, hence 4096.
  for (uint32_t i = 0; i < 64; ++i) one_chain[i] = i + 1 < 64 ? i + 1 : kEndOfChain;
  std::vector<uint32_t> two_chains(128, kFreeSect);
  // Ten bytes still fill a mini sector of their own, so each stream is a chain of one link and the
  // root's size is 2 x 64 = 128.
  two_chains[0] = two_chains[1] = kEndOfChain;
  struct Case {
    std::vector<size_t> sizes;
    uint64_t mini_stream;            // the root's size
    std::vector<uint32_t> mini_fat;  // empty: no mini FAT
    const char* why;
  } cases[] = {
      {{4095}, 4096, one_chain, "4095 bytes: 64 mini sectors"},
      {{4096}, 0, {}, "4096 bytes: eight regular sectors"},
      {{10, 10}, 128, two_chains, "two small streams: mini sectors 0 and 1"},
  };
  for (const Case& c : cases) {
    std::vector<CompoundNode> streams;
    for (size_t i = 0; i < c.sizes.size(); ++i) {
      streams.push_back(stream_node("s" + std::to_string(i), pattern(c.sizes[i], 1)));
    }
    const std::vector<uint8_t> file = write_compound_file(with_children(std::move(streams)));
    EXPECT_EQ(get_u32(file, entry_at(file, 0) + 120), c.mini_stream) << c.why;
    if (c.mini_fat.empty()) {
      EXPECT_EQ(get_u32(file, 60), kEndOfChain) << c.why;
      EXPECT_EQ(get_u32(file, entry_at(file, 1) + 116), 0u) << c.why;
      // 4096 / 512 = 8 sectors, 0 to 7: seven links and an end mark.
      for (uint32_t s = 0; s < 7; ++s) EXPECT_EQ(fat_entry(file, s), s + 1) << c.why;
      EXPECT_EQ(fat_entry(file, 7), kEndOfChain) << c.why;
    } else {
      const size_t mini_fat = sector_at(get_u32(file, 60));
      for (uint32_t i = 0; i < 128; ++i)
        ASSERT_EQ(get_u32(file, mini_fat + 4 * i), c.mini_fat[i]) << c.why << " " << i;
      // Entry 0 is the root, so the last stream's id equals the number of streams. Its first mini
      // sector is 0 in the one-stream case and 1 in the two-stream case.
      EXPECT_EQ(get_u32(file, entry_at(file, c.sizes.size()) + 116), c.sizes.size() - 1) << c.why;
    }
    const CompoundFile back = CompoundFile::parse(file);
    for (size_t i = 0; i < c.sizes.size(); ++i) {
      EXPECT_EQ(stream_bytes(*child(back.contents->root, "s" + std::to_string(i))), pattern(c.sizes[i], 1))
          << c.why;
    }
  }
}

TEST(CompoundFileWriter, DirectoryNamesAndSiblingTrees) {
  // Five entries take two directory sectors; the last three slots are zero.
  const std::vector<uint8_t> five = write_compound_file(with_children(
      {stream_node("b", {}), stream_node("AA", {}), stream_node("a", {}), stream_node("A", {})}));
  ASSERT_EQ(five.size(), 512u * 4) << "the header, two directory sectors and the FAT";
  EXPECT_EQ(fat_entry(five, 0), 1u) << "the directory runs over sectors 0 and 1";
  for (size_t at = sector_at(1) + 128; at < sector_at(2); ++at) ASSERT_EQ(five[at], 0) << at;
  // Length first, then upper case; "a" and "A" compare equal and keep their order.
  EXPECT_EQ(child_names(CompoundFile::parse(five).contents->root),
            (std::vector<std::string>{"a", "A", "b", "AA"}));

  // Four children A, B, C, D: C is the black root, B black with A red on its left, D black.
  const std::vector<uint8_t> four = write_compound_file(with_children(
      {stream_node("A", {}), stream_node("B", {}), stream_node("C", {}), stream_node("D", {})}));
  // Entry ids follow the order given here (A is 1, D is 4), while the root's child field names the
  // top of the sibling tree, C.
  EXPECT_EQ(get_u32(four, entry_at(four, 0) + 76), 3u);
  // Colour 0 is red and 1 is black. Only A, the one node on the lowest level, is red, so every
  // path down passes the same number of black nodes.
  struct Colour {
    uint32_t id;
    uint8_t colour;
    uint32_t left;
    uint32_t right;
  } colours[] = {
      {1, 0, kNoStream, kNoStream}, {2, 1, 1, kNoStream}, {3, 1, 2, 4}, {4, 1, kNoStream, kNoStream}};
  for (const Colour& c : colours) {
    EXPECT_EQ(four[entry_at(four, c.id) + 67], c.colour) << c.id;
    EXPECT_EQ(get_u32(four, entry_at(four, c.id) + 68), c.left) << c.id;
    EXPECT_EQ(get_u32(four, entry_at(four, c.id) + 72), c.right) << c.id;
  }

  // A name of 40 characters keeps its first 31 UTF-16 units and the terminator.
  const std::string long_name(40, 'n');
  const std::vector<uint8_t> named = write_compound_file(with_children({stream_node(long_name, {})}));
  // The length field counts bytes with the terminator: (31 + 1) x 2 = 64.
  EXPECT_EQ(named[entry_at(named, 1) + 64], 64);
  EXPECT_EQ(child_names(CompoundFile::parse(named).contents->root),
            (std::vector<std::string>{std::string(31, 'n')}));

  // Equal names must give false both ways, as a sort's ordering requires. Length is counted in
  // UTF-16 units: the last two rows use a character of two units, as long as "ab", so the units
  // decide and its high surrogate sorts after 'A'.
  struct Order {
    const char* a;
    const char* b;
    bool before;
  } order[] = {{"b", "AA", true},
               {"AA", "b", false},
               {"a", "b", true},
               {"a", "A", false},
               {"A", "a", false},
               {"\xC3\xA9", "F", false},
               {"\xF0\x9F\x98\x80", "ab", false},
               {"ab", "\xF0\x9F\x98\x80", true}};
  for (const Order& o : order) EXPECT_EQ(compare_entry_names(o.a, o.b), o.before) << o.a << " / " << o.b;
}

TEST(CompoundFileWriter, FatAndDifatSectorCounts) {
  // The FAT also has to describe its own sectors and the DIFAT's. 127 + 1 = 128 entries just fill
  // one FAT sector, and one sector more needs a second. Likewise 13843 + 109 = 13952 = 109 x 128
  // fills all 109 header slots; the next sector calls for a 110th FAT sector and with it a DIFAT
  // sector.
  struct Case {
    uint32_t sectors_before_fat;
    uint32_t fat_sectors;
    uint32_t difat_sectors;
  } cases[] = {{127, 1, 0}, {128, 2, 0}, {13843, 109, 0}, {13844, 110, 1}};
  for (const Case& c : cases) {
    // One stream of (n - 1) sectors plus the one directory sector.
    const std::vector<uint8_t> bytes = pattern(size_t{c.sectors_before_fat - 1} * 512, 5);
    const std::vector<uint8_t> file = write_compound_file(with_children({stream_node("data", bytes)}));
    EXPECT_EQ(get_u32(file, 44), c.fat_sectors) << c.sectors_before_fat;
    EXPECT_EQ(get_u32(file, 72), c.difat_sectors) << c.sectors_before_fat;
    const uint32_t total = c.sectors_before_fat + c.difat_sectors + c.fat_sectors;
    EXPECT_EQ(file.size(), 512u * (1 + total)) << c.sectors_before_fat;
    if (c.difat_sectors > 0) {
      const uint32_t difat = get_u32(file, 68);
      EXPECT_EQ(difat, c.sectors_before_fat) << "the DIFAT sector comes just before the FAT sectors";
      EXPECT_EQ(get_u32(file, 76), difat + 1) << "header slot 0: the first FAT sector";
      EXPECT_EQ(get_u32(file, sector_at(difat)), difat + 1 + 109) << "the 110th FAT sector";
      EXPECT_EQ(get_u32(file, sector_at(difat) + 4), kFreeSect);
      // The last of the 128 words links to the next DIFAT sector, which leaves 127 for FAT sector
      // numbers.
      EXPECT_EQ(get_u32(file, sector_at(difat) + 4 * 127), kEndOfChain);
      EXPECT_EQ(fat_entry(file, difat), kDifSect);
    }
    const CompoundFile back = CompoundFile::parse(file);
    ASSERT_TRUE(back.contents.has_value()) << c.sectors_before_fat;
    EXPECT_EQ(stream_bytes(back.contents->root.children.at(0)), bytes) << c.sectors_before_fat;
  }
}

TEST(CompoundFileWriter, ARewriteKeepsTheTreeAndTheHeaderValues) {
  const CompoundFile read = CompoundFile::parse(fixture_bytes("tree_4096.cfb"));
  ASSERT_TRUE(read.contents.has_value());
  const std::vector<uint8_t> rewritten = read.to_bytes();
  // The sector size is stored as a shift: 2^9 = 512. The writer picks its own sector size and
  // version instead of keeping those of the version 4 file it read.
  EXPECT_EQ(rewritten[30], 9) << "512-byte sectors";
  EXPECT_EQ(rewritten[26], 3) << "major version 3";
  const CompoundFile again = CompoundFile::parse(rewritten);
  ASSERT_TRUE(again.contents.has_value());
  EXPECT_EQ(again.contents->root, read.contents->root);
  EXPECT_EQ(again.contents->minor_version, read.contents->minor_version);
  EXPECT_EQ(again.contents->transaction_signature, read.contents->transaction_signature);
  // This holds only if the order in which children are read back is the order in which the writer
  // lays them out.
  EXPECT_EQ(again.to_bytes(), rewritten) << "a second rewrite changes nothing";
}

}  // namespace compound_file_writer_test
}  // namespace korvidan
