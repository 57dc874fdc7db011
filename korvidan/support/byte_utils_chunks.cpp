// The joining of chunked binary data, declared in byte_utils.h. The chunk record is the entity
// model's plain data type; only this source needs its layout.

#include <algorithm>

#include "korvidan/entities/binary_chunks.h"
#include "korvidan/support/byte_utils.h"

namespace korvidan {

std::vector<uint8_t> sort_payload_entries(const BinaryChunks& chunks) {
  const std::size_t size = (static_cast<std::size_t>(chunks.bit_count) + 7) / 8;
  std::vector<uint8_t> out(size, 0);
  if (size == 0) return out;
  std::vector<const BinaryChunk*> ordered;
  ordered.reserve(chunks.chunks.size());
  for (const BinaryChunk& chunk : chunks.chunks) ordered.push_back(&chunk);
  std::stable_sort(ordered.begin(), ordered.end(),
                   [](const BinaryChunk* a, const BinaryChunk* b) { return a->index < b->index; });
  for (const BinaryChunk* chunk : ordered) {
    const std::size_t start = chunk->bit_offset / 8;
    if (start >= size) continue;
    const std::size_t own = (static_cast<std::size_t>(chunk->bit_count) + 7) / 8;
    const std::size_t n = std::min({chunk->bytes.size(), own, size - start});
    std::copy_n(chunk->bytes.begin(), n, out.begin() + static_cast<std::ptrdiff_t>(start));
  }
  if (const uint32_t rest = chunks.bit_count % 8; rest != 0) out.back() &= static_cast<uint8_t>(0xFF << (8 - rest));
  return out;
}

}  // namespace korvidan
