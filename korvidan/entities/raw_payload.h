#pragma once

// Undecoded DWG record data kept in the model: the rest of a record with its handle references
// (records of classes the library keeps without decoding them), and a record's whole data buffer
// with what is needed to decode it later.

#include <cstdint>
#include <vector>

#include "korvidan/support/binary_chunks.h"
#include "korvidan/support/error.h"

namespace korvidan {

// A handle that undecoded data refers to, with its reference kind: 1 soft owner, 2 hard owner, 3
// soft pointer, 4 hard pointer, 0 any other.
struct ProxyObjectReference {
  Handle handle = 0;
  uint8_t kind = 0;

  friend bool operator==(const ProxyObjectReference&, const ProxyObjectReference&) = default;
};

// The undecoded rest of a record's data part and the record's handle references.
struct DwgRawPayload {
  BinaryChunks data;
  std::vector<ProxyObjectReference> references;

  friend bool operator==(const DwgRawPayload&, const DwgRawPayload&) = default;
};

// A DWG record's whole data buffer, with the code page of its texts (an EncodingKind value) and
// the drawing's version byte, so that the bytes can be decoded later.
struct DwgRecordBytes {
  std::vector<uint8_t> bytes;
  uint64_t code_page = 0;
  uint8_t version = 0;

  friend bool operator==(const DwgRecordBytes&, const DwgRecordBytes&) = default;
};

}  // namespace korvidan
