// The joining of chunked binary data, declared in byte_utils.h (which only forward-declares the
// chunk record, so that its users need not include it).

#include <algorithm>
#include <utility>

#include "korvidan/support/binary_chunks.h"
#include "korvidan/support/byte_utils.h"

namespace korvidan {

std::vector<uint8_t> sort_payload_entries(const BinaryChunks& chunks) {
  const std::size_t size = (static_cast<std::size_t>(chunks.bit_count) + 7) / 8;
  std::vector<uint8_t> out(size, 0);
  if (size == 0) return out;
  // Index order; chunks of one index keep their order in the list (a later one overwrites).
  std::vector<std::pair<uint32_t, std::size_t>> ordered;
  ordered.reserve(chunks.chunks.size());
  for (std::size_t i = 0; i < chunks.chunks.size(); ++i) ordered.emplace_back(chunks.chunks[i].index, i);
  std::sort(ordered.begin(), ordered.end());
  for (const auto& [index, position] : ordered) {
    const BinaryChunk* chunk = &chunks.chunks[position];
    const std::size_t start = chunk->bit_offset / 8;
    if (start >= size) continue;
    const std::size_t own = (static_cast<std::size_t>(chunk->bit_count) + 7) / 8;
    const std::size_t n = std::min({chunk->bytes.size(), own, size - start});
    std::copy_n(chunk->bytes.begin(), n, out.begin() + static_cast<std::ptrdiff_t>(start));
  }
  if (const uint32_t rest = chunks.bit_count % 8; rest != 0)
    out.back() &= static_cast<uint8_t>(0xFF << (8 - rest));
  return out;
}

}  // namespace korvidan
