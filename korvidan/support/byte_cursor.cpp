/*
 * Reads little-endian fields in three steps: check that the bytes fit, build the value, then
 * advance the position that the reads share. A read that does not fit goes through one helper,
 * which builds the error from the old position before moving it to the end. The free load
 * functions use no cursor and return no Error; for them a bad offset is a broken precondition.
 */
#include "korvidan/support/byte_cursor.h"

#include <string>

#include "korvidan/support/internal_failure.h"

namespace korvidan {

namespace {

uint64_t load_le(std::span<const uint8_t> bytes, uint64_t offset, unsigned width) {
  // The offset is compared first so that the subtraction cannot wrap; offset + width could
  // overflow for a huge offset.
  check_internal(offset <= bytes.size() && width <= bytes.size() - offset,
                 "little-endian load outside its buffer");
  uint64_t value = 0;
  // The bytes 34 12 give 0x34 | 0x12 << 8 = 0x1234, whatever the byte order of the host.
  for (unsigned i = 0; i < width; ++i)
    value |= static_cast<uint64_t>(bytes[static_cast<std::size_t>(offset) + i]) << (8 * i);
  return value;
}

}  // namespace

Error end_of_data_error() {
  return Error::io("failed to fill whole buffer");
}

Error end_of_data_error(uint64_t wanted, uint64_t offset, uint64_t size) {
  return Error::io("failed to fill whole buffer (" + std::to_string(wanted) + " bytes wanted at offset " +
                   std::to_string(offset) + " of " + std::to_string(size) + ")");
}

Error ByteCursor::fail(uint64_t wanted) {
  Error error = end_of_data_error(wanted, pos, bytes.size());
  // From the end, a later read of one or more bytes fails too, while a skip or take of 0 still
  // succeeds.
  pos = bytes.size();
  return error;
}

Result<void> ByteCursor::seek(uint64_t offset) {
  // Here offset > size >= pos, so the difference cannot wrap. Seeking backwards is allowed.
  if (offset > bytes.size()) return std::unexpected(fail(offset - pos));
  pos = offset;
  return {};
}

Result<void> ByteCursor::skip(uint64_t n) {
  if (!fits(n)) return std::unexpected(fail(n));
  pos += n;
  return {};
}

Result<std::span<const uint8_t>> ByteCursor::take(uint64_t n) {
  if (!fits(n)) return std::unexpected(fail(n));
  const auto view = bytes.subspan(static_cast<std::size_t>(pos), static_cast<std::size_t>(n));
  pos += n;
  return view;
}

Result<uint8_t> ByteCursor::read_u8() {
  if (!fits(1)) return std::unexpected(fail(1));
  return bytes[static_cast<std::size_t>(pos++)];
}

Result<uint16_t> ByteCursor::read_u16() {
  if (!fits(2)) return std::unexpected(fail(2));
  const auto v = static_cast<uint16_t>(load_le(bytes, pos, 2));
  pos += 2;
  return v;
}

Result<uint32_t> ByteCursor::read_u32() {
  if (!fits(4)) return std::unexpected(fail(4));
  const auto v = static_cast<uint32_t>(load_le(bytes, pos, 4));
  pos += 4;
  return v;
}

Result<int32_t> ByteCursor::read_i32() {
  // read_u32 has already moved the position, also on failure, so only the value is converted: FF
  // FF FF FF becomes -1.
  const Result<uint32_t> v = read_u32();
  if (!v) return std::unexpected(v.error());
  return static_cast<int32_t>(*v);
}

Result<uint64_t> ByteCursor::read_u64() {
  if (!fits(8)) return std::unexpected(fail(8));
  const uint64_t v = load_le(bytes, pos, 8);
  pos += 8;
  return v;
}

uint16_t load_le16(std::span<const uint8_t> bytes, uint64_t offset) {
  return static_cast<uint16_t>(load_le(bytes, offset, 2));
}

uint32_t load_le32(std::span<const uint8_t> bytes, uint64_t offset) {
  return static_cast<uint32_t>(load_le(bytes, offset, 4));
}

uint64_t load_le64(std::span<const uint8_t> bytes, uint64_t offset) {
  return load_le(bytes, offset, 8);
}

}  // namespace korvidan
