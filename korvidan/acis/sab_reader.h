#pragma once
// The SAB reader: the binary form of an ACIS model, read into the same AcisModel as SAT text.
// Every value is a tag byte and its payload, little-endian; records end at tag 17.

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <vector>

#include "korvidan/acis/acis_model.h"

namespace korvidan {

// Why parse_sab returns no model.
struct SabError {
  enum class Kind : uint8_t {
    Truncated,      // the data ends inside a value
    BadSignature,   // neither "ACIS BinaryFile" nor "ASM BinaryFile"
    UnexpectedTag,  // a tag not allowed where it stands (tag 0 at the end of the data)
    InvalidText,    // a header text or a name part that is not UTF-8
  };
  Kind kind = Kind::Truncated;
  uint8_t tag = 0;      // UnexpectedTag
  uint64_t offset = 0;  // UnexpectedTag

  friend bool operator==(const SabError&, const SabError&) = default;
};

struct SabParse {
  AcisModel model;
  uint64_t consumed = 0;  // through the end marker's name, or the last record without one
};

// Reads SAB bytes. Every error ends the parse; no partial model is returned. Lengths from the data
// are checked against the bytes that remain before anything is allocated, and nothing recurses.
[[nodiscard]] std::expected<SabParse, SabError> parse_sab(std::span<const uint8_t> bytes);

struct SabRecordRead {
  AcisRecord record;
  uint64_t next = 0;  // the offset after the record
};

// Reads the record at `offset` (its name parts first), giving it `ordinal` as its index.
[[nodiscard]] std::expected<SabRecordRead, SabError> read_sab_record(std::span<const uint8_t> bytes,
                                                                     uint64_t offset, uint32_t ordinal);

// Header values: a plain little-endian 32-bit number; a tag-6 double; a tagged header text (tag 7,
// 8, 9 or 18 with its length, valid UTF-8). Each advances `offset`.
[[nodiscard]] std::expected<uint32_t, SabError> read_sab_int32(std::span<const uint8_t> bytes,
                                                               uint64_t& offset);
[[nodiscard]] std::expected<double, SabError> read_sab_double(std::span<const uint8_t> bytes,
                                                              uint64_t& offset);
[[nodiscard]] std::expected<std::string, SabError> read_sab_text(std::span<const uint8_t> bytes,
                                                                 uint64_t& offset);

// A length of `width` bytes (1, 2 or 4) and that many bytes of text, returned with the length
// bytes in front, as a Raw token keeps them. `offset` stands after the tag.
[[nodiscard]] std::expected<std::vector<uint8_t>, SabError> read_sab_length_prefixed(
    std::span<const uint8_t> bytes, uint64_t& offset, unsigned width);

// SAB stores the sense and side flags of some records as logicals where SAT uses words: turns
// those True/False tokens into the Keyword tokens that SAT text would give.
void convert_sab_logicals(std::string_view name, std::vector<AcisToken>& tokens);

}  // namespace korvidan
