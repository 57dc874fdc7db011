#pragma once
// The SAT text reader: header, product and units lines, then the entity records, each cut into
// tokens. Records of files older than version 7.0 get the pointer and edge parameters that 7.0
// added, so that every model has one shape whatever its version.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "korvidan/acis/acis_model.h"

namespace korvidan {

// The markers that end the entity list of both the text and the binary form.
inline constexpr std::string_view kEndAcis = "End-of-ACIS-data";
inline constexpr std::string_view kEndAsm = "End-of-ASM-data";

// Why parse_sat returns no model.
struct SatError {
  enum class Kind : uint8_t {
    EmptyInput,  // nothing but white space
    Header,      // "empty header line", or "invalid version: " and the first word
    UnitsLine,   // "missing": a product line with nothing after it
    Record,      // "missing entity type in: " and the record text (records are then dropped)
  };
  Kind kind = Kind::EmptyInput;
  std::string message;

  friend bool operator==(const SatError&, const SatError&) = default;
};

// Reads a whole SAT text. Fails only for an empty text, an unusable first line, or a product line
// without a units line; a record that cannot be read is dropped and the rest are kept. The text
// need not end with an end marker. Nothing is allocated beyond what the text backs, and nothing
// recurses.
[[nodiscard]] std::expected<AcisModel, SatError> parse_sat(std::string_view text);

// Where parse_sat finds the parts of a SAT text, as offsets into the text given. The texts of the
// product line are read by their counts, so they may hold line breaks and end markers: everything
// up to `product_texts_end` is read so. The records begin at `records`. None when the first line
// is unusable (parse_sat fails there, as it does for an empty text); a product line without a
// units line gives a layout whose records begin at the end.
struct SatLayout {
  std::size_t product_begin = 0;  // equal to product_texts_end when there is no product line
  std::size_t product_texts_end = 0;
  std::size_t records = 0;
  std::size_t end = 0;           // the end of what is read: trailing white space is not
  bool counted_strings = false;  // version 7 and later: the records hold "@" counted strings
};
[[nodiscard]] std::optional<SatLayout> sat_layout(std::string_view text);

// Reads one record text (without its terminating "#") of a model of the given major version;
// `counter` is the running record number, read and advanced.
[[nodiscard]] std::expected<AcisRecord, SatError> parse_sat_record(std::string_view text, uint32_t major,
                                                                   uint32_t& counter);

// Where next_sat_token reads: the record text, a byte position, and whether "@" counted strings
// are recognised (version 7 and later).
struct SatTokenCursor {
  std::string_view text;
  std::size_t pos = 0;
  bool counted_strings = false;
};

// The next token of a record text, or none at its end.
std::optional<AcisToken> next_sat_token(SatTokenCursor& cursor);

// The fix-up of a record older than version 7.0: inserts Pointer -1 where 7.0 added a pointer
// (by the record's base type) and, for an edge between two vertex pointers, the two edge
// parameters as Double 0. Returns how many edge parameters it inserted.
uint8_t upgrade_pre7_tokens(std::string_view name, std::vector<AcisToken>& tokens);

}  // namespace korvidan
