#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "korvidan/compound_file/compound_file.h"
#include "korvidan/tests/compound_file/compound_test_support.h"

namespace korvidan {
namespace compound_file_reader_test {

using namespace compound_file_testing;

const ClassId kFixtureClass = {0x78, 0x56, 0x34, 0x12, 0xBC, 0x9A, 0xF0, 0xDE, 1, 2, 3, 4, 5, 6, 7, 8};

// A root holding the given streams, written by the library's own writer (512-byte sectors).
std::vector<uint8_t> written(std::vector<CompoundNode> children) {
  CompoundContents contents;
  contents.root.name = "Root Entry";
  contents.root.children = std::move(children);
  return write_compound_file(contents);
}

// Offset of directory entry `id` of a file written by the library (its directory sectors follow
// one another).
size_t entry_at(const std::vector<uint8_t>& file, uint32_t id) {
  return sector_at(get_u32(file, 48)) + 128 * id;
}

const CompoundStorage& root_of(const CompoundFile& file) {
  return file.contents.value().root;
}

TEST(CompoundFileReader, ReadsTheTreesThatTheSystemStorageApiWrote) {
  for (const char* name : {"tree_512.cfb", "tree_4096.cfb"}) {
    SCOPED_TRACE(name);
    const std::vector<uint8_t> bytes = fixture_bytes(name);
    ASSERT_FALSE(bytes.empty());
    const CompoundFile file = CompoundFile::parse(bytes);
    ASSERT_TRUE(file.contents.has_value());
    EXPECT_TRUE(file.leading_pieces.empty());
    EXPECT_TRUE(file.trailing_pieces.empty());
    const CompoundStorage& root = root_of(file);
    EXPECT_EQ(root.name, "Root Entry");
    EXPECT_EQ(root.clsid, kFixtureClass);
    // Children in sibling-tree order: shorter names first, then by upper case.
    EXPECT_EQ(child_names(root), (std::vector<std::string>{"Big", "Sub", "Empty", "CONTENTS"}));
    EXPECT_EQ(stream_bytes(*child(root, "CONTENTS")), pattern(100, 1)) << "a stream of the mini stream";
    EXPECT_EQ(stream_bytes(*child(root, "Big")), pattern(5000, 2)) << "a stream of regular sectors";
    EXPECT_TRUE(
        std::get<RawStream>(std::get<CompoundStream>(child(root, "Empty")->value).content).pieces.empty());
    const auto& sub = std::get<CompoundStorage>(child(root, "Sub")->value);
    EXPECT_EQ(child_names(sub), (std::vector<std::string>{"Inner", "\x01Ole10Native"}));
    EXPECT_EQ(stream_bytes(*child(sub, "Inner")), pattern(64, 3));
    EXPECT_EQ(stream_bytes(*child(sub, "\x01Ole10Native")), pattern(4096, 4))
        << "exactly the cutoff: regular sectors";
  }
  EXPECT_EQ(CompoundFile::parse(fixture_bytes("tree_4096.cfb")).contents->major_version, 4);
}

TEST(CompoundFileReader, KeepsTheBytesBeforeAndAfterTheFile) {
  const std::vector<uint8_t> file = fixture_bytes("tree_512.cfb");
  std::vector<uint8_t> bytes = pattern(10, 9);
  bytes.insert(bytes.end(), file.begin(), file.end());
  const std::vector<uint8_t> tail = pattern(100, 8);
  bytes.insert(bytes.end(), tail.begin(), tail.end());

  const CompoundFile parsed = CompoundFile::parse(bytes);
  ASSERT_TRUE(parsed.contents.has_value());
  EXPECT_EQ(join_chunks(parsed.leading_pieces), pattern(10, 9));
  EXPECT_EQ(join_chunks(parsed.trailing_pieces), tail);
  const std::vector<uint8_t> again = parsed.to_bytes();
  ASSERT_GT(again.size(), 110u);
  EXPECT_EQ(std::vector<uint8_t>(again.begin(), again.begin() + 10), pattern(10, 9));
  EXPECT_EQ(std::vector<uint8_t>(again.end() - 100, again.end()), tail);

  // A FAT that claims more sectors than the buffer holds takes the rest of the buffer.
  std::vector<uint8_t> claims = fixture_bytes("empty_root.cfb");
  set_u32(claims, sector_at(0) + 4 * 100, kEndOfChain);  // the FAT of this file is sector 0
  claims.insert(claims.end(), tail.begin(), tail.end());
  const CompoundFile claimed = CompoundFile::parse(claims);
  ASSERT_TRUE(claimed.contents.has_value());
  EXPECT_TRUE(claimed.trailing_pieces.empty());
}

TEST(CompoundFileReader, BuffersWithoutASoundFileAreKeptWhole) {
  const std::vector<uint8_t> sound = fixture_bytes("empty_root.cfb");
  auto patched = [&](size_t at, uint16_t value) {
    std::vector<uint8_t> b = sound;
    set_u16(b, at, value);
    return b;
  };
  std::vector<uint8_t> bad_shift_then_sound = patched(30, 13);
  bad_shift_then_sound.insert(bad_shift_then_sound.end(), sound.begin(), sound.end());
  std::vector<uint8_t> no_root = sound;
  no_root[sector_at(1) + 66] = kEntryStorage;  // this file's directory is sector 1
  std::vector<uint8_t> fat_outside = sound;
  set_u32(fat_outside, 76, 1000);
  std::vector<uint8_t> mark_in_difat = sound;  // a DIFAT sector whose first word is ENDOFCHAIN
  set_u32(mark_in_difat, 44, 2);
  set_u32(mark_in_difat, 68, 2);
  set_u32(mark_in_difat, 72, 1);
  mark_in_difat.resize(mark_in_difat.size() + 512, 0xFF);
  set_u32(mark_in_difat, sector_at(2), kEndOfChain);

  struct Case {
    std::vector<uint8_t> bytes;
    const char* why;
  } cases[] = {
      {{}, "an empty buffer"},
      {pattern(5000, 0), "no signature"},
      {std::vector<uint8_t>(sound.begin(), sound.begin() + 511), "fewer than 512 bytes from the signature"},
      {bad_shift_then_sound, "only the first signature is tried (sector shift 13)"},
      {patched(32, 9), "a mini sector shift not below the sector shift"},
      {patched(32, 5), "a mini sector shift below 6"},
      {no_root, "no root entry"},
      {fat_outside, "a FAT sector outside the data"},
      {mark_in_difat, "ENDOFCHAIN inside a DIFAT sector is taken as a FAT sector"},
  };
  for (const Case& c : cases) {
    const CompoundFile file = CompoundFile::parse(c.bytes);
    EXPECT_FALSE(file.contents.has_value()) << c.why;
    EXPECT_TRUE(file.trailing_pieces.empty()) << c.why;
    EXPECT_EQ(join_chunks(file.leading_pieces), c.bytes) << c.why;
    EXPECT_EQ(file.to_bytes(), c.bytes) << c.why;
  }
  const CompoundFile no_signature = CompoundFile::parse(pattern(5000, 0));
  ASSERT_EQ(no_signature.leading_pieces.size(), 2u);
  EXPECT_EQ(no_signature.leading_pieces[1].bytes.size(), 904u);
  EXPECT_EQ(no_signature.leading_pieces[1].index, 1u);
  EXPECT_TRUE(CompoundFile::parse(patched(32, 7)).contents.has_value())
      << "mini sector shift 7 with 512-byte sectors";
}

TEST(CompoundFileReader, EntrySizesAndNames) {
  // One stream of 100 bytes in the mini stream; its entry is entry 1.
  const std::vector<uint8_t> base = written({stream_node("ABCDEFGH", pattern(100, 7))});
  const size_t entry = entry_at(base, 1);

  struct NameCase {
    uint16_t length;
    std::string want;
  } names[] = {{0, ""}, {1, ""}, {66, ""}, {200, ""}, {11, "ABCD"}, {18, "ABCDEFGH"}};
  for (const NameCase& c : names) {
    std::vector<uint8_t> b = base;
    set_u16(b, entry + 64, c.length);
    const CompoundFile file = CompoundFile::parse(b);
    ASSERT_EQ(root_of(file).children.size(), 1u) << c.length;
    EXPECT_EQ(std::get<CompoundStream>(root_of(file).children[0].value).name, c.want)
        << "name length " << c.length;
  }

  // An empty root name reads as "Root Entry".
  std::vector<uint8_t> unnamed = base;
  set_u16(unnamed, entry_at(unnamed, 0) + 64, 0);
  EXPECT_EQ(root_of(CompoundFile::parse(unnamed)).name, "Root Entry");

  // Major version 3 reads 32 bits of the size, 4 all 64.
  std::vector<uint8_t> upper_half = base;
  set_u32(upper_half, entry + 124, 1);
  EXPECT_EQ(stream_bytes(root_of(CompoundFile::parse(upper_half)).children[0]), pattern(100, 7));
  set_u16(upper_half, 26, 4);
  EXPECT_EQ(stream_bytes(root_of(CompoundFile::parse(upper_half)).children[0]).size(), 512u)
      << "a size of 2^32 + 100 is read through the FAT: regular sector 0, the whole mini stream";
}

TEST(CompoundFileReader, LoopsInChainsAndTreesEndWhereTheyRepeat) {
  CompoundStorage sub;
  sub.name = "S";
  sub.children.push_back(stream_node("x", pattern(10, 1)));
  const std::vector<uint8_t> base =
      written({stream_node("a", pattern(10, 2)), CompoundNode{sub}, stream_node("bb", pattern(20, 3))});
  // Entries: 0 root, 1 "a", 2 "S", 3 "x", 4 "bb". Root's sibling tree: S with a on its left, bb on
  // its right.
  ASSERT_EQ(child_names(root_of(CompoundFile::parse(base))), (std::vector<std::string>{"a", "S", "bb"}));

  // A storage whose child tree names itself is present once; the looping reference is left out.
  std::vector<uint8_t> self_child = base;
  set_u32(self_child, entry_at(base, 2) + 76, 2);
  const CompoundFile looped = CompoundFile::parse(self_child);
  ASSERT_TRUE(looped.contents.has_value());
  EXPECT_EQ(child_names(root_of(looped)), (std::vector<std::string>{"a", "S", "bb"}));
  EXPECT_EQ(child_names(std::get<CompoundStorage>(child(root_of(looped), "S")->value)),
            (std::vector<std::string>{"a", "bb"}));

  // A sibling pointing back to the node above it ends that level; the others stay.
  std::vector<uint8_t> back_link = base;
  set_u32(back_link, entry_at(base, 4) + 72, 2);
  EXPECT_EQ(child_names(root_of(CompoundFile::parse(back_link))), (std::vector<std::string>{"a", "S", "bb"}));

  // A directory chain (two sectors here) that comes back to its first sector gives one pass.
  std::vector<uint8_t> directory_loop = base;
  const uint32_t dir = get_u32(base, 48);
  const uint32_t fat = get_u32(base, 76);
  set_u32(directory_loop, sector_at(fat) + 4 * (dir + 1), dir);
  EXPECT_EQ(child_names(root_of(CompoundFile::parse(directory_loop))),
            (std::vector<std::string>{"a", "S", "bb"}));

  // A stream's chain that comes back to its first sector gives one pass of it.
  const std::vector<uint8_t> big = pattern(5000, 3);
  std::vector<uint8_t> chain_loop = written({stream_node("bb", big)});
  const uint32_t start = get_u32(chain_loop, entry_at(chain_loop, 1) + 116);
  set_u32(chain_loop, sector_at(get_u32(chain_loop, 76)) + 4 * (start + 1), start);
  EXPECT_EQ(stream_bytes(root_of(CompoundFile::parse(chain_loop)).children[0]),
            std::vector<uint8_t>(big.begin(), big.begin() + 1024));
}

TEST(CompoundFileReader, DeepSiblingChainsAreWalkedWithoutRecursion) {
  // 60,000 streams whose sibling tree is one left-leaning chain: entry i has entry i + 1 on its left.
  constexpr uint32_t kCount = 60000;
  std::vector<CompoundNode> streams;
  streams.reserve(kCount);
  for (uint32_t i = 0; i < kCount; ++i) streams.push_back(stream_node("s" + std::to_string(i), {}));
  std::vector<uint8_t> file = written(std::move(streams));
  set_u32(file, entry_at(file, 0) + 76, 1);
  for (uint32_t id = 1; id <= kCount; ++id) {
    set_u32(file, entry_at(file, id) + 68, id < kCount ? id + 1 : kNoStream);
    set_u32(file, entry_at(file, id) + 72, kNoStream);
  }
  const CompoundFile parsed = CompoundFile::parse(file);
  ASSERT_TRUE(parsed.contents.has_value());
  const std::vector<std::string> names = child_names(root_of(parsed));
  ASSERT_EQ(names.size(), kCount);
  EXPECT_EQ(names.front(), "s" + std::to_string(kCount - 1)) << "the deepest left node comes first";
  EXPECT_EQ(names.back(), "s0");
}

// Storages whose children all name one sibling chain: each entry walked counts against twice the
// entries, so k storages naming a chain of n entries cost no more than that, not k x n walks. A file
// whose walks would go past it is no sound tree and is kept whole. Entries: 0 root, then the
// storages in a left chain under the root, then a left chain of four unallocated entries that each
// storage names as its child; the directory's sectors hold four entries each.
TEST(CompoundFileReader, SiblingChainsNamedByManyStoragesAreWalkedWithinABound) {
  const auto file_of = [](uint32_t storages) {
    std::vector<CompoundNode> children;
    for (uint32_t i = 0; i < storages; ++i) {
      CompoundStorage storage;
      storage.name = "S" + std::to_string(i);
      children.push_back(CompoundNode{storage});
    }
    for (uint32_t i = 0; i < 4; ++i) children.push_back(stream_node("c" + std::to_string(i), {}));
    std::vector<uint8_t> file = written(std::move(children));
    set_u32(file, entry_at(file, 0) + 76, 1);
    for (uint32_t id = 1; id <= storages + 4; ++id) {
      const bool storage = id <= storages;
      const bool last = id == storages || id == storages + 4;
      set_u32(file, entry_at(file, id) + 68, last ? kNoStream : id + 1);
      set_u32(file, entry_at(file, id) + 72, kNoStream);
      if (storage) set_u32(file, entry_at(file, id) + 76, storages + 1);
      if (!storage) file[entry_at(file, id) + 66] = 0;  // unallocated
    }
    return file;
  };
  // Two storages: 2 + 2 x 4 = 10 walks of 8 entries (two sectors), within 16.
  const CompoundFile two = CompoundFile::parse(file_of(2));
  ASSERT_TRUE(two.contents.has_value());
  EXPECT_EQ(child_names(root_of(two)), (std::vector<std::string>{"S1", "S0"}));
  const std::vector<uint8_t> six = file_of(6);
  const CompoundFile parsed = CompoundFile::parse(six);
  EXPECT_FALSE(parsed.contents.has_value()) << "6 + 6 x 4 = 30 walks of 12 entries: past 24";
  EXPECT_EQ(parsed.to_bytes(), six) << "kept whole";
}

TEST(CompoundFileReader, TreesThatNoWriterMakesAreKeptWhole) {
  // Storages nested 300 deep: kept raw, so nothing is lost and nothing recurses that deep later.
  auto nested = [](int depth) {
    CompoundStorage inner;
    inner.name = "leaf";
    for (int i = 0; i < depth; ++i) {
      CompoundStorage outer;
      outer.name = "n";
      outer.children.push_back(CompoundNode{std::move(inner)});
      inner = std::move(outer);
    }
    CompoundContents contents;
    contents.root.children.push_back(CompoundNode{std::move(inner)});
    return write_compound_file(contents);
  };
  EXPECT_TRUE(CompoundFile::parse(nested(200)).contents.has_value());
  const std::vector<uint8_t> deep = nested(300);
  EXPECT_FALSE(CompoundFile::parse(deep).contents.has_value());
}

// A dir stream of one record that decompresses to 16 MiB: a first chunk of the record's id 0xFF and
// size, 'A' and a copy of 4,089 bytes from 1 back, then 4,095 chunks of 'A' and a copy of 4,095.
std::vector<uint8_t> dir_of_16_mib() {
  constexpr uint32_t kChunks = 4096;
  const uint32_t size = kChunks * 4096 - 6;
  // Flags 0x80: seven literals, then a copy (at most 16 bytes in: 4 offset bits, 12 length bits).
  const std::vector<uint8_t> first = {0x80,
                                      0xFF,
                                      0x00,
                                      static_cast<uint8_t>(size),
                                      static_cast<uint8_t>(size >> 8),
                                      static_cast<uint8_t>(size >> 16),
                                      static_cast<uint8_t>(size >> 24),
                                      'A',
                                      (4089 - 3) & 0xFF,
                                      (4089 - 3) >> 8};
  const std::vector<uint8_t> rest = {0x02, 'A', (4095 - 3) & 0xFF, (4095 - 3) >> 8};
  std::vector<uint8_t> out = {0x01};
  for (uint32_t c = 0; c < kChunks; ++c) {
    const std::vector<uint8_t>& chunk = c == 0 ? first : rest;
    const uint16_t header = static_cast<uint16_t>(0xB000 | (chunk.size() + 2 - 3));
    out.push_back(static_cast<uint8_t>(header));
    out.push_back(static_cast<uint8_t>(header >> 8));
    out.insert(out.end(), chunk.begin(), chunk.end());
  }
  return out;
}

// `k` storages named "VBA", each inside the one before, that all name one dir stream: storage i
// lists storage i + 1 and then the dir stream, the innermost the dir stream alone.
std::vector<uint8_t> nested_vba_storages_sharing_one_dir(uint32_t k, const std::vector<uint8_t>& dir) {
  CompoundStorage inner{"VBA", {}};
  inner.children.push_back(stream_node("dir", dir));
  for (uint32_t i = 1; i < k; ++i) {
    CompoundStorage outer{"VBA", {}};
    outer.children.push_back(CompoundNode{std::move(inner)});
    inner = std::move(outer);
  }
  std::vector<uint8_t> file = written({CompoundNode{std::move(inner)}});
  // Entries: 0 the root, 1 to k the storages from the outside in, k + 1 the dir stream, which each
  // storage but the outermost gets as its right sibling.
  for (uint32_t id = 2; id <= k; ++id) set_u32(file, entry_at(file, id) + 72, k + 1);
  return file;
}

// The decoded dir streams anywhere in a storage.
int dir_streams_in(const CompoundStorage& storage) {
  int n = 0;
  for (const CompoundNode& node : storage.children) {
    if (const auto* s = std::get_if<CompoundStorage>(&node.value)) n += dir_streams_in(*s);
    if (const auto* s = std::get_if<CompoundStream>(&node.value))
      n += std::holds_alternative<VbaDirStream>(s->content) ? 1 : 0;
  }
  return n;
}

// Entries that several storages name. Each stream is counted against the file's bytes before it is
// decoded and decoded once; a file whose storages would hold more stream bytes or nodes than the
// file has is no sound tree and is kept whole. What decoding makes stays within the file's budget
// for decoded text as it runs.
TEST(CompoundFileReader, EntriesThatSeveralStoragesName) {
  // Two storages that share one large stream would copy it twice: more stream bytes than the file.
  CompoundStorage a;
  a.name = "A";
  a.children.push_back(stream_node("big", pattern(6000, 1)));
  CompoundStorage b;
  b.name = "B";
  b.children.push_back(stream_node("tiny", {1}));
  std::vector<uint8_t> shared = written({CompoundNode{a}, CompoundNode{b}});
  ASSERT_TRUE(CompoundFile::parse(shared).contents.has_value());
  set_u32(shared, entry_at(shared, 3) + 76, 2);  // entries: 0 root, 1 A, 2 big, 3 B, 4 tiny

  // Two storages that list the same four empty streams: more nodes than directory entries.
  CompoundStorage s1;
  s1.name = "S1";
  for (const char* name : {"t1", "t2", "t3", "t4"}) s1.children.push_back(stream_node(name, {}));
  CompoundStorage s2;
  s2.name = "S2";
  std::vector<uint8_t> listed = written({CompoundNode{s1}, CompoundNode{s2}});
  ASSERT_TRUE(CompoundFile::parse(listed).contents.has_value());
  const uint32_t streams_of_s1 = get_u32(listed, entry_at(listed, 1) + 76);  // entries: 0, S1, t1..t4, S2
  set_u32(listed, entry_at(listed, 6) + 76, streams_of_s1);

  // A dir stream of two records: the code page 1252 and the end of the project's records.
  const std::vector<uint8_t> small_dir =
      ovba_store_uncompressed(std::vector<uint8_t>{3, 0, 2, 0, 0, 0, 0xE4, 0x04, 16, 0, 0, 0, 0, 0});

  const struct Case {
    std::vector<uint8_t> file;
    bool kept_whole;
    uint64_t decodes;
    int dir_streams;  // decoded dir streams in the tree
    const char* why;
  } cases[] = {
      {shared, true, 0, 0, "a large stream that two storages share"},
      {listed, true, 0, 0, "four streams that two storages list"},
      {nested_vba_storages_sharing_one_dir(2, small_dir), false, 1, 2,
       "two storages VBA that share one dir stream: each holds a copy of the one decode"},
      {nested_vba_storages_sharing_one_dir(8, small_dir), true, 1, 0,
       "eight storages VBA that share one dir stream: more nodes than entries, decoded once"},
      {nested_vba_storages_sharing_one_dir(4, dir_of_16_mib()), true, 1, 0,
       "a dir stream of 16 MiB that four storages VBA share: decoded once, up to the budget"},
  };
  for (const Case& c : cases) {
    CompoundReadCost cost;
    const CompoundFile file = CompoundFile::parse(c.file, cost);
    EXPECT_EQ(!file.contents.has_value(), c.kept_whole) << c.why;
    EXPECT_EQ(cost.streams_decoded, c.decodes) << c.why;
    EXPECT_LE(cost.bytes_decoded, (uint64_t{1} << 20) + 16 * c.file.size()) << c.why;
    if (c.kept_whole) {
      EXPECT_EQ(file.to_bytes(), c.file) << c.why;
    } else {
      EXPECT_EQ(dir_streams_in(root_of(file)), c.dir_streams) << c.why;
    }
  }
}

TEST(CompoundFileReader, RepeatedDifatSectorsDoNotInflateTheFat) {
  // The empty root (FAT sector 1) with both header counts the largest possible and `difat_sectors`
  // DIFAT sectors from sector 2 on, each listing FAT sector 1 in every slot; the last one links back
  // to itself. Four megabytes of sectors follow.
  const auto crafted = [](uint32_t difat_sectors) {
    std::vector<uint8_t> file = fixture_bytes("empty_root.cfb");
    set_u32(file, 44, 0xFFFFFFFF);
    set_u32(file, 68, 2);
    set_u32(file, 72, 0xFFFFFFFF);
    file.resize(file.size() + 512 * size_t{difat_sectors}, 0);
    for (uint32_t s = 2; s < 2 + difat_sectors; ++s) {
      for (int i = 0; i < 127; ++i) set_u32(file, sector_at(s) + 4 * i, 1);
      set_u32(file, sector_at(s) + 4 * 127, s + 1 < 2 + difat_sectors ? s + 1 : s);
    }
    file.resize(file.size() + (4u << 20), 0);
    return file;
  };
  const struct Case {
    uint32_t difat_sectors;
    const char* why;
  } cases[] = {
      {1, "a DIFAT sector that links to itself is read once"},
      {8192, "a million DIFAT slots that name the same FAT sector"},
  };
  for (const Case& c : cases) {
    const CompoundFile parsed = CompoundFile::parse(crafted(c.difat_sectors));
    ASSERT_TRUE(parsed.contents.has_value()) << c.why;
    EXPECT_TRUE(root_of(parsed).children.empty()) << c.why;
    EXPECT_TRUE(parsed.trailing_pieces.empty()) << c.why << ": the repeated FAT claims sectors past the data";
  }
}

TEST(CompoundFileReader, StreamLookupByName) {
  CompoundFileTables t;
  std::vector<uint8_t> data(512 * 4, 0);
  for (size_t i = 512; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i / 512);  // sector n holds n + 1
  t.data = data;
  t.mini_stream_cutoff = 0;                // every stream through the FAT
  t.fat = {1, kEndOfChain, 2, kFreeSect};  // 0 -> 1; 2 loops on itself
  auto entry = [](std::string name, uint8_t type, uint32_t start, uint64_t size) {
    DirectoryEntry e;
    e.name = std::move(name);
    e.object_type = type;
    e.start_sector = start;
    e.size = size;
    return e;
  };
  t.entries = {
      entry("Root Entry", kEntryRoot, kEndOfChain, 0), entry("CONTENTS", kEntryStorage, 0, 5000),
      entry("Contents", kEntryStream, 0, 5000),        entry("CONTENTS", kEntryStream, 0, 600),
      entry("CONTENTS", kEntryStream, 2, 5000),        entry("loop", kEntryStream, 2, 0xFFFFFFFFFFull),
      entry("none", kEntryStream, kEndOfChain, 0),     entry("zero", kEntryStream, 0, 0)};
  const std::optional<std::vector<uint8_t>> contents = t.stream_by_name("CONTENTS");
  ASSERT_TRUE(contents.has_value()) << "the first stream of that exact name, not the storage";
  ASSERT_EQ(contents->size(), 600u);
  EXPECT_EQ((*contents)[0], 1);
  EXPECT_EQ((*contents)[599], 2);
  const std::optional<std::vector<uint8_t>> loop = t.stream_by_name("loop");
  ASSERT_TRUE(loop.has_value());
  EXPECT_EQ(loop->size(), 512u) << "a chain looping on itself is read once";
  EXPECT_FALSE(t.stream_by_name("none").has_value()) << "start sector ENDOFCHAIN";
  ASSERT_TRUE(t.stream_by_name("zero").has_value()) << "size 0 with a readable start sector";
  EXPECT_TRUE(t.stream_by_name("zero")->empty());
  EXPECT_FALSE(t.stream_by_name("contents").has_value());
}

}  // namespace compound_file_reader_test
}  // namespace korvidan
