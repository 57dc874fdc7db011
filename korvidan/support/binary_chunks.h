#pragma once

// Binary data cut into chunks of at most 127 bytes with their bit offsets: the form in which proxy
// and unknown-entity data is kept.

#include <cstdint>
#include <span>
#include <vector>

namespace korvidan {

inline constexpr uint32_t kMaxBinaryChunkBytes = 127;

struct BinaryChunk {
  std::vector<uint8_t> bytes;  // 1 to 127 bytes
  uint32_t index = 0;          // position from 0
  uint32_t bit_offset = 0;     // the sum of the bit counts of the earlier chunks
  uint32_t bit_count = 0;      // the valid bits of this chunk

  friend bool operator==(const BinaryChunk&, const BinaryChunk&) = default;
};

struct BinaryChunks {
  std::vector<BinaryChunk> chunks;
  uint32_t bit_count = 0;        // valid bits of the whole data
  bool bit_count_given = false;  // the bit count came with the data rather than from its length

  friend bool operator==(const BinaryChunks&, const BinaryChunks&) = default;
};

// Cuts `bytes` into chunks of at most 127 bytes. A chunk's valid bit count is 8 times its length,
// limited to what is left of `bit_count` after the earlier chunks (0 once they have used it all);
// the running bit offset saturates at 2^32 - 1. No bytes give no chunks. Never fails.
BinaryChunks split_binary_chunks(std::span<const uint8_t> bytes, uint32_t bit_count, bool bit_count_given);

// What the chunks hold beside the BinaryChunks itself: the list of chunks and each chunk's bytes.
uint64_t binary_chunks_heap_bytes(const BinaryChunks& chunks);

}  // namespace korvidan
