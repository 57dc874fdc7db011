#include "korvidan/io/dwg/dwg_stream_readers/handle_reader.h"

#include <algorithm>

#include "korvidan/io/dwg/dwg_stream_readers/modular_chars.h"

namespace korvidan {

namespace {

constexpr uint64_t kMinBlockSize = 3;
constexpr uint64_t kMaxBlockSize = 2048;

}  // namespace

ObjectMap read_object_map(std::span<const uint8_t> bytes) {
  ObjectMap map;
  const uint64_t n = bytes.size();
  uint64_t p = 0;
  while (n >= 2 && p <= n - 2) {
    const auto at = static_cast<std::size_t>(p);
    const uint64_t block_size = (static_cast<uint64_t>(bytes[at]) << 8) | bytes[at + 1];  // big-endian
    if (block_size < kMinBlockSize || block_size > kMaxBlockSize) break;
    const uint64_t end = std::min(p + block_size, n);
    Handle handle = 0;
    int64_t offset = 0;
    uint64_t q = p + 2;
    while (q < end) {
      const ModularRead handle_delta = read_modular_char(bytes, q);
      if (handle_delta.damaged) return map;
      handle += handle_delta.value;
      q += handle_delta.length;
      const SignedModularRead offset_delta = read_signed_modular_char(bytes, q);
      if (offset_delta.damaged) return map;
      offset =
          static_cast<int64_t>(static_cast<uint64_t>(offset) + static_cast<uint64_t>(offset_delta.value));
      q += offset_delta.length;
      map.insert_or_assign(handle, offset);
    }
    p = n - q >= 2 ? q + 2 : q;  // past the block's CRC, which is not checked
  }
  return map;
}

}  // namespace korvidan
