// The AC18 decompressor on any stream: the first four bytes give the expected size.

#include <cstddef>
#include <cstdint>
#include <span>

#include "korvidan/io/dwg/decompressor_ac18.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size < 4) return 0;
  const uint64_t expected =
      data[0] | (data[1] << 8) | (data[2] << 16) | (static_cast<uint64_t>(data[3]) << 24);
  const auto out = korvidan::decompress_ac18(std::span<const uint8_t>(data + 4, size - 4), expected);
  if (out.size() > expected) __builtin_trap();
  return 0;
}
