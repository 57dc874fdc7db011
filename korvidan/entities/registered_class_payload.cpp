/*
 * Turns the joined bytes of binary chunks into a RegisteredClassPayload, or into none. The decoder
 * checks the claimed size before joining, compares tag and version, then walks the rest with one
 * Reader in stream order: two texts, the data block, the counted values. The reads share the
 * Reader's position, so leaving out or swapping one shifts everything after it. The first failed
 * read or check ends the decoding without a half-filled payload.
 */
#include "korvidan/entities/registered_class_payload.h"

#include <algorithm>
#include <cstring>
#include <span>

#include "korvidan/support/byte_utils.h"

namespace korvidan {
namespace {

constexpr char kTag[] = "KORVIDAN-REGISTERED-CLASS";  // 25 characters and the terminating zero
constexpr std::size_t kTagSize = sizeof kTag;         // 26
constexpr uint8_t kFormatVersion = 1;

// Little-endian reads at `pos`; each fails, leaving `pos` alone, when the bytes are not there.
struct Reader {
  // A view: the buffer must outlive the Reader.
  std::span<const uint8_t> bytes;
  uint64_t pos = 0;

  // Compares with what is left instead of forming pos + n, which could wrap; this relies on pos
  // staying within the size.
  bool fits(uint64_t n) const { return n <= bytes.size() - pos; }

  std::optional<uint64_t> read_le(uint64_t n) {
    if (!fits(n)) return std::nullopt;
    uint64_t v = 0;
    // n must not exceed 8, or the shift would leave the 64 bits; the bytes 34 12 give 0x1234.
    for (uint64_t i = 0; i < n; ++i) v |= static_cast<uint64_t>(bytes[pos + i]) << (8 * i);
    pos += n;
    return v;
  }
  std::optional<uint8_t> u8() {
    const auto v = read_le(1);
    return v ? std::optional<uint8_t>(static_cast<uint8_t>(*v)) : std::nullopt;
  }
  std::optional<uint32_t> u32() {
    const auto v = read_le(4);
    return v ? std::optional<uint32_t>(static_cast<uint32_t>(*v)) : std::nullopt;
  }
  std::optional<std::span<const uint8_t>> take(uint64_t n) {
    if (!fits(n)) return std::nullopt;
    const auto out = bytes.subspan(pos, n);
    pos += n;
    return out;
  }
  std::optional<std::string> text() { return read_len_prefixed_string(bytes, pos); }
};

// The bytes that the chunks actually carry into the joined string.
uint64_t covered_bytes(const BinaryChunks& chunks) {
  uint64_t end = 0;
  for (const BinaryChunk& chunk : chunks.chunks) {
    // The smaller of the stored and the claimed bytes: 12 bits round up to 2 bytes, but a single
    // stored byte counts as 1.
    const uint64_t len = std::min<uint64_t>(chunk.bytes.size(), (uint64_t{chunk.bit_count} + 7) / 8);
    // Keeping the furthest end lets chunks come in any order; 127 bytes at bit offset 1016 end at
    // byte 254.
    end = std::max(end, uint64_t{chunk.bit_offset} / 8 + len);
  }
  return end;
}

std::optional<RegisteredValueData> read_value(Reader& r, uint8_t type) {
  switch (type) {
    case 0: {
      auto t = r.text();
      if (!t) return std::nullopt;
      return RegisteredValueData(std::move(*t));
    }
    case 1: {
      const auto v = r.u8();
      if (!v) return std::nullopt;
      return RegisteredValueData(*v != 0);
    }
    case 2: {
      const auto v = r.u8();
      if (!v) return std::nullopt;
      return RegisteredValueData(*v);
    }
    case 3: {
      const auto v = r.read_le(2);
      if (!v) return std::nullopt;
      // The bytes FE FF read as 0xFFFE and become -2.
      return RegisteredValueData(static_cast<int16_t>(static_cast<uint16_t>(*v)));
    }
    case 4: {
      const auto v = r.u32();
      if (!v) return std::nullopt;
      return RegisteredValueData(static_cast<int32_t>(*v));
    }
    case 5:
    case 6:
    case 7: {
      // The three types share one raw form; the entry's value_type tells them apart.
      const auto bytes = r.take(8);
      if (!bytes) return std::nullopt;
      std::array<uint8_t, 8> raw{};
      std::copy(bytes->begin(), bytes->end(), raw.begin());
      return RegisteredValueData(raw);
    }
    case 8: {
      const auto n = r.u32();
      if (!n) return std::nullopt;
      // take checks the length against the bytes left before the vector is allocated.
      const auto bytes = r.take(*n);
      if (!bytes) return std::nullopt;
      return RegisteredValueData(std::vector<uint8_t>(bytes->begin(), bytes->end()));
    }
    default:
      return std::nullopt;
  }
}

}  // namespace

std::optional<RegisteredClassPayload> decode_registered_class_payload(const BinaryChunks& chunks) {
  if ((uint64_t{chunks.bit_count} + 7) / 8 > covered_bytes(chunks)) return std::nullopt;
  const std::vector<uint8_t> joined = sort_payload_entries(chunks);
  // The size test comes first so that memcmp stays inside a short buffer and the Reader can start
  // at kTagSize.
  if (joined.size() < kTagSize || std::memcmp(joined.data(), kTag, kTagSize) != 0) return std::nullopt;
  Reader r{joined, kTagSize};
  // An empty optional differs from any number, so a missing version byte fails here too.
  if (r.u8() != kFormatVersion) return std::nullopt;

  RegisteredClassPayload payload;
  auto first = r.text();
  if (!first) return std::nullopt;
  auto second = r.text();
  if (!second) return std::nullopt;
  payload.first_text = std::move(*first);
  payload.second_text = std::move(*second);

  const auto kind = r.u8();
  if (!kind || *kind > 1) return std::nullopt;
  const auto bit_count = r.u32();
  const auto byte_count = r.u32();
  if (!bit_count || !byte_count) return std::nullopt;
  const uint64_t bits_of_bytes = uint64_t{*byte_count} * 8;
  // With 3 bytes, kind 0 demands exactly 24 bits while kind 1 accepts 0 to 24.
  if (*kind == 0 ? *bit_count != bits_of_bytes : *bit_count > bits_of_bytes) return std::nullopt;
  const auto data = r.take(*byte_count);
  if (!data) return std::nullopt;
  payload.data = split_binary_chunks(*data, *bit_count, *kind == 1);

  const auto count = r.u32();
  if (!count || *count > kMaxRegisteredValues) return std::nullopt;
  // The smallest entry (empty name, code, type, one byte) takes ten bytes.
  payload.values.reserve(std::min<uint64_t>(*count, (joined.size() - r.pos) / 10));
  for (uint32_t i = 0; i < *count; ++i) {
    RegisteredValue value;
    auto name = r.text();
    if (!name) return std::nullopt;
    value.name = std::move(*name);
    const auto code = r.u32();
    const auto type = r.u8();
    if (!code || !type) return std::nullopt;
    value.code = *code;
    value.value_type = *type;
    auto data_value = read_value(r, *type);
    if (!data_value) return std::nullopt;
    value.value = std::move(*data_value);
    payload.values.push_back(std::move(value));
  }
  // Also catches a count lower than the number of entries present.
  if (r.pos != joined.size()) return std::nullopt;
  return payload;
}

}  // namespace korvidan
