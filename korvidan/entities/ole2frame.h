#pragma once

// OLE2FRAME: an embedded OLE object, with its payload kept as the frame header and the embedded
// compound file. The compound file stays as the bytes read; giving it structure is the compound
// file reader's work.

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "korvidan/entities/entity_common.h"
#include "korvidan/geometry/vector.h"

namespace korvidan {

// What became of the bytes in front of the compound file in an OLE2FRAME payload.
struct Ole2FrameHeader {
  // At most 97 bytes precede the compound file; they stay with the compound file's bytes.
  struct Absent {
    friend bool operator==(const Absent&, const Absent&) = default;
  };
  // The 98-byte frame header checked out.
  struct Parsed {
    uint16_t leading_word = 0;
    std::vector<uint8_t> after_header;  // bytes between the header and the compound file
    friend bool operator==(const Parsed&, const Parsed&) = default;
  };
  // 98 or more bytes precede the compound file but are no frame header; kept unchanged.
  struct Verbatim {
    std::vector<uint8_t> pieces;
    friend bool operator==(const Verbatim&, const Verbatim&) = default;
  };

  std::variant<Absent, Parsed, Verbatim> kind;

  friend bool operator==(const Ole2FrameHeader&, const Ole2FrameHeader&) = default;
};

// The parsed payload of an OLE2FRAME entity. The corners are those of the frame header: the
// defaults unless the header was parsed.
struct Ole2FrameData {
  std::vector<uint8_t> compound_file;  // the compound file and any bytes after it, as read
  Ole2FrameHeader header;
  Vector3 upper_left{1, 1, 0};
  Vector3 lower_right{0, 0, 0};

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
};

}  // namespace korvidan
