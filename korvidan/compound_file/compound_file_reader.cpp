// Reading a compound file out of a byte buffer: signature, header, DIFAT, FAT, directory, mini
// stream, then the tree of storages and streams.
#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>

#include "korvidan/compound_file/compound_file.h"
#include "korvidan/support/byte_cursor.h"
#include "korvidan/support/keyed_hash.h"
#include "korvidan/support/text_encoding.h"
#include "korvidan/support/unicode_case.h"

namespace korvidan {
namespace {

constexpr uint8_t kSignature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
constexpr uint64_t kHeaderBytes = 512;
constexpr uint64_t kDirectoryEntryBytes = 128;
constexpr uint64_t kHeaderDifatSlots = 109;
// Storages nested deeper than this are no document a program wrote; such a file is kept raw, so
// that every later copy, comparison and release of the tree stays shallow.
constexpr std::size_t kMaxStorageDepth = 256;
// Decoded VBA streams hold far more than their bytes: a module's source may come out of its
// compressed container hundreds of times larger, and a dir stream's records take many times the
// bytes they are read from. What decoding makes and what the decoded streams hold beyond the bytes
// as read is charged against this much per compound file, plus kDecodedBytesPerByte for each byte
// of the file; a stream that does not fit keeps its bytes instead, and nothing is lost: it is
// written back as read. Source text compresses far less than 16 to 1, so a project's decoded
// streams stay well inside; the floor lets the modules of a small project decode however well they
// compress (a run of spaces does), while a drawing of many embedded files pays little for each.
constexpr uint64_t kDecodedFloor = uint64_t{1} << 20;
constexpr uint64_t kDecodedBytesPerByte = 16;

bool valid_sector(uint32_t s) {
  return s < kDifSect;
}

// A set of small ids that is cleared in constant time: an id is in the set while its stamp equals
// the current generation.
class StampedSet {
 public:
  explicit StampedSet(std::size_t n) : stamps_(n, 0) {}
  void clear() {
    if (++generation_ == 0) {
      std::fill(stamps_.begin(), stamps_.end(), 0);
      generation_ = 1;
    }
  }
  // False when the id was already in the set.
  bool insert(uint32_t id) {
    if (stamps_[id] == generation_) return false;
    stamps_[id] = generation_;
    return true;
  }

 private:
  std::vector<uint32_t> stamps_;
  uint32_t generation_ = 1;
};

// The sectors of the data from the signature on. Sector n lies at (n + 1) x sector size.
class SectorArea {
 public:
  SectorArea(std::span<const uint8_t> data, uint64_t sector_size)
      : data_(data), sector_size_(sector_size), visited_(static_cast<std::size_t>(sectors_started())) {}

  // The number of sectors whose first byte lies in the data (a partial last sector included): no
  // table needs more entries than this.
  uint64_t sectors_started() const {
    return data_.size() <= sector_size_ ? 0 : (data_.size() - 1) / sector_size_;
  }

  bool holds(uint32_t s) const {
    const uint64_t offset = (uint64_t{s} + 1) * sector_size_;
    return offset <= data_.size() && sector_size_ <= data_.size() - offset;
  }
  std::span<const uint8_t> sector(uint32_t s) const {
    return data_.subspan(static_cast<std::size_t>((uint64_t{s} + 1) * sector_size_),
                         static_cast<std::size_t>(sector_size_));
  }

  // The bytes of the chain from `start` through `fat`: at most `limit` sectors, ending at a mark, a
  // revisited sector, a sector outside the data, or once `byte_cap` bytes are read.
  std::vector<uint8_t> read_sector_chain(uint32_t start, const std::vector<uint32_t>& fat, uint64_t limit,
                                         uint64_t byte_cap = UINT64_MAX) const {
    std::vector<uint8_t> out;
    visited_.clear();
    uint64_t taken = 0;
    for (uint32_t s = start; valid_sector(s) && taken < limit && out.size() < byte_cap; ++taken) {
      if (!holds(s) || !visited_.insert(s)) break;
      const std::span<const uint8_t> bytes = sector(s);
      out.insert(out.end(), bytes.begin(), bytes.end());
      s = s < fat.size() ? fat[s] : kEndOfChain;
    }
    return out;
  }

 private:
  std::span<const uint8_t> data_;
  uint64_t sector_size_;
  mutable StampedSet visited_;  // reused by every chain, cleared in constant time
};

DirectoryEntry parse_entry(std::span<const uint8_t> e, bool wide_sizes) {
  DirectoryEntry entry;
  const uint16_t name_length = load_le16(e, 64);
  if (name_length >= 2 && name_length <= 64) {
    entry.name = utf16le_to_utf8(e.first(static_cast<std::size_t>(name_length - name_length % 2 - 2)));
  }
  entry.object_type = e[66];
  entry.left = load_le32(e, 68);
  entry.right = load_le32(e, 72);
  entry.child = load_le32(e, 76);
  std::copy_n(e.begin() + 80, 16, entry.clsid.begin());
  entry.state_bits = load_le32(e, 96);
  entry.creation_time = load_le64(e, 100);
  entry.modified_time = load_le64(e, 108);
  entry.start_sector = load_le32(e, 116);
  entry.size = wide_sizes ? load_le64(e, 120) : load_le32(e, 120);
  return entry;
}

std::vector<DirectoryEntry> parse_entries(std::span<const uint8_t> directory, bool wide_sizes) {
  std::vector<DirectoryEntry> entries;
  entries.reserve(directory.size() / kDirectoryEntryBytes);
  for (uint64_t at = 0; kDirectoryEntryBytes <= directory.size() - at; at += kDirectoryEntryBytes) {
    entries.push_back(
        parse_entry(directory.subspan(static_cast<std::size_t>(at), kDirectoryEntryBytes), wide_sizes));
  }
  return entries;
}

// The ids of a storage's children in sibling-tree order (left subtree, node, right subtree). An id
// met again or outside the directory ends the level it stands on; the levels above go on. Each
// entry walked takes one of `walk_left`, the walks one file may make: none (the tree is no sound
// one) once they are spent.
std::optional<std::vector<uint32_t>> collect_directory_ids(const std::vector<DirectoryEntry>& entries,
                                                           uint32_t child, StampedSet& visited,
                                                           uint64_t& walk_left) {
  visited.clear();
  std::vector<uint32_t> ids;
  std::vector<uint32_t> pending;  // nodes whose left subtree is being walked
  uint32_t id = child;
  for (;;) {
    while (id != kNoStream && id < entries.size() && visited.insert(id)) {
      if (walk_left == 0) return std::nullopt;
      --walk_left;
      pending.push_back(id);
      id = entries[id].left;
    }
    if (pending.empty()) break;
    const uint32_t node = pending.back();
    pending.pop_back();
    ids.push_back(node);
    id = entries[node].right;
  }
  return ids;
}

bool cfb_name_iequal(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

bool is_vba_dir_name(std::string_view name) {
  return cfb_name_iequal(name, "dir");
}

// The key under which a stream name is looked up among a module table's stream names.
std::string module_key(std::string_view name) {
  std::string key(name);
  for (char& c : key) c = ascii_upper(c);
  return key;
}

uint64_t compressed_size(const VbaDirStream& dir) {
  uint64_t n = 0;
  for (const BytePiece& piece : dir.compressed_pieces) n += piece.bytes.size();
  return n;
}

// What the decoded VBA streams of one compound file may cost beyond their bytes as read. A decoder
// is given what is left as its bound, so it stops there however far its stream would expand, and it
// is charged as it ran: the larger of what its decompression produced and what its value holds,
// also when the stream is refused (the work was done). Each copy of a decoded dir stream that the
// tree keeps is charged too. Nothing is given back.
class DecodedBudget {
 public:
  explicit DecodedBudget(uint64_t data_size) : left_(kDecodedFloor + kDecodedBytesPerByte * data_size) {}
  uint64_t left() const { return left_; }
  // False, charging nothing, when `n` bytes no longer fit.
  bool charge(uint64_t n) {
    if (n > left_) return false;
    left_ -= n;
    return true;
  }
  // Charges what a decoder held to left() made; that never passes what is left.
  void spend(uint64_t n) { left_ -= std::min(n, left_); }

 private:
  uint64_t left_;
};

struct ReadTables {
  std::span<const uint8_t> data;
  uint64_t sector_size = 0;
  uint64_t mini_sector_size = 0;
  uint32_t cutoff = 0;
  std::vector<uint32_t> fat;
  std::vector<uint32_t> mini_fat;
  std::vector<uint8_t> mini_stream;
  std::vector<DirectoryEntry> entries;
  mutable StampedSet mini_visited{0};  // sized to the mini stream once it is read
};

// A stream's bytes by its size and start sector, through the mini stream below the cutoff and
// through the FAT otherwise; cut to the size and possibly shorter.
std::vector<uint8_t> read_stream_data(const ReadTables& t, const SectorArea& area, uint64_t size,
                                      uint32_t start) {
  if (size == 0) return {};
  std::vector<uint8_t> out;
  if (size < t.cutoff) {
    StampedSet& visited = t.mini_visited;
    visited.clear();
    const uint64_t limit = uint64_t{t.mini_fat.size()} + 1;
    uint64_t taken = 0;
    for (uint32_t s = start; valid_sector(s) && taken < limit && out.size() < size; ++taken) {
      const uint64_t offset = uint64_t{s} * t.mini_sector_size;
      if (offset > t.mini_stream.size() || t.mini_sector_size > t.mini_stream.size() - offset) break;
      if (!visited.insert(s)) break;
      out.insert(out.end(), t.mini_stream.begin() + static_cast<std::ptrdiff_t>(offset),
                 t.mini_stream.begin() + static_cast<std::ptrdiff_t>(offset + t.mini_sector_size));
      s = s < t.mini_fat.size() ? t.mini_fat[s] : kEndOfChain;
    }
  } else {
    out = area.read_sector_chain(start, t.fat, uint64_t{t.fat.size()} + 1, size);
  }
  if (out.size() > size) out.resize(static_cast<std::size_t>(size));
  return out;
}

// The tree of storages from the root, walked without recursion. Fails (none) when the tree is no
// sound one: storages nested beyond kMaxStorageDepth, more nodes than directory entries, sibling
// walks of more than twice the entries, or more stream bytes than the data holds (entries shared
// between storages). A stream's bytes are counted against the data before anything decodes them.
// A stream entry that several storages name is decoded once, where the walk first meets it; later
// namings keep its bytes (a dir stream of a storage with a module table, a copy of its decoded
// stream). Decoded VBA streams are held to a budget of their own (see kDecodedFloor); one beyond it
// stays raw.
std::optional<CompoundStorage> read_directory_tree(const ReadTables& t, const SectorArea& area,
                                                   uint32_t root_id, CompoundReadCost& cost) {
  const std::vector<DirectoryEntry>& entries = t.entries;
  std::vector<uint8_t> entry_seen(entries.size(), 0);  // storages and streams already in the tree
  StampedSet sibling_visited(entries.size());
  // In a sound tree each entry is the child of one storage and is walked once; twice the entries
  // leaves room for the loops that the walks end, while storages that all name one chain of many
  // entries stop after a few of them instead of walking it once a storage.
  uint64_t walk_left = 2 * uint64_t{entries.size()};
  uint64_t nodes_left = entries.size();
  uint64_t bytes_left = t.data.size();
  DecodedBudget decoded(t.data.size());

  // The dir streams decoded so far, by entry: a storage named "VBA" needs its dir stream decoded for
  // its module table, and however many storages name one dir entry it is decoded once and held
  // while the read lasts. None when the stream did not decode within the budget.
  struct DirDecode {
    std::shared_ptr<const VbaDirStream> dir;
    uint64_t footprint = 0;
  };
  KeyedHashMap<uint32_t, DirDecode> dir_decodes;
  const auto decode_dir = [&](uint32_t id,
                              std::optional<std::span<const uint8_t>> bytes) -> const DirDecode& {
    const auto [it, first] = dir_decodes.try_emplace(id);
    if (!first) return it->second;
    std::vector<uint8_t> read;
    if (!bytes) {
      read = read_stream_data(t, area, entries[id].size, entries[id].start_sector);
      bytes = read;
    }
    uint64_t produced = 0;
    std::optional<VbaDirStream> dir = decode_vba_dir(*bytes, decoded.left(), &produced);
    ++cost.streams_decoded;
    cost.bytes_decoded += produced;
    const uint64_t footprint = dir ? vba_dir_footprint(*dir) : 0;
    decoded.spend(std::max(produced, footprint));
    if (dir) it->second = DirDecode{std::make_shared<const VbaDirStream>(std::move(*dir)), footprint};
    return it->second;
  };

  // The kind rule: a "dir" stream in any letter case is tried as a VBA dir stream, then a name that
  // starts with U+0005 as a property set; whatever a decoder refuses stays raw. A leading FE FF alone
  // makes no property set: OLE presentation streams can begin so, and must stay as read. A dir
  // stream whose records do not fit the budget is refused like one that does not decode.
  const auto decode_stream = [&](uint32_t id, std::string_view name,
                                 std::span<const uint8_t> bytes) -> StreamContent {
    if (is_vba_dir_name(name)) {
      const DirDecode& d = decode_dir(id, bytes);
      if (d.dir && decoded.charge(d.footprint)) return VbaDirStream(*d.dir);
    }
    if (!name.empty() && name[0] == '\x05') {
      ++cost.streams_decoded;
      if (std::optional<ole_props::PropertySet> set = ole_props::read_property_set(bytes))
        return std::move(*set);
    }
    return RawStream{split_into_pieces(bytes)};
  };

  struct Frame {
    CompoundStorage storage;
    std::vector<uint32_t> child_ids;
    std::size_t next = 0;
    bool vba = false;  // named "VBA": its module table is built when its first stream is met
    bool table_built = false;
    std::shared_ptr<const VbaDirStream> vba_dir;  // the decoded dir stream the table comes from
    uint64_t vba_dir_footprint = 0;
    std::vector<VbaModuleInfo> modules;
    // Each stream name of the module table (ASCII upper case) and its first module.
    KeyedHashMap<std::string, std::size_t> module_by_stream;
  };
  const auto build_module_table = [&](Frame& f) {
    f.table_built = true;
    // Only the first "dir" stream is tried; the module table comes from it.
    const auto dir = std::find_if(f.child_ids.begin(), f.child_ids.end(), [&](uint32_t c) {
      return c < entries.size() && entries[c].object_type == kEntryStream && is_vba_dir_name(entries[c].name);
    });
    if (dir == f.child_ids.end()) return;
    const DirDecode& d = decode_dir(*dir, std::nullopt);
    if (!d.dir) return;
    f.vba_dir = d.dir;
    f.vba_dir_footprint = d.footprint;
    f.modules = build_vba_module_table(*f.vba_dir);
    f.module_by_stream.reserve(f.modules.size());
    for (std::size_t i = 0; i < f.modules.size(); ++i)
      f.module_by_stream.try_emplace(module_key(f.modules[i].stream_name), i);
  };
  auto open = [&](uint32_t id, bool is_root) {
    entry_seen[id] = 1;
    const DirectoryEntry& e = entries[id];
    Frame f;
    f.storage.name = is_root && e.name.empty() ? "Root Entry" : e.name;
    f.storage.clsid = e.clsid;
    f.storage.creation_time = e.creation_time;
    f.storage.modified_time = e.modified_time;
    f.storage.state_bits = e.state_bits;
    std::optional<std::vector<uint32_t>> ids =
        collect_directory_ids(entries, e.child, sibling_visited, walk_left);
    if (!ids) return std::optional<Frame>();
    f.child_ids = std::move(*ids);
    f.vba = cfb_name_iequal(f.storage.name, "VBA");
    return std::optional<Frame>(std::move(f));
  };

  std::vector<Frame> stack;
  std::optional<Frame> root = open(root_id, true);
  if (!root) return std::nullopt;
  stack.push_back(std::move(*root));
  for (;;) {
    if (stack.back().next == stack.back().child_ids.size()) {
      CompoundStorage done = std::move(stack.back().storage);
      stack.pop_back();
      if (stack.empty()) return done;
      stack.back().storage.children.push_back(CompoundNode{std::move(done)});
      continue;
    }
    const uint32_t id = stack.back().child_ids[stack.back().next++];
    if (id >= entries.size()) continue;
    const DirectoryEntry& e = entries[id];
    if (e.object_type != kEntryStream && e.object_type != kEntryStorage) continue;
    if (e.object_type == kEntryStream) {
      if (nodes_left == 0) return std::nullopt;
      Frame& parent = stack.back();
      if (parent.vba && !parent.table_built) build_module_table(parent);
      const bool named_before = entry_seen[id] != 0;
      entry_seen[id] = 1;
      std::optional<StreamContent> content;
      // What the stream holds counts against the data once: its bytes, or for a dir stream of the
      // storage the compressed bytes of the copy it holds instead of its own.
      uint64_t held = 0;
      if (parent.vba_dir && is_vba_dir_name(e.name) && decoded.charge(parent.vba_dir_footprint)) {
        held = compressed_size(*parent.vba_dir);
        if (held > bytes_left) return std::nullopt;
        content = VbaDirStream(*parent.vba_dir);
      } else {
        std::vector<uint8_t> bytes = read_stream_data(t, area, e.size, e.start_sector);
        held = bytes.size();
        if (held > bytes_left) return std::nullopt;
        if (named_before) {
          content = RawStream{split_into_pieces(bytes)};
        } else if (const auto module = parent.module_by_stream.find(module_key(e.name));
                   module != parent.module_by_stream.end()) {
          const VbaModuleInfo& info = parent.modules[module->second];
          // The source is held twice (as read and as written back) and may grow in decoding.
          const uint64_t output_cap = std::min<uint64_t>(kOvbaMaxOutput, decoded.left() / 2);
          uint64_t produced = 0;
          std::optional<VbaModuleStream> module_stream =
              decode_vba_module(bytes, info.text_offset, info.code_page, output_cap, &produced);
          ++cost.streams_decoded;
          cost.bytes_decoded += produced;
          decoded.spend(produced);
          if (module_stream) {
            const uint64_t holds =
                uint64_t{module_stream->source.size()} + module_stream->source_as_read.size();
            if (decoded.charge(holds - std::min(holds, produced))) content = std::move(*module_stream);
          }
        }
        if (!content) content = decode_stream(id, e.name, bytes);
      }
      bytes_left -= held;
      --nodes_left;
      parent.storage.children.push_back(CompoundNode{CompoundStream{
          e.name, std::move(*content), e.clsid, e.creation_time, e.modified_time, e.state_bits}});
      continue;
    }
    // A storage met a second time is left out of this parent.
    if (entry_seen[id] != 0) continue;
    if (nodes_left == 0 || stack.size() >= kMaxStorageDepth) return std::nullopt;
    --nodes_left;
    std::optional<Frame> frame = open(id, false);
    if (!frame) return std::nullopt;
    stack.push_back(std::move(*frame));
  }
}

CompoundFile raw_result(std::span<const uint8_t> bytes) {
  CompoundFile file;
  file.leading_pieces = split_into_pieces(bytes);
  return file;
}

std::optional<uint64_t> find_signature(std::span<const uint8_t> bytes, uint64_t last_offset) {
  if (bytes.size() < 8) return std::nullopt;
  const uint64_t end = std::min<uint64_t>(last_offset, bytes.size() - 8);
  for (uint64_t at = 0; at <= end; ++at) {
    const void* hit = std::memchr(bytes.data() + at, kSignature[0], static_cast<std::size_t>(end - at + 1));
    if (hit == nullptr) return std::nullopt;
    at = static_cast<uint64_t>(static_cast<const uint8_t*>(hit) - bytes.data());
    if (std::memcmp(bytes.data() + at, kSignature, 8) == 0) return at;
  }
  return std::nullopt;
}

}  // namespace

CompoundFile CompoundFile::parse(std::span<const uint8_t> bytes) {
  CompoundReadCost cost;
  return parse(bytes, cost);
}

CompoundFile CompoundFile::parse(std::span<const uint8_t> bytes, CompoundReadCost& cost) {
  const std::optional<uint64_t> signature = find_signature(bytes, UINT64_MAX);
  if (!signature) return raw_result(bytes);
  ReadTables t;
  t.data = bytes.subspan(static_cast<std::size_t>(*signature));
  const std::span<const uint8_t> d = t.data;
  if (d.size() < kHeaderBytes) return raw_result(bytes);
  const uint16_t sector_shift = load_le16(d, 30);
  const uint16_t mini_shift = load_le16(d, 32);
  if (sector_shift < 9 || sector_shift > 12 || mini_shift < 6 || mini_shift >= sector_shift)
    return raw_result(bytes);
  t.sector_size = uint64_t{1} << sector_shift;
  t.mini_sector_size = uint64_t{1} << mini_shift;
  if (d.size() < t.sector_size) return raw_result(bytes);
  const SectorArea area(d, t.sector_size);
  const uint64_t words_per_sector = t.sector_size / 4;

  // DIFAT: the valid slots of the header, then the DIFAT sectors (all but their last word, which
  // links the next one), ending at a sector already taken.
  std::vector<uint32_t> difat;
  for (uint64_t i = 0; i < kHeaderDifatSlots; ++i) {
    const uint32_t s = load_le32(d, 76 + 4 * i);
    if (valid_sector(s)) difat.push_back(s);
  }
  {
    const uint64_t limit = std::min<uint64_t>(load_le32(d, 72), d.size() / t.sector_size);
    StampedSet visited(static_cast<std::size_t>(area.sectors_started()));
    uint64_t taken = 0;
    for (uint32_t s = load_le32(d, 68); valid_sector(s) && taken < limit; ++taken) {
      if (!area.holds(s)) return raw_result(bytes);
      if (!visited.insert(s)) break;
      const std::span<const uint8_t> sector = area.sector(s);
      for (uint64_t i = 0; i + 1 < words_per_sector; ++i) {
        const uint32_t v = load_le32(sector, 4 * i);
        if (v != kFreeSect) difat.push_back(v);
      }
      s = load_le32(sector, 4 * (words_per_sector - 1));
    }
  }

  // FAT: the sectors the DIFAT lists, up to the header's count. It never holds more entries than
  // the data has sectors, however often the DIFAT repeats a sector.
  const uint64_t fat_sectors = std::min<uint64_t>(load_le32(d, 44), difat.size());
  // A used entry beyond that claims sectors past the end of the data: the file then runs to the end.
  // Once the FAT is full a listed sector can only tell that, so each sector is asked once and none
  // after the answer is known: a DIFAT that lists one sector millions of times costs one look at it.
  const uint64_t fat_cap = area.sectors_started();
  bool claims_beyond_data = false;
  StampedSet asked(static_cast<std::size_t>(fat_cap));
  for (uint64_t k = 0; k < fat_sectors; ++k) {
    const uint32_t s = difat[k];
    if (!area.holds(s)) return raw_result(bytes);
    const bool full = t.fat.size() >= fat_cap;
    if (full && (claims_beyond_data || !asked.insert(s))) continue;
    const std::span<const uint8_t> sector = area.sector(s);
    for (uint64_t i = 0; i < words_per_sector; ++i) {
      const uint32_t v = load_le32(sector, 4 * i);
      if (t.fat.size() < fat_cap) {
        t.fat.push_back(v);
      } else if (v != kFreeSect) {
        claims_beyond_data = true;
        break;
      }
    }
  }
  if (t.fat.empty()) return raw_result(bytes);
  const uint64_t chain_limit = uint64_t{t.fat.size()} + 1;

  const bool wide_sizes = load_le16(d, 26) > 3;
  t.entries = parse_entries(area.read_sector_chain(load_le32(d, 48), t.fat, chain_limit), wide_sizes);

  const std::vector<uint8_t> mini_fat_bytes = area.read_sector_chain(load_le32(d, 60), t.fat, chain_limit);
  uint64_t mini_fat_words = uint64_t{load_le32(d, 64)} * words_per_sector;  // at most 2^32 x 2^10: no wrap
  mini_fat_words = std::min<uint64_t>(mini_fat_words, mini_fat_bytes.size() / 4);
  t.mini_fat.reserve(static_cast<std::size_t>(mini_fat_words));
  for (uint64_t i = 0; i < mini_fat_words; ++i) t.mini_fat.push_back(load_le32(mini_fat_bytes, 4 * i));
  t.cutoff = load_le32(d, 56);

  const auto root = std::find_if(t.entries.begin(), t.entries.end(),
                                 [](const DirectoryEntry& e) { return e.object_type == kEntryRoot; });
  if (root == t.entries.end()) return raw_result(bytes);
  t.mini_stream = area.read_sector_chain(root->start_sector, t.fat, chain_limit, root->size);
  if (t.mini_stream.size() > root->size) t.mini_stream.resize(static_cast<std::size_t>(root->size));
  t.mini_visited = StampedSet(static_cast<std::size_t>(t.mini_stream.size() / t.mini_sector_size));

  std::optional<CompoundStorage> tree =
      read_directory_tree(t, area, static_cast<uint32_t>(root - t.entries.begin()), cost);
  if (!tree) return raw_result(bytes);

  // The extent runs to the last sector the FAT uses (one sector, the header, when it uses none).
  uint64_t extent = claims_beyond_data ? d.size() : t.sector_size;
  for (uint64_t u = t.fat.size(); !claims_beyond_data && u-- > 0;) {
    if (t.fat[u] != kFreeSect) {
      extent = (u + 2) * t.sector_size;
      break;
    }
  }
  extent = std::min<uint64_t>(extent, d.size());

  CompoundFile file;
  file.leading_pieces = split_into_pieces(bytes.first(static_cast<std::size_t>(*signature)));
  file.trailing_pieces = split_into_pieces(d.subspan(static_cast<std::size_t>(extent)));
  file.contents = CompoundContents{std::move(*tree), load_le32(d, 52), load_le16(d, 24), load_le16(d, 26)};
  return file;
}

std::vector<VbaModuleInfo> build_vba_module_table(const VbaDirStream& dir) {
  std::vector<VbaModuleInfo> modules;
  std::string name;
  std::string stream_name;
  uint32_t offset = 0;
  const auto text_of = [](const VbaDirValue& v) -> const std::string* {
    if (const auto* t = std::get_if<VbaDirValue::Text>(&v.kind)) return &t->text;
    if (const auto* t = std::get_if<VbaDirValue::UnicodeText>(&v.kind)) return &t->text;
    return nullptr;
  };
  for (const VbaDirRecord& record : dir.records) {
    switch (record.id) {
      case 0x0019:  // MODULENAME
      case 0x0047:  // MODULENAMEUNICODE
        if (const std::string* text = text_of(record.value)) name = *text;
        break;
      case 0x001A:  // MODULESTREAMNAME
      case 0x0032:  // its Unicode part
        if (const std::string* text = text_of(record.value)) stream_name = *text;
        break;
      case 0x0031:  // MODULEOFFSET
        if (const auto* v = std::get_if<VbaDirValue::U32>(&record.value.kind)) offset = v->value;
        break;
      case 0x002B:  // end of a module's records
        if (!stream_name.empty()) modules.push_back({name, stream_name, offset, dir.code_page});
        name.clear();
        stream_name.clear();
        offset = 0;
        break;
      default:
        break;
    }
  }
  return modules;
}

std::optional<std::vector<uint8_t>> CompoundFileTables::stream_by_name(std::string_view name) const {
  const auto entry = std::find_if(entries.begin(), entries.end(), [&](const DirectoryEntry& e) {
    return e.object_type == kEntryStream && e.name == name;
  });
  if (entry == entries.end()) return std::nullopt;
  if (entry->start_sector == kEndOfChain || entry->start_sector == kFreeSect) return std::nullopt;
  const bool in_mini = entry->size < mini_stream_cutoff;
  const std::vector<uint32_t>& table = in_mini ? mini_fat : fat;
  const uint64_t unit = in_mini ? mini_sector_size : sector_size;
  const std::span<const uint8_t> area = in_mini ? std::span<const uint8_t>(mini_stream) : data;
  // Sector n of the FAT lies at (n + 1) x sector size (the header comes first); mini sectors from 0.
  const uint64_t first = in_mini ? 0 : 1;

  std::vector<uint8_t> out;
  StampedSet visited(table.size());
  uint64_t taken = 0;
  for (uint32_t s = entry->start_sector; s < table.size() && taken <= table.size(); ++taken) {
    const uint64_t offset = (uint64_t{s} + first) * unit;
    if (offset > area.size() || unit > area.size() - offset) break;
    if (!visited.insert(s)) break;
    out.insert(out.end(), area.begin() + static_cast<std::ptrdiff_t>(offset),
               area.begin() + static_cast<std::ptrdiff_t>(offset + unit));
    if (out.size() >= entry->size) break;
    s = table[s];
    if (s == kEndOfChain || s == kFreeSect) break;
  }
  if (out.empty()) return std::nullopt;
  if (out.size() > entry->size) out.resize(static_cast<std::size_t>(entry->size));
  return out;
}

}  // namespace korvidan
