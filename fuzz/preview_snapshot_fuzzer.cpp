// Feeds arbitrary bytes to the control's preview snapshot reader: it must refuse or accept them
// without a crash, an out-of-range read or an allocation that the bytes do not back.

#include <cstddef>
#include <cstdint>
#include <span>

#include "preview/snapshot_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  (void)orvane::preview::read_snapshot_bytes(std::span<const uint8_t>(data, size));
  return 0;
}
