// Feeds arbitrary bytes to the PSD decoder: every damaged file must end in a message, never in a
// crash, an out-of-range read or memory that the file's bytes do not justify.

#include <cstddef>
#include <cstdint>
#include <span>

#include "preview/raster/psd.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  (void)orvane::preview::decode_psd_bytes(std::span<const uint8_t>(data, size));
  return 0;
}
