#pragma once

// OLE compound files (the published Compound File format) found inside drawing records: the tree of
// storages and streams with their names, class ids, state bits and times, the bytes around the
// compound file, and the header values that a rewrite puts back.
//
// Reading never fails. Bytes that hold no compound file, or whose header or tables do not hold
// together, are kept whole as raw pieces with no tree, and are written back unchanged. Damage inside
// a sound file only shortens what is read: a chain ends at a revisited or missing sector, a storage
// reached twice or a sibling tree that loops is cut where it repeats. Every walk is bounded by the
// input: chains by their table and a visited set, tables by the sectors the data holds, and the
// streams of a tree together never hold more bytes than the compound file itself. A stream entry
// that several storages name is decoded once; what VBA decoding makes is bounded per file as it
// runs, and a stream past that bound keeps its bytes.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "korvidan/compound_file/byte_pieces.h"
#include "korvidan/compound_file/property_set.h"
#include "korvidan/compound_file/vba.h"

namespace korvidan {

// Marks among sector numbers and entry ids; a sector number below kDifSect is a valid one.
inline constexpr uint32_t kDifSect = 0xFFFFFFFC;
inline constexpr uint32_t kFatSect = 0xFFFFFFFD;
inline constexpr uint32_t kEndOfChain = 0xFFFFFFFE;
inline constexpr uint32_t kFreeSect = 0xFFFFFFFF;
inline constexpr uint32_t kNoStream = 0xFFFFFFFF;

inline constexpr uint8_t kEntryUnallocated = 0;
inline constexpr uint8_t kEntryStorage = 1;
inline constexpr uint8_t kEntryStream = 2;
inline constexpr uint8_t kEntryRoot = 5;

using ClassId = std::array<uint8_t, 16>;

// One directory entry as stored (128 bytes on disk).
struct DirectoryEntry {
  std::string name;  // UTF-8; unpaired surrogates become U+FFFD; empty for a bad name length
  uint8_t object_type = kEntryUnallocated;
  uint32_t left = kNoStream;
  uint32_t right = kNoStream;
  uint32_t child = kNoStream;
  ClassId clsid{};
  uint32_t state_bits = 0;
  uint64_t creation_time = 0;
  uint64_t modified_time = 0;
  uint32_t start_sector = kEndOfChain;
  uint64_t size = 0;
};

// The tables of one compound file as read; `data` is borrowed and runs from the signature to the
// end of the buffer.
struct CompoundFileTables {
  std::span<const uint8_t> data;
  uint64_t sector_size = 512;
  uint64_t mini_sector_size = 64;
  uint32_t mini_stream_cutoff = 4096;
  std::vector<uint32_t> fat;
  std::vector<uint32_t> mini_fat;
  std::vector<uint8_t> mini_stream;
  std::vector<DirectoryEntry> entries;  // an entry's id is its index

  // The bytes of the first stream entry named exactly `name` (case matters), read through the mini
  // stream or the FAT; none when there is no such entry or its chain gives nothing. Later entries
  // of the same name are not tried. The chain stops at a revisited sector and once the entry's
  // size is read.
  std::optional<std::vector<uint8_t>> stream_by_name(std::string_view name) const;
};

// A stream kept as its bytes, which a rewrite gives back unchanged.
struct RawStream {
  std::vector<BytePiece> pieces;  // 4096 bytes each but the last; none for an empty stream

  friend bool operator==(const RawStream&, const RawStream&) = default;
};

// The content of one stream: a decoded property set (a name starting with U+0005), the decoded dir
// stream of a VBA project, a decoded VBA module, or the raw bytes of anything else and of every
// stream its decoder refuses. A rewrite writes the decoded kinds through their encoders.
using StreamContent = std::variant<ole_props::PropertySet, VbaDirStream, VbaModuleStream, RawStream>;

struct CompoundStream {
  std::string name;
  StreamContent content{RawStream{}};
  ClassId clsid{};
  uint64_t creation_time = 0;
  uint64_t modified_time = 0;
  uint32_t state_bits = 0;

  friend bool operator==(const CompoundStream&, const CompoundStream&) = default;
};

struct CompoundNode;

struct CompoundStorage {
  std::string name;                    // the root's empty name reads as "Root Entry"
  std::vector<CompoundNode> children;  // in the order of the sibling tree
  ClassId clsid{};
  uint64_t creation_time = 0;
  uint64_t modified_time = 0;
  uint32_t state_bits = 0;

  friend bool operator==(const CompoundStorage&, const CompoundStorage&) = default;
};

struct CompoundNode {
  std::variant<CompoundStorage, CompoundStream> value;

  friend bool operator==(const CompoundNode&, const CompoundNode&) = default;
};

struct CompoundContents {
  CompoundStorage root;
  uint32_t transaction_signature = 0;  // header offset 52
  uint16_t minor_version = 0x3E;       // header offset 24
  uint16_t major_version = 3;          // header offset 26; a rewrite always writes 3

  friend bool operator==(const CompoundContents&, const CompoundContents&) = default;
};

// What one read decoded, for callers that watch its cost: the times a stream was given to a decoder
// (a stream entry at most once to each, however many storages name it) and the bytes that VBA
// decompression made, counted as it ran and for refused streams too.
struct CompoundReadCost {
  uint64_t streams_decoded = 0;
  uint64_t bytes_decoded = 0;
};

struct CompoundFile {
  // The bytes before the signature; when no compound file was recognised, the whole buffer.
  std::vector<BytePiece> leading_pieces;
  // The bytes after the compound file's extent; empty when nothing follows or nothing was recognised.
  std::vector<BytePiece> trailing_pieces;
  // Present exactly when a compound file was recognised.
  std::optional<CompoundContents> contents;

  // Reads a buffer; never fails (see the top of this file).
  static CompoundFile parse(std::span<const uint8_t> bytes);
  // The same, adding what the read decoded to `cost`.
  static CompoundFile parse(std::span<const uint8_t> bytes, CompoundReadCost& cost);

  // The leading bytes, a fresh compound file of the contents (512-byte sectors, major version 3),
  // then the trailing bytes. A value without contents gives back exactly the buffer it was read
  // from.
  std::vector<uint8_t> to_bytes() const;

  friend bool operator==(const CompoundFile&, const CompoundFile&) = default;
};

// The bytes of one compound file laid out afresh from `contents`.
std::vector<uint8_t> write_compound_file(const CompoundContents& contents);

// One entry of the module table of a storage named "VBA", built from its decoded dir stream.
struct VbaModuleInfo {
  std::string name;
  std::string stream_name;
  uint32_t text_offset = 0;
  uint16_t code_page = 1252;

  friend bool operator==(const VbaModuleInfo&, const VbaModuleInfo&) = default;
};

// The modules a decoded dir stream names, in record order: a module is added at its terminator
// record when it has a stream name.
std::vector<VbaModuleInfo> build_vba_module_table(const VbaDirStream& dir);

// The order of sibling names in a rewritten directory: fewer UTF-16 units first, then the full
// Unicode upper case compared by code point (a prefix first). True when `a` sorts before `b`.
bool compare_entry_names(std::string_view a, std::string_view b);

}  // namespace korvidan
