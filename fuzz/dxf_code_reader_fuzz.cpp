// Reads arbitrary bytes as text DXF and, behind the binary sentinel, as binary DXF with both code
// widths, pulling every pair and peeking and pushing back on the way. Nothing may crash, and the
// memory a reader holds stays in proportion to its input.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "korvidan/io/dxf/reader/code_reader.h"

namespace {

void drain(korvidan::DxfCodeReader& reader) {
  for (int step = 0;; ++step) {
    if (step % 7 == 3) (void)reader.peek_code();
    auto next = reader.next_pair();
    if (!next) {
      // A malformed pair leaves the reader usable; a few more reads must not crash either.
      if (step > 100000) return;
      continue;
    }
    if (!*next) return;
    if (step % 5 == 1) reader.push_back(**next), (void)reader.next_pair();
    (void)(*next)->handle_value();
    (void)reader.location();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::span<const uint8_t> input(data, size);
  {
    korvidan::DxfCodeReader text = korvidan::DxfCodeReader::text(input);
    if (size > 0 && data[0] & 1) text.set_encoding(korvidan::DxfTextEncoding{});
    drain(text);
  }
  for (const uint8_t first : {uint8_t{0}, uint8_t{0x41}}) {
    std::vector<uint8_t> binary = {'A', 'u', 't', 'o', 'C', 'A', 'D', ' ', 'B', 'i', 'n',
                                   'a', 'r', 'y', ' ', 'D', 'X', 'F', 0x0D, 0x0A, 0x1A, 0x00};
    // The first byte after the sentinel decides the code width; try both.
    binary.push_back(0);
    binary.push_back(first);
    binary.insert(binary.end(), data, data + size);
    korvidan::Result<korvidan::DxfCodeReader> reader = korvidan::DxfCodeReader::open(binary);
    if (!reader) std::abort();
    drain(*reader);
  }
  return 0;
}
