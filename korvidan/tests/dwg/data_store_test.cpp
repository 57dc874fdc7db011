/*
 * Builds data store sections byte by byte and checks which blobs come out of them and which
 * entities receive them. The helpers compose one another: sab_blob makes a blob with start and end
 * markers, data_segment packs blobs behind an entry table, and tests then patch single fields to
 * bend the layout. Reading is tested through read_acds_prototype, which ties blobs to handles, and
 * through scan_acis_blobs and find_acis_end, which look at markers alone. The last tests store
 * blobs in a Document, by its handle list, by record handle or by entity order. Expected sizes and
 * offsets follow from the helpers' layout, so changing a helper shifts them.
 */
#include "korvidan/io/dwg/dwg_reader/data_store.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include <gtest/gtest.h>

#include "korvidan/document/document.h"

namespace korvidan {
namespace data_store_test {

using Bytes = std::vector<uint8_t>;

// The literal is split after each escape because a hex escape takes in every hex digit that
// follows: "\x03End" would read the E as part of the number. The second byte of each pair is the
// length of the word after it (3 for "End", 2 for "of"), and the pieces add up to 5 + 4 + 5 + 6 =
// 20 bytes.
constexpr std::string_view kBinaryEnd{
    "\x0E\x03"
    "End"
    "\x0E\x02"
    "of"
    "\x0E\x03"
    "ASM"
    "\x0D\x04"
    "data",
    20};

Bytes bytes_of(std::string_view text) {
  return Bytes(text.begin(), text.end());
}

// Takes the left side by value, so in a chain such as a + b + c the temporary is moved along and
// only the right sides are copied.
Bytes operator+(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Writes the low byte first: 0x100 becomes 00 01 00 00. The buffer must already reach at + 4,
// since nothing here grows it.
void put_u32(Bytes& b, std::size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

void put_u64(Bytes& b, std::size_t at, uint64_t v) {
  for (int i = 0; i < 8; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// A SAB blob as a writer leaves it: start signature, some body, binary end marker.
Bytes sab_blob(std::string_view body) {
  // The signature takes 14 bytes and the end marker 20, so sab_blob("body") is 38 bytes long; the
  // sizes worked out in the tests build on this.
  return bytes_of("ASM BinaryFile") + bytes_of(body) + bytes_of(kBinaryEnd);
}

struct Entry {
  uint32_t handle;
  Bytes data;
};

// A data segment: tag, size, entry table at 48 and the entries' data after it, each entry's data
// offset counted from the end of the table.
Bytes data_segment(const std::vector<Entry>& entries) {
  // The data begins right after the table: with two entries at 48 + 2 * 20 = 88.
  const std::size_t table = 48 + 20 * entries.size();
  std::size_t data_size = 0;
  for (const Entry& e : entries) data_size += e.data.size();
  Bytes s(table + data_size, 0);
  const uint8_t tag[8] = {0xAC, 0xD5, '_', 'd', 'a', 't', 'a', '_'};
  std::copy(std::begin(tag), std::end(tag), s.begin());
  // The size covers the whole segment, header and table included, and takes eight bytes from
  // offset 16.
  put_u64(s, 16, s.size());
  std::size_t offset = 0;
  for (std::size_t m = 0; m < entries.size(); ++m) {
    // Within an entry the handle stands at +8 and the data offset at +16; the words at +4 and +12
    // stay zero. Tests that patch an offset address it as 48 + 20 * m + 16.
    put_u32(s, 48 + 20 * m, 20);
    put_u32(s, 48 + 20 * m + 8, entries[m].handle);
    put_u32(s, 48 + 20 * m + 16, static_cast<uint32_t>(offset));
    std::copy(entries[m].data.begin(), entries[m].data.end(),
              s.begin() + static_cast<std::ptrdiff_t>(table + offset));
    // Offsets run on without gaps: after a 39-byte first blob the second entry's offset is 39.
    offset += entries[m].data.size();
  }
  return s;
}

// An 80-byte blob page header; `size_word` is 48 in a valid one.
Bytes blob_page_header(uint64_t size_word = 48) {
  // Bytes not set below stay zero. The size word is the one field a caller can vary, to make a
  // header that matches in everything else.
  Bytes h(80, 0);
  const uint8_t tag[8] = {0xAC, 0xD5, 'b', 'l', 'o', 'b', '0', '1'};
  std::copy(std::begin(tag), std::end(tag), h.begin());
  put_u32(h, 12, 1);
  put_u64(h, 16, size_word);
  for (std::size_t i = 40; i < 48; ++i) h[i] = 0x55;
  return h;
}

TEST(DataStore, EntryTablesGiveTheirBlobsByHandleInTableOrder) {
  const Bytes first = sab_blob("first");
  const Bytes second = sab_blob("second");
  // Handles out of order: the table's order holds, not the handles'.
  const Bytes section = bytes_of("prefix") + data_segment({{0x30, first}, {0x20, second}});
  // The set of wanted handles is empty, yet both records come back: an entry that holds its own
  // blob needs no request. The prefix shows that a segment need not start at byte 0.
  const std::vector<DataStoreRecord> records = read_acds_prototype(section, {});
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].handle, 0x30u);
  EXPECT_EQ(records[0].sab_bytes, first);
  EXPECT_EQ(records[1].handle, 0x20u);
  EXPECT_EQ(records[1].sab_bytes, second);
}

TEST(DataStore, AnEndMarkerJustPastTheNextEntryIsStillFound) {
  // The first blob's end marker runs 12 bytes into the second entry's window.
  const Bytes blob = sab_blob("body");
  // The 38-byte blob is split 26 to 12, so the end marker itself straddles the entries: its first
  // 8 bytes lie in the first window and its last 12 in the second.
  const Bytes head(blob.begin(), blob.end() - 12);
  const Bytes tail(blob.end() - 12, blob.end());
  const Bytes section = data_segment({{0x10, head}, {0x11, tail + bytes_of("plain filler bytes")}});
  const std::vector<DataStoreRecord> records = read_acds_prototype(section, {});
  // The second entry has no start signature in its window, so it gives no record of its own.
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].handle, 0x10u);
  EXPECT_EQ(records[0].sab_bytes, blob);
}

TEST(DataStore, UnresolvedHandlesTakeTheBlobsBeforeTheFirstSegmentWhenTheCountsAgree) {
  const Bytes loose_a = sab_blob("a");
  const Bytes loose_b = sab_blob("b");
  // Both entries have data but no start signature in it, so their handles can only be served from
  // the two loose blobs in front of the segment.
  const Bytes segment =
      data_segment({{0x40, bytes_of("no blob here, only text")}, {0x41, bytes_of("nor here")}});
  const Bytes section = loose_a + loose_b + segment;
  {
    const std::vector<DataStoreRecord> records = read_acds_prototype(section, {0x40, 0x41});
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].handle, 0x40u);
    EXPECT_EQ(records[0].sab_bytes, loose_a);
    EXPECT_EQ(records[1].handle, 0x41u);
    EXPECT_EQ(records[1].sab_bytes, loose_b);
  }
  // One unresolved handle against two loose blobs: the counts differ, nothing is guessed.
  EXPECT_TRUE(read_acds_prototype(section, {0x40}).empty());
  // Handles nobody asked for are never unresolved.
  EXPECT_TRUE(read_acds_prototype(section, {}).empty());
}

// Used to check that the records together never hold more bytes than the section they were read
// from.
uint64_t bytes_held(const std::vector<DataStoreRecord>& records) {
  uint64_t n = 0;
  for (const DataStoreRecord& r : records) n += r.sab_bytes.size();
  return n;
}

TEST(DataStore, ASegmentInsideAnotherIsItsDataNotASegmentOfItsOwn) {
  const Bytes outer_blob = sab_blob("outer");
  // The inner segment is well formed, with a tag, size and table of its own, so only its place
  // inside the outer one keeps handles 0x61 and 0x62 out of the result.
  const Bytes inner = data_segment({{0x61, sab_blob("inner one")}, {0x62, sab_blob("inner two")}});
  const Bytes section = data_segment({{0x51, outer_blob}, {0x52, inner}});
  const std::vector<DataStoreRecord> records = read_acds_prototype(section, {});
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].handle, 0x51u);
  EXPECT_EQ(records[0].sab_bytes, outer_blob);
  EXPECT_EQ(records[1].handle, 0x52u);  // the first blob of its window
  EXPECT_EQ(records[1].sab_bytes, sab_blob("inner one"));
}

TEST(DataStore, HostileSizesAndOffsetsStayWithinTheSection) {
  const Bytes blob = sab_blob("body");
  struct Case {
    // A function rather than bytes, so that each case builds and patches its own section when its
    // turn comes.
    std::function<Bytes()> section;
    std::size_t records;
    const char* why;
  };
  const Case cases[] = {
      {[&] {
         Bytes s = data_segment({{0x10, blob}, {0x11, blob}});
         // With all bits set, adding the segment's start to its size could overflow, so the end
         // has to be cut without trusting that sum.
         put_u64(s, 16, ~uint64_t{0});
         return s;
       },
       2, "a segment size past the end (and wrapping) is cut at the section's end"},
      {[&] {
         Bytes s = data_segment({{0x10, blob}, {0x11, blob}});
         // Offset 48 + 16 is the first entry's data offset and 48 + 20 + 16 the second's.
         put_u32(s, 48 + 16, 0xFFFFFFFF);
         put_u32(s, 48 + 20 + 16, 0xFFFFFFF0);
         return s;
       },
       0, "data offsets past the end of the section give no window"},
      {[&] {
         Bytes s = data_segment({{0x10, blob}, {0x11, blob}});
         // Twenty bytes keep the tag whole but only four of the eight bytes of the size at offset
         // 16.
         s.resize(20);
         return s;
       },
       0, "a tag whose size field is cut off"},
      {[&] {
         // Thousands of segments, each one inside the one before and reaching to the section's
         // end, all of whose entries point at the same two blobs at the end.
         Bytes s;
         // Each head is 88 bytes, so reading every segment on its own would give 4000 records
         // instead of 2. Both entries of a head also carry the same handle k, so the two expected
         // records share handle 0 and must not be merged.
         const std::size_t segments = 2000;
         for (std::size_t k = 0; k < segments; ++k) {
           Bytes head(48 + 2 * 20, 0);
           const uint8_t tag[8] = {0xAC, 0xD5, '_', 'd', 'a', 't', 'a', '_'};
           std::copy(std::begin(tag), std::end(tag), head.begin());
           put_u64(head, 16, ~uint64_t{0});
           for (int m = 0; m < 2; ++m) {
             put_u32(head, 48 + 20 * m, 20);
             put_u32(head, 48 + 20 * m + 8, static_cast<uint32_t>(k));
             // Counts from the end of this head's own table, so the distance shrinks by one head
             // per step: head 0 has 1999 heads between its table and the blobs, the last head
             // none.
             put_u32(head, 48 + 20 * m + 16,
                     static_cast<uint32_t>((segments - 1 - k) * head.size() + m * blob.size()));
           }
           s = s + head;
         }
         return s + blob + blob;
       },
       2, "nested segments are read once, as the first one's data"},
      {[&] {
         // Data offsets 0, D, 0, D: the windows go back to the start; each of the first window's
         // entries finds its blob there, the others have empty windows or none.
         const Bytes filler = bytes_of("plain filler bytes");
         Bytes s = data_segment({{0x10, blob}, {0x11, filler}, {0x12, {}}, {0x13, {}}});
         // The data is the 38-byte blob and 18 bytes of filler, so the offsets 0, 38, 56, 56
         // become 0, 38, 0, 38. Entries 0x10 and 0x12 then both yield the same blob: 76 bytes,
         // within a section of 184.
         put_u32(s, 48 + 2 * 20 + 16, 0);
         put_u32(s, 48 + 3 * 20 + 16, static_cast<uint32_t>(blob.size()));
         return s;
       },
       2, "windows met again, in any order, are searched again"},
  };
  for (const Case& c : cases) {
    const Bytes section = c.section();
    // In each case the section starts with its first segment, so no loose blobs lie before it, and
    // asking for 0x10 and 0x11 cannot raise the count when their entries fail.
    const std::vector<DataStoreRecord> records = read_acds_prototype(section, {0x10, 0x11});
    EXPECT_EQ(records.size(), c.records) << c.why;
    EXPECT_LE(bytes_held(records), section.size()) << c.why;
  }
}

TEST(DataStore, BlobsOfOneSignatureOnlyAreAllFound) {
  // No "ACIS BinaryFile" anywhere: every blob must still be found, each after the one before.
  Bytes section;
  // The gap means a blob does not start where the one before it ended, so the search has to move
  // forward to the next signature.
  for (int i = 0; i < 50; ++i) section = section + bytes_of("gap") + sab_blob("blob " + std::to_string(i));
  const std::vector<Bytes> blobs = scan_acis_blobs(section);
  ASSERT_EQ(blobs.size(), 50u);
  EXPECT_EQ(blobs[49], sab_blob("blob 49"));

  // The same blobs before a segment whose entries hold none go, in order, to its unresolved handles.
  std::vector<Entry> entries;
  // All 50 entry handles are asked for and none has a blob of its own, so the unresolved count
  // equals the 50 loose blobs; with any other count no record would come back.
  KeyedHashSet<Handle> wanted;
  for (uint32_t i = 0; i < 50; ++i) {
    entries.push_back({0x100 + i, bytes_of("text only")});
    wanted.insert(0x100 + i);
  }
  const std::vector<DataStoreRecord> records = read_acds_prototype(section + data_segment(entries), wanted);
  ASSERT_EQ(records.size(), 50u);
  EXPECT_EQ(records[49].handle, 0x100u + 49);
  EXPECT_EQ(records[49].sab_bytes, sab_blob("blob 49"));
}

TEST(DataStore, ASingleEntryTableGivesNothingButTheScanStillFindsItsBlob) {
  const Bytes blob = sab_blob("lonely");
  const Bytes section = data_segment({{0x50, blob}});
  // The handle is asked for and its blob is intact, but a table of one entry is not accepted, and
  // no loose blob lies before the segment to stand in. The scan below pays no heed to tables and
  // so still finds it.
  EXPECT_TRUE(read_acds_prototype(section, {0x50}).empty());
  const std::vector<Bytes> blobs = scan_acis_blobs(section);
  ASSERT_EQ(blobs.size(), 1u);
  EXPECT_EQ(blobs[0], blob);
}

TEST(DataStore, EndMarkers) {
  struct Case {
    Bytes bytes;
    uint64_t limit;
    // The marker's position and its length, or nullopt when none is found.
    std::optional<std::pair<uint64_t, uint64_t>> want;
    const char* why;
  };
  // The text marker "End-of-ACIS-data" starts after "xx" and is 16 characters long, hence {2, 16},
  // although a whole binary marker follows.
  const Bytes text_then_binary = bytes_of("xxEnd-of-ACIS-datayy") + bytes_of(kBinaryEnd);
  // The marker covers bytes 3 to 22 and ends at 23, so a limit of 22 misses it by one byte. A
  // limit of 1000, far past the end of the data, is allowed.
  const Bytes binary_only = bytes_of("abc") + bytes_of(kBinaryEnd);
  const Case cases[] = {
      {text_then_binary, 1000, std::pair<uint64_t, uint64_t>{2, 16}, "the earlier marker wins"},
      {binary_only, 1000, std::pair<uint64_t, uint64_t>{3, 20}, "the binary token run is 20 bytes"},
      {binary_only, 22, std::nullopt, "a marker must lie wholly before the limit"},
      {bytes_of("no marker at all"), 1000, std::nullopt, "nothing to find"},
  };
  for (const Case& c : cases) EXPECT_EQ(find_acis_end(c.bytes, 0, c.limit), c.want) << c.why;
}

TEST(DataStore, ScanCutsEachBlobAtItsFirstEndMarker) {
  // The two blobs begin with different signatures, "ACIS BinaryFile" and "ASM BinaryFile", and a
  // single scan must recognise both.
  const Bytes text_ended = bytes_of("ACIS BinaryFile body End-of-ACIS-data");
  const Bytes with_text_inside = bytes_of("ASM BinaryFile x End-of-ACIS-data");
  const Bytes section = bytes_of("junk") + text_ended + bytes_of("between") + with_text_inside +
                        bytes_of(kBinaryEnd) + bytes_of("tail");
  const std::vector<Bytes> blobs = scan_acis_blobs(section);
  // The binary marker and "tail" left over after the second cut hold no start signature, so they
  // make no third blob.
  ASSERT_EQ(blobs.size(), 2u);
  EXPECT_EQ(blobs[0], text_ended);
  EXPECT_EQ(blobs[1], with_text_inside);  // ends at the text marker, before the binary one
}

TEST(DataStore, ValidBlobPageHeadersAreCutOut) {
  AcisData acis;
  // Filled beforehand so that the check below proves storing a blob clears the text form.
  acis.sat_text = "left over";
  // The headers sit at offsets 3 and 86; cutting both leaves 9 of the 169 bytes and joins the data
  // on either side.
  const Bytes blob =
      bytes_of("ASM") + blob_page_header() + bytes_of("mid") + blob_page_header() + bytes_of("end");
  store_sab_blob(acis, blob);
  EXPECT_EQ(acis.sab_bytes, bytes_of("ASMmidend"));
  EXPECT_TRUE(acis.is_binary);
  EXPECT_EQ(acis.format_version, 2);
  EXPECT_TRUE(acis.sat_text.empty());

  // A header whose size word is 47 is not a page header: the bytes stay data.
  const Bytes odd = bytes_of("A") + blob_page_header(47) + bytes_of("B");
  // The same object is used again, so this also shows that a new blob replaces the stored bytes
  // instead of being added to them.
  store_sab_blob(acis, odd);
  EXPECT_EQ(acis.sab_bytes, odd);
}

Handle add(Document& document, Entity entity, Handle handle) {
  // The handle has to be set before the entity is moved into the document, so that later lookups
  // by this handle find it.
  entity.common_mut().handle = handle;
  const Result<Handle> added = document.add_entity(std::move(entity));
  EXPECT_TRUE(added.has_value());
  return handle;
}

// The handle must name a Solid3D in the document. The result refers to the stored entity, so it is
// looked up afresh for each check.
const Solid3D& solid_at(const Document& document, Handle handle) {
  const Entity* entity = document.entity(handle);
  EXPECT_NE(entity, nullptr);
  return *entity->get_if<kind_index(EntityKind::Solid3D)>();
}

TEST(DataStore, BlobsGoToTheListedEntitiesInOrderAndOnlyToModelerKinds) {
  Document document;
  Solid3D near_origin;
  // Not zero, but so small that a comparison with any ordinary tolerance would take it for the
  // origin; it has to survive the blob's arrival unchanged.
  near_origin.reference_point = Vector3{0, 0, 1e-300};
  add(document, make_entity<EntityKind::Solid3D>(near_origin), 0x100);
  add(document, make_entity<EntityKind::Solid3D>(), 0x101);
  add(document, make_entity<EntityKind::Solid3D>(), 0x102);
  add(document, Line{}, 0x103);
  document.data_store_handles = {0x100, 0x101, 0x102};

  // Two blobs for three listed handles: they go to 0x100 and 0x101, and 0x102 is left without. The
  // list is emptied all the same, not kept for the handle that got nothing.
  EXPECT_EQ(attach_acds_sab_blobs(document, {sab_blob("one"), sab_blob("two")}), 2u);
  EXPECT_TRUE(document.data_store_handles.empty());
  EXPECT_EQ(solid_at(document, 0x100).acis.sab_bytes, sab_blob("one"));
  EXPECT_EQ(solid_at(document, 0x100).reference_point, (Vector3{0, 0, 1e-300}));  // not exactly the origin
  EXPECT_EQ(solid_at(document, 0x101).acis.sab_bytes, sab_blob("two"));
  EXPECT_TRUE(solid_at(document, 0x102).acis.sab_bytes.empty());

  // Keyed records: a LINE and an unknown handle drop their blobs.
  EXPECT_EQ(attach_acds_records(
                document, {{0x103, sab_blob("line")}, {0x999, sab_blob("none")}, {0x102, sab_blob("three")}}),
            1u);
  // The solid passed over before now gets its blob by handle, with the list already empty, so
  // keyed records do not depend on that list.
  EXPECT_EQ(solid_at(document, 0x102).acis.sab_bytes, sab_blob("three"));
}

TEST(DataStore, WithoutAListBlobsGoToTheModelerEntitiesInEntityOrder) {
  Document document;
  add(document, Line{}, 0x200);
  add(document, make_entity<EntityKind::Solid3D>(), 0x201);
  add(document, make_entity<EntityKind::Region>(), 0x202);
  // The Line comes first but is passed by without using up the blob, so the solid at 0x201 gets it
  // and nothing remains for the Region.
  EXPECT_EQ(attach_acds_sab_blobs(document, {sab_blob("one")}), 1u);
  EXPECT_EQ(solid_at(document, 0x201).acis.sab_bytes, sab_blob("one"));
  const Entity* region = document.entity(0x202);
  ASSERT_NE(region, nullptr);
  EXPECT_TRUE(region->get_if<kind_index(EntityKind::Region)>()->acis.sab_bytes.empty());
}

}  // namespace data_store_test
}  // namespace korvidan
