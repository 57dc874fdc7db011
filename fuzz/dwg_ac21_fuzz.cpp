// The AC21 decompressor and the R2007 page decoding on any stream: the first bytes give the
// destination size, the start and the compressed length.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "korvidan/io/dwg/decompressor_ac21.h"
#include "korvidan/io/dwg/reed_solomon.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size < 6) return 0;
  const std::size_t destination_size = data[0] | (data[1] << 8);  // up to 64 KiB
  const uint32_t start = data[2];
  const uint32_t length = data[3] | (data[4] << 8);
  const std::span<const uint8_t> source(data + 6, size - 6);
  std::vector<uint8_t> out(destination_size);
  (void)korvidan::decompress_ac21(source, start, length, out);

  // The same bytes as one coded page of the data-page geometry.
  if (!source.empty() && (data[5] & 1) != 0) {
    const uint64_t codewords = (source.size() + 254) / 255;
    std::vector<uint8_t> raw(source.begin(), source.end());
    raw.resize(codewords * 255);
    const uint64_t padded = std::min<uint64_t>(codewords * 251, (length + 7) & ~uint64_t{7});
    (void)korvidan::reed_solomon_decode_pages(raw, padded, codewords, 251, length, destination_size);
  }
  return 0;
}
