#pragma once

// OLE2FRAME: an embedded OLE object, with its payload kept as the frame header and the parsed
// compound file, from which the same payload bytes are rebuilt and the cached picture is found.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "korvidan/compound_file/byte_pieces.h"
#include "korvidan/compound_file/compound_file.h"
#include "korvidan/compound_file/ole_presentation.h"
#include "korvidan/entities/entity_common.h"
#include "korvidan/geometry/vector.h"

namespace korvidan {

// What became of the bytes in front of the compound file in an OLE2FRAME payload.
struct Ole2FrameHeader {
  // At most 97 bytes precede the compound file; they stay with the compound file's leading bytes.
  struct Absent {
    friend bool operator==(const Absent&, const Absent&) = default;
  };
  // The 98-byte frame header checked out.
  struct Parsed {
    uint16_t leading_word = 0;
    std::vector<BytePiece> after_header;  // bytes between the header and the compound file
    friend bool operator==(const Parsed&, const Parsed&) = default;
  };
  // 98 or more bytes precede the compound file but are no frame header; kept unchanged.
  struct Verbatim {
    std::vector<BytePiece> pieces;
    friend bool operator==(const Verbatim&, const Verbatim&) = default;
  };

  std::variant<Absent, Parsed, Verbatim> kind;

  friend bool operator==(const Ole2FrameHeader&, const Ole2FrameHeader&) = default;
};

// The parsed payload of an OLE2FRAME entity: an optional 98-byte frame header (a leading word and
// the four corners of an axis-aligned rectangle) in front of a compound file. The corners are those
// of the frame header: the defaults unless the header was parsed.
struct Ole2FrameData {
  // The compound file; its leading bytes are kept only when the header is Absent.
  CompoundFile compound_file;
  Ole2FrameHeader header;
  Vector3 upper_left{1, 1, 0};
  Vector3 lower_right{0, 0, 0};

  // Splits a payload; never fails. Every byte is kept, as the header, pieces or the compound file.
  static Ole2FrameData parse(std::span<const uint8_t> payload);
  // The same, adding what the compound file's read decoded to `cost` (CompoundFile::parse).
  static Ole2FrameData parse(std::span<const uint8_t> payload, CompoundReadCost& cost);

  // The payload rebuilt: the same bytes, except that a parsed header's upper-right and lower-left
  // corners are made from the two kept ones and the compound file is laid out afresh.
  std::vector<uint8_t> payload_bytes() const;

  friend bool operator==(const Ole2FrameData&, const Ole2FrameData&) = default;
};

// The payload of an OLE2FRAME entity; none when the record carried no data.
using Ole2FramePayload = std::optional<Ole2FrameData>;

struct Ole2Frame {
  EntityCommon common;
  std::string description;
  Ole2FramePayload payload;
  Vector3 upper_left{1, 1, 0};
  Vector3 lower_right{0, 0, 0};
  uint16_t object_type = 2;  // 1 link, 2 embedded, 3 static
  uint16_t ole_version = 2;
  uint16_t mode = 0;         // DWG
  bool paper_space = false;  // tile mode
  uint8_t trailing_byte = 0;

  // The payload as one byte run; empty when there is none.
  std::vector<uint8_t> payload_bytes() const;
  // The cached picture of the embedded object, searched for in the rebuilt payload; none when the
  // payload holds no usable one.
  std::optional<OlePresentation> presentation() const;
};

}  // namespace korvidan
