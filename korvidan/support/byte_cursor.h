#pragma once

// A byte-aligned little-endian reader over borrowed bytes, for container structures (file headers,
// page and section maps). A read that does not fit is an Error, never zeros.

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <span>

#include "korvidan/support/error.h"

namespace korvidan {

// The Io error of data that ends early: "IO error: failed to fill whole buffer".
Error end_of_data_error();
// The same with where it happened: "IO error: failed to fill whole buffer (4 bytes wanted at offset
// 120 of 122)".
Error end_of_data_error(uint64_t wanted, uint64_t offset, uint64_t size);

// Little-endian fields of a byte buffer. Every read checks `n <= size - pos` first; a read that
// does not fit moves the position to the end and fails with end_of_data_error(n, pos, size), which
// names the offset it failed at.
struct ByteCursor {
  std::span<const uint8_t> bytes;
  uint64_t pos = 0;  // always <= bytes.size()

  uint64_t size() const { return bytes.size(); }
  uint64_t remaining() const { return bytes.size() - pos; }
  bool fits(uint64_t n) const { return n <= bytes.size() - pos; }

  // Moves to `offset`; past the end the position becomes the end and the call fails (with the bytes
  // between the position and `offset` as the ones wanted).
  [[nodiscard]] Result<void> seek(uint64_t offset);
  [[nodiscard]] Result<void> skip(uint64_t n);
  [[nodiscard]] Result<uint8_t> read_u8();
  [[nodiscard]] Result<uint16_t> read_u16();
  [[nodiscard]] Result<uint32_t> read_u32();
  [[nodiscard]] Result<int32_t> read_i32();
  [[nodiscard]] Result<uint64_t> read_u64();
  // The next n bytes as a view into the buffer.
  [[nodiscard]] Result<std::span<const uint8_t>> take(uint64_t n);

 private:
  Error fail(uint64_t wanted);
};

// Little-endian values at a fixed offset of a buffer that the caller has already sized; reading
// outside the buffer is an internal failure.
uint16_t load_le16(std::span<const uint8_t> bytes, uint64_t offset);
uint32_t load_le32(std::span<const uint8_t> bytes, uint64_t offset);
uint64_t load_le64(std::span<const uint8_t> bytes, uint64_t offset);

// True when n bytes from `offset` lie inside the buffer; nothing fits at an offset past its end.
inline bool fits_at(std::span<const uint8_t> bytes, uint64_t offset, uint64_t n) {
  return offset <= bytes.size() && n <= bytes.size() - offset;
}

// True when the buffer begins with the bytes of `prefix` (a byte-order mark, a signature).
inline bool starts_with_bytes(std::span<const uint8_t> bytes, std::initializer_list<uint8_t> prefix) {
  return bytes.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), bytes.begin());
}

}  // namespace korvidan
