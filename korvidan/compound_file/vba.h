#pragma once

// The streams of a VBA project inside a compound file: the "dir" stream that lists the project's
// records and modules, and the module streams that hold each module's cache and compressed source.
// Both are kept in a form that writes back the bytes as read when nothing changed, and gives the
// records and sources as text. Nothing in a project is ever run.
//
// Decoders return none, never a partial value, for a malformed compressed container, a dir record
// that runs past the end, a module shorter than its text offset, or a container whose output would
// grow beyond the bound of `ovba_decompress`; the compound-file reader then keeps the stream's bytes.
// Encoders cannot fail.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "korvidan/compound_file/byte_pieces.h"

namespace korvidan {

// The value of one dir record, by the kind its id decodes to.
struct VbaDirValue {
  struct Marker {
    friend bool operator==(const Marker&, const Marker&) = default;
  };
  struct U16 {
    uint16_t value = 0;
    friend bool operator==(const U16&, const U16&) = default;
  };
  struct U32 {
    uint32_t value = 0;
    friend bool operator==(const U32&, const U32&) = default;
  };
  struct Version {
    uint32_t major = 0;
    uint16_t minor = 0;
    friend bool operator==(const Version&, const Version&) = default;
  };
  // Text of the project code page; `raw_pieces` hold the data as read, a trailing zero included.
  struct Text {
    std::string text;
    std::string text_as_read;
    std::vector<BytePiece> raw_pieces;
    uint16_t code_page = 1252;  // the code page that decoded it
    friend bool operator==(const Text&, const Text&) = default;
  };
  struct UnicodeText {
    std::string text;
    std::string text_as_read;
    std::vector<BytePiece> raw_pieces;
    friend bool operator==(const UnicodeText&, const UnicodeText&) = default;
  };
  struct Raw {
    std::vector<BytePiece> raw_pieces;
    friend bool operator==(const Raw&, const Raw&) = default;
  };

  std::variant<Marker, U16, U32, Version, Text, UnicodeText, Raw> kind;

  friend bool operator==(const VbaDirValue&, const VbaDirValue&) = default;
};

struct VbaDirRecord {
  uint16_t id = 0;
  VbaDirValue value;

  friend bool operator==(const VbaDirRecord&, const VbaDirRecord&) = default;
};

// A decoded dir stream. `records` are written back; the copies as read let an unchanged stream be
// written as the compressed bytes that were read.
struct VbaDirStream {
  std::vector<VbaDirRecord> records;
  std::vector<VbaDirRecord> records_as_read;
  std::vector<BytePiece> compressed_pieces;
  uint16_t code_page = 1252;  // used when writing
  uint16_t code_page_as_read = 1252;

  friend bool operator==(const VbaDirStream&, const VbaDirStream&) = default;
};

// A decoded module stream: the cache before the text offset kept as it is, and the source.
struct VbaModuleStream {
  std::vector<BytePiece> cache_pieces;
  std::string source;  // written back
  std::string source_as_read;
  std::vector<BytePiece> compressed_pieces;  // the bytes from the text offset to the end
  uint32_t text_offset = 0;
  uint32_t text_offset_as_read = 0;
  uint16_t code_page = 1252;
  uint16_t code_page_as_read = 1252;

  friend bool operator==(const VbaModuleStream&, const VbaModuleStream&) = default;
};

// The output bound of the decompressor. Six bytes of a chunk may make 4096 (a run of spaces
// compresses so), so no ratio of output to input is refused; the fixed bound keeps one stream from
// making gigabytes inside the 32-bit control. The compound-file reader bounds what all the streams
// of one file decode to together.
inline constexpr uint64_t kOvbaChunkSize = 4096;
inline constexpr uint64_t kOvbaMaxOutput = uint64_t{16} << 20;

// The compressed container decompressed; none when it is malformed or when its output would pass
// `max_output` bytes (at most kOvbaMaxOutput). `produced`, when given, receives the number of bytes
// the decompression made, also when it refuses the container: a caller that holds many streams to
// one bound charges each with what it cost.
std::optional<std::vector<uint8_t>> ovba_decompress(std::span<const uint8_t> compressed,
                                                    uint64_t max_output = kOvbaMaxOutput,
                                                    uint64_t* produced = nullptr);
// The container with every chunk stored uncompressed: the byte 1, then per run of at most 4096
// bytes the header (n - 1) | 0x3000 and the n bytes.
std::vector<uint8_t> ovba_store_uncompressed(std::span<const uint8_t> bytes);

// None also when the records would hold more than `max_held` bytes, as `vba_dir_footprint` counts
// them (checked as each record is made), or the container would decompress to more than that;
// `produced` as for ovba_decompress.
std::optional<VbaDirStream> decode_vba_dir(std::span<const uint8_t> stream, uint64_t max_held = UINT64_MAX,
                                           uint64_t* produced = nullptr);
// What a decoded dir stream holds beyond its compressed bytes: both lists of records with their
// texts and data.
uint64_t vba_dir_footprint(const VbaDirStream& dir);
// The bytes as read when nothing changed; otherwise every record serialised and stored uncompressed.
std::vector<uint8_t> encode_vba_dir(const VbaDirStream& dir);

// None also when the source would decompress to more than `max_output` bytes; `produced` as for
// ovba_decompress.
std::optional<VbaModuleStream> decode_vba_module(std::span<const uint8_t> stream, uint32_t text_offset,
                                                 uint16_t code_page, uint64_t max_output = kOvbaMaxOutput,
                                                 uint64_t* produced = nullptr);
std::vector<uint8_t> encode_vba_stream(const VbaModuleStream& module);

// Text of a VBA code page (866, 874, 932, 936, 949, 950, 1250-1258, 65001 as UTF-8, anything else
// as windows-1252). A UTF-8 or UTF-16 byte-order mark overrides the code page and is dropped;
// malformed sequences become U+FFFD.
std::string decode_code_page_text(std::span<const uint8_t> bytes, uint16_t code_page);
// Never adds a byte-order mark; a character the code page cannot hold becomes "?".
std::vector<uint8_t> encode_code_page_text(std::string_view text, uint16_t code_page);

}  // namespace korvidan
