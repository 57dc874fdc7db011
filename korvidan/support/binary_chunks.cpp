/*
 * Cuts a byte string in one forward pass into chunks that own copies of their bytes, and adds up
 * the heap memory such a result holds.
 */
#include "korvidan/support/binary_chunks.h"

#include <algorithm>
#include <limits>

namespace korvidan {

BinaryChunks split_binary_chunks(std::span<const uint8_t> bytes, uint32_t bit_count, bool bit_count_given) {
  BinaryChunks result;
  result.bit_count = bit_count;
  result.bit_count_given = bit_count_given;
  // An exact multiple reserves one slot too many: 254 bytes reserve 3 and fill 2. The heap count
  // goes by capacity, so it includes the spare slot.
  result.chunks.reserve(bytes.size() / kMaxBinaryChunkBytes + 1);

  uint32_t bit_offset = 0;
  uint32_t index = 0;
  std::size_t pos = 0;
  while (pos < bytes.size()) {
    const std::size_t take = std::min<std::size_t>(bytes.size() - pos, kMaxBinaryChunkBytes);
    const auto chunk_bytes = bytes.subspan(pos, take);
    pos += take;

    const uint32_t full_bits = static_cast<uint32_t>(take) * 8;  // at most 1016
    // With 130 bytes and a bit count of 1020, the second chunk keeps its 3 bytes but gets only
    // 1020 - 1016 = 4 valid bits.
    const uint32_t bits_left = bit_offset > bit_count ? 0 : bit_count - bit_offset;
    const uint32_t chunk_bits = std::min(full_bits, bits_left);

    result.chunks.push_back({{chunk_bytes.begin(), chunk_bytes.end()}, index, bit_offset, chunk_bits});

    constexpr uint32_t kMaxOffset = std::numeric_limits<uint32_t>::max();
    bit_offset = chunk_bits > kMaxOffset - bit_offset ? kMaxOffset : bit_offset + chunk_bits;
    ++index;
  }
  return result;
}

uint64_t binary_chunks_heap_bytes(const BinaryChunks& chunks) {
  uint64_t bytes = chunks.chunks.capacity() * sizeof(BinaryChunk);
  for (const BinaryChunk& chunk : chunks.chunks) bytes += chunk.bytes.capacity();
  return bytes;
}

}  // namespace korvidan
