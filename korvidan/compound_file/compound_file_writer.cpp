// Writing a compound file afresh: 512-byte sectors, 64-byte mini sectors, a mini stream cutoff of
// 4096 and major version 3, whatever the file that was read used. Sectors are laid out in this
// order: the regular sectors of large streams, the mini stream, the mini FAT, the directory, the
// DIFAT sectors, the FAT sectors.
#include <algorithm>
#include <cstring>
#include <string>
#include <utility>

#include "korvidan/compound_file/compound_file.h"
#include "korvidan/support/unicode_case.h"

namespace korvidan {
namespace {

// The sizes here are also written into the header as the shifts 9 and 6 (512 = 2^9, 64 = 2^6), so
// changing one of them means changing the header fields in write_compound_file too.
constexpr uint64_t kSectorBytes = 512;
constexpr uint64_t kMiniSectorBytes = 64;
constexpr uint64_t kMiniCutoff = 4096;
constexpr uint64_t kFatPerSector = kSectorBytes / 4;     // 128
constexpr uint64_t kDifatPerSector = kFatPerSector - 1;  // 127; the last word links the next
// The header has room for the first 109 FAT sector numbers: they start at offset 76, and 76 + 109
// * 4 = 512 ends exactly at the sector boundary.
constexpr uint64_t kWriterHeaderDifatSlots = 109;
// A directory entry holds its name in 64 bytes, which is 31 UTF-16 units and a terminating zero
// unit.
constexpr std::size_t kMaxNameUnits = 31;

// The UTF-16 code units of a UTF-8 text, at most `max_units` of them (a surrogate pair may be cut
// after its first unit). Ill-formed bytes give U+FFFD.
std::vector<uint16_t> utf8_to_utf16_units(std::string_view text, std::size_t max_units) {
  std::vector<uint16_t> units;
  std::size_t i = 0;
  while (i < text.size() && units.size() < max_units) {
    const auto b0 = static_cast<uint8_t>(text[i]);
    char32_t cp = 0xFFFD;
    std::size_t len = 1;
    auto cont = [&](std::size_t k) {
      // The bounds test comes first, so a sequence cut off by the end of the text is never read
      // past it. It falls through to U+FFFD with a length of one byte.
      return i + k < text.size() && (static_cast<uint8_t>(text[i + k]) & 0xC0) == 0x80;
    };
    if (b0 < 0x80) {
      cp = b0;
    } else if (b0 >= 0xC2 && b0 < 0xE0 && cont(1)) {
      cp = (char32_t{b0 & 0x1Fu} << 6) | (static_cast<uint8_t>(text[i + 1]) & 0x3Fu);
      len = 2;
    } else if (b0 >= 0xE0 && b0 < 0xF0 && cont(1) && cont(2)) {
      cp = (char32_t{b0 & 0x0Fu} << 12) | (char32_t{static_cast<uint8_t>(text[i + 1]) & 0x3Fu} << 6) |
           (static_cast<uint8_t>(text[i + 2]) & 0x3Fu);
      len = 3;
      // Overlong forms and encoded surrogates have the right bit pattern but are not valid, so all
      // three bytes together give one U+FFFD. ED A0 80, for example, decodes to 0xD800 and is
      // replaced.
      if (cp < 0x800 || (cp >= 0xD800 && cp < 0xE000)) cp = 0xFFFD;
    } else if (b0 >= 0xF0 && b0 < 0xF5 && cont(1) && cont(2) && cont(3)) {
      cp = (char32_t{b0 & 0x07u} << 18) | (char32_t{static_cast<uint8_t>(text[i + 1]) & 0x3Fu} << 12) |
           (char32_t{static_cast<uint8_t>(text[i + 2]) & 0x3Fu} << 6) |
           (static_cast<uint8_t>(text[i + 3]) & 0x3Fu);
      len = 4;
      if (cp < 0x10000 || cp > 0x10FFFF) cp = 0xFFFD;
    }
    i += len;
    if (cp >= 0x10000) {
      // Code points above 0xFFFF become a surrogate pair. U+1F600 leaves 0xF600, whose top bits
      // 0x3D give D83D and whose low ten bits 0x200 give DE00.
      cp -= 0x10000;
      units.push_back(static_cast<uint16_t>(0xD800 + (cp >> 10)));
      if (units.size() < max_units) units.push_back(static_cast<uint16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
      units.push_back(static_cast<uint16_t>(cp));
    }
  }
  return units;
}

std::size_t utf16_length(std::string_view text) {
  return utf8_to_utf16_units(text, SIZE_MAX).size();
}

// The put functions store the low byte first by shifting, so the output does not depend on the
// byte order of the host.
void put_u16(uint8_t* at, uint16_t v) {
  at[0] = static_cast<uint8_t>(v);
  at[1] = static_cast<uint8_t>(v >> 8);
}
void put_u32(uint8_t* at, uint32_t v) {
  for (int i = 0; i < 4; ++i) at[i] = static_cast<uint8_t>(v >> (8 * i));
}
void put_u64(uint8_t* at, uint64_t v) {
  for (int i = 0; i < 8; ++i) at[i] = static_cast<uint8_t>(v >> (8 * i));
}

// One directory entry before it is serialised. Its index in the record vector is its id, which
// left, right and child refer to. The name is a view, so the text behind it must live until
// write_entry has copied it.
struct DirectoryRecord {
  std::string_view name;
  std::vector<uint8_t> data;
  ClassId clsid{};
  uint64_t creation_time = 0;
  uint64_t modified_time = 0;
  uint32_t state_bits = 0;
  uint64_t size = 0;
  uint32_t start_sector = kEndOfChain;
  uint32_t left = kNoStream;
  uint32_t right = kNoStream;
  uint32_t child = kNoStream;
  uint8_t object_type = kEntryStream;
  uint8_t colour = 1;  // 0 red, 1 black
};

// Turns whichever alternative the stream holds into plain bytes. The parsed forms are tested
// first; what remains must be a RawStream, as std::get throws for anything else.
std::vector<uint8_t> encode_content(const StreamContent& content) {
  if (const auto* set = std::get_if<ole_props::PropertySet>(&content))
    return ole_props::write_property_set(*set);
  if (const auto* dir = std::get_if<VbaDirStream>(&content)) return encode_vba_dir(*dir);
  if (const auto* module = std::get_if<VbaModuleStream>(&content)) return encode_vba_stream(*module);
  return join_chunks(std::get<RawStream>(content).pieces);
}

// A balanced tree over ids sorted by name: the middle id is the node, the halves its subtrees.
// Returns the root; `depths` receives every node's depth. The depth is logarithmic, so the
// recursion stays shallow.
uint32_t build_sibling_tree(std::vector<DirectoryRecord>& records, std::span<const uint32_t> sorted,
                            uint64_t depth, std::vector<std::pair<uint32_t, uint64_t>>& depths) {
  if (sorted.empty()) return kNoStream;
  // The two halves differ by at most one id, which keeps every level above the deepest full. Six
  // ids give middle 3, with three ids on the left and two on the right.
  const std::size_t middle = sorted.size() / 2;
  const uint32_t node = sorted[middle];
  depths.emplace_back(node, depth);
  records[node].left = build_sibling_tree(records, sorted.first(middle), depth + 1, depths);
  records[node].right = build_sibling_tree(records, sorted.subspan(middle + 1), depth + 1, depths);
  return node;
}

// The nodes on the deepest level are red unless that level is the top; all others black.
void colour_sibling_tree(std::vector<DirectoryRecord>& records,
                         const std::vector<std::pair<uint32_t, uint64_t>>& depths) {
  // The deepest level must be known before any node can be coloured. As the levels above it are
  // full, making just that level red leaves the same number of black nodes on each path down. With
  // three children the root is black and the other two are red.
  uint64_t tree_depth = 0;
  for (const auto& [id, depth] : depths) tree_depth = std::max(tree_depth, depth);
  for (const auto& [id, depth] : depths) records[id].colour = depth == tree_depth && depth != 0 ? 0 : 1;
}

// Sorts the children of one storage, links them into a tree and hangs its root on the storage's
// record. Without children the child link is kNoStream.
void finish_storage(std::vector<DirectoryRecord>& records, uint32_t storage, std::vector<uint32_t> children) {
  // The order of compare_entry_names, with each name's length and upper case made once rather
  // than at every comparison. Names that compare equal keep their order; the ids grow in that order.
  struct SortKey {
    std::size_t units;
    std::string upper;
    uint32_t id;
  };
  std::vector<SortKey> keys;
  keys.reserve(children.size());
  for (const uint32_t id : children) {
    keys.push_back({utf16_length(records[id].name), unicode_upper(records[id].name), id});
  }
  std::sort(keys.begin(), keys.end(), [](const SortKey& a, const SortKey& b) {
    // Length decides before spelling, so "Z" sorts ahead of "AB". This must stay in step with
    // compare_entry_names.
    if (a.units != b.units) return a.units < b.units;
    if (a.upper != b.upper) return a.upper < b.upper;
    // std::sort is not stable; comparing the unique ids last gives equal names a fixed order.
    return a.id < b.id;
  });
  for (std::size_t i = 0; i < keys.size(); ++i) children[i] = keys[i].id;
  std::vector<std::pair<uint32_t, uint64_t>> depths;
  records[storage].child = build_sibling_tree(records, children, 0, depths);
  colour_sibling_tree(records, depths);
}

// The entry list of the tree in pre-order (a storage, then its children in order, each storage
// followed at once by its own subtree), walked without recursion.
std::vector<DirectoryRecord> write_directory_tree(const CompoundStorage& root) {
  std::vector<DirectoryRecord> records;
  auto add_storage = [&](const CompoundStorage& s, uint8_t type) {
    DirectoryRecord r;
    r.name = s.name;
    r.clsid = s.clsid;
    r.creation_time = s.creation_time;
    r.modified_time = s.modified_time;
    r.state_bits = s.state_bits;
    r.object_type = type;
    records.push_back(std::move(r));
    // An id is returned rather than a reference because later additions may reallocate the vector.
    return static_cast<uint32_t>(records.size() - 1);
  };
  struct Frame {
    const CompoundStorage* storage;
    uint32_t id;
    std::size_t next = 0;
    std::vector<uint32_t> children;
  };
  std::vector<Frame> stack;
  // The root is added before anything else and so gets id 0, which write_compound_file relies on.
  stack.push_back(Frame{&root, add_storage(root, kEntryRoot), 0, {}});
  while (!stack.empty()) {
    Frame& f = stack.back();
    // A storage is finished once its last child has an id. Nested storages are popped first, so
    // their trees are linked before their parent's.
    if (f.next == f.storage->children.size()) {
      finish_storage(records, f.id, std::move(f.children));
      stack.pop_back();
      continue;
    }
    // The position moves on before any descent, so the walk resumes at the following sibling when
    // the nested frame is popped.
    const CompoundNode& node = f.storage->children[f.next++];
    if (const auto* storage = std::get_if<CompoundStorage>(&node.value)) {
      const uint32_t id = add_storage(*storage, kEntryStorage);
      f.children.push_back(id);
      stack.push_back(Frame{storage, id, 0, {}});  // `f` is not used after this
      continue;
    }
    const CompoundStream& stream = std::get<CompoundStream>(node.value);
    DirectoryRecord r;
    r.name = stream.name;
    r.data = encode_content(stream.content);
    r.clsid = stream.clsid;
    r.creation_time = stream.creation_time;
    r.modified_time = stream.modified_time;
    r.state_bits = stream.state_bits;
    r.object_type = kEntryStream;
    records.push_back(std::move(r));
    f.children.push_back(static_cast<uint32_t>(records.size() - 1));
  }
  return records;
}

// The sector list under construction with its FAT, one entry per sector.
struct SectorWriter {
  // Kept in step with the FAT: the length is always fat.size() * 512. The header is not in here,
  // so sector s ends up at offset (s + 1) * 512 of the compound file.
  std::vector<uint8_t> bytes;
  std::vector<uint32_t> fat;

  uint32_t count() const { return static_cast<uint32_t>(fat.size()); }

  // Adds `data` in whole sectors (the last zero-filled), chained in the FAT; ENDOFCHAIN for none.
  uint32_t write_sectors(std::span<const uint8_t> data) {
    if (data.empty()) return kEndOfChain;
    const uint32_t first = count();
    // Rounds up: 1000 bytes need two sectors, the second ending in 24 zero bytes.
    const uint64_t n = (data.size() + kSectorBytes - 1) / kSectorBytes;
    bytes.insert(bytes.end(), data.begin(), data.end());
    bytes.resize(static_cast<std::size_t>((uint64_t{first} + n) * kSectorBytes), 0);
    // Each entry names the sector after it. Three sectors starting at 5 get the entries 6, 7 and
    // ENDOFCHAIN.
    for (uint64_t i = 0; i < n; ++i)
      fat.push_back(i + 1 < n ? static_cast<uint32_t>(first + i + 1) : kEndOfChain);
    return first;
  }

  // Adds `n` zero-filled sectors marked `mark` in the FAT; returns the first.
  uint32_t add_marked(uint64_t n, uint32_t mark) {
    const uint32_t first = count();
    // These sectors are not chained to each other in the FAT; the caller fills in their contents
    // later through sector().
    bytes.resize(bytes.size() + static_cast<std::size_t>(n * kSectorBytes), 0);
    fat.insert(fat.end(), static_cast<std::size_t>(n), mark);
    return first;
  }

  // The pointer is good until the next call that adds sectors, as growing `bytes` may move it.
  uint8_t* sector(uint32_t s) { return bytes.data() + uint64_t{s} * kSectorBytes; }
};

uint64_t ceil_div(uint64_t a, uint64_t b) {
  return (a + b - 1) / b;
}

// Fills one 128-byte entry. The target must be zeroed beforehand, since the bytes after the name,
// its terminator included, are not written here.
void write_entry(uint8_t* at, const DirectoryRecord& r) {
  const std::vector<uint16_t> units = utf8_to_utf16_units(r.name, kMaxNameUnits);
  for (std::size_t i = 0; i < units.size(); ++i) put_u16(at + 2 * i, units[i]);
  // The length is in bytes and counts the terminating zero: ten units give 22, and the maximum of
  // 31 gives 64.
  put_u16(at + 64, static_cast<uint16_t>((units.size() + 1) * 2));
  at[66] = r.object_type;
  at[67] = r.colour;
  put_u32(at + 68, r.left);
  put_u32(at + 72, r.right);
  put_u32(at + 76, r.child);
  std::memcpy(at + 80, r.clsid.data(), 16);
  put_u32(at + 96, r.state_bits);
  put_u64(at + 100, r.creation_time);
  put_u64(at + 108, r.modified_time);
  put_u32(at + 116, r.start_sector);
  put_u64(at + 120, r.size);
}

}  // namespace

// A strict order for sibling names: the shorter in UTF-16 units comes first, then the upper-cased
// texts are compared. Names that differ just in case are equal, so neither sorts before the other.
bool compare_entry_names(std::string_view a, std::string_view b) {
  const std::size_t la = utf16_length(a);
  const std::size_t lb = utf16_length(b);
  if (la != lb) return la < lb;
  // UTF-8 bytes compare in the order of their code points.
  return unicode_upper(a) < unicode_upper(b);
}

// The order of the steps matters: stream data is placed first because directory entries record
// where it starts, and the FAT comes last because it describes every sector before it and itself.
std::vector<uint8_t> write_compound_file(const CompoundContents& contents) {
  std::vector<DirectoryRecord> records = write_directory_tree(contents.root);
  SectorWriter w;

  std::vector<uint8_t> mini_stream;
  std::vector<uint32_t> mini_fat;
  for (DirectoryRecord& r : records) {
    // Storages and empty streams own no sectors. The root passes through here too, but its start
    // and size are replaced after the loop.
    if (r.object_type != kEntryStream || r.data.empty()) {
      r.start_sector = kEndOfChain;
      r.size = 0;
      continue;
    }
    r.size = r.data.size();
    // A stream of 4095 bytes goes to the mini stream and one of 4096 to regular sectors. Readers
    // choose between FAT and mini FAT by the same size test, so it must agree with the cutoff in
    // the header.
    if (r.data.size() < kMiniCutoff) {
      const auto first = static_cast<uint32_t>(mini_fat.size());
      const uint64_t n = ceil_div(r.data.size(), kMiniSectorBytes);
      mini_stream.insert(mini_stream.end(), r.data.begin(), r.data.end());
      // Padding to a whole mini sector keeps the next stream aligned. A stream of 100 bytes takes
      // two mini sectors, 128 bytes.
      mini_stream.resize(static_cast<std::size_t>((uint64_t{first} + n) * kMiniSectorBytes), 0);
      for (uint64_t i = 0; i < n; ++i) {
        mini_fat.push_back(i + 1 < n ? static_cast<uint32_t>(first + i + 1) : kEndOfChain);
      }
      r.start_sector = first;
    } else {
      r.start_sector = w.write_sectors(r.data);
    }
    r.data = {};
  }
  // The root entry carries the mini stream, which lies in regular sectors whatever its length.
  // This has to wait until the loop has gathered all small streams.
  records[0].start_sector = w.write_sectors(mini_stream);
  records[0].size = mini_stream.size();

  uint32_t mini_fat_start = kEndOfChain;
  uint64_t mini_fat_sectors = 0;
  if (!mini_fat.empty()) {
    // Pads to full sectors with FREESECT; the zero fill of write_sectors would read as links to
    // mini sector 0. With 130 entries this gives 256, or two sectors.
    mini_fat.resize(static_cast<std::size_t>(ceil_div(mini_fat.size(), kFatPerSector) * kFatPerSector),
                    kFreeSect);
    std::vector<uint8_t> bytes(mini_fat.size() * 4);
    for (std::size_t i = 0; i < mini_fat.size(); ++i) put_u32(bytes.data() + 4 * i, mini_fat[i]);
    mini_fat_start = w.write_sectors(bytes);
    mini_fat_sectors = ceil_div(bytes.size(), kSectorBytes);
  }

  std::vector<uint8_t> directory(
      static_cast<std::size_t>(ceil_div(std::max<uint64_t>(records.size(), 1) * 128, kSectorBytes) *
                               kSectorBytes),
      0);
  // Start sectors and sizes must be final by now, as write_entry copies them. Four entries fit in
  // a sector, so five records take two.
  for (std::size_t i = 0; i < records.size(); ++i) write_entry(directory.data() + 128 * i, records[i]);
  const uint32_t directory_start = w.write_sectors(directory);

  // FAT sectors N and DIFAT sectors v must cover every sector, their own included.
  const uint64_t m = w.count();
  uint64_t fat_n = std::max<uint64_t>(1, ceil_div(m, kFatPerSector));
  uint64_t difat_v =
      ceil_div(fat_n > kWriterHeaderDifatSlots ? fat_n - kWriterHeaderDifatSlots : 0, kDifatPerSector);
  // Adding FAT or DIFAT sectors can itself call for more, so the counts are recomputed until they
  // hold still. With m = 128 the first guess of one FAT sector becomes ceil(129 / 128) = 2, and
  // ceil(130 / 128) = 2 confirms it. The counts never shrink between rounds, and a FAT sector
  // covers 128 sectors, so the loop ends.
  for (;;) {
    const uint64_t n2 = std::max<uint64_t>(1, ceil_div(m + difat_v + fat_n, kFatPerSector));
    const uint64_t v2 =
        ceil_div(n2 > kWriterHeaderDifatSlots ? n2 - kWriterHeaderDifatSlots : 0, kDifatPerSector);
    if (n2 == fat_n && v2 == difat_v) break;
    fat_n = n2;
    difat_v = v2;
  }
  const uint32_t difat_start = difat_v > 0 ? w.add_marked(difat_v, kDifSect) : kEndOfChain;
  const uint32_t fat_start = w.add_marked(fat_n, kFatSect);
  // Copied after both add_marked calls so that it includes the marks of the DIFAT and FAT sectors
  // themselves. Entries past the last sector become FREESECT.
  std::vector<uint32_t> fat = w.fat;
  fat.resize(static_cast<std::size_t>(fat_n * kFatPerSector), kFreeSect);
  for (uint64_t k = 0; k < fat_n; ++k) {
    uint8_t* sector = w.sector(static_cast<uint32_t>(fat_start + k));
    for (uint64_t i = 0; i < kFatPerSector; ++i) put_u32(sector + 4 * i, fat[k * kFatPerSector + i]);
  }
  for (uint64_t d = 0; d < difat_v; ++d) {
    uint8_t* sector = w.sector(static_cast<uint32_t>(difat_start + d));
    for (uint64_t i = 0; i < kDifatPerSector; ++i) {
      // Numbering goes on where the header's 109 slots stop: the first DIFAT sector starts at FAT
      // sector 109, the second at 236.
      const uint64_t k = kWriterHeaderDifatSlots + d * kDifatPerSector + i;
      put_u32(sector + 4 * i, k < fat_n ? static_cast<uint32_t>(fat_start + k) : kFreeSect);
    }
    put_u32(sector + 4 * kDifatPerSector,
            d + 1 < difat_v ? static_cast<uint32_t>(difat_start + d + 1) : kEndOfChain);
  }

  // Fields not set below stay zero, among them the directory sector count at offset 40, which
  // version 3 requires to be zero.
  std::vector<uint8_t> out(kSectorBytes, 0);
  static constexpr uint8_t kSignature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
  std::memcpy(out.data(), kSignature, 8);
  put_u16(&out[24], contents.minor_version);
  put_u16(&out[26], 3);
  // The byte order mark, stored as FE FF, which stands for little-endian.
  put_u16(&out[28], 0xFFFE);
  // Sector sizes are stored as powers of two: 9 for 512 here, 6 for 64 in the next field.
  put_u16(&out[30], 9);
  put_u16(&out[32], 6);
  put_u32(&out[44], static_cast<uint32_t>(fat_n));
  put_u32(&out[48], directory_start);
  put_u32(&out[52], contents.transaction_signature);
  put_u32(&out[56], static_cast<uint32_t>(kMiniCutoff));
  put_u32(&out[60], mini_fat_start);
  put_u32(&out[64], static_cast<uint32_t>(mini_fat_sectors));
  put_u32(&out[68], difat_start);
  put_u32(&out[72], static_cast<uint32_t>(difat_v));
  for (uint64_t i = 0; i < kWriterHeaderDifatSlots; ++i) {
    put_u32(&out[76 + 4 * i], i < fat_n ? static_cast<uint32_t>(fat_start + i) : kFreeSect);
  }
  out.insert(out.end(), w.bytes.begin(), w.bytes.end());
  return out;
}

// Joins the leading pieces, the newly written compound file if there are contents, and the
// trailing pieces. Sector numbers count from the compound file's own header, so leading bytes do
// not alter them.
std::vector<uint8_t> CompoundFile::to_bytes() const {
  std::vector<uint8_t> out = join_chunks(leading_pieces);
  if (contents) {
    const std::vector<uint8_t> file = write_compound_file(*contents);
    out.insert(out.end(), file.begin(), file.end());
  }
  const std::vector<uint8_t> trailing = join_chunks(trailing_pieces);
  out.insert(out.end(), trailing.begin(), trailing.end());
  return out;
}

}  // namespace korvidan
