#pragma once

// Decimal texts of the records that carry DWG-encoded entities inside a DXF object (type codes and
// bit lengths), and the cutting of those entities' bytes out of the record's decoded data.

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "korvidan/entities/embedded_entity.h"
#include "korvidan/support/dwg_version.h"

namespace korvidan {

// An optional "+" and one or more ASCII digits, in the u64 range; none for anything else. White
// space at both ends is trimmed first, as the code reader does for every number: text DXF writers
// right-align integers.
std::optional<uint64_t> parse_u64_decimal(std::string_view text);

// The same with an optional "+" or "-" and the i32 range.
std::optional<int32_t> parse_i32_decimal(std::string_view text);

// The walk over the bytes of a record's embedded entities, shared by successive calls for one
// record: the entities lie one after another, each taking whole bytes.
struct EmbeddedRecordCursor {
  uint64_t position = 0;  // of the next unread byte
  std::vector<uint8_t> bytes;
  // Passed through unchanged to the entity decoder.
  DwgFormatClass format_class = DwgFormatClass::R2010Plus;
  DwgVersion version = DwgVersion::Unknown;
};

// Takes the next ceil(bit_count / 8) bytes (fewer when the data runs out; none once it has) and
// decodes them with decode_embedded_entity as `type_code` with the bit count as given. The cursor
// moves past the taken bytes whatever the decoder makes of them. None when the decoder gives none,
// and for a type code outside 0-65535, which no DWG record has.
std::optional<EmbeddedEntity> decode_embedded_record_bits(EmbeddedRecordCursor& cursor, int32_t type_code,
                                                          uint64_t bit_count);

}  // namespace korvidan
